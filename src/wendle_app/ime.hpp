#pragma once

// Input-method events with nothing in them: an empty pre-edit that ends a real
// composition tells the text field to drop its marked text, but one that comes
// while nothing is being composed would only stop a field's shortcuts.

#include <vector>

#include "gui/input.hpp"

namespace wendle_app::ime {

/// Removes, in place, every empty pre-edit that comes while nothing is being
/// composed. `composing` carries between frames: a pre-edit with text sets
/// it, an empty pre-edit or any other input-method event clears it.
void drop_idle_preedits(std::vector<gui::input::Event>& events, bool& composing);

} // namespace wendle_app::ime
