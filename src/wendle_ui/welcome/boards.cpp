/*
 * Paints one moment of an animated board from the time alone: nothing is kept between calls, so
 * each `t` can be painted on its own. The card rectangles are worked out first and the connections
 * take their ends from them, which is how the lines follow the card being dragged. Painting order
 * is stacking order: dot grid, connections with their labels, cards, pointer, then the link card.
 * The spans passed to `ease` and `fall` form one timeline, so changing one step's times means
 * checking the steps that meet it.
 */
#include "wendle_ui/welcome/boards.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "gui/painter.hpp"
#include "gui/shape.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/anim/path.hpp"
#include "wendle_ui/anim/sprites.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/widgets/icon.hpp"

namespace wendle_ui::welcome {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using Icon = icons::Icon;

namespace {

    enum class PathShape : std::uint8_t { Curved, Elbow, Straight };
    enum class PathStroke : std::uint8_t { Solid, Dashed, Dotted };

    // One line between two cards, its ends in the same coordinates as the stage rectangle. From
    // `start`, in seconds, the line traces itself for 0.45 s, while its label fades in between
    // 0.35 and 0.65 s after it.
    struct BoardConnection {
        Pos2 from;
        Pos2 to;
        double start;
        Color32 colour;
        PathShape shape;
        PathStroke stroke;
        std::string_view label;
    };

    // `x` and `y` count from the stage's top left corner, so the layout moves with the stage but
    // does not scale with its size.
    Rect board_card(Rect const& s, float x, float y, float w, float h)
    {
        return Rect::from_min_size(s.min + Vec2 { x, y }, { w, h });
    }

    std::vector<Pos2> connection_path(BoardConnection const& c)
    {
        switch (c.shape) {
        case PathShape::Curved: {
            // The control points lie level with their ends, so the curve leaves and arrives
            // horizontally. From (176, 57) to (406, 120) the reach is 0.45 * 230 = 103.5, which
            // puts them at (279.5, 57) and (302.5, 120). The signs assume that the target lies to
            // the right.
            float const reach = 0.45f * std::abs(c.to.x - c.from.x);
            gui::shape::CubicBezierShape const curve {
                { c.from, Pos2 { c.from.x + reach, c.from.y }, Pos2 { c.to.x - reach, c.to.y }, c.to }, false, {}, {}
            };
            std::vector<Pos2> points;
            curve.flatten(0.5f, points);
            return points;
        }
        case PathShape::Elbow:
            // The corner sits below or above the target at the height of the start: across first,
            // then vertically into the card.
            return { c.from, { c.to.x, c.from.y }, c.to };
        case PathShape::Straight:
            break;
        }
        return { c.from, c.to };
    }

    // `points` must not be empty, since the fallback reads its first point.
    Pos2 path_middle(std::vector<Pos2> const& points)
    {
        std::vector<Pos2> const first = anim::path::trim(points, 0.0f, 0.5f);
        return first.empty() ? points.front() : first.back();
    }

    void draw_connection(gui::Painter& p, std::vector<Pos2> const& points, BoardConnection const& c)
    {
        gui::Stroke const line { 1.6f, c.colour };
        switch (c.stroke) {
        case PathStroke::Solid:
            p.line(points, line);
            return;
        case PathStroke::Dashed:
            p.dashed_line(points, line, 6.0f, 4.0f);
            return;
        case PathStroke::Dotted:
            break;
        }
        // One walk along the segments, a dot every 5 points from the start.
        float next = 0.0f;
        // `walked` is the length of the segments already passed, while `next` is the distance of
        // the next dot from the start of the path. Because `next` carries over, spacing stays even
        // across joints: with segments of 7 and 6 points, dots fall at 0 and 5 on the first and at
        // 10 on the second, 3 points in.
        float walked = 0.0f;
        for (std::size_t i = 1; i < points.size(); ++i) {
            Vec2 const step = points[i] - points[i - 1];
            float const length = step.length();
            for (; next <= walked + length; next += 5.0f) {
                // A segment of no length would divide by zero; its dot, if one is due, goes on its
                // starting point.
                float const f = length > 0.0f ? (next - walked) / length : 0.0f;
                p.circle_filled(points[i - 1] + step * f, 1.2f, c.colour);
            }
            walked += length;
        }
    }

} // namespace

Rect dragged_card(Rect const& s, double t)
{
    // The drag runs from 2.7 s to 4.1 s; the clamp holds the card at its first place before that
    // and at its last place after.
    double const p = smooth(std::clamp((t - 2.7) / 1.4, 0.0, 1.0));
    float const dx = static_cast<float>(120.0 * p);
    // The sine lifts the card in an arc that is back to zero at the end, and the second term
    // leaves it 4 points higher. Halfway the offset is (60, -24), at the end (120, -4).
    float const dy = static_cast<float>(-22.0 * std::sin(std::numbers::pi * p) - 4.0 * p);
    return board_card(s, 30.0f, 150.0f, 130.0f, 42.0f).translate({ dx, dy });
}

void boards(gui::ui::Ui& ui, gui::Painter const& painter, theme::Theme const& theme, fonts::FontSet const& fonts,
    Rect const& s, double t)
{
    gui::Painter p = painter;
    for (float y = s.min.y + 12.0f; y < s.max.y; y += 18.0f)
        for (float x = s.min.x + 12.0f; x < s.max.x; x += 18.0f)
            p.circle_filled({ x, y }, 0.9f, theme.border);

    // The dragged card's place, worked out once and used by the card and the
    // ends of its connections alike.
    std::array<Rect, 3> const cards {
        board_card(s, 26.0f, 20.0f, 150.0f, 74.0f),
        board_card(s, 406.0f, 80.0f, 144.0f, 80.0f),
        dragged_card(s, t),
    };
    auto right = [](Rect const& r) { return Pos2 { r.max.x, r.center().y }; };
    auto left = [](Rect const& r) { return Pos2 { r.min.x, r.center().y }; };
    auto top = [](Rect const& r) { return Pos2 { r.center().x, r.min.y }; };
    auto bottom = [](Rect const& r) { return Pos2 { r.center().x, r.max.y }; };
    std::array<BoardConnection, 3> const connections { {
        { right(cards[0]), left(cards[1]), 0.5, theme.accent, PathShape::Curved, PathStroke::Solid, "curved" },
        { right(cards[2]), bottom(cards[1]), 0.85, theme.text_faint, PathShape::Elbow, PathStroke::Dashed,
            "elbow, dashed" },
        { bottom(cards[0]), top(cards[2]), 1.2, theme.text_faint, PathShape::Straight, PathStroke::Dotted,
            "straight, dotted" },
    } };
    for (BoardConnection const& c : connections) {
        std::vector<Pos2> const path = connection_path(c);
        // `d` is the share of the path traced so far. The whole path is built anew at each call
        // and then trimmed, so a connection stays attached while its card moves.
        double const d = ease(t, c.start, c.start + 0.45);
        if (d > 0.0 && path.size() >= 2) {
            std::vector<Pos2> const traced = anim::path::trim(path, 0.0f, static_cast<float>(d));
            if (traced.size() >= 2)
                draw_connection(p, traced, c);
            // With cubic easing 0.999 is reached at nine tenths of the span, so the head of the
            // first connection appears at about 0.905 s, when its line has all but arrived.
            if (d >= 0.999) {
                // The head points along the last segment, so it is upright on the elbow. It is 8
                // points long and 7.2 wide; `v` is `u` turned by a right angle. Dividing only when
                // the length is above zero keeps NaN out of the polygon.
                Vec2 u = path[path.size() - 1] - path[path.size() - 2];
                if (float const n = u.length(); n > 0.0f)
                    u = u / n;
                Vec2 const v { -u.y, u.x };
                p.add(gui::Shape::convex_polygon(
                    { c.to, c.to - u * 8.0f + v * 3.6f, c.to - u * 8.0f - v * 3.6f }, c.colour, {}));
            }
        }
        double const l = ease(t, c.start + 0.35, c.start + 0.65);
        if (l > 0.0) {
            gui::Painter labelled = faded(painter, l);
            GalleyRef const label = styled_paragraph(ui, fonts, c.label, 11.0f, 500.0f, 200.0f, theme.text);
            // The middle is taken from the full path, not the traced part, so the label does not
            // slide along while the line is still growing.
            Pos2 const mid = path_middle(path);
            Rect const pill = Rect::from_center_size(mid, label->size() + Vec2 { 12.0f, 5.0f });
            labelled.rect(
                pill, CornerRadius::same(std::round(pill.height() / 2.0f)), theme.bg, { 1.0f, scaling(c.colour, 0.6) });
            labelled.galley(mid - label->size() / 2.0f, label, theme.text);
        }
    }

    // The card rises just before the drag starts at 2.7 s and sinks once it ends at 4.1 s, so it
    // is fully raised for the whole move.
    double const lift = ease(t, 2.5, 2.65) * fall(t, 4.1, 4.3);
    for (std::size_t k = 0; k < cards.size(); ++k) {
        // Each card starts 0.15 s after the one before it: 0.1, 0.25 and 0.4 s, taking 0.4 s each.
        double const e = ease(t, 0.1 + 0.15 * static_cast<double>(k), 0.5 + 0.15 * static_cast<double>(k));
        if (!(e > 0.0))
            continue;
        gui::Painter card_p = faded(painter, e);
        // Cards drop the last 10 points into place as they fade in. The connections use the
        // settled rectangles in `cards`, without this offset.
        Rect const card = cards[k].translate({ 0.0f, -10.0f * static_cast<float>(1.0 - e) });
        double const raised = k == 2 ? lift : 0.0;
        if (raised > 0.0) {
            // Fading the already faded `card_p` multiplies both opacities. The shadow has to come
            // before the card, which then covers all but its edge.
            gui::Painter shadow = faded(card_p, std::min(1.0, raised));
            shadow.rect_filled(card.translate({ 0.0f, 5.0f }).expand(2.0f), CornerRadius::same(9.0f), theme.shadow);
        }
        card_p.rect(card, CornerRadius::same(8.0f), theme.raised,
            { 1.0f + 0.6f * static_cast<float>(raised), lerp(theme.border, theme.accent, raised) });
        if (k == 0) {
            card_p.galley(card.min + Vec2 { 12.0f, 12.0f },
                styled_paragraph(ui, fonts, "Walking Eryri", 13.0f, 650.0f, card.width() - 24.0f, theme.heading),
                theme.heading);
            card_p.rect_filled(Rect::from_min_size(card.min + Vec2 { 12.0f, 40.0f }, { 110.0f, 6.0f }),
                CornerRadius::same(3.0f), theme.border);
            card_p.rect_filled(Rect::from_min_size(card.min + Vec2 { 12.0f, 54.0f }, { 84.0f, 6.0f }),
                CornerRadius::same(3.0f), theme.border);
        } else if (k == 1) {
            Rect const inner = card.shrink(8.0f);
            card_p.rect_filled(inner, CornerRadius::same(6.0f), theme.accent_soft);
            widgets::paint_icon(theme, card_p, Icon::Builtin::Image,
                Rect::from_center_size(inner.center(), { 20.0f, 20.0f }), theme.accent);
        } else {
            GalleyRef const name
                = styled_paragraph(ui, fonts, "Packing", 13.0f, 650.0f, card.width() - 24.0f, theme.heading);
            card_p.galley({ card.min.x + 12.0f, card.center().y - name->size().y / 2.0f }, name, theme.heading);
        }
    }

    // The pointer shows from before it takes hold of the card until after it has let go.
    double const o = ease(t, 1.9, 2.1) * fall(t, 4.6, 4.9);
    if (o > 0.0) {
        gui::Painter hand = faded(painter, o);
        Pos2 const on_card = cards[2].center() + Vec2 { 18.0f, 6.0f };
        Pos2 tip;
        // Up to 2.7 s the pointer glides in, reaching the card at 2.5 s and waiting there.
        // Afterwards it rides along because `on_card` comes from the moving rectangle, and from
        // 4.3 s it drifts off. At 2.7 s both branches give `on_card`, so there is no jump.
        if (t < 2.7) {
            Pos2 const from = s.min + Vec2 { 330.0f, 204.0f };
            tip = from + (on_card - from) * static_cast<float>(ease(t, 1.9, 2.5));
        } else {
            tip = on_card + Vec2 { 30.0f, 16.0f } * static_cast<float>(ease(t, 4.3, 4.8));
        }
        anim::sprites::pointer(hand, tip);
    }

    // The link card is the last thing painted, so returning here skips nothing else.
    double const k = ease(t, 4.4, 4.7);
    if (!(k > 0.0))
        return;
    gui::Painter link = faded(painter, k);
    double const r = ease(t, 5.12, 5.42);
    GalleyRef const site = styled_paragraph(ui, fonts, LINK_SITE, 12.0f, 450.0f, 400.0f, theme.text_muted);
    GalleyRef const title = styled_paragraph(ui, fonts, LINK_TITLE, 12.5f, 550.0f, 400.0f, theme.link);
    // The box is sized for the wider of the two texts and anchored at its right edge, so it keeps
    // its size when the address gives way to the title. The 40 points are 30 for the icon before
    // the text and 10 after it.
    float const width = std::max(site->size().x, title->size().x) + 40.0f;
    Rect const box
        = Rect::from_min_max({ s.max.x - 16.0f - width, s.min.y + 14.0f }, { s.max.x - 16.0f, s.min.y + 44.0f });
    link.rect(box, CornerRadius::same(15.0f), theme.raised, { 1.0f, theme.border });
    widgets::paint_icon(theme, link, Icon::Builtin::Link,
        Rect::from_center_size({ box.min.x + 16.0f, box.center().y }, { 14.0f, 14.0f }),
        lerp(theme.text_muted, theme.link, r));
    float const x = box.min.x + 30.0f;
    // The address is gone at 5.12 s, exactly when `r` starts bringing in the title, so the two
    // never overlap at the same spot.
    gui::Painter going = faded(link, fall(t, 4.9, 5.12));
    going.galley({ x, box.center().y - site->size().y / 2.0f }, site, theme.text_muted);
    gui::Painter coming = faded(link, r);
    float const title_top = box.center().y - title->size().y / 2.0f;
    coming.galley({ x, title_top }, title, theme.link);
    coming.hline(x, x + title->size().x, title_top + title->size().y, { 1.0f, scaling(theme.link, 0.6) });
}

} // namespace wendle_ui::welcome
