#pragma once
// The widget kit: the current theme and font set, built afresh by each
// screen every frame and handed to every control. Controls take the layout
// region they draw in and a place the caller chose (they allocate nothing),
// report themselves to assistive technology, paint, and give back the
// widget's response.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/text.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::widgets {

/// The styles of `Kit::button_with`; stored as one byte.
enum class ButtonStyle : std::uint8_t { Plain, Soft, Primary, Danger, Tag };

/// Measured text widths of a context, emptied with the laid-out text cache.
struct TextWidths {
    std::unordered_map<std::uint64_t, float> entries;
    GalleyRef probe;
};

struct Kit {
    theme::Theme const& theme;
    fonts::FontSet const& fonts;

    /// The width of `text` as `styled_label` lays it out at `size` and
    /// `weight` with no limit, not italic.
    float text_width(gui::ui::Ui const& ui, std::string_view text, float size, float weight) const;

    /// A button over `rect` in one of five styles, with an optional leading icon.
    gui::Response button_with(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, std::optional<icons::Icon> icon,
        std::string_view label, ButtonStyle style) const;
    /// A pill with an accent label.
    gui::Response soft_button(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, std::string_view label) const;
    /// A text button without a background; `at` is the middle of its left edge
    /// and it is as wide as its label (cut at 300) and 16 points more.
    gui::Response quiet_button(gui::ui::Ui& ui, gui::Pos2 at, gui::Id id, std::string_view label) const;
    /// A 34-point round icon button that shows an on state.
    gui::Response round_button(gui::ui::Ui& ui, gui::Pos2 centre, gui::Id id, icons::Icon icon, bool on) const;
    /// A square icon button that shows an on state.
    gui::Response icon_toggle(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, icons::Icon icon, bool on) const;
    /// The favourite star, swelling briefly as it turns on or off.
    gui::Response star_toggle(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, bool on) const;
    /// A small text button that shows an on state.
    gui::Response text_toggle(
        gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id, std::string_view label, bool on) const;
};

/// The width cache of `ctx`, or null before the first measurement.
TextWidths const* text_widths(gui::Context& ctx);

} // namespace wendle_ui::widgets
