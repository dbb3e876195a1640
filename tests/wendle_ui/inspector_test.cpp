// The properties inspector under scripted input: a row's parts and where
// they sit, adding by name and from chips, removing, renaming, reordering by
// the grip, the property menu, and the actions each answers in what order.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "gui/ui_state.hpp"
#include "wendle_ui/inspector.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace inspector_tests {

namespace props = wendle_core::markdown::properties;
namespace pt = wendle_ui::property_types;
namespace ins = wendle_ui::inspector;
using gui_test::key;
using gui_test::moved;
using gui_test::pressed;
using gui_test::released;
using kit_test::Screen;
using wendle_ui::schema::PropertySpec;

gui::input::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

// Builds a part's id from the row's id and a salt, as the inspector does. These salts are
// therefore a contract: changing "grip", "name", "remove", "field", "add" or "rename" on one side
// only makes the lookups here come back empty.
gui::Id part(std::string_view name, std::string_view salt)
{
    return gui::id::child(ins::row_id(name), salt);
}

// Gives the rectangle a widget had when it was last laid out, or nothing if it wasn't drawn then.
// Tests rely on the empty case to show that a part is absent.
std::optional<gui::Rect> drawn(gui::Context& ctx, gui::Id id)
{
    return gui::state(ctx).previous_rect(id);
}

// A type whose editor answers what the test tells it to, in the frame it
// is told, and asks its caller for what the test queued.
struct Probe final : pt::PropertyType {
    // Mutable because edit is const, yet has to use up what the test queued.
    mutable std::optional<props::Value> answer;
    mutable std::vector<pt::Request> asks;
    std::string_view id() const override { return "probe"; }
    std::string_view label() const override { return "Probe"; }
    wendle_ui::icons::Icon icon() const override { return wendle_ui::icons::Icon::Text; }
    bool is_list() const override { return false; }
    std::string_view group() const override { return "basic"; }
    props::Value empty(PropertySpec const*, std::string_view) const override { return props::Text {}; }
    pt::Fill fill() const override { return pt::Fill::None; }
    std::optional<std::string> fill_value(pt::FillContext const&) const override { return std::nullopt; }
    // Takes 28 points of height, the height the row test expects of the text editor, then hands
    // over the queued requests and the answer. Both are used up by the first call, so one arming
    // acts in one frame only.
    std::optional<props::Value> edit(gui::ui::Ui& ui, pt::EditContext& context, props::Value const&) const override
    {
        ui.allocate_space({ ui.available_width(), 28.0f });
        for (pt::Request& r : asks)
            context.requests.push_back(std::move(r));
        // The requests were moved from; without the clear they would be pushed again, hollow, in
        // the next frame.
        asks.clear();
        return std::exchange(answer, std::nullopt);
    }
};

// The blanks after "Plan" are deliberate: they would be lost if a write rebuilt the old lines
// rather than keeping them byte for byte.
constexpr std::string_view FIVE = "---\n"
                                  "title: Plan   \n"
                                  "tags: [a, b]\n"
                                  "due: 2024-01-02\n"
                                  "done: yes\n"
                                  "count: 3\n"
                                  "---\n"
                                  "Body\n";

// One inspector with all that it needs from frame to frame. The tests feed it events, collect the
// actions it answers and look at the last frame's output. Nothing applies the actions to the note:
// a test that wants to see the result parses the written text and passes it to the next frame.
struct Panel {
    // Tall enough for the five rows, chips and the add field.
    Screen screen { true, wendle_ui::theme::Theme::dark(), { 600, 900 } };
    ins::Inspector inspector;
    pt::PropertyTypes types;
    // Handed to the inspector anew in each frame, so a test may set it at any time before the
    // frame that needs it.
    std::vector<PropertySpec> specs;
    // Not owned: it points into the type registry and is null until with_probe has run.
    Probe* probe = nullptr;
    gui::FullOutput last;

    // Gives the registry a probe type, which specs of kind "probe" pick.
    void with_probe()
    {
        auto owned = std::make_unique<Probe>();
        // The plain pointer is taken before ownership moves into the registry.
        probe = owned.get();
        types.add(std::move(owned), std::nullopt);
    }

    // Runs one frame with the inspector in a fixed 340 by 900 box at the window's left edge. Its
    // output stays in last, so the shape and text checks speak of the latest frame only.
    std::vector<ins::Action> frame(props::FrontMatter const& front, std::vector<gui::input::Event> events = {})
    {
        std::vector<ins::Action> out;
        last = screen.run(
            [&](gui::Ui& ui) {
                out = inspector.show(
                    ui, gui::Rect::from_min_size({ 0, 0 }, { 340, 900 }), front, specs, types, screen.kit);
            },
            std::move(events));
        return out;
    }
    // One frame per event; the answers of all of them, in order.
    std::vector<ins::Action> steps(props::FrontMatter const& front, std::vector<gui::input::Event> const& events)
    {
        // A press and its release land in separate frames this way. Tests that need several things
        // to happen in one frame call frame directly.
        std::vector<ins::Action> all;
        for (auto const& e : events)
            for (ins::Action& a : frame(front, { e }))
                all.push_back(std::move(a));
        return all;
    }
    std::optional<gui::Rect> at(gui::Id id) { return drawn(screen.ctx(), id); }
    // A missing part fails the test but doesn't stop it: the point returned lies outside the
    // window, so a following click hits nothing.
    gui::Pos2 centre(gui::Id id)
    {
        std::optional<gui::Rect> const r = at(id);
        EXPECT_TRUE(r.has_value());
        return r ? r->center() : gui::Pos2 { -1, -1 };
    }
    // Points at the row of `name` (its name), then clicks its part `salt`,
    // which may show only while the row is hovered.
    std::vector<ins::Action> hover_click(props::FrontMatter const& front, std::string_view name, std::string_view salt)
    {
        // The order matters. The first frame lays the rows out so that the name has a place, the
        // second moves the pointer there, and the third draws the row as hovered. Only then does a
        // part such as the remove button have a rectangle to click.
        frame(front);
        frame(front, { moved(centre(part(name, "name"))) });
        frame(front);
        return steps(front, gui_test::click_at(centre(part(name, salt))));
    }
    // Types `text` into the add field and presses Enter.
    std::vector<ins::Action> add(props::FrontMatter const& front, std::string const& text)
    {
        // Chips settle their layout in their second frame.
        frame(front);
        frame(front);
        // The click gives the field the keyboard, which the text and Enter of the next frame
        // depend on. Answers to the click are kept too, so a stray action would show up in the
        // result.
        std::vector<ins::Action> all = steps(front, gui_test::click_at(centre(gui::id::make("inspector-new"))));
        for (ins::Action& a : frame(front, { typed(text), key(gui::Key::Enter) }))
            all.push_back(std::move(a));
        return all;
    }
    // Reads the text a field keeps in the gui's memory between frames; a field that has stored
    // nothing reads as empty.
    std::string field_text(gui::Id id) { return gui::memory_of(screen.ctx()).get_copy<std::string>(id).value_or(""); }
    bool shows(std::string const& prefix) const { return kit_test::text_starting(last, prefix).has_value(); }
};

// Null unless there is exactly one action and it is a Write, so a test that gets a pointer has
// also shown that nothing else was answered. The pointer leads into the given vector, which has to
// outlive it; that is why callers keep the answers in a named variable.
ins::action::Write const* only_write(std::vector<ins::Action> const& actions)
{
    if (actions.size() != 1)
        return nullptr;
    return std::get_if<ins::action::Write>(&actions[0]);
}

TEST(Inspector, NamesItAccepts)
{
    struct Case {
        char const* name;
        bool ok;
    };
    // The refused names are those YAML would read as something else: a colon can end a key, and a
    // leading #, - or quote starts a comment, a list item or a quoted string. In "x#" the #
    // follows a letter directly, so it is plain text.
    Case const cases[] = {
        { "status", true },
        { "due date", true },
        { "", false },
        { "a:b", false },
        { "#tag", false },
        { "-x", false },
        { "'q", false },
        { "\"q", false },
        { "x#", true },
    };
    for (Case const& c : cases)
        EXPECT_EQ(ins::acceptable(c.name), c.ok) << c.name;
}

TEST(InspectorRow, PartsSitWhereTheRowPutsThem)
{
    Screen screen { true };
    pt::PropertyTypes const types;
    props::FrontMatter const front = props::FrontMatter::parse("---\nstatus: draft\n---\n");
    float const x = 10.0f;
    float const y = 20.0f;
    float const w = 300.0f;
    float bottom = 0.0f;
    float label = 0.0f;
    auto run = [&](std::vector<gui::input::Event> events) {
        return screen.run(
            [&](gui::Ui& ui) {
                gui::ui::Ui area = ui.child(kit_test::box(x, y, w, 300));
                // Made anew in each frame, so the check on the outcome below covers each frame by
                // itself.
                ins::Edits edits(front);
                std::vector<pt::Request> requests;
                ins::Row const row { .property = front.properties[0],
                    .index = 0,
                    .id = ins::row_id("status"),
                    .specs = {},
                    .types = types };
                ins::RowOutcome const outcome = row.show(area, screen.kit, "", requests, edits);
                EXPECT_FALSE(outcome.changed);
                bottom = area.min_rect().max.y;
                label = screen.kit.text_width(area, "status", 12.0f, 560.0f);
            },
            std::move(events));
    };
    // Three frames again: lay out, move the pointer over the row, then draw it hovered. The remove
    // button has no rectangle before that.
    run({});
    run({ moved({ x + 100, y + 40 }) });
    gui::FullOutput const out = run({});
    gui::Context& ctx = screen.ctx();

    EXPECT_EQ(drawn(ctx, part("status", "grip")), gui::Rect::from_min_size({ x, y }, { 20, 26 }));
    std::optional<gui::Rect> const name = drawn(ctx, part("status", "name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->min, (gui::Pos2 { x + 18, y + 3 }));
    EXPECT_FLOAT_EQ(name->height(), 20.0f);
    // The name's width follows its text plus 8 points. The tolerance allows for rounding in the
    // text layout.
    EXPECT_NEAR(name->width(), label + 8.0f, 1.0f);
    // With x = 10 and w = 300 the button's centre is at 299 and its right edge at 309, one point
    // inside the row's edge at 310.
    EXPECT_EQ(drawn(ctx, part("status", "remove")), gui::Rect::from_center_size({ x + w - 11, y + 13 }, { 20, 20 }));
    EXPECT_EQ(kit_test::node(out, part("status", "remove")).label, "Remove status");
    // The text editor's label starts the value box; the row is 28 + 26 high
    // for an editor of 28.
    std::optional<gui::Rect> const field = drawn(ctx, gui::id::child(part("status", "field"), "label"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->min, (gui::Pos2 { x + 16, y + 26 }));
    EXPECT_FLOAT_EQ(field->max.x, x + w);
    EXPECT_FLOAT_EQ(bottom, y + 26 + 28);

    // The pointer away: no remove button.
    run({ moved({ 590, 390 }) });
    run({});
    EXPECT_FALSE(drawn(ctx, part("status", "remove")));
}

TEST(InspectorRow, ANestedBlockIsShownNeverChanged)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\nplace:\n  city: Oslo\n  zip: 1\n---\n");
    ASSERT_TRUE(std::holds_alternative<props::Other>(front.properties[0].value));
    Panel panel;
    panel.frame(front);
    EXPECT_TRUE(panel.shows("Nested YAML"));
    // Pointing at it and clicking it answers nothing.
    std::optional<gui::shape::TextShape> const nested = kit_test::text_starting(panel.last, "Nested YAML");
    ASSERT_TRUE(nested);
    EXPECT_TRUE(panel.steps(front, gui_test::click_at(kit_test::text_rect(*nested).center())).empty());
    // The inspector counts its copies of the front matter; a value it can't edit must not cause
    // one.
    EXPECT_EQ(panel.inspector.copies, 0u);
}

TEST(Inspector, TypingANameAddsItAndMovesTheKeyboardIntoItsRow)
{
    props::FrontMatter const front = props::FrontMatter::parse(FIVE);
    Panel panel;
    // Declared for the second half of the test, where typing this name has to create a list and
    // not text.
    panel.specs = { PropertySpec("aliases", "list") };
    std::vector<ins::Action> const answers = panel.add(front, "Mood");
    ins::action::Write const* write = only_write(answers);
    ASSERT_NE(write, nullptr) << answers.size();
    // A Write carries the place it replaces, which is the range of the front matter as it was
    // read.
    EXPECT_EQ(write->range, front.range);
    // The old lines as read, byte for byte, then the new one.
    props::FrontMatter expected = front;
    ASSERT_TRUE(expected.set("Mood", props::Text {}));
    EXPECT_EQ(write->text, expected.render());
    // The search finds the closing fence, the one followed by the body, so the prefix compared
    // holds the opening fence and the five old lines with their trailing blanks.
    EXPECT_TRUE(write->text.starts_with(std::string(FIVE.substr(0, FIVE.find("---\nBody")))));
    EXPECT_EQ(panel.inspector.focus_next, part("Mood", "field"));

    // The next frame gives the new row's field the keyboard.
    props::FrontMatter const grown = props::FrontMatter::parse(write->text);
    // The request is made in one frame and met in the next, once the caller shows a note that has
    // the new row. It is then cleared, or the field would take the keyboard back again and again.
    panel.frame(grown);
    EXPECT_TRUE(gui::has_focus(panel.screen.ctx(), part("Mood", "field")));
    EXPECT_FALSE(panel.inspector.focus_next);

    // A list type's row takes it in its add field.
    std::vector<ins::Action> const listed = panel.add(grown, "aliases");
    ins::action::Write const* list = only_write(listed);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->text.ends_with("aliases: []\n---\n")) << list->text;
    // A list has no single field to type in, so the keyboard goes to the field that adds an item.
    EXPECT_EQ(panel.inspector.focus_next, part("aliases", "add"));
}

TEST(Inspector, RefusedNamesStayInTheFieldAndAddNothing)
{
    props::FrontMatter const front = props::FrontMatter::parse(FIVE);
    // The first five are unacceptable names and the last two are already in the note. Each gets
    // its own panel, because a refused name stays in the field and would mix with the next one.
    for (std::string const name : { "a:b", "#x", "-x", "'x", "\"x", "title", "count" }) {
        Panel panel;
        EXPECT_TRUE(panel.add(front, name).empty()) << name;
        EXPECT_EQ(panel.field_text(gui::id::make("inspector-new")), name);
        EXPECT_FALSE(panel.inspector.focus_next) << name;
    }
    // A declared name typed in another case adds under the declaration's
    // name, with its type; once it is present the other case is refused.
    Panel panel;
    panel.specs = { PropertySpec("status", "choice").with_options({ "low", "high" }) };
    std::vector<ins::Action> const added = panel.add(front, "Status");
    ins::action::Write const* write = only_write(added);
    ASSERT_NE(write, nullptr) << added.size() << " " << panel.field_text(gui::id::make("inspector-new"));
    // The value is the first declared option, and the key is spelt as declared, "status", not as
    // typed.
    EXPECT_TRUE(write->text.ends_with("count: 3\nstatus: low\n---\n")) << write->text;
    props::FrontMatter const grown = props::FrontMatter::parse(write->text);
    // The note now has "status", so the same typing that added it before is refused, and the field
    // keeps the text.
    EXPECT_TRUE(panel.add(grown, "Status").empty());
    EXPECT_EQ(panel.field_text(gui::id::make("inspector-new")), "Status");
}

TEST(Inspector, SuggestionsAddTheirEmptyValueAndFocusTheNewRow)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\ntitle: Plan\n---\n");
    Panel panel;
    panel.specs = { PropertySpec("title", "text"), PropertySpec("done", "checkbox") };
    panel.frame(front);
    // "title" is in the note already: only "done" is offered.
    EXPECT_FALSE(panel.shows("title "));
    auto const chip = kit_test::text_starting(panel.last, "done");
    ASSERT_TRUE(chip);
    EXPECT_TRUE(panel.shows("SUGGESTED"));
    std::vector<ins::Action> const answers
        = panel.steps(front, gui_test::click_at(kit_test::text_rect(*chip).center()));
    ins::action::Write const* write = only_write(answers);
    ASSERT_NE(write, nullptr);
    // A checkbox starts out as false, so that is what the chip writes.
    EXPECT_EQ(write->text, "---\ntitle: Plan\ndone: false\n---\n");
    EXPECT_EQ(panel.inspector.focus_next, part("done", "field"));

    // Every declared property present: no caption, no chips.
    panel.frame(props::FrontMatter::parse(write->text));
    EXPECT_FALSE(panel.shows("SUGGESTED"));
}

TEST(Inspector, RemovingAnswersTheRemovalThenTheWrite)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\ntitle: Plan\nstatus: draft\n---\nBody\n");
    Panel panel;
    // The remove button shows only while the pointer is over its row.
    panel.frame(front);
    panel.frame(front);
    // The pointer was never moved over the row in these frames.
    EXPECT_FALSE(panel.at(part("status", "remove")));

    std::vector<ins::Action> const answers = panel.hover_click(front, "status", "remove");
    // The removal comes before the write and carries the property with its old index, so the
    // caller holds what was removed by the time the text changes. The index counts from zero in
    // the note as it was: status is 1.
    ASSERT_EQ(answers.size(), 2u);
    auto const* removed = std::get_if<ins::action::Removed>(&answers[0]);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->property, front.properties[1]);
    EXPECT_EQ(removed->index, 1u);
    auto const* write = std::get_if<ins::action::Write>(&answers[1]);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->text, "---\ntitle: Plan\n---\n");
    EXPECT_EQ(write->range, front.range);

    // The last property going takes the whole block out.
    props::FrontMatter const one = props::FrontMatter::parse("---\ntitle: Plan\n---\nBody\n");
    Panel alone;
    std::vector<ins::Action> const last = alone.hover_click(one, "title", "remove");
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(std::get<ins::action::Removed>(last[0]).index, 0u);
    // Empty text over the front matter's range takes both fences away too; no empty block is left
    // behind.
    EXPECT_EQ(std::get<ins::action::Write>(last[1]).text, "");
}

TEST(Inspector, AnEmptyNameGetsNoRowAndSurvivesAWrite)
{
    // The kept comment line reads as a property with no name.
    props::FrontMatter const front = props::FrontMatter::parse("---\n# kept\ntitle: Plan\nstatus: draft\n---\n");
    // The nameless entry still takes up a place: it is 0, title is 1 and status is 2, which is the
    // index reported below. Counting only the visible rows would give 1.
    ASSERT_TRUE(front.properties[0].key.empty());
    Panel panel;
    std::vector<ins::Action> const answers = panel.hover_click(front, "status", "remove");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(std::get<ins::action::Removed>(answers[0]).index, 2u);
    EXPECT_EQ(std::get<ins::action::Write>(answers[1]).text, "---\n# kept\ntitle: Plan\n---\n");
}

TEST(Inspector, EmptyAndUnclosedStates)
{
    Panel panel;
    panel.specs = { PropertySpec("done", "checkbox") };
    panel.frame(props::FrontMatter {});
    EXPECT_TRUE(panel.shows("No properties yet: add tags, a status, a date, or anything else."));
    EXPECT_TRUE(panel.shows("SUGGESTED"));
    EXPECT_TRUE(panel.at(gui::id::make("inspector-new")));

    props::FrontMatter const open = props::FrontMatter::parse("---\ntitle: Plan\nBody\n");
    // Without a closing fence there is no telling where the properties end, so the inspector shows
    // a message and offers no way to add one.
    ASSERT_TRUE(open.unclosed);
    Panel unclosed;
    unclosed.specs = panel.specs;
    unclosed.frame(open);
    unclosed.frame(open);
    EXPECT_TRUE(unclosed.shows("This note's front matter has no closing ---, so it's left as written."));
    EXPECT_FALSE(unclosed.shows("SUGGESTED"));
    EXPECT_FALSE(unclosed.shows("No properties yet"));
    EXPECT_FALSE(unclosed.at(gui::id::make("inspector-new")));
}

// Drags row `from`'s grip to the height `to_y`, one event a frame; the
// answers of the release frame, and of every frame when `all`.
struct DragRun {
    std::vector<ins::Action> during;
    std::vector<ins::Action> release;
};
// Spreads the gesture over frames: point at the grip, press, move 6 points to get the drag going,
// then move to the target height. The callback runs after these and before the release frame, so a
// test can make something else happen in the very frame of the drop.
DragRun drag(Panel& panel, props::FrontMatter const& front, std::string_view name, float to_y,
    std::function<void()> before_release = {})
{
    DragRun run;
    panel.frame(front);
    // Read after a frame has been drawn, since the grip's place comes from that frame.
    gui::Pos2 const grip = panel.centre(part(name, "grip"));
    for (auto const& e : { moved(grip), pressed(grip), moved({ grip.x, grip.y + 6 }), moved({ grip.x, to_y }) })
        for (ins::Action& a : panel.frame(front, { e }))
            run.during.push_back(std::move(a));
    if (before_release)
        before_release();
    run.release = panel.frame(front, { released({ grip.x, to_y }) });
    return run;
}

// The middle of the grip, which lies in the row's header line. That is well above the middle of
// the whole row, as the editor sits below the header.
float middle_of(Panel& panel, std::string_view name)
{
    return panel.centre(part(name, "grip")).y;
}

TEST(Inspector, DraggingAGripMovesItsPropertyInTheNote)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\na: 1\nb: 2\nc: 3\nd: 4\n---\n");
    Panel panel;
    panel.frame(front);
    // Row 0 below row 2: before row 3.
    float const below_c = panel.at(part("d", "grip"))->min.y + 2.0f;
    DragRun const moved_down = drag(panel, front, "a", below_c);
    EXPECT_TRUE(moved_down.during.empty());
    ins::action::Write const* write = only_write(moved_down.release);
    ASSERT_NE(write, nullptr);
    // Two points below the top of d's row still counts as above d, so a goes between c and d. Its
    // old place closes up as it leaves.
    EXPECT_EQ(write->text, "---\nb: 2\nc: 3\na: 1\nd: 4\n---\n");
    EXPECT_FALSE(panel.inspector.dragging);

    // Past the last row: to the end.
    DragRun const to_end = drag(panel, front, "b", 895.0f);
    ASSERT_NE(only_write(to_end.release), nullptr);
    EXPECT_EQ(only_write(to_end.release)->text, "---\na: 1\nc: 3\nd: 4\nb: 2\n---\n");

    // Its own slot and the next one move nothing.
    for (float y : { middle_of(panel, "b") - 4.0f, middle_of(panel, "c") - 2.0f }) {
        DragRun const still = drag(panel, front, "b", y);
        EXPECT_TRUE(still.release.empty()) << y;
        EXPECT_FALSE(panel.inspector.dragging);
    }
    // One copy for each of the two drops that wrote; the two that moved nothing made none.
    EXPECT_EQ(panel.inspector.copies, 2u);
}

TEST(Inspector, TheDragShowsItsDropLineAndCursors)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\na: 1\nb: 2\nc: 3\n---\n");
    Panel panel;
    panel.frame(front);
    gui::Pos2 const grip = panel.centre(part("a", "grip"));
    // Row c's place is noted before the drag starts and serves below both as the target and to
    // find the drop line.
    gui::Rect const c = *panel.at(part("c", "grip"));
    panel.frame(front, { moved(panel.centre(part("b", "name"))) });
    // The cursor is looked at one frame after the move, once the part under the pointer is known
    // to be hovered.
    panel.frame(front);
    EXPECT_EQ(panel.last.platform_output.cursor_icon, gui::CursorIcon::PointingHand);
    panel.frame(front, { moved(grip) });
    panel.frame(front);
    EXPECT_EQ(panel.last.platform_output.cursor_icon, gui::CursorIcon::Grab);
    panel.frame(front, { pressed(grip) });
    panel.frame(front, { moved({ grip.x, grip.y + 8 }) });
    panel.frame(front, { moved({ grip.x, c.min.y + 2 }) });
    // This is the index of the dragged row, so 0 means row a and not the lack of a drag.
    EXPECT_EQ(panel.inspector.dragging, 0u);
    EXPECT_EQ(panel.last.platform_output.cursor_icon, gui::CursorIcon::Grabbing);
    // No remove button on the dragged row, hovered or not.
    EXPECT_FALSE(panel.at(part("a", "remove")));
    // The drop line: 2 wide in the accent colour, at the top of row c less 1.
    bool line = false;
    // Width, colour and the height of both ends are all checked, because the frame contains other
    // line segments as well.
    for (auto const& s : kit_test::shapes_of<gui::shape::LineSegmentShape>(panel.last))
        if (s.stroke.width == 2.0f && s.stroke.color == panel.screen.theme.accent && s.points[0].y == c.min.y - 1.0f
            && s.points[1].y == c.min.y - 1.0f)
            line = true;
    EXPECT_TRUE(line);

    // The button let go outside the window: the drag ends with the drop.
    std::vector<ins::Action> const ended = panel.frame(front, { released({ -5, -5 }), moved({ -5, -5 }) });
    EXPECT_FALSE(panel.inspector.dragging);
    (void)ended;
}

TEST(Inspector, ADropInAFrameThatChangedAValueMovesNothing)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\na: 1\nb: 2\nc: x\n---\n");
    Panel panel;
    panel.with_probe();
    panel.specs = { PropertySpec("c", "probe") };
    panel.frame(front);
    float const end = 895.0f;
    // The probe is armed just before the release, so the new value and the drop arrive in the same
    // frame. Armed any earlier, the answer would come out during the drag.
    DragRun const run = drag(panel, front, "a", end, [&] { panel.probe->answer = props::Text("y"); });
    ins::action::Write const* write = only_write(run.release);
    ASSERT_NE(write, nullptr);
    // The new value of c is written and a stays first: the edit wins and the drop is let go, with
    // one write in all.
    EXPECT_EQ(write->text, "---\na: 1\nb: 2\nc: y\n---\n");
    EXPECT_FALSE(panel.inspector.dragging);
}

TEST(Inspector, ADragEndsWhenTheNoteShrinksUnderIt)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\na: 1\nb: 2\nc: 3\n---\n");
    Panel panel;
    // Set by hand instead of dragging. Index 2 is the third row, which the shorter note below
    // doesn't have.
    panel.inspector.dragging = 2;
    // Another edit left one property; the button is still held.
    props::FrontMatter const shorter = props::FrontMatter::parse("---\na: 1\n---\n");
    // The press without a release keeps the button down, so the drag ends because its row is gone
    // and not because the button was let go.
    panel.frame(shorter, { pressed({ 5, 5 }) });
    EXPECT_FALSE(panel.inspector.dragging);
    (void)front;
}

TEST(Inspector, ActionsComeRemovalsFirstThenOneWriteThenOpenings)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\na: 1\nlink: x\n---\n");
    Panel panel;
    panel.with_probe();
    panel.specs = { PropertySpec("link", "probe") };
    panel.frame(front);
    panel.frame(front, { moved(panel.centre(part("a", "name"))) });
    panel.frame(front);
    gui::Pos2 const remove = panel.centre(part("a", "remove"));
    panel.frame(front, { moved(remove) });
    // The click is played out by hand, because the probe has to be armed between the press and the
    // release. With steps, the probe would answer in an earlier frame than the removal.
    panel.frame(front, { pressed(remove) });
    panel.probe->answer = props::Text("y");
    panel.probe->asks = { pt::Request::open_url("https://x.org"), pt::Request::open_link("Plan") };
    std::vector<ins::Action> const answers = panel.frame(front, { released(remove) });
    // Four actions from one frame: the removal, a single write that holds both the removal and the
    // new value of link, then the two openings in the order they were queued.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(std::get<ins::action::Removed>(answers[0]).property.key, "a");
    EXPECT_EQ(std::get<ins::action::Write>(answers[1]).text, "---\nlink: y\n---\n");
    EXPECT_EQ(std::get<ins::action::OpenUrl>(answers[2]).url, "https://x.org");
    EXPECT_EQ(std::get<ins::action::OpenLink>(answers[3]).target, "Plan");
}

TEST(Inspector, LookingAnswersNothingAndCopiesNothing)
{
    props::FrontMatter const front = props::FrontMatter::parse(FIVE);
    Panel panel;
    panel.with_probe();
    panel.specs = { PropertySpec("count", "probe"), PropertySpec("done", "checkbox") };
    panel.frame(front);
    std::vector<ins::Action> seen;
    for (char const* name : { "title", "tags", "due", "done", "count" })
        for (ins::Action& a : panel.frame(front, { moved(panel.centre(part(name, "name"))) }))
            seen.push_back(std::move(a));
    // An editor answering the value already stored changes nothing either.
    panel.probe->answer = props::Text("3");
    for (ins::Action& a : panel.frame(front))
        seen.push_back(std::move(a));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(panel.inspector.copies, 0u);
}

TEST(Inspector, ARepeatedNameIsShownTwiceAndWrittenOnlyWhenChanged)
{
    // Both rows are built from the same name, so their ids would clash if they came from the name
    // alone. The checks below show how this is solved: the first row keeps the plain id and the
    // second uses a child of it, salted with 1.
    props::FrontMatter const front = props::FrontMatter::parse("---\na: 1\na: 2\n---\n");
    Panel panel;
    panel.frame(front);
    panel.frame(front);
    panel.frame(front);
    EXPECT_TRUE(panel.frame(front).empty());
    EXPECT_TRUE(gui::state(panel.screen.ctx()).duplicate_ids().empty());
    EXPECT_TRUE(panel.at(part("a", "grip")));
    EXPECT_TRUE(panel.at(gui::id::child(gui::id::child(ins::row_id("a"), 1), "grip")));
}

// Opens the rename field of `name` as the menu's Rename does, selects what
// it holds and commits `text` with Enter.
std::vector<ins::Action> rename(Panel& panel, props::FrontMatter const& front, std::string_view name, std::string text)
{
    // Sets the inspector's state directly, so these tests don't depend on the menu; the menu's own
    // way here is tested further down.
    panel.inspector.renaming = std::string(name);
    panel.inspector.focus_next = part(name, "rename");
    std::vector<ins::Action> all = panel.frame(front);
    EXPECT_TRUE(gui::has_focus(panel.screen.ctx(), part(name, "rename")));
    gui::Modifiers ctrl;
    // Both flags are set, so the shortcut counts as "select all" whether the field looks at ctrl
    // or at the general command key.
    ctrl.ctrl = true;
    ctrl.command = true;
    std::vector<gui::input::Event> events { gui::input::KeyEvent { gui::Key::A, true, false, ctrl } };
    // With everything selected, typing replaces the old name. No text can't do that, so Backspace
    // deletes the selection to leave an empty field.
    if (!text.empty())
        events.push_back(typed(std::move(text)));
    else
        events.push_back(key(gui::Key::Backspace));
    events.push_back(key(gui::Key::Enter));
    // One empty frame goes before the input and one after it. The last one catches an answer that
    // comes late or is given twice.
    for (auto& batch : { std::vector<gui::input::Event> {}, events, std::vector<gui::input::Event> {} })
        for (ins::Action& a : panel.frame(front, batch))
            all.push_back(std::move(a));
    return all;
}

TEST(Inspector, RenamingAcceptsAGoodNameOnceAndRefusesTheRest)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\ntitle: Plan\nstatus: draft\n---\n");
    // This covers unacceptable names, the empty name, the property's own name and one that another
    // property has.
    for (std::string const name : { "a:b", "#x", "-x", "'x", "\"x", "", "title", "status" }) {
        Panel panel;
        EXPECT_TRUE(rename(panel, front, "title", name).empty()) << name;
        // Unlike the add field, which keeps a refused text, the rename field closes and the old
        // name stands.
        EXPECT_FALSE(panel.inspector.renaming) << name;
    }
    Panel panel;
    std::vector<ins::Action> const answers = rename(panel, front, "title", "heading");
    // Since only_write wants exactly one action over all frames, this also shows that the new name
    // isn't written a second time.
    ins::action::Write const* write = only_write(answers);
    ASSERT_NE(write, nullptr) << answers.size();
    EXPECT_EQ(write->text, "---\nheading: Plan\nstatus: draft\n---\n");
    EXPECT_FALSE(panel.inspector.renaming);
}

TEST(Inspector, WhileRenamingTheRowHasNoNameNorRemove)
{
    props::FrontMatter const front = props::FrontMatter::parse("---\ntitle: Plan\n---\n");
    Panel panel;
    panel.inspector.renaming = "title";
    panel.inspector.focus_next = part("title", "rename");
    panel.frame(front);
    // The point lies in the row's header line, where hovering would otherwise bring up the remove
    // button.
    panel.frame(front, { moved({ 200, 20 }) });
    panel.frame(front);
    EXPECT_TRUE(panel.inspector.renaming);
    EXPECT_FALSE(panel.at(part("title", "name")));
    EXPECT_FALSE(panel.at(part("title", "remove")));
    // A click in the header line opens no menu.
    panel.steps(front, gui_test::click_at({ 200, 20 }));
    EXPECT_FALSE(panel.inspector.menu);
}

TEST(PropertyMenu, TypesMatchByLabelOrId)
{
    pt::PropertyTypes const types;
    auto labels = [&](std::string_view query) {
        std::vector<std::string> out;
        for (pt::PropertyType const* type : ins::matching_types(types, query))
            out.emplace_back(type->label());
        return out;
    };
    // An empty query matches all the types.
    EXPECT_EQ(labels("").size(), 14u);
    // The query may match anywhere in a label, in either case: "Updated" has "date" in its middle.
    EXPECT_EQ(labels("date"), (std::vector<std::string> { "Date", "Date and time", "Updated" }));
    EXPECT_EQ(labels("time"), (std::vector<std::string> { "Date and time" }));
    // The label "Web address" doesn't contain the query, so this match comes from the type's id.
    EXPECT_EQ(labels("url"), (std::vector<std::string> { "Web address" }));
    EXPECT_TRUE(labels("zzz").empty());
}

TEST(PropertyMenu, PlacementKeepsItInTheWindow)
{
    struct Case {
        float ay;
        float bottom;
        float top;
        float list;
    };
    // The parts of the menu around the list take 158 points, and the list gets what is left below
    // ay, held between 120 and 320. For ay 400 and bottom 800 that is 800 - 400 - 158 = 242. For
    // ay 700 nothing is left, so the list takes 120 and the top moves up to 800 - 158 - 120 = 522.
    // For bottom 200 the same sum is negative, so the top stops at 8.
    Case const cases[] = {
        { 100, 1000, 100, 320 },
        { 400, 800, 400, 242 },
        // Near the bottom the menu moves up to fit.
        { 700, 800, 522, 120 },
        // Never above 8 points from the top.
        { 50, 200, 8, 120 },
    };
    for (Case const& c : cases) {
        ins::MenuPlace const place = ins::menu_place(c.ay, c.bottom);
        EXPECT_FLOAT_EQ(place.list_height, c.list) << c.ay;
        EXPECT_FLOAT_EQ(place.top, c.top) << c.ay;
    }
}

// A panel with a note of two properties and the means to open the property menu on one of them.
struct Menu : Panel {
    props::FrontMatter front = props::FrontMatter::parse("---\ncount: 3\nstatus: draft\n---\n");
    // The search box's text field is a child of the menu's search id. The two ids are kept apart,
    // as each can hold text in the gui's memory.
    gui::Id search = gui::id::child(ins::menu_search_id(), "field");

    // Clicks the name of `name`: the menu opens in that frame.
    void open(std::string_view name = "count")
    {
        frame(front);
        steps(front, gui_test::click_at(centre(part(name, "name"))));
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(inspector.menu, std::string(name));
        // One more frame lets the open menu draw itself in full and take the keyboard for its
        // search field.
        frame(front);
    }
    // Returns all texts of the last frame in drawing order, those of the rows behind the menu
    // included, so tests look for entries and don't compare the whole list.
    std::vector<std::string> rows_shown()
    {
        std::vector<std::string> out;
        for (auto const& t : kit_test::texts_of(last))
            out.push_back(t.galley->job.text);
        return out;
    }
};

TEST(PropertyMenu, OpeningFocusesTheSearchAndListsEveryTypeInGroups)
{
    Menu menu;
    menu.open();
    EXPECT_TRUE(gui::has_focus(menu.screen.ctx(), menu.search));
    std::vector<std::string> const texts = menu.rows_shown();
    std::vector<std::string> const wanted { "Rename", "Remove count", "TYPE", "Text", "Number", "Checkbox", "Date",
        "Date and time", "List", "Tags", "Link to a note", "Web address", "Color", "Icon", "Choice", "Created",
        "Updated" };
    // Walks both lists at once: a wanted text counts only after all those before it were found.
    // Other texts in between are skipped, so this checks order as well as presence, and a failure
    // names the first entry that is missing.
    std::size_t found = 0;
    for (std::string const& t : texts)
        if (found < wanted.size() && t == wanted[found])
            ++found;
    EXPECT_EQ(found, wanted.size()) << (found < wanted.size() ? wanted[found] : "");
    // Rules between the five groups inside the list, and one above "TYPE".
    std::size_t rules = 0;
    // Only level lines in the theme's border colour count as rules.
    for (auto const& s : kit_test::shapes_of<gui::shape::LineSegmentShape>(menu.last))
        if (s.points[0].y == s.points[1].y && s.stroke.color == menu.screen.theme.border)
            ++rules;
    EXPECT_EQ(rules, 6u);

    // Typed text narrows the list, without rules.
    menu.frame(menu.front, { typed("date") });
    menu.frame(menu.front);
    std::vector<std::string> const narrowed = menu.rows_shown();
    EXPECT_NE(std::find(narrowed.begin(), narrowed.end(), "Updated"), narrowed.end());
    EXPECT_EQ(std::find(narrowed.begin(), narrowed.end(), "Number"), narrowed.end());

    // Escape closes with no action; reopening starts empty, focused again.
    EXPECT_TRUE(menu.frame(menu.front, { key(gui::Key::Escape) }).empty());
    EXPECT_FALSE(menu.inspector.menu);
    menu.open();
    EXPECT_TRUE(gui::has_focus(menu.screen.ctx(), menu.search));
    // Both places that can hold the query are checked, the field's own text and the menu's copy.
    // Were either left over, the reopened menu would show a narrowed list or stale text.
    EXPECT_EQ(menu.field_text(menu.search), "");
    EXPECT_FALSE(gui::memory_of(menu.screen.ctx()).get_copy<std::string>(ins::menu_search_id()).value_or("").size());
    std::vector<std::string> const again = menu.rows_shown();
    EXPECT_NE(std::find(again.begin(), again.end(), "Number"), again.end());

    // A press outside closes it too.
    EXPECT_TRUE(menu.steps(menu.front, gui_test::click_at({ 590, 890 })).empty());
    EXPECT_FALSE(menu.inspector.menu);
}

TEST(PropertyMenu, EnterTakesTheFirstMatchUnlessItIsTheCurrentType)
{
    struct Case {
        char const* search;
        std::optional<char const*> kind;
    };
    // "Date" matches three types and the first in the list is taken. Blanks around the query and
    // its case don't matter, as "  URL " shows.
    Case const cases[] = {
        { "num", std::nullopt }, // "count" is a number already
        { "Date", "date" },
        { "  URL ", "url" },
        { "zzz", std::nullopt },
    };
    for (Case const& c : cases) {
        Menu menu;
        // Declares the type, so that "num" finds the type the property already has.
        menu.specs = { PropertySpec("count", "number") };
        menu.open();
        menu.frame(menu.front, { typed(c.search) });
        if (std::string_view(c.search) == "zzz") {
            EXPECT_TRUE(menu.shows("No type by that name."));
        }
        std::vector<ins::Action> const answers = menu.frame(menu.front, { key(gui::Key::Enter) });
        if (!c.kind) {
            EXPECT_TRUE(answers.empty()) << c.search;
            continue;
        }
        ASSERT_EQ(answers.size(), 1u) << c.search;
        // The action names the property and the id of the new type, not the label shown in the
        // menu.
        EXPECT_EQ(std::get<ins::action::SetType>(answers[0]), (ins::action::SetType { "count", *c.kind }));
        EXPECT_FALSE(menu.inspector.menu);
    }
}

TEST(PropertyMenu, RenameAndRemove)
{
    Menu menu;
    menu.open("status");
    std::optional<gui::shape::TextShape> const rename = kit_test::text_starting(menu.last, "Rename");
    ASSERT_TRUE(rename);
    EXPECT_TRUE(menu.steps(menu.front, gui_test::click_at(kit_test::text_rect(*rename).center())).empty());
    EXPECT_FALSE(menu.inspector.menu);
    // Choosing Rename changes only the inspector's own state; the note is untouched and no action
    // is answered until a name is committed.
    EXPECT_EQ(menu.inspector.renaming, "status");
    // The row was drawn before the field existed, so the keyboard reaches it one frame later.
    menu.frame(menu.front);
    EXPECT_TRUE(gui::has_focus(menu.screen.ctx(), part("status", "rename")));

    Menu other;
    other.open("status");
    std::optional<gui::shape::TextShape> const remove = kit_test::text_starting(other.last, "Remove status");
    ASSERT_TRUE(remove);
    std::vector<ins::Action> const answers
        = other.steps(other.front, gui_test::click_at(kit_test::text_rect(*remove).center()));
    // Same pair and order as with the row's own remove button, and index 1 is the place of status
    // in the note.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(std::get<ins::action::Removed>(answers[0]).index, 1u);
    EXPECT_EQ(std::get<ins::action::Write>(answers[1]).text, "---\ncount: 3\n---\n");

    // The menu of a property gone meanwhile removes nothing and writes nothing.
    Menu gone;
    gone.open("status");
    props::FrontMatter const without = props::FrontMatter::parse("---\ncount: 3\n---\n");
    // The menu refers to its property by name and stays open although the note no longer has it,
    // so the entry can still be clicked.
    gone.frame(without);
    std::optional<gui::shape::TextShape> const stale = kit_test::text_starting(gone.last, "Remove status");
    ASSERT_TRUE(stale);
    // With nothing by that name to remove, the click answers neither a removal nor a write, and
    // the menu still closes.
    EXPECT_TRUE(gone.steps(without, gui_test::click_at(kit_test::text_rect(*stale).center())).empty());
    EXPECT_FALSE(gone.inspector.menu);
}

} // namespace inspector_tests
