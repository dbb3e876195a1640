// What a drawing frame paints: the background, the elements through the
// kept primitives (made again only when their looks change, so panning,
// zooming and typing cost no wobble), the selection with its handles, the
// marquee and the hint of an empty drawing.

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"
#include "gui/galley.hpp"
#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_shared/color.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"

#include <xxhash.h>

namespace wendle_editor::drawing {

using wendle_core::excalidraw::Prim;

namespace {

    // Stands in for colours that can't be read, and frames images.
    constexpr gui::Color32 UNKNOWN_COLOR = gui::Color32::from_rgb(0xa0, 0xa0, 0xa0);
    // Added after zooming, like the handle side, so both keep their size on screen at every zoom.
    constexpr float SELECTION_GROW = 4.0f;
    constexpr float HANDLE_SIDE = 8.0f;
    constexpr float LEAST_STROKE = 0.75f;
    // A multiple of the text's own size, from the top of one line to the top of the next.
    constexpr float LINE_SPACING = 1.25f;
    constexpr std::uint32_t CODE_FAMILY = 3;

    gui::Color32 faded(gui::Color32 color, float alpha)
    {
        // A NaN would pass through the clamp, so an alpha that isn't finite leaves the colour as
        // it is.
        if (!std::isfinite(alpha))
            return color;
        return color.gamma_multiply(std::clamp(alpha, 0.0f, 1.0f));
    }

    // Where a segment a→b runs inside `clip`, as a part [t0, t1] of it; none
    // when it misses.
    std::optional<std::pair<float, float>> clipped_part(Pos2 a, Pos2 b, Rect const& clip)
    {
        float t0 = 0.0f;
        float t1 = 1.0f;
        Vec2 const d = b - a;
        // Tests one side of the clip and narrows [t0, t1]. `p` is how fast the segment moves out
        // across that side and `q` how far inside it starts. For x from -10 to 30 and a clip from
        // 0 to 20, the left side gives -10 / -40, so t0 is 0.25, and the right side gives 30 / 40,
        // so t1 is 0.75.
        auto const edge = [&](float p, float q) {
            // Parallel to this side, the segment never crosses it: it is wholly in or out, and the
            // division below would be by zero.
            if (p == 0.0f)
                return q >= 0.0f;
            float const r = q / p;
            // A negative `p` means the segment is coming in across this side, so it can only raise
            // t0; a positive one is going out and can only lower t1.
            if (p < 0.0f) {
                if (r > t1)
                    return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0)
                    return false;
                t1 = std::min(t1, r);
            }
            return true;
        };
        if (edge(-d.x, a.x - clip.min.x) && edge(d.x, clip.max.x - a.x) && edge(-d.y, a.y - clip.min.y)
            && edge(d.y, clip.max.y - a.y) && t0 <= t1)
            return std::pair { t0, t1 };
        return std::nullopt;
    }

    // Only dashes near the clip are made, so a long line seen close up costs no more than its
    // visible part. Dash, gap and path are all in screen units by now.
    void paint_dashed(gui::Painter& painter, std::vector<Pos2> const& path, gui::Stroke stroke, float dash, float gap)
    {
        // The floor keeps the division below from being by zero and the loop from standing still
        // when dash and gap are both 0.
        float const period = std::max(dash + gap, 0.01f);
        Rect const clip = painter.clip_rect().expand(stroke.width + dash + gap);
        // How far along the whole line each segment starts, so the pattern
        // carries on past corners.
        float along = 0.0f;
        for (std::size_t i = 1; i < path.size(); ++i) {
            Pos2 const a = path[i - 1];
            Pos2 const b = path[i];
            float const length = (b - a).length();
            // A segment without length has no direction to divide out, and one that isn't finite
            // would spoil `along` for the rest of the path.
            if (!std::isfinite(length) || length <= 0.0f) {
                continue;
            }
            if (std::optional<std::pair<float, float>> const part = clipped_part(a, b, clip)) {
                float const from = along + part->first * length;
                float const to = along + part->second * length;
                // The first dash that reaches into the clipped part.
                float start = std::floor(from / period) * period;
                // With dash 6, gap 4 and a part from 23 to 40, `start` begins at 20: the first
                // dash is cut to 23–26 and the next runs 30–36.
                for (; start < to; start += period) {
                    float const lo = std::max(start, from);
                    float const hi = std::min(start + dash, to);
                    if (hi > lo) {
                        Vec2 const unit = (b - a) / length;
                        painter.line_segment(a + unit * (lo - along), a + unit * (hi - along), stroke);
                    }
                }
            }
            // Added for clipped segments too, so the dashes don't slide along the line when
            // panning brings corners in or out of view.
            along += length;
        }
    }

    std::string_view color_text(Prim const& prim)
    {
        if (auto const* stroke = std::get_if<Prim::Stroke>(&prim.value))
            return stroke->color;
        if (auto const* fill = std::get_if<Prim::Fill>(&prim.value))
            return fill->color;
        if (auto const* text = std::get_if<Prim::Text>(&prim.value))
            return text->color;
        // An image carries no colour; `paint_in` frames it without reading the ink.
        return {};
    }

    void paint_text(gui::Painter& painter, Prim::Text const& text, gui::Color32 ink, Pos2 origin, float zoom,
        wendle_ui::fonts::FontSet const& fonts)
    {
        gui::Context& ctx = painter.ctx();
        // The size may be capped here while the line positions below use the uncapped text size,
        // so the lines stay where the drawing puts them.
        float const size = font_points(ctx, text.size * zoom);
        gui::FontFamily const family
            = text.family == CODE_FAMILY ? gui::FontFamily::monospace() : fonts.family(false, 400.0f).family;
        gui::Color32 const color = faded(ink, text.alpha);
        for (std::size_t i = 0; i < text.lines.size(); ++i) {
            // An empty line paints nothing but still takes its place, since `y` comes from the
            // index.
            if (text.lines[i].empty())
                continue;
            // Worked out in drawing units and zoomed afterwards: size 20 anchored at y 100 puts
            // the third line at 150, which is 300 below the origin at zoom 2.
            float const y = text.anchor.y + static_cast<float>(i) * text.size * LINE_SPACING;
            Pos2 const at = origin + Pos2 { text.anchor.x, y } * zoom;
            Rect const clip = painter.clip_rect();
            // Tested before the layout, so lines out of view are never laid out. Twice the size
            // leaves room for the line's full height.
            if (at.y > clip.max.y || at.y + 2.0f * size < clip.min.y)
                continue;
            auto galley = ctx.layout_job(gui::galley::LayoutJob::single_line(text.lines[i], { size, family }, color));
            float x = at.x;
            // The anchor is the right end or the middle of each line, so every line is shifted by
            // its own width.
            if (text.align == "right")
                x -= galley->size().x;
            else if (text.align == "center")
                x -= galley->size().x / 2.0f;
            painter.galley({ x, at.y }, std::move(galley), color);
        }
    }

} // namespace

// Turns a drawing's colour text into a paintable colour. "transparent" is settled before the dark
// mapping, and whatever can't be read becomes grey rather than nothing, so the element stays
// visible.
gui::Color32 color_of(std::string_view color, bool dark)
{
    if (color == "transparent")
        return gui::Color32::TRANSPARENT;
    // Declared outside the branch because `color` is a view into it for the rest of the function.
    std::string mapped;
    if (dark) {
        mapped = wendle_core::excalidraw::dark_color(color);
        color = mapped;
    }
    if (!color.starts_with('#'))
        return UNKNOWN_COLOR;
    std::optional<wendle_shared::color::Color> const parsed = wendle_shared::color::parse_hex(color.substr(1));
    if (!parsed)
        return UNKNOWN_COLOR;
    return gui::Color32::from_rgb(parsed->red, parsed->green, parsed->blue);
}

// Keeps a zoomed font size within what the glyph texture can take. A texture side of 2048 at 2
// pixels per point allows at most 204.8 points.
float font_points(gui::context::Context const& ctx, float size)
{
    if (!std::isfinite(size))
        return 1.0f;
    float const side = static_cast<float>(ctx.input().max_texture_side);
    // At least 1, since a clamp needs its upper bound to be no less than its lower one.
    float const most = std::max(side / (ctx.pixels_per_point() * 5.0f), 1.0f);
    return std::clamp(size, 1.0f, most);
}

namespace {

    // `paint_prim` with the primitive's colour already read.
    void paint_in(gui::Painter& painter, Prim const& prim, gui::Color32 ink, Pos2 origin, float zoom,
        wendle_ui::fonts::FontSet const& fonts)
    {
        auto const screen = [&](wendle_core::excalidraw::Point p) { return origin + Pos2 { p.x, p.y } * zoom; };
        if (auto const* stroke = std::get_if<Prim::Stroke>(&prim.value)) {
            if (stroke->path.empty())
                return;
            float const width = std::max(stroke->line_width * zoom, LEAST_STROKE);
            gui::Color32 const color = faded(ink, stroke->alpha);
            // One point makes no segment, so it is painted as a dot as wide as the stroke.
            if (stroke->path.size() == 1) {
                painter.circle_filled(screen(stroke->path.front()), width / 2.0f, color);
                return;
            }
            std::vector<Pos2> points = painter.ctx().take_points();
            points.reserve(stroke->path.size());
            for (wendle_core::excalidraw::Point const p : stroke->path)
                points.push_back(screen(p));
            // Dash and gap are zoomed like the path, so the pattern keeps its proportion to the
            // shape.
            if (stroke->dash) {
                paint_dashed(painter, points, gui::Stroke { width, color }, stroke->dash->first * zoom,
                    stroke->dash->second * zoom);
                return;
            }
            painter.line(std::move(points), gui::Stroke { width, color });
            return;
        }
        if (auto const* fill = std::get_if<Prim::Fill>(&prim.value)) {
            // Fewer than three points enclose no area.
            if (fill->area.size() < 3)
                return;
            std::vector<Pos2> points = painter.ctx().take_points();
            points.reserve(fill->area.size());
            for (wendle_core::excalidraw::Point const p : fill->area)
                points.push_back(screen(p));
            painter.add(gui::shape::Shape::convex_polygon(std::move(points), faded(ink, fill->alpha), gui::Stroke {}));
            return;
        }
        if (auto const* text = std::get_if<Prim::Text>(&prim.value)) {
            paint_text(painter, *text, ink, origin, zoom, fonts);
            return;
        }
        if (auto const* image = std::get_if<Prim::Image>(&prim.value)) {
            // The corners may come in either order; the box is the same.
            Rect const box = Rect::from_two_pos(
                screen({ image->rect[0], image->rect[1] }), screen({ image->rect[2], image->rect[3] }));
            painter.rect_stroke(
                box, gui::CornerRadius::same(2.0f), gui::Stroke { 1.0f, UNKNOWN_COLOR }, gui::StrokeKind::Inside);
        }
    }

} // namespace

// For a primitive painted on its own: its colour is read on every call, where `paint_elements`
// passes `paint_in` colours it has kept.
void paint_prim(
    gui::Painter& painter, Prim const& prim, bool dark, Pos2 origin, float zoom, wendle_ui::fonts::FontSet const& fonts)
{
    paint_in(painter, prim, color_of(color_text(prim), dark), origin, zoom, fonts);
}

// Bounds from (10, 20) to (110, 70) at zoom 2 and origin (0, 0) give a frame from (16, 36) to
// (224, 144). The selection outline and the handles both use it, so they line up.
Rect handle_frame(Element const& element, Pos2 origin, float zoom)
{
    wendle_core::excalidraw::Box const box = element.bounds();
    return Rect::from_min_max(origin + Pos2 { box[0], box[1] } * zoom, origin + Pos2 { box[2], box[3] } * zoom)
        .expand(SELECTION_GROW);
}

// Handles run clockwise from the top left: even numbers are corners, odd ones the middles of
// sides. Any number above 6 gives the middle of the left side.
Pos2 handle_point(Rect const& frame, std::uint8_t handle)
{
    Pos2 const c = frame.center();
    switch (handle) {
    case 0:
        return frame.min;
    case 1:
        return { c.x, frame.min.y };
    case 2:
        return { frame.max.x, frame.min.y };
    case 3:
        return { frame.max.x, c.y };
    case 4:
        return frame.max;
    case 5:
        return { c.x, frame.max.y };
    case 6:
        return { frame.min.x, frame.max.y };
    default:
        return { frame.min.x, c.y };
    }
}

gui::Color32 DrawingView::background_of(wendle_ui::theme::Theme const& theme) const
{
    return drawing.background ? color_of(*drawing.background, theme.is_dark) : theme.bg;
}

void DrawingView::paint_background(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme)
{
    gui::Color32 color = background_of(theme);
    float const see_through = wendle_ui::backdrop::factor(ui.ctx(), wendle_ui::backdrop::Surface::Page);
    if (see_through < 1.0f)
        color = color.gamma_multiply(see_through);
    // Compared before fading, since the faded colour would differ from the theme's even when the
    // drawing has no background of its own. A see-through page colour that is merely the theme's
    // is not painted again here.
    bool const own = drawing.background && background_of(theme) != theme.bg;
    if (color.is_opaque() || own)
        ui.painter().rect_filled(rect, gui::CornerRadius {}, color);
}

// Works through three kept layers: primitives, renewed when the looks change; their colours,
// renewed with the primitives or on a switch between light and dark; and the finished shapes,
// which also depend on place, zoom and font.
void DrawingView::paint_elements(
    gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme, wendle_ui::fonts::FontSet const& fonts)
{
    // The looks' bytes gathered and hashed in one go: one hash a frame
    // rather than one call an element field.
    std::string& looks = painted.looks;
    looks.clear();
    // The written element is left out of the primitives, so starting, ending or moving the writing
    // must change the hash even when no element changed.
    looks.push_back(writing ? '\1' : '\0');
    if (writing) {
        looks.append(writing->id);
        // The id's end, so "ab" then "c" differs from "a" then "bc".
        std::uint64_t const length = writing->id.size();
        looks.append(reinterpret_cast<char const*>(&length), sizeof length);
    }
    for (Element const& element : drawing.shown())
        wendle_core::excalidraw::append_look(element, looks);
    std::uint64_t const hash = XXH3_64bits(looks.data(), looks.size());
    // An empty list is made again even if the hash matches, so the hash held before the first
    // paint can't pass for finished work.
    if (hash != painted.hash || painted.prims.empty()) {
        painted.prims.clear();
        for (Element const& element : drawing.shown()) {
            if (writing && element.id == writing->id)
                continue;
            wendle_core::excalidraw::paint(element, painted.prims);
        }
        painted.hash = hash;
        // The new list may be as long as the old one, and then the size test below would keep the
        // old colours.
        painted.colors.clear();
        ++rebuilds;
    }
    if (painted.colors.size() != painted.prims.size() || painted.colors_dark != theme.is_dark) {
        painted.colors.clear();
        for (Prim const& prim : painted.prims)
            painted.colors.push_back(color_of(color_text(prim), theme.is_dark));
        painted.colors_dark = theme.is_dark;
    }
    gui::Painter painter = ui.painter();
    Pos2 const origin = rect.min + pan;
    gui::FontFamily const family = fonts.family(false, 400.0f).family;
    // Hashed as raw bytes, so it must have no padding, whose content is undefined. Two 8-byte and
    // four 4-byte fields fill 32 bytes exactly; a new field must keep it that way.
    struct Key {
        std::uint64_t looks;
        std::uint64_t rebuilds;
        float x, y, zoom;
        std::uint32_t dark;
    } const key { hash, rebuilds, origin.x, origin.y, zoom, theme.is_dark ? 1u : 0u };
    // The font family goes in as the seed, so a change of font lays the text out again though no
    // element changed.
    std::uint64_t const shapes_key = XXH3_64bits_withSeed(&key, sizeof key,
        XXH3_64bits(family.name.data(), family.name.size()) + static_cast<std::uint64_t>(family.kind));
    // If the kept shapes can't be used, everything painted between `start` and `keep` becomes the
    // new set under this key, so the painting must stay between the two.
    if (!painted.shapes.paint_again(painter, shapes_key)) {
        painted.shapes.start(painter);
        for (std::size_t i = 0; i < painted.prims.size(); ++i)
            paint_in(painter, painted.prims[i], painted.colors[i], origin, zoom, fonts);
        painted.shapes.keep(painter, shapes_key);
        ++shapes_made;
    }
    // The part of the drawing in view, from undoing `origin + p * zoom`. A pan of 50, a zoom of 2
    // and a width of 400 give x from -25 to 175.
    visible = Rect::from_min_max((Pos2 { 0, 0 } - pan) / zoom, (rect.size() - pan) / zoom);
}

void DrawingView::paint_selection(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme)
{
    gui::Painter painter = ui.painter();
    Pos2 const origin = rect.min + pan;
    Element const* only = nullptr;
    std::size_t count = 0;
    for (std::string const& id : selected) {
        Element const* element = find(id);
        // A selected id may no longer have an element; it gets no outline.
        if (!element)
            continue;
        ++count;
        only = element;
        painter.rect_stroke(handle_frame(*element, origin, zoom), gui::CornerRadius::same(2.0f),
            gui::Stroke { 1.0f, theme.accent }, gui::StrokeKind::Inside);
    }
    // Handles need exactly one selected id that was found, which also makes `only` safe to read. A
    // linear element gets just its outline.
    if (count != 1 || selected.size() != 1 || only->kind.is_linear())
        return;
    Rect const frame = handle_frame(*only, origin, zoom);
    gui::Color32 const fill = background_of(theme);
    for (std::uint8_t handle = 0; handle < 8; ++handle) {
        painter.rect(Rect::from_center_size(handle_point(frame, handle), { HANDLE_SIDE, HANDLE_SIDE }),
            gui::CornerRadius::same(2.0f), fill, gui::Stroke { 1.0f, theme.accent }, gui::StrokeKind::Inside);
    }
}

void DrawingView::paint_marquee(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme)
{
    // The start is kept in drawing coordinates and converted each frame, so that corner stays on
    // the drawing if the view moves, while the other follows the pointer. Without a pointer
    // position nothing is painted.
    auto const* marquee = gesture ? std::get_if<gesture::Marquee>(&*gesture) : nullptr;
    std::optional<Pos2> const at = ui.ctx().input().pointer.latest_pos;
    if (!marquee || !at)
        return;
    Rect const area = Rect::from_two_pos(to_screen(rect.min, marquee->start), *at);
    ui.painter().rect(area, gui::CornerRadius {}, theme.accent.gamma_multiply(0.08f),
        gui::Stroke { 1.0f, theme.accent.gamma_multiply(0.6f) }, gui::StrokeKind::Inside);
}

void DrawingView::paint_hint(
    gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme, wendle_ui::fonts::FontSet const& fonts)
{
    // Even on an empty drawing the hint gives way as soon as a gesture or writing begins.
    if (gesture || writing || !std::ranges::empty(drawing.shown()))
        return;
    float const width = std::max(rect.width() - 40.0f, 1.0f);
    wendle_ui::GalleyRef const galley
        = wendle_ui::styled_centred(ui, fonts, EMPTY_HINT, 13.0f, 450.0f, width, theme.text_faint);
    // The text is centred within `width`, so it is placed by the left edge of that width and not
    // by its own: a view 300 wide gives 260, starting 20 from the left.
    Pos2 const c = rect.center();
    ui.painter().galley({ c.x - width / 2.0f, c.y - galley->size().y / 2.0f }, galley, theme.text_faint);
}

} // namespace wendle_editor::drawing
