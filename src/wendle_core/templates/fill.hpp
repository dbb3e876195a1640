#pragma once

// The pieces of filling a template that callers also use on their own: dates
// written with the time of day, dates moved by a call's offset argument, and
// a call's format argument.

#include "wendle_core/daily.hpp"
#include "wendle_core/templates/template.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_core::templates {

/// The date at the current local time of day, written with a date pattern
/// (see `wendle_core::daily::to_strftime`). None when the pattern does not
/// give a valid strftime pattern or asks for a zone.
std::optional<std::string> at(daily::Date date, std::string_view pattern);
/// `at` with the clock reading `now` (seconds since 1970).
std::optional<std::string> at(daily::Date date, std::string_view pattern, int64_t now);

/// The date moved by an offset argument: a number of days (negative goes
/// back), or a text "P<count><unit>" with an optional "-" before it and the
/// unit D, W, M or Y. Moving by months keeps the day of the month or takes
/// the month's last day. None for other arguments, counts of 2^31 days or
/// months or more, and dates outside the calendar's range.
std::optional<daily::Date> moved(daily::Date date, Arg const& offset);

/// The call's first argument when it is a non-empty text, otherwise `fallback`.
std::string value(Call const& call, std::string_view fallback);

} // namespace wendle_core::templates
