// Deleting into Recently deleted, putting back and deleting for good, over a
// real vault on disk: what goes, what stays, what is written and what the
// user is told.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "opened.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/favourites.hpp"
#include "wendle_core/hidden.hpp"
#include "wendle_core/order.hpp"
#include "wendle_core/store.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/palette.hpp"
#include "wrapped_fs.hpp"

namespace deleting_tests {

namespace fs = std::filesystem;
namespace trash = wendle_core::trash;
using wendle_app::app::WendleApp;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;
using Outcome = WendleApp::DeleteOutcome;

// Projects2 starts with the same letters as Projects but is not below it, so matching paths by
// plain text prefix would take too much. The board is there because boards are kept in a tab list
// apart from notes.
Files const VAULT = {
    { "Projects/Plan.md", "# Plan\n" },
    { "Projects/Board.canvas", R"({"nodes":[],"edges":[]})" },
    { "Projects/Old/Note.md", "# Note\n" },
    { "Projects2/x.md", "# x\n" },
    { "Inbox.md", "# Inbox\n" },
    { "Other.md", "# Other\n" },
};

/// The vault with favourites, hidden items and a manual order, some of them
/// at or below Projects and some only beside it.
void lists(Opened& at)
{
    // Everything is written through a storage of its own rather than through the app, so the app
    // has to read the lists from disk.
    fs::path const& v = at.notes;
    auto storage = std::make_shared<wendle_fs::disk::DiskFs>(v);
    wendle_core::favourites::Favourites favourites;
    for (char const* item : { "Projects/Plan.md", "Projects2/x.md", "Inbox.md" })
        (void)favourites.set(v, v / item, wendle_core::favourites::Favourite::On);
    wendle_core::store::Store store;
    // Favourites are kept as one blob inside the store, while the hidden list and the order each
    // save themselves.
    store.blobs().put(wendle_core::favourites::BLOB, favourites.to_bytes());
    store.save_in(storage);
    wendle_core::hidden::Hidden hidden;
    (void)hidden.set(v, v / "Projects/Old", wendle_core::hidden::Hide::Yes);
    (void)hidden.set(v, v / "Projects2", wendle_core::hidden::Hide::Yes);
    hidden.save_in(storage);
    wendle_core::order::Order order;
    std::vector<std::string> const top { "Projects", "Projects2", "Inbox.md", "Other.md" };
    std::vector<std::string> const projects { "Plan.md", "Old", "Board.canvas" };
    order.arrange(v, v, top);
    order.arrange(v, v / "Projects", projects);
    // The wait after this lets work put off until later finish, so that the lists are written
    // before the caller goes on.
    order.save_in(storage);
    (void)wendle_core::later::wait();
}

void type(Opened& o, std::string const& name, std::string_view text)
{
    // Puts text at the start of an open note's document and doesn't save it, so what the disk
    // holds afterwards tells whether the app saved. A failed ASSERT here ends only this helper,
    // not the test that called it.
    wendle_app::app::Tab* tab = o.tab(name);
    ASSERT_TRUE(tab && tab->editor);
    ASSERT_TRUE(tab->editor->document.replace_range(0, 0, text));
}

// Notes come first and boards after them, whatever order they were opened in. The expected lists
// below have to follow that.
std::vector<std::string> tab_names(Opened& o)
{
    std::vector<std::string> out;
    for (auto const& tab : o.app->tabs().notes)
        out.push_back(tab.path.lexically_relative(o.notes).generic_string());
    for (auto const& tab : o.app->tabs().boards)
        out.push_back(tab.path.lexically_relative(o.notes).generic_string());
    return out;
}

/// The notice centre's newest notice.
wendle_ui::notices::Notice const* last_notice(Opened& o)
{
    // Gives null both when there is no notice centre and when it holds nothing. The update comes
    // before the read so that the kept list is current.
    if (!o.app->notices())
        return nullptr;
    o.app->notices()->update(0.0);
    auto const& kept = o.app->notices()->kept();
    return kept.empty() ? nullptr : &kept.back().notice;
}

std::string toast(Opened& o)
{
    return o.app->toast() ? o.app->toast()->first : std::string();
}

// A time that no write during the run could leave on a file. A file set to it that still has it
// afterwards has not been written again.
fs::file_time_type const LONG_AGO = fs::file_time_type::clock::now() - std::chrono::hours(48);

TEST(RecentlyDeleted, TakesTheItemWithEverythingBelowItAndNothingBeside)
{
    // `note` tells a single note from a folder, and several checks below turn on it: the events,
    // the hidden file, the rank of Projects and what Undo announces.
    struct Case {
        char const* item;
        bool note;
        std::vector<std::string> tabs_left;
        std::vector<std::string> favourites_left;
        std::vector<std::string> hidden_left;
        /// Where the first tab's edit is looked for inside the entry.
        char const* edited_inside;
    };
    // Deleting the folder also closes the board and the nested note and drops Projects/Old from
    // the hidden list. The deleted item sits in its entry under its own file name, so the edit is
    // at Plan.md in one case and at Projects/Plan.md in the other.
    Case const cases[] = {
        { "Projects/Plan.md", true, { "Projects/Old/Note.md", "Projects2/x.md", "Other.md", "Projects/Board.canvas" },
            { "Projects2/x.md", "Inbox.md" }, { "Projects/Old", "Projects2" }, "Plan.md" },
        { "Projects", false, { "Projects2/x.md", "Other.md" }, { "Projects2/x.md", "Inbox.md" }, { "Projects2" },
            "Projects/Plan.md" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.item);
        Opened o(VAULT, lists);
        fs::path const& v = o.notes;
        for (char const* name : { "Projects/Plan.md", "Projects/Old/Note.md", "Projects2/x.md", "Other.md" })
            o.open(name);
        o.open("Projects/Board.canvas");
        // The edit is left unsaved, so the delete has to save it before moving the file.
        type(o, "Projects/Plan.md", "edited ");
        fs::last_write_time(v / ".wendle/hidden", LONG_AGO);
        std::uint64_t const generation = o.app->vault().tree_generation;
        // Cleared after the tabs were opened, so that only what the delete itself announces is
        // counted.
        o.heard.clear();
        auto& heard = o.hear({ "note.deleted" });

        o.app->trash(v / c.item, 1.0);
        (void)wendle_core::later::wait();

        // The entry is read back from storage, and its name is needed below both to find the files
        // and to check what Undo carries.
        std::vector<trash::Deleted> const entries = trash::list(*o.app->storage());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].path.text(), c.item);
        EXPECT_FALSE(fs::exists(v / c.item));
        fs::path const kept = v / ".wendle/trash" / entries[0].name / c.edited_inside;
        EXPECT_EQ(read_file(kept), "edited # Plan\n") << "the edit was saved before the delete";

        using wendle_plugin::events::Event;
        // Deleting a folder announces nothing for the notes inside it. Only an item that is itself
        // a note gives an event.
        EXPECT_EQ(Opened::taken(heard),
            c.note ? std::vector<Event> { wendle_plugin::events::NoteDeleted { v / c.item } } : std::vector<Event> {});
        EXPECT_EQ(tab_names(o), c.tabs_left);

        EXPECT_EQ(o.app->vault().favourites.entries(), c.favourites_left);
        // Loaded afresh from storage, because the list in memory being right doesn't show that it
        // was saved.
        wendle_core::store::Store const store = wendle_core::store::Store::load_in(*o.app->storage());
        auto const blob = store.blobs().get(wendle_core::favourites::BLOB);
        ASSERT_TRUE(blob);
        EXPECT_EQ(wendle_core::favourites::Favourites::parse(*blob).entries(), c.favourites_left)
            << "the store holds the shortened list";
        std::vector<std::string> const hidden(
            o.app->vault().hidden.entries().begin(), o.app->vault().hidden.entries().end());
        EXPECT_EQ(hidden, c.hidden_left);
        // Both sides are yes or no. For the note the old time must still be there, since no hidden
        // path was touched; for the folder it must be gone, since Projects/Old was dropped.
        EXPECT_EQ(fs::last_write_time(v / ".wendle/hidden") == LONG_AGO, c.note)
            << "the hidden list is written only when the delete changed it";
        EXPECT_EQ(wendle_core::hidden::Hidden::load_in(*o.app->storage()).to_text(), o.app->vault().hidden.to_text());

        auto const& order = o.app->vault().order;
        // Plan.md loses its place in both cases. Projects keeps its own place among the top items
        // unless it was the thing deleted, and Projects2 keeps its place either way.
        EXPECT_FALSE(order.rank(v, v / "Projects", "Plan.md"));
        EXPECT_EQ(order.rank(v, v, "Projects").has_value(), c.note);
        EXPECT_TRUE(order.rank(v, v, "Projects2"));
        EXPECT_EQ(wendle_core::order::Order::load_in(*o.app->storage()), order);

        EXPECT_GT(o.app->vault().tree_generation, generation) << "walked again";
        EXPECT_FALSE(wendle_core::vault::node_at(o.app->tree(), v / "Projects/Plan.md"));

        wendle_ui::notices::Notice const* notice = last_notice(o);
        ASSERT_TRUE(notice);
        std::string const name = fs::path(c.item).filename().string();
        EXPECT_EQ(notice->text, "Moved \u201c" + name + "\u201d to Recently deleted");
        EXPECT_EQ(notice->life, std::chrono::nanoseconds(std::chrono::seconds(5)));
        ASSERT_EQ(notice->actions.size(), 1u);
        EXPECT_EQ(notice->actions[0].first, "Undo");
        // Undo carries the name of the entry, not the path of the item. An entry is found by that
        // name even when something new has taken the old path.
        EXPECT_EQ(notice->actions[0].second,
            wendle_ui::notices::Act(wendle_ui::notices::act::Restore { { entries[0].name } }));

        // Its Undo puts it back where it was, announced as made again.
        o.heard.clear();
        // The notice's own action is run, not a restore called by hand, so this covers the path
        // from the button to the files. The restored text includes the edit that was saved on the
        // way out.
        o.app->notice_act(o.headless.ctx(), notice->actions[0].second, 2.0);
        EXPECT_EQ(read_file(v / "Projects/Plan.md"), "edited # Plan\n");
        EXPECT_TRUE(trash::list(*o.app->storage()).empty());
        EXPECT_EQ(toast(o), "Put back \u201c" + name + "\u201d");
        EXPECT_TRUE(wendle_core::vault::node_at(o.app->tree(), v / "Projects/Plan.md"));
        // Putting back mirrors the delete: one event for a note and none for a folder.
        EXPECT_EQ(o.take("publish note.created").size(), c.note ? 1u : 0u);
    }
}

// A new note is named after its heading at its first save; the save that
// comes before its delete must not move it out from under the delete.
TEST(RecentlyDeleted, ANewNoteGoesUnderTheNameItHas)
{
    Opened o(VAULT);
    o.app->new_note(std::nullopt, 1.0);
    ASSERT_TRUE(o.tab("Untitled.md"));
    ASSERT_TRUE(o.tab("Untitled.md")->follows_heading);
    // This heading would rename the note to "Fresh idea.md" at an ordinary first save. The delete
    // still has to save the text, but under the name Untitled.md.
    type(o, "Untitled.md", "# Fresh idea\n");

    o.app->trash(o.notes / "Untitled.md", 1.0);
    (void)wendle_core::later::wait();
    std::vector<trash::Deleted> const entries = trash::list(*o.app->storage());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path.text(), "Untitled.md");
    // Neither name may be left on disk or in a tab. A rename during the save would have left
    // "Fresh idea.md" behind, with the delete looking for a file no longer there.
    EXPECT_FALSE(fs::exists(o.notes / "Untitled.md"));
    EXPECT_FALSE(fs::exists(o.notes / "Fresh idea.md"));
    EXPECT_FALSE(o.tab("Untitled.md") || o.tab("Fresh idea.md"));
    EXPECT_EQ(read_file(o.notes / ".wendle/trash" / entries[0].name / "Untitled.md"), "# Fresh idea\n")
        << "with what was typed";
}

TEST(RecentlyDeleted, PutBackBesideWhatTookItsPlaceAndSeveralAtOnce)
{
    Opened o(VAULT);
    fs::path const& v = o.notes;
    o.app->trash(v / "Projects/Plan.md", 1.0);
    // A different file now stands at the old path, so putting the note back must neither replace
    // it nor fail. The restored one takes "(restored)" before its extension.
    wendle_test::write_file(v / "Projects/Plan.md", "# A new plan\n");
    std::string const id = trash::list(*o.app->storage()).at(0).name;
    o.app->restore_deleted({ id }, 2.0);
    EXPECT_EQ(read_file(v / "Projects/Plan (restored).md"), "# Plan\n");
    EXPECT_EQ(read_file(v / "Projects/Plan.md"), "# A new plan\n");
    EXPECT_EQ(toast(o), "Put back \u201cPlan (restored).md\u201d");

    // One notice for several, counting only what went to Recently deleted,
    // with the same wording for one.
    fs::path const outside = o.home.path() / "elsewhere.md";
    wendle_test::write_file(outside, "out\n");
    std::string const data = (o.home.path() / ".local/share").string();
    // Files outside the vault go to the desktop's trash, which lives under this directory.
    // Pointing it into the test's home keeps them out of the trash of whoever runs the tests. The
    // variable belongs to the whole process, so it is unset again below.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // No `notice` means that the call must add none at all.
    struct Case {
        std::vector<fs::path> paths;
        std::optional<std::string> notice;
    };
    // In the first case missing.md doesn't exist, so two of three count. In the second, one file
    // goes to the system trash and the other doesn't exist, which leaves nothing to count and
    // nothing for Undo to put back.
    Case const cases[] = {
        { { v / "Inbox.md", v / "Other.md", v / "missing.md" }, "Moved 2 items to Recently deleted" },
        { { outside, v / "gone.md" }, std::nullopt },
        { { v / "Projects2/x.md" }, "Moved 1 items to Recently deleted" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.paths.front().string());
        // Notices from earlier deletes are still kept, so a call that should say nothing is
        // checked by the count staying the same, not by the list being empty.
        std::size_t const before = o.app->notices()->kept().size();
        o.app->trash_many(c.paths, 3.0);
        wendle_ui::notices::Notice const* notice = last_notice(o);
        if (!c.notice) {
            EXPECT_EQ(o.app->notices()->kept().size(), before);
            continue;
        }
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text, *c.notice);
        EXPECT_EQ(notice->actions.at(0).first, "Undo");
    }
    unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(fs::exists(outside));

    // Inbox.md, Other.md and Projects2/x.md are left. Plan.md was put back, so its entry is gone,
    // and the file from outside has none here.
    std::vector<std::string> ids;
    for (trash::Deleted const& entry : trash::list(*o.app->storage()))
        ids.push_back(entry.name);
    ASSERT_EQ(ids.size(), 3u);
    o.app->restore_deleted(ids, 4.0);
    EXPECT_EQ(toast(o), "Put back 3 items");
    EXPECT_TRUE(fs::exists(v / "Inbox.md") && fs::exists(v / "Other.md") && fs::exists(v / "Projects2/x.md"));

    // The ids are gone now: nothing is said and nothing walked.
    std::uint64_t const generation = o.app->vault().tree_generation;
    // The toast is blanked first, or "Put back 3 items" from the call before would still be
    // showing and hide whether this one spoke.
    o.app->flash("", 5.0);
    o.app->restore_deleted(ids, 6.0);
    EXPECT_EQ(toast(o), "");
    EXPECT_EQ(o.app->vault().tree_generation, generation);
}

TEST(RecentlyDeleted, ForGoodKeepsNothingAndSavesNothing)
{
    Opened o(VAULT);
    fs::path const& v = o.notes;
    o.open("Inbox.md");
    type(o, "Inbox.md", "never saved ");
    // The `true` asks for deletion for good. The outcome is Gone, and no entry is left behind even
    // though the tab held an unsaved edit.
    EXPECT_EQ(o.app->delete_now(v / "Inbox.md", true, 1.0), (Outcome { Outcome::Kind::Gone, {} }));
    EXPECT_FALSE(fs::exists(v / "Inbox.md"));
    EXPECT_FALSE(o.tab("Inbox.md"));
    EXPECT_TRUE(trash::list(*o.app->storage()).empty());

    o.app->trash(v / "Other.md", 2.0);
    o.app->trash(v / "Projects", 2.0);
    o.app->trash(v / "Projects2/x.md", 2.0);
    std::vector<std::string> ids;
    for (trash::Deleted const& entry : trash::list(*o.app->storage()))
        ids.push_back(entry.name);
    ASSERT_EQ(ids.size(), 3u);
    struct Case {
        std::vector<std::string> ids;
        char const* told;
        std::size_t left;
    };
    // The cases run in turn on the same three entries, so their order matters: 3 becomes 2, then
    // 0. "1-1" names no entry and isn't counted, so three ids give "Deleted 2 items", and the last
    // case finds none of its ids and says nothing.
    Case const cases[] = {
        { { ids[0] }, "Deleted permanently", 2 },
        { { ids[1], ids[2], "1-1" }, "Deleted 2 items permanently", 0 },
        { { ids[0], "1-1" }, "", 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.told);
        // Blanked before each call so that the last case can't be answered by the toast of the one
        // before it.
        o.app->flash("", 3.0);
        o.app->forget_deleted(c.ids, 3.0);
        EXPECT_EQ(toast(o), c.told);
        EXPECT_EQ(trash::list(*o.app->storage()).size(), c.left);
    }
    EXPECT_FALSE(fs::exists(v / "Other.md"));
}

TEST(RecentlyDeleted, OutsideTheVaultGoesToTheSystemTrashInEitherMode)
{
    Opened o(VAULT);
    std::string const data = (o.home.path() / ".local/share").string();
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Both modes send a file outside the vault to the system trash. The two file names differ so
    // that the second can't collide with the first there.
    for (bool const for_good : { false, true }) {
        SCOPED_TRACE(for_good);
        fs::path const outside = o.home.path() / (for_good ? "gone.md" : "kept.md");
        wendle_test::write_file(outside, "# Out\n");
        o.app->open_looking(outside, true);
        auto& notes = o.app->tabs_mut().notes;
        auto tab = std::ranges::find(notes, outside, &wendle_app::app::Tab::path);
        ASSERT_NE(tab, notes.end());
        // The unsaved edit tells the two modes apart: a plain delete saves it first, so the
        // trashed file has "typed ", while a delete for good leaves the file as it was on disk.
        ASSERT_TRUE(tab->editor->document.replace_range(0, 0, "typed "));
        // Counted after the outside file was opened, so an equal count later means that its tab is
        // still there. Inside the vault a delete closes the tab.
        std::size_t const tabs = notes.size();
        if (for_good) {
            EXPECT_EQ(o.app->delete_now(outside, true, 1.0), (Outcome { Outcome::Kind::Gone, {} }));
        } else {
            o.app->trash(outside, 1.0);
            EXPECT_EQ(toast(o), "Moved \u201ckept.md\u201d to Trash");
        }
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_EQ(o.app->tabs().notes.size(), tabs) << "its tab stays";
        fs::path const landed = fs::path(data) / "Trash/files" / outside.filename();
        EXPECT_EQ(read_file(landed), for_good ? "# Out\n" : "typed # Out\n") << "saved first only when not for good";

        // The desktop's own tools see it with where it came from.
        fs::path const listed = o.home.path() / "listed.txt";
        // Errors go into the same file as the listing, so a failure message shows what the tool
        // said.
        std::string const command = "trash-list > '" + listed.string() + "' 2>&1";
        // The tool may not be installed. Without it this check is passed over, and those above
        // still stand.
        if (std::system("command -v trash-list > /dev/null") != 0)
            continue;
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_NE(read_file(listed).find(outside.string()), std::string::npos) << read_file(listed);
    }
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(trash::list(*o.app->storage()).empty());
}

TEST(RecentlyDeleted, WhatCantGoStaysAsItWas)
{
    Opened o(VAULT);
    fs::path const& v = o.notes;
    // The wrapper sits over the real disk and can be told to fail writes. The vault is opened
    // again on it so that the app's own saves and moves go through it.
    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(v));
    o.app->open_vault(v, storage);
    // Refuses whatever path it is given. The last case below calls it only for paths in the trash.
    auto no_room = [](wendle_fs::VPath const&) -> std::optional<wendle_shared::Error> {
        return wendle_shared::Error(wendle_shared::ErrorKind::StorageFull, "No space left on device");
    };
    // `arrange` runs once the note is open, as it needs the tab to change. `told` is the exact
    // toast expected.
    struct Case {
        char const* name;
        char const* item;
        std::function<void()> arrange;
        char const* told;
    };
    // Each case stops the delete at a different point: before anything is done, while the open
    // edit is saved, and while the item moves into the trash. The last refuses only paths under
    // .wendle/trash, so that saving the note still works and the failure comes from the move.
    Case const cases[] = {
        { "a read-only tab's own path", "Projects/Plan.md", [&] { o.tab("Projects/Plan.md")->read_only = true; },
            "This is only to read" },
        { "an edit that can't be saved", "Projects/Plan.md",
            [&] {
                type(o, "Projects/Plan.md", "kept ");
                storage->fail_writes(no_room);
            },
            "Couldn't save Plan: No space left on device" },
        { "a trash that can't be written", "Projects",
            [&] {
                storage->fail_writes([&](wendle_fs::VPath const& path) -> std::optional<wendle_shared::Error> {
                    if (!path.text().starts_with(".wendle/trash"))
                        return std::nullopt;
                    return no_room(path);
                });
            },
            "Couldn't delete it: No space left on device" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        o.open("Projects/Plan.md");
        c.arrange();
        // Taken after `arrange`, because one case types into the note. That unsaved text must
        // still be in the tab once the delete has failed.
        std::string const text = o.tab("Projects/Plan.md")->editor->document.text().to_string();
        o.heard.clear();
        // A default Outcome is what comes back when nothing was deleted.
        EXPECT_EQ(o.app->delete_now(v / c.item, false, 1.0), Outcome {});
        // The cases share one vault and one tab, so failing writes and the read-only mark are both
        // undone before the next one runs.
        storage->fail_writes({});
        o.tab("Projects/Plan.md")->read_only = false;
        EXPECT_EQ(toast(o), c.told);
        EXPECT_TRUE(fs::exists(v / "Projects/Plan.md"));
        ASSERT_TRUE(o.tab("Projects/Plan.md")) << "the tab stays open";
        EXPECT_EQ(o.tab("Projects/Plan.md")->editor->document.text().to_string(), text);
        EXPECT_EQ(o.app->vault().favourites.entries().size(), 0u);
        EXPECT_TRUE(o.take("publish note.deleted").empty());
    }
    EXPECT_TRUE(trash::list(*storage).empty());

    // A read-only note inside a folder doesn't keep the folder.
    o.tab("Projects/Plan.md")->read_only = true;
    // Being read-only stops a delete only when the note itself is the item. Kept means that the
    // folder went to Recently deleted, not that it stayed in place, which is why the note's tab
    // closes.
    EXPECT_EQ(o.app->delete_now(v / "Projects", false, 2.0).kind, Outcome::Kind::Kept);
    EXPECT_FALSE(o.tab("Projects/Plan.md"));
}

} // namespace deleting_tests

namespace deleting_tests {

TEST(RecentlyDeleted, PickersListTheEntriesNewestFirst)
{
    Opened o(VAULT);
    fs::path const& v = o.notes;
    std::uint64_t clock = 1'700'000'000;
    wendle_app::app::Clocks clocks;
    // The clock is captured by reference, so adding to the variable moves the app's time forward.
    // It has to outlive every call the app makes to it.
    clocks.unix_now = [&clock] { return clock; };
    o.app->set_clocks(std::move(clocks));
    // With no entries there is only the toast. An empty picker must not open.
    o.app->open_recently_deleted(false, 1.0);
    EXPECT_EQ(toast(o), "Nothing's been deleted lately");
    EXPECT_FALSE(o.app->chrome().palette);

    o.app->trash(v / "Projects/Plan.md", 1.0);
    // Inbox.md is deleted 120 seconds after Plan.md, and the pickers open 180 seconds after that.
    // The ages are therefore 180 seconds, or 3 minutes, and 300 seconds, or 5 minutes.
    clock += 120;
    o.app->trash(v / "Inbox.md", 1.0);
    clock += 180;
    std::vector<trash::Deleted> const entries = trash::list(*o.app->storage());
    ASSERT_EQ(entries.size(), 2u);
    struct Case {
        bool forget;
        char const* kind;
        char const* title;
        char const* prompt;
    };
    // The same entries are offered for both uses. The kind is what tells them apart when a choice
    // comes back through destination_picked.
    Case const cases[] = {
        { false, "deleted", "Recently deleted", "Find one to put back\u2026" },
        { true, "deleted-forget", "Delete from Recently deleted", "Find one to delete permanently\u2026" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.kind);
        o.app->open_recently_deleted(c.forget, 2.0);
        ASSERT_TRUE(o.app->chrome().palette && o.app->chrome().palette->picker);
        wendle_ui::palette::Picker const& picker = *o.app->chrome().palette->picker;
        EXPECT_EQ(picker.kind, c.kind);
        EXPECT_EQ(picker.title, c.title);
        EXPECT_EQ(picker.placeholder, c.prompt);
        EXPECT_EQ(picker.icon, wendle_ui::icons::Icon::Trash);
        ASSERT_EQ(picker.choices.size(), 2u);
        // A choice carries the entry's name as its value and shows the item's file name as its
        // label, so two deleted items with the same name can still be told apart.
        EXPECT_EQ(picker.choices[0].value, entries[0].name);
        EXPECT_EQ(picker.choices[0].label, "Inbox.md");
        // The detail gives the folder the item came from, and "The vault" stands for the top
        // level, where there is no folder to name.
        EXPECT_EQ(picker.choices[0].detail, "The vault \u00b7 3 minutes ago");
        EXPECT_EQ(picker.choices[1].label, "Plan.md");
        EXPECT_EQ(picker.choices[1].detail, "Projects \u00b7 5 minutes ago");
        EXPECT_FALSE(picker.choices[0].current || picker.choices[1].current);
    }

    // Picked for good, the entry is asked about before it goes.
    EXPECT_TRUE(o.app->destination_picked("deleted-forget", entries[0].name, 3.0));
    ASSERT_TRUE(o.app->pending());
    EXPECT_EQ(*o.app->pending(),
        wendle_app::app::Pending(wendle_app::app::pending::Forget { { std::string(entries[0].name) } }));
    EXPECT_EQ(trash::list(*o.app->storage()).size(), 2u) << "nothing gone before the answer";
}

} // namespace deleting_tests
