#pragma once

// Plain values and script values: what the application hands a script
// becomes an interpreter value, charged to the script's memory allowance.

#include "rune/result.hpp"
#include "rune/value.hpp"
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
/// booleans, numbers, texts and lists and objects of those, a name value as
/// its id. Anything else can't be kept, and says which type it was.
rune::Result<wendle_plugin::store::Value, std::string> from_rune_at(rune::Value const& value, std::size_t depth);

/// The compact JSON text of `value` (no spaces); fails past the depth limit
/// or on a number JSON can't hold.
rune::Result<std::string, std::string> to_json_at(wendle_plugin::store::Value const& value, std::size_t depth);

/// `path` below `folder` as its parts joined with "/", or the whole path
/// when there is no folder or the path isn't inside it. Invalid UTF-8 in
/// either reads as U+FFFD.
std::string relative(std::filesystem::path const& path, std::optional<std::string> const& folder);

/// The object a handler of `event` is given: its "name", its "kind" for an
/// application event, and the event's own keys, paths relative to `vault`.
/// Made afresh for each handler, charged to the script; the interpreter's
/// text when the allowance runs out.
rune::Result<rune::Value, std::string> event(
    wendle_plugin::events::Event const& event, std::optional<std::string> const& vault);

} // namespace wendle_script::values
