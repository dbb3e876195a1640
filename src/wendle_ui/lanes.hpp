#pragma once
// Card lanes: a small task board of titled columns of cards. The control
// owns no data: each frame the caller passes the lanes as they are and gets
// back what the user did; it keeps only the card being dragged and which
// lanes' add fields are open.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/layer.hpp"
#include "gui/math.hpp"
#include "wendle_ui/text.hpp"

namespace wendle_ui::lanes {

struct Card {
    std::string_view text {};
    /// A smaller paragraph under the text; empty means none.
    std::optional<std::string_view> detail {};
    /// Ticked, its text faint and struck through.
    bool done = false;
};

struct Lane {
    std::vector<Card> cards {};
    std::string_view title {};
};

/// One card's layout in a frame.
struct Placed {
    GalleyRef text;
    gui::Rect rect;
    GalleyRef detail;
};

/// A dragged card dropped at another place: `to_card` is its index in
/// `to_lane` once it has been taken out of its old place.
struct Move {
    std::size_t lane = 0;
    std::size_t card = 0;
    std::size_t to_lane = 0;
    std::size_t to_card = 0;
    bool operator==(Move const&) const = default;
};

/// The card's checkbox was clicked.
struct Tick {
    std::size_t lane = 0;
    std::size_t card = 0;
    bool operator==(Tick const&) const = default;
};

/// The card was clicked or activated from the keyboard.
struct Click {
    std::size_t lane = 0;
    std::size_t card = 0;
    bool operator==(Click const&) const = default;
};

/// Text confirmed in a lane's add field: trimmed, never empty.
struct Add {
    std::size_t lane = 0;
    std::string text;
    bool operator==(Add const&) const = default;
};

using LaneEvent = std::variant<Move, Tick, Click, Add>;

/// The lane width for `count` lanes in `available` points, and the board's
/// total width.
struct Sizes {
    float lane = 0.0f;
    float total = 0.0f;
};
Sizes sizes(std::size_t count, float available);

/// The widget id of a card of the board `board`; its checkbox is its child "tick".
gui::Id card_id(gui::Id board, std::size_t lane, std::size_t card);
/// The id of a lane's add field.
gui::Id add_id(gui::Id board, std::size_t lane);

} // namespace wendle_ui::lanes
