/*
 * Parses short and generated Markdown texts and compares the event stream, printed as text by
 * describe_all, or the HTML rendered from it, with what is expected. Three helpers take a text
 * through different paths: events_of parses it in one call, held_events_of does so with a
 * broken-link callback set, and streamed_events_of gathers the batches that parse_into hands out.
 * The early-block tests require the same description from all three. Descriptions are plain
 * strings, so they outlive the parser and can be compared after it has been reused or destroyed.
 */
#include "commonmark/describe.hpp"
#include "commonmark/html.hpp"
#include "commonmark/parser.hpp"
#include "commonmark/spec_support.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include <algorithm>
#include <random>

namespace events_tests {

using commonmark::EventKind;
using commonmark::LinkType;
using commonmark::Options;

struct Case {
    // Becomes part of the GoogleTest test name, so it may hold only letters, digits and
    // underscores and must differ from the other rows' names.
    char const* name;
    char const* input;
    // One line per event: a plus for a start, a minus for an end, no sign for an event that stands
    // alone. The quoted part is the source range, with line breaks and tabs shown as escapes but
    // backslashes and quotes left as they are. text= appears where the text differs from that
    // source, as for a code span, whose backticks are in the range only.
    char const* expected;
};

std::string events_of(std::string_view input, Options options = Options::all())
{
    commonmark::Parser parser(options);
    return commonmark_test::describe_all(parser.parse(input).events, input);
}

class EventRanges : public ::testing::TestWithParam<Case> { };

TEST_P(EventRanges, CoverTheirSource)
{
    EXPECT_EQ(events_of(GetParam().input), GetParam().expected) << GetParam().input;
}

// A range is one unbroken stretch of input, so the link over two quoted lines includes the "> " of
// the second line. In the tab row the list item takes 2 columns and indented code 4 more, so 6 of
// the 8 columns covered by the two tabs are used up. The second tab is then half consumed: the
// range still begins at that tab, while the text begins with the 2 columns left over, written as
// spaces.
const Case CASES[] = {
    { "lazy_quote_and_multiline_link", "> [a\n> b](c)\nlazy *x\ny*",
        "+BlockQuote \"> [a\\n> b](c)\\nlazy *x\\ny*\"\n"
        "+Paragraph \"[a\\n> b](c)\\nlazy *x\\ny*\"\n"
        "+Link \"[a\\n> b](c)\" inline dest=\"c\"\n"
        "Text \"a\"\nSoftBreak \"\\n\"\nText \"b\"\n-Link \"[a\\n> b](c)\"\n"
        "SoftBreak \"\\n\"\nText \"lazy \"\n"
        "+Emphasis \"*x\\ny*\"\nText \"x\"\nSoftBreak \"\\n\"\nText \"y\"\n-Emphasis \"*x\\ny*\"\n"
        "-Paragraph \"[a\\n> b](c)\\nlazy *x\\ny*\"\n"
        "-BlockQuote \"> [a\\n> b](c)\\nlazy *x\\ny*\"\n" },
    { "escapes_entities_and_breaks", "\\#no &amp; `c` \\\nx  \ny",
        "+Paragraph \"\\#no &amp; `c` \\\\nx  \\ny\"\n"
        "Text \"#\"\nText \"no \"\nText \"&amp;\" text=\"&\"\nText \" \"\nCode \"`c`\" text=\"c\"\n"
        "Text \" \"\nHardBreak \"\\\\n\"\nText \"x\"\nHardBreak \"  \\n\"\nText \"y\"\n"
        "-Paragraph \"\\#no &amp; `c` \\\\nx  \\ny\"\n" },
    { "headings", "# Title #\n\nSetext\n===\n",
        "+Heading \"# Title #\\n\" level=1\nText \"Title\"\n-Heading \"# Title #\\n\"\n"
        "+Heading \"Setext\\n===\\n\" level=1 setext\nText \"Setext\"\n-Heading \"Setext\\n===\\n\"\n" },
    { "code_blocks", "```py\nx\n```\n\n    ind\n",
        "+CodeBlock \"```py\\nx\\n```\\n\" fenced info=\"py\"\nText \"x\\n\"\n-CodeBlock \"```py\\nx\\n```\\n\"\n"
        "+CodeBlock \"ind\\n\" indented\nText \"ind\\n\"\n-CodeBlock \"ind\\n\"\n" },
    { "partly_used_tab_keeps_pointing_at_the_tab", "- foo\n\n\t\tbar\n",
        "+List \"- foo\\n\\n\\t\\tbar\\n\" loose\n+Item \"- foo\\n\\n\\t\\tbar\\n\"\n"
        "+Paragraph \"foo\\n\"\nText \"foo\"\n-Paragraph \"foo\\n\"\n"
        "+CodeBlock \"\\tbar\\n\" indented\nText \"\\tbar\\n\" text=\"  bar\\n\"\n-CodeBlock \"\\tbar\\n\"\n"
        "-Item \"- foo\\n\\n\\t\\tbar\\n\"\n-List \"- foo\\n\\n\\t\\tbar\\n\"\n" },
    { "html_block_one_event_per_line", "<div>\nhi\n</div>\n",
        "+HtmlBlock \"<div>\\nhi\\n</div>\\n\"\nHtml \"<div>\\n\"\nHtml \"hi\\n\"\nHtml \"</div>\\n\"\n"
        "-HtmlBlock \"<div>\\nhi\\n</div>\\n\"\n" },
    { "task_items_start_at_their_marker", "- [x] done\n- [ ] todo",
        "+List \"- [x] done\\n- [ ] todo\" tight\n+Item \"- [x] done\\n\"\n+Paragraph \"[x] done\\n\"\n"
        "TaskMarker \"[x]\" checked\nText \"done\"\n-Paragraph \"[x] done\\n\"\n-Item \"- [x] done\\n\"\n"
        "+Item \"- [ ] todo\"\n+Paragraph \"[ ] todo\"\nTaskMarker \"[ ]\" unchecked\nText \"todo\"\n"
        "-Paragraph \"[ ] todo\"\n-Item \"- [ ] todo\"\n-List \"- [x] done\\n- [ ] todo\"\n" },
    { "reference_kinds", "[x][ref] [y][] [ref]\n\n[ref]: <d e> \"T\"\n[y]: /y",
        "+Paragraph \"[x][ref] [y][] [ref]\\n\"\n"
        "+Link \"[x][ref]\" reference dest=\"d e\" title=\"T\"\nText \"x\"\n-Link \"[x][ref]\"\nText \" \"\n"
        "+Link \"[y][]\" collapsed dest=\"/y\"\nText \"y\"\n-Link \"[y][]\"\nText \" \"\n"
        "+Link \"[ref]\" shortcut dest=\"d e\" title=\"T\"\nText \"ref\"\n-Link \"[ref]\"\n"
        "-Paragraph \"[x][ref] [y][] [ref]\\n\"\n" },
    { "inline_destinations_resolved", "[a](b.md) [a](<n b.md>) ![p](b\\_c &quot;t&quot;)",
        "+Paragraph \"[a](b.md) [a](<n b.md>) ![p](b\\_c &quot;t&quot;)\"\n"
        "+Link \"[a](b.md)\" inline dest=\"b.md\"\nText \"a\"\n-Link \"[a](b.md)\"\nText \" \"\n"
        "+Link \"[a](<n b.md>)\" inline dest=\"n b.md\"\nText \"a\"\n-Link \"[a](<n b.md>)\"\nText \" \"\n"
        "Text \"![\"\nText \"p\"\nText \"]\"\nText \"(b\"\nText \"_\"\nText \"c \"\n"
        "Text \"&quot;\" text=\"\"\"\nText \"t\"\nText \"&quot;\" text=\"\"\"\nText \")\"\n"
        "-Paragraph \"[a](b.md) [a](<n b.md>) ![p](b\\_c &quot;t&quot;)\"\n" },
    { "autolinks", "<http://a.b/c> <me@x.org>",
        "+Paragraph \"<http://a.b/c> <me@x.org>\"\n"
        "+Link \"<http://a.b/c>\" autolink dest=\"http://a.b/c\"\nText \"http://a.b/c\"\n-Link \"<http://a.b/c>\"\n"
        "Text \" \"\n+Link \"<me@x.org>\" email dest=\"me@x.org\"\nText \"me@x.org\"\n-Link \"<me@x.org>\"\n"
        "-Paragraph \"<http://a.b/c> <me@x.org>\"\n" },
    { "wiki_links_before_brackets", "[[ Note #Part | Shown ]] [[a]](b) ![[p.png|300]] [[x\ny]]",
        "+Paragraph \"[[ Note #Part | Shown ]] [[a]](b) ![[p.png|300]] [[x\\ny]]\"\n"
        "+Link \"[[ Note #Part | Shown ]]\" wiki dest=\" Note #Part \"\nText \" Shown \"\n"
        "-Link \"[[ Note #Part | Shown ]]\"\nText \" \"\n"
        "+Link \"[[a]]\" wiki dest=\"a\"\nText \"a\"\n-Link \"[[a]]\"\nText \"(b) \"\n"
        "+Image \"![[p.png|300]]\" wiki dest=\"p.png\"\nText \"300\"\n-Image \"![[p.png|300]]\"\nText \" \"\n"
        "Text \"[\"\nText \"[\"\nText \"x\"\nSoftBreak \"\\n\"\nText \"y\"\nText \"]\"\nText \"]\"\n"
        "-Paragraph \"[[ Note #Part | Shown ]] [[a]](b) ![[p.png|300]] [[x\\ny]]\"\n" },
    { "math_like_code_spans", "$5 and $6 $$$$ see $$a$$ \\$x$",
        "+Paragraph \"$5 and $6 $$$$ see $$a$$ \\$x$\"\n"
        "InlineMath \"$5 and $\" text=\"5 and \"\nText \"6 \"\nDisplayMath \"$$$$\" text=\"\"\nText \" see \"\n"
        "DisplayMath \"$$a$$\" text=\"a\"\nText \" \"\nText \"$\"\nText \"x\"\nText \"$\"\n"
        "-Paragraph \"$5 and $6 $$$$ see $$a$$ \\$x$\"\n" },
    { "math_wins_over_emphasis_and_code_wins_over_math", "*$a*$ `$b` $",
        "+Paragraph \"*$a*$ `$b` $\"\nText \"*\"\nInlineMath \"$a*$\" text=\"a*\"\nText \" \"\n"
        "Code \"`$b`\" text=\"$b\"\nText \" \"\nText \"$\"\n-Paragraph \"*$a*$ `$b` $\"\n" },
    { "footnotes", "a[^1] [^a b]\n\n[^1]: note",
        "+Paragraph \"a[^1] [^a b]\\n\"\nText \"a\"\nFootnoteReference \"[^1]\" text=\"1\"\nText \" \"\n"
        "Text \"[\"\nText \"^a b\"\nText \"]\"\n-Paragraph \"a[^1] [^a b]\\n\"\n"
        "+FootnoteDefinition \"[^1]: note\" label=\"1\"\n+Paragraph \"note\"\nText \"note\"\n-Paragraph \"note\"\n"
        "-FootnoteDefinition \"[^1]: note\"\n" },
    { "strikethrough_one_or_two_tildes", "~~s~~ ~t~ ~~~u~~~",
        "+Paragraph \"~~s~~ ~t~ ~~~u~~~\"\n+Strikethrough \"~~s~~\"\nText \"s\"\n-Strikethrough \"~~s~~\"\n"
        "Text \" \"\n+Strikethrough \"~t~\"\nText \"t\"\n-Strikethrough \"~t~\"\nText \" \"\nText \"~~~\"\n"
        "Text \"u\"\nText \"~~~\"\n-Paragraph \"~~s~~ ~t~ ~~~u~~~\"\n" },
    { "table_cells_with_escaped_pipes", "| a | b\\|c |\n|:-|-:|\n| 1 |\n",
        "+Table \"| a | b\\|c |\\n|:-|-:|\\n| 1 |\\n\"\n+TableHead \"| a | b\\|c |\\n\"\n"
        "+TableRow \"| a | b\\|c |\\n\"\n+TableCell \"a\"\nText \"a\"\n-TableCell \"a\"\n"
        "+TableCell \"b\\|c\"\nText \"b\"\nText \"|c\"\n-TableCell \"b\\|c\"\n-TableRow \"| a | b\\|c |\\n\"\n"
        "-TableHead \"| a | b\\|c |\\n\"\n+TableRow \"| 1 |\\n\"\n+TableCell \"1\"\nText \"1\"\n-TableCell \"1\"\n"
        "+TableCell \"\"\n-TableCell \"\"\n-TableRow \"| 1 |\\n\"\n-Table \"| a | b\\|c |\\n|:-|-:|\\n| 1 |\\n\"\n" },
    { "crlf_line_endings", "a\r\nb\r\n\r\n***\r\n",
        "+Paragraph \"a\\r\\nb\\r\\n\"\nText \"a\"\nSoftBreak \"\\r\\n\"\nText \"b\"\n-Paragraph \"a\\r\\nb\\r\\n\"\n"
        "Rule \"***\\r\\n\"\n" },
};

// Without the name generator GoogleTest would number the cases by position, and a row inserted in
// the table would rename those below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventRanges, ::testing::ValuesIn(CASES), [](auto const& info) { return std::string(info.param.name); });

// Runs 12 parses, two for each of the six extensions, so a switch that needed another one, or that
// had an effect while off, would show up in the HTML.
TEST(Extensions, EachSwitchesOnByItself)
{
    struct Toggle {
        char const* input;
        Options options;
        char const* off_html;
        char const* on_html;
    };
    // All six start as default options, under which the off runs expect the extension syntax to be
    // read as ordinary Markdown; each then gets its single switch.
    Options tables, footnotes, strike, tasks, wiki, math;
    tables.tables = true;
    footnotes.footnotes = true;
    strike.strikethrough = true;
    tasks.task_lists = true;
    wiki.wiki_links = true;
    math.math = true;
    const Toggle toggles[] = {
        { "| a |\n|---|\n", tables, "<p>| a |\n|---|</p>\n",
            "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n</table>\n" },
        // Without footnotes "[^1]: n" is a link reference definition.
        { "x[^1]\n\n[^1]: n\n", footnotes, "<p>x<a href=\"n\">^1</a></p>\n",
            "<p>x<sup class=\"footnote-reference\"><a href=\"#1\">1</a></sup></p>\n<div class=\"footnote-definition\" "
            "id=\"1\"><sup class=\"footnote-definition-label\">1</sup>\n<p>n</p>\n</div>\n" },
        { "~~s~~\n", strike, "<p>~~s~~</p>\n", "<p><del>s</del></p>\n" },
        { "- [ ] t\n", tasks, "<ul>\n<li>[ ] t</li>\n</ul>\n",
            "<ul>\n<li><input disabled=\"\" type=\"checkbox\"> t</li>\n</ul>\n" },
        { "[[n|s]]\n", wiki, "<p>[[n|s]]</p>\n", "<p><a href=\"n\">s</a></p>\n" },
        { "$x<y$\n", math, "<p>$x&lt;y$</p>\n", "<p><span class=\"math math-inline\">x&lt;y</span></p>\n" },
    };
    for (Toggle const& toggle : toggles) {
        for (bool on : { false, true }) {
            // Options go in through the constructor, so each run needs its own parser.
            commonmark::Parser parser(on ? toggle.options : Options {});
            std::string html;
            // The parse result is a temporary that lasts until this statement ends, which is long
            // enough for the renderer to finish reading its events.
            commonmark::render_html(parser.parse(toggle.input).events, html);
            EXPECT_EQ(html, on ? toggle.on_html : toggle.off_html) << toggle.input << (on ? " (on)" : " (off)");
        }
    }
}

TEST(Definitions, AreListedWithRangesAndResolvedTexts)
{
    // The two labels differ only in case, so they name the same target. The first definition
    // spreads over three lines to show that its range spans them all.
    std::string input = "[Ref]:\n  /url\\_x\n  \"the &amp; title\"\n[ref]: /second\n\n[Ref]\n";
    commonmark::Parser parser;
    auto parsed = parser.parse(input);
    // Both definitions are listed, even though the second loses to the first. The assertion stops
    // the test before the indexing below could run past the end.
    ASSERT_EQ(parsed.definitions.size(), 2u);
    auto const& first = parsed.definitions[0];
    // The label keeps the spelling of the source, while destination and title have their escapes
    // and entities resolved.
    EXPECT_EQ(first.label, "Ref");
    EXPECT_EQ(first.destination, "/url_x");
    EXPECT_EQ(first.title, "the & title");
    // A range is half-open and counts bytes of the input. This one is 0 to 36, which leaves out
    // the line break after the title.
    EXPECT_EQ(input.substr(first.range.start, first.range.end - first.range.start),
        "[Ref]:\n  /url\\_x\n  \"the &amp; title\"");
    auto const& second = parsed.definitions[1];
    EXPECT_EQ(input.substr(second.range.start, second.range.end - second.range.start), "[ref]: /second");
    // The first definition of a label wins.
    auto link = std::find_if(
        parsed.events.begin(), parsed.events.end(), [](auto const& e) { return e.kind == EventKind::Start; });
    // find_if returns the end iterator when there is no start event, and that must not be advanced
    // or read.
    ASSERT_NE(link, parsed.events.end());
    // Definitions make no events, so the first start is the paragraph's and the event after it
    // belongs to the link.
    ++link;
    EXPECT_EQ(link->destination, "/url_x");
}

TEST(Definitions, LabelsMatchAfterCaseFoldingAndSpaceCollapsing)
{
    // Outer whitespace goes, each inner run of spaces, tabs and line breaks becomes one space, and
    // letters are case-folded.
    EXPECT_EQ(commonmark::normalize_label("  Foo \n\t BAR "), "foo bar");
    EXPECT_EQ(commonmark::normalize_label("\xe1\xba\x9e"), "ss"); // capital sharp s folds to "ss"
    commonmark::Parser parser;
    // Both labels normalize to "ss strasse": folding turns each sharp s, capital or small, into
    // two letters, and the two spaces shrink to one. Plain lower-casing would not make them equal.
    auto parsed = parser.parse("[\xe1\xba\x9e  Straße]\n\n[SS strasse]: /x\n");
    // The paragraph start is events[0], so the link is expected at index 1, which has to exist
    // before it is read.
    ASSERT_GE(parsed.events.size(), 2u);
    EXPECT_EQ(parsed.events[1].tag, commonmark::Tag::Link);
    EXPECT_EQ(parsed.events[1].destination, "/x");
}

TEST(BrokenLinks, CallbackSuppliesTargetsForUnknownLabels)
{
    // Filled by the callback through a reference, so it is declared before the parser and outlives
    // it.
    std::vector<std::string> asked;
    commonmark::Parser parser;
    parser.set_broken_link_callback([&](std::string_view label) -> std::optional<commonmark::LinkTarget> {
        asked.emplace_back(label);
        // With no target the brackets stay text, so [none] is asked about but adds no link to the
        // list.
        if (label == "none")
            return std::nullopt;
        return commonmark::LinkTarget { "/to/" + std::string(label), "T" };
    });
    // Covers the full, collapsed and shortcut forms of an undefined label, a label the callback
    // declines, an inline link, and a label defined further down.
    std::string input = "[a][Full Label] [b][] [c] [none] [d](inline) [known]\n\n[known]: /k\n";
    auto parsed = parser.parse(input);
    std::vector<std::pair<LinkType, std::string>> links;
    // Only starts are collected, as counting ends too would list each link twice. The destination
    // is copied into a string for the comparison.
    for (auto const& e : parsed.events)
        if (e.kind == EventKind::Start && e.tag == commonmark::Tag::Link)
            links.emplace_back(e.link_type, std::string(e.destination));
    // The Unknown kinds mark targets that came from the callback; [known] keeps the ordinary
    // Shortcut kind.
    std::vector<std::pair<LinkType, std::string>> expected = {
        { LinkType::ReferenceUnknown, "/to/Full Label" },
        { LinkType::CollapsedUnknown, "/to/b" },
        { LinkType::ShortcutUnknown, "/to/c" },
        { LinkType::Inline, "inline" },
        { LinkType::Shortcut, "/k" },
    };
    EXPECT_EQ(links, expected);
    // Labels arrive in source order, once each, and spelled as written, with capitals and space.
    // "known" is absent because its definition is found without the callback, although it follows
    // the reference; "inline" is a destination, not a label.
    EXPECT_EQ(asked, (std::vector<std::string> { "Full Label", "b", "c", "none" }));
}

TEST(MergeText, JoinsAdjacentTextAndKeepsOtherEvents)
{
    // The escape and the entity each split the text into several events, which gives merge_text
    // something to join.
    std::string input = "a\\*b &amp; c *d*";
    commonmark::Parser parser;
    auto parsed = parser.parse(input);
    auto merged = commonmark::merge_text(parsed.events);
    // Paragraph start, joined text, emphasis start, "d", emphasis end, paragraph end.
    ASSERT_EQ(merged.events.size(), 6u);
    EXPECT_EQ(merged.events[1].text, "a*b & c ");
    // The joined range runs from the start of the first piece to the end of the last, so it takes
    // in the backslash, which is part of no text: 13 source bytes for 8 characters of text.
    EXPECT_EQ(merged.events[1].range, (commonmark::Range { 0, 13 }));
    EXPECT_EQ(merged.events[2].tag, commonmark::Tag::Emphasis);
    EXPECT_EQ(merged.events[3].text, "d");
}

TEST(Parser, ReparsingGivesTheSameEvents)
{
    std::string input = "# T\n\n- [x] a &amp; [b](c \"d\") `e`\n\n| a |\n|---|\n| $m$ |\n";
    commonmark::Parser parser(Options::all());
    // Turned into a string at once, because the same parser is about to take other input.
    std::string first = commonmark_test::describe_all(parser.parse(input).events, input);
    // A different text in between would expose anything carried over from one parse to the next.
    parser.parse("something else *entirely*");
    std::string again = commonmark_test::describe_all(parser.parse(input).events, input);
    EXPECT_EQ(first, again);
}

} // namespace events_tests

namespace events_tests {

TEST(RenderHtml, WritesRawHtmlAsIsAndToleratesRewrittenLists)
{
    // An export rewrites events and may replace a start with raw HTML while
    // keeping its end; the renderer must not trip over that.
    using commonmark::Event;
    // The events start out with default fields, and the two ends have no matching start before
    // them.
    std::vector<Event> events(5);
    events[0].kind = EventKind::Html;
    events[0].text = "<div class=\"callout\">\n";
    events[1].kind = EventKind::Text;
    events[1].text = "a < b & \"c\"";
    events[2].kind = EventKind::End;
    events[2].tag = commonmark::Tag::BlockQuote;
    events[3].kind = EventKind::End;
    events[3].tag = commonmark::Tag::Item;
    events[4].kind = EventKind::InlineHtml;
    events[4].text = "</div>";
    std::string html;
    commonmark::render_html(events, html);
    // Html and InlineHtml pass through untouched while Text is escaped. The line break before the
    // closing blockquote tag comes from the renderer, as the text before it does not end in one.
    EXPECT_EQ(html, "<div class=\"callout\">\na &lt; b &amp; &quot;c&quot;\n</blockquote>\n</li>\n</div>");
}

TEST(ParseInto, BatchesAddUpToTheEventsOfAParse)
{
    // Long enough for many batches, with blocks open across their edges.
    std::string input;
    // Each round holds a heading, a quote with a task item and a nested ordered list, a table,
    // indented code and a footnote.
    for (int i = 0; i < 300; ++i)
        input += "# Part " + std::to_string(i)
            + "\n\n> - [ ] a *b* [c](d) `e` &amp; [^f]\n>   1. g\n>\n>   lazy\n\n| h | i |\n|---|:-:|\n| $j$ | "
              "k |\n\n    code\n\n[^f]: note\n\n";
    // No blank line follows, so this HTML block is still open when the input ends and has to be
    // closed there.
    input += "<div>\nend\n";
    commonmark::Parser parser(Options::all());
    std::vector<commonmark::Event> streamed;
    size_t batches = 0;
    std::string streamed_html;
    // One renderer takes all batches, since a batch may end inside an open block and the next one
    // carries on from there.
    commonmark::HtmlRenderer renderer;
    parser.parse_into(input, [&](std::span<const commonmark::Event> batch) {
        ++batches;
        streamed.insert(streamed.end(), batch.begin(), batch.end());
        renderer.render(batch, streamed_html);
    });
    // The texts of streamed events point into the parser, so read them now.
    std::string streamed_events = commonmark_test::describe_all(streamed, input);
    // Guards the test itself: had everything come in one batch, the comparisons below would say
    // nothing about batch edges.
    EXPECT_GT(batches, 5u);
    commonmark::Parsed parsed = parser.parse(input);
    EXPECT_EQ(streamed_events, commonmark_test::describe_all(parsed.events, input));
    std::string html;
    commonmark::render_html(parsed.events, html);
    EXPECT_EQ(streamed_html, html);
}

TEST(RenderHtml, OutputWrittenAwayBetweenBatchesLosesNoLineBreak)
{
    // A writer that empties its buffer after each batch: a block starting
    // right after inline text must still start its own line.
    std::string input = "- a *b*\n  - c\n\n> q\n\n| h |\n|---|\n| `x` |\n\n<div>\nd\n</div>\n\ntext\n\n---\n";
    commonmark::Parser parser(Options::all());
    commonmark::Parsed parsed = parser.parse(input);
    std::string whole;
    commonmark::render_html(parsed.events, whole);
    // Has to remember between calls whether its output stands at the start of a line, since the
    // buffer it is given is empty each time.
    commonmark::HtmlRenderer renderer;
    std::string written;
    std::string buffer;
    // One event per batch puts an edge at every possible place, for example between the end of
    // "*b*" and the nested list, where a line break is due.
    for (commonmark::Event const& event : parsed.events) {
        renderer.render(std::span(&event, 1), buffer);
        written += buffer;
        buffer.clear();
    }
    EXPECT_EQ(written, whole);
}

// ---- Blocks written as they close -------------------------------------------

/// The events of a parse that keeps every block until the whole text is
/// read: a broken-link callback that finds nothing changes no event, but a
/// parser with one never writes a block early.
std::string held_events_of(std::string_view input, Options options = Options::all())
{
    commonmark::Parser parser(options);
    // Set before parsing, as its presence decides when blocks are written. Returning nullopt
    // leaves an unknown label as text, the same outcome as with no callback.
    parser.set_broken_link_callback([](std::string_view) { return std::nullopt; });
    return commonmark_test::describe_all(parser.parse(input).events, input);
}

/// The events parse_into hands out, described as they come.
std::string streamed_events_of(std::string_view input, Options options = Options::all())
{
    commonmark::Parser parser(options);
    std::vector<commonmark::Event> events;
    // Copies the events out of each batch. Their texts still refer to the parser, which stays in
    // scope until the description is built.
    parser.parse_into(input,
        [&](std::span<const commonmark::Event> batch) { events.insert(events.end(), batch.begin(), batch.end()); });
    return commonmark_test::describe_all(events, input);
}

TEST(EarlyBlocks, DefinitionsFurtherOnReachEarlierReferences)
{
    struct Later {
        char const* name;
        // Owned rather than a literal pointer, since some inputs are built at run time.
        std::string input;
        /// In the events: the reference found its definition (if it has one).
        char const* found;
    };
    // 3,000 separate paragraphs, each with a reference that only the very last line resolves.
    std::string many_blocks;
    for (int i = 0; i < 3000; ++i)
        many_blocks += "para " + std::to_string(i) + " [late]\n\n";
    many_blocks += "[late]: /far\n";
    // A single list that stays open until its last item, so it cannot be finished early however
    // long it gets.
    std::string large_list;
    for (int i = 0; i < 6000; ++i)
        large_list += "- item *" + std::to_string(i) + "* [big]\n";
    large_list += "\n[big]: /big\n";
    // 3,000 columns, then 40 rows of one cell each. Missing cells are filled in as empty ones, so
    // 240 bytes of rows stand for 120,000 cells and the events far outgrow the source.
    std::string wide_table = "|";
    for (int i = 0; i < 3000; ++i)
        wide_table += "h|";
    wide_table += "\n|";
    for (int i = 0; i < 3000; ++i)
        wide_table += "-|";
    wide_table += "\n";
    for (int i = 0; i < 40; ++i)
        wide_table += "|[w]|\n";
    wide_table += "\n[w]: /wide\n";
    // A definition cannot interrupt a paragraph, so the two rows with nullptr yield no link. A
    // line after a finished definition may start a new one, though: in the destination row, "[a]:"
    // takes the URL on the next line, and "[u]: /dest" below it counts. A definition inside a
    // quote or list item serves the whole text.
    const Later cases[] = {
        { "a definition after the reference", "[a]\n\nfiller\n\n[a]: /u\n", "dest=\"/u\"" },
        { "case and spaces differ", "[Foo  Bar]\n\npara\n\n[foo bar]: /u 't'\n", "dest=\"/u\"" },
        { "defined in a quote", "[x][q]\n\n> [q]: /in-quote\n", "dest=\"/in-quote\"" },
        { "defined in a list item", "- ![img]\n\n- other\n\ntext\n\n- [img]: /pic.png\n", "dest=\"/pic.png\"" },
        { "a label over two lines", "[one two]\n\npara\n\n[one\ntwo]: /u\n", "dest=\"/u\"" },
        { "a label over two quoted lines", "[one two]\n\n> [one\n> two]: /q\n", "dest=\"/q\"" },
        { "an escaped bracket in the label", "[a\\]b]\n\npara\n\n[a\\]b]: /u\n", "dest=\"/u\"" },
        { "an escaped opening bracket", "[a\\[b]\n\npara\n\n[a\\[b]: /u\n", "dest=\"/u\"" },
        { "a label with non-ASCII case", "[\xC3\x84rger]\n\npara\n\n[\xC3\xA4rger]: /u\n", "dest=\"/u\"" },
        { "the first of two definitions", "[d]\n\n[d]: /first\n\n[d]: /second\n", "dest=\"/first\"" },
        { "collapsed and full references", "[z][] and [t][z]\n\n- a\n- b\n\n[z]: /zz\n", "dest=\"/zz\"" },
        { "a paragraph that continues past a definition", "[p]\n\n[p]: /p\nmore text\n", "dest=\"/p\"" },
        { "a setext heading under definitions", "[h]\n\n[h]: /h\ntitle\n===\n", "dest=\"/h\"" },
        { "a candidate in code, the definition later", "[c]\n\n```\n[c]: /not\n```\n\n[c]: /yes\n", "dest=\"/yes\"" },
        { "a footnote label", "[^n] and ![^n]\n\n[^n]: note\n", "+FootnoteDefinition" },
        { "a definition under a destination line", "[u]\n\n[a]:\nhttp://x.y\n[u]: /dest\n", "dest=\"/dest\"" },
        { "a definition under a table's pipeless row", "[u]\n\n| a |\n|---|\nrow one\n[u]: /row\n", "dest=\"/row\"" },
        { "a definition under a title over lines", "[u]\n\n[a]: /x 'two\nline title'\n[u]: /title\n",
            "dest=\"/title\"" },
        { "a definition under a closed comment", "[u]\n\n<!-- a\nb c -->\n[u]: /html\n", "dest=\"/html\"" },
        { "a definition under a closed declaration", "[u]\n\n<!DECL a\nb c >\n[u]: /decl\n", "dest=\"/decl\"" },
        { "a definition under a closed pre block", "[u]\n\n<pre>\nx y </pre>\n[u]: /pre\n", "dest=\"/pre\"" },
        { "a definition under a line with a quoted \">\"", "[u]\n\nomit the `>` here\n[u]: /no\n", nullptr },
        { "a paragraph's line that only looks like one", "[u]\n\nsome words here\n[u]: /no\n", nullptr },
        { "thousands of blocks before the definition", many_blocks, "dest=\"/far\"" },
        { "a list too large to hold", large_list, "dest=\"/big\"" },
        { "short rows of a wide table", wide_table, "dest=\"/wide\"" },
    };
    for (Later const& c : cases) {
        std::string events = events_of(c.input);
        // The comparisons below would also pass if all three paths missed the definition in the
        // same way, so this looks for the expected target itself.
        if (c.found != nullptr) {
            EXPECT_NE(events.find(c.found), std::string::npos) << c.name;
        }
        EXPECT_EQ(events, held_events_of(c.input)) << c.name;
        EXPECT_EQ(streamed_events_of(c.input), events) << c.name;
    }
}

TEST(EarlyBlocks, WrittenEventsAreThoseOfTheHeldParse)
{
    // The spec's examples one after another in a single text, forwards and
    // backwards, so that definitions stand before and after references
    // across many blocks; then random texts of containers, references,
    // definitions and the blocks they could be taken for.
    std::vector<std::string> examples;
    for (char const* name : { "spec.txt", "gfm-spec.txt" })
        for (auto const& example : commonmark_test::read_examples(commonmark_test::spec_path(name)))
            examples.push_back(example.markdown);
    if (examples.empty())
        WENDLE_MISSING("the spec texts in third_party/cache/commonmark",
            "scripts/setup.d/test/commonmark-spec.sh (scripts/setup)");
    std::vector<std::string> texts(2);
    // For an example that ends in a line break, the added one leaves a blank line before the next
    // example.
    for (std::string const& example : examples)
        texts[0] += example + "\n";
    for (auto it = examples.rbegin(); it != examples.rend(); ++it)
        texts[1] += *it + "\n";
    // Many pieces are incomplete and gain a meaning from their neighbours: "[\n", "para " and "]:
    // /w\n" in a row at the start of a block make a definition whose label runs over a line end.
    static char const* const FRAGMENTS[] = { "[r]", "[R ]", "[r][]", "[x][r]", "![r]", "[r]: /u\n", "[r]:\n/v 't'\n",
        "[s]: /s\n", "[s]", "[\n", "]: /w\n", "\\]: ", "[a\\]b]: /e\n", "[a\\]b]", "> ", "- ", "1. ", "    ", "```\n",
        "<div>\n", "para ", "*em* ", "\n", "\n\n", "| a |\n|---|\n", "# ", "---\n", "[^f]: n\n", "[^f]", "two words\n",
        "http://x.y\n", "'t\nu'\n", "<!-- c\nd -->\n", "row\n", "[r]:\n", "<!X a\n", "b c >\n", "<pre>\n",
        "x y </pre>\n", "`>` z\n" };
    // A fixed seed makes a failure repeatable with the same standard library. The generator's
    // numbers are set by the standard, but how the distribution maps them is not, so another
    // library may build other texts.
    std::mt19937 random(20270101);
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<size_t> pick(0, std::size(FRAGMENTS) - 1);
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (int k = 0; k < 200; ++k)
            text += FRAGMENTS[pick(random)];
        texts.push_back(text);
    }
    // The same 302 texts run under both option sets, since the extensions change what counts as a
    // definition, a table or a reference.
    for (Options options : { Options {}, Options::all() }) {
        for (std::string const& text : texts) {
            std::string events = events_of(text, options);
            // ASSERT stops at the first difference, so a fault shared by many texts does not print
            // them all. PrintToString shows line breaks as escapes.
            ASSERT_EQ(events, held_events_of(text, options)) << ::testing::PrintToString(text);
            ASSERT_EQ(streamed_events_of(text, options), events) << ::testing::PrintToString(text);
        }
    }
}

TEST(RenderHtml, NulIsWrittenAsTheReplacementCharacter)
{
    // As the reference renderers write it; the events keep the byte itself.
    using namespace std::literals;
    struct NulCase {
        char const* name;
        // A view made with the sv suffix, because its length counts the NUL; a plain char pointer
        // would be cut off there.
        std::string_view input;
        char const* html;
    };
    // The replacement character U+FFFD is the bytes EF BF BD in UTF-8, and a destination shows
    // them percent-encoded. Two expected strings are split after \xBD because the b or d that
    // follows is also a hex digit and would be read as part of the escape.
    const NulCase cases[] = {
        { "text", "a\0b"sv,
            "<p>a\xEF\xBF\xBD"
            "b</p>\n" },
        { "code span", "`\0`"sv, "<p><code>\xEF\xBF\xBD</code></p>\n" },
        { "destination", "[x](a\0b)"sv, "<p><a href=\"a%EF%BF%BDb\">x</a></p>\n" },
        { "html block", "<div>\0\n"sv, "<div>\xEF\xBF\xBD\n" },
        { "code block", "    c\0d\n"sv,
            "<pre><code>c\xEF\xBF\xBD"
            "d\n</code></pre>\n" },
    };
    commonmark::Parser parser;
    for (NulCase const& c : cases) {
        std::string html;
        commonmark::render_html(parser.parse(c.input).events, html);
        EXPECT_EQ(html, c.html) << c.name;
    }
}

} // namespace events_tests
