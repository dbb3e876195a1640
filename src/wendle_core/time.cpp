/*
 * Converts between calendar dates and seconds since 1970, and writes moments as ISO text, as ages
 * or through strftime patterns. A pattern is first split by `format_items`, on which both
 * validation and formatting rest, so a pattern that passes the check is one that can be formatted.
 * `format_at` breaks a moment down in local time and falls back to the UTC text of `iso` when the
 * moment or the pattern is unusable. `parse` goes the other way, reading a date with optional time
 * and offset into UTC seconds, and refuses moments before 1970.
 */
#include "wendle_core/time.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <vector>

namespace wendle_core::time {

namespace {

    // A 128-bit integer is a compiler extension; `__extension__` keeps pedantic builds from
    // warning about it.
    __extension__ typedef __int128 Wide;

    constexpr int64_t SECONDS_PER_DAY = 86400;
    // The years std::chrono::year can hold, which the formatter's broken-down
    // time holds without trouble.
    constexpr int64_t MIN_YEAR = -32767;
    constexpr int64_t MAX_YEAR = 32767;

    struct Civil {
        int64_t year;
        unsigned month;
        unsigned day;
    };

    // Floor division, so that moments before 1970 fall on the day before.
    constexpr int64_t floor_div(int64_t a, int64_t b)
    {
        // C++ division rounds towards zero: -1 / 86400 is 0 with remainder -1, and the step down
        // makes it day -1.
        int64_t q = a / b;
        if ((a % b != 0) && ((a < 0) != (b < 0)))
            --q;
        return q;
    }

    // The inverse of days_from_civil. `days` comes from dividing an int64 by
    // 86400, so the shifted count below cannot overflow.
    Civil civil_from_days(int64_t days)
    {
        // Counts from 1 March of year 0 instead of 1970. With years starting in March, the leap
        // day comes last and shifts no other month. Example for day 0: z is 719468, era 4, doe
        // 135080, yoe 369, doy 306 and mp 10, which gives 1 January 1970.
        int64_t const z = days + 719468;
        int64_t const era = floor_div(z, 146097);
        int64_t const doe = z - era * 146097;
        // Takes out the leap days before dividing by 365. The last term matters only on the final
        // day of a 400-year era: for doe 146096 the sum is 145999 and the year 399, where without
        // it 146000 would give 400.
        int64_t const yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        int64_t const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // Months counted from March, 0 to 11; 153 is the number of days in five months from March
        // on.
        int64_t const mp = (5 * doy + 2) / 153;
        auto const day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
        auto const month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
        // January and February close the March-based year, so they belong to the next calendar
        // year.
        int64_t const year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        return { year, month, day };
    }

    std::string two_digits(int64_t value)
    {
        std::array<char, 8> buffer {};
        std::snprintf(buffer.data(), buffer.size(), "%02lld", static_cast<long long>(value));
        return buffer.data();
    }

    std::string date_text(Civil const& date)
    {
        std::array<char, 40> buffer {};
        std::snprintf(
            buffer.data(), buffer.size(), "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month, date.day);
        return buffer.data();
    }

    bool is_blank(std::string_view pattern)
    {
        return wendle_shared::utf8::trim(pattern).empty();
    }

    // The conversions `format_items` lets through, then those that may follow an E or O modifier.
    // A digit is in none of these sets, so a pattern with a field width such as "%5d" is rejected.
    constexpr std::string_view SPECIFIERS = "aAbBcCdDeFgGhHIjklmMnpPrRsStTuUVwWxXyYzZ%";
    constexpr std::string_view E_SPECIFIERS = "cCxXyY";
    constexpr std::string_view O_SPECIFIERS = "deHImMSuUVwWy";
    constexpr std::string_view FLAGS = "-_0^#";
    constexpr std::string_view TIME_OF_DAY = "cHIklMpPrRSTX";
    constexpr std::string_view ZONE = "zZs";

    bool contains(std::string_view set, char c)
    {
        return c != '\0' && set.find(c) != std::string_view::npos;
    }

    locale_t c_locale()
    {
        // Made once on first use and kept for the life of the program. It gives month and day
        // names in English whatever locale the process has set.
        static locale_t const locale = newlocale(LC_ALL_MASK, "C", locale_t {});
        assert(locale != locale_t {} && "the C locale always exists");
        return locale;
    }

    std::string four_digit_year(int64_t tm_year)
    {
        std::array<char, 24> buffer {};
        std::snprintf(buffer.data(), buffer.size(), "%04lld", static_cast<long long>(tm_year + 1900));
        return buffer.data();
    }

    // The ISO 8601 week-based year of broken-down time, as tm_year: dates in
    // the first days of January can belong to the last week of the year
    // before, and the last days of December to week 1 of the next.
    int64_t iso_year(std::tm const& fields)
    {
        // tm_wday counts from Sunday; this makes Monday 0 and Sunday 6.
        int const weekday_from_monday = (fields.tm_wday + 6) % 7;
        // The Thursday of the date's week decides its year.
        int const thursday = fields.tm_yday - weekday_from_monday + 3;
        // Friday, 1 January 2021: weekday 4 and day of year 0 put the Thursday at -1, so the date
        // belongs to 2020.
        if (thursday < 0)
            return fields.tm_year - 1;
        int64_t const year = int64_t { fields.tm_year } + 1900;
        bool const leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // Tuesday, 31 December 2024: weekday 1 and day of year 365 put the Thursday at 367, past
        // the 366 days of the year, so the date belongs to 2025.
        if (thursday >= (leap ? 366 : 365))
            return fields.tm_year + 1;
        return fields.tm_year;
    }

    // Judged by the UTC date, before any conversion to local time.
    bool in_formattable_range(int64_t secs)
    {
        int64_t const year = civil_from_days(floor_div(secs, SECONDS_PER_DAY)).year;
        return year >= MIN_YEAR && year <= MAX_YEAR;
    }

    // A two-byte decimal number with an optional sign, as the time of a
    // front-matter date writes hours, minutes and seconds.
    std::optional<int64_t> two_byte_number(std::string_view text, size_t at)
    {
        if (text.size() < at + 2)
            return std::nullopt;
        std::string_view digits = text.substr(at, 2);
        bool negative = false;
        // The sign takes one of the two bytes: "-5" is -5 and "+5" is 5. A second sign fails,
        // because from_chars then sees a lone "-" or "+".
        if (digits.front() == '+' || digits.front() == '-') {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        int64_t value = 0;
        auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc {} || end != digits.data() + digits.size())
            return std::nullopt;
        return negative ? -value : value;
    }

    // A date part: a decimal integer filling its whole field, "+" allowed.
    std::optional<int64_t> date_number(std::string_view text)
    {
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        if (text.empty() || text.front() == '-')
            return std::nullopt;
        int64_t value = 0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc {} || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    bool is_ascii_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

} // namespace

// Splits a pattern into literal runs and single conversions: "%Y-%m" gives "%Y", "-" and "%m".
// None as soon as one conversion is not supported. The items are views into `pattern`, which must
// outlive them.
std::optional<std::vector<FormatItem>> format_items(std::string_view pattern)
{
    std::vector<FormatItem> items;
    size_t at = 0;
    while (at < pattern.size()) {
        size_t const percent = pattern.find('%', at);
        if (percent != at) {
            size_t const end = percent == std::string_view::npos ? pattern.size() : percent;
            items.push_back({ pattern.substr(at, end - at), false, {}, 0, 0 });
            at = end;
            continue;
        }
        // A conversion reads as flags, then at most one modifier, then the specifier: "%-d" has
        // the flag "-" and the specifier "d".
        size_t next = at + 1;
        while (next < pattern.size() && contains(FLAGS, pattern[next]))
            ++next;
        std::string_view const flags = pattern.substr(at + 1, next - at - 1);
        char modifier = 0;
        if (next < pattern.size() && (pattern[next] == 'E' || pattern[next] == 'O'))
            modifier = pattern[next++];
        // The pattern ends inside a conversion, as in "50%" or "%E".
        if (next >= pattern.size())
            return std::nullopt;
        char const specifier = pattern[next];
        // glibc copies these through unchanged instead of converting them.
        if (!contains(SPECIFIERS, specifier))
            return std::nullopt;
        if (modifier == 'E' && !contains(E_SPECIFIERS, specifier))
            return std::nullopt;
        if (modifier == 'O' && !contains(O_SPECIFIERS, specifier))
            return std::nullopt;
        items.push_back({ pattern.substr(at, next + 1 - at), true, flags, modifier, specifier });
        at = next + 1;
    }
    return items;
}

uint64_t now_secs()
{
    auto const since = std::chrono::system_clock::now().time_since_epoch();
    auto const secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before 1970 reads as 0 instead of wrapping to a huge unsigned number.
    return secs < 0 ? 0 : static_cast<uint64_t>(secs);
}

std::string ago(uint64_t then, uint64_t now)
{
    // A moment in the future counts as age 0, so it reads "just now"; the plain difference would
    // wrap around.
    uint64_t const a = then > now ? 0 : now - then;
    if (a < 60)
        return "just now";
    // Each step divides down and switches to the plural at two units: 119 seconds are "1 minute
    // ago", 120 are "2 minutes ago".
    if (a < 3600)
        return std::to_string(a / 60) + (a < 120 ? " minute ago" : " minutes ago");
    if (a < 86400)
        return std::to_string(a / 3600) + (a < 7200 ? " hour ago" : " hours ago");
    // Goes by elapsed time, from 24 up to 48 hours, not by calendar days.
    if (a < 172800)
        return "yesterday";
    if (a < 604800)
        return std::to_string(a / 86400) + " days ago";
    // Whole days of a uint64 fit an int64.
    return date_text(civil_from_days(static_cast<int64_t>(then / 86400)));
}

std::string iso(int64_t secs)
{
    int64_t const days = floor_div(secs, SECONDS_PER_DAY);
    // From the remainder, not from days * 86400, which overflows at the ends.
    int64_t second_of_day = secs % SECONDS_PER_DAY;
    // For -1 the remainder is -1 and becomes 86399, so with day -1 the text is
    // 1969-12-31T23:59:59Z.
    if (second_of_day < 0)
        second_of_day += SECONDS_PER_DAY;
    return date_text(civil_from_days(days)) + "T" + two_digits(second_of_day / 3600) + ":"
        + two_digits(second_of_day / 60 % 60) + ":" + two_digits(second_of_day % 60) + "Z";
}

// Tells which parts of a moment a pattern uses. None means the pattern is blank or malformed; a
// pattern of literal text alone is valid and needs neither.
std::optional<PatternNeeds> pattern_needs(std::string_view pattern)
{
    if (is_blank(pattern))
        return std::nullopt;
    auto const items = format_items(pattern);
    if (!items)
        return std::nullopt;
    PatternNeeds needs;
    for (FormatItem const& item : *items) {
        if (!item.conversion)
            continue;
        needs.time_of_day = needs.time_of_day || contains(TIME_OF_DAY, item.specifier);
        needs.zone = needs.zone || contains(ZONE, item.specifier);
    }
    return needs;
}

bool is_valid_format(std::string_view pattern)
{
    return pattern_needs(pattern).has_value();
}

std::optional<std::string> format_fields(std::tm const& fields, std::string_view pattern)
{
    if (is_blank(pattern))
        return std::nullopt;
    auto const items = format_items(pattern);
    if (!items)
        return std::nullopt;
    std::string out;
    // Each item is formatted on its own, so literal text (a NUL byte
    // included) never reaches strftime, and an empty conversion result
    // cannot be mistaken for a full buffer: without a width, no single
    // conversion comes near this size.
    std::array<char, 256> buffer {};
    std::string conversion;
    for (FormatItem const& item : *items) {
        if (!item.conversion) {
            out += item.text;
            continue;
        }
        // glibc writes the year of %Y and %G without padding; dates of the
        // first millennium still get their four digits, as path patterns expect.
        if ((item.specifier == 'Y' || item.specifier == 'G') && item.flags.empty() && item.modifier == 0) {
            out += four_digit_year(item.specifier == 'Y' ? fields.tm_year : iso_year(fields));
            continue;
        }
        // The item is a view into the middle of the pattern, and strftime needs a terminated
        // string holding just this conversion. The string is reused across items.
        conversion.assign(item.text);
        size_t const written = strftime_l(buffer.data(), buffer.size(), conversion.c_str(), &fields, c_locale());
        out.append(buffer.data(), written);
    }
    return out;
}

std::string format_at(int64_t secs, std::string_view pattern)
{
    // The range is checked before localtime_r so that a far-off moment never reaches it. The
    // fallback is in UTC, as its "Z" says, while the normal result is local time.
    if (!in_formattable_range(secs) || !is_valid_format(pattern))
        return iso(secs);
    auto const moment = static_cast<time_t>(secs);
    std::tm local {};
    // Fails when the local year does not fit the fields.
    if (localtime_r(&moment, &local) == nullptr)
        return iso(secs);
    return format_fields(local, pattern).value_or(iso(secs));
}

std::string format_now(std::string_view pattern)
{
    uint64_t const now = now_secs();
    // A clock past 2^63 seconds is out of every formattable range anyway.
    auto const secs = now > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
        ? std::numeric_limits<int64_t>::max()
        : static_cast<int64_t>(now);
    return format_at(secs, pattern);
}

// Expects a month from 1 to 12. A result outside int64 is held at the nearest limit. 1 January
// 1970 traces back to 0: y is 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 +
// 135080 - 719468 is 0.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day)
{
    // Wide arithmetic: years near the ends of int64 would overflow the
    // products below.
    Wide const y = Wide { year } - (month <= 2 ? 1 : 0);
    Wide era = y / 400;
    // Rounds down for negative years, so that yoe stays within 0 to 399: year -1 is era -1, yoe
    // 399.
    if (y % 400 < 0)
        --era;
    Wide const yoe = y - era * 400;
    Wide const mp = month > 2 ? Wide { month } - 3 : Wide { month } + 9;
    Wide const doy = (153 * mp + 2) / 5 + Wide { day } - 1;
    Wide const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    Wide const result = era * 146097 + doe - 719468;
    if (result > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (result < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(result);
}

std::optional<int64_t> parse(std::string_view text)
{
    text = wendle_shared::ascii::strip_quotes(wendle_shared::utf8::trim(text));
    // The date is cut at byte 10, which must not fall inside a multi-byte character.
    if (text.size() < 10 || !wendle_shared::utf8::is_char_boundary(text, 10))
        return std::nullopt;
    std::string_view const date = text.substr(0, 10);
    // Hyphens are allowed only at the two separators.
    if (date[4] != '-' || date[7] != '-' || date.substr(0, 4).find('-') != std::string_view::npos
        || date.substr(5, 2).find('-') != std::string_view::npos
        || date.substr(8, 2).find('-') != std::string_view::npos)
        return std::nullopt;
    auto const year = date_number(date.substr(0, 4));
    auto const month = date_number(date.substr(5, 2));
    auto const day = date_number(date.substr(8, 2));
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    // A four-character year keeps the day count small enough for this product to fit an int64.
    int64_t t = days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * SECONDS_PER_DAY;

    size_t at = 10;
    // Any run of these separators is accepted, and with nothing after it the date means midnight
    // UTC.
    while (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' '))
        ++at;
    if (at == text.size())
        return t < 0 ? std::nullopt : std::optional(t);

    auto const hours = two_byte_number(text, at);
    // The length test comes before the read of the colon, as two_byte_number vouches only for the
    // two bytes of the hour.
    if (!hours || text.size() < at + 3 || text[at + 2] != ':')
        return std::nullopt;
    auto const minutes = two_byte_number(text, at + 3);
    if (!minutes)
        return std::nullopt;
    t += *hours * 3600 + *minutes * 60;
    // Past "HH:MM"; the seconds are optional and add three more bytes with their colon.
    at += 5;
    if (at < text.size() && text[at] == ':') {
        auto const seconds = two_byte_number(text, at + 1);
        if (!seconds)
            return std::nullopt;
        t += *seconds;
        at += 3;
    }
    // Drops a fraction of a second, so "10:30:15.250" counts as 10:30:15.
    while (at < text.size() && (is_ascii_digit(text[at]) || text[at] == '.'))
        ++at;
    // Without a sign here, as with "Z" or no suffix, the time is taken as UTC.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int64_t const sign = text[at] == '-' ? -1 : 1;
        std::string digits;
        // Keeping only digits makes "+02:00" and "+0200" the same; "+02" has no minutes and takes
        // 0.
        for (char c : text.substr(at + 1)) {
            if (is_ascii_digit(c))
                digits += c;
        }
        if (digits.size() < 2)
            return std::nullopt;
        int64_t const offset_hours = (digits[0] - '0') * 10 + (digits[1] - '0');
        int64_t const offset_minutes = digits.size() >= 4 ? (digits[2] - '0') * 10 + (digits[3] - '0') : 0;
        // Local time is ahead of UTC for a positive offset, so it is subtracted: 10:30 with +02:00
        // is 37800 - 7200 = 30600, or 08:30 UTC.
        t -= sign * (offset_hours * 3600 + offset_minutes * 60);
    }
    // Checked after the offset, which can move a moment across 1970: 1970-01-01T01:00+02:00 is
    // -3600 and gives none.
    return t < 0 ? std::nullopt : std::optional(t);
}

} // namespace wendle_core::time
