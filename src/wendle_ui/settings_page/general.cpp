#include "wendle_ui/settings_page/general.hpp"

namespace wendle_ui::settings_page {

void General::show(gui::ui::Ui& ui, PageContext& context)
{
    not_available(ui, context, "The vault, files, start-up and update settings aren't available here yet.");
}

} // namespace wendle_ui::settings_page
