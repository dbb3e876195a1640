/*
 * Drives the text editor through whole frames on a headless screen and checks what comes out. A
 * fixture owns the strings and the frame runner; each run feeds a list of events into one frame,
 * shows the fields again and keeps their latest output, while caret and focus live in the context
 * between frames under fixed ids. A test first gives the first field the focus with a click, then
 * sends keys, text, clipboard, pointer or composition events and looks at the string, the
 * selection and the platform output. Positions in the text count chars, not bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "gui/text_edit.hpp"

namespace text_edit_tests {

using gui::Context;
using gui::Id;
using gui::Key;
using gui::Pos2;
using gui::Rect;
using gui::input::Event;
using gui::text_edit::Exit;
using gui::text_edit::Output;
using gui::text_edit::Selection;
using gui::text_edit::State;
using gui::text_edit::TextEdit;
using namespace gui_test;

// A family: "👩‍👩‍👧" is five chars and one grapheme.
constexpr char const* FAMILY = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";

Event text(std::string t)
{
    return gui::input::TextEvent { std::move(t) };
}
// Sends the key going down and no release after it; the one release in these tests is written out
// by hand.
Event press(Key k, gui::Modifiers m = {})
{
    return gui::input::KeyEvent { k, true, false, m };
}
gui::Modifiers ctrl()
{
    gui::Modifiers m;
    // Both flags go on together, so a shortcut matches whichever of the two the editor looks at.
    m.ctrl = m.command = true;
    return m;
}
gui::Modifiers shift()
{
    gui::Modifiers m;
    m.shift = true;
    return m;
}
gui::Modifiers ctrl_shift()
{
    gui::Modifiers m = ctrl();
    m.shift = true;
    return m;
}
Event ime(gui::input::ImeKind kind, std::string t = {})
{
    return gui::input::ImeEvent { kind, std::move(t) };
}

// Two editors side by side on a headless screen; the first has the focus
// after `start`.
class Fields {
public:
    // Members are built before this body runs, so frames already has its context here although it
    // is declared further down.
    explicit Fields(bool access = false) { gui::set_accessibility(frames.ctx(), access); }

    Frames frames { { 400, 200 } };
    std::string first;
    std::string second;
    std::string third;
    // These switches are read again in each frame, so a test may set them before start or between
    // two runs.
    bool masked = false;
    bool three = false;
    bool lines = false;
    // Focus and stored selection are found by id, so the ids must stay the same from frame to
    // frame.
    Id first_id = gui::id::make("first");
    Id second_id = gui::id::make("second");
    Id third_id = gui::id::make("third");
    // Overwritten by each frame; a value needed after the next run has to be copied first.
    Output out;
    Output out2;
    Rect const first_rect = Rect::from_min_size({ 10, 10 }, { 150, 24 });
    Rect const second_rect = Rect::from_min_size({ 200, 10 }, { 150, 24 });
    Rect const third_rect = Rect::from_min_size({ 10, 60 }, { 150, 24 });

    gui::FullOutput const& run(std::vector<Event> events = {}, std::optional<double> time = std::nullopt)
    {
        return frames.run(
            std::move(events),
            [&](Context& ctx) {
                gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
                gui::TextFormat format;
                format.font_id.size = 14.0f;
                format.color = gui::Color32::WHITE;
                // The fields are shown in a fixed order, first to third, and Tab walks them in
                // that order. The strings are edited in place, so a test sees the new text as soon
                // as run returns.
                out = TextEdit(first, first_id).format(format).password(masked).multiline(lines).show(ui, first_rect);
                out2 = TextEdit(second, second_id).format(format).show(ui, second_rect);
                if (three)
                    TextEdit(third, third_id).format(format).show(ui, third_rect);
            },
            time);
    }
    void start()
    {
        // An empty frame shows the fields once, so they have a place on the screen before the
        // click arrives in the next one.
        run();
        run(click_at(first_rect.center()));
        // A fatal failure here leaves only this helper, not the test that called it.
        ASSERT_TRUE(gui::has_focus(frames.ctx(), first_id));
    }
    // Reads the state stored in the context, not the last output; value() throws if the field has
    // stored none.
    Selection selection() { return State::load(frames.ctx(), first_id).value().selection; }
    // The text as laid out, which differs from the string while a field is masked or a composition
    // is open.
    std::string shown() { return out.galley->job.text; }
};

TEST(TextEditText, GraphemesWordsAndOneLine)
{
    using namespace gui::text_edit;
    // One char, then five, then one: seven chars but three graphemes. A step from 1 has to land on
    // 6, past the joiners.
    std::string family = std::string("a") + FAMILY + "b";
    EXPECT_EQ(char_count(family), 7u);
    EXPECT_EQ(next_grapheme(family, 1), 6u);
    EXPECT_EQ(prev_grapheme(family, 6), 1u);
    EXPECT_EQ(prev_grapheme(family, 3), 1u) << "from inside a cluster to its start";
    std::string accent = "e\xCC\x81x"; // e, combining acute, x
    EXPECT_EQ(next_grapheme(accent, 0), 2u);
    EXPECT_EQ(prev_grapheme(accent, 2), 0u);
    // The letter takes one byte and the accent two, so char 2, the x, starts at byte 3 of 4.
    EXPECT_EQ(byte_of_char(accent, 2), 3u);
    EXPECT_EQ(byte_of_char(accent, 9), 4u) << "past the end is the size";
    // The literal is split because a hex escape takes in as many hex digits as follow, and b is
    // one.
    std::string damaged = "a\xFF\xFE"
                          "b";
    EXPECT_EQ(char_count(damaged), 4u) << "each malformed byte is a char, as the layout counts them";
    EXPECT_EQ(next_grapheme(damaged, 1), 2u);

    std::string words = "hello, big  world";
    struct Move {
        std::size_t from, next_end, prev_start;
    };
    // "big" is at 7 to 10 and "world" at 12 to 17. Moving right from 5 skips the comma and the
    // space and stops at 10; moving left from 12 skips both spaces and stops at 7.
    Move const moves[]
        = { { 0, 5, 0 }, { 3, 5, 0 }, { 5, 10, 0 }, { 6, 10, 0 }, { 10, 17, 7 }, { 12, 17, 7 }, { 17, 17, 12 } };
    for (Move const& m : moves) {
        EXPECT_EQ(next_word_end(words, m.from), m.next_end) << m.from;
        EXPECT_EQ(prev_word_start(words, m.from), m.prev_start) << m.from;
    }
    EXPECT_EQ(word_at(words, 8), (Selection { 7, 10 }));
    EXPECT_EQ(word_at(words, 5), (Selection { 5, 6 })) << "the comma alone";
    EXPECT_EQ(word_at(words, 17), (Selection { 12, 17 })) << "the end takes the last word";
    EXPECT_EQ(word_at("", 0), Selection::at(0));

    // A CR LF pair becomes one space, not two, and control characters are dropped without leaving
    // one. The split literal keeps the e out of the escape.
    EXPECT_EQ(one_line("a\r\nb\nc\td\x01"
                       "e\x7F"),
        "a b c de");
    EXPECT_EQ(one_line("x\xFFy"), "x\xEF\xBF\xBDy") << "malformed bytes become replacement chars";
}

TEST(TextEdit, TypesDeletesClustersAndMovesByWords)
{
    Fields f;
    f.start();
    f.run({ text("ab"), text(FAMILY), text("e\xCC\x81") });
    EXPECT_EQ(f.first, std::string("ab") + FAMILY + "e\xCC\x81");
    EXPECT_TRUE(f.out.response.changed());
    f.run({ press(Key::Backspace) });
    EXPECT_EQ(f.first, std::string("ab") + FAMILY) << "the accent goes with its letter";
    f.run({ press(Key::Backspace) });
    EXPECT_EQ(f.first, "ab") << "the whole family goes at once";
    EXPECT_EQ(f.selection(), Selection::at(2));
    f.run();
    EXPECT_FALSE(f.out.response.changed()) << "a frame without typing changes nothing";

    // The string changes behind the editor's back, so End comes first to put the caret at a known
    // place, 13. Two word steps left then go to 8 and 4.
    f.first = "one two three";
    f.run({ press(Key::End), press(Key::ArrowLeft, ctrl()), press(Key::ArrowLeft, ctrl()) });
    EXPECT_EQ(f.selection(), Selection::at(4));
    f.run({ press(Key::ArrowRight, ctrl()) });
    EXPECT_EQ(f.selection(), Selection::at(7));
    // Removes "two" from 4 to 7 and leaves the spaces on both sides; the next delete takes "
    // three" up to the word's end.
    f.run({ press(Key::Backspace, ctrl()) });
    EXPECT_EQ(f.first, "one  three");
    f.run({ press(Key::Delete, ctrl()) });
    EXPECT_EQ(f.first, "one ");
    f.run({ press(Key::Home), press(Key::Delete), text("O") });
    EXPECT_EQ(f.first, "One ");

    // Many keys in one frame are all applied, in order.
    f.first.clear();
    // The field was emptied while its caret stood after the "O", so the first letter must not be
    // placed by that old position. Of the 200 events every tenth is a Backspace, 20 in all, which
    // leaves 160 letters.
    std::vector<Event> burst;
    std::string want;
    for (int i = 0; i < 200; ++i) {
        if (i % 10 == 9) {
            burst.push_back(press(Key::Backspace));
            want.pop_back();
        } else {
            char c = static_cast<char>('a' + i % 26);
            burst.push_back(text(std::string(1, c)));
            want.push_back(c);
        }
    }
    f.run(burst);
    EXPECT_EQ(f.first, want);
    EXPECT_EQ(f.selection(), Selection::at(want.size()));
}

TEST(TextEdit, SelectsWithShiftAndThePointerAndUsesTheClipboard)
{
    Fields f;
    f.first = "hello big world";
    f.start();
    // The first Shift step selects 0 to 1; the word step then keeps the start at 0 and moves only
    // the caret to 5.
    f.run({ press(Key::Home), press(Key::ArrowRight, shift()), press(Key::ArrowRight, ctrl_shift()) });
    EXPECT_EQ(f.selection(), (Selection { 0, 5 }));
    auto const& copied = f.run({ gui::input::CopyEvent {} });
    EXPECT_EQ(copied.platform_output.copied_text, "hello");
    EXPECT_EQ(f.first, "hello big world");
    auto const& cut = f.run({ press(Key::End), press(Key::ArrowLeft, ctrl_shift()), gui::input::CutEvent {} });
    EXPECT_EQ(cut.platform_output.copied_text, "world");
    EXPECT_EQ(f.first, "hello big ");
    f.run({ press(Key::Home), gui::input::PasteEvent { "one\ntwo " } });
    EXPECT_EQ(f.first, "one two hello big ") << "a pasted line break becomes a space";
    EXPECT_TRUE(f.out.response.changed());
    f.run({ press(Key::A, ctrl()) });
    // The pasted part has 8 chars and the rest 10.
    EXPECT_EQ(f.selection(), (Selection { 0, 18 }));
    f.run({ press(Key::ArrowLeft) });
    EXPECT_EQ(f.selection(), Selection::at(0)) << "Left collapses a selection to its start";

    // Pointer: a press places the caret, dragging extends, a double click takes a word.
    auto x_of = [&](std::size_t index) { return f.out.galley_pos.x + f.out.galley->pos_from_cursor(index).min.x; };
    float y = f.first_rect.center().y;
    // One point past the boundary is still nearer to it than to the next, so the caret lands on 4
    // without the test relying on an exact hit.
    f.run({ moved({ x_of(4) + 1, y }), pressed({ x_of(4) + 1, y }) });
    EXPECT_EQ(f.selection(), Selection::at(4));
    f.run({ moved({ x_of(11) - 1, y }) });
    f.run({ moved({ x_of(13) + 1, y }), released({ x_of(13) + 1, y }) });
    EXPECT_EQ(f.selection(), (Selection { 4, 13 }));
    // The times are given so that the two clicks fall close enough together to count as a double
    // click, however fast the test runs.
    f.run({ pressed({ x_of(10), y }), released({ x_of(10), y }) }, 10.0);
    f.run({ pressed({ x_of(10), y }), released({ x_of(10), y }) }, 10.1);
    EXPECT_EQ(f.selection(), (Selection { 8, 13 })) << "\"hello\"";
}

TEST(TextEdit, ShowsACompositionUntilItIsCommitted)
{
    Fields f;
    f.first = "ab";
    f.start();
    // The caret goes between a and b, which shows that the composition appears at the caret and
    // not at the end.
    f.run({ press(Key::End), press(Key::ArrowLeft), ime(gui::input::ImeKind::Enabled),
        ime(gui::input::ImeKind::Preedit, "\xE3\x81\x8B") });
    EXPECT_EQ(f.first, "ab") << "the composition is not yet the text";
    EXPECT_EQ(f.shown(),
        "a\xE3\x81\x8B"
        "b");
    auto const& sections = f.out.galley->job.sections;
    // The letter before, the composition and the letter after, each with its own format.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_GT(sections[1].format.underline.width, 0.0f) << "the composition is underlined";
    auto const& committed = f.run({ ime(gui::input::ImeKind::Commit, "\xE6\xBC\xA2") });
    EXPECT_EQ(f.first,
        "a\xE6\xBC\xA2"
        "b");
    EXPECT_EQ(f.shown(), f.first);
    // The commit is one char of three bytes, so the caret moves from 1 to 2 and not to 4.
    EXPECT_EQ(f.selection(), Selection::at(2));
    ASSERT_TRUE(committed.platform_output.ime);
    // The input method is told where the caret is, and that place has to be within the field.
    EXPECT_TRUE(f.first_rect.contains(committed.platform_output.ime->cursor_rect.center()));
    f.run({ ime(gui::input::ImeKind::Preedit, "x"), ime(gui::input::ImeKind::Preedit, "") });
    EXPECT_EQ(f.shown(), f.first) << "an emptied composition shows nothing";
}

TEST(TextEdit, AMaskedFieldNeverHandsItsTextOut)
{
    // Accessibility is on because its tree is another way the text could get out, besides the
    // screen and the clipboard.
    Fields f(true);
    f.masked = true;
    f.first = "s3cret";
    f.start();
    auto const& out = f.run({ press(Key::A, ctrl()), gui::input::CopyEvent {} });
    // One bullet for each of the six chars, so positions in the layout still match positions in
    // the string.
    EXPECT_EQ(f.shown(), "\u2022\u2022\u2022\u2022\u2022\u2022");
    EXPECT_FALSE(out.platform_output.copied_text);
    auto const* node = out.accessibility->find({ f.first_id.value });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, gui::accessibility::Role::TextInput);
    EXPECT_EQ(node->value.find("s3cret"), std::string::npos);
    for (auto const& run : node->text_runs)
        EXPECT_EQ(run.text.find("s3cret"), std::string::npos);
    auto const& cut = f.run({ gui::input::CutEvent {} });
    EXPECT_FALSE(cut.platform_output.copied_text);
    EXPECT_EQ(f.first, "s3cret") << "a cut that can't copy removes nothing";
    // The selection made by Ctrl+A outlives the refused cut, so a single char replaces the whole
    // text.
    f.run({ text("!") });
    EXPECT_EQ(f.first, "!") << "typing still replaces the selection";
    f.run({ ime(gui::input::ImeKind::Preedit, "ab") });
    EXPECT_EQ(f.shown(), "\u2022\u2022\u2022") << "a composition is masked as well";
}

TEST(TextEdit, EnterEscapeAndTabLeaveTheField)
{
    struct Case {
        Key key;
        Exit exit;
        bool second_focused;
    };
    Case const cases[]
        = { { Key::Enter, Exit::Enter, false }, { Key::Escape, Exit::Escape, false }, { Key::Tab, Exit::Tab, true } };
    for (Case const& c : cases) {
        // A new fixture for each key, as the case before left the focus elsewhere or nowhere.
        Fields f;
        f.start();
        // All three events come in one frame, so the field has to stop reading at the key in the
        // middle and leave the rest.
        f.run({ text("ab"), press(c.key), text("cd") });
        EXPECT_EQ(f.out.exit, c.exit);
        EXPECT_TRUE(f.out.response.lost_focus);
        EXPECT_FALSE(gui::has_focus(f.frames.ctx(), f.first_id));
        EXPECT_EQ(f.first, "ab") << "keys after the exit are not this field's";
        EXPECT_EQ(gui::has_focus(f.frames.ctx(), f.second_id), c.second_focused);
        // What came after the key is typed in the frame after, run at once.
        f.run();
        // Enter and Escape focus no other field, so there "cd" goes nowhere.
        EXPECT_EQ(f.second, c.second_focused ? "cd" : "") << "after Tab the next field types on";
        EXPECT_EQ(f.first, "ab");
        EXPECT_FALSE(f.out.response.lost_focus) << "the loss is reported once";
        EXPECT_EQ(f.out.exit, Exit::None);
    }
}

TEST(TextEdit, ShiftTabGoesBackByTheKeysOwnShift)
{
    // On a slow frame a quick Shift+Tab comes in whole, the Shift let go
    // after the Tab: the frame's modifiers, the last key's, no longer hold
    // the Shift, and only the Tab's own still do.
    Fields f;
    // A third field tells the directions apart: with only two, Tab and Shift+Tab from the second
    // would both end on the first.
    f.three = true;
    f.start();
    f.run({ press(Key::Tab) });
    ASSERT_TRUE(gui::has_focus(f.frames.ctx(), f.second_id));
    Event const shift_up = gui::input::KeyEvent { Key::ShiftLeft, false, false, {} };
    f.run({ press(Key::Tab, shift()), shift_up });
    EXPECT_TRUE(gui::has_focus(f.frames.ctx(), f.first_id)) << "back to the field before, not on to the third";
    f.run({ press(Key::Tab, shift()), shift_up });
    EXPECT_TRUE(gui::has_focus(f.frames.ctx(), f.third_id)) << "and round from the first to the last";
}

TEST(TextEdit, ScrollsToTheCaretAndDescribesItself)
{
    Fields f(true);
    f.start();
    // Meant to be far wider than the field's 150 points, so the view has to scroll to show the
    // caret.
    std::string long_text(60, 'w');
    f.run({ text(long_text) });
    float caret = f.out.galley_pos.x + f.out.galley->pos_from_cursor(60).min.x;
    EXPECT_LE(caret, f.first_rect.max.x);
    EXPECT_GE(caret, f.first_rect.max.x - 4.0f) << "scrolled no further than needed";
    f.run({ press(Key::Home) });
    // Back at the start, the text's left edge is on the field's again, so no scroll is left over.
    EXPECT_FLOAT_EQ(f.out.galley_pos.x, f.first_rect.min.x);

    f.first = "hello world";
    auto const& out = f.run({ press(Key::End), press(Key::ArrowLeft, ctrl_shift()) });
    auto const* node = out.accessibility->find({ f.first_id.value });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->value, "hello world");
    ASSERT_EQ(node->text_runs.size(), 1u);
    ASSERT_TRUE(node->text_selection);
    // The selection was made leftwards from the end, and the direction is kept: the anchor stays
    // at 11 and the moving end is at 6.
    EXPECT_EQ(node->text_selection->anchor.character, 11u);
    EXPECT_EQ(node->text_selection->focus.character, 6u);
    EXPECT_TRUE(node->actions & gui::accessibility::ACTION_SET_SELECTION);

    gui::accessibility::ActionRequest request;
    request.kind = gui::accessibility::ActionRequest::Kind::SetSelection;
    request.target = { f.first_id.value };
    request.selection = gui::accessibility::TextSelection { { 0, 0 }, { 0, 5 } };
    // The request travels as an event like any key and changes the stored selection within the
    // same frame.
    f.run({ request });
    EXPECT_EQ(f.selection(), (Selection { 0, 5 }));
}

TEST(TextEdit, TabbingInSelectsAllAndPaintsNoBackground)
{
    Fields f;
    f.second = "value";
    f.start();
    auto const& out = f.run({ press(Key::Tab) });
    EXPECT_TRUE(gui::has_focus(f.frames.ctx(), f.second_id));
    EXPECT_EQ(State::load(f.frames.ctx(), f.second_id)->selection, (Selection { 0, 5 }));
    for (auto const& s : out.shapes) {
        if (auto const* r = std::get_if<gui::shape::RectShape>(&s.shape.value)) {
            // The field is 150 wide, so a background of its own would fail this, while the
            // highlight behind "value" stays well below 100.
            EXPECT_LT(r->rect.width(), 100.0f) << "only the selection is filled, never the field";
        }
    }
    // The typed char replaces the whole selected value, and the Tab after it in the same frame
    // still leaves the field.
    f.run({ text("x"), press(Key::Tab, shift()) });
    EXPECT_EQ(f.second, "x");
    EXPECT_TRUE(gui::has_focus(f.frames.ctx(), f.first_id)) << "Shift+Tab goes back";
}

TEST(TextEdit, AMultiLineFieldKeepsBreaksAndMovesBetweenLines)
{
    Fields f;
    f.lines = true;
    f.start();
    f.run({ text("one"), press(Key::Enter), text("three"), gui::input::PasteEvent { "\r\nx\ty" } });
    // The lines start at 0, 4 and 10, which the caret positions below are counted from.
    EXPECT_EQ(f.first, "one\nthree\nx y") << "Enter and pasted breaks start lines; tabs are spaces";
    EXPECT_EQ(f.out.exit, Exit::None);
    EXPECT_TRUE(gui::has_focus(f.frames.ctx(), f.first_id)) << "Enter keeps the focus";
    EXPECT_EQ(f.out.galley->rows.size(), 3u);

    // From the end of "x y" up to the same column of "three", then up again
    // onto the end of the shorter "one", and down back.
    f.run({ press(Key::ArrowUp) });
    // Column 3 of the line that starts at 4.
    EXPECT_EQ(f.selection(), Selection::at(7));
    f.run({ press(Key::End), press(Key::ArrowUp) });
    EXPECT_EQ(f.selection(), Selection::at(3));
    f.run({ press(Key::ArrowDown, shift()) });
    // Down goes by the caret's present column, 3, and so reaches 7, not the 9 it stood at before
    // going up. Shift keeps the other end at 3.
    EXPECT_EQ(f.selection(), (Selection { 3, 7 }));
    f.run({ press(Key::Home) });
    EXPECT_EQ(f.selection(), Selection::at(4)) << "Home goes to the line's start";

    f.run({ press(Key::Escape) });
    EXPECT_EQ(f.out.exit, Exit::Escape);
    EXPECT_TRUE(f.out.response.lost_focus);
    EXPECT_EQ(f.first, "one\nthree\nx y");

    // The same kind of input in a field without multiline: the pasted break becomes a space, and
    // Enter leaves the field instead of starting a line.
    Fields single;
    single.start();
    single.run({ text("a"), gui::input::PasteEvent { "b\nc" }, press(Key::Enter) });
    EXPECT_EQ(single.first, "ab c") << "a one-line field keeps to one line";
    EXPECT_EQ(single.out.exit, Exit::Enter);
}

} // namespace text_edit_tests
