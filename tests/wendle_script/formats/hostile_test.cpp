// Texts built to hurt the readers: each ends in its answer, with no crash,
// no hang and memory bounded by the caps (the suite runs this under
// AddressSanitizer).

#include "wendle_script/formats/front_matter.hpp"
#include "wendle_script/formats/toml.hpp"
#include "wendle_script/formats/yaml.hpp"
#include "wendle_script/note.hpp"
#include "wendle_script/tools/yaml_texts.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace wendle_script::formats {
namespace hostile_tests {

    using testing::alias_bomb;

    // A megabyte of note: 10,000 lines of front matter, then lines of
    // unclosed "[[" until 100,000 of them.
    std::string hostile_note()
    {
        // The front matter takes 88,898 bytes with its two --- lines: the keys k0 to k9999 are all
        // different, and 10,000 pairs stay under the cap of 100000 values.
        std::string out = "---\n";
        for (int i = 0; i < 10'000; ++i)
            out += "k" + std::to_string(i) + ": v\n";
        out += "---\n";
        // Ten openings go on a line, each five bytes with its blank or line break, which adds
        // 500,000 bytes.
        for (int i = 0; i < 100'000; ++i)
            out += i % 10 == 9 ? "[[ x\n" : "[[ x ";
        // Here resize grows the text: 588,898 bytes are padded with 411,102 letters y, one
        // unbroken run on the last line.
        out.resize(1'000'000, 'y');
        return out;
    }

    // Folds success and failure into one text that a row can compare. The value that was read is
    // dropped, so rows that care about it look at the result themselves.
    std::string outcome(rune::Result<Json, std::string> const& read)
    {
        return read ? "read" : read.error();
    }

    TEST(ScriptHostileTexts, EachEndsInItsAnswer)
    {
        struct Row {
            char const* name;
            std::function<std::string()> run;
            // Empty: any failure text, as long as there is one.
            std::string expected;
        };
        // Each text is built inside its row's function, so the big ones come into being only when
        // the loop below calls run. Bracket texts of exactly TEXT_LIMIT bytes get past the size
        // check and reach the parser itself.
        Row const rows[] = {
            { "the alias bomb", [] { return outcome(yaml_parse(alias_bomb())); },
                "it holds more than 100000 values (an alias counts all it stands for, each time)" },
            { "a megabyte of [", [] { return outcome(yaml_parse(std::string(TEXT_LIMIT, '['))); }, "" },
            { "a megabyte of {", [] { return outcome(yaml_parse(std::string(TEXT_LIMIT, '{'))); }, "" },
            { "a megabyte-long key",
                [] {
                    // The ": v" takes the last three bytes, so the text fills the limit exactly.
                    auto read = yaml_parse(std::string(TEXT_LIMIT - 3, 'k') + ": v");
                    return read ? (read->is_object() ? "read" : "not a map") : "failed";
                },
                "" },
            { "!!binary on a megabyte",
                [] {
                    // The tag must not decode anything: 1,000,000 letters read as base64 would
                    // shrink to 750,000 bytes, so the full size shows the text was kept. get_ref
                    // looks at it without another copy.
                    auto read = yaml_parse("!!binary " + std::string(1'000'000, 'A'));
                    return read && read->is_string() && read->get_ref<std::string const&>().size() == 1'000'000
                        ? std::string("a text")
                        : outcome(read);
                },
                "a text" },
            { "a NUL byte",
                [] {
                    // The length 14 is given because a string made from the pointer alone would
                    // stop at the first NUL and leave just "a: b".
                    auto read = yaml_parse(std::string("a: b\0c\nd: [\0]\n", 14));
                    return read ? std::string("read") : std::string("failed");
                },
                "" },
            { "a TOML header 1,000 deep",
                [] {
                    // One a and 999 more make a header of 1,000 keys.
                    std::string header = "[a";
                    for (int i = 0; i < 999; ++i)
                        header += ".a";
                    return outcome(toml_parse(header + "]\nk = 1\n"));
                },
                "keys are nested too deep" },
            { "a TOML megabyte of [", [] { return outcome(toml_parse("a = " + std::string(TEXT_LIMIT - 4, '['))); },
                "arrays and inline tables are nested too deep" },
            { "a megabyte of note with unclosed links and a long front matter",
                [] {
                    // The same note goes through the front matter reader and every note function
                    // called here. Its unclosed openings must give 0 links, and it has 0 headings
                    // and 0 tasks.
                    std::string const text = hostile_note();
                    std::string out = outcome(properties(text));
                    out += " " + std::to_string(note::links(text).size());
                    out += " " + std::to_string(note::headings(text).size());
                    out += " " + std::to_string(note::tasks(text).size());
                    out += " " + std::to_string(note::words(split_front_matter(text).body));
                    out += " " + note::title("a/Big.md", text);
                    return out;
                },
                "read 0 0 0 " },
        };
        for (Row const& row : rows) {
            std::string const got = row.run();
            if (row.expected.empty())
                EXPECT_FALSE(got.empty()) << row.name;
            else if (row.expected.ends_with(' '))
                EXPECT_TRUE(got.starts_with(row.expected)) << row.name << ": " << got;
            else
                EXPECT_EQ(got, row.expected) << row.name;
        }
    }

} // namespace hostile_tests
} // namespace wendle_script::formats
