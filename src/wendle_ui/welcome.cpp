#include "wendle_ui/welcome.hpp"

#include <string>

#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::welcome {

void Welcome::draw(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, std::size_t page, double,
    wizard::ShortcutLabel const&) const
{
    std::string const number = std::to_string(page + 1);
    auto big = styled_paragraph(ui, kit.fonts, number, 96.0f, 700.0f, rect.width(), kit.theme.heading);
    ui.painter().galley(rect.center() - big->size() / 2.0f, big, kit.theme.heading);
}

} // namespace wendle_ui::welcome
