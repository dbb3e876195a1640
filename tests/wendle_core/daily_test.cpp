/*
 * Checks the conversion between dates and the paths of daily notes. Patterns written with letter
 * tokens become strftime patterns, which format a date into a path below a folder, and date_of
 * must recover the date from such a path. The tests are mostly tables of input and expected
 * result, where an empty optional means refused. Date building and printing go through two
 * helpers, and the tests of the local date pin the time zone first.
 */
#include "wendle_core/daily.hpp"

#include "support/pinned_zone.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace daily_tests {

namespace daily = wendle_core::daily;
using daily::Date;
using wendle_test::PinnedZone;

// Doesn't check that the day exists. Some cases rely on this to pass 29 February 2023 and see it
// refused.
Date ymd(int year, unsigned month, unsigned day)
{
    return Date { std::chrono::year { year }, std::chrono::month { month }, std::chrono::day { day } };
}

// Gives an absent date a text of its own, so that optional dates compare and print readably.
// Months and days aren't padded: 29 February 2024 becomes "2024-2-29".
std::string text_of(std::optional<Date> date)
{
    if (!date)
        return "none";
    return std::to_string(static_cast<int>(date->year())) + "-" + std::to_string(static_cast<unsigned>(date->month()))
        + "-" + std::to_string(static_cast<unsigned>(date->day()));
}

TEST(ToStrftime, LongestTokenFirstBracketsLiteral)
{
    struct Case {
        char const* pattern;
        char const* expected;
    };
    // The longest token wins at each position: "DDDD" is one token, while "DDD" splits into "DD"
    // and "D" and gives "%d%-d". An unclosed bracket makes the rest literal, and a bracket closes
    // at the first "]", so in "[a]]" the second one is copied.
    std::vector<Case> const cases = {
        { "YYYY-MM-DD", "%Y-%m-%d" },
        { "dddd, MMMM D", "%A, %B %-d" },
        { "YYYY-[W]WW", "%Y-W%V" },
        { "[Week] W", "Week %-V" },
        { "DDD", "%d%-d" },
        { "DDDD GGGG YY MMM ddd", "%j %G %y %b %a" },
        { "HH:mm:ss H h hh A a", "%H:%M:%S %-H %-I %I %p %P" },
        // Letters outside the table, digits and other scripts are copied.
        { "Q E w s m d dd Y 7 é", "Q E w s m d dd Y 7 é" },
        { "[unclosed", "unclosed" },
        { "YYYY[", "%Y" },
        { "[a]]", "a]" },
        // A pattern holding "%" is a strftime pattern already.
        { "%d.%m.%Y", "%d.%m.%Y" },
        { "YYYY %", "YYYY %" },
        { "", "" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(daily::to_strftime(c.pattern), c.expected) << c.pattern;
}

TEST(FormatDate, WritesDatesAndRefusesTimesZonesAndBadPatterns)
{
    struct Case {
        Date date;
        char const* pattern;
        std::optional<std::string> expected;
    };
    // The week-based year can differ from the calendar year: 1 January 2021 is a Friday in week 53
    // of 2020, and 30 December 2024 is a Monday in week 1 of 2025. One time or zone field is
    // enough to refuse the whole pattern, even beside a valid date as in "%F %T". An empty pattern
    // and a day that doesn't exist are refused too.
    std::vector<Case> const cases = {
        { ymd(2024, 3, 7), "dddd, D MMMM YYYY", "Thursday, 7 March 2024" },
        { ymd(2024, 3, 7), "YY/M/D", "24/3/7" },
        { ymd(2024, 3, 7), "DDDD ddd MMM", "067 Thu Mar" },
        { ymd(2021, 1, 1), "GGGG-[W]WW", "2020-W53" },
        { ymd(2024, 12, 30), "GGGG-[W]W", "2025-W1" },
        { ymd(2024, 3, 7), "%d.%m.%Y", "07.03.2024" },
        { ymd(1, 1, 1), "YYYY-MM-DD", "0001-01-01" },
        { ymd(2024, 3, 7), "", std::nullopt },
        { ymd(2024, 3, 7), "HH:mm", std::nullopt },
        { ymd(2024, 3, 7), "YYYY a", std::nullopt },
        { ymd(2024, 3, 7), "%F %T", std::nullopt },
        { ymd(2024, 3, 7), "%Y %z", std::nullopt },
        { ymd(2024, 3, 7), "%Q", std::nullopt },
        { ymd(2023, 2, 29), "YYYY-MM-DD", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(daily::format_date(c.date, c.pattern), c.expected) << c.pattern;

    // The four-digit %G and %Y agree with the library's unpadded ones, also
    // in the days around new year where the week-based year differs.
    for (int year : { 1, 999, 2004, 2020, 2021, 2024, 2026, 2027 }) {
        for (int offset = -7; offset <= 7; ++offset) {
            auto const date = daily::add_days(ymd(year, 1, 1), offset);
            ASSERT_TRUE(date);
            auto const padded = daily::format_date(*date, "%G %Y");
            auto const plain = daily::format_date(*date, "%-G %-Y");
            ASSERT_TRUE(padded && plain);
            // The padded text has its years at fixed places, characters 0 to 3 and from 5 on,
            // while the plain one is split at the space. Comparing numbers ignores the zeros:
            // "0999" and "999" are equal.
            EXPECT_EQ(std::stoi(padded->substr(0, 4)), std::stoi(plain->substr(0, plain->find(' ')))) << *padded;
            EXPECT_EQ(std::stoi(padded->substr(5)), std::stoi(plain->substr(plain->find(' ') + 1))) << *padded;
        }
    }
}

TEST(PathFor, JoinsFolderAndDateAndRefusesPathsLeavingTheVault)
{
    struct Case {
        char const* folder;
        char const* pattern;
        std::optional<std::string> expected;
    };
    Date const day = ymd(2024, 3, 7);
    // Blanks and slashes around the folder and the pattern are dropped, ".md" is added unless
    // already there, and a backslash becomes a slash. The parts are judged after formatting, so
    // bracketed text can't bring in "..", ".", a blank part or an empty one.
    std::vector<Case> const cases = {
        { "Daily/", "YYYY-MM-DD.md", "Daily/2024-03-07.md" },
        { "", "YYYY-MM-DD", "2024-03-07.md" },
        { " /Journal/Daily/ ", " /YYYY/MM/YYYY-MM-DD/ ", "Journal/Daily/2024/03/2024-03-07.md" },
        { "Daily", "YY/M/D", "Daily/24/3/7.md" },
        { "Daily", "[a\\b]-YYYY", "Daily/a/b-2024.md" },
        { "Daily", "[../]YYYY", std::nullopt },
        { "", "[../]YYYY", std::nullopt },
        { "Daily", "YYYY[/./]MM", std::nullopt },
        { "Daily", "YYYY[/ /]MM", std::nullopt },
        { "Daily", "YYYY[//]MM", std::nullopt },
        { "Daily", "HH", std::nullopt },
        { "Daily", "", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(daily::path_for(c.folder, c.pattern, day), c.expected) << c.folder << " | " << c.pattern;
}

TEST(DateOf, ReadsOnlyPathsThatPathForWouldMake)
{
    struct Case {
        char const* path;
        char const* folder;
        char const* pattern;
        std::optional<Date> expected;
    };
    Date const day = ymd(2024, 3, 7);
    // Reading the fields isn't enough; the path must also be the one this pattern writes.
    // "2024-3-7" fails for "YYYY-MM-DD" because of its missing zeros, and "Friday, 7 March 2024"
    // fails because that day was a Thursday. The folder must match as a whole part, so "Daily2"
    // isn't "Daily". A pattern may spread over folders, as "%D" does with "03/07/24".
    std::vector<Case> const cases = {
        { "Daily/2024-03-07.md", "Daily", "YYYY-MM-DD", day },
        { "Daily\\2024-03-07.md", "Daily", "YYYY-MM-DD", day },
        { "Daily/2024-03-07.md", "/Daily/", "YYYY-MM-DD.md", day },
        { "2024-03-07.md", "", "YYYY-MM-DD", day },
        { "Daily/2024/03/2024-03-07.md", "Daily", "YYYY/MM/YYYY-MM-DD", day },
        { "Daily/Thursday, 7 March 2024.md", "Daily", "dddd, D MMMM YYYY", day },
        { "Daily/20240307.md", "Daily", "YYYYMMDD", day },
        { "Daily/24-067.md", "Daily", "YY-DDDD", day },
        { "Daily/2024-W10-4.md", "Daily", "%G-W%V-%u", day },
        { "Daily/03/07/24.md", "Daily", "%D", day },
        { "Daily/2024-3-7.md", "Daily", "YYYY-MM-DD", std::nullopt },
        { "Daily/2024-03-07.md", "Daily", "YYYY-M-D", std::nullopt },
        { "Other/2024-03-07.md", "Daily", "YYYY-MM-DD", std::nullopt },
        { "Daily2/2024-03-07.md", "Daily", "YYYY-MM-DD", std::nullopt },
        { "Daily/", "Daily", "YYYY-MM-DD", std::nullopt },
        { "Daily/notes.md", "Daily", "YYYY-MM-DD", std::nullopt },
        { "Daily/2024-03-07 copy.md", "Daily", "YYYY-MM-DD", std::nullopt },
        { "Daily/2023-02-29.md", "Daily", "YYYY-MM-DD", std::nullopt },
        { "Daily/Friday, 7 March 2024.md", "Daily", "dddd, D MMMM YYYY", std::nullopt },
        // Week and month notes fix no single day.
        { "Weekly/2024-W10.md", "Weekly", "GGGG-[W]WW", std::nullopt },
        { "Monthly/2024-03.md", "Monthly", "YYYY-MM", std::nullopt },
        { "Daily/10-30.md", "Daily", "HH-mm", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(text_of(daily::date_of(c.path, c.folder, c.pattern)), text_of(c.expected))
            << c.path << " | " << c.pattern;
}

TEST(DateOf, RoundTripsEveryPathThatPathForMakes)
{
    // The fixed seed makes a failure repeatable with the same standard library. The range of days
    // around 1970 runs from about year 53 to year 9909, so years stay positive and within four
    // digits.
    std::mt19937 random(29);
    std::uniform_int_distribution<int> days(-700000, 2900000);
    std::vector<char const*> const patterns = { "YYYY-MM-DD", "YYYY/MM/YYYY-MM-DD", "dddd, D MMMM YYYY", "DD.MM.YY",
        "YYYYMMDD", "[Day] DDDD [of] YYYY", "ddd D MMM YYYY", "%G-W%V-%a", "%e %b %Y", "%^A %-m/%-d/%Y" };
    for (int i = 0; i < 400; ++i) {
        Date const date { std::chrono::sys_days { std::chrono::days { days(random) } } };
        for (char const* pattern : patterns) {
            auto const path = daily::path_for("Notes/Daily", pattern, date);
            ASSERT_TRUE(path) << pattern;
            auto const read = daily::date_of(*path, "Notes/Daily", pattern);
            // Two-digit years name the 1969 to 2068 ones.
            bool const two_digit = std::string_view(pattern) == "DD.MM.YY";
            int const year = static_cast<int>(date.year());
            // Outside those years the two digits would be read as another century: 1950 is written
            // as 50 and comes back as 2050. Making the path is still checked for such dates.
            if (two_digit && (year < 1969 || year > 2068))
                continue;
            ASSERT_EQ(text_of(read), text_of(date)) << *path;
        }
    }
}

TEST(TemplatePath, KeepsPlainPartsInsideTheVault)
{
    struct Case {
        char const* setting;
        char const* expected;
    };
    // "." and ".." parts are dropped and don't climb, so "../x" stays below the vault and ".."
    // alone leaves the vault folder itself. ".md" is added when the name has no extension: the
    // final dot of "Daily." counts as one, while the leading dot of ".hidden" doesn't.
    std::vector<Case> const cases = {
        { "/Templates/Daily", "/vault/Templates/Daily.md" },
        { "Templates/Daily.txt", "/vault/Templates/Daily.txt" },
        { "../x", "/vault/x.md" },
        { " Templates/./../Daily ", "/vault/Templates/Daily.md" },
        { "Daily.", "/vault/Daily." },
        { ".hidden", "/vault/.hidden.md" },
        { "..", "/vault" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(daily::template_path("/vault", c.setting).string(), c.expected) << c.setting;
}

TEST(Today, IsTheLocalDate)
{
    // 2024-03-08 04:30 UTC.
    int64_t const moment = 1709872200;
    struct Case {
        char const* zone;
        Date expected;
    };
    std::vector<Case> const cases = {
        { "UTC", ymd(2024, 3, 8) },
        // 23:30 on the 7th, while UTC is already on the 8th.
        { "America/New_York", ymd(2024, 3, 7) },
        { "Pacific/Pago_Pago", ymd(2024, 3, 7) },
        { "Pacific/Kiritimati", ymd(2024, 3, 8) },
    };
    for (Case const& c : cases) {
        // Needs a name so that it lives until today_at() has run. It goes out of scope before the
        // next case pins another zone.
        PinnedZone const pinned(c.zone);
        EXPECT_EQ(text_of(daily::today_at(moment)), text_of(c.expected)) << c.zone;
    }
    // The real date depends on the clock, so all that can be checked is that it is a valid one.
    EXPECT_TRUE(daily::today().ok());
}

TEST(AddDays, StopsAtTheCalendarsEnds)
{
    // std::chrono::year covers -32767 to 32767, so one step past either end has no date. The
    // extreme offsets must be refused without overflowing the sum, and a start that isn't a real
    // day is refused as well.
    Date const last = ymd(32767, 12, 31);
    EXPECT_EQ(text_of(daily::add_days(ymd(2024, 2, 28), 1)), "2024-2-29");
    EXPECT_EQ(text_of(daily::add_days(last, 0)), "32767-12-31");
    EXPECT_FALSE(daily::add_days(last, 1));
    EXPECT_FALSE(daily::add_days(ymd(-32767, 1, 1), -1));
    EXPECT_FALSE(daily::add_days(ymd(2024, 3, 7), std::numeric_limits<int64_t>::max()));
    EXPECT_FALSE(daily::add_days(ymd(2024, 3, 7), std::numeric_limits<int64_t>::min()));
    EXPECT_FALSE(daily::add_days(ymd(2023, 2, 29), 1));
}

} // namespace daily_tests
