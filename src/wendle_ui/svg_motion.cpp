/*
 * Turns an animated SVG into a series of still SVG texts by editing the source rather than drawing
 * it. Animation elements are read into records holding byte offsets into the text, a common
 * duration and frame count are planned from them, and for each frame time the current values are
 * written into the target tags while the animation elements are cut out. The offsets tie the
 * records to one text, so a frame must be built from the very text that was parsed. An animation
 * that can't be read is left out and stays in the text as it was.
 */
#include "wendle_ui/svg_motion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <utility>

#include <fmt/format.h>

#include "wendle_shared/escape.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_ui::svg_motion {

namespace {

    // Counted before nested animations are dropped, so fewer may be kept.
    constexpr std::size_t MOST_ANIMATIONS = 64;
    // Bounds in seconds for the planned duration, whatever the animations ask for.
    constexpr double SHORTEST = 0.05;
    constexpr double LONGEST = 8.0;
    // The loop period in hundredths of a second never grows past LONGEST.
    constexpr std::uint64_t LONGEST_PERIOD = 800;

    bool motion_space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    // Returns trimmed views into `text`, at least one even for empty input. Empty pieces are kept:
    // "0;10;" gives "0", "10" and "", and callers decide what an empty one means.
    std::vector<std::string_view> split(std::string_view text, char at)
    {
        std::vector<std::string_view> pieces;
        for (;;) {
            std::size_t const cut = text.find(at);
            pieces.push_back(wendle_shared::utf8::trim(text.substr(0, cut)));
            if (cut == std::string_view::npos)
                return pieces;
            text.remove_prefix(cut + 1);
        }
    }

    // Keeps a missing attribute apart from an empty one. The view points into the element, so the
    // document must outlive it.
    std::optional<std::string_view> value_of(Element const& element, std::string_view local)
    {
        Attribute const* attribute = element.attribute(local);
        if (!attribute)
            return std::nullopt;
        return std::string_view(attribute->value);
    }

    // The first element wins when an id is repeated. An element without an id never matches, not
    // even an empty one.
    std::optional<std::size_t> element_with_id(Document const& document, std::string_view id)
    {
        for (std::size_t i = 0; i < document.elements.size(); ++i) {
            if (value_of(document.elements[i], "id") == id)
                return i;
        }
        return std::nullopt;
    }

    // Lists the values to step through, and never returns an empty list, which value_at relies on.
    // `values` wins over the rest; then `to`, with a start before it if one is known; then `from`
    // with `by`, where the second value is their sum. A lone `to` without a start gives a single
    // constant value.
    std::optional<std::vector<std::string>> value_texts(
        Element const& element, Kind kind, std::optional<Anim::Base> const& base)
    {
        std::vector<std::string> texts;
        if (std::optional<std::string_view> values = value_of(element, "values")) {
            for (std::string_view piece : split(*values, ';')) {
                if (!piece.empty())
                    texts.emplace_back(piece);
            }
            if (texts.empty())
                return std::nullopt;
            return texts;
        }
        std::optional<std::string_view> from = value_of(element, "from");
        std::optional<std::string_view> const to = value_of(element, "to");
        std::optional<std::string_view> const by = value_of(element, "by");
        // Only a plain animate starts from the attribute's own value. A transform's base is a
        // whole list such as "rotate(10)", while its value texts are bare arguments that value_at
        // wraps later.
        if (!from && kind == Kind::Animate && base)
            from = base->value;
        if (to) {
            if (kind != Kind::Set && from)
                texts.emplace_back(*from);
            texts.emplace_back(*to);
            return texts;
        }
        if (!from || !by)
            return std::nullopt;
        std::optional<std::string> sum = add(*from, *by);
        if (!sum)
            return std::nullopt;
        texts.emplace_back(*from);
        texts.push_back(std::move(*sum));
        return texts;
    }

    // Any flaw, be it an unreadable time, a falling one or a count that differs from the values,
    // gives none. The animation is still kept, with its values spread evenly.
    std::optional<std::vector<double>> key_times(Element const& element, std::size_t count)
    {
        std::optional<std::string_view> const text = value_of(element, "keyTimes");
        if (!text)
            return std::nullopt;
        std::vector<double> times;
        for (std::string_view piece : split(*text, ';')) {
            std::optional<double> const time = decimal(piece);
            if (!time || (!times.empty() && *time < times.back()))
                return std::nullopt;
            times.push_back(*time);
        }
        if (times.size() != count)
            return std::nullopt;
        return times;
    }

    // The position within the current repeat: 2.25 gives 0.25, and a whole number gives 0.
    double fraction(double x)
    {
        return x - std::floor(x);
    }

    // A name a missing attribute can be written under without breaking the
    // start tag it goes into.
    bool plain_name(std::string_view name)
    {
        auto const letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
        if (name.empty() || !letter(name.front()))
            return false;
        return std::all_of(name.begin(), name.end(),
            [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; });
    }

    // The index of the last key time at or before `progress`, 0 when none.
    std::size_t key_index(std::vector<double> const& times, double progress)
    {
        // With equal times the last one wins: for 0, 0.5, 0.5, 1 and a progress of 0.5 the result
        // is 2, so the value jumps at that moment.
        std::size_t found = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (times[i] <= progress)
                found = i;
        }
        return found;
    }

    // Rounds down and holds the result within 0 to `most`: with `most` 4, 2.7 gives 2 and 9 gives
    // 4. The limit is tested before the cast because casting a double too large for the type is
    // undefined; the negated test sends NaN to 0.
    std::size_t floor_index(double x, std::size_t most)
    {
        if (!(x > 0.0))
            return 0;
        return x >= static_cast<double>(most) ? most : std::min(static_cast<std::size_t>(x), most);
    }

    // The value of one animation at `seconds`; none when it has no effect.
    std::optional<std::string> value_at(Anim const& a, double seconds)
    {
        if (a.start > seconds)
            return std::nullopt;
        // How long the animation runs in all. An endless repeat or a set without a duration makes
        // it infinite, so the end is never reached.
        double const active = a.repeats ? *a.repeats * a.simple_dur : std::numeric_limits<double>::infinity();
        double const local = seconds - a.start;
        double progress = 0.0;
        if (local >= active) {
            if (!a.frozen)
                return std::nullopt;
            // A frozen animation holds the point where it stopped: 2.5 repeats stop at 0.5. A
            // whole count gives 0, which would show the first value, so it is turned into 1 for
            // the last.
            progress = fraction(a.repeats.value_or(1.0));
            if (progress == 0.0)
                progress = 1.0;
        } else if (std::isfinite(a.simple_dur)) {
            // With a start of 1 and a duration of 2, second 4.5 is 3.5 in, or 1.75 rounds, so the
            // progress is 0.75.
            progress = fraction(local / a.simple_dur);
        }
        std::vector<std::string> const& values = a.value_texts;
        std::size_t const n = values.size();
        std::string value;
        if (n == 1) {
            value = values.front();
        } else if (a.discrete) {
            // Without key times each value holds an equal share: with 4 values, 0.6 gives 2.4 and
            // so index 2. A progress of 1 would give 4 and is held at 3.
            std::size_t const index = a.key_times ? key_index(*a.key_times, progress)
                                                  : floor_index(progress * static_cast<double>(n), n - 1);
            value = values[index];
        } else {
            // At least two values are left here, so n - 2 can't wrap. Capping k there keeps k + 1
            // in range, and at a progress of 1 the blend ends fully on the last value.
            std::size_t k = 0;
            double f = 0.0;
            if (a.key_times) {
                std::vector<double> const& times = *a.key_times;
                k = std::min(key_index(times, progress), n - 2);
                // For times 0, 0.2, 1 and a progress of 0.6, k is 1 and f is 0.4 / 0.8 = 0.5. The
                // tiny floor avoids dividing by zero between equal times, and the clamp covers
                // progress outside the listed times.
                f = std::clamp((progress - times[k]) / std::max(times[k + 1] - times[k], 1e-9), 0.0, 1.0);
            } else {
                // With 3 values a progress of 0.75 lies 1.5 steps along, halfway between the
                // second and the third.
                double const along = progress * static_cast<double>(n - 1);
                k = floor_index(along, n - 2);
                f = along - static_cast<double>(k);
            }
            value = between(values[k], values[k + 1], f);
        }
        if (a.kind == Kind::Transform)
            return fmt::format("{}({})", a.transform_type, value);
        return value;
    }

    // Whole hundredths let timing find a common period with integers: 1.5 seconds gives 150. The
    // result is at least 1, so it can't be mistaken for the 0 that means no period yet, and the
    // upper limit keeps the cast in range.
    std::uint64_t hundredths(double seconds)
    {
        double const r = std::round(seconds * 100.0);
        if (!(r >= 1.0))
            return 1;
        return r >= 1e18 ? std::uint64_t { 1'000'000'000'000'000'000 } : static_cast<std::uint64_t>(r);
    }

} // namespace

// Reads one element into a record, or gives none when it isn't an animation or uses something that
// can't be followed here. A rejected element gets no record, so frame won't cut it out.
std::optional<Anim> anim(Document const& document, std::string_view text, std::size_t index)
{
    if (index >= document.elements.size())
        return std::nullopt;
    Element const& element = document.elements[index];
    std::string_view const name = element.local_name();
    Anim a;
    if (name == "animate")
        a.kind = Kind::Animate;
    else if (name == "animateTransform")
        a.kind = Kind::Transform;
    else if (name == "set")
        a.kind = Kind::Set;
    else
        return std::nullopt;

    // The parent is the target unless an href names another element by "#id". An href that finds
    // nothing rejects the animation instead of falling back to the parent.
    std::optional<std::size_t> target = element.parent;
    if (std::optional<std::string_view> const href = value_of(element, "href")) {
        if (href->empty() || href->front() != '#')
            return std::nullopt;
        target = element_with_id(document, href->substr(1));
    }
    if (!target)
        return std::nullopt;
    Element const& aimed = document.elements[*target];

    if (std::optional<std::string_view> const attribute = value_of(element, "attributeName")) {
        if (attribute->empty() || attribute->find(':') != std::string_view::npos)
            return std::nullopt;
        // Written into a start tag when the target lacks it: a name that
        // isn't one would leave a frame that no longer reads.
        if (!plain_name(*attribute))
            return std::nullopt;
        a.attribute = *attribute;
    } else if (a.kind == Kind::Transform) {
        a.attribute = "transform";
    } else {
        return std::nullopt;
    }
    // Keeps both the place of the value in the text, which frame overwrites, and the value itself,
    // which additive transforms build on.
    if (Attribute const* base = aimed.attribute(a.attribute))
        a.base = Anim::Base { base->raw, base->value };

    if (std::optional<std::string_view> const begin = value_of(element, "begin")) {
        std::optional<double> const start = clock(*begin);
        if (!start)
            return std::nullopt;
        a.start = *start;
    }

    // `repeatDur` is looked at only when `repeatCount` is absent, and only "indefinite" counts.
    // The negated comparison also rejects NaN.
    if (std::optional<std::string_view> const count = value_of(element, "repeatCount")) {
        if (*count == "indefinite") {
            a.repeats = std::nullopt;
        } else {
            std::optional<double> const repeats = decimal(wendle_shared::utf8::trim(*count));
            if (!repeats || !(*repeats > 0.0) || !std::isfinite(*repeats))
                return std::nullopt;
            a.repeats = *repeats;
        }
    } else if (value_of(element, "repeatDur") == "indefinite") {
        a.repeats = std::nullopt;
    }

    std::optional<std::string_view> const dur_text = value_of(element, "dur");
    std::optional<double> const dur = dur_text ? clock(*dur_text) : std::nullopt;
    // A set needs no duration and then holds its value for good; the other kinds can't progress
    // without a positive one.
    if (dur && *dur > 0.0)
        a.simple_dur = *dur;
    else if (a.kind == Kind::Set)
        a.simple_dur = std::numeric_limits<double>::infinity();
    else
        return std::nullopt;

    std::optional<std::vector<std::string>> values = value_texts(element, a.kind, a.base);
    if (!values)
        return std::nullopt;
    a.value_texts = std::move(*values);
    a.key_times = key_times(element, a.value_texts.size());

    // Finds the end of the tag name, where a new attribute can go: for "<rect x" starting at 10
    // the result is 15, the space after the name. Running off the end of the text rejects the
    // animation.
    a.target_at = aimed.span.start;
    std::size_t insert = a.target_at + 1;
    while (insert < text.size() && !motion_space(text[insert]) && text[insert] != '/' && text[insert] != '>')
        ++insert;
    if (insert >= text.size())
        return std::nullopt;
    a.insert_at = insert;

    if (std::optional<std::string_view> const type = value_of(element, "type"))
        a.transform_type = *type;
    // Other calcMode values, such as spline or paced, take the blending path in value_at.
    a.discrete = a.kind == Kind::Set || value_of(element, "calcMode") == "discrete";
    a.frozen = value_of(element, "fill") == "freeze";
    a.adds = value_of(element, "additive") == "sum";
    a.span = element.span;
    return a;
}

std::vector<Anim> animations(Document const& document, std::string_view text)
{
    std::vector<Anim> found;
    for (std::size_t i = 0; i < document.elements.size() && found.size() < MOST_ANIMATIONS; ++i) {
        if (std::optional<Anim> a = anim(document, text, i))
            found.push_back(std::move(*a));
    }
    // An animation inside another one has to go: frame takes overlapping edits from the end
    // backwards, so cutting the inner element would block cutting the outer. Comparing spans for
    // inequality keeps an animation from counting as its own container.
    auto const nested = [&](Anim const& inner) {
        return std::any_of(found.begin(), found.end(), [&](Anim const& outer) {
            return outer.span != inner.span && outer.span.start <= inner.span.start && inner.span.end <= outer.span.end;
        });
    };
    std::vector<Anim> kept;
    for (Anim& a : found) {
        if (!nested(a))
            kept.push_back(a);
    }
    return kept;
}

// Builds the still text for one moment: first the final value of each animated attribute is
// settled, then those values and the cuts become patches, then the text is put together. The anims
// must come from this same text.
std::string frame(std::string_view text, std::span<Anim const> anims, double seconds)
{
    struct Entry {
        std::size_t insert_at = 0;
        std::optional<Range> base;
        std::string text;
    };
    // One entry per target and attribute, so that several animations of one attribute end up as a
    // single edit. The key views the name held in `anims`, which outlives the map.
    std::map<std::pair<std::size_t, std::string_view>, Entry> entries;
    for (Anim const& a : anims) {
        // Without an effect no entry is made, so the attribute keeps what the text says.
        std::optional<std::string> value = value_at(a, seconds);
        if (!value)
            continue;
        auto [it, made] = entries.try_emplace(std::pair<std::size_t, std::string_view>(a.target_at, a.attribute));
        Entry& entry = it->second;
        // Only the first animation to reach an attribute loads its base; later ones work on the
        // result so far.
        if (made) {
            entry.insert_at = a.insert_at;
            if (a.base) {
                entry.base = a.base->range;
                entry.text = a.base->value;
            }
        }
        // A base of "translate(5 0)" with an additive "rotate(45)" becomes "translate(5 0)
        // rotate(45)". Otherwise the later animation in the list replaces what came before.
        if (a.kind == Kind::Transform && a.adds && !entry.text.empty())
            entry.text = fmt::format("{} {}", entry.text, *value);
        else
            entry.text = std::move(*value);
    }

    struct Patch {
        Range range;
        std::string text;
    };
    std::vector<Patch> patches;
    patches.reserve(anims.size() + entries.size());
    // Animation elements are cut even when they have no effect right now, so that no frame moves
    // by itself.
    for (Anim const& a : anims)
        patches.push_back({ a.span, {} });
    // An existing value is overwritten in place, between its quotes; a missing attribute is
    // inserted whole with a leading space. Both are escaped, since the stored values are plain
    // text.
    for (auto const& [key, entry] : entries) {
        if (entry.base)
            patches.push_back(
                { *entry.base, wendle_shared::escape::escaped(entry.text, wendle_shared::escape::Form::Xml) });
        else
            patches.push_back({ { entry.insert_at, entry.insert_at },
                fmt::format(" {}=\"{}\"", key.second,
                    wendle_shared::escape::escaped(entry.text, wendle_shared::escape::Form::Xml)) });
    }
    // Last start first, and the longer range first on a tie: an empty range at the same start
    // still fits after it, while the other way round the longer one would be refused as
    // overlapping.
    std::stable_sort(patches.begin(), patches.end(), [](Patch const& x, Patch const& y) {
        return x.range.start != y.range.start ? x.range.start > y.range.start : x.range.end > y.range.end;
    });
    // Which patches apply is decided from the end backwards; the text is then
    // built forwards in one pass, so a frame costs one copy of the text.
    std::vector<Patch const*> applied;
    std::size_t last = text.size();
    std::size_t extra = 0;
    for (Patch const& patch : patches) {
        // `last` is the start of the patch accepted before, so one reaching past it overlaps and
        // is skipped, as is one past the end of the text.
        if (patch.range.end > last || patch.range.start > patch.range.end)
            continue;
        applied.push_back(&patch);
        last = patch.range.start;
        extra += patch.text.size();
    }
    std::string out;
    out.reserve(text.size() + extra);
    std::size_t at = 0;
    // Walks the accepted patches in text order. As they don't overlap, `at` never passes a patch's
    // start and the subtraction can't wrap.
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
        Patch const& patch = **it;
        out.append(text.substr(at, patch.range.start - at));
        out += patch.text;
        at = patch.range.end;
    }
    out.append(text.substr(at));
    return out;
}

double Timing::time_of(std::size_t index) const
{
    // A loop leaves out its end, which looks like its start: 4 frames over 2 seconds fall at 0,
    // 0.5, 1 and 1.5. A single run includes it, at 0, 0.67, 1.33 and 2. The count of at least 2
    // set by timing keeps the divisor above zero.
    double const steps = static_cast<double>(loops ? count : count - 1);
    return static_cast<double>(index) * duration / steps;
}

// Plans a duration that fits the common period of the endless animations and the end of the finite
// ones, then a frame count for it.
std::optional<Timing> timing(std::span<Anim const> anims, std::size_t max_frames, double fps)
{
    if (anims.empty())
        return std::nullopt;
    Timing out;
    double end = 0.0;
    std::uint64_t period = 0;
    for (Anim const& a : anims) {
        // The start counts by itself, so that a set with no end still gets a duration that reaches
        // the moment it takes effect.
        end = std::max(end, a.start);
        if (!a.repeats) {
            out.loops = true;
            if (std::isfinite(a.simple_dur)) {
                std::uint64_t const h = hundredths(a.simple_dur);
                if (period == 0) {
                    period = std::min(h, LONGEST_PERIOD);
                } else {
                    // period is at most the cap, so only h can make the
                    // product overflow.
                    std::uint64_t const step = period / std::gcd(period, h);
                    period = h > LONGEST_PERIOD ? LONGEST_PERIOD : std::min(step * h, LONGEST_PERIOD);
                }
            }
        } else {
            double const finish = a.start + *a.repeats * a.simple_dur;
            if (std::isfinite(finish))
                end = std::max(end, finish);
        }
    }
    // The longer of the two wins: a loop of 2 seconds beside a single run ending at 5 gives 5.
    out.duration = std::clamp(std::max(static_cast<double>(period) / 100.0, end), SHORTEST, LONGEST);
    double const wanted = std::ceil(fps * out.duration);
    std::size_t count = 0;
    // Checked before the cast, which is undefined for values out of range. A NaN or negative frame
    // rate passes both tests and leaves 0, raised to 2 below.
    if (wanted >= static_cast<double>(std::numeric_limits<std::size_t>::max()))
        count = std::numeric_limits<std::size_t>::max();
    else if (wanted > 0.0)
        count = static_cast<std::size_t>(wanted);
    // At 25 frames a second, 2 seconds want 50 frames, fewer if `max_frames` is lower. A
    // `max_frames` of 0 or 1 is treated as 2.
    out.count = std::max<std::size_t>(std::min(count, std::max<std::size_t>(max_frames, 2)), 2);
    return out;
}

std::optional<Motion> motion(std::string_view svg, std::size_t max_frames, double fps)
{
    // A cheap search that spares still pictures the parse; "<animate" also finds animateTransform.
    if (svg.find("<animate") == std::string_view::npos && svg.find("<set") == std::string_view::npos)
        return std::nullopt;
    std::optional<Document> const document = parse(svg);
    if (!document)
        return std::nullopt;
    Motion out;
    out.anims = animations(*document, svg);
    // Gives none when no animation could be read, so a tag that merely looks like one doesn't
    // count as motion.
    std::optional<Timing> const planned = timing(out.anims, max_frames, fps);
    if (!planned)
        return std::nullopt;
    out.timing = *planned;
    return out;
}

std::optional<Frames> frames(std::string_view svg, std::size_t max_frames, double fps)
{
    std::optional<Motion> const moving = motion(svg, max_frames, fps);
    if (!moving)
        return std::nullopt;
    Frames out;
    out.duration = moving->timing.duration;
    out.loops = moving->timing.loops;
    out.texts.reserve(moving->timing.count);
    // Every entry is a complete copy of the SVG, so memory grows with the frame count times the
    // length of the text.
    for (std::size_t i = 0; i < moving->timing.count; ++i)
        out.texts.push_back(frame(svg, moving->anims, moving->timing.time_of(i)));
    return out;
}

} // namespace wendle_ui::svg_motion
