#pragma once
// The Background page: the picture behind the window, the see-through
// switch and how solid each surface is, under a miniature window painted
// from the current theme over the picture every frame.

#include <string_view>

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class BackgroundPage final : public Page {
public:
    std::string_view id() const override { return "background"; }
    std::string_view title() const override { return "Background"; }
    icons::Icon icon() const override { return icons::Icon::Image; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

/// The preview's size in a column `width` wide: at most 720 wide, half as
/// high within 220 to 340.
gui::Vec2 backdrop_preview_size(float width);

/// Paints the miniature window into `box`, over the picture when one is
/// loaded and set, else over a gradient; clipped to `box`, keeping nothing.
void paint_backdrop_preview(gui::ui::Ui& ui, widgets::Kit const& kit, settings::Settings const& settings,
    SettingsEnv const& env, gui::Rect const& box);

/// A surface's opacity as a slider from 30% to 100% in steps of 5, with its
/// percentage at the right of `rect`; true when `value` changed. A changed
/// value is stored as a whole number of hundredths.
bool opacity_slider(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, std::string_view id, float& value);

} // namespace wendle_ui::settings_page
