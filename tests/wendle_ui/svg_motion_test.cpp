/*
 * Checks how animated SVG text becomes a row of still SVG texts. The value tests feed small tables
 * of text to the helpers for numbers, sums, colours, blends and clock values. The frame tests run
 * whole documents through motion::frames and compare frame count, duration, looping and the text
 * found in chosen frames. Their rows live in one shared table, frame_cases, which the render test
 * walks again and case_text searches by name, so editing a row can affect several tests. The last
 * tests look at frame times, at bytes that must survive unchanged, and at the positions the parser
 * records.
 */
#include "wendle_ui/svg_motion.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/skips.hpp"
#include "support/temp_dir.hpp"

namespace svg_motion_tests {

namespace motion = wendle_ui::svg_motion;

// --- Values.

TEST(SvgValues, NumbersAreWrittenShort)
{
    struct Case {
        double x;
        char const* text;
    };
    // At most three decimals are kept and trailing zeros go, so 1.23456 gives 1.235 and 10.0004
    // gives 10. Anything that rounds to zero, negative zero included, is a plain 0 without a sign.
    // 1e30 is held at the largest signed 64-bit integer.
    Case const cases[] = {
        { 3.0, "3" },
        { 2.5, "2.5" },
        { -0.25, "-0.25" },
        { 1e-7, "0" },
        { 0.0004, "0" },
        { 2.0000001, "2" },
        { 1.23456, "1.235" },
        { 10.0004, "10" },
        { 29.130434782608695, "29.13" },
        { -0.0, "0" },
        { 1e30, "9223372036854775807" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(motion::number(c.x), c.text) << c.x;
}

TEST(SvgValues, NumbersAreFoundInsideText)
{
    struct Case {
        char const* text;
        // The text around the numbers, with one more entry than values: pieces[0], values[0],
        // pieces[1] and so on to a last piece. An empty piece stands where a number touches the
        // start, the end or another number, which is why ".5" gives two empty pieces.
        std::vector<std::string> pieces;
        std::vector<double> values;
    };
    // A sign or an exponent belongs to a number only when digits complete it. "1e+3" is wholly
    // consumed as 1000, but "1e+" yields 1 and leaves "e+" as text, just as "1em" leaves "em". A
    // lone "-" or "." before a letter stays text too.
    Case const cases[] = {
        { "translate(10, -5.5)", { "translate(", ", ", ")" }, { 10, -5.5 } },
        { "1em", { "", "em" }, { 1 } },
        { "2e", { "", "e" }, { 2 } },
        { ".5", { "", "" }, { 0.5 } },
        { "-.5", { "", "" }, { -0.5 } },
        { "-a", { "-a" }, {} },
        { ".a", { ".a" }, {} },
        { "1e+3", { "", "" }, { 1000 } },
        { "1e+", { "", "e+" }, { 1 } },
        { "+4x", { "", "x" }, { 4 } },
        { "no numbers", { "no numbers" }, {} },
        { "", { "" }, {} },
        // Past the double's range a candidate stays text.
        { "1e999 2", { "1e999 ", "" }, { 2 } },
        { "M0 0 L10 10", { "M", " ", " L", " ", "" }, { 0, 0, 10, 10 } },
    };
    for (Case const& c : cases) {
        motion::NumberList const list = motion::numbers(c.text);
        EXPECT_EQ(list.pieces, c.pieces) << c.text;
        EXPECT_EQ(list.values, c.values) << c.text;
    }
}

TEST(SvgValues, SumsNeedTheSameCountOfNumbers)
{
    struct Case {
        char const* value;
        char const* by;
        std::optional<std::string> sum;
    };
    // The numbers are added pairwise and the text between them comes from the first argument, so
    // "translate(1,2)" plus "3 4" is "translate(4,6)". Different counts give no sum, and neither
    // do two texts without any number, although their counts are equal.
    Case const cases[] = {
        { "10 20", "5,5", "15 25" },
        { "translate(1,2)", "3 4", "translate(4,6)" },
        { "5", "abc", std::nullopt },
        { "a1b2", "3", std::nullopt },
        { "x", "y", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(motion::add(c.value, c.by), c.sum) << c.value << " + " << c.by;
}

TEST(SvgValues, Colours)
{
    struct Case {
        char const* text;
        std::optional<motion::Color> colour;
    };
    // Short hex doubles each digit, so #F80 reads as ff, 88, 00, or 255, 136, 0. The alpha depends
    // on how many parts are given rather than on the function's name: rgb with four parts takes
    // one, and rgba with three is opaque. Percentages, a wrong digit count and names outside the
    // known set give nothing. The division by 255.0 keeps the expected alpha a fraction, where
    // integer division would make it 0.
    Case const cases[] = {
        { "#F80", motion::Color { 255, 136, 0, 1 } },
        { "#ff000080", motion::Color { 255, 0, 0, 128 / 255.0 } },
        { " RGB( 1 , 2 , 3 ) ", motion::Color { 1, 2, 3, 1 } },
        { "rgb(1,2,3,0.5)", motion::Color { 1, 2, 3, 0.5 } },
        { "rgba(1,2,3)", motion::Color { 1, 2, 3, 1 } },
        { "rgba(1,2)", std::nullopt },
        { "rgb(1,2,x)", std::nullopt },
        { "rgb(10%,2,3)", std::nullopt },
        { "#12345", std::nullopt },
        { "#ggg", std::nullopt },
        { "Orange", motion::Color { 255, 165, 0, 1 } },
        { "grey", motion::Color { 128, 128, 128, 1 } },
        { "transparent", motion::Color { 0, 0, 0, 0 } },
        { "teal", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(motion::color(c.text), c.colour) << c.text;
}

TEST(SvgValues, InBetweenBlendsOrSwitchesHalfway)
{
    struct Case {
        char const* from;
        char const* to;
        double f;
        char const* text;
    };
    // Colours blend channel by channel and round: halfway from 255 to 0 is 127.5, written as 128
    // or hex 80. An opaque result is written as hex, one with alpha below 1 as rgba. Other texts
    // blend only if the text around their numbers matches. Both paths here hold four numbers, but
    // the trailing Z differs, so the result is the first text below 0.5 and the second from 0.5
    // on.
    Case const cases[] = {
        { "red", "blue", 0.5, "#800080" },
        { "#ff0000", "transparent", 0.5, "rgba(128,0,0,0.5)" },
        { "rgba(0,0,0,0)", "rgba(0,0,0,0)", 0.3, "rgba(0,0,0,0)" },
        { "translate(0,0)", "translate(10,20)", 0.25, "translate(2.5,5)" },
        { "10", "30", 22.0 / 23.0, "29.13" },
        { "M0 0 L10 10", "M0 0 L10 10 Z", 0.4, "M0 0 L10 10" },
        { "M0 0 L10 10", "M0 0 L10 10 Z", 0.5, "M0 0 L10 10 Z" },
        { "url(#a)", "url(#b)", 0.49, "url(#a)" },
        { "url(#a)", "url(#b)", 0.5, "url(#b)" },
        { "visible", "hidden", 0.7, "hidden" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(motion::between(c.from, c.to, c.f), c.text) << c.from << " → " << c.to << " at " << c.f;
}

TEST(SvgValues, ClockValues)
{
    struct Case {
        char const* text;
        std::optional<double> seconds;
    };
    // A bare number counts as seconds, and spaces around the value or before the unit are allowed.
    // Negative times, colon notation, lists and values too large for a double give nothing. "-0"
    // passes because negative zero compares equal to zero.
    Case const cases[] = {
        { "2s", 2.0 },
        { " 150ms ", 0.15 },
        { "1.5min", 90.0 },
        { "1h", 3600.0 },
        { "3", 3.0 },
        { "2 s", 2.0 },
        { "-0", 0.0 },
        { "-1s", std::nullopt },
        { "click", std::nullopt },
        { "0:00:02", std::nullopt },
        { "1s;2s", std::nullopt },
        { "1e400s", std::nullopt },
        { "inf", std::nullopt },
        { "", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(motion::clock(c.text), c.seconds) << c.text;
}

// --- Frames.

std::string svg(std::string const& body)
{
    // The root declares the xlink prefix so that bodies using xlink:href stay well-formed. The
    // body is pasted in unescaped, so a case can break the document on purpose, as the "not
    // well-formed" one does.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="40" )"
           R"(height="40">)"
        + body + "</svg>";
}

std::string repeat(std::string const& piece, int times)
{
    // Builds the 64 animations that fill the limit exactly, so that the one written after them is
    // the 65th.
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// One document and what its frames should be at 24 frames a second with a cap of 96. The name is
// also a lookup key for case_text, so renaming a row means changing the tests that ask for it.
struct FrameCase {
    char const* name;
    std::string text;
    // None: the text isn't animated in a way the frames take.
    std::optional<std::size_t> count;
    // Seconds covered by the frames, not compared when count is empty. It reaches to the end of
    // the longest animation, repeats included (1 s repeated 2.5 times is 2.5), with 0.05 as the
    // smallest value in the table.
    double duration = 0.0;
    // True in the rows whose animations repeat indefinitely. It changes the frame times: a loop
    // leaves its end out, while a single run puts its last frame on it.
    bool loops = false;
    // Texts that frame `index` holds.
    std::vector<std::pair<std::size_t, std::string>> holds;
};

std::vector<FrameCase> const& frame_cases()
{
    // Lasts 1 s, so it gives 24 frames with 23 steps between them. Frame 22 lies at 22/23 s, where
    // the width is 10 + 20 * 22/23 = 29.13, and frame 23 lies at 1 s, where the freeze keeps 30.
    std::string const width = R"(<animate attributeName="width" from="10" to="30" dur="1s" fill="freeze"/>)";
    // Built on the first call and kept, so references handed out by case_text stay valid. Counts
    // are duration times 24, held between 2 and 96: 0.5 s gives 12, 0.05 s gives 2, and 6 s would
    // give 144 but stops at 96. In the 6 s loop, frame 8 is at 8 * 6 / 96 = 0.5 s, so x is 9 * 0.5
    // / 1.5 = 3 and y is 8 * 0.5 / 2 = 2. Periods of 3 s and 7 s first meet at 21 s, so that loop
    // is cut at 8 s.
    static std::vector<FrameCase> const cases {
        { "a width grows and stays", svg(R"(<rect width="10" height="5">)" + width + "</rect>"), 24, 1.0, false,
            { { 0, R"(<rect width="10" height="5"></rect>)" }, { 22, R"(width="29.13")" },
                { 23, R"(<rect width="30" height="5"></rect>)" } } },
        { "without freeze the width is back at the end",
            svg(R"(<rect width="10" height="5"><animate attributeName="width" from="10" to="30" dur="1s"/></rect>)"),
            24, 1.0, false, { { 23, R"(<rect width="10" height="5"></rect>)" } } },
        { "a missing from starts at the target's value",
            svg(R"(<rect width="10"><animate attributeName="width" to="20" dur="1s" fill="freeze"/></rect>)"), 24, 1.0,
            false, { { 0, R"(width="10")" }, { 23, R"(width="20")" } } },
        { "a missing attribute goes in right after the name",
            svg(R"(<rect width="4"><animate attributeName="opacity" to="0.5" dur="1s"/></rect>)"), 24, 1.0, false,
            { { 0, R"(<rect opacity="0.5" width="4"></rect>)" } } },
        { "zero duration", svg(R"(<rect width="1"><animate attributeName="width" to="2" dur="0s"/></rect>)"),
            std::nullopt, 0.0, false, {} },
        { "no duration", svg(R"(<rect width="1"><animate attributeName="width" to="2"/></rect>)"), std::nullopt, 0.0,
            false, {} },
        { "a click begins it",
            svg(R"(<rect width="1"><animate attributeName="width" to="2" dur="1s" begin="click"/></rect>)"),
            std::nullopt, 0.0, false, {} },
        { "repeat count 0",
            svg(R"(<rect width="1"><animate attributeName="width" to="2" dur="1s" repeatCount="0"/></rect>)"),
            std::nullopt, 0.0, false, {} },
        { "repeat count -1",
            svg(R"(<rect width="1"><animate attributeName="width" to="2" dur="1s" repeatCount="-1"/></rect>)"),
            std::nullopt, 0.0, false, {} },
        { "a link to a missing id",
            svg(R"(<rect width="1"/><animate xlink:href="#gone" attributeName="width" to="2" dur="1s"/>)"),
            std::nullopt, 0.0, false, {} },
        { "a link into another file",
            svg(R"(<rect id="a" width="1"/><animate href="b.svg#a" attributeName="width" to="2" dur="1s"/>)"),
            std::nullopt, 0.0, false, {} },
        { "a prefixed attribute name",
            svg(R"(<use width="1"><animate attributeName="xlink:href" to="#b" dur="1s"/></use>)"), std::nullopt, 0.0,
            false, {} },
        { "a document type", "<!DOCTYPE svg>" + svg(R"(<rect><animate attributeName="x" to="2" dur="1s"/></rect>)"),
            std::nullopt, 0.0, false, {} },
        { "an attribute name that isn't one",
            svg(R"(<rect><animate attributeName="#f0f" to="2" dur="1s"/><animate attributeName="a b" to="2" )"
                R"(dur="1s"/></rect>)"),
            std::nullopt, 0.0, false, {} },
        { "not well-formed", svg(R"(<rect><animate attributeName="x" to="2" dur="1s"></rect>)"), std::nullopt, 0.0,
            false, {} },
        { "a set without a duration holds from its begin",
            svg(R"(<rect fill="red"><set attributeName="fill" to="blue" begin="0.5s"/></rect>)"), 12, 0.5, false,
            { { 0, R"(fill="red")" }, { 11, R"(fill="blue")" } } },
        { "periods of 1.5 s and 2 s loop over 6 s",
            svg(R"(<rect x="0" y="0"><animate attributeName="x" values="0;9" dur="1.5s" repeatCount="indefinite"/>)"
                R"(<animate attributeName="y" values="0;8" dur="2s" repeatCount="indefinite"/></rect>)"),
            96, 6.0, true, { { 0, R"(x="0" y="0")" }, { 8, R"(x="3" y="2")" }, { 24, R"(x="0" y="6")" } } },
        { "periods of 3 s and 7 s are cut at 8 s",
            svg(R"(<rect x="0"><animate attributeName="x" values="0;3" dur="3s" repeatCount="indefinite"/></rect>)"
                R"(<rect y="0"><animate attributeName="y" values="0;7" dur="7s" repeatCount="indefinite"/></rect>)"),
            96, 8.0, true, {} },
        { "a tiny animation lasts 0.05 s in two frames",
            svg(R"(<rect x="0"><animate attributeName="x" to="5" dur="0.01s" fill="freeze"/></rect>)"), 2, 0.05, false,
            { { 0, R"(x="0")" }, { 1, R"(x="5")" } } },
        { "65 animations: only 64 count",
            svg(R"(<rect x="0">)" + repeat(R"(<animate attributeName="x" to="1" dur="1s"/>)", 64)
                + R"(<animate attributeName="x" to="1" dur="9s"/></rect>)"),
            24, 1.0, false, { { 0, R"(<animate attributeName="x" to="1" dur="9s"/>)" } } },
        { "an animation nested in another is dropped",
            svg(R"(<rect x="0"><animate attributeName="x" to="4" dur="1s">)"
                R"(<animate attributeName="x" to="1" dur="9s"/></animate></rect>)"),
            24, 1.0, false, { { 12, R"(<rect x="2.087"></rect>)" } } },
        { "values are escaped as XML",
            svg(R"(<text class="a"><set attributeName="class" to="&amp;&quot;&lt;&gt;"/></text>)"), 2, 0.05, false,
            { { 0, R"(class="&amp;&quot;&lt;&gt;")" } } },
        { "additive transforms follow the element's own",
            svg(R"x(<g transform="scale(2)">)x"
                R"(<animateTransform attributeName="transform" type="rotate" from="0" to="90" dur="1s" )"
                R"(additive="sum" fill="freeze"/>)"
                R"(<animateTransform type="translate" from="0 0" to="4 4" dur="1s" additive="sum" )"
                R"(fill="freeze"/></g>)"),
            24, 1.0, false, { { 23, R"x(<g transform="scale(2) rotate(90) translate(4 4)"></g>)x" } } },
        { "a later transform replaces an earlier one",
            svg(R"x(<g transform="scale(2)">)x"
                R"(<animateTransform type="rotate" from="0" to="90" dur="1s" fill="freeze"/>)"
                R"(<animateTransform type="translate" from="0 0" to="4 4" dur="1s" fill="freeze"/></g>)"),
            24, 1.0, false, { { 23, R"x(<g transform="translate(4 4)"></g>)x" } } },
        { "repeating 2.5 times and freezing stays in the middle",
            svg(R"(<rect x="0"><animate attributeName="x" values="0;10" dur="1s" repeatCount="2.5" )"
                R"(fill="freeze"/></rect>)"),
            60, 2.5, false, { { 59, R"(x="5")" } } },
        { "key times and discrete steps",
            svg(R"(<rect x="0"><animate attributeName="x" values="0;10;20" keyTimes="0;0.8;1" dur="1s" )"
                R"(fill="freeze"/><animate attributeName="y" values="1;2;3" calcMode="discrete" dur="1s" )"
                R"(fill="freeze"/></rect>)"),
            24, 1.0, false,
            { { 0, R"(<rect y="1" x="0">)" }, { 23, R"(<rect y="3" x="20">)" }, { 11, R"(y="2" x="5.978")" } } },
        { "a from and a by",
            svg(R"(<rect x="3"><animate attributeName="x" from="3" by="4" dur="1s" fill="freeze"/></rect>)"), 24, 1.0,
            false, { { 23, R"(x="7")" } } },
        { "no animation at all", svg(R"(<rect x="3"/>)"), std::nullopt, 0.0, false, {} },
    };
    // In the key times row, frame 11 is at 11/23 = 0.478 s. There x is on its way to 10, due at
    // 0.8 s, so it is 10 * 0.478 / 0.8 = 5.978. The discrete y gives each of its three values a
    // third of the second, so it is at 2. The rect has no y of its own, so it is inserted before
    // x.
    return cases;
}

std::string const& case_text(std::string_view name)
{
    // A linear search that compares the characters of the name, not the pointers.
    for (FrameCase const& c : frame_cases()) {
        if (c.name == name)
            return c.text;
    }
    // A misspelt name is recorded as a failure without stopping the test. The empty text returned
    // below is static because the function returns a reference.
    ADD_FAILURE() << "no case " << name;
    static std::string const none;
    return none;
}

TEST(SvgFrames, AnimatedTextsBecomeStillFrames)
{
    for (FrameCase const& c : frame_cases()) {
        SCOPED_TRACE(c.name);
        std::optional<motion::Frames> const frames = motion::frames(c.text, 96, 24.0);
        // A failed ASSERT leaves the whole test, so the rows after the first mismatch here are not
        // run. SCOPED_TRACE above puts the row's name into the message.
        ASSERT_EQ(frames.has_value(), c.count.has_value());
        if (!frames)
            continue;
        // Has to come before the loop over holds, which indexes texts without a bounds check of
        // its own.
        ASSERT_EQ(frames->texts.size(), *c.count);
        EXPECT_DOUBLE_EQ(frames->duration, c.duration);
        EXPECT_EQ(frames->loops, c.loops);
        // A piece may stand anywhere in the frame. Rows that need to pin the order of attributes
        // or the removal of an animation therefore spell out the whole tag.
        for (auto const& [index, piece] : c.holds)
            EXPECT_NE(frames->texts[index].find(piece), std::string::npos)
                << "frame " << index << ": " << frames->texts[index];
        // The 65th animation is past the limit, so it is left in the text as ordinary markup and
        // its 9 s do not lengthen the result. This row alone is excused from the check below. The
        // string_view makes the comparison look at characters instead of addresses.
        bool const keeps_one = c.name == std::string_view("65 animations: only 64 count");
        for (std::string const& text : frames->texts) {
            if (!keeps_one) {
                // The open-ended prefix also catches animateTransform.
                EXPECT_EQ(text.find("<animate"), std::string::npos) << text;
            }
            EXPECT_EQ(text.find("<set"), std::string::npos) << text;
            // Each frame has to be a well-formed document again, which would fail if a tag were
            // cut in half or a spliced value were left unescaped.
            EXPECT_TRUE(motion::parse(text)) << text;
        }
    }
}

TEST(SvgFrames, FrameTimesEndOnTheLastFrameUnlessLooping)
{
    std::optional<motion::Motion> const once = motion::motion(case_text("a width grows and stays"), 96, 24.0);
    ASSERT_TRUE(once);
    // Without a loop, frame i of n stands at i / (n - 1) of the duration. Frame 23 of 24 therefore
    // lands exactly on 1 s and shows the end state.
    EXPECT_DOUBLE_EQ(once->timing.time_of(23), 1.0);
    EXPECT_DOUBLE_EQ(once->timing.time_of(1), 1.0 / 23.0);
    std::optional<motion::Motion> const looping
        = motion::motion(case_text("periods of 1.5 s and 2 s loop over 6 s"), 96, 24.0);
    ASSERT_TRUE(looping);
    // In a loop, frame i stands at i / n of the duration. The last of 96 frames is at 5.9375 s
    // rather than 6 s, because 6 s looks the same as 0 s and would show that picture twice in a
    // row.
    EXPECT_DOUBLE_EQ(looping->timing.time_of(95), 95.0 * 6.0 / 96.0);
    // The caller's cap, never under two frames.
    for (std::size_t most : { 0u, 1u, 2u }) {
        std::optional<motion::Frames> const frames = motion::frames(case_text("a width grows and stays"), most, 24.0);
        ASSERT_TRUE(frames);
        EXPECT_EQ(frames->texts.size(), 2u) << most;
    }
    // One second at 1000 frames a second would ask for 1000 frames, so here the cap decides.
    EXPECT_EQ(motion::frames(case_text("a width grows and stays"), 96, 1000.0)->texts.size(), 96u);
}

TEST(SvgFrames, TextOutsideTheSplicesIsKeptByteForByte)
{
    // Odd spacing, single quotes, entities and comments around the animated
    // parts come out as they went in.
    std::string const text = "<?xml version='1.0'?>\n<!-- a drawing -->\n<svg xmlns='http://www.w3.org/2000/svg'  "
                             "width='20'\theight='20'>\n  <rect  x = '1' fill='#00f' title='&#65;&amp;'  >"
                             "<animate attributeName='fill' to='red' dur='2s'/>\n  </rect >\n"
                             "<circle r='2'><set attributeName='r' to='3'/></circle></svg>\n";
    std::optional<motion::Frames> const frames = motion::frames(text, 96, 24.0);
    ASSERT_TRUE(frames);
    for (std::string const& frame : frames->texts) {
        // Everything before the fill's value and after the set is unchanged.
        std::size_t const fill = text.find("fill='") + 6;
        // The first "fill='" in the text is the rect's own attribute, since the animation has its
        // quote directly after the word fill. Adding 6 steps over those characters to the value,
        // the first place where a frame may differ.
        EXPECT_EQ(frame.substr(0, fill), text.substr(0, fill));
        std::size_t const after = text.find("</circle>");
        EXPECT_TRUE(frame.ends_with(text.substr(after)));
        // Checks the stretch between the two splices. The new values keep the single quotes, and
        // the animation elements vanish while the line breaks and odd spaces around them stay.
        EXPECT_NE(frame.find("' title='&#65;&amp;'  >\n  </rect >\n<circle r='3'></circle>"), std::string::npos)
            << frame;
    }
}

TEST(SvgFrames, EveryFrameRendersWithAnIndependentRenderer)
{
    // Only the exit status matters, so the output is thrown away. It is zero when the shell finds
    // the program on its path.
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
        WENDLE_MISSING("rsvg-convert (librsvg2-bin)", "scripts/setup");
    wendle_test::TempDir dir;
    for (FrameCase const& c : frame_cases()) {
        // Rows without a count yield no frames, so there is nothing to render.
        if (!c.count)
            continue;
        SCOPED_TRACE(c.name);
        std::optional<motion::Frames> const frames = motion::frames(c.text, 96, 24.0);
        ASSERT_TRUE(frames);
        // The first, a middle and the last frame.
        for (std::size_t index : { std::size_t { 0 }, frames->texts.size() / 2, frames->texts.size() - 1 }) {
            std::filesystem::path const file = dir.write("frame.svg", frames->texts[index]);
            // The single quotes keep a path with spaces in one piece for the shell.
            std::string const command
                = "rsvg-convert '" + file.string() + "' -o '" + (dir / "frame.png").string() + "' 2>/dev/null";
            EXPECT_EQ(std::system(command.c_str()), 0) << frames->texts[index];
        }
    }
}

TEST(SvgFrames, TheDocumentKnowsWhereEveryValueStands)
{
    // Prefixes, spaces around the equals sign, both quote styles and an entity are mixed here, so
    // that a position that is off by even one character shows up.
    std::string const text = R"(<a:svg xmlns:a="u" xmlns:x="v"><a:g x:href = "#r" id='g1'/><b c="&lt;1"/></a:svg>)";
    std::optional<motion::Document> const document = motion::parse(text);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->elements.size(), 3u);
    motion::Element const& g = document->elements[1];
    EXPECT_EQ(g.local_name(), "g");
    // Parents are indexes into elements, which lists them in document order with the root at 0.
    EXPECT_EQ(g.parent, 0u);
    // A range is half-open, with end one past the last character. An element's span covers its
    // whole markup, here up to and including the closing "/>".
    EXPECT_EQ(text.substr(g.span.start, g.span.end - g.span.start), R"(<a:g x:href = "#r" id='g1'/>)");
    // Asked for by local name, so x:href is found under "href".
    motion::Attribute const* href = g.attribute("href");
    ASSERT_NE(href, nullptr);
    EXPECT_EQ(href->value, "#r");
    // The raw range covers just the characters between the quotes, so a splice there leaves the
    // quotes themselves in place.
    EXPECT_EQ(text.substr(href->raw.start, href->raw.end - href->raw.start), "#r");
    motion::Attribute const* c = document->elements[2].attribute("c");
    ASSERT_NE(c, nullptr);
    // The value is decoded while raw still points at the source spelling: two characters here
    // against five in the text. Offsets into one therefore don't fit the other.
    EXPECT_EQ(c->value, "<1");
    EXPECT_EQ(text.substr(c->raw.start, c->raw.end - c->raw.start), "&lt;1");
    EXPECT_EQ(document->elements[0].span, (motion::Range { 0, text.size() }));

    // Entities that expand without bound need a document type, which is refused.
    EXPECT_FALSE(motion::parse(R"(<!DOCTYPE s [<!ENTITY a "aaaa">]><s x="&a;"/>)"));
}

} // namespace svg_motion_tests
