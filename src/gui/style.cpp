/*
 * Builds the built-in dark and light looks for widgets, windows, menus and popups. Visuals::dark
 * and Visuals::light start from the struct's defaults and assign colours, strokes, roundings and
 * shadows, with one helper putting together each widget state. Style::dark and Style::light then
 * wrap the matching palette. No state is shared, so each call returns a fresh value the caller can
 * change.
 */
#include "gui/style.hpp"

namespace gui::style {

namespace {

    constexpr Color32 gray(std::uint8_t v)
    {
        return Color32::from_gray(v);
    }

    // The arguments follow the field order of WidgetVisuals, so the two have to change together:
    // swapped fills or strokes would still compile.
    WidgetVisuals widget(
        Color32 fill, Color32 weak_fill, Stroke border, Stroke text, float radius, float expansion = 0.0f)
    {
        return { fill, weak_fill, border, text, CornerRadius::same(radius), expansion };
    }

} // namespace

// Text brightens with the state: 150 when not interactive, 186 at rest, 212 open, 236 hovered, 255
// pressed. override_text_color and text_cursor_blink keep their defaults.
Visuals Visuals::dark()
{
    Visuals v;
    v.dark_mode = true;
    v.widgets.noninteractive = widget(gray(30), gray(30), { 1.0f, gray(58) }, { 1.0f, gray(150) }, 3.0f);
    // The weak fill stays nearer the panel than the strong one: 44 and 58 against a panel of 28.
    v.widgets.inactive = widget(gray(58), gray(44), Stroke::none(), { 1.0f, gray(186) }, 3.0f);
    v.widgets.hovered = widget(gray(72), gray(68), { 1.0f, gray(140) }, { 1.5f, gray(236) }, 3.0f, 1.0f);
    v.widgets.active = widget(gray(52), gray(52), { 1.0f, gray(250) }, { 2.0f, gray(255) }, 3.0f, 1.0f);
    v.widgets.open = widget(gray(30), gray(44), { 1.0f, gray(58) }, { 1.0f, gray(212) }, 3.0f);
    v.selection = { Color32::from_rgb(40, 84, 132), { 1.0f, Color32::from_rgb(186, 216, 255) } };
    v.hyperlink_color = Color32::from_rgb(100, 170, 255);
    v.faint_bg_color = gray(34);
    v.extreme_bg_color = gray(12);
    v.code_bg_color = gray(62);
    v.warn_fg_color = Color32::from_rgb(255, 150, 40);
    v.error_fg_color = Color32::from_rgb(255, 90, 90);
    v.window_corner_radius = CornerRadius::same(6.0f);
    // Premultiplied black is 0, 0, 0 at any alpha, so the last number alone sets the strength: 96
    // of 255 is about 38 percent.
    v.window_shadow = { { 8.0f, 12.0f }, 16.0f, 0.0f, Color32::from_rgba_premultiplied(0, 0, 0, 96) };
    v.window_fill = gray(28);
    v.window_stroke = { 1.0f, gray(60) };
    v.menu_corner_radius = CornerRadius::same(6.0f);
    v.panel_fill = gray(28);
    v.popup_shadow = { { 6.0f, 10.0f }, 8.0f, 0.0f, Color32::from_rgba_premultiplied(0, 0, 0, 96) };
    v.text_cursor_stroke = { 2.0f, Color32::from_rgb(190, 220, 255) };
    v.focus_ring = { 2.0f, Color32::from_rgb(120, 170, 255) };
    return v;
}

// Contrast runs the other way here: text darkens from 84 to 0, and shadows need only an alpha of
// 28, about 11 percent.
Visuals Visuals::light()
{
    Visuals v;
    v.dark_mode = false;
    v.widgets.noninteractive = widget(gray(248), gray(248), { 1.0f, gray(192) }, { 1.0f, gray(84) }, 3.0f);
    v.widgets.inactive = widget(gray(228), gray(232), Stroke::none(), { 1.0f, gray(60) }, 3.0f);
    v.widgets.hovered = widget(gray(218), gray(222), { 1.0f, gray(104) }, { 1.5f, gray(0) }, 3.0f, 1.0f);
    v.widgets.active = widget(gray(164), gray(164), { 1.0f, gray(0) }, { 2.0f, gray(0) }, 3.0f, 1.0f);
    v.widgets.open = widget(gray(222), gray(222), { 1.0f, gray(162) }, { 1.0f, gray(0) }, 3.0f);
    v.selection = { Color32::from_rgb(150, 200, 246), { 1.0f, Color32::from_rgb(20, 80, 160) } };
    v.hyperlink_color = Color32::from_rgb(0, 100, 200);
    v.faint_bg_color = gray(242);
    v.extreme_bg_color = gray(255);
    v.code_bg_color = gray(232);
    v.warn_fg_color = Color32::from_rgb(255, 100, 0);
    v.error_fg_color = Color32::from_rgb(255, 0, 0);
    v.window_corner_radius = CornerRadius::same(6.0f);
    v.window_shadow = { { 8.0f, 12.0f }, 16.0f, 0.0f, Color32::from_rgba_premultiplied(0, 0, 0, 28) };
    v.window_fill = gray(246);
    v.window_stroke = { 1.0f, gray(190) };
    v.menu_corner_radius = CornerRadius::same(6.0f);
    v.panel_fill = gray(246);
    v.popup_shadow = { { 6.0f, 10.0f }, 8.0f, 0.0f, Color32::from_rgba_premultiplied(0, 0, 0, 28) };
    v.text_cursor_stroke = { 2.0f, Color32::from_rgb(0, 83, 125) };
    v.focus_ring = { 2.0f, Color32::from_rgb(20, 90, 200) };
    return v;
}

// Spacing, padding and margins come from the member defaults, so both themes lay out alike.
Style Style::dark()
{
    Style style;
    style.visuals = Visuals::dark();
    return style;
}

Style Style::light()
{
    Style style;
    style.visuals = Visuals::light();
    return style;
}

} // namespace gui::style
