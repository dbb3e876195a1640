#pragma once

// The boards and drawings modules' functions that do more than ask: the
// values they send become compact JSON first (nothing is sent when that
// fails), `get` searches what `read` answers, and the ids `remove` and
// `pick` take are read before anything is asked.

#include "rune/result.hpp"
#include "rune/value.hpp"

#include <string>
#include <string_view>

namespace wendle_script {
class Question;
}

namespace wendle_script::host {

/// `Some` of the first table under `list` of what `read` answers (asked by
/// `question`) whose "id" is `id`, byte for byte; `None` when there is none
/// or the answer is done.
rune::Result<rune::Value, std::string> listed_by_id(Question question, std::string_view list, std::string_view id);

rune::Result<rune::Value, std::string> boards_get(std::string_view path, std::string_view id);
rune::Result<void, std::string> boards_write(std::string_view path, rune::Value const& board);
/// The new card's id, as the application answers it.
rune::Result<std::string, std::string> boards_add(std::string_view path, rune::Value const& card);
rune::Result<void, std::string> boards_update(std::string_view path, std::string_view id, rune::Value const& fields);
/// "boards::remove takes an id, or a list of ids" for anything but those.
rune::Result<void, std::string> boards_remove(std::string_view path, rune::Value const& ids);
/// An arrow from `from` to `to`, the rest of it from `options` (a table;
/// anything else that can be kept adds nothing): its id as answered.
rune::Result<std::string, std::string> boards_connect(
    std::string_view path, std::string_view from, std::string_view to, rune::Value const& options);

rune::Result<rune::Value, std::string> drawings_get(std::string_view path, std::string_view id);
rune::Result<void, std::string> drawings_pick(std::string_view path, rune::Value const& ids);
rune::Result<void, std::string> drawings_write(std::string_view path, rune::Value const& drawing);
/// Whatever the application answers (an id, or a list of them); "the
/// drawing didn't say what it added" for done.
rune::Result<rune::Value, std::string> drawings_add(std::string_view path, rune::Value const& elements);
rune::Result<void, std::string> drawings_update(std::string_view path, std::string_view id, rune::Value const& fields);
rune::Result<void, std::string> drawings_remove(std::string_view path, rune::Value const& ids);

} // namespace wendle_script::host
