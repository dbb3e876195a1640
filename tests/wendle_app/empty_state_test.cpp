// The window with no tab open: where the mark and the rows go, how the rows
// fade and slide in over an injected clock, which clicks count, the key caps,
// and the repaints the drawing asks for while it moves.

#include <gtest/gtest.h>

#include <cmath>

#include "screen.hpp"
#include "wendle_app/app/empty_state.hpp"

namespace empty_state_tests {

namespace es = wendle_app::app::empty_state;
using gui::Rect;
using wendle_test::Files;
using wendle_test::Screen;

Rect box(float x, float y, float w, float h)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

gui::Id row_id(std::size_t i)
{
    return gui::id::child(gui::id::make("empty-state-row"), static_cast<std::uint64_t>(i));
}

TEST(EmptyState, TheMarkIsKeptBetween220And380AndTheRowsHangBelowIt)
{
    struct Case {
        float width;
        float mark;
    };
    for (Case const& c : { Case { 300, 220 }, Case { 700, 294 }, Case { 2000, 380 } }) {
        SCOPED_TRACE(c.width);
        Rect const area = box(100, 50, c.width, 600);
        Rect const mark = es::mark_box(area);
        EXPECT_FLOAT_EQ(mark.width(), c.mark);
        EXPECT_FLOAT_EQ(mark.height(), c.mark * 0.42f);
        EXPECT_FLOAT_EQ(mark.center().x, area.center().x);
        EXPECT_FLOAT_EQ(mark.center().y, area.center().y - 64.0f);
        // Settled, the rows are 300 by 34, 36 apart from the mark's bottom + 34.
        es::Rows const rows = es::rows_at(area, 10.0);
        ASSERT_EQ(rows.count, 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rows.rows[i].rect, box(area.center().x - 150.0f, mark.max.y + 34.0f + 36.0f * i, 300, 34));
            EXPECT_FLOAT_EQ(rows.rows[i].shown, 1.0f);
        }
    }
}

TEST(EmptyState, RowsFadeInOneAfterTheOtherAndSlideUp)
{
    Rect const area = box(0, 0, 800, 600);
    float const rest = es::mark_box(area).max.y + 34.0f;
    struct Case {
        double t;
        std::size_t count;
        float g0;
    };
    Case const cases[] = {
        { 0.0, 0, 0.0f },
        { 4.45, 0, 0.0f },
        { 4.50, 1, 0.1f },
        { 4.52, 1, 0.14f },
        { 4.56, 2, 0.22f },
        { 4.60, 3, 0.3f },
        { 4.70, 4, 0.5f },
        { 5.16, 4, 1.0f },
        { 9.00, 4, 1.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.t);
        es::Rows const rows = es::rows_at(area, c.t);
        EXPECT_EQ(rows.count, c.count);
        EXPECT_NEAR(es::progress(0, c.t), c.g0, 1e-5);
        for (std::size_t i = 0; i < rows.count; ++i) {
            float const g = es::progress(i, c.t);
            float const f = 1.0f - std::pow(1.0f - g, 3.0f);
            EXPECT_GT(g, 0.0f);
            EXPECT_NEAR(rows.rows[i].shown, f, 1e-5);
            EXPECT_NEAR(rows.rows[i].rect.min.y, rest + 36.0f * i + (1.0f - f) * 10.0f, 1e-3);
        }
        // A row that hasn't started hides the rows after it.
        for (std::size_t i = rows.count; i < 4; ++i)
            EXPECT_EQ(es::progress(i, c.t), 0.0f);
    }
    EXPECT_EQ(es::progress(3, 4.45 + 0.21), 0.0f);
    EXPECT_GT(es::progress(3, 4.45 + 0.22), 0.0f);
}

struct Empty : Screen {
    Empty()
        : Screen(Files { { "Welcome.md", "# Welcome\n" } })
    {
        frame();
    }
    /// The seconds the empty state has been shown for.
    double t() const { return clock - *app->empty_since(); }
    /// One frame `t` seconds after the empty state began.
    gui::FullOutput const& at(double t, std::vector<gui::input::Event> events = {})
    {
        return frame(std::move(events), *app->empty_since() + t - clock);
    }
    bool asked_repaint()
    {
        for (std::source_location const& where : headless.ctx().repaint_causes()) {
            if (std::string_view(where.file_name()).ends_with("empty_state.cpp"))
                return true;
        }
        return false;
    }
    // Presses and lets go on row `i` at `t`, the frames 0.005 s apart.
    void click_row(std::size_t i, double t)
    {
        using gui::input::PointerButton;
        at(t - 0.01);
        auto rect = control(row_id(i));
        ASSERT_TRUE(rect) << "row " << i << " isn't drawn at " << t;
        gui::Pos2 const p = rect->center();
        at(t - 0.005,
            { gui::input::PointerMovedEvent { p },
                gui::input::PointerButtonEvent { p, PointerButton::Primary, true, {} } });
        at(t, { gui::input::PointerButtonEvent { p, PointerButton::Primary, false, {} } });
    }
};

TEST(EmptyState, RepaintsAskedOnlyWhileTheDrawingMoves)
{
    Empty w;
    ASSERT_TRUE(w.app->empty_since());
    EXPECT_EQ(w.t(), 0.0);
    for (double t : { 0.5, 2.0, 4.9, 5.2 }) {
        w.at(t);
        EXPECT_TRUE(w.asked_repaint()) << t;
    }
    for (double t : { 5.23, 5.3, 8.0 }) {
        w.at(t);
        EXPECT_FALSE(w.asked_repaint()) << t;
    }
}

TEST(EmptyState, AClickCountsOnlyOnceTheRowIsMostlyShown)
{
    {
        Empty w;
        // Row 2 (quick open) at f ≈ 0.17, then at f ≈ 0.98.
        w.click_row(2, 4.62);
        EXPECT_FALSE(w.app->modals().palette);
        w.click_row(2, 4.95);
        EXPECT_TRUE(w.app->modals().palette);
    }
    {
        Empty w;
        // Row 0 (new note) just under and well over one half.
        w.click_row(0, 4.55);
        EXPECT_TRUE(w.app->tabs().empty());
        w.click_row(0, 4.70);
        EXPECT_EQ(w.app->tabs().notes.size(), 1u);
    }
}

TEST(EmptyState, KeyCapsFromTheRightEdgeAndNoneWithoutAShortcut)
{
    Empty w;
    w.app->settings_mut().keymap.apply_line("open_today", "");
    gui::FullOutput const& out = w.at(7.0);
    auto row = [&](std::size_t i) { return *w.control(row_id(i)); };
    auto caps_in = [&](Rect const& r) {
        std::vector<Rect> found;
        for (auto const& s : out.shapes) {
            auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value);
            if (!t)
                continue;
            Rect const at = t->galley->rect.translate(t->pos);
            if (r.contains(at.center()) && at.min.x > r.center().x)
                found.push_back(at);
        }
        std::ranges::sort(found, {}, [](Rect const& a) { return a.min.x; });
        return found;
    };
    // New note: Ctrl and N, the last key's cap ending 10 in from the edge,
    // each cap's text 6 in from its sides and the caps 4 apart.
    std::vector<Rect> const caps = caps_in(row(0));
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_NEAR(caps[1].max.x, row(0).max.x - 10.0f - 6.0f, 0.5f);
    EXPECT_NEAR(caps[0].max.x, caps[1].min.x - 6.0f - 4.0f - 6.0f, 0.5f);
    EXPECT_TRUE(caps_in(row(1)).empty());
    EXPECT_EQ(caps_in(row(3)).size(), 2u);
}

TEST(EmptyState, ClosingTheLastTabStartsAgainFromNothing)
{
    Empty w;
    w.at(6.0);
    EXPECT_TRUE(w.control(row_id(3)));
    std::uint64_t const id = w.open("Welcome.md");
    w.frame();
    EXPECT_FALSE(w.app->empty_since());
    w.app->close_id(id, w.clock);
    w.frame();
    ASSERT_TRUE(w.app->empty_since());
    EXPECT_EQ(w.t(), 0.0);
    EXPECT_FALSE(w.control(row_id(0)));
    w.at(4.4);
    EXPECT_FALSE(w.control(row_id(0)));
    w.at(5.0);
    EXPECT_TRUE(w.control(row_id(3)));
}

} // namespace empty_state_tests
