/*
 * Starts the application object without a window under different launches, session files, settings
 * and device ids, and checks the state it comes up in. `Built` does each start: it keeps the lines
 * the start reports through a callback, picks its own timings out of a record the whole process
 * shares, and hands out the finished app. `Home` supplies the folders, so whatever the start is to
 * read must be written there before a `Built` is made. The checks then compare the order of the
 * numbered steps, the app's first values and the files left on disk. Only the test of the device
 * id's hash does without an app.
 */
#include "wendle_app/app.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "wendle_app/start.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_ui/graph.hpp"
#include "wendle_ui/images/decode.hpp"

namespace app_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
namespace fs = std::filesystem;

// Reads the bytes as they are, line feeds included. A file that can't be opened reads as empty,
// which no device id equals, so a missing file fails the comparison as well.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the object headless and hears every step and seam.
struct Built {
    gui::headless::Headless headless { { 800, 600 } };
    std::vector<std::string> heard;
    std::vector<std::string> timings;
    // Declared last and so destroyed first, while the headless context and the list its callback
    // writes to are still there.
    std::unique_ptr<WendleApp> app;

    Built(Launch launch, bool config)
    {
        // The record goes on growing over all the starts in this process, so only the entries from
        // this position on belong to this one.
        std::size_t const before = wendle_perf::record().steps.size();
        // The callback holds `this`. The unique_ptr member and the written destructor leave
        // `Built` neither copyable nor movable, so the pointer stays right.
        app = WendleApp::new_in(headless.ctx(), std::move(launch), false, config,
            [this](std::string_view what) { heard.emplace_back(what); });
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        auto const& steps = wendle_perf::record().steps;
        for (std::size_t i = before; i < steps.size(); ++i)
            timings.emplace_back(steps[i].label.text());
    }
    ~Built()
    {
        // Sample vaults are made afresh for every preview: leave none behind.
        if (app && app->harness().preview && app->vault_path()) {
            // A sample vault lies inside a folder of its own, so the parent is what goes. The
            // check of its name keeps `remove_all` away from other parents, such as the home
            // folder around Notes when a preview opens the usual vault.
            fs::path const folder = app->vault_path()->parent_path();
            if (folder.filename().string().starts_with("wendle-preview-"))
                fs::remove_all(folder);
        }
    }

    // The lines heard between two steps (by their numbers).
    std::vector<std::string> between(int from, int to) const
    {
        auto at = [&](int n) {
            // The space matters: "2" alone would also match "20 recorded set wendle up", while "2
            // " finds only "2 board painter".
            std::string const prefix = std::to_string(n) + " ";
            return std::ranges::find_if(heard, [&](std::string const& h) { return h.starts_with(prefix); });
        };
        auto begin = at(from), end = at(to);
        // An absent step gives a line no test expects, not an empty list, which would pass where
        // nothing is expected between two steps.
        if (begin == heard.end() || end == heard.end())
            return { "missing step" };
        // Both step lines are left out, so steps that follow each other directly give an empty
        // list. `from` has to be the earlier of the two.
        return { begin + 1, end };
    }
};

Preview screen(Preview::Kind kind, std::optional<std::string> text = std::nullopt)
{
    Preview p;
    p.kind = kind;
    p.text = std::move(text);
    return p;
}

// Starts the app three times on one home: without the configuration folder, with it after an
// update, and with no vault to be found.
TEST(NewIn, TakesItsStepsInOrderAndTimesThem)
{
    Home home;
    std::string const notes = (home.path() / "Notes").string();
    std::vector<std::string> const steps_with_vault { "1 take the instant", "2 board painter", "3 watchdog",
        "4 dark theme", "5 remember faces", "6 install fonts", "7 read session", "8 members",
        "9 panel width and vaults", "10 device id", "11 process-wide settings", "12 look and fonts", "apply_look",
        "publish theme.changed", "follow_fonts", "13 paint counter", "14 commands and the graph", "15 sidebar",
        "16 harness flags", "17 developer mode", "18 start choice", "19 session tabs", "20 recorded set wendle up",
        "21 open the vault", "set_vault " + notes, "23 read plugins", "24 start plugins", "load_plugin_looks",
        "plugins_on", "25 app.ready", "publish app.ready", "26 preview", "27 release notes", "28 done" };
    {
        Built built({}, false);
        // What opening the vault itself hears is checked with the vaults.
        std::vector<std::string> outside_opening;
        bool opening = false;
        // The "set_vault" line itself is kept, as the flag is set and the line still pushed; what
        // follows is skipped until "23 " clears the flag.
        for (std::string const& line : built.heard) {
            if (line.starts_with("set_vault "))
                opening = true;
            else if (line.starts_with("23 "))
                opening = false;
            else if (opening)
                continue;
            outside_opening.push_back(line);
        }
        EXPECT_EQ(outside_opening, steps_with_vault);
        EXPECT_EQ(built.timings,
            (std::vector<std::string> { "set wendle up", "open the vault", "read plugins", "start plugins" }));
        EXPECT_EQ(built.app->vault_path(), fs::path(notes));
    }
    {
        // With the configuration folder plugins are read; after an update the
        // release notes open.
        Launch after_update;
        // That a value is set is what brings up the release notes; the number isn't checked here.
        after_update.after_update = 77;
        Built built(after_update, true);
        // In the list above, step 24 comes straight after 23, because without the configuration
        // folder no plugins are loaded.
        EXPECT_EQ(built.between(23, 24), std::vector<std::string> { "load_plugins" });
        EXPECT_EQ(built.between(27, 28),
            (std::vector<std::string> { "show_release_notes", "open Release notes.md", "save_session" }));
    }
    {
        // No vault can be chosen: nothing opened, "open the vault" not timed.
        unsetenv("HOME");
        // HOME stays unset for the rest of the test, so this block comes last. Not even "21 open
        // the vault" is heard between steps 20 and 23.
        Built built({}, false);
        EXPECT_EQ(built.between(20, 23), std::vector<std::string> {});
        EXPECT_EQ(built.timings, (std::vector<std::string> { "set wendle up", "read plugins", "start plugins" }));
        EXPECT_FALSE(built.app->vault_path());
    }
}

TEST(NewIn, StartsItsPartsAtTheirFirstValues)
{
    Home home;
    struct Case {
        std::string name;
        bool config;
        bool preview;
        bool after_update;
        bool keeps_files;
        bool release_notes;
    };
    // Files are kept only with the configuration folder and outside a preview, and the release
    // notes follow the same rule on top of an update: the last row has both the folder and an
    // update, yet shows and keeps nothing.
    Case const cases[] = {
        { "config", true, false, false, true, false },
        { "config, after an update", true, false, true, true, true },
        { "no config", false, false, false, false, false },
        { "preview after an update", true, true, true, false, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch;
        // A screen that opens the usual vault, as the others do.
        if (c.preview)
            launch.preview = screen(Preview::Kind::Notices);
        if (c.after_update)
            launch.after_update = 4;
        // Asked for in every case, but `harness().trust` is expected only in the preview: an
        // ordinary start ignores it.
        launch.trust = true;
        Built built(launch, c.config);
        WendleApp const& app = *built.app;
        EXPECT_EQ(app.harness().keeps_files, c.keeps_files);
        EXPECT_EQ(app.harness().preview, c.preview);
        EXPECT_EQ(app.harness().trust, c.preview);
        EXPECT_FALSE(app.harness().recorder);
        EXPECT_EQ(app.config_dir().has_value(), c.config);
        // Counts lines equal to the whole text, so the notes must open exactly once or not at all.
        EXPECT_EQ(std::ranges::count(built.heard, "show_release_notes"), c.release_notes ? 1 : 0);
        // Nothing has been indexed yet, so the search begins stale, with none of its other flags
        // set.
        EXPECT_TRUE(app.search().stale);
        EXPECT_FALSE(app.search().ready || app.search().wanted || app.search().filled_once || app.refreshing());
        EXPECT_FALSE(app.sealing().opening || app.sealing().relock || app.sealing().pending || app.sealing().keep_key);
        EXPECT_FALSE(app.noticing().rescanning || app.noticing().watching || app.noticing().watched);
        EXPECT_TRUE(app.plugins().started);
        EXPECT_EQ(app.theme().name, wendle_ui::theme::Theme::dark().name);
        EXPECT_TRUE(wendle_ui::images::BOARD_SVG.is_set());
    }
}

TEST(NewIn, TakesTheSessionsSizesAndVaults)
{
    struct Case {
        std::string name;
        std::optional<float> sidebar;
        std::optional<float> panel;
        std::optional<bool> visible;
        float sidebar_width;
        float panel_width;
        bool shown;
    };
    // Widths are held to a range: the sidebar to 180 to 480 and the panel to 240 to 560, so 100
    // becomes 180 and 240, and 900 becomes 480 and 560. 300.5 passes unrounded. With nothing
    // stored they are 260 and 340, and the sidebar shows.
    Case const cases[] = {
        { "narrow", 100.0f, 100.0f, false, 180.0f, 240.0f, false },
        { "wide", 900.0f, 900.0f, true, 480.0f, 560.0f, true },
        { "within", 300.5f, 400.0f, std::nullopt, 300.5f, 400.0f, true },
        { "none", std::nullopt, std::nullopt, std::nullopt, 260.0f, 340.0f, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        wendle_ui::config::Session session;
        session.sidebar_width = c.sidebar;
        session.panel_width = c.panel;
        session.sidebar_visible = c.visible;
        session.sidebar_collapsed = { "tags", "favourites" };
        // Opening the start vault puts it first and forgets what's gone.
        fs::create_directories(home.path() / "first");
        fs::create_directories(home.path() / "middle");
        // Three go in and three come out: Notes, opened at the start, goes to the front, "/z/gone"
        // is dropped, and first and middle keep their order.
        session.recent_vaults = { (home.path() / "first").string(), "/z/gone", (home.path() / "middle").string() };
        home.write(".config/wendle/session", session.to_text());
        Built built({}, true);
        WendleApp const& app = *built.app;
        EXPECT_EQ(app.sidebar().width, c.sidebar_width);
        EXPECT_EQ(app.panel_width(), c.panel_width);
        EXPECT_EQ(app.sidebar().shown, c.shown);
        EXPECT_EQ(app.sidebar().closed_sections, (std::set<std::string> { "favourites", "tags" }));
        EXPECT_EQ(app.recent_vaults(),
            (std::vector<std::string> {
                (home.path() / "Notes").string(), session.recent_vaults[0], session.recent_vaults[2] }));
    }
    // Without the configuration folder the session is not read.
    Home home;
    wendle_ui::config::Session session;
    session.sidebar_width = 400.0f;
    home.write(".config/wendle/session", session.to_text());
    // 260 is the width used when none is stored; 400 here would mean the session had been read
    // after all.
    EXPECT_EQ(Built({}, false).app->sidebar().width, 260.0f);
}

// An id is kept when 16 hexadecimal digits are left after trimming the blanks around them;
// otherwise a new one is made, and written unless this is a preview.
TEST(NewIn, KeepsOrMakesTheDeviceId)
{
    // Only for ids made afresh, which are in lower case. A kept id may have capitals and is
    // compared with its own text instead.
    std::regex const fresh("[0-9a-f]{16}");
    struct Case {
        std::string name;
        std::optional<std::string> file;
        bool preview;
        std::optional<std::string> kept; // the id used as it was
        bool written;
    };
    Case const cases[] = {
        { "upper case with a line feed", "ABCDEF0123456789\n", false, "ABCDEF0123456789", false },
        { "blank around", "  0123456789abcdef \t\n", false, "0123456789abcdef", false },
        { "15 digits", "0123456789abcde", false, std::nullopt, true },
        { "17 digits", "0123456789abcdef0", false, std::nullopt, true },
        { "another character", "0123456789abcdeg", false, std::nullopt, true },
        { "missing", std::nullopt, false, std::nullopt, true },
        // A preview leaves the configuration folder alone, with an id all the same.
        { "missing, preview", std::nullopt, true, std::nullopt, false },
        { "bad, preview", "nope", true, std::nullopt, false },
        { "good, preview", "ABCDEF0123456789", true, "ABCDEF0123456789", false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        if (c.file)
            home.write(".config/wendle/device", *c.file);
        Launch launch;
        // A screen that opens the usual vault, as the others do.
        if (c.preview)
            launch.preview = screen(Preview::Kind::Notices);
        Built built(launch, true);
        std::string const id = built.app->device_id();
        fs::path const file = home.config() / "device";
        if (c.kept) {
            EXPECT_EQ(id, *c.kept);
        } else {
            EXPECT_TRUE(std::regex_match(id, fresh)) << id;
        }
        if (c.written) {
            // The file holds the id and nothing else, without a line feed at the end.
            EXPECT_EQ(read_file(file), id);
        } else if (c.file) {
            // The file stays as it was to the byte: "  0123456789abcdef \t\n" is trimmed for use
            // but not rewritten.
            EXPECT_EQ(read_file(file), *c.file);
        } else {
            // A preview still has an id, but must not create the file for it.
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// Builds the expected id by hand from fixed inputs. A change in the order or the width of what is
// hashed gives another id and fails here.
TEST(DeviceId, IsAHashOfTheMomentThePidAndTheFolder)
{
    using namespace std::chrono;
    system_clock::time_point const at { seconds(1'700'000'000) + nanoseconds(123'456'789) };
    wendle_shared::hash::SipHash13 hash;
    // Whole seconds, the nanoseconds left over, the process id, then a 1 to say that a folder
    // follows, and the folder itself.
    hash.write_u64(1'700'000'000).write_u32(123'456'789).write_u32(4242).write_u64(1).write("/home/u/.config/wendle");
    // Sixteen digits and the closing null. The format pads with zeros, so a small hash still gives
    // sixteen digits.
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(hash.finish()));
    EXPECT_EQ(app::make_device_id(at, 4242, fs::path("/home/u/.config/wendle")), expected);
    // Without a folder only the flag goes in.
    wendle_shared::hash::SipHash13 bare;
    bare.write_u64(1'700'000'000).write_u32(123'456'789).write_u32(4242).write_u64(0);
    std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(bare.finish()));
    EXPECT_EQ(app::make_device_id(at, 4242, std::nullopt), expected);
}

TEST(NewIn, RegistersItsCommandsAndTheGraph)
{
    Home home;
    struct Case {
        std::string name;
        bool dev;
        bool setting;
        bool developer;
    };
    // Either the launch or the setting turns developer mode on, while `harness().dev` follows the
    // launch alone.
    Case const cases[] = {
        { "both off", false, false, false },
        { "the launch", true, false, true },
        { "the setting", false, true, true },
        { "both", true, true, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        wendle_ui::settings::Settings settings;
        settings.developer = c.setting;
        // Saved before the start, which is when the settings are read.
        ASSERT_TRUE(settings.save_in(home.config()));
        Launch launch;
        launch.dev = c.dev;
        Built built(launch, true);
        auto const& specs = built.app->registries().commands.specs();
        std::vector<std::array<std::string, 3>> tail;
        // Looks only at the end of the list, where the canvas, drawing and graph commands come
        // last, with one more after them in developer mode. A command registered later than these
        // would shift the window and fail the comparison.
        for (auto it = specs.end() - (c.developer ? 4 : 3); it != specs.end(); ++it)
            tail.push_back({ it->id, it->category, it->title });
        std::vector<std::array<std::string, 3>> expected { { "board.new", "Canvas", "New canvas" },
            { "drawing.new", "Drawing", "New drawing" }, { "view.open.wendle.graph", "Open", "Graph" } };
        // Developer mode comes after the built-in registrations.
        if (c.developer) {
            expected.push_back({ "dev.frame-timings", "Developer", "Show frame timings" });
            // This switch belongs to the process and not to one app, and is checked only in the
            // cases that turn it on.
            EXPECT_TRUE(wendle_perf::DEV.load());
        }
        EXPECT_EQ(tail, expected);
        EXPECT_EQ(built.app->registries().commands.get("dev.frame-timings") != nullptr, c.developer);
        EXPECT_EQ(built.app->harness().developer, c.developer);
        EXPECT_EQ(built.app->harness().dev, c.dev);

        auto const& kinds = built.app->registries().views.kinds();
        ASSERT_EQ(kinds.size(), 1u);
        EXPECT_EQ(kinds[0].id, "wendle.graph");
        EXPECT_EQ(kinds[0].title, "Graph");
        // A view made from a stored state has to give the same text back, the empty one included,
        // or it would change between one store and the next.
        for (std::string_view state : { "", "around:2" })
            EXPECT_EQ(kinds[0].make(state)->state(), state);
    }
}

TEST(NewIn, QuietNoticesDropWhatWasQueued)
{
    // The preview of the notices queues four. Quiet leaves them among the kept ones but shows
    // none.
    for (bool quiet : { false, true }) {
        SCOPED_TRACE(quiet);
        Home home;
        wendle_ui::settings::Settings settings;
        settings.quiet_notices = quiet;
        ASSERT_TRUE(settings.save_in(home.config()));
        Launch launch;
        launch.preview = screen(Preview::Kind::Notices);
        Built built(launch, true);
        // A settings file a preview found is still read.
        wendle_ui::notices::Notices& notices = *built.app->notices();
        EXPECT_EQ(notices.quiet(), quiet);
        notices.update(1.0);
        EXPECT_EQ(notices.kept().size(), 4u);
        EXPECT_EQ(notices.shown().size(), quiet ? 0u : 4u);
        // In the run that wasn't quiet this takes the shown notices from four to none, so turning
        // quiet on also clears what is already up.
        notices.set_quiet(true);
        EXPECT_TRUE(notices.shown().empty());
    }
}

} // namespace app_tests
