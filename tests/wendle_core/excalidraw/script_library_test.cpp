/*
 * Exercises turning script values into drawing elements, merging changes into an element, and
 * reading library text. Most tests are tables of JSON text with the expected outcome, where a
 * refusal is checked by both its error kind and its exact message, so rewording a message breaks
 * tests here. Tests that need a valid element get it through one helper, which reports a failure
 * and lets the test carry on. No state is shared between tests.
 */
#include "wendle_core/excalidraw/library.hpp"
#include "wendle_core/excalidraw/script.hpp"

#include "support/result_matchers.hpp"

#include <gmock/gmock.h>

namespace script_library_tests {

namespace excalidraw = wendle_core::excalidraw;
using excalidraw::Element;
using excalidraw::Kind;
using excalidraw::LibraryItem;
using excalidraw::Point;
using Value = wendle_core::json::Value;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;

constexpr char const* NO_TYPE
    = "an element is an object with a type (rectangle, ellipse, diamond, arrow, line, freedraw, text)";
constexpr char const* BAD_POINTS = "an element's points are a list of [x, y]";

// A refusal is recorded as a test failure and a default Element is returned, so the caller's later
// checks still run. The error is read only when there is one.
Element scripted(std::string_view text)
{
    wendle_shared::Result<Element> made = excalidraw::from_script(Value::parse(text));
    EXPECT_TRUE(made.has_value()) << text << ": " << (made ? "" : made.error().message());
    return made ? std::move(*made) : Element {};
}

TEST(ExcalidrawScript, RefusesWithTheScriptMessages)
{
    struct Case {
        char const* value;
        char const* message;
    };
    // The 1e39 case is valid JSON but exceeds the largest float, about 3.4e38. In the case where
    // both x and angle are bad, angle is the one reported although x is written first. Points are
    // checked even on a rectangle.
    static constexpr Case CASES[] = {
        { R"({"kind":"rectangle"})", NO_TYPE },
        { "5", NO_TYPE },
        { R"({"type":null})", NO_TYPE },
        { R"({"type":"text","x":"10"})", R"(an element's x is a number, not "10")" },
        { R"({"type":"rectangle","strokeColor":5})", "an element's strokeColor is text, not 5" },
        { R"({"type":"rectangle","x":1e39})", "an element's x is a number, not 1e39" },
        { R"({"type":"rectangle","x":[1],"angle":{"a":true}})", R"(an element's angle is a number, not {"a":true})" },
        { R"({"type":"rectangle","points":[[0,0],[10]]})", BAD_POINTS },
        { R"({"type":"rectangle","points":[0,0]})", BAD_POINTS },
        { R"({"type":"line","points":{"x":1}})", BAD_POINTS },
        { R"({"type":"line","id":7})", "an element's id is text, not 7" },
    };
    for (Case const& c : CASES)
        EXPECT_THAT(excalidraw::from_script(Value::parse(c.value)), FailedWith(ErrorKind::InvalidInput, c.message))
            << c.value;
}

TEST(ExcalidrawScript, RefusesValuesNestedTooDeep)
{
    // Built without recursion, as a script bridge would; 100,000 levels would
    // overflow any recursive copy.
    auto const nested = [](size_t depth) {
        Value value = Value::array();
        // Counting starts at 1 because the innermost empty array is already the first level.
        for (size_t i = 1; i < depth; ++i)
            value = Value::array({ std::move(value) });
        return Value::object({ { "type", "rectangle" }, { "customData", std::move(value) } });
    };
    // The enclosing object adds a level: 511 arrays make exactly 512 and pass, while 512 arrays
    // make 513 and are refused.
    EXPECT_TRUE(excalidraw::from_script(nested(511)).has_value());
    EXPECT_THAT(excalidraw::from_script(nested(512)),
        FailedWith(ErrorKind::InvalidInput, "an element nests deeper than 512 levels"));
    Element const plain = scripted(R"({"type":"rectangle"})");
    EXPECT_THAT(excalidraw::merged(plain, nested(100'000)),
        FailedWith(ErrorKind::InvalidInput, "an element nests deeper than 512 levels"));
}

TEST(ExcalidrawScript, CompletesWhatAScriptLeavesOut)
{
    // A null x or points counts as left out, so the defaults below apply and no type error is
    // raised.
    Element const plain = scripted(R"({"type":"rectangle","x":null,"points":null})");
    EXPECT_EQ(plain.id.size(), 20u);
    EXPECT_EQ(plain.seed, excalidraw::id_seed(plain.id));
    EXPECT_EQ(plain.font_family, 5u);
    EXPECT_EQ(plain.x, 0.0f);
    EXPECT_EQ(plain.width, 0.0f);
    EXPECT_EQ(plain.stroke_color, "#1e1e1e");

    // An absent seed is derived from the id, but a seed that is present and null or fractional
    // becomes 1. The font family differs in the same way: absent gives 5, while 2.0 gives 1.
    EXPECT_EQ(scripted(R"({"type":"rectangle","id":"r1","seed":7})").seed, 7u);
    EXPECT_EQ(scripted(R"({"type":"rectangle","id":"r1"})").seed, excalidraw::id_seed("r1"));
    EXPECT_EQ(scripted(R"({"type":"rectangle","seed":null})").seed, 1u);
    EXPECT_EQ(scripted(R"({"type":"rectangle","seed":2.5,"fontFamily":2.0})").seed, 1u);
    EXPECT_EQ(scripted(R"({"type":"rectangle","fontFamily":2.0})").font_family, 1u);
    // A type outside the list in the refusal message is still accepted and kept as its own kind.
    EXPECT_EQ(scripted(R"({"type":"star"})").kind, Kind::from_type("star"));

    // Linear kinds with missing or empty points get a line from the origin to (width, height),
    // here (50, 20). A rectangle gets none.
    std::vector<Point> const diagonal = { { 0, 0 }, { 50, 20 } };
    EXPECT_EQ(scripted(R"({"type":"arrow","width":50,"height":20})").points, diagonal);
    EXPECT_EQ(scripted(R"({"type":"freedraw","width":50,"height":20,"points":[]})").points, diagonal);
    // Numbers after the first two in a point are dropped, so [10,5,1] reads as (10, 5).
    EXPECT_EQ(
        scripted(R"({"type":"line","points":[[0,0],[10,5,1]]})").points, (std::vector<Point> { { 0, 0 }, { 10, 5 } }));
    EXPECT_TRUE(scripted(R"({"type":"rectangle","width":5})").points.empty());
}

TEST(ExcalidrawScript, MeasuresTextsWithoutASize)
{
    struct Case {
        char const* value;
        float width;
        float height;
    };
    // Width is the longest line's character count times 11 at the default font size, and height is
    // 25 per line: "world!" has 6 characters, giving 66, and two lines give 50. At size 10 these
    // become 5.5 and 12.5, so three characters give 16.5 however many bytes each takes. One
    // trailing newline adds no line, and the carriage return isn't counted. A given size is kept
    // only when both width and height are present.
    static constexpr Case CASES[] = {
        { R"({"type":"text","text":"hello\nworld!"})", 66, 50 },
        { R"({"type":"text","text":""})", 1, 25 },
        { R"({"type":"text"})", 1, 25 },
        { R"({"type":"text","text":"ab\r\nc\n"})", 22, 50 },
        { R"({"type":"text","text":"a\n\n"})", 11, 50 },
        { R"({"type":"text","text":"é漢😀","fontSize":10})", 16.5, 12.5 },
        { R"({"type":"text","text":"abc","width":500})", 33, 25 },
        { R"({"type":"text","text":"abc","height":500})", 33, 25 },
        { R"({"type":"text","text":"abc","width":500,"height":7})", 500, 7 },
    };
    for (Case const& c : CASES) {
        Element const text = scripted(c.value);
        EXPECT_FLOAT_EQ(text.width, c.width) << c.value;
        EXPECT_FLOAT_EQ(text.height, c.height) << c.value;
    }
}

TEST(ExcalidrawScript, AListStopsAtItsFirstError)
{
    // The last value would be refused too, with a different message, so the expected text proves
    // that the second value's error is the one returned.
    std::vector<Value> const values
        = { Value::parse(R"({"type":"ellipse"})"), Value::parse(R"({"type":"text","fontSize":"big"})"), Value(5) };
    EXPECT_THAT(excalidraw::from_script_list(values),
        FailedWith(ErrorKind::InvalidInput, R"(an element's fontSize is a number, not "big")"));
    std::vector<Value> const good
        = { Value::parse(R"({"type":"ellipse","id":"e"})"), Value::parse(R"({"type":"line"})") };
    wendle_shared::Result<std::vector<Element>> const made = excalidraw::from_script_list(good);
    // Must stop the test on failure, since the lines below dereference the result and index into
    // it.
    ASSERT_TRUE(made.has_value());
    ASSERT_EQ(made->size(), 2u);
    EXPECT_EQ((*made)[0].id, "e");
    EXPECT_EQ((*made)[1].kind, Kind::Line);
}

TEST(ExcalidrawScript, MergesChangesThroughTheJsonForm)
{
    // Both sizes are given so that the text isn't measured here, which lets the width check below
    // tell whether merging measures it.
    Element text = scripted(R"({"type":"text","id":"t1","text":"old","x":10.004,"width":5,"height":5})");
    text.extra["originalText"] = "old";
    Element const before = text;

    // Each call starts again from the same unmerged text, so changes don't build up from one check
    // to the next.
    auto const merged = [&](char const* changes) {
        wendle_shared::Result<Element> result = excalidraw::merged(text, Value::parse(changes));
        EXPECT_TRUE(result.has_value()) << changes;
        return result ? std::move(*result) : Element {};
    };
    EXPECT_EQ(merged(R"({"id":"other"})").id, "t1");
    // Even an empty merge goes through the written form, which rounds coordinates: 10.004 comes
    // back as 10.
    EXPECT_EQ(merged("{}").x, 10.0f);
    EXPECT_EQ(merged(R"({"strokeColor":null})").stroke_color, "#1e1e1e");
    Element const renamed = merged(R"({"text":"new"})");
    // The original text follows a changed text unless the changes carry their own value, as two
    // lines below.
    EXPECT_EQ(renamed.to_json()["originalText"], "new");
    EXPECT_EQ(renamed.width, 5.0f) << "a merged text is not measured again";
    EXPECT_EQ(merged(R"({"text":"new","originalText":"kept"})").to_json()["originalText"], "kept");
    EXPECT_EQ(merged(R"({"customData":{"a":1}})").extra["customData"], Value::parse(R"({"a":1})"));
    EXPECT_EQ(merged("{}").extra["version"], 1) << "keys added on writing are held afterwards";
    EXPECT_EQ(text, before);

    Element const rectangle = scripted(R"({"type":"rectangle","width":4,"height":3})");
    EXPECT_EQ(excalidraw::merged(rectangle, Value::parse(R"({"type":"diamond"})"))->kind, Kind::Diamond);
    Element const line = *excalidraw::merged(rectangle, Value::parse(R"({"type":"line"})"));
    // Changing to a linear kind fills in points from the existing size, 4 by 3.
    EXPECT_EQ(line.points, (std::vector<Point> { { 0, 0 }, { 4, 3 } }));
    EXPECT_THAT(excalidraw::merged(rectangle, Value::parse(R"({"type":null})")),
        FailedWith(ErrorKind::InvalidInput, "an element keeps a type, a word"));
    EXPECT_THAT(excalidraw::merged(rectangle, Value::parse(R"({"type":5})")),
        FailedWith(ErrorKind::InvalidInput, "an element's type is text, not 5"));
}

// Builds a JSON array of identical elements; a count of 0 gives "[]".
std::string element_list(size_t count, char const* element)
{
    std::string list = "[";
    for (size_t i = 0; i < count; ++i)
        list += std::string(i ? "," : "") + element;
    return list + "]";
}

// Reduces items to name and element count, so a whole library can be compared with one equality
// check.
std::vector<std::pair<std::string, size_t>> summary(std::vector<LibraryItem> const& items)
{
    std::vector<std::pair<std::string, size_t>> out;
    for (LibraryItem const& item : items)
        out.emplace_back(item.name, item.elements.size());
    return out;
}

TEST(ExcalidrawLibrary, ReadsBothLayouts)
{
    using Summary = std::vector<std::pair<std::string, size_t>>;
    char const* rectangle = R"({"type":"rectangle"})";
    struct Case {
        std::string text;
        Summary items;
    };
    // Default names use the position among the items kept: a dropped empty item takes no number,
    // but a named one does, hence "Item 3" after " Pad ". Blank or non-text names count as
    // missing, and other names keep their spaces. Deleted, typeless and non-object elements are
    // left out, and an item with none remaining is dropped. An item of 2001 elements is dropped
    // whole, not cut to 2000. The older list of lists is read when libraryItems isn't a list.
    Case const cases[] = {
        { R"({"type":"excalidrawlib","version":2,"libraryItems":[]})", {} },
        { R"({"libraryItems":[{"name":"Box","elements":[{"type":"rectangle"}]},{"elements":[{"type":"ellipse"}]}]})",
            { { "Box", 1 }, { "Item 2", 1 } } },
        { R"({"libraryItems":[{"elements":[]},{"elements":[{"type":"arrow"}]}]})", { { "Item 1", 1 } } },
        { R"({"libraryItems":[{"name":"   ","elements":[{"type":"line"}]},{"name":" Pad ","elements":[{"type":"line"}]},)"
          R"({"name":5,"elements":[{"type":"line"}]}]})",
            { { "Item 1", 1 }, { " Pad ", 1 }, { "Item 3", 1 } } },
        { R"({"libraryItems":[{"elements":[{"type":"text","isDeleted":true},{"id":"x"},7]},)"
          R"({"elements":[{"type":"text","isDeleted":true},{"type":"text"}]},"odd",{"elements":"no"}]})",
            { { "Item 1", 1 } } },
        { R"({"libraryItems":[{"elements":)" + element_list(2001, rectangle) + R"(},{"elements":)"
                + element_list(2000, rectangle) + "}]}",
            { { "Item 1", 2000 } } },
        { R"({"library":[[{"type":"rectangle"}],[{"type":"ellipse"},{"type":"text"}],{"elements":[]}]})",
            { { "Item 1", 1 }, { "Item 2", 2 } } },
        { R"({"libraryItems":{"a":1},"library":[[{"type":"rectangle"}]]})", { { "Item 1", 1 } } },
    };
    for (Case const& c : cases) {
        wendle_shared::Result<std::vector<LibraryItem>> const read = excalidraw::library(c.text);
        // Only the start of the text is printed, because the 2000-element case would flood the
        // output.
        ASSERT_TRUE(read.has_value()) << c.text.substr(0, 200);
        EXPECT_EQ(summary(*read), c.items) << c.text.substr(0, 200);
    }
}

TEST(ExcalidrawLibrary, RefusesWhatIsNoLibrary)
{
    for (char const* text : { R"({"elements":[]})", "[]", R"({"libraryItems":5})" }) {
        EXPECT_THAT(excalidraw::library(text),
            FailedWith(ErrorKind::InvalidData, "this isn't an Excalidraw library: it has no libraryItems"))
            << text;
    }
    EXPECT_THAT(excalidraw::library("nope"),
        FailedWith(ErrorKind::InvalidData,
            "this isn't an Excalidraw library: line 1, column 1: expected a value, "
            "found 'n'"));
    // The prefix takes 11 columns and its brace is level 1, so 511 brackets reach level 512 and
    // the 512th, at column 11 + 512 = 523, is refused.
    EXPECT_THAT(excalidraw::library(R"({"library":)" + std::string(600, '[')),
        FailedWith(ErrorKind::InvalidData,
            "this isn't an Excalidraw library: line 1, column 523: nested deeper "
            "than 512 levels"));
}

} // namespace script_library_tests
