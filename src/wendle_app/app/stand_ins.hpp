#pragma once

// What tests, benchmarks and previews put in place of the system and hear
// of the frame: hooks on its steps and overlays, the release probe, and the
// stand-ins for addresses, saving, the temporary folder, release notes and
// the start's reports. Each is empty in an ordinary run.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_perf/budget.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_app::app {

/// Where the start's reports go, whether they are due, and what the settled
/// report waits for.
struct Reports {
    std::function<std::optional<wendle_perf::Budget>()> budget = [] { return wendle_perf::budget(); };
    int fd = 2;
    /// None: ten seconds.
    std::function<void()> wait;
};

struct StandIns {
    std::function<void(int)> step_hook;
    std::function<void(int)> overlay_hook;
    std::function<void(std::string_view)> release_probe;
    std::function<bool(std::string const&)> open_url;
    std::function<std::vector<std::string>()> saver;
    std::optional<std::filesystem::path> temp_dir;
    std::optional<std::string> release_notes;
    Reports reports;
    /// What the timing of slow settings actions reads; none: the steady clock.
    std::function<wendle_perf::Clock::time_point()> clock;

    wendle_perf::Clock::time_point now() const { return clock ? clock() : wendle_perf::Clock::now(); }

    /// Tells the overlay hook that the overlay step `step` draws.
    void overlay_step(int step) const
    {
        if (overlay_hook)
            overlay_hook(step);
    }
};

} // namespace wendle_app::app
