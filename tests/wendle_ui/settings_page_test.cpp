// The settings overlay's frame: where its lists go, how page picks, the back
// button and the zoom button act, and how the overlay fits the window.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/scroll.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace {

using gui::Rect;
using gui::Vec2;
using kit_test::box;
using kit_test::Screen;
using wendle_ui::settings_page::Action;
using wendle_ui::settings_page::SettingsPage;

struct Calls {
    int back = 0;
    int leave = 0;
};

class TestPage : public wendle_ui::settings_page::Page {
public:
    TestPage(std::string id, std::uint8_t place, Calls* calls)
        : m_id(std::move(id))
        , m_place(place)
        , m_calls(calls)
    {
    }
    std::string_view id() const override { return m_id; }
    std::string_view title() const override { return m_id; }
    std::uint8_t place() const override { return m_place; }
    std::optional<std::string> subpage() const override { return sub; }
    void back() override
    {
        ++m_calls->back;
        sub.reset();
    }
    void leave() override { ++m_calls->leave; }
    bool wants_keys() const override { return keys; }
    std::optional<std::string> body(
        gui::Ui& ui, wendle_ui::widgets::Kit const&, wendle_ui::settings::Settings&) override
    {
        ui.allocate_space({ 100, 2000 });
        return std::exchange(open_next, std::nullopt);
    }

    std::optional<std::string> sub;
    std::optional<std::string> open_next;
    bool keys = false;

private:
    std::string m_id;
    std::uint8_t m_place;
    Calls* m_calls;
};

// Built-in pages "General" and "Editor", a plugin page "Plugin", and
// `lower` pages of the lower list.
SettingsPage pages(Calls& calls, std::size_t lower)
{
    SettingsPage screen;
    screen.pages.push_back(std::make_unique<TestPage>("General", 0, &calls));
    screen.pages.push_back(std::make_unique<TestPage>("Editor", 0, &calls));
    for (std::size_t i = 0; i < lower; ++i)
        screen.pages.push_back(std::make_unique<TestPage>("Lower " + std::to_string(i), 1, &calls));
    screen.builtin = screen.pages.size();
    screen.pages.push_back(std::make_unique<TestPage>("Plugin", 0, &calls));
    return screen;
}

TestPage& page(SettingsPage& screen, std::size_t i)
{
    return static_cast<TestPage&>(*screen.pages[i]);
}

gui::Id nav_row(std::size_t index)
{
    return gui::id::child(gui::id::make("settings-nav-row"), index);
}

struct Harness {
    Screen s { true };
    Calls calls;
    SettingsPage screen;
    wendle_ui::settings::Settings settings;
    std::vector<Action> actions;
    bool zoomed = false;
    Rect card = box(0, 0, 590, 390);

    explicit Harness(std::size_t lower)
        : screen(pages(calls, lower))
    {
    }
    gui::FullOutput const& run(std::vector<gui::input::Event> events = {})
    {
        return s.run(
            [&](gui::Ui& ui) { wendle_ui::settings_page::frame(ui, s.kit, screen, settings, zoomed, card, actions); },
            std::move(events));
    }
    Rect bounds(gui::Id id) { return kit_test::node(run(), id).bounds; }
    void click(gui::Id id)
    {
        gui::Pos2 at = bounds(id).center();
        for (auto const& e : gui_test::click_at(at))
            run({ e });
    }
};

TEST(SettingsFrame, TheNavigationListEndsAboveTheLowerList)
{
    struct Case {
        std::size_t lower;
        float list_bottom;
    };
    for (Case c : { Case { 0, 390 - 12 }, Case { 3, 390 - 12 - 111 } }) {
        Harness h(c.lower);
        auto const& out = h.run();
        EXPECT_EQ(kit_test::node(out, gui::id::make("settings-nav")).bounds, Rect({ 10, 46 }, { 186, c.list_bottom }))
            << c.lower;
        // The lower list is a rule and rows 30 high, 4 apart, ending 14 above the card's bottom.
        for (std::size_t i = 0; i < c.lower; ++i) {
            Rect row = kit_test::node(out, nav_row(2 + i)).bounds;
            EXPECT_EQ(row,
                Rect({ 10, 390 - 14 - 34 * static_cast<float>(c.lower - i) + 4 },
                    { 186, 390 - 14 - 34 * static_cast<float>(c.lower - 1 - i) }))
                << i;
        }
        // The lower list's rule, the only line across the pane besides the
        // one above the plugin pages.
        int rules = 0;
        for (auto const& line : kit_test::shapes_of<gui::shape::LineSegmentShape>(out))
            if (line.points[0].x == 16 && line.points[1].x == 180)
                ++rules;
        EXPECT_EQ(rules, c.lower == 0 ? 1 : 2) << c.lower;
    }
}

TEST(SettingsFrame, PickingAPage)
{
    struct Case {
        char const* name;
        std::size_t picked;
        bool on_subpage;
        std::size_t open_after;
        int back;
        int leave;
    };
    Case const cases[] = {
        { "another page: leave, then switch", 1, false, 1, 0, 1 },
        { "the open page on a sub-page: back, no leave", 0, true, 0, 1, 0 },
        { "an index past the last page: nothing", 9, true, 0, 0, 0 },
    };
    for (Case const& c : cases) {
        Calls calls;
        SettingsPage screen = pages(calls, 0);
        if (c.on_subpage)
            page(screen, 0).sub = "Fonts";
        screen.pick(c.picked);
        EXPECT_EQ(screen.open, c.open_after) << c.name;
        EXPECT_EQ(calls.back, c.back) << c.name;
        EXPECT_EQ(calls.leave, c.leave) << c.name;
    }

    // The same through a click on the open page's own row.
    Harness h(0);
    page(h.screen, 0).sub = "Fonts";
    h.click(nav_row(0));
    EXPECT_EQ(h.calls.back, 1);
    EXPECT_EQ(h.calls.leave, 0);
    EXPECT_FALSE(page(h.screen, 0).sub);
    h.click(nav_row(2));
    EXPECT_EQ(h.screen.open, 2u) << "the plugin page";
    EXPECT_EQ(h.calls.leave, 1);
}

TEST(SettingsFrame, ButtonsAndTheirNames)
{
    for (bool zoomed : { false, true }) {
        Harness h(0);
        h.zoomed = zoomed;
        auto const& out = h.run();
        EXPECT_EQ(kit_test::node(out, gui::id::make("settings-zoom")).label, zoomed ? "Restore" : "Maximize");
        EXPECT_EQ(kit_test::node(out, gui::id::make("settings-close")).label, "Close");
        EXPECT_EQ(kit_test::node(out, gui::id::make("settings-zoom")).bounds,
            Rect::from_center_size({ 590 - 56, 26 }, { 24, 24 }));
    }

    Harness h(0);
    h.click(gui::id::make("settings-close"));
    EXPECT_EQ(h.actions, std::vector<Action> { wendle_ui::settings_page::action::Close {} });

    h.actions.clear();
    h.settings.settings_size = Vec2 { 700, 500 };
    h.click(gui::id::make("settings-zoom"));
    EXPECT_EQ(h.actions, std::vector<Action> { wendle_ui::settings_page::action::Changed {} });
    EXPECT_EQ(h.settings.settings_size, Vec2(100000, 100000));
    // Restoring brings back the size the card had when it was zoomed.
    h.zoomed = true;
    h.click(gui::id::make("settings-zoom"));
    EXPECT_EQ(h.settings.settings_size, Vec2(590, 390));
}

TEST(SettingsFrame, SubPagesHaveABackButtonNamedAfterThePage)
{
    Harness h(0);
    EXPECT_EQ(kit_test::node(h.run(), gui::id::make("settings-back")).role, gui::accessibility::Role::Unknown);
    page(h.screen, 0).sub = "Fonts";
    auto const& out = h.run();
    auto const& back = kit_test::node(out, gui::id::make("settings-back"));
    EXPECT_EQ(back.label, "Back to General");
    EXPECT_EQ(back.bounds, Rect::from_min_size({ 232 - 5, 24 - 1 }, { 24, 24 }));
    EXPECT_TRUE(kit_test::text_starting(out, "Fonts"));
    h.click(gui::id::make("settings-back"));
    EXPECT_EQ(h.calls.back, 1);
    EXPECT_EQ(h.screen.open, 0u);
}

TEST(SettingsFrame, EachPageKeepsItsScrollAndMayOpenAnother)
{
    Harness h(0);
    auto body = [](std::size_t i) { return gui::id::child(gui::id::make("settings-body"), i); };
    h.run();
    EXPECT_EQ(kit_test::node(h.run(), body(0)).bounds, Rect({ 232, 72 }, { 590 - 36 + 18, 390 - 16 }));
    gui::ScrollArea::scroll_to(h.s.ctx(), body(0), { 0, 300 });
    page(h.screen, 0).open_next = "Editor";
    h.run();
    EXPECT_EQ(h.screen.open, 1u);
    h.run();
    EXPECT_EQ(gui::ScrollArea::offset_of(h.s.ctx(), body(1)).y, 0);
    h.screen.pick(0);
    h.run();
    EXPECT_EQ(gui::ScrollArea::offset_of(h.s.ctx(), body(0)).y, 300);
}

TEST(SettingsFrame, KeyboardOnlyOpensAPageAndEscapeCloses)
{
    Calls calls;
    SettingsPage screen = pages(calls, 0);
    Screen s(true);
    wendle_ui::settings::Settings settings;
    std::vector<Action> actions;
    auto frame = [&](std::vector<gui::input::Event> events) {
        s.frames.run(std::move(events), [&](gui::Context& ctx) { actions = screen.show(ctx, s.kit, settings); });
    };
    frame({});
    bool reached = false;
    for (int i = 0; i < 12 && !reached; ++i) {
        frame({ gui_test::key(gui::Key::Tab) });
        reached = gui::has_focus(s.ctx(), nav_row(1));
    }
    ASSERT_TRUE(reached) << "Tab reaches the second row";
    frame({ gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(screen.open, 1u);
    EXPECT_TRUE(actions.empty());

    page(screen, 1).keys = true;
    frame({ gui_test::key(gui::Key::Escape) });
    EXPECT_TRUE(actions.empty()) << "the page takes the keys";
    page(screen, 1).keys = false;
    frame({ gui_test::key(gui::Key::Escape) });
    EXPECT_EQ(actions, std::vector<Action> { wendle_ui::settings_page::action::Close {} });
}

TEST(SettingsFrame, TheOverlayFitsTheWindow)
{
    struct Case {
        char const* name;
        Vec2 window;
        std::optional<Vec2> wanted;
        Vec2 size;
        bool zoomed;
    };
    Case const cases[] = {
        { "unset: the default", { 1280, 800 }, std::nullopt, { 800, 580 }, false },
        { "too small: the least", { 1280, 800 }, Vec2 { 100, 100 }, { 640, 420 }, false },
        { "zoomed: the largest", { 1280, 800 }, Vec2 { 100000, 100000 }, { 1240, 760 }, true },
        { "within a point of the largest", { 1280, 800 }, Vec2 { 1239.5f, 759 }, { 1239.5f, 759 }, true },
        { "a small window", { 500, 300 }, std::nullopt, { 460, 260 }, true },
        { "a tiny window: at least 320 x 240", { 100, 100 }, std::nullopt, { 320, 240 }, true },
        { "not a number", { 1280, 800 }, Vec2 { NAN, 500 }, { 800, 580 }, false },
    };
    for (Case const& c : cases) {
        auto fit = wendle_ui::settings_page::fit(c.window, c.wanted);
        EXPECT_EQ(fit.size, c.size) << c.name;
        EXPECT_EQ(fit.zoomed, c.zoomed) << c.name;
    }
}

} // namespace
