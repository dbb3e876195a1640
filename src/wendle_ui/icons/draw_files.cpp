// Notes, files, folders and vaults, and the five file sheets.

#include "wendle_ui/icons/drawings.hpp"

#include <cmath>

#include "gui/context.hpp"

namespace wendle_ui::icons {

namespace {

    // A line between two centres, shortened by `by` units at both ends along
    // its own direction. Coincident centres give a zero-length line rather
    // than a division by zero.
    void trimmed_edge(Pen const& pen, Vec2 a, Vec2 b, float by, float width)
    {
        Vec2 difference = b - a;
        float length = difference.length();
        Vec2 direction = length > 0.0f ? difference / length : difference;
        // An edge shorter than twice `by` would come out reversed, its two ends having passed each
        // other.
        pen.line(a + direction * by, b - direction * by, width);
    }

    // Draws with the caller's pen, so a caller can add marks on the same grid. Nothing is filled,
    // so lines that would lie behind another part have to be left out by hand.
    void folder_body(Pen const& pen, bool open)
    {
        if (open) {
            // The back of the open folder: its top edge ends at 5.5 and has no right side, since
            // the front flap takes over there.
            pen.polyline(
                { { -7.0f, 6.0f }, { -7.0f, -5.0f }, { -2.5f, -5.0f }, { -1.0f, -3.2f }, { 5.5f, -3.2f } }, 1.2f);
            // The flap is a parallelogram whose top is shifted 2.5 to the right, reaching x 8. It
            // repeats its first point to close.
            pen.polyline({ { -7.0f, 6.0f }, { -4.5f, -0.8f }, { 8.0f, -0.8f }, { 5.5f, 6.0f }, { -7.0f, 6.0f } }, 1.2f);
            return;
        }
        pen.polyline({ { -7.0f, 6.0f }, { -7.0f, -5.0f }, { -2.5f, -5.0f }, { -1.0f, -3.2f }, { 7.0f, -3.2f } }, 1.2f);
        // Picks up where the first path ended, at (7, -3.2), and returns to its start, so the two
        // together close the body.
        pen.polyline({ { 7.0f, -3.2f }, { 7.0f, 6.0f }, { -7.0f, 6.0f } }, 1.2f);
    }

    // The sheet of paper with its folded corner, shared by `file` and the file kinds.
    void sheet(Pen const& pen)
    {
        // The first point is repeated at the end to close the path. The cut corner is 3.5 units
        // each way.
        pen.polyline(
            { { -5.0f, -6.5f }, { 1.5f, -6.5f }, { 5.0f, -3.0f }, { 5.0f, 6.5f }, { -5.0f, 6.5f }, { -5.0f, -6.5f } },
            1.2f);
        // The fold starts and ends on the two ends of the cut, so the three points must move along
        // with the sheet's corner.
        pen.polyline({ { 1.5f, -6.5f }, { 1.5f, -3.0f }, { 5.0f, -3.0f } }, 1.2f);
    }

} // namespace

void compose(Painter& painter, Rect const& rect, Color32 color)
{
    // The plus in the middle stays crisp when its centre sits on a pixel's middle.
    float p = painter.ctx().pixels_per_point();
    // A zero, negative or infinite scale would spoil the division below. Testing the wanted case
    // and negating it also catches NaN, for which every such comparison is false.
    if (!(p > 0.0f && std::isfinite(p)))
        p = 1.0f;
    Pos2 c = rect.center();
    // Rounds down to a pixel and adds half of one: at 2 pixels per point, 10.3 becomes 20.6, then
    // 20.5, then 10.25. Box and plus share this centre, so they shift together.
    Pen pen(painter, { (std::floor(c.x * p) + 0.5f) / p, (std::floor(c.y * p) + 0.5f) / p }, 1.0f, color);
    pen.box({ -6.0f, -6.0f }, { 6.0f, 6.0f }, CornerRadius::same(3.0f));
    pen.line({ -2.8f, 0.0f }, { 2.8f, 0.0f });
    pen.line({ 0.0f, -2.8f }, { 0.0f, 2.8f });
}

void vault(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // Both ends rest on the box's top edge at y -2.5, so the tab needs no bottom line.
    pen.polyline({ { -6.5f, -2.5f }, { -6.5f, -4.5f }, { -2.0f, -4.5f }, { -0.5f, -2.5f } });
    pen.box({ -6.5f, -2.5f }, { 6.5f, 5.5f }, CornerRadius::same(2.0f));
}

void lock(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.box({ -5.5f, -1.5f }, { 5.5f, 6.5f }, CornerRadius::same(2.0f));
    std::vector<Pos2> shackle = pen.fresh();
    shackle.reserve(13);
    // The legs start on the body's top edge and rise to -3.7, where the half circle over the top
    // begins. The points must run left leg, arc, right leg, as they are joined in order.
    shackle.push_back(pen.at({ -3.2f, -1.5f }));
    pen.arc(shackle, { 0.0f, -3.7f }, 3.2f, 180.0f, 360.0f, 11);
    shackle.push_back(pen.at({ 3.2f, -1.5f }));
    pen.polyline(std::move(shackle));
    // Midway down the body, which runs from -1.5 to 6.5.
    pen.disc({ 0.0f, 2.5f }, 1.1f);
}

void file(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    sheet(pen);
    // A second pen for the text lines only; the sheet is already drawn in the full colour.
    Pen faint = pen.tinted(0.7f);
    faint.line({ -2.5f, 0.0f }, { 2.5f, 0.0f }, 1.0f);
    faint.line({ -2.5f, 2.8f }, { 2.5f, 2.8f }, 1.0f);
}

void tree_folder(Painter& painter, Rect const& rect, Color32 color, bool open)
{
    folder_body(Pen::fixed(painter, rect, color), open);
}

void new_folder(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    folder_body(pen, false);
    // The plus is centred on (0.5, 1.5) with arms of 2.2; move both lines together.
    pen.line({ -1.7f, 1.5f }, { 2.7f, 1.5f }, 1.2f);
    pen.line({ 0.5f, -0.7f }, { 0.5f, 3.7f }, 1.2f);
}

void pencil(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.polyline({ { -4.5f, 2.5f }, { 2.5f, -4.5f }, { 4.5f, -2.5f }, { -2.5f, 4.5f }, { -4.5f, 2.5f } }, 1.2f);
    // The point is joined to the barrel's two lower corners, so it has to follow any change to
    // them.
    pen.polyline({ { -4.5f, 2.5f }, { -5.5f, 5.5f }, { -2.5f, 4.5f } }, 1.2f);
}

void trash(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // The lid line carries the rest: the handle above and the tapering can below both begin and
    // end on its y of -3.5.
    pen.line({ -5.5f, -3.5f }, { 5.5f, -3.5f }, 1.2f);
    pen.polyline({ { -1.8f, -3.5f }, { -1.2f, -5.5f }, { 1.2f, -5.5f }, { 1.8f, -3.5f } }, 1.2f);
    pen.polyline({ { -4.2f, -3.5f }, { -3.4f, 5.5f }, { 3.4f, 5.5f }, { 4.2f, -3.5f } }, 1.2f);
    Pen faint = pen.tinted(0.8f);
    faint.line({ -1.3f, -1.0f }, { -1.3f, 3.3f }, 1.0f);
    faint.line({ 1.3f, -1.0f }, { 1.3f, 3.3f }, 1.0f);
}

void copy(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // The sheet behind. Its left side stops at -2.5, the top of the front sheet, because the front
    // one is only an outline and would let the line show through.
    pen.polyline({ { -2.0f, -5.0f }, { 4.5f, -5.0f }, { 4.5f, 2.0f } }, 1.2f);
    pen.line({ -2.0f, -5.0f }, { -2.0f, -2.5f }, 1.2f);
    pen.box({ -5.0f, -2.5f }, { 2.0f, 5.0f }, CornerRadius::same(2.0f), 1.2f);
}

void cut(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.ring({ -3.0f, 3.5f }, 1.9f, 1.2f);
    pen.ring({ 3.0f, 3.5f }, 1.9f, 1.2f);
    // Each blade starts on the rim of one ring, about 1.9 from its centre, and leans to the other
    // side, so the two cross just above the middle, near (0, -0.43).
    pen.line({ -1.7f, 2.1f }, { 3.2f, -5.2f }, 1.2f);
    pen.line({ 1.7f, 2.1f }, { -3.2f, -5.2f }, 1.2f);
}

void paste(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // The board's outline is left open between -2.2 and 2.2, exactly the clip's width, so no line
    // runs through the clip.
    pen.polyline(
        { { -2.2f, -4.0f }, { -4.5f, -4.0f }, { -4.5f, 5.5f }, { 4.5f, 5.5f }, { 4.5f, -4.0f }, { 2.2f, -4.0f } },
        1.2f);
    pen.box({ -2.2f, -5.5f }, { 2.2f, -2.8f }, CornerRadius::same(1.0f), 1.2f);
    pen.line({ -2.2f, 1.0f }, { 2.2f, 1.0f }, 1.2f);
}

void select_all(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    // Four corner brackets with arms of 2.6 around two lines of text.
    pen.polyline({ { -5.0f, -2.4f }, { -5.0f, -5.0f }, { -2.4f, -5.0f } }, 1.2f);
    pen.polyline({ { 5.0f, -2.4f }, { 5.0f, -5.0f }, { 2.4f, -5.0f } }, 1.2f);
    pen.polyline({ { 5.0f, 2.4f }, { 5.0f, 5.0f }, { 2.4f, 5.0f } }, 1.2f);
    pen.polyline({ { -5.0f, 2.4f }, { -5.0f, 5.0f }, { -2.4f, 5.0f } }, 1.2f);
    pen.line({ -2.4f, -1.2f }, { 2.4f, -1.2f }, 1.2f);
    pen.line({ -2.4f, 1.4f }, { 1.0f, 1.4f }, 1.2f);
}

void print(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.polyline({ { -3.2f, -2.0f }, { -3.2f, -5.2f }, { 3.2f, -5.2f }, { 3.2f, -2.0f } }, 1.2f);
    // Open at the bottom between -3.2 and 3.2, the width of the lower sheet, which comes out
    // through that gap. The upper sheet is open where it meets the body.
    pen.polyline(
        { { -3.2f, 3.2f }, { -5.5f, 3.2f }, { -5.5f, -2.0f }, { 5.5f, -2.0f }, { 5.5f, 3.2f }, { 3.2f, 3.2f } }, 1.2f);
    pen.box({ -3.2f, 0.8f }, { 3.2f, 5.6f }, CornerRadius::same(1.0f), 1.2f);
}

void link(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // One link from two half circles, the straight sides coming from joining their ends. `first`
    // must be the upper right centre, since its half circle faces that way; swapped, the sides
    // would cross.
    auto capsule = [&pen](Vec2 first, Vec2 second) {
        std::vector<Pos2> points = pen.fresh();
        points.reserve(18);
        pen.arc(points, first, 2.5f, -135.0f, 45.0f, 9);
        pen.arc(points, second, 2.5f, 45.0f, 225.0f, 9);
        pen.outline(std::move(points));
    };
    // The two links mirror each other through the icon's centre. Their inner ends lie only 0.6
    // apart with a radius of 2.5, so they overlap there.
    capsule({ -0.212f, 0.212f }, { -3.182f, 3.182f });
    capsule({ 3.182f, -3.182f }, { 0.212f, -0.212f });
}

// A paper clip, drawn upright in a frame of its own and turned by 45 degrees.
void attachment(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // The frame's points, as a pen whose grid is that frame.
    Pen frame(painter, { 0.0f, 0.0f }, 1.0f, color);
    std::vector<Pos2> clip = pen.fresh();
    clip.reserve(20);
    // With its centre at zero and a unit of 1, the frame pen leaves coordinates as they are, so
    // raw points and its arcs can share one list.
    clip.push_back({ 1.2f, -2.0f });
    // The wire runs in drawing order: down to this small bend, up the left side, over the wide
    // bend at the top and down the right side to (2.8, 3.2).
    frame.arc(clip, { 0.0f, 2.6f }, 1.2f, 0.0f, 180.0f, 9);
    frame.arc(clip, { 0.8f, -3.4f }, 2.0f, 180.0f, 360.0f, 9);
    clip.push_back({ 2.8f, 3.2f });
    float scale = 1.15f * pen.unit();
    for (Pos2& q : clip) {
        // Taken off before turning, so the clip turns about (0.8, -1.1) and that point lands on
        // the icon's centre; turning first would swing it aside.
        Vec2 d = q - Vec2 { 0.8f, -1.1f };
        // 0.7071 is both the sine and cosine of 45 degrees. A point straight up, (0, -1), becomes
        // (0.71, -0.71), so the clip's top leans right.
        Vec2 turned { 0.7071f * (d.x - d.y), 0.7071f * (d.x + d.y) };
        q = pen.center() + turned * scale;
    }
    pen.polyline(std::move(clip));
}

void image(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.box({ -6.0f, -5.0f }, { 6.0f, 5.0f }, CornerRadius::same(pen.round_radius(2.0f)));
    pen.ring({ 2.6f, -2.0f }, 1.1f);
    // The hills start and end on the frame's sides at x -6 and 6.
    pen.polyline({ { -6.0f, 3.0f }, { -2.5f, -0.5f }, { 0.5f, 2.5f }, { 2.5f, 0.5f }, { 6.0f, 3.5f } });
}

void tag(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    // Both uprights lean by the same 2.4 over their height, which keeps them parallel.
    pen.line({ -0.8f, -5.5f }, { -3.2f, 5.5f });
    pen.line({ 3.2f, -5.5f }, { 0.8f, 5.5f });
    pen.line({ -5.0f, -2.0f }, { 5.0f, -2.0f });
    pen.line({ -5.0f, 2.0f }, { 5.0f, 2.0f });
}

void calendar(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.box({ -5.5f, -4.2f }, { 5.5f, 5.8f }, CornerRadius::same(pen.round_radius(2.0f)));
    pen.line({ -5.5f, -1.0f }, { 5.5f, -1.0f });
    // The two rings straddle the top edge at -4.2.
    pen.line({ -2.6f, -6.0f }, { -2.6f, -3.4f });
    pen.line({ 2.6f, -6.0f }, { 2.6f, -3.4f });
}

void clock(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.ring({ 0.0f, 0.0f }, 5.8f);
    // The hands point to twelve and about four o'clock, the upright one being the longer.
    pen.line({ 0.0f, 0.0f }, { 0.0f, -3.4f });
    pen.line({ 0.0f, 0.0f }, { 2.6f, 1.4f });
}

void cloud(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    std::vector<Pos2> outline = pen.fresh();
    outline.reserve(41);
    outline.push_back(pen.at({ -4.0f, 5.0f }));
    // The three bumps run clockwise, left, top and right. Where one arc ends short of the next,
    // the path bridges them with a short straight piece. The last arc ends at 450 degrees, its
    // lowest point, so the closing line is a flat base.
    pen.arc(outline, { -4.0f, 1.5f }, 3.5f, 90.0f, 270.0f, 13);
    pen.arc(outline, { 0.5f, -1.0f }, 4.5f, 207.0f, 351.0f, 13);
    pen.arc(outline, { 4.2f, 2.0f }, 3.0f, 288.0f, 450.0f, 13);
    outline.push_back(pen.at({ -4.0f, 5.0f }));
    pen.polyline(std::move(outline));
}

void plugin(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    pen.line({ -2.5f, -6.5f }, { -2.5f, -3.2f });
    pen.line({ 2.5f, -6.5f }, { 2.5f, -3.2f });
    float lower = pen.trunc_radius(3.0f);
    // Only the lower corners take the larger radius. The prongs end on the top edge and the cord
    // starts on the bottom one.
    pen.box({ -5.0f, -3.2f }, { 5.0f, 2.2f }, CornerRadius { 1.0f, 1.0f, lower, lower });
    pen.line({ 0.0f, 2.2f }, { 0.0f, 6.5f });
}

void canvas(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::fixed(painter, rect, color);
    pen.box({ -6.5f, -6.25f }, { 0.5f, -0.75f }, CornerRadius::same(1.0f), 1.2f);
    pen.box({ -0.5f, 0.75f }, { 6.5f, 6.25f }, CornerRadius::same(1.0f), 1.2f);
    // Leaves the first box at the middle of its right side and enters the second at the middle of
    // its top, so it depends on both boxes.
    pen.polyline({ { 0.5f, -3.5f }, { 3.0f, -3.5f }, { 3.0f, 0.75f } }, 1.2f);
}

void graph(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    Vec2 const a { -4.5f, -3.5f };
    Vec2 const b { 4.5f, -1.0f };
    Vec2 const c { -1.0f, 5.0f };
    // Trimmed by 2.2, the radius of the disc at `a`, so that edges touch it but stop 0.4 short of
    // the two smaller discs. This edge is about 9.34 long and keeps 4.94.
    trimmed_edge(pen, a, b, 2.2f, 1.2f);
    trimmed_edge(pen, b, c, 2.2f, 1.2f);
    trimmed_edge(pen, c, a, 2.2f, 1.2f);
    pen.disc(a, 2.2f);
    pen.disc(b, 1.8f);
    pen.disc(c, 1.8f);
}

void list(Painter& painter, Rect const& rect, Color32 color)
{
    Pen pen = Pen::scaled(painter, rect, color);
    for (float y : { -4.0f, 0.0f, 4.0f }) {
        pen.disc({ -4.5f, y }, 1.1f);
        pen.line({ -2.0f, y }, { 5.5f, y });
    }
}

// Kinds 0 to 3 have their own glyph; any other number, negative ones included, gives the archive.
// The glyph is drawn over the common sheet in a weaker tint and thinner strokes.
void file_with(Painter& painter, Rect const& rect, Color32 color, int kind)
{
    Pen pen = Pen::fixed(painter, rect, color);
    sheet(pen);
    Pen glyph = pen.tinted(0.85f);
    switch (kind) {
    case 0: // code: angle brackets with a slash
        glyph.polyline({ { -1.6f, -0.2f }, { -3.4f, 1.7f }, { -1.6f, 3.6f } }, 1.0f);
        glyph.polyline({ { 1.6f, -0.2f }, { 3.4f, 1.7f }, { 1.6f, 3.6f } }, 1.0f);
        glyph.line({ 0.6f, -0.5f }, { -0.6f, 3.9f }, 1.0f);
        break;
    case 1: // shell: a prompt and an underscore
        glyph.polyline({ { -3.0f, -0.3f }, { -1.0f, 1.7f }, { -3.0f, 3.7f } }, 1.0f);
        glyph.line({ 0.2f, 3.7f }, { 3.2f, 3.7f }, 1.0f);
        break;
    case 2: // data: a pair of braces
        // The right brace mirrors this one about x 0, with both tips at y 1.7, halfway down.
        glyph.polyline({ { -0.8f, -0.8f }, { -1.7f, -0.3f }, { -1.7f, 1.1f }, { -2.7f, 1.7f }, { -1.7f, 2.3f },
                           { -1.7f, 3.7f }, { -0.8f, 4.2f } },
            1.0f);
        glyph.polyline({ { 0.8f, -0.8f }, { 1.7f, -0.3f }, { 1.7f, 1.1f }, { 2.7f, 1.7f }, { 1.7f, 2.3f },
                           { 1.7f, 3.7f }, { 0.8f, 4.2f } },
            1.0f);
        break;
    case 3: // text: three lines of falling length
        // The lengths are 5.4, 3.8 and 4.8, so the middle line is the shortest.
        glyph.line({ -2.7f, -0.9f }, { 2.7f, -0.9f }, 1.0f);
        glyph.line({ -2.7f, 1.5f }, { 1.1f, 1.5f }, 1.0f);
        glyph.line({ -2.7f, 3.9f }, { 2.1f, 3.9f }, 1.0f);
        break;
    default: // archive: a zipper ending in its pull
        // The teeth alternate left and right of the middle, 1.7 apart, and stop above the pull at
        // 1.6. Those on the right end at 1.3, clear of the fold at 1.5.
        glyph.line({ -1.3f, -4.9f }, { -0.1f, -4.9f }, 1.0f);
        glyph.line({ 0.1f, -3.2f }, { 1.3f, -3.2f }, 1.0f);
        glyph.line({ -1.3f, -1.5f }, { -0.1f, -1.5f }, 1.0f);
        glyph.line({ 0.1f, 0.2f }, { 1.3f, 0.2f }, 1.0f);
        glyph.box({ -1.2f, 1.6f }, { 1.2f, 4.2f }, CornerRadius::same(1.0f), 1.0f);
        break;
    }
}

} // namespace wendle_ui::icons
