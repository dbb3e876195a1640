#pragma once
// Which plugins each vault lets near its notes: the user's choices, keyed by
// the vault's id, kept in "plugins/vaults.toml" of the configuration folder.
// Despite its name the file is lines of its own, never read as TOML.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace wendle_plugin::vaults {

class VaultPlugins {
public:
    /// The choices of the file; empty when it can't be read.
    static VaultPlugins load(std::filesystem::path const& path);
    /// "[vault id]" lines start a vault, every other line under one is a
    /// plugin id; lines before the first vault, empty ones and "#" comments
    /// are passed over. Nothing is refused.
    static VaultPlugins parse(std::string_view text);

    /// Lets the plugin near the vault's notes, or no longer. A vault whose
    /// last plugin goes keeps its (empty) entry. Ids the file couldn't hold
    /// as they are (empty, a line break, blanks around them) change nothing.
    void set(std::string const& vault, std::string const& plugin, bool allowed);
    bool allows(std::string_view vault, std::string_view plugin) const;
    /// The header line, then per vault with plugins an empty line, "[id]"
    /// and its plugin ids, all in byte order.
    std::string to_text() const;

    bool operator==(VaultPlugins const&) const = default;

private:
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> m_vaults;
};

} // namespace wendle_plugin::vaults
