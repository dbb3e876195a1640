// The notices of the start, the first frame's work and how the start went.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>

#include "screen.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app/started.hpp"
#include "wendle_app/app/toasts.hpp"
#include "wendle_app/crash.hpp"
#include "wendle_ui/notices.hpp"

namespace started_tests {

namespace fs = std::filesystem;
namespace install = wendle_update::install;
using wendle_app::app::how_starting_went;
using wendle_perf::Step;
using wendle_test::Screen;

// The boundary is strict: 1500 ms since launch still counts as a normal start, 1501 ms as a slow
// one. With no launch time the line is never slow, whatever the steps add up to.
TEST(StartLine, LongestFirstAndSlowPastOneAndAHalfSeconds)
{
    // The steps are deliberately not in order of length, so the expected list shows the sorting.
    // Times are rounded to whole milliseconds: 700.6 becomes 701 and 10.4 becomes 10.
    std::vector<Step> const steps { { "read session", 10.4 }, { "open the vault", 700.6 }, { "first frame", 300.0 } };
    struct Case {
        std::optional<double> since_launch;
        bool slow;
    };
    std::string const list = "open the vault 701 ms, first frame 300 ms, read session 10 ms";
    for (Case const& c : std::initializer_list<Case> { { 1500.0, false }, { 1501.0, true }, { std::nullopt, false } }) {
        auto const line = how_starting_went(steps, c.since_launch);
        EXPECT_EQ(line.slow, c.slow);
        EXPECT_EQ(line.text, (c.slow ? "Slow to start: " : "Started: ") + list);
    }
    // With no steps only the prefix is left, its trailing space included.
    EXPECT_EQ(how_starting_went({}, std::nullopt).text, "Started: ");
}

TEST(StartLine, ReportsInTheOrderTakenWithSizes)
{
    // The report keeps one decimal, so 10.44 reads 10.4, and it keeps the order given even though
    // the line for the user sorts.
    std::vector<Step> const steps { { "read session", 10.44 }, { "first frame", 3.0 } };
    // 1'048'576 bytes is exactly 1024 * 1024 and reads 1.0 MB. One byte less stays in KB and
    // rounds up to 1024 KB, so the unit is chosen before the rounding.
    EXPECT_EQ(wendle_app::app::started_report(steps, 1'048'576, 1'048'575),
        "wendle: started: read session 10.4 ms, first frame 3.0 ms; heap 1.0 MB (most 1024 KB)\n");
    EXPECT_EQ(
        wendle_app::app::settled_report(1023, 1024), "wendle: settled, ten seconds on: heap 1023 B (most 1 KB)\n");
}

TEST(Started, NoticesOfTheUpdateAndOfACrashOnce)
{
    using Kind = wendle_ui::notices::Kind;
    struct Case {
        std::string_view name;
        install::Start outcome;
        std::optional<std::string> title;
        std::string text;
        Kind kind = Kind::Info;
        bool sticky = false;
    };
    // Taken from the application, so the expected text holds whatever version is built.
    std::string const version(wendle_app::app::version_text());
    for (Case const& c : std::initializer_list<Case> {
             { "updated", install::Updated { "0.0.9" }, "wendle is updated", "From 0.0.9 to " + version + ".",
                 Kind::Success, false },
             { "put back", install::PutBack { "0.2.0" }, "Update put back",
                 "wendle 0.2.0 didn't start properly, so the version before it is back.", Kind::Warning, true },
             { "nothing", install::Plain {}, std::nullopt, "", Kind::Info, false },
         }) {
        SCOPED_TRACE(c.name);
        // A fresh screen for each case, so a notice from one can't be counted in the next.
        Screen s(wendle_test::Files {});
        s.app->started(c.outcome);
        s.frame();
        auto const& kept = s.app->notices()->kept();
        if (!c.title) {
            EXPECT_TRUE(kept.empty());
            // The checks below index the first notice, which a plain start doesn't have.
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        wendle_ui::notices::Notice const& notice = kept[0].notice;
        EXPECT_EQ(notice.title, c.title);
        EXPECT_EQ(notice.text, c.text);
        EXPECT_EQ(notice.kind, c.kind);
        // A sticky notice has no life at all, while the others go after five seconds.
        EXPECT_EQ(
            notice.life, c.sticky ? std::nullopt : std::optional<std::chrono::nanoseconds>(std::chrono::seconds(5)));
    }

    Screen s(wendle_test::Files {});
    fs::path const config = *s.app->config_dir();
    // The report has to be on disk before started() is called, since that call leads to the
    // notice.
    wendle_test::write_file(config / "crashes" / "crash-2026-01-02-030405.txt", "what happened\n");
    s.app->started(install::Plain {});
    s.frame();
    auto const& kept = s.app->notices()->kept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].notice.title, "wendle crashed");
    EXPECT_EQ(kept[0].notice.kind, Kind::Warning);
    EXPECT_FALSE(kept[0].notice.life);
    ASSERT_EQ(kept[0].notice.actions.size(), 1u);
    EXPECT_EQ(kept[0].notice.actions[0].first, "Show report");
    EXPECT_EQ(kept[0].notice.actions[0].second,
        wendle_ui::notices::Act(wendle_ui::notices::act::Run { "app.crash_reports" }));
    EXPECT_FALSE(wendle_app::crash::unseen(config)) << "marked seen once posted";
    // The crash file is still in the folder, so an empty list after this second start shows that
    // the seen mark is what keeps the notice away.
    s.start();
    s.app->started(install::Plain {});
    s.frame();
    EXPECT_TRUE(s.app->notices()->kept().empty()) << "told once";
}

/// The whole file as it is now, read through a descriptor of its own: the
/// application's reports go on being written at the end of the one it holds.
std::string read_all(std::filesystem::path const& path)
{
    // A file that can't be opened gives the same empty text as an empty one. A caller that polls
    // simply reads again.
    std::string text;
    int const fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return text;
    char buffer[512];
    ssize_t got = 0;
    // Zero means the end and a negative count an error. Both stop the loop, and what was read so
    // far is returned.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

TEST(FirstFrame, OnceWithItsStepsAndWithoutPreviewWork)
{
    for (bool preview : { false, true }) {
        SCOPED_TRACE(preview);
        Screen s(wendle_test::Files { { "a.md", "a\n" } });
        if (preview)
            s.app->set_preview(true);
        // The record is reached through a global function and outlives a screen, so steps from the
        // previous round would otherwise be counted among the labels below.
        wendle_perf::record().steps.clear();
        s.frame();
        // The second frame is there to show that the work isn't repeated: the counts below must
        // still be one.
        s.frame();
        EXPECT_EQ(std::ranges::count(s.heard, "first frame"), 1);
        // A preview still has a first frame, but it must not report that the start went well.
        EXPECT_EQ(std::ranges::count(s.heard, "started_well"), preview ? 0 : 1);
        std::vector<std::string> labels;
        for (Step const& step : wendle_perf::record().steps)
            labels.emplace_back(step.label.text());
        EXPECT_EQ(std::ranges::count(labels, "first frame"), 1);
        // Either prefix will do, because how long the start takes depends on the machine running
        // the test.
        bool const told = std::ranges::any_of(s.heard, [](std::string const& line) {
            return (line.starts_with("Started: ") || line.starts_with("Slow to start: "))
                && line.find("first frame ") != std::string::npos && line.ends_with(" ms");
        });
        EXPECT_TRUE(told);
    }
}

// The reports' shape, read by hand: std::regex recurses once a character
// and runs out of stack on a long report (a start with many steps).
bool take(std::string_view& text, std::string_view front)
{
    // On a mismatch the view is left untouched, so a caller can try another front, as heap_figures
    // does with K and then M.
    if (!text.starts_with(front))
        return false;
    text.remove_prefix(front.size());
    return true;
}

bool take_run(std::string_view& text, std::string_view of)
{
    // When each character belongs to the set the search gives npos, which min() cuts to the size.
    // For digits, "12 MB" gives 2 and leaves " MB"; an empty run gives false.
    std::size_t const end = std::min(text.find_first_not_of(of), text.size());
    text.remove_prefix(end);
    return end > 0;
}

// "heap 1.5 MB (most 2 MB)" and nothing after it.
bool heap_figures(std::string_view text)
{
    // The view is captured by reference, so each call goes on where the last one stopped. "1.5 MB"
    // loses "1.5", the space, "M" and "B" in turn; "900 B" has no K or M, and "1.0 GB" fails at
    // the G.
    auto amount = [&text] {
        if (!take_run(text, "0123456789.") || !take(text, " "))
            return false;
        (void)(take(text, "K") || take(text, "M"));
        return take(text, "B");
    };
    // The order matters, as each part eats the front of the same view. The last comparison refuses
    // anything after the bracket.
    return take(text, "heap ") && amount() && take(text, " (most ") && amount() && text == ")";
}

// The started report (with a first frame among its steps) and then the
// settled one, each a line.
bool reports_shaped(std::string_view text)
{
    std::size_t const end = text.find('\n');
    if (end == std::string_view::npos || !text.ends_with('\n'))
        return false;
    std::string_view started = text.substr(0, end);
    // Skips the first newline and drops the last: for "a\nb\n" the size is 4 and end is 1, so one
    // character from index 2 is taken. With a single line the start equals the size, which substr
    // allows, and the view is empty.
    std::string_view settled = text.substr(end + 1, text.size() - end - 2);
    if (settled.find('\n') != std::string_view::npos || !take(started, "wendle: started: "))
        return false;
    std::size_t const heap = started.rfind("; heap ");
    // Only the part before the heap figures is searched. If there are none, heap is npos, the
    // whole line is searched, and the check below refuses it.
    std::size_t const first = started.substr(0, heap).find("first frame ");
    if (heap == std::string_view::npos || first == std::string_view::npos)
        return false;
    // 12 is the length of "first frame " with its space.
    std::string_view ms = started.substr(first + 12);
    // Asks for exactly one decimal: "12.5 ms" loses "12" and the dot, then must have one digit
    // followed by " ms". The size is tested before the digit is read, so a line ending at the dot
    // is refused.
    bool const timed = take_run(ms, "0123456789") && take(ms, ".") && ms.size() > 1
        && std::isdigit(static_cast<unsigned char>(ms[0])) && ms.substr(1).starts_with(" ms");
    return timed && heap_figures(started.substr(heap + 2)) && take(settled, "wendle: settled, ten seconds on: ")
        && heap_figures(settled);
}

TEST(FirstFrame, ReportsShapeHoldsForLongStartsAndOnlyForTheShape)
{
    // 20'000 steps make one very long line, with the first frame at its very end.
    std::vector<Step> many(20'000, Step { "read a note", 0.25 });
    many.push_back({ "first frame", 12.5 });
    std::string const settled = wendle_app::app::settled_report(900, 2'000'000);
    EXPECT_TRUE(reports_shaped(wendle_app::app::started_report(many, 1'500'000, 2'000'000) + settled));
    std::string const started = "wendle: started: first frame 3.0 ms; heap 1.0 MB (most 2 MB)\n";
    // In turn: no settled line, the two lines swapped, no decimal in the first frame's time, a
    // unit that isn't known, and a space after the closing bracket.
    std::string const wrong[]
        = { started, settled + started, "wendle: started: first frame 3 ms; heap 1.0 MB (most 2 MB)\n" + settled,
              "wendle: started: first frame 3.0 ms; heap 1.0 GB (most 2 MB)\n" + settled,
              started + "wendle: settled, ten seconds on: heap 900 B (most 2 MB) \n" };
    EXPECT_TRUE(reports_shaped(started + settled));
    for (std::string const& text : wrong)
        EXPECT_FALSE(reports_shaped(text)) << text;
}

TEST(FirstFrame, TheReportsGoOutOnlyWithABudgetEachInOneWrite)
{
    for (bool budget : { false, true }) {
        SCOPED_TRACE(budget);
        wendle_test::TempDir dir;
        int const fd = ::open((dir / "err").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Shared, because the wait callback is moved into the application and keeps its own hold
        // on the counter; atomic, because it is counted up on the thread that writes the settled
        // report.
        auto waited = std::make_shared<std::atomic<int>>(0);
        Screen s(wendle_test::Files { { "a.md", "a\n" } });
        wendle_app::app::WendleApp::Reports reports;
        reports.budget = [budget] { return budget ? wendle_perf::parse_budget("20") : std::nullopt; };
        reports.fd = fd;
        // Returns at once instead of waiting, so the test doesn't take the ten seconds the report
        // speaks of.
        reports.wait = [waited] { ++*waited; };
        s.app->stand_ins().reports = std::move(reports);
        s.frame();
        std::string text;
        // The settled line comes from another thread, so the file is read again until it shows up.
        // The result is dropped because the shape check below fails with the text if it never
        // came.
        if (budget)
            (void)wendle_test::eventually(
                [&] { return text.find("settled") != std::string::npos; }, [&] { text = read_all(dir / "err"); });
        if (!budget) {
            // The started report is written in the frame, before the thread
            // that writes the settled one starts: none written, none started.
            EXPECT_EQ(read_all(dir / "err"), "");
            EXPECT_EQ(waited->load(), 0) << "no thread";
            ::close(fd);
            continue;
        }
        EXPECT_TRUE(reports_shaped(text)) << text;
        EXPECT_EQ(waited->load(), 1);
        ::close(fd);
    }
}

} // namespace started_tests
