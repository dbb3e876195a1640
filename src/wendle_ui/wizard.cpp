#include "wendle_ui/wizard.hpp"

#include "gui/interact.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::wizard {

gui::Id button_id(std::string_view wizard, std::string_view button)
{
    return gui::id::child(gui::id::make(wizard), button);
}

bool next(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view wizard, gui::Pos2 centre, bool ready)
{
    return held_back(ui, ready, [&](gui::ui::Ui& scope) {
        gui::Response r
            = kit.round_button(scope, centre, button_id(wizard, "next"), icons::Icon::Builtin::ArrowRight, true);
        widgets::Tip::tip(r, kit, "Next (\u2192)");
        return r.clicked();
    });
}

bool done(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view wizard, std::string_view label,
    gui::Rect const& rect, bool ready)
{
    return held_back(ui, ready,
        [&](gui::ui::Ui& scope) { return kit.soft_button(scope, rect, button_id(wizard, "done"), label).clicked(); });
}

} // namespace wendle_ui::wizard
