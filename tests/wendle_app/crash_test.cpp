/*
 * Checks what crash handling leaves behind after a failure. Tests that crash run a lambda in a
 * child process, which sets up the crash hook, and sometimes the log, before failing; the parent
 * then looks at how the child ended, its error output and the report folder. A failure on the main
 * thread must leave one report, while one on a worker thread or inside a formula must only be
 * logged. The first and last tests need no child, since they just format a failure or work on
 * prepared files.
 */
#include "wendle_app/crash.hpp"
#include "wendle_app/logging.hpp"

#include "support/temp_dir.hpp"
#include "wendle_app/child.hpp"

#include <wendle_ui/math.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <pthread.h>
#include <regex>
#include <thread>

namespace crash_tests {

using namespace wendle_app;
using wendle_test::TempDir;
namespace fs = std::filesystem;

// A missing folder sets the error code and gives an empty list instead of throwing. The order is
// whatever the directory yields, so callers assert that there is exactly one report before they
// use the first.
std::vector<fs::path> reports(fs::path const& config)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto const& entry : fs::directory_iterator(config / "crashes", ec))
        if (entry.path().extension() == ".txt")
            found.push_back(entry.path());
    return found;
}

// A file that can't be opened reads as an empty string, which then shows up as a failed comparison
// in the test.
std::string read(fs::path const& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string numbered_lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += fmt::format("line {}\n", i);
    return text;
}

// Lines are parted by line ends with none after the last, so callers add the final one. For 60 of
// 1000 the loop starts at 1000 - 60 + 1 = 941 and ends at 1000. The count must not exceed the
// total, or the numbering would begin below 1.
std::string last_lines(int count, int of)
{
    std::string text;
    for (int i = of - count + 1; i <= of; ++i)
        text += fmt::format("{}line {}", i > of - count + 1 ? "\n" : "", i);
    return text;
}

TEST(Crash, WhatNamesTheMessageAndPlace)
{
    EXPECT_EQ(crash::what({ "boom", "src/a.cpp", 12, 5 }), "boom (at src/a.cpp:12:5)");
    // A failure without a message still has to name its place.
    EXPECT_EQ(crash::what({ std::nullopt, "b.cpp", 1, 2 }), "(no message) (at b.cpp:1:2)");
}

TEST(Crash, MainThreadFailureWritesAReportWithTheLogTail)
{
    struct Case {
        char const* name;
        // No value means that no logs folder is made at all.
        std::optional<std::string> log;
        std::string tail;
    };
    Case const cases[] = {
        { "no logs folder", std::nullopt, "(no log)" },
        { "short log", numbered_lines(10), last_lines(10, 10) },
        { "long log", numbered_lines(1000), last_lines(60, 1000) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path const config = dir / "config";
        fs::create_directories(config);
        if (c.log) {
            // Only the later log may supply the tail. The ten-line case shows it: there is room
            // left for more lines, yet "older" must not be fetched to fill it.
            dir.write("config/logs/wendle.2026-12-15.log", "older\n");
            dir.write("config/logs/wendle.2026-12-16.log", *c.log);
        }
        auto result = wendle_test::in_child(dir / "err", [&] {
            // The hook runs the handler that was there before it.
            std::set_terminate([] {
                // The text and the exit status 3 are the parent's proof that this handler ran.
                // Standard error is unbuffered, so the text gets out although _Exit flushes
                // nothing.
                std::fputs("previous ran\n", stderr);
                std::_Exit(3);
            });
            // This has to follow set_terminate, because the hook can only pass control on to a
            // handler that was already in place.
            crash::install(config, "1.2.3");
            crash::fail("the index is gone");
        });
        EXPECT_TRUE(result.exited_with(3)) << result.err;
        auto const found = reports(config);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(std::regex_match(found[0].filename().string(), std::regex(R"(crash-\d{4}-\d\d-\d\d-\d{6}\.txt)")));
        // Comparing the whole output also fixes the order: the report is announced first, then the
        // earlier handler runs.
        EXPECT_EQ(
            result.err, fmt::format("wendle: it crashed; what happened is in {}\nprevious ran\n", found[0].string()));

        std::string const report = read(found[0]);
        std::smatch m;
        // Group 1 is the processor, group 2 the last backtrace line and group 3 the log's tail.
        // The tail is matched with [\s\S] because a dot stops at line ends. The matches point into
        // the report string, so it has to stay alive until they are read.
        ASSERT_TRUE(std::regex_match(report, m,
            std::regex(
                "wendle 1\\.2\\.3 crashed\\.\n\nWhen: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\n"
                "On: linux (x86_64|aarch64)\nWhat: the index is gone \\(at [^\n]*crash_test\\.cpp:\\d+:\\d+\\)\n\n"
                "Backtrace:\n([^\n]+\n)+\nThe log's last lines:\n([\\s\\S]*)")))
            << report;
        EXPECT_EQ(m[3].str(), c.tail + "\n");
    }
}

TEST(Crash, FatalSignalOnTheMainThreadLeavesABestEffortReport)
{
    TempDir dir;
    auto result = wendle_test::in_child(dir / "err", [&] {
        crash::install(dir.path(), "1.2.3");
        // A signal brings no message or source position, hence the signal's name and <unknown>:0:0
        // expected below.
        std::raise(SIGFPE);
    });
    EXPECT_FALSE(result.exited_with(0));
    auto const found = reports(dir.path());
    ASSERT_EQ(found.size(), 1u);
    std::string const report = read(found[0]);
    EXPECT_THAT(report, testing::StartsWith("wendle 1.2.3 crashed.\n\nWhen: "));
    EXPECT_THAT(report, testing::HasSubstr("\nWhat: fatal signal SIGFPE (at <unknown>:0:0)\n\nBacktrace:\n"));
    EXPECT_THAT(report, testing::EndsWith("\n\nThe log's last lines:\n(no log)\n"));
    EXPECT_THAT(result.err, testing::StartsWith("wendle: it crashed; what happened is in " + found[0].string() + "\n"));
}

// The handler may not read the log file, so the logger keeps its last lines
// for it: those that went to the configuration's log file, 60 at most.
TEST(Crash, FatalSignalReportCarriesTheLastLinesOfTheLog)
{
    struct Case {
        char const* name;
        int lines;
        bool own_folder;
        // Empty means the numbered lines are expected; any other text must be the whole tail.
        std::string tail;
    };
    Case const cases[] = {
        { "a few lines", 3, true, "" },
        { "more than are kept", 75, true, "" },
        { "a log kept elsewhere", 5, false, "(no log)" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path const config = dir / "config";
        fs::create_directories(config);
        auto result = wendle_test::in_child(dir / "err", [&] {
            crash::install(config, "1.2.3");
            // The guard is named so that it lives until the signal is raised. In the last case the
            // lines go to a folder outside the configuration, so the report must say there is no
            // log although five lines were emitted.
            logging::Guard const guard = logging::install(c.own_folder ? config / "logs" : dir / "other");
            for (int i = 1; i <= c.lines; ++i)
                logging::emit(logging::Level::Error, "wendle::test", fmt::format("line {}", i), {});
            std::raise(SIGFPE);
        });
        EXPECT_FALSE(result.exited_with(0));
        auto const found = reports(config);
        ASSERT_EQ(found.size(), 1u) << result.err;
        std::string const report = read(found[0]);
        std::string const head = "\n\nThe log's last lines:\n";
        std::size_t const at = report.rfind(head);
        ASSERT_NE(at, std::string::npos) << report;
        std::string const tail = report.substr(at + head.size());
        if (!c.tail.empty()) {
            EXPECT_EQ(tail, c.tail + "\n");
            continue;
        }
        std::vector<std::string> lines;
        for (std::size_t from = 0; from < tail.size();) {
            std::size_t const end = tail.find('\n', from);
            lines.push_back(tail.substr(from, end - from));
            from = end + 1;
        }
        // With 75 lines, 60 are kept and the first expected is 75 - 60 + 1 = 16, the last 75. With
        // 3 lines all are kept, from 1 to 3. Only line endings are compared, as other text comes
        // before the level.
        int const kept = std::min(c.lines, 60);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kept)) << tail;
        for (int i = 0; i < kept; ++i)
            EXPECT_THAT(
                lines[i], testing::EndsWith(fmt::format("ERROR wendle::test: line {}", c.lines - kept + 1 + i)));
    }
}

TEST(Crash, WorkerThreadsLogAndFormulaFailuresOnlyWarn)
{
    struct Case {
        char const* name;
        std::optional<std::string> thread;
        bool in_math;
        std::string line;
    };
    Case const cases[] = {
        { "named worker", "indexer", false, "ERROR wendle::panic: worker failed (at f.cpp:3:4) thread=\"indexer\"" },
        { "unnamed worker", std::nullopt, false,
            "ERROR wendle::panic: worker failed (at f.cpp:3:4) thread=\"unnamed\"" },
        { "formula", std::nullopt, true,
            " WARN wendle::math: a formula couldn't be laid out: worker failed (at f.cpp:3:4)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto result = wendle_test::in_child(dir / "err", [&] {
            setenv("WENDLE_LOG", "1", 1);
            logging::Guard guard = logging::install(std::nullopt);
            crash::install(dir.path(), "1.2.3");
            crash::Outcome outcome {};
            // Calling the handler directly lets the thread carry on afterwards, so the child can
            // still exit with 0.
            auto fail_here = [&] { outcome = crash::handle({ "worker failed", "f.cpp", 3, 4 }); };
            if (c.in_math) {
                // This case stays on the child's main thread, where a failure would otherwise
                // write a report; the flag must turn it into a warning.
                wendle_ui::math::IN_MATH = true;
                fail_here();
            } else {
                std::thread worker([&] {
                    // The name must be set before the failure, which logs it. Linux allows 15
                    // characters and starts a new thread with its creator's name, yet a thread
                    // left alone is expected to be logged as "unnamed".
                    if (c.thread)
                        pthread_setname_np(pthread_self(), c.thread->c_str());
                    fail_here();
                });
                worker.join();
            }
            // The outcome lives in the child's memory, so a wrong one is passed on as an extra
            // line of error output, which breaks the parent's check for exactly one line.
            if (outcome != (c.in_math ? crash::Outcome::Survived : crash::Outcome::Logged))
                std::fputs("wrong outcome\n", stderr);
        });
        ASSERT_TRUE(result.exited_with(0));
        // Not even the folder may be created when a failure is only logged.
        EXPECT_FALSE(fs::exists(dir / "crashes"));
        ASSERT_THAT(result.err, testing::EndsWith(c.line + "\n"));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST(Crash, WorkerThreadTerminateLogsAndWritesNoReport)
{
    TempDir dir;
    auto result = wendle_test::in_child(dir / "err", [&] {
        setenv("WENDLE_LOG", "", 1);
        logging::Guard guard = logging::install(std::nullopt);
        crash::install(dir.path(), "1.2.3");
        std::thread worker([] {
            pthread_setname_np(pthread_self(), "sync");
            // Unlike the direct handler call in the test above, this ends the whole process from
            // the worker, so the child can't exit with 0.
            crash::fail("lost the peer");
        });
        worker.join();
    });
    EXPECT_FALSE(result.exited_with(0));
    EXPECT_FALSE(fs::exists(dir / "crashes"));
    EXPECT_TRUE(std::regex_search(
        result.err, std::regex("^[^\n]* ERROR wendle::panic: lost the peer \\(at [^\n]*\\) thread=\"sync\"\n")))
        << result.err;
}

TEST(Crash, NewestUnseenAndTheStartNotice)
{
    TempDir dir;
    fs::path const config = dir.path();
    // There is no crashes folder yet, and that must count as no report.
    EXPECT_EQ(crash::newest(config), std::nullopt);
    dir.write("crashes/seen", "crash-2026-01-01-000000.txt");
    EXPECT_EQ(crash::newest(config), std::nullopt); // only the marker
    EXPECT_EQ(crash::start_notice(config), std::nullopt);

    dir.write("crashes/crash-2026-12-01-101010.txt", "a");
    dir.write("crashes/crash-2026-12-16-090000.txt", "b");
    // This has the latest date but the wrong extension, so it must be passed over.
    dir.write("crashes/crash-2026-12-17-000000.log", "not a report");
    fs::path const newest = config / "crashes/crash-2026-12-16-090000.txt";
    EXPECT_EQ(crash::newest(config), newest);
    EXPECT_EQ(crash::unseen(config), newest);

    dir.write("crashes/seen", "crash-2026-12-16-090000.txt\n");
    EXPECT_EQ(crash::unseen(config), std::nullopt); // a trailing line end still counts
    // The marker now names an older report, which makes the newest one unseen again and sets up
    // the notice below.
    dir.write("crashes/seen", "crash-2026-12-01-101010.txt");
    EXPECT_EQ(crash::unseen(config), newest);

    // Two starts after one crash: the notice comes once.
    auto const first = crash::start_notice(config);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "wendle crashed");
    EXPECT_EQ(first->text,
        "wendle quit unexpectedly last time. What happened was written down; sending it along helps fix it.");
    EXPECT_EQ(first->action, "Show report");
    EXPECT_EQ(first->command, "app.crash_reports");
    // Giving the notice writes the marker itself, and that is what keeps the second call silent.
    EXPECT_EQ(dir.read("crashes/seen"), "crash-2026-12-16-090000.txt");
    EXPECT_EQ(crash::start_notice(config), std::nullopt);
}

} // namespace crash_tests
