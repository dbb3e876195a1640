/*
 * Runs whole texts through parse_with and checks the record made for each line: styled spans,
 * kind, level, role, quote data, links, math, marks and alignment. Most tests go through the parse
 * helper, which builds a fresh registry and also checks the general record invariants, so an input
 * added to a table is tested for both. spans_of then turns the spans of one line into a readable
 * string. The marks test needs a registry of its own and calls parse_with itself. The last tests
 * cover label_key and hold visit_spans to the records of parse_with.
 */
#include "wendle_core/markdown/parse.hpp"

#include "wendle_core/markdown/line_invariants.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace wendle_core::markdown::parse {
namespace parse_tests {

    std::string style_names(Style style)
    {
        // The position in this list is the bit number in Style, so the order must follow the bits:
        // entry 0 names 1u << 0. A new style needs its name at the matching place, as a bit past
        // the end of the list is not printed.
        static char const* const names[] = { "STRONG", "EMPHASIS", "STRIKE", "CODE", "HIGHLIGHT", "LINK", "URL", "WIKI",
            "TAG", "MARKUP", "MARKER", "DONE", "INFO", "KEY", "UNDERLINE", "LOOK", "MATH", "FOOTNOTE" };
        std::string out;
        // Names come out in bit order, whatever order the styles were added in. Code inside link
        // text therefore reads CODE|LINK, and expected strings must use the same order.
        for (size_t bit = 0; bit < std::size(names); ++bit) {
            if (style.has(1u << bit))
                out += (out.empty() ? "" : "|") + std::string(names[bit]);
        }
        // A dash stands for a span without style, so that plain text still shows up in the
        // expected string.
        return out.empty() ? "-" : out;
    }

    // A line's spans as "'text'=STYLE" words, which reads well in a table.
    std::string spans_of(std::string_view text, std::vector<LineInfo> const& records, size_t line)
    {
        // Span offsets count from the start of their line, not of the text, so the line is cut out
        // first and the spans are applied to that piece.
        auto ranges = line_ranges(text);
        std::string_view content = text.substr(ranges[line].start, ranges[line].end - ranges[line].start);
        std::ostringstream out;
        for (Span const& span : records[line].spans) {
            // The write position is above 0 once a span has been written, which puts a blank
            // between words but none in front. A line without spans gives an empty string.
            if (out.tellp() > 0)
                out << ' ';
            out << '\'' << content.substr(span.start, span.end - span.start) << "'=" << style_names(span.style);
        }
        return out.str();
    }

    std::vector<LineInfo> parse(std::string_view text, bool draw_math = true, bool single_dollar = true)
    {
        // A new registry for each call keeps the settings of one case from reaching the next.
        syntax::SyntaxRegistry registry;
        registry.draw_math = draw_math;
        registry.math_single_dollar = single_dollar;
        auto records = parse_with(text, registry);
        // broken holds a message only when an invariant fails. The streamed part of EXPECT_FALSE
        // is evaluated on failure alone, so *broken is not read when there is nothing in it. The
        // check does not abort, and the caller still gets the records.
        auto broken = testing::broken_invariant(text, records);
        EXPECT_FALSE(broken) << *broken << " in: " << text;
        return records;
    }

    // line is the zero-based line whose spans are compared; the other lines of text are there for
    // context and get only the invariant check from parse.
    struct SpanCase {
        char const* name;
        std::string_view text;
        size_t line;
        std::string spans;
    };

    TEST(ParseWith, SpansOfInlineConstructs)
    {
        // The quoted pieces of a row join back to the whole line, so plain text has to be listed
        // too. Neighbours with the same style form one span: "<b><i>" is a single MARKUP piece. In
        // "[`](`](u)" the first "](" lies inside a code span, so the separator is the second one,
        // at 5. In the crossing tags "</b>" ends STRONG alone, and "y" keeps EMPHASIS until
        // "</i>".
        SpanCase const cases[] = {
            { "no markup", "abc", 0, "'abc'=-" },
            { "strong", "**b**", 0, "'**'=MARKUP 'b'=STRONG '**'=MARKUP" },
            { "underscores underline", "__b__", 0, "'__'=MARKUP 'b'=UNDERLINE '__'=MARKUP" },
            { "emphasis and strike", "*a* ~~s~~", 0,
                "'*'=MARKUP 'a'=EMPHASIS '*'=MARKUP ' '=- '~~'=MARKUP 's'=STRIKE '~~'=MARKUP" },
            { "atx heading", "# T", 0, "'# '=MARKUP 'T'=-" },
            { "indented item", "  - a", 0, "'  '=- '- '=MARKER 'a'=-" },
            { "escaped hash is no tag", "\\#no", 0, "'\\'=MARKUP '#no'=-" },
            { "tag after text", "a #t", 0, "'a '=- '#t'=TAG" },
            { "inline link", "[a](b)", 0, "'['=MARKUP 'a'=LINK ']('=MARKUP 'b'=URL|MARKUP ')'=MARKUP" },
            { "link with title", "[a](b 't')", 0, "'['=MARKUP 'a'=LINK ']('=MARKUP 'b 't''=URL|MARKUP ')'=MARKUP" },
            { "separator searched after the link text", "[a](b) [c ](d)", 0,
                "'['=MARKUP 'a'=LINK ']('=MARKUP 'b'=URL|MARKUP ')'=MARKUP ' '=- '['=MARKUP 'c '=LINK ']('=MARKUP "
                "'d'=URL|MARKUP ')'=MARKUP" },
            { "bracket and paren inside link text", "[`](`](u)", 0,
                "'['=MARKUP '`'=CODE|LINK|MARKUP ']('=CODE|LINK '`'=CODE|LINK|MARKUP ']('=MARKUP 'u'=URL|MARKUP "
                "')'=MARKUP" },
            { "code span", "`c`", 0, "'`'=CODE|MARKUP 'c'=CODE '`'=CODE|MARKUP" },
            { "autolink", "<https://x>", 0, "'<'=MARKUP 'https://x'=URL '>'=MARKUP" },
            { "wiki link", "[[n|t]]", 0, "'[[n|'=MARKUP 't'=WIKI ']]'=MARKUP" },
            { "footnote reference", "x[^1]", 0, "'x'=- '[^'=MARKUP '1'=LINK|FOOTNOTE ']'=MARKUP" },
            { "ticked task", "- [x] a", 0, "'- [x] '=MARKER 'a'=DONE" },
            { "open task", "- [ ] a", 0, "'- [ ] '=MARKER 'a'=-" },
            { "html style tag", "<b>x</b>", 0, "'<b>'=MARKUP 'x'=STRONG '</b>'=MARKUP" },
            { "html style tags crossing", "<b><i>x</b>y</i>z", 0,
                "'<b><i>'=MARKUP 'x'=STRONG|EMPHASIS '</b>'=MARKUP 'y'=EMPHASIS '</i>'=MARKUP 'z'=-" },
            { "html style closed twice", "<b>x</b></b>y", 0, "'<b>'=MARKUP 'x'=STRONG '</b></b>'=MARKUP 'y'=-" },
            { "html style ends with its paragraph", "<b>x\n\ny", 2, "'y'=-" },
            // A table is one block: the tag runs on over its later rows and
            // ends with it, as it would with a paragraph.
            { "html style runs on in its table", "| a |\n|---|\n| 1 <b> |\n| y |\n", 3,
                "'| '=MARKUP 'y'=STRONG ' '=- '|'=MARKUP" },
            { "html style ends with its table", "| a |\n|---|\n| <b>1 |\n\nafter", 4, "'after'=-" },
            { "html style ends with its table row block", "| a |\n|---|\n| <mark>1 |\n> quote", 3,
                "'> '=MARKUP 'quote'=-" },
            { "entity", "&amp;", 0, "'&amp;'=LOOK" },
            { "highlight", "==x==", 0, "'=='=MARKUP 'x'=HIGHLIGHT '=='=MARKUP" },
            { "comment", "a %%c%%", 0, "'a '=- '%%c%%'=MARKUP" },
            { "bare address", "see https://x.y.", 0, "'see '=- 'https://x.y'=URL '.'=-" },
            { "inline math", "$x$", 0, "'$'=MARKUP|MATH 'x'=MATH '$'=MARKUP|MATH" },
            { "backslash break", "a\\\nb", 0, "'a'=- '\\'=MARKUP" },
            { "quote marker space", "> q", 0, "'> '=MARKUP 'q'=-" },
            { "list item in a quote", "> - x", 0, "'> '=MARKUP '- '=MARKER 'x'=-" },
            { "callout marker", "> [!warning]- Title", 0, "'> [!warning]- '=MARKUP 'Title'=-" },
            { "fence line", "```js\nx\n```", 0, "'```'=CODE|MARKUP 'js'=CODE|INFO" },
            { "fence body", "```js\nx\n```", 1, "'x'=CODE" },
            { "thematic break", "a\n\n***", 2, "'***'=MARKUP" },
            { "definition line", "[a]: /x 't'", 0, "'['=MARKUP 'a'=LINK ']:'=MARKUP ' '=- '/x'=URL ' 't''=MARKUP" },
            { "front matter key", "---\ntitle: A\n---", 1, "'title:'=KEY ' A'=-" },
            { "front matter tags", "---\ntags: [a, b]\n---", 1,
                "'tags:'=KEY ' ['=MARKUP 'a'=TAG ', '=MARKUP 'b'=TAG ']'=MARKUP" },
            { "table delimiter row", "| a |\n|---|", 1, "'|---|'=MARKUP" },
            { "summary title", "<details><summary>Sum <i>x</i></summary>", 0,
                "'<details><summary>'=MARKUP 'Sum '=STRONG '<i>'=MARKUP 'x'=STRONG '</i></summary>'=MARKUP" },
            { "setext text", "Title\n===", 0, "'Title'=-" },
            { "setext underline", "Title\n===", 1, "'==='=MARKUP" },
        };
        for (auto const& c : cases) {
            auto records = parse(c.text);
            // Comparing strings means that a failure prints both span lists in full, with the case
            // name to find the row.
            EXPECT_EQ(spans_of(c.text, records, c.line), c.spans) << c.name;
        }
    }

    // level is the heading level of the record, while role has a value of its own whose meaning
    // depends on the tag. For setext text both hold the level; for the underline both are 0.
    struct LineCase {
        char const* name;
        std::string_view text;
        size_t line;
        LineKind kind;
        uint8_t level;
        LineRole role;
    };

    TEST(ParseWith, KindsLevelsAndRoles)
    {
        using R = RoleTag;
        // Several rows come in pairs that differ in one point. Front matter needs a closing line,
        // or its first "---" is just a rule. A list item counts as a tag only under a "tags:" key
        // with no value on its line, and another key in between ends that. An unclosed fence runs
        // on over blank lines, but the empty line after the final line break is no part of it.
        LineCase const cases[] = {
            { "empty text", "", 0, LineKind::Plain, 0, { R::Body, 0 } },
            { "front matter open", "---\ntitle: A\n---\n# H", 0, LineKind::FrontMatter, 0, { R::FrontMatter, 0 } },
            { "front matter close", "---\ntitle: A\n---\n# H", 2, LineKind::FrontMatter, 0, { R::FrontMatter, 0 } },
            { "heading after front matter", "---\ntitle: A\n---\n# H", 3, LineKind::Heading, 1, { R::Body, 0 } },
            { "dots close front matter", "---\ntitle: A\n...\n# H", 2, LineKind::FrontMatter, 0,
                { R::FrontMatter, 0 } },
            { "heading after dots", "---\ntitle: A\n...\n# H", 3, LineKind::Heading, 1, { R::Body, 0 } },
            { "unclosed front matter is a rule", "---\ntitle: A", 0, LineKind::Rule, 0, { R::Body, 0 } },
            { "tags list item", "---\ntags:\n  - a\n---", 2, LineKind::FrontMatter, 0, { R::FrontMatterItem, 0 } },
            { "list after inline tags", "---\ntags: [a]\n  - a\n---", 2, LineKind::FrontMatter, 0,
                { R::FrontMatter, 0 } },
            { "list after another key", "---\ntags:\nx: 1\n  - a\n---", 3, LineKind::FrontMatter, 0,
                { R::FrontMatter, 0 } },
            { "heading in a quote", "> # Title", 0, LineKind::Quote, 0, { R::Body, 0 } },
            { "item in a quote", "> - x", 0, LineKind::Quote, 0, { R::Body, 0 } },
            { "item", "1. x", 0, LineKind::Item, 0, { R::Body, 0 } },
            { "setext level 1 text", "Title\n===", 0, LineKind::Heading, 1, { R::SetextText, 1 } },
            { "setext level 1 underline", "Title\n===", 1, LineKind::Underline, 0, { R::SetextUnderline, 0 } },
            { "setext level 2 first text line", "A\nB\n---", 0, LineKind::Heading, 2, { R::SetextText, 2 } },
            { "setext level 2 second text line", "A\nB\n---", 1, LineKind::Heading, 2, { R::SetextText, 2 } },
            { "fence open", "```\nx\n```", 0, LineKind::Fence, 0, { R::FenceOpen, 0 } },
            { "fence close", "```\nx\n```", 2, LineKind::Fence, 0, { R::FenceClose, 0 } },
            { "unclosed fence ends in body", "```\nx\n\ny", 3, LineKind::Code, 0, { R::FenceBody, 0 } },
            { "line after the final terminator", "```\nx\n", 2, LineKind::Plain, 0, { R::Body, 0 } },
            { "unclosed fence body", "```\nx", 1, LineKind::Code, 0, { R::FenceBody, 0 } },
            { "indented code", "    x", 0, LineKind::Code, 0, { R::Indented, 0 } },
            { "table", "| a |\n|---|\n| b |", 2, LineKind::Table, 0, { R::Body, 0 } },
            { "rule", "***", 0, LineKind::Rule, 0, { R::Body, 0 } },
            { "display math paragraph", "$$x$$", 0, LineKind::Plain, 0, { R::MathBlock, 0 } },
            { "display math off", "$$x$$", 0, LineKind::Plain, 0, { R::Body, 0 } },
            { "fence in a list item", "- ```\n  x\n  ```", 2, LineKind::Code, 0, { R::FenceBody, 0 } },
        };
        for (auto const& c : cases) {
            // The name of the case picks the setting here. Two rows use the same text "$$x$$" and
            // differ only in this switch, so renaming the row "display math off" would turn math
            // on for it and make its expected role wrong.
            bool math = std::string_view(c.name) != "display math off";
            auto records = parse(c.text, math);
            // at() throws for a missing line, so a wrong index in a row fails the test instead of
            // reading past the records.
            LineInfo const& r = records.at(c.line);
            EXPECT_EQ(r.kind, c.kind) << c.name;
            EXPECT_EQ(r.level, c.level) << c.name;
            EXPECT_EQ(r.role, c.role) << c.name;
        }
    }

    TEST(ParseWith, AQuotesLinesTellTheBlockInsideThem)
    {
        // The line stays the quote's, and says what it holds inside it.
        std::string_view const text = "> ### Title\n"
                                      "> text\n"
                                      "> - item\n"
                                      "> ```\n"
                                      "> code\n"
                                      "> ```\n"
                                      "> > ## deeper\n"
                                      "\n"
                                      "> [!note] Callout\n"
                                      "> 1. first\n"
                                      "\n"
                                      "### outside\n";
        // inner and level are compared with the record's inner and inner_level, which are separate
        // from its own kind and level.
        struct Want {
            size_t line;
            LineKind inner;
            uint8_t level;
        };
        Want const wants[] = {
            { 0, LineKind::Heading, 3 },
            { 1, LineKind::Plain, 0 },
            { 2, LineKind::Item, 0 },
            { 3, LineKind::Fence, 0 },
            { 4, LineKind::Code, 0 },
            { 5, LineKind::Fence, 0 },
            { 6, LineKind::Heading, 2 },
            { 7, LineKind::Plain, 0 },
            { 8, LineKind::Plain, 0 },
            { 9, LineKind::Item, 0 },
            { 11, LineKind::Plain, 0 },
        };
        // Math drawing is off, as no line here holds a formula.
        auto const records = parse(text, false);
        for (Want const& w : wants) {
            LineInfo const& r = records.at(w.line);
            EXPECT_EQ(r.inner, w.inner) << "line " << w.line;
            EXPECT_EQ(r.inner_level, w.level) << "line " << w.line;
        }
        EXPECT_EQ(records[0].kind, LineKind::Quote);
        EXPECT_EQ(records[11].kind, LineKind::Heading) << "outside a quote the kind itself says it";
    }

    TEST(ParseWith, QuotesAndCallouts)
    {
        auto records = parse("> [!warning]- Title\n> body\n> > [!bug]\n> > x\n\n> > > > > [!tip] deep");
        QuoteInfo title;
        title.title = true;
        title.fold = Fold::Closed;
        // One slot for each quote level, outermost first. Here 7 stands for the warning callout,
        // and 255 fills the levels that have none.
        title.callouts = { 7, 255, 255, 255 };
        title.depth = 1;
        EXPECT_EQ(records[0].quote, title);
        // A line in the body keeps the callout and depth of its title line, but the title flag and
        // the fold state belong to the title line alone, so both are reset.
        QuoteInfo body = title;
        body.title = false;
        body.fold = Fold::Fixed;
        EXPECT_EQ(records[1].quote, body);
        QuoteInfo nested;
        nested.title = true;
        // The inner callout goes into the second slot, and the outer one stays in the first, so a
        // line tells its whole chain of callouts without a look at the lines above.
        nested.callouts = { 7, 10, 255, 255 };
        nested.depth = 2;
        EXPECT_EQ(records[2].quote, nested);
        EXPECT_EQ(records[3].quote.callouts, (std::array<uint8_t, 4> { 7, 10, 255, 255 }));
        // Five quotes deep: no callout, and the marker stays text.
        EXPECT_EQ(records[5].quote.depth, 5);
        EXPECT_FALSE(records[5].quote.title);
        // There are four slots, so depth can be larger than the number of levels they describe.
        // The fifth level has no slot for its marker.
        EXPECT_EQ(records[5].quote.callouts, (std::array<uint8_t, 4> { 255, 255, 255, 255 }));
        EXPECT_EQ(records[5].kind, LineKind::Quote);
    }

    TEST(ParseWith, LinksAndTargets)
    {
        // lines has one list for each line of text, and an empty list says that the line must have
        // no links.
        struct Case {
            char const* name;
            std::string_view text;
            std::vector<std::vector<LinkSpan>> lines;
        };
        auto note = Target::note;
        auto url = Target::url;
        // A LinkSpan is the target with start and end in its line, brackets and destination
        // included. A destination without a scheme is a note, and loses ".md" in an inline link
        // but not in a wiki link. A link across a line break is recorded on both lines with the
        // same target: "x [a" gives 2 to 4 and "b](c)" gives 0 to 5. Links cannot contain links,
        // so "[a [b](c)](d)" records the inner one only.
        Case const cases[] = {
            { "note link drops .md", "[a](b.md)", { { { note("b"), 0, 9 } } } },
            { "address keeps .md", "[a](https://x/y.md)", { { { url("https://x/y.md"), 0, 19 } } } },
            { "mailto destination", "[a](mailto:x@y)", { { { url("mailto:x@y"), 0, 15 } } } },
            { "email autolink", "<x@y.z>", { { { url("mailto:x@y.z"), 0, 7 } } } },
            { "wiki link as written", "[[My Note.md|t]]", { { { note("My Note.md"), 0, 16 } } } },
            { "image records nothing", "![a](p.png)", { {} } },
            { "embed records nothing", "![[p.png]]", { {} } },
            { "escaped destination", "[a](b\\_c)", { { { note("b_c"), 0, 9 } } } },
            { "link over two lines", "x [a\nb](c)", { { { note("c"), 2, 4 } }, { { note("c"), 0, 5 } } } },
            { "reference link", "[a]\n\n[a]: /r", { { { note("/r"), 0, 3 } }, {}, {} } },
            { "links in end order", "[a [b](c)](d)", { { { note("c"), 3, 9 } } } },
        };
        for (auto const& c : cases) {
            auto records = parse(c.text);
            // This has to be an ASSERT: it leaves the test on a mismatch, before the loop below
            // could index c.lines out of range.
            ASSERT_EQ(records.size(), c.lines.size()) << c.name;
            for (size_t i = 0; i < records.size(); ++i)
                EXPECT_EQ(records[i].links, c.lines[i]) << c.name << " line " << i;
        }
    }

    TEST(ParseWith, MathFollowsTheSettings)
    {
        auto off = parse("a $$x$$", false);
        EXPECT_TRUE(off[0].math.empty());
        // With drawing off the dollars are plain text like the rest, so the whole line is one
        // span.
        EXPECT_EQ(off[0].spans.size(), 1u);

        auto on = parse("a $$x$$ and $y$");
        // The display formula fills 2 to 7 with its content at 4 to 5, and the inline one 12 to 15
        // with its content at 13 to 14. Both are recorded because neither is alone in the
        // paragraph.
        EXPECT_EQ(on[0].math, (std::vector<MathSpan> { { 2, 7, 4, 5, true }, { 12, 15, 13, 14, false } }));

        auto single_off = parse("$x$ #t", true, false);
        EXPECT_TRUE(single_off[0].math.empty());
        EXPECT_EQ(spans_of("$x$ #t", single_off, 0), "'$x$ '=- '#t'=TAG");
        // The rejected formula leaves its bytes free, so the tag inside it is still found. With an
        // accepted formula the same text would be taken as math.
        auto tag_inside = parse("$a #t$", true, false);
        EXPECT_EQ(spans_of("$a #t$", tag_inside, 0), "'$a '=- '#t'=TAG '$'=-");

        auto block = parse("x\n\n$$\na + b\n$$\n");
        EXPECT_EQ(block[2].role.tag, RoleTag::MathBlock);
        EXPECT_EQ(block[3].role.tag, RoleTag::MathBlock);
        EXPECT_EQ(block[4].role.tag, RoleTag::MathBlock);
        // The lines of a block are marked by their role, so they carry no spans of their own.
        EXPECT_TRUE(block[3].math.empty());

        // The dollar before 6 cannot close a formula because a digit follows it, so two prices in
        // a sentence do not turn into math.
        auto money = parse("costs $5 and $6");
        EXPECT_TRUE(money[0].math.empty());
    }

    TEST(ParseWith, MarksFromHtmlAndSyntaxes)
    {
        syntax::SyntaxRegistry registry;
        // A syntax with its own delimiters and an empty look. parse() has no way to pass this
        // registry in, so this test calls parse_with and checks the invariants itself.
        registry.register_syntax(std::make_shared<syntax::Delimited>("p/x", "{{", "}}", syntax::Look {}));
        std::string_view text = "<span style='color:red'>r</span> {{s}} &amp; `{{c}}`\n<font color=red>a\nb</font>";
        auto records = parse_with(text, registry);
        ASSERT_FALSE(testing::broken_invariant(text, records));
        auto const& marks = records[0].marks;
        // Three marks, in text order; the "{{c}}" in the code span adds none. The ASSERT protects
        // the indexing below.
        ASSERT_EQ(marks.size(), 3u);
        EXPECT_EQ(*marks[0].id, "wendle/color");
        EXPECT_EQ(marks[0].look->color, "red");
        // The opening tag is 24 bytes long, so the inner range starts at 24 and covers the single
        // letter. The closing tag ends at 32, and after a space the next mark starts at 33.
        EXPECT_EQ(marks[0].inner_start, 24u);
        EXPECT_EQ(marks[0].inner_end, 25u);
        EXPECT_EQ(*marks[1].id, "p/x");
        EXPECT_EQ(marks[1].start, 33u);
        EXPECT_EQ(*marks[2].id, "wendle/entity");
        EXPECT_EQ(*marks[2].replacement, "&");
        EXPECT_TRUE(records[1].marks.empty()) << "a colour run across lines is not marked";
        EXPECT_TRUE(records[2].marks.empty());
        EXPECT_EQ(spans_of(text, records, 0),
            "'<span style='color:red'>'=MARKUP 'r'=LOOK '</span>'=MARKUP ' '=- '{{'=MARKUP 's'=LOOK '}}'=MARKUP ' '=- "
            "'&amp;'=LOOK ' '=- '`'=CODE|MARKUP '{{c}}'=CODE '`'=CODE|MARKUP");
    }

    TEST(ParseWith, ColumnBlocks)
    {
        // Both columns use the label "two", but only the second one defines it, while "out" is
        // defined before the blocks. This shows which definitions each column can see.
        std::string_view text = "[out]: /o\n"
                                "\n"
                                "::: columns\n"
                                "::: column 40%\n"
                                "[out] [two] &amp;\n"
                                ":::\n"
                                "::: column\n"
                                "[two]: /t\n"
                                "\n"
                                "[two]\n"
                                ":::\n"
                                ":::\n";
        auto records = parse(text);
        using R = RoleTag;
        std::pair<size_t, LineRole> const roles[] = {
            { 2, { R::ColumnsOpen, 0 } },
            { 3, { R::ColumnWidth, 40 } },
            { 4, { R::Body, 0 } },
            { 5, { R::ColumnClose, 0 } },
            { 6, { R::ColumnAuto, 0 } },
            { 10, { R::ColumnClose, 0 } },
            { 11, { R::ColumnsClose, 0 } },
        };
        for (auto [line, role] : roles)
            EXPECT_EQ(records[line].role, role) << line;
        // The first column sees the definition outside the blocks, not the
        // second column's; the second column sees its own.
        EXPECT_EQ(records[4].links, (std::vector<LinkSpan> { { Target::note("/o"), 0, 5 } }));
        EXPECT_EQ(records[9].links, (std::vector<LinkSpan> { { Target::note("/t"), 0, 5 } }));
        ASSERT_EQ(records[4].marks.size(), 1u) << "one entity, one mark";
        // "[out] " and "[two] " take 6 bytes each, so the entity starts at 12. The offset counts
        // from the line, not from the column or the text.
        EXPECT_EQ(records[4].marks[0].start, 12u);
        EXPECT_EQ(spans_of(text, records, 3), "'::: '=MARKUP 'column 40%'=INFO");
        EXPECT_EQ(spans_of(text, records, 5), "':::'=MARKUP");

        // The content of a column is parsed as Markdown too, and its heading must show up in the
        // record of the line it has in the full text.
        auto columns_back = parse("::: columns\n::: column\n# In\n:::\n:::");
        EXPECT_EQ(columns_back[2].kind, LineKind::Heading);
    }

    TEST(ParseWith, AlignmentBlocks)
    {
        // The opening and closing lines get the alignment as well as the text between them. The
        // role value 2 stands for center on both.
        auto records = parse("::: center\ntext\n:::");
        for (size_t line = 0; line < 3; ++line)
            EXPECT_EQ(records[line].align, TextAlign::Center) << line;
        EXPECT_EQ(records[0].role, (LineRole { RoleTag::AlignOpen, 2 }));
        EXPECT_EQ(records[1].role, (LineRole { RoleTag::Body, 0 }));
        EXPECT_EQ(records[2].role, (LineRole { RoleTag::AlignClose, 2 }));

        auto nested = parse("::: right\na\n::: left\nb\n:::\nc\n:::");
        // The inner block sets its own three lines, its closing line included. After it the outer
        // alignment comes back, so "c" is Right again.
        TextAlign const expected[] = { TextAlign::Right, TextAlign::Right, TextAlign::Left, TextAlign::Left,
            TextAlign::Left, TextAlign::Right, TextAlign::Right };
        for (size_t line = 0; line < 7; ++line)
            EXPECT_EQ(nested[line].align, expected[line]) << line;

        // Inside a code fence the colon lines are code, so they open nothing and change no
        // alignment.
        auto in_code = parse("```\n::: center\ntext\n:::\n```");
        for (auto const& r : in_code)
            EXPECT_EQ(r.align, TextAlign::None);
        EXPECT_EQ(in_code[1].role.tag, RoleTag::FenceBody);

        // An alignment block counts only once its closing line is found. Without one the opening
        // line stays ordinary text, unlike an unclosed code fence, which runs on to the end.
        auto unclosed = parse("::: center\ntext");
        EXPECT_EQ(unclosed[0].role, (LineRole { RoleTag::Body, 0 }));
        EXPECT_EQ(unclosed[0].align, TextAlign::None);

        // The same rule for columns: the blocks are complete, but the fence around them makes them
        // code.
        auto fence_in_code_block = parse("```\n::: columns\n::: column\nx\n:::\n:::\n```");
        for (auto const& r : fence_in_code_block)
            EXPECT_FALSE(r.role.tag == RoleTag::ColumnsOpen || r.role.tag == RoleTag::ColumnClose);
    }

    TEST(ParseWith, LineTerminators)
    {
        // Three kinds of line end in one text: CR LF counts as one break, and a lone CR or LF as
        // one each. With the empty line after the last break that makes four records.
        std::string_view text = "# a\r\n**b**\rc\n";
        auto records = parse(text);
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0].kind, LineKind::Heading);
        EXPECT_EQ(spans_of(text, records, 1), "'**'=MARKUP 'b'=STRONG '**'=MARKUP");
        EXPECT_TRUE(records[3].spans.empty());
    }

} // namespace parse_tests
} // namespace wendle_core::markdown::parse

namespace wendle_core::markdown::parse {
namespace parse_tests {

    TEST(LabelKey, CollapsesWhiteSpaceAndLowersFully)
    {
        std::pair<std::string_view, std::string_view> const cases[] = {
            { "  Foo\t BAR  ", "foo bar" },
            { "a\nb", "a b" },
            { "\xC3\x84"
              "B",
                "\xC3\xA4"
                "b" },
            { "\xC4\xB0", "i\xCC\x87" },
            { "x\xC2\xA0y", "x y" },
            { "", "" },
        };
        for (auto [label, key] : cases)
            EXPECT_EQ(label_key(label), key) << label;
    }

    // The tags of a note are read through visit_spans: each line it shows
    // must be the record parse_with makes, for every kind of block.
    TEST(VisitSpans, ShowsEachLineAsParseWithRecordsIt)
    {
        // The texts mix front matter, setext and ATX headings, nested lists and quotes, fences,
        // HTML, math, tables and indented code, with different line ends and with and without a
        // final one. The empty text belongs here too, as it still has a line to show.
        std::string_view const texts[] = {
            "",
            "---\ntags: [a]\ntitle: T\n---\n# Head #h\n\nText with **bold #b** and `#code` and [[wiki|#x]].\n",
            "- item #i\n  - nested [link](#part)\n> quote #q\n> > deeper\n\n```\n#fence\n```\n",
            "line one\r\nline #two\rline three\r\n",
            "::: columns\nleft #l\n:::\n<b>html #t</b>\n$math #m$\n| a | #b |\n|---|---|\n| c | d |\n",
            "Setext #s\n===\n    indented #code\n#tail",
        };
        syntax::SyntaxRegistry registry;
        for (auto text : texts) {
            auto const records = parse_with(text, registry);
            auto const ranges = line_ranges(text);
            // Counts the lines shown so far and so is also the number the next one must have.
            size_t shown = 0;
            visit_spans(text, registry, [&](SpannedLine const& line) {
                // This catches a line that is skipped, repeated or out of order. In a lambda an
                // ASSERT leaves only the lambda, so the visit goes on; shown is then not raised,
                // and the count after the visit fails as well.
                ASSERT_EQ(line.line, shown) << text;
                ASSERT_LT(line.line, records.size()) << text;
                EXPECT_EQ(line.range, ranges[line.line]) << text;
                EXPECT_EQ(line.kind, records[line.line].kind) << text << " line " << line.line;
                // The spans are copied into a vector so that they can be compared with the
                // record's own vector.
                EXPECT_EQ(std::vector<Span>(line.spans.begin(), line.spans.end()), records[line.line].spans)
                    << text << " line " << line.line;
                ++shown;
            });
            // The checks in the callback say nothing about lines that never come, so this one
            // finds a visit that stops early.
            EXPECT_EQ(shown, records.size()) << text;
        }
    }

} // namespace parse_tests
} // namespace wendle_core::markdown::parse
