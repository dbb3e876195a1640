// Renaming and moving notes and folders: everything that names the item by
// its path follows it, in one step, or nothing changes at all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "opened.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/favourites.hpp"
#include "wendle_core/store.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/settings.hpp"

namespace relocate_tests {

namespace fs = std::filesystem;
using wendle_app::app::map_moved;
using wendle_app::app::tab_title;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;

// A path follows a move when it is the moved item or lies below it, compared by whole path
// components and not by letters. "/v/a/x/y.md" under a move of "/v/a" to "/v/b/c" keeps its
// remainder "x/y.md" and becomes "/v/b/c/x/y.md", while "/v/ab/x" shares just letters with "/v/a"
// and stays. A slash at the end of the source changes nothing.
TEST(MapMoved, GoesPartByPart)
{
    struct Case {
        char const* path;
        char const* from;
        char const* to;
        // Empty when the path is outside the move; that is a different answer from a path mapped
        // to itself.
        std::optional<char const*> moved;
    };
    Case const cases[] = {
        { "/v/a", "/v/a", "/v/b", "/v/b" },
        { "/v/a/x/y.md", "/v/a", "/v/b/c", "/v/b/c/x/y.md" },
        { "/v/ab/x", "/v/a", "/v/b", std::nullopt },
        { "/v/a.md", "/v/a", "/v/b", std::nullopt },
        { "/v", "/v/a", "/v/b", std::nullopt },
        { "/v/a/x", "/v/a/", "/v/b", "/v/b/x" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        auto moved = map_moved(c.path, c.from, c.to);
        EXPECT_EQ(moved ? std::optional(moved->string()) : std::nullopt,
            c.moved ? std::optional<std::string>(*c.moved) : std::nullopt);
    }
}

// A leading dot doesn't start an extension, so ".hidden" stays whole, and a path ending in a slash
// has an empty title. A byte that isn't valid UTF-8 comes out as U+FFFD, the bytes EF BF BD, so a
// title can be drawn whatever the file is called.
TEST(TabTitle, TheNameWithoutItsLastExtension)
{
    std::pair<char const*, char const*> const cases[] = {
        { "/v/Beds.md", "Beds" },
        { "/v/a.b.md", "a.b" },
        { "/v/.hidden", ".hidden" },
        { "/v/", "" },
        { "/v/caf\xC3\xA9.md", "caf\xC3\xA9" },
        { "/v/bad\xFF.md", "bad\xEF\xBF\xBD" },
    };
    for (auto const& [path, title] : cases)
        EXPECT_EQ(tab_title(path), title) << path;
}

// "Gardening" starts with the letters of "Garden" and must survive a move of that folder in links,
// boards and settings. Plan.canvas and Open.canvas hold the same text, so a difference between
// them after the move comes from one being open in a tab.
Files const GARDEN = {
    { "Garden/Beds.md", "# Beds\n" },
    { "Garden/Daily/2026-12-01.md", "# Day\n" },
    { "Garden/Weekly/2026-W48.md", "# Week\n" },
    { "Garden/Sketch.excalidraw", R"({"type":"excalidraw","version":2,"elements":[]})" },
    { "Gardening.md", "# Gardening\n" },
    { "Welcome.md", "See [[Garden/Beds]], [the beds](Garden/Beds.md) and [[Gardening]].\n" },
    { "Plan.canvas",
        R"({"nodes":[{"id":"a","type":"file","file":"Garden/Beds.md","x":0,"y":0,"width":10,"height":10}],"edges":[]})" },
    { "Open.canvas",
        R"({"nodes":[{"id":"a","type":"file","file":"Garden/Beds.md","x":0,"y":0,"width":10,"height":10}],"edges":[]})" },
    { "Other.canvas",
        R"({"nodes":[{"id":"a","type":"file","file":"Gardening.md","x":0,"y":0,"width":10,"height":10}],"edges":[]})" },
};

/// Every note and board of the vault that still names the old folder, as a
/// python3 scan of the files finds them: a second reader, not our own.
std::vector<fs::path> naming(fs::path const& root, std::string_view old)
{
    // The script and its output go beside the vault, not in it, so neither is scanned nor seen by
    // the application as a vault file.
    fs::path const script = root.parent_path() / "naming.py";
    fs::path const out = root.parent_path() / "naming.txt";
    // Assigning to dirs[:] prunes dot folders from the walk in place, which keeps the
    // application's own .wendle folder out of the result. The lookahead (?!ing) lets "Gardening"
    // pass when the old name is "Garden". The result is sorted because os.walk promises no order
    // and the caller compares whole vectors.
    wendle_test::write_file(script,
        "import os, re, sys\n"
        "root, old, out = sys.argv[1:4]\n"
        "found = []\n"
        "for folder, dirs, files in os.walk(root):\n"
        "    dirs[:] = [d for d in dirs if not d.startswith('.')]\n"
        "    for name in files:\n"
        "        if name.endswith(('.md', '.canvas')):\n"
        "            path = os.path.join(folder, name)\n"
        "            text = open(path, encoding='utf-8').read()\n"
        "            if re.search(re.escape(old) + r'(?!ing)', text):\n"
        "                found.append(path)\n"
        "open(out, 'w').write(''.join(p + '\\n' for p in sorted(found)))\n");
    std::string const command
        = "python3 '" + script.string() + "' '" + root.string() + "' '" + std::string(old) + "' '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<fs::path> found;
    std::istringstream lines(read_file(out));
    for (std::string line; std::getline(lines, line);)
        found.emplace_back(line);
    return found;
}

TEST(Relocate, AFolderTakesEverythingThatNamesItAlong)
{
    Opened o(GARDEN, [](Opened& at) {
        wendle_ui::settings::Settings settings;
        // The slash at the end is deliberate: the moved setting is expected without it, as
        // "Yard/Daily".
        settings.daily_folder = "Garden/Daily/";
        settings.weekly_folder = "Garden/Weekly";
        ASSERT_TRUE(settings.save_in(at.home.config()));
        auto storage = std::make_shared<wendle_fs::disk::DiskFs>(at.notes);
        wendle_core::store::Store store;
        wendle_core::favourites::Favourites favourites;
        (void)favourites.set(at.notes, at.notes / "Garden/Beds.md", wendle_core::favourites::Favourite::On);
        // The favourite is stored before the move so that the test can follow it both in the
        // vault's memory and in the store on disk.
        store.blobs().put(wendle_core::favourites::BLOB, favourites.to_bytes());
        store.save_in(storage);
        (void)wendle_core::later::wait();
    });
    fs::path const& v = o.notes;
    o.open("Garden/Beds.md");
    // Set by hand so that the check for false after the move proves that the move cleared it.
    o.tab("Garden/Beds.md")->follows_heading = true;
    // An open board is changed in memory and its file waits for a save; the closed Plan.canvas has
    // to be rewritten on disk.
    o.open("Open.canvas");
    o.open("Garden/Sketch.excalidraw");
    o.app->sidebar_state().open_folders.insert(v / "Garden");
    o.app->sidebar_state().open_folders.insert(v / "Garden/Daily");
    o.app->sidebar_state().reveal = v / "Garden/Beds.md";
    // Other.canvas points at Gardening.md. Its write time shows whether the move wrote the file at
    // all, which comparing the text wouldn't.
    auto const other_before = fs::last_write_time(v / "Other.canvas");
    // Drops what opening the tabs logged, so the lines counted below belong to the move.
    o.heard.clear();

    auto report = o.app->relocate(v / "Garden", v / "Yard", 5.0);
    ASSERT_TRUE(report) << report.error().message();
    // Welcome.md is the one note with links into the folder. Its wiki link and its Markdown link
    // to Beds make two; [[Gardening]] isn't counted.
    EXPECT_EQ(report->notes, 1u);
    EXPECT_EQ(report->links, 2u);

    // A published rename is collected along with the steps, so one sent for a folder would show up
    // as an extra entry and fail the comparison, which also fixes the order of the steps.
    std::vector<std::string> steps;
    for (std::string const& line : o.heard) {
        if (line.starts_with("relocate: ") || line == "publish note.renamed")
            steps.push_back(line);
    }
    EXPECT_EQ(steps,
        (std::vector<std::string> { "relocate: drain the writer", "relocate: move", "relocate: history",
            "relocate: plugins", "relocate: index and corpus", "relocate: links", "relocate: tabs",
            "relocate: settings", "relocate: order, favourites and hidden", "relocate: boards", "relocate: sidebar",
            "relocate: walk and save" }))
        << "a folder is no note: nothing published";

    EXPECT_TRUE(fs::is_directory(v / "Yard/Daily"));
    EXPECT_EQ(naming(v, "Garden"), (std::vector<fs::path> { v / "Open.canvas" }))
        << "links and closed boards follow; the open board waits for its save";
    EXPECT_EQ(read_file(v / "Welcome.md"), "See [[Yard/Beds]], [the beds](Yard/Beds.md) and [[Gardening]].\n");
    EXPECT_EQ(fs::last_write_time(v / "Other.canvas"), other_before) << "a board not pointing into the move";

    auto const& tabs = o.app->tabs();
    ASSERT_EQ(tabs.notes.size(), 1u);
    EXPECT_EQ(tabs.notes[0].path, v / "Yard/Beds.md");
    EXPECT_EQ(tabs.notes[0].name, "Beds");
    EXPECT_FALSE(tabs.notes[0].follows_heading) << "a moved note keeps the name it has now";
    ASSERT_EQ(tabs.drawings.size(), 1u);
    EXPECT_EQ(tabs.drawings[0].path, v / "Yard/Sketch.excalidraw");
    ASSERT_EQ(tabs.boards.size(), 1u);
    ASSERT_TRUE(tabs.boards[0].doc);
    auto const& card = std::get<wendle_core::board::kind::File>(tabs.boards[0].doc->board.nodes[0].kind);
    EXPECT_EQ(card.file, "Yard/Beds.md");
    // The new card path is a single undoable edit, and the edit count now differs from the saved
    // one. That leaves the board unsaved, which is why Open.canvas still names the old folder on
    // disk.
    EXPECT_EQ(tabs.boards[0].doc->undo.size(), 1u);
    EXPECT_NE(tabs.boards[0].edits, tabs.boards[0].saved);

    EXPECT_TRUE(o.app->index().meta(v / "Yard/Beds.md"));
    EXPECT_FALSE(o.app->index().meta(v / "Garden/Beds.md"));
    EXPECT_EQ(o.app->settings().daily_folder, "Yard/Daily");
    EXPECT_EQ(o.app->settings().weekly_folder, "Yard/Weekly");
    // Loaded afresh, so this checks the stored settings and not the copy the application holds.
    EXPECT_EQ(wendle_ui::settings::Settings::load().daily_folder, "Yard/Daily");
    EXPECT_EQ(std::ranges::count(o.heard, std::string("settings written")), 1) << "one write for both settings";
    EXPECT_TRUE(o.app->vault().favourites.contains(v, v / "Yard/Beds.md"));
    (void)wendle_core::later::wait();
    // Read back from storage after the wait above, since the save may still be under way when
    // relocate returns.
    auto const kept = wendle_core::store::Store::load_in(*o.app->storage());
    auto blob = kept.blobs().get(wendle_core::favourites::BLOB);
    ASSERT_TRUE(blob);
    EXPECT_TRUE(wendle_core::favourites::Favourites::parse(*blob).contains(v, v / "Yard/Beds.md"));
    wendle_core::vault::PathSet const open = o.app->sidebar().open_folders;
    EXPECT_EQ(open, (wendle_core::vault::PathSet { v / "Yard", v / "Yard/Daily" }));
    EXPECT_EQ(o.app->sidebar().reveal, v / "Yard/Beds.md");

    // Lists the move doesn't touch aren't written: no order or hidden list
    // appears, and the favourites stay as they were stored.
    EXPECT_FALSE(fs::exists(v / ".wendle/order.wdo"));
    EXPECT_FALSE(fs::exists(v / ".wendle/hidden"));
    // The second move is of a note that is no favourite and that no setting names, so neither the
    // store file nor the settings may be written again.
    auto const store_before = fs::last_write_time(v / ".wendle/wendle.wdb");
    o.heard.clear();
    ASSERT_TRUE(o.app->relocate(v / "Gardening.md", v / "Gardens.md", 6.0));
    (void)wendle_core::later::wait();
    EXPECT_EQ(fs::last_write_time(v / ".wendle/wendle.wdb"), store_before);
    EXPECT_TRUE(o.take("settings written").empty());
}

// A note's rename is published to plugins once, and its tab follows with a new path and title. A
// picture is moved the same way but publishes nothing.
TEST(Relocate, RenamingANoteTellsPluginsAndKeepsItsTab)
{
    Opened o(Files { { "Beds.md", "# Beds\n" }, { "pic.png", "png" } });
    o.open("Beds.md");
    o.heard.clear();
    ASSERT_TRUE(o.app->relocate(o.notes / "Beds.md", o.notes / "Plots.md", 1.0));
    EXPECT_EQ(o.take("publish note."), (std::vector<std::string> { "publish note.renamed" }));
    ASSERT_TRUE(o.app->front_tab());
    EXPECT_EQ(o.app->front_tab()->path, o.notes / "Plots.md");
    EXPECT_EQ(o.app->front_tab()->name, "Plots");

    ASSERT_TRUE(o.app->relocate(o.notes / "pic.png", o.notes / "photo.png", 2.0));
    // take removes the lines it returns; otherwise the note's rename above would still be found
    // here.
    EXPECT_TRUE(o.take("publish note.").empty());
}

// The source doesn't exist, so the move step fails and relocate returns its error before history,
// links or tabs are touched. Draining the writer comes first and so is still heard.
TEST(Relocate, AFailedMoveChangesNothing)
{
    Opened o(Files { { "Beds.md", "# Beds\n" }, { "Welcome.md", "[[Beds]]\n" } });
    o.open("Beds.md");
    o.heard.clear();
    auto report = o.app->relocate(o.notes / "Missing.md", o.notes / "Beds2.md", 1.0);
    ASSERT_FALSE(report);
    EXPECT_EQ(o.take("relocate: "), (std::vector<std::string> { "relocate: drain the writer", "relocate: move" }));
    EXPECT_EQ(o.app->front_tab()->path, o.notes / "Beds.md");
    EXPECT_EQ(read_file(o.notes / "Welcome.md"), "[[Beds]]\n");
}

// Each row stores one setting, moves one item and compares the setting afterwards. Spaces around a
// value are dropped when it is rewritten, a template matches its file with or without ".md", and
// an empty templates folder counts as "Templates", so moving that folder writes the new name out.
TEST(Relocate, SettingsFollowTheirFolderOrTemplateOnly)
{
    struct Case {
        char const* name;
        // A pointer to member, so that one loop can set and read a different setting for each row.
        std::string wendle_ui::settings::Settings::*field;
        char const* value;
        char const* from;
        char const* to;
        char const* after;
    };
    using S = wendle_ui::settings::Settings;
    Case const cases[] = {
        { "a folder below the move", &S::daily_folder, " Garden/Daily ", "Garden", "Yard", "Yard/Daily" },
        { "a template without .md comes back with it", &S::daily_template, "Templates/Day", "Templates/Day.md",
            "Kept/Day.md", "Kept/Day.md" },
        { "attachments beside each note stay", &S::attachment_folder, "./files", "files", "stuff", "./files" },
        { "an empty templates folder is \"Templates\"", &S::templates_folder, "", "Templates", "Patterns", "Patterns" },
        { "a folder not moved", &S::weekly_folder, "Gardening", "Garden", "Yard", "Gardening" },
    };
    // Every row gets its own vault and settings, so a value changed by one can't reach the next.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(Files { { "Garden/Daily/d.md", "x" }, { "Templates/Day.md", "x" }, { "files/a.png", "x" },
                     { "Gardening/x.md", "x" } },
            [&](Opened& at) {
                S settings;
                settings.*c.field = c.value;
                ASSERT_TRUE(settings.save_in(at.home.config()));
            });
        fs::path const& notes = o.notes;
        ASSERT_TRUE(o.app->relocate(notes / c.from, notes / c.to, 1.0));
        EXPECT_EQ(o.app->settings().*c.field, c.after);
    }
}

// Calls settings_follow directly with a mapping, so no file is moved. The same folder is accepted
// when it maps to Yard/Daily inside the vault and refused when it maps to Away/Daily.
TEST(Relocate, ASettingThatWouldLeaveTheVaultKeepsItsValue)
{
    Opened o(Files { { "Garden/Daily/d.md", "x" } });
    // Beside the vault in the temporary home, so a path below it can't be written relative to the
    // vault.
    fs::path const away = o.home.path() / "Away";
    std::string const before = o.app->settings().daily_folder;
    ASSERT_TRUE(o.app->settings_follow(o.notes / "Garden/Daily",
        [&](fs::path const& p) { return map_moved(p, o.notes / "Garden", o.notes / "Yard"); }));
    EXPECT_FALSE(o.app->settings_follow(
        o.notes / "Garden/Daily", [&](fs::path const& p) { return map_moved(p, o.notes / "Garden", away); }));
    EXPECT_EQ(o.app->settings().daily_folder, before);
}

} // namespace relocate_tests
