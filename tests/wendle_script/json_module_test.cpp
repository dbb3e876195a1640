// The JSON module as scripts call it: text that isn't JSON comes back as
// `Err` naming where the reader stopped, a document too deep or a value that
// can't be kept stops the call, and written JSON is compact with its keys in
// order and its number kinds kept.

#include "host_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wendle_script::host {
namespace json_module_tests {

    using namespace fixture;

    // Raw text, so escapes such as \n in text_whole reach the script's own parser untouched. A
    // closing parenthesis right before a double quote would end the literal early.
    constexpr char const* SCRIPT = R"(
pub fn parse(t) { wendle::json::parse(t) }
pub fn text_mixed() { wendle::json::text(#{ b: 1, a: [true, 2.5] }) }
pub fn text_whole() { wendle::json::text([2, 2.0, -0.0, "é\n\"", #{}]) }
pub fn text_nan() { wendle::json::text([f64::NAN, f64::INFINITY]) }
pub fn text_none() { wendle::json::text(None) }
pub fn text_some() { wendle::json::text(Some(1)) }
pub fn text_tuple() { wendle::json::text((1, 2)) }
pub fn text_inner() { wendle::json::text([1, [2, None]]) }
pub fn round_trip() { wendle::json::parse(wendle::json::text(#{ k: [1, 2.5, "x", false] })) }
)";

    // nested(2, "1") gives "[[1]]". An empty inner leaves the innermost list empty, which the
    // depth rows below tell apart from a list holding a value.
    std::string nested(std::size_t depth, std::string_view inner)
    {
        return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
    }

    class JsonModule : public HostTest {
    protected:
        // Folds both ways a call can end into one string: a returned value, including an `Err` the
        // script hands back, is shown as such, while a stopped call is described with "Panicked: "
        // in front. Tables of expected text can then cover both.
        std::string parse(Loaded& script, std::string const& text)
        {
            auto result = script.call("parse", { rune::Value::string(text).value() });
            return result ? rune::testkit::show(*result) : result.error().describe();
        }
    };

    TEST_F(JsonModule, ReadingGivesValuesOrTheReadersFault)
    {
        Loaded script(SCRIPT);
        struct Row {
            std::string text;
            std::string outcome;
        };
        std::string const deep = "Panicked: it nests more than 64 deep: lists and objects go at most 64 deep";
        // The limit falls on a value inside more than 64 lists and objects. A 1 inside 64 lists
        // passes and inside 65 is refused, and an object around the 64 lists counts as one more.
        // With nothing in the innermost list, the same 65 levels pass. The repeated key "b" shows
        // that the last value wins.
        Row const rows[] = {
            { "null", "Ok(None)" },
            { " -1 ", "Ok(-1)" },
            { "9223372036854775807", "Ok(9223372036854775807)" },
            // Past the largest signed integer: the nearest float.
            { "18446744073709551615", "Ok(1.8446744073709552e19)" },
            { R"({"b": [1, 2.0, "x"], "a": {"c": true}, "b": null})", R"(Ok(#{"a": #{"c": true}, "b": None}))" },
            // Shown cut short; its depth is what counts.
            { nested(64, "1"), "Ok([[[[[[[[[[[[[[[[...]]]]]]]]]]]]]]]])" },
            { nested(65, "1"), deep },
            { R"({"a":)" + nested(64, "1") + "}", deep },
            { R"({"a":)" + nested(64, "") + "}", R"(Ok(#{"a": [[[[[[[[[[[[[[[...]]]]]]]]]]]]]]]}))" },
            // Read to its end although it is built no deeper than 64.
            { std::string(1 << 20, '[') + std::string(1 << 20, ']'), deep },
        };
        // The text is cut to 80 characters in a failure's message because the last row is 2 MiB
        // long.
        for (Row const& row : rows)
            EXPECT_EQ(parse(script, row.text), row.outcome) << row.text.substr(0, 80);
    }

    TEST_F(JsonModule, TextThatIsntJsonIsAnErrNamingItsLineAndColumn)
    {
        Loaded script(SCRIPT);
        struct Row {
            std::string text;
            char const* where;
        };
        // Columns count from 1 and name the character that can't stand there, or the place just
        // past the end. nested(70, "1") is 70 + 1 + 70 = 141 characters, so the stray comma is
        // column 142. The empty `where` of the last row is found in any string, so that row checks
        // just the kind of error.
        Row const rows[] = {
            { "", "at line 1 column 1" },
            { "{", "at line 1 column 2" },
            { "{\n  \"a\": }", "at line 2 column 8" },
            { "[1,]", "at line 1 column 4" },
            { "{} x", "at line 1 column 4" },
            // A fault below the depth scripts hold is still a fault, not the
            // nesting refusal.
            { nested(70, "1") + ",", "at line 1 column 142" },
            { std::string(1 << 20, '['), "" },
        };
        for (Row const& row : rows) {
            std::string const got = parse(script, row.text);
            EXPECT_TRUE(got.starts_with("Err(\"it isn't JSON: ")) << got;
            EXPECT_NE(got.find(row.where), std::string::npos) << got;
        }
    }

    TEST_F(JsonModule, WritingIsCompactKeyOrderedAndKeepsNumberKinds)
    {
        Loaded script(SCRIPT);
        std::string const unkept = " can't be kept: only true or false, numbers, text, and lists and objects of those";
        struct Row {
            char const* function;
            std::string outcome;
        };
        // Outcomes are shown script strings, so the quotes and backslashes of the JSON appear
        // escaped once more. Items in a refusal count from 1: in [1, [2, None]] the None is item 2
        // of item 2.
        Row const rows[] = {
            { "text_mixed", R"("{\"a\":[true,2.5],\"b\":1}")" },
            { "text_whole", R"("[2,2.0,-0.0,\"é\\n\\\"\",{}]")" },
            { "text_nan", R"("[null,null]")" },
            { "text_none", "Panicked: a Option" + unkept },
            { "text_some", "Panicked: a Option" + unkept },
            { "text_tuple", "Panicked: a Tuple" + unkept },
            { "text_inner", "Panicked: item 2: item 2: a Option" + unkept },
            { "round_trip", R"(Ok(#{"k": [1, 2.5, "x", false]}))" },
        };
        for (Row const& row : rows)
            EXPECT_EQ(script.outcome(row.function), row.outcome) << row.function;
    }

    TEST_F(HostTest, NetEncodeKeepsOnlyTheUnreservedCharacters)
    {
        // The script is loaded with the Net permission because it calls into wendle::net.
        Loaded script(R"(pub fn encode(t) { wendle::net::encode(t) })", { wendle_plugin::permission::Permission::Net });
        struct Row {
            char const* text;
            char const* encoded;
        };
        // Encoding goes byte by byte over UTF-8: é is the two bytes C3 A9 and becomes %C3%A9. A
        // space becomes %20, not +, and a literal + becomes %2B.
        Row const rows[] = {
            { "a b/\u00e9~", "a%20b%2F%C3%A9~" },
            { "", "" },
            { "AZaz09-._~", "AZaz09-._~" },
            { "100%+?&=#", "100%25%2B%3F%26%3D%23" },
        };
        for (Row const& row : rows) {
            auto got = script.call("encode", { rune::Value::string(row.text).value() });
            // Has to be an ASSERT, since the next line dereferences the result.
            ASSERT_TRUE(got) << row.text;
            EXPECT_EQ(rune::testkit::show(*got), "\"" + std::string(row.encoded) + "\"") << row.text;
        }
    }

} // namespace json_module_tests
} // namespace wendle_script::host
