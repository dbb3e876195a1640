/*
 * Draws a handwritten word and lets the user's greeting take its place, each frame worked out from
 * the time alone. The control points are smoothed, slanted and measured once, and paint fits that
 * result to its rectangle. The ink is trimmed from its start along a cubic curve, and each
 * letter's landing time comes from the inverse of that curve, so a letter begins to drop as the
 * ink over it goes. The timing constants and the caret's own times in paint therefore change
 * together.
 */
#include "wendle_ui/hello.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "gui/color.hpp"
#include "gui/mesh.hpp"
#include "gui/ui.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/anim/path.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::hello {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    // The word as it was written by hand, baseline at y = 200.
    constexpr std::array<Pos2, 72> CONTROL { { { 0, 200 }, { 18, 194 }, { 38, 178 }, { 56, 150 }, { 70, 112 },
        { 79, 74 }, { 82, 50 }, { 78, 34 }, { 66, 29 }, { 57, 40 }, { 55, 70 }, { 55, 110 }, { 55, 160 }, { 55, 199 },
        { 58, 176 }, { 66, 154 }, { 80, 141 }, { 94, 146 }, { 99, 165 }, { 100, 188 }, { 107, 199 }, { 120, 197 },
        { 136, 186 }, { 152, 168 }, { 160, 151 }, { 157, 139 }, { 146, 135 }, { 136, 144 }, { 133, 165 }, { 139, 188 },
        { 153, 200 }, { 171, 197 }, { 186, 186 }, { 201, 168 }, { 213, 130 }, { 222, 92 }, { 227, 62 }, { 224, 44 },
        { 213, 38 }, { 204, 47 }, { 201, 75 }, { 201, 125 }, { 202, 170 }, { 208, 195 }, { 221, 200 }, { 235, 192 },
        { 250, 168 }, { 262, 130 }, { 271, 92 }, { 276, 62 }, { 273, 44 }, { 262, 38 }, { 253, 47 }, { 250, 75 },
        { 250, 125 }, { 251, 170 }, { 257, 195 }, { 270, 200 }, { 284, 192 }, { 298, 172 }, { 313, 149 }, { 330, 141 },
        { 343, 156 }, { 344, 180 }, { 331, 198 }, { 312, 197 }, { 301, 180 }, { 302, 158 }, { 315, 144 }, { 333, 139 },
        { 352, 136 }, { 374, 142 } } };

    constexpr std::size_t SAMPLES = 16;
    constexpr float BASELINE = 200.0f;
    constexpr float SLANT = 0.28f;

    // In seconds. The ink rests from 2.3 to 2.8 and is gone at 2.8 + 1.1 = 3.9; a letter that
    // starts to drop then is in place at 4.4, before SETTLED.
    constexpr double WRITTEN = 2.3;
    constexpr double TAKEN_FROM = 2.8;
    constexpr double TAKEN_FOR = 1.1;
    constexpr double LANDS_IN = 0.5;

    // Unicode's White_Space code points. The zero-width space, U+200B, isn't one, so a greeting
    // made of it is kept.
    bool is_space(std::uint32_t c)
    {
        return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0xa0 || c == 0x1680
            || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
    }

    double ease_in_out_cubic(double p)
    {
        return p < 0.5 ? 4.0 * p * p * p : 1.0 - std::pow(2.0 - 2.0 * p, 3.0) / 2.0;
    }

    // Overshoots a little past 1 and settles there.
    double ease_out_back(double a)
    {
        // b runs from -1 to 0: the result is 1 - 2.70158 + 1.70158 = 0 at first, about 1.088 at a
        // = 0.5 and 1 at the end.
        double const b = a - 1.0;
        return 1.0 + 2.70158 * b * b * b + 1.70158 * b * b;
    }

    // How the traced word sits in a rectangle: scaled to fit, centred.
    struct Placing {
        float k = 1.0f;
        Pos2 origin;
        Pos2 min;

        Pos2 at(Pos2 p) const { return origin + (p - min) * k; }
        // Undoes `at` for x, so that a place on the screen can be looked up in `reach`, which is
        // in the word's own units.
        float design_x(float x) const { return (x - origin.x) / k + min.x; }
    };

    Placing placing(Traced const& word, Rect const& rect)
    {
        Vec2 const size = word.max - word.min;
        float k = rect.width() / size.x;
        // A flat word in a flat rectangle gives 0 / 0 here, not a number, and the width alone then
        // sets the scale.
        float const tall = rect.height() / size.y;
        if (!std::isnan(tall))
            k = std::min(k, tall);
        return { k, rect.center() - size * k / 2.0f, word.min };
    }

    // The stroke as a strip of quads whose colours follow the points, with a
    // feathered edge for its anti-aliasing: one mesh, so a faded stroke has
    // no darker overlaps where separate pieces would meet.
    gui::Mesh strip(std::vector<Pos2> const& points, float width, std::function<Color32(float)> const& colour)
    {
        constexpr float FEATHER = 0.5f;
        // Full colour up to `inner`, fading to nothing at `outer`: a width of 4 gives 1.5 and 2.5
        // either side of the line.
        float const inner = std::max(width / 2.0f - FEATHER, 0.0f);
        float const outer = width / 2.0f + FEATHER;
        gui::Mesh mesh;
        mesh.vertices.reserve(points.size() * 4);
        // Two neighbouring points are joined by 3 quads, 6 triangles, 18 indices. `points` can't
        // be empty: the unsigned 0 - 1 would wrap.
        mesh.indices.reserve((points.size() - 1) * 18);
        Vec2 normal { 0.0f, -1.0f };
        for (std::size_t i = 0; i < points.size(); ++i) {
            Vec2 const along = points[std::min(i + 1, points.size() - 1)] - points[i == 0 ? 0 : i - 1];
            float const length = along.length();
            // A point with no direction of its own keeps the last one's.
            if (length > 0.0f)
                normal = Vec2 { -along.y, along.x } / length;
            Color32 const c = colour(points[i].x);
            mesh.colored_vertex(points[i] - normal * outer, Color32::TRANSPARENT);
            mesh.colored_vertex(points[i] - normal * inner, c);
            mesh.colored_vertex(points[i] + normal * inner, c);
            mesh.colored_vertex(points[i] + normal * outer, Color32::TRANSPARENT);
            if (i == 0)
                continue;
            // Point i owns vertices 4i to 4i + 3. For i = 1 and q = 0 the triangles are 0, 1, 4
            // and 1, 5, 4.
            std::uint32_t const b = static_cast<std::uint32_t>(i * 4);
            std::uint32_t const a = b - 4;
            for (std::uint32_t q = 0; q < 3; ++q) {
                mesh.add_triangle(a + q, a + q + 1, b + q);
                mesh.add_triangle(a + q + 1, b + q + 1, b + q);
            }
        }
        return mesh;
    }

} // namespace

std::span<Pos2 const> control_points()
{
    return CONTROL;
}

// The slant comes before the measuring, so everything measured is of the slanted stroke. The three
// lists share one index: paint finds a point in `reach` and reads `lengths` there.
Traced trace(std::span<Pos2 const> points)
{
    Traced word;
    word.points = anim::path::through(points, SAMPLES);
    for (Pos2& p : word.points)
        p.x += (BASELINE - p.y) * SLANT;
    word.lengths.reserve(word.points.size());
    word.reach.reserve(word.points.size());
    float length = 0.0f;
    float reach = -std::numeric_limits<float>::infinity();
    word.min = { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() };
    word.max = -word.min;
    for (std::size_t i = 0; i < word.points.size(); ++i) {
        Pos2 const p = word.points[i];
        if (i > 0)
            length += (p - word.points[i - 1]).length();
        // The pen loops back to the left, so x can fall where its running maximum can't: 1, 4, 3,
        // 6 becomes 1, 4, 4, 6.
        reach = std::max(reach, p.x);
        word.lengths.push_back(length);
        word.reach.push_back(reach);
        word.min = { std::min(word.min.x, p.x), std::min(word.min.y, p.y) };
        word.max = { std::max(word.max.x, p.x), std::max(word.max.y, p.y) };
    }
    return word;
}

Traced const& traced()
{
    static Traced const TRACED = trace(CONTROL);
    return TRACED;
}

std::function<Color32(float)> stroke(Rect const& rect, Color32 accent, Color32 link, float fade)
{
    float const left = rect.min.x;
    float const width = std::max(rect.width(), 1.0f);
    return [=](float x) {
        float const u = std::clamp((x - left) / width, 0.0f, 1.0f);
        return theme::scaled(gui::color::mix(accent, link, u), fade);
    };
}

// The result is a view into `greeting` or of a literal, so the caller's text must outlive it.
std::string_view shown_greeting(std::string_view greeting)
{
    // Trimmed by characters, so a no-break space or an ideographic one
    // counts as white space too.
    std::size_t start = 0;
    while (start < greeting.size()) {
        auto const one = wendle_shared::utf8::decode(greeting, start);
        if (!is_space(one.code_point))
            break;
        start += one.length;
    }
    // Moves past each character that isn't white space: in "  Hi you " start is 2 and end becomes
    // 8, which keeps the inner space and drops the last.
    std::size_t end = start;
    for (std::size_t at = start; at < greeting.size();) {
        auto const one = wendle_shared::utf8::decode(greeting, at);
        at += one.length;
        if (!is_space(one.code_point))
            end = at;
    }
    std::string_view const kept = greeting.substr(start, end - start);
    return kept.empty() ? std::string_view("wendle") : kept;
}

void paint(gui::ui::Ui const& ui, gui::Painter& painter, fonts::FontSet const& fonts, theme::Theme const& theme,
    Rect const& rect, std::string_view greeting, double t)
{
    float const w = rect.width();
    float const h = rect.height();
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    Traced const& word = traced();
    Placing const place = placing(word, rect);

    float const to = static_cast<float>(ease_in_out_cubic(std::clamp(t / WRITTEN, 0.0, 1.0)));
    // Halfway through, at 3.35, just 0.5 cubed = 0.125 of the ink has gone. The letters' landing
    // times undo this cube.
    float const from = static_cast<float>(std::pow(std::clamp((t - TAKEN_FROM) / TAKEN_FOR, 0.0, 1.0), 3.0));
    float const fade = 1.0f - 0.35f * from;
    float const width = std::clamp(w / 70.0f, 3.0f, 5.5f);

    std::vector<Pos2> ink = anim::path::trim(word.points, from, to);
    for (Pos2& p : ink)
        p = place.at(p);
    // The colour's function holds more than fits in place: a settled
    // greeting, with no ink left, makes none.
    if (!ink.empty()) {
        auto const colour = stroke(rect, theme.accent, theme.link, fade);
        if (ink.size() >= 2)
            painter.mesh(strip(ink, width, colour));
        painter.circle_filled(ink.front(), width / 2.0f, colour(ink.front().x));
        painter.circle_filled(ink.back(), width / 2.0f, colour(ink.back().x));
        if (to < 1.0f)
            painter.circle_filled(ink.back(), 1.8f * width, theme::scaled(colour(ink.back().x), 0.22f));
    }
    if (t < TAKEN_FROM)
        return;

    std::string_view const text = shown_greeting(greeting);
    float size = 0.62f * h;
    float const unbounded = std::numeric_limits<float>::infinity();
    // Laid out white and painted in each letter's own colour, so a fading
    // letter doesn't lay its text out again every frame.
    GalleyRef line = styled_label(ui, fonts, text, size, 720.0f, unbounded, Color32::WHITE, false);
    // The line may be a quarter wider than the rectangle: at w = 200 the limit is 250, and a line
    // of 500 has its size halved.
    if (line->size().x > 1.25f * w) {
        size *= 1.25f * w / line->size().x;
        line = styled_label(ui, fonts, text, size, 720.0f, unbounded, Color32::WHITE, false);
    }
    Pos2 const block = rect.center() - line->size() / 2.0f;

    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count)
        at += wendle_shared::utf8::decode(text, at).length;
    // Five characters step the colour by 1 / 4; the minimum of 2 keeps a single one from dividing
    // by 0.
    float const last = static_cast<float>(std::max<std::size_t>(count, 2) - 1);
    float const total = std::max(word.lengths.back(), 0.000001f);

    std::optional<double> latest;
    float edge = 0.0f;
    std::size_t i = 0;
    // `i` counts white space too, as it's also the cursor's position in the line; `at` counts
    // bytes.
    for (std::size_t at = 0; at < text.size(); ++i) {
        auto const one = wendle_shared::utf8::decode(text, at);
        std::string_view const letter = text.substr(at, one.length);
        at += one.length;
        if (is_space(one.code_point))
            continue;
        float const before = line->pos_from_cursor(i).min.x;
        float const after = line->pos_from_cursor(i + 1).min.x;
        // Where the ink over this letter is taken back: the letter lands then.
        float const x = place.design_x(block.x + (before + after) / 2.0f);
        // A letter past the word's right end finds no point and takes the last, so it lands at
        // 3.9.
        auto const over = std::ranges::find_if(word.reach, [x](float r) { return r >= x; });
        std::size_t const point
            = over == word.reach.end() ? word.reach.size() - 1 : std::size_t(over - word.reach.begin());
        double const f = std::clamp(static_cast<double>(word.lengths[point] / total), 0.0, 1.0);
        // The ink's cube solved for time: f = 0.125 gives 2.8 + 1.1 * 0.5 = 3.35, when `from` is
        // 0.125 too.
        double const lands = TAKEN_FROM + TAKEN_FOR * std::cbrt(f);
        double const a = std::clamp((t - lands) / LANDS_IN, 0.0, 1.0);
        if (!(a > 0.0))
            continue;
        float const u = static_cast<float>(i) / last;
        Color32 const tint
            = theme::scaled(gui::color::mix(theme.accent, theme.link, u), static_cast<float>(std::min(1.0, 2.5 * a)));
        GalleyRef const alone = styled_label(ui, fonts, letter, size, 720.0f, unbounded, Color32::WHITE, false);
        // At size 62 a letter starts 24.8 above its place; at a = 0.5 the overshoot has it about
        // 2.2 below.
        float const drop = static_cast<float>((1.0 - ease_out_back(a)) * 0.4) * size;
        gui::shape::TextShape shape;
        shape.pos = { block.x + before, block.y - drop };
        shape.galley = alone;
        shape.fallback_color = tint;
        shape.override_text_color = tint;
        painter.add(std::move(shape));
        // On a tie the later letter wins, so the caret stands after it.
        if (!latest || lands >= *latest) {
            latest = lands;
            edge = block.x + after;
        }
    }
    if (!latest)
        return;
    double const blink = 1.9 * t - std::floor(1.9 * t);
    // The caret stays on until the ink is gone and the newest letter has had 0.35 seconds; then
    // each blink of 1 / 1.9 seconds hides it for its last 45%. At t = 4 the fraction of 7.6 is
    // 0.6: hidden if that letter landed by 3.65.
    bool const hidden = t >= 3.9 && t >= *latest + 0.35 && blink >= 0.55;
    // Full until 4.45, half at 4.675, zero at SETTLED, from when no caret is drawn.
    float const strength = static_cast<float>(std::clamp((SETTLED - t) / 0.45, 0.0, 1.0));
    if (hidden || !(strength > 0.0f))
        return;
    Vec2 const bar { std::max(0.05f * size, 2.0f), 0.95f * size };
    painter.rect_filled(Rect::from_center_size({ edge + 0.08f * size, rect.center().y }, bar),
        gui::CornerRadius::same(2.0f), theme::scaled(theme.link, strength));
}

} // namespace wendle_ui::hello
