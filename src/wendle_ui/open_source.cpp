#include "wendle_ui/open_source.hpp"

namespace wendle_ui::settings_page {

void OpenSource::show(gui::ui::Ui& ui, PageContext& context)
{
    not_available(ui, context, "The list of works wendle is built from isn't available yet.");
}

} // namespace wendle_ui::settings_page
