// Drawings shown as pictures go through the same SVG reader as icons: every
// document a drawing makes must read there, whatever its texts hold.

#include "wendle_core/excalidraw/svg.hpp"
#include "wendle_ui/icons/picture.hpp"

#include <gmock/gmock.h>

#include <limits>

namespace drawing_svg_tests {

namespace excalidraw = wendle_core::excalidraw;
using excalidraw::Element;
using excalidraw::Kind;

Element make(Kind kind, float x, float y, float w, float h)
{
    Element element;
    element.id = "e" + std::to_string(static_cast<int>(x));
    element.kind = std::move(kind);
    element.x = x;
    element.y = y;
    element.width = w;
    element.height = h;
    return element;
}

size_t inked(gui::ColorImage const& image)
{
    return static_cast<size_t>(
        std::ranges::count_if(image.pixels, [](gui::Color32 const& pixel) { return pixel.a > 0; }));
}

TEST(DrawingSvg, EveryDocumentReadsAsAPicture)
{
    Element hatched = make(Kind::Rectangle, 0, 0, 100, 60);
    hatched.background_color = "#ffc9c9";
    hatched.fill_style = "cross-hatch";
    Element text = make(Kind::Text, 0, 80, 100, 20);
    // Characters XML cannot hold, and bytes that are no UTF-8.
    text.text = "bell\x07 form\x0c feed \xef\xbf\xbf \xc3 & <end>";
    Element odd_colour = make(Kind::Ellipse, 120, 0, 40, 40);
    odd_colour.stroke_color = "#12\x01\"34";
    Element broken = make(Kind::Arrow, 0, 120, 0, 0);
    broken.points = { { 0, 0 }, { std::numeric_limits<float>::quiet_NaN(), 5 }, { 50, 10 } };
    broken.end_arrowhead = "triangle";

    excalidraw::Drawing drawing;
    drawing.elements = { hatched, text, odd_colour, broken };
    for (bool dark : { false, true }) {
        std::string const svg = excalidraw::to_svg(drawing, dark, 16);
        std::optional<gui::ColorImage> const picture = wendle_ui::icons::rasterize_svg(svg);
        ASSERT_TRUE(picture.has_value()) << svg;
        EXPECT_GT(inked(*picture), 100u) << dark;
    }
}

} // namespace drawing_svg_tests
