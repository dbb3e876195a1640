#include "wendle_ui/studio.hpp"

namespace wendle_ui::studio {

void Studio::show(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    settings_page::not_available(ui, context, "The theme studio isn't available yet.");
}

} // namespace wendle_ui::studio
