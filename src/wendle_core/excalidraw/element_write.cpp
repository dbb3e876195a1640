// Writing an element: its own keys merged in byte order with the kept ones,
// either as a JSON value or straight into a file's pretty text. Both go
// through one list of keys, so the two forms cannot drift apart.

#include "wendle_core/excalidraw/element.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace wendle_core::excalidraw {

namespace {

    /// Two decimals on the widened float, halves away from zero.
    double two_decimals(float value)
    {
        // Widening first hides float noise: 0.1f is about 0.1000000015 as a double and comes out
        // as 0.1. A tie such as 0.125 becomes 0.13, and -0.125 becomes -0.13.
        return std::round(static_cast<double>(value) * 100.0) / 100.0;
    }

    /// One key of a written element, before it meets the kept keys.
    struct Entry {
        // The form decides which payload below is read: `text` for Text, `number` for Number,
        // `whole` for Unsigned, Bool and RoundType, `kept` for Kept. Points and Strings carry
        // none; their content is fetched from the element at writing time, which is why the
        // writers take the element beside the entry.
        enum class Form : uint8_t { Text, Number, Unsigned, Bool, Null, Kept, Points, Strings, RoundType, EmptyArray };

        std::string_view key;
        Form form = Form::Null;
        /// Written only when `extra` lacks the key; a kept value wins.
        bool add_only = false;
        // Borrowed from the element or from a literal, as `kept` is from `extra`; the element must
        // stay alive and unchanged while its entries are in use.
        std::string_view text;
        double number = 0;
        uint64_t whole = 0;
        json::Value const* kept = nullptr;
    };

    /// The keys an element writes of its own, in byte order.
    class Entries {
    public:
        explicit Entries(Element const& element) { collect(element); }

        size_t size() const { return m_count; }
        /// The `k`th key in byte order.
        Entry const& operator[](size_t k) const { return m_entries[m_order[k]]; }

    private:
        Entry& add(std::string_view key, Entry::Form form, bool add_only = false)
        {
            // There is no bounds check, so the array must have room for the longest list. That is
            // a text element's, with 34 keys in 48 places; adding keys means counting again, here
            // and in `Order`.
            Entry& entry = m_entries[m_count++];
            entry = Entry {};
            entry.key = key;
            entry.form = form;
            entry.add_only = add_only;
            return entry;
        }

        void text(std::string_view key, std::string_view value, bool add_only = false)
        {
            add(key, Entry::Form::Text, add_only).text = value;
        }

        void number(std::string_view key, double value, bool add_only = false)
        {
            add(key, Entry::Form::Number, add_only).number = value;
        }

        void whole(std::string_view key, uint64_t value, bool add_only = false)
        {
            add(key, Entry::Form::Unsigned, add_only).whole = value;
        }

        void flag(std::string_view key, bool value, bool add_only = false)
        {
            add(key, Entry::Form::Bool, add_only).whole = value ? 1 : 0;
        }

        void optional_text(std::string_view key, std::optional<std::string> const& value)
        {
            // A missing value is written as null, not left out, and replaces a kept value under
            // the same key.
            if (value)
                text(key, *value);
            else
                add(key, Entry::Form::Null);
        }

        void collect(Element const& element)
        {
            using Form = Entry::Form;
            // Keys may be added in any order, since `sort` arranges them afterwards, but each key
            // only once: the merge in `each_member` takes entries one by one and would write a
            // repeated key twice.
            text("id", element.id);
            text("type", element.kind.type());
            number("x", two_decimals(element.x));
            number("y", two_decimals(element.y));
            number("width", two_decimals(element.width));
            number("height", two_decimals(element.height));
            // Written in full precision, as two decimals would turn 1.5708 radians into 1.57.
            number("angle", static_cast<double>(element.angle));
            text("strokeColor", element.stroke_color);
            text("backgroundColor", element.background_color);
            text("fillStyle", element.fill_style);
            number("strokeWidth", two_decimals(element.stroke_width));
            text("strokeStyle", element.stroke_style);
            number("roughness", two_decimals(element.roughness));
            number("opacity", two_decimals(element.opacity));
            whole("seed", element.seed);
            add("groupIds", Form::Strings);
            flag("isDeleted", element.is_deleted);
            flag("locked", element.locked);
            collect_roundness(element);

            // From here to the kind's own keys, the values are only fallbacks for keys that
            // `extra` lacks. They depend on the element alone, not on the clock, so writing an
            // unchanged element twice gives the same text.
            whole("version", 1, true);
            // The product wraps at 32 bits: seed 1 gives 2654435761 and seed 2 gives 1013904226.
            whole("versionNonce", static_cast<uint32_t>(element.seed * 2654435761u), true);
            add("boundElements", Form::Null, true);
            whole("updated", 0, true);
            add("link", Form::Null, true);
            add("frameId", Form::Null, true);

            Kind::Tag const tag = element.kind.tag();
            if (element.kind.is_linear())
                add("points", Form::Points);
            // Freehand strokes are linear too and get "points" above, but no arrowheads or
            // bindings.
            if (tag == Kind::Arrow || tag == Kind::Line) {
                optional_text("startArrowhead", element.start_arrowhead);
                optional_text("endArrowhead", element.end_arrowhead);
                add("startBinding", Form::Null, true);
                add("endBinding", Form::Null, true);
                add("lastCommittedPoint", Form::Null, true);
            }
            if (tag == Kind::Freedraw) {
                add("pressures", Form::EmptyArray, true);
                flag("simulatePressure", true, true);
            }
            if (tag == Kind::Text) {
                text("text", element.text);
                // A kept "originalText" wins over this one. That is why `Element::set_text` erases
                // it: otherwise the old text would be written beside the new "text".
                text("originalText", element.text, true);
                number("fontSize", two_decimals(element.font_size));
                whole("fontFamily", element.font_family);
                text("textAlign", element.text_align);
                text("verticalAlign", "top", true);
                optional_text("containerId", element.container_id);
                number("lineHeight", 1.25, true);
                flag("autoResize", true, true);
            }
            sort(tag);
        }

        // Which keys an element writes, and in what order they are added,
        // hang on its kind's tag alone, so their byte order is worked out
        // once a tag on each thread and taken again while the keys added are
        // the very ones it was worked out for (the same literals).
        void sort(Kind::Tag tag)
        {
            struct Order {
                std::array<char const*, 48> keys {};
                std::array<std::uint8_t, 48> sorted {};
                size_t count = 0;
            };
            // One table for each thread, so no lock is needed. An `Entries` must be used on the
            // thread that built it, because `m_order` points into that thread's table.
            thread_local std::array<Order, Kind::Other + 1> orders {};
            Order& order = orders[std::min<size_t>(tag, Kind::Other)];
            bool same = order.count == m_count;
            // Compares the addresses of the key literals, not their characters, which is cheap.
            // The same key at another address only costs a fresh sort, never a wrong order.
            for (size_t i = 0; same && i < m_count; ++i)
                same = order.keys[i] == m_entries[i].key.data();
            if (!same) {
                order.count = m_count;
                for (size_t i = 0; i < m_count; ++i) {
                    order.keys[i] = m_entries[i].key.data();
                    order.sorted[i] = static_cast<std::uint8_t>(i);
                }
                // Sorts the indices and leaves the entries where they are. Comparing string views
                // goes byte by byte, capitals before small letters, which is the order the merge
                // with `extra` relies on.
                std::stable_sort(order.sorted.begin(), order.sorted.begin() + static_cast<std::ptrdiff_t>(m_count),
                    [&](std::uint8_t a, std::uint8_t b) { return m_entries[a].key < m_entries[b].key; });
            }
            m_order = order.sorted.data();
        }

        // `rounded` decides whether there is a value, and `extra` decides which one. Switching
        // `rounded` off writes null even when an old value is still kept; switching it on again
        // brings the kept value back, and without one a fresh object is made.
        void collect_roundness(Element const& element)
        {
            if (!element.rounded) {
                add("roundness", Entry::Form::Null);
                return;
            }
            auto const kept = element.extra.find("roundness");
            if (kept != element.extra.end() && !kept->is_null()) {
                // Points into the element's `extra`, so nothing is copied until the value is
                // written.
                add("roundness", Entry::Form::Kept).kept = &*kept;
                return;
            }
            add("roundness", Entry::Form::RoundType).whole = element.kind.is_linear() ? 2 : 3;
        }

        std::array<Entry, 48> m_entries {};
        size_t m_count = 0;
        std::uint8_t const* m_order = nullptr;
    };

    /// Calls `own(entry)` or `kept(key, value)` for every key the element
    /// writes, in byte order: its own keys merged with the kept ones, a set
    /// key replacing a kept value and a kept value winning over an added one.
    template<typename Own, typename Kept> void each_member(Element const& element, Own&& own, Kept&& kept)
    {
        Entries const entries(element);
        // Stands in for an `extra` that is no object. It is static so that the reference below
        // stays valid, and both arms of the choice are lvalues of one type, so no map is copied.
        static json::Value::object_t const none;
        auto const& extra = element.extra.is_object() ? element.extra.get_ref<json::Value::object_t const&>() : none;
        size_t entry = 0;
        auto member = extra.begin();
        // A merge of two sorted lists, each step taking the smaller key. For a text element with a
        // kept "customData", that key comes out after "containerId" and before "fillStyle". Either
        // side may run out first, so each comparison is guarded by an end test.
        while (entry != entries.size() || member != extra.end()) {
            if (member == extra.end() || (entry != entries.size() && entries[entry].key < member->first)) {
                own(entries[entry++]);
            } else if (entry == entries.size() || member->first < entries[entry].key) {
                kept(member->first, member->second);
                ++member;
            } else {
                // Both sides hold the key, so one value is chosen and both sides move on, which
                // keeps the key from appearing twice. A kept "version" of 7 beats the added 1, and
                // a kept null beats an added value too, while a kept "x" loses to the field.
                if (entries[entry].add_only)
                    kept(member->first, member->second);
                else
                    own(entries[entry]);
                ++entry;
                ++member;
            }
        }
    }

    json::Value number_value(double value)
    {
        // JSON has no form for infinity or NaN, so null takes their place.
        return std::isfinite(value) ? json::Value(value) : json::Value();
    }

    // The counterpart of `append_entry`: a new form needs a case in both, or the JSON value and
    // the file's text would differ.
    json::Value value_of(Element const& element, Entry const& entry)
    {
        using Form = Entry::Form;
        switch (entry.form) {
        case Form::Text:
            return json::Value(std::string(entry.text));
        case Form::Number:
            return number_value(entry.number);
        case Form::Unsigned:
            return json::Value(entry.whole);
        case Form::Bool:
            return json::Value(entry.whole != 0);
        case Form::Null:
            return json::Value();
        case Form::Kept:
            return *entry.kept;
        case Form::Points: {
            json::Value points = json::Value::array();
            for (Point const& point : element.points)
                points.push_back(
                    json::Value::array({ number_value(two_decimals(point.x)), number_value(two_decimals(point.y)) }));
            return points;
        }
        case Form::Strings: {
            json::Value groups = json::Value::array();
            for (std::string const& group : element.group_ids)
                groups.push_back(group);
            return groups;
        }
        case Form::RoundType:
            return json::Value::object({ { "type", entry.whole } });
        case Form::EmptyArray:
            return json::Value::array();
        }
        return json::Value();
    }

    void append_number(std::string& out, double value)
    {
        json::append_double(out, value);
    }

    // `level` is the depth of the line the key stands on: nested lines go one or two deeper, and
    // the closing bracket returns to `level`. Nothing is put before the value or after it; commas
    // and keys are the work of `append_pretty`.
    void append_entry(std::string& out, Element const& element, Entry const& entry, size_t level)
    {
        using Form = Entry::Form;
        switch (entry.form) {
        case Form::Text:
            json::append_quoted(out, entry.text);
            return;
        case Form::Number:
            append_number(out, entry.number);
            return;
        case Form::Unsigned:
            json::append_unsigned(out, entry.whole);
            return;
        case Form::Bool:
            out += entry.whole != 0 ? "true" : "false";
            return;
        case Form::Null:
            out += "null";
            return;
        case Form::Kept:
            json::append_pretty(out, *entry.kept, level);
            return;
        case Form::Points:
            // An empty list stays on one line; the loop's path would put a line break between the
            // brackets.
            if (element.points.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            for (size_t i = 0; i < element.points.size(); ++i) {
                out += i == 0 ? "" : ",";
                json::append_newline(out, level + 1);
                out += '[';
                json::append_newline(out, level + 2);
                append_number(out, two_decimals(element.points[i].x));
                out += ',';
                json::append_newline(out, level + 2);
                append_number(out, two_decimals(element.points[i].y));
                json::append_newline(out, level + 1);
                out += ']';
            }
            json::append_newline(out, level);
            out += ']';
            return;
        case Form::Strings:
            if (element.group_ids.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            for (size_t i = 0; i < element.group_ids.size(); ++i) {
                out += i == 0 ? "" : ",";
                json::append_newline(out, level + 1);
                json::append_quoted(out, element.group_ids[i]);
            }
            json::append_newline(out, level);
            out += ']';
            return;
        case Form::RoundType:
            out += '{';
            json::append_newline(out, level + 1);
            out += "\"type\": ";
            json::append_unsigned(out, entry.whole);
            json::append_newline(out, level);
            out += '}';
            return;
        case Form::EmptyArray:
            out += "[]";
            return;
        }
    }

} // namespace

json::Value Element::to_json() const
{
    json::Value object = json::Value::object();
    auto& map = object.get_ref<json::Value::object_t&>();
    // Keys arrive in ascending order, so the end of the map is the right hint each time and no
    // insertion has to search.
    each_member(
        *this, [&](Entry const& entry) { map.emplace_hint(map.end(), std::string(entry.key), value_of(*this, entry)); },
        [&](std::string const& key, json::Value const& value) { map.emplace_hint(map.end(), key, value); });
    return object;
}

void Element::append_pretty(std::string& out, size_t level) const
{
    // The brace goes where `out` stands, without a line break or indent before it; the caller has
    // placed it. The object is never empty, since keys such as "id" are written for every element,
    // so no short form for an empty one is needed.
    out += '{';
    bool first = true;
    // Used for the kept keys alone: they come from the file and may hold quotes or other
    // characters that need escaping. `first` is shared with the other callback, so the comma is
    // right whichever side supplies the first key.
    auto const start = [&](std::string_view key) {
        if (!first)
            out += ',';
        first = false;
        json::append_newline(out, level + 1);
        json::append_quoted(out, key);
        out += ": ";
    };
    each_member(
        *this,
        [&](Entry const& entry) {
            // Own keys are plain letters: nothing in them to escape.
            if (!first)
                out += ',';
            first = false;
            json::append_newline(out, level + 1);
            out += '"';
            out += entry.key;
            out += "\": ";
            append_entry(out, *this, entry, level + 1);
        },
        [&](std::string const& key, json::Value const& value) {
            start(key);
            json::append_pretty(out, value, level + 1);
        });
    json::append_newline(out, level);
    out += '}';
}

} // namespace wendle_core::excalidraw
