#include "wendle_ui/settings_page/properties.hpp"

namespace wendle_ui::settings_page {

void PropertiesPage::show(gui::ui::Ui& ui, PageContext& context)
{
    not_available(ui, context, "Editing the suggested note properties isn't available yet.");
}

} // namespace wendle_ui::settings_page
