// The side panel in the window: its frame and the body it picks, the links
// panel's three lists with the cache that keeps them, linking a mention, the
// outline and the jumps to headings; and the small steps beneath them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <tuple>

#include <fmt/format.h>

#include "counting_fs.hpp"
#include "gui/png.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app/panels.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/titlebar.hpp"

namespace panels_tests {

using namespace wendle_app;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;
using wendle_test::write_file;
namespace fs = std::filesystem;
namespace lp = wendle_ui::links_panel;
using wendle_core::markdown::ByteRange;

// An opened vault driven frame by frame.
struct Window : Opened {
    // The time handed to the app, in seconds. It only moves when a frame is run, so the tests
    // don't depend on how fast they go.
    double clock = 1.0;
    explicit Window(Files const& files)
        : Opened(files)
    {
    }

    // One update without input, half a second after the last, so anything that is timed moves on
    // by frames: ten of them are five seconds.
    gui::FullOutput const& frame()
    {
        gui::input::RawInput raw;
        clock += 0.5;
        raw.time = clock;
        return headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // Frames until the search corpus holds the vault's notes.
    void until_read()
    {
        (void)wendle_test::eventually([&] { return app->search().ready; }, [&] { frame(); });
        // The lists are built from the corpus, so one more frame is run after it is ready.
        ASSERT_TRUE(app->search().ready);
        frame();
    }

    // Shows the note with the panel open, drawn from the second frame on.
    void show(std::string const& note, std::string const& panel)
    {
        open(note);
        // Toggling the panel that is already shown would close it, so it is left alone then.
        if (app->shown_panel() != panel)
            app->toggle_panel(panel);
        frame();
        frame();
    }

    // Where a control the frame described to screen readers lies.
    std::optional<gui::Rect> control(std::string_view id) const
    {
        // Finds nothing unless accessibility was turned on and a frame has run since; the tests
        // that click controls turn it on first.
        auto const& tree = headless.output().accessibility;
        auto const* node = tree ? tree->find({ gui::id::make(id).value }) : nullptr;
        return node ? std::optional(node->bounds) : std::nullopt;
    }

    // Steps by 0.1 seconds instead of 0.5, which keeps the press and release of a click close
    // together.
    gui::FullOutput const& input(std::vector<gui::input::Event> events)
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += 0.1;
        raw.time = clock;
        return headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // A click that lands in the frame given back, before any later frame.
    gui::FullOutput const& click(gui::Pos2 at)
    {
        using gui::input::PointerButton;
        // Moved, pressed and released in three frames of their own.
        input({ gui::input::PointerMovedEvent { at } });
        input({ gui::input::PointerButtonEvent { at, PointerButton::Primary, true, {} } });
        return input({ gui::input::PointerButtonEvent { at, PointerButton::Primary, false, {} } });
    }

    // Reads through the cache without a check, so the links panel must have been built by a frame
    // first.
    lp::Links const& links() const { return app->last_read().links->links; }
    // Returned by value: a test keeps the counts from before a step and compares them with those
    // after it.
    app::LastRead::Builds builds() const { return app->last_read().builds; }
    // The note must be open in a tab, as the lookup is not checked.
    wendle_core::document::Document& doc(std::string const& name) { return tab(name)->editor->document; }
    std::optional<std::string> toast() const
    {
        return app->toast() ? std::optional(app->toast()->first) : std::nullopt;
    }
};

// Looks for the words anywhere within a text shape. Texts inside a group are not looked at.
bool painted(gui::FullOutput const& out, std::string_view text)
{
    for (auto const& s : out.shapes) {
        if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value);
            t && t->galley->job.text.find(text) != std::string::npos)
            return true;
    }
    return false;
}

bool listed(std::vector<lp::Backlink> const& list, std::string_view title)
{
    return std::ranges::any_of(list, [&](lp::Backlink const& b) { return b.title == title; });
}

// Keeps the order of the list, so comparing the result checks the sorting too.
std::vector<std::string> titles(std::vector<lp::Backlink> const& list)
{
    std::vector<std::string> out;
    for (lp::Backlink const& b : list)
        out.push_back(b.title);
    return out;
}

// --- The small steps.

TEST(NoteNames, FromFileNameAndTitle)
{
    struct Case {
        char const* path;
        std::optional<std::string> title;
        std::vector<std::string> names;
    };
    // The names a note may be mentioned by, longest first. Only the last ending goes, so `a.b.md`
    // gives "a.b", and a leading dot starts no ending. A title is trimmed, and dropped when it
    // differs from the file name by case alone. Names of one character are left out, counted in
    // characters and not bytes: "ab" stays, "é", also two bytes, does not.
    Case const cases[] = {
        { "/v/a.b.md", std::nullopt, { "a.b" } },
        { "/v/.hidden", std::nullopt, { ".hidden" } },
        { "/v/Plan.md", std::string("  plan "), { "Plan" } },
        { "/v/Plan.md", std::string("Big Plan"), { "Big Plan", "Plan" } },
        { "/v/Long name.md", std::string("Short"), { "Long name", "Short" } },
        { "/v/x.md", std::nullopt, {} },
        { "/v/x.md", std::string("Y"), {} },
        { "/v/ab.md", std::string(" é "), { "ab" } },
        { "/v/Über.md", std::string("Ü"), { "Über" } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(app::note_names(c.path, c.title), c.names) << c.path;
}

TEST(Unlinked, OverlapsCountOnceAndTheFirstThreeAreKept)
{
    std::vector<std::string> const names { "New York", "York" };
    // "York" inside "New York" is not counted again. The first match is bytes 10 to 18, after "We
    // met in "; the second starts at 25, after the 20 bytes of the first sentence and "Then ".
    app::Counted const one = app::count_unlinked("We met in New York. Then York again.", names);
    EXPECT_EQ(one.count, 2u);
    ASSERT_EQ(one.first.size(), 2u);
    EXPECT_EQ(one.first[0], (ByteRange { 10, 18 }));
    EXPECT_EQ(one.first[1], (ByteRange { 25, 29 }));

    app::Counted const five = app::count_unlinked("York York York York York", names);
    EXPECT_EQ(five.count, 5u);
    // The count goes on past the matches that are kept.
    EXPECT_EQ(five.first.size(), 3u);
    // Neither a name already inside a link nor one that is part of a longer word counts as a
    // mention.
    EXPECT_EQ(app::count_unlinked("[[York]] and New-Yorker", names).count, 0u);

    EXPECT_TRUE(app::still_unlinked("go to York", names, { 6, 10 }));
    // The second space moves the word one byte on, so 6 to 10 now covers " Yor" and the range must
    // be refused.
    EXPECT_FALSE(app::still_unlinked("go to  York", names, { 6, 10 }));
    // The words as written are kept after the bar when they differ from the note's name, even if
    // only by case; when they are the same, the plain link is enough.
    EXPECT_EQ(app::mention_link("My Plan", "my plan"), "[[My Plan|my plan]]");
    EXPECT_EQ(app::mention_link("My Plan", "My Plan"), "[[My Plan]]");
}

TEST(Headings, KeysAndLinkJumps)
{
    // Trims the ends, lowers the case and turns hyphens into spaces, but leaves the double space
    // inside alone.
    EXPECT_EQ(app::heading_char("  My-First  Idea "), "my first  idea");
    EXPECT_EQ(app::heading_char("ÉTÉ"), "été");
    // Closing hashes are dropped even when they touch the word.
    EXPECT_EQ(app::heading_words("# C#"), "C");
    EXPECT_EQ(app::heading_words("  ## Notes ##  "), "Notes");

    std::string const text = "# Top\n## My first idea\n## Notes ##\nNotes\n-----\n#Notes\n####### Notes\n### Twice\n"
                             "## twice\n#\tTabbed\n";
    struct Case {
        char const* name;
        std::optional<std::size_t> line;
    };
    Case const cases[] = {
        { "my-first-idea", 1 },
        { "Notes", std::nullopt },
        { "notes ##", 2 },
        { "twice", 7 },
        { "Tabbed", std::nullopt },
        { "top", 0 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(app::heading_named(text, c.name), c.line) << c.name;
}

TEST(Headings, TitleHeadingAndTheCaret)
{
    std::string const second = "---\ntags: x\n---\nintro\n# Plan\nbody\n";
    std::string const seventh = "---\ntags: x\n---\n1\n2\n3\n4\n5\n6\n# Plan\n";
    EXPECT_EQ(app::heading_line(second), (std::pair<std::size_t, std::string> { 4, "Plan" }));
    // Here the heading is the seventh line after the front matter, which is too far down to be
    // taken for the note's title.
    EXPECT_EQ(app::heading_line(seventh), std::nullopt);
    EXPECT_EQ(app::heading_line("#Plan\n"), std::nullopt);

    wendle_core::document::Document doc(second);
    // The text is plain ASCII, so the byte offset from `find` is also the character position.
    doc.set_selection(wendle_core::document::Selection::caret(second.find("Plan")));
    EXPECT_TRUE(app::caret_on_heading(doc, second));
    doc.set_selection(wendle_core::document::Selection::caret(0));
    EXPECT_FALSE(app::caret_on_heading(doc, second));

    std::vector<wendle_ui::outline_panel::Heading> const headings { { "A", 1, 3 }, { "B", 2, 12 } };
    EXPECT_EQ(app::current_heading(headings, 9), 0u);
    EXPECT_EQ(app::current_heading(headings, 12), 1u);
    EXPECT_EQ(app::current_heading(headings, 1), std::nullopt);
}

TEST(PanelMenu, OwnerElseBuiltInShortcut)
{
    wendle_ui::side_panel::PanelRegistry panels;
    wendle_ui::commands::CommandRegistry const commands = wendle_ui::commands::CommandRegistry::builtin();
    wendle_ui::keymap::Keymap keymap;
    // Registered without a body, as the menu needs only the entry's title and owner.
    ASSERT_TRUE(panels.register_panel("demo.info", "Info", "Demo", wendle_ui::icons::Icon::Info, nullptr));
    std::vector<std::string> ids;
    for (auto const& e : panels.entries())
        ids.push_back(e.id);
    // The built-in panels come first in a fixed order and a registered one goes after them. The
    // checks on the texts below rely on that, with the plugin's at index 5.
    EXPECT_EQ(ids, (std::vector<std::string> { "properties", "links", "outline", "history", "notices", "demo.info" }));

    // The plus turns the lambda into a plain function pointer. It writes the same word for every
    // shortcut, so the test checks which panels show one and not how it is spelled.
    auto write = +[](wendle_ui::keymap::Shortcut const&) { return std::string("keys"); };
    std::vector<std::optional<std::string>> const texts = app::panel_menu_texts(panels, keymap, commands, write);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[5], "Demo");
    for (std::size_t i = 0; i < 5; ++i) {
        bool const bound = keymap.get(commands, panels.entries()[i].toggle).has_value();
        EXPECT_EQ(texts[i], bound ? std::optional<std::string>("keys") : std::nullopt) << panels.entries()[i].id;
    }
}

// --- The frame.

struct CountingPanel final : wendle_ui::side_panel::Panel {
    // Times the body was drawn, which shows whether a panel was really asked to paint itself.
    int shown = 0;
    bool had_note = false;
    void show(gui::ui::Ui&, wendle_ui::side_panel::PanelContext& context) override
    {
        ++shown;
        had_note = context.note_text != nullptr;
        // Two requests in one frame, an open and then a command. The panel shown afterwards tells
        // whether they were carried out in this order.
        context.actions.push_back(wendle_ui::views::ViewAction::open("OPEN"));
        context.actions.push_back(wendle_ui::views::ViewAction::run("toggle_outline"));
    }
};

// Starts with a vault but no note open, and goes through what each panel shows then, ending with a
// plugin's panel that comes and goes.
TEST(SidePanelFrame, BodiesWithoutANoteAndOpeningFromTheNextFrame)
{
    Window w(Files { { "a.md", "# A\n" } });
    w.frame();
    struct Case {
        char const* id;
        char const* text;
    };
    Case const cases[] = {
        { "links", "Open a note to see what links to it, and where it links." },
        { "outline", "Open a note to see its headings." },
        { "properties", "Open a note to see its properties." },
        { "history", "Open a note to see its versions." },
    };
    for (Case const& c : cases) {
        // Opened by the title bar, after this frame's layout was made.
        w.app->stand_ins().step_hook = [&](int step) {
            // Opened in the middle of the frame, when the column's place has already been worked
            // out. Drawing it at once would need room the layout did not give it.
            if (step == 29)
                w.app->toggle_panel(c.id);
        };
        EXPECT_FALSE(painted(w.frame(), "No note open")) << "drawn from the frame after opening";
        // Taken out before the next frame, or the panel would be toggled shut again.
        w.app->stand_ins().step_hook = {};
        gui::FullOutput const& out = w.frame();
        EXPECT_TRUE(painted(out, "No note open")) << c.id;
        EXPECT_TRUE(painted(out, c.text)) << c.id;
        // Closes the panel, so that the next case starts without one.
        w.app->toggle_panel(c.id);
    }
    wendle_ui::notices::Notice saved;
    saved.text = "Saved it";
    w.app->notices()->notifier().notify(std::move(saved));
    w.app->toggle_panel("notices");
    w.frame();
    gui::FullOutput const& notices = w.frame();
    EXPECT_TRUE(painted(notices, "Saved it"));
    EXPECT_FALSE(painted(notices, "No note open"));

    // A plugin's panel draws without a note; what it asks is done in order.
    auto body = std::make_shared<CountingPanel>();
    w.app->registries_mut().panels.register_panel(
        "demo.panel", "Demo", "Demo plugin", wendle_ui::icons::Icon::Info, body);
    w.app->toggle_panel("demo.panel");
    w.frame();
    w.frame();
    // Drawn once although two frames ran, since the command it asked for put the outline in its
    // place.
    EXPECT_EQ(body->shown, 1);
    EXPECT_FALSE(body->had_note);
    EXPECT_EQ(w.app->shown_panel(), "outline") << "the run came after the open";

    // Its plugin goes away while it is open: the column closes quietly.
    w.app->toggle_panel("demo.panel");
    w.app->registries_mut().panels.unregister("demo.panel");
    // Kept from before the frame, so that a new message about the closing would show as a
    // difference.
    auto const toast = w.toast();
    w.frame();
    EXPECT_EQ(w.app->shown_panel(), std::nullopt);
    EXPECT_EQ(w.toast(), toast);
}

// The built-in panels are drawn through the bodies the registry holds, as
// plugins' panels are; the notifications panel keeps its body through a
// plugin that took its place for a while.
TEST(SidePanelFrame, BuiltInPanelsDrawThroughTheRegistrysBodies)
{
    Window w(Files { { "a.md", "# A\n" } });
    for (wendle_ui::side_panel::PanelEntry const& entry : w.app->registries().panels.entries())
        EXPECT_TRUE(entry.body && entry.body->fills_area()) << entry.id;
    wendle_ui::side_panel::PanelRegistry& panels = w.app->registries_mut().panels;
    auto taker = std::make_shared<CountingPanel>();
    // The id is one already in use, and registering it succeeds: the new body takes the place of
    // the built-in one.
    ASSERT_TRUE(panels.register_panel("notices", "Inbox", "Demo plugin", wendle_ui::icons::Icon::Info, taker));
    w.app->toggle_panel("notices");
    w.frame();
    w.frame();
    EXPECT_EQ(taker->shown, 1);
    panels.unregister("notices");
    wendle_ui::notices::Notice saved;
    saved.text = "Saved it";
    w.app->notices()->notifier().notify(std::move(saved));
    w.frame();
    EXPECT_TRUE(painted(w.frame(), "Saved it"));
    EXPECT_EQ(taker->shown, 1) << "never again once it went";
}

TEST(SidePanelFrame, WidthIsKeptWithinItsBounds)
{
    struct Case {
        float width;
        float sidebar;
        float drawn;
    };
    // 1280 wide: 560 fits beside a 100-point sidebar; beside 700 only half
    // of the 580 left.
    Case const cases[] = { { 340, 100, 340 }, { 560, 100, 560 }, { 560, 700, 290 } };
    for (Case const& c : cases) {
        auto const a
            = app::WendleApp::areas(gui::Rect::from_min_size({ 0, 0 }, { 1280, 800 }), c.sidebar, c.width, true);
        EXPECT_FLOAT_EQ(a.side_panel.width(), c.drawn);
        // The column starts 32 points down from the top, and the status bar ends where the column
        // begins instead of running under it.
        EXPECT_FLOAT_EQ(a.side_panel.min.y, 32.0f);
        EXPECT_FLOAT_EQ(a.status_bar.max.x, a.side_panel.min.x);
    }
}

TEST(SidePanelFrame, HeaderPickerCloseAndResizing)
{
    Window w(Files { { "a.md", "# A\n" } });
    // Turned on before the first frames, because `control` finds buttons through the accessibility
    // tree.
    gui::set_accessibility(w.headless.ctx(), true);
    w.show("a.md", "links");
    w.frame();
    // Whether the picker is open, and whether it was opened for a tab group. Both are read
    // together, as the second has to be cleared when the column's own button opens it.
    auto picker = [&] { return std::pair(w.app->modals().panel_picker, w.app->modals().picker_group.has_value()); };
    auto const switcher = w.control("side-panel-switch");
    ASSERT_TRUE(switcher);

    // The switch button opens and shuts the picker; opened for a tab group
    // from the title bar, it opens again from the column.
    w.click(switcher->center());
    EXPECT_EQ(picker(), std::pair(true, false));
    w.click(switcher->center());
    EXPECT_EQ(picker(), std::pair(false, false));
    w.app->title_click(wendle_ui::titlebar::action::Panels { *switcher });
    EXPECT_EQ(picker(), std::pair(true, true));
    w.click(switcher->center());
    EXPECT_EQ(picker(), std::pair(true, false));

    // Pinning and unpinning write the settings and leave the picker open.
    gui::FullOutput const& open = w.frame();
    // The row is found by its painted title, which gives the height to click at. The pin has no
    // text to look for, so its x is worked out from the picker's left edge.
    std::optional<gui::Pos2> row;
    for (auto const& shape : open.shapes) {
        if (auto const* t = std::get_if<gui::shape::TextShape>(&shape.shape.value);
            t && t->galley->job.text == "Notifications")
            row = t->galley->rect.translate(t->pos).center();
    }
    ASSERT_TRUE(row);
    float const pin_x
        = wendle_ui::side_panel::picker_left(switcher->min.x, w.headless.ctx().screen_rect()) + 6.0f + 268.0f - 16.0f;
    // Loads the settings from disk each time, so it shows what was written and not just what the
    // app holds in memory.
    auto pinned = [] {
        std::vector<std::string> const kept = wendle_ui::settings::Settings::load().pinned_panels;
        return std::ranges::find(kept, "notices") != kept.end();
    };
    // The panel is not pinned at first, so the first click pins it and the second takes the pin
    // away again.
    for (bool const pin : { true, false }) {
        w.click({ pin_x, row->y });
        w.frame();
        EXPECT_EQ(pinned(), pin);
        EXPECT_EQ(picker(), std::pair(true, false)) << "still open";
    }

    // Close shuts the picker and the column and gives the editor the keys.
    auto const closer = w.control("side-panel-close");
    ASSERT_TRUE(closer);
    w.click(closer->center());
    EXPECT_EQ(w.app->shown_panel(), std::nullopt);
    EXPECT_EQ(picker(), std::pair(false, false));
    EXPECT_TRUE(w.app->focus_editor_asked());

    // One drag of the edge changes the width as it goes and saves the
    // session once, when it ends.
    w.app->toggle_panel("links");
    w.frame();
    w.frame();
    gui::Rect const column = w.app->frame_areas().side_panel;
    // One point inside the column's left edge, where the drag has to take hold.
    gui::Pos2 const grip { column.min.x + 1.0f, column.center().y };
    // Cleared before the drag, so the saves looked for below belong to it.
    w.heard.clear();
    using gui::input::PointerButton;
    w.input({ gui::input::PointerMovedEvent { grip } });
    w.input({ gui::input::PointerButtonEvent { grip, PointerButton::Primary, true, {} } });
    // Distances from where the edge was grabbed, not steps to be added up. The last one ends 100
    // points to the left, which takes the width from 340 to 440.
    for (float dx : { 30.0f, 60.0f, 100.0f })
        w.input({ gui::input::PointerMovedEvent { grip - gui::Vec2 { dx, 0.0f } } });
    EXPECT_FLOAT_EQ(w.app->panel_width(), 440.0f);
    EXPECT_TRUE(w.take("save_session").empty()) << "not while dragging";
    w.input(
        { gui::input::PointerButtonEvent { grip - gui::Vec2 { 100.0f, 0.0f }, PointerButton::Primary, false, {} } });
    // The release only ends the drag; the save is looked for after one more frame.
    w.frame();
    EXPECT_EQ(w.take("save_session").size(), 1u);
    EXPECT_FLOAT_EQ(w.app->panel_width(), 440.0f);
}

// The same click with and without files being kept: the setting changes in memory both times, and
// reaches the disk in the first run alone.
TEST(SidePanelFrame, QuietNoticesWrittenOnlyWhenTheFilesAreKept)
{
    for (bool const keeps : { true, false }) {
        SCOPED_TRACE(keeps ? "keeps its files" : "a preview's run");
        Window w(Files { { "a.md", "# A\n" } });
        // Set before the click, as that is when the setting would be written.
        w.app->set_keeps_files(keeps);
        gui::set_accessibility(w.headless.ctx(), true);
        w.app->toggle_panel("notices");
        w.frame();
        w.frame();
        auto const quiet = w.control("notices-quiet");
        ASSERT_TRUE(quiet);
        w.click(quiet->center());
        EXPECT_TRUE(w.app->notices()->quiet());
        EXPECT_TRUE(w.app->settings().quiet_notices);
        EXPECT_EQ(wendle_ui::settings::Settings::load().quiet_notices, keeps);
    }
}

// --- The links panel.

Files const LINKED {
    { "Plan.md",
        "---\ntitle: My Plan\n---\n# Plan\nSee [[Notes]], [[notes]] and ![[missing.png]], [[Someday]], "
        "[[Some%20Thing]] and ![[pic.png]].\n" },
    { "Notes.md", "Back to [[Plan]].\n" },
    { "pic.png", "png" },
    { "b/Linker.md", "[[Plan]] one\n[[Plan]] two\n[[Plan]] three\n[[Plan]] four\n" },
    { "apple.md", "my plan is here\n" },
    { "Banana.md", "The Plan, nothing else\n" },
    { "Five.md", "plan plan plan plan plan\n" },
    { "Other.md", "no mention\n" },
};

// Reads the three lists for a note that has a title besides its file name, so mentions of "My
// Plan" and of "Plan" both count.
TEST(LinksPanel, ThreeListsForTheShownNote)
{
    Window w(LINKED);
    w.show("Plan.md", "links");
    w.until_read();
    lp::Links const& links = w.links();

    // Comparing bytes puts capitals first: "Notes.md" comes before "b/Linker.md", as 'N' is less
    // than 'b'.
    EXPECT_EQ(titles(links.backlinks), (std::vector<std::string> { "Notes", "Linker" })) << "by path, byte by byte";
    EXPECT_EQ(links.backlinks[1].folder, "b");
    EXPECT_EQ(links.backlinks[0].folder, "");
    // The note links here four times and three lines are kept.
    ASSERT_EQ(links.backlinks[1].mentions.size(), 3u);
    EXPECT_EQ(links.backlinks[1].mentions[1].line, "[[Plan]] two");
    // The offset points at the target inside the brackets: 13 bytes for the first line with its
    // line break and 2 for "[[" make 15.
    EXPECT_EQ(links.backlinks[1].mentions[1].at, std::string("[[Plan]] one\n[[").size());

    // The note with the most mentions comes first. The other two have one each and go by path,
    // where 'B' sorts before 'a'. In `apple.md` the words "my plan" match both names but count
    // once.
    EXPECT_EQ(titles(links.unlinked), (std::vector<std::string> { "Five", "Banana", "apple" }));
    EXPECT_EQ(links.unlinked[0].mentions.size(), 3u) << "five mentions, three lines";

    std::vector<std::string> labels;
    // Folds the flags into the label, so one comparison covers the order, whether the target was
    // found and whether it is a file instead of a note.
    for (lp::Outgoing const& o : links.outgoing)
        labels.push_back(o.label + (o.path ? "" : " (missing)") + (o.file ? " file" : ""));
    EXPECT_EQ(labels,
        (std::vector<std::string> {
            "Notes", "missing.png (missing) file", "Someday (missing)", "Some Thing (missing)", "pic.png file" }));
    EXPECT_EQ(links.outgoing[0].target, "Notes") << "the first of [[Notes]] and [[notes]]";
    EXPECT_FALSE(links.reading);

    gui::FullOutput const& out = w.frame();
    for (char const* text : { "LINKED MENTIONS", "UNLINKED MENTIONS", "OUTGOING LINKS" })
        EXPECT_TRUE(painted(out, text)) << text;
}

TEST(LinksPanel, AnOpenTabGivesItsTextAndAnUnreadableNoteNoLines)
{
    Window w(LINKED);
    w.open("Notes.md");
    // Edited in the tab and not saved, so these words can reach the lists only through the open
    // document.
    ASSERT_TRUE(w.doc("Notes.md").replace_range(0, 0, "Plan again. ").has_value());
    // Removed after the vault was opened: the index still knows that the note links here, but its
    // lines can't be read any more. It stays in the list without mentions.
    fs::remove(w.notes / "b" / "Linker.md");
    w.show("Plan.md", "links");
    w.until_read();
    lp::Links const& links = w.links();
    ASSERT_EQ(titles(links.backlinks), (std::vector<std::string> { "Notes", "Linker" }));
    EXPECT_TRUE(links.backlinks[1].mentions.empty());
    EXPECT_EQ(links.backlinks[0].mentions.at(0).line, "Plan again. Back to [[Plan]].");
    EXPECT_TRUE(listed(links.unlinked, "Notes")) << "the tab's unsaved words count";
    // The shown note has the word "Plan" in its own heading, which must not count.
    EXPECT_FALSE(listed(links.unlinked, "My Plan")) << "never among its own mentions";
}

TEST(LinksPanel, ReadingUntilTheCorpusIsReady)
{
    // Workers wait until let go, so the corpus stays unread meanwhile.
    std::vector<std::function<void()>> held;
    // This flag and the held jobs are declared before the window, so they outlive the app that
    // keeps a function referring to them.
    bool hold = true;
    Window w(LINKED);
    app::Clocks clocks;
    clocks.spawn = [&](std::function<void()> job) {
        if (!hold)
            return app::spawn_detached(std::move(job));
        // The job is kept and reported as started, so the app goes on waiting for a result that
        // can't come yet.
        held.push_back(std::move(job));
        return true;
    };
    // Put in before the panel is opened, so the reading it asks for goes through the held jobs.
    w.app->set_clocks(std::move(clocks));
    w.open("Plan.md");
    w.app->toggle_panel("links");
    for (int i = 0; i < 3; ++i) {
        w.frame();
        // After the first frame the panel has not been drawn yet, and there may be no lists to
        // look at.
        if (i == 0)
            continue;
        EXPECT_TRUE(w.links().reading);
        EXPECT_TRUE(w.links().unlinked.empty());
        EXPECT_TRUE(w.app->refreshing()) << "the panel asked for the notes to be read";
    }
    // Let go first, so that work started from here on gets a thread of its own. The held jobs are
    // then run on the test's thread.
    hold = false;
    for (auto& job : std::exchange(held, {}))
        job();
    w.until_read();
    w.frame();
    EXPECT_FALSE(w.links().reading);
    EXPECT_FALSE(w.links().unlinked.empty()) << "built again once the corpus came";
}

TEST(LinksPanel, TheCacheRebuildsOnlyWhatChanged)
{
    Window w(LINKED);
    // Opened now because it is edited and saved later, and shown before `Plan.md` so that the
    // panel ends up following the latter.
    w.open("Banana.md");
    w.show("Plan.md", "links");
    w.until_read();
    // The counts to compare with. Frames in which nothing changed must not raise any of them.
    auto const before = w.builds();
    w.frame();
    w.frame();
    EXPECT_EQ(w.builds().backlinks, before.backlinks);
    EXPECT_EQ(w.builds().unlinked, before.unlinked);
    EXPECT_EQ(w.builds().outgoing, before.outgoing);

    // An edit of the shown note can change where it links but not who links to it, so the outgoing
    // list alone is built again.
    ASSERT_TRUE(w.doc("Plan.md").replace_range(0, 0, "x").has_value());
    w.frame();
    EXPECT_EQ(w.builds().backlinks, before.backlinks);
    EXPECT_EQ(w.builds().unlinked, before.unlinked);
    EXPECT_EQ(w.builds().outgoing, before.outgoing + 1);

    // Saving another note that names it: only the mentions.
    auto const at = w.app->tabs().index_of_path(w.notes / "Banana.md");
    ASSERT_TRUE(at);
    ASSERT_TRUE(w.doc("Banana.md").replace_range(0, 0, "Plan. ").has_value());
    (void)w.app->save_tab(*at, true, w.clock);
    // The save marks the list and the next frame builds it, so the count is read after this frame.
    w.frame();
    EXPECT_EQ(w.builds().backlinks, before.backlinks);
    EXPECT_EQ(w.builds().unlinked, before.unlinked + 1);
    EXPECT_EQ(w.builds().outgoing, before.outgoing + 1);
}

// Answers the panel's link button for a closed note, for a mention that has gone, for an open tab
// and for a file that isn't there.
TEST(LinksPanel, LinkingAMention)
{
    Window w(LINKED);
    w.open("Banana.md");
    w.show("Plan.md", "links");
    w.until_read();
    fs::path const plan = w.notes / "Plan.md";
    fs::path const apple = w.notes / "apple.md";
    // Which lists are marked to be built again, read before a frame runs: drawing the panel builds
    // them and clears the marks.
    auto flags = [&] {
        lp::Cache const& c = *w.app->last_read().links;
        return std::pair(c.backlinks_stale, c.unlinked_stale);
    };
    auto ask = [&](fs::path const& note, std::size_t start, std::size_t end) {
        w.app->links_answer(lp::action::Link { { start, end }, note }, plan, w.clock);
    };

    // A closed note: the file, the index and the corpus at once.
    std::size_t const at = read_file(apple).find("my plan");
    ask(apple, at, at + 7);
    EXPECT_EQ(read_file(apple), "[[Plan|my plan]] is here\n");
    // Read without a frame in between, so the index must have been brought up to date by the
    // answer itself.
    EXPECT_EQ(w.app->index().meta(apple)->links, (std::vector<std::string> { "Plan" }));
    EXPECT_EQ(w.app->index().meta(apple)->stamp, wendle_fs::atomic::stamp(apple)) << "the new file's stamp";
    bool in_corpus = false;
    for (auto const& [path, text] : w.app->corpus().holding("Plan"))
        in_corpus = in_corpus || (path == apple && text.starts_with("[[Plan|my plan]]"));
    EXPECT_TRUE(in_corpus);
    EXPECT_EQ(flags(), std::pair(true, true));
    // Builds both lists again: the note moves from the unlinked mentions to the linked ones.
    w.frame();
    EXPECT_TRUE(listed(w.links().backlinks, "apple"));
    EXPECT_FALSE(listed(w.links().unlinked, "apple"));

    // The same words again: they moved, nothing is written.
    ask(apple, at, at + 7);
    EXPECT_EQ(w.toast(), "That mention has moved since; the list is looked at again");
    EXPECT_EQ(read_file(apple), "[[Plan|my plan]] is here\n");
    // Nothing was written, so the backlinks still hold; the mentions are looked at again because
    // the list was out of date.
    EXPECT_EQ(flags(), std::pair(false, true));

    // An open tab: one undoable edit of its document, left unsaved.
    wendle_core::document::Document& banana = w.doc("Banana.md");
    std::string const before = banana.text().to_string();
    std::size_t const word = before.find("Plan");
    ask(w.notes / "Banana.md", word, word + 4);
    // The words are the same as the note's name, so no second part is needed in the link.
    EXPECT_EQ(banana.text().to_string(), "The [[Plan]], nothing else\n");
    EXPECT_TRUE(banana.is_unsaved());
    // The file keeps its old text until the user saves the tab, and a single undo takes the whole
    // link out again.
    EXPECT_EQ(read_file(w.notes / "Banana.md"), before);
    EXPECT_TRUE(banana.undo());
    EXPECT_EQ(banana.text().to_string(), before);

    // There is no such note, so reading fails and the user is told why.
    ask(w.notes / "gone.md", 0, 4);
    ASSERT_TRUE(w.toast());
    EXPECT_TRUE(w.toast()->starts_with("Couldn't read that note: ")) << *w.toast();
}

TEST(LinksPanel, AMentionThatCantBeWrittenChangesNothing)
{
    Window w(LINKED);
    auto storage = std::make_shared<wendle_test::Counting>(w.notes);
    // Opened again over a storage that can be told to refuse writes.
    w.app->open_vault(w.notes, storage);
    w.show("Plan.md", "links");
    w.until_read();
    fs::path const apple = w.notes / "apple.md";
    std::string const before = read_file(apple);
    // A copy, so it still shows the old links if the index entry were changed.
    auto const meta = *w.app->index().meta(apple);
    // Only now, after the notes have been read, so that the write of the mention is what fails.
    storage->refuse_writes(true);
    std::size_t const at = before.find("my plan");
    w.app->links_answer(lp::action::Link { { at, at + 7 }, apple }, w.notes / "Plan.md", w.clock);
    ASSERT_TRUE(w.toast());
    EXPECT_TRUE(w.toast()->starts_with("Couldn't write that note: ")) << *w.toast();
    EXPECT_EQ(read_file(apple), before);
    EXPECT_EQ(w.app->index().meta(apple)->links, meta.links);
    // Neither list is marked: as the note did not change, what the panel shows is still right.
    EXPECT_FALSE(w.app->last_read().links->backlinks_stale);
    EXPECT_FALSE(w.app->last_read().links->unlinked_stale);
    for (auto const& [path, text] : w.app->corpus().holding("plan")) {
        if (path == apple) {
            EXPECT_EQ(text, before);
        }
    }
}

TEST(LinksPanel, AnswersOpenAndFollow)
{
    Window w(LINKED);
    w.show("Plan.md", "links");
    w.until_read();
    fs::path const plan = w.notes / "Plan.md";
    // Position 8 is just after "Back to ", at the brackets of the link, and the caret has to land
    // there.
    w.app->links_answer(lp::action::Open { w.notes / "Notes.md", 8 }, plan, w.clock);
    ASSERT_TRUE(w.tab("Notes.md"));
    EXPECT_EQ(w.doc("Notes.md").selections().at(0).head, 8u);
    EXPECT_TRUE(w.app->focus_editor_asked());
    // Following a link to a missing note makes the file and opens it in a tab.
    w.app->links_answer(lp::action::Create { "Someday" }, plan, w.clock);
    EXPECT_TRUE(fs::exists(w.notes / "Someday.md"));
    EXPECT_TRUE(w.tab("Someday.md"));
}

// --- The outline and heading jumps.

// After each of a run of edits the outline is the one a reading of the
// whole note gives, though most edits are read around their lines alone:
// headings below an edit move with the line count, and an edit away from
// every heading reads none of them again.
TEST(Outline, EditsReadAroundThemselvesMatchAWholeReading)
{
    std::string const start = "# Top\n\nSome words here.\n\n## Middle\n\nMore words\nover two lines.\n\n"
                              "Under\n-----\n\n### Deep\n\nTail.\n";
    Window w(Files { { "a.md", start }, { "b.md", "# B\n" } });
    w.show("a.md", "outline");
    // One step of the run: `insert` replaces `removed` characters, starting where `find` is first
    // found.
    struct Edit {
        char const* name;
        std::string find;
        std::string insert;
        std::size_t removed = 0;
        /// The outline was brought up to date around the edit alone.
        bool around = true;
    };
    // The steps build on each other, so their order matters. "Some more" exists only after the
    // first edit, and the line break taken out by "lines joined" is the one put in by the second.
    // The fence makes code of everything under it, headings included, so looking around the edit
    // is not enough there.
    Edit const edits[] = {
        { "prose typed", "words here", "more " },
        { "a line break above headings", "over two", "\n" },
        { "a heading retitled", "Middle", "Upper " },
        { "a heading made", "Tail.", "#### " },
        { "a heading unmade", "### Deep", "", 4 },
        { "a setext underline taken away", "-----", "", 5 },
        { "lines joined above headings", "\nover two", "", 1 },
        { "the top heading unmade", "# Top", "", 2 },
        { "a top heading made again", "More words", "# ", 0 },
        { "a fence opened above headings", "Some more", "```\n", 0, false },
    };
    for (Edit const& e : edits) {
        SCOPED_TRACE(e.name);
        wendle_core::document::Document& doc = w.doc("a.md");
        std::size_t const found = doc.text().to_string().find(e.find);
        ASSERT_NE(found, std::string::npos) << doc.text().to_string();
        // `find` gives a byte offset, while the document's edits count characters.
        std::size_t const from = doc.text().byte_to_char(found);
        auto const before = w.builds();
        ASSERT_TRUE(doc.replace_range(from, from + e.removed, e.insert).has_value());
        w.frame();
        auto const after = w.builds();
        if (e.around) {
            EXPECT_EQ(after.headings_spliced, before.headings_spliced + 1);
        }
        // One reading for one edit, of either kind. Two would mean that a reading around the edit
        // was followed by a whole one.
        EXPECT_EQ(after.headings + after.headings_spliced, before.headings + before.headings_spliced + 1);
        std::vector<std::tuple<std::string, int, std::size_t>> got;
        // Text, level and line together, so a heading left on its old line after the lines above
        // it changed shows up as a difference.
        for (auto const& h : w.app->last_read().outline->headings)
            got.emplace_back(h.text, h.level, h.line);
        // The level the rows count their depth from, kept along.
        int const base = w.app->last_read().outline->shallowest();
        // Another tab's outline between, and this one's read whole again.
        w.show("b.md", "outline");
        w.show("a.md", "outline");
        std::vector<std::tuple<std::string, int, std::size_t>> whole;
        for (auto const& h : w.app->last_read().outline->headings)
            whole.emplace_back(h.text, h.level, h.line);
        EXPECT_EQ(got, whole) << doc.text().to_string();
        // The level kept along through the edits has to be the same as one worked out afresh from
        // the whole list.
        EXPECT_EQ(base, wendle_ui::outline_panel::shallowest(w.app->last_read().outline->headings));
    }
}

TEST(Outline, HeadingsReadOncePerEditAndJumps)
{
    Window w(Files { { "a.md", "# C#\ntext\n\n## Sub ##\nmore\n\nTitle\n=====\n" }, { "b.md", "# B\n" } });
    w.show("a.md", "outline");
    ASSERT_TRUE(w.app->last_read().outline);
    std::vector<std::pair<std::string, std::size_t>> seen;
    for (auto const& h : w.app->last_read().outline->headings)
        seen.emplace_back(h.text, h.line);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::size_t>> { { "C", 0 }, { "Sub", 3 }, { "Title", 6 } }));
    // An edit may be counted as a whole reading or as one around the edit, so the checks below add
    // the two and don't depend on which it was.
    auto const read = w.builds().headings;
    auto const spliced = w.builds().headings_spliced;
    w.frame();
    EXPECT_EQ(w.builds().headings, read);
    EXPECT_EQ(w.builds().headings_spliced, spliced);
    ASSERT_TRUE(w.doc("a.md").replace_range(0, 0, "x").has_value());
    w.frame();
    EXPECT_EQ(w.builds().headings + w.builds().headings_spliced, read + spliced + 1);
    w.show("b.md", "outline");
    // The other note's headings have to be read as well, which makes one more.
    EXPECT_EQ(w.builds().headings + w.builds().headings_spliced, read + spliced + 2);

    // A jump: one caret at the line's start, revealed as a jump, the note
    // left as it was.
    w.open("a.md");
    // The jump goes by the tab's index, which is looked up after the tab was opened.
    auto const index = *w.app->tabs().index_of_path(w.notes / "a.md");
    wendle_editor::Editor& editor = *w.tab("a.md")->editor;
    std::uint64_t const edits = editor.document.edits();
    // Both cleared first, so that finding them set shows the jump did it.
    editor.reveal_caret = editor.reveal_top = false;
    // Case doesn't matter, but the closing hashes are part of what a jump compares, so they are
    // given here.
    w.app->go_to_heading(index, "sub ##", w.clock);
    ASSERT_EQ(editor.document.selections().size(), 1u);
    EXPECT_EQ(
        editor.document.selections()[0], wendle_core::document::Selection::caret(editor.document.text().line_start(3)));
    EXPECT_TRUE(editor.reveal_caret && editor.reveal_top);
    EXPECT_TRUE(w.app->focus_editor_asked());
    // Moving the caret must not count as an edit.
    EXPECT_EQ(editor.document.edits(), edits);

    // The outline lists this underlined heading, but a jump by name looks at headings written with
    // hashes, so the user gets a message instead.
    w.app->go_to_heading(index, "Title", w.clock);
    EXPECT_EQ(w.toast(), "\u201ca\u201d has no heading \u201cTitle\u201d");
}

TEST(Outline, AClickMovesTheCaret)
{
    Window w(Files { { "a.md", "# One\ntext\n## Two\nmore\n" } });
    w.show("a.md", "outline");
    gui::FullOutput const& out = w.frame();
    std::optional<gui::Pos2> at;
    for (auto const& s : out.shapes) {
        // The whole text has to be "Two". The editor paints the note as well, so a search for part
        // of a text could hit the wrong shape.
        if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value); t && t->galley->job.text == "Two")
            at = t->galley->rect.translate(t->pos).center();
    }
    ASSERT_TRUE(at);
    // Pressed in one frame and released in the next, at the same place.
    for (bool down : { true, false }) {
        gui::input::RawInput raw;
        raw.time = (w.clock += 0.1);
        raw.events.push_back(gui::input::PointerMovedEvent { *at });
        raw.events.push_back(gui::input::PointerButtonEvent { *at, gui::input::PointerButton::Primary, down, {} });
        w.headless.run(std::move(raw), [&](gui::Context& ctx) { w.app->update(ctx); });
    }
    wendle_core::document::Document const& doc = w.doc("a.md");
    ASSERT_EQ(doc.selections().size(), 1u);
    // The start of the heading's line: 6 characters for "# One" and its line break, 5 for "text"
    // and its own, so 11.
    EXPECT_EQ(doc.selections()[0].head, std::string("# One\ntext\n").size());
    EXPECT_FALSE(doc.is_unsaved());
}

// --- Looks.

// The column's screens in both looks: no note open, the three link
// sections, an outline and the notifications; with WENDLE_SHOTS set they are kept
// there as PNGs to look at.
TEST(PanelLooks, EachScreenShowsInBothLooks)
{
    for (bool const dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // A copy, because another note is added to it and the shared vault has to stay as it is.
        Files files = LINKED;
        files.emplace_back("Guide.md",
            "# Guide\n## Getting started\n### Install\n### A first note\n## Writing\n### Links\n### Tags\ntext\n"
            "## Sharing\n");
        Window w(files);
        if (!dark)
            w.app->set_theme(wendle_ui::theme::Theme::light());
        // Draws one frame and gives back a copy of it, as the lambda's return type drops the
        // reference. Each screen can then still be checked after later frames.
        auto shot = [&](std::string_view name) {
            gui::FullOutput const& out = w.frame();
            // The picture is drawn only when a folder was named, so an ordinary run writes no
            // files.
            if (char const* shots = std::getenv("WENDLE_SHOTS")) {
                auto image = w.headless.render(w.app->theme().bg);
                (void)gui::png::write(
                    fs::path(shots) / fmt::format("panel_{}_{}.png", name, dark ? "dark" : "light"), image);
            }
            return out;
        };

        w.app->toggle_panel("links");
        w.frame();
        gui::FullOutput const none = shot("no_note");
        EXPECT_TRUE(painted(none, "No note open"));
        EXPECT_TRUE(painted(none, "Open a note to see what links to it, and where it links."));

        w.show("Plan.md", "links");
        w.until_read();
        gui::FullOutput const links = shot("links");
        for (char const* text : { "LINKED MENTIONS", "UNLINKED MENTIONS", "OUTGOING LINKS", "Linker", "Banana" })
            EXPECT_TRUE(painted(links, text)) << text;

        w.show("Guide.md", "outline");
        wendle_core::document::Document& guide = w.doc("Guide.md");
        guide.set_selection(wendle_core::document::Selection::caret(guide.text().line_start(7)));
        w.frame();
        gui::FullOutput const outline = shot("outline");
        for (char const* text : { "Getting started", "A first note", "Sharing" })
            EXPECT_TRUE(painted(outline, text)) << text;

        for (auto [kind, title, text] :
            { std::tuple { wendle_ui::notices::Kind::Success, "Saved", "All notes written." },
                std::tuple { wendle_ui::notices::Kind::Warning, "Sync paused", "The server didn't answer." },
                std::tuple { wendle_ui::notices::Kind::Error, "Vault not saved", "The disk is full." } }) {
            wendle_ui::notices::Notice notice;
            notice.kind = kind;
            notice.title = title;
            notice.text = text;
            // Five seconds on screen. The 14 frames below take half a second each, seven in all,
            // so the notices have run out by the time the panel is looked at.
            notice.life = std::chrono::seconds(5);
            w.app->notices()->notifier().notify(std::move(notice));
        }
        // The outline is shown at this point, so this switches the column over to the
        // notifications.
        w.app->toggle_panel("notices");
        // Past their time on screen: the panel keeps them.
        for (int i = 0; i < 14; ++i)
            w.frame();
        gui::FullOutput const notices = shot("notices");
        for (char const* text : { "Saved", "Sync paused", "Vault not saved" })
            EXPECT_TRUE(painted(notices, text)) << text;
    }
}

} // namespace panels_tests
