// Note lines laid out rendered and as source: shown text, maps, widgets,
// side texts and measures.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "wendle_editor/layout/check.hpp"
#include "wendle_editor/layout/fixture.hpp"
#include "wendle_ui/theme/color.hpp"

namespace line_hiding_tests {

using namespace wendle_editor::layout;
using namespace wendle_editor::layout::testing;
namespace md = wendle_core::markdown;
using gui::Color32;
using md::Style;

// The text as laid out, after markup has been hidden and replacements put in, which may differ
// from the source line.
std::string shown(LineLayout const& l)
{
    return l.text->job.text;
}

/// The section of the shown text that holds `piece`.
gui::galley::LayoutSection const& section_of(LineLayout const& l, std::string_view piece)
{
    auto const& job = l.text->job;
    std::size_t const at = job.text.find(piece);
    // Picks the section in which the piece begins; the piece may run on into the next one. Ranges
    // are half open, so a piece at a border belongs to the later section.
    for (auto const& s : job.sections)
        if (at != std::string::npos && s.byte_begin <= at && at < s.byte_end)
            return s;
    // Records a failure without stopping. A function that returns a reference has to return
    // something, so the first section stands in and the remaining checks still run.
    ADD_FAILURE() << "no section holds \"" << piece << "\" in \"" << job.text << "\"";
    return job.sections.front();
}

// One line to lay out and what must come of it. The runner parses the text, applies tweak, lays
// out the line, checks its maps and then calls check.
struct Case {
    char const* name;
    std::string text;
    // Counted from 0. It may lie past the end of the text, as one case does on purpose, but not
    // together with a tweak, which needs a parsed line.
    std::size_t line;
    // True lays the line out as read, with markup hidden; false lays it out as source, the way it
    // looks with the caret on it.
    bool concealed;
    // Byte ranges of the source line that stay hidden even when concealed is false.
    std::vector<md::ByteRange> hidden = {};
    /// Replaces the parse of the case's line, for spans the parser does not make.
    std::function<void(md::LineInfo&)> tweak = {};
    // Is given the scale because some measures grow with it and others do not; each check spells
    // out which.
    std::function<void(LineLayout const&, Frame&, float scale)> check = {};
};

// The width handed to the layouter. Expected positions at the right edge and centred indents are
// counted from it.
constexpr float WIDTH = 600.0f;

/// The middle of the first row, where widgets are centred.
float mid_of(LineLayout const& l)
{
    return l.text->rows.front().rect.center().y;
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    out.push_back({ "a concealed highlight shows its letters on the highlight colour", "x\n==abcd==", 1, true, {}, {},
        [](LineLayout const& l, Frame& f, float) {
            EXPECT_EQ(shown(l), "abcd");
            EXPECT_EQ(section_of(l, "abcd").format.background, f.theme.highlight_bg);
            ASSERT_TRUE(l.col_map);
            // One entry for each source position and one past the end. The two opening marks share
            // 0 with the 'a' at position 2, and the closing marks all give 4, the end of the shown
            // text.
            EXPECT_EQ(l.col_map->to_shown, (std::vector<std::uint32_t> { 0, 0, 0, 1, 2, 3, 4, 4, 4 }));
            // The way back: shown 0 is source 2, where the 'a' stands. The end of the shown text
            // goes to 8, the end of the line, and not to 6 before the closing marks.
            EXPECT_EQ(l.col_map->to_source, (std::vector<std::uint32_t> { 2, 3, 4, 5, 8 }));
        } });
    out.push_back({ "with the caret on it every char shows and there is no map", "x\n==abcd==", 1, false, {}, {},
        [](LineLayout const& l, Frame& f, float) {
            EXPECT_EQ(shown(l), "==abcd==");
            // Nothing is hidden, so shown and source positions are equal and the map is left out.
            // Callers have to take a missing map as one to one.
            EXPECT_FALSE(l.col_map);
            EXPECT_EQ(l.text->job.sections.front().format.color, f.theme.text_faint);
        } });
    out.push_back({ "a wiki link shows its alias", "x\n[[a|b]] and [[plain]]", 1, true, {}, {},
        [](LineLayout const& l, Frame&, float) { EXPECT_EQ(shown(l), "b and plain"); } });
    // The span is marked as a wiki link with no markup spans in it, so hiding "a|" has to come
    // from the layout itself. Positions 0 to 2 all land before the 'b'.
    out.push_back({ "a wiki span hides its target up to the bar", "x\na|b", 1, true, {},
        [](md::LineInfo& info) {
            info.spans = { { 0, 3, Style(Style::WIKI) } };
        },
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "b");
            EXPECT_EQ(l.col_map->to_shown, (std::vector<std::uint32_t> { 0, 0, 0, 1 }));
        } });
    // Describes "x:abcd:y" by hand: a mark over bytes 1 to 7 with its inside at 2 to 6. The inside
    // is split into two spans, plain and strong, to show that a replacement goes in once and not
    // once for each span.
    auto replaced = [](md::LineInfo& info) {
        info.spans = { { 0, 1, Style() }, { 1, 2, Style(Style::MARKUP) }, { 2, 4, Style(Style::LOOK) },
            { 4, 6, Style(Style::LOOK | Style::STRONG) }, { 6, 7, Style(Style::MARKUP) }, { 7, 8, Style() } };
        md::syntax::Mark mark;
        mark.start = 1;
        mark.end = 7;
        mark.inner_start = 2;
        mark.inner_end = 6;
        mark.replacement = std::make_shared<std::string const>("\u263A!");
        auto look = std::make_shared<md::syntax::Look>();
        look->mono = true;
        look->background = "#336699";
        mark.look = look;
        info.marks = { mark };
    };
    out.push_back({ "a mark's replacement goes in once, with a code fill", "x\nx:abcd:y", 1, true, {}, replaced,
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "x\u263A!y");
            // "x", the replacement and "y". A second copy for the strong span would make a fourth
            // section.
            EXPECT_EQ(l.text->job.sections.size(), 3u);
            // The shown text has four chars, the replacement being chars 1 and 2. Source positions
            // up to 3 land before it and positions 4 to 7 after it, so no source position leads
            // into its middle.
            EXPECT_EQ(l.col_map->to_shown, (std::vector<std::uint32_t> { 0, 1, 1, 1, 3, 3, 3, 3, 4 }));
            // Both chars of the replacement lead to 2, the start of the mark's inside. After it
            // comes 7, where "y" stands, and then 8, the end.
            EXPECT_EQ(l.col_map->to_source, (std::vector<std::uint32_t> { 0, 2, 2, 7, 8 }));
            ASSERT_EQ(l.code_fills.size(), 1u);
            // Pairs the fill's colour with the index of the section it belongs to: 1, the
            // replacement, between "x" at 0 and "y" at 2.
            EXPECT_EQ(l.code_fills[0], std::make_pair(*wendle_ui::theme::parse_color("#336699"), std::size_t { 1 }));
        } });
    // The same mark as above with markup shown: the source letters stay, but the look's monospace
    // font still applies to them.
    out.push_back({ "with markup shown the replacement is not used", "x\nx:abcd:y", 1, false, {}, replaced,
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "x:abcd:y");
            EXPECT_TRUE(l.code_fills.empty());
            EXPECT_EQ(section_of(l, "abcd").format.font_id.family, gui::FontFamily::monospace()) << "the look applies";
        } });
    out.push_back({ "a footnote run is followed by a gap", "x\na1b", 1, true, {},
        [](md::LineInfo& info) {
            info.spans = { { 0, 1, Style() }, { 1, 2, Style(Style::FOOTNOTE) }, { 2, 3, Style() } };
        },
        [](LineLayout const& l, Frame&, float scale) {
            // The gap belongs to the section after the footnote, as its leading space, and not to
            // the footnote's own section.
            EXPECT_FLOAT_EQ(section_of(l, "b").leading_space, 6.0f * scale);
            EXPECT_EQ(section_of(l, "1").leading_space, 0.0f);
        } });
    // Here the parser makes the spans. The reference shows as "1" directly after the word, and the
    // text after it keeps only its own space.
    out.push_back({ "a footnote reference, which is a link, gets no gap", "x\nNote[^1] after", 1, true, {}, {},
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "Note1 after");
            EXPECT_EQ(section_of(l, " after").leading_space, 0.0f);
        } });
    out.push_back({ "a concealed task leaves room for its box", "x\n- [x] done", 1, true, {}, {},
        [](LineLayout const& l, Frame&, float scale) {
            EXPECT_EQ(shown(l), "done");
            // The room before the text grows with the scale, 26 and then 39, while the box drawn
            // in it stays 15 wide and centred at about x 8.
            EXPECT_FLOAT_EQ(l.text->job.sections.front().leading_space, 26.0f * scale);
            // Gives null both when there is no widget and when it is of another kind, so the
            // assertion below covers both before anything is read from it.
            auto const* task = l.widget ? std::get_if<widget::Task>(&*l.widget) : nullptr;
            ASSERT_TRUE(task);
            EXPECT_TRUE(task->checked);
            EXPECT_FLOAT_EQ(task->rect.width(), 15.0f);
            EXPECT_NEAR(task->rect.center().x, 8.0f, 0.5f);
            EXPECT_FLOAT_EQ(task->rect.center().y, mid_of(l));
        } });
    out.push_back(
        { "a concealed bullet item", "x\n- bullet", 1, true, {}, {}, [](LineLayout const& l, Frame&, float scale) {
             EXPECT_EQ(shown(l), "bullet");
             // The same plan as for tasks with less room: 18 times the scale before the text, and
             // a dot that stays near x 6 at either scale.
             EXPECT_FLOAT_EQ(l.text->job.sections.front().leading_space, 18.0f * scale);
             auto const* bullet = l.widget ? std::get_if<widget::Bullet>(&*l.widget) : nullptr;
             ASSERT_TRUE(bullet);
             EXPECT_NEAR(bullet->center.x, 6.0f, 0.5f);
             EXPECT_FLOAT_EQ(bullet->center.y, mid_of(l));
         } });
    // The number is content the reader needs, so it stays in the text, and no widget is drawn in
    // its place.
    out.push_back(
        { "an ordered item keeps its number", "x\n1. one", 1, true, {}, {}, [](LineLayout const& l, Frame&, float) {
             EXPECT_EQ(shown(l), "1. one");
             EXPECT_FALSE(l.widget);
         } });
    // As source the marker itself is shown, so a widget would draw the box a second time.
    out.push_back({ "a list item under the caret keeps its marker", "x\n- [ ] task", 1, false, {}, {},
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "- [ ] task");
            EXPECT_FALSE(l.widget);
        } });
    out.push_back({ "a callout title is strong in its colour with icon and chevron", "x\n> [!warning]- Mind it", 1,
        true, {}, {}, [](LineLayout const& l, Frame& f, float scale) {
            EXPECT_EQ(shown(l), "Mind it");
            auto const& s = section_of(l, "Mind it");
            EXPECT_EQ(s.format.color, f.theme.callout_warning);
            EXPECT_GE(s.format.weight, 680.0f);
            EXPECT_FLOAT_EQ(l.text->job.sections.front().leading_space, 26.0f * scale);
            auto const* c = l.widget ? std::get_if<widget::Callout>(&*l.widget) : nullptr;
            ASSERT_TRUE(c);
            EXPECT_EQ(c->kind, static_cast<std::uint8_t>(md::Callout::Warning));
            // 9 at scale 1 and 15.5 at scale 1.5, inside the room of 26 or 39 kept before the
            // title.
            EXPECT_FLOAT_EQ(c->icon.x, 13.0f * scale - 4.0f);
            EXPECT_FLOAT_EQ(c->icon.y, mid_of(l));
            // Counted from the right edge of the column, 600 - 12 = 588, at both scales.
            EXPECT_FLOAT_EQ(c->chevron.x, WIDTH - 12.0f);
            EXPECT_TRUE(c->foldable);
            // Empty because the note supplies a title of its own; the next case is the opposite.
            EXPECT_FALSE(c->title);
        } });
    out.push_back({ "a callout without a title or fold marker", "x\n> [!tip]", 1, true, {}, {},
        [](LineLayout const& l, Frame&, float) {
            auto const* c = l.widget ? std::get_if<widget::Callout>(&*l.widget) : nullptr;
            ASSERT_TRUE(c);
            EXPECT_TRUE(c->title) << "the painter writes the kind's name";
            EXPECT_FALSE(c->foldable);
        } });
    // The source is shown in full, so icon and title are not needed, but folding has to stay
    // within reach. The line therefore carries a Fold widget, with its chevron at the same x as in
    // the concealed title.
    out.push_back({ "a foldable callout under the caret gets a fold chevron", "x\n> [!note]+ Open", 1, false, {}, {},
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "> [!note]+ Open");
            auto const* fold = l.widget ? std::get_if<widget::Fold>(&*l.widget) : nullptr;
            ASSERT_TRUE(fold);
            EXPECT_FLOAT_EQ(fold->center.x, WIDTH - 12.0f);
            EXPECT_FLOAT_EQ(fold->center.y, mid_of(l));
        } });
    out.push_back(
        { "an empty heading says which it is", "x\n## ", 1, true, {}, {}, [](LineLayout const& l, Frame& f, float) {
             EXPECT_EQ(shown(l), "");
             // With its marks hidden the line shows nothing at all. The label is kept as a side
             // text, apart from the line's own text, so it does not enter the maps.
             ASSERT_TRUE(l.side_text);
             EXPECT_EQ(l.side_text->job.text, "Heading 2");
             EXPECT_EQ(l.side_text->job.sections.front().format.color, f.theme.text_faint);
             EXPECT_EQ(l.top, 14.0f);
         } });
    out.push_back({ "the same heading as source gets its label after a space", "x\n##", 1, false, {}, {},
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "##");
            ASSERT_TRUE(l.side_text);
            // The leading space keeps the label off the "##" it follows; in the concealed case
            // nothing stands before it.
            EXPECT_EQ(l.side_text->job.text, " Heading 2");
        } });
    out.push_back({ "an alignment fence's end shows its word first", "::: center\ncentered\n:::", 2, true, {}, {},
        [](LineLayout const& l, Frame& f, float scale) {
            EXPECT_EQ(shown(l), ":::");
            EXPECT_EQ(l.role & 0xFF, 16);
            ASSERT_TRUE(l.side_text);
            EXPECT_EQ(l.side_text->job.text, "center");
            // 0.78 of the body size of 16: 12.48 at scale 1.
            EXPECT_FLOAT_EQ(l.side_text->job.sections.front().format.font_id.size, 16.0f * scale * 0.78f);
            EXPECT_EQ(l.text->job.sections.front().format.color, f.theme.text_faint);
            float const content = l.text->size().x + l.side_text->size().x;
            // Word and fence are centred as one piece, and the indent says where the fence starts,
            // so the word's width is added. If the two took 70 together and the word 45, this
            // would give 530 / 2 + 45 = 310.
            EXPECT_FLOAT_EQ(l.indent, std::round(WIDTH - content) / 2.0f + l.side_text->size().x);
        } });
    out.push_back({ "a centred line is shifted by half the room left", "::: center\ncentered\n:::", 1, true, {}, {},
        [](LineLayout const& l, Frame&, float) {
            // The room left is rounded first and halved afterwards, so the indent can end in a
            // half: 542.7 becomes 543 and then 271.5.
            EXPECT_FLOAT_EQ(l.indent, std::round(WIDTH - l.text->size().x) / 2.0f);
        } });
    out.push_back({ "a quote three deep is indented", "> > > deep", 0, true, {}, {},
        [](LineLayout const& l, Frame&, float scale) {
            EXPECT_EQ(shown(l), "deep");
            EXPECT_FLOAT_EQ(l.indent, 40.0f * scale);
            // The wrap width loses exactly what the indent adds, so the text still ends at the
            // column's right edge.
            EXPECT_FLOAT_EQ(l.text->job.wrap.max_width, WIDTH - 40.0f * scale);
        } });
    // Inside quotes and callouts, blocks look as they do outside them; the
    // line stays a quote's line, whose bar the frame paints.
    out.push_back({ "a heading in a quote has its heading's size and weight", "> ### Title\n### Title", 0, true, {}, {},
        [](LineLayout const& l, Frame&, float scale) {
            EXPECT_EQ(shown(l), "Title");
            // The line keeps the quote's kind, by which its bar is painted, although its font is
            // that of a level 3 heading.
            EXPECT_EQ(l.kind, 2);
            EXPECT_FLOAT_EQ(section_of(l, "Title").format.font_id.size, 20.0f * scale);
            EXPECT_FLOAT_EQ(section_of(l, "Title").format.weight, 650.0f);
        } });
    out.push_back({ "an item in a callout gets its bullet", "> [!note] A\n> - item", 1, true, {}, {},
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "item");
            ASSERT_TRUE(l.widget);
            EXPECT_TRUE(std::holds_alternative<widget::Bullet>(*l.widget));
        } });
    // Inside a fence the stars are code and not markup, so they stay although the line is
    // concealed; only the quote's mark is hidden.
    out.push_back({ "a code line in a quote is in the code font", "> ```\n> **code**\n> ```", 1, true, {}, {},
        [](LineLayout const& l, Frame&, float scale) {
            EXPECT_EQ(shown(l), "**code**");
            EXPECT_EQ(section_of(l, "code").format.font_id.family, gui::FontFamily::monospace());
            EXPECT_FLOAT_EQ(section_of(l, "code").format.font_id.size, 14.0f * scale);
        } });
    // The inset replaces the heading's own gap and does not add to it: 44, at both scales.
    out.push_back({ "line 0 takes the top inset, even a heading", "# Title\n#### Four", 0, true, {}, {},
        [](LineLayout const& l, Frame&, float) { EXPECT_EQ(l.top, 44.0f); } });
    out.push_back({ "a deep heading gets the small gap", "# Title\n#### Four", 1, true, {}, {},
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(l.top, 8.0f);
            EXPECT_EQ(l.kind, 1);
            EXPECT_EQ(l.level, 4);
        } });
    // Hiding the markup would leave an empty row with nothing to see or click, so the layout falls
    // back to the source, and with nothing hidden there is no map. The tweak marks both chars as
    // markup.
    out.push_back({ "a paragraph of nothing but markup shows as source", "x\n**", 1, true, {},
        [](md::LineInfo& info) {
            info.spans = { { 0, 2, Style(Style::MARKUP) } };
        },
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "**");
            EXPECT_FALSE(l.col_map);
        } });
    out.push_back({ "a line past the parse is empty body text", "x", 7, true, {}, {},
        [](LineLayout const& l, Frame&, float scale) {
            EXPECT_EQ(shown(l), "");
            EXPECT_EQ(l.kind, 0);
            EXPECT_FLOAT_EQ(l.text_height, 16.0f * scale * 1.65f);
        } });
    // The opening tag takes bytes 0 to 24, the word 24 to 27 and the closing tag 27 to 34. The
    // ranges hide both tags although the line is laid out as source.
    out.push_back({ "colour tags stay hidden on the caret's line", "x\n<span style=\"color:red\">red</span> text", 1,
        false, { { 0, 24 }, { 27, 34 } }, {}, [](LineLayout const& l, Frame& f, float) {
            EXPECT_EQ(shown(l), "red text");
            EXPECT_EQ(section_of(l, "red").format.color, *wendle_ui::theme::named_color("red"));
            ASSERT_TRUE(l.col_map);
            // The caret before the first shown letter belongs after the opening tag, at source
            // position 24 and not at 0.
            EXPECT_EQ(l.col_map->to_source.front(), 24u);
            (void)f;
        } });
    // The same rule as inside a quote: the stars of a code line are content, so concealing takes
    // nothing away.
    out.push_back({ "a fenced code line keeps its source when concealed", "```\n**code**\n```", 1, true, {}, {},
        [](LineLayout const& l, Frame&, float) {
            EXPECT_EQ(shown(l), "**code**");
            EXPECT_EQ(l.text->job.sections.front().format.font_id.family, gui::FontFamily::monospace());
        } });
    return out;
}

TEST(LineHiding, EachKindOfLineLaysOutAsItShows)
{
    // Two scales, so that a measure which should grow but does not, or the other way round, fails
    // at 1.5 even if it passes at 1.
    for (float scale : { 1.0f, 1.5f }) {
        Frame frame;
        Layouter const lay = frame.layouter(scale, WIDTH);
        for (Case const& c : cases()) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            // Not const, because a tweak edits the parsed line. That has to happen after the
            // parse, which would overwrite it, and before the layout, which reads it.
            Note note(c.text);
            if (c.tweak)
                c.tweak(note.lines.at(c.line));
            LineLayout const l = lay.line_hiding(note.rope, note.lines, c.line, c.concealed, c.hidden);
            // For the case past the end there is no line to read, so its source counts as empty,
            // both here and in the call below.
            std::string const source = c.line < note.rope.len_lines() ? note.rope.line_text(c.line) : "";
            expect_sound(l, c.line < note.lines.size() ? source : "", c.name);
            c.check(l, frame, scale);
        }
    }
}

// Holds one note with many kinds of line to the general rules, in both modes, without saying what
// each line should look like.
TEST(LineHiding, EveryLineOfANoteHasSoundMapsAndMeasures)
{
    // The accented and the Japanese letters take two and three bytes each, so a map counted in
    // bytes instead of chars would have the wrong length.
    std::string const text = "# Title\n"
                             "Some **bold**, *it*, `code`, ~~gone~~, ==mark==, [[a|b]], [x](http://e.com), "
                             "http://bare.com and a long tail of words that wraps onto the next row of the column\n"
                             "- [ ] task\n"
                             "- bullet\n"
                             "1. one\n"
                             "> [!note]- Title here\n"
                             "> body with \u00e9t\u00e9 and \u65e5\u672c\n"
                             "## \n"
                             "Footnote[^1] after\n"
                             "<span style=\"color:red\">red</span> text\n"
                             "::: center\n"
                             "centered\n"
                             ":::\n"
                             "$x^2$ math\n"
                             "```\n"
                             "code\n"
                             "```\n"
                             "| a | b |\n"
                             "|---|---|\n"
                             "| 1 | 2 |\n";
    Note const note(text);
    Frame frame;
    // Narrow on purpose: at 320 wide and scale 1.25 the long second line has to wrap, so the maps
    // and measures are also checked on more than one row.
    Layouter const lay = frame.layouter(1.25f, 320.0f);
    for (bool concealed : { true, false }) {
        for (std::size_t line = 0; line < note.lines.size(); ++line) {
            std::string const what = "line " + std::to_string(line) + (concealed ? " concealed" : " as source");
            LineLayout const l = lay.line_hiding(note.rope, note.lines, line, concealed, {});
            // A concealed table's separator row takes no room.
            bool const separator = concealed && note.lines[line].kind == md::LineKind::Table
                && md::table::is_separator(note.rope.line_text(line));
            if (separator) {
                // A row without height would fail the checks below, which ask for a text height
                // above 0, so it is checked here and then left.
                EXPECT_EQ(l.height(), 0.0f) << what;
                continue;
            }
            expect_sound(l, note.rope.line_text(line), what);
            EXPECT_GT(l.text_height, 0.0f) << what;
            EXPECT_GE(l.shift_y, 0.0f) << what;
            // The full height holds the text and whatever gaps stand around it, so it can equal
            // the text's height but not fall below it.
            EXPECT_GE(l.height(), l.text_height) << what;
        }
    }
}

} // namespace line_hiding_tests
