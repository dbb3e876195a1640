/*
 * Drives the switch, slider, stepper and checkbox through a headless screen and checks the
 * caller's value, the shapes painted and the accessibility nodes. A body lambda rebuilds the
 * control in every frame; Screen::run feeds it input events and, for animations, a clock time. The
 * control writes its new value straight into the caller's variable and hands back a flag. Tests
 * that send a press run a frame without one first, so that the control is already on screen when
 * the press comes. Expected positions are worked out from the box the control is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace controls_tests {

using gui::Color32;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::shape::CircleShape;
using gui::shape::RectShape;
using wendle_ui::theme::Theme;
using namespace kit_test;
using namespace gui_test;

// --- Switch.

TEST(Switch, PointerAndKeyboardToggleAndAnimateAlike)
{
    Id const id = gui::id::make("switch");
    Rect const area = box(100, 100, 60, 30);
    // Gives the knob's centre x at two moments after one toggle, made with the pointer or with
    // Space. Every call has its own Screen, so the second route starts from off with no focus or
    // animation left over from the first.
    auto knob_x_after = [&](bool keyboard) {
        Screen s;
        bool on = false;
        bool toggled = false;
        auto body = [&](Ui& ui) { toggled = s.kit.switch_(ui, area, id, on); };
        s.run(body, {}, 10.0);
        if (keyboard) {
            // The focus is asked for between frames, and one more frame runs before Space is sent,
            // so the key reaches a switch that already holds the focus.
            gui::request_focus(s.ctx(), id);
            s.run(body, {}, 10.0);
            s.run(body, { key(gui::Key::Space) }, 10.0);
        } else {
            s.run(body, click_at(area.center()), 10.0);
        }
        EXPECT_TRUE(toggled);
        EXPECT_TRUE(on);
        std::vector<float> xs;
        // Both routes toggle at 10.0, so 10.075 catches the knob on its way and 10.5 finds it at
        // rest.
        for (double t : { 10.075, 10.5 }) {
            auto const& out = s.run(body, {}, t);
            auto knobs = shapes_of<CircleShape>(out);
            EXPECT_EQ(knobs.size(), 1u);
            // A missing knob is stored as NAN, which does not even equal itself, so the comparison
            // of the two routes fails as well.
            xs.push_back(knobs.empty() ? NAN : knobs[0].center.x);
        }
        return xs;
    };
    std::vector<float> const by_pointer = knob_x_after(false);
    std::vector<float> const by_key = knob_x_after(true);
    EXPECT_EQ(by_pointer, by_key);
    // The box runs from x = 100 to 160, so its middle is 130 and the 36-wide track starts at 112.
    // The knob's centre glides from 122 to 138, which is 10 in from either end.
    float const track_left = 130.0f - 18.0f;
    EXPECT_GT(by_pointer[0], track_left + 10.0f);
    EXPECT_LT(by_pointer[0], track_left + 26.0f) << "half-way through the glide";
    EXPECT_FLOAT_EQ(by_pointer[1], track_left + 26.0f);
}

TEST(Switch, KnobColoursFollowTheThemesLightness)
{
    Id const id = gui::id::make("switch");
    for (bool dark : { false, true }) {
        Screen s(false, dark ? Theme::dark() : Theme::light());
        for (bool on : { false, true }) {
            bool value = on;
            auto const& out
                = s.run([&](Ui& ui) { s.kit.switch_(ui, box(0, 0, 40, 24), gui::id::child(id, on), value); });
            // Off and on get separate ids. With a shared one the second frame would be a change of
            // the same switch, and its colours could be read in the middle of the glide.
            auto knobs = shapes_of<CircleShape>(out);
            ASSERT_EQ(knobs.size(), 1u);
            // On the light theme the knob looks the same in both states and only the track tells
            // them apart; on the dark theme the knob changes too.
            Color32 want = !dark ? s.theme.raised : on ? s.theme.heading : s.theme.text_muted;
            EXPECT_EQ(knobs[0].fill, want) << dark << on;
            auto tracks = shapes_of<RectShape>(out);
            ASSERT_EQ(tracks.size(), 1u);
            EXPECT_EQ(tracks[0].fill, on ? s.theme.accent : s.theme.active);
            // The track is 36 by 20, centred in the 40 by 24 box, which leaves 2 on each side.
            EXPECT_EQ(tracks[0].rect, Rect({ 2, 2 }, { 38, 22 }));
        }
    }
}

// --- Slider.

struct SliderCase {
    char const* name;
    float min, max, step, start;
    float to; ///< where the pointer goes, as a fraction of the track
    float want;
};

TEST(Slider, ClicksAndDragsStoreSnappedValuesWithinRange)
{
    Rect const area = box(100, 100, 216, 24); // the track is 200 long from x = 108
    Id const id = gui::id::make("slider");
    // 0.31 of the track is 6.2 steps of 0.05, which rounds to 6 steps, or 0.3. Ends given as 10
    // and 0 are read as 0 to 10, so 0.3 stores 3. With a NAN or infinite end no position has a
    // value, and the start value stays.
    SliderCase const cases[] = {
        { "three tenths", 0, 1, 0.05f, 0, 0.3f, 0.3f },
        { "snaps to the nearest step", 0, 1, 0.05f, 0, 0.31f, 0.3f },
        { "past the right end", 0, 1, 0.05f, 0, 1.4f, 1.0f },
        { "past the left end", 0, 1, 0.05f, 0.5f, -0.4f, 0.0f },
        { "an empty range stores min", 4, 4, 1, 7, 0.8f, 4.0f },
        { "min above max is turned round", 10, 0, 1, 5, 0.3f, 3.0f },
        { "a step of 0 leaves it unsnapped", 0, 10, 0, 0, 0.25f, 2.5f },
        { "a step that is no number too", 0, 10, NAN, 0, 0.25f, 2.5f },
        { "a value that is no number", 0, 10, 1, NAN, 0.5f, 5.0f },
        { "an end that is no number changes nothing", 0, NAN, 1, 3, 0.5f, 3.0f },
        { "an infinite end changes nothing", -INFINITY, 1, 1, 0, 0.5f, 0.0f },
    };
    for (SliderCase const& c : cases) {
        for (bool drag : { false, true }) {
            // At 1.4 the pointer is at x = 388 while the box ends at 316. Only a drag gets there,
            // since a press inside the box keeps hold of the slider after the pointer has left it.
            if (!drag && (c.to < 0.0f || c.to > 1.0f))
                continue; // a click out there misses the slider
            Screen s;
            float value = c.start;
            bool changed = false;
            auto body = [&](Ui& ui) { changed = s.kit.slider(ui, area, id, value, c.min, c.max, c.step); };
            Pos2 target { 108.0f + 200.0f * c.to, 112.0f };
            // The drag starts at x = 150, about 0.21 along the track, so a slider that listened to
            // the press alone would end near there and not at the target.
            if (drag) {
                s.run(body, { moved({ 150, 112 }) });
                s.run(body, { pressed({ 150, 112 }) });
                s.run(body, { moved(target) });
                s.run(body, { released(target) });
            } else {
                s.run(body, { moved(target) });
                s.run(body, { pressed(target), released(target) });
            }
            EXPECT_FLOAT_EQ(value, c.want) << c.name << (drag ? " (dragged)" : " (clicked)");
            // Whatever the range, step or start, the caller is left with a finite number: the NAN
            // start, for instance, becomes 5.
            EXPECT_TRUE(std::isfinite(value)) << c.name;
            (void)changed;
        }
    }
}

TEST(Slider, PaintsTheFilledPartAndTheKnob)
{
    Screen s;
    Rect const area = box(100, 100, 216, 24);
    struct Case {
        float min, max, value;
        float knob_x;
        bool filled;
    };
    // A quarter of the 200-long track is 50, so 0.25 puts the knob at 108 + 50 = 158. An empty
    // range and a NAN value both rest at the left end with nothing filled.
    Case const cases[] = {
        { 4, 4, 4, 108, false },
        { 0, 1, 0.25f, 158, true },
        { 0, 1, 0, 108, false },
        { 0, 10, NAN, 108, false },
    };
    for (Case const& c : cases) {
        float value = c.value;
        // The step is 1, yet 0.25 must be painted where it lies: painting does not round to the
        // grid, only pointer input does.
        auto const& out = s.run([&](Ui& ui) { s.kit.slider(ui, area, gui::id::make("s"), value, c.min, c.max, 1); });
        auto rects = shapes_of<RectShape>(out);
        // The track is painted first and the filled part after it, so rects[0] is the track in
        // either case.
        ASSERT_EQ(rects.size(), c.filled ? 2u : 1u) << c.value;
        EXPECT_EQ(rects[0].rect, Rect({ 108, 110 }, { 308, 114 }));
        EXPECT_EQ(rects[0].fill, s.theme.active);
        auto knobs = shapes_of<CircleShape>(out);
        ASSERT_EQ(knobs.size(), 1u);
        EXPECT_FLOAT_EQ(knobs[0].center.x, c.knob_x) << c.value;
        EXPECT_EQ(knobs[0].radius, 7.0f);
        EXPECT_EQ(knobs[0].stroke, (gui::Stroke { 1.5f, s.theme.accent }));
    }
}

// --- Stepper.

TEST(Stepper, StepsWithinTheRangeAndShowsTheStepsDecimals)
{
    Rect const area = box(100, 100, 200, 40); // track 134..266; Less at 151, More at 249
    Id const id = gui::id::make("stepper");
    // The buttons' centres lie 17 in from the track's ends: 134 + 17 and 266 - 17.
    Pos2 const less { 151, 120 }, more { 249, 120 };
    struct Case {
        char const* name;
        float min, max, step, start;
        Pos2 at;
        float want;
        bool changed;
    };
    // A step past the end is cut to it: 8 + 4 = 12 gives 10. A NAN value counts as min, so one
    // step up gives 1. With a step of 0 or less, or a NAN end, a press neither changes the value
    // nor reports a change.
    Case const cases[] = {
        { "More at max", 0, 10, 1, 10, more, 10, false },
        { "Less at max", 0, 10, 1, 10, less, 9, true },
        { "not snapped to the grid", 0, 10, 1, 2.5f, more, 3.5f, true },
        { "Less at min", 0, 10, 1, 0, less, 0, false },
        { "clamped to max", 0, 10, 4, 8, more, 10, true },
        { "a step of 0", 0, 10, 0, 5, more, 5, false },
        { "a negative step", 0, 10, -1, 5, more, 5, false },
        { "a value that is no number", 0, 10, 1, NAN, more, 1, true },
        { "min above max", 10, 0, 1, 5, more, 6, true },
        { "an end that is no number", NAN, 10, 1, 5, less, 5, false },
    };
    for (Case const& c : cases) {
        Screen s;
        float value = c.start;
        bool changed = false;
        auto body = [&](Ui& ui) { changed = s.kit.stepper(ui, area, id, value, c.min, c.max, c.step, ""); };
        s.run(body, { moved(c.at) });
        s.run(body, { pressed(c.at), released(c.at) });
        // The flag follows the value and not the press: More at 10 of 10 is a press that reports
        // nothing.
        EXPECT_EQ(changed, c.changed) << c.name;
        if (std::isnan(c.want))
            continue;
        EXPECT_FLOAT_EQ(value, c.want) << c.name;
    }

    Screen s;
    struct Shown {
        float step, value;
        char const* suffix;
        char const* text;
    };
    // The step decides the decimals: 1 shows none, 0.5 one and 0.25 two. The suffix is appended as
    // it stands, so a space before the unit has to be part of it.
    Shown const shown[] = {
        { 0.5f, 2.5f, "", "2.5" },
        { 1, 3, "", "3" },
        { 1, 3, " px", "3 px" },
        { 0.25f, 1.25f, "", "1.25" },
        { 0.1f, 0.3f, "%", "0.3%" },
    };
    for (Shown const& w : shown) {
        float value = w.value;
        auto const& out = s.run([&](Ui& ui) { s.kit.stepper(ui, area, id, value, 0, 100, w.step, w.suffix); });
        auto texts = texts_of(out);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].galley->job.text, w.text);
        // The text is centred with its suffix, on the middle of the box: 100 + 200 / 2.
        EXPECT_NEAR(text_rect(texts[0]).center().x, 200.0f, 0.01f) << w.text;
    }
}

// --- Checkbox.

TEST(Checkbox, PaintedFromOutlineToTick)
{
    Screen s;
    Theme const& t = s.theme;
    // Painting is called directly with the two ends of the animation, so neither a click nor a
    // clock is involved.
    for (float progress : { 0.0f, 1.0f }) {
        auto const& out = s.run([&](Ui& ui) {
            gui::Painter p = ui.painter();
            wendle_ui::widgets::paint_checkbox(p, t, box(10, 10, 16, 16), t.text_faint, progress);
        });
        auto rects = shapes_of<RectShape>(out);
        auto ticks = shapes_of<gui::shape::PathShape>(out);
        if (progress == 0.0f) {
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_EQ(rects[0].fill, Color32::TRANSPARENT);
            EXPECT_EQ(rects[0].stroke, (gui::Stroke { 1.4f, t.text_faint }));
            EXPECT_TRUE(ticks.empty());
            continue;
        }
        // When fully checked, the fill and the outline are separate rectangles, the fill first;
        // the faint outline colour passed in has given way to the accent.
        ASSERT_EQ(rects.size(), 2u);
        EXPECT_EQ(rects[0].fill, t.accent);
        EXPECT_EQ(rects[0].corner_radius.nw, 4.0f);
        EXPECT_EQ(rects[1].stroke.color, t.accent);
        ASSERT_EQ(ticks.size(), 1u);
        EXPECT_EQ(ticks[0].stroke, (gui::Stroke { 1.8f, t.on_accent }));
        // Measured from the box's corner at (10, 10), the tick starts 3.5 across and 8.2 down and
        // ends 12.6 across and 4.2 down.
        EXPECT_EQ(ticks[0].points.front(), Pos2(13.5f, 18.2f));
        EXPECT_EQ(ticks[0].points.back(), Pos2(22.6f, 14.2f));
    }

    bool checked = false;
    bool toggled = false;
    Id const id = gui::id::make("check");
    auto body = [&](Ui& ui) { toggled = s.kit.checkbox(ui, box(100, 100, 24, 24), id, checked); };
    s.run(body);
    s.run(body, click_at({ 112, 112 }));
    EXPECT_TRUE(toggled);
    EXPECT_TRUE(checked);
}

// --- Names.

TEST(ValueControls, StepperAndSliderTakeTheRowsNameAndTellTheirValueAndRange)
{
    Screen s(true);
    Id const stepper = gui::id::make("stepper"), slider = gui::id::make("slider"), sw = gui::id::make("switch");
    float a = 3, b = 0.5f;
    bool on = true;
    auto body = [&](Ui& ui) {
        // A row's name is offered right before the control that is to take it, with the same box,
        // and again in every frame. The order matters: an offer made after its control would come
        // too late for it.
        wendle_ui::widgets::offer_row_name(ui.ctx(), box(300, 0, 200, 40), "Line width", "How wide a line runs.");
        s.kit.stepper(ui, box(300, 0, 200, 40), stepper, a, 0, 10, 1, " px");
        wendle_ui::widgets::offer_row_name(ui.ctx(), box(300, 50, 200, 40), "Zoom", "");
        s.kit.slider(ui, box(300, 50, 200, 40), slider, b, 0.3f, 1, 0.05f);
        wendle_ui::widgets::offer_row_name(ui.ctx(), box(300, 100, 200, 40), "Spell check", "");
        s.kit.switch_(ui, box(300, 100, 200, 40), sw, on);
    };
    s.run(body);
    auto const& out = s.run(body);
    using Range = gui::accessibility::ValueRange;
    auto const& spin = node(out, stepper);
    EXPECT_EQ(spin.role, gui::accessibility::Role::SpinButton);
    EXPECT_EQ(spin.label, "Line width");
    EXPECT_EQ(spin.description, "How wide a line runs.");
    EXPECT_EQ(spin.value, "3 px");
    EXPECT_EQ(spin.range, (Range { 0, 10, 1 }));
    // The buttons keep their own words, the row's went to the stepper.
    EXPECT_EQ(node(out, gui::id::child(stepper, "less")).label, "Less");
    EXPECT_EQ(node(out, gui::id::child(stepper, "less")).description, "");
    EXPECT_EQ(node(out, gui::id::child(stepper, "more")).label, "More");
    auto const& bar = node(out, slider);
    EXPECT_EQ(bar.role, gui::accessibility::Role::Slider);
    EXPECT_EQ(bar.label, "Zoom");
    // The step of 0.05 has two decimals, but the value is told without a trailing zero: "0.5", not
    // "0.50".
    EXPECT_EQ(bar.value, "0.5");
    ASSERT_TRUE(bar.range);
    // 0.3f and 0.05f widened to double are not the doubles 0.3 and 0.05, so these two are compared
    // as floats. The end at 1 is exact in both types.
    EXPECT_FLOAT_EQ(static_cast<float>(bar.range->min), 0.3f);
    EXPECT_EQ(bar.range->max, 1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(bar.range->step), 0.05f);
    auto const& toggle = node(out, sw);
    EXPECT_EQ(toggle.label, "Spell check");
    EXPECT_EQ(toggle.selected, true);
    // A switch is announced as a check box, with its state in selected.
    EXPECT_EQ(toggle.role, gui::accessibility::Role::CheckBox);
}

} // namespace controls_tests
