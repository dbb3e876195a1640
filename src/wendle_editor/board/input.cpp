// The board's pointer: the wheel and pinch move the camera, and presses,
// drags, clicks, double clicks and secondary clicks become gestures,
// selections and edits. Every gesture that changes the board is one undo step.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"

namespace wendle_editor::board {

using wendle_core::board::Edge;
using wendle_core::board::Merge;
using wendle_core::board::Node;
using wendle_core::board::Touched;
namespace kind = wendle_core::board::kind;
using geom::card_screen;
using geom::is_group;
using geom::listed;

namespace {

    // The three reaches are compared with positions on the screen, so they stay the same size
    // under the pointer at every zoom. The size of a new card is in board units and scales with
    // the board.
    constexpr float DOT_REACH = 9.0f;
    constexpr float HANDLE_REACH = 6.0f;
    constexpr float CONNECTION_REACH = 6.0f;
    constexpr float NEW_CARD_WIDTH = 260.0f;
    constexpr float NEW_CARD_HEIGHT = 140.0f;

    float distance(Pos2 a, Pos2 b)
    {
        Vec2 const d = a - b;
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

    // Projects p onto the line and clamps to the segment; `length` is the squared length, which
    // the projection divides by. For a (0,0), b (10,0) and p (13,4), t is 1.3, clamped to 1, and
    // the distance is 5. When a and b coincide, it is the distance to a.
    float distance_to_segment(Pos2 p, Pos2 a, Pos2 b)
    {
        Vec2 const ab = b - a;
        float const length = ab.x * ab.x + ab.y * ab.y;
        float t = length > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        return distance(p, a + ab * t);
    }

    // The handle of a selected card near `p`, when one is.
    std::optional<ResizeHandle> handle_at(Rect const& r, Pos2 p)
    {
        // Once p is known to be within reach of the rectangle, testing its distance to each edge's
        // line is enough, as it can't be far off along that line. Left is tried before right and
        // top before bottom, which settles cards so small that the reaches overlap.
        if (!r.expand(HANDLE_REACH).contains(p))
            return std::nullopt;
        bool const top = std::abs(p.y - r.min.y) <= HANDLE_REACH;
        bool const bottom = std::abs(p.y - r.max.y) <= HANDLE_REACH;
        if (std::abs(p.x - r.min.x) <= HANDLE_REACH)
            return top ? ResizeHandle::TopLeft : bottom ? ResizeHandle::BottomLeft : ResizeHandle::Left;
        if (std::abs(p.x - r.max.x) <= HANDLE_REACH)
            return top ? ResizeHandle::TopRight : bottom ? ResizeHandle::BottomRight : ResizeHandle::Right;
        if (top)
            return ResizeHandle::Top;
        if (bottom)
            return ResizeHandle::Bottom;
        return std::nullopt;
    }

    std::optional<std::string> id_of(BoardHit const& hit)
    {
        // Chosen by whether the hit type has an `id` member, so a new kind of hit with one is
        // picked up here without a change.
        return std::visit(
            [](auto const& h) -> std::optional<std::string> {
                if constexpr (requires { h.id; })
                    return h.id;
                else
                    return std::nullopt;
            },
            hit);
    }

    // The card of a handle, dot or card hit.
    std::optional<std::string> card_of(BoardHit const& hit)
    {
        // A connection has an id too, but looking it up as a card would be wrong, so it is ruled
        // out first.
        if (std::holds_alternative<hit::Connection>(hit))
            return std::nullopt;
        return id_of(hit);
    }

} // namespace

// What lies under a screen point, by precedence: side dots, resize handles, cards, connections,
// then groups. Groups come last so that cards and connections inside them can still be reached.
// Within a kind the later entry of the board wins. A group is reported as hit::Card, so callers
// that care must look at the node itself.
BoardHit BoardView::hit(Rect const& view, Pos2 at)
{
    std::vector<Node> const& nodes = m_doc->board.nodes;
    if (!nodes.empty()) {
        auto const dot = [&](std::string const& id) -> std::optional<BoardHit> {
            // A selection can also hold connection ids, so an id that gives no card is passed
            // over.
            Node const* node = card(id);
            if (!node)
                return std::nullopt;
            Rect const r = card_screen(camera, view, *node);
            for (Side const side : { Side::Top, Side::Right, Side::Bottom, Side::Left }) {
                if (distance(geom::anchor(r, side), at) <= DOT_REACH)
                    return hit::Dot { node->id, side };
            }
            return std::nullopt;
        };
        // `hovered` still holds the card from the previous pass. That lets the pointer slip off a
        // card onto the outer part of its dot without the dot vanishing from under it.
        if (hovered) {
            if (auto found = dot(*hovered))
                return *found;
        }
        for (std::string const& id : selected) {
            if (auto found = dot(id))
                return *found;
        }
    }
    // Handles exist only for a selection of one. The dots were tested before, so around the middle
    // of a side a press starts a connection, and the side's handle answers beyond the dot's reach
    // of 9.
    if (selected.size() == 1) {
        if (Node const* node = card(selected.front())) {
            if (std::optional<ResizeHandle> const handle = handle_at(card_screen(camera, view, *node), at))
                return hit::Handle { node->id, *handle };
        }
    }
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (!is_group(*it) && card_screen(camera, view, *it).contains(at))
            return hit::Card { it->id };
    }
    // Routes are kept scaled by the zoom but not shifted by the camera, and this offset supplies
    // the shift. With centre (100,50), zoom 2 and the view's middle at (400,300), it is (200,200):
    // board point (150,50) is kept as (300,100) and lands on (500,300), just as to_screen gives.
    Vec2 const offset = view.center() - camera.centre * camera.zoom;
    std::vector<Edge> const& edges = m_doc->board.edges;
    for (auto it = edges.rbegin(); it != edges.rend(); ++it) {
        Route const* kept = route(*it);
        if (!kept || kept->path.points.size() < 2)
            continue;
        // Most connections lie nowhere near: their box says so at once.
        if (!kept->bounds.translate(offset).expand(CONNECTION_REACH).contains(at))
            continue;
        std::vector<Pos2> const& points = kept->path.points;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (distance_to_segment(at, points[i - 1] + offset, points[i] + offset) <= CONNECTION_REACH)
                return hit::Connection { it->id };
        }
    }
    if (nodes.empty())
        return hit::Nothing {};
    float const z = camera.zoom;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (!is_group(*it))
            continue;
        Rect const r = card_screen(camera, view, *it);
        // The tab on top of a group counts as part of it. Its size follows the zoom only within
        // limits, so it stays large enough to hit: at zoom 0.25 it is 16.8 high and up to 160
        // wide, but never wider than the group.
        float const tab_height = 28.0f * std::clamp(z, 0.6f, 1.6f);
        float const tab_width = std::min(r.width(), 320.0f * std::max(z, 0.5f));
        Rect const tab = Rect::from_min_max({ r.min.x, r.min.y - tab_height }, { r.min.x + tab_width, r.min.y });
        if (r.contains(at) || tab.contains(at))
            return hit::Card { it->id };
    }
    return hit::Nothing {};
}

// The ids a drag carries along: the selected cards, then what lies in the selected groups. Each id
// appears once, so a card selected together with its group isn't moved twice.
std::vector<std::string> BoardView::moving()
{
    std::vector<std::string> out;
    for (std::string const& id : selected) {
        if (card(id) && !listed(out, id))
            out.push_back(id);
    }
    // Fixed before the loop because the loop appends to `out`. Members found through a group are
    // therefore not opened in turn, and indexing stays valid when the vector grows.
    std::size_t const chosen = out.size();
    for (std::size_t i = 0; i < chosen; ++i) {
        Node const* node = card(out[i]);
        if (!node || !is_group(*node))
            continue;
        for (std::string& inside : m_doc->board.in_group(*node)) {
            if (!listed(out, inside))
                out.push_back(std::move(inside));
        }
    }
    return out;
}

// Places every dragged card at its starting position plus the whole distance since the press.
// Rounding thus never adds up: steps of 0.4 added to a rounded position one by one would never
// move a card, while the total does.
void BoardView::move_to(Pos2 to)
{
    auto* move = gesture ? std::get_if<gesture::Move>(&*gesture) : nullptr;
    if (!move)
        return;
    Vec2 const d = to - move->from;
    if (d.x == 0.0f && d.y == 0.0f)
        return;
    std::vector<std::string> ids;
    ids.reserve(move->items.size());
    for (gesture::MoveItem const& item : move->items)
        ids.push_back(item.id);
    // The first movement opens an undo step and the later ones merge into it. Setting `merged`
    // below is what keeps a long drag from filling the history.
    wendle_core::board::Board& board
        = m_doc->change(move->merged ? Merge::Yes : Merge::No, Touched::of_cards(std::move(ids)));
    for (gesture::MoveItem const& item : move->items) {
        if (Node* node = board.node_mut(item.id)) {
            node->x = std::round(item.x + d.x);
            node->y = std::round(item.y + d.y);
        }
    }
    move->merged = true;
}

// A pinch takes precedence over scrolling. Scrolling either pans or zooms, and zooming keeps the
// board point under the pointer where it is.
void BoardView::wheel(gui::ui::Ui& ui, BoardContext const& context)
{
    gui::InputState const& in = ui.ctx().input();
    std::optional<Pos2> const at = in.pointer.latest_pos;
    if (!at)
        return;
    float factor = 1.0f;
    if (in.pinch_delta != 1.0f) {
        factor = in.pinch_delta;
    } else {
        // Ctrl with the wheel reaches the board as the wheel's own motion,
        // not as the toolkit's zoom, so either setting can pan with it.
        Vec2 const scroll = in.smooth_scroll_delta + in.zoom_wheel_delta;
        if (scroll.x == 0.0f && scroll.y == 0.0f)
            return;
        // With `context.wheel` false the plain wheel pans and the command key makes it zoom; with
        // it true the two change places.
        if (in.modifiers.command == context.wheel) {
            // Scrolling is in screen points, so dividing by the zoom pans equally far on the
            // screen at every zoom.
            camera.centre = camera.centre - scroll / camera.zoom;
            return;
        }
        // A scroll of 50 gives a factor of 1.2. The clamp keeps one big jump of the wheel from
        // going below half or above double, and keeps the factor positive.
        factor = std::clamp(1.0f + 0.004f * scroll.y, 0.5f, 2.0f);
    }
    // The pinch factor arrives unclamped, and a bad one would stay in the camera for good.
    if (!std::isfinite(factor) || factor <= 0.0f)
        return;
    float const old = camera.zoom;
    float const fresh = std::clamp(old * factor, 0.1f, 2.5f);
    Vec2 const v = *at - rect.center();
    // Uses the clamped zoom rather than the factor, so the centre stays put once the limit is
    // reached. With the pointer 100 right of the middle and zoom going from 1 to 2, the centre
    // moves by 100 - 50 = 50, and the point under the pointer is still 50 + 100 / 2 = 100 from the
    // old centre.
    camera.centre = camera.centre + v / old - v / fresh;
    camera.zoom = fresh;
}

// Picks the gesture for a drag from what was held, the tool and what lies under the press. `from`
// and `screen_from` are the same spot in board units and screen points. Panning by middle button
// or Space is checked first, so it works with every tool.
void BoardView::start_gesture(gui::ui::Ui& ui, Pos2 from, Pos2 screen_from)
{
    gui::InputState const& in = ui.ctx().input();
    bool const shift = in.modifiers.shift;
    if (in.button_down(gui::input::PointerButton::Middle) || in.key_down(gui::input::Key::Space)
        || tool == BoardTool::Hand) {
        gesture = gesture::Pan {};
        return;
    }
    if (tool == BoardTool::Text || tool == BoardTool::Group) {
        gesture = gesture::DrawOut { tool, from, from };
        return;
    }
    BoardHit const under = hit(rect, screen_from);
    if (tool == BoardTool::Arrow) {
        std::optional<std::string> const id = card_of(under);
        Node const* node = id ? card(*id) : nullptr;
        if (node)
            gesture = gesture::Connect { node->id, geom::nearest_side(card_screen(camera, rect, *node), screen_from),
                from };
        else
            gesture = gesture::Pan {};
        return;
    }
    std::visit(
        [&](auto const& h) {
            using H = std::decay_t<decltype(h)>;
            // The gesture keeps the card's place at the press, from which each later movement is
            // worked out anew.
            if constexpr (std::is_same_v<H, hit::Handle>) {
                Node const* node = card(h.id);
                if (!node) {
                    gesture = gesture::Pan {};
                    return;
                }
                gesture = gesture::Resize { node->id, from, geom::Place { node->x, node->y, node->width, node->height },
                    false, h.handle };
            } else if constexpr (std::is_same_v<H, hit::Dot>) {
                gesture = gesture::Connect { h.id, h.side, from };
            } else if constexpr (std::is_same_v<H, hit::Card>) {
                // A drag on a card that is already selected carries the whole selection; any other
                // card replaces it, or joins it with Shift. This has to come before moving(),
                // which reads `selected`.
                if (!listed(selected, h.id)) {
                    if (shift)
                        selected.push_back(h.id);
                    else
                        selected = { h.id };
                }
                gesture::Move move { {}, from, false };
                for (std::string& id : moving()) {
                    if (Node const* node = card(id))
                        move.items.push_back({ std::move(id), node->x, node->y });
                }
                gesture = std::move(move);
            } else if constexpr (std::is_same_v<H, hit::Connection>) {
                // Connections can't be dragged, so the drag selects the connection and pans the
                // board.
                selected = { h.id };
                gesture = gesture::Pan {};
            } else {
                // With Shift the present selection becomes the base to which end_gesture adds the
                // cards touched.
                gesture = gesture::Marquee { shift ? selected : std::vector<std::string> {}, from, from };
            }
        },
        under);
}

void BoardView::end_gesture(BoardContext const&)
{
    // Taken out first, so no gesture is in progress while the code below edits the board or opens
    // an editor. Moves, resizes and pans were applied during the drag and need nothing more here.
    std::optional<Gesture> const done = std::exchange(gesture, std::nullopt);
    if (!done)
        return;
    if (auto const* marquee = std::get_if<gesture::Marquee>(&*done)) {
        // The drag may have run in any direction, so the corners are sorted before comparing.
        Pos2 const lo { std::min(marquee->from.x, marquee->to.x), std::min(marquee->from.y, marquee->to.y) };
        Pos2 const hi { std::max(marquee->from.x, marquee->to.x), std::max(marquee->from.y, marquee->to.y) };
        std::vector<std::string> chosen;
        for (std::string const& id : marquee->base) {
            if (!listed(chosen, id))
                chosen.push_back(id);
        }
        for (Node const& node : m_doc->board.nodes) {
            // Touching is enough: a card needn't lie wholly inside, and one whose edge just meets
            // the box counts.
            bool const touches
                = node.x <= hi.x && node.x + node.width >= lo.x && node.y <= hi.y && node.y + node.height >= lo.y;
            if (touches && !listed(chosen, node.id))
                chosen.push_back(node.id);
        }
        selected = std::move(chosen);
        return;
    }
    if (auto const* drawn = std::get_if<gesture::DrawOut>(&*done)) {
        // The drawing tools serve for one use, then the pointer selects again.
        tool = BoardTool::Select;
        draw_out(drawn->tool, drawn->from, drawn->to);
        return;
    }
    auto const* connect = std::get_if<gesture::Connect>(&*done);
    if (!connect)
        return;
    tool = BoardTool::Select;
    Pos2 const e = connect->to;
    Pos2 const s = camera.to_screen(rect, e);
    std::vector<Node> const& nodes = m_doc->board.nodes;
    Node const* target = nullptr;
    // The source card is skipped, so a card can't be connected to itself, and a card under it can
    // still be the target.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (it->id != connect->from_id && card_screen(camera, rect, *it).contains(s)) {
            target = &*it;
            break;
        }
    }
    if (target) {
        // Only a connection in the same direction counts as a duplicate; one running back from the
        // target may be added.
        bool const already = std::ranges::any_of(m_doc->board.edges,
            [&](Edge const& edge) { return edge.from_node == connect->from_id && edge.to_node == target->id; });
        if (already)
            return;
        Edge edge = Edge::create(connect->from_id, connect->from_side, target->id,
            geom::nearest_side(card_screen(camera, rect, *target), s));
        m_doc->change(Merge::No, Touched::all()).edges.push_back(std::move(edge));
        return;
    }
    Node const* from = card(connect->from_id);
    if (!from)
        return;
    // Letting go over the source card itself cancels the connection instead of making a new card
    // on top of it.
    bool const inside_from
        = e.x >= from->x && e.x <= from->x + from->width && e.y >= from->y && e.y <= from->y + from->height;
    if (inside_from)
        return;
    // Centres the new card on the drop: (500,300) gives a corner at (370,230).
    Node fresh = Node::create(kind::Text {}, std::round(e.x - NEW_CARD_WIDTH / 2.0f),
        std::round(e.y - NEW_CARD_HEIGHT / 2.0f), NEW_CARD_WIDTH, NEW_CARD_HEIGHT);
    // Copied now, because `fresh` is moved from before the id is last needed.
    std::string const id = fresh.id;
    Edge edge = Edge::create(connect->from_id, connect->from_side, id, std::nullopt);
    // The card and its connection go in under one change, so a single undo removes both. `from`
    // must not be used after this, since adding a node may move the others in memory.
    wendle_core::board::Board& board = m_doc->change(Merge::No, Touched::all());
    board.nodes.push_back(std::move(fresh));
    board.edges.push_back(std::move(edge));
    start_writing(id);
}

// Handles one pass of pointer events in a fixed order: wheel, hit test, closing open editors,
// drag, then clicks. Each step relies on the camera, selection and hover that the earlier ones
// left behind.
void BoardView::pointer_input(
    gui::ui::Ui& ui, gui::response::Response const& response, BoardContext const& context, BoardOutput& out)
{
    gui::Context& ctx = ui.ctx();
    gui::InputState const& in = ctx.input();
    std::optional<Pos2> const at = in.pointer.latest_pos;
    bool const inside = at && rect.contains(*at) && response.contains_pointer;
    if (inside)
        pointer = camera.to_board(rect, *at);

    // While the pointer is over the card being written, the wheel doesn't move the camera.
    bool over_written = false;
    if (inside && writing) {
        if (Node const* node = card(*writing))
            over_written = card_screen(camera, rect, *node).contains(*at);
    }
    if (inside && !over_written)
        wheel(ui, context);
    // Worked out again because the wheel may just have moved the camera, and new cards and menus
    // are placed by this point.
    if (inside)
        pointer = camera.to_board(rect, *at);

    BoardHit const under = inside ? hit(rect, *at) : BoardHit { hit::Nothing {} };
    m_frame_hit = under;
    // Frozen during a gesture, so cards passed over on the way don't take the hover.
    if (!gesture)
        hovered = card_of(under);

    // Enter on the focused board arrives as a click from the keyboard: the
    // board's keys answer it, not the pointer.
    bool const clicked = response.clicked() && !response.fake_click;
    // Open editing ends before the event is acted on, because the handling below may open an
    // editor or a label of its own.
    if ((clicked || response.secondary_clicked() || response.drag_started()) && (writing || label)) {
        writing.reset();
        commit_label();
    }

    if (response.drag_started()) {
        // The spot of the press decides what is dragged; the pointer may already have left it by
        // the time a drag is recognised.
        Pos2 const screen_from = in.pointer.press_origin.value_or(rect.center());
        start_gesture(ui, camera.to_board(rect, screen_from), screen_from);
        gui::request_focus(ctx, m_id);
    }
    if (gesture && response.dragged() && at) {
        Pos2 const q = camera.to_board(rect, *at);
        std::visit(
            [&](auto& g) {
                using G = std::decay_t<decltype(g)>;
                if constexpr (std::is_same_v<G, gesture::Move>) {
                    move_to(q);
                } else if constexpr (std::is_same_v<G, gesture::Pan>) {
                    // Uses the pointer's own movement rather than q, because panning changes which
                    // board point lies under the pointer.
                    camera.centre = camera.centre - in.pointer.delta / camera.zoom;
                } else if constexpr (std::is_same_v<G, gesture::Resize>) {
                    Vec2 const d = q - g.from;
                    if (d.x == 0.0f && d.y == 0.0f)
                        return;
                    // Worked out from the starting place and the whole movement, so a card pushed
                    // against its smallest size follows the pointer again once it comes back.
                    geom::Place const placed = geom::resized(g.start, g.handle, d.x, d.y);
                    if (Node* node
                        = m_doc->change(g.merged ? Merge::Yes : Merge::No, Touched::of_card(g.id)).node_mut(g.id)) {
                        node->x = std::round(placed.x);
                        node->y = std::round(placed.y);
                        node->width = std::round(placed.width);
                        node->height = std::round(placed.height);
                    }
                    g.merged = true;
                } else {
                    // The remaining gestures only record where they have got to, and end_gesture
                    // acts on it. A new kind of gesture without a `to` needs its own branch above.
                    g.to = q;
                }
            },
            *gesture);
    }
    // Comes after the movement above, so the gesture ends with its latest position.
    if (response.drag_stopped())
        end_gesture(context);

    if (clicked && inside) {
        if (tool == BoardTool::Text || tool == BoardTool::Group) {
            BoardTool const with = std::exchange(tool, BoardTool::Select);
            // A click is a drawing of no size: both corners are the same point.
            draw_out(with, *pointer, *pointer);
        } else {
            // Tested afresh because `hovered` may have changed since the first test, and its dots
            // come first.
            BoardHit const clicked = hit(rect, *at);
            if (std::optional<std::string> const id = id_of(clicked)) {
                // A plain click selects just this item, while Shift or the command key toggles it.
                // Dots and handles carry their card's id, so clicking one selects the card.
                if (!in.modifiers.shift && !in.modifiers.command) {
                    selected = { *id };
                } else if (auto it = std::ranges::find(selected, *id); it != selected.end()) {
                    selected.erase(it);
                } else {
                    selected.push_back(*id);
                }
            } else if (!in.modifiers.shift) {
                selected.clear();
            }
        }
        gui::request_focus(ctx, m_id);
    }

    // Text cards open for writing unless they are in `claimed`, file and link cards ask the caller
    // to open their target through `out`, and groups and connections have their label renamed. A
    // double click on empty board adds a text card; on a dot or handle it does nothing.
    if (response.double_clicked() && inside && !response.fake_click) {
        BoardHit const clicked = hit(rect, *at);
        if (auto const* c = std::get_if<hit::Card>(&clicked)) {
            if (Node const* node = card(c->id)) {
                if (std::holds_alternative<kind::Text>(node->kind)) {
                    if (!listed(claimed, node->id))
                        start_writing(node->id);
                } else if (auto const* file = std::get_if<kind::File>(&node->kind)) {
                    if (context.vault_folder)
                        out.open = open::Path { *context.vault_folder / file->file };
                } else if (auto const* link = std::get_if<kind::Link>(&node->kind)) {
                    out.open = open::Link { link->url };
                } else if (is_group(*node)) {
                    rename(LabelTarget { LabelTarget::Kind::Group, node->id });
                }
            }
        } else if (auto const* e = std::get_if<hit::Connection>(&clicked)) {
            rename(LabelTarget { LabelTarget::Kind::Connection, e->id });
        } else if (std::holds_alternative<hit::Nothing>(clicked)) {
            add_text({}, *pointer);
        }
    }

    if (response.secondary_clicked() && inside) {
        BoardHit const clicked = hit(rect, *at);
        if (std::optional<std::string> const id = card_of(clicked)) {
            // A secondary click inside the selection keeps it, so the menu opens with several
            // items still selected; anywhere else the item under the pointer becomes the
            // selection.
            if (!listed(selected, *id))
                selected = { *id };
            out.menu = menu::Card { *id };
        } else if (auto const* e = std::get_if<hit::Connection>(&clicked)) {
            if (!listed(selected, e->id))
                selected = { e->id };
            out.menu = menu::Connection { e->id };
        } else {
            selected.clear();
            out.menu = menu::Board { *pointer };
        }
        // In screen points, unlike the point inside menu::Board, which is in board units.
        out.menu_at = *at;
        gui::request_focus(ctx, m_id);
    }
}

} // namespace wendle_editor::board
