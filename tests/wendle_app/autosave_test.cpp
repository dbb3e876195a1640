// Autosave at the end of the frame with the frame times given, what a new
// edit brings to the tab and the index, read-only notes, toasts, the
// release notes and the notice about unusable names.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "gui/headless.hpp"
#include "home.hpp"
#include "opened.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/toasts.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/markdown/tags.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/theme/color.hpp"

namespace autosave_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
namespace fs = std::filesystem;

// Returns the bytes as they are, without any change of line ends. A file that can't be opened
// gives an empty string, not an error.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture vault in a test home, drawn headless at the frame times given.
struct Window {
    Home home;
    fs::path notes = home.path() / "Notes";
    // Members are destroyed in reverse order, so the application ends before the drawing context
    // and the home folder it was made with.
    gui::headless::Headless headless { { 1000, 640 } };
    std::unique_ptr<WendleApp> app;
    std::vector<std::string> heard;

    explicit Window(float delay = 3.0f)
    {
        // The tests work on a copy, so edits and renames never touch the source tree. It is made
        // before the application, which then finds the vault in place.
        fs::copy(wendle_test::source_path("tests/wendle_app/fixtures/vault"), notes, fs::copy_options::recursive);
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, true);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        wendle_test::unfilled(*app);
        // Collects what the application reports from here on; nothing said while it was being
        // built is in `heard`.
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        app->settings_mut().autosave_delay = delay;
    }

    // Draws one frame at the given time in seconds. Nothing here waits for real time, so the
    // delays are tested by the numbers alone.
    void frame(double at)
    {
        gui::input::RawInput raw;
        raw.time = at;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // Looked up by path on each call, so the right tab is found however many others were opened
    // since.
    app::Tab& tab(fs::path const& path)
    {
        auto at = app->tabs().index_of_path(path);
        EXPECT_TRUE(at) << path;
        return const_cast<app::Tab&>(app->tabs().notes.at(*at));
    }

    wendle_core::document::Document& doc(fs::path const& path) { return tab(path).editor->document; }

    // Tells whether the editor counts the note as saved, which takes a frame after the write is
    // done. Tests that care about the file itself read it from disk.
    bool saved(fs::path const& path) { return !doc(path).is_unsaved(); }

    // Compares whole lines and counts from the window's start, so the numbers in a test add up
    // from one step to the next.
    long count(std::string_view line) const { return std::ranges::count(heard, line); }
};

TEST(Autosave, SavesTheDelayAfterTheLastEditWithoutMoreInput)
{
    Window w;
    fs::path const ideas = w.notes / "Journal" / "Ideas.md";
    w.app->open_looking(ideas);
    w.frame(0.0);
    // Edits at 0.5, 1 and 2: each moves the save on.
    for (double at : { 0.5, 1.0, 2.0 }) {
        w.doc(ideas).insert("x");
        w.frame(at);
        EXPECT_FALSE(w.saved(ideas)) << at;
    }
    struct Quiet {
        double at;
        std::optional<double> wait;
    };
    // The last edit at 2 plus the delay of 3 makes the save due at 5, so 2, 1 and 0.25 seconds are
    // left. These times are exact in binary, which lets the waits be compared for equality.
    for (Quiet const& q : { Quiet { 3.0, 2.0 }, Quiet { 4.0, 1.0 }, Quiet { 4.75, 0.25 } }) {
        w.frame(q.at);
        EXPECT_FALSE(w.saved(ideas)) << q.at;
        EXPECT_EQ(w.app->autosave_wait(), q.wait) << q.at;
        EXPECT_LE(w.headless.output().repaint_delay, *q.wait) << "the window is asked to wake by then";
    }
    // Handed to the writer at 5; saved once its report is taken in.
    w.frame(5.0);
    EXPECT_FALSE(w.app->autosave_wait());
    (void)wendle_core::later::wait();
    // The file is written outside the frame, so the test waits for that work to end before it
    // reads. The three edits stand together as `xxx`, since the cursor moves on behind each one.
    EXPECT_NE(read_file(ideas).find("xxx"), std::string::npos);
    // One more frame is needed, for it is here that the finished write reaches the document and
    // clears its unsaved mark.
    w.frame(5.1);
    EXPECT_TRUE(w.saved(ideas));

    // No delay: saved in the frame that sees the edit.
    Window now(0.0f);
    now.app->open_looking(now.notes / "Welcome.md");
    now.frame(1.0);
    now.doc(now.notes / "Welcome.md").insert("y");
    // With a delay of zero this frame both sees the edit and hands it to the writer; the frame at
    // 1.6 takes the result in.
    now.frame(1.5);
    (void)wendle_core::later::wait();
    now.frame(1.6);
    EXPECT_TRUE(now.saved(now.notes / "Welcome.md"));
}

TEST(Autosave, AFailingSaveIsTriedAgainEachFrameWhileOthersAreSaved)
{
    Window w(0.0f);
    fs::path const seeds = w.notes / "Garden" / "Seeds.md";
    fs::path const ideas = w.notes / "Journal" / "Ideas.md";
    w.app->open_looking(seeds);
    w.app->open_looking(ideas);
    w.frame(1.0);
    // The note's folder turns into a file: no write can land there.
    fs::rename(w.notes / "Journal", w.home.path() / "Journal moved");
    // A plain file where the folder was makes each write under that path fail, whoever runs the
    // test; taking away permissions wouldn't stop root.
    std::ofstream(w.notes / "Journal") << "in the way";
    w.doc(ideas).insert("lost?");
    // Edited in the same round as the failing note, so the check at the end shows that one failure
    // doesn't hold up another note's save.
    w.doc(seeds).insert("kept");
    double at = 1.0;
    w.frame(at);
    // Each frame takes the last failure in and hands the text over again.
    for (int round = 0; round < 3; ++round) {
        (void)wendle_core::later::wait();
        w.frame(at += 0.5);
        ASSERT_TRUE(w.app->toast()) << round;
        EXPECT_TRUE(w.app->toast()->first.starts_with("Couldn't save Ideas: ")) << w.app->toast()->first;
        // The toast carries the time of its own frame: 1.5, 2.0 and 2.5. An old toast left
        // standing would show an earlier time and fail here.
        EXPECT_EQ(w.app->toast()->second, at) << "a fresh failure, round " << round;
        EXPECT_FALSE(w.app->autosave_wait()) << "no repaint is asked for a failure";
    }
    EXPECT_NE(read_file(seeds).find("kept"), std::string::npos);
}

TEST(Autosave, ANewEditRefreshesTheTabAndTheIndex)
{
    Window w;
    fs::path const seeds = w.notes / "Garden" / "Seeds.md";
    w.app->open_looking(seeds, false);
    w.frame(1.0);
    // Opened only in passing at first; the first edit makes the tab stay, which the loop checks.
    ASSERT_TRUE(w.tab(seeds).passing);
    struct Case {
        std::string head;
        std::optional<gui::Color32> color;
        std::optional<std::string> title;
    };
    // The first two give a colour by name and as a quoted hex value. An unknown name gives no
    // colour, and so does a note without front matter, which also proves that the earlier values
    // are cleared.
    Case const cases[] = {
        { "---\ncolor: red\ntitle: Seed list\ntags: [sowing]\n---\n", wendle_ui::theme::named_color("red"),
            "Seed list" },
        { "---\ncolor: \"#336699\"\n---\n", gui::Color32::from_rgb(0x33, 0x66, 0x99), std::nullopt },
        { "---\ncolor: not a colour\n---\n", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
    };
    double at = 1.0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.head);
        wendle_core::document::Document& doc = w.doc(seeds);
        // Replaces the whole text, counted in characters, so each case starts afresh while the
        // document and its tab remain the same.
        ASSERT_TRUE(doc.replace_range(0, doc.text().len_chars(), c.head + "Sow in #spring\n"));
        // A full second apart, so each of the four cases is announced separately. Closer edits are
        // joined, as the end of the test shows.
        w.frame(at += 1.0);
        EXPECT_FALSE(w.tab(seeds).passing);
        EXPECT_EQ(w.tab(seeds).color, c.color);
        EXPECT_EQ(w.tab(seeds).title, c.title);
        EXPECT_EQ(w.app->index().title_of(seeds), c.title);
        EXPECT_TRUE(w.app->index().has_tag(seeds, "spring"));
        // Only the first case holds this tag, so from the second on it must have left the index
        // again.
        EXPECT_EQ(w.app->index().has_tag(seeds, "sowing"), c.head.find("sowing") != std::string::npos);
    }
    auto const& tags = w.app->vault().tags;
    EXPECT_TRUE(std::ranges::any_of(tags, [](auto const& t) { return t.first == "spring"; }));
    EXPECT_EQ(w.count("note.changed Seeds.md"), 4);

    // Two edits a tenth of a second apart are one announcement.
    w.doc(seeds).insert("a");
    w.frame(at += 1.0);
    w.doc(seeds).insert("b");
    // The edits fall at 6.0 and 6.1 seconds and raise the count from 4 to 5, not to 6.
    w.frame(at += 0.1);
    EXPECT_EQ(w.count("note.changed Seeds.md"), 5);

    // Outside the vault: saved, never indexed or announced.
    fs::path const outside = w.home.path() / "loose.md";
    std::ofstream(outside) << "loose\n";
    w.app->open_looking(outside);
    w.frame(at += 1.0);
    w.doc(outside).insert("#elsewhere ");
    w.frame(at += 0.1);
    // Five seconds take the note past its delay of three, so this frame hands it to the writer.
    w.frame(at += 5.0);
    (void)wendle_core::later::wait();
    EXPECT_EQ(read_file(outside), "#elsewhere loose\n");
    // No entry at all in the index, so the tag typed into this note can't turn up among the
    // vault's tags.
    EXPECT_FALSE(w.app->index().meta(outside));
    EXPECT_EQ(w.count("note.changed loose.md"), 0);
}

// The index's tags of an edited note are what a whole reading of its text
// finds, after each of a run of edits: most touch no tag and are looked at
// around the edit alone, others add, hide or change one, some lines away.
TEST(Autosave, TheIndexHoldsTheTagsOfTheTextAfterEveryEdit)
{
    Window w;
    fs::path const seeds = w.notes / "Garden" / "Seeds.md";
    w.app->open_looking(seeds, true);
    w.frame(1.0);
    wendle_core::document::Document& doc = w.doc(seeds);
    std::string const start = "First words of the note.\n\nSow in #spring and water.\n\nA last paragraph\nof two "
                              "lines.\n\nTail words #late\n";
    // The whole text is set in one go, to give the edits below a known start: two tags, one in the
    // middle and one on the last line.
    ASSERT_TRUE(doc.replace_range(0, doc.text().len_chars(), start));
    double at = 2.0;
    w.frame(at);
    // Each edit puts `insert` in place of the `removed` chars at the start
    // (or, with `after`, at the end) of the first `find` in the text.
    struct Edit {
        char const* name;
        std::string find;
        std::string insert;
        bool after = false;
        // Counted in characters. Taking 1 away at `#late` leaves the word `late`, which is no tag
        // any more.
        std::size_t removed = 0;
    };
    // The edits build on one another, so their order matters. Opening the fence above `Sow in`
    // hides `#spring` and also `#summer` further down; closing it before `A last paragraph` brings
    // `#summer` back, while `#spring` stays inside.
    Edit const edits[] = {
        { "prose typed into a paragraph", "First words", " and more", true },
        { "a new line in a paragraph", "A last paragraph", "\nbetween", true },
        { "a tag typed", "of two", " #summer", true },
        { "a tag's sign taken away", "#late", "", false, 1 },
        { "a fence opened above a tag", "Sow in", "```\n" },
        { "the fence closed again", "A last paragraph", "```\n" },
        { "front matter with a tag", "First words", "---\ntags: [beds]\n---\n" },
        { "prose after front matter", "of two", " words", true },
        { "a heading made of a tag line", "Sow in", "# " },
    };
    for (Edit const& e : edits) {
        SCOPED_TRACE(e.name);
        std::string const text = doc.text().to_string();
        std::size_t const found = text.find(e.find);
        ASSERT_NE(found, std::string::npos);
        // `find` counts bytes and `replace_range` counts characters, so the place is converted.
        // Adding the length of the searched text first puts the edit behind it.
        std::size_t const from = doc.text().byte_to_char(found + (e.after ? e.find.size() : 0));
        ASSERT_TRUE(doc.replace_range(from, from + e.removed, e.insert));
        w.frame(at += 0.1);
        wendle_core::vault::NoteMeta const* meta = w.app->index().meta(seeds);
        ASSERT_TRUE(meta);
        // The full reading of the text is the yardstick here, so no list of expected tags has to
        // be kept for each edit. The index is checked right after the frame that saw the edit,
        // with no pause for it to catch up.
        EXPECT_EQ(meta->tags, wendle_core::markdown::note_tags(doc.text().to_string())) << doc.text().to_string();
    }
}

TEST(ReadOnly, TakesBackOnlyWhatCameAfterTheNoteTurnedReadOnly)
{
    Window w(0.0f);
    fs::path const ideas = w.notes / "Journal" / "Ideas.md";
    std::string const on_disk = read_file(ideas);
    w.app->open_looking(ideas);
    w.frame(1.0);
    // Raised after opening, so the edit that follows stays unsaved through the next frames.
    w.app->settings_mut().autosave_delay = 100.0f;
    w.doc(ideas).insert("before ");
    // Closes the step, so that later typing can't join this edit and be taken back along with it.
    w.doc(ideas).close_undo_step();
    w.frame(2.0);
    std::string const held = w.doc(ideas).text().to_string();

    w.tab(ideas).set_read_only("Shown for reading");
    w.doc(ideas).insert("after");
    w.doc(ideas).close_undo_step();
    // A second step after the note turned read-only. The next frame has to take back both, not
    // just the last one.
    w.doc(ideas).insert(" and more");
    w.frame(3.0);
    EXPECT_EQ(w.doc(ideas).text().to_string(), held) << "the edit made before it turned read-only stays";
    // With nothing left to redo, the typing taken back can't be brought in again that way.
    EXPECT_TRUE(w.doc(ideas).redo_entries().empty());
    EXPECT_FALSE(w.saved(ideas)) << "and is still unsaved: taking back later typing saved nothing";
    // Long past the delay of 100 seconds after the edit at 2, so only the read-only state keeps
    // the file from being written.
    w.frame(200.0);
    (void)wendle_core::later::wait();
    EXPECT_EQ(read_file(ideas), on_disk) << "a read-only note is never written";

    // Writable again (a remote vault that lets the user write once more),
    // the edit from before is saved as any other.
    w.tab(ideas).read_only = false;
    // The delay has long run out, so this frame hands the kept edit over and the one at 401 takes
    // the result in.
    w.frame(400.0);
    (void)wendle_core::later::wait();
    w.frame(401.0);
    EXPECT_EQ(read_file(ideas), held);
    EXPECT_TRUE(w.saved(ideas));

    // A note that held nothing unsaved is clean again once typing is taken back.
    w.tab(ideas).set_read_only(std::nullopt);
    // Here the note was saved just before, unlike the first time, so taking the typing back has to
    // leave it without an unsaved mark.
    w.doc(ideas).insert("typed");
    w.frame(402.0);
    EXPECT_EQ(w.doc(ideas).text().to_string(), held);
    EXPECT_TRUE(w.saved(ideas));
}

TEST(Toasts, TheLastFlashShowsForFourSeconds)
{
    Window w;
    w.frame(10.0);
    // Both are flashed at the same moment, and the later call replaces the earlier one; they don't
    // queue up.
    w.app->flash("first", 10.0);
    w.app->flash("second", 10.0);
    struct Shown {
        double at;
        std::optional<std::string_view> text;
    };
    // Flashed at 10, the toast is still there at 13.9 and gone at exactly 14.0: the fourth second
    // is the end, not part of the showing.
    for (Shown const& s : { Shown { 10.0, "second" }, Shown { 13.9, "second" }, Shown { 14.0, std::nullopt } }) {
        w.frame(s.at);
        EXPECT_EQ(w.app->shown_toast(), s.text) << s.at;
    }
}

TEST(ReleaseNotes, DropTheirOwnTitleLine)
{
    struct Case {
        std::string notes;
        std::string body;
    };
    // The first line goes only if it is the name and this very version, with or without heading
    // signs, a `v`, capitals or spaces around it. Version 1.2.4 doesn't match 1.2.3 and stays. If
    // nothing but blank lines is left, a fixed sentence takes their place.
    Case const cases[] = {
        { "## WENDLE 1.2.3\n\n## Fixed\n- a", "## Fixed\n- a" },
        { "wendle v1.2.3\n- b", "- b" },
        { "  # Wendle V1.2.3  \n- c\n", "- c" },
        { "## What changed\n- d", "## What changed\n- d" },
        { "wendle 1.2.4\n- e", "wendle 1.2.4\n- e" },
        { "### wendle 1.2.3\n\n  \n", "Nothing was said about this release." },
        { "", "Nothing was said about this release." },
    };
    for (Case const& c : cases)
        EXPECT_EQ(app::release_notes_document(c.notes, "1.2.3"), "# What's new in wendle 1.2.3\n\n" + c.body + "\n")
            << c.notes;
}

TEST(ReleaseNotes, OpenReadOnlyFromAPrivateFolder)
{
    Window w;
    fs::path const temp = w.home.path() / "tmp";
    w.app->stand_ins().temp_dir = temp;
    // Built from the running version, so the first line counts as the notes' own title and is
    // dropped.
    w.app->stand_ins().release_notes = "# wendle " + std::string(app::version_text()) + "\n\n## Fixed\n- Things";
    w.frame(1.0);
    // The second showing must replace the first tab, so one tab is open after both rounds.
    for (int shown = 0; shown < 2; ++shown) {
        w.app->show_release_notes(1.0);
        w.frame(2.0 + shown);
        ASSERT_EQ(w.app->tabs().notes.size(), 1u) << "shown again, the tab is opened anew";
        app::Tab const& tab = w.app->tabs().notes[0];
        EXPECT_TRUE(tab.read_only);
        EXPECT_EQ(tab.read_only_label, "Release notes · " + std::string(app::version_text()));
        EXPECT_EQ(read_file(tab.path),
            "# What's new in wendle " + std::string(app::version_text()) + "\n\n## Fixed\n- Things\n");
        struct stat st { };
        // `lstat` looks at the folder itself and wouldn't follow a link put in its place.
        ASSERT_EQ(::lstat(tab.path.parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }

    // A folder that isn't a folder of ours is never written into.
    fs::path const folder = w.app->tabs().notes[0].path.parent_path();
    fs::remove_all(folder);
    fs::create_directory(w.home.path() / "elsewhere");
    // A link now stands where the private folder was. Showing the notes has to fail, and the
    // folder behind the link must stay empty.
    fs::create_directory_symlink(w.home.path() / "elsewhere", folder);
    w.app->show_release_notes(5.0);
    ASSERT_TRUE(w.app->toast());
    EXPECT_TRUE(w.app->toast()->first.starts_with("Couldn't show the release notes: ")) << w.app->toast()->first;
    EXPECT_TRUE(fs::is_empty(w.home.path() / "elsewhere"));

    // The file can't take its place: the ".part" goes again.
    fs::remove(folder);
    // A folder with something in it now holds the file's name, so a finished file can't be moved
    // onto it.
    fs::create_directories(folder / "Release notes.md" / "inside");
    w.app->show_release_notes(6.0);
    // The time tells this failure from the earlier one at 5.0, which begins with the same words.
    EXPECT_EQ(w.app->toast()->second, 6.0);
    for (auto const& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();

    // No temporary folder to be had at all: said, not thrown.
    w.app->stand_ins().temp_dir = std::nullopt;
    std::ofstream(w.home.path() / "not a folder") << "";
    char const* const was = std::getenv("TMPDIR");
    // Copied into a string before the variable is changed, since the pointer from `getenv` may not
    // outlast `setenv`.
    std::optional<std::string> const kept = was ? std::optional<std::string>(was) : std::nullopt;
    // Names a plain file, so the system's temporary folder can't be used either.
    setenv("TMPDIR", (w.home.path() / "not a folder").c_str(), 1);
    w.app->show_release_notes(7.0);
    // Put back before the checks, so that later tests in the same process find their environment
    // as it was. A variable that wasn't set is removed, not left empty.
    if (kept)
        setenv("TMPDIR", kept->c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(w.app->toast()->second, 7.0);
    EXPECT_TRUE(w.app->toast()->first.starts_with("Couldn't show the release notes: ")) << w.app->toast()->first;
}

TEST(Reports, CrashReportsAndUnusableNames)
{
    Window w;
    std::vector<std::string> opened;
    // Records the address and reports success, so no real browser or file manager is started.
    w.app->stand_ins().open_url = [&](std::string const& url) {
        opened.push_back(url);
        return true;
    };
    w.app->set_config_dir(std::nullopt);
    w.app->show_crash_reports(1.0);
    EXPECT_EQ(w.app->toast()->first, "No crash reports: wendle hasn't crashed");
    w.app->set_config_dir(w.home.config());
    // The folder exists but holds no report, which has to read the same as having no folder at
    // all. The time 2.0 in the check shows that the message is a new one.
    fs::create_directories(w.home.config() / "crashes");
    w.app->show_crash_reports(2.0);
    EXPECT_EQ(w.app->toast(), std::pair(std::string("No crash reports: wendle hasn't crashed"), 2.0));
    std::ofstream(w.home.config() / "crashes" / "2026-12-01.txt") << "boom";
    w.app->show_crash_reports(3.0);
    // Checked after all three calls: only the one with a report present opened anything, and what
    // it opened is the folder, not the single file.
    EXPECT_EQ(opened, (std::vector<std::string> { "file://" + (w.home.config() / "crashes").string() }));

    std::vector<fs::path> const five { "/v/a:1.md", "/v/b:2.md", "/v/c:3.md", "/v/d:4.md", "/v/e:5.md" };
    // Three names are spelled out and the rest counted: 5 less 3 gives `2 more`. Only the file
    // names appear, without their folders.
    std::string const told = "notice Some files aren't shown: a:1.md, b:2.md, c:3.md, and 2 more: a name with a "
                             "colon or a backslash in it can't be used in a vault. Rename them to see them here.";
    w.app->show_refused(five);
    // The same list again brings no second notice, so repeated walks of the vault don't nag.
    w.app->show_refused(five);
    EXPECT_EQ(w.count(told), 1);
    // An empty list clears what was remembered, so the same five names count as news the next
    // time.
    w.app->show_refused({});
    EXPECT_TRUE(w.app->vault().refused.empty());
    w.app->show_refused(five);
    EXPECT_EQ(w.count(told), 2) << "back after a walk without them";
    ASSERT_TRUE(w.app->notices());
}

} // namespace autosave_tests
