// The kit's display pieces: passive text, shapes and icons that pages build
// from. Only the file card's button reacts to input.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "wendle_ui/backdrop.hpp"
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

    // Claims a full-width strip at the cursor and moves the layout past it. Pieces that size
    // themselves by their text must lay the text out first, since the height cannot change
    // afterwards.
    Rect row(gui::ui::Ui& ui, float height)
    {
        return ui.allocate_exact_size({ ui.available_width(), height }, gui::Sense::hover()).first;
    }

    Rect display_square(Pos2 centre, float side)
    {
        return Rect::from_center_size(centre, { side, side });
    }

    // Empty text adds no shape to the painter. Callers still use its measured size for their own
    // placing.
    void paint_at(gui::ui::Ui const& ui, GalleyRef const& text, Pos2 pos, Color32 color)
    {
        if (text->char_count() == 0)
            return;
        ui.painter().galley(pos, text, color);
    }

    // Left edge at `x`, vertically centred on `cy`.
    void paint_centred(gui::ui::Ui const& ui, GalleyRef const& text, float x, float cy, Color32 color)
    {
        paint_at(ui, text, { x, cy - text->size().y / 2.0f }, color);
    }

    // A colour `percent` per cent as opaque, channel by channel.
    Color32 at_percent(Color32 color, float percent)
    {
        // Takes 0 to 100, so 16 gives a factor of 0.16.
        return theme::scaled(color, percent / 100.0f);
    }

    // Tells content drawn on the page itself from content in a layer above it, which well_fill
    // treats differently.
    bool on_background(gui::ui::Ui const& ui)
    {
        return ui.layer_id().order == gui::Order::Background;
    }

} // namespace

// The fill and text colours for a pill of the given tone. Plain leaves the switch and takes the
// neutral pair at the end, as would a value outside the enum.
ToneColors tone_colors(theme::Theme const& t, Tone tone)
{
    switch (tone) {
    case Tone::Plain:
        break;
    case Tone::Accent:
        return { t.accent_soft, t.accent };
    case Tone::Strong:
        return { t.accent, t.on_accent };
    case Tone::Danger:
        return { at_percent(t.danger, 16.0f), t.danger };
    case Tone::Tag:
        return { t.tag_bg, t.tag };
    }
    return { t.hover, t.text_muted };
}

// Paints at a given position and claims no layout space, so the caller must reserve the room. The
// optional second line starts 2 points under the measured height of the title.
void Kit::heading(
    gui::ui::Ui& ui, std::string_view title, Pos2 pos, float width, std::optional<std::string_view> sub) const
{
    GalleyRef top = styled_label(ui, fonts, title, 18.0f, 660.0f, width, theme.heading, false);
    paint_at(ui, top, pos, theme.heading);
    // The id is built from the ui's id and the title, so it stays the same from frame to frame
    // while the title does. Two equal titles in one ui would share it.
    gui::Id const told = gui::id::child(gui::id::child(ui.id(), "heading"), title);
    gui::describe_as(ui.ctx(), told, gui::accessibility::Role::Heading, title, std::nullopt);
    if (gui::accessibility::Node* node = gui::access_node(ui.ctx(), told)) {
        node->value = std::string(title);
        // The bounds cover the title alone; the line below it is not part of the heading node.
        node->bounds = Rect::from_min_size(pos, top->size());
    }
    if (!sub)
        return;
    GalleyRef line = styled_label(ui, fonts, *sub, 12.5f, 450.0f, width, theme.text_faint, false);
    paint_at(ui, line, { pos.x, pos.y + top->size().y + 2.0f }, theme.text_faint);
}

void Kit::caption_inset(gui::ui::Ui& ui, std::string_view text, float inset) const
{
    Rect r = row(ui, 28.0f);
    GalleyRef label = styled_label(ui, fonts, text, 11.0f, 600.0f, r.width() - inset, theme.text_faint, false);
    // The text hangs 6 points above the bottom of its 28-point row, which leaves most of the space
    // above it and ties the caption to what follows.
    paint_at(ui, label, { r.min.x + inset, r.max.y - 6.0f - label->size().y }, theme.text_faint);
}

// Paints a 20-point-high pill from `x` to the right, centred on `cy`, and returns its rect so that
// the caller can place the next one. It claims no layout space.
Rect Kit::pill(
    gui::ui::Ui& ui, std::string_view text, std::optional<icons::Icon> icon, float x, float cy, Tone tone) const
{
    ToneColors colors = tone_colors(theme, tone);
    GalleyRef label = styled_label(ui, fonts, text, 11.5f, 560.0f, 300.0f, colors.text, false);
    float lead = icon ? 16.0f : 0.0f;
    // Padding is 8 points a side, and an icon adds its 12 points plus a gap of 4: a 40-point label
    // with an icon makes a pill 72 wide. Without text just the padding and any icon count.
    float width = (text.empty() ? 0.0f : label->size().x) + 16.0f + lead;
    Rect r({ x, cy - 10.0f }, { x + width, cy + 10.0f });
    gui::Painter p = ui.painter();
    p.rect_filled(r, CornerRadius::same(9.0f), colors.fill);
    if (icon)
        paint_icon(theme, p, *icon, Rect({ x + 8.0f, cy - 6.0f }, { x + 20.0f, cy + 6.0f }), colors.text);
    paint_centred(ui, label, x + 8.0f + lead, cy, colors.text);
    return r;
}

// Grows leftwards from a fixed right edge and returns its left edge, so that the caller knows
// where the remaining room ends.
float Kit::badge(gui::ui::Ui& ui, std::string_view text, float right, float cy, float height) const
{
    GalleyRef label = styled_label(ui, fonts, text, 12.0f, 520.0f, 300.0f, theme.text_muted, false);
    // The 24 is 12 points of padding on each side: a 36-point label puts the left edge 60 points
    // before `right`.
    float left = right - (label->size().x + 24.0f);
    Rect r({ left, cy - height / 2.0f }, { right, cy + height / 2.0f });
    ui.painter().rect_stroke(r, CornerRadius::same(6.0f), Stroke { 1.0f, theme.border });
    paint_centred(ui, label, left + 12.0f, cy, theme.text_muted);
    return left;
}

void Kit::callout(gui::ui::Ui& ui, std::string_view text, Color32 tint) const
{
    float width = ui.available_width();
    // The width left for text is the row less 34 points before it, for bar and icon, and 10 after
    // it. The floor of 60 keeps the paragraph from getting a zero or negative width in a narrow
    // column.
    GalleyRef body = paragraph(ui, text, 13.0f, std::max(width - 44.0f, 60.0f), theme.text);
    Rect r = row(ui, body->size().y + 20.0f);
    gui::Painter p = ui.painter();
    p.rect_filled(r, CornerRadius::same(6.0f), at_percent(tint, 8.0f));
    // The full-strength bar is painted over the left edge of the faint fill, so it must come
    // second.
    p.rect_filled(Rect(r.min, { r.min.x + 2.0f, r.max.y }), CornerRadius::same(1.0f), tint);
    // The icon sits at a fixed distance from the top, so with several lines of text it stays
    // beside the first.
    paint_icon(
        theme, p, icons::Icon::Builtin::Alert, display_square({ r.min.x + 19.0f, r.min.y + 19.0f }, 14.0f), tint);
    paint_at(ui, body, { r.min.x + 34.0f, r.min.y + 10.0f }, theme.text);
}

void Kit::fact(gui::ui::Ui& ui, std::optional<icons::Icon> icon, std::string_view label, std::string_view value) const
{
    Rect r = row(ui, 24.0f);
    float cy = r.center().y;
    float x = r.min.x;
    if (icon) {
        gui::Painter p = ui.painter();
        paint_icon(theme, p, *icon, display_square({ r.min.x + 7.0f, cy }, 14.0f), theme.text_faint);
        x = r.min.x + 22.0f;
    }
    // The value is laid out first and may take up to 62 per cent of the row; the label gets what
    // is left.
    GalleyRef right = styled_label(ui, fonts, value, 12.5f, 550.0f, 0.62f * r.width(), theme.text, false);
    float value_width = right->size().x;
    paint_centred(ui, right, r.max.x - value_width, cy, theme.text);
    // In a row 300 wide with an icon and a 100-point value, the label gets 300 - 22 - 100 - 10 =
    // 168 points. The floor of 20 keeps the width positive when little is left.
    float limit = std::max(r.max.x - x - value_width - 10.0f, 20.0f);
    GalleyRef left = styled_label(ui, fonts, label, 12.5f, 450.0f, limit, theme.text_muted, false);
    paint_centred(ui, left, x, cy, theme.text_muted);
}

void Kit::stats(gui::ui::Ui& ui, std::span<std::pair<std::string_view, std::string_view> const> items) const
{
    // Returning here claims no row and also avoids dividing by a count of zero below.
    if (items.empty())
        return;
    Rect r = row(ui, 48.0f);
    auto n = static_cast<float>(items.size());
    // Equal cells with 6-point gaps between them: three cells in 312 points are (312 - 12) / 3 =
    // 100 wide.
    float cell = (r.width() - 6.0f * (n - 1.0f)) / n;
    gui::Painter p = ui.painter();
    float left = r.min.x;
    for (auto const& [value, caption] : items) {
        Rect c({ left, r.min.y }, { left + cell, r.max.y });
        p.rect_filled(c, CornerRadius::same(9.0f), theme.hover);
        GalleyRef top = styled_label(ui, fonts, value, 15.0f, 680.0f, cell - 16.0f, theme.heading, false);
        paint_at(ui, top, { left + 10.0f, r.min.y + 7.0f }, theme.heading);
        GalleyRef under = styled_label(ui, fonts, caption, 11.0f, 500.0f, cell - 16.0f, theme.text_faint, false);
        // The value hangs from the top of the cell and the caption from its bottom, so neither
        // moves when the other's height changes.
        paint_at(ui, under, { left + 10.0f, r.max.y - 7.0f - under->size().y }, theme.text_faint);
        left += cell + 6.0f;
    }
}

// Lays an icon tile beside a paragraph and a line of pills, and keeps `reserved` points free at
// the right. The returned rect is that free part, for the caller to fill; it has no width when
// nothing is reserved.
Rect Kit::hero(
    gui::ui::Ui& ui, icons::Icon icon, std::string_view text, std::span<Pill const> pills, float reserved) const
{
    float width = ui.available_width();
    GalleyRef body = paragraph(ui, text, 13.5f, std::max(width - 64.0f - reserved - 16.0f, 120.0f), theme.text);
    // The pills add 28 points: a gap of 8 and their height of 20. They run on in one line without
    // wrapping, so this holds for any number of them.
    float content = body->size().y + (pills.empty() ? 0.0f : 28.0f);
    // The band is at least as tall as the 48-point tile. With 20 points of text and pills the
    // content is 48, the band 48 and the row 66.
    float band = std::max(content, 48.0f);
    Rect r = row(ui, band + 18.0f);
    float m = r.min.y + band / 2.0f;
    icon_tile(ui, Rect({ r.min.x, m - 24.0f }, { r.min.x + 48.0f, m + 24.0f }), icon, theme.accent);
    float top = m - content / 2.0f;
    paint_at(ui, body, { r.min.x + 64.0f, top }, theme.text);
    float x = r.min.x + 64.0f;
    // A pill is placed by its centre, so the 18 is the gap of 8 plus half of its height.
    float pill_y = top + body->size().y + 18.0f;
    for (Pill const& each : pills)
        x = pill(ui, each.text, each.icon, x, pill_y, each.tone).max.x + 6.0f;
    return Rect({ r.max.x - reserved, r.min.y }, { r.max.x, r.min.y + band });
}

// On the background layer the backdrop supplies the fill for cards, with the theme's chrome colour
// handed to it; in other layers chrome is used as it is. Kit::group uses it too, so cards and
// wells match.
Color32 Kit::well_fill(gui::ui::Ui const& ui) const
{
    if (!on_background(ui))
        return theme.chrome;
    return backdrop::fill(ui.ctx(), backdrop::Surface::Cards, theme.chrome);
}

// Paints into a rect the caller has already claimed. It has to run before the well's content, or
// the fill would cover it.
void Kit::well(gui::ui::Ui& ui, Rect const& rect) const
{
    gui::Painter p = ui.painter();
    p.rect_filled(rect, CornerRadius::same(9.0f), well_fill(ui));
    p.rect_stroke(rect, CornerRadius::same(9.0f), Stroke { 1.0f, theme.border });
}

// Claims 9 points of height and draws the line through the middle, shortened by `inset` at both
// ends.
void Kit::rule(gui::ui::Ui& ui, float inset) const
{
    Rect r = row(ui, 9.0f);
    ui.painter().hline(r.min.x + inset, r.max.x - inset, r.center().y, Stroke { 1.0f, theme.border });
}

void Kit::divider(gui::ui::Ui& ui) const
{
    Rect r = row(ui, 13.0f);
    ui.painter().hline(r.min.x, r.max.x, r.center().y, Stroke { 1.0f, theme.border });
}

void Kit::note_with(gui::ui::Ui& ui, std::string_view text, Color32 color, std::optional<icons::Icon> icon) const
{
    float lead = icon ? 20.0f : 0.0f;
    // The paragraph is wrapped to the width left beside the icon, before the row is claimed,
    // because its height sets the row's. The extra 6 points are 3 above and 3 below.
    GalleyRef body = paragraph(ui, text, 12.5f, ui.available_width() - lead, color);
    Rect r = row(ui, body->size().y + 6.0f);
    if (icon) {
        gui::Painter p = ui.painter();
        paint_icon(theme, p, *icon, display_square({ r.min.x + 7.0f, r.min.y + 11.0f }, 14.0f), color);
    }
    paint_at(ui, body, { r.min.x + lead, r.min.y + 3.0f }, color);
}

void Kit::icon_tile(gui::ui::Ui& ui, Rect const& rect, icons::Icon icon, std::optional<Color32> tint) const
{
    // The corner scales with the tile: 48 points wide gives 12.96, rounded to 13, and 32 gives
    // 8.64, rounded to 9.
    float radius = std::clamp(std::round(0.27f * rect.width()), 0.0f, 255.0f);
    gui::Painter p = ui.painter();
    // With a tint the tile is a faint wash of it under an icon at full strength; without one both
    // use neutral colours.
    p.rect_filled(rect, CornerRadius::same(radius), tint ? at_percent(*tint, 18.0f) : theme.hover);
    paint_icon(
        theme, p, icon, Rect::from_center_size(rect.center(), rect.size() / 2.0f), tint ? *tint : theme.text_muted);
}

// Paints into the caller's rect and returns whether the action button was clicked. The card itself
// takes no clicks, and without an action the result is false.
bool Kit::file_card(gui::ui::Ui& ui, Rect const& rect, gui::Id id, icons::Icon icon, std::string_view name,
    std::string_view detail, std::optional<FileAction> action) const
{
    gui::Painter p = ui.painter();
    p.rect_filled(rect, CornerRadius::same(9.0f), theme.code_bg);
    p.rect_stroke(rect, CornerRadius::same(9.0f), Stroke { 1.0f, theme.border });
    float cy = rect.center().y;
    Rect tile = display_square({ rect.min.x + 32.0f, cy }, 34.0f);
    icon_tile(ui, tile, icon, action ? std::optional<Color32>(theme.accent) : std::nullopt);

    float x = tile.max.x + 14.0f;
    float limit = std::max(rect.max.x - 16.0f - x, 20.0f);
    bool clicked = false;
    if (action) {
        // This layout only measures the label, so its colour does not matter; button_with is
        // handed the label again to draw it.
        float label
            = styled_label(ui, fonts, action->label, 13.0f, 600.0f, 400.0f, gui::galley::PLACEHOLDER_COLOR, false)
                  ->size()
                  .x;
        // The button is capped at 55 per cent of the card so that a long label cannot crowd out
        // the name. A 60-point label asks for 110 points.
        float width = std::min(label + 28.0f + 22.0f, 0.55f * rect.width());
        float right = rect.max.x - 14.0f;
        Rect button({ right - width, cy - 15.0f }, { right, cy + 15.0f });
        clicked = button_with(ui, button, gui::id::child(id, "action"), action->icon, action->label, ButtonStyle::Soft)
                      .clicked();
        // The name and detail now end 12 points before the button instead of at the card's margin,
        // so the button has to be placed before they are laid out.
        limit = std::max(button.min.x - 12.0f - x, 20.0f);
    }
    GalleyRef top = styled_label(ui, fonts, name, 13.5f, 600.0f, limit, theme.text, false);
    GalleyRef under = styled_label(ui, fonts, detail, 12.0f, 450.0f, limit, theme.text_faint, false);
    // The two lines and the 2-point gap between them are centred as one block.
    float y = cy - (top->size().y + 2.0f + under->size().y) / 2.0f;
    paint_at(ui, top, { x, y }, theme.text);
    paint_at(ui, under, { x, y + top->size().y + 2.0f }, theme.text_faint);
    return clicked;
}

// Returns the row's response so that the caller can react to hover; it senses no clicks.
gui::Response Kit::static_value(gui::ui::Ui& ui, std::string_view text) const
{
    auto [r, response] = ui.allocate_exact_size({ ui.available_width(), 28.0f }, gui::Sense::hover());
    GalleyRef label = styled_label(ui, fonts, text, 12.5f, 450.0f, r.width() - 12.0f, theme.text_faint, false);
    paint_centred(ui, label, r.min.x + 6.0f, r.center().y, theme.text_faint);
    return response;
}

void Kit::card_header(
    gui::ui::Ui& ui, icons::Icon icon, Color32 tint, std::string_view title, std::optional<std::string_view> sub) const
{
    // The 42 is the 32-point tile plus the 10-point gap before the text.
    float limit = ui.available_width() - 42.0f;
    GalleyRef top = styled_label(ui, fonts, title, 14.5f, 640.0f, limit, theme.heading, false);
    // Stays null without a second line, which is what the test before the last paint relies on.
    GalleyRef under;
    float text_height = top->size().y;
    if (sub) {
        under = styled_label(ui, fonts, *sub, 12.0f, 450.0f, limit, theme.text_faint, false);
        text_height += under->size().y + 1.0f;
    }
    Rect r = row(ui, std::max(text_height, 32.0f) + 8.0f);
    // Text and tile are centred on each other, with the row's spare 8 points kept below. Text 50
    // high makes a row of 58: the tile starts at 9, its centre is at 25, and the text fills 0 to
    // 50.
    Rect tile = Rect::from_min_size({ r.min.x, r.min.y + (r.height() - 40.0f) / 2.0f }, { 32.0f, 32.0f });
    icon_tile(ui, tile, icon, tint);
    float x = tile.max.x + 10.0f;
    float y = tile.center().y - text_height / 2.0f;
    paint_at(ui, top, { x, y }, theme.heading);
    if (under)
        paint_at(ui, under, { x, y + top->size().y + 1.0f }, theme.text_faint);
}

void Kit::menu_caption(gui::ui::Ui& ui, std::string_view text, float indent, bool misspelt) const
{
    auto [r, response] = ui.allocate_exact_size({ ui.available_width(), 26.0f }, gui::Sense::hover());
    // Leaves 10 points free at the right. The floor keeps the width positive when a deep indent
    // uses up a narrow menu.
    float limit = std::max(r.width() - indent - 10.0f, 20.0f);
    GalleyRef label = styled_label(ui, fonts, text, 12.5f, 500.0f, limit, theme.text_muted, false);
    float x = r.min.x + indent;
    float top = r.center().y - label->size().y / 2.0f;
    paint_at(ui, label, { x, top }, theme.text_muted);
    if (misspelt) {
        float bottom = top + label->size().y;
        // The wave follows the laid-out width of the text, not the row, and runs along the bottom
        // of its box.
        ui.painter().line(wavy(x, x + label->size().x, bottom), Stroke { 1.2f, theme.danger });
    }
    // Painted text alone tells a reader nothing, so the row is described as a label with the
    // caption as its name.
    describe(response, gui::accessibility::Role::Label, std::nullopt, text);
}

} // namespace wendle_ui::widgets
