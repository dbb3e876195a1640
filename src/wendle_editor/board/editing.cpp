// What menus, keys, drops and scripts do to an open board: adding, drawing
// out, deleting, copying, pasting, duplicating, colouring, ordering,
// connection ends and styles, fitting. Every change is one undo step.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor::board {

using wendle_core::board::Board;
using wendle_core::board::Edge;
using wendle_core::board::Merge;
using wendle_core::board::Node;
using wendle_core::board::Touched;
namespace kind = wendle_core::board::kind;

namespace {

    constexpr Vec2 TEXT_CARD_SIZE { 260.0f, 140.0f };
    constexpr Vec2 LINK_CARD_SIZE { 360.0f, 100.0f };
    constexpr Vec2 LONE_GROUP_SIZE { 600.0f, 400.0f };
    constexpr float GROUP_MARGIN = 30.0f;
    constexpr Vec2 DRAWN_OUT_LEAST { 60.0f, 40.0f };
    constexpr float DUPLICATE_SHIFT = 30.0f;

    // Cards are laid out in whole units; std::round takes halves away from zero.
    Pos2 rounded_corner(Pos2 at, Vec2 size)
    {
        // `at` is the card's centre: a 260 by 140 card at (100, 100) gets its corner at (-30, 30).
        return { std::round(at.x - size.x / 2.0f), std::round(at.y - size.y / 2.0f) };
    }

    void extend_with_card(Rect& box, Node const& node)
    {
        box.extend_with({ node.x, node.y });
        box.extend_with({ node.x + node.width, node.y + node.height });
    }

    bool holds_white_space(std::string_view text)
    {
        for (std::size_t at = 0; at < text.size();) {
            // Decoding whole code points finds white space outside ASCII too. The loop moves on by
            // the decoded length, so it relies on that being at least one.
            wendle_shared::utf8::Decoded const d = wendle_shared::utf8::decode(text, at);
            if (wendle_shared::utf8::is_white_space(d.code_point))
                return true;
            at += d.length;
        }
        return false;
    }

    std::unordered_set<std::string_view> id_set(std::vector<std::string> const& ids)
    {
        // The set holds views into the strings of `ids`, so it must not be used once that vector
        // changes. add_group, for one, is done with its set before insert_group replaces
        // `selected`.
        return std::unordered_set<std::string_view>(ids.begin(), ids.end());
    }

} // namespace

std::string BoardView::add_text(std::string text, Pos2 at)
{
    Pos2 const corner = rounded_corner(at, TEXT_CARD_SIZE);
    Node node = Node::create(kind::Text { std::move(text) }, corner.x, corner.y, TEXT_CARD_SIZE.x, TEXT_CARD_SIZE.y);
    // The id is copied out first because the node is moved into the board on the next line.
    std::string id = node.id;
    m_doc->change(Merge::No, Touched::all()).nodes.push_back(std::move(node));
    // The card has to be in the board before writing in it starts. Selecting is not done here,
    // unlike in add_node.
    start_writing(id);
    return id;
}

std::string BoardView::add_link(std::string url, Pos2 at)
{
    Pos2 const corner = rounded_corner(at, LINK_CARD_SIZE);
    return add_node(
        Node::create(kind::Link { std::move(url) }, corner.x, corner.y, LINK_CARD_SIZE.x, LINK_CARD_SIZE.y));
}

std::string BoardView::add_file(std::string path, Pos2 at, Vec2 size)
{
    Pos2 const corner = rounded_corner(at, size);
    return add_node(Node::create(kind::File { std::move(path), std::nullopt }, corner.x, corner.y, size.x, size.y));
}

std::string BoardView::add_node(Node node)
{
    std::string id = node.id;
    m_doc->change(Merge::No, Touched::all()).nodes.push_back(std::move(node));
    // The new card replaces the whole selection, so a following command acts on it alone.
    selected = { id };
    return id;
}

std::string BoardView::insert_group(Rect const& place)
{
    Node group = Node::create(kind::Group {}, place.min.x, place.min.y, place.width(), place.height());
    std::string id = group.id;
    std::vector<Node>& nodes = m_doc->change(Merge::No, Touched::all()).nodes;
    // Other cards are appended, but a group goes to the front of the list and so comes before the
    // cards it frames. Inserting there shifts every node, so pointers into the list don't survive
    // it.
    nodes.insert(nodes.begin(), std::move(group));
    selected = { id };
    rename(LabelTarget { LabelTarget::Kind::Group, id });
    return id;
}

std::string BoardView::add_group(Pos2 at)
{
    std::unordered_set<std::string_view> const chosen = id_set(selected);
    Rect box = Rect::nothing();
    // The flag tells whether any card was found. A selection of connections alone leaves it false,
    // and the group then gets the default size around `at`.
    bool framing = false;
    for (Node const& node : m_doc->board.nodes) {
        if (chosen.contains(node.id)) {
            extend_with_card(box, node);
            framing = true;
        }
    }
    if (framing) {
        // Cards covering (0, 0) to (100, 50) give a corner at (-30, -30) and a size of 160 by 110,
        // the margin counted once on each side.
        Pos2 const corner { std::round(box.min.x - GROUP_MARGIN), std::round(box.min.y - GROUP_MARGIN) };
        Vec2 const size { std::round(box.width() + 2.0f * GROUP_MARGIN),
            std::round(box.height() + 2.0f * GROUP_MARGIN) };
        return insert_group(Rect::from_min_size(corner, size));
    }
    return insert_group(Rect::from_min_size(rounded_corner(at, LONE_GROUP_SIZE), LONE_GROUP_SIZE));
}

void BoardView::draw_out(BoardTool with, Pos2 from, Pos2 to)
{
    if (with != BoardTool::Text && with != BoardTool::Group)
        return;
    // Taking the smaller coordinate and the absolute distance makes a drag in any direction give
    // the same rectangle.
    Rect const drawn = Rect::from_min_size({ std::round(std::min(from.x, to.x)), std::round(std::min(from.y, to.y)) },
        { std::round(std::abs(to.x - from.x)), std::round(std::abs(to.y - from.y)) });
    // Both sides must reach the least size, so a drag of 200 by 30 counts as a click: the card or
    // group then gets its usual place and size from `from`. The sides are rounded already, so 59.6
    // passes as 60.
    bool const large = drawn.width() >= DRAWN_OUT_LEAST.x && drawn.height() >= DRAWN_OUT_LEAST.y;
    if (with == BoardTool::Text) {
        std::string const id = add_text({}, from);
        // Sized in the same step, so one undo takes the whole card away.
        if (large) {
            // add_text returns just an id, so the card is looked up again in the board to be
            // changed.
            if (Node* node = m_doc->change(Merge::Yes, Touched::of_card(id)).node_mut(id)) {
                node->x = drawn.min.x;
                node->y = drawn.min.y;
                node->width = drawn.width();
                node->height = drawn.height();
            }
        }
        return;
    }
    if (large)
        (void)insert_group(drawn);
    else
        (void)add_group(from);
}

void BoardView::delete_selected()
{
    if (selected.empty())
        return;
    // The ids are moved out first, which leaves nothing selected that is about to vanish. They are
    // then passed twice because the selection mixes the ids of cards and connections.
    std::vector<std::string> const taken = std::exchange(selected, {});
    m_doc->change(Merge::No, Touched::all()).remove(taken, taken);
    // Writing must end when its card goes, or `writing` would keep naming a card that is no longer
    // in the board.
    if (writing && std::ranges::find(taken, *writing) != taken.end())
        writing.reset();
}

void BoardView::raise_selected()
{
    m_doc->change(Merge::No, Touched::all()).raise(selected);
}

void BoardView::lower_selected()
{
    m_doc->change(Merge::No, Touched::all()).lower(selected);
}

std::optional<std::string> BoardView::copy_selection() const
{
    std::unordered_set<std::string_view> const chosen = id_set(selected);
    Board copied;
    // These views point into the document's own nodes, which stay put here. Views into
    // copied.nodes would dangle as soon as that vector grew.
    std::unordered_set<std::string_view> copied_ids;
    for (Node const& node : m_doc->board.nodes) {
        if (chosen.contains(node.id)) {
            copied.nodes.push_back(node);
            copied_ids.insert(node.id);
        }
    }
    // A selection of connections alone copies nothing.
    if (copied.nodes.empty())
        return std::nullopt;
    for (Edge const& edge : m_doc->board.edges) {
        // The ends decide, not the selection: a connection between two copied cards comes along
        // unselected, and a selected one with an end outside stays behind.
        if (copied_ids.contains(edge.from_node) && copied_ids.contains(edge.to_node))
            copied.edges.push_back(edge);
    }
    return copied.to_json();
}

void BoardView::paste(std::string_view text, Pos2 at)
{
    std::string_view const trimmed = wendle_shared::utf8::trim(text);
    if (trimmed.empty())
        return;
    if (trimmed.front() == '{') {
        // Text that merely starts with '{', or a board without cards, falls through and becomes a
        // text card like any other. The test for cards also guards paste_board, which needs at
        // least one to find a centre.
        if (auto parsed = Board::parse(trimmed); parsed && !parsed->nodes.empty()) {
            paste_board(std::move(*parsed), at);
            return;
        }
    }
    // White space inside rules out a link, so a sentence that begins with an address is kept as
    // text. The scheme is matched in lower case only.
    if (!holds_white_space(trimmed) && (trimmed.starts_with("https://") || trimmed.starts_with("http://"))) {
        (void)add_link(std::string(trimmed), at);
        return;
    }
    (void)add_text(std::string(trimmed), at);
    // add_text has just started writing in the new card; pasted text is complete as it is, so that
    // ends here.
    writing.reset();
    commit_label();
}

void BoardView::paste_board(Board pasted, Pos2 at)
{
    Rect box = Rect::nothing();
    for (Node const& node : pasted.nodes)
        extend_with_card(box, node);
    // One offset for all cards keeps their arrangement: cards covering (0, 0) to (100, 50) pasted
    // at (500, 300) all move by (450, 275).
    Vec2 const offset = at - box.center();
    std::unordered_map<std::string, std::string> renamed;
    renamed.reserve(pasted.nodes.size());
    std::vector<std::string> fresh;
    fresh.reserve(pasted.nodes.size());
    for (Node& node : pasted.nodes) {
        // New ids are needed even for a board's own cards, since duplicating pastes them beside
        // the originals. The string is copied into the map and the node before its last use moves
        // it into `fresh`.
        std::string id = wendle_core::board::new_id();
        // A later card with the same old id takes the connections.
        renamed.insert_or_assign(std::move(node.id), id);
        node.id = id;
        node.x = std::round(node.x + offset.x);
        node.y = std::round(node.y + offset.y);
        fresh.push_back(std::move(id));
    }
    // A connection whose end isn't among the pasted cards would be saved
    // pointing nowhere, so it stays behind.
    std::erase_if(pasted.edges,
        [&](Edge const& edge) { return !renamed.contains(edge.from_node) || !renamed.contains(edge.to_node); });
    for (Edge& edge : pasted.edges) {
        edge.id = wendle_core::board::new_id();
        // The lookup needs no check because the connections with an unknown end were erased above.
        // Both ends still hold old ids at this point, which are the keys of the map.
        edge.from_node = renamed.find(edge.from_node)->second;
        edge.to_node = renamed.find(edge.to_node)->second;
    }
    // The document is touched only now, with ids and places settled, so the cards and their
    // connections arrive in one undo step.
    Board& board = m_doc->change(Merge::No, Touched::all());
    board.nodes.insert(
        board.nodes.end(), std::make_move_iterator(pasted.nodes.begin()), std::make_move_iterator(pasted.nodes.end()));
    board.edges.insert(
        board.edges.end(), std::make_move_iterator(pasted.edges.begin()), std::make_move_iterator(pasted.edges.end()));
    // Only the pasted cards become selected, not their connections, ready to be moved or
    // duplicated again.
    selected = std::move(fresh);
}

void BoardView::duplicate_selected()
{
    // Going through copy_selection and paste leaves the new ids and the choice of connections to
    // them.
    std::optional<std::string> const text = copy_selection();
    if (!text)
        return;
    std::unordered_set<std::string_view> const chosen = id_set(selected);
    Rect box = Rect::nothing();
    for (Node const& node : m_doc->board.nodes) {
        if (chosen.contains(node.id))
            extend_with_card(box, node);
    }
    // paste_board centres the same box on this point, so each copy lands 30 to the right of and 30
    // below its original. `chosen` must not be used after this call, which replaces `selected`.
    paste(*text, box.center() + Vec2 { DUPLICATE_SHIFT, DUPLICATE_SHIFT });
}

void BoardView::color_selected(std::optional<std::string> const& color)
{
    std::unordered_set<std::string_view> const chosen = id_set(selected);
    // The selected ids are named both as cards and as connections, and the two loops below sort
    // out which is which. A `color` of none clears the colour.
    Board& board = m_doc->change(Merge::No, Touched { selected, selected, false });
    for (Node& node : board.nodes) {
        if (chosen.contains(node.id))
            node.color = color;
    }
    for (Edge& edge : board.edges) {
        if (chosen.contains(edge.id))
            edge.color = color;
    }
}

void BoardView::set_ends(std::string_view id, bool from_arrow, bool to_arrow)
{
    Board& board = m_doc->change(Merge::No, Touched::of_connection(std::string(id)));
    // An id that names no connection leaves them all as they are.
    if (auto it = std::ranges::find(board.edges, id, &Edge::id); it != board.edges.end()) {
        it->from_arrow = from_arrow;
        it->to_arrow = to_arrow;
    }
}

void BoardView::set_edge_style(std::string_view id, std::string_view key, std::optional<std::string> value)
{
    Board& board = m_doc->change(Merge::No, Touched::of_connection(std::string(id)));
    if (auto it = std::ranges::find(board.edges, id, &Edge::id); it != board.edges.end())
        it->set_style(key, std::move(value));
}

void BoardView::fit()
{
    camera = fitted_camera();
}

Camera BoardView::fitted_camera() const
{
    // Cards whose numbers overflowed when read (1e39 reads as infinity)
    // would leave the camera nowhere.
    Rect box = Rect::nothing();
    for (Node const& node : m_doc->board.nodes) {
        if (std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.width) && std::isfinite(node.height))
            extend_with_card(box, node);
    }
    // An empty board leaves the box inverted and fails the first test. The corners are checked
    // again because a sum can overflow where its parts did not: x and width of 3e38 each add up to
    // infinity.
    if (!box.is_positive_or_zero() || !box.min.is_finite() || !box.max.is_finite())
        return Camera {};
    return Camera::fit(rect, box, 1.0f);
}

void BoardView::nudge(float dx, float dy)
{
    // The ids are gathered before the change, so nothing to move means no undo step. With
    // Merge::No each nudge is a step of its own, and ten of them take ten undos.
    std::vector<std::string> const moved = moving();
    if (moved.empty())
        return;
    // Unlike a drag, a nudge keeps fractions: a card at 0.5 steps to 1.5.
    Board& board = m_doc->change(Merge::No, Touched::of_cards(moved));
    for (std::string const& id : moved) {
        if (Node* node = board.node_mut(id)) {
            node->x += dx;
            node->y += dy;
        }
    }
}

void BoardView::select_all()
{
    Board const& board = m_doc->board;
    // Cards and connections share this one list, cards first. Methods that read `selected` must
    // therefore expect ids that name no card.
    selected.clear();
    selected.reserve(board.nodes.size() + board.edges.size());
    for (Node const& node : board.nodes)
        selected.push_back(node.id);
    for (Edge const& edge : board.edges)
        selected.push_back(edge.id);
}

} // namespace wendle_editor::board
