#pragma once

// The name types a script writes in place of id texts, added to the root
// module `wendle` in the order scripts' documentation lists them.

#include "rune/context.hpp"
#include "rune/result.hpp"

namespace wendle_script::names {

/// Adds `Icon`, `Color`, `Tone`, `Side`, `Method`, `Command`, `Zone`,
/// `KeySource` and `Key` to `root`, or the first registration's error.
rune::Result<void, rune::ContextError> install(rune::Module& root);

} // namespace wendle_script::names
