/*
 * Turns the text of an environment variable into a frame budget in whole microseconds. The text is
 * checked for encoding, trimmed and tested against a strict number syntax before it is converted,
 * so the C conversion sees only forms accepted here. A missing or wrongly encoded value gives no
 * budget, while other unreadable text, including empty text, gives the default. The process-wide
 * result is computed once, so later changes to the variable have no effect.
 */
#include "wendle_perf/budget.hpp"

#include "wendle_shared/utf8.hpp"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace wendle_perf {

namespace {

    bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    bool equals_ignoring_case(std::string_view text, std::string_view lower)
    {
        if (text.size() != lower.size())
            return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The cast matters because tolower is undefined for negative char values. Only the
            // first text is folded, so the second must already be lower case.
            if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i])
                return false;
        }
        return true;
    }

    // Plain decimal syntax: optional sign, digits with an optional fraction (at
    // least one digit on either side of the point), optional exponent; or inf,
    // infinity, nan. No hexadecimal, no digit separators.
    bool is_decimal_number(std::string_view text)
    {
        if (!text.empty() && (text[0] == '+' || text[0] == '-'))
            text.remove_prefix(1);
        if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")
            || equals_ignoring_case(text, "nan"))
            return true;
        std::size_t at = 0;
        std::size_t digits = 0;
        while (at < text.size() && is_digit(text[at]))
            ++at, ++digits;
        if (at < text.size() && text[at] == '.') {
            ++at;
            while (at < text.size() && is_digit(text[at]))
                ++at, ++digits;
        }
        // Digits on both sides of the point count together: "5." and ".5" pass, "." alone doesn't.
        if (digits == 0)
            return false;
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                ++at;
            std::size_t exponent_digits = 0;
            while (at < text.size() && is_digit(text[at]))
                ++at, ++exponent_digits;
            if (exponent_digits == 0)
                return false;
        }
        // Anything left over rejects the text, so "16ms" and "0x10" fall back to the default
        // budget.
        return at == text.size();
    }

    double parse_decimal(std::string const& text)
    {
        // The C locale, so a decimal comma locale cannot change what '.' means.
        static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
        return strtod_l(text.c_str(), nullptr, c_locale);
    }

} // namespace

std::uint64_t saturating_u64(double value)
{
    // Written as a negation so that NaN, for which every ordered comparison is false, also gives
    // 0; casting it to an integer would be undefined.
    if (!(value > 0))
        return 0;
    // 2^64, the first double beyond the range.
    if (value >= 18446744073709551616.0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(value);
}

std::optional<Budget> parse_budget(char const* value)
{
    if (value == nullptr)
        return std::nullopt;
    std::string_view text(value);
    if (!wendle_shared::utf8::is_valid(text))
        return std::nullopt;
    text = wendle_shared::utf8::trim(text);
    if (!is_decimal_number(text))
        return DEFAULT_BUDGET;
    double ms = parse_decimal(std::string(text));
    // Fractions of a microsecond are cut off: "2.5" gives 2500, "0.0005" gives 0, and "inf" gives
    // the largest value.
    return Budget { saturating_u64(ms * 1000) };
}

std::optional<Budget> budget()
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const std::optional<Budget> cached = parse_budget(std::getenv("WENDLE_PERF"));
    return cached;
}

double budget_ms(Budget budget)
{
    auto micros = budget.count();
    // Whole seconds and the remaining microseconds are converted apart, so each fits a double
    // exactly even when the full count is above 2^53. For 16000 this is (0 + 0.016) * 1000, or 16
    // ms.
    return (static_cast<double>(micros / 1'000'000) + static_cast<double>(micros % 1'000'000) / 1e6) * 1000;
}

} // namespace wendle_perf
