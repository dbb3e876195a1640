// Our own JSON reader. nlohmann's lexer builds every string a character at a
// time and its parser a std::map per object, which together made a large board
// read at a third of the speed its users need; this reader copies runs of
// plain text at once and can hand the items of a file's big lists back as flat
// members. It also limits nesting while it reads, and words its faults for
// people rather than in exception names.

#include "wendle_core/json.hpp"

#include "wendle_shared/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace wendle_core::json {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // -1 also covers the '\0' that `peek` gives at the end of the text, so a cut-off escape needs
    // no test of its own.
    int hex_value(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    /// The length of the well-formed UTF-8 sequence at `at`, or 0.
    size_t utf8_length(std::string_view text, size_t at)
    {
        // Past the end a byte reads as 0, which lies below the continuation ranges, so a sequence
        // cut off by the end of the text gives 0.
        auto const byte = [&](size_t i) { return at + i < text.size() ? static_cast<uint8_t>(text[at + i]) : 0; };
        uint8_t const lead = byte(0);
        // The narrower second-byte ranges below shut out what plain continuation bytes would let
        // through: overlong forms after 0xE0 and 0xF0, surrogates after 0xED, and code points
        // above U+10FFFF after 0xF4. Leads 0xC0, 0xC1 and 0xF5 upwards match no branch. For
        // example, ED A0 80 would encode U+D800 and gives 0, while C3 A9 gives 2.
        auto const tail
            = [&](size_t i, uint8_t low = 0x80, uint8_t high = 0xBF) { return byte(i) >= low && byte(i) <= high; };
        if (lead >= 0xC2 && lead <= 0xDF)
            return tail(1) ? 2 : 0;
        if (lead == 0xE0)
            return tail(1, 0xA0) && tail(2) ? 3 : 0;
        if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            return tail(1) && tail(2) ? 3 : 0;
        if (lead == 0xED)
            return tail(1, 0x80, 0x9F) && tail(2) ? 3 : 0;
        if (lead == 0xF0)
            return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 0;
        if (lead >= 0xF1 && lead <= 0xF3)
            return tail(1) && tail(2) && tail(3) ? 4 : 0;
        if (lead == 0xF4)
            return tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 0;
        return 0;
    }

    // A recursive-descent reader over one text, with a single place `m_at` that moves forward. A
    // method that reads a value or container starts on its first character and, on success, leaves
    // the place just behind its last. False means that `m_error` has been set; callers pass it
    // straight up, so the first fault is the one reported. `read_value` does not skip white space
    // before a value, so its callers must. Nothing resets the place, so a Reader serves one
    // document.
    class Reader {
    public:
        explicit Reader(std::string_view text)
            : m_text(text)
        {
        }

        Result<Value> document()
        {
            Value value;
            space();
            // The depth passed down is the number of containers around the value, here none.
            // `at_end` then refuses leftover text, such as the 2 in "1 2".
            if (!read_value(value, 0) || !at_end())
                return failure();
            return value;
        }

        Result<std::optional<TopObject>> top(std::span<char const* const> list_keys)
        {
            space();
            // A value that is not an object is still read to its end, so malformed text gives an
            // error and well-formed JSON gives none.
            if (peek() != '{') {
                Value ignored;
                if (!read_value(ignored, 0) || !at_end())
                    return failure();
                return std::optional<TopObject>();
            }
            TopObject result;
            result.lists.resize(list_keys.size());
            if (!read_top(result, list_keys) || !at_end())
                return failure();
            return std::optional<TopObject>(std::move(result));
        }

    private:
        // At the end this gives '\0', which starts no token, so callers can test characters
        // without a bounds check. A real NUL byte looks the same; `more` tells the two apart.
        char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
        bool more() const { return m_at < m_text.size(); }

        void space()
        {
            while (m_at < m_text.size()) {
                char const c = m_text[m_at];
                if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                    return;
                ++m_at;
            }
        }

        bool at_end()
        {
            space();
            return !more() || fail("expected the end of the text");
        }

        /// What stands at the current place, for a message.
        std::string found() const
        {
            if (!more())
                return "the end of the text";
            char const c = m_text[m_at];
            if (c > ' ' && c < 0x7F)
                return std::string("'") + c + "'";
            char32_t const code = wendle_shared::utf8::decode(m_text, m_at).code_point;
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
            return buffer;
        }

        bool fail(std::string_view expected) { return fail_at(m_at, std::string(expected) + ", found " + found()); }

        bool fail_at(size_t at, std::string what)
        {
            size_t line = 1;
            size_t line_start = 0;
            for (size_t i = 0; i < at && i < m_text.size(); ++i) {
                if (m_text[i] == '\n') {
                    ++line;
                    line_start = i + 1;
                }
            }
            m_error = "line " + std::to_string(line) + ", column " + std::to_string(at - line_start + 1) + ": "
                + std::move(what);
            return false;
        }

        tl::unexpected<wendle_shared::Error> failure() const
        {
            // Qualified because the member `fail` would otherwise hide the shared function. Before
            // a method has returned false, `m_error` is empty.
            return wendle_shared::fail(ErrorKind::InvalidData, m_error);
        }

        bool deeper(size_t depth)
        {
            // A container counts itself: the outermost is at depth 1, so 512 nested lists pass and
            // the 513th fails. Checking before the contents are read bounds the recursion.
            return depth <= MAX_DEPTH || fail_at(m_at, "nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
        }

        bool read_value(Value& out, size_t depth)
        {
            switch (peek()) {
            case '{':
                return read_object(out, depth + 1);
            case '[':
                return read_array(out, depth + 1);
            case '"': {
                std::string text;
                if (!read_string(text))
                    return false;
                out = std::move(text);
                return true;
            }
            case 't':
                return read_word("true", Value(true), out);
            case 'f':
                return read_word("false", Value(false), out);
            case 'n':
                return read_word("null", Value(), out);
            default:
                if (peek() == '-' || is_digit(peek()))
                    return read_number(out);
                return fail("expected a value");
            }
        }

        bool read_word(std::string_view word, Value value, Value& out)
        {
            if (m_text.substr(m_at, word.size()) != word)
                return fail("expected a value");
            m_at += word.size();
            out = std::move(value);
            return true;
        }

        /// Reads a key and its colon, leaving the place at the value.
        bool read_key(std::string& key)
        {
            if (peek() != '"')
                return fail("expected a string for a key");
            if (!read_string(key))
                return false;
            space();
            if (peek() != ':')
                return fail("expected ':' after a key");
            ++m_at;
            space();
            return true;
        }

        /// After a member or item: true with `done` at the closing bracket,
        /// true at the next member after a comma, false on anything else.
        bool next(char close, bool& done)
        {
            // A comma leaves `done` false, so the caller's loop must find another member or item.
            // That is how trailing commas are refused: in [1,] `read_value` meets the ] and fails.
            space();
            if (peek() == ',') {
                ++m_at;
                space();
                return true;
            }
            if (peek() == close) {
                ++m_at;
                done = true;
                return true;
            }
            return fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
        }

        bool read_object(Value& out, size_t depth)
        {
            if (!deeper(depth))
                return false;
            ++m_at;
            out = Value::object();
            auto& map = out.get_ref<Value::object_t&>();
            space();
            if (peek() == '}') {
                ++m_at;
                return true;
            }
            // Reused for each member; moving from it does no harm, since `read_string` clears its
            // target before filling it.
            std::string key;
            for (bool done = false; !done;) {
                if (!read_key(key))
                    return false;
                // A repeated key keeps its last value.
                if (!read_value(map[std::move(key)], depth) || !next('}', done))
                    return false;
            }
            return true;
        }

        bool read_array(Value& out, size_t depth)
        {
            if (!deeper(depth))
                return false;
            ++m_at;
            out = Value::array();
            auto& items = out.get_ref<Value::array_t&>();
            space();
            if (peek() == ']') {
                ++m_at;
                return true;
            }
            for (bool done = false; !done;) {
                // The reference from `emplace_back` stays valid meanwhile, because nested reading
                // changes that item and not `items`.
                if (!read_value(items.emplace_back(), depth) || !next(']', done))
                    return false;
            }
            return true;
        }

        // Takes the same grammar as `read_object` but keeps members in a flat vector. Repeats are
        // found by linear search, which suits objects with few keys: the cost grows with the
        // square of their number.
        bool read_members(Members& out, size_t depth)
        {
            if (!deeper(depth))
                return false;
            ++m_at;
            space();
            if (peek() == '}') {
                ++m_at;
                return true;
            }
            std::string key;
            for (bool done = false; !done;) {
                if (!read_key(key))
                    return false;
                Member* member = nullptr;
                for (Member& each : out) {
                    if (each.key == key) {
                        member = &each;
                        break;
                    }
                }
                // The key is moved only after the search has failed, as the comparison needs it
                // intact. The pointer holds until the next member is added, which may move the
                // vector's storage.
                if (!member)
                    member = &out.emplace_back(std::move(key), Value());
                // A repeated key may change between a string and another kind, so the flag and
                // both places are set afresh. {"a":"x","a":1} ends with `is_text` false, `text`
                // empty and `value` 1.
                bool const is_text = peek() == '"';
                member->is_text = is_text;
                member->text.clear();
                member->value = Value();
                if (!(is_text ? read_string(member->text) : read_value(member->value, depth)) || !next('}', done))
                    return false;
            }
            return true;
        }

        // No depth check is needed here: the file's object is at depth 1, this list at 2 and its
        // item objects at 3.
        bool read_list(std::vector<Members>& items)
        {
            ++m_at;
            space();
            if (peek() == ']') {
                ++m_at;
                return true;
            }
            for (bool done = false; !done;) {
                if (peek() == '{') {
                    Members& item = items.emplace_back();
                    // Room for a typical card or element at once.
                    item.reserve(16);
                    if (!read_members(item, 3))
                        return false;
                } else {
                    // Other items are dropped but still read in full, so a fault inside them fails
                    // the whole read. Two containers surround the item, hence depth 2.
                    Value skipped;
                    if (!read_value(skipped, 2))
                        return false;
                }
                if (!next(']', done))
                    return false;
            }
            return true;
        }

        bool read_top(TopObject& result, std::span<char const* const> list_keys)
        {
            ++m_at;
            space();
            if (peek() == '}') {
                ++m_at;
                return true;
            }
            std::string key;
            for (bool done = false; !done;) {
                if (!read_key(key))
                    return false;
                std::optional<size_t> list;
                // The keys are compared as C strings, so each must end in '\0'. Without a break, a
                // key listed twice fills the later slot and leaves the earlier one as none.
                for (size_t i = 0; i < list_keys.size(); ++i) {
                    if (key == list_keys[i])
                        list = i;
                }
                // A later repeat of a key replaces what came before, list or not.
                if (list)
                    result.lists[*list].reset();
                // An array makes the slot present even when it is empty, so [] and a missing key
                // stay apart. The erase removes an earlier value of another kind: {"a":5,"a":[]}
                // leaves no "a" in `rest`. In the opposite order the slot has just been cleared,
                // and 5 goes to `rest`.
                if (list && peek() == '[') {
                    result.rest.erase(key);
                    if (!read_list(result.lists[*list].emplace()))
                        return false;
                } else if (!read_value(result.rest[std::move(key)], 1)) {
                    return false;
                }
                if (!next('}', done))
                    return false;
            }
            return true;
        }

        bool read_string(std::string& out)
        {
            // Remembered because an unclosed string is noticed only at the end of the text,
            // perhaps far from where it began.
            size_t const opening = m_at++;
            out.clear();
            while (true) {
                // Each turn copies a run of plain bytes, then deals with what stopped it: the
                // closing quote, an escape, a control character or a multi-byte sequence. Raw
                // bytes are checked before they are copied, so malformed UTF-8 does not reach
                // `out`.
                size_t const run = plain_run_end(m_text, m_at);
                out.append(m_text, m_at, run - m_at);
                m_at = run;
                if (!more())
                    return fail_at(opening, "the string that starts here is not closed");
                auto const c = static_cast<unsigned char>(m_text[m_at]);
                if (c == '"') {
                    ++m_at;
                    return true;
                }
                if (c == '\\') {
                    if (!read_escape(out))
                        return false;
                } else if (c < 0x20) {
                    char buffer[64];
                    std::snprintf(buffer, sizeof buffer, "control character U+%04X in a string must be escaped", c);
                    return fail_at(m_at, buffer);
                } else {
                    size_t const length = utf8_length(m_text, m_at);
                    if (length == 0)
                        return fail_at(m_at, "invalid UTF-8 in a string");
                    out.append(m_text, m_at, length);
                    m_at += length;
                }
            }
        }

        bool read_escape(std::string& out)
        {
            size_t const start = m_at++;
            char const c = peek();
            ++m_at;
            switch (c) {
            case '"':
            case '\\':
            case '/':
                out += c;
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                break;
            default:
                return fail_at(start, "invalid escape in a string");
            }
            std::optional<char32_t> code = read_hex4(start);
            if (!code)
                return false;
            // Surrogates have no UTF-8 form of their own, so they are accepted only as a high one
            // directly followed by a low one.
            if (*code >= 0xDC00 && *code <= 0xDFFF)
                return fail_at(start, "a lone low surrogate in a string");
            if (*code >= 0xD800 && *code <= 0xDBFF) {
                if (m_text.substr(m_at, 2) != "\\u")
                    return fail_at(start, "a high surrogate in a string must be followed by a low one");
                size_t const second = m_at;
                m_at += 2;
                std::optional<char32_t> low = read_hex4(second);
                if (!low)
                    return false;
                if (*low < 0xDC00 || *low > 0xDFFF)
                    return fail_at(start, "a high surrogate in a string must be followed by a low one");
                code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
            }
            wendle_shared::utf8::append(out, *code);
            return true;
        }

        std::optional<char32_t> read_hex4(size_t escape)
        {
            char32_t code = 0;
            for (int i = 0; i < 4; ++i) {
                int const digit = hex_value(peek());
                if (digit < 0) {
                    fail_at(escape, "expected four hexadecimal digits after \\u");
                    return std::nullopt;
                }
                code = code * 16 + static_cast<char32_t>(digit);
                ++m_at;
            }
            return code;
        }

        bool digits()
        {
            if (!is_digit(peek()))
                return fail("expected a digit");
            while (is_digit(peek()))
                ++m_at;
            return true;
        }

        bool read_number(Value& out)
        {
            size_t const start = m_at;
            bool const negative = peek() == '-';
            if (negative)
                ++m_at;
            // A leading zero stands alone: in "01" the number ends after the 0, and the 1 then
            // fails in `next` or `at_end`.
            if (peek() == '0')
                ++m_at;
            else if (!digits())
                return false;
            bool integer = true;
            if (peek() == '.') {
                ++m_at;
                integer = false;
                if (!digits())
                    return false;
            }
            if (peek() == 'e' || peek() == 'E') {
                ++m_at;
                integer = false;
                if (peek() == '+' || peek() == '-')
                    ++m_at;
                if (!digits())
                    return false;
            }
            char const* first = m_text.data() + start;
            char const* last = m_text.data() + m_at;
            // Whole numbers keep their integer form while they fit in 64 bits.
            if (integer && negative) {
                // Negative whole numbers become signed integers, the others unsigned ones in the
                // branch below. When from_chars reports overflow, as for 18446744073709551616,
                // control falls through and the number is read as a double, which may round it.
                int64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            } else if (integer) {
                uint64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            }
            double value = 0;
            if (std::from_chars(first, last, value).ec != std::errc()) {
                // Out of range: strtod tells overflow (an infinity) from
                // underflow (zero or a subnormal), which is a fine value.
                value = std::strtod(std::string(first, last).c_str(), nullptr);
                // 1e400 becomes an infinity and is refused; 1e-400 becomes 0 and is accepted.
                if (!std::isfinite(value))
                    return fail_at(start, "the number " + std::string(first, last) + " is out of range");
            }
            out = value;
            return true;
        }

        // A view, so the text must outlive the Reader; the values read hold their own copies.
        std::string_view m_text;
        size_t m_at = 0;
        std::string m_error;
    };

} // namespace

Result<Value> parse(std::string_view text)
{
    return Reader(text).document();
}

Result<std::optional<TopObject>> parse_top(std::string_view text, std::span<char const* const> list_keys)
{
    return Reader(text).top(list_keys);
}

} // namespace wendle_core::json
