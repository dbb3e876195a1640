#pragma once
// A plugin's manifest, plugin.toml: who the plugin is, what it asks to be
// allowed, and what it adds. Read whole and checked whole: a manifest exists
// only when nothing in it is wrong, else every problem found is listed.

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "wendle_plugin/ipc.hpp"
#include "wendle_plugin/looks.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/permission.hpp"
#include "wendle_plugin/settings.hpp"
#include "wendle_shared/result.hpp"
#include "wendle_shared/semver.hpp"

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

    /// Where the token may go, for telling the user: the hosts of the two
    /// addresses that read, then `hosts` trimmed and lowered, each once.
    std::vector<std::string> token_sites() const;
    /// Whether a request to `target` may carry the token: the host and port
    /// of either address, else a site one of `hosts`' rules covers.
    bool sends_token_to(net::Target const& target) const;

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

/// The plugin interface this build offers; a manifest's `wendle` must allow it.
inline constexpr std::string_view API_VERSION = "1.0.0";

/// A checked manifest: every field keeps to the checks, entries in the
/// file's order. A plain value, copied where it is needed.
struct Manifest {
    PluginId id;
    /// Trimmed, never blank; like `author` and `license`.
    std::string name;
    wendle_shared::semver::Version version;
    std::string author;
    std::string license;
    /// Trimmed, may be empty; like `repository`.
    std::string description;
    std::string repository;
    /// The main script, relative to the plugin's folder; a plugin without
    /// one runs no script.
    std::optional<std::string> main;
    /// Those listed and those its tables ask for.
    permission::Set permissions;
    net::NetPolicy net;
    ipc::IpcPolicy ipc;
    /// Each once, in written order.
    std::vector<PluginId> hears;
    Contributes contributes;
    std::vector<settings::SettingSpec> settings;
    std::vector<looks::SyntaxSpec> syntax;
    std::vector<looks::ColorSpec> colors;
    std::vector<IconSpec> icons;
    std::vector<SoundSpec> sounds;
    std::vector<looks::LanguageSpec> languages;
    std::vector<StampSpec> stamps;
    std::vector<OpensSpec> opens;
    looks::MathSpec math;
    looks::SpellingSpec spelling;
    /// The `wendle` requirement as written.
    std::optional<std::string> api;
    std::vector<AccountSpec> accounts;
    std::vector<PreviewSpec> previews;
    std::optional<std::string> readme;

    /// The manifest of plugin.toml's text, or every problem found in it: a
    /// text that doesn't read as a manifest gives exactly one, the reader's
    /// message, and nothing is checked; otherwise every check runs whatever
    /// the others found, and each fault is one problem, in check order.
    static tl::expected<Manifest, std::vector<std::string>> parse(std::string_view text);

    /// The key the application knows a colour by: "{id}/{name}" for one of
    /// the plugin's own colours (exact name), else the name unchanged.
    std::string color_ref(std::string_view name) const;

    /// The sentence that tells the user what the permission lets it do,
    /// with the sites, sockets, plugins, accounts or blocks concerned. It
    /// doesn't ask whether the manifest wants the permission.
    std::string describe(permission::Permission permission) const;
    /// The warnings to read before approving it, each at most once, in a
    /// fixed order.
    std::vector<std::string_view> cautions() const;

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
