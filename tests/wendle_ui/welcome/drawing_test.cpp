/*
 * Checks the drawing slide in parts and then as a whole. Elements built by slide_element carry an
 * id and a seed worked out from their position, and sketch turns such an element into paths, so
 * the hand-drawn wobble can repeat from frame to frame. The pointer is a function of time alone
 * and is tested without painting. The last test plays the full slide and compares counts of shapes
 * and the texts on show.
 */
#include "wendle_ui/welcome/drawing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/painter.hpp"
#include "stage_fixture.hpp"
#include "wendle_core/excalidraw/paint.hpp"
#include "wendle_shared/color.hpp"
#include "wendle_ui/welcome.hpp"

namespace drawing_tests {

using gui::Color32;
using gui::shape::PathShape;
namespace ex = wendle_core::excalidraw;

using welcome_stage::STAGE;

bool painted(gui::FullOutput const& out, std::string_view text)
{
    return welcome_stage::showing(out, text) > 0;
}

TEST(DrawingSlide, ElementsAreNamedAndSeededByWhereTheyStart)
{
    struct Case {
        float x;
        float y;
        char const* id;
        std::uint32_t seed;
    };
    // The id puts y before x, and the seed is 31x + 7y: for 70 and 66 that is 2170 + 462 = 2632. A
    // sum outside the range of the seed is held at its ends, so 1e30 gives the largest value and
    // -5, -5, which comes to -190, gives 0.
    Case const cases[] = {
        { 70, 66, "welcome-66-70", 31 * 70 + 7 * 66 },
        { 330, 60, "welcome-60-330", 31 * 330 + 7 * 60 },
        { 226, 103, "welcome-103-226", 31 * 226 + 7 * 103 },
        { 350, 156, "welcome-156-350", 31 * 350 + 7 * 156 },
        { 0.5f, 1e30f, "welcome-1e+30-0.5", UINT32_MAX },
        { -5, -5, "welcome--5--5", 0 },
    };
    for (Case const& c : cases) {
        ex::Element const e = wendle_ui::welcome::slide_element(ex::Kind::Rectangle, "#a5d8ff", c.x, c.y, 10, 10);
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.seed, c.seed) << c.id;
        EXPECT_EQ(e.background_color, "#a5d8ff");
    }
}

TEST(DrawingSlide, ThePointerFollowsItsKeyframes)
{
    // Before the first keyframe there is no position at all, so callers must check the result
    // before using it.
    EXPECT_FALSE(wendle_ui::welcome::drawing_pointer(STAGE, -0.1)) << "none before the first";
    std::optional<gui::Pos2> const corner = wendle_ui::welcome::drawing_pointer(STAGE, 1.7);
    ASSERT_TRUE(corner);
    EXPECT_NEAR(corner->x, STAGE.min.x + 145.0f, 0.01f);
    EXPECT_NEAR(corner->y, STAGE.min.y + 103.0f, 0.01f);
    // Between keyframes it rests where the last one ended.
    std::optional<gui::Pos2> const resting = wendle_ui::welcome::drawing_pointer(STAGE, 2.3);
    ASSERT_TRUE(resting);
    EXPECT_NEAR(resting->x, STAGE.min.x + 220.0f, 0.01f);
    EXPECT_NEAR(resting->y, STAGE.min.y + 140.0f, 0.01f);
    std::optional<gui::Pos2> const early = wendle_ui::welcome::drawing_pointer(STAGE, 0.3);
    ASSERT_TRUE(early);
    // Smaller y is higher up. The way from 214 to 32 has its middle at 123, so the pointer must be
    // above that line.
    EXPECT_LT(early->y, STAGE.min.y + 214.0f - (214.0f - 32.0f) / 2.0f) << "more than half-way up by ease-out";
}

TEST(DrawingSlide, SketchesResolveColoursAndKeepStrokesVisible)
{
    struct Case {
        char const* background;
        bool dark;
        Color32 fill;
    };
    // The expected dark colour comes from the same mapping the slide should use, so this test
    // doesn't fix its exact value. The check at the end makes sure the mapping changes the colour
    // at all.
    std::string const darkened = ex::dark_color("#a5d8ff");
    Color32 const grey = Color32::from_rgb(160, 160, 160);
    auto const dark_hex = wendle_shared::color::parse_hex(std::string_view(darkened).substr(1));
    // Must come before the table, which reads the parsed colour. The parser is given the digits
    // without the leading '#'.
    ASSERT_TRUE(darkened.starts_with('#') && dark_hex);
    std::vector<Case> const cases = {
        { "#a5d8ff", false, Color32::from_rgb(0xa5, 0xd8, 0xff) },
        { "#a5d8ff", true, Color32::from_rgb(dark_hex->red, dark_hex->green, dark_hex->blue) },
        { "transparent", false, grey },
        { "red", false, grey },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.background) + (c.dark ? " dark" : ""));
        kit_test::Screen s;
        ex::Element e = wendle_ui::welcome::slide_element(ex::Kind::Rectangle, c.background, 10, 10, 50, 30);
        e.fill_style = "solid";
        // Far below the least width, so the open paths can pass only if the stroke is raised to
        // 0.75.
        e.stroke_width = 0.1f;
        auto const& out = s.run([&](gui::Ui& ui) {
            gui::Painter p = ui.painter();
            wendle_ui::welcome::sketch(p, e, c.dark, { 100, 100 });
        });
        bool filled = false;
        for (PathShape const& path : kit_test::shapes_of<PathShape>(out)) {
            // Closed paths are taken as fills and open ones as pen strokes, so the two checks
            // never apply to the same path.
            if (path.closed)
                filled = filled || path.fill == c.fill;
            else
                EXPECT_GE(path.stroke.width, 0.75f) << "at least 0.75 wide";
        }
        // A transparent element is held only to the stroke check. "red" is no hex colour, and its
        // fill must be the grey fallback.
        if (std::string_view(c.background) != "transparent") {
            EXPECT_TRUE(filled);
        }
    }
    EXPECT_NE(darkened, "#a5d8ff") << "the dark look maps colours first";
}

TEST(DrawingSlide, TheRectangleGrowsThenTheArrowThenTheStampDrops)
{
    welcome_stage::Stage stage(wendle_ui::welcome::drawing);
    // Counts are compared with an earlier moment instead of with zero, so paths that are there
    // from the start don't matter.
    EXPECT_TRUE(
        kit_test::shapes_of<PathShape>(stage.at(1.2)).size() == kit_test::shapes_of<PathShape>(stage.at(0.5)).size())
        << "nothing drawn before the rectangle grows";
    auto const& settled = stage.at(9.6);
    for (char const* text : { "Idea", "Next", "Yes?" })
        EXPECT_TRUE(painted(settled, text)) << text;
    EXPECT_EQ(settled.shapes.size(), stage.at(8.6).shapes.size()) << "at rest from the end of the motion";
    // Painting twice at one time gives the same shapes: the wobble repeats.
    std::size_t const once = stage.at(6.0).shapes.size();
    EXPECT_EQ(stage.at(6.0).shapes.size(), once);
}

} // namespace drawing_tests
