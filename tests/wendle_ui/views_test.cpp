// Kinds of tab view: the registry, making views again from their state, and
// where a view of a given width is placed in its tab.

#include "wendle_ui/views.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace views_tests {

using namespace wendle_ui::views;

// Gives back the state it was made from, so a round trip through the registry can be compared. It
// overrides neither the width nor the colour, which lets the tests see the defaults of View. The
// state is copied, since the view passed in may point to a string that is gone later.
class Stub final : public View {
public:
    explicit Stub(std::string_view state)
        : m_state(state)
    {
    }
    std::string title() const override { return "Stub"; }
    wendle_ui::icons::Icon icon() const override { return wendle_ui::icons::Icon::Graph; }
    std::string state() const override { return m_state; }

private:
    std::string m_state;
};

Factory stub()
{
    return [](std::string_view state) { return std::make_unique<Stub>(state); };
}

std::vector<std::string> ids_of(ViewRegistry const& registry)
{
    std::vector<std::string> ids;
    for (Kind const& kind : registry.kinds())
        ids.push_back(kind.id);
    return ids;
}

TEST(ViewRegistry, RegisteringAgainMovesAKindToTheEnd)
{
    ViewRegistry registry;
    registry.register_kind("wendle.graph", "Graph", stub());
    registry.register_kind("pl.board", "Board", stub());
    registry.register_kind("pl.list", "List", stub());
    // The id is already there, so its title is replaced and its place is given up: three kinds
    // remain, not four.
    registry.register_kind("wendle.graph", "Graph 2", stub());
    EXPECT_EQ(ids_of(registry), (std::vector<std::string> { "pl.board", "pl.list", "wendle.graph" }));
    EXPECT_EQ(registry.get("wendle.graph")->title, "Graph 2");

    // Removing an id that isn't registered changes nothing.
    registry.unregister("pl.none");
    EXPECT_EQ(ids_of(registry), (std::vector<std::string> { "pl.board", "pl.list", "wendle.graph" }));
    registry.unregister("pl.board");
    EXPECT_EQ(ids_of(registry), (std::vector<std::string> { "pl.list", "wendle.graph" }));
    EXPECT_EQ(registry.get("pl.board"), nullptr);
}

TEST(ViewRegistry, MakesAViewAgainFromItsState)
{
    ViewRegistry registry;
    registry.register_kind("wendle.graph", "Graph", stub());
    // A registered kind may still fail to make a view. The caller gets null, just as for an id
    // nobody registered.
    registry.register_kind("pl.never", "Never", [](std::string_view) { return nullptr; });
    for (std::string state : { "", "around:2" }) {
        std::unique_ptr<View> first = registry.make("wendle.graph", state);
        ASSERT_TRUE(first);
        // The second view is made from what the first one reports, not from the original string,
        // which is how a saved tab would come back.
        std::unique_ptr<View> again = registry.make("wendle.graph", first->state());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->state(), state);
        EXPECT_EQ(again->width(), Width::full());
        EXPECT_FALSE(again->color());
    }
    EXPECT_FALSE(registry.make("pl.never", ""));
    EXPECT_FALSE(registry.make("pl.gone", ""));
}

TEST(ViewPlacement, CentresAGivenWidthWithinTheTab)
{
    // The body is 800 wide with its middle at x = 500, and its top and bottom are kept at any
    // width.
    gui::Rect const body { { 100, 40 }, { 900, 640 } };
    struct Case {
        Width width;
        float line_width;
        float expected;
    };
    // A width is held between 120 and, in this body, 752, which is 48 less than the tab. So 790
    // drops to 752, while 60 and -5 rise to 120. A readable width takes the line width, 700 or
    // 900, and is held to the same bounds.
    Case const cases[] = {
        { Width::fixed(640), 700, 640 },
        { Width::fixed(790), 700, 752 },
        { Width::fixed(60), 700, 120 },
        { Width::readable(), 700, 700 },
        { Width::readable(), 900, 752 },
        { Width::fixed(-5), 700, 120 },
    };
    for (Case const& c : cases) {
        gui::Rect r = placed(c.width, body, c.line_width);
        EXPECT_FLOAT_EQ(r.width(), c.expected) << c.width.points << ' ' << c.line_width;
        EXPECT_FLOAT_EQ(r.center().x, 500);
        EXPECT_EQ(r.min.y, 40);
        EXPECT_EQ(r.max.y, 640);
    }
    EXPECT_EQ(placed(Width::full(), body, 700), body);
    // A tab narrower than a column still gets the least column, centred.
    gui::Rect narrow = placed(Width::fixed(400), gui::Rect { { 0, 0 }, { 100, 50 } }, 700);
    // The lower bound wins over the upper one: 120 in a tab of 100 runs from -10 to 110.
    EXPECT_FLOAT_EQ(narrow.width(), 120);
    EXPECT_FLOAT_EQ(narrow.center().x, 50);
}

} // namespace views_tests
