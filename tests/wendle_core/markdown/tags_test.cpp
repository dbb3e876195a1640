/*
 * Checks how tags are read from a note and how renaming a tag edits its text. Reading is tested
 * through whole notes, through already parsed lines and through byte spans, and the results have
 * to agree on front matter, letter case and what counts as a tag. Renaming yields a list of edits,
 * which a small helper applies so the tests can compare the finished text. One test feeds that
 * text back into the reader to close the loop.
 */
#include "wendle_core/markdown/tags.hpp"

#include "wendle_core/markdown/parse.hpp"

#include <gtest/gtest.h>

namespace wendle_core::markdown {
namespace tags_tests {

    using Strings = std::vector<std::string>;

    // Copies the text between edits and puts each edit's text in place of its byte range. The
    // edits must be in rising order and must not overlap, because `edit.range.start - at` is
    // unsigned and would wrap. For "#old #old/kid #older" with edits at 1 to 4 and 6 to 13, it
    // joins "#", "new", " #", "new/kid" and " #older".
    std::string applied(std::string_view text, std::vector<TagEdit> const& edits)
    {
        std::string out;
        size_t at = 0;
        for (auto const& edit : edits) {
            out += text.substr(at, edit.range.start - at);
            out += edit.text;
            at = edit.range.end;
        }
        // Adds what follows the last edit. With no edits this is the whole text, which the empty
        // and blank old tag cases rely on.
        out += text.substr(at);
        return out;
    }

    TEST(NoteTags, FirstSpellingInOrderWithoutCaseDuplicates)
    {
        struct Case {
            char const* name;
            std::string_view text;
            Strings tags;
        };
        // Some literals are split before "e" or "E" because a \x escape takes every hex digit
        // after it, so "\x9F" and "e" in one literal would be read as a single escape.
        Case const cases[] = {
            { "case duplicates dropped", "#Alpha and #alpha and #beta", { "Alpha", "beta" } },
            { "first spelling of each kept in order", "#b #A #a #B #c #a #C", { "b", "A", "c" } },
            { "front matter first", "---\ntags: [x]\n---\n#y #X", { "x", "y" } },
            { "front matter without any hash", "---\ntags: [a, A, b]\n---\nbody", { "a", "b" } },
            { "front matter list and key line", "---\ntags:\n  - one\n  - One\ntag: two\n---\n", { "one", "two" } },
            { "digits only and anchors", "#123 #L12 #L3C5-7", {} },
            { "nested tag", "#a/b", { "a/b" } },
            { "heading, code, link and url", "# Head\n`#code` [x](#part) https://x.org/#frag\n\n```\n#fence\n```", {} },
            { "tag in a heading and a list", "## Title #h\n- item #i\n> quote #q", { "h", "i", "q" } },
            { "full case mapping",
                "#\xC3\x89t\xC3\xA9 #\xC3\xA9T\xC3\x89 #Stra\xC3\x9F"
                "e #STRA\xE1\xBA\x9E"
                "E",
                { "\xC3\x89t\xC3\xA9",
                    "Stra\xC3\x9F"
                    "e" } },
            // The mark a file may start with is read past, as the index
            // and search read the note.
            { "a byte-order mark before front matter", "\xEF\xBB\xBF---\ntags: [x]\n---\n#y", { "x", "y" } },
            { "a byte-order mark before a tag", "\xEF\xBB\xBF#a b", { "a" } },
            { "no tags", "plain text, no hash", {} },
            { "empty", "", {} },
        };
        for (auto const& c : cases)
            EXPECT_EQ(note_tags(c.text), c.tags) << c.name;
    }

    TEST(NoteTags, FromLinesAgreesWithTheNote)
    {
        // "#A" stands on a later line than "#a", so duplicates have to be dropped across lines and
        // not just within one.
        std::string_view text = "---\ntags: [fm]\n---\n#a text #b\n\n#A #c";
        syntax::SyntaxRegistry registry;
        auto lines = parse::parse_with(text, registry);
        EXPECT_EQ(tags_from_lines(text, lines), note_tags(text));
        // Pins the actual answer, since two readers that agree could still both be wrong.
        EXPECT_EQ(note_tags(text), (Strings { "fm", "a", "b", "c" }));
    }

    TEST(IsTagName, AcceptsExactlyWhatANoteReadsAsOneTag)
    {
        // "a\n#b" holds a valid tag and "a\n" starts with one, but the whole string has to be the
        // name. "L12" fails just as "#L12" is no tag in a note.
        std::pair<std::string_view, bool> const cases[] = {
            { "project", true },
            { "a/b", true },
            { "x_1", true },
            { "kebab-case", true },
            { "caf\xC3\xA9", true },
            { "2024", false },
            { "2024a", true },
            { "", false },
            { "a b", false },
            { "#a", false },
            { "123", false },
            { "a.b", false },
            { "a\n#b", false },
            { "a\n", false },
            { "L12", false },
        };
        for (auto const& [name, valid] : cases)
            EXPECT_EQ(is_tag_name(name), valid) << name;
    }

    TEST(TagSpans, NamesWithoutTheirHash)
    {
        std::string_view text = "---\ntags: [fm]\n---\n#a and #b/c";
        auto spans = tag_spans(text);
        ASSERT_EQ(spans.size(), 3u);
        std::vector<std::string_view> names;
        // Spans are half-open byte ranges that start after the hash. The front matter takes 19
        // bytes, so "#a" begins at 19 and its span is 20 to 21, while "fm" has no hash and lies at
        // 11 to 13.
        for (auto const& span : spans)
            names.push_back(text.substr(span.start, span.end - span.start));
        EXPECT_EQ(names, (std::vector<std::string_view> { "fm", "a", "b/c" }));
    }

    TEST(TagRenamed, RenamesTheTagAndItsChildrenOnly)
    {
        struct Case {
            char const* name;
            std::string_view text;
            std::string_view old_tag;
            std::string_view new_tag;
            std::string_view renamed;
        };
        // Matching ignores case, yet a child keeps its own spelling: "#Old/Kid" becomes
        // "#new/Kid". Lower-casing U+0130 changes its byte length, so offsets measured in
        // lower-cased text would not fit the note.
        Case const cases[] = {
            { "tag and child, not a longer tag", "#old #old/kid #older #old-x", "old", "new",
                "#new #new/kid #older #old-x" },
            { "any case", "#OLD #Old/Kid", "old", "new", "#new #new/Kid" },
            { "hashes on the tags ignored", "#old", "##old", "#new", "#new" },
            { "nested old tag", "#a/b #a/b/c #a/bc #a", "a/b", "x", "#x #x/c #a/bc #a" },
            { "front matter keeps its quotes", "---\ntags: ['old', old/x]\n---\n#old", "old", "new",
                "---\ntags: ['new', new/x]\n---\n#new" },
            { "lower case changes the length", "#\xC4\xB0zmir/old #\xC4\xB0ZMIR", "\xC4\xB0zmir", "Izmir",
                "#Izmir/old #Izmir" },
            { "empty old tag", "#old", "#", "new", "#old" },
            { "blank old tag", "#old", "", "new", "#old" },
        };
        for (auto const& c : cases) {
            auto edits = tag_renamed(c.text, c.old_tag, c.new_tag);
            EXPECT_EQ(applied(c.text, edits), c.renamed) << c.name;
        }
    }

    TEST(TagRenamed, EditsCoverOnlyNamesAndReadBackAsTheNewTags)
    {
        std::string_view text = "#old #old/kid #older";
        auto edits = tag_renamed(text, "old", "new");
        // The second edit spans the whole name "old/kid", not just the part that changes, and
        // neither range includes the hash.
        EXPECT_EQ(edits, (std::vector<TagEdit> { { { 1, 4 }, "new" }, { { 6, 13 }, "new/kid" } }));
        EXPECT_EQ(note_tags(applied(text, edits)), (Strings { "new", "new/kid", "older" }));
    }

} // namespace tags_tests
} // namespace wendle_core::markdown
