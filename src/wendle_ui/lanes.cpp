// Card lanes: laid out, painted and handled in one pass per frame. The only
// state kept between frames is the held card and each lane's open add field,
// both in the context's memory under ids made from the caller's.

#include "wendle_ui/lanes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::lanes {

// Solves for the lane width that makes n lanes and n - 1 gaps fill the width: 3 lanes in 1000 give
// 1014 / 3 - 14 = 324 and a total of 1000. The clamp can break the fit: 5 lanes come out at 188.8,
// are raised to 272 and total 1416, so the board scrolls sideways. With no lanes the division is
// by 1 and the total is -14, which lanes_in raises to 0.
Sizes sizes(std::size_t count, float available)
{
    float n = static_cast<float>(count);
    float lane = std::clamp((available + 14.0f) / std::max(n, 1.0f) - 14.0f, 272.0f, 360.0f);
    return { lane, (lane + 14.0f) * n - 14.0f };
}

// Made from position, not content: after a card moves, its old id belongs to whichever card takes
// its place.
gui::Id card_id(gui::Id board, std::size_t lane, std::size_t card)
{
    return gui::id::child(
        gui::id::child(gui::id::child(board, "card"), std::uint64_t { lane }), std::uint64_t { card });
}

// Also the id of the add field itself, under which its draft text is kept; the open flag and the
// button hang below it.
gui::Id add_id(gui::Id board, std::size_t lane)
{
    return gui::id::child(gui::id::child(board, "add"), std::uint64_t { lane });
}

} // namespace wendle_ui::lanes

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;
    using lanes::Lane;
    using lanes::LaneEvent;
    using lanes::Placed;
    using Held = std::pair<std::size_t, std::size_t>;
    using Role = gui::accessibility::Role;
    using lanes::add_id;
    using lanes::card_id;

    // Has to equal the 14 used in lanes::sizes, or the painted lanes drift from the total width
    // that was allocated.
    constexpr float GAP = 14.0f;
    constexpr float HEADER = 40.0f;

    gui::Id held_id(gui::Id board)
    {
        return gui::id::child(board, "held");
    }

    /// The card's text as the board shows it: at most six rows, struck when
    /// done and not blank.
    GalleyRef card_text(Kit const& kit, gui::ui::Ui const& ui, lanes::Card const& card, float width)
    {
        theme::Theme const& t = kit.theme;
        gui::TextFormat format = Kit::format(kit.fonts,
            Span { .text = card.text, .color = card.done ? t.text_faint : t.text, .strike = card.done }, 13.5f);
        gui::LayoutJob job;
        job.append(card.text, 0.0f, format);
        job.halign = gui::galley::Align::Left;
        job.wrap.max_width = width;
        job.wrap.max_rows = 6;
        job.wrap.overflow_character = U'\u2026';
        return ui.ctx().layout_job(std::move(job));
    }

    /// Where a held card would land: the lane under the pointer (the gaps
    /// split between neighbours, the left one winning a shared edge) and
    /// the index of the first card whose middle lies below the pointer.
    struct Target {
        std::size_t lane;
        // Counts the held card too if it lies in this lane, so the drop in lanes_in has to correct
        // for it.
        std::size_t index;
    };

    std::optional<Target> target_at(
        Pos2 p, Rect area, float lane_width, std::size_t count, std::vector<std::vector<Placed>> const& placed)
    {
        if (!(p.y >= area.min.y && p.y <= area.max.y))
            return std::nullopt;
        for (std::size_t i = 0; i < count; ++i) {
            float x = area.min.x + static_cast<float>(i) * (lane_width + GAP);
            // With lanes 272 wide, lane 0 takes x from -7 to 279 and lane 1 from 279 to 565,
            // measured from the area's left edge.
            if (p.x >= x - GAP / 2.0f && p.x <= x + lane_width + GAP / 2.0f) {
                auto const& cards = placed[i];
                // Stays at the end when the pointer is below all the middles, and is 0 for an
                // empty lane.
                std::size_t k = cards.size();
                for (std::size_t c = 0; c < cards.size(); ++c) {
                    if ((cards[c].rect.min.y + cards[c].rect.max.y) / 2.0f > p.y) {
                        k = c;
                        break;
                    }
                }
                return Target { i, k };
            }
        }
        return std::nullopt;
    }

    // Shows a button until it is clicked, then an entry field; a flag in memory picks between
    // them. The click is handled after the button is painted, so the field first appears on the
    // next frame.
    void add_card(Kit const& kit, gui::ui::Ui& ui, gui::Id board, std::size_t lane, Rect row, std::string_view hint,
        std::vector<LaneEvent>& events)
    {
        theme::Theme const& t = kit.theme;
        gui::Context& ctx = ui.ctx();
        gui::Memory& memory = gui::memory_of(ctx);
        gui::Id j = add_id(board, lane);
        gui::Id open_id = gui::id::child(j, "open");
        if (memory.get_copy<bool>(open_id).value_or(false)) {
            gui::ui::Ui field = ui.child(row);
            if (std::optional<std::string> text = kit.entry_field(field, j, hint, std::nullopt)) {
                // The field stays open and focused for the next card.
                gui::request_focus(ctx, j);
                // The field gives its text trimmed, and only when something is left.
                events.push_back(lanes::Add { lane, std::move(*text) });
                return;
            }
            // The field closes only once it has neither text nor focus, so a half-typed card
            // survives a click elsewhere.
            std::string const* typed = memory.get<std::string>(j);
            if ((!typed || typed->empty()) && !gui::has_focus(ctx, j))
                memory.insert_temp<bool>(open_id, false);
            return;
        }
        gui::Response button = ui.interact(row, gui::id::child(j, "button"), gui::Sense::click_only());
        describe(button, Role::Button, std::nullopt, "Add a card");
        gui::Painter painter = ui.painter();
        if (button.hovered) {
            ctx.set_cursor_icon(gui::CursorIcon::PointingHand);
            painter.rect_filled(row, gui::CornerRadius::same(9.0f), t.hover);
        }
        Color32 c = button.hovered ? t.text : t.text_muted;
        float cy = row.center().y;
        paint_icon(
            t, painter, icons::Icon::Plus, Rect::from_center_size({ row.min.x + 14.0f, cy }, { 14.0f, 14.0f }), c);
        GalleyRef label = styled_label(ui, kit.fonts, "Add a card", 13.0f, 500.0f, row.width() - 34.0f, c, false);
        painter.galley({ row.min.x + 28.0f, cy - label->size().y / 2.0f }, label, c);
        if (button.clicked()) {
            memory.insert_temp<bool>(open_id, true);
            // Asks for focus under the id that the field will use once it is drawn.
            gui::request_focus(ctx, j);
        }
    }

} // namespace

// Reports what the user did and leaves the board as it is; applying the events is up to the
// caller. Their indices refer to the board as passed in. The sizes come from the outer width,
// taken before the scroll area opens.
std::vector<LaneEvent> Kit::lanes(
    gui::ui::Ui& ui, gui::Id id, std::vector<Lane> const& board, std::optional<std::string_view> add) const
{
    lanes::Sizes size = lanes::sizes(board.size(), ui.available_width());
    std::vector<LaneEvent> events;
    gui::ScrollArea(gui::id::child(id, "scroll"))
        .horizontal(true)
        .vertical(false)
        .auto_shrink(false, true)
        .show(ui, [&](gui::ui::Ui& inner) { lanes_in(inner, id, board, add, size.lane, size.total, events); });
    return events;
}

// Places all cards first and paints afterwards, because the common lane height and the drop target
// depend on the rectangles of the whole board. events is only appended to.
void Kit::lanes_in(gui::ui::Ui& ui, gui::Id id, std::vector<Lane> const& board, std::optional<std::string_view> add,
    float lane_width, float total_width, std::vector<LaneEvent>& events) const
{
    theme::Theme const& t = theme;
    gui::Context& ctx = ui.ctx();
    gui::Memory& memory = gui::memory_of(ctx);
    Pos2 origin = ui.cursor();
    float const w = lane_width;
    float const cw = w - 20.0f;
    // Text starts 38 into the card, right of the checkbox, and ends 12 before its edge: a lane of
    // 272 has cards of 252 and text of 202. The floor of 1 keeps the wrap width positive.
    float const tw = std::max(w - 70.0f, 1.0f);
    auto lane_x = [&](std::size_t i) { return origin.x + static_cast<float>(i) * (w + GAP); };

    // Layout.
    std::vector<std::vector<Placed>> placed(board.size());
    std::vector<float> ends(board.size());
    float tallest = 0.0f;
    for (std::size_t i = 0; i < board.size(); ++i) {
        float y = origin.y + HEADER;
        for (lanes::Card const& card : board[i].cards) {
            Placed p;
            p.text = card_text(*this, ui, card, tw);
            if (card.detail && !card.detail->empty())
                p.detail = paragraph(ui, *card.detail, 12.0f, tw, t.text_faint);
            // At least 18 for the checkbox row, 12 of padding above and below, and 4 before the
            // detail: text 16 high with a detail of 14 gives 18 + 24 + 18 = 60.
            float h = std::max(p.text->size().y, 18.0f) + 24.0f + (p.detail ? p.detail->size().y + 4.0f : 0.0f);
            p.rect = Rect::from_min_size({ lane_x(i) + 10.0f, y }, { cw, h });
            y = p.rect.max.y + 8.0f;
            placed[i].push_back(std::move(p));
        }
        // 104 is the bottom of the empty lane's box, 96, plus the 8 that also follows each card,
        // so the add row keeps the same distance.
        ends[i] = placed[i].empty() ? origin.y + 104.0f : y;
        tallest = std::max(tallest, ends[i] - origin.y + (add ? 36.0f : 0.0f) + 10.0f);
    }
    Rect area = ui.allocate_space({ std::max(total_width, 0.0f), tallest });

    std::optional<Held> held = memory.get_copy<Held>(held_id(id));
    std::optional<Pos2> pointer = ctx.input().pointer.latest_pos;
    std::optional<Target> target;
    if (held && pointer)
        target = target_at(*pointer, area, w, board.size(), placed);

    gui::Painter painter = ui.painter();
    Color32 const fill = well_fill(ui);
    // Cards out of sight only keep their place: boards of thousands of cards
    // would otherwise sense and paint every one each frame.
    bool const none_seen = ui.is_sizing_pass() || ctx.will_discard();
    Rect const seen = ui.clip_rect();
    for (std::size_t i = 0; i < board.size(); ++i) {
        float x = lane_x(i);
        bool is_target = target && target->lane == i;
        Rect lane({ x, area.min.y }, { x + w, area.max.y });
        painter.rect(lane, gui::CornerRadius::same(12.0f), is_target ? t.accent_soft : fill,
            gui::Stroke { 1.0f, is_target ? theme::scaled(t.accent, 0.5f) : t.border });

        std::string count = std::to_string(board[i].cards.size());
        float pill_width
            = styled_label(ui, fonts, count, 11.5f, 560.0f, 300.0f, gui::galley::PLACEHOLDER_COLOR, false)->size().x
            + 16.0f;
        // 38 is the 14 at each side plus 10 between title and count.
        GalleyRef title
            = styled_label(ui, fonts, board[i].title, 14.0f, 650.0f, w - pill_width - 38.0f, t.heading, false);
        painter.galley({ x + 14.0f, origin.y + (HEADER - title->size().y) / 2.0f }, title, t.heading);
        pill(ui, count, std::nullopt, x + w - 14.0f - pill_width, origin.y + 20.0f, Tone::Plain);

        if (board[i].cards.empty()) {
            Rect box({ x + 10.0f, origin.y + HEADER }, { x + 10.0f + cw, origin.y + 96.0f });
            painter.rect_stroke(box, gui::CornerRadius::same(9.0f),
                gui::Stroke { 1.0f, is_target ? theme::scaled(t.accent, 0.6f) : t.border });
            GalleyRef none = styled_label(ui, fonts, "No cards", 12.5f, 450.0f, cw, t.text_faint, false);
            painter.galley(box.center() - none->size() / 2.0f, none, t.text_faint);
        }

        for (std::size_t c = 0; c < placed[i].size(); ++c) {
            lanes::Card const& card = board[i].cards[c];
            Placed const& p = placed[i][c];
            Rect const& r = p.rect;
            if (none_seen || !seen.intersects(r))
                continue;
            gui::Id cid = card_id(id, i, c);
            // The held card is still sensed under its id, although only its outline is painted.
            gui::Response response = ui.interact(r, cid, gui::Sense::click_and_drag());
            if (held && *held == Held { i, c }) {
                painter.rect_stroke(r, gui::CornerRadius::same(9.0f), gui::Stroke { 1.0f, t.border });
                continue;
            }
            bool hovered = response.hovered && !held;
            painter.rect_filled(r.translate({ 0.0f, 1.0f }), gui::CornerRadius::same(9.0f), t.shadow);
            painter.rect(r, gui::CornerRadius::same(9.0f), hovered ? t.hover : t.raised,
                gui::Stroke { 1.0f, hovered ? theme::scaled(t.accent, 0.5f) : t.border });
            // A local copy for the checkbox to work on; the board is const, and the change travels
            // as a Tick event.
            bool done = card.done;
            if (checkbox(ui, Rect::from_center_size({ r.min.x + 20.0f, r.min.y + 21.0f }, { 18.0f, 18.0f }),
                    gui::id::child(cid, "tick"), done))
                events.push_back(lanes::Tick { i, c });
            name(ctx, cid, card.text, card.done ? "done" : "");
            float th = p.text->size().y;
            painter.galley({ r.min.x + 38.0f, r.min.y + 12.0f + std::max(18.0f - th, 0.0f) / 2.0f }, p.text, t.text);
            if (p.detail)
                painter.galley(
                    { r.min.x + 38.0f, r.min.y + 12.0f + std::max(th, 18.0f) + 4.0f }, p.detail, t.text_faint);
            if (response.drag_started()) {
                // Setting the local too makes the rest of this frame treat the card as held. If
                // nothing was held before, target is still empty, so no drop can happen in the
                // frame where the drag starts.
                held = Held { i, c };
                memory.insert_temp<Held>(held_id(id), *held);
            }
            if (response.clicked())
                events.push_back(lanes::Click { i, c });
            if (hovered)
                ctx.set_cursor_icon(gui::CursorIcon::Grab);
        }

        if (add) {
            float y = ends[i];
            add_card(*this, ui, id, i, Rect({ x + 10.0f, y }, { x + 10.0f + cw, y + 32.0f }), *add, events);
        }
    }

    if (!held)
        return;
    ctx.set_cursor_icon(gui::CursorIcon::Grabbing);
    ctx.request_repaint();
    // The board may have changed since the card was picked up, so the stored indices are checked
    // before placed is read with them.
    bool const held_valid = held->first < board.size() && held->second < board[held->first].cards.size();
    bool released = !ctx.input().any_button_down();
    if (held_valid && pointer) {
        Placed const& lifted = placed[held->first][held->second];
        if (target) {
            auto const& cards = placed[target->lane];
            float x = lane_x(target->lane);
            // 68 is the middle of the empty box, which runs from 40 to 96; between cards, 4 is
            // half of the 8 that separates them.
            float y = cards.empty()            ? origin.y + 68.0f
                : target->index < cards.size() ? cards[target->index].rect.min.y - 4.0f
                                               : cards.back().rect.max.y + 4.0f;
            painter.line_segment({ x + 10.0f, y }, { x + w - 10.0f, y }, gui::Stroke { 2.0f, t.accent });
        }
        // A layer of its own, with the whole screen as clip, lets the lifted card be seen outside
        // the scroll area.
        gui::LayerId layer { gui::Order::Tooltip, gui::id::child(id, "lifted") };
        gui::Painter top = ctx.layer_painter(layer).with_clip_rect(ctx.screen_rect());
        Rect r
            = Rect::from_min_size({ pointer->x - lifted.rect.width() / 2.0f, pointer->y - 16.0f }, lifted.rect.size());
        top.rect_filled(r.translate({ 0.0f, 4.0f }), gui::CornerRadius::same(9.0f), t.shadow);
        top.rect(r, gui::CornerRadius::same(9.0f), theme::opaque(t.raised), gui::Stroke { 1.0f, t.accent });
        top.galley({ r.min.x + 38.0f, r.min.y + 12.0f }, lifted.text, t.text);
        if (released && target) {
            std::size_t k = target->index;
            // Move gives the index once the card has been taken out. Holding card 1 of 0 to 3, a
            // target index of 3 becomes 2 and gives the order 0, 2, 1, 3; targets 1 and 2 both
            // mean the card's own place and send nothing.
            if (target->lane == held->first && k > held->second)
                --k;
            if (target->lane != held->first || k != held->second)
                events.push_back(lanes::Move { held->first, held->second, target->lane, k });
        }
    }
    // Done on release with or without a target, so letting go outside the lanes cancels the move.
    if (released)
        memory.remove<Held>(held_id(id));
}

} // namespace wendle_ui::widgets
