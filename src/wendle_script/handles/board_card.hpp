#pragma once

// A script's own kind of board card: how the boards offer it, the size and
// data a new card of it starts with, and the builder of its cards' content.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_script/from_script.hpp"

#include <string>

namespace wendle_script::handles {

/// `wendle::boards::BoardCard`: a kind of card, by its key.
struct BoardCard {
    std::string key;
    static rune::TypeDesc const& type();
};

/// A kind's description from the options of `boards::card`: the width and
/// height, the range both must lie in, the data, the title, then the icon.
/// The sizes are tested as the 32-bit floats they are kept as, so a number
/// that only rounds into range, or NaN, fails.
rune::Result<BoardCardInfo, std::string> board_card_info(rune::Value const& options);

} // namespace wendle_script::handles
