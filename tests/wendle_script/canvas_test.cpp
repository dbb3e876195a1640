// `wendle::canvas` from scripts: shapes and motions keep what they were
// given, keyframes are read and checked at once, and `ease` gives the 32-bit
// curve.

#include "wendle_script/host/canvas.hpp"

#include "support/script.hpp"

#include "wendle_plugin/drawing.hpp"
#include "wendle_script/values.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace wendle_script::host {
namespace canvas_tests {

    using wendle_plugin::store::Value;

    // Built on the first call and shared by every script in these tests, so the modules are
    // installed once. The reference stays good until the program ends.
    rune::Context const& canvas_context()
    {
        static rune::Context const context = [] {
            rune::Context c = rune::Context::with_std();
            auto canvas = canvas_module();
            // These are EXPECT and not ASSERT because an ASSERT returns without a value, which
            // doesn't compile in a lambda that gives a Context.
            EXPECT_TRUE(canvas);
            EXPECT_TRUE(c.install(*canvas));
            return c;
        }();
        return context;
    }

    // The body becomes the tail of `main`, so its last expression is the script's result; a `;`
    // after it would give nothing instead. The import on the first line lets the rows write
    // `canvas::` without `wendle::`.
    rune::testkit::Run run_body(std::string const& body)
    {
        std::string const source = "use wendle::canvas;\nfn main() { " + body + " }";
        return rune::testkit::run_crate({ { "main.rn", source } }, canvas_context());
    }

    // What the script gave, as a plain value; or its fault as text.
    std::variant<Value, std::string> outcome(std::string const& body)
    {
        rune::testkit::Run const run = run_body(body);
        // A run without a value ended in a fault, so its text fills the other half of the variant.
        // Callers must look at which half they hold before taking it.
        if (!run.value)
            return rune::testkit::outcome_of(run);
        auto plain = values::from_rune_at(*run.value, 0);
        // The prefix tells a result that ran but can't be turned into a plain value from a script
        // that faulted.
        if (!plain)
            return "not kept: " + plain.error();
        return *plain;
    }

    // Coordinates are whole numbers in a two-item list, the form a script's `[8, 8]` has once it
    // is made plain.
    Value point(std::int64_t x, std::int64_t y)
    {
        return Value(Value::List { Value(x), Value(y) });
    }

    // Pins the names, their number and their order together: eight shapes, seven motions, then
    // `moving`, `keys` and `ease`.
    TEST(ScriptCanvas, EighteenFunctionsInOrder)
    {
        auto canvas = canvas_module();
        ASSERT_TRUE(canvas);
        std::vector<std::string> offered;
        // The cut is by length: "::wendle::canvas::" is 18 characters, so "::wendle::canvas::dot"
        // leaves "dot".
        for (auto const& function : canvas->meta().functions)
            offered.push_back(function.full_name.substr(std::string_view("::wendle::canvas::").size()));
        EXPECT_EQ(offered,
            (std::vector<std::string> { "line", "path", "polygon", "circle", "dot", "rect", "fill_rect", "arc", "spin",
                "sway", "pulse", "bob", "drift", "fade", "blink", "moving", "keys", "ease" }));
    }

    // The builders make a table with a `kind` and their arguments under fixed names, and don't
    // judge the arguments. A circle with centre "x" and radius `true`, a blink with period "soon",
    // and a rect whose `max` lies above its `min` are all kept as given.
    TEST(ScriptCanvas, BuildersKeepWhatTheyAreGiven)
    {
        using Table = Value::Table;
        struct Row {
            char const* body;
            Table expected;
        };
        // Numbers keep their kind: `arc([8, 8], 6, 0, 4.5)` holds a whole 6 and 0 beside a
        // fractional 4.5, which is why the whole ones are spelled as 64-bit integers. The last row
        // shows that a shape is an ordinary object to the script: a field set afterwards, `width`,
        // sits beside those the builder wrote.
        Row const rows[] = {
            { "canvas::line([2, 2], [14, 14])",
                { { "kind", "line" }, { "from", point(2, 2) }, { "to", point(14, 14) } } },
            { "canvas::path([[1, 1]])", { { "kind", "path" }, { "points", Value::List { point(1, 1) } } } },
            { "canvas::polygon([])", { { "kind", "polygon" }, { "points", Value::List {} } } },
            { "canvas::circle(\"x\", true)", { { "kind", "circle" }, { "center", "x" }, { "radius", true } } },
            { "canvas::dot([8, 8], 1.5)", { { "kind", "dot" }, { "center", point(8, 8) }, { "radius", 1.5 } } },
            { "canvas::rect([1, 1], [21, 0])",
                { { "kind", "rect" }, { "min", point(1, 1) }, { "max", point(21, 0) } } },
            { "canvas::fill_rect([1, 1], [9, 9])",
                { { "kind", "fill_rect" }, { "min", point(1, 1) }, { "max", point(9, 9) } } },
            { "canvas::arc([8, 8], 6, 0, 4.5)",
                { { "kind", "arc" }, { "center", point(8, 8) }, { "radius", std::int64_t { 6 } },
                    { "start", std::int64_t { 0 } }, { "sweep", 4.5 } } },
            { "canvas::spin([8, 8], 12)",
                { { "kind", "spin" }, { "origin", point(8, 8) }, { "period", std::int64_t { 12 } } } },
            { "canvas::sway([8, 8], 0.5, 2)",
                { { "kind", "sway" }, { "origin", point(8, 8) }, { "angle", 0.5 }, { "period", std::int64_t { 2 } } } },
            { "canvas::pulse([8, 8], 0.2, 2)",
                { { "kind", "pulse" }, { "origin", point(8, 8) }, { "amount", 0.2 },
                    { "period", std::int64_t { 2 } } } },
            { "canvas::bob([0, 2], 1)",
                { { "kind", "bob" }, { "by", point(0, 2) }, { "period", std::int64_t { 1 } } } },
            { "canvas::drift([2, 0], 0.1)", { { "kind", "drift" }, { "by", point(2, 0) }, { "period", 0.1 } } },
            { "canvas::fade(1, 2)",
                { { "kind", "fade" }, { "low", std::int64_t { 1 } }, { "period", std::int64_t { 2 } } } },
            { "canvas::blink(\"soon\")", { { "kind", "blink" }, { "period", "soon" } } },
            { "let l = canvas::line([2, 2], [14, 14]); l.width = 25; l",
                { { "kind", "line" }, { "from", point(2, 2) }, { "to", point(14, 14) },
                    { "width", std::int64_t { 25 } } } },
        };
        for (Row const& row : rows) {
            auto got = outcome(row.body);
            // The message is built just when the check fails, and then `got` holds the fault's
            // text, so taking the string there can't throw.
            ASSERT_TRUE(std::holds_alternative<Value>(got)) << row.body << ": " << std::get<std::string>(got);
            EXPECT_EQ(std::get<Value>(got), Value(row.expected)) << row.body;
        }
    }

    // The calls here must fault while running. What the builders refuse are values that can't be
    // kept, such as a char or a tuple, wherever they are nested; `keys` and `ease` check meaning
    // as well.
    TEST(ScriptCanvas, RefusalsAndMistakesReachTheScript)
    {
        struct Row {
            char const* body;
            // A part of the message, not the whole. An empty one is found in any text, so those
            // rows, with a missing argument or a number for a name, ask just for a fault.
            char const* fragment;
        };
        // Items are counted from 1, so the tuple in `[1, (2, 3)]` is item 2. A keyframe's third
        // part is its ease: in `[0.5, 1, 3]` the 3 isn't text and is reported as an ease with an
        // empty name. Times that go 0, 1, 0.5 run backwards and don't fit, and neither does an
        // object with no tracks. Ease names are matched by case, so "Out" is unknown.
        Row const rows[] = {
            { "canvas::line('c', [1, 1])", "canvas::line: a char " },
            { "canvas::arc([8, 8], 6, 0, [1, (2, 3)])", "canvas::arc: item 2: a Tuple can't be kept" },
            { "canvas::line([1, 1])", "" },
            { "canvas::moving(#{}, 5)", "canvas::moving: its shapes are a list" },
            { "canvas::moving(['c'], 5)", "canvas::moving: item 1: a char " },
            { "canvas::keys([1])", "canvas::keys: its tracks are an object, like #{ alpha: [[0, 0], [0.5, 1]] }" },
            { "canvas::keys(#{period: 1})",
                "canvas::keys: keys have no track called \u201Cperiod\u201D: shift, turn, grow, alpha, trace" },
            { "canvas::keys(#{})", "canvas::keys: a shape's keys don't fit: 64 at most" },
            { "canvas::keys(#{alpha: [[0, 0], [1, 0.5], [0.5, 1]]})", "canvas::keys: a shape's keys don't fit: " },
            { "canvas::keys(#{alpha: [[0, 0], [0.5, 1, 3]]})",
                "canvas::keys: there's no ease called \u201C\u201D: linear, in, out, in_out, smooth, back, spring, "
                "step" },
            { "canvas::ease(\"Out\", 0.5)",
                "canvas::ease: there's no ease called \u201COut\u201D: linear, in, out, in_out, smooth, back, spring, "
                "step" },
            { "canvas::ease(\"out\", \"half\")", "canvas::ease: how far through it is is a number, 0 to 1" },
            { "canvas::ease(5, 0.5)", "" },
        };
        for (Row const& row : rows) {
            rune::testkit::Run const run = run_body(row.body);
            ASSERT_FALSE(run.value) << row.body << " gave " << rune::testkit::show(*run.value);
            // Asks for a fault in particular: a run that has neither a value nor an error fails
            // here, before `describe` is reached.
            ASSERT_TRUE(run.error) << row.body << ": " << rune::testkit::outcome_of(run);
            std::string const said = run.error->describe();
            EXPECT_NE(said.find(row.fragment), std::string::npos) << row.body << ": " << said;
        }
    }

    // `moving` writes its motion onto the items that are tables and passes others through in their
    // places, so the text "x" stays as it was between two shapes. The motion itself, here a bare
    // 5, isn't checked.
    TEST(ScriptCanvas, MovingAndKeys)
    {
        auto moved = outcome("canvas::moving([canvas::dot([8, 8], 1), \"x\", canvas::line([1, 1], [2, 2])], 5)");
        ASSERT_TRUE(std::holds_alternative<Value>(moved)) << std::get<std::string>(moved);
        // Refers into `moved`, which has to stay alive while `items` is used.
        auto const& items = std::get<Value::List>(std::get<Value>(moved).value);
        // Stops the test before the fixed indexes below could run past the end.
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(*items[0].at("motion"), Value(std::int64_t { 5 }));
        EXPECT_EQ(items[1], Value("x"));
        EXPECT_EQ(*items[2].at("motion"), Value(std::int64_t { 5 }));

        auto keys = outcome("canvas::keys(#{alpha: [[0, 0], [0.5, 1]]})");
        ASSERT_TRUE(std::holds_alternative<Value>(keys)) << std::get<std::string>(keys);
        // Just the kind and the one track given: the time 0.5 stays fractional and the 1 beside it
        // stays whole. No period, repeat or origin is written into the table.
        Value const expected(Value::Table { { "kind", "keys" },
            { "alpha", Value::List { point(0, 0), Value(Value::List { Value(0.5), Value(std::int64_t { 1 }) }) } } });
        EXPECT_EQ(std::get<Value>(keys), expected);
        // What the script got back reads as a loop half a second long about the middle.
        auto motion = wendle_plugin::drawing::motion(std::get<Value>(keys));
        ASSERT_TRUE(motion) << motion.error();
        // The table has no period, so it comes from the track, whose last keyframe is at 0.5. That
        // number is exact in binary, so comparing for equality holds.
        EXPECT_EQ(motion->period, 0.5f);
        auto const& read = std::get<wendle_plugin::drawing::Keys>(motion->kind);
        // Neither the repeat nor the origin is in the table: looping about (8, 8) is what reading
        // fills in when they are left out.
        EXPECT_EQ(read.repeat, wendle_plugin::animation::Repeat::Loop);
        EXPECT_EQ(read.origin, (wendle_plugin::drawing::Point { 8, 8 }));
    }

    // The curve is worked out in 32 bits and then widened, and scripts see that exact number, so
    // the rows compare without a tolerance.
    TEST(ScriptCanvas, EaseIsThe32BitCurve)
    {
        struct Row {
            char const* body;
            double expected;
        };
        // Progress outside 0 to 1 is held to the ends: 2 gives 1.0 and -3 gives 0.0, and whole
        // numbers are taken as well as fractions. `step` stays at 0 until the very end, so 0.99
        // still gives 0.0 and 1 gives 1.0. The cube of 0.1 must be multiplied as floats here; in
        // doubles it would be a different number.
        Row const rows[] = {
            { "canvas::ease(\"out\", 2)", 1.0 },
            { "canvas::ease(\"linear\", -3)", 0.0 },
            { "canvas::ease(\"step\", 1)", 1.0 },
            { "canvas::ease(\"step\", 0.99)", 0.0 },
            // 0.1 narrows to 0.100000001490116...; its cube in 32 bits, widened.
            { "canvas::ease(\"in\", 0.1)", static_cast<double>(0.1f * 0.1f * 0.1f) },
            { "canvas::ease(\"smooth\", 0.5)", 0.5 },
        };
        for (Row const& row : rows) {
            // Uses the run itself and not `outcome`, because the number is read straight from
            // Rune's value.
            rune::testkit::Run const run = run_body(row.body);
            ASSERT_TRUE(run.value) << row.body << ": " << rune::testkit::outcome_of(run);
            // The result has to read as a float before the next line dereferences it.
            ASSERT_TRUE(run.value->as_f64()) << row.body;
            EXPECT_EQ(*run.value->as_f64(), row.expected) << row.body;
        }
    }

} // namespace canvas_tests
} // namespace wendle_script::host
