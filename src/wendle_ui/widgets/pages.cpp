// Page dots of a wizard, the page bar of an embedded paged document, the
// enlarge button over a picture, and the progress bar.

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Pos2;
    using gui::Rect;
    using gui::Stroke;

    // `DOT` is also the least length of the autoplay fill, and matches the 6 points of height
    // every dot is drawn with.
    constexpr float DOT = 6.0f;
    constexpr float CURRENT_DOT = 30.0f;
    constexpr float DOT_GAP = 8.0f;

    // Edges count as inside, for the hover look and the hit test alike.
    bool holds(Rect const& r, Pos2 p)
    {
        return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
    }

    bool hovered(Rect const& r, std::optional<Pos2> pointer)
    {
        return pointer && holds(r, *pointer);
    }

    // Expects a page counted from one; callers holding an index add one first.
    std::string page_text(std::uint64_t page, std::uint64_t pages)
    {
        return "Page " + std::to_string(page) + " of " + std::to_string(pages);
    }

    GalleyRef one_row(gui::Painter const& painter, std::string text, float size, Color32 color)
    {
        gui::FontId font { size, gui::galley::FontFamily::proportional() };
        return painter.ctx().layout_job(gui::galley::LayoutJob::single_line(std::move(text), font, color));
    }

    // The one source of the button areas: `paint` draws in them and `part_at` tests against them,
    // so what is seen and what is hit stay the same.
    Rect bar_part(PageBar const& bar, PagePart part)
    {
        float mid = bar.rect.center().y;
        switch (part) {
        case PagePart::Previous:
            return Rect({ bar.rect.min.x + 6.0f, mid - 12.0f }, { bar.rect.min.x + 30.0f, mid + 12.0f });
        case PagePart::Next:
            return Rect({ bar.rect.min.x + 32.0f, mid - 12.0f }, { bar.rect.min.x + 56.0f, mid + 12.0f });
        case PagePart::Open:
            break;
        }
        // Reached for `Open` only, which sits at the right end, 72 wide and 6 from the edge.
        return Rect({ bar.rect.max.x - 78.0f, mid - 12.0f }, { bar.rect.max.x - 6.0f, mid + 12.0f });
    }

    bool has_buttons(PageBar const& bar)
    {
        // With a single page there is nowhere to go, so the arrows are left out altogether rather
        // than drawn disabled.
        return bar.navigation && bar.pages >= 2;
    }

    bool enabled(PageBar const& bar, PagePart part)
    {
        switch (part) {
        case PagePart::Previous:
            return bar.page > 0;
        case PagePart::Next:
            // `page` counts from zero: of 5 pages, page 3 still has a next one (4 < 5) and page 4
            // has not.
            return bar.page + 1 < bar.pages;
        case PagePart::Open:
            break;
        }
        return true;
    }

} // namespace

// Works in two passes, because the row can only be centred once the animated width of every dot is
// known. Clicking another dot asks to go there; clicking the current one asks to toggle autoplay,
// unless that is off. Nothing is changed here: the caller acts on the event and passes the new
// state next frame.
std::optional<DotsEvent> Kit::page_dots(gui::ui::Ui& ui, gui::Id id, std::size_t count, std::size_t current,
    DotsAutoplay const& autoplay, float cx, float cy) const
{
    // Also guards `count - 1` below, which would wrap round to a huge number for zero.
    if (count == 0)
        return std::nullopt;
    gui::Context& ctx = ui.ctx();
    gui::Id widths = gui::id::child(id, "width");
    gui::Id dots = gui::id::child(id, "dot");
    std::vector<float> width(count);
    // Starts with the gaps alone. Four settled dots add up to 3 * 8 + 30 + 3 * 6 = 72, so the row
    // begins 36 left of `cx`.
    float row = DOT_GAP * static_cast<float>(count - 1);
    for (std::size_t i = 0; i < count; ++i) {
        width[i] = gui::animate_value(
            ctx, gui::id::child(widths, static_cast<std::uint64_t>(i)), i == current ? CURRENT_DOT : DOT, 0.22f);
        row += width[i];
    }

    std::optional<DotsEvent> event;
    gui::Painter p = ui.painter();
    float x = cx - row / 2.0f;
    for (std::size_t i = 0; i < count; ++i) {
        float w = width[i];
        Rect dot({ x, cy - 3.0f }, { x + w, cy + 3.0f });
        // The click area is larger than the dot: 22 high, and 4 wider on either side. That is half
        // the gap, so neighbouring areas meet without overlapping.
        gui::Response r = ui.interact(Rect({ x - 4.0f, cy - 11.0f }, { x + w + 4.0f, cy + 11.0f }),
            gui::id::child(dots, static_cast<std::uint64_t>(i)), gui::Sense::click_only());
        if (r.hovered)
            ctx.set_cursor_icon(gui::CursorIcon::PointingHand);
        describe(r, gui::accessibility::Role::RadioButton, i == current, page_text(i + 1, count));
        if (i != current) {
            p.rect_filled(dot, CornerRadius::same(3.0f), r.hovered ? theme.text_muted : theme.border);
            if (r.clicked())
                event = DotsEvent { DotsEvent::Kind::Go, i };
        } else if (autoplay.state == AutoplayState::Off) {
            // Without autoplay the current dot is plain accent, and a click on it gives no event.
            p.rect_filled(dot, CornerRadius::same(3.0f), theme.accent);
        } else {
            bool playing = autoplay.state == AutoplayState::Playing;
            p.rect_filled(dot, CornerRadius::same(3.0f), r.hovered ? theme.text_faint : theme.border);
            // A NaN would pass through the clamp unchanged, so anything not finite counts as no
            // progress.
            float progress = std::isfinite(autoplay.progress) ? std::clamp(autoplay.progress, 0.0f, 1.0f) : 0.0f;
            // Never shorter than a dot, so the fill keeps its round ends: at a width of 30,
            // progress 0.5 fills 15, while 0.1 would give 3 and is raised to 6.
            float run = std::max(w * progress, DOT);
            p.rect_filled(Rect(dot.min, { x + run, dot.max.y }), CornerRadius::same(3.0f),
                playing ? theme.accent : theme.text_muted);
            std::string tip = playing ? "Pause" : "Play";
            if (autoplay.hint)
                tip += " (" + std::string(*autoplay.hint) + ")";
            Tip::tip(r, *this, tip);
            if (r.clicked())
                event = DotsEvent { DotsEvent::Kind::Toggle, 0 };
        }
        x += w + DOT_GAP;
    }
    return event;
}

// Draws with a bare painter and a pointer position handed in, so nothing here senses clicks; the
// caller finds the part clicked with `part_at`.
void PageBar::paint(gui::Painter& painter, theme::Theme const& theme, std::optional<Pos2> pointer) const
{
    painter.hline(rect.min.x, rect.max.x, rect.min.y, Stroke { 1.0f, theme.border });
    // Where the page text starts when there are no arrows. With them, the `Next` branch moves it
    // to 10 past that button, 66 from the bar's left edge.
    float text_x = rect.min.x + 14.0f;
    for (PagePart part : { PagePart::Previous, PagePart::Next, PagePart::Open }) {
        if (part != PagePart::Open && !has_buttons(*this))
            continue;
        Rect area = bar_part(*this, part);
        bool on = enabled(*this, part);
        // A disabled arrow never lights up, in step with `part_at`, which does not report it
        // either.
        bool hot = on && hovered(area, pointer);
        Color32 ink = hot ? theme.text : on ? theme.text_muted : theme::scaled(theme.text_faint, 0.6f);
        if (hot)
            painter.rect_filled(area, CornerRadius::same(6.0f), theme.hover);
        auto square = [](Pos2 centre) { return Rect::from_center_size(centre, { 14.0f, 14.0f }); };
        if (part == PagePart::Previous) {
            paint_icon(theme, painter, icons::Icon::Builtin::ArrowLeft, square(area.center()), ink);
        } else if (part == PagePart::Next) {
            paint_icon(theme, painter, icons::Icon::Builtin::ArrowRight, square(area.center()), ink);
            text_x = area.max.x + 10.0f;
        } else {
            GalleyRef word = one_row(painter, "Open", 13.0f, ink);
            // Centres the icon and word as one: 14 for the icon, 6 between and the word. A word 32
            // wide makes 52, so the pair starts 26 left of the centre.
            float left = area.center().x - (20.0f + word->size().x) / 2.0f;
            paint_icon(theme, painter, icons::Icon::Builtin::Reveal, square({ left + 7.0f, area.center().y }), ink);
            painter.galley({ left + 20.0f, area.center().y - word->size().y / 2.0f }, word, ink);
        }
    }
    // The page text depends on `navigation` alone, so a document of one page shows it without
    // arrows.
    if (!navigation)
        return;
    GalleyRef label = one_row(painter, page_text(page + 1, pages), 12.5f, theme.text_muted);
    painter.galley({ text_x, rect.center().y - label->size().y / 2.0f }, label, theme.text_muted);
}

// A point on a disabled arrow gives nothing unless `Open` covers it too. In a bar narrower than
// 134 points the areas of `Next` and `Open` overlap, and an enabled arrow wins because it is
// tested first.
std::optional<PagePart> PageBar::part_at(float x, float y) const
{
    Pos2 at { x, y };
    if (has_buttons(*this)) {
        for (PagePart part : { PagePart::Previous, PagePart::Next })
            if (enabled(*this, part) && holds(bar_part(*this, part), at))
                return part;
    }
    if (holds(bar_part(*this, PagePart::Open), at))
        return PagePart::Open;
    return std::nullopt;
}

// Only paints; the hover look comes from the pointer position passed in. The hover colour goes
// over the raised fill, not in its place.
void EnlargeButton::paint(gui::Painter& painter, theme::Theme const& theme, std::optional<Pos2> pointer) const
{
    bool hot = hovered(rect, pointer);
    painter.rect_filled(rect, CornerRadius::same(6.0f), theme.raised);
    if (hot)
        painter.rect_filled(rect, CornerRadius::same(6.0f), theme.hover);
    painter.rect_stroke(rect, CornerRadius::same(6.0f), Stroke { 1.0f, theme.border });
    paint_icon(theme, painter, icons::Icon::Builtin::FitOut, Rect::from_center_size(rect.center(), { 14.0f, 14.0f }),
        hot ? theme.text : theme.text_muted);
}

// Takes a row 14 high over the full available width and draws a track 6 high in its middle.
void Kit::progress(gui::ui::Ui& ui, float fraction, Color32 color) const
{
    Rect row = ui.allocate_exact_size({ ui.available_width(), 14.0f }, gui::Sense::hover()).first;
    float cy = row.center().y;
    Rect track({ row.min.x, cy - 3.0f }, { row.max.x, cy + 3.0f });
    gui::Painter p = ui.painter();
    p.rect_filled(track, CornerRadius::same(3.0f), theme.hover);
    // NaN fails the comparison: the track alone.
    if (!(fraction > 0.0f))
        return;
    // On a track of 200, a fraction of 0.01 would fill 2 points and is raised to 6, enough for the
    // round ends; 1.5 is cut to the full 200.
    float filled = std::max(std::min(fraction, 1.0f) * track.width(), 6.0f);
    p.rect_filled(Rect(track.min, { track.min.x + filled, track.max.y }), CornerRadius::same(3.0f), color);
}

} // namespace wendle_ui::widgets
