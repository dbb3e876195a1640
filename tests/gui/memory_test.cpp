/*
 * Checks the store that keeps widget state by id and type, its saved text form, and the animations
 * and scroll areas that carry values from frame to frame. Restoring checks the text line by line,
 * but a value is turned into its type only when it is asked for, so a value of the wrong type or
 * one nobody reads can stay as it is. Animation tests pass the time in themselves, which makes
 * every step exact. Scroll tests feed pointer and wheel events to a frame and compare the
 * resulting offsets, at the end also after a save and restore into a new context.
 */
#include "gui/memory.hpp"

#include <gtest/gtest.h>

#include "gui/animation.hpp"
#include "gui/scroll.hpp"
#include "interact_support.hpp"
#include "support/result_matchers.hpp"

namespace memory_tests {

using gui::Context;
using gui::Id;
using gui::Memory;
using gui::Rect;
using gui::Vec2;
using namespace gui_test;

TEST(Memory, ValuesAreKeyedByIdAndType)
{
    Memory m;
    Id a = gui::id::make("a");
    m.insert_temp<bool>(a, true);
    // The same id with another type is a separate entry, so this does not replace the bool.
    m.insert_temp<float>(a, 2.5f);
    EXPECT_EQ(m.get_copy<bool>(a), true);
    EXPECT_EQ(m.get_copy<float>(a), 2.5f);
    // A known id asked for with a type never stored gives null; nothing is converted.
    EXPECT_EQ(m.get<int>(a), nullptr);
    EXPECT_EQ(m.get<bool>(gui::id::make("b")), nullptr);
    // The call returns a reference into the store, so the addition changes the stored value: 2.5 +
    // 1 = 3.5.
    m.get_temp_or_insert<float>(a) += 1.0f;
    EXPECT_EQ(m.get_copy<float>(a), 3.5f);
    m.remove<bool>(a);
    EXPECT_EQ(m.get<bool>(a), nullptr);
    EXPECT_NE(m.get<float>(a), nullptr);
}

TEST(Memory, PersistedStateSurvivesSaveAndRestore)
{
    Id open = gui::id::make("open"), width = gui::id::make("width"), name = gui::id::make("name"),
       place = gui::id::make("place"), temp = gui::id::make("temp"), unread = gui::id::make("unread");
    std::string saved;
    {
        Memory m;
        m.insert_persisted<bool>(open, true);
        m.insert_persisted<float>(width, 312.25f);
        // Tabs separate the fields of a saved line, newlines end it and backslashes start an
        // escape, so all three must be escaped on saving to come back unchanged.
        m.insert_persisted<std::string>(name, "tab\there\nand \\ back");
        m.insert_persisted<Rect>(place, Rect { { 1.5f, -2 }, { 300, 400.125f } });
        // The largest 64-bit value would lose digits on a way through floating point.
        m.insert_persisted<std::uint64_t>(unread, 18446744073709551615ull);
        m.insert_temp<float>(temp, 9.0f);
        saved = m.save();
    }
    Memory restored;
    ASSERT_THAT(restored.restore(saved), wendle_test::IsOk());
    EXPECT_EQ(restored.get_persisted_or_insert<bool>(open), true);
    EXPECT_EQ(restored.get_persisted_or_insert<float>(width), 312.25f);
    EXPECT_EQ(restored.get_persisted_or_insert<std::string>(name), "tab\there\nand \\ back");
    EXPECT_EQ(restored.get_persisted_or_insert<Rect>(place), (Rect { { 1.5f, -2 }, { 300, 400.125f } }));
    // The default passed in comes back, which shows that the stored 9 never reached the text.
    EXPECT_EQ(restored.get_persisted_or_insert<float>(temp, -1.0f), -1.0f) << "temporary values are not saved";
    // Read with another type, a saved value is left alone.
    EXPECT_EQ(restored.get_persisted_or_insert<bool>(width, false), false);
    // What nobody asked for in this run is saved again, not lost.
    Memory again;
    // `unread` was never asked for from `restored`, so its save has to pass that entry on. The
    // width has to survive as well, although it was also read as a bool.
    ASSERT_THAT(again.restore(restored.save()), wendle_test::IsOk());
    EXPECT_EQ(again.get_persisted_or_insert<std::uint64_t>(unread), 18446744073709551615ull);
    EXPECT_EQ(again.get_persisted_or_insert<float>(width), 312.25f);
}

TEST(Memory, DamagedTextIsAnErrorAndChangesNothing)
{
    Id a = gui::id::make("a");
    Memory good;
    good.insert_persisted<float>(a, 1.0f);
    std::string valid = good.save();
    // The last four have a valid header and then fail on the line itself: no fields, an id of 4
    // digits instead of 16, an id that is not hexadecimal, and an unknown escape.
    char const* damaged[] = {
        "",
        "something else\n",
        "wendle-gui-memory 1\nnot a line\n",
        "wendle-gui-memory 1\n0123\tf32\t1\n",
        "wendle-gui-memory 1\nzzzzzzzzzzzzzzzz\tf32\t1\n",
        "wendle-gui-memory 1\n0000000000000001\tstr\tbad escape \\q\n",
    };
    for (char const* text : damaged) {
        Memory m;
        m.insert_persisted<float>(a, 7.0f);
        ASSERT_THAT(m.restore(valid), wendle_test::IsOk());
        EXPECT_THAT(m.restore(text), wendle_test::FailedWithKind(wendle_shared::ErrorKind::InvalidData)) << text;
        // The value 1 shows two things: the valid text replaced the 7 set before it, and the
        // failed restore after it left that 1 in place.
        EXPECT_EQ(m.get_persisted_or_insert<float>(a), 1.0f);
    }
    // A value of the right line shape that its type cannot read falls back to the default.
    Memory m;
    // The header line is 20 characters long with its newline, so the 16 characters from there are
    // the id of the saved entry.
    ASSERT_THAT(
        m.restore("wendle-gui-memory 1\n" + std::string(valid.substr(20, 16)) + "\tf32\tabc\n"), wendle_test::IsOk());
    EXPECT_EQ(m.get_persisted_or_insert<float>(a, 5.0f), 5.0f);
}

TEST(Animation, ValuesFollowTheFrameClock)
{
    Id id = gui::id::make("fade");
    // The cases run in order on one manager and build on each other. The change to true at 1.0
    // lasts 0.2 seconds, so 1.05 is a quarter of the way, where easing gives 4 * 0.25^3 = 0.0625
    // instead of 0.25.
    struct Case {
        double time;
        bool target;
        float expected;
    } cases[] = {
        { 0.0, false, 0.0f }, // first call jumps
        { 1.0, true, 0.0f }, // starts towards 1
        { 1.05, true, 4.0f * 0.25f * 0.25f * 0.25f }, // a quarter through, eased in
        { 1.1, true, 0.5f },
        { 1.2, true, 1.0f },
        { 5.0, true, 1.0f },
    };
    gui::AnimationManager anims;
    for (Case const& c : cases) {
        float v = anims.animate_bool(id, c.target, 0.2f, c.time);
        EXPECT_NEAR(v, c.expected, 1e-4f) << "at " << c.time;
    }
    // Linear value animation retargeted half-way starts from where it is.
    Id w = gui::id::make("width");
    EXPECT_EQ(anims.animate_value(w, 100.0f, 1.0f, 0.0, gui::Easing::Linear), 100.0f);
    EXPECT_NEAR(anims.animate_value(w, 200.0f, 1.0f, 1.0, gui::Easing::Linear), 100.0f, 1e-4f);
    EXPECT_NEAR(anims.animate_value(w, 200.0f, 1.0f, 1.5, gui::Easing::Linear), 150.0f, 1e-4f);
    // A new target at half-way must not make the value jump: it stays at 150 and then heads for 0,
    // reaching 75 after half of the new second.
    EXPECT_NEAR(anims.animate_value(w, 0.0f, 1.0f, 1.5, gui::Easing::Linear), 150.0f, 1e-4f);
    EXPECT_NEAR(anims.animate_value(w, 0.0f, 1.0f, 2.0, gui::Easing::Linear), 75.0f, 1e-4f);
}

TEST(Animation, RunningAnimationsKeepFramesComingAndSetTimesGiveSetValues)
{
    Frames f;
    bool open = false;
    float value = -1;
    auto ui
        = [&](Context& ctx) { value = gui::animate_bool(ctx, gui::id::make("open"), open, 0.5f, gui::Easing::Linear); };
    // The first call takes its target at once, so nothing is running and no further frame is asked
    // for.
    EXPECT_EQ(f.run({}, ui, 10.0).repaint_delay, gui::output::NO_REPAINT);
    open = true;
    // A delay of 0 asks for the next frame straight away; once the half second is over, at 11.5,
    // the requests stop.
    EXPECT_EQ(f.run({}, ui, 11.0).repaint_delay, 0.0);
    EXPECT_EQ(value, 0.0f);
    f.run({}, ui, 11.25);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(f.run({}, ui, 11.5).repaint_delay, gui::output::NO_REPAINT);
    EXPECT_EQ(value, 1.0f);
}

TEST(Scroll, TheWheelScrollsTheInnermostAreaAndTheOffsetIsRemembered)
{
    Frames f;
    gui::ScrollOutput outer, inner;
    gui::Response deep;
    auto ui = [&](Context& ctx) {
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        outer = gui::ScrollArea(gui::id::make("outer"))
                    .show(ctx, p, Rect::from_min_size({ 0, 0 }, { 200, 200 }), [&](gui::Painter& op, gui::Pos2 origin) {
                        inner = gui::ScrollArea(gui::id::make("inner"))
                                    .show(ctx, op, Rect::from_min_size(origin + Vec2(0, 50), { 100, 100 }),
                                        [&](gui::Painter&, gui::Pos2 o) {
                                            deep = gui::interact(ctx, Rect::from_min_size(o + Vec2(0, 320), { 50, 20 }),
                                                gui::make_id(ctx, "deep"), gui::Sense::click_only());
                                            return Vec2 { 100, 400 };
                                        });
                        return Vec2 { 200, 1000 };
                    });
    };
    // The amount is in points. The minus sign makes a positive argument scroll towards the end of
    // the content, which raises the offset.
    auto wheel = [](float lines) {
        return gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, Vec2 { 0, -lines }, {} };
    };
    // The pointer goes over the inner area, which covers x 0 to 100 and y 50 to 150, before the
    // wheel turns, because the wheel acts on the area under the pointer.
    f.run({ moved({ 20, 80 }) }, ui);
    f.run({ wheel(120) }, ui);
    EXPECT_EQ(inner.offset, Vec2(0, 120));
    EXPECT_EQ(outer.offset, Vec2(0, 0));
    f.run({ wheel(1000) }, ui);
    // The content is 400 high and the view 100, so the offset ends at 300.
    EXPECT_EQ(inner.offset, Vec2(0, 300)) << "clamped to the content";
    // The widget scrolled into view is hit where it shows; the clip hides the rest.
    EXPECT_EQ(deep.interact_rect, Rect::from_min_size({ 0, 50 - 300 + 320 }, { 50, 20 }));
    f.run(click_at({ 10, 80 }), ui);
    EXPECT_TRUE(deep.clicked());
    // At x 150 the pointer is beside the inner area, so the outer one scrolls. Its offset of
    // exactly 500 also shows that the wheel travel left over by the inner area was not handed on
    // to it.
    f.run({ moved({ 150, 20 }), wheel(500) }, ui);
    EXPECT_EQ(outer.offset, Vec2(0, 500));
    EXPECT_EQ(inner.viewport.min.y, 50 - 500);

    // The offsets live in the memory under the area ids, so a new context that restores them shows
    // the same positions in its first frame.
    std::string saved = gui::memory_of(f.ctx()).save();
    Frames later;
    ASSERT_THAT(gui::memory_of(later.ctx()).restore(saved), wendle_test::IsOk());
    later.run({}, ui);
    EXPECT_EQ(outer.offset, Vec2(0, 500));
    EXPECT_EQ(inner.offset, Vec2(0, 300));
}

} // namespace memory_tests

namespace memory_tests {

TEST(Scroll, DraggingTheBarMovesTheContentInProportion)
{
    Frames f;
    gui::ScrollOutput out;
    auto ui = [&](Context& ctx) {
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        out = gui::ScrollArea(gui::id::make("list"))
                  .show(ctx, p, Rect::from_min_size({ 0, 0 }, { 200, 200 }), [](gui::Painter&, gui::Pos2) {
                      return Vec2 { 200, 1000 };
                  });
    };
    f.run({}, ui);
    // The press lands on the handle, which covers y 0 to 40 at the right edge; the drag is
    // measured from this point.
    f.run({ moved({ 197, 20 }), pressed({ 197, 20 }) }, ui);
    // The handle is a fifth of the track (40 of 200); 160 points of travel scroll 800.
    f.run({ moved({ 197, 30 }) }, ui);
    // Each point of travel scrolls 800 / 160 = 5 points, so 10 points give 50 and the 40 points
    // below give 200.
    EXPECT_FLOAT_EQ(out.offset.y, 50.0f);
    f.run({ moved({ 197, 60 }) }, ui);
    EXPECT_FLOAT_EQ(out.offset.y, 200.0f);
    // 380 points of travel would give 1900; the limit is 1000 - 200 = 800.
    f.run({ moved({ 197, 400 }), released({ 197, 400 }) }, ui);
    EXPECT_FLOAT_EQ(out.offset.y, 800.0f) << "clamped at the end";
}

} // namespace memory_tests
