/*
 * Checks the editor through its own members and, where a behaviour belongs to a whole frame,
 * through `Screen`, which feeds events to `show` on a headless screen. Tests that need the
 * keyboard focus click first through `focus`, then set the state by hand and run one more frame.
 * Two counts carry much of the checking: the document's edit count, which `parsed_edit` is
 * compared with to tell whether the kept parse is current, and `parse_count`, which shows when the
 * document had to parse for itself. The test supplies the time of a frame, so pauses are exact and
 * nothing has to wait.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "gui/accessibility.hpp"
#include "gui/interact.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"

namespace wendle_editor {
namespace editor_tests {

    using testing::editor_on;
    using testing::key;
    using testing::moved;
    using testing::press;
    using testing::Screen;
    using wendle_core::document::Selection;

    TEST(Editor, StartsWithItsDefaultsAndParsesTheWholeNoteOnTheFirstFrame)
    {
        Editor e = editor_on("# Title\nOne\nTwo\n");
        EXPECT_EQ(e.view_height, 600.0f);
        EXPECT_EQ(e.pad, 16.0f);
        EXPECT_TRUE(e.live_preview);
        // Before any scroll the time since the last one comes out infinite, whatever the clock
        // says, so a new editor does not look as if it had just been scrolled.
        EXPECT_TRUE(std::isinf(e.last_scroll) && e.last_scroll < 0.0);
        // Subtracting it stays a number in double: no cast of −∞ anywhere.
        EXPECT_TRUE(std::isinf(1.0 - e.last_scroll));
        EXPECT_EQ(e.top_line, 0u);
        EXPECT_FALSE(e.focused);
        // Having no value is different from any edit count, so a note that was never parsed cannot
        // pass for one whose parse is current.
        EXPECT_FALSE(e.parsed_edit);
        EXPECT_TRUE(e.lines.empty());

        Screen s;
        s.run(e);
        EXPECT_EQ(e.parsed_edit, e.document.edits());
        EXPECT_EQ(e.lines.size(), e.line_count());
        EXPECT_EQ(e.lines[0].kind, wendle_core::markdown::LineKind::Heading);
        // The default of 600 has given way to the height of the screen's rect.
        EXPECT_EQ(e.view_height, 800.0f);
        EXPECT_FALSE(e.visible.empty());
    }

    TEST(Editor, TextColumnFollowsWidthCardAndCodeGutter)
    {
        struct Case {
            char const* name;
            float width;
            float font_size;
            bool card;
            // Has a value for a code file, whose column starts after the line numbers. At 16 pt
            // the left edge is 27 plus 8 a digit, with room for at least three digits: 27 + 24 =
            // 51 for 5 lines and 27 + 40 = 67 for 12,345.
            std::optional<std::size_t> code_lines;
            float left;
            float column;
            float margin;
            float strip;
            float pad;
        };
        // At 1280 the 740 column is centred: (1280 - 740) / 2 = 270. At 150, margins of 40 would
        // leave 70, so the width is held at 120 and starts at 15. At 100 not even 120 fits, and
        // insets of 14 leave 72. A card 20 wide has nothing left after two insets and keeps 1,
        // centred at 9.5 and rounded to 10.
        Case const cases[] = {
            { "desktop", 1280, 16, false, std::nullopt, 270, 740, 40, 12, 16 },
            { "narrow window keeps 120", 150, 16, false, std::nullopt, 15, 120, 40, 12, 16 },
            { "a pane narrower still: the column within it", 100, 16, false, std::nullopt, 14, 72, 40, 12, 16 },
            { "card at 16 pt", 300, 16, true, std::nullopt, 14, 272, 14, 0, 10 },
            { "tiny card keeps 1", 20, 16, true, std::nullopt, 10, 1, 14, 0, 10 },
            { "code, 5 lines: three digits", 1280, 16, false, 5, 51, 1280 - 20 - 12 - 51, 40, 12, 16 },
            { "code, 12,345 lines", 1280, 16, false, 12345, 67, 1280 - 20 - 12 - 67, 40, 12, 16 },
        };
        for (Case const& c : cases) {
            TextColumn const t
                = text_column(gui::Rect { { 0, 0 }, { c.width, 500 } }, c.font_size, 740, c.card, c.code_lines);
            EXPECT_EQ(t.left, c.left) << c.name;
            EXPECT_EQ(t.width, c.column) << c.name;
            EXPECT_FLOAT_EQ(t.margin, c.margin) << c.name;
            EXPECT_EQ(t.strip, c.strip) << c.name;
            EXPECT_FLOAT_EQ(t.pad, c.pad) << c.name;
        }
        // With the minimap on, the column keeps clear of its strip: a wide
        // window leaves it where it is; a narrow one moves it left, then
        // narrows it; a code file's column stays by its line numbers.
        struct Mapped {
            float width;
            std::optional<std::size_t> code_lines;
            float left;
            float column;
        };
        // The column has to end 116 short of the right edge. At 900 it would be centred at 80 and
        // end at 820, but the limit is 784, so it moves left to 44 and keeps its 740. At 500 the
        // limit is 384: the left edge stops at 20 and the width drops to 364. The code file stays
        // at 51 and gets 784 - 51 = 733.
        Mapped const mapped[] = {
            { 1280, std::nullopt, 270, 740 },
            { 900, std::nullopt, 44, 740 },
            { 500, std::nullopt, 20, 364 },
            { 900, 5, 51, 733 },
        };
        for (Mapped const& m : mapped) {
            gui::Rect const rect { { 0, 0 }, { m.width, 500 } };
            TextColumn const t = text_column(rect, 16, 740, false, m.code_lines, true);
            EXPECT_EQ(t.left, m.left) << m.width;
            EXPECT_EQ(t.width, m.column) << m.width;
            EXPECT_LE(t.left + t.width, m.width - 12 - MINIMAP_STRIP) << m.width;
            EXPECT_EQ(text_column(rect, 16, 740, true, m.code_lines, true).width,
                text_column(rect, 16, 740, true, m.code_lines).width)
                << "a card has no minimap";
        }
        // A card's insets scale with the text: 14k.
        TextColumn const big = text_column(gui::Rect { { 0, 0 }, { 400, 400 } }, 24, 740, true, std::nullopt);
        EXPECT_FLOAT_EQ(big.margin, 21.0f);
        EXPECT_FLOAT_EQ(big.top_inset, 21.0f);
        // The scale is 24 / 16 = 1.5, which takes the insets from 14 to 21. The pad does not
        // follow that factor: it is 10 for a card at 16 pt and 16 here, not 15.
        EXPECT_FLOAT_EQ(big.pad, 16.0f);
        EXPECT_FLOAT_EQ(big.scale, 1.5f);
    }

    TEST(Editor, MacrosJoinAndAreRebuiltOnlyWhenASourceChanges)
    {
        // A line break goes in just when both sides have text, so an empty source leaves no blank
        // line at either end.
        EXPECT_EQ(joined_macros("A", ""), "A");
        EXPECT_EQ(joined_macros("", "A"), "A");
        EXPECT_EQ(joined_macros("A", "B"), "A\nB");
        EXPECT_EQ(joined_macros("", ""), "");

        Editor e = editor_on("text");
        Screen s;
        s.global_macros = "A";
        s.run(e);
        EXPECT_EQ(*e.macros, "A");
        // Kept to compare pointers, not wording: a frame with unchanged sources must hand on the
        // very same text object, and a changed source must bring a new one.
        auto const built = e.macros;
        s.run(e);
        EXPECT_EQ(e.macros, built) << "unchanged sources keep the same text";
        e.note_macros = "B";
        s.run(e);
        EXPECT_EQ(*e.macros, "A\nB");
        EXPECT_NE(e.macros, built);
    }

    TEST(Editor, PressingInsideAnOpenMenuKeepsTheFocus)
    {
        // The editor takes the left half; the menu's popup lies right of it.
        gui::Rect const menu { { 800, 100 }, { 1000, 300 } };
        // Both rounds store the menu's rect and press at the same point, outside the editor's own
        // 640 wide half. The round without a menu shows that a remembered rect alone does not keep
        // the focus.
        for (bool open : { true, false }) {
            Editor e = editor_on("Some text\n");
            Screen s(gui::Rect { { 0, 0 }, { 640, 800 } });
            s.focus(e, { 100, 100 }, 0.1);
            ASSERT_TRUE(e.focused);
            // Typed, so the menu has a slash and a query to stay open on.
            if (open)
                s.run(e, { gui::input::TextEvent { "/" } }, 0.15);
            ASSERT_EQ(e.slash_menu.has_value(), open);
            // The callback runs after the editor in the same pass, so the rect is there for the
            // editor to find from the next frame on, in time for the press at 0.3.
            s.run(e, {}, 0.2,
                [&](gui::Context& ctx) { gui::memory_of(ctx).insert_temp(menu_id(e.id, "slash-menu"), menu); });
            s.run(e, { moved({ 900, 200 }), press({ 900, 200 }) }, 0.3);
            s.run(e, { press({ 900, 200 }, false) }, 0.4);
            // Two quiet frames follow the release, so that a change of focus that takes a frame to
            // settle is in before the check.
            s.run(e, {}, 0.5);
            s.run(e, {}, 0.6);
            EXPECT_EQ(e.focused, open) << (open ? "menu open" : "no menu");
        }
    }

    // A table left stale by typing waits while typing goes on and is put back
    // in shape on anything else, or once typing paused for a second.
    TEST(Editor, StaleTableWaitsForTypingToPause)
    {
        gui::Pos2 const inside { 300, 100 };
        struct Case {
            char const* name;
            std::vector<gui::Event> events;
            double at;
            bool kept;
        };
        // The pause is counted from the last event before the frame. That is why text typed at 1.2
        // does not make the table wait: the second had already passed when it came. Shift+Enter
        // counts as typing, a plain Enter does not, and a key going up is ignored where the same
        // key going down ends the wait.
        std::vector<Case> const cases = {
            { "text", { gui::input::TextEvent { "x" } }, 0.5, true },
            { "Backspace", { key(gui::Key::Backspace) }, 0.5, true },
            { "Delete", { key(gui::Key::Delete) }, 0.5, true },
            { "Shift+Enter", { key(gui::Key::Enter, true) }, 0.5, true },
            { "a key released", { key(gui::Key::ArrowLeft, false, false) }, 0.5, true },
            { "pointer and wheel", { moved({ 310, 120 }), gui::input::MouseWheelEvent { {}, { 0, 1 }, {} } }, 0.5,
                true },
            { "idle within a second", {}, 0.9, true },
            { "Enter", { key(gui::Key::Enter) }, 0.5, false },
            { "an arrow", { key(gui::Key::ArrowLeft) }, 0.5, false },
            { "a primary press", { press(inside) }, 0.5, false },
            { "idle after a second", {}, 1.2, false },
            { "typing after a second", { gui::input::TextEvent { "x" } }, 1.2, false },
        };
        for (Case const& c : cases) {
            Editor e = editor_on("note\n| a | b |\n| --- | --- |\n| 1 | 2 |\n");
            Screen s;
            s.focus(e, inside, 0.0);
            ASSERT_TRUE(e.focused) << c.name;
            // The click was the last input; the clock counts from it.
            ASSERT_NEAR(e.last_event, -0.01, 1e-9);
            // Moves the click from -0.01 to 0, so that the `at` of a case is the length of the
            // pause itself.
            e.last_event = 0.0;
            // Typed outside the table, so no write of the table clears its mark.
            e.document.set_selection(wendle_core::document::Selection::caret(0));
            e.stale_table = 1;
            // A steady caret, so the only repaint asked for is the table's:
            // every handled event restarts the blink.
            s.caret_blink = false;
            gui::FullOutput const& out = s.run(e, c.events, c.at);
            EXPECT_EQ(e.stale_table.has_value(), c.kept) << c.name;
            if (c.kept) {
                // The delay is the same in every kept case, also for the idle frame at 0.9: it is
                // a fixed wait a little longer than the second, not the time that remains of it.
                EXPECT_NEAR(out.repaint_delay, 1.05, 1e-9) << c.name;
            }
        }
        // Unfocused, nothing waits.
        Editor e = editor_on("| a |\n");
        Screen s;
        s.run(e, {}, 0.0);
        e.stale_table = 0;
        // Only 0.2 s have passed and the event is text, which would make the table wait in a
        // focused editor. The missing focus is what ends the wait here.
        s.run(e, { gui::input::TextEvent { "x" } }, 0.2);
        EXPECT_FALSE(e.stale_table);
    }

    // Enter and Backspace read the line kinds of the frame's own parse; a
    // second smart key in the same frame, after an edit, parses for itself.
    TEST(Editor, EnterAndBackspaceReadTheFramesParse)
    {
        struct Case {
            char const* name;
            std::size_t caret;
            std::vector<gui::Event> events;
            char const* text;
            std::uint64_t parses;
        };
        // Position 6 is the end of "- item", 2 lies just after its marker and 15 is the end of
        // "code". The first Enter starts a new item; the second finds that item empty and ends the
        // list. The first one changed the text, so the second needs a parse of its own, the 1 in
        // that case. In the fence Enter adds a bare line break.
        std::vector<Case> const cases = {
            { "Enter", 6, { key(gui::Key::Enter) }, "- item\n- \n```\ncode\n", 0 },
            { "Enter twice", 6, { key(gui::Key::Enter), key(gui::Key::Enter) }, "- item\n\n```\ncode\n", 1 },
            { "Backspace after a marker", 2, { key(gui::Key::Backspace) }, "item\n```\ncode\n", 0 },
            { "Enter in the fence", 15, { key(gui::Key::Enter) }, "- item\n```\ncode\n\n", 0 },
        };
        for (Case const& c : cases) {
            Editor e = editor_on("- item\n```\ncode\n");
            Screen s;
            s.focus(e, { 100, 100 }, 0.0);
            ASSERT_TRUE(e.focused) << c.name;
            e.document.set_selection(wendle_core::document::Selection::caret(c.caret));
            s.run(e, c.events, 0.5);
            EXPECT_EQ(e.document.text().to_string(), c.text) << c.name;
            // Counts the parses the document makes for itself, not the editor's parse for the
            // frame, so 0 means the key was answered from the frame's parse.
            EXPECT_EQ(e.document.parse_count(), c.parses) << c.name;
        }
    }

    // Between frames the document answers what it is asked of its lines
    // (the formatting bar's state of a selection across lines, Ctrl+B and a
    // colour over them, a command's lines) from the editor's parse while it
    // is current, as a parse of its own would, and parses nothing.
    TEST(Editor, TheDocumentReadsTheEditorsParseBetweenFrames)
    {
        using wendle_core::document::Document;
        using wendle_core::document::Selection;
        // Bold text that runs over a line break and markers inside a code block are where answers
        // given without a parse of the lines could go wrong. The text is ASCII, so `text.size()`
        // below is also its length in chars.
        std::string const text = "**one\ntwo** three\n```\ncode **x**\n```\nfour\n";
        Editor e = editor_on(text);
        Screen s;
        s.run(e, {}, 0.0);
        // Has no editor whose parse it could read, so it works out its answers by itself and
        // serves as the measure for the editor's document.
        Document alone(text);
        Selection const across = Selection::range(2, text.size() - 2);
        for (Document* doc : { &e.document, &alone })
            doc->set_selection(across);
        EXPECT_EQ(e.document.is_wrapped("**"), alone.is_wrapped("**"));
        EXPECT_EQ(e.document.is_wrapped("=="), alone.is_wrapped("=="));
        EXPECT_EQ(e.document.command_lines().size(), alone.command_lines().size());
        for (Document* doc : { &e.document, &alone })
            doc->set_text_color("red");
        EXPECT_EQ(e.document.text().to_string(), alone.text().to_string());
        // Still 0 after the colouring, which is itself an edit: the lines were read from the
        // editor's parse before the text changed.
        EXPECT_EQ(e.document.parse_count(), 0u);
        // The edit ended the loan: a question before the next frame parses.
        e.document.set_selection(across);
        (void)e.document.is_wrapped("*");
        EXPECT_EQ(e.document.parse_count(), 1u);
        // The frame parses the changed text, so the two calls that follow are answered from the
        // editor again and the count stays at 1. `toggle_wrap` comes last because its edit makes
        // that parse out of date.
        s.run(e, {}, 0.1);
        e.document.set_selection(Selection::range(1, e.document.len_chars() - 1));
        (void)e.document.is_wrapped("~~");
        e.document.toggle_wrap("**");
        EXPECT_EQ(e.document.parse_count(), 1u);
    }

    TEST(Editor, OnlyRealInputMovesTheLastEventTime)
    {
        Editor e = editor_on("text");
        Screen s;
        s.run(e, { gui::input::TextEvent { "x" } }, 1.0);
        EXPECT_EQ(e.last_event, 1.0);
        gui::accessibility::ActionRequest const focus { gui::accessibility::ActionRequest::Kind::Focus, { e.id },
            std::nullopt };
        // A focus request and a screenshot reach the editor as events too, but nobody typed or
        // pointed. Counting them would put off whatever waits for a pause in the input, such as a
        // stale table.
        s.run(e, { focus }, 2.0);
        s.run(e, { gui::input::ScreenshotEvent {} }, 3.0);
        EXPECT_EQ(e.last_event, 1.0);
        s.run(e, { moved({ 5, 5 }) }, 4.0);
        EXPECT_EQ(e.last_event, 4.0);
    }

    // An empty colour span the caret walked away from goes in one undo step;
    // the carets of the frame's start are what is looked at.
    TEST(Editor, EmptyColourSpansLeftBehindAreRemoved)
    {
        std::string const span = "<span style=\"color:red\"></span>";
        // `find` gives 23, the last char of the opening tag. One more lies between the tags, and
        // the 2 chars of "a " make it 26.
        std::size_t const inside = 2 + span.find("></") + 1;
        struct Case {
            char const* name;
            std::string text;
            std::vector<Selection> before;
            std::vector<Selection> after;
            std::string expected;
        };
        // In the nested case the caret stands between the inner tags; once that pair is gone the
        // outer one is empty too, and both go in one step. With two carets the second, at 27, is
        // within the closing tag, and the span must not be cut twice. The front matter offset is 4
        // for the first line plus 1, because "k: " is one char longer than the "a " already
        // counted in `inside`.
        std::vector<Case> const cases = {
            { "moved away", "a " + span + " b", { Selection::caret(inside) }, { Selection::caret(0) }, "a  b" },
            { "still there", "a " + span + " b", { Selection::caret(inside) }, { Selection::caret(inside) },
                "a " + span + " b" },
            { "a span with text stays", "a <span style=\"color:red\">x</span> b", { Selection::caret(inside) },
                { Selection::caret(0) }, "a <span style=\"color:red\">x</span> b" },
            { "nested empty spans go together",
                "a <span style=\"color:red\"><span style=\"color:blue\"></span></span> b",
                { Selection::caret(2 + std::string("<span style=\"color:red\"><span style=\"color:blue\">").size()) },
                { Selection::caret(0) }, "a  b" },
            { "two carets in one span, removed once", "a " + span + " b",
                { Selection::caret(inside), Selection::caret(inside + 1) }, { Selection::caret(0) }, "a  b" },
            { "a code line is left alone", "```\na " + span + "\n```\n", { Selection::caret(4 + inside) },
                { Selection::caret(0) }, "```\na " + span + "\n```\n" },
            { "front matter is left alone", "---\nk: " + span + "\n---\n", { Selection::caret(4 + 1 + inside) },
                { Selection::caret(0) }, "---\nk: " + span + "\n---\n" },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.text);
            e.refresh_blocks(nullptr);
            e.document.set_selections(c.before);
            std::vector<Selection> const before = e.document.selections();
            // Taken together with the selections before the carets move. Moving a caret is not an
            // edit, so the count still matches when `drop_color_left_empty` looks at it.
            std::uint64_t const edits = e.document.edits();
            e.document.set_selections(c.after);
            e.drop_color_left_empty(before, edits);
            EXPECT_EQ(e.document.text().to_string(), c.expected) << c.name;
            if (c.expected != c.text) {
                EXPECT_EQ(e.document.undo_entries().size(), 1u) << c.name;
                EXPECT_TRUE(e.document.undo());
                EXPECT_EQ(e.document.text().to_string(), c.text) << c.name;
            }
        }
        // Typing inside it is an edit: the span the caret left stays.
        Editor e = editor_on("a " + span + " b", inside);
        std::vector<Selection> const before = e.document.selections();
        std::uint64_t const edits = e.document.edits();
        // Raises the edit count above the `edits` passed below, which tells the call that the
        // frame did more than move a caret.
        e.document.insert("x");
        e.document.set_selection(Selection::caret(0));
        e.drop_color_left_empty(before, edits);
        EXPECT_NE(e.document.text().to_string().find("x</span>"), std::string::npos);
    }

    TEST(Editor, PeersAreReplacedAndCodeModeForgetsTheParse)
    {
        Editor e = editor_on("x = 1\n");
        // `set_peers` takes the complete list: peers from an earlier call that are not in the new
        // one are gone, and nothing is merged.
        e.set_peers({ Peer { .name = "Ada" }, Peer { .name = "Bo" } });
        e.set_peers({ Peer { .name = "Cy" } });
        ASSERT_EQ(e.peers.size(), 1u);
        EXPECT_EQ(e.peers[0].name, "Cy");

        e.refresh_blocks(nullptr);
        ASSERT_TRUE(e.parsed_edit);
        // Clearing `parsed_edit` is how a change of language forces a new parse. The text has not
        // changed, so its edit count alone would let the old line records pass as current.
        e.set_code(std::nullopt);
        EXPECT_TRUE(e.parsed_edit) << "the same language changes nothing";
        e.set_code("python");
        EXPECT_EQ(e.code_lang, "python");
        EXPECT_FALSE(e.parsed_edit);
        // Parses again so that `parsed_edit` has a value to lose; without this the last check
        // could not show that naming the same language keeps the parse.
        e.refresh_blocks(nullptr);
        e.set_code("python");
        EXPECT_TRUE(e.parsed_edit);
    }

} // namespace editor_tests
} // namespace wendle_editor
