// Entrances of plugin view nodes on an injected frame clock: how far each
// motion has come at a time, a staggered column's items one after another,
// repaints only while something moves, nothing with animations off, and a
// second play only after the item was out of sight for a while.

#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wendle_plugin/view.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/plugin_view/entrance.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace entrance_test_tests {

using namespace wendle_ui::plugin_view;
using wendle_plugin::animation::Ease;
using wendle_plugin::view::Enter;
using wendle_plugin::view::Node;
using wendle_plugin::view::Way;
namespace vn = wendle_plugin::view::node;

// The arguments run span, ease, delay, stagger, while `Enter` itself puts delay before span.
// Naming each field keeps those floats from being swapped without a word from the compiler.
Enter enter(Way kind, float span = 0.3f, Ease ease = Ease::Out, float delay = 0.0f, float stagger = 0.0f)
{
    return Enter { .kind = kind, .delay = delay, .span = span, .ease = ease, .stagger = stagger };
}

TEST(Entrance, EachMotionAtItsTime)
{
    struct Case {
        char const* name;
        Enter enter;
        // Seconds since the entrance began, its delay included: with a delay of 1, 0.5 is still
        // hidden, and 1.0 with a span of 0 is already finished.
        double since;
        float fade;
        float scale;
        // Distance from the resting place in points, y growing downwards, so a rise starts at +10
        // and a slide at -14 on x.
        gui::Vec2 offset;
        // Stays true through the delay, when nothing moves yet, so that frames keep coming until
        // the motion starts.
        bool running;
    };
    // The fade runs ahead of the motion: 0.24 of 0.3 is 80% and already opaque. That is why the
    // step case at 0.25 expects full opacity while the item still sits its whole 10 points low. An
    // infinite `since` must land on the settled look and not on NaN.
    Case const cases[] = {
        { "a fade has not begun", enter(Way::Fade), 0.0, 0.0f, 1.0f, {}, true },
        { "a fade is opaque at 80% of its span", enter(Way::Fade), 0.24, 1.0f, 1.0f, {}, true },
        { "a rise starts 10 points low", enter(Way::Rise), 0.0, 0.0f, 1.0f, { 0.0f, 10.0f }, true },
        { "a slide starts 14 to the left", enter(Way::Slide), 0.0, 0.0f, 1.0f, { -14.0f, 0.0f }, true },
        { "a pop starts small", enter(Way::Pop, 0.3f, Ease::Back), 0.0, 0.0f, 0.94f, {}, true },
        { "done past its span", enter(Way::Rise), 0.31, 1.0f, 1.0f, {}, false },
        { "before its delay it is hidden", enter(Way::Rise, 0.3f, Ease::Out, 1.0f), 0.5, 0.0f, 1.0f, { 0, 10 }, true },
        { "a span of 0 shows at its delay", enter(Way::Rise, 0.0f, Ease::Out, 1.0f), 1.0, 1.0f, 1.0f, {}, false },
        { "a step stays put until the end", enter(Way::Rise, 0.3f, Ease::Step), 0.25, 1.0f, 1.0f, { 0, 10 }, true },
        { "animations off: shown at once", enter(Way::Pop), std::numeric_limits<double>::infinity(), 1.0f, 1.0f, {},
            false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EntranceLook const look = entrance_look(c.enter, c.since, c.enter.delay);
        EXPECT_NEAR(look.fade, c.fade, 1e-5f);
        EXPECT_NEAR(look.scale, c.scale, 1e-5f);
        EXPECT_NEAR(look.offset.x, c.offset.x, 1e-4f);
        EXPECT_NEAR(look.offset.y, c.offset.y, 1e-4f);
        EXPECT_EQ(look.running, c.running);
    }
    // The "back" easing overshoots before it settles, about the centre.
    float most = 0.0f;
    // No single moment is named for the overshoot; the largest of the samples 0.01 s apart has to
    // pass 1, though the pop starts at 0.94.
    for (double t = 0.0; t < 0.3; t += 0.01)
        most = std::max(most, entrance_look(enter(Way::Pop, 0.3f, Ease::Back), t, 0.0).scale);
    EXPECT_GT(most, 1.0f);
    EntranceLook const popping = entrance_look(enter(Way::Pop, 0.3f, Ease::Linear), 0.0, 0.0);
    gui::Rect const item = gui::Rect::from_min_size({ 100, 40 }, { 200, 20 });
    // Scaling has to hold the item's centre, here (200, 50). At a scale of 0.94 the 200 wide item
    // would be 188 wide around that same point.
    gui::transform::TSTransform const t = popping.transform(item);
    EXPECT_NEAR(t.apply(item.center()).x, item.center().x, 1e-3f);
    EXPECT_NEAR(t.apply(item.center()).y, item.center().y, 1e-3f);
    EXPECT_LT(t.apply(item).width(), item.width());
}

/// A column coming in, drawn on frames whose time the test sets.
struct Coming {
    kit_test::Screen screen { false, wendle_ui::theme::Theme::light(), { 400, 400 } };
    Node tree;
    // The root id of the drawn view, made from the name given, so two of these with different
    // names don't draw under the same ids.
    gui::Id base;

    Coming(std::string const& name, Enter how)
        : tree { vn::Entering {
            Node::column({ Node::caption("one"), Node::caption("two"), Node::caption("three"), Node::caption("four") }),
            how } }
        , base(gui::id::child(gui::id::make("entrance-test"), name))
    {
    }
    // With `shown` false the frame still runs at `time` and only the tree is left out, which is
    // what being out of sight means in these tests.
    gui::FullOutput const& at(double time, bool shown = true)
    {
        return screen.run(
            [&](gui::Ui& ui) {
                if (!shown)
                    return;
                // Made anew in each frame, so nothing kept in it can carry an entrance from one
                // frame to the next.
                Out out;
                out.base = base;
                draw(ui, screen.kit, "acme.tasks", tree, out);
            },
            {}, time);
    }
    // Gives NaN for a text that wasn't painted. Comparisons with NaN are false, so the
    // expectations built on it fail instead of passing unseen.
    static float top(gui::FullOutput const& out, std::string const& text)
    {
        std::optional<gui::shape::TextShape> const found = kit_test::text_starting(out, text);
        return found ? found->pos.y : std::nanf("");
    }
};

TEST(Entrance, AStaggeredColumnComesInItemByItemAndThenAsksForNothing)
{
    Coming c("stagger", enter(Way::Rise, 0.3f, Ease::Linear, 0.0f, 0.05f));
    // This frame starts the entrance. The fourth item waits 3 * 0.05 = 0.15 s and then moves for
    // 0.3 s, so all is still after 0.45 s, long before the frame at 12.0.
    c.at(10.0);
    gui::FullOutput const settled_copy = c.at(12.0);
    // Captions are written in lower case in the tree but painted in capitals, and the search is on
    // the painted text.
    float const one = Coming::top(settled_copy, "ONE");
    float const four = Coming::top(settled_copy, "FOUR");
    EXPECT_EQ(settled_copy.repaint_delay, gui::output::NO_REPAINT) << "a finished entrance asks no repaint";

    // A second screen with the same tree and size lays out alike, so the resting places measured
    // above serve as the reference for this one in motion.
    Coming d("stagger, again", enter(Way::Rise, 0.3f, Ease::Linear, 0.0f, 0.05f));
    d.at(20.0);
    // At 0.15 s the first item has done half of its 0.3 s, and with linear easing half of the 10
    // points are left. The fourth has only reached the end of its delay and is still the full 10
    // low.
    gui::FullOutput const& moving = d.at(20.15);
    EXPECT_EQ(moving.repaint_delay, 0.0) << "a running one does";
    EXPECT_NEAR(Coming::top(moving, "FOUR"), four + 10.0f, 0.01f) << "the fourth starts 0.15 s after the first";
    EXPECT_NEAR(Coming::top(moving, "ONE"), one + 5.0f, 0.01f) << "the first is half way";
}

TEST(Entrance, HiddenAWhileItComesInAgain)
{
    struct Case {
        char const* name;
        double hidden;
        bool again;
    };
    for (Case const& c : { Case { "two seconds", 2.0, true }, Case { "half a second", 0.5, false } }) {
        SCOPED_TRACE(c.name);
        Coming v(c.name, enter(Way::Rise, 0.3f, Ease::Linear));
        v.at(30.0);
        float const settled = Coming::top(v.at(31.0), "ONE");
        // The clock goes on in steps of 0.1 s with the view left out, so the hidden time is made
        // of real frames and not of one long jump.
        for (double t = 31.1; t < 31.0 + c.hidden; t += 0.1)
            v.at(t, false);
        // The view returns 0.05 s after the hidden stretch, 33.05 or 31.55. If the entrance plays
        // again this is its first frame and the item is well below its place; if not, it must be
        // exactly where it settled.
        float const back = Coming::top(v.at(31.0 + c.hidden + 0.05), "ONE");
        if (c.again)
            EXPECT_GT(back, settled + 1.0f);
        else
            EXPECT_FLOAT_EQ(back, settled);
    }
}

TEST(Entrance, WithAnimationsOffNothingMoves)
{
    // The setting is shared by the whole process, so the old value is kept and put back at the
    // end. The checks in between are EXPECTs, which don't leave the function, so the restoring
    // line is reached even when one fails.
    std::uint8_t const before = wendle_ui::anim::SETTING.exchange(0);
    Coming c("off", enter(Way::Rise, 0.3f, Ease::Linear));
    // The very first frame is the telling one: a rise that did play would paint the text 10 points
    // low here and at rest a second later.
    float const first = Coming::top(c.at(40.0), "ONE");
    gui::FullOutput const& later = c.at(41.0);
    EXPECT_FLOAT_EQ(first, Coming::top(later, "ONE"));
    EXPECT_EQ(later.repaint_delay, gui::output::NO_REPAINT);
    wendle_ui::anim::SETTING.store(before);
}

} // namespace entrance_test_tests
