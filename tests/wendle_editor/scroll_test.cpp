/*
 * Checks which lines of a note are in view, how far the view scrolls and which line it holds
 * still, often against an answer worked out a slower way. Tests that measure directly set the
 * editor's fields by hand and call refresh_blocks after the text changes, before any line is laid
 * out. Tests of what is kept between frames run a Screen at rising times instead, then read what
 * the frame left in the editor: the lines in view, the cached limit, and the counters of walks and
 * layouts. Those counters show whether work was reused, while the comparisons show that reusing it
 * gave the right result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"

namespace wendle_editor {
namespace scroll_tests {

    using testing::editor_on;
    using testing::Screen;
    using wendle_core::document::Selection;

    std::string numbered(std::size_t count)
    {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += "Line " + std::to_string(i) + (i + 1 < count ? "\n" : "");
        return text;
    }

    /// `count` lines taking the samples in turn, each numbered but the blank
    /// ones. Blank lines stay blank: they bound the stretch an edit parses
    /// again, so the lines beyond keep their records.
    std::string sampled(std::span<char const* const> samples, std::size_t count)
    {
        // Each sample ends in a line break, the last one too, so the text has an empty line after
        // the `count` lines: 120 samples make 121 lines.
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view const sample = samples[i % samples.size()];
            text += sample;
            if (!sample.empty())
                text += " " + std::to_string(i);
            text += "\n";
        }
        return text;
    }

    std::vector<std::size_t> lines_of(std::vector<layout::Visible> const& visible)
    {
        std::vector<std::size_t> out;
        for (layout::Visible const& v : visible)
            out.push_back(v.line);
        return out;
    }

    /// Where the primary caret's top and bottom stand below the view's top.
    std::pair<float, float> caret_in_view(Editor const& e, layout::Layouter const& lay)
    {
        rope::Rope const& text = e.document.text();
        std::size_t const head = e.document.selections()[e.document.primary()].head;
        std::size_t const line = text.line_of(head);
        // The top line starts `top_offset` above the view's top, so the sum begins below zero.
        // Heights from the top line down to the caret's line are then added; for a caret above the
        // top line they are taken away, which gives a negative result.
        float y = -e.top_offset;
        if (line >= e.top_line) {
            for (std::size_t i = e.top_line; i < line; ++i)
                y += e.line_layout(lay, i).height();
        } else {
            for (std::size_t i = line; i < e.top_line; ++i)
                y -= e.line_layout(lay, i).height();
        }
        layout::LineLayout const l = e.line_layout(lay, line);
        // The head is a position in the source, while the laid-out text may leave markup out. The
        // column within the line therefore goes through `shown_of` before the text is asked where
        // the caret stands.
        gui::Rect const caret = l.text->pos_from_cursor(l.shown_of(head - text.line_start(line)));
        return { y + l.top + l.shift_y + caret.min.y, y + l.top + l.shift_y + caret.max.y };
    }

    /// The scroll limit from every line laid out afresh, on a layouter whose
    /// own context shares no measure with the frames' and through nothing
    /// the editor keeps.
    ScrollPos limit_laid_out_afresh(Editor const& e, Screen& s)
    {
        // The width must be the one the Screen's frames lay text out at. Another width would wrap
        // lines elsewhere, and the two limits would differ for that reason alone.
        layout::Layouter const lay = s.frame.layouter(1.0f, 740.0f);
        // The limit leaves half a view of text below the view's top, so the walk goes up from the
        // last line until that much is used. With a view of 600 and lines of 20, `remaining` falls
        // from 300 to 20 at the fifteenth line from the end, which becomes the top line with an
        // offset of 0.
        float remaining = e.view_height / 2.0f;
        for (std::size_t line = e.line_count() - 1;; --line) {
            float const h = e.line_layout(lay, line).height();
            // When the line is taller than what remains, the surplus is the part scrolled off
            // above the view: a height of 50 with 20 remaining gives an offset of 30.
            if (h >= remaining)
                return ScrollPos { line, h - remaining };
            // The whole note is shorter than half the view, so there is nothing to scroll.
            if (line == 0)
                return ScrollPos {};
            remaining -= h;
        }
    }

    // `frame` has to stand before `lay`, as members are initialised in the order they are declared
    // and the layouter is made from the frame. The aliases below only give the tests their suite
    // names, which is why the layout type is written `layout::Visible` throughout.
    struct Fixture : ::testing::Test {
        layout::testing::Frame frame;
        layout::Layouter lay = frame.layouter(1.0f, 600.0f);
    };

    using Visible = Fixture;
    using Scrolling = Fixture;
    using CaretInView = Fixture;

    TEST_F(Visible, FoldedFrontMatterAndFoldsHideTheirLinesUnlessTheCaretIsIn)
    {
        Editor e = editor_on("---\na: 1\nb: 2\n---\nBody\n# Head\nIn the fold\nStill in\nAfter\n");
        e.refresh_blocks(nullptr);
        ASSERT_EQ(e.front_matter_lines, 4u);
        e.folds = { FoldSpan { .start = 6, .end = 8, .header = 5 } };
        e.closed = { 0 };
        rope::Rope const& text = e.document.text();
        struct Case {
            char const* name;
            bool focused;
            std::size_t caret;
            bool front_matter_open;
            std::vector<std::size_t> shown;
        };
        std::vector<Case> const cases = {
            { "unfocused: summary line and folded body", false, 0, false, { 0, 4, 5, 8, 9 } },
            { "focused, caret in the front matter", true, text.line_start(2), false, { 0, 1, 2, 3, 4, 5, 8, 9 } },
            { "the setting keeps it open", false, 0, true, { 0, 1, 2, 3, 4, 5, 8, 9 } },
            { "focused, caret head in the fold", true, text.line_start(7), false, { 0, 4, 5, 6, 7, 8, 9 } },
            { "unfocused, caret head in the fold", false, text.line_start(7), false, { 0, 4, 5, 8, 9 } },
            { "focused, caret elsewhere", true, text.line_start(4), false, { 0, 4, 5, 8, 9 } },
        };
        for (Case const& c : cases) {
            e.focused = c.focused;
            e.front_matter_open = c.front_matter_open;
            e.document.set_selection(Selection::caret(c.caret));
            // The bottom of 5000 is far below the ten lines, so a line absent from the list was
            // hidden and not merely cut off by the view.
            EXPECT_EQ(lines_of(e.visible_lines(lay, 0, 5000)), c.shown) << c.name;
        }
        // A skipped line lays out as nothing.
        e.focused = false;
        e.front_matter_open = false;
        EXPECT_EQ(e.line_layout(lay, 2).height(), 0.0f);
    }

    TEST_F(Visible, AColumnsBlockIsOneLineInView)
    {
        Editor e = editor_on("Before\n::: columns\n::: column\nLeft\n:::\n::: column\nRight\n:::\n:::\nAfter");
        e.refresh_blocks(nullptr);
        ASSERT_EQ(e.columns.size(), 1u);
        ASSERT_EQ(e.drawn_columns(4), (LineRange { 1, 8 }));
        EXPECT_EQ(lines_of(e.visible_lines(lay, 0, 5000)), (std::vector<std::size_t> { 0, 1, 9 }));
        // A top line inside the block moves to its first line.
        e.top_line = 4;
        // The offset was measured into a line that is not drawn by itself, so it must go back to 0
        // when the top line moves to the block's first line. Kept, it would push the block 5
        // points up.
        e.top_offset = 5;
        Screen s;
        s.run(e);
        EXPECT_EQ(e.top_line, 1u);
        EXPECT_EQ(e.top_offset, 0.0f);
    }

    TEST_F(Visible, ATallViewLaysEachLineOutOnceAndStopsAtItsBottom)
    {
        Editor e = editor_on(numbered(40));
        e.refresh_blocks(nullptr);
        // The counter runs on over the editor's life, so the test looks at the difference. Forty
        // more layouts for forty lines means none was laid out twice, once to measure it and again
        // to place it.
        std::uint64_t const before = e.lines_laid_out;
        std::vector<layout::Visible> const all = e.visible_lines(lay, 0, 100000);
        EXPECT_EQ(all.size(), 40u);
        EXPECT_EQ(e.lines_laid_out - before, 40u);
        for (std::size_t i = 1; i < all.size(); ++i)
            EXPECT_FLOAT_EQ(all[i].y, all[i - 1].y + all[i - 1].layout.height());

        // A short view from an offset into line 10.
        e.top_line = 10;
        e.top_offset = 5;
        std::vector<layout::Visible> const part = e.visible_lines(lay, 100, 200);
        ASSERT_FALSE(part.empty());
        EXPECT_EQ(part.front().line, 10u);
        EXPECT_FLOAT_EQ(part.front().y, 95.0f);
        EXPECT_LT(part.back().y, 200.0f);
        EXPECT_GE(part.back().y + part.back().layout.height(), 200.0f);
    }

    TEST_F(Visible, HiddenColourTagsShowOnlyWithACaretStrictlyInside)
    {
        std::string const open = "<span style=\"color:red\">";
        // With both tags hidden the line reads "a " and " b", 4 characters. The opening tag is 24
        // characters long, from position 2 to 26, so showing it alone gives 28.
        std::string const text = "a " + open + "</span> b";
        Editor e = editor_on(text);
        e.refresh_blocks(nullptr);
        e.focused = true;
        auto shown_with_caret = [&](std::size_t at) {
            e.document.set_selection(Selection::caret(at));
            return e.line_layout(lay, 0).text->char_count();
        };
        // Position 26 is the end of one tag and the start of the other, so it is strictly inside
        // neither. Position 2 is likewise only an edge, while position 4 lies within the opening
        // tag and brings back that tag but not the closing one.
        std::size_t const between = shown_with_caret(2 + open.size());
        std::size_t const in_open_tag = shown_with_caret(4);
        std::size_t const at_tag_start = shown_with_caret(2);
        EXPECT_EQ(between, 4u) << "a caret between an empty pair's tags leaves both hidden";
        EXPECT_EQ(in_open_tag, 4u + open.size()) << "a caret inside a tag shows it";
        EXPECT_EQ(at_tag_start, 4u);
        // Characters 0 to 2 are selected, which takes in just the first character of the tag. That
        // overlap is enough to show the tag whole.
        e.document.set_selection(Selection::range(0, 3));
        EXPECT_EQ(e.line_layout(lay, 0).text->char_count(), 4u + open.size()) << "a range over it shows it";
    }

    TEST_F(Visible, TableRowsShiftByTheirScrollNeverPastTheLastColumn)
    {
        struct Case {
            float last_edge;
            float scroll;
            float shift;
        };
        // At a width of 600 a last edge of 900 leaves 300 to scroll, so 500 is cut to 300 and the
        // indent becomes 10 - 300 = -290. A last edge of 500 fits the width, so no scroll moves
        // that row.
        Case const cases[] = { { 900, 100, 100 }, { 900, 500, 300 }, { 900, -50, 0 }, { 500, 100, 0 } };
        for (Case const& c : cases) {
            layout::LineLayout row;
            row.indent = 10.0f;
            row.widget = layout::widget::TableRow { std::make_shared<std::vector<float> const>(
                std::vector<float> { 0, 200, c.last_edge }) };
            shift_table_row(row, 600.0f, c.scroll);
            EXPECT_FLOAT_EQ(row.indent, 10.0f - c.shift) << c.last_edge << " " << c.scroll;
        }
        // A line without a table widget has no column edges to measure against, and its indent
        // must come through untouched.
        layout::LineLayout plain;
        plain.indent = 10.0f;
        shift_table_row(plain, 600.0f, 100.0f);
        EXPECT_EQ(plain.indent, 10.0f);

        // The scroll follows the caret with a margin of min(0.25 W, 32).
        struct Follow {
            float x, left, right, width, overflow, expected;
        };
        // The margin is 32 at a width of 600 and 0.25 × 80 = 20 at a width of 80. The second row
        // gives 622 - 600 + 32 = 54 and the third 210 - 32 = 178. The fourth would give 424 but
        // stops at its overflow of 300, the fifth would give -22 but stops at 0, and the last
        // gives 72 - 80 + 20 = 12.
        Follow const follows[] = {
            { 0, 100, 102, 600, 300, 0 }, // in view
            { 0, 620, 622, 600, 300, 54 }, // past the right edge: right − W + 32
            { 200, 210, 212, 600, 300, 178 }, // left of the margin
            { 0, 990, 992, 600, 300, 300 }, // never past the overflow
            { 100, 10, 12, 600, 300, 0 }, // never below 0
            { 0, 70, 72, 80, 100, 12 }, // a narrow column: margin 20
        };
        for (Follow const& f : follows)
            EXPECT_FLOAT_EQ(table_scroll_for_caret(f.x, f.left, f.right, f.width, f.overflow), f.expected) << f.left;
    }

    TEST_F(Scrolling, LimitThumbAndScrollByStayInsideTheNote)
    {
        Editor one = editor_on("Only line");
        one.refresh_blocks(nullptr);
        EXPECT_EQ(one.max_scroll(lay), (ScrollPos { 0, 0.0f }));

        Editor e = editor_on(numbered(2000));
        e.refresh_blocks(nullptr);
        e.view_height = 600.0f;
        ScrollPos const limit = e.max_scroll(lay);
        // From the limit to the note's end measures half the view.
        float rest = -limit.offset;
        for (std::size_t i = limit.line; i < e.line_count(); ++i)
            rest += e.line_layout(lay, i).height();
        EXPECT_NEAR(rest, 300.0f, 0.01f);

        struct Case {
            char const* name;
            std::size_t top;
            float offset;
            float delta;
            ScrollPos expected;
        };
        float const h5 = e.line_layout(lay, 5).height();
        // Three lines past the limit the direction matters: a step down changes nothing, while a
        // step up of a single point goes straight to the limit. A NaN delta counts as no step, as
        // adding it to the offset would make every later comparison with the offset false.
        std::vector<Case> const cases = {
            { "up past the start", 3, 4, -10000, { 0, 0 } },
            { "a huge delta stops at the limit", 0, 0, 1e9f, limit },
            { "an offset of a whole line moves to the next", 5, 0, h5, { 6, 0 } },
            { "a top line past the note is clamped", 100000, 0, 0, limit },
            { "a step down from past the limit stays", limit.line + 3, 0, 40, { limit.line + 3, 0 } },
            { "a step up from past the limit is clamped", limit.line + 3, 0, -1, limit },
            { "a non-finite delta changes nothing harmful", 5, 0, std::numeric_limits<float>::quiet_NaN(), { 5, 0 } },
        };
        for (Case const& c : cases) {
            e.top_line = c.top;
            e.top_offset = c.offset;
            e.scroll_by(lay, c.delta);
            EXPECT_EQ((ScrollPos { e.top_line, e.top_offset }), c.expected) << c.name;
        }

        // A shrunk note: the top line is clamped before anything else.
        e.top_line = 1999;
        ASSERT_TRUE(e.document.replace_range(0, e.document.len_chars(), numbered(10)));
        e.refresh_blocks(nullptr);
        e.scroll_by(lay, 0);
        EXPECT_LE(e.top_line, 9u);
        EXPECT_EQ((ScrollPos { e.top_line, e.top_offset }), e.max_scroll(lay));

        // The thumb: never under 28 points unless the track is.
        ASSERT_TRUE(e.document.replace_range(0, e.document.len_chars(), numbered(2000)));
        e.refresh_blocks(nullptr);
        e.top_line = 0;
        e.top_offset = 0;
        gui::Rect const track { { 0, 0 }, { 12, 400 } };
        // In proportion, a 600 point view over 2000 lines would give a thumb of a few points, so
        // the least height of 28 decides. On the 20 point track below, the track's own height
        // takes its place and the thumb fills it.
        gui::Rect const thumb = e.thumb_rect(lay, track, 10.0);
        EXPECT_FLOAT_EQ(thumb.height(), 28.0f);
        EXPECT_FLOAT_EQ(thumb.min.y, 0.0f);
        EXPECT_FLOAT_EQ(e.thumb_rect(lay, { { 0, 0 }, { 12, 20 } }, 10.0).height(), 20.0f);
        // `limit` was taken before the note shrank and still holds here, since the same 2000 lines
        // were put back and the view is still 600 high. At the limit the thumb's bottom meets the
        // track's end, which puts its top at 400 - 28 = 372.
        e.top_line = limit.line;
        e.top_offset = limit.offset;
        EXPECT_FLOAT_EQ(e.thumb_rect(lay, track, 10.0).max.y, 400.0f);

        // The limit is walked again only after a second or a change.
        std::uint64_t const walks = e.limit_walks;
        (void)e.thumb_rect(lay, track, 10.9);
        EXPECT_EQ(e.limit_walks, walks);
        (void)e.thumb_rect(lay, track, 11.0);
        EXPECT_EQ(e.limit_walks, walks + 1);
        e.view_height = 400.0f;
        (void)e.thumb_rect(lay, track, 11.1);
        EXPECT_EQ(e.limit_walks, walks + 2);
        e.document.insert("x");
        e.refresh_blocks(nullptr);
        (void)e.thumb_rect(lay, track, 11.2);
        EXPECT_EQ(e.limit_walks, walks + 3);

        // A one-line note fills the track but for its least limit of 0.001 lines.
        EXPECT_NEAR(one.thumb_rect(lay, track, 0.0).height(), 399.6f, 0.01f);
    }

    TEST_F(CaretInView, TheCaretComesIntoViewInsideItsMargin)
    {
        Editor e = editor_on(numbered(10000));
        e.refresh_blocks(nullptr);
        rope::Rope const& text = e.document.text();
        // The caret goes two characters into the line, and the view starts exactly on `top`.
        // `reveal_top` is not touched here, so each use sets it separately.
        auto put_caret = [&](std::size_t line, std::size_t top) {
            e.document.set_selection(Selection::caret(text.line_start(line) + 2));
            e.top_line = top;
            e.top_offset = 0;
        };
        struct Case {
            char const* name;
            float h;
            bool reveal_top;
            std::size_t line;
            std::size_t top;
            /// The caret's top (or, with `at_bottom`, bottom) below the view's top.
            float y;
            bool at_bottom;
        };
        // With `reveal_top` the caret rests close under the view's top, 24 at a height of 600 and
        // 20 at 400. Otherwise a caret above the view, or far below it, comes to rest at the wider
        // margin of 90 or 80. Neither margin grows in step with the height, so both heights are
        // tried.
        std::vector<Case> const cases = {
            { "reveal_top at 600", 600, true, 500, 0, 24, false },
            { "reveal_top at 400", 400, true, 500, 0, 20, false },
            { "above the view", 600, false, 10, 50, 90, false },
            { "far below: the walk stops, margin above", 600, false, 5000, 0, 90, false },
            { "far below at 400: margin 80", 400, false, 5000, 0, 80, false },
        };
        for (Case const& c : cases) {
            e.view_height = c.h;
            put_caret(c.line, c.top);
            e.reveal_top = c.reveal_top;
            std::uint64_t const laid = e.lines_laid_out;
            e.keep_caret_in_view(lay);
            EXPECT_LT(e.lines_laid_out - laid, 200u) << c.name << ": only lines near the view are measured";
            EXPECT_NEAR(caret_in_view(e, lay).first, c.y, 0.01f) << c.name;
        }

        // Just below the view: the caret's bottom rests 90 above the bottom.
        e.view_height = 600;
        e.reveal_top = false;
        // Finds the first line whose bottom reaches 600, the one at the view's lower edge. In the
        // body, `line++` hands the old number to the layout and then moves on, so `y` stays the
        // top of the line tested next.
        std::size_t line = 0;
        float y = 0;
        while (y + e.line_layout(lay, line).height() < 600.0f)
            y += e.line_layout(lay, line++).height();
        put_caret(line, 0);
        e.keep_caret_in_view(lay);
        // A caret this near is brought in by the shortest move, so the margin is kept at the
        // bottom: 600 - 90 = 510. This is why the caret's bottom, the second of the pair, is
        // compared, where the cases above compare its top.
        EXPECT_NEAR(caret_in_view(e, lay).second, 510.0f, 0.01f);
        // Already in view: nothing moves.
        ScrollPos const kept { e.top_line, e.top_offset };
        e.document.set_selection(Selection::caret(text.line_start(e.top_line + 5)));
        e.keep_caret_in_view(lay);
        EXPECT_EQ((ScrollPos { e.top_line, e.top_offset }), kept);

        // reveal_top on the last line stops at the limit.
        put_caret(9999, 0);
        e.reveal_top = true;
        e.keep_caret_in_view(lay);
        EXPECT_EQ((ScrollPos { e.top_line, e.top_offset }), e.max_scroll(lay));
    }

    // Text put in above the line the user looks at between two frames (the
    // properties a save fills in, another writer's lines) leaves that line
    // where it stood: the caret's, else the one under the pointer, else the
    // top one.
    TEST(HeldView, TheLineLookedAtStandsStillWhenTextComesInAboveIt)
    {
        std::string const note = "# Title\n\n" + numbered(200) + "\n";
        // Shorter than the view: nothing to scroll, the block shown above
        // its text all the same.
        std::string const short_note = "# Title\n\nA short note.\nIts last line.\n";
        struct Case {
            char const* name;
            bool short_one;
            std::size_t top;
            std::size_t caret;
            std::optional<gui::Pos2> pointer;
            /// Where the change goes: the note's start, or its end.
            bool at_start;
            /// The line that must stand still, before the change.
            std::size_t held;
        };
        Case const cases[] = {
            { "the caret's line at the note's top", false, 0, 0, std::nullopt, true, 0 },
            { "the caret's line lower in view", false, 0, 20, gui::Pos2 { 640, 60 }, true, 20 },
            { "the caret out of view, the line under the pointer", false, 60, 2, gui::Pos2 { 640, 300 }, true, 0 },
            { "neither: the top line", false, 60, 2, std::nullopt, true, 60 },
            { "a change below the view", false, 0, 20, std::nullopt, false, 20 },
            { "a short note's last line", true, 0, 3, std::nullopt, true, 3 },
            { "a short note's heading", true, 0, 0, std::nullopt, true, 0 },
        };
        for (Case const& c : cases) {
            Editor e(wendle_core::document::Document(c.short_one ? short_note : note), 0x4e1d);
            Screen s;
            s.run(e, {}, 0.5);
            s.focus(e, { 640, 300 }, 1.0);
            rope::Rope const& text = e.document.text();
            // Caret and top are set after the focus, so they stand whatever focusing did to them.
            // The frame at 1.1 then places the lines from this state, and its positions are the
            // ones the change must keep.
            e.document.set_selection(Selection::caret(text.line_start(c.caret)));
            e.top_line = c.top;
            e.top_offset = 0.0f;
            std::vector<gui::Event> events;
            if (c.pointer)
                events.push_back(testing::moved(*c.pointer));
            s.run(e, events, 1.1);
            // Looks only through the lines the last frame placed, so a line that has left the view
            // gives no value instead of a wrong height.
            auto y_of = [&](std::size_t line) -> std::optional<float> {
                for (layout::Visible const& v : e.visible) {
                    if (v.line == line)
                        return v.y;
                }
                return std::nullopt;
            };
            std::size_t held = c.held;
            if (c.pointer && c.caret < c.top) {
                for (layout::Visible const& v : e.visible) {
                    // A line owns its top edge but not its bottom one, so a pointer exactly
                    // between two lines finds one line, the lower.
                    if (v.y <= c.pointer->y && c.pointer->y < v.y + v.layout.height())
                        held = v.line;
                }
            }
            std::optional<float> const before = y_of(held);
            ASSERT_TRUE(before) << c.name;
            // Below, a line of its own: a fence under the last line would
            // make all 200 lines one heading, taller, and move them.
            std::string const block
                = c.at_start ? "---\nupdated: 2026-12-31T10:00:00Z\n---\n" : "\nA line added below.\n";
            std::size_t const at = c.at_start ? 0 : e.document.len_chars();
            // Start and end of the change are the same position, so the block is put in and
            // nothing is replaced.
            ASSERT_TRUE(e.document.apply_aside({ wendle_core::document::Change { block, at, at } })) << c.name;
            s.run(e, {}, 1.2);
            // The block at the start is three lines long, so the line that was 20 is 23 in the
            // next frame. A change at the end leaves the numbers above it as they were.
            std::size_t const moved_to = c.at_start ? held + 3 : held;
            std::optional<float> const after = y_of(moved_to);
            ASSERT_TRUE(after) << c.name << ": the line left the view";
            EXPECT_NEAR(*after, *before, 0.5f) << c.name;
        }
    }

    // The scroll limit is walked again every second; lines nothing changed
    // are then measured from what they measured before, and the limit still
    // follows every change a fresh walk over laid-out lines would see.
    TEST(ScrollLimit, WalkedAgainFromKnownMeasuresAndTrueAfterEveryChange)
    {
        // As a rendered link the line shows only its short text. Shown as source, the address of
        // over 300 characters wraps onto more rows, and that change of height is what moves the
        // limit in the cases below.
        std::string const link = "[a link](https://example.com/" + std::string(300, 'x') + ")";
        std::string const text = numbered(300) + "\n" + link + "\n```\ncode 1\ncode 2\n```\nLast 1\nLast 2";
        Editor e = editor_on(text, 0);
        Screen s;
        s.focus(e, { 400, 60 }, 1.0);
        ASSERT_TRUE(e.focused);
        std::size_t const link_line = 300;
        std::size_t const fence_lines = 4;
        double t = 1.0;
        // Eight frames of 0.15 seconds cover 1.2 seconds: more than one, so a walk falls due, and
        // less than two, so only one does. The count of walks below relies on both.
        auto frames_past_a_second = [&] {
            for (int i = 0; i < 8; ++i)
                s.run(e, {}, t += 0.15);
        };
        auto fresh_limit = [&] { return limit_laid_out_afresh(e, s); };

        frames_past_a_second();
        ASSERT_TRUE(e.thumb_cache);
        ScrollPos const first = e.thumb_cache->limit;
        EXPECT_EQ(first, fresh_limit());
        std::uint64_t const walks = e.limit_walks;
        std::uint64_t const laid = e.lines_laid_out;
        frames_past_a_second();
        EXPECT_EQ(e.limit_walks, walks + 1);
        EXPECT_EQ(e.lines_laid_out - laid, fence_lines) << "only the code block is laid out again";
        EXPECT_EQ(e.thumb_cache->limit, first);

        // The changes hold this reference and ask for line starts when they run, not when the list
        // is built, so each sees the text as the change before it left it.
        rope::Rope const& rope = e.document.text();
        struct Change {
            char const* name;
            std::function<void()> make;
        };
        // Each change moves the limit from where the one before left it.
        std::vector<Change> const changes = {
            { "a range from a plain line into the link, shown as source",
                [&] { e.document.set_selection(Selection::range(rope.line_start(298), rope.line_start(301) - 5)); } },
            { "the caret back at the start", [&] { e.document.set_selection(Selection::caret(0)); } },
            { "the caret onto the link",
                [&] { e.document.set_selection(Selection::caret(rope.line_start(link_line) + 3)); } },
            { "a line near the end made long",
                [&] {
                    std::size_t const at = rope.line_start(link_line - 1);
                    ASSERT_TRUE(e.document.replace_range(at, at, std::string(400, 'w') + " "));
                } },
            { "the view made shorter",
                [&] {
                    s.rect = { { 0, 0 }, { 1280, 500 } };
                } },
        };
        ScrollPos before = first;
        for (Change const& c : changes) {
            c.make();
            // More than a second passes after each change, so the walk is due in any case. What is
            // tested is whether it takes an old measure for a line whose height has changed.
            s.run(e, {}, t += 1.1);
            ScrollPos const limit = e.thumb_cache->limit;
            EXPECT_EQ(limit, fresh_limit()) << c.name;
            // Were the limit the same as before, a stale measure could pass the comparison above
            // unnoticed.
            EXPECT_NE(limit, before) << c.name << ": the case should move the limit";
            before = limit;
        }
    }

    // What the limit's walk measured of lines an edit left alone is kept
    // across the edit, moved with the lines below it; after any sequence of
    // edits the limit is still the one a walk over freshly laid-out lines
    // finds.
    TEST(ScrollLimit, MeasuresKeptAcrossEditsMatchAFreshWalk)
    {
        static char const* const SAMPLES[] = {
            "## Heading",
            "A paragraph long enough to wrap onto a second row in the text column once it passes the "
            "column's width, which this one does with a little room to spare.",
            "- A bullet with **bold** words",
            "1. An ordered item",
            "> A quoted line",
            "",
        };
        std::string const text = sampled(SAMPLES, 120);
        Editor e = editor_on(text, 0);
        Screen s;
        s.focus(e, { 400, 60 }, 1.0);
        ASSERT_TRUE(e.focused);
        double t = 1.0;
        auto fresh_limit = [&] { return limit_laid_out_afresh(e, s); };
        s.run(e, {}, t += 1.1);
        ASSERT_EQ(e.thumb_cache->limit, fresh_limit());

        struct Edit {
            char const* name;
            std::function<void(std::size_t line)> make;
        };
        rope::Rope const& rope = e.document.text();
        // Used by every edit in the list. An ASSERT that fails in here leaves only this lambda:
        // the failure is recorded, but the step goes on to run its frame.
        auto put = [&](std::size_t at, std::size_t to, std::string const& with) {
            ASSERT_TRUE(e.document.replace_range(at, to, with));
            // The caret stays at the top, away from the lines edited, so the
            // walk reads what it kept of them.
            e.document.set_selection(Selection::caret(0));
        };
        std::vector<Edit> const edits = {
            { "a character typed", [&](std::size_t l) { put(rope.line_end(l), rope.line_end(l), "x"); } },
            { "a line broken in two",
                [&](std::size_t l) { put(rope.line_start(l) + 2, rope.line_start(l) + 2, "\n"); } },
            { "a line joined to the one above",
                [&](std::size_t l) { put(rope.line_start(l) - 1, rope.line_start(l), ""); } },
            { "a line taken out", [&](std::size_t l) { put(rope.line_start(l), rope.line_start(l + 1), ""); } },
            { "a heading put in", [&](std::size_t l) { put(rope.line_start(l), rope.line_start(l), "# New\n"); } },
            { "a long line put in",
                [&](std::size_t l) {
                    put(rope.line_start(l), rope.line_start(l), std::string(30, 'w') + std::string(300, ' ') + "x\n");
                } },
            { "a paragraph underlined into a heading",
                [&](std::size_t l) { put(rope.line_start(l), rope.line_start(l), "===\n"); } },
            { "a list item put in", [&](std::size_t l) { put(rope.line_start(l), rope.line_start(l), "- item\n"); } },
            { "a table put in",
                [&](std::size_t l) {
                    // Three lines go in at once, so whatever is kept for the lines below has to
                    // move by three, not by one.
                    put(rope.line_start(l), rope.line_start(l), "| a | b |\n|---|---|\n| c | d |\n");
                } },
            { "a formula typed", [&](std::size_t l) { put(rope.line_end(l), rope.line_end(l), " $x^2$"); } },
            { "the first line taken out", [&](std::size_t) { put(0, rope.line_start(1), ""); } },
            // These two leave every later edit to a whole parse: they come last.
            { "a footnote defined",
                [&](std::size_t l) { put(rope.line_start(l), rope.line_start(l), "[^n]: a note\n"); } },
            { "a listing put in",
                [&](std::size_t l) { put(rope.line_start(l), rope.line_start(l), "```\ncode\n```\n"); } },
        };
        // The seed is fixed and the numbers are used through `%`, so a failing step comes up again
        // on the next run with the same edit and line.
        std::mt19937 random(239);
        std::size_t const steps = 80;
        // The 80 random steps draw from all edits but the last two. Step 80 then takes the last
        // but one, the footnote, and step 81 the last, the listing. Anything added to the list has
        // to go above that pair.
        for (std::size_t step = 0; step < steps + 2; ++step) {
            Edit const& edit
                = step < steps ? edits[random() % (edits.size() - 2)] : edits[edits.size() - 2 + step - steps];
            // Lines the limit's walk reads: the last screen or so.
            std::size_t const count = e.line_count();
            // The line is at least 2 and at most the last but one, so `l - 1` and `l + 1` exist
            // for the edits that use them. With 121 lines it lies between 80 and 119. No random
            // edit removes more than one line, so at least 41 remain after 80 steps and the
            // divisor never reaches 0.
            std::size_t const line = count - 2 - random() % std::min<std::size_t>(count - 3, 40);
            edit.make(line);
            s.run(e, {}, t += 1.1);
            // Stops at the first mismatch, since each step builds on the text and the measures
            // left by the one before.
            ASSERT_EQ(e.thumb_cache->limit, fresh_limit())
                << "step " << step << ": " << edit.name << " at line " << line;
        }
    }

    // Lines in view that neither an edit nor a selection touched are placed
    // again as they were laid out before; after any run of keys every line
    // in view still reads as one laid out afresh.
    TEST(PlacedAgain, LinesInViewAfterKeysMatchFreshLayouts)
    {
        static char const* const SAMPLES[] = {
            "## Heading",
            "A paragraph long enough to wrap onto a second row in the text column once it passes the "
            "column's width, with **bold**, `code` and a [link](https://example.com) in it.",
            "- [ ] A task with a [[Wiki link|alias]]",
            "1. An ordered item",
            "> A quoted line with a <span style=\"color:red\">coloured</span> word",
            "",
        };
        std::string const text = sampled(SAMPLES, 60);
        Editor e = editor_on(text, 0);
        Screen s;
        s.focus(e, { 400, 60 }, 1.0);
        ASSERT_TRUE(e.focused);
        double t = 1.0;
        // Each inner list is the input of a single frame. Home with Backspace joins a line to the
        // one above, and the typed texts that begin with a line break add a line within one edit,
        // so lines below move both up and down.
        std::vector<std::vector<gui::Event>> const keys = {
            { gui::input::TextEvent { "x" } },
            { gui::input::TextEvent { "**" } },
            { testing::key(gui::Key::Enter) },
            { testing::key(gui::Key::Backspace) },
            { testing::key(gui::Key::Home), testing::key(gui::Key::Backspace) },
            { testing::key(gui::Key::ArrowDown) },
            { testing::key(gui::Key::ArrowUp) },
            { testing::key(gui::Key::ArrowDown, true) },
            { testing::key(gui::Key::End), gui::input::TextEvent { "\n# New" } },
            { gui::input::TextEvent { "\n===" } },
            { gui::input::TextEvent { "\n- item" } },
        };
        std::mt19937 random(239);
        std::size_t edits_placing_kept_lines = 0;
        rope::Rope const& rope = e.document.text();
        for (std::size_t step = 0; step < 120; ++step) {
            // Now and then the caret jumps to another line in view.
            if (step % 7 == 0 && !e.visible.empty()) {
                std::size_t const line = e.visible[random() % e.visible.size()].line;
                e.document.set_selection(Selection::caret(rope.line_start(line) + (line > 0 ? 1 : 0)));
            }
            std::size_t const which = random() % keys.size();
            std::uint64_t const edits = e.document.edits();
            std::uint64_t const laid = e.lines_laid_out;
            s.run(e, keys[which], t += 0.2);
            // The text changed, yet fewer lines were laid out than are in view, so at least one
            // line was placed from what was kept before the edit. The count is read before the
            // fresh layouts below, and `laid` is taken anew each step, so those do not blur it.
            if (e.document.edits() != edits && e.lines_laid_out - laid < e.visible.size())
                ++edits_placing_kept_lines;
            layout::Layouter const lay = s.frame.layouter(1.0f, 740.0f);
            for (layout::Visible const& v : e.visible) {
                layout::LineLayout const fresh = e.line_layout(lay, v.line);
                std::string const where = "step " + std::to_string(step) + ", keys " + std::to_string(which) + ", line "
                    + std::to_string(v.line);
                // Compared first because a line may have no text at all. Once both sides agree on
                // that, looking at `fresh.text` is enough before reading through both pointers.
                ASSERT_EQ(v.layout.text != nullptr, fresh.text != nullptr) << where;
                if (fresh.text) {
                    // The jobs are compared by value, not the pointers, as a fresh layout may well
                    // be another object with the same content.
                    ASSERT_EQ(v.layout.text->job, fresh.text->job) << where;
                }
                ASSERT_EQ(v.layout.col_map, fresh.col_map) << where;
                ASSERT_EQ(v.layout.widget, fresh.widget) << where;
                // Exact equality is meant, without a tolerance: the same line laid out at the same
                // width comes from the same arithmetic, so any difference points to a stale
                // layout.
                ASSERT_EQ(v.layout.height(), fresh.height()) << where;
                ASSERT_EQ(v.layout.indent, fresh.indent) << where;
            }
        }
        // Otherwise the run never placed a line kept across an edit, and
        // shows nothing of moving them with it.
        EXPECT_GT(edits_placing_kept_lines, 10u);
    }

    // Whether a selection is on a line is asked for every line laid out, and
    // answered from the selections' lines found once for the text and
    // selections as they are: it must follow every caret move, selection
    // and edit, as the char positions themselves tell it.
    TEST(SelectionOnLines, FollowsEveryMoveAndEditAsThePositionsTellIt)
    {
        // Besides plain lines the text has "\r\n" breaks, an empty line and a last line without a
        // break, 33 lines in all. The edits below fall on any position, so they can also part a
        // "\r" from its "\n".
        Editor e = editor_on(numbered(30) + "\r\nwindows line\r\n\nlast");
        std::mt19937 random(239);
        auto const on_lines_by_positions = [&](LineRange lines) {
            rope::Rope const& text = e.document.text();
            std::size_t const from = text.line_start(lines.first);
            std::size_t const to
                = lines.last + 1 < text.len_lines() ? text.line_start(lines.last + 1) : text.len_chars() + 1;
            for (Selection const& s : e.document.selections()) {
                if (s.start() < to && s.end() >= from)
                    return true;
            }
            return false;
        };
        // Gathers what is needed to work a failure out by hand. The start of the line after the
        // range is listed too, because it is the upper bound the expected answer was taken from.
        // It is built only when the comparison fails.
        auto const dump = [&](LineRange r) {
            rope::Rope const& text = e.document.text();
            std::string out
                = " chars " + std::to_string(text.len_chars()) + " lines " + std::to_string(text.len_lines());
            for (std::size_t l = r.first; l <= r.last + 1 && l < text.len_lines(); ++l)
                out += " start(" + std::to_string(l) + ")=" + std::to_string(text.line_start(l));
            for (Selection const& s : e.document.selections())
                out += " sel " + std::to_string(s.anchor) + "->" + std::to_string(s.head) + " lines "
                    + std::to_string(text.line_of(s.start())) + "," + std::to_string(text.line_of(s.end()));
            return out;
        };
        std::size_t met = 0;
        for (std::size_t step = 0; step < 400; ++step) {
            rope::Rope const& text = e.document.text();
            std::size_t const chars = text.len_chars();
            // One more than the count of characters, so that the position after the last one can
            // come up too.
            auto const at = [&] { return static_cast<std::size_t>(random() % (chars + 1)); };
            switch (random() % 5) {
            case 0:
                e.document.set_selection(Selection::caret(at()));
                break;
            case 1:
                e.document.set_selection(Selection::range(at(), at()));
                break;
            case 2:
                e.document.set_selections({ Selection::caret(at()), Selection::range(at(), at()) });
                break;
            case 3:
                // A caret moved onto a line start, the edge of a line's range.
                e.document.set_selection(Selection::caret(text.line_start(random() % text.len_lines())));
                break;
            default: {
                std::size_t const from = at();
                ASSERT_TRUE(
                    e.document.apply({ { random() % 2 ? "x\ny" : "", from, std::min(chars, from + random() % 9) } }));
                break;
            }
            }
            // Read again here, because the edit above may have changed the number of lines since
            // the step began.
            std::size_t const lines = e.document.text().len_lines();
            for (int probe = 0; probe < 6; ++probe) {
                std::size_t const first = random() % lines;
                // One to three lines, with the last one included and held to the text's last line.
                LineRange const range { first, std::min(lines - 1, first + random() % 3) };
                bool const expected = on_lines_by_positions(range);
                met += expected ? 1 : 0;
                ASSERT_EQ(e.selection_on_lines(range), expected)
                    << "step " << step << ", lines " << range.first << ".." << range.last << dump(range);
            }
        }
        // Some probes met a selection, and some did not.
        EXPECT_GT(met, 100u);
        // There are 400 × 6 = 2400 probes, so at least 401 have to miss every selection. An answer
        // that was the same for all of them could not pass both bounds.
        EXPECT_LT(met, 2000u);
    }

} // namespace scroll_tests
} // namespace wendle_editor
