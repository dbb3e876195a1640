/*
 * Writes a drawing as an SVG string in two passes over its shown elements. The first pass joins
 * their finite boxes into the picture's frame; the second paints each element into a reused list
 * of primitives and hands these to one Writer, which appends a tag for each primitive, or one for
 * each line of text. Numbers go straight into the output string through small formatting helpers.
 * Values that are not finite are stopped before their tag is begun, since SVG has no way to write
 * them and a half-written tag would spoil the document.
 */
#include "wendle_core/excalidraw/svg.hpp"
#include "wendle_core/excalidraw/paint.hpp"
#include "wendle_shared/escape.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace wendle_core::excalidraw {

namespace escape = wendle_shared::escape;

namespace {

    constexpr std::string_view EMPTY = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)";
    constexpr std::string_view PLACEHOLDER_GREY = "#868e96";

    // A plain function with one signature, so it can be passed to all_of by name; std::isfinite is
    // overloaded and can't be.
    bool finite_number(float value)
    {
        return std::isfinite(value);
    }

    bool finite_points(std::span<Point const> points)
    {
        return std::ranges::all_of(points, [](Point const& p) { return finite_number(p.x) && finite_number(p.y); });
    }

    /// The shortest text that reads back as the same float, without exponent.
    void plain(std::string& out, float value)
    {
        // Enough for any finite float in fixed form: the largest has 39 digits before the point,
        // and the smallest needs fewer than 50 characters.
        char buffer[64];
        auto const result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
        out.append(buffer, result.ptr);
    }

    /// Correctly rounded to `digits` decimals, as `std::to_chars` with that
    /// precision writes it. Drawings write hundreds of thousands of these, so the
    /// usual sizes take a short way: a float times 10 or 100 is exact in double
    /// precision, and rounding that to the nearest integer (ties to even) is the
    /// correctly rounded result.
    void fixed(std::string& out, float value, int digits)
    {
        // With one digit, 3.25 becomes 32.5, a tie that goes to the even 32 and is written "3.2".
        // Other digit counts also get 100 here, but the test below keeps them off the short way.
        double const scale = digits == 1 ? 10 : 100;
        double const scaled = static_cast<double>(value) * scale;
        // Below this bound a double holds every integer exactly, and the at most 16 digits, the
        // point and the sign fit the 24 bytes. A NaN fails the comparison and takes the long way.
        if ((digits == 1 || digits == 2) && std::abs(scaled) < 1e15) {
            auto whole = static_cast<uint64_t>(std::nearbyint(std::abs(scaled)));
            char buffer[24];
            // Digits come out lowest first, so the buffer is filled from its end. For 12.5 with
            // one digit, 125 gives '5', then the point, then '2' and '1'.
            char* end = std::end(buffer);
            char* at = end;
            for (int i = 0; i < digits; ++i) {
                *--at = static_cast<char>('0' + whole % 10);
                whole /= 10;
            }
            *--at = '.';
            // Runs at least once, so a value below 1 keeps its leading zero: 0.5 is "0.5", not
            // ".5".
            do {
                *--at = static_cast<char>('0' + whole % 10);
                whole /= 10;
            } while (whole != 0);
            // Taken from the value before rounding, so -0.04 with one digit is "-0.0", just as
            // std::to_chars writes it.
            if (std::signbit(value))
                *--at = '-';
            out.append(at, end);
            return;
        }
        char buffer[64];
        auto const result
            = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, digits);
        out.append(buffer, result.ptr);
    }

    void one(std::string& out, float value)
    {
        fixed(out, value, 1);
    }

    // Appends primitives to a string it only refers to, so that string must outlive it. One writer
    // serves a whole document, which lets all elements share the colour map.
    class Writer {
    public:
        Writer(std::string& out, bool dark)
            : m_out(out)
            , m_dark(dark)
        {
        }

        void write(Prim const& prim)
        {
            // Overload resolution picks the write_one for the held type, so a new kind of
            // primitive won't compile until it has its own.
            std::visit([this](auto const& value) { write_one(value); }, prim.value);
        }

    private:
        // The value goes in as it is: callers pass fixed words or text that is already escaped.
        void attribute(std::string_view name, std::string_view value)
        {
            m_out += ' ';
            m_out += name;
            m_out += "=\"";
            m_out += value;
            m_out += '"';
        }

        /// Drawings use few colours many times over: each is mapped once.
        void color(std::string_view name, std::string const& color)
        {
            // The key is the colour before mapping. That is enough because dark or light is fixed
            // for the writer's whole life. The stored text is already escaped, since a colour is
            // free text and might hold a quote.
            auto found = m_colors.find(color);
            if (found == m_colors.end()) {
                std::string const mapped = m_dark ? dark_color(color) : color;
                found = m_colors.emplace(color, escape::escaped(escape::xml_chars(mapped), escape::Form::Xml)).first;
            }
            attribute(name, found->second);
        }

        // The callback writes between the quotes directly into the output, so no temporary string
        // is made for each number.
        template<typename Number> void number(std::string_view name, Number write_number)
        {
            m_out += ' ';
            m_out += name;
            m_out += "=\"";
            write_number(m_out);
            m_out += '"';
        }

        void one_decimal(std::string_view name, float value)
        {
            number(name, [value](std::string& out) { one(out, value); });
        }

        void opacity(float alpha)
        {
            // Opacity runs over a small range, where one decimal would merge visibly different
            // values; lengths make do with one.
            number("opacity", [alpha](std::string& out) { fixed(out, alpha, 2); });
        }

        void write_one(Prim::Stroke const& line)
        {
            // One bad point drops the whole stroke, not just that point.
            if (!finite_points(line.path) || !finite_number(line.line_width) || !finite_number(line.alpha)
                || (line.dash && !(finite_number(line.dash->first) && finite_number(line.dash->second))))
                return;
            m_out += "<path d=\"";
            for (size_t i = 0; i < line.path.size(); ++i) {
                // Two points give "M1.0 2.0 L3.0 4.0": move to the first, then a line to each
                // later one.
                m_out += i == 0 ? "M" : " L";
                one(m_out, line.path[i].x);
                m_out += ' ';
                one(m_out, line.path[i].y);
            }
            m_out += '"';
            // SVG fills a path with black unless told otherwise, even an open one.
            attribute("fill", "none");
            color("stroke", line.color);
            one_decimal("stroke-width", line.line_width);
            attribute("stroke-linecap", "round");
            attribute("stroke-linejoin", "round");
            opacity(line.alpha);
            if (line.dash) {
                number("stroke-dasharray", [&](std::string& out) {
                    one(out, line.dash->first);
                    out += ' ';
                    one(out, line.dash->second);
                });
            }
            m_out += "/>";
        }

        void write_one(Prim::Fill const& fill)
        {
            if (!finite_points(fill.area) || !finite_number(fill.alpha))
                return;
            m_out += "<polygon";
            number("points", [&](std::string& out) {
                for (size_t i = 0; i < fill.area.size(); ++i) {
                    if (i != 0)
                        out += ' ';
                    one(out, fill.area[i].x);
                    out += ',';
                    one(out, fill.area[i].y);
                }
            });
            color("fill", fill.color);
            opacity(fill.alpha);
            m_out += "/>";
        }

        void write_one(Prim::Text const& text)
        {
            if (!finite_number(text.anchor.x) || !finite_number(text.anchor.y) || !finite_number(text.size)
                || !finite_number(text.alpha))
                return;
            // An alignment other than "right" or "center" counts as left.
            std::string_view const anchor = text.align == "right" ? "end" : text.align == "center" ? "middle" : "start";
            for (size_t j = 0; j < text.lines.size(); ++j) {
                // SVG places text by its baseline while the anchor is the top of the first line,
                // hence the extra 1. With the anchor at 100 and size 20, the baselines are 120,
                // 145 and 170.
                float const y = text.anchor.y + text.size * (1 + 1.25f * static_cast<float>(j));
                // Finite inputs can still overflow in the sum. Lines already written are complete
                // tags, so stopping here leaves the document well formed.
                if (!finite_number(y))
                    return;
                m_out += "<text";
                one_decimal("x", text.anchor.x);
                one_decimal("y", y);
                one_decimal("font-size", text.size);
                attribute("font-family", text.family == 3 ? "monospace" : "sans-serif");
                attribute("text-anchor", anchor);
                color("fill", text.color);
                opacity(text.alpha);
                m_out += '>';
                m_out += escape::escaped(escape::xml_chars(text.lines[j]), escape::Form::Xml);
                m_out += "</text>";
            }
        }

        void write_one(Prim::Image const& image)
        {
            // Box entries are left, top, right, bottom. The difference of two finite edges can
            // overflow, so the sizes are tested as well.
            float const width = image.rect[2] - image.rect[0];
            float const height = image.rect[3] - image.rect[1];
            if (!std::ranges::all_of(image.rect, finite_number) || !finite_number(width) || !finite_number(height))
                return;
            m_out += "<rect";
            one_decimal("x", image.rect[0]);
            one_decimal("y", image.rect[1]);
            one_decimal("width", width);
            one_decimal("height", height);
            attribute("fill", "none");
            // Only a dashed outline marks the picture's place. Its grey goes through the colour
            // map too, so it follows the dark setting.
            color("stroke", std::string(PLACEHOLDER_GREY));
            attribute("stroke-dasharray", "4 4");
            m_out += "/>";
        }

        std::string& m_out;
        bool m_dark;
        std::unordered_map<std::string, std::string> m_colors;
    };

    /// The box of the shown elements that paint anything: one whose own box is
    /// not finite_number paints nothing, so it must not stretch the picture either.
    std::optional<Box> painted_bounds(Drawing const& drawing)
    {
        // Stays empty when no element has a finite box, which the caller must tell apart from a
        // box of size zero.
        std::optional<Box> box;
        for (Element const& element : drawing.shown()) {
            Box const each = element.bounds();
            if (!std::ranges::all_of(each, finite_number))
                continue;
            if (!box) {
                box = each;
                continue;
            }
            (*box)[0] = std::min((*box)[0], each[0]);
            (*box)[1] = std::min((*box)[1], each[1]);
            (*box)[2] = std::max((*box)[2], each[2]);
            (*box)[3] = std::max((*box)[3], each[3]);
        }
        return box;
    }

} // namespace

std::string to_svg(Drawing const& drawing, bool dark, float pad)
{
    std::optional<Box> const box = painted_bounds(drawing);
    if (!box)
        return std::string(EMPTY);
    // A box from 10 to 110 with a pad of 5 gives a width of 110 and a left edge of 5.
    float const w = ((*box)[2] - (*box)[0]) + 2 * pad;
    float const h = ((*box)[3] - (*box)[1]) + 2 * pad;
    float const x0 = (*box)[0] - pad;
    float const y0 = (*box)[1] - pad;
    // The box is finite, but its size or the pad may not be.
    if (!finite_number(w) || !finite_number(h) || !finite_number(x0) || !finite_number(y0))
        return std::string(EMPTY);

    // Room for a typical hand-drawn element; pages not written stay untouched.
    std::string out;
    out.reserve(256 + drawing.elements.size() * 1536);
    out += R"(<svg xmlns="http://www.w3.org/2000/svg" width=")";
    // The outer size keeps full precision while the viewBox is rounded to tenths: a width of
    // 120.25 is written "120.25" here and "120.2" there.
    plain(out, w);
    out += R"(" height=")";
    plain(out, h);
    out += R"(" viewBox=")";
    one(out, x0);
    out += ' ';
    one(out, y0);
    out += ' ';
    one(out, w);
    out += ' ';
    one(out, h);
    out += "\">";

    // One element at a time keeps the primitives small and in cache.
    Writer writer(out, dark);
    std::vector<Prim> prims;
    for (Element const& element : drawing.shown()) {
        // paint only appends, so without this every element would be written again with each one
        // after it. Clearing keeps the capacity for the next element.
        prims.clear();
        paint(element, prims);
        for (Prim const& prim : prims)
            writer.write(prim);
    }
    out += "</svg>";
    return out;
}

} // namespace wendle_core::excalidraw
