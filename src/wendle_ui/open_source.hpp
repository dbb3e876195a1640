#pragma once
// The Open source page: the works wendle is built from and their licences.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class OpenSource final : public Page {
public:
    std::string_view id() const override { return "open-source"; }
    std::string_view title() const override { return "Open source"; }
    icons::Icon icon() const override { return icons::Icon::Info; }
    Place place() const override { return Place::Foot; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

} // namespace wendle_ui::settings_page
