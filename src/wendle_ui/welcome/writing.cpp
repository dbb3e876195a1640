/*
 * Paints one frame of a scripted animation in which each step is an eased value of `t` over its
 * own time window, so nothing is carried from frame to frame. Lines with inline marks are built as
 * arrays of pieces, all placed first and then painted, so that a highlight can be drawn from the
 * final positions and still lie under the text. Later steps overlap on purpose in time and place:
 * the menu is painted over the lines above it, and the callout opens while the menu is still
 * fading.
 */
#include "wendle_ui/welcome/writing.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/welcome/setting.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace wendle_ui::welcome {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using Icon = icons::Icon;
using setting::icon_at;
using setting::Setter;

namespace {

    // The plain look of the body lines. The bold word starts from this weight and gains 280,
    // ending at 700.
    constexpr float LINE_SIZE = 15.5f;
    constexpr float LINE_WEIGHT = 420.0f;

    // One laid-out text of a line, how strongly it shows and how much of its
    // width it takes: a piece taking none lets the text after it close up.
    struct Piece {
        // Must be set, since placing and painting both dereference it.
        GalleyRef text;
        double opacity = 1.0;
        // Scales the advance only; the text itself is never squeezed.
        double width = 1.0;
    };

    // Where each piece goes, left to right from `at`, before any is painted.
    template<std::size_t N> std::array<Rect, N> place_pieces(std::array<Piece, N> const& pieces, Pos2 at)
    {
        std::array<Rect, N> placed {};
        float x = at.x;
        for (std::size_t i = 0; i < N; ++i) {
            placed[i] = Rect::from_min_size({ x, at.y }, pieces[i].text->size());
            // With an advance of 12 and a width of 0.5 the next piece starts 6 further on, while
            // this piece's rectangle keeps its full size.
            x += setting::advance(pieces[i].text) * static_cast<float>(pieces[i].width);
        }
        return placed;
    }

    // Each piece at its place through a painter faded by its own opacity,
    // in the line's colour where the text carries none.
    template<std::size_t N>
    void paint_pieces(
        gui::Painter const& painter, std::array<Piece, N> const& pieces, std::array<Rect, N> const& at, Color32 base)
    {
        for (std::size_t i = 0; i < N; ++i) {
            // A text with no rows has nothing to paint, but it has kept its entry in `at`, so the
            // indexes still match.
            if (pieces[i].text->rows.empty())
                continue;
            gui::Painter p = faded(painter, std::clamp(pieces[i].opacity, 0.0, 1.0));
            p.galley(at[i].min, pieces[i].text, base);
        }
    }

} // namespace

void writing(gui::ui::Ui& ui, gui::Painter const& painter, theme::Theme const& theme, fonts::FontSet const& fonts,
    Rect const& s, double t)
{
    Setter const set { ui, fonts };
    float const x0 = s.min.x + 30.0f;
    float const y0 = s.min.y + 20.0f;
    auto plain = [&](std::string_view text) { return set(text, LINE_SIZE, LINE_WEIGHT, theme.text); };
    auto mark = [&](std::string_view text) { return set(text, LINE_SIZE, LINE_WEIGHT, theme.text_faint); };

    // The heading slides into the place of its marks while they fade.
    double const e1 = ease(t, 0.3, 0.9);
    GalleyRef const hashes = set("## ", 21.0f, 700.0f, theme.text_faint);
    gui::Painter marks = faded(painter, 1.0 - e1);
    marks.galley({ x0, y0 }, hashes, theme.text_faint);
    Color32 const heading_ink = lerp(theme.text, theme.heading, e1);
    gui::Painter p = painter;
    // The offset shrinks from the full advance of the marks to 0. With an advance of 24 and `e1`
    // at 0.25 the heading stands 18 to the right of `x0`.
    p.galley({ x0 + static_cast<float>(1.0 - e1) * setting::advance(hashes), y0 },
        set("Walking in Eryri", 21.0f, 700.0f, heading_ink), heading_ink);

    double const e2 = ease(t, 0.9, 1.5);
    Color32 const bold_ink = lerp(theme.text, theme.heading, e2);
    // The bold word is laid out anew at each weight and so grows wider during the step. The pieces
    // after it are placed from its current width, which keeps them from overlapping it.
    std::array<Piece, 5> const bold { {
        { plain("Pack ") },
        { mark("**"), 1.0 - e2, 1.0 - e2 },
        { set("light", LINE_SIZE, LINE_WEIGHT + 280.0f * static_cast<float>(e2), bold_ink) },
        { mark("**"), 1.0 - e2, 1.0 - e2 },
        { plain(": Yr Wyddfa is steep.") },
    } };
    paint_pieces(painter, bold, place_pieces(bold, { x0, y0 + 40.0f }), theme.text);

    double const e3 = ease(t, 1.5, 2.1);
    double const e4 = ease(t, 2.1, 2.6);
    Color32 const link_ink = lerp(theme.text, theme.link, e3);
    // The highlight and the underline below pick their words by index, 6 for "Saturday" and 2 for
    // "Pen-y-Pass", so adding or moving a piece means changing those too.
    std::array<Piece, 9> const linked { {
        { plain("Meet at ") },
        { mark("[["), 1.0 - e3, 1.0 - e3 },
        { set("Pen-y-Pass", LINE_SIZE, LINE_WEIGHT, link_ink) },
        { mark("]]"), 1.0 - e3, 1.0 - e3 },
        { plain(" on ") },
        { mark("=="), 1.0 - e4, 1.0 - e4 },
        { plain("Saturday") },
        { mark("=="), 1.0 - e4, 1.0 - e4 },
        { plain(".") },
    } };
    std::array<Rect, 9> const placed = place_pieces(linked, { x0, y0 + 68.0f });
    // Highlights go under the text, underlines over it.
    Rect const saturday = placed[6];
    // The rectangle comes from this frame's placement, so the highlight travels with the word as
    // the marks before it close up.
    gui::Painter highlight = faded(painter, e4);
    highlight.rect_filled(
        Rect::from_min_max(saturday.min - gui::Vec2 { 3.0f, 1.0f }, saturday.max + gui::Vec2 { 3.0f, 1.0f }),
        CornerRadius::same(3.0f), theme.highlight_bg);
    paint_pieces(painter, linked, placed, theme.text);
    gui::Painter underline = faded(painter, e3);
    underline.hline(placed[2].min.x, placed[2].max.x, placed[2].max.y - 1.0f, { 1.0f, scaling(theme.link, 0.6) });

    // Two steps with a pause between them: first the typed marks turn into an empty checkbox, then
    // the box is ticked and the text struck through.
    double const e5 = ease(t, 2.6, 3.1);
    double const e6 = ease(t, 3.3, 3.6);
    float const yt = y0 + 96.0f;
    GalleyRef const dash = mark("- [ ] ");
    gui::Painter task_marks = faded(painter, 1.0 - e5);
    task_marks.galley({ x0, yt }, dash, theme.text_faint);
    gui::Painter box = faded(painter, e5);
    widgets::paint_checkbox(box, theme, Rect::from_center_size({ x0 + 8.0f, yt + 10.5f }, { 16.0f, 16.0f }),
        theme.text_faint, static_cast<float>(e6));
    Color32 const task_ink = lerp(theme.text, theme.text_faint, e6);
    GalleyRef const task = set("Map and compass", LINE_SIZE, LINE_WEIGHT, task_ink);
    // Blends between two starting points, after the typed marks and after the checkbox. The box is
    // 16 wide, so the final 22 leaves a gap of 6. With marks 40 wide and `e5` at 0.5 the text
    // starts at 20 + 11 = 31.
    float const tx = x0 + static_cast<float>(1.0 - e5) * setting::advance(dash) + 22.0f * static_cast<float>(e5);
    p.galley({ tx, yt }, task, task_ink);
    if (e6 > 0.0) {
        gui::Painter strike = faded(painter, e6);
        float const mid = yt + task->size().y / 2.0f + 1.0f;
        // The line is drawn from left to right as `e6` grows, besides fading in.
        strike.hline(tx, tx + static_cast<float>(e6) * task->size().x, mid, { 1.2f, theme.text_faint });
    }

    float const y5 = y0 + 126.0f;
    // Takes away the slash and the menu together, once the last entry has been chosen.
    double const c = ease(t, 5.2, 5.45);
    GalleyRef const slash = plain("/");
    if (t >= 3.8) {
        gui::Painter typed = faded(painter, 1.0 - c);
        typed.galley({ x0, y5 }, slash, theme.text);
    }
    // The caret stops at 5.2, when the slash starts to fade, and stands after the slash once that
    // is typed at 3.8.
    if (t < 5.2 && caret_visible(t)) {
        float const d = t < 3.8 ? 0.0f : slash->size().x + 1.0f;
        p.rect_filled(
            Rect::from_min_size({ x0 + d, y5 + 1.0f }, { 2.0f, 18.0f }), CornerRadius::same(1.0f), theme.accent);
    }

    // The product lets one value open and close the menu: it rises from 4.0 to 4.3, holds at 1,
    // and falls as `c` rises after 5.2.
    double const m = ease(t, 4.0, 4.3) * (1.0 - c);
    if (m > 0.0) {
        gui::Painter menu = faded(painter, m);
        // The panel slides up by 6 as it appears and rests with its bottom edge at `y5`, right
        // above the slash. The height of 80 is three rows of 24 plus 4 above and below, so another
        // entry needs a taller panel.
        Rect const panel
            = Rect::from_min_size({ x0 + 6.0f, y5 - 80.0f + 6.0f * static_cast<float>(1.0 - m) }, { 196.0f, 80.0f });
        menu.rect(panel, CornerRadius::same(8.0f), theme.raised, { 1.0f, theme.border });
        struct Entry {
            Icon icon;
            std::string_view label;
        };
        std::array<Entry, 3> const entries { {
            { Icon::Builtin::Type, "Heading" },
            { Icon::Builtin::List, "Table" },
            { Icon::Builtin::Bulb, "Callout" },
        } };
        // Steps down the entries at fixed times and stays on "Callout", the one that is then
        // inserted.
        std::size_t const selected = t < 4.5 ? 0 : t < 4.85 ? 1 : 2;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Rect const row = Rect::from_min_size(
                { panel.min.x + 4.0f, panel.min.y + 4.0f + 24.0f * static_cast<float>(i) }, { 188.0f, 24.0f });
            if (i == selected)
                menu.rect_filled(row, CornerRadius::same(6.0f), theme.active);
            icon_at(theme, menu, entries[i].icon, { panel.min.x + 4.0f + 14.0f, row.center().y }, 14.0f,
                i == selected ? theme.accent : theme.text_muted);
            GalleyRef const label = set(entries[i].label, 13.0f, 450.0f, theme.text);
            menu.galley({ panel.min.x + 4.0f + 30.0f, row.center().y - label->size().y / 2.0f }, label, theme.text);
        }
    }

    double const k = ease(t, 5.25, 5.7);
    if (k > 0.0) {
        Rect const callout = Rect::from_min_size({ x0, y5 - 2.0f }, { 360.0f, 46.0f * static_cast<float>(k) });
        // The clip uncovers the content from the top as the box grows. At `k` of 0.5 the box is 23
        // high, so the body text, which starts 26 - 2 = 24 below its top, isn't showing yet.
        gui::Painter inside = faded(painter, k).with_clip_rect(callout);
        inside.rect_filled(callout, CornerRadius::same(6.0f), scaling(theme.accent, 0.12));
        inside.rect_filled(
            Rect::from_min_size(callout.min, { 3.0f, callout.height() }), { 6.0f, 0.0f, 6.0f, 0.0f }, theme.accent);
        widgets::paint_icon(theme, inside, Icon::Builtin::Bulb,
            Rect::from_min_size({ x0 + 12.0f, y5 - 2.0f + 7.0f }, { 14.0f, 14.0f }), theme.accent);
        inside.galley({ x0 + 32.0f, y5 - 2.0f + 5.0f }, set("Tip", 13.5f, 650.0f, theme.accent), theme.accent);
        inside.galley({ x0 + 12.0f, y5 - 2.0f + 24.0f },
            set("Start early: the car park fills by eight.", 13.5f, 420.0f, theme.text), theme.text);
    }
}

} // namespace wendle_ui::welcome
