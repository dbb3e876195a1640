// Checks the SVG documents of drawings against an independent renderer.
//
// Usage: paint_compare OUT_DIR
//
// For a set of drawings (every kind, fill style, stroke style and arrowhead,
// rotated shapes; light and dark) it writes each document, has python3's
// xml.etree read it and rsvg-convert render it, and paints the same
// primitives with the toolkit's software renderer (polylines with round joins
// and caps, dashes, filled polygons; text left out). In each pair of images
// at least 98 % of the inked pixels must lie within 2 px of ink in the other.
// The PNGs stay in OUT_DIR to be looked at. Exits 0 when everything agrees.

#include "gui/headless.hpp"
#include "gui/png.hpp"
#include "wendle_core/excalidraw/paint.hpp"
#include "wendle_core/excalidraw/svg.hpp"
#include "wendle_shared/color.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace excalidraw = wendle_core::excalidraw;
namespace fs = std::filesystem;
using excalidraw::Drawing;
using excalidraw::Element;
using excalidraw::Kind;
using excalidraw::Point;
using excalidraw::Prim;
using gui::Color32;
using gui::Pos2;

namespace {

// Margin around the drawing, in drawing units. to_svg gets it, and compare uses it again for the
// scale and the origin; if the two differed, the images would be shifted against each other.
constexpr float PAD = 16;
constexpr double NEEDED = 0.98;

// The id is built from the seed, so elements with different seeds get different ids: seed 11 gives
// "e11".
Element make(Kind kind, float x, float y, float w, float h, uint32_t seed)
{
    Element element;
    element.id = "e" + std::to_string(seed);
    element.kind = std::move(kind);
    element.x = x;
    element.y = y;
    element.width = w;
    element.height = h;
    element.seed = seed;
    return element;
}

// Takes and returns the element by value, so it can wrap make or linear in one expression.
Element filled(Element element, char const* background, char const* style)
{
    element.background_color = background;
    element.fill_style = style;
    return element;
}

// Width and height stay 0: the points alone carry the extent of these elements.
Element linear(Kind::Tag kind, float x, float y, std::vector<Point> points, uint32_t seed)
{
    Element element = make(kind, x, y, 0, 0, seed);
    element.points = std::move(points);
    return element;
}

Drawing shapes()
{
    Drawing drawing;
    // The settings after each push_back go through e.back(), so they belong to the element just
    // added and have to stand before the next push.
    auto& e = drawing.elements;
    e.push_back(filled(make(Kind::Rectangle, 0, 0, 160, 90, 1), "#ffc9c9", "hachure"));
    e.push_back(filled(make(Kind::Rectangle, 200, 0, 160, 90, 2), "#a5d8ff", "cross-hatch"));
    e.back().rounded = true;
    e.back().stroke_width = 1;
    e.push_back(filled(make(Kind::Diamond, 400, 0, 120, 90, 3), "#b2f2bb", "solid"));
    e.push_back(filled(make(Kind::Ellipse, 0, 140, 160, 100, 4), "#ffec99", "zigzag"));
    e.back().stroke_style = "dashed";
    e.push_back(filled(make(Kind::Rectangle, 210, 150, 140, 80, 5), "#d0bfff", "solid"));
    e.back().stroke_style = "dotted";
    e.back().angle = 0.6f;
    e.push_back(make(Kind::from_type("frame"), 400, 140, 120, 100, 6));
    e.back().roughness = 0;
    e.back().stroke_width = 4;
    // Lies inside the frame added before it, so the painting order of overlapping elements is
    // exercised as well.
    e.push_back(filled(make(Kind::Ellipse, 420, 160, 80, 60, 7), "#1971c2", "hachure"));
    e.back().roughness = 2;
    e.back().opacity = 60;
    e.back().angle = -1.1f;
    return drawing;
}

Drawing lines()
{
    Drawing drawing;
    auto& e = drawing.elements;
    e.push_back(linear(Kind::Arrow, 0, 0, { { 0, 0 }, { 120, 30 }, { 180, 100 } }, 11));
    e.back().end_arrowhead = "arrow";
    e.back().start_arrowhead = "bar";
    e.push_back(linear(Kind::Arrow, 220, 0, { { 0, 0 }, { 150, 0 } }, 12));
    e.back().end_arrowhead = "triangle";
    e.back().start_arrowhead = "dot";
    e.back().stroke_width = 4;
    e.push_back(linear(Kind::Arrow, 220, 60, { { 0, 0 }, { 150, 40 } }, 13));
    e.back().end_arrowhead = "circle_outline";
    e.back().start_arrowhead = "circle";
    e.back().stroke_style = "dashed";
    // A concave closed line: its fill needs more than one convex piece.
    e.push_back(
        filled(linear(Kind::Line, 0, 150, { { 0, 0 }, { 140, 0 }, { 140, 100 }, { 70, 40 }, { 0, 100 }, { 0, 0 } }, 14),
            "#ffc9c9", "solid"));
    e.push_back(filled(
        linear(Kind::Line, 180, 150, { { 0, 0 }, { 120, 20 }, { 60, 100 }, { 0, 0 } }, 15), "#96f2d7", "cross-hatch"));
    e.back().angle = 0.4f;
    e.push_back(linear(Kind::Freedraw, 340, 150,
        { { 0, 0 }, { 10, 5 }, { 25, 20 }, { 30, 45 }, { 50, 60 }, { 80, 62 }, { 100, 40 } }, 16));
    e.back().stroke_style = "dashed";
    e.push_back(linear(Kind::Arrow, 400, 0, { { 0, 0 }, { 40, 80 } }, 17));
    e.back().end_arrowhead = "pointy";
    e.back().stroke_style = "dotted";
    e.back().roughness = 0;
    return drawing;
}

Drawing words_and_pictures()
{
    Drawing drawing;
    auto& e = drawing.elements;
    e.push_back(make(Kind::Text, 0, 0, 200, 60, 21));
    // The &, angle brackets and quotes must be escaped in the SVG, or the XML parser rejects the
    // document.
    e.back().text = "Hello & <welcome>\nsecond \"line\"";
    e.push_back(make(Kind::Text, 0, 100, 200, 30, 22));
    e.back().text = "turned";
    e.back().angle = 0.3f;
    e.back().font_family = 3;
    e.back().text_align = "center";
    e.push_back(make(Kind::Image, 240, 0, 120, 90, 23));
    e.back().extra["fileId"] = "picture";
    e.back().angle = 0.7f;
    e.push_back(filled(make(Kind::Rectangle, 240, 120, 120, 40, 24), "#e03131", "solid"));
    // This outline has no hex colour, so color_of yields nothing for it and only the fill can
    // leave ink.
    e.back().stroke_color = "transparent";
    return drawing;
}

// Gives nothing for a text without a leading #, such as "transparent", and for hex that does not
// parse. ShapePainter::paint then skips the primitive.
std::optional<Color32> color_of(std::string const& text, float alpha)
{
    if (!text.starts_with('#'))
        return std::nullopt;
    auto const parsed = wendle_shared::color::parse_hex(std::string_view(text).substr(1));
    if (!parsed)
        return std::nullopt;
    return Color32::from_rgb_alpha(parsed->red, parsed->green, parsed->blue, alpha);
}

double cross(Pos2 o, Pos2 a, Pos2 b)
{
    return static_cast<double>(a.x - o.x) * (b.y - o.y) - static_cast<double>(a.y - o.y) * (b.x - o.x);
}

// The sign is the polygon's direction, so the test works for both windings. Points on an edge or
// corner count as outside; a closed path that repeats its first point therefore does not block an
// ear with that duplicate.
bool inside_triangle(Pos2 p, Pos2 a, Pos2 b, Pos2 c, double sign)
{
    return cross(a, b, p) * sign > 0 && cross(b, c, p) * sign > 0 && cross(c, a, p) * sign > 0;
}

/// Ear clipping: the toolkit fills convex polygons only.
std::vector<std::array<Pos2, 3>> triangles(std::vector<Pos2> polygon)
{
    std::vector<std::array<Pos2, 3>> out;
    double area = 0;
    // The sum is twice the signed area. The outline (0,0), (140,0), (140,100), (70,40), (0,100)
    // gives 14000 - 1400 + 7000 = 19600, so the sign is +1.
    for (size_t i = 0; i < polygon.size(); ++i)
        area += cross({ 0, 0 }, polygon[i], polygon[(i + 1) % polygon.size()]);
    double const sign = area < 0 ? -1 : 1;
    // Each round cuts off one corner whose triangle holds no other vertex, so the polygon shrinks
    // by one point until a triangle is left.
    while (polygon.size() > 3) {
        size_t const n = polygon.size();
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i) {
            Pos2 const a = polygon[(i + n - 1) % n];
            Pos2 const b = polygon[i];
            Pos2 const c = polygon[(i + 1) % n];
            // Skips corners that bend inwards or lie on a line. In the outline above, the notch at
            // (70,40) gives -8400 and can't be an ear, since its triangle lies outside the area.
            if (cross(a, b, c) * sign <= 0)
                continue;
            bool empty = true;
            for (size_t j = 0; j < n && empty; ++j) {
                if (j != i && j != (i + 1) % n && j != (i + n - 1) % n)
                    empty = !inside_triangle(polygon[j], a, b, c, sign);
            }
            if (!empty)
                continue;
            out.push_back({ a, b, c });
            polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(i));
            // Ends the search at once: after the erase, n and the indices no longer fit the
            // polygon.
            clipped = true;
        }
        // Without this exit the loop would never end, because the polygon did not shrink.
        // Triangles cut earlier stay in the result, and the fan covers just the remaining points.
        if (!clipped) {
            // Not simple: a fan is the best left.
            for (size_t i = 1; i + 1 < polygon.size(); ++i)
                out.push_back({ polygon[0], polygon[i], polygon[i + 1] });
            return out;
        }
    }
    // A polygon with fewer than three points falls through to here and gives an empty result.
    if (polygon.size() == 3)
        out.push_back({ polygon[0], polygon[1], polygon[2] });
    return out;
}

// Draws primitives with the toolkit in the pixel space of the reference image. paint picks the
// kind and converts the points with at, then hands them to stroke or to the triangle filler. It
// keeps a reference to the painter, which must outlive it.
class ShapePainter {
public:
    ShapePainter(gui::Painter& painter, Point origin, float scale)
        : m_painter(painter)
        , m_origin(origin)
        , m_scale(scale)
    {
    }

    // The origin is the drawing point that lands on pixel (0,0). With an origin of -16 and a scale
    // of 2, x = 0 comes out at 32.
    Pos2 at(Point p) const { return { (p.x - m_origin.x) * m_scale, (p.y - m_origin.y) * m_scale }; }

    /// Round joins and caps, as the SVG asks for.
    void polyline(std::vector<Pos2> const& points, float width, Color32 color)
    {
        if (points.size() >= 2)
            m_painter.line(points, { width, color });
        // A disc of the line's width on each point rounds the joins and both ends. A path of a
        // single point becomes a dot.
        for (Pos2 p : points)
            m_painter.circle_filled(p, width / 2, color);
    }

    // Path and width are expected in pixels already, while the dash lengths are in drawing units
    // and get scaled here.
    void stroke(std::vector<Pos2> const& path, float width, Color32 color, std::optional<std::pair<float, float>> dash)
    {
        if (!dash) {
            polyline(path, width, color);
            return;
        }
        float const on = dash->first * m_scale;
        float const off = dash->second * m_scale;
        bool drawing = true;
        // What remains of the current dash or gap. It is carried over from segment to segment, so
        // the pattern runs on around corners instead of starting anew. With 8 on and 4 off, a
        // segment of 20 is drawn from 0 to 8 and from 12 to 20.
        float left = on;
        // Never empty, even for an empty path, so piece.back() below is always valid.
        std::vector<Pos2> piece { path.empty() ? Pos2 {} : path[0] };
        for (size_t i = 1; i < path.size(); ++i) {
            Pos2 a = path[i - 1];
            Pos2 const b = path[i];
            float length = std::hypot(b.x - a.x, b.y - a.y);
            while (length > 0) {
                float const step = std::min(left, length);
                float const t = step / length;
                a = { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t };
                length -= step;
                left -= step;
                if (drawing)
                    piece.push_back(a);
                if (left <= 0) {
                    if (drawing)
                        polyline(piece, width, color);
                    // The next piece starts where this one ended. In a gap the point is just a
                    // placeholder, replaced when the gap ends.
                    piece.assign(1, a);
                    drawing = !drawing;
                    left = drawing ? on : off;
                }
            }
            // Puts the corner exactly on the path's point, removing the rounding the steps have
            // added up.
            if (drawing)
                piece.back() = b;
        }
        // Draws the dash cut short by the end of the path. A lone point means that a dash had only
        // just begun, and drawing it would leave a stray dot.
        if (drawing && piece.size() >= 2)
            polyline(piece, width, color);
    }

    void paint(Prim const& prim, bool dark)
    {
        // The dark mapping works on the colour text, so it has to come before color_of turns it
        // into a pixel colour.
        auto mapped = [dark](std::string const& color) { return dark ? excalidraw::dark_color(color) : color; };
        if (auto const* line = std::get_if<Prim::Stroke>(&prim.value)) {
            auto const color = color_of(mapped(line->color), line->alpha);
            if (!color)
                return;
            std::vector<Pos2> path;
            for (Point p : line->path)
                path.push_back(at(p));
            stroke(path, line->line_width * m_scale, *color, line->dash);
        } else if (auto const* fill = std::get_if<Prim::Fill>(&prim.value)) {
            auto const color = color_of(mapped(fill->color), fill->alpha);
            if (!color)
                return;
            std::vector<Pos2> area;
            for (Point p : fill->area)
                area.push_back(at(p));
            // The triangles carry no stroke of their own, as outlines arrive as separate
            // primitives.
            for (auto const& [a, b, c] : triangles(area))
                m_painter.add(gui::Shape::convex_polygon({ a, b, c }, *color, gui::Stroke::none()));
        } else if (auto const* image = std::get_if<Prim::Image>(&prim.value)) {
            auto const [x0, y0, x1, y1] = image->rect;
            std::vector<Pos2> const outline { at({ x0, y0 }), at({ x1, y0 }), at({ x1, y1 }), at({ x0, y1 }),
                at({ x0, y0 }) };
            // An image is shown as a dashed grey frame one unit wide, with the first corner
            // repeated to close it. The dereference relies on dark_color giving a hex colour for
            // this grey.
            stroke(outline, m_scale, *color_of(mapped("#868e96"), 1), std::pair { 4.0f, 4.0f });
        }
    }

private:
    gui::Painter& m_painter;
    Point m_origin;
    float m_scale;
};

std::string without_text(std::string svg)
{
    // The search goes on at the same position, because the erase has moved the following markup
    // there. The 7 is the length of the closing tag, which each text element must have.
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at)) {
        size_t const end = svg.find("</text>", at);
        svg.erase(at, end + 7 - at);
    }
    return svg;
}

// On POSIX the printed number is the raw wait status, so a command that exits with 1 shows as 256.
bool run(std::string const& command)
{
    int const status = std::system(command.c_str());
    if (status != 0)
        std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
    return status == 0;
}

bool write(fs::path const& path, std::string const& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::vector<bool> ink(gui::ColorImage const& image)
{
    std::vector<bool> mask(image.pixels.size());
    // Only opacity counts, so a wrong colour goes unnoticed here; it takes a look at the PNGs to
    // see one. The threshold drops the faint edge pixels, which two renderers smooth differently.
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = image.pixels[i].a >= 96;
    return mask;
}

/// The share of `from`'s ink with ink of `to` within 2 px.
double covered(std::vector<bool> const& from, std::vector<bool> const& to, size_t width, size_t height)
{
    size_t inked = 0;
    size_t near = 0;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            if (!from[y * width + x])
                continue;
            ++inked;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy) {
                for (int dx = -2; dx <= 2 && !found; ++dx) {
                    auto const nx = static_cast<std::ptrdiff_t>(x) + dx;
                    auto const ny = static_cast<std::ptrdiff_t>(y) + dy;
                    // Keeps the search to a disc: an offset of (2,0) is allowed, while (2,1) has a
                    // squared distance of 5 and is not. Neighbours beyond the border are skipped,
                    // so x - 1 at the left edge can't read the row above.
                    if (dx * dx + dy * dy > 4 || nx < 0 || ny < 0 || nx >= static_cast<std::ptrdiff_t>(width)
                        || ny >= static_cast<std::ptrdiff_t>(height))
                        continue;
                    found = to[static_cast<size_t>(ny) * width + static_cast<size_t>(nx)];
                }
            }
            near += found;
        }
    }
    // A blank image counts as fully covered, which avoids dividing by zero. If only one of the two
    // is blank, the call in the other direction gives 0 and the pair still fails.
    return inked == 0 ? 1.0 : static_cast<double>(near) / static_cast<double>(inked);
}

// Runs the whole chain for one drawing and stops with false at the first step that fails. The full
// document must parse and render too, but only the version without text is measured, since the
// toolkit side paints no text.
bool compare(std::string const& name, Drawing const& drawing, bool dark, fs::path const& dir)
{
    std::string const svg = excalidraw::to_svg(drawing, dark, PAD);
    fs::path const full = dir / (name + ".svg");
    fs::path const shapes_only = dir / (name + "-shapes.svg");
    fs::path const theirs = dir / (name + "-rsvg.png");
    fs::path const ours = dir / (name + "-gui.png");
    if (!write(full, svg) || !write(shapes_only, without_text(svg)))
        return false;
    std::string const xml_check
        = "python3 -c 'import sys, xml.etree.ElementTree as E; [E.parse(f) for f in sys.argv[1:]]' '" + full.string()
        + "' '" + shapes_only.string() + "'";
    if (!run(xml_check) || !run("rsvg-convert -o '" + (dir / (name + ".png")).string() + "' '" + full.string() + "'")
        || !run("rsvg-convert -o '" + theirs.string() + "' '" + shapes_only.string() + "'"))
        return false;

    auto reference = gui::png::read(theirs);
    if (!reference) {
        std::fprintf(stderr, "%s: the reference PNG does not read\n", name.c_str());
        return false;
    }
    // The reference sets the size for both images. The masks are compared by index, so they need
    // the same width and height.
    size_t const width = reference->width();
    size_t const height = reference->height();
    auto const box = drawing.bounds().value();
    // Derived from the image instead of assumed: a box 520 wide needs 552 units with its margins,
    // so an image of 1104 px would mean a scale of 2.
    float const scale = static_cast<float>(width) / ((box[2] - box[0]) + 2 * PAD);

    std::vector<Prim> prims;
    for (Element const& element : drawing.shown())
        excalidraw::paint(element, prims);
    gui::headless::Headless headless({ static_cast<float>(width), static_cast<float>(height) });
    headless.run(gui::RawInput {}, [&](gui::Context& ctx) {
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        // The corner of the bounds less the margin, matching the padding given to to_svg.
        ShapePainter shapes(painter, { box[0] - PAD, box[1] - PAD }, scale);
        for (Prim const& prim : prims)
            shapes.paint(prim, dark);
    });
    gui::ColorImage const image = headless.render();
    // Saved before measuring, so the picture is there to look at when the comparison fails.
    if (!gui::png::write(ours, image))
        return false;

    std::vector<bool> const a = ink(image);
    std::vector<bool> const b = ink(*reference);
    // Both directions are needed: the first finds ink only the toolkit drew, the second finds ink
    // it lacks.
    double const ours_near = covered(a, b, width, height);
    double const theirs_near = covered(b, a, width, height);
    bool const good = ours_near >= NEEDED && theirs_near >= NEEDED;
    std::printf("%-22s %4zux%-4zu ours near theirs %.4f, theirs near ours %.4f %s\n", name.c_str(), width, height,
        ours_near, theirs_near, good ? "ok" : "DIFFERENT");
    return good;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: paint_compare OUT_DIR\n");
        return 2;
    }
    fs::path const dir = argv[1];
    std::error_code error;
    // An existing directory is no error. If it can't be created, the run goes on and the first
    // write in compare reports failure.
    fs::create_directories(dir, error);
    std::pair<char const*, Drawing> const drawings[] = {
        { "shapes", shapes() },
        { "lines", lines() },
        { "words-and-pictures", words_and_pictures() },
    };
    bool all = true;
    for (auto const& [name, drawing] : drawings) {
        // The call stands left of &&, so the remaining drawings are still compared after one has
        // failed.
        for (bool dark : { false, true })
            all = compare(std::string(name) + (dark ? "-dark" : "-light"), drawing, dark, dir) && all;
    }
    return all ? 0 : 1;
}
