// Attribute value texts of SVG animations: numbers inside other text,
// colours, and the text between two values.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "wendle_shared/color.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/svg_motion.hpp"

namespace wendle_ui::svg_motion {

namespace {

    // Compares against ASCII directly, so the answer doesn't depend on the locale and no byte of a
    // multi-byte UTF-8 character counts as a digit.
    bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // Where the number starting at `at` ends: sign, digits, a point and its
    // digits, then an exponent only when digits follow it.
    std::size_t number_end(std::string_view text, std::size_t at)
    {
        std::size_t i = at;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i;
        // A second point ends the number, so "0.5.5", as path data may write it, reads as 0.5 and
        // then .5.
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && is_digit(text[i]))
                ++i;
        }
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            // The exponent is scanned with a second index, taken over only once a digit is found:
            // "2e-3" is one number, while "2em" ends after the 2 and leaves "em" as text.
            std::size_t j = i + 1;
            if (j < text.size() && (text[j] == '+' || text[j] == '-'))
                ++j;
            if (j < text.size() && is_digit(text[j])) {
                while (j < text.size() && is_digit(text[j]))
                    ++j;
                i = j;
            }
        }
        return i;
    }

    // Tells whether a number begins at i, which must lie inside the text. A lone sign or point is
    // text; ".5" and "-.5" are numbers.
    bool starts_number(std::string_view text, std::size_t i)
    {
        auto digit_at = [&](std::size_t k) { return k < text.size() && is_digit(text[k]); };
        char const c = text[i];
        if (is_digit(c))
            return true;
        if (c == '.')
            return digit_at(i + 1);
        if (c == '+' || c == '-')
            return digit_at(i + 1) || (i + 1 < text.size() && text[i + 1] == '.' && digit_at(i + 2));
        return false;
    }

    std::optional<double> read_number(std::string_view text)
    {
        // from_chars takes no leading "+"; an exponent out of range doesn't read.
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        double value = 0.0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops quietly at the first character it can't use, so the end is compared as
        // well as the error.
        if (error != std::errc {} || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    // Blended channels needn't be whole and color() passes rgb() numbers on without limiting them,
    // so the value is rounded and clamped before the cast: 127.5 gives 128 and 300 gives 255.
    std::uint8_t channel(double value)
    {
        return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
    }

} // namespace

std::string number(double x)
{
    double const r = std::round(x);
    // Infinity and NaN fail this test, as their difference from the rounded value is NaN, and go
    // on to the formatting below. Going through an integer also writes -0.0000001 as "0", not
    // "-0".
    if (std::fabs(x - r) < 1e-6) {
        constexpr double LOW = static_cast<double>(std::numeric_limits<std::int64_t>::min());
        constexpr double HIGH = static_cast<double>(std::numeric_limits<std::int64_t>::max());
        // As a double, HIGH is rounded up to 2^63, which no longer fits the integer. Comparing
        // first keeps the cast defined and makes huge values stop at the limits.
        std::int64_t const whole = r <= LOW ? std::numeric_limits<std::int64_t>::min()
            : r >= HIGH                     ? std::numeric_limits<std::int64_t>::max()
                                            : static_cast<std::int64_t>(r);
        return fmt::format("{}", whole);
    }
    std::string text = fmt::format("{:.3f}", x);
    if (text.find('.') == std::string::npos)
        return text; // "inf", "nan"
    // Zeros go first, then the point they leave bare: 2.5 is "2.500" and becomes "2.5", 1.0004 is
    // "1.000" and becomes "1".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::optional<double> decimal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::size_t const start = (text.front() == '+' || text.front() == '-') ? 1 : 0;
    // At least one digit before the exponent, and nothing after it.
    bool digits = false;
    // number_end checks the form but would also accept ".", "+" or "e5", which hold no digit
    // before the exponent; this loop rules them out.
    for (std::size_t i = start; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i)
        digits = digits || is_digit(text[i]);
    if (!digits || number_end(text, 0) != text.size())
        return std::nullopt;
    return read_number(text);
}

// "translate(10,-5)" gives the pieces "translate(", "," and ")" and the values 10 and -5.
NumberList numbers(std::string_view text)
{
    NumberList list;
    std::size_t piece_from = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!starts_number(text, i)) {
            ++i;
            continue;
        }
        std::size_t const end = number_end(text, i);
        // A number that doesn't read, such as "1e999", leaves piece_from where it was, so its
        // characters stay in the surrounding piece and render writes them back unchanged.
        if (std::optional<double> value = read_number(text.substr(i, end - i))) {
            list.pieces.emplace_back(text.substr(piece_from, i - piece_from));
            list.values.push_back(*value);
            piece_from = end;
        }
        // The scan goes on right after the number, so "10-5" reads as 10 and -5 with an empty
        // piece between them.
        i = std::max(end, i + 1);
    }
    // Added even when empty, which keeps the one piece more than values.
    list.pieces.emplace_back(text.substr(piece_from));
    return list;
}

std::string render(std::span<std::string const> pieces, std::span<double const> values)
{
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        text += pieces[i];
        if (i < values.size())
            text += number(values[i]);
    }
    return text;
}

std::optional<std::string> add(std::string_view value, std::string_view by)
{
    NumberList const a = numbers(value);
    NumberList const b = numbers(by);
    // The numbers are paired by position and the separators may differ: "10,20" with "1 2" added
    // gives "11,22".
    if (a.values.empty() || a.values.size() != b.values.size())
        return std::nullopt;
    std::vector<double> sums(a.values.size());
    for (std::size_t i = 0; i < sums.size(); ++i)
        sums[i] = a.values[i] + b.values[i];
    return render(a.pieces, sums);
}

std::optional<Color> color(std::string_view raw)
{
    std::string text(wendle_shared::utf8::trim(raw));
    std::transform(text.begin(), text.end(), text.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (text.starts_with('#')) {
        std::size_t const digits = text.size() - 1;
        if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
            return std::nullopt;
        std::optional<wendle_shared::color::Color> const hex = wendle_shared::color::parse_hex(text.substr(1));
        if (!hex)
            return std::nullopt;
        // The channels keep their 0 to 255 scale while the alpha byte is brought to 0 to 1: 51
        // becomes 0.2.
        return Color { static_cast<double>(hex->red), static_cast<double>(hex->green), static_cast<double>(hex->blue),
            hex->alpha / 255.0 };
    }
    std::string_view inner;
    if (text.starts_with("rgba(") && text.ends_with(')'))
        inner = std::string_view(text).substr(5, text.size() - 6);
    else if (text.starts_with("rgb(") && text.ends_with(')'))
        inner = std::string_view(text).substr(4, text.size() - 5);
    // A null data pointer means that neither prefix matched. "rgb()" has an empty but non-null
    // inner part, so it enters the loop and is refused at its first number.
    if (inner.data() != nullptr) {
        std::vector<double> parts;
        for (;;) {
            std::size_t const comma = inner.find(',');
            // With no comma left, substr takes the rest, so the last part is read before the loop
            // ends. A percentage isn't a decimal and refuses the whole colour.
            std::optional<double> const part = decimal(wendle_shared::utf8::trim(inner.substr(0, comma)));
            if (!part)
                return std::nullopt;
            parts.push_back(*part);
            if (comma == std::string_view::npos)
                break;
            inner.remove_prefix(comma + 1);
        }
        // The count of numbers decides about alpha, not the function name: "rgba(1,2,3)" is opaque
        // and "rgb(1,2,3,0.5)" is not.
        if (parts.size() == 3)
            return Color { parts[0], parts[1], parts[2], 1.0 };
        if (parts.size() == 4)
            return Color { parts[0], parts[1], parts[2], parts[3] };
        return std::nullopt;
    }
    struct Named {
        std::string_view name;
        Color color;
    };
    static constexpr Named NAMES[] = {
        { "red", { 255, 0, 0, 1 } },
        { "blue", { 0, 0, 255, 1 } },
        { "gray", { 128, 128, 128, 1 } },
        { "grey", { 128, 128, 128, 1 } },
        { "black", { 0, 0, 0, 1 } },
        { "white", { 255, 255, 255, 1 } },
        { "green", { 0, 128, 0, 1 } },
        { "yellow", { 255, 255, 0, 1 } },
        { "orange", { 255, 165, 0, 1 } },
        { "purple", { 128, 0, 128, 1 } },
        { "transparent", { 0, 0, 0, 0 } },
    };
    for (Named const& named : NAMES) {
        if (text == named.name)
            return named.color;
    }
    return std::nullopt;
}

std::string between(std::string_view from, std::string_view to, double f)
{
    std::optional<Color> const a = color(from);
    std::optional<Color> const b = a ? color(to) : std::nullopt;
    if (a && b) {
        auto const mix = [&](double x, double y) { return x + (y - x) * f; };
        // Halfway from "red" to "blue", the red and blue channels are both 127.5 and round to 128,
        // which gives "#800080".
        std::uint8_t const red = channel(mix(a->red, b->red));
        std::uint8_t const green = channel(mix(a->green, b->green));
        std::uint8_t const blue = channel(mix(a->blue, b->blue));
        double const alpha = mix(a->alpha, b->alpha);
        // The six-digit form has no place for alpha, so it is kept for colours that are opaque or
        // nearly so. "transparent" to "red" halfway gives "rgba(128,0,0,0.5)".
        if (alpha < 0.999)
            return fmt::format("rgba({},{},{},{})", red, green, blue, number(std::max(alpha, 0.0)));
        return fmt::format("#{:02x}{:02x}{:02x}", red, green, blue);
    }
    // Digits after a "#" belong to a name or a hex colour: without this test "url(#a1)" and
    // "url(#a2)" would blend into "url(#a1.5)".
    if (from.find('#') == std::string_view::npos && to.find('#') == std::string_view::npos) {
        NumberList const x = numbers(from);
        NumberList const y = numbers(to);
        // Equal pieces mean that only the numbers differ: "M0 0" to "M10 20" at 0.5 gives "M5 10".
        // "0,0" and "0 0" differ in a piece, so they switch instead.
        if (!x.values.empty() && x.values.size() == y.values.size() && x.pieces == y.pieces) {
            std::vector<double> values(x.values.size());
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = x.values[i] + (y.values[i] - x.values[i]) * f;
            return render(x.pieces, values);
        }
    }
    return std::string(f < 0.5 ? from : to);
}

std::optional<double> clock(std::string_view raw)
{
    std::string_view text = wendle_shared::utf8::trim(raw);
    double factor = 1.0;
    // "ms" has to be tested before "s", which it also ends with. A text without a unit keeps the
    // factor 1 and counts as seconds; "1.5min" gives 90.
    if (text.ends_with("ms")) {
        factor = 0.001;
        text.remove_suffix(2);
    } else if (text.ends_with("min")) {
        factor = 60.0;
        text.remove_suffix(3);
    } else if (text.ends_with('h')) {
        factor = 3600.0;
        text.remove_suffix(1);
    } else if (text.ends_with('s')) {
        text.remove_suffix(1);
    }
    std::optional<double> const value = decimal(wendle_shared::utf8::trim(text));
    if (!value)
        return std::nullopt;
    double const seconds = *value * factor;
    if (!std::isfinite(seconds) || seconds < 0.0)
        return std::nullopt;
    // "-0s" passes the test for negative values, as -0.0 isn't below zero; this turns it into a
    // plain zero.
    return seconds == 0.0 ? 0.0 : seconds;
}

} // namespace wendle_ui::svg_motion
