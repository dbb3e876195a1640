#pragma once

// What a script's change does to a board. A change is first made ready
// (what needs no board is checked and read, so its failures come first),
// then applied to a copy of the board, which takes the board's place only
// when nothing failed.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_core/board/board.hpp"
#include "wendle_script/question.hpp"

namespace wendle_app::app {

class PluginCards;

/// The JSON reader's failure as a script reads it: its description, then
/// " at line L column C" when it names a place.
std::string reader_text(std::string const& message);

/// `fields` applied to the object `current` (a card's or an arrow's JSON
/// text): "id" is never changed, "data" goes into the "wendle" table when
/// the object has one, null takes a key away, anything else replaces it.
tl::expected<wendle_core::json::Value, std::string> merge_fields(
    std::string_view current, wendle_core::json::Value const& fields);

namespace ready {
    struct Update {
        std::string id;
        std::string fields;
    };
    struct Remove {
        std::vector<std::string> ids;
    };
} // namespace ready
using ReadyChange = std::variant<wendle_core::board::Node, ready::Update, ready::Remove, wendle_core::board::Edge>;

/// The change `plugin` asked for, read as far as it can be without the
/// board; a card may be only of the asking plugin's own kinds.
tl::expected<ReadyChange, std::string> ready_change(
    wendle_script::BoardChange const& change, std::string_view plugin, PluginCards const& kinds);

/// Applies the change to `board`: the id of the card or arrow added, none
/// for the others; the failure text, the board then as it was or partly
/// changed (the caller applies changes to a copy).
tl::expected<std::optional<std::string>, std::string> apply_change(
    wendle_core::board::Board& board, ReadyChange const& change);

} // namespace wendle_app::app
