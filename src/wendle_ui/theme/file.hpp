#pragma once
// Themes as TOML texts: the built-in palettes, the files the theme studio
// saves into "{config}/themes", and the theme files plugins ship. A theme
// name leads to one of them; loading always ends in a usable theme, with what
// went wrong in one message.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "wendle_shared/result.hpp"
#include "wendle_ui/theme/looks.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::theme {

/// Where a theme name leads.
struct ThemeSource {
    /// "dark" or "light".
    struct Builtin {
        bool light = false;
        bool operator==(Builtin const&) const = default;
    };
    /// A built-in palette's text.
    struct Palette {
        std::string_view text;
        bool operator==(Palette const&) const = default;
    };
    struct File {
        std::filesystem::path path;
        bool operator==(File const&) const = default;
    };
    /// A plugin look ("{plugin id}/{file stem}") that no installed plugin supplies.
    struct PluginMissing {
        bool operator==(PluginMissing const&) const = default;
    };
    struct Missing {
        bool operator==(Missing const&) const = default;
    };

    std::variant<Builtin, Palette, File, PluginMissing, Missing> kind;
    bool operator==(ThemeSource const&) const = default;
};

/// "dark", "light", a plugin look, a file "{config}/themes/{name}.toml" (which
/// shadows a palette of that name), a palette, in that order.
ThemeSource source(std::string_view name, ConfigDir const& config);

/// A theme and what was wrong with it, as one message for the user.
struct Loaded {
    Theme theme;
    std::optional<std::string> message;
};

/// The theme a name leads to, with the installed plugins' colours attached.
/// Never fails: a missing plugin, an unreadable file or a file that isn't a
/// theme gives the dark built-in and a message; a file with faults gives what
/// it holds of use, and a message listing the faults.
Loaded load(std::string_view name, ConfigDir const& config);

/// Puts the installed plugins' colours in place of those the theme knew: a
/// plugin installed or removed since it was loaded brings or takes its own.
void attach_plugins(Theme& theme, ConfigDir const& config);

/// A theme loaded from a text as if it were the file of `name` (no plugin colours).
Loaded load_text(std::string_view name, std::string_view text);

/// The file text of a theme under a display name: the leaders' colours and
/// the followers that differ from theirs, the plugin colour overrides, and
/// the opacities set. See-through colours are written unscaled.
std::string theme_text(Theme const& theme, std::string_view name);

/// Writes the theme as "{config}/themes/{slug}.toml" and gives the slug. The
/// file is replaced whole, so a failed save leaves the earlier file as it was.
wendle_shared::Result<std::string> save(Theme const& theme, std::string_view name, std::filesystem::path const& config);

/// A file name for a display name: letters and digits in lower case, runs of
/// anything else as one "-"; "my-theme" when nothing is left, and "-custom"
/// after a built-in theme's name so a saved theme never shadows one.
std::string slug(std::string_view name);

} // namespace wendle_ui::theme
