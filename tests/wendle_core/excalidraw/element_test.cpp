/*
 * Checks single elements: which JSON becomes an Element, what is written back, and how ids, edits
 * and boxes are worked out. Most tests start from read(), which parses a JSON literal, and then
 * compare members or the value from to_json(). Values of the wrong form fall back to the defaults,
 * while keys without a member of their own are held in extra and merged in again on writing. That
 * makes a clash between a member and a kept value a recurring theme here. The geometry tests end
 * by putting elements into a Drawing, to check its box and the placing of labels.
 */
#include "wendle_core/excalidraw/drawing.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <set>

namespace element_tests {

namespace excalidraw = wendle_core::excalidraw;
using excalidraw::Box;
using excalidraw::Drawing;
using excalidraw::Element;
using excalidraw::Kind;
using excalidraw::Point;
using Value = wendle_core::json::Value;

// A refused element fails the test but yields a default Element, so the checks after it still run.
Element read(std::string_view text)
{
    std::optional<Element> element = Element::from_json(Value::parse(text));
    EXPECT_TRUE(element.has_value()) << text;
    return element ? std::move(*element) : Element {};
}

TEST(ExcalidrawElement, ARectangleTakesTheDefaultsAndWritesTheExpectedKeys)
{
    Element const rectangle = read(R"({"type":"rectangle"})");
    // Reading a bare type must equal a default Element with its kind set, so the defaults of the
    // reader and of the struct can't drift apart.
    Element expected;
    expected.kind = Kind::Rectangle;
    EXPECT_EQ(rectangle, expected);
    EXPECT_EQ(rectangle.stroke_color, "#1e1e1e");
    EXPECT_EQ(rectangle.font_family, 1u);
    // The id stays empty here, because filling in ids is done when a whole drawing is read. The
    // font family has its default but is not written for a rectangle.
    EXPECT_EQ(rectangle.to_json(), Value::parse(R"({"angle":0.0,"backgroundColor":"transparent","boundElements":null,
        "fillStyle":"solid","frameId":null,"groupIds":[],"height":0.0,"id":"","isDeleted":false,"link":null,
        "locked":false,"opacity":100.0,"roughness":1.0,"roundness":null,"seed":1,"strokeColor":"#1e1e1e",
        "strokeStyle":"solid","strokeWidth":2.0,"type":"rectangle","updated":0,"version":1,"versionNonce":2654435761,
        "width":0.0,"x":0.0,"y":0.0})"));
}

TEST(ExcalidrawElement, ReadsOnlyObjectsWithAStringType)
{
    for (char const* text : { R"({"id":"a"})", "5", R"({"type":7})", "null", R"(["rectangle"])" })
        EXPECT_FALSE(Element::from_json(Value::parse(text)).has_value()) << text;
    // Type names are case-sensitive. An unknown spelling becomes the kind Other and is written
    // back unchanged.
    Element const capital = read(R"({"type":"Rectangle"})");
    EXPECT_EQ(capital.kind.tag(), Kind::Other);
    EXPECT_EQ(capital.to_json()["type"], "Rectangle");
    // An empty string is still a string, so the element is accepted.
    EXPECT_EQ(read(R"({"type":""})").kind, Kind::from_type(""));
    EXPECT_EQ(read(R"({"type":"freedraw"})").kind, Kind::Freedraw);
}

TEST(ExcalidrawElement, TakesValuesOnlyOfTheRightForm)
{
    struct Case {
        char const* json;
        Element expected;
    };
    // Builds the expected element from the defaults. No case sets a kind, so the default kind has
    // to equal Rectangle.
    auto const with = [](auto change) {
        Element element;
        change(element);
        return element;
    };
    // A seed must be written as a non-negative integer: 5.0, -3 and 1e3 leave the default. A
    // larger integer keeps its low 32 bits, so 4294967301, which is 2^32 + 5, becomes 5.
    Case const cases[] = {
        { R"({"type":"rectangle","seed":5.0})", with([](Element&) {}) },
        { R"({"type":"rectangle","seed":-3})", with([](Element&) {}) },
        { R"({"type":"rectangle","seed":1e3})", with([](Element&) {}) },
        { R"({"type":"rectangle","seed":4294967301})", with([](Element& e) { e.seed = 5; }) },
        { R"({"type":"rectangle","fontFamily":2.0})", with([](Element&) {}) },
        { R"({"type":"rectangle","fontFamily":3})", with([](Element& e) { e.font_family = 3; }) },
        { R"({"type":"rectangle","x":"10","y":1e300,"width":-1e39})", with([](Element&) {}) },
        { R"({"type":"rectangle","x":-2.5,"height":3e38})", with([](Element& e) {
             // A float reaches about 3.4e38, so 3e38 is taken, while 1e300 and -1e39 in the case
             // before leave the default.
             e.x = -2.5f;
             e.height = 3e38f;
         }) },
        { R"({"type":"rectangle","groupIds":["a",1,"b",null]})", with([](Element& e) {
             // Entries that are no strings are skipped one by one; the rest of the list is kept.
             e.group_ids = { "a", "b" };
         }) },
        { R"({"type":"rectangle","isDeleted":1,"locked":true,"strokeColor":5,"containerId":"c"})", with([](Element& e) {
             // The number 1 is no boolean and 5 is no string, so isDeleted and strokeColor keep
             // their defaults.
             e.locked = true;
             e.container_id = "c";
         }) },
        { R"({"type":"rectangle","points":[[0,0],[10],[5,"a"],[1,2,3],"x",[4,5],[1e39,0]]})", with([](Element& e) {
             // A point needs two numbers that fit a float. Of the seven entries [10], [5,"a"], "x"
             // and [1e39,0] are dropped, and [1,2,3] loses its third number.
             e.points = { { 0, 0 }, { 1, 2 }, { 4, 5 } };
         }) },
        { R"({"type":"rectangle","points":{"a":1}})", with([](Element&) {}) },
    };
    for (Case const& c : cases)
        EXPECT_EQ(read(c.json), c.expected) << c.json;
}

TEST(ExcalidrawElement, RoundnessFollowsTheFlagAndTheKeptValue)
{
    Element const kept_false = read(R"({"type":"rectangle","roundness":false})");
    // Whatever is not null counts as rounded, even the value false, and it is written back as it
    // was read.
    EXPECT_TRUE(kept_false.rounded);
    EXPECT_EQ(kept_false.to_json()["roundness"], false);
    EXPECT_EQ(read(R"({"type":"diamond","roundness":{"type":3,"value":8}})").to_json()["roundness"],
        Value::parse(R"({"type":3,"value":8})"));
    EXPECT_FALSE(read(R"({"type":"rectangle","roundness":null})").rounded);

    Element arrow = read(R"({"type":"arrow"})");
    // With no kept value the writer picks one by kind: type 2 for this arrow, type 3 for the
    // rectangle below.
    arrow.rounded = true;
    EXPECT_EQ(arrow.to_json()["roundness"], Value::parse(R"({"type":2})"));
    Element rectangle = read(R"({"type":"rectangle","roundness":{"type":3}})");
    // Clearing the flag beats the kept value, so null is written although extra still holds the
    // object.
    rectangle.rounded = false;
    EXPECT_TRUE(rectangle.to_json()["roundness"].is_null());
    rectangle.rounded = true;
    // Without the kept value, the type 3 checked next must come from the writer's own default.
    rectangle.extra.erase("roundness");
    EXPECT_EQ(rectangle.to_json()["roundness"], Value::parse(R"({"type":3})"));
}

TEST(ExcalidrawElement, WritesNumbersInTwoDecimalsOrPlain)
{
    struct Case {
        float value;
        Value two;
    };
    // These are the values for x, which is rounded to two decimals with halves going away from
    // zero. 0.125 is exact in binary, so it is a true half: 12.5 hundredths become 13. NaN and
    // infinity have no JSON number and turn into null.
    Case const cases[] = {
        { 10.004f, 10.0 },
        { 12.345678f, 12.35 },
        { 0.125f, 0.13 },
        { -0.125f, -0.13 },
        { 100.0f, 100.0 },
        { std::nanf(""), nullptr },
        { INFINITY, nullptr },
    };
    for (Case const& c : cases) {
        Element element;
        element.x = c.value;
        element.angle = c.value;
        Value const written = element.to_json();
        EXPECT_EQ(written["x"], c.two) << c.value;
        if (std::isfinite(c.value)) {
            // The angle is not rounded: it is the float widened to a double.
            EXPECT_EQ(written["angle"].get<double>(), static_cast<double>(c.value));
        }
    }
    Element turned;
    // 0.1f is not exactly 0.1, so the widened value prints with its full digits.
    turned.angle = 0.1f;
    std::string text;
    turned.append_pretty(text, 0);
    EXPECT_THAT(text, testing::HasSubstr("\"angle\": 0.10000000149011612,"));
}

TEST(ExcalidrawElement, KeepsUnknownKeysAndWritesKindKeys)
{
    // The input mixes keys that an image keeps with text, points and containerId, which belong to
    // other kinds.
    Element const kept = read(R"({"type":"image","fileId":"f1","scale":[1,1],"version":7,"updated":1700,
        "boundElements":[{"id":"t","type":"text"}],"link":"https://example.org","frameId":"fr","text":"stray",
        "points":[[1,1]],"containerId":"c"})");
    Value const written = kept.to_json();
    EXPECT_EQ(written["fileId"], "f1");
    EXPECT_EQ(written["scale"], Value::parse("[1,1]"));
    EXPECT_EQ(written["version"], 7);
    EXPECT_EQ(written["updated"], 1700);
    EXPECT_EQ(written["versionNonce"], 2654435761u);
    EXPECT_EQ(written["link"], "https://example.org");
    EXPECT_EQ(written["frameId"], "fr");
    // The first three were in the input and are dropped; the last two must not be added to an
    // image.
    for (char const* lost : { "text", "points", "containerId", "startArrowhead", "originalText" })
        EXPECT_FALSE(written.contains(lost)) << lost;

    Value const arrow = read(R"({"type":"arrow","points":[[0,0],[10.004,-3]],"endArrowhead":"arrow",
        "startBinding":{"elementId":"r"}})")
                            .to_json();
    // Point coordinates are rounded to two decimals like x and y, so 10.004 becomes 10.0.
    EXPECT_EQ(arrow["points"], Value::parse("[[0.0,0.0],[10.0,-3.0]]"));
    EXPECT_TRUE(arrow["startArrowhead"].is_null());
    EXPECT_EQ(arrow["endArrowhead"], "arrow");
    EXPECT_EQ(arrow["startBinding"], Value::parse(R"({"elementId":"r"})"));
    EXPECT_TRUE(arrow["endBinding"].is_null() && arrow["lastCommittedPoint"].is_null());

    Value const stroke = read(R"({"type":"freedraw","startArrowhead":"dot"})").to_json();
    EXPECT_EQ(stroke["points"], Value::array());
    // The input had no points and no pressures, so both are written as empty arrays. The arrowhead
    // is dropped for this kind.
    EXPECT_EQ(stroke["pressures"], Value::array());
    EXPECT_EQ(stroke["simulatePressure"], true);
    EXPECT_FALSE(stroke.contains("startArrowhead"));

    Value const text = read(R"({"type":"text","text":"hi","containerId":"box"})").to_json();
    // With no originalText in the input, the text itself is written there.
    EXPECT_EQ(text["originalText"], "hi");
    EXPECT_EQ(text["containerId"], "box");
    EXPECT_EQ(text["verticalAlign"], "top");
    EXPECT_EQ(text["lineHeight"], 1.25);
    EXPECT_EQ(text["autoResize"], true);
    EXPECT_EQ(text["fontFamily"], 1);
    // A kept originalText wins over the text, which is why set_text() has to drop it.
    EXPECT_EQ(read(R"({"type":"text","text":"new","originalText":"old"})").to_json()["originalText"], "old");
}

TEST(ExcalidrawElement, PrettyFormMatchesTheValueAndSortsKeys)
{
    // append_pretty() on an element must give the same bytes as printing to_json(). The samples
    // place kept keys before, between and after the written ones ("Zeta" sorts before lower-case
    // names) and include nested, empty, null and escaped values.
    for (char const* text : {
             R"({"type":"rectangle","Zeta":1,"angle":1,"boundElements":[],"customData":{"b":[1,{}],"a":null}})",
             R"({"type":"arrow","points":[[0,0],[1.5,2]],"groupIds":["g"],"roundness":{"type":2},"x":null})",
             R"({"type":"text","text":"a\nb","verticalAlign":"middle"})",
             R"({"type":"freedraw","points":[],"pressures":[0.5]})",
         }) {
        Element const element = read(text);
        std::string pretty;
        element.append_pretty(pretty, 0);
        std::string expected;
        wendle_core::json::append_pretty(expected, element.to_json());
        EXPECT_EQ(pretty, expected) << text;
        EXPECT_EQ(Value::parse(pretty), element.to_json());
    }
    std::string const keys = wendle_core::json::compact(read(R"({"type":"rectangle","boundElements":1})").to_json());
    // boundElements comes from the kept keys, yet it has to land in its sorted place among the
    // others.
    EXPECT_LT(keys.find("\"angle\""), keys.find("\"backgroundColor\""));
    EXPECT_LT(keys.find("\"backgroundColor\""), keys.find("\"boundElements\""));
    EXPECT_LT(keys.find("\"x\""), keys.find("\"y\""));
}

TEST(ExcalidrawIds, AreMadeFromTheirSeeds)
{
    // Repaired ids are built with id_from(), so a change in its result would give the same file
    // different ids.
    EXPECT_EQ(excalidraw::id_from(0), "h81OPDaLUF3Y8xE6N653");
    EXPECT_EQ(excalidraw::id_from(1), "yHeu2TMWdMTAUgOuadEt");
    EXPECT_EQ(excalidraw::new_id_at(0, 0), "RRJbsPdJKNwr2ccaTBBU");
    EXPECT_EQ(excalidraw::id_seed(""), 2216829733u);
    EXPECT_EQ(excalidraw::id_seed("abc"), 88168267u);
    std::set<std::string> made;
    for (int i = 0; i < 1000; ++i) {
        std::string const id = excalidraw::new_id();
        ASSERT_EQ(id.size(), 20u);
        ASSERT_EQ(
            id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
        // The set drops duplicates, so a final size of 1000 means that no id came up twice.
        made.insert(id);
    }
    EXPECT_EQ(made.size(), 1000u);
    EXPECT_NE(excalidraw::new_id_at(5, 1), excalidraw::new_id_at(5, 2));
}

TEST(ExcalidrawEdits, NewElementsTouchesAndTexts)
{
    // Unlike an element that was read, a created one has an id at once, a seed derived from that
    // id, and font family 5 instead of 1.
    Element const made = Element::create(Kind::Ellipse, 1, 2, 3, 4);
    EXPECT_EQ(made.id.size(), 20u);
    EXPECT_EQ(made.seed, excalidraw::id_seed(made.id));
    EXPECT_EQ(made.font_family, 5u);
    EXPECT_EQ(made.width, 3.0f);
    EXPECT_EQ(made.to_json()["version"], 1);

    struct Case {
        char const* version;
        uint64_t next;
    };
    // A non-negative integer version goes up by one. A missing or malformed one counts as 1 and
    // becomes 2. The largest 64-bit value wraps to 0.
    static constexpr Case CASES[] = {
        { nullptr, 2 },
        { "7", 8 },
        { "7.5", 2 },
        { "-3", 2 },
        { "\"7\"", 2 },
        { "18446744073709551615", 0 },
    };
    for (Case const& c : CASES) {
        Element element = read(R"({"type":"rectangle","id":"abc"})");
        if (c.version)
            element.extra["version"] = Value::parse(c.version);
        element.touched(1'700'000'000'123);
        EXPECT_EQ(element.extra["version"], c.next) << (c.version ? c.version : "none");
        EXPECT_TRUE(element.extra["version"].is_number_unsigned());
        EXPECT_EQ(element.extra["updated"], 1'700'000'000'123u);
        // Four cases end at version 2 and must share one nonce, whatever stood in "version"
        // before.
        if (c.next == 2) {
            EXPECT_EQ(element.extra["versionNonce"], 3993477787u);
        }
    }

    Element text = read(R"({"type":"text","text":"old","originalText":"old"})");
    text.set_text("new");
    // If the old value stayed in extra, it would be written in place of "new".
    EXPECT_FALSE(text.extra.contains("originalText"));
    EXPECT_EQ(text.to_json()["originalText"], "new");
}

TEST(ExcalidrawGeometry, BoxesOfElementsAndDrawings)
{
    // A negative width is turned round: the box runs from 10 - 4 = 6 to 10. The angle has no
    // effect on it.
    EXPECT_EQ(read(R"({"type":"rectangle","x":10,"y":20,"width":-4,"height":6,"angle":1.2})").bounds(),
        (Box { 6, 20, 10, 26 }));
    // With points present the box follows them, not the width: x runs from 100 to 150, y from 100
    // - 20 = 80 to 100.
    EXPECT_EQ(read(R"({"type":"arrow","x":100,"y":100,"points":[[0,0],[50,-20]],"width":3})").bounds(),
        (Box { 100, 80, 150, 100 }));
    EXPECT_EQ(read(R"({"type":"arrow","x":1,"y":2,"width":3,"height":4})").bounds(), (Box { 1, 2, 4, 6 }));
    Element odd = read(R"({"type":"line","points":[[1,1],[3,5]]})");
    // A NaN is skipped for its own axis alone: x keeps 1 to 3, while the 9 still stretches y.
    odd.points.push_back({ std::nanf(""), 9 });
    EXPECT_EQ(odd.bounds(), (Box { 1, 1, 3, 9 }));

    Drawing drawing;
    drawing.elements = { read(R"({"type":"rectangle","x":0,"y":0,"width":10,"height":10})"),
        read(R"({"type":"ellipse","x":-5,"y":20,"width":5,"height":5,"isDeleted":true})"),
        read(R"({"type":"line","x":5,"y":5,"points":[[0,0],[20,30]]})") };
    // The deleted ellipse doesn't count. The line reaches from 5 to 25 across and from 5 to 35
    // down, which joined with the square gives this box.
    EXPECT_EQ(drawing.bounds(), (Box { 0, 0, 25, 35 }));
    EXPECT_EQ(std::ranges::distance(drawing.shown()), 2);
    for (Element& element : drawing.elements)
        element.is_deleted = true;
    // With no element left to show there is no box at all, rather than an empty one at the origin.
    EXPECT_FALSE(drawing.bounds().has_value());
}

TEST(ExcalidrawGeometry, LabelsMoveIntoTheirContainers)
{
    Drawing drawing;
    drawing.elements = {
        read(R"({"type":"text","id":"label","containerId":"box","width":60,"height":20,"x":500})"),
        read(R"({"type":"rectangle","id":"box","width":100,"height":40})"),
        read(R"({"type":"rectangle","id":"box","x":1000,"width":10,"height":10})"),
        read(R"({"type":"rectangle","id":"gone","x":200,"y":200,"width":10,"height":10,"isDeleted":true})"),
        read(R"({"type":"ellipse","id":"inner","containerId":"gone","width":4,"height":2})"),
        read(R"({"type":"text","id":"lost","containerId":"nothing","x":7,"y":8})"),
        read(R"({"type":"text","id":"chain","containerId":"label","width":10,"height":10})"),
    };
    // An element is centred in its container. The text chained to the label uses the label's x of
    // 500, giving 500 + (60 - 10) / 2 = 525; the label's new x of 20 would have given 45.
    drawing.place_labels();
    // The first "box" wins over its twin: (100 - 60) / 2 = 20 and (40 - 20) / 2 = 10.
    EXPECT_EQ(drawing.elements[0].x, 20.0f);
    EXPECT_EQ(drawing.elements[0].y, 10.0f);
    // A deleted container still places its content, and the content need not be a text: 200 + (10
    // - 4) / 2 = 203.
    EXPECT_EQ(drawing.elements[4].x, 203.0f);
    EXPECT_EQ(drawing.elements[4].y, 204.0f);
    // The container is unknown, so the text stays where it was.
    EXPECT_EQ(drawing.elements[5].x, 7.0f);
    EXPECT_EQ(drawing.elements[5].y, 8.0f);
    // Boxes are taken before anything moves: the label's old place decides.
    EXPECT_EQ(drawing.elements[6].x, 525.0f);
}

} // namespace element_tests
