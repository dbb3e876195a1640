#include "wendle_ui/settings_page/keybindings.hpp"

namespace wendle_ui::settings_page {

void Keybindings::show(gui::ui::Ui& ui, PageContext& context)
{
    not_available(ui, context, "Changing shortcuts isn't available yet.");
}

} // namespace wendle_ui::settings_page
