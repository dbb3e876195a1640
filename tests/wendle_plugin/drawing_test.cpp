/*
 * Checks drawings all the way from a script's value to the pose of a moving part. from_value turns
 * a value into parts or an error message; check and check_motion hold parts to their limits and
 * return a message or nothing; pose works out where a motion stands at a given time. The tests
 * compare whole messages and debug texts, so a changed word in either is a failure here. Last,
 * DrawingMaker builds random drawings within the limits, and one number pushed out of its range
 * must make check refuse the drawing.
 */
#include "wendle_plugin/drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "wendle_plugin/store.hpp"
#include "wendle_plugin/toml/document.hpp"

namespace drawing_tests {

using namespace wendle_plugin::drawing;
using wendle_plugin::store::Value;
namespace animation = wendle_plugin::animation;

// NaN fails every comparison, so a limit written as "refuse if below or above" would let it
// through; the cases below hold the limits to refusing it.
float const NAN_F = std::numeric_limits<float>::quiet_NaN();
// check appends the debug text of the first shape at fault. A bad width gets this message too,
// although the width isn't part of that text.
std::string const BOX = "a shape is outside the icon's 16 by 16 box, or isn't numbers: ";

// 1.4 is also the width from_value gives a shape that has none it can use.
Part line(Point from, Point to, float width = 1.4f)
{
    return { shape::Line { from, to }, std::nullopt, width };
}

std::vector<Part> paths(std::size_t count, std::size_t points)
{
    // The points all coincide, which is allowed, so only the counts can be at fault: count shapes
    // and count * points points.
    return std::vector<Part>(count, Part { shape::Path { std::vector<Point>(points, Point { 4, 4 }), false } });
}

struct CheckCase {
    char const* what;
    std::vector<Part> parts;
    std::optional<std::string> expected;
};

std::vector<CheckCase> check_cases()
{
    std::vector<Part> too_many_points = paths(64, 8);
    // 64 paths of 8 points are exactly 512; one more makes 513 without adding a shape.
    std::get<shape::Path>(too_many_points[0].shape).points.push_back({ 1, 1 });
    // Both ends of a limit are allowed: coordinates from -4 to 20, widths from 0 to 20. A path
    // needs two points and a polygon three. An arc's start and sweep only have to be finite, so 40
    // passes and infinity doesn't. In the last case the second line is refused for its width of
    // -1, before the third with its 30 is reached.
    return {
        { "no parts", {}, std::nullopt },
        { "64 parts", paths(64, 2), std::nullopt },
        { "65 parts", paths(65, 2), "an icon has 65 shapes; 64 at most" },
        { "512 points", paths(64, 8), std::nullopt },
        { "513 points", too_many_points, "an icon has 513 points; 512 at most" },
        { "the box's reach", { line({ -4, -4 }, { 20, 20 }) }, std::nullopt },
        { "beyond it", { line({ 20.5f, 0 }, { 2, 2 }) }, BOX + "Line { from: [20.5, 0.0], to: [2.0, 2.0] }" },
        { "width 0", { line({ 2, 2 }, { 14, 14 }, 0) }, std::nullopt },
        { "width 21", { line({ 2, 2 }, { 14, 14 }, 21) }, BOX + "Line { from: [2.0, 2.0], to: [14.0, 14.0] }" },
        { "a coordinate that isn't a number", { line({ NAN_F, 2 }, { 14, 14 }) },
            BOX + "Line { from: [nan, 2.0], to: [14.0, 14.0] }" },
        { "a circle's centre", { Part { shape::Circle { { 8, 30 }, 3, false } } },
            BOX + "Circle { center: [8.0, 30.0], radius: 3.0, fill: false }" },
        { "a path of one point", { Part { shape::Path { { { 1, 1 } }, true } } },
            BOX + "Path { points: [[1.0, 1.0]], closed: true }" },
        { "a polygon of two points", { Part { shape::Polygon { { { 1, 1 }, { 2.5f, 0.25f } } } } },
            BOX + "Polygon { points: [[1.0, 1.0], [2.5, 0.25]] }" },
        { "a rectangle's corner", { Part { shape::Rect { { 1, 1 }, { 9, 9 }, 20.5f, true } } },
            BOX + "Rect { min: [1.0, 1.0], max: [9.0, 9.0], corner: 20.5, fill: true }" },
        { "an arc's sweep", { Part { shape::Arc { { 8, 8 }, 4, 0.1f, std::numeric_limits<float>::infinity() } } },
            BOX + "Arc { center: [8.0, 8.0], radius: 4.0, start: 0.1, sweep: inf }" },
        { "an arc of any turn", { Part { shape::Arc { { 8, 8 }, 4, -7.5f, 40.0f } } }, std::nullopt },
        { "the first bad part is named",
            { line({ 1, 1 }, { 2, 2 }), line({ 1, 1 }, { 2, 2 }, -1), line({ 30, 1 }, { 2, 2 }) },
            BOX + "Line { from: [1.0, 1.0], to: [2.0, 2.0] }" },
    };
}

TEST(Drawing, CheckLimitsAndMessages)
{
    for (CheckCase const& c : check_cases()) {
        std::vector<std::string> before;
        // As text, an unchanged NaN coordinate still compares equal to itself, which it wouldn't
        // as a number.
        for (Part const& part : c.parts)
            before.push_back(debug_text(part.shape));
        EXPECT_EQ(check(c.parts), c.expected) << c.what;
        // Checking changes nothing.
        for (std::size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(debug_text(c.parts[i].shape), before[i]) << c.what;
    }
}

TEST(Drawing, MotionPoses)
{
    Motion drift { motions::Drift { { 4, 0 } }, 2.0f, 0.0f };
    // Halfway through the 2 s period the shift is 4 * 0.5 = 2. At 1.6 s it is 4 * 0.8 = 3.2, and
    // the part has already faded to half: a drift fades towards the end of its period.
    Pose at_one = drift.pose(1.0);
    EXPECT_FLOAT_EQ(at_one.shift.x, 2.0f);
    EXPECT_FLOAT_EQ(at_one.alpha, 1.0f);
    Pose later = drift.pose(1.6);
    EXPECT_NEAR(later.shift.x, 3.2f, 1e-5f);
    EXPECT_NEAR(later.alpha, 0.5f, 1e-5f);

    Motion blink { motions::Blink {}, 1.0f, 0.0f };
    // A blink is wholly on or wholly off; with a period of 1 s the change falls after 0.87 and by
    // 0.9.
    EXPECT_EQ(blink.pose(0.87).alpha, 1.0f);
    EXPECT_EQ(blink.pose(0.9).alpha, 0.0f);

    Motion spin { motions::Spin { { 4, 5 } }, 4.0f, 1.0f };
    // The delay is 1 s. Until it is over, and at the very moment it ends, the pose is exactly
    // rest.
    EXPECT_EQ(spin.pose(0.5), Pose::rest()) << "before the delay";
    EXPECT_EQ(spin.pose(1.0), Pose::rest()) << "at its end";
    // 2.0 less the delay of 1 is a quarter of the 4 s period: a turn of pi / 2.
    Pose quarter = spin.pose(2.0);
    EXPECT_EQ(quarter.origin, (Point { 4, 5 }));
    EXPECT_NEAR(quarter.turn, 1.5707964f, 1e-5f);

    Motion fade { motions::Fade { 0.2f }, 2.0f, 0.0f };
    // A fade and a bob are at their furthest after half a period, a pulse and a sway after a
    // quarter: 1 + 0.5 = 1.5 for the size. After three quarters a sway is at its furthest the
    // other way, -0.5.
    EXPECT_NEAR(fade.pose(1.0).alpha, 0.2f, 1e-5f);
    Motion bob { motions::Bob { { 0, -2 } }, 2.0f, 0.0f };
    EXPECT_NEAR(bob.pose(1.0).shift.y, -2.0f, 1e-5f);
    Motion pulse { motions::Pulse { { 8, 8 }, 0.5f }, 4.0f, 0.0f };
    EXPECT_NEAR(pulse.pose(1.0).grow, 1.5f, 1e-5f);
    Motion sway { motions::Sway { { 8, 8 }, 0.5f }, 4.0f, 0.0f };
    EXPECT_NEAR(sway.pose(3.0).turn, -0.5f, 1e-5f);
}

// A plugin value written as a TOML value, so that integers and floats keep
// the kinds a script would give them.
Value value_of(std::string const& text)
{
    // A TOML document is a table, so the value goes in under a key and is taken out again.
    auto document = wendle_plugin::toml::parse("v = " + text);
    // EXPECT, because ASSERT can't be used in a function that returns a value. Text that doesn't
    // parse fails the test and goes on with an empty Value.
    EXPECT_TRUE(document) << text << ": " << (document ? "" : document.error().message());
    return document ? Value::deserialize(document->at("v")) : Value();
}

std::string drawing_of(std::string const& shapes)
{
    return "[" + shapes + "]";
}

std::string const EASES = "linear, in, out, in_out, smooth, back, spring, step";
// One message serves for all the limits on keyframes, so a test that gets it knows only that some
// limit was broken.
std::string const KEYS_MESSAGE = "a shape's keys don't fit: 64 at most, each track's in time order within 60 seconds "
                                 "and running at least 0.2 in all, its origin in the box, shift within 16, grow 0 to "
                                 "4, alpha and trace 0 to 1, a delay up to 60";
std::string const MOTION_LIMITS = " (a period from 0.2 to 60 seconds, a delay up to 60, its origin in the box)";

std::string shapes(std::size_t count, std::string const& shape)
{
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ", " : "") + shape;
    return out + "]";
}

// The line itself is within the limits, so a refusal can only be about the motion.
std::string line_moving(std::string const& motion)
{
    return drawing_of("{kind = \"line\", from = [1, 1], to = [2, 2], motion = " + motion + "}");
}

TEST(Drawing, FromValueRefusesEachFaultWithItsMessage)
{
    std::string const eight = "[[1, 1], [2, 2], [3, 3], [4, 4], [5, 5], [6, 6], [7, 7], [8, 8]]";
    std::string const nine = "[[1, 1], [2, 2], [3, 3], [4, 4], [5, 5], [6, 6], [7, 7], [8, 8], [9, 9]]";
    // substr(1) drops the opening bracket, so the 63 paths carry on the list begun here: 9 + 63 *
    // 8 = 513 points in 64 shapes, over the one limit and not the other.
    std::string const many_paths = "[{kind = \"path\", points = " + nine + "}, "
        + shapes(63, "{kind = \"path\", points = " + eight + "}").substr(1);
    struct Case {
        std::string value;
        std::string expected;
    };
    // The first rows fail while the value is read, where a missing field and one of the wrong kind
    // get the same message; the last ones are read whole and then refused by the limits. Names
    // count to the letter: "Dot", "Loop" and "Linear" are unknown. Keyframes take no period of
    // their own, so a written one is an unknown track, and an ease that isn't text is named as
    // empty.
    Case const cases[] = {
        { "{kind = \"line\"}", "a drawing is a list of shapes" },
        { "[3]", "a shape is an object, like canvas::line([2, 2], [14, 14])" },
        { "[{radius = 3}]", "a shape needs its kind" },
        { "[{kind = 3}]", "a shape needs its kind" },
        { "[{kind = \"Dot\", center = [8, 8], radius = 3}]", "there's no shape called \u201CDot\u201D" },
        { "[{kind = \"circle\", center = [8, 8], radius = \"3\"}]", "a circle needs its radius, a number" },
        { "[{kind = \"arc\", center = [8, 8], radius = 3, start = 0}]", "a arc needs its sweep, a number" },
        { "[{kind = \"line\", from = [1, 2], to = [1, 2, 3]}]", "a line needs its to, as [x, y]" },
        { "[{kind = \"rect\", min = [1, \"2\"], max = [3, 3]}]", "a rect needs its min, as [x, y]" },
        // Fields are read in order: the kind's own before its motion.
        { "[{kind = \"dot\", motion = 5}]", "a dot needs its center, as [x, y]" },
        { "[{kind = \"path\", points = \"none\"}]", "a path needs its points: [[x, y], \u2026]" },
        { "[{kind = \"polygon\", points = [[1, 2], [3]]}]", "a polygon's points are [x, y] pairs" },
        { line_moving("\"spin\""), "a shape's motion is an object, like canvas::spin([8, 8], 12)" },
        { line_moving("{period = 2}"), "a motion needs its kind" },
        { line_moving("{kind = \"wobble\", period = 2}"),
            "there's no motion called \u201Cwobble\u201D: spin, sway, pulse, bob, drift, fade, blink or keys" },
        { line_moving("{kind = \"spin\", period = 2}"), "a spin needs its origin, as [x, y]" },
        { line_moving("{kind = \"pulse\"}"), "a pulse needs its origin, as [x, y]" },
        { line_moving("{kind = \"pulse\", origin = [8, 8], amount = 0.5}"), "a pulse needs its period, a number" },
        { line_moving("{kind = \"sway\", origin = [8, 8], period = 2}"), "a sway needs its angle, a number" },
        { line_moving("{kind = \"drift\", period = 2}"), "a drift needs its by, as [x, y]" },
        { line_moving("{kind = \"fade\", low = true, period = 2}"), "a fade needs its low, a number" },
        // Keys' own keys are checked in byte order, so "period" is named before "zoom".
        { line_moving("{kind = \"keys\", zoom = [], period = 1, alpha = [[0, 0], [1, 1]]}"),
            "keys have no track called \u201Cperiod\u201D: shift, turn, grow, alpha, trace" },
        { line_moving("{kind = \"keys\", origin = [8], alpha = [[0, 0], [1, 1]]}"), "keys' origin is [x, y]" },
        { line_moving("{kind = \"keys\", repeat = \"Loop\", alpha = [[0, 0], [1, 1]]}"),
            "keys repeat \u201Conce\u201D, \u201Cloop\u201D or \u201Cbounce\u201D" },
        { line_moving("{kind = \"keys\", shift = [[0, 1]]}"),
            "keys' shift is a list of [time, [x, y]] or [time, [x, y], ease]" },
        { line_moving("{kind = \"keys\", turn = 1}"),
            "keys' turn is a list of [time, an angle] or [time, an angle, ease]" },
        { line_moving("{kind = \"keys\", grow = [[0, 1, \"out\", 4]]}"),
            "keys' grow is a list of [time, a size] or [time, a size, ease]" },
        { line_moving("{kind = \"keys\", alpha = [[\"0\", 1]]}"),
            "keys' alpha is a list of [time, 0 to 1] or [time, 0 to 1, ease]" },
        { line_moving("{kind = \"keys\", trace = [[0]]}"),
            "keys' trace is a list of [time, 0 to 1] or [time, 0 to 1, ease]" },
        { line_moving("{kind = \"keys\", alpha = [[0, 0], [1, 1, \"Linear\"]]}"),
            "there's no ease called \u201CLinear\u201D: " + EASES },
        { line_moving("{kind = \"keys\", alpha = [[0, 0], [1, 1, 2]]}"),
            "there's no ease called \u201C\u201D: " + EASES },
        { shapes(65, "{kind = \"dot\", center = [8, 8], radius = 1}"), "an icon has 65 shapes; 64 at most" },
        { many_paths, "an icon has 513 points; 512 at most" },
        { "[{kind = \"line\", from = [20.5, 0], to = [2, 2]}]", BOX + "Line { from: [20.5, 0.0], to: [2.0, 2.0] }" },
        { "[{kind = \"path\", points = [[1, 1]]}]", BOX + "Path { points: [[1.0, 1.0]], closed: false }" },
        { "[{kind = \"polygon\", points = [[1, 1], [2, 2]]}]", BOX + "Polygon { points: [[1.0, 1.0], [2.0, 2.0]] }" },
        { "[{kind = \"line\", from = [1, 1], to = [2, 2], width = 21}]",
            BOX + "Line { from: [1.0, 1.0], to: [2.0, 2.0] }" },
        { line_moving("{kind = \"spin\", origin = [8, 8], period = 0.1}"),
            "a shape's motion doesn't fit: Motion { kind: Spin { origin: [8.0, 8.0] }, period: 0.1, delay: 0.0 }"
                + MOTION_LIMITS },
        { line_moving("{kind = \"keys\", alpha = [[0, 0], [0.1, 1]]}"), KEYS_MESSAGE },
    };
    for (Case const& c : cases) {
        auto read = from_value(value_of(c.value));
        // Stops here if the value was accepted, since there is then no error to read.
        ASSERT_FALSE(read) << c.value;
        EXPECT_EQ(read.error(), c.expected) << c.value;
    }
}

TEST(Drawing, FromValueReadsWhatAScriptWrites)
{
    auto empty = from_value(value_of("[]"));
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->empty());

    std::string const eight = "{kind = \"path\", points = [[1, 1], [2, 2], [3, 3], [4, 4], [5, 5], [6, 6], [7, 7], "
                              "[8, 8]]}";
    // 64 shapes of 8 points: both counts exactly at their limit.
    auto full = from_value(value_of(shapes(64, eight)));
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->size(), 64u);
    EXPECT_TRUE(from_value(value_of("[{kind = \"line\", from = [-4, -4], to = [20, 20], width = 0}]")));

    // One of each kind, with the defaults and the fields other kinds ignore.
    auto read = from_value(value_of(
        drawing_of("{kind = \"line\", from = [1, 2], to = [3.5, 4], corner = 3}, "
                   "{kind = \"path\", points = [[1, 1], [2, 2]], closed = \"yes\", width = \"x\"}, "
                   "{kind = \"path\", points = [[1, 1], [2, 2]], closed = true}, "
                   "{kind = \"polygon\", points = [[1, 1], [2, 2], [1, 3]]}, "
                   "{kind = \"circle\", center = [8, 8], radius = 3}, {kind = \"dot\", center = [8, 8], radius = 0.5}, "
                   "{kind = \"rect\", min = [1, 1], max = [9, 9], corner = 2}, "
                   "{kind = \"fill_rect\", min = [1, 1], max = [9, 9], corner = \"round\"}, "
                   "{kind = \"arc\", center = [8, 8], radius = 4, start = -1.5, sweep = 3, width = 2, "
                   "motion = {kind = \"spin\", origin = [8, 8], period = 2, delay = \"soon\"}}")));
    ASSERT_TRUE(read) << read.error();
    std::vector<std::string> written;
    for (Part const& p : *read)
        written.push_back(debug_text(p.shape));
    // A dot comes out as a filled circle and a fill_rect as a filled rectangle. Optional fields of
    // the wrong kind count as not written: closed = "yes" is false, corner = "round" is 0, and
    // delay = "soon" is 0. A required field of the wrong kind would refuse the whole drawing.
    EXPECT_EQ(written,
        (std::vector<std::string> { "Line { from: [1.0, 2.0], to: [3.5, 4.0] }",
            "Path { points: [[1.0, 1.0], [2.0, 2.0]], closed: false }",
            "Path { points: [[1.0, 1.0], [2.0, 2.0]], closed: true }",
            "Polygon { points: [[1.0, 1.0], [2.0, 2.0], [1.0, 3.0]] }",
            "Circle { center: [8.0, 8.0], radius: 3.0, fill: false }",
            "Circle { center: [8.0, 8.0], radius: 0.5, fill: true }",
            "Rect { min: [1.0, 1.0], max: [9.0, 9.0], corner: 2.0, fill: false }",
            "Rect { min: [1.0, 1.0], max: [9.0, 9.0], corner: 0.0, fill: true }",
            "Arc { center: [8.0, 8.0], radius: 4.0, start: -1.5, sweep: 3.0 }" }));
    // The second shape wrote its width as text and gets the default.
    EXPECT_EQ((*read)[1].width, 1.4f);
    EXPECT_EQ((*read)[8].width, 2.0f);
    ASSERT_TRUE((*read)[8].motion);
    EXPECT_EQ(debug_text(*(*read)[8].motion), "Motion { kind: Spin { origin: [8.0, 8.0] }, period: 2.0, delay: 0.0 }");
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_FALSE((*read)[i].motion) << i;

    // A script's 0.2 narrows to the shortest period allowed, not below it.
    EXPECT_TRUE(from_value(value_of(line_moving("{kind = \"spin\", origin = [8, 8], period = 0.2}"))));
}

TEST(Drawing, FromValueReadsKeyframes)
{
    auto read = from_value(value_of(line_moving(
        "{kind = \"keys\", delay = 0.5, origin = [4, 12], repeat = \"bounce\", shift = [[0, [0, 0]], [1, [2, "
        "-3], \"back\"]], turn = [[0.5, 1]], grow = [], trace = [[0, 0], [2.5, 1, \"linear\"]]}")));
    ASSERT_TRUE(read) << read.error();
    // Refers into read, which has to stay alive for as long as m and keys are used.
    Motion const& m = *read->front().motion;
    auto const* keys = std::get_if<Keys>(&m.kind);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->origin, (Point { 4, 12 }));
    EXPECT_EQ(keys->repeat, animation::Repeat::Bounce);
    using PointKey = animation::Key<animation::Point>;
    using FloatKey = animation::Key<float>;
    // A key without an ease gets Out.
    EXPECT_EQ(keys->shift,
        (std::vector<PointKey> { { 0, { 0, 0 }, animation::Ease::Out }, { 1, { 2, -3 }, animation::Ease::Back } }));
    EXPECT_EQ(keys->turn, (std::vector<FloatKey> { { 0.5f, 1, animation::Ease::Out } }));
    // A track written as an empty list and one not written at all end up the same.
    EXPECT_TRUE(keys->grow.empty());
    EXPECT_TRUE(keys->alpha.empty());
    EXPECT_EQ(
        keys->trace, (std::vector<FloatKey> { { 0, 0, animation::Ease::Out }, { 2.5f, 1, animation::Ease::Linear } }));
    // The period comes from the tracks' last keys, whatever else is written.
    EXPECT_EQ(m.period, 2.5f);
    // The 2.5 above is the latest of the last keys, shift's 1, turn's 0.5 and trace's 2.5; the
    // delay isn't part of it.
    EXPECT_EQ(m.delay, 0.5f);
    EXPECT_EQ(debug_text(m),
        "Motion { kind: Keys { origin: [4.0, 12.0], shift: [Key { at: 0.0, value: [0.0, 0.0], ease: Out }, Key { at: "
        "1.0, value: [2.0, -3.0], ease: Back }], turn: [Key { at: 0.5, value: 1.0, ease: Out }], grow: [], alpha: [], "
        "trace: [Key { at: 0.0, value: 0.0, ease: Out }, Key { at: 2.5, value: 1.0, ease: Linear }], repeat: Bounce "
        "}, period: 2.5, delay: 0.5 }");

    // Reads a motion by itself, without a drawing around it. When they aren't written, the origin
    // is the middle of the 16 by 16 box and the tracks loop.
    auto defaults = motion(value_of("{kind = \"keys\", alpha = [[0, 0], [1, 1]]}"));
    ASSERT_TRUE(defaults) << defaults.error();
    EXPECT_EQ(std::get<Keys>(defaults->kind).origin, (Point { 8, 8 }));
    EXPECT_EQ(std::get<Keys>(defaults->kind).repeat, animation::Repeat::Loop);
}

TEST(Drawing, DebugFormOfMotions)
{
    EXPECT_EQ(debug_text(Motion { motions::Sway { { 8, 8 }, 4 }, 2, 0 }),
        "Motion { kind: Sway { origin: [8.0, 8.0], angle: 4.0 }, period: 2.0, delay: 0.0 }");
    // A kind without fields is written without braces, and 0.1f comes out as 0.1, the fewest
    // digits that give back the same float.
    EXPECT_EQ(debug_text(Motion { motions::Blink {}, 0.1f, 0 }), "Motion { kind: Blink, period: 0.1, delay: 0.0 }");
    // Whole numbers keep a .0, and 1e-5 goes over to an exponent of at least two digits; further
    // down, 3e-4 is still written out, as are seven whole digits.
    EXPECT_EQ(debug_text(Motion { motions::Pulse { { -1, 3 }, -0.25f }, 1e-5f, 60 }),
        "Motion { kind: Pulse { origin: [-1.0, 3.0], amount: -0.25 }, period: 1e-05, delay: 60.0 }");
    // Neither nan, inf nor a number with an exponent gets the .0.
    EXPECT_EQ(debug_text(Motion { motions::Fade { NAN_F }, std::numeric_limits<float>::infinity(), 1e20f }),
        "Motion { kind: Fade { low: nan }, period: inf, delay: 1e+20 }");
    // The sign of a negative zero is kept.
    EXPECT_EQ(debug_text(Motion { motions::Bob { { 0, -0.0f } }, 3e-4f, 1234567.0f }),
        "Motion { kind: Bob { by: [0.0, -0.0] }, period: 0.0003, delay: 1234567.0 }");
}

Keys alpha_keys(std::vector<animation::Key<float>> alpha)
{
    // The other tracks stay empty and the origin and repeat keep their defaults, so only the alpha
    // keys given can be at fault.
    Keys keys;
    keys.alpha = std::move(alpha);
    return keys;
}

TEST(Drawing, CheckMotionHoldsEachLimit)
{
    using animation::Key;
    auto spin = [](float period, float delay) { return Motion { motions::Spin { { 8, 8 } }, period, delay }; };
    auto keyed = [](Keys keys, float delay = 0) {
        // Taken before the move: the members of the Motion are filled in order, so by the time
        // period is stored the tracks have left keys.
        float const period = keys.period();
        return Motion { std::move(keys), period, delay };
    };
    Keys out_of_order = alpha_keys({ { 0, 0 }, { 1, 1 }, { 0.5f, 0 } });
    Keys sixty_four;
    Keys sixty_five;
    // 64 keys half a second apart end at 31.5, well within a minute, so only the count can matter.
    for (int i = 0; i < 64; ++i)
        sixty_four.turn.push_back({ static_cast<float>(i) * 0.5f, 1 });
    sixty_five = sixty_four;
    // The extra key goes into another track: the 64 are counted over all tracks together.
    sixty_five.grow.push_back({ 1, 1 });
    Keys far_origin = alpha_keys({ { 0, 0 }, { 1, 1 } });
    far_origin.origin = { 8, 20.5f };
    Keys four_turns;
    // 25.132742 is 8 pi, four whole turns in radians; the limit holds both ways.
    four_turns.turn = { { 0, -25.132742f }, { 1, 25.132742f } };
    Keys past_four_turns;
    past_four_turns.turn = { { 0, 0 }, { 1, 25.2f } };
    Keys shifts;
    shifts.shift = { { 0, { -16, 16 } }, { 1, { 16, -16 } } };
    Keys far_shift;
    far_shift.shift = { { 0, { 0, 0 } }, { 1, { 16.5f, 0 } } };
    Keys sizes;
    sizes.grow = { { 0, 0 }, { 1, 4 } };
    sizes.trace = { { 0, 0 }, { 60, 1 } };
    // The alpha keys fit and run for 1 s, so the size of 4.5 is the only fault.
    Keys too_big = alpha_keys({ { 0, 0 }, { 1, 1 } });
    too_big.grow = { { 0, 4.5f } };
    Keys past_a_minute = alpha_keys({ { 0, 0 }, { 60.5f, 1 } });
    Keys dim = alpha_keys({ { 0, 0 }, { 1, 1.5f } });
    Keys nan_time = alpha_keys({ { 0, 0 }, { NAN_F, 1 } });
    // Two keys at one time make a jump and are allowed: times may stay equal but not go back.
    Keys shared_time = alpha_keys({ { 0, 0 }, { 1, 1 }, { 1, 0 } });

    struct Case {
        char const* what;
        Motion motion;
        bool fits;
    };
    // Many limits come as a pair, a value at the end that fits and one past it that doesn't. Pi is
    // narrowed to a float here, which lands a little above the true pi, so the limit has to allow
    // that float and not just pi itself.
    Case const cases[] = {
        { "spin period 0.2", spin(0.2f, 0), true },
        { "spin period 0.1", spin(0.1f, 0), false },
        { "period 60", spin(60, 0), true },
        { "period 61", spin(61, 0), false },
        { "period not a number", spin(NAN_F, 0), false },
        { "delay 60", spin(1, 60), true },
        { "delay 61", spin(1, 61), false },
        { "delay below 0", spin(1, -0.5f), false },
        { "spin origin outside", Motion { motions::Spin { { -4.5f, 8 } }, 1, 0 }, false },
        { "sway angle 3.2", Motion { motions::Sway { { 8, 8 }, 3.2f }, 1, 0 }, false },
        { "sway angle -3.1", Motion { motions::Sway { { 8, 8 }, -3.1f }, 1, 0 }, true },
        { "sway angle pi", Motion { motions::Sway { { 8, 8 }, static_cast<float>(3.14159265358979) }, 1, 0 }, true },
        { "pulse amount -1", Motion { motions::Pulse { { 8, 8 }, -1 }, 1, 0 }, true },
        { "pulse amount 1.1", Motion { motions::Pulse { { 8, 8 }, 1.1f }, 1, 0 }, false },
        { "bob by 16", Motion { motions::Bob { { 16, -16 } }, 1, 0 }, true },
        { "drift by 17", Motion { motions::Drift { { 0, 17 } }, 1, 0 }, false },
        { "fade low 1", Motion { motions::Fade { 1 }, 1, 0 }, true },
        { "fade low not a number", Motion { motions::Fade { NAN_F }, 1, 0 }, false },
        { "fade low -0.1", Motion { motions::Fade { -0.1f }, 1, 0 }, false },
        { "blink", Motion { motions::Blink {}, 1, 0 }, true },
        { "keys with no keys", keyed(Keys {}), false },
        { "keys ending at 0.1", keyed(alpha_keys({ { 0, 0 }, { 0.1f, 1 } })), false },
        { "keys ending at 0.2", keyed(alpha_keys({ { 0, 0 }, { 0.2f, 1 } })), true },
        { "keys out of time order", keyed(out_of_order), false },
        { "keys sharing a time", keyed(shared_time), true },
        { "keys time not a number", keyed(nan_time), false },
        { "keys past a minute", keyed(past_a_minute), false },
        { "64 keys", keyed(sixty_four), true },
        { "65 keys", keyed(sixty_five), false },
        { "keys origin outside", keyed(far_origin), false },
        { "four turns", keyed(four_turns), true },
        { "past four turns", keyed(past_four_turns), false },
        { "shift 16", keyed(shifts), true },
        { "shift 16.5", keyed(far_shift), false },
        { "grow 0 to 4, trace to 60 s", keyed(sizes), true },
        { "grow 4.5", keyed(too_big), false },
        { "alpha 1.5", keyed(dim), false },
        { "keys delay 60", keyed(alpha_keys({ { 0, 0 }, { 1, 1 } }), 60), true },
        { "keys delay 61", keyed(alpha_keys({ { 0, 0 }, { 1, 1 } }), 61), false },
    };
    for (Case const& c : cases) {
        std::optional<std::string> problem = check_motion(c.motion);
        if (c.fits) {
            EXPECT_EQ(problem, std::nullopt) << c.what;
            continue;
        }
        // problem is read below, so a motion wrongly accepted has to stop the test first.
        ASSERT_TRUE(problem) << c.what;
        if (std::holds_alternative<Keys>(c.motion.kind))
            EXPECT_EQ(*problem, KEYS_MESSAGE) << c.what;
        else
            EXPECT_EQ(*problem, "a shape's motion doesn't fit: " + debug_text(c.motion) + MOTION_LIMITS) << c.what;
        // `check` holds each part's motion to the same limits.
        Part moving = line({ 1, 1 }, { 2, 2 });
        // The line is within its limits, so check must come back with the motion's own message.
        moving.motion = c.motion;
        EXPECT_EQ(check({ moving }), problem) << c.what;
    }
    // A written period is never trusted for keyframes: it is worked out again.
    Motion lying = keyed(alpha_keys({ { 0, 0 }, { 0.1f, 1 } }));
    // 5 s would be within 0.2 to 60, but the alpha keys end at 0.1.
    lying.period = 5;
    EXPECT_EQ(check_motion(lying), KEYS_MESSAGE);
}

TEST(Drawing, KeyframePoses)
{
    Motion fading { alpha_keys({ { 0, 0 }, { 1, 1 } }), 1, 0 };
    // Keys without a written ease use Out: 1 - 0.5 * 0.5 * 0.5 = 0.875.
    EXPECT_FLOAT_EQ(fading.pose(0.5).alpha, 0.875f) << "eased out between the two keys";
    // With alpha put back to 1 the pose must equal rest, which shows that nothing else moved.
    Pose rest_else = fading.pose(0.5);
    rest_else.alpha = 1;
    EXPECT_EQ(rest_else, Pose::rest()) << "empty tracks keep their rest values";

    // Every key is linear, so halfway along a track shows half its change.
    Keys all;
    all.origin = { 3, 4 };
    all.shift = { { 0, { 0, 0 }, animation::Ease::Linear }, { 2, { 4, -2 }, animation::Ease::Linear } };
    all.turn = { { 0, 0, animation::Ease::Linear }, { 2, 2, animation::Ease::Linear } };
    all.grow = { { 0, 1, animation::Ease::Linear }, { 2, 3, animation::Ease::Linear } };
    all.alpha = { { 0, 1, animation::Ease::Linear }, { 2, 0, animation::Ease::Linear } };
    all.trace = { { 0, 0, animation::Ease::Linear }, { 2, 1, animation::Ease::Linear } };
    Motion delayed { all, 2, 1 };
    // 1.0 is the very end of the delay and still counts as resting.
    for (double t : { -1.0, 0.0, 0.5, 1.0 })
        EXPECT_EQ(delayed.pose(t), Pose::rest()) << "no key shows before the delay is over, t = " << t;
    Pose const after = delayed.pose(2.0);
    // 2.0 less the delay of 1 is halfway through the 2 s: the shift is half of (4, -2), the turn
    // 1, the size 1 + 1 = 2, alpha and trace 0.5.
    EXPECT_EQ(after, (Pose { { 3, 4 }, { 2, -1 }, 1, 2, 0.5f, 0.5f }));

    // Bouncing plays the tracks back after each end; once holds the end.
    Keys bouncing = alpha_keys({ { 0, 0, animation::Ease::Linear }, { 2, 1, animation::Ease::Linear } });
    bouncing.repeat = animation::Repeat::Bounce;
    Motion bounce { bouncing, 2, 0 };
    // Local times over a period of 2: 1.5 stays, 2.5 is 4 - 2.5 = 1.5 on the way back, 3.5 is 0.5,
    // and 4.5 is 0.5 in the next round. Halved, these are the alphas.
    EXPECT_FLOAT_EQ(bounce.pose(1.5).alpha, 0.75f);
    EXPECT_FLOAT_EQ(bounce.pose(2.5).alpha, 0.75f);
    EXPECT_FLOAT_EQ(bounce.pose(3.5).alpha, 0.25f);
    EXPECT_FLOAT_EQ(bounce.pose(4.5).alpha, 0.25f);
    Keys once = bouncing;
    once.repeat = animation::Repeat::Once;
    EXPECT_FLOAT_EQ((Motion { once, 2, 0 }.pose(7.0).alpha), 1.0f);
    Keys looping = bouncing;
    looping.repeat = animation::Repeat::Loop;
    // 2.5 starts over at 0.5, where a bounce would be at 1.5.
    EXPECT_FLOAT_EQ((Motion { looping, 2, 0 }.pose(2.5).alpha), 0.25f);
}

TEST(Drawing, SpinTurnsOnceAPeriod)
{
    Motion spin { motions::Spin { { 8, 8 } }, 2, 0 };
    // Half the period is half a turn, pi. Just before 2 s the turn is close to 2 pi, and at 2 s it
    // is exactly 0, as the fraction of the period drops to 0.
    EXPECT_NEAR(spin.pose(1.0).turn, 3.1415927f, 1e-6f);
    EXPECT_NEAR(spin.pose(1.999999).turn, 6.2831855f, 1e-4f);
    EXPECT_EQ(spin.pose(2.0).turn, 0.0f) << "a whole turn later it stands as it started";
    // A clock running for days keeps the phase: the fraction is taken in 64 bits.
    EXPECT_NEAR(spin.pose(86400.0 * 30 + 0.5).turn, 1.5707964f, 1e-4f);
}

// Random drawings built only from values within the limits, each number
// together with the range it must keep.
struct Bounded {
    // Points into the parts that numbers() was given, so it is valid only while those parts and
    // their vectors of points and keys stay where they are.
    float* number;
    float low;
    float high;
};

// Makes random drawings that check must accept, lists their bounded numbers, and picks a value
// that breaks a bound. The ranges are written out twice, in the calls of in() and in numbers(), so
// a limit changed in the code under test has to be changed in both.
class DrawingMaker {
public:
    // The same seed gives the same drawings with the same standard library; how the distributions
    // use the engine is left to each library.
    explicit DrawingMaker(std::uint32_t seed)
        : m_random(seed)
    {
    }

    std::vector<Part> make()
    {
        // Six parts of up to 8 points are 48 points at most, so neither count can refuse a
        // drawing.
        std::vector<Part> parts(pick(1, 6));
        for (Part& p : parts) {
            p.width = in(0, 20);
            p.shape = shape();
            if (pick(0, 2) > 0)
                p.motion = motion();
        }
        return parts;
    }

    // Every number of the drawing that `check` bounds.
    static std::vector<Bounded> numbers(std::vector<Part>& parts)
    {
        std::vector<Bounded> out;
        float const inf = std::numeric_limits<float>::infinity();
        auto box = [&](Point& p) {
            out.push_back({ &p.x, -4, 20 });
            out.push_back({ &p.y, -4, 20 });
        };
        for (Part& p : parts) {
            out.push_back({ &p.width, 0, 20 });
            std::visit(
                [&](auto& s) {
                    using T = std::decay_t<decltype(s)>;
                    if constexpr (std::is_same_v<T, shape::Line>) {
                        box(s.from);
                        box(s.to);
                    } else if constexpr (std::is_same_v<T, shape::Path> || std::is_same_v<T, shape::Polygon>) {
                        for (Point& q : s.points)
                            box(q);
                    } else if constexpr (std::is_same_v<T, shape::Circle>) {
                        box(s.center);
                        out.push_back({ &s.radius, 0, 20 });
                    } else if constexpr (std::is_same_v<T, shape::Rect>) {
                        box(s.min);
                        box(s.max);
                        out.push_back({ &s.corner, 0, 20 });
                    } else {
                        // What is left is the arc. Another kind of shape would land in this branch
                        // too and compile only if it had the same members.
                        box(s.center);
                        out.push_back({ &s.radius, 0, 20 });
                        // An infinite range stands for any finite number: outside() then gives an
                        // infinity or NaN.
                        out.push_back({ &s.start, -inf, inf });
                        out.push_back({ &s.sweep, -inf, inf });
                    }
                },
                p.shape);
            if (!p.motion)
                continue;
            Motion& m = *p.motion;
            out.push_back({ &m.delay, 0, 60 });
            // The period of keyframes is left out: check works it out from the tracks, so a
            // changed one wouldn't be refused.
            if (!std::holds_alternative<Keys>(m.kind))
                out.push_back({ &m.period, 0.2f, 60 });
            // A blink has no numbers of its own, so no branch takes it.
            std::visit(
                [&](auto& k) {
                    using T = std::decay_t<decltype(k)>;
                    if constexpr (std::is_same_v<T, motions::Spin>) {
                        box(k.origin);
                    } else if constexpr (std::is_same_v<T, motions::Sway>) {
                        box(k.origin);
                        out.push_back({ &k.angle, -3.1415927f, 3.1415927f });
                    } else if constexpr (std::is_same_v<T, motions::Pulse>) {
                        box(k.origin);
                        out.push_back({ &k.amount, -1, 1 });
                    } else if constexpr (std::is_same_v<T, motions::Bob> || std::is_same_v<T, motions::Drift>) {
                        out.push_back({ &k.by.x, -16, 16 });
                        out.push_back({ &k.by.y, -16, 16 });
                    } else if constexpr (std::is_same_v<T, motions::Fade>) {
                        out.push_back({ &k.low, 0, 1 });
                    } else if constexpr (std::is_same_v<T, Keys>) {
                        box(k.origin);
                        // Times keep their order, so each is bounded by its neighbours.
                        auto times = [&](auto& track, auto value) {
                            for (std::size_t i = 0; i < track.size(); ++i) {
                                // The first key has no neighbour before it and starts from 0; the
                                // last may go up to 60. With times 1, 4 and 9, the middle one is
                                // bounded by 1 and 9.
                                float const before = i == 0 ? 0.0f : track[i - 1].at;
                                float const after = i + 1 == track.size() ? 60.0f : track[i + 1].at;
                                out.push_back({ &track[i].at, before, after });
                                value(track[i].value);
                            }
                        };
                        // The callback gets the key's value by reference, so the pointers it
                        // stores lead into the track itself.
                        times(k.shift, [&](animation::Point& v) {
                            out.push_back({ &v.x, -16, 16 });
                            out.push_back({ &v.y, -16, 16 });
                        });
                        times(k.turn, [&](float& v) { out.push_back({ &v, -25.132742f, 25.132742f }); });
                        times(k.grow, [&](float& v) { out.push_back({ &v, 0, 4 }); });
                        times(k.alpha, [&](float& v) { out.push_back({ &v, 0, 1 }); });
                        times(k.trace, [&](float& v) { out.push_back({ &v, 0, 1 }); });
                    }
                },
                m.kind);
        }
        return out;
    }

    // A value just past the range, far past it, or not a number.
    float outside(Bounded const& b)
    {
        switch (pick(0, 3)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            // nextafter gives the very next float past the end, so a limit that is off by the
            // smallest step is noticed.
            if (std::isfinite(b.high))
                return std::nextafter(b.high, std::numeric_limits<float>::infinity());
            return std::numeric_limits<float>::infinity();
        case 2:
            if (std::isfinite(b.low))
                return std::nextafter(b.low, -std::numeric_limits<float>::infinity());
            return -std::numeric_limits<float>::infinity();
        default:
            // At least 1 past the upper end; an endless range has nothing past it, so NaN takes
            // its place.
            return std::isfinite(b.high) ? b.high + in(1, 100) : std::numeric_limits<float>::quiet_NaN();
        }
    }

    // Both ends are included. Public, as the test also draws from this engine to choose a number.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    // Sometimes an end of the range exactly: both ends are allowed.
    float in(float low, float high)
    {
        // One draw in ten gives the low end and one the high end. uniform_real_distribution runs
        // up to high without including it, so high would otherwise hardly come up.
        int const end = pick(0, 9);
        if (end == 0)
            return low;
        if (end == 1)
            return high;
        return std::uniform_real_distribution<float>(low, high)(m_random);
    }
    // Braces evaluate from left to right, so x is drawn before y, whatever the compiler.
    Point box() { return { in(-4, 20), in(-4, 20) }; }
    std::vector<Point> points(int least)
    {
        // least is 2 for a path and 3 for a polygon, the fewest that check accepts.
        std::vector<Point> out(pick(least, 8));
        for (Point& p : out)
            p = box();
        return out;
    }

    Shape shape()
    {
        switch (pick(0, 5)) {
        case 0:
            return shape::Line { box(), box() };
        case 1:
            return shape::Path { points(2), pick(0, 1) == 1 };
        case 2:
            return shape::Polygon { points(3) };
        case 3:
            return shape::Circle { box(), in(0, 20), pick(0, 1) == 1 };
        case 4:
            // The two corners are drawn apart, so min may lie beyond max: check doesn't mind their
            // order.
            return shape::Rect { box(), box(), in(0, 20), pick(0, 1) == 1 };
        default:
            return shape::Arc { box(), in(0, 20), in(-100, 100), in(-100, 100) };
        }
    }

    template<typename T, typename Value> std::vector<animation::Key<T>> track(Value value)
    {
        // Five tracks of up to 4 keys make 20 at most, far from the limit of 64.
        std::vector<animation::Key<T>> out(pick(0, 4));
        std::vector<float> times;
        for (std::size_t i = 0; i < out.size(); ++i)
            times.push_back(in(0, 60));
        // Sorted before the keys are filled in, because check refuses a track whose times go back;
        // equal times may stay.
        std::sort(times.begin(), times.end());
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = { times[i], value(), static_cast<animation::Ease::Member>(pick(0, 7)) };
        return out;
    }

    Keys keys()
    {
        // Tracks can come out empty or end too early, so it draws again until they run for at
        // least 0.2 s, which check demands.
        for (;;) {
            Keys k;
            k.origin = box();
            k.shift = track<animation::Point>([&] { return animation::Point { in(-16, 16), in(-16, 16) }; });
            k.turn = track<float>([&] { return in(-25.132742f, 25.132742f); });
            k.grow = track<float>([&] { return in(0, 4); });
            k.alpha = track<float>([&] { return in(0, 1); });
            k.trace = track<float>([&] { return in(0, 1); });
            // Relies on the three ways to repeat being numbered 0 to 2.
            k.repeat = static_cast<animation::Repeat>(pick(0, 2));
            if (k.period() >= 0.2f)
                return k;
        }
    }

    Motion motion()
    {
        float const period = in(0.2f, 60);
        float const delay = in(0, 60);
        switch (pick(0, 7)) {
        case 0:
            return { motions::Spin { box() }, period, delay };
        case 1:
            return { motions::Sway { box(), in(-3.1415927f, 3.1415927f) }, period, delay };
        case 2:
            return { motions::Pulse { box(), in(-1, 1) }, period, delay };
        case 3:
            return { motions::Bob { { in(-16, 16), in(-16, 16) } }, period, delay };
        case 4:
            return { motions::Drift { { in(-16, 16), in(-16, 16) } }, period, delay };
        case 5:
            return { motions::Fade { in(0, 1) }, period, delay };
        case 6:
            return { motions::Blink {}, period, delay };
        default: {
            Keys k = keys();
            // Taken before k is moved into the result, which takes its tracks away.
            float const p = k.period();
            return { std::move(k), p, delay };
        }
        }
    }

    // One engine serves every draw, so an added or dropped draw changes the drawings after it.
    std::mt19937 m_random;
};

TEST(Drawing, RandomDrawingsInRangePassAndOneNumberOutFails)
{
    DrawingMaker maker(175);
    for (int i = 0; i < 10000; ++i) {
        std::vector<Part> parts = maker.make();
        // Has to hold before a number is changed; otherwise a refusal below would prove nothing.
        ASSERT_EQ(check(parts), std::nullopt) << "drawing " << i;
        std::vector<Bounded> numbers = DrawingMaker::numbers(parts);
        // Each part gives at least its width, so there is a number to choose.
        Bounded const& chosen = numbers[static_cast<std::size_t>(maker.pick(0, static_cast<int>(numbers.size()) - 1))];
        float const was = *chosen.number;
        float const now = maker.outside(chosen);
        *chosen.number = now;
        // A key time may pass its neighbour yet stay within a minute: the
        // order alone must refuse it.
        EXPECT_NE(check(parts), std::nullopt) << "drawing " << i << ": " << was << " became " << now << " ("
                                              << chosen.low << " to " << chosen.high << ")";
    }
}

} // namespace drawing_tests
