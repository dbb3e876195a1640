#pragma once
// A plugin's manifest, plugin.toml: who the plugin is and the looks it adds
// (themes, an icon pack, named colours). The manifest's other keys are let
// through unread here; what is read is checked whole, and a manifest exists
// only when nothing in it is wrong.

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "wendle_plugin/looks.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_plugin::manifest {

/// A plugin's id: two or more dot-separated parts of a-z, 0-9 and "-",
/// like author.plugin-name. Kept as written; equal ids have equal text.
class PluginId {
public:
    /// The id, or (InvalidInput) the problem text that says why the text
    /// isn't one.
    static wendle_shared::Result<PluginId> parse(std::string_view text);

    std::string const& text() const { return m_text; }
    bool operator==(PluginId const&) const = default;
    friend std::ostream& operator<<(std::ostream& out, PluginId const& id) { return out << id.m_text; }

private:
    explicit PluginId(std::string text)
        : m_text(std::move(text))
    {
    }
    std::string m_text;
};

/// The `[contributes]` table: paths relative to the plugin's folder.
struct Contributes {
    /// Theme files, in the manifest's order.
    std::vector<std::string> themes;
    /// A folder of an icon pack.
    std::optional<std::string> icons;
    /// Fence languages of the code blocks its script draws.
    std::vector<std::string> blocks = {};

    bool operator==(Contributes const&) const = default;
};

/// One `[[accounts]]` entry: an OAuth account the plugin signs the user in
/// to, with an authorization-code flow and PKCE (so no client secret).
struct AccountSpec {
    /// How the script names the account.
    std::string id;
    /// As people see it.
    std::string name;
    std::string authorize_url;
    std::string token_url;
    std::string client_id;
    std::vector<std::string> scopes;
    /// Further query parameters of the sign-in address, by name.
    std::map<std::string, std::string> params;
    /// Further host rules a request may carry the account's token to.
    std::vector<std::string> hosts;

    bool operator==(AccountSpec const&) const = default;
};

/// One `[[icons]]` entry.
struct IconSpec {
    std::string name;
    /// An SVG or PNG in the plugin's folder; none: the script draws it.
    std::optional<std::string> file;
    /// Painted in the colour asked for, like the built-in icons; else in its own.
    bool tint = true;

    bool operator==(IconSpec const&) const = default;
};

/// One `[[sounds]]` entry: a file the script plays by name.
struct SoundSpec {
    std::string name;
    std::string file;

    bool operator==(SoundSpec const&) const = default;
};

/// One `[[stamps]]` entry: an Excalidraw library whose items become stamps.
struct StampSpec {
    std::string file;

    bool operator==(StampSpec const&) const = default;
};

/// One `[[previews]]` entry: a preview screen the plugin's script shows.
struct PreviewSpec {
    std::string name;
    std::string summary;

    bool operator==(PreviewSpec const&) const = default;
};

/// One `[[opens]]` entry: the files a plugin offers to open, by kind of text
/// file (or "*" for every such kind) and by extension, and how.
struct OpensSpec {
    std::vector<std::string> kinds;
    /// Without their dots.
    std::vector<std::string> extensions;
    std::string view;
    /// None shows the plugin's name.
    std::optional<std::string> label;
    bool read_only = false;

    /// Whether the entry opens the file: its extension's kind is one of the
    /// four text kinds and `kinds` names it (or "*"), or `extensions` holds
    /// the extension, ASCII case ignored. A name without extension: never.
    bool opens(std::string_view file_name) const;

    bool operator==(OpensSpec const&) const = default;
};

/// A checked manifest.
struct Manifest {
    PluginId id;
    /// Trimmed, never blank.
    std::string name;
    Contributes contributes;
    std::vector<looks::ColorSpec> colors;
    /// The `[[opens]]` entries in written order.
    std::vector<OpensSpec> opens = {};
    /// The main script, relative to the plugin's folder; a plugin without
    /// one runs no script.
    std::optional<std::string> main = {};

    /// The manifest of plugin.toml's text, or every problem found in it: a
    /// text that doesn't read as a manifest gives exactly one, the reader's
    /// message; what reads but is wrong gives one problem per fault.
    static tl::expected<Manifest, std::vector<std::string>> parse(std::string_view text);

    bool operator==(Manifest const&) const = default;
};

} // namespace wendle_plugin::manifest

template<> struct std::hash<wendle_plugin::manifest::PluginId> {
    std::size_t operator()(wendle_plugin::manifest::PluginId const& id) const noexcept
    {
        return std::hash<std::string> {}(id.text());
    }
};

template<> struct fmt::formatter<wendle_plugin::manifest::PluginId> {
    // The id is written whole: a width, fill or precision the caller gives
    // neither cuts nor pads it.
    constexpr auto parse(fmt::format_parse_context& context)
    {
        auto end = context.begin();
        while (end != context.end() && *end != '}')
            ++end;
        return end;
    }
    auto format(wendle_plugin::manifest::PluginId const& id, fmt::format_context& context) const
    {
        return fmt::format_to(context.out(), "{}", id.text());
    }
};
