#include "wendle_ui/outline_panel.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::outline_panel {

using gui::Rect;

namespace {

    constexpr float ROW_HEIGHT = 28.0f;
    constexpr float INDENT = 14.0f;

    struct Face {
        float size;
        float weight;
    };

    Face face_at(std::size_t depth)
    {
        if (depth == 0)
            return { 13.5f, 620.0f };
        if (depth == 1)
            return { 13.0f, 520.0f };
        return { 12.5f, 460.0f };
    }

    /// Outlines of up to this many headings draw every row.
    constexpr std::size_t DRAWN_WHOLE = 200;

    // Gives whether the row was clicked; `focused` hears when it holds the keyboard.
    template<typename Focused>
    bool row(gui::ui::Ui& ui, widgets::Kit const& kit, Heading const& heading, std::size_t index, std::size_t depth,
        bool current, Focused const& focused)
    {
        theme::Theme const& theme = kit.theme;
        Rect rect = ui.allocate_space({ ui.available_width(), ROW_HEIGHT });
        gui::Response r = ui.interact(rect, gui::id::child(ui.make_id("outline-row"), index), gui::Sense::click_only());
        std::string_view text = heading.text.empty() ? std::string_view("Untitled heading") : heading.text;
        widgets::describe(r, gui::accessibility::Role::TreeItem, current, text);
        if (gui::accessibility::Node* node = gui::access_node(ui.ctx(), r.id))
            node->level = static_cast<std::uint32_t>(depth + 1);

        gui::Painter p = ui.painter();
        float depth_x = INDENT * static_cast<float>(depth);
        for (std::size_t i = 0; i < depth; ++i) {
            float x = rect.min.x + 8.0f + INDENT * static_cast<float>(i);
            p.vline(x, rect.min.y, rect.max.y, { 1.0f, theme.border });
        }
        Rect lit { { rect.min.x + depth_x, rect.min.y + 2.0f }, { rect.max.x, rect.max.y - 2.0f } };
        gui::Color32 ink = depth == 0 ? theme.heading : theme.text_muted;
        if (current) {
            p.rect_filled(lit, gui::CornerRadius::same(6.0f), theme::scaled(theme.accent, 0.12f));
            p.rect_filled(
                Rect::from_min_size(lit.min, { 2.5f, lit.height() }), gui::CornerRadius::same(1.0f), theme.accent);
            ink = theme.accent;
        } else if (r.hovered) {
            p.rect_filled(lit, gui::CornerRadius::same(6.0f), theme.hover);
        }
        if (r.has_focus) {
            p.rect_stroke(lit, gui::CornerRadius::same(6.0f), { 1.5f, theme.accent });
            focused();
        }
        Face face = face_at(depth);
        float const room = rect.max.x - lit.min.x - 20.0f;
        // Every row is ROW_HEIGHT tall, room for one line: a heading wider
        // than the row takes one line cut with "…" and its tooltip tells it
        // whole. Two lines would reach into the rows beside it, and a word
        // wider than a narrow panel would be broken inside itself.
        GalleyRef const label = styled_label(ui, kit.fonts, text, face.size, face.weight, room, ink, false);
        if (label->char_count() > 0)
            p.galley({ lit.min.x + 10.0f, lit.center().y - label->size().y / 2.0f }, label, ink);
        if (label->elided)
            widgets::Tip::tip(r, kit, text);
        if (r.hovered)
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
        return r.clicked();
    }

} // namespace

std::uint8_t shallowest(std::span<Heading const> headings)
{
    std::uint8_t least = 255;
    for (Heading const& h : headings)
        least = std::min(least, h.level);
    return least;
}

void list(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<Heading const> headings,
    std::optional<std::size_t> current, std::optional<std::size_t>& clicked, std::optional<std::uint8_t> base_level)
{
    // Keeps the list from collapsing to its text in a narrow panel.
    ui.advance_cursor_after_rect(
        Rect::from_min_size(ui.cursor(), { std::max(40.0f, ui.available_width() - 12.0f), 0.0f }));
    kit.caption_inset(ui, "HEADINGS  \u00b7  " + std::to_string(headings.size()), 4.0f);
    if (headings.empty()) {
        kit.note_with(
            ui, "No headings yet. Start a line with # and it shows up here.", kit.theme.text_faint, std::nullopt);
        ui.add_space(16.0f);
        return;
    }
    std::uint8_t const base = base_level ? *base_level : shallowest(headings);
    // A long note's outline draws the rows in view, and the row that held
    // the keyboard with two rows either side, so Tab and Shift+Tab move on
    // from wherever it went since; the rest only take their room. Every row
    // is ROW_HEIGHT tall.
    std::size_t const count = headings.size();
    std::size_t first = 0;
    std::size_t end = count;
    double const pitch = static_cast<double>(ROW_HEIGHT + ui.item_spacing().y);
    gui::Id const focus_id = ui.make_id("outline-focused-row");
    gui::Memory& memory = gui::memory_of(ui.ctx());
    std::optional<std::size_t> const was_focused = memory.get_copy<std::size_t>(focus_id);
    if (count > DRAWN_WHOLE && pitch > 0.0) {
        double const top = static_cast<double>(ui.cursor().y);
        Rect const clip = ui.clip_rect();
        auto const row_at = [&](double y) {
            double const at = std::floor((y - top) / pitch);
            return static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(count)));
        };
        first = row_at(clip.min.y);
        end = std::min(count, row_at(clip.max.y) + 1);
        if (was_focused && *was_focused < count) {
            first = std::min(first, *was_focused - std::min<std::size_t>(*was_focused, 2));
            end = std::max(end, std::min(count, *was_focused + 3));
        }
        ui.add_space(static_cast<float>(pitch * static_cast<double>(first)));
        ui.skip_auto_ids(first);
    }
    std::optional<std::size_t> focused;
    for (std::size_t i = first; i < end; ++i) {
        Heading const& h = headings[i];
        std::size_t depth = h.level > base ? h.level - base : 0;
        if (row(ui, kit, h, i, depth, current == i, [&] { focused = i; }))
            clicked = h.line;
    }
    if (focused != was_focused) {
        if (focused)
            memory.insert_temp<std::size_t>(focus_id, *focused);
        else
            memory.remove<std::size_t>(focus_id);
    }
    if (end < count) {
        // The rows below take their room as used, not only passed over, so
        // the scroll area counts the whole list: the bar's thumb and how far
        // the list scrolls are the same as with every row drawn.
        double const below = pitch * static_cast<double>(count - end) - static_cast<double>(ui.item_spacing().y);
        ui.advance_cursor_after_rect(Rect::from_min_size(
            { ui.max_rect().min.x, ui.cursor().y }, { 0.0f, static_cast<float>(std::max(0.0, below)) }));
        ui.skip_auto_ids(count - end);
    }
    ui.add_space(16.0f);
}

std::optional<std::size_t> show(gui::ui::Ui& ui, Rect const& panel, widgets::Kit const& kit,
    std::span<Heading const> headings, std::optional<std::size_t> current, std::optional<std::uint8_t> base)
{
    std::optional<std::size_t> clicked;
    kit.panel_body(
        ui, panel, gui::id::make("outline-scroll"),
        [&](gui::ui::Ui& body) { list(body, kit, headings, current, clicked, base); }, 0.0f);
    return clicked;
}

} // namespace wendle_ui::outline_panel
