// Reading TOML from scripts (TOML 1.1, capped, into JSON) and writing plain
// tables back as TOML that a TOML 1.0 reader still takes.

#include "wendle_plugin/store.hpp"
#include "wendle_plugin/toml/document.hpp"
#include "wendle_script/formats/toml.hpp"
#include "wendle_script/formats/yaml.hpp"
#include "wendle_script/tools/yaml_values.hpp"
#include "wendle_script/values.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wendle_script::formats {
namespace toml_tests {

    using wendle_plugin::store::Value;

    // What a table gives is compared as parsed JSON, so the expected texts may be laid out freely.
    // The last loop puts the newer spellings through the plugin's own parser, which must refuse
    // them.
    TEST(ScriptToml, ReadsTomlOneOneIntoJson)
    {
        struct Row {
            char const* toml;
            char const* expected;
        };
        // 18446744073709551615 is 2^64 - 1, above what a signed 64-bit number holds, and must come
        // through exactly. A local time written with a blank between day and hour comes back with
        // a T. The second [[list]] has no keys and still adds an empty object.
        Row const rows[] = {
            { "a = 1\nb = -2\nc = 1.5\nd = true\ne = 'x'\n", R"({"a": 1, "b": -2, "c": 1.5, "d": true, "e": "x"})" },
            { "big = 18446744073709551615\n", R"({"big": 18446744073709551615})" },
            // Dates and times as their TOML text; what no JSON number holds as null.
            { "when = 1979-05-27T07:32:00Z\nday = 1979-05-27\nat = 07:32:00.5\nlocal = 1979-05-27 07:32:00\n",
                R"({"when": "1979-05-27T07:32:00Z", "day": "1979-05-27", "at": "07:32:00.5",
                    "local": "1979-05-27T07:32:00"})" },
            { "n = nan\ni = -inf\n", R"({"n": null, "i": null})" },
            { "[t]\nk = [1, [2], {x = 3}]\n[[list]]\nv = 1\n[[list]]\n", R"({"t": {"k": [1, [2], {"x": 3}]},
                "list": [{"v": 1}, {}]})" },
            // What TOML 1.1 adds.
            { "t = {\n  a = 1, # one\n  b = 2,\n}\n", R"({"t": {"a": 1, "b": 2}})" },
            { "e = \"\\e[0m\\x41\\xe9\"\n", "{\"e\": \"\\u001b[0mA\\u00e9\"}" },
            { "at = 07:32\nwhen = 1979-05-27T07:32Z\n", R"({"at": "07:32", "when": "1979-05-27T07:32Z"})" },
            { "", "{}" },
        };
        for (Row const& row : rows) {
            auto read = toml_parse(row.toml);
            // The assertion comes before the result is dereferenced, since a failed read has no
            // value to compare.
            ASSERT_TRUE(read) << row.toml << ": " << read.error();
            EXPECT_EQ(*read, Json::parse(row.expected)) << row.toml << " gave " << read->dump();
        }
        // The plugin files stay TOML 1.0.
        for (char const* newer : { "t = {\n a = 1 }\n", "t = { a = 1, }\n", "e = \"\\e\"\n", "at = 07:32\n" })
            EXPECT_FALSE(wendle_plugin::toml::parse(newer)) << newer;
    }

    TEST(ScriptToml, RefusesTooMuchAndWhatIsNoToml)
    {
        // The opening a = " takes five bytes and the closing quote one, hence the 6: the whole
        // text is exactly TEXT_LIMIT bytes and must still be read.
        std::string exactly = "a = \"" + std::string(TEXT_LIMIT - 6, 'x') + "\"";
        ASSERT_EQ(exactly.size(), TEXT_LIMIT);
        auto read = toml_parse(exactly);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ((*read)["a"].get_ref<std::string const&>().size(), TEXT_LIMIT - 6);
        // A line break at the end is still good TOML, so only the size can be the reason for
        // refusing it.
        exactly += '\n';
        EXPECT_EQ(toml_parse(exactly).error(), "it's more than 1 MB");

        struct Row {
            std::string toml;
            char const* error;
        };
        std::string deep_header = "[a";
        for (int i = 0; i < 999; ++i)
            deep_header += ".a";
        // In { a = 1,, } the second comma stands where a key should start. The 1,000 brackets at
        // the start of a line fail the same way and not for their depth: two of them open a
        // [[table]] header, and the third is met as its key. After "a = " the same brackets are
        // arrays, and the nesting cap answers.
        Row const rows[] = {
            { "a = 1\na = 2\n", "key \u201ca\u201d is defined twice" },
            { "a = \"\\x4\"\n", "a \\x escape takes two hexadecimal digits" },
            { "a = \"open\n", "a string isn't closed" },
            { "t = { a = 1,, }\n", "a key is letters, digits, - and _, or a quoted string" },
            { deep_header + "]\n", "keys are nested too deep" },
            { std::string(1000, '[') + "\n", "a key is letters, digits, - and _, or a quoted string" },
            { "a = " + std::string(1000, '[') + "\n", "arrays and inline tables are nested too deep" },
        };
        for (Row const& row : rows) {
            auto fault = toml_parse(row.toml);
            ASSERT_FALSE(fault) << row.toml.substr(0, 60);
            // Only the first 60 bytes are shown, which keeps a failure on the thousand-bracket
            // rows readable.
            EXPECT_EQ(fault.error(), row.error) << row.toml.substr(0, 60);
        }
    }

    TEST(ScriptToml, WritesTablesAsDocuments)
    {
        // A document is a set of keys, so a list or a bare text has no form at the top and comes
        // back as an error, while an empty table is an empty text.
        EXPECT_EQ(toml_text(Value(Value::List {})).error(), "TOML is an object at the top");
        EXPECT_EQ(toml_text(Value("text")).error(), "TOML is an object at the top");
        EXPECT_EQ(toml_text(Value(Value::Table {})).value(), "");

        // A table inside a table, next to a plain value: its own header [section.deep] has to
        // follow n.
        Value::Table inner { { "deep", Value(Value::Table { { "x", Value(std::int64_t { 1 }) } }) },
            { "n", Value(2.0) } };
        Value::Table element { { "id", Value("one") } };
        // The list "mixed" holds a number beside a table, so it can't become [[mixed]] sections
        // and is written inline. "rows" holds tables alone and gets one [[rows]] header per
        // element.
        Value const document(Value::Table {
            { "name", Value("a \"b\"") },
            { "odd key", Value(true) },
            { "mixed", Value(Value::List { Value(std::int64_t { 1 }), Value(Value::Table { { "k", Value("v") } }) }) },
            { "section", Value(std::move(inner)) },
            { "rows", Value(Value::List { Value(element), Value(element) }) },
        });
        // Plain values must come before the first header, because a key after a header belongs to
        // that header's table: name written below [[rows]] would end up in a row. The same holds
        // inside section, where n precedes [section.deep]. Within each group the keys are in
        // order, a key with a blank in it is quoted, and 2.0 keeps its point so that it reads back
        // as a float.
        EXPECT_EQ(toml_text(document).value(),
            "mixed = [1, {k = \"v\"}]\n"
            "name = \"a \\\"b\\\"\"\n"
            "\"odd key\" = true\n"
            "\n[[rows]]\n"
            "id = \"one\"\n"
            "\n[[rows]]\n"
            "id = \"one\"\n"
            "\n[section]\n"
            "n = 2.0\n"
            "\n[section.deep]\n"
            "x = 1\n");
    }

    // Writing and reading are checked against each other on 10,000 tables. The assertions end the
    // test at the first table that fails, and the message carries its number and the TOML text.
    TEST(ScriptToml, RandomTablesReadBackAsTheyWent)
    {
        // One generator serves all the rounds, so the table of a given round depends on those
        // drawn before it.
        testing::RandomValues values(206);
        for (int i = 0; i < 10000; ++i) {
            Value const table = values.table();
            auto text = toml_text(table);
            ASSERT_TRUE(text) << i << ": " << text.error();
            auto back = toml_parse(*text);
            ASSERT_TRUE(back) << i << ": " << back.error() << "\n" << *text;
            // The expected JSON is made straight from the table and never passes through TOML, so
            // it doesn't depend on the writer or the reader under test.
            auto const expected = values::to_json_at(table, 0);
            ASSERT_TRUE(expected);
            ASSERT_EQ(*back, *expected) << i << ":\n" << *text;
        }
    }

} // namespace toml_tests
} // namespace wendle_script::formats
