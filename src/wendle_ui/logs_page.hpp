#pragma once
// The Logs page: the in-app journal, filtered and copied, the log detail and
// the logs folder; with the performance figures in developer mode.

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::logs_page {

class LogsPage final : public settings_page::Page {
public:
    std::string_view id() const override { return "logs"; }
    /// "Logs & performance" while the process runs in developer mode.
    std::string_view title() const override;
    icons::Icon icon() const override { return icons::Icon::List; }
    void show(gui::ui::Ui& ui, settings_page::PageContext& context) override;
};

} // namespace wendle_ui::logs_page
