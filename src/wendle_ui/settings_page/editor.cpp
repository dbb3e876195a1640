#include "wendle_ui/settings_page/editor.hpp"

namespace wendle_ui::settings_page {

void EditorPage::show(gui::ui::Ui& ui, PageContext& context)
{
    not_available(ui, context, "The editor's fonts, sizes and switches aren't available here yet.");
}

} // namespace wendle_ui::settings_page
