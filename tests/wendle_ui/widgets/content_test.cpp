// The kit's content pieces: styled runs, code views, small markdown, log
// rows, block cards, empty states and notice cards.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "gui/scroll.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/lanes.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/theme/token.hpp"
#include "wendle_ui/widgets/block.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/log_row.hpp"
#include "wendle_ui/widgets/markdown.hpp"
#include "wendle_ui/widgets/notice.hpp"

namespace content_tests {

using gui::Color32;
using gui::Context;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::theme::LineSpans;
using wendle_ui::theme::Theme;
using wendle_ui::theme::Token;
using wendle_ui::widgets::Kit;
using wendle_ui::widgets::Span;
using namespace gui_test;
using Shapes = std::vector<gui::ClippedShape>;
using IconCall = wendle_ui::widgets::testing::IconCall;

/// A headless window whose frames draw `body` into a region over `area`.
class Screen {
public:
    explicit Screen(Rect area = Rect({ 0, 0 }, { 600, 800 }), bool access = false)
        : m_area(area)
    {
        // Off unless asked for; tests that look up nodes in the output's accessibility tree pass
        // true.
        gui::set_accessibility(frames.ctx(), access);
    }
    Frames frames { { 1000, 900 } };
    Theme theme = Theme::light();
    wendle_ui::fonts::FontSet fonts;
    // Members are initialised in the order they are declared, so theme and fonts have to stay
    // above the kit that is built from them.
    Kit kit { theme, fonts };
    // Filled in drawing order and emptied at the start of each run, so it describes the latest
    // frame alone. Tests that need a button's place read its rectangle here before running the
    // next frame.
    std::vector<IconCall> icons;
    /// The region's cursor after the body ran.
    Pos2 cursor;

    // Runs exactly one frame with the given input. Anything that takes several frames, such as a
    // click or a drag, needs several calls, and state kept in the context carries over from one to
    // the next.
    gui::FullOutput const& run(
        std::function<void(Ui&)> const& body, std::vector<gui::input::Event> events = {}, gui::Modifiers modifiers = {})
    {
        icons.clear();
        // The watch is a local, so icons are recorded while this frame is drawn and the callback's
        // reference to the member can't outlive the call.
        wendle_ui::widgets::testing::WatchIcons watch([&](IconCall const& call) { icons.push_back(call); });
        RawInput raw;
        raw.events = std::move(events);
        raw.modifiers = modifiers;
        return frames.headless().run(std::move(raw), [&](Context& ctx) {
            Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), m_area);
            // With no spacing between items, positions and the cursor show the widgets' own
            // measures, which the tests compare with exact numbers.
            ui.set_item_spacing({ 0, 0 });
            body(ui);
            cursor = ui.cursor();
        });
    }
    Context& ctx() { return frames.ctx(); }
    Rect area() const { return m_area; }
    void set_area(Rect area) { m_area = area; }

private:
    Rect m_area;
};

template<typename T> std::vector<T> shapes_of(gui::FullOutput const& out)
{
    // Shapes come back in paint order, which tests rely on when they take the first rectangle as
    // the background. Clip rectangles are ignored: a shape that is scrolled or cut out of view is
    // still found.
    std::vector<T> found;
    for (auto const& s : out.shapes)
        if (auto const* v = std::get_if<T>(&s.shape.value))
            found.push_back(*v);
    return found;
}

using Text = gui::shape::TextShape;
using RectShape = gui::shape::RectShape;

std::vector<Text> texts(gui::FullOutput const& out)
{
    return shapes_of<Text>(out);
}

/// The painted text whose job's text is `text`.
std::optional<Text> text_of(gui::FullOutput const& out, std::string_view text)
{
    // The comparison uses the job's full text, not the visible glyphs, so a label cut with an
    // ellipsis is found by its uncut text. With equal texts the first one painted wins.
    for (Text const& t : texts(out))
        if (t.galley->job.text == text)
            return t;
    return std::nullopt;
}

/// The painted text whose job's text contains `part`.
std::optional<Text> text_with(gui::FullOutput const& out, std::string_view part)
{
    for (Text const& t : texts(out))
        if (t.galley->job.text.find(part) != std::string::npos)
            return t;
    return std::nullopt;
}

/// The text runs of a galley with their colours, empty runs left out.
std::vector<std::pair<std::string, Color32>> runs(gui::Galley const& g)
{
    std::vector<std::pair<std::string, Color32>> out;
    // Section bounds are byte offsets into the job's text, with the end excluded, so they go
    // straight into substr even where a character takes several bytes.
    for (auto const& s : g.job.sections)
        if (s.byte_end > s.byte_begin)
            out.emplace_back(g.job.text.substr(s.byte_begin, s.byte_end - s.byte_begin), s.format.color);
    return out;
}

std::vector<gui::input::Event> wheel(Pos2 at, Vec2 delta)
{
    // The move comes first so that the pointer is over the target when the wheel event is handled.
    // A negative x shifts the content to the left, which raises a scroll offset: −40 adds 40.
    return { moved(at), gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, delta, {} } };
}

std::string repeat(std::string_view piece, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

// --- Styled runs.

TEST(StyledRuns, StrikeOnlyOverTextAndItalicWithoutAFaceStaysUpright)
{
    // A default font set has no italic face, which is the condition that the italic check below
    // depends on.
    wendle_ui::fonts::FontSet fonts;
    Color32 const c = Color32::from_rgb(200, 100, 50);
    // The flags after the background are, in order, struck, italic and code. Strike and italic are
    // decided from the run's text and the font set, while the line's colour is the text's own at
    // 80 %.
    auto struck = Kit::format(fonts, Span { "word", c, 420.0f, Color32::TRANSPARENT, true }, 13.0f);
    EXPECT_EQ(struck.strikethrough.width, 1.0f);
    EXPECT_EQ(struck.strikethrough.color, wendle_ui::theme::scaled(c, 0.8f));
    auto blank = Kit::format(fonts, Span { " \t", c, 420.0f, Color32::TRANSPARENT, true }, 13.0f);
    EXPECT_EQ(blank.strikethrough.width, 0.0f) << "blanks are never struck";
    auto italic = Kit::format(fonts, Span { "it", c, 420.0f, Color32::TRANSPARENT, false, true }, 13.0f);
    EXPECT_FALSE(italic.italic) << "no italic face: upright, not sheared";
    auto code = Kit::format(fonts, Span { "x", c, 420.0f, Color32::TRANSPARENT, false, false, true }, 12.5f);
    EXPECT_EQ(code.font_id.family, gui::FontFamily::monospace());
    EXPECT_EQ(code.background_expansion, 1.0f);
}

// --- Code views.

Text code_block(gui::FullOutput const& out, Theme const& t)
{
    // The block is told apart by its fallback colour, so it is found whatever its text or span
    // colours are. If several blocks are painted, the first is returned.
    for (Text const& text : texts(out))
        if (text.fallback_color == t.code_text)
            return text;
    // ASSERT macros return without a value and so can't be used in a function that returns one;
    // the failure is recorded and an empty shape handed back.
    ADD_FAILURE() << "no code block painted";
    return {};
}

std::optional<Text> gutter_of(gui::FullOutput const& out, Theme const& t)
{
    // Finding none is a valid result: a text without lines has no gutter, and the caller turns
    // that into an empty string.
    for (Text const& text : texts(out))
        if (text.fallback_color == t.text_faint)
            return text;
    return std::nullopt;
}

TEST(CodeView, NumbersRowsAndLineEnds)
{
    Screen s;
    // Ninety-nine breaks and a last x make 100 lines, so the numbers are padded to three places:
    // two spaces before 1, one before 10, none before 100.
    std::string hundred = repeat("x\n", 99) + "x";
    auto const& out = s.run([&](Ui& ui) { s.kit.code(ui, hundred, nullptr, true); });
    std::optional<Text> gutter = gutter_of(out, s.theme);
    ASSERT_TRUE(gutter);
    std::string const& digits = gutter->galley->job.text;
    EXPECT_EQ(digits.substr(0, 8), "  1\n  2\n");
    EXPECT_NE(digits.find("\n 10\n"), std::string::npos);
    EXPECT_EQ(digits.substr(digits.size() - 4), "\n100");

    // The gutter numbers the lines a line reader gives: the empty piece
    // after a final line break is none, and an empty text has none at all.
    struct Case {
        char const* name;
        std::string text;
        std::size_t code_rows;
        std::string numbers;
        std::string shown;
    };
    // The galley has one row more than the gutter when the text ends in a break, as the layout
    // keeps the empty last row: "a\nb\n" gives 3 rows and 2 numbers. Carriage returns before a
    // line break are dropped from the shown text, even two in a row.
    Case const cases[] = {
        { "ending in a line break", "a\nb\n", 3, "1\n2", "a\nb\n" },
        { "windows line ends", "a\r\nb\r\r\n", 3, "1\n2", "a\nb\n" },
        { "one line", "a", 1, "1", "a" },
        { "a lone line break", "\n", 2, "1", "\n" },
        { "an empty text", "", 1, "", "" },
    };
    for (Case const& c : cases) {
        auto const& o = s.run([&](Ui& ui) { s.kit.code(ui, c.text, nullptr, true); });
        Text code = code_block(o, s.theme);
        EXPECT_EQ(code.galley->rows.size(), c.code_rows) << c.name;
        EXPECT_EQ(code.galley->job.text, c.shown) << c.name;
        std::optional<Text> g = gutter_of(o, s.theme);
        // A missing gutter and an expected empty string count as equal, which is what the empty
        // text needs.
        EXPECT_EQ(g ? g->galley->job.text : std::string(), c.numbers) << c.name;
    }
}

TEST(CodeView, ColouringStopsAtTheFirstSpanThatDoesNotFit)
{
    Screen s;
    Theme const& t = s.theme;
    using R = std::vector<std::pair<std::string, Color32>>;
    struct Case {
        char const* name;
        std::string line;
        std::vector<wendle_ui::theme::TokenSpan> spans;
        R want;
    };
    // Spans are byte ranges with the end excluded. In the overlapping case the second starts at 2,
    // before the first ends at 3, so everything from 3 on stays plain. The range 4 to 40 runs past
    // a line of 5 bytes and is dropped whole, not shortened. The é takes two bytes in UTF-8, so a
    // span ending at 1 would split it.
    Case const cases[] = {
        { "in order", "let x = 1;", { { 0, 3, Token::Keyword }, { 8, 9, Token::Number } },
            R { { "let", t.syntax_keyword }, { " x = ", t.code_text }, { "1", t.syntax_number },
                { ";", t.code_text } } },
        { "overlapping", "let x = 1;", { { 0, 3, Token::Keyword }, { 2, 5, Token::String } },
            R { { "let", t.syntax_keyword }, { " x = 1;", t.code_text } } },
        { "past the line", "let x", { { 0, 3, Token::Keyword }, { 4, 40, Token::Type } },
            R { { "let", t.syntax_keyword }, { " x", t.code_text } } },
        { "cutting a character", "é = 1", { { 0, 1, Token::Keyword } }, R { { "é = 1", t.code_text } } },
    };
    for (Case const& c : cases) {
        auto spans = std::make_shared<LineSpans>();
        // The outer list has one entry for each line of the text, and these texts have a single
        // line.
        spans->push_back(c.spans);
        auto const& out = s.run([&](Ui& ui) { s.kit.code(ui, c.line, spans, false); });
        EXPECT_EQ(runs(*code_block(out, t).galley), c.want) << c.name;
    }

    // A new result at the address of a freed one is laid out anew.
    auto first = std::make_shared<LineSpans>();
    first->push_back({ { 0, 3, Token::Keyword } });
    s.run([&](Ui& ui) { s.kit.code(ui, "let", first, false); });
    // Freeing the first result before making the second lets the allocator hand out the same
    // address again. The text is the same too, so a layout remembered by pointer and text alone
    // would still show the keyword colour.
    first.reset();
    auto second = std::make_shared<LineSpans>();
    second->push_back({ { 0, 3, Token::Comment } });
    auto const& out = s.run([&](Ui& ui) { s.kit.code(ui, "let", second, false); });
    Text code = code_block(out, t);
    EXPECT_EQ(runs(*code.galley), (R { { "let", t.syntax_comment } }));
    for (auto const& section : code.galley->job.sections)
        EXPECT_EQ(section.format.italic, section.format.color == t.syntax_comment) << "comments are slanted";
}

TEST(CodeView, WideBlocksScrollAndNarrowOnesNever)
{
    Screen s(Rect({ 0, 0 }, { 300, 400 }));
    Theme const& t = s.theme;
    std::string wide = "short\n" + repeat("wide ", 60);
    // The returned function holds its own copy of the text, since a string made from a literal in
    // the call is gone before the frame runs.
    auto draw = [&](std::string const& text) { return [&s, text](Ui& ui) { s.kit.code(ui, text, nullptr, false); }; };
    // This has to follow the path of ids under which the view stores its offset: the screen, the
    // code view, then 0. The tests below read and write the offset through it as a float.
    Id scroll_id = gui::id::child(gui::id::child(gui::id::make("screen"), "code-view"), std::uint64_t { 0 });

    // The pointer is put outside the 300 by 400 region, so nothing is hovered and just the
    // background rectangle is painted.
    auto const& idle = s.run(draw(wide), { moved({ 900, 850 }) });
    float origin = code_block(idle, t).pos.x;
    EXPECT_FLOAT_EQ(origin, 10.0f);
    EXPECT_EQ(shapes_of<RectShape>(idle).size(), 1u) << "no thumb without the pointer";

    s.run(draw(wide), wheel({ 100, 20 }, { -40, 0 }));
    // The wheel was handled in the frame before; this one shows the moved text. The pointer stays
    // on the block because the thumb needs it there.
    auto const& scrolled = s.run(draw(wide), { moved({ 100, 20 }) });
    EXPECT_FLOAT_EQ(code_block(scrolled, t).pos.x, origin - 40.0f);
    auto rects = shapes_of<RectShape>(scrolled);
    ASSERT_EQ(rects.size(), 2u) << "the thumb shows while hovered";
    EXPECT_EQ(rects[1].fill, t.text_faint);
    EXPECT_FLOAT_EQ(rects[1].rect.max.y, rects[0].rect.max.y - 3.0f);

    // The offset is 40 by now, and a vertical wheel of −30 read as sideways makes it 70. The same
    // wheel without Shift must leave it at 70.
    gui::Modifiers shift;
    shift.shift = true;
    s.run(draw(wide), wheel({ 100, 20 }, { 0, -30 }), shift);
    EXPECT_FLOAT_EQ(*gui::memory_of(s.ctx()).get<float>(scroll_id), 70.0f) << "Shift turns the wheel sideways";
    s.run(draw(wide), wheel({ 100, 20 }, { 0, -30 }));
    EXPECT_FLOAT_EQ(*gui::memory_of(s.ctx()).get<float>(scroll_id), 70.0f) << "without Shift nothing";

    // Press, moves and release are in separate frames so that the movement is taken as a drag.
    // From 150 to 120 is 30 to the left, which brings the offset from 70 to 100.
    s.run(draw(wide), { moved({ 150, 20 }), pressed({ 150, 20 }) });
    s.run(draw(wide), { moved({ 140, 20 }) });
    s.run(draw(wide), { moved({ 120, 20 }) });
    s.run(draw(wide), { released({ 120, 20 }) });
    EXPECT_NEAR(*gui::memory_of(s.ctx()).get<float>(scroll_id), 100.0f, 0.01f) << "dragged 30 to the left";

    // An offset far past the end is clamped to the overflow.
    gui::memory_of(s.ctx()).insert_temp<float>(scroll_id, 1e6f);
    auto const& clamped = s.run(draw(wide), { moved({ 900, 850 }) });
    Text block = code_block(clamped, t);
    // The text starts at 10 and its view ends at 290, so 280 points show. What the galley is wider
    // than that is the furthest it may scroll.
    float overflow = block.galley->size().x - (290.0f - 10.0f);
    EXPECT_NEAR(*gui::memory_of(s.ctx()).get<float>(scroll_id), overflow, 0.01f);
    EXPECT_NEAR(block.pos.x, 10.0f - overflow, 0.01f);

    // A block that fits is painted in place whatever offset was stored.
    auto const& fits = s.run(draw("short"), wheel({ 100, 20 }, { -40, 0 }));
    EXPECT_FLOAT_EQ(code_block(fits, t).pos.x, 10.0f);
    EXPECT_EQ(shapes_of<RectShape>(fits).size(), 1u);
}

TEST(CodeView, WellWrapsAndKeepsFortyPoints)
{
    // At 400 the text gets 400 − 20 = 380 points. At 30 the difference would be 10, so the lower
    // limit of 40 applies and the text is wider than its region.
    for (float width : { 400.0f, 30.0f }) {
        Screen s(Rect({ 0, 0 }, { width, 400 }));
        std::vector<std::string_view> lines = { "one two three four five six seven eight nine ten eleven twelve", "b" };
        auto const& out = s.run([&](Ui& ui) { s.kit.code_well(ui, lines); });
        Text block = code_block(out, s.theme);
        EXPECT_EQ(block.galley->job.text, std::string(lines[0]) + "\nb");
        EXPECT_EQ(block.galley->job.wrap.max_width, std::max(width - 20.0f, 40.0f));
        // The two source lines take two rows when unwrapped, so a third row shows that the first
        // one was broken.
        EXPECT_GT(block.galley->rows.size(), 2u) << "wrapped, not scrolled";
        auto rects = shapes_of<RectShape>(out);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_FLOAT_EQ(rects[0].rect.height(), block.galley->size().y + 16.0f);
        EXPECT_FLOAT_EQ(s.cursor.y, rects[0].rect.height() + 4.0f);
    }
}

// --- Small markdown.

namespace kept = wendle_ui::widgets::parsed_markdown;

TEST(Markdown, KeptParsesOnePerTextSixteenAtMost)
{
    Screen s;
    // The store of parses is reached without a screen and outlives one, so it may hold texts of
    // other tests. Clearing it makes the size and the order of dropping predictable; the counter
    // isn't reset, hence the differences from before.
    kept::kept().clear();
    auto draw = [&](std::string const& text) { s.run([&](Ui& ui) { s.kit.markdown(ui, text); }); };
    std::uint64_t before = kept::parse_count();
    draw("same text");
    s.run([&](Ui& ui) {
        s.kit.markdown(ui, "same text");
        s.kit.markdown(ui, "same text");
    });
    EXPECT_EQ(kept::parse_count() - before, 1u) << "drawn three times, parsed once";

    // These sixteen texts fill the store, and adding the last one pushes out "same text", the
    // oldest.
    for (int i = 0; i < 16; ++i)
        draw("text " + std::to_string(i));
    EXPECT_EQ(kept::kept().size(), 16u);
    before = kept::parse_count();
    draw("text 15");
    EXPECT_EQ(kept::parse_count(), before);
    // Drawing it again parses it and drops "text 0", by now the least recently drawn. That is why
    // "text 1" is still kept and "text 0" costs a second parse.
    draw("same text");
    EXPECT_EQ(kept::parse_count(), before + 1) << "the least recently drawn text was dropped";
    draw("text 1");
    EXPECT_EQ(kept::parse_count(), before + 1) << "text 0 went, text 1 stayed";
    draw("text 0");
    EXPECT_EQ(kept::parse_count(), before + 2);

    // One key, two lengths: each text keeps its own parse.
    kept::kept().clear();
    // While this object lives the two texts get the same key, so the key can't tell them apart and
    // the length of 3 or 4 has to.
    wendle_ui::testing::ForceKey one(7);
    auto const& a = s.run([&](Ui& ui) { s.kit.markdown(ui, "abc"); });
    EXPECT_TRUE(text_of(a, "abc"));
    auto const& b = s.run([&](Ui& ui) { s.kit.markdown(ui, "abcd"); });
    EXPECT_TRUE(text_of(b, "abcd"));
    EXPECT_EQ(kept::kept().size(), 2u);
}

TEST(Markdown, LongTextsAreCutOnACharacterAndAtFiveHundredLines)
{
    Screen s;
    // The é is character 20,000 but takes bytes 20,000 and 20,001. A cut counted in bytes would
    // split it, and one character more would let in the first b.
    std::string text = repeat("a", 19999) + "é" + repeat("b", 50);
    s.run([&](Ui& ui) { s.kit.markdown(ui, text); });
    // The text drawn last is at the back of the store. Its len is that of the whole input, 19,999
    // + 2 + 50 = 20,051 bytes, although the kept text is shorter.
    auto const& parsed = *kept::kept().back().second;
    EXPECT_EQ(parsed.text, repeat("a", 19999) + "é") << "20,000 characters, the last one whole";
    EXPECT_EQ(parsed.len, text.size());

    // Each of these lines is painted as one text, so counting texts counts the lines that were
    // kept.
    auto const& many = s.run([&](Ui& ui) { s.kit.markdown(ui, repeat("line\n", 600)); });
    EXPECT_EQ(texts(many).size(), 500u);
}

TEST(Markdown, CodeLinesMakeOneWellAlsoAtTheEnd)
{
    Screen s;
    Theme const& t = s.theme;
    struct Case {
        char const* text;
        std::vector<std::string> wells;
    };
    // The second case never closes its fence, so the well has to be drawn when the text ends. In
    // the third, the indented lines keep their four spaces, and the blank line keeps them apart
    // from the fenced well that follows.
    Case const cases[] = {
        { "intro\n```\none\ntwo\n```\nafter", { "one\ntwo" } },
        { "```\nlast\nlines", { "last\nlines" } },
        { "    indented\n    more\n\n```\nx\n```", { "    indented\n    more", "x" } },
    };
    for (Case const& c : cases) {
        auto const& out = s.run([&](Ui& ui) { s.kit.markdown(ui, c.text); });
        std::vector<std::string> wells;
        // Wells are recognised by the colour of code text, so ordinary lines such as "intro" are
        // passed over.
        for (Text const& text : texts(out))
            if (text.fallback_color == t.code_text)
                wells.push_back(text.galley->job.text);
        EXPECT_EQ(wells, c.wells) << c.text;
        for (Text const& text : texts(out))
            EXPECT_EQ(text.galley->job.text.find("```"), std::string::npos) << c.text;
    }
}

TEST(Markdown, TasksListsHeadingsAndBlankLines)
{
    Screen s;
    Theme const& t = s.theme;
    auto const& out = s.run([&](Ui& ui) { s.kit.markdown(ui, "- [x] shipped\n- [ ] open\n3. third\n- bullet"); });
    std::vector<RectShape> boxes;
    // The task boxes are the rectangles with a 1.2-point outline; without this filter the count
    // would depend on how the icon is drawn.
    for (RectShape const& r : shapes_of<RectShape>(out))
        if (r.stroke.width == 1.2f) // the check icon draws shapes of its own
            boxes.push_back(r);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].stroke.color, t.accent);
    EXPECT_EQ(boxes[0].stroke.width, 1.2f);
    EXPECT_EQ(boxes[1].stroke.color, t.text_faint);
    // One icon for two tasks: the open one has an empty box. The check lies inside its own box
    // with a 1-point margin, so the two rectangles are compared.
    ASSERT_EQ(s.icons.size(), 1u);
    EXPECT_EQ(s.icons[0].icon, Icon::Check);
    EXPECT_EQ(s.icons[0].color, t.accent);
    EXPECT_EQ(s.icons[0].rect, boxes[0].rect.shrink(1.0f));

    std::optional<Text> done = text_of(out, "shipped");
    ASSERT_TRUE(done);
    auto const& format = done->galley->job.sections.at(0).format;
    EXPECT_EQ(format.color, t.text_faint);
    EXPECT_GT(format.strikethrough.width, 0.0f);
    std::optional<Text> open = text_of(out, "open");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->galley->job.sections.at(0).format.color, t.text);
    EXPECT_EQ(open->galley->job.sections.at(0).format.strikethrough.width, 0.0f);
    EXPECT_TRUE(text_of(out, "3."));
    EXPECT_TRUE(text_of(out, "\u2022"));
    EXPECT_FALSE(text_with(out, "[x]"));

    // Nested items are indented 8 points for each byte of white space.
    auto const& nested = s.run([&](Ui& ui) { s.kit.markdown(ui, "- top\n  - inner"); });
    std::optional<Text> top = text_of(nested, "top"), inner = text_of(nested, "inner");
    ASSERT_TRUE(top && inner);
    // Two spaces before the inner item give 2 × 8 = 16 points.
    EXPECT_FLOAT_EQ(inner->pos.x - top->pos.x, 16.0f);

    struct Heading {
        char const* text;
        float size;
    };
    // An underline of equals signs makes a heading of the first level, and the underline isn't
    // painted, as a single text is expected. The plain line gives the body size to compare with.
    Heading const headings[] = { { "# One", 22.0f }, { "## Two", 19.0f }, { "### Three", 16.5f },
        { "#### Four", 15.0f }, { "Setext\n===", 22.0f }, { "plain", 14.0f } };
    for (Heading const& h : headings) {
        auto const& o = s.run([&](Ui& ui) { s.kit.markdown(ui, h.text); });
        ASSERT_EQ(texts(o).size(), 1u) << h.text;
        EXPECT_EQ(texts(o)[0].galley->job.sections.at(0).format.font_id.size, h.size) << h.text;
    }

    s.run([&](Ui& ui) { s.kit.markdown(ui, "a\nb"); });
    float tight = s.cursor.y;
    // There are two blank lines here, one empty and one holding a space, so a line of white space
    // counts as blank: 2 × 6 = 12 points more than the tight pair.
    s.run([&](Ui& ui) { s.kit.markdown(ui, "a\n\n \nb"); });
    EXPECT_FLOAT_EQ(s.cursor.y - tight, 12.0f) << "6 points per blank line";
}

TEST(Markdown, ColumnsStandSideBySideOrStack)
{
    // The left column has blank lines around its text and the right one has none. Both texts must
    // still start at the same height, so blank lines at the top of a column take no room.
    std::string const text = "::: columns\n::: column\n\nleft\n\n:::\n::: column\nright\n:::\n:::\nafter";
    Screen wide(Rect({ 0, 0 }, { 600, 800 }));
    auto const& side = wide.run([&](Ui& ui) { wide.kit.markdown(ui, text); });
    std::optional<Text> left = text_of(side, "left"), right = text_of(side, "right"), after = text_of(side, "after");
    ASSERT_TRUE(left && right && after);
    EXPECT_FLOAT_EQ(left->pos.y, right->pos.y);
    EXPECT_FLOAT_EQ(right->pos.x, 288.0f + 24.0f) << "two halves of 576 with a 24-point gap";
    auto lines = shapes_of<gui::shape::LineSegmentShape>(side);
    ASSERT_EQ(lines.size(), 1u);
    // The divider is in the middle of the gap, at 288 + 12 = 300. Rounding and adding a half puts
    // it at 300.5, the middle of a one-point column, so that a thin line stays sharp.
    EXPECT_FLOAT_EQ(lines[0].points[0].x, std::round(288.0f + 12.0f) + 0.5f);
    EXPECT_GT(after->pos.y, left->pos.y);
    EXPECT_FALSE(text_with(side, ":::"));

    // At 290 points each half would be (290 − 24) / 2 = 133 wide, and the columns are stacked. The
    // divider is then horizontal and is checked by its height between the two texts.
    Screen narrow(Rect({ 0, 0 }, { 290, 800 }));
    auto const& stacked = narrow.run([&](Ui& ui) { narrow.kit.markdown(ui, text); });
    left = text_of(stacked, "left");
    right = text_of(stacked, "right");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->pos.x, right->pos.x);
    EXPECT_GT(right->pos.y, left->pos.y);
    auto rules = shapes_of<gui::shape::LineSegmentShape>(stacked);
    ASSERT_EQ(rules.size(), 1u) << "one divider between two columns";
    EXPECT_GT(rules[0].points[0].y, left->pos.y);
    EXPECT_LT(rules[0].points[0].y, right->pos.y);
}

TEST(Markdown, MarkupOfConstructsItDoesNotDrawNeverShows)
{
    Screen s;
    std::string const text = "| a | b |\n|---|---|\n| 1 | 2 |\n\n<div>\n</div>\n\n%%\nnote to self\n%%\n"
                             "x %%inline%% y\n";
    // The title block is added in front because such a block counts only at the very start of a
    // text. Its three dashes also appear in the table's second row, so one search covers both.
    auto const& out = s.run([&](Ui& ui) { s.kit.markdown(ui, "---\ntitle: x\n---\n" + text); });
    for (Text const& t : texts(out)) {
        std::string const& shown = t.galley->job.text;
        for (char const* markup : { "|", "<div>", "</div>", "%%", "note to self", "inline", "title:", "---" })
            EXPECT_EQ(shown.find(markup), std::string::npos) << shown;
    }
    // The text before the inline note must survive, otherwise drawing nothing at all would pass
    // the loop above.
    EXPECT_TRUE(text_with(out, "x "));
}

// --- Log rows.

TEST(LogRows, LevelsMarkTheirRows)
{
    Screen s;
    Theme const& t = s.theme;
    struct Case {
        std::uint8_t level;
        Color32 mark;
        bool bar;
        bool alert;
        Color32 message;
    };
    // Levels 0 and 1 get a bar and an alert icon, 2 and 3 a dot alone, and 4 both a bar and a dot
    // in the warning colour. Level 3 is the one whose message is muted.
    Case const cases[] = {
        { 0, t.danger, true, true, t.text },
        { 1, t.warning, true, true, t.text },
        { 2, t.text_faint, false, false, t.text },
        { 3, t.text_faint, false, false, t.text_muted },
        { 4, t.warning, true, false, t.text },
    };
    for (Case const& c : cases) {
        wendle_ui::widgets::LogLine line { "12:00:01", "started", {}, "wendle::app", std::nullopt, 0.0f, c.level };
        // The pointer is kept off the row, as hovering would add a background and the copy button
        // and upset the counts of rectangles and icons.
        auto const& out = s.run([&](Ui& ui) { s.kit.log_row(ui, line, false); }, { moved({ 900, 850 }) });
        auto rects = shapes_of<RectShape>(out);
        EXPECT_EQ(rects.size(), c.bar ? 1u : 0u) << "level " << int { c.level } << ": no background at rest";
        if (c.bar && !rects.empty()) {
            EXPECT_EQ(rects[0].fill, c.mark);
            EXPECT_EQ(rects[0].rect.width(), 3.0f);
        }
        std::vector<gui::shape::CircleShape> dots;
        // The level's dot is the circle of radius 3.
        for (auto const& circle : shapes_of<gui::shape::CircleShape>(out))
            if (circle.radius == 3.0f) // the alert icon draws circles of its own
                dots.push_back(circle);
        EXPECT_EQ(dots.size(), c.alert ? 0u : 1u) << int { c.level };
        if (!dots.empty()) {
            EXPECT_EQ(dots[0].fill, c.mark);
        }
        EXPECT_EQ(s.icons.size(), c.alert ? 1u : 0u) << int { c.level } << ": no copy button either";
        if (!s.icons.empty()) {
            EXPECT_EQ(s.icons[0].icon, Icon::Alert);
            EXPECT_EQ(s.icons[0].color, c.mark);
        }
        std::optional<Text> message = text_of(out, "started");
        ASSERT_TRUE(message);
        EXPECT_EQ(message->galley->job.sections.at(0).format.color, c.message) << int { c.level };
    }
}

TEST(LogRows, CollapsedCutsExpandedWrapsAndTheCopyButtonShowsOnDemand)
{
    Screen s(Rect({ 0, 0 }, { 400, 800 }));
    std::string long_message = repeat("a rather long message ", 12);
    wendle_ui::widgets::LogLine line { "12:00:01", long_message, { { "path", "notes/a.md" } }, "wendle::vault",
        std::nullopt, 0.0f, 2 };
    bool copied = false;
    gui::Response row;
    auto draw = [&](bool expanded) {
        // The flag is captured by value because the returned function outlives the call that made
        // it. The results go into row and copied, so after each frame they describe that frame's
        // row.
        return [&, expanded](Ui& ui) { std::tie(row, copied) = s.kit.log_row(ui, line, expanded); };
    };
    auto const& collapsed = s.run(draw(false), { moved({ 900, 850 }) });
    std::optional<Text> message = text_of(collapsed, long_message);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->galley->rows.size(), 1u);
    EXPECT_TRUE(message->galley->elided);
    EXPECT_FALSE(text_with(collapsed, "notes/a.md"));
    // The row is the message's height plus 14 and at least 30, which is the limit that counts for
    // a text of one low row.
    EXPECT_FLOAT_EQ(row.rect.height(), std::max(message->galley->size().y + 14.0f, 30.0f));

    auto const& expanded = s.run(draw(true), { moved({ 900, 850 }) });
    message = text_of(expanded, long_message);
    ASSERT_TRUE(message);
    EXPECT_GT(message->galley->rows.size(), 1u);
    std::optional<Text> field = text_with(expanded, "notes/a.md"), source = text_of(expanded, "wendle::vault");
    ASSERT_TRUE(field && source);
    // Name and value are joined by three spaces in one text. Fields and source are stacked below
    // the wrapped message with gaps of 6 and 4, so their places depend on how many rows the
    // message takes.
    EXPECT_EQ(field->galley->job.text, "path   notes/a.md");
    EXPECT_FLOAT_EQ(field->pos.y, message->pos.y + message->galley->size().y + 6.0f);
    EXPECT_FLOAT_EQ(source->pos.y, field->pos.y + field->galley->size().y + 4.0f);
    EXPECT_EQ(shapes_of<RectShape>(expanded).at(0).fill, s.theme.raised);
    ASSERT_EQ(s.icons.size(), 1u) << "expanded rows show the copy button";
    EXPECT_EQ(s.icons[0].icon, Icon::Copy);

    // Hovered, the button shows; its click is reported, the row's is not.
    s.run(draw(false), { moved({ 100, 15 }) });
    EXPECT_EQ(s.icons.size(), 1u);
    Pos2 button = s.icons[0].rect.center();
    EXPECT_FLOAT_EQ(button.x, 400.0f - 21.0f);
    // Move, press and release take a frame each, so the button is already hovered when the press
    // comes. It lies within the row, and the press must go to the button alone.
    s.run(draw(false), { moved(button) });
    s.run(draw(false), { pressed(button) });
    s.run(draw(false), { released(button) });
    EXPECT_TRUE(copied);
    EXPECT_FALSE(row.clicked());
    s.run(draw(false), { moved({ 100, 15 }), pressed({ 100, 15 }) });
    s.run(draw(false), { released({ 100, 15 }) });
    EXPECT_TRUE(row.clicked());
    EXPECT_FALSE(copied);

    // However wide the time and the pill, the message keeps 40 points.
    std::string const wide_time = repeat("9", 60);
    wendle_ui::widgets::LogLine crowded { wide_time, "hi", {}, "x", "plugin", 300.0f, 2 };
    auto const& narrow = s.run([&](Ui& ui) { s.kit.log_row(ui, crowded, false); });
    std::optional<Text> hi = text_of(narrow, "hi");
    ASSERT_TRUE(hi);
    EXPECT_EQ(hi->galley->job.wrap.max_width, 40.0f);
}

TEST(LogRows, EqualLinesHaveCopyButtonsOfTheirOwn)
{
    // The accessibility tree is switched on because the buttons' labels are read from it.
    Screen s(Rect({ 0, 0 }, { 400, 800 }), true);
    wendle_ui::widgets::LogLine line { "12:00:01", "same", {}, "x", std::nullopt, 0.0f, 2 };
    std::array<bool, 2> copied {};
    std::array<Id, 2> rows {};
    auto draw = [&](Ui& ui) {
        for (std::size_t i = 0; i < 2; ++i)
            std::tie(rows[i], copied[i]) = [&] {
                auto [row, copy] = s.kit.log_row(ui, line, true);
                return std::pair { row.id, copy };
            }();
    };
    auto const& out = s.run(draw);
    ASSERT_EQ(s.icons.size(), 2u);
    Pos2 second = s.icons[1].rect.center();
    // The two lines have the same content, so ids made from the content would clash. A clash would
    // also send a click on one button to both rows.
    EXPECT_TRUE(gui::duplicate_ids(s.ctx()).empty());
    ASSERT_TRUE(out.accessibility);
    for (Id row : rows) {
        auto const* button = out.accessibility->find({ gui::id::child(row, "log-copy").value });
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->label, "Copy this line");
    }
    s.run(draw, { moved(second), pressed(second) });
    s.run(draw, { released(second) });
    EXPECT_EQ(copied, (std::array<bool, 2> { false, true })) << "the click reaches the row it was made on";
}

// --- Block cards.

using wendle_ui::widgets::Block;
using wendle_ui::widgets::BlockEvents;

// The id is the same for each block, which works because the tests draw one block in a frame.
// Drawing uses the block up, so callers move it into show and build a new one for the next frame.
Block block_of(Screen& s, std::string label)
{
    return Block { s.kit, gui::id::make("block"), std::move(label), Icon::Star };
}

TEST(BlockCards, MeasuresAndTags)
{
    Screen s(Rect({ 0, 0 }, { 500, 800 }));
    Theme const& t = s.theme;
    gui::Response card;
    auto const& plain = s.run([&](Ui& ui) { std::move(block_of(s, "Title")).show(ui); });
    std::optional<Text> title = text_of(plain, "Title");
    ASSERT_TRUE(title);
    auto rects = shapes_of<RectShape>(plain);
    ASSERT_EQ(rects.size(), 1u);
    // The card is 18 points taller than its title. The title starts 32 points in, 10 of them
    // padding and 22 taken by the icon.
    EXPECT_FLOAT_EQ(rects[0].rect.height(), title->galley->size().y + 18.0f);
    EXPECT_EQ(title->pos, Pos2(10.0f + 22.0f, 10.0f));
    EXPECT_EQ(rects[0].fill, wendle_ui::theme::scaled(t.hover, 0.45f)) << "idle";

    std::string long_tag = repeat("tag", 40);
    auto const& tagged = s.run([&](Ui& ui) {
        // Tags are set from the right edge inwards, the one added last outermost. The long tag
        // therefore ends at 490, cut to at most 80 points, and "Now" ends 8 points before it
        // starts.
        std::move(block_of(s, "Title")).with_trailing("Now", t.accent).with_trailing(long_tag, t.danger).show(ui);
    });
    std::optional<Text> now = text_of(tagged, "Now"), other = text_of(tagged, long_tag);
    ASSERT_TRUE(now && other);
    EXPECT_LE(other->galley->size().x, 80.0f);
    EXPECT_TRUE(other->galley->elided);
    EXPECT_FLOAT_EQ(other->pos.x + other->galley->size().x, 500.0f - 10.0f);
    EXPECT_FLOAT_EQ(now->pos.x + now->galley->size().x, other->pos.x - 8.0f);
    title = text_of(tagged, "Title");
    ASSERT_TRUE(title);
    // The title gets what is left: 500 less 42, which is its start at 32 and the padding of 10,
    // less each tag's width with an 8-point gap.
    EXPECT_FLOAT_EQ(title->galley->job.wrap.max_width,
        500.0f - 42.0f - (now->galley->size().x + 8.0f) - (other->galley->size().x + 8.0f));

    auto const& highlighted = s.run([&](Ui& ui) {
        Block b = block_of(s, "Title");
        b.highlighted = true;
        std::move(b).show(ui);
    });
    EXPECT_EQ(shapes_of<RectShape>(highlighted).at(0).fill, t.hover);

    std::string const words = repeat("many words ", 80);
    auto const& cut = s.run([&](Ui& ui) {
        Block b = block_of(s, "Title");
        // The limit applies to the wrapped rows of a line, so 80 repeats are cut after the second
        // row with an ellipsis.
        b.max_rows = 2;
        b.lines.push_back({ { Span { words, t.text } }, t.accent });
        std::move(b).show(ui);
    });
    std::optional<Text> line = text_with(cut, "many words");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->galley->rows.size(), 2u);
    EXPECT_TRUE(line->galley->elided);
}

TEST(BlockCards, ClicksGoToLinesActionsOrTheCard)
{
    Screen s(Rect({ 0, 0 }, { 500, 800 }));
    Theme const& t = s.theme;
    BlockEvents events;
    auto draw = [&](bool clickable, bool action) {
        return [&, clickable, action](Ui& ui) {
            // The card is built anew in each frame, while clicks are tracked by its id, so the id
            // must be the same from the press to the release.
            Block b = block_of(s, "Title");
            b.clickable_lines = clickable;
            if (action)
                b.action = std::pair { Icon::Copy, std::string_view("Copy") };
            b.lines.push_back({ { Span { "first line", t.text } }, t.accent });
            b.lines.push_back({ { Span { "second line", t.text } }, t.danger });
            events = std::move(b).show(ui);
        };
    };
    auto click = [&](auto const& body, Pos2 at) {
        s.run(body, { moved(at) });
        s.run(body, { pressed(at) });
        s.run(body, { released(at) });
        // Each frame overwrites events, so what is returned are the events of the frame with the
        // release, the one in which a click is reported.
        return events;
    };
    auto const& out = s.run(draw(true, false), { moved({ 900, 850 }) });
    std::optional<Text> second = text_of(out, "second line");
    ASSERT_TRUE(second);
    // A few points inside the text's corner is surely on the second line, whatever its width. The
    // place stays valid below because the lines don't move when the action or the clicks are
    // switched.
    Pos2 on_second = second->pos + Vec2(5.0f, 5.0f);

    // Lines are counted from 0, so the second one is 1. A click that a line takes isn't also
    // reported for the card; one at the height of the title is the card's.
    BlockEvents e = click(draw(true, false), on_second);
    EXPECT_EQ(e.line, 1u);
    EXPECT_FALSE(e.clicked);
    e = click(draw(true, false), { 300, 12 });
    EXPECT_FALSE(e.line);
    EXPECT_TRUE(e.clicked);

    // The action shows on the hovered line only.
    s.run(draw(true, true), { moved(on_second) });
    s.run(draw(true, true), { moved(on_second) });
    ASSERT_EQ(std::count_if(s.icons.begin(), s.icons.end(), [](IconCall const& c) { return c.icon == Icon::Copy; }), 1);
    Pos2 button = std::find_if(s.icons.begin(), s.icons.end(), [](IconCall const& c) {
        return c.icon == Icon::Copy;
    })->rect.center();
    EXPECT_FLOAT_EQ(button.x, 500.0f - 18.0f);
    e = click(draw(true, true), button);
    // The action's value is the index of the line it was shown on. It takes precedence over the
    // line, which in turn takes precedence over the card.
    EXPECT_EQ(e.action, 1u);
    EXPECT_FALSE(e.line);
    EXPECT_FALSE(e.clicked);

    // Without clickable lines the bars are at 80 % and a click on a line is the card's.
    auto const& still = s.run(draw(false, false), { moved({ 900, 850 }) });
    auto rects = shapes_of<RectShape>(still);
    // The card's own fill comes first and then a bar for each line, so the indices 1 and 2 follow
    // the order of the lines.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1].fill, wendle_ui::theme::scaled(t.accent, 0.8f));
    EXPECT_EQ(rects[2].fill, wendle_ui::theme::scaled(t.danger, 0.8f));
    e = click(draw(false, false), on_second);
    EXPECT_FALSE(e.line);
    EXPECT_TRUE(e.clicked);
}

// --- Empty states and notice cards.

using wendle_ui::widgets::EmptyState;
using wendle_ui::widgets::NoticeCard;
using wendle_ui::widgets::NoticeEvents;

TEST(EmptyStates, WidthsHeightsAndPlaces)
{
    Screen s(Rect({ 0, 0 }, { 1000, 800 }));
    auto state = [&](std::optional<std::string_view> message, std::optional<std::string_view> action) {
        return EmptyState { s.kit, Icon::Search, "Nothing here", message, action };
    };
    struct Width {
        float panel;
        float text;
    };
    // The text gets the panel's width less 48, kept between 40 and 360: 1000 gives 952 and is
    // capped, 60 gives 12 and is raised, and 300 gives 252 as it is.
    for (Width w : { Width { 1000, 360 }, Width { 60, 40 }, Width { 300, 252 } }) {
        s.run([&](Ui& ui) {
            auto laid = state("Some words", std::nullopt).laid(ui, w.panel);
            EXPECT_EQ(laid.title->job.wrap.max_width, w.text) << w.panel;
            EXPECT_EQ(laid.message->job.wrap.max_width, w.text) << w.panel;
        });
    }

    // The measured heights are kept outside the frames because the checks further down compare
    // drawn positions with them.
    float title_h = 0.0f, message_h = 0.0f;
    s.run([&](Ui& ui) {
        auto bare = state(std::nullopt, std::nullopt).laid(ui, 1000);
        title_h = bare.title->size().y;
        EXPECT_FLOAT_EQ(bare.height, title_h + 58.0f);
        auto full = state("Some words", "Create one").laid(ui, 1000);
        message_h = full.message->size().y;
        // A message adds its own height and 6 points, a button 50, on top of the title and its 58.
        EXPECT_FLOAT_EQ(full.height, title_h + 58.0f + message_h + 6.0f + 50.0f);
    });
    s.run([&](Ui& ui) { state(std::nullopt, std::nullopt).show(ui); });
    // Drawn in the flow, the state takes 40 points more than its measured height.
    EXPECT_FLOAT_EQ(s.cursor.y, title_h + 58.0f + 40.0f);

    auto const& centred = s.run([&](Ui& ui) {
        state(std::nullopt, std::nullopt).show_in(ui, Rect({ 0, 0 }, { 400, 400 }));
    });
    ASSERT_FALSE(s.icons.empty());
    // The icon sits in the middle of a tile 44 points high, so the tile's top is 22 above the
    // icon's centre. The whole state is centred in the 400-point rectangle and then raised by 12.
    float tile_top = s.icons[0].rect.center().y - 22.0f;
    EXPECT_NEAR(tile_top, 200.0f - (title_h + 58.0f) / 2.0f - 12.0f, 0.01f);
    (void)centred;

    std::string long_title = repeat("Nothing at all ", 20);
    std::string message = repeat("a message that wraps over rows ", 10);
    auto const& out = s.run([&](Ui& ui) {
        EmptyState { s.kit, Icon::Search, long_title, std::string_view(message) }.show_in(
            ui, Rect({ 0, 0 }, { 400, 600 }));
    });
    std::optional<Text> title = text_of(out, long_title), body = text_of(out, message);
    ASSERT_TRUE(title && body);
    EXPECT_EQ(title->galley->rows.size(), 1u);
    EXPECT_TRUE(title->galley->elided);
    ASSERT_GT(body->galley->rows.size(), 1u);
    // A space at the end of a wrapped row counts towards its width and shifts the visible words a
    // little, hence the 4 points allowed around the middle at 200.
    for (auto const& row : body->galley->rows)
        EXPECT_NEAR(body->pos.x + row.rect.center().x, 200.0f, 4.0f) << "each row centred (a hanging space aside)";
}

TEST(EmptyStates, TheButtonReportsItsClick)
{
    Screen s(Rect({ 0, 0 }, { 400, 400 }));
    bool clicked = false;
    auto draw = [&](Ui& ui) {
        clicked = EmptyState { s.kit, Icon::Plus, "No notes", std::nullopt, "New note" }.show(ui);
    };
    auto const& out = s.run(draw);
    std::optional<Text> label = text_of(out, "New note");
    ASSERT_TRUE(label);
    // The middle of the label is inside the button around it. Press and release are in separate
    // frames, and clicked is overwritten in each, so it holds the result of the release.
    Pos2 at = label->pos + label->galley->size() / 2.0f;
    s.run(draw, { moved(at), pressed(at) });
    s.run(draw, { released(at) });
    EXPECT_TRUE(clicked);
}

TEST(NoticeCards, HeightsAndActionRows)
{
    Screen s;
    auto card = [&](std::optional<std::string_view> title, std::vector<std::string_view> actions) {
        return NoticeCard { s.kit, gui::id::make("notice"), Icon::Alert, s.theme.warning, "Saved.", {}, std::nullopt,
            title }
            .with_actions(std::move(actions));
    };
    NoticeEvents e;
    auto const& bare = s.run([&](Ui& ui) { e = card(std::nullopt, {}).show(ui); });
    std::optional<Text> message = text_of(bare, "Saved.");
    ASSERT_TRUE(message);
    EXPECT_FLOAT_EQ(message->pos.y, 14.0f);
    // A one-line message needs less than 48 points, so this height is the lower limit and not the
    // content's.
    EXPECT_FLOAT_EQ(e.rect.height(), 48.0f) << "never under 48";
    EXPECT_FLOAT_EQ(message->pos.x, 48.0f);

    auto const& titled = s.run([&](Ui& ui) { e = card("Sync", {}).show(ui); });
    std::optional<Text> title = text_of(titled, "Sync");
    message = text_of(titled, "Saved.");
    ASSERT_TRUE(title && message);
    EXPECT_FLOAT_EQ(message->pos.y, 14.0f + title->galley->size().y + 3.0f);

    // The text width is 360 − 84 = 276: two buttons of 87 to 134 points fit
    // in a row, three don't.
    std::string_view const wide = "Open settings";
    // The height with one button is the measure for one row of actions. A third button that
    // doesn't fit starts a second row, which adds 36 points: a button of 28 and a gap of 8.
    float one_row = 0.0f;
    s.run([&](Ui& ui) { one_row = card(std::nullopt, { wide }).show(ui).rect.height(); });
    auto const& flowing = s.run([&](Ui& ui) { e = card(std::nullopt, { wide, wide, wide }).show(ui); });
    EXPECT_FLOAT_EQ(e.rect.height(), one_row + 36.0f);
    std::vector<Text> labels;
    for (Text const& t : texts(flowing))
        if (t.galley->job.text == wide)
            labels.push_back(t);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_FLOAT_EQ(labels[0].pos.y, labels[1].pos.y);
    EXPECT_FLOAT_EQ(labels[2].pos.y, labels[0].pos.y + 36.0f);

    struct Width {
        std::string label;
        float min;
        float max;
    };
    // The short label shows the least width, 72. The long one would be far wider than the text
    // column, and is held to its 276 points.
    for (Width w : { Width { "OK", 72, 72 }, Width { repeat("very long ", 30), 276, 276 } }) {
        s.run([&](Ui& ui) { e = card(std::nullopt, { w.label }).show(ui); });
        // Each button's outline is a rectangle 28 high.
        auto const& out = s.run([&](Ui& ui) { card(std::nullopt, { w.label }).show(ui); });
        bool found = false;
        for (RectShape const& r : shapes_of<RectShape>(out)) {
            // The button's outline is found by its height of 28, and found guards against a loop
            // that matches nothing and so checks nothing.
            if (r.rect.height() == 28.0f) {
                found = true;
                EXPECT_GE(r.rect.width(), w.min) << w.label;
                EXPECT_LE(r.rect.width(), w.max) << w.label;
            }
        }
        EXPECT_TRUE(found) << w.label;
    }
}

TEST(NoticeCards, ActionsCloseAndClickableBodies)
{
    Screen s;
    NoticeEvents e;
    bool close_on_hover = false, clickable = false;
    auto draw = [&](Ui& ui) {
        // The flags are read while drawing, so changing them between frames changes the same
        // notice, whose id stays the same.
        NoticeCard card { s.kit, gui::id::make("notice"), Icon::Alert, s.theme.warning, "Saved.", { "Undo" } };
        card.close_on_hover = close_on_hover;
        card.clickable = clickable;
        card.when = "2m";
        e = std::move(card).show(ui);
    };
    auto click = [&](Pos2 at) {
        s.run(draw, { moved(at) });
        s.run(draw, { pressed(at) });
        s.run(draw, { released(at) });
        return e;
    };
    auto close_shown = [&] {
        return std::any_of(s.icons.begin(), s.icons.end(), [](IconCall const& c) { return c.icon == Icon::Close; });
    };
    auto const& out = s.run(draw, { moved({ 900, 850 }) });
    EXPECT_TRUE(close_shown());
    std::optional<Text> when = text_of(out, "2m");
    ASSERT_TRUE(when);
    // The time ends at 322, 4 points before the close button, which takes x 326 to 346.
    EXPECT_FLOAT_EQ(when->pos.x + when->galley->size().x, 360.0f - 38.0f);
    std::optional<Text> undo = text_of(out, "Undo");
    ASSERT_TRUE(undo);
    Pos2 action = undo->pos + undo->galley->size() / 2.0f;
    Pos2 close = Rect({ 360 - 34, 14 }, { 360 - 14, 34 }).center();
    Pos2 body = { 200, 20 };

    // With the whole body clickable, a click on the action also lies on the body. The action must
    // win, with its index 0 reported and nothing dismissed.
    clickable = true;
    e = click(action);
    EXPECT_EQ(e.action, 0u);
    EXPECT_FALSE(e.dismissed) << "an action doesn't dismiss";
    e = click(close);
    EXPECT_TRUE(e.dismissed);
    e = click(body);
    EXPECT_TRUE(e.dismissed) << "a clickable body dismisses";
    clickable = false;
    // The same point gives nothing once the body isn't clickable, so the dismissal above came from
    // the body and not from the close button.
    e = click(body);
    EXPECT_FALSE(e.dismissed);

    close_on_hover = true;
    // The pointer is moved away first; it still rests on the body from the last click, where the
    // button would show.
    s.run(draw, { moved({ 900, 850 }) });
    EXPECT_FALSE(close_shown());
    s.run(draw, { moved(body) });
    EXPECT_TRUE(close_shown());
    EXPECT_TRUE(e.hovered);
}

// --- Card lanes.

namespace ln = wendle_ui::lanes;
using ln::LaneEvent;

TEST(Lanes, SizesAndEmptyBoards)
{
    struct Case {
        std::size_t lanes;
        float available;
        float lane;
        float total;
    };
    // Lanes are 272 to 360 points wide with gaps of 14. Three in 600 would get about 190 each, so
    // they take 272 and total 3 × 272 + 2 × 14 = 844. Two in 1000 are capped: 720 + 14 = 734.
    for (Case c : { Case { 3, 600, 272, 844 }, Case { 1, 1000, 360, 360 }, Case { 2, 1000, 360, 734 } }) {
        ln::Sizes got = ln::sizes(c.lanes, c.available);
        EXPECT_EQ(got.lane, c.lane) << c.lanes << " in " << c.available;
        EXPECT_EQ(got.total, c.total) << c.lanes << " in " << c.available;
    }

    // Three lanes in 600 points scroll sideways.
    Screen s(Rect({ 0, 0 }, { 600, 800 }));
    Id board = gui::id::make("board");
    std::vector<ln::Lane> three(3, ln::Lane { { { "card" } }, "Lane" });
    auto draw = [&](Ui& ui) { s.kit.lanes(ui, board, three, std::nullopt); };
    s.run(draw);
    // The board may scroll by 844 − 600 = 244 points, so the 100 asked for are reached without
    // being clamped.
    s.run(draw, wheel({ 300, 60 }, { -100, 0 }));
    s.run(draw);
    EXPECT_EQ(gui::ScrollArea::offset_of(s.ctx(), gui::id::child(board, "scroll")).x, 100.0f);

    // No lanes: nothing at all, and a held card left over goes at the next release.
    std::vector<ln::Lane> none;
    // A held card is planted as a pair of lane and card, as if the caller had removed its lanes
    // during a drag. No pointer button is down in the next frame, so the board must drop the
    // record even though it has nothing to draw.
    gui::memory_of(s.ctx()).insert_temp(gui::id::child(board, "held"), std::pair<std::size_t, std::size_t> { 0, 0 });
    std::vector<LaneEvent> events;
    auto const& empty = s.run([&](Ui& ui) { events = s.kit.lanes(ui, board, none, "Add"); });
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(shapes_of<RectShape>(empty).empty());
    EXPECT_TRUE(texts(empty).empty());
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_EQ(
        (gui::memory_of(s.ctx()).get<std::pair<std::size_t, std::size_t>>(gui::id::child(board, "held"))), nullptr);
}

class Board {
public:
    explicit Board(std::vector<ln::Lane> lanes, std::optional<std::string_view> add = std::nullopt, bool access = false)
        : screen(Rect({ 0, 0 }, { 1000, 800 }), access)
        , lanes(std::move(lanes))
        , add(add)
    {
        // Card rectangles are read from what an earlier frame laid out. Two frames here mean that
        // a test can ask for them as soon as the board is built.
        frame();
        frame();
    }
    Screen screen;
    Id id = gui::id::make("board");
    std::vector<ln::Lane> lanes;
    std::optional<std::string_view> add;
    std::vector<LaneEvent> events;

    gui::FullOutput const& frame(std::vector<gui::input::Event> input = {})
    {
        return screen.run([&](Ui& ui) { events = screen.kit.lanes(ui, id, lanes, add); }, std::move(input));
    }
    Rect card(std::size_t lane, std::size_t card)
    {
        // Indices of a card that wasn't laid out give the empty rectangle, so a wrong index shows
        // up as a failed check and not as a crash.
        return gui::state(screen.ctx()).previous_rect(ln::card_id(id, lane, card)).value_or(Rect::nothing());
    }
    /// Drags from `from` to `to` and drops there; the events of the drop.
    std::vector<LaneEvent> drag(Pos2 from, Pos2 to)
    {
        // The 12 points down carry the pointer far enough for a drag, not a click. The target is
        // held for two frames, so the place to drop is settled before the release. The last
        // frame's events are returned, and those of the frames before it are gone by then.
        frame({ moved(from), pressed(from) });
        frame({ moved(from + Vec2(0, 12)) });
        frame({ moved(to) });
        frame({ moved(to) });
        frame({ released(to) });
        return events;
    }
    bool held()
    {
        // The stored pair's presence alone says that a card is held; the pointer is tested, not
        // the value, since lane 0 and card 0 are valid.
        return gui::memory_of(screen.ctx()).get<std::pair<std::size_t, std::size_t>>(gui::id::child(id, "held"));
    }
};

std::vector<ln::Card> cards(std::vector<std::string_view> texts)
{
    std::vector<ln::Card> out;
    for (auto t : texts)
        out.push_back({ t });
    return out;
}

TEST(Lanes, DragsAndDrops)
{
    // In 1000 points the lanes are 360 wide, so the first spans x 0 to 360, the gap 360 to 374 and
    // the second 374 to 734. The points in the cases below are chosen from these edges.
    Board b({ { cards({ "one", "two", "three", "four" }), "Doing" }, { {}, "Done" } });
    auto const& first = b.frame();
    EXPECT_TRUE(text_of(first, "No cards"));
    EXPECT_TRUE(text_of(first, "0")) << "the empty lane's count";
    EXPECT_TRUE(text_of(first, "4"));

    auto below = [&](std::size_t lane, std::size_t card) {
        Rect r = b.card(lane, card);
        // Two points under the middle is in the card's lower half, which means dropping after that
        // card; the cases with minus 2 use the upper half.
        return Pos2 { r.center().x, r.center().y + 2.0f };
    };
    struct Case {
        char const* name;
        std::size_t card;
        // A function, because the target depends on card rectangles that are looked up when the
        // case runs.
        std::function<Pos2()> to;
        std::vector<LaneEvent> want;
    };
    // A move names the old lane and card, then the new ones. The new index is counted without the
    // held card: card 0 dropped below card 2 becomes 2, not 3. A drop that would leave the card
    // where it is gives no event. In the gap the middle, 367, still belongs to the left lane and
    // 367.5 to the right one.
    Case const cases[] = {
        { "below the third card", 0, [&] { return below(0, 2); }, { ln::Move { 0, 0, 0, 2 } } },
        { "onto its own place", 1, [&] { return b.card(0, 1).center() - Vec2(0, 2); }, {} },
        { "just below itself", 1, [&] { return below(0, 1); }, {} },
        { "above the first card", 2, [&] { return b.card(0, 0).center() - Vec2(0, 2); }, { ln::Move { 0, 2, 0, 0 } } },
        { "past the last card", 0, [&] { return b.card(0, 3).center() + Vec2(0, 30); }, { ln::Move { 0, 0, 0, 3 } } },
        { "into the empty lane", 3,
            [&] {
                return Pos2 { 374 + 100, 70 };
            },
            { ln::Move { 0, 3, 1, 0 } } },
        { "the gap's left half", 0,
            [&] {
                return Pos2 { 360 + 7, b.card(0, 3).max.y + 2 };
            },
            { ln::Move { 0, 0, 0, 3 } } },
        { "the gap's right half", 0,
            [&] {
                return Pos2 { 360 + 7.5f, b.card(0, 3).max.y + 2 };
            },
            { ln::Move { 0, 0, 1, 0 } } },
        { "beyond the last lane", 0,
            [&] {
                return Pos2 { 900, 100 };
            },
            {} },
        { "below the board", 0,
            [&] {
                return Pos2 { 100, 790 };
            },
            {} },
    };
    for (Case const& c : cases) {
        // The events aren't applied to the lanes, so each case starts with the same four cards in
        // the same places.
        Pos2 from = b.card(0, c.card).center();
        EXPECT_EQ(b.drag(from, c.to()), c.want) << c.name;
        EXPECT_FALSE(b.held()) << c.name;
    }
}

TEST(Lanes, WhileDraggingGhostLiftedCardAndInsertionLine)
{
    Board b({ { cards({ "one", "two", "three" }), "Doing" }, { cards({ "four" }), "Done" } });
    Theme const& t = b.screen.theme;
    Rect one = b.card(0, 0), two = b.card(0, 1);
    b.frame({ moved(one.center()), pressed(one.center()) });
    b.frame({ moved(one.center() + Vec2(0, 12)) });
    // Just under the middle of the second card, so the card would go between the second and the
    // third. The line is expected there, 4 points above the third.
    Pos2 over_two = two.center() + Vec2(0, 2);
    auto const& out = b.frame({ moved(over_two) });
    EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::Grabbing);
    EXPECT_LT(out.repaint_delay, 1.0) << "repainted while held";

    auto lines = shapes_of<gui::shape::LineSegmentShape>(out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].stroke, (gui::Stroke { 2.0f, t.accent }));
    EXPECT_FLOAT_EQ(lines[0].points[0].y, b.card(0, 2).min.y - 4.0f);

    // These are looked for by rectangle and colours, as the order of painting isn't fixed here.
    // The ghost is the outline left at the card's old place; the lifted card has the same size and
    // starts 16 points above the pointer.
    bool ghost = false, lifted = false, hovered = false;
    for (auto const& clipped : out.shapes) {
        auto const* r = std::get_if<RectShape>(&clipped.shape.value);
        if (!r)
            continue;
        if (r->rect == one && r->fill == Color32::TRANSPARENT && r->stroke.color == t.border)
            ghost = true;
        if (r->stroke.color == t.accent && r->rect.size() == one.size()) {
            lifted = true;
            EXPECT_FLOAT_EQ(r->rect.min.y, over_two.y - 16.0f);
        }
        if (r->fill == t.hover && r->rect.width() == one.width())
            hovered = true;
    }
    EXPECT_TRUE(ghost);
    EXPECT_TRUE(lifted);
    EXPECT_FALSE(hovered) << "no card looks hovered while one is dragged";
    auto lane_fills = shapes_of<RectShape>(out);
    EXPECT_TRUE(
        std::any_of(lane_fills.begin(), lane_fills.end(), [&](RectShape const& r) { return r.fill == t.accent_soft; }));
    // The drag is ended so that the record planted next isn't mixed up with a real one.
    b.frame({ released(over_two) });

    // Held indices that no longer fit (the caller changed its lanes) draw and give nothing.
    gui::memory_of(b.screen.ctx())
        .insert_temp(gui::id::child(b.id, "held"), std::pair<std::size_t, std::size_t> { 5, 9 });
    auto const& stale = b.frame({ moved({ 200, 10 }), pressed({ 200, 10 }) });
    EXPECT_TRUE(shapes_of<gui::shape::LineSegmentShape>(stale).empty());
    b.frame({ released({ 200, 10 }) });
    EXPECT_TRUE(b.events.empty());
    EXPECT_FALSE(b.held());
}

TEST(Lanes, CardsLooksAndEventOrder)
{
    std::string const long_text = repeat("words that go on ", 40);
    // The cards cover a done one, a done one of blanks that must not be struck, and one long
    // enough to reach the limit of six rows. The second lane supplies the card that is dragged
    // later on.
    Board b({ { { { "done card", std::nullopt, true }, { "  ", std::nullopt, true }, { long_text, "a detail" } }, "A" },
                { cards({ "x" }), "B" } },
        std::nullopt, true);
    Theme const& t = b.screen.theme;
    auto const& out = b.frame();
    std::optional<Text> done = text_of(out, "done card"), blank = text_of(out, "  "),
                        long_card = text_of(out, long_text);
    ASSERT_TRUE(done && blank && long_card);
    auto const& format = done->galley->job.sections.at(0).format;
    EXPECT_EQ(format.color, t.text_faint);
    EXPECT_EQ(format.strikethrough.color, wendle_ui::theme::scaled(t.text_faint, 0.8f));
    EXPECT_EQ(blank->galley->job.sections.at(0).format.strikethrough.width, 0.0f);
    EXPECT_EQ(long_card->galley->rows.size(), 6u);
    EXPECT_TRUE(long_card->galley->elided);
    EXPECT_TRUE(text_of(out, "a detail"));
    ASSERT_TRUE(out.accessibility);
    auto const* node = out.accessibility->find({ ln::card_id(b.id, 0, 0).value });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->label, "done card");
    EXPECT_EQ(node->description, "done");

    // Without an add row the lanes are 36 shorter.
    float without = 0.0f;
    // Lanes are recognised by their corner radius of 12, which sets them apart from the cards.
    for (RectShape const& r : shapes_of<RectShape>(out))
        if (r.corner_radius.nw == 12.0f)
            without = r.rect.height();
    b.add = "New card";
    auto const& with = b.frame();
    for (RectShape const& r : shapes_of<RectShape>(with)) {
        if (r.corner_radius.nw == 12.0f) {
            EXPECT_FLOAT_EQ(r.rect.height(), without + 36.0f);
        }
    }
    // The add row is removed again so that the steps below run on the board as it was built.
    b.add.reset();

    // Events of one frame: lane by lane, each card's tick then click, a drop last.
    using gui::accessibility::ActionRequest;
    // Requests from assistive technology name their target, so several cards can be clicked in one
    // frame, which a single pointer can't do.
    auto ask = [&](Id id) { return ActionRequest { ActionRequest::Kind::Click, { id.value }, std::nullopt }; };
    Pos2 from = b.card(1, 0).center();
    b.frame({ moved(from), pressed(from) });
    b.frame({ moved(from + Vec2(0, 12)) });
    b.frame({ moved(b.card(0, 0).center() - Vec2(0, 2)) });
    // The requests are given out of order on purpose: card 2, the tick of card 1, card 0. The
    // result must follow the cards' order, and the move from the release comes after them although
    // the release is first in the input.
    b.frame({ released(b.card(0, 0).center() - Vec2(0, 2)), ask(ln::card_id(b.id, 0, 2)),
        ask(gui::id::child(ln::card_id(b.id, 0, 1), "tick")), ask(ln::card_id(b.id, 0, 0)) });
    std::vector<LaneEvent> const want
        = { ln::Click { 0, 0 }, ln::Tick { 0, 1 }, ln::Click { 0, 2 }, ln::Move { 1, 0, 0, 0 } };
    EXPECT_EQ(b.events, want);
}

TEST(Lanes, AddingCards)
{
    Board b({ { cards({ "one" }), "A" } }, "New card");
    auto const& closed = b.frame();
    std::optional<Text> label = text_of(closed, "Add a card");
    ASSERT_TRUE(label);
    Pos2 button = label->pos + label->galley->size() / 2.0f;
    // The id under which the board keeps this lane's text field. Both the focus and the typed text
    // are reached through it.
    Id field = ln::add_id(b.id, 0);
    b.frame({ moved(button), pressed(button) });
    b.frame({ released(button) });
    // One more frame lets the newly opened field take the focus before it is checked.
    b.frame();
    EXPECT_TRUE(gui::has_focus(b.screen.ctx(), field));
    EXPECT_FALSE(text_of(b.frame(), "Add a card")) << "the field is open";

    struct Step {
        char const* typed;
        std::vector<LaneEvent> want;
    };
    // The steps depend on their order: the second can type without another click because a
    // confirmed card leaves the field focused and empty. The first loses its surrounding spaces,
    // and the second, being blank, adds nothing.
    for (Step const& step : { Step { "  milk  ", { ln::Add { 0, "milk" } } }, Step { "   ", {} } }) {
        b.frame({ gui::input::TextEvent { step.typed } });
        b.frame({ key(gui::Key::Enter) });
        EXPECT_EQ(b.events, step.want) << step.typed;
        b.frame();
        // A confirmed card keeps the field focused for the next; Enter on
        // blanks leaves the field, which stays open holding them.
        EXPECT_EQ(gui::has_focus(b.screen.ctx(), field), !step.want.empty()) << step.typed;
        EXPECT_FALSE(text_of(b.frame(), "Add a card")) << step.typed;
    }
    // The draft is written straight into the field's memory. The click that follows is away from
    // the board and takes the focus, yet the text that was started must not be lost.
    gui::memory_of(b.screen.ctx()).insert_temp<std::string>(field, "half");
    b.frame({ moved({ 900, 700 }), pressed({ 900, 700 }) });
    b.frame({ released({ 900, 700 }) });
    b.frame();
    EXPECT_FALSE(gui::has_focus(b.screen.ctx(), field));
    EXPECT_FALSE(text_of(b.frame(), "Add a card")) << "a filled field stays open";
    // With the focus already gone, emptying the draft is the one thing left that decides whether
    // the field closes and the button returns.
    gui::memory_of(b.screen.ctx()).insert_temp<std::string>(field, "");
    b.frame();
    EXPECT_TRUE(text_of(b.frame(), "Add a card")) << "an empty, unfocused field closes";
}

} // namespace content_tests
