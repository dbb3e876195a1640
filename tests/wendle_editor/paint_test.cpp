// Laid-out lines painted: widgets, inline code boxes, formula errors,
// pictures, embed cards and the multi-line backgrounds, read back from the
// shapes of headless frames.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor_support.hpp"
#include "paint_support.hpp"
#include "wendle_editor/layout/fixture.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace paint_tests {

using namespace wendle_editor;
using namespace wendle_editor::testing;
using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::theme::Theme;

// Builds a line by hand, without the layouter, so that a test sets only the widget or offset it is
// about. Text in the placeholder colour takes the fallback colour given when it is painted. The
// default row_height of 24 enters the expected title size of the callout test.
layout::LineLayout plain_line(gui::Context& ctx, std::string text, float row_height = 24.0f)
{
    layout::LineLayout l;
    l.text = ctx.layout_job(gui::LayoutJob::single_line(
        std::move(text), gui::FontId { 16.0f, gui::FontFamily::proportional() }, gui::galley::PLACEHOLDER_COLOR));
    l.row_height = row_height;
    l.text_height = l.text->size().y;
    l.role = 2;
    return l;
}

// For every kind in the table, checks what callout_look returns and then that paint_line really
// uses it: the title text, its size and place, and the colour of title and icon.
TEST(PaintLine, CalloutKindsTitlesIconsAndColours)
{
    struct Case {
        char const* title;
        Icon icon;
        // A pointer to the theme's member instead of a colour, so that two kinds whose colours are
        // equal in one theme are still told apart.
        Color32 Theme::*slot;
    };
    // The position in this list is the kind number, so the order matters: Warning, the eighth, is
    // kind 7. Another kind needs a row here and a higher bound in the loop below, which indexes
    // the array unchecked.
    Case const cases[] = {
        { "Note", Icon::Rename, &Theme::callout_note },
        { "Abstract", Icon::List, &Theme::callout_abstract },
        { "Info", Icon::Info, &Theme::callout_info },
        { "Todo", Icon::Check, &Theme::callout_todo },
        { "Tip", Icon::Bulb, &Theme::callout_tip },
        { "Success", Icon::Check, &Theme::callout_success },
        { "Question", Icon::Help, &Theme::callout_question },
        { "Warning", Icon::Alert, &Theme::callout_warning },
        { "Failure", Icon::Close, &Theme::callout_failure },
        { "Danger", Icon::Alert, &Theme::callout_danger },
        { "Bug", Icon::Alert, &Theme::callout_bug },
        { "Example", Icon::List, &Theme::callout_example },
        { "Quote", Icon::Quote, &Theme::callout_quote },
    };
    Theme const theme = Theme::light();
    Canvas canvas;
    for (std::uint8_t kind = 0; kind < 13; ++kind) {
        Case const& c = cases[kind];
        CalloutLook const& look = callout_look(kind);
        EXPECT_EQ(look.title, c.title);
        EXPECT_EQ(look.icon, c.icon) << c.title;
        EXPECT_EQ(look.colour, c.slot) << c.title;

        // The line's own text is empty, so a title found among the shapes comes from the widget.
        layout::LineLayout l = plain_line(canvas.headless.ctx(), "");
        l.shift_y = 3.0f;
        l.widget = layout::widget::Callout { kind, { 10.0f, 12.0f }, true, false, { 500.0f, 12.0f } };
        auto const shapes
            = canvas.paint([&](gui::Painter& p) { paint_line(p, l, theme, std::nullopt, 100.0f, 50.0f); });
        auto const titles = texts_of(shapes, c.title);
        ASSERT_EQ(titles.size(), 1u) << c.title;
        gui::shape::TextShape const& t = titles.front();
        // The title scales with the row height and not with the 16 point font of the line: 24 *
        // 0.82 = 19.68.
        EXPECT_FLOAT_EQ(t.galley->job.sections.front().format.font_id.size, 24.0f * 0.82f) << c.title;
        // The widget's centre is relative to the line, which is painted at (100, 50). The title
        // starts 16 right of that centre, at x = 126.
        EXPECT_NEAR(t.pos.x, 100.0f + 10.0f + 16.0f, 0.01f) << c.title;
        // pos is the top left of the text, so half its height is added to get the middle: 50 + 3
        // of shift_y + 12 = 65, level with the icon's centre.
        EXPECT_NEAR(t.pos.y + t.galley->size().y / 2.0f, 50.0f + 3.0f + 12.0f, 0.01f) << c.title;
        EXPECT_EQ(t.fallback_color, theme.*c.slot) << c.title;
        // The title carries its colour in fallback_color, which any_in does not read, so a match
        // here has to come from some other shape.
        EXPECT_TRUE(any_in(shapes, theme.*c.slot)) << c.title << ": the icon takes the kind's colour";
    }
}

// Takes the bullet, fold, callout and table row widgets in turn through paint_line, all at (100,
// 50), so every expected position below is that origin plus the widget's own offsets.
TEST(PaintLine, Widgets)
{
    Theme const theme = Theme::dark();
    Canvas canvas;
    gui::Context& ctx = canvas.headless.ctx();
    auto paint = [&](layout::LineLayout const& l, std::optional<bool> fold) {
        return canvas.paint([&](gui::Painter& p) { paint_line(p, l, theme, fold, 100.0f, 50.0f); });
    };

    // A bullet: a dot of radius 2.6 at its centre, shifted with the text.
    layout::LineLayout bullet = plain_line(ctx, "item");
    bullet.shift_y = 2.0f;
    bullet.widget = layout::widget::Bullet { { 6.0f, 12.0f } };
    auto const dots = all_of<gui::shape::CircleShape>(paint(bullet, std::nullopt));
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_FLOAT_EQ(dots[0].radius, 2.6f);
    EXPECT_EQ(dots[0].fill, theme.text_muted);
    // 100 + 6 across, and 50 + 2 of shift_y + 12 down.
    EXPECT_EQ(dots[0].center, (Pos2 { 106.0f, 64.0f }));

    // A fold chevron only with a fold state.
    layout::LineLayout fold = plain_line(ctx, "");
    fold.widget = layout::widget::Fold { { 4.0f, 12.0f } };
    // No state means that no chevron is drawn at all, while true and false both draw one; the
    // direction it points in is not checked.
    EXPECT_FALSE(any_in(paint(fold, std::nullopt), theme.text_faint));
    EXPECT_TRUE(any_in(paint(fold, true), theme.text_faint));
    EXPECT_TRUE(any_in(paint(fold, false), theme.text_faint));

    // A foldable callout without a fold state: icon and title, no chevron.
    layout::LineLayout callout = plain_line(ctx, "");
    callout.widget = layout::widget::Callout { 7, { 10.0f, 12.0f }, true, true, { 560.0f, 12.0f } };
    // Finds the callout's chevron by place, since it cannot be told from the icon by colour alone.
    // Icon and title begin near x = 110 and 126, the chevron is centred at 100 + 560 = 660, and a
    // limit of 600 lies between them.
    auto right_of = [](std::vector<Painted> const& shapes, float x) {
        for (Painted const& p : shapes) {
            if (p.shape.visual_bounding_rect().max.x > x)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(right_of(paint(callout, std::nullopt), 600.0f));
    EXPECT_TRUE(right_of(paint(callout, false), 600.0f));

    // Table rows: the header's background rounds its top corners only; its
    // bottom line is 1.5 wide, every other line 1, at the edge + 0.5.
    auto edges = std::make_shared<std::vector<float> const>(std::vector<float> { 0.0f, 80.0f, 200.0f });
    // The row is 30 high and its edges run from 0 to 200, so it covers x 100 to 300 and y 50 to
    // 80.
    for (bool header : { true, false }) {
        layout::LineLayout row = plain_line(ctx, "a b");
        // The shift is there to show that it leaves the row's background and lines alone: they are
        // still expected from y = 50, not 55.
        row.shift_y = 5.0f;
        row.widget = layout::widget::TableRow { edges, header, 30.0f };
        auto const shapes = paint(row, std::nullopt);
        auto const fills = rects_in(shapes, theme.code_bg);
        auto const lines = all_of<gui::shape::LineSegmentShape>(shapes);
        if (header) {
            ASSERT_EQ(fills.size(), 1u);
            expect_rect(fills[0].rect, Rect { { 100.0f, 50.0f }, { 300.0f, 80.0f } }, "header background");
            // The corners are listed top left, top right, bottom left, bottom right.
            EXPECT_EQ(fills[0].corner_radius, (CornerRadius { 6.0f, 6.0f, 0.0f, 0.0f }));
            // A top line, three verticals and a bottom line. Other rows have no top line, which
            // leaves four.
            ASSERT_EQ(lines.size(), 5u);
            EXPECT_FLOAT_EQ(lines.front().points[0].y, 50.5f);
        } else {
            EXPECT_TRUE(fills.empty());
            ASSERT_EQ(lines.size(), 4u);
        }
        // The checks rely on painting order: the bottom line comes last and the verticals right
        // before it. Its y is 50 + 30 - 0.5 = 79.5, half its nominal width inside the row.
        gui::shape::LineSegmentShape const& bottom = lines.back();
        EXPECT_FLOAT_EQ(bottom.points[0].y, 79.5f);
        EXPECT_FLOAT_EQ(bottom.stroke.width, header ? 1.5f : 1.0f);
        for (std::size_t i = 0; i < 3; ++i) {
            // Counting from the end skips the header's extra top line: the verticals are at
            // indices 1 to 3 of five lines, or 0 to 2 of four. Their x values are 100.5, 180.5 and
            // 300.5.
            auto const& v = lines[lines.size() - 4 + i];
            EXPECT_FLOAT_EQ(v.points[0].x, 100.0f + (*edges)[i] + 0.5f);
            EXPECT_FLOAT_EQ(v.stroke.width, 1.0f);
            EXPECT_EQ(v.stroke.color, theme.border);
        }
    }
}

// Counts the boxes painted behind inline code in laid-out lines, then measures one box against the
// caret positions of the row it covers.
TEST(PaintLine, InlineCodeBoxesPerRowAndNoneInCodeBlocks)
{
    Canvas canvas;
    layout::testing::Frame frame;
    Theme const& theme = frame.theme;
    // Laid out by the layouter in the canvas's own context, so glyph
    // metrics are those the painter sees.
    layout::Layouter lay { .ctx = canvas.headless.ctx(),
        .theme = frame.theme,
        .fonts = frame.fonts,
        .images = frame.images,
        .width = 200.0f };
    struct Case {
        char const* name;
        std::string text;
        // Zero has two meanings. With a kind_override no box may appear; without one the count is
        // taken from the rows of the laid-out text, as the wrap points depend on the font.
        std::size_t boxes;
        std::uint8_t kind_override = 0;
    };
    Case const cases[] = {
        { "one run", "say `hi` now", 1 },
        { "two runs", "`a` and `b`", 2 },
        { "wrapping over rows", "word `aaaa bbbb cccc dddd eeee ffff gggg hhhh`", 0 },
        { "a code block line", "say `hi` now", 0, 6 },
    };
    for (Case const& c : cases) {
        layout::testing::Note note(c.text);
        layout::LineLayout l = lay.line_hiding(note.rope, note.lines, 0, true, {});
        // The same text as the first case, with only the line's kind changed after layout, so it
        // is the kind alone that makes the painter leave the boxes out.
        if (c.kind_override)
            l.kind = c.kind_override;
        auto const shapes = canvas.paint([&](gui::Painter& p) { paint_line(p, l, theme, std::nullopt, 10.0f, 20.0f); });
        auto const boxes = rects_in(shapes, theme.code_bg);
        // Code that wraps gets a box on each of its rows.
        std::size_t const want = c.boxes == 0 && c.kind_override == 0 ? l.text->rows.size() : c.boxes;
        // The wrapping case has to take up two rows or more, or it would prove nothing about a box
        // per row.
        ASSERT_GE(l.text->rows.size(), c.boxes == 0 && c.kind_override == 0 ? 2u : 1u) << c.name;
        ASSERT_EQ(boxes.size(), want) << c.name;
        for (auto const& b : boxes)
            EXPECT_EQ(b.corner_radius, CornerRadius::same(4.0f)) << c.name;
        // Only the wrapping case gets past the condition with boxes to compare. Growing bottom
        // edges show that the boxes are on different rows, in order, and not several on one row.
        for (std::size_t i = 1; i < boxes.size() && c.boxes == 0; ++i)
            EXPECT_LT(boxes[i - 1].rect.max.y, boxes[i].rect.max.y) << c.name << ": a box per row";
    }
    // The box reaches 2.5 past the code's glyphs sideways.
    layout::testing::Note note("`abc`");
    layout::LineLayout l = lay.line_hiding(note.rope, note.lines, 0, true, {});
    auto const boxes = rects_in(
        canvas.paint([&](gui::Painter& p) { paint_line(p, l, theme, std::nullopt, 10.0f, 20.0f); }), theme.code_bg);
    ASSERT_EQ(boxes.size(), 1u);
    auto const& row = l.text->rows.front();
    // The whole line is code, so the row's first and last carets are the edges of the code. They
    // are relative to the text, hence the 10 at which the line is painted.
    EXPECT_NEAR(boxes[0].rect.min.x, 10.0f + row.caret_x.front() - 2.5f, 0.01f);
    EXPECT_NEAR(boxes[0].rect.max.x, 10.0f + row.caret_x.back() + 2.5f, 0.01f);
}

// Painting under a narrow clip may skip work on far rows, but what it paints inside the clip must
// be the same as when the line is painted with the canvas's own clip.
TEST(PaintLine, ALongLinesCodeBoxesInsideTheClipAreThoseOfTheWholeLine)
{
    Canvas canvas;
    layout::testing::Frame frame;
    Theme const& theme = frame.theme;
    layout::Layouter lay { .ctx = canvas.headless.ctx(),
        .theme = frame.theme,
        .fonts = frame.fonts,
        .images = frame.images,
        .width = 200.0f };
    // Code spans between words and code wrapped over rows, in two fills'
    // worth of sections, so a walk begun at the wrong section shows.
    std::string text;
    // Of every three pieces two hold a short code span and the third is one long span, which makes
    // 80 short and 40 long ones. The spaces at the ends let the text wrap between pieces.
    for (int i = 0; i < 120; ++i)
        text += i % 3 == 2 ? "`long code that wraps over a row` " : "word `c` and *more* ";
    layout::testing::Note note(text);
    layout::LineLayout const l = lay.line_hiding(note.rope, note.lines, 0, true, {});
    ASSERT_GT(l.text->rows.size(), 100u);
    // Paints the same line at the same place each time, so that results differ by the clip alone.
    // Without a clip the canvas's painter is used as it is.
    auto boxes_of = [&](std::optional<Rect> clip) {
        return rects_in(canvas.paint([&](gui::Painter& p) {
            gui::Painter inside = clip ? p.with_clip_rect(*clip) : p;
            paint_line(inside, l, theme, std::nullopt, 10.0f, 20.0f);
        }),
            theme.code_bg);
    };
    auto const all = boxes_of(std::nullopt);
    // Bands over the middle rows, cutting rows at either edge, and past the end.
    float const row_y = l.text->rows[60].rect.min.y + 20.0f;
    // Row positions are relative to the text, and the line is painted at y = 20, so 20 is added to
    // get screen positions. The second band is only half a point high and starts half a point into
    // row 60.
    for (Rect const band : { Rect { { 0.0f, row_y - 5.0f }, { 1280.0f, row_y + 70.0f } },
             Rect { { 0.0f, row_y + 0.5f }, { 1280.0f, row_y + 1.0f } },
             Rect { { 0.0f, 20.0f + l.text->size().y + 50.0f }, { 1280.0f, 800.0f } } }) {
        SCOPED_TRACE(band.min.y);
        std::vector<Rect> want;
        for (auto const& b : all)
            if (b.rect.intersects(band))
                want.push_back(b.rect);
        std::vector<Rect> got;
        // Both lists are cut to the band before they are compared, since the painter may make a
        // few boxes just outside the clip. The rectangles and their order must then be equal
        // exactly.
        for (auto const& b : boxes_of(band))
            if (b.rect.intersects(band))
                got.push_back(b.rect);
        EXPECT_EQ(got, want);
        // Guards the saving itself: the comparison above would also pass if every box of the line
        // were made and then filtered here.
        EXPECT_LT(boxes_of(band).size(), all.size() / 4) << "boxes far outside the clip are not made";
    }
}

// A formula with an error is underlined by a zigzag in the danger colour, drawn as one path along
// the bottom of the formula's rectangle.
TEST(PaintLine, FormulaErrorZigzag)
{
    Theme const theme = Theme::dark();
    Canvas canvas;
    layout::LineLayout l = plain_line(canvas.headless.ctx(), "x");
    l.shift_y = 4.0f;
    l.formulas.push_back({ std::nullopt, Rect { { 10.0f, 2.0f }, { 21.0f, 18.0f } },
        std::make_shared<std::string const>("Undefined control sequence") });
    auto const paths = all_of<gui::shape::PathShape>(
        canvas.paint([&](gui::Painter& p) { paint_line(p, l, theme, std::nullopt, 100.0f, 50.0f); }));
    ASSERT_EQ(paths.size(), 1u);
    auto const& pts = paths[0].points;
    // The formula is 21 - 10 = 11 wide. 11 / 2.5 = 4.4 gives four whole steps and so five points,
    // from x = 110 to 120; the rest of the width stays without a line.
    ASSERT_EQ(pts.size(), 5u); // floor(11 / 2.5) + 1
    // 72, which includes the line's shift_y. The points then swing 1.2 either way around 73,
    // between 74.2 and 71.8, starting with the lower one.
    float const bottom = 50.0f + 4.0f + 18.0f;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_FLOAT_EQ(pts[i].x, 110.0f + 2.5f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(pts[i].y, bottom + 1.0f + (i % 2 == 0 ? 1.2f : -1.2f));
    }
    EXPECT_FLOAT_EQ(paths[0].stroke.width, 1.2f);
    EXPECT_EQ(paths[0].stroke.color, theme.danger);
}

// Covers a picture's three looks: a placeholder with a label while it has no texture, a play badge
// when it is a video, and the enlarge button under the pointer. The last part also checks painting
// against the hit test enlarge_at.
TEST(PaintPicture, PlaceholderVideoBadgeAndEnlargeButton)
{
    Theme const theme = Theme::dark();
    Canvas canvas;
    layout::ImageBlock image;
    image.size = { 300.0f, 200.0f };
    image.offset_y = 30.0f;
    image.shift_x = 5.0f;
    image.label = "Loading…";
    auto shapes = canvas.paint(
        [&](gui::Painter& p) { paint_picture(p, image, theme.text_faint, theme.code_bg, 100.0f, 50.0f); });
    auto const fills = rects_in(shapes, theme.code_bg);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].corner_radius, CornerRadius::same(6.0f));
    // shift_x moves the picture to 100 + 5 = 105 and offset_y to 50 + 30 = 80. Its centre is
    // therefore (255, 180), which the label and the badge below share.
    expect_rect(fills[0].rect, Rect::from_min_size({ 105.0f, 80.0f }, { 300.0f, 200.0f }), "placeholder");
    auto const labels = texts_of(shapes, "Loading…");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_FLOAT_EQ(labels[0].galley->job.sections.front().format.font_id.size, 13.0f);
    // In the middle of its place, as a damaged picture's message is.
    EXPECT_NEAR(labels[0].pos.x + labels[0].galley->size().x / 2.0f, 255.0f, 0.01f);
    EXPECT_NEAR(labels[0].pos.y + labels[0].galley->size().y / 2.0f, 180.0f, 0.01f);

    // A video: the play badge and its triangle on the picture.
    image.texture = gui::TextureId {};
    image.play = "clip.mp4";
    shapes = canvas.paint(
        [&](gui::Painter& p) { paint_picture(p, image, theme.text_faint, theme.code_bg, 100.0f, 50.0f); });
    auto const badge = rects_in(shapes, Color32::from_rgba_premultiplied(0, 0, 0, 170));
    ASSERT_EQ(badge.size(), 1u);
    Pos2 const c { 255.0f, 180.0f };
    expect_rect(badge[0].rect, Rect::from_center_size(c, { 64.0f, 44.0f }), "badge");
    EXPECT_EQ(badge[0].corner_radius, CornerRadius::same(12.0f));
    auto const triangles = all_of<gui::shape::PathShape>(shapes);
    ASSERT_EQ(triangles.size(), 1u);
    // Points right, from x = 247 to 268. It reaches 8 left but 13 right of the centre, so its box
    // is not centred on the badge.
    EXPECT_EQ(triangles[0].points,
        (std::vector<Pos2> { { c.x - 8.0f, c.y - 11.0f }, { c.x + 13.0f, c.y }, { c.x - 8.0f, c.y + 11.0f } }));
    EXPECT_TRUE(triangles[0].closed);

    // The enlarge button shows only under the pointer on pictures of 40 x 40
    // or more, and `enlarge_at` hits exactly what shows.
    struct Case {
        char const* name;
        Vec2 size;
        Pos2 pointer;
        // Whether enlarge_at reports a hit, not whether the button is painted. The second case has
        // the button on screen with the pointer beside it, so there it is false.
        bool shown;
    };
    Case const cases[] = {
        { "inside the button", { 300.0f, 200.0f }, { 380.0f, 100.0f }, true },
        { "on the picture, off the button", { 300.0f, 200.0f }, { 150.0f, 150.0f }, false },
        { "a 40 x 40 picture", { 40.0f, 40.0f }, { 125.0f, 100.0f }, true },
        { "39 wide", { 39.0f, 200.0f }, { 124.0f, 100.0f }, false },
        { "39 tall", { 300.0f, 39.0f }, { 380.0f, 100.0f }, false },
    };
    // The 300 x 200 picture ends at x = 405, so its button covers (373, 88) to (397, 112). In the
    // two 39 point cases the pointer is where the button would be, so the size alone decides.
    for (Case const& c : cases) {
        layout::Visible v;
        v.line = 7;
        // Must equal the y given to paint_line below: enlarge_at works out the picture's place
        // from this field, and a different value would have the two halves look at different
        // places.
        v.y = 50.0f;
        v.layout = plain_line(canvas.headless.ctx(), "");
        v.layout.image = layout::ImageBlock {};
        v.layout.image->size = c.size;
        v.layout.image->offset_y = 30.0f;
        v.layout.image->shift_x = 5.0f;
        v.layout.image->label = "x";
        v.layout.image->enlarge = wendle_ui::lightbox::DiagramShown {};
        Rect const r = picture_rect(*v.layout.image, 100.0f, 50.0f);
        canvas.pointer = c.pointer;
        auto const on
            = canvas.paint([&](gui::Painter& p) { paint_line(p, v.layout, theme, std::nullopt, 100.0f, 50.0f); });
        // With the pointer gone the same line is painted again as the baseline. Left set, it would
        // also carry over into the next case.
        canvas.pointer.reset();
        auto const off
            = canvas.paint([&](gui::Painter& p) { paint_line(p, v.layout, theme, std::nullopt, 100.0f, 50.0f); });
        // The button is recognised by the extra shapes alone, which works because the pointer is
        // the only difference between the two paints.
        bool const button_shown = on.size() > off.size();
        bool const pointer_in_picture = r.contains(c.pointer);
        EXPECT_EQ(button_shown, pointer_in_picture && c.size.x >= 40.0f && c.size.y >= 40.0f) << c.name;
        auto const hit = enlarge_at(std::span(&v, 1), 100.0f, c.pointer);
        EXPECT_EQ(hit.has_value(), c.shown) << c.name;
        if (hit) {
            // The first part of a hit is the line number set above, not an index into the span.
            EXPECT_EQ(hit->first, 7u);
        }
        if (c.shown) {
            auto const square = enlarge_button(r);
            ASSERT_TRUE(square);
            // A 24 point square, 8 in from the picture's right and top edges, which is why the
            // left side is at max.x - 32.
            expect_rect(*square, Rect::from_min_size({ r.max.x - 32.0f, r.min.y + 8.0f }, { 24.0f, 24.0f }), c.name);
        }
    }
}

// The hit test for a task's checkbox accepts points up to 4 outside the painted box on each side,
// with the limit itself included.
TEST(PaintLine, CheckboxHitsFourPointsOutside)
{
    Canvas canvas;
    layout::Visible v;
    v.line = 3;
    // The box's origin adds up from several fields: x = 20 passed in + 20 indent = 40, y = 100 +
    // 10 top + 2 shift_y = 112.
    v.y = 100.0f;
    v.layout = plain_line(canvas.headless.ctx(), "task");
    v.layout.top = 10.0f;
    v.layout.indent = 20.0f;
    v.layout.shift_y = 2.0f;
    v.layout.widget = layout::widget::Task { Rect { { 0.0f, 4.0f }, { 16.0f, 20.0f } }, false };
    // The box sits at (40 + 0, 112 + 4) to (56, 132).
    struct Case {
        Pos2 at;
        bool hit;
    };
    // With 4 added on each side the area is (36, 112) to (60, 136). The second and third points
    // are its exact corners and hit; the last two are half a point past the left and bottom sides
    // and miss.
    Case const cases[] = { { { 48.0f, 124.0f }, true }, { { 36.0f, 112.0f }, true }, { { 60.0f, 136.0f }, true },
        { { 35.5f, 124.0f }, false }, { { 48.0f, 136.5f }, false } };
    for (Case const& c : cases)
        EXPECT_EQ(checkbox_at(std::span(&v, 1), 20.0f, c.at).has_value(), c.hit) << c.at.x << "," << c.at.y;
}

// Paints one embed card in its states, first as a missing file with and without a message of its
// own, then as a found note that is cut short.
TEST(PaintEmbed, CardHeaderMissingFileClipAndFade)
{
    Theme const theme = Theme::dark();
    Canvas canvas;
    gui::Context& ctx = canvas.headless.ctx();
    layout::LineLayout l = plain_line(ctx, "![[Other]]");
    l.embed = layout::EmbedBlock {};
    // A reference into the line, and the paint lambda below captures that line by reference, so
    // each change to e shows in the next paint.
    layout::EmbedBlock& e = *l.embed;
    e.width = 400.0f;
    e.height = 200.0f;
    e.offset_y = 30.0f;
    e.icon = "file";
    e.title = ctx.layout_job(gui::LayoutJob::single_line(
        "Other", gui::FontId { 14.0f, gui::FontFamily::proportional() }, gui::galley::PLACEHOLDER_COLOR));
    // The card starts offset_y below the line's y: 50 + 30 = 80. It covers (100, 80) to (500,
    // 280).
    Rect const c = Rect::from_min_size({ 100.0f, 80.0f }, { 400.0f, 200.0f });
    auto paint = [&] { return canvas.paint([&](gui::Painter& p) { paint_embed(p, l, theme, 100.0f, 50.0f); }); };

    // A missing file: its message, or "Not found", under the header and nothing else.
    e.missing = true;
    // Present from the start so that the missing card has a line it must leave out. The same line
    // is the one expected once the file counts as found.
    e.lines.push_back({ 0.0f, plain_line(ctx, "never painted") });
    for (std::optional<std::string> message :
        { std::optional<std::string> {}, std::optional<std::string> { "Gone" } }) {
        e.message = message;
        auto const shapes = paint();
        auto const card = rects_in(shapes, theme.code_bg);
        ASSERT_EQ(card.size(), 1u);
        expect_rect(card[0].rect, c, "card");
        EXPECT_EQ(card[0].corner_radius, CornerRadius::same(9.0f));
        auto const said = texts_of(shapes, message.value_or("Not found"));
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NEAR(said[0].pos.x, c.min.x + 16.0f, 0.01f);
        EXPECT_NEAR(said[0].pos.y + said[0].galley->size().y / 2.0f, c.min.y + 56.0f, 0.01f);
        EXPECT_TRUE(texts_of(shapes, "never painted").empty());
        auto const titles = texts_of(shapes, "Other");
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_NEAR(titles[0].pos.x, c.min.x + 38.0f, 0.01f);
        std::vector<gui::shape::LineSegmentShape> separators;
        for (auto const& segment : all_of<gui::shape::LineSegmentShape>(shapes)) {
            // Picks the header's separator by colour and height, at y = 80 + 36 = 116. It stops 1
            // short of the card on both sides, from x = 101 to 499.
            if (segment.stroke.color == theme.border && segment.points[0].y == c.min.y + 36.0f)
                separators.push_back(segment);
        }
        ASSERT_EQ(separators.size(), 1u);
        EXPECT_EQ(separators[0].points[0], (Pos2 { c.min.x + 1.0f, c.min.y + 36.0f }));
        EXPECT_EQ(separators[0].points[1], (Pos2 { c.max.x - 1.0f, c.min.y + 36.0f }));
    }

    // A found note: its lines clipped to the card's body, and a cut card
    // fading its last 40 points in ten bands.
    e.missing = false;
    e.faded = true;
    auto const shapes = paint();
    std::vector<Painted> lines;
    for (Painted const& p : shapes) {
        if (auto const* t = std::get_if<gui::shape::TextShape>(&p.shape.value);
            t && t->galley->job.text == "never painted")
            lines.push_back(p);
    }
    ASSERT_EQ(lines.size(), 1u);
    // The body runs from y = 124, below the header, to 274, which leaves 6 free at the bottom of
    // the card.
    expect_rect(lines[0].clip, Rect { { c.min.x, c.min.y + 44.0f }, { c.max.x, c.max.y - 6.0f } }, "body clip");
    std::vector<gui::shape::RectShape> bands;
    for (auto const& r : all_of<gui::shape::RectShape>(shapes)) {
        // The bands are the rectangles that start at the card's left edge and end at the body's
        // bottom, y = 274. The card's own background ends at 280 and is not picked up.
        if (r.rect.max.y == c.max.y - 6.0f && r.rect.min.x == c.min.x)
            bands.push_back(r);
    }
    ASSERT_EQ(bands.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // All bands end at the same bottom and start 4 lower each time, at 234, 238 and so on to
        // 270. They overlap, so the cover builds up downwards: the last 4 points lie under all
        // ten.
        EXPECT_NEAR(bands[i].rect.min.y, c.max.y - 6.0f - 40.0f * (1.0f - static_cast<float>(i) / 10.0f), 0.01f);
        // The strength grows with each band too, from 0.018 for the first to 0.18 for the last.
        EXPECT_EQ(bands[i].fill, scaled(theme.code_bg, 0.18f * static_cast<float>(i + 1) / 10.0f));
    }
}

// Exact channel values for the two colour helpers, which other tests here use to work out the
// fills they expect.
TEST(PaintColours, ScaledAndMixedRoundAndClamp)
{
    Color32 const c = Color32::from_rgba_premultiplied(200, 101, 3, 255);
    // 200 * 0.22 = 44 and 101 * 0.22 = 22.22, which gives 22. The blue channel, 0.66, gives 1, so
    // values are rounded and not cut off. Alpha is scaled as well, 56.1 to 56.
    EXPECT_EQ(scaled(c, 0.22f), Color32::from_rgba_premultiplied(44, 22, 1, 56));
    // Red would be 400 and alpha 510; both stop at 255 instead of wrapping round.
    EXPECT_EQ(scaled(c, 2.0f), Color32::from_rgba_premultiplied(255, 202, 6, 255));
    // The last argument is the share of the second colour. 25.5 gives 26 and 0.5 gives 1, so
    // halves round up.
    EXPECT_EQ(mixed(Color32::from_rgb(0, 0, 0), Color32::from_rgb(255, 100, 5), 0.1f),
        Color32::from_rgba_premultiplied(26, 10, 1, 255));
}

/// The multi-line backgrounds of an editor's lines in view, painted alone.
std::vector<Painted> blocks_of(Editor& e, Screen& s, Canvas& canvas)
{
    // Has to come first: the run fills e.visible, which paint_blocks reads. Changes a test makes
    // to the editor before the call, such as top_line, are in place by then.
    s.run(e);
    // The tests below repeat this call with the same arguments to get their expected edges, so the
    // two have to be changed together.
    TextColumn const column = text_column(s.rect, 16.0f, 740.0f, false, std::nullopt);
    return canvas.paint(
        [&](gui::Painter& p) { e.paint_blocks(p, e.visible, s.frame.theme, column.left, column.width, 0.0f); });
}

// Only the part of a code block in view is painted, but its corners are rounded only where the
// block itself begins or ends. An edge made by scrolling stays square.
TEST(PaintBlocks, CodeBlockCornersFollowTheBlockNotTheView)
{
    std::string note = "intro\n```\n";
    for (int i = 0; i < 200; ++i)
        note += "code line " + std::to_string(i) + "\n";
    note += "```\nafter\n";
    Canvas canvas;
    {
        Editor e = editor_on(note);
        Screen s;
        auto const boxes = rects_in(blocks_of(e, s, canvas), s.frame.theme.code_bg);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].corner_radius, (CornerRadius { 8.0f, 8.0f, 0.0f, 0.0f })) << "starts in view, ends below";
    }
    {
        Editor e = editor_on(note);
        // Set before blocks_of runs the editor, so that the lines in view start inside the block.
        e.top_line = 50;
        Screen s;
        auto const boxes = rects_in(blocks_of(e, s, canvas), s.frame.theme.code_bg);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].corner_radius.is_zero()) << "runs past both edges";
        EXPECT_EQ(boxes[0].rect.min.x, std::round(boxes[0].rect.min.x));
    }
    {
        Editor e = editor_on("a\n```\nx = 1\n```\nb\n");
        Screen s;
        auto const boxes = rects_in(blocks_of(e, s, canvas), s.frame.theme.code_bg);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].corner_radius, CornerRadius::same(8.0f)) << "a whole block";
        TextColumn const column = text_column(s.rect, 16.0f, 740.0f, false, std::nullopt);
        // The box reaches 16 past the text column on each side and is then rounded to whole
        // points.
        EXPECT_EQ(boxes[0].rect.min.x, std::round(column.left - 16.0f));
        EXPECT_EQ(boxes[0].rect.max.x, std::round(column.left + column.width + 16.0f));
    }
}

// Checks the other backgrounds that paint_blocks draws: the bar of a rule, the bars of nested
// quotes and the two layers of a callout's box.
TEST(PaintBlocks, RulesQuotesAndCallouts)
{
    Canvas canvas;
    // Rule thickness and ends.
    struct RuleCase {
        float width;
        float thickness;
        float radius;
    };
    // Thickness is rounded to whole points but never below 1: 0.2 gives 1 and 2.4 gives 2. The two
    // thin bars have square corners; the others have half the thickness, rounded, so 3 gives 1.5
    // and then 2.
    for (RuleCase const c : { RuleCase { 0.2f, 1.0f, 0.0f }, RuleCase { 2.4f, 2.0f, 0.0f },
             RuleCase { 3.0f, 3.0f, 2.0f }, RuleCase { 6.0f, 6.0f, 3.0f } }) {
        // The blank line above the dashes matters: directly under text, Markdown would read them
        // as the underline of a heading.
        Editor e = editor_on("above\n\n---\n\nbelow\n");
        Screen s;
        s.run(e);
        // Set between the run and the painting. blocks_of does both in one go and leaves no room
        // for this, so its steps are written out here.
        e.rule_width = c.width;
        TextColumn const column = text_column(s.rect, 16.0f, 740.0f, false, std::nullopt);
        auto const bars = rects_in(canvas.paint([&](gui::Painter& p) {
            e.paint_blocks(p, e.visible, s.frame.theme, column.left, column.width, 0.0f);
        }),
            s.frame.theme.border);
        ASSERT_EQ(bars.size(), 1u) << c.width;
        EXPECT_FLOAT_EQ(bars[0].rect.height(), c.thickness) << c.width;
        EXPECT_EQ(bars[0].corner_radius, CornerRadius::same(c.radius)) << c.width;
        EXPECT_EQ(bars[0].rect.min.y, std::round(bars[0].rect.min.y));
        EXPECT_FLOAT_EQ(bars[0].rect.max.x, column.left + column.width);
    }

    // Nested plain quotes: bars 3 wide, one font size × 1.25 apart.
    {
        Editor e = editor_on("> one\n> > two\n> > three\n\nafter\n");
        Screen s;
        auto const bars = rects_in(blocks_of(e, s, canvas), s.frame.theme.quote_bar);
        // One bar per nesting level, not per line, with the outer one first. It spans three lines
        // and the inner one two, hence the height comparison.
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_FLOAT_EQ(bars[0].rect.width(), 3.0f);
        // 20 is 16 * 1.25.
        EXPECT_FLOAT_EQ(bars[1].rect.min.x - bars[0].rect.min.x, 20.0f);
        EXPECT_GT(bars[0].rect.height(), bars[1].rect.height());
    }

    // A callout: the box in its colour, the inner fill 0.9 bg + 0.1 colour
    // with inner left corners of 6.
    {
        Editor e = editor_on("> [!warning] Careful\n> body\n\nafter\n");
        Screen s;
        Theme const& theme = s.frame.theme;
        auto const shapes = blocks_of(e, s, canvas);
        auto const outer = rects_in(shapes, theme.callout_warning);
        // The inner fill is expected from the same helper that PaintColours checks with plain
        // numbers.
        auto const inner = rects_in(shapes, mixed(theme.bg, theme.callout_warning, 0.1f));
        ASSERT_EQ(outer.size(), 1u);
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(outer[0].corner_radius, CornerRadius::same(8.0f));
        EXPECT_EQ(inner[0].corner_radius, (CornerRadius { 6.0f, 8.0f, 6.0f, 8.0f }));
        // The inner fill lies over the outer box and starts 3 further right, so a strip 3 wide in
        // the callout's full colour is left showing on the left side only.
        EXPECT_FLOAT_EQ(inner[0].rect.min.x, outer[0].rect.min.x + 3.0f);
        EXPECT_FLOAT_EQ(inner[0].rect.max.x, outer[0].rect.max.x);
    }
}

} // namespace paint_tests
