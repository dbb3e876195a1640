// Popovers, modals over their scrim, and the kit's layout helpers, over
// headless frames with scripted input.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/area.hpp"
#include "gui/interact_support.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/modal.hpp"
#include "wendle_ui/widgets/popover.hpp"

namespace overlays_tests {

using gui::Context;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::theme::Theme;
using wendle_ui::widgets::Kit;
using wendle_ui::widgets::Popover;
using namespace gui_test;

Rect box(float x, float y, float w, float h)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

// The kit is built from the theme and the font set. Members are initialised in the order they are
// declared, so both must stay above it.
class Screen {
public:
    explicit Screen(Vec2 size = { 600, 400 })
        : frames(size)
    {
    }
    Frames frames;
    Theme theme = Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    Kit kit { theme, fonts };
    Context& ctx() { return frames.ctx(); }

    // Runs one frame whose body draws into a single background region covering the window. The
    // region's id is the same in each frame, so ids derived from it stay stable between frames.
    gui::FullOutput const& run(std::function<void(Ui&)> const& body, std::vector<gui::input::Event> events = {})
    {
        return frames.run(std::move(events), [&](Context& ctx) {
            Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            body(ui);
        });
    }
};

// Walks the layers rather than the flat shape list, so a test can ask for the shapes of one layer.
// Each span is a half-open range of indices into `out.shapes`; without a layer the shapes of all
// spans are gathered, in span order.
template<typename T> std::vector<T> shapes_of(gui::FullOutput const& out, std::optional<gui::LayerId> layer = {})
{
    std::vector<T> found;
    for (auto const& span : out.layers) {
        if (layer && span.layer != *layer)
            continue;
        for (std::uint32_t i = span.begin; i < span.end; ++i)
            if (auto const* v = std::get_if<T>(&out.shapes[i].shape.value))
                found.push_back(*v);
    }
    return found;
}

// Gives the rectangle the context holds for a widget from a frame already run, so a test runs at
// least one frame before asking. The result is empty for an id the context has no rectangle for.
std::optional<Rect> rect_of(Context& ctx, Id id)
{
    return gui::state(ctx).previous_rect(id);
}

// --- Popover.

// A popover of `rows` rows of 20 points, 150 wide, under the anchor at (100, 100, 60, 24).
struct PopoverScreen : Screen {
    // The anchor ends at y 124 and the popover is placed 4 below it, which puts its top left
    // corner at (100, 128).
    Rect anchor = box(100, 100, 60, 24);
    Popover popover(std::optional<Rect> with_anchor, std::optional<float> max_height = std::nullopt)
    {
        return Popover { theme, gui::id::make("pop"), { anchor.min.x, anchor.max.y + 4 }, gui::Align2::left_top(),
            std::nullopt, with_anchor, 150.0f, max_height, 0.0f, 6, 10 };
    }
    // Shows the popover for one frame and hands back what it reported in that frame. The body
    // returns its row count, so `inner` tells a caller that the body's own result came through.
    wendle_ui::widgets::Popped<int> show(Popover const& p, int rows, std::vector<gui::input::Event> events = {})
    {
        wendle_ui::widgets::Popped<int> got { 0, {}, false, false };
        run(
            [&](Ui& ui) {
                got = p.show(ui.ctx(), [&](Ui& inner) {
                    for (int i = 0; i < rows; ++i)
                        inner.allocate_space({ 150, 20 });
                    return rows;
                });
            },
            std::move(events));
        return got;
    }
};

TEST(Popover, ReportsPressesOutsideItAndItsAnchorAndEscape)
{
    struct Case {
        char const* name;
        bool anchored;
        std::vector<gui::input::Event> events;
        bool outside;
        bool escaped;
    };
    using gui::input::MouseWheelEvent;
    // The popover covers 100 to 262 across and 128 to 200 down. The point on the anchor lies above
    // that, so it is outside the popover and is spared just because the anchor was given.
    Pos2 inside { 120, 140 }, on_anchor { 110, 110 }, elsewhere { 500, 20 }, corner { 0, 0 };
    // clang-format off
    std::vector<Case> const cases = {
        { "press inside", true, { moved(inside), pressed(inside) }, false, false },
        { "press on the anchor", true, { moved(on_anchor), pressed(on_anchor) }, false, false },
        { "press elsewhere", true, { moved(elsewhere), pressed(elsewhere) }, true, false },
        { "secondary press at the window's corner", true, { moved(corner), pressed(corner, PointerButton::Secondary) },
          true, false },
        { "press on the anchor without one", false, { moved(on_anchor), pressed(on_anchor) }, true, false },
        { "move, release, scroll", true, { moved(elsewhere), released(elsewhere),
          MouseWheelEvent { gui::input::MouseWheelUnit::Line, { 0, -1 }, {} } }, false, false },
        { "escape and its repeat", true, { key(gui::Key::Escape), gui::input::KeyEvent { gui::Key::Escape, true, true, {} } },
          false, true },
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PopoverScreen s;
        Popover p = s.popover(c.anchored ? std::optional<Rect>(s.anchor) : std::nullopt);
        s.show(p, 3);
        // The events arrive in a second frame, after the popover has been laid out once, so the
        // presses meet a popover that is already open.
        auto got = s.show(p, 3, c.events);
        EXPECT_EQ(got.inner, 3);
        EXPECT_EQ(got.rect, box(100, 128, 162, 72)) << "150 wide and three rows, 6 of margin around";
        EXPECT_EQ(got.clicked_outside, c.outside);
        EXPECT_EQ(got.escaped, c.escaped);
    }
}

TEST(Popover, ScrollsAtItsMostHeightAndStaysInsideTheWindow)
{
    struct Case {
        char const* name;
        int rows;
        float max_height;
        float want_height;
    };
    // The most height counts the content without its margin. Thirty rows would need 600; capped at
    // 200, the popover comes to 212 with 6 of margin above and below.
    Case const cases[] = {
        { "room to spare", 3, 200, 60 },
        { "scrolls", 30, 200, 200 },
        // Too little room below the pivot: the least height still holds and
        // the window pushes the popover up.
        { "scrolls near the bottom", 30, 350, 350 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PopoverScreen s;
        Popover p = s.popover(s.anchor, c.max_height);
        s.show(p, c.rows);
        auto got = s.show(p, c.rows);
        EXPECT_FLOAT_EQ(got.rect.height(), c.want_height + 12);
        EXPECT_LE(got.rect.max.y, 400);
    }

    PopoverScreen s;
    Popover edge = s.popover(std::nullopt);
    // At 162 by 72 the popover would run past the 600 by 400 window from here. Shifting it back
    // gives 600 - 162 = 438 and 400 - 72 = 328.
    edge.pos = { 590, 390 };
    s.show(edge, 3);
    auto got = s.show(edge, 3);
    EXPECT_EQ(got.rect, box(438, 328, 162, 72)) << "shifted inside, and the rect says where";
}

TEST(Popover, OpensOnItsParentsOrderRightAboveIt)
{
    PopoverScreen s;
    gui::LayerId card { gui::Order::Foreground, gui::id::make("card") };
    gui::LayerId other { gui::Order::Foreground, gui::id::make("other") };
    Popover p = s.popover(std::nullopt);
    p.parent = card;
    auto body = [&](Ui& ui) {
        auto paint = [](gui::Painter& painter, Rect r) { painter.rect_filled(r.expand(10), {}, gui::Color32::WHITE); };
        gui::Area(card.id).order(gui::Order::Foreground).fixed_pos({ 50, 50 }).show(ui.ctx(), paint);
        p.show(ui.ctx(), [](Ui& inner) { inner.allocate_space({ 10, 10 }); });
        // Brought up after the popover, yet the popover stays over its parent.
        gui::Area(other.id).order(gui::Order::Foreground).fixed_pos({ 300, 50 }).show(ui.ctx(), paint);
        ui.ctx().move_to_top(other);
    };
    s.run(body);
    auto const& out = s.run(body);
    std::vector<gui::LayerId> order;
    for (auto const& span : out.layers)
        order.push_back(span.layer);
    // Gives a layer's place in the painting order, or the size of the list when the layer was not
    // painted. The assertion below rules that out for the popover before its place is compared
    // with the card's.
    auto at = [&](gui::LayerId l) { return std::find(order.begin(), order.end(), l) - order.begin(); };
    EXPECT_EQ(p.layer(), (gui::LayerId { gui::Order::Foreground, p.id }));
    ASSERT_LT(at(p.layer()), static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_EQ(at(p.layer()), at(card) + 1);

    Popover plain = s.popover(std::nullopt);
    EXPECT_EQ(plain.layer().order, gui::Order::Foreground);
}

// --- Modal.

// A 300 × 200 dialog in the middle of a 600 × 400 window, over a button.
struct ModalScreen : Screen {
    Id under = gui::id::make("under");
    Id close = gui::id::make("close");
    Id action = gui::id::make("action");
    gui::Response beneath;
    bool outside = false;
    bool closed = false;
    bool acted = false;
    Rect card;
    Rect control;
    std::string label = "Name";
    std::string action_label = "Create";

    // Draws the button first and the dialog over it, then leaves what each control reported in the
    // fields. Each frame overwrites them, so a test reads them right after the frame it cares
    // about. The card is 150 to 450 by 100 to 300, and insets of 26 and 20 leave 176 to 424 by 120
    // to 280 for the controls.
    gui::FullOutput const& frame(std::vector<gui::input::Event> events = {})
    {
        return run(
            [&](Ui& ui) {
                beneath = ui.interact(box(10, 10, 80, 30), under, gui::Sense::click_only());
                outside = kit.modal(ui.ctx(), "dialog", { 300, 200 }, [&](Ui& inner, Rect const& r) {
                    card = r;
                    Rect in { { r.min.x + 26, r.min.y + 20 }, { r.max.x - 26, r.max.y - 20 } };
                    closed = kit.modal_close(inner, in, close);
                    control = kit.modal_row(inner, in, label, in.min.y + 40, 120);
                    acted = kit.modal_action(inner, in, action, Icon::Check, action_label);
                });
            },
            std::move(events));
    }
};

TEST(Modal, ClicksOutsideTheCardCloseItAndNothingBeneathIsReached)
{
    struct Case {
        char const* name;
        Pos2 at;
        bool outside;
    };
    // The card's left edge is at 150, so 149 is the nearest whole point outside it. The point (20,
    // 20) lies on the button beneath, where the click must count as outside the dialog without
    // reaching the button.
    Case const cases[] = {
        { "the card's empty part", { 200, 250 }, false },
        { "just outside the card", { 149, 200 }, true },
        { "over the button beneath", { 20, 20 }, true },
        { "the window's corner", { 599, 399 }, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ModalScreen s;
        s.frame();
        // Move, press and release each get a frame of their own, and `outside` is read after the
        // last, so it tells what the release reported.
        s.frame({ moved(c.at) });
        s.frame({ pressed(c.at) });
        s.frame({ released(c.at) });
        EXPECT_EQ(s.outside, c.outside);
        EXPECT_FALSE(s.beneath.hovered);
        EXPECT_FALSE(s.beneath.clicked());
        EXPECT_EQ(s.card, box(150, 100, 300, 200));
    }
}

TEST(Modal, PaintsTheScrimAndPlacesCloseRowAndAction)
{
    ModalScreen s;
    s.frame();
    auto const& out = s.frame();
    auto scrim
        = shapes_of<gui::shape::RectShape>(out, gui::LayerId { gui::Order::Middle, gui::id::make("dialog-backdrop") });
    ASSERT_EQ(scrim.size(), 1u);
    EXPECT_EQ(scrim[0].rect, box(0, 0, 600, 400));
    EXPECT_EQ(scrim[0].fill, gui::Color32::from_rgba_premultiplied(0, 0, 0, 0x6E));
    // 0x78 × 0.92 + 0.5 truncates to 0x6E.

    Rect inner { { 176, 120 }, { 424, 280 } };
    // The close button is centred at (412, 134) and reaches to 426, which is 2 past the right edge
    // of the inner area.
    EXPECT_EQ(rect_of(s.ctx(), s.close), Rect::from_center_size({ inner.max.x - 12, inner.min.y + 14 }, { 28, 28 }));
    EXPECT_EQ(s.control, (Rect { { inner.max.x - 120, 160 }, { inner.max.x, 190 } }));
    // A region made just to measure: it lays out "Create" by itself, so the action's expected
    // width follows the fonts in use instead of a fixed number. The button is that width plus 50.
    Ui probe(s.ctx(), gui::LayerId::background(), gui::id::make("probe"), s.ctx().screen_rect());
    float w = wendle_ui::styled_label(probe, s.fonts, "Create", 13, 600, 400, s.theme.text, false)->size().x;
    EXPECT_EQ(rect_of(s.ctx(), s.action),
        (Rect { { inner.max.x - w - 50, inner.max.y - 34 }, { inner.max.x, inner.max.y - 2 } }));

    // A long action grows leftwards from the same right edge; a long row label
    // wraps but the row stays 30 high; an empty one paints nothing.
    auto texts_in_card = [&](gui::FullOutput const& o) {
        return shapes_of<gui::shape::TextShape>(o, gui::LayerId { gui::Order::Foreground, gui::id::make("dialog") });
    };
    // Taken while the row still has its label. With the label emptied further down, exactly one
    // text fewer must remain in the card.
    std::size_t with_label = texts_in_card(out).size();
    s.action_label = "Create the vault and open it now";
    s.label = "A label long enough that it cannot fit beside its control on one line";
    s.frame();
    auto const& long_out = s.frame();
    Rect long_action = *rect_of(s.ctx(), s.action);
    EXPECT_FLOAT_EQ(long_action.max.x, inner.max.x);
    EXPECT_LT(long_action.min.x, inner.max.x - w - 50);
    EXPECT_FLOAT_EQ(long_action.height(), 32);
    EXPECT_FLOAT_EQ(s.control.height(), 30);
    bool wrapped = false;
    for (auto const& t : texts_in_card(long_out))
        wrapped = wrapped || t.galley->rows.size() > 1;
    EXPECT_TRUE(wrapped);
    s.label = "";
    auto const& empty_out = s.frame();
    EXPECT_EQ(texts_in_card(empty_out).size(), with_label - 1);
    EXPECT_EQ(s.control, (Rect { { inner.max.x - 120, 160 }, { inner.max.x, 190 } }));
}

TEST(Modal, CloseAndActionReportClicks)
{
    ModalScreen s;
    s.frame();
    s.frame();
    for (Id id : { s.close, s.action }) {
        // The optional is dereferenced unchecked, so the frames run above are needed to give both
        // controls a rectangle. The dialog merely reports a click on its close button and is drawn
        // again in the next frame, so one screen serves both controls.
        Pos2 at = rect_of(s.ctx(), id)->center();
        s.frame({ moved(at) });
        s.frame({ pressed(at) });
        s.frame({ released(at) });
        EXPECT_EQ(s.closed, id == s.close);
        EXPECT_EQ(s.acted, id == s.action);
        EXPECT_FALSE(s.outside);
    }
}

// --- Layout helpers.

TEST(OutOfSight, SkipsRowsOutsideTheClipAndEveryRowOfAHiddenRegion)
{
    Screen s;
    std::vector<bool> skipped;
    float height = 0;
    // A skipped row allocates nothing here, yet the height must still come to 6 × 30 = 180, so
    // out_of_sight has to reserve the row's space itself. Without that, later rows would move up
    // and the content would shrink as it scrolls. The spacing is zeroed so that rows lie exactly
    // 30 apart.
    auto rows = [&](Ui& region) {
        skipped.clear();
        region.set_item_spacing({ 0, 0 });
        for (int i = 0; i < 6; ++i) {
            bool out = s.kit.out_of_sight(region, 30);
            skipped.push_back(out);
            if (!out)
                region.allocate_space({ region.available_width(), 30 });
        }
        height = region.min_rect().height();
    };
    // Rows at 0, 30, ... 150 under a clip of 0..75: the third straddles its edge.
    s.run([&](Ui& ui) {
        Ui region = ui.child(box(0, 0, 200, 400));
        region.set_clip_rect(box(0, 0, 200, 75));
        rows(region);
    });
    EXPECT_EQ(skipped, (std::vector<bool> { false, false, false, true, true, true }));
    EXPECT_FLOAT_EQ(height, 180);

    s.run([&](Ui& ui) {
        Ui region = ui.child(box(0, 0, 200, 400));
        region.set_invisible();
        rows(region);
    });
    EXPECT_EQ(skipped, std::vector<bool>(6, true));
    EXPECT_FLOAT_EQ(height, 180) << "the hidden region keeps its height";

    std::vector<bool> first_pass;
    s.run([&](Ui& ui) {
        // The discard is requested before the rows are asked about, so the first pass already
        // counts as thrown away when out_of_sight is called. `rows` clears its list on each call,
        // which is why the first pass's answers are copied out while `skipped` ends up with the
        // last pass's.
        if (ui.ctx().current_pass_index() == 0)
            ui.ctx().request_discard("test");
        Ui region = ui.child(box(0, 0, 200, 400));
        rows(region);
        if (ui.ctx().current_pass_index() == 0)
            first_pass = skipped;
    });
    EXPECT_EQ(first_pass, std::vector<bool>(6, true)) << "a pass to be thrown away draws nothing";
    EXPECT_EQ(skipped, std::vector<bool>(6, false));
}

TEST(DragGhost, AnEmptyLabelIsAnIconChipWithTheLowShadow)
{
    Screen s;
    Id layer = gui::id::make("ghost");
    std::vector<wendle_ui::widgets::testing::IconCall> icons;
    // The callback writes into `icons`, which is declared first and so outlives the watcher. Icons
    // are collected this way because they are checked by the call that draws them, not by the
    // shapes left in the frame.
    wendle_ui::widgets::testing::WatchIcons watch([&](auto const& call) { icons.push_back(call); });
    auto const& out = s.run([&](Ui& ui) { s.kit.drag_ghost(ui, layer, Icon::File, s.theme.accent, 100, 50, ""); });
    auto rects = shapes_of<gui::shape::RectShape>(out, gui::LayerId { gui::Order::Tooltip, layer });
    ASSERT_GE(rects.size(), 2u);
    // The chip hangs 14 right of and 10 below the given point (100, 50). Its shadow is the same
    // rectangle 6 lower and is painted first, so that the chip covers it.
    Rect chip = box(114, 60, 42, 28);
    EXPECT_EQ(rects[0].rect, chip.translate({ 0, 6 }));
    EXPECT_FLOAT_EQ(rects[0].blur_width, 18);
    EXPECT_EQ(rects[0].fill, wendle_ui::theme::scaled(s.theme.shadow, 0.73f));
    EXPECT_EQ(rects[1].rect, chip);
    EXPECT_EQ(rects[1].fill, wendle_ui::theme::opaque(s.theme.raised));
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].rect, Rect::from_center_size({ 130, 74 }, { 14, 14 }));
    EXPECT_TRUE(shapes_of<gui::shape::TextShape>(out, gui::LayerId { gui::Order::Tooltip, layer }).empty());
}

} // namespace overlays_tests
