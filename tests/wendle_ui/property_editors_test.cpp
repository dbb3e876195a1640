// The property value editors under scripted input: what each type's control
// stores for what is typed or clicked, and what it asks its caller to open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "property_screen.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace property_editors_tests {

namespace props = wendle_core::markdown::properties;
namespace pt = wendle_ui::property_types;
using gui_test::click_at;
using gui_test::key;
using kit_test::Screen;
using kit_test::text_rect;
using kit_test::text_starting;
using wendle_ui::schema::PropertySpec;

using property_test::typed;

// One editor in a 300-point region.
struct Editor : property_test::PropertyScreen {
    // The region starts at (10, 10) and is 300 points wide; the positions checked in the tests
    // below are counted from those numbers.
    Editor(pt::Builtin which, props::Value start)
        : PropertyScreen(which, std::move(start), kit_test::box(10, 10, 300, 300))
    {
    }

    // Clicks the painted text starting with `label`; false when none shows.
    bool click_text(std::string const& label)
    {
        // The text is looked up in a freshly drawn frame, so the click lands where the label is
        // painted now.
        std::optional<gui::shape::TextShape> const shown = text_starting(frame(), label);
        if (!shown)
            return false;
        frame(click_at(text_rect(*shown).center()));
        return true;
    }

    // Clicks the field showing `label`, types `text` and presses Enter; the
    // answer of those frames.
    std::optional<props::Value> commit(std::string const& label, std::string const& text)
    {
        // Forgets what earlier frames answered, so the result can only come from this commit.
        answer.reset();
        if (!click_text(label)) {
            // The function returns a value, which rules out a fatal assertion; the failure is
            // recorded and the test goes on.
            ADD_FAILURE() << "no field shows " << label;
            return std::nullopt;
        }
        // A frame passes between the click and the text so that the field has the focus by the
        // time the text arrives.
        frame();
        frame({ typed(text), key(gui::Key::Enter) });
        // One more frame picks up an answer that comes only after the frame with Enter.
        frame();
        return answer;
    }

    // A part that is not drawn has a width of 0, which the tests use to check that a button is
    // missing.
    gui::Rect bounds(std::string_view part) { return kit_test::node(frame(), gui::id::child(row, part)).bounds; }
};

TEST(PropertyEditors, TypedFieldsStoreWhatPassesTheirCheck)
{
    // The hint is what the empty field paints and is how commit finds it. A stored value of
    // nullopt means the text is refused and no answer comes at all.
    struct Case {
        pt::Builtin type;
        char const* hint;
        char const* typed;
        std::optional<char const*> stored;
    };
    // What passes is stored as typed apart from spaces around it: "  12  " becomes "12", but "1e3"
    // is not rewritten as 1000. Dates are checked by their shape and not against the calendar, so
    // "2024-02-31" passes and "2024-2-3" does not. A choice without a spec has no options to offer
    // and takes free text.
    Case const cases[] = {
        { pt::Builtin::Number, "0", "1e3", "1e3" },
        { pt::Builtin::Number, "0", "-0.5", "-0.5" },
        { pt::Builtin::Number, "0", "+7", "+7" },
        { pt::Builtin::Number, "0", "NaN", "NaN" },
        { pt::Builtin::Number, "0", "inf", "inf" },
        { pt::Builtin::Number, "0", "  12  ", "12" },
        { pt::Builtin::Number, "0", "1,5", std::nullopt },
        { pt::Builtin::Number, "0", "12 kg", std::nullopt },
        { pt::Builtin::Date, "YYYY-MM-DD", "2024-02-31", "2024-02-31" },
        { pt::Builtin::Date, "YYYY-MM-DD", "2024-2-3", std::nullopt },
        { pt::Builtin::DateTime, "YYYY-MM-DD HH:MM", "2024-05-01T09:30Z", "2024-05-01T09:30Z" },
        { pt::Builtin::DateTime, "YYYY-MM-DD HH:MM", "2024-05-01", std::nullopt },
        { pt::Builtin::Text, "Empty", " a note ", "a note" },
        { pt::Builtin::Choice, "Empty", "free", "free" },
    };
    for (Case const& c : cases) {
        // A new editor for each case, so no text or focus is carried over from the one before.
        Editor editor(c.type, props::Text {});
        std::optional<props::Value> const got = editor.commit(c.hint, c.typed);
        if (c.stored)
            EXPECT_EQ(got, props::Value(props::Text(*c.stored))) << c.typed;
        else
            EXPECT_EQ(got, std::nullopt) << c.typed;
    }
}

TEST(PropertyEditors, EmptyingAFieldStoresAnEmptyText)
{
    // An empty text is an accepted answer for these types, although it is neither a number nor a
    // date. That is how a value gets cleared.
    for (pt::Builtin const type : { pt::Builtin::Number, pt::Builtin::Date, pt::Builtin::DateTime }) {
        Editor editor(type, props::Text("7"));
        ASSERT_TRUE(editor.click_text("7"));
        editor.frame();
        // The value is a single character, so one Backspace empties the field.
        editor.frame({ key(gui::Key::Backspace), key(gui::Key::Enter) });
        EXPECT_EQ(editor.answer, props::Value(props::Text {}));
    }
}

// A new row's editor is given the keyboard by a focus request: the edit
// starts from the value, and Enter on it changes nothing.
TEST(PropertyEditors, AFocusRequestStartsTheEditFromTheValue)
{
    Editor editor(pt::Builtin::Number, props::Text("5"));
    editor.frame();
    // The request goes to the id of the inner field, not of the row, after a first frame has drawn
    // that field.
    gui::request_focus(editor.screen.ctx(), gui::id::child(editor.row, "field"));
    editor.frame();
    EXPECT_TRUE(text_starting(editor.frame(), "5"));
    editor.frame({ key(gui::Key::Enter) });
    // Enter on an unchanged text gives no answer, so merely entering a new row does not count as
    // an edit.
    EXPECT_EQ(editor.answer, std::nullopt);
}

TEST(PropertyEditors, CheckboxTicksForTrueWordsAndStoresTrueOrFalse)
{
    // The second member is the value after one click, so "false" there means that the box was
    // ticked at first. "Yes", " ON ", "1" and "TRUE" tick it whatever their case or outer spaces;
    // anything else, "2" and the empty text included, leaves it clear.
    struct Case {
        char const* value;
        char const* stored;
    };
    Case const cases[] = { { "Yes", "false" }, { " ON ", "false" }, { "1", "false" }, { "TRUE", "false" },
        { "no", "true" }, { "", "true" }, { "2", "true" } };
    for (Case const& c : cases) {
        Editor editor(pt::Builtin::Checkbox, props::Text(c.value));
        gui::Rect const box = editor.bounds("field");
        // The box sits 4 points in from the region's left edge: 10 + 4 = 14.
        EXPECT_FLOAT_EQ(box.min.x, 14.0f) << c.value;
        EXPECT_FLOAT_EQ(box.width(), 28.0f) << c.value;
        editor.frame(click_at(box.center()));
        EXPECT_EQ(editor.answer, props::Value(props::Text(c.stored))) << c.value;
    }
}

TEST(PropertyEditors, ListsAndTagsAddNewPiecesOnly)
{
    // The "#" is painted in front of a tag but is not part of the stored value.
    Editor tags(pt::Builtin::Tags, props::List { "a", "d" });
    EXPECT_TRUE(text_starting(tags.frame(), "#a"));
    // The text is split at its commas and each piece loses its outer spaces and every leading "#":
    // "#a" and "a" are already there, "##b" becomes "b", the blank piece is dropped and "c" is
    // new. The answer is not written back into the editor, so the commits that follow start from
    // "a" and "d" again.
    EXPECT_EQ(tags.commit("Add a tag\u2026", " #a, ##b , a, , c "), props::Value(props::List { "a", "d", "b", "c" }));
    // Nothing new still answers the list.
    EXPECT_EQ(tags.commit("Add a tag\u2026", "d, #a"), props::Value(props::List { "a", "d" }));
    // Pieces repeated within one commit go in once.
    EXPECT_EQ(tags.commit("Add a tag\u2026", "e, e, #e"), props::Value(props::List { "a", "d", "e" }));

    // A text is one item, untrimmed.
    Editor list(pt::Builtin::List, props::Text("x"));
    std::optional<gui::shape::TextShape> const chip = text_starting(list.frame(), "x");
    ASSERT_TRUE(chip);
    EXPECT_FALSE(text_starting(list.frame(), "#x"));
    EXPECT_EQ(list.commit("Add\u2026", "y"), props::Value(props::List { "x", "y" }));
    // Drops the answer of the commit above, so the check below sees only what the click did.
    list.answer.reset();
    gui::Rect const remove
        = kit_test::node(list.frame(), gui::id::child(gui::id::child(gui::id::child(list.row, "chips"), "remove"), 0))
              .bounds;
    ASSERT_GT(remove.width(), 0.0f);
    list.frame(click_at(remove.center()));
    // The value is still the single "x", since the "y" from before was only an answer. Removing
    // that one item leaves an empty list and not an empty text.
    EXPECT_EQ(list.answer, props::Value(props::List {}));

    // "#" stays in the pieces of a list.
    Editor plain(pt::Builtin::List, props::List {});
    EXPECT_EQ(plain.commit("Add\u2026", "#x, y"), props::Value(props::List { "#x", "y" }));
}

TEST(PropertyEditors, LinksWrapTheTypedNameAndOfferToOpenIt)
{
    struct Case {
        char const* typed;
        char const* stored;
    };
    // Brackets are added only to a name that does not begin with them: "[[Other" stays as it is,
    // without a closing pair.
    Case const cases[] = { { "Project", "[[Project]]" }, { "[[Other", "[[Other" }, { "z", "[[z]]" } };
    for (Case const& c : cases) {
        Editor editor(pt::Builtin::Link, props::Text {});
        EXPECT_EQ(editor.commit("[[Note]]", c.typed), props::Value(props::Text(c.stored))) << c.typed;
        // An empty link has nothing to open.
        EXPECT_EQ(editor.bounds("open").width(), 0.0f);
    }
    // The name to open is the value without its spaces and brackets, so a plain name, a wrapped
    // one and one wrapped twice all ask for "Project".
    for (char const* value : { "[[Project]]", "Project", " [[[[Project]]]] " }) {
        Editor editor(pt::Builtin::Link, props::Text(value));
        gui::Rect const open = editor.bounds("open");
        ASSERT_FLOAT_EQ(open.width(), 24.0f) << value;
        // The button is 24 points wide and ends at the region's right edge: 310 - 12 = 298.
        EXPECT_FLOAT_EQ(open.center().x, 10.0f + 300.0f - 12.0f);
        EXPECT_FLOAT_EQ(open.center().y, 10.0f + 14.0f);
        editor.frame(click_at(open.center()));
        // The editor opens nothing itself. It leaves a request for its caller, and the value is
        // not touched.
        EXPECT_EQ(editor.requests, (std::vector<pt::Request> { pt::Request::open_link("Project") })) << value;
        EXPECT_EQ(editor.answer, std::nullopt);
    }
    // Brackets with nothing between them name no note, so there is no button, just as for an empty
    // value.
    Editor brackets(pt::Builtin::Link, props::Text("[[]]"));
    EXPECT_EQ(brackets.bounds("open").width(), 0.0f);
}

TEST(PropertyEditors, OnlyWebAddressesGetAnOpenButton)
{
    for (char const* value : { "ftp://x", " https://x", "HTTPS://x", "javascript:alert(1)", "" }) {
        Editor editor(pt::Builtin::Url, props::Text(value));
        EXPECT_EQ(editor.bounds("open").width(), 0.0f) << value;
    }
    // Only the beginning is looked at, so the space in "a b" does no harm, and the request carries
    // the value unchanged.
    for (char const* value : { "https://x", "http://x.org/a b" }) {
        Editor editor(pt::Builtin::Url, props::Text(value));
        editor.frame(click_at(editor.bounds("open").center()));
        EXPECT_EQ(editor.requests, (std::vector<pt::Request> { pt::Request::open_url(value) })) << value;
    }
    // Addresses are stored as typed, unchecked.
    Editor editor(pt::Builtin::Url, props::Text {});
    EXPECT_EQ(editor.commit("https://", "not an address"), props::Value(props::Text("not an address")));
}

TEST(PropertyEditors, ChoicesKeepAStrayValueVisibleAndStoreThePick)
{
    PropertySpec const spec = PropertySpec("mood", "choice").with_options({ "low", "high" });
    Editor editor(pt::Builtin::Choice, props::Text("medium"));
    // Without the spec this would be a free text field and not a list. The editor only points at
    // it, so the spec has to live at least as long as the editor does.
    editor.spec = &spec;
    gui::Rect const pill = editor.bounds("field");
    EXPECT_FLOAT_EQ(pill.height(), 28.0f);
    EXPECT_TRUE(text_starting(editor.frame(), "medium"));
    editor.frame(click_at(pill.center()));
    // The click is handled in one frame and the open list is read from the next.
    gui::FullOutput const& open = editor.frame();
    // The stray value first, then the choices in order.
    std::vector<std::string> listed;
    for (auto const& text : kit_test::texts_of(open))
        for (char const* item : { "medium", "low", "high" })
            if (text.galley->job.text == item)
                listed.emplace_back(item);
    // "medium" is painted twice, once on the control and once as the first entry of the list;
    // "low" and "high" appear in the list alone. That is why looking for "high" finds its entry.
    EXPECT_EQ(listed, (std::vector<std::string> { "medium", "medium", "low", "high" }));
    std::optional<gui::shape::TextShape> high;
    for (auto const& text : kit_test::texts_of(open))
        if (text.galley->job.text == "high")
            high = text;
    ASSERT_TRUE(high);
    editor.frame(click_at(text_rect(*high).center()));
    EXPECT_EQ(editor.answer, props::Value(props::Text("high")));

    // An empty value shows the first choice without writing it.
    Editor empty(pt::Builtin::Choice, props::Text {});
    empty.spec = &spec;
    EXPECT_TRUE(text_starting(empty.frame(), "low"));
    // Showing "low" is only display: until something is picked there is no answer, so looking at a
    // note does not change it.
    EXPECT_EQ(empty.answer, std::nullopt);
}

TEST(PropertyEditors, AutomaticDatesAreShownNeverEdited)
{
    struct Case {
        pt::Builtin type;
        char const* value;
        char const* shown;
        char const* tip;
    };
    // An empty value shows "Not yet", and a value that is there is shown as it stands. The tip
    // depends on the type and not on the value.
    Case const cases[] = {
        { pt::Builtin::Created, "", "Not yet", "Set when wendle makes the note" },
        { pt::Builtin::Updated, "", "Not yet", "Set on every save" },
        { pt::Builtin::Updated, "2024-01-01 10:00", "2024-01-01 10:00", "Set on every save" },
    };
    for (Case const& c : cases) {
        Editor editor(c.type, props::Text(c.value));
        gui::FullOutput const& out = editor.frame();
        std::optional<gui::shape::TextShape> const shown = text_starting(out, c.shown);
        ASSERT_TRUE(shown) << c.shown;
        // The tip may be in any of the three texts of a node, so all of them are compared.
        bool tipped = false;
        for (auto const& node : out.accessibility->nodes)
            tipped = tipped || node.value == c.tip || node.label == c.tip || node.description == c.tip;
        EXPECT_TRUE(tipped) << c.tip;
        // Tries what would edit a text field, a click followed by typing and Enter, and expects no
        // answer from it.
        editor.frame(click_at(text_rect(*shown).center()));
        editor.frame({ typed("x"), key(gui::Key::Enter) });
        EXPECT_EQ(editor.answer, std::nullopt);
    }
}

// Two text editors are drawn in every frame and differ only in their place and the last part of
// their id. What is being typed is kept under that id, so it must not show up in the other row.
TEST(PropertyEditors, TwoRowsNeverShareWhatIsBeingTyped)
{
    Screen screen { true };
    pt::BuiltinType const text(pt::Builtin::Text);
    std::vector<pt::Request> requests;
    std::vector<std::optional<props::Value>> answers(2);
    auto body = [&](gui::Ui& ui) {
        for (int i = 0; i < 2; ++i) {
            // The rows start at y 10 and 50 and are 30 high, so the clicks at y 24 and 64 each
            // fall inside one of them.
            gui::ui::Ui area = ui.child(kit_test::box(10, 10 + 40.0f * static_cast<float>(i), 300, 30));
            pt::EditContext context { .kit = screen.kit,
                .id = gui::id::child(gui::id::make("inspector-row"), i == 0 ? "a" : "b"),
                .name = "",
                .pattern = "",
                .requests = requests,
                .spec = nullptr };
            // An answer lasts for one frame and later frames give none, so it is stored only when
            // there is one; plain assignment would wipe it again.
            if (auto got = text.edit(area, context, props::Text {}))
                answers[static_cast<std::size_t>(i)] = std::move(got);
        }
    };
    screen.run(body);
    screen.run(body, click_at({ 60, 24 }));
    screen.run(body);
    screen.run(body, { typed("first") });
    // "first" was typed without Enter. Clicking into the other row takes the focus away, and that
    // commits it.
    screen.run(body, click_at({ 60, 64 }));
    screen.run(body);
    screen.run(body, { typed("second"), key(gui::Key::Enter) });
    EXPECT_EQ(answers[0], props::Value(props::Text("first")));
    EXPECT_EQ(answers[1], props::Value(props::Text("second")));
}

TEST(PropertyEditors, ValuesAsTextAndAsItems)
{
    EXPECT_EQ(pt::value_text(props::List { "a", "b" }), "a, b");
    EXPECT_EQ(pt::value_text(props::Other {}), "");
    // A text is a single item with its spaces kept, but one made only of spaces counts as no item.
    EXPECT_EQ(pt::value_items(props::Text(" x ")), (std::vector<std::string> { " x " }));
    EXPECT_TRUE(pt::value_items(props::Text("  ")).empty());
    EXPECT_TRUE(pt::value_items(props::Other {}).empty());
    // An empty name stays empty and does not become "[[]]", so clearing a link really clears it.
    // Reading a target out of "[[]]" likewise gives none.
    EXPECT_EQ(pt::link_value(""), "");
    EXPECT_EQ(pt::link_target("[[]]"), std::nullopt);
}

} // namespace property_editors_tests
