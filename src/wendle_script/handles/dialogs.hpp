#pragma once

// What a script asks the user in the window: a confirmation, a prompt, a
// dialog of its own view and buttons, and a wizard of pages. Each one waits
// in the Host under its id until its answer comes or the script closes it;
// at most three wait at once, dialogs and wizards together.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"

#include <cstdint>
#include <string>

namespace wendle_script::handles {

/// `wendle::dialogs::Dialog`: a dialog `dialogs::open` put up, by its key
/// and the id it waits under.
struct Dialog {
    std::string key;
    std::uint64_t id = 0;
    static rune::TypeDesc const& type();
};

/// `wendle::wizards::Wizard`: a wizard, by its key and the id it waits
/// under.
struct Wizard {
    std::string key;
    std::uint64_t id = 0;
    static rune::TypeDesc const& type();
};

/// `wendle::dialogs`: the type `Dialog`, then `confirm`, `prompt` and
/// `open`, then the methods.
rune::Result<rune::Module, rune::ContextError> dialogs_module();
/// `wendle::wizards`: the type `Wizard`, then `open`, then the methods.
rune::Result<rune::Module, rune::ContextError> wizards_module();

} // namespace wendle_script::handles
