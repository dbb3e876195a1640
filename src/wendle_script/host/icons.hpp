#pragma once

// `wendle::icons`: a plugin's script gives the icons its manifest leaves to
// it ([[icons]] without a file) a picture or a drawing. Both are checked on
// the script's thread and handed to the application in one message.

#include "rune/context.hpp"
#include "rune/result.hpp"

#include <string_view>

namespace wendle_script::host {

/// The most bytes `set` hands over for one picture.
inline constexpr std::size_t MAX_ICON_BYTES = 256 * 1024;

/// Whether the script's manifest leaves the icon `name` to it, byte for byte.
bool drawn_by_script(std::string_view name);

/// The module `wendle::icons` with `set`, then `draw`.
rune::Result<rune::Module, rune::ContextError> icons_module();

} // namespace wendle_script::host
