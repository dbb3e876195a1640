#pragma once

// The id a script name value stands for, wherever the application expects an
// id text: `Command::NewNote` is "new_note".

#include "rune/value.hpp"

#include <optional>
#include <string_view>

namespace wendle_script::names {

/// The id of a value of one of the ten name types (`Icon`, `Color`, `Tone`,
/// `Side`, `Method`, `Command`, `Zone`, `KeySource`, `Key`, `Event`): a
/// zone's id, not its place key. None for any other value and for a name
/// value held for writing. The text is the program's own and is never
/// allocated.
std::optional<std::string_view> name_of(rune::Value const& value);

} // namespace wendle_script::names
