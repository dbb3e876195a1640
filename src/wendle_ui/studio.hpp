#pragma once
// The theme studio: every colour of the current theme and every icon of the
// current pack, under a mock-up of the window painted from the theme each
// frame. It changes nothing itself: each edit is an action the application
// applies to the whole window at once, unsaved until saved or reverted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::studio {

/// The studio's open tab; one byte.
enum class StudioTab : std::uint8_t { Colors, Icons };

class Studio final : public settings_page::Page {
public:
    /// The name typed in the Colors tab; absent until edited, and again after
    /// a save or a revert. While absent the field shows the theme's name.
    std::optional<std::string> name;
    /// The icon whose details the Icons tab shows.
    std::optional<icons::Icon> picked;
    StudioTab tab = StudioTab::Colors;

    std::string_view id() const override { return "studio"; }
    std::string_view title() const override { return "Theme studio"; }
    icons::Icon icon() const override { return icons::Icon::Rename; }
    void show(gui::ui::Ui& ui, settings_page::PageContext& context) override;

    /// The mock-up, the tab switch and the open tab, into the page's column.
    void draw(gui::ui::Ui& ui, settings::Settings& settings, settings_page::SettingsEnv const& env,
        std::vector<settings_page::Action>& actions);

private:
    void colors(gui::ui::Ui& ui, widgets::Kit const& kit, settings_page::SettingsEnv const& env,
        std::vector<settings_page::Action>& actions);
    void icons(gui::ui::Ui& ui, widgets::Kit const& kit, settings::Settings& settings,
        settings_page::SettingsEnv const& env, std::vector<settings_page::Action>& actions);
};

/// The mock-up of the main window, the region's width and 214 high, painted
/// from the kit's theme; takes no input and keeps nothing.
void preview(gui::ui::Ui& ui, widgets::Kit const& kit);

/// The mock-up's sidebar width in a preview `width` wide.
float preview_sidebar(float width);

/// How many columns the icon grid has in a column `width` wide; at least one.
std::size_t icon_columns(float width);

/// A studio button's width for `caption`: its width at 13 points, weight
/// 600, and 28 more.
float button_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view caption);

/// `picked` with the red, green and blue of an opaque pick and the alpha of
/// `slot`: what a colour picked for a slot becomes.
gui::Color32 with_alpha_of(gui::Color32 slot, gui::Color32 picked);

} // namespace wendle_ui::studio
