// Property types and the registry of declared properties.

#include <gtest/gtest.h>

#include "support/pinned_zone.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/schema.hpp"

namespace properties_tests {

namespace props = wendle_core::markdown::properties;
namespace pt = wendle_ui::property_types;
using wendle_ui::schema::PropertyRegistry;
using wendle_ui::schema::PropertySpec;

// Row i of the table is held against both the collection's entry i and the type made from enum
// value i, so the table, the enum and the collection must keep one common order. A new built-in
// type needs its row at the same position.
TEST(PropertyTypes, TheFourteenBuiltInsInOrder)
{
    // 2024-03-05 06:07:08 UTC.
    wendle_test::PinnedZone const utc("UTC");
    std::int64_t const at = 1709618828;
    using I = wendle_ui::icons::Icon;
    struct Case {
        std::string_view id;
        std::string_view label;
        I icon;
        bool list;
        std::string_view group;
        props::Value empty;
        pt::Fill fill;
    };
    // The clock stands at 06:07:08, and the format used below has no seconds, so the 8 seconds
    // drop out.
    props::Value const now = props::Text("2024-03-05 06:07");
    Case const cases[] = {
        { "text", "Text", I::Text, false, "basic", props::Text {}, pt::Fill::None },
        { "number", "Number", I::Number, false, "basic", props::Text {}, pt::Fill::None },
        { "checkbox", "Checkbox", I::Check, false, "basic", props::Text("false"), pt::Fill::None },
        { "date", "Date", I::Calendar, false, "dates", props::Text {}, pt::Fill::None },
        { "datetime", "Date and time", I::Calendar, false, "dates", props::Text {}, pt::Fill::None },
        { "list", "List", I::List, true, "lists", props::List {}, pt::Fill::None },
        { "tags", "Tags", I::Tag, true, "lists", props::List {}, pt::Fill::None },
        { "link", "Link to a note", I::Link, false, "links", props::Text {}, pt::Fill::None },
        { "url", "Web address", I::Link, false, "links", props::Text {}, pt::Fill::None },
        { "color", "Color", I::Appearance, false, "other", props::Text {}, pt::Fill::None },
        { "icon", "Icon", I::Bulb, false, "other", props::Text {}, pt::Fill::None },
        { "choice", "Choice", I::List, false, "other", props::Text {}, pt::Fill::None },
        { "created", "Created", I::Calendar, false, "automatic", now, pt::Fill::OnCreate },
        { "updated", "Updated", I::Clock, false, "automatic", now, pt::Fill::OnSave },
    };
    // A type added without a row here stops the build, before any test runs.
    static_assert(std::size(cases) == pt::BUILTIN_COUNT);
    pt::PropertyTypes const types;
    ASSERT_EQ(types.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Case const& c = cases[i];
        // Built directly so that it can be given the fixed time. The collection's own entries get
        // no such time, which is why only their ids are compared.
        pt::BuiltinType const type(static_cast<pt::Builtin>(i), at);
        EXPECT_EQ(types.at(i).id(), c.id);
        EXPECT_EQ(type.id(), c.id);
        EXPECT_EQ(type.label(), c.label) << c.id;
        EXPECT_EQ(type.icon(), c.icon) << c.id;
        EXPECT_EQ(type.is_list(), c.list) << c.id;
        EXPECT_EQ(type.group(), c.group) << c.id;
        // A null spec is allowed. The format makes a difference only to the two automatic types,
        // whose empty value is already the formatted time.
        EXPECT_EQ(type.empty(nullptr, "%Y-%m-%d %H:%M"), c.empty) << c.id;
        EXPECT_EQ(type.fill(), c.fill) << c.id;
        // Types that are not automatic answer nullopt, which keeps "nothing to fill in" apart from
        // filling in an empty text.
        std::optional<std::string> const filled = type.fill_value({ "%Y-%m-%d %H:%M", "---\nx: 1\n---\n" });
        if (c.fill == pt::Fill::None)
            EXPECT_EQ(filled, std::nullopt) << c.id;
        else
            EXPECT_EQ(filled, "2024-03-05 06:07") << c.id;
    }
    // Built-in types have no owner, so a fresh collection lists none.
    EXPECT_TRUE(types.owners().empty());
    EXPECT_TRUE(types.owned_by("x").empty());
    EXPECT_TRUE(types.owned_by("").empty());
    // The pairs of id and label follow the same order as the table: index 4 is its fifth row.
    EXPECT_EQ(types.choices()[4], (std::pair<std::string, std::string> { "datetime", "Date and time" }));
    // A clock before 1970 reads as 1970.
    EXPECT_EQ(pt::BuiltinType(pt::Builtin::Updated, -5).fill_value({ "%Y-%m-%d %H:%M:%S", "" }), "1970-01-01 00:00:00");
}

TEST(PropertyTypes, ChoicesStartAtTheFirstOptionAndOwnersListTheirTypes)
{
    PropertySpec const mood = PropertySpec("mood", "choice").with_options({ "calm", "busy" });
    PropertySpec const bare("mood", "choice");
    pt::BuiltinType const choice(pt::Builtin::Choice);
    // The first option, "calm", is the starting value. With no options, or no spec at all, the
    // value starts as an empty text.
    EXPECT_EQ(choice.empty(&mood, ""), props::Value(props::Text("calm")));
    EXPECT_EQ(choice.empty(&bare, ""), props::Value(props::Text {}));
    EXPECT_EQ(choice.empty(nullptr, ""), props::Value(props::Text {}));
    // Other types ignore the spec.
    EXPECT_EQ(pt::BuiltinType(pt::Builtin::Text).empty(&mood, ""), props::Value(props::Text {}));

    pt::PropertyTypes types;
    // This is a second type with the id "date". The lookup at the end must still give the built-in
    // one at index 3.
    types.add(std::make_unique<pt::BuiltinType>(pt::Builtin::Date), "Plan");
    types.add(std::make_unique<pt::BuiltinType>(pt::Builtin::Url), "plan");
    types.add(std::make_unique<pt::BuiltinType>(pt::Builtin::Icon), "Plan");
    // Owners are told apart by case and listed once each, in the order they first appear: three
    // additions give two owners.
    EXPECT_EQ(types.owners(), (std::vector<std::string> { "Plan", "plan" }));
    std::vector<wendle_ui::widgets::Chip> const chips = types.owned_by("Plan");
    // Only the two types added under "Plan" come back, in the order they were added; the Url type
    // belongs to "plan".
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].label, "Date");
    EXPECT_EQ(chips[0].icon, wendle_ui::icons::Icon::Calendar);
    EXPECT_EQ(chips[1].label, "Icon");
    EXPECT_FALSE(chips[1].removable);
    // The first type of an id is the one in force.
    EXPECT_EQ(types.find("date"), &types.at(3));
}

TEST(PropertyRegistry, RegisteringGroupingAndTheSpecsInForce)
{
    PropertyRegistry registry;
    registry.register_("a", PropertySpec("Mood", "text"));
    registry.register_("b", PropertySpec("Due", "text"));
    registry.register_("a", PropertySpec("mood", "choice"));
    registry.register_("a", PropertySpec("size", "number"));
    // The last registration of a name wins in place, whoever made the first.
    ASSERT_EQ(registry.specs().size(), 3u);
    // "mood" replaces "Mood" at index 0, because names match without regard to case, and the new
    // spelling and kind are both kept.
    EXPECT_EQ(registry.specs()[0], PropertySpec("mood", "choice"));
    // The revision counts registrations, not specs: four calls leave three specs, and the
    // replacement raised it too. A count of specs alone would miss a replacement.
    EXPECT_EQ(registry.revision(), 4u);
    auto const groups = registry.by_owner();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, "a");
    // "a" holds "mood" and "size". The replaced "Mood" is not counted as a third.
    EXPECT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[1].first, "b");

    // The user's "due" as a date leaves the plugin's "Due" out.
    std::vector<PropertySpec> const user { PropertySpec("due", "date") };
    // The user's properties come first, then those of the registry in its order, without any name
    // the user already has: one and three make three here, not four.
    EXPECT_EQ(wendle_ui::schema::in_force(user, registry),
        (std::vector<PropertySpec> {
            PropertySpec("due", "date"), PropertySpec("mood", "choice"), PropertySpec("size", "number") }));
}

} // namespace properties_tests
