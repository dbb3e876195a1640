#pragma once
// The Appearance page: mode, motion, the dark and light themes and the icon pack.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class Appearance final : public Page {
public:
    std::string_view id() const override { return "appearance"; }
    std::string_view title() const override { return "Appearance"; }
    icons::Icon icon() const override { return icons::Icon::Appearance; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

} // namespace wendle_ui::settings_page
