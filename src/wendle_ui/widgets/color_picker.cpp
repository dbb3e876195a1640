// The colour picker: a round swatch that opens a popover with a saturation
// and value square, a hue strip and a hex field. The colour being edited is
// kept as HSV, so the hue survives a trip through grey, and the caller hears
// of it only when the user commits.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/interact.hpp"
#include "gui/mesh.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/paint.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Stroke;
    using gui::Vec2;

    // Runs a colour edit from the click that opens it to the commit or cancel that ends it. The
    // swatch looks up an Hsv in the context's memory, and its presence there is what marks the
    // popover as open. While it is open, the square, the strip and the hex field all edit that one
    // Hsv in place, and it is written back at the end of the frame. The caller gets a colour in
    // the frame of the commit and nothing in the others.
    constexpr float BODY_WIDTH = 216.0f;
    constexpr float SQUARE_HEIGHT = 150.0f;
    constexpr float STRIP_HEIGHT = 14.0f;
    constexpr Color32 HANDLE_SHADOW = Color32::from_rgba_premultiplied(0, 0, 0, 70);

    // A pointer dragged past an edge is held at that edge, and a division by an empty rectangle,
    // which gives NaN or infinity, becomes 0.
    float fraction(float value)
    {
        return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    }

    // A ring of six 60-degree arcs in the callout colours: "no colour chosen yet".
    void paint_unset(gui::Painter& p, theme::Theme const& t, Pos2 centre, float radius)
    {
        Color32 const colors[] = { t.callout_danger, t.callout_warning, t.callout_question, t.callout_success,
            t.callout_info, t.callout_example };
        for (int k = 0; k < 6; ++k) {
            std::vector<Pos2> arc;
            for (int step = 0; step < 5; ++step) {
                // Five points 15 degrees apart: arc 1 runs from 60 to 120 degrees, and its last
                // point is the first of arc 2, so the ring has no gaps.
                float a = static_cast<float>(k * 60 + step * 15) * std::numbers::pi_v<float> / 180.0f;
                arc.push_back(centre + Vec2 { std::cos(a), std::sin(a) } * radius);
            }
            p.line(std::move(arc), Stroke { 3.0f, colors[k] });
        }
    }

    // Three discs, painted from the largest in, so the order matters. A radius of 7 gives a shadow
    // of 8, a white disc of 7 and the colour at 4.5, which leaves a white rim of 2.5.
    void paint_handle(gui::Painter& p, Pos2 at, float radius, Color32 color)
    {
        p.circle_filled(at, radius + 1.0f, HANDLE_SHADOW);
        p.circle_filled(at, radius, Color32::WHITE);
        p.circle_filled(at, radius - 2.5f, color);
    }

    // Approximates the square by a grid of 25 by 17 coloured vertices, with saturation growing to
    // the right and value falling downwards. The colours between the vertices come from the mesh.
    void paint_square(gui::Painter& p, Rect const& rect, float hue)
    {
        constexpr int COLUMNS = 24, ROWS = 16;
        gui::mesh::Mesh mesh;
        for (int i = 0; i <= ROWS; ++i)
            for (int j = 0; j <= COLUMNS; ++j) {
                float s = static_cast<float>(j) / COLUMNS, v = 1.0f - static_cast<float>(i) / ROWS;
                mesh.colored_vertex(
                    { rect.min.x + s * rect.width(), rect.min.y + (1.0f - v) * rect.height() }, to_rgb({ hue, s, v }));
            }
        for (std::uint32_t i = 0; i < ROWS; ++i)
            for (std::uint32_t j = 0; j < COLUMNS; ++j) {
                // Vertices are stored row by row, 25 to a row, so `b` lies directly below `a`.
                // Cell i = 1, j = 2 has a = 27 and b = 52, giving triangles 27, 28, 52 and 28, 53,
                // 52.
                std::uint32_t a = i * (COLUMNS + 1) + j, b = a + COLUMNS + 1;
                mesh.add_triangle(a, a + 1, b);
                mesh.add_triangle(a + 1, b + 1, b);
            }
        p.mesh(std::move(mesh));
    }

    void paint_strip(gui::Painter& p, Rect const& rect)
    {
        constexpr int BANDS = 36;
        gui::mesh::Mesh mesh;
        for (int i = 0; i <= BANDS; ++i) {
            float x = rect.min.x + static_cast<float>(i) / BANDS * rect.width();
            // The last edge has hue 1, which wraps to the red of hue 0, so the strip begins and
            // ends in the same colour.
            Color32 c = to_rgb({ static_cast<float>(i) / BANDS, 1.0f, 1.0f });
            mesh.colored_vertex({ x, rect.min.y }, c);
            mesh.colored_vertex({ x, rect.max.y }, c);
            if (i > 0) {
                // Each edge adds a top and a bottom vertex. At i = 1, n is 2: vertices 0 and 1 are
                // the previous edge, 2 and 3 this one. The first edge has nothing to join to.
                auto n = static_cast<std::uint32_t>(2 * i);
                mesh.add_triangle(n - 2, n - 1, n);
                mesh.add_triangle(n - 1, n + 1, n);
            }
        }
        p.mesh(std::move(mesh));
    }

} // namespace

// The square and the strip each take their input before they are painted, so their handles follow
// the pointer in the same frame. The hex field comes last, so a typed colour shows in the controls
// from the next frame.
void Kit::picker_body(gui::ui::Ui& ui, gui::Id id, Hsv& colour) const
{
    gui::Painter p = ui.painter();
    Rect square = ui.allocate_space({ BODY_WIDTH, SQUARE_HEIGHT });
    gui::Response sv = ui.interact(square, gui::id::child(id, "square"), gui::Sense::click_and_drag());
    if (sv.interact_pointer_pos) {
        Pos2 at = *sv.interact_pointer_pos;
        colour.s = fraction((at.x - square.min.x) / square.width());
        // Screen y grows downwards while value grows upwards: 30 below the top of the 150 high
        // square gives 1 - 0.2 = 0.8.
        colour.v = fraction(1.0f - (at.y - square.min.y) / square.height());
    }
    paint_square(p, square, colour.h);
    // Goes over the square in the popover's background colour, so it must follow the square and
    // precede the handle, which would otherwise lose its edge near a corner.
    round_corners(p, square, theme.raised, 8.0f);
    paint_handle(p, { square.min.x + colour.s * square.width(), square.min.y + (1.0f - colour.v) * square.height() },
        7.0f, to_rgb(colour));

    ui.add_space(12.0f);
    Rect strip = ui.allocate_space({ BODY_WIDTH, STRIP_HEIGHT });
    gui::Response hue = ui.interact(strip, gui::id::child(id, "hue"), gui::Sense::click_and_drag());
    if (hue.interact_pointer_pos)
        colour.h = fraction((hue.interact_pointer_pos->x - strip.min.x) / strip.width());
    paint_strip(p, strip);
    round_corners(p, strip, theme.raised, STRIP_HEIGHT / 2.0f);
    paint_handle(p, { strip.min.x + colour.h * strip.width(), strip.center().y }, 8.0f, to_rgb({ colour.h, 1, 1 }));

    ui.add_space(12.0f);
    Rect row = ui.allocate_space({ BODY_WIDTH, 30.0f });
    p.circle({ row.min.x + 15.0f, row.center().y }, 13.0f, to_rgb(colour), Stroke { 1.0f, theme.border });
    gui::ui::Ui field = ui.child({ { row.min.x + 38.0f, row.min.y }, row.max });
    // The colour is replaced only when the field returns a text that parses. Otherwise the Hsv is
    // left alone, since a trip through hex would round it and lose the hue of a grey.
    if (auto text = value_field(field, gui::id::child(id, "hex"), theme::hex_text(to_rgb(colour)), "#rrggbb"))
        if (auto parsed = theme::parse_color(*text))
            colour = to_hsv(*parsed);
}

std::optional<Color32> Kit::color_picker(gui::ui::Ui& ui, gui::Id id, std::optional<Color32> value, Pos2 centre) const
{
    gui::Context& ctx = ui.ctx();
    Rect swatch = Rect::from_center_size(centre, { 24, 24 });
    gui::Response r = Tip::tip(ui.interact(swatch, id, gui::Sense::click_only()), *this, "Custom color");
    // Under its row's name when its row offers one (the row's words its
    // description), else its tip's; with its colour.
    if (gui::accessibility::Node* node = gui::access_node(ctx, id)) {
        // Emptied so that the tip's words do not remain beside a name taken from the row; the
        // fallback below restores the label if the row gave none.
        node->label.clear();
        node->description.clear();
        named_by_row(r);
        node = gui::access_node(ctx, id);
        if (node->label.empty())
            node->label = "Custom color";
        if (value)
            node->value = theme::hex_text(*value);
    }
    gui::Id picking = gui::id::child(id, "picking");
    gui::Memory& memory = gui::memory_of(ctx);
    std::optional<Hsv> state = memory.get_copy<Hsv>(picking);

    std::optional<Color32> result;
    // Needs an open edit, as it reads `state` before clearing it. Closing on the colour the caller
    // already has reports nothing, but with no value given even the untouched starting colour is
    // reported.
    auto commit = [&] {
        Color32 chosen = to_rgb(*state);
        state.reset();
        if (!value || chosen != *value)
            result = chosen;
    };
    // The first click opens the edit at the current colour, or at the accent when there is none; a
    // click while it is open commits.
    if (r.clicked()) {
        if (state)
            commit();
        else
            state = to_hsv(value.value_or(theme.accent));
    }

    gui::Painter p = ui.painter();
    float radius = r.hovered ? 9.0f : 8.0f;
    if (!state) {
        if (value)
            p.circle_filled(centre, radius, *value);
        else
            paint_unset(p, theme, centre, radius - 1.5f);
    } else {
        p.circle_filled(centre, radius, to_rgb(*state));
        p.circle_stroke(centre, 11.5f, Stroke { 1.5f, theme.accent });
        Rect content = ctx.screen_rect();
        float lowest = content.min.x + 8.0f;
        Popover popover { .theme = theme, .id = gui::id::child(id, "popup") };
        // Centres the 240 wide popover (216 plus two margins of 12) under the swatch, 8 from the
        // window's edges. In a window 1000 wide with the swatch at 950, the left edge is held at
        // 752. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow.
        popover.pos
            = { std::clamp(centre.x - 120.0f, lowest, std::max(content.max.x - 248.0f, lowest)), swatch.max.y + 8.0f };
        popover.parent = ui.layer_id();
        popover.anchor = swatch;
        popover.width = BODY_WIDTH;
        popover.margin = 12;
        popover.radius = 12;
        // Its left edge is clamped above already; in a window narrower than
        // the popover it keeps its 8-point inset rather than sliding out left.
        popover.constrain = false;
        auto shown = popover.show(ctx, [&](gui::ui::Ui& body) { picker_body(body, id, *state); });
        // Escape is tested first, so it discards the edit even if a click outside is reported in
        // the same frame.
        if (shown.escaped)
            state.reset();
        else if (shown.clicked_outside)
            commit();
    }
    // `state` is a local copy, so the frame's edits last only if stored here. Removing the entry
    // is what keeps the popover closed in the next frame.
    if (state)
        memory.insert_temp<Hsv>(picking, *state);
    else
        memory.remove<Hsv>(picking);
    return result;
}

} // namespace wendle_ui::widgets
