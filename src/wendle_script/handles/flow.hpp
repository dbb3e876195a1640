#pragma once

// What flows out of a script's calls without the window: values on its own
// channels, shares to the plugins that hear it, what it hears from one of
// them, and its timers. Channels, shares and heard streams are plain values
// naming what they address; making one registers nothing, and two with the
// same fields address the same stream.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "wendle_plugin/permission.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace wendle_script::handles {

/// `wendle::events::Channel`: the script's own channel `name`.
struct Channel {
    std::string name;
    static rune::TypeDesc const& type();
};

/// `wendle::events::Share`: what the script shares under `name`.
struct Share {
    std::string name;
    static rune::TypeDesc const& type();
};

/// `wendle::events::Heard`: what plugin `plugin` shares under `name`.
struct Heard {
    std::string plugin;
    std::string name;
    static rune::TypeDesc const& type();
};

/// `wendle::perf::Timer`: one timed stretch of the script's work.
struct Timer {
    std::string name;
    std::chrono::steady_clock::time_point started;
    /// The milliseconds of the first `stop`.
    std::optional<double> stopped;
    static rune::TypeDesc const& type();
};

/// The name a timer is counted under: trimmed of white space, 1 to 40
/// characters without control characters; "a timer's name is a few words: 1
/// to 40 characters" otherwise.
rune::Result<std::string, std::string> timer_name(std::string_view given);
/// The milliseconds from `started` to `now`; 0 when the clock reads earlier.
double elapsed_ms(std::chrono::steady_clock::time_point started, std::chrono::steady_clock::time_point now);

/// Adds `Channel` with `channel` and its methods to the `events` module
/// being built, then `Share` and `Heard` with theirs for a plugin holding
/// `plugins.share` and `plugins.hear`.
rune::Result<void, rune::ContextError> channels_into(rune::Module& events, wendle_plugin::permission::Set permissions);
/// Adds `Timer`, `start` and `Timer::stop` to the `perf` module being built.
rune::Result<void, rune::ContextError> timers_into(rune::Module& perf);

} // namespace wendle_script::handles
