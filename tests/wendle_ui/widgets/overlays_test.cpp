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
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/popover.hpp"

namespace {

using gui::Context;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::Vec2;
using wendle_ui::theme::Theme;
using wendle_ui::widgets::Kit;
using wendle_ui::widgets::Popover;
using namespace gui_test;

Rect box(float x, float y, float w, float h)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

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

    gui::FullOutput const& run(std::function<void(Ui&)> const& body, std::vector<gui::input::Event> events = {})
    {
        return frames.run(std::move(events), [&](Context& ctx) {
            Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            body(ui);
        });
    }
};

// --- Popover.

// A popover of `rows` rows of 20 points, 150 wide, under the anchor at (100, 100, 60, 24).
struct PopoverScreen : Screen {
    Rect anchor = box(100, 100, 60, 24);
    Popover popover(std::optional<Rect> with_anchor, std::optional<float> max_height = std::nullopt)
    {
        return Popover { theme, gui::id::make("pop"), { anchor.min.x, anchor.max.y + 4 }, gui::Align2::left_top(),
            std::nullopt, with_anchor, 150.0f, max_height, 0.0f, 6, 10 };
    }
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
    auto at = [&](gui::LayerId l) { return std::find(order.begin(), order.end(), l) - order.begin(); };
    EXPECT_EQ(p.layer(), (gui::LayerId { gui::Order::Foreground, p.id }));
    ASSERT_LT(at(p.layer()), static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_EQ(at(p.layer()), at(card) + 1);

    Popover plain = s.popover(std::nullopt);
    EXPECT_EQ(plain.layer().order, gui::Order::Foreground);
}

} // namespace
