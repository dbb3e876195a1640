// The Daily notes page, drawn headless on a fixed day: the paths it shows,
// which folders and formats it accepts, the template row's button and the
// placeholder chips.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "settings_page_screen.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/settings_page/daily_notes.hpp"

namespace daily_notes_page_tests {

namespace sp = wendle_ui::settings_page;
namespace sa = sp::action;
using page_test::Actions;
using wendle_core::daily::Date;
using namespace std::chrono_literals;

// A Tuesday in ISO week 10 of 2024, which began on Monday 4 March. Fixing the day keeps the
// expected daily, weekly and monthly paths the same on every run.
Date const MARCH_5 = 2024y / 3 / 5;

struct DailyScreen : page_test::PageScreen {
    Date today = MARCH_5;
    DailyScreen()
    {
        // The function captures this, so it is tied to this object and a copy would go on drawing
        // the first one's day. The day is read on each draw.
        body = [this](gui::Ui& ui, sp::PageContext& context) { sp::daily_notes(ui, context, today); };
    }
};

TEST(DailyNotesPage, TheDefaultsShowTodaysWeeksAndMonthsPaths)
{
    DailyScreen p;
    for (char const* line :
        { "Today's goes in Daily/2024-03-05.md", "Names each note, like 2024-03-05. Slashes make folders.",
            "This week's goes in Weekly/2024-W10.md", "This month's goes in Monthly/2024-03.md" })
        EXPECT_TRUE(p.shown(line)) << line;
    EXPECT_EQ(kit_test::node(p.run(), gui::id::make("daily-format")).value, "One folder");
    // A width of zero means the field was not drawn: it is absent while the format is one of the
    // presets.
    EXPECT_EQ(p.bounds(gui::id::child(gui::id::make("daily-format"), "text")).width(), 0.0f) << "no custom field";

    // A hand-edited format that makes no name says so, and opens nothing.
    p.settings.daily_format = "HH:mm";
    // Text in square brackets is taken literally, as the W in GGGG-[W]WW is, so this format gives
    // just two dots, which is no file name.
    p.settings.weekly_format = "[..]";
    EXPECT_TRUE(p.shown("The date format doesn't make a file name."));
    // The hint loses its example, since this format has no name to show.
    EXPECT_TRUE(p.shown("Names each note. Slashes make folders."));
    EXPECT_TRUE(p.shown("The format doesn't make a file name."));
    p.run(gui_test::click_at(p.bounds(gui::id::child(gui::id::make("button-row"), "Today's note")).center()));
    EXPECT_EQ(p.actions, Actions {});

    // A fresh screen with the default formats, as the broken ones above keep the button from doing
    // anything.
    DailyScreen fine;
    fine.run(gui_test::click_at(fine.bounds(gui::id::child(gui::id::make("button-row"), "Today's note")).center()));
    EXPECT_EQ(fine.actions, (Actions { sa::Run { wendle_ui::keymap::Command::OpenToday } }));
    fine.run(gui_test::click_at(fine.bounds(gui::id::child(gui::id::make("button-row"), "Monthly notes")).center()));
    // Only the second click's action is in the list, so actions don't pile up from one click to
    // the next.
    EXPECT_EQ(fine.actions, (Actions { sa::Run { wendle_ui::keymap::Command::OpenThisMonth } }));
}

// A value that can't be part of a file name leaves the stored one in place and sends no action. An
// accepted one is stored in its cleaned form.
TEST(DailyNotesPage, OnlyValuesThatStillMakeAFileNameAreStored)
{
    struct Case {
        std::string field;
        std::string typed;
        std::string stored;
        bool changed;
    };
    gui::Id const custom = gui::id::child(gui::id::make("daily-format"), "text");
    // The templates folder loses outer spaces and slashes first, so "/Templates/" becomes the
    // value already stored and counts as no change. An empty folder is accepted, but a path with a
    // "." or ".." part is not.
    Case const cases[] = {
        { "daily-folder", "", "", true },
        { "daily-folder", "../x", "Daily", false },
        { "daily-folder", "a/./b", "Daily", false },
        { "daily-folder", "Journal", "Journal", true },
        { "daily-format", "HH:mm", "YYYY-MM-DD", false },
        { "daily-format", "YYYY/MM/YYYY-MM-DD", "YYYY/MM/YYYY-MM-DD", true },
        { "templates-folder", "/Templates/", "Templates", false },
        { "templates-folder", "  /Notes/Kept/ ", "Notes/Kept", true },
        { "templates-folder", "   ", "", true },
        { "weekly-format", "..", "GGGG-[W]WW", false },
        { "weekly-format", "GGGG/[W]WW", "GGGG/[W]WW", true },
        { "monthly-folder", "Months", "Months", true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.field + " " + c.typed);
        // Each row starts from default settings, which is why a refused value leaves Daily or
        // YYYY-MM-DD behind.
        DailyScreen p;
        gui::Id id = gui::id::make(c.field);
        // The daily-folder rows use this pointer and the plain id as they are; the branches below
        // replace them for the other fields.
        std::string const* value = &p.settings.daily_folder;
        if (c.field == "daily-format") {
            // Typed in the field the row shows for a format of one's own.
            gui::memory_of(p.frames.ctx())
                .insert_temp<bool>(gui::id::child(gui::id::make("daily-format"), "custom"), true);
            // The text field is a child of the format row. The row's own id belongs to the control
            // that shows the preset.
            id = custom;
            value = &p.settings.daily_format;
        } else if (c.field == "templates-folder") {
            value = &p.settings.templates_folder;
        } else if (c.field == "weekly-format") {
            // Weekly and monthly fields share a row, so their ids are built from the row's id and
            // the period's name.
            id = gui::id::child(gui::id::make("period-format"), "weekly");
            value = &p.settings.weekly_format;
        } else if (c.field == "monthly-folder") {
            id = gui::id::child(gui::id::make("period-folder"), "monthly");
            value = &p.settings.monthly_folder;
        }
        p.commit(id, c.typed);
        EXPECT_EQ(*value, c.stored);
        EXPECT_EQ(p.actions, c.changed ? Actions { sa::Changed {} } : Actions {});
        // The page is drawn once more because a refused text must also vanish from the field, not
        // just stay out of the settings.
        gui::FullOutput const& out = p.run();
        EXPECT_EQ(kit_test::node(out, id).value, c.stored) << "the field shows what is stored";
    }

    // A stored preset's value is shown as that preset.
    DailyScreen p;
    p.settings.daily_format = "YYYY/MM/YYYY-MM-DD";
    EXPECT_EQ(kit_test::node(p.run(), gui::id::make("daily-format")).value, "By month");
    // Picking a preset by its label stores the format behind it, and this counts as a change.
    p.pick(gui::id::make("daily-format"), "By month, named");
    EXPECT_EQ(p.settings.daily_format, "YYYY/MM-MMMM/YYYY-MM-DD");
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
}

TEST(DailyNotesPage, WeeksAreNamedForTheirIsoMonday)
{
    // Made once with Python's datetime.isocalendar() of each day's Monday.
    std::ifstream file(wendle_test::source_path("tests/wendle_ui/fixtures/iso_weeks.txt"));
    // Without this check a missing file would give no lines and so no comparisons.
    ASSERT_TRUE(file) << "no week table";
    std::string line;
    std::size_t days = 0;
    while (std::getline(file, line)) {
        // A line holds a date and the path expected for its week. The dashes are read into a
        // character of their own; otherwise the month would be read as a negative number.
        std::istringstream in(line);
        int y = 0;
        unsigned m = 0;
        unsigned d = 0;
        char dash = 0;
        std::string want;
        in >> y >> dash >> m >> dash >> d >> want;
        Date const day = std::chrono::year(y) / std::chrono::month(m) / std::chrono::day(d);
        sp::Period const week = sp::week_of(day);
        // GGGG is the year the ISO week belongs to, which can differ from the calendar year:
        // Tuesday 2024-12-31 falls in the week of Monday 2024-12-30, which is 2025-W01.
        EXPECT_EQ(wendle_core::daily::path_for("Weekly", "GGGG-[W]WW", week.date), want) << line;
        ++days;
    }
    // 7 days of 2023, 366 of 2024, 365 of 2025 and 5 of 2026 make 743, so a table cut short is
    // noticed.
    EXPECT_EQ(days, 743u) << "every day from 2023-12-25 to 2026-01-05";
    // A month is represented by its first day, as a week is by its Monday.
    EXPECT_EQ(sp::month_of(2024y / 3 / 31).date, 2024y / 3 / 1);
    EXPECT_EQ(sp::week_of(2024y / 3 / 10).date, 2024y / 3 / 4) << "a Sunday's Monday is six days before";
}

TEST(DailyNotesPage, TheTemplateRowCreatesOrOpensAndTheChipsCopy)
{
    wendle_test::TempDir vault;
    DailyScreen p;
    gui::Id const create = gui::id::make("daily-template-create");
    gui::Id const open = gui::id::make("daily-template-open");
    EXPECT_EQ(p.bounds(create).width(), 0.0f) << "no vault, no Create";
    EXPECT_TRUE(p.shown("The note each new day starts from, these filled in in it: click one to copy it. Empty starts "
                        "each day blank."));

    p.env.vault_folder = vault.path();
    p.run(gui_test::click_at(p.bounds(create).center()));
    // No template was set, so the click first fills in the default path, which is the change, and
    // then asks for the note. The page itself writes no file.
    EXPECT_EQ(p.actions, (Actions { sa::Changed {}, sa::CreateDailyTemplate {} }));
    EXPECT_EQ(p.settings.daily_template, "Templates/Daily.md");
    EXPECT_TRUE(p.shown("The note each new day starts from, these filled in in it: click one to copy it. It isn't in "
                        "the vault yet."));
    // The button stays because the file still doesn't exist; the path in the settings alone is not
    // enough.
    EXPECT_GT(p.bounds(create).width(), 0.0f);

    // The application writes it; the next frame finds it.
    std::filesystem::create_directories(vault.path() / "Templates");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // next frame looks for it.
    std::ofstream(vault.path() / "Templates" / "Daily.md") << "# {{date}}\n";
    p.run(gui_test::click_at(p.bounds(open).center()));
    EXPECT_EQ(p.actions, (Actions { sa::OpenNote { vault.path() / "Templates" / "Daily.md" } }));
    EXPECT_EQ(p.bounds(create).width(), 0.0f);

    // The second chip is the weekday's placeholder.
    gui::FullOutput const& out = p.run();
    // The chip is found by its label among the accessibility nodes. Comparing only the start lets
    // the label go on after the placeholder.
    std::optional<gui::Rect> chip;
    if (out.accessibility)
        for (auto const& n : out.accessibility->nodes)
            if (n.label.rfind("{{date:dddd}}", 0) == 0)
                chip = n.bounds;
    ASSERT_TRUE(chip) << "no weekday chip";
    // Copied before the click, to show that copying a placeholder leaves the template and the
    // other settings alone.
    wendle_ui::settings::Settings const before = p.settings;
    p.run(gui_test::click_at(chip->center()));
    EXPECT_EQ(p.copied, "{{date:dddd}}");
    EXPECT_EQ(p.settings, before);
    EXPECT_EQ(p.actions, Actions {});
}

} // namespace daily_notes_page_tests
