#pragma once

// One drawing element in memory. What we edit, paint and render is typed;
// every other key the element carried goes into `extra` and is written back
// unchanged, so drawings from other editors of the format keep what we do not
// understand (bindings, frames, links, image file ids, version counters).

#include "wendle_core/json.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::excalidraw {

/// The element type. The match on "type" is exact: "Text" is Other.
class Kind {
public:
    enum Tag : uint8_t { Rectangle, Diamond, Ellipse, Arrow, Line, Freedraw, Text, Image, Other };

    Kind(Tag tag = Rectangle)
        : m_tag(tag)
    {
    }

    /// The kind a "type" text names; any other text (the empty one included)
    /// is Other, kept as it is.
    static Kind from_type(std::string type);

    Tag tag() const { return m_tag; }
    /// The "type" text, Other's own included.
    std::string_view type() const;
    /// Arrows, lines and freehand strokes: their shape is a list of points.
    bool is_linear() const { return m_tag == Arrow || m_tag == Line || m_tag == Freedraw; }

    bool operator==(Kind const&) const = default;

private:
    Tag m_tag;
    std::string m_other;
};

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(Point const&) const = default;
};

/// [min x, min y, max x, max y] in drawing coordinates.
using Box = std::array<float, 4>;

/// The 32-bit seed an element with this id draws its wobble from: the low 32
/// bits of the id's FNV-1a hash.
uint32_t id_seed(std::string_view id);

/// 20 characters from the 62 letters and digits, made from the seed by the
/// MMIX generator; the same seed always gives the same id.
std::string id_from(uint64_t seed);

/// How many ids `new_id` has made in this process.
extern std::atomic<uint64_t> new_id_next;

/// A fresh id from the wall clock and the process-wide counter.
std::string new_id();
/// The id for a given time (nanoseconds since the Unix epoch) and counter value.
std::string new_id_at(uint64_t nanos, uint64_t counter);

struct Element {
    std::string id;
    Kind kind;
    float x = 0;
    float y = 0;
    /// May be negative.
    float width = 0;
    float height = 0;
    /// Rotation as stored (radians).
    float angle = 0;
    std::string stroke_color = "#1e1e1e";
    std::string background_color = "transparent";
    std::string fill_style = "solid";
    float stroke_width = 2;
    std::string stroke_style = "solid";
    float roughness = 1;
    /// Percent; 100 is opaque.
    float opacity = 100;
    uint32_t seed = 1;
    /// Offsets from (x, y): the shape of the linear kinds.
    std::vector<Point> points;
    /// "roundness" is present and not null; its value stays in `extra`.
    bool rounded = false;
    std::optional<std::string> start_arrowhead;
    std::optional<std::string> end_arrowhead;
    std::string text;
    float font_size = 20;
    uint32_t font_family = 1;
    std::string text_align = "left";
    /// The shape a label belongs to.
    std::optional<std::string> container_id;
    std::vector<std::string> group_ids;
    /// Deleted elements stay in the list and in the file.
    bool is_deleted = false;
    bool locked = false;
    /// Every key no field reads ("roundness" included), as read.
    json::Value extra = json::Value::object();

    /// A new element in the application's own style: a fresh id, its seed
    /// from that id, font family 5.
    static Element create(Kind kind, float x, float y, float width, float height);

    /// Reads an element leniently; none when the value is not an object or
    /// has no string "type". A value of the wrong type under a known key is
    /// dropped and the field keeps its default.
    static std::optional<Element> from_json(json::Value const& value);
    /// The same from the members of an element's object.
    static std::optional<Element> from_members(json::Members members);

    /// The element's object, with the keys a reader of the format expects
    /// added where missing.
    json::Value to_json() const;
    /// The same object as pretty text, its lines indented for `level`.
    void append_pretty(std::string& out, size_t level) const;

    /// Marks the element changed at `time` (milliseconds since the Unix
    /// epoch): "version" one up (2 when it was no unsigned integer), a
    /// "versionNonce" from the id and the new version, "updated".
    void touched(uint64_t time);

    /// Replaces the text and drops a kept "originalText", so writing fills
    /// it from the new text.
    void set_text(std::string new_text);

    /// The box of the unrotated element: its points for the linear kinds,
    /// else x, y, width and height with negative sizes turned around.
    Box bounds() const;

    bool operator==(Element const&) const = default;
};

} // namespace wendle_core::excalidraw
