// Chip flows: chips laid in lines greedily, measured from the kit's cached
// text widths so that a long flow costs no layout per frame, and lines out
// of sight (or in a pass that will not show) only take their room.

#include <algorithm>

#include "gui/interact.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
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
    using Role = gui::accessibility::Role;

    // Turns a span of chips into painted, clickable lines in three steps: text widths are
    // refreshed in the caller's ChipWidths or reused from it, widened to whole chips, then packed
    // into lines. A line is allocated, painted and sensed before the next one is packed. The
    // chip's index ties the steps together, picking its width, its interaction id and the value
    // reported in ChipEvents.
    constexpr float LABEL_SIZE = 12.5f;
    constexpr float COUNT_SIZE = 11.0f;
    constexpr float COUNT_LIMIT = 60.0f;
    constexpr float CHIP_GAP = 6.0f;
    constexpr float LINE_HEIGHT = 28.0f;

    // Widths of one chip for the current call. `label` and `count` are text alone, already capped,
    // while `width` is the whole chip with padding, icon and button room.
    struct Measured {
        float label = 0.0f;
        float count = 0.0f;
        float width = 0.0f;
    };

    struct Colors {
        Color32 fill;
        Color32 text;
    };

    Colors colors_of(theme::Theme const& t, Chip const& chip, bool hovered)
    {
        // A removable chip keeps its resting colours under the pointer; the others light up.
        if (hovered && !chip.removable)
            return chip.quiet ? Colors { t.active, t.heading } : Colors { t.accent_soft, t.tag };
        return chip.quiet ? Colors { t.hover, t.text_muted } : Colors { t.tag_bg, t.tag };
    }

} // namespace

ChipEvents Kit::chips(gui::ui::Ui& ui, gui::Id id, std::span<Chip const> chips, float inset) const
{
    // A fresh ChipWidths has a limit of -1, which never equals a computed limit since those are
    // clamped at 0, so this form measures the texts again on each call.
    ChipWidths once;
    return this->chips(ui, id, chips, inset, once);
}

ChipEvents Kit::chips(gui::ui::Ui& ui, gui::Id id, std::span<Chip const> chips, float inset, ChipWidths& kept) const
{
    float inner = ui.available_width() - 2.0f * inset;
    // The widest a label may be. An available width of 300 with an inset of 10 gives an inner
    // width of 280 and a limit of 240.
    float limit = std::max(inner - 40.0f, 0.0f);
    std::uint64_t const fonts_now = ui.ctx().fonts().generation();
    // A text swapped for another while the number of chips stays the same is not noticed here. The
    // owner's clear() empties `labels`, so the size no longer matches a flow that has chips.
    if (kept.fonts != fonts_now || kept.limit != limit || kept.labels.size() != chips.size()) {
        kept.labels.resize(chips.size());
        kept.counts.resize(chips.size());
        for (std::size_t i = 0; i < chips.size(); ++i) {
            // Size, weight and cap must match those given to styled_label below, or the painted
            // text would not fit the room measured for it.
            kept.labels[i] = std::min(text_width(ui, chips[i].label, LABEL_SIZE, 500.0f), limit);
            kept.counts[i]
                = chips[i].count ? std::min(text_width(ui, *chips[i].count, COUNT_SIZE, 500.0f), COUNT_LIMIT) : 0.0f;
        }
        kept.fonts = fonts_now;
        kept.limit = limit;
    }
    std::vector<Measured> sizes(chips.size());
    for (std::size_t i = 0; i < chips.size(); ++i) {
        Chip const& chip = chips[i];
        Measured& m = sizes[i];
        m.label = kept.labels[i];
        // With an icon, a 40 wide label, a 12 wide count and a remove button the chip is 40 + 26 +
        // 26 + 12 + 5 = 109 wide. The icon's 26 is the 10 of padding plus the 16 the painting
        // steps over.
        m.width = m.label + (chip.icon ? 26.0f : 10.0f) + (chip.removable ? 26.0f : 10.0f);
        if (chip.count) {
            m.count = kept.counts[i];
            m.width += m.count + 5.0f;
        }
    }

    ChipEvents events;
    gui::Context& ctx = ui.ctx();
    bool hidden_pass = ui.is_sizing_pass() || ctx.will_discard();
    std::size_t next = 0;
    while (next < chips.size()) {
        std::size_t first = next;
        // The first chip of a line is taken without a width test, so a chip wider than the line
        // still gets placed and the loop always advances.
        float used = sizes[next].width;
        // With an inner width of 200 and chips of 90, 80 and 50, the first two fill 176; the third
        // would need 232 and starts the next line.
        for (++next; next < chips.size() && used + CHIP_GAP + sizes[next].width <= inner; ++next)
            used += CHIP_GAP + sizes[next].width;

        // Allocated before the visibility test, so the flow is equally tall whether or not its
        // lines are painted. A skipped line senses nothing and reports no events.
        Rect line = ui.allocate_space({ ui.available_width(), LINE_HEIGHT });
        if (hidden_pass || !ui.clip_rect().intersects(line))
            continue;
        gui::Painter p = ui.painter();
        float x = line.min.x + inset;
        for (std::size_t i = first; i < next; ++i) {
            Chip const& chip = chips[i];
            Measured const& m = sizes[i];
            Rect rect = Rect::from_min_size({ x, line.min.y + 2.0f }, { m.width, 24.0f });
            x += m.width + CHIP_GAP;
            gui::Response r = ui.interact(rect, gui::id::child(id, i), gui::Sense::click_only());
            describe(r, Role::Button, std::nullopt, chip.label);

            Colors c = colors_of(theme, chip, r.hovered);
            p.rect_filled(rect, CornerRadius::same(12), c.fill);
            float cy = rect.center().y;
            float at = rect.min.x + 10.0f;
            if (chip.icon) {
                paint_icon(theme, p, *chip.icon, Rect::from_min_size({ at, cy - 6.0f }, { 12, 12 }), c.text);
                at += 16.0f;
            }
            // With no room at all even an ellipsis would overflow the chip.
            if (limit > 0.0f) {
                GalleyRef label = styled_label(ui, fonts, chip.label, LABEL_SIZE, 500.0f, limit, c.text, false);
                if (label->char_count() > 0)
                    p.galley({ at, cy - label->size().y / 2.0f }, label, c.text);
            }
            // Steps by the measured width, not the painted galley's, so the count and the chip's
            // right edge stay where `width` put them.
            at += m.label;
            if (chip.count) {
                GalleyRef count
                    = styled_label(ui, fonts, *chip.count, COUNT_SIZE, 500.0f, COUNT_LIMIT, theme.text_faint, false);
                if (count->char_count() > 0)
                    p.galley({ at + 5.0f, cy - count->size().y / 2.0f }, count, theme.text_faint);
            }
            if (chip.removable) {
                Rect button = Rect::from_center_size({ rect.max.x - 12.0f, cy }, { 18, 18 });
                // The extra "remove" level keeps the button's id apart from the chip's own, which
                // is made from the same index directly under `id`.
                gui::Id remove = gui::id::child(gui::id::child(id, "remove"), i);
                if (icon_button(ui, theme, button, remove, icons::Icon::Close).clicked())
                    events.removed = i;
            }
            if (r.clicked())
                events.clicked = i;
            if (r.secondary_clicked())
                events.menu = { i, ctx.input().pointer.latest_pos.value_or(rect.left_bottom()) };
        }
    }
    return events;
}

} // namespace wendle_ui::widgets
