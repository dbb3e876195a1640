// Writing plain values as YAML: the layout and quoting byte for byte, and
// random values read back as they went.

#include "wendle_plugin/store.hpp"
#include "wendle_script/formats/yaml.hpp"
#include "wendle_script/tools/yaml_values.hpp"
#include "wendle_script/values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace wendle_script::formats {
namespace yaml_text_tests {

    using wendle_plugin::store::Value;

    // Gives the YAML for a value, or an empty text once a failure is recorded. EXPECT_TRUE lets
    // the test run on, so the result is dereferenced only when it holds something. The error text
    // is asked for only when the expectation fails, because gtest skips the streamed part on
    // success.
    std::string written(Value const& value)
    {
        auto out = yaml_text(value);
        EXPECT_TRUE(out) << out.error();
        return out ? *out : std::string();
    }

    TEST(ScriptYamlText, ScalarsAndLayoutByteForByte)
    {
        struct Row {
            Value value;
            char const* yaml;
        };
        double const nan = std::numeric_limits<double>::quiet_NaN();
        double const inf = std::numeric_limits<double>::infinity();
        // A text is quoted when it would otherwise read as something else: "12" is a number, "yes"
        // a flag, "a: b" a table. Doubles keep a decimal point so that they stay apart from
        // integers: 2.0 is written 2.0, and 1e20 is written out as 21 digits and ".0". Table keys
        // come out sorted, so b, a, e go in and a, b, e come out.
        Row const rows[] = {
            { Value("true"), "\"true\"\n" },
            { Value("12"), "\"12\"\n" },
            { Value(""), "\"\"\n" },
            { Value("a: b"), "\"a: b\"\n" },
            { Value("hello world"), "hello world\n" },
            { Value("0o17"), "\"0o17\"\n" },
            { Value("007"), "\"007\"\n" },
            { Value("Null"), "\"Null\"\n" },
            { Value("yes"), "\"yes\"\n" },
            { Value("Infinity"), "\"Infinity\"\n" },
            { Value(" lead"), "\" lead\"\n" },
            { Value("-dash"), "\"-dash\"\n" },
            { Value(".hidden"), "\".hidden\"\n" },
            { Value("bell\x07, tab\t, line\n, esc\x1b, del\x7f"),
                "\"bell\\u0007, tab\\t, line\\n, esc\\u001b, del\\u007f\"\n" },
            { Value("say \"hi\" \\ \u00e9\u2028"), "\"say \\\"hi\\\" \\\\ \u00e9\\u2028\"\n" },
            { Value("caf\u00e9 \u65e5\u672c"), "caf\u00e9 \u65e5\u672c\n" },
            { Value(true), "true\n" },
            { Value(std::int64_t { -12 }), "-12\n" },
            { Value(2.0), "2.0\n" },
            { Value(-0.0), "-0.0\n" },
            { Value(1e-7), "0.0000001\n" },
            { Value(1.5), "1.5\n" },
            { Value(1e20), "100000000000000000000.0\n" },
            { Value(nan), "NaN\n" },
            { Value(-inf), "-inf\n" },
            { Value(Value::List {}), "[]\n" },
            { Value(Value::Table {}), "{}\n" },
            { Value(Value::Table { { "b", Value(Value::Table { { "c", Value(std::int64_t { 1 }) } }) },
                  { "a", Value(Value::List { "x", Value(Value::List {}) }) }, { "e", Value(Value::Table {}) } }),
                "a:\n  - x\n  - []\nb:\n  c: 1\ne: {}\n" },
            { Value(Value::List { Value(Value::Table { { "k", "v" }, { "l", Value(Value::List { "i" }) } }),
                  Value(Value::List { Value(std::int64_t { 1 }), Value(std::int64_t { 2 }) }) }),
                "- k: v\n  l:\n    - i\n- - 1\n  - 2\n" },
        };
        for (Row const& row : rows)
            EXPECT_EQ(written(row.value), row.yaml) << row.yaml;
        // What is written as NaN reads back as a text.
        EXPECT_EQ(yaml_parse("NaN").value(), Json("NaN"));
    }

    TEST(ScriptYamlText, RandomValuesReadBackAsTheyWent)
    {
        testing::RandomValues values(188);
        for (int i = 0; i < 10000; ++i) {
            Value const value = values.make(0);
            std::string const yaml = written(value);
            auto back = yaml_parse(yaml);
            // Stops before an empty result is dereferenced. The round and its YAML go into the
            // message because the value was made at random and appears nowhere in this source.
            ASSERT_TRUE(back) << i << ": " << back.error() << "\n" << yaml;
            // The reader gives JSON, not a store value, so the value that went in is turned into
            // JSON too and the two are compared in that form.
            auto const expected = values::to_json_at(value, 0);
            ASSERT_TRUE(expected);
            ASSERT_EQ(*back, *expected) << i << ":\n" << yaml;
        }
    }

} // namespace yaml_text_tests
} // namespace wendle_script::formats
