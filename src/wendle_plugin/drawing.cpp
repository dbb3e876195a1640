/*
 * Reads icon drawings and their motions from script values, checks them against fixed limits,
 * writes them as debug text and works out how a moving part is posed at a given time. from_value
 * is the full path: each list item goes through part, which hands a motion on to motion and keys,
 * and the first failure returns its message at once. The readers look mainly at form; ranges,
 * point counts and key order are tested afterwards by check, over the finished list. Keys::pose
 * depends on that order, because its tracks are sampled by binary search.
 */
#include "wendle_plugin/drawing.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "wendle_plugin/store.hpp"

// Yields a reader's value, or returns its message from the enclosing reader.
#define WENDLE_DRAWING_TRY(expression)                                                                                 \
    __extension__({                                                                                                    \
        auto wendle_drawing_read_ = (expression);                                                                      \
        if (!wendle_drawing_read_)                                                                                     \
            return tl::unexpected(std::move(wendle_drawing_read_).error());                                            \
        std::move(*wendle_drawing_read_);                                                                              \
    })

namespace wendle_plugin::drawing {

namespace {

    // A shape may reach this far beyond the box on every side.
    constexpr float LOW = -4.0f;
    // The box runs from 0 to 16, so 4 units beyond its far side end at 20.
    constexpr float HIGH = 20.0f;
    // Bounds line widths, and also the radius of circles and arcs and the corner of rectangles.
    constexpr float MAX_WIDTH = 20.0f;

    // Coordinates go through append_number, so whole ones keep a decimal: 2 and 14.5 give [2.0,
    // 14.5].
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
        // Writes the opening at once; the fields follow as they are called. Record(out,
        // "Fade").number("low", 0.5f) gives Fade { low: 0.5 }.
        Record(std::string& out, char const* name)
            : m_out(out)
        {
            m_out += name;
            m_out += " {";
        }
        // The closing brace comes with destruction: at the end of the statement for a temporary,
        // at the end of its scope for a named record. Text appended to the string before then
        // lands inside the braces.
        ~Record() { m_out += " }"; }
        // A copy would write a second closing brace when it is destroyed.
        Record(Record const&) = delete;
        Record& operator=(Record const&) = delete;

        Record& number(char const* name, float value)
        {
            field(name);
            append_number(m_out, value);
            return *this;
        }
        // The value goes out without quotes, as suits the names of eases and repeats.
        Record& word(char const* name, std::string_view value)
        {
            field(name) += value;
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

        /// The field's name, for a value the caller appends itself.
        std::string& field(char const* name)
        {
            // The first field needs only a space after the brace; later ones are set off by a
            // comma.
            m_out += m_first ? " " : ", ";
            m_first = false;
            m_out += name;
            m_out += ": ";
            return m_out;
        }

    private:
        // The caller's string, which must outlive the record because the destructor still writes
        // to it.
        std::string& m_out;
        bool m_first = true;
    };

    // Both ends count as inside, so a radius of 0 and a width of exactly 20 pass.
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

    // Tells whether a shape's points and sizes are within the limits. A path needs two points and
    // a polygon three. The last branch is the arc, whose start and sweep may be any finite
    // numbers.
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

    // What a shape adds to the total that check holds against MAX_POINTS. Paths and polygons count
    // their lists, other shapes a flat 2: a circle and a path of five points make 7.
    std::size_t point_count(Shape const& shape)
    {
        if (auto const* path = std::get_if<shape::Path>(&shape))
            return path->points.size();
        if (auto const* polygon = std::get_if<shape::Polygon>(&shape))
            return polygon->points.size();
        return 2;
    }

    // Motion limits. Bounds are the 32-bit floats a script's numbers narrow
    // to, so a period written as 0.2 is exactly the shortest allowed.
    constexpr float SHORTEST_PERIOD = 0.2f;
    // In seconds; it bounds periods, delays and the times of keys alike.
    constexpr float LONGEST_TIME = 60.0f;
    // Pi in radians, as a 32-bit float. A script's pi narrows to this same float, so a sway of
    // exactly half a turn is allowed.
    constexpr float HALF_TURN = 3.1415927f;
    // Eight times HALF_TURN, the limit for a turn key in either direction.
    constexpr float FOUR_TURNS = 25.132742f;
    // One side of the box, in either direction along each axis.
    constexpr float FARTHEST_SHIFT = 16.0f;
    // Grow is a factor, 1 leaving the part at its own size and 4 being the most a key may ask for.
    constexpr float LARGEST_GROW = 4.0f;
    // Counts the keys of the five tracks together, not of each one.
    constexpr std::size_t MOST_KEYS = 64;

    // Offsets are measured from where the part stands, so the range is even around 0, unlike the
    // one for points in the box.
    bool offset_fits(float x, float y)
    {
        return within(x, -FARTHEST_SHIFT, FARTHEST_SHIFT) && within(y, -FARTHEST_SHIFT, FARTHEST_SHIFT);
    }

    // Requires times that start at 0 or later and don't go back, and values that `fits` accepts.
    // Times 0, 1, 1 pass, since equal ones are allowed; 0, 2, 1 fail at the third key. An empty
    // track passes.
    template<typename T, typename Fits> bool track_fits(std::vector<animation::Key<T>> const& track, Fits fits)
    {
        float before = 0.0f;
        for (animation::Key<T> const& key : track) {
            // Tracks are sampled by binary search, so their order is checked,
            // never repaired.
            if (!within(key.at, before, LONGEST_TIME) || !fits(key.value))
                return false;
            before = key.at;
        }
        return true;
    }

    // The key limit is shared: 40 keys in shift and 30 in turn make 70 and are refused, though
    // neither track alone is over 64.
    bool keys_fit(Keys const& keys)
    {
        std::size_t const count = keys.count();
        auto unit = [](float v) { return within(v, 0.0f, 1.0f); };
        return count >= 1 && count <= MOST_KEYS && in_box(keys.origin)
            && track_fits(keys.shift, [](animation::Point p) { return offset_fits(p.x, p.y); })
            && track_fits(keys.turn, [](float v) { return within(v, -FOUR_TURNS, FOUR_TURNS); })
            && track_fits(keys.grow, [](float v) { return within(v, 0.0f, LARGEST_GROW); })
            && track_fits(keys.alpha, unit) && track_fits(keys.trace, unit);
    }

    // Checks the fields particular to each kind; period and delay are left to check_motion. A
    // pulse's amount of at most 1 either way keeps its size factor between 0 and 2, so it can't
    // turn negative. Keys are handled by check_motion before it calls this, and the last branch
    // covers them for any other caller.
    bool kind_fits(MotionKind const& kind)
    {
        return std::visit(
            [](auto const& k) {
                using T = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<T, motions::Spin>)
                    return in_box(k.origin);
                else if constexpr (std::is_same_v<T, motions::Sway>)
                    return in_box(k.origin) && within(k.angle, -HALF_TURN, HALF_TURN);
                else if constexpr (std::is_same_v<T, motions::Pulse>)
                    return in_box(k.origin) && within(k.amount, -1.0f, 1.0f);
                else if constexpr (std::is_same_v<T, motions::Bob> || std::is_same_v<T, motions::Drift>)
                    return offset_fits(k.by.x, k.by.y);
                else if constexpr (std::is_same_v<T, motions::Fade>)
                    return within(k.low, 0.0f, 1.0f);
                else if constexpr (std::is_same_v<T, motions::Blink>)
                    return true;
                else
                    return keys_fit(k);
            },
            kind);
    }

    char const* repeat_name(animation::Repeat repeat)
    {
        switch (repeat) {
        case animation::Repeat::Once:
            return "Once";
        case animation::Repeat::Loop:
            return "Loop";
        case animation::Repeat::Bounce:
            return "Bounce";
        }
        // Reached only by a value that is none of the enumerators.
        return "Loop";
    }

    char const* ease_name(animation::Ease ease)
    {
        // Indexed by the Member value, so the order must follow Ease::Member. These are the names
        // for debug text, not the lower-case ones plugins write.
        constexpr std::array<char const*, 8> names { "Linear", "In", "Out", "InOut", "Smooth", "Back", "Spring",
            "Step" };
        return names[ease.member()];
    }

    void append_value(std::string& out, float value)
    {
        append_number(out, value);
    }
    // The animation code has a point type of its own; this overload converts it, so append_track
    // can write tracks of numbers and of points with the same code.
    void append_value(std::string& out, animation::Point value)
    {
        append_point(out, { value.x, value.y });
    }

    // Writes a track as a list of records, such as [Key { at: 0.0, value: 1.0, ease: Out }], and
    // an empty one as [].
    template<typename T> void append_track(std::string& out, std::vector<animation::Key<T>> const& track)
    {
        out += '[';
        for (std::size_t i = 0; i < track.size(); ++i) {
            if (i > 0)
                out += ", ";
            // Destroyed at the end of each pass, which closes its brace before the next key's
            // comma is written.
            Record key(out, "Key");
            key.number("at", track[i].at);
            append_value(key.field("value"), track[i].value);
            key.word("ease", ease_name(track[i].ease));
        }
        out += ']';
    }

    // Blink has no fields and is written as a bare word; the other kinds become records.
    void append_kind(std::string& out, MotionKind const& kind)
    {
        std::visit(
            [&out](auto const& k) {
                using T = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<T, motions::Spin>)
                    Record(out, "Spin").point("origin", k.origin);
                else if constexpr (std::is_same_v<T, motions::Sway>)
                    Record(out, "Sway").point("origin", k.origin).number("angle", k.angle);
                else if constexpr (std::is_same_v<T, motions::Pulse>)
                    Record(out, "Pulse").point("origin", k.origin).number("amount", k.amount);
                else if constexpr (std::is_same_v<T, motions::Bob>)
                    Record(out, "Bob").point("by", k.by);
                else if constexpr (std::is_same_v<T, motions::Drift>)
                    Record(out, "Drift").point("by", k.by);
                else if constexpr (std::is_same_v<T, motions::Fade>)
                    Record(out, "Fade").number("low", k.low);
                else if constexpr (std::is_same_v<T, motions::Blink>)
                    out += "Blink";
                else {
                    Record keys(out, "Keys");
                    keys.point("origin", k.origin);
                    // field returns the output string with the name already written, so the
                    // track's text lands right after it.
                    append_track(keys.field("shift"), k.shift);
                    append_track(keys.field("turn"), k.turn);
                    append_track(keys.field("grow"), k.grow);
                    append_track(keys.field("alpha"), k.alpha);
                    append_track(keys.field("trace"), k.trace);
                    keys.word("repeat", repeat_name(k.repeat));
                }
            },
            kind);
    }

    // Takes the last key for the latest, which holds only for a track in time order; 0 when it has
    // no keys.
    template<typename T> float last_time(std::vector<animation::Key<T>> const& track)
    {
        return track.empty() ? 0.0f : track.back().at;
    }

} // namespace

// Appends the shortest digits that read back as the same float, with at least one decimal in the
// plain form: 1 becomes 1.0, 0.1 becomes 0.1 and 0 becomes 0.0.
void append_number(std::string& out, float value)
{
    // Not-a-number and the infinities must leave before the parsing below, which relies on finding
    // an exponent in the text.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The shortest digits, then placed the way a message reads best: plain
    // for ordinary sizes, with an exponent for the very small and very large.
    char buffer[32];
    // A float needs at most 9 digits here; with a sign, a point and an exponent such as e-45 that
    // is 15 characters, so the buffer can't run out.
    auto const written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view const text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    std::size_t const e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    std::string_view const exponent_text = text.substr(e + 1);
    // from_chars takes a minus sign but not a plus, and to_chars writes e+03 for positive
    // exponents, so the plus is stepped over.
    std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
        exponent_text.data() + exponent_text.size(), exponent);
    // The sign is written now and dropped, so the code below places digits alone. Negative zero
    // keeps its sign and comes out as -0.0.
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    // The digits without their point; the exponent says where it goes back. 12.5 arrives as
    // 1.25e+01 and becomes the digits 125 with exponent 1.
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits += c;
    }
    // Plain form covers exponents from -4 to 15: 0.0001 stays as it is, while 0.00001 becomes
    // 1e-05 and 1e16 becomes 1e+16.
    if (exponent < -4 || exponent >= 16) {
        out += digits.front();
        // A single digit gets no point: 1e-05, but 1.5e-05. The append copies from the second
        // digit to the end.
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        int const size = exponent < 0 ? -exponent : exponent;
        // Pads the exponent to two digits, so 5 is written as 05.
        if (size < 10)
            out += '0';
        out += std::to_string(size);
        return;
    }
    if (exponent < 0) {
        // The zeros between the point and the first digit number one less than the exponent's
        // size: 0.0025 has exponent -3 and digits 25, so two zeros go in.
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    // How many digits stand before the point: exponent 0 means one, exponent 3 means four.
    std::size_t const whole = static_cast<std::size_t>(exponent) + 1;
    // No digits are left for after the point, so zeros fill up the whole part: 1200 has digits 12
    // and four places, giving 1200.0.
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
        return;
    }
    // The digits are split around the point: 125 with two whole places becomes 12.5.
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole);
}

// Puts the shape in the message when check refuses it. A line reads Line { from: [2.0, 2.0], to:
// [14.0, 14.0] }.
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

std::string debug_text(Motion const& motion)
{
    std::string out;
    Record record(out, "Motion");
    append_kind(record.field("kind"), motion.kind);
    record.number("period", motion.period).number("delay", motion.delay);
    return out;
}

// The time of the latest key in the five tracks, or 0 without keys. If shift ends at 1 s and alpha
// at 2 s, the period is 2 s and shift holds its last value through the second half.
float Keys::period() const
{
    return std::max({ 0.0f, last_time(shift), last_time(turn), last_time(grow), last_time(alpha), last_time(trace) });
}

std::size_t Keys::count() const
{
    return shift.size() + turn.size() + grow.size() + alpha.size() + trace.size();
}

// Samples the five tracks at one shared time, so they repeat together however long each is.
Pose Keys::pose(double seconds) const
{
    // With a period of 2 s, a time of 3 s is sampled at 2 when played once, at 1 when looping, and
    // at 1 on the way back when bouncing.
    float const u = animation::local_time(repeat, static_cast<double>(period()), seconds);
    Pose pose;
    pose.origin = origin;
    // A track without keys samples to none. Shift then stays as Pose starts it, and the lines
    // below fall back to no turn, full size, full alpha and full trace.
    if (auto at = animation::sample(shift, u))
        pose.shift = { at->x, at->y };
    pose.turn = animation::sample(turn, u).value_or(0.0f);
    pose.grow = animation::sample(grow, u).value_or(1.0f);
    pose.alpha = animation::sample(alpha, u).value_or(1.0f);
    pose.trace = animation::sample(trace, u).value_or(1.0f);
    return pose;
}

// The kinds other than Keys are functions of the phase, the fraction of the current period gone
// by, so a pose depends on the time alone and not on earlier calls.
Pose Motion::pose(double seconds) const
{
    // Subtracted in doubles, so short steps still count after the clock has run for a long time.
    double local = seconds - static_cast<double>(delay);
    // Written so that a time that isn't a number stands still too; before
    // the delay is over, and at its end, no key's values show yet.
    if (!(local > 0.0))
        return Pose::rest();
    // Keys take their period from their tracks, so this motion's own period isn't used for them.
    if (auto const* keys = std::get_if<motions::Keys>(&kind))
        return keys->pose(local);
    double cycles = local / static_cast<double>(period);
    // Keeps only the fraction of the cycle: 5 s into a period of 2 s is 2.5 cycles, a phase of
    // 0.5.
    double phase = cycles - std::floor(cycles);
    // A zero period or an infinite time makes cycles infinite, and infinity less infinity isn't a
    // number; the part then rests.
    if (!std::isfinite(phase))
        return Pose::rest();
    // The phase as an angle, one full turn of 2 pi per period.
    float a = 6.2831855f * static_cast<float>(phase);
    Pose pose;
    // Each branch sets only what its kind moves; the rest keeps the values Pose starts with. Keys
    // have already returned above, so they have no branch.
    std::visit(
        [&](auto const& k) {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, motions::Spin>) {
                pose.origin = k.origin;
                // The angle runs from 0 to a full turn, which looks the same as 0, so the wrap to
                // the next period doesn't show.
                pose.turn = a;
            } else if constexpr (std::is_same_v<T, motions::Sway>) {
                pose.origin = k.origin;
                // Starts at no turn, reaches the angle a quarter of the way in and its opposite at
                // three quarters.
                pose.turn = std::sin(a) * k.angle;
            } else if constexpr (std::is_same_v<T, motions::Pulse>) {
                pose.origin = k.origin;
                // An amount of 0.2 swells the part to 1.2 at a quarter of the period and shrinks
                // it to 0.8 at three quarters.
                pose.grow = 1.0f + std::sin(a) * k.amount;
            } else if constexpr (std::is_same_v<T, motions::Bob>) {
                // Goes from 0 to 1 at half the period and back, so the part reaches the whole of
                // `by` once and returns without a jump.
                float reach = 0.5f - 0.5f * std::cos(a);
                pose.shift = { k.by.x * reach, k.by.y * reach };
            } else if constexpr (std::is_same_v<T, motions::Drift>) {
                float f = static_cast<float>(phase);
                pose.shift = { k.by.x * f, k.by.y * f };
                // Fades over the last 40 percent of the period: at phase 0.8 the alpha is 0.2 /
                // 0.4, or 0.5. It nears 0 by the end, which hides the jump back to the start.
                pose.alpha = f < 0.6f ? 1.0f : (1.0f - f) / 0.4f;
            } else if constexpr (std::is_same_v<T, motions::Fade>) {
                // The cosine is scaled to 0..1 and then to low..1, so the part starts opaque and
                // is faintest at half the period. With low at 0.2, a quarter of the way in gives
                // 0.5 * 0.8 + 0.2 = 0.6.
                pose.alpha = (0.5f * std::cos(a) + 0.5f) * (1.0f - k.low) + k.low;
            } else if constexpr (std::is_same_v<T, motions::Blink>) {
                // Shown for the first 88 percent of each period: with 1 s, it is hidden for the
                // last 0.12 s.
                pose.alpha = phase < 0.88 ? 1.0f : 0.0f;
            }
        },
        kind);
    return pose;
}

// Returns the first problem as a message, or none when the drawing fits. The number of parts is
// tested first, so the loops after it run over at most MAX_PARTS parts.
std::optional<std::string> check(std::vector<Part> const& parts)
{
    if (parts.size() > MAX_PARTS)
        return "an icon has " + std::to_string(parts.size()) + " shapes; " + std::to_string(MAX_PARTS) + " at most";
    // The point limit is for the icon as a whole, so the points of its shapes are added up before
    // any one shape is looked at.
    std::size_t points = 0;
    for (Part const& part : parts)
        points += point_count(part.shape);
    if (points > MAX_POINTS)
        return "an icon has " + std::to_string(points) + " points; " + std::to_string(MAX_POINTS) + " at most";
    for (Part const& part : parts) {
        // The width is tested with the shape and leads to the same message.
        if (!within(part.width, 0.0f, MAX_WIDTH) || !shape_fits(part.shape))
            return "a shape is outside the icon's 16 by 16 box, or isn't numbers: " + debug_text(part.shape);
        if (part.motion) {
            if (auto problem = check_motion(*part.motion))
                return problem;
        }
    }
    return std::nullopt;
}

// None means the motion fits. Keys have a branch of their own because their period comes from the
// tracks and their limits need a different message.
std::optional<std::string> check_motion(Motion const& motion)
{
    if (auto const* keys = std::get_if<motions::Keys>(&motion.kind)) {
        // period() trusts the time order that only keys_fit goes on to test, so its result counts
        // only when both hold. The lower bound also refuses keys that all sit at time 0.
        if (within(keys->period(), SHORTEST_PERIOD, LONGEST_TIME) && within(motion.delay, 0.0f, LONGEST_TIME)
            && keys_fit(*keys))
            return std::nullopt;
        return "a shape's keys don't fit: " + std::to_string(MOST_KEYS)
            + " at most, each track's in time order within 60 seconds and running at least 0.2 in all, its origin in "
              "the box, shift within 16, grow 0 to 4, alpha and trace 0 to 1, a delay up to 60";
    }
    if (within(motion.period, SHORTEST_PERIOD, LONGEST_TIME) && within(motion.delay, 0.0f, LONGEST_TIME)
        && kind_fits(motion.kind))
        return std::nullopt;
    return "a shape's motion doesn't fit: " + debug_text(motion)
        + " (a period from 0.2 to 60 seconds, a delay up to 60, its origin in the box)";
}

namespace {

    using store::Value;

    std::string named_in_quotes(std::string_view text)
    {
        return "\u201C" + std::string(text) + "\u201D";
    }

    // Integers go through a 64-bit float first, so a huge one narrows the way
    // the same number written as a float would.
    std::optional<float> number_in(Value const& value)
    {
        if (auto const* i = std::get_if<std::int64_t>(&value.value))
            return static_cast<float>(static_cast<double>(*i));
        if (auto const* x = std::get_if<double>(&value.value))
            return static_cast<float>(*x);
        return std::nullopt;
    }

    // An absent key and a value that isn't a number both give none. Fields::number turns either
    // into a message, while optional fields such as width and delay take their default.
    std::optional<float> number_at(Value const& table, std::string_view key)
    {
        Value const* found = table.at(std::string(key));
        return found ? number_in(*found) : std::nullopt;
    }

    // Accepts a list of exactly two numbers, whole or not; [1, 2, 3] and [1, "2"] give none.
    std::optional<Point> point_in(Value const& value)
    {
        auto const* list = std::get_if<Value::List>(&value.value);
        if (!list || list->size() != 2)
            return std::nullopt;
        std::optional<float> x = number_in((*list)[0]);
        std::optional<float> y = number_in((*list)[1]);
        if (!x || !y)
            return std::nullopt;
        return Point { *x, *y };
    }

    std::string needs_point(std::string_view kind, std::string_view key)
    {
        return "a " + std::string(kind) + " needs its " + std::string(key) + ", as [x, y]";
    }

    std::string needs_number(std::string_view kind, std::string_view key)
    {
        return "a " + std::string(kind) + " needs its " + std::string(key) + ", a number";
    }

    // A shape's or motion's fields, read in order, each failing with the
    // message that names its kind.
    class Fields {
    public:
        // Keeps a reference to the table and a view of the kind's text, so both must outlive it.
        Fields(Value const& table, std::string_view kind)
            : m_table(table)
            , m_kind(kind)
        {
        }
        Read<Point> point(std::string_view key) const
        {
            // Qualified because the member function's own name would hide the free function that
            // does the reading.
            if (std::optional<Point> found = drawing::point(m_table, key))
                return *found;
            return tl::unexpected(needs_point(m_kind, key));
        }
        Read<float> number(std::string_view key) const
        {
            if (std::optional<float> found = number_at(m_table, key))
                return *found;
            return tl::unexpected(needs_number(m_kind, key));
        }

    private:
        Value const& m_table;
        std::string_view m_kind;
    };

    // The names a keys motion may carry; keys refuses others. A new track must be added here as
    // well as read there, or scripts using it are turned away. Kind and delay are listed because
    // motion reads them from the same table.
    constexpr std::array<std::string_view, 9> KEYS_FIELDS { "kind", "delay", "origin", "repeat", "shift", "turn",
        "grow", "alpha", "trace" };

    // With turn and "an angle" this gives: keys' turn is a list of [time, an angle] or [time, an
    // angle, ease].
    std::string track_form(std::string_view name, std::string_view words)
    {
        std::string const w(words);
        return "keys' " + std::string(name) + " is a list of [time, " + w + "] or [time, " + w + ", ease]";
    }

    // One track's keys: [time, value] or [time, value, ease], read with
    // `value_of` for the second item.
    template<typename T, typename ValueOf>
    Read<std::vector<animation::Key<T>>> read_track(
        Value const& table, std::string_view name, std::string_view words, ValueOf value_of)
    {
        // Stays empty when the table lacks the track: leaving one out is no error, and Keys::pose
        // then uses its neutral value.
        std::vector<animation::Key<T>> keys;
        Value const* found = table.at(std::string(name));
        if (!found)
            return keys;
        auto const* list = std::get_if<Value::List>(&found->value);
        if (!list)
            return tl::unexpected(track_form(name, words));
        keys.reserve(list->size());
        for (Value const& item : *list) {
            auto const* parts = std::get_if<Value::List>(&item.value);
            if (!parts || parts->size() < 2 || parts->size() > 3)
                return tl::unexpected(track_form(name, words));
            // Only the form is settled here; whether times are in order and values in range is
            // left to keys_fit.
            std::optional<float> at = number_in((*parts)[0]);
            std::optional<T> value = value_of((*parts)[1]);
            if (!at || !value)
                return tl::unexpected(track_form(name, words));
            // A key of two items eases with Out, the same default that Key itself has.
            animation::Key<T> key { *at, *value, animation::Ease::Out };
            if (parts->size() == 3) {
                // If as_str yields nothing for the third item, the message is the one for an
                // unknown ease, with nothing between its quotes.
                std::optional<std::string_view> written = (*parts)[2].as_str();
                std::optional<animation::Ease> ease = written ? animation::Ease::named(*written) : std::nullopt;
                if (!ease)
                    return tl::unexpected("there's no ease called " + named_in_quotes(written.value_or("")) + ": "
                        + animation::Ease::names());
                key.ease = *ease;
            }
            keys.push_back(key);
        }
        return keys;
    }

} // namespace

std::optional<Point> point(Value const& table, std::string_view key)
{
    Value const* found = table.at(std::string(key));
    return found ? point_in(*found) : std::nullopt;
}

// Reads the whole list or fails at the first item that isn't a pair. An empty list is read without
// complaint here; shape_fits later asks for two points in a path and three in a polygon.
Read<std::vector<Point>> points(Value const& table, std::string_view kind)
{
    Value const* found = table.at("points");
    auto const* list = found ? std::get_if<Value::List>(&found->value) : nullptr;
    if (!list)
        return tl::unexpected("a " + std::string(kind) + " needs its points: [[x, y], \u2026]");
    std::vector<Point> out;
    out.reserve(list->size());
    for (Value const& item : *list) {
        std::optional<Point> p = point_in(item);
        if (!p)
            return tl::unexpected("a " + std::string(kind) + "'s points are [x, y] pairs");
        out.push_back(*p);
    }
    return out;
}

// `words` describes the value in error messages and has no part in the reading.
Read<std::vector<animation::Key<float>>> track(Value const& table, std::string_view name, std::string_view words)
{
    return read_track<float>(table, name, words, number_in);
}

// Reads the shift track, the one whose values are pairs, and converts each to the animation code's
// point type.
Read<std::vector<animation::Key<animation::Point>>> xy(Value const& table)
{
    return read_track<animation::Point>(
        table, "shift", "[x, y]", [](Value const& v) -> std::optional<animation::Point> {
            if (std::optional<Point> p = point_in(v))
                return animation::Point { p->x, p->y };
            return std::nullopt;
        });
}

Read<Keys> keys(Value const& table)
{
    Keys out;
    // Unknown names are refused before any track is read. Otherwise a misspelt one, such as
    // "trun", would pass for a track left out and its keys would vanish without a message.
    if (auto const* entries = std::get_if<Value::Table>(&table.value)) {
        for (auto const& [key, _] : *entries) {
            if (std::find(KEYS_FIELDS.begin(), KEYS_FIELDS.end(), key) == KEYS_FIELDS.end())
                return tl::unexpected(
                    "keys have no track called " + named_in_quotes(key) + ": shift, turn, grow, alpha, trace");
        }
    }
    // Presence is asked first because point gives none both for a missing origin, which keeps the
    // default in Keys, and for a malformed one, which is an error.
    if (table.at("origin")) {
        std::optional<Point> origin = point(table, "origin");
        if (!origin)
            return tl::unexpected(std::string("keys' origin is [x, y]"));
        out.origin = *origin;
    }
    if (Value const* repeat = table.at("repeat")) {
        std::optional<std::string_view> word = repeat->as_str();
        // An empty optional equals none of the three words, so a repeat that yields no text ends
        // in the message below too.
        if (word == "once")
            out.repeat = animation::Repeat::Once;
        else if (word == "loop")
            out.repeat = animation::Repeat::Loop;
        else if (word == "bounce")
            out.repeat = animation::Repeat::Bounce;
        else
            return tl::unexpected(std::string("keys repeat \u201Conce\u201D, \u201Cloop\u201D or \u201Cbounce\u201D"));
    }
    // WENDLE_DRAWING_TRY returns from this function at the first track that fails, so with several
    // bad tracks the message is about the earliest in this order.
    out.shift = WENDLE_DRAWING_TRY(xy(table));
    out.turn = WENDLE_DRAWING_TRY(track(table, "turn", "an angle"));
    out.grow = WENDLE_DRAWING_TRY(track(table, "grow", "a size"));
    out.alpha = WENDLE_DRAWING_TRY(track(table, "alpha", "0 to 1"));
    out.trace = WENDLE_DRAWING_TRY(track(table, "trace", "0 to 1"));
    return out;
}

// Reads the kind first, since it decides which other fields are needed. Limits are not tested here
// but in check_motion.
Read<Motion> motion(Value const& value)
{
    if (!std::holds_alternative<Value::Table>(value.value))
        return tl::unexpected(std::string("a shape's motion is an object, like canvas::spin([8, 8], 12)"));
    std::optional<std::string_view> kind = value.at("kind") ? value.at("kind")->as_str() : std::nullopt;
    if (!kind)
        return tl::unexpected(std::string("a motion needs its kind"));
    Fields const fields(value, *kind);
    // Blink needs no fields, so it can fill the kind until a branch below replaces it.
    Motion out { motions::Blink {} };
    if (*kind == "spin")
        out.kind = motions::Spin { WENDLE_DRAWING_TRY(fields.point("origin")) };
    else if (*kind == "sway") {
        // Read in a statement of its own, ahead of the angle, so a sway lacking both is told about
        // its origin.
        Point origin = WENDLE_DRAWING_TRY(fields.point("origin"));
        out.kind = motions::Sway { origin, WENDLE_DRAWING_TRY(fields.number("angle")) };
    } else if (*kind == "pulse") {
        Point origin = WENDLE_DRAWING_TRY(fields.point("origin"));
        out.kind = motions::Pulse { origin, WENDLE_DRAWING_TRY(fields.number("amount")) };
    } else if (*kind == "bob")
        out.kind = motions::Bob { WENDLE_DRAWING_TRY(fields.point("by")) };
    else if (*kind == "drift")
        out.kind = motions::Drift { WENDLE_DRAWING_TRY(fields.point("by")) };
    else if (*kind == "fade")
        out.kind = motions::Fade { WENDLE_DRAWING_TRY(fields.number("low")) };
    else if (*kind == "blink")
        out.kind = motions::Blink {};
    else if (*kind == "keys")
        out.kind = WENDLE_DRAWING_TRY(keys(value));
    else
        return tl::unexpected("there's no motion called " + named_in_quotes(*kind)
            + ": spin, sway, pulse, bob, drift, fade, blink or keys");
    out.delay = number_at(value, "delay").value_or(0.0f);
    // For keys the period is the time of their latest key; a script can't write one, because
    // "period" isn't in KEYS_FIELDS. The other kinds must give theirs.
    if (auto const* k = std::get_if<motions::Keys>(&out.kind))
        out.period = k->period();
    else
        out.period = WENDLE_DRAWING_TRY(fields.number("period"));
    return out;
}

// Reads one shape with its width and optional motion. Some words share a shape and differ only in
// filling: a dot is a filled circle, and a fill_rect a filled rect.
Read<Part> part(Value const& value)
{
    if (!std::holds_alternative<Value::Table>(value.value))
        return tl::unexpected(std::string("a shape is an object, like canvas::line([2, 2], [14, 14])"));
    std::optional<std::string_view> kind = value.at("kind") ? value.at("kind")->as_str() : std::nullopt;
    if (!kind)
        return tl::unexpected(std::string("a shape needs its kind"));
    // Read for every kind, kept only by rectangles.
    float const corner = number_at(value, "corner").value_or(0.0f);
    Fields const fields(value, *kind);
    // An empty line holds the place until the kind's branch sets the real shape; an unknown kind
    // returns before it could be used.
    Part out { shape::Line {} };
    if (*kind == "line") {
        Point from = WENDLE_DRAWING_TRY(fields.point("from"));
        out.shape = shape::Line { from, WENDLE_DRAWING_TRY(fields.point("to")) };
    } else if (*kind == "path") {
        std::vector<Point> list = WENDLE_DRAWING_TRY(points(value, *kind));
        Value const* closed = value.at("closed");
        // A path is closed only by a real true; a missing flag or one of another type leaves it
        // open.
        bool const is_closed = closed && std::holds_alternative<bool>(closed->value) && std::get<bool>(closed->value);
        out.shape = shape::Path { std::move(list), is_closed };
    } else if (*kind == "polygon") {
        out.shape = shape::Polygon { WENDLE_DRAWING_TRY(points(value, *kind)) };
    } else if (*kind == "circle" || *kind == "dot") {
        Point center = WENDLE_DRAWING_TRY(fields.point("center"));
        out.shape = shape::Circle { center, WENDLE_DRAWING_TRY(fields.number("radius")), *kind == "dot" };
    } else if (*kind == "rect" || *kind == "fill_rect") {
        Point min = WENDLE_DRAWING_TRY(fields.point("min"));
        Point max = WENDLE_DRAWING_TRY(fields.point("max"));
        out.shape = shape::Rect { min, max, corner, *kind == "fill_rect" };
    } else if (*kind == "arc") {
        Point center = WENDLE_DRAWING_TRY(fields.point("center"));
        float radius = WENDLE_DRAWING_TRY(fields.number("radius"));
        float start = WENDLE_DRAWING_TRY(fields.number("start"));
        out.shape = shape::Arc { center, radius, start, WENDLE_DRAWING_TRY(fields.number("sweep")) };
    } else {
        return tl::unexpected("there's no shape called " + named_in_quotes(*kind));
    }
    // Applies to shapes of every kind; 1.4 stands in when no number is written, while a written 0
    // is kept.
    out.width = number_at(value, "width").value_or(1.4f);
    if (Value const* moving = value.at("motion"))
        out.motion = WENDLE_DRAWING_TRY(motion(*moving));
    return out;
}

// Returns the parts in list order, or the message of the first one that can't be read. An empty
// list gives a drawing without parts.
Read<std::vector<Part>> from_value(Value const& value)
{
    auto const* list = std::get_if<Value::List>(&value.value);
    if (!list)
        return tl::unexpected(std::string("a drawing is a list of shapes"));
    std::vector<Part> parts;
    parts.reserve(list->size());
    for (Value const& item : *list)
        parts.push_back(WENDLE_DRAWING_TRY(part(item)));
    // Runs once all parts are read, because the limits on shapes and points are for the whole
    // icon. Callers get parts only if they passed.
    if (std::optional<std::string> problem = check(parts))
        return tl::unexpected(std::move(*problem));
    return parts;
}

} // namespace wendle_plugin::drawing
