#pragma once

// The keychain where no Secret Service answers: one JSON file of service ->
// account -> secret, in a folder only this user may enter and readable only
// by this user. Every operation reads the file afresh under an exclusive lock
// on a lock file beside it, and a change replaces the file whole, so two
// running copies of the application never lose each other's entries.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wendle_app/keychain.hpp"

namespace wendle_app::keychain {

class FileStore final : public Keychain {
public:
    explicit FileStore(std::filesystem::path file);

    /// "$XDG_DATA_HOME/wendle/keychain" (an absolute XDG_DATA_HOME only),
    /// else "~/.local/share/wendle/keychain"; none without a home folder.
    static std::optional<std::filesystem::path> default_path();

    /// Reads the file once, so damage shows when the keychain opens rather
    /// than at the first secret: the reason when the file had to be set aside.
    std::optional<std::string> check();

    wendle_shared::Result<std::optional<std::string>> get(std::string_view account) override;
    wendle_shared::Result<void> set(std::string_view account, std::string_view secret) override;
    wendle_shared::Result<void> remove(std::string_view account) override;

    std::filesystem::path const& file() const { return m_file; }

private:
    std::filesystem::path m_file;
};

} // namespace wendle_app::keychain
