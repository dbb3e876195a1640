// Opens a window showing the interaction side of the toolkit: two overlapping
// layers at half opacity, a scaled layer, a control with keyboard focus and
// its ring, and one under the pointer; takes a screenshot and saves it.
//   gui_layers_scene OUT.png [--scale 2]
// Exits 77 (a skip for CTest) when there is no display, 2 on arguments it
// doesn't know, 1 when a control did not end up in the state the picture is
// meant to show.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/app.hpp"
#include "gui/area.hpp"
#include "gui/interact.hpp"
#include "gui/platform/sdl.hpp"
#include "gui/png.hpp"
#include "screenshot_tool.hpp"

namespace {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Response;
using gui::Sense;
using gui::Stroke;
using gui::StrokeKind;
using gui::Vec2;

constexpr Vec2 SCENE { 480.0f, 320.0f };

const Color32 INK = Color32::from_rgb(40, 44, 52);
const Color32 ACCENT = Color32::from_rgb(70, 110, 220);

Rect focused_rect()
{
    return Rect::from_min_size({ 40, 240 }, { 120, 40 });
}
Rect hovered_rect()
{
    return Rect::from_min_size({ 180, 240 }, { 120, 40 });
}
Rect plain_rect()
{
    return Rect::from_min_size({ 320, 240 }, { 120, 40 });
}

// A button drawn from its response: lighter and outlined under the pointer,
// with a ring outside its edge while it has keyboard focus.
Response button(gui::Context& ctx, gui::Painter& p, Rect rect, char const* name)
{
    Response r = gui::interact(ctx, rect, gui::make_id(ctx, name), Sense::click_only());
    float hover = gui::animate_bool(ctx, gui::id::child(r.id, "hover"), r.hovered, 0.0f);
    Color32 fill = r.hovered ? Color32::from_rgb(214, 226, 252) : Color32::from_rgb(228, 228, 232);
    Stroke edge { 1.0f, r.hovered ? ACCENT : Color32::from_gray(190) };
    p.rect(rect, CornerRadius::same(8), fill, edge);
    if (hover > 0.0f)
        p.circle_filled(rect.center(), 5.0f, ACCENT); // a dot marks the hovered one
    else
        p.circle_filled(rect.center(), 5.0f, Color32::from_gray(160));
    if (r.has_focus)
        p.rect_stroke(rect.expand(2.0f), CornerRadius::same(10), Stroke { 2.5f, ACCENT }, StrokeKind::Outside);
    return r;
}

class Scene : public gui::App {
public:
    Scene(std::string out, std::size_t expected_w, std::size_t expected_h)
        : m_out(std::move(out))
        , m_expected { expected_w, expected_h }
    {
    }

    int status = 1;

    std::array<float, 4> clear_color() const override { return { 0.96f, 0.95f, 0.93f, 1.0f }; }

    // The pointer rests on the middle button, as if the user had moved there.
    void raw_input_hook(gui::Context&, gui::input::RawInput& raw) override
    {
        raw.events.push_back(gui::input::PointerMovedEvent { hovered_rect().center() });
    }

    void update(gui::Context& ctx) override
    {
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        paint(ctx);
        ++m_frames;
        if (m_frames == 1)
            gui::request_focus(ctx, gui::make_id(ctx, "focused"));
        // Let a few frames pass so focus and hover have settled, then ask once.
        if (m_frames == 4 && m_ready)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        if (m_frames == 4 && !m_ready) {
            std::fprintf(stderr, "the focused or hovered control is not in its state\n");
            ctx.send_viewport_cmd(gui::output::command::Close {});
        }
        if (m_frames < 50)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    void paint(gui::Context& ctx)
    {
        gui::Painter bg = ctx.layer_painter(gui::LayerId::background());
        // A panel with stripes, so the translucent layers show what is beneath.
        Rect panel = Rect::from_min_size({ 20, 20 }, { 440, 200 });
        bg.rect(panel, CornerRadius::same(12), Color32::WHITE, Stroke { 1.0f, Color32::from_gray(210) });
        for (int i = 0; i < 8; ++i) {
            float y = 40.0f + 22.0f * static_cast<float>(i);
            bg.hline(36, 444, y, Stroke { 1.0f, Color32::from_gray(225) });
        }
        gui::interact(ctx, panel, gui::make_id(ctx, "panel"), Sense::click_only());

        // Two overlapping cards on their own layers, each at half opacity.
        struct Card {
            char const* id;
            Pos2 pos;
            Color32 color;
        } cards[] = {
            { "red card", { 40, 40 }, Color32::from_rgb(220, 60, 50) },
            { "blue card", { 130, 95 }, Color32::from_rgb(40, 90, 220) },
        };
        for (Card const& card : cards) {
            gui::Area area(gui::id::make(card.id));
            area.order(gui::Order::Foreground).fixed_pos(card.pos).size({ 170, 105 });
            auto shown = area.show(ctx, [&](gui::Painter& p, Rect r) {
                p.rect(r, CornerRadius::same(10), card.color, Stroke { 2.0f, INK });
                p.circle_filled(r.min + Vec2(24, 24), 10, Color32::WHITE);
            });
            gui::set_layer_opacity(ctx, shown.layer, 0.5f);
        }

        // A card shown one and a half times its size, grown about its centre.
        gui::Area zoomed(gui::id::make("zoomed card"));
        zoomed.order(gui::Order::Foreground).fixed_pos({ 340, 70 }).size({ 80, 60 });
        auto z = zoomed.show(ctx, [&](gui::Painter& p, Rect r) {
            p.rect(r, CornerRadius::same(8), Color32::from_rgb(60, 160, 110), Stroke { 1.0f, INK });
            p.rect_filled(Rect::from_min_size(r.min + Vec2(10, 10), { 60, 8 }), CornerRadius::same(4), Color32::WHITE);
            p.rect_filled(Rect::from_min_size(r.min + Vec2(10, 24), { 40, 8 }), CornerRadius::same(4), Color32::WHITE);
            p.circle_stroke(r.min + Vec2(62, 44), 8, Stroke { 1.5f, Color32::WHITE });
        });
        gui::set_layer_transform(ctx, z.layer, gui::TSTransform::scale_about(z.rect.center(), 1.5f));

        // Controls: one with keyboard focus, one under the pointer, one plain.
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        Response focused = button(ctx, p, focused_rect(), "focused");
        Response hovered = button(ctx, p, hovered_rect(), "hovered");
        Response plain = button(ctx, p, plain_rect(), "plain");
        m_ready = focused.has_focus && !focused.hovered && hovered.hovered && !hovered.has_focus && !plain.hovered
            && !plain.has_focus;
    }

    std::string m_out;
    std::array<std::size_t, 2> m_expected;
    int m_frames = 0;
    bool m_ready = false;
};

} // namespace

int main(int argc, char** argv)
{
    auto arguments = gui_tools::parse_arguments(argc, argv, "usage: gui_layers_scene OUT.png [--scale N]");
    if (!arguments)
        return gui_tools::USAGE;
    float const scale = arguments->scale;
    Scene app(arguments->out, static_cast<std::size_t>(SCENE.x * scale), static_cast<std::size_t>(SCENE.y * scale));
    return gui_tools::run_in_window("gui layers", SCENE, scale, app);
}
