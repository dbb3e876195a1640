/*
 * Parses short TOML texts and compares the resulting nodes, or the refusal message, with what is
 * expected. read is the way in for texts that have to parse and refusal for texts that must not;
 * both record a failed expectation and still return something, so the test runs on. value_of
 * builds on read and converts the entry v into a store Value, which lets the PluginValue tests
 * cover parsing and conversion together. Those tests also build Values directly where the
 * comparison itself is in question.
 */
#include "wendle_plugin/toml/document.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "wendle_plugin/store.hpp"

namespace toml_tests {

using wendle_plugin::store::Value;
namespace toml = wendle_plugin::toml;

toml::Table read(std::string_view text)
{
    auto document = toml::parse(text);
    // The text after << is evaluated when the check fails, so error() isn't called on a document
    // that parsed.
    EXPECT_TRUE(document) << text << ": " << document.error().message();
    return document ? std::move(*document) : toml::Table {};
}

std::string refusal(std::string_view text)
{
    auto document = toml::parse(text);
    EXPECT_FALSE(document) << text;
    // A text that parses after all gives an empty string, which matches none of the expected
    // messages.
    return document ? std::string() : document.error().message();
}

Value value_of(std::string_view text)
{
    toml::Table document = read(text);
    return Value::deserialize(document.at("v"));
}

TEST(PluginToml, KeepsEachScalarsKind)
{
    // Of the four quotes after a, the first belongs to the text and the last three close it, so s
    // holds a and one quote. u is 2^64 - 1, past INT64_MAX, and has to arrive in the unsigned
    // kind.
    toml::Table document = read("s = \"\"\"a\"\"\"\"\ni = -3\nu = 0xFFFF_FFFF_FFFF_FFFF\nf = 1.0\nb = true\n"
                                "o = 1979-05-27 07:32:00.5z\nl = 1979-05-27T07:32:00\nd = 1979-05-27\nt = 07:32:00\n"
                                "e = \"\\u00e9\\U0001F600\\b\\t\\n\\f\\r\\\"\\\\\"\n");
    EXPECT_EQ(document.at("s").value, toml::Node::Kind(std::string("a\"")));
    EXPECT_EQ(document.at("i").value, toml::Node::Kind(std::int64_t { -3 }));
    EXPECT_EQ(document.at("u").value, toml::Node::Kind(UINT64_MAX));
    EXPECT_EQ(document.at("f").value, toml::Node::Kind(1.0));
    EXPECT_EQ(document.at("b").value, toml::Node::Kind(true));
    // The space between date and time comes out as T and the small z as Z; the fraction stays as
    // written.
    EXPECT_EQ(document.at("o").value,
        toml::Node::Kind(toml::DateTime { toml::DateKind::OffsetDateTime, "1979-05-27T07:32:00.5Z" }));
    EXPECT_EQ(document.at("l").value,
        toml::Node::Kind(toml::DateTime { toml::DateKind::LocalDateTime, "1979-05-27T07:32:00" }));
    EXPECT_EQ(document.at("d").value, toml::Node::Kind(toml::DateTime { toml::DateKind::LocalDate, "1979-05-27" }));
    EXPECT_EQ(document.at("t").value, toml::Node::Kind(toml::DateTime { toml::DateKind::LocalTime, "07:32:00" }));
    EXPECT_EQ(document.at("e").value, toml::Node::Kind(std::string("\u00e9\U0001F600\b\t\n\f\r\"\\")));
}

TEST(PluginToml, ArraysOfTablesTakeLaterSectionsIntoTheirLastElement)
{
    toml::Table document = read("[[a]]\nx = 1\n[[a]]\nx = 2\n[a.c]\ny = 3\n");
    auto const& elements = *document.at("a").as_array();
    ASSERT_EQ(elements.size(), 2u);
    // [a.c] belongs to the newest [[a]], the one with x = 2, so the first element must have no c.
    EXPECT_FALSE(elements[0].as_table()->contains("c"));
    EXPECT_EQ(elements[1].as_table()->at("c").as_table()->at("y").value, toml::Node::Kind(std::int64_t { 3 }));
}

TEST(PluginToml, RefusalsNameTheFaultAndNoPlace)
{
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // The integers sit at the edges: -9223372036854775809 is one below INT64_MIN and
    // 18446744073709551616 is 2^64, one above UINT64_MAX, and both are quoted back. The 40-digit
    // number is past 2^128 as well and gets the general overflow message. 1e400 is beyond a
    // double's largest value, about 1.8e308, and is refused instead of becoming infinity.
    static constexpr Case CASES[] = {
        { "a = 1\na = 2", "key \u201ca\u201d is defined twice" },
        { "a = 1\n[a]", "table \u201ca\u201d is defined twice" },
        { "[a]\n[a]", "table \u201ca\u201d is defined twice" },
        { "a = {b = 1}\na.c = 2", "key \u201ca\u201d was written inline, so no dotted key can add to it" },
        { "a = []\n[[a]]", "table \u201ca\u201d was written inline, so no [[table]] can add to it" },
        { "x.y.z = 1\n[x.y]", "table \u201cx.y\u201d is defined twice" },
        { "i = 01",
            "a number is written wrongly: no leading zeros, no sign before 0x, 0o or 0b, and each _ and . "
            "between two digits" },
        { "s = \"open", "a string isn't closed" },
        { "s = 'a\rb'", "a carriage return has to be followed by a line feed" },
        { "s = \"\x01\"", "a string can't hold control characters" },
        { "s = \"\xff\"", "the text isn't UTF-8" },
        { "v = -9223372036854775809", "the integer -9223372036854775809 doesn't fit in 64 bits" },
        { "v = 18446744073709551616", "the integer 18446744073709551616 doesn't fit in 64 bits" },
        { "v = 1234567890123456789012345678901234567890", "the integer number overflowed" },
        { "v = 1e400", "the floating-point number overflowed" },
        { "v = -1e400", "the floating-point number overflowed" },
    };
    for (Case const& c : CASES)
        EXPECT_EQ(refusal(c.text), c.message) << c.text;
}

TEST(PluginToml, DeepNestingFailsCleanly)
{
    // Nothing is closed, so the depth limit has to stop the parser before it reaches the end of
    // the text and finds the closers missing.
    for (std::string_view open : { "[", "{a = " }) {
        std::string text = "v = ";
        for (int i = 0; i < 10'000; ++i)
            text += open;
        EXPECT_EQ(refusal(text), "arrays and inline tables are nested too deep");
    }
    // Exactly MAX_DEPTH nested arrays still parse: the limit itself is allowed.
    std::string deepest = "v = " + std::string(static_cast<std::size_t>(toml::MAX_DEPTH), '[')
        + std::string(static_cast<std::size_t>(toml::MAX_DEPTH), ']');
    EXPECT_TRUE(toml::parse(deepest));
    std::string dotted;
    for (int i = 0; i < 10'000; ++i)
        dotted += "a.";
    EXPECT_EQ(refusal(dotted + "a = 1"), "keys are nested too deep");
}

TEST(PluginValue, MapsTomlOntoItsSixMembers)
{
    EXPECT_EQ(value_of("v = 9223372036854775807"), Value(INT64_MAX));
    // 2^63 doesn't fit the signed integer and becomes a float, without loss as it is a power of
    // two. The next value, 2^64 - 1, needs more than a double's 53 bits and rounds up to 2^64.
    EXPECT_EQ(value_of("v = 9223372036854775808"), Value(9223372036854775808.0));
    EXPECT_EQ(value_of("v = 0xFFFF_FFFF_FFFF_FFFF"), Value(18446744073709551616.0));
    EXPECT_EQ(value_of("v = 1"), Value(std::int64_t { 1 }));
    EXPECT_EQ(value_of("v = 1.0"), Value(1.0));
    EXPECT_NE(value_of("v = 1"), value_of("v = 1.0"));
    EXPECT_EQ(value_of("v = \"1\""), Value("1"));
    EXPECT_NE(Value(std::int64_t { 1 }), Value("1"));
    EXPECT_NE(Value(1.0), Value("1"));
    EXPECT_EQ(value_of("v = [1, \"x\", {a = 1}]"),
        Value(Value::List {
            Value(std::int64_t { 1 }), Value("x"), Value(Value::Table { { "a", Value(std::int64_t { 1 }) } }) }));
    // A date has no member of its own: it becomes a table with this one key, which holds the
    // date's text.
    EXPECT_EQ(value_of("v = 1979-05-27"), Value(Value::Table { { "$__toml_private_datetime", Value("1979-05-27") } }));
}

TEST(PluginValue, FloatsCompareAsIeeeNumbers)
{
    Value const nan = value_of("v = nan");
    EXPECT_TRUE(std::isnan(std::get<double>(nan.value)));
    // Both sides are the same object, so a shortcut that calls an object equal to itself would
    // fail here. The list below carries the same rule through a container.
    EXPECT_NE(nan, nan);
    Value const list(Value::List { Value(1.0), nan });
    Value const copy = list;
    EXPECT_NE(list, copy);
    EXPECT_EQ(Value(0.0), Value(-0.0));
    EXPECT_EQ(value_of("v = -inf"), Value(-INFINITY));
}

TEST(PluginValue, AsStrBorrowsOnlyTexts)
{
    Value const text("hello");
    ASSERT_TRUE(text.as_str());
    // Equal addresses show that no copy is made, so the result is valid just as long as the Value
    // it came from.
    EXPECT_EQ(text.as_str()->data(), std::get<std::string>(text.value).data());
    EXPECT_FALSE(Value(std::int64_t { 1 }).as_str());
    EXPECT_FALSE(Value(Value::List { Value("x") }).as_str());
}

} // namespace toml_tests
