// The Properties page, drawn headless: adding, typing and removing the
// user's properties, a choice's options, the plugins' sections, the card
// behind the rows and the timestamp row.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings_page_screen.hpp"
#include "support/pinned_zone.hpp"
#include "wendle_core/time.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/schema.hpp"
#include "wendle_ui/settings_page/properties.hpp"

namespace properties_page_tests {

namespace sp = wendle_ui::settings_page;
namespace sa = sp::action;
namespace pt = wendle_ui::property_types;
using page_test::Actions;
using wendle_ui::schema::PropertySpec;

// A plugin's type: only what the page reads of it matters.
class RatingType final : public pt::PropertyType {
public:
    // A spec's kind refers to a type by this id: the plugin test registers "mood" with kind
    // "rating" to reach this type.
    std::string_view id() const override { return "rating"; }
    std::string_view label() const override { return "Rating"; }
    wendle_ui::icons::Icon icon() const override { return wendle_ui::icons::Icon::Number; }
    bool is_list() const override { return false; }
    std::string_view group() const override { return "Plugins"; }
    wendle_core::markdown::properties::Value empty(PropertySpec const*, std::string_view) const override { return {}; }
    pt::Fill fill() const override { return pt::Fill::None; }
    std::optional<std::string> fill_value(pt::FillContext const&) const override { return std::nullopt; }
    // No value ever comes back, so drawing a rating reports no edit.
    std::optional<wendle_core::markdown::properties::Value> edit(
        gui::Ui&, pt::EditContext&, wendle_core::markdown::properties::Value const&) const override
    {
        return std::nullopt;
    }
};

// Handed to the page as its present moment, so the sample dates in the timestamp row are the same
// on every run.
constexpr std::int64_t MARCH_5_NOON = 1709640000; // 2024-03-05 12:00:00 UTC

// Adds the two sources the page reads besides the settings. The environment points at this
// object's own members, so a test can add types or register properties after construction and the
// next frame shows them. The screen has to stay where it was built while it is in use.
struct PropsScreen : page_test::PageScreen {
    pt::PropertyTypes types;
    wendle_ui::schema::PropertyRegistry registry;
    PropsScreen()
    {
        env.property_types = &types;
        env.properties = &registry;
        body = [](gui::Ui& ui, sp::PageContext& context) { sp::properties(ui, context, MARCH_5_NOON); };
    }
    // Rows are addressed by position, not by name. When row 0 is removed, the property that was
    // row 1 answers to index 0, so an id has to be worked out again after a removal.
    gui::Id type_select(std::size_t i) { return gui::id::child(gui::id::make("property-type"), i); }
    gui::Id remove_button(std::size_t i) { return gui::id::child(gui::id::make("property-remove"), i); }
    gui::Id option_field(std::size_t i) { return gui::id::child(gui::id::make("property-option-new"), i); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (PropertySpec const& s : settings.suggested_properties)
            out.push_back(s.name);
        return out;
    }
    /// Types the text into the entry field and presses Enter, in one frame
    /// after the click that focuses it.
    void enter(gui::Id field, std::string const& text)
    {
        gui::Rect const r = bounds(field);
        // A control that is not drawn has a width of 0. The assertion leaves only this helper and
        // not the test that called it, so callers still check the outcome themselves.
        ASSERT_GT(r.width(), 0.0f) << "no field for " << text;
        run(gui_test::click_at(r.center()));
        // The text comes before Enter in the list, so Enter commits what was just typed.
        run({ gui::input::TextEvent { text }, gui_test::key(gui::Key::Enter) });
    }
};

// A refused name has three signs: no property is added, no action is pushed and the text stays in
// the field. An accepted one is appended to the list and pushes a single Changed.
TEST(PropertiesPage, NewNamesAreRefusedWhenTheFileCouldNotKeepThem)
{
    PropsScreen p;
    // Cleared so that the page has no property rows, whatever the settings start with. The field
    // for a new name must be there even then.
    p.settings.suggested_properties.clear();
    EXPECT_EQ(p.bounds(p.type_select(0)).width(), 0.0f) << "no property row";
    EXPECT_GT(p.bounds(gui::id::make("property-new")).width(), 0.0f);

    p.settings.suggested_properties = { PropertySpec("status", "text") };
    // "Status" clashes with "status" because names are compared without regard to case; the other
    // two are refused for the comma and the colon.
    for (std::string typed : { "Status", "a,b", "a:b" }) {
        SCOPED_TRACE(typed);
        p.enter(gui::id::make("property-new"), typed);
        EXPECT_EQ(p.names(), (std::vector<std::string> { "status" }));
        EXPECT_EQ(p.actions, Actions {});
        EXPECT_EQ(kit_test::node(p.run(), gui::id::make("property-new")).value, typed) << "left to put right";
        // Emptied for the next case.
        gui::memory_of(p.frames.ctx()).insert_temp<std::string>(gui::id::make("property-new"), std::string());
    }

    // A well-known name takes its type while the selector is on text; after
    // another type was picked it takes that one, and the selector goes back.
    p.enter(gui::id::make("property-new"), "tags");
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
    // The spec made from the name alone is the yardstick: "tags" gets the kind "tags" although the
    // selector still says text.
    EXPECT_EQ(p.settings.suggested_properties.back(), PropertySpec::named("tags"));
    EXPECT_EQ(p.settings.suggested_properties.back().kind, "tags");
    gui::Id const new_type = gui::id::child(gui::id::make("property-new-type"), "select");
    p.pick(new_type, "Number");
    p.enter(gui::id::make("property-new"), "rank");
    // The picked type wins over the name. The selector then returns to "Text", so the pick counts
    // for one property only.
    EXPECT_EQ(p.settings.suggested_properties.back(), PropertySpec("rank", "number"));
    EXPECT_EQ(kit_test::node(p.run(), new_type).label, "Text");
}

// Options are typed into the field of row 0 one after another. Those that cannot be kept leave the
// list as it was and do not stop the next one from being added.
TEST(PropertiesPage, AChoiceKeepsOnlyOptionsTheFileCanHold)
{
    PropsScreen p;
    p.settings.suggested_properties = { PropertySpec("level", "choice") };
    EXPECT_TRUE(p.shown("No options yet"));
    for (std::string typed : { "low", "high", "low", "a|b", "x=y" })
        p.enter(p.option_field(0), typed);
    // Five are typed and two stay: the second "low" is a repeat, and "a|b" and "x=y" are turned
    // down for the characters in them.
    EXPECT_EQ(p.settings.suggested_properties[0].options, (std::vector<std::string> { "low", "high" }));
    EXPECT_TRUE(p.shown("2 options"));
    // This differs from the field for a new property, which keeps a refused name for correction.
    // The last text typed was "x=y", and the field is empty after it.
    EXPECT_EQ(kit_test::node(p.run(), p.option_field(0)).value, "") << "a dropped option is gone from the field";

    // The card grew by a line of chips: its background was painted again at
    // its new height in the same frame.
    gui::FullOutput const& out = p.run();
    auto const rects = kit_test::shapes_of<gui::shape::RectShape>(out);
    // Taken from the same output as the rectangles, so the two positions belong to one frame and
    // can be compared.
    gui::Rect const field = kit_test::node(out, gui::id::make("property-new")).bounds;
    // Looks for a rectangle that starts at the left edge of the card and ends at most 20 points
    // below the new-property field. With the field ending at 300, a bottom edge from 300 to 320
    // passes; a background left at its old, shorter height would end above 300.
    bool fits = false;
    for (auto const& r : rects)
        if (r.rect.min.x <= 21.0f && r.rect.max.y >= field.max.y && r.rect.max.y <= field.max.y + 20.0f)
            fits = true;
    EXPECT_TRUE(fits) << "the well ends under the new-property row";
}

// The pick is aimed at index 1 and the removal at index 0. The pick must still land on "mood",
// even though the removal moves that property to index 0 in the same frame.
TEST(PropertiesPage, ChangesMadeInOneFramePushOneChange)
{
    PropsScreen p;
    p.settings.suggested_properties = { PropertySpec("level", "choice"), PropertySpec("mood", "text") };
    // The second property's list is open; one frame picks a type in it and
    // removes the first property.
    gui::memory_of(p.frames.ctx()).insert_temp<bool>(gui::id::child(p.type_select(1), "open"), true);
    gui::FullOutput const& open = p.run();
    std::optional<gui::Rect> number;
    // The selector's own node is skipped, so only an entry of the open list can match. The bounds
    // are copied out because more frames run before they are clicked.
    for (auto const& n : open.accessibility->nodes)
        if (n.label == "Number" && n.id.value != p.type_select(1).value)
            number = n.bounds;
    ASSERT_TRUE(number);
    gui::Rect const first = p.bounds(p.type_select(0));
    // The remove button exists only while the pointer is over its row, so the pointer goes there
    // before the button's bounds are read.
    p.run({ gui_test::moved({ first.max.x + 10.0f, first.center().y }) });
    gui::Rect const bin = p.bounds(p.remove_button(0));
    ASSERT_GT(bin.width(), 0.0f);
    // Both clicks travel in one list of events, the list entry first and the remove button second,
    // so a single frame has to handle them together.
    std::vector<gui::input::Event> both = gui_test::click_at(number->center());
    for (auto const& e : gui_test::click_at(bin.center()))
        both.push_back(e);
    p.run(both);
    EXPECT_EQ(p.settings.suggested_properties, (std::vector<PropertySpec> { PropertySpec("mood", "number") }));
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));

    // Picking the entry already selected pushes nothing.
    p.pick(p.type_select(0), "Number");
    // The Changed from the frame before is no longer here: actions holds what the latest input led
    // to, not a running total.
    EXPECT_EQ(p.actions, Actions {});
}

// The button is looked up three times: with no pointer on the page, with the pointer on row 0, and
// for row 1 while row 0 has the pointer.
TEST(PropertiesPage, TheRemoveButtonShowsUnderThePointerAndRemovesOneAFrame)
{
    PropsScreen p;
    p.settings.suggested_properties = { PropertySpec("a", "text"), PropertySpec("b", "text") };
    EXPECT_EQ(p.bounds(p.remove_button(0)).width(), 0.0f);
    gui::Rect const row = p.bounds(p.type_select(0));
    // The spot is 100 points left of the type selector, over the name, which shows that the row as
    // a whole reacts and not just its controls.
    p.run({ gui_test::moved({ row.min.x - 100.0f, row.center().y }) });
    gui::Rect const bin = p.bounds(p.remove_button(0));
    ASSERT_GT(bin.width(), 0.0f);
    EXPECT_EQ(kit_test::node(p.run(), p.remove_button(0)).label, "Remove");
    EXPECT_EQ(p.bounds(p.remove_button(1)).width(), 0.0f) << "only the row under the pointer";
    p.run(gui_test::click_at(bin.center()));
    // "b" becomes row 0 through this removal, and the same click must not take it too.
    EXPECT_EQ(p.names(), (std::vector<std::string> { "b" }));
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
}

// Tests the two helpers behind a row without drawing anything: the note under a property and the
// entries of its type selector.
TEST(PropertiesPage, TypeNotesAndChoices)
{
    pt::PropertyTypes const types;
    // The kind and the number of options to give the spec, with the note expected for them;
    // nullopt means the row has no note.
    struct Case {
        std::string kind;
        std::size_t options;
        std::optional<std::string> note;
    };
    Case const cases[] = {
        { "created", 0, "Filled in with the time a note is made" },
        { "updated", 0, "Set to the time of every save" },
        { "choice", 0, "No options yet" },
        { "choice", 1, "1 option" },
        { "choice", 3, "3 options" },
        { "text", 2, std::nullopt },
    };
    for (Case const& c : cases) {
        PropertySpec spec("x", c.kind);
        // Gives the options different names: a count of 3 becomes "o0", "o1" and "o2".
        spec.options.assign(c.options, "o");
        for (std::size_t i = 0; i < c.options; ++i)
            spec.options[i] += std::to_string(i);
        // The result of find is dereferenced here, so a kind added to the table has to be one the
        // types know. The last case shows that options lead to a note only for a choice: "text"
        // with two of them has none.
        EXPECT_EQ(sp::type_note(*types.find(c.kind), spec), c.note) << c.kind << c.options;
    }

    sp::TypeChoices const known = sp::type_choices(types, "created");
    // A kind that is known adds nothing to the list: there is one entry for each type, and the
    // selected one is found by its index.
    ASSERT_EQ(known.choices.size(), types.size());
    EXPECT_EQ(known.choices[known.selected].label, "Created");
    EXPECT_EQ(known.choices[known.selected].detail, std::optional<std::string_view>("Automatic"));
    EXPECT_FALSE(known.choices[0].detail);
    EXPECT_FALSE(known.choices[0].new_group);
    sp::TypeChoices const gone = sp::type_choices(types, "rating");
    // No type has the id "rating" here, so an extra entry stands in for it at the end. With 14
    // built-in types there are 15 entries and index 14 is selected. It shows the bare id as its
    // label, starts a group of its own and has no icon.
    ASSERT_EQ(gone.choices.size(), types.size() + 1);
    EXPECT_EQ(gone.selected, types.size());
    EXPECT_EQ(gone.choices.back().label, "rating");
    EXPECT_TRUE(gone.choices.back().new_group);
    EXPECT_FALSE(gone.choices.back().icon);
}

// Two owners register properties, but only "acme.moods" has a manifest among the installed
// plugins, so both ways of finding a caption show up on one page.
TEST(PropertiesPage, PluginSectionsAreCaptionedByTheirPlugins)
{
    PropsScreen p;
    p.types.add(std::make_unique<RatingType>(), "acme.moods");
    p.registry.register_("acme.moods", PropertySpec("mood", "rating"));
    p.registry.register_("other.thing", PropertySpec("weather", "text"));
    auto manifest = wendle_plugin::manifest::Manifest::parse("id = \"acme.moods\"\nname = \"Mood tracker\"\nversion = "
                                                             "\"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = "
                                                             "\"main.rn\"\n");
    ASSERT_TRUE(manifest);
    std::vector<wendle_plugin::installed::Installed> installed;
    installed.push_back({ "/plugins/moods", std::move(*manifest), std::nullopt });
    p.env.installed = installed;

    gui::FullOutput const& out = p.run();
    // The caption is the manifest's name in capitals: "Mood tracker" becomes "MOOD TRACKER".
    EXPECT_TRUE(kit_test::text_starting(out, "MOOD TRACKER"));
    EXPECT_TRUE(kit_test::text_starting(out, "OTHER.THING")) << "no plugin of that id: its id";
    EXPECT_TRUE(kit_test::text_starting(out, "Types it adds, for any property:"));
    EXPECT_TRUE(kit_test::text_starting(out, "weather"));
    // The text counts in whichever of the three fields a node carries it, and a node that has it
    // in several still counts once.
    std::size_t set_by = 0;
    for (auto const& n : out.accessibility->nodes)
        if (n.description == "Set by its plugin" || n.value == "Set by its plugin" || n.label == "Set by its plugin")
            ++set_by;
    EXPECT_EQ(set_by, 2u) << "mood and weather";

    // A plugin with types and no properties gets its chips but no card.
    PropsScreen only_types;
    // Nothing is registered and no plugin is listed as installed, so the section exists because of
    // the type alone and its caption falls back to the owner's id.
    only_types.types.add(std::make_unique<RatingType>(), "acme.moods");
    gui::FullOutput const& chips = only_types.run();
    EXPECT_TRUE(kit_test::text_starting(chips, "ACME.MOODS"));
    EXPECT_TRUE(kit_test::text_starting(chips, "Types it adds, for any property:"));
    EXPECT_TRUE(kit_test::text_starting(chips, "Rating"));
}

TEST(PropertiesPage, TheTimestampRowOffersPresetsAndItsOwnFormat)
{
    // Held for the whole test, since the day and the offset in the samples depend on the zone.
    // Twelve hours ahead of UTC, noon on 5 March would already be written as 6 March.
    wendle_test::PinnedZone const utc("UTC");
    PropsScreen p;
    gui::Id const row = gui::id::make("timestamp-format");
    // The free text field sits under the row's id and is drawn only while the row is on "Custom",
    // so a width of 0 means that a preset is in force.
    gui::Id const field = gui::id::child(row, "text");
    EXPECT_TRUE(p.shown("How automatic dates are written, like "
        + wendle_core::time::format_at(MARCH_5_NOON, "%Y-%m-%dT%H:%M:%S%:z") + "."));
    EXPECT_EQ(kit_test::node(p.run(), row).value, "ISO 8601");
    EXPECT_EQ(p.bounds(field).width(), 0.0f);

    p.settings.timestamp_format = "%d.%m.%Y";
    EXPECT_TRUE(p.shown("How automatic dates are written, like 05.03.2024. Codes: %Y year, %m month, %d day, %H:%M "
                        "time, %S seconds, %:z offset from UTC."));
    // Nobody picked "Custom" here: a stored format that matches no preset puts the row there by
    // itself and brings up the explanation of the codes.
    EXPECT_EQ(kit_test::node(p.run(), row).value, "Custom");
    p.commit(field, "%Q");
    // A refused format leaves the stored one alone and pushes no action.
    EXPECT_EQ(p.settings.timestamp_format, "%d.%m.%Y") << "not a format";
    EXPECT_EQ(p.actions, Actions {});
    // Picking a preset writes its format straight into the settings and takes the text field away.
    p.pick(row, "Date");
    EXPECT_EQ(p.settings.timestamp_format, "%Y-%m-%d");
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
    EXPECT_EQ(kit_test::node(p.run(), row).value, "Date");
    EXPECT_EQ(p.bounds(field).width(), 0.0f);

    // Custom picked keeps the field, even for a preset's value typed in it.
    p.pick(row, "Custom");
    // Picking "Custom" only opens the field; the stored format is the same as before, so there is
    // nothing to report.
    EXPECT_EQ(p.actions, Actions {});
    p.commit(field, "%Y-%m-%d %H:%M");
    EXPECT_EQ(p.settings.timestamp_format, "%Y-%m-%d %H:%M");
    // The stored format alone would now match a preset, so the row has to remember the pick apart
    // from the settings. Otherwise the field would vanish as soon as such a format was committed.
    EXPECT_EQ(kit_test::node(p.run(), row).value, "Custom");
    EXPECT_GT(p.bounds(field).width(), 0.0f);
}

TEST(PropertiesPage, ByTheKeyboardAlone)
{
    PropsScreen p;
    // The number of properties before the addition, which is also the index the new one gets,
    // since it is appended.
    std::size_t const mood = p.settings.suggested_properties.size();
    auto const focused = [&] { return gui::focused_id(p.frames.ctx()); };
    // Gives an empty label when nothing has the focus, so loops can compare it without a special
    // case.
    auto const focused_label = [&](gui::FullOutput const& out) {
        std::optional<gui::Id> const id = focused();
        return id ? kit_test::node(out, *id).label : std::string();
    };
    // Tab, and Shift+Tab back, until the control has the keys.
    auto reach = [&](gui::Id id, bool back = false) {
        gui::input::Modifiers shift;
        shift.shift = back;
        // Stops at once if the control already has the focus, and after 80 presses at the latest,
        // so a control that Tab cannot reach fails the assertion and does not hang the test.
        for (int i = 0; i < 80 && focused() != id; ++i)
            p.run({ gui::input::KeyEvent { gui::Key::Tab, true, false, shift } });
        return focused() == id;
    };
    // One frame is drawn first so that there are controls for Tab to move between.
    p.run();
    ASSERT_TRUE(reach(gui::id::make("property-new"))) << "Tab reaches Add a property";
    p.run({ gui::input::TextEvent { "mood" } });
    p.run({ gui_test::key(gui::Key::Enter) });
    ASSERT_EQ(p.names().size(), mood + 1);
    EXPECT_EQ(p.settings.suggested_properties[mood], PropertySpec::named("mood"));

    // The new row stands above the field that made it, so the way to its type is backwards.
    ASSERT_TRUE(reach(p.type_select(mood), true)) << "Shift+Tab goes back to its type";
    p.run({ gui_test::key(gui::Key::Enter) });
    // A frame is drawn after each Tab before the label is read, so the label belongs to the entry
    // that has the focus now. The limit of 40 ends the search if "Choice" never comes up.
    for (int i = 0; i < 40 && focused_label(p.run()) != "Choice"; ++i)
        p.run({ gui_test::key(gui::Key::Tab) });
    ASSERT_EQ(focused_label(p.run()), "Choice") << "Tab walks the open list";
    p.run({ gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(p.settings.suggested_properties[mood].kind, "choice");

    // This field exists only since the kind became "choice", and it must take its place in the Tab
    // order right away.
    ASSERT_TRUE(reach(p.option_field(mood))) << "the choice's option field comes next";
    p.run({ gui::input::TextEvent { "good" } });
    p.run({ gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(p.settings.suggested_properties[mood].options, (std::vector<std::string> { "good" }));
}

} // namespace properties_page_tests
