#pragma once
// How widgets look: colours, strokes and roundings per widget state, and the
// spacing between them. The context keeps a dark and a light style and a
// preference that picks one; an application turns its own theme into them.

#include <cstdint>
#include <optional>

#include "gui/color.hpp"
#include "gui/frame.hpp"
#include "gui/math.hpp"
#include "gui/shape.hpp"

namespace gui::style {

using color::Color32;
using math::Vec2;
using shape::CornerRadius;
using shape::Shadow;
using shape::Stroke;

enum class Theme : std::uint8_t { Dark, Light };

/// Which style the context uses: one of the two, or the system's appearance.
enum class ThemePreference : std::uint8_t { Dark, Light, System };

/// The look of a widget in one state.
struct WidgetVisuals {
    /// Behind widgets that need a strong background (a pressed button's fill).
    Color32 bg_fill;
    /// Behind widgets that only need a hint of one (a resting button's fill).
    Color32 weak_bg_fill;
    /// The outline.
    Stroke bg_stroke;
    /// Text and the marks inside the widget.
    Stroke fg_stroke;
    CornerRadius corner_radius;
    /// How far the widget's frame grows past its rectangle in this state.
    float expansion = 0.0f;

    constexpr bool operator==(WidgetVisuals const&) const = default;
};

struct Widgets {
    /// Frames, separators, labels: what can't be interacted with.
    WidgetVisuals noninteractive;
    /// Interactive widgets at rest.
    WidgetVisuals inactive;
    /// Under the pointer.
    WidgetVisuals hovered;
    /// Pressed or dragged.
    WidgetVisuals active;
    /// Open, such as a menu button whose menu shows.
    WidgetVisuals open;

    constexpr bool operator==(Widgets const&) const = default;
};

struct Selection {
    Color32 bg_fill;
    Stroke stroke;
    constexpr bool operator==(Selection const&) const = default;
};

struct Visuals {
    bool dark_mode = true;
    /// Text painted without a colour of its own takes this one when set.
    std::optional<Color32> override_text_color;
    Widgets widgets;
    Selection selection;
    Color32 hyperlink_color;
    /// Stripes of alternating rows.
    Color32 faint_bg_color;
    /// Text fields and other wells, darkest in dark mode and lightest in light.
    Color32 extreme_bg_color;
    Color32 code_bg_color;
    Color32 warn_fg_color;
    Color32 error_fg_color;
    CornerRadius window_corner_radius;
    Shadow window_shadow;
    Color32 window_fill;
    Stroke window_stroke;
    CornerRadius menu_corner_radius;
    Color32 panel_fill;
    Shadow popup_shadow;
    /// The text cursor.
    Stroke text_cursor_stroke;
    /// Drawn around the widget the keyboard acts on, once a key moved the focus.
    Stroke focus_ring;
    bool text_cursor_blink = true;

    static Visuals dark();
    static Visuals light();
    bool operator==(Visuals const&) const = default;
};

struct Style {
    Visuals visuals;
    /// Between widgets laid out next to or under each other.
    Vec2 item_spacing { 8.0f, 4.0f };
    /// Between a button's edge and its text or icon.
    Vec2 button_padding { 6.0f, 3.0f };
    /// Inside menus and other popups.
    frame::Margin menu_margin = frame::Margin::same(6.0f);
    /// Whether label text can be selected with the pointer.
    bool selectable_labels = true;

    static Style dark();
    static Style light();
    bool operator==(Style const&) const = default;
};

} // namespace gui::style

namespace gui {
using style::Style;
using style::Visuals;
} // namespace gui
