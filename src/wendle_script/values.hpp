#pragma once

// Plain values and script values: what the application hands a script
// becomes an interpreter value, charged to the script's memory allowance.

#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_plugin/store.hpp"

#include <cstddef>
#include <string>

namespace wendle_script::values {

/// Lists and objects nest at most this deep either way.
inline constexpr std::size_t DEPTH_LIMIT = 64;

/// The script value of `value` (a table becomes an object with the same
/// keys), `depth` levels down from the top. Fails past the depth limit with
/// "it nests more than 64 deep: …", or with the interpreter's own
/// allocation message when the allowance runs out.
rune::Result<rune::Value, std::string> to_rune_at(wendle_plugin::store::Value const& value, std::size_t depth);

} // namespace wendle_script::values
