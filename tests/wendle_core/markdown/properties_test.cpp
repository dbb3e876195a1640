/*
 * Tests reading, editing and writing a note's front matter. FrontMatter::parse turns the block
 * into an ordered list of properties, the edit methods change that list, and render() writes it
 * back as text. Most checks are round trips: an untouched parse must render its lines as they
 * were, and an edited one must parse again to the values that were set. entries() reduces
 * properties to comparable Entry values, and the PrintTo overloads make failed comparisons
 * readable.
 */
#include "wendle_core/markdown/properties.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace properties_tests {

namespace properties = wendle_core::markdown::properties;
using properties::FrontMatter;
using properties::List;
using properties::Other;
using properties::Property;
using properties::Text;
using properties::Value;

// One entry as the tests compare it: key, value and bracket form.
struct Entry {
    // Empty for lines that are not read as a property, such as comments, blank lines and
    // "key:value" without a space after the colon.
    std::string key;
    // Holds Text, List or Other. Other stands for content that is kept as written instead of being
    // interpreted.
    Value value;
    // True for the bracketed form. It can also be set on Other, as for the malformed "bad: [a,
    // 'b]".
    bool is_inline = false;
    bool operator==(Entry const&) const = default;
};

// googletest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as Entry; otherwise failures would show raw bytes.
void PrintTo(Entry const& entry, std::ostream* out)
{
    *out << "{" << entry.key << ": ";
    if (auto const* text = std::get_if<Text>(&entry.value))
        *out << "Text \"" << *text << "\"";
    else if (auto const* list = std::get_if<List>(&entry.value))
        *out << "List " << testing::PrintToString(*list);
    else
        *out << "Other";
    *out << (entry.is_inline ? " inline}" : "}");
}

} // namespace properties_tests

namespace wendle_core::markdown::properties {
// Sits in the library's namespace because the lookup for PrintTo follows the namespace of the
// printed type.
void PrintTo(Range const& range, std::ostream* out)
{
    *out << range.start << ".." << range.end;
}
} // namespace wendle_core::markdown::properties

namespace properties_tests {

// Leaves out the stored source text of a property, so two blocks that differ in spacing can
// compare equal here. Tests that care about exact text compare render() instead.
std::vector<Entry> entries(FrontMatter const& front_matter)
{
    std::vector<Entry> out;
    for (Property const& property : front_matter.properties)
        out.push_back({ property.key, property.value, property.is_inline });
    return out;
}

struct ParseCase {
    char const* name;
    char const* text;
    std::vector<Entry> entries;
    // Half-open byte offsets of the block, including both delimiter lines and the closing line's
    // break. It is { 0, 0 } when there is no complete block.
    properties::Range range;
    // True when an opening line was found but no closing line. Text that never opens a block
    // leaves it false, although both give an empty range.
    bool unclosed = false;
};

class Parsing : public testing::TestWithParam<ParseCase> { };

TEST_P(Parsing, ReadsTheBlock)
{
    FrontMatter const front_matter = FrontMatter::parse(GetParam().text);
    EXPECT_EQ(entries(front_matter), GetParam().entries);
    EXPECT_EQ(front_matter.range, GetParam().range);
    EXPECT_EQ(front_matter.unclosed, GetParam().unclosed);
    // range_of finds the block without returning properties, and has to agree with parse on where
    // it ends.
    EXPECT_EQ(FrontMatter::range_of(GetParam().text), GetParam().range);
}

Entry text(char const* key, char const* value)
{
    return { key, Text(value), false };
}
Entry list(char const* key, List items, bool is_inline)
{
    return { key, std::move(items), is_inline };
}
// The expected entry for content the reader does not interpret; pass "" as the key for lines that
// have none.
Entry other(char const* key, bool is_inline = false)
{
    return { key, Other {}, is_inline };
}

// In "crlf" the lines take 5, 10 and 5 bytes, so the range ends at 20 and leaves out "Body".
// Delimiters may have trailing spaces but no indentation. Indented lines belong to the key above
// them, which is why "value: x" followed by "  - y" becomes Other. A " #" after a bare value also
// makes it Other, yet the same characters in a block list item are kept as text. In a block list
// "- " is an empty item, whereas a bare "-" turns the property into Other.
INSTANTIATE_TEST_SUITE_P(FrontMatter, Parsing,
    testing::Values(ParseCase { "no_block", "title: A\n---\n", {}, { 0, 0 } },
        ParseCase { "unclosed", "---\ntitle: A\n", {}, { 0, 0 }, true },
        ParseCase { "opening_must_stand_alone", " ---\na: b\n---\n", {}, { 0, 0 } },
        ParseCase { "four_dashes_open_nothing", "----\na: b\n---\n", {}, { 0, 0 } },
        ParseCase { "crlf", "---\r\ntitle: A\r\n---\r\nBody", { text("title", "A") }, { 0, 20 } },
        ParseCase { "empty_block", "---\n---\n", {}, { 0, 8 } },
        ParseCase { "closed_by_dots_with_trailing_spaces", "---  \na: 1\n...  \nrest", { text("a", "1") }, { 0, 17 } },
        ParseCase { "closing_line_without_break", "---\na: 1\n---", { text("a", "1") }, { 0, 12 } },
        ParseCase { "indented_closing_line_closes_nothing", "---\na: 1\n ---\n", {}, { 0, 0 }, true },
        ParseCase { "keys_and_colons",
            "---\nmy key: x\ntime: 12:30\nkey:value\nempty:\ntabbed:\t\ncolour: #ff0000\n---\n",
            { text("my key", "x"), text("time", "12:30"), other(""), text("empty", ""), other(""),
                text("colour", "#ff0000") },
            { 0, 72 } },
        ParseCase { "flow_lists", "---\ntags: [a, 'b, c', ]\nbad: [a, 'b]\nnone: []\ncommas: [ , ]\nopen: [a, b\n---\n",
            { list("tags", { "a", "b, c" }, true), other("bad", true), list("none", {}, true), list("commas", {}, true),
                text("open", "[a, b") },
            { 0, 76 } },
        ParseCase { "block_lists",
            "---\naliases:\n  - one\n  - two # kept\n  - \nmap:\n  - one\n  nested: x\nbare:\n  -\n---\n",
            { list("aliases", { "one", "two # kept", "" }, false), other("map"), other("bare") }, { 0, 80 } },
        ParseCase { "quoted_block_list_item_may_hold_colon_space", "---\nl:\n  - \"a: b\"\n  - 'c: d'\n---\n",
            { list("l", { "a: b", "c: d" }, false) }, { 0, 33 } },
        ParseCase { "comments_and_quoting",
            "---\nnote: x # remark\nquoted: 'x # remark'\nesc: \"a\\\"b\\\\c\\n\"\nbadesc: \"a\\q\"\nbare: "
            "\"a\"b\"\n---\n",
            { other("note"), text("quoted", "x # remark"), text("esc", "a\"b\\c\n"), other("badesc"), other("bare") },
            { 0, 89 } },
        ParseCase { "yaml_this_reader_keeps_as_written",
            "---\nkey: |\n  folded\n  text\nanchor: &anchor x\nmap: {a: 1}\n# comment\n\n  stray\nvalue: x\n  - "
            "y\n---\n",
            { other("key"), other("anchor"), other("map"), other(""), other(""), other(""), other("value") },
            { 0, 95 } }),
    [](testing::TestParamInfo<ParseCase> const& info) { return info.param.name; });

// Rendering an unchanged parse gives the block's lines back byte for byte,
// only with "---" delimiters and "\n" line breaks.
TEST(FrontMatter, RendersAnUnchangedParseAsWritten)
{
    struct Case {
        char const* text;
        char const* rendered;
    };
    // Blank and comment lines are entries too, so a block of whitespace lines survives, while
    // "---\n---\n" has no entries and renders as an empty string. A closing "..." comes out as
    // "---".
    Case const cases[] = {
        { "---\ntitle: Trip\ntags: [a,  b]\n# comment\n\nnested:\n  deep:\n    deeper: 1\n---\nBody",
            "---\ntitle: Trip\ntags: [a,  b]\n# comment\n\nnested:\n  deep:\n    deeper: 1\n---\n" },
        { "---\r\nkey: |\r\n  block\r\n  scalar\r\nx:   'spaced'   \r\n...\r\n",
            "---\nkey: |\n  block\n  scalar\nx:   'spaced'   \n---\n" },
        { "---\naliases:\n- one\n-   two\n  - three\n---\n", "---\naliases:\n- one\n-   two\n  - three\n---\n" },
        { "---\n\t\n  \n---\n", "---\n\t\n  \n---\n" },
        { "---\n---\n", "" },
        { "no front matter", "" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(FrontMatter::parse(c.text).render(), c.rendered) << c.text;
}

TEST(FrontMatter, SetRewritesOnlyItsOwnEntry)
{
    FrontMatter front_matter
        = FrontMatter::parse("---\r\n# top\r\ntitle:   Old  \r\ntags: [a, b]\r\nlist:\r\n  - x\r\n---\r\nBody");
    // The rewritten line is built anew: the extra spaces around "Old" go, and the value is quoted
    // because ": " inside it would not read back as plain text.
    ASSERT_TRUE(front_matter.set("title", Text("New: value")));
    // An existing list keeps its bracketed form, and there "b c" needs quotes.
    ASSERT_TRUE(front_matter.set("tags", List { "a", "b c" }));
    // A key not yet present is appended at the end, and a new list is written in block form.
    ASSERT_TRUE(front_matter.set("added", List { "one", "two: 2" }));
    EXPECT_FALSE(front_matter.set("", Text("dropped")));
    EXPECT_EQ(front_matter.render(),
        "---\n# top\ntitle: \"New: value\"\ntags: [a, \"b c\"]\nlist:\n  - x\nadded:\n  - one\n  - \"two: 2\"\n---\n");
    // What was written reads back as the values that were set.
    FrontMatter const again = FrontMatter::parse(front_matter.render());
    // The comment line "# top" comes back as the entry with an empty key, so the order includes
    // it.
    EXPECT_EQ(entries(again),
        (std::vector<Entry> { other(""), text("title", "New: value"), list("tags", { "a", "b c" }, true),
            list("list", { "x" }, false), list("added", { "one", "two: 2" }, false) }));
}

TEST(FrontMatter, WritesNewEntries)
{
    struct Case {
        Property property;
        char const* written;
    };
    // With std::nullopt as the third field there is no source text to repeat, so the line is built
    // from the value. An empty list is written as [] even in block form, because a bare "key:"
    // reads back as empty text. Other without source text has nothing to write and gives no line
    // at all.
    Case const cases[] = {
        { { Text("a: b"), "key", std::nullopt, false }, "key: \"a: b\"\n" },
        { { Text("true"), "key", std::nullopt, false }, "key: true\n" },
        { { Text(""), "key", std::nullopt, false }, "key:\n" },
        { { List {}, "key", std::nullopt, true }, "key: []\n" },
        { { List {}, "key", std::nullopt, false }, "key: []\n" },
        { { List { "b c", "d" }, "key", std::nullopt, true }, "key: [\"b c\", d]\n" },
        { { List { "b c", "- x" }, "key", std::nullopt, false }, "key:\n  - b c\n  - \"- x\"\n" },
        { { Other {}, "key", std::nullopt, false }, "" },
        { { Text("x"), "Odd Key #1", std::nullopt, false }, "Odd Key #1: x\n" },
    };
    for (Case const& c : cases) {
        std::string out;
        c.property.write(out);
        EXPECT_EQ(out, c.written);
    }
}

TEST(FrontMatter, QuotesScalarsThatWouldReadDifferently)
{
    struct Case {
        char const* text;
        bool in_list;
        char const* written;
    };
    // Quotes appear where the bare text would be misread: at a leading or trailing space, a
    // leading marker such as "#", "@" or "- ", a colon at the end or before a space, or " #". A
    // backslash alone needs none, but inside quotes it is doubled. With in_list true, spaces and
    // commas need quotes as well.
    Case const cases[] = {
        { "plain", false, "plain" },
        { "", false, "\"\"" },
        { " lead", false, "\" lead\"" },
        { "trail ", false, "\"trail \"" },
        { "ends:", false, "\"ends:\"" },
        { "-", false, "\"-\"" },
        { ":", false, "\":\"" },
        { "- item", false, "\"- item\"" },
        { "? q", false, "\"? q\"" },
        { "-x", false, "-x" },
        { "#tag", false, "\"#tag\"" },
        { "@me", false, "\"@me\"" },
        { "it's", false, "it's" },
        { "'q'", false, "\"'q'\"" },
        { "a # b", false, "\"a # b\"" },
        { "a#b", false, "a#b" },
        { "tab\there", false, "\"tab\\there\"" },
        { "back\\slash", false, "back\\slash" },
        { "say \"hi\": now", false, "\"say \\\"hi\\\": now\"" },
        { "b c", false, "b c" },
        { "b c", true, "\"b c\"" },
        { "a,b", true, "\"a,b\"" },
        { "\u00a0nbsp", false, "\"\u00a0nbsp\"" },
        { "日本", true, "日本" },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(properties::scalar(c.text, c.in_list), c.written) << c.text;
        // unquote must undo both forms: bare text comes back unchanged, quoted text with its
        // escapes resolved.
        EXPECT_EQ(properties::unquote(properties::scalar(c.text, c.in_list)), c.text) << c.text;
    }
    // Inside single quotes a doubled apostrophe stands for one.
    EXPECT_EQ(properties::unquote("'it''s'"), "it's");
    EXPECT_EQ(properties::unquote("'open"), std::nullopt);
    // The last quote is escaped by the backslash before it, so the string has no closing quote and
    // there is no value.
    EXPECT_EQ(properties::unquote("\"a\\\""), std::nullopt);
    // One quote character cannot both open and close a string.
    EXPECT_EQ(properties::unquote("\""), std::nullopt);
}

TEST(FrontMatter, UnquoteReadsBackEveryScalar)
{
    // Texts made of the characters that quoting has to deal with.
    std::string_view const alphabet[] = { "\"", "'", "\\", ": ", " #", "\t", "\n", "\r", " ", "-", ",", "[", "]", "#",
        ":", "a", "b", "é", "\u3000", "|", ">", "{", "n", "t" };
    // The fixed seed gives the same sequence of texts on each run, so a failure can be repeated.
    std::mt19937 random(2110);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Zero to seven pieces; zero gives the empty text, which has to survive as well.
        size_t const length = random() % 8;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % std::size(alphabet)];
        for (bool in_list : { false, true }) {
            std::string const written = properties::scalar(text, in_list);
            ASSERT_EQ(properties::unquote(written), text) << "written as " << written;
            // Text quoted for a bracketed list is checked through unquote alone; the whole-block
            // check below is for a property's own value.
            if (in_list)
                continue;
            // As a property's value it reads back as the same text.
            FrontMatter const front_matter = FrontMatter::parse("---\nk: " + written + "\n---\n");
            ASSERT_EQ(entries(front_matter), (std::vector<Entry> { { "k", Text(text), false } })) << written;
        }
    }
}

TEST(FrontMatter, RefusesKeysThatWouldNotReadBack)
{
    struct Case {
        char const* key;
        char const* fault; // none when the key reads back
    };
    // A colon is fine in a key unless a space follows it: "ends:" is written as "ends:: v" and
    // still splits at the last colon. The trailing-space rule also covers the wide space U+3000.
    Case const cases[] = {
        { "title", nullptr },
        { "a:b", nullptr },
        { "ends:", nullptr },
        { "my key", nullptr },
        { "\u00e9t\u00e9", nullptr },
        { "", "A property needs a name" },
        { "\"quoted\"", "A property's name can't begin with \u201c\"\u201d" },
        { "'quoted'", "A property's name can't begin with \u201c'\u201d" },
        { "#x", "A property's name can't begin with \u201c#\u201d" },
        { "-x", "A property's name can't begin with \u201c-\u201d" },
        { " x", "A property's name can't begin with \u201c \u201d" },
        { "a: b", "A property's name can't hold \u201c: \u201d" },
        { "two\nlines", "A property's name can't hold a line break" },
        { "trail ", "A property's name can't end with a space" },
        { "trail\u3000", "A property's name can't end with a space" },
    };
    for (Case const& c : cases) {
        FrontMatter front_matter = FrontMatter::parse("---\nkept: 1\n---\n");
        std::string const before = front_matter.render();
        // The three values give three shapes of key line, "k: v", "k:" and "k:" followed by items,
        // and the key must read back from each of them.
        for (Value const& value : { Value(Text("v")), Value(Text()), Value(List { "a" }) }) {
            auto const set = front_matter.set(c.key, value);
            if (c.fault) {
                ASSERT_FALSE(set) << c.key;
                EXPECT_EQ(set.error().message(), c.fault) << c.key;
                // A refused set must leave the block exactly as it was, not half edited.
                EXPECT_EQ(front_matter.render(), before) << c.key;
                continue;
            }
            ASSERT_TRUE(set) << c.key;
            FrontMatter const again = FrontMatter::parse(front_matter.render());
            // Two entries mean the new key was appended after "kept" and did not split into
            // several lines.
            ASSERT_EQ(again.properties.size(), 2U) << front_matter.render();
            EXPECT_EQ(again.properties[1].key, c.key);
            EXPECT_EQ(again.properties[1].value, value) << front_matter.render();
        }
    }
}

TEST(FrontMatter, BracketedListsReadBackAsWritten)
{
    // Items holding quotes and escapes, written again after an edit.
    List const items[] = {
        { "it's", "c" },
        { "a\"b", "c" },
        { "\"", "'" },
        { "say \"hi\", now", "x" },
        { "back\\slash\"", "tab\there\"" },
        { "''", "\"\"" },
    };
    for (List const& list : items) {
        FrontMatter front_matter;
        ASSERT_TRUE(front_matter.set("l", list));
        // set() creates a new list in block form, so the flag is switched by hand to have render()
        // write brackets.
        front_matter.properties[0].is_inline = true;
        std::string const written = front_matter.render();
        FrontMatter const again = FrontMatter::parse(written);
        ASSERT_EQ(entries(again), (std::vector<Entry> { { "l", list, true } })) << written;
        // The second render repeats the parsed lines, while the first built them from values; the
        // two must match.
        EXPECT_EQ(again.render(), written);
    }
    // The case found in a note: the apostrophe doubled inside single quotes.
    FrontMatter read = FrontMatter::parse("---\nl: ['it''s', c]\n---\n");
    ASSERT_EQ(entries(read), (std::vector<Entry> { { "l", List { "it's", "c" }, true } }));
    // Replacing the value keeps the bracketed form it was read in, which the expected true below
    // relies on.
    ASSERT_TRUE(read.set("l", List { "it's", "c", "d" }));
    EXPECT_EQ(
        entries(FrontMatter::parse(read.render())), (std::vector<Entry> { { "l", List { "it's", "c", "d" }, true } }))
        << read.render();
}

// Gives one-letter keys so that keys() can show the order of entries as a short string.
FrontMatter abc()
{
    FrontMatter front_matter;
    EXPECT_TRUE(front_matter.set("A", Text("1")));
    EXPECT_TRUE(front_matter.set("B", Text("2")));
    EXPECT_TRUE(front_matter.set("C", Text("3")));
    return front_matter;
}

std::string keys(FrontMatter const& front_matter)
{
    std::string out;
    for (Property const& property : front_matter.properties)
        out += property.key;
    return out;
}

TEST(FrontMatter, MovesEntries)
{
    struct Case {
        size_t from;
        size_t before;
        char const* keys;
    };
    // The second number is a position in the list before the entry is taken out. Moving 0 before 2
    // therefore puts A just ahead of C, giving "BAC". A position past the end, such as 3 or 99,
    // means last; 1 before 1 and 1 before 2 both change nothing, and a source index out of range
    // is ignored.
    Case const cases[] = {
        { 0, 2, "BAC" },
        { 2, 0, "CAB" },
        { 0, 3, "BCA" },
        { 0, 99, "BCA" },
        { 1, 1, "ABC" },
        { 1, 2, "ABC" },
        { 5, 0, "ABC" },
    };
    for (Case const& c : cases) {
        FrontMatter front_matter = abc();
        front_matter.move_before(c.from, c.before);
        EXPECT_EQ(keys(front_matter), c.keys) << c.from << " before " << c.before;
    }
}

TEST(FrontMatter, RenamesInsertsAndRemoves)
{
    struct Case {
        char const* old_key;
        char const* new_key;
        bool renamed;
    };
    // Mixes plain values with a block scalar, read as Other, and a comment line with an empty key,
    // to show which entries can be renamed.
    FrontMatter const read = FrontMatter::parse("---\nA: 1\nkey: |\n  text\nB: 2\n# note\n---\n");
    // The new name is trimmed before it is checked, so "  " counts as empty and "  Renamed  " is
    // accepted. rename is stricter than set about colons: it refuses "new:key", while set takes
    // "a:b". Names compare case-sensitively, so "A" to "a" is a real change, but "A" to "A" is
    // refused. An entry read as Other, such as "key", can't be renamed.
    Case const cases[] = {
        { "A", "new:key", false },
        { "A", "#x", false },
        { "A", "-x", false },
        { "A", "\"x", false },
        { "A", "'x", false },
        { "A", "a: b", false },
        { "A", "  ", false },
        { "A", "B", false },
        { "A", "A", false },
        { "key", "other", false },
        { "missing", "x", false },
        { "", "x", false },
        { "A", "  Renamed  ", true },
        { "A", "a", true },
    };
    for (Case const& c : cases) {
        FrontMatter front_matter = read;
        EXPECT_EQ(front_matter.rename(c.old_key, c.new_key).has_value(), c.renamed) << c.old_key << " to " << c.new_key;
        if (!c.renamed) {
            EXPECT_EQ(front_matter.render(), read.render());
        }
    }
    FrontMatter renamed = read;
    ASSERT_TRUE(renamed.rename("A", " Renamed "));
    EXPECT_EQ(
        renamed.rename("Renamed", "'quoted").error().message(), "A property's name can't begin with \u201c'\u201d");
    EXPECT_EQ(renamed.rename("Renamed", "B").error().message(), "There's a property named \u201cB\u201d already");
    // The entry keeps its place and value under the new name, and the two refused renames left no
    // trace.
    EXPECT_EQ(renamed.render(), "---\nRenamed: 1\nkey: |\n  text\nB: 2\n# note\n---\n");

    FrontMatter changed = read;
    // A key that is already present is refused, so insert can't create a duplicate.
    EXPECT_FALSE(changed.insert(0, { Text("x"), "B", std::nullopt, false }));
    // An index beyond the end appends, so "C" lands after the comment line.
    EXPECT_TRUE(changed.insert(99, { Text("x"), "C", std::nullopt, false }));
    // An entry with an empty key is allowed here and writes its stored text as it is, line break
    // included.
    EXPECT_TRUE(changed.insert(0, { Other {}, "", std::string("# back\n"), false }));
    changed.remove("B");
    // An empty key matches nothing: both comment lines have one, and both are still in the
    // rendered block.
    changed.remove("");
    EXPECT_EQ(changed.render(), "---\n# back\nA: 1\nkey: |\n  text\n# note\nC: x\n---\n");
}

} // namespace properties_tests
