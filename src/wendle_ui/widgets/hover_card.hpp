#pragma once
// The window's one hover card: a framed panel beside a widget the pointer
// rests on, which waits, fades and slides in, flips to the side that fits and
// fades out. It has no owner object: whoever wants it describes it every
// frame and calls `show_in`; what must last between frames (who holds the
// card and since when, where it was drawn, its size per owner) lives in the
// toolkit's temporary memory, so any widget anywhere in the frame can ask.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "gui/ui.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

/// Which side of its target a card prefers; stored as one byte.
enum class CardSide : std::uint8_t { Right = 0, Left = 1, Below = 2, Above = 3 };

/// How long the pointer rests on a target before its card shows, in seconds.
inline constexpr double CARD_DELAY = 0.45;
/// How long a card takes to fade in, and to fade out.
inline constexpr double CARD_FADE_IN = 0.14;
inline constexpr double CARD_FADE_OUT = 0.1;
/// How long an interactive card outlives the pointer leaving both it and its target.
inline constexpr double CARD_GRACE = 0.15;

/// A card as its caller wants it this frame.
struct HoverCard {
    /// A soft glow of this colour along the card's top.
    std::optional<gui::Color32> glow;
    Kit kit;
    /// The owner: the identity holding the card while it shows.
    gui::Id id;
    /// The target widget's rectangle this frame, in screen points.
    gui::Rect target;
    /// The card's width; its content is `width` − 2 × `margin` wide.
    float width = 0.0f;
    /// Inner margin; 12 or more also rounds the corners more.
    float margin = 8.0f;
    /// The card takes the pointer, which may travel onto it from the target.
    bool interactive = false;
    /// False takes the card away at once, without fading.
    bool enabled = true;
    CardSide side = CardSide::Below;

    /// Waits, shows, fades or forgets the card for this frame. `hovered` is the
    /// caller's verdict that the pointer is on the target; `content` runs only
    /// in frames that draw the card, in its content region.
    void show_in(gui::Context& ctx, bool hovered, FnRef<void(gui::ui::Ui&)> content) const;
};

/// What a card beside a menu row or a button shows, drawn by whoever put it
/// there, on the side it asks for.
struct CardContent {
    CardSide side = CardSide::Below;
    /// What the card is drawn from, which its owner holds: once the owner
    /// lets it go (a plugin stopped, say) the card shows no more, whoever
    /// still holds this.
    std::weak_ptr<void const> source;
    /// Draws the content into the card's region, 300 points wide.
    std::function<void(gui::ui::Ui&, Kit const&)> draw;

    bool shows() const { return draw && !source.expired(); }
};

/// Whether the window's card is held by `id`, from waiting until faded out.
bool card_live(gui::Context& ctx, gui::Id id);

/// Forgets who holds the card, where it was and its grace and fade times; the
/// sizes remembered per owner stay.
void forget_card(gui::Context& ctx);

/// A rest timer: true once `hovered` has been true in every frame for at least
/// `delay` seconds. Keyed by `id` itself, so give it an id of its own.
bool rested(gui::Context& ctx, gui::Id id, bool hovered, double delay);

/// The id of the window's card; its layer ids and slots are its children.
gui::Id hover_card_id();

/// The layer a card is drawn in: fresh for each side and for interactive or not.
gui::LayerId card_layer(bool interactive, CardSide side);

} // namespace wendle_ui::widgets
