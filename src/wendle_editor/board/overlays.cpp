// What the board draws above its cards: selection outlines, handles,
// connection dots and the gesture's preview; the tool bar on top, the bar of
// plugin buttons and zoom at the bottom right; sidebar drops; the cursor.

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "gui/interact.hpp"
#include "gui/painter.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/sidebar/drag.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_editor::board {

using gui::Color32;
using gui::CornerRadius;
using gui::Stroke;
using gui::StrokeKind;
using gui::output::CursorIcon;
using wendle_core::board::Node;
using wendle_ui::icons::Icon;
namespace kind = wendle_core::board::kind;
using geom::card_screen;
using geom::is_group;
using geom::listed;

namespace {

    // Room for the five buttons `toolbar` lays out: 4 before the first, steps of 32 with buttons
    // 30 wide, so the fifth ends at 4 + 4 × 32 + 30 = 162, and 4 after it make 166. Another entry
    // in `TOOLS` needs 32 more here.
    constexpr Vec2 TOOLBAR_SIZE { 166.0f, 38.0f };
    constexpr float TOOLBAR_TOP = 12.0f;
    // The width without tray buttons: 4 of padding, the `ZOOM_WIDTHS` (30 + 54 + 30 + 30 = 144)
    // and 4 more of padding. It has to change together with that list, or the last item runs past
    // the bar's edge.
    constexpr float BOTTOM_BAR_WIDTH = 152.0f;
    constexpr float BOTTOM_BAR_HEIGHT = 30.0f;
    constexpr float BOTTOM_BAR_MARGIN = 14.0f;
    constexpr float TRAY_ITEM = 30.0f;
    // In painting order: zoom out, the percentage, zoom in, fit. `bottom_bar` picks them by index.
    constexpr float ZOOM_WIDTHS[] = { 30.0f, 54.0f, 30.0f, 30.0f };
    // Radii in screen points, not scaled by the zoom, so the dots stay as easy to hit on a board
    // seen from afar. The larger one marks the dot a press or a drop would take.
    constexpr float DOT = 5.0f;
    constexpr float DOT_HOT = 6.5f;

    struct ToolLook {
        std::string_view command;
        std::string_view tip;
        Icon icon;
    };
    // The order must be that of `BoardTool`: `tool_tip` and `toolbar` turn an index into a tool
    // and back by a plain cast, so an entry out of place would show one tool's icon and tip and
    // choose another.
    constexpr ToolLook TOOLS[] = {
        { "board.tool.select", "Select and move", Icon::Pointer },
        { "board.tool.hand", "Pan (or hold Space)", Icon::Pan },
        { "board.tool.text", "Text card: drag it out, or click", Icon::Type },
        { "board.tool.group", "Group: drag it out, or click", Icon::Group },
        { "board.tool.arrow", "Arrow: drag from one card to another", Icon::Connector },
    };

    void paint_icon(gui::painter::Painter& painter, wendle_ui::theme::Theme const& theme, Icon const& icon,
        Rect const& item, Color32 colour)
    {
        theme.icon_pack.paint_up_to(
            painter, icon, Rect::from_center_size(item.center(), { 16.0f, 16.0f }), colour, 18.0f, 20.0f);
    }

    // Paints the four connection dots of a card given in screen points. With no `hot` side the
    // comparison fails for all four and they get the small radius.
    void paint_dots(
        gui::painter::Painter& painter, Rect const& card, Color32 bg, Color32 stroke, std::optional<Side> hot)
    {
        for (Side const side : { Side::Top, Side::Right, Side::Bottom, Side::Left })
            painter.circle(geom::anchor(card, side), side == hot ? DOT_HOT : DOT, bg, Stroke { 1.5f, stroke });
    }

    // Opposite handles share a cursor, since they stretch the card along the same line: top right
    // and bottom left both show the rising diagonal.
    CursorIcon resize_cursor(ResizeHandle handle)
    {
        switch (handle) {
        case ResizeHandle::Top:
        case ResizeHandle::Bottom:
            return CursorIcon::ResizeVertical;
        case ResizeHandle::Right:
        case ResizeHandle::Left:
            return CursorIcon::ResizeHorizontal;
        case ResizeHandle::TopRight:
        case ResizeHandle::BottomLeft:
            return CursorIcon::ResizeNeSw;
        case ResizeHandle::TopLeft:
        case ResizeHandle::BottomRight:
            return CursorIcon::ResizeNwSe;
        }
        // Reached by a value outside the enumerators alone; the switch has no default so that the
        // compiler can warn of a handle it misses.
        return CursorIcon::Default;
    }

    // The rest of `path` below `root`, compared part by part; none when it
    // doesn't lie under it.
    std::optional<std::filesystem::path> below(std::filesystem::path const& path, std::filesystem::path const& root)
    {
        // Parts are compared whole, so `/vault2/a.md` isn't below `/vault`, though the text begins
        // alike. For `/vault/sub/a.md` and `/vault` the rest is `sub/a.md`; for the root itself it
        // is an empty path, not none, which the caller must check apart. Nothing is resolved: `..`
        // and links count as ordinary parts.
        auto p = path.begin();
        for (auto r = root.begin(); r != root.end(); ++r, ++p) {
            // A root written `/vault/` ends in an empty part, which would match no part of the
            // path and make everything seem to lie outside.
            if (r->empty() && std::next(r) == root.end())
                break; // the root's trailing separator
            if (p == path.end() || *r != *p)
                return std::nullopt;
        }
        std::filesystem::path rest;
        for (; p != path.end(); ++p)
            rest /= *p;
        return rest;
    }

    // Two opposite corners are enough for upright rectangles. Both bars use this to stay away
    // altogether when the view is too small to hold them whole.
    bool inside(Rect const& outer, Rect const& inner)
    {
        return outer.contains(inner.min) && outer.contains(inner.max);
    }

    /// Where a card of `size` dropped from the sidebar centred on `at` lands:
    /// a note's card is large, and where it was let go is seldom clear of
    /// the cards around, so it moves right past each card it would lie on, a
    /// gap from it. Groups hold cards and don't count.
    Pos2 clear_of_cards(std::vector<Node> const& nodes, Pos2 at, Vec2 size)
    {
        // With a card from x 0 to 100 and a new one 320 wide dropped at x 50, the centre moves to
        // 100 + 20 + 160 = 280, so its left edge is at 120. The card is widened by 19.5 and not
        // 20, to 119.5 here, so that a neighbour exactly one gap away no longer counts as covered.
        constexpr float GAP = 20.0f;
        // A move goes to the right, so a card once passed isn't met again and as many moves as
        // there are cards are enough. The limit also ends the loop when coordinates are so large
        // that rounding swallows the gap.
        for (std::size_t moves = 0; moves <= nodes.size(); ++moves) {
            Rect const wanted = Rect::from_center_size(at, size);
            auto const covered = std::ranges::find_if(nodes, [&](Node const& node) {
                return !is_group(node)
                    && Rect::from_min_size({ node.x, node.y }, { node.width, node.height })
                           .expand(GAP - 0.5f)
                           .intersects(wanted);
            });
            if (covered == nodes.end())
                break;
            // The height stays as dropped; just x changes, to half the new card's width beyond the
            // gap, because `at` is its centre.
            at.x = covered->x + covered->width + GAP + size.x / 2.0f;
        }
        return at;
    }

} // namespace

Rect toolbar_rect(Rect const& view)
{
    return Rect::from_min_size({ view.center().x - TOOLBAR_SIZE.x / 2.0f, view.min.y + TOOLBAR_TOP }, TOOLBAR_SIZE);
}

Rect bottom_bar_rect(Rect const& view, std::size_t tray_buttons)
{
    // Two tray buttons give 152 + 60 + 9 = 221. The 9 is the room of the dividing line, which
    // `bottom_bar` steps over after the last tray button; without a tray both are left out.
    float const width
        = BOTTOM_BAR_WIDTH + (tray_buttons > 0 ? TRAY_ITEM * static_cast<float>(tray_buttons) + 9.0f : 0.0f);
    // The bottom right corner is the fixed one, so the bar grows to the left and the zoom items
    // keep their place when tray buttons come or go.
    Pos2 const max { view.max.x - BOTTOM_BAR_MARGIN, view.max.y - BOTTOM_BAR_MARGIN };
    return Rect::from_min_max({ max.x - width, max.y - BOTTOM_BAR_HEIGHT }, max);
}

std::string tool_tip(
    BoardTool which, wendle_ui::keymap::Keymap const* keymap, wendle_ui::commands::CommandRegistry const* commands)
{
    ToolLook const& look = TOOLS[static_cast<std::size_t>(which)];
    std::string tip(look.tip);
    // The shortcut is looked up by the tool's command name, so the tip follows the keymap in use.
    // Without a keymap, a registry or a bound key the tip is the plain text.
    if (keymap && commands) {
        if (std::optional<wendle_ui::keymap::Shortcut> const keys = keymap->get(*commands, look.command))
            tip += "   " + wendle_ui::keymap::format(*keys);
    }
    return tip;
}

std::string zoom_percent(float zoom)
{
    // Rounded to whole percent: 1.25 gives `125%` and 0.333 gives `33%`. The cast to double keeps
    // the multiplication from adding float rounding of its own.
    return fmt::format("{:.0f}%", static_cast<double>(zoom) * 100.0);
}

void BoardView::paint_overlays(gui::ui::Ui& ui, BoardContext const& context, BoardOutput&)
{
    wendle_ui::theme::Theme const& theme = context.theme;
    gui::painter::Painter painter = ui.painter();
    float const zoom = camera.zoom;
    // Written as a negation so that a zoom that is not a number stops here too; a plain `zoom <=
    // 0` would let it through. The clamps further down also need a positive zoom to have their
    // bounds in order.
    if (!(zoom > 0.0f) || !std::isfinite(zoom))
        return;
    float const radius = card_radius(zoom);
    std::vector<Node> const& nodes = m_doc->board.nodes;
    auto const* marquee = gesture ? std::get_if<gesture::Marquee>(&*gesture) : nullptr;
    auto const* connect = gesture ? std::get_if<gesture::Connect>(&*gesture) : nullptr;
    // The gesture keeps its two ends in board points and they are turned into screen points anew
    // here, so the frame stays on the same cards when the camera moves during the drag.
    // `from_two_pos` puts the corners in order, whichever way it was drawn.
    std::optional<Rect> const marquee_rect = marquee
        ? std::optional(Rect::from_two_pos(camera.to_screen(rect, marquee->from), camera.to_screen(rect, marquee->to)))
        : std::nullopt;
    // The card being written in gets no outline and no dots.
    auto const written = [&](Node const& node) { return writing && *writing == node.id; };

    for (Node const& node : nodes) {
        if (written(node))
            continue;
        Rect const screen = card_screen(camera, rect, node);
        // A card the marquee touches looks selected during the drag already, though `selected`
        // isn't changed here. Touching is enough; the card needn't lie inside.
        if (listed(selected, node.id) || (marquee_rect && screen.intersects(*marquee_rect)))
            painter.rect_stroke(
                screen.expand(1.0f), CornerRadius::same(radius), Stroke { 2.0f, theme.accent }, StrokeKind::Outside);
    }

    // None when the one selected id belongs to a connection, since `card` looks among the cards
    // alone. Handles are for a single card, so two or more selected show outlines without them.
    Node const* single = selected.size() == 1 ? card(selected.front()) : nullptr;
    if (single && !writing) {
        Rect const screen = card_screen(camera, rect, *single);
        // Squares of 7 screen points centred on the corners, whatever the zoom.
        for (Pos2 const corner : { screen.left_top(), screen.right_top(), screen.left_bottom(), screen.right_bottom() })
            painter.rect(Rect::from_center_size(corner, { 7.0f, 7.0f }), CornerRadius::same(2.0f), theme.bg,
                Stroke { 1.5f, theme.accent }, StrokeKind::Inside);
    }

    std::optional<Pos2> const at = ui.ctx().input().pointer.latest_pos;
    Node const* dotted = nullptr;
    // With no gesture the hovered card has the dots, before the selected one; while a connection
    // is drawn, the card it starts from has them. Any other gesture shows none.
    if (!gesture)
        dotted = hovered ? card(*hovered) : single;
    else if (connect)
        dotted = card(connect->from_id);
    if (dotted && !written(*dotted)) {
        std::optional<Side> hot;
        if (at && rect.contains(*at)) {
            // The hit belongs to whichever card the pointer was found on, so its id is compared
            // before its side is used; otherwise the dots of the selected card could light up for
            // another card's hit.
            if (auto const* dot = std::get_if<hit::Dot>(&m_frame_hit); dot && dot->id == dotted->id)
                hot = dot->side;
        }
        paint_dots(painter, card_screen(camera, rect, *dotted), theme.bg, theme.accent, hot);
    }
    if (connect) {
        // While a connection is being drawn, the other cards in view offer faint dots as places to
        // end it. The one under the pointer gets them in full colour, with the side nearest to the
        // pointer enlarged. Groups and the starting card are left out.
        Color32 const faint = wendle_ui::theme::scaled(theme.accent, 0.4f);
        for (Node const& node : nodes) {
            if (is_group(node) || node.id == connect->from_id)
                continue;
            Rect const screen = card_screen(camera, rect, node);
            if (!screen.intersects(rect))
                continue;
            if (at && screen.contains(*at))
                paint_dots(painter, screen, theme.bg, theme.accent, geom::nearest_side(screen, *at));
            else
                paint_dots(painter, screen, theme.bg, faint, std::nullopt);
        }
    }

    if (marquee_rect) {
        painter.rect(*marquee_rect, CornerRadius::same(2.0f), wendle_ui::theme::scaled(theme.accent, 0.08f),
            Stroke { 1.0f, wendle_ui::theme::scaled(theme.accent, 0.8f) }, StrokeKind::Inside);
    } else if (connect) {
        // The starting card may be gone from the board by now; the preview is then left out.
        if (Node const* from = card(connect->from_id)) {
            Pos2 const start = geom::anchor(card_screen(camera, rect, *from), connect->from_side);
            Vec2 const direction = geom::normal(connect->from_side);
            Pos2 const end = camera.to_screen(rect, connect->to);
            Vec2 const span = end - start;
            float const d = std::sqrt(span.x * span.x + span.y * span.y);
            // The curve's pull away from the card: two fifths of the distance, kept between 24 and
            // 160 board points. At zoom 1 a distance of 100 gives 40, one of 20 gives 24 and not
            // 8, and one of 500 gives 160 and not 200.
            float const c = std::clamp(0.4f * d, 24.0f * zoom, 160.0f * zoom);
            // The first control point lies straight out from the starting side, so the curve
            // leaves the card at a right angle. The last two points are both the end, since no
            // side is chosen there yet. The line is 2 wide at zoom 1, with 1.2 and 3.5 as limits.
            painter.add(gui::shape::CubicBezierShape { { start, start + direction * c, end, end }, false,
                Color32::TRANSPARENT, Stroke { std::clamp(2.0f * zoom, 1.2f, 3.5f), theme.accent } });
            painter.circle_filled(end, DOT, theme.accent);
        }
    } else if (auto const* out = gesture ? std::get_if<gesture::DrawOut>(&*gesture) : nullptr) {
        Rect const spanned = Rect::from_two_pos(camera.to_screen(rect, out->from), camera.to_screen(rect, out->to));
        if (out->tool == BoardTool::Group) {
            // The first corner comes again at the end to close the outline, as the dashed line
            // runs from point to point.
            Pos2 const corners[] = { spanned.left_top(), spanned.right_top(), spanned.right_bottom(),
                spanned.left_bottom(), spanned.left_top() };
            painter.dashed_line(corners, Stroke { 1.5f, theme.accent }, 6.0f, 4.0f);
        } else {
            painter.rect(spanned, CornerRadius::same(radius), wendle_ui::theme::scaled(theme.accent, 0.08f),
                Stroke { 1.5f, theme.accent }, StrokeKind::Inside);
        }
    }
}

void BoardView::toolbar(gui::ui::Ui& ui, BoardContext const& context)
{
    // Cleared before the early return, so that a view grown too small for the bar doesn't keep
    // last frame's answer. `bottom_bar` can set the flag but doesn't clear it, so this has to run
    // first.
    m_over_bars = false;
    Rect const bar = toolbar_rect(rect);
    if (!inside(rect, bar))
        return;
    gui::Context& ctx = ui.ctx();
    wendle_ui::theme::Theme const& theme = context.theme;
    gui::painter::Painter painter = ui.painter();
    wendle_ui::widgets::Kit const kit { theme, context.fonts };
    painter.rect(bar, CornerRadius::same(10.0f), theme.raised, Stroke { 1.0f, theme.border }, StrokeKind::Inside);
    gui::Id const tools = gui::id::child(m_id, "tools");
    for (std::size_t t = 0; t < std::size(TOOLS); ++t) {
        float const left = bar.min.x + 4.0f + 32.0f * static_cast<float>(t);
        Rect const button = Rect::from_min_max({ left, bar.min.y + 4.0f }, { left + 30.0f, bar.min.y + 34.0f });
        gui::Response const response = gui::interact(ctx, button, gui::id::child(tools, t), gui::Sense::click_only());
        (void)wendle_ui::widgets::Tip::tip(
            response, kit, tool_tip(static_cast<BoardTool>(t), context.keymap, context.commands));
        // Read before the click below is handled, so a button just clicked is painted as hovered
        // in this frame and as chosen from the next.
        bool const current = static_cast<std::size_t>(tool) == t;
        Color32 colour = theme.text_muted;
        if (current) {
            painter.rect_filled(button, CornerRadius::same(6.0f), theme.accent_soft);
            colour = theme.accent;
        } else if (response.hovered) {
            painter.rect_filled(button, CornerRadius::same(6.0f), theme.hover);
            colour = theme.heading;
        }
        paint_icon(painter, theme, TOOLS[t].icon, button, colour);
        if (response.hovered)
            ctx.set_cursor_icon(CursorIcon::PointingHand);
        if (response.clicked()) {
            tool = static_cast<BoardTool>(t);
            // Brings the keyboard focus to the board's own id, so keys go to the board after a
            // click on a button.
            focus(ctx);
        }
    }
    // The whole bar counts, the gaps between buttons too. `cursor` leaves the pointer alone while
    // this is set.
    if (std::optional<Pos2> const at = ctx.input().pointer.latest_pos; at && bar.contains(*at))
        m_over_bars = true;
}

void BoardView::bottom_bar(gui::ui::Ui& ui, BoardContext const& context)
{
    std::span<TrayButton const> const tray = context.tray;
    Rect const bar = bottom_bar_rect(rect, tray.size());
    if (!inside(rect, bar))
        return;
    gui::Context& ctx = ui.ctx();
    wendle_ui::theme::Theme const& theme = context.theme;
    gui::painter::Painter painter = ui.painter();
    wendle_ui::widgets::Kit const kit { theme, context.fonts };
    painter.rect(bar, CornerRadius::same(8.0f), theme.raised, Stroke { 1.0f, theme.border }, StrokeKind::Inside);
    if (std::optional<Pos2> const at = ctx.input().pointer.latest_pos; at && bar.contains(*at))
        m_over_bars = true;

    // The left edge of the next item. `item` moves it on with every call, so the order of the
    // calls is the order on screen.
    float x = bar.min.x + 4.0f;
    // Takes the next `width` points of the bar, handles the pointer there and paints the hover
    // background. This comes before the caller's icon or text, which would otherwise be covered.
    auto item = [&](float width, gui::Id id) {
        Rect const place = Rect::from_min_max({ x, bar.min.y + 3.0f }, { x + width, bar.min.y + 27.0f });
        x += width;
        gui::Response const response = gui::interact(ctx, place, id, gui::Sense::click_only());
        if (response.hovered) {
            painter.rect_filled(place, CornerRadius::same(6.0f), theme.hover);
            ctx.set_cursor_icon(CursorIcon::PointingHand);
        }
        return response;
    };
    // A function and not a value, as it depends on each item's own response.
    auto colour_of = [&](gui::Response const& response) { return response.hovered ? theme.heading : theme.text_muted; };

    gui::Id const tray_id = gui::id::child(m_id, "tray");
    for (std::size_t i = 0; i < tray.size(); ++i) {
        TrayButton const& button = tray[i];
        gui::Response const response = item(TRAY_ITEM, gui::id::child(tray_id, i));
        (void)wendle_ui::widgets::Tip::tip(response, kit, button.tip);
        paint_icon(painter, theme, button.icon, response.rect, colour_of(response));
        // The last field is true for a click with the secondary button. The click is put aside
        // here, and `show` hands it out at the end of the same frame.
        if (response.clicked() || response.secondary_clicked())
            tray_click = TrayClick { button.plugin, button.id, !response.clicked() };
    }
    if (!tray.empty()) {
        // The line stands 4 points into the 9 that `bottom_bar_rect` adds for it; the two numbers
        // must stay alike.
        painter.vline(x + 4.0f, bar.min.y + 8.0f, bar.max.y - 8.0f, Stroke { 1.0f, theme.border });
        x += 9.0f;
    }

    gui::Id const zoom_id = gui::id::child(m_id, "zoom-control");
    // The zoom this frame was painted with. The clicks further down work from it, not from
    // `camera.zoom`, which they change.
    float const zoom = camera.zoom;
    // A bare 0 is also a null pointer constant, and `child` takes text as well as numbers; the
    // typed zero can mean the number alone.
    gui::Response const out = item(ZOOM_WIDTHS[0], gui::id::child(zoom_id, std::uint64_t { 0 }));
    (void)wendle_ui::widgets::Tip::tip(out, kit, "Zoom out");
    paint_icon(painter, theme, Icon::Minus, out.rect, colour_of(out));

    std::string const percent = zoom_percent(zoom);
    gui::Response const reset = item(ZOOM_WIDTHS[1], gui::id::child(zoom_id, 1));
    // The percentage is painted as a galley and not by a widget, so its role and name are given to
    // accessibility tools by hand.
    gui::describe(reset, gui::accessibility::Role::Button, std::nullopt, percent);
    wendle_ui::GalleyRef const galley
        = wendle_ui::styled_label(ui, context.fonts, percent, 12.0f, 550.0f, ZOOM_WIDTHS[1], colour_of(reset), false);
    painter.galley(reset.rect.center() - galley->size() * 0.5f, galley, colour_of(reset));

    gui::Response const in = item(ZOOM_WIDTHS[2], gui::id::child(zoom_id, 2));
    (void)wendle_ui::widgets::Tip::tip(in, kit, "Zoom in");
    paint_icon(painter, theme, Icon::Plus, in.rect, colour_of(in));

    Camera const all = fitted_camera();
    Vec2 const apart = all.centre - camera.centre;
    // Close enough to count as fitted: less than half a percent of zoom and less than one board
    // point between the centres. Exact equality would fail on small rounding differences.
    bool const already = std::abs(all.zoom - zoom) < 0.005f && std::sqrt(apart.x * apart.x + apart.y * apart.y) < 1.0f;
    gui::Response const fit_item = item(ZOOM_WIDTHS[3], gui::id::child(zoom_id, 3));
    // When fitting would zoom out, from 1 to 0.5 say, the tip is "Show everything"; when it would
    // zoom in, or move the view at the same zoom, it is "Fill the view". The icon below follows
    // the same choice.
    std::string_view const fit_tip = already ? "Everything's in view"
        : all.zoom < zoom                    ? "Show everything"
                                             : "Fill the view";
    (void)wendle_ui::widgets::Tip::tip(fit_item, kit, fit_tip);
    paint_icon(painter, theme, all.zoom < zoom || already ? Icon::Fit : Icon::FitOut, fit_item.rect,
        already ? theme.accent : colour_of(fit_item));

    // Clicks are applied after all items are painted, so the bar agrees with the board already
    // drawn in this frame. 0.8 and 1.25 undo each other: 1 goes to 0.8 and back to 1, except where
    // a limit cuts a step short, as 0.12 × 0.8 = 0.096 becomes 0.1.
    if (out.clicked())
        camera.zoom = std::clamp(zoom * 0.8f, 0.1f, 2.5f);
    if (reset.clicked())
        camera.zoom = 1.0f;
    if (in.clicked())
        camera.zoom = std::clamp(zoom * 1.25f, 0.1f, 2.5f);
    if (fit_item.clicked())
        camera = all;
}

void BoardView::drops(gui::ui::Ui& ui, BoardContext const& context, BoardOutput& out)
{
    gui::Context& ctx = ui.ctx();
    std::optional<Pos2> const at = ctx.input().pointer.latest_pos;
    if (!at || !rect.contains(*at))
        return;
    wendle_ui::theme::Theme const& theme = context.theme;
    gui::painter::Painter painter = ui.painter();
    auto highlight_view = [&] {
        painter.rect_stroke(
            rect.shrink(2.0f), CornerRadius::same(6.0f), Stroke { 2.0f, theme.accent }, StrokeKind::Inside);
    };
    // With no link from the sidebar, files hovering over the window still get the view's
    // highlight, but nothing is taken in here.
    if (!wendle_ui::sidebar::carried_link(ctx)) {
        if (!ctx.input().hovered_files().empty())
            highlight_view();
        return;
    }
    // Cards are stored in board points, so the pointer is turned into those once and not every
    // card into screen points.
    Pos2 const point = camera.to_board(rect, *at);
    std::vector<Node> const& nodes = m_doc->board.nodes;
    Node const* target = nullptr;
    // From the back, so that of overlapping cards the one later in the list is met first. The
    // first card under the pointer ends the search even when it can't take a link, so a card
    // covered by it isn't written to; the drop then makes a new card.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (is_group(*it))
            continue;
        if (!(point.x >= it->x && point.x <= it->x + it->width && point.y >= it->y && point.y <= it->y + it->height))
            continue;
        // A link can go into a note's file, or into a text card that no drawer has claimed. Other
        // files and kinds leave `target` empty.
        if (auto const* file = std::get_if<kind::File>(&it->kind)) {
            if (wendle_core::vault::is_note(std::filesystem::path(file->file)))
                target = &*it;
        } else if (std::holds_alternative<kind::Text>(it->kind) && !listed(claimed, it->id)) {
            target = &*it;
        }
        break;
    }
    if (target)
        painter.rect_stroke(card_screen(camera, rect, *target).expand(2.0f),
            CornerRadius::same(card_radius(camera.zoom)), Stroke { 2.0f, theme.accent }, StrokeKind::Outside);
    else
        highlight_view();
    ctx.set_cursor_icon(CursorIcon::Grabbing);
    // Tells `cursor`, which runs next, to leave the grabbing hand. `show` clears it just before
    // calling this, so it holds for one frame.
    m_dropping = true;
    // Up to here it was a preview; the rest runs in the frame in which a pointer button is let go.
    if (!std::ranges::any_of(ctx.input().pointer.released, [](bool up) { return up; }))
        return;
    // Taking the link ends the drag. From here a return without a change means that the drop is
    // dismissed.
    std::optional<wendle_ui::sidebar::LinkDrag> const link = wendle_ui::sidebar::take_link(ctx);
    if (!link)
        return;
    ctx.request_repaint();
    if (target) {
        // A copy, because `change` below may move the cards and `target` with them. The index
        // taken further down serves the same end.
        std::string const id = target->id;
        // The card is open for writing, so the link goes in through the writer and not into the
        // stored text behind it.
        if (writing && *writing == id) {
            write_in_card(link->text);
            return;
        }
        // The note's file isn't written here: its path and the link's text go out in `out.append`
        // for the caller. Without a vault folder there is no full path and nothing happens.
        if (auto const* file = std::get_if<kind::File>(&target->kind)) {
            if (context.vault_folder)
                out.append = Append { *context.vault_folder / file->file, link->text };
            return;
        }
        std::size_t const index = static_cast<std::size_t>(target - nodes.data());
        Node& changed
            = m_doc->change(wendle_core::board::Merge::No, wendle_core::board::Touched::of_card(id)).nodes[index];
        std::string& text = std::get<kind::Text>(changed.kind).text;
        // The link gets a line of its own: after `a` comes a line break first, after `a` with a
        // break no second one, and in an empty card the link stands alone.
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += link->text;
        selected = { id };
        return;
    }
    if (!context.vault_folder)
        return;
    // A file card stores its path relative to the vault, so something from outside it, or the
    // vault folder itself, can't become one.
    std::optional<std::filesystem::path> const rest = below(link->path, *context.vault_folder);
    if (!rest || rest->empty())
        return;
    std::error_code error;
    // This form reports trouble through `error` and doesn't throw. A path that can't be checked
    // counts as no folder and goes on as a file.
    if (std::filesystem::is_directory(link->path, error))
        return;
    // With forward slashes on every platform, so the board reads the same wherever it is opened.
    std::string const relative = wendle_fs::text::lossy(rest->generic_string());
    Vec2 size { 320.0f, 100.0f };
    if (wendle_core::vault::is_note(link->path)) {
        size = { 400.0f, 400.0f };
    } else if (wendle_core::markdown::is_image_path(relative)) {
        size = { 360.0f, 270.0f };
        wendle_ui::images::Folder const base
            = context.board_folder ? wendle_ui::images::Folder(*context.board_folder) : std::nullopt;
        wendle_ui::images::Shown const shown
            = context.images.get_with(relative, base, wendle_ui::images::Folder(*context.vault_folder));
        // The height follows the picture's shape at a width of 360: 800 by 600 gives 270, 1000 by
        // 4000 would give 1440 and is cut to 900, 1000 by 100 would give 36 and is raised to 60. A
        // picture not ready yet keeps 270. The width is checked because it is divided by.
        if (auto const* ready = std::get_if<wendle_ui::images::shown::Ready>(&shown); ready && ready->size.x > 0.0f)
            size.y = std::clamp(std::round(360.0f * ready->size.y / ready->size.x), 60.0f, 900.0f);
    }
    (void)add_file(relative, clear_of_cards(m_doc->board.nodes, point, size), size);
}

void BoardView::cursor(gui::ui::Ui& ui)
{
    gui::Context& ctx = ui.ctx();
    std::optional<Pos2> const at = ctx.input().pointer.latest_pos;
    // Runs last, since the bars and `drops` set the two flags and cursors of their own, which this
    // would overwrite.
    if (m_dropping || m_over_bars || !at || !rect.contains(*at))
        return;
    if (writing) {
        if (Node const* node = card(*writing); node && card_screen(camera, rect, *node).contains(*at))
            return;
    }
    CursorIcon icon = CursorIcon::Default;
    if (!gesture) {
        // While a card or a label is being written, Space is a character and not the hand.
        bool const space = ctx.input().key_down(gui::input::Key::Space) && !writing && !label;
        if (space || tool == BoardTool::Hand)
            icon = CursorIcon::Grab;
        else if (tool != BoardTool::Select || std::holds_alternative<hit::Dot>(m_frame_hit))
            icon = CursorIcon::Crosshair;
        else if (auto const* handle = std::get_if<hit::Handle>(&m_frame_hit))
            icon = resize_cursor(handle->handle);
    } else {
        // The kind of gesture decides, not what lies under the pointer, so the cursor stays steady
        // when a drag runs over other cards. `decay_t` takes the const reference off the type;
        // without it none of the comparisons would hold.
        icon = std::visit(
            [](auto const& g) {
                using G = std::decay_t<decltype(g)>;
                if constexpr (std::is_same_v<G, gesture::Pan> || std::is_same_v<G, gesture::Move>)
                    return CursorIcon::Grabbing;
                else if constexpr (std::is_same_v<G, gesture::Marquee>)
                    return CursorIcon::Default;
                else if constexpr (std::is_same_v<G, gesture::Resize>)
                    return resize_cursor(g.handle);
                else
                    return CursorIcon::Crosshair;
            },
            *gesture);
    }
    ctx.set_cursor_icon(icon);
}

} // namespace wendle_editor::board
