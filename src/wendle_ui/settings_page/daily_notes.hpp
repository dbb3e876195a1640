#pragma once
// The Daily notes page: folders, name formats and templates of periodic notes.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class DailyNotes final : public Page {
public:
    std::string_view id() const override { return "daily-notes"; }
    std::string_view title() const override { return "Daily notes"; }
    icons::Icon icon() const override { return icons::Icon::Calendar; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

} // namespace wendle_ui::settings_page
