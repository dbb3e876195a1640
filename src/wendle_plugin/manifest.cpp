#include "wendle_plugin/manifest.hpp"

#include "wendle_plugin/kinds.hpp"
#include "wendle_plugin/manifest/raw.hpp"
#include "wendle_plugin/paths.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <array>

namespace wendle_plugin::manifest {

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    bool is_id_part(std::string_view part)
    {
        if (part.empty() || part.size() > 40 || part.front() == '-' || part.back() == '-')
            return false;
        return std::all_of(part.begin(), part.end(),
            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
    }

} // namespace

wendle_shared::Result<PluginId> PluginId::parse(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::string_view rest = text;;) {
        std::size_t dot = rest.find('.');
        parts.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    if (parts.size() < 2 || !std::all_of(parts.begin(), parts.end(), is_id_part)) {
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput,
            curly(text)
                + " isn't a plugin id: the author's name and the plugin's, like author.plugin-name, in lowercase");
    }
    if (parts.front() == "wendle")
        return wendle_shared::fail(
            wendle_shared::ErrorKind::InvalidInput, curly(text) + ": ids starting with wendle. are wendle's own");
    return PluginId(std::string(text));
}

tl::expected<Manifest, std::vector<std::string>> Manifest::parse(std::string_view text)
{
    auto read = Raw::read(text);
    if (!read)
        return tl::unexpected(std::vector<std::string> { read.error().message() });
    Raw raw = std::move(*read);
    std::vector<std::string> problems;
    auto id = PluginId::parse(raw.id);
    if (!id)
        problems.push_back(id.error().message());
    std::string_view name = wendle_shared::utf8::trim(raw.name);
    if (name.empty())
        problems.push_back("name is empty");
    std::vector<std::string_view> paths;
    if (raw.main)
        paths.push_back(*raw.main);
    paths.insert(paths.end(), raw.contributes.themes.begin(), raw.contributes.themes.end());
    if (raw.contributes.icons)
        paths.push_back(*raw.contributes.icons);
    for (std::string_view path : paths) {
        if (!inside(path))
            problems.push_back(curly(path) + " isn't a path inside the plugin's folder");
    }
    for (std::string& problem : looks::check(raw.syntax, raw.colors))
        problems.push_back(std::move(problem));
    if (!problems.empty())
        return tl::unexpected(std::move(problems));
    return Manifest { *id, std::string(name), std::move(raw.contributes), std::move(raw.colors), std::move(raw.opens),
        std::move(raw.main) };
}

bool OpensSpec::opens(std::string_view file_name) const
{
    std::optional<std::string_view> const extension = kinds::extension(file_name);
    if (!extension)
        return false;
    if (std::optional<kinds::Kind> const kind = kinds::of_extension(*extension); kind && kind->is_text()) {
        for (std::string const& named : kinds) {
            if (named == "*" || kinds::Kind::from_name(named) == kind)
                return true;
        }
    }
    return std::ranges::any_of(extensions,
        [&](std::string const& listed) { return wendle_shared::ascii::equals_ignoring_case(listed, *extension); });
}

} // namespace wendle_plugin::manifest
