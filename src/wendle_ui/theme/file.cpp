/*
 * Turns a theme name into a theme, and a theme back into TOML text. Loading resolves the name,
 * reads the text into a ThemeFile, then lays its colours and opacities over a dark or light base;
 * problems met on the way are collected into one message and don't end the load. Text that can't
 * be read or parsed, or that has a wrong type at its top level, gives the dark theme instead.
 * Plugin colours come last, from the shared plugin list. Saving leaves out followers that match
 * their leader, because loading derives them again.
 */
#include "wendle_ui/theme/file.hpp"

#include <toml++/toml.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "wendle_fs/atomic.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/palettes.hpp"

namespace wendle_ui::theme {

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    std::string theme_message(std::string_view name, std::string_view problems)
    {
        return "Theme " + curly(name) + ": " + std::string(problems);
    }

    // A file's top level once its types are checked; the colour and opacity
    // tables are read entry by entry, each fault a problem of its own.
    struct ThemeFile {
        // Empty when the file gives no name; the theme then takes the name it was asked for by.
        std::optional<std::string> name;
        // No base means dark and is no problem; a base that is neither dark nor light is reported.
        std::optional<std::string> base;
        toml::table colors;
        toml::table opacity;
        /// Keys that are no part of a theme, in key order.
        std::vector<std::string> unknown;
    };

    // "source" is listed so that it isn't reported as unknown, but nothing is kept from it and its
    // type isn't checked.
    constexpr std::array<std::string_view, 5> TOP_LEVEL { "name", "base", "colors", "opacity", "source" };

    // A TOML basic string's inside.
    std::string escaped(std::string_view text)
    {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    std::array<char, 8> code {};
                    std::snprintf(code.data(), code.size(), "\\u%04X", static_cast<unsigned>(c));
                    out += code.data();
                } else {
                    out += c;
                }
            }
        }
        return out;
    }

    // A value in TOML notation: a string in double quotes, a number as written.
    std::string notation(toml::node const& node)
    {
        if (auto const* text = node.as_string())
            return "\"" + escaped(text->get()) + "\"";
        std::ostringstream out;
        node.visit([&](auto const& value) { out << value; });
        return out.str();
    }

    std::string type_name(toml::node const& node)
    {
        switch (node.type()) {
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
        case toml::node_type::floating_point:
            return "a number";
        case toml::node_type::boolean:
            return "true or false";
        case toml::node_type::array:
            return "a list";
        case toml::node_type::table:
            return "a table";
        // Dates, times and the two together are what remains of TOML's value types.
        default:
            return "a date or time";
        }
    }

    // The schema's types, which the TOML reader doesn't know: a wrong one
    // refuses the file as a syntax error would.
    wendle_shared::Result<ThemeFile> read_theme_file(std::string_view text)
    {
        toml::table table;
        try {
            table = toml::parse(text);
        } catch (toml::parse_error const& error) {
            return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData, std::string(error.description()));
        }
        ThemeFile file;
        for (auto const& [key, node] : table) {
            std::string_view name = key.str();
            bool wants_text = name == "name" || name == "base";
            bool wants_table = name == "colors" || name == "opacity";
            // The first wrong type ends the reading: colors = "red" gives "colors is a string, not
            // a table". The pointers dereferenced below rely on this check, as as_string and
            // as_table give null for any other type.
            if ((wants_text && !node.is_string()) || (wants_table && !node.is_table()))
                return wendle_shared::fail(wendle_shared::ErrorKind::InvalidData,
                    std::string(name) + " is " + type_name(node) + ", not " + (wants_text ? "a string" : "a table"));
            if (name == "name")
                file.name = node.as_string()->get();
            else if (name == "base")
                file.base = node.as_string()->get();
            else if (name == "colors")
                file.colors = *node.as_table();
            else if (name == "opacity")
                file.opacity = *node.as_table();
            else if (std::find(TOP_LEVEL.begin(), TOP_LEVEL.end(), name) == TOP_LEVEL.end())
                file.unknown.emplace_back(name);
        }
        return file;
    }

    std::optional<Color32> color_of(toml::node const& node)
    {
        // A colour has to be a quoted string. 0xff0000 without quotes is a TOML integer and is
        // refused, though parse_color takes the same characters as text.
        if (auto const* text = node.as_string())
            return parse_color(text->get());
        return std::nullopt;
    }

    void read_colors(Theme& theme, toml::table const& colors, std::vector<std::string>& problems)
    {
        for (auto const& [key, node] : colors) {
            std::string_view name = key.str();
            // A colour's own name is never a plugin's: a table under it
            // (link.ink = ...) is a bad colour, or saving would write the
            // colour and a table of its name, which no longer reads.
            if (Color32 Theme::*slot = slot_of(name)) {
                // On a bad value the slot keeps the colour it had from the base theme.
                if (auto color = color_of(node))
                    theme.*slot = *color;
                else
                    problems.push_back("bad color " + notation(node) + " for " + std::string(name));
            } else if (toml::table const* plugin = node.as_table()) {
                // An entry today under [colors.cal] is stored as "cal/today", the form theme_text
                // splits again when saving. The plugin isn't looked up, so colours for one that
                // isn't installed survive a load and a save.
                for (auto const& [entry, value] : *plugin) {
                    std::string full = std::string(name) + "/" + std::string(entry.str());
                    if (auto color = color_of(value))
                        theme.overrides[full] = *color;
                    else
                        problems.push_back("bad color for " + full);
                }
            } else {
                problems.push_back("unknown color " + curly(name));
            }
        }
    }

    // Runs after read_colors, because a follower copies the colour its leader has by then. A
    // follower the file mentions is left alone even when its value was bad; it then keeps the base
    // theme's colour. Leaders must be names slot_of knows, since its result is dereferenced
    // unchecked.
    void derive_followers(Theme& theme, toml::table const& colors)
    {
        for (Follower const& follower : FOLLOWERS) {
            if (!colors.contains(follower.key))
                theme.set_color(follower.key, theme.*slot_of(follower.leader));
        }
    }

    // Used both to accept surfaces when reading and to write them when saving, so the two can't
    // drift apart. The order here is the order in the saved file.
    constexpr std::array<std::string_view, 7> SURFACES { "page", "sidebar", "bars", "panel", "cards", "fields",
        "code" };

    void read_opacity(Theme& theme, toml::table const& opacity, std::vector<std::string>& problems)
    {
        for (auto const& [key, node] : opacity) {
            std::string_view surface = key.str();
            if (std::find(SURFACES.begin(), SURFACES.end(), surface) == SURFACES.end()) {
                problems.push_back("unknown opacity " + curly(surface));
                continue;
            }
            std::optional<double> number = node.is_number() ? node.value<double>() : std::nullopt;
            // Narrowed to float before the range check: as a double, 0.3 is slightly less than
            // 0.3f and the lower limit itself would be refused. An integer 1 counts as a number
            // and passes, while a NaN fails both comparisons.
            float value = number ? static_cast<float>(*number) : 0.0f;
            if (number && value >= 0.3f && value <= 1.0f)
                theme.opacity.set(surface, value);
            else
                problems.push_back("opacity " + std::string(surface) + " is a number from 0.3 to 1");
        }
    }

    // Relative luminance of an sRGB colour, from 0 for black to 1 for white: each channel is made
    // linear, then weighted by how bright it looks. The channels are taken straight and alpha is
    // ignored, so a see-through colour counts as if it were solid.
    double luminance(Color32 color)
    {
        Straight straight = to_straight(color);
        auto linear = [](std::uint8_t channel) {
            double c = channel / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(straight.red) + 0.7152 * linear(straight.green) + 0.0722 * linear(straight.blue);
    }

    // Keep this a whole number: the message casts it to int, so 4.5 would be shown as 4.
    constexpr double READABLE_CONTRAST = 3.0;

    void check_contrast(Theme const& theme, std::vector<std::string>& problems)
    {
        double text = luminance(theme.text);
        double page = luminance(theme.bg);
        // The lighter of the two goes on top, so dark on light and light on dark measure alike.
        // Black on white gives 1.05 / 0.05, or 21; equal colours give 1. The 0.05 also keeps a
        // black page from dividing by zero.
        double ratio = (std::max(text, page) + 0.05) / (std::min(text, page) + 0.05);
        if (ratio >= READABLE_CONTRAST)
            return;
        std::array<char, 32> written {};
        std::snprintf(written.data(), written.size(), "%.1f", ratio);
        problems.push_back("its text is hard to read on its page (" + std::string(written.data()) + ":1; "
            + std::to_string(static_cast<int>(READABLE_CONTRAST)) + ":1 or more reads well)");
    }

    // The order matters: the base is replaced whole, so it comes before anything read from the
    // file; followers need the leaders' final colours; and the darkness and contrast checks need
    // the final page and text colours.
    Loaded load_file(ThemeFile const& file, std::string_view asked)
    {
        std::vector<std::string> problems;
        for (std::string const& key : file.unknown)
            problems.push_back("there's no " + curly(key) + " in a theme (name, base, [colors], [opacity], [source])");
        Theme theme = Theme::dark();
        if (file.base) {
            std::string base(wendle_shared::utf8::trim(*file.base));
            // Lowered for the comparison only, so " Light " picks the light base while a message
            // quotes the user's own capitals. Only ASCII letters change, whatever the locale.
            std::string lower = base;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            if (lower == "light")
                theme = Theme::light();
            else if (lower != "dark")
                problems.push_back("base " + curly(base) + " is dark or light");
        }
        theme.name = file.name ? *file.name : std::string(asked);
        read_colors(theme, file.colors, problems);
        derive_followers(theme, file.colors);
        read_opacity(theme, file.opacity, problems);
        // Judged by the page colour and not by the base: a file based on light with a dark page
        // counts as dark, and is saved again with base = "dark".
        theme.is_dark = is_dark_background(theme.bg);
        check_contrast(theme, problems);
        if (problems.empty())
            return { std::move(theme), std::nullopt };
        std::string joined;
        for (std::string const& problem : problems)
            joined += (joined.empty() ? "" : ", ") + problem;
        // Built while the theme still holds its name, which is moved away in the next statement.
        std::string message = theme_message(theme.name, joined);
        return { std::move(theme), std::move(message) };
    }

    // Expects a name with a slash in it. "cal/night" looks in plugin "cal" for a theme file whose
    // stem is "night", such as themes/night.toml; the first match wins. The split is at the first
    // slash, so any later one belongs to the look.
    std::optional<std::filesystem::path> plugin_theme(std::string_view name, ConfigDir const& config)
    {
        std::size_t slash = name.find('/');
        std::string_view id = name.substr(0, slash);
        std::string_view look = name.substr(slash + 1);
        // Holding the shared list keeps its entries alive through the loop, even if the cache is
        // refilled meanwhile.
        PluginLooks looks = plugin_looks(config);
        for (PluginLook const& plugin : *looks) {
            if (plugin.manifest.id.text() != id)
                continue;
            for (std::string const& path : plugin.manifest.contributes.themes) {
                if (std::filesystem::path(path).stem() == look)
                    return plugin.folder / path;
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<Color32> plugin_value(std::optional<std::string> const& text)
    {
        // A colour the plugin leaves out and one that can't be parsed come out alike, as no value.
        return text ? parse_color(*text) : std::nullopt;
    }

    // Last on every path, so every theme knows every installed plugin's colours.
    void attach_plugin_colors(Theme& theme, ConfigDir const& config)
    {
        // Emptied first, so attaching again replaces the list and doesn't add to it.
        theme.plugin_colors.clear();
        PluginLooks looks = plugin_looks(config);
        for (PluginLook const& plugin : *looks) {
            std::string const& id = plugin.manifest.id.text();
            for (wendle_plugin::looks::ColorSpec const& spec : plugin.manifest.colors) {
                std::optional<std::string> follows = spec.follows;
                // A plugin's own colour wins over any other of the same name. In plugin "cal",
                // follows = "day" becomes "cal/day" if the plugin declares "day"; otherwise the
                // name is kept as written.
                bool own = follows
                    && std::any_of(plugin.manifest.colors.begin(), plugin.manifest.colors.end(),
                        [&](wendle_plugin::looks::ColorSpec const& other) { return other.name == *follows; });
                if (own)
                    follows = id + "/" + *follows;
                theme.plugin_colors.push_back({ id + "/" + spec.name, spec.label, plugin.manifest.name,
                    std::move(follows), plugin_value(spec.dark), plugin_value(spec.light) });
            }
        }
    }

    Loaded load_source(std::string_view name, ConfigDir const& config)
    {
        ThemeSource found = source(name, config);
        if (auto const* builtin = std::get_if<ThemeSource::Builtin>(&found.kind))
            return { builtin->light ? Theme::light() : Theme::dark(), std::nullopt };
        // A plain name that leads nowhere gives the dark theme without a message, unlike a look
        // whose plugin is absent.
        if (std::holds_alternative<ThemeSource::Missing>(found.kind))
            return { Theme::dark(), std::nullopt };
        if (std::holds_alternative<ThemeSource::PluginMissing>(found.kind))
            return { Theme::dark(), theme_message(name, "the plugin it comes with isn't installed") };
        if (auto const* palette = std::get_if<ThemeSource::Palette>(&found.kind))
            return load_text(name, palette->text);
        // File is the one kind left here. A new kind needs its own branch above, or std::get
        // throws.
        auto text = wendle_fs::io::read_file(std::get<ThemeSource::File>(found.kind).path);
        if (!text)
            return { Theme::dark(), theme_message(name, text.error().message()) };
        return load_text(name, *text);
    }

    // Plugin colour names are bare keys; anything else a file brought in is quoted.
    std::string key_text(std::string_view key)
    {
        // An empty key has to be quoted, and so does one with a dot: a bare a.b would be read as b
        // in a table a.
        bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
        return bare ? std::string(key) : "\"" + escaped(key) + "\"";
    }

    // True for a follower that has its leader's colour now, even if a file once set it by itself.
    // Such a colour isn't saved, so it goes on following when the leader is edited later. Any key
    // that isn't a follower gives false and is written.
    bool follows_leader(Theme const& theme, std::string_view key)
    {
        for (Follower const& follower : FOLLOWERS) {
            if (follower.key == key)
                return theme.color_at(key) == theme.color_at(follower.leader);
        }
        return false;
    }

    std::string number_text(float value)
    {
        std::array<char, 32> buffer {};
        // Without a precision, to_chars gives the shortest text that reads back as the same float:
        // 0.85, not 0.850000024. 1.0f comes out as "1", a TOML integer, which read_opacity
        // accepts.
        auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        return std::string(buffer.data(), error == std::errc {} ? end : buffer.data());
    }

} // namespace

ThemeSource source(std::string_view name, ConfigDir const& config)
{
    // Settled before the disk is looked at, so a file dark.toml in the themes folder can't take
    // the built-in's place.
    if (name == "dark" || name == "light")
        return { ThemeSource::Builtin { name == "light" } };
    // A slash marks a plugin look, so such a name is never joined to the themes folder's path.
    if (name.find('/') != std::string_view::npos) {
        if (auto path = plugin_theme(name, config))
            return { ThemeSource::File { std::move(*path) } };
        return { ThemeSource::PluginMissing {} };
    }
    if (config) {
        std::filesystem::path path = *config / "themes" / (std::string(name) + ".toml");
        std::error_code error;
        // The error code keeps this from throwing: a path that can't be examined counts as absent,
        // and the palettes are tried next.
        if (std::filesystem::is_regular_file(path, error))
            return { ThemeSource::File { std::move(path) } };
    }
    if (auto text = palette_text(name))
        return { ThemeSource::Palette { *text } };
    return { ThemeSource::Missing {} };
}

Loaded load_text(std::string_view name, std::string_view text)
{
    // Nothing is salvaged from a text that fails here, and the message goes by the asked name
    // because the file's own isn't known.
    auto file = read_theme_file(text);
    if (!file)
        return { Theme::dark(), theme_message(name, file.error().message()) };
    return load_file(*file, name);
}

void attach_plugins(Theme& theme, ConfigDir const& config)
{
    attach_plugin_colors(theme, config);
}

Loaded load(std::string_view name, ConfigDir const& config)
{
    Loaded loaded = load_source(name, config);
    attach_plugin_colors(loaded.theme, config);
    return loaded;
}

std::string theme_text(Theme const& theme, std::string_view name)
{
    std::string text = "# wendle theme. Every color is optional: missing ones come from `base`,\n"
                       "# except sidebar, tab_bar and status_bar (which follow chrome), on_accent (bg)\n"
                       "# and math (text).\n"
                       "# Colors are #rrggbb or #rrggbbaa. Edit them here or in Settings \u2192 Theme studio.\n"
                       "\n";
    // Escaped, so that a quote or backslash in the display name doesn't end or alter the string.
    text += "name = \"" + escaped(name) + "\"\n";
    text += theme.is_dark ? "base = \"dark\"\n\n" : "base = \"light\"\n\n";
    text += "[colors]\n";
    for (Field const& field : FIELDS) {
        if (!follows_leader(theme, field.key))
            text += std::string(field.key) + " = \"" + hex_text(*theme.color_at(field.key)) + "\"\n";
    }
    // The plugin whose table is open. Empty is unequal to every name, so the first plugin gets its
    // heading. This relies on a plugin's keys coming one after another: a second heading for the
    // same table would be a TOML error.
    std::optional<std::string_view> table;
    for (auto const& [key, color] : theme.overrides) {
        std::size_t slash = key.find('/');
        // Without a slash there's no plugin table the key could go under.
        if (slash == std::string::npos)
            continue;
        std::string_view plugin = std::string_view(key).substr(0, slash);
        if (plugin != table) {
            // The id is quoted because a dot in a bare one would split it into nested tables.
            text += "\n[colors.\"" + escaped(plugin) + "\"]\n";
            table = plugin;
        }
        text += key_text(std::string_view(key).substr(slash + 1)) + " = \"" + hex_text(color) + "\"\n";
    }
    // Gathered first, so the heading is written only when some opacity is set.
    std::string opacity;
    for (std::string_view surface : SURFACES) {
        if (auto value = theme.opacity.get(surface))
            opacity += std::string(surface) + " = " + number_text(*value) + "\n";
    }
    if (!opacity.empty())
        text += "\n[opacity]\n" + opacity;
    return text;
}

wendle_shared::Result<std::string> save(Theme const& theme, std::string_view name, std::filesystem::path const& config)
{
    std::filesystem::path folder = config / "themes";
    std::error_code error;
    // A folder that already exists is no error, so this runs on each save.
    std::filesystem::create_directories(folder, error);
    if (error)
        return tl::unexpected(wendle_shared::Error::from_errno(
            error.value(), "couldn't make the folder " + folder.string() + ": " + error.message()));
    // Names with one slug share a file: "My Theme" and "my theme!" both go to my-theme.toml, and
    // the later save replaces the earlier. The display name itself is kept inside the text.
    std::string name_slug = slug(name);
    // Replaced whole: a write that fails halfway must not cost the user the theme saved before.
    auto written = wendle_fs::atomic::write(folder / (name_slug + ".toml"), theme_text(theme, name));
    if (!written)
        return tl::unexpected(written.error());
    return name_slug;
}

// "Solar & Night!" becomes "solar-night": the space adds a "-", the "&" and the second space find
// one there already, and the "-" for "!" is taken off at the end. A slash becomes "-" too, so a
// slug is never read as a plugin look.
std::string slug(std::string_view name)
{
    std::string_view trimmed = wendle_shared::utf8::trim(name);
    std::string out;
    for (std::size_t at = 0; at < trimmed.size();) {
        wendle_shared::utf8::Decoded decoded = wendle_shared::utf8::decode(trimmed, at);
        if (wendle_shared::unicode::is_alphanumeric(decoded.code_point)) {
            out += wendle_shared::unicode::to_lower(trimmed.substr(at, decoded.length));
        } else if (!out.empty() && out.back() != '-') {
            out += '-';
        }
        at += decoded.length;
    }
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    if (out.empty())
        out = "my-theme";
    // Checked last, on the finished slug: "Dark" becomes "dark" and then "dark-custom".
    if (is_builtin(out))
        out += "-custom";
    return out;
}

} // namespace wendle_ui::theme
