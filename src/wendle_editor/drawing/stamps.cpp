// Stamps: ready-made groups of elements that plugins' libraries offer,
// listed under their groups with a small picture each in a panel at the
// right of the drawing, and placed with one click as fresh copies in the
// middle of what the view shows.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/painter.hpp"
#include "gui/scroll.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::drawing {

namespace {

    // A row is the picture box of 64 with 6 above and below, and the picture keeps another 6
    // inside the box. The least list height of 80 has room for one such row.
    constexpr float STAMP_ROW = 76.0f;
    constexpr float STAMP_BOX = 64.0f;
    constexpr float STAMP_INNER = 52.0f;
    constexpr float LEAST_LIST = 80.0f;

    // The box round the elements that are not deleted; none for none.
    std::optional<wendle_core::excalidraw::Box> live_box(std::span<Element const> elements)
    {
        // Starts out empty instead of as a box of zeros, which would stretch every result to the
        // origin. The order is left, top, right, bottom.
        std::optional<wendle_core::excalidraw::Box> box;
        for (Element const& element : elements) {
            if (element.is_deleted)
                continue;
            wendle_core::excalidraw::Box const b = element.bounds();
            if (!box) {
                box = b;
                continue;
            }
            (*box)[0] = std::min((*box)[0], b[0]);
            (*box)[1] = std::min((*box)[1], b[1]);
            (*box)[2] = std::max((*box)[2], b[2]);
            (*box)[3] = std::max((*box)[3], b[3]);
        }
        return box;
    }

    std::string upper(std::string_view text)
    {
        std::string out(text);
        for (char& c : out) {
            // Only ASCII letters change. The bytes of longer UTF-8 characters lie outside this
            // range, so they stay whole: "Café" becomes "CAFé".
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return out;
    }

    // `stamp` is an index into the list of stamps; for a heading it is the first stamp of its
    // group. `top` counts from the top of the list, not of the screen, and `text` is set for
    // headings alone.
    struct Row {
        std::size_t stamp = 0;
        bool heading = false;
        float top = 0.0f;
        float height = 0.0f;
        wendle_ui::GalleyRef text;
    };

} // namespace

Rect stamps_rect(Rect const& view)
{
    // The card is 212 wide and starts 66 down, level with the style panel and below the toolbar.
    return Rect::from_min_max({ view.max.x - 224.0f, view.min.y + 66.0f }, { view.max.x - 12.0f, view.max.y - 12.0f });
}

void thumbnail(
    gui::Painter& painter, Stamp const& stamp, Rect const& box, bool dark, wendle_ui::fonts::FontSet const& fonts)
{
    std::optional<wendle_core::excalidraw::Box> const extent = live_box(stamp.elements);
    if (!extent)
        return;
    Rect const inner = box.shrink((STAMP_BOX - STAMP_INNER) / 2.0f);
    float const w = (*extent)[2] - (*extent)[0];
    float const h = (*extent)[3] - (*extent)[1];
    // Shrinks to fit but never enlarges: 520 by 260 gives 0.1, and 20 by 20 stays at 1. The floor
    // of 1 covers a flat line, whose height is 0.
    float const scale = std::min({ STAMP_INNER / std::max(w, 1.0f), STAMP_INNER / std::max(h, 1.0f), 1.0f });
    Pos2 const centre { ((*extent)[0] + (*extent)[2]) / 2.0f, ((*extent)[1] + (*extent)[3]) / 2.0f };
    // Chosen so that the middle of the extent, once scaled, lands on the middle of the box.
    Pos2 const origin = inner.center() - centre * scale;
    std::vector<wendle_core::excalidraw::Prim> prims;
    for (Element const& element : stamp.elements) {
        if (element.is_deleted)
            continue;
        // The one buffer serves each element in turn, and without clearing it the earlier elements
        // would be painted again.
        prims.clear();
        wendle_core::excalidraw::paint(element, prims);
        for (wendle_core::excalidraw::Prim const& prim : prims)
            paint_prim(painter, prim, dark, origin, scale, fonts);
    }
}

void DrawingView::stamp(Stamp const& chosen)
{
    std::vector<Element> copies = wendle_core::excalidraw::copied(chosen.elements);
    // Leaving before `remember()` means an empty stamp makes no undo step and keeps the selection
    // and tool. It also ensures that `box` holds a value below.
    if (copies.empty())
        return;
    std::optional<wendle_core::excalidraw::Box> box;
    for (Element const& copy : copies) {
        wendle_core::excalidraw::Box const b = copy.bounds();
        box = box ? wendle_core::excalidraw::Box { std::min((*box)[0], b[0]), std::min((*box)[1], b[1]),
            std::max((*box)[2], b[2]), std::max((*box)[3], b[3]) }
                  : b;
    }
    Pos2 const target = visible ? visible->center() : Pos2 { 0, 0 };
    // One shift for the whole group keeps its layout. A box from 0, 0 to 100, 50 has its middle at
    // 50, 25; for a target of 400, 300 each copy moves by 350, 275.
    Vec2 const d = target - Pos2 { ((*box)[0] + (*box)[2]) / 2.0f, ((*box)[1] + (*box)[3]) / 2.0f };
    for (Element& copy : copies) {
        copy.x += d.x;
        copy.y += d.y;
    }
    // Taken before the copies go in, so one undo removes the whole stamp.
    remember();
    selected.clear();
    for (Element const& copy : copies) {
        // A text whose container is among the copies is a label and isn't selected beside its
        // shape. A text whose container isn't among them is selected like other elements.
        bool const label = copy.kind.tag() == wendle_core::excalidraw::Kind::Text && copy.container_id
            && std::ranges::any_of(copies, [&](Element const& other) { return other.id == *copy.container_id; });
        if (!label)
            selected.push_back(copy.id);
    }
    // Comes after the selection is built, since moving a copy takes its id along.
    for (Element& copy : copies)
        drawing.elements.push_back(std::move(copy));
    tool = Tool::Select;
    ++revision;
}

std::optional<std::size_t> DrawingView::stamps(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts, std::span<Stamp const> all)
{
    // The height is worked out as in `stamps_rect`, so the offsets have to match. A view less than
    // 66 + 12 + 80 = 158 tall shows no panel even when it is open.
    if (!stamps_open || all.empty() || (rect.max.y - 12.0f) - (rect.min.y + 66.0f) < LEAST_LIST)
        return std::nullopt;
    Rect const area = stamps_rect(rect);
    gui::Painter painter = ui.painter();
    theme.paint_card(painter, area, 10, theme.raised, 1);
    gui::Context& ctx = ui.ctx();
    gui::Response const card
        = gui::interact(ctx, area, gui::id::child(m_id, "stamps-panel"), gui::Sense::click_and_drag());
    gui::describe(card, gui::accessibility::Role::List, std::nullopt, "Stamps");

    Rect const content = area.shrink(8.0f);
    float const width = content.width();
    // The rows, laid out before any is painted: headings where the group changes.
    std::vector<Row> rows;
    float y = 0.0f;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Only neighbours are compared, so the groups A, A, B, A give three headings; stamps of a
        // group must stand together to share one.
        if (i == 0 || all[i].group != all[i - 1].group) {
            wendle_ui::GalleyRef heading = wendle_ui::styled_paragraph(
                ui, fonts, upper(all[i].group), 11.0f, 600.0f, std::max(width - 8.0f, 1.0f), theme.text_faint);
            // Read before the galley is moved into the row below.
            float const height = heading->size().y + 10.0f;
            rows.push_back({ i, true, y, height, std::move(heading) });
            y += height;
        }
        rows.push_back({ i, false, y, STAMP_ROW, {} });
        y += STAMP_ROW;
    }
    float const total = y;

    std::optional<std::size_t> clicked;
    gui::ui::Ui holder = ui.child(content);
    holder.set_clip_rect(ui.clip_rect().intersect(content));
    gui::ScrollArea(gui::id::child(m_id, "stamps-scroll"))
        .vertical(true)
        .horizontal(false)
        .max_height(content.height())
        .auto_shrink(false, false)
        .show_viewport(holder, [&](gui::ui::Ui& list, Rect view) {
            // The cursor is read before the space is taken, as taking it moves the cursor on. The
            // full height is claimed so that the scroll range also covers the rows that are
            // skipped.
            Pos2 const top = list.cursor();
            (void)list.allocate_space({ width, total });
            gui::Painter inside = list.painter();
            gui::Id const base = gui::id::child(m_id, "stamp");
            for (Row const& row : rows) {
                // Only what shows is painted: thumbnails are made each frame.
                if (row.top + row.height < view.min.y || row.top > view.max.y)
                    continue;
                Rect const place = Rect::from_min_size(top + Vec2 { 0.0f, row.top }, { width, row.height });
                if (row.heading) {
                    inside.galley(place.min + Vec2 { 4.0f, 4.0f }, row.text, theme.text_faint);
                    continue;
                }
                Stamp const& shown = all[row.stamp];
                // The id uses the stamp's index rather than the row's, so headings don't shift it.
                gui::Response const response
                    = list.interact(place, gui::id::child(base, row.stamp), gui::Sense::click_only());
                gui::describe(response, gui::accessibility::Role::ListItem, std::nullopt, shown.name);
                if (response.hovered) {
                    inside.rect_filled(place, gui::CornerRadius::same(9.0f), theme.hover);
                    ctx.set_cursor_icon(gui::output::CursorIcon::PointingHand);
                }
                Rect const box = Rect::from_min_size(place.min + Vec2 { 6.0f, 6.0f }, { STAMP_BOX, STAMP_BOX });
                inside.rect_stroke(
                    box, gui::CornerRadius::same(6.0f), gui::Stroke { 1.0f, theme.border }, gui::StrokeKind::Inside);
                // Strokes can reach past an element's bounds; the clip keeps them inside the box.
                gui::Painter picture = inside.with_clip_rect(box);
                thumbnail(picture, shown, box, theme.is_dark, fonts);
                // The 86 is the 6 before the box, its 64, the 10 after it and 6 at the right,
                // which leaves 110 of the content's 196 for the name.
                wendle_ui::GalleyRef const name = wendle_ui::styled_paragraph(
                    ui, fonts, shown.name, 13.0f, 450.0f, std::max(width - 86.0f, 1.0f), theme.text);
                inside.galley({ box.max.x + 10.0f, place.center().y - name->size().y / 2.0f }, name, theme.text);
                if (response.clicked())
                    clicked = row.stamp;
            }
        });
    // An index into `all`, or nothing; the stamp isn't placed here, as that is the work of
    // `stamp`.
    return clicked;
}

} // namespace wendle_editor::drawing
