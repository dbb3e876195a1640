#pragma once

// The dates that week and month notes stand for.

#include "wendle_core/daily.hpp"

namespace wendle_app::app {

/// The Monday of the date's week.
wendle_core::daily::Date monday_of(wendle_core::daily::Date date);
/// The first day of the date's month.
wendle_core::daily::Date first_of_month(wendle_core::daily::Date date);

} // namespace wendle_app::app
