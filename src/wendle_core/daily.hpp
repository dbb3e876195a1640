#pragma once

// Daily, weekly and monthly notes: paths made from a folder and a date
// pattern, the date an existing note path stands for, today's local date and
// the template note named in the settings. Date patterns use the tokens users
// know from daily-note tools (YYYY, MM, DD, dddd ...); a pattern holding a "%"
// is a strftime pattern already.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_core::daily {

/// A calendar date without time or zone (proleptic Gregorian).
using Date = std::chrono::year_month_day;

/// The strftime form of a date pattern. Tokens are case-sensitive and the
/// longest one at a position wins; text between "[" and "]" is copied without
/// the brackets; anything else is copied as it is.
std::string to_strftime(std::string_view pattern);

/// The date written with a date pattern. None when the pattern does not give
/// a valid strftime pattern, asks for a time of day or a zone, or the date is
/// not a valid calendar date.
std::optional<std::string> format_date(Date date, std::string_view pattern);

/// Today in the local time zone.
Date today();

/// The local date at `secs` seconds since 1970 (what `today` gives when the
/// clock reads `secs`); an invalid date for a moment whose year the system
/// cannot hold.
Date today_at(int64_t secs);

/// The vault path ("/"-separated, ending in ".md") of the note of `date`:
/// the folder, then the date as the pattern writes it (a "/" in it names
/// subfolders). None when the date cannot be written with the pattern, or
/// when a part of the path would be empty, blank, "." or "..".
std::optional<std::string> path_for(std::string_view folder, std::string_view pattern, Date date);

/// The date whose note `path_for` would place at `note_path` ("\" read as
/// "/"). None for paths outside the folder, paths the pattern does not read
/// as exactly one date, and paths written differently from what `path_for`
/// gives for that date (such as a month without its leading zero).
std::optional<Date> date_of(std::string_view note_path, std::string_view folder, std::string_view pattern);

/// The template note named by the daily-notes setting, inside `vault_root`:
/// only plain name parts of the setting count (a leading "/", "." and ".."
/// are dropped), and a last part without an extension gets ".md". A setting
/// without any plain part names the root itself.
std::filesystem::path template_path(std::filesystem::path const& vault_root, std::string_view setting);

/// True for the dates `Date` can hold that are valid calendar dates.
bool is_valid(Date date);

/// `date` moved by `days` days; none when the result leaves the years that
/// `Date` can hold.
std::optional<Date> add_days(Date date, int64_t days);

/// Broken-down time of a valid date at a second of its day (0 to 86399),
/// without a zone, ready for `wendle_core::time::format_fields`.
std::tm fields_of(Date date, int64_t second_of_day = 0);

} // namespace wendle_core::daily
