// The YAML and TOML modules as scripts call them: a text that can't be read
// comes back as `Err`, what can't be written or held stops the call.

#include "host_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wendle_script::host {
namespace format_modules_tests {

    using namespace fixture;

    // Raw string, so each \n reaches the script as an escape that its own string literals turn
    // into a line break. The text ends at the first bracket followed by a double quote, so no
    // function here may contain that pair.
    constexpr char const* FORMATS = R"(
pub fn yaml_map() { wendle::yaml::parse("a: &x [1, 2]\nb: *x\n") }
pub fn yaml_empty() { wendle::yaml::parse("") }
pub fn yaml_first() { wendle::yaml::parse("a: 1\n---\nb: 2\n") }
pub fn yaml_quoted() { wendle::yaml::parse("x: '1'\ny: .inf\n1: a\n") }
pub fn yaml_loop() { wendle::yaml::parse("&a [1, *a]") }
pub fn yaml_text() { wendle::yaml::text(#{ b: [true, 2.0], a: "yes" }) }
pub fn yaml_none() { wendle::yaml::text(None) }
pub fn front() { wendle::yaml::front_matter("---\ntitle: Plan\n---\nbody\n") }
pub fn front_none() { wendle::yaml::front_matter("just text") }
pub fn front_list() { wendle::yaml::front_matter("---\n- a\n---\n") }
pub fn toml_read() { wendle::toml::parse("a = nan\nwhen = 1979-05-27T07:32:00Z\nt = { x = 1, }\n") }
pub fn toml_bad() { wendle::toml::parse("a = ") }
pub fn toml_text() { wendle::toml::text(#{ name: "x", t: #{ n: 1 } }) }
pub fn toml_list() { wendle::toml::text([1]) }
pub fn toml_empty() { wendle::toml::text(#{}) }
)";

    TEST_F(HostTest, FormatModulesReadIntoResultsAndWriteTexts)
    {
        Loaded script(FORMATS);
        struct Row {
            char const* function;
            char const* outcome;
        };
        // Each outcome is the printed result: Ok or Err around a value, or "Panicked: " and the
        // message where the call was stopped. In yaml_quoted the key 1 becomes the text "1", '1'
        // stays text for its quotes, and .inf stays text too. In yaml_text the keys come out as a,
        // b though the script gives b first, "yes" is written in quotes, and 2.0 keeps its point.
        Row const rows[] = {
            { "yaml_map", R"(Ok(#{"a": [1, 2], "b": [1, 2]}))" },
            { "yaml_empty", "Ok(None)" },
            { "yaml_first", R"(Ok(#{"a": 1}))" },
            { "yaml_quoted", R"(Ok(#{"1": "a", "x": "1", "y": ".inf"}))" },
            { "yaml_loop", R"(Err("an alias to an anchor that isn't there"))" },
            { "yaml_text", "\"a: \\\"yes\\\"\\nb:\\n  - true\\n  - 2.0\\n\"" },
            { "yaml_none",
                "Panicked: a Option can't be kept: only true or false, numbers, text, and lists and objects of those" },
            { "front", R"(Ok(#{"body": "body\n", "properties": #{"title": "Plan"}}))" },
            { "front_none", R"(Ok(#{"body": "just text", "properties": #{}}))" },
            { "front_list", R"(Err("its front matter isn't key: value lines"))" },
            { "toml_read", R"(Ok(#{"a": None, "t": #{"x": 1}, "when": "1979-05-27T07:32:00Z"}))" },
            { "toml_text", "\"name = \\\"x\\\"\\n\\n[t]\\nn = 1\\n\"" },
            { "toml_list", "Panicked: TOML is an object at the top" },
            { "toml_empty", "\"\"" },
        };
        // EXPECT_EQ lets the remaining rows run after a mismatch, and the function's name tells
        // which one failed.
        for (Row const& row : rows)
            EXPECT_EQ(script.outcome(row.function), row.outcome) << row.function;
        // Checked apart from the table because only the start of the message is pinned.
        std::string const bad = script.outcome("toml_bad");
        EXPECT_TRUE(bad.starts_with("Err(\"expected a value")) << bad;
    }

} // namespace format_modules_tests
} // namespace wendle_script::host
