#include "wendle_ui/settings_page/daily_notes.hpp"

namespace wendle_ui::settings_page {

void DailyNotes::show(gui::ui::Ui& ui, PageContext& context)
{
    not_available(ui, context, "The daily, weekly and monthly notes' folders and formats aren't available here yet.");
}

} // namespace wendle_ui::settings_page
