#pragma once
// Icons that plugins draw themselves: a few simple shapes in a 16 by 16 box,
// each of which may move. Plain values, checked against the limits that keep
// every drawn icon cheap to paint on every frame.

#include <optional>
#include <string>
#include <variant>
#include <vector>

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

namespace motion {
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
} // namespace motion

using MotionKind
    = std::variant<motion::Spin, motion::Sway, motion::Pulse, motion::Bob, motion::Drift, motion::Fade, motion::Blink>;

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
    /// Seconds a cycle takes.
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

/// Nothing when the motion may be played, else what is wrong with it.
std::optional<std::string> check_motion(Motion const& motion);

} // namespace wendle_plugin::drawing
