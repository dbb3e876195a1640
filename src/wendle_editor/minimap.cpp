/*
 * Keeps a miniature of the note with one thin row per line, and moves the view when the user drags
 * on it or on the scrollbar. update_minimap stores the running tops of the rows, one entry more
 * than there are lines, and the code that places, drags or paints the map gives up while that
 * count does not match. place_minimap_box then stores a MinimapView, which both painting and
 * drag_minimap read. scroll_strips handles the input of both strips, and paint_strips draws them.
 */
#include "wendle_editor/minimap.hpp"

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
using gui::Pos2;
using gui::Rect;

namespace {

    constexpr float MINIMAP_ROW = 3.0f;
    constexpr float SHOW_SECONDS = 0.18f;

    /// Where the press that started a drag went down: the pointer may have
    /// moved on by the frame the drag is recognised.
    std::optional<float> press_y(gui::Response const& r)
    {
        if (!r.ctx)
            return std::nullopt;
        std::optional<Pos2> const origin = r.ctx->input().pointer.press_origin;
        return origin ? std::optional<float>(origin->y) : std::nullopt;
    }

} // namespace

std::optional<float> picture_row(gui::Vec2 size, float line_width, float font_size)
{
    // A size the cache does not know yet (or a broken one) would divide by
    // zero: such a picture keeps an ordinary row until it is known.
    if (!(size.x > 0.0f) || !(size.y > 0.0f) || !std::isfinite(size.x) || !std::isfinite(size.y))
        return std::nullopt;
    float const s = MINIMAP_ROW / std::max(1.45f * font_size, 1.0f);
    // A picture wider than the line is shrunk to fit, and a narrower one is not enlarged.
    float const shown = std::min(size.x, line_width) / size.x * size.y;
    return std::max(MINIMAP_ROW, shown * s);
}

bool minimap_wanted(bool setting, bool pointed, double now, double last_scroll)
{
    return setting && (pointed || now - last_scroll < MINIMAP_LINGER);
}

// How far below the thumb's top the press was. Keeping that distance for the whole drag stops the
// thumb from jumping. A press outside the thumb gives half its height, which centres the thumb on
// the pointer.
float thumb_grab(Rect thumb, float y)
{
    if (y >= thumb.min.y && y <= thumb.max.y)
        return y - thumb.min.y;
    return thumb.height() / 2.0f;
}

float box_grab(float top, float height, float y)
{
    if (y >= top && y <= top + height)
        return y - top;
    return height / 2.0f;
}

// How far the map itself is scrolled inside its strip, so that its start shows when the box is at
// the top and its end when the box is at the bottom. For a map 1000 high, a strip of 400 and a box
// 100 high at 450, the share is 450 / 900 = 0.5 and the map scrolls by 300.
float minimap_scroll(float top, float height, float total, float strip)
{
    if (total <= strip)
        return 0.0f;
    float const b = std::max(height, 1.0f);
    return std::clamp(top / std::max(total - b, 1.0f), 0.0f, 1.0f) * (total - strip);
}

// The way back from a pointer position to a share of the box's travel. In the strip of 400 with a
// box of 100, a pointer 200 below the strip's top holding the box at 50 gives (200 - 50) / 300 =
// 0.5. A map that fits its strip lets the box travel over the map's own height instead.
float box_fraction(float y, float grab, float strip_top, float strip, float box, float total)
{
    float const span = total <= strip ? total - box : strip - box;
    // Also true when the span is not a number, so the division below has a positive divisor.
    if (!(span > 0.0f))
        return 0.0f;
    return std::clamp((y - grab - strip_top) / span, 0.0f, 1.0f);
}

// Finds the last row whose top is at or above y: with tops 0, 3 and 6, a y of 4 gives row 1. A y
// above the first top gives 0. If the span includes the closing total, a y at or past the end
// gives the line count, which callers have to clamp.
std::size_t row_at(std::span<float const> tops, float y)
{
    auto const after = std::upper_bound(tops.begin(), tops.end(), y);
    if (after == tops.begin())
        return 0;
    return static_cast<std::size_t>(after - tops.begin()) - 1;
}

void Editor::update_minimap(EditorEnv const& env)
{
    // The rows depend on the text and on what the image cache knows, so a change in either number
    // brings a rebuild. The length test also catches tops that do not fit the current line count.
    std::pair<std::uint64_t, std::uint64_t> const key { document.edits(), env.images.generation() };
    std::size_t const count = line_count();
    if (minimap.key == key && minimap.tops.size() == count + 1)
        return;
    minimap.key = key;
    minimap.tops.clear();
    minimap.rows.clear();
    minimap.tops.reserve(count + 1);
    minimap.rows.reserve(count);
    rope::Rope const& text = document.text();
    float top = 0.0f;
    for (std::size_t line = 0; line < count; ++line) {
        minimap.tops.push_back(top);
        float height = MINIMAP_ROW;
        MinimapRow row;
        // Only a plain line with a link or embed can be a picture reference:
        // every other line keeps its text unread.
        bool const maybe_picture = line < lines.size() && lines[line].kind == md::LineKind::Plain
            && std::any_of(lines[line].spans.begin(), lines[line].spans.end(), [](md::Span const& span) {
                   return (span.style.bits() & (md::Style::WIKI | md::Style::LINK | md::Style::URL)) != 0;
               });
        if (maybe_picture) {
            if (std::optional<md::ImageRef> const ref = md::image_ref(text.line_text(line))) {
                // A picture the cache cannot describe yet keeps the ordinary row height for now.
                if (auto const look = env.images.known_look(ref->target, env.folder, env.picture_base)) {
                    if (std::optional<float> const h = picture_row(look->size, env.line_width, env.font_size)) {
                        height = *h;
                        if (look->color)
                            row = MinimapRow { true, *look->color };
                    }
                }
            }
        }
        minimap.rows.push_back(row);
        top += height;
    }
    // The closing entry is the total height. With it, the height of any row is tops[line + 1] -
    // tops[line], the last one included.
    minimap.tops.push_back(top);
}

// Needs tops that match the current lines, so paint_strips calls update_minimap just before it.
void Editor::place_minimap_box(Rect rect)
{
    std::size_t const count = line_count();
    if (minimap.tops.size() != count + 1)
        return;
    float const total = minimap.tops.back();
    // Maps a screen edge into the minimap by the share of the line above that edge. A line at y
    // -20 and 80 high has a quarter above an edge at 0, so a row of 3 points starting at 30 gives
    // 30.75. A line without height counts from its top.
    auto const at = [&](layout::Visible const& v, float edge) {
        std::size_t const line = std::min(v.line, count - 1);
        float const row = minimap.tops[line + 1] - minimap.tops[line];
        float const h = v.layout.height();
        float const f = h > 0.0f ? std::clamp((edge - v.y) / h, 0.0f, 1.0f) : 0.0f;
        return minimap.tops[line] + f * row;
    };
    // With no lines laid out, the box covers the whole map.
    float top = 0.0f;
    float bottom = total;
    if (!visible.empty()) {
        top = at(visible.front(), rect.min.y);
        bottom = at(visible.back(), rect.max.y);
    }
    float const b = std::max(bottom - top, 1.0f);
    minimap.view = MinimapView { minimap_scroll(top, b, total, rect.height()), top, b, total };
}

void Editor::drag_thumb(layout::Layouter const& lay, Rect strip, gui::Response const& bar, double now)
{
    std::optional<Pos2> const pointer = bar.interact_pointer_pos;
    // Ending the drag forgets the grab, so the next one measures its own.
    if (!bar.dragged() || !pointer) {
        scrollbar_grab.reset();
        return;
    }
    Rect const thumb = thumb_rect(lay, strip, now);
    // Taken once per drag, from where the press went down; later frames reuse it.
    if (!scrollbar_grab)
        scrollbar_grab = thumb_grab(thumb, press_y(bar).value_or(pointer->y));
    ThumbCache const& cached = scroll_limit(lay, now);
    ScrollPos const limit = cached.limit;
    float const limit_height = std::max(cached.limit_height, 1.0f);
    float const f = std::clamp(
        (pointer->y - *scrollbar_grab - strip.min.y) / std::max(strip.height() - thumb.height(), 1.0f), 0.0f, 1.0f);
    float const target = f * (static_cast<float>(limit.line) + limit.offset / limit_height);
    std::size_t const count = line_count();
    std::size_t const line = std::min(static_cast<std::size_t>(std::floor(target)), count > 0 ? count - 1 : 0);
    top_line = next_shown(line);
    // The fraction belongs to the line it was computed for. If next_shown moves on to another
    // line, the view starts at that line's top.
    top_offset = top_line == line ? (target - std::floor(target)) * height_of(lay, line) : 0.0f;
    scroll_by(lay, 0.0f);
    // Counts as scrolling, which keeps the minimap up for its linger time.
    last_scroll = now;
}

void Editor::drag_minimap(
    layout::Layouter const& lay, Rect map, gui::Response const& response, bool pressed, double now)
{
    std::optional<Pos2> const pointer = response.interact_pointer_pos;
    if (!pressed || !pointer) {
        minimap.grab.reset();
        return;
    }
    std::size_t const count = line_count();
    if (minimap.tops.size() != count + 1 || count == 0)
        return;
    MinimapView const& v = minimap.view;
    // The box's place on screen is computed as paint_minimap draws it, from the view stored when
    // the box was last placed.
    if (!minimap.grab)
        minimap.grab = box_grab(map.min.y + v.top - v.scroll, v.height, pointer->y);
    float const f = box_fraction(pointer->y, *minimap.grab, map.min.y, map.height(), v.height, v.total);
    // The box's top runs from the map's top to where the scroll limit puts
    // it. Its last place is not the map's height less the box's: the view
    // may scroll on until the note's end stands in its middle, so the box at
    // the bottom would leave the view half a view height short of the limit.
    ThumbCache const& cached = scroll_limit(lay, now);
    std::size_t const limit_line = std::min(cached.limit.line, count - 1);
    float const limit_row = minimap.tops[limit_line + 1] - minimap.tops[limit_line];
    // The limit's offset is in points of the real line, so it becomes a share of that line before
    // it is applied to the minimap row.
    float const into_limit
        = cached.limit_height > 0.0f ? std::clamp(cached.limit.offset / cached.limit_height, 0.0f, 1.0f) : 0.0f;
    float const y = f * (minimap.tops[limit_line] + into_limit * limit_row);
    // tops still holds the closing total here, so a y at the very end would give a row past the
    // last line without the clamp.
    std::size_t const line = std::min(row_at(minimap.tops, y), count - 1);
    float const row_top = minimap.tops[line];
    // The tiny floor keeps the division below defined for a row without height.
    float const r = std::max(minimap.tops[line + 1] - row_top, 1.1920929e-7f);
    top_line = next_shown(line);
    top_offset = 0.0f;
    // The share of the row becomes the same share of the line's real height: halfway down a row
    // whose line is 200 high scrolls 100 points past that line's top.
    scroll_by(lay, height_of(lay, top_line) * std::clamp((y - row_top) / r, 0.0f, 1.0f));
    last_scroll = now;
}

void Editor::scroll_strips(gui::context::Context& ctx, layout::Layouter const& lay, Rect rect, TextColumn const& column,
    EditorEnv const& env, StripResponses const& strips)
{
    if (column.strip <= 0.0f || !strips.bar)
        return;
    double const now = ctx.input().time;
    Rect const bar { { rect.max.x - column.strip, rect.min.y }, rect.max };
    Rect const map { { bar.min.x - MINIMAP_STRIP, rect.min.y }, { bar.min.x, rect.max.y } };
    // Called whether or not the bar is being dragged, because a call without a drag is what clears
    // the grab.
    drag_thumb(lay, bar, *strips.bar, now);
    bool map_pressed = false;
    if (strips.map) {
        gui::Response const& m = *strips.map;
        // A press held on the map is enough to move the view, whereas the thumb waits for a drag.
        // A click is accepted as well, since the button may already be up again in that frame.
        map_pressed = m.clicked() || (m.interact_pointer_pos && ctx.input().button_down(gui::PointerButton::Primary));
        if (env.minimap)
            update_minimap(env);
        // Runs after update_minimap, because the drag gives up when tops do not match the current
        // lines.
        drag_minimap(lay, map, m, map_pressed, now);
    } else {
        minimap.grab.reset();
    }

    gui::Id const shown_id = gui::id::child(gui::Id { id }, "minimap-shown");
    if (!env.minimap) {
        minimap.shown = gui::animate_value(ctx, shown_id, 0.0f, 0.0f);
        minimap.shown = 0.0f;
        return;
    }
    // The grab counts as pointing, so the map stays up while the thumb is dragged, even with the
    // pointer off the bar.
    bool const pointed = (strips.map && (strips.map->hovered || strips.map->dragged())) || map_pressed
        || strips.bar->hovered || scrollbar_grab.has_value();
    bool const wanted = minimap_wanted(true, pointed, now, last_scroll);
    // Nothing else may cause a frame once scrolling stops, so this one is booked for just after
    // the linger time, when the map can start to fade.
    if (wanted && !pointed)
        ctx.request_repaint_after(MINIMAP_LINGER - (now - last_scroll) + 0.01);
    minimap.shown = gui::animate_value(ctx, shown_id, wanted ? 1.0f : 0.0f, SHOW_SECONDS);
}

void Editor::paint_strips(gui::ui::Ui& ui, layout::Layouter const& lay, Rect rect, TextColumn const& column,
    EditorEnv const& env, StripResponses const& strips)
{
    if (column.strip <= 0.0f)
        return;
    wendle_ui::theme::Theme const& theme = env.theme;
    gui::Painter painter = ui.painter().with_clip_rect(rect);
    Rect const bar { { rect.max.x - column.strip, rect.min.y }, rect.max };
    // A map that is switched off or fully faded costs no update here.
    if (env.minimap && minimap.shown > 0.0f) {
        update_minimap(env);
        place_minimap_box(rect);
        paint_minimap(painter, Rect { { bar.min.x - MINIMAP_STRIP, rect.min.y }, { bar.min.x, rect.max.y } }, theme);
    }
    bool const hot = (strips.bar && strips.bar->hovered) || scrollbar_grab.has_value();
    Rect const thumb = thumb_rect(lay, bar, ui.ctx().input().time);
    float const right = rect.max.x - 3.0f;
    // The visible thumb is narrower than the rectangle drag_thumb measures against and is inset by
    // 3 points at both ends.
    Rect const shape { { right - (hot ? 6.0f : 4.0f), thumb.min.y + 3.0f }, { right, thumb.max.y - 3.0f } };
    painter.rect_filled(shape, gui::CornerRadius::same(3.0f), scaled(hot ? theme.text_muted : theme.text_faint, 0.6f));
}

void Editor::paint_minimap(gui::Painter& painter, Rect strip, wendle_ui::theme::Theme const& theme) const
{
    std::size_t const count = line_count();
    if (minimap.tops.size() != count + 1)
        return;
    // Each colour of the map is scaled by this value, so background, rows and box fade together.
    float const o = std::clamp(minimap.shown, 0.0f, 1.0f);
    painter.rect_filled(strip, {}, scaled(theme.bg, o));
    painter.line_segment({ strip.min.x + 0.5f, strip.min.y }, { strip.min.x + 0.5f, strip.max.y },
        gui::Stroke { 1.0f, scaled(theme.border, o) });

    MinimapView const& view = minimap.view;
    float const left = strip.min.x + 8.0f;
    float const right = strip.max.x - 6.0f;
    rope::Rope const& text = document.text();
    // Leaves out the closing total, so row_at returns a real line.
    std::span<float const> const tops(minimap.tops.data(), count);
    // Starting at the first row in view and stopping below the strip keeps the cost of a long note
    // to what the strip shows.
    for (std::size_t line = row_at(tops, view.scroll); line < count; ++line) {
        float const y = strip.min.y + minimap.tops[line] - view.scroll;
        if (y >= strip.max.y)
            break;
        float const h = minimap.tops[line + 1] - minimap.tops[line];
        // Ordinary rows are 3 points high, so a taller one belongs to a picture. It is drawn as a
        // block, in the picture's colour if that is known.
        if (h > 3.5f) {
            MinimapRow const& row = minimap.rows[line];
            gui::Color32 const fill = row.known ? row.colour : theme.text_muted;
            painter.rect_filled(Rect { { left, y + 1.0f }, { right, y + h - 1.0f } }, {}, scaled(fill, 0.38f * o));
            continue;
        }
        std::size_t const start = text.line_start(line);
        std::size_t const chars = text.line_end(line) - start;
        std::size_t indent = 0;
        while (indent < chars) {
            char32_t const c = text.char_at(start + indent);
            if (c != ' ' && c != '\t')
                break;
            ++indent;
        }
        // A blank line, or one of spaces and tabs alone, leaves a gap.
        if (indent >= chars)
            continue;
        md::LineInfo const* info = line < lines.size() ? &lines[line] : nullptr;
        float x = left + 1.1f * static_cast<float>(indent);
        // Each char counts for 1.1 points: 4 chars of indent and 20 of text give a bar of 22
        // points starting 4.4 in, cut off at the right edge. Deep indentation can make the width
        // negative, which the next test skips.
        float const width = std::min(1.1f * static_cast<float>(chars - indent), right - x);
        if (!(width > 0.0f))
            continue;
        // Aligned lines are placed by width alone, which drops the indent from their position.
        if (info && info->align == md::TextAlign::Right)
            x = right - width;
        else if (info && info->align == md::TextAlign::Center)
            x = left + (right - left - width) / 2.0f;
        md::LineKind const kind = info ? info->kind : md::LineKind::Plain;
        float const thick = kind == md::LineKind::Heading ? 2.4f : 1.6f;
        gui::Color32 colour = scaled(theme.text_muted, 0.55f);
        // A line without info is sent to the default branch, because Table has no case of its own
        // here, and so keeps the muted colour set above.
        switch (info ? kind : md::LineKind::Table) {
        case md::LineKind::Heading:
            colour = theme.accent;
            break;
        case md::LineKind::Quote:
            colour = scaled(theme.text_muted, 0.6f);
            break;
        case md::LineKind::Fence:
        case md::LineKind::Code:
            colour = scaled(theme.code_text, 0.7f);
            break;
        case md::LineKind::FrontMatter:
            colour = scaled(theme.text_faint, 0.6f);
            break;
        default:
            break;
        }
        // Centred in the ordinary row height, so a heading's thicker bar still fits inside its 3
        // points.
        float const mid = y + MINIMAP_ROW / 2.0f;
        painter.rect_filled(
            Rect { { x, mid - thick / 2.0f }, { x + width, mid + thick / 2.0f } }, {}, scaled(colour, o));
    }

    float const box_top = strip.min.y + view.top - view.scroll;
    // Drawn at least 6 points high so it stays visible in a long note. Dragging goes on using the
    // stored height.
    float const box_bottom = std::max(box_top + 6.0f, box_top + view.height);
    Rect const box { { strip.min.x + 1.0f, box_top }, { strip.max.x - 1.0f, box_bottom } };
    painter.rect(box, gui::CornerRadius::same(3.0f), scaled(theme.text, 0.07f * o),
        gui::Stroke { 1.0f, scaled(theme.border, o) });
}

} // namespace wendle_editor
