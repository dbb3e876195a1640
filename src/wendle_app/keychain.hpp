#pragma once

// The system's keychain, where keys of encrypted vaults are kept on this
// computer. This platform has no adapter yet: the empty one keeps nothing,
// so every encrypted vault asks for its passphrase.

#include <optional>
#include <string>
#include <string_view>

#include "wendle_shared/result.hpp"

namespace wendle_app::keychain {

class Keychain {
public:
    virtual ~Keychain() = default;
    /// The value kept under `name`; none when there is no entry.
    virtual wendle_shared::Result<std::optional<std::string>> get(std::string_view name) = 0;
};

/// Keeps nothing.
class Empty final : public Keychain {
public:
    wendle_shared::Result<std::optional<std::string>> get(std::string_view) override { return std::nullopt; }
};

} // namespace wendle_app::keychain
