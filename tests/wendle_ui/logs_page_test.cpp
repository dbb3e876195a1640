// The Logs page drawn headless over a journal of its own: what each filter
// lets through, what is copied, the empty notes, the source that follows its
// plugin, opening with an item, and the log detail and folder rows.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "settings_page_screen.hpp"
#include "support/pinned_zone.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_ui/logs_page.hpp"

namespace logs_page_tests {

namespace sa = page_test::sp::action;
using wendle_core::journal::Entry;
using wendle_core::journal::Journal;
namespace lp = wendle_ui::logs_page;

// 2024-03-05 14:02:07 UTC.
constexpr double AT = 1709647327.25;

// Local times are UTC while a test runs, whatever zone the machine is in.
struct FixedZone : wendle_test::PinnedZone {
    // Pins the zone for as long as the object lives. A test that compares printed times needs one
    // of these before it formats anything.
    FixedZone()
        : PinnedZone("UTC")
    {
    }
};

// An entry without a plugin is one of wendle's own lines. Level 0 is an error, 1 a warning, 2 info
// and 4 trace. Every entry has the same time, so the order the tests expect can only come from the
// order of pushing.
Entry entry(std::string message, std::uint8_t level, std::optional<std::string> plugin = std::nullopt,
    std::vector<std::pair<std::string, std::string>> fields = {}, std::string source = "wendle_app::shell")
{
    Entry e;
    e.source = std::move(source);
    e.message = std::move(message);
    e.fields = std::move(fields);
    e.plugin = std::move(plugin);
    e.time = AT;
    e.level = level;
    return e;
}

wendle_plugin::installed::Installed installed(std::string_view id, std::string_view name)
{
    // The id and the name go into the manifest text unescaped, so neither may hold a quote or a
    // backslash.
    auto manifest = wendle_plugin::manifest::Manifest::parse(fmt::format(
        "id = \"{}\"\nname = \"{}\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n",
        id, name));
    if (!manifest) {
        // An ASSERT can't be used in a function that returns a value. The failure is recorded and
        // an entry with an unread manifest goes back, so the caller can run on.
        ADD_FAILURE() << "no manifest for " << id;
        return { "/plugins/none", tl::unexpected(std::vector<std::string> { "unread" }), std::nullopt };
    }
    return { std::filesystem::path("/plugins") / std::string(id), std::move(*manifest), std::nullopt };
}

// The members are built in this order and taken down in reverse: the zone is pinned before
// anything formats a time, and the journal exists before the page that is built on it.
struct LogsScreen {
    FixedZone zone;
    Journal journal;
    lp::LogsPage page { journal };
    page_test::PageScreen screen;
    std::vector<wendle_plugin::installed::Installed> plugins;

    LogsScreen()
    {
        plugins.push_back(installed("acme.sample", "Sample Plugin"));
        screen.env.installed = plugins;
        // The body holds `this`, so a LogsScreen must stay where it was built.
        screen.body = [this](gui::Ui& ui, page_test::sp::PageContext& context) { page.show(ui, context); };
    }

    /// The journal of the filter table: wendle's own lines and two plugins',
    /// all five levels, and words hidden in a key, a target and a source.
    void fill()
    {
        // Eight lines: five of wendle's own, two of acme.sample and one of zed.other, which has no
        // manifest. By level they are two errors, two warnings, two info and one each of levels 3
        // and 4. The counts in the tests below are taken from this, so a line added here changes
        // them.
        journal.push(entry("disk full", 0, std::nullopt, { { "path", "/tmp" } }));
        journal.push(entry("slow save", 1));
        journal.push(entry("opened the vault", 2, std::nullopt, { { "where", "Disk one" } }));
        journal.push(entry("état du cache", 3));
        journal.push(entry("frame drawn", 4));
        journal.push(entry("sample failed", 0, "acme.sample"));
        journal.push(entry("sample warned", 1, "acme.sample", { { "disk", "none" } }));
        journal.push(entry("other says hi", 2, "zed.other", {}, "disk::target"));
    }

    void click(gui::Rect const& r) { screen.run(gui_test::click_at(r.center())); }
    // Runs a frame to find where the text is now, then clicks its middle. A prefix is enough, so
    // "Errors" finds the button that reads "Errors 2". A text that isn't found fails the test but
    // only leaves this function; the test goes on.
    void click_text(std::string const& prefix)
    {
        std::optional<gui::shape::TextShape> text = kit_test::text_starting(screen.run(), prefix);
        ASSERT_TRUE(text) << "no text " << prefix;
        click(kit_test::text_rect(*text));
    }
    void type(std::string const& text) { screen.commit(gui::id::make("logs-search"), text); }
    /// What the copy button copies now, or none when it pushes nothing.
    std::optional<std::string> copied()
    {
        // The button is found by its id and clicked in the middle, then the actions of that run
        // are searched for a copy. None at all is a different answer from copying an empty text.
        click(screen.bounds(gui::id::make("logs-copy")));
        for (auto const& action : screen.actions)
            if (auto const* copy = std::get_if<sa::Copy>(&action))
                return copy->text;
        return std::nullopt;
    }
    /// The messages the copy button copies, oldest first.
    std::vector<std::string> messages()
    {
        std::vector<std::string> out;
        std::optional<std::string> text = copied();
        if (!text)
            return out;
        std::size_t start = 0;
        // Splits the copied text at its line breaks. The last line has no break after it, so it is
        // taken whole and ends the loop.
        while (start <= text->size()) {
            std::size_t end = text->find('\n', start);
            std::string line = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
            // The first colon followed by a space is the one after the source's name, since those
            // in 14:02:07 have a digit behind them. From "2024-03-05 14:02:07 info wendle: opened
            // the vault (where Disk one)" the message runs from there to the " (" of the fields.
            // Test messages must not hold " (" themselves, or they come out short.
            std::size_t colon = line.find(": ");
            std::size_t paren = line.find(" (", colon);
            out.push_back(line.substr(colon + 2, paren == std::string::npos ? std::string::npos : paren - colon - 2));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return out;
    }
};

using Messages = std::vector<std::string>;

TEST(LogsPage, FiltersAsATable)
{
    struct Case {
        char const* name;
        char const* source;
        char const* level;
        char const* search;
        Messages shown;
    };
    // A null source or level leaves that filter untouched, and an empty search types nothing. The
    // expected messages are oldest first, as they are copied, though the page lists the newest at
    // the top. For "DISK" the first match is by its message and the second by the value "Disk
    // one"; "sample warned" has the word only as a key and "other says hi" only in its source, so
    // both stay out.
    Case const cases[] = {
        { "all", nullptr, nullptr, "",
            { "disk full", "slow save", "opened the vault", "état du cache", "frame drawn", "sample failed",
                "sample warned", "other says hi" } },
        { "problems", nullptr, "Problems", "", { "disk full", "slow save", "sample failed", "sample warned" } },
        { "errors", nullptr, "Errors", "", { "disk full", "sample failed" } },
        { "wendle's own", "wendle", nullptr, "",
            { "disk full", "slow save", "opened the vault", "état du cache", "frame drawn" } },
        { "a plugin by its name", "Sample Plugin", nullptr, "", { "sample failed", "sample warned" } },
        { "a plugin without a manifest by its id", "zed.other", nullptr, "", { "other says hi" } },
        // In a message and a field value; not in a key, a target or a source name.
        { "upper case finds lower", nullptr, nullptr, "DISK", { "disk full", "opened the vault" } },
        { "spaces are no filter", nullptr, "Errors", "   ", { "disk full", "sample failed" } },
        { "beyond ASCII", nullptr, nullptr, "ÉTAT", { "état du cache" } },
        { "all three", "wendle", "Problems", "save", { "slow save" } },
    };
    for (Case const& c : cases) {
        // Each case gets a fresh page, so no filter is carried over from the case before.
        LogsScreen s;
        s.fill();
        if (c.source)
            s.screen.pick(gui::id::make("logs-source"), c.source);
        // The level buttons carry their counts, so they are clicked by the start of their text.
        if (c.level)
            s.click_text(c.level);
        if (*c.search)
            s.type(c.search);
        EXPECT_EQ(s.messages(), c.shown) << c.name;
    }
}

TEST(LogsPage, CountsFollowTheSourceNotTheText)
{
    LogsScreen s;
    s.fill();
    // The search alone would leave two lines. The counts on the buttons must still take all eight,
    // with two errors and two warnings making the four problems.
    s.type("sample");
    gui::FullOutput const& out = s.screen.run();
    EXPECT_TRUE(kit_test::text_starting(out, "All 8"));
    EXPECT_TRUE(kit_test::text_starting(out, "Problems 4"));
    EXPECT_TRUE(kit_test::text_starting(out, "Errors 2"));
    // Choosing a source does narrow the counts: the plugin has one error and one warning, so all
    // its lines are problems.
    s.screen.pick(gui::id::make("logs-source"), "Sample Plugin");
    gui::FullOutput const& plugin = s.screen.run();
    EXPECT_TRUE(kit_test::text_starting(plugin, "All 2"));
    EXPECT_TRUE(kit_test::text_starting(plugin, "Problems 2"));
    EXPECT_TRUE(kit_test::text_starting(plugin, "Errors 1"));
}

// The view keeps what it read while nothing changes: a line pushed or a
// plugin forgotten between frames still shows at once, with the same filter.
TEST(LogsPage, ListAndCountsFollowTheJournalBetweenFrames)
{
    LogsScreen s;
    s.fill();
    s.type("disk");
    // Reads the list once before anything changes, so that the view has something kept which the
    // push must make it read again.
    EXPECT_EQ(s.messages(), (Messages { "disk full", "opened the vault" }));
    s.journal.push(entry("disk slow", 1, "acme.sample"));
    EXPECT_EQ(s.messages(), (Messages { "disk full", "opened the vault", "disk slow" }));
    EXPECT_TRUE(s.screen.shown("All 9"));
    // Three of the nine lines belong to acme.sample, the one just pushed included, which leaves
    // six. Two of those are problems, "disk full" and "slow save".
    s.journal.forget("acme.sample");
    EXPECT_EQ(s.messages(), (Messages { "disk full", "opened the vault" }));
    EXPECT_TRUE(s.screen.shown("All 6"));
    EXPECT_TRUE(s.screen.shown("Problems 2"));
}

TEST(LogsPage, CopiesTheNewestFiveHundredOldestFirst)
{
    LogsScreen s;
    for (int i = 0; i < 600; ++i)
        s.journal.push(entry(fmt::format("line {}", i), 1, "acme.sample", { { "key", "value" }, { "k2", "v2" } }));
    std::optional<std::string> text = s.copied();
    ASSERT_TRUE(text);
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 499);
    EXPECT_EQ(
        text->substr(0, text->find('\n')), "2024-03-05 14:02:07 warning Sample Plugin: line 100 (key value, k2 v2)");
    EXPECT_EQ(
        text->substr(text->rfind('\n') + 1), "2024-03-05 14:02:07 warning Sample Plugin: line 599 (key value, k2 v2)");
    EXPECT_TRUE(kit_test::text_starting(s.screen.run(), "All 600")) << "the counts take every line";

    // Newest at the top of the list.
    gui::FullOutput const& out = s.screen.run();
    auto first = kit_test::text_starting(out, "line 599");
    auto last = kit_test::text_starting(out, "line 598");
    ASSERT_TRUE(first && last);
    EXPECT_LT(first->pos.y, last->pos.y);
    EXPECT_FALSE(kit_test::text_starting(out, "line 99"));
}

TEST(LogsPage, LineTexts)
{
    // There is no LogsScreen in this test, so it pins the zone itself.
    FixedZone zone;
    page_test::PageScreen screen;
    Entry own = entry("saved", 2);
    EXPECT_EQ(lp::line_text(screen.env, own), "2024-03-05 14:02:07 info wendle: saved") << "no fields, no note";
    // No installed plugin has this id, so the id stands where the name would.
    Entry traced = entry("deep", 4, "zed.other", { { "a", "1" } });
    EXPECT_EQ(lp::line_text(screen.env, traced), "2024-03-05 14:02:07 trace zed.other: deep (a 1)");
    // An empty value keeps the space after its key, which is why there is one before the closing
    // bracket.
    EXPECT_EQ(lp::detail(entry("x", 2, std::nullopt, { { "a", "1" }, { "b", "" } })), " (a 1, b )");

    // An unread manifest is passed over; a read one names the plugin, even with an empty name.
    std::vector<wendle_plugin::installed::Installed> list;
    list.push_back({ "/plugins/broken", tl::unexpected(std::vector<std::string> { "bad" }), std::nullopt });
    list.push_back(installed("acme.sample", "Sample Plugin"));
    list.back().manifest->name.clear();
    screen.env.installed = list;
    // The empty text is the manifest's own name. Falling back to the id whenever the name is empty
    // would give "acme.sample" here.
    EXPECT_EQ(lp::name_of(screen.env, "acme.sample"), "");
    // The folder is called broken, but its manifest was not read, so nothing matches and the id
    // comes back as it was asked for.
    EXPECT_EQ(lp::name_of(screen.env, "broken"), "broken");
}

TEST(LogsPage, EmptyNotesAndTheRepaint)
{
    LogsScreen s;
    gui::FullOutput const& out = s.screen.run();
    EXPECT_TRUE(kit_test::text_starting(out, "Nothing recorded yet."));
    // Nothing tells the page about a new line while it is idle, so it has to ask for its next
    // frame itself, within a second.
    EXPECT_LE(out.repaint_delay, 1.0) << "new lines appear while the page shows";
    EXPECT_EQ(s.copied(), std::nullopt) << "nothing to copy";
    s.type("   ");
    EXPECT_TRUE(s.screen.shown("Nothing recorded yet.")) << "spaces alone are no filter";
    // With a line in the journal the empty list must blame the filter. The first note is only for
    // a journal that holds nothing.
    s.journal.push(entry("saved", 2));
    s.type("zzz");
    EXPECT_TRUE(s.screen.shown("No lines match."));
    EXPECT_EQ(s.copied(), std::nullopt);
}

TEST(LogsPage, TheChosenSourceFollowsItsPlugin)
{
    LogsScreen s;
    s.fill();
    s.journal.push(entry("alpha line", 2, "aaa.first"));
    s.screen.pick(gui::id::make("logs-source"), "zed.other");
    EXPECT_EQ(s.messages(), Messages { "other says hi" });
    // The first plugin's lines leave: the list moves up, the choice stays with zed.other.
    s.journal.forget("aaa.first");
    // The choice is held by the plugin, not by its place in the list, so a source that leaves from
    // above it doesn't shift it to a neighbour.
    EXPECT_EQ(s.messages(), Messages { "other says hi" });
    // Its own lines leave: back to every source rather than another plugin's.
    s.journal.forget("zed.other");
    // Nine lines less the two forgotten ones are seven, the count over every source. Had the
    // choice slipped to Sample Plugin, the button would read "All 2".
    EXPECT_TRUE(s.screen.shown("All 7"));
}

TEST(LogsPage, OpenedWithAnItem)
{
    LogsScreen s;
    s.fill();
    // Sets a level and a search that would hide both of the plugin's lines, so the expected
    // messages can only appear if opening with an item clears the two filters.
    s.click_text("Errors");
    s.type("disk");
    s.page.open_item("acme.sample");
    EXPECT_EQ(s.messages(), (Messages { "sample failed", "sample warned" })) << "all levels, no filter text";

    // A plugin without lines: the filters are cleared but the source stays.
    s.page.open_item("gone.plugin");
    // The source is still acme.sample from the call before, as an id without lines is no source to
    // choose.
    EXPECT_EQ(s.messages(), (Messages { "sample failed", "sample warned" }));

    // "performance" shows the performance view only in developer mode.
    s.page.open_item("performance");
    EXPECT_TRUE(s.screen.shown("Filter lines"));
    // The view isn't asked for again: the earlier request is remembered and takes effect in the
    // first frame drawn in developer mode.
    s.screen.env.developer = true;
    EXPECT_FALSE(s.screen.shown("Filter lines"));
    s.click_text("Log");
    EXPECT_TRUE(s.screen.shown("Filter lines"));
}

TEST(LogsPage, ARowClickExpandsOneRowAtATime)
{
    LogsScreen s;
    s.journal.push(entry("first", 2, std::nullopt, { { "field", "shown when open" } }));
    s.journal.push(entry("second", 2, std::nullopt, { { "other", "also hidden" } }));
    // The fields of a row are not painted while it is folded, so finding a key's text tells that
    // the row is open.
    EXPECT_FALSE(s.screen.shown("field"));
    s.click_text("first");
    EXPECT_TRUE(s.screen.shown("field"));
    s.click_text("second");
    EXPECT_TRUE(s.screen.shown("other"));
    EXPECT_FALSE(s.screen.shown("field")) << "only one row open";
    s.click_text("second");
    EXPECT_FALSE(s.screen.shown("other")) << "clicked again, it folds";
}

TEST(LogsPage, DetailAndFolderRows)
{
    LogsScreen s;
    s.click_text("Debug");
    EXPECT_EQ(s.screen.settings.log_detail, wendle_ui::settings::LogDetail::Debug);
    // The page writes the setting itself and answers with Changed, so whoever runs it knows there
    // is something to act on.
    EXPECT_EQ(s.screen.actions, (page_test::Actions { sa::Changed {} }));
    s.click_text("Open");
    // Only the last click's action is here: the screen doesn't gather actions over clicks, unlike
    // a list that each frame adds to.
    EXPECT_EQ(s.screen.actions, (page_test::Actions { sa::OpenLogsFolder {} }));
}

} // namespace logs_page_tests

namespace logs_page_tests {

TEST(PerformanceView, NumberTexts)
{
    struct Ms {
        double ms;
        char const* text;
    };
    // Below 10 ms there are two decimals, from 10 on there is one. The pair 9.994 and 10.0 stands
    // on either side of the change.
    for (Ms const c :
        { Ms { 9.994, "9.99 ms" }, Ms { 10.0, "10.0 ms" }, Ms { 0.0, "0.00 ms" }, Ms { 123.45, "123.5 ms" } })
        EXPECT_EQ(lp::ms_text(c.ms), c.text) << c.ms;
    struct Bytes {
        std::uint64_t bytes;
        char const* text;
    };
    // Bytes and KB are printed in their shortest exact form, so 1,048,575 / 1024 gives all ten
    // decimals, while MB gets exactly one. The unit changes at 1024 and at 1,048,576.
    for (Bytes const c : { Bytes { 1023, "1023 B" }, Bytes { 1024, "1 KB" }, Bytes { 1536, "1.5 KB" },
             Bytes { 1'048'575, "1023.9990234375 KB" }, Bytes { 1'048'576, "1.0 MB" }, Bytes { 0, "0 B" } })
        EXPECT_EQ(lp::bytes_text(c.bytes), c.text) << c.bytes;
    struct Count {
        double count;
        char const* text;
    };
    // Below a thousand the number is printed as short as it goes, above that with one decimal. The
    // unit is picked before rounding: 999,999 is under a million, so it is 999.999 thousand and
    // reads 1000.0k, not 1.0M.
    for (Count const c : { Count { 999.5, "999.5" }, Count { 1000, "1.0k" }, Count { 2'500'000, "2.5M" },
             Count { 12, "12" }, Count { 999'999, "1000.0k" } })
        EXPECT_EQ(lp::allocs_text(c.count), c.text) << c.count;
}

TEST(PerformanceView, NumberTextsAgreeWithPython)
{
    // A fixed seed, so a failing value comes up again on the next run.
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> spread(0.001, 999.0);
    std::vector<double> values;
    for (int i = 0; i < 200; ++i)
        values.push_back(spread(random));
    wendle_test::TempDir dir;
    {
        // The braces close the stream, and with it flush the file, before python opens it.
        std::ofstream out(dir / "values.txt");
        // Hexadecimal floats carry the exact bits, and `float.fromhex` reads them back unchanged.
        // A rounded decimal could make the two sides format different numbers.
        for (double v : values)
            out << fmt::format("{:a}\n", v);
    }
    std::string const command = "python3 -c \"import sys\nfor l in open(sys.argv[1]):\n x=float.fromhex(l.strip())\n "
                                "print(format(x, '.1f'), repr(x))\" "
        + (dir / "values.txt").string() + " 2>/dev/null";
    // `popen` starts a shell, so it succeeds even where python3 is absent. That shows only in the
    // exit status from `pclose`.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::pair<std::string, std::string>> python;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        std::size_t space = text.find(' ');
        if (space == std::string::npos)
            continue;
        // Cuts at the space and drops the line break: "12.3 12.34\n" has 11 characters with the
        // space at 4, so the second part is 11 - 4 - 2 = 5 characters long.
        python.emplace_back(text.substr(0, space), text.substr(space + 1, text.size() - space - 2));
    }
    // A failed run or any number of answers other than 200 counts as python3 missing, because the
    // loop below reads `python[i]` for every value.
    if (pclose(pipe) != 0 || python.size() != values.size())
        WENDLE_MISSING("python3", "package python3 (scripts/setup)");
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Smaller values are printed with two decimals and can't be compared with python's one.
        if (values[i] >= 10.0) {
            EXPECT_EQ(lp::ms_text(values[i]), python[i].first + " ms") << python[i].second;
        }
        // All values are below 999, so none reaches the k form. `repr` gives the shortest decimal
        // that reads back as the same double.
        EXPECT_EQ(lp::allocs_text(values[i]), python[i].second) << "shortest, as repr";
    }
}

TEST(PerformanceView, PartAndScriptLines)
{
    EXPECT_EQ(lp::part_line({ "tick", 1, 3.0, 3.0 }), "once · 3.0 ms in all · at most 3.0 ms");
    // 4.25 is exact in binary and lies halfway, so it goes to the even digit and reads 4.2, not
    // 4.3. The 1.25 of the slowest call below becomes 1.2 in the same way.
    EXPECT_EQ(lp::part_line({ "tick", 2, 4.25, 3.0 }), "2 times · 4.2 ms in all · at most 3.0 ms");
    // Only a count of one is put as "once"; zero keeps the plural.
    EXPECT_EQ(lp::part_line({ "tick", 0, 0, 0 }), "0 times · 0.0 ms in all · at most 0.0 ms");
    wendle_perf::ScriptTime time;
    time.calls = 12;
    time.total_ms = 4.56;
    time.allocations = 999'999;
    EXPECT_EQ(lp::script_line(time), "12 calls · 4.6 ms · 1000.0k allocs");
    time.allocations = 1'000'000;
    // The slowest call is optional, and its part of the line is left out with its separator when
    // there is none.
    time.slowest = std::pair { std::string("render"), 1.25 };
    EXPECT_EQ(lp::script_line(time), "12 calls · 4.6 ms · 1.0M allocs · slowest render 1.2 ms");
    time.allocations = 999;
    time.slowest.reset();
    EXPECT_EQ(lp::script_line(time), "12 calls · 4.6 ms · 999 allocs");
}

TEST(PerformanceView, EveryPartName)
{
    std::pair<char const*, char const*> const names[] = {
        { "autosave", "Autosave" },
        { "shortcuts", "Shortcuts" },
        { "attachments", "Attachments" },
        { "show_status", "Status bar" },
        { "show_sidebar", "Sidebar" },
        { "show_editors", "Editors" },
        { "show_palette", "Quick switcher" },
        { "show_settings", "Settings" },
        { "show_overlays", "Dialogs and menus" },
        { "show_tab_strips", "Tab strips" },
        { "show_side_panel", "Side panel" },
        { "settings page", "A settings page" },
        { "settings: drawn", "Settings: drawn" },
        { "settings: what it was asked", "Settings: doing what was asked" },
        { "open_settings", "Opening Settings" },
        { "open_settings: looks", "Opening Settings: themes and icons" },
        { "open_settings: pages", "Opening Settings: plugins' pages" },
        { "open_settings: plugins", "Opening Settings: plugins" },
        { "pump_scripts", "Plugins' messages" },
        { "refresh_corpus", "Search index" },
        { "keep_look_current", "Theme and icons" },
        { "on_focus_change", "Coming back to the window" },
        { "focus: look", "Coming back: themes and icons" },
        { "focus: rescan", "Coming back: rescanning the vault" },
        { "focus: settings lists", "Coming back: Settings' lists" },
        { "rescan: folders", "Rescan: walking the folders" },
        { "rescan: taken in", "Rescan: taking in what its thread read" },
        { "rescan: index file", "Rescan: saving the tag index" },
        { "rescan: tags", "Rescan: tags" },
        { "rescan: links", "Rescan: links" },
        { "sidebar: notes", "Sidebar: the notes" },
        { "sidebar: tags", "Sidebar: tags" },
        { "sidebar: plugins' sections", "Sidebar: plugins' sections" },
        { "editor: painted", "Editor: painting" },
        { "editor: parse", "Editor: reading the note's markdown" },
        { "editor: parse: markdown", "Editor: parsing the markdown" },
        { "editor: parse: code blocks", "Editor: finding code blocks" },
        { "editor: parse: diagrams", "Editor: finding diagrams" },
        { "editor: lines laid out", "Editor: laying out the lines in sight" },
        { "editor: word count", "Editor: counting words" },
        { "editor: find", "Editor: finding in the note" },
        { "editor: link peek", "Editor: link previews" },
        { "editor: scrollbar", "Editor: scrollbar and minimap" },
    };
    // Guards the table itself: a row added or lost has to be matched by a change to this number.
    ASSERT_EQ(std::size(names), 43u);
    for (auto const& [name, label] : names)
        EXPECT_EQ(lp::part_name(name), label) << name;
    // Names must match to the letter, case and trailing space included. Any other name comes back
    // unchanged, so a part without a label still shows under its own name.
    for (char const* kept : { "check_disk", "Autosave", "autosave ", "" })
        EXPECT_EQ(lp::part_name(kept), kept);
}

// A Logs page in developer mode whose figures come from the test. The function given to the page
// counts its calls in `taken` and hands out `figures`, both declared before the page, so a test
// can change the figures between frames and see when they are fetched.
struct PerfScreen {
    Journal journal;
    int taken = 0;
    wendle_perf::Summary figures;
    lp::LogsPage page { journal, [this](double) {
                           ++taken;
                           return figures;
                       } };
    page_test::PageScreen screen;
    float width = 700.0f;

    PerfScreen()
    {
        screen.env.developer = true;
        screen.body = [this](gui::Ui& ui, page_test::sp::PageContext& context) {
            // Set in every frame, so a test may change `width` before it runs one. The default of
            // 700 is wide enough for two columns.
            ui.set_width(width);
            page.show(ui, context);
        };
    }
};

TEST(PerformanceView, FiguresAreTakenTwiceASecondAtMostAndOnlyWhileShown)
{
    PerfScreen p;
    for (int i = 0; i < 5; ++i)
        p.screen.run();
    EXPECT_EQ(p.taken, 0) << "the log view takes no figures";
    p.page.open_item("performance");
    p.screen.run();
    EXPECT_EQ(p.taken, 1);
    // Changes what the next fetch would return. As long as 77 isn't on the page, the page still
    // draws the figures it took first.
    p.figures.frames = 77;
    for (int i = 0; i < 8; ++i)
        p.screen.run(); // 0.05 s apart
    EXPECT_EQ(p.taken, 1) << "0.45 s later, still the first figures";
    EXPECT_FALSE(p.screen.shown("THIS SESSION, 77 FRAMES"));
    // `shown` draws a frame as well, so the check above was the ninth since the first figures and
    // this is the tenth: 10 times 0.05 s is the half second after which new ones are due.
    p.screen.run();
    EXPECT_TRUE(p.screen.shown("THIS SESSION, 77 FRAMES"));
    EXPECT_EQ(p.taken, 2);
    // The view must ask to be drawn again within half a second, or the figures would stand still
    // while nobody touches the window.
    EXPECT_LE(p.screen.run().repaint_delay, 0.5);
}

TEST(PerformanceView, ColumnsStackBelowSixHundredTwenty)
{
    // One width on either side of the limit: 619 stacks the columns, 620 still puts them next to
    // each other.
    for (float const width : { 619.0f, 620.0f }) {
        PerfScreen p;
        p.width = width;
        p.page.open_item("performance");
        gui::FullOutput const& out = p.screen.run();
        auto left = kit_test::text_starting(out, "THE LAST MINUTE");
        auto right = kit_test::text_starting(out, "STARTING");
        ASSERT_TRUE(left && right);
        if (width < 620.0f)
            EXPECT_GT(right->pos.y, left->pos.y + 100.0f) << "stacked";
        else
            EXPECT_GT(right->pos.x, left->pos.x + 200.0f) << "side by side";
        // The figures are a fresh Summary with nothing recorded, so each of these cards has to
        // show its empty text, in both layouts.
        EXPECT_TRUE(kit_test::text_starting(out, "Nothing timed yet"));
        EXPECT_TRUE(kit_test::text_starting(out, "No plugin's script is running"));
        EXPECT_TRUE(kit_test::text_starting(out, "Nothing: it's been idle"));
    }
}

TEST(PerformanceView, TheGpuLineGivesTheTexturesCountAndBytes)
{
    PerfScreen p;
    p.page.open_item("performance");
    // The textures are counted after a first frame, by which time the font atlas has been loaded.
    p.screen.run();
    gui::TextureManager const& textures = p.screen.frames.ctx().tex_manager();
    // The value of the GPU card's first line, on the row of its title.
    auto held = [&](std::size_t count) -> std::optional<std::string> {
        // Draws a new frame and looks for the title with the given count. No such title gives
        // none, which equals no byte text, so a wrong count fails the comparison as surely as a
        // wrong sum.
        gui::FullOutput const& out = p.screen.run();
        auto title = kit_test::text_starting(out, fmt::format("{} textures held", count));
        if (!title)
            return std::nullopt;
        float const middle = kit_test::text_rect(*title).center().y;
        for (auto const& text : kit_test::texts_of(out)) {
            gui::Rect const r = kit_test::text_rect(text);
            // The value is the text that starts to the right of the title and crosses its middle
            // height. Comparing heights this way still works if the two have different font sizes.
            if (r.min.x > kit_test::text_rect(*title).max.x && r.min.y < middle && r.max.y > middle)
                return text.galley->job.text;
        }
        return std::string();
    };
    std::size_t const count = textures.count();
    std::size_t const bytes = textures.bytes();
    EXPECT_GT(bytes, 0u) << "the font atlas is held";
    EXPECT_EQ(held(count), lp::bytes_text(bytes));

    // 300 by 200 pixels at four bytes each add 240,000 bytes and one texture to what was held
    // before.
    std::optional<gui::TextureHandle> picture
        = p.screen.frames.ctx().load_texture_handle("picture", gui::ColorImage(300, 200));
    EXPECT_EQ(held(count + 1), lp::bytes_text(bytes + 300 * 200 * 4));
    // Dropping the only handle frees the texture, and both the count and the sum must be back
    // where they were in the next frame.
    picture.reset();
    EXPECT_EQ(held(count), lp::bytes_text(bytes)) << "a freed texture leaves the sum";
}

} // namespace logs_page_tests
