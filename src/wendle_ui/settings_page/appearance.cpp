#include "wendle_ui/settings_page/appearance.hpp"

namespace wendle_ui::settings_page {

void Appearance::show(gui::ui::Ui& ui, PageContext& context)
{
    not_available(ui, context, "Choosing the mode, motion, themes and icon pack here isn't available yet.");
}

} // namespace wendle_ui::settings_page
