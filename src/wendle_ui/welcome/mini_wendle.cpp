/*
 * Turns the time `t` into a picture of a window changing its colours. `make_it_yours` asks
 * `cycle_at` for two looks and the progress between them, blends them with `mix`, paints the
 * window with `mini_wendle` and lays `picker` over it. Window and picker get the same blended
 * look, so they change together, while the picker's swatches take each listed look's own colours.
 * Nothing is kept here from one frame to the next.
 */
#include "wendle_ui/welcome/mini_wendle.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/welcome/setting.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace wendle_ui::welcome {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using Icon = icons::Icon;
using setting::icon_at;
using setting::left_centred;
using setting::Setter;

namespace {

    enum class SpanStyle : std::uint8_t { Plain, Bold, Link, Highlight };
    // A run of text in one style. Spans are set end to end with no gap added, so spaces between
    // words must be part of their texts.
    struct NoteSpan {
        std::string_view text;
        SpanStyle style;
    };
    constexpr std::array<NoteSpan, 3> NOTE_LINE_A { { { "Pack ", SpanStyle::Plain }, { "light", SpanStyle::Bold },
        { ": Yr Wyddfa is steep.", SpanStyle::Plain } } };
    constexpr std::array<NoteSpan, 5> NOTE_LINE_B { { { "Meet at ", SpanStyle::Plain },
        { "Pen-y-Pass", SpanStyle::Link }, { " on ", SpanStyle::Plain }, { "Saturday", SpanStyle::Highlight },
        { ".", SpanStyle::Plain } } };

    // `depth` indents by 12 units a level. `folder` adds a chevron and picks the folder icon;
    // `selected` gives the row its background and stronger ink.
    struct TreeRow {
        std::string_view name;
        int depth;
        bool folder;
        bool selected;
    };
    constexpr std::array<TreeRow, 4> NOTE_TREE { {
        { "Eryri", 0, true, false },
        { "Walking in Eryri", 1, false, true },
        { "Packing", 1, false, false },
        { "Match day", 0, false, false },
    } };

    // Serves as both the tab's title and the note's heading. The selected row of `NOTE_TREE`
    // repeats the text, so change both.
    constexpr std::string_view NOTE_TITLE = "Walking in Eryri";

    // Paints the spans from left to right on one line, `at` being the top-left of the first. `x`
    // moves on by `advance`, which counts trailing spaces: after "Meet at " the link starts past
    // the space.
    template<std::size_t N>
    void spans(Setter const& set, gui::Painter& p, Look const& look, std::array<NoteSpan, N> const& line, Pos2 at)
    {
        float x = at.x;
        for (NoteSpan const& span : line) {
            Color32 const colour = span.style == SpanStyle::Bold ? look.heading
                : span.style == SpanStyle::Link                  ? look.link
                                                                 : look.text;
            GalleyRef const g = set(span.text, 13.5f, span.style == SpanStyle::Bold ? 700.0f : 420.0f, colour, 400.0f);
            gui::Vec2 const size = g->size();
            // The highlight goes down before the text so that it lies behind it. It reaches 2
            // units beyond either side without moving the spans that follow.
            if (span.style == SpanStyle::Highlight)
                p.rect_filled(Rect::from_min_max({ x - 2.0f, at.y }, { x + size.x + 2.0f, at.y + size.y }),
                    CornerRadius::same(3.0f), look.highlight_bg);
            p.galley({ x, at.y }, g, colour);
            if (span.style == SpanStyle::Link)
                p.hline(x, x + size.x, at.y + size.y - 1.5f, { 1.0f, scaling(look.link, 0.5) });
            x += setting::advance(g);
        }
    }

    // The theme picker over the window `w`, its rows in each look's own
    // swatches and the rest in `look`'s colours.
    void picker(Setter const& set, gui::Painter const& painter, Look const& look, theme::Theme const& theme,
        Rect const& w, double selection, double t)
    {
        double const p = ease(t, 0.2, 0.5);
        if (!(p > 0.0))
            return;
        gui::Painter scrim = painter;
        // The fade is in the alpha itself, up to 70, so this uses the unfaded painter; the faded
        // one would apply it twice. Halfway in, the alpha is 35.
        scrim.rect_filled(w, CornerRadius::same(9.0f),
            Color32::from_rgba_premultiplied(0, 0, 0, static_cast<std::uint8_t>(70.0 * p)));
        gui::Painter q = faded(painter, p);
        // Starts to the right of the 164-unit sidebar, which stays in view, and rises 8 units
        // while fading in.
        Rect const panel = Rect::from_min_max(
            { w.min.x + 176.0f, w.min.y + 40.0f + 8.0f * static_cast<float>(1.0 - p) }, { w.max.x - 12.0f, w.max.y });
        // Added before the panel, which covers all of the shadow but what shows around its edges.
        gui::shape::RectShape shadow;
        shadow.rect = panel.translate({ 0.0f, 6.0f });
        shadow.corner_radius = CornerRadius::same(12.0f);
        shadow.fill = scaling(theme.shadow, 0.73);
        shadow.blur_width = 18.0f;
        q.add(shadow);
        q.rect(panel, CornerRadius::same(12.0f), look.raised, { 1.0f, look.border });

        float const header_top = panel.min.y + 6.0f;
        float const header_mid = header_top + 16.0f;
        float const header_bottom = header_top + 32.0f;
        icon_at(theme, q, Icon::Builtin::Appearance, { panel.min.x + 22.0f, header_mid }, 14.0f, look.accent);
        left_centred(q, set("Pick a theme\u2026", 13.5f, 450.0f, look.text_faint, 200.0f), panel.min.x + 38.0f,
            header_mid, look.text_faint);
        q.hline(panel.min.x, panel.max.x, header_bottom + 0.5f, { 1.0f, look.border });
        left_centred(q, set("THEMES", 10.0f, 600.0f, look.text_faint, 100.0f), panel.min.x + 14.0f,
            header_bottom + 11.0f, look.text_faint);

        // Takes a fractional row so that the selection can slide: position 0.5 lies 12 units below
        // row 0, half over each of the first two rows.
        auto row_rect = [&](double position) {
            float const top = header_bottom + 18.0f + 24.0f * static_cast<float>(position);
            return Rect::from_min_max({ panel.min.x + 6.0f, top }, { panel.max.x - 6.0f, top + 24.0f });
        };
        Rect const chosen = row_rect(selection);
        q.rect_filled(chosen, CornerRadius::same(6.0f), scaling(look.accent, 0.12));
        q.rect_filled(
            Rect::from_min_size(chosen.min, { 2.5f, chosen.height() }), CornerRadius::same(1.0f), look.accent);
        // Row 0 carries the "In use" tag. It keeps a fainter background of its own once the
        // selection is at least half a row away.
        if (std::abs(selection) >= 0.5)
            q.rect_filled(row_rect(0.0), CornerRadius::same(6.0f), scaling(look.hover, 0.55));

        std::span<looks::Named const> const all = looks::LOOKS.all();
        for (std::size_t i = 0; i < all.size(); ++i) {
            Look const& own = all[i].second;
            Rect const row = row_rect(static_cast<double>(i));
            float const cy = row.center().y;
            float const gx = panel.min.x + 25.0f;
            Rect const swatch = Rect::from_min_max({ gx - 12.0f, cy - 9.0f }, { gx + 12.0f, cy + 9.0f });
            // A tiny window in the listed look's own colours: ground, left strip, two text lines
            // and a dot. Only the outline comes from the blended `look`, so it changes with the
            // panel.
            q.rect_filled(swatch, CornerRadius::same(4.0f), own.swatch[0]);
            q.rect_filled(
                Rect::from_min_max(swatch.min, { gx - 5.0f, swatch.max.y }), { 4.0f, 0.0f, 4.0f, 0.0f }, own.swatch[1]);
            q.rect_filled(Rect::from_min_max({ gx - 2.0f, cy - 4.0f }, { gx + 8.0f, cy - 2.0f }),
                CornerRadius::same(1.0f), own.swatch[3]);
            q.rect_filled(Rect::from_min_max({ gx - 2.0f, cy }, { gx + 5.0f, cy + 2.0f }), CornerRadius::same(1.0f),
                scaling(own.swatch[3], 0.5));
            q.circle_filled({ gx + 7.5f, cy + 4.5f }, 2.2f, own.swatch[2]);
            q.rect_stroke(swatch, CornerRadius::same(4.0f), { 1.0f, look.border });

            float const name_x = panel.min.x + 46.0f;
            float room = panel.max.x - 16.0f - name_x;
            float name_width = 0.0f;
            if (i == 0) {
                GalleyRef const in_use = set("In use", 11.0f, 520.0f, look.accent, 80.0f);
                float const right = panel.max.x - 16.0f;
                left_centred(q, in_use, right - in_use->size().x, cy, look.accent);
                // The tag is set first because its width, and a gap of 10, come off the room left
                // for the name.
                room = right - in_use->size().x - 10.0f - name_x;
                name_width
                    = left_centred(q, set(all[i].first, 12.5f, 600.0f, look.heading, room), name_x, cy, look.heading);
            } else {
                // The name brightens when the selection is less than half a row away: at 1.4, row
                // 1 is bright and row 2, 0.6 away, is not.
                Color32 const ink = std::abs(selection - static_cast<double>(i)) < 0.5 ? look.heading : look.text;
                name_width = left_centred(q, set(all[i].first, 12.5f, 520.0f, ink, room), name_x, cy, ink);
            }
            // The mode is dropped when the name leaves 48 units or less. With a room of 200, a
            // name of 140 leaves 60 and the label is drawn.
            if (room - name_width > 48.0f)
                left_centred(q, set(own.dark ? "Dark" : "Light", 11.0f, 450.0f, look.text_faint, 60.0f),
                    name_x + name_width + 8.0f, cy, look.text_faint);
        }
    }

} // namespace

// The walk repeats every 2(n − 1) steps, and the second half is mirrored. For n = 4 the period is
// 6: step 4 gives 6 − 4 = 2, and step 7 has phase 1 and gives 1. Fewer than two looks return
// early, as one would make the modulus zero and none would wrap `n - 1` round. For any other `n`
// the result is a valid index.
std::size_t ping(std::size_t a, std::size_t n)
{
    if (n < 2)
        return 0;
    std::size_t const m = n - 1;
    std::size_t const phase = a % (2 * m);
    return phase <= m ? phase : 2 * m - phase;
}

// Starts as a copy of `from`, so whatever isn't blended below keeps that look's value. A colour
// added to `Look` needs its own line here, or it will jump at the next step instead of fading.
Look mix(Look const& from, Look const& to, double f)
{
    Look out = from;
    auto m = [f](Color32 a, Color32 b) { return lerp(a, b, f); };
    out.bg = m(from.bg, to.bg);
    out.sidebar = m(from.sidebar, to.sidebar);
    out.tab_bar = m(from.tab_bar, to.tab_bar);
    out.raised = m(from.raised, to.raised);
    out.hover = m(from.hover, to.hover);
    out.active = m(from.active, to.active);
    out.border = m(from.border, to.border);
    out.text = m(from.text, to.text);
    out.text_muted = m(from.text_muted, to.text_muted);
    out.text_faint = m(from.text_faint, to.text_faint);
    out.heading = m(from.heading, to.heading);
    out.accent = m(from.accent, to.accent);
    out.link = m(from.link, to.link);
    out.highlight_bg = m(from.highlight_bg, to.highlight_bg);
    return out;
}

// The first step starts at 1.3 s and each lasts 1.5 s. For n = 4 and t = 4.45, 3.15 s have passed:
// k is 2, u is 0.15, the looks are 2 and 3, the colours are at `smooth(0.5)` and the selection has
// finished its slide. One step's `to` is the next one's `from`, so nothing jumps between steps.
LookCycle cycle_at(double t, std::size_t n)
{
    // Before the first step the cycle rests on look 0, with the defaults of `LookCycle`. Written
    // as a negation so that a NaN time ends here too and never reaches the conversion to an
    // integer.
    if (!(t >= 1.3))
        return {};
    double const steps = std::floor((t - 1.3) / 1.5);
    // Clamped before it becomes an index: a time beyond any count of steps
    // stays on the last whole one.
    std::size_t const k = steps >= 1e15 ? static_cast<std::size_t>(1e15) : static_cast<std::size_t>(steps);
    double const u = t - 1.3 - 1.5 * static_cast<double>(k);
    LookCycle c;
    c.from = ping(k, n);
    c.to = ping(k + 1, n);
    c.colours = smooth(std::clamp(u / 0.3, 0.0, 1.0));
    // The selection arrives after 0.12 s and the colours after 0.3 s, so the row leads and the
    // window follows. The difference is taken in doubles because `to` is below `from` on the way
    // back, where unsigned subtraction would wrap.
    c.selection = static_cast<double>(c.from)
        + (static_cast<double>(c.to) - static_cast<double>(c.from)) * smooth(std::clamp(u / 0.12, 0.0, 1.0));
    return c;
}

// All places are measured from `w`, and later parts hang on earlier ones, such as the tree on the
// search field. Colours come from `look`; `theme` is only handed on to the icon and checkbox
// painters.
void mini_wendle(gui::ui::Ui& ui, gui::Painter const& painter, Look const& look, theme::Theme const& theme,
    fonts::FontSet const& fonts, Rect const& w)
{
    Setter const set { ui, fonts };
    gui::Painter p = painter.with_clip_rect(w.shrink(1.0f));
    p.rect_filled(w, CornerRadius::same(9.0f), look.bg);

    float const side = w.min.x + 164.0f;
    p.rect_filled(Rect::from_min_max(w.min, { side, w.max.y }), { 10.0f, 0.0f, 10.0f, 0.0f }, look.sidebar);
    p.vline(side, w.min.y, w.max.y, { 1.0f, look.border });

    Rect const tile = Rect::from_min_size({ w.min.x + 14.0f, w.min.y + 11.0f }, { 18.0f, 18.0f });
    p.rect_filled(tile, CornerRadius::same(6.0f), look.accent);
    GalleyRef const initial = set("N", 12.5f, 760.0f, look.bg, 20.0f);
    p.galley(tile.center() - initial->size() / 2.0f, initial, look.bg);
    left_centred(
        p, set("notes", 13.5f, 620.0f, look.heading, 100.0f), tile.max.x + 9.0f, tile.center().y, look.heading);

    Rect const search = Rect::from_min_size({ w.min.x + 10.0f, tile.max.y + 9.0f }, { 144.0f, 24.0f });
    p.rect(search, CornerRadius::same(6.0f), look.bg, { 1.0f, look.border });
    icon_at(theme, p, Icon::Builtin::Search, { search.min.x + 14.0f, search.center().y }, 14.0f, look.text_faint);
    left_centred(p, set("Search", 12.5f, 400.0f, look.text_faint, 100.0f), search.min.x + 27.0f, search.center().y,
        look.text_faint);
    p.galley({ w.min.x + 16.0f, search.max.y + 10.0f }, set("NOTES", 10.0f, 600.0f, look.text_faint, 100.0f),
        look.text_faint);

    for (std::size_t i = 0; i < NOTE_TREE.size(); ++i) {
        TreeRow const& r = NOTE_TREE[i];
        float const top = search.max.y + 26.0f + 24.0f * static_cast<float>(i);
        Rect const row = Rect::from_min_max({ w.min.x + 6.0f, top }, { w.min.x + 158.0f, top + 24.0f });
        float const mid = row.center().y;
        // Folder and file icons share the same offset from `x0`, so names of one depth line up; a
        // file leaves the chevron's place empty.
        float const x0 = w.min.x + 12.0f + 12.0f * static_cast<float>(r.depth);
        if (r.selected)
            p.rect_filled(row, CornerRadius::same(6.0f), look.active);
        if (r.folder) {
            icon_at(theme, p, Icon::Builtin::ChevronDown, { x0 + 4.0f, mid }, 10.0f, look.text_faint);
            icon_at(theme, p, Icon::Builtin::Folder, { x0 + 18.0f, mid }, 14.0f, look.text_muted);
        } else {
            icon_at(
                theme, p, Icon::Builtin::File, { x0 + 18.0f, mid }, 14.0f, r.selected ? look.accent : look.text_faint);
        }
        Color32 const ink = r.selected ? look.heading : r.folder ? look.text : look.text_muted;
        // The wrap width ends 3 units short of the row's right edge, as the name starts at `x0 +
        // 29`. At depth 0 that leaves 158 − 12 − 32 = 114 units, at depth 1 it leaves 102.
        left_centred(p,
            set(r.name, 12.5f, r.folder || r.selected ? 540.0f : 420.0f, ink, w.min.x + 158.0f - x0 - 32.0f),
            x0 + 29.0f, mid, ink);
    }

    p.rect_filled(
        Rect::from_min_max({ side, w.min.y }, { w.max.x, w.min.y + 34.0f }), { 0.0f, 10.0f, 0.0f, 0.0f }, look.tab_bar);
    p.hline(side, w.max.x, w.min.y + 33.5f, { 1.0f, look.border });
    GalleyRef const title = set(NOTE_TITLE, 12.5f, 520.0f, look.heading, 200.0f);
    // The 44 units beside the title are 27 in front, for the icon, and 17 behind.
    Rect const tab = Rect::from_min_max(
        { side + 8.0f, w.min.y + 7.0f }, { side + 8.0f + title->size().x + 44.0f, w.min.y + 34.0f });
    p.rect(tab, { 7.0f, 7.0f, 0.0f, 0.0f }, look.bg, { 1.0f, look.border });
    // Paints over the tab's bottom border and the strip's line, both at the same height, so the
    // tab opens into the note. It has to come after both.
    p.hline(tab.min.x + 1.0f, tab.max.x - 1.0f, tab.max.y - 0.5f, { 1.0f, look.bg });
    icon_at(theme, p, Icon::Builtin::File, { tab.min.x + 15.0f, tab.center().y }, 14.0f, look.accent);
    left_centred(p, title, tab.min.x + 27.0f, tab.center().y, look.heading);

    float const x = side + 28.0f;
    GalleyRef const heading = set(NOTE_TITLE, 20.0f, 700.0f, look.heading, 300.0f);
    p.galley({ x, w.min.y + 50.0f }, heading, look.heading);
    // The lines hang below the heading's measured height, so a taller heading pushes them and the
    // task down together.
    float const ya = w.min.y + 50.0f + heading->size().y + 10.0f;
    spans(set, p, look, NOTE_LINE_A, { x, ya });
    spans(set, p, look, NOTE_LINE_B, { x, ya + 24.0f });
    Rect const box = Rect::from_min_size({ x, ya + 51.0f }, { 14.0f, 14.0f });
    widgets::paint_checkbox(p, theme, box, look.text_faint, 0.0f);
    left_centred(p, set("Map and compass", 13.5f, 420.0f, look.text, 300.0f), x + 22.0f, box.center().y, look.text);

    // Drawn last, so the sidebar and tab strip fills don't cover the outline.
    p.rect_stroke(w, CornerRadius::same(9.0f), { 1.0f, look.border });
}

void make_it_yours(gui::ui::Ui& ui, gui::Painter const& painter, theme::Theme const& theme, fonts::FontSet const& fonts,
    Rect const& s, double t)
{
    std::span<looks::Named const> const all = looks::LOOKS.all();
    // Without looks there is nothing to index below; from one look on, `ping` gives valid indices.
    if (all.empty())
        return;
    LookCycle const c = cycle_at(t, all.size());
    Look const look = mix(all[c.from].second, all[c.to].second, c.colours);
    // The window's bottom edge lies 24 units below the stage's, so its lower corners fall outside
    // `s`.
    Rect const w = Rect::from_min_max(s.min + gui::Vec2 { 14.0f, 14.0f }, { s.max.x - 14.0f, s.max.y + 24.0f });
    mini_wendle(ui, painter, look, theme, fonts, w);
    picker(Setter { ui, fonts }, painter, look, theme, w, c.selection, t);
}

} // namespace wendle_ui::welcome
