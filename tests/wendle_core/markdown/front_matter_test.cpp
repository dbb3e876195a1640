/*
 * Checks the reading of the front matter block at the top of a note, from its raw lines up to
 * styled spans. A block exists only when it is closed, and field and tag lookup depend on that.
 * Tag values are split into byte ranges, which serve both to extract the tag texts and to place
 * the styling. The expected numbers are therefore byte offsets with exclusive ends.
 */
#include "wendle_core/markdown/front_matter.hpp"

#include <gtest/gtest.h>

namespace wendle_core::markdown {
namespace front_matter_tests {

    using Key = std::pair<std::string_view, std::string_view>;
    using S = std::vector<Span>;
    using Strings = std::vector<std::string>;

    TEST(FrontMatter, LinesOfAClosedBlockOnly)
    {
        struct Case {
            char const* name;
            std::string_view text;
            std::optional<std::vector<std::string_view>> lines;
        };
        // An empty list and nullopt differ: the first is a closed block with no lines, the second
        // no block at all. Three dots may close a block but not open one. White space after a
        // fence is ignored, and CRLF endings leave no CR in the lines, but a CR on its own ends
        // nothing.
        Case const cases[] = {
            { "closed by dashes", "---\na: 1\nb: 2\n---\nbody", std::vector<std::string_view> { "a: 1", "b: 2" } },
            { "closed by dots", "--- \r\na: 1\r\n...\r\n", std::vector<std::string_view> { "a: 1" } },
            { "empty block", "---\n---", std::vector<std::string_view> {} },
            { "never closed", "---\na: 1\n", std::nullopt },
            { "the first closing fence ends it", "---\na\n---\nbody\n---\nmore",
                std::vector<std::string_view> { "a" } },
            { "first line not a fence", "x\n---\na\n---", std::nullopt },
            { "dots do not open", "...\na\n---", std::nullopt },
            { "lone cr does not end a line", "---\ra: 1\r---", std::nullopt },
            { "empty text", "", std::nullopt },
        };
        for (auto const& c : cases)
            EXPECT_EQ(front_matter_lines(c.text), c.lines) << c.name;
    }

    TEST(FrontMatter, KeyLines)
    {
        // A key starts in the first column and holds no space, which keeps indented lines and list
        // items out. The split is at the first colon, so the value of url keeps its own. The value
        // is returned untrimmed, with its leading space.
        std::pair<std::string_view, std::optional<Key>> const cases[] = {
            { "title: A", Key { "title", " A" } },
            { "a_b-c:", Key { "a_b-c", "" } },
            { "caf\xC3\xA9: x", Key { "caf\xC3\xA9", " x" } },
            { "url: http://x", Key { "url", " http://x" } },
            { "my key: x", std::nullopt },
            { "  title: A", std::nullopt },
            { "- a: b", std::nullopt },
            { ": x", std::nullopt },
            { "title", std::nullopt },
        };
        for (auto const& [line, expected] : cases)
            EXPECT_EQ(front_matter_key(line), expected) << line;
    }

    TEST(FrontMatter, Fields)
    {
        std::string_view note
            = "---\ntitle:\nTitle: 'Trip'\nquote: \"a \\\"b\\\"\"\nspaced:   \" x \"  \n---\ntitle: body";
        struct Case {
            std::string_view name;
            std::optional<std::string> value;
        };
        // The first title has no value, so the search passes over it to the second, matching the
        // name in any case. The line after the closing fence is body text and must not be found.
        // Spaces around the quotes go, those inside them stay.
        Case const cases[] = {
            { "TITLE", "Trip" },
            { "quote", "a \\\"b\\" },
            { "spaced", " x " },
            { "missing", std::nullopt },
        };
        for (auto const& c : cases)
            EXPECT_EQ(front_matter_field(note, c.name), c.value) << c.name;
        // The key is there, but without a closing fence nothing counts as front matter.
        EXPECT_EQ(front_matter_field("---\ntitle: A\n", "title"), std::nullopt) << "unclosed block";
    }

    TEST(FrontMatter, Tags)
    {
        struct Case {
            char const* name;
            std::string_view text;
            Strings tags;
        };
        // Both tag and tags are accepted as keys, in any case. A list below the key is read only
        // if the key line has no value of its own, so c is left out in the fourth case. An
        // indented line starting with a hash and a space is a comment, while a hash right before a
        // word is dropped from the tag.
        Case const cases[] = {
            { "block list with comment", "---\ntags:\n  - a\n  # note\n  - #b\n---\n", Strings { "a", "b" } },
            { "inline list", "---\nTags: [x, y]\n---", Strings { "x", "y" } },
            { "list ends at next key", "---\ntags:\n - a\nother:\n - b\n---", Strings { "a" } },
            { "value and list", "---\ntag: #a #b\n - c\n---", Strings { "a", "b" } },
            { "duplicates kept", "---\ntags: a, a\n---", Strings { "a", "a" } },
            { "unclosed", "---\ntags: a\n", Strings {} },
            { "empty item skipped", "---\ntags:\n - \"\"\n - z\n---", Strings { "z" } },
        };
        for (auto const& c : cases)
            EXPECT_EQ(front_matter_tags(c.text), c.tags) << c.name;
    }

    TEST(FrontMatter, TagRangesAndTrim)
    {
        auto texts = [](std::string_view value) {
            Strings out;
            for (ByteRange r : tag_ranges(value))
                out.emplace_back(value.substr(r.start, r.end - r.start));
            return out;
        };
        // Spaces separate tags in a plain value but not inside square brackets, where commas do,
        // so "[a b]" is one tag. Quotes hold together what either would split. A bracket that is
        // never closed does no harm.
        std::pair<std::string_view, Strings> const cases[] = {
            { "[a, b]", { "a", "b" } },
            { "a b", { "a", "b" } },
            { "'a b' c", { "a b", "c" } },
            { "[a b]", { "a b" } },
            { "", {} },
            { "[a, 'b c', #d]", { "a", "b c", "d" } },
            { "#a #b", { "a", "b" } },
            { "[a", { "a" } },
            { "\"x, y\", z", { "x, y", "z" } },
            { " [ ] ", {} },
        };
        for (auto const& [value, expected] : cases)
            EXPECT_EQ(texts(value), expected) << value;

        // The space, quote and hash fill bytes 0 to 2, so the tag itself runs from 3 to 6.
        std::string_view piece = " \"#tag\" ";
        EXPECT_EQ(trim_tag(piece, 0, piece.size()), (ByteRange { 3, 6 }));
        EXPECT_EQ(trim_tag("tag#", 0, 4), (ByteRange { 0, 4 }));
        // When nothing remains, the result is an empty range at the end of the input range, not at
        // its start.
        EXPECT_EQ(trim_tag("[]", 0, 2), (ByteRange { 2, 2 }));
        // Offsets count from the start of the whole text, not from the start of the piece.
        EXPECT_EQ(trim_tag("x [] y", 1, 4), (ByteRange { 4, 4 }));
    }

    TEST(FrontMatter, SpansAndChips)
    {
        LineRole const plain { RoleTag::FrontMatter, 0 };
        LineRole const item { RoleTag::FrontMatterItem, 0 };
        struct Case {
            std::string_view line;
            LineRole role;
            S spans;
        };
        // The spans cover each line from first to last byte without gaps or empty spans. The role
        // decides how a line is read: "  - x" is a marker and a tag as an item, but one unstyled
        // span as a plain line. The key span includes its colon.
        Case const cases[] = {
            { "tags: [a, b]", plain,
                S { { 0, 5, Style::KEY }, { 5, 7, Style::MARKUP }, { 7, 8, Style::TAG }, { 8, 10, Style::MARKUP },
                    { 10, 11, Style::TAG }, { 11, 12, Style::MARKUP } } },
            { "title: Trip", plain, S { { 0, 6, Style::KEY }, { 6, 11, 0 } } },
            { "title:", plain, S { { 0, 6, Style::KEY } } },
            { "---", plain, S { { 0, 3, Style::MARKUP } } },
            { "...  ", plain, S { { 0, 5, Style::MARKUP } } },
            { "  - x", item, S { { 0, 4, Style::MARKUP }, { 4, 5, Style::TAG } } },
            { "  - x", plain, S { { 0, 5, 0 } } },
            { "x", item, S { { 0, 1, Style::TAG } } },
            { "", plain, S {} },
            { "tags:", plain, S { { 0, 5, Style::KEY } } },
        };
        for (auto const& c : cases)
            EXPECT_EQ(front_matter_spans(c.line, c.role), c.spans) << c.line;

        // The spans match those of the tags line above moved back by 6 bytes, except that there
        // the first markup span also takes in the space after the colon.
        S chips;
        tag_chips("[a, b]", 0, false, chips);
        EXPECT_EQ(chips,
            (S { { 0, 1, Style::MARKUP }, { 1, 2, Style::TAG }, { 2, 4, Style::MARKUP }, { 4, 5, Style::TAG },
                { 5, 6, Style::MARKUP } }));
    }

} // namespace front_matter_tests
} // namespace wendle_core::markdown
