/*
 * Paints one moment of a drawing being made, from the time alone: a toolbar, a pointer that picks
 * tools and drags, and the shapes that grow under it. The shapes are real Excalidraw elements,
 * built anew at each call, turned into primitives by `ex::paint` and drawn by `sketch`. Tool
 * selection, the pointer's path and the growth of the shapes are separate tables and spans that
 * agree only because their times and coordinates match, so a change to one has to be carried into
 * the others.
 */
#include "wendle_ui/welcome/drawing.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_core/excalidraw/paint.hpp"
#include "wendle_shared/color.hpp"
#include "wendle_ui/anim/sprites.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/welcome/setting.hpp"

namespace wendle_ui::welcome {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using Icon = icons::Icon;
namespace ex = wendle_core::excalidraw;

namespace {

    constexpr std::array<Icon::Builtin, 9> TOOLS { Icon::Builtin::Pointer, Icon::Builtin::Rectangle,
        Icon::Builtin::Diamond, Icon::Builtin::Ellipse, Icon::Builtin::Connector, Icon::Builtin::Pen,
        Icon::Builtin::Type, Icon::Builtin::Eraser, Icon::Builtin::Shapes };
    // These index `TOOLS` and have to follow its order; the pointer's path and the highlighted box
    // both rely on them.
    constexpr std::size_t RECTANGLE_TOOL = 1;
    constexpr std::size_t ELLIPSE_TOOL = 3;
    constexpr std::size_t CONNECTOR_TOOL = 4;
    constexpr std::size_t SHAPES_TOOL = 8;

    Rect toolbar_of(Rect const& s)
    {
        return Rect::from_center_size({ s.center().x, s.min.y + 26.0f }, { 273.0f, 34.0f });
    }

    Rect tool_box(Rect const& bar, std::size_t i)
    {
        // Boxes are 26 wide at a step of 28, and the last stands 9 further right to make room for
        // the separator. Box 7 ends 228 points into the bar and box 8 starts at 239.
        float const left = bar.min.x + 6.0f + 28.0f * static_cast<float>(i) + (i == SHAPES_TOOL ? 9.0f : 0.0f);
        return Rect::from_min_size({ left, bar.min.y + 3.0f }, { 26.0f, 28.0f });
    }

    // The changes fall on the moments the pointer arrives at a tool in `PATH`: 0.0 + 0.6, 2.4 +
    // 0.6, 4.6 + 0.5 and 6.4 + 0.6. A tool stays selected while its shape is drawn.
    std::size_t tool_at(double t)
    {
        if (t < 0.6)
            return 0;
        if (t < 3.0)
            return RECTANGLE_TOOL;
        if (t < 5.1)
            return ELLIPSE_TOOL;
        if (t < 7.0)
            return CONNECTOR_TOOL;
        return SHAPES_TOOL;
    }

    // A point of the pointer's path: on the stage, or on a tool's box.
    struct Spot {
        // Counted from the stage's top left corner, and ignored when `tool` is set.
        Vec2 at;
        std::optional<std::size_t> tool;
    };
    struct Keyframe {
        double start;
        double duration;
        Spot from;
        Spot to;
        // Set for the drags that draw a shape, which must move with the same easing as the shape
        // grows; the other moves ease out.
        bool smooth;
    };
    constexpr Spot on(float x, float y)
    {
        return { { x, y }, std::nullopt };
    }
    constexpr Spot tool(std::size_t i)
    {
        return { {}, i };
    }
    // Sorted by start, which the search in `drawing_pointer` depends on. Each move begins where
    // the one before it ended, so the pointer never jumps, and the gaps between moves are pauses.
    constexpr std::array<Keyframe, 11> PATH { {
        { 0.0, 0.6, on(250, 214), tool(RECTANGLE_TOOL), false },
        { 0.6, 0.6, tool(RECTANGLE_TOOL), on(70, 66), false },
        { 1.2, 1.0, on(70, 66), on(220, 140), true },
        { 2.4, 0.6, on(220, 140), tool(ELLIPSE_TOOL), false },
        { 3.0, 0.6, tool(ELLIPSE_TOOL), on(330, 60), false },
        { 3.6, 0.8, on(330, 60), on(470, 146), true },
        { 4.6, 0.5, on(470, 146), tool(CONNECTOR_TOOL), false },
        { 5.1, 0.5, tool(CONNECTOR_TOOL), on(226, 103), false },
        { 5.6, 0.6, on(226, 103), on(318, 103), true },
        { 6.4, 0.6, on(318, 103), tool(SHAPES_TOOL), false },
        { 7.8, 0.5, tool(SHAPES_TOOL), on(320, 214), false },
    } };

    Pos2 spot_at(Rect const& s, Spot const& spot)
    {
        if (spot.tool) {
            Rect const box = tool_box(toolbar_of(s), *spot.tool);
            // The tip rests a little right of and below the icon's centre.
            return box.center() + Vec2 { 4.0f, 6.0f };
        }
        return s.min + spot.at;
    }

    // The shortest decimal that reads back as `value`.
    std::string shortest(float value)
    {
        // The shortest form of a float fits well within 32 characters, so the fallback is just a
        // guard.
        std::array<char, 32> text {};
        auto const [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc {} ? std::string(text.data(), end) : std::string("0");
    }

    Color32 resolve(std::string const& text, bool dark, float alpha)
    {
        std::string const colour = dark ? ex::dark_color(text) : text;
        // This grey stands for each colour that is not `#` followed by digits `parse_hex` accepts,
        // named colours included.
        Color32 c = Color32::from_rgb(160, 160, 160);
        if (colour.starts_with('#')) {
            if (auto const hex = wendle_shared::color::parse_hex(std::string_view(colour).substr(1)))
                c = Color32::from_rgb(hex->red, hex->green, hex->blue);
        }
        // An alpha that is not finite counts as opaque; others are clamped to 0..1.
        return scaling(c, std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f);
    }

    std::vector<Pos2> moved(std::vector<ex::Point> const& points, Pos2 origin)
    {
        std::vector<Pos2> out;
        out.reserve(points.size());
        for (ex::Point const& p : points)
            out.push_back({ origin.x + p.x, origin.y + p.y });
        return out;
    }

    // A label centred on the element's box at `origin`.
    void label(setting::Setter const& set, gui::Painter const& painter, ex::Element const& e, Pos2 origin,
        std::string_view text, float size, float wrap, Color32 colour, double opacity)
    {
        if (!(opacity > 0.0))
            return;
        gui::Painter p = faded(painter, opacity);
        GalleyRef const g = set(text, size, 500.0f, colour, wrap);
        // The centre follows the element's current size, so a label holds still only once its
        // shape has stopped growing. The callers start theirs after that: 2.3 s for a box done at
        // 2.2 s, 4.5 s for an ellipse done at 4.4 s.
        Pos2 const centre = origin + Vec2 { e.x + e.width / 2.0f, e.y + e.height / 2.0f };
        p.galley(centre - g->size() / 2.0f, g, colour);
    }

} // namespace

ex::Element slide_element(ex::Kind kind, std::string_view background, float x, float y, float width, float height)
{
    ex::Element e = ex::Element::create(kind, x, y, width, height);
    // Id and seed depend on the position alone, not on the size, so a growing shape keeps both
    // from one call to the next. At x 70 and y 66 they are "welcome-66-70" and 31 * 70 + 7 * 66 =
    // 2632.
    e.id = "welcome-" + shortest(y) + "-" + shortest(x);
    double const seed = 31.0 * static_cast<double>(x) + 7.0 * static_cast<double>(y);
    // Converting a double outside the target's range is undefined, so the limits are tested first;
    // the negated comparison also sends NaN to 0.
    e.seed = !(seed > 0.0) ? 0u : seed >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(seed);
    e.background_color = std::string(background);
    return e;
}

// Takes the last move that has started and holds its end until the next one begins: at 2.3 s the
// drag begun at 1.2 s is over, and the pointer waits at (220, 140). There is no position before 0
// s.
std::optional<Pos2> drawing_pointer(Rect const& s, double t)
{
    Keyframe const* now = nullptr;
    for (Keyframe const& k : PATH)
        if (k.start <= t)
            now = &k;
    if (!now)
        return std::nullopt;
    double const p = std::clamp((t - now->start) / now->duration, 0.0, 1.0);
    double const f = now->smooth ? smooth(p) : 1.0 - (1.0 - p) * (1.0 - p) * (1.0 - p);
    Pos2 const from = spot_at(s, now->from);
    Pos2 const to = spot_at(s, now->to);
    return from + (to - from) * static_cast<float>(f);
}

// Primitives are painted in the order `ex::paint` gives them, moved by `origin` without scaling.
// Fills of fewer than three points and strokes of fewer than two are dropped, as are other kinds
// of primitive.
void sketch(gui::Painter& painter, ex::Element const& element, bool dark, Pos2 origin)
{
    std::vector<ex::Prim> prims;
    ex::paint(element, prims);
    for (ex::Prim const& prim : prims) {
        if (auto const* fill = std::get_if<ex::Prim::Fill>(&prim.value)) {
            if (fill->area.size() >= 3)
                painter.add(gui::shape::PathShape {
                    moved(fill->area, origin), true, resolve(fill->color, dark, fill->alpha), {} });
        } else if (auto const* stroke = std::get_if<ex::Prim::Stroke>(&prim.value)) {
            // Thin strokes are widened to 0.75 so that they stay visible.
            if (stroke->path.size() >= 2)
                painter.line(moved(stroke->path, origin),
                    { std::max(stroke->line_width, 0.75f), resolve(stroke->color, dark, stroke->alpha) });
        }
    }
}

void drawing(gui::ui::Ui& ui, gui::Painter const& painter, theme::Theme const& theme, fonts::FontSet const& fonts,
    Rect const& s, double t)
{
    setting::Setter const set { ui, fonts };
    gui::Painter p = painter;
    Rect const bar = toolbar_of(s);
    p.rect(bar, CornerRadius::same(9.0f), theme.raised, { 1.0f, theme.border });
    std::size_t const selected = tool_at(t);
    for (std::size_t i = 0; i < TOOLS.size(); ++i) {
        Rect const box = tool_box(bar, i);
        if (i == selected)
            p.rect_filled(box, CornerRadius::same(6.0f), theme.accent_soft);
        setting::icon_at(theme, p, TOOLS[i], box.center(), 12.0f, i == selected ? theme.accent : theme.text_muted);
    }
    // Halfway between the end of box 7 at 228 and the start of box 8 at 239, which is 233.5.
    p.vline(bar.min.x + 6.0f + 224.0f + 3.5f, bar.min.y + 9.0f, bar.max.y - 9.0f, { 1.0f, theme.border });

    bool const dark = theme.is_dark;
    Pos2 const origin = s.min;
    // The same curve and spans as the pointer's drags in `PATH`, which keeps the growing corner
    // under the pointer: the box ends at 70 + 150, 66 + 74, the drag at (220, 140).
    auto grow = [&](double from, double over) { return smooth(std::clamp((t - from) / over, 0.0, 1.0)); };
    double const s1 = grow(1.2, 1.0);
    double const s2 = grow(3.6, 0.8);
    double const s3 = grow(5.6, 0.6);
    if (s1 > 0.0) {
        // The lower bound of 1 keeps the first instants of growth from making an element of almost
        // no size.
        ex::Element const box = slide_element(ex::Kind::Rectangle, "#a5d8ff", 70.0f, 66.0f,
            std::max(1.0f, 150.0f * static_cast<float>(s1)), std::max(1.0f, 74.0f * static_cast<float>(s1)));
        sketch(p, box, dark, origin);
        label(set, painter, box, origin, "Idea", 15.0f, 140.0f, theme.heading, ease(t, 2.3, 2.6));
    }
    if (s2 > 0.0) {
        ex::Element const ring = slide_element(ex::Kind::Ellipse, "#b2f2bb", 330.0f, 60.0f,
            std::max(1.0f, 140.0f * static_cast<float>(s2)), std::max(1.0f, 86.0f * static_cast<float>(s2)));
        sketch(p, ring, dark, origin);
        label(set, painter, ring, origin, "Next", 15.0f, 140.0f, theme.heading, ease(t, 4.5, 4.8));
    }
    if (s3 > 0.0) {
        float const width = 92.0f * static_cast<float>(s3);
        ex::Element arrow = slide_element(ex::Kind::Arrow, "transparent", 226.0f, 103.0f, width, 0.0f);
        // Points are relative to the element's own position. The second is kept at least 1 away
        // from the first, so the arrow has a direction from the start.
        arrow.points = { { 0.0f, 0.0f }, { std::max(width, 1.0f), 0.0f } };
        arrow.end_arrowhead = "arrow";
        sketch(p, arrow, dark, origin);
    }
    // The diamond is not dragged out but stamped whole, 0.2 s after the pointer reaches its tool,
    // falling 12 points as it fades in.
    double const k = ease(t, 7.2, 7.6);
    if (k > 0.0) {
        gui::Painter stamp = faded(painter, k);
        Pos2 const dropped = origin + Vec2 { 0.0f, -12.0f * static_cast<float>(1.0 - k) };
        ex::Element const diamond = slide_element(ex::Kind::Diamond, "#ffec99", 350.0f, 156.0f, 120.0f, 48.0f);
        sketch(stamp, diamond, dark, dropped);
        // Full opacity here, because `stamp` already carries the fade; `dropped` makes the label
        // fall with its shape.
        label(set, stamp, diamond, dropped, "Yes?", 14.0f, 100.0f, theme.heading, 1.0);
    }
    // Painted last so that the pointer lies over the shapes, and faded out during its final move,
    // which runs from 7.8 to 8.3 s.
    double const shown = ease(t, 0.0, 0.3) * fall(t, 7.9, 8.3);
    if (shown > 0.0) {
        if (std::optional<Pos2> const tip = drawing_pointer(s, t)) {
            gui::Painter hand = faded(painter, shown);
            anim::sprites::pointer(hand, *tip);
        }
    }
}

} // namespace wendle_ui::welcome
