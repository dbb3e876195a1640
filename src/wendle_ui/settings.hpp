#pragma once

// The user's preferences, kept in the plain-text file "settings" of the
// configuration folder: one line per setting, a key, a tab and a value. The
// file is read once at start and rewritten whole after every change; users
// edit it by hand, so reading never fails and keeps what it does not know.

#include "wendle_shared/result.hpp"
#include "wendle_shared/set_once.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/images/play.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/theme/opacity.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::settings {

/// A width and a height, in points.
struct Size {
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(Size const&) const = default;
};

/// When the formatting bar shows.
enum class FormattingBar { Never, Always, WhileIdle };
constexpr std::array<std::string_view, 3> words(FormattingBar)
{
    return { "never", "always", "while-idle" };
}

/// How much the window animates.
enum class Motion { Off, Brief, Always };
constexpr std::array<std::string_view, 3> words(Motion)
{
    return { "off", "brief", "always" };
}

/// Which of the two themes is used: the one matching the system, light, dark.
enum class Mode { System, Light, Dark };
constexpr std::array<std::string_view, 3> words(Mode)
{
    return { "system", "light", "dark" };
}

/// Which GPU interface draws the window.
enum class Renderer { Auto, Vulkan, Opengl };
constexpr std::array<std::string_view, 3> words(Renderer)
{
    return { "auto", "vulkan", "opengl" };
}

/// The least important level of log message that is logged.
enum class LogDetail { Errors, Warnings, Info, Debug };
constexpr std::array<std::string_view, 4> words(LogDetail)
{
    return { "errors", "warnings", "info", "debug" };
}

/// A choice stored as one of a few fixed words: `words(T)` lists them in
/// variant order.
template<typename T> struct Kept {
    /// Sets the value to the variant whose word equals the text with white
    /// space trimmed from both ends (case matters); any other text leaves it.
    static void read(T& value, std::string_view text)
    {
        auto word = wendle_shared::utf8::trim(text);
        auto const table = words(T {});
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i] == word) {
                value = static_cast<T>(i);
                return;
            }
        }
    }

    static std::string_view word(T value) { return words(T {})[static_cast<size_t>(value)]; }
};

/// The text the suggested properties start from.
inline constexpr std::string_view DEFAULT_SUGGESTED_PROPERTIES
    = "title:text, tags:tags, aliases:list, color:color, icon:icon, status:text, created:created, updated:updated";

/// The format version the writer puts in the "defaults" line.
inline constexpr int FORMAT_VERSION = 3;

/// The file's name in the configuration folder.
inline constexpr std::string_view FILE_NAME = "settings";

/// Where a settings file that exists but cannot be read is moved before it
/// would be replaced, so that whatever it holds stays on the disk.
inline constexpr std::string_view UNREADABLE_NAME = "settings.unreadable";

/// All user settings. A default-made record holds every default. Numbers are
/// single-precision, also where they count whole things.
struct Settings {
    float font_size = 16;
    float line_width = 740;
    float rule_width = 1;
    float autosave_delay = 3;
    float scroll_speed = 1;
    float indent_width = 4;
    float decode_threads = 3;
    float backdrop_opacity = 1;
    float sound_volume = 1;

    bool code_ligatures = true;
    bool see_through_window = false;
    bool play_sounds = true;
    bool live_preview = true;
    bool draw_math = true;
    bool math_single_dollar = true;
    bool caret_blink = true;
    bool indent_spaces = false;
    bool screen_reader = true;
    bool spell_check = true;
    bool link_titles = true;
    bool welcome_seen = false;
    bool show_front_matter = false;
    bool plain_front_matter = false;
    bool minimap = true;
    /// Set: the wheel zooms a canvas; unset: it moves around.
    bool wheel = false;
    bool quiet_notices = false;
    bool show_hidden = false;
    bool link_attachments = false;
    bool webp_images = true;
    bool force_x11 = false;
    bool developer = false;
    bool check_updates = true;

    std::string text_font;
    std::string code_font;
    std::string backdrop;
    std::string spell_language;
    std::string dark_theme = "dark";
    std::string light_theme = "light";
    std::string icon_pack = "builtin";
    std::string attachment_folder = "attachments";
    std::string timestamp_format = "%Y-%m-%dT%H:%M:%S%:z";
    std::string greeting = "wendle";
    std::string daily_folder = "Daily";
    std::string daily_format = "YYYY-MM-DD";
    std::string daily_template;
    std::string weekly_folder = "Weekly";
    std::string weekly_format = "GGGG-[W]WW";
    std::string weekly_template;
    std::string monthly_folder = "Monthly";
    std::string monthly_format = "YYYY-MM";
    std::string monthly_template;
    std::string templates_folder = "Templates";
    std::string update_channel;

    images::Play animate_pictures = images::Play::Always;
    FormattingBar formatting_bar = FormattingBar::Always;
    Motion motion = Motion::Brief;
    Mode mode = Mode::System;
    Renderer renderer = Renderer::Auto;
    LogDetail log_detail = LogDetail::Info;

    std::vector<schema::PropertySpec> suggested_properties = schema::parse_specs(DEFAULT_SUGGESTED_PROPERTIES);
    std::vector<std::string> pinned_panels { "properties", "links", "outline", "history" };
    /// Where the files of a kind that a plugin can show open, by the kind's id:
    /// "app" or what a plugin offers to show them in.
    std::map<std::string, std::string> open_with;
    /// The size the user gave the settings overlay.
    std::optional<Size> settings_size;
    /// The user's opacity overrides per surface.
    theme::Opacity opacity;
    keymap::Keymap keymap;
    /// Whole lines whose keys this version does not know, written back as met.
    std::vector<std::string> kept_lines;

    /// The settings from the configuration folder's file. The defaults when
    /// there is no folder or file, or the file cannot be read. Never fails.
    static Settings load();

    /// Reads a settings file's text. A file without a "welcome_seen" line
    /// counts the welcome tour as seen. Never fails: a bad line leaves its
    /// setting as it was, and a line that is not UTF-8 is skipped.
    static Settings parse(std::string_view text);

    /// Appends the lines of the plain settings, "font_size" to
    /// "update_channel", each a key, a tab and the value.
    void write_plain(std::vector<std::string>& lines) const;

    /// The whole text of the file, every line ended by LF.
    std::string to_text() const;

    /// Writes the file into `folder`, made with any missing parents, replacing
    /// the old one atomically. A file there that cannot be read is first moved
    /// aside to "settings.unreadable" rather than overwritten. Gives the first
    /// error of making the folder, moving or writing; the old file is then
    /// left as it was.
    wendle_shared::Result<void> save_in(std::filesystem::path const& folder) const;

    /// The opacity a surface is drawn with: the user's override, else the
    /// theme's, else the built-in value ("page" 0.75; "sidebar", "bars",
    /// "panel" and "code" 0.9; any other name 0.85).
    float opacity_of(std::string_view surface, theme::Theme const& theme) const;

    /// The labels of the given (name, label) packs in order, and the index of
    /// the first whose name equals `icon_pack` exactly.
    std::pair<std::vector<std::string>, std::optional<size_t>> icon_pack_choices(
        std::vector<std::pair<std::string, std::string>> const& packs) const;

    /// Stores the theme's name for dark or light mode; a mode other than
    /// "system" turns to match.
    void put_theme(std::string_view name, bool dark);

    friend bool operator==(Settings const&, Settings const&) = default;
};

/// Whether the window shows dark while the mode follows the system: true
/// unless the system's appearance is reported as light (a platform that
/// cannot tell counts as dark).
bool system_dark(gui::context::Context const& ctx);

/// The text with every tab, line feed and carriage return made one space,
/// so that it stays one field of one line.
std::string clean(std::string_view text);

/// What draws the window, as "<renderer> (<backend>)", for the about lines of
/// the settings; set once when the window is made.
inline wendle_shared::SetOnce<std::string> DRAWING_WITH;

} // namespace wendle_ui::settings
