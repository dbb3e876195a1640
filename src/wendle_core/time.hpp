#pragma once

// Time as whole seconds since 1970-01-01 00:00:00 UTC: the current time,
// relative wording for cards and panels, a fixed UTC form, user-chosen
// strftime patterns in local time, and the dates written in front matter.
// Names of months and days are always English: formatting never follows the
// process locale.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::time {

/// Seconds since 1970 now; 0 when the system clock is before 1970.
uint64_t now_secs();

/// How long ago `then` was, seen at `now`: "just now", "5 minutes ago",
/// "yesterday", "3 days ago", or from a week on the UTC date of `then`
/// (2024-03-07). A `then` after `now` is "just now".
std::string ago(uint64_t then, uint64_t now);

/// The moment in UTC as YYYY-MM-DDTHH:MM:SSZ, for any value (negative ones
/// count back from 1970).
std::string iso(int64_t secs);

/// The moment in local time written with a strftime pattern. A blank or
/// invalid pattern, or a moment outside the years -32767 to 32767, gives the
/// `iso` text instead.
std::string format_at(int64_t secs, std::string_view pattern);

/// `format_at` of the current time.
std::string format_now(std::string_view pattern);

/// False for a blank pattern, a "%" at its end, or a conversion that the
/// formatter does not define (glibc's set, with the flags "-", "_", "0", "^",
/// "#" and the E and O modifiers where they apply).
bool is_valid_format(std::string_view pattern);

/// Days from 1970-01-01 to the proleptic Gregorian date; `month` is 1 to 12 and
/// a day past the month's end counts on into the next month. Saturates at the
/// ends of the 64-bit range instead of overflowing.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);

/// Reads a date or date-time as front matter writes it (2024-03-07,
/// 2024-03-07 10:30, 2024-03-07T10:30:15+01:00, quoted or not) into seconds
/// since 1970. None for text that is no such date, and for a moment before
/// 1970.
std::optional<int64_t> parse(std::string_view text);

/// What a valid pattern's conversions read besides the calendar date.
struct PatternNeeds {
    /// Hours, minutes, seconds, AM or PM (and the composites holding them).
    bool time_of_day = false;
    /// The zone's name or offset, or seconds since 1970 (which need the zone).
    bool zone = false;
};

/// One piece of a strftime pattern: literal text, or one conversion from its
/// "%" to its conversion character.
struct FormatItem {
    std::string_view text;
    bool conversion = false;
    /// Any of "-", "_", "0", "^" and "#", in the order written.
    std::string_view flags;
    /// "E", "O" or 0.
    char modifier = 0;
    char specifier = 0;
};

/// The items of a pattern (views into it), or none at a "%" at its end or a
/// conversion that the formatter does not define.
std::optional<std::vector<FormatItem>> format_items(std::string_view pattern);

/// The needs of a pattern, or none when `is_valid_format` is false.
std::optional<PatternNeeds> pattern_needs(std::string_view pattern);

/// Formats broken-down time with a valid pattern, with English names whatever
/// the process locale. None when the pattern is not valid.
std::optional<std::string> format_fields(std::tm const& fields, std::string_view pattern);

} // namespace wendle_core::time
