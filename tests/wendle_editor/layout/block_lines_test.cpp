// Fenced block lines (code colours, fence labels, rendered pictures and math
// blocks) and inline formulas in the line layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.hpp"
#include "support/fake_renderer.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/layout/check.hpp"
#include "wendle_editor/layout/diagram_blocks.hpp"
#include "wendle_editor/layout/fixture.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/math.hpp"

namespace block_lines_tests {

using namespace wendle_editor::layout;
using namespace wendle_editor::layout::testing;
namespace md = wendle_core::markdown;
namespace dia = wendle_ui::diagrams;
namespace hl = wendle_editor::highlight;
using wendle_ui::math::Metrics;
using namespace std::chrono_literals;

// Tests use this to fill in the layouter's macros, which are held through a shared pointer to a
// constant string.
std::shared_ptr<std::string const> text_of(char const* s)
{
    return std::make_shared<std::string const>(s);
}

/// An empty SVG picture of `size` points.
std::string svg_of(gui::Vec2 size)
{
    // std::to_string writes floats with six decimals, so a 300 by 200 picture says
    // width='300.000000'. These two attributes are what gives the picture its natural size, and
    // the layout tests compare against that size.
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(size.x) + "' height='"
        + std::to_string(size.y) + "'/>";
}

/// A frame whose renderers draw "mermaid" (answering `mermaid`) and "math"
/// (a small picture), through the window's registry and its worker.
struct Rendered {
    // The argument is either SVG text or a tl::unexpected with a message, so a test can script a
    // picture, a renderer error or text that doesn't parse as SVG through the same path.
    explicit Rendered(dia::Rendered mermaid = svg_of({ 300, 200 }))
    {
        diagrams.register_renderer(std::make_shared<wendle_test::FakeRenderer>("mermaid", std::move(mermaid)));
        // Both names are needed. Math blocks and display math inside a line are asked for as
        // "math", single-dollar formulas as "math-inline".
        for (char const* lang : { "math", "math-inline" })
            diagrams.register_renderer(std::make_shared<wendle_test::FakeRenderer>(lang, svg_of({ 10, 10 })));
        // Tests read the log this turns on through asked_for_testing(), usually its last entry, so
        // turning it on here means it covers the first layout too.
        diagrams.record_asks_for_testing();
    }
    // The returned layouter points at this object's `diagrams` and `math`, so it must not outlive
    // the Rendered it came from. Tests overwrite its public fields afterwards, for example setting
    // `math` or `diagrams` to null to lay out without them.
    Layouter layouter(Note const& note, float scale = 1.0f, float width = 600.0f)
    {
        Layouter lay = frame.layouter(scale, width);
        lay.diagrams = &diagrams;
        lay.math = &math;
        // The blocks are found once, from the note as it is at this call. A note whose lines
        // change later needs a new layouter, or the block's line numbers no longer match.
        lay.blocks = std::make_shared<std::vector<DiagramBlock>>(diagram_blocks(note.lines, note.rope, diagrams));
        return lay;
    }
    /// Takes in frame after frame what the worker finished, until no block
    /// the layouts so far asked for is still queued.
    void settle()
    {
        // An empty cache counts as nothing queued, so settle() returns at once if no layout has
        // asked for a picture yet. That is why callers lay out the line first, then settle, then
        // lay it out again to see the result.
        auto const queued = [&] {
            return std::any_of(diagrams.cache().begin(), diagrams.cache().end(),
                [](auto const& item) { return std::holds_alternative<dia::entry::Queued>(item.second); });
        };
        // The second function is the step that moves things on: without poll() the entries would
        // stay queued however long the wait lasted.
        EXPECT_TRUE(wendle_test::eventually([&] { return !queued(); }, [&] { diagrams.poll(); }))
            << "the worker never finished";
    }
    /// The texture of the one block drawn so far.
    gui::TextureId drawn_texture() const
    {
        // The first drawn entry found is returned and entries in other states are passed over, so
        // the answer means something only while a single picture has been drawn.
        for (auto const& [key, entry] : diagrams.cache())
            if (auto const* drawn = std::get_if<dia::entry::Drawn>(&entry))
                return drawn->frames.front().id();
        // ADD_FAILURE records the failure and carries on. The ASSERT macros can't be used here
        // because they return without a value, and this function must return one.
        ADD_FAILURE() << "no block was drawn";
        return {};
    }
    // The order of these members matters: `diagrams` is built from `frame.ctx` and `math` from
    // `formulas`, and members are built in the order they are declared. They are destroyed in
    // reverse, so `diagrams` goes before the context it refers to.
    Frame frame;
    dia::Diagrams diagrams { frame.ctx };
    /// Formula sizes, laid out through `math` as the helper's are.
    wendle_test::FormulaTable formulas;
    // This is built before a test has scripted a single size. Tests call formulas.set() later and
    // still get those sizes, so the lookup has to happen when a formula is measured, not here.
    wendle_ui::math::Measures math { formulas.layouter() };
};

// Lays out all lines with the same `concealed` flag and runs the shared checks on each against its
// source text. The flag must match the state under test, since a concealed block and an edited one
// give quite different lines.
void expect_all_sound(Layouter const& lay, Note const& note, bool concealed)
{
    for (std::size_t line = 0; line < note.lines.size(); ++line) {
        LineLayout const l = lay.line_hiding(note.rope, note.lines, line, concealed, {});
        expect_sound(l, note.rope.line_text(line), "line " + std::to_string(line));
    }
}

// --- Rendered blocks.

constexpr char const* MERMAID = "```mermaid\ngraph\nA-->B\nB-->C\n```\nafter";

TEST(RenderedBlocks, AConcealedBlockIsItsPictureOnItsFirstLine)
{
    // Each case pairs what the renderer answered with the box the block should then take up in a
    // column 600 wide at scale 1.
    struct Case {
        char const* name;
        /// What the renderer answers; none: the layout comes before it.
        std::optional<dia::Rendered> answer;
        bool with_diagrams = true;
        gui::Vec2 size;
        std::optional<std::string> label = {};
        bool texture = false;
    };
    // A picture wider than the column shrinks in proportion: 1200 by 400 is scaled by 600 / 1200 =
    // 0.5 to 600 by 200. A narrower one keeps its size. Without a picture the block is a box of
    // fixed height, 120 while waiting and 44 for a failure, so it still takes up room in the note.
    Case const cases[] = {
        { "finished, narrower than the column", svg_of({ 300, 200 }), true, { 300, 200 }, std::nullopt, true },
        { "finished, wider than the column", svg_of({ 1200, 400 }), true, { 600, 200 }, std::nullopt, true },
        { "still rendering", std::nullopt, true, { 600, 120 } },
        { "failed with a message", tl::unexpected(std::string("Parse error on line 2")), true, { 600, 44 },
            "Parse error on line 2" },
        { "failed without one (an SVG that doesn't parse)", std::string("<svg"), true, { 380, 44 },
            "Couldn't draw this diagram" },
        { "no renderers", std::nullopt, false, { 380, 44 }, "Couldn't draw this diagram" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Note const note(MERMAID);
        // With no answer in the case the fake still gets a valid picture. What makes that case
        // "still rendering" is that settle() is skipped below, so the finished picture is never
        // taken in.
        Rendered r(c.answer.value_or(svg_of({ 300, 200 })));
        Layouter lay = r.layouter(note);
        // The first layout is what asks for the picture, and its own result is thrown away.
        // settle() then waits for the answer, so that the layout checked below finds it in the
        // cache.
        if (c.answer) {
            (void)lay.line_hiding(note.rope, note.lines, 0, true, {});
            r.settle();
        }
        // The renderers are taken away after the blocks were found, so the block is still known
        // and concealed, and the layout has to show the fallback label instead of a picture.
        if (!c.with_diagrams)
            lay.diagrams = nullptr;
        ASSERT_EQ(lay.blocks->size(), 1u);

        LineLayout const first = lay.line_hiding(note.rope, note.lines, 0, true, {});
        ASSERT_TRUE(first.image);
        ImageBlock const& image = *first.image;
        EXPECT_EQ(image.size, c.size);
        EXPECT_EQ(image.label, c.label);
        EXPECT_EQ(image.texture.has_value(), c.texture);
        EXPECT_EQ(image.enlarge.has_value(), c.texture) << "enlarging needs a picture";
        EXPECT_EQ(image.offset_y, 8.0f);
        EXPECT_EQ(image.shift_x, 0.0f);
        EXPECT_TRUE(image.formula);
        EXPECT_FALSE(image.play);
        EXPECT_EQ(first.top, 44.0f) << "line 0 keeps the inset above the note";
        // The 16 is 8 above the picture and 8 below it. For the 300 by 200 picture that makes 44 +
        // 200 + 16 = 260.
        EXPECT_EQ(first.height(), 44.0f + c.size.y + 16.0f);
        for (std::size_t line = 1; line <= 4; ++line)
            EXPECT_EQ(lay.line_hiding(note.rope, note.lines, line, true, {}).height(), 0.0f) << line;
        EXPECT_GT(lay.line_hiding(note.rope, note.lines, 5, true, {}).height(), 0.0f);
        expect_all_sound(lay, note, true);
    }
}

TEST(RenderedBlocks, WithTheCaretInsideEveryLineShowsItsSource)
{
    Note const note(MERMAID);
    Rendered r(svg_of({ 30, 20 }));
    Layouter const lay = r.layouter(note);
    (void)lay.line_hiding(note.rope, note.lines, 0, true, {});
    r.settle();
    // The count is taken after the picture is finished, so the loop below shows two things: a
    // ready picture is not drawn over the source, and laying out the source adds no request to the
    // log.
    std::size_t const asked = r.diagrams.asked_for_testing().size();
    for (std::size_t line = 0; line <= 4; ++line) {
        LineLayout const l = lay.line_hiding(note.rope, note.lines, line, false, {});
        // The text has to match the line exactly, fence marks included, since this is what the
        // user edits while the caret is in the block.
        EXPECT_EQ(l.text->job.text, note.rope.line_text(line));
        EXPECT_FALSE(l.image) << line;
        EXPECT_GT(l.text_height, 0.0f);
    }
    EXPECT_EQ(r.diagrams.asked_for_testing().size(), asked) << "the picture isn't asked for";
}

TEST(RenderedBlocks, TheRendererIsAskedOnASixteenPointGridWithTheSameKey)
{
    // The column width is divided by the scale and then rounded down to a multiple of 16, with 16
    // as the least. At scale 2, 630 becomes 315 and then 19 * 16 = 304; at scale 1, a width of 10
    // becomes 16. Widths 600 and 607.9 both give 592, so a small resize asks for the same picture,
    // while 608 is the first width to ask for a new one.
    struct Case {
        float width;
        float scale;
        float asked;
    };
    Case const cases[] = {
        { 600.0f, 1.0f, 592.0f },
        { 607.9f, 1.0f, 592.0f },
        { 608.0f, 1.0f, 608.0f },
        { 10.0f, 1.0f, 16.0f },
        { 600.0f, 2.0f, 288.0f },
        { 630.0f, 2.0f, 304.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.scale));
        Note const note(MERMAID);
        Rendered r;
        Layouter const lay = r.layouter(note, c.scale, c.width);
        (void)lay.line_hiding(note.rope, note.lines, 0, true, {});
        (void)lay.line_hiding(note.rope, note.lines, 0, true, {});
        // Both layouts are logged, even though nothing was settled between them. The last check
        // compares the two entries: if any part of the request differed from frame to frame, the
        // cache would never find its picture again.
        ASSERT_EQ(r.diagrams.asked_for_testing().size(), 2u);
        dia::Asked const& asked = r.diagrams.asked_for_testing().front();
        EXPECT_EQ(asked.lang, "mermaid");
        // The source is the lines between the fences joined by newlines, without the fences and
        // without a newline at the end.
        EXPECT_EQ(asked.source, "graph\nA-->B\nB-->C");
        EXPECT_EQ(asked.scale, c.scale);
        EXPECT_EQ(asked.width, c.asked);
        EXPECT_EQ(asked.colors, dia::DiagramColors::of(r.frame.theme));
        EXPECT_EQ(r.diagrams.asked_for_testing().back(), asked) << "a frame later the same picture is asked for";
    }
}

TEST(RenderedBlocks, AMathBlockIsItsFormulaOrItsPreviewWhileEdited)
{
    constexpr char const* TEXT = "intro\n\n$$\nx^2\n$$\n\nafter";
    // A measure is either a set of metrics or a shared message. Passing this message is how a case
    // scripts a formula that can't be measured.
    auto const broken = std::make_shared<std::string const>("Undefined control sequence");
    struct Case {
        char const* name;
        // No value means the layouter gets no measures at all, which is a different case from a
        // measure that fails: while the block is edited, the first shows no preview and the second
        // shows the reason.
        std::optional<wendle_ui::math::Measure> measure;
        bool concealed;
        bool live_preview = true;
        /// What the block's first line (concealed) or last line (edited) carries.
        std::function<void(std::optional<ImageBlock> const&, Rendered&, LineLayout const&)> check;
    };
    // Metrics are width, height above the baseline and depth below it, in units of the formula's
    // font size. Here 40 * 18.4 = 736 is wider than the 600 column, which forces the shrinking
    // case.
    Metrics const wide { 40.0f, 1.0f, 0.5f };
    Metrics const small { 2.0f, 0.75f, 0.25f };
    // Formulas are set at 1.15 times the text size of 16, so `s` is 18.4. `r` is the margin on
    // each side of the picture, one unit at size 16, so 1.15 here.
    float const s = 16.0f * 1.15f;
    float const r = s / 16.0f;
    std::vector<Case> const cases = {
        { "concealed and measured: the math picture, centred", small, true, true,
            [&](auto const& image, Rendered& rd, LineLayout const&) {
                // A failing ASSERT inside a check leaves only that lambda, so the remaining cases
                // still run. `small` gives a width of 2 * 18.4 + 2 * 1.15 = 39.1, a height of 20.7
                // and a shift of (600 - 39.1) / 2 = 280.45.
                ASSERT_TRUE(image);
                EXPECT_FLOAT_EQ(image->size.x, 2.0f * s + 2.0f * r);
                EXPECT_FLOAT_EQ(image->size.y, 1.0f * s + 2.0f * r);
                EXPECT_FLOAT_EQ(image->shift_x, (600.0f - image->size.x) / 2.0f);
                EXPECT_EQ(image->offset_y, 8.0f);
                EXPECT_TRUE(image->formula);
                ASSERT_FALSE(rd.diagrams.asked_for_testing().empty());
                EXPECT_EQ(rd.diagrams.asked_for_testing().back().lang, "math");
                // The formula's size reaches the renderer as a scale relative to 16, here 18.4 /
                // 16 = 1.15, and not as a width.
                EXPECT_FLOAT_EQ(rd.diagrams.asked_for_testing().back().scale, s / 16.0f);
            } },
        { "concealed and wider than the column: shrunk to it", wide, true, true,
            [&](auto const& image, Rendered&, LineLayout const&) {
                ASSERT_TRUE(image);
                EXPECT_FLOAT_EQ(image->size.x, 600.0f);
                EXPECT_EQ(image->shift_x, 0.0f);
            } },
        { "concealed, the measure failed: the renderer's picture", broken, true, true,
            [&](auto const& image, Rendered& rd, LineLayout const&) {
                ASSERT_TRUE(image);
                // Without a usable measure the block falls back to the path a mermaid block takes:
                // the waiting box of 600 by 120, and a request with the column width rounded down
                // to 592. Nothing is settled in this test, so the picture can't have arrived.
                EXPECT_EQ(image->size, gui::Vec2(600.0f, 120.0f)) << "still rendering";
                ASSERT_FALSE(rd.diagrams.asked_for_testing().empty());
                EXPECT_EQ(rd.diagrams.asked_for_testing().back().width, 592.0f);
            } },
        { "concealed without measures: the renderer's picture", std::nullopt, true, true,
            [&](auto const& image, Rendered&, LineLayout const&) {
                ASSERT_TRUE(image);
                EXPECT_EQ(image->size, gui::Vec2(600.0f, 120.0f));
            } },
        { "edited and measured: the formula 8 below the last line", small, false, true,
            [&](auto const& image, Rendered&, LineLayout const& last) {
                ASSERT_TRUE(image);
                EXPECT_FLOAT_EQ(image->offset_y, last.text_height + 8.0f);
                // The picture may still be on its way, so a missing texture is accepted here, but
                // then there must be no label, because a label would mean the formula had failed.
                EXPECT_TRUE(image->texture || !image->label);
                EXPECT_EQ(last.text->job.text, "$$");
            } },
        { "edited, the measure failed: the reason", broken, false, true,
            [&](auto const& image, Rendered&, LineLayout const& last) {
                ASSERT_TRUE(image);
                EXPECT_EQ(image->label, "Can't draw this formula: Undefined control sequence");
                EXPECT_EQ(image->size, gui::Vec2(520.0f, 44.0f));
                EXPECT_FLOAT_EQ(image->offset_y, last.text_height + 8.0f);
                EXPECT_TRUE(image->formula);
            } },
        { "edited with live preview off: no preview", small, false, false,
            [&](auto const& image, Rendered&, LineLayout const&) { EXPECT_FALSE(image); } },
        { "edited without measures: no preview", std::nullopt, false, true,
            [&](auto const& image, Rendered&, LineLayout const&) { EXPECT_FALSE(image); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Note const note(TEXT);
        Rendered rd;
        Layouter lay = rd.layouter(note);
        ASSERT_EQ(lay.blocks->size(), 1u);
        DiagramBlock const block = lay.blocks->front();
        ASSERT_EQ(block.first, 2u);
        ASSERT_EQ(block.last, 4u);
        // The size is stored under the block's exact source and as display math (`true`); the
        // lookup has to use the same pair. For a missing measure `math` is cleared instead, since
        // a formula that isn't in the table counts as failed, not as unmeasured.
        if (c.measure)
            rd.formulas.set(*block.source, true, *c.measure);
        else
            lay.math = nullptr;
        lay.live_preview = c.live_preview;
        if (c.concealed) {
            LineLayout const first = lay.line_hiding(note.rope, note.lines, 2, true, {});
            EXPECT_EQ(first.top, 0.0f);
            EXPECT_EQ(first.text_height, 0.0f);
            EXPECT_EQ(lay.line_hiding(note.rope, note.lines, 3, true, {}).height(), 0.0f);
            c.check(first.image, rd, first);
        } else {
            // While the block is edited, the preview hangs below the closing "$$". The opening
            // mark and the formula line must not carry a picture, or it would show more than once.
            for (std::size_t line = 2; line < 4; ++line)
                EXPECT_FALSE(lay.line_hiding(note.rope, note.lines, line, false, {}).image) << line;
            LineLayout const last = lay.line_hiding(note.rope, note.lines, 4, false, {});
            c.check(last.image, rd, last);
        }
        expect_all_sound(lay, note, c.concealed);
    }
}

TEST(RenderedBlocks, AMathPictureWithMacrosRendersThemInFront)
{
    Note const note("$$\n\\R\n$$");
    Rendered rd;
    Layouter lay = rd.layouter(note);
    lay.macros = text_of("\\def\\R{\\mathbb{R}}");
    ASSERT_EQ(lay.blocks->size(), 1u);
    // The macros, a newline and the formula are joined into one string. The size is scripted under
    // that joined string and not under the bare formula, so a layout that forgot the macros would
    // find no measure and show an error label.
    std::string const source = wendle_ui::math::source(*lay.macros, *lay.blocks->front().source);
    EXPECT_TRUE(source.starts_with("\\def\\R{\\mathbb{R}}\n"));
    rd.formulas.set(source, true, Metrics { 1.0f, 0.7f, 0.0f });
    LineLayout const first = lay.line_hiding(note.rope, note.lines, 0, true, {});
    ASSERT_TRUE(first.image);
    EXPECT_EQ(first.top, 44.0f);
    EXPECT_FALSE(first.image->label) << "measured with the macros";
    ASSERT_FALSE(rd.diagrams.asked_for_testing().empty());
    // Measuring and drawing must use the same joined source, or the picture would not fit the room
    // measured for it.
    EXPECT_EQ(rd.diagrams.asked_for_testing().back().source, source);
}

// --- Fence labels.

TEST(FenceLabels, FencesShrinkToFaintLanguageLabels)
{
    // The label is the first word after the fence marks, in lower case: "~~~~ Python extra" gives
    // "python". Spaces before the word are skipped. A closing fence or one without a language
    // gives an empty label.
    struct Case {
        char const* text;
        std::size_t line;
        char const* label;
        // The height at scale 1 in which the label is centred: 24 for an opening fence, 10 for a
        // closing one.
        float box;
    };
    Case const cases[] = {
        { "~~~~ Python extra\nx = 1\n~~~~", 0, "python", 24.0f },
        { "```Rust\nfn f() {}\n```", 0, "rust", 24.0f },
        { "  ```   js\nlet a\n```", 0, "js", 24.0f },
        { "```\nplain\n```", 0, "", 24.0f },
        { "```python\nx\n```", 2, "", 10.0f },
    };
    for (float scale : { 1.0f, 2.0f }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(scale));
            Note const note(c.text);
            Frame frame;
            Layouter const lay = frame.layouter(scale);
            LineLayout const l = lay.line_hiding(note.rope, note.lines, c.line, true, {});
            EXPECT_EQ(l.text->job.text, c.label);
            // Even an empty label keeps one section, so the line still has a format to take its
            // row height from.
            ASSERT_EQ(l.text->job.sections.size(), 1u);
            gui::TextFormat const& f = l.text->job.sections.front().format;
            EXPECT_FLOAT_EQ(f.font_id.size, 11.5f * scale);
            EXPECT_EQ(f.weight, 600.0f);
            EXPECT_EQ(f.color, frame.theme.text_faint);
            EXPECT_EQ(l.kind, 5);
            EXPECT_EQ(l.top, c.line == 0 ? 44.0f : 0.0f);
            EXPECT_FLOAT_EQ(l.row_height, frame.ctx.fonts().row_height(f.font_id));
            // The label is centred in its box and the shift is rounded to a whole number. If the
            // row is taller than the box, the difference is negative and the shift stays at 0
            // instead of moving the label up.
            EXPECT_EQ(l.shift_y, std::round(std::max(0.0f, (c.box * scale - l.row_height) / 2.0f)));
            EXPECT_EQ(l.text_height, l.text->size().y);
            EXPECT_FALSE(l.widget);
            ASSERT_TRUE(l.col_map);
            expect_sound(l, note.rope.line_text(c.line), c.text);
            // The label is not a piece of the source that could be matched letter by letter, so
            // all source columns map to 0 and all label columns map back to the start of the line.
            for (std::uint32_t v : l.col_map->to_shown)
                EXPECT_EQ(v, 0u);
            for (std::uint32_t v : l.col_map->to_source)
                EXPECT_EQ(v, 0u);
            // With the caret on it the fence is its source again.
            EXPECT_EQ(
                lay.line_hiding(note.rope, note.lines, c.line, false, {}).text->job.text, note.rope.line_text(c.line));
        }
    }
}

// --- Code lines.

/// A highlighter that colours "def" as a keyword and "#" to the line's end
/// as a comment, and a way to wait for it.
struct Coloured {
    explicit Coloured(hl::GrammarFn grammar = &colour)
    {
        // The repaint signal is null because there is no window to wake; finish() polls for
        // results itself.
        auto made = hl::Highlighter::create(std::shared_ptr<gui::RepaintSignal>(), std::move(grammar));
        EXPECT_TRUE(made);
        highlighter.emplace(std::move(*made));
    }
    // Positions are byte offsets into the whole text of the block, with the end not included. "def
    // f(): # note\nx = 1" gives a keyword at 0 to 3 and a comment at 9 to 15, where the newline
    // is.
    static std::optional<std::vector<hl::Span>> colour(hl::Lang, std::string_view text)
    {
        std::vector<hl::Span> out;
        for (std::size_t at = text.find("def"); at != std::string_view::npos; at = text.find("def", at + 3))
            out.push_back({ at, at + 3, wendle_ui::theme::Token::Keyword });
        for (std::size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at + 1)) {
            // On the last line there is no newline and find() returns npos, the largest size, so
            // std::min cuts the span at the end of the text.
            std::size_t const end = std::min(text.find('\n', at), text.size());
            out.push_back({ at, end, wendle_ui::theme::Token::Comment });
        }
        // The two loops above add all keywords before all comments, so the spans have to be put in
        // order of position before they are handed over.
        std::sort(out.begin(), out.end(), [](auto const& a, auto const& b) { return a.start < b.start; });
        return out;
    }
    // get() is asked again on every try until it has a result, with poll() taking in what is
    // finished. The outcome of the wait is ignored because the ASSERT after it reports a timeout.
    // That ASSERT leaves finish() but not the test that called it.
    void finish(std::uint64_t key, hl::Lang lang, hl::SharedText const& text)
    {
        (void)wendle_test::eventually(
            [&] { return bool(highlighter->get(key, lang, text)); }, [&] { highlighter->poll(); });
        ASSERT_TRUE(highlighter->get(key, lang, text)) << "never highlighted";
    }
    std::optional<hl::Highlighter> highlighter;
};

// Finds the section that covers exactly the first occurrence of `piece`. The result is null if the
// text doesn't contain it, or if it is only part of a section or split over several, so a non-null
// result also proves where the colours begin and end. The pointer is good only as long as the
// layout it points into.
gui::galley::LayoutSection const* section_at(LineLayout const& l, std::string_view piece)
{
    std::size_t const at = l.text->job.text.find(piece);
    for (auto const& s : l.text->job.sections)
        if (s.byte_begin == at && s.byte_end == at + piece.size())
            return &s;
    return nullptr;
}

TEST(CodeLines, TokensTakeTheirColoursAndStaleResultsStandIn)
{
    constexpr char const* TEXT = "```python\ndef f(): # note\nx = 1\n```";
    Note const note(TEXT);
    Frame frame;
    Coloured coloured;
    auto blocks = std::make_shared<std::vector<hl::CodeBlock>>(
        hl::code_blocks(note.lines, note.rope, {}, *coloured.highlighter));
    ASSERT_EQ(blocks->size(), 1u);
    hl::CodeBlock const block = blocks->front();
    coloured.finish(block.key, block.lang, block.text);

    Layouter lay = frame.layouter();
    lay.highlighter = &*coloured.highlighter;
    lay.code = blocks;
    // Code lines have nothing to conceal, so text and colours must be the same with and without
    // the caret in the block.
    for (bool concealed : { true, false }) {
        LineLayout const l = lay.line_hiding(note.rope, note.lines, 1, concealed, {});
        EXPECT_EQ(l.text->job.text, "def f(): # note");
        auto const* def = section_at(l, "def");
        auto const* comment = section_at(l, "# note");
        auto const* plain = section_at(l, " f(): ");
        ASSERT_TRUE(def && comment && plain);
        EXPECT_EQ(def->format.color, frame.theme.syntax_keyword);
        EXPECT_FALSE(def->format.italic);
        EXPECT_EQ(comment->format.color, frame.theme.syntax_comment);
        EXPECT_TRUE(comment->format.italic);
        EXPECT_EQ(plain->format.color, frame.theme.text);
        EXPECT_EQ(def->format.font_id.family, gui::FontFamily::monospace());
        // Three sections, "def", " f(): " and "# note", cover the line with nothing left over.
        EXPECT_EQ(l.text->job.sections.size(), 3u);
    }

    // The block is edited to three lines: until its new key is done, the
    // old colours show, and a line past the old result is plain.
    Note const edited("```python\ndef f(): # note\nx = 1\ndef g()\n```");
    hl::CodeBlock stale = block;
    // `shown` names the finished result to fall back on while `key` has none. The new key is never
    // waited for here, so colours can only come from the old result.
    stale.shown = block.key;
    // The key is made from the language and the new text without its fences, so it differs from
    // the old block's key.
    stale.key = hl::key(block.lang, "def f(): # note\nx = 1\ndef g()");
    stale.line_count = 3;
    lay.code = std::make_shared<std::vector<hl::CodeBlock>>(std::vector { stale });
    LineLayout const kept = lay.line_hiding(edited.rope, edited.lines, 1, true, {});
    ASSERT_TRUE(section_at(kept, "def"));
    EXPECT_EQ(section_at(kept, "def")->format.color, frame.theme.syntax_keyword);
    LineLayout const past = lay.line_hiding(edited.rope, edited.lines, 3, true, {});
    EXPECT_EQ(past.text->job.sections.size(), 1u) << "plain: the old result has no third line";

    // The code blocks are still set, so this shows that a layouter without a highlighter falls
    // back to plain text.
    lay.highlighter = nullptr;
    EXPECT_EQ(lay.line_hiding(note.rope, note.lines, 1, true, {}).text->job.sections.size(), 1u);
}

TEST(CodeLines, TokensOffCharacterBoundariesAreSkipped)
{
    Note const note("```python\n\u00e9def # x\n```");
    Frame frame;
    // The first token starts inside the two bytes of "\u00e9".
    Coloured coloured([](hl::Lang, std::string_view) {
        using wendle_ui::theme::Token;
        // In UTF-8 the accented letter takes bytes 0 and 1, "def" 2 to 5 and "# x" 6 to 9. The
        // span from 1 to 5 would cut the letter in half, so it must be dropped as a whole while
        // the valid one from 2 to 5 still applies.
        return std::optional(
            std::vector<hl::Span> { { 1, 5, Token::Keyword }, { 2, 5, Token::Keyword }, { 6, 9, Token::Comment } });
    });
    auto blocks = std::make_shared<std::vector<hl::CodeBlock>>(
        hl::code_blocks(note.lines, note.rope, {}, *coloured.highlighter));
    ASSERT_EQ(blocks->size(), 1u);
    coloured.finish(blocks->front().key, blocks->front().lang, blocks->front().text);
    Layouter lay = frame.layouter();
    lay.highlighter = &*coloured.highlighter;
    lay.code = blocks;
    LineLayout const l = lay.line_hiding(note.rope, note.lines, 1, true, {});
    EXPECT_EQ(l.text->job.text, "\u00e9def # x");
    ASSERT_TRUE(section_at(l, "\u00e9") && section_at(l, "def") && section_at(l, "# x"));
    EXPECT_EQ(section_at(l, "\u00e9")->format.color, frame.theme.text);
    EXPECT_EQ(section_at(l, "def")->format.color, frame.theme.syntax_keyword);
    EXPECT_EQ(section_at(l, "# x")->format.color, frame.theme.syntax_comment);
}

// --- Inline formulas.

/// The metrics of the line's base font the room is computed from: the
/// digit's advance, the ascent and the row height.
struct ZeroMetrics {
    float z = 0.0f;
    float a = 0.0f;
    float g = 0.0f;
};
ZeroMetrics zero_metrics(Layouter const& lay, std::uint8_t kind, std::uint8_t level)
{
    gui::TextFormat f = lay.format(kind, level, 0);
    // Without a fixed line height the row takes the font's own height, so the distance from its
    // top to the baseline is the plain ascent, with no extra leading in it.
    f.line_height.reset();
    gui::LayoutJob job;
    job.append("0", 0.0f, f);
    auto const galley = lay.ctx.layout_job(std::move(job));
    auto const& row = galley->rows.front();
    // The job holds a single character, so the distance between the first two caret positions is
    // the advance of that digit.
    return { row.caret_x[1] - row.caret_x[0], row.baseline - row.rect.min.y, lay.ctx.fonts().row_height(f.font_id) };
}

TEST(InlineFormulas, APlaceholderKeepsTheFormulasRoomAndThePictureSitsOnTheBaseline)
{
    struct Case {
        char const* name;
        char const* text;
        char const* formula;
        bool display;
        Metrics extent;
        bool tall;
    };
    // `tall` says whether the formula is meant to outgrow its row, upwards as with the fraction or
    // downwards as with the deep subscript. The test checks this flag against its own sums before
    // it relies on it.
    Case const cases[] = {
        { "a formula inside the row", "a $x$ b", "x", false, { 0.6f, 0.45f, 0.05f }, false },
        { "a tall fraction", "a $\\frac{1}{2}$ b", "\\frac{1}{2}", false, { 1.0f, 1.9f, 1.4f }, true },
        { "a deep formula", "a $y_{k_j}$ b", "y_{k_j}", false, { 1.1f, 0.5f, 1.6f }, true },
        { "display math inside a line", "a $$\\sum$$ b", "\\sum", true, { 1.5f, 1.2f, 0.9f }, true },
        { "in a heading", "## a $x$ b", "x", false, { 0.6f, 0.45f, 0.05f }, false },
    };
    for (float scale : { 1.0f, 1.5f }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            Note const note(c.text);
            Rendered rd;
            rd.formulas.set(c.formula, c.display, c.extent);
            Layouter const lay = rd.layouter(note, scale);
            (void)lay.line_hiding(note.rope, note.lines, 0, true, {});
            rd.settle();
            LineLayout const l = lay.line_hiding(note.rope, note.lines, 0, true, {});
            expect_sound(l, c.text, c.name);

            md::LineInfo const& info = note.lines[0];
            auto const kind = static_cast<std::uint8_t>(info.kind);
            // The expected numbers are worked out again here from the font's metrics: `n` is the
            // normal line height, `sz` the formula's font size and `r` the margin around the
            // picture.
            float const base = lay.nominal_size(kind, info.level);
            float const n = base * Layouter::line_factor(kind);
            float const sz = base * 1.15f;
            float const r = sz / 16.0f;
            ZeroMetrics const m = zero_metrics(lay, kind, info.level);
            // `up` and `down` are how far the formula, margin included, reaches past the room the
            // row has above and below the baseline. A negative value means it fits on that side.
            float const up = c.extent.height * sz + r - (m.a + std::max(0.0f, n - m.g));
            float const down = c.extent.depth * sz + r - (n - m.a);
            // The larger overflow is added on both sides of the row. With 5 too much above and 3
            // below, `o` is 5 and the row becomes n + 10 high; with both negative it is 0 and the
            // row keeps its height.
            float const o = std::max({ up, down, 0.0f });
            // If a change of font or size made a tall case fit, the checks below would no longer
            // test what the case is for, so the test stops here.
            ASSERT_EQ(o > 0.0f, c.tall) << "the case's fixture is what it says";

            std::string const& shown = l.text->job.text;
            std::size_t const at = shown.find('0');
            ASSERT_NE(at, std::string::npos);
            // The whole formula, dollar signs included, becomes one digit. In the heading case the
            // leading "## " is hidden as well, so all cases show the same text and the digit sits
            // at 2.
            EXPECT_EQ(shown, "a 0 b");
            auto const* placeholder = section_at(l, "0");
            ASSERT_TRUE(placeholder);
            // The digit only keeps the place and must not show through the picture drawn over it.
            EXPECT_TRUE(placeholder->format.color.is_transparent());
            EXPECT_FLOAT_EQ(*placeholder->format.line_height, c.tall ? n + 2.0f * o : n);
            auto const* after = section_at(l, " b");
            ASSERT_TRUE(after);
            // The digit already takes up its own advance, so the text after it is pushed on by the
            // rest. With a digit 9 wide and a picture 20 wide, that is 11. A picture narrower than
            // the digit adds nothing.
            EXPECT_NEAR(after->leading_space, std::max(0.0f, c.extent.width * sz + 2.0f * r - m.z), 1e-3f);

            ASSERT_EQ(l.text->rows.size(), 1u);
            gui::galley::Row const& row = l.text->rows.front();
            EXPECT_NEAR(row.rect.height(), c.tall ? n + 2.0f * o : n, 1.0f);

            ASSERT_EQ(l.formulas.size(), 1u);
            Formula const& f = l.formulas.front();
            EXPECT_EQ(f.texture, rd.drawn_texture());
            EXPECT_FALSE(f.error);
            EXPECT_FLOAT_EQ(f.rect.min.x, row.caret_x[at]);
            // The picture hangs from the baseline and not from the row's top: its upper edge is
            // the formula's height plus the margin above the baseline, so the formula lines up
            // with the text beside it.
            EXPECT_FLOAT_EQ(f.rect.min.y, row.baseline - c.extent.height * sz - r);
            EXPECT_NEAR(f.rect.width(), c.extent.width * sz + 2.0f * r, 1e-3f);
            EXPECT_NEAR(f.rect.height(), (c.extent.height + c.extent.depth) * sz + 2.0f * r, 1e-3f);
            // A tall row grew to hold the picture; it may reach into the
            // empty leading of the rows around it, never into their text.
            float const leading = std::max(0.0f, (n - m.g) / 2.0f) + 0.5f;
            EXPECT_GE(f.rect.min.y, row.rect.min.y - leading);
            EXPECT_LE(f.rect.max.y, row.rect.max.y + leading);

            dia::Asked const& asked = rd.diagrams.asked_for_testing().back();
            EXPECT_EQ(asked.lang, c.display ? "math" : "math-inline");
            EXPECT_EQ(asked.source, c.formula);
            EXPECT_FLOAT_EQ(asked.scale, sz / 16.0f);
            // An inline formula is not fitted to the column, so it is asked for with width 0 and
            // its size is carried by the scale alone.
            EXPECT_EQ(asked.width, 0.0f);

            // Every source char of the formula is the placeholder.
            std::size_t const open = std::string_view(c.text).find('$');
            std::size_t const close = std::string_view(c.text).rfind('$');
            // The range runs from the first dollar sign to the last, so the delimiters count as
            // part of the formula, both signs of "$$" included.
            for (std::size_t i = open; i <= close; ++i)
                EXPECT_EQ(l.shown_of(i), at) << i;
            // Many source columns share one placeholder, so the way back has to pick one of them:
            // the opening dollar sign.
            EXPECT_EQ(l.source_of(at), open);
        }
    }
}

TEST(InlineFormulas, EachFormulaHasOnePlaceholderWhateverItsSpans)
{
    struct Case {
        char const* name;
        char const* text;
        // Changes the parsed line before it is laid out, to give it spans the plain text would not
        // produce. An empty function means the line stays as parsed, and it must not be called.
        std::function<void(md::LineInfo&)> tweak;
        char const* shown;
        std::size_t formulas;
    };
    auto split = [](md::LineInfo& info) {
        // "$ab$" styled in two runs: "a" plain, "b" strong.
        info.spans = { { 0, 1, md::Style(md::Style::MARKUP | md::Style::MATH) }, { 1, 2, md::Style(md::Style::MATH) },
            { 2, 3, md::Style(md::Style::MATH | md::Style::STRONG) },
            { 3, 4, md::Style(md::Style::MARKUP | md::Style::MATH) } };
    };
    Case const cases[] = {
        { "two formulas, two placeholders", "$a$ and $b$", {}, "0 and 0", 2 },
        { "one formula over two styled spans", "$ab$", split, "0", 1 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Note note(c.text);
        if (c.tweak)
            c.tweak(note.lines[0]);
        Rendered rd;
        // "a" and "b" get sizes as well as "ab". A layout that took each styled span for a formula
        // of its own would then show two placeholders, and the check on the shown text would catch
        // it.
        for (char const* formula : { "a", "b", "ab" })
            rd.formulas.set(formula, false, Metrics { 0.5f, 0.4f, 0.0f });
        Layouter const lay = rd.layouter(note);
        LineLayout const l = lay.line_hiding(note.rope, note.lines, 0, true, {});
        expect_sound(l, c.text, c.name);
        EXPECT_EQ(l.text->job.text, c.shown);
        EXPECT_EQ(l.formulas.size(), c.formulas);
    }
    // A caret inside either formula sits at that formula's placeholder.
    Note const two("$a$ and $b$");
    Rendered rd;
    rd.formulas.set("a", false, Metrics { 0.5f, 0.4f, 0.0f });
    rd.formulas.set("b", false, Metrics { 0.5f, 0.4f, 0.0f });
    LineLayout const l = rd.layouter(two).line_hiding(two.rope, two.lines, 0, true, {});
    EXPECT_EQ(l.shown_of(1), 0u);
    // Source column 9 is the "b" of the second formula. Each formula has shrunk to one digit, so
    // the text is "0 and 0" and the second digit is at 6.
    EXPECT_EQ(l.shown_of(9), 6u);
    // The first formula's full width has to be reserved in the text, or its picture would run into
    // the second one.
    EXPECT_LT(l.formulas[0].rect.max.x, l.formulas[1].rect.min.x);
}

TEST(InlineFormulas, MacrosComeFirstOnTheirOwnLine)
{
    Note const note("see $\\R$");
    Rendered rd;
    Layouter lay = rd.layouter(note);
    lay.macros = text_of("\\def\\R{\\mathbb{R}}");
    // The joined source is written out by hand here, so this test also fixes its exact form: the
    // macros, one newline, then the formula without its dollar signs.
    rd.formulas.set("\\def\\R{\\mathbb{R}}\n\\R", false, Metrics { 0.7f, 0.7f, 0.0f });
    LineLayout const l = lay.line_hiding(note.rope, note.lines, 0, true, {});
    EXPECT_EQ(l.text->job.text, "see 0");
    ASSERT_EQ(l.formulas.size(), 1u);
    EXPECT_FALSE(l.formulas[0].error);
    EXPECT_EQ(rd.diagrams.asked_for_testing().back().source, "\\def\\R{\\mathbb{R}}\n\\R");
}

TEST(InlineFormulas, FailedOrUnmeasuredFormulasStayAsSource)
{
    Rendered rd;
    // No measure scripted: the stand-in fails with its message.
    Note const one("a $\\bad$ b");
    LineLayout const l = rd.layouter(one).line_hiding(one.rope, one.lines, 0, true, {});
    expect_sound(l, "a $\\bad$ b", "failed");
    EXPECT_EQ(l.text->job.text, "a $\\bad$ b");
    // A failed formula still gets an entry, but one that carries a message and a place to mark
    // instead of a texture. The text keeps its dollar signs, so the user can see and correct it.
    ASSERT_EQ(l.formulas.size(), 1u);
    Formula const& mark = l.formulas.front();
    ASSERT_TRUE(mark.error);
    EXPECT_EQ(*mark.error, "This formula can't be drawn");
    EXPECT_FALSE(mark.texture);
    // On one row the mark spans the formula's source exactly.
    EXPECT_FLOAT_EQ(mark.rect.min.x, l.text->pos_from_cursor(2).min.x);
    // The opening dollar sign is at column 2 and the closing one at 7, so the mark ends at the
    // caret position 8, just after the closing sign.
    EXPECT_FLOAT_EQ(mark.rect.max.x, l.text->pos_from_cursor(8).min.x);

    // Over two rows the mark runs from its start to the text's right edge.
    Note const wrapped("words $\\verylongunknowncommand + \\anotherlongone + \\yetanother$");
    // At a width of 180 the long formula has to wrap. The row count is checked first, because on a
    // single row the edges below would not show the wrapped case.
    LineLayout const w = rd.layouter(wrapped, 1.0f, 180.0f).line_hiding(wrapped.rope, wrapped.lines, 0, true, {});
    ASSERT_GT(w.text->rows.size(), 1u);
    ASSERT_EQ(w.formulas.size(), 1u);
    // Column 6 is the opening dollar sign, just after "words ". The mark is a single rectangle, so
    // it can't follow the text around the wrap and reaches to the right edge instead.
    EXPECT_FLOAT_EQ(w.formulas[0].rect.min.x, w.text->pos_from_cursor(6).min.x);
    EXPECT_FLOAT_EQ(w.formulas[0].rect.max.x, w.text->rect.max.x);

    // Without measures the formula is plain source and nothing is marked.
    Layouter lay = rd.layouter(one);
    // Having no measures is not an error: no formula is tried, so there is no message to show and
    // no entry in the list, unlike the failed formula above.
    lay.math = nullptr;
    LineLayout const plain = lay.line_hiding(one.rope, one.lines, 0, true, {});
    EXPECT_EQ(plain.text->job.text, "a $\\bad$ b");
    EXPECT_TRUE(plain.formulas.empty());
}

} // namespace block_lines_tests
