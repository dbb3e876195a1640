#pragma once

// Where plugin secrets, server sign-ins and kept vault keys are stored. The
// store is shared by every thread that needs a secret, so implementations
// guard their own state.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "wendle_shared/result.hpp"

namespace wendle_plugin::secrets {

/// A store of secret texts by account name.
class Keychain {
public:
    virtual ~Keychain() = default;
    /// The secret kept under `account`; none when there is no entry; an error
    /// in the store's own words when it can't be read.
    virtual wendle_shared::Result<std::optional<std::string>> get(std::string_view account) = 0;
    /// Keeps `secret` under `account`, replacing what was there.
    virtual wendle_shared::Result<void> set(std::string_view account, std::string_view secret) = 0;
    /// Drops the entry of `account`; an account with no entry is no failure.
    virtual wendle_shared::Result<void> remove(std::string_view account) = 0;
};

/// Keeps its entries in this process's memory only; for previews and tests.
class MemoryKeychain final : public Keychain {
public:
    wendle_shared::Result<std::optional<std::string>> get(std::string_view account) override;
    wendle_shared::Result<void> set(std::string_view account, std::string_view secret) override;
    wendle_shared::Result<void> remove(std::string_view account) override;

private:
    std::mutex m_lock;
    std::map<std::string, std::string, std::less<>> m_entries;
};

} // namespace wendle_plugin::secrets
