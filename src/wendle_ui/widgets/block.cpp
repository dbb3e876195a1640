// Block cards: measured first (tags, label, sub-line, lines), then one
// allocation, then painting and the lines' own widgets.

#include "wendle_ui/widgets/block.hpp"

#include <algorithm>
#include <limits>

#include "gui/interact.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;
    using Role = gui::accessibility::Role;

    bool clicked(gui::Response const& r)
    {
        return r.clicked();
    }

} // namespace

Block Block::with_subtitle(std::string_view text) &&
{
    subtitle = std::string(text);
    return std::move(*this);
}

// Appends, so tags show in the order of the calls. The block is moved into the result, which lets
// calls be chained on a temporary.
Block Block::with_trailing(std::string_view text, gui::Color32 color) &&
{
    trailing.emplace_back(std::string(text), color);
    return std::move(*this);
}

BlockEvents Block::show(gui::ui::Ui& ui) &&
{
    theme::Theme const& t = kit.theme;
    float avail = ui.available_width();

    // The tags are laid out before the title because they take their width from it, each with a
    // gap of 8.
    std::vector<GalleyRef> tags;
    float tags_width = 0.0f;
    for (auto const& [text, color] : trailing) {
        tags.push_back(styled_label(ui, kit.fonts, text, 11.5f, 600.0f, 80.0f, color, false));
        tags_width += tags.back()->size().x + 8.0f;
    }
    // The 42 is the left margin of 10, the icon column of 22 and the right margin of 10. With 300
    // available and one tag 40 wide, the title gets 210 and ends 8 short of the tag.
    GalleyRef title = styled_label(ui, kit.fonts, label, 13.5f, 600.0f, avail - 42.0f - tags_width, t.heading, false);
    GalleyRef sub;
    if (subtitle)
        sub = styled_label(ui, kit.fonts, *subtitle, 11.5f, 450.0f, avail - 42.0f, t.text_faint, false);
    // An action button needs another 24 at the right end. The room is kept whether or not the
    // button shows, so lines don't rewrap when the pointer arrives.
    float line_width = action ? avail - 54.0f : avail - 30.0f;
    // Capped before the cast, which would otherwise wrap a larger count, turning 4294967296 into
    // 0.
    auto rows = static_cast<std::uint32_t>(std::min<std::size_t>(max_rows, std::numeric_limits<std::uint32_t>::max()));
    std::vector<GalleyRef> laid;
    for (auto const& [spans, color] : lines)
        laid.push_back(kit.spans(ui, spans, 12.5f, line_width, rows));
    // Clickable rows reach 3 above and below their text, so a gap of 10 leaves 4 between two hover
    // backgrounds.
    float gap = clickable_lines ? 10.0f : 8.0f;

    float title_h = title->size().y;
    // The height has to agree with the steps of `y` in the painting below. With a title of 16, a
    // sub-line of 14 and two plain lines of 15 it is 16 + 15 + 18 = 49, then 30 + 7 + 8 + 6 more,
    // 100 in all.
    float height = title_h + (sub ? sub->size().y + 1.0f : 0.0f) + 18.0f;
    // The check also keeps `laid.size() - 1` from wrapping around when there are no lines.
    if (!laid.empty()) {
        for (GalleyRef const& g : laid)
            height += g->size().y;
        height += 7.0f + static_cast<float>(laid.size() - 1) * gap + 6.0f;
    }

    // A card given an id keeps it, so what remembers or finds the card by
    // its id (focus, assistive technology) follows the entry, not its place.
    auto [card, response]
        = id == gui::Id::null() ? ui.allocate_exact_size({ avail, height }, gui::Sense::click_only()) : [&] {
              Rect const space = ui.allocate_space({ avail, height });
              return std::pair { space, ui.interact(space, id, gui::Sense::click_only()) };
          }();
    // A card that isn't highlighted reports no selected state at all, rather than an unselected
    // one.
    describe(response, Role::Button, highlighted ? std::optional(true) : std::nullopt, label);
    gui::Painter painter = ui.painter();
    // Lines and action buttons lie over the card; the pointer on them is
    // still on the card.
    std::optional<Pos2> pointer = ui.ctx().input().pointer.latest_pos;
    bool on_card = response.hovered || (pointer && response.interact_rect.contains(*pointer));
    bool hot = on_card || highlighted;
    painter.rect_filled(card, gui::CornerRadius::same(9.0f), hot ? t.hover : theme::scaled(t.hover, 0.45f));

    Pos2 o = card.min + Vec2(10.0f, 10.0f);
    paint_icon(t, painter, icon,
        Rect({ o.x, o.y + title_h / 2.0f - 7.0f }, { o.x + 14.0f, o.y + title_h / 2.0f + 7.0f }),
        icon_color.value_or(t.text_muted));
    painter.galley({ o.x + 22.0f, o.y }, title, t.heading);
    float right = card.max.x - 10.0f;
    // Goes from the last tag to the first, moving left from the card's right margin, so the tags
    // read in their given order. The test comes before the decrement, which ends the unsigned
    // count cleanly at 0.
    for (std::size_t i = tags.size(); i-- > 0;) {
        GalleyRef const& g = tags[i];
        right -= g->size().x;
        painter.galley({ right, o.y + (title_h - g->size().y) / 2.0f }, g, t.text_faint);
        right -= 8.0f;
    }
    if (sub)
        painter.galley({ o.x + 22.0f, o.y + title_h + 1.0f }, sub, t.text_faint);

    BlockEvents events;
    float y = o.y + title_h + 1.0f + (sub ? sub->size().y : 0.0f) + 7.0f;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        GalleyRef const& g = laid[i];
        float h = g->size().y;
        Rect row({ o.x - 4.0f, y - 3.0f }, { card.max.x - 6.0f, y + h + 3.0f });
        float factor = 0.8f;
        if (clickable_lines) {
            // Built from the card's id and the line's index, so cards with clickable lines need
            // distinct ids to keep their lines apart.
            gui::Id line_id = gui::id::child(gui::id::child(id, "line"), std::uint64_t { i });
            gui::Response line = ui.interact(row, line_id, gui::Sense::click_only());
            // The link is announced with the text of all its spans run together.
            std::string joined;
            for (Span const& s : lines[i].first)
                joined += s.text;
            describe(line, Role::Link, std::nullopt, joined);
            if (line.hovered) {
                painter.rect_filled(row, gui::CornerRadius::same(6.0f), t.raised);
                ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
            }
            if (clicked(line))
                events.line = i;
            factor = line.hovered ? 0.9f : 0.45f;
        }
        painter.rect_filled(Rect({ o.x, y }, { o.x + 2.0f, y + h }), gui::CornerRadius::same(1.0f),
            theme::scaled(lines[i].second, factor));
        painter.galley({ o.x + 10.0f, y }, g, t.text_muted);
        // Tests the pointer's position instead of the line's hover, which the button lying on top
        // could take away. The clip test leaves out rows scrolled out of view under the pointer.
        if (action && pointer && row.contains(*pointer) && ui.clip_rect().contains(*pointer)) {
            gui::Id act_id = gui::id::child(gui::id::child(id, "act"), std::uint64_t { i });
            // Centred on the first 18 of the line's height, so on a line of several rows the
            // button stays near the top.
            Rect square
                = Rect::from_center_size({ card.max.x - 18.0f, y + std::min(h, 18.0f) / 2.0f }, { 20.0f, 20.0f });
            gui::Response button = icon_button(ui, t, square, act_id, action->first);
            Tip::tip(button, kit, action->second);
            if (clicked(button))
                events.action = i;
        }
        y += h + gap;
    }

    if (response.hovered)
        ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
    if (tooltip)
        Tip::tip(response, kit, *tooltip);
    // Read after the loop, when `line` and `action` are settled, so that one click is never
    // reported as the card's as well.
    events.clicked = clicked(response) && !events.line && !events.action;
    return events;
}

} // namespace wendle_ui::widgets
