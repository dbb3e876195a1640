// Board and drawing tabs as the application keeps them: written once they
// rest for the autosave delay, failures told once and tried again a delay
// later, another program's change kept beside the file, a link dropped on a
// note card added to that note, and tray presses reaching plugins.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "opened.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/later.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_ui/sidebar/drag.hpp"

namespace board_tabs_tests {

namespace fs = std::filesystem;
using wendle_test::Opened;
using wendle_test::read_file;

// Drives a headless application through frames with explicit times and then looks at what came of
// it: files in the notes folder, trace lines, the toast and the tab's own state. `Tabs` holds the
// application and sets a 3 second autosave delay, so the frame times in the tests are sums with
// that 3. Edits are made between frames, straight on the open document or view, and count from the
// next frame on. `frame` can run a hook inside the frame ahead of the application's update, which
// is how a link drag is put in place without a sidebar press.
constexpr char const* PLAN
    = R"({"nodes":[{"id":"a","type":"text","text":"A","x":0,"y":0,"width":100,"height":50}],"edges":[]})";
constexpr char const* SKETCH = R"({"type":"excalidraw","version":2,"elements":[]})";

struct Tabs : Opened {
    Tabs()
        : Opened(wendle_test::Files {
            { "Plan.canvas", PLAN },
            { "Sketch.excalidraw", SKETCH },
        })
    {
        // The expected times in the tests follow from this value: a change first seen by the frame
        // at 11.0 is due at 14.0, and a frame at 13.9 is still too early.
        app->settings_mut().autosave_delay = 3.0f;
    }

    // Runs one frame at time `at`. `before` is called with the frame's context just ahead of
    // `app->update`, so whatever it puts there is already in place when the application handles
    // the same frame's events.
    void frame(double at, std::vector<gui::Event> events = {}, std::function<void(gui::Context&)> const& before = {})
    {
        gui::input::RawInput raw;
        raw.time = at;
        raw.events = std::move(events);
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            if (before)
                before(ctx);
            app->update(ctx);
        });
    }

    // `at(0)` throws when no board is open, so a test whose tab was never made or is already gone
    // stops there rather than reading past the list.
    wendle_app::app::BoardTab& board() { return app->tabs_mut().boards.at(0); }
    wendle_app::app::DrawingTab& drawing() { return app->tabs_mut().drawings.at(0); }
    void move_card(float x)
    {
        // The edit goes through the document's `change`, not straight into the node. The tests
        // compare `doc->version` with the tab's `saved` to tell whether there is anything left to
        // write.
        board().doc->change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes.at(0).x = x;
    }
    // Counts trace lines equal to `line` as a whole, so a line naming another file or carrying
    // more text isn't counted. A save that fails leaves its line too: the count is of tries, not
    // of successes.
    long writes(std::string_view line) const { return std::ranges::count(heard, line); }
    // Gives the toast's text and the time it was told. The time tells a fresh notice from an older
    // one with the same words.
    std::optional<std::pair<std::string, double>> toast() const { return app->toast(); }
};

TEST(BoardTabs, WrittenOnceTheyRestForTheDelay)
{
    Tabs t;
    t.open("Plan.canvas");
    t.frame(1.0);
    // Falls between the frames at 1.0 and 10.0, so 10.0 is the first time at which the application
    // can see this change.
    t.move_card(10);
    t.frame(10.0);
    t.move_card(20);
    t.frame(11.0);
    // These frames are less than 3 s after 11.0 but reach 3.9 s after 10.0. A delay counted from
    // the first change would have written the board at 13.0 already.
    for (double at : { 12.0, 13.0, 13.9 })
        t.frame(at);
    EXPECT_EQ(t.writes("save_board Plan.canvas"), 0) << "3 s after the second change, not the first";
    // 11.0 + 3.0 = 14.0: the board is due when the delay has passed exactly, not only once it is
    // exceeded.
    t.frame(14.0);
    EXPECT_EQ(t.writes("save_board Plan.canvas"), 1);
    auto const board = wendle_core::board::Board::parse(read_file(t.notes / "Plan.canvas"));
    ASSERT_TRUE(board);
    // The value 20 shows that the one write held the latest state, not the 10 of the first change.
    EXPECT_EQ(board->nodes.at(0).x, 20.0f);
    // After a write the tab has to agree with both sides: `saved` with the version in memory, and
    // `stamp` with the file as it now lies on disk.
    EXPECT_EQ(t.board().saved, t.board().doc->version);
    EXPECT_EQ(t.board().stamp, wendle_fs::atomic::stamp(t.notes / "Plan.canvas"));
    // This is 6 s after the write, two whole delays, so a board still taken for changed would have
    // been written again.
    t.frame(20.0);
    EXPECT_EQ(t.writes("save_board Plan.canvas"), 1) << "an unchanged board isn't written again";
    EXPECT_EQ(t.take("publish drawing.saved").size(), 0u) << "boards publish nothing";

    t.app->open_looking(t.notes / "Sketch.excalidraw");
    t.frame(21.0);
    wendle_editor::drawing::DrawingView& view = *t.drawing().view;
    // Raising the revision by hand is what marks the drawing as changed; no shape is added. The
    // second raise is first seen at 31.0, so the write is due at 34.0, and 33.9 is only 2.9 s
    // later.
    ++view.revision;
    t.frame(30.0);
    ++view.revision;
    t.frame(31.0);
    t.frame(33.9);
    EXPECT_EQ(t.writes("save_drawing Sketch.excalidraw"), 0);
    t.frame(34.0);
    EXPECT_EQ(t.writes("save_drawing Sketch.excalidraw"), 1);
    EXPECT_EQ(t.writes("publish drawing.saved"), 1);
    // No change follows the write, so the file must hold exactly the text the view's drawing gives
    // now.
    EXPECT_EQ(read_file(t.notes / "Sketch.excalidraw"), view.drawing.to_json());
    EXPECT_EQ(t.drawing().saved_revision, view.revision);
}

TEST(BoardTabs, AFailingSaveIsToldOnceAndTriedAgainADelayLater)
{
    Tabs t;
    t.open("Plan.canvas");
    t.frame(1.0);
    // A folder where the file was: no write can take its place.
    fs::remove(t.notes / "Plan.canvas");
    // The inner `x` keeps the folder from being empty, so a plain remove can't clear it out of the
    // way either.
    fs::create_directories(t.notes / "Plan.canvas" / "x");
    t.move_card(10);
    t.frame(10.0);
    t.frame(13.0);
    EXPECT_EQ(t.writes("save_board Plan.canvas"), 1);
    ASSERT_TRUE(t.toast());
    EXPECT_TRUE(t.toast()->first.starts_with("Couldn't save Plan: ")) << t.toast()->first;
    // The wait for the next try runs from the failed one: 13.0 + 3.0 = 16.0, and 15.9 is still
    // short of it. The change stays unsaved all the while, so without that wait each frame would
    // try again.
    for (double at : { 13.1, 14.0, 15.9 })
        t.frame(at);
    EXPECT_EQ(t.writes("save_board Plan.canvas"), 1) << "not at frame rate";
    t.frame(16.0);
    EXPECT_EQ(t.writes("save_board Plan.canvas"), 2);
    // The second failure came at 16.0, yet the toast still carries 13.0, the time of the first.
    EXPECT_EQ(t.toast()->second, 13.0) << "one notice for the run of failures";
    // A failed write must leave `saved` behind the version. Otherwise the tab would pass for saved
    // and closing it would lose the change.
    EXPECT_NE(t.board().saved, t.board().doc->version);

    // Closing asks for a save; while it fails the tab stays, and says why.
    std::uint64_t const id = t.board().id;
    // The close is asked for by id, so the same request can be made again at 19.0, once the path
    // is free.
    t.app->close_id(id, 17.0);
    ASSERT_EQ(t.app->tabs().boards.size(), 1u);
    // A retry in the background stays quiet, but a close the user asked for is answered each time
    // it fails: the toast's time moves from 13.0 to 17.0.
    EXPECT_EQ(t.toast()->second, 17.0);
    std::vector<std::string> const failed = t.app->save_all(18.0);
    EXPECT_EQ(failed.size(), 1u);

    // Takes the folder with what is in it, leaving no file at the path. The close then has to
    // write the board anew before the tab may go.
    fs::remove_all(t.notes / "Plan.canvas");
    t.app->close_id(id, 19.0);
    EXPECT_TRUE(t.app->tabs().boards.empty());
    EXPECT_TRUE(wendle_core::board::Board::parse(read_file(t.notes / "Plan.canvas")));
}

TEST(BoardTabs, AnotherProgramsChangeIsKeptBesideTheFile)
{
    Tabs t;
    t.open("Plan.canvas");
    t.frame(1.0);
    t.move_card(10);
    // Written by another program while the board holds unsaved changes.
    std::string const theirs = R"({"nodes":[],"edges":[]})";
    wendle_test::write_file(t.notes / "Plan.canvas", theirs);
    // Moves the file's time 5 s ahead, so that the outside write shows even where two writes close
    // together would get the same time from the file system.
    fs::last_write_time(
        t.notes / "Plan.canvas", fs::last_write_time(t.notes / "Plan.canvas") + std::chrono::seconds(5));
    t.app->check_disk(true, 2.0);
    // The other program's board has no nodes and the open one has a single node, so the count
    // tells which of them is in memory.
    EXPECT_EQ(t.board().doc->board.nodes.size(), 1u) << "unsaved changes are not read over";
    ASSERT_TRUE(t.app->save_all(3.0).empty());
    // The other version must be put aside before the tab's own board takes the file's place; once
    // written over, its text would be gone.
    EXPECT_EQ(read_file(t.notes / "Plan (changed on disk).canvas"), theirs);
    EXPECT_EQ(t.toast()->first,
        "\u201cPlan\u201d was changed on disk too: that version is kept as \u201cPlan (changed on disk)\u201d");
    auto const ours = wendle_core::board::Board::parse(read_file(t.notes / "Plan.canvas"));
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->nodes.at(0).x, 10.0f);

    // Our own save leaves nothing to keep the next time.
    t.move_card(20);
    ASSERT_TRUE(t.app->save_all(4.0).empty());
    // If the tab kept the stamp from before its own write, this save would take that write for
    // another program's and put a second copy aside, numbered 1.
    EXPECT_FALSE(fs::exists(t.notes / "Plan (changed on disk) 1.canvas"));
}

TEST(BoardTabs, ALinkDroppedOnANoteCardIsAddedToThatNote)
{
    Tabs t;
    wendle_test::write_file(t.notes / "Notes" / "Closed.md", "# Closed");
    wendle_test::write_file(t.notes / "Notes" / "Open.md", "# Open\nlast line");
    wendle_test::write_file(t.notes / "Notes" / "Empty.md", "");
    wendle_test::write_file(t.notes / "Notes" / "Broken.md", "# Broken");
    // Four cards of 100 by 100 lie with 50 between them, one for each kind of note: closed, open,
    // empty, and one whose file is later replaced by a folder. A drop at a card's centre can't
    // touch its neighbour.
    wendle_test::write_file(t.notes / "Cards.canvas",
        R"({"nodes":[)"
        R"({"id":"c","type":"file","file":"Notes/Closed.md","x":0,"y":0,"width":100,"height":100},)"
        R"({"id":"o","type":"file","file":"Notes/Open.md","x":150,"y":0,"width":100,"height":100},)"
        R"({"id":"e","type":"file","file":"Notes/Empty.md","x":0,"y":150,"width":100,"height":100},)"
        R"({"id":"b","type":"file","file":"Notes/Broken.md","x":150,"y":150,"width":100,"height":100}]})");
    // The notes and the board were written after the application had started, so the vault is
    // scanned again before they are opened.
    t.app->rescan_from(std::nullopt, std::nullopt);
    t.open("Notes/Open.md");
    t.frame(0.8);
    wendle_app::app::Tab* note = t.tab("Notes/Open.md");
    ASSERT_TRUE(note && note->editor);
    t.open("Cards.canvas");
    t.frame(1.0);
    t.frame(1.1);
    wendle_app::app::BoardTab* tab = nullptr;
    // Keeps the pointer found so far and replaces it on a match; with no match it stays null,
    // which the assertion below catches.
    for (wendle_app::app::BoardTab& one : t.app->tabs_mut().boards)
        tab = one.path == t.notes / "Cards.canvas" ? &one : tab;
    ASSERT_TRUE(tab && tab->view);
    wendle_editor::board::BoardView const& view = *tab->view;
    wendle_ui::sidebar::LinkDrag const carried { "[[Plan]]", t.notes / "Plan.canvas", false };
    // Puts the drag's payload into the context by hand. `drop` passes it to the frames of the move
    // and the release, so the payload is there when the release is handled.
    auto hold = [&](gui::Context& ctx) {
        gui::state(ctx).set_payload(
            std::make_shared<wendle_ui::sidebar::LinkDrag const>(carried), typeid(wendle_ui::sidebar::LinkDrag));
    };
    double at = 1.2;
    // Turns a card's place on the board into a point on the screen through the view's camera, then
    // moves there and releases. No press comes first, since `hold` supplies the drag. A third
    // frame without the payload follows, and `at` goes on by 0.2 so that the next drop's times
    // come later.
    auto drop = [&](float x, float y) {
        gui::Pos2 const card = view.camera.card_rect(view.rect, x, y, 100, 100).center();
        // Inside a lambda a failed assertion leaves only the lambda: the drop is not made, while
        // the test goes on with its later checks.
        ASSERT_TRUE(view.rect.contains(card));
        t.frame(at, { gui::input::PointerMovedEvent { card } }, hold);
        t.frame(at + 0.05, { gui::input::PointerButtonEvent { card, gui::PointerButton::Primary, false, {} } }, hold);
        t.frame(at + 0.1);
        at += 0.2;
    };

    drop(0, 0);
    // The note had no newline at its end, so one is added before the link to keep it off the
    // heading's line, and another after it. No tab holds this note, so the file itself is changed.
    EXPECT_EQ(read_file(t.notes / "Notes" / "Closed.md"), "# Closed\n[[Plan]]\n");

    // An open note takes the line in its tab, where unsaved typing lives;
    // the file is the tab's to write.
    drop(150, 0);
    EXPECT_EQ(note->editor->document.text().to_string(), "# Open\nlast line\n[[Plan]]\n");

    drop(0, 150);
    EXPECT_EQ(read_file(t.notes / "Notes" / "Empty.md"), "[[Plan]]\n") << "no blank line before the first";
    EXPECT_FALSE(t.toast());

    // A note open only to read refuses the line, as it refuses typing.
    note->set_read_only("Shown for reading");
    // The number of undo steps is taken first, so that a refused drop which still left an empty
    // step behind would be noticed.
    std::size_t const steps = note->editor->document.undo_entries().size();
    drop(150, 0);
    EXPECT_EQ(note->editor->document.text().to_string(), "# Open\nlast line\n[[Plan]]\n");
    EXPECT_EQ(note->editor->document.undo_entries().size(), steps) << "nothing to undo either";
    // The link added to this note earlier is still only in its tab: the frames have reached 1.9,
    // well inside the 3 s delay, so the autosave has not written it yet.
    EXPECT_EQ(read_file(t.notes / "Notes" / "Open.md"), "# Open\nlast line");
    ASSERT_TRUE(t.toast());
    EXPECT_EQ(t.toast()->first, "This is only to read");
    note->set_read_only(std::nullopt);

    // A folder where the note was: the read fails, and says so.
    fs::remove(t.notes / "Notes" / "Broken.md");
    fs::create_directories(t.notes / "Notes" / "Broken.md" / "x");
    drop(150, 150);
    ASSERT_TRUE(t.toast());
    std::string const prefix = "Couldn't add the link to \u201cBroken\u201d: ";
    EXPECT_TRUE(t.toast()->first.starts_with(prefix)) << t.toast()->first;
    EXPECT_GT(t.toast()->first.size(), prefix.size()) << "the reason follows";
    // The failed drop must not clear the folder away to make room for a note.
    EXPECT_TRUE(fs::is_directory(t.notes / "Notes" / "Broken.md" / "x"));

    EXPECT_EQ(tab->doc->version, 0u) << "the board itself stays as it is";
}

TEST(BoardTabs, ATrayPressReachesTheRunningPluginWithTheBoardsPath)
{
    Tabs t;
    // Owns copies of what the plugin was told, since the views passed to `menu` need not outlive
    // the call.
    struct Heard {
        std::string plugin, id, place;
        std::map<std::string, std::string, std::less<>> data;
    };
    std::vector<Heard> heard;
    bool running = true;
    auto& seams = t.app->plugin_seams();
    // Reads `running` by reference, so the test can stop the plugin later without setting the seam
    // again.
    seams.running = [&](std::string_view) { return running; };
    seams.menu = [&](std::string_view plugin, std::string_view place, std::string_view id,
                     std::map<std::string, std::string, std::less<>> const& data) {
        heard.push_back({ std::string(plugin), std::string(id), std::string(place), data });
    };
    t.app->plugins_mut().menus.push_back({ "p.one", "sort", "Sort cards", "tray", wendle_ui::icons::Icon::List });
    t.open("Plan.canvas");
    t.frame(1.0);
    t.frame(1.1);
    wendle_editor::board::BoardView& view = *t.board().view;
    view.selected = { "a" };
    // The place of the button is worked out from the bar's rectangle for one entry, matching the
    // single menu registered above. A second entry would need another count here.
    gui::Rect const bar = wendle_editor::board::bottom_bar_rect(view.rect, 1);
    gui::Pos2 const button { bar.min.x + 4 + 15, bar.center().y };
    // Move, press and release come in frames of their own, 0.05 s apart, so the pointer is already
    // over the button when it goes down.
    auto click = [&](double at, gui::PointerButton which = gui::PointerButton::Primary) {
        t.frame(at, { gui::input::PointerMovedEvent { button } });
        t.frame(at + 0.05, { gui::input::PointerButtonEvent { button, which, true, {} } });
        t.frame(at + 0.1, { gui::input::PointerButtonEvent { button, which, false, {} } });
    };
    click(2.0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].plugin, "p.one");
    EXPECT_EQ(heard[0].id, "sort");
    EXPECT_EQ(heard[0].place, "tray");
    EXPECT_EQ(heard[0].data.at("path"), "Plan.canvas");
    // The values in this map are strings, so the selection travels as JSON text inside one.
    EXPECT_EQ(heard[0].data.at("selected"), R"(["a"])");
    running = false;
    click(3.0);
    EXPECT_EQ(heard.size(), 1u) << "a stopped plugin hears nothing";

    // A secondary press opens the entries plugins registered for the
    // button, at the pointer, each carrying the board's path and selection.
    std::vector<std::pair<std::string, std::string>> asked;
    // The place asked for is built from the button's own place and id: "tray" and "sort" give
    // "button/tray/sort". Other places get an empty list.
    seams.entries = [&](std::string const& place, std::optional<std::string> const& plugin, std::string const& value) {
        EXPECT_FALSE(plugin);
        asked.emplace_back(place, value);
        std::vector<wendle_app::app::sidebar_menus::PluginEntry> out;
        if (place == "button/tray/sort")
            out.push_back({ "by-name",
                wendle_app::app::MenuEntry::item("By name", wendle_app::app::menu_action::Item {}), "p", "p" });
        return out;
    };
    click(4.0, gui::PointerButton::Secondary);
    // The click took three frames, yet the entries were asked for once.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "button/tray/sort");
    // Here path and selection form one JSON object, with `selected` a real array, unlike the
    // string map a primary press hands over.
    EXPECT_EQ(asked[0].second, R"({"path":"Plan.canvas","selected":["a"]})");
    auto const& menu = t.app->modals().menu;
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->entries.size(), 1u);
    EXPECT_EQ(menu->entries[0].label, "By name");
    EXPECT_EQ(menu->at, button);
    EXPECT_EQ(heard.size(), 1u) << "the menu's press runs nothing by itself";
}

TEST(DrawingNow, TheTabsDrawingWinsOverItsFile)
{
    Tabs t;
    wendle_test::write_file(t.notes / "Empty.excalidraw", "  \n");
    wendle_test::write_file(t.notes / "Bad.excalidraw", "{ nope");
    // A folder named like a drawing exists but can't be read as one; it is told in the same words
    // as a missing file.
    fs::create_directories(t.notes / "drawings" / "Sketch.excalidraw");
    auto said = [&](fs::path const& path) {
        auto const got = t.app->drawing_now(path);
        return got ? std::string("read") : got.error().message();
    };
    EXPECT_EQ(said(t.notes / "drawings/Sketch.excalidraw"), "there's no drawing \u201cSketch\u201d") << "a folder";
    EXPECT_EQ(said(t.notes / "Gone.excalidraw"), "there's no drawing \u201cGone\u201d");
    auto const bad = t.app->drawing_now(t.notes / "Bad.excalidraw");
    ASSERT_FALSE(bad);
    // The parser's own message comes through unchanged, so the caller learns what is wrong with
    // the text.
    EXPECT_EQ(bad.error().message(), wendle_core::excalidraw::Drawing::parse("{ nope").error().message());
    // A file holding nothing but white space counts as an empty drawing, not as a broken one.
    auto const empty = t.app->drawing_now(t.notes / "Empty.excalidraw");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, wendle_core::excalidraw::Drawing {});

    // Open with changes not yet saved, and its file gone: read as shown.
    t.app->open_looking(t.notes / "Sketch.excalidraw", true);
    t.frame(1.0);
    wendle_editor::drawing::DrawingView& view = *t.drawing().view;
    view.drawing.background = "#ffeedd";
    ++view.revision;
    // With the file gone, a read that went to the disk would end in "there's no drawing", so
    // success here shows that the tab was used.
    fs::remove(t.notes / "Sketch.excalidraw");
    // The doubled slash makes the path's text differ from the tab's while it names the same file,
    // so the tab can't be found by comparing the text alone.
    auto const shown = t.app->drawing_now(fs::path(t.notes.string() + "//Sketch.excalidraw"));
    ASSERT_TRUE(shown) << shown.error().message();
    EXPECT_EQ(shown->background, "#ffeedd");
    view.drawing.background = "#000000";
    EXPECT_EQ(shown->background, "#ffeedd") << "the copy is the script's";
}

} // namespace board_tabs_tests
