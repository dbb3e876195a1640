// Placement of every laid-out line of a view, columns included, and the hit
// tests that find what lies under the pointer.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor_support.hpp"
#include "gui/interact.hpp"
#include "wendle_editor/hits.hpp"

namespace wendle_editor {
namespace hits_tests {

    using gui::Pos2;
    using gui::Rect;
    using layout::Visible;

    // The x at which the text of a view begins. A line's indent is added to it, and inside a
    // columns block the column's left edge as well.
    constexpr float LEFT = 100.0f;

    // Sets only what placement reads. The text origin becomes (LEFT + indent, y + top), so the
    // checkbox line with indent 10, y 0 and top 44 starts at (110, 44). Rows are 20 high, which
    // puts the middle of the first row 10 down.
    Visible line_at_y(std::size_t line, float y, float top = 0.0f, float indent = 0.0f)
    {
        Visible v;
        v.line = line;
        v.y = y;
        v.layout.top = top;
        v.layout.indent = indent;
        v.layout.row_height = 20.0f;
        v.layout.text_height = 20.0f;
        return v;
    }

    // The picture starts 30 below the text origin, so a line at y 100 shows it from 130. The block
    // has no texture, and in the table below no point on it counts as a hit on a picture.
    layout::ImageBlock diagram(gui::Vec2 size)
    {
        layout::ImageBlock image;
        image.size = size;
        image.offset_y = 30.0f;
        image.formula = true;
        // What the enlarge button hands to its caller. Both diagrams carry it, so having it does
        // not by itself give a diagram the button; the size decides too.
        image.enlarge = wendle_ui::lightbox::DiagramShown { .width = 200.0f,
            .lang = std::make_shared<std::string const>("mermaid"),
            .source = std::make_shared<std::string const>("graph"),
            .scale = 2.0f };
        return image;
    }

    /// A view of every kind of hit target. Text origins (LEFT = 100):
    ///   0 checkbox line  (110, 44), the checkbox 16 square at (0, 0), 2 below the origin
    ///   1 diagram line   (100, 100), the picture 200 x 100 at (100, 130)
    ///   2 small diagram  (100, 300), the picture 39 x 100
    ///   3 media line     (100, 500), the card 300 x 64 at (100, 510)
    ///   4 embed line     (100, 600), the card 300 x 80 at (100, 610)
    ///   5 picture line   (100, 720), loaded, 100 x 50 at (100, 730)
    ///   6 video line     (100, 800), 100 x 50 at (100, 810)
    ///   7 PDF line       (100, 900), a band of 20 at (100, 910), its page 100 high, the bar 36
    ///   8 heading        (100, 1100), a fold chevron at (-10, 10)
    ///   9 columns block  (100, 1200), the block's origin 8 below; two columns of one line each
    ///                     column lines 10 (a checkbox at the same place as line 9's) and 11
    std::vector<Visible> view()
    {
        std::vector<Visible> out;
        Visible task = line_at_y(0, 0.0f, 44.0f, 10.0f);
        // Moves the checkbox but not the text origin: placement still reports (110, 44), while the
        // box is hit from (110, 46).
        task.layout.shift_y = 2.0f;
        task.layout.widget = layout::widget::Task { Rect::from_min_size({ 0.0f, 0.0f }, { 16.0f, 16.0f }), false };
        out.push_back(task);

        Visible big = line_at_y(1, 100.0f);
        big.layout.image = diagram({ 200.0f, 100.0f });
        out.push_back(big);
        Visible small = line_at_y(2, 300.0f);
        // One point narrower than 40, to stand on the side where the enlarge button is left out.
        small.layout.image = diagram({ 39.0f, 100.0f });
        out.push_back(small);

        Visible media = line_at_y(3, 500.0f);
        media.layout.media.emplace();
        media.layout.media->width = 300.0f;
        media.layout.media->height = 64.0f;
        media.layout.media->offset_y = 10.0f;
        out.push_back(media);
        Visible embed = line_at_y(4, 600.0f);
        embed.layout.embed.emplace();
        // embed_at answers with this target, not with a line number.
        embed.layout.embed->target = "Other note";
        embed.layout.embed->width = 300.0f;
        embed.layout.embed->height = 80.0f;
        embed.layout.embed->offset_y = 10.0f;
        out.push_back(embed);

        Visible picture = line_at_y(5, 720.0f);
        picture.layout.image.emplace();
        // A default id is enough to make the picture count as loaded; nothing is drawn in these
        // tests.
        picture.layout.image->texture = gui::TextureId {};
        picture.layout.image->size = { 100.0f, 50.0f };
        picture.layout.image->offset_y = 10.0f;
        out.push_back(picture);
        Visible video = line_at_y(6, 800.0f);
        video.layout.image.emplace();
        video.layout.image->texture = gui::TextureId {};
        // Having something to play turns a picture into a video: video_at then answers with this
        // value, and image_at passes the line over.
        video.layout.image->play = "clip.mp4";
        video.layout.image->size = { 100.0f, 50.0f };
        video.layout.image->offset_y = 10.0f;
        out.push_back(video);

        Visible pdf = line_at_y(7, 900.0f);
        layout::PdfBlock block;
        block.path = "paper.pdf";
        block.pages = 3;
        block.page = 1;
        block.width = 300.0f;
        block.offset_y = 10.0f;
        block.band = 20.0f;
        block.texture = gui::TextureId {};
        // The block stacks up from its offset: y 900 + 10, a band of 20, a page of 100 and a bar
        // of 36, so it reaches from 910 to 1066.
        block.set_page_height(100.0f, true);
        pdf.layout.pdf = block;
        out.push_back(pdf);

        Visible heading = line_at_y(8, 1100.0f);
        // The centre of the chevron relative to the text origin, so it lies at (90, 1110), in the
        // gutter left of the text.
        heading.layout.widget = layout::widget::Fold { { -10.0f, 10.0f } };
        out.push_back(heading);

        Visible carrier = line_at_y(9, 1200.0f);
        carrier.layout.widget = layout::widget::Task { Rect::from_min_size({ 0.0f, 8.0f }, { 16.0f, 16.0f }), false };
        layout::ColumnsBlock columns;
        // Two columns of 176 with a gap of 48 between them make up the 400, which is why the
        // second starts at 224.
        columns.width = 400.0f;
        columns.offset_y = 8.0f;
        layout::Column a;
        a.rect = Rect::from_min_size({ 0.0f, 0.0f }, { 176.0f, 40.0f });
        Visible inner_a = line_at_y(10, 0.0f, 0.0f, 0.0f);
        inner_a.layout.widget = layout::widget::Task { Rect::from_min_size({ 0.0f, 0.0f }, { 16.0f, 16.0f }), false };
        a.lines.push_back(inner_a);
        layout::Column b;
        b.rect = Rect::from_min_size({ 224.0f, 0.0f }, { 176.0f, 40.0f });
        // Unlike the first column's line this one has a y, a space above and an indent, so that
        // each part of the sum for its origin is seen: x 100 + 224 + 12 = 336, y 1208 + 20 + 4 =
        // 1232.
        Visible inner_b = line_at_y(11, 20.0f, 4.0f, 12.0f);
        inner_b.layout.widget = layout::widget::Task { Rect::from_min_size({ 0.0f, 0.0f }, { 16.0f, 16.0f }), false };
        b.lines.push_back(inner_b);
        // The columns are copied here, so their lines must have been added before. The same holds
        // for the block, which is copied into the carrier once its height is set.
        columns.columns = { a, b };
        columns.height = 40.0f;
        carrier.layout.columns = columns;
        out.push_back(carrier);
        return out;
    }

    // placed turns the nested view into one flat list: each line is followed by the lines of its
    // columns, before the next line of the view.
    TEST(Placement, EveryLineThenItsColumnLinesAtTheirOrigins)
    {
        std::vector<Visible> const shown = view();
        std::vector<Placed> const all = placed(shown, LEFT);
        std::vector<std::pair<std::size_t, Pos2>> got;
        for (Placed const& p : all)
            got.emplace_back(p.line, p.origin);
        std::vector<std::pair<std::size_t, Pos2>> const want = {
            { 0, { 110.0f, 44.0f } },
            { 1, { 100.0f, 100.0f } },
            { 2, { 100.0f, 300.0f } },
            { 3, { 100.0f, 500.0f } },
            { 4, { 100.0f, 600.0f } },
            { 5, { 100.0f, 720.0f } },
            { 6, { 100.0f, 800.0f } },
            { 7, { 100.0f, 900.0f } },
            { 8, { 100.0f, 1100.0f } },
            { 9, { 100.0f, 1200.0f } },
            // The block's origin is 8 below the carrier's; a column line adds
            // its column's left, its own y, space above and indent.
            { 10, { 100.0f, 1208.0f } },
            { 11, { 100.0f + 224.0f + 12.0f, 1208.0f + 20.0f + 4.0f } },
        };
        EXPECT_EQ(got, want);
        // Compares addresses: an entry points into the view it was made from and does not own a
        // copy. The view must therefore stay alive and unchanged as long as the list is used.
        EXPECT_EQ(all[10].layout, &shown[9].layout.columns->columns[0].lines[0].layout);
    }

    TEST(Placement, HitTestsOnAndJustOffEveryEdge)
    {
        std::vector<Visible> const shown = view();
        struct Case {
            char const* name;
            Pos2 at;
            // A field left out means that this hit test must miss. Each row is put to all of the
            // functions, so a point on one kind of target also shows that the other kinds do not
            // claim it.
            std::optional<std::size_t> checkbox = {};
            std::optional<std::size_t> enlarge = {};
            bool media = false;
            std::optional<std::string> embed = {};
            std::optional<std::size_t> image = {};
            std::optional<std::string> video = {};
            /// A hit on the PDF block away from its page bar.
            bool pdf = false;
            // The rows around the chevron show a square, not a circle: (79, 1099) is 11 off in
            // both directions, over 15 from the centre, and still hits, while 11.5 off in one
            // direction misses.
            std::optional<std::size_t> fold = {};
        };
        // The checkbox of line 0 lies at (110, 46) to (126, 62), grown by 4.
        // The enlarge square: 24 x 24, its top-right corner 8 in from the
        // picture's (300, 130), so (268, 138) to (292, 162).
        Case const cases[] = {
            { "checkbox, grown top-left corner", { 106.0f, 42.0f }, 0 },
            { "checkbox, grown bottom-right corner", { 130.0f, 66.0f }, 0 },
            { "checkbox, 4.5 to the left", { 105.5f, 50.0f } },
            { "checkbox, 4.5 below", { 115.0f, 66.5f } },
            { "enlarge, top-left", { 268.0f, 138.0f }, {}, 1 },
            { "enlarge, bottom-right", { 292.0f, 162.0f }, {}, 1 },
            { "enlarge, just left", { 267.9f, 150.0f } },
            { "enlarge, just right", { 292.1f, 150.0f } },
            { "enlarge, just above", { 280.0f, 137.9f } },
            { "a 39-point diagram has no button", { 131.0f, 338.0f } },
            { "a 39-point diagram, anywhere", { 120.0f, 350.0f } },
            { "media, top-left", { 100.0f, 510.0f }, {}, {}, true },
            { "media, bottom-right", { 400.0f, 574.0f }, {}, {}, true },
            { "media, just below", { 200.0f, 574.1f } },
            { "embed, top-left", { 100.0f, 610.0f }, {}, {}, false, "Other note" },
            { "embed, bottom-right", { 400.0f, 690.0f }, {}, {}, false, "Other note" },
            { "embed, just right", { 400.1f, 650.0f } },
            { "picture, corner", { 200.0f, 780.0f }, {}, {}, false, {}, 5 },
            { "picture, just above", { 150.0f, 729.9f } },
            { "video, corner", { 100.0f, 810.0f }, {}, {}, false, {}, {}, "clip.mp4" },
            { "video is no picture", { 150.0f, 835.0f }, {}, {}, false, {}, {}, "clip.mp4" },
            { "the PDF's header band", { 100.0f, 910.0f }, {}, {}, false, {}, {}, {}, true },
            { "the PDF's band, lower edge", { 400.0f, 930.0f }, {}, {}, false, {}, {}, {}, true },
            { "the PDF's page", { 200.0f, 980.0f }, {}, {}, false, {}, {}, {}, true },
            { "just above the PDF", { 200.0f, 909.9f } },
            { "the heading's chevron, 11 off both ways", { 79.0f, 1099.0f }, {}, {}, false, {}, {}, {}, {}, 8 },
            { "the heading's chevron, 11 off the other way", { 101.0f, 1121.0f }, {}, {}, false, {}, {}, {}, {}, 8 },
            { "the heading's chevron, 11.5 off", { 78.5f, 1110.0f } },
            // Line 9's own checkbox and its first column line's lie on one
            // another: the carrier comes first.
            { "overlapping checkboxes", { 108.0f, 1212.0f }, 9 },
            { "a column line's checkbox", { 336.0f, 1232.0f }, 11 },
            { "just right of it", { 356.1f, 1232.0f } },
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            // The box is grown by 4 on each side and its far edges count: 126 + 4 and 62 + 4 give
            // the corner (130, 66), which still hits. Where two boxes cover each other the carrier
            // wins, in keeping with the order of placed.
            EXPECT_EQ(checkbox_at(shown, LEFT, c.at), c.checkbox);
            // For the small diagram the table tries (131, 338), which is 8 in from its top-right
            // corner at (139, 330). That is where a button would have its own corner, if the
            // diagram were large enough to have one.
            auto const enlarge = enlarge_at(shown, LEFT, c.at);
            EXPECT_EQ(enlarge ? std::optional(enlarge->first) : std::nullopt, c.enlarge);
            if (enlarge) {
                EXPECT_EQ(enlarge->second, *shown[1].layout.image->enlarge);
            }
            EXPECT_EQ(media_at(shown, LEFT, c.at), c.media);
            EXPECT_EQ(embed_at(shown, LEFT, c.at), c.embed);
            EXPECT_EQ(image_at(shown, LEFT, c.at), c.image);
            EXPECT_EQ(video_at(shown, LEFT, c.at), c.video);
            auto const pdf = pdf_at(shown, LEFT, c.at);
            EXPECT_EQ(pdf.has_value(), c.pdf);
            // The PDF points in the table lie on the band or the page. The second value names a
            // part of the page bar and must be empty there.
            EXPECT_FALSE(pdf && pdf->second);
            EXPECT_EQ(fold_toggle_at(shown, LEFT, c.at), c.fold);
        }
    }

    TEST(Placement, ThePageBarAnswersWhereItIsPainted)
    {
        // Uses the painted bar itself as the measure: for each point, pdf_at must name the same
        // part as a PageBar with the same rectangle, page and number of pages. If the block in the
        // view changes, the bar built here has to follow.
        std::vector<Visible> const shown = view();
        // Band 910 to 930, page 930 to 1030, bar 1030 to 1066.
        wendle_ui::widgets::PageBar const bar {
            .navigation = true, .pages = 3, .rect = Rect { { 100.0f, 1030.0f }, { 400.0f, 1066.0f } }, .page = 1
        };
        // Counts the points that fell on some part. Without the check after the loops, a bar that
        // answered nowhere would let the test pass with nothing compared.
        std::size_t parts = 0;
        // Steps of 2 points over the whole bar, edges included: 151 by 19 points. Whole numbers of
        // this size are exact in a float, so the last step lands on the edge.
        for (float x = 100.0f; x <= 400.0f; x += 2.0f) {
            for (float y = 1030.0f; y <= 1066.0f; y += 2.0f) {
                auto const part = bar.part_at(x, y);
                auto const hit = pdf_at(shown, LEFT, { x, y });
                if (part) {
                    ++parts;
                    ASSERT_TRUE(hit);
                    EXPECT_EQ(hit->second, part);
                    EXPECT_EQ(hit->first.path, "paper.pdf");
                } else {
                    // Between the parts a hit on the block is allowed, as long as it names no
                    // part.
                    EXPECT_FALSE(hit && hit->second);
                }
            }
        }
        EXPECT_GT(parts, 0u);
        // A tenth of a point under the bar's lower edge at 1066, so the block as a whole is
        // missed, not just its parts.
        EXPECT_FALSE(pdf_at(shown, LEFT, { 200.0f, 1066.1f }));
    }

    TEST(Placement, GutterTogglesLeaveCalloutsToTheirChevrons)
    {
        Editor e = testing::editor_on("> [!note]- Title\n> body\n- a\n  b\n# e\nf\n");
        e.refresh_blocks(nullptr);
        ASSERT_EQ(e.folds.size(), 3u);
        Visible callout = line_at_y(0, 0.0f, 0.0f, 20.0f);
        Visible bullet = line_at_y(2, 100.0f, 0.0f, 20.0f);
        // The bullet's centre lies at (120 - 8, 100 + 10) = (112, 110). Its toggle is centred
        // another 16 to the left, at (96, 110).
        bullet.layout.widget = layout::widget::Bullet { { -8.0f, 10.0f } };
        Visible heading = line_at_y(4, 200.0f, 0.0f, 20.0f);
        // The toggle follows the shifted row: 200 + 3 + 10 puts its centre at y 213, and 16 left
        // of the text gives x 104.
        heading.layout.shift_y = 3.0f;
        // The heading also stands inside a columns block, where it is placed
        // at the column's left.
        Visible carrier = line_at_y(5, 300.0f);
        layout::ColumnsBlock block;
        layout::Column column;
        // The left edge of 50 is added to LEFT, so the heading's text starts at 150 and its toggle
        // is centred at 134. The same document line is thus found at two places.
        column.rect = Rect::from_min_size({ 50.0f, 0.0f }, { 100.0f, 20.0f });
        column.lines.push_back(line_at_y(4, 0.0f, 0.0f, 0.0f));
        block.columns.push_back(column);
        carrier.layout.columns = block;
        std::vector<Visible> const shown = { callout, bullet, heading, carrier };
        struct Case {
            char const* name;
            Pos2 at;
            std::optional<std::size_t> line;
        };
        // Text origins: the callout (120, 0), the bullet (120, 100), the heading (120, 200).
        Case const cases[] = {
            { "left of the callout's text", { 104.0f, 10.0f }, std::nullopt },
            { "16 left of the bullet, 11 off both ways", { 96.0f + 11.0f, 110.0f - 11.0f }, 2 },
            { "16 left of the bullet, 11.5 off", { 96.0f - 11.5f, 110.0f }, std::nullopt },
            { "16 left of the heading's text, half its first row down", { 104.0f, 213.0f }, 4 },
            { "the same, 11 lower", { 104.0f, 224.0f }, 4 },
            { "the same, 11.5 lower", { 104.0f, 224.5f }, std::nullopt },
            { "the heading in a column", { 100.0f + 50.0f - 16.0f, 308.0f + 10.0f }, 4 },
        };
        // The first row tries the very spot, 16 left of the text, where a heading would have its
        // toggle. The callout can be folded, yet the gutter gives no answer there. The other rows
        // try the same reach of 11 as for a heading's chevron.
        for (Case const& c : cases)
            EXPECT_EQ(e.gutter_fold_at(shown, LEFT, c.at), c.line) << c.name;
    }

    TEST(Placement, ThePointerOverTheEditorsMenus)
    {
        gui::Context ctx;
        // Any number will do, as long as it is used both for storing the rectangles and for
        // asking.
        std::uint64_t const editor = 0xED17;
        Rect const slash = Rect::from_min_size({ 100.0f, 100.0f }, { 200.0f, 150.0f });
        Rect const link = Rect::from_min_size({ 250.0f, 200.0f }, { 200.0f, 150.0f });
        // Before a menu has left its rectangle in the context there is nothing to hit, even at a
        // point that counts later.
        EXPECT_FALSE(pointer_on_menu(ctx, editor, slash.center()));
        // The hit test reads the rectangles from the context's temporary memory, under ids made
        // from the editor and the menu's name. Storing them directly stands in for drawing the
        // menus, so the names must match those the hit test looks for.
        gui::memory_of(ctx).insert_temp(menu_id(editor, "link-menu"), link);
        gui::memory_of(ctx).insert_temp(menu_id(editor, "slash-menu"), slash);
        struct Case {
            Pos2 at;
            bool on;
        };
        // The menus cover (100, 100) to (300, 250) and (250, 200) to (450, 350), so (275, 225)
        // lies in both. Corners count as inside; a tenth of a point beyond the left or right edge
        // does not.
        Case const cases[] = {
            { slash.min, true },
            { slash.max, true },
            { link.max, true },
            { { 275.0f, 225.0f }, true },
            { { 99.9f, 150.0f }, false },
            { { 450.1f, 300.0f }, false },
        };
        for (Case const& c : cases)
            EXPECT_EQ(pointer_on_menu(ctx, editor, c.at), c.on) << c.at.x << ", " << c.at.y;
        // Another editor's menus are not this one's.
        EXPECT_FALSE(pointer_on_menu(ctx, editor + 1, slash.center()));
    }

} // namespace hits_tests
} // namespace wendle_editor
