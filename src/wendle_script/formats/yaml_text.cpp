/*
 * Turns a stored value tree into block YAML and decides text by text whether quotes are needed.
 * yaml_text sends a non-empty list or table to block, which recurses through itself and
 * entry_value; everything else goes to scalar. Keys and text values share one path: text asks
 * needs_quotes, and quoted escapes those that can't stand plain. That test ends by running
 * plain_scalar, the reader's own rule, so writer and reader agree on what a plain text means. All
 * the helpers append to one output string, and whoever writes an item also writes its line break.
 */
#include "wendle_plugin/store.hpp"
#include "wendle_script/formats/yaml.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

namespace wendle_script::formats {

namespace {

    using wendle_plugin::store::Value;

    // Spellings that YAML 1.1 readers take for booleans or null. They are compared with exact
    // case, so "Yes" matches here and "yEs" doesn't.
    constexpr std::array<std::string_view, 27> WORDS { "true", "false", "True", "False", "TRUE", "FALSE", "null",
        "Null", "NULL", "~", "y", "Y", "n", "N", "yes", "Yes", "YES", "no", "No", "NO", "on", "On", "ON", "off", "Off",
        "OFF", "" };

    // Folds ASCII capitals of `text` alone, so `word` must be given in lower case or it can't
    // match.
    bool ascii_lower_equal(std::string_view text, std::string_view word)
    {
        // Equal lengths also keep word[i] in range below.
        if (text.size() != word.size())
            return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i])
                return false;
        }
        return true;
    }

    // Code points that YAML readers refuse or fold even inside quotes,
    // written as escapes: C1 controls, the line and paragraph separators,
    // the byte-order mark and the two non-characters at the end of the
    // first plane.
    bool escaped_code_point(char32_t c)
    {
        return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
    }

    // The code point starting at `at` of valid UTF-8, and its length.
    std::pair<char32_t, std::size_t> code_point(std::string_view text, std::size_t at)
    {
        // Through unsigned char, since a plain char may be signed and bytes from 0x80 up would
        // then shift and compare as negative numbers.
        auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
        unsigned char const first = byte(0);
        if (first < 0x80)
            return { first, 1 };
        // The lead byte's top bits give the length. For C3 A9, 0xC3 >> 5 is 6, so two bytes: (0x03
        // << 6) | 0x29 = 0xE9.
        if ((first >> 5) == 0x6 && at + 1 < text.size())
            return { static_cast<char32_t>(((first & 0x1F) << 6) | (byte(1) & 0x3F)), 2 };
        if ((first >> 4) == 0xE && at + 2 < text.size())
            return { static_cast<char32_t>(((first & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)), 3 };
        if ((first >> 3) == 0x1E && at + 3 < text.size())
            return { static_cast<char32_t>(((first & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6)
                         | (byte(3) & 0x3F)),
                4 };
        // A byte that fits no pattern, or a sequence cut short by the end, counts as one byte; the
        // length is thus at least 1 and the callers' loops move on.
        return { first, 1 };
    }

    void quoted(std::string& out, std::string_view text)
    {
        out += '"';
        for (std::size_t at = 0; at < text.size();) {
            auto const [c, length] = code_point(text, at);
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case 8:
                out += "\\b";
                break;
            case 9:
                out += "\\t";
                break;
            case 10:
                out += "\\n";
                break;
            case 12:
                out += "\\f";
                break;
            case 13:
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7F || escaped_code_point(c))
                    out += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(c));
                else
                    out.append(text.substr(at, length));
            }
            at += length;
        }
        out += '"';
    }

    void text(std::string& out, std::string_view value)
    {
        if (needs_quotes(value))
            quoted(out, value);
        else
            out.append(value);
    }

    bool empty_collection(Value const& value)
    {
        if (auto const* list = std::get_if<Value::List>(&value.value))
            return list->empty();
        if (auto const* table = std::get_if<Value::Table>(&value.value))
            return table->empty();
        return false;
    }

    // Decides the layout: true means lines of their own through block, false means scalar, which
    // writes empty collections as "[]" or "{}" on the same line.
    bool collection(Value const& value)
    {
        return !empty_collection(value)
            && (std::holds_alternative<Value::List>(value.value) || std::holds_alternative<Value::Table>(value.value));
    }

    // Callers test collection() first, so a list or table that gets here is empty. The last branch
    // takes every alternative not named before it, including one added to Value later.
    void scalar(std::string& out, Value const& value)
    {
        std::visit(
            [&](auto const& held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, bool>)
                    out += held ? "true" : "false";
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    out += fmt::format("{}", held);
                else if constexpr (std::is_same_v<T, double>)
                    out += yaml_real(held);
                else if constexpr (std::is_same_v<T, std::string>)
                    text(out, held);
                else if constexpr (std::is_same_v<T, Value::List>)
                    out += "[]";
                else
                    out += "{}";
            },
            value.value);
    }

    void indent(std::string& out, std::size_t level)
    {
        out.append(level * 2, ' ');
    }

    // A non-empty collection whose first line continues what is already
    // written at `level` (after a dash); the lines after it are indented.
    void block(std::string& out, Value const& value, std::size_t level, bool first_inline);

    // Writes what follows "key:". The space belongs to the scalar branch, so a key with a
    // collection below it leaves no trailing blank.
    void entry_value(std::string& out, Value const& value, std::size_t level)
    {
        if (collection(value)) {
            out += '\n';
            block(out, value, level + 1, false);
        } else {
            out += ' ';
            scalar(out, value);
            out += '\n';
        }
    }

    // `value` must be a list or a table, or std::get below throws. For [[1, 2]] the outer call
    // writes "- ", the inner one at level 1 adds "- 1" without indent, then "  - 2" on the next
    // line, its dash under the inner one.
    void block(std::string& out, Value const& value, std::size_t level, bool first_inline)
    {
        bool first = true;
        auto const start = [&] {
            if (!(first && first_inline))
                indent(out, level);
            first = false;
        };
        if (auto const* list = std::get_if<Value::List>(&value.value)) {
            for (Value const& item : *list) {
                start();
                out += "- ";
                if (collection(item)) {
                    block(out, item, level + 1, true);
                } else {
                    scalar(out, item);
                    out += '\n';
                }
            }
            return;
        }
        for (auto const& [key, item] : std::get<Value::Table>(value.value)) {
            start();
            text(out, key);
            out += ':';
            entry_value(out, item, level);
        }
    }

} // namespace

std::string yaml_real(double x)
{
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x < 0 ? "-inf" : "inf";
    // Room for any double in fixed form: the largest has 309 digits before the point, and the
    // tiniest need somewhat over 320 characters.
    std::array<char, 400> digits {};
    auto const [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), x, std::chars_format::fixed);
    std::string out(digits.data(), error == std::errc() ? end : digits.data());
    // Without a point the number would read back as an integer: 2.0 comes out of to_chars as "2"
    // and leaves as "2.0".
    if (out.find('.') == std::string::npos)
        out += ".0";
    return out;
}

bool needs_quotes(std::string_view text)
{
    // Readers trim blanks around a plain scalar, so these would be lost. The empty test must come
    // first, as front() and back() need a character.
    if (text.empty() || text.front() == ' ' || text.back() == ' ')
        return true;
    // Characters that carry a meaning at the start of a value. Further in they do no harm: "-a" is
    // quoted, "a-b" stays plain.
    if (std::string_view("!%&*-<=>?|@").find(text.front()) != std::string_view::npos)
        return true;
    if (text.starts_with('.') || text.starts_with("0x"))
        return true;
    for (std::string_view const word : WORDS) {
        if (text == word)
            return true;
    }
    // Readers of YAML 1.1 take a plain scalar that starts as a number does
    // for one, or for a date ("1_000", "0b101", "+1", "1:20", "2024-01-01"),
    // where ours keeps a text: quoted, it is a text to both.
    if ((text.front() >= '0' && text.front() <= '9') || text.front() == '+')
        return true;
    // In any case of letters, so the texts "NaN" and "inf" get quotes while yaml_real writes the
    // floats bare, which keeps the two apart.
    for (std::string_view const word : { "inf", "+inf", "-inf", "infinity", "+infinity", "-infinity", "nan" }) {
        if (ascii_lower_equal(text, word))
            return true;
    }
    for (std::size_t at = 0; at < text.size();) {
        auto const [c, length] = code_point(text, at);
        if (c < 0x20 || c == 0x7F || escaped_code_point(c))
            return true;
        // Quoted wherever they stand, which is stricter than block YAML demands: "a:b" gets quotes
        // too. The c < 0x80 test matters because the cast keeps just the low byte, and U+013A
        // would otherwise pass for ':' (0x3A).
        if (std::string_view(":{}[],#`\"'\\").find(static_cast<char>(c)) != std::string_view::npos && c < 0x80)
            return true;
        at += length;
    }
    // Whatever our reader would read as anything but this very text.
    Json const read = plain_scalar(text);
    // Catches a spelling plain_scalar learns later without a change to the lists above.
    return !read.is_string() || read.get_ref<std::string const&>() != text;
}

rune::Result<std::string, std::string> yaml_text(Value const& value)
{
    std::string out;
    if (collection(value))
        block(out, value, 0, false);
    else
        scalar(out, value);
    // block ends with a line break and scalar doesn't; trimming first gives both exactly one. No
    // text loses a blank here, since one ending in a space was quoted and ends in '"'.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    out += '\n';
    return out;
}

} // namespace wendle_script::formats
