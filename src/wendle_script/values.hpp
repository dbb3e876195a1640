#pragma once

// The one set of rules by which values cross between scripts, the
// application and JSON: script values on a plugin's script thread, plain
// values in messages and stores, JSON for files, events and the web. Every
// conversion copies, gives a whole result or a short text, and never throws.

#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_core/json.hpp"
#include "wendle_plugin/events.hpp"
#include "wendle_plugin/store.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace wendle_script::values {

/// Lists and objects nest at most this deep either way.
inline constexpr std::size_t DEPTH_LIMIT = 64;

/// The script value of `value` (a table becomes an object with the same
/// keys), `depth` levels down from the top. Fails past the depth limit with
/// "it nests more than 64 deep: …", or with the interpreter's own
/// allocation message when the allowance runs out.
rune::Result<rune::Value, std::string> to_rune_at(wendle_plugin::store::Value const& value, std::size_t depth);

/// The plain value of the script value `value`, `depth` levels down:
/// booleans, numbers (unsigned ones up to the largest signed), texts and
/// lists and objects of those, a name value as its id. Anything else can't
/// be kept, and says which type it was, after "item {n}: " and "{key}: "
/// for where it sits.
rune::Result<wendle_plugin::store::Value, std::string> from_rune_at(rune::Value const& value, std::size_t depth);

/// The JSON of a plain value: integers from 0 up are held unsigned, floats
/// that aren't finite become null. Fails only past the depth limit.
rune::Result<wendle_core::json::Value, std::string> to_json_at(
    wendle_plugin::store::Value const& value, std::size_t depth);

/// The script value of JSON: null is none, an unsigned number past the
/// largest signed integer the nearest float.
rune::Result<rune::Value, std::string> from_json_at(wendle_core::json::Value const& json, std::size_t depth);

/// The plain value of JSON at any depth, with nulls dropped from arrays and
/// objects at every level; none for a null. Works with a stack of its own,
/// as it reads JSON from the web and from scripts on the UI thread.
std::optional<wendle_plugin::store::Value> json_to_value(wendle_core::json::Value const& json);

/// `path` below `folder` as its parts joined with "/" (empty for the folder
/// itself), or the whole path when there is no folder or the path isn't
/// inside it, compared whole part by whole part. Invalid UTF-8 reads as
/// U+FFFD.
std::string relative(std::filesystem::path const& path, std::optional<std::string> const& folder);

/// The object a handler of `event` is given: its "name", its "kind" for an
/// application event, and the event's own keys, paths relative to `vault`.
/// Made afresh for each handler, charged to the script; the interpreter's
/// text when the allowance runs out.
rune::Result<rune::Value, std::string> event(
    wendle_plugin::events::Event const& event, std::optional<std::string> const& vault);

} // namespace wendle_script::values

namespace wendle_script {

/// The JSON of a plain value, null when it nests too deep.
wendle_core::json::Value value_json(wendle_plugin::store::Value const& value);

} // namespace wendle_script
