// Opening files into tabs by their kind: passing tabs that take each other's
// place, what a new tab reads from its file, the failures that make no tab,
// plugins' openers, and the answers scripts get about files.

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "commonmark/parser.hpp"
#include "counting_fs.hpp"
#include "opened.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "support/plain_user.hpp"
#include "wendle_app/app/panels.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/word_count.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/statusbar/bar.hpp"
#include "wrapped_fs.hpp"

namespace opening_tests {

namespace fs = std::filesystem;
using wendle_app::app::Opener;
using wendle_app::app::OpenerRow;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;

// Counts characters, not bytes: a UTF-8 continuation byte has 10 as its top bits, so masking with
// 0xC0 gives 0x80 and it is skipped. "Caf\xC3\xA9" is 5 bytes but counts as 4. Carets are compared
// in characters, so std::string::size() would be wrong as soon as a text holds an accent.
std::size_t chars(std::string_view text)
{
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

// Looks at the note tabs alone; boards and drawings sit in lists of their own and aren't counted.
std::size_t passing_count(Opened const& o)
{
    return static_cast<std::size_t>(
        std::ranges::count_if(o.app->tabs().notes, [](wendle_app::app::Tab const& t) { return t.passing; }));
}

// The file must already have a note tab: tab() answers nullptr otherwise, and that is dereferenced
// here. The reference belongs to the tab's editor, so fetch it again after a restart or once the
// tab has been replaced.
wendle_core::document::Document& doc(Opened& o, std::string const& name)
{
    return o.tab(name)->editor->document;
}

// Walks one group through kept K, then passing A, B and C, so that two tabs remain at the end, and
// then repeats the opening from a second group to show that the limit of one passing tab is
// counted per group.
TEST(OpenLooking, APassingTabTakesThePlaceOfTheFocusedGroupsOne)
{
    Opened o(Files {
        { "K.md", "# K\n" }, { "A.md", "# A\n" }, { "B.md", "# B\n" }, { "C.md", "# C\n" }, { "D.md", "# D\n" } });
    // open() asks for a tab to keep, so K isn't passing and has to survive the replacements that
    // follow.
    o.open("K.md");
    o.app->open_looking(o.notes / "A.md", false);
    // Remembered before anything is replaced. Finding C at this same index later shows that the
    // new tab goes into the old one's slot and isn't added at the end.
    std::size_t const place = *o.app->tabs().index_of_path(o.notes / "A.md");
    // Character 3 of "# A\n" is just before the newline, so the text becomes "# A edited\n". The
    // edit is left unsaved on purpose: the test never calls save_tab, so the text found on disk
    // below can come only from the replacement.
    ASSERT_TRUE(doc(o, "A.md").replace_range(3, 3, " edited"));
    o.app->open_looking(o.notes / "B.md", false);
    EXPECT_EQ(read_file(o.notes / "A.md"), "# A edited\n") << "saved before it was replaced";
    o.app->open_looking(o.notes / "C.md", false);

    auto const& tabs = o.app->tabs();
    ASSERT_EQ(tabs.notes.size(), 2u);
    EXPECT_EQ(tabs.notes[place].path, o.notes / "C.md");
    EXPECT_EQ(passing_count(o), 1u);
    // The group keeps its own list of tab ids beside the list of notes. Both must change together,
    // or the group would still hold the id of a tab that is gone.
    EXPECT_EQ(tabs.groups.focused().tabs, (std::vector<std::uint64_t> { o.tab("K.md")->id, o.tab("C.md")->id }));
    EXPECT_EQ(o.app->shown_path(), o.notes / "C.md");

    // Another group's passing tab stays where it is.
    auto& groups = o.app->tabs_mut().groups;
    // K's tab is the one handed to the new group, so C, the passing one, remains in the first.
    // Focus is then set by hand, because the focused group decides which passing tab may be
    // replaced.
    auto const second = groups.split(groups.focus(), wendle_app::groups::Side::Right, o.tab("K.md")->id);
    ASSERT_TRUE(second);
    groups.set_focus(*second);
    o.app->open_looking(o.notes / "D.md", false);
    EXPECT_TRUE(o.tab("C.md") && o.tab("C.md")->passing);
    EXPECT_TRUE(o.tab("D.md") && o.tab("D.md")->passing);
    EXPECT_EQ(o.app->tabs().groups.of_tab(o.tab("D.md")->id), second);

    // Opened again to keep, it stops passing.
    o.app->open_looking(o.notes / "D.md", true);
    EXPECT_FALSE(o.tab("D.md")->passing);
}

// Replacing a passing tab depends on its save. When the save fails, the tab holds the sole copy of
// the edit, so B has to open beside it.
TEST(OpenLooking, APassingTabWhoseSaveFailsIsNotReplaced)
{
    Opened o(Files { { "A.md", "# A\n" }, { "B.md", "# B\n" } });
    // Wraps a real disk storage over the same folder, and reopening the vault with it puts the
    // wrapper between the application and the files. The test can then make saves fail while B is
    // still readable.
    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(o.notes));
    o.app->open_vault(o.notes, storage);
    o.app->open_looking(o.notes / "A.md", false);
    ASSERT_TRUE(doc(o, "A.md").replace_range(3, 3, " unsaved"));
    // Comes after A was opened and edited and before B is opened, so the first save to fail is the
    // one that would have made room for B.
    storage->fill_up();
    o.app->open_looking(o.notes / "B.md", false);
    ASSERT_TRUE(o.tab("A.md"));
    EXPECT_EQ(doc(o, "A.md").text().to_string(), "# A unsaved\n");
    EXPECT_EQ(o.app->shown_path(), o.notes / "B.md");
    EXPECT_EQ(o.app->tabs().notes.size(), 2u);
}

// Each row opens one file and checks what the tab took from it. Afterwards come an open tab whose
// file has vanished and a file from outside the vault.
TEST(OpenLooking, ANewTabTakesItsKindTitleCaretAndHistoryFromTheFile)
{
    // The block has 35 characters but 38 bytes, since each of its three accented letters takes
    // two. A caret placed by bytes would land three characters too far, inside "Body".
    std::string const front = "---\ntitle: Caf\xC3\xA9 \xC3\xA9t\xC3\xA9\ncolor: red\n---\n";
    Opened o(Files { { "data.json", "{}\n" }, { "Makefile", "all:\n" }, { "Front.md", front + "Body\n" },
        { "Plain.md", "Plain\n" } });
    fs::path const outside = o.home.path() / "Outside.md";
    wendle_test::write_file(outside, "# Outside\n");

    // `language` is empty for a note and set for code. `title` is compared with the tab's name,
    // which comes from the file name; the title in the front matter is checked separately after
    // the loop. `caret` counts characters.
    struct Case {
        char const* name;
        std::optional<std::string> language;
        std::string title;
        std::size_t caret;
    };
    Case const cases[] = {
        { "data.json", "json", "data.json", 0 },
        { "Makefile", "makefile", "Makefile", 0 },
        { "Front.md", std::nullopt, "Front", chars(front) },
        { "Plain.md", std::nullopt, "Plain", 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so that the count below belongs to this opening and not to the
        // rows before it.
        o.heard.clear();
        o.app->open_looking(o.notes / c.name, true);
        wendle_app::app::Tab const* tab = o.tab(c.name);
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->editor->code_lang, c.language);
        EXPECT_EQ(tab->name, c.title);
        auto const& d = tab->editor->document;
        EXPECT_EQ(d.selections()[d.primary()].head, c.caret);
        // A file without a code language is a note, and notes alone announce themselves:
        // "data.json" and "Makefile" must leave no "note.opened" behind.
        bool const note = c.language == std::nullopt;
        EXPECT_EQ(std::ranges::count(o.heard, std::string("publish note.opened")), note ? 1 : 0);
    }
    // The front matter's title is kept beside the name and doesn't replace it: `name` is still
    // "Front" here.
    EXPECT_EQ(o.tab("Front.md")->title, std::optional<std::string>("Caf\xC3\xA9 \xC3\xA9t\xC3\xA9"));
    EXPECT_TRUE(o.tab("Front.md")->color);

    // An open tab comes forward before anything is read.
    fs::remove(o.notes / "Plain.md");
    std::size_t const count = o.app->tabs().notes.size();
    o.app->open_looking(o.notes / "Plain.md", true);
    EXPECT_EQ(o.app->tabs().notes.size(), count);
    EXPECT_EQ(o.app->shown_path(), o.notes / "Plain.md");
    EXPECT_FALSE(o.app->shown_toast());

    // Outside the vault: opened like any file, but not the vault's note.
    o.heard.clear();
    // The tab is made, but neither the event nor the list of recent files hears of it, as both
    // belong to the vault's own notes.
    o.app->open_looking(outside, true);
    ASSERT_TRUE(o.app->tabs().index_of_path(outside));
    EXPECT_EQ(std::ranges::count(o.heard, std::string("publish note.opened")), 0);
    EXPECT_EQ(std::ranges::count(o.app->tabs().recent, outside), 0);
}

// The tab's name, colour and caret come from one reading of the file and of
// its front matter.
TEST(OpenLooking, ANoteIsReadOnce)
{
    // A capitalised key and a quoted value with doubled quotes: in YAML '' inside single quotes is
    // one quote, so 'Plan ''B''' reads as Plan 'B'. Cutting the line at its colon would not give
    // that title.
    std::string const block = "---\nTitle: 'Plan ''B'''\ncolor: \"red\"\ntags: [a]\n---\n";
    Opened o(Files { { "Plan.md", block + "Body\n" } });
    auto storage = std::make_shared<wendle_test::Counting>(o.notes);
    o.app->open_vault(o.notes, storage);
    wendle_fs::VPath const plan = *wendle_fs::VPath::parse("Plan.md");
    // Taken after the vault is open, so any reads made by opening it are left out and the
    // difference below counts those of open_looking alone.
    int const before = storage->reads(plan);
    o.app->open_looking(o.notes / "Plan.md", true);
    wendle_app::app::Tab const* tab = o.tab("Plan.md");
    ASSERT_TRUE(tab);
    EXPECT_EQ(storage->reads(plan) - before, 1);
    EXPECT_EQ(tab->title, std::optional<std::string>("Plan 'B'")) << "read as the properties panel reads it";
    EXPECT_TRUE(tab->color);
    auto const& d = tab->editor->document;
    EXPECT_EQ(d.selections()[d.primary()].head, chars(block));
}

// The undo steps must outlive the application: the edit is saved, start() closes the old
// application and builds a new one over the same home, and undo in the new document still leads
// back to "# N\n".
TEST(OpenLooking, UndoReachesTheLastRunsText)
{
    Opened o(Files { { "N.md", "# N\n" } });
    o.open("N.md");
    ASSERT_TRUE(doc(o, "N.md").replace_range(3, 3, " typed"));
    // save_tab answers with the failure's text, so an empty answer means that nothing failed.
    ASSERT_FALSE(o.app->save_tab(*o.app->tabs().index_of_path(o.notes / "N.md"), true, 1.0));
    o.start();
    o.open("N.md");
    // Fetched anew, because start() destroyed the application that owned the earlier document.
    wendle_core::document::Document& again = doc(o, "N.md");
    EXPECT_EQ(again.text().to_string(), "# N typed\n");
    ASSERT_TRUE(again.undo());
    EXPECT_EQ(again.text().to_string(), "# N\n");
}

// Runs the restart twice: first over the text the steps were kept for, where undo works, then over
// a text of equal length that differs in one byte, where the steps must be dropped.
TEST(OpenLooking, ALongNotesKeptStepsComeBackOnlyForTheTextTheyWereKeptFor)
{
    // Long enough that its steps are checked against it beside the
    // building of its document.
    std::string const body = "# N\n" + std::string(std::size_t { 1536 } * 1024, 'a') + "\n";
    Opened o(Files { { "N.md", body } });
    o.open("N.md");
    ASSERT_TRUE(doc(o, "N.md").replace_range(3, 3, " typed"));
    ASSERT_FALSE(o.app->save_tab(*o.app->tabs().index_of_path(o.notes / "N.md"), true, 1.0));
    std::string const typed = doc(o, "N.md").text().to_string();
    o.start();
    o.open("N.md");
    ASSERT_TRUE(doc(o, "N.md").undo());
    // Compared inside EXPECT_TRUE, so a failure doesn't print two texts of one and a half
    // megabytes each.
    EXPECT_TRUE(doc(o, "N.md").text().to_string() == body);
    ASSERT_TRUE(doc(o, "N.md").redo());

    // Another program's text of the very same length, written while the
    // application is closed: the steps aren't its.
    o.app->on_exit();
    // Closed by hand instead of through start(), because the file has to change after the
    // application has gone and before the next one reads it. start() skips on_exit when there is
    // no application.
    o.app.reset();
    std::string other = typed;
    // The last byte is the newline, so size() - 2 is the final 'a'. Length and beginning stay the
    // same, and a check of either alone would take the old steps for this text's own and let undo
    // corrupt it.
    other[other.size() - 2] = 'b';
    wendle_test::write_file(o.notes / "N.md", other);
    o.start();
    o.open("N.md");
    EXPECT_TRUE(doc(o, "N.md").text().to_string() == other);
    EXPECT_FALSE(doc(o, "N.md").undo());
}

// Three outcomes: a board that doesn't parse and a missing note each give a toast and no tab,
// while a drawing holding nothing but white space counts as a new, empty one.
TEST(OpenLooking, FailuresMakeNoTabAndABlankDrawingOpensEmpty)
{
    Opened o(Files { { "Broken.canvas", "{ not a board" }, { "Blank.excalidraw", "  \n" } });
    o.app->open_looking(o.notes / "Broken.canvas", true);
    ASSERT_TRUE(o.app->shown_toast());
    EXPECT_TRUE(o.app->shown_toast()->starts_with("Couldn't open Broken: ")) << *o.app->shown_toast();
    EXPECT_TRUE(o.app->tabs().boards.empty());

    o.app->open_looking(o.notes / "Gone.md", true);
    ASSERT_TRUE(o.app->shown_toast());
    // The missing file is named with its extension, followed by the system's own reason, whereas
    // the broken board above goes by its name without one.
    EXPECT_EQ(*o.app->shown_toast(), "Couldn't open Gone.md: No such file or directory");
    EXPECT_TRUE(o.app->tabs().notes.empty());

    o.app->open_looking(o.notes / "Blank.excalidraw", true);
    EXPECT_EQ(o.app->tabs().drawings.size(), 1u);
}

// Makes an installed plugin from the part of a manifest that a test cares about. The shared keys
// go in front because in TOML a key after a [[opens]] header belongs to that table, so they
// couldn't be appended.
wendle_plugin::installed::Installed plugin(std::string_view toml)
{
    std::string const text = "version = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n" + std::string(toml);
    auto manifest = wendle_plugin::manifest::Manifest::parse(text);
    // EXPECT doesn't stop the test, so a manifest that fails to parse is still returned, holding
    // its errors. Callers that reach into `manifest->` rely on the text being valid.
    EXPECT_TRUE(manifest) << (manifest ? "" : manifest.error().front());
    return wendle_plugin::installed::Installed { "/plugins/x", std::move(manifest), std::nullopt };
}

// Read-only can come from three places, taken in turn: the options given with the call, the
// opener's entry in a plugin's manifest, and the vault's storage. A file that none of them names,
// such as main.rs, stays editable.
TEST(OpenLooking, ReadOnlyFromTheOptionsTheVaultOrTheOpener)
{
    Opened o(Files { { "A.md", "# A\n" }, { "B.md", "# B\n" }, { "run.log", "log\n" }, { "main.rs", "fn x\n" } });
    o.app->plugins_mut().installed.push_back(plugin(R"(
id = "acme.logs"
name = "Logs"
[[opens]]
extensions = ["log"]
view = "code"
read_only = true
)"));
    o.app->open_looking(o.notes / "A.md", true, { std::nullopt, true });
    EXPECT_TRUE(o.tab("A.md")->read_only);
    o.app->open_looking(o.notes / "run.log", true);
    EXPECT_TRUE(o.tab("run.log")->read_only);
    o.app->open_looking(o.notes / "main.rs", true);
    EXPECT_FALSE(o.tab("main.rs")->read_only);

    // Closing remembers the file its opener keeps read-only, not the note we
    // only showed to read.
    o.app->tabs_mut().closed.clear();
    o.app->close_id(o.tab("A.md")->id, 1.0);
    o.app->close_id(o.tab("run.log")->id, 1.0);
    EXPECT_EQ(o.app->tabs().closed, (std::vector<fs::path> { o.notes / "run.log" }));

    // Asked of an open tab: saved first, and only read-only once saved.
    o.app->open_looking(o.notes / "B.md", true);
    ASSERT_TRUE(doc(o, "B.md").replace_range(3, 3, " edit"));
    o.app->open_looking(o.notes / "B.md", true, { std::nullopt, true });
    EXPECT_TRUE(o.tab("B.md")->read_only);
    EXPECT_EQ(read_file(o.notes / "B.md"), "# B edit\n");

    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(o.notes));
    o.app->open_vault(o.notes, storage);
    o.app->open_looking(o.notes / "B.md", true);
    // This edit has to reach the disk before the tab may turn read-only. The storage is full, so
    // the save fails and the request is dropped; otherwise the text would be stuck in a tab that
    // can't save it.
    ASSERT_TRUE(doc(o, "B.md").replace_range(0, 0, "x"));
    storage->fill_up();
    o.app->open_looking(o.notes / "B.md", true, { std::nullopt, true });
    EXPECT_FALSE(o.tab("B.md")->read_only) << "unsaved text is still editable";
    storage->fail_writes({});

    // Now the storage alone makes the note read-only: the call passes no options, and no opener
    // claims A.md.
    storage->pretend_synced(true);
    o.app->open_looking(o.notes / "A.md", true);
    EXPECT_TRUE(o.tab("A.md")->read_only);
}

// Each kind of file goes its own way, known by its name or by its opener.
TEST(OpenFile, EachKindGoesItsOwnWay)
{
    // One file for each way that open_file can go: a note tab, an opener's view, a board, a
    // drawing, the lightbox, a toast, or the system. The counts at the end rely on no file taking
    // two of them.
    Opened o(Files { { "Plan.md", "# Plan\n" }, { "run.log", "log\n" }, { "main.rs", "fn x\n" },
        { "Wall.canvas", "{}" }, { "Sketch.excalidraw", "" }, { "pic.png", "" }, { "Paper.pdf", "%PDF" },
        { "song.mp3", "ID3" }, { "data.zip", "PK" } });
    wendle_plugin::installed::Installed logs = plugin(R"(
id = "acme.logs"
name = "Logs"
[[opens]]
extensions = ["log"]
view = "code"
read_only = true
)");
    // A checked manifest names only the views that exist, but a plugin view
    // that isn't there yet must still be said: add its entry after the check.
    wendle_plugin::manifest::OpensSpec player = logs.manifest->opens.front();
    // `player` is a copy of the first entry, so changing it leaves the "log" entry alone, and
    // adding it to the same list is sound even if the list moves its elements.
    player.extensions = { "mp3" };
    player.view = "player";
    player.read_only = false;
    logs.manifest->opens.push_back(std::move(player));
    o.app->plugins_mut().installed.push_back(std::move(logs));
    std::vector<std::string> launched;
    // Stands in for handing an address to the system: it records the address and reports success,
    // so no other program starts during the test.
    o.app->stand_ins().open_url = [&](std::string const& address) {
        launched.push_back(address);
        return true;
    };

    o.app->open_file(o.notes / "Plan.md");
    ASSERT_TRUE(o.tab("Plan.md"));
    EXPECT_FALSE(o.tab("Plan.md")->read_only);
    o.app->open_file(o.notes / "run.log");
    ASSERT_TRUE(o.tab("run.log"));
    EXPECT_TRUE(o.tab("run.log")->read_only) << "as its opener asks";
    o.app->open_file(o.notes / "Wall.canvas");
    EXPECT_EQ(o.app->tabs().boards.size(), 1u);
    o.app->open_file(o.notes / "Sketch.excalidraw");
    EXPECT_EQ(o.app->tabs().drawings.size(), 1u);
    o.app->open_file(o.notes / "pic.png");
    ASSERT_TRUE(o.app->lightbox());
    EXPECT_EQ(o.app->lightbox()->shown(), o.notes / "pic.png");
    o.app->open_file(o.notes / "song.mp3");
    // A view that doesn't exist is reported with the plugin's name and the view's, and the file
    // isn't passed on to the system instead.
    EXPECT_EQ(o.app->shown_toast(), "Logs\u2019s \u201cplayer\u201d view isn't available yet");
    EXPECT_FALSE(o.tab("song.mp3"));
    o.app->open_file(o.notes / "Paper.pdf");
    o.app->open_file(o.notes / "data.zip");
    // No opener claims "rs" here, so open_file gives the file to the system, although open_looking
    // would show the same file in a code tab.
    o.app->open_file(o.notes / "main.rs");
    ASSERT_EQ(launched.size(), 3u);
    // Only the end is compared, since what comes before it depends on where the test's home lies.
    // The order is that of the calls.
    EXPECT_TRUE(launched[0].ends_with("/Paper.pdf")) << launched[0];
    EXPECT_TRUE(launched[1].ends_with("/data.zip")) << launched[1];
    EXPECT_TRUE(launched[2].ends_with("/main.rs")) << launched[2];
    // Plan.md and run.log. The other files went to boards, drawings, the lightbox, the toast or
    // the system.
    EXPECT_EQ(o.app->tabs().notes.size(), 2u);

    // An opener's code view, asked for by name.
    o.app->open_in(o.notes / "main.rs", Opener { "acme.logs", "Logs", "code", true });
    ASSERT_TRUE(o.tab("main.rs"));
    EXPECT_TRUE(o.tab("main.rs")->read_only);
}

// The user's own note that the user may not write: the rename behind an
// atomic save would go through, so the tab must never save it.
TEST(OpenLooking, AFileTheUserMayNotWriteOpensToReadAndIsNeverReplaced)
{
    // Permission bits don't hold root back, so the checks mean something only when run as a plain
    // user.
    bool const passed = wendle_test::as_plain_user([] {
        Opened o(Files { { "Shut.md", "# Shut\n" }, { "Open.md", "# Open\n" }, { "closed/Inside.md", "# In\n" } },
            [](Opened& o) {
                // Set in the prepare step, after the files are written and before the application
                // starts. Were the folder shut any earlier, Inside.md couldn't be created in it.
                fs::permissions(o.notes / "Shut.md", fs::perms::owner_read | fs::perms::group_read);
                // Inside.md itself keeps its write permission, but its folder takes no new
                // entries, and an atomic save needs to create a file there and rename it. That is
                // enough to make the note read-only.
                fs::permissions(o.notes / "closed", fs::perms::owner_read | fs::perms::owner_exec);
            });
        for (char const* name : { "Shut.md", "closed/Inside.md" }) {
            SCOPED_TRACE(name);
            o.app->open_looking(o.notes / name, true);
            ASSERT_TRUE(o.tab(name));
            EXPECT_TRUE(o.tab(name)->read_only);
            std::size_t const at = *o.app->tabs().index_of_path(o.notes / name);
            ASSERT_TRUE(o.app->tabs().active == at);
            wendle_ui::statusbar::TabInfo const* facts = o.app->status_facts();
            ASSERT_TRUE(facts);
            EXPECT_TRUE(facts->read_only) << "the status bar says it is only to read";
        }
        std::string const before = read_file(o.notes / "Shut.md");
        // Edits the document directly, past the tab's read-only mark, so that there is something
        // to save and the refusal has to come from save_tab.
        ASSERT_TRUE(doc(o, "Shut.md").replace_range(0, 0, "typed "));
        // No failure is reported, yet nothing is written: saving a read-only tab quietly does
        // nothing. The empty answer alone would look like a successful save, so the file's text
        // and permissions are compared as well.
        EXPECT_EQ(o.app->save_tab(*o.app->tabs().index_of_path(o.notes / "Shut.md"), true, 1.0), std::nullopt);
        EXPECT_EQ(read_file(o.notes / "Shut.md"), before);
        EXPECT_EQ(fs::status(o.notes / "Shut.md").permissions(), fs::perms::owner_read | fs::perms::group_read);

        // Writable when it opened, then shut: the save is refused with the
        // system's reason, and the file stays as it was.
        o.app->open_looking(o.notes / "Open.md", true);
        ASSERT_FALSE(o.tab("Open.md")->read_only);
        ASSERT_TRUE(doc(o, "Open.md").replace_range(0, 0, "typed "));
        // Shut only after the tab opened as writable, so its read-only mark is still off. The
        // folder stays writable and a rename would succeed, so the save has to ask about the file
        // itself.
        fs::permissions(o.notes / "Open.md", fs::perms::owner_read);
        std::optional<std::string> const failed
            = o.app->save_tab(*o.app->tabs().index_of_path(o.notes / "Open.md"), true, 1.0);
        EXPECT_EQ(failed, "Couldn't save Open: Permission denied");
        EXPECT_EQ(o.app->shown_toast(), "Couldn't save Open: Permission denied");
        EXPECT_EQ(read_file(o.notes / "Open.md"), "# Open\n");
        EXPECT_TRUE(o.tab("Open.md")->dirty()) << "still unsaved";
    });
    EXPECT_TRUE(passed) << "what the plain user saw is above";
}

// Covers which plugins may open a file, which one is picked, how the choices are listed by kind,
// and what the setting "app" does, including in a vault that lives in memory.
TEST(Openers, PluginsClaimFilesAndTheChoiceIsRemembered)
{
    Opened o(Files { { "main.rs", "fn x\n" }, { "song.mp3", "ID3" }, { "notes.xyz", "?" } });
    wendle_plugin::installed::Installed acme = plugin(R"(
id = "acme.code"
name = "Acme"
[[opens]]
kinds = ["code"]
extensions = ["XYZ", "rs"]
view = "code"
)");
    // A checked manifest can't claim sounds, but the openers must still
    // keep to their own rules with an entry that does.
    wendle_plugin::manifest::OpensSpec& entry = acme.manifest->opens.front();
    // The entry now claims the kinds sound and code, and the extensions mp3, XYZ, rs and wav.
    entry.kinds.insert(entry.kinds.begin(), "sound");
    entry.extensions.insert(entry.extensions.begin(), "mp3");
    entry.extensions.push_back("wav");
    o.app->plugins_mut().installed.push_back(std::move(acme));
    o.app->plugins_mut().installed.push_back(plugin(R"(
id = "zed.edit"
name = "Zed"
[[opens]]
kinds = ["*"]
view = "code"
label = "Zed editor"
)"));
    // acme.code gets the sound through its extension. zed.edit claims "*", but that doesn't
    // stretch to sounds.
    EXPECT_EQ(o.app->openers("song.mp3"), (std::vector<Opener> { { "acme.code", "Acme", "code", false } }));
    EXPECT_EQ(o.app->openers("a.rs").size(), 2u);
    // Both plugins claim the file, and without a remembered choice acme.code answers. The setting
    // is stored under the kind, "code", so it decides for other code files too.
    EXPECT_EQ(o.app->opener_for(o.notes / "main.rs")->plugin, "acme.code");
    o.app->settings_mut().open_with["code"] = "zed.edit";
    EXPECT_EQ(o.app->opener_for(o.notes / "main.rs")->plugin, "zed.edit");
    // Notes stay with the application, even against a plugin that claims "*".
    EXPECT_FALSE(o.app->opener_for(o.notes / "Plan.md"));

    using Choices = std::vector<std::pair<std::string, std::string>>;
    std::vector<OpenerRow> const rows = o.app->openers_by_kind();
    // A plugin that claims a whole kind is listed by its name or label alone; one that reaches a
    // kind only by extension has these added, as in "Acme (.mp3, .wav)". "XYZ" belongs to no known
    // kind, so it gets a row of its own in lower case, and "*" doesn't add zed.edit to it.
    EXPECT_EQ(rows,
        (std::vector<OpenerRow> {
            { "code", "Code files", Choices { { "acme.code", "Acme" }, { "zed.edit", "Zed editor" } } },
            { "sound", "Sounds", Choices { { "acme.code", "Acme (.mp3, .wav)" } } },
            { "xyz", ".xyz files", Choices { { "acme.code", "Acme" } } },
            { "shell", "Shell scripts", Choices { { "zed.edit", "Zed editor" } } },
            { "data", "Data files", Choices { { "zed.edit", "Zed editor" } } },
            { "text", "Text files", Choices { { "zed.edit", "Zed editor" } } },
        }));

    // "app" keeps files from every plugin: they go to the system, or stay
    // where no other program can reach them.
    o.app->settings_mut().open_with["code"] = "app";
    std::vector<std::string> launched;
    o.app->stand_ins().open_url = [&](std::string const& address) {
        launched.push_back(address);
        return true;
    };
    // Goes to the system even though two plugins claim it. The image after it still opens in the
    // lightbox, so one address is recorded, not two.
    o.app->open_file(o.notes / "main.rs");
    o.app->open_file(o.notes / "pic.png");
    ASSERT_TRUE(o.app->lightbox());
    EXPECT_EQ(o.app->lightbox()->shown(), o.notes / "pic.png");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_TRUE(launched[0].ends_with("/main.rs")) << launched[0];
    EXPECT_TRUE(o.app->tabs().notes.empty());

    fs::path const sealed = o.home.path() / "Sealed.wvault";
    // The files of this vault exist in memory only, so there is no path on disk to give another
    // program. The toast says so, and the count of launched addresses stays at one.
    std::shared_ptr<wendle_fs::Fs> memory = wendle_fs::mem::MemFs::holding(sealed, {});
    ASSERT_TRUE(memory->write(*wendle_fs::VPath::parse("tool.rs"), "fn y\n"));
    o.app->open_vault(sealed, memory);
    o.app->open_file(sealed / "tool.rs");
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_EQ(o.app->shown_toast(), "\u201ctool\u201d is inside this vault, so another app can't open it");
}

// Switching a plugin off hides it from the openers, the rows and the pick, but leaves the
// remembered choice in the settings. Switched on again, it is picked without being chosen anew.
TEST(Openers, ASwitchedOffPluginOffersNone)
{
    Opened o(Files { { "main.rs", "fn x\n" } });
    for (char const* id : { "acme.code", "zed.edit" })
        o.app->plugins_mut().installed.push_back(plugin(fmt::format(R"(
id = "{}"
name = "{}"
[[opens]]
kinds = ["code"]
view = "code"
)",
            id, id)));
    wendle_app::app::Plugins& plugins = o.app->plugins_mut();
    // Both are approved first, so the switch is the one thing that tells them apart.
    for (auto const& installed : plugins.installed)
        plugins.grants.approve(*installed.manifest);
    plugins.grants.set_enabled("acme.code", false);
    o.app->settings_mut().open_with["code"] = "acme.code";

    using Choices = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(o.app->openers("main.rs"), (std::vector<Opener> { { "zed.edit", "zed.edit", "code", false } }));
    EXPECT_EQ(o.app->opener_for(o.notes / "main.rs")->plugin, "zed.edit") << "the remembered choice is off";
    EXPECT_EQ(o.app->openers_by_kind(),
        (std::vector<OpenerRow> { { "code", "Code files", Choices { { "zed.edit", "zed.edit" } } } }));

    plugins.grants.set_enabled("acme.code", true);
    EXPECT_EQ(o.app->openers("main.rs").size(), 2u);
    EXPECT_EQ(o.app->opener_for(o.notes / "main.rs")->plugin, "acme.code");
}

// Offsets given to open_at are bytes, carets are characters. "caf\xC3\xA9 x\n" has 8 bytes and 7
// characters: byte 5, the space, is character 4, and 999 is cut to the end, character 7.
TEST(OpenAt, ClampsOntoACharacterAndNewNotesTakeTheNextName)
{
    Opened o(Files { { "N.md", "caf\xC3\xA9 x\n" } });
    struct Case {
        std::size_t offset;
        std::size_t caret;
    };
    // Byte 4 lies inside "é": the caret goes before it.
    for (Case const c : { Case { 2, 2 }, Case { 4, 3 }, Case { 5, 4 }, Case { 999, 7 } }) {
        o.app->open_at(o.notes / "N.md", c.offset);
        auto const& d = doc(o, "N.md");
        EXPECT_EQ(d.selections()[d.primary()].head, c.caret) << c.offset;
    }
    // Four jumps into the same note reuse its tab and don't turn it into one to keep.
    EXPECT_TRUE(o.tab("N.md")->passing);

    // The first call takes "Untitled.md"; the second finds that name in use and goes on to
    // "Untitled 2.md".
    o.app->new_note(std::nullopt, 1.0);
    o.app->new_note(std::nullopt, 1.0);
    EXPECT_TRUE(o.tab("Untitled.md"));
    ASSERT_TRUE(o.tab("Untitled 2.md"));
    EXPECT_TRUE(o.tab("Untitled 2.md")->follows_heading);
    EXPECT_GE(std::ranges::count(o.heard, std::string("publish note.created")), 2);
}

TEST(TextFileAt, AnswersWithAPathOrWhyNot)
{
    // The length is given for zero.bin because a plain literal would end at the zero byte.
    // latin.csv holds a lone 0xE9, which isn't valid UTF-8. Both names could pass for text, or at
    // least don't rule it out, so the contents have to be looked at.
    Opened o(Files { { "a.txt", "text\n" }, { "Plan.md", "# Plan\n" }, { "pic.png", "png" }, { "doc.pdf", "%PDF" },
        { "song.mp3", "ID3" }, { "zero.bin", std::string("a\0b", 3) }, { "latin.csv", "caf\xE9\n" },
        { "B.canvas", "{}" } });
    // A row sets either `path`, for an answer, or `error`, for the exact message; the loop checks
    // the one that applies.
    struct Case {
        char const* name;
        std::optional<fs::path> path;
        std::string error = {};
    };
    // The path is tidied before it is looked up: outer spaces and "./" steps go, and a bare "Plan"
    // finds Plan.md. "../x" is refused as a path, with no word on whether such a file exists.
    std::vector<Case> const cases = {
        { "a.txt", o.notes / "a.txt" },
        { " ./././a.txt ", o.notes / "a.txt" },
        { "Plan", o.notes / "Plan.md" },
        { "../x", std::nullopt, "\u201c../x\u201d isn't a path in the vault" },
        { "missing.txt", std::nullopt, "there's no file \u201cmissing.txt\u201d" },
        { "B.canvas", std::nullopt, "\u201cB.canvas\u201d opens with boards::open or drawings::open" },
        { "pic.png", std::nullopt, "\u201cpic.png\u201d isn't text to show in a tab" },
        { "doc.pdf", std::nullopt, "\u201cdoc.pdf\u201d isn't text to show in a tab" },
        { "song.mp3", std::nullopt, "\u201csong.mp3\u201d isn't text to show in a tab" },
        { "zero.bin", std::nullopt, "\u201czero.bin\u201d isn't text to show in a tab" },
        { "latin.csv", std::nullopt, "\u201clatin.csv\u201d isn't text to show in a tab" },
    };
    for (Case const& c : cases) {
        auto const answer = o.app->text_file_at(c.name);
        if (c.path) {
            ASSERT_TRUE(answer) << c.name << ": " << answer.error().message();
            EXPECT_EQ(*answer, *c.path) << c.name;
        } else {
            ASSERT_FALSE(answer) << c.name;
            EXPECT_EQ(answer.error().message(), c.error) << c.name;
        }
    }
}

/// The most bytes the window's thread parsed in one of the frames `frames` ran.
struct MostParsed {
    std::uint64_t most = 0;
    // The counter belongs to the calling thread and keeps growing, so the difference is what this
    // step parsed here, and a worker's parsing isn't in it. Steps of 10, 300 and 40 bytes leave
    // `most` at 300: the largest, not the sum.
    template<class Step> void operator()(Step const& step)
    {
        std::uint64_t const before = commonmark::bytes_parsed_on_thread();
        step();
        most = std::max(most, commonmark::bytes_parsed_on_thread() - before);
    }
};

// A note longer than a frame can parse opens at once, its caret below the
// front matter: the frame parses the lines at its top and a worker the whole
// note. A key typed at once lands and is kept, parsed again over the whole
// parse when it comes; the outline, the word count, and the tags and links a
// save gives the index are the whole note's.
TEST(OpenLooking, ALongNoteOpensWithoutAWholeParseOnTheWindowsThread)
{
    std::string text = "---\ntitle: Long\ntags: [front]\n---\n# Start\n\nSee [[First]].\n";
    // Grows the note to at least 716,800 bytes with paragraphs free of marks, so its tags, links
    // and headings sit only at the two ends. Finding those of the end proves that the whole note
    // was parsed.
    for (int i = 0; text.size() < 700 * 1024; ++i)
        text += "\nParagraph " + std::to_string(i) + " of a long note, in words that hold no mark.\n";
    text += "\n## The end\n\nLast words with #late and [[Last]].\n";
    wendle_test::Screen w(Files { { "Long.md", text }, { "Again.md", text } });
    gui::set_accessibility(w.headless.ctx(), false);
    w.app->show_panel("outline");
    MostParsed parsed;
    parsed([&] {
        w.open("Long.md");
        w.frame();
    });
    wendle_editor::Editor& editor = *w.tab("Long.md")->editor;
    wendle_core::document::Document& doc = editor.document;
    std::size_t const start = text.find("# Start");
    EXPECT_EQ(doc.selections().front().head, doc.text().byte_to_char(start)) << "the caret waits below the block";
    // The steps below need the worker's parse to be outstanding still; once it was taken in, the
    // edits would no longer test how they are joined to it.
    EXPECT_TRUE(editor.parse_pending());
    // An edit the worker's parse doesn't hold, made before it is taken in,
    // and a key typed at the caret, which makes the first heading a paragraph.
    ASSERT_TRUE(doc.replace_range(doc.len_chars(), doc.len_chars(), "More #words."));
    parsed([&] { w.frame({ gui::input::TextEvent { "Q" } }); });
    // Frames run between the tries, each one measured, so the frame that takes in the worker's
    // result is held to the limit too.
    ASSERT_TRUE(wendle_test::eventually([&] { return !editor.parse_pending(); }, [&] { parsed([&] { w.frame(); }); }));
    parsed([&] {
        w.frame();
        w.frame();
    });
    // A quarter of the text is at least 179,200 bytes. Parsing the note whole in any measured step
    // would count four times that.
    EXPECT_LT(parsed.most, text.size() / 4) << "no frame parsed the note whole";

    // Builds the expected text by hand. `start` still fits after the addition, because that goes
    // at the end, behind it.
    std::string typed = text + "More #words.";
    typed.insert(start, "Q");
    ASSERT_EQ(doc.text().to_string(), typed);
    // The parse to compare with runs on this same thread, so it has to stay outside `parsed` and
    // after the check of the limit.
    std::vector<wendle_core::markdown::LineInfo> const whole
        = wendle_core::markdown::parse::parse_with(typed, wendle_core::markdown::syntax::SyntaxRegistry {});
    // Asserted before the loop, which uses one index for both lists.
    ASSERT_EQ(editor.lines.size(), whole.size());
    std::size_t differ = 0;
    for (std::size_t line = 0; line < whole.size(); ++line)
        differ += editor.lines[line].kind != whole[line].kind || editor.lines[line].role != whole[line].role
            || editor.lines[line].links.size() != whole[line].links.size();
    EXPECT_EQ(differ, 0u) << "the lines read as a whole parse of the text reads them";
    ASSERT_TRUE(w.app->last_read().outline);
    // The typed "Q" turned "# Start" into "Q# Start", which is no heading, so "The end" is the
    // only one left.
    ASSERT_EQ(w.app->last_read().outline->headings.size(), 1u);
    EXPECT_EQ(w.app->last_read().outline->headings.front().text, "The end");
    ASSERT_TRUE(w.app->status_facts());
    EXPECT_FALSE(w.app->status_facts()->code);
    EXPECT_EQ(w.app->status_facts()->words, wendle_editor::words_in(doc.text(), 0, doc.text().len_lines() + 1));

    // A save at once after opening waits for the worker's parse and indexes
    // the whole note's tags and links.
    for (std::string const name : { "Long.md", "Again.md" }) {
        SCOPED_TRACE(name);
        if (name == "Again.md") {
            w.open(name);
            w.frame({ gui::input::TextEvent { "Q" } });
        }
        gui::input::Modifiers m;
        m.ctrl = true;
        m.command = true;
        w.frame({ gui::input::KeyEvent { gui::input::Key::S, true, false, m } });
        w.frame();
        wendle_core::document::Document const& saved = w.tab(name)->editor->document;
        EXPECT_FALSE(w.tab(name)->editor->parse_pending());
        // Equal counts mean that no edit is left unsaved.
        EXPECT_EQ(saved.saved_edits(), saved.edits());
        EXPECT_EQ(read_file(w.notes / name), saved.text().to_string());
        EXPECT_NE(saved.text().to_string().find("Q# Start"), std::string::npos);
        wendle_core::vault::NoteMeta const* meta = w.app->index().meta(w.notes / name);
        ASSERT_NE(meta, nullptr);
        // "front" comes from the front matter and "late" from the last line. "words" was added to
        // Long.md alone, so Again.md must not have it.
        EXPECT_EQ(meta->tags,
            name == "Long.md" ? (std::vector<std::string> { "front", "late", "words" })
                              : (std::vector<std::string> { "front", "late" }));
        EXPECT_EQ(meta->links, (std::vector<std::string> { "First", "Last" }));
    }
}

} // namespace opening_tests
