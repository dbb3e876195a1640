/*
 * Turns a pointer position into the thing drawn there, such as a checkbox, fold toggle, picture,
 * video, PDF block, embed card or open menu. The line tests share one walk, `first_match`, which
 * works out the screen origin of a line, asks a small matcher about it and stops at the first
 * answer, so earlier lines win where areas overlap. The matchers rebuild the drawn rectangle from
 * that origin and the offsets kept in the line's layout, so `lines` and `left` must be those of
 * the view on screen. The menu test instead reads rectangles kept in the context's memory.
 */
#include "wendle_editor/hits.hpp"

#include <cmath>
#include <variant>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/paint.hpp"

namespace wendle_editor {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;

namespace {

    /// Walks the placed lines in order without gathering them, so a pointer
    /// move costs no allocation; stops at the first line `match` accepts.
    template<typename Match>
    auto first_match(std::span<layout::Visible const> lines, float left, Match const& match)
        -> decltype(match(Placed {}))
    {
        // The return type is whatever `match` gives, an optional in each caller here: an empty one
        // means go on, and the final `{}` means nothing matched.
        for (layout::Visible const& v : lines) {
            // A line is asked before the lines in its columns block, so where both match, the
            // outer line is the answer.
            Placed const outer { v.line, { left + v.layout.indent, v.y + v.layout.top }, &v.layout };
            if (auto found = match(outer))
                return found;
            if (!v.layout.columns)
                continue;
            layout::ColumnsBlock const& block = *v.layout.columns;
            // Column rectangles are relative to the block's corner and inner lines to their
            // column, so the offsets add up: with the corner at y 200, a column at 10, an inner
            // line at 30 and 4 of space above, the text origin is at y 244.
            Pos2 const corner { outer.origin.x, outer.origin.y + block.offset_y };
            for (layout::Column const& column : block.columns) {
                for (layout::Visible const& inner : column.lines) {
                    Placed const p { inner.line,
                        { corner.x + column.rect.min.x + inner.layout.indent,
                            corner.y + column.rect.min.y + inner.y + inner.layout.top },
                        &inner.layout };
                    if (auto found = match(p))
                        return found;
                }
            }
        }
        return {};
    }

} // namespace

std::vector<Placed> placed(std::span<layout::Visible const> lines, float left)
{
    std::vector<Placed> out;
    out.reserve(lines.size());
    // The matcher never accepts, which drives the walk through to the end; columns can make the
    // result longer than the reserved size. The `layout` pointers lead into `lines`, so the result
    // must not outlive them.
    first_match(lines, left, [&](Placed const& p) -> std::optional<bool> {
        out.push_back(p);
        return std::nullopt;
    });
    return out;
}

bool near_toggle(Pos2 pointer, Pos2 centre)
{
    // The two axes are tested apart, which makes a square of 22 points a side: with the centre at
    // (100, 50), a pointer at (111, 39) counts and one at (112, 50) does not.
    return std::abs(pointer.x - centre.x) <= 11.0f && std::abs(pointer.y - centre.y) <= 11.0f;
}

Pos2 gutter_toggle(Placed const& p)
{
    return p.origin + Vec2 { 0.0f, p.layout->shift_y } + fold_arrow_centre(*p.layout);
}

std::optional<std::size_t> checkbox_at(std::span<layout::Visible const> lines, float left, Pos2 pointer)
{
    return first_match(lines, left, [&](Placed const& p) -> std::optional<std::size_t> {
        layout::LineLayout const& l = *p.layout;
        auto const* task = l.widget ? std::get_if<layout::widget::Task>(&*l.widget) : nullptr;
        // The task's rectangle is kept relative to the line's text origin; subtracting `Pos2 {}`
        // turns that origin into the offset `translate` takes.
        if (task && task->rect.translate(p.origin - Pos2 {} + Vec2 { 0.0f, l.shift_y }).expand(4.0f).contains(pointer))
            return p.line;
        return std::nullopt;
    });
}

std::optional<std::pair<std::size_t, wendle_ui::lightbox::DiagramShown>> enlarge_at(
    std::span<layout::Visible const> lines, float left, Pos2 pointer)
{
    using Found = std::optional<std::pair<std::size_t, wendle_ui::lightbox::DiagramShown>>;
    return first_match(lines, left, [&](Placed const& p) -> Found {
        layout::ImageBlock const* image = p.layout->image ? &*p.layout->image : nullptr;
        if (!image || !image->enlarge)
            return std::nullopt;
        std::optional<Rect> const button = enlarge_button(picture_rect(*image, p.origin.x, p.origin.y));
        if (button && button->contains(pointer))
            return std::pair { p.line, *image->enlarge };
        return std::nullopt;
    });
}

std::optional<std::size_t> fold_toggle_at(std::span<layout::Visible const> lines, float left, Pos2 pointer)
{
    return first_match(lines, left, [&](Placed const& p) -> std::optional<std::size_t> {
        layout::LineLayout const& l = *p.layout;
        if (!l.widget)
            return std::nullopt;
        Vec2 const origin = p.origin - Pos2 {} + Vec2 { 0.0f, l.shift_y };
        if (auto const* fold = std::get_if<layout::widget::Fold>(&*l.widget);
            fold && near_toggle(pointer, fold->center + origin))
            return p.line;
        auto const* callout = std::get_if<layout::widget::Callout>(&*l.widget);
        if (callout && callout->foldable
            && (near_toggle(pointer, callout->chevron + origin) || near_toggle(pointer, callout->icon + origin)))
            return p.line;
        return std::nullopt;
    });
}

std::optional<std::size_t> image_at(std::span<layout::Visible const> lines, float left, Pos2 pointer)
{
    return first_match(lines, left, [&](Placed const& p) -> std::optional<std::size_t> {
        layout::ImageBlock const* image = p.layout->image ? &*p.layout->image : nullptr;
        // A block with `play` belongs to `video_at`, and one without a texture has no picture to
        // hit.
        if (!image || !image->texture || image->play || image->formula)
            return std::nullopt;
        if (picture_rect(*image, p.origin.x, p.origin.y).contains(pointer))
            return p.line;
        return std::nullopt;
    });
}

std::optional<std::string> video_at(std::span<layout::Visible const> lines, float left, Pos2 pointer)
{
    return first_match(lines, left, [&](Placed const& p) -> std::optional<std::string> {
        layout::ImageBlock const* image = p.layout->image ? &*p.layout->image : nullptr;
        // Unlike a picture, a video needs no texture to be hit.
        if (image && image->play && picture_rect(*image, p.origin.x, p.origin.y).contains(pointer))
            return *image->play;
        return std::nullopt;
    });
}

bool media_at(std::span<layout::Visible const> lines, float left, Pos2 pointer)
{
    return first_match(lines, left, [&](Placed const& p) -> std::optional<bool> {
        layout::MediaBlock const* media = p.layout->media ? &*p.layout->media : nullptr;
        if (media
            && Rect::from_min_size({ p.origin.x, p.origin.y + media->offset_y }, { media->width, media->height })
                   .contains(pointer))
            return true;
        return std::nullopt;
    }).has_value();
}

std::optional<std::pair<layout::PdfBlock, std::optional<wendle_ui::widgets::PagePart>>> pdf_at(
    std::span<layout::Visible const> lines, float left, Pos2 pointer)
{
    using Found = std::optional<std::pair<layout::PdfBlock, std::optional<wendle_ui::widgets::PagePart>>>;
    return first_match(lines, left, [&](Placed const& p) -> Found {
        layout::PdfBlock const* pdf = p.layout->pdf ? &*p.layout->pdf : nullptr;
        if (!pdf || !pdf->page_bar)
            return std::nullopt;
        // The same rectangles the block is painted in: the band, the page,
        // then the page bar.
        Pos2 const top { p.origin.x, p.origin.y + pdf->offset_y };
        Rect const band = Rect::from_min_size(top, { pdf->width, pdf->band });
        Rect const page = Rect::from_min_size({ top.x, band.max.y }, { pdf->width, pdf->page_height });
        // `height` covers the page and the bar, not the band. With the top at y 100, a band of 20,
        // a page height of 300 and a height of 330, the band ends at 120, the page at 420 and the
        // bar at 450.
        Rect const r { top, { top.x + pdf->width, band.max.y + pdf->height } };
        wendle_ui::widgets::PageBar const bar { .navigation = pdf->pages > 0,
            .pages = pdf->pages,
            .rect = Rect { { r.min.x, page.max.y }, r.max },
            .page = pdf->page };
        if (bar.rect.contains(pointer)) {
            // A point on the bar that is over no part falls through to the tests below instead of
            // ending the search.
            if (auto const part = bar.part_at(pointer.x, pointer.y))
                return std::pair { *pdf, part };
        }
        // A press on the page itself opens it at the page shown.
        bool const on_band = pdf->band > 0.0f && band.contains(pointer);
        // The page counts only with its texture loaded, while the band needs none; the empty part
        // tells the caller that no part of the bar was hit.
        if (on_band || (pdf->texture && page.contains(pointer)))
            return std::pair { *pdf, std::optional<wendle_ui::widgets::PagePart> {} };
        return std::nullopt;
    });
}

std::optional<std::string> embed_at(std::span<layout::Visible const> lines, float left, Pos2 pointer)
{
    return first_match(lines, left, [&](Placed const& p) -> std::optional<std::string> {
        layout::EmbedBlock const* embed = p.layout->embed ? &*p.layout->embed : nullptr;
        if (embed
            && Rect::from_min_size({ p.origin.x, p.origin.y + embed->offset_y }, { embed->width, embed->height })
                   .contains(pointer))
            return embed->target;
        return std::nullopt;
    });
}

std::optional<std::size_t> Editor::gutter_fold_at(
    std::span<layout::Visible const> shown, float left, gui::Pos2 pointer) const
{
    return first_match(shown, left, [&](Placed const& p) -> std::optional<std::size_t> {
        // A callout folds from its own chevron, never from the gutter.
        if (fold_of(p.line, false) && near_toggle(pointer, gutter_toggle(p)))
            return p.line;
        return std::nullopt;
    });
}

bool pointer_on_menu(gui::context::Context& ctx, std::uint64_t editor, Pos2 pointer)
{
    for (std::string_view menu : { "slash-menu", "link-menu" }) {
        // An entry is missing until a menu has stored its rectangle, and then that menu is
        // skipped.
        std::optional<Rect> const drawn = gui::memory_of(ctx).get_copy<Rect>(menu_id(editor, menu));
        if (drawn && drawn->contains(pointer))
            return true;
    }
    return false;
}

} // namespace wendle_editor
