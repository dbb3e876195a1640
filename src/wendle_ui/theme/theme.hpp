#pragma once
// The look of the whole window: a name, the icon pack, 56 colour slots by
// key, the colours plugins declare, per-surface opacity and whether it is
// dark. `apply` turns it into the toolkit's style; floating surfaces take
// their frames, shadows and cards from it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/color.hpp"
#include "gui/frame.hpp"
#include "gui/math.hpp"
#include "gui/shape.hpp"
#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/theme/opacity.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace gui::painter {
class Painter;
} // namespace gui::painter

namespace wendle_ui::theme {

using gui::Color32;

// The colour slots in their canonical order: X(key, dark value, light value),
// the values as the theme writer gives them (straight, "#rrggbb[aa]").
#define WENDLE_THEME_COLORS(X)                                                                                         \
    X(callout_note, "#6aa7f5", "#2f6fde")                                                                              \
    X(callout_abstract, "#56c7c0", "#0f8f89")                                                                          \
    X(callout_info, "#6aa7f5", "#2f6fde")                                                                              \
    X(callout_todo, "#6aa7f5", "#2f6fde")                                                                              \
    X(callout_tip, "#56c7c0", "#0f8f89")                                                                               \
    X(callout_success, "#6fcf8e", "#23914f")                                                                           \
    X(callout_question, "#e8c95b", "#b07d0a")                                                                          \
    X(callout_warning, "#f0a35e", "#d46b12")                                                                           \
    X(callout_failure, "#ef6b6b", "#d93f3f")                                                                           \
    X(callout_danger, "#ef6b6b", "#d93f3f")                                                                            \
    X(callout_bug, "#ef6b6b", "#d93f3f")                                                                               \
    X(callout_example, "#a78bfa", "#7457f0")                                                                           \
    X(callout_quote, "#9a9aa5", "#7c7c86")                                                                             \
    X(syntax_keyword, "#c3a6ff", "#7c3aed")                                                                            \
    X(syntax_string, "#a8d98a", "#2f7d32")                                                                             \
    X(syntax_comment, "#6b6b7a", "#9a9aa4")                                                                            \
    X(syntax_function, "#82b1ff", "#1d5fd8")                                                                           \
    X(syntax_type, "#f2c879", "#a35a00")                                                                               \
    X(syntax_number, "#f5a37a", "#c2410c")                                                                             \
    X(syntax_property, "#7fd8e0", "#0e7490")                                                                           \
    X(syntax_punctuation, "#9a9aa8", "#6c6c74")                                                                        \
    X(bg, "#19191d", "#fbfbfa")                                                                                        \
    X(chrome, "#121215", "#f1f1ef")                                                                                    \
    X(sidebar, "#121215", "#f1f1ef")                                                                                   \
    X(tab_bar, "#121215", "#f1f1ef")                                                                                   \
    X(status_bar, "#121215", "#f1f1ef")                                                                                \
    X(raised, "#202025", "#ffffff")                                                                                    \
    X(hover, "#1f1f25", "#e9e9e6")                                                                                     \
    X(active, "#27272f", "#e0e0dc")                                                                                    \
    X(border, "#26262d", "#e2e2de")                                                                                    \
    X(text, "#dcdce2", "#2c2c30")                                                                                      \
    X(text_muted, "#8c8c98", "#6c6c74")                                                                                \
    X(text_faint, "#555561", "#a2a2aa")                                                                                \
    X(heading, "#f2f2f6", "#111114")                                                                                   \
    X(math, "#dcdce2", "#2c2c30")                                                                                      \
    X(accent, "#a78bfa", "#7457f0")                                                                                    \
    X(accent_soft, "#a58ff822", "#7755ee1e")                                                                           \
    X(selection, "#a78bfb40", "#7355f033")                                                                             \
    X(code_bg, "#212127", "#efefec")                                                                                   \
    X(code_text, "#e6b48a", "#b4531f")                                                                                 \
    X(link, "#8ab4f8", "#2f6fde")                                                                                      \
    X(tag, "#c4b5fd", "#6247d6")                                                                                       \
    X(tag_bg, "#a489f61c", "#7555f418")                                                                                \
    X(highlight_bg, "#f6d16938", "#f5c64166")                                                                          \
    X(quote_bar, "#3a3a46", "#d6d6d0")                                                                                 \
    X(danger, "#f26d6d", "#d93f3f")                                                                                    \
    X(success, "#6fcf8e", "#23914f")                                                                                   \
    X(warning, "#f0a35e", "#d46b12")                                                                                   \
    X(added, "#6fcf8e", "#23914f")                                                                                     \
    X(removed, "#f26d6d", "#d93f3f")                                                                                   \
    X(on_accent, "#19191d", "#fbfbfa")                                                                                 \
    X(shadow, "#00000096", "#00000096")                                                                                \
    X(scrim, "#00000078", "#00000078")                                                                                 \
    X(lightbox_bg, "#08080a", "#08080a")                                                                               \
    X(lightbox_text, "#e6e6ea", "#e6e6ea")                                                                             \
    X(lightbox_button, "#ffffff10", "#ffffff10")

/// A colour an installed plugin declares.
struct PluginColor {
    /// The plugin's id, a slash and the colour's own name.
    std::string name;
    std::string label;
    /// The declaring plugin's name.
    std::string plugin;
    /// Another colour to use when this mode's value is missing: a plugin
    /// colour's full name or a theme key.
    std::optional<std::string> follows;
    std::optional<Color32> dark;
    std::optional<Color32> light;
};

/// What `see_through` scaled: the unscaled colours and their factors.
struct SeeThrough {
    Color32 raised;
    Color32 hover;
    Color32 code_bg;
    float raised_factor = 1.0f;
    float hover_factor = 1.0f;
    float code_bg_factor = 1.0f;
};

struct Theme {
    std::string name;
    icons::IconPack icon_pack;
    std::vector<PluginColor> plugin_colors;
    Opacity opacity;
    /// Values this theme gives plugin colours, by the colour's full name.
    std::map<std::string, Color32> overrides;
    std::optional<SeeThrough> see_through_state;
#define WENDLE_THEME_SLOT(key, dark, light) Color32 key;
    WENDLE_THEME_COLORS(WENDLE_THEME_SLOT)
#undef WENDLE_THEME_SLOT
    bool is_dark = true;

    /// "Midnight": the built-in dark theme.
    static Theme dark();
    /// "Paper": the built-in light theme.
    static Theme light();

    /// Writes the theme into the toolkit's style of its mode and makes that
    /// mode the toolkit's preference.
    void apply(gui::context::Context& ctx) const;

    /// The frame of a floating surface: the fill made opaque, a 1-point
    /// `border` outline, the rounding, the elevation's shadow and the margin inside.
    gui::Frame popup(std::uint8_t elevation, Color32 fill, std::uint8_t rounding, std::int8_t margin) const;
    /// The same with one radius per corner: north-west, north-east, south-west, south-east.
    gui::Frame popup_rounded(
        std::uint8_t elevation, Color32 fill, std::array<std::uint8_t, 4> radii, std::int8_t margin) const;
    /// Paints a card: the elevation's shadow, the fill made opaque, and a
    /// 1-point `border` outline inside the edge.
    void paint_card(gui::painter::Painter& painter, gui::math::Rect const& rect, std::uint8_t rounding, Color32 fill,
        std::uint8_t elevation) const;
    /// The drop shadow of an elevation level; levels above 2 are level 2.
    gui::Shadow shadow_for(std::uint8_t elevation) const;

    /// Makes `raised`, `hover` and `code_bg` translucent by these factors, always
    /// from their unscaled colours, so calls never compound.
    void see_through(float raised_factor, float hover_factor, float code_bg_factor);

    /// The colour of a theme key, an override or a plugin colour; the unscaled
    /// colour of a see-through slot. Keys are exact and case-sensitive.
    std::optional<Color32> color_at(std::string_view key) const;
    /// Changes a slot (carrying along followers that still equal its old
    /// colour) or stores an override for a plugin colour. False, and nothing
    /// changed, for a key that is neither.
    bool set_color(std::string_view key, Color32 color);
    /// Colour text ("#...") or a key.
    std::optional<Color32> resolve(std::string_view text) const;

private:
    std::optional<Color32> color_at(std::string_view key, int depth) const;
};

/// A key and the slot it reaches.
struct Field {
    std::string_view key;
    Color32 Theme::*slot;
};

/// The 56 keys in canonical order (the order theme files are written in).
inline constexpr std::array<Field, 56> FIELDS { {
#define WENDLE_THEME_FIELD(key, dark, light) { #key, &Theme::key },
    WENDLE_THEME_COLORS(WENDLE_THEME_FIELD)
#undef WENDLE_THEME_FIELD
} };

/// A key that follows another: it takes the leader's colour when a theme
/// file leaves it out, and `set_color` carries it along while it equals it.
struct Follower {
    std::string_view key;
    std::string_view leader;
};

/// In the order loading derives them (`added` after `success`, which it follows).
inline constexpr std::array<Follower, 9> FOLLOWERS { {
    { "sidebar", "chrome" },
    { "tab_bar", "chrome" },
    { "status_bar", "chrome" },
    { "on_accent", "bg" },
    { "math", "text" },
    { "success", "callout_success" },
    { "warning", "callout_warning" },
    { "added", "success" },
    { "removed", "danger" },
} };

/// The slot of a key; none for anything else.
Color32 Theme::*slot_of(std::string_view key);

/// Whether red, green and blue of a background add up to less than 384.
bool is_dark_background(Color32 bg);

} // namespace wendle_ui::theme
