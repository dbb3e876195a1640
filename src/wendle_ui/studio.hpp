#pragma once
// The theme studio: every colour of the current theme, with a mock-up of the window.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::studio {

class Studio final : public settings_page::Page {
public:
    std::string_view id() const override { return "studio"; }
    std::string_view title() const override { return "Theme studio"; }
    icons::Icon icon() const override { return icons::Icon::Rename; }
    void show(gui::ui::Ui& ui, settings_page::PageContext& context) override;
};

} // namespace wendle_ui::studio
