// The theme as the toolkit's style, and the frames, shadows and cards of
// floating surfaces.

#include "wendle_ui/theme/theme.hpp"

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "gui/style.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_ui::theme {

namespace {

    // Both radii are in points; menus share the larger one with windows, while widgets in all five
    // states take the smaller.
    constexpr float WIDGET_ROUNDING = 6.0f;
    constexpr float WINDOW_ROUNDING = 9.0f;

    // Works on a copy of the toolkit's own visuals for one widget state, so whatever isn't set
    // here keeps its default. Both fills get the same colour, or a default could show wherever the
    // toolkit picks the other one. Passing no fill leaves both as they were.
    gui::style::WidgetVisuals widget(
        gui::style::WidgetVisuals look, gui::Stroke border, gui::Stroke text, std::optional<Color32> fill)
    {
        look.bg_stroke = border;
        look.fg_stroke = text;
        if (fill) {
            look.bg_fill = *fill;
            look.weak_bg_fill = *fill;
        }
        look.corner_radius = gui::CornerRadius::same(WIDGET_ROUNDING);
        return look;
    }

    gui::Shadow drop_shadow(gui::math::Vec2 offset, float blur, Color32 color)
    {
        return { offset, blur, 0.0f, color };
    }

    // Builds on the toolkit's defaults for the theme's mode, so fields not set below still suit a
    // dark or light page. The result holds copies of the colours: a later `set_color` or
    // `see_through` shows only after `apply` runs again.
    gui::style::Visuals visuals_of(Theme const& theme)
    {
        gui::style::Visuals v = theme.is_dark ? gui::style::Visuals::dark() : gui::style::Visuals::light();
        gui::Stroke const none { 0.0f, Color32::TRANSPARENT };
        gui::Stroke const text { 1.0f, theme.text };
        v.override_text_color = theme.text;
        gui::style::Widgets& w = v.widgets;
        w.noninteractive = widget(w.noninteractive, { 1.0f, theme.border }, text, theme.raised);
        // An idle widget has neither fill nor outline; a fill appears once it is hovered or
        // pressed.
        w.inactive = widget(w.inactive, none, text, Color32::TRANSPARENT);
        w.hovered = widget(w.hovered, none, text, theme.active);
        w.active = widget(w.active, none, text, theme.active);
        w.open = widget(w.open, none, text, std::nullopt);
        v.selection = { theme.selection, { 1.0f, theme.heading } };
        v.hyperlink_color = theme.link;
        v.extreme_bg_color = theme.raised;
        v.window_corner_radius = gui::CornerRadius::same(WINDOW_ROUNDING);
        v.menu_corner_radius = gui::CornerRadius::same(WINDOW_ROUNDING);
        // Shadows read lighter on a light page, so they are dimmed further there.
        Color32 shadow_color = scaled(theme.shadow, theme.is_dark ? 0.73f : 0.27f);
        v.window_shadow = drop_shadow({ 0.0f, 8.0f }, 28.0f, shadow_color);
        // `raised` may have been made translucent by `see_through`, so windows take it opaque,
        // while `extreme_bg_color` above keeps the translucency.
        v.window_fill = opaque(theme.raised);
        v.window_stroke = { 1.0f, theme.border };
        v.panel_fill = theme.bg;
        v.popup_shadow = drop_shadow({ 0.0f, 6.0f }, 18.0f, shadow_color);
        v.text_cursor_stroke = { 2.0f, theme.accent };
        v.focus_ring = { 2.0f, theme.accent };
        return v;
    }

    void set_spacing(gui::Style& style)
    {
        style.item_spacing = { 6.0f, 4.0f };
        style.button_padding = { 10.0f, 5.0f };
        style.menu_margin = gui::Margin::same(6.0f);
        style.selectable_labels = false;
    }

    // The casts are needed because braces refuse a narrowing conversion from integer to float.
    gui::CornerRadius corners(std::array<std::uint8_t, 4> radii)
    {
        return { static_cast<float>(radii[0]), static_cast<float>(radii[1]), static_cast<float>(radii[2]),
            static_cast<float>(radii[3]) };
    }

} // namespace

// Only the style of this theme's own mode gets new visuals; the other mode's visuals stay as they
// were. Spacing goes to both, so the layout measures don't depend on the mode.
void Theme::apply(gui::context::Context& ctx) const
{
    gui::style::Theme mode = is_dark ? gui::style::Theme::Dark : gui::style::Theme::Light;
    ctx.set_theme_preference(is_dark ? gui::style::ThemePreference::Dark : gui::style::ThemePreference::Light);
    ctx.style_of(mode).visuals = visuals_of(*this);
    set_spacing(ctx.style_of(gui::style::Theme::Dark));
    set_spacing(ctx.style_of(gui::style::Theme::Light));
}

// Offset, blur and strength grow together with the level. With the built-in shadow's alpha of 150,
// the factors give roughly 110, 130 and 150. Level 0 has the same offset and blur as
// `popup_shadow` in `visuals_of`.
gui::Shadow Theme::shadow_for(std::uint8_t elevation) const
{
    switch (elevation) {
    case 0:
        return drop_shadow({ 0.0f, 6.0f }, 18.0f, scaled(shadow, 0.73f));
    case 1:
        return drop_shadow({ 0.0f, 10.0f }, 28.0f, scaled(shadow, 0.87f));
    default:
        return drop_shadow({ 0.0f, 16.0f }, 48.0f, shadow);
    }
}

gui::Frame Theme::popup(std::uint8_t elevation, Color32 fill, std::uint8_t rounding, std::int8_t margin) const
{
    return popup_rounded(elevation, fill, { rounding, rounding, rounding, rounding }, margin);
}

gui::Frame Theme::popup_rounded(
    std::uint8_t elevation, Color32 fill, std::array<std::uint8_t, 4> radii, std::int8_t margin) const
{
    gui::Frame frame;
    // Callers may pass a see-through slot such as `raised`; without this, the content beneath
    // would show through the popup.
    frame.fill = opaque(fill);
    frame.stroke = { 1.0f, border };
    frame.corner_radius = corners(radii);
    frame.shadow = shadow_for(elevation);
    frame.inner_margin = gui::Margin::same(static_cast<float>(margin));
    frame.outer_margin = {};
    return frame;
}

void Theme::paint_card(gui::painter::Painter& painter, gui::math::Rect const& rect, std::uint8_t rounding, Color32 fill,
    std::uint8_t elevation) const
{
    gui::CornerRadius radius = gui::CornerRadius::same(static_cast<float>(rounding));
    // The order matters: the opaque fill covers the part of the shadow under the card, and the
    // outline goes last so the fill can't hide it. All three share one radius to keep their
    // corners aligned.
    painter.shadow(rect, radius, shadow_for(elevation));
    painter.rect_filled(rect, radius, opaque(fill));
    painter.rect_stroke(rect, radius, { 1.0f, border }, gui::StrokeKind::Inside);
}

} // namespace wendle_ui::theme
