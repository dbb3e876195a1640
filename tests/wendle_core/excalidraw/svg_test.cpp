/*
 * Builds small drawings in memory, turns them into SVG and checks the text that comes out, as a
 * whole where it is short and by substrings elsewhere. The tests start from a plain element made
 * by shape, change the fields under test and pass the result through svg_of, which wraps it in a
 * Drawing and calls to_svg with a margin of 16. Numbers in the expected strings therefore include
 * that margin and the default colours, stroke width and opacity of an Element. The last test
 * instead reads a stored drawing and compares its light and dark output with files on disk.
 */
#include "wendle_core/excalidraw/svg.hpp"

#include "wendle_core/excalidraw/paint.hpp"

#include <gmock/gmock.h>

#include "support/source_root.hpp"
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace svg_tests {

namespace excalidraw = wendle_core::excalidraw;
using excalidraw::Drawing;
using excalidraw::Element;
using excalidraw::Kind;
using excalidraw::Point;
using testing::HasSubstr;
using testing::Not;

// The exact output when nothing can be painted: one unit square, with no viewBox and no margin
// added.
constexpr std::string_view EMPTY = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)";

std::string source_dir()
{
    return wendle_test::source_root().string();
}

// Binary mode keeps line endings as stored, which byte comparisons need. A file that cannot be
// opened gives an empty string, not an exception, so callers see the problem as a mismatch.
std::string read_file(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Roughness 0 keeps outlines on their exact corners, so expected paths can be worked out by hand.
// The id depends on the kind alone, so two shapes of one kind share it. Fields not set here keep
// the defaults of Element, and several expected strings rely on those.
Element shape(Kind::Tag kind, float x, float y, float width, float height)
{
    Element element;
    element.id = "e" + std::to_string(static_cast<int>(kind));
    element.kind = kind;
    element.x = x;
    element.y = y;
    element.width = width;
    element.height = height;
    element.roughness = 0;
    return element;
}

// The margin of 16 is fixed here and shifts every expected viewBox: a box starting at 0 is written
// as starting at -16.0, and its width and height each grow by 32.
std::string svg_of(std::vector<Element> elements, bool dark = false)
{
    Drawing drawing;
    drawing.elements = std::move(elements);
    return excalidraw::to_svg(drawing, dark, 16);
}

// Covers an empty list, deleted elements, sizes that are not finite, and a box that overflows. In
// the last case each coordinate is finite, but the distance from -3e38 to 3e38 is 6e38, beyond the
// float maximum of about 3.4e38.
TEST(Svg, NothingShownIsTheEmptyDocument)
{
    Element deleted = shape(Kind::Rectangle, 0, 0, 10, 10);
    deleted.is_deleted = true;
    EXPECT_EQ(svg_of({}), EMPTY);
    EXPECT_EQ(svg_of({ deleted }), EMPTY);
    // Elements that cannot be painted neither show nor stretch the picture.
    EXPECT_EQ(svg_of({ shape(Kind::Rectangle, 0, 0, std::numeric_limits<float>::quiet_NaN(), 10) }), EMPTY);
    EXPECT_EQ(svg_of({ shape(Kind::Rectangle, 0, 0, std::numeric_limits<float>::infinity(), 10) }), EMPTY);
    // A box too big to measure.
    EXPECT_EQ(svg_of({ shape(Kind::Rectangle, -3e38f, 0, 1, 1), shape(Kind::Rectangle, 3e38f, 0, 1, 1) }), EMPTY);
}

TEST(Svg, OneRectangleIsWrittenWhole)
{
    Element rect = shape(Kind::Rectangle, 0, 0, 100, 50);
    // The width is 100 + 2 * 16 = 132 and the height 50 + 2 * 16 = 82. The width and height
    // attributes drop a zero fraction, while viewBox and path numbers keep one decimal. The
    // outline closes by returning to its first corner.
    EXPECT_EQ(svg_of({ rect }),
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="132" height="82" viewBox="-16.0 -16.0 132.0 82.0">)"
        R"(<path d="M0.0 0.0 L100.0 0.0 L100.0 50.0 L0.0 50.0 L0.0 0.0" fill="none" stroke="#1e1e1e")"
        R"( stroke-width="2.0" stroke-linecap="round" stroke-linejoin="round" opacity="1.00"/></svg>)");

    // Only the elements that paint count for the box.
    Element bad = shape(Kind::Ellipse, 5000, 5000, 10, std::numeric_limits<float>::quiet_NaN());
    // The box becomes 100.5 + 32 = 132.5 wide. If the ellipse at 5000 counted despite its NaN
    // height, the box would stretch past 5000.
    rect.width = 100.5f;
    rect.opacity = 45;
    // 0.25 lies exactly between 0.2 and 0.3 and is expected as 0.2, because exact ties go to the
    // even digit.
    rect.stroke_width = 0.25f;
    std::string const svg = svg_of({ rect, bad });
    EXPECT_THAT(svg, HasSubstr(R"(width="132.5" height="82" viewBox="-16.0 -16.0 132.5 82.0")"));
    EXPECT_THAT(svg, HasSubstr(R"(stroke-width="0.2")"));
    EXPECT_THAT(svg, HasSubstr(R"(opacity="0.45")"));
}

TEST(Svg, StrokesFillsAndPictures)
{
    // Width and height are zero, yet the line must still paint, because its shape comes from its
    // points.
    Element line = shape(Kind::Line, 0, 0, 0, 0);
    line.points = { { 1, 2 }, { 3.4f, 4 } };
    EXPECT_THAT(svg_of({ line }), HasSubstr(R"(<path d="M1.0 2.0 L3.4 4.0" fill="none")"));

    // Each tail runs to the closing of the tag, so it also fixes the attribute order and proves
    // that nothing follows the dash pattern.
    struct Case {
        char const* style;
        char const* tail;
    };
    Case const cases[] = {
        { "dashed", R"( opacity="1.00" stroke-dasharray="10.0 10.0"/>)" },
        { "dotted", R"( opacity="1.00" stroke-dasharray="1.5 8.0"/>)" },
        { "solid", R"( opacity="1.00"/>)" },
    };
    for (Case const& c : cases) {
        line.stroke_style = c.style;
        std::string const svg = svg_of({ line });
        EXPECT_THAT(svg, HasSubstr(c.tail)) << c.style;
        // Matching the tail alone would miss a dash pattern written elsewhere, so a solid line is
        // also checked for the word being absent from the whole document.
        if (std::string_view(c.style) == "solid") {
            EXPECT_THAT(svg, Not(HasSubstr("dasharray")));
        }
    }

    // The corners are the midpoints of the sides of the 10 by 20 box: (5,0), (10,10), (5,20) and
    // (0,10). The polygon has to come before the path, since SVG paints in document order and the
    // outline belongs on top of the fill.
    Element fill = shape(Kind::Diamond, 0, 0, 10, 20);
    fill.background_color = "#ffc9c9";
    fill.opacity = 50;
    EXPECT_THAT(svg_of({ fill }),
        HasSubstr(R"(<polygon points="5.0,0.0 10.0,10.0 5.0,20.0 0.0,10.0" fill="#ffc9c9" opacity="0.50"/><path)"));

    // A negative width runs leftwards: from x 10 with width -30 the frame covers -20 to 10, so it
    // is written as x -20 and width 30. SVG does not allow a negative width on a rect.
    Element picture = shape(Kind::Image, 10, 20, -30, 40);
    picture.extra["fileId"] = "abc";
    std::string const svg = svg_of({ picture });
    EXPECT_THAT(svg,
        HasSubstr(R"(<rect x="-20.0" y="20.0" width="30.0" height="40.0" fill="none" stroke="#868e96")"
                  R"( stroke-dasharray="4 4"/></svg>)"));
    EXPECT_THAT(svg, Not(HasSubstr("abc")));
}

// Centred text is anchored at 10 + 80 / 2 = 50. The first baseline is 100 + 20 = 120, and the next
// ones follow in steps of 25, which is 1.25 times the font size: 145, then 170.
TEST(Svg, TextLines)
{
    Element text = shape(Kind::Text, 10, 100, 80, 60);
    text.text = "one\ntwo\nthree";
    text.font_size = 20;
    text.text_align = "center";
    EXPECT_THAT(svg_of({ text }),
        HasSubstr(R"(<text x="50.0" y="120.0" font-size="20.0" font-family="sans-serif" text-anchor="middle")"
                  R"( fill="#1e1e1e" opacity="1.00">one</text><text x="50.0" y="145.0")"));
    EXPECT_THAT(svg_of({ text }), HasSubstr(R"(<text x="50.0" y="170.0")"));

    struct Case {
        uint32_t family;
        char const* align;
        char const* attributes;
    };
    // Of the families tried, 3 alone gives monospace. An alignment the writer does not know, such
    // as "justify", falls back to start.
    Case const cases[] = {
        { 3, "right", R"(font-family="monospace" text-anchor="end")" },
        { 1, "left", R"(font-family="sans-serif" text-anchor="start")" },
        { 5, "justify", R"(font-family="sans-serif" text-anchor="start")" },
        { 2, "center", R"(font-family="sans-serif" text-anchor="middle")" },
    };
    for (Case const& c : cases) {
        text.font_family = c.family;
        text.text_align = c.align;
        EXPECT_THAT(svg_of({ text }), HasSubstr(c.attributes)) << c.family;
    }

    text.text = "";
    EXPECT_THAT(svg_of({ text }), Not(HasSubstr("<text")));
}

TEST(Svg, EscapesAndDropsWhatXmlCannotHold)
{
    // The two bytes at the end are a valid UTF-8 letter and must survive, unlike the lone 0xFF
    // before them.
    Element text = shape(Kind::Text, 0, 0, 10, 10);
    // Control characters, U+FFFE and a stray byte would make the document
    // unreadable; tabs and everything printable stay.
    text.text = "a<b\x01\x1f\t\xef\xbf\xbe\xff\xc3\xa9";
    // The colour lands inside an attribute, so quotes must be escaped as well as ampersands, and
    // the vertical tab dropped. It is otherwise written as given, even though it names no real
    // colour.
    text.stroke_color = "#a&\"b\x0b";
    std::string const svg = svg_of({ text });
    EXPECT_THAT(svg, HasSubstr(R"(fill="#a&amp;&quot;b")"));
    EXPECT_THAT(svg, HasSubstr(">a&lt;b\t\xc3\xa9</text>"));
}

TEST(Svg, DarkColours)
{
    Element rect = shape(Kind::Rectangle, 0, 0, 10, 10);
    rect.background_color = "#e03131";
    Element hidden = shape(Kind::Line, 0, 0, 0, 0);
    hidden.points = { { 0, 0 }, { 5, 5 } };
    hidden.stroke_color = "transparent";
    Element picture = shape(Kind::Image, 0, 0, 5, 5);

    std::string const dark = svg_of({ rect, hidden, picture }, true);
    EXPECT_THAT(dark, HasSubstr(R"(fill="#ff6969")"));
    EXPECT_THAT(dark, HasSubstr(R"(stroke="#d3d3d3")"));
    EXPECT_THAT(dark, HasSubstr(R"(stroke="transparent")"));
    // The frame around a picture has a fixed colour of its own, which must go through the same
    // conversion as element colours. Asking dark_color for the value keeps this check in step with
    // that function.
    EXPECT_THAT(dark, HasSubstr("stroke=\"" + excalidraw::dark_color("#868e96") + "\""));
    EXPECT_THAT(dark, Not(HasSubstr("#868e96")));

    std::string const light = svg_of({ rect, hidden, picture });
    EXPECT_THAT(light, HasSubstr(R"(stroke="#1e1e1e")"));
    EXPECT_THAT(light, HasSubstr(R"(stroke="#868e96")"));
}

// Puts a bad number in a different field of each element: roughness, a middle point and width,
// opacity, and font size. The size 3e38 is finite but so near the float maximum that arithmetic on
// it can overflow to infinity.
TEST(Svg, NeverWritesNumbersThatAreNot)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    Element rough = shape(Kind::Rectangle, 0, 0, 10, 10);
    rough.roughness = NaN;
    Element arrow = shape(Kind::Arrow, 20, 0, NaN, 0);
    arrow.points = { { 0, 0 }, { NaN, 5 }, { 10, 10 } };
    Element faint = shape(Kind::Ellipse, 0, 0, 10, 10);
    faint.opacity = std::numeric_limits<float>::infinity();
    Element text = shape(Kind::Text, 0, 0, 10, 10);
    text.text = "far";
    text.font_size = 3e38f;
    // The sound 4 by 4 diamond shares the drawing with the bad elements to show that they do not
    // stop it from painting; its path starts at the top corner (2,0) and goes on to (4,2).
    std::string const svg = svg_of({ rough, arrow, faint, text, shape(Kind::Diamond, 0, 0, 4, 4) });
    EXPECT_THAT(svg, Not(HasSubstr("nan")));
    EXPECT_THAT(svg, Not(HasSubstr("inf")));
    EXPECT_THAT(svg, HasSubstr(R"(<path d="M2.0 0.0 L4.0 2.0)"));
}

// Serves as the reference for rounding: to_chars rounds from the exact binary value of the float.
// The buffer is ample, as the longest value used here needs fewer than 20 characters.
std::string to_chars_fixed(float value, int digits)
{
    char buffer[64];
    auto const result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, digits);
    return std::string(buffer, result.ptr);
}

TEST(Svg, NumbersAreCorrectlyRounded)
{
    // Ties, values just either side of one, negatives that round to zero,
    // and sizes where float steps are coarse.
    std::vector<float> const values { 0.25f, 0.35f, 0.05f, 0.95f, -0.04f, -0.25f, 2.25f, 1e7f + 0.5f, 123456.79f,
        16777215.0f, 3e9f, 9.96f, 99.95f, -0.0f, 0.15f, 1.45f, 5e15f, -7.75f };
    Element line = shape(Kind::Line, 0, 0, 0, 0);
    std::string expected = "<path d=\"";
    // 0.25f is a true tie and gives 0.2, 0.35f is stored slightly below 0.35 and gives 0.3, and
    // 0.15f is stored slightly above 0.15 and gives 0.2. Using the value for x and its negative
    // for y tests both signs. The sum with the element's place matters even though that is 0,
    // because it turns -0.0 into 0.0.
    for (float value : values) {
        line.points.push_back({ value, -value });
        // Points are offsets from the element's place.
        expected += (line.points.size() == 1 ? "M" : " L") + to_chars_fixed(line.x + value, 1) + " "
            + to_chars_fixed(line.y - value, 1);
    }
    EXPECT_THAT(svg_of({ line }), HasSubstr(expected + "\""));

    // Opacity is a percentage written with two decimals: 12.5 becomes 0.125, an exact tie that
    // rounds to 0.12, and 0.625 becomes 0.00625, which rounds to 0.01.
    for (float opacity : { 12.5f, 45.0f, 0.5f, 99.95f, 33.333f, 0.625f, 100.0f, 0.0f }) {
        Element dot = shape(Kind::Rectangle, 0, 0, 1, 1);
        dot.opacity = opacity;
        EXPECT_THAT(svg_of({ dot }), HasSubstr("opacity=\"" + to_chars_fixed(opacity / 100, 2) + "\"")) << opacity;
    }
}

TEST(Svg, SketchMatchesItsGoldenFile)
{
    std::string const fixtures = source_dir() + "/tests/wendle_core/excalidraw/fixtures/";
    auto drawing = Drawing::read(read_file(fixtures + "sketch.excalidraw"));
    ASSERT_TRUE(drawing.has_value());
    for (bool dark : { false, true }) {
        std::string const name = dark ? "sketch-dark.svg" : "sketch.svg";
        // The stored files end with a newline that to_svg does not write, so it is added before
        // both writing and comparing.
        std::string const svg = excalidraw::to_svg(*drawing, dark, 16) + "\n";
        // When the variable is set, the file is replaced first and then read back by the
        // comparison below. The temporary stream closes at the end of its statement, so the bytes
        // are on disk by then.
        if (std::getenv("WENDLE_WRITE_GOLDEN"))
            std::ofstream(fixtures + name, std::ios::binary) << svg;
        EXPECT_EQ(svg, read_file(fixtures + name)) << name;
    }
}

} // namespace svg_tests
