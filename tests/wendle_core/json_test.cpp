/*
 * Pins down how JSON text is written and read, through tables of exact strings and through checks
 * against strtod and nlohmann's parser. The writing tests cover doubles, quoting, and the compact
 * and pretty layouts; the reading tests cover number forms, the wording and position of errors,
 * the depth limit and the splitting of top-level lists. Two tests draw their input from generators
 * with fixed seeds, so a failing value or text comes up again on the next run. The tests share no
 * state and can run in any order.
 */
#include "wendle_core/json.hpp"

#include "support/result_matchers.hpp"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace json_tests {

namespace json = wendle_core::json;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;

std::string double_text(double value)
{
    std::string out;
    json::append_double(out, value);
    return out;
}

// The rows sit on both sides of the points where the notation changes. Integral values gain ".0"
// and stay in plain digits below 1e16, so 9999999999999998.0 is plain but 1e16 has an exponent.
// Small values stay plain down to 1e-5, while 9.5e-6 does not. Exponents carry no plus sign and no
// padding, and NaN and infinity become null because JSON has no spelling for them.
TEST(JsonText, WritesDoublesInTheShortestForm)
{
    struct Case {
        double value;
        char const* text;
    };
    static constexpr Case CASES[] = {
        { 100, "100.0" },
        { -2.5, "-2.5" },
        { 0.5, "0.5" },
        { 0.1, "0.1" },
        { 0.0, "0.0" },
        { -0.0, "-0.0" },
        { 1e15, "1000000000000000.0" },
        { 9999999999999998.0, "9999999999999998.0" },
        { 1e16, "1e16" },
        { 1.5e16, "1.5e16" },
        { 123456.789, "123456.789" },
        { 1e-5, "0.00001" },
        { 1.5e-5, "0.000015" },
        { 9.5e-6, "9.5e-6" },
        { 1e-7, "1e-7" },
        { -1.25e-7, "-1.25e-7" },
        { 1e300, "1e300" },
        { 0.10000000149011612, "0.10000000149011612" },
        { std::numeric_limits<double>::max(), "1.7976931348623157e308" },
        { std::numeric_limits<double>::denorm_min(), "5e-324" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { -std::numeric_limits<double>::infinity(), "null" },
    };
    for (Case const& c : CASES)
        EXPECT_EQ(double_text(c.value), c.text) << c.text;
}

TEST(JsonText, EveryDoubleReadsBackExactly)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 20'000; ++i) {
        // Random bit patterns spread over the whole exponent range, with both signs and
        // subnormals; a uniform draw of values would hardly reach the tiny ones.
        double const value = std::bit_cast<double>(random());
        // NaN and infinity are written as null, which has no number to read back.
        if (!std::isfinite(value))
            continue;
        std::string const text = double_text(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        json::Value const read = json::Value::parse(text);
        // nlohmann reads digits without a point or exponent as an integer, so this fails if a
        // value such as 100.0 loses its ".0".
        EXPECT_TRUE(read.is_number_float()) << text << " must read back as a fraction, not an integer";
    }
}

TEST(JsonText, QuotesOnlyWhatJsonRequires)
{
    struct Case {
        std::string_view text;
        std::string_view literal;
    };
    // Escapes appear only for quotes, backslashes and characters below U+0020; a slash and 0x7f
    // pass through. Bytes that are not valid UTF-8 become U+FFFD: the cut-off pair e2 82 gives
    // one, while the encoded surrogate ed a0 80 gives three. The row with a NUL needs its explicit
    // length 4, since a plain literal would end at the first byte. The literals around \xff are
    // split because the hex escape would otherwise take in the "b" after it.
    static constexpr Case CASES[] = {
        { "plain / text", R"("plain / text")" },
        { "q\"b\\s", R"("q\"b\\s")" },
        { "\b\f\n\r\t", R"("\b\f\n\r\t")" },
        { std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"" },
        { "é 漢 😀 \xef\xbf\xbd", "\"é 漢 😀 \xef\xbf\xbd\"" },
        { "a\xff"
          "b",
            "\"a\xef\xbf\xbd"
            "b\"" },
        { "cut \xe2\x82", "\"cut \xef\xbf\xbd\"" },
        { "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"" },
    };
    for (Case const& c : CASES) {
        std::string const literal = json::quoted(c.text);
        EXPECT_EQ(literal, c.literal);
        // A second opinion that doesn't depend on the expected column: nlohmann must take the
        // literal as valid JSON.
        EXPECT_TRUE(json::Value::accept(literal)) << literal;
    }
}

TEST(JsonText, CompactAndPrettyKeepTheFormRead)
{
    json::Value const value = json::Value::parse(
        R"({"b":[1,-2,18446744073709551615,0.5,1e-7,1E2,true,null,"s"],"a":{},"B":[],"c":{"y":[[0,1.5]],"x":-9223372036854775808}})");
    // Keys come out sorted by byte, so "B" precedes "a" whatever the order read. 1E2 was read as a
    // fraction and is therefore written 100.0, while the largest uint64_t and the smallest int64_t
    // keep all their digits.
    EXPECT_EQ(json::compact(value),
        R"({"B":[],"a":{},"b":[1,-2,18446744073709551615,0.5,1e-7,100.0,true,null,"s"],)"
        R"("c":{"x":-9223372036854775808,"y":[[0,1.5]]}})");
    std::string pretty;
    // Two spaces per level, empty containers kept on one line, and no line feed after the last
    // brace.
    json::append_pretty(pretty, value);
    EXPECT_EQ(pretty, R"({
  "B": [],
  "a": {},
  "b": [
    1,
    -2,
    18446744073709551615,
    0.5,
    1e-7,
    100.0,
    true,
    null,
    "s"
  ],
  "c": {
    "x": -9223372036854775808,
    "y": [
      [
        0,
        1.5
      ]
    ]
  }
})");
}

TEST(JsonRead, ReadsValuesInTheirForm)
{
    json::Value const read = *json::parse(R"( {"u":18446744073709551615,"over":18446744073709551616,
        "i":-9223372036854775808,"under":-9223372036854775809,"zero":-0,"f":1.0,"e":1E2,"tiny":1e-400,
        "s":"a\"\\\/\b\f\n\r\t\u00e9\u20AC\ud83d\ude00 é","t":true,"n":null,"a":[],"o":{},
        "dup":1,"dup":[2]} )");
    EXPECT_TRUE(read["u"].is_number_unsigned());
    EXPECT_EQ(read["u"].get<uint64_t>(), UINT64_MAX);
    // One above UINT64_MAX no longer fits an integer, so it falls back to a double, as does one
    // below INT64_MIN.
    EXPECT_TRUE(read["over"].is_number_float());
    EXPECT_TRUE(read["i"].is_number_integer());
    EXPECT_EQ(read["i"].get<int64_t>(), INT64_MIN);
    EXPECT_TRUE(read["under"].is_number_float());
    // "-0" has neither point nor exponent, so it stays an integer and its sign is lost.
    EXPECT_TRUE(read["zero"].is_number_integer());
    EXPECT_TRUE(read["f"].is_number_float());
    EXPECT_EQ(read["e"].get<double>(), 100.0);
    // Underflow rounds to zero and is accepted, whereas the overflowing 1e400 is refused in the
    // error table below.
    EXPECT_EQ(read["tiny"].get<double>(), 0.0);
    EXPECT_EQ(read["s"], "a\"\\/\b\f\n\r\té€😀 é");
    // The last of two equal keys wins, even when the type of the value changes.
    EXPECT_EQ(read["dup"], json::Value::array({ 2 }));
}

TEST(JsonRead, FaultsReadCleanly)
{
    struct Case {
        std::string_view text;
        char const* message;
    };
    // Lines and columns count from 1. A syntax error points at the character that doesn't fit: in
    // {"a":1,} the brace is the eighth. Errors about a whole token point at its start, so an
    // unclosed string gives its opening quote, a bad escape its backslash and 1e400 its first
    // digit. Invalid UTF-8 is refused here, although the writer replaces it.
    static constexpr Case CASES[] = {
        { "", "line 1, column 1: expected a value, found the end of the text" },
        { "{\"a\":1,}", "line 1, column 8: expected a string for a key, found '}'" },
        { "[1,\n 2 x]", "line 2, column 4: expected ',' or ']', found 'x'" },
        { "{\"a\" 1}", "line 1, column 6: expected ':' after a key, found '1'" },
        { "[tru]", "line 1, column 2: expected a value, found 't'" },
        { "[01]", "line 1, column 3: expected ',' or ']', found '1'" },
        { "[1.]", "line 1, column 4: expected a digit, found ']'" },
        { "[-]", "line 1, column 3: expected a digit, found ']'" },
        { "[1e400]", "line 1, column 2: the number 1e400 is out of range" },
        { "\"abc", "line 1, column 1: the string that starts here is not closed" },
        { "\"a\nb\"", "line 1, column 3: control character U+000A in a string must be escaped" },
        { "\"\\x\"", "line 1, column 2: invalid escape in a string" },
        { "\"\\u12g4\"", "line 1, column 2: expected four hexadecimal digits after \\u" },
        { "\"\\udc00\"", "line 1, column 2: a lone low surrogate in a string" },
        { "\"\\ud800x\"", "line 1, column 2: a high surrogate in a string must be followed by a low one" },
        { "\"\xff\"", "line 1, column 2: invalid UTF-8 in a string" },
        { "\"\xed\xa0\x80\"", "line 1, column 2: invalid UTF-8 in a string" },
        { "\"\xc0\xaf\"", "line 1, column 2: invalid UTF-8 in a string" },
        { "[] \u00e9", "line 1, column 4: expected the end of the text, found U+00E9" },
    };
    for (Case const& c : CASES)
        EXPECT_THAT(json::parse(c.text), FailedWith(ErrorKind::InvalidData, c.message)) << c.text;
}

TEST(JsonRead, NestingIsLimited)
{
    auto const arrays = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(json::parse(arrays(json::MAX_DEPTH)).has_value());
    // The leading space moves bracket 513, the first one too deep, to column 514.
    EXPECT_THAT(json::parse(" " + arrays(json::MAX_DEPTH + 1)),
        FailedWith(ErrorKind::InvalidData, "line 1, column 514: nested deeper than 512 levels"));
    EXPECT_THAT(json::parse(std::string(100'000, '[')),
        FailedWith(ErrorKind::InvalidData, "line 1, column 513: nested deeper than 512 levels"));
    // The prefix {"items":[ takes 10 columns and two levels, and each further level takes the 5
    // characters of {"a":. Level 513 therefore opens at column 11 + 5 * 510 = 2561, which shows
    // that the depth count carries on into the listed items.
    std::string deep_members = "{\"items\":[{\"a\":";
    for (int i = 0; i < 100'000; ++i)
        deep_members += "{\"a\":";
    static constexpr char const* LISTS[] = { "items" };
    EXPECT_THAT(json::parse_top(deep_members, LISTS),
        FailedWith(ErrorKind::InvalidData, "line 1, column 2561: nested deeper than 512 levels"));
}

// Our reader against nlohmann's on mutations of valid documents: both accept
// or refuse the same texts, and read the same values.
TEST(JsonRead, AgreesWithNlohmannOnMutatedText)
{
    static constexpr std::string_view SEEDS[] = {
        R"({"nodes":[{"id":"a","x":-1.5e3,"t":"é\u0041\n"}],"edges":[],"k":[true,false,null,0,-0,12]})",
        R"([1, 2.5, -3e-2, "x\"y", {"a": {"b": []}}, 18446744073709551615])",
        R"("\ud83d\ude00 \u00e9")",
    };
    // Mostly characters that mean something in JSON, so that edits often land near valid text. The
    // bytes c3 and a9 can form or break an "é", and ff is never valid UTF-8.
    static constexpr std::string_view ALPHABET = "{}[]\",:-+.eE0123456789tfnaul \\/\n\xc3\xa9\xff";
    std::mt19937 random(11);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text(SEEDS[round % std::size(SEEDS)]);
        int const edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The extra position lets an insertion land after the last character. Erasing and
            // replacing have nothing to act on there, so such an edit leaves the text as it is.
            size_t const at = random() % (text.size() + 1);
            char const c = ALPHABET[random() % ALPHABET.size()];
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, c);
                break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                // The terminator at text[size()] may be read but must not be overwritten.
                if (at < text.size())
                    text[at] = c;
            }
        }
        wendle_shared::Result<json::Value> const ours = json::parse(text);
        bool const theirs = json::Value::accept(text);
        ASSERT_EQ(ours.has_value(), theirs) << text << (ours ? "" : "\n" + ours.error().message());
        if (ours) {
            ++accepted;
            // nlohmann compares numbers of different kinds by value, so this alone would not
            // notice 1 read as 1.0.
            EXPECT_EQ(*ours, json::Value::parse(text)) << text;
        }
    }
    // Guards against a run in which nearly all texts are refused and hardly any values get
    // compared.
    EXPECT_GT(accepted, 200);
}

TEST(JsonRead, TopObjectsGiveTheirListsAsMembers)
{
    static constexpr char const* LISTS[] = { "items", "more" };
    // The repeated "b" keeps its first place but takes the later value, 2. Of the four items, 7
    // and the inner array are dropped and the empty object stays. "more" is first a number, then a
    // list, and the list replaces it.
    auto const read = json::parse_top(
        R"({"items":[{"b":1,"a":"x","b":2},7,[{"deep":1}],{}],"k":{"z":0},"more":5,"more":[{"m":null}]})", LISTS);
    // Two layers: the outer one fails on broken JSON, the inner one is empty when the text is
    // valid but its top is not an object.
    ASSERT_TRUE(read.has_value() && read->has_value());
    json::TopObject const& top = **read;
    EXPECT_EQ(top.rest, json::Value::parse(R"({"k":{"z":0}})"));
    ASSERT_TRUE(top.lists[0].has_value());
    ASSERT_EQ(top.lists[0]->size(), 2u) << "items that are not objects are left out";
    EXPECT_EQ((*top.lists[0])[0], (json::Members { { "b", 2 }, { "a", "x" } }));
    EXPECT_TRUE((*top.lists[0])[0][1].is_text);
    EXPECT_TRUE((*top.lists[0])[1].empty());
    ASSERT_TRUE(top.lists[1].has_value());
    EXPECT_EQ(top.lists[1]->size(), 1u);

    auto const replaced = json::parse_top(R"({"items":[{}],"items":"no"})", LISTS);
    ASSERT_TRUE(replaced.has_value() && replaced->has_value());
    EXPECT_FALSE((*replaced)->lists[0].has_value());
    // A later value that is not a list drops the list already gathered and goes to the rest under
    // the same key.
    EXPECT_EQ((*replaced)->rest["items"], "no");
    auto const not_object = json::parse_top("[1]", LISTS);
    ASSERT_TRUE(not_object.has_value());
    EXPECT_FALSE(not_object->has_value());
    EXPECT_FALSE(json::parse_top("[1", LISTS).has_value());
}

TEST(JsonText, FloatsNarrowOnlyWithinRange)
{
    EXPECT_EQ(json::finite_float(json::Value(1.5)), 1.5f);
    EXPECT_EQ(json::finite_float(json::Value(-3)), -3.0f);
    // The largest float is about 3.4e38, so 3e38 narrows and 1e39 does not.
    EXPECT_EQ(json::finite_float(json::Value(3e38)), 3e38f);
    EXPECT_FALSE(json::finite_float(json::Value(1e39)));
    EXPECT_FALSE(json::finite_float(json::Value(-1e300)));
    // Text that looks like a number is not converted.
    EXPECT_FALSE(json::finite_float(json::Value("1")));
    EXPECT_FALSE(json::finite_float(json::Value(nullptr)));
}

} // namespace json_tests
