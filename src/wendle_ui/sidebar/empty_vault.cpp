/*
 * Draws the sidebar's view for an empty vault from top to bottom, each block placed by coordinates
 * worked out from the one above it. `empty_vault` sets the column and hands each part its
 * rectangle or centre. The illustration turns its hover into two values, a linear one for
 * strengths and an eased one for positions, and paints back to front. Clicks on the rows are only
 * queued in the caller's `actions`; nothing is carried out here. No state is kept here either: the
 * hover animation lives in the gui context under the illustration's id.
 */
#include "wendle_ui/sidebar/empty_vault.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_ui/sidebar/frame.hpp"
#include "wendle_ui/sidebar/switcher.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_ui::sidebar {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    // Segments in each quarter arc. Both ends of an arc are included, so it yields 7 points and a
    // whole outline 28.
    constexpr int CORNER_STEPS = 6;

    // The outline of a rounded rectangle, clockwise from its top-left arc.
    std::vector<Pos2> rounded(Rect const& rect, float radius)
    {
        // Cut to half the shorter side, or the arcs of a small rectangle would run into each
        // other.
        float const r = std::min({ radius, rect.width() / 2.0f, rect.height() / 2.0f });
        // Each arc's centre and starting angle. With y pointing down, pi is left, 1.5 pi is up, 0
        // is right and 0.5 pi is down, so each arc ends facing the way the next begins, and
        // joining them gives the straight edges.
        std::array<std::pair<Pos2, float>, 4> const corners { {
            { { rect.min.x + r, rect.min.y + r }, std::numbers::pi_v<float> },
            { { rect.max.x - r, rect.min.y + r }, 1.5f * std::numbers::pi_v<float> },
            { { rect.max.x - r, rect.max.y - r }, 0.0f },
            { { rect.min.x + r, rect.max.y - r }, 0.5f * std::numbers::pi_v<float> },
        } };
        std::vector<Pos2> points;
        points.reserve(4 * (CORNER_STEPS + 1));
        for (auto const& [centre, start] : corners) {
            for (int i = 0; i <= CORNER_STEPS; ++i) {
                // Step 3 of 6 is halfway: the first arc is then at 1.25 pi, its up-left diagonal.
                float const a = start + 0.5f * std::numbers::pi_v<float> * static_cast<float>(i) / CORNER_STEPS;
                points.push_back({ centre.x + r * std::cos(a), centre.y + r * std::sin(a) });
            }
        }
        // The first point isn't repeated at the end, so a caller that draws the outline as a plain
        // line has to close it.
        return points;
    }

    // Turns `p` by `angle` radians about `pivot`; with y pointing down a
    // positive angle turns clockwise on screen.
    Pos2 turned(Pos2 p, Pos2 pivot, float angle)
    {
        float const c = std::cos(angle);
        float const s = std::sin(angle);
        Vec2 const d = p - pivot;
        return { pivot.x + d.x * c - d.y * s, pivot.y + d.x * s + d.y * c };
    }

    // A stroke of pretend text: how far it lies below the page's top edge and how long it is.
    struct Line {
        float below;
        float length;
    };

    // A page behind the card, on the left for `side` -1 and the right for 1. As `e` goes from 0 to
    // 1 its centre moves from 13 to 20 points off the middle and 2 points up, while it tilts by
    // 0.2 radians outwards.
    void back_page(gui::Painter& p, theme::Theme const& t, float cx, float y0, float e, float side)
    {
        Pos2 const centre { cx + side * (13.0f + 7.0f * e), y0 + 94.0f - 2.0f * e };
        Rect const page = Rect::from_center_size(centre, { 38.0f, 50.0f });
        // The foot of the page stays put while its top swings out. The text strokes must be turned
        // by the same pivot and angle, or they would slide off the page.
        Pos2 const pivot { centre.x, page.max.y };
        float const angle = side * 0.2f * e;
        std::vector<Pos2> outline = rounded(page, 6.0f);
        for (Pos2& point : outline)
            point = turned(point, pivot, angle);
        p.add(gui::shape::PathShape { std::move(outline), true, t.hover, { 1.0f, t.border } });
        if (e <= 0.01f)
            return;
        // `e` passes 1 on its way, so it is capped here to keep the ink from going above half
        // strength.
        Color32 const ink = theme::scaled(t.text_faint, 0.5f * std::min(e, 1.0f));
        constexpr std::array<Line, 3> LINES { { { 12.0f, 18.0f }, { 19.0f, 22.0f }, { 26.0f, 14.0f } } };
        for (Line const& line : LINES) {
            float const y = page.min.y + line.below;
            // Strokes keep to the outer edge, the part the front card leaves uncovered: 7 points
            // in from the left on the left page, and ending 7 points from the right on the right
            // one.
            float const from = side < 0.0f ? page.min.x + 7.0f : page.max.x - 7.0f - line.length;
            p.line_segment(
                turned({ from, y }, pivot, angle), turned({ from + line.length, y }, pivot, angle), { 1.5f, ink });
        }
    }

    // Strengths follow `hover`, which stays within 0 to 1, and positions and sizes follow `e`,
    // which may overshoot.
    void front_card(gui::ui::Ui& ui, theme::Theme const& t, float cx, float y0, float hover, float e)
    {
        gui::Painter p = ui.painter();
        Rect const card = Rect::from_center_size({ cx, y0 + 90.0f - 4.0f * e }, { 44.0f, 56.0f });
        if (hover > 0.0f) {
            gui::Shadow shadow = t.shadow_for(0);
            shadow.color = theme::scaled(shadow.color, 0.65f * hover);
            p.shadow(card, gui::CornerRadius::same(9), shadow);
        }
        p.rect(card, gui::CornerRadius::same(9), t.raised, { 1.0f, t.border });
        Color32 const ink = theme::scaled(t.text_faint, 0.6f);
        constexpr std::array<Line, 3> LINES { { { 14.0f, 26.0f }, { 22.0f, 30.0f }, { 30.0f, 20.0f } } };
        for (Line const& line : LINES)
            p.hline(card.min.x + 8.0f, card.min.x + 8.0f + line.length, card.min.y + line.below, { 2.0f, ink });

        float const radius = 10.0f + 1.5f * e;
        // The badge is centred near the card's bottom right corner, so it hangs over both edges.
        Pos2 const badge = card.max - Vec2 { 2.0f, 2.0f };
        if (hover > 0.0f)
            p.circle_stroke(badge, radius + 3.0f, { 1.5f, theme::scaled(t.accent, 0.25f * hover) });
        p.circle_filled(badge, radius, t.accent);
        widgets::paint_icon(t, p, icons::Icon::Plus, Rect::from_center_size(badge, { 12.0f, 12.0f }), t.on_accent);
    }

    void illustration(gui::ui::Ui& ui, theme::Theme const& t, float cx, float y0)
    {
        gui::Id const id = gui::id::make(EMPTY_VAULT_PAGES);
        // This area stays fixed while the pages move, so their motion can't carry them from under
        // the pointer and make the hover flicker.
        Rect const sensed = Rect::from_center_size({ cx, y0 + 92.0f }, { 120.0f, 80.0f });
        bool const inside = ui.interact(sensed, id, gui::Sense::hover()).hovered;
        float const hover = gui::animate_bool(ui.ctx(), id, inside, PAGES_SECONDS, gui::Easing::Linear);
        float const e = pages_ease(hover);
        gui::Painter p = ui.painter();
        back_page(p, t, cx, y0, e, -1.0f);
        back_page(p, t, cx, y0, e, 1.0f);
        front_card(ui, t, cx, y0, hover, e);
    }

    // `keys` points at a shortcut owned elsewhere, which must outlive the table. The pointer
    // itself is never null; a row without a shortcut points at an empty optional.
    struct Start {
        icons::Icon icon;
        std::string_view label;
        std::optional<std::string> const* keys;
        Action action;
    };

    float rows(gui::ui::Ui& ui, Rect const& area, SidebarContext const& context, Actions& actions)
    {
        widgets::Kit const kit { context.theme, context.fonts };
        std::optional<std::string> const none;
        std::array<Start, 3> const starts { {
            { icons::Icon::NewNote, "New note", &context.new_note_keys, action::NewNote {} },
            { icons::Icon::Calendar, "Today's note", &context.today_keys, action::OpenToday {} },
            { icons::Icon::FolderOpen, "Open another folder", &none, action::ChangeVault {} },
        } };
        gui::ui::Ui column = ui.child(area, gui::ui::Direction::TopDown);
        column.set_item_spacing({ 0.0f, 2.0f });
        for (std::size_t i = 0; i < starts.size(); ++i) {
            Start const& start = starts[i];
            widgets::Row row(kit, start.label);
            row.lead = widgets::Lead::of(start.icon);
            if (i == 0)
                row.icon_color = context.theme.accent;
            // The row is shown first because its keycaps are placed from the rectangle it ends up
            // with.
            gui::Response const r = row.show_with_trailing(column).response;
            if (*start.keys && !(*start.keys)->empty())
                kit.quiet_keycaps(column, **start.keys, r.rect.max.x - 8.0f, r.rect.center().y);
            if (r.clicked())
                actions.push_back(start.action);
        }
        // The end of the given area, not of the rows as drawn, so the caller's 96 points must have
        // room for three rows and two gaps.
        return area.max.y;
    }

    void drop_area(gui::ui::Ui& ui, Rect const& area, SidebarContext const& context)
    {
        theme::Theme const& t = context.theme;
        gui::Painter p = ui.painter();
        std::vector<Pos2> outline = rounded(area, 8.0f);
        // The dashes follow the points as given; without this the left edge, from the last arc
        // back to the first, would be missing.
        outline.push_back(outline.front());
        p.dashed_line(outline, { 1.0f, t.border }, 5.0f, 4.0f);
        GalleyRef const label = styled_label(
            ui, context.fonts, "Drop .md files here", 12.0f, 480.0f, area.width() - 40.0f, t.text_faint, false);
        // Icon, gap and label are centred as one: a label 60 wide makes a group of 80, starting 40
        // left of the centre with the text 20 further on.
        float const group = 14.0f + 6.0f + label->size().x;
        float const x = area.center().x - group / 2.0f;
        float const cy = area.center().y;
        widgets::paint_icon(
            t, p, icons::Icon::Attachment, Rect::from_center_size({ x + 7.0f, cy }, { 14.0f, 14.0f }), t.text_faint);
        p.galley({ x + 20.0f, cy - label->size().y / 2.0f }, label, t.text_faint);
    }

} // namespace

// A cubic that gives 0 at 0 and exactly 1 at 1. It first reaches 1 at about `t` 0.43, peaks near
// 1.06 at about 0.62 and then sinks back.
float pages_ease(float t)
{
    float const u = t - 1.0f;
    return 1.0f + 2.3f * u * u * u + 1.3f * u * u;
}

void empty_vault(gui::ui::Ui& ui, Rect const& rect, SidebarContext const& context, Actions& actions)
{
    theme::Theme const& t = context.theme;
    float const left = rect.min.x;
    float const right = rect.max.x;
    float const y0 = rect.min.y + LIST_TOP;
    // One point at the right edge is left out of both the width and the centre: a sidebar from 0
    // to 261 has `w` 260 and `cx` 130.
    float const w = right - 1.0f - left;
    float const cx = (left + right - 1.0f) / 2.0f;
    widgets::Kit const kit { t, context.fonts };

    gui::ui::Ui caption = ui.child(Rect::from_min_size({ left, y0 }, { w, 28.0f }), gui::ui::Direction::TopDown);
    kit.caption_inset(caption, "NOTES", 18.0f);

    illustration(ui, t, cx, y0);

    // At least 1, as a very narrow sidebar would otherwise give the text a negative width.
    float const width = std::max(std::min(w - 40.0f, 240.0f), 1.0f);
    gui::Painter p = ui.painter();
    GalleyRef const title = styled_label(ui, context.fonts, "No notes yet", 14.0f, 620.0f, width, t.heading, false);
    float const title_top = y0 + 140.0f;
    p.galley({ cx - title->size().x / 2.0f, title_top }, title, t.heading);

    std::string const name = context.vault ? vault_name(*context.vault) : std::string("This folder");
    std::string const sentence = name + " is empty. Notes live in it as plain markdown files.";
    GalleyRef const words = styled_centred(ui, context.fonts, sentence, 12.0f, 450.0f, width, t.text_muted);
    float const words_top = title_top + title->size().y + 5.0f;
    // Placed by the wrapping width, not by its own size as the title is, since the lines are
    // centred within that width.
    p.galley({ cx - width / 2.0f, words_top }, words, t.text_muted);

    // Measured from the laid-out sentence, so a long vault name that wraps pushes the rows and the
    // drop area down.
    float const rows_top = words_top + words->size().y + 18.0f;
    float const rows_end
        = rows(ui, Rect::from_min_max({ left + 8.0f, rows_top }, { right - 9.0f, rows_top + 96.0f }), context, actions);
    drop_area(ui, Rect::from_min_max({ left + 14.0f, rows_end + 14.0f }, { right - 15.0f, rows_end + 60.0f }), context);
}

} // namespace wendle_ui::sidebar
