/*
 * Fills parsed templates from one fixed context and one fixed instant, and compares the text and
 * the caret position with tables of expected results. Most tests hand their table to a shared
 * helper that parses, fills and compares; the caret test fills directly because it also needs the
 * position, and the last test calls the date arithmetic alone. Tests that print a time of day pin
 * the time zone first, since that time is worked out from the instant in the local zone, while the
 * date comes from the context.
 */
#include "wendle_core/templates/fill.hpp"
#include "wendle_core/templates/template.hpp"

#include "support/pinned_zone.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fill_tests {

namespace templates = wendle_core::templates;
using templates::Answers;
using templates::Arg;
using templates::Context;
using wendle_core::daily::Date;
using wendle_test::PinnedZone;

// 2024-03-07 10:30:15 UTC.
constexpr int64_t NOW = 1709807415;

// Nothing is checked here, so the year must stay within what std::chrono::year can hold, up to
// 32767.
Date ymd(int year, unsigned month, unsigned day)
{
    return Date { std::chrono::year { year }, std::chrono::month { month }, std::chrono::day { day } };
}

// The five texts all differ, so a tag filled from the wrong one shows up in the result.
Context context(Date date = ymd(2024, 3, 7))
{
    return Context { "Meeting", "Projects/Alpha", "Projects/Alpha/Meeting.md", "picked", "copied", date };
}

struct FillCase {
    char const* text;
    char const* expected;
    // Last and with a default, so that only the cases that depend on another day name one.
    Date date = ymd(2024, 3, 7);
};

// Every case is filled with the same answers and starts again from the first of them; what one
// case uses up is not missing in the next.
void expect_fills(std::vector<FillCase> const& cases, Answers const& answers = {})
{
    for (FillCase const& c : cases) {
        auto const filled = templates::parse(c.text).fill(context(c.date), answers, NOW);
        EXPECT_EQ(filled.text, c.expected) << c.text;
    }
}

TEST(TemplateFill, Fields)
{
    PinnedZone const pinned("UTC");
    // The dates are chosen at edges: the day after 2024-12-31 is in the next year, and the day
    // before 1 March 2024 is 29 February because 2024 is a leap year. The year 32767 is the last
    // that std::chrono::year can hold, so the day after its end cannot be made and the tag stays.
    expect_fills({
        { "# {{title}}", "# Meeting" },
        { "{{title:x}}|{{folder}}|{{path}}|{{selection}}|{{clipboard}}",
            "Meeting|Projects/Alpha|Projects/Alpha/Meeting.md|picked|copied" },
        { "{{date}} {{date:dddd}} {{date:[Week] W}}", "2024-03-07 Thursday Week 10" },
        { "{{time}} {{time:h:mm:ss a}} {{date:%H}}", "10:30 10:30:15 am 10" },
        { "{{tomorrow}}", "2025-01-01", ymd(2024, 12, 31) },
        { "{{yesterday:D MMM}}", "29 Feb", ymd(2024, 3, 1) },
        // What cannot be made keeps the tag as written.
        { "{{date:}} {{date:%Q}} {{ date:%z }} {{Title}} {{author}} {{time:}}",
            "{{date:}} {{date:%Q}} {{ date:%z }} {{Title}} {{author}} {{time:}}" },
        { "{{tomorrow}}", "{{tomorrow}}", ymd(32767, 12, 31) },
    });
}

TEST(TemplateFill, CaretMarks)
{
    struct Case {
        char const* text;
        // Counted in characters, not bytes: "héllo" takes six bytes in UTF-8, yet the caret after
        // it is at 5. The first mark sets the position and later ones are only removed; without a
        // mark there is no position.
        std::optional<size_t> cursor;
        char const* expected;
    };
    std::vector<Case> const cases = {
        { "ab{{cursor}}cd<% tp.file.cursor %>e", 2, "abcde" },
        { "<% tp.file.cursor() %>x{{cursor}}", 0, "x" },
        { "{{cursor}}", 0, "" },
        { "no mark", std::nullopt, "no mark" },
        { "héllo<% tp.file.cursor %>", 5, "héllo" },
        { "{{title}} 日本{{cursor}}", 10, "Meeting 日本" },
    };
    for (Case const& c : cases) {
        auto const filled = templates::parse(c.text).fill(context(), {}, NOW);
        EXPECT_EQ(filled.text, c.expected) << c.text;
        EXPECT_EQ(filled.cursor, c.cursor) << c.text;
    }
}

TEST(TemplateFill, AnswersAndPluginResultsTakenInOrder)
{
    // The first list answers the questions and the second the plugin calls, each counted on its
    // own, so a plugin call between two prompts does not use up an answer. A question past the end
    // of its list takes its default, such as 'x' for the third one; a plugin call with no result
    // keeps its tag.
    Answers const answers { { "one", "two" }, { std::nullopt, "B" } };
    expect_fills(
        {
            { "<% tp.system.prompt('A', 'a') %>,<% tp.system.prompt('B', 'b') %>,<% tp.system.suggester(['x', 'y']) %>",
                "one,two,x" },
            { "<% tp.p.a %>|<% tp.p.b(1) %>|<% tp.p.c %>", "<% tp.p.a %>|B|<% tp.p.c %>" },
            { "<% tp.system.prompt('A') %><% tp.p.a %><% tp.system.prompt('B') %><% tp.q.b %>", "one<% tp.p.a %>twoB" },
        },
        answers);
    // With no answers at all the defaults are used, and a suggester without items gives empty
    // text.
    expect_fills({ { "<% tp.system.prompt('A', 'a') %>", "a" }, { "<% tp.system.suggester() %>|", "|" } });
}

TEST(TemplateFill, BuiltInCalls)
{
    PinnedZone const pinned("UTC");
    // Fractions are cut toward zero, so -3.9 moves back three days. A month or year step that
    // lands past the end of a month stops at its last day: 31 January plus P1M is 29 February.
    // Weekdays count from the Sunday of the week, here 3 March, so 7 is the Sunday after and -7
    // the one before, and an argument that is not a number counts as 0. Only the boolean true asks
    // for the full folder, not the text 'true'.
    expect_fills({
        { "<% tp.date.now('YYYY-MM-DD', 7) %>", "2024-03-14" },
        { "<% tp.date.now('YYYY-MM-DD', -3) %>", "2024-03-04" },
        { "<% tp.date.now('YYYY-MM-DD', -3.9) %>", "2024-03-04" },
        { "<% tp.date.now('YYYY-MM-DD', 'P1W') %>", "2024-03-14" },
        { "<% tp.date.now('YYYY-MM-DD', '-P1M') %>", "2024-02-07" },
        { "<% tp.date.now('YYYY-MM-DD', ' P+2D ') %>", "2024-03-09" },
        { "<% tp.date.now('YYYY-MM-DD', 'P1Y') %>", "2025-02-28", ymd(2024, 2, 29) },
        { "<% tp.date.now('YYYY-MM-DD', 'P1M') %>", "2024-02-29", ymd(2024, 1, 31) },
        { "<% tp.date.today('YYYY', 'P1Y', 'ignored') %>", "2025" },
        { "<% tp.date.now() %>|<% tp.date.now('') %>|<% tp.date.now %>|<% tp.date.now(7) %>",
            "2024-03-07|2024-03-07|2024-03-07|2024-03-07" },
        { "<% tp.date.now('HH:mm') %>", "10:30" },
        { "<% tp.date.tomorrow() %> <% tp.date.yesterday('dddd') %>", "2024-03-08 Wednesday" },
        { "<% tp.date.weekday('YYYY-MM-DD', 0) %> <% tp.date.weekday('YYYY-MM-DD', 1) %> "
          "<% tp.date.weekday('YYYY-MM-DD', 7) %> <% tp.date.weekday('YYYY-MM-DD', -7) %>",
            "2024-03-03 2024-03-04 2024-03-10 2024-02-25" },
        { "<% tp.date.weekday('dddd', 1.9) %> <% tp.date.weekday('YYYY-MM-DD', 'x') %> <% tp.date.weekday() %>",
            "Monday 2024-03-03 2024-03-03" },
        { "<% tp.file.folder() %>|<% tp.file.folder(true) %>|<% tp.file.folder('true') %>",
            "Alpha|Projects/Alpha|Alpha" },
        { "<% tp.file.title %>|<% tp.file.path(true) %>|<% tp.file.selection() %>|<% tp.system.clipboard %>",
            "Meeting|Projects/Alpha/Meeting.md|picked|copied" },
        { "<% tp.file.creation_date() %>|<% tp.file.last_modified_date('YYYY') %>", "2024-03-07 10:30|2024" },
        // Offsets and calls that cannot be made keep their tags.
        { "<% tp.date.now('YYYY-MM-DD', '1D') %>", "<% tp.date.now('YYYY-MM-DD', '1D') %>" },
        { "<% tp.date.now('Y', true) %><% tp.date.now('Y', [1]) %><% tp.date.now('Y', 'P1D x') %>",
            "<% tp.date.now('Y', true) %><% tp.date.now('Y', [1]) %><% tp.date.now('Y', 'P1D x') %>" },
        { "<% tp.date.now('%z') %><% tp.date.now('%Q') %><% tp.date.weekday('D', 2147483648) %>",
            "<% tp.date.now('%z') %><% tp.date.now('%Q') %><% tp.date.weekday('D', 2147483648) %>" },
        { "<% tp.file.unknown %><% tp.system.unknown %><% tp.date.unknown %><% tp.file %><% tp.a.b.c %>",
            "<% tp.file.unknown %><% tp.system.unknown %><% tp.date.unknown %><% tp.file %><% tp.a.b.c %>" },
    });
}

TEST(TemplateFill, TimeOfDayIsLocal)
{
    // This zone is five and a half hours ahead of UTC, which turns 10:30 into 16:00.
    PinnedZone const pinned("Asia/Kolkata");
    // The run's date is the caller's; only the time of day follows the zone.
    expect_fills({ { "{{date}} {{time}}", "2024-03-07 16:00" } });
}

TEST(TemplateMoved, CountsAndLimits)
{
    struct Case {
        Arg offset;
        Date from;
        std::optional<Date> expected;
    };
    Date const day = ymd(2024, 3, 7);
    // Large counts must give no date instead of wrapping round. P4294967296D is two to the 32nd
    // days, which would be zero in 32 bits and give the start day back. P306783378W is 2147483646
    // days and still fits an int, one week more does not, and both end beyond the last year.
    // P178956971Y overflows only once it is turned into months, at 2147483652.
    std::vector<Case> const cases = {
        { Arg { 2147483647.0 }, ymd(1, 1, 1), std::nullopt },
        { Arg { 2147483648.0 }, day, std::nullopt },
        { Arg { -2147483648.0 }, day, std::nullopt },
        { Arg { 1e300 }, day, std::nullopt },
        { Arg { 0.9 }, day, day },
        { Arg { std::string("P4294967295D") }, day, std::nullopt },
        { Arg { std::string("P4294967296D") }, day, std::nullopt },
        { Arg { std::string("P2147483647D") }, day, std::nullopt },
        { Arg { std::string("P306783378W") }, day, std::nullopt },
        { Arg { std::string("P306783379W") }, day, std::nullopt },
        { Arg { std::string("P1000W") }, day, ymd(2043, 5, 7) },
        { Arg { std::string("P2147483647M") }, day, std::nullopt },
        { Arg { std::string("P178956971Y") }, day, std::nullopt },
        { Arg { std::string("P30000Y") }, day, ymd(32024, 3, 7) },
        { Arg { std::string("-P40000Y") }, day, std::nullopt },
        { Arg { std::string("P1M") }, ymd(32767, 12, 1), std::nullopt },
        { Arg { std::string("-P1M") }, ymd(2024, 3, 31), ymd(2024, 2, 29) },
        { Arg { std::string("-P13M") }, ymd(2024, 1, 15), ymd(2022, 12, 15) },
        { Arg { std::string("P0D") }, day, day },
        { Arg { std::string("P D") }, day, std::nullopt },
        { Arg { std::string("PD") }, day, std::nullopt },
        { Arg { std::string("P1d") }, day, std::nullopt },
        { Arg { std::string("P-1D") }, day, std::nullopt },
        { Arg { std::string("--P1D") }, day, std::nullopt },
        { Arg { std::string("P1H") }, day, std::nullopt },
        { Arg { false }, day, std::nullopt },
    };
    for (Case const& c : cases) {
        auto const moved = templates::moved(c.from, c.offset);
        EXPECT_EQ(moved, c.expected) << c.offset.text();
    }
}

} // namespace fill_tests
