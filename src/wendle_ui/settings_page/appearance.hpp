#pragma once
// The Appearance page: mode, motion, the dark and light themes and the icon pack.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::theme {
struct Theme;
struct ThemeEntry;
} // namespace wendle_ui::theme

namespace wendle_ui::settings_page {

class Appearance final : public Page {
public:
    std::string_view id() const override { return "appearance"; }
    std::string_view title() const override { return "Appearance"; }
    icons::Icon icon() const override { return icons::Icon::Appearance; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

/// How many theme cards fit side by side in `width`: at least one.
std::size_t theme_columns(float width);

/// A theme card at `card` (150 by 104): a small window in the entry's own
/// colours over a name band in the current theme's, outlined in the accent
/// when selected, else faintly while pointed at.
void paint_theme_card(gui::Painter& painter, widgets::Kit const& kit, gui::ui::Ui const& ui,
    theme::ThemeEntry const& entry, gui::Rect const& card, bool selected, bool hovered);

/// The width of each icon-pack segment: the widest label with room around
/// it, but never under 96.
float pack_segment_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::span<std::string const> labels);

} // namespace wendle_ui::settings_page
