/*
 * Turns the loose values a plugin hands over into the typed nodes of a view, putting an error node
 * where a part can't be read so that its siblings still show. A value enters through read() and
 * read_into(), which charges it to the shared count, checks its depth and branches on its type; a
 * table becomes a Part and goes to table_into(), which builds the record for its kind and reads
 * children back through read_into(). Depth is passed by value and grows on the way down, while
 * count is one running total passed by reference through the whole tree. Readers report trouble as
 * a message, which read_into() turns into an error node and table() returns to its caller. The
 * entrance is read last and wraps the finished node.
 */
#include "wendle_plugin/view.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <utf8proc.h>

namespace wendle_plugin::view {

namespace {

    using store::Value;
    using Table = Value::Table;
    using animation::Ease;

    // The curly quotes and the ellipsis of the messages, kept apart so no
    // editor or formatter turns them into their plain look-alikes.
    constexpr std::string_view LQ = "\u201C";
    constexpr std::string_view RQ = "\u201D";
    constexpr std::string_view ELLIPSIS = "\u2026";

    // Lists over their limit are cut off without a word. The exceptions are the options of a
    // segmented choice and the text of a code part: over the limit, these fail the whole part with
    // a message.
    constexpr std::size_t MAX_SUGGESTIONS = 50;
    constexpr std::size_t MAX_ACTIONS = 4;
    constexpr std::size_t MAX_TILES = 48;
    constexpr std::size_t MAX_LANES = 12;
    constexpr std::size_t MAX_CARDS = 500;
    // The message in select() spells this number out, so the two have to change together.
    constexpr std::size_t MAX_SEGMENTS = 5;
    constexpr std::size_t MAX_SPARKLINE = 2000;
    constexpr std::size_t MAX_CODE_KB = 256;

    std::string quoted(std::string_view word)
    {
        return fmt::format("{}{}{}", LQ, word, RQ);
    }

    // The doubled braces are fmt's way to write one brace, so the text reads #{ kind: "row", … }.
    std::string kind_missing()
    {
        return fmt::format("a part of a view needs its kind, like #{{ kind: \"row\", {} }}", ELLIPSIS);
    }
    // The shape is expected to end in a comma and a blank, as the ellipsis follows it directly:
    // the shape "1, 2, 3, " comes out as [1, 2, 3, …].
    std::string listed(std::string_view what, std::string_view shape)
    {
        return fmt::format("{}: [{}{}]", what, shape, ELLIPSIS);
    }

    bool finite(double x)
    {
        return std::isfinite(x);
    }

    /// A number of the value: an integer as a double, a float unchanged.
    std::optional<double> number_of(Value const* value)
    {
        // Takes a null pointer so that the result of a key lookup can be passed straight in. A
        // bool or a numeric string is no number here and gives none.
        if (!value)
            return std::nullopt;
        // Integers beyond 2^53 in size may be rounded to the nearest double.
        if (auto const* n = std::get_if<std::int64_t>(&value->value))
            return static_cast<double>(*n);
        if (auto const* x = std::get_if<double>(&value->value))
            return *x;
        return std::nullopt;
    }

    /// `x` brought into [lo, hi]. A NaN passes any comparison, so it takes
    /// the key's default instead and never reaches layout.
    double clamp(double x, double lo, double hi, double fallback)
    {
        if (std::isnan(x))
            return fallback;
        // Infinities need no case of their own, as they land on lo or hi. Callers must keep lo <=
        // hi, since std::clamp is undefined otherwise.
        return std::clamp(x, lo, hi);
    }

    bool is_white(utf8proc_int32_t c)
    {
        // Tab to carriage return and U+0085 are control characters to Unicode, not separators, so
        // the category test below would miss them.
        if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
            return true;
        auto const category = utf8proc_category(c);
        return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
    }

    /// `text` without Unicode white space at either end. A byte that does
    /// not decode counts as a letter.
    std::string_view trim_unicode(std::string_view text)
    {
        // These starting values mean that no letter was seen yet. If the text is empty or all
        // white they stay that way, start >= end holds at the return, and the result is empty.
        std::size_t start = text.size();
        std::size_t end = 0;
        std::size_t at = 0;
        while (at < text.size()) {
            utf8proc_int32_t c = -1;
            auto const step = utf8proc_iterate(reinterpret_cast<utf8proc_uint8_t const*>(text.data() + at),
                static_cast<utf8proc_ssize_t>(text.size() - at), &c);
            // A failed decode moves on by a single byte, so the loop always advances and the next
            // byte gets its own try at starting a character.
            std::size_t const length = step > 0 ? static_cast<std::size_t>(step) : 1;
            if (step <= 0 || !is_white(c)) {
                // The first letter fixes start and every letter pushes end along, so white space
                // between letters stays. For " a b " start becomes 1 and end 4, which gives "a b".
                start = std::min(start, at);
                end = at + length;
            }
            at += length;
        }
        return start >= end ? std::string_view {} : text.substr(start, end - start);
    }

    /// The keys of one table, gathered once, so the dozen keys a part's kind
    /// asks for are each found by a scan of a few names side by side in
    /// place of a walk of the map's nodes. A table with more keys than any
    /// kind reads is searched through the map.
    class Keys {
    public:
        // Only views and pointers into the table are kept, so the table must outlive this object
        // and must not change while it is in use.
        explicit Keys(Table const& table)
            : m_table(table)
        {
            // The arrays stay empty for a large table, and at() has to make the same size test to
            // know that it must ask the map instead.
            if (table.size() > MAX_SCANNED)
                return;
            for (auto const& [name, value] : table) {
                m_names[m_count] = std::string_view(name);
                m_values[m_count] = &value;
                ++m_count;
            }
        }

        Value const* at(std::string_view key) const
        {
            if (m_table.size() > MAX_SCANNED) {
                auto const found = m_table.find(std::string(key));
                return found == m_table.end() ? nullptr : &found->second;
            }
            // Entries from m_count on were never filled and the pointers there are indeterminate,
            // so the scan must not run to the end of the arrays.
            for (std::size_t i = 0; i < m_count; ++i)
                if (same(m_names[i], key))
                    return m_values[i];
            return nullptr;
        }

        Table const& table() const { return m_table; }

    private:
        static constexpr std::size_t MAX_SCANNED = 16;

        // Keys are a few letters long: a loop over them costs less than a
        // call to compare memory.
        static bool same(std::string_view a, std::string_view b)
        {
            if (a.size() != b.size())
                return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (a[i] != b[i])
                    return false;
            return true;
        }

        Table const& m_table;
        std::array<std::string_view, MAX_SCANNED> m_names;
        std::array<Value const*, MAX_SCANNED> m_values;
        std::size_t m_count = 0;
    };

    /// Reads `value` into `out`, as `read` does.
    void read_into(Value const& value, std::uint64_t depth, std::uint64_t& count, Node& out);

    /// The keys of one part's table, read in the order its kind reads them.
    struct Part {
        // The kind and the table are both held by reference, so neither may be a temporary that
        // ends before the Part does.
        Part(std::string_view kind_name, Table const& table)
            : kind(kind_name)
            , keys(table)
        {
        }

        // Names the part in messages such as "a row needs its text"; table_into() also picks the
        // reader by it. Helpers that read smaller tables pass a fixed word like "tile", and
        // read_into() sets it only after the keys were gathered, because the kind is itself one of
        // them.
        std::string_view kind;
        Keys keys;

        Value const* at(std::string_view key) const { return keys.at(key); }
        // Goes through shown(), so a number or a bool is accepted wherever text is: 5 reads as "5"
        // and true as "yes". A list or a table counts as if the key were missing.
        std::optional<std::string> text(std::string_view key) const
        {
            Value const* value = at(key);
            return value ? shown(*value) : std::nullopt;
        }
        // Fails for a missing key and for a value that has no text form. An empty string is
        // present and passes.
        tl::expected<std::string, std::string> required(std::string_view key) const
        {
            if (auto found = text(key))
                return std::move(*found);
            return tl::unexpected(fmt::format("a {} needs its {}", kind, key));
        }
        std::string text_or(std::string_view key, std::string_view fallback) const
        {
            return text(key).value_or(std::string(fallback));
        }
        // Only a real bool counts. A 1 or the string "true" gives the fallback, just as a missing
        // key does.
        bool flag(std::string_view key, bool fallback) const
        {
            Value const* value = at(key);
            auto const* b = value ? std::get_if<bool>(&value->value) : nullptr;
            return b ? *b : fallback;
        }
        std::optional<double> number(std::string_view key) const { return number_of(at(key)); }
        // For keys without bounds to clamp to: an infinity or NaN is treated as if the key were
        // missing.
        std::optional<double> finite_number(std::string_view key) const
        {
            auto const x = number(key);
            return x && finite(*x) ? x : std::nullopt;
        }
        // A missing key, a value that isn't a number and NaN all give the fallback, while a number
        // out of bounds gives the nearer bound. With bounds 0 to 64 and fallback 12, a gap of 100
        // becomes 64 and a gap of "wide" becomes 12.
        double clamped(std::string_view key, double lo, double hi, double fallback) const
        {
            auto const x = number(key);
            return x ? clamp(*x, lo, hi, fallback) : fallback;
        }
        float clamped32(std::string_view key, double lo, double hi, double fallback) const
        {
            return static_cast<float>(clamped(key, lo, hi, fallback));
        }
        // A missing key or one that holds no list gives no children and no failure. Kinds that
        // insist on their list have to check that themselves, as columns do.
        std::vector<Node> children(std::string_view key, std::uint64_t depth, std::uint64_t& count) const
        {
            std::vector<Node> items;
            if (Value const* value = at(key))
                if (auto const* list = std::get_if<Value::List>(&value->value)) {
                    items.reserve(list->size());
                    // Each element adds exactly one node, since an unreadable one becomes an error
                    // node in its place, so the children keep the positions of the list. The
                    // reference from emplace_back is done with before the next child is added.
                    for (Value const& element : *list)
                        read_into(element, depth + 1, count, items.emplace_back());
                }
            return items;
        }
        Value::List const* list(std::string_view key) const
        {
            Value const* value = at(key);
            return value ? std::get_if<Value::List>(&value->value) : nullptr;
        }
    };

// Declares a string called name from a required key, or leaves the enclosing function with the
// error message. It expands to several statements, so it can't be the body of an if without
// braces, and it fits only functions that return a Failure.
#define WENDLE_VIEW_TRY(name, expr)                                                                                    \
    auto name##_read = (expr);                                                                                         \
    if (!name##_read)                                                                                                  \
        return std::move(name##_read.error());                                                                         \
    std::string name = std::move(*name##_read)

    /// Why a part can't be read; none when it was.
    using Failure = std::optional<std::string>;

    /// Puts the record read into `out`.
    template<typename Record> Failure made(Node& out, Record&& record)
    {
        // The alternative is chosen by the record's own type, so the record must be one of the
        // types Node::kind can hold. Returning the empty Failure lets a reader end with a single
        // return made(...).
        out.kind.emplace<std::decay_t<Record>>(std::forward<Record>(record));
        return std::nullopt;
    }

    // Reads both the select and the segmented choice, which differ only in the limit on options
    // and in the node they make. An unreadable option is dropped, so a numeric selected counts the
    // options that were kept: of "a", [] and "b", index 1 is "b".
    Failure select(Part const& p, bool segmented, Node& out)
    {
        std::vector<Item> options;
        if (auto const* list = p.list("options"))
            for (Value const& element : *list)
                if (auto option = item(element))
                    options.push_back(std::move(*option));
        if (options.empty())
            return fmt::format("a {} needs its options", p.kind);
        // Too many options fail the part instead of being cut off, so no choice disappears
        // unnoticed.
        if (segmented && options.size() > MAX_SEGMENTS)
            return std::string("a segmented choice has at most 5 options; a select holds more");
        std::uint64_t selected = 0;
        if (Value const* chosen = p.at("selected")) {
            if (auto const* text = std::get_if<std::string>(&chosen->value)) {
                auto by = [&](auto field) {
                    auto const found = std::ranges::find_if(options, [&](Item const& o) { return o.*field == *text; });
                    return found == options.end() ? std::optional<std::uint64_t> {}
                                                  : std::optional<std::uint64_t>(found - options.begin());
                };
                // All values are tried before any label, so an option whose value matches wins
                // over an earlier one whose label does. Among equal ones the first is taken, and a
                // word that matches nothing selects the first option.
                selected = by(&Item::value).value_or(by(&Item::label).value_or(0));
            } else if (auto const x = number_of(chosen)) {
                // A cast of a huge or NaN double to an integer is undefined, so saturate first.
                if (!(*x > 0.0))
                    selected = 0;
                else if (*x >= 18446744073709551616.0)
                    selected = std::numeric_limits<std::uint64_t>::max();
                else
                    selected = static_cast<std::uint64_t>(*x);
            }
        }
        // The options are known not to be empty here, so the subtraction can't wrap. An index past
        // the end lands on the last option: 9 of three options becomes 2. Fractions were cut off
        // by the cast, so 1.9 selects index 1.
        selected = std::min<std::uint64_t>(selected, options.size() - 1);
        auto target = p.text("target");
        if (segmented)
            return made(out, node::Segmented { std::move(options), selected, std::move(target) });
        return made(out, node::Select { std::move(options), selected, std::move(target) });
    }

    // Reads "items" through the reader, which returns none for an element to skip. The failure
    // text is used only when there is no list at all; an empty list, or one with nothing readable,
    // succeeds with no records.
    template<typename Record, typename Reader>
    tl::expected<std::vector<Record>, std::string> records(
        Part const& p, std::string_view failure, std::size_t limit, Reader reader)
    {
        auto const* list = p.list("items");
        if (!list)
            return tl::unexpected(std::string(failure));
        std::vector<Record> out;
        for (Value const& element : *list) {
            // Counts the records kept, not the elements looked at, so skipped ones don't use up
            // the limit.
            if (out.size() >= limit)
                break;
            if (auto record = reader(element))
                out.push_back(std::move(*record));
        }
        return out;
    }

    Failure range(Part const& p, Node& out)
    {
        auto const low_in = p.finite_number("low");
        if (!low_in)
            return std::string("a range needs its low");
        auto const high_in = p.finite_number("high");
        if (!high_in)
            return std::string("a range needs its high");
        node::Range r;
        // The ends may come in either order: a low of 8 and a high of 3 are stored as 3 and 8.
        r.low = std::min(*low_in, *high_in);
        r.high = std::max(*low_in, *high_in);
        WENDLE_VIEW_TRY(label, p.required("label"));
        r.label = std::move(label);
        r.icon = p.text("icon");
        r.hint = p.text("hint");
        auto const min = p.finite_number("min");
        // The outer bounds can only widen the range, so min <= low <= high <= max always holds.
        // With a low of 3, a min of 5 becomes 3 and a min of 0 stays 0; without a min the scale
        // starts at low.
        r.min = min ? std::min(*min, r.low) : r.low;
        auto const max = p.finite_number("max");
        r.max = max ? std::max(*max, r.high) : r.high;
        // Kept as given, even when it lies outside min and max, so whoever lays out the range
        // can't assume that it is within them.
        r.mark = p.finite_number("mark");
        r.unit = p.text_or("unit", "");
        r.color = p.text("color");
        return made(out, std::move(r));
    }

    Failure code(Part const& p, Node& out)
    {
        WENDLE_VIEW_TRY(text, p.required("text"));
        // The size is in bytes, not letters, and exactly 262144 bytes still pass. Longer text
        // fails the part instead of being cut.
        if (text.size() > MAX_CODE_KB * 1024)
            return fmt::format("code in a view is at most {} KB", MAX_CODE_KB);
        Text language;
        if (auto written = p.text("language")) {
            // " CPP " becomes "cpp". Only A to Z are lowered, so the bytes of other letters stay
            // as they were, and a language that is blank after trimming counts as not given.
            std::string lower(trim_unicode(*written));
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            if (!lower.empty())
                language = std::move(lower);
        }
        return made(out, node::Code { std::move(text), std::move(language), p.flag("numbers", true) });
    }

    Failure page(Part const& p, std::uint64_t depth, std::uint64_t& count, Node& out)
    {
        auto icon = p.text("icon");
        WENDLE_VIEW_TRY(title, p.required("title"));
        auto message = p.text("message");
        bool const ready = p.flag("ready", true);
        std::optional<float> every;
        // Zero, a negative number or an infinity leaves the page without an interval. Anything
        // else is brought into 1 to 60, so 0.2 becomes 1 and 300 becomes 60.
        if (auto const x = p.finite_number("auto"); x && *x > 0.0)
            every = static_cast<float>(std::clamp(*x, 1.0, 60.0));
        Value const* body = p.at("view");
        // The body is one level deeper than the page and draws on the same count. If it can't be
        // read the page still stands, with an error node as its view; without a body the view is
        // an empty column.
        Node view = body ? read(*body, depth + 1, count) : Node::column({});
        return made(out,
            node::Page {
                std::move(icon), std::move(title), std::move(message), ready, every, Box<Node>(std::move(view)) });
    }

    // Shared by tiles and metrics. The value is the one key that must be there: a missing label
    // becomes empty text and the other keys stay unset.
    std::optional<Tile> tile_of(Value const& value)
    {
        auto const* t = std::get_if<Table>(&value.value);
        if (!t)
            return std::nullopt;
        Part const p { "tile", *t };
        auto shown_value = p.text("value");
        if (!shown_value)
            return std::nullopt;
        return Tile { p.text_or("label", ""), p.text("icon"), std::move(*shown_value), p.text("detail"),
            p.text("color") };
    }

} // namespace

// The text form of a single value, and the one rule for what counts as text throughout the
// reading. Lists and tables have none.
std::optional<std::string> shown(Value const& value)
{
    return std::visit(
        [](auto const& v) -> std::optional<std::string> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return std::string(v ? "yes" : "no");
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(v))
                    return std::string("NaN");
                if (std::isinf(v))
                    return std::string(v < 0 ? "-inf" : "inf");
                // The shortest digits that read back, then laid out without an
                // exponent. Fixed notation's own shortest form can't be used: for
                // large values it prefers the exact, longer-looking digits.
                std::array<char, 32> buffer {};
                // The longest shortest form of a double takes 24 characters, as in
                // -1.2345678901234567e-308, so the buffer suffices and the error code can't be
                // set. NaN and the infinities were dealt with above, so an 'e' is always found.
                auto const [end, ec]
                    = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::scientific);
                (void)ec;
                std::string_view const sci(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
                std::size_t const e = sci.find('e');
                std::string_view mantissa = sci.substr(0, e);
                int exponent = 0;
                // std::from_chars takes a minus sign but no plus, so a '+' is stepped over first:
                // "e+03" is read from its "03".
                std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
                bool const negative = mantissa.front() == '-';
                if (negative)
                    mantissa.remove_prefix(1);
                std::string digits;
                for (char c : mantissa)
                    if (c != '.')
                        digits += c;
                // The value is 0.digits times 10^(exponent + 1).
                int const point = exponent + 1;
                std::string out = negative ? "-" : "";
                // The number is below 1, so zeros go between the point and the digits. 0.00012
                // arrives as 1.2e-04, with digits "12" and point -3, and gives "0." then "000"
                // then "12".
                if (point <= 0) {
                    out += "0.";
                    out.append(static_cast<std::size_t>(-point), '0');
                    out += digits;
                } else if (static_cast<std::size_t>(point) >= digits.size()) {
                    // A whole number gets zeros up to its size and no decimal point. 1500.0 has
                    // digits "15" and point 4 and gives "1500"; 3.0 gives "3", the same as the
                    // integer 3.
                    out += digits;
                    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
                } else {
                    // The point falls among the digits: 1234.5 has digits "12345" and point 4,
                    // which gives "1234" and "5" around the dot.
                    out += digits.substr(0, static_cast<std::size_t>(point));
                    out += '.';
                    out += digits.substr(static_cast<std::size_t>(point));
                }
                if (digits == "0")
                    out = negative ? "-0" : "0";
                return out;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else {
                return std::nullopt;
            }
        },
        value.value);
}

// None means there was no list, which callers report as a missing key, while an empty list gives
// an empty vector and is accepted. Elements that aren't finite numbers are left out, so the result
// can be shorter than the list.
std::optional<std::vector<double>> numbers(Value const* value, std::size_t limit)
{
    auto const* list = value ? std::get_if<Value::List>(&value->value) : nullptr;
    if (!list)
        return std::nullopt;
    std::vector<double> out;
    for (Value const& element : *list) {
        // The limit is on the numbers kept; elements that were left out don't count towards it.
        if (out.size() >= limit)
            break;
        if (auto const* n = std::get_if<std::int64_t>(&element.value))
            out.push_back(static_cast<double>(*n));
        else if (auto const* x = std::get_if<double>(&element.value); x && finite(*x))
            out.push_back(*x);
    }
    return out;
}

// No list at all gives an empty vector, so callers can't tell a missing key from an empty list.
// Numbers and bools are turned into text, and nested lists or tables are left out.
std::vector<std::string> strings(Value const* value)
{
    std::vector<std::string> out;
    if (auto const* list = value ? std::get_if<Value::List>(&value->value) : nullptr)
        for (Value const& element : *list)
            if (auto text = shown(element))
                out.push_back(std::move(*text));
    return out;
}

std::vector<FoldAction> actions(Value const* value)
{
    std::vector<FoldAction> out;
    if (auto const* list = value ? std::get_if<Value::List>(&value->value) : nullptr)
        for (Value const& element : *list) {
            // Only readable actions fill a place, so a broken one among the first four doesn't
            // push out a good one after it.
            if (out.size() >= MAX_ACTIONS)
                break;
            if (auto action = fold_action(element))
                out.push_back(std::move(*action));
        }
    return out;
}

// An option is either a plain value, which serves as both its value and its label, or a table with
// keys of its own. None means there is nothing to show, and select() then drops the option.
std::optional<Item> item(Value const& value)
{
    if (auto const* t = std::get_if<Table>(&value.value)) {
        Part const p { "option", *t };
        auto value_text = p.text("value");
        auto label = p.text("label");
        // The value and the label stand in for each other, so { value: "md" } gives "md" for both.
        // This has to copy, because value_text is still needed below.
        if (!label)
            label = value_text;
        if (!label)
            return std::nullopt;
        // Taken before the label is moved away in the next statement, as the label may be the
        // source here.
        std::string option_value = value_text ? std::move(*value_text) : *label;
        return Item { std::move(option_value), std::move(*label), p.text("subline"), p.text("detail"), p.text("icon") };
    }
    auto text = shown(value);
    if (!text)
        return std::nullopt;
    return Item { *text, *text, std::nullopt, std::nullopt, std::nullopt };
}

std::optional<Tile> tile(Value const& value)
{
    return tile_of(value);
}
std::optional<Metric> metric(Value const& value)
{
    return tile_of(value);
}

// Accepts a pair [value, label], in that order, or a table with these two keys. Both must have a
// text form; a list of any other length than two is refused, not cut or filled up.
std::optional<std::pair<std::string, std::string>> stat(Value const& value)
{
    std::optional<std::string> first, second;
    if (auto const* list = std::get_if<Value::List>(&value.value)) {
        if (list->size() != 2)
            return std::nullopt;
        first = shown((*list)[0]);
        second = shown((*list)[1]);
    } else if (auto const* t = std::get_if<Table>(&value.value)) {
        Part const p { "stat", *t };
        first = p.text("value");
        second = p.text("label");
    }
    if (!first || !second)
        return std::nullopt;
    return std::pair { std::move(*first), std::move(*second) };
}

// Something that isn't a table gives a blank card rather than none, so each element of a lane's
// list keeps its place.
LaneCard card(Value const& value)
{
    auto const* t = std::get_if<Table>(&value.value);
    if (!t)
        return {};
    Part const p { "card", *t };
    return LaneCard { p.text_or("text", ""), p.text("detail"), p.flag("done", false) };
}

// Like card(), it never refuses: a value that isn't a table gives a lane without title or cards.
Lane lane(Value const& value)
{
    auto const* t = std::get_if<Table>(&value.value);
    if (!t)
        return {};
    Part const p { "lane", *t };
    Lane out { p.text_or("title", ""), {} };
    if (auto const* cards = p.list("cards"))
        for (Value const& element : *cards) {
            // As card() skips nothing, these are simply the first 500 elements of the list.
            if (out.cards.size() >= MAX_CARDS)
                break;
            out.cards.push_back(card(element));
        }
    return out;
}

std::optional<FoldAction> fold_action(Value const& value)
{
    auto const* t = std::get_if<Table>(&value.value);
    if (!t)
        return std::nullopt;
    Part const p { "action", *t };
    auto icon = p.text("icon");
    auto target = p.text("target");
    // An action needs something to show and something to send, so without either its icon or its
    // target it is dropped. The tip and the lit state are optional.
    if (!icon || !target)
        return std::nullopt;
    return FoldAction { std::move(*icon), std::move(*target), p.text("tip"), p.flag("lit", false) };
}

namespace {

    // Finds the reader for the part's kind, matched exactly and by case. It writes to out only
    // through made(), as a reader's last step, so out is untouched whenever a message is returned.
    // Keys are checked in the order written, which decides which missing key is reported when
    // several are.
    Failure table_into(Part const& p, std::uint64_t depth, std::uint64_t& count, Node& out)
    {
        std::string_view const kind = p.kind;
        if (kind == "column")
            return made(out, node::Column { p.children("items", depth, count) });
        if (kind == "columns") {
            // Unlike a column, whose items may be missing, columns without a list are a failure.
            if (!p.list("items"))
                return listed("columns need their items", "part, part, ");
            node::Columns c;
            c.items = p.children("items", depth, count);
            if (auto const* weights = p.list("weights"))
                for (Value const& w : *weights) {
                    auto const x = number_of(&w);
                    // A weight that isn't a number becomes 1 instead of being skipped, so that
                    // each later weight keeps its position. Numbers are brought into 0.1 to 100,
                    // which keeps zero and negative weights out.
                    c.weights.push_back(static_cast<float>(x ? clamp(*x, 0.1, 100.0, 1.0) : 1.0));
                }
            c.gap = p.clamped32("gap", 0, 64, 12);
            c.min = p.clamped32("min", 40, 2000, 160);
            // Stays unset when it is missing or NaN, so that no limit differs from a given one. An
            // infinity is a limit and becomes 8000.
            if (auto const x = p.number("max"); x && !std::isnan(*x))
                c.max = static_cast<float>(std::clamp(*x, 80.0, 8000.0));
            return made(out, std::move(c));
        }
        if (kind == "caption") {
            WENDLE_VIEW_TRY(text, p.required("text"));
            return made(out, node::Caption { std::move(text) });
        }
        if (kind == "note") {
            WENDLE_VIEW_TRY(text, p.required("text"));
            auto color = p.text("color");
            return made(out, node::Note { std::move(text), std::move(color), p.text("icon") });
        }
        if (kind == "header") {
            auto icon = p.text_or("icon", "plugin");
            WENDLE_VIEW_TRY(title, p.required("title"));
            auto subtitle = p.text("subtitle");
            return made(out, node::Header { std::move(icon), std::move(title), std::move(subtitle), p.text("tint") });
        }
        if (kind == "fact") {
            auto icon = p.text("icon");
            WENDLE_VIEW_TRY(name, p.required("name"));
            return made(out, node::Fact { std::move(icon), std::move(name), p.text_or("value", "") });
        }
        if (kind == "stats") {
            // Stats have no limit of their own, hence the largest size there is. Pairs that stat()
            // refuses are left out.
            auto items = records<std::pair<std::string, std::string>>(
                p, listed("stats need their items", "[value, label], "), std::numeric_limits<std::size_t>::max(), stat);
            if (!items)
                return std::move(items.error());
            return made(out, node::Stats { std::move(*items) });
        }
        if (kind == "chips") {
            // Chips can't fail: without a list the node simply holds none.
            auto chips = strings(p.at("chips"));
            return made(out, node::Chips { std::move(chips), p.text("target") });
        }
        if (kind == "row") {
            node::Row r;
            r.icon = p.text_or("icon", "file");
            WENDLE_VIEW_TRY(text, p.required("text"));
            r.text = std::move(text);
            r.hint = p.text("hint");
            r.target = p.text("target");
            r.command = p.text("command");
            r.faint = p.flag("faint", false);
            r.color = p.text("color");
            r.actions = actions(p.at("actions"));
            return made(out, std::move(r));
        }
        if (kind == "block") {
            node::Block b;
            b.icon = p.text_or("icon", "file");
            WENDLE_VIEW_TRY(title, p.required("title"));
            b.title = std::move(title);
            b.subtitle = p.text("subtitle");
            b.lines = strings(p.at("lines"));
            b.target = p.text("target");
            return made(out, std::move(b));
        }
        if (kind == "progress") {
            // The share done, from 0 to 1. A missing value or NaN counts as 0, and 1.7 becomes 1.
            double const value = p.clamped("value", 0, 1, 0);
            return made(out, node::Progress { value, p.text("color") });
        }
        if (kind == "button") {
            node::Button b;
            WENDLE_VIEW_TRY(label, p.required("label"));
            b.label = std::move(label);
            b.icon = p.text("icon");
            b.target = p.text("target");
            b.command = p.text("command");
            b.tone = p.text_or("tone", "plain");
            return made(out, std::move(b));
        }
        if (kind == "empty") {
            node::Empty e;
            e.icon = p.text_or("icon", "plugin");
            WENDLE_VIEW_TRY(title, p.required("title"));
            e.title = std::move(title);
            e.body = p.text("body");
            e.action = p.text("action");
            e.target = p.text("target");
            return made(out, std::move(e));
        }
        if (kind == "divider")
            return made(out, node::Divider {});
        if (kind == "space")
            return made(out, node::Space { p.clamped32("size", 0, 64, 8) });
        if (kind == "switch") {
            node::Switch s;
            WENDLE_VIEW_TRY(label, p.required("label"));
            s.label = std::move(label);
            s.hint = p.text("hint");
            s.icon = p.text("icon");
            s.on = p.flag("on", false);
            s.target = p.text("target");
            return made(out, std::move(s));
        }
        if (kind == "check") {
            node::Check c;
            WENDLE_VIEW_TRY(text, p.required("text"));
            c.text = std::move(text);
            c.done = p.flag("done", false);
            c.target = p.text("target");
            c.actions = actions(p.at("actions"));
            return made(out, std::move(c));
        }
        if (kind == "input") {
            node::Input i;
            i.hint = p.text_or("hint", "");
            i.target = p.text("target");
            // Has to be read before suggest, which depends on it.
            i.secret = p.flag("secret", false);
            // A field that hides what is typed must not send it off for suggestions.
            i.suggest = p.flag("suggest", false) && !i.secret;
            return made(out, std::move(i));
        }
        if (kind == "select")
            return select(p, false, out);
        if (kind == "segmented")
            return select(p, true, out);
        if (kind == "pill") {
            WENDLE_VIEW_TRY(text, p.required("text"));
            return made(out, node::Pill { std::move(text), p.text_or("tone", "plain") });
        }
        if (kind == "sparkline") {
            // The first 2000 finite numbers are kept. An empty list is accepted; only a missing
            // one is a failure.
            auto values = numbers(p.at("values"), MAX_SPARKLINE);
            if (!values)
                return listed("a sparkline needs its values", "1, 2, 3, ");
            return made(out, node::Sparkline { std::move(*values), p.text_or("unit", "") });
        }
        if (kind == "tiles" || kind == "metrics") {
            // Both kinds take the same items and the same limit, and differ only in the message
            // and the node made.
            auto items = records<Tile>(p,
                listed(kind == "tiles" ? "tiles need their items" : "metrics need their items",
                    "#{ label, icon, value, detail }, "),
                MAX_TILES, tile_of);
            if (!items)
                return std::move(items.error());
            if (kind == "tiles")
                return made(out, node::Tiles { std::move(*items) });
            return made(out, node::Metrics { std::move(*items) });
        }
        if (kind == "range")
            return range(p, out);
        if (kind == "fold") {
            node::Fold f;
            WENDLE_VIEW_TRY(title, p.required("title"));
            f.title = std::move(title);
            f.key = p.text("key");
            f.icon = p.text("icon");
            f.hint = p.text("hint");
            f.color = p.text("color");
            f.open = p.flag("open", true);
            f.actions = actions(p.at("actions"));
            // The children are read even when the fold starts closed, so they count towards the
            // view's limit on parts either way.
            f.items = p.children("items", depth, count);
            return made(out, std::move(f));
        }
        if (kind == "bars") {
            auto values = numbers(p.at("values"));
            if (!values)
                return listed("bars need their values", "1, 2, 3, ");
            node::Bars b;
            b.values = std::move(*values);
            b.labels = strings(p.at("labels"));
            b.unit = p.text_or("unit", "");
            // A max that is zero, negative or not finite is treated as not given, so a b.max that
            // is set can be divided by.
            if (auto const max = p.finite_number("max"); max && *max > 0.0)
                b.max = max;
            b.color = p.text("color");
            return made(out, std::move(b));
        }
        if (kind == "markdown") {
            WENDLE_VIEW_TRY(text, p.required("text"));
            return made(out, node::Markdown { std::move(text) });
        }
        if (kind == "code")
            return code(p, out);
        if (kind == "lanes") {
            node::Lanes l;
            if (auto const* lanes = p.list("lanes"))
                for (Value const& element : *lanes) {
                    // As lane() always gives a lane, even for an element it can't read, the first
                    // twelve elements are the ones kept.
                    if (l.lanes.size() >= MAX_LANES)
                        break;
                    l.lanes.push_back(lane(element));
                }
            l.adds = p.text("adds");
            l.target = p.text("target");
            return made(out, std::move(l));
        }
        if (kind == "page")
            return page(p, depth, count, out);
        if (kind == "error")
            return made(out, node::Error { p.text_or("text", "") });
        // Reached only when no kind above matched, so a new kind has to return before this line.
        return fmt::format("there's no part of a view called {}", quoted(kind));
    }

} // namespace

// Reads one part whose kind is given apart from its table. It differs from read(): a failure comes
// back as a message instead of an error node, the part itself is not added to count, only its
// children are, and its "enter" and "stagger" keys are left unread.
tl::expected<Node, std::string> table(
    std::string_view kind, Table const& part, std::uint64_t depth, std::uint64_t& count)
{
    Node out;
    if (Failure failure = table_into(Part { kind, part }, depth, count, out))
        return tl::unexpected(std::move(*failure));
    return out;
}

namespace {

    // Three outcomes: a message when the entrance is wrong, an empty optional when the part asks
    // for none, and otherwise the Enter to wrap the part in.
    tl::expected<std::optional<Enter>, std::string> entrance_of(Part const& p)
    {
        Value const* enter = p.at("enter");
        auto const stagger = p.number("stagger");
        auto way = [](std::string_view word) -> tl::expected<Way, std::string> {
            constexpr std::array<std::pair<std::string_view, Way>, 4> WAYS { { { "fade", Way::Fade },
                { "rise", Way::Rise }, { "slide", Way::Slide }, { "pop", Way::Pop } } };
            for (auto const& [name, member] : WAYS)
                if (name == word)
                    return member;
            return tl::unexpected(fmt::format("there's no way in called {}: fade, rise, slide or pop", quoted(word)));
        };
        Enter out;
        if (!enter) {
            // A stagger alone is enough for an entrance; the rest of it then keeps the defaults of
            // Enter.
            if (!stagger)
                return std::optional<Enter> {};
        } else if (auto const* word = std::get_if<std::string>(&enter->value)) {
            auto const member = way(*word);
            if (!member)
                return tl::unexpected(member.error());
            out.kind = *member;
            // The short form carries no ease, so the way in decides it: pop takes Back and the
            // others take Out.
            out.ease = *member == Way::Pop ? Ease::Back : Ease::Out;
        } else if (auto const* t = std::get_if<Table>(&enter->value)) {
            Part const e { "enter", *t };
            // A kind that is missing or isn't a string leaves the default way in, while a string
            // that names no way is an error.
            if (Value const* kind = e.at("kind"); kind && kind->as_str()) {
                auto const member = way(*kind->as_str());
                if (!member)
                    return tl::unexpected(member.error());
                out.kind = *member;
            }
            if (Value const* ease = e.at("ease")) {
                std::string_view const name = ease->as_str().value_or(std::string_view {});
                auto const found = Ease::named(name);
                if (!found)
                    return tl::unexpected(fmt::format("there's no ease called {}: {}", quoted(name), Ease::names()));
                out.ease = *found;
            } else {
                // Depends on out.kind, so the kind has to be settled before this.
                out.ease = out.kind == Way::Pop ? Ease::Back : Ease::Out;
            }
            out.delay = e.clamped32("delay", 0, 5, 0);
            auto const span = e.number("span");
            // Two different fallbacks: a span that isn't given is 0.3, but NaN becomes 0.05, the
            // lower bound.
            out.span = span ? static_cast<float>(clamp(*span, 0.05, 2, 0.05)) : 0.3f;
        } else {
            return tl::unexpected(std::string("a part's enter is how it comes in: \"fade\", \"rise\", \"slide\" or "
                                              "\"pop\", or #{ kind, delay, span, ease }"));
        }
        // Stagger is a key of the part, beside "enter" and not inside it, so it applies to the
        // word form and the table form alike. It is brought into 0 to 1.
        out.stagger = stagger ? static_cast<float>(clamp(*stagger, 0, 1, 0)) : 0.0f;
        return std::optional<Enter>(out);
    }

} // namespace

tl::expected<std::optional<Enter>, std::string> entrance(Table const& part)
{
    // The kind can stay empty because none of the messages of entrance_of() names it.
    return entrance_of(Part { "", part });
}

namespace {

    void read_into(Value const& value, std::uint64_t depth, std::uint64_t& count, Node& out)
    {
        // Counted before anything is checked, so refused parts count too. The total never goes
        // down, so once it has passed the limit every later part of the same reading becomes an
        // error node and is not descended into.
        count += 1;
        if (count > MAX_PARTS) {
            out = Node::error(fmt::format("a view has at most {} parts", MAX_PARTS));
            return;
        }
        // A part at exactly MAX_DEPTH is still read; its children are not. This bounds the
        // recursion however deeply the value nests.
        if (depth > MAX_DEPTH) {
            out = Node::error(fmt::format("a view nests at most {} deep", MAX_DEPTH));
            return;
        }
        std::visit(
            [&](auto const& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    // A bare string is short for a note without color or icon.
                    out.kind.emplace<node::Note>(node::Note { v, std::nullopt, std::nullopt });
                } else if constexpr (std::is_same_v<T, Value::List>) {
                    // Each child is read into its place in the column.
                    std::vector<Node>& items = out.kind.emplace<node::Column>().items;
                    // items refers to the vector inside out, so out must not be assigned to or
                    // moved until the loop is done.
                    items.reserve(v.size());
                    for (Value const& element : v)
                        read_into(element, depth + 1, count, items.emplace_back());
                } else if constexpr (std::is_same_v<T, bool>) {
                    out = Node::error(fmt::format("{} isn't part of a view", "true or false"));
                } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                    out = Node::error(fmt::format("{} isn't part of a view", "a number"));
                } else {
                    // The part's keys are gathered once for its kind and its entrance.
                    Part p { "", v };
                    Value const* kind = p.at("kind");
                    if (!kind || !kind->as_str()) {
                        out = Node::error(kind_missing());
                        return;
                    }
                    // A view of the string inside the table, which lives as long as the value
                    // being read and so outlasts p.
                    p.kind = *kind->as_str();
                    // A failure doesn't end the reading: the entrance is still looked at, so an
                    // error node can come in with the animation its part asked for.
                    if (Failure failure = table_into(p, depth, count, out))
                        out = Node::error(std::move(*failure));
                    auto enter = entrance_of(p);
                    if (!enter) {
                        // Replaces whatever was read, even a sound part or the message of an
                        // earlier failure, so the entrance's message is the one shown.
                        out = Node::error(std::move(enter.error()));
                    } else if (*enter) {
                        // The finished node must be moved out first, because putting Entering into
                        // out.kind destroys what it held.
                        Node inner = std::move(out);
                        out.kind.emplace<node::Entering>(node::Entering { Box<Node>(std::move(inner)), **enter });
                    }
                }
            },
            value.value);
    }

} // namespace

// The caller owns count and may carry it from one read to the next, so that several views share
// one limit on parts. There is no failure to check for: trouble shows up as error nodes inside the
// result.
Node read(Value const& value, std::uint64_t depth, std::uint64_t& count)
{
    Node out;
    read_into(value, depth, count, out);
    return out;
}

std::vector<Suggestion> suggestions(Value const& value)
{
    std::vector<Suggestion> out;
    auto const* list = std::get_if<Value::List>(&value.value);
    if (!list)
        return out;
    // One count for all suggestions, so MAX_PARTS applies to their views taken together and not to
    // each one.
    std::uint64_t count = 0;
    // Limits the elements looked at, not those kept: an unreadable one among the first 50 uses up
    // its place.
    std::size_t const looked = std::min(list->size(), MAX_SUGGESTIONS);
    for (std::size_t i = 0; i < looked; ++i) {
        Value const& element = (*list)[i];
        if (auto const* text = std::get_if<std::string>(&element.value)) {
            // A plain string is the text shown and also the value given back, which keeps the
            // element as it came.
            out.push_back(Suggestion { *text, std::nullopt, std::nullopt, element, std::nullopt });
            continue;
        }
        auto const* t = std::get_if<Table>(&element.value);
        if (!t)
            continue;
        Part const p { "suggestion", *t };
        Value const* view = p.at("view");
        auto text = p.text("text");
        // Either a view or a text is enough. With neither there would be nothing to show, so the
        // element is skipped.
        if (!view && !text)
            continue;
        Suggestion s;
        if (view)
            s.view = Box<Node>(read(*view, 1, count));
        s.text = text.value_or("");
        Value const* given = p.at("value");
        // A given value keeps its own type, so a number stays a number. Without one the text
        // stands in, and that is an empty string when the suggestion has only a view.
        s.value = given ? *given : Value(s.text);
        s.detail = p.text("detail");
        s.icon = p.text("icon");
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace wendle_plugin::view
