// The drawing under the pointer and the keyboard: tool keys and commands,
// the gestures of the ten tools, clicks, hit testing and erasing. Each
// operation takes one snapshot before it changes anything and gives it back
// when it turned out to change nothing, so undo never steps over a no-op.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ranges>

#include "gui/interact.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/drawing/view.hpp"

namespace wendle_editor::drawing {

using wendle_core::excalidraw::Kind;
using wendle_core::excalidraw::Point;

namespace {

    // Screen points a click may miss a thin element or a handle by.
    constexpr float REACH = 6.0f;
    // In screen points, since begin compares it with handle positions on the screen. A handle
    // stays as easy to catch at any zoom.
    constexpr float HANDLE_REACH = 8.0f;
    // Drawing units the pointer moves before a free-hand stroke takes a point.
    constexpr float FREEHAND_STEP = 1.5f;
    // Drawing units, added to both axes so that a copy does not cover its original: one at (40,
    // 25) is copied to (50, 35).
    constexpr float DUPLICATE_OFFSET = 10.0f;
    // Drawing units. A shape that stop finds smaller than this is taken for a slip of the pointer
    // and removed again.
    constexpr float LEAST_SHAPE = 2.0f;

    using gui::input::Key;

    // Several keys may name the same tool. keys walks the whole table for each plain key press,
    // one made without a command modifier.
    struct ToolKey {
        Key key;
        Tool tool;
    };
    // In the order they are tested: with several pressed, the last wins.
    constexpr ToolKey TOOL_KEYS[] = {
        { Key::V, Tool::Select },
        { Key::Num1, Tool::Select },
        { Key::H, Tool::Hand },
        { Key::R, Tool::Rectangle },
        { Key::Num2, Tool::Rectangle },
        { Key::D, Tool::Diamond },
        { Key::Num3, Tool::Diamond },
        { Key::O, Tool::Ellipse },
        { Key::Num4, Tool::Ellipse },
        { Key::A, Tool::Arrow },
        { Key::Num5, Tool::Arrow },
        { Key::L, Tool::Line },
        { Key::Num6, Tool::Line },
        { Key::P, Tool::Draw },
        { Key::Num7, Tool::Draw },
        { Key::T, Tool::Text },
        { Key::Num8, Tool::Text },
        { Key::E, Tool::Eraser },
        { Key::Num0, Tool::Eraser },
    };

    // The kind of element a drag with this tool creates. Select, Hand, Text and Eraser give
    // nothing, and begin relies on that to pass them by. Text elements are placed by a click
    // instead, through place_text.
    std::optional<Kind::Tag> kind_of(Tool tool)
    {
        switch (tool) {
        case Tool::Rectangle:
            return Kind::Rectangle;
        case Tool::Diamond:
            return Kind::Diamond;
        case Tool::Ellipse:
            return Kind::Ellipse;
        case Tool::Arrow:
            return Kind::Arrow;
        case Tool::Line:
            return Kind::Line;
        case Tool::Draw:
            return Kind::Freedraw;
        default:
            return std::nullopt;
        }
    }

    bool is_command(gui::Modifiers const& m)
    {
        // Linux sets both for a Ctrl press; either one is the command key here.
        return m.command || m.ctrl || m.mac_cmd;
    }

    // Rotates p about a centre by an angle in radians. With the centre at (0, 0) and a quarter
    // turn, (1, 0) becomes (0, 1). Passing the negated angle undoes an element's own turn.
    Pos2 turned(Pos2 p, Pos2 about, float angle)
    {
        // Most useful for unturned elements: the point comes back exactly, without rounding from
        // the sine and cosine.
        if (angle == 0.0f)
            return p;
        float const c = std::cos(angle);
        float const s = std::sin(angle);
        Vec2 const d = p - about;
        return about + Vec2 { d.x * c - d.y * s, d.x * s + d.y * c };
    }

    // Distance from p to the nearest point of the segment, not of the endless line through it. For
    // a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3 before clamping and 1 after, so the
    // distance is taken to b and is 5.
    float to_segment(Pos2 p, Pos2 a, Pos2 b)
    {
        Vec2 const ab = b - a;
        float const length = ab.length_sq();
        // A segment of no length would divide by zero. With t at 0 the distance is simply the one
        // to a.
        float t = length > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        return (p - (a + ab * t)).length();
    }

    // Tests a point in drawing units. Instead of turning the element, it turns the point back by
    // the element's angle about the middle of its bounds, so the rest can work with unturned
    // geometry.
    bool hits(Element const& element, Pos2 at, float tolerance)
    {
        // Lines, arrows and strokes are hit along their path, not anywhere in their bounds, so a
        // click inside the bend of a curve reaches what lies there.
        if (element.kind.is_linear() && !element.points.empty()) {
            wendle_core::excalidraw::Box const box = element.bounds();
            Pos2 const centre { (box[0] + box[2]) / 2.0f, (box[1] + box[3]) / 2.0f };
            Pos2 const p = turned(at, centre, -element.angle);
            // The allowance grows with the stroke: a width of 2 and a tolerance of 6 accept a
            // point up to 8 units from the path.
            float const reach = element.stroke_width + tolerance;
            // Points are stored relative to the element's x and y, so they are shifted before
            // being compared with the pointer.
            auto const absolute = [&](Point q) { return Pos2 { element.x + q.x, element.y + q.y }; };
            // A single point has no segment for the loop below to test, so a lone dot is measured
            // by its plain distance.
            if (element.points.size() == 1)
                return (p - absolute(element.points.front())).length() <= reach;
            for (std::size_t i = 1; i < element.points.size(); ++i) {
                if (to_segment(p, absolute(element.points[i - 1]), absolute(element.points[i])) <= reach)
                    return true;
            }
            return false;
        }
        // Other kinds count as hit anywhere in their box, widened by the tolerance on each side.
        // The inside counts whether or not it is filled, and a diamond or an ellipse is hit at the
        // corners of its box too.
        wendle_core::excalidraw::Box const box = element.bounds();
        Pos2 const centre { (box[0] + box[2]) / 2.0f, (box[1] + box[3]) / 2.0f };
        Pos2 const p = turned(at, centre, -element.angle);
        return p.x >= box[0] - tolerance && p.x <= box[2] + tolerance && p.y >= box[1] - tolerance
            && p.y <= box[3] + tolerance;
    }

    // A text is a label when its container id names another element in the list. The comparison is
    // by address, so element has to be a reference into elements, not a copy, or a text naming
    // itself would pass.
    bool is_label(std::span<Element const> elements, Element const& element)
    {
        if (element.kind.tag() != Kind::Text || !element.container_id)
            return false;
        return std::ranges::any_of(
            elements, [&](Element const& other) { return &other != &element && other.id == *element.container_id; });
    }

    // Whether the element's id, or its container's, is listed.
    bool listed_with_labels(std::vector<std::string> const& ids, Element const& element)
    {
        return std::ranges::find(ids, element.id) != ids.end()
            || (element.container_id && std::ranges::find(ids, *element.container_id) != ids.end());
    }

} // namespace

// Milliseconds since the Unix epoch by the system clock, used to stamp changed elements. A clock
// set before 1970 gives 0, as a negative count would wrap to a huge number in the unsigned type.
std::uint64_t now_millis()
{
    auto const since = std::chrono::system_clock::now().time_since_epoch();
    auto const millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

// Finds the element a point reaches, with the tolerance in drawing units. Callers divide REACH by
// the zoom, so at zoom 2 the 6 screen points become 3 units and the reach on the screen stays the
// same.
std::optional<std::size_t> DrawingView::hit(std::span<Element const> elements, Pos2 at, float tolerance)
{
    // Goes from the last element to the first, so that where several overlap the later one wins.
    // The test before the decrement keeps the unsigned index from running below zero.
    for (std::size_t i = elements.size(); i-- > 0;) {
        Element const& element = elements[i];
        if (element.is_deleted || element.locked || !hits(element, at, tolerance))
            continue;
        // A text inside a container stands for the container: its index is returned, so that
        // clicking the label selects, moves or erases the whole. If the container is gone or
        // deleted, the text is hit as itself.
        if (element.kind.tag() == Kind::Text && element.container_id) {
            auto const container = std::ranges::find(elements, *element.container_id, &Element::id);
            if (container != elements.end() && !container->is_deleted) {
                // A label on a locked container ends the search with nothing, rather than letting
                // the click fall through to an element underneath.
                if (container->locked)
                    return std::nullopt;
                return static_cast<std::size_t>(container - elements.begin());
            }
        }
        return i;
    }
    return std::nullopt;
}

// Marks whatever lies at the point as deleted, along with texts bound to it. It takes no snapshot
// and reports no change: the caller does both, so that one sweep of the eraser is a single undo
// step.
void DrawingView::erase(Pos2 at, float tolerance)
{
    std::optional<std::size_t> const index = hit(drawing.elements, at, tolerance);
    if (!index)
        return;
    std::string const id = drawing.elements[*index].id;
    std::uint64_t const now = now_millis();
    for (Element& element : drawing.elements) {
        if (element.id == id || element.container_id == id) {
            // Elements are marked, not taken out of the list, so the indices of the others do not
            // shift.
            element.is_deleted = true;
            element.touched(now);
        }
    }
    // An erased element must not stay selected, or later commands would still act on its id.
    std::erase(selected, id);
}

void DrawingView::select_all()
{
    // Labels are left out because moving, deleting and copying a container already take its label
    // along.
    selected.clear();
    for (Element const& element : drawing.elements) {
        if (!element.is_deleted && !is_label(drawing.elements, element))
            selected.push_back(element.id);
    }
}

void DrawingView::delete_selected()
{
    // Returning before the snapshot keeps an empty selection from adding an undo step and clearing
    // redo.
    if (selected.empty())
        return;
    remember();
    std::uint64_t const now = now_millis();
    for (Element& element : drawing.elements) {
        // Matches a selected element and also a text whose container is selected, so no label
        // outlives its shape.
        if (listed_with_labels(selected, element)) {
            element.is_deleted = true;
            element.touched(now);
        }
    }
    selected.clear();
    ++revision;
}

// Copies the selected elements with their labels, appends the copies and selects them in place of
// the originals. Repeating the command therefore copies the copies, each time a step further off.
void DrawingView::duplicate()
{
    if (selected.empty())
        return;
    remember();
    // The originals are gathered into their own list first, since appending to the drawing while
    // walking it could move its storage.
    std::vector<Element> originals;
    for (Element const& element : drawing.elements) {
        if (!element.is_deleted && listed_with_labels(selected, element))
            originals.push_back(element);
    }
    std::vector<Element> copies = wendle_core::excalidraw::copied(originals);
    selected.clear();
    for (Element& copy : copies) {
        copy.x += DUPLICATE_OFFSET;
        copy.y += DUPLICATE_OFFSET;
        // A label is recognised by finding its container among the copies, and is not selected on
        // its own. A text copied without its container is selected, as nothing else would stand
        // for it.
        bool const label = copy.kind.tag() == Kind::Text && copy.container_id
            && std::ranges::any_of(copies, [&](Element const& other) { return other.id == *copy.container_id; });
        if (!label)
            selected.push_back(copy.id);
    }
    // This moves the copies out, so it has to come after the loop above, which still searches them
    // by id.
    for (Element& copy : copies)
        drawing.elements.push_back(std::move(copy));
    ++revision;
}

// Runs the frame's key presses in the order they came. While a text is being written, or the view
// lacks the focus, the keys are left alone, so typing an "r" does not pick the rectangle tool.
void DrawingView::keys(gui::ui::Ui& ui, DrawingOutput& out)
{
    gui::Context& ctx = ui.ctx();
    if (writing || !gui::has_focus(ctx, m_id))
        return;
    // Its keys are read together, each of a frame's shortcuts acting.
    gui::leaves_by_keys(ctx, m_id, true);
    std::span<gui::Event const> const events = ctx.input().events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Releases, events of other types and presses another widget has already consumed are
        // skipped.
        auto const* key = std::get_if<gui::input::KeyEvent>(&events[i]);
        if (!key || !key->pressed || gui::event_consumed(ctx, i))
            continue;
        gui::Modifiers const& m = key->modifiers;
        if (is_command(m)) {
            // Shift has to be tested before the plain Z branch, which would otherwise take the
            // press and undo instead of redo.
            if (key->key == Key::Z && m.shift) {
                out.changed |= redo_last();
            } else if (key->key == Key::Z) {
                out.changed |= undo_last();
            } else if (key->key == Key::Y) {
                out.changed |= redo_last();
            } else if (key->key == Key::A) {
                // Selecting is no change to the drawing, so out.changed is left as it was.
                select_all();
            } else if (key->key == Key::D && !selected.empty()) {
                duplicate();
                out.changed = true;
            }
            // Without this, a command would go on to the tool keys: Ctrl+A would also pick the
            // arrow and Ctrl+D the diamond.
            continue;
        }
        for (ToolKey const& tool_key : TOOL_KEYS) {
            if (tool_key.key == key->key)
                tool = tool_key.tool;
        }
        if (key->key == Key::Escape) {
            tool = Tool::Select;
            selected.clear();
        }
        if ((key->key == Key::Delete || key->key == Key::Backspace) && !selected.empty()) {
            delete_selected();
            out.changed = true;
        }
    }
}

// Turns the start of a drag into a gesture, which drag then follows and stop finishes. Panning is
// tried first, so that the middle button or the space bar moves the view under any tool. If
// nothing fits, as with the text tool, no gesture is set.
void DrawingView::begin(gui::ui::Ui& ui, Rect const& rect)
{
    gui::InputState const& in = ui.ctx().input();
    if (in.button_down(gui::PointerButton::Middle) || tool == Tool::Hand || in.key_down(Key::Space)) {
        // Keeps the pan as it was at the press, so that drag can work from the total distance
        // moved.
        if (in.pointer.latest_pos)
            gesture = gesture::Pan { *in.pointer.latest_pos, pan };
        return;
    }
    // By the time a drag is recognised the pointer may have moved on, so the place of the press
    // decides what was grabbed. The latest position serves only when there is none.
    std::optional<Pos2> const screen = in.pointer.press_origin ? in.pointer.press_origin : in.pointer.latest_pos;
    if (!screen)
        return;
    Pos2 const at = to_drawing(rect.min, *screen);
    bool const shift = in.modifiers.shift;
    if (tool == Tool::Select) {
        // Handles are tried before the elements, since they lie at the edge of the frame, where
        // another element may be hit. They apply to a single selected element that is not linear.
        if (selected.size() == 1) {
            auto const it = std::ranges::find(drawing.elements, selected.front(), &Element::id);
            if (it != drawing.elements.end() && !it->kind.is_linear()) {
                // The frame is in screen points, with rect.min + pan being where the drawing's
                // origin falls on the screen. That is why the handles are compared with the raw
                // screen position, not with at.
                Rect const frame = handle_frame(*it, rect.min + pan, zoom);
                for (std::uint8_t handle = 0; handle < 8; ++handle) {
                    if ((handle_point(frame, handle) - *screen).length() < HANDLE_REACH) {
                        remember();
                        // The gesture holds a full copy of the element, from which drag works out
                        // every new size.
                        gesture
                            = gesture::Resize { *it, static_cast<std::size_t>(it - drawing.elements.begin()), handle };
                        return;
                    }
                }
            }
        }
        if (std::optional<std::size_t> const index = hit(drawing.elements, at, REACH / zoom)) {
            std::string const& id = drawing.elements[*index].id;
            // Pressing an element that is already selected leaves the selection alone, so a group
            // can be dragged by any of its members. Pressing another one selects it alone, or adds
            // it when shift is held.
            if (std::ranges::find(selected, id) == selected.end()) {
                if (!shift)
                    selected.clear();
                selected.push_back(id);
            }
            // The snapshot comes before any movement. If the elements end up where they began,
            // stop drops it again.
            remember();
            // The starting position of each selected element is noted with its index. drag adds
            // the whole distance to these, so rounding does not pile up from frame to frame.
            gesture::Move move { {}, at };
            for (std::string const& chosen : selected) {
                auto const it = std::ranges::find(drawing.elements, chosen, &Element::id);
                if (it != drawing.elements.end())
                    move.origins.push_back({ static_cast<std::size_t>(it - drawing.elements.begin()), it->x, it->y });
            }
            gesture = std::move(move);
            return;
        }
        if (!shift)
            selected.clear();
        // A press on empty canvas starts a selection box. It changes only the selection, so it
        // takes no snapshot.
        gesture = gesture::Marquee { at };
        return;
    }
    if (std::optional<Kind::Tag> const kind = kind_of(tool)) {
        remember();
        // The new element starts with no size at the press and is added at once, so it is painted
        // while it grows. stop removes it if it stays too small.
        Element element = styled(Element::create(*kind, at.x, at.y, 0.0f, 0.0f));
        if (*kind == Kind::Arrow || *kind == Kind::Line)
            element.points = { Point {}, Point {} };
        if (*kind == Kind::Freedraw)
            element.points = { Point {} };
        if (*kind == Kind::Arrow)
            element.end_arrowhead = "arrow";
        drawing.elements.push_back(std::move(element));
        selected.clear();
        // The gestures refer to the element by index, not by pointer, because the vector may move
        // its storage when it grows.
        std::size_t const index = drawing.elements.size() - 1;
        if (*kind == Kind::Freedraw)
            gesture = gesture::Freehand { index, at };
        else
            gesture = gesture::Create { index, at };
        return;
    }
    if (tool == Tool::Eraser) {
        remember();
        gesture = gesture::Erase {};
        // Erases at the press too, since drag looks only at the latest position and could miss
        // what lay under the start.
        erase(at, REACH / zoom);
    }
}

// Applies the current pointer position to the running gesture, which the caller has checked to be
// set. A marquee has no branch here, as stop reads its far corner when the drag ends.
void DrawingView::drag(gui::ui::Ui& ui, Rect const& rect)
{
    gui::InputState const& in = ui.ctx().input();
    std::optional<Pos2> const screen = in.pointer.latest_pos;
    if (!screen)
        return;
    Pos2 const at = to_drawing(rect.min, *screen);
    std::vector<Element>& elements = drawing.elements;
    std::visit(
        [&](auto& g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, gesture::Create>) {
                if (g.index >= elements.size())
                    return;
                Element& element = elements[g.index];
                Vec2 d = at - g.start;
                if (element.kind.is_linear()) {
                    // The element's x and y stay at the press and the far end is stored relative
                    // to them, so it may be negative. From (100, 100) to (70, 140) gives the
                    // points (0, 0) and (-30, 40), with a width of 30 and a height of 40.
                    element.points = { Point {}, Point { d.x, d.y } };
                    element.width = std::abs(d.x);
                    element.height = std::abs(d.y);
                    return;
                }
                // Shift makes both sides as long as the longer one, each keeping its direction. A
                // drag of (30, -12) from (100, 100) becomes (30, -30), a square with its top left
                // corner at (100, 70).
                if (in.modifiers.shift) {
                    float const side = std::max(std::abs(d.x), std::abs(d.y));
                    d = { std::copysign(side, d.x), std::copysign(side, d.y) };
                }
                element.x = std::min(g.start.x, g.start.x + d.x);
                element.y = std::min(g.start.y, g.start.y + d.y);
                element.width = std::abs(d.x);
                element.height = std::abs(d.y);
            } else if constexpr (std::is_same_v<G, gesture::Freehand>) {
                if (g.index >= elements.size())
                    return;
                Element& element = elements[g.index];
                Point const p { at.x - element.x, at.y - element.y };
                // Points closer than the step are skipped to keep the stroke short. The empty case
                // has to add one: back() needs a point, and so does minmax below.
                if (element.points.empty()
                    || std::hypot(p.x - element.points.back().x, p.y - element.points.back().y) > FREEHAND_STEP)
                    element.points.push_back(p);
                auto const [lo_x, hi_x] = std::ranges::minmax(element.points | std::views::transform(&Point::x));
                auto const [lo_y, hi_y] = std::ranges::minmax(element.points | std::views::transform(&Point::y));
                element.width = hi_x - lo_x;
                element.height = hi_y - lo_y;
            } else if constexpr (std::is_same_v<G, gesture::Move>) {
                Vec2 const d = at - g.start;
                for (gesture::Origin const& origin : g.origins) {
                    if (origin.index < elements.size()) {
                        elements[origin.index].x = origin.x + d.x;
                        elements[origin.index].y = origin.y + d.y;
                    }
                }
                // Only the chosen elements were moved, so the texts bound to them are placed again
                // here.
                drawing.place_labels();
            } else if constexpr (std::is_same_v<G, gesture::Resize>) {
                if (g.index >= elements.size())
                    return;
                // Works from the box as it was at the press, so the edges that are not dragged
                // stay exactly in place.
                wendle_core::excalidraw::Box const box = g.before.bounds();
                Pos2 a { box[0], box[1] };
                Pos2 b { box[2], box[3] };
                std::uint8_t const h = g.handle;
                // Handles count round the frame from the top left corner: even numbers are corners
                // and move two edges, odd numbers are sides and move one. Handle 0 sets left and
                // top, handle 3 only the right.
                if (h == 0 || h == 6 || h == 7)
                    a.x = at.x;
                if (h == 0 || h == 1 || h == 2)
                    a.y = at.y;
                if (h == 2 || h == 3 || h == 4)
                    b.x = at.x;
                if (h == 4 || h == 5 || h == 6)
                    b.y = at.y;
                Element& element = elements[g.index];
                // An edge may be dragged past the opposite one. With a box from 0 to 50, taking
                // the right edge to -20 gives x = -20 and a width of 20. The floor of 1 keeps a
                // side from vanishing.
                element.x = std::min(a.x, b.x);
                element.y = std::min(a.y, b.y);
                element.width = std::max(std::abs(b.x - a.x), 1.0f);
                element.height = std::max(std::abs(b.y - a.y), 1.0f);
                if (element.kind.tag() == Kind::Text) {
                    float const before = std::max(box[3] - box[1], 1.0f);
                    // Text scales its font with its height: one 20 high at size 16, pulled to 40,
                    // gets size 32. The size comes from the copy in the gesture, or it would
                    // compound each frame.
                    element.font_size = std::clamp(element.height * g.before.font_size / before, 4.0f, 400.0f);
                }
                drawing.place_labels();
            } else if constexpr (std::is_same_v<G, gesture::Pan>) {
                // Uses screen positions, because at itself depends on the pan being changed here.
                pan = g.pan + (*screen - g.from);
            } else if constexpr (std::is_same_v<G, gesture::Erase>) {
                erase(at, REACH / zoom);
            }
        },
        *gesture);
}

// Ends the gesture and settles its snapshot: kept and reported if the drawing changed, dropped if
// a move, an erasing or a new shape came to nothing.
void DrawingView::stop(gui::ui::Ui& ui, Rect const& rect, DrawingOutput& out)
{
    // Cleared first, so that each return below leaves no gesture behind. There may be none, for
    // instance when an undo in the middle of the drag reset it.
    std::optional<Gesture> const done = std::exchange(gesture, std::nullopt);
    if (!done)
        return;
    std::vector<Element>& elements = drawing.elements;
    std::uint64_t const now = now_millis();
    if (auto const* move = std::get_if<gesture::Move>(&*done)) {
        // Elements put back exactly where they started count as not moved. Their time stamps are
        // untouched so far, so dropping the snapshot leaves no trace.
        bool const stayed = std::ranges::all_of(move->origins, [&](gesture::Origin const& o) {
            return o.index >= elements.size() || (elements[o.index].x == o.x && elements[o.index].y == o.y);
        });
        if (stayed) {
            drop_snapshot();
            return;
        }
        for (gesture::Origin const& origin : move->origins) {
            if (origin.index < elements.size())
                elements[origin.index].touched(now);
        }
        changed(out);
        return;
    }
    if (auto const* resize = std::get_if<gesture::Resize>(&*done)) {
        if (resize->index < elements.size())
            elements[resize->index].touched(now);
        changed(out);
        return;
    }
    if (auto const* marquee = std::get_if<gesture::Marquee>(&*done)) {
        std::optional<Pos2> const screen = ui.ctx().input().pointer.latest_pos;
        if (!screen)
            return;
        // Only elements lying wholly inside the box are taken. They are added to the selection,
        // which begin has already emptied unless shift was held.
        Rect const area = Rect::from_two_pos(marquee->start, to_drawing(rect.min, *screen));
        for (Element const& element : elements) {
            if (element.is_deleted || is_label(elements, element)
                || std::ranges::find(selected, element.id) != selected.end())
                continue;
            wendle_core::excalidraw::Box const box = element.bounds();
            if (box[0] >= area.min.x && box[1] >= area.min.y && box[2] <= area.max.x && box[3] <= area.max.y)
                selected.push_back(element.id);
        }
        return;
    }
    if (std::holds_alternative<gesture::Erase>(*done)) {
        // The sweep may have met nothing, which comparing the drawing with its snapshot tells.
        if (same_as_snapshot())
            drop_snapshot();
        else
            changed(out);
        return;
    }
    std::optional<std::size_t> index;
    if (auto const* create = std::get_if<gesture::Create>(&*done))
        index = create->index;
    else if (auto const* freehand = std::get_if<gesture::Freehand>(&*done))
        index = freehand->index;
    if (!index || *index >= elements.size())
        return;
    Element& element = elements[*index];
    bool too_small = false;
    // Lines and arrows are judged by their length from end to end, so 1 by 1 (about 1.4) is
    // dropped. Other shapes go only if both sides are short, so 1 by 40 stays. A free-hand stroke
    // is kept whatever its size, as a dot may be meant.
    if (element.kind.tag() == Kind::Arrow || element.kind.tag() == Kind::Line)
        too_small = element.points.size() < 2 || std::hypot(element.width, element.height) < LEAST_SHAPE;
    else if (element.kind.tag() != Kind::Freedraw)
        too_small = element.width < LEAST_SHAPE && element.height < LEAST_SHAPE;
    if (too_small) {
        // Taken out altogether rather than marked deleted, which brings the list back to how the
        // snapshot has it.
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(*index));
        drop_snapshot();
        return;
    }
    element.touched(now);
    selected = { element.id };
    changed(out);
    // After a shape the view returns to selecting, so it can be adjusted at once. The free-hand
    // tool stays, since a sketch takes many strokes.
    if (tool != Tool::Draw)
        tool = Tool::Select;
}

// Handles a press that did not become a drag. The tools that draw shapes do nothing here, because
// a shape needs a drag to give it a size.
void DrawingView::click(gui::ui::Ui& ui, Rect const& rect, DrawingOutput& out)
{
    std::optional<Pos2> const screen = ui.ctx().input().pointer.latest_pos;
    if (!screen)
        return;
    Pos2 const at = to_drawing(rect.min, *screen);
    switch (tool) {
    case Tool::Eraser:
        // The snapshot has to be taken before it is known whether anything is hit, so it is
        // dropped again after a miss.
        remember();
        erase(at, REACH / zoom);
        if (same_as_snapshot())
            drop_snapshot();
        else
            changed(out);
        return;
    case Tool::Text:
        place_text(ui, at, out);
        return;
    case Tool::Select: {
        bool const shift = ui.ctx().input().modifiers.shift;
        std::optional<std::size_t> const index = hit(drawing.elements, at, REACH / zoom);
        if (!index) {
            // A shift click that misses keeps the selection, so a slip does not lose a group being
            // gathered.
            if (!shift)
                selected.clear();
            return;
        }
        std::string const& id = drawing.elements[*index].id;
        if (!shift) {
            selected = { id };
            return;
        }
        // With shift a click toggles: a selected element leaves the selection, another joins it.
        if (auto it = std::ranges::find(selected, id); it != selected.end())
            selected.erase(it);
        else
            selected.push_back(id);
        return;
    }
    default:
        return;
    }
}

// Opens a text for writing: the one clicked, or the label of the clicked shape. A shape without a
// label opens nothing.
void DrawingView::double_click(gui::ui::Ui& ui, Rect const& rect, DrawingOutput& out)
{
    std::optional<Pos2> const screen = ui.ctx().input().pointer.latest_pos;
    if (!screen)
        return;
    std::optional<std::size_t> const index = hit(drawing.elements, to_drawing(rect.min, *screen), REACH / zoom);
    if (!index)
        return;
    Element const& element = drawing.elements[*index];
    if (element.kind.tag() == Kind::Text) {
        open_text(ui, *index, out);
        return;
    }
    // hit reports a label as its container, so the label has to be looked up from the container's
    // id.
    std::string const id = element.id;
    for (std::size_t i = 0; i < drawing.elements.size(); ++i) {
        Element const& label = drawing.elements[i];
        if (!label.is_deleted && label.kind.tag() == Kind::Text && label.container_id == id) {
            open_text(ui, i, out);
            return;
        }
    }
}

void DrawingView::cursor(gui::ui::Ui& ui, Rect const& rect, gui::Response const& response)
{
    // A running gesture keeps its cursor even when the pointer has left the canvas.
    if (!response.hovered && !gesture)
        return;
    gui::Context& ctx = ui.ctx();
    using gui::output::CursorIcon;
    // Checked before the tool, because the space bar or the middle button can pan under any of
    // them.
    if (gesture && std::holds_alternative<gesture::Pan>(*gesture)) {
        ctx.set_cursor_icon(CursorIcon::Grabbing);
        return;
    }
    switch (tool) {
    case Tool::Select: {
        std::optional<Pos2> const screen = ctx.input().pointer.latest_pos;
        bool const over = screen && hit(drawing.elements, to_drawing(rect.min, *screen), REACH / zoom).has_value();
        ctx.set_cursor_icon(over ? CursorIcon::Move : CursorIcon::Default);
        return;
    }
    case Tool::Hand:
        ctx.set_cursor_icon(CursorIcon::Grab);
        return;
    case Tool::Text:
        ctx.set_cursor_icon(CursorIcon::Text);
        return;
    default:
        ctx.set_cursor_icon(CursorIcon::Crosshair);
        return;
    }
}

} // namespace wendle_editor::drawing
