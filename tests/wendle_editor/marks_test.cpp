// What the editor paints over and around its lines: range boxes, peers,
// line numbers, fold arrows, spelling squiggles with a fake speller, carets
// and their blink, peers' names and the input method's composition.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editor_support.hpp"
#include "paint_support.hpp"
#include "wendle_editor/layout/fixture.hpp"
#include "wendle_editor/marks.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_editor/spelling.hpp"

namespace marks_tests {

using namespace wendle_editor;
using namespace wendle_editor::testing;
using gui::Color32;
using gui::Pos2;
using gui::Rect;
using wendle_core::document::Selection;
using wendle_ui::theme::Theme;

// A speller driven by the test: its answers come from plain sets and fields that can be changed
// between frames. A word in neither set is Correct, so a test lists just the words it cares about.
class FakeSpeller : public spelling::Speller {
public:
    std::set<std::string> wrong;
    std::set<std::string> waiting;
    spelling::State now = spelling::State::Other;
    std::uint64_t rev = 1;
    int checks = 0;

    // Waiting is looked up before wrong, so a word in both sets is Pending, not Misspelt. The
    // answer comes at once, which lets a test expect squiggles in the very first frame.
    spelling::Verdict verdict(std::string_view word) override
    {
        ++checks;
        // The set compares plain std::string keys, so the view has to be copied into a string for
        // the lookup.
        if (waiting.contains(std::string(word)))
            return spelling::Verdict::Pending;
        return wrong.contains(std::string(word)) ? spelling::Verdict::Misspelt : spelling::Verdict::Correct;
    }
    // Stays at 1 unless a test raises it, even when the state changes.
    std::uint64_t revision() const override { return rev; }
    spelling::State state() const override { return now; }
};

// Calls range_boxes directly on two laid-out lines, one broken over two rows and one empty, and
// counts the boxes each range gives.
TEST(RangeBoxes, RowsTailsAndEmptyLines)
{
    layout::testing::Frame frame;
    // The narrow 200-point width is what breaks the first line in two. The cases below lean on
    // exactly two rows, hence the assertion on the row count.
    layout::Layouter const lay = frame.layouter(1.0f, 200.0f);
    std::string const text = "alpha beta gamma delta epsilon zeta eta";
    layout::testing::Note note(text + "\n\nend\n");
    layout::LineLayout const wrapped = lay.line_hiding(note.rope, note.lines, 0, true, {});
    layout::LineLayout const empty = lay.line_hiding(note.rope, note.lines, 1, true, {});
    ASSERT_EQ(wrapped.text->rows.size(), 2u);
    auto const& rows = wrapped.text->rows;
    // The text has 39 chars, so n is also the place of its line break, the empty line starts and
    // ends at 40, and "end" covers 41 to 44.
    std::size_t const n = text.size();
    // The place where the first row ends. It still counts as that row's, so a range from row_end
    // touches both rows, while one from row_end + 1 touches just the second.
    std::size_t const row_end = rows[0].char_end;
    // Away from zero on both axes, so that a box placed without the origin would miss the expected
    // x.
    Pos2 const origin { 100.0f, 50.0f };

    struct Case {
        char const* name;
        layout::LineLayout const* line;
        // Where the line lies in the whole text. The same wrapped line is also passed with bounds
        // of 10 to 49, as if ten chars came before it.
        LineBounds bounds;
        std::size_t a;
        std::size_t b;
        std::size_t boxes;
        /// The last box's width past its glyphs: 6 for a tail.
        float tail;
    };
    // The end of a range decides the tail: to 39 covers the glyphs alone, to 40 takes the line
    // break too and adds 6 points. For bounds starting at 10, ranges 0 to 9 and 0 to 10 both take
    // no char of the line and give no box.
    Case const cases[] = {
        { "within the first row", &wrapped, { 0, n }, 0, 5, 1, 0.0f },
        { "to the line's end", &wrapped, { 0, n }, row_end + 1, n, 1, 0.0f },
        { "taking the line break", &wrapped, { 0, n }, row_end + 1, n + 1, 1, 6.0f },
        { "over the wrap", &wrapped, { 0, n }, 2, row_end + 3, 2, 0.0f },
        { "from a row's end on", &wrapped, { 0, n }, row_end, row_end + 3, 2, 0.0f },
        { "an empty line selected", &empty, { n + 1, n + 1 }, 0, n + 5, 1, 6.0f },
        { "a caret", &wrapped, { 0, n }, 4, 4, 0, 0.0f },
        { "before the line", &wrapped, { 10, n + 10 }, 0, 9, 0, 0.0f },
        { "ending at its start", &wrapped, { 10, n + 10 }, 0, 10, 0, 0.0f },
    };
    for (Case const& c : cases) {
        std::vector<Rect> boxes;
        range_boxes(*c.line, c.bounds, c.a, c.b, origin, boxes);
        ASSERT_EQ(boxes.size(), c.boxes) << c.name;
        if (boxes.empty())
            continue;
        auto const& r = c.line->text->rows;
        // Where the tail is 0, the number of boxes is the whole check.
        if (c.tail > 0.0f) {
            // The range's end is cut to the line's end and made relative to its start: 40 becomes
            // 39 on the wrapped line, and 44 on the empty line becomes 40 - 40 = 0.
            std::size_t const to = std::min(c.b, c.bounds.end) - c.bounds.start;
            auto const& row = r[c.line->text->row_of(to)];
            EXPECT_FLOAT_EQ(boxes.back().max.x, origin.x + row.caret_x.back() + 6.0f) << c.name;
        }
    }
    // A range from a row's end: that row shows only the 6-point tail.
    std::vector<Rect> boxes;
    range_boxes(wrapped, { 0, n }, row_end, row_end + 3, origin, boxes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FLOAT_EQ(boxes[0].width(), 6.0f);
    EXPECT_FLOAT_EQ(boxes[0].min.x, origin.x + rows[0].caret_x.back());
    // The selected empty line: one 6-point box.
    boxes.clear();
    range_boxes(empty, { n + 1, n + 1 }, 0, n + 5, origin, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].width(), 6.0f);
}

// Runs a whole editor frame for peers' and the user's ranges, then calls paint_range on a
// hand-made table line, whose width can be set freely.
TEST(RangeBoxes, PeersSelectionsAndWideTables)
{
    Editor e = editor_on("first line\nsecond line\n");
    Color32 const peer = Color32::from_rgb(200, 100, 50);
    // The anchor of 100 lies past the 23 chars of text. Cut to 23, the range 2 to 23 covers the
    // rest of the first line and all of the second, hence two boxes; the empty last line starts at
    // 23 and gets none.
    e.set_peers({ Peer { "Ana", 100, 2, 0.0, peer } });
    // Chars 11 to 17 are "second", so the user's selection stays in one row and gives one box.
    e.document.set_selection(Selection::range(11, 17));
    Screen s;
    Canvas canvas;
    s.run(e, {}, 10.0);
    auto const shapes = flatten(s.headless.output().shapes);
    // A peer's range is painted in a faint version of its colour, so searching for the scaled
    // colour leaves out the caret, which has the full one.
    auto const peer_boxes = rects_in(shapes, scaled(peer, 0.22f));
    ASSERT_EQ(peer_boxes.size(), 2u) << "the anchor is clamped to the text";
    EXPECT_EQ(peer_boxes[0].corner_radius, gui::CornerRadius::same(3.0f));
    EXPECT_FLOAT_EQ(peer_boxes[0].rect.width() > 6.0f, true);
    EXPECT_EQ(rects_in(shapes, s.frame.theme.selection).size(), 1u);

    // A table wider than the column: its boxes never leave it by more than a point.
    layout::Visible v;
    // The line is filled in by hand instead of laid out: 900 points of table edges against a
    // column of 300.
    v.line = 0;
    v.y = 40.0f;
    v.layout.text = canvas.headless.ctx().layout_job(gui::LayoutJob::single_line(
        "| a very wide cell |", gui::FontId { 16.0f, gui::FontFamily::proportional() }, Color32::WHITE));
    v.layout.row_height = 24.0f;
    v.layout.widget
        = layout::widget::TableRow { std::make_shared<std::vector<float> const>(std::vector<float> { 0.0f, 900.0f }),
              false, 24.0f };
    // The whole 20-char row is selected, so the box would reach as far as the table does if
    // nothing clipped it.
    LineBounds const bounds { 0, 20 };
    auto const painted = canvas.paint([&](gui::Painter& p) {
        paint_range(p, std::span(&v, 1), std::span(&bounds, 1), 100.0f, 300.0f, 0, 20, Color32::WHITE);
    });
    ASSERT_EQ(painted.size(), 1u);
    // The column starts at 100 and is 300 wide. With one point to spare on each side the clip runs
    // from 99 to 401.
    EXPECT_FLOAT_EQ(painted[0].clip.min.x, 99.0f);
    EXPECT_FLOAT_EQ(painted[0].clip.max.x, 401.0f);
}

TEST(Marks, LineNumbersOfCodeFiles)
{
    Editor e = editor_on("one\ntwo\nthree\n", 5);
    e.set_code("python");
    Screen s;
    s.focus(e, { 640, 300 }, 1.0);
    // Char 5 lies in "two", which covers 4 to 7, so the second number is the one drawn in the
    // stronger colour. The caret is placed after focusing, so nothing focusing does to it can
    // carry over.
    e.document.set_selection(Selection::caret(5));
    s.run(e, {}, 1.1);
    auto const shapes = flatten(s.headless.output().shapes);
    // Must be worked out with the line count, as the numbers' place is checked against this
    // column's left edge; tests of plain notes pass nullopt.
    TextColumn const column = text_column(s.rect, 16.0f, 740.0f, false, e.line_count());
    for (char const* number : { "1", "2", "3" }) {
        auto const t = texts_of(shapes, number);
        ASSERT_EQ(t.size(), 1u) << number;
        EXPECT_FLOAT_EQ(t[0].galley->job.sections.front().format.font_id.size, 0.78f * 16.0f);
        EXPECT_EQ(t[0].galley->job.sections.front().format.font_id.family, gui::FontFamily::monospace());
        // Numbers are aligned by their right edge, 14 points left of the text, whatever their
        // width.
        EXPECT_NEAR(t[0].pos.x + t[0].galley->size().x, column.left - 14.0f, 0.01f) << number;
        EXPECT_EQ(t[0].fallback_color, std::string(number) == "2" ? s.frame.theme.text_muted : s.frame.theme.text_faint)
            << number;
    }
}

TEST(Marks, FoldArrows)
{
    struct Case {
        char const* name;
        std::uint8_t kind;
        bool closed;
        bool hovered;
        // The theme member holding the arrow's colour, or nullopt when no arrow may be drawn.
        std::optional<Color32 wendle_ui::theme::Theme::*> colour;
    };
    using T = wendle_ui::theme::Theme;
    // A closed heading keeps its arrow in view, an open one shows it under the pointer, and a
    // details block shows it without either. A callout gets none even when closed and hovered.
    Case const cases[] = {
        { "a folded heading", 1, true, false, &T::text_muted },
        { "an open heading", 1, false, false, std::nullopt },
        { "an open heading under the pointer", 1, false, true, &T::text_faint },
        { "a details block", 3, false, false, &T::text_faint },
        { "a callout: its own chevron", 0, true, true, std::nullopt },
    };
    for (Case const& c : cases) {
        Editor e = editor_on("## Head\nbody\n\nnext\n");
        e.refresh_blocks(nullptr);
        e.folds = { FoldSpan { .start = 1, .end = 2, .header = 0, .key = 1, .kind = c.kind } };
        if (c.closed)
            e.closed = { 0 };
        Screen s;
        // Three frames are needed: the first lays out the lines so that the pointer's place can be
        // read from them, the second delivers the pointer event, and the third is the one whose
        // shapes are checked.
        s.run(e);
        // The layout's top is added to skip the space above the heading's text; 4 points more puts
        // the pointer on the text row itself.
        gui::Pos2 const over { 640.0f, e.visible.front().y + e.visible.front().layout.top + 4.0f };
        std::vector<gui::Event> events;
        // Without hovering, the pointer is sent away explicitly, so no earlier position can count
        // as being over the heading.
        events.push_back(c.hovered ? moved(over) : gui::Event { gui::input::PointerGoneEvent {} });
        s.run(e, events);
        s.run(e, {});
        TextColumn const column = text_column(s.rect, 16.0f, 740.0f, false, std::nullopt);
        // The arrow is the only thing left of the text column.
        std::vector<Painted> gutter;
        for (Painted const& p : flatten(s.headless.output().shapes)) {
            if (p.shape.visual_bounding_rect().max.x < column.left - 2.0f)
                gutter.push_back(p);
        }
        EXPECT_EQ(!gutter.empty(), c.colour.has_value()) << c.name;
        if (c.colour) {
            // The inner star opens the optional and the member pointer then picks the colour from
            // the theme in use.
            EXPECT_TRUE(any_in(gutter, s.frame.theme.**c.colour)) << c.name;
            Rect const drawn = gutter.front().shape.visual_bounding_rect();
            EXPECT_NEAR(drawn.center().x, column.left - 16.0f, 7.0f) << c.name;
        }
    }
}

// Draws the same editor at rising times with different carets, and counts the squiggles by their
// colour.
TEST(Spelling, SquigglesSkipWrapsAndTheWordBeingTyped)
{
    FakeSpeller speller;
    speller.wrong = { "teh", "wrnog" };
    // Wider than the text column, so it is broken across rows.
    std::string const long_word(150, 'q');
    speller.wrong.insert(long_word);
    Editor e = editor_on("teh cat and wrnog dog\n");
    Screen s;
    EditorEnv env = s.env();
    // Runs one frame at the given time with the fake speller set in the environment. It holds e by
    // reference, so it draws whatever editor e is at the time of the call.
    auto frame = [&](double at) {
        gui::RawInput raw;
        raw.time = at;
        return flatten(s.headless
                           .run(std::move(raw),
                               [&](gui::Context& ctx) {
                                   gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, s.rect);
                                   env.speller = &speller;
                                   (void)e.show(ui, s.rect, env);
                               })
                           .shapes);
    };
    // Keeps the paths stroked in the danger colour, one for each marked word.
    auto squiggles = [&](std::vector<Painted> const& shapes) {
        std::vector<gui::shape::PathShape> out;
        for (auto const& p : all_of<gui::shape::PathShape>(shapes)) {
            if (p.stroke.color == s.frame.theme.danger)
                out.push_back(p);
        }
        return out;
    };
    auto const unfocused = squiggles(frame(1.0));
    // Without focus no word counts as being typed, so both "teh" and "wrnog" are marked.
    ASSERT_EQ(unfocused.size(), 2u);
    EXPECT_FLOAT_EQ(unfocused[0].stroke.width, 1.2f);
    for (std::size_t i = 1; i < unfocused[0].points.size(); ++i)
        EXPECT_FLOAT_EQ(unfocused[0].points[i].x - unfocused[0].points[i - 1].x, 2.5f);

    // Focused with the caret inside "wrnog": only "teh" is marked.
    s.focus(e, { 640, 300 }, 2.0);
    // "wrnog" covers chars 12 to 17, so 14 is inside it and 17 is its end. From 18, the start of
    // "dog", it is marked again.
    e.document.set_selection(Selection::caret(14));
    ASSERT_EQ(squiggles(frame(2.1)).size(), 1u);
    // At either end of the word still counts as in it.
    e.document.set_selection(Selection::caret(17));
    ASSERT_EQ(squiggles(frame(2.2)).size(), 1u);
    e.document.set_selection(Selection::caret(18));
    ASSERT_EQ(squiggles(frame(2.3)).size(), 2u);

    // A misspelt word that wraps onto a second row gets none.
    Editor wraps = editor_on("aa " + long_word + "\n");
    // Since the frame function refers to e, swapping the new editor into it is enough to have that
    // one drawn next.
    std::swap(e, wraps);
    auto const wrapped_shapes = frame(3.0);
    ASSERT_GE(e.visible.front().layout.text->rows.size(), 2u);
    ASSERT_TRUE(squiggles(wrapped_shapes).empty());
    // The word is still recorded as misspelt. The missing squiggle therefore comes from the wrap
    // when painting, not from the word going unchecked.
    ASSERT_NE(e.spelling.find(0), nullptr);
    EXPECT_EQ(e.spelling.find(0)->ranges.size(), 1u);
}

TEST(Spelling, FrameAsksForRepaintsByTheSpellersState)
{
    struct Case {
        char const* name;
        std::optional<spelling::State> state;
        double delay;
    };
    // While loading, the editor looks again after a tenth of a second; with words queued it asks
    // for the next frame at once; otherwise it asks for none.
    Case const cases[] = {
        { "loading", spelling::State::Loading, 0.1 },
        { "words queued", spelling::State::Queued, 0.0 },
        { "done", spelling::State::Other, gui::output::NO_REPAINT },
        { "no speller", std::nullopt, gui::output::NO_REPAINT },
    };
    for (Case const& c : cases) {
        FakeSpeller speller;
        speller.wrong = { "teh" };
        Editor e = editor_on("teh cat\n");
        Screen s;
        EditorEnv env = s.env();
        // The return type is spelled out because a deduced one would copy the whole output instead
        // of referring to it.
        auto run = [&](spelling::Speller* with) -> gui::FullOutput const& {
            return s.headless.run({}, [&](gui::Context& ctx) {
                gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, s.rect);
                env.speller = with;
                (void)e.show(ui, s.rect, env);
            });
        };
        // A first frame with the speller leaves marks behind. Without them, finding none after the
        // speller is gone would prove nothing.
        run(&speller);
        ASSERT_FALSE(e.spelling.empty()) << c.name;
        if (c.state)
            speller.now = *c.state;
        // The state was changed just before this frame, so the delay checked here is the answer to
        // the new state.
        gui::FullOutput const& out = run(c.state ? &speller : nullptr);
        EXPECT_DOUBLE_EQ(out.repaint_delay, c.delay) << c.name;
        EXPECT_EQ(e.spelling.empty(), !c.state) << c.name << ": without a speller the marks go";
    }
}

// Checks the blink as a plain function of the time since the last input, with no editor or screen
// involved.
TEST(Carets, BlinkPhases)
{
    struct Case {
        double t;
        bool blinking;
        bool composing;
        bool shown;
        // Seconds until the caret next needs drawing, or nullopt when it will not change by
        // itself.
        std::optional<double> repaint;
    };
    // The caret shows for the first 0.55 of each second, and the repaint is asked for 0.02 after
    // the next switch: at 2.30 that is 0.25 + 0.02 = 0.27, and at 2.56, hidden until 3.0, 0.44 +
    // 0.02 = 0.46. By 5.20 the blinking has ended. At 2.70 the caret would be hidden, were it not
    // steady or composing.
    Case const cases[] = {
        { 2.00, true, false, true, 0.57 },
        { 2.30, true, false, true, 0.27 },
        { 2.56, true, false, false, 0.46 },
        { 2.99, true, false, false, 0.03 },
        { 5.20, true, false, true, std::nullopt },
        { 2.70, false, false, true, std::nullopt },
        { 2.70, true, true, true, std::nullopt },
    };
    for (Case const& c : cases) {
        // The clock starts at 100, so a result that used the time itself instead of the time since
        // the last input would show up.
        Blink const b = caret_blink(100.0 + c.t, 100.0, c.blinking, c.composing);
        EXPECT_EQ(b.shown, c.shown) << c.t;
        ASSERT_EQ(b.repaint_after.has_value(), c.repaint.has_value()) << c.t;
        if (c.repaint) {
            EXPECT_NEAR(*b.repaint_after, *c.repaint, 1e-9) << c.t;
        }
    }
}

TEST(Carets, BoxesPeersAndNameLabels)
{
    Editor e = editor_on("## Heading\nplain text\n");
    Color32 const dark = Color32::from_rgb(20, 60, 120);
    Color32 const light = Color32::from_rgb(240, 220, 120);
    // The number before the colour is when the peer last typed. At 10.2 Ana's 9.0 is recent enough
    // for a name, while Bo's 5.0 is not.
    e.set_peers({ Peer { "Ana", 3, 3, 9.0, dark }, Peer { "Bo", 13, 13, 5.0, light } });
    Screen s;
    s.focus(e, { 640, 300 }, 10.0);
    e.document.set_selection(Selection::caret(14));
    // Fixes the blink's phase: the frame at 10.2 falls 0.2 seconds in, so the caret is shown and
    // next switches at 0.55.
    e.last_input = 10.0;
    gui::FullOutput const& out = s.run(e, {}, 10.2);
    auto const shapes = flatten(out.shapes);
    Theme const& theme = s.frame.theme;

    // The user's caret: 2 wide, 1 left of the glyph, no taller than a row.
    auto const carets = rects_in(shapes, theme.accent);
    ASSERT_EQ(carets.size(), 1u);
    layout::Visible const& body = e.visible[1];
    TextColumn const column = text_column(s.rect, 16.0f, 740.0f, false, std::nullopt);
    // The second line starts at char 11, so the caret at 14 stands before its fourth glyph, index
    // 3.
    Rect const glyph = glyph_box(body.layout, 3);
    EXPECT_FLOAT_EQ(carets[0].rect.width(), 2.0f);
    EXPECT_FLOAT_EQ(carets[0].rect.min.x, column.left + body.layout.indent + glyph.min.x - 1.0f);
    EXPECT_FLOAT_EQ(carets[0].rect.height(), std::min(glyph.height(), body.layout.row_height));
    EXPECT_EQ(carets[0].corner_radius, gui::CornerRadius::same(1.0f));
    // Its blink and Ana's label both ask for a repaint: the blink's comes first.
    EXPECT_NEAR(out.repaint_delay, 0.55 - 0.2 + 0.02, 1e-6);

    // Ana typed a second ago: her name, white on her dark colour. Bo has
    // been quiet for five seconds: a 4-point square instead.
    auto const ana = texts_of(shapes, "Ana");
    ASSERT_EQ(ana.size(), 1u);
    EXPECT_EQ(ana[0].fallback_color, Color32::WHITE);
    EXPECT_TRUE(texts_of(shapes, "Bo").empty());
    auto const bo = rects_in(shapes, light);
    // The caret comes first and the square second. The square is 4 wide and starts 1 to the left,
    // so it sits centred on the 2-point caret.
    ASSERT_EQ(bo.size(), 2u);
    EXPECT_FLOAT_EQ(bo[1].rect.width(), 4.0f);
    EXPECT_FLOAT_EQ(bo[1].rect.min.x, bo[0].rect.min.x - 1.0f);
    EXPECT_FLOAT_EQ(bo[1].rect.min.y, bo[0].rect.min.y - 2.0f);

    struct Ink {
        Color32 colour;
        bool white;
    };
    // The last two colours pin the limit: a grey of 150 still takes white letters, and one more
    // step of red is enough to switch to dark ones.
    for (Ink const c : { Ink { Color32::from_rgb(0, 0, 0), true }, Ink { Color32::from_rgb(255, 255, 255), false },
             Ink { Color32::from_rgb(150, 150, 150), true }, Ink { Color32::from_rgb(151, 150, 150), false } })
        EXPECT_EQ(light_label_text(c.colour), c.white) << int(c.colour.r);
}

// Finds the box of the name and compares it with every line of text drawn in the frame.
TEST(Carets, APeersNameHidesNoWordsOfTheLinesAroundIt)
{
    std::string const long_line = "A line that runs on well past the other writer's caret";
    enum class Place { Above, After };
    struct Case {
        char const* name;
        std::string text;
        /// Ana's caret: just before this text's first place.
        std::string before;
        Place place;
        /// Whether her own line's words after the caret are hidden.
        bool hides_own;
    };
    // Beside a caret at the line's end the name covers nothing. Inside a line it goes above if the
    // line there is blank; between two long lines it stays on its own line and covers the words
    // after the caret.
    Case const cases[] = {
        { "at the end of a short line between long ones", long_line + "\nStake the beans\n" + long_line + "\n",
            "\n" + long_line, Place::After, false },
        { "inside a line below a blank one", "Beds\n\nStake the beans\n" + long_line + "\n", "ans\n", Place::Above,
            false },
        { "inside a line between long ones", long_line + "\nStake the beans\n" + long_line + "\n", "ans\n" + long_line,
            Place::After, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e = editor_on(c.text);
        Color32 const colour = Color32::from_rgb(20, 60, 120);
        // With a long line of 54 chars, the first case puts the caret at 70, the end of "Stake the
        // beans", and the last at 67, inside "beans". The search text includes a line break so
        // that it matches in the right place.
        std::size_t const at = c.text.find(c.before);
        ASSERT_NE(at, std::string::npos);
        e.set_peers({ Peer { "Ana", at, at, 9.5, colour } });
        Screen s;
        s.focus(e, { 640, 300 }, 10.0);
        auto const shapes = flatten(s.run(e, {}, 10.2).shapes);

        // Caret and name box share the peer's full colour and are told apart by the order of
        // painting, caret first.
        auto const painted = rects_in(shapes, colour);
        ASSERT_EQ(painted.size(), 2u) << "the caret and its name's box";
        Rect const caret = painted[0].rect;
        Rect const name = painted[1].rect;
        EXPECT_FLOAT_EQ(caret.width(), 2.0f);
        if (c.place == Place::Above) {
            EXPECT_FLOAT_EQ(name.min.x, caret.min.x);
            EXPECT_FLOAT_EQ(name.max.y, caret.min.y - 1.0f);
        } else {
            // The name starts no further left than the caret's right edge and keeps within its
            // height, so it cannot reach the lines above or below.
            EXPECT_GE(name.min.x, caret.max.x);
            EXPECT_GE(name.min.y, caret.min.y);
            EXPECT_LE(name.max.y, caret.max.y);
        }
        auto const label = texts_of(shapes, "Ana");
        ASSERT_EQ(label.size(), 1u);
        Rect const letters = Rect::from_min_size(label[0].pos, label[0].galley->size());
        EXPECT_TRUE(name.contains(letters.min) && name.contains(letters.max)) << "its letters inside its box";
        std::size_t others = 0;
        for (auto const& t : all_of<gui::shape::TextShape>(shapes)) {
            if (!t.galley || t.galley->job.text == "Ana" || t.galley->job.text.empty())
                continue;
            Rect const words = Rect::from_min_size(t.pos, t.galley->size());
            bool const own = t.galley->job.text == "Stake the beans";
            others += own ? 0 : 1;
            // Neighbouring lines may never meet the name's box; her own line may, and must, in the
            // one case that says so.
            EXPECT_EQ(words.intersects(name), own && c.hides_own) << t.galley->job.text;
        }
        // Guards the loop above, which would pass without checking a neighbour if none had been
        // drawn.
        EXPECT_GE(others, 2u) << "the lines around hers are drawn";
    }
}

TEST(Carets, CompositionAndInputMethodArea)
{
    Editor e = editor_on("plain text\n");
    Screen s;
    s.focus(e, { 640, 300 }, 1.0);
    e.document.set_selection(Selection::caret(5));
    e.preedit = "かな";
    // At 1.6 the blink is 0.6 into its second, when an idle caret would be hidden, so seeing it
    // proves that composing holds it on.
    e.last_input = 0.0;
    gui::FullOutput const& out = s.run(e, {}, 1.6);
    auto const shapes = flatten(out.shapes);
    Theme const& theme = s.frame.theme;
    auto const carets = rects_in(shapes, theme.accent);
    ASSERT_EQ(carets.size(), 1u) << "composing keeps the caret on through the blink";
    Rect const caret = carets[0].rect;
    auto const text = texts_of(shapes, "かな");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_FLOAT_EQ(text[0].galley->job.sections.front().format.font_id.size, 16.0f);
    EXPECT_EQ(text[0].fallback_color, theme.heading);
    EXPECT_EQ(text[0].pos, (Pos2 { caret.min.x + 1.0f, caret.min.y }));
    auto const box = rects_in(shapes, theme.raised);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].corner_radius, gui::CornerRadius::same(3.0f));
    EXPECT_FLOAT_EQ(box[0].rect.min.x, caret.min.x + 1.0f - 2.0f);
    // The composed text may be shorter than the caret, so the taller of the two sets the bottom.
    // The box goes 2 points beyond it and the underline runs 1 point below it, inside that margin.
    float const inner_bottom = caret.min.y + std::max(text[0].galley->size().y, caret.height());
    EXPECT_FLOAT_EQ(box[0].rect.max.y, inner_bottom + 2.0f);
    bool underlined = false;
    for (auto const& l : all_of<gui::shape::LineSegmentShape>(shapes))
        underlined |= l.stroke.color == theme.accent && l.stroke.width == 1.0f && l.points[0].y == inner_bottom + 1.0f;
    EXPECT_TRUE(underlined);

    // The input method is told where the caret is, on screen.
    ASSERT_TRUE(out.platform_output.ime);
    expect_rect(out.platform_output.ime->cursor_rect, caret, "ime caret");

    // Through the layer's transform, and at the text area's corner when the
    // caret's line is out of view.
    Editor far = editor_on(std::string(400, '\n') + "end\n");
    Screen t;
    t.focus(far, { 640, 300 }, 1.0);
    // Char 400 comes after all the line breaks, at the start of "end", far below what the screen
    // shows.
    far.document.set_selection(Selection::caret(400));
    gui::RawInput raw;
    raw.time = 1.1;
    gui::FullOutput const& again = t.headless.run(std::move(raw), [&](gui::Context& ctx) {
        // A zoomed surface sets its transform before its content shows.
        gui::set_layer_transform(ctx, gui::LayerId::background(), gui::TSTransform { 2.0f, { 10.0f, 20.0f } });
        gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, t.rect);
        (void)far.show(ui, t.rect, t.env());
    });
    ASSERT_TRUE(again.platform_output.ime);
    // The transform doubles sizes and then moves by (10, 20), so a box of 1 by 20 points at the
    // text area's corner is reported as 2 by 40, from (10, 20) to (12, 60).
    expect_rect(again.platform_output.ime->cursor_rect, Rect { { 10.0f, 20.0f }, { 12.0f, 60.0f } }, "out of view");
}

} // namespace marks_tests
