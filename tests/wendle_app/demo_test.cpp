// The preview screens' sample content: every file each writer puts down, the
// kept history, the panels' counts, the dashboard, the bar chart, the
// "{{today}}" syntax, and what a sample plugin would add.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gui/interact_support.hpp"
#include "home.hpp"
#include "support/pinned_zone.hpp"
#include "support/skips.hpp"
#include "wendle_app/demo.hpp"
#include "wendle_app/demo/blocks.hpp"
#include "wendle_app/demo/dashboard.hpp"
#include "wendle_app/demo/panels.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_core/time.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_editor/highlight/lexicon.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace demo_tests {

namespace fs = std::filesystem;
namespace demo = wendle_app::demo;
using wendle_test::TempDir;

// Reads in binary mode, so sizes and line ends come back as they are on disk. A file that can't be
// opened gives an empty string, the same as an empty file, so a caller that must tell them apart
// has to check the path itself.
std::string slurp(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What a shell command left behind. `status` is the raw value from `pclose`, a wait status and not
// an exit code, so compare it with 0 and nothing else. It stays -1 when no pipe could be opened.
struct Ran {
    int status = -1;
    std::string out;
};

// Runs the line through the shell, so paths in it need quotes; callers wrap them in single ones.
// The added "2>&1" puts error output in `out` too, which is why a failed status check prints `out`
// as its message.
Ran run(std::string const& command)
{
    Ran ran;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        // Reads to the end before `pclose`, as a program with much to say would otherwise lose its
        // reader half way. `fread` gives 0 at the end or on an error, and either ends the loop.
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            ran.out.append(buffer, n);
        ran.status = pclose(pipe);
    }
    return ran;
}

// "command -v" is built into the shell, so the lookup needs no other program. The name goes in
// without quotes and must be a plain word.
bool have(std::string const& program)
{
    return run("command -v " + program + " >/dev/null").status == 0;
}

// Keeps the order of `paths` and works on the text of each path alone, without looking at the
// disk. A path whose write failed still gets its name: "Templates/Meeting.md" under `root` comes
// out as just that, whether or not the file is there.
std::vector<std::string> names(demo::Paths const& paths, fs::path const& root)
{
    std::vector<std::string> out;
    for (fs::path const& path : paths)
        out.push_back(path.lexically_relative(root).string());
    return out;
}

TEST(SampleVault, EachWriterGivesItsFilesInOrder)
{
    using Writer = demo::Paths (*)(fs::path const&);
    struct Case {
        char const* what;
        // Plain function pointer taking the folder alone. The history writer is also called with a
        // time further down, so it needs an overload of its own for this table; a default argument
        // wouldn't convert to this type.
        Writer write;
        std::vector<std::string> listed;
    };
    std::vector<std::string> notes { "Roadmap.md", "Pricing.md", "Weekly review.md", "Meeting notes.md",
        "Reading list.md", "Recipes.md", "Weekend in Eryri.md", "Ideas.md", "Journal.md", "Book notes.md", "Standup.md",
        "Design review.md", "Budget.md", "Home projects.md", "Gift ideas.md", "Podcasts.md", "Garden.md", "Workouts.md",
        "Interview questions.md", "Changelog.md", "Launch plan.md" };
    Case const cases[] = {
        { "notes", demo::write_sample_notes, notes },
        { "markdown", demo::write_markdown_sample, { "Reading log.md" } },
        { "math", demo::write_math_sample, { "Orbits.md" } },
        { "table", demo::write_table_sample, { "Reading list.md" } },
        { "template", demo::write_template_sample, { "Standup.md", "Templates/Meeting.md" } },
        { "canvas", demo::write_canvas_sample, { "Plans.canvas", "Roadmap.md" } },
        { "drawing", demo::write_drawing_sample, { "Ideas.md", "Sketch.excalidraw" } },
        { "toggles", demo::write_toggles_sample, { "Trip.md" } },
        { "history", demo::write_history_sample, { "Weekend in Eryri.md" } },
        { "panels", demo::write_panels_sample, { "Roadmap.md", "Pricing.md", "Launch plan.md" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so a file left by one writer can't stand in for one that
        // another failed to write. Several writers use the same names, such as "Roadmap.md".
        TempDir dir;
        demo::Paths const paths = c.write(dir.path());
        EXPECT_EQ(names(paths, dir.path()), c.listed);
        for (fs::path const& path : paths)
            EXPECT_TRUE(fs::is_regular_file(path)) << path;
    }
    TempDir dir;
    (void)demo::write_drawing_sample(dir.path());
    // The drawing writer puts down more than it lists: this board isn't among the paths it
    // returns, so the table above can't cover it.
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "Steps.canvas"));
    EXPECT_EQ(slurp(dir.path() / "Weekly review.md"), "");
    // Needs its own folder, because both writers put down a "Weekly review.md" and their texts
    // differ: empty for the drawing, a heading for the notes.
    TempDir notes_dir;
    (void)demo::write_sample_notes(notes_dir.path());
    EXPECT_EQ(slurp(notes_dir.path() / "Weekly review.md"), "# Weekly review\n");
}

TEST(SampleVault, FilesHaveTheirExactSizes)
{
    // One folder per writer, since names repeat with different contents: "Roadmap.md" has 40 bytes
    // from the panels and 122 from the canvas.
    TempDir panels, board, drawing, toggles, standup;
    (void)demo::write_panels_sample(panels.path());
    (void)demo::write_canvas_sample(board.path());
    (void)demo::write_drawing_sample(drawing.path());
    (void)demo::write_toggles_sample(toggles.path());
    (void)demo::write_template_sample(standup.path());
    struct Case {
        fs::path path;
        std::size_t bytes;
    };
    // Sizes are in bytes, line breaks included, so any edit to a sample's text has to be matched
    // here. For "Pricing.md": 10 for the heading line, 1 for the empty line and 25 for the
    // sentence line make 36.
    Case const cases[] = {
        { panels.path() / "Roadmap.md", 40 },
        { panels.path() / "Pricing.md", 36 },
        { panels.path() / "Launch plan.md", 596 },
        { standup.path() / "Standup.md", 11 },
        { board.path() / "Roadmap.md", 122 },
        { drawing.path() / "Steps.canvas", 302 },
        { drawing.path() / "Ideas.md", 120 },
        { toggles.path() / "Trip.md", 285 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(slurp(c.path).size(), c.bytes) << c.path;
    std::string const plan = slurp(panels.path() / "Launch plan.md");
    // The heading follows the closing fence of the front matter directly, with no empty line
    // between them.
    EXPECT_NE(plan.find("---\n# Launch plan\n"), std::string::npos);
    // Boards kept by hand end without a line break.
    for (fs::path const& path : { board.path() / "Plans.canvas", drawing.path() / "Steps.canvas" }) {
        std::string const text = slurp(path);
        // Has to stop the test here, as `back()` on an empty string is undefined.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '}') << path;
    }
    // Fixes the layout as well as the content: the group's entry starts its own line, two tabs
    // deep, with no spaces inside the JSON. A parser would accept any spacing, so only a text
    // search can notice a change.
    EXPECT_NE(slurp(board.path() / "Plans.canvas").find("\n\t\t{\"id\":\"g1\""), std::string::npos);
}

TEST(SampleVault, OtherReadersAgree)
{
    if (run("python3 -c 'import json, yaml'").status != 0)
        WENDLE_MISSING("python3 with its yaml module", "python3 (scripts/setup)");
    TempDir root;
    // Writers whose file names clash go to separate folders. The five that share "more" list six
    // different names between them, so none overwrites another.
    for (char const* folder : { "notes", "panels", "more", "board", "drawing" })
        fs::create_directories(root.path() / folder);
    (void)demo::write_sample_notes(root.path() / "notes");
    (void)demo::write_panels_sample(root.path() / "panels");
    // `auto*` needs one type for the whole list, so these five writers must share a signature and
    // have no overloads. The history writer couldn't join them without a cast.
    for (auto* write : { demo::write_markdown_sample, demo::write_math_sample, demo::write_table_sample,
             demo::write_template_sample, demo::write_toggles_sample })
        (void)write(root.path() / "more");
    (void)demo::write_canvas_sample(root.path() / "board");
    (void)demo::write_drawing_sample(root.path() / "drawing");
    // Every board and drawing is JSON; every front matter is YAML, the
    // launch plan's properties read back with their types.
    std::ofstream(root.path() / "read.py") << R"(import json, sys, yaml, pathlib
root = pathlib.Path(sys.argv[1])
for name in ["board/Plans.canvas", "drawing/Steps.canvas", "drawing/Sketch.excalidraw"]:
    data = json.load(open(root / name))
    print(name, len(data.get("nodes", data.get("elements", []))), len(data.get("edges", [])))
for path in sorted(root.rglob("*.md")):
    text = path.read_text()
    if text.startswith("---\n"):
        front = yaml.safe_load(text.split("---\n")[1])
        print(path.relative_to(root), json.dumps(front, sort_keys=True, default=str))
)";
    // The stream that wrote the script was a temporary, closed at the end of its statement, so the
    // script is complete on disk before python3 starts.
    Ran const read = run("python3 '" + (root.path() / "read.py").string() + "' '" + root.path().string() + "'");
    ASSERT_EQ(read.status, 0) << read.out;
    // The three boards come in the script's order, then the notes sorted by path; a note without
    // front matter prints nothing. A drawing has "elements" and no "edges", hence "5 0". Keys are
    // sorted, so their order in the notes doesn't matter. `default=str` turns YAML's dates and
    // times into strings, while `false` and `4` keep their types.
    EXPECT_EQ(read.out,
        "board/Plans.canvas 7 3\n"
        "drawing/Steps.canvas 2 1\n"
        "drawing/Sketch.excalidraw 5 0\n"
        R"(more/Orbits.md {"math-macros": ["\\R = \\mathbb{R}"]})"
        "\n"
        R"(more/Templates/Meeting.md {"template-for": "Meetings"})"
        "\n"
        R"(notes/Launch plan.md {"brief": "https://example.com/briefs/launch", "color": "teal", )"
        R"("created": "2026-09-01 09:12:00+00:00", "done": false, "due": "2026-09-30", "rating": 4, )"
        R"("related": "[[Roadmap]]", "stage": "review", "tags": ["launch", "planning"]})"
        "\n"
        R"(panels/Launch plan.md {"tags": ["launch", "planning"]})"
        "\n");

    // The app's own parser has to find the same 7 nodes and 3 edges that Python counted in this
    // file.
    auto board = wendle_core::board::Board::parse(slurp(root.path() / "board" / "Plans.canvas"));
    ASSERT_TRUE(board) << board.error().message();
    EXPECT_EQ(board->nodes.size(), 7u);
    EXPECT_EQ(board->edges.size(), 3u);
}

TEST(SampleVault, AFileThatCantBeWrittenKeepsItsPlace)
{
    TempDir dir;
    // A folder where the first note goes: that write fails, the rest land.
    fs::create_directories(dir.path() / "Roadmap.md");
    // The list is what was meant to be written, not what was: the blocked first note keeps its
    // place, and nothing is thrown for it.
    demo::Paths const paths = demo::write_panels_sample(dir.path());
    EXPECT_EQ(names(paths, dir.path()), (std::vector<std::string> { "Roadmap.md", "Pricing.md", "Launch plan.md" }));
    // The writer leaves the folder standing and doesn't clear it away to make room for the note.
    EXPECT_TRUE(fs::is_directory(dir.path() / "Roadmap.md"));
    EXPECT_EQ(slurp(dir.path() / "Pricing.md"), "# Pricing\n\nOne price, every device.\n");
    // Written again over its own files, other files stay.
    std::ofstream(dir.path() / "Mine.md") << "mine";
    // Opening the stream truncates the file, and the temporary closes at the end of the statement,
    // so "changed" is all the file holds when the writer runs again.
    std::ofstream(dir.path() / "Pricing.md") << "changed";
    (void)demo::write_panels_sample(dir.path());
    EXPECT_EQ(slurp(dir.path() / "Pricing.md"), "# Pricing\n\nOne price, every device.\n");
    EXPECT_EQ(slurp(dir.path() / "Mine.md"), "mine");
}

TEST(SampleHistory, KeepsFiveVersionsAndTheNoteIsTheNewest)
{
    // The time is passed in, so the ages checked below are exact and don't depend on when the test
    // runs.
    constexpr std::uint64_t NOW = 1'790'000'000;
    TempDir dir;
    demo::Paths const paths = demo::write_history_sample(dir.path(), NOW);
    ASSERT_EQ(paths, demo::Paths { dir.path() / "Weekend in Eryri.md" });
    auto const versions = demo::history_versions();
    std::vector<std::size_t> sizes;
    for (auto const& v : versions)
        sizes.push_back(v.text.size());
    // Sizes in bytes, oldest version first. The last, 224, is also the size of the note itself, as
    // the two texts are compared further down.
    EXPECT_EQ(sizes, (std::vector<std::size_t> { 36, 92, 155, 207, 224 }));

    // Opens the history again from the folder on disk, so the checks see what the writer stored
    // there and nothing it held in memory. Paths are given relative to that folder.
    auto history
        = wendle_core::history::History::new_in(std::make_shared<wendle_fs::disk::DiskFs>(dir.path()), "preview");
    auto kept = history.list("Weekend in Eryri.md");
    // Sorted by time, oldest first, to line up with `history_versions()`; the order that `list`
    // gives isn't relied on.
    std::ranges::sort(kept, {}, &wendle_core::history::Meta::time);
    ASSERT_EQ(kept.size(), 5u);
    std::vector<std::uint64_t> ages;
    wendle_core::history::TextCache cache;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Unsigned subtraction: a version stamped later than `NOW` would wrap to a huge age and
        // fail the comparison below instead of passing as a small one.
        ages.push_back(NOW - kept[i].time);
        EXPECT_EQ(history.text(kept[i], cache), versions[i].text) << i;
    }
    // From oldest to newest: 4 days, 2 days and 1 hour, 1 day and 10 minutes, 90 minutes, 15
    // minutes.
    EXPECT_EQ(ages, (std::vector<std::uint64_t> { 4 * 86400, 2 * 86400 + 3600, 86400 + 600, 5400, 900 }));
    std::string const note = slurp(paths[0]);
    EXPECT_EQ(note, versions.back().text);

    if (run("python3 -c 'import difflib'").status != 0)
        WENDLE_MISSING("python3", "python3 (scripts/setup)");
    // Index 2 is the middle version, a day and ten minutes old, so the diff spans the last two
    // edits at once.
    std::ofstream(dir.path() / "third.txt") << versions[2].text;
    // `n=0` leaves out unchanged lines, and the filter drops the file headers and the "@@" lines,
    // so only added and removed lines print. `lineterm` is empty because `splitlines` has already
    // taken the line breaks off.
    Ran const diff = run("python3 -c 'import difflib, sys; a, b = (open(p).read().splitlines() for p in sys.argv[1:]); "
                         "[print(l) for l in difflib.unified_diff(a, b, lineterm=\"\", n=0) "
                         "if l[:1] in \"+-\" and l[:3] not in (\"---\", \"+++\")]' '"
        + (dir.path() / "third.txt").string() + "' '" + paths[0].string() + "'");
    ASSERT_EQ(diff.status, 0) << diff.out;
    // The first character is the diff's mark and the rest is the note's own line. A removed list
    // item therefore starts with "-- ", which the header filter lets through because its third
    // character is a space.
    EXPECT_EQ(diff.out,
        "-Cottage booked, train too.\n+Cottage and train booked.\n-- Llyn Padarn\n+- A day in Portmeirion\n"
        "+- Cawl at the pub\n+\n+## Packing\n+\n+- Walking boots\n+- Waterproofs\n");
}

TEST(SamplePanels, CountsOfTheNote)
{
    struct Case {
        std::string text;
        std::size_t words, lines, headings, links;
    };
    // A line break ends a line and doesn't start one, so "word" and "word\n" both have 1 line and
    // "a\n\nb\n" has 3. The wide separators part words but not lines: 15 words, 1 line. A heading
    // needs one to six "#" at the very start and then a space, so "#a", " # a" and a bare "###"
    // don't count, which leaves 2. The marks are words too, making 8 there. "[[[three]]" is one
    // link.
    Case const cases[] = {
        { "", 0, 0, 0, 0 },
        { "word", 1, 1, 0, 0 },
        { "word\n", 1, 1, 0, 0 },
        { "a\r\nb", 2, 2, 0, 0 },
        { "a\n\nb\n", 2, 3, 0, 0 },
        // Every kind of white space parts words, the wide ones included.
        { "a\tb\vc\fd\re\u0085f\u00a0g\u1680h\u2000i\u200aj\u2028k\u2029l\u202fm\u205fn\u3000o", 15, 1, 0, 0 },
        // A zero-width space is no white space.
        { "a\u200bb", 1, 1, 0, 0 },
        { "# a\n###### b\n#a\n # a\n###\n", 8, 5, 2, 0 },
        { "[[One]] and [[Two]]\n[[[three]]", 4, 2, 0, 3 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(demo::words(c.text), c.words);
        EXPECT_EQ(demo::lines(c.text), c.lines);
        EXPECT_EQ(demo::headings(c.text), c.headings);
        EXPECT_EQ(demo::links_out(c.text), c.links);
    }
    EXPECT_EQ(demo::minutes_to_read(0), "1 min");
    // The step up lies between 220 and 221 words: part of a minute counts as a whole one, and an
    // empty note still takes one minute.
    EXPECT_EQ(demo::minutes_to_read(220), "1 min");
    EXPECT_EQ(demo::minutes_to_read(221), "2 min");
}

TEST(SamplePanels, TaskLines)
{
    using demo::Task;
    struct Case {
        std::string_view line;
        // `nullopt` means the line isn't a task at all, which differs from a task with empty text.
        std::optional<Task> task;
    };
    // A task is any indent, "-" or "*", exactly one space, brackets around one space, "x" or "X",
    // and then another space. The text after that is trimmed at both ends. The last space decides:
    // "- [ ] " is a task with no text, while "- [ ]" is no task.
    Case const cases[] = {
        { "- [ ] call", Task { false, "call" } },
        { "* [X] x", Task { true, "x" } },
        { "* [x] x", Task { true, "x" } },
        { "   - [x]   spaced out  ", Task { true, "spaced out" } },
        { "- [ ] ", Task { false, "" } },
        { "- [-] x", std::nullopt },
        { "-  [ ] x", std::nullopt },
        { "+ [ ] x", std::nullopt },
        { "1. [ ] x", std::nullopt },
        { "- [ ]", std::nullopt },
        { "- [xx] x", std::nullopt },
        { "- [] x", std::nullopt },
        { "-", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(demo::task(c.line), c.task) << c.line;
}

TEST(SamplePanels, GoalAndStatusItems)
{
    struct Case {
        std::size_t words;
        std::string_view color;
        std::size_t to_go, percent;
        float bar;
        bool met;
    };
    // Percent is cut, not rounded: 499 of 500 is 99.8 and shows 99, so 100 can't appear before the
    // goal is met. Past the goal the percent goes on to 120, but the bar stops at 1 and `to_go` at
    // 0. `to_go` is unsigned here, so 500 - 600 would otherwise come out as a huge number.
    Case const cases[] = {
        { 0, "accent", 500, 0, 0.0f, false },
        { 499, "accent", 1, 99, 0.998f, false },
        { 500, "success", 0, 100, 1.0f, true },
        { 600, "success", 0, 120, 1.0f, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.words);
        demo::Goal const g = demo::goal(c.words);
        EXPECT_EQ(g.color, c.color);
        EXPECT_EQ(g.to_go, c.to_go);
        EXPECT_EQ(g.percent, c.percent);
        EXPECT_FLOAT_EQ(g.bar, c.bar);
        // Checks both ways: the prefix has to be there once the goal is met and missing until
        // then.
        EXPECT_EQ(g.note.starts_with("Goal met. "), c.met) << g.note;
    }

    wendle_ui::statusbar::StatusRegistry registry;
    demo::status_items(registry);
    wendle_ui::statusbar::StatusContext twelve;
    twelve.words = 12;
    auto const items = registry.items(twelve);
    ASSERT_EQ(items.size(), 2u);
    // Picks the items by id, so the order in which the registry returns them is left open.
    auto const& sync = items[0].id == "sync" ? items[0] : items[1];
    auto const& goal = items[0].id == "goal" ? items[0] : items[1];
    EXPECT_EQ(goal.text, "12 / 500 words");
    EXPECT_EQ(goal.side, wendle_ui::statusbar::Side::Right);
    EXPECT_EQ(goal.color, "accent");
    EXPECT_EQ(goal.icon, wendle_ui::icons::Icon::Bulb);
    EXPECT_EQ(goal.hint, "Words toward today's goal");
    EXPECT_EQ(sync.text, "Synced");
    EXPECT_EQ(sync.side, wendle_ui::statusbar::Side::Left);
    EXPECT_EQ(sync.color, "success");
    EXPECT_EQ(sync.hint, "Up to date on your other devices");
    // Nothing on the right for a note without words; "Synced" stays.
    auto const empty = registry.items(wendle_ui::statusbar::StatusContext {});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].id, "sync");
}

TEST(SamplePanels, TitleAndFolder)
{
    fs::path const root = "/v/Notes";
    // Pure path work, with no files needed. The folder is given relative to the vault, without the
    // vault's own name or the note's. A note at the top, a note outside the vault and a missing
    // root all fall back to "The vault".
    EXPECT_EQ(demo::folder_line(root / "a.md", root), "The vault");
    EXPECT_EQ(demo::folder_line(root / "Work" / "Plans" / "a.md", root), "Work/Plans");
    EXPECT_EQ(demo::folder_line("/elsewhere/a.md", root), "The vault");
    EXPECT_EQ(demo::folder_line(root / "Work" / "a.md", std::nullopt), "The vault");
    EXPECT_EQ(demo::stem_of("/v/Launch plan.md"), "Launch plan");
    // Only the last extension goes. A name that begins with its only dot is kept whole, and a path
    // ending in a slash has no file name, so it gives an empty string.
    EXPECT_EQ(demo::stem_of("/v/archive.tar.gz"), "archive.tar");
    EXPECT_EQ(demo::stem_of("/v/.env"), ".env");
    EXPECT_EQ(demo::stem_of("/v/"), "");
}

// Gives one string for each text drawn, in drawing order, so a label counts as one entry only if
// it was drawn in one piece.
std::vector<std::string> painted(gui::FullOutput const& out)
{
    std::vector<std::string> texts;
    for (auto const& t : kit_test::texts_of(out))
        texts.push_back(t.galley->job.text);
    return texts;
}

// Matches whole texts, not parts of them: a search for "12" isn't met by a tag such as "#t112".
bool has(std::vector<std::string> const& texts, std::string_view text)
{
    return std::ranges::find(texts, text) != texts.end();
}

// One panel drawn over a note (or none) in a headless frame.
struct PanelScreen {
    kit_test::Screen screen;
    std::vector<wendle_ui::views::ViewAction> actions;
    // Lives as long as the screen, so a note put in once is known to every later `draw`. Update it
    // before drawing a panel that should know the note.
    wendle_core::vault::NoteIndex index;

    // No `path` means no open note. `text` has two empty forms: `nullopt` hands the panel a null
    // rope, while "" hands it a real rope with nothing in it. The second is an open but empty note
    // and gets a different message.
    std::vector<std::string> draw(wendle_ui::side_panel::Panel& panel, std::optional<std::string> path,
        std::optional<std::string_view> text, std::optional<std::string> root = std::string("/v"))
    {
        // Declared outside the frames because the context only points at it; it has to outlive
        // both calls to `show`.
        std::optional<rope::Rope> rope;
        if (text)
            rope.emplace(*text);
        gui::FullOutput out;
        // Runs two frames and keeps the output of the second, so whatever a panel carries over
        // from its first frame is part of the result.
        for (int frame = 0; frame < 2; ++frame)
            out = screen.run([&](gui::Ui& ui) {
                // Built anew inside the frame, as the rectangle comes from that frame's `ui`.
                wendle_ui::side_panel::PanelContext context { screen.kit, actions, &index, std::nullopt, path,
                    rope ? &*rope : nullptr, root, ui.max_rect() };
                panel.show(ui, context);
            });
        return painted(out);
    }
};

TEST(SamplePanels, DrawTheNoteOrSayWhatsMissing)
{
    PanelScreen s;
    demo::NoteInfo info;
    demo::WritingGoal goals;
    demo::Tasks tasks;
    struct Case {
        wendle_ui::side_panel::Panel* panel;
        std::string_view message;
    };
    // The same three panel objects are drawn again with a note further down, so each also has to
    // get from "nothing open" to a full view without keeping the old message.
    Case const cases[] = {
        { &info, "Open a note to see its words, links and tags." },
        { &goals, "Open a note to count its words toward the goal." },
        { &tasks, "Open a note to see its tasks." },
    };
    for (Case const& c : cases) {
        auto const texts = s.draw(*c.panel, std::nullopt, std::nullopt);
        EXPECT_TRUE(has(texts, "No note open"));
        EXPECT_TRUE(has(texts, c.message)) << c.message;
    }

    std::string const note = "---\ntitle: The plan\ntags: [\"#launch\", work]\n---\n# Plan\n\nSee [[Roadmap]].\n"
                             "- [ ] call Vessa\n- [x] book the room\n";
    // The panels get the live text and the index side by side, so the index is given the same note
    // first; otherwise the two would disagree about it.
    s.index.update("/v/Work/Plan.md", note);
    auto const facts = s.draw(info, "/v/Work/Plan.md", note);
    // The title comes from the front matter, "The plan", and not from the file name "Plan". "Work"
    // is the folder below the root "/v". One tag is written with "#" and the other without, yet
    // both show exactly one. Nothing here writes the note to disk, which goes with "Not yet".
    for (std::string_view text : { "The plan", "Work", "THIS NOTE", "Links out", "Saved", "Not yet", "TAGS", "#launch",
             "#work", "to read", "headings" })
        EXPECT_TRUE(has(facts, text)) << text;

    auto const goal = s.draw(goals, "/v/Work/Plan.md", note);
    EXPECT_TRUE(has(goal, "Today's goal"));
    // 500 is the target and not this note's count, which is far lower.
    EXPECT_TRUE(has(goal, "500 words in this note"));
    EXPECT_TRUE(has(goal, "The count follows along as you type, before the note is saved."));

    auto const listed = s.draw(tasks, "/v/Work/Plan.md", note);
    // Heading and count are drawn as one text, with two spaces on each side of the dot, so the
    // spacing has to match exactly. The two lines of the note are split by their box, one to each
    // group.
    for (std::string_view text : { "TO DO  \u00b7  1", "call Vessa", "DONE  \u00b7  1", "book the room" })
        EXPECT_TRUE(has(listed, text)) << text;
    // An open note with empty text gets its own message and not the "No note open" one.
    auto const none = s.draw(tasks, "/v/Empty.md", "");
    EXPECT_TRUE(has(none, "No tasks here"));
}

TEST(SampleDashboard, CountsRecentNotesAndTags)
{
    kit_test::Screen screen(false, wendle_ui::theme::Theme::dark(), { 800, 900 });
    demo::Dashboard dashboard;
    EXPECT_EQ(dashboard.title(), "Dashboard");
    EXPECT_EQ(dashboard.width(), wendle_ui::views::Width::fixed(640.0f));
    EXPECT_EQ(dashboard.state(), "");

    // Draws two frames and returns the texts of the second, with everything the dashboard asked
    // for in either. `asks` is new for each call, so requests don't leak from one check to the
    // next. Events go in with the second frame only, once the first has laid things out.
    auto draw = [&](std::vector<wendle_core::vault::Node> const& tree, wendle_core::vault::NoteIndex const& index,
                    std::vector<fs::path> const& recent, std::vector<gui::input::Event> events = {}) {
        std::vector<wendle_ui::views::ViewAction> asks;
        gui::FullOutput out;
        for (int frame = 0; frame < 2; ++frame)
            out = screen.run(
                [&](gui::Ui& ui) {
                    wendle_ui::views::ViewEnv env { screen.kit, tree, &index, nullptr, recent, asks, ui.max_rect(),
                        std::nullopt };
                    dashboard.show(ui, env);
                },
                frame == 1 ? events : std::vector<gui::input::Event> {});
        return std::pair { painted(out), asks };
    };

    wendle_core::vault::NoteIndex empty;
    auto const [blank, nothing] = draw({}, empty, {});
    EXPECT_TRUE(has(blank, "Notes you open show up here."));
    EXPECT_TRUE(has(blank, "opened lately"));
    // Each of the three figures has to be drawn as a text of its own, since only a text that is
    // exactly "0" counts.
    EXPECT_EQ(std::ranges::count(blank, std::string("0")), 3);
    // Drawing alone must ask for nothing; actions belong to input.
    EXPECT_TRUE(nothing.empty());

    wendle_core::vault::NoteIndex index;
    std::vector<fs::path> recent;
    std::vector<wendle_core::vault::Node> folder;
    for (int i = 0; i < 12; ++i) {
        fs::path const path = "/v/Note " + std::to_string(i) + ".md";
        recent.push_back(path);
        // `nullopt` for the children marks a file. A folder carries a list, as "Folder" does
        // below.
        folder.push_back({ "Note " + std::to_string(i), path, std::nullopt });
    }
    std::string tags;
    for (int i = 0; i < 30; ++i)
        tags += " #t" + std::to_string(100 + i);
    // Only the first note is indexed, so it alone has a front matter title and tags; the other
    // eleven can only be shown by name. The tags run from "#t100" to "#t129", all of the same
    // length, so sorting them by text gives the same order as by number.
    index.update(recent[0], "---\ntitle: Titled\n---\nbody" + tags + "\n");
    std::vector<wendle_core::vault::Node> const tree { { "Folder", "/v/Folder", folder },
        { "Picture", "/v/Picture.png", std::nullopt } };
    // Goes down into the folder and counts its 12 notes; the folder itself and the picture don't
    // count.
    EXPECT_EQ(demo::notes_in(tree), 12u);
    auto const [shown, _] = draw(tree, index, recent);
    EXPECT_TRUE(has(shown, "Titled"));
    // Starts at 1 because note 0 shows as "Titled". With it, eight of the twelve recent notes are
    // listed, and notes 8 to 11 are left out.
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(has(shown, "Note " + std::to_string(i))) << i;
    for (int i = 8; i < 12; ++i)
        EXPECT_FALSE(has(shown, "Note " + std::to_string(i))) << i;
    // 24 tags are shown, "#t100" to "#t123". The cut applies to the list only: the figure for tags
    // still reads 30.
    EXPECT_TRUE(has(shown, "#t123"));
    EXPECT_FALSE(has(shown, "#t124"));
    EXPECT_TRUE(has(shown, "30"));
    EXPECT_TRUE(has(shown, "12"));
}

// Three colours that differ in every channel, so the SVG shows which one went to labels, bars and
// values. The muted one has channels below 0x10, which need their leading zero: "#010203".
wendle_ui::diagrams::RenderArgs colours()
{
    wendle_ui::diagrams::RenderArgs args;
    args.colors.text = { 0x11, 0x22, 0x33 };
    args.colors.accent = { 0xaa, 0xbb, 0xcc };
    args.colors.text_muted = { 0x01, 0x02, 0x03 };
    return args;
}

TEST(SampleBars, DrawsTheChart)
{
    demo::Bars const bars;
    auto const svg = bars.render("Apples: 12\nPears: 3\nPlums: 6\n", colours());
    ASSERT_TRUE(svg);
    // Rows are 28 apart, and the height is 3 * 28 + 8 = 92. The largest value gets the full 300
    // and the others their share: 3 / 12 * 300 = 75 and 6 / 12 * 300 = 150. Bars start at x = 90,
    // and each value stands 8 past the end of its bar: 90 + 75 + 8 = 173. The text is compared
    // whole, so the order of attributes counts too.
    EXPECT_EQ(*svg,
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="440" height="92" font-family="sans-serif" font-size="15">)"
        R"(<text x="0" y="22" fill="#112233">Apples</text>)"
        R"(<rect x="90" y="8" width="300" height="20" rx="4" fill="#aabbcc"/>)"
        R"(<text x="398" y="22" fill="#010203">12</text>)"
        R"(<text x="0" y="50" fill="#112233">Pears</text>)"
        R"(<rect x="90" y="36" width="75" height="20" rx="4" fill="#aabbcc"/>)"
        R"(<text x="173" y="50" fill="#010203">3</text>)"
        R"(<text x="0" y="78" fill="#112233">Plums</text>)"
        R"(<rect x="90" y="64" width="150" height="20" rx="4" fill="#aabbcc"/>)"
        R"(<text x="248" y="78" fill="#010203">6</text>)"
        "</svg>");

    struct Case {
        std::string_view lang;
        bool drawn;
    };
    // The language has to match as a whole word, in upper or lower case; a shorter or longer name
    // isn't taken.
    for (Case const c : { Case { "bars", true }, Case { "BARS", true }, Case { "Bars", true }, Case { "bar", false },
             Case { "barsx", false }, Case { "", false } })
        EXPECT_EQ(bars.draws(c.lang), c.drawn) << c.lang;
    EXPECT_EQ(bars.id(), "demo/bars");
    EXPECT_FALSE(bars.fills_width());
    EXPECT_EQ(bars.revision(), 0u);
}

TEST(SampleBars, ReadsRowsAndEscapes)
{
    demo::Bars const bars;
    auto const failed = bars.render("no numbers here\nNote: about 3\n", colours());
    // The first line has no colon and the second has one, but "about 3" doesn't read as a number.
    // With no row left the result is an error and not an empty chart.
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "No `label: number` lines");

    // "a:b: 4" reads its value after the first colon and is skipped; an
    // empty label and signs and exponents read.
    auto const rows = bars.render("a:b: 4\n: 7\r\n\"<&>\": +2.5e0\nzero: 0\n", colours());
    ASSERT_TRUE(rows);
    // The row with the empty label is the first one drawn, at y = 22, so the skipped line above it
    // leaves no gap. Its value ends in "\r\n", and the carriage return must not spoil the number.
    EXPECT_NE(rows->find(R"(<text x="0" y="22" fill="#112233"></text>)"), std::string::npos) << *rows;
    // Only "<", "&" and ">" are escaped. The quotes belong to the label and may stay as they are,
    // since it is element text and not an attribute.
    EXPECT_NE(rows->find(R"(">"&lt;&amp;&gt;"</text>)"), std::string::npos) << *rows;
    // 2.5 / 7 * 300, written with the fewest digits that still give back the same float.
    EXPECT_NE(rows->find(R"(width="107.14286")"), std::string::npos) << *rows;
    EXPECT_NE(rows->find(R"(<rect x="90" y="64" width="0" )"), std::string::npos) << *rows;
    // Three rows at 28 each plus 8, which confirms that one of the four lines was dropped.
    EXPECT_NE(rows->find(R"(height="92")"), std::string::npos) << *rows;

    auto const zeros = bars.render("a: 0\nb: 0", colours());
    ASSERT_TRUE(zeros);
    // With nothing above zero there is no largest value to divide by, and 0 / 0 would write "nan"
    // as a width. The bars get width 0, and the value stands at 90 + 0 + 8 = 98.
    EXPECT_NE(zeros->find(R"(width="0" height="20")"), std::string::npos);
    EXPECT_NE(zeros->find(R"(<text x="98" y="22" fill="#010203">0</text>)"), std::string::npos) << *zeros;

    // A value that can't be drawn keeps its text but gets no bar.
    auto const odd = bars.render("big: inf\nnone: nan\nless: -3\nfine: 2", colours());
    ASSERT_TRUE(odd);
    for (std::string_view part : { ">inf</text>", ">nan</text>", ">-3</text>" })
        EXPECT_NE(odd->find(part), std::string::npos) << part << "\n" << *odd;
    // A negative width isn't valid in SVG, and neither is "nan". Both could slip in here: -3
    // scales to a negative bar, and dividing by an infinite largest value gives nan for "inf"
    // itself.
    EXPECT_EQ(odd->find("width=\"-"), std::string::npos) << *odd;
    EXPECT_EQ(odd->find("width=\"nan"), std::string::npos) << *odd;

    EXPECT_EQ(demo::number_text(440.0f), "440");
    EXPECT_EQ(demo::number_text(12.5f), "12.5");
    // 0.1f isn't exactly 0.1, so printing it with a double's digits would show the difference. The
    // shortest text that reads back as the same float is "0.1".
    EXPECT_EQ(demo::number_text(0.1f), "0.1");
}

TEST(SampleBars, OtherToolsReadTheChart)
{
    if (!have("xmllint") || !have("rsvg-convert"))
        WENDLE_MISSING("xmllint and rsvg-convert", "packages libxml2-utils and librsvg2-bin (scripts/setup)");
    TempDir dir;
    // The second source brings the characters that need escaping and the values that get no bar,
    // which are the likeliest to yield a file other programs refuse.
    for (std::string_view source : { "Apples: 12\nPears: 3\nPlums: 6\n", "\"<&>\": 3\nodd: nan\nless: -1\n" }) {
        auto const svg = demo::Bars().render(source, colours());
        ASSERT_TRUE(svg);
        fs::path const path = dir.path() / "chart.svg";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << *svg;
        // Checks that the file is well-formed XML; the conversion after it checks that a renderer
        // can also draw it.
        Ran const lint = run("xmllint --noout '" + path.string() + "'");
        EXPECT_EQ(lint.status, 0) << lint.out;
        Ran const drawn = run("rsvg-convert -o '" + (dir.path() / "chart.png").string() + "' '" + path.string() + "'");
        EXPECT_EQ(drawn.status, 0) << drawn.out;
        EXPECT_GT(fs::file_size(dir.path() / "chart.png"), 0u);
    }
}

TEST(SampleToday, MarksEachTodayWithTheLocalDate)
{
    // 2026-09-12 22:30 UTC: already the 13th at UTC+14.
    static constexpr std::uint64_t AT = 1'789'252'200;
    // The clock is handed in, so the date depends on `AT` and the time zone alone.
    demo::Today const today([] { return AT; });
    EXPECT_EQ(today.id(), "demo/today");
    auto const look = today.look();
    EXPECT_EQ(look.color, "accent");
    EXPECT_TRUE(look.underline);
    EXPECT_FALSE(look.bold || look.italic || look.strike || look.mono || look.background);
    for (auto const& [zone, date] :
        { std::pair { "UTC", "2026-09-12" }, std::pair { "Pacific/Kiritimati", "2026-09-13" } }) {
        // `today` was built before any zone was pinned, so it has to look up the zone when `find`
        // runs. A date worked out once in the constructor would be the same in both passes.
        wendle_test::PinnedZone const pinned(zone);
        std::vector<wendle_core::markdown::syntax::Found> found;
        today.find("{{today}}{{today}}", found);
        ASSERT_EQ(found.size(), 2u) << zone;
        // Offsets are in bytes, and each end is one past the last. "{{today}}" is 9 long with the
        // word at 2 to 7, so the second match covers 9 to 18 and its word 11 to 16. The two touch,
        // so the search has to go on right where the first match ends.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(found[i].start, 9 * i);
            EXPECT_EQ(found[i].end, 9 * i + 9);
            EXPECT_EQ(found[i].inner_start, 9 * i + 2);
            EXPECT_EQ(found[i].inner_end, 9 * i + 7);
            EXPECT_EQ(found[i].replacement, date) << zone;
        }
    }
    // The spelling has to be exact: spaces inside the braces, single braces or a capital letter
    // give no match, and an empty line gives none either.
    for (std::string_view line : { "{{ today }}", "{today}", "{{Today}}", "" }) {
        std::vector<wendle_core::markdown::syntax::Found> found;
        today.find(line, found);
        EXPECT_TRUE(found.empty()) << line;
    }
}

TEST(SamplePlugins, ReadWithoutProblems)
{
    auto const sync = demo::sample_plugin();
    ASSERT_TRUE(sync) << sync.error().message();
    EXPECT_EQ(sync->id.text(), "vessa.sync");
    EXPECT_EQ(sync->name, "Sync");
    EXPECT_EQ(sync->version.text(), "1.2.0");
    EXPECT_EQ(sync->accounts.size(), 1u);
    EXPECT_EQ(sync->accounts.at(0).id, "server");
    // Both searches have to land on the same offset, so the first "hosts = " in the manifest
    // begins this very line: all four hosts in this order, on one line.
    EXPECT_EQ(std::string(demo::sync_manifest_text())
                  .find("hosts = [\"api.example.com\", \"*.cdn.example.org\", "
                        "\"files.example.net\", \"localhost:8384\"]\n"),
        std::string(demo::sync_manifest_text()).find("hosts = "));

    auto const both = demo::sample_plugins();
    ASSERT_EQ(both.size(), 2u);
    ASSERT_TRUE(both[0].manifest && both[1].manifest);
    EXPECT_EQ(both[0].manifest->name, "Sync");
    EXPECT_EQ(both[1].manifest->name, "Tasks");
    EXPECT_EQ(both[0].path, fs::path("plugins/vessa.sync"));
    EXPECT_EQ(both[1].path, fs::path("plugins/vessa.tasks"));
    EXPECT_EQ(both[0].signer, "5c9f2f3c6f9e2d3e");
    EXPECT_EQ(both[1].linked, fs::path("/home/vessa/code/tasks"));
    // The samples show the two ways a plugin can be there: the first has a signer, the second a
    // linked folder. As the signer was just checked, this says the first has no link.
    EXPECT_FALSE(both[0].signer && both[0].linked);
    // The paths are for show only; asking for the samples must not create folders in the working
    // directory.
    EXPECT_FALSE(fs::exists("plugins/vessa.sync"));

    if (run("python3 -c 'import tomllib'").status != 0)
        WENDLE_MISSING("python3 3.11 or later (tomllib)", "python3 (scripts/setup)");
    TempDir dir;
    std::ofstream(dir.path() / "sync.toml", std::ios::binary) << demo::sync_manifest_text();
    std::ofstream(dir.path() / "tasks.toml", std::ios::binary) << demo::tasks_manifest_text();
    // `tomllib` only takes files opened in binary mode, hence "rb".
    Ran const read = run("python3 -c 'import json, sys, tomllib; [print(json.dumps(tomllib.load(open(p, \"rb\")), "
                         "sort_keys=True)) for p in sys.argv[1:]]' '"
        + (dir.path() / "sync.toml").string() + "' '" + (dir.path() / "tasks.toml").string() + "'");
    ASSERT_EQ(read.status, 0) << read.out;
    // One line of JSON per manifest, with sorted keys, so the order in the TOML doesn't matter.
    // The second plugin uses no network or accounts, and those keys have to be missing altogether,
    // not present and empty.
    EXPECT_EQ(read.out,
        R"({"accounts": [{"authorize_url": "https://api.example.com/authorize", "client_id": "sync", "id": "server", )"
        R"("name": "your server", "token_url": "https://api.example.com/token"}], "author": "Vessa", )"
        R"("description": "Keeps your notes in step with a folder on your own server.", "id": "vessa.sync", )"
        R"("license": "MIT", "main": "main.rn", "name": "Sync", "net": {"hosts": ["api.example.com", )"
        R"("*.cdn.example.org", "files.example.net", "localhost:8384"]}, "permissions": ["notes.read", )"
        R"("notes.write", "commands", "ui", "accounts"], "version": "1.2.0"})"
        "\n"
        R"({"author": "Vessa", "description": "Gathers the tasks in your notes into one list.", "id": "vessa.tasks", )"
        R"("license": "MIT", "main": "main.rn", "name": "Tasks", "permissions": ["notes.read", "notes.write", )"
        R"("commands"], "version": "0.3.0"})"
        "\n");
}

TEST(SamplePlugins, SiteVisitsAddUp)
{
    auto& sites = wendle_plugin::net::Sites::global();
    // The record of visits is shared by the whole process, so counts from earlier calls would add
    // to these. It is cleared at the start as well as at the end, because a failed assertion
    // returns before the last line.
    sites.forget("vessa.sync");
    constexpr std::uint64_t NOW = 1'790'000'000;
    demo::site_activity(NOW);
    auto const api = sites.get("vessa.sync", demo::API_HOST);
    auto const files = sites.get("vessa.sync", demo::FILE_HOST);
    ASSERT_TRUE(api && files);
    EXPECT_EQ(api->times, 3u);
    // `last` is the time of the newest of the three visits, not of the first.
    EXPECT_EQ(api->last, NOW - 240);
    EXPECT_FALSE(api->failed);
    EXPECT_EQ(files->times, 1u);
    EXPECT_EQ(files->last, NOW - 20);
    EXPECT_TRUE(files->failed);
    demo::site_activity(NOW);
    // Visits are added and not replaced: 3 from the first call and 3 from the second.
    EXPECT_EQ(sites.get("vessa.sync", demo::API_HOST)->times, 6u);
    sites.forget("vessa.sync");
}

TEST(SamplePlugins, NineLogLinesThroughTheGate)
{
    struct Line {
        // Lower is more serious: the Warn pass below keeps 0 and 1 and loses 2.
        std::uint8_t level;
        std::string source;
        std::optional<std::string> plugin;
        std::string message;
        bool operator==(Line const&) const = default;
    };
    std::string const api(demo::API_HOST);
    // In the order in which they are logged, oldest first. The Warn pass picks from this list by
    // position, so a line added or moved here changes the indices there.
    std::vector<Line> const all {
        { 2, "wendle_app::demo", std::nullopt, "Opened vault Notes" },
        { 2, "wendle::plugins", "vessa.tasks", "Changed Projects/Launch plan.md" },
        { 2, "wendle::plugins", "vessa.sync", "GET " + api + "/v1/notes: 200 in 182 ms" },
        { 2, "wendle::plugins", "vessa.tasks", "synced 12 tasks" },
        { 1, "wendle::plugins", "vessa.sync", "GET " + api + "/v1/notes failed: it took longer than 30 seconds" },
        { 1, "wendle::plugins", "vessa.sync", "Refused: Sync wasn't given permission to: read what you copy" },
        { 2, "wendle::plugins", "vessa.sync", "Signed in to GitHub" },
        { 0, "wendle::plugins", "vessa.sync", "ready: couldn't reach the server" },
        { 1, "wendle::notices", std::nullopt, "Couldn't save the note: the disk is full" },
    };
    for (auto const level : { wendle_app::logging::Level::Info, wendle_app::logging::Level::Warn }) {
        // Declared before the logger, which is given a pointer to it, so the logger is destroyed
        // first.
        wendle_core::journal::Journal journal;
        wendle_app::logging::Options options;
        options.journal = &journal;
        wendle_app::logging::Logger logger(std::move(options));
        // Set before the lines are logged, as the level decides what gets into the journal at all;
        // the filter used for reading lets everything through.
        logger.set_level(level);
        demo::log_lines(logger);
        std::vector<Line> heard;
        auto entries = journal.lines([](wendle_core::journal::Entry const&) { return true; });
        // The journal hands back the newest line first, so this turns it round to match `all`.
        std::ranges::reverse(entries);
        for (auto const& entry : entries)
            heard.push_back({ entry.level, entry.source, entry.plugin, entry.message });
        std::vector<Line> expected = all;
        if (level == wendle_app::logging::Level::Warn)
            expected = { all[4], all[5], all[7], all[8] };
        EXPECT_EQ(heard, expected) << static_cast<int>(level);
        EXPECT_FALSE(logger.has_file());
    }
}

TEST(SampleAdditions, CommandsPinnedIconAndLanguage)
{
    using wendle_ui::keymap::Key;
    using wendle_ui::keymap::Scope;
    using wendle_ui::keymap::Shortcut;
    // Starts from the built-in commands, so the sample ones have to register alongside the ids and
    // shortcuts already there.
    auto registry = wendle_ui::commands::CommandRegistry::builtin();
    demo::commands(registry);
    struct Case {
        char const* id;
        char const* title;
        std::optional<Shortcut> shortcut;
        Scope scope;
    };
    Case const cases[] = {
        { "plugin.demo.goal", "Show today's goal", Shortcut { Key::G, true, false, true, false }, Scope::App },
        { "plugin.demo.sync", "Sync now", Shortcut { Key::I, true, false, false, true }, Scope::App },
        { "plugin.demo.sign", "Sign the note", std::nullopt, Scope::Editor },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        auto const* spec = registry.get(c.id);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->owner, "demo");
        EXPECT_EQ(spec->category, "Demo");
        EXPECT_EQ(spec->title, c.title);
        EXPECT_EQ(spec->shortcut, c.shortcut);
        EXPECT_EQ(spec->scope, c.scope);
    }
    // The placeholder is kept as written; registering the command doesn't fill in the date.
    EXPECT_EQ(registry.get("plugin.demo.sign")->snippet, "signed {date}");

    auto const items = demo::pinned({ "/v/Reading log.md" });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "notes");
    EXPECT_EQ(items[0].name, "Notes");
    EXPECT_EQ(items[0].detail, "1");
    // The list is checked before it is opened: `children` is optional, and the one for notes is
    // there even when no notes are given, as the empty case below shows.
    ASSERT_TRUE(items[0].children);
    ASSERT_EQ(items[0].children->size(), 1u);
    auto const& leaf = items[0].children->front();
    EXPECT_EQ(leaf.id, "/v/Reading log.md");
    EXPECT_EQ(leaf.name, "Reading log");
    EXPECT_EQ(leaf.icon, wendle_ui::icons::Icon::File);
    // A note opens by its path and the settings entry by a command id, so the two kinds of target
    // have to stay distinct.
    EXPECT_EQ(leaf.open, wendle_ui::sections::Open::of_note("/v/Reading log.md"));
    EXPECT_EQ(items[1].name, "Settings");
    EXPECT_EQ(items[1].icon, wendle_ui::icons::Icon::Settings);
    EXPECT_EQ(items[1].open, wendle_ui::sections::Open::of_command("settings"));
    auto const none = demo::pinned({});
    EXPECT_EQ(none[0].detail, "0");
    EXPECT_TRUE(none[0].children && none[0].children->empty());
    // Same rule as `stem_of`: a name that is only a dot and letters isn't cut down to nothing.
    EXPECT_EQ(demo::pinned({ "/v/.env" })[0].children->front().name, ".env");

    // Has to come before the lookup, which finds the icon by name. The dashboard made below must
    // then return this same icon.
    demo::register_chart_icon();
    auto const chart = wendle_ui::icons::Icon::find("demo.chart");
    ASSERT_TRUE(chart);
    EXPECT_TRUE(wendle_ui::icons::is_registered(*chart));
    EXPECT_EQ(demo::Dashboard().icon(), *chart);
    {
        auto& table = wendle_ui::icons::registered::table();
        // The table is shared, so it is read under its lock. The block around it ends the lock
        // before the code further down runs.
        std::lock_guard const lock(table.mutex);
        auto const& drawn = std::get<wendle_ui::icons::registered::Drawn>(table.entries.at(chart->as_named()->index));
        // Stops the test on a wrong count, as parts 0 and 2 are picked by position below.
        ASSERT_EQ(drawn.canvas->parts.size(), 4u);
        for (auto const& part : drawn.canvas->parts) {
            EXPECT_FLOAT_EQ(part.width, 1.4f);
            EXPECT_FALSE(part.motion);
        }
        EXPECT_TRUE(std::holds_alternative<wendle_plugin::drawing::shape::Path>(drawn.canvas->parts[0].shape));
        auto const& tallest = std::get<wendle_plugin::drawing::shape::Rect>(drawn.canvas->parts[2].shape);
        EXPECT_EQ(tallest.min, (wendle_plugin::drawing::Point { 8.3f, 4.5f }));
        EXPECT_TRUE(tallest.fill);
        EXPECT_FLOAT_EQ(tallest.corner, 0.6f);
    }

    wendle_editor::highlight::Lexer const lexer(demo::ledger());
    std::string const block
        = "; September\naccount Expenses:Books\nAccount x\n  balance(42.50 USD) \"two\" /* paid */\n";
    // Gives the token covering the first byte of the first place where `word` occurs, or `nullopt`
    // if no span covers it. Spans include their start but not their end. The search minds case, so
    // "account" and "Account" find different lines.
    auto token_at = [&](std::string_view word) -> std::optional<wendle_ui::theme::Token> {
        std::size_t const at = block.find(word);
        for (auto const& span : wendle_editor::highlight::lex(lexer, block))
            if (span.start <= at && at < span.end)
                return span.token;
        return std::nullopt;
    };
    using wendle_ui::theme::Token;
    EXPECT_EQ(token_at("; September"), Token::Comment);
    EXPECT_EQ(token_at("account"), Token::Keyword);
    // Keywords count in lower case only; the same word with a capital is something else.
    EXPECT_NE(token_at("Account"), Token::Keyword);
    EXPECT_EQ(token_at("USD"), Token::Type);
    EXPECT_EQ(token_at("balance"), Token::Function);
    EXPECT_EQ(token_at("\"two\""), Token::String);
    EXPECT_EQ(token_at("/* paid */"), Token::Comment);
}

} // namespace demo_tests
