// Reading YAML from scripts: the caps on size, nesting and values (aliases
// counted in full), how plain scalars are typed, keys, the first document
// alone, syntax errors; and a note's front matter.

#include "wendle_script/formats/front_matter.hpp"
#include "wendle_script/formats/yaml.hpp"
#include "wendle_script/tools/yaml_texts.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace wendle_script::formats {
namespace yaml_tests {

    // Lets the tables state expected values as JSON text, where 7 and 7.0 differ in type.
    Json json(char const* text)
    {
        return Json::parse(text);
    }

    std::string read_fault(std::string const& yaml)
    {
        // Gives the error of a text that has to fail. If it was read after all, the failure is
        // recorded here and the empty string returned, so error() isn't asked of a success. EXPECT
        // is used since the ASSERT macros return without a value and don't compile in a function
        // that returns a string.
        auto read = yaml_parse(yaml);
        EXPECT_FALSE(read) << yaml.substr(0, 80) << " gave " << (read ? read->dump() : "");
        return read ? std::string() : read.error();
    }

    // Lists within lists with nothing in the innermost: nested(3) is [[[]]].
    std::string nested(std::size_t depth)
    {
        return std::string(depth, '[') + std::string(depth, ']');
    }

    using testing::alias_bomb;

    TEST(ScriptYaml, CapsOnSizeNestingAndValues)
    {
        // The "a: " takes three bytes, so the text is exactly TEXT_LIMIT long, the largest that
        // may be read.
        std::string const exactly = "a: " + std::string(TEXT_LIMIT - 3, 'x');
        auto read = yaml_parse(exactly);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ((*read)["a"].get<std::string>().size(), TEXT_LIMIT - 3);
        // One byte more is refused before it is read: this one isn't YAML.
        EXPECT_EQ(read_fault(std::string(TEXT_LIMIT + 1, '[')), "it's more than 1 MB");

        // 64 is the last depth allowed and 65 the first refused. Each list counts as a value of
        // its own, the empty innermost one too, so the size equals the depth.
        auto deep = yaml_parse(nested(64));
        ASSERT_TRUE(deep) << deep.error();
        EXPECT_EQ(size(*deep), 64u);
        EXPECT_EQ(read_fault(nested(65)), "it nests more than 64 deep");
        // A megabyte of brackets ends in a failure, not in the parser's stack.
        EXPECT_FALSE(read_fault(std::string(TEXT_LIMIT, '[')).empty());
        EXPECT_FALSE(read_fault(std::string(TEXT_LIMIT, '{')).empty());

        EXPECT_EQ(read_fault(alias_bomb()),
            "it holds more than 100000 values (an alias counts all it stands for, each time)");
        // An alias gives the whole anchored list again at its place, which is why the cap above
        // counts it in full each time.
        auto shared = yaml_parse("a: &x [1, 2]\nb: *x\n");
        ASSERT_TRUE(shared) << shared.error();
        EXPECT_EQ(*shared, json(R"({"a": [1, 2], "b": [1, 2]})"));
        // An alias inside the very node its anchor names is refused in the same words as one to an
        // unknown anchor, so a value can't contain itself.
        EXPECT_EQ(read_fault("a: &x [1, *x]"), "an alias to an anchor that isn't there");
        EXPECT_EQ(read_fault("a: *nowhere"), "an alias to an anchor that isn't there");
    }

    TEST(ScriptYaml, PlainScalarsAreTypedByTheirText)
    {
        struct Row {
            char const* yaml;
            char const* expected;
        };
        // A number that can't be held is treated by its form: 0x8000000000000000 is 2^63, one
        // above the signed 64-bit maximum, and stays text, while the long decimal becomes a float.
        // 1e400 overflows and stays text, 1e-400 shrinks to 0.0. Leading zeros don't mean octal,
        // so 007 is 7, but 0o17 is 8 + 7 = 15 and 0x1F is 16 + 15 = 31. Every spelling of true
        // counts here, yet Null and NULL stay text.
        Row const rows[] = {
            { "", "null" },
            { "~", "null" },
            { "null", "null" },
            { "Null", R"("Null")" },
            { "NULL", R"("NULL")" },
            { "True", "true" },
            { "TRUE", "true" },
            { "False", "false" },
            { "yes", R"("yes")" },
            { "no", R"("no")" },
            { "on", R"("on")" },
            { "off", R"("off")" },
            { "inf", R"("inf")" },
            { "NaN", R"("NaN")" },
            { ".inf", R"(".inf")" },
            { "-.INF", R"("-.INF")" },
            { ".nan", R"(".nan")" },
            { "1e400", R"("1e400")" },
            { "1e-400", "0.0" },
            { "007", "7" },
            { "-7", "-7" },
            { "0x1F", "31" },
            { "0o17", "15" },
            { "0x", R"("0x")" },
            { "0x8000000000000000", R"("0x8000000000000000")" },
            { "+5", "5" },
            { "+-5", R"("+-5")" },
            { "1e3", "1000.0" },
            { ".5", "0.5" },
            { "5.", "5.0" },
            { "1_000", R"("1_000")" },
            { "9223372036854775807", "9223372036854775807" },
            { "1234567890123456789012345", "1.2345678901234568e+24" },
            { "\"12\"", R"("12")" },
            { "'true'", R"("true")" },
            { "!!str 12", R"("12")" },
            // A tag of its own changes nothing but !!str.
            { "!!int \"12\"", R"("12")" },
            { "&a !custom '7'", R"("7")" },
            { "!custom |\n  8\n", R"("8\n")" },
            { "!custom 12", "12" },
            { "!!float 1", "1" },
            { "\"Null\"", R"("Null")" },
            { "|\n  block\n", R"("block\n")" },
        };
        for (Row const& row : rows) {
            auto read = yaml_parse(row.yaml);
            ASSERT_TRUE(read) << row.yaml << ": " << read.error();
            Json const expected = json(row.expected);
            EXPECT_EQ(*read, expected) << row.yaml << " gave " << read->dump();
            // Equality alone isn't enough, as JSON numbers compare by value: 1000 equals 1000.0.
            // The type check is what tells an integer from a float.
            EXPECT_EQ(read->type(), expected.type()) << row.yaml << " gave " << read->dump();
        }
    }

    TEST(ScriptYaml, KeysDocumentsAndErrors)
    {
        struct Row {
            char const* yaml;
            char const* expected;
        };
        // Keys end up as text whatever they looked like, and ~ becomes the empty key. When a key
        // comes twice the later value wins, so a: 1 then a: 2 leaves 2.
        Row const rows[] = {
            { "1: a\n1.5: b\ntrue: c\n~: d\n", R"({"1": "a", "1.5": "b", "true": "c", "": "d"})" },
            { "a: 1\na: 2\n", R"({"a": 2})" },
            // The words yaml-cpp takes for null, next to empty nodes.
            { "Null: 1\n", R"({"Null": 1})" },
            { "k: Null\n", R"({"k": "Null"})" },
            { "Null:\n", R"({"Null": null})" },
            { "a:\nNull: 1\n", R"({"a": null, "Null": 1})" },
            { "- Null\n- ~\n-\n- NULL\n", R"(["Null", null, null, "NULL"])" },
            { "[Null, null, NULL]", R"(["Null", null, "NULL"])" },
            // Only the first document is read, errors after it unseen.
            { "a: 1\n---\nb: 2\n", R"({"a": 1})" },
            { "a: 1\n---\nb: [\n", R"({"a": 1})" },
            { "# nothing but a comment\n", "null" },
        };
        for (Row const& row : rows) {
            auto read = yaml_parse(row.yaml);
            ASSERT_TRUE(read) << row.yaml << ": " << read.error();
            EXPECT_EQ(*read, json(row.expected)) << row.yaml << " gave " << read->dump();
        }

        // A list has no text form to serve as a key, so the read fails.
        EXPECT_EQ(read_fault("? [1]\n: a\n"), "a map's keys are text, numbers or true and false");
        // The list is never closed. Only the parts that give the place, byte and line, are
        // checked, not the rest of the wording.
        std::string const syntax = read_fault("a: [1, 2\n");
        EXPECT_NE(syntax.find(" at byte "), std::string::npos) << syntax;
        EXPECT_NE(syntax.find(" line "), std::string::npos) << syntax;
        // A syntax error later in the document wins over the building's own
        // failure before it.
        std::string const both = read_fault(std::string(65, '[') + "1" + std::string(64, ']'));
        // 65 brackets open and 64 close, so the text is both too deep and unfinished. The depth
        // alone would answer "it nests more than 64 deep"; the byte position shows that the syntax
        // error was reported.
        EXPECT_NE(both.find(" at byte "), std::string::npos) << both;
        // A NUL byte is no crash.
        (void)yaml_parse(std::string("a: b\0c\n", 7));
    }

    TEST(ScriptFrontMatter, SplitAndProperties)
    {
        struct Row {
            char const* text;
            // No value means the text has no front matter, an empty string means it has one with
            // nothing in it, as in "---\n---\n".
            std::optional<std::string> front_matter;
            std::string body;
        };
        // The closing line may be --- or ..., and may be the last line without a line break. The
        // opening line is stricter: a blank after it, a byte order mark before it or any text
        // above it means there is no front matter. Then, as with a missing closing line, the body
        // is the whole text unchanged. Line endings inside the front matter are kept as they were.
        Row const rows[] = {
            { "---\r\nk: v\r\n...\r\nbody", "k: v\r\n", "body" },
            { "--- \nk: v\n---\nbody", std::nullopt, "--- \nk: v\n---\nbody" },
            { "---\n---\n", "", "" },
            { "---\nk: v\n---\r\r\nbody", "k: v\n", "body" },
            { "---\nk: v\n---", "k: v\n", "" },
            { "---\nk: v\nno closing line\n", std::nullopt, "---\nk: v\nno closing line\n" },
            { "\xEF\xBB\xBF---\nk: v\n---\n", std::nullopt, "\xEF\xBB\xBF---\nk: v\n---\n" },
            { "text\n---\nk: v\n---\n", std::nullopt, "text\n---\nk: v\n---\n" },
        };
        for (Row const& row : rows) {
            Split const split = split_front_matter(row.text);
            // Both sides are brought to std::optional<std::string>, so an absent front matter and
            // an empty one still compare as different.
            EXPECT_EQ(
                split.front_matter ? std::optional<std::string>(*split.front_matter) : std::nullopt, row.front_matter)
                << row.text;
            EXPECT_EQ(split.body, row.body) << row.text;
        }

        // Empty YAML reads as null, but properties answers with an empty object, the same as for a
        // note without front matter, so callers needn't tell the two apart.
        EXPECT_EQ(properties("---\n---\n").value(), Json::object());
        EXPECT_EQ(properties("no front matter").value(), Json::object());
        EXPECT_EQ(properties("---\ntitle: Plan\ntags: [a, b]\n---\nbody").value(),
            json(R"({"title": "Plan", "tags": ["a", "b"]})"));
        // This is good YAML, but a list has no property names, so it is an error and not an empty
        // object.
        auto listed = properties("---\n- a\n- b\n---\n");
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.error(), "its front matter isn't key: value lines");
        // A syntax error in the YAML comes through with its place.
        auto broken = properties("---\na: [\n---\n");
        ASSERT_FALSE(broken);
        EXPECT_NE(broken.error().find(" at byte "), std::string::npos) << broken.error();
    }

    // yaml-cpp reports an empty node at the place of the next token, which may
    // be a word it takes for null standing after the collections the empty
    // node ends, comment lines between them or not. The readings are
    // python3-yaml's (BaseLoader), typed by our rules.
    TEST(ScriptYaml, AnEmptyNodeBeforeANullWordEndsItsOwnCollection)
    {
        struct Row {
            char const* yaml;
            char const* expected;
        };
        // In the first row k has no value, and the next token is the word Null one level further
        // out. It must not be taken for the value of k: k gets null, the inner map ends, and Null
        // becomes a key beside a. In the last two rows the word is indented, so it belongs to the
        // inner map instead.
        Row const rows[] = {
            { "a:\n  k:\nNull: 1\n", R"({"a": {"k": null}, "Null": 1})" },
            { "a:\n  k:\n  # c\nNull: 1\n", R"({"a": {"k": null}, "Null": 1})" },
            { "a:\n  b:\n    k:\n  # c\nNULL:\n", R"({"a": {"b": {"k": null}}, "NULL": null})" },
            { "a:\n  - k:\nNull: 1\n", R"({"a": [{"k": null}], "Null": 1})" },
            { "a:\n  -\nNull: 1\n", R"({"a": [null], "Null": 1})" },
            { "- - k:\n- Null\n", R"([[{"k": null}], "Null"])" },
            // The word itself ending a collection, and the pair within one.
            { "a:\n  k: Null\nb: 1\n", R"({"a": {"k": "Null"}, "b": 1})" },
            { "a:\n  k: Null\nNull: 1\n", R"({"a": {"k": "Null"}, "Null": 1})" },
            { "a:\n  k:\n    # c\n  Null: 1\n", R"({"a": {"k": null, "Null": 1}})" },
            { "k:\n  # c\n  Null: x\n", R"({"k": {"Null": "x"}})" },
        };
        for (Row const& row : rows) {
            // Each text goes through the full reader and through yaml_parse, so the rule holds
            // whichever way a script's text is read.
            for (auto const& read : { full_yaml(row.yaml), yaml_parse(row.yaml) }) {
                ASSERT_TRUE(read) << row.yaml << ": " << read.error();
                EXPECT_EQ(*read, json(row.expected)) << row.yaml << " gave " << read->dump();
            }
        }
    }

    // The plain block reader stands in for the full one on the YAML most
    // front matter is: whatever it takes, it reads as the full reader does.
    TEST(ScriptYaml, ThePlainReaderReadsAsTheFullOne)
    {
        // Texts the plain reader has to take, not merely may take: null words as keys and values,
        // marks such as : and # inside words, escapes in both kinds of quotes, one-line lists,
        // comment lines, | blocks with blank lines, and a key given twice.
        char const* const taken[] = {
            "title: Plan\ncount: 3\nratio: 1.25\ndone: true\nnone:\nother: ~\n",
            "a: Null\nNULL: null\n~: x\nb: -3\nc: +4\nd: 0x1F\ne: 0o17\nf: 1e5\ng: .inf\nh: 0b101\n",
            "a: http://x.y/z\nb: a#b\nc: it's\nd: 12:30\ne: -x\nf: <b>\ng: a\\b\nh: x   \n",
            "a: \"a \\\"quoted\\\" text, with: colons\"\nb: 'it''s # not a comment'\nc: \"\\\\ \\/ \\n \\t\"\n",
            "tags: [alpha, beta, \"gamma delta\", 'x', 3, true]\nempty: []\nspaced: [ a ,b ]\n",
            "steps:\n  - first\n  - second: 2\n    third: [1, 2, 3]\n  - \"quoted\"\nnext: 1\n",
            "# a comment\na:\n  # inside\n  b:\n    c: 1\n\n  d: 2\ne: 3\n",
            "body: |\n  line one\n    indented\n\n  # kept\n  last\n\n\nafter: 1\n",
            "- a\n- b: 1\n  c: |\n    text\n",
            "- a\n-   b: 1\n    c: 2\n- [x, y]\n",
            "key: value\nkey: again\n",
        };
        for (char const* text : taken) {
            // The full reader's answer is the measure, so no expected values are written out. It
            // is checked first, as a text it refused would prove nothing about the plain one.
            auto const full = full_yaml(text);
            auto const plain = plain_yaml(text);
            ASSERT_TRUE(full) << text << full.error();
            ASSERT_TRUE(plain) << text;
            EXPECT_EQ(*plain, *full) << text;
        }
        // Left to the full reader: anchors, tags, folded blocks, flow maps,
        // comments after values, tabs, documents, text beyond ASCII, lists
        // in lists, texts over lines.
        char const* const left[] = { "a: &x 1\nb: *x\n", "a: !!str 1\n", "a: >\n  x\n", "a: {b: 1}\n", "a: 1 # c\n",
            "a:\n\tb: 1\n", "---\na: 1\n", "a: \xC3\xA4\n", "a: b\n  c\n", "a:\n- 1\n", "a: \"x\ny\"\n", "just text",
            "a: |\n  x", "- - x\n" };
        // Refusing is the right answer here and no error, since the full reader can still take the
        // text. Besides the kinds named above, the plain reader leaves a list that starts in the
        // column of its key, and a | block whose last line has no line break.
        for (char const* text : left)
            EXPECT_FALSE(plain_yaml(text)) << text;
    }

    // Random documents of the plain kind, and the same with a piece of
    // another spliced in as near misses: every one the plain reader takes
    // reads the same by the full reader, and most whole ones are taken.
    TEST(ScriptYaml, ThePlainReaderAgreesOnRandomDocuments)
    {
        // The generator has a fixed start and a sequence set by the C++ standard, and the picks
        // use plain remainders, so a failing round comes back on every run.
        std::mt19937 random(20260101);
        // Outside quotes no entry holds a colon or a # in a place where it would start a value or
        // a comment, so each stays one scalar. 9223372036854775808 is one above the signed 64-bit
        // maximum.
        std::vector<std::string> const scalars = { "plain", "two words", "true", "False", "NULL", "Null", "null", "~",
            "0x1F", "0o7", "1e5", "-3", "+4", ".5", "1.25", "12:30", "1_000", "0b101", ".inf", "-.nan", "yes", "a#b",
            "http://x.y", "it's", "x-y", "-x", "<b>", "x=y", "\"q \\\" d\"", "'s ''q'''", "\"a: b\"", "'# x'", "[]",
            "[a, b]", "[\"x, y\", 'z', 3]", "0", "-0", "007", "1.", "1e400", "1e-400", "9223372036854775808" };
        // With only ten keys, the same key often comes twice in a map, which also tests that both
        // readers settle it alike.
        std::vector<std::string> const keys = { "a", "title", "tags", "x-y", "1", "true", "null", "~", "Null", "k" };
        auto const pick = [&](auto const& from) -> std::string const& { return from[random() % from.size()]; };
        // Writes one block, a list or a map of one to four items, starting at column indent. It is
        // a std::function so that the lambda can call itself by name.
        std::function<std::string(std::size_t, int)> node = [&](std::size_t indent, int depth) {
            std::string const pad(indent, ' ');
            std::string out;
            // Step and kind of block are drawn once per call, so all items of a block line up in
            // one column.
            std::size_t const step = random() % 2 ? 2 : 4;
            bool const list = random() % 3 == 0;
            for (std::size_t item = 0, items = 1 + random() % 4; item < items; ++item) {
                // An item starts as "- ", "- key:" or "key:". Only the bare dash ends in a blank,
                // and the branches below rely on head.back() to tell it from an item that has a
                // key.
                std::string const head
                    = list ? pad + "- " + (random() % 2 ? pick(keys) + ":" : "") : pad + pick(keys) + ":";
                if (random() % 6 == 0)
                    out += pad + "# note\n";
                // Below depth 3 only scalars are written, which ends the recursion.
                int const kind = depth > 3 ? 0 : static_cast<int>(random() % 5);
                // After a dash the key stands two columns further in, and what belongs to it must
                // go deeper still: with indent 0 and step 4, the inner column is 0 + 2 + 4 = 6.
                std::size_t const inner = indent + (list ? 2 : 0) + step;
                if (kind == 0) {
                    out += head + (head.back() == ' ' ? "" : " ") + pick(scalars) + "\n";
                } else if (kind == 1) {
                    // A literal block with a line indented further and a blank line inside, both
                    // of which have to be kept in the text.
                    std::string const in(inner, ' ');
                    out += head + (head.back() == ' ' ? "|\n" : " |\n") + in + "line\n" + in + "  more\n\n" + in
                        + "end\n";
                } else if (kind == 2 && head.back() == ':') {
                    // The key gets no value and reads as null. The next key may be Null or null,
                    // the case of the test on empty nodes.
                    out += head + "\n";
                } else if (head.back() == ':') {
                    out += head + "\n" + node(inner, depth + 1);
                } else {
                    // A bare dash that drew kind 2, 3 or 4 gets a scalar too, so no list stands
                    // directly in another one.
                    out += head + pick(scalars) + "\n";
                }
            }
            return out;
        };
        std::size_t taken = 0;
        for (int round = 0; round < 400; ++round) {
            std::string text = node(0, 0);
            // Odd rounds insert the tail of a second document at any place, both ends included,
            // without removing anything. The remainder by other.size() is never by zero, because
            // node writes at least one item.
            if (round % 2 == 1) {
                std::string const other = node(random() % 3, 1);
                auto const at = random() % (text.size() + 1);
                text = text.substr(0, at) + other.substr(random() % other.size()) + text.substr(at);
            }
            // A text left to the full reader has nothing to compare, and a spliced one may not be
            // YAML at all.
            auto const plain = plain_yaml(text);
            if (!plain)
                continue;
            // Adds 1 for a whole document and 0 for a spliced one.
            taken += round % 2 == 0;
            auto const full = full_yaml(text);
            // The plain reader must not take what the full one refuses, so a failure here counts
            // against the plain one.
            ASSERT_TRUE(full) << text << "\n" << full.error();
            EXPECT_EQ(*plain, *full) << text;
        }
        // Of the 200 whole documents more than 150 must have been taken. Without this bound the
        // test would also pass if the plain reader refused everything.
        EXPECT_GT(taken, 150u);
    }

} // namespace yaml_tests
} // namespace wendle_script::formats
