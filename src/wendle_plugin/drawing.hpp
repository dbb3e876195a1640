#pragma once
// Icons that plugins draw themselves: a few simple shapes in a 16 by 16 box,
// each of which may move. Plain values, checked against the limits that keep
// every drawn icon cheap to paint on every frame.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_plugin/animation/key.hpp"

namespace wendle_plugin::store {
struct Value;
}

namespace wendle_plugin::drawing {

/// A point in box units: x to the right, y downwards, the box from 0 to 16.
struct Point {
    float x = 0.0f;
    float y = 0.0f;
    constexpr bool operator==(Point const&) const = default;
};

namespace shape {
    struct Line {
        Point from;
        Point to;
    };
    struct Path {
        std::vector<Point> points;
        bool closed = false;
    };
    /// Always filled.
    struct Polygon {
        std::vector<Point> points;
    };
    struct Circle {
        Point center;
        float radius = 0.0f;
        bool fill = false;
    };
    /// `min` and `max` may come either way round; `corner` is the corner radius.
    struct Rect {
        Point min;
        Point max;
        float corner = 0.0f;
        bool fill = false;
    };
    /// Angles in radians; positive angles turn clockwise on screen.
    struct Arc {
        Point center;
        float radius = 0.0f;
        float start = 0.0f;
        float sweep = 0.0f;
    };
} // namespace shape

using Shape = std::variant<shape::Line, shape::Path, shape::Polygon, shape::Circle, shape::Rect, shape::Arc>;

/// The shape as diagnostics write it: `Circle { center: [8.0, 30.0], radius: 3.0, fill: false }`.
std::string debug_text(Shape const& shape);

namespace motions {
    /// Turns once a period about `origin`.
    struct Spin {
        Point origin;
    };
    /// Swings both ways about `origin`, `angle` radians at most.
    struct Sway {
        Point origin;
        float angle = 0.0f;
    };
    /// Grows and shrinks about `origin` by `amount` of its size at most.
    struct Pulse {
        Point origin;
        float amount = 0.0f;
    };
    /// Moves to `by` and back once a period.
    struct Bob {
        Point by;
    };
    /// Moves steadily to `by`, fading over the last 40% of each period, and jumps back.
    struct Drift {
        Point by;
    };
    /// Fades down to `low` at mid-period and back.
    struct Fade {
        float low = 0.0f;
    };
    /// Hidden for the last 12% of each period.
    struct Blink { };
} // namespace motions

struct Pose;

/// A motion that follows keyframe tracks, each optional, sampled at one local
/// time that repeats as `repeat` says over the tracks' common length.
struct Keys {
    /// About which the part turns and grows.
    Point origin { 8.0f, 8.0f };
    /// Offset.
    std::vector<animation::Key<animation::Point>> shift;
    /// Radians.
    std::vector<animation::Key<float>> turn;
    /// Scale factor.
    std::vector<animation::Key<float>> grow;
    /// Opacity, 0 to 1.
    std::vector<animation::Key<float>> alpha;
    /// The fraction of the outline drawn, 0 to 1.
    std::vector<animation::Key<float>> trace;
    animation::Repeat repeat = animation::Repeat::Loop;

    /// The largest of 0 and the times of the tracks' last keys: never read
    /// from what the script wrote, so it always matches the tracks.
    float period() const;
    /// Keys over all five tracks.
    std::size_t count() const;
    /// Where the part is `seconds` after the motion's delay ended.
    Pose pose(double seconds) const;
};

namespace motions {
    using Keys = drawing::Keys;
}

using MotionKind = std::variant<motions::Spin, motions::Sway, motions::Pulse, motions::Bob, motions::Drift,
    motions::Fade, motions::Blink, motions::Keys>;

/// How a part is placed at one moment: each point p goes to origin + (p -
/// origin) scaled by `grow` and turned by `turn`, plus `shift`; the part's
/// opacity is multiplied by `alpha`, and `trace` of its outline is drawn.
struct Pose {
    Point origin { 8.0f, 8.0f };
    Point shift;
    float turn = 0.0f;
    float grow = 1.0f;
    float alpha = 1.0f;
    float trace = 1.0f;

    /// The pose of a part that stands still.
    static constexpr Pose rest() { return {}; }
    constexpr bool operator==(Pose const&) const = default;
};

struct Motion {
    MotionKind kind;
    /// Seconds a cycle takes; for keyframes, their `period()`.
    float period = 1.0f;
    /// Seconds before the motion starts.
    float delay = 0.0f;

    /// Where the part is `seconds` after the drawing started: the rest pose
    /// until the delay has passed.
    Pose pose(double seconds) const;
};

struct Part {
    Shape shape;
    std::optional<Motion> motion {};
    /// Of the outline, in points at every size.
    float width = 1.4f;
};

inline constexpr std::size_t MAX_PARTS = 64;
inline constexpr std::size_t MAX_POINTS = 512;

/// Nothing when the parts fit the limits, else what is wrong, for the plugin's
/// author: too many parts or points, a width, coordinate or size outside the
/// box or not a number (naming the shape), or a motion that doesn't fit.
std::optional<std::string> check(std::vector<Part> const& parts);

/// Nothing when the motion may be played, else what is wrong with it, the
/// motion's limits named for the plugin's author.
std::optional<std::string> check_motion(Motion const& motion);

/// The motion as diagnostics write it:
/// `Motion { kind: Sway { origin: [8.0, 8.0], angle: 4.0 }, period: 2.0, delay: 0.0 }`.
std::string debug_text(Motion const& motion);

/// The shortest decimal that reads back as the same float, ".0" after whole
/// numbers; exponents below 1e-4 and from 1e16, as "1e-05", "1.5e+16".
void append_number(std::string& out, float value);

// Reading a drawing from a plugin's value. Each reader stops at the first
// fault, in the order the fields are listed, and gives its message.

/// What was read, or the author's message for the first fault.
template<typename T> using Read = tl::expected<T, std::string>;

/// A list of shape tables, read and then held to `check`.
Read<std::vector<Part>> from_value(store::Value const& value);
/// One shape table.
Read<Part> part(store::Value const& value);
/// The point under `key` of a table; none when it is missing or isn't a list
/// of exactly two numbers.
std::optional<Point> point(store::Value const& table, std::string_view key);
/// The "points" of a shape table of kind `kind`.
Read<std::vector<Point>> points(store::Value const& table, std::string_view kind);
/// A motion table; a keyframe one through `keys`.
Read<Motion> motion(store::Value const& value);
/// A keyframe motion table: only its own keys, its origin, repeat and tracks.
Read<Keys> keys(store::Value const& table);
/// One track of a number per key; `words` say what its values are ("an angle").
Read<std::vector<animation::Key<float>>> track(
    store::Value const& table, std::string_view name, std::string_view words);
/// The "shift" track, a point per key.
Read<std::vector<animation::Key<animation::Point>>> xy(store::Value const& table);

} // namespace wendle_plugin::drawing
