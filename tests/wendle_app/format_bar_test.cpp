// The formatting bar over a note: what it reads at the caret, how it fades,
// and what its clicks do to the note of their group.

#include <gtest/gtest.h>

#include <limits>

#include "gui/headless.hpp"
#include "opened.hpp"
#include "rope/rope.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/format_bar.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/markdown/table.hpp"
#include "wendle_editor/editor.hpp"

namespace format_bar_tests {

using namespace wendle_app::app;
using wendle_core::document::AlignBlock;
using wendle_core::document::AlignMemo;
using wendle_core::document::Document;
using wendle_core::document::Selection;
using wendle_ui::settings::FormattingBar;
using Size = std::optional<std::pair<std::size_t, std::size_t>>;

// Each side is a plain decimal count with at most one leading plus, joined by a single lowercase x
// with no spaces around. The limit is inclusive: 1000 parses and 1001 is refused.
// 99999999999999999999 doesn't fit in 64 unsigned bits, so it has to be refused, not wrapped to a
// small count.
TEST(FormatBar, TableSizesAreTwoPlainCounts)
{
    struct Case {
        std::string_view text;
        Size want;
    };
    Case const cases[] = {
        { "3x4", std::pair<std::size_t, std::size_t> { 3, 4 } },
        { "+3x4", std::pair<std::size_t, std::size_t> { 3, 4 } },
        { "3x+4", std::pair<std::size_t, std::size_t> { 3, 4 } },
        { "1x1", std::pair<std::size_t, std::size_t> { 1, 1 } },
        { "1000x1000", std::pair<std::size_t, std::size_t> { 1000, 1000 } },
        { "3x", std::nullopt },
        { "x4", std::nullopt },
        { "-3x4", std::nullopt },
        { "3x-4", std::nullopt },
        { "3x4x5", std::nullopt },
        { "3 x4", std::nullopt },
        { "3x4 ", std::nullopt },
        { "+x4", std::nullopt },
        { "++3x4", std::nullopt },
        { "3X4", std::nullopt },
        { "34", std::nullopt },
        { "", std::nullopt },
        { "0x3a", std::nullopt },
        // Too large to be a table anyone asked for, and past any counter.
        { "1001x2", std::nullopt },
        { "10000000000000000000x2", std::nullopt },
        { "2x99999999999999999999", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(table_size(c.text), c.want) << c.text;
}

TEST(FormatBar, ANewTableGoesOnALineOfItsOwn)
{
    std::string const table = wendle_core::markdown::table::blank(3, 4);
    // The last argument says whether the caret's line is blank before the caret. If it isn't, the
    // text gets a leading newline so that the table starts a line. The returned caret is an offset
    // into the inserted text: 2 is past the pipe and one space, and the extra newline makes it 3.
    TableInsert const on_blank = table_insert(3, 4, true);
    EXPECT_EQ(on_blank.text, table + "\n");
    EXPECT_EQ(on_blank.caret, 2u);
    TableInsert const mid_line = table_insert(3, 4, false);
    EXPECT_EQ(mid_line.text, "\n" + table + "\n");
    EXPECT_EQ(mid_line.caret, 3u);
    EXPECT_TRUE(table.starts_with("|     |")) << "the caret lands inside the first cell";

    struct Case {
        std::string_view text;
        std::size_t at;
        bool blank;
    };
    // Only the part of the line before the offset counts, so "abc\n  x" is blank at 6, just before
    // the x, and not at 7. In the last case 4 characters reach past the second "é", while 4 bytes
    // would stop before it and wrongly give blank.
    Case const cases[] = {
        { "", 0, true },
        { "abc\n", 4, true },
        { "abc\n  \t", 7, true },
        { "abc\n  x", 7, false },
        { "abc\n  x", 6, true },
        { "ab", 1, false },
        // Characters, not bytes: "é" is two bytes but one step.
        { "é\n ", 3, true },
        { "é\n é", 4, false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(blank_before(rope::Rope(c.text), c.at), c.blank) << c.text << " at " << c.at;
}

TEST(FormatBar, FadeTargets)
{
    struct Case {
        FormattingBar mode;
        double now;
        float want;
    };
    // The last edit was at 10 s.
    Case const cases[] = {
        { FormattingBar::Never, 100.0, 0.0f },
        { FormattingBar::Always, 10.0, 1.0f },
        { FormattingBar::WhileIdle, 10.0, 0.0f },
        { FormattingBar::WhileIdle, 10.3, 0.0f },
        { FormattingBar::WhileIdle, 10.35, 0.0f },
        { FormattingBar::WhileIdle, 10.36, 1.0f },
    };
    // The target is exactly 0 or 1, so the floats are compared without a tolerance; the gradual
    // fade between them is not part of this value. While idle, 0.35 s after the edit still gives 0
    // and 0.36 s gives 1.
    for (Case const& c : cases)
        EXPECT_EQ(bar_target(c.mode, c.now, 10.0), c.want) << static_cast<int>(c.mode) << " " << c.now;
}

TEST(FormatBar, AlignmentIsLookedUpOnlyForANewEditOrLine)
{
    // The memo is keyed by both numbers passed with it. Repeating a pair must answer from the
    // memo, and a change in either one must run the finder again.
    AlignMemo memo;
    int calls = 0;
    std::optional<AlignBlock> found = AlignBlock { .open = 0, .close = 4, .align = 2 };
    // It captures by reference, so changing found below changes what the next real lookup returns,
    // and calls tells a remembered answer from a fresh one.
    auto find = [&](std::size_t) {
        ++calls;
        return found;
    };
    EXPECT_EQ(cached_alignment(memo, 0, 1, find), 2);
    EXPECT_EQ(cached_alignment(memo, 0, 1, find), 2);
    EXPECT_EQ(calls, 1);
    // Cleared together with the new key: an answer of 2 on the next line would mean the old entry
    // was used for it.
    found.reset();
    EXPECT_EQ(cached_alignment(memo, 0, 2, find), 0) << "no block is the default alignment";
    EXPECT_EQ(cached_alignment(memo, 0, 2, find), 0);
    EXPECT_EQ(calls, 2) << "an unaligned line is remembered too";
    found = AlignBlock { .open = 0, .close = 4, .align = 3 };
    // Only the first number differs from the call before, which shows that it is part of the key
    // on its own.
    EXPECT_EQ(cached_alignment(memo, 1, 2, find), 3);
    EXPECT_EQ(calls, 3);
}

TEST(FormatBar, ReadsTheFormattingAtThePrimarySelection)
{
    // anchor and head are character offsets into text, chosen to fall inside the styled words. In
    // "*a* ~~b~~ ==c== `d`" the offsets 1, 6, 12 and 17 sit just before a, b, c and d.
    struct Case {
        std::string_view name;
        std::string_view text;
        std::size_t anchor;
        std::size_t head;
        std::function<bool(wendle_ui::toolbar::Formatting const&)> check;
    };
    using F = wendle_ui::toolbar::Formatting;
    Case const cases[] = {
        { "bold heading", "## a **bold** word\n", 9, 9,
            [](F const& f) { return f.heading == 2 && f.bold && !f.italic && !f.quote; } },
        { "italic, strike, highlight, code", "*a* ~~b~~ ==c== `d`\n", 1, 1,
            [](F const& f) { return f.italic && !f.bold && !f.code; } },
        { "strike", "*a* ~~b~~ ==c== `d`\n", 6, 6, [](F const& f) { return f.strikethrough && !f.italic; } },
        { "highlight", "*a* ~~b~~ ==c== `d`\n", 12, 12, [](F const& f) { return f.highlight; } },
        { "code", "*a* ~~b~~ ==c== `d`\n", 17, 17, [](F const& f) { return f.code; } },
        { "quote", "> said\n", 3, 3, [](F const& f) { return f.quote && !f.bullets; } },
        { "bullet", "- item\n", 3, 3, [](F const& f) { return f.bullets && !f.numbers && !f.task; } },
        { "numbered", "1. item\n", 4, 4, [](F const& f) { return f.numbers && !f.bullets; } },
        { "open task", "- [ ] todo\n", 7, 7, [](F const& f) { return f.task; } },
        { "done task", "- [x] done\n", 7, 7, [](F const& f) { return f.task; } },
        { "colour", "<span style=\"color: red\">red</span>\n", 27, 27,
            [](F const& f) { return f.color == std::optional<std::string>("red"); } },
        { "plain", "plain\n", 2, 2,
            [](F const& f) {
                // can_undo and can_redo are false here because a document built from text starts
                // with no edits to take back.
                return !f.heading && !f.color && !f.bold && !f.can_undo && !f.can_redo && f.align == 0;
            } },
    };
    for (Case const& c : cases) {
        // A fresh document for each case keeps selections and undo history from carrying over to
        // the next one.
        Document doc(c.text);
        doc.set_selections({ Selection::range(c.anchor, c.head) });
        EXPECT_TRUE(c.check(formatting_at(doc, true))) << c.name;
    }
}

TEST(FormatBar, UndoRedoSourceAndAlignmentFollowTheNote)
{
    Document doc("one\n");
    doc.set_selections({ Selection::caret(3) });
    // The source flag is the opposite of the second argument: true gives a bar that reports no
    // source view, false one that does.
    EXPECT_FALSE(formatting_at(doc, true).source);
    EXPECT_TRUE(formatting_at(doc, false).source);
    doc.insert("!");
    auto f = formatting_at(doc, true);
    EXPECT_TRUE(f.can_undo);
    EXPECT_FALSE(f.can_redo);
    // The insert was the only edit, so one undo empties the undo side and fills the redo side.
    ASSERT_TRUE(doc.undo());
    f = formatting_at(doc, true);
    EXPECT_FALSE(f.can_undo);
    EXPECT_TRUE(f.can_redo);

    doc.set_selections({ Selection::range(0, 3) });
    doc.toggle_align(2);
    // The caret's line is that of the selection's smaller end, whichever way it runs.
    auto const& sel = doc.selections()[doc.primary()];
    // Swaps the ends so that the head comes before the anchor. The offsets are read back from the
    // selection, not written as 0 and 3, because aligning may have added text around the line.
    doc.set_selections({ Selection::range(sel.end(), sel.start()) });
    EXPECT_EQ(formatting_at(doc, true).align, 2) << doc.text().to_string();
}

// Two notes in a headless window, drawn at frame times the test sets.
struct Bars : wendle_test::Opened {
    // Time in seconds, as given to each frame. It moves only in frame(), so fades and idle delays
    // depend on the steps a test picks and not on the machine's speed.
    double clock = 1.0;

    Bars()
        : Opened({ { "a.md", "first\n\nlast words\n" }, { "b.md", "other\n" } })
    {
        // node() searches the accessibility tree and finds nothing when a frame has none, which a
        // check that a control is gone could not tell from a hidden control.
        gui::set_accessibility(headless.ctx(), true);
    }

    // Advances the clock by step, then draws one frame with the events. The default half second is
    // longer than the 0.35 s idle delay and the 0.12 s fade, so tests about timing pass smaller
    // steps.
    void frame(std::vector<gui::input::Event> events = {}, double step = 0.5)
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += step;
        raw.time = clock;
        // The app sees the raw input before the toolkit does, and may change it through the
        // reference. This has to come before run, which takes raw by move.
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    // Centre of the first control with this role and exact label in the last frame drawn. Draw a
    // frame after a change before asking, or the answer describes the old screen.
    std::optional<gui::Pos2> node(gui::accessibility::Role role, std::string_view label)
    {
        auto const& tree = headless.output().accessibility;
        if (!tree)
            return std::nullopt;
        for (auto const& n : tree->nodes)
            if (n.role == role && n.label == label)
                return n.bounds.center();
        return std::nullopt;
    }
    // Move, press and release each get a frame of their own, and a last empty frame draws what the
    // release changed. A click therefore takes four frames, 2 s on the test's clock.
    void click(gui::Pos2 at)
    {
        using namespace gui::input;
        frame({ PointerMovedEvent { at } });
        frame({ PointerButtonEvent { at, PointerButton::Primary, true, {} } });
        frame({ PointerButtonEvent { at, PointerButton::Primary, false, {} } });
        frame();
    }
    // The note must already be open, since the tab is used without a check.
    Document& doc(std::string const& name) { return tab(name)->editor->document; }
};

TEST(FormatBar, AClickWorksOnTheNoteOfItsGroup)
{
    Bars w;
    std::uint64_t const a = w.open("a.md");
    std::uint64_t const b = w.open("b.md");
    wendle_app::groups::GroupId const left = w.app->tabs().groups.focused().id;
    w.app->split_at(left, wendle_app::groups::Side::Right, b);
    // The split leaves the focus in the new right group, so the click below has to move it back to
    // the left one.
    ASSERT_NE(w.app->tabs().groups.focused().id, left);
    w.frame();
    ASSERT_EQ(w.app->placed().size(), 2u);
    EXPECT_EQ(w.app->placed()[0].tools.height(), 36.0f);

    // "first" selected in the unfocused left group's note.
    w.doc("a.md").set_selections({ Selection::range(0, 5) });
    // The tool's id carries its value after the colon. The group passed in decides which note is
    // changed, whichever group has the focus.
    w.app->tool_clicked(w.headless.ctx(), left, "text-color:#aabbcc");
    EXPECT_EQ(w.app->tabs().groups.focus(), left);
    EXPECT_EQ(w.app->front_tab()->id, a);
    EXPECT_TRUE(w.app->focus_editor_asked());
    EXPECT_EQ(w.doc("a.md").text_color(), std::optional<std::string>("#aabbcc"));
    EXPECT_EQ(w.doc("b.md").text().to_string(), "other\n");

    // Sizes that are not two counts change nothing and say nothing.
    std::string const before = w.doc("a.md").text().to_string();
    for (std::string_view bad : { "3x", "x4", "-3x4", "3x4x5", "3 x4", "+x4", "99999999999999999999x2", "" }) {
        w.app->tool_clicked(w.headless.ctx(), left, std::string(NEW_TABLE_ID) + std::string(bad));
        EXPECT_EQ(w.doc("a.md").text().to_string(), before) << bad;
        EXPECT_FALSE(w.app->toast()) << bad;
    }

    std::string const table = wendle_core::markdown::table::blank(3, 4);
    struct Case {
        std::string_view name;
        std::size_t caret;
        std::string_view size;
        std::string want;
        std::size_t caret_after;
    };
    std::string const text = w.doc("a.md").text().to_string();
    // The empty line, and the middle of "last words"; the text is ASCII, so
    // bytes count as characters.
    std::size_t const empty = text.find("\n\n") + 1;
    std::size_t const mid = text.find("last") + 2;
    // The order matters: both offsets were taken from the same text, and the cases run on one
    // note. Inserting at mid first leaves the earlier empty offset valid; the other way round, mid
    // would be stale.
    Case const cases[] = {
        { "mid-line", mid, "+3x4", "\n" + table + "\n", mid + 3 },
        { "empty line", empty, "3x4", table + "\n", empty + 2 },
    };
    for (Case const& c : cases) {
        Document& doc = w.doc("a.md");
        // Read again for each case, because the second one starts with the first table already in
        // the note.
        std::string const text = doc.text().to_string();
        doc.set_selections({ Selection::caret(c.caret) });
        w.app->tool_clicked(w.headless.ctx(), left, std::string(NEW_TABLE_ID) + std::string(c.size));
        std::string want = text;
        want.insert(c.caret, c.want);
        EXPECT_EQ(doc.text().to_string(), want) << c.name;
        EXPECT_EQ(doc.selections()[doc.primary()].head, c.caret_after) << c.name;
    }
}

TEST(FormatBar, PluginToolsAreToldThePathInTheVaultAndTheSelection)
{
    Bars w;
    std::vector<std::pair<std::optional<std::string>, bool>> told;
    // The maker only records what it is told and returns no item, so it adds nothing to the bar.
    // The path is copied into a string of its own so that it can be compared after the call.
    w.app->registries_mut().tools.register_maker("a.plugin", [&](wendle_ui::toolbar::ToolContext const& c) {
        told.emplace_back(c.path ? std::optional<std::string>(*c.path) : std::nullopt, c.has_selection);
        return std::optional<wendle_ui::toolbar::ToolItem>();
    });
    (void)w.open("a.md");
    w.doc("a.md").set_selections({ Selection::caret(2) });
    w.frame();
    ASSERT_FALSE(told.empty());
    // The last entry is the one from the latest frame. The path is relative to the vault, not the
    // full path on disk.
    EXPECT_EQ(told.back(), (std::pair<std::optional<std::string>, bool> { "a.md", false }));
    // A second caret with a range: some selection is not empty.
    w.doc("a.md").set_selections({ Selection::caret(1), Selection::range(8, 12) });
    w.frame();
    EXPECT_EQ(told.back(), (std::pair<std::optional<std::string>, bool> { "a.md", true }));

    // Any other id is run as a command, which says why it can't be.
    w.app->tool_clicked(w.headless.ctx(), w.app->tabs().groups.focused().id, "no.such");
    ASSERT_TRUE(w.app->toast());
    EXPECT_EQ(w.app->toast()->first, "Unknown command “no.such”");
}

TEST(FormatBar, TheHeadingGridRunsTheHeadingCommand)
{
    using gui::accessibility::Role;
    Bars w;
    (void)w.open("a.md");
    w.doc("a.md").set_selections({ Selection::caret(2) });
    w.frame();
    // The position is kept for both clicks below, which relies on the button staying in place when
    // the grid opens and closes.
    std::optional<gui::Pos2> const heading = w.node(Role::Button, "Heading");
    ASSERT_TRUE(heading);

    // Escape closes the grid with nothing done.
    w.click(*heading);
    ASSERT_TRUE(w.node(Role::RadioButton, "H2"));
    w.frame({ gui::input::KeyEvent { gui::Key::Escape, true, false, {} } });
    w.frame();
    EXPECT_FALSE(w.node(Role::RadioButton, "H2"));
    EXPECT_EQ(w.doc("a.md").text().to_string(), "first\n\nlast words\n");

    w.click(*heading);
    std::optional<gui::Pos2> const h2 = w.node(Role::RadioButton, "H2");
    ASSERT_TRUE(h2);
    w.click(*h2);
    EXPECT_EQ(w.doc("a.md").text().to_string(), "## first\n\nlast words\n");
    EXPECT_FALSE(w.node(Role::RadioButton, "H2"));
}

TEST(FormatBar, WhileIdleTheBarStepsAsideForTyping)
{
    using gui::accessibility::Role;
    Bars w;
    (void)w.open("a.md");
    w.app->settings_mut().formatting_bar = FormattingBar::WhileIdle;
    w.frame();
    // Two frames of half a second give the bar time to be fully shown before the edit.
    w.frame();
    EXPECT_TRUE(w.node(Role::Button, "Bold"));
    w.doc("a.md").insert("x");
    // The frame notices the edit, then the bar fades out over 0.12 s.
    w.frame({}, 0.05);
    w.frame({}, 0.02);
    w.frame({}, 0.13);
    EXPECT_FALSE(w.node(Role::Button, "Bold"));
    EXPECT_EQ(w.app->placed()[0].tools.height(), 36.0f) << "its room stays";
    // Still away 0.3 s after the edit; back in 0.12 s once 0.35 s passed.
    w.frame({}, 0.15);
    EXPECT_FALSE(w.node(Role::Button, "Bold"));
    w.frame({}, 0.1);
    w.frame({}, 0.13);
    EXPECT_TRUE(w.node(Role::Button, "Bold"));
}

} // namespace format_bar_tests
