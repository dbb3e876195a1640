#pragma once

// Where the toolkit's key presses meet the keymap's shortcuts before anything
// else sees them: the presses that commands take out of a frame's input, and
// clipboard events turned back into the presses a shortcut claims.

#include <string>
#include <vector>

#include "gui/input.hpp"
#include "wendle_ui/keymap.hpp"

namespace wendle_ui::keymap {

/// Removes the key presses (repeats too) that trigger a command of the scope,
/// with the text each typed, and gives their ids in event order; each press
/// triggers the first matching command in registry order. The rest stay in
/// order.
std::vector<std::string> take(Keymap const& keymap, commands::CommandRegistry const& registry,
    std::vector<gui::input::Event>& events, Scope scope);

/// Turns clipboard events back into key presses where a shortcut in force
/// claims them, before the toolkit sees the input: a copy, cut or paste
/// made with Cmd held becomes a press of C, X or V when a command holds
/// that letter with Cmd and the held Ctrl, Alt and Shift; one made from
/// another key (Shift+Delete, Ctrl+Insert, Shift+Insert) becomes that
/// press again when a shortcut in force matches it. `modifiers` are those
/// held when the input starts.
void unclip(Keymap const& keymap, commands::CommandRegistry const& registry, std::vector<gui::input::Event>& events,
    gui::input::Modifiers modifiers);

} // namespace wendle_ui::keymap
