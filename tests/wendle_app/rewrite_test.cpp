// Renaming a tag and replacing a text or pattern in every note: the preview
// the dialog keeps up to date with what is typed, and the change carried
// out, open notes through their editors and closed ones on storage.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "gui/accessibility.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app/rewrite.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wrapped_fs.hpp"

namespace rewrite_tests {

namespace fs = std::filesystem;
namespace rewrite = wendle_app::app::rewrite;
using wendle_app::app::Rewrite;
using wendle_app::app::RewriteNote;
using wendle_core::markdown::ByteRange;
using wendle_core::vault::Edit;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;
using wendle_test::write_file;

// A test window over a vault made of the given files, with a clock of its own. Tests either change
// the open dialog's fields and run a frame, which lets the app notice the change by itself, or
// call typed(), which computes the preview directly.
struct Window : Opened {
    double clock = 1.0;
    explicit Window(Files const& files)
        : Opened(files)
    {
    }

    void frame(std::vector<gui::input::Event> events = {})
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        // Each frame is half a second later than the one before, so whatever waits for time to
        // pass moves on without the test sleeping.
        clock += 0.5;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    void enter() { frame({ gui::input::KeyEvent { gui::Key::Enter, true, false, {} } }); }

    void until_read()
    {
        (void)wendle_test::eventually([&] { return app->search().ready; }, [&] { frame(); });
        // A failed ASSERT leaves only this method, not the test that called it, so a test goes on
        // after a read that never finished, with this failure recorded.
        ASSERT_TRUE(app->search().ready);
    }

    // The dialog must be open: the optional is dereferenced without a check. Tests that close it
    // ask modals().rewrite instead.
    Rewrite& open_rewrite() { return *app->modals_mut().rewrite; }

    /// Types `text` as the rewrite's first field and previews it.
    Rewrite& typed(std::string text)
    {
        // Only the text is replaced. The kind keeps its switches and replacement, so a test that
        // changes those must do it before calling this for the preview to take them in.
        Rewrite& r = open_rewrite();
        r.text = std::move(text);
        (void)app->preview_rewrite(r);
        return r;
    }

    std::string toast() const
    {
        // No toast reads as an empty string, so a comparison with the expected words fails plainly
        // instead of dereferencing nothing.
        auto shown = app->shown_toast();
        return shown ? std::string(*shown) : std::string();
    }

    // Counts the previews computed since the last call, because taking the entries also removes
    // them. A test calls it once and drops the result to start from zero.
    std::size_t previews() { return take("rewrite preview").size(); }
};

TEST(RewritePieces, ExcerptsAreTheChangedLinesWithTheNewTextMarked)
{
    struct Case {
        char const* name;
        std::string text;
        std::vector<Edit> edits;
        std::vector<std::pair<std::string, std::vector<ByteRange>>> excerpts;
    };
    // Edits are byte ranges in the old text, marks are byte ranges in the trimmed new line. In the
    // first case the line's text starts at byte 7, so the edit at 9 to 12 is marked 2 to 5. In the
    // second the first "ox" is a byte shorter than "cat", so the edit at 8 is marked from 7. In
    // the fourth the excerpt stops after "2 3", and " four" from the next line isn't shown.
    Case const cases[] = {
        { "trimmed, marks shifted", "top\n   a cat sat  \nend", { { { 9, 12 }, "dog" } },
            { { "a dog sat", { { 2, 5 } } } } },
        { "two edits on one line make one excerpt", "cat and cat\n", { { { 0, 3 }, "ox" }, { { 8, 11 }, "ox" } },
            { { "ox and ox", { { 0, 2 }, { 7, 9 } } } } },
        { "at most three lines", "a\nb\nc\nd\n",
            { { { 0, 1 }, "A" }, { { 2, 3 }, "B" }, { { 4, 5 }, "C" }, { { 6, 7 }, "D" } },
            { { "A", { { 0, 1 } } }, { "B", { { 0, 1 } } }, { "C", { { 0, 1 } } } } },
        { "an edit over the line break takes the rest of the line with it", "one two\nthree four",
            { { { 4, 13 }, "2 3" } }, { { "one 2 3", { { 4, 7 } } } } },
        { "a mark in trimmed space is clipped", "x  \n", { { { 1, 3 }, "  " } }, { { "x", { { 1, 1 } } } } },
        { "a removal marks an empty range", "keep this\n", { { { 4, 9 }, "" } }, { { "keep", { { 4, 4 } } } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite::excerpts(c.text, c.edits), c.excerpts);
    }
}

TEST(RewritePieces, KeyNamesAndStems)
{
    Rewrite replacing;
    replacing.kind = wendle_app::app::rewrite_kind::Replacing { true, false, "b" };
    replacing.text = "a";
    // The key joins the text, the replacement and both switches, with a zero byte after each of
    // the first two. The length is given because a string built from the literal alone would end
    // at the first zero: 1 + 1 + 1 + 1 + 4 + 5 makes 13.
    EXPECT_EQ(rewrite::key(replacing), std::string("a\0b\0truefalse", 13));
    Rewrite renaming;
    renaming.kind = wendle_app::app::rewrite_kind::RenamingTag { "x" };
    renaming.text = " ##y ";
    // The key keeps the text just as typed, while typed_name drops the spaces around it and the
    // leading # signs. Typing a space therefore changes the key though the name stays "y".
    EXPECT_EQ(rewrite::key(renaming), " ##y ");
    EXPECT_EQ(rewrite::typed_name(renaming.text), "y");

    // Only the last extension goes, so "x.tar.gz" keeps ".tar". A dot at the very start is part of
    // the name, as in ".env", and a path ending in a slash has an empty stem.
    std::pair<char const*, char const*> const stems[] = { { "a/Plan.md", "Plan" }, { "a/.env", ".env" },
        { "a/x.tar.gz", "x.tar" }, { "a/README", "README" }, { "..", ".." }, { "a/", "" } };
    for (auto const& [path, stem] : stems)
        EXPECT_EQ(rewrite::file_stem(path), stem) << path;
}

// #project stands in three places: twice in A.md, once nested, and once in B.md's front matter.
// #projects only begins alike and must survive, and #work in C.md is there for a rename to run
// into. The order matters, as a later test reads B.md's old text as TAGGED[1].
Files const TAGGED {
    { "A.md", "# A\n\nPlan #project and #project/2024.\n" },
    { "B.md", "---\ntags: [project]\n---\nText #projects here\n" },
    { "C.md", "# C\n#work\n" },
    { "D.md", "# D\nNothing\n" },
};

TEST(TagRename, ThePreviewFollowsTheTypedName)
{
    Window w(TAGGED);
    w.app->ask_rename_tag("project");
    ASSERT_EQ(w.open_rewrite().notes.size(), 2u) << "the notes carrying the tag, read at opening";
    // The summary falls back to this sentence whenever the typed name gives nothing to do, whether
    // it has a problem or is simply the old name.
    std::string const waiting = "#project is in 2 notes. Type its new name.";
    struct Case {
        char const* typed;
        std::optional<std::string> problem;
        std::size_t notes;
        std::string summary;
        std::string button;
    };
    // The unchanged name is no problem but previews no note. "#Work " loses its sign and space and
    // then meets the #work of C.md, since tags are compared without regard to case, so the summary
    // speaks of a merge. "Project" differs from the old tag only in case and must not be taken for
    // a second tag.
    Case const cases[] = {
        { "project", std::nullopt, 0, waiting, "Rename" },
        { "", "A tag needs a name.", 0, waiting, "Rename" },
        { " # ", "A tag needs a name.", 0, waiting, "Rename" },
        { "a b", "A tag can't have a space, a # or a comma in it.", 0, waiting, "Rename" },
        { "a,b", "A tag can't have a space, a # or a comma in it.", 0, waiting, "Rename" },
        { "Job", std::nullopt, 2, "3 places in 2 notes become #Job.", "Rename in 2 notes" },
        { "#Work ", std::nullopt, 2, "3 places in 2 notes become #Work. #Work is a tag already, so the two become one.",
            "Rename in 2 notes" },
        // Only the letters' case changes: still a rename, and no merge.
        { "Project", std::nullopt, 2, "3 places in 2 notes become #Project.", "Rename in 2 notes" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.typed);
        Rewrite& r = w.typed(c.typed);
        EXPECT_EQ(r.problem, c.problem);
        EXPECT_EQ(r.preview.size(), c.notes);
        EXPECT_EQ(w.app->rewrite_summary(r), c.summary);
        EXPECT_EQ(rewrite::confirm_label(r), c.button);
    }

    // The nested tag keeps its nested part; a tag that only starts alike is left.
    Rewrite& r = w.typed("Job");
    // Stops here if the count is wrong, as the lines below index both entries.
    ASSERT_EQ(r.preview.size(), 2u);
    EXPECT_EQ(r.preview[0].title, "A");
    EXPECT_EQ(r.preview[0].place, "");
    EXPECT_EQ(r.preview[0].count, 2u);
    // The marks leave out the # and cover the whole tag. In "Plan #Job and #Job/2024." the first
    // runs from 6 to 9, and the second from 15 to 23, taking the unchanged "/2024" with it.
    EXPECT_EQ(r.preview[0].excerpts,
        (decltype(RewriteNote::excerpts) { { "Plan #Job and #Job/2024.", { { 6, 9 }, { 15, 23 } } } }));
    EXPECT_EQ(r.preview[1].title, "B");
    EXPECT_EQ(r.preview[1].excerpts, (decltype(RewriteNote::excerpts) { { "tags: [Job]", { { 7, 10 } } } }));
}

TEST(TagRename, EnterCarriesItOutOnlyWhenReady)
{
    Window w(TAGGED);
    w.open("B.md");
    w.app->ask_rename_tag("project");
    w.frame();
    w.enter();
    ASSERT_TRUE(w.app->modals().rewrite) << "the same name: nothing to do, and Enter does nothing";

    // Read again when carried out: what was written since the dialog opened counts.
    write_file(w.notes / "A.md", "Plan #project and #project/2024.\nLater #project\n");
    w.open_rewrite().text = "Work";
    // The text was set behind the dialog's back, so a frame is run to let it preview the new name
    // before Enter arrives. Enter does nothing while there is nothing to carry out.
    w.frame();
    w.enter();
    EXPECT_FALSE(w.app->modals().rewrite);
    EXPECT_EQ(w.toast(), "Renamed #project to #Work in 2 notes");

    // The closed note is written at once, its old text kept first.
    EXPECT_EQ(read_file(w.notes / "A.md"), "Plan #Work and #Work/2024.\nLater #Work\n");
    auto const history = wendle_core::history::History::new_in(w.app->storage(), w.app->device_id());
    auto const versions = history.list("A.md");
    ASSERT_FALSE(versions.empty());
    wendle_core::history::TextCache cache;
    // The kept version holds the "Later" line too. It is the text found on storage when the rename
    // was carried out, not the one read when the dialog opened.
    EXPECT_EQ(history.text(versions.back(), cache), "Plan #project and #project/2024.\nLater #project\n");

    // The open one changes in its editor as one undo step, its file later.
    auto& doc = w.tab("B.md")->editor->document;
    EXPECT_EQ(doc.text().to_string(), "---\ntags: [Work]\n---\nText #projects here\n");
    // The file still has its old text: the rename of an open note lives in its editor until the
    // note is saved.
    EXPECT_EQ(read_file(w.notes / "B.md"), TAGGED[1].second);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.text().to_string(), TAGGED[1].second);
    // The undo is taken back so that B.md's editor again holds the renamed tag.
    ASSERT_TRUE(doc.redo());

    // The index is asked in lower case though the notes now say #Work. It also knows of B.md's
    // change already, while that note's file still has the old tag.
    EXPECT_TRUE(w.app->index().has_tag(w.notes / "A.md", "work"));
    EXPECT_TRUE(w.app->index().has_tag(w.notes / "B.md", "work"));
    EXPECT_FALSE(w.app->index().has_tag(w.notes / "B.md", "project"));
    auto const& tags = w.app->vault().tags;
    EXPECT_TRUE(std::ranges::none_of(tags, [](auto const& t) { return t.first == "project"; }));
}

// A file that starts with a byte-order mark keeps it in front, and its front
// matter after the mark is renamed in like any other.
TEST(TagRename, PastAByteOrderMark)
{
    std::string const mark = "\xEF\xBB\xBF";
    std::string const before = "---\ntags: [a]\n---\n#a here\n";
    std::string const after = "---\ntags: [b]\n---\n#b here\n";
    // One note for each way a rename reaches a text: closed, open for editing, and shown only to
    // be read.
    Window w(Files { { "Closed.md", mark + before }, { "Open.md", mark + before }, { "Shown.md", mark + before } });
    w.open("Open.md");
    w.app->open_looking(w.notes / "Shown.md", true, { std::nullopt, true });
    ASSERT_TRUE(w.tab("Shown.md") && w.tab("Shown.md")->read_only);
    w.app->ask_rename_tag("a");
    w.open_rewrite().text = "b";
    w.frame();
    w.enter();
    EXPECT_EQ(w.toast(), "Renamed #a to #b in 3 notes");
    EXPECT_EQ(read_file(w.notes / "Closed.md"), mark + after);
    // A note that is shown read-only is written to its file at once, like a closed one, and its
    // tab then has to show the new text.
    EXPECT_EQ(read_file(w.notes / "Shown.md"), mark + after);
    for (char const* name : { "Open.md", "Shown.md" }) {
        wendle_core::document::Document const& doc = w.tab(name)->editor->document;
        // The editor's text never contains the mark, so offsets in it begin at the front matter.
        // file_text() puts the mark back for what goes to the file.
        EXPECT_EQ(doc.text().to_string(), after) << name;
        EXPECT_EQ(doc.file_text(), mark + after) << name;
    }
    for (char const* name : { "Closed.md", "Open.md", "Shown.md" }) {
        EXPECT_TRUE(w.app->index().has_tag(w.notes / name, "b")) << name;
        EXPECT_FALSE(w.app->index().has_tag(w.notes / name, "a")) << name;
    }
}

TEST(TagRename, ANoteThatCantBeWrittenIsCountedAndLeftAsItWas)
{
    Window w(Files { { "Ok.md", "#a\n" }, { "Stuck.md", "#a\n" }, { "Shown.md", "#a here\n" } });
    // The vault is opened a second time through a wrapper around the disk, so that chosen writes
    // can be made to fail. This comes before the note is shown, so that its tab belongs to the
    // vault that the rename works on.
    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(w.notes));
    w.app->open_vault(w.notes, storage);
    // A note shown only to read is written as if closed, and shows what was.
    w.app->open_looking(w.notes / "Shown.md", true, { std::nullopt, true });
    ASSERT_TRUE(w.tab("Shown.md") && w.tab("Shown.md")->read_only);
    // An error returned here fails the write of that path, and nullopt lets it through. Only
    // Stuck.md is refused, so the two other notes show that one failure doesn't stop the rest.
    storage->fail_writes([](wendle_fs::VPath const& path) -> std::optional<wendle_shared::Error> {
        if (path.text() == "Stuck.md")
            return wendle_shared::Error(wendle_shared::ErrorKind::StorageFull, "No space left on device");
        return std::nullopt;
    });
    w.app->ask_rename_tag("a");
    w.open_rewrite().text = "b";
    w.frame();
    w.enter();
    EXPECT_EQ(w.toast(), "Renamed #a to #b in 2 notes; 1 couldn't be written, and are as they were");
    EXPECT_EQ(read_file(w.notes / "Ok.md"), "#b\n");
    EXPECT_EQ(read_file(w.notes / "Stuck.md"), "#a\n");
    EXPECT_EQ(read_file(w.notes / "Shown.md"), "#b here\n");
    EXPECT_EQ(w.tab("Shown.md")->editor->document.text().to_string(), "#b here\n");
    // The tab took over the text just written, so nothing in it waits to be saved.
    EXPECT_FALSE(w.tab("Shown.md")->dirty());
    // The index must agree with the storage: the refused note still carries its old tag.
    EXPECT_TRUE(w.app->index().has_tag(w.notes / "Stuck.md", "a"));
}

TEST(Replace, ThePreviewFollowsWhatIsTypedAndTheSwitches)
{
    Window w(Files { { "One.md", "Cats and cats.\n(x) costs $5\n" }, { "Two.md", "No felines here\n" } });
    w.app->ask_replace_in_notes();
    w.until_read();
    struct Case {
        char const* find;
        char const* with;
        bool match_case;
        bool pattern;
        std::optional<std::string> problem_starts;
        std::string summary;
        std::optional<std::string> excerpt;
    };
    // With the pattern switch off, brackets, dollar signs and "$1" are plain characters, in the
    // text and in the replacement. With it on, "${1}ows" puts back what the group caught, "C" and
    // then "c", which gives "Cows and cows." A lone "(" is a problem as a pattern, but as plain
    // text it matches the bracket in One.md, and "(x)" becomes "xx)".
    Case const cases[] = {
        { "cat", "dog", false, false, {}, "2 matches in 1 note.", "dogs and dogs." },
        { "cat", "dog", true, false, {}, "1 match in 1 note.", "Cats and dogs." },
        { "(x) costs $", "y ", false, false, {}, "1 match in 1 note.", "y 5" },
        { "cats", "$1", false, false, {}, "2 matches in 1 note.", "$1 and $1." },
        { "(c)ats", "${1}ows", false, true, {}, "2 matches in 1 note.", "Cows and cows." },
        { "(", "x", false, true, "That isn't a pattern: ", "Found in no note.", {} },
        { "(", "x", false, false, {}, "1 match in 1 note.", "xx) costs $5" },
        { "", "x", false, false, {}, "Type what to find.", {} },
        { "zebra", "x", false, false, {}, "Found in no note.", {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(fmt::format("{} -> {}, case {}, pattern {}", c.find, c.with, c.match_case, c.pattern));
        Rewrite& r = w.open_rewrite();
        // The switches are set before the text, since typed() computes the preview and would
        // otherwise use those of the case before. It works on the same dialog, so r shows the
        // result.
        r.kind = wendle_app::app::rewrite_kind::Replacing { c.match_case, c.pattern, c.with };
        w.typed(c.find);
        if (c.problem_starts)
            EXPECT_TRUE(r.problem && r.problem->starts_with(*c.problem_starts)) << r.problem.value_or("none");
        else
            EXPECT_EQ(r.problem, std::nullopt);
        EXPECT_EQ(w.app->rewrite_summary(r), c.summary);
        if (c.excerpt) {
            ASSERT_EQ(r.preview.size(), 1u);
            EXPECT_EQ(r.preview[0].excerpts.front().first, *c.excerpt);
        } else {
            EXPECT_TRUE(r.preview.empty());
        }
    }
}

TEST(Replace, ThePreviewComesByItselfOnceTheNotesAreReadAndOnlyAsTheInputsChange)
{
    Window w(Files { { "One.md", "apple pie\n" } });
    w.app->ask_replace_in_notes();
    // Set directly and not through typed(), which would compute a preview itself and hide whether
    // the frames do.
    w.open_rewrite().text = "apple";
    w.frame();
    EXPECT_FALSE(w.open_rewrite().previewed);
    EXPECT_EQ(w.app->rewrite_summary(w.open_rewrite()), "Reading your notes\u2026");
    (void)w.previews();
    w.until_read();
    w.frame();
    EXPECT_EQ(w.open_rewrite().preview.size(), 1u);
    EXPECT_EQ(w.app->rewrite_summary(w.open_rewrite()), "1 match in 1 note.");
    // However many frames the reading took, the preview was computed once, when the notes were
    // there.
    EXPECT_EQ(w.previews(), 1u);
    w.frame();
    w.frame();
    EXPECT_EQ(w.previews(), 0u) << "nothing typed: nothing computed";
    // A switch is an input like the text: flipping it alone asks for one new preview, and the
    // second frame after it adds none.
    std::get<wendle_app::app::rewrite_kind::Replacing>(w.open_rewrite().kind).match_case = true;
    w.frame();
    w.frame();
    EXPECT_EQ(w.previews(), 1u);
}

TEST(Replace, FortyCardsShowAndTheRestAreCounted)
{
    Files files;
    for (int i = 0; i < 45; ++i)
        files.emplace_back(fmt::format("N{:02}.md", i), "one match\n");
    Window w(files);
    // The cards are looked up in the accessibility tree, so it is turned on before the dialog is
    // drawn.
    gui::set_accessibility(w.headless.ctx(), true);
    w.app->ask_replace_in_notes();
    w.until_read();
    w.open_rewrite().text = "match";
    w.frame();
    w.frame();
    Rewrite& r = w.open_rewrite();
    EXPECT_EQ(r.preview.size(), 45u);
    EXPECT_EQ(w.app->rewrite_summary(r), "45 matches in 45 notes.");
    EXPECT_EQ(rewrite::confirm_label(r), "Replace in 45 notes");
    auto const& tree = w.headless.output().accessibility;
    ASSERT_TRUE(tree);
    // Each card's id is made from "note" and its place in the preview, counted from 0, so the
    // fortieth card is number 39 and number 40 must be missing.
    auto card = [&](std::uint64_t i) { return tree->find({ gui::id::child(gui::id::make("note"), i).value }); };
    EXPECT_TRUE(card(0));
    EXPECT_TRUE(card(39));
    EXPECT_FALSE(card(40));
    // The preview still holds all 45 notes, and only the drawing stops at 40: 45 - 40 leaves 5.
    // With exactly 40 there is no line at all.
    EXPECT_EQ(rewrite::more(r.preview.size()), "And 5 more.");
    EXPECT_EQ(rewrite::more(40), std::nullopt);
}

TEST(Replace, CarriedOutTheLinksPanelIsStaleAndTheCorpusWanted)
{
    Window w(Files { { "Open.md", "red, red\n" }, { "Closed.md", "red\n" }, { "Other.md", "blue\n" } });
    w.open("Open.md");
    // The panel is opened and given two frames to read its links first, as only links already read
    // can become stale. The ASSERT further down makes sure they were.
    w.app->toggle_panel("links");
    w.frame();
    w.frame();
    w.app->ask_replace_in_notes();
    w.until_read();
    w.open_rewrite().text = "red";
    std::get<wendle_app::app::rewrite_kind::Replacing>(w.open_rewrite().kind).with = "green";
    w.frame();
    ASSERT_TRUE(w.app->last_read().links);
    w.enter();
    EXPECT_FALSE(w.app->modals().rewrite);
    EXPECT_EQ(w.toast(), "Replaced in 2 notes");
    EXPECT_EQ(read_file(w.notes / "Closed.md"), "green\n");
    EXPECT_EQ(w.tab("Open.md")->editor->document.text().to_string(), "green, green\n");
    auto& doc = w.tab("Open.md")->editor->document;
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.text().to_string(), "red, red\n") << "both places in one undo step";
    EXPECT_TRUE(w.app->last_read().links->backlinks_stale);
    EXPECT_TRUE(w.app->last_read().links->unlinked_stale);
    // Replacing changed the notes' texts, so the search asks for its corpus to be read again. The
    // entries it has are already brought up to date, as the lookup below shows.
    EXPECT_TRUE(w.app->search().wanted);
    auto const holding = w.app->replace_candidates("green", false);
    EXPECT_TRUE(std::ranges::any_of(holding, [&](auto const& entry) { return entry.first == w.notes / "Closed.md"; }))
        << "the corpus holds the new text";
}

TEST(Replace, APreviewThatRunsTooLongStops)
{
    Window w(Files { { "One.md", "aaa\n" }, { "Two.md", "aaa\n" } });
    w.app->ask_replace_in_notes();
    // The notes are read before the clock is swapped, so that the jumps in time count against the
    // preview alone.
    w.until_read();
    // Each look at the clock is ten seconds later than the one before.
    auto ticks = std::make_shared<int>(0);
    wendle_app::app::Clocks clocks;
    clocks.now = [ticks] { return wendle_perf::Instant {} + std::chrono::seconds(10 * (*ticks)++); };
    w.app->set_clocks(clocks);
    auto& replacing = std::get<wendle_app::app::rewrite_kind::Replacing>(w.open_rewrite().kind);
    replacing.pattern = true;
    Rewrite& r = w.typed("a+");
    // What was found before the time ran out is dropped, so nobody can carry out a replacement
    // that covers only some of the notes. The button accordingly names no number.
    EXPECT_TRUE(r.preview.empty());
    EXPECT_EQ(r.problem, "That pattern takes too long to look for in every note. Try a simpler one.");
    EXPECT_EQ(rewrite::confirm_label(r), "Replace");
}

} // namespace rewrite_tests
