#include "wendle_plugin/drawing.hpp"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace wendle_plugin::drawing {

namespace {

    // A shape may reach this far beyond the box on every side.
    constexpr float LOW = -4.0f;
    constexpr float HIGH = 20.0f;
    constexpr float MAX_WIDTH = 20.0f;

    // The shortest decimal that reads back as the same float, whole numbers
    // with ".0", so that a message shows exactly the number that was refused.
    void append_number(std::string& out, float value)
    {
        char buffer[64];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
        out += text;
        if (std::isfinite(value) && text.find_first_of(".e") == std::string_view::npos)
            out += ".0";
    }

    void append_point(std::string& out, Point point)
    {
        out += '[';
        append_number(out, point.x);
        out += ", ";
        append_number(out, point.y);
        out += ']';
    }

    void append_points(std::string& out, std::vector<Point> const& points)
    {
        out += '[';
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0)
                out += ", ";
            append_point(out, points[i]);
        }
        out += ']';
    }

    // Writes `Name { field: value, ... }` from name/value pairs.
    class Record {
    public:
        Record(std::string& out, char const* name)
            : m_out(out)
        {
            m_out += name;
            m_out += " {";
        }
        ~Record() { m_out += " }"; }
        Record(Record const&) = delete;
        Record& operator=(Record const&) = delete;

        Record& number(char const* name, float value)
        {
            field(name);
            append_number(m_out, value);
            return *this;
        }
        Record& point(char const* name, Point value)
        {
            field(name);
            append_point(m_out, value);
            return *this;
        }
        Record& points(char const* name, std::vector<Point> const& value)
        {
            field(name);
            append_points(m_out, value);
            return *this;
        }
        Record& flag(char const* name, bool value)
        {
            field(name);
            m_out += value ? "true" : "false";
            return *this;
        }

    private:
        void field(char const* name)
        {
            m_out += m_first ? " " : ", ";
            m_first = false;
            m_out += name;
            m_out += ": ";
        }

        std::string& m_out;
        bool m_first = true;
    };

    bool within(float value, float low, float high)
    {
        // Not-a-number fails every comparison, so it is refused here too.
        return value >= low && value <= high;
    }

    bool in_box(Point point)
    {
        return within(point.x, LOW, HIGH) && within(point.y, LOW, HIGH);
    }

    bool all_in_box(std::vector<Point> const& points)
    {
        for (Point const& point : points) {
            if (!in_box(point))
                return false;
        }
        return true;
    }

    bool shape_fits(Shape const& shape)
    {
        return std::visit(
            [](auto const& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, shape::Line>)
                    return in_box(s.from) && in_box(s.to);
                else if constexpr (std::is_same_v<T, shape::Path>)
                    return s.points.size() >= 2 && all_in_box(s.points);
                else if constexpr (std::is_same_v<T, shape::Polygon>)
                    return s.points.size() >= 3 && all_in_box(s.points);
                else if constexpr (std::is_same_v<T, shape::Circle>)
                    return in_box(s.center) && within(s.radius, 0.0f, MAX_WIDTH);
                else if constexpr (std::is_same_v<T, shape::Rect>)
                    return in_box(s.min) && in_box(s.max) && within(s.corner, 0.0f, MAX_WIDTH);
                else
                    return in_box(s.center) && within(s.radius, 0.0f, MAX_WIDTH) && std::isfinite(s.start)
                        && std::isfinite(s.sweep);
            },
            shape);
    }

    std::size_t point_count(Shape const& shape)
    {
        if (auto const* path = std::get_if<shape::Path>(&shape))
            return path->points.size();
        if (auto const* polygon = std::get_if<shape::Polygon>(&shape))
            return polygon->points.size();
        return 2;
    }

} // namespace

std::string debug_text(Shape const& shape)
{
    std::string out;
    std::visit(
        [&out](auto const& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, shape::Line>)
                Record(out, "Line").point("from", s.from).point("to", s.to);
            else if constexpr (std::is_same_v<T, shape::Path>)
                Record(out, "Path").points("points", s.points).flag("closed", s.closed);
            else if constexpr (std::is_same_v<T, shape::Polygon>)
                Record(out, "Polygon").points("points", s.points);
            else if constexpr (std::is_same_v<T, shape::Circle>)
                Record(out, "Circle").point("center", s.center).number("radius", s.radius).flag("fill", s.fill);
            else if constexpr (std::is_same_v<T, shape::Rect>)
                Record(out, "Rect")
                    .point("min", s.min)
                    .point("max", s.max)
                    .number("corner", s.corner)
                    .flag("fill", s.fill);
            else
                Record(out, "Arc")
                    .point("center", s.center)
                    .number("radius", s.radius)
                    .number("start", s.start)
                    .number("sweep", s.sweep);
        },
        shape);
    return out;
}

Pose Motion::pose(double seconds) const
{
    double local = seconds - static_cast<double>(delay);
    if (!(local > 0.0))
        return Pose::rest();
    double cycles = local / static_cast<double>(period);
    double phase = cycles - std::floor(cycles);
    if (!std::isfinite(phase))
        return Pose::rest();
    float a = 6.2831855f * static_cast<float>(phase);
    Pose pose;
    std::visit(
        [&](auto const& kind) {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, motion::Spin>) {
                pose.origin = kind.origin;
                pose.turn = a;
            } else if constexpr (std::is_same_v<T, motion::Sway>) {
                pose.origin = kind.origin;
                pose.turn = std::sin(a) * kind.angle;
            } else if constexpr (std::is_same_v<T, motion::Pulse>) {
                pose.origin = kind.origin;
                pose.grow = 1.0f + std::sin(a) * kind.amount;
            } else if constexpr (std::is_same_v<T, motion::Bob>) {
                float reach = 0.5f - 0.5f * std::cos(a);
                pose.shift = { kind.by.x * reach, kind.by.y * reach };
            } else if constexpr (std::is_same_v<T, motion::Drift>) {
                float f = static_cast<float>(phase);
                pose.shift = { kind.by.x * f, kind.by.y * f };
                pose.alpha = f < 0.6f ? 1.0f : (1.0f - f) / 0.4f;
            } else if constexpr (std::is_same_v<T, motion::Fade>) {
                pose.alpha = (0.5f * std::cos(a) + 0.5f) * (1.0f - kind.low) + kind.low;
            } else {
                pose.alpha = phase < 0.88 ? 1.0f : 0.0f;
            }
        },
        kind);
    return pose;
}

std::optional<std::string> check(std::vector<Part> const& parts)
{
    if (parts.size() > MAX_PARTS)
        return "an icon has " + std::to_string(parts.size()) + " shapes; " + std::to_string(MAX_PARTS) + " at most";
    std::size_t points = 0;
    for (Part const& part : parts)
        points += point_count(part.shape);
    if (points > MAX_POINTS)
        return "an icon has " + std::to_string(points) + " points; " + std::to_string(MAX_POINTS) + " at most";
    for (Part const& part : parts) {
        if (!within(part.width, 0.0f, MAX_WIDTH) || !shape_fits(part.shape))
            return "a shape is outside the icon's 16 by 16 box, or isn't numbers: " + debug_text(part.shape);
        if (part.motion) {
            if (auto problem = check_motion(*part.motion))
                return problem;
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_motion(Motion const&)
{
    // The motions' own limits come with the reading of drawings from plugin
    // values; until then every motion plays.
    return std::nullopt;
}

} // namespace wendle_plugin::drawing
