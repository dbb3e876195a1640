/*
 * Filters one batch of events in order, with a flag from earlier events deciding whether an empty
 * pre-edit stays.
 */
#include "wendle_app/ime.hpp"

#include <algorithm>

namespace wendle_app::ime {

void drop_idle_preedits(std::vector<gui::input::Event>& events, bool& composing)
{
    using gui::input::ImeEvent;
    using gui::input::ImeKind;
    std::erase_if(events, [&composing](gui::input::Event const& event) {
        auto const* ime = std::get_if<ImeEvent>(&event);
        if (!ime)
            return false;
        if (ime->kind != ImeKind::Preedit) {
            composing = false;
            return false;
        }
        if (!ime->text.empty()) {
            composing = true;
            return false;
        }
        // Read before it is cleared: of two empty pre-edits after text, the first stays and the
        // second goes.
        bool const ends_composition = composing;
        composing = false;
        return !ends_composition;
    });
}

} // namespace wendle_app::ime
