// The version history panel: the time words, each row's status line and
// counts, the empty states, and the row asking for older versions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "gui/interact_support.hpp"
#include "support/pinned_zone.hpp"
#include "wendle_core/time.hpp"
#include "wendle_ui/history_panel.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace history_panel_tests {

namespace hp = wendle_ui::history_panel;
using kit_test::Screen;
using wendle_core::history::Change;
using wendle_core::history::ChangeKind;

// 2024-03-06 12:00:00 UTC.
constexpr std::uint64_t NOW = 1709726400;

TEST(HistoryPanel, WhenAVersionWasKept)
{
    // hp::when gives local times, so the zone must be fixed before Days is taken; in another zone
    // the same seconds would fall on other days and clock times.
    wendle_test::PinnedZone const utc("UTC");
    hp::Days const days = hp::Days::at(NOW);
    struct Case {
        std::uint64_t time;
        char const* text;
    };
    // NOW is noon, so twelve hours back is midnight: a minute before it is yesterday at 23:59, a
    // minute after it today at 00:01. The third is noon on March 4 less 9000 seconds, or two and a
    // half hours, which gives 09:30.
    Case const cases[] = {
        { NOW - 12 * 3600 - 60, "Yesterday, 23:59" },
        { NOW - 12 * 3600 + 60, "Today, 00:01" },
        { NOW - 2 * 86400 - 9000, "Mar 4, 09:30" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(hp::when(c.time, days), c.text) << c.time;
}

// The row's words are written by hand for speed; in any zone, and at the
// ends of what can be shown, they are the general formatter's.
TEST(HistoryPanel, WhenAgreesWithTheFormatterInEveryZone)
{
    // Copied into a string at once, because the setenv calls below may change or free the memory
    // that getenv points to.
    std::string const kept = std::getenv("TZ") ? std::getenv("TZ") : "";
    // Besides UTC these are a zone behind it with clock changes, one with a half-hour offset and
    // one with a 45-minute offset. In Los Angeles time 0 is still December 31, 1969, so a local
    // date before the epoch is met too.
    for (char const* zone : { "UTC", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Chatham" }) {
        setenv("TZ", zone, 1);
        tzset();
        // Taken anew in each zone, since the same second can lie on different dates: NOW is March
        // 6 in UTC but already 01:45 on March 7 in Chatham, where clocks are 13 hours 45 minutes
        // ahead in March.
        hp::Days const days = hp::Days::at(NOW);
        // Builds the same words the slow way, comparing whole local dates, so a clock change that
        // makes a day 23 or 25 hours long can't shift the answer.
        auto expected = [&](std::uint64_t time) {
            auto const at = static_cast<std::int64_t>(time);
            std::string const date = wendle_core::time::format_at(at, "%Y-%m-%d");
            std::string const clock = wendle_core::time::format_at(at, "%H:%M");
            if (date == days.today)
                return "Today, " + clock;
            if (date == days.yesterday)
                return "Yesterday, " + clock;
            return wendle_core::time::format_at(at, "%b %-d, %H:%M");
        };
        EXPECT_EQ(days.today, wendle_core::time::format_at(NOW, "%Y-%m-%d")) << zone;
        // Around now, a spring and an autumn clock change, and the far ends.
        for (std::uint64_t const time : { NOW, NOW - 40000, NOW - 90000, NOW - 200000, std::uint64_t { 1710054000 },
                 std::uint64_t { 1730620800 }, std::uint64_t { 0 }, std::uint64_t { 86399 },
                 std::uint64_t { 253402300799 }, std::uint64_t { 253402300800 } })
            EXPECT_EQ(hp::when(time, days), expected(time)) << zone << " " << time;
    }
    // The environment is shared by the whole process, so tests that run later would otherwise see
    // the last zone of the list. The checks above are EXPECT, not ASSERT, so a failure still
    // reaches this point.
    if (kept.empty())
        unsetenv("TZ");
    else
        setenv("TZ", kept.c_str(), 1);
    tzset();
}

TEST(HistoryPanel, StatusLines)
{
    // The entries only view these changes through a span, so the vector has to outlive them.
    std::vector<Change> const changes { { ChangeKind::Added, "x" } };
    hp::Entry plain { .changes = changes, .time = NOW - 120, .readable = true };
    hp::Entry blank = plain;
    blank.changes = {};
    hp::Entry first = plain;
    first.first = true;
    hp::Entry unreadable = plain;
    unreadable.readable = false;
    // Made from the unreadable entry, so readable is still false here: the fetching line has to
    // win over the one for a version that couldn't be read.
    hp::Entry fetching = unreadable;
    fetching.fetching = true;
    EXPECT_EQ(hp::status(plain, NOW), "2 minutes ago");
    EXPECT_EQ(hp::status(blank, NOW), "2 minutes ago \u00b7 only blank lines changed");
    EXPECT_EQ(hp::status(first, NOW), "The note as it was first kept");
    EXPECT_EQ(hp::status(unreadable, NOW), "This version couldn't be read");
    EXPECT_EQ(hp::status(fetching, NOW), "Fetching it from the server\u2026");
}

std::vector<std::string> painted(gui::FullOutput const& out)
{
    std::vector<std::string> texts;
    for (auto const& t : kit_test::texts_of(out))
        texts.push_back(t.galley->job.text);
    return texts;
}

// Matches a painted text as a whole, so a search for "15 more" isn't met by a longer line that
// contains it.
bool has(std::vector<std::string> const& texts, std::string const& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(HistoryPanel, RowsCountsAndOlderVersions)
{
    Screen s(true);
    std::vector<Change> const three_gone { { ChangeKind::Removed, "a" }, { ChangeKind::Removed, "b" },
        { ChangeKind::Removed, "c" } };
    std::vector<Change> const mixed { { ChangeKind::Added, "a" }, { ChangeKind::Removed, "b" } };
    std::vector<hp::Entry> entries;
    // Indexes 15 to 44 are 30 of the 45 versions, oldest first, which leaves the "15 more" checked
    // below. Only index 40 has three removals; the others have one addition and one removal, so a
    // count of three removed can come from that row alone.
    for (std::size_t i = 15; i < 45; ++i)
        entries.push_back({ .changes = i == 40 ? std::span<Change const>(three_gone) : std::span<Change const>(mixed),
            .index = i,
            .time = NOW - 3600 * (45 - i),
            .readable = true });
    entries.back().current = true;
    std::vector<hp::Action> asked;
    // Each frame replaces asked, so a caller that sends several events must collect the actions
    // after each one.
    auto frame = [&](std::vector<gui::input::Event> events = {}) {
        return s.run(
            [&](gui::Ui& ui) {
                asked = hp::show(ui, gui::Rect::from_min_size({ 0, 0 }, { 340, 4000 }), s.kit, entries, 45,
                    hp::Source::Local, NOW, 40);
            },
            std::move(events));
    };
    frame();
    gui::FullOutput const out = frame();
    std::vector<std::string> const texts = painted(out);
    EXPECT_TRUE(has(texts, "VERSIONS  \u00b7  45"));
    EXPECT_TRUE(has(texts, "Show older versions"));
    EXPECT_TRUE(has(texts, "15 more"));
    EXPECT_TRUE(has(texts, "\u22123"));
    EXPECT_TRUE(has(texts, "Now"));
    EXPECT_TRUE(asked.empty());

    // A click on a row opens that version.
    gui::Rect const row = kit_test::node(out, gui::id::child(gui::id::make("history-version"), 40)).bounds;
    ASSERT_GT(row.width(), 0.0f);
    std::vector<hp::Action> clicks;
    for (auto const& e : gui_test::click_at(row.center())) {
        frame({ e });
        clicks.insert(clicks.end(), asked.begin(), asked.end());
    }
    // Exactly one action for the whole click, and it carries the entry's own index, not its place
    // in the vector, which is 25.
    EXPECT_EQ(clicks, (std::vector<hp::Action> { hp::action::Open { 40 } }));
}

TEST(HistoryPanel, TheLastRowAsksForOlderVersions)
{
    Screen s(true);
    std::vector<hp::Entry> entries;
    for (std::size_t i = 7; i < 10; ++i)
        entries.push_back({ .index = i, .time = NOW - 600 * (10 - i), .readable = true });
    std::vector<hp::Action> asked;
    auto frame = [&](std::vector<gui::input::Event> events = {}) {
        return s.run(
            [&](gui::Ui& ui) {
                asked = hp::show(ui, gui::Rect::from_min_size({ 0, 0 }, { 340, 400 }), s.kit, entries, 10,
                    hp::Source::Local, NOW, {});
            },
            std::move(events));
    };
    frame();
    gui::FullOutput const out = frame();
    EXPECT_TRUE(has(painted(out), "7 more"));
    auto const older = kit_test::text_starting(out, "Show older versions");
    ASSERT_TRUE(older);
    std::vector<hp::Action> clicks;
    for (auto const& e : gui_test::click_at(kit_test::text_rect(*older).center())) {
        frame({ e });
        clicks.insert(clicks.end(), asked.begin(), asked.end());
    }
    EXPECT_EQ(clicks, (std::vector<hp::Action> { hp::action::Older {} }));
}

TEST(HistoryPanel, EmptyStatesBySource)
{
    struct Case {
        hp::Source source;
        char const* title;
        char const* message;
    };
    Case const cases[] = {
        { hp::Source::Local, "No versions yet",
            "wendle keeps one each time you leave the note, and every few minutes while you write." },
        { hp::Source::Server, "No versions yet", "The server keeps one for each person's run of writing in the note." },
        { hp::Source::Fetching, "Fetching its history", "From the server, with who wrote each version." },
    };
    // A new Screen for each case, so nothing the panel kept from one source shows in the next.
    for (Case const& c : cases) {
        Screen s;
        gui::FullOutput const out = s.run([&](gui::Ui& ui) {
            (void)hp::show(ui, gui::Rect::from_min_size({ 0, 0 }, { 340, 400 }), s.kit, {}, 0, c.source, NOW, {});
        });
        std::vector<std::string> const texts = painted(out);
        EXPECT_TRUE(has(texts, "VERSIONS  \u00b7  0"));
        EXPECT_TRUE(has(texts, c.title)) << c.title;
        // Only the first 20 bytes are looked for, at the start of a painted text, such as "wendle
        // keeps one eac"; the title must match in full.
        EXPECT_TRUE(kit_test::text_starting(out, std::string(c.message).substr(0, 20))) << c.message;
    }
}

} // namespace history_panel_tests

namespace history_panel_tests {

// A server's version says who wrote it; the first version shows no counts
// even with changes, and only counts above 0 show.
TEST(HistoryPanel, AuthorLinesAndCounts)
{
    std::vector<Change> const gone { { ChangeKind::Removed, "a" }, { ChangeKind::Removed, "b" },
        { ChangeKind::Removed, "c" } };
    struct Case {
        char const* name;
        hp::Entry entry;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    // With three removals and no additions, the absent "+0" proves that an empty count is hidden
    // and the absent "+3" that removals aren't counted as additions. Without the current mark a
    // row must not say "Now".
    Case const cases[] = {
        { "by an author", { .changes = gone, .index = 3, .time = NOW - 120, .author = "Ada", .readable = true },
            { "Ada \u00b7 2 minutes ago", "\u22123" }, { "+0", "+3", "Now" } },
        { "the first, with changes",
            { .changes = gone, .index = 0, .time = NOW - 120, .first = true, .readable = true },
            { "The note as it was first kept" }, { "\u22123" } },
        { "the note now", { .changes = gone, .index = 2, .time = NOW - 120, .current = true, .readable = true },
            { "Now", "\u22123" }, {} },
    };
    for (Case const& c : cases) {
        Screen s;
        hp::Days const days = hp::Days::at(NOW);
        // hp::version paints one row by itself, without the panel's heading and list, so an
        // unwanted text can't come from another row.
        std::vector<std::string> const texts
            = painted(s.run([&](gui::Ui& ui) { hp::version(ui, s.kit, c.entry, false, NOW, days); }));
        for (std::string const& text : c.shown)
            EXPECT_TRUE(has(texts, text)) << c.name << ": " << text;
        for (std::string const& text : c.absent)
            EXPECT_FALSE(has(texts, text)) << c.name << ": " << text;
    }
}

} // namespace history_panel_tests
