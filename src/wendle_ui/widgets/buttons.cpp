// The kit's buttons and toggles. Each takes the caller's rectangle or point,
// makes its widget under the caller's id, describes itself, and paints from
// back to front: background, icon, text.

#include <cmath>
#include <limits>

#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;
    using Role = gui::accessibility::Role;

    // Only registers the widget for clicks. Describing and painting are left to the caller, which
    // needs the response's hover state to choose its colours.
    gui::Response make(gui::ui::Ui& ui, Rect const& rect, gui::Id id)
    {
        return ui.interact(rect, id, gui::Sense::click_only());
    }

    void point_if_hovered(gui::ui::Ui& ui, gui::Response const& r)
    {
        if (r.hovered)
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
    }

    // Paints a laid-out label with its left edge at `x`, centred on `cy`.
    void paint_label(gui::ui::Ui& ui, GalleyRef const& label, float x, float cy, Color32 color)
    {
        if (label->char_count() == 0)
            return;
        gui::Painter p = ui.painter();
        p.galley({ x, cy - label->size().y / 2.0f }, label, color);
    }

    void paint_centred(gui::ui::Ui& ui, GalleyRef const& label, Rect const& rect, Color32 color)
    {
        paint_label(ui, label, rect.center().x - label->size().x / 2.0f, rect.center().y, color);
    }

    // The colours of a button at rest and under the pointer, and the weight of its label.
    struct Look {
        Color32 fill;
        Color32 hovered_fill;
        Color32 text;
        Color32 hovered_text;
        float weight;
    };

    Look look_of(theme::Theme const& t, ButtonStyle style)
    {
        // `Plain` leaves the switch for the return at the end, which also serves a value outside
        // the enum. `Soft` is the one style whose text changes colour on hover.
        switch (style) {
        case ButtonStyle::Plain:
            break;
        case ButtonStyle::Soft:
            return { t.accent_soft, theme::scaled(t.accent, 0.3f), t.accent, t.heading, 580.0f };
        case ButtonStyle::Primary:
            return { t.accent, theme::scaled(t.accent, 0.85f), t.on_accent, t.on_accent, 600.0f };
        case ButtonStyle::Danger:
            return { t.danger, theme::scaled(t.danger, 0.85f), t.on_accent, t.on_accent, 600.0f };
        case ButtonStyle::Tag:
            return { t.tag_bg, t.accent_soft, t.tag, t.tag, 560.0f };
        }
        return { t.hover, t.active, t.text, t.text, 500.0f };
    }

    Rect square(Pos2 centre, float side)
    {
        return Rect::from_center_size(centre, { side, side });
    }

} // namespace

gui::Response Kit::button_with(gui::ui::Ui& ui, Rect const& rect, gui::Id id, std::optional<icons::Icon> icon,
    std::string_view label, ButtonStyle style) const
{
    gui::Response r = make(ui, rect, id);
    describe(r, Role::Button, std::nullopt, label);
    Look look = look_of(theme, style);
    // In a disabled region the button shows it takes no click.
    if (!ui.is_enabled()) {
        look.fill = theme::scaled(look.fill, 0.45f);
        // Making the hovered colours equal to the resting ones keeps a disabled button from
        // reacting to the pointer.
        look.hovered_fill = look.fill;
        look.text = theme::scaled(look.text, 0.55f);
        look.hovered_text = look.text;
    }
    bool hovered = r.hovered;
    Color32 ink = hovered ? look.hovered_text : look.text;
    gui::Painter p = ui.painter();
    p.rect_filled(rect, CornerRadius::same(6), hovered ? look.hovered_fill : look.fill);
    // A button reached with Tab shows where Enter and Space will act.
    if (r.has_focus)
        p.rect_stroke(rect.expand(1.5f), CornerRadius::same(7), { 1.5f, theme.accent });

    // The icon's 14 plus a gap of 8; without an icon the text is centred alone.
    float advance = icon ? 22.0f : 0.0f;
    GalleyRef text = styled_label(ui, fonts, label, 13.0f, look.weight, rect.width() - 12.0f - advance, ink, false);
    // Icon and text are centred as one group. In a rectangle 120 wide, a text of 50 makes a group
    // of 72, so the icon starts at 24 and the text at 46, with 24 left on the right.
    float x0 = rect.center().x - (text->size().x + advance) / 2.0f;
    if (icon)
        paint_icon(theme, p, *icon, square({ x0 + 7.0f, rect.center().y }, 14.0f), ink);
    paint_label(ui, text, x0 + advance, rect.center().y, ink);
    point_if_hovered(ui, r);
    return r;
}

gui::Response Kit::soft_button(gui::ui::Ui& ui, Rect const& rect, gui::Id id, std::string_view label) const
{
    gui::Response r = make(ui, rect, id);
    point_if_hovered(ui, r);
    describe(r, Role::Button, std::nullopt, label);
    // Half the height makes the ends full half-circles: a button 30 high gets a radius of 15.
    float radius = std::clamp(rect.height() / 2.0f, 0.0f, 255.0f);
    gui::Painter p = ui.painter();
    p.rect_filled(rect, CornerRadius::same(radius), r.hovered ? theme::scaled(theme.accent, 0.3f) : theme.accent_soft);
    paint_centred(
        ui, styled_label(ui, fonts, label, 13.5f, 600.0f, rect.width(), theme.accent, false), rect, theme.accent);
    return r;
}

gui::Response Kit::quiet_button(gui::ui::Ui& ui, Pos2 at, gui::Id id, std::string_view label) const
{
    // The text is laid out before the widget exists, because the button's width follows from it:
    // the text plus 8 on each side. Its colour depends on the hover state, known only afterwards,
    // so the layout carries a placeholder and the real colour is given when painting.
    GalleyRef text = styled_label(ui, fonts, label, 13.0f, 500.0f, 300.0f, gui::galley::PLACEHOLDER_COLOR, false);
    // `at` is the middle of the left edge, not a corner; the button is 28 high around it.
    Rect rect { { at.x, at.y - 14.0f }, { at.x + text->size().x + 16.0f, at.y + 14.0f } };
    gui::Response r = make(ui, rect, id);
    point_if_hovered(ui, r);
    describe(r, Role::Button, std::nullopt, label);
    paint_label(ui, text, at.x + 8.0f, at.y, r.hovered ? theme.text : theme.text_faint);
    return r;
}

gui::Response Kit::round_button(gui::ui::Ui& ui, Pos2 centre, gui::Id id, icons::Icon icon, bool on) const
{
    // Clicks are taken in the whole 34 by 34 square around the circle, corners included.
    gui::Response r = make(ui, square(centre, 34.0f), id);
    point_if_hovered(ui, r);
    // With no words of its own, the button can take the name offered by the settings row it stands
    // in.
    describe(r, Role::Button, std::nullopt, "");
    gui::Painter p = ui.painter();
    if (on)
        p.circle_filled(centre, 17.0f, r.hovered ? theme::scaled(theme.accent, 0.3f) : theme.accent_soft);
    else if (r.hovered)
        p.circle_filled(centre, 17.0f, theme.hover);
    // Being on outranks the hover for the icon's colour; the hover then shows only in the circle
    // behind it.
    Color32 ink = on ? theme.accent : r.hovered ? theme.text : theme.text_muted;
    paint_icon(theme, p, icon, square(centre, 16.0f), ink);
    return r;
}

gui::Response Kit::icon_toggle(gui::ui::Ui& ui, Rect const& rect, gui::Id id, icons::Icon icon, bool on) const
{
    gui::Response r = make(ui, rect, id);
    point_if_hovered(ui, r);
    // The state is the one passed in by the caller. Nothing here flips it, so the caller has to
    // act on the click and pass the new value next time.
    describe(r, Role::CheckBox, on, "");
    gui::Painter p = ui.painter();
    // A toggle that is off has no background until the pointer is over it.
    if (on)
        p.rect_filled(rect, CornerRadius::same(6), r.hovered ? theme::scaled(theme.accent, 0.3f) : theme.accent_soft);
    else if (r.hovered)
        p.rect_filled(rect, CornerRadius::same(6), theme.hover);
    Color32 ink = on ? theme.accent : r.hovered ? theme.text : theme.text_faint;
    paint_icon(theme, p, icon, square(rect.center(), 14.0f), ink);
    // A toggle reached with Tab must show where the keys will act.
    if (r.has_focus)
        p.rect_stroke(rect, CornerRadius::same(6), { 1.5f, theme.accent });
    return r;
}

gui::Response Kit::star_toggle(gui::ui::Ui& ui, Rect const& rect, gui::Id id, bool on) const
{
    gui::Response r = make(ui, rect, id);
    point_if_hovered(ui, r);
    describe(r, Role::CheckBox, on, "");
    // Runs between 0 and 1 over 0.18 seconds whenever `on` changes. The child id keeps this
    // animation apart from any other state under the toggle's own id.
    float t = gui::animate_bool(ui.ctx(), gui::id::child(id, "star"), on, 0.18f, gui::Easing::Linear);
    Color32 ink = on ? theme.accent : r.hovered ? theme.text : theme.text_faint;
    gui::Painter p = ui.painter();
    if (r.hovered)
        p.circle_filled(rect.center(), std::min(rect.width(), rect.height()) / 2.0f, theme.hover);
    // Swells the star halfway through the change and returns it to size: 14 at `t` of 0 or 1, and
    // 14 * 1.3 = 18.2 at 0.5.
    float side = 14.0f * (1.0f + 1.2f * t * (1.0f - t));
    Rect star = square(rect.center(), side);
    // The outline stays until the change is complete, with the filled star fading in over it, so
    // the star never vanishes midway.
    if (t < 1.0f)
        paint_icon(theme, p, icons::Icon::Star, star, ink);
    if (t > 0.0f)
        paint_icon(theme, p, icons::Icon::StarOn, star, theme::scaled(ink, t));
    return r;
}

gui::Response Kit::text_toggle(gui::ui::Ui& ui, Rect const& rect, gui::Id id, std::string_view label, bool on) const
{
    gui::Response r = make(ui, rect, id);
    point_if_hovered(ui, r);
    describe(r, Role::CheckBox, on, "");
    gui::Painter p = ui.painter();
    // An on toggle keeps the same fill whether hovered or not; only an off one reacts to the
    // pointer.
    if (on)
        p.rect_filled(rect, CornerRadius::same(6), theme.accent_soft);
    else if (r.hovered)
        p.rect_filled(rect, CornerRadius::same(6), theme.hover);
    Color32 ink = on ? theme.accent : r.hovered ? theme.text : theme.text_muted;
    paint_centred(ui, styled_label(ui, fonts, label, 12.5f, 600.0f, rect.width(), ink, false), rect, ink);
    return r;
}

} // namespace wendle_ui::widgets
