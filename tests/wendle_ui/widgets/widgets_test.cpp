/*
 * Drives the widget kit through headless gui passes and checks what comes out: accessibility
 * nodes, painted shapes, recorded icon calls and widget responses. A Screen owns the frames, theme
 * and kit; its run feeds input events and an optional clock value to one pass, and shapes_of, node
 * and paint pull the checked parts out of the result. State such as hover, focus, offered row
 * names and animations carries from one pass to the next within a Screen, so the order of runs in
 * a test matters. Hover checks therefore move the pointer in one pass and read the painting of the
 * following one. Tests that need a fresh state or a different accessibility setting build their
 * own Screen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace widgets_tests {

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
using wendle_ui::widgets::ButtonStyle;
using wendle_ui::widgets::Kit;
using namespace gui_test;

// Takes a corner and a size, whereas the Rect({..}, {..}) literals in the expectations take two
// opposite corners: box(100, 100, 20, 20) ends at (120, 120).
Rect box(float x, float y, float w, float h)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

// One simulated 600 by 400 screen with its own context. Members are initialised in declaration
// order, so theme and fonts must stay above kit, whose initialiser uses both.
class Screen {
public:
    // Accessibility is off unless asked for, and it is set before the first pass. Tests that read
    // nodes must pass true, because otherwise the output carries no tree.
    explicit Screen(bool access = false) { gui::set_accessibility(frames.ctx(), access); }
    Frames frames { { 600, 400 } };
    Theme theme = Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    Kit kit { theme, fonts };

    // Runs one pass with the body drawing into a Ui that covers the whole screen. The Ui is built
    // anew each pass but with the same layer and id. Without a time argument the choice of clock
    // is left to frames.run; the animation test passes explicit times so that its midpoint is
    // exact.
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

// Keeps the shapes whose variant holds a T, in output order, which is why callers can index the
// results by paint order. The shapes are copied out, so lists from several passes can be held side
// by side.
template<typename T> std::vector<T> shapes_of(gui::FullOutput const& out)
{
    std::vector<T> found;
    for (auto const& s : out.shapes)
        if (auto const* v = std::get_if<T>(&s.shape.value))
            found.push_back(*v);
    return found;
}

// Gives an empty node when the tree is off or holds no such id, so callers can compare fields
// without a null check. That node is static because the function returns a reference.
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
    // Each offer gives an area, a row name and a detail text, and is followed by the widgets that
    // might take it. The rows sit 40 points apart and are 30 tall, so one row's area does not
    // reach the next.
    auto body = [&](Ui& ui) {
        Context& ctx = ui.ctx();
        using wendle_ui::widgets::describe;
        using wendle_ui::widgets::offer_row_name;
        // Interacts without painting, so describe can be tested on a bare response with any rect,
        // including ones no kit button would produce.
        auto widget = [&](Id id, Rect r) { return ui.interact(r, id, gui::Sense::click_only()); };

        offer_row_name(
            ctx, box(400, 0, 60, 30), "Blinking cursor", "Stops blinking after a few seconds idle either way.");
        // An icon toggle has no text of its own, so the row name becomes its label and the detail
        // its description.
        s.kit.icon_toggle(ui, box(410, 5, 20, 20), bare, Icon::Eye, true);

        offer_row_name(ctx, box(400, 40, 60, 30), "Window", "");
        // With its own label the control keeps "Close", and the row name moves to the description.
        // With a detail as well, the next case expects the two joined as "Window. Closes it.".
        s.kit.button_with(ui, box(400, 40, 60, 30), labelled, std::nullopt, "Close", ButtonStyle::Plain);
        offer_row_name(ctx, box(400, 80, 60, 30), "Window", "Closes it.");
        s.kit.button_with(ui, box(400, 80, 60, 30), detailed, std::nullopt, "Close", ButtonStyle::Plain);

        offer_row_name(ctx, box(400, 120, 60, 30), "Theme", "");
        // A combo box's own text is its current choice, so "Dark" is expected as the value and the
        // label is left for the row name.
        describe(widget(combo, box(400, 120, 60, 30)), Role::ComboBox, std::nullopt, "Dark");

        offer_row_name(ctx, box(400, 160, 60, 30), "Spell check", "Marks misspelt words.");
        // The control's label already equals the row name, so the name is not repeated in the
        // description; only the detail goes there.
        describe(widget(same, box(400, 160, 60, 30)), Role::Button, std::nullopt, "Spell check");

        offer_row_name(ctx, box(400, 200, 60, 30), "Both", "");
        // Both widgets lie inside the area, but the first one described uses up the offer. The
        // second keeps "Own" and gets no description from the row.
        describe(widget(first, box(400, 200, 20, 30)), Role::Button, std::nullopt, "");
        describe(widget(second, box(430, 200, 20, 30)), Role::Button, std::nullopt, "Own");

        // The outside widget stops half a point short of the area and the NaN
        // one meets nothing; the control only touches the area's edge, which counts.
        offer_row_name(ctx, box(400, 240, 60, 30), "Later", "");
        // The first widget ends at 300 + 99.5 = 399.5 and the last at 340 + 60 = 400, exactly the
        // area's left edge. The two misses come first on purpose of order: they must leave the
        // offer in place for the control to take.
        describe(widget(outside, box(300, 240, 99.5f, 30)), Role::Button, std::nullopt, "Elsewhere");
        describe(widget(nowhere, Rect({ NAN, 240 }, { 460, 270 })), Role::Button, std::nullopt, "");
        describe(widget(control, box(340, 240, 60, 30)), Role::CheckBox, false, "");
    };
    s.run(body);
    // The checks read the second pass, so the names must come out right when every offer and
    // widget is repeated over state left by an earlier pass.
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
    // The true handed to icon_toggle is its on state, which reaches the tree as selected.
    EXPECT_EQ(node(out, bare).selected, true);
    EXPECT_EQ(node(out, combo).role, Role::ComboBox);
}

// An offer is good only for the pass that made it. The first half leaves one unclaimed and looks
// for it a pass later; the second half repeats the offer with the tree off and checks that the
// button itself still works.
TEST(RowNames, AnOfferFromAnEarlierPassNamesNothingAndTheTreeOffStoresNothing)
{
    Screen s(true);
    Id late = gui::id::make("late");
    s.run([&](Ui& ui) { wendle_ui::widgets::offer_row_name(ui.ctx(), box(0, 0, 50, 50), "Stale", ""); });
    // The offer has to survive the end of its pass here, or the next pass would have nothing stale
    // to reject and the test would prove nothing.
    ASSERT_NE(wendle_ui::widgets::offered_row_name(s.ctx()), nullptr);
    auto const& out = s.run([&](Ui& ui) {
        EXPECT_TRUE(gui::accessibility_listening(ui.ctx()));
        // Same rect as the stale offer, so only the offer's age can keep the name away.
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
        r = off.kit.button_with(ui, box(0, 0, 50, 50), late, std::nullopt, "Go", ButtonStyle::Plain);
    });
    EXPECT_EQ(wendle_ui::widgets::offered_row_name(off.ctx()), nullptr);
    EXPECT_FALSE(quiet.accessibility);
    EXPECT_TRUE(r.enabled);
    off.run([&](Ui& ui) {
        ui.set_enabled(false);
        r = off.kit.button_with(ui, box(0, 0, 50, 50), late, std::nullopt, "Go", ButtonStyle::Plain);
    });
    EXPECT_FALSE(r.enabled) << "the widget is disabled with its region";
}

// --- Painting helpers.

TEST(PaintHelpers, WavyGripHandleCornersAndGlow)
{
    using wendle_ui::widgets::wavy;
    // The line swings 1.2 either side of y = 5, starting at 6.2, with a point every 2.5 in x. From
    // 10 to 20 that is four steps and so five points, both ends included.
    std::vector<Pos2> const five = { { 10, 6.2f }, { 12.5f, 3.8f }, { 15, 6.2f }, { 17.5f, 3.8f }, { 20, 6.2f } };
    EXPECT_EQ(wavy(10, 20, 5), five);
    // A span that runs backwards or has a NaN end still yields its starting point, so the result
    // is not empty.
    EXPECT_EQ(wavy(20, 10, 5), std::vector<Pos2>({ { 20, 6.2f } }));
    EXPECT_EQ(wavy(0, NAN, 5).size(), 1u);
    // Spans wider than any screen stop at a bounded count instead of an
    // undefined conversion and a vast allocation.
    for (float far : { 1e12f, 3e38f, INFINITY }) {
        std::vector<Pos2> const long_line = wavy(0, far, 5);
        // At 2.5 per step, 1e12 would need 4e11 steps. The expected count is 100,000 steps plus
        // the starting point for finite ends, and the starting point alone for infinity.
        EXPECT_EQ(long_line.size(), std::isfinite(far) ? 100'001u : 1u) << far;
    }

    Screen s;
    Theme const& t = s.theme;
    for (bool hot : { false, true }) {
        for (bool across : { false, true }) {
            auto const& out = s.run([&](Ui& ui) {
                gui::Painter p = ui.painter();
                wendle_ui::widgets::paint_grip(p, t, box(100, 100, 20, 20), hot, across);
            });
            auto rects = shapes_of<gui::shape::RectShape>(out);
            // The filled background comes first and the border outline second; the dots are
            // separate circle shapes.
            ASSERT_EQ(rects.size(), 2u);
            EXPECT_EQ(rects[0].fill, hot ? t.hover : t.raised);
            EXPECT_EQ(rects[1].stroke.color, t.border);
            auto dots = shapes_of<gui::shape::CircleShape>(out);
            ASSERT_EQ(dots.size(), 6u);
            // The seeds lie far outside the screen, so the first dot replaces both. Columns are
            // 3.5 apart: three of them span 7, two span 3.5.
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
    // The handle reaches 3 points to each side of x = 200. A pointer at x = 100 is well outside
    // it, so neither the line nor the resize cursor may appear.
    auto const& idle = s.run(panel, { moved({ 100, 100 }) });
    EXPECT_EQ(handle.rect, Rect({ 197, 10 }, { 203, 300 }));
    EXPECT_TRUE(shapes_of<gui::shape::LineSegmentShape>(idle).empty());
    EXPECT_EQ(idle.platform_output.cursor_icon, gui::CursorIcon::Default);
    // 202 lies within 197 to 203. This pass only delivers the move; the next one is checked.
    s.run(panel, { moved({ 202, 100 }) });
    auto const& hovered = s.run(panel);
    EXPECT_EQ(hovered.platform_output.cursor_icon, gui::CursorIcon::ResizeHorizontal);
    auto lines = shapes_of<gui::shape::LineSegmentShape>(hovered);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[0], Pos2(199.5f, 10));
    EXPECT_EQ(lines[0].stroke.width, 2.0f);
    EXPECT_EQ(lines[0].stroke.color, wendle_ui::theme::scaled(t.accent, 0.6f));
    // The Screen used above has accessibility off, so the handle's name and role need a second
    // one.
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
    // Shapes keep their paint order: indices 0 to 3 are the four corners and index 4 is the glow.
    ASSERT_EQ(meshes.size(), 5u);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(meshes[c].mesh->calc_bounds().area(), 0.0f) << "radius 0 covers nothing";
        // The corner meshes keep their 8 triangles even at radius 0, where they collapse to no
        // area.
        EXPECT_EQ(meshes[c].mesh->indices.size(), 24u);
    }
    auto outline = shapes_of<gui::shape::RectShape>(corners);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].corner_radius.nw, 0.0f);
    EXPECT_EQ(outline[0].stroke.width, 1.0f);
    auto const& glow = *meshes[4].mesh;
    // 25 rows of two vertices make 50, and the 24 strips between rows take two triangles, or 6
    // indices, each. The left vertex of a row is at 2 * row, so vertex 48 starts the last row,
    // where the glow has faded out.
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
    // Icon calls are collected while the pass runs, so the watcher must be created before s.run
    // and stay alive through it. It appends to p by reference.
    wendle_ui::widgets::testing::WatchIcons watch([&](auto const& call) { p.icons.push_back(call); });
    auto const& out = s.run(body, std::move(events), time);
    p.rects = shapes_of<gui::shape::RectShape>(out);
    p.circles = shapes_of<gui::shape::CircleShape>(out);
    p.texts = shapes_of<gui::shape::TextShape>(out);
    return p;
}

TEST(Buttons, PaintTheirStatesFromTheThemesSlots)
{
    Screen s;
    Theme const& t = s.theme;
    Rect const r = box(100, 100, 120, 30);
    Id id = gui::id::make("button");
    // The first pass brings the pointer over the button and its painting is dropped; the second
    // paints with the pointer already there.
    auto hover = [&](std::function<void(Ui&)> const& body) {
        paint(s, body, { moved(r.center()) });
        return paint(s, body);
    };
    // Parks the pointer in the far corner, clear of every widget in this test. Later cases reuse
    // the same id, so this also ends a hover left by the one before.
    auto away = [&](std::function<void(Ui&)> const& body) { return paint(s, body, { moved({ 590, 390 }) }); };

    auto icon_only = [&](Ui& ui) { s.kit.button_with(ui, r, id, Icon::Plus, "", ButtonStyle::Primary); };
    Painted p = away(icon_only);
    ASSERT_EQ(p.icons.size(), 1u);
    // The button's centre is (160, 115), so the 14-point icon is expected around (156, 115), 4
    // left of the middle even though there is no label.
    EXPECT_EQ(p.icons[0].rect, Rect::from_center_size({ r.center().x - 4, r.center().y }, { 14, 14 }));
    EXPECT_EQ(p.icons[0].color, t.on_accent);
    EXPECT_TRUE(p.texts.empty()) << "an empty label paints nothing";
    EXPECT_EQ(p.rects.at(0).fill, t.accent);
    EXPECT_EQ(p.rects.at(0).corner_radius.nw, 6.0f);

    p = away([&](Ui& ui) {
        s.kit.button_with(ui, r, id, Icon::Plus, "A label much wider than the button", ButtonStyle::Plain);
    });
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_TRUE(p.texts[0].galley->elided);
    // 34 of the button's 120 points are not available to a label beside an icon, which leaves at
    // most 86 for the shortened text.
    EXPECT_LE(p.texts[0].galley->size().x, 120 - 34.0f);

    struct StyleCase {
        ButtonStyle style;
        Color32 fill, hovered_fill, ink, hovered_ink;
    };
    // The literal hover colours are the dark theme's accent at 0.3 for Soft and at 0.85 for
    // Primary; the factor test below uses the same values. Soft is the only style here whose label
    // colour changes on hover.
    StyleCase const styles[] = {
        { ButtonStyle::Plain, t.hover, t.active, t.text, t.text },
        { ButtonStyle::Soft, t.accent_soft, Color32::from_rgba_premultiplied(50, 42, 75, 77), t.accent, t.heading },
        { ButtonStyle::Primary, t.accent, Color32::from_rgba_premultiplied(142, 118, 213, 217), t.on_accent,
            t.on_accent },
        { ButtonStyle::Danger, t.danger, wendle_ui::theme::scaled(t.danger, 0.85f), t.on_accent, t.on_accent },
        { ButtonStyle::Tag, t.tag_bg, t.accent_soft, t.tag, t.tag },
    };
    for (StyleCase const& c : styles) {
        auto body = [&](Ui& ui) { s.kit.button_with(ui, r, id, std::nullopt, "Save", c.style); };
        Painted rest = away(body);
        Painted hot = hover(body);
        auto n = static_cast<int>(c.style);
        EXPECT_EQ(rest.rects.at(0).fill, c.fill) << n;
        EXPECT_EQ(hot.rects.at(0).fill, c.hovered_fill) << n;
        EXPECT_EQ(rest.texts.at(0).fallback_color, c.ink) << n;
        EXPECT_EQ(hot.texts.at(0).fallback_color, c.hovered_ink) << n;
    }

    // Differs from button_with in the Soft style, whose label turns to the heading colour on
    // hover. The radius of 15 is half the 30-point height.
    auto soft = [&](Ui& ui) { s.kit.soft_button(ui, r, id, "Upgrade"); };
    Painted soft_hot = hover(soft);
    EXPECT_EQ(soft_hot.texts.at(0).fallback_color, t.accent) << "a soft button's label stays accent";
    EXPECT_EQ(soft_hot.rects.at(0).corner_radius.nw, 15.0f) << "a pill";

    Response quiet;
    // A width of -1 skips the width checks for the short label. For the long one, 316 is the
    // 300-point text limit plus 16 of padding, so a result above 300 shows that the text was cut
    // near the limit and not far short of it.
    for (auto [label, width] :
        std::initializer_list<std::pair<std::string, float>> { { "Skip", -1 }, { std::string(200, 'w'), 316 } }) {
        Painted q = away([&](Ui& ui) { quiet = s.kit.quiet_button(ui, { 50, 300 }, id, label); });
        float w = q.texts.at(0).galley->size().x;
        // The given point is the left end of the middle line: y = 300 gives 286 to 314, and the
        // width is the text plus 16.
        EXPECT_EQ(quiet.rect, Rect({ 50, 286 }, { 50 + w + 16, 314 }));
        if (width > 0) {
            EXPECT_TRUE(q.texts.at(0).galley->elided);
            EXPECT_LE(quiet.rect.width(), width) << "cut at 300";
            EXPECT_GT(quiet.rect.width(), width - 16);
        }
        EXPECT_EQ(q.texts.at(0).fallback_color, t.text_faint);
        EXPECT_TRUE(q.rects.empty());
    }

    auto round = [&](Ui& ui) { s.kit.round_button(ui, { 300, 300 }, id, Icon::Play, false); };
    Painted idle = away(round);
    EXPECT_TRUE(idle.circles.empty() && idle.rects.empty()) << "only its icon";
    ASSERT_EQ(idle.icons.size(), 1u);
    EXPECT_EQ(idle.icons[0].color, t.text_muted);
    EXPECT_EQ(idle.icons[0].rect, Rect::from_center_size({ 300, 300 }, { 16, 16 }));

    auto plain_icon = [&](Ui& ui) { wendle_ui::icon_button(ui, t, r, id, Icon::Close); };
    // At rest only the icon is painted; the background appears on hover, when the icon also turns
    // from muted to the full text colour.
    idle = away(plain_icon);
    EXPECT_TRUE(idle.rects.empty());
    EXPECT_EQ(idle.icons.at(0).color, t.text_muted);
    Painted hot = hover(plain_icon);
    ASSERT_EQ(hot.rects.size(), 1u);
    EXPECT_EQ(hot.rects[0].fill, t.hover);
    EXPECT_EQ(hot.rects[0].corner_radius.se, 6.0f);
    EXPECT_EQ(hot.icons.at(0).color, t.text);
}

TEST(Toggles, ShowTheCallersStateAndTheStarSwells)
{
    Screen s;
    Theme const& t = s.theme;
    Rect const r = box(100, 100, 28, 28);
    Id id = gui::id::make("toggle");
    bool on = false;
    Response got;
    // Reads on by reference at each pass, so changing the variable between runs stands for the
    // caller updating its state.
    auto toggle = [&](Ui& ui) { got = s.kit.icon_toggle(ui, r, id, Icon::Search, on); };
    // The pointer has to be over the toggle before the click pass; the press and release then
    // arrive together in one pass and count as a click.
    paint(s, toggle, { moved(r.center()) });
    Painted clicked = paint(s, toggle, { pressed(r.center()), released(r.center()) });
    EXPECT_TRUE(got.clicked());
    EXPECT_EQ(clicked.rects.at(0).fill, t.hover) << "still off until the caller flips it";
    EXPECT_EQ(clicked.icons.at(0).color, t.text);
    on = true;
    EXPECT_EQ(paint(s, toggle).rects.at(0).fill, wendle_ui::theme::scaled(t.accent, 0.3f));

    Painted text_on = paint(s, [&](Ui& ui) { s.kit.text_toggle(ui, box(300, 100, 40, 24), id, "Aa", true); });
    EXPECT_EQ(text_on.rects.at(0).fill, t.accent_soft);
    EXPECT_EQ(text_on.texts.at(0).fallback_color, t.accent);

    Id star = gui::id::make("star");
    bool fav = false;
    auto star_body = [&](Ui& ui) { s.kit.star_toggle(ui, box(400, 100, 24, 24), star, fav); };
    // The clock is fixed at 10.0 and the pointer parked away, so the star settles in its off state
    // before the change and hovering cannot alter its look.
    Painted rest = paint(s, star_body, { moved({ 590, 390 }) }, 10.0);
    ASSERT_EQ(rest.icons.size(), 1u);
    EXPECT_EQ(rest.icons[0].icon, Icon::Star);
    EXPECT_EQ(rest.icons[0].rect.width(), 14.0f);
    fav = true;
    // Flips the state with the clock still at 10.0, which makes that the start of the animation.
    // The next pass, 0.09 later, is then its halfway point.
    paint(s, star_body, {}, 10.0);
    Painted mid = paint(s, star_body, {}, 10.09);
    ASSERT_EQ(mid.icons.size(), 2u);
    // At the midpoint the star is 1.3 times its resting size: 14 * 1.3 = 18.2. Both icons are
    // painted during the change, the outline first and the filled star over it.
    EXPECT_NEAR(mid.icons[0].rect.width(), 18.2f, 1e-3f) << "the swell at t = 0.5";
    EXPECT_EQ(mid.icons[1].icon, Icon::StarOn);
    EXPECT_NEAR(mid.icons[1].color.a, t.accent.a / 2, 1) << "the filled star half faded in";
    EXPECT_EQ(wendle_ui::widgets::icon_square(mid.icons[1].rect, Icon::StarOn).width(), 18.0f) << "capped";
    // By 10.5 the animation is over, so the outline is gone and the filled star is back to 14
    // points at full accent.
    Painted done = paint(s, star_body, {}, 10.5);
    ASSERT_EQ(done.icons.size(), 1u);
    EXPECT_EQ(done.icons[0].icon, Icon::StarOn);
    EXPECT_EQ(done.icons[0].rect.width(), 14.0f);
    EXPECT_EQ(done.icons[0].color, t.accent);
}

TEST(Buttons, AccentAtAFactorIsExactOnPremultipliedChannels)
{
    struct Case {
        Theme theme;
        float factor;
        Color32 want;
    };
    // The alpha values show the rounding: an opaque 255 gives 76.5 at 0.3, expected as 77, and
    // 216.75 at 0.85, expected as 217.
    Case const cases[] = {
        { Theme::dark(), 0.3f, Color32::from_rgba_premultiplied(50, 42, 75, 77) },
        { Theme::dark(), 0.85f, Color32::from_rgba_premultiplied(142, 118, 213, 217) },
        { Theme::light(), 0.3f, Color32::from_rgba_premultiplied(35, 26, 72, 77) },
        { Theme::light(), 0.85f, Color32::from_rgba_premultiplied(99, 74, 204, 217) },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(wendle_ui::theme::scaled(c.theme.accent, c.factor), c.want) << c.theme.name << " " << c.factor;
        // The hovered soft fill and primary fill are those colours.
        Screen s;
        // Replaces the theme the kit was built from, before the first pass. The expected fill
        // relies on the kit painting with the new one.
        s.theme = c.theme;
        Rect const r = box(10, 10, 100, 30);
        auto body = [&](Ui& ui) {
            // Picks the style whose hover fill uses this factor: 0.3 goes to Soft, 0.85 to
            // Primary.
            s.kit.button_with(ui, r, gui::id::make("b"), std::nullopt, "Go",
                c.factor < 0.5f ? ButtonStyle::Soft : ButtonStyle::Primary);
        };
        s.run(body, { moved(r.center()) });
        EXPECT_EQ(shapes_of<gui::shape::RectShape>(s.run(body)).at(0).fill, c.want);
    }
}

TEST(Buttons, EnterAndSpaceOnAFocusedControlClickIt)
{
    Screen s;
    Id id = gui::id::make("focused");
    Response r;
    auto body = [&](Ui& ui) { r = s.kit.soft_button(ui, box(10, 10, 80, 28), id, "Go"); };
    // Lets the button appear once before focus is requested for its id. Another pass follows the
    // request, so the control already holds focus when the first key arrives.
    s.run(body);
    gui::request_focus(s.ctx(), id);
    s.run(body);
    for (gui::Key k : { gui::Key::Enter, gui::Key::Space }) {
        s.run(body, { key(k) });
        EXPECT_TRUE(r.clicked());
        // A pass without a key must clear the click: each press counts for one pass only, and
        // Space then starts from an unclicked state.
        s.run(body);
        EXPECT_FALSE(r.clicked());
    }
}

} // namespace widgets_tests
