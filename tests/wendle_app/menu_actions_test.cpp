// What a picked context-menu entry does: each reaches its operation and says
// what the user is told, over a vault on disk and the recording stand-ins
// for the clipboard and the system's opener.

#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "opened.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/path.hpp"

namespace menu_actions_tests {

namespace fs = std::filesystem;
namespace ma = wendle_app::app::menu_action;
using Op = ma::Item::Op;
using wendle_app::app::MenuAction;
using wendle_app::app::Pending;
namespace pending = wendle_app::app::pending;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;

/// A speller that records the words it is given.
struct Speller : wendle_editor::spelling::Speller {
    // Words passed to learn(), kept apart from the ignored ones so that a test can tell which of
    // the two a menu entry called.
    std::vector<std::string> learnt;
    std::vector<std::string> ignored;

    // Finds no word wrong, so nothing in these tests depends on a dictionary being installed.
    wendle_editor::spelling::Verdict verdict(std::string_view) override
    {
        return wendle_editor::spelling::Verdict::Correct;
    }
    // The verdicts don't change, so neither does the revision.
    std::uint64_t revision() const override { return 0; }
    wendle_editor::spelling::State state() const override { return wendle_editor::spelling::State::Other; }
    bool learn(std::string_view word) override
    {
        learnt.emplace_back(word);
        return true;
    }
    void ignore(std::string_view word) override { ignored.emplace_back(word); }
};

// An app whose ways out are replaced by recorders: opened addresses, page titles asked for, calls
// to plugins and words for the speller land in the lists here. pick() runs one menu action by
// itself and frame() runs the app's update, so a test decides whether upkeep takes part. The
// recorders hold this, so the fixture must not move.
struct Menus : Opened {
    // Addresses given to the opener, oldest first. Rows of the big test share it, so they look at
    // back() or clear it beforehand.
    std::vector<std::string> opened;
    /// What plugins' scripts were told, and the titles asked for.
    std::vector<std::string> told;
    std::vector<std::string> titles;
    // Shared, so each speller the app asks for is this same one and its words are found in one
    // place.
    std::shared_ptr<Speller> speller = std::make_shared<Speller>();
    // Moved on by half a second for each pick or frame, and passed on to calls that want the time.
    double clock = 1.0;

    explicit Menus(Files const& files)
        : Opened(files)
    {
        // Answers true, as if an app had taken the address; one test below puts in an opener that
        // answers false.
        app->stand_ins().open_url = [this](std::string const& address) {
            opened.push_back(address);
            return true;
        };
        // The argument is ignored: one recorder serves whatever is asked for.
        app->set_speller_maker([this](std::string_view) { return speller; });
        // The sender is dropped, so no title ever comes back; these tests are about what was
        // asked.
        app->set_page_fetch([this](wendle_app::app::TitleAsk ask, wendle_app::app::TitleSender) {
            titles.push_back(
                fmt::format("{} at {} of {}{}", ask.address, ask.position, ask.tab, ask.tell ? ", told" : ""));
        });
        auto& seams = app->plugin_seams();
        // One plugin counts as running and any other as stopped, which gives the tests both kinds
        // without starting a script.
        seams.running = [](std::string_view plugin) { return plugin == "author.plugin"; };
        seams.menu = [this](std::string_view plugin, std::string_view menu, std::string_view item,
                         wendle_app::app::sidebar_menus::PluginTable const& value) {
            // Builds one line for each call, such as "author.plugin note one path=N.md", so a test
            // can compare plain text.
            std::string line = fmt::format("{} {} {}", plugin, menu, item);
            for (auto const& [key, text] : value)
                line += fmt::format(" {}={}", key, text);
            told.push_back(std::move(line));
        };
    }

    /// Picks the entry in a frame of its own, as the menu's pass does.
    void pick(MenuAction const& action)
    {
        gui::input::RawInput raw;
        // Moved before it is used, so the action is given the same time as the frame it runs in.
        clock += 0.5;
        raw.time = clock;
        // No update here: a change that upkeep has to pick up isn't seen until frame() is called.
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->menu_action(ctx, action, clock); });
    }

    /// A whole frame of the window.
    void frame()
    {
        gui::input::RawInput raw;
        clock += 0.5;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // Returns its own string, empty when no toast shows, so rows can expect silence with "".
    std::string toast() const
    {
        auto shown = app->shown_toast();
        return shown ? std::string(*shown) : std::string();
    }

    // Tabs of the focused group alone, in their order, returned as a copy that stays as it is
    // while tabs are closed.
    std::vector<std::uint64_t> group_tabs() const { return app->tabs().groups.focused().tabs; }
    // Gives 0 when the group has no front tab, so tests can compare plain numbers.
    std::uint64_t front() const { return app->tabs().groups.focused().active.value_or(0); }

    /// The kind of the picker the palette shows; empty without one.
    std::string picker() const
    {
        auto const& palette = app->chrome().palette;
        // The flag says whether the palette shows. close_palette() lowers just that flag, so
        // without testing it a picker left over from an earlier row could be reported.
        return app->modals().palette && palette && palette->picker ? palette->picker->kind : std::string();
    }
    void close_palette() { app->modals_mut().palette = false; }
};

// Leaves the list of several paths empty; the row that moves two notes spells out the whole Item
// instead.
ma::Item item(Op op, fs::path path, std::string text = {})
{
    return ma::Item { op, std::move(path), std::move(text), {} };
}

/// What a row picks: an action as it is, or one made when the row runs
/// (for tabs opened by the row itself).
struct Act {
    // Called with the fixture just before the pick, so an action can name a tab that didn't exist
    // when the table was built.
    std::function<MenuAction(Menus&)> make;

    // Keeps a finished action and hands out a copy on each call. The two constructors convert
    // implicitly so that a row can hold either kind, and their constraints decide which one
    // applies.
    template<class A>
    requires std::is_constructible_v<MenuAction, A> Act(A action) // NOLINT: rows name their actions plainly
        : make([made = MenuAction(std::move(action))](Menus&) { return made; })
    {
    }
    // For a row that has to open or choose a tab first and then build the action from its id.
    template<class F>
    requires std::is_invocable_r_v<MenuAction, F, Menus&> Act(F made) // NOLINT
        : make(std::move(made))
    {
    }
};

// The rows run in order over one app and one vault, and later ones build on earlier ones: a note
// is hidden, hidden again and then shown. A row put in between has to leave the state the next one
// expects.
TEST(MenuActions, EachEntryReachesItsOperationWithItsWords)
{
    // The vault is laid out for the rows: N links to M so that plain copies have a link to turn, G
    // has no folder note while H has one, and W holds a single note for the waypoint list.
    Menus m(Files { { "N.md", "# N\nSee [[M]].\n" }, { "M.md", "# M\n" }, { "F/a.md", "a" }, { "F/b.md", "b" },
        { "G/x.md", "x" }, { "H/H.md", "# H\n" }, { "W/item.md", "w" }, { "Templates/T.md", "# T\n" },
        { "Pic.png", "png" }, { "B.canvas", "{\"nodes\":[],\"edges\":[]}" } });
    fs::path const& v = m.notes;
    // Ids of the two tabs that stay open all through; rows name them directly.
    std::uint64_t const n = m.open("N.md");
    std::uint64_t const tab_m = m.open("M.md");
    ASSERT_EQ(m.group_tabs(), (std::vector<std::uint64_t> { n, tab_m }));
    // These helpers return a check to be run later, so they capture the wanted text by value.
    auto clipboard_is = [](std::string want) { return [want](Menus& m) { EXPECT_EQ(m.headless.clipboard(), want); }; };
    // Closes the palette again, so the next row doesn't find this one's picker.
    auto picker_is = [](std::string want) {
        return [want](Menus& m) {
            EXPECT_EQ(m.picker(), want);
            m.close_palette();
        };
    };
    auto opened_last = [](std::string want) {
        return [want](Menus& m) {
            // Reading back() of an empty list is undefined, so an empty one ends the check here.
            ASSERT_FALSE(m.opened.empty());
            EXPECT_EQ(m.opened.back(), want);
        };
    };
    auto asked_where = [](std::string name) {
        return [name](Menus& m) {
            ASSERT_TRUE(m.app->asking());
            EXPECT_EQ(m.app->asking()->name, name);
            // Answers with no folder, so the question is gone before the next row and no copy is
            // placed.
            m.app->answer_folder(std::nullopt);
        };
    };
    // For a row the loop runs before, then builds the action and picks it, then compares the toast
    // and runs check. Either function may be empty.
    struct Row {
        char const* name;
        std::function<void(Menus&)> before;
        Act action;
        std::string toast;
        std::function<void(Menus&)> check;
    };
    Row const rows[] = {
        // The note entries, from the sidebar's item menu and the tab's.
        { "copy its markdown", {}, item(Op::CopyMarkdown, v / "N.md"), "Copied its markdown",
            clipboard_is("# N\nSee [[M]].\n") },
        { "copy a note that is gone", {}, item(Op::CopyMarkdown, v / "Gone.md"),
            "Couldn't read it: No such file or directory", {} },
        { "copy as plain markdown", {}, item(Op::CopyPlain, v / "N.md"), "Copied as plain markdown",
            clipboard_is("# N\nSee [M](M.md).\n") },
        { "copy a tab's markdown as plain", {}, ma::CopyMarkdown { n, true }, "Copied as plain markdown",
            clipboard_is("# N\nSee [M](M.md).\n") },
        { "copy path", {}, item(Op::CopyPath, v / "N.md"), "Copied path", clipboard_is((v / "N.md").string()) },
        { "copy a tab's path", [](Menus& m) { m.headless.ctx().copy_text(""); }, ma::CopyPath { n }, "Copied path",
            clipboard_is((v / "N.md").string()) },
        { "reveal", {}, item(Op::Reveal, v / "F/a.md"), "", opened_last("file://" + (v / "F").string()) },
        { "reveal a tab's note", {}, ma::Reveal { n }, "", opened_last("file://" + v.string()) },
        { "save a copy", {}, item(Op::SaveCopy, v / "N.md"), "", asked_where("N.md") },
        { "save a copy of a tab's note", {}, ma::SaveCopy { tab_m }, "", asked_where("M.md") },
        { "duplicate", {}, item(Op::Duplicate, v / "M.md"), "",
            [](Menus& m) {
                // Looks at the top folder alone, so the notes inside F, G, H, W and Templates
                // don't count. Counting also spares the test from fixing the name the copy gets.
                std::size_t notes = 0;
                for (auto const& entry : fs::directory_iterator(m.notes))
                    notes += entry.path().extension() == ".md" ? 1 : 0;
                EXPECT_EQ(notes, 3u) << "N, M and M's copy";
            } },
        { "move to", {}, item(Op::MoveTo, v / "M.md"), "", picker_is("move") },
        { "move several to", {}, ma::Item { Op::MoveManyTo, {}, {}, { v / "M.md", v / "N.md" } }, "",
            picker_is("move") },
        { "delete for good", {}, item(Op::DeleteForever, v / "M.md"), "",
            [](Menus& m) {
                // Asking is all that may happen here. The question is dropped afterwards, and M.md
                // has to survive because later rows hide it and show it again.
                ASSERT_TRUE(m.app->pending());
                EXPECT_EQ(*m.app->pending(), Pending(pending::DeleteNow { { m.notes / "M.md" } }));
                EXPECT_TRUE(fs::exists(m.notes / "M.md")) << "asked first";
                m.app->clear_pending();
            } },
        { "export as plain markdown", {}, ma::Page { ma::Page::What::ExportMarkdown, v / "N.md" }, "",
            asked_where("N.md") },
        { "print", {}, ma::Page { ma::Page::What::Print, v / "N.md" }, "Opened in your browser, to print",
            [](Menus& m) {
                // Checks the end alone, since which folder the page is written to isn't this
                // test's concern.
                ASSERT_FALSE(m.opened.empty());
                EXPECT_TRUE(m.opened.back().ends_with("/N.html")) << m.opened.back();
            } },
        { "merge into another note", {}, ma::MergeInto { n }, "",
            [&](Menus& m) {
                // The front tab is checked before picker_is, which closes the palette.
                EXPECT_EQ(m.front(), n) << "the tab's note is the one merged";
                picker_is("merge")(m);
            } },
        { "the sidebar's own request", {}, ma::Sidebar { wendle_ui::sidebar::action::Open { v / "F/b.md", true } }, "",
            [](Menus& m) { EXPECT_EQ(m.app->tabs().notes.back().path, m.notes / "F/b.md"); } },

        // Hiding and the sidebar's order.
        { "hide", {}, item(Op::Hide, v / "M.md"), "\u201cM\u201d is hidden from the sidebar; search still finds it",
            {} },
        { "hide what is hidden", {}, item(Op::Hide, v / "M.md"), "", {} },
        { "unhide", {}, ma::Sidebar { wendle_ui::sidebar::action::Unhide { v / "M.md" } },
            "\u201cM\u201d shows in the sidebar again", {} },
        { "hide while hidden items show", [](Menus& m) { m.app->settings_mut().show_hidden = true; },
            item(Op::Hide, v / "N.md"), "\u201cN\u201d is hidden from the sidebar",
            [](Menus& m) { m.app->settings_mut().show_hidden = false; } },
        { "show hidden items", {}, item(Op::ToggleHidden, {}), "Hidden items are shown, faded",
            [](Menus& m) { EXPECT_TRUE(m.app->settings().show_hidden); } },
        { "show in the tree", [](Menus& m) { m.app->sidebar_state().closed_sections.insert("notes"); },
            item(Op::ShowInTree, v / "F/a.md"), "",
            [](Menus& m) {
                // The section was closed beforehand, so putting the focus on the item isn't
                // enough: its section has to open for it to be seen.
                EXPECT_FALSE(m.app->sidebar().closed_sections.contains("notes"));
                EXPECT_EQ(m.app->sidebar().focused, m.notes / "F/a.md");
            } },
        { "sort a folder with no order of its own", {}, item(Op::SortByName, v / "F"), "",
            [](Menus& m) { EXPECT_FALSE(fs::exists(m.notes / ".wendle/order.wdo")) << "nothing written"; } },
        { "sort by name again", [](Menus& m) { m.app->reorder(m.notes / "F/b.md", m.notes / "F/a.md", false); },
            item(Op::SortByName, v / "F"), "\u201cF\u201d sorts by name again", {} },

        // Making things in a folder.
        { "create folder note", {}, item(Op::CreateFolderNote, v / "G"), "",
            [](Menus& m) {
                // The new note takes its name and heading from the folder, and the folder opens in
                // the sidebar so that the note can be seen there.
                EXPECT_EQ(read_file(m.notes / "G/G.md"), "# G\n\n");
                EXPECT_TRUE(m.app->sidebar().open_folders.contains(m.notes / "G"));
            } },
        { "open folder note", {}, item(Op::OpenFolderNote, v / "H/H.md"), "",
            [](Menus& m) {
                wendle_app::app::Tab const* tab = m.app->tabs_mut().note(m.front());
                // The lookup gives a pointer that may be null, so it is tested before the path is
                // read.
                ASSERT_NE(tab, nullptr);
                EXPECT_EQ(tab->path, m.notes / "H/H.md");
                EXPECT_FALSE(tab->passing) << "kept, never the passing tab";
            } },
        { "add waypoint", {}, item(Op::AddWaypoint, v / "W"), "",
            [](Menus& m) {
                // W had no note of its own, so one is made with the folder's heading. The list
                // between the markers has item.md as [[item]] and leaves out W.md itself.
                EXPECT_EQ(
                    read_file(m.notes / "W/W.md"), "# W\n\n%% Begin Waypoint %%\n- [[item]]\n%% End Waypoint %%\n");
            } },
        { "new board", {}, item(Op::NewBoard, v / "G"), "",
            [](Menus& m) { EXPECT_TRUE(fs::exists(m.notes / "G/Untitled.canvas")); } },
        { "new drawing", {}, item(Op::NewDrawing, v / "G"), "",
            [](Menus& m) { EXPECT_TRUE(fs::exists(m.notes / "G/Drawing.excalidraw")); } },
        { "new folder", {}, item(Op::NewFolder, v / "G"), "",
            [](Menus& m) { EXPECT_TRUE(fs::is_directory(m.notes / "G/New folder")); } },
        { "new note from a template in a folder", {}, item(Op::NewFromTemplate, v / "G"), "",
            [&](Menus& m) {
                // The folder has to be remembered while the user picks a template, since the
                // picker opens before any note is made.
                EXPECT_EQ(m.app->template_runs().next_folder, m.notes / "G");
                picker_is("template-new")(m);
            } },
        { "new note from a template where new notes go", {}, item(Op::NewFromTemplate, {}), "",
            [&](Menus& m) {
                // The row before left G here. A pick without a folder has to clear it, or the new
                // note would land in G.
                EXPECT_FALSE(m.app->template_runs().next_folder);
                picker_is("template-new")(m);
            } },
        { "new note from this template", [](Menus& m) { m.heard.clear(); },
            item(Op::NewFromThisTemplate, v / "Templates/T.md"), "",
            [](Menus& m) { EXPECT_EQ(m.take("run_template"), (std::vector<std::string> { "run_template T.md" })); } },
        { "use a template for a folder's notes", {}, item(Op::UseTemplateFor, v / "Templates/T.md"), "",
            picker_is("template-for") },

        // Other apps.
        { "open in this computer's app", {}, item(Op::OpenOutside, v / "Pic.png"), "",
            [](Menus& m) { EXPECT_TRUE(m.opened.back().ends_with("/Pic.png")) << m.opened.back(); } },
        { "an opener no longer offered", [](Menus& m) { m.opened.clear(); },
            item(Op::OpenWith, v / "Pic.png", "gone.plugin"), "",
            [](Menus& m) { EXPECT_TRUE(m.opened.empty()) << "nothing opened"; } },

        // Tabs and groups.
        { "close a tab", {}, [](Menus& m) -> MenuAction { return ma::CloseTab { m.open("F/a.md") }; }, "",
            [&](Menus& m) {
                EXPECT_FALSE(m.tab("F/a.md"));
                EXPECT_TRUE(m.tab("N.md"));
            } },
        { "close to the right of the last tab",
            [&](Menus& m) {
                // Earlier rows opened more tabs in this group; they are closed here so that just N
                // and M are left. The loop goes over its own copy of the ids, because closing
                // changes the group.
                for (std::uint64_t const id : std::vector(m.group_tabs()))
                    if (id != n && id != tab_m)
                        m.app->close_id(id, m.clock);
                // M is now last, which gives the action nothing to close.
                ASSERT_EQ(m.group_tabs(), (std::vector<std::uint64_t> { n, tab_m }));
            },
            ma::CloseRight { tab_m }, "",
            [&](Menus& m) {
                EXPECT_EQ(m.group_tabs(), (std::vector<std::uint64_t> { n, tab_m }));
            } },
        { "the next group of the only one", {}, ma::NextGroup { n }, "",
            [&](Menus& m) {
                // With one group there is nowhere else to go, so the tab moves to the end of its
                // own: N, M becomes M, N, and N stays in front.
                EXPECT_EQ(m.group_tabs(), (std::vector<std::uint64_t> { tab_m, n }));
                EXPECT_EQ(m.front(), n);
            } },
        { "a board's export", {},
            [&](Menus& m) -> MenuAction {
                // The board is opened and then N is put in front, so the action itself has to
                // bring the board forward. Its id isn't known before the row runs.
                std::uint64_t const board = m.open("B.canvas");
                m.app->activate_id(n);
                return ma::Board { board, wendle_app::app::board_act::Export {} };
            },
            "",
            [](Menus& m) {
                ASSERT_TRUE(m.app->modals().board_export);
                EXPECT_EQ(m.front(), m.app->modals().board_export->tab) << "the board comes to the front";
                // Cleared because the next row checks that no export opens for a board that is
                // gone.
                m.app->modals_mut().board_export.reset();
            } },
        { "the export of a board that closed", {}, ma::Board { 999, wendle_app::app::board_act::Export {} }, "",
            [](Menus& m) { EXPECT_FALSE(m.app->modals().board_export); } },
        { "split", {}, ma::Split { m.app->tabs().groups.focused().id, 1, tab_m }, "",
            [](Menus& m) { EXPECT_EQ(m.app->tabs().groups.ids().size(), 2u); } },

        // The editor's menu.
        { "extract with nothing chosen",
            [&](Menus& m) {
                // Makes sure there is nothing selected: a caret is an empty selection. Tabs
                // without an editor are passed over.
                m.app->activate_id(n);
                for (wendle_app::app::Tab& tab : m.app->tabs_mut().notes)
                    if (tab.editor)
                        tab.editor->document.set_selection(wendle_core::document::Selection::caret(0));
            },
            ma::ExtractToNote {}, "Select what to move to a new note", {} },
        { "the page's title", {}, ma::PageTitle { "https://example.org/a", 4 }, "",
            [](Menus& m) {
                // The recorded line has the address, the position 4 and the front tab; "told"
                // shows that the ask came with tell set.
                EXPECT_EQ(m.titles,
                    (std::vector<std::string> { fmt::format("https://example.org/a at 4 of {}, told", m.front()) }));
            } },
        { "learn a word",
            [](Menus& m) {
                // pick() runs no upkeep, so a whole frame is needed for the app to take up the
                // setting and have its speller ready.
                m.app->settings_mut().spell_check = true;
                m.frame();
            },
            ma::LearnWord { "wendle" }, "",
            [](Menus& m) { EXPECT_EQ(m.speller->learnt, (std::vector<std::string> { "wendle" })); } },
        { "ignore a word", {}, ma::IgnoreWord { "zettel" }, "",
            [](Menus& m) {
                EXPECT_EQ(m.speller->ignored, (std::vector<std::string> { "zettel" }));
                // Still the one word learnt in the row before, which is why that row has to come
                // first.
                EXPECT_EQ(m.speller->learnt.size(), 1u) << "only ignored, not learnt";
            } },
        { "a command", [](Menus& m) { m.app->settings_mut().live_preview = true; },
            ma::RunCommand { wendle_ui::keymap::Command::TogglePreview }, "Source mode",
            [](Menus& m) { EXPECT_FALSE(m.app->settings().live_preview); } },

        // The title bar's and the notifications' menus.
        { "pin a panel", {}, ma::Chrome { ma::Chrome::What::Pin, "links" }, "",
            [](Menus& m) { EXPECT_EQ(m.app->settings().pinned_panels.back(), "links"); } },
        { "show a panel", {}, ma::Chrome { ma::Chrome::What::TogglePanel, "links" }, "",
            [](Menus& m) { EXPECT_EQ(m.app->shown_panel(), "links"); } },
        { "mute notices", {}, ma::Chrome { ma::Chrome::What::Mute, {} }, "",
            [](Menus& m) {
                // The saved setting and the notices in memory have to change together, or muting
                // would wait for a later load.
                EXPECT_TRUE(m.app->settings().quiet_notices);
                ASSERT_NE(m.app->notices(), nullptr);
                EXPECT_TRUE(m.app->notices()->quiet());
            } },

        // Tags, and plugins' own entries.
        { "rename a tag", {}, item(Op::RenameTag, {}, "project"), "",
            [](Menus& m) {
                // The entry just opens the rename; it is dropped again so that nothing is left
                // over for the rows below.
                EXPECT_TRUE(m.app->modals().rewrite);
                m.app->modals_mut().rewrite.reset();
            } },
        { "a running plugin's entry", {}, ma::PluginItem { "author.plugin", "note", "one", { { "path", "N.md" } } }, "",
            [](Menus& m) { EXPECT_EQ(m.told, (std::vector<std::string> { "author.plugin note one path=N.md" })); } },
        { "a stopped plugin's entry", [](Menus& m) { m.told.clear(); },
            ma::PluginItem { "stopped.plugin", "note", "one", {} }, "", [](Menus& m) { EXPECT_TRUE(m.told.empty()); } },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Wipes the last row's message, so an empty expected toast proves that this row said
        // nothing.
        m.app->flash("", 0.0);
        if (row.before)
            row.before(m);
        // The action is made after before has run, because some of them depend on the tabs it
        // leaves.
        m.pick(row.action.make(m));
        // Compared ahead of check, which may answer a question or close a picker and so change
        // what shows.
        EXPECT_EQ(m.toast(), row.toast);
        if (row.check)
            row.check(m);
    }
}

// "Undo" and "Put it back" have their own tests beside what they undo.
// Typed since the last autosave is on no disk yet: the copies have it.
TEST(MenuActions, CopiesOfANoteHaveWhatItsTabShows)
{
    for (Op const op : { Op::CopyMarkdown, Op::CopyPlain }) {
        // A new app for each kind of copy, so the clipboard can't still hold the text of the one
        // before.
        Menus m(Files { { "N.md", "# N\n" } });
        m.open("N.md");
        // "# N\n" is four bytes long, so 4 to 4 is an insertion at the very end. The file on disk
        // still has the old text, and a copy made from there would lack the new line.
        ASSERT_TRUE(m.tab("N.md")->editor->document.replace_range(4, 4, "just typed\n"));
        m.pick(item(op, m.notes / "N.md"));
        EXPECT_EQ(m.headless.clipboard(), "# N\njust typed\n");
    }
}

// A notice's buttons are run through notice_act and not the menu, but they have to reach the same
// opener and the same commands.
TEST(MenuActions, NoticeButtonsRunOpenAndReveal)
{
    namespace na = wendle_ui::notices::act;
    Menus m(Files { { "N.md", "# N\n" }, { "F/a.md", "a" } });
    fs::path const& v = m.notes;
    // A known starting point: toggling from the live preview gives "Source mode".
    m.app->settings_mut().live_preview = true;
    struct Row {
        char const* name;
        wendle_ui::notices::Act act;
        std::string toast;
        std::string opened;
    };
    // Open passes on the file itself, while Reveal passes on the folder it is in: F/a.md becomes
    // F.
    Row const rows[] = {
        { "a command, as from the palette", na::Run { "toggle_preview" }, "Source mode", "" },
        { "a path handed to this computer's app", na::Open { v / "F/a.md" }, "", "file://" + (v / "F/a.md").string() },
        { "a path shown in the file manager", na::Reveal { v / "F/a.md" }, "", "file://" + (v / "F").string() },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        m.app->flash("", 0.0);
        m.opened.clear();
        m.app->notice_act(m.headless.ctx(), row.act, m.clock);
        EXPECT_EQ(m.toast(), row.toast);
        // Compares the whole list, so a second address opened along the way would fail too.
        EXPECT_EQ(m.opened, row.opened.empty() ? std::vector<std::string> {} : std::vector { row.opened });
    }
    EXPECT_TRUE(m.app->tabs().notes.empty()) << "nothing opened inside the app";
    // A command run from a notice is also remembered as a recent one.
    EXPECT_EQ(m.app->chrome().recent_commands.front(), "toggle_preview");
}

// Handing something to another app can fail without an error, by the opener answering false. The
// message of success must not be shown then.
TEST(MenuActions, AHandOffNoAppTakesIsToldOnlyAsAFailure)
{
    Menus m(Files { { "N.md", "# N\n" }, { "F/a.md", "a" } });
    // Takes the place of the recorder set in the constructor, so this test has no addresses to
    // look at.
    m.app->stand_ins().open_url = [](std::string const&) { return false; };
    m.open("N.md");
    m.pick(ma::Page { ma::Page::What::Print, m.notes / "N.md" });
    // Names the page made for printing, N.html, since that is the file no app would take, and not
    // the note it came from.
    EXPECT_EQ(m.toast(), "No app on this computer opens \u201cN.html\u201d");
    // Wiped so that the next check can't be met by what printing left behind.
    m.app->flash("", 0.0);
    m.pick(item(Op::OpenOutside, m.notes / "F/a.md"));
    EXPECT_EQ(m.toast(), "No app on this computer opens \u201ca.md\u201d");
}

TEST(MenuActions, TheOnlyTabAndNoNoteTab)
{
    Menus m(Files { { "N.md", "# N\n" } });
    // An editor action needs a note in front. With no tab open it has to be dropped without asking
    // for the focus.
    m.pick(ma::Editor { wendle_editor::action::Copy {} });
    EXPECT_FALSE(m.app->focus_editor_asked()) << "dropped without a note tab";
    std::uint64_t const n = m.open("N.md");
    // The one tab has no others and nothing to its right, so both entries must leave it open.
    m.pick(ma::CloseOthers { n });
    m.pick(ma::CloseRight { n });
    EXPECT_EQ(m.group_tabs(), (std::vector<std::uint64_t> { n }));
}

// Printing and opening elsewhere both need a file that another program can read, and a note inside
// a vault kept in one file has none.
TEST(MenuActions, AVaultInOneFileOffersNoPrintAndNoOtherApp)
{
    Menus m(Files {});
    fs::path const sealed = m.home.path() / "Sealed.wvault";
    // The vault lives in memory under this path, so the test writes no sealed file to disk.
    std::shared_ptr<wendle_fs::Fs> memory = wendle_fs::mem::MemFs::holding(sealed, {});
    ASSERT_TRUE(memory->write(*wendle_fs::VPath::parse("Plan.md"), "# Plan\n"));
    m.app->open_vault(sealed, memory);
    // Takes the labels alone, because the actions behind the entries aren't what is compared.
    auto labels = [](std::vector<wendle_app::app::MenuEntry> const& entries) {
        std::vector<std::string> out;
        for (auto const& entry : entries)
            out.push_back(entry.label);
        return out;
    };
    // Compares the full list, so an extra entry such as printing would fail.
    EXPECT_EQ(labels(m.app->page_entries(sealed / "Plan.md")),
        (std::vector<std::string> { "Export as a web page\u2026", "Export as plain markdown\u2026" }));
    // The menu doesn't have to offer this for it to be asked, so the action refuses by itself and
    // says why.
    m.pick(item(Op::OpenOutside, sealed / "Plan.md"));
    EXPECT_EQ(m.toast(), "\u201cPlan\u201d is inside this vault, so another app can't open it");
    EXPECT_TRUE(m.opened.empty());

    // A vault on disk as the opposite case: there the same menu ends with printing.
    Menus disk(Files { { "N.md", "n" } });
    EXPECT_EQ(labels(disk.app->page_entries(disk.notes / "N.md")).back(), "Print\u2026");
}

} // namespace menu_actions_tests
