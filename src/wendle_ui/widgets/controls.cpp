// The kit's value controls: switch, slider, stepper and checkbox. They keep
// nothing of their own but the toolkit's animation value for their id.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Pos2;
    using gui::Rect;
    using gui::Stroke;
    using Role = gui::accessibility::Role;

    // Each control calls this with the response of its own hit area, so the cursor changes over
    // the whole clickable rect and not just over the shape painted inside it.
    void control_point_if_hovered(gui::ui::Ui& ui, gui::Response const& r)
    {
        if (r.hovered)
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
    }

    // A range the controls can work in: ends that are numbers, low first.
    struct Range {
        // A default Range is the unusable one: both ends zero and the flag false. Callers test the
        // flag before they divide by the span or write a value.
        double lo = 0.0;
        double hi = 0.0;
        bool usable = false;
    };

    // Plugin views pass ranges as they please; a reversed one is read the
    // right way round, one with an end that is no number is unusable.
    Range range_of(float min, float max)
    {
        // This test comes before the ordering because comparisons with NaN are false, so min and
        // max could not put such an end in its place.
        if (!std::isfinite(min) || !std::isfinite(max))
            return {};
        // The ends are widened to double so that the step arithmetic in the controls rounds less
        // before the result goes back to a float.
        return { std::min<double>(min, max), std::max<double>(min, max), true };
    }

    // The slider divides by the step, so zero must be refused along with negative steps, NaN and
    // infinities. Without a usable step the slider still drags smoothly, while the stepper's
    // buttons change nothing.
    bool usable_step(float step)
    {
        return std::isfinite(step) && step > 0.0f;
    }

    // The value as the controls read it: a number within the range.
    double within(Range const& range, float value)
    {
        // std::clamp would hand a NaN straight back, so it is caught first. Either infinity also
        // lands on the low end, even a positive one.
        if (!std::isfinite(value))
            return range.lo;
        return std::clamp<double>(value, range.lo, range.hi);
    }

    // Gives the shortest text that reads back as the same float, with a point as decimal mark
    // whatever the locale. It serves what a screen reader is told, while the stepper's painted
    // number is rounded to its step.
    std::string number_text(float value)
    {
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
        return ec == std::errc {} ? std::string(buf, end) : std::string {};
    }

    // Decimals the stepper paints: a step of 5 gives none, 0.5 gives one because ten times it is
    // whole, and 0.25 gives two because 2.5 is not. Two is the ceiling, so finer steps are painted
    // rounded.
    int decimals_for(float step)
    {
        if (std::floor(step) == step)
            return 0;
        float tenfold = step * 10.0f;
        return std::floor(tenfold) == tenfold ? 1 : 2;
    }

    // A step that cannot be used is told as zero. Callers check that the range is usable before
    // they pass it here.
    gui::accessibility::ValueRange told_range(Range const& range, float step)
    {
        return { range.lo, range.hi, usable_step(step) ? static_cast<double>(step) : 0.0 };
    }

    // Keeps the painted control at a fixed size in the middle of whatever hit area the caller
    // gave.
    Rect centred(Rect const& rect, float w, float h)
    {
        return Rect::from_center_size(rect.center(), { w, h });
    }

} // namespace

// Puts a unit into the singular when the value is exactly 1 or -1: " minutes" becomes " minute".
// The leading spaces are kept, so the result can be appended straight to the number.
std::string unit_after(double value, std::string_view unit)
{
    // An empty or all-space unit makes the search return npos; the min turns that into the length,
    // which leaves the word empty instead of making substr throw.
    std::size_t const start = std::min(unit.find_first_not_of(' '), unit.size());
    std::string out(unit.substr(0, start));
    std::string_view const word = unit.substr(start);
    // Only lower-case words of four letters or more ending in a plain s count as plurals, so "px",
    // "ms" and "%" pass through unchanged, as do words such as "radius".
    bool const plural = word.size() > 3 && std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; })
        && word.ends_with('s') && !word.ends_with("ss") && !word.ends_with("us") && !word.ends_with("is");
    if (std::abs(value) != 1.0 || !plural)
        return out.append(word);
    // "entries" becomes "entry". This has to come before the plain rule at the end, which would
    // leave "entrie".
    if (word.ends_with("ies"))
        return out.append(word.substr(0, word.size() - 3)).append("y");
    // After a hissing sound the plural added "es", so two letters go: "boxes" becomes "box" and
    // "matches" becomes "match".
    for (std::string_view const hiss : { "ches", "shes", "xes", "zes" })
        if (word.ends_with(hiss))
            return out.append(word.substr(0, word.size() - 2));
    return out.append(word.substr(0, word.size() - 1));
}

// Draws fill, border and tick in that order, so the later ones lie on top. Measurements scale from
// a 16-point box: at 24 points u is 1.5, the corner radius 6 and the tick stroke 2.7.
void paint_checkbox(gui::Painter& painter, theme::Theme const& theme, Rect const& box, Color32 border, float progress)
{
    // Progress that is not a number reads as unchecked, and the clamp keeps the colour mixing
    // between its two ends.
    float t = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
    float u = box.width() / 16.0f;
    float radius = std::clamp(std::round(4.0f * u), 2.0f, 255.0f);
    if (t > 0.0f)
        painter.rect_filled(box, CornerRadius::same(radius), theme::scaled(theme.accent, t));
    painter.rect_stroke(
        box, CornerRadius::same(radius), Stroke { std::max(1.4f * u, 1.0f), gui::color::mix(border, theme.accent, t) });
    if (t <= 0.0f)
        return;
    // The tick runs from the left, down to its low point, then up to the right. In a 16-point box
    // at the origin the points are (3.5, 8.2), (6.8, 12) and (12.6, 4.2).
    std::vector<Pos2> tick = {
        { box.min.x + 3.5f * u, box.center().y + 0.2f * u },
        { box.center().x - 1.2f * u, box.max.y - 4.0f * u },
        { box.max.x - 3.4f * u, box.min.y + 4.2f * u },
    };
    painter.line(std::move(tick), Stroke { std::max(1.8f * u, 1.0f), theme::scaled(theme.on_accent, t) });
}

// Returns true just in the frame of the click, after `on` has been flipped in place.
bool Kit::switch_(gui::ui::Ui& ui, Rect const& rect, gui::Id id, bool& on) const
{
    gui::Response r = ui.interact(rect, id, gui::Sense::click_only());
    describe(r, Role::CheckBox, on, "");
    bool toggled = r.clicked();
    if (toggled) {
        on = !on;
        // The control was described with the state before the click, so the node is corrected
        // here; otherwise a reader would hear the old state for this frame.
        if (gui::accessibility::Node* node = gui::access_node(ui.ctx(), id))
            node->selected = on;
    }
    control_point_if_hovered(ui, r);
    float t = gui::animate_bool(ui.ctx(), id, on);
    Rect track = centred(rect, 36.0f, 20.0f);
    gui::Painter p = ui.painter();
    p.rect_filled(track, CornerRadius::same(9.0f), gui::color::mix(theme.active, theme.accent, t));
    Color32 knob = theme.is_dark ? gui::color::mix(theme.text_muted, theme.heading, t) : theme.raised;
    // The knob's centre travels from 10 points inside the left edge to 10 inside the right: 10 +
    // 16 = 26 on a track 36 wide.
    p.circle_filled({ track.min.x + 10.0f + 16.0f * t, track.center().y }, 7.5f, knob);
    return toggled;
}

// Takes pointer input, then arrow keys, and only then describes and paints, so a change shows in
// the same frame. Returns whether `value` was changed.
bool Kit::slider(gui::ui::Ui& ui, Rect const& rect, gui::Id id, float& value, float min, float max, float step) const
{
    gui::Response r = ui.interact(rect, id, gui::Sense::click_and_drag());
    Range range = range_of(min, max);
    control_point_if_hovered(ui, r);
    // The track is inset by 8 points at each side, the knob's largest radius, so the knob stays
    // inside the rect at both ends.
    float left = rect.min.x + 8.0f;
    float length = std::max(rect.width() - 16.0f, 0.0f);
    bool changed = false;
    // A release ends the press, so a click frame has no press position: a
    // pointer click happened where the pointer is; a keyboard one has none.
    std::optional<Pos2> pointer = r.interact_pointer_pos;
    if (!pointer && r.clicked() && !r.fake_click)
        pointer = ui.ctx().input().pointer.latest_pos;
    if (range.usable && (r.dragged() || r.clicked()) && pointer) {
        // A rect too narrow to leave any track would divide by zero, so it reads as the low end.
        double f = length > 0.0f ? std::clamp((pointer->x - left) / length, 0.0f, 1.0f) : 0.0;
        double raw = range.lo + (range.hi - range.lo) * f;
        // Steps are counted from the low end, not from zero: on 5 to 20 with step 4, a raw 12 is
        // 1.75 steps up, rounds to 2 and gives 13.
        if (usable_step(step))
            raw = std::round((raw - range.lo) / step) * step + range.lo;
        // Rounding can overshoot when the span is not a whole number of steps: on 0 to 10 with
        // step 4, a raw 10 rounds to 12 and is brought back to 10.
        auto stored = static_cast<float>(std::clamp(raw, range.lo, range.hi));
        if (stored != value) {
            value = stored;
            changed = true;
        }
    }
    // From the keyboard: the arrows move it a step at a time.
    if (range.usable && usable_step(step) && gui::has_focus(ui.ctx(), id)) {
        double moved = within(range, value);
        // The inner loop drains every press queued for this frame, so fast repeats are not lost,
        // and opposite arrows cancel out.
        for (gui::Key key : { gui::Key::ArrowLeft, gui::Key::ArrowDown })
            while (gui::consume_key(ui.ctx(), {}, key))
                moved -= step;
        for (gui::Key key : { gui::Key::ArrowRight, gui::Key::ArrowUp })
            while (gui::consume_key(ui.ctx(), {}, key))
                moved += step;
        moved = std::round((moved - range.lo) / step) * step + range.lo;
        auto const stored = static_cast<float>(std::clamp(moved, range.lo, range.hi));
        if (stored != value) {
            value = stored;
            changed = true;
        }
    }
    describe(r, Role::Slider, std::nullopt, "");
    // Runs after both kinds of input, so the node carries the new value. The pointer can be null
    // and has to be tested.
    if (gui::accessibility::Node* node = gui::access_node(ui.ctx(), id)) {
        node->value = number_text(value);
        if (range.usable)
            node->range = told_range(range, step);
    }

    float fraction = 0.0f;
    // When both ends are equal there is no span to divide by, and the knob rests at the left.
    if (range.usable && range.hi > range.lo)
        fraction = static_cast<float>((within(range, value) - range.lo) / (range.hi - range.lo));
    float cy = rect.center().y;
    gui::Painter p = ui.painter();
    p.rect_filled(Rect({ left, cy - 2.0f }, { left + length, cy + 2.0f }), CornerRadius::same(2.0f), theme.active);
    float end = left + length * fraction;
    if (fraction > 0.0f)
        p.rect_filled(Rect({ left, cy - 2.0f }, { end, cy + 2.0f }), CornerRadius::same(2.0f), theme.accent);
    float radius = r.hovered || r.dragged() ? 8.0f : 7.0f;
    p.circle({ end, cy }, radius, theme.raised, Stroke { 1.5f, theme.accent });
    return changed;
}

bool Kit::stepper(gui::ui::Ui& ui, Rect const& rect, gui::Id id, float& value, float min, float max, float step,
    std::string_view suffix) const
{
    Range range = range_of(min, max);
    Rect track = centred(rect, 132.0f, 30.0f);
    gui::Painter p = ui.painter();
    p.rect_filled(track, CornerRadius::same(9.0f), theme.hover);
    // The stepper itself is what a reader hears of, under its row's name
    // with its number, before its two buttons.
    if (gui::accessibility_listening(ui.ctx())) {
        gui::describe_as(ui.ctx(), id, Role::SpinButton, "", std::nullopt);
        // No interact call covers the stepper as a whole, so a response with just the context, id
        // and rect is built by hand for named_by_row.
        gui::Response told;
        told.ctx = &ui.ctx();
        told.id = id;
        told.rect = track;
        named_by_row(told);
        if (gui::accessibility::Node* node = gui::access_node(ui.ctx(), id)) {
            node->bounds = track;
            node->value = number_text(range.usable ? static_cast<float>(within(range, value)) : value);
            // The number is read back from its own text so that the unit agrees with what is told.
            node->value.append(unit_after(std::strtod(node->value.c_str(), nullptr), suffix));
            if (range.usable)
                node->range = told_range(range, step);
        }
    }

    bool changed = false;
    // Handles and paints one button at once, under an id of its own derived from the stepper's. A
    // click can write `value` and `changed` through the captured references.
    auto button = [&](char const* salt, float cx, icons::Icon icon, char const* label, double delta) {
        Rect area = Rect::from_center_size({ cx, track.center().y }, { 26.0f, 24.0f });
        gui::Response r = ui.interact(area, gui::id::child(id, salt), gui::Sense::click_only());
        describe(r, Role::Button, std::nullopt, label);
        control_point_if_hovered(ui, r);
        if (r.hovered)
            p.rect_filled(area, CornerRadius::same(6.0f), theme.active);
        paint_icon(theme, p, icon, Rect::from_center_size(area.center(), { 14.0f, 14.0f }),
            r.hovered ? theme.heading : theme.text_muted);
        if (!r.clicked() || !range.usable || !usable_step(step))
            return;
        // The delta is added without snapping to multiples of the step: on 0 to 10 with step 4,
        // going up from 8 stops at 10, and going down from there gives 6. A value outside the
        // range starts from its nearest end.
        auto next = static_cast<float>(std::clamp(within(range, value) + delta, range.lo, range.hi));
        if (next != value) {
            value = next;
            changed = true;
        }
    };
    button("less", track.min.x + 17.0f, icons::Icon::Builtin::Minus, "Less", -static_cast<double>(step));
    button("more", track.max.x - 17.0f, icons::Icon::Builtin::Plus, "More", static_cast<double>(step));

    // Wide enough for the longest finite float: a sign, 39 digits, the point and two decimals make
    // 43 characters.
    char buf[64];
    float shown = range.usable ? static_cast<float>(within(range, value)) : value;
    std::snprintf(buf, sizeof buf, "%.*f", decimals_for(step), static_cast<double>(shown));
    std::string text = buf;
    // The unit follows the rounded text, not the raw value: with a step of 0.5, a value of 1.04 is
    // painted as "1.0" and takes the singular.
    text.append(unit_after(std::strtod(buf, nullptr), suffix));
    GalleyRef label = styled_label(ui, fonts, text, 13.5f, 550.0f, 80.0f, theme.heading, false);
    Pos2 at = track.center() - label->size() / 2.0f;
    p.galley(at, label, theme.heading);
    return changed;
}

// Works as switch_ does: the whole rect takes the click, while the painted box stays 16 points
// square in its middle.
bool Kit::checkbox(gui::ui::Ui& ui, Rect const& rect, gui::Id id, bool& checked) const
{
    gui::Response r = ui.interact(rect, id, gui::Sense::click_only());
    describe(r, Role::CheckBox, checked, "");
    bool toggled = r.clicked();
    if (toggled) {
        checked = !checked;
        if (gui::accessibility::Node* node = gui::access_node(ui.ctx(), id))
            node->selected = checked;
    }
    control_point_if_hovered(ui, r);
    float t = gui::animate_bool(ui.ctx(), id, checked, 0.1f);
    gui::Painter p = ui.painter();
    paint_checkbox(p, theme, centred(rect, 16.0f, 16.0f), r.hovered ? theme.text_muted : theme.text_faint, t);
    return toggled;
}

} // namespace wendle_ui::widgets
