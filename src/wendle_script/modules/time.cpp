/*
 * Gives scripts the clock, the writing and reading of moments, and timers. Scripts count moments
 * as signed 64-bit seconds while the core's clock is unsigned, so values are clamped wherever they
 * cross from one to the other.
 */
#include "wendle_core/time.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace wendle_script::host {

namespace {

    /// The wall clock in whole seconds, as scripts' moments count.
    std::int64_t moment_now()
    {
        // The clamp comes before the cast: a count above the signed maximum would otherwise turn
        // negative.
        std::uint64_t const now = wendle_core::time::now_secs();
        return static_cast<std::int64_t>(std::min<std::uint64_t>(now, std::numeric_limits<std::int64_t>::max()));
    }

} // namespace

Built time_module(Permissions)
{
    using rune::Arg;
    using Text = rune::Result<std::string, std::string>;
    rune::Module module({ "wendle", "time" });
    WENDLE_REGISTER(module.function(
        "now", [](rune::NativeCall&) -> rune::Result<std::int64_t, std::string> { return moment_now(); }));
    WENDLE_REGISTER(module.function("format", Arg::Integer, Arg::Text,
        [](rune::NativeCall&, std::int64_t moment, std::string_view pattern) -> Text {
            // Moments before zero are written as zero, so -5 gives the same text as 0.
            return wendle_core::time::format_at(std::max<std::int64_t>(moment, 0), pattern);
        }));
    WENDLE_REGISTER(module.function("parse", Arg::Text,
        [](rune::NativeCall&, std::string_view text) -> rune::Result<std::optional<std::int64_t>, std::string> {
            return wendle_core::time::parse(text);
        }));
    WENDLE_REGISTER(module.function("ago", Arg::Integer, [](rune::NativeCall&, std::int64_t moment) -> Text {
        // Raised to zero before the cast, as -1 would otherwise become 18446744073709551615, a
        // moment far in the future.
        auto const then = static_cast<std::uint64_t>(std::max<std::int64_t>(moment, 0));
        return wendle_core::time::ago(then, static_cast<std::uint64_t>(moment_now()));
    }));
    WENDLE_REGISTER(module.function("after", Arg::Any, Arg::Function,
        [](rune::NativeCall&, rune::Value wait, rune::Value function) -> rune::Result<std::int64_t, std::string> {
            // after and every share time_later, and the last argument is all that differs: false
            // here, true for a timer that repeats. The id returned is what cancel takes.
            return time_later(wait, std::move(function), false);
        }));
    WENDLE_REGISTER(module.function("every", Arg::Any, Arg::Function,
        [](rune::NativeCall&, rune::Value wait, rune::Value function) -> rune::Result<std::int64_t, std::string> {
            return time_later(wait, std::move(function), true);
        }));
    WENDLE_REGISTER(module.function(
        "cancel", Arg::Integer, [](rune::NativeCall&, std::int64_t id) -> rune::Result<void, std::string> {
            // A negative id was never given.
            if (id > 0)
                cancel_timer(static_cast<std::uint64_t>(id));
            // Zero and negative ids are passed over without an error.
            return {};
        }));
    return module;
}

} // namespace wendle_script::host
