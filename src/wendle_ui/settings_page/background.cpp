#include "wendle_ui/settings_page/background.hpp"

namespace wendle_ui::settings_page {

void BackgroundPage::show(gui::ui::Ui& ui, PageContext& context)
{
    not_available(ui, context, "The picture behind the window and the surfaces' opacity aren't available here yet.");
}

} // namespace wendle_ui::settings_page
