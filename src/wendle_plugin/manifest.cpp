#include "wendle_plugin/manifest.hpp"

#include "wendle_plugin/kinds.hpp"
#include "wendle_plugin/paths.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace wendle_plugin::manifest {

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    // The keys plugin.toml may hold at its top level, in the order a refusal lists them.
    constexpr std::array<std::string_view, 27> TOP_LEVEL_KEYS { "id", "name", "version", "author", "license",
        "description", "repository", "main", "permissions", "net", "ipc", "plugins", "contributes", "settings",
        "syntax", "colors", "icons", "sounds", "languages", "stamps", "opens", "math", "spelling", "wendle", "accounts",
        "previews", "readme" };
    constexpr std::array<std::string_view, 3> CONTRIBUTES_KEYS { "themes", "icons", "blocks" };
    constexpr std::array<std::string_view, 5> COLOR_KEYS { "name", "label", "dark", "light", "follows" };
    constexpr std::array<std::string_view, 5> OPENS_KEYS { "kinds", "extensions", "view", "label", "read_only" };

    // Reading stops at the first thing that doesn't fit; its message is the
    // manifest's only problem.
    struct ReadError {
        std::string message;
    };

    std::string number_text(double value)
    {
        std::array<char, 32> buffer {};
        auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        return error == std::errc {} ? std::string(buffer.data(), end) : std::string("?");
    }

    // What was found where something else was expected, in the reader's words.
    std::string found(toml::node const& node)
    {
        switch (node.type()) {
        case toml::node_type::string:
            return "string \"" + *node.value<std::string>() + "\"";
        case toml::node_type::integer:
            return "integer `" + std::to_string(*node.value<std::int64_t>()) + "`";
        case toml::node_type::floating_point:
            return "floating point `" + number_text(*node.value<double>()) + "`";
        case toml::node_type::boolean:
            return *node.value<bool>() ? "boolean `true`" : "boolean `false`";
        case toml::node_type::array:
            return "sequence";
        case toml::node_type::table:
            return "map";
        default:
            return "a date or time";
        }
    }

    [[noreturn]] void wrong_type(toml::node const& node, std::string_view expected)
    {
        throw ReadError { "invalid type: " + found(node) + ", expected " + std::string(expected) };
    }

    template<std::size_t N> void only_keys(toml::table const& table, std::array<std::string_view, N> const& allowed)
    {
        for (auto const& [key, value] : table) {
            if (std::find(allowed.begin(), allowed.end(), key.str()) != allowed.end())
                continue;
            std::string listed;
            for (std::string_view name : allowed)
                listed += (listed.empty() ? "`" : ", `") + std::string(name) + "`";
            throw ReadError { "unknown field `" + std::string(key.str()) + "`, expected one of " + listed };
        }
    }

    std::string string_of(toml::node const& node)
    {
        if (auto const* text = node.as_string())
            return text->get();
        wrong_type(node, "a string");
    }

    std::optional<std::string> optional_string(toml::table const& table, std::string_view key)
    {
        toml::node const* node = table.get(key);
        if (!node)
            return std::nullopt;
        return string_of(*node);
    }

    std::string required_string(toml::table const& table, std::string_view key)
    {
        if (auto text = optional_string(table, key))
            return std::move(*text);
        throw ReadError { "missing field `" + std::string(key) + "`" };
    }

    std::vector<std::string> strings(toml::node const& node)
    {
        toml::array const* array = node.as_array();
        if (!array)
            wrong_type(node, "a sequence");
        std::vector<std::string> texts;
        for (toml::node const& entry : *array)
            texts.push_back(string_of(entry));
        return texts;
    }

    Contributes read_contributes(toml::node const& node)
    {
        toml::table const* table = node.as_table();
        if (!table)
            wrong_type(node, "struct Contributes");
        only_keys(*table, CONTRIBUTES_KEYS);
        Contributes contributes;
        if (toml::node const* themes = table->get("themes"))
            contributes.themes = strings(*themes);
        contributes.icons = optional_string(*table, "icons");
        return contributes;
    }

    // An entry is a table, or an array read by position (name and label
    // first, the rest optional).
    looks::ColorSpec read_color(toml::node const& node)
    {
        if (toml::table const* table = node.as_table()) {
            only_keys(*table, COLOR_KEYS);
            return { required_string(*table, "name"), required_string(*table, "label"), optional_string(*table, "dark"),
                optional_string(*table, "light"), optional_string(*table, "follows") };
        }
        toml::array const* array = node.as_array();
        if (!array)
            wrong_type(node, "struct ColorSpec");
        if (array->size() < 2) {
            throw ReadError { "invalid length " + std::to_string(array->size())
                + ", expected struct ColorSpec with 5 elements" };
        }
        auto at = [&](std::size_t i) -> std::optional<std::string> {
            if (i >= array->size())
                return std::nullopt;
            return string_of(*array->get(i));
        };
        return { *at(0), *at(1), at(2), at(3), at(4) };
    }

    OpensSpec read_opens(toml::node const& node)
    {
        toml::table const* table = node.as_table();
        if (!table)
            wrong_type(node, "struct OpensSpec");
        only_keys(*table, OPENS_KEYS);
        OpensSpec spec;
        if (toml::node const* kinds = table->get("kinds"))
            spec.kinds = strings(*kinds);
        if (toml::node const* extensions = table->get("extensions"))
            spec.extensions = strings(*extensions);
        spec.view = required_string(*table, "view");
        spec.label = optional_string(*table, "label");
        if (toml::node const* read_only = table->get("read_only")) {
            auto const* flag = read_only->as_boolean();
            if (!flag)
                wrong_type(*read_only, "a boolean");
            spec.read_only = flag->get();
        }
        return spec;
    }

    struct Raw {
        std::string id;
        std::string name;
        Contributes contributes;
        std::vector<looks::ColorSpec> colors;
        std::vector<OpensSpec> opens;
        std::optional<std::string> main;
    };

    Raw read(std::string_view text)
    {
        toml::table table;
        try {
            table = toml::parse(text);
        } catch (toml::parse_error const& error) {
            throw ReadError { std::string(error.description()) };
        }
        only_keys(table, TOP_LEVEL_KEYS);
        Raw raw;
        raw.id = required_string(table, "id");
        raw.name = required_string(table, "name");
        raw.main = optional_string(table, "main");
        if (toml::node const* contributes = table.get("contributes"))
            raw.contributes = read_contributes(*contributes);
        if (toml::node const* colors = table.get("colors")) {
            toml::array const* entries = colors->as_array();
            if (!entries)
                wrong_type(*colors, "a sequence");
            for (toml::node const& entry : *entries)
                raw.colors.push_back(read_color(entry));
        }
        if (toml::node const* opens = table.get("opens")) {
            toml::array const* entries = opens->as_array();
            if (!entries)
                wrong_type(*opens, "a sequence");
            for (toml::node const& entry : *entries)
                raw.opens.push_back(read_opens(entry));
        }
        return raw;
    }

    bool is_id_part(std::string_view part)
    {
        if (part.empty() || part.size() > 40 || part.front() == '-' || part.back() == '-')
            return false;
        return std::all_of(part.begin(), part.end(),
            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
    }

} // namespace

tl::expected<PluginId, std::string> PluginId::parse(std::string_view text)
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
        return tl::unexpected(curly(text)
            + " isn't a plugin id: the author's name and the plugin's, like author.plugin-name, in lowercase");
    }
    if (parts.front() == "wendle")
        return tl::unexpected(curly(text) + ": ids starting with wendle. are wendle's own");
    return PluginId(std::string(text));
}

tl::expected<Manifest, std::vector<std::string>> Manifest::parse(std::string_view text)
{
    Raw raw;
    try {
        raw = read(text);
    } catch (ReadError& error) {
        return tl::unexpected(std::vector<std::string> { std::move(error.message) });
    }
    std::vector<std::string> problems;
    auto id = PluginId::parse(raw.id);
    if (!id)
        problems.push_back(id.error());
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
    for (std::string& problem : looks::check_colors(raw.colors))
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
