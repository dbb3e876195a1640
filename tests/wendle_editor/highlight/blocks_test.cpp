// Code blocks of notes and files, their keys, and cutting spans into lines.

#include "wendle_editor/highlight/blocks.hpp"

#include "wendle_core/markdown/parse.hpp"

#include <gtest/gtest.h>

#include "support/eventually.hpp"
#include <chrono>
#include <thread>

namespace wendle_editor::highlight {
namespace highlight_blocks_tests {

    namespace markdown = wendle_core::markdown;
    using namespace std::chrono_literals;

    // Makes a highlighter with no repaint signal, so finished work is noticed by polling. EXPECT
    // is used because the ASSERT macros cannot stand in a function that returns a value.
    Highlighter make(GrammarFn grammar = {})
    {
        auto made = Highlighter::create(std::shared_ptr<gui::RepaintSignal>(), std::move(grammar));
        EXPECT_TRUE(made);
        return std::move(*made);
    }

    /// A note as the editor holds it: its rope and its parse.
    struct Note {
        // The rope and the parsed lines come from the same text, so line numbers in one are valid
        // in the other. The registry is empty, so no extra syntax takes part in the parse.
        explicit Note(std::string_view text)
            : rope(text)
            , lines(markdown::parse::parse_with(text, markdown::syntax::SyntaxRegistry {}))
        {
        }
        rope::Rope rope;
        std::vector<markdown::LineInfo> lines;

        /// The blocks made from the lines, as an edit makes them; those made
        /// from the listings a worker found in the same lines, as a long
        /// note's parse is taken in, must be the same.
        std::vector<CodeBlock> blocks(Highlighter& h, std::span<CodeBlock const> previous = {}) const
        {
            std::vector<CodeBlock> made = code_blocks(lines, rope, previous, h);
            std::vector<CodeBlock> const found = code_blocks(listings(lines, rope), rope, previous, h);
            EXPECT_EQ(found.size(), made.size());
            // Bounded by the shorter list, so that a difference in size is reported above without
            // reading past an end.
            for (std::size_t i = 0; i < std::min(found.size(), made.size()); ++i) {
                EXPECT_EQ(found[i].lang, made[i].lang) << i;
                EXPECT_EQ(found[i].first_line, made[i].first_line) << i;
                EXPECT_EQ(found[i].line_count, made[i].line_count) << i;
                EXPECT_EQ(found[i].key, made[i].key) << i;
                // Texts are compared by content, as the two ways may hold separate copies.
                EXPECT_EQ(*found[i].text, *made[i].text) << i;
                EXPECT_EQ(found[i].shown, made[i].shown) << i;
            }
            return made;
        }
    };

    /// Asks for a block's colouring until the worker has done it.
    void finish(Highlighter& h, CodeBlock const& block)
    {
        // h.get both asks for the colouring and tells whether it is there, while h.poll takes in
        // what the worker has finished. Without the polling the result would not arrive. FAIL
        // returns from this function only, so the calling test goes on.
        if (!wendle_test::eventually([&] { return bool(h.get(block.key, block.lang, block.text)); }, [&] { h.poll(); }))
            FAIL() << "never highlighted";
    }

    // A grammar that gives one String span over the whole text for whatever language it is asked,
    // so that colouring has a result without a real grammar.
    std::optional<std::vector<Span>> whole_text(Lang, std::string_view text)
    {
        return std::vector<Span> { { 0, text.size(), Token::String } };
    }

    TEST(Keys, BlockKeyIsTheKeyOfTheJoinedLines)
    {
        struct Case {
            char const* rope;
            size_t start;
            size_t end;
            char const* joined;
        };
        Case const cases[] = {
            { "a\nbc\nd", 0, 3, "a\nbc\nd" },
            { "a\r\nbc\r\nd\r\n", 0, 3, "a\nbc\nd" },
            { "a\rbc\r\n\nd", 1, 4, "bc\n\nd" },
            { "x\n\n\ny\n", 1, 3, "\n" },
            { "x\ny", 1, 1, "" },
            { "x\ny\n", 2, 3, "" },
        };
        for (Lang lang : { Lang(Lang::Rust), Lang::plugin(7) }) {
            for (Case const& c : cases) {
                rope::Rope rope(c.rope);
                EXPECT_EQ(block_key(lang, rope, c.start, c.end), key(lang, c.joined)) << c.rope;
            }
        }
        // The language is part of the key, so equal text in two languages does not share a
        // colouring. Built-in languages and plugin numbers must not meet either, even at plugin 0.
        EXPECT_NE(key(Lang::Rust, "x"), key(Lang::Python, "x"));
        EXPECT_NE(key(Lang::plugin(1), "x"), key(Lang::plugin(2), "x"));
        EXPECT_NE(key(Lang::Yaml, "x"), key(Lang::plugin(0), "x"));
        // Lines that cross the rope's leaves join the same way.
        std::string lines;
        // Every third line ends in \r\n, so both kinds of break occur throughout the long text.
        for (int i = 0; i < 2000; ++i)
            lines += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
        // Starts without a break and puts one before each later line, which leaves none at the
        // end.
        std::string expected = "line 0";
        for (int i = 1; i < 2000; ++i)
            expected += "\nline " + std::to_string(i);
        EXPECT_EQ(block_key(Lang::Go, rope::Rope(lines), 0, 2000), key(Lang::Go, expected));
    }

    // Spans come in as offsets into the whole text and go out relative to their line, without the
    // break. In "abc\ndef\nghi" the span 1 to 9 becomes 1 to 3, 0 to 3 and 0 to 1, as the lines
    // start at 0, 4 and 8. Empty pieces are dropped, but the line keeps its empty entry, so the
    // result has one entry per line, even for an empty text.
    TEST(ByLine, CutsSpansAtLineBreaks)
    {
        struct Case {
            char const* name;
            char const* text;
            std::vector<Span> spans;
            LineSpans expected;
        };
        Case const cases[] = {
            { "mid line 0 to mid line 2", "abc\ndef\nghi", { { 1, 9, Token::String } },
                { { { 1, 3, Token::String } }, { { 0, 3, Token::String } }, { { 0, 1, Token::String } } } },
            { "no line break", "abc", { { 0, 1, Token::Type }, { 1, 1, Token::Comment } },
                { { { 0, 1, Token::Type } } } },
            { "ends in a break", "ab\n", { { 0, 3, Token::Comment } }, { { { 0, 2, Token::Comment } }, {} } },
            { "a span over a lone break", "a\n\nb", { { 1, 3, Token::Number } }, { {}, {}, {} } },
            { "order kept", "ab\ncd", { { 0, 1, Token::Keyword }, { 1, 4, Token::Type } },
                { { { 0, 1, Token::Keyword }, { 1, 2, Token::Type } }, { { 0, 1, Token::Type } } } },
            { "empty", "", {}, { {} } },
        };
        for (Case const& c : cases)
            EXPECT_EQ(*by_line(c.text, c.spans), c.expected) << c.name;
    }

    TEST(CodeLines, OneCodeRecordPerLine)
    {
        rope::Rope rope("fn a() {}\n\n  b\n");
        auto records = code_lines(rope);
        // Three line breaks make four lines: the empty one after the last break counts too.
        ASSERT_EQ(records.size(), 4u);
        for (auto const& record : records) {
            EXPECT_EQ(record.kind, markdown::LineKind::Code);
            EXPECT_EQ(record.role.tag, markdown::RoleTag::FenceBody);
            EXPECT_TRUE(record.links.empty());
        }
        // One CODE span covers the full line, here 9 characters. An empty line gets no span at
        // all.
        EXPECT_EQ(records[0].spans, (std::vector<markdown::Span> { { 0, 9, markdown::Style::CODE } }));
        EXPECT_TRUE(records[1].spans.empty());
        EXPECT_EQ(records[2].spans, (std::vector<markdown::Span> { { 0, 3, markdown::Style::CODE } }));

        Highlighter h = make();
        auto file = whole(rope, "rs", nullptr, h);
        ASSERT_EQ(file.size(), 1u);
        EXPECT_EQ(file[0].line_count, 4u);
        EXPECT_EQ(file[0].first_line, 0u);
        // The last of the four lines is empty, so joining them leaves a break at the end of the
        // text.
        EXPECT_EQ(*file[0].text, "fn a() {}\n\n  b\n");
        EXPECT_EQ(file[0].key, key(Lang::Rust, "fn a() {}\n\n  b\n"));
        // A Markdown file is not treated as one code block.
        EXPECT_TRUE(whole(rope, "markdown", nullptr, h).empty());
        auto again = whole(rope, "rust", &file[0], h);
        // `rs` and `rust` name the same language and the text is unchanged, so the earlier block's
        // text is taken over. The pointers are compared here, not the contents.
        EXPECT_EQ(again[0].text, file[0].text);
    }

    TEST(CodeBlocks, FencesAndLanguages)
    {
        Highlighter h = make();
        Note note("intro\n"
                  "```mermaid\n"
                  "graph\n"
                  "```\n"
                  "````Rust title\n"
                  "let a = 1;\r\n"
                  "\n"
                  "````\n"
                  "  ~~~ py\n"
                  "x = 1\n"
                  "  ~~~\n"
                  "```go\n"
                  "```\n"
                  "```ts");
        auto blocks = note.blocks(h);
        // Six fences are written but only four count here, as the mermaid one gives no block.
        ASSERT_EQ(blocks.size(), 4u);
        EXPECT_EQ(blocks[0].lang, Lang(Lang::Rust));
        EXPECT_EQ(blocks[0].first_line, 5u);
        EXPECT_EQ(blocks[0].line_count, 2u);
        // The block's two lines are `let a = 1;` and an empty one. The \r is dropped, and the \n
        // left at the end is the one that joins them.
        EXPECT_EQ(*blocks[0].text, "let a = 1;\n");
        EXPECT_EQ(blocks[0].key, key(Lang::Rust, "let a = 1;\n"));
        EXPECT_EQ(blocks[1].lang, Lang(Lang::Python));
        EXPECT_EQ(*blocks[1].text, "x = 1");
        EXPECT_EQ(blocks[2].lang, Lang(Lang::Go));
        EXPECT_EQ(blocks[2].line_count, 0u);
        EXPECT_EQ(*blocks[2].text, "");
        EXPECT_EQ(blocks[3].lang, Lang(Lang::TypeScript));
        EXPECT_EQ(blocks[3].first_line, 14u);
        EXPECT_EQ(blocks[3].line_count, 0u) << "a fence on the last line";
        for (auto const& block : blocks)
            EXPECT_FALSE(block.shown);
    }

    // Keys depend on language and text, not on place. Comparing the text pointers checks that both
    // blocks, and the pass before, share one string.
    TEST(CodeBlocks, IdenticalBlocksShareKeyAndText)
    {
        Highlighter h = make();
        Note note("```rust\nfn f() {}\n```\n\n```rust\nfn f() {}\n```\n");
        auto first = note.blocks(h);
        ASSERT_EQ(first.size(), 2u);
        EXPECT_EQ(first[0].key, first[1].key);
        auto next = note.blocks(h, first);
        EXPECT_EQ(next[0].text, next[1].text);
        EXPECT_EQ(next[0].text, first[0].text);
    }

    // Follows one note through a chain of edits, handing each pass the blocks of the one before.
    // `shown` names the colouring to keep on display while the block's own key has none finished.
    TEST(CodeBlocks, EditsAroundAndInsideBlocks)
    {
        Highlighter h = make(whole_text);
        std::string const block = "```rust\nfn f() {}\n```\n";
        Note before("# Title\n" + block + "```py\nx\n```\n");
        auto old = before.blocks(h);
        ASSERT_EQ(old.size(), 2u);
        // Both colourings must be done before the edits, or there would be no finished one to keep
        // showing.
        finish(h, old[0]);
        finish(h, old[1]);

        // An edit above: keys, texts and what is shown stay.
        Note above("# Title\nmore\n" + block + "```py\nx\n```\n");
        auto moved = above.blocks(h, old);
        ASSERT_EQ(moved.size(), 2u);
        EXPECT_EQ(moved[0].first_line, 3u);
        EXPECT_EQ(moved[0].key, old[0].key);
        EXPECT_EQ(moved[0].text, old[0].text);
        EXPECT_EQ(moved[0].shown, old[0].shown);

        // An edit inside: the done colouring stays on show under the old key.
        Note inside("# Title\nmore\n```rust\nfn g() {}\n```\n```py\nx\n```\n");
        auto edited = inside.blocks(h, moved);
        EXPECT_NE(edited[0].key, moved[0].key);
        EXPECT_EQ(edited[0].shown, moved[0].key);
        EXPECT_EQ(*edited[0].text, "fn g() {}");

        // A second edit before the first is done keeps the last finished one.
        Note again("# Title\nmore\n```rust\nfn gh() {}\n```\n```py\nx\n```\n");
        // Asks for the edited text's colouring but does not poll, so even if the worker finishes
        // it, the highlighter has not taken it in. The key shown must then be the one from two
        // texts back.
        h.get(edited[0].key, edited[0].lang, edited[0].text);
        auto twice = again.blocks(h, edited);
        EXPECT_EQ(twice[0].shown, moved[0].key) << "not polled since: still waiting";
        // Unchanged since: the shown key is carried over.
        EXPECT_EQ(again.blocks(h, twice)[0].shown, twice[0].shown);

        // Another language starts with nothing shown.
        Note other("# Title\nmore\n```go\nfn gh() {}\n```\n```py\nx\n```\n");
        // Only the first block changed its language; the Python block keeps its key and text
        // through all these edits.
        auto changed = other.blocks(h, twice);
        EXPECT_EQ(changed[0].lang, Lang(Lang::Go));
        EXPECT_FALSE(changed[0].shown);
        EXPECT_EQ(changed[1].key, old[1].key);
        EXPECT_EQ(changed[1].text, old[1].text);
    }

    // A name nobody has registered gives no block. After registering, the same parsed lines give
    // one, so the blocks have to be made again when the languages change. `Mini` also matches the
    // fence's `mini`, so case does not count.
    TEST(CodeBlocks, PluginLanguagesFollowTheNames)
    {
        Highlighter h = make();
        Note note("```mini\nlet x\n```\n");
        EXPECT_TRUE(note.blocks(h).empty());
        Lexicon lexicon;
        lexicon.names = { "Mini" };
        auto lang = h.register_lexicon("p1", lexicon);
        ASSERT_TRUE(lang);
        auto blocks = note.blocks(h);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].lang, *lang);
        EXPECT_EQ(blocks[0].key, key(*lang, "let x"));
    }

} // namespace highlight_blocks_tests
} // namespace wendle_editor::highlight
