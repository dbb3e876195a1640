#include "wendle_ui/logs_page.hpp"

#include "wendle_perf/record.hpp"

namespace wendle_ui::logs_page {

std::string_view LogsPage::title() const
{
    return wendle_perf::DEV.load(std::memory_order_relaxed) ? "Logs & performance" : "Logs";
}

void LogsPage::show(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    settings_page::not_available(ui, context, "Reading the log here isn't available yet.");
}

} // namespace wendle_ui::logs_page
