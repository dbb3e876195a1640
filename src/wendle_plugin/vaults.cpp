#include "wendle_plugin/vaults.hpp"

#include <optional>

#include "wendle_fs/io.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_plugin::vaults {

VaultPlugins VaultPlugins::load(std::filesystem::path const& path)
{
    auto text = wendle_fs::io::read_file(path);
    return text ? parse(*text) : VaultPlugins {};
}

VaultPlugins VaultPlugins::parse(std::string_view text)
{
    VaultPlugins choices;
    std::optional<std::string> vault;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string_view const line = wendle_shared::utf8::trim(raw);
        if (line.empty() || line.starts_with('#'))
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            vault = std::string(wendle_shared::utf8::trim(line.substr(1, line.size() - 2)));
            continue;
        }
        if (vault)
            choices.m_vaults[*vault].emplace(line);
    }
    return choices;
}

namespace {

    /// Whether the id survives a round through the file: a line break would
    /// start another line (another vault, or another plugin allowed), and
    /// outer blanks are trimmed away on reading.
    bool keeps_in_file(std::string_view id)
    {
        return !id.empty() && id.find_first_of("\r\n") == std::string_view::npos
            && wendle_shared::utf8::trim(id).size() == id.size();
    }

} // namespace

void VaultPlugins::set(std::string const& vault, std::string const& plugin, bool allowed)
{
    if (!keeps_in_file(vault) || !keeps_in_file(plugin))
        return;
    if (allowed) {
        m_vaults[vault].insert(plugin);
        return;
    }
    if (auto found = m_vaults.find(vault); found != m_vaults.end())
        found->second.erase(plugin);
}

bool VaultPlugins::allows(std::string_view vault, std::string_view plugin) const
{
    auto const found = m_vaults.find(vault);
    return found != m_vaults.end() && found->second.contains(plugin);
}

std::string VaultPlugins::to_text() const
{
    std::string text = "# Which plugins each vault lets near its notes, by the vault's id.\n";
    for (auto const& [vault, plugins] : m_vaults) {
        if (plugins.empty())
            continue;
        text += "\n[" + vault + "]\n";
        for (std::string const& plugin : plugins)
            text += plugin + "\n";
    }
    return text;
}

} // namespace wendle_plugin::vaults
