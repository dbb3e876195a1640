/*
 * Checks how moments are worded, written, parsed and formatted, mostly against values worked out
 * by hand around one fixed Thursday. Table-driven tests walk a list of cases and print the input
 * with a failure, so one bad row does not hide the next. A second source of truth comes from
 * date(1), whose output is matched line by line and then fed back through the day count. The
 * formatting tests depend on process-wide state, the time zone and the locale, so they pin a zone
 * before formatting, and the locale test restores what it changed before it asserts.
 */
#include "wendle_core/time.hpp"

#include "support/pinned_zone.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace time_tests {

namespace core_time = wendle_core::time;
using wendle_test::PinnedZone;

// 2024-03-07 10:00:00 UTC, a Thursday.
constexpr int64_t THURSDAY = 1709805600;

TEST(Ago, WordsEachSpanAndFallsBackToTheDate)
{
    struct Case {
        uint64_t seconds_ago;
        char const* expected;
    };
    // The rows sit in pairs on both sides of a limit, so an off-by-one in a comparison shows.
    // Units are cut, not rounded: 7199 seconds is one second short of two hours and still reads "1
    // hour ago".
    std::vector<Case> const cases = {
        { 0, "just now" },
        { 59, "just now" },
        { 60, "1 minute ago" },
        { 119, "1 minute ago" },
        { 120, "2 minutes ago" },
        { 3599, "59 minutes ago" },
        { 3600, "1 hour ago" },
        { 7199, "1 hour ago" },
        { 7200, "2 hours ago" },
        { 86399, "23 hours ago" },
        { 86400, "yesterday" },
        { 172799, "yesterday" },
        { 172800, "2 days ago" },
        { 604799, "6 days ago" },
        // A week or more: the UTC date of then.
        { 604800, "2024-02-29" },
        { uint64_t { THURSDAY } - 1, "1970-01-01" },
    };
    // The arguments are unsigned, so a moment later than now must be caught before subtracting:
    // now - (now + 1000) would wrap to a huge span and come out as a date instead of "just now".
    auto const now = static_cast<uint64_t>(THURSDAY);
    for (Case const& c : cases)
        EXPECT_EQ(core_time::ago(now - c.seconds_ago, now), c.expected) << c.seconds_ago;
    EXPECT_EQ(core_time::ago(now + 1000, now), "just now");
    // Far in the future the date still comes out, without overflow.
    uint64_t const far = std::numeric_limits<uint64_t>::max();
    // Both values lie above the largest int64_t, so a conversion to signed seconds on the way
    // would turn them negative and give a date before 1970.
    EXPECT_EQ(core_time::ago(far - 604800, far), "584554051223-11-02");
}

TEST(Iso, WritesUtcAndFloorsBefore1970)
{
    EXPECT_EQ(core_time::iso(0), "1970-01-01T00:00:00Z");
    // Division must floor here: -1 is day -1 plus 86399 seconds. Truncating toward zero would give
    // day 0 and a second of -1.
    EXPECT_EQ(core_time::iso(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(core_time::iso(THURSDAY + 3723), "2024-03-07T11:02:03Z");
    EXPECT_EQ(core_time::iso(-62135596800), "0001-01-01T00:00:00Z");
    // The ends of the range neither overflow nor lose the time of day.
    EXPECT_TRUE(core_time::iso(std::numeric_limits<int64_t>::max()).ends_with("T15:30:07Z"));
    // The smallest value is 30592 seconds past the start of its floored day, which is 08:29:52.
    // Only the time is compared, so the check does not spell out the huge year.
    EXPECT_TRUE(core_time::iso(std::numeric_limits<int64_t>::min()).ends_with("T08:29:52Z"));
}

TEST(DaysFromCivil, CountsPastMonthEndsAndSaturatesAtTheEnds)
{
    EXPECT_EQ(core_time::days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(core_time::days_from_civil(1969, 12, 31), -1);
    // February 2024 has 29 days, so day 31 runs two days over and lands on 2 March.
    EXPECT_EQ(core_time::days_from_civil(2024, 2, 31), core_time::days_from_civil(2024, 3, 2));
    EXPECT_EQ(core_time::days_from_civil(2000, 3, 1) - core_time::days_from_civil(2000, 2, 28), 2)
        << "2000 is a leap year";
    EXPECT_EQ(core_time::days_from_civil(1900, 3, 1) - core_time::days_from_civil(1900, 2, 28), 1) << "1900 is not";
    // Years are counted with a year 0. 1 January of year 0 is day -719528, and the years -4 to -1
    // before it hold 1461 days because -4 is a leap year, which gives -720989.
    EXPECT_EQ(core_time::days_from_civil(-4, 1, 1), -720989);
    // A day count for such a year does not fit in 64 bits, so the result stays at the limit
    // instead of wrapping to the other sign.
    EXPECT_EQ(
        core_time::days_from_civil(std::numeric_limits<int64_t>::max(), 12, 31), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(
        core_time::days_from_civil(std::numeric_limits<int64_t>::min(), 1, 1), std::numeric_limits<int64_t>::min());
}

// Runs date(1) once over many moments; none when it cannot run.
std::optional<std::vector<std::string>> date_says(std::vector<int64_t> const& moments)
{
    wendle_test::TempDir dir;
    std::ofstream input(dir / "moments");
    for (int64_t moment : moments)
        input << '@' << moment << '\n';
    // Closed before the command starts, so that buffered lines have reached the file date reads.
    input.close();
    // A leading @ makes date take the number as seconds since 1970, and -f answers one line per
    // input line.
    std::string const command = "date -u -f '" + (dir / "moments").string() + "' '+%Y-%m-%dT%H:%M:%SZ' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::vector<std::string> lines;
    std::array<char, 128> line {};
    while (fgets(line.data(), line.size(), pipe) != nullptr) {
        std::string text = line.data();
        if (text.ends_with('\n'))
            text.pop_back();
        lines.push_back(text);
    }
    // A line date rejects yields no output and would shift the later answers against their
    // moments, so the counts must match as well as the exit status.
    if (pclose(pipe) != 0 || lines.size() != moments.size())
        return std::nullopt;
    return lines;
}

TEST(Iso, AgreesWithDateForRandomMomentsOfTheYears1To9999)
{
    std::mt19937_64 random(29);
    // The bounds are the first second of year 1 and the last of year 9999. Within them the year
    // has four digits, which the fixed substr positions below rely on.
    std::uniform_int_distribution<int64_t> moment(-62135596800, 253402300799);
    // Added to the random ones: both bounds, the last second of 1969-12-30, and midnight of the
    // leap day 2000-02-29.
    std::vector<int64_t> moments { -62135596800, 253402300799, -86401, 951782400 };
    for (int i = 0; i < 500; ++i)
        moments.push_back(moment(random));
    auto const expected = date_says(moments);
    if (!expected)
        WENDLE_MISSING("date(1)", "package coreutils");
    for (size_t i = 0; i < moments.size(); ++i) {
        std::string const& text = (*expected)[i];
        ASSERT_EQ(core_time::iso(moments[i]), text) << moments[i];
        int64_t const year = std::stoll(text.substr(0, 4));
        auto const month = static_cast<unsigned>(std::stoul(text.substr(5, 2)));
        auto const day = static_cast<unsigned>(std::stoul(text.substr(8, 2)));
        int64_t const second_of_day = std::stoll(text.substr(11, 2)) * 3600 + std::stoll(text.substr(14, 2)) * 60
            + std::stoll(text.substr(17, 2));
        // Checks days_from_civil as the inverse of iso: the date and time cut out of the text must
        // add up to the moment again.
        ASSERT_EQ(core_time::days_from_civil(year, month, day) * 86400 + second_of_day, moments[i]) << text;
    }
}

TEST(Parse, ReadsFrontMatterDatesAndRefusesTheRest)
{
    struct Case {
        char const* text;
        std::optional<int64_t> expected;
    };
    int64_t const day = 1709769600; // 2024-03-07 00:00:00 UTC
    // Offsets are subtracted: 10:30:15 at -0230 is 13:00:15 UTC, and at +01:00 it is 09:30:15 with
    // the fraction dropped. The offset can also push a date below zero: 1970-01-01T00:30+01:00
    // would be -1800 and is refused, as 1969-12-31 is.
    std::vector<Case> const cases = {
        { "2024-03-07", day },
        { "  2024-03-07\t", day },
        { "2024-03-07 10:30", day + 10 * 3600 + 30 * 60 },
        { "2024-03-07T10:30:15.250+01:00", day + 9 * 3600 + 30 * 60 + 15 },
        { "2024-03-07t10:30:15-0230", day + 13 * 3600 + 15 },
        { "2024-03-07T10:30:15Z", day + 10 * 3600 + 30 * 60 + 15 },
        { "2024-03-07T10:30+5", std::nullopt },
        { "\"2024-03-07\"", day },
        { "'2024-03-07'", day },
        { "\"'2024-03-07'\"", day },
        { "2024-+3-07", day },
        { "+024-03-07", std::nullopt },
        // Days past the month's end count on, and times are not range-checked.
        { "2024-02-31", day - 5 * 86400 },
        { "2024-03-07T25:99", day + 25 * 3600 + 99 * 60 },
        { "2024-03-07 -1:00", day - 3600 },
        { "2024-3-7", std::nullopt },
        { "07.03.2024", std::nullopt },
        { "2024-13-07", std::nullopt },
        { "2024-03-00", std::nullopt },
        { "2024/03/07", std::nullopt },
        { "2024-03-07 10", std::nullopt },
        { "2024-03-07 10:3", std::nullopt },
        { "2024-03-07 10:30:", std::nullopt },
        { "2024-03-0é", std::nullopt },
        { "1969-12-31", std::nullopt },
        { "1970-01-01T00:30+01:00", std::nullopt },
        { "", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(core_time::parse(c.text), c.expected) << c.text;
}

TEST(Format, InvalidPatternsFallBackToIsoInEveryZone)
{
    struct Case {
        char const* pattern;
        bool valid;
    };
    // Flags such as - _ 0 ^ # may stand before a letter, but a width as in %10d may not. E and O
    // go only with certain letters: %Ey passes, %Ed does not. Blank patterns and a lone % at the
    // end are refused too.
    std::vector<Case> const cases = {
        { "%Y-%m-%d", true },
        { "%-d %B %Y, %H:%M", true },
        { "%_H%0e%^a%#b", true },
        { "%Ey %EC %Od %OH", true },
        { "%z %Z %s %%", true },
        { "plain text", true },
        { "", false },
        { " \t", false },
        { "%Q", false },
        { "%Y %", false },
        { "%-", false },
        { "%Ed", false },
        { "%OY", false },
        { "%10d", false },
        { "%+", false },
    };
    // The second zone proves that the fallback is in UTC: local time there would read 15:30
    // instead of 10:00.
    for (char const* zone : { "UTC", "Asia/Kolkata" }) {
        PinnedZone const pinned(zone);
        for (Case const& c : cases) {
            EXPECT_EQ(core_time::is_valid_format(c.pattern), c.valid) << c.pattern;
            if (!c.valid) {
                EXPECT_EQ(core_time::format_at(THURSDAY, c.pattern), core_time::iso(THURSDAY)) << c.pattern;
            }
        }
    }
}

TEST(Format, WritesLocalTime)
{
    struct Case {
        char const* zone;
        char const* pattern;
        char const* expected;
    };
    // The same moment crosses into the next day at UTC+14. New York is still on winter time on 7
    // March 2024, hence EST and 05.
    std::vector<Case> const cases = {
        { "UTC", "%Y-%m-%d %H:%M", "2024-03-07 10:00" },
        { "Asia/Kolkata", "%Y-%m-%d %H:%M %z", "2024-03-07 15:30 +0530" },
        { "America/New_York", "%A %-d %B, %I %p %Z", "Thursday 7 March, 05 AM EST" },
        { "Pacific/Kiritimati", "%F %T", "2024-03-08 00:00:00" },
    };
    for (Case const& c : cases) {
        PinnedZone const pinned(c.zone);
        EXPECT_EQ(core_time::format_at(THURSDAY, c.pattern), c.expected) << c.zone;
    }
    PinnedZone const pinned("UTC");
    // The length is given because a plain literal would end at the NUL. Text after it must survive
    // and its %d still be replaced.
    std::string const with_nul("a\0b %d", 6);
    EXPECT_EQ(core_time::format_at(THURSDAY, with_nul), std::string("a\0b 07", 6));
    // Outside the years a date can hold the moment is written in UTC form.
    int64_t const far = 400000LL * 365 * 86400;
    EXPECT_EQ(core_time::format_at(far, "%Y"), core_time::iso(far));
    EXPECT_EQ(core_time::format_at(-far, "%Y"), core_time::iso(-far));
    EXPECT_EQ(core_time::format_at(std::numeric_limits<int64_t>::max(), "%Y"),
        core_time::iso(std::numeric_limits<int64_t>::max()));
}

// Builds a small locale with German names of days and months (only its
// time category matters) and makes it the process's; false when the
// system cannot build one.
bool use_german_time_names(wendle_test::TempDir const& dir)
{
    dir.write("source",
        "LC_TIME\n"
        "abday \"So\";\"Mo\";\"Di\";\"Mi\";\"Do\";\"Fr\";\"Sa\"\n"
        "day \"Sonntag\";\"Montag\";\"Dienstag\";\"Mittwoch\";\"Donnerstag\";\"Freitag\";\"Samstag\"\n"
        "abmon \"Jan\";\"Feb\";\"Mrz\";\"Apr\";\"Mai\";\"Jun\";\"Jul\";\"Aug\";\"Sep\";\"Okt\";\"Nov\";\"Dez\"\n"
        "mon \"Januar\";\"Februar\";\"Maerz\";\"April\";\"Mai\";\"Juni\";\"Juli\";\"August\";"
        "\"September\";\"Oktober\";\"November\";\"Dezember\"\n"
        "am_pm \"vorm\";\"nachm\"\n"
        "d_t_fmt \"%a %d %b %Y %T\"\nd_fmt \"%d.%m.%Y\"\nt_fmt \"%T\"\nt_fmt_ampm \"%I:%M:%S %p\"\n"
        "END LC_TIME\n");
    // Warnings about the categories left out make localedef exit non-zero;
    // whether setlocale takes the result is what counts.
    std::string const command = "localedef -c -i '" + (dir / "source").string() + "' -f ANSI_X3.4-1968 '"
        + (dir / "xx_TIME").string() + "' >/dev/null 2>&1";
    // LOCPATH has to be set before setlocale, since glibc looks there for the compiled locale.
    // Both changes last beyond this function, and the caller undoes them.
    [[maybe_unused]] int const status = std::system(command.c_str());
    setenv("LOCPATH", dir.path().c_str(), 1);
    return std::setlocale(LC_TIME, "xx_TIME") != nullptr;
}

TEST(Format, NamesStayEnglishUnderAnotherLocale)
{
    wendle_test::TempDir const dir;
    if (!use_german_time_names(dir))
        WENDLE_MISSING("the charmaps localedef builds a locale with", "package locales (scripts/setup)");
    std::array<char, 64> german {};
    std::tm thursday {};
    thursday.tm_mday = 7;
    thursday.tm_mon = 2;
    thursday.tm_year = 124;
    thursday.tm_wday = 4;
    // A control: strftime follows the process locale, so German names here show that the locale is
    // active while format_at runs. In tm, months count from 0, years from 1900 and weekdays from
    // Sunday.
    std::strftime(german.data(), german.size(), "%A %B", &thursday);
    PinnedZone const pinned("UTC");
    std::string const text = core_time::format_at(THURSDAY, "%A %B %a %b %p %c");
    // Put back before the assertions, because a failing ASSERT_STREQ leaves the test at once and
    // later tests would run with German names.
    std::setlocale(LC_TIME, "C");
    unsetenv("LOCPATH");
    ASSERT_STREQ(german.data(), "Donnerstag Maerz") << "the process locale took effect";
    // A locale-bound %c would give "Do 07 Mrz 2024 10:00:00" from the d_t_fmt above, and %p would
    // give "vorm".
    EXPECT_EQ(text, "Thursday March Thu Mar AM Thu Mar  7 10:00:00 2024");
}

} // namespace time_tests
