// The backgrounds that span several lines: code blocks, rules, quote bars and
// callout boxes. They are painted before any line, so text and selections lie
// on top of them.

#include <algorithm>
#include <cmath>

#include "gui/painter.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
using gui::Color32;
using gui::CornerRadius;
using gui::Rect;

namespace {

    // The bounds are numbers of md::LineKind, the enum whose values `LineLayout::kind` stores, so
    // reordering that enum would shift this range without a compile error.
    bool code_kind(std::uint8_t kind)
    {
        return kind >= 5 && kind <= 7;
    }

    /// Roles of lines whose code backgrounds join the ones next to them.
    bool continues_code(md::RoleTag tag)
    {
        switch (tag) {
        case md::RoleTag::FenceOpen:
        case md::RoleTag::FenceBody:
        case md::RoleTag::FenceClose:
        case md::RoleTag::FrontMatter:
        case md::RoleTag::FrontMatterItem:
        case md::RoleTag::Indented:
            return true;
        default:
            return false;
        }
    }

    // The tag sits in the low byte of `role`; the mask drops the higher bits, which would
    // otherwise make the value match no enumerator.
    md::RoleTag tag_of(layout::LineLayout const& l)
    {
        return static_cast<md::RoleTag>(l.role & 0xFF);
    }

    // The height is counted from `v.y`, so `layout.top` is not added here although a box's upper
    // edge does include it. With y 100, `top` 0 and a height of 30 the bottom is 130.
    float bottom_of(layout::Visible const& v, float top)
    {
        return v.y + top + v.layout.height();
    }

    // `level` counts from 0 for the outermost quote. A level past the end of the list gives
    // NO_CALLOUT, so callers can ask about any depth without checking the size first.
    std::uint8_t callout_at(md::QuoteInfo const& q, std::size_t level)
    {
        return level < q.callouts.size() ? q.callouts[level] : md::NO_CALLOUT;
    }

} // namespace

// Walks the shown lines in runs: each branch paints one run and moves `i` past it. `top` is added
// to every y, which is 0 for the note itself and the column's upper edge for lines inside a
// columns block.
void Editor::paint_blocks(gui::Painter& painter, std::span<layout::Visible const> shown,
    wendle_ui::theme::Theme const& theme, float left, float width, float top) const
{
    auto line_top = [&](layout::Visible const& v) { return v.y + v.layout.top + top; };
    // Asked about neighbours that may not be in `shown`, hence the lookup in `lines`. A line past
    // the end counts as Body, which ends a code background.
    auto tag_at = [&](std::size_t line) { return line < lines.size() ? lines[line].role.tag : md::RoleTag::Body; };
    std::size_t i = 0;
    while (i < shown.size()) {
        layout::Visible const& v = shown[i];
        layout::LineLayout const& l = v.layout;
        if (code_kind(l.kind)) {
            // A closing fence ends the run and an opening fence starts a new one, so two fenced
            // blocks that touch get separate boxes. For open, body, close, open, the first box
            // covers three lines.
            std::size_t last = i;
            while (last + 1 < shown.size() && tag_of(shown[last].layout) != md::RoleTag::FenceClose
                && code_kind(shown[last + 1].layout.kind) && tag_of(shown[last + 1].layout) != md::RoleTag::FenceOpen)
                ++last;
            std::size_t const first_line = v.line;
            std::size_t const last_line = shown[last].line;
            // Corners depend on the neighbouring lines of the text, not on the lines shown. When
            // the view starts in the middle of a block, the line before is still code, so the top
            // stays square and the box looks cut by the view instead of complete.
            bool const round_top
                = first_line == 0 || tag_of(l) == md::RoleTag::FenceOpen || !continues_code(tag_at(first_line - 1));
            bool const round_bottom = tag_of(shown[last].layout) == md::RoleTag::FenceClose
                || last_line + 1 >= line_count() || !continues_code(tag_at(last_line + 1));
            float const t = round_top ? 8.0f : 0.0f;
            float const b = round_bottom ? 8.0f : 0.0f;
            Rect const box { { std::round(left - pad), std::round(line_top(v)) },
                { std::round(left + width + pad), std::round(bottom_of(shown[last], top)) } };
            painter.rect_filled(box, CornerRadius { t, t, b, b }, theme.code_bg);
            i = last + 1;
            continue;
        }
        if (l.kind == static_cast<std::uint8_t>(md::LineKind::Rule)) {
            float const thickness = std::max(std::round(rule_width), 1.0f);
            // With text present and no `col_map`, the stroke starts 12 points after the text so
            // that both can be seen: left 100, indent 0 and text 30 wide give 142. Otherwise it
            // spans the whole column.
            float const from = l.col_map || !l.text ? left : left + l.indent + l.text->size().x + 12.0f;
            float const to = left + width;
            float const y0 = std::round(line_top(v) + l.text_height / 2.0f + l.shift_y / 2.0f - thickness / 2.0f);
            // Thin strokes keep square ends. A thickness of 3 gets a radius of 2, since 1.5 rounds
            // up, while 2 gets 0.
            float const radius = thickness >= 3.0f ? std::clamp(std::round(thickness / 2.0f), 0.0f, 255.0f) : 0.0f;
            // Text that fills the column leaves no room for a stroke, and the rectangle would be
            // inverted.
            if (to > from)
                painter.rect_filled(
                    Rect { { from, y0 }, { to, y0 + thickness } }, CornerRadius::same(radius), theme.border);
            ++i;
            continue;
        }
        if (l.kind == static_cast<std::uint8_t>(md::LineKind::Quote)) {
            // The run takes in neighbouring quote lines of whatever depth or callout; paint_quotes
            // splits it again level by level.
            std::size_t last = i;
            while (last + 1 < shown.size()
                && shown[last + 1].layout.kind == static_cast<std::uint8_t>(md::LineKind::Quote))
                ++last;
            // Quotes go first because a callout fills its whole box and would cover the code
            // backgrounds painted inside it.
            paint_quotes(painter, shown.subspan(i, last - i + 1), theme, left, width, top);
            paint_quoted_code(painter, shown.subspan(i, last - i + 1), theme, left, width, top);
            i = last + 1;
            continue;
        }
        ++i;
    }
}

// Code inside a quote has the layout kind Quote, so the code branch of paint_blocks does not see
// it. Here the `inner` kind of the parsed line decides instead.
void Editor::paint_quoted_code(gui::Painter& painter, std::span<layout::Visible const> run,
    wendle_ui::theme::Theme const& theme, float left, float width, float top) const
{
    auto inner_at = [&](std::size_t at) {
        std::size_t const line = run[at].line;
        return line < lines.size() ? lines[line].inner : md::LineKind::Plain;
    };
    auto is_code = [&](std::size_t at) {
        md::LineKind const inner = inner_at(at);
        return inner == md::LineKind::Fence || inner == md::LineKind::Code;
    };
    std::size_t i = 0;
    while (i < run.size()) {
        if (!is_code(i)) {
            ++i;
            continue;
        }
        // A block runs from its opening fence to its closing one.
        std::size_t last = i;
        // The `last > i` test keeps the opening fence from ending its own block. In fence, code,
        // fence, fence, code, the first block stops at the third line and the next one starts at
        // the fourth.
        while (last + 1 < run.size() && is_code(last + 1) && !(last > i && inner_at(last) == md::LineKind::Fence))
            ++last;
        // The indent of the block's first line sets the left edge for the whole box, so deeper
        // quotes get narrower boxes.
        float const x0 = std::round(left + run[i].layout.indent - 6.0f);
        float const x1 = std::round(left + width);
        float const y0 = std::round(run[i].y + run[i].layout.top + top);
        float const y1 = std::round(run[last].y + top + run[last].layout.height());
        if (x1 > x0)
            painter.rect_filled(Rect { { x0, y0 }, { x1, y1 } }, CornerRadius::same(6.0f), theme.code_bg);
        i = last + 1;
    }
}

void Editor::paint_quotes(gui::Painter& painter, std::span<layout::Visible const> run,
    wendle_ui::theme::Theme const& theme, float left, float width, float top) const
{
    // Static because the lambda returns a reference, which has to outlive the call when a line is
    // out of range.
    static md::QuoteInfo const none;
    auto quote_of
        = [&](std::size_t line) -> md::QuoteInfo const& { return line < lines.size() ? lines[line].quote : none; };
    std::uint8_t deepest = 0;
    for (layout::Visible const& v : run)
        deepest = std::max(deepest, quote_of(v.line).depth);
    float const step = font_size * 1.25f;
    // Goes from the outermost level inwards, so an inner callout's box lies on top of the one
    // around it.
    for (std::size_t n = 0; n < deepest; ++n) {
        // A title line opens a box at its own depth alone. A title at depth 2 leaves the box of
        // level 1 running on.
        auto opens = [&](md::QuoteInfo const& q) { return q.title && q.depth == n + 1; };
        std::size_t i = 0;
        while (i < run.size()) {
            md::QuoteInfo const& first = quote_of(run[i].line);
            if (first.depth < n + 1) {
                ++i;
                continue;
            }
            std::uint8_t const kind = callout_at(first, n);
            std::size_t last = i;
            // Stops where the level ends, the callout kind changes or a title opens a new box. The
            // last test keeps two callouts of the same kind apart when one directly follows the
            // other.
            while (last + 1 < run.size()) {
                md::QuoteInfo const& next = quote_of(run[last + 1].line);
                if (next.depth < n + 1 || callout_at(next, n) != kind || opens(next))
                    break;
                ++last;
            }
            // Each level moves the bar right by one step and the box's right edge left by 6
            // points. At font size 16 the step is 20, so level 2 starts 40 points right of level
            // 0.
            float const bl = std::round(left - pad + step * static_cast<float>(n));
            float const br = bl + 3.0f;
            float const xr = std::round(left + width + pad - 6.0f * static_cast<float>(n));
            float const y0 = std::round(run[i].y + run[i].layout.top + top);
            float const y1 = std::round(run[last].y + top + run[last].layout.height());
            if (kind == md::NO_CALLOUT) {
                painter.rect_filled(Rect { { bl, y0 }, { br, y1 } }, CornerRadius::same(1.0f), theme.quote_bar);
                i = last + 1;
                continue;
            }
            Color32 const colour = theme.*callout_look(kind).colour;
            bool const round_top = opens(first);
            // The box stays open at the bottom while the next line shown
            // carries on with the same callout.
            std::size_t const after = next_shown(run[last].line + 1);
            bool continued = false;
            if (after < lines.size()) {
                md::QuoteInfo const& q = lines[after].quote;
                continued = q.depth > n && callout_at(q, n) == kind && !opens(q);
            }
            float const t = round_top ? 8.0f : 0.0f;
            float const b = continued ? 0.0f : 8.0f;
            // The full box is painted in the callout's colour, then covered from `br` on by a
            // faint tint, which leaves a bar 3 points wide at the left. The order matters, as the
            // reverse would hide the tint.
            painter.rect_filled(Rect { { bl, y0 }, { xr, y1 } }, CornerRadius { t, t, b, b }, colour);
            // The tint is nine parts background to one part callout colour: channels 255 and 55
            // give 235. Its left corners use 6 instead of 8 because they lie inside the bar's
            // rounded ones.
            painter.rect_filled(Rect { { br, y0 }, { xr, y1 } },
                CornerRadius { round_top ? 6.0f : 0.0f, t, continued ? 0.0f : 6.0f, b }, mixed(theme.bg, colour, 0.1f));
            i = last + 1;
        }
    }
}

} // namespace wendle_editor
