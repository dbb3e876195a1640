// The least frame of the window: the sidebar beside the editor area, what
// the application does with the sidebar's requests, and browsing the
// fixture vault with scripted input.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "home.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/frame_steps.hpp"
#include "wendle_app/glue.hpp"
#include "wendle_app/log.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/sidebar/header_action.hpp"
#include "wendle_ui/sidebar/tree.hpp"

namespace frame_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
namespace fs = std::filesystem;
namespace action = wendle_ui::sidebar::action;

// The fixture vault copied into a test home's Notes folder, opened headless.
struct Window {
    // Declaration order matters: `notes` is worked out from `home`, so `home` comes first, and
    // `app` comes after `headless`, so that it is destroyed before the context it was made with.
    Home home;
    fs::path notes = home.path() / "Notes";
    gui::headless::Headless headless { { 1000, 640 } };
    std::unique_ptr<WendleApp> app;
    std::vector<std::string> heard;
    // Seconds given to the window as input time. `frame()` adds 0.5 before stamping, so the first
    // frame runs at 1.5; a test that needs events closer together takes some of that back
    // beforehand.
    double clock = 1.0;
    /// What the platform says of a screen reader, frame after frame.
    bool reading = false;

    // The vault is copied before the application is made, because `new_in` is given no vault path
    // and finds the Notes folder of the test home by itself.
    Window()
    {
        fs::copy(wendle_test::source_path("tests/wendle_app/fixtures/vault"), notes, fs::copy_options::recursive);
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, true);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        // Set only after `new_in` has returned, so `heard` holds nothing from the construction,
        // and a count of "set_vault" entries starts from zero with the vault already open.
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        // `row()` finds rows through the accessibility tree. Without this it would return nullopt
        // for any path, and checks that a row is absent would pass for the wrong reason.
        gui::set_accessibility(headless.ctx(), true);
    }

    // Runs one frame: moves the clock on, builds the raw input, lets the application's input hook
    // see it and then runs `update`. The events all belong to this one frame, so a press and its
    // release need two calls.
    void frame(std::vector<gui::input::Event> events = {})
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += 0.5;
        raw.time = clock;
        raw.viewport.screen_reader = reading;
        // The hook comes before `run`, as the input is moved away there. It gets the same `raw`
        // object, so what it changes is what the frame sees.
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // Gives the centre of a sidebar row as the last frame laid it out, or nullopt if that frame
    // made no accessibility tree or didn't draw the row. At least one frame must have run, and one
    // more after a change that moves rows.
    std::optional<gui::Pos2> row(fs::path const& path)
    {
        auto const& tree = headless.output().accessibility;
        if (!tree)
            return std::nullopt;
        auto const* node = tree->find({ wendle_ui::sidebar::row_id(path).value });
        if (!node)
            return std::nullopt;
        return node->bounds.center();
    }

    // Move, press and release go in as separate frames, and an empty frame follows so that the
    // outcome is drawn before the caller looks. Together they move the clock on by 2 s. A failed
    // assertion here leaves only this helper, not the calling test.
    void click(fs::path const& path)
    {
        auto at = row(path);
        ASSERT_TRUE(at) << path;
        frame({ gui::input::PointerMovedEvent { *at } });
        frame({ gui::input::PointerButtonEvent { *at, gui::input::PointerButton::Primary, true, {} } });
        frame({ gui::input::PointerButtonEvent { *at, gui::input::PointerButton::Primary, false, {} } });
        frame();
    }
};

TEST(AppFrame, OpensTheHomeNotesFolderAndBrowsesIt)
{
    Window w;
    ASSERT_TRUE(w.app->vault_path());
    EXPECT_EQ(*w.app->vault_path(), w.notes);
    w.frame();
    w.frame();
    // Folders first; the folder note and the notes inside closed folders aren't rows.
    EXPECT_TRUE(w.row(w.notes / "Garden") && w.row(w.notes / "Journal") && w.row(w.notes / "Welcome.md"));
    EXPECT_FALSE(w.row(w.notes / "Journal" / "Ideas.md"));
    // Showing the vault opens no note, so there is no front text until a row is clicked.
    EXPECT_FALSE(w.app->front_text());

    // A folder without a folder note only opens.
    w.click(w.notes / "Journal");
    // The click that opened Journal made no tab, which shows that the tab checked next comes from
    // the click on the note alone.
    EXPECT_TRUE(w.app->tab_paths().empty());
    ASSERT_TRUE(w.row(w.notes / "Journal" / "Ideas.md"));

    w.click(w.notes / "Journal" / "Ideas.md");
    ASSERT_EQ(w.app->tab_paths().size(), 1u);
    EXPECT_EQ(w.app->shown_path(), w.notes / "Journal" / "Ideas.md");
    ASSERT_TRUE(w.app->front_text());
    EXPECT_NE(w.app->front_text()->find("A cold frame"), std::string::npos);

    // A folder with a folder note opens and shows it, in place of the passing tab.
    w.click(w.notes / "Garden");
    // Ideas.md was opened by a single click and so was in the passing tab; the list has one entry
    // because Garden.md took that tab over instead of adding a second.
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { w.notes / "Garden" / "Garden.md" }));
    EXPECT_NE(w.app->front_text()->find("This note stands for its folder"), std::string::npos);
    EXPECT_FALSE(w.row(w.notes / "Garden" / "Garden.md"));
    EXPECT_TRUE(w.row(w.notes / "Garden" / "Seeds.md"));
}

TEST(AppFrame, ANoteThatCantBeReadSaysWhichAndWhyInTheBarAndWholeInTheNotifications)
{
    // `told` is the status bar's text, naming the file alone; `whole` is the start of the text
    // kept in the notifications, with the path inside the vault. For a note at the top of the
    // vault the two are the same.
    struct Case {
        char const* name;
        fs::path note;
        char const* told;
        char const* whole;
    };
    Case const cases[] = {
        { "not there", "Gone.md", "Couldn't open Gone.md: No such file or directory",
            "Couldn't open Gone.md: No such file or directory" },
        { "not UTF-8, deep in folders", fs::path("Journal") / "Old letters" / "from the attic" / "Grandmother.md",
            "Couldn't open Grandmother.md: not UTF-8 text",
            "Couldn't open Journal/Old letters/from the attic/Grandmother.md: not UTF-8 text" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        fs::path const note = w.notes / c.note;
        // Having a parent path is what tells the cases apart: "Gone.md" has none and is
        // deliberately not written, while the deep note gets its folders and its content.
        if (c.note.has_parent_path()) {
            fs::create_directories(note.parent_path());
            // The bytes 0xFF and 0xFE can't occur anywhere in UTF-8, so the file exists and can be
            // read but fails to decode. The space after them also ends the hex escape, which would
            // otherwise go on into a following hex digit.
            wendle_test::write_file(note, std::string("Dear \xff\xfe child\n"));
        }
        // A tab open, so that the message is told in the status bar.
        w.app->open_looking(w.notes / "Welcome.md");
        w.frame();
        w.app->open_looking(note);
        w.frame();
        // A failed open adds no tab and doesn't replace the one in front.
        EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { w.notes / "Welcome.md" }));
        ASSERT_TRUE(w.app->toast());
        EXPECT_EQ(w.app->toast()->first, c.told);
        // Read in the bar whole, the reason last, not cut short.
        bool in_bar = false;
        // Goes through what the frame drew rather than the application's state, since the toast's
        // text could be right while the bar shows it cut short. `in_bar` then proves that the text
        // was met at all; without it, no match would pass silently.
        for (auto const& s : w.headless.output().shapes) {
            auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value);
            if (!t || t->galley->job.text != c.told)
                continue;
            in_bar = true;
            EXPECT_FALSE(t->galley->elided);
        }
        EXPECT_TRUE(in_bar);
        // The panel keeps it whole with where the file lies; the bar said it,
        // so no toast of its own is on screen beside it.
        ASSERT_TRUE(w.app->notices());
        auto const& kept = w.app->notices()->kept();
        ASSERT_FALSE(kept.empty());
        // For the first case this reads "Couldn't open Gone.md: No such file or directory. On this
        // computer it is ", then the full path of the note and a full stop.
        EXPECT_EQ(kept.back().notice.text, std::string(c.whole) + ". On this computer it is " + note.string() + ".");
        EXPECT_EQ(kept.back().notice.kind, wendle_ui::notices::Kind::Warning);
        EXPECT_TRUE(w.app->notices()->shown().empty());
    }
}

TEST(AppFrame, CarriesOutTheSidebarsRequests)
{
    Window w;
    w.frame();
    fs::path const seeds = w.notes / "Garden" / "Seeds.md";
    fs::path const ideas = w.notes / "Journal" / "Ideas.md";

    // A look replaces the passing tab unless a tab of its own is asked for;
    // an open note comes forward, and asking for its own tab keeps it.
    w.app->sidebar_action(action::Open { seeds, false });
    // The second look takes the passing tab from Seeds.md, so one tab is left, still passing.
    w.app->sidebar_action(action::Open { ideas, false });
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { ideas }));
    EXPECT_TRUE(w.app->front_tab()->passing);
    // Asked for with a tab of its own, Seeds.md goes in after Ideas.md. Ideas.md is then asked for
    // the same way: it is already open, so its tab keeps its place and merely stops passing, which
    // gives ideas, seeds with ideas in front.
    w.app->sidebar_action(action::Open { seeds, true });
    w.app->sidebar_action(action::Open { ideas, true });
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { ideas, seeds }));
    EXPECT_EQ(w.app->shown_path(), ideas);
    EXPECT_FALSE(w.app->front_tab()->passing);
    // Showing a note also opens the folder it lies in and marks its row to be revealed. No click
    // on Journal has been made in this test.
    EXPECT_TRUE(w.app->sidebar().open_folders.contains(w.notes / "Journal"));
    EXPECT_EQ(w.app->sidebar().reveal, ideas);

    w.app->sidebar_action(action::StartRename { seeds });
    ASSERT_TRUE(w.app->sidebar().rename);
    // The rename field starts with the name without ".md". No frame has run since the request, so
    // the field hasn't been given the focus yet.
    EXPECT_EQ(w.app->sidebar().rename->text, "Seeds");
    EXPECT_FALSE(w.app->sidebar().rename->focus_given);

    // Not built yet: nothing happens, nothing breaks.
    w.app->sidebar_action(action::Trash { seeds });
    EXPECT_TRUE(fs::exists(seeds));

    w.app->sidebar_action(action::SwitchVault { w.notes });
    // Switching to the vault that is already open does nothing. The count covers all that was
    // heard since the window was made, so an earlier "set_vault" for this folder would fail it
    // too.
    EXPECT_EQ(std::ranges::count(w.heard, "set_vault " + w.notes.string()), 0);
    fs::create_directories(w.home.path() / "Other" / "Folder");
    w.app->sidebar_action(action::SwitchVault { w.home.path() / "Other" });
    EXPECT_EQ(w.app->vault_path(), w.home.path() / "Other");
    // The tree is that of the new vault as soon as the action returns, without a frame in between.
    ASSERT_EQ(w.app->tree().size(), 1u);
    EXPECT_EQ(w.app->tree()[0].name, "Folder");
}

TEST(AppFrame, HidingTheSidebarSavesTheSession)
{
    Window w;
    w.frame();
    // These are changed in memory only. No frame runs between here and the load below, so the
    // values read back must have been saved by the hide action itself.
    w.app->sidebar_state().width = 300.0f;
    w.app->sidebar_state().closed_sections.insert("notes");
    w.app->sidebar_action(action::HideSidebar {});
    EXPECT_FALSE(w.app->sidebar().shown);
    wendle_ui::config::Session const session = wendle_ui::config::load();
    EXPECT_EQ(session.sidebar_visible, false);
    EXPECT_EQ(session.sidebar_width, 300.0f);
    EXPECT_EQ(session.sidebar_collapsed, (std::vector<std::string> { "notes" }));

    // The editor area takes the whole window; the shortcut brings the sidebar back.
    w.app->sidebar_state().closed_sections.clear();
    w.frame();
    EXPECT_FALSE(w.row(w.notes / "Garden"));
    gui::Modifiers ctrl;
    // Both flags are set, as for a real Ctrl press where Ctrl is also the platform's command key,
    // so the shortcut matches whichever of the two it looks at.
    ctrl.ctrl = true;
    ctrl.command = true;
    w.frame({ gui::input::KeyEvent { gui::Key::Backslash, true, false, ctrl } });
    w.frame();
    EXPECT_TRUE(w.app->sidebar().shown);
    EXPECT_TRUE(w.row(w.notes / "Garden"));
}

TEST(Sidebar, HiddenItIsNeitherDrawnNorRebuiltAndItsActionsRunBeforeTheStrips)
{
    Window w;
    app::Plugins& plugins = w.app->plugins_mut();
    // Each place stands for one way of reading it. With plugin "p", "header/own/x" becomes section
    // "p/x", "header/own" becomes "own", "header/" becomes the empty section, "drawing-tray" is no
    // header action and is left out, and "header/files" becomes "files". The order of the menus is
    // kept.
    for (std::string_view place : { "header/own/x", "header/own", "header/", "drawing-tray", "header/files" })
        plugins.menus.push_back(app::PluginMenu { "p", "id", "tip", std::string(place) });
    // The menus were pushed straight into the list, so the flag that asks for the header actions
    // to be built again is raised by hand.
    plugins.menus_changed = true;

    w.app->sidebar_state().shown = false;
    w.frame();
    // Tells from the timing record whether the sidebar ran in the last frame. It reads that one
    // frame only, so it must be called before the next.
    auto drawn = [] {
        for (wendle_perf::Part const& part : wendle_perf::record().last->parts) {
            if (part.name.text() == "show_sidebar")
                return true;
        }
        return false;
    };
    EXPECT_FALSE(drawn());
    // While hidden, the sidebar leaves the flag standing, so the change isn't lost: the first
    // frame that shows it again builds the actions and clears the flag.
    EXPECT_TRUE(w.app->plugins().menus_changed);
    EXPECT_TRUE(w.app->plugins().header_actions.empty());

    w.app->sidebar_state().shown = true;
    w.frame();
    EXPECT_TRUE(drawn());
    EXPECT_FALSE(w.app->plugins().menus_changed);
    std::vector<std::string> sections;
    for (wendle_ui::sidebar::HeaderAction const& action : w.app->plugins().header_actions)
        sections.push_back(action.section);
    EXPECT_EQ(sections, (std::vector<std::string> { "p/x", "own", "", "files" }));

    // A double-click on a note asks for two things, done in that order and
    // before the strips are drawn: the note opens, then its rename starts.
    fs::path const welcome = w.notes / "Welcome.md";
    // An optional, so that three outcomes can be told apart: empty if the hook never met a rename
    // at that step, false if the rename was there before the note was shown, true if both were
    // done.
    std::optional<bool> done_before_strips;
    w.app->stand_ins().step_hook = [&](int step) {
        // Looks once, at the first time step 30 of a first pass finds a rename under way. Later
        // passes and frames are ignored, because by then both requests would be done whatever
        // their order.
        if (step == 30 && w.headless.ctx().current_pass_index() == 0 && !done_before_strips && w.app->sidebar().rename)
            done_before_strips = w.app->shown_path() == welcome;
    };
    auto at = w.row(welcome);
    ASSERT_TRUE(at);
    w.frame({ gui::input::PointerMovedEvent { *at } });
    // Press, release, press, release. Taking 0.45 off before `frame()` adds 0.5 leaves 0.05 s
    // between events, so the two presses are 0.1 s apart; at the usual pace they would be 1 s
    // apart.
    for (bool down : { true, false, true, false }) {
        w.clock -= 0.45;
        w.frame({ gui::input::PointerButtonEvent { *at, gui::input::PointerButton::Primary, down, {} } });
    }
    ASSERT_TRUE(w.app->sidebar().rename);
    EXPECT_EQ(w.app->sidebar().rename->path, welcome);
    EXPECT_EQ(done_before_strips, true);
    // The two clicks on the same note leave one tab, not two.
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { welcome }));
}

TEST(Sidebar, KeysAfterAClickOnANoteWalkTheTreeOrReachTheNote)
{
    fs::path const ideas = fs::path("Journal") / "Ideas.md";
    fs::path const day = fs::path("Journal") / "2026-12-01.md";
    // Builds a key press, with or without Ctrl. As in the sidebar shortcut's test, `command` goes
    // along with `ctrl`.
    auto key = [](gui::Key k, bool ctrl = false) {
        gui::Modifiers m;
        m.ctrl = ctrl;
        m.command = ctrl;
        return gui::input::Event { gui::input::KeyEvent { k, true, false, m } };
    };
    auto text = [](std::string t) { return gui::input::Event { gui::input::TextEvent { std::move(t) } }; };
    // `front` and `focused_row` are relative to the vault and checked apart, because the note that
    // is shown and the row that has the tree's focus can differ after an arrow key.
    struct Case {
        char const* name;
        std::vector<gui::input::Event> keys; // one frame each
        fs::path front;
        std::string front_text;
        fs::path focused_row;
    };
    // Read from the fixtures in the source tree, not from the window's copy, so that typing into a
    // note can't change what is expected. It also lets the cases be built before there is a
    // window.
    std::string const ideas_text
        = wendle_test::read_file(wendle_test::source_path("tests/wendle_app/fixtures/vault") / "Journal" / "Ideas.md");
    std::string const day_text = wendle_test::read_file(
        wendle_test::source_path("tests/wendle_app/fixtures/vault") / "Journal" / "2026-12-01.md");
    // Arrow keys and Enter go to the tree, while letters go on to the note in front. In the last
    // case Up moves from Ideas.md to 2026-12-01.md, Enter shows that note, and "YYY" lands at its
    // start; in the third, Up alone leaves Ideas.md in front.
    Case const cases[] = {
        { "Ctrl+End, then letters at the note's end", { key(gui::Key::End, true), text("ZZZ") }, ideas,
            ideas_text + "ZZZ", ideas },
        { "letters at the caret the note shows", { text("ZZZ") }, ideas, "ZZZ" + ideas_text, ideas },
        { "Up walks the tree", { key(gui::Key::ArrowUp) }, ideas, ideas_text, day },
        { "Up, then Enter opens the row, then letters go into it",
            { key(gui::Key::ArrowUp), key(gui::Key::Enter), text("YYY") }, day, "YYY" + day_text, day },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.frame();
        w.click(w.notes / "Journal");
        w.click(w.notes / ideas);
        // The cases rest on this: if the click gave the focus to the editor, Up would move the
        // caret and not the row. It is an assertion because the keys below would mean something
        // else without it.
        ASSERT_TRUE(gui::has_focus(w.headless.ctx(), wendle_ui::sidebar::keys_id()))
            << "the click leaves the tree the keys";
        // One frame per event, so that each key acts on the state left by the one before: Enter
        // needs the row that Up has moved to.
        for (gui::input::Event const& event : c.keys)
            w.frame({ event });
        w.frame();
        EXPECT_EQ(w.app->shown_path(), w.notes / c.front);
        ASSERT_TRUE(w.app->front_text());
        EXPECT_EQ(*w.app->front_text(), c.front_text);
        // Letters typed into the note leave the tree's focused row where it was.
        EXPECT_EQ(w.app->sidebar().focused, w.notes / c.focused_row);
    }
}

} // namespace frame_tests

namespace frame_tests {

TEST(AppFrame, TakesLaterLaunchesAndComesForward)
{
    Window w;
    w.frame();
    fs::path other = w.home.path() / "Other";
    fs::create_directories(other);
    auto [sender, receiver] = wendle_shared::channel::make<instance::Launched>();
    w.app->hear_launches(std::move(receiver));
    std::vector<wendle_app::log::Line> lines;
    // The capture writes into `lines` by reference, so `lines` is declared first and outlives it.
    wendle_app::log::Capture capture([&lines](wendle_app::log::Line const& line) { lines.push_back(line); });

    // A hand-off carries the paths as given and the folder they were given in. "Other" is relative
    // and is resolved against the home of this hand-off, not against the working folder of the
    // test.
    ASSERT_TRUE(sender.send({ { "Other" }, w.home.path() }));
    w.frame();
    EXPECT_EQ(w.app->vault_path(), fs::canonical(other));
    namespace command = gui::output::command;
    auto const& sent = w.headless.output().viewport_commands;
    // One hand-off sends three commands in a fixed order: un-minimize, focus, ask for attention. A
    // folder adds none of its own.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(
        std::holds_alternative<command::Minimized>(sent[0]) && !std::get<command::Minimized>(sent[0]).minimized);
    EXPECT_TRUE(std::holds_alternative<command::Focus>(sent[1]));
    EXPECT_TRUE(std::holds_alternative<command::Attention>(sent[2]));

    // The open vault is left alone; a note is opened; a missing path still
    // brings the window forward.
    fs::path note = other / "Hello.md";
    // The stream is a temporary that closes at the end of the statement, so the note is complete
    // on disk before it is handed over.
    std::ofstream(note) << "# Hello\n";
    // Three hand-offs are queued before a single frame, which has to take them all. The second
    // gives an absolute path and so needs no folder to resolve it against.
    ASSERT_TRUE(sender.send({ { "Other" }, w.home.path() }));
    ASSERT_TRUE(sender.send({ { note.string() }, {} }));
    ASSERT_TRUE(sender.send({ { "Nowhere" }, w.home.path() }));
    w.frame();
    EXPECT_EQ(w.app->vault_path(), fs::canonical(other));
    // Three hand-offs with three commands make 9, and the opened note adds one focus, making 10.
    // The vault that is already open and the missing path add nothing.
    EXPECT_EQ(w.headless.output().viewport_commands.size(), 10u) << "three for each hand-off, a focus for the note";
    EXPECT_TRUE(w.app->files_to_open().empty()) << "taken in the same frame";
    // Either spelling will do, since the test home may itself be reached through a symbolic link.
    EXPECT_TRUE(w.app->tabs().index_of_path(note) || w.app->tabs().index_of_path(fs::canonical(note)));
    int handed = 0;
    for (auto const& line : lines)
        handed += line.message == "Another start handed over to this one";
    // One from the first frame and three from the second; the missing path counts as well.
    EXPECT_EQ(handed, 4);
    EXPECT_NE(std::find(w.heard.begin(), w.heard.end(), "publish app.second_instance"), w.heard.end());
}

} // namespace frame_tests

namespace frame_tests {

namespace command = gui::output::command;

// Keeps the messages about hand-offs and paths asked for, in the order they were logged, so that
// other log lines can come and go without breaking the comparison.
std::vector<std::string> handed_over(std::vector<wendle_app::log::Line> const& lines)
{
    std::vector<std::string> out;
    for (auto const& line : lines) {
        if (line.message == "Another start handed over to this one" || line.message.starts_with("Asked to open "))
            out.push_back(line.message);
    }
    return out;
}

TEST(AppFrame, LaunchPathsAreDataAndTheOpenVaultOnlyComesForward)
{
    // Paths are relative to the test home. `tab` is the note expected to be open afterwards, and
    // `refused` is the reason expected at the end of the message.
    struct Case {
        std::string_view name;
        std::string named;
        /// The open vault is named with a trailing separator.
        bool open_with_slash = false;
        std::string vault_after;
        std::optional<std::string> tab;
        /// Why it couldn't be opened, told in this window.
        std::optional<std::string> refused = std::nullopt;
    };
    Case const cases[] = {
        { "the open vault", "Notes", false, "Notes", std::nullopt },
        { "the open vault, a trailing slash", "Notes/", false, "Notes", std::nullopt },
        { "the open vault, named with a slash", "Notes", true, "Notes/", std::nullopt },
        { "another vault", "Other", false, "Other", std::nullopt },
        { "a note", "Notes/Welcome.md", false, "Notes", "Notes/Welcome.md" },
        { "a linked note opens its target", "link.md", false, "Notes", "Notes/Welcome.md" },
        { "nothing there", "Nowhere", false, "Notes", std::nullopt, "No such file or directory" },
        { "a pipe is no file", "pipe", false, "Notes", std::nullopt, "it's neither a folder nor a file" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        // The expected paths are built on the resolved home, as the application reports resolved
        // ones; a link somewhere above the home would otherwise make equal places compare unequal.
        fs::path const home = fs::canonical(w.home.path());
        fs::create_directories(home / "Other");
        fs::create_symlink(home / "Notes" / "Welcome.md", home / "link.md");
        // Opening a pipe for reading waits until something writes to it, so the kind of file has
        // to be found out without opening it; if it weren't, this case would hang instead of fail.
        ASSERT_EQ(::mkfifo((home / "pipe").c_str(), 0600), 0);
        // Appending an empty part gives the path a trailing separator. This goes before the first
        // frame, so the hand-off finds the vault open under that spelling.
        if (c.open_with_slash)
            w.app->switch_vault(home / "Notes" / "");
        w.frame();
        auto [sender, receiver] = wendle_shared::channel::make<instance::Launched>();
        w.app->hear_launches(std::move(receiver));
        std::vector<wendle_app::log::Line> lines;
        wendle_app::log::Capture capture([&lines](wendle_app::log::Line const& line) { lines.push_back(line); });
        // Clears what the set-up caused, including the switch above, so the count of "set_vault"
        // below belongs to the hand-off.
        w.heard.clear();

        ASSERT_TRUE(sender.send({ { c.named }, home }));
        w.frame();
        // Paths compare part by part, and "Notes/" has an empty last part that "Notes" lacks. The
        // third case so shows that the open vault keeps its spelling and wasn't opened again under
        // the other one.
        EXPECT_EQ(w.app->vault_path(), home / c.vault_after);
        EXPECT_EQ(std::ranges::count_if(w.heard, [](std::string const& h) { return h.starts_with("set_vault "); }),
            c.vault_after == "Other" ? 1 : 0);
        std::vector<fs::path> const tabs = c.tab ? std::vector<fs::path> { home / *c.tab } : std::vector<fs::path> {};
        EXPECT_EQ(w.app->tab_paths(), tabs) << "opened in the frame the hand-off came";
        // The message names the full path, for example "Couldn't open ", the home, "/pipe: it's
        // neither a folder nor a file".
        std::optional<std::string> const told_why = c.refused
            ? std::optional("Couldn't open " + (home / c.named).string() + ": " + *c.refused)
            : std::nullopt;
        EXPECT_EQ(w.app->shown_toast(), told_why);
        std::vector<std::string> told { "Another start handed over to this one" };
        // For link.md the path logged is Notes/Welcome.md, so the link was resolved before the
        // request to open was made.
        if (c.tab)
            told.push_back("Asked to open " + (home / *c.tab).string());
        EXPECT_EQ(handed_over(lines), told);

        auto const& sent = w.headless.output().viewport_commands;
        // An opened note adds a focus to the three commands of the hand-off. A refused path adds
        // none, so it stays at three.
        ASSERT_EQ(sent.size(), c.tab ? 4u : 3u);
        EXPECT_TRUE(
            std::holds_alternative<command::Minimized>(sent[0]) && !std::get<command::Minimized>(sent[0]).minimized);
        EXPECT_TRUE(std::holds_alternative<command::Focus>(sent[1]));
        EXPECT_TRUE(std::holds_alternative<command::Attention>(sent[2]));
    }
}

TEST(AppFrame, FilesTheSystemAsksToOpen)
{
    Window w;
    fs::path const notes = fs::canonical(w.notes);
    w.frame();
    std::vector<wendle_app::log::Line> lines;
    wendle_app::log::Capture capture([&lines](wendle_app::log::Line const& line) { lines.push_back(line); });
    // The open vault comes forward and is not opened again; a note opens.
    glue::the().open({ notes, notes / "Garden" / ".." / "Welcome.md" });
    w.heard.clear();
    w.frame();
    EXPECT_EQ(std::ranges::count_if(w.heard, [](std::string const& h) { return h.starts_with("set_vault "); }), 0);
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { notes / "Welcome.md" }));
    EXPECT_EQ(handed_over(lines),
        (std::vector<std::string> {
            "Asked to open " + notes.string(), "Asked to open " + (notes / "Welcome.md").string() }));
    auto const& sent = w.headless.output().viewport_commands;
    // One focus per path. These come from the system and not from another start, so there is no
    // un-minimize and no call for attention, and no hand-over line in the log.
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(std::ranges::all_of(sent, [](auto const& c) { return std::holds_alternative<command::Focus>(c); }));
}

} // namespace frame_tests

namespace frame_tests {

bool has_dev_command(WendleApp const& app)
{
    return std::ranges::any_of(app.registries().commands.specs(),
        [](wendle_ui::commands::CommandSpec const& spec) { return spec.id == "dev.frame-timings"; });
}

TEST(AppFrame, DeveloperModeFollowsTheSwitchOrTheSetting)
{
    struct Case {
        std::string_view name;
        bool switch_on;
        // Applied in turn with a frame after each, so the last value has to undo what the one
        // before it set up.
        std::vector<bool> settings;
        bool on;
    };
    Case const cases[] = {
        { "the switch holds it on", true, { true, false }, true },
        { "the setting turns it on", false, { false, true }, true },
        { "the setting turns it off again", false, { true, false }, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        gui::headless::Headless headless { { 800, 600 } };
        Launch launch;
        launch.dev = c.switch_on;
        auto app = WendleApp::new_in(headless.ctx(), launch, false, false);
        for (bool setting : c.settings) {
            app->settings_mut().developer = setting;
            app->toggle_frame_timings();
            headless.run({}, [&](gui::Context& ctx) { app->update(ctx); });
        }
        EXPECT_EQ(app->harness().developer, c.on);
        // This flag is shared by the whole process, not held by the application, which is why it
        // is checked beside the application's own state and put back to false when the test ends.
        EXPECT_EQ(wendle_perf::DEV.load(), c.on);
        EXPECT_EQ(has_dev_command(*app), c.on) << "registered exactly while on";
        if (!c.on) {
            EXPECT_FALSE(app->harness().frame_timings) << "the timings close with it";
        }
    }
    wendle_perf::DEV.store(false);
}

// The tree is built while a screen reader reads with the setting on, and
// taken down as either goes; nothing builds it for nobody.
TEST(AppFrame, TheAccessibilityTreeFollowsTheScreenReaderAndTheSetting)
{
    // Each case runs two frames: the first sets up the state before, the second makes the change.
    // This covers a tree that must be taken down as well as one that must be built.
    struct Case {
        std::string_view name;
        bool reading_before;
        bool setting_before;
        bool reading;
        bool setting;
        bool tree_after;
    };
    Case const cases[] = {
        { "a reader, setting on: built", true, true, true, true, true },
        { "a reader, setting off: none", true, false, true, false, false },
        { "the setting turned on while a reader reads: built", true, false, true, true, true },
        { "the setting turned off while a reader reads: taken down", true, true, true, false, false },
        { "the reader leaves: taken down", true, true, false, true, false },
        { "setting on, no reader ever: none", false, true, false, true, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        gui::Context& ctx = w.headless.ctx();
        // The window's constructor turned accessibility on for `row()`. It is turned off here so
        // that a tree can only come from the application itself.
        gui::set_accessibility(ctx, false);
        w.reading = c.reading_before;
        w.app->settings_mut().screen_reader = c.setting_before;
        w.frame();
        w.reading = c.reading;
        w.app->settings_mut().screen_reader = c.setting;
        w.frame();
        EXPECT_EQ(gui::accessibility_listening(ctx), c.tree_after);
    }
}

TEST(AppFrame, MathSwitchesReachTheParsersAndTheRenderers)
{
    Window w;
    w.frame();
    // A reference, not a copy, so that the comparisons after later frames read the current
    // revision and switches.
    auto const& syntaxes = w.app->registries().syntaxes;
    std::uint64_t const start = syntaxes.revision;
    EXPECT_TRUE(w.app->diagrams().registered("math") && w.app->diagrams().registered("math-inline"));

    struct Change {
        std::string_view name;
        bool draw_math;
        bool single_dollar;
        std::uint64_t bumps;
    };
    // Each row starts from the state the one before it left. The third changes both switches, from
    // drawing with single dollars off to not drawing with them on, and still counts as one change
    // of revision.
    Change const changes[] = {
        { "nothing changed", true, true, 0 },
        { "single dollars off", true, false, 1 },
        { "both switches at once", false, true, 1 },
        { "math back on", true, true, 1 },
    };
    std::uint64_t before = start;
    for (Change const& c : changes) {
        SCOPED_TRACE(c.name);
        w.app->settings_mut().draw_math = c.draw_math;
        w.app->settings_mut().math_single_dollar = c.single_dollar;
        w.frame();
        // The second frame has the same settings and must not raise the revision again.
        w.frame();
        EXPECT_EQ(syntaxes.revision - before, c.bumps) << "once per change, however many frames";
        EXPECT_EQ(syntaxes.draw_math, c.draw_math);
        EXPECT_EQ(syntaxes.math_single_dollar, c.single_dollar);
        // Both renderers follow `draw_math` alone; turning single dollars off leaves them
        // registered.
        EXPECT_EQ(w.app->diagrams().registered("math"), c.draw_math);
        EXPECT_EQ(w.app->diagrams().registered("math-inline"), c.draw_math);
        before = syntaxes.revision;
        if (!c.draw_math) {
            EXPECT_FALSE(w.app->diagrams().draws("math")) << "math blocks are no longer drawn";
        }
    }
}

TEST(AppFrame, CachesArePolledInsideWorkersWithTheirSettings)
{
    struct Case {
        float setting;
        std::size_t threads;
    };
    // The fraction is dropped and the result held between 1 and 8: 2.7 gives 2, 8.9 and 20 give 8,
    // 0 and -3 give 1. NaN gives 1 and needs care of its own, because converting it to an integer
    // is undefined behaviour.
    Case const cases[] = { { 2.7f, 2 }, { 0.0f, 1 }, { -3.0f, 1 }, { 1.0f, 1 }, { 8.9f, 8 }, { 20.0f, 8 },
        { std::numeric_limits<float>::quiet_NaN(), 1 } };
    for (Case const& c : cases)
        EXPECT_EQ(app::decode_threads(c.setting), c.threads) << c.setting;

    Window w;
    w.app->settings_mut().decode_threads = 2.7f;
    w.app->settings_mut().animate_pictures = wendle_ui::images::Play::Hover;
    w.frame();
    // The table above checks the function alone; this shows that a frame passes its result, and
    // the play setting, on to the picture cache.
    EXPECT_EQ(w.app->images().decode_threads(), 2u);
    EXPECT_EQ(w.app->images().play(), wendle_ui::images::Play::Hover);
    std::vector<std::string> parts;
    for (wendle_perf::Part const& part : wendle_perf::record().last->parts)
        parts.emplace_back(part.name.text());
    // The record sorts its parts slowest first, so only their presence says
    // anything: the caches' polls are timed as part of the workers' step.
    for (std::string_view name : { "check_disk", "workers", "hear_keys" })
        EXPECT_NE(std::ranges::find(parts, name), parts.end()) << name;
}

} // namespace frame_tests

namespace frame_tests {

using namespace std::chrono_literals;

// The window with a clock and workers the test drives; the jobs go before
// the object, which waits for its workers.
struct Driven : Window {
    // Ahead of the clock the opening's walk was timed by.
    wendle_perf::Instant now = wendle_perf::Clock::now() + 10s;
    // Work the application handed out and that hasn't run yet. A test either runs it with
    // `run_jobs()` or drops it by clearing the list, which is how a worker that dies is played.
    std::vector<std::function<void()>> jobs;

    // The base has already opened the vault with the ordinary clocks by the time these are put in;
    // what is spawned from here on waits in `jobs`.
    Driven()
    {
        app::Clocks clocks;
        clocks.now = [this] { return now; };
        clocks.spawn = [this](std::function<void()> job) {
            // The job is only stored, yet true is returned, so the application goes on as if a
            // worker had started and waits for its answer.
            jobs.push_back(std::move(job));
            return true;
        };
        // Small costs, so that deriving a key takes little time in a test.
        clocks.kdf = [] { return wendle_fs::wvault::Kdf { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 }; };
        app->set_clocks(std::move(clocks));
    }
    ~Driven() { jobs.clear(); }

    void run_jobs()
    {
        // The list is moved out before it is run. A job may lead to another being spawned, and
        // adding to the vector being walked could invalidate the loop's iterators; a job added
        // meanwhile waits for the next call.
        auto waiting = std::move(jobs);
        jobs.clear();
        for (auto& job : waiting)
            job();
    }
    // Looks for the timed part of that name in the last frame only, so it has to be asked right
    // after the frame that should have taken the answer in.
    bool took_in_a_rescan() const
    {
        return std::ranges::any_of(wendle_perf::record().last->parts,
            [](wendle_perf::Part const& part) { return part.name.text() == "rescan: taken in"; });
    }
};

TEST(AppFrame, RescansAreTakenInOnceAndOnlyWhenCurrent)
{
    Driven d;
    d.frame();
    // Runs what the opening and the first frame left waiting, so that the answers below come from
    // the rescans this test asks for.
    d.run_jobs();
    fs::path const notes = *d.app->vault_path();

    // Current: taken in, inside its own timed part.
    std::size_t const notes_before = d.app->index().notes().size();
    d.now += 5s;
    d.app->rescan_in_background();
    ASSERT_TRUE(d.app->rescanning());
    // Written after the rescan was asked for but before its job runs, so the walk meets the file
    // and the index grows by one.
    std::ofstream(notes / "Fresh.md") << "# Fresh\n";
    d.frame();
    EXPECT_TRUE(d.app->rescanning()) << "nothing came yet";
    d.run_jobs();
    d.frame();
    EXPECT_FALSE(d.app->rescanning()) << "the channel goes with its one answer";
    EXPECT_TRUE(d.took_in_a_rescan());
    EXPECT_EQ(d.app->index().notes().size(), notes_before + 1);

    // Overtaken by a walk in the foreground: dropped; the next is taken.
    d.now += 5s;
    d.app->rescan_in_background();
    // The background walk was asked for first but gives its answer after this one has finished.
    // That answer is out of date, so it is dropped: the wait ends, but nothing is taken in.
    d.app->rescan_from(std::nullopt, std::nullopt);
    d.run_jobs();
    d.frame();
    EXPECT_FALSE(d.app->rescanning());
    EXPECT_FALSE(d.took_in_a_rescan());
    d.now += 5s;
    d.app->rescan_in_background();
    d.run_jobs();
    d.frame();
    EXPECT_TRUE(d.took_in_a_rescan());

    // A worker that ended without an answer closes the channel: dropped too.
    d.now += 5s;
    d.app->rescan_in_background();
    ASSERT_TRUE(d.app->rescanning());
    // Destroys the job without running it, and with it the sending end of its channel. The next
    // frame has to see the closed channel and stop waiting, or `rescanning()` would stay true for
    // good.
    d.jobs.clear();
    d.frame();
    EXPECT_FALSE(d.app->rescanning());
    EXPECT_FALSE(d.took_in_a_rescan());
}

TEST(AppFrame, UnlockAndPassphraseAnswersAreTakenWhileFramesKeepComing)
{
    Driven d;
    fs::path const file = d.home.path() / "Sealed.wvault";
    // The handle that `create` returns isn't kept; the file is left on disk to be opened by
    // passphrase.
    ASSERT_TRUE(
        wendle_fs::wvault::VaultFs::create(file, "right", { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 }));
    d.frame();
    d.run_jobs();
    // Past the empty window's fade: nothing asks for frames any more.
    for (int i = 0; i < 20; ++i)
        d.frame();
    // The starting point for the steps: a delay above zero means that no immediate frame is asked
    // for, so the 0.0 seen later comes from the awaited answer and not from an animation.
    EXPECT_GT(d.headless.output().repaint_delay, 0.0) << "nothing awaited";

    struct Step {
        std::string_view name;
        std::function<void()> ask;
        std::function<void()> check;
    };
    // The steps build on each other and can't be reordered: the wrong passphrase leaves the prompt
    // standing, the right one clears it and opens the vault, and the change of passphrase works on
    // the vault so opened.
    Step const steps[] = {
        { "a wrong passphrase asks again, marked", [&] { d.app->unlock_vault(file, "wrong"); },
            [&] {
                // Inside a lambda this returns from the lambda alone. It still does its work here,
                // as it keeps the next line from dereferencing an empty optional.
                ASSERT_TRUE(d.app->pending());
                EXPECT_EQ(*d.app->pending(), app::Pending(app::pending::Unlock { file, "", true, false }));
            } },
        { "the right one opens it, keeping no key", [&] { d.app->unlock_vault(file, "right"); },
            [&] {
                EXPECT_EQ(d.app->vault_path(), file);
                EXPECT_FALSE(d.app->pending());
                EXPECT_FALSE(d.app->sealing().keep_key);
            } },
        { "a passphrase change is told", [&] { d.app->relock_vault("newer"); },
            [&] {
                EXPECT_NE(std::ranges::find(
                              d.heard, "notice Passphrase changed: It opens with the new passphrase from now on."),
                    d.heard.end());
                EXPECT_FALSE(d.app->sealing().progress);
            } },
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        step.ask();
        // This frame runs with the job still queued, so it shows the waiting state. The job runs
        // next, and the frame after it takes the answer.
        d.frame();
        EXPECT_EQ(d.headless.output().repaint_delay, 0.0) << "frames keep coming while the answer is awaited";
        d.run_jobs();
        d.frame();
        step.check();
        // Neither wait may outlive its answer, or the window would go on asking for frames without
        // end.
        EXPECT_FALSE(d.app->sealing().opening || d.app->sealing().relock);
    }
}

TEST(AppFrame, AVaultFileWrittenElsewhereIsToldOnceWithinTwoSeconds)
{
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    for (bool readable : { true, false }) {
        SCOPED_TRACE(readable ? "a second handle wrote it" : "its head can't be read");
        Window w;
        fs::path const file = w.home.path() / "Sealed.wvault";
        auto ours = wendle_fs::wvault::VaultFs::create(file, "pass", tiny);
        ASSERT_TRUE(ours);
        w.app->open_vault(file, *ours);
        // A frame before the other write, so the window has settled on the vault as it opened it.
        w.frame();
        if (readable) {
            // A second handle with its own state, as another program would have. The commit is
            // what puts its write into the file.
            auto theirs = wendle_fs::wvault::VaultFs::unlock(file, "pass");
            ASSERT_TRUE(theirs);
            ASSERT_TRUE((*theirs)->write(*wendle_fs::VPath::parse("n.md"), "theirs"));
            ASSERT_TRUE((*theirs)->commit());
        } else {
            // The file has changed here too, but nothing can be read from its head. That alone
            // isn't taken as a newer vault, so no notice is expected.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a vault";
        }
        w.heard.clear();
        // Ten frames of 0.5 s make 5 s, enough for more than two looks at 2 s apart, so a count of
        // exactly one also shows that the notice isn't repeated.
        for (int i = 0; i < 10; ++i)
            w.frame();
        std::string const moved_on = "notice This vault has moved on: Something else has written this vault since it "
                                     "was opened here — a sync, or wendle on another machine. Nothing you do will be "
                                     "written over it: what you have will be saved beside it instead.";
        EXPECT_EQ(std::ranges::count(w.heard, moved_on), readable ? 1 : 0) << "looked at within 2 s, told once";
    }
}

} // namespace frame_tests

namespace frame_tests {

// Builds one request for coloured code. The text goes behind a shared pointer to a constant
// string, so passing the request around needn't copy the code.
wendle_ui::plugin_view::CodeWanted wanted(std::uint64_t request, std::string lang, std::string code)
{
    return { request, std::move(lang), std::make_shared<std::string const>(std::move(code)) };
}

TEST(AppFrame, CodeBlocksOfPluginViewsAreColouredWithoutWaiting)
{
    Window w;
    wendle_ui::plugin_view::HubCell& cell = *w.app->plugins_mut().views;
    // Borrows the hub afresh for each expression. A borrow kept in a variable would still be held
    // during `w.frame()`, where the application needs the same cell.
    auto hub = [&] { return cell.borrow(); };
    w.frame();

    // A language nobody knows stays plain and never waits.
    hub()->want_code({ wanted(1, "klingon", "qapla'") });
    // The 65th waiting block pushes the oldest out.
    for (std::uint64_t request = 2; request <= 66; ++request)
        hub()->want_code({ wanted(request, "python", "x = " + std::to_string(request) + "\n") });
    // Takes in the requests made so far, 1 to 66. Request 1 drops out as plain, which leaves 65,
    // one more than may wait; request 2 is pushed out, and 3 to 66 are the 64 left.
    w.frame();
    EXPECT_TRUE(hub()->code_requests.empty());
    ASSERT_EQ(hub()->waiting.size(), wendle_ui::plugin_view::PENDING_CODE_MAX);
    EXPECT_EQ(hub()->waiting.front().first, 3u) << "the oldest went";
    EXPECT_EQ(hub()->waiting.back().first, 66u);

    // The highlighter's thread answers; frames serve what is ready.
    (void)wendle_test::eventually([&] { return hub()->waiting.empty(); }, [&] { w.frame(); });
    // The result of the wait above is ignored, so this is what fails if the highlighter didn't
    // finish in time.
    ASSERT_TRUE(hub()->waiting.empty());
    EXPECT_FALSE(hub()->code_of(1));
    // Request 2 was pushed out before it was served and isn't picked up again later.
    EXPECT_FALSE(hub()->code_of(2));
    ASSERT_TRUE(hub()->code_of(3));
    EXPECT_EQ(hub()->highlighted->size(), 64u);

    // The same code asked again has the same key: served in that frame.
    hub()->put_code(200, nullptr); // a full cache starts again
    // The code is that of request 3 and the language differs only in its capital. The results kept
    // per request have just been thrown away, so an answer within one frame must come from the
    // highlighter's own store, found by language and code.
    hub()->want_code({ wanted(100, "Python", "x = 3\n") });
    w.frame();
    EXPECT_TRUE(hub()->waiting.empty());
    EXPECT_TRUE(hub()->code_of(100));

    // Another language generation: nothing made with the old one stays.
    hub()->code_generation += 1;
    // Puts a waiting entry in by hand, so that one frame has to drop both kinds of leftover: the
    // finished result of request 100 and this unfinished one.
    hub()->wait_code(101, 7);
    w.frame();
    EXPECT_FALSE(hub()->code_of(100));
    EXPECT_TRUE(hub()->waiting.empty());
}

} // namespace frame_tests
