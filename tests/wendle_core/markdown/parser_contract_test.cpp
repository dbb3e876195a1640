// What the note walk assumes of the CommonMark parser's events, checked on a
// small pinned corpus through the adapter the parse uses.
#include "wendle_core/markdown/parse_adapter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendle_core::markdown::parse {
namespace parser_contract_tests {

    using commonmark::Event;
    using commonmark::EventKind;
    using commonmark::LinkType;
    using commonmark::Tag;

    // Parses one text on construction and keeps what the tests look at. The text is a member
    // because event and definition ranges are byte offsets into it. The callback set in the
    // constructor captures this, so an object has to stay where it was built; the tests keep each
    // one as a local variable.
    struct Adapted {
        std::string text;
        // The argument switches math on, which the dollar cases need. StartDetails builds a second
        // parser with false to see the other side.
        commonmark::Parser parser { note_options(true) };
        std::vector<Event> events;
        std::vector<commonmark::ReferenceDefinition> definitions;
        std::vector<std::string> broken_labels;

        explicit Adapted(std::string t)
            : text(std::move(t))
        {
            // Has to be set before parse runs, since the parser asks it while parsing. The label
            // is noted before the answer is chosen, so broken_labels lists resolved and unresolved
            // references alike.
            parser.set_broken_link_callback([this](std::string_view label) -> std::optional<commonmark::LinkTarget> {
                broken_labels.emplace_back(label);
                if (label == "known")
                    return commonmark::LinkTarget { "/k", "" };
                // No target leaves the brackets as plain text, which the case with [nope] relies
                // on.
                return std::nullopt;
            });
            auto parsed = parser.parse(text);
            adapt_events(parsed.events, text, events);
            // Copied out because the parse result is a local variable of the constructor.
            definitions.assign(parsed.definitions.begin(), parsed.definitions.end());
        }

        std::string_view source(Event const& e) const
        {
            // Ranges are half-open byte offsets. In "x [a](b 't') y" the link runs from 2 to 12,
            // so ten bytes are cut out. The view points into text and lives no longer than this
            // object.
            return std::string_view(text).substr(e.range.start, e.range.end - e.range.start);
        }

        // Without a tag the kind alone decides; Start events need one, because links, items,
        // tables and other containers share that kind. The pointer leads into events and is null
        // when nothing matches.
        Event const* first(EventKind kind, std::optional<Tag> tag = std::nullopt) const
        {
            for (Event const& e : events) {
                if (e.kind == kind && (!tag || e.tag == *tag))
                    return &e;
            }
            return nullptr;
        }
    };

    TEST(ParserContract, EventRanges)
    {
        struct Case {
            char const* name;
            std::string text;
            EventKind kind;
            std::optional<Tag> tag;
            std::string_view source;
        };
        // Just the first matching event of each text is compared, so a new text must not hold an
        // earlier one of the same kind and tag. Line ends differ by kind: the rule, the HTML line
        // and the fenced block take their final newline in. Leading indentation stays outside, so
        // the item in "  10) a" starts at byte 2. In the entity case the text event stops at "a ",
        // which shows that the entity begins a new one.
        Case const cases[] = {
            { "inline link bracket to paren", "x [a](b 't') y", EventKind::Start, Tag::Link, "[a](b 't')" },
            { "image from the bang", "![a](p.png)", EventKind::Start, Tag::Image, "![a](p.png)" },
            { "wiki link", "a [[n|t]] b", EventKind::Start, Tag::Link, "[[n|t]]" },
            { "embed", "![[p.png]]", EventKind::Start, Tag::Image, "![[p.png]]" },
            { "footnote reference", "x[^note] y\n\n[^note]: z", EventKind::FootnoteReference, std::nullopt, "[^note]" },
            { "footnote definition from its bracket", "x[^n]\n\n[^n]: z", EventKind::Start, Tag::FootnoteDefinition,
                "[^n]: z" },
            { "task marker box", "- [x] a", EventKind::TaskMarker, std::nullopt, "[x]" },
            { "item from its marker", "  10) a", EventKind::Start, Tag::Item, "10) a" },
            { "code span with backticks", "a ``b`` c", EventKind::Code, std::nullopt, "``b``" },
            { "inline math with dollars", "a $x$ b", EventKind::InlineMath, std::nullopt, "$x$" },
            { "display math with dollars", "a $$x$$ b", EventKind::DisplayMath, std::nullopt, "$$x$$" },
            { "backslash break", "a\\\nb", EventKind::HardBreak, std::nullopt, "\\\n" },
            { "escaped character alone", "\\#no", EventKind::Text, std::nullopt, "#no" },
            { "entity alone", "a &amp; b", EventKind::Text, std::nullopt, "a " },
            { "inline html", "a <b> c", EventKind::InlineHtml, std::nullopt, "<b>" },
            { "html block line", "<div>\nx\n</div>", EventKind::Html, std::nullopt, "<div>\n" },
            { "quote with lazy line", "> a\nb", EventKind::Start, Tag::BlockQuote, "> a\nb" },
            { "setext heading with underline", "T\n==", EventKind::Start, Tag::Heading, "T\n==" },
            { "fenced block through closing fence", "```js\nx\n```\n", EventKind::Start, Tag::CodeBlock,
                "```js\nx\n```\n" },
            { "fenced block in an item from its fence", "- ```\n  x\n  ```", EventKind::Start, Tag::CodeBlock,
                "```\n  x\n  ```" },
            { "thematic break", "a\n\n***\n", EventKind::Rule, std::nullopt, "***\n" },
            { "table", "| a |\n|---|\n| b |", EventKind::Start, Tag::Table, "| a |\n|---|\n| b |" },
            { "unresolved reference stays one text", "[nope] x", EventKind::Text, std::nullopt, "[nope] x" },
        };
        for (auto const& c : cases) {
            Adapted a(c.text);
            Event const* e = a.first(c.kind, c.tag);
            // Stops the whole test when the event is missing, since the next line dereferences the
            // pointer.
            ASSERT_TRUE(e) << c.name;
            EXPECT_EQ(a.source(*e), c.source) << c.name;
        }
    }

    TEST(ParserContract, TextEventsKeepEscapesAndEntitiesApart)
    {
        // Byte 2 is the backslash, so the events cover 0 to 2, 3 to 6, 6 to 11 and 11 to 13. The
        // one gap between them is the backslash itself.
        Adapted a("a \\#b &amp; c");
        std::vector<std::pair<std::string, std::string>> texts;
        for (Event const& e : a.events) {
            if (e.kind == EventKind::Text)
                texts.emplace_back(a.source(e), e.text);
        }
        // The pairs hold source and text. They differ just for the entity, whose five source bytes
        // stand for one character, so a column in the text can't be taken as an offset in the
        // source there.
        EXPECT_EQ(texts,
            (std::vector<std::pair<std::string, std::string>> {
                { "a ", "a " }, { "#b ", "#b " }, { "&amp;", "&" }, { " c", " c" } }));
        // The escaped character's event starts right after its backslash.
        Event const* escaped = nullptr;
        for (Event const& e : a.events) {
            if (e.kind == EventKind::Text && a.source(e).starts_with('#'))
                escaped = &e;
        }
        ASSERT_TRUE(escaped);
        EXPECT_EQ(a.text[escaped->range.start - 1], '\\');
    }

    TEST(ParserContract, LinkDetails)
    {
        struct Case {
            char const* name;
            std::string text;
            LinkType type;
            std::string_view destination;
        };
        // Destinations arrive with escapes and entities resolved. The wiki link keeps its heading
        // part and drops the alias after the pipe. The two Unknown types mark links whose target
        // came from the callback, which is why both use the label it knows.
        Case const cases[] = {
            { "inline with escape", "[a](b\\_c)", LinkType::Inline, "b_c" },
            { "inline with entity", "[a](b&amp;c)", LinkType::Inline, "b&c" },
            { "full reference", "[a][r]\n\n[r]: /r", LinkType::Reference, "/r" },
            { "collapsed", "[r][]\n\n[r]: /r", LinkType::Collapsed, "/r" },
            { "shortcut", "[r]\n\n[r]: /r", LinkType::Shortcut, "/r" },
            { "shortcut from the callback", "[known]", LinkType::ShortcutUnknown, "/k" },
            { "full reference from the callback", "[a][known]", LinkType::ReferenceUnknown, "/k" },
            { "autolink", "<https://x.y>", LinkType::Autolink, "https://x.y" },
            { "email autolink", "<a@b.c>", LinkType::Email, "a@b.c" },
            { "wiki link as written", "[[My Note#h|t]]", LinkType::Wiki, "My Note#h" },
        };
        for (auto const& c : cases) {
            Adapted a(c.text);
            Event const* e = a.first(EventKind::Start, Tag::Link);
            ASSERT_TRUE(e) << c.name;
            EXPECT_EQ(e->link_type, c.type) << c.name;
            EXPECT_EQ(e->destination, c.destination) << c.name;
        }
    }

    TEST(ParserContract, DefinitionsAndBrokenLinks)
    {
        // The second definition is indented by three spaces and broken over two lines, to pin
        // where its range starts and ends. Definitions are expected in the order of the text.
        Adapted a("[x] [y][known] [z]\n\n[x]: /x 't'\n   [Y Z]:\n  <a b>\n");
        ASSERT_EQ(a.definitions.size(), 2u);
        EXPECT_EQ(a.definitions[0].label, "x");
        EXPECT_EQ(a.definitions[0].destination, "/x");
        EXPECT_EQ(a.definitions[0].title, "t");
        EXPECT_EQ(std::string_view(a.text).substr(
                      a.definitions[0].range.start, a.definitions[0].range.end - a.definitions[0].range.start),
            "[x]: /x 't'");
        // The angle brackets are stripped from the destination, but they remain inside the range
        // checked next, which leaves out the indentation and the final newline.
        EXPECT_EQ(a.definitions[1].destination, "a b");
        EXPECT_EQ(std::string_view(a.text).substr(
                      a.definitions[1].range.start, a.definitions[1].range.end - a.definitions[1].range.start),
            "[Y Z]:\n  <a b>");
        // Only references without a definition reach the callback.
        EXPECT_EQ(a.broken_labels, (std::vector<std::string> { "known", "z" }));
    }

    TEST(ParserContract, StartDetails)
    {
        Adapted a("## H\n\n```rust\nx\n```\n\n    ind\n\n- [ ] t");
        Event const* heading = a.first(EventKind::Start, Tag::Heading);
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->level, 2);
        // Collected in document order, so the fenced block has to come before the indented one.
        std::vector<commonmark::CodeBlockKind> kinds;
        for (Event const& e : a.events) {
            if (e.kind == EventKind::Start && e.tag == Tag::CodeBlock)
                kinds.push_back(e.code_kind);
        }
        EXPECT_EQ(kinds,
            (std::vector<commonmark::CodeBlockKind> {
                commonmark::CodeBlockKind::Fenced, commonmark::CodeBlockKind::Indented }));
        Event const* task = a.first(EventKind::TaskMarker);
        ASSERT_TRUE(task);
        EXPECT_FALSE(task->checked);
        // Double underscores have to give the same tag as double asterisks would.
        Adapted underscores("__u__");
        EXPECT_TRUE(underscores.first(EventKind::Start, Tag::Strong));
        // Math is switched by the setting.
        commonmark::Parser off(note_options(false));
        // A named string, so that the text outlives the events read from it in the loop.
        std::string dollars = "$x$";
        for (Event const& e : off.parse(dollars).events)
            EXPECT_NE(e.kind, EventKind::InlineMath);
    }

} // namespace parser_contract_tests
} // namespace wendle_core::markdown::parse
