/*
 * Writes nlohmann values as JSON text and holds small helpers for checking and converting them.
 * The writers append to a string the caller owns, so a nested value lands in the same buffer as
 * its parent. The pretty writer lays out containers itself and hands scalars to the compact one,
 * so both give strings and numbers the same form. Both recurse once per nesting level, while
 * `within_depth` measures a value without recursing and can be run before them.
 */
#include "wendle_core/json.hpp"

#include "wendle_shared/escape.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace wendle_core::json {

namespace {

    // `level` belongs to the line the value starts on, whose indentation is already written. At
    // level 0, {"a":[1]} puts "a" behind two spaces, 1 behind four and the closing ] behind two.
    void append_pretty_at(std::string& out, Value const& value, size_t level)
    {
        if (value.is_object()) {
            auto const& object = value.get_ref<Value::object_t const&>();
            if (object.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (auto const& [key, member] : object) {
                if (!first)
                    out += ',';
                first = false;
                append_newline(out, level + 1);
                append_quoted(out, key);
                out += ": ";
                append_pretty_at(out, member, level + 1);
            }
            append_newline(out, level);
            out += '}';
            return;
        }
        if (value.is_array()) {
            auto const& array = value.get_ref<Value::array_t const&>();
            if (array.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (Value const& item : array) {
                if (!first)
                    out += ',';
                first = false;
                append_newline(out, level + 1);
                append_pretty_at(out, item, level + 1);
            }
            append_newline(out, level);
            out += ']';
            return;
        }
        append_compact(out, value);
    }

} // namespace

// Keeps the rule that a string lives in `text` while `value` stays null. The parameter hides the
// field of the same name, hence `this->value`.
Member::Member(std::string key, Value value)
    : key(std::move(key))
{
    if (value.is_string()) {
        text = std::move(value.get_ref<std::string&>());
        is_text = true;
    } else {
        this->value = std::move(value);
    }
}

Value Member::take()
{
    if (is_text) {
        // With the flag cleared, a second call falls through to `value`, which is null, instead of
        // returning a moved-from string.
        is_text = false;
        return Value(std::move(text));
    }
    return std::move(value);
}

size_t plain_run_end(std::string_view text, size_t at)
{
    // Built at compile time, so the scan costs one lookup per byte. Bytes from 0x80 up end the run
    // because they need UTF-8 handling; 0x7F counts as plain, as JSON lets it stand unescaped.
    static constexpr auto PLAIN = [] {
        std::array<bool, 256> table {};
        for (size_t c = 0x20; c < 0x80; ++c)
            table[c] = c != '"' && c != '\\';
        return table;
    }();
    // char may be signed; without the cast a byte such as 0xC3 could give a negative index.
    while (at < text.size() && PLAIN[static_cast<unsigned char>(text[at])])
        ++at;
    return at;
}

void append_quoted(std::string& out, std::string_view text)
{
    wendle_shared::escape::append(out, text, wendle_shared::escape::Form::Json);
}

std::string quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    append_quoted(out, text);
    return out;
}

void append_integer(std::string& out, int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminator,
    // so the end comes from `result.ptr`.
    std::array<char, 24> buffer {};
    auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

void append_unsigned(std::string& out, uint64_t value)
{
    std::array<char, 24> buffer {};
    auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

void append_double(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) {
        // The sign of zero is kept, so -0.0 reads back as -0.0.
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // The shortest round-trip digits come from to_chars in scientific form
    // ("d.ddde±XX"); the layout around them is ours.
    std::array<char, 40> buffer {};
    auto const result
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    std::string_view const text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    size_t const e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // `point` is where the decimal point falls, counted in digits from the first.
    int const length = static_cast<int>(digits.size());
    int const point = exponent + 1;
    // 100 has the digits "1" and point 3, so two zeros are added before ".0".
    if (point >= length && point <= 16) {
        out += digits;
        out.append(static_cast<size_t>(point - length), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        // 12.5 has the digits "125" and point 2, which splits them after the 12.
        out.append(digits, 0, static_cast<size_t>(point));
        out += '.';
        out.append(digits, static_cast<size_t>(point));
    } else if (point > -5 && point <= 0) {
        // 0.00001 has the digit "1" and point -4, so four zeros go between "0." and the 1.
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else {
        // 1.5e-7 has the digits "15" and point -6, so the exponent written is -7. 1e16 has point
        // 17 and also ends up here.
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
}

void append_compact(std::string& out, Value const& value)
{
    switch (value.type()) {
    case Value::value_t::object: {
        out += '{';
        bool first = true;
        for (auto const& [key, member] : value.get_ref<Value::object_t const&>()) {
            if (!first)
                out += ',';
            first = false;
            append_quoted(out, key);
            out += ':';
            append_compact(out, member);
        }
        out += '}';
        return;
    }
    case Value::value_t::array: {
        out += '[';
        bool first = true;
        for (Value const& item : value.get_ref<Value::array_t const&>()) {
            if (!first)
                out += ',';
            first = false;
            append_compact(out, item);
        }
        out += ']';
        return;
    }
    case Value::value_t::string:
        append_quoted(out, value.get_ref<std::string const&>());
        return;
    case Value::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Value::value_t::number_integer:
        append_integer(out, value.get<int64_t>());
        return;
    case Value::value_t::number_unsigned:
        append_unsigned(out, value.get<uint64_t>());
        return;
    case Value::value_t::number_float:
        append_double(out, value.get<double>());
        return;
    // Binary and discarded values have no JSON form, so they become null instead of failing the
    // write.
    case Value::value_t::null:
    case Value::value_t::binary:
    case Value::value_t::discarded:
        out += "null";
        return;
    }
}

std::string compact(Value const& value)
{
    std::string out;
    append_compact(out, value);
    return out;
}

void append_pretty(std::string& out, Value const& value, size_t level)
{
    append_pretty_at(out, value, level);
}

void append_newline(std::string& out, size_t level)
{
    out += '\n';
    out.append(level * 2, ' ');
}

bool within_depth(Value const& value, size_t limit)
{
    // Containers still to be visited, with their depths. The pointers refer into `value`, which
    // must not change during the walk.
    std::vector<std::pair<Value const*, size_t>> open;
    if (value.is_structured())
        open.emplace_back(&value, 1);
    while (!open.empty()) {
        auto const [container, depth] = open.back();
        open.pop_back();
        // With limit 1, [[]] passes for the outer list at depth 1 and fails for the inner one at
        // depth 2. Scalars are not pushed, so a lone scalar passes even with limit 0.
        if (depth > limit)
            return false;
        for (Value const& child : *container) {
            if (child.is_structured())
                open.emplace_back(&child, depth + 1);
        }
    }
    return true;
}

std::optional<float> finite_float(Value const& value)
{
    if (!value.is_number())
        return std::nullopt;
    double const wide = value.get<double>();
    // The range test is false for NaN, so isfinite has to catch it. 1e39 is refused, while 1e-50
    // passes and becomes 0.
    if (!std::isfinite(wide) || std::fabs(wide) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(wide);
}

} // namespace wendle_core::json
