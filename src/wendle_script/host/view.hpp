#pragma once

// `wendle::view`: 31 builders of the parts of a plugin's view. Each makes a
// node, a plain table of its kind and its arguments; what the keys hold is
// the view reader's to judge when the tree reaches the application.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_plugin/store.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace wendle_script::host {

/// One entry of a node: its key and its plain value, or why the conversion
/// refused the argument.
struct NodeEntry {
    std::string_view key;
    rune::Result<wendle_plugin::store::Value, std::string> value;
};

/// The node {"kind": kind, key: value...} as a script object, through which
/// every view function builds its node. The first refused entry fails it
/// with "view::{kind}: {why}"; a refusal on the way back into the script
/// (its allowance) fails with the interpreter's text alone.
rune::Result<rune::Value, std::string> node(std::string_view kind, std::vector<NodeEntry> entries);

/// The module `wendle::view` with its 31 functions, `column` to `page`.
rune::Result<rune::Module, rune::ContextError> view_module();

} // namespace wendle_script::host
