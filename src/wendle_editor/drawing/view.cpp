// The drawing view's frame and its history: one frame runs the camera, the
// keys, the pointer and then the painting; undo keeps whole-drawing JSON
// snapshots, so any change, a script's included, steps back the same way.

#include "wendle_editor/drawing/view.hpp"

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::drawing {

namespace {

    // Room kept round the content when the camera is fitted to it.
    constexpr float FIT_MARGIN = 160.0f;
    // The limits hold for zooming by hand. fit shares the lower one but stops at 1.
    constexpr float LEAST_ZOOM = 0.1f;
    constexpr float MOST_ZOOM = 8.0f;

    // Adds up the lengths of the JSON texts alone, not the memory the strings have reserved.
    std::size_t history_bytes(std::vector<std::string> const& kept)
    {
        std::size_t total = 0;
        for (std::string const& snapshot : kept)
            total += snapshot.size();
        return total;
    }

} // namespace

DrawingView::DrawingView(Drawing shown, gui::Id id)
    : drawing(std::move(shown))
    , style(Style::defaults())
    , m_id(id)
{
}

// Call this before changing the drawing, as it stores the current state. It first limits the
// number of steps, then their total size, dropping the oldest, and clears redo, whose states no
// longer follow from the new change.
void DrawingView::remember()
{
    undo.push_back(drawing.to_json());
    if (undo.size() > HISTORY_STEPS)
        undo.erase(undo.begin(), undo.end() - static_cast<std::ptrdiff_t>(HISTORY_STEPS));
    std::size_t bytes = history_bytes(undo);
    std::size_t drop = 0;
    // The newest snapshot is kept even if it is over the limit alone. If the limit were 100, sizes
    // of 40, 50 and 30 would drop the first and stop at 80.
    while (bytes > HISTORY_BYTES && drop + 1 < undo.size())
        bytes -= undo[drop++].size();
    undo.erase(undo.begin(), undo.begin() + static_cast<std::ptrdiff_t>(drop));
    redo.clear();
}

bool DrawingView::undo_last()
{
    return step_back(undo, redo);
}

bool DrawingView::redo_last()
{
    return step_back(redo, undo);
}

// Undo and redo are the same step with the stacks swapped: the newest state of one is restored and
// the current one goes onto the other. It returns false when there is nothing to restore.
bool DrawingView::step_back(std::vector<std::string>& from, std::vector<std::string>& to)
{
    if (from.empty())
        return false;
    std::string snapshot = std::move(from.back());
    from.pop_back();
    // Parsed before anything is replaced, so a snapshot that cannot be read leaves the drawing and
    // the other stack as they are.
    auto parsed = Drawing::parse(snapshot);
    if (!parsed)
        return false;
    // Neither the limit nor emptying applies here: redo keeps what is left.
    to.push_back(drawing.to_json());
    drawing = std::move(*parsed);
    // The ids and indices held here belong to the drawing just replaced and may name nothing in
    // the restored one.
    selected.clear();
    gesture.reset();
    ++revision;
    return true;
}

// Swaps in a changed drawing as one undoable step. The gesture is ended because its indices refer
// to the old list.
void DrawingView::edit(Drawing changed)
{
    remember();
    drawing = std::move(changed);
    gesture.reset();
    ++revision;
}

// Swaps in another drawing without an undo step. The element being written is carried over if the
// new drawing lacks it, so the open text field keeps its element.
void DrawingView::replace(Drawing fresh)
{
    std::optional<Element> typed;
    if (writing) {
        // Copied by value, since find points into the list that the next assignment replaces.
        if (Element const* element = find(writing->id))
            typed = *element;
    }
    drawing = std::move(fresh);
    if (typed && !find(typed->id))
        drawing.elements.push_back(std::move(*typed));
    selected.clear();
    gesture.reset();
}

// Takes the ids in the order given, leaving out unknown, deleted and repeated ones. The span must
// not look into selected itself, which is emptied before it is read.
void DrawingView::set_selected(std::span<std::string const> ids)
{
    selected.clear();
    for (std::string const& id : ids) {
        Element const* element = find(id);
        if (element && !element->is_deleted && std::ranges::find(selected, id) == selected.end())
            selected.push_back(id);
    }
}

// The field for writing text has its own id under the view's, and focus there counts as focus in
// the view.
bool DrawingView::has_focus(gui::context::Context& ctx) const
{
    return gui::has_focus(ctx, m_id) || gui::has_focus(ctx, gui::id::child(m_id, "writing"));
}

void DrawingView::focus(gui::context::Context& ctx) const
{
    gui::request_focus(ctx, m_id);
}

Element DrawingView::styled(Element element) const
{
    element.stroke_color = style.stroke;
    element.background_color = style.background;
    element.fill_style = style.fill;
    element.stroke_width = style.width;
    element.stroke_style = style.stroke_style;
    element.roughness = style.roughness;
    element.opacity = style.opacity;
    element.font_size = style.font_size;
    // Not taken from the style: rectangles start rounded and the other kinds do not.
    element.rounded = element.kind.tag() == wendle_core::excalidraw::Kind::Rectangle;
    return element;
}

// Input is handled before painting, so the frame shows its own changes. Within the input, the
// camera comes first, as the later steps convert positions with it, and the keys come before the
// pointer, so a tool just picked serves a drag starting in the same frame.
DrawingOutput DrawingView::show_with(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts, DrawingExtras const& extras)
{
    gui::Context& ctx = ui.ctx();
    gui::ui::Ui area = ui.child(rect);
    area.set_clip_rect(ui.clip_rect().intersect(rect));
    DrawingOutput out;
    m_text_family = fonts.family(false, 400.0f).family;

    dock(rect);
    // The drawing is shown in the canvas beside the panel's column, moved
    // out from under it: all it shows is in the canvas and takes the pointer.
    Rect const canvas = canvas_rect(rect);
    if (!fitted)
        fit(rect);
    // The origin for converting between screen and drawing. It is the full rect, moved sideways
    // when docked, while canvas only bounds what is shown and clicked. Passing canvas instead
    // would shift every position.
    Rect const sheet_at = rect.translate({ docked ? shifted : 0.0f, 0.0f });
    gui::Response const response
        = gui::interact(ctx, area.clip_rect().intersect(canvas), m_id, gui::Sense::click_and_drag());
    gui::describe(response, gui::accessibility::Role::Group, std::nullopt, "Drawing");
    gui::ui::Ui sheet = area.child(canvas);
    sheet.set_clip_rect(area.clip_rect().intersect(canvas));
    zoom_and_scroll(sheet, sheet_at, response);
    if ((response.clicked() && !response.fake_click) || response.drag_started())
        focus(ctx);
    keys(area, out);
    if (response.drag_started())
        begin(sheet, sheet_at);
    // Runs after begin and before stop, so the first and the last pointer position of a drag both
    // count.
    if (gesture && response.dragged())
        drag(sheet, sheet_at);
    if (response.drag_stopped())
        stop(sheet, sheet_at, out);
    if (response.clicked() && !response.fake_click)
        click(sheet, sheet_at, out);
    if (response.double_clicked() && !response.fake_click)
        double_click(sheet, sheet_at, out);
    cursor(sheet, sheet_at, response);

    paint_background(sheet, canvas, theme);
    paint_elements(sheet, sheet_at, theme, fonts);
    paint_selection(sheet, sheet_at, theme);
    paint_marquee(sheet, sheet_at, theme);
    text_field(sheet, sheet_at, fonts, theme.is_dark, out);
    // The hint in the middle of the canvas, under anything laid over it.
    paint_hint(area, canvas, theme, fonts);
    paint_dock(area, rect, canvas, theme);
    toolbar(area, rect, theme, fonts, extras, out);
    panel(area, rect, theme, fonts, out);
    if (std::optional<std::size_t> const chosen = stamps(area, rect, theme, fonts, extras.stamps)) {
        stamp(extras.stamps[*chosen]);
        out.changed = true;
    }
    // Asks for another frame, so a gesture goes on being followed.
    if (gesture)
        ctx.request_repaint();
    return out;
}

// Shows the whole content, centred, without enlarging it beyond 1. For a rect of 960 by 660 and
// content 1600 by 500, the ratios are 0.5 and 1, so the zoom is 0.5.
void DrawingView::fit(Rect const& rect)
{
    fitted = true;
    std::optional<wendle_core::excalidraw::Box> const box = drawing.bounds();
    Vec2 const half = rect.size() * 0.5f;
    // With nothing to show, or bounds that are not finite, the drawing's origin goes to the middle
    // at zoom 1.
    if (!box || !std::ranges::all_of(*box, [](float v) { return std::isfinite(v); })) {
        zoom = 1.0f;
        pan = half;
        return;
    }
    float const w = (*box)[2] - (*box)[0];
    float const h = (*box)[3] - (*box)[1];
    float const fit_w = (rect.width() - FIT_MARGIN) / std::max(w, 1.0f);
    float const fit_h = (rect.height() - FIT_MARGIN) / std::max(h, 1.0f);
    // A rect smaller than the margin gives a negative ratio, which the lower limit catches.
    zoom = std::clamp(std::min(fit_w, fit_h), LEAST_ZOOM, 1.0f);
    Vec2 const centre { ((*box)[0] + (*box)[2]) / 2.0f, ((*box)[1] + (*box)[3]) / 2.0f };
    pan = half - centre * zoom;
}

void DrawingView::zoom_and_scroll(gui::ui::Ui& ui, Rect const& rect, gui::Response const& response)
{
    if (!response.contains_pointer)
        return;
    gui::InputState const& in = ui.ctx().input();
    float const factor = in.zoom_delta;
    if (factor != 1.0f) {
        std::optional<Pos2> const at = in.pointer.latest_pos;
        if (!at || !std::isfinite(factor) || !(factor > 0.0f))
            return;
        float const old = zoom;
        float const fresh = std::clamp(old * factor, LEAST_ZOOM, MOST_ZOOM);
        Vec2 const p = *at - rect.min;
        // Keeps the drawing point under the pointer in place. With p = (300, 200), pan (100, 100)
        // and zoom going from 1 to 2, pan becomes (-100, 0). The ratio uses the clamped zoom, so
        // at a limit nothing drifts.
        pan = p - (p - pan) * (fresh / old);
        zoom = fresh;
        return;
    }
    pan += in.smooth_scroll_delta;
    // The toolkit drags with the primary button alone: the middle button
    // pans here, as a drag with it would.
    if (!gesture && in.button_down(gui::PointerButton::Middle))
        pan += in.pointer.delta;
}

void DrawingView::changed(DrawingOutput& out)
{
    ++revision;
    out.changed = true;
}

// Takes back the latest remember. It is right only while no other snapshot has been taken since.
void DrawingView::drop_snapshot()
{
    if (!undo.empty())
        undo.pop_back();
}

// Compares the JSON texts, so it sees whatever to_json writes and nothing else.
bool DrawingView::same_as_snapshot() const
{
    return !undo.empty() && drawing.to_json() == undo.back();
}

// Finds deleted elements too, so callers check that themselves. The pointer holds only until the
// list grows or is replaced.
Element* DrawingView::find(std::string_view id)
{
    auto it = std::ranges::find(drawing.elements, id, &Element::id);
    return it == drawing.elements.end() ? nullptr : &*it;
}

Element const* DrawingView::find(std::string_view id) const
{
    auto it = std::ranges::find(drawing.elements, id, &Element::id);
    return it == drawing.elements.end() ? nullptr : &*it;
}

} // namespace wendle_editor::drawing
