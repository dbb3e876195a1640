#pragma once
// Wizard pacing: a multi-page wizard shows its Next and Done buttons held
// back (faded, not clickable) until the caller reports the current page
// ready. The flag is read every frame, so the buttons come alive on the
// first frame the page is ready.

#include <string_view>
#include <type_traits>

#include "gui/ui.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::wizard {

/// Runs `draw(gui::ui::Ui&)` in a nested scope of `ui`, disabled first when
/// `ready` is false so that nothing in it reacts and it is drawn faded;
/// gives what `draw` gave.
template<typename F> auto held_back(gui::ui::Ui& ui, bool ready, F&& draw)
{
    gui::ui::Ui scope = ui.child(ui.max_rect());
    if (!ready)
        scope.disable();
    if constexpr (std::is_void_v<std::invoke_result_t<F&, gui::ui::Ui&>>)
        draw(scope);
    else
        return draw(scope);
}

/// The id of a wizard's button: the wizard's id text with `button` ("next"
/// or "done").
gui::Id button_id(std::string_view wizard, std::string_view button);

/// The Next button: the kit's round primary button with `arrow-right` centred
/// on `centre`, tipped "Next (→)"; true when clicked. Held back unless `ready`.
bool next(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view wizard, gui::Pos2 centre, bool ready);

/// The Done button of the last page: the kit's soft button with `label` in
/// `rect`; true when clicked. Held back unless `ready`.
bool done(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view wizard, std::string_view label,
    gui::Rect const& rect, bool ready);

} // namespace wendle_ui::wizard
