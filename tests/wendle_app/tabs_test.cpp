// Note tabs in the frame: typing reaches the note and is written when the
// tab is left, closed or the window ends; the strip's requests; the window's
// areas; the frame's steps in their order.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "opened.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/pane_steps.hpp"
#include "wendle_core/later.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/graph.hpp"

namespace tabs_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
namespace fs = std::filesystem;
namespace tabs_action = wendle_ui::tabs::action;

// Reads the bytes as they are, with no translation of line ends, so texts can be compared exactly.
// A file that can't be opened reads as an empty string.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture vault copied into a test home's Notes folder, opened headless.
struct Window {
    Home home;
    // Built from home, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    fs::path notes = home.path() / "Notes";
    // Declared before the application, which is made with its context. Members are destroyed in
    // reverse, so the context outlives the application.
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<WendleApp> app;
    std::vector<std::string> heard;
    // The time of the latest frame in seconds. Actions called between frames are given the same
    // value, so they never seem to happen in the past.
    double clock = 1.0;

    Window()
    {
        // The notes have to be in place before the application is made on this home.
        fs::copy(wendle_test::source_path("tests/wendle_app/fixtures/vault"), notes, fs::copy_options::recursive);
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, true);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        wendle_test::unfilled(*app);
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
    }

    void frame(std::vector<gui::input::Event> events = {})
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        // Half a second goes by with each frame, whatever the real clock does, so what depends on
        // time runs the same on a slow machine.
        clock += 0.5;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // Opens a note in a tab of its own and lets its editor take the keyboard.
    void open(fs::path const& path)
    {
        app->open_looking(path, true);
        frame();
        frame();
    }

    // Gives 0 when no note tab has the path.
    std::uint64_t id_of(fs::path const& path) const
    {
        for (app::Tab const& tab : app->tabs().notes) {
            if (tab.path == path)
                return tab.id;
        }
        return 0;
    }
};

// 200 key presses with their text, all pushed before one frame.
std::vector<gui::input::Event> typing(std::string const& text)
{
    std::vector<gui::input::Event> events;
    for (char c : text) {
        gui::Key key = gui::Key::Space;
        // Letters get their own key by their distance from 'a', so 'c' is Key::A + 2. Any other
        // character is sent as the space key; the slash in "/sidebar" is one. Its text event still
        // carries the right character, and that is what gets typed.
        if (c >= 'a' && c <= 'z')
            key = static_cast<gui::Key>(static_cast<int>(gui::Key::A) + (c - 'a'));
        events.emplace_back(gui::input::KeyEvent { key, true, false, {} });
        events.emplace_back(gui::input::TextEvent { std::string(1, c) });
        events.emplace_back(gui::input::KeyEvent { key, false, false, {} });
    }
    return events;
}

// Steps through the alphabet by 7: a, h, o, v, c and so on. As 7 and 26 share no factor, all 26
// letters come round before one repeats, so a lost or swapped key changes the text.
std::string two_hundred()
{
    std::string text;
    for (int i = 0; text.size() < 200; ++i)
        text += static_cast<char>('a' + (i * 7) % 26);
    return text;
}

TEST(NoteTabs, TypingInOneFrameReachesTheNoteInOrderAndIsSaved)
{
    Window w;
    fs::path const ideas = w.notes / "Journal" / "Ideas.md";
    std::string const before = read_file(ideas);
    w.open(ideas);
    std::string const typed = two_hundred();
    // Six hundred events in a single frame: each of the 200 letters is a press, its text and a
    // release. None may be dropped or overtaken.
    w.frame(typing(typed));
    ASSERT_TRUE(w.app->front_text());
    // The typed text stands before the old one, since a newly opened note has its cursor at the
    // start.
    EXPECT_EQ(*w.app->front_text(), typed + before);
    EXPECT_TRUE(w.app->front_tab()->dirty());

    // Closing the tab writes the note before the tab goes.
    w.app->close_id(w.id_of(ideas), 1.0);
    // Read with no wait and no further frame: closing has to finish the write before it returns.
    EXPECT_EQ(read_file(ideas), typed + before);
    EXPECT_TRUE(w.app->tab_paths().empty());
}

TEST(NoteTabs, SavedWhenLeftAndAtExit)
{
    Window w;
    fs::path const ideas = w.notes / "Journal" / "Ideas.md";
    fs::path const seeds = w.notes / "Garden" / "Seeds.md";
    std::string const ideas_text = read_file(ideas);
    std::string const seeds_text = read_file(seeds);

    w.open(ideas);
    w.frame(typing("left "));
    w.open(seeds);
    // Leaving a tab hands the write to the background. The wait lets it finish, and the frame
    // after it takes in the result; only then is the tab clean and stamped.
    ASSERT_TRUE(wendle_core::later::wait());
    w.frame();
    EXPECT_EQ(read_file(ideas), "left " + ideas_text);
    // Seeds is in front by now, so the tab that was left is looked for by its path.
    app::Tab const* ideas_tab = nullptr;
    for (app::Tab const& tab : w.app->tabs().notes)
        ideas_tab = tab.path == ideas ? &tab : ideas_tab;
    ASSERT_TRUE(ideas_tab);
    EXPECT_FALSE(ideas_tab->dirty());
    EXPECT_TRUE(ideas_tab->stamp);

    w.frame(typing("exit "));
    // No wait and no frame follow, so on_exit must have written the front note by the time it
    // returns.
    w.app->on_exit();
    EXPECT_EQ(read_file(seeds), "exit " + seeds_text);
}

TEST(NoteTabs, AWriteThatFailsKeepsTheTextAndSaysSo)
{
    Window w;
    fs::path const ideas = w.notes / "Journal" / "Ideas.md";
    w.open(ideas);
    w.frame(typing("kept "));
    // Something else took the note's name: no write can land there.
    fs::remove(ideas);
    fs::create_directory(ideas);

    // The call answers false at once, while the reason only shows as a toast after the writer has
    // finished and a frame has run.
    ASSERT_FALSE(w.app->save_tab(*w.app->tabs().active, false, w.clock));
    ASSERT_TRUE(wendle_core::later::wait());
    w.frame();
    ASSERT_TRUE(w.app->toast());
    EXPECT_TRUE(w.app->toast()->first.starts_with("Couldn't save Ideas: ")) << w.app->toast()->first;
    // Still dirty after the failure, so the text counts as unsaved and closing the tab tries to
    // write it again.
    EXPECT_TRUE(w.app->front_tab()->dirty());

    // Closing it can't write it either: the tab stays with its text.
    w.app->close_id(w.id_of(ideas), 1.0);
    ASSERT_EQ(w.app->tab_paths(), (std::vector<fs::path> { ideas }));
    EXPECT_TRUE(w.app->front_text()->starts_with("kept "));
}

// The writer's reports as the frame drains them: only the latest write of
// each path counts, its failure too, and a path drained once is no longer
// in flight.
TEST(NoteWrites, OnlyTheLatestWriteOfAPathLands)
{
    app::Writing writing;
    EXPECT_TRUE(writing.drain().empty()) << "nothing written yet";
    // For each path the number of its latest write and the edit count that write belongs to. A
    // report is matched to its path by the write number.
    writing.in_flight[fs::path("/v/a.md")] = { .write_number = 2, .edits = 7 };
    writing.in_flight[fs::path("/v/b.md")] = { .write_number = 3, .edits = 4 };
    {
        // Reports are added under the lock, as they would be from another thread. It is given up
        // at the end of the block, before drain goes to the same list.
        std::lock_guard lock(writing.shared->mutex);
        // An older write of a.md, replaced by write 2 before it finished.
        writing.shared->done.push_back({ fs::path("/v/a.md"), std::string("disk full"), 1 });
        writing.shared->done.push_back({ fs::path("/v/b.md"), std::string("disk full"), 3 });
        writing.shared->done.push_back({ fs::path("/v/a.md"), std::optional<wendle_fs::atomic::Stamp> {}, 2 });
        // Nothing waits for c.md: a report left over from a vault closed since.
        writing.shared->done.push_back({ fs::path("/v/c.md"), std::optional<wendle_fs::atomic::Stamp> {}, 1 });
    }
    // Of the four reports two land. Write 1 of a.md is dropped because 2 is the one awaited, and
    // c.md because nothing is in flight for it. The others keep the order in which they were
    // reported: b.md, then a.md.
    std::vector<app::Writing::Landed> const landed = writing.drain();
    ASSERT_EQ(landed.size(), 2u);
    EXPECT_EQ(landed[0].written.path, fs::path("/v/b.md"));
    // The edit count comes from the in-flight entry, not from the report, which doesn't carry one.
    EXPECT_EQ(landed[0].edits, 4u);
    // The result is one of two types: a string is the reason for a failure, an optional stamp
    // means the write succeeded.
    EXPECT_EQ(std::get<std::string>(landed[0].written.result), "disk full");
    EXPECT_EQ(landed[1].written.path, fs::path("/v/a.md"));
    EXPECT_EQ(landed[1].edits, 7u);
    EXPECT_TRUE(std::holds_alternative<std::optional<wendle_fs::atomic::Stamp>>(landed[1].written.result));
    // The failed write of b.md has left the map as well; a failure ends the flight just as a
    // success does.
    EXPECT_TRUE(writing.in_flight.empty());
    EXPECT_TRUE(writing.shared->done.empty());
    EXPECT_TRUE(writing.drain().empty()) << "a report lands once";
}

TEST(NoteTabs, OpeningAtAPlaceNewNotesAndLinks)
{
    Window w;
    fs::path const welcome = w.notes / "Welcome.md";
    // Far past the end of the note: the place is brought back to the last position, the text's
    // length in characters, and isn't refused.
    w.app->open_at(welcome, 1'000'000);
    ASSERT_TRUE(w.app->front_tab());
    auto const& doc = w.app->front_tab()->editor->document;
    EXPECT_EQ(doc.selections()[doc.primary()].head, doc.text().len_chars());
    EXPECT_TRUE(w.app->focus_editor_asked());

    // With no folder given the note goes to the top of the vault. Its file is there at once,
    // before anything is typed.
    w.app->new_note(std::nullopt, w.clock);
    EXPECT_EQ(w.app->shown_path(), w.notes / "Untitled.md");
    EXPECT_TRUE(fs::exists(w.notes / "Untitled.md"));

    // A link to a missing note makes it; one with a path out of the vault
    // makes it inside all the same.
    w.app->follow_link({ 1, "Fresh" }, w.clock);
    EXPECT_EQ(w.app->shown_path(), w.notes / "Fresh.md");
    w.app->follow_link({ 1, "../Outside" }, w.clock);
    EXPECT_FALSE(fs::exists(w.home.path() / "Outside.md"));
    // The ".." is dropped and the rest of the name kept, so "../Outside" becomes Outside.md in the
    // vault's top folder.
    EXPECT_EQ(w.app->shown_path(), w.notes / "Outside.md");
}

// Opening a note readies the tree at it without undoing a sidebar the
// user hid: a hidden sidebar stays hidden, its folder opens for later.
TEST(NoteTabs, OpeningKeepsAHiddenSidebarHidden)
{
    Window w;
    w.app->sidebar_state().shown = false;
    fs::path const ideas = w.notes / "Journal" / "Ideas.md";
    w.open(ideas);
    EXPECT_EQ(w.app->shown_path(), ideas);
    EXPECT_FALSE(w.app->sidebar().shown);
    EXPECT_TRUE(w.app->sidebar().open_folders.contains(w.notes / "Journal"));
}

// A strip can show fewer tabs than its group has, so a request's indexes count in the list of
// shown ids passed along with it. These cases check that they are turned into the right places of
// the group's own list.
TEST(NoteTabs, StripRequestsWorkOnTheGroupsOwnList)
{
    Window w;
    fs::path const a = w.notes / "Welcome.md";
    fs::path const b = w.notes / "Journal" / "Ideas.md";
    fs::path const c = w.notes / "Garden" / "Seeds.md";
    for (fs::path const& p : { a, b, c })
        w.app->open_looking(p, true);
    // Opened right of the tab in front each time.
    ASSERT_EQ(w.app->tab_paths(), (std::vector<fs::path> { a, b, c }));
    std::uint64_t const ia = w.id_of(a), ib = w.id_of(b), ic = w.id_of(c);
    groups::GroupId const group = w.app->tabs().groups.focused().id;

    // The strip was shown only a and c (b hidden): swapping them swaps them
    // in the group's own list, across b.
    std::vector<std::uint64_t> const shown { ia, ic };
    // Index 0 is a and index 1 is c, though c is third in the group. Taken as places in the group,
    // the same request would have swapped a and b.
    w.app->strip_action(group, tabs_action::Swap { 0, 1 }, shown);
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { c, b, a }));

    struct Case {
        std::string what;
        wendle_ui::tabs::Action action;
        std::vector<fs::path> order;
        // Empty when the request must leave the front tab as it was.
        std::optional<fs::path> front;
    };
    // This order is passed in for each case even after the group's own has changed, so index 0
    // always means c, 1 means b and 2 means a.
    std::vector<std::uint64_t> const all { ic, ib, ia };
    std::vector<Case> const cases {
        { "an index past the shown ids is ignored", tabs_action::Activate { 3 }, { c, b, a }, std::nullopt },
        { "activate", tabs_action::Activate { 1 }, { c, b, a }, b },
        { "taken in at the shown tab's place", tabs_action::TakeIn { ia, 0 }, { a, c, b }, a },
        { "a tab of the group itself past the end stays", tabs_action::TakeIn { ia, 7 }, { a, c, b }, a },
        { "close", tabs_action::Close { 1 }, { a, c }, a },
    };
    // The cases build on each other. Taking a in at index 0 puts it before c and gives a, c, b;
    // closing index 1 then removes b, wherever it stands in the group, and leaves a, c.
    for (Case const& k : cases) {
        // Taken before the request runs, to compare with when the front tab must not change.
        std::optional<fs::path> const was = w.app->shown_path();
        w.app->strip_action(group, k.action, all);
        EXPECT_EQ(w.app->tab_paths(), k.order) << k.what;
        EXPECT_EQ(w.app->shown_path(), k.front.value_or(was.value_or(fs::path()))) << k.what;
    }

    w.app->strip_action(group, tabs_action::ToggleList { { 10, 10 } }, all);
    EXPECT_EQ(w.app->modals().tab_list, group);
    // The same request again closes the list, so the button that opens it also puts it away.
    w.app->strip_action(group, tabs_action::ToggleList { { 10, 10 } }, all);
    EXPECT_FALSE(w.app->modals().tab_list.has_value());

    w.app->strip_action(group, tabs_action::NewNote {}, all);
    EXPECT_EQ(w.app->shown_path(), w.notes / "Untitled.md");
}

TEST(NoteTabs, TabMenuAndBoardTitles)
{
    Window w;
    fs::path const a = w.notes / "Welcome.md";
    w.app->open_looking(a, true);
    // Written out in order with the rules included, so an entry that moves into another block
    // fails the comparison too.
    std::vector<std::string> labels;
    for (app::MenuEntry const& e : w.app->tab_menu(w.id_of(a)))
        labels.push_back(e.kind == wendle_ui::menu::Kind::Rule ? "—" : e.label);
    // One group: no "Move to next group"; a file on disk offers its path.
    std::vector<std::string> const expected { "Close", "Close others", "Close tabs to the right", "—", "Split right",
        "Split down", "—", "Show the markdown as it's written", "Merge into another note…", "—", "Copy its markdown",
        "Copy as plain markdown", "—", "Copy path", "Reveal in file manager" };
    EXPECT_EQ(labels, expected);
}

TEST(NoteTabs, TwoGroups)
{
    Window w;
    fs::path const a = w.notes / "Welcome.md";
    fs::path const b = w.notes / "Journal" / "Ideas.md";
    fs::path const c = w.notes / "Garden" / "Seeds.md";
    for (fs::path const& p : { a, b, c })
        w.app->open_looking(p, true);
    std::uint64_t const ia = w.id_of(a), ib = w.id_of(b), ic = w.id_of(c);
    groups::GroupId const first = w.app->tabs().groups.focused().id;

    // A lone tab can't be split off its own group.
    w.app->split_at(first, groups::Side::Below, ic);
    // The split focuses the new group, which holds only c. Splitting that one again would leave a
    // side empty, so it is refused with a toast.
    groups::GroupId const lower = w.app->tabs().groups.focused().id;
    ASSERT_NE(lower, first);
    w.app->split_at(lower, groups::Side::Right, ic);
    ASSERT_TRUE(w.app->toast());
    EXPECT_EQ(w.app->toast()->first, "A split needs a note on each side: open another one first");
    w.frame();

    // Stacked: the upper strip in the strip row, the lower one in its own top.
    ASSERT_EQ(w.app->placed().size(), 2u);
    app::WendleApp::Placed const& up = w.app->placed()[0];
    app::WendleApp::Placed const& down = w.app->placed()[1];
    // A rectangle equals its intersection with another only if it lies wholly inside it, so this
    // says that the upper strip is within the strip row.
    EXPECT_EQ(up.strip, w.app->frame_areas().strip_row.intersect(up.strip));
    // The lower group has no share in that row: its own strip, 34 high, sits directly above its
    // tools, which are 36 high.
    EXPECT_EQ(down.strip.min.y, down.tools.min.y - 34.0f);
    EXPECT_EQ(down.tools.height(), 36.0f);
    EXPECT_EQ(w.app->shown_path(), c);

    // The tab menu moves to the next group, wrapping to the first.
    auto labels = [&](std::uint64_t id) {
        std::vector<std::string> out;
        for (app::MenuEntry const& e : w.app->tab_menu(id))
            out.push_back(e.label);
        return out;
    };
    std::vector<std::string> const menu = labels(ic);
    EXPECT_NE(std::ranges::find(menu, "Move to next group"), menu.end());
    // c is in the last group, so the next one is the first again. It joins behind a and b, and the
    // group it leaves is empty and goes, which brings the count back to one.
    w.app->menu_action(w.headless.ctx(), app::menu_action::NextGroup { ic }, w.clock);
    EXPECT_EQ(w.app->tabs().groups.of_tab(ic), first);
    EXPECT_EQ(w.app->tab_paths(), (std::vector<fs::path> { a, b, c }));
    EXPECT_EQ(w.app->tabs().groups.list().size(), 1u);

    // A tab taken into another group's strip lands at the shown tab's place.
    w.app->split_at(first, groups::Side::Right, ib);
    groups::GroupId const right = w.app->tabs().groups.focused().id;
    // With b split off, the left strip shows a and c. Index 1 is c's place, so b goes in before
    // it: a, b, c. The tab taken in also comes to the front.
    std::vector<std::uint64_t> const shown_left { ia, ic };
    w.app->strip_action(first, tabs_action::TakeIn { ib, 1 }, shown_left);
    EXPECT_EQ(w.app->tabs().groups.find(first)->tabs, (std::vector<std::uint64_t> { ia, ib, ic }));
    EXPECT_EQ(w.app->shown_path(), b);
    (void)right;
}

// The layout is worked out by a static function from plain sizes, so no window is needed to check
// it.
TEST(NoteTabs, TheWindowsAreas)
{
    gui::Rect const r = gui::Rect::from_min_max({ 0, 0 }, { 1000, 700 });
    struct Case {
        float sidebar;
        std::optional<float> panel;
        bool tab;
        float sidebar_w, panel_w, status_h;
    };
    // Sizes that fit are kept; larger ones are cut. In a window 1000 wide a sidebar of 900 becomes
    // 600, and beside a sidebar of 300 a panel of 560 becomes 350. The status bar takes 30 with a
    // tab open and nothing without one.
    for (Case const& k : std::vector<Case> {
             { 260, std::nullopt, true, 260, 0, 30 },
             { 900, std::nullopt, false, 600, 0, 0 },
             { 0, 340.0f, true, 0, 340, 30 },
             { 300, 560.0f, true, 300, 350, 30 },
         }) {
        WendleApp::Areas const a = WendleApp::areas(r, k.sidebar, k.panel, k.tab);
        EXPECT_EQ(a.title_bar.height(), 32.0f);
        EXPECT_EQ(a.sidebar.width(), k.sidebar_w);
        EXPECT_EQ(a.side_panel.width(), k.panel_w);
        EXPECT_EQ(a.strip_row.height(), 34.0f);
        EXPECT_EQ(a.strip_row.min.x, a.sidebar.max.x);
        EXPECT_EQ(a.status_bar.height(), k.status_h);
        // The title bar's 32 and the strip row's 34 make 66. The middle then reaches down to the
        // status bar, 670 with a tab, or to the window's edge at 700.
        EXPECT_EQ(a.middle.min.y, 66.0f);
        EXPECT_EQ(a.middle.max.y, 700.0f - k.status_h);
    }

    // The setting is rounded and kept within 1 to 8: 0.4 would round to 0 and is raised to 1, 2.5
    // goes up to 3, and 9 is cut to 8.
    for (auto const& [setting, width] : std::vector<std::pair<float, int>> { { 0.4f, 1 }, { 2.5f, 3 }, { 9.0f, 8 } })
        EXPECT_EQ(app::indent_width(setting), width) << setting;
    // 552 is 48 less than the 600 given. The same step would turn 150 into 102, but 120 comes out,
    // the least width there is.
    EXPECT_EQ(app::view_width(1000, 600), 552.0f);
    EXPECT_EQ(app::view_width(1000, 150), 120.0f);
}

TEST(NoteTabs, OnlyBlockingOverlaysTakeTheKeys)
{
    Window w;
    EXPECT_TRUE(w.app->keys_free());
    // Pointers to members, so one loop can set each of the three flags in turn. The overlays are
    // cleared before each check, here and below, so that the one just opened is alone in taking
    // the keys.
    for (bool app::Modals::*flag : { &app::Modals::lightbox, &app::Modals::settings, &app::Modals::pending }) {
        w.app->modals_mut() = {};
        w.app->modals_mut().*flag = true;
        EXPECT_FALSE(w.app->keys_free());
    }
    w.app->modals_mut() = {};
    w.app->modals_mut().plugin_dialogs.push_back({});
    EXPECT_FALSE(w.app->keys_free());
    w.app->modals_mut() = {};
    w.app->modals_mut().welcome_tour.emplace();
    EXPECT_FALSE(w.app->keys_free());
    w.app->modals_mut() = {};
    w.app->modals_mut().new_vault = app::NewVaultDialog {};
    EXPECT_FALSE(w.app->keys_free());
    w.app->modals_mut() = {};
    w.app->modals_mut().rewrite = app::Rewrite {};
    EXPECT_FALSE(w.app->keys_free());
    w.app->modals_mut() = {};
    w.app->modals_mut().board_export = app::BoardExport {};
    EXPECT_FALSE(w.app->keys_free());
    w.app->modals_mut() = {};
    w.app->modals_mut().history_compare = app::HistoryCompare { w.notes / "Welcome.md", "v", 1 };
    EXPECT_FALSE(w.app->keys_free());
    w.app->modals_mut() = {};
    // Palette and menu are open together, and still the keys are free: neither counts as blocking.
    w.app->modals_mut().palette = true;
    w.app->modals_mut().menu = app::OpenMenu {};
    EXPECT_TRUE(w.app->keys_free());
}

TEST(Frame, AnIdleFrameRunsTheFortyStepsInOrder)
{
    Window w;
    w.open(w.notes / "Welcome.md");
    std::vector<int> steps;
    bool menu_seen_at_overlays = false;
    // One frame may run the update in several passes, and the hook is called in each. Only the
    // first pass is recorded, as the steps would otherwise show up more than once.
    w.app->stand_ins().step_hook = [&](int step) {
        if (w.headless.ctx().current_pass_index() == 0)
            steps.push_back(step);
        // A menu opened while the editors are drawn is drawn on top the same frame.
        if (step == 32 && w.headless.ctx().current_pass_index() == 0)
            w.app->open_menu(w.app->editor_menu(std::nullopt), { 300, 300 }, w.clock + 0.5);
        // Looked at seven steps after the menu was opened: it has to be there within the same
        // frame, not in the next one.
        if (step == 39)
            menu_seen_at_overlays = w.app->modals().menu.has_value();
    };
    w.frame();
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i)
        expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(menu_seen_at_overlays);

    // The frame's performance record must name these parts. Only their presence is checked here;
    // the order was settled by the step numbers above.
    ASSERT_TRUE(wendle_perf::record().last);
    std::vector<std::string_view> names;
    for (wendle_perf::Part const& part : wendle_perf::record().last->parts)
        names.push_back(part.name.text());
    for (std::string_view name : { "updates", "check_disk", "workers", "hear_keys", "watch_the_folder",
             "keep_look_current", "show_titlebar", "show_sidebar", "show_editors", "show_side_panel", "show_status",
             "refresh_corpus", "show_palette", "show_settings", "autosave" })
        EXPECT_NE(std::ranges::find(names, name), names.end()) << name;
}

TEST(Frame, AWorkerThatNeverAnswersNeverHoldsTheFrame)
{
    Window w;
    std::vector<std::function<void()>> held;
    app::Clocks clocks;
    // Long after the opening's own walk, so a new rescan may start.
    clocks.now = [] { return wendle_perf::Clock::now() + std::chrono::hours(1); };
    // Takes the job and says it was started, but only stores it. To the application this looks
    // like a worker that is forever busy.
    clocks.spawn = [&](std::function<void()> job) {
        held.push_back(std::move(job));
        return true;
    };
    // Set after the window was made, so the opening itself still ran on the usual clocks and
    // threads.
    w.app->set_clocks(std::move(clocks));
    w.app->rescan_in_background();
    ASSERT_TRUE(w.app->rescanning());
    // Each frame has to return while the scan is pending. One that waited for the worker would
    // hang here, since nothing will ever run the job.
    for (int i = 0; i < 3; ++i)
        w.frame();
    EXPECT_TRUE(w.app->rescanning());
    // Drops the jobs without running them, while the window they were made for still exists.
    held.clear();
}

// A menu written out one entry a word: "—" a rule, "~" before a caption with
// the wavy underline, "*" after a strong or checked item, "!" after a
// dangerous one, "[a, b]" a submenu's entries.
std::string spelled(std::vector<app::MenuEntry> const& entries)
{
    std::string out;
    for (app::MenuEntry const& e : entries) {
        // The separator comes before each entry but the first, rules included, and is added before
        // the kind is looked at, since a rule skips the rest of the loop.
        if (!out.empty())
            out += " | ";
        if (e.kind == wendle_ui::menu::Kind::Rule) {
            out += "—";
            continue;
        }
        if (e.marked)
            out += "~";
        out += e.label;
        if (e.strong || e.checked)
            out += "*";
        if (e.danger)
            out += "!";
        // A submenu is spelled by the same function, so its entries carry the same marks at any
        // depth.
        if (!e.entries.empty())
            out += " [" + spelled(e.entries) + "]";
    }
    return out;
}

// The part of the menu that doesn't depend on spelling. The cases below put their block in front
// of it, and a read-only note is expected to show just this.
constexpr std::string_view BASE_MENU
    = "Cut | Copy | Paste | — | Bold | Italic | Insert link | Toggle task | — | Select all";

// Offers what it is told to for every word.
struct Suggesting : wendle_editor::spelling::Speller {
    // Changed by the test between two menus; the application holds the same object and sees the
    // new list.
    std::vector<std::string> suggestions;
    // Finds no fault with any word, so nothing is marked by checking the note. The misspelt word
    // reaches the menu only as the argument the test passes in.
    wendle_editor::spelling::Verdict verdict(std::string_view) override
    {
        return wendle_editor::spelling::Verdict::Correct;
    }
    std::uint64_t revision() const override { return 0; }
    wendle_editor::spelling::State state() const override { return wendle_editor::spelling::State::Other; }
    std::vector<std::string> suggest(std::string_view) override { return suggestions; }
};

TEST(NotePane, TheSpellingBlockOfTheContextMenu)
{
    Window w;
    auto const speller = std::make_shared<Suggesting>();
    // Set before the note is opened, and it returns the same speller each time, so the test keeps
    // hold of the one in use.
    w.app->set_speller_maker([&](std::string_view) { return speller; });
    w.open(w.notes / "Welcome.md");
    w.frame();
    ASSERT_EQ(w.app->speller(), speller);
    // The range and the word as the editor would report them. The menu hands them on unchanged
    // inside the replace action, which is checked below.
    std::tuple<std::size_t, std::size_t, std::string> const misspelt { 0, 5, "wlcome" };
    struct Case {
        std::string_view name;
        std::vector<std::string> suggestions;
        bool read_only;
        std::string expected;
    };
    std::string const base(BASE_MENU);
    // The first three suggestions stand in the menu itself and the rest go into a submenu. With
    // none, one line says so and the dictionary entries stay. A read-only note gets no block, even
    // with a suggestion at hand.
    for (Case const& c : std::vector<Case> {
             { "five", { "welcome", "wicome", "come", "lcome", "whelm" }, false,
                 "~wlcome | welcome* | wicome* | come* | More spellings [lcome | whelm] | — | Add to dictionary | "
                 "Ignore | — | "
                     + base },
             { "none", {}, false,
                 "~wlcome | Nothing like it in the dictionary | — | Add to dictionary | Ignore | — | " + base },
             { "read-only", { "welcome" }, true, base },
         }) {
        SCOPED_TRACE(c.name);
        // Set directly on the tab, and set again in each case, so no case inherits it from the one
        // before.
        w.app->front_tab_mut()->read_only = c.read_only;
        speller->suggestions = c.suggestions;
        std::vector<app::MenuEntry> const menu = w.app->editor_menu(misspelt);
        EXPECT_EQ(spelled(menu), c.expected);
        // A suggestion replaces the word only while it is still there.
        if (c.name == "five") {
            // Entry 0 is the caption with the misspelt word, so entry 1 is the first suggestion.
            auto const* replace = std::get_if<app::menu_action::Editor>(&*menu[1].action);
            ASSERT_TRUE(replace);
            EXPECT_EQ(replace->action,
                (wendle_editor::EditorAction { wendle_editor::action::Replace { "wlcome", "welcome", 0, 5 } }));
        }
    }
    // Without a misspelt word there is no block at all.
    EXPECT_EQ(spelled(w.app->editor_menu(std::nullopt)), base);
}

TEST(TableMenu, EntriesForTheCellAndTheBars)
{
    struct Case {
        std::string_view name;
        wendle_editor::table::TableMenu cell;
        // These two choose the groups of entries: a cell's menu gets both, the bar beside a row
        // only those for rows, and the bar over a column only those for columns.
        bool rows;
        bool columns;
        std::string expected;
    };
    using wendle_core::markdown::table::Align;
    using wendle_editor::table::CellPos;
    using wendle_editor::table::TableMenu;
    // An entry that can't be carried out is left out. Row 0 is the header, so it has no "Insert
    // row above", no move, no duplicate and no delete, and row 1 can't move up past it. The last
    // row can't move down, the outer columns can't move outwards, and the only column can't be
    // deleted. The star marks the current alignment.
    for (Case const& c : std::vector<Case> {
             { "header cell, first of two columns",
                 TableMenu { .cell = CellPos { .row = 0, .col = 0 }, .rows = 3, .columns = 2 }, true, true,
                 "Insert row below | — | Align left* | Align center | Align right | — | Sort ascending | "
                 "Sort descending | — | Insert column left | Insert column right | Move column right | "
                 "Delete column! | — | Delete table!" },
             { "last body row",
                 TableMenu { .cell = CellPos { .row = 2, .col = 1 }, .rows = 3, .columns = 2, .align = Align::Right },
                 true, true,
                 "Insert row above | Insert row below | Move row up | Duplicate row | Delete row! | — | Align left | "
                 "Align center | Align right* | — | Sort ascending | Sort descending | — | Insert column left | "
                 "Insert column right | Move column left | Delete column! | — | Delete table!" },
             { "one column",
                 TableMenu { .cell = CellPos { .row = 1, .col = 0 }, .rows = 3, .columns = 1, .align = Align::Center },
                 true, true,
                 "Insert row above | Insert row below | Move row down | Duplicate row | Delete row! | — | "
                 "Align left | Align center* | Align right | — | Sort ascending | Sort descending | — | "
                 "Insert column left | Insert column right | — | Delete table!" },
             { "column bar",
                 TableMenu { .cell = CellPos { .row = 0, .col = 1 }, .rows = 2, .columns = 3, .column_menu = true },
                 false, true,
                 "Align left* | Align center | Align right | — | Sort ascending | Sort descending | — | "
                 "Insert column left | Insert column right | Move column left | Move column right | "
                 "Delete column! | — | Delete table!" },
             { "row bar", TableMenu { .cell = CellPos { .row = 1, .col = 0 }, .rows = 2, .columns = 2 }, true, false,
                 "Insert row above | Insert row below | Duplicate row | Delete row! | — | Delete table!" },
         }) {
        EXPECT_EQ(spelled(WendleApp::table_entries(c.cell, c.rows, c.columns)), c.expected) << c.name;
    }
    // Each entry names its table, cell and operation.
    std::vector<app::MenuEntry> const bar = WendleApp::table_entries(
        TableMenu { .cell = CellPos { .line = 7, .row = 2, .col = 1 }, .rows = 4, .columns = 2 }, true, false);
    // The cell's line tells which table is meant. It has to come through in the action with the
    // row and column, so the action needs nothing else to find its place.
    app::MenuAction const above = app::menu_action::Editor { wendle_editor::action::Table {
        .cell = { .line = 7, .row = 2, .col = 1 }, .op = { wendle_editor::table::TableOp::RowAbove, 0 } } };
    EXPECT_EQ(bar[0].action, above);
}

TEST(NotePane, WhatTheEditorReportsActivatesItsTabFirst)
{
    // The reports below come from the tab that doesn't have the focus, so each one must first
    // bring its own tab forward; otherwise a menu or link would act on the other note.
    Window w;
    fs::path const a = w.notes / "Welcome.md";
    fs::path const b = w.notes / "Journal" / "Ideas.md";
    w.open(a);
    w.open(b);
    std::uint64_t const ia = w.id_of(a);
    std::uint64_t const ib = w.id_of(b);
    // Two groups: the second one holds b and has the focus.
    w.app->split_at(w.app->tabs().groups.focused().id, groups::Side::Right, ib);
    w.frame();
    // Marked as a column's menu on the header row, so its first entry is "Align left", which tells
    // it apart from the context menu with "Cut" at the top.
    std::pair<gui::Pos2, wendle_editor::table::TableMenu> const column_bar { { 200, 200 },
        { .cell = { .row = 0, .col = 0 }, .rows = 2, .columns = 2, .column_menu = true } };
    struct Case {
        std::string_view name;
        bool menu;
        bool bar;
        std::string_view first_entry;
    };
    for (Case const& c : std::vector<Case> {
             { "context menu", true, false, "Cut" },
             { "table bar", false, true, "Align left" },
             { "both: the bar's menu wins", true, true, "Align left" },
         }) {
        SCOPED_TRACE(c.name);
        // Puts the focus back on b and closes the menu, so that a in front and an open menu can
        // only come from this report.
        w.app->activate_id(ib);
        w.app->modals_mut().menu.reset();
        wendle_editor::EditorOutput out;
        if (c.menu)
            out.context_menu = gui::Pos2 { 100, 100 };
        if (c.bar)
            out.table_menu = column_bar;
        w.app->editor_reported(w.headless.ctx(), ia, out);
        EXPECT_EQ(w.app->tabs().groups.focused().active, ia);
        EXPECT_EQ(w.app->shown_path(), a);
        ASSERT_TRUE(w.app->modals().menu);
        EXPECT_EQ(w.app->modals().menu->entries.front().label, c.first_entry);
    }

    // A link opens in the group of the tab it was clicked in.
    w.app->activate_id(ib);
    // Kept before the link is followed, to compare the focused group with afterwards; the focus is
    // in the right-hand group at this point.
    groups::GroupId const left = *w.app->tabs().groups.of_tab(ia);
    wendle_editor::EditorOutput out;
    out.link = std::pair<std::uint8_t, std::string> { 1, "Seeds" };
    w.app->editor_reported(w.headless.ctx(), ia, out);
    // The link says only "Seeds", and the note is found by that name in the Garden folder.
    EXPECT_EQ(w.app->shown_path(), w.notes / "Garden" / "Seeds.md");
    EXPECT_EQ(w.app->tabs().groups.focused().id, left);
}

// A slash row naming one of the application's own commands leaves the
// editor as its id, which runs in the frame that handed it on.
TEST(NotePane, ASlashRowNamingACommandReachesItsHandler)
{
    Window w;
    // Added before the note is opened, so the row is there when the slash menu is first asked for.
    w.app->registries_mut().commands.add_to_slash("toggle_sidebar",
        wendle_ui::commands::Slash("Show or hide the sidebar", wendle_ui::icons::Icon::List, "sidebar"));
    fs::path const note = w.notes / "Welcome.md";
    w.open(note);
    std::string const before = *w.app->front_text();
    // Remembered instead of assumed: the command flips the sidebar, so the test only needs to see
    // it change.
    bool const shown = w.app->sidebar().shown;
    std::vector<gui::input::Event> events = typing("/sidebar");
    // Enter comes in the same frame as the query. The menu has to open, narrow down to the row and
    // run it from one batch of events.
    events.emplace_back(gui::input::KeyEvent { gui::Key::Enter, true, false, {} });
    events.emplace_back(gui::input::KeyEvent { gui::Key::Enter, false, false, {} });
    w.frame(std::move(events));
    EXPECT_NE(w.app->sidebar().shown, shown);
    EXPECT_EQ(*w.app->front_text(), before) << "the query goes with the row";
}

TEST(NoteTabs, ViewTabs)
{
    Window w;
    fs::path const a = w.notes / "Welcome.md";
    w.open(a);
    w.app->open_view("wendle.graph");
    w.app->open_view("no.such.view");
    // Two views were asked for and one is unknown, so a single tab has come of it.
    ASSERT_EQ(w.app->tabs().views.size(), 1u);
    std::uint64_t const view = w.app->tabs().views[0].id;
    // A view shows no file: the sidebar marks nothing, the menu has no file entries.
    EXPECT_EQ(w.app->tabs().groups.focused().active, view);
    EXPECT_FALSE(w.app->shown_path());
    EXPECT_EQ(spelled(w.app->tab_menu(view)),
        "Close | Close others | Close tabs to the right | — | Split right | Split down");
    // Moves the note into a group of its own. The view's menu now has a second group to offer, and
    // the focus is away from the view.
    w.app->split_at(w.app->tabs().groups.focused().id, groups::Side::Right, w.id_of(a));
    EXPECT_EQ(spelled(w.app->tab_menu(view)),
        "Close | Close others | Close tabs to the right | — | Split right | Split down | Move to next group");
    // The view is open already, so it is brought forward in its own group, and no second tab is
    // made.
    w.app->open_view("wendle.graph");
    EXPECT_EQ(w.app->tabs().views.size(), 1u);
    EXPECT_EQ(w.app->tabs().groups.focused().active, view);
    w.frame();
}

// The palette's "Open: Graph" runs "view.open.wendle.graph": the tab shows
// the vault's notes, settles, and a click on a dot opens its note.
TEST(NoteTabs, TheGraphTabOpensFromItsCommandAndOpensTheDotClicked)
{
    Window w;
    w.open(w.notes / "Welcome.md");
    // The part after "view.open." is the view's id, dots included. An id that ends right there
    // names no view, and run_id answers false to it further down.
    EXPECT_TRUE(w.app->run_id(w.headless.ctx(), "view.open.wendle.graph", w.clock));
    ASSERT_EQ(w.app->tabs().views.size(), 1u);
    std::uint64_t const tab = w.app->tabs().views[0].id;
    EXPECT_EQ(w.app->tabs().groups.focused().active, tab);
    // The tab holds only the general view, so the cast both checks that it is the graph and gives
    // access to its dots and heat.
    auto const* graph = dynamic_cast<wendle_ui::graph::GraphView const*>(w.app->tabs().views[0].view.get());
    ASSERT_TRUE(graph);
    w.frame();
    ASSERT_EQ(graph->dots.size(), w.app->index().notes().size());
    // The layout cools a little with each frame. It has to come to rest before a dot's place is
    // asked for, or the dot could move between that and the click. The limit of 100 lets a layout
    // that never settles fail at the check instead of looping on.
    for (int i = 0; i < 100 && graph->heat > 0.0f; ++i)
        w.frame();
    EXPECT_EQ(graph->heat, 0.0f) << "the layout rests";

    // Another note than the one already open in a tab, so that the click has to open something
    // new.
    auto const other = std::ranges::find_if(
        graph->dots, [&](wendle_ui::graph::Dot const& dot) { return dot.path != w.notes / "Welcome.md"; });
    ASSERT_NE(other, graph->dots.end());
    fs::path const target = other->path;
    // The place is worked out from the dot's index and the rectangle the group's content is drawn
    // in; the distance from the first dot gives that index.
    gui::Pos2 const at = graph->place(w.app->placed().front().body, std::size_t(other - graph->dots.begin()));
    // Moving, pressing and releasing each get a frame, as they would from a hand. One more frame
    // follows before the result is looked at.
    w.frame({ gui::input::PointerMovedEvent { at } });
    w.frame({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, true, {} } });
    w.frame({ gui::input::PointerButtonEvent { at, gui::input::PointerButton::Primary, false, {} } });
    w.frame();
    EXPECT_EQ(w.app->shown_path(), target);

    EXPECT_FALSE(w.app->run_id(w.headless.ctx(), "view.open.", w.clock));
    w.app->run_id(w.headless.ctx(), "view.open.no.such.view", w.clock);
    ASSERT_TRUE(w.app->toast());
    EXPECT_EQ(w.app->toast()->first, "There's no view “no.such.view”");
    // The unknown view left a toast and no tab: the graph is still the only view.
    EXPECT_EQ(w.app->tabs().views.size(), 1u);
}

TEST(Frame, PartsAreReleasedFromTheDialogsToTheVaultOpeningStates)
{
    Window w;
    w.open(w.notes / "Welcome.md");
    std::vector<std::string> released;
    // Called with the name of each part as it is let go. It writes into a list outside the window,
    // which can therefore still be read when the application is gone.
    w.app->stand_ins().release_probe = [&](std::string_view part) { released.emplace_back(part); };
    w.app->on_exit();
    w.app.reset();
    // The complete list in its exact order. A part added, removed or moved in the application has
    // to be matched here.
    EXPECT_EQ(released,
        (std::vector<std::string> { "modals", "plugins", "theme", "fonts", "fs", "vault", "images", "diagrams",
            "highlighter", "registries", "notices", "settings", "tabs", "sidebar", "toast", "harness", "typing",
            "writing", "titles", "recent_vaults", "search", "noticing", "sealing", "remotes" }));
}

// Opening the note is enough: its one fenced block must be found and its language recognised by
// the time the frames of the opening have run.
TEST(NotePane, CodeBlocksGoToTheWindowsHighlighter)
{
    Window w;
    w.open(w.notes / "Journal" / "Ideas.md");
    app::Tab const* tab = w.app->front_tab();
    // The editor and its code blocks are checked before use, since either may be absent, and a
    // failed ASSERT ends the test before they are read.
    ASSERT_TRUE(tab && tab->editor && tab->editor->code_blocks);
    // Without a highlighter the editor keeps no code blocks to colour.
    ASSERT_EQ(tab->editor->code_blocks->size(), 1u);
    EXPECT_EQ(tab->editor->code_blocks->front().lang, wendle_editor::highlight::Lang::Python);
}

} // namespace tabs_tests
