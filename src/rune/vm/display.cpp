/*
 * Turns values into text in two ways. `display` produces what a script sees: it handles strings,
 * scalars and native types with a display handler, fails on everything else, and reports errors
 * through `Flow`. `describe_value` produces a short, bounded sketch of any value for messages; it
 * calls no handler, and marks what it cannot read or has no room for instead of failing. Both
 * write floats with `format_float`.
 */
#include "rune/display.hpp"
#include "rune/utf8.hpp"
#include "rune/vm/interpreter.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace rune {

// Appends the shortest digits that read back as the same double, with a `.0` or an exponent so
// that it does not look like an integer. NaN and the infinities are dealt with first, as their
// text has no exponent to take apart.
void format_float(double value, std::string& out)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    char buffer[64];
    // The longest shortest form has 24 characters, as in -1.7976931348623157e+308, so the buffer
    // suffices and `ec` needs no test.
    auto const [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    // The shortest digits d (n of them) and the exponent of the first, e.
    std::size_t const e_at = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_at)) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    // `from_chars` accepts a minus sign but no plus sign, so a plus is stepped over.
    std::from_chars(text.data() + e_at + 1 + (text[e_at + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    int const n = static_cast<int>(digits.size());
    // The value is `digits` times ten to the power `k`, and `kk` is where the decimal point falls,
    // counted from the first digit. For 12.5 the digits are 125, `exponent` is 1, `k` is -1 and
    // `kk` is 2.
    int const k = exponent - (n - 1);
    int const kk = n + k;
    // Whole numbers of up to 16 places: 1500 has digits 15, `k` 2 and `kk` 4, and becomes 1500.0.
    // For 1e16 `kk` is 17, so it takes the exponent form.
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // Small fractions with at most four zeros after the point: 0.00123 has digits 123 and `kk`
        // -2, which gives two zeros. 0.00001 still fits with `kk` -4, while 0.000001 becomes 1e-6.
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        // `kk - 1` equals `exponent`, written without a plus sign or padding: 1.5e300.
        out += std::to_string(kk - 1);
    }
}

// Appends the text of `v` to `into`. Containers and Options are refused as Unsupported, and errors
// leave here without a span.
Flow Interpreter::display(Value const& v, heap::Buffer& into)
{
    std::size_t failed = 0;
    auto put = [&](std::string_view text) {
        return heap::try_append(into, text, failed) ? Flow::Normal : fail(heap::memory_error(failed));
    };
    switch (v.tag()) {
    case Tag::String: {
        heap::Buffer const& s = *v.as<heap::Buffer>();
        if (!heap::can_read(s))
            return fail(heap::access_error(s, "String"));
        return put(s.view());
    }
    case Tag::Char: {
        std::string c;
        utf8::append(c, v.raw_char());
        return put(c);
    }
    case Tag::Bool:
        return put(v.raw_bool() ? "true" : "false");
    case Tag::I64:
        return put(std::to_string(v.raw_i64()));
    case Tag::U64:
        return put(std::to_string(v.raw_u64()));
    case Tag::F64: {
        std::string f;
        format_float(v.raw_f64(), f);
        return put(f);
    }
    case Tag::Native: {
        NativeType const* t = native_type(v);
        Handler const* show = t ? t->protocol(Protocol::DISPLAY) : nullptr;
        if (!show)
            return fail(VmErrorKind::Unsupported, "`" + user_text(v.type_name()) + "` cannot be displayed");
        // The handler writes into a String of its own, then that text is
        // put in place.
        auto sink = Value::string("");
        if (!sink)
            return fail(std::move(sink).error());
        // The argument and `sink` refer to the same String object, so what the handler writes can
        // be read through `sink` afterwards. The handler's own result is ignored, and if it fails
        // `into` is unchanged.
        Value const args[] = { v, *sink };
        Value ignored;
        if (call_handler(**show, args, ignored) == Flow::Error)
            return Flow::Error;
        return put(sink->as<heap::Buffer>()->view());
    }
    default:
        return fail(VmErrorKind::Unsupported, "`" + user_text(v.type_name()) + "` cannot be displayed");
    }
}

namespace {

    // A soft limit in bytes, tested between pieces: the piece being written and the closing
    // brackets may run past it.
    constexpr std::size_t BRIEF_LENGTH = 200;
    // The outermost value has depth 0, so nine levels are shown and the tenth becomes an ellipsis.
    // This also ends the descent into a value that contains itself.
    constexpr uint32_t BRIEF_DEPTH = 8;

    struct Brief {
        std::string out;

        bool full() const { return out.size() >= BRIEF_LENGTH; }

        // Writes text between quotes, escaping the backslash and the quote in use; a double quote
        // inside a char stays bare. Text cut off by the length limit still gets its closing quote.
        void quoted(std::string_view text, char quote)
        {
            out += quote;
            for (std::size_t i = 0; i < text.size() && !full();) {
                utf8::Decoded const d = utf8::decode(text, i);
                if (d.scalar == static_cast<char32_t>(quote) || d.scalar == '\\') {
                    out += '\\';
                    out += static_cast<char>(d.scalar);
                } else if (d.scalar == '\n') {
                    out += "\\n";
                } else if (d.scalar < 0x20 || d.scalar == 0x7F || !d.valid) {
                    char buffer[16];
                    std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(d.scalar));
                    out += buffer;
                } else {
                    out.append(text.substr(i, d.length));
                }
                i += d.length;
            }
            out += quote;
        }

        // `depth` is that of the container; the items are written one level deeper. When the text
        // is full, an ellipsis stands for all remaining items.
        void list(Value const* items, std::size_t count, uint32_t depth)
        {
            for (std::size_t i = 0; i < count; ++i) {
                if (i > 0)
                    out += ", ";
                if (full()) {
                    out += "…";
                    return;
                }
                value(items[i], depth + 1);
            }
        }

        void value(Value const& v, uint32_t depth)
        {
            if (full() || depth > BRIEF_DEPTH) {
                out += "…";
                return;
            }
            // Tested before the switch, whose cases read the object's contents without checking
            // again.
            if (v.is_heap() && !heap::can_read(*v.raw_object())) {
                out += "<" + v.type_name() + " in use>";
                return;
            }
            switch (v.tag()) {
            case Tag::Unit:
                out += "()";
                return;
            case Tag::Empty:
                out += "empty";
                return;
            case Tag::Bool:
                out += v.raw_bool() ? "true" : "false";
                return;
            case Tag::Char: {
                std::string c;
                utf8::append(c, v.raw_char());
                quoted(c, '\'');
                return;
            }
            case Tag::I64:
                out += std::to_string(v.raw_i64());
                return;
            case Tag::U64:
                // The suffix tells unsigned from signed integers here; `display` leaves it out.
                out += std::to_string(v.raw_u64()) + "u64";
                return;
            case Tag::F64:
                format_float(v.raw_f64(), out);
                return;
            case Tag::None:
                out += "None";
                return;
            case Tag::String:
                quoted(v.as<heap::Buffer>()->view(), '"');
                return;
            case Tag::Bytes:
                out += 'b';
                quoted(v.as<heap::Buffer>()->view(), '"');
                return;
            case Tag::Vec:
                out += '[';
                list(v.as<heap::Vec>()->items, v.as<heap::Vec>()->size, depth);
                out += ']';
                return;
            case Tag::Tuple:
                out += '(';
                list(v.as<heap::Inline>()->values(), v.as<heap::Inline>()->count, depth);
                // The comma sets a tuple of one, `(1,)`, apart from a value in parentheses.
                out += v.as<heap::Inline>()->count == 1 ? ",)" : ")";
                return;
            case Tag::Some:
            case Tag::Ok:
            case Tag::Err:
                out += v.tag() == Tag::Some ? "Some(" : v.tag() == Tag::Ok ? "Ok(" : "Err(";
                value(v.as<heap::Boxed>()->value, depth + 1);
                out += ')';
                return;
            case Tag::Object: {
                heap::Map const& m = *v.as<heap::Map>();
                out += "#{";
                for (uint32_t i = 0; i < m.size; ++i) {
                    out += i > 0 ? ", " : "";
                    if (full()) {
                        out += "…";
                        break;
                    }
                    quoted(m.entries[i].key_view(), '"');
                    out += ": ";
                    value(m.entries[i].value, depth + 1);
                }
                out += '}';
                return;
            }
            case Tag::Range: {
                heap::Range const& r = *v.as<heap::Range>();
                heap::RangeKind const k = r.kind();
                // The kind decides which ends exist: `1..5`, `1..=5` and `1..` have a start, while
                // `..5`, `..=5` and `..` have none.
                if (k == heap::RangeKind::HalfOpen || k == heap::RangeKind::Inclusive || k == heap::RangeKind::From)
                    value(r.start, depth + 1);
                out += k == heap::RangeKind::Inclusive || k == heap::RangeKind::ToInclusive ? "..=" : "..";
                if (k != heap::RangeKind::From && k != heap::RangeKind::Full)
                    value(r.end, depth + 1);
                return;
            }
            case Tag::UnitStruct: {
                auto const* t = static_cast<TypeInfo const*>(v.raw_pointer());
                // A variant is shown with its enum's name in front, so `parent` must be set for
                // that kind.
                out += t->kind == TypeKind::Variant ? t->parent->name + "::" + t->name : t->name;
                return;
            }
            case Tag::Struct: {
                heap::Inline const& s = *v.as<heap::Inline>();
                auto const* t = static_cast<TypeInfo const*>(s.owner);
                out += t->kind == TypeKind::Variant ? t->parent->name + "::" + t->name : t->name;
                if (t->shape == FieldShape::Tuple) {
                    out += '(';
                    list(s.values(), s.count, depth);
                    out += ')';
                    return;
                }
                out += " { ";
                for (uint32_t i = 0; i < s.count; ++i) {
                    out += i > 0 ? ", " : "";
                    if (full()) {
                        out += "…";
                        break;
                    }
                    // Names are matched to values by position, so the type needs a name for each
                    // stored field.
                    out += t->field_names[i];
                    out += ": ";
                    value(s.values()[i], depth + 1);
                }
                out += " }";
                return;
            }
            case Tag::Function:
            case Tag::Closure:
                out += "<function>";
                return;
            default:
                out += "<" + v.type_name() + ">";
                return;
            }
        }
    };

} // namespace

// Returns plain text and does not touch `m_error`, so it can be used while an error is being put
// together.
std::string Interpreter::describe_value(Value const& v) const
{
    Brief b;
    b.value(v, 0);
    return b.out;
}

} // namespace rune
