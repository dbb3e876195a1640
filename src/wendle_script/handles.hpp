#pragma once

// The state a script's open dialog or wizard leaves in its Host until the
// user answers; what each kind holds comes with the dialogs module.

namespace wendle_script::handles {

struct Waiting { };

} // namespace wendle_script::handles
