#pragma once

// `wendle::canvas`: the builders of a plugin's drawn icons. Shapes and the
// simple motions are plain tables of what the script passed, checked only
// by the drawing reader when the drawing is registered; keyframes are read
// and checked at once, and `ease` works out a curve for the script itself.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_plugin/store.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace wendle_script::host {

/// One argument of a builder: its key and its plain value, or why the
/// conversion refused it.
struct ShapeEntry {
    std::string_view key;
    rune::Result<wendle_plugin::store::Value, std::string> value;
};

/// The table {"kind": kind, key: value...} as a script object. The first
/// refused entry, in order, fails it with "canvas::{kind}: {why}"; a
/// refusal on the way back into the script (its allowance) fails with the
/// interpreter's text alone.
rune::Result<rune::Value, std::string> shape(std::string_view kind, std::vector<ShapeEntry> entries);

/// The module `wendle::canvas` with its eighteen functions, shapes first,
/// then motions, `moving`, `keys` and `ease`.
rune::Result<rune::Module, rune::ContextError> canvas_module();

} // namespace wendle_script::host
