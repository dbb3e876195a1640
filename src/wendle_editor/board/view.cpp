/*
 * Runs one frame of a board and keeps what can be used again in the next. `show` sets `rect` and
 * the claimed cards, takes input, drops what no longer exists, then paints from the background up
 * to the bars, all with one document and camera. Background and connections are painted from kept
 * pictures, under keys made from what they show; whatever new thing changes their look must join
 * the key, or the old picture stays. Connection routes are kept apart from their screen position,
 * so panning doesn't compute them again. Lookups by id go through indexes whose hits are checked
 * against the id itself.
 */
#include "wendle_editor/board/view.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/kept.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/layers.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/theme/theme.hpp"

#include <xxhash.h>

namespace wendle_editor::board {

using wendle_core::board::Board;
using wendle_core::board::Edge;
using wendle_core::board::Node;

namespace {

    // Every colour of the theme in one number, so that kept pictures
    // go with the theme they were painted in.
    std::uint64_t theme_key(wendle_ui::theme::Theme const& theme)
    {
        // The start value and multiplier of 64-bit FNV-1a, here fed a whole colour at a time and
        // not byte by byte. The multiplication after each colour makes the order count, so two
        // colours swapped give another key.
        std::uint64_t colours = 0xcbf29ce484222325ull;
        auto const mix = [&](gui::Color32 c) {
            colours = (colours
                          ^ (std::uint64_t { c.r } | std::uint64_t { c.g } << 8 | std::uint64_t { c.b } << 16
                              | std::uint64_t { c.a } << 24))
                * 0x100000001b3ull;
        };
// The theme's own list of colours calls this macro for each entry, so a colour added to the list
// joins the key by itself.
#define WENDLE_BOARD_MIX(key, dark, light) mix(theme.key);
        WENDLE_THEME_COLORS(WENDLE_BOARD_MIX)
#undef WENDLE_BOARD_MIX
        return colours ^ (theme.is_dark ? 1u : 0u);
    }

    // One infinite or undefined number would spread through the whole route and its bounds;
    // `route` gives no route for such a card.
    bool finite_place(Node const& node)
    {
        return std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.width)
            && std::isfinite(node.height);
    }

    geom::Place place_of(Node const& node)
    {
        return geom::Place { node.x, node.y, node.width, node.height };
    }

    // Two ids may share a hash, so whoever looks something up by this key must still compare the
    // ids.
    std::uint64_t id_key(std::string_view id)
    {
        return wendle_shared::hash::fnv1a_64(id);
    }

} // namespace

// A null document is replaced by a new one, so the methods can use `m_doc` without asking.
BoardView::BoardView(std::shared_ptr<wendle_core::board::BoardDoc> doc, gui::Id id)
    : m_doc(doc ? std::move(doc) : std::make_shared<wendle_core::board::BoardDoc>())
    , m_id(id)
{
}

BoardOutput BoardView::show(gui::ui::Ui& ui, Rect const& view, BoardContext const& context, CardDrawer& drawer)
{
    gui::Context& ctx = ui.ctx();
    gui::ui::Ui area = ui.child(view);
    area.set_clip_rect(ui.clip_rect().intersect(view));
    // Set before anything else, since input, painting and hit tests turn board points into screen
    // points by it.
    rect = view;
    // Made anew each frame, because a drawer may claim a text card in one frame and not in the
    // next. `index_claimed` must follow once the list is complete: `is_claimed` reads its table.
    claimed.clear();
    for (Node const& node : m_doc->board.nodes) {
        if (std::holds_alternative<wendle_core::board::kind::Text>(node.kind) && drawer.claims(node))
            claimed.push_back(node.id);
    }
    index_claimed();
    first_fit();

    gui::Response const response = gui::interact(ctx, area.clip_rect(), m_id, gui::Sense::click_and_drag());
    gui::describe(response, gui::accessibility::Role::Group, std::nullopt, "Board");
    gui::AccessParentScope const access(ctx, m_id);

    BoardOutput out;
    // Input comes before painting, so a change shows in the same frame.
    pointer_input(area, response, context, out);
    keyboard(area, response, context);
    // Input may have deleted or undone cards that are still selected or being written; they go
    // before the painting looks them up.
    clean_up();

    // Needed before `paint_connections`, which puts it in its keys.
    m_theme_key = theme_key(context.theme);
    paint_kept_background(area, context);
    // Views into `label`, which must stay as it is until `paint_groups` returns.
    std::optional<std::string_view> edited_group;
    if (label && label->target.kind == LabelTarget::Kind::Group)
        edited_group = label->target.id;
    paint_groups(area, rect, camera, m_doc->board, context.theme, context.fonts, edited_group);
    paint_connections(area, context);
    paint_cards(area, context, drawer);
    paint_writing(area, context, out);
    show_label(area, context);
    paint_overlays(area, context, out);
    // From here the order matters: `toolbar` clears the flag for the pointer being over a bar,
    // `bottom_bar` may set it, `drops` may set `m_dropping`, and `cursor` reads both.
    toolbar(area, context);
    bottom_bar(area, context);
    m_dropping = false;
    drops(area, context, out);
    cursor(area);
    trim_caches(ctx.input().time);
    // Emptied while it is handed out, so a click is reported once.
    out.tray_click = std::exchange(tray_click, std::nullopt);
    return out;
}

void BoardView::paint_kept_background(gui::ui::Ui& ui, BoardContext const& context)
{
    wendle_ui::theme::Theme const& theme = context.theme;
    gui::Color32 const fill = wendle_ui::backdrop::fill(ui.ctx(), wendle_ui::backdrop::Surface::Page, theme.bg);
    // All that the background depends on, hashed as raw bytes: the view, the camera and the two
    // colours. A still board finds its picture under the same key; any pan or zoom makes a new
    // one.
    struct Shown {
        float x0, y0, x1, y1, cx, cy, zoom;
        gui::Color32 fill, dots;
    } const shown { rect.min.x, rect.min.y, rect.max.x, rect.max.y, camera.centre.x, camera.centre.y, camera.zoom, fill,
        theme.text_faint };
    // Padding bytes have no set value, so with them equal contents could hash differently and the
    // picture would be painted again for nothing.
    static_assert(sizeof(Shown) == 9 * 4, "no padding to hash");
    std::uint64_t const key = XXH3_64bits(&shown, sizeof shown);
    gui::Painter painter = ui.painter();
    if (m_background.paint_again(painter, key))
        return;
    // What is painted between `start` and `keep` becomes the picture that `paint_again` shows
    // under this key.
    m_background.start(painter);
    paint_background(ui, rect, camera, theme);
    m_background.keep(painter, key);
}

void BoardView::first_fit()
{
    // `show_node` sets the flag too, so a board opened at a certain card isn't moved away from it
    // by the first frame.
    if (fitted)
        return;
    fitted = true;
    fit();
}

void BoardView::clean_up()
{
    // An id may be a card's or a connection's; it goes when it is neither. Writing also ends when
    // the card is still there but no longer a text card, as after an undo.
    std::erase_if(selected, [&](std::string const& id) { return !card(id) && !edge(id); });
    if (writing) {
        Node const* written = card(*writing);
        if (!written || !std::holds_alternative<wendle_core::board::kind::Text>(written->kind))
            writing.reset();
    }
}

// Brings the kept connections up to date with the document and says whether they can be used.
// Connections that changed, or whose card did, become live: they are painted one by one while the
// rest stay in kept runs. False means that the caller must build everything again.
bool BoardView::take_touched()
{
    ConnectionLayer& layer = m_connections;
    Board const& board = m_doc->board;
    // The layer works with positions in these lists. Another address or length means that the
    // positions may no longer fit.
    bool const same_lists = layer.edges_data == board.edges.data() && layer.edges_size == board.edges.size()
        && layer.nodes_data == board.nodes.data() && layer.nodes_size == board.nodes.size();
    // Noted before any return, so the same changes aren't counted twice. That is why false can't
    // be passed over: what changed since is not reported again.
    std::optional<std::uint64_t> const seen = std::exchange(layer.seen, m_doc->version);
    if (!seen || !same_lists)
        return false;
    wendle_core::board::Touched const touched = m_doc->touched_since(*seen);
    if (touched.everything)
        return false;
    // Keeps `live` in rising order and without repeats: 5 added to 2 and 9 gives 2, 5, 9. A new
    // live connection splits a run in two, so the runs have to be painted anew.
    auto const make_live = [&](std::uint32_t at) {
        if (at >= layer.is_live.size() || layer.is_live[at])
            return;
        layer.is_live[at] = true;
        layer.live.insert(std::ranges::upper_bound(layer.live, at), at);
        layer.runs_stale = true;
    };
    // A moved or resized card bends the connections at it, so they become live though they weren't
    // changed themselves.
    for (std::string const& id : touched.cards) {
        if (auto it = layer.of_card.find(id); it != layer.of_card.end())
            std::ranges::for_each(it->second, make_live);
    }
    // The limit below is 64 live connections up to 519 in all, then an eighth: 125 of 1000. Beyond
    // it everything goes back into a single run.
    for (std::string const& id : touched.connections) {
        auto const it = std::ranges::find(board.edges, id, &Edge::id);
        if (it != board.edges.end())
            make_live(static_cast<std::uint32_t>(it - board.edges.begin()));
    }
    // Past a few, one picture of them all costs less than each on its own.
    return layer.live.size() <= std::max<std::size_t>(64, board.edges.size() / 8);
}

void BoardView::paint_connections(gui::ui::Ui& ui, BoardContext const& context)
{
    // Counted up before any route is asked for: `route` stamps routes with it, and those with an
    // older stamp count as unused at the end.
    ++m_route_frame;
    std::uint64_t const frame = m_route_frame;
    float const zoom = camera.zoom;
    if (!(zoom > 0.0f) || !std::isfinite(zoom))
        return;
    // Routes are kept in board points times zoom, and this shift takes them to the screen. With
    // the view's centre at 400, the camera at 100 and zoom 2 it is 200, so board x 100 lands at
    // 100 × 2 + 200 = 400.
    Vec2 const offset = rect.center() - camera.centre * zoom;
    std::vector<std::string_view> chosen(selected.begin(), selected.end());
    // Sorted for two reasons: the same selection made in another order gives the same key, and
    // `paint_connection_at` searches it by halves.
    std::ranges::sort(chosen);
    std::vector<Edge> const& edges = m_doc->board.edges;
    ConnectionLayer& layer = m_connections;

    // What every connection is painted under: the place on screen, the
    // colours, the fonts, the selection and the label being edited.
    XXH3_state_t* const state = XXH3_createState();
    XXH3_64bits_reset(state);
    // `pad` fills the last four bytes by name: two 8-byte numbers and seven floats make 44, which
    // the compiler would round up to 48 with bytes of no set value.
    struct Shown {
        std::uint64_t theme, fonts;
        float x, y, zoom, x0, y0, x1, y1, pad;
    } const shown { m_theme_key, reinterpret_cast<std::uintptr_t>(&context.fonts), offset.x, offset.y, zoom, rect.min.x,
        rect.min.y, rect.max.x, rect.max.y, 0.0f };
    static_assert(sizeof(Shown) == 2 * sizeof(std::uint64_t) + 8 * sizeof(float), "no padding to hash");
    XXH3_64bits_update(state, &shown, sizeof shown);
    // One byte more takes in the string's closing zero, so that the ids `ab`, `c` and `a`, `bc`
    // don't run together into the same bytes. This holds because the views cover whole strings of
    // `selected`.
    for (std::string_view const id : chosen)
        XXH3_64bits_update(state, id.data(), id.size() + 1);
    if (label && label->target.kind == LabelTarget::Kind::Connection)
        XXH3_64bits_update(state, label->target.id.data(), label->target.id.size());
    std::uint64_t const key = XXH3_64bits_digest(state);
    XXH3_freeState(state);

    // `take_touched` stands first so that it runs even when the key differs. The other way round,
    // its changes would wait and make connections live right after a full rebuild.
    bool const known = take_touched() && key == layer.key;
    if (!known) {
        // Everything again, in the board's order, and nothing live.
        ++connection_redos;
        layer.key = key;
        layer.live.clear();
        layer.is_live.assign(edges.size(), false);
        layer.of_card.clear();
        // Notes for each card which connections end at it, for `take_touched`. One that leads back
        // to its own card is listed once.
        for (std::size_t i = 0; i < edges.size(); ++i) {
            layer.of_card[edges[i].from_node].push_back(static_cast<std::uint32_t>(i));
            if (edges[i].to_node != edges[i].from_node)
                layer.of_card[edges[i].to_node].push_back(static_cast<std::uint32_t>(i));
        }
        Board const& board = m_doc->board;
        layer.edges_data = board.edges.data();
        layer.edges_size = board.edges.size();
        layer.nodes_data = board.nodes.data();
        layer.nodes_size = board.nodes.size();
        layer.runs_stale = true;
    }
    gui::Painter painter = ui.painter();
    bool const stale = std::exchange(layer.runs_stale, false);
    // One run more than there are live connections: with ten connections and 3 and 7 live, the
    // runs are 0 to 2, 4 to 6 and 8 to 9. Runs between live neighbours are empty.
    if (stale)
        layer.runs.assign(layer.live.size() + 1, gui::KeptPaint {});
    bool all_seen = true;
    std::size_t from = 0;
    for (std::size_t k = 0; k < layer.runs.size(); ++k) {
        std::size_t const to = k < layer.live.size() ? layer.live[k] : edges.size();
        gui::KeptPaint& run = layer.runs[k];
        // Under the same key the run is shown as it was, without a look at its connections.
        if (stale || !run.paint_again(painter, key)) {
            run.start(painter);
            for (std::size_t i = from; i < to; ++i)
                paint_connection_at(ui, context, i, chosen, offset);
            run.keep(painter, key);
        } else {
            all_seen = false;
        }
        // Painted between its two runs, so the connections keep the board's order where they
        // cross.
        if (k < layer.live.size())
            paint_connection_at(ui, context, to, chosen, offset);
        from = to + 1;
    }
    // A kept run's routes weren't asked for, so they'd look unused.
    if (all_seen)
        forget_routes_before(frame);
}

void BoardView::paint_connection_at(
    gui::ui::Ui& ui, BoardContext const& context, std::size_t at, std::span<std::string_view const> chosen, Vec2 offset)
{
    Edge const& edge = m_doc->board.edges[at];
    ++connections_redone;
    // None when an end's card is missing or has no finite place; the connection isn't painted
    // then.
    Route* kept = route(edge, at);
    if (!kept)
        return;
    // The bounds hold the route's points alone; the 20 screen points around them leave room for
    // what is painted beside the line. Out of view, the kept picture is let go while the route
    // stays.
    if (!kept->bounds.expand(20.0f).translate(offset).intersects(rect)) {
        kept->painted.forget();
        return;
    }
    float const zoom = camera.zoom;
    ConnectionPaint paint { context.theme, context.fonts, zoom, false, false };
    paint.selected = std::ranges::binary_search(chosen, std::string_view(edge.id));
    paint.label_edited = label && label->target.kind == LabelTarget::Kind::Connection && label->target.id == edge.id;
    // Painted again as it was while its route, look and place stay.
    EdgeLook look { edge.color, edge.label, edge.style("path"), edge.from_arrow, edge.to_arrow };
    struct Shown {
        std::uint64_t made, theme, fonts;
        float x, y, zoom;
        std::uint32_t flags;
    } const shown { kept->made, m_theme_key, reinterpret_cast<std::uintptr_t>(&context.fonts), offset.x, offset.y, zoom,
        (paint.selected ? 1u : 0u) | (paint.label_edited ? 2u : 0u) };
    static_assert(sizeof(Shown) == 3 * sizeof(std::uint64_t) + 4 * sizeof(float), "no padding to hash");
    std::uint64_t const key = XXH3_64bits(&shown, sizeof shown);
    gui::Painter painter = ui.painter();
    if (look == kept->look && kept->painted.paint_again(painter, key))
        return;
    kept->look = std::move(look);
    kept->painted.start(painter);
    // The path and its points are a member used again for each connection, which saves an
    // allocation. It must have its size first, since `transform` writes over existing points.
    m_screen_path.points.resize(kept->path.points.size());
    std::ranges::transform(kept->path.points, m_screen_path.points.begin(), [&](Pos2 p) { return p + offset; });
    m_screen_path.from_side = kept->path.from_side;
    m_screen_path.to_side = kept->path.to_side;
    paint_connection(ui, edge, m_screen_path, kept->key.method, paint, m_scratch);
    kept->painted.keep(painter, key);
}

void BoardView::trim_caches(double now)
{
    trim_card_caches(cards, notes, now);
}

void BoardView::index_claimed()
{
    // An open hash table of positions plus one, where 0 means empty. It has at least twice as many
    // slots as entries, rounded up to a power of two: three cards give 8 slots and the mask 7. So
    // a free slot is always left to end the search. With nothing claimed the table is empty and
    // the mask goes unused.
    m_claimed_slots.assign(claimed.empty() ? 0 : std::bit_ceil(claimed.size() * 2), 0);
    std::size_t const mask = m_claimed_slots.size() - 1;
    for (std::size_t i = 0; i < claimed.size(); ++i) {
        std::size_t slot = id_key(claimed[i]) & mask;
        while (m_claimed_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_claimed_slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

bool BoardView::is_claimed(std::string_view id) const
{
    if (claimed.empty())
        return false;
    // Only `show` makes `claimed`; a list changed since is looked through.
    if (m_claimed_slots.size() < claimed.size() * 2)
        return std::ranges::find(claimed, id) != claimed.end();
    std::size_t const mask = m_claimed_slots.size() - 1;
    // Walks from the id's own slot to the first empty one, the way `index_claimed` placed it. The
    // id is compared because different ids can share a slot.
    for (std::size_t slot = id_key(id) & mask; m_claimed_slots[slot] != 0; slot = (slot + 1) & mask) {
        std::size_t const at = m_claimed_slots[slot] - 1;
        if (at < claimed.size() && claimed[at] == id)
            return true;
    }
    return false;
}

// Finds a card through the index by hash, and by a walk through the list when that fails. The
// pointer leads into the document's list, so it holds until the cards are next changed.
Node const* BoardView::card(std::string_view id)
{
    std::vector<Node> const& nodes = m_doc->board.nodes;
    auto const index = [&] {
        m_node_at.clear();
        // `try_emplace` keeps the first of several cards with one id, the same one the walk at the
        // end would find.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            m_node_at.try_emplace(id_key(nodes[i].id), static_cast<std::uint32_t>(i));
        m_nodes_version = m_doc->version;
        m_nodes_data = nodes.data();
        m_nodes_size = nodes.size();
    };
    auto const look_up = [&]() -> Node const* {
        auto const at = m_node_at.find(id_key(id));
        if (at != m_node_at.end() && at->second < nodes.size() && nodes[at->second].id == id)
            return &nodes[at->second];
        return nullptr;
    };
    if (m_nodes_data != nodes.data() || m_nodes_size != nodes.size())
        index();
    // Most changes (a card moved, resized, restyled) keep every card where it
    // was: every hit is checked against the card's id, and the index is made
    // again only when one misses under a newer version.
    if (Node const* found = look_up())
        return found;
    // A miss under the version already indexed can't be cured by another index, so it goes
    // straight to the walk.
    if (m_nodes_version != m_doc->version) {
        index();
        if (Node const* found = look_up())
            return found;
    }
    // Two ids of one hash, or a board changed behind the document's back.
    auto const it = std::ranges::find(nodes, id, &Node::id);
    return it == nodes.end() ? nullptr : &*it;
}

Edge const* BoardView::edge(std::string_view id) const
{
    std::vector<Edge> const& edges = m_doc->board.edges;
    auto const it = std::ranges::find(edges, id, &Edge::id);
    return it == edges.end() ? nullptr : &*it;
}

// `hint` is where the card was last time and is checked by id before use. When the card isn't
// found it becomes the largest number, which no list reaches, so the next call searches again.
Node const* BoardView::end_card(std::string const& id, std::uint32_t& hint)
{
    std::vector<Node> const& nodes = m_doc->board.nodes;
    if (hint < nodes.size() && nodes[hint].id == id)
        return &nodes[hint];
    Node const* found = card(id);
    hint = found ? static_cast<std::uint32_t>(found - nodes.data()) : ~std::uint32_t { 0 };
    return found;
}

BoardView::Route* BoardView::route(Edge const& edge, std::optional<std::size_t> place)
{
    // A shortcut past the map for callers that know the connection's position. Connections can
    // shift in the list, so the id decides whether the slot is still the right one.
    Route* slot = place && *place < m_route_at.size() ? m_route_at[*place] : nullptr;
    if (!slot || slot->id != edge.id) {
        auto [at, fresh] = m_routes.try_emplace(edge.id);
        slot = &at->second;
        if (fresh)
            slot->id = edge.id;
        if (place) {
            if (m_route_at.size() <= *place)
                m_route_at.resize(std::max(*place + 1, m_doc->board.edges.size()), nullptr);
            m_route_at[*place] = slot;
        }
    }
    Route& kept = *slot;
    Node const* from = end_card(edge.from_node, kept.from_at);
    Node const* to = end_card(edge.to_node, kept.to_at);
    if (!from || !to || !finite_place(*from) || !finite_place(*to))
        return nullptr;
    float const z = camera.zoom;
    // Everything the route is computed from. The camera's centre is left out on purpose: a pan
    // keeps the route, a zoom makes a new one.
    RouteKey const key { place_of(*from), place_of(*to), edge.from_side, edge.to_side, geom::path_method(edge), z };
    // Stamped before the early return, or routes used again unchanged would be forgotten as
    // unused.
    kept.used = m_route_frame;
    // `made` is 0 until the route has been computed once; without this check a fresh entry whose
    // empty key happened to match would pass as finished.
    if (kept.made != 0 && kept.key == key)
        return &kept;
    auto const scaled = [z](geom::Place const& p) {
        return Rect::from_min_size({ p.x * z, p.y * z }, { p.width * z, p.height * z });
    };
    geom::edge_path_into(scaled(key.from), key.from_side, scaled(key.to), key.to_side, key.method, z, kept.path);
    kept.key = key;
    kept.bounds = Rect::nothing();
    for (Pos2 const p : kept.path.points)
        kept.bounds.extend_with(p);
    ++routes_made;
    // A number of its own for each computing, by which `paint_connection_at` knows its picture is
    // out of date.
    kept.made = routes_made;
    return &kept;
}

void BoardView::forget_routes_before(std::uint64_t mark)
{
    // Only worth a walk once routes of connections that went are piling up.
    if (m_routes.size() <= m_doc->board.edges.size())
        return;
    std::erase_if(m_routes, [&](auto const& entry) { return entry.second.used < mark; });
    // These are pointers to entries of `m_routes`, and some may just have been erased. `route`
    // fills them in again.
    m_route_at.clear();
}

std::optional<EdgePath> BoardView::path(Rect const& view, Edge const& edge)
{
    Route const* kept = route(edge);
    if (!kept)
        return std::nullopt;
    // The same shift as in `paint_connections`, but for the view passed in, so the points fit what
    // is on screen. The caller gets its own copy, which a later route can't change.
    Vec2 const offset = view.center() - camera.centre * camera.zoom;
    EdgePath out { {}, kept->path.from_side, kept->path.to_side };
    out.points.reserve(kept->path.points.size());
    for (Pos2 const p : kept->path.points)
        out.points.push_back(p + offset);
    return out;
}

void BoardView::edit(std::string_view id)
{
    // Cards are looked for before connections. A text card opens for writing unless a drawer
    // claimed it, a group opens its label, and other kinds do nothing.
    if (Node const* node = card(id)) {
        if (std::holds_alternative<wendle_core::board::kind::Text>(node->kind)) {
            if (!is_claimed(id))
                start_writing(id);
        } else if (std::holds_alternative<wendle_core::board::kind::Group>(node->kind)) {
            rename(LabelTarget { LabelTarget::Kind::Group, std::string(id) });
        }
        return;
    }
    if (edge(id))
        rename(LabelTarget { LabelTarget::Kind::Connection, std::string(id) });
}

void BoardView::undo()
{
    // Writing ends and an open label is stored first, so when the label was changed, that change
    // is the latest one and the one undone.
    writing.reset();
    commit_label();
    (void)m_doc->undo_last();
}

void BoardView::redo()
{
    writing.reset();
    commit_label();
    (void)m_doc->redo_last();
}

bool BoardView::has_focus(gui::context::Context& ctx) const
{
    return gui::has_focus(ctx, m_id);
}

void BoardView::focus(gui::context::Context& ctx) const
{
    gui::request_focus(ctx, m_id);
}

void BoardView::set_tool(std::uint8_t number)
{
    // Numbers past the last tool are ignored; `tool_tip` and `toolbar` rely on the tool being an
    // index into their table.
    if (number <= static_cast<std::uint8_t>(BoardTool::Arrow))
        tool = static_cast<BoardTool>(number);
}

bool BoardView::show_node(std::string_view id)
{
    Node const* node = card(id);
    if (!node)
        return false;
    // Moves the camera's centre to the middle of the card and keeps the zoom. `fitted` stops the
    // first frame from fitting the whole board over it.
    camera.centre = Pos2 { node->x + node->width / 2.0f, node->y + node->height / 2.0f };
    fitted = true;
    selected = { node->id };
    return true;
}

void BoardView::start_writing(std::string_view id)
{
    // A card's text and a label aren't edited at once: this stores the label, and `rename` ends
    // the writing.
    commit_label();
    selected = { std::string(id) };
    writing = std::string(id);
    writing_frames = 0;
    writing_merged = false;
}

void BoardView::commit_label()
{
    // Taken out first, so the edit is over whichever way the method ends, also when its group or
    // connection is gone.
    std::optional<LabelEdit> const edit = std::exchange(label, std::nullopt);
    if (!edit)
        return;
    std::string_view const text = wendle_shared::utf8::trim(edit->text);
    // Text of nothing but blanks removes the label; an empty one isn't stored.
    std::optional<std::string> const wanted = text.empty() ? std::nullopt : std::optional<std::string>(text);
    Board& board = m_doc->board;
    if (edit->target.kind == LabelTarget::Kind::Group) {
        auto it = std::ranges::find_if(board.nodes, [&](Node const& n) {
            return n.id == edit->target.id && std::holds_alternative<wendle_core::board::kind::Group>(n.kind);
        });
        // An unchanged label returns before `change`, so opening and closing it doesn't count as a
        // change to the document.
        if (it == board.nodes.end() || std::get<wendle_core::board::kind::Group>(it->kind).label == wanted)
            return;
        // A position, not the iterator, as `change` hands back the board to write to and the old
        // iterator may not fit it.
        std::size_t const at = static_cast<std::size_t>(it - board.nodes.begin());
        std::get<wendle_core::board::kind::Group>(
            m_doc->change(wendle_core::board::Merge::No, wendle_core::board::Touched::of_card(edit->target.id))
                .nodes[at]
                .kind)
            .label
            = wanted;
        return;
    }
    auto it = std::ranges::find(board.edges, edit->target.id, &Edge::id);
    if (it == board.edges.end() || it->label == wanted)
        return;
    std::size_t const at = static_cast<std::size_t>(it - board.edges.begin());
    m_doc->change(wendle_core::board::Merge::No, wendle_core::board::Touched::of_connection(edit->target.id))
        .edges[at]
        .label
        = wanted;
}

void BoardView::rename(LabelTarget const& target)
{
    writing.reset();
    // Before the label is read below, so that renaming the same thing again starts from the text
    // just stored.
    commit_label();
    std::optional<std::string> current;
    if (target.kind == LabelTarget::Kind::Group) {
        Node const* node = card(target.id);
        auto const* group = node ? std::get_if<wendle_core::board::kind::Group>(&node->kind) : nullptr;
        if (!group)
            return;
        current = group->label;
    } else {
        Edge const* found = edge(target.id);
        if (!found)
            return;
        current = found->label;
    }
    label = LabelEdit { current.value_or(""), target, 0 };
}

} // namespace wendle_editor::board
