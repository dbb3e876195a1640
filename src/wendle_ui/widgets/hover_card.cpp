/*
 * Steps the window's single hover card through claiming, waiting, showing and fading, one call of
 * `show_in` per owner and frame. The claim's time drives both the wait and the fade-in; separate
 * slots in temporary memory keep when the holder was last engaged, when its fade-out began and
 * which owner a press or the wheel has silenced. `draw` records the card's size and, for
 * interactive cards, its rectangle. The next frame's placement and pointer tests read these back,
 * so they always work from an earlier drawing.
 */
#include "wendle_ui/widgets/hover_card.hpp"

#include <algorithm>
#include <cmath>

#include "gui/area.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    // Who holds the card, and since when (the claim).
    struct CardHold {
        gui::Id owner;
        double since = 0.0;
    };

    // Where an interactive card was drawn last frame, and by whom.
    struct CardPlace {
        gui::Id owner;
        Rect rect;
    };

    // Gap between a card and its target, sideways and up or down.
    constexpr float SIDE_GAP = 8.0f;
    constexpr float END_GAP = 6.0f;
    // How far beyond its edge the pointer may stray from an interactive card.
    constexpr float SLACK = 8.0f;

    // When the holder was last truly engaged; the grace period is counted from here.
    gui::Id kept_id()
    {
        static gui::Id const id = gui::id::child(hover_card_id(), "kept");
        return id;
    }
    // When the current fade-out began; absent while the card is engaged.
    gui::Id leaving_id()
    {
        static gui::Id const id = gui::id::child(hover_card_id(), "leaving");
        return id;
    }
    // The owner whose card was put away by a press on its target or the
    // wheel, until the pointer leaves the target.
    gui::Id quiet_id()
    {
        static gui::Id const id = gui::id::child(hover_card_id(), "quiet");
        return id;
    }
    gui::Id place_id()
    {
        static gui::Id const id = gui::id::child(hover_card_id(), "card");
        return id;
    }
    gui::Id size_id(gui::Id owner)
    {
        return gui::id::child(owner, "card-size");
    }

    bool pressing(gui::Context& ctx)
    {
        auto const& pointer = ctx.input().pointer;
        for (std::size_t b = 0; b < pointer.down.size(); ++b) {
            // Counting `pressed` as well as `down` also catches a button that went down and up
            // again within one frame.
            if (pointer.down[b] || pointer.pressed[b])
                return true;
        }
        return false;
    }

    // The fade-in's eased opacity `elapsed` seconds after the claim.
    float eased(gui::Context& ctx, double elapsed)
    {
        // Callers come here only once the delay has passed, so `t` starts at 0. At 0.52 s, `t` is
        // 0.07 / 0.14 = 0.5 and the result is 1 - 0.125 = 0.875: fast at first, then settling.
        auto t = static_cast<float>(std::min(1.0, (elapsed - CARD_DELAY) / CARD_FADE_IN));
        float u = 1.0f - t;
        float e = 1.0f - u * u * u;
        // Frames are requested only until the card is fully in; after that a resting card asks for
        // none here.
        if (e < 1.0f)
            ctx.request_repaint();
        return e;
    }

    struct PlacedCard {
        Pos2 anchor;
        gui::Align2 pivot;
        CardSide side;
    };

    PlacedCard place(gui::Context& ctx, HoverCard const& card, float e)
    {
        // Until this owner's card has been drawn once its height is unknown, and 200 stands in
        // when choosing the side.
        Vec2 size { card.width, 200.0f };
        if (auto const* remembered = gui::memory_of(ctx).get<Vec2>(size_id(card.id)))
            size = *remembered;
        Rect screen = ctx.screen_rect();
        Rect const& t = card.target;
        bool right = t.max.x + SIDE_GAP + size.x <= screen.max.x;
        bool left = t.min.x - SIDE_GAP - size.x >= screen.min.x;
        bool below = t.max.y + END_GAP + size.y <= screen.max.y;
        bool above = t.min.y - END_GAP - size.y >= screen.min.y;
        CardSide side = card.side;
        // The preferred side gives way only when it does not fit and the opposite one does, so a
        // card never changes axis. With a 200 high card, a target from 470 to 500 and a screen
        // from 0 to 600, Below would need 706, while Above starts at 264 and is taken.
        switch (card.side) {
        case CardSide::Right:
            side = right || !left ? CardSide::Right : CardSide::Left;
            break;
        case CardSide::Left:
            side = left || !right ? CardSide::Left : CardSide::Right;
            break;
        case CardSide::Below:
            side = below || !above ? CardSide::Below : CardSide::Above;
            break;
        case CardSide::Above:
            side = above || !below ? CardSide::Above : CardSide::Below;
            break;
        }
        // The share of the slide still to go: a card on the right starts 16 points from its target
        // and settles at 8, one below starts at 10 and settles at 6.
        float s = 1.0f - e;
        float mid = (t.min.x + t.max.x) / 2.0f;
        switch (side) {
        case CardSide::Right:
            return { { t.max.x + SIDE_GAP + SIDE_GAP * s, t.min.y - END_GAP }, gui::Align2::left_top(), side };
        case CardSide::Left:
            return { { t.min.x - SIDE_GAP - SIDE_GAP * s, t.min.y - END_GAP }, gui::Align2::right_top(), side };
        case CardSide::Below:
            return { { mid, t.max.y + END_GAP + 4.0f * s }, gui::Align2::center_top(), side };
        case CardSide::Above:
            break;
        }
        return { { mid, t.min.y - END_GAP - 4.0f * s }, gui::Align2::center_bottom(), side };
    }

    // Cuts the fraction off and keeps the value within the byte's range, since converting a float
    // beyond it is undefined: 8.9 gives 8, 300 gives 127. Infinity and NaN, which the clamp would
    // not turn into a sensible margin, give 0.
    std::int8_t whole_margin(float margin)
    {
        if (!std::isfinite(margin))
            return 0;
        return static_cast<std::int8_t>(std::clamp(std::trunc(margin), -128.0f, 127.0f));
    }

    // `e` only moves the card along its slide and `alpha` only sets its opacity; they differ while
    // the card fades out.
    void draw(gui::Context& ctx, HoverCard const& card, float e, float alpha, FnRef<void(gui::ui::Ui&)> content)
    {
        PlacedCard at = place(ctx, card, e);
        gui::LayerId layer = card_layer(card.interactive, at.side);
        gui::set_layer_opacity(ctx, layer, alpha);
        theme::Theme const& theme = card.kit.theme;
        std::int8_t margin = whole_margin(card.margin);
        float inner_width = std::max(0.0f, card.width - 2.0f * card.margin);
        // Pinned through the owner's remembered size rather than the layer's, so
        // a card that flips to a fresh layer is in place in its first frame.
        Vec2 size { card.width, 0.0f };
        if (auto const* remembered = gui::memory_of(ctx).get<Vec2>(size_id(card.id)))
            size = *remembered;
        gui::Area area(layer.id);
        area.order(gui::Order::Tooltip)
            .fixed_pos(at.anchor - size * at.pivot.factor())
            .pivot(gui::Align2::left_top())
            .interactable(card.interactive);
        gui::AreaResponse shown = area.show(ctx, [&](gui::Painter& painter, Rect rect) -> Vec2 {
            gui::Frame frame = theme.popup(1, theme.bg, card.margin >= 12.0f ? 12 : 8, margin);
            // Reserves a place beneath the content for the frame, whose height is known only once
            // the content has been laid out.
            std::size_t under = painter.add(gui::Shape {});
            Pos2 origin = rect.min + Vec2 { static_cast<float>(margin), static_cast<float>(margin) };
            Rect region = Rect::from_min_size(origin, { inner_width, ctx.screen_rect().height() });
            if (card.glow) {
                Rect band = Rect::from_min_size(origin - Vec2 { card.margin, card.margin }, { card.width, 44.0f });
                top_glow(painter, band, theme::scaled(*card.glow, 0.55f), 12.0f);
            }
            gui::ui::Ui ui(ctx, layer, gui::id::child(layer.id, "content"), region);
            ui.set_direction(gui::ui::Direction::TopDown);
            ui.set_cross_align(gui::ui::CrossAlign::Min);
            ui.set_item_spacing({ 0.0f, 2.0f });
            content(ui);
            // The width stays fixed however narrow the content is; the height follows the content
            // and never falls below zero.
            Rect inner { origin, { origin.x + inner_width, std::max(origin.y, ui.min_rect().max.y) } };
            painter.set(under, frame.shape_around(inner));
            return frame.rect_around(inner).size();
        });
        gui::Memory& memory = gui::memory_of(ctx);
        memory.insert_temp<Vec2>(size_id(card.id), shown.rect.size());
        if (card.interactive)
            memory.insert_temp<CardPlace>(place_id(), { card.id, shown.rect });
    }

} // namespace

// Also the key of the claim itself: one slot for the whole window, so two owners can never hold
// the card together.
gui::Id hover_card_id()
{
    static gui::Id const id = gui::id::make("hover-card");
    return id;
}

gui::LayerId card_layer(bool interactive, CardSide side)
{
    gui::Id area = gui::id::child(gui::id::child(hover_card_id(), "area"), interactive ? 1u : 0u);
    return { gui::Order::Tooltip, gui::id::child(area, static_cast<std::uint64_t>(side)) };
}

bool card_live(gui::Context& ctx, gui::Id id)
{
    auto const* hold = gui::memory_of(ctx).get<CardHold>(hover_card_id());
    return hold && hold->owner == id;
}

// The quiet mark is left alone, so a card dismissed by a press does not start waiting again under
// a resting pointer.
void forget_card(gui::Context& ctx)
{
    gui::Memory& memory = gui::memory_of(ctx);
    memory.remove<CardHold>(hover_card_id());
    memory.remove<CardPlace>(place_id());
    memory.remove<double>(kept_id());
    memory.remove<double>(leaving_id());
}

void HoverCard::show_in(gui::Context& ctx, bool hovered, FnRef<void(gui::ui::Ui&)> content) const
{
    gui::Memory& memory = gui::memory_of(ctx);
    double const now = ctx.input().time;
    auto const* hold = memory.get<CardHold>(hover_card_id());
    bool const held = hold && hold->owner == id;
    // Only the owner's own claim is dropped; a disabled card must not take away one that another
    // widget holds.
    if (!enabled) {
        if (held)
            forget_card(ctx);
        return;
    }
    if (auto const* quiet = memory.get<gui::Id>(quiet_id()); quiet && *quiet == id) {
        if (hovered)
            return;
        memory.remove<gui::Id>(quiet_id());
    }
    // Without a claim the time counts from now, so a new owner starts with the full delay ahead of
    // it.
    double const since = held ? hold->since : now;

    std::optional<Pos2> pointer = ctx.input().pointer.latest_pos;
    bool near_card = false;
    if (held && interactive && pointer) {
        auto const* last = memory.get<CardPlace>(place_id());
        // A new claim overwrites the hold but not the recorded place, which may therefore still be
        // the previous owner's rectangle.
        if (last && last->owner == id) {
            near_card = last->rect.expand(SLACK).contains(*pointer);
            // Bridges the gap between the target and the card.
            if (last->rect.union_with(target).contains(*pointer))
                hovered = true;
        }
    }
    // With no pointer position this is true, so a held button then counts as a press outside.
    bool const outside_target = !near_card && !(pointer && target.contains(*pointer));
    bool const press_outside = pressing(ctx) && outside_target;
    // Clicking the target acts on it (opens it, or a menu over it), and the
    // wheel moves it from under the pointer: either way the card goes, and
    // stays away while the pointer is still on the target.
    bool const pressed_target
        = std::ranges::any_of(ctx.input().pointer.pressed, [](bool b) { return b; }) && !near_card && !outside_target;
    // Scrolling over an interactive card does not dismiss it, which leaves the wheel to its
    // content.
    bool const wheeled = ctx.input().smooth_scroll_delta != Vec2 {} && !near_card;
    // The mark is set even when this owner holds nothing yet, so a click in the first hovered
    // frame also keeps the card from starting its wait.
    if (hovered && (pressed_target || wheeled)) {
        if (held)
            forget_card(ctx);
        memory.insert_temp<gui::Id>(quiet_id(), id);
        return;
    }
    bool engaged = near_card || (hovered && !press_outside);

    if (held && interactive) {
        if (engaged) {
            // Refreshed only here, never during the grace itself, so the grace cannot renew
            // itself: last engaged at 10.00, the card is kept at 10.10 and starts to fade by
            // 10.16.
            memory.insert_temp<double>(kept_id(), now);
        } else if (auto const* kept = memory.get<double>(kept_id());
                   !press_outside && kept && now - *kept < CARD_GRACE) {
            engaged = true;
            ctx.request_repaint_after(CARD_GRACE);
        }
    }

    if (engaged) {
        // This may replace another owner's claim; that owner then finds itself no longer holding
        // the card and stops drawing at once, without a fade.
        if (!held)
            memory.insert_temp<CardHold>(hover_card_id(), { id, now });
        // Coming back during a fade-out keeps the old claim time, so the card returns without a
        // second wait, and a later fade starts afresh.
        memory.remove<double>(leaving_id());
        double const elapsed = now - since;
        if (elapsed < CARD_DELAY) {
            // A resting pointer may bring no input, so the frame in which the wait ends has to be
            // asked for.
            ctx.request_repaint_after(CARD_DELAY - elapsed);
            return;
        }
        float const e = eased(ctx, elapsed);
        draw(ctx, *this, e, e, content);
        return;
    }

    if (!held)
        return;
    double const leaving = memory.get_temp_or_insert<double>(leaving_id(), now);
    // A claim given up before its delay ran out never showed anything, so it is dropped without a
    // fade. This also keeps `eased` from getting a time before the delay.
    if (now - since < CARD_DELAY || now - leaving >= CARD_FADE_OUT) {
        forget_card(ctx);
        return;
    }
    auto const f0 = static_cast<float>(1.0 - (now - leaving) / CARD_FADE_OUT);
    ctx.request_repaint();
    // The fade-in keeps running while the card leaves, and the smaller opacity wins, so a card
    // left halfway in does not flash up first. Halfway through the fade-out `f0` is 0.5, which
    // limits the opacity to 0.25.
    float const e = eased(ctx, now - since);
    draw(ctx, *this, e, std::min(e, f0 * f0), content);
}

// The first hovered frame stores the start time and any frame without hover erases it, so
// interrupted rests do not add up. With a delay of 0.5 and a start at 2.0, a call at 2.3 asks for
// a frame 0.2 s later and returns false; a delay of 0 is met at once.
bool rested(gui::Context& ctx, gui::Id id, bool hovered, double delay)
{
    gui::Memory& memory = gui::memory_of(ctx);
    if (!hovered) {
        memory.remove<double>(id);
        return false;
    }
    double const now = ctx.input().time;
    double const since = memory.get_temp_or_insert<double>(id, now);
    double const remaining = delay - (now - since);
    if (remaining > 0.0) {
        ctx.request_repaint_after(remaining);
        return false;
    }
    return true;
}

} // namespace wendle_ui::widgets
