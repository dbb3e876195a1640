#pragma once

// Elements that plugin scripts describe as JSON objects in the drawing form,
// usually with only the keys they care about. Every failure is a short
// sentence the script sees as the error of its call; nothing is changed then.

#include "wendle_core/excalidraw/element.hpp"
#include "wendle_core/json.hpp"
#include "wendle_shared/result.hpp"

#include <span>
#include <vector>

namespace wendle_core::excalidraw {

/// Checks the types of a script's keys, in byte order, the first offender
/// deciding the message: number keys hold finite numbers, text keys strings,
/// "points" a list of [x, y]; null is accepted everywhere. Fails with kind
/// InvalidInput.
wendle_shared::Result<void> check_fields(json::Value const& object);

/// A complete element from a script's object: a fresh id when it has none,
/// the id's seed and font family 5 unless given, two points for a line
/// without any, and a text measured when its size is not given.
wendle_shared::Result<Element> from_script(json::Value const& value);

/// Each value through `from_script`, in order; the first failure is the
/// result and no element is given.
wendle_shared::Result<std::vector<Element>> from_script_list(std::span<json::Value const> values);

/// The element with a script's changes applied through its JSON form ("id"
/// ignored, null removing a key). The element given is not changed.
wendle_shared::Result<Element> merged(Element const& element, json::Value const& changes);

} // namespace wendle_core::excalidraw
