/*
 * Checks logging from the formatting of one line up to a logger installed for a whole process.
 * Time is passed in or read from a settable clock, so the line, cap and file tests get exact
 * stamps and can cross midnight without waiting. The file tests share a fixture that gives each
 * test its own folders, journal and error stream, and they read a log back only once the logger
 * has been destroyed or its files closed. The install test works on process-wide state and the
 * environment, so it runs in a child process and is judged by what that child leaves on stderr.
 */
#include "wendle_app/logging.hpp"

#include "support/temp_dir.hpp"
#include "wendle_app/child.hpp"

#include <wendle_core/journal.hpp>

#include <SDL.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <regex>
#include <sys/stat.h>

namespace logging_tests {

using namespace wendle_app::logging;
using namespace std::chrono_literals;
using wendle_test::TempDir;
using Time = std::chrono::system_clock::time_point;

// 2026-12-16T23:59:59.123456Z
Time const LATE = Time(std::chrono::microseconds(1'797'465'599'123'456));

// A newline ends a line rather than starting another, so "a\nb\n" gives two entries and empty text
// gives none. Callers can therefore compare the size directly with the number of lines logged.
std::vector<std::string> split_lines(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The shape every line has, whatever wrote it: a UTC time with six fraction
// digits, the level in five characters, the target and the message.
std::regex const LINE_SHAPE(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (ERROR| WARN| INFO|DEBUG|TRACE) [^ ]+: .*$)");

TEST(LoggingLine, FormatsTimeLevelTargetMessageAndFields)
{
    struct Case {
        Event event;
        std::string line;
    };
    // Text values are quoted and escaped while plain ones are written bare, as in ms=42. Levels
    // shorter than five characters are padded on the left, hence the two spaces before INFO. An
    // empty message still leaves the colon and space after the target.
    Case const cases[] = {
        { { Level::Info, "wendle_app", "Started", { text("version", "0.1.0") } },
            "2026-12-16T23:59:59.123456Z  INFO wendle_app: Started version=\"0.1.0\"\n" },
        { { Level::Warn, "gui", "slow", { plain("ms", 42), plain("ok", true) } },
            "2026-12-16T23:59:59.123456Z  WARN gui: slow ms=42 ok=true\n" },
        { { Level::Error, "x", "bad", { text("path", "a \"b\"\\c\nd\te\x01") } },
            "2026-12-16T23:59:59.123456Z ERROR x: bad path=\"a \\\"b\\\"\\\\c\\nd\\te\\u{1}\"\n" },
        { { Level::Debug, "t", "", {} }, "2026-12-16T23:59:59.123456Z DEBUG t: \n" },
        { { Level::Trace, "t", "m", {} }, "2026-12-16T23:59:59.123456Z TRACE t: m\n" },
    };
    for (auto const& c : cases) {
        std::string const line = format_line(c.event, LATE);
        EXPECT_EQ(line, c.line);
        // The closing newline is cut off first because the dot in the pattern doesn't match a line
        // break, so the whole line would never match.
        EXPECT_TRUE(std::regex_match(line.substr(0, line.size() - 1), LINE_SHAPE)) << line;
    }
    // A time before the epoch is written as the epoch itself, not as a date in 1969.
    EXPECT_EQ(format_line({ Level::Info, "t", "m", {} }, Time(-5s)), "1970-01-01T00:00:00.000000Z  INFO t: m\n");
}

TEST(LoggingLine, FileNameIsTheUtcDate)
{
    // The first two values are one second apart on either side of a UTC midnight: 1'797'465'600 is
    // exactly 20'804 days of 86'400 seconds.
    EXPECT_EQ(file_name(1'797'465'599), "wendle.2026-12-16.log");
    EXPECT_EQ(file_name(1'797'465'600), "wendle.2026-12-17.log");
    EXPECT_EQ(file_name(0), "wendle.1970-01-01.log");
}

TEST(LoggingCap, SixteenMebibytesPerUtcDayWithTheCrossingLineWhole)
{
    std::vector<size_t> written;
    // The sink records only the sizes that reach it, so a dropped line shows up as a missing entry
    // even though write() still returns true.
    Capped capped([&](std::string_view line, int64_t) {
        written.push_back(line.size());
        return true;
    });
    // Each line of "over" is one byte more than a mebibyte. Fifteen of them come to 15'728'655
    // bytes, still under the cap of 16'777'216, so the sixteenth is written whole and takes the
    // total to 16'777'232. The seventeenth finds the cap passed and is dropped.
    std::string const mib(1 << 20, 'x');
    std::string const over(mib + "y");
    // Integer division rounds down to the start of the UTC day, so adding 0 to 16 seconds in the
    // loop can't slip into the next day and reset the count.
    int64_t const day = 1'797'465'599 / 86'400 * 86'400;
    for (int i = 0; i < 17; ++i)
        EXPECT_TRUE(capped.write(over, day + i)); // dropped lines still count as written
    EXPECT_EQ(written.size(), 16u);
    EXPECT_EQ(capped.written_today(), 16 * over.size());
    EXPECT_GT(capped.written_today(), DAILY_CAP);

    // The first line of a new day is written again, and the count restarts from that line's size
    // alone.
    EXPECT_TRUE(capped.write(mib, day + 86'400));
    EXPECT_EQ(written.size(), 17u);
    EXPECT_EQ(capped.written_today(), mib.size());

    // Exactly at the cap, the next line is dropped.
    Capped exact([&](std::string_view, int64_t) { return true; });
    for (int i = 0; i < 16; ++i)
        (void)exact.write(mib, day);
    EXPECT_EQ(exact.written_today(), DAILY_CAP);
    (void)exact.write("z", day);
    EXPECT_EQ(exact.written_today(), DAILY_CAP);
}

TEST(LoggingWriter, DropsWhenFullNeverBlocksAndFlushesOnClose)
{
    // These locals are declared before the writer because its sink uses them until the writer's
    // destructor has finished.
    std::latch release(1);
    std::atomic<bool> entered { false };
    std::vector<std::string> lines;
    {
        // The sink stays blocked on the latch while the test fills the queue, which has room for
        // three lines.
        Writer writer(
            [&](std::string_view line, int64_t) {
                entered = true;
                release.wait();
                lines.emplace_back(line);
                return line != "fails";
            },
            3);
        EXPECT_TRUE(writer.push("first", 0));
        // Until the sink has taken "first", that line could still fill one of the three places,
        // and the push of "c" might be refused.
        while (!entered)
            std::this_thread::yield();
        // The writer holds "first"; three more fit, the rest are dropped.
        EXPECT_TRUE(writer.push("fails", 0));
        // The checks here are EXPECT, not ASSERT: returning early would skip the count_down()
        // below and leave the writer's destructor waiting on a blocked sink.
        EXPECT_TRUE(writer.push("b", 0));
        EXPECT_TRUE(writer.push("c", 0));
        EXPECT_FALSE(writer.push("dropped", 0));
        release.count_down();
    }
    // Read after the writer is gone, so no lock is needed on the vector. "b" and "c" follow
    // "fails", so a sink that returns false for one line doesn't stop the later ones.
    EXPECT_THAT(lines, testing::ElementsAre("first", "fails", "b", "c"));
}

// Gives each file test a log folder that doesn't exist yet, a private journal and an error stream
// kept in a separate temporary folder.
struct FileFixture : testing::Test {
    TempDir dir;
    std::filesystem::path logs = dir / "config/logs";
    Time now = LATE;
    wendle_core::journal::Journal journal;
    TempDir err_dir;
    std::FILE* errors = std::fopen((err_dir / "err").c_str(), "w+");

    // The stream is closed in the destructor's body, which runs before the members, and with them
    // the temporary folders, are destroyed.
    ~FileFixture() override { std::fclose(errors); }

    Options options()
    {
        Options o;
        o.folder = logs;
        // The clock reads the fixture's own field, so assigning to now moves the time of a logger
        // that is already running.
        o.clock = [this] { return now; };
        o.journal = &journal;
        o.errors = errors;
        return o;
    }
    std::string errors_text()
    {
        // The file is read back by path, so whatever stdio still holds in its buffer has to be
        // flushed first.
        std::fflush(errors);
        return err_dir.read("err");
    }
};

TEST_F(FileFixture, AppendsAcrossRestartsAndRollsOverAtUtcMidnight)
{
    {
        Logger logger(options());
        ASSERT_TRUE(logger.has_file());
        logger.log({ Level::Info, "t", "one", {} });
    }
    {
        Logger logger(options());
        logger.log({ Level::Info, "t", "two", {} });
        // One second past LATE is 2026-12-17T00:00:00.123456Z, so the same logger has to switch
        // files between "two" and "three".
        now = LATE + 1s;
        logger.log({ Level::Info, "t", "three", {} });
    }
    struct stat st { };
    ASSERT_EQ(::stat(logs.c_str(), &st), 0);
    // The mask leaves only the permission bits, as st_mode also holds the file type. The folder
    // the logger made must be open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    auto const first = split_lines(dir.read("config/logs/wendle.2026-12-16.log"));
    // Two lines show that the second logger appended to the day's file instead of truncating it.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_THAT(first[0], testing::EndsWith("INFO t: one"));
    EXPECT_THAT(first[1], testing::EndsWith("INFO t: two"));
    EXPECT_THAT(split_lines(dir.read("config/logs/wendle.2026-12-17.log")),
        testing::ElementsAre("2026-12-17T00:00:00.123456Z  INFO t: three"));
}

TEST_F(FileFixture, NextDaysFileFailingKeepsWritingTheOldOne)
{
    {
        Logger logger(options());
        // The logger already has the file of the 16th open. A directory under the next day's name
        // makes the switch at midnight fail.
        std::filesystem::create_directories(logs / "wendle.2026-12-17.log"); // can't be opened as a file
        now = LATE + 1s;
        logger.log({ Level::Info, "t", "after midnight", {} });
    }
    EXPECT_THAT(errors_text(), testing::StartsWith("Couldn't create writer for logs: "));
    // The entry is stamped on the 17th but lands in the file of the 16th, so nothing is lost when
    // the new file can't be opened.
    EXPECT_THAT(dir.read("config/logs/wendle.2026-12-16.log"), testing::HasSubstr("INFO t: after midnight"));
}

TEST_F(FileFixture, NoFolderOrAnUnmakeableOneLeavesTheOtherOutputs)
{
    // An ordinary file stands where a parent directory is needed, so the log folder can't be
    // created whatever the user's permissions.
    dir.write("config/blocker", "");
    Options o = options();
    o.folder = dir / "config/blocker/logs";
    Logger logger(o);
    EXPECT_FALSE(logger.has_file());
    logger.log({ Level::Warn, "t", "still journalled", {} });
    EXPECT_EQ(journal.count([](auto const&) { return true; }), 1u);
    EXPECT_EQ(errors_text(), "");
}

TEST_F(FileFixture, PrunesToSixOldestByCreationWhenAFileBegins)
{
    std::filesystem::create_directories(logs);
    // Names run against the order of creation: the first file made is dated the 9th and the last
    // the 2nd. Pruning by name would remove the 2nd and 3rd instead, and the check below would
    // fail.
    for (int day = 1; day <= 8; ++day) {
        dir.write("config/logs/" + fmt::format("wendle.2026-11-{:02}.log", 10 - day), "x\n");
        // File times move on with the kernel's tick, which can be 10 ms.
        std::this_thread::sleep_for(25ms);
    }
    // A file without the log's name pattern must neither be removed nor count towards the six.
    dir.write("config/logs/other.txt", "");
    prune(logs, errors);
    std::vector<std::string> left;
    for (auto const& entry : std::filesystem::directory_iterator(logs))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no set order, so they are sorted before being
    // compared.
    std::sort(left.begin(), left.end());
    // The first two made (dated the 9th and 8th) went, whatever their names say.
    EXPECT_THAT(left,
        testing::ElementsAre("other.txt", "wendle.2026-11-02.log", "wendle.2026-11-03.log", "wendle.2026-11-04.log",
            "wendle.2026-11-05.log", "wendle.2026-11-06.log", "wendle.2026-11-07.log"));

    prune(dir / "missing", errors);
    EXPECT_THAT(errors_text(), testing::StartsWith("Error reading the log directory/files: "));
}

TEST_F(FileFixture, JournalEntriesAndTheGate)
{
    Logger logger(options());
    logger.log({ Level::Debug, "t", "below the gate", {} });
    // Some field names are special in the journal. "message" replaces the event's own message, the
    // last "plugin" wins, and "log.target" and "log.file" are left out without changing the
    // source. The other fields stay in their order.
    logger.log({ Level::Warn, "wendle_app::sync", "first",
        { text("log.target", "x"), text("message", "second"), plain("count", 3), text("plugin", "a"),
            text("log.file", "y.cpp"), text("plugin", "b"), text("path", "/n.md") } });
    logger.set_level(Level::Error);
    logger.log({ Level::Info, "t", "gated", {} });
    logger.log({ Level::Error, "t", "kept", {} });

    auto const entries = journal.lines([](auto const&) { return true; });
    // Only the Warn and the last Error got past the gate. The newest comes first, so the Warn is
    // entries[1].
    ASSERT_EQ(entries.size(), 2u);
    auto const& e = entries[1];
    EXPECT_EQ(e.source, "wendle_app::sync");
    EXPECT_EQ(e.level, 1);
    EXPECT_EQ(e.message, "second");
    EXPECT_EQ(e.plugin, "b");
    EXPECT_THAT(e.fields,
        testing::ElementsAre(
            std::pair<std::string, std::string>("count", "3"), std::pair<std::string, std::string>("path", "/n.md")));
    // Journal times are seconds since the epoch with the microseconds as a fraction.
    EXPECT_DOUBLE_EQ(e.time, 1'797'465'599.123456);
    EXPECT_EQ(entries[0].message, "kept");
    EXPECT_EQ(entries[0].level, 0);

    // The logger is still alive here, so its files are closed explicitly before the log is read.
    logger.close_files();
    std::string const file = dir.read("config/logs/wendle.2026-12-16.log");
    EXPECT_THAT(file, testing::Not(testing::HasSubstr("gated")));
    EXPECT_THAT(file, testing::Not(testing::HasSubstr("below the gate")));
    for (auto const& line : split_lines(file))
        EXPECT_TRUE(std::regex_match(line, LINE_SHAPE)) << line;
}

TEST(LoggingPlugin, LevelsAndTheTwoThousandCodePointCut)
{
    struct Case {
        int64_t level;
        Level expected;
    };
    // Levels 0 to 4 run from Error to Trace, and a number outside that range on either side
    // becomes Error.
    for (auto [given, expected] : { Case { 0, Level::Error }, Case { 1, Level::Warn }, Case { 2, Level::Info },
             Case { 3, Level::Debug }, Case { 4, Level::Trace }, Case { 5, Level::Error }, Case { -1, Level::Error } })
        EXPECT_EQ(plugin_event("p", given, "x").level, expected) << given;

    // Half the text is one-byte letters and half two-byte ones, so it holds exactly
    // PLUGIN_TEXT_MAX code points but half as many bytes again. A limit counted in bytes would cut
    // it short.
    std::string const whole(PLUGIN_TEXT_MAX / 2, 'a');
    std::string text2000 = whole;
    for (size_t i = 0; i < PLUGIN_TEXT_MAX / 2; ++i)
        text2000 += "\xC3\xA9"; // two bytes, one code point
    Event const exact = plugin_event("com.x", 2, text2000);
    EXPECT_EQ(exact.message, text2000);
    EXPECT_EQ(exact.target, "wendle::plugins");
    ASSERT_EQ(exact.fields.size(), 1u);
    EXPECT_EQ(exact.fields[0].name, "plugin");
    EXPECT_EQ(exact.fields[0].value, "com.x");
    // One more code point, four bytes long, is dropped whole, with no partial UTF-8 sequence left
    // at the end.
    EXPECT_EQ(plugin_event("com.x", 2, text2000 + "\xF0\x9F\x98\x80").message, text2000);
}

// A plugin's text can't split its entry into lines that read as the
// application's own, nor put a NUL or a terminal's escape into the file.
TEST(LoggingPlugin, ControlCharactersAreWrittenOutAsEscapes)
{
    struct Case {
        char const* name;
        std::string text;
        std::string message;
    };
    // The NUL case passes its length, since a string built from the bare literal would stop at the
    // NUL. The literal with \x85 is split because the "b" after it would be read as another hex
    // digit. C2 85 is the control U+0085 and is escaped, while C2 A0 is U+00A0, not a control, and
    // stays.
    Case const cases[] = {
        { "a line break", "done\n2026-01-01T00:00:00.000000Z ERROR wendle_app: fake",
            "done\\n2026-01-01T00:00:00.000000Z ERROR wendle_app: fake" },
        { "a carriage return and a tab", "a\rb\tc", "a\\rb\\tc" },
        { "a NUL", std::string("x\0y", 3), "x\\u{0}y" },
        { "a terminal's escape and DEL", "\x1b[31mred\x7f", "\\u{1b}[31mred\\u{7f}" },
        { "a control of the second row",
            "a\xC2\x85"
            "b",
            "a\\u{85}b" },
        { "letters, quotes and backslashes stay", "caf\xC3\xA9 \"q\" \\ \xC2\xA0", "caf\xC3\xA9 \"q\" \\ \xC2\xA0" },
    };
    for (Case const& c : cases) {
        Event const event = plugin_event("com.x", 2, c.text);
        EXPECT_EQ(event.message, c.message) << c.name;
        std::string const line = format_line(event, LATE);
        // The one newline allowed is the one that ends the line.
        EXPECT_EQ(std::ranges::count(line, '\n'), 1) << c.name;
        EXPECT_EQ(line.find('\0'), std::string::npos) << c.name;
        EXPECT_TRUE(std::regex_match(line.substr(0, line.size() - 1), LINE_SHAPE)) << c.name << ": " << line;
    }
}

TEST(LoggingInstall, StderrCopyGateAndSdlForwarding)
{
    TempDir dir;
    // With WENDLE_LOG set, the log lines are expected on stderr as well. With it unset, only the
    // journal count is.
    for (bool const set : { true, false }) {
        auto result = wendle_test::in_child(dir / "err", [set] {
            if (set)
                setenv("WENDLE_LOG", "", 1);
            else
                unsetenv("WENDLE_LOG");
            // The child starts with what earlier tests of the process put in
            // the journal (notices among them): only its own lines count.
            auto const before = wendle_core::journal::Journal::global().changes();
            // If this call did take effect, the debug line below would pass the gate and both the
            // stderr and journal counts would be wrong.
            set_level(wendle_ui::settings::LogDetail::Debug); // nothing installed yet: no effect
            Guard guard = install(std::nullopt);
            Logger* first = installed();
            {
                // A second install must not replace the first logger, and the end of its guard
                // must not remove it.
                Guard second = install(std::nullopt);
            }
            if (installed() != first)
                std::fputs("replaced\n", stderr);
            WENDLE_DEBUG("t", "debug before the setting");
            WENDLE_INFO("t", fmt::format("info {}", 1), { plain("n", 2) });
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "sdl info");
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "sdl warn");
            // From here only errors pass, so the next two calls add nothing and the plugin error
            // is the last entry.
            set_level(wendle_ui::settings::LogDetail::Errors);
            WENDLE_INFO("t", "info after errors");
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "sdl warn after errors");
            plugin("p", 0, "plugin error");
            auto const entries = wendle_core::journal::Journal::global().changes() - before;
            std::fprintf(stderr, "journal %llu\n", static_cast<unsigned long long>(entries));
        });
        ASSERT_TRUE(result.exited_with(0)) << result.err;
        auto lines = split_lines(result.err);
        ASSERT_FALSE(lines.empty());
        // The count is printed last, so it is the last line. The three entries are the info line,
        // SDL's warning and the plugin error, and the number is the same whether or not stderr
        // gets a copy.
        EXPECT_EQ(lines.back(), "journal 3");
        lines.pop_back();
        if (!set) {
            EXPECT_TRUE(lines.empty()) << result.err;
            continue;
        }
        ASSERT_EQ(lines.size(), 3u) << result.err;
        for (auto const& line : lines)
            EXPECT_TRUE(std::regex_match(line, LINE_SHAPE)) << line;
        EXPECT_THAT(lines[0], testing::EndsWith(" INFO t: info 1 n=2"));
        EXPECT_THAT(lines[1], testing::EndsWith(" WARN sdl: sdl warn log.category=0"));
        EXPECT_THAT(lines[2], testing::EndsWith("ERROR wendle::plugins: plugin error plugin=\"p\""));
    }
}

} // namespace logging_tests
