/*
 * Checks a bounded in-memory journal of log entries and the way an entry's time is written as
 * local text. Pushed entries get rising sequence numbers, and the oldest fall out once 5000 are
 * held; readers pass a filter and get the matches newest first. A separate change counter rises
 * with pushes and with forgetting a plugin, whatever the number of entries does. The time checks
 * pin the zone before formatting and compare the result with a fixed text and, for ordinary times,
 * with the date command.
 */
#include "wendle_core/journal.hpp"

#include "support/pinned_zone.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace journal_tests {

namespace journal = wendle_core::journal;
using journal::Entry;
using journal::Journal;

// Without a plugin the entry belongs to the application itself. The time keeps its default, since
// these tests order entries by sequence number.
Entry entry(std::string message, std::optional<std::string> plugin = std::nullopt)
{
    Entry made;
    made.source = "wendle::test";
    made.message = std::move(message);
    made.plugin = std::move(plugin);
    return made;
}

bool everything(Entry const&)
{
    return true;
}

std::vector<std::string> messages(std::vector<Entry> const& entries)
{
    std::vector<std::string> texts;
    for (Entry const& each : entries)
        texts.push_back(each.message);
    return texts;
}

TEST(Journal, KeepsTheNewestFiveThousand)
{
    Journal kept;
    for (int i = 0; i < 5001; ++i)
        kept.push(entry(std::to_string(i)));
    EXPECT_EQ(kept.count(everything), 5000u);
    // Counts pushes, not entries held, so it goes on rising once the journal is full and count
    // stays at 5000.
    EXPECT_EQ(kept.changes(), 5001u);
    std::vector<Entry> const lines = kept.lines(everything);
    ASSERT_EQ(lines.size(), 5000u);
    EXPECT_EQ(lines.front().message, "5000");
    // Numbers start at 0, so 5001 pushes use 0 to 5000. The one pushed out is number 0, and the
    // rest keep their numbers.
    EXPECT_EQ(lines.front().seq, 5000u);
    EXPECT_EQ(lines.back().message, "1");
    EXPECT_EQ(lines.back().seq, 1u);
    EXPECT_EQ(kept.count([](Entry const& e) { return e.seq == 0; }), 0u);
}

TEST(Journal, ForgetsOnePluginsLinesAndAlwaysCountsAChange)
{
    Journal kept;
    kept.push(entry("app"));
    kept.push(entry("b1", "b"));
    kept.push(entry("a1", "a"));
    kept.push(entry("b2", "b"));
    // Contains the name "b" but isn't it: forgetting "b" must compare whole names and leave this
    // entry.
    kept.push(entry("ab", "ab"));
    // Sorted, each name once although "b" wrote two entries, and nothing for the entry without a
    // plugin.
    EXPECT_EQ(kept.plugins(), (std::vector<std::string> { "a", "ab", "b" }));

    uint64_t const before = kept.changes();
    // No entry goes, yet the counter still moves, so it can't be read as proof that the entries
    // differ.
    kept.forget("nobody");
    EXPECT_EQ(kept.changes(), before + 1);
    EXPECT_EQ(kept.count(everything), 5u);

    kept.forget("b");
    EXPECT_EQ(kept.changes(), before + 2);
    EXPECT_EQ(messages(kept.lines(everything)), (std::vector<std::string> { "ab", "a1", "app" }));
    EXPECT_EQ(kept.plugins(), (std::vector<std::string> { "a", "ab" }));
}

TEST(Journal, FiltersNewestFirst)
{
    Journal kept;
    for (char const* text : { "one", "two", "three", "four" })
        kept.push(entry(text));
    auto const with_o = [](Entry const& e) { return e.message.find('o') != std::string::npos; };
    EXPECT_EQ(messages(kept.lines(with_o)), (std::vector<std::string> { "four", "two", "one" }));
    EXPECT_EQ(kept.count(with_o), 3u);
    // A limit keeps the newest that pass, and the walk stops there.
    std::size_t asked = 0;
    // Counts how often the filter is asked. With a limit of 2, "four" passes, "three" fails and
    // "two" passes and fills the limit, which makes 3.
    auto const counted = [&](Entry const& e) {
        ++asked;
        return with_o(e);
    };
    EXPECT_EQ(messages(kept.lines(counted, 2)), (std::vector<std::string> { "four", "two" }));
    EXPECT_EQ(asked, 3u) << "one was never looked at";
    EXPECT_TRUE(kept.lines(with_o, 0).empty());
}

TEST(Journal, SequencesStayUniqueAcrossThreads)
{
    Journal kept;
    std::vector<std::thread> threads;
    // 4 * 1000 entries stay below the limit of 5000, so none is pushed out and each number can be
    // checked.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&kept] {
            for (int i = 0; i < 1000; ++i)
                kept.push(entry("x"));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<Entry> const lines = kept.lines(everything);
    ASSERT_EQ(lines.size(), 4000u);
    // Stricter than unique: the numbers have no gaps and match the stored order. That holds only
    // if taking a number and storing the entry are one step that no other thread can split.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].seq, 3999u - i);
}

TEST(Journal, GlobalIsOneJournal)
{
    EXPECT_EQ(&Journal::global(), &Journal::global());
}

using wendle_test::PinnedZone;

// What date(1) says for the second, as an independent reference.
std::string date_says(char const* zone, long long seconds, char const* pattern)
{
    // The zone is set for this one command. The pattern is quoted because it can contain spaces.
    std::string const command
        = std::string("TZ=") + zone + " date -d @" + std::to_string(seconds) + " '+" + pattern + "'";
    std::string out;
    // If the command can't be started the result stays empty, which matches none of the expected
    // texts, so the test fails and doesn't pass unnoticed.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer;
        while (fgets(buffer.data(), buffer.size(), pipe))
            out += buffer.data();
        pclose(pipe);
    }
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(Journal, FormatsLocalTimeLikeDate)
{
    struct Case {
        char const* zone;
        double time;
        char const* pattern;
        char const* text;
    };
    // 2026-10-25 01:00 UTC ends daylight saving in Berlin: 02:00 to 03:00 local
    // comes twice. 2026-03-29 01:00 UTC starts it (02:00 local is skipped).
    Case const cases[] = {
        { "UTC", 12.9, "%Y-%m-%d %H:%M:%S", "1970-01-01 00:00:12" },
        { "UTC", 12.0, "%Y-%m-%d %H:%M:%S", "1970-01-01 00:00:12" },
        { "UTC", -0.5, "%Y-%m-%d %H:%M:%S", "1969-12-31 23:59:59" },
        { "Europe/Berlin", 1792888200, "%Y-%m-%d %H:%M:%S %Z", "2026-10-25 02:30:00 CEST" },
        { "Europe/Berlin", 1792891800, "%Y-%m-%d %H:%M:%S %Z", "2026-10-25 02:30:00 CET" },
        { "Europe/Berlin", 1792891800, "%H:%M:%S", "02:30:00" },
        { "Europe/Berlin", 1774745999, "%H:%M:%S %z", "01:59:59 +0100" },
        { "Europe/Berlin", 1774746000, "%H:%M:%S %z", "03:00:00 +0200" },
        { "America/New_York", 1781500000.75, "%Y-%m-%d %H:%M:%S", "2026-06-15 01:06:40" },
        { "Asia/Kolkata", 0, "%H:%M", "05:30" },
    };
    for (Case const& c : cases) {
        PinnedZone zone(c.zone);
        Entry e;
        e.time = c.time;
        EXPECT_EQ(e.local(c.pattern), c.text) << c.zone << " " << c.time;
        // date gets whole seconds. The floor has to come before the cast, which alone would turn
        // -0.5 into 0.
        EXPECT_EQ(e.local(c.pattern), date_says(c.zone, static_cast<long long>(std::floor(c.time)), c.pattern))
            << c.zone << " " << c.time;
    }
}

TEST(Journal, LocalTimeOfOddValues)
{
    PinnedZone zone("UTC");
    struct Case {
        double time;
        char const* text;
    };
    // Casting a double that is no number or too large to an integer is undefined in C++, so these
    // must be caught before. No number counts as time 0, and a time out of range gives an empty
    // text.
    Case const cases[] = {
        { std::nan(""), "1970-01-01 00:00:00" },
        { 1e300, "" },
        { -1e300, "" },
        { std::numeric_limits<double>::infinity(), "" },
    };
    for (Case const& c : cases) {
        Entry e;
        e.time = c.time;
        EXPECT_EQ(e.local("%Y-%m-%d %H:%M:%S"), c.text) << c.time;
    }
    Entry e;
    // strftime returns 0 both for an empty result and for a buffer that is too small, so code that
    // enlarges its buffer on 0 needs an end for this case.
    EXPECT_EQ(e.local(""), "");
    EXPECT_EQ(e.local("%p"), "AM");
    // The result is 1004 characters long and must come back whole, not cut or emptied by a buffer
    // of fixed size.
    std::string const wide(1000, 'x');
    EXPECT_EQ(e.local(wide + "%Y"), wide + "1970");
}

} // namespace journal_tests
