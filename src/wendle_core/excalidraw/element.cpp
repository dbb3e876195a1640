/*
 * Turns parsed JSON members into a typed `Element`, makes ids, and holds the small edits and the
 * box calculation done on an element afterwards. Reading runs from `from_json` into
 * `from_members`, which settles the kind first, looks up each key in a sorted table, hands known
 * ones to `read_field` and moves the rest into `extra`. Ids come from hashing the clock time with
 * a shared atomic counter, and a new element's seed is derived from its finished id. `touched` and
 * `set_text` change keys in `extra` that the writer treats as winning over its own defaults, so
 * reader, edits and writer must agree on which keys live there.
 */
#include "wendle_core/excalidraw/element.hpp"

#include "wendle_shared/hash.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace wendle_core::excalidraw {

std::atomic<uint64_t> new_id_next { 0 };

namespace {

    // Indexed by `Kind::Tag`, so the order must be that of the enum: "arrow" is at 3 and
    // `Kind::Arrow` is 3. `Other` has no text here, which is why `Kind::type` tests for it before
    // indexing.
    constexpr std::string_view TYPES[]
        = { "rectangle", "diamond", "ellipse", "arrow", "line", "freedraw", "text", "image" };

    /// The keys read into fields; they never reach `extra`.
    enum class Field : uint8_t {
        Id,
        Type,
        X,
        Y,
        Width,
        Height,
        Angle,
        StrokeColor,
        BackgroundColor,
        FillStyle,
        StrokeWidth,
        StrokeStyle,
        Roughness,
        Opacity,
        Seed,
        Points,
        StartArrowhead,
        EndArrowhead,
        Text,
        FontSize,
        FontFamily,
        TextAlign,
        ContainerId,
        GroupIds,
        IsDeleted,
        Locked,
    };

    struct FieldKey {
        std::string_view key;
        Field field;
    };

    // In byte order, for the binary search.
    constexpr FieldKey FIELD_KEYS[] = {
        { "angle", Field::Angle },
        { "backgroundColor", Field::BackgroundColor },
        { "containerId", Field::ContainerId },
        { "endArrowhead", Field::EndArrowhead },
        { "fillStyle", Field::FillStyle },
        { "fontFamily", Field::FontFamily },
        { "fontSize", Field::FontSize },
        { "groupIds", Field::GroupIds },
        { "height", Field::Height },
        { "id", Field::Id },
        { "isDeleted", Field::IsDeleted },
        { "locked", Field::Locked },
        { "opacity", Field::Opacity },
        { "points", Field::Points },
        { "roughness", Field::Roughness },
        { "seed", Field::Seed },
        { "startArrowhead", Field::StartArrowhead },
        { "strokeColor", Field::StrokeColor },
        { "strokeStyle", Field::StrokeStyle },
        { "strokeWidth", Field::StrokeWidth },
        { "text", Field::Text },
        { "textAlign", Field::TextAlign },
        { "type", Field::Type },
        { "width", Field::Width },
        { "x", Field::X },
        { "y", Field::Y },
    };

    std::optional<Field> field_of(std::string_view key)
    {
        // The search gives the first entry not below the key, which need not be the key itself:
        // "link" lands on "locked" and is turned down by the comparison after it. An entry put in
        // the table out of order could be missed, and its value would then go to `extra` instead
        // of its field.
        auto const found = std::lower_bound(std::begin(FIELD_KEYS), std::end(FIELD_KEYS), key,
            [](FieldKey const& entry, std::string_view wanted) { return entry.key < wanted; });
        if (found == std::end(FIELD_KEYS) || found->key != key)
            return std::nullopt;
        return found->field;
    }

    /// A non-negative integer of any JSON form, to its low 32 bits; none for
    /// fractions (3.0 included), negatives and everything else.
    std::optional<uint32_t> low_32(json::Value const& value)
    {
        // Unsigned comes first because `is_number_integer` holds for unsigned values too, and a
        // large one read as int64_t would look negative. Only the low 32 bits stay, so 4294967297
        // gives 1.
        if (value.is_number_unsigned())
            return static_cast<uint32_t>(value.get<uint64_t>());
        if (value.is_number_integer() && value.get<int64_t>() >= 0)
            return static_cast<uint32_t>(value.get<int64_t>());
        return std::nullopt;
    }

    std::vector<Point> points_of(json::Value const& value)
    {
        std::vector<Point> points;
        if (!value.is_array())
            return points;
        points.reserve(value.size());
        for (json::Value const& item : value) {
            // A malformed point is skipped without giving up the list, and numbers after the
            // second are ignored: [[0,0],[7],[10,5,9]] gives (0,0) and (10,5).
            if (!item.is_array() || item.size() < 2)
                continue;
            std::optional<float> const x = json::finite_float(item[0]);
            std::optional<float> const y = json::finite_float(item[1]);
            if (x && y)
                points.push_back({ *x, *y });
        }
        return points;
    }

    void read_float(json::Member const& member, float& into)
    {
        // A text member has its content in `text`, not in `value`, so it is turned away before
        // `value` is looked at. The field then keeps what it had.
        if (!member.is_text) {
            if (std::optional<float> const value = json::finite_float(member.value))
                into = *value;
        }
    }

    void read_text(json::Member& member, std::string& into)
    {
        // The text is moved out, so a member read here is used up and must not go on to `extra`.
        if (member.is_text)
            into = std::move(member.text);
    }

    void read_text(json::Member& member, std::optional<std::string>& into)
    {
        // Null and other non-text values leave the optional empty, which the writer puts out as
        // null for the keys it writes from optionals.
        if (member.is_text)
            into = std::move(member.text);
    }

    void read_bool(json::Member const& member, bool& into)
    {
        if (member.value.is_boolean())
            into = member.value.get<bool>();
    }

    void read_field(Element& element, Field field, json::Member& member)
    {
        switch (field) {
        case Field::Id:
            return read_text(member, element.id);
        // `from_members` has already moved this text into the kind; the case is here so that
        // "type" counts as a known key and stays out of `extra`.
        case Field::Type:
            return;
        case Field::X:
            return read_float(member, element.x);
        case Field::Y:
            return read_float(member, element.y);
        case Field::Width:
            return read_float(member, element.width);
        case Field::Height:
            return read_float(member, element.height);
        case Field::Angle:
            return read_float(member, element.angle);
        case Field::StrokeColor:
            return read_text(member, element.stroke_color);
        case Field::BackgroundColor:
            return read_text(member, element.background_color);
        case Field::FillStyle:
            return read_text(member, element.fill_style);
        case Field::StrokeWidth:
            return read_float(member, element.stroke_width);
        case Field::StrokeStyle:
            return read_text(member, element.stroke_style);
        case Field::Roughness:
            return read_float(member, element.roughness);
        case Field::Opacity:
            return read_float(member, element.opacity);
        case Field::Seed:
            element.seed = low_32(member.value).value_or(element.seed);
            return;
        case Field::Points:
            // Unlike the scalar fields, this replaces the list whatever came in: a value that is
            // no array gives an empty list.
            element.points = points_of(member.value);
            return;
        case Field::StartArrowhead:
            return read_text(member, element.start_arrowhead);
        case Field::EndArrowhead:
            return read_text(member, element.end_arrowhead);
        case Field::Text:
            return read_text(member, element.text);
        case Field::FontSize:
            return read_float(member, element.font_size);
        case Field::FontFamily:
            element.font_family = low_32(member.value).value_or(element.font_family);
            return;
        case Field::TextAlign:
            return read_text(member, element.text_align);
        case Field::ContainerId:
            return read_text(member, element.container_id);
        case Field::GroupIds:
            if (member.value.is_array()) {
                for (json::Value const& group : member.value) {
                    if (group.is_string())
                        element.group_ids.push_back(group.get<std::string>());
                }
            }
            return;
        case Field::IsDeleted:
            return read_bool(member, element.is_deleted);
        case Field::Locked:
            return read_bool(member, element.locked);
        }
    }

    uint64_t now_nanos()
    {
        auto const since = std::chrono::system_clock::now().time_since_epoch();
        auto const nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
        // A clock set before 1970 gives a negative count, which the cast alone would wrap to a
        // huge number.
        return nanos < 0 ? 0 : static_cast<uint64_t>(nanos);
    }

} // namespace

Kind Kind::from_type(std::string type)
{
    for (size_t i = 0; i < std::size(TYPES); ++i) {
        if (type == TYPES[i])
            return Kind(static_cast<Tag>(i));
    }
    // The text is stored only for `Other`; for the named kinds `m_other` stays empty, so the
    // defaulted comparison of two kinds rests on the tag alone.
    Kind other(Other);
    other.m_other = std::move(type);
    return other;
}

std::string_view Kind::type() const
{
    // For `Other` the view points into this object and lasts only as long as its text does; for
    // the named kinds it points at a constant.
    return m_tag == Other ? std::string_view(m_other) : TYPES[m_tag];
}

uint32_t id_seed(std::string_view id)
{
    return static_cast<uint32_t>(wendle_shared::hash::fnv1a_64(id));
}

std::string id_from(uint64_t seed)
{
    static constexpr std::string_view ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string id(20, ' ');
    uint64_t state = seed;
    for (char& c : id) {
        // The state advances before each character is taken, so even seed 0 gives a usable first
        // step: the state becomes 1442695040888963407, shifted down that is 167951807, and modulo
        // 62 it is 7, the letter "h". The high bits are used because the low bits of such a
        // generator repeat after short periods. Changing any constant here changes every id made
        // from a given seed.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        c = ALPHABET[(state >> 33) % ALPHABET.size()];
    }
    return id;
}

std::string new_id_at(uint64_t nanos, uint64_t counter)
{
    // The colon keeps the two numbers apart: without it, time 1 with counter 23 and time 12 with
    // counter 3 would both hash "123".
    return id_from(wendle_shared::hash::fnv1a_64(std::to_string(nanos) + ":" + std::to_string(counter)));
}

std::string new_id()
{
    // The counter tells apart ids made within one clock tick or on several threads. Relaxed order
    // is enough, as only the addition itself must be atomic and no other data is published through
    // it.
    uint64_t const counter = new_id_next.fetch_add(1, std::memory_order_relaxed);
    return new_id_at(now_nanos(), counter);
}

Element Element::create(Kind kind, float x, float y, float width, float height)
{
    Element element;
    element.id = new_id();
    element.kind = std::move(kind);
    element.x = x;
    element.y = y;
    element.width = width;
    element.height = height;
    // Must follow the id, from which it is computed.
    element.seed = id_seed(element.id);
    // The field's own default of 1 is what an element read without "fontFamily" keeps, so the new
    // style is set here and not as the default.
    element.font_family = 5;
    return element;
}

std::optional<Element> Element::from_json(json::Value const& value)
{
    if (!value.is_object())
        return std::nullopt;
    json::Members members;
    members.reserve(value.size());
    for (auto const& [key, member] : value.items())
        members.emplace_back(key, member);
    return from_members(std::move(members));
}

std::optional<Element> Element::from_members(json::Members members)
{
    auto const type
        = std::find_if(members.begin(), members.end(), [](json::Member const& member) { return member.key == "type"; });
    if (type == members.end() || !type->is_text)
        return std::nullopt;
    Element element;
    element.kind = Kind::from_type(std::move(type->text));
    // `extra` starts as an object, which this typed access needs; the reference writes straight
    // into its map.
    auto& kept = element.extra.get_ref<json::Value::object_t&>();
    for (json::Member& member : members) {
        if (std::optional<Field> const field = field_of(member.key)) {
            read_field(element, *field, member);
            continue;
        }
        // A text value counts as present, so it is tested before `value`. There is no `continue`:
        // the member falls through and its value is kept in `extra` for the writer.
        if (member.key == "roundness")
            element.rounded = member.is_text || !member.value.is_null();
        kept.emplace(std::move(member.key), member.take());
    }
    return element;
}

void Element::touched(uint64_t time)
{
    // Setting a string key on an array or a number would throw, so anything but an object is
    // replaced first.
    if (!extra.is_object())
        extra = json::Value::object();
    // An element without a version is written with version 1, so its first change makes 2. A kept
    // 7 becomes 8, while a kept 1.5 or text gives 2.
    uint64_t version = 2;
    auto const kept = extra.find("version");
    if (kept != extra.end()) {
        if (kept->is_number_unsigned())
            version = kept->get<uint64_t>() + 1;
        else if (kept->is_number_integer() && kept->get<int64_t>() >= 0)
            version = static_cast<uint64_t>(kept->get<int64_t>()) + 1;
    }
    extra["version"] = version;
    extra["versionNonce"] = static_cast<uint32_t>(wendle_shared::hash::fnv1a_64(id + std::to_string(version)));
    extra["updated"] = time;
}

void Element::set_text(std::string new_text)
{
    text = std::move(new_text);
    // Erasing by key throws on a value that is not an object.
    if (extra.is_object())
        extra.erase("originalText");
}

Box Element::bounds() const
{
    if (kind.is_linear() && !points.empty()) {
        constexpr float largest = std::numeric_limits<float>::max();
        // Starts inside out, so the first point sets all four sides. With the element at (10, 20),
        // points (0, 0) and (-5, 3) give {5, 20, 10, 23}. A linear element without points takes
        // the width and height path below.
        Box box { largest, largest, -largest, -largest };
        for (Point const& point : points) {
            float const px = x + point.x;
            float const py = y + point.y;
            // Comparisons with NaN are false, so a coordinate that is not a
            // number leaves the box as it was.
            if (px < box[0])
                box[0] = px;
            if (px > box[2])
                box[2] = px;
            if (py < box[1])
                box[1] = py;
            if (py > box[3])
                box[3] = py;
        }
        return box;
    }
    // A negative size extends back from the origin: x 10 with width -4 gives left 6 and right 10.
    float const left = width < 0 ? x + width : x;
    float const right = width < 0 ? x : x + width;
    float const top = height < 0 ? y + height : y;
    float const bottom = height < 0 ? y : y + height;
    return { left, top, right, bottom };
}

} // namespace wendle_core::excalidraw
