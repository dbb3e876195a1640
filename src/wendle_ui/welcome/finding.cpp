/*
 * Paints one frame of a search demonstration from the time `t` alone; no progress is stored here
 * between calls. `finding` draws the palette and then the note, and each works out from `t`
 * whether it shows. They overlap from 1.75 to 1.9 s, when the note comes in over the fading
 * palette. Both read `FOUND`, whose second entry is the row picked and the heading of the note.
 * The times are literals at their place of use, so moving one step means checking the steps that
 * lean on it.
 */
#include "wendle_ui/welcome/finding.hpp"

#include <algorithm>
#include <string>

#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/anim/tween.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/welcome/setting.hpp"

namespace wendle_ui::welcome {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using Icon = icons::Icon;
using setting::draw_at;
using setting::icon_at;
using setting::left_centred;
using setting::Setter;

// Each title starts with the query once lowered, so the first letters typed already match at
// offset 0. The array has external linkage only because the header declares it `extern` first; a
// namespace-scope `const` would otherwise stay local to this source file.
std::array<Found, 3> const FOUND { {
    { "Caernarfon castle trip", "Travel" },
    { "Caerdydd match day", "Rugby" },
    { "Caerffili cheese", "Food" },
} };

namespace {

    // Must be lower case: `match_in` lowers the title but not the query.
    constexpr std::string_view FIND_QUERY = "caer";
    constexpr std::string_view FIND_WORD = "Wales";
    constexpr std::string_view FIND_NEW_WORD = "Cymru";

    struct FindLine {
        std::string_view before;
        std::string_view after;
    };
    // The searched word stands between `before` and `after`, so the spaces around it belong to
    // these texts. The count of three is also written into the status texts and into the last
    // value of `current` in `finding_note`; change them together.
    constexpr std::array<FindLine, 3> FIND_LINES { {
        { "", " v Ireland at the Principality." },
        { "A win puts ", " top of the table." },
        { "Sing up for ", " from the first whistle." },
    } };

    // `x` is the caret's left edge and `middle` its vertical centre: 18 high, it reaches 9 to
    // either side.
    void find_caret(gui::Painter& p, theme::Theme const& theme, float x, float middle, double t)
    {
        if (caret_visible(t))
            p.rect_filled(Rect::from_min_size({ x, middle - 9.0f }, { 2.0f, 18.0f }), gui::CornerRadius::same(1.0f),
                theme.accent);
    }

    void finding_palette(
        Setter const& set, gui::Painter const& painter, theme::Theme const& theme, Rect const& s, double t)
    {
        // Drives both the fade and the 8-unit rise of the panel. Once it reaches 1 nothing of the
        // palette is laid out any more.
        double const gone = ease(t, 1.6, 1.9);
        if (!(gone < 1.0))
            return;
        gui::Painter p = faded(painter, 1.0 - gone);
        Rect const panel = Rect::from_center_size(
            { s.center().x, s.center().y + 2.0f - 8.0f * static_cast<float>(gone) }, { 390.0f, 172.0f });
        p.rect(panel, gui::CornerRadius::same(10.0f), theme.raised, { 1.0f, theme.border });
        Rect const field
            = Rect::from_min_size(panel.min + gui::Vec2 { 10.0f, 10.0f }, { panel.width() - 20.0f, 34.0f });
        p.rect(field, gui::CornerRadius::same(7.0f), theme.bg, { 1.0f, scaling(theme.accent, 0.6) });
        float const middle = field.center().y;
        icon_at(theme, p, Icon::Builtin::Search, { field.min.x + 16.0f, middle }, 14.0f, theme.text_muted);
        std::string_view const typed = anim::tween::Playhead { t }.typed(FIND_QUERY, 0.2, 0.16);
        // An empty text is not laid out; its width counts as 0, which puts the caret at the start
        // of the field.
        float const typed_width = typed.empty()
            ? 0.0f
            : left_centred(p, set(typed, 14.0f, 450.0f, theme.heading), field.min.x + 32.0f, middle, theme.heading);
        find_caret(p, theme, field.min.x + 32.0f + typed_width + 1.0f, middle, t);
        if (typed.empty())
            return;
        // The highlight moves to the second row at 1.25 s, before the palette starts to go at 1.6
        // s. That row has to be the `FOUND` entry the note uses as its title.
        std::size_t const selected = t < 1.25 ? 0 : 1;
        for (std::size_t k = 0; k < FOUND.size(); ++k) {
            // Rows come in one after another, each 0.08 s behind the one above: the third runs
            // from 0.56 to 0.86 s. The same progress lifts the row by its last 4 units.
            double const r = ease(t, 0.4 + 0.08 * static_cast<double>(k), 0.7 + 0.08 * static_cast<double>(k));
            gui::Painter row_p = faded(p, r);
            float const top = field.max.y + 8.0f + 36.0f * static_cast<float>(k) + 4.0f * static_cast<float>(1.0 - r);
            Rect const row = Rect::from_min_max({ panel.min.x + 8.0f, top }, { panel.max.x - 8.0f, top + 32.0f });
            if (k == selected)
                row_p.rect_filled(row, gui::CornerRadius::same(6.0f), theme.active);
            float const mid = row.center().y;
            icon_at(theme, row_p, Icon::Builtin::File, { row.min.x + 16.0f, mid }, 14.0f,
                k == selected ? theme.accent : theme.text_muted);
            std::string_view const title = FOUND[k].title;
            // Splits the title into the part before the match, the match and the rest. "Caerdydd
            // match day" with "cae" typed gives `at` 0 and `end` 3, so "Cae" is accented in its
            // own capitals. Without a match `at` is the title's size and `end` is held to it, so
            // the whole title is painted plain and both later `substr` calls start at a valid
            // position.
            std::size_t const at = match_in(title, typed);
            std::size_t const end = std::min(title.size(), at + typed.size());
            float x = row.min.x + 34.0f;
            x += left_centred(row_p, set(title.substr(0, at), 13.5f, 450.0f, theme.text), x, mid, theme.text);
            x += left_centred(
                row_p, set(title.substr(at, end - at), 13.5f, 650.0f, theme.accent), x, mid, theme.accent);
            left_centred(row_p, set(title.substr(end), 13.5f, 450.0f, theme.text), x, mid, theme.text);
            GalleyRef const folder = set(FOUND[k].folder, 12.0f, 450.0f, theme.text_faint);
            left_centred(row_p, folder, row.max.x - 12.0f - folder->size().x, mid, theme.text_faint);
        }
    }

    void finding_note(
        Setter const& set, gui::Painter const& painter, theme::Theme const& theme, Rect const& s, double t)
    {
        double const shown = ease(t, 1.75, 2.1);
        if (!(shown > 0.0))
            return;
        gui::Painter p = faded(painter, shown);
        draw_at(
            p, set(FOUND[1].title, 19.0f, 700.0f, theme.heading), { s.min.x + 28.0f, s.min.y + 56.0f }, theme.heading);

        anim::tween::Playhead const head { t };
        std::string_view const found = head.typed(FIND_WORD, 2.5, 0.1);
        // Progress of the replacement. It moves the text after the word, takes the match marks
        // away and, at one half, switches the bar to its finished state.
        double const r = ease(t, 5.4, 5.9);
        std::size_t const current = t < 3.4 ? 0 : t < 3.8 ? 1 : 2;
        // Marks wait until the whole word is typed, then fade in from 3.0 s and out again with the
        // replacement.
        double const m = found.size() == FIND_WORD.size() ? ease(t, 3.0, 3.2) * (1.0 - r) : 0.0;
        GalleyRef const old_word = set(FIND_WORD, 15.0f, 420.0f, theme.text);
        GalleyRef const new_word = set(FIND_NEW_WORD, 15.0f, 420.0f, theme.text);
        // Room kept for the word, sliding from the old width to the new so that the text after it
        // doesn't jump. With widths 40 and 46, halfway through it is 43.
        float const slot = old_word->size().x + (new_word->size().x - old_word->size().x) * static_cast<float>(r);
        for (std::size_t i = 0; i < FIND_LINES.size(); ++i) {
            float const top = s.min.y + 94.0f + 26.0f * static_cast<float>(i);
            float x = s.min.x + 28.0f;
            if (!FIND_LINES[i].before.empty()) {
                GalleyRef const before = set(FIND_LINES[i].before, 15.0f, 420.0f, theme.text);
                draw_at(p, before, { x, top }, theme.text);
                // `advance` counts the space that ends `before`; the laid-out width would leave it
                // out and the word would touch the text in front.
                x += setting::advance(before);
            }
            if (m > 0.0) {
                // Painted before the word so that it lies behind it; the current match gets the
                // accent colour, the others the ordinary highlight.
                gui::Painter mark = faded(p, std::min(1.0, m));
                Rect const behind = Rect::from_min_max(
                    { x - 2.0f, top - 1.0f }, { x + old_word->size().x + 2.0f, top + old_word->size().y + 1.0f });
                mark.rect_filled(
                    behind, gui::CornerRadius::same(3.0f), i == current ? theme.accent_soft : theme.highlight_bg);
            }
            // The old word is gone at 5.62 s, exactly when the new one begins to show, so the two
            // never blend on the same spot.
            gui::Painter going = faded(p, fall(t, 5.4, 5.62));
            draw_at(going, old_word, { x, top }, theme.text);
            gui::Painter coming = faded(p, ease(t, 5.62, 5.9));
            draw_at(coming, new_word, { x, top }, theme.text);
            draw_at(p, set(FIND_LINES[i].after, 15.0f, 420.0f, theme.text), { x + slot, top }, theme.text);
        }

        double const f = ease(t, 2.2, 2.5);
        if (!(f > 0.0))
            return;
        gui::Painter bar = faded(p, f);
        double const g = ease(t, 4.3, 4.6);
        // Slides in 10 units from the right, then grows for the second field. Closed it is 6 + 30
        // + 6 = 42 high; the replace field sits 34 lower, which makes 76.
        Rect const panel
            = Rect::from_min_size({ s.max.x - 16.0f - 262.0f + 10.0f * static_cast<float>(1.0 - f), s.min.y + 12.0f },
                { 262.0f, 42.0f + 34.0f * static_cast<float>(g) });
        bar.rect(panel, gui::CornerRadius::same(9.0f), theme.raised, { 1.0f, theme.border });
        Rect const field = Rect::from_min_size(panel.min + gui::Vec2 { 6.0f, 6.0f }, { 150.0f, 30.0f });
        // The accented border and the caret mark the field being typed in. Both leave this one at
        // 4.3 s, as the replace row opens.
        bar.rect(field, gui::CornerRadius::same(6.0f), theme.bg,
            { 1.0f, t < 4.3 ? scaling(theme.accent, 0.6) : theme.border });
        float const middle = field.center().y;
        icon_at(theme, bar, Icon::Builtin::Search, { field.min.x + 14.0f, middle }, 14.0f, theme.text_muted);
        float const found_width = found.empty()
            ? 0.0f
            : left_centred(bar, set(found, 13.5f, 450.0f, theme.heading), field.min.x + 28.0f, middle, theme.heading);
        if (t < 4.3)
            find_caret(bar, theme, field.min.x + 28.0f + found_width + 1.0f, middle, t);
        std::string status;
        // The order matters: `found` stays complete after the replacement, so testing it first
        // would keep showing "3 of 3".
        if (r >= 0.5)
            status = "3 replaced";
        else if (found.size() == FIND_WORD.size())
            status = std::to_string(current + 1) + " of 3";
        if (!status.empty())
            left_centred(
                bar, set(status, 12.0f, 450.0f, theme.text_faint), field.max.x + 8.0f, middle, theme.text_faint);
        if (r < 0.5) {
            icon_at(theme, bar, Icon::Builtin::ArrowUp, { panel.max.x - 40.0f, middle }, 12.0f, theme.text_muted);
            icon_at(theme, bar, Icon::Builtin::ArrowDown, { panel.max.x - 18.0f, middle }, 12.0f, theme.text_muted);
        }
        if (!(g > 0.0))
            return;
        Rect const replace = field.translate({ 0.0f, 34.0f });
        float const rmid = replace.center().y;
        bar.rect(replace, gui::CornerRadius::same(6.0f), theme.bg, { 1.0f, scaling(theme.accent, 0.6) });
        std::string_view const typed = head.typed(FIND_NEW_WORD, 4.5, 0.1);
        float const typed_width = typed.empty()
            ? 0.0f
            : left_centred(bar, set(typed, 13.5f, 450.0f, theme.heading), replace.min.x + 10.0f, rmid, theme.heading);
        if (t < 5.3)
            find_caret(bar, theme, replace.min.x + 10.0f + typed_width + 1.0f, rmid, t);
        icon_at(theme, bar, Icon::Builtin::Replace, { replace.max.x + 20.0f, rmid }, 14.0f, theme.text_muted);
        // `press` stays at 1 once reached while `release` falls, so their product gives a button
        // background that comes and goes, and the icon, coloured by `press` alone, keeps its
        // accent.
        double const press = ease(t, 5.2, 5.35);
        double const release = fall(t, 5.7, 6.0);
        Pos2 const all { replace.max.x + 48.0f, rmid };
        if (press * release > 0.0) {
            gui::Painter box = faded(bar, press * release);
            box.rect_filled(
                Rect::from_center_size(all, { 24.0f, 24.0f }), gui::CornerRadius::same(6.0f), theme.accent_soft);
        }
        icon_at(theme, bar, Icon::Builtin::ReplaceAll, all, 14.0f, lerp(theme.text_muted, theme.accent, press));
    }

} // namespace

std::size_t match_in(std::string_view title, std::string_view query)
{
    // Only ASCII capitals change and each stays one byte, so an offset found in the copy is valid
    // in `title` too. An empty query is found at 0.
    std::string lower(title);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::size_t const at = lower.find(query);
    return at == std::string::npos ? title.size() : at;
}

void finding(gui::ui::Ui& ui, gui::Painter const& painter, theme::Theme const& theme, fonts::FontSet const& fonts,
    Rect const& s, double t)
{
    Setter const set { ui, fonts };
    finding_palette(set, painter, theme, s, t);
    finding_note(set, painter, theme, s, t);
}

} // namespace wendle_ui::welcome
