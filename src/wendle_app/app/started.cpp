// The two once-only moments of a run: the notices posted right after the
// object is built, and the first frame's end, which starts what waited for a
// drawn window and says how the start went.

#include "wendle_app/app/started.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/spelling.hpp"
#include "wendle_app/app/started_steps.hpp"
#include "wendle_app/app/toasts.hpp"
#include "wendle_app/crash.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/run.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_perf/summary.hpp"

namespace wendle_app::app {

namespace {

    using namespace std::chrono_literals;

    constexpr std::chrono::seconds STARTED_NOTICE_LIFE { 5 };
    constexpr std::chrono::seconds SETTLED_AFTER { 10 };

    // Both callers pass a format with two slots, the label and then the milliseconds; since it is
    // a runtime string, one that doesn't fit throws when it is used, not at build time. A step
    // "fonts" of 12.34 ms gives "fonts 12.3 ms" with "{} {:.1f} ms"; no steps give an empty
    // string.
    std::string joined(std::span<wendle_perf::Step const> steps, char const* format)
    {
        std::string out;
        for (wendle_perf::Step const& step : steps) {
            if (!out.empty())
                out += ", ";
            out += fmt::format(fmt::runtime(format), step.label.text(), step.ms);
        }
        return out;
    }

    // One write, so reports of threads running at once never interleave.
    void write_whole(int fd, std::string const& text)
    {
        // Counts the bytes already taken, so a write that takes only part of the text goes on from
        // there.
        std::size_t at = 0;
        while (at < text.size()) {
            ssize_t const written = ::write(fd, text.data() + at, text.size() - at);
            // Gives up on the rest of the text. Going on would loop forever on 0, and a -1 cast to
            // an unsigned size would move `at` backwards.
            if (written <= 0)
                return;
            at += static_cast<std::size_t>(written);
        }
    }

    // Waits on the steady clock towards one fixed end, so a change of the wall clock neither
    // shortens nor stretches the wait.
    void sleep_out(std::chrono::steady_clock::duration wait)
    {
        // Sleeps again for what is left when a signal cuts one short.
        auto const until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_until(until);
    }

} // namespace

StartLine how_starting_went(std::span<wendle_perf::Step const> steps, std::optional<double> since_launch_ms)
{
    // A copy is sorted because the caller's record has to stay in the order taken: `first_frame`
    // passes the same steps to `started_report` afterwards.
    std::vector<wendle_perf::Step> sorted(steps.begin(), steps.end());
    // `strong_order` ranks even a NaN, for which a plain `>` would break the ordering the sort
    // relies on. Steps of equal time stay in the order taken.
    std::ranges::stable_sort(sorted,
        [](wendle_perf::Step const& a, wendle_perf::Step const& b) { return std::strong_order(a.ms, b.ms) > 0; });
    std::string const list = joined(sorted, "{} {:.0f} ms");
    // With no launch time the start never counts as slow. The limit itself is still fine: 1500.0
    // ms is "Started", 1500.1 ms is "Slow to start".
    bool const slow = since_launch_ms && *since_launch_ms > SLOW_START_MS;
    return { slow, (slow ? "Slow to start: " : "Started: ") + list };
}

std::string started_report(std::span<wendle_perf::Step const> steps, std::uint64_t in_use, std::uint64_t peak)
{
    return fmt::format("wendle: started: {}; heap {} (most {})\n", joined(steps, "{} {:.1f} ms"),
        wendle_perf::byte_amount(in_use), wendle_perf::byte_amount(peak));
}

std::string settled_report(std::uint64_t in_use, std::uint64_t peak)
{
    return fmt::format("wendle: settled, ten seconds on: heap {} (most {})\n", wendle_perf::byte_amount(in_use),
        wendle_perf::byte_amount(peak));
}

/// Start-up is through: the outcome of the pending-update check, for the
/// notices the window shows about it.
void WendleApp::started(wendle_update::install::Start outcome)
{
    namespace install = wendle_update::install;
    // The trace gets the notice even when there is no `m_notices` to show it. It is written first,
    // as the notice is moved away after it.
    auto post = [&](wendle_ui::notices::Notice notice) {
        trace("notice " + notice.title.value_or("") + ": " + notice.text);
        if (m_notices)
            (void)m_notices->notifier().notify(std::move(notice));
    };
    if (auto const* updated = std::get_if<install::Updated>(&outcome)) {
        wendle_ui::notices::Notice notice;
        notice.title = "wendle is updated";
        notice.text = fmt::format("From {} to {}.", updated->from, version_text());
        notice.kind = wendle_ui::notices::Kind::Success;
        notice.life = STARTED_NOTICE_LIFE;
        post(std::move(notice));
    } else if (auto const* put_back = std::get_if<install::PutBack>(&outcome)) {
        wendle_ui::notices::Notice notice;
        notice.title = "Update put back";
        notice.text = fmt::format("wendle {} didn't start properly, so the version before it is back.", put_back->to);
        notice.kind = wendle_ui::notices::Kind::Warning;
        post(std::move(notice));
    }
    // Moved only now, since `updated` and `put_back` point into `outcome`. It is kept whatever it
    // holds, including outcomes that post no notice.
    m_update = std::move(outcome);
    if (!m_config_dir)
        return;
    // Offered once: marked seen as it is posted, opened or not.
    if (std::optional<crash::StartNotice> crashed = crash::start_notice(*m_config_dir)) {
        wendle_ui::notices::Notice notice;
        notice.title = std::move(crashed->title);
        notice.text = std::move(crashed->text);
        notice.kind = wendle_ui::notices::Kind::Warning;
        post(std::move(notice).action(std::move(crashed->action), std::move(crashed->command)));
    }
}

void StartedSteps::first_frame(WendleApp& app, gui::Context& ctx, double ms)
{
    app.m_first_frame_seen = true;
    app.trace("first frame");
    app.m_diagrams.start_worker();
    wendle_perf::Record& record = wendle_perf::record();
    if (std::optional<wendle_perf::Instant> const ready = READY.get())
        wendle_perf::Since { *ready }.starting("wait to draw");
    // Pushed before the log line and the report are built, so both include the first frame itself.
    record.steps.push_back({ "first frame", ms });
    if (!app.m_harness.preview)
        app.started_well();
    // Called for its side effect: the first `get` starts the search for languages and has nothing
    // to return yet.
    if (app.m_settings.spell_check && !app.m_harness.preview)
        (void)app.languages().get(ctx);
    std::optional<wendle_perf::Instant> const launched = wendle_perf::LAUNCHED.get();
    if (launched)
        wendle_perf::Since { *launched }.starting("launch to first frame");

    // Empty when no launch time was set, which keeps the line below from being called slow.
    std::optional<double> const since_launch
        = launched ? std::optional(wendle_perf::elapsed_ms(*launched, wendle_perf::Clock::now())) : std::nullopt;
    StartLine const line = how_starting_went(record.steps, since_launch);
    if (line.slow)
        WENDLE_WARN("wendle_app::app", line.text);
    else
        WENDLE_INFO("wendle_app::app", line.text);
    app.trace(line.text);

    // The function is tested before it is called, as calling an empty one throws. Without a budget
    // the start is still logged, but neither report is written.
    if (!app.m_stand_ins.reports.budget || !app.m_stand_ins.reports.budget())
        return;
    write_whole(app.m_stand_ins.reports.fd,
        started_report(record.steps, wendle_perf::heap_in_use(), wendle_perf::PEAK.load(std::memory_order_relaxed)));
    // Reads nothing but the two heap counters, so it may outlive the object.
    std::thread([fd = app.m_stand_ins.reports.fd, wait = app.m_stand_ins.reports.wait] {
        if (wait)
            wait();
        else
            sleep_out(SETTLED_AFTER);
        // The counter is read as unsigned, so a balance of -4096 shows up as 2^64 - 4096, far
        // above INT64_MAX, and is reported as 0.
        std::uint64_t in_use = wendle_perf::IN_USE.load(std::memory_order_relaxed);
        // Another thread's balance not yet told can take it below zero for a moment.
        if (in_use > static_cast<std::uint64_t>(INT64_MAX))
            in_use = 0;
        write_whole(fd, settled_report(in_use, wendle_perf::PEAK.load(std::memory_order_relaxed)));
    }).detach();
}

/// Confirms that an update started well.
void WendleApp::started_well()
{
    trace("started_well");
    m_updates.started_well(m_config_dir);
}

} // namespace wendle_app::app
