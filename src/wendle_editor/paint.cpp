/*
 * Draws one laid-out line of a note, or a block inside it, with its top left corner at a position
 * the caller gives. `paint_line` works from the back forward: widget, boxes behind inline code,
 * glyphs, formulas, side text, then a picture or PDF block. It leaves embeds and columns to
 * `paint_embed` and `paint_column_dividers`, which a caller must call itself. Embeds and columns
 * call back into `paint_line` for the lines they hold, so painting recurses as deep as the layout
 * nests. The functions keep no state between calls: measures come from the layout structs and
 * colours mostly from the theme.
 */
#include "wendle_editor/paint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace wendle_editor {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Stroke;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::theme::Theme;

namespace {

    // Indexed by a callout's kind number through `callout_look`, so the order of the entries
    // matters: moving one changes the look of existing kinds. The first entry also serves kinds
    // past the end. The colour is a pointer to a theme member, read at paint time, so the table
    // works with whichever theme is passed.
    constexpr std::array<CalloutLook, 13> CALLOUTS { {
        { "Note", Icon::Rename, &Theme::callout_note },
        { "Abstract", Icon::List, &Theme::callout_abstract },
        { "Info", Icon::Info, &Theme::callout_info },
        { "Todo", Icon::Check, &Theme::callout_todo },
        { "Tip", Icon::Bulb, &Theme::callout_tip },
        { "Success", Icon::Check, &Theme::callout_success },
        { "Question", Icon::Help, &Theme::callout_question },
        { "Warning", Icon::Alert, &Theme::callout_warning },
        { "Failure", Icon::Close, &Theme::callout_failure },
        { "Danger", Icon::Alert, &Theme::callout_danger },
        { "Bug", Icon::Alert, &Theme::callout_bug },
        { "Example", Icon::List, &Theme::callout_example },
        { "Quote", Icon::Quote, &Theme::callout_quote },
    } };

    /// Icons always get the same limits, so a pack's pictures and drawings
    /// keep one size everywhere in the note.
    void icon(gui::Painter& painter, Theme const& theme, Icon which, Pos2 centre, float half, Color32 colour)
    {
        // `half` is half the side: 7 gives a square of 14 points around `centre`.
        Rect const square = Rect::from_center_size(centre, Vec2::splat(2.0f * half));
        theme.icon_pack.paint_up_to(painter, which, square, colour, 18.0f, 20.0f);
    }

    /// A picture filling `r` untinted, with rounded corners.
    gui::shape::RectShape textured(Rect const& r, CornerRadius corners, gui::TextureId texture)
    {
        gui::shape::RectShape shape;
        shape.rect = r;
        shape.corner_radius = corners;
        shape.fill = Color32::WHITE;
        shape.brush = gui::shape::Brush { texture };
        return shape;
    }

    // Tells the line kinds for which `paint_line` leaves out the boxes behind inline code. Both
    // ends of the range count.
    bool code_block_kind(std::uint8_t kind)
    {
        return kind >= 5 && kind <= 7;
    }

    /// Lays out `text` in one row and paints it with its left edge at `x`,
    /// centred on `y`.
    void text_left_centre(gui::Painter& painter, std::string_view text, float size, Color32 colour, float x, float y)
    {
        auto galley = painter.ctx().layout_job(gui::LayoutJob::single_line(
            std::string(text), gui::FontId { size, gui::FontFamily::proportional() }, colour));
        // The row's height is known only after layout. At `y` 100 a row 16 high starts at 92. It
        // is read before the galley is moved away on the next line.
        float const h = galley->size().y;
        painter.galley({ x, y - h / 2.0f }, std::move(galley), colour);
    }

    // One line in the middle of `rect`: what a picture not drawn says in
    // its place.
    void text_centred(gui::Painter& painter, std::string_view text, float size, Color32 colour, Rect const& rect)
    {
        auto galley = painter.ctx().layout_job(gui::LayoutJob::single_line(
            std::string(text), gui::FontId { size, gui::FontFamily::proportional() }, colour));
        Vec2 const half = galley->size() * 0.5f;
        painter.galley(rect.center() - half, std::move(galley), colour);
    }

    // Takes two positions: `origin` is the line's corner, and `t` is the same corner lowered by
    // the line's `shift_y`. Marks that go with the text use `t`, table rows use `origin`. Each
    // kind returns from its own branch.
    void paint_widget(gui::Painter& painter, layout::Widget const& widget, Theme const& theme,
        layout::LineLayout const& line, std::optional<bool> fold, Pos2 origin, Vec2 t)
    {
        if (auto const* f = std::get_if<layout::widget::Fold>(&widget)) {
            // `fold` has three states: true draws the right chevron, false the down chevron, and
            // none draws no arrow, as for lines inside columns and embeds.
            if (fold)
                icon(painter, theme, *fold ? Icon::ChevronRight : Icon::ChevronDown, f->center + t, 7.0f,
                    theme.text_faint);
            return;
        }
        if (auto const* b = std::get_if<layout::widget::Bullet>(&widget)) {
            painter.circle_filled(b->center + t, 2.6f, theme.text_muted);
            return;
        }
        if (auto const* task = std::get_if<layout::widget::Task>(&widget)) {
            wendle_ui::widgets::paint_checkbox(
                painter, theme, task->rect.translate(t), theme.text_faint, task->checked ? 1.0f : 0.0f);
            return;
        }
        if (auto const* c = std::get_if<layout::widget::Callout>(&widget)) {
            CalloutLook const& look = callout_look(c->kind);
            Color32 const colour = theme.*look.colour;
            Pos2 const centre = c->icon + t;
            icon(painter, theme, look.icon, centre, 8.0f, colour);
            // The title is sized from the line's own row height, so it grows with the note's text:
            // a row 20 high gives size 16.4. It starts 16 points right of the icon's centre and
            // shares its middle height.
            if (c->title)
                text_left_centre(painter, look.title, line.row_height * 0.82f, colour, centre.x + 16.0f, centre.y);
            if (fold && c->foldable)
                icon(painter, theme, *fold ? Icon::ChevronRight : Icon::ChevronDown, c->chevron + t, 7.0f, colour);
            return;
        }
        // What is left has to be a table row. `std::get` throws on another alternative, so a new
        // kind of widget needs its own branch above this line.
        auto const& row = std::get<layout::widget::TableRow>(widget);
        // The first and last edges are read below as the table's left and right sides, so an empty
        // list must not get past here.
        if (!row.edges || row.edges->empty())
            return;
        // Rows sit at the line's origin, not shifted with the text: the grid
        // lines of neighbouring rows must meet.
        float const x0 = origin.x + row.edges->front();
        float const x1 = origin.x + row.edges->back();
        float const y = origin.y;
        float const yb = y + row.row_height;
        Stroke const thin { 1.0f, theme.border };
        // Only a header draws a line along its top; other rows rely on the bottom line of the row
        // above. Its fill goes down first so that the grid lines stay visible over it.
        if (row.header) {
            painter.rect_filled(Rect { { x0, y }, { x1, yb } }, CornerRadius { 6.0f, 6.0f, 0.0f, 0.0f }, theme.code_bg);
            painter.line_segment({ x0, y + 0.5f }, { x1, y + 0.5f }, thin);
        }
        // The half point puts a line one point wide between whole coordinates: an edge at 40 is
        // drawn from 40 to 41 when the origin is whole.
        for (float edge : *row.edges)
            painter.line_segment({ origin.x + edge + 0.5f, y }, { origin.x + edge + 0.5f, yb }, thin);
        painter.line_segment({ x0, yb - 0.5f }, { x1, yb - 0.5f }, Stroke { row.header ? 1.5f : 1.0f, theme.border });
    }

    /// The ascent and height of a font, in points, as the text layout places
    /// its glyphs.
    struct FontExtent {
        /// The font's id in the galley's sections, which outlive the extent.
        gui::FontId const* font = nullptr;
        float ascent = 0.0f;
        float height = 0.0f;
    };

    // Measures the font in pixels and converts back to points. At 2 pixels per point, a size of 14
    // is looked up as 28, and an ascent of 26 pixels becomes 13 points. The result points at
    // `format.font_id`, so `format` must outlive it.
    FontExtent extent_of(gui::fonts::Fonts& fonts, gui::TextFormat const& format)
    {
        FontExtent e { &format.font_id };
        float const ppp = fonts.pixels_per_point();
        // The face is the one that would draw a capital M; its ascent stands for the whole font. A
        // negative index means no face was found, and the ascent is then estimated as 0.8 of the
        // size, 11.2 for size 14.
        int const which = fonts.face_for(format.font_id.family, U'M', -1);
        if (which >= 0) {
            gui::fonts::Fonts::Style const style { format.font_id.size * ppp, format.weight, format.optical_size,
                format.italic };
            e.ascent = fonts.metrics(fonts.face(format.font_id.family, which), style).first / ppp;
        } else {
            e.ascent = format.font_id.size * 0.8f;
        }
        e.height = fonts.row_height(format.font_id);
        return e;
    }

    /// The boxes behind inline code: one per run of code glyphs of one fill
    /// in a row, so code that wraps gets a box on each row.
    void paint_code_boxes(gui::Painter& painter, layout::LineLayout const& line, Theme const& theme, Vec2 t)
    {
        gui::Galley const& text = *line.text;
        auto const& sections = text.job.sections;
        // Most of the work below goes character by character, so a line with no monospace section
        // leaves before any of it.
        bool const any_code = std::any_of(sections.begin(), sections.end(), [](gui::galley::LayoutSection const& s) {
            return s.format.font_id.family.kind == gui::galley::FamilyKind::Monospace;
        });
        if (!any_code)
            return;
        // Looks up a fill by the index of the section, not by its text. The first matching entry
        // wins, and a section without one gets the theme's code background.
        auto fill_of = [&](std::size_t section) {
            for (auto const& [colour, index] : line.code_fills) {
                if (index == section)
                    return colour;
            }
            return theme.code_bg;
        };
        // A line's code comes in a few fonts at most: their measures are kept
        // on the stack, and any past the room measured each time.
        std::array<FontExtent, 4> extents;
        std::size_t known = 0;
        FontExtent other;
        auto extent = [&](gui::TextFormat const& format) -> FontExtent const& {
            for (std::size_t i = 0; i < known; ++i) {
                if (*extents[i].font == format.font_id)
                    return extents[i];
            }
            // Once the array is full, further fonts share `other`, which the next such call
            // overwrites. A returned reference is therefore good only until the next call, which
            // is enough for the loop below as it uses each one at once.
            FontExtent& slot = known < extents.size() ? extents[known++] : other;
            slot = extent_of(painter.ctx().fonts(), format);
            return slot;
        };
        auto paint = [&](Rect const& box, Color32 fill) {
            // Grows the box past the glyphs by 2.5 points at the sides and 1 above and below:
            // glyphs from 10 to 18 get a box from 7.5 to 20.5.
            Rect const r { box.min + t - Vec2 { 2.5f, 1.0f }, box.max + t + Vec2 { 2.5f, 1.0f } };
            painter.rect_filled(r, CornerRadius::same(4.0f), fill);
        };
        // Only the rows near the clip are walked: a long line wraps into
        // thousands, and boxes outside the clip would be culled unpainted.
        // A row's height either side covers a code font reaching past it.
        Rect const clip = painter.clip_rect();
        auto const above
            = [&](gui::galley::Row const& row) { return row.rect.max.y + row.rect.height() + t.y < clip.min.y; };
        // The binary search needs the rows in order from top to bottom. With the clip's top at
        // 100, a row 20 high ending at 70 is skipped, since 70 + 20 is still above it, while one
        // ending at 85 is kept.
        auto const first = std::partition_point(text.rows.begin(), text.rows.end(), above);
        std::size_t section = 0;
        if (first != text.rows.end()) {
            std::size_t const byte = text.byte_from_char_index(first->char_begin);
            // Finds the section holding the first kept row's first byte without walking the text
            // before it. With sections ending at 4 and 9, byte 4 belongs to the second, because an
            // end is exclusive. This relies on sections being in text order.
            section
                = static_cast<std::size_t>(std::partition_point(sections.begin(), sections.end(),
                                               [&](gui::galley::LayoutSection const& s) { return s.byte_end <= byte; })
                    - sections.begin());
        }
        for (auto it = first; it != text.rows.end(); ++it) {
            gui::galley::Row const& row = *it;
            // The mirror of `above`: rows are ordered, so the first one a full row height below
            // the clip ends the walk.
            if (row.rect.min.y - row.rect.height() + t.y > clip.max.y)
                break;
            // The box being grown, while `open`.
            Rect box;
            Color32 box_fill;
            bool open = false;
            for (std::uint32_t i = row.char_begin; i < row.char_end; ++i) {
                std::size_t const byte = text.byte_from_char_index(i);
                // `section` carries over from character to character, so the search normally just
                // steps forward. If it ran off the end or lies beyond this byte, it starts again
                // from the first section.
                if (section >= sections.size() || byte < sections[section].byte_begin)
                    section = 0;
                // Stops at the last section even when the byte lies past its end, so the index
                // stays valid whenever there is a section at all.
                while (section + 1 < sections.size() && byte >= sections[section].byte_end)
                    ++section;
                bool const code = section < sections.size()
                    && sections[section].format.font_id.family.kind == gui::galley::FamilyKind::Monospace;
                if (!code) {
                    if (open)
                        paint(box, box_fill);
                    open = false;
                    continue;
                }
                Color32 const fill = fill_of(section);
                FontExtent const& e = extent(sections[section].format);
                // `caret_x` is indexed from the row's start, not the line's. Character k lies
                // between entries k and k + 1, so a row needs one more entry than it has
                // characters.
                std::size_t const k = i - row.char_begin;
                float const left = row.caret_x[k];
                float const right = row.caret_x[k + 1];
                float const top = row.baseline - e.ascent;
                // The smaller x goes first because carets can run leftwards in right-to-left text;
                // the box would otherwise have a negative width. The height comes from the font's
                // extent, not the row, so a tall neighbour in the row does not stretch it.
                Rect const glyph { { std::min(left, right), top }, { std::max(left, right), top + e.height } };
                // A different fill ends the box even without a gap in the code, so two adjoining
                // runs of different colours get a box each.
                if (open && fill == box_fill) {
                    box = box.union_with(glyph);
                    continue;
                }
                if (open)
                    paint(box, box_fill);
                box = glyph;
                box_fill = fill;
                open = true;
            }
            // A run that reaches the row's end has no following character to close it. Painting it
            // here also keeps a box from spanning two rows.
            if (open)
                paint(box, box_fill);
        }
    }

    // Draws each formula's picture, if it has one, and a wavy line under those with an error. The
    // two are independent, so a formula can show its last picture and the error mark together, or
    // the mark alone.
    void paint_formulas(gui::Painter& painter, layout::LineLayout const& line, Theme const& theme, Vec2 t)
    {
        for (layout::Formula const& f : line.formulas) {
            Rect const r = f.rect.translate(t);
            if (f.texture)
                painter.image(*f.texture, r, Rect { { 0.0f, 0.0f }, { 1.0f, 1.0f } }, Color32::WHITE);
            if (f.error) {
                // A transparent danger colour also sets the stroke's width to zero.
                float const width = theme.danger.is_transparent() ? 0.0f : 1.2f;
                painter.line(
                    wendle_ui::widgets::wavy(r.min.x, r.max.x, r.max.y + 1.0f), Stroke { width, theme.danger });
            }
        }
    }

    bool leading_side_text(layout::LineLayout const& line)
    {
        // Compares only the low byte of the role, so whatever the higher bits hold does not affect
        // the side the text goes on.
        return (line.role & 0xFF) == static_cast<std::uint16_t>(wendle_core::markdown::RoleTag::AlignClose);
    }

    /// Whether the pointer is over this painter's layer, inside its clip and `r`.
    std::optional<Pos2> pointer_in(gui::Painter const& painter, Rect const& r)
    {
        gui::Context& ctx = painter.ctx();
        std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
        if (!pointer || !painter.clip_rect().contains(*pointer) || !r.contains(*pointer))
            return std::nullopt;
        // The clip test cannot tell that something lies on top, such as a popup over the note.
        // Asking which layer is at the pointer keeps hover effects from showing through it.
        if (gui::layer_at(ctx, *pointer) != painter.layer_id())
            return std::nullopt;
        return pointer;
    }

    // The block is one rounded frame with the page at its top and, when `page_bar` is set, a bar
    // filling the rest. The border comes after the page picture so that the picture does not cover
    // it.
    void paint_pdf(gui::Painter& painter, layout::PdfBlock const& pdf, Theme const& theme, float x, float y)
    {
        Rect const r = Rect::from_min_size({ x, y + pdf.offset_y }, { pdf.width, pdf.height });
        Rect const page = Rect::from_min_size(r.min, { pdf.width, pdf.page_height });
        painter.rect_filled(r, CornerRadius::same(6.0f), theme.code_bg);
        if (!pdf.texture) {
            if (pdf.label)
                text_left_centre(painter, *pdf.label, 13.0f, theme.text_faint, r.min.x + 14.0f, page.center().y);
        } else {
            // With a bar below, the page's lower corners stay square to meet it; without one the
            // picture rounds off like the frame.
            CornerRadius const corners
                = pdf.page_bar ? CornerRadius { 6.0f, 6.0f, 0.0f, 0.0f } : CornerRadius::same(6.0f);
            painter.add(textured(page, corners, *pdf.texture));
        }
        painter.rect_stroke(r, CornerRadius::same(6.0f), Stroke { 1.0f, theme.border });
        if (pdf.page_bar) {
            wendle_ui::widgets::PageBar const bar { .navigation = pdf.pages > 0,
                .pages = pdf.pages,
                .rect = Rect { { r.min.x, page.max.y }, r.max },
                .page = pdf.page };
            // Passing an unbounded rectangle leaves only the clip and layer tests, so the bar gets
            // the pointer even when it is elsewhere in the view and must test its own parts.
            std::optional<Pos2> const pointer = pointer_in(painter, Rect::everything());
            bar.paint(painter, theme, pointer);
        }
    }

    // Column rectangles are relative to `corner`, and lines are relative to their column, so the
    // two offsets add up.
    void paint_columns_of(gui::Painter& painter, layout::ColumnsBlock const& block, Theme const& theme, Pos2 corner)
    {
        paint_column_dividers(painter, block, theme, corner);
        float const g = column_margin(block);
        for (layout::Column const& column : block.columns) {
            Rect const r = column.rect.translate(corner - Pos2 {});
            // The clip reaches into the gap so that marks slightly outside a column are not cut
            // off, yet stops short of the divider. A gap of 24 gives a margin of 11, which leaves
            // one point on either side of the middle.
            gui::Painter inside = painter.with_clip_rect(r.expand(g));
            for (layout::Visible const& v : column.lines) {
                float const lx = r.min.x + v.layout.indent;
                float const ly = r.min.y + v.y + v.layout.top;
                paint_line(inside, v.layout, theme, std::nullopt, lx, ly);
                // `paint_line` does not draw embeds, so a line in a column needs this second call,
                // at the same position.
                paint_embed(inside, v.layout, theme, lx, ly);
            }
        }
    }

} // namespace

// Kinds outside the table get the first look, so a number read from the layout cannot index past
// its end.
CalloutLook const& callout_look(std::uint8_t kind)
{
    return CALLOUTS[kind < CALLOUTS.size() ? kind : 0];
}

// Scales alpha along with the colour channels, as premultiplied colours need: the result is the
// same colour, fainter. A channel of 200 at 0.18 becomes 36. Clamping before the cast keeps a
// factor above 1 from leaving the byte's range.
Color32 scaled(Color32 colour, float k)
{
    auto ch = [k](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::round(static_cast<float>(v) * k), 0.0f, 255.0f));
    };
    return Color32::from_rgba_premultiplied(ch(colour.r), ch(colour.g), ch(colour.b), ch(colour.a));
}

Color32 mixed(Color32 a, Color32 b, float t)
{
    auto ch = [t](std::uint8_t x, std::uint8_t y) {
        float const v = static_cast<float>(x) * (1.0f - t) + static_cast<float>(y) * t;
        return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
    };
    return Color32::from_rgba_premultiplied(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a));
}

// Shared by the painting of the picture and the placing of its enlarge button, so the two agree on
// where it is.
Rect picture_rect(layout::ImageBlock const& image, float x, float y)
{
    return Rect::from_min_size({ x + image.shift_x, y + image.offset_y }, image.size);
}

// Gives a 24-point square set 8 points in from the top right corner. A picture from (0, 0) to
// (100, 80) has it from (68, 8) to (92, 32). At the least size of 40 the button still has 8 points
// on each side; the negated test also turns away sizes that are not numbers.
std::optional<Rect> enlarge_button(Rect const& r)
{
    if (!(r.width() >= 40.0f && r.height() >= 40.0f))
        return std::nullopt;
    return Rect::from_min_size({ r.max.x - 32.0f, r.min.y + 8.0f }, Vec2::splat(24.0f));
}

void paint_line(gui::Painter& painter, layout::LineLayout const& line, Theme const& theme, std::optional<bool> fold,
    float x, float y)
{
    Pos2 const origin { x, y };
    // Only the text and what goes with it are lowered by `shift_y`; pictures, PDF blocks and table
    // rows are placed from the plain `y`.
    Vec2 const t { x, y + line.shift_y };
    if (line.widget)
        paint_widget(painter, *line.widget, theme, line, fold, origin, t);
    // Must come before the galley, or the boxes would cover the glyphs.
    if (line.text && !code_block_kind(line.kind))
        paint_code_boxes(painter, line, theme, t);
    if (line.text && !line.text->job.sections.empty())
        painter.galley(Pos2 {} + t, line.text, theme.text);
    paint_formulas(painter, line, theme, t);
    if (line.side_text) {
        // Leading side text ends where the line's text begins; otherwise it starts where that text
        // ends. With the text at 50 and 120 wide, side text 30 wide goes at 20 or at 170. A line
        // without text counts as zero wide.
        float const side_x
            = leading_side_text(line) ? t.x - line.side_text->size().x : t.x + (line.text ? line.text->size().x : 0.0f);
        painter.galley({ side_x, t.y }, line.side_text, theme.text_faint);
    }
    if (line.image) {
        paint_picture(painter, *line.image, theme.text_faint, theme.code_bg, x, y);
        Rect const r = picture_rect(*line.image, x, y);
        std::optional<Rect> const button = enlarge_button(r);
        if (line.image->enlarge && button) {
            // The button appears only while the pointer is over the visible part of the picture,
            // not just over the button itself.
            if (std::optional<Pos2> const pointer = pointer_in(painter, r))
                wendle_ui::widgets::EnlargeButton { *button }.paint(painter, theme, pointer);
        }
    }
    if (line.pdf)
        paint_pdf(painter, *line.pdf, theme, x, y);
}

// Without a texture it draws a filled frame with the label, if any, and returns, so the play mark
// never appears on a placeholder. `label` and `fill` are used just in that case.
void paint_picture(
    gui::Painter& painter, layout::ImageBlock const& image, Color32 label, Color32 fill, float x, float y)
{
    Rect const r = picture_rect(image, x, y);
    if (!image.texture) {
        painter.rect_filled(r, CornerRadius::same(6.0f), fill);
        if (image.label)
            text_centred(painter, *image.label, 13.0f, label, r);
        return;
    }
    painter.add(textured(r, CornerRadius::same(6.0f), *image.texture));
    if (!image.play)
        return;
    Pos2 const c = r.center();
    painter.rect_filled(Rect::from_center_size(c, { 64.0f, 44.0f }), CornerRadius::same(12.0f),
        Color32::from_rgba_premultiplied(0, 0, 0, 170));
    // The triangle reaches 8 points left of the centre and 13 right, since its weight lies towards
    // the flat side: its centroid falls one point from the middle of the badge.
    painter.add(gui::Shape::convex_polygon(
        { { c.x - 8.0f, c.y - 11.0f }, { c.x + 13.0f, c.y }, { c.x - 8.0f, c.y + 11.0f } }, Color32::WHITE, {}));
}

// Draws the card and its 36-point header, then exactly one kind of body: a message when the target
// is missing, else a picture, else the embedded lines. Does nothing for a line without an embed,
// so callers need not check.
void paint_embed(gui::Painter& painter, layout::LineLayout const& line, Theme const& theme, float x, float y)
{
    if (!line.embed)
        return;
    layout::EmbedBlock const& embed = *line.embed;
    Rect const c = Rect::from_min_size({ x, y + embed.offset_y }, { embed.width, embed.height });
    painter.rect_filled(c, CornerRadius::same(9.0f), theme.code_bg);
    painter.rect_stroke(c, CornerRadius::same(9.0f), Stroke { 1.0f, theme.border });

    float const hy = c.min.y + 18.0f;
    // An icon name that is not known falls back to the file icon.
    Icon const which = Icon::by_name(embed.icon).value_or(Icon::File);
    icon(painter, theme, which, { c.min.x + 22.0f, hy }, 7.0f, embed.missing ? theme.text_faint : theme.accent);
    if (embed.title)
        painter.galley({ c.min.x + 38.0f, hy - embed.title->size().y / 2.0f }, embed.title, theme.text_muted);
    icon(painter, theme, Icon::Reveal, { c.max.x - 22.0f, hy }, 7.0f, theme.text_faint);
    painter.line_segment(
        { c.min.x + 1.0f, c.min.y + 36.0f }, { c.max.x - 1.0f, c.min.y + 36.0f }, Stroke { 1.0f, theme.border });

    if (embed.missing) {
        std::string_view const message = embed.message ? std::string_view(*embed.message) : "Not found";
        text_left_centre(painter, message, 13.0f, theme.text_faint, c.min.x + 16.0f, c.min.y + 36.0f + 20.0f);
        return;
    }
    if (embed.image) {
        paint_picture(painter, *embed.image, theme.text_faint, theme.code_bg, c.min.x, c.min.y + 44.0f);
        return;
    }
    // The body's clip starts 8 points under the header line and ends 6 above the card's bottom, so
    // lines longer than the card are cut instead of running over its frame.
    Rect const body { { c.min.x, c.min.y + 44.0f }, { c.max.x, c.max.y - 6.0f } };
    gui::Painter inside = painter.with_clip_rect(body);
    for (layout::EmbedLine const& l : embed.lines) {
        float const lx = c.min.x + 16.0f + l.layout.indent;
        float const ly = c.min.y + 44.0f + l.y + l.layout.top;
        paint_line(inside, l.layout, theme, std::nullopt, lx, ly);
        // Columns are not part of `paint_line` either. Their corner is lowered by the block's own
        // offset from the line's top.
        if (l.layout.columns)
            paint_columns_of(inside, *l.layout.columns, theme, { lx, ly + l.layout.columns->offset_y });
    }
    if (!embed.faded)
        return;
    float const bottom = c.max.y - 6.0f;
    // Ten bands all end at the bottom but start lower each time, from 40 points above it to 4,
    // with strength rising from 0.018 to 0.18. They overlap, so the cover builds up downwards:
    // over an opaque background colour the last 4 points lie under all ten and are about 65
    // percent hidden.
    for (int i = 0; i < 10; ++i) {
        float const from = bottom - 40.0f * (1.0f - static_cast<float>(i) / 10.0f);
        painter.rect_filled(Rect { { c.min.x, from }, { c.max.x, bottom } }, {},
            scaled(theme.code_bg, 0.18f * static_cast<float>(i + 1) / 10.0f));
    }
}

// How far a column's clip may reach past its rectangle: half the gap less one point. The gap is
// measured between the first two columns and used for all. With fewer than two there is none to
// measure, and the fixed 23 equals what a gap of 48 would give.
float column_margin(layout::ColumnsBlock const& block)
{
    if (block.columns.size() < 2)
        return 23.0f;
    Rect const& a = block.columns[0].rect;
    Rect const& b = block.columns[1].rect;
    float const gap = block.stacked ? b.min.y - a.max.y : b.min.x - a.max.x;
    // Columns that touch or overlap would give a negative margin and shrink the clip into the
    // column, hence the floor of zero.
    return std::max(gap / 2.0f - 1.0f, 0.0f);
}

void paint_column_dividers(gui::Painter& painter, layout::ColumnsBlock const& block, Theme const& theme, Pos2 corner)
{
    Stroke const stroke { 1.0f, theme.border };
    Rect const whole = Rect::from_min_size(corner, { block.width, block.height });
    // Starting at 1 pairs each column with the one before it, so a single column or an empty block
    // draws no divider.
    for (std::size_t i = 1; i < block.columns.size(); ++i) {
        Rect const& prev = block.columns[i - 1].rect;
        Rect const& next = block.columns[i].rect;
        if (block.stacked) {
            float const at = corner.y + std::round((prev.max.y + next.min.y) / 2.0f) + 0.5f;
            painter.line_segment({ whole.min.x, at }, { whole.max.x, at }, stroke);
        } else {
            // Rounds the middle of the gap before adding the half point, so the line falls between
            // whole coordinates when `corner` is whole: sides at 100 and 124 give 112.5. It runs
            // the block's full height, even beside shorter columns.
            float const at = corner.x + std::round((prev.max.x + next.min.x) / 2.0f) + 0.5f;
            painter.line_segment({ at, whole.min.y }, { at, whole.max.y }, stroke);
        }
    }
}

} // namespace wendle_editor
