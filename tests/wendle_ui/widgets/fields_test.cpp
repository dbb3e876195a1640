/*
 * Types, clicks and tabs through the kit's text fields on a headless screen and checks the text,
 * the focus and what is painted. OneField drives the bare Field, and the later tests call the
 * wrappers built for entry, value and inline editing. Those wrappers keep the text being typed in
 * the context's memory under the field's id and give a result only in the frame that commits it;
 * the caller's value changes only when the test assigns it. The focus carries over between frames,
 * so the order of the runs is part of each test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/text_edit.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace fields_tests {

using gui::Id;
using gui::Key;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::input::Event;
using kit_test::node;
using kit_test::Screen;
using kit_test::shapes_of;
using kit_test::text_starting;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Field;
using namespace gui_test;

Event typed(std::string t)
{
    return gui::input::TextEvent { std::move(t) };
}
// Sets both ctrl and command, so the shortcut does not depend on which of the two the editor looks
// at.
Event select_all()
{
    gui::Modifiers m;
    m.ctrl = m.command = true;
    return gui::input::KeyEvent { Key::A, true, false, m };
}

struct Options {
    bool clear = false;
    bool secret = false;
    bool eye = false;
    std::optional<Icon> icon = std::nullopt;
    // Only a view: the characters must outlive every run of the field, as the string literals used
    // here do.
    std::string_view hint = {};
};

// One field across the top of the screen: its box is (0, 0) to (600, 30).
class OneField {
public:
    explicit OneField(std::string start = {}, Options o = {})
        : text(std::move(start))
        , options(o)
    {
    }
    Screen s { true };
    Id id = gui::id::make("field");
    std::string text;
    Options options;
    // Holds the last frame's response only, while secret_seen gains one entry with every run.
    gui::Response response;
    std::vector<bool> secret_seen;

    // Builds the Field anew in each frame; what lasts between frames is the id, the text and
    // whatever the context remembers. secret_typed is asked after show, so that this frame's field
    // has already had its say.
    gui::FullOutput const& run(std::vector<Event> events = {}, std::optional<double> time = std::nullopt)
    {
        return s.run(
            [&](Ui& ui) {
                Field f(s.kit, id, text);
                f.clear = options.clear;
                f.secret = options.secret;
                f.eye = options.eye;
                f.icon = options.icon;
                f.hint = options.hint;
                response = f.show(ui);
                secret_seen.push_back(wendle_ui::widgets::secret_typed(ui.ctx()));
            },
            std::move(events), time);
    }
    // The buttons' ids are derived from the field's own id, so they can be looked up in the
    // accessibility nodes.
    Id part(char const* salt) const { return gui::id::child(id, salt); }
};

TEST(Fields, ButtonsAndTextAreaSitAtTheRightEnd)
{
    struct Case {
        char const* name;
        Options options;
        std::string text;
        float text_left, text_right;
        std::optional<float> clear_x, eye_x;
    };
    // Text keeps 10 free at both ends, or 30 on the left beside an icon. With buttons it stops 2
    // before the innermost one: the eye at 557 is 20 wide and starts at 547, so the text ends at
    // 545. Without a clear button the eye moves out to 584.
    Case const cases[] = {
        { "clear, empty: no button", { .clear = true }, "", 10, 590, std::nullopt, std::nullopt },
        { "clear and eye", { .clear = true, .secret = true, .eye = true }, "abc", 10, 545, 585, 557 },
        { "eye alone", { .secret = true, .eye = true }, "abc", 10, 572, std::nullopt, 584 },
        { "icon", { .icon = Icon::Search }, "", 30, 590, std::nullopt, std::nullopt },
    };
    for (Case const& c : cases) {
        OneField f(c.text, c.options);
        auto const& out = f.run();
        Rect editor = node(out, f.id).bounds;
        EXPECT_FLOAT_EQ(editor.min.x, c.text_left) << c.name;
        EXPECT_FLOAT_EQ(editor.max.x, c.text_right) << c.name;
        EXPECT_FLOAT_EQ(editor.height(), 30) << c.name;
        auto const& clear = node(out, f.part("clear"));
        // A lookup that finds nothing gives a node whose id is 0, which is how an absent button is
        // told from a present one.
        EXPECT_EQ(clear.id.value != 0, c.clear_x.has_value()) << c.name;
        if (c.clear_x) {
            EXPECT_EQ(clear.bounds, Rect::from_center_size({ *c.clear_x, 15 }, { 20, 20 })) << c.name;
            EXPECT_EQ(clear.label, "Clear");
        }
        if (c.eye_x) {
            EXPECT_EQ(node(out, f.part("eye")).bounds, Rect::from_center_size({ *c.eye_x, 15 }, { 20, 20 })) << c.name;
        }
    }

    OneField hinted("", { .hint = "Search notes" });
    auto const& out = hinted.run();
    auto hint = text_starting(out, "Search notes");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->fallback_color, hinted.s.theme.text_faint);
    EXPECT_FLOAT_EQ(hint->pos.x, 10);
    EXPECT_EQ(node(out, hinted.id).label, "Search notes") << "the hint names an editor with no other name";
    EXPECT_EQ(node(out, hinted.id).role, gui::accessibility::Role::TextInput);
}

// The hint shows while the field is empty, judged once the frame's typing
// is in: typing into an empty field never leaves the hint drawn under the
// text until something else asks for a frame, and emptying it brings the
// hint back in the same frame.
TEST(Fields, TheHintGoesInTheFrameThatTypesIntoTheField)
{
    OneField f("", { .hint = "Add a property" });
    f.run();
    f.run(click_at({ 100, 15 }));
    // The field has the focus now but is still empty, and focus alone must not take the hint away.
    EXPECT_TRUE(text_starting(f.run(), "Add a property"));
    auto const& typed_into = f.run({ typed("gam") });
    EXPECT_EQ(f.text, "gam");
    EXPECT_FALSE(text_starting(typed_into, "Add a property")) << "the hint under the text typed in this frame";
    // Both keys go into one frame: the first selects the text and the second deletes it, so the
    // field is empty before the frame ends.
    auto const& emptied = f.run({ select_all(), gui::input::KeyEvent { Key::Backspace, true, false, {} } });
    EXPECT_EQ(f.text, "");
    EXPECT_TRUE(text_starting(emptied, "Add a property"));
}

TEST(Fields, ClearEmptiesAndKeepsTheFocus)
{
    OneField f("abc", { .clear = true });
    f.run();
    // This is the middle of the clear button, as placed in the layout cases above.
    f.run(click_at({ 585, 15 }));
    EXPECT_EQ(f.text, "");
    EXPECT_TRUE(f.response.changed());
    EXPECT_TRUE(gui::has_focus(f.s.ctx(), f.id));
    // No click comes before this, so the text arrives only if the clear button left the focus with
    // the editor.
    f.run({ typed("new") });
    EXPECT_EQ(f.text, "new") << "typing goes on in the field";
}

TEST(Fields, SecretsMaskUntilRevealedAndMarkTheirPasses)
{
    OneField masked("hunter2", { .secret = true });
    auto const& hidden = masked.run();
    // One bullet for each of the seven characters. The accessibility value is masked like the
    // painted text, so a screen reader does not read the secret out.
    EXPECT_EQ(node(hidden, masked.id).value, "\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    EXPECT_FALSE(node(hidden, masked.part("eye")).id.value) << "no eye, always masked";

    OneField eyed("hunter2", { .secret = true, .eye = true });
    auto const& before = eyed.run();
    EXPECT_EQ(node(before, eyed.part("eye")).label, "Show");
    EXPECT_EQ(node(before, eyed.id).value.find("hunter2"), std::string::npos);
    eyed.run(click_at({ 584, 15 }));
    // The reveal has to last: one click on the eye keeps the text readable in the frames that
    // follow, with no further input.
    for (int frame = 0; frame < 3; ++frame) {
        auto const& shown = eyed.run();
        EXPECT_EQ(node(shown, eyed.part("eye")).label, "Hide");
        EXPECT_EQ(node(shown, eyed.id).value, "hunter2");
    }
    // Checked while the text is revealed, after several frames in which the editor has worked on
    // it.
    EXPECT_FALSE(gui::memory_of(eyed.s.ctx()).save().find("hunter2") != std::string::npos)
        << "nothing of a secret reaches the saved memory";

    // Focused in a pass and the next one; from the second pass after, no more.
    OneField typing("", { .secret = true });
    typing.run();
    typing.run(click_at({ 100, 15 }));
    typing.run({ typed("x") });
    typing.run({ gui::input::KeyEvent { Key::Escape, true, false, {} } });
    typing.run();
    typing.run();
    // One entry per run: before the click, the click, the typing, the Escape, one pass that still
    // counts, and the first that no longer does.
    EXPECT_EQ(typing.secret_seen, (std::vector<bool> { false, true, true, true, true, false }));
}

TEST(Fields, TheFocusRingFadesInAndOut)
{
    OneField f;
    // The ring is recognised by its stroke width of 2.5. No such rectangle gives nullopt, so a
    // ring that has faded out must not be painted at all.
    auto ring = [&](gui::FullOutput const& out) -> std::optional<gui::Color32> {
        for (auto const& r : shapes_of<gui::shape::RectShape>(out)) {
            if (r.stroke.width == 2.5f)
                return r.stroke.color;
        }
        return std::nullopt;
    };
    auto const& accent = f.s.theme.accent;
    f.run({}, 5.0);
    // The fade takes 0.12 seconds and peaks at 0.22 of the accent. The click's frame at 5.0 starts
    // it but shows nothing yet; 0.06 later it is half-way, at 0.11.
    EXPECT_FALSE(ring(f.run(click_at({ 100, 15 }), 5.0)));
    EXPECT_EQ(ring(f.run({}, 5.06)), wendle_ui::theme::scaled(accent, 0.11f));
    EXPECT_EQ(ring(f.run({}, 5.12)), wendle_ui::theme::scaled(accent, 0.22f));
    f.run({ gui::input::KeyEvent { Key::Escape, true, false, {} } }, 6.0);
    // The fade out counts from the first frame after the Escape, at 6.01, where the ring is still
    // at full strength. Half-way is therefore 6.07, not 6.06.
    EXPECT_EQ(ring(f.run({}, 6.01)), wendle_ui::theme::scaled(accent, 0.22f));
    EXPECT_EQ(ring(f.run({}, 6.07)), wendle_ui::theme::scaled(accent, 0.11f));
    EXPECT_FALSE(ring(f.run({}, 6.2)));
}

// --- The wrappers.

Event press(Key k)
{
    return gui::input::KeyEvent { k, true, false, {} };
}

TEST(Fields, EntryFieldsGiveTrimmedTextOnEnter)
{
    Screen s;
    Id id = gui::id::make("entry");
    std::optional<std::string> got;
    // got is overwritten in every frame, so it tells only what the last run gave.
    auto body = [&](Ui& ui) { got = s.kit.entry_field(ui, id, "Add an item", Icon::Plus); };
    s.run(body);
    s.run(body, click_at({ 100, 15 }));
    s.run(body, { typed("   "), press(Key::Enter) });
    EXPECT_FALSE(got);
    EXPECT_EQ(*gui::memory_of(s.ctx()).get<std::string>(id), "   ") << "blanks are kept";
    s.run(body, click_at({ 100, 15 }));
    // Everything happens in one frame, in order: the kept blanks are selected, replaced and
    // committed. The caller gets the text without its outer blanks, and the stored text is
    // emptied.
    s.run(body, { select_all(), typed("  a  "), press(Key::Enter) });
    EXPECT_EQ(got, "a");
    EXPECT_EQ(*gui::memory_of(s.ctx()).get<std::string>(id), "");
    s.run(body);
    EXPECT_TRUE(gui::has_focus(s.ctx(), id)) << "ready for the next entry";
    // No click this time: the field took the focus back after the last entry, and the emptied text
    // means the result is "b" alone.
    s.run(body, { typed("b"), press(Key::Enter) });
    EXPECT_EQ(got, "b");
}

TEST(Fields, ValueFieldsCommitWhenLeftUnlessEscaped)
{
    Screen s;
    Id id = gui::id::make("value");
    std::string value = "v";
    std::vector<std::string> given;
    auto body = [&](Ui& ui) {
        // Results are collected over all frames, so a commit given twice or in the wrong frame
        // would show up as well.
        if (auto got = s.kit.value_field(ui, id, value, "Name"))
            given.push_back(*got);
    };
    s.run(body);
    s.run(body, click_at({ 100, 15 }));
    s.run(body, { typed("x"), press(Key::Escape) });
    EXPECT_TRUE(given.empty()) << "Escape gives nothing, even after a change";
    s.run(body);
    s.run(body, click_at({ 100, 15 }));
    // End puts the caret behind the "v" wherever the click left it. The escaped "x" must be gone,
    // or the text would not be "vw".
    s.run(body, { press(Key::End), typed("w") });
    EXPECT_EQ(*gui::memory_of(s.ctx()).get<std::string>(id), "vw") << "the next edit starts from the value";
    s.run(body, { press(Key::Enter) });
    EXPECT_EQ(given, std::vector<std::string> { "vw" });

    // The result is trimmed first and then compared with the value: "  x " becomes "x", which
    // differs, so leaving the field gives it back even though nothing was typed. With "x" as the
    // value the two are equal and nothing is given.
    value = "  x ";
    given.clear();
    s.run(body);
    s.run(body, click_at({ 100, 15 }));
    s.run(body, click_at({ 300, 300 })); // on nothing: the focus goes
    EXPECT_EQ(given, std::vector<std::string> { "x" }) << "an untouched value with blanks comes back trimmed";
    given.clear();
    value = "x";
    s.run(body, click_at({ 100, 15 }));
    s.run(body, click_at({ 300, 300 }));
    EXPECT_TRUE(given.empty()) << "left unchanged";
}

TEST(Fields, InlineFieldsTurnIntoAFieldWhenClicked)
{
    Screen s(true);
    Id id = gui::id::make("inline");
    std::string value;
    std::optional<std::string> got;
    bool editing = false;
    auto body = [&](Ui& ui) {
        got = s.kit.inline_field(ui, id, value, "Empty", s.theme.accent);
        // Asked after the field has been shown, so it already reflects this frame's click or key.
        editing = s.kit.is_editing(ui, id);
    };
    auto const& idle = s.run(body);
    auto hint = text_starting(idle, "Empty");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->fallback_color, s.theme.text_faint);
    EXPECT_FALSE(editing);
    s.run(body, click_at({ 100, 14 }));
    EXPECT_TRUE(editing) << "the click's mark holds while the focus arrives";
    auto const& field = s.run(body);
    EXPECT_TRUE(gui::has_focus(s.ctx(), id));
    EXPECT_FLOAT_EQ(gui::Rect(node(field, id).bounds).height(), 28);
    s.run(body, { typed("Now"), press(Key::Enter) });
    EXPECT_EQ(got, "Now");
    // The field only reports the new text. Storing it is the caller's part, and the next frame
    // shows whatever value holds then.
    value = "Now";
    EXPECT_FALSE(editing);
    auto const& shown = s.run(body);
    EXPECT_EQ(text_starting(shown, "Now")->fallback_color, s.theme.accent);

    // Typed and escaped, then clicked again: the edit starts from the value.
    s.run(body, click_at({ 100, 14 }));
    s.run(body, { typed("Dropped"), press(Key::Escape) });
    EXPECT_FALSE(got);
    s.run(body);
    s.run(body, click_at({ 100, 14 }));
    s.run(body);
    // The draft was filled from the value again when the second edit began. Had the escaped one
    // been kept, "Dropped" would still be in it.
    EXPECT_EQ(*gui::memory_of(s.ctx()).get<std::string>(id), "Now");
}

TEST(Fields, KeyboardOnlyTabsThroughRowsAndFieldsAndCommits)
{
    Screen s;
    Id field = gui::id::make("name");
    std::string value = "old";
    std::optional<std::string> committed;
    std::vector<gui::Id> rows;
    auto body = [&](Ui& ui) {
        // The rows' ids are taken from their responses, afresh in each frame, so the list always
        // holds exactly the two rows of the last pass.
        rows.clear();
        rows.push_back(wendle_ui::widgets::Row(s.kit, "First").show_with_trailing(ui).response.id);
        // Assigned only when there is a result, so a commit stays readable after later frames that
        // give none.
        if (auto got = s.kit.value_field(ui, field, value, "Name"))
            committed = got;
        rows.push_back(wendle_ui::widgets::Row(s.kit, "Last").show_with_trailing(ui).response.id);
    };
    s.run(body);
    s.run(body, { press(Key::Tab) });
    // The Tab order is the order in which things are shown: first row, field, last row. The field
    // is a single stop between the two rows.
    EXPECT_EQ(gui::focused_id(s.ctx()), rows[0]);
    s.run(body, { press(Key::Tab) });
    EXPECT_EQ(gui::focused_id(s.ctx()), field);
    // The text and the Tab share a frame, so the typing must be taken in before the focus moves
    // on; otherwise the field would be left with "old" and nothing would be committed.
    s.run(body, { typed("new"), press(Key::Tab) });
    EXPECT_EQ(committed, "new") << "typing replaced the value, and Tab committed it";
    EXPECT_EQ(gui::focused_id(s.ctx()), rows[1]);
}

} // namespace fields_tests
