#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace {

using gui::Color32;
using gui::Context;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Response;
using gui::Ui;
using gui::Vec2;
using gui::accessibility::Role;
using wendle_ui::icons::Icon;
using wendle_ui::theme::Theme;
using namespace gui_test;

Rect box(float x, float y, float w, float h)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

class Screen {
public:
    explicit Screen(bool access = false) { gui::set_accessibility(frames.ctx(), access); }
    Frames frames { { 600, 400 } };
    Theme theme = Theme::dark();

    gui::FullOutput const& run(std::function<void(Ui&)> const& body, std::vector<gui::input::Event> events = {},
        std::optional<double> time = std::nullopt)
    {
        return frames.run(
            std::move(events),
            [&](Context& ctx) {
                Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
                body(ui);
            },
            time);
    }
    Context& ctx() { return frames.ctx(); }
};

template<typename T> std::vector<T> shapes_of(gui::FullOutput const& out)
{
    std::vector<T> found;
    for (auto const& s : out.shapes)
        if (auto const* v = std::get_if<T>(&s.shape.value))
            found.push_back(*v);
    return found;
}

gui::accessibility::Node const& node(gui::FullOutput const& out, Id id)
{
    static gui::accessibility::Node const none;
    if (!out.accessibility)
        return none;
    auto const* n = out.accessibility->find({ id.value });
    return n ? *n : none;
}

// --- Accessible names.

TEST(RowNames, TheFirstControlDescribedInTheAreaTakesTheRowsName)
{
    Screen s(true);
    Id bare = gui::id::make("bare"), labelled = gui::id::make("labelled"), detailed = gui::id::make("detailed"),
       combo = gui::id::make("combo"), same = gui::id::make("same"), first = gui::id::make("first"),
       second = gui::id::make("second"), nowhere = gui::id::make("nowhere"), outside = gui::id::make("outside"),
       control = gui::id::make("control");
    auto body = [&](Ui& ui) {
        Context& ctx = ui.ctx();
        using wendle_ui::widgets::describe;
        using wendle_ui::widgets::offer_row_name;
        auto widget = [&](Id id, Rect r) { return ui.interact(r, id, gui::Sense::click_only()); };

        offer_row_name(
            ctx, box(400, 0, 60, 30), "Blinking cursor", "Stops blinking after a few seconds idle either way.");
        describe(widget(bare, box(410, 5, 20, 20)), Role::CheckBox, true, "");

        offer_row_name(ctx, box(400, 40, 60, 30), "Window", "");
        describe(widget(labelled, box(400, 40, 60, 30)), Role::Button, std::nullopt, "Close");
        offer_row_name(ctx, box(400, 80, 60, 30), "Window", "Closes it.");
        describe(widget(detailed, box(400, 80, 60, 30)), Role::Button, std::nullopt, "Close");

        offer_row_name(ctx, box(400, 120, 60, 30), "Theme", "");
        describe(widget(combo, box(400, 120, 60, 30)), Role::ComboBox, std::nullopt, "Dark");

        offer_row_name(ctx, box(400, 160, 60, 30), "Spell check", "Marks misspelt words.");
        describe(widget(same, box(400, 160, 60, 30)), Role::Button, std::nullopt, "Spell check");

        offer_row_name(ctx, box(400, 200, 60, 30), "Both", "");
        describe(widget(first, box(400, 200, 20, 30)), Role::Button, std::nullopt, "");
        describe(widget(second, box(430, 200, 20, 30)), Role::Button, std::nullopt, "Own");

        // The outside widget stops half a point short of the area and the NaN
        // one meets nothing; the control only touches the area's edge, which counts.
        offer_row_name(ctx, box(400, 240, 60, 30), "Later", "");
        describe(widget(outside, box(300, 240, 99.5f, 30)), Role::Button, std::nullopt, "Elsewhere");
        describe(widget(nowhere, Rect({ NAN, 240 }, { 460, 270 })), Role::Button, std::nullopt, "");
        describe(widget(control, box(340, 240, 60, 30)), Role::CheckBox, false, "");
    };
    s.run(body);
    auto const& out = s.run(body);
    struct Want {
        Id id;
        char const* label;
        char const* description;
        char const* value;
    };
    Want const wants[] = {
        { bare, "Blinking cursor", "Stops blinking after a few seconds idle either way.", "" },
        { labelled, "Close", "Window", "" },
        { detailed, "Close", "Window. Closes it.", "" },
        { combo, "Theme", "", "Dark" },
        { same, "Spell check", "Marks misspelt words.", "" },
        { first, "Both", "", "" },
        { second, "Own", "", "" },
        { outside, "Elsewhere", "", "" },
        { nowhere, "", "", "" },
        { control, "Later", "", "" },
    };
    for (Want const& w : wants) {
        auto const& n = node(out, w.id);
        EXPECT_EQ(n.label, w.label) << w.label;
        EXPECT_EQ(n.description, w.description) << w.label;
        EXPECT_EQ(n.value, w.value) << w.label;
    }
    EXPECT_EQ(node(out, bare).selected, true);
    EXPECT_EQ(node(out, combo).role, Role::ComboBox);
}

TEST(RowNames, AnOfferFromAnEarlierPassNamesNothingAndTheTreeOffStoresNothing)
{
    Screen s(true);
    Id late = gui::id::make("late");
    s.run([&](Ui& ui) { wendle_ui::widgets::offer_row_name(ui.ctx(), box(0, 0, 50, 50), "Stale", ""); });
    ASSERT_NE(wendle_ui::widgets::offered_row_name(s.ctx()), nullptr);
    auto const& out = s.run([&](Ui& ui) {
        EXPECT_TRUE(wendle_ui::widgets::listening(ui.ctx()));
        wendle_ui::widgets::describe(
            ui.interact(box(0, 0, 50, 50), late, gui::Sense::click_only()), Role::Button, std::nullopt, "");
    });
    EXPECT_EQ(node(out, late).label, "");
    EXPECT_EQ(wendle_ui::widgets::offered_row_name(s.ctx()), nullptr) << "the stale offer is removed";

    Screen off;
    Response r;
    auto const& quiet = off.run([&](Ui& ui) {
        EXPECT_FALSE(wendle_ui::widgets::listening(ui.ctx()));
        wendle_ui::widgets::offer_row_name(ui.ctx(), box(0, 0, 50, 50), "Row", "");
        r = ui.interact(box(0, 0, 50, 50), late, gui::Sense::click_only());
        wendle_ui::widgets::describe(r, Role::Button, std::nullopt, "Go");
    });
    EXPECT_EQ(wendle_ui::widgets::offered_row_name(off.ctx()), nullptr);
    EXPECT_FALSE(quiet.accessibility);
    EXPECT_TRUE(r.enabled);
    off.run([&](Ui& ui) {
        ui.set_enabled(false);
        r = ui.interact(box(0, 0, 50, 50), late, gui::Sense::click_only());
        wendle_ui::widgets::describe(r, Role::Button, std::nullopt, "Go");
    });
    EXPECT_FALSE(r.enabled) << "the widget is disabled with its region";
}

// --- Painting helpers.

TEST(PaintHelpers, WavyGripHandleCornersAndGlow)
{
    using wendle_ui::widgets::wavy;
    std::vector<Pos2> const five = { { 10, 6.2f }, { 12.5f, 3.8f }, { 15, 6.2f }, { 17.5f, 3.8f }, { 20, 6.2f } };
    EXPECT_EQ(wavy(10, 20, 5), five);
    EXPECT_EQ(wavy(20, 10, 5), std::vector<Pos2>({ { 20, 6.2f } }));
    EXPECT_EQ(wavy(0, NAN, 5).size(), 1u);

    Screen s;
    Theme const& t = s.theme;
    for (bool hot : { false, true }) {
        for (bool across : { false, true }) {
            auto const& out = s.run([&](Ui& ui) {
                gui::Painter p = ui.painter();
                wendle_ui::widgets::paint_grip(p, t, box(100, 100, 20, 20), hot, across);
            });
            auto rects = shapes_of<gui::shape::RectShape>(out);
            ASSERT_EQ(rects.size(), 2u);
            EXPECT_EQ(rects[0].fill, hot ? t.hover : t.raised);
            EXPECT_EQ(rects[1].stroke.color, t.border);
            auto dots = shapes_of<gui::shape::CircleShape>(out);
            ASSERT_EQ(dots.size(), 6u);
            float left = 1e9f, right = -1e9f;
            for (auto const& d : dots) {
                EXPECT_EQ(d.fill, hot ? t.text_muted : t.text_faint);
                EXPECT_FLOAT_EQ(d.radius, 1.1f);
                left = std::min(left, d.center.x);
                right = std::max(right, d.center.x);
            }
            EXPECT_FLOAT_EQ(right - left, across ? 7.0f : 3.5f) << "three across or two";
        }
    }

    Id edge = gui::id::make("edge");
    Response handle;
    auto panel = [&](Ui& ui) { handle = wendle_ui::widgets::edge_handle(ui, edge, t, 200, 10, 300); };
    auto const& idle = s.run(panel, { moved({ 100, 100 }) });
    EXPECT_EQ(handle.rect, Rect({ 197, 10 }, { 203, 300 }));
    EXPECT_TRUE(shapes_of<gui::shape::LineSegmentShape>(idle).empty());
    EXPECT_EQ(idle.platform_output.cursor_icon, gui::CursorIcon::Default);
    s.run(panel, { moved({ 202, 100 }) });
    auto const& hovered = s.run(panel);
    EXPECT_EQ(hovered.platform_output.cursor_icon, gui::CursorIcon::ResizeHorizontal);
    auto lines = shapes_of<gui::shape::LineSegmentShape>(hovered);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[0], Pos2(199.5f, 10));
    EXPECT_EQ(lines[0].stroke.width, 2.0f);
    EXPECT_EQ(lines[0].stroke.color, wendle_ui::theme::scaled(t.accent, 0.6f));
    Screen listened(true);
    auto const& tree = listened.run(panel);
    EXPECT_EQ(node(tree, edge).label, "Resize");
    EXPECT_EQ(node(tree, edge).role, Role::Splitter);

    auto const& corners = s.run([&](Ui& ui) {
        gui::Painter p = ui.painter();
        wendle_ui::widgets::round_corners(p, box(0, 0, 100, 50), t.raised, 0);
        wendle_ui::widgets::top_glow(p, box(0, 100, 200, 8), Color32::WHITE, 12);
    });
    auto meshes = shapes_of<gui::shape::MeshShape>(corners);
    ASSERT_EQ(meshes.size(), 5u);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(meshes[c].mesh->calc_bounds().area(), 0.0f) << "radius 0 covers nothing";
        EXPECT_EQ(meshes[c].mesh->indices.size(), 24u);
    }
    auto outline = shapes_of<gui::shape::RectShape>(corners);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].corner_radius.nw, 0.0f);
    EXPECT_EQ(outline[0].stroke.width, 1.0f);
    auto const& glow = *meshes[4].mesh;
    ASSERT_EQ(glow.vertices.size(), 50u);
    EXPECT_EQ(glow.indices.size(), 24u * 6u);
    for (std::size_t row = 0; row < 25; ++row)
        EXPECT_GT(glow.vertices[2 * row].pos.x, 1.0f)
            << "row " << row << " is inset: the card is shorter than its radius";
    EXPECT_EQ(glow.vertices[0].color, wendle_ui::theme::scaled(Color32::WHITE, 0.22f));
    EXPECT_EQ(glow.vertices[48].color, Color32::TRANSPARENT);
}

// --- Buttons and toggles.

struct Painted {
    std::vector<wendle_ui::widgets::testing::IconCall> icons;
    std::vector<gui::shape::RectShape> rects;
    std::vector<gui::shape::CircleShape> circles;
    std::vector<gui::shape::TextShape> texts;
};

Painted paint(Screen& s, std::function<void(Ui&)> const& body, std::vector<gui::input::Event> events = {},
    std::optional<double> time = std::nullopt)
{
    Painted p;
    wendle_ui::widgets::testing::WatchIcons watch([&](auto const& call) { p.icons.push_back(call); });
    auto const& out = s.run(body, std::move(events), time);
    p.rects = shapes_of<gui::shape::RectShape>(out);
    p.circles = shapes_of<gui::shape::CircleShape>(out);
    p.texts = shapes_of<gui::shape::TextShape>(out);
    return p;
}

TEST(Buttons, TheIconButtonIsMutedAtRestAndFilledWhenHovered)
{
    Screen s;
    Theme const& t = s.theme;
    Rect const r = box(100, 100, 28, 28);
    Id id = gui::id::make("button");
    auto plain_icon = [&](Ui& ui) { wendle_ui::icon_button(ui, t, r, id, Icon::Close); };
    Painted idle = paint(s, plain_icon, { moved({ 590, 390 }) });
    EXPECT_TRUE(idle.rects.empty());
    ASSERT_EQ(idle.icons.size(), 1u);
    EXPECT_EQ(idle.icons[0].color, t.text_muted);
    EXPECT_EQ(idle.icons[0].rect, r);
    paint(s, plain_icon, { moved(r.center()) });
    Painted hot = paint(s, plain_icon);
    ASSERT_EQ(hot.rects.size(), 1u);
    EXPECT_EQ(hot.rects[0].fill, t.hover);
    EXPECT_EQ(hot.rects[0].corner_radius.se, 6.0f);
    EXPECT_EQ(hot.icons.at(0).color, t.text);
}

} // namespace
