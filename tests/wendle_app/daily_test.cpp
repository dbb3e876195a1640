// Daily, weekly and monthly notes: their paths, making them (from a template
// when one is set), and stepping between daily notes. Today is 5 March 2025.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/dated.hpp"

namespace daily_tests {

using namespace wendle_app;
using namespace std::chrono;
using app::WendleApp;
using wendle_core::daily::Date;
namespace fs = std::filesystem;

// Passed to open_daily directly, while open_period and step_daily take no date and read the clock
// that Dated sets. Both must stay on the same day or the expected names stop agreeing.
constexpr Date MARCH_5 = 2025y / March / 5d;
// Noon of 5 March 2025 where the test runs: "today" is the local date, and
// UTC's noon is already the 6th east of +12.
std::uint64_t noon_of_march_5()
{
    // Zeroing the struct leaves minutes and seconds at nought. tm_year counts from 1900 and tm_mon
    // from zero, so 2 is March.
    std::tm noon {};
    noon.tm_year = 2025 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 5;
    noon.tm_hour = 12;
    // A negative value has mktime work out for itself whether summer time applies on that date. A
    // fixed 0 or 1 could shift the result by an hour in some zones.
    noon.tm_isdst = -1;
    return static_cast<std::uint64_t>(std::mktime(&noon));
}

// An app over a vault of its own for one test or one case. Members are destroyed in reverse order,
// so the app goes before the headless context it was made with and before the home that holds its
// vault.
struct Dated {
    wendle_test::Home home;
    gui::headless::Headless headless { { 900, 600 } };
    std::unique_ptr<WendleApp> app;
    fs::path vault;

    explicit Dated(std::vector<std::string> const& notes = {})
    {
        vault = home.path() / "Notes";
        fs::create_directories(vault);
        // The notes are written before switch_vault below, so they are already on disk when the
        // app opens the vault.
        for (std::string const& note : notes)
            put(note, "");
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, false);
        app::Clocks clocks;
        // The clock is replaced before the vault is opened, so nothing done while opening it works
        // from the real date.
        clocks.unix_now = [] { return noon_of_march_5(); };
        app->set_clocks(std::move(clocks));
        app->switch_vault(vault);
    }
    // Writes a file by its path relative to the vault, making its folders first and replacing what
    // was there. The path is joined as given, so a name starting with ".." lands beside the vault.
    void put(fs::path const& name, std::string_view text)
    {
        fs::create_directories((vault / name).parent_path());
        std::ofstream(vault / name, std::ios::binary) << text;
    }
    // The front tab's path relative to the vault, with forward slashes. It is empty when no tab is
    // in front, which is how a case says that nothing was opened.
    std::string shown() const
    {
        return app->front_tab() ? app->front_tab()->path.lexically_relative(vault).generic_string() : "";
    }
    std::string toast() const { return app->toast() ? app->toast()->first : std::string(); }
};

std::string read_back(fs::path const& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DatedNotes, TheNotesOfTheDayWeekAndMonthAreMadeAndOpened)
{
    Dated d;
    d.app->open_daily(MARCH_5);
    EXPECT_EQ(d.shown(), "Daily/2025-03-05.md");
    // True asks for the week's note and false for the month's. Week 1 of 2025 starts on Monday 30
    // December 2024, and nine weeks later is Monday 3 March, so 5 March falls in week 10.
    d.app->open_period(true);
    EXPECT_EQ(d.shown(), "Weekly/2025-W10.md");
    d.app->open_period(false);
    EXPECT_EQ(d.shown(), "Monthly/2025-03.md");
    for (char const* made : { "Daily/2025-03-05.md", "Weekly/2025-W10.md", "Monthly/2025-03.md" })
        EXPECT_TRUE(fs::is_regular_file(d.vault / made)) << made;
    EXPECT_FALSE(d.app->front_tab()->follows_heading) << "a dated note keeps its dated name";
}

TEST(DatedNotes, AWeekNoteIsTheIsoWeekOfEveryDay)
{
    // Every day of 2020 to 2030 against the ISO week `date` gives it.
    wendle_test::TempDir dir;
    fs::path const list = dir.path() / "days";
    std::vector<Date> all;
    {
        // The stream has a scope of its own so that it is closed, and its text written out, before
        // the command below reads the file.
        std::ofstream out(list);
        for (sys_days day = sys_days(2020y / January / 1d); day <= sys_days(2030y / December / 31d); day += days(1)) {
            all.emplace_back(day);
            Date const d = all.back();
            out << int(d.year()) << "-" << unsigned(d.month()) << "-" << unsigned(d.day()) << "\n";
        }
    }
    // `date -f` prints one line for each date in the file. %G is the year the ISO week belongs to,
    // not the calendar year: 30 December 2024 gives 2025-W01.
    std::string const command = "date -f '" + list.string() + "' +%G-W%V";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::vector<std::string> weeks;
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string week(line);
        if (!week.empty() && week.back() == '\n')
            week.pop_back();
        weeks.push_back(week);
    }
    // pclose hands back the command's exit status, so a `date` that failed stops the test here.
    // The equal counts checked next are what let index i mean the same day in both lists.
    ASSERT_EQ(::pclose(pipe), 0);
    ASSERT_EQ(weeks.size(), all.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The path is made from the week's Monday, not from the day itself. Friday 1 January 2021
        // goes back to Monday 28 December 2020 and must give Weekly/2020-W53.md.
        Date const monday = app::monday_of(all[i]);
        std::optional<std::string> const path = wendle_core::daily::path_for("Weekly", "GGGG-[W]WW", monday);
        // A missing path compares unequal to any string, so it counts as wrong too. Every mismatch
        // raises the count, but only the first five are printed.
        if (path != "Weekly/" + weeks[i] + ".md" && ++wrong <= 5)
            ADD_FAILURE() << int(all[i].year()) << "-" << unsigned(all[i].month()) << "-" << unsigned(all[i].day())
                          << ": " << path.value_or("none") << " but " << weeks[i];
        EXPECT_EQ(weekday(sys_days(monday)), Monday);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(app::first_of_month(2025y / March / 31d), 2025y / March / 1d);
}

TEST(DatedNotes, PatternsTemplatesAndNotesAlreadyThere)
{
    // `files` are put in the vault before the note is opened and must read the same afterwards.
    // `templated` is set only where the note must have been filled from the template.
    struct Case {
        std::string_view name;
        std::string format;
        std::string template_setting;
        std::vector<std::pair<std::string, std::string>> files;
        std::string shown;
        std::string toast;
        bool templated = false;
    };
    // Square brackets hold literal text, so "[..]" comes out as "..", which is refused, and no tab
    // opens. A template that can't be read only adds a toast: the note is still opened. The last
    // case shows that spaces around the setting are dropped and that the .md may be left off.
    Case const cases[] = {
        { "subfolders from the pattern", "YYYY/MM/YYYY-MM-DD", "", {}, "Daily/2025/03/2025-03-05.md", "" },
        { "a pattern that makes no file name", "[..]", "", {}, "",
            "The daily note format doesn't make a file name; see Settings \u2192 Daily notes" },
        { "an existing note only opens", "YYYY-MM-DD", "Templates/Day",
            { { "Daily/2025-03-05.md", "kept" }, { "Templates/Day.md", "# {{date}}" } }, "Daily/2025-03-05.md", "" },
        { "a template naming nothing", "YYYY-MM-DD", "Templates/Nothing", {}, "Daily/2025-03-05.md",
            "Couldn't read the daily note template: it isn't in the vault" },
        { "a template climbing out", "YYYY-MM-DD", "../outside", {}, "Daily/2025-03-05.md",
            "Couldn't read the daily note template: it isn't in the vault" },
        { "a template naming a folder", "YYYY-MM-DD", "Templates", { { "Templates/Day.md", "x" } },
            "Daily/2025-03-05.md", "Couldn't read the daily note template: it isn't in the vault" },
        { "a template", "YYYY-MM-DD", " Templates/Day ", { { "Templates/Day.md", "# {{date}}" } },
            "Daily/2025-03-05.md", "", true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Dated d;
        // Beside the vault: "../outside" names it, and it must not count.
        d.put("../outside.md", "outside");
        for (auto const& [name, text] : c.files)
            d.put(name, text);
        // Dated opened the vault before these files were written, so the app has to walk it again
        // to know of them.
        d.app->rescan_from(std::nullopt, std::nullopt);
        d.app->settings_mut().daily_format = c.format;
        d.app->settings_mut().daily_template = c.template_setting;
        d.app->open_daily(MARCH_5);
        EXPECT_EQ(d.shown(), c.shown);
        EXPECT_EQ(d.toast(), c.toast);
        if (c.templated) {
            // Filled with the note's own date, not the clock's.
            std::string const made = read_back(d.vault / "Daily" / "2025-03-05.md");
            EXPECT_NE(made.find("2025-03-05"), std::string::npos) << made;
            EXPECT_EQ(made.find("{{date}}"), std::string::npos) << made;
        }
        // For the existing note this shows that "kept" was not replaced by the template, and
        // elsewhere that filling a note leaves the template as it was.
        for (auto const& [name, text] : c.files) {
            std::ifstream in(d.vault / name);
            std::stringstream kept;
            kept << in.rdbuf();
            EXPECT_EQ(kept.str(), text) << name;
        }
    }
}

TEST(DatedNotes, SteppingToTheDailyNotesBeforeAndAfter)
{
    // Three of these must be passed over: 2025-3-6 lacks the zeros of the pattern, one lies in
    // another folder, and one is in a subfolder that the pattern doesn't make.
    std::vector<std::string> const notes = {
        "Daily/2025-03-01.md",
        "Daily/2025-03-04.md",
        "Daily/2025-03-05.md",
        "Daily/2025-3-6.md",
        "Daily/2025-03-07.md",
        "Other/2025-03-02.md",
        "Daily/sub/2025-03-03.md",
    };
    struct Case {
        std::string_view name;
        std::string from;
        bool earlier;
        std::string shown;
        std::string toast;
    };
    // Without a daily note in front, stepping counts from today, the 5th: earlier gives the 4th
    // and later gives the 7th. At either end the tab stays where it is and a toast says why.
    Case const cases[] = {
        { "no tab, earlier: before today, not today's", "", true, "Daily/2025-03-04.md", "" },
        { "no tab, later", "", false, "Daily/2025-03-07.md", "" },
        { "from another note: from today", "Other/2025-03-02.md", true, "Daily/2025-03-04.md", "" },
        { "earlier, skipping what isn't a daily note", "Daily/2025-03-04.md", true, "Daily/2025-03-01.md", "" },
        { "later, skipping a date written otherwise", "Daily/2025-03-05.md", false, "Daily/2025-03-07.md", "" },
        { "nothing earlier", "Daily/2025-03-01.md", true, "Daily/2025-03-01.md", "No earlier daily note" },
        { "nothing later", "Daily/2025-03-07.md", false, "Daily/2025-03-07.md", "No later daily note" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Dated d(notes);
        // This puts the starting note in front, and step_daily takes its date from the front tab.
        if (!c.from.empty())
            d.app->open_looking(d.vault / c.from, true);
        d.app->step_daily(c.earlier);
        EXPECT_EQ(d.shown(), c.shown);
        EXPECT_EQ(d.toast(), c.toast);
    }
}

TEST(DatedNotes, TheDailyNotesCommandsReachTheirNotes)
{
    using wendle_ui::keymap::Command;
    struct Case {
        Command command;
        std::string from;
        std::string shown;
    };
    Case const cases[] = {
        { Command::OpenToday, "", "Daily/2025-03-05.md" },
        { Command::OpenThisWeek, "", "Weekly/2025-W10.md" },
        { Command::OpenThisMonth, "", "Monthly/2025-03.md" },
        { Command::PrevDaily, "Daily/2025-03-04.md", "Daily/2025-03-01.md" },
        { Command::NextDaily, "", "Daily/2025-03-07.md" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(wendle_ui::keymap::id(c.command));
        // Today's note is left out, so OpenToday has to make it, and NextDaily with no tab goes
        // from the 5th to the 7th.
        Dated d({ "Daily/2025-03-01.md", "Daily/2025-03-04.md", "Daily/2025-03-07.md" });
        if (!c.from.empty())
            d.app->open_looking(d.vault / c.from, true);
        // run_command needs a live context, so it is called from inside a headless frame.
        d.headless.run(gui::input::RawInput {}, [&](gui::Context& ctx) { d.app->run_command(ctx, c.command, 1.0); });
        EXPECT_EQ(d.shown(), c.shown);
    }
}

} // namespace daily_tests
