#pragma once

// The hand-drawn look of drawing elements, as primitives any backend can
// draw: the drawing view paints them every frame, the SVG writer turns them
// into a picture. All wobble comes from a generator started from the
// element's seed on every call, so an element looks the same in every frame
// and on every computer.

#include "wendle_core/excalidraw/element.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wendle_core::excalidraw {

struct Prim {
    /// An open polyline.
    struct Stroke {
        std::vector<Point> path;
        std::string color;
        /// Dash length and gap length.
        std::optional<std::pair<float, float>> dash;
        float line_width = 1;
        float alpha = 1;
        bool operator==(Stroke const&) const = default;
    };
    /// A filled polygon.
    struct Fill {
        std::vector<Point> area;
        std::string color;
        float alpha = 1;
        bool operator==(Fill const&) const = default;
    };
    /// Lines of text; `anchor` is the x of the alignment edge and the y of
    /// the top of the first line.
    struct Text {
        std::vector<std::string> lines;
        std::string align;
        std::string color;
        Point anchor;
        float size = 20;
        uint32_t family = 1;
        float alpha = 1;
        bool operator==(Text const&) const = default;
    };
    /// Where a picture goes; the picture itself is the backend's business.
    struct Image {
        std::string file_id;
        Box rect {};
        float alpha = 1;
        bool operator==(Image const&) const = default;
    };

    std::variant<Stroke, Fill, Text, Image> value;

    bool operator==(Prim const&) const = default;
};

/// The generator behind every wobble: a 64-bit linear congruential state
/// (Knuth's MMIX constants) whose top 24 bits make each draw.
class Random {
public:
    explicit Random(uint64_t seed);

    /// A draw in [0, 1) with 24 significant bits.
    float next();
    /// A draw in [-1, 1).
    float next_signed() { return 2 * next() - 1; }

    uint64_t state() const { return m_state; }
    /// How many draws this state has given.
    uint64_t draws() const { return m_draws; }

private:
    uint64_t m_state;
    uint64_t m_draws = 0;
};

/// Appends the element's primitives; never clears `out`. An element whose
/// box, angle, stroke width or font size is not finite appends nothing.
void paint(Element const& element, std::vector<Prim>& out);
/// The same with the caller's random state, which it leaves after the
/// element's last draw.
void paint(Element const& element, Random& random, std::vector<Prim>& out);

/// A hand-drawn line from a to b: three points bowed and jittered by
/// `roughness` (eight draws), or just a and b when roughness is not above 0.
std::vector<Point> hand_line(Point a, Point b, Random& random, float roughness);

/// One stroke (two when the element's roughness is above 0) round the closed
/// polygon.
void hand_outline(std::span<Point const> polygon, Element const& element, Random& random, std::vector<Prim>& out);

/// The element's background inside the polygon: one fill when solid, else
/// hatch strokes.
void fill_area(std::span<Point const> polygon, Element const& element, Random& random, std::vector<Prim>& out);

/// A stroke in the element's colour, width, opacity and dash style.
Prim stroke(std::vector<Point> path, Element const& element);

/// The named arrowhead with its tip at `tip`, pointing away from `from`.
void arrowhead(std::string_view name, Point tip, Point from, Element const& element, std::vector<Prim>& out);

/// `count` points round the ellipse, starting at angle 0.
std::vector<Point> ellipse_points(float cx, float cy, float rx, float ry, size_t count);

/// The colour to show on a dark background: lightness turned round, hue
/// kept. Texts that are no "#" colour come back as they are.
std::string dark_color(std::string_view color);

/// Where `hash_look` feeds its bytes.
class LookHasher {
public:
    virtual ~LookHasher() = default;
    virtual void write(void const* data, size_t size) = 0;
};

/// A streaming 64-bit XXH3.
class Xxh3Hasher final : public LookHasher {
public:
    Xxh3Hasher();
    ~Xxh3Hasher() override;
    Xxh3Hasher(Xxh3Hasher const&) = delete;
    Xxh3Hasher& operator=(Xxh3Hasher const&) = delete;

    void write(void const* data, size_t size) override;
    uint64_t finish() const;

private:
    void* m_state;
};

/// Feeds everything that decides how the element looks, so a view can keep
/// its primitives while the hash of what it shows stays the same. Groups,
/// the lock and the kept keys are left out: they change nothing on screen.
void hash_look(Element const& element, LookHasher& hasher);
/// The bytes `hash_look` feeds, appended to `bytes`: hashing many elements'
/// looks at once costs no call an element field.
void append_look(Element const& element, std::string& bytes);

} // namespace wendle_core::excalidraw
