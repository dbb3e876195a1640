// The side panels: the registry, the frame's header, the picker and the
// resize handle, over headless frames with scripted input.

#include "wendle_ui/side_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "gui/ui_state.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace side_panel_tests {

using gui::Pos2;
using gui::Rect;
using gui::Ui;
using wendle_ui::icons::Icon;
using namespace wendle_ui::side_panel;
using namespace gui_test;
using kit_test::box;
using kit_test::Screen;
using kit_test::shapes_of;
using IconCall = wendle_ui::widgets::testing::IconCall;

// The registry tests call its methods directly, while the others draw headless frames with
// scripted events and then check the shapes, icon calls and accessibility nodes that come out.
// Header draws one panel's header and keeps what the last frame reported. Window adds the registry
// and the picker, and feeds each outcome back into its own state, so a later frame sees the result
// of an earlier one. Positions come from a frame already drawn, which is why tests often run one
// before they click. Body has no behaviour: it stands for a panel's contents where identity and
// ownership matter.
class Body final : public Panel { };

// Copies the ids in registry order, so one comparison checks both which panels are there and where
// they stand.
std::vector<std::string> ids_of(PanelRegistry const& registry)
{
    std::vector<std::string> ids;
    for (PanelEntry const& e : registry.entries())
        ids.push_back(e.id);
    return ids;
}

TEST(PanelRegistry, HoldsTheFiveBuiltInPanels)
{
    PanelRegistry registry;
    struct Row {
        char const* id;
        char const* title;
        Icon icon;
        char const* toggle;
    };
    Row const rows[] = {
        { "properties", "Properties", Icon::General, "toggle_properties" },
        { "links", "Links", Icon::Link, "toggle_links" },
        { "outline", "Outline", Icon::List, "toggle_outline" },
        { "history", "History", Icon::Clock, "toggle_history" },
        { "notices", "Notifications", Icon::Bell, "toggle_notices" },
    };
    // Stops here on a mismatch, because the loop below indexes the entries by row number.
    ASSERT_EQ(registry.entries().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        PanelEntry const& e = registry.entries()[i];
        EXPECT_EQ(e.id, rows[i].id);
        EXPECT_EQ(e.title, rows[i].title);
        EXPECT_EQ(e.icon, rows[i].icon);
        EXPECT_EQ(e.toggle, rows[i].toggle);
        // A new registry knows the built-in panels by name alone: no owner, no contents and no
        // count until something sets them.
        EXPECT_FALSE(e.owner || e.body || e.badge) << e.id;
    }
}

TEST(PanelRegistry, RegistersReplacesBadgesAndRemoves)
{
    PanelRegistry registry;
    auto body = std::make_shared<Body>();
    // Watches the body without keeping it alive. The move below gives away the last strong
    // reference, so the pointer expires unless the registry stored it.
    std::weak_ptr<Body> dropped = body;
    // The id belongs to a built-in panel, so the call returns false and the entry keeps its own
    // title. Of the built-in panels, notices is the one shown further down to accept a
    // replacement.
    EXPECT_FALSE(registry.register_panel("links", "Mine", "pl", Icon::Info, std::move(body)));
    EXPECT_TRUE(dropped.expired()) << "a refused body is not kept";
    EXPECT_EQ(registry.get("links")->title, "Links");
    EXPECT_EQ(registry.entries().size(), 5u);

    EXPECT_TRUE(registry.register_panel("pl.info", "Info", "pl", Icon::Info, std::make_shared<Body>()));
    EXPECT_TRUE(registry.register_panel("pl.goals", "Goals", "pl", Icon::Bulb, std::make_shared<Body>()));
    // A registered panel's toggle name is "panel.toggle." followed by its id, unlike the built-in
    // ones, which have names of their own.
    EXPECT_EQ(registry.get("pl.info")->toggle, "panel.toggle.pl.info");
    // Set before the id is registered again, to show that the count survives the replacement.
    EXPECT_TRUE(registry.set_badge("pl.info", 3));
    auto again = std::make_shared<Body>();
    // The same id from another owner replaces the entry where it stands: pl.info stays ahead of
    // pl.goals and keeps its badge of 3, while title, icon, owner and body are the new ones.
    EXPECT_TRUE(registry.register_panel("pl.info", "Note info", "other", Icon::Check, again));
    EXPECT_EQ(ids_of(registry),
        (std::vector<std::string> { "properties", "links", "outline", "history", "notices", "pl.info", "pl.goals" }));
    PanelEntry const& info = *registry.get("pl.info");
    EXPECT_EQ(info.badge, 3u);
    EXPECT_EQ(info.title, "Note info");
    EXPECT_EQ(info.owner, "other");
    EXPECT_EQ(info.icon, Icon::Check);
    EXPECT_EQ(info.body, again);

    // What set_badge is given, what it returns, and the badge found on the entry afterwards.
    struct Badge {
        char const* id;
        std::optional<std::uint32_t> count;
        bool found;
        std::optional<std::uint32_t> kept;
    };
    // The rows run in order on one registry. The second notices row clears the 4 set by the first,
    // since a count of zero is stored as no badge, just like nullopt. An unknown id returns false.
    Badge const badges[] = {
        { "notices", 4u, true, 4u },
        { "notices", 0u, true, std::nullopt },
        { "history", 2u, true, 2u },
        { "history", std::nullopt, true, std::nullopt },
        { "nothing", 2u, false, std::nullopt },
    };
    for (Badge const& b : badges) {
        EXPECT_EQ(registry.set_badge(b.id, b.count), b.found) << b.id;
        // The unknown id has no entry to look at, so its kept value isn't compared.
        if (PanelEntry const* e = registry.get(b.id)) {
            EXPECT_EQ(e->badge, b.kept) << b.id;
        }
    }

    // Built-in panels and unknown ids are left alone, so the five built-in and two registered
    // panels are still there. Notices has its own test below.
    for (char const* own : { "properties", "links", "outline", "history" })
        registry.unregister(own);
    registry.unregister("pl.none");
    EXPECT_EQ(registry.entries().size(), 7u);
    // Removing a panel from the middle closes the gap and keeps the order of the rest.
    registry.unregister("pl.info");
    EXPECT_EQ(ids_of(registry),
        (std::vector<std::string> { "properties", "links", "outline", "history", "notices", "pl.goals" }));
}

// A plugin may take the notifications panel's place, but when it goes the
// built-in one comes back there, since its toggle command and badge still
// name it.
TEST(PanelRegistry, TheNotificationsPanelOutlivesAPluginThatReplacedIt)
{
    PanelRegistry registry;
    // Kept here so the test can tell by identity that this very body returns once the plugin's
    // panel is gone.
    auto const own = std::make_shared<Body>();
    EXPECT_TRUE(registry.set_built_in_body("notices", own));
    EXPECT_EQ(registry.get("notices")->body, own);
    // Takes the place after notices, so a panel put back at the end of the list instead of in its
    // old place would show up in the order below.
    registry.register_panel("pl.after", "After", "pl", Icon::Info, std::make_shared<Body>());
    EXPECT_FALSE(registry.set_built_in_body("pl.after", std::make_shared<Body>())) << "only a built-in panel's";
    // Set on the built-in panel, this count is carried over to the plugin's panel, but it is gone
    // when the built-in one returns.
    EXPECT_TRUE(registry.set_badge("notices", 2));
    EXPECT_TRUE(registry.register_panel("notices", "Inbox", "pl", Icon::Plugin, std::make_shared<Body>()));
    PanelEntry const* taken = registry.get("notices");
    // The plugin's panel takes over the fifth place itself rather than being added at the end.
    EXPECT_EQ(taken, &registry.entries()[4]);
    EXPECT_EQ(taken->title, "Inbox");
    // The toggle name changes with the replacement, and unregistering brings toggle_notices back.
    EXPECT_EQ(taken->toggle, "panel.toggle.notices");
    EXPECT_EQ(taken->badge, 2u);

    registry.unregister("notices");
    EXPECT_EQ(ids_of(registry),
        (std::vector<std::string> { "properties", "links", "outline", "history", "notices", "pl.after" }));
    PanelEntry const& back = registry.entries()[4];
    EXPECT_EQ(back.title, "Notifications");
    EXPECT_EQ(back.icon, Icon::Bell);
    EXPECT_EQ(back.toggle, "toggle_notices");
    EXPECT_FALSE(back.badge || back.owner);
    EXPECT_EQ(back.body, own) << "the built-in body comes back with it";

    // The built-in panel is now in place, so unregistering it again changes nothing.
    registry.unregister("notices");
    EXPECT_EQ(registry.entries().size(), 6u);
    EXPECT_EQ(registry.get("notices")->title, "Notifications");
}

// The panel over the right part of a 600 × 400 screen.
Rect const PANEL = box(260, 0, 340, 400);
Pos2 const HEADER_MIDDLE { 0, 22 };

// Draws the frame of one panel and keeps what the latest run produced: the reported rectangles and
// clicks, the icons drawn and the measured title width. Tests may change the entry before they run
// it.
struct Header {
    Screen screen { true };
    // A copy of the third built-in panel, Outline, so it outlives the temporary registry it comes
    // from.
    PanelEntry entry = PanelRegistry().entries()[2];
    std::vector<IconCall> icons;
    Framed framed;
    float title_width = 0;

    // Runs one frame. The icon list is cleared first and the watcher lives until the return, so
    // icons holds this frame's calls and none from earlier runs. The events apply to this frame
    // alone.
    gui::FullOutput const& run(bool picker_open, std::vector<gui::input::Event> events = {})
    {
        icons.clear();
        wendle_ui::widgets::testing::WatchIcons watch([&](IconCall const& call) { icons.push_back(call); });
        return screen.run(
            [&](Ui& ui) {
                // Measured with the same kit and in the same frame, so the expected switcher width
                // follows the font instead of a fixed number.
                title_width = screen.kit.text_width(ui, entry.title, 13, 600);
                framed = frame(ui, PANEL, entry, picker_open, screen.kit);
            },
            std::move(events));
    }
    // Finds the first call that drew this icon in the latest run, or nullopt if it wasn't drawn.
    std::optional<IconCall> icon(Icon which) const
    {
        auto it = std::ranges::find_if(icons, [&](IconCall const& c) { return c.icon == which; });
        return it == icons.end() ? std::nullopt : std::optional(*it);
    }
};

TEST(PanelFrame, LaysTheHeaderOutFromItsShapes)
{
    Header h;
    auto const& t = h.screen.theme;
    // The pointer rests left of the panel, which starts at x 260, so the header is drawn without
    // hover.
    auto const& out = h.run(false, { moved({ 10, 300 }) });

    // The switcher starts 8 in from the panel's left edge. Its 60 beyond the title are the 32
    // before the text, which starts at 300, and 28 after it. From y 7 and 30 high, its middle is
    // at 22, half of the 44-high header.
    EXPECT_EQ(h.framed.switcher, box(268, 7, h.title_width + 60, 30));
    EXPECT_EQ(h.framed.body, Rect({ 260, 44 }, { 600, 400 }));
    EXPECT_FALSE(h.framed.switch_clicked || h.framed.close_clicked);

    auto rects = shapes_of<gui::shape::RectShape>(out);
    ASSERT_FALSE(rects.empty());
    // Shapes come in drawing order, so the panel's fill has to be first or it would cover the
    // header.
    EXPECT_EQ(rects[0].rect, PANEL);
    EXPECT_EQ(rects[0].fill, t.chrome);
    auto lines = shapes_of<gui::shape::LineSegmentShape>(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].points[0], Pos2(260.5f, 0));
    EXPECT_EQ(lines[0].points[1], Pos2(260.5f, 400));
    EXPECT_EQ(lines[0].stroke.color, t.border);
    EXPECT_EQ(lines[0].stroke.width, 1.0f);
    EXPECT_EQ(std::ranges::count_if(rects, [&](auto const& r) { return r.rect == h.framed.switcher; }), 0)
        << "no fill at rest";

    auto list = h.icon(Icon::List);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rect.center(), Pos2(285, 22));
    EXPECT_EQ(list->color, t.accent);
    auto chevron = h.icon(Icon::ChevronDown);
    ASSERT_TRUE(chevron);
    // The chevron is placed from the switcher's right end, so it moves with the length of the
    // title. The close button is placed from the panel's right edge instead: 600 less 24 is 576.
    EXPECT_EQ(chevron->rect.center(), Pos2(h.framed.switcher.max.x - 14, 22));
    EXPECT_EQ(chevron->rect.width(), 10.0f);
    EXPECT_EQ(chevron->color, t.text_faint);
    auto close = h.icon(Icon::Close);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->rect.center(), Pos2(576, 22));

    auto title = kit_test::text_starting(out, "Outline");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->pos.x, 300.0f);
    EXPECT_NEAR(kit_test::text_rect(*title).center().y, 22.0f, 1.0f);

    // The drawn text is separate from what assistive tools read, so the labels are checked on the
    // accessibility nodes.
    EXPECT_EQ(kit_test::node(out, gui::id::make("side-panel-switch")).label, "Outline");
    EXPECT_EQ(kit_test::node(out, gui::id::make("side-panel-switch")).description, "Switch panel");
    EXPECT_EQ(kit_test::node(out, gui::id::make("side-panel-close")).label, "Close");
}

TEST(PanelFrame, LightsTheSwitcherWhileHoveredOrOpen)
{
    // The colours are pointers to theme members, so each row names a role and the expected value
    // is read from the theme in use. No fill means that no rectangle is drawn at all.
    struct Case {
        bool hovered;
        bool open;
        std::optional<gui::Color32 wendle_ui::theme::Theme::*> fill;
        gui::Color32 wendle_ui::theme::Theme::*chevron;
    };
    using T = wendle_ui::theme::Theme;
    // When the switcher is both hovered and open, the open fill wins. Either state alone is enough
    // to turn the chevron from faint to full text colour.
    Case const cases[] = {
        { false, false, std::nullopt, &T::text_faint },
        { true, false, &T::hover, &T::text },
        { false, true, &T::active, &T::text },
        { true, true, &T::active, &T::text },
    };
    for (Case const& c : cases) {
        // A new header for each case, so no hover is carried over from the one before.
        Header h;
        Pos2 at = c.hovered ? Pos2 { 290, 22 } : Pos2 { 10, 300 };
        // The first frame lays the header out and moves the pointer. The second, without events,
        // is the one whose colours are read.
        h.run(c.open, { moved(at) });
        auto const& out = h.run(c.open);
        auto rects = shapes_of<gui::shape::RectShape>(out);
        // Looks for the fill by the switcher's exact rectangle, so the panel's own fill can't be
        // taken for it.
        auto lit = std::ranges::find_if(rects, [&](auto const& r) { return r.rect == h.framed.switcher; });
        if (c.fill) {
            ASSERT_NE(lit, rects.end()) << c.hovered << c.open;
            EXPECT_EQ(lit->fill, h.screen.theme.*(*c.fill));
            EXPECT_EQ(lit->corner_radius.nw, 9.0f);
        } else {
            EXPECT_EQ(lit, rects.end());
        }
        EXPECT_EQ(h.icon(Icon::ChevronDown)->color, h.screen.theme.*c.chevron) << c.hovered << c.open;
        // The tooltip names the switcher only while the picker is closed.
        EXPECT_EQ(kit_test::node(out, gui::id::make("side-panel-switch")).description, c.open ? "" : "Switch panel");
    }
}

TEST(PanelFrame, ReportsClicksFromPointerAndKeyboard)
{
    Header h;
    // Gives framed.switcher its place, which the next line needs to aim the click.
    h.run(false);
    h.run(false, click_at(h.framed.switcher.center()));
    EXPECT_TRUE(h.framed.switch_clicked);
    EXPECT_FALSE(h.framed.close_clicked);
    // The centre of the close button. This frame must also report switch_clicked as false again,
    // since each report covers its own frame.
    h.run(false, click_at({ 576, 22 }));
    EXPECT_TRUE(h.framed.close_clicked);
    EXPECT_FALSE(h.framed.switch_clicked);

    // A fresh screen, so the clicks above leave no focus that would shift where the first Tab
    // lands.
    Header keys;
    keys.run(false);
    keys.run(false, { key(gui::Key::Tab) });
    EXPECT_TRUE(gui::has_focus(keys.screen.ctx(), gui::id::make("side-panel-switch")));
    keys.run(false, { key(gui::Key::Enter) });
    EXPECT_TRUE(keys.framed.switch_clicked);
    // Enter left the focus on the switcher, so one Tab reaches the close button. Between them the
    // two buttons cover both activating keys, Enter and Space.
    keys.run(false, { key(gui::Key::Tab) });
    keys.run(false, { key(gui::Key::Space) });
    EXPECT_TRUE(keys.framed.close_clicked);
}

TEST(PanelFrame, ALongTitleIsCutAndTheBackdropThinsTheFill)
{
    Header h;
    h.entry.title = std::string(200, 'W');
    // The panel is 240 wide, the least the resize handle allows, and 200 wide letters can't fit in
    // it.
    Rect narrow = box(360, 0, 240, 400);
    auto const& out = h.screen.run([&](Ui& ui) {
        // Set inside the frame before the panel is drawn, so this same frame's fill already uses
        // it.
        wendle_ui::backdrop::set(ui.ctx(), { .panel = 0.5f });
        h.framed = frame(ui, narrow, h.entry, false, h.screen.kit);
    });
    // The title may take the panel's width less 110, here 130, and the switcher adds its 60, so it
    // is at most 190. The lower bound below makes sure the title is cut and not dropped.
    EXPECT_LE(h.framed.switcher.width(), 240.0f - 110.0f + 60.0f + 0.01f);
    EXPECT_GT(h.framed.switcher.width(), 150.0f);
    auto rects = shapes_of<gui::shape::RectShape>(out);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].fill, wendle_ui::theme::scaled(h.screen.theme.chrome, 0.5f));
}

TEST(PanelPicker, KeepsItsLeftEdgeInsideTheContent)
{
    Rect content = box(0, 0, 1000, 600);
    struct Case {
        float left;
        float expected;
    };
    // The picker is 280 wide and stays 8 from both sides, so in 1000 points its left edge can
    // reach 1000 - 280 - 8 = 712. A wish for 900 is pulled back to that, and 2 or -50 is pushed
    // out to 8.
    Case const cases[] = {
        { 300, 300 },
        { 712, 712 },
        { 900, 712 },
        { 2, 8 },
        { -50, 8 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(picker_left(c.left, content), c.expected) << c.left;
    // Narrower than the picker: its left edge stays 8 in.
    EXPECT_EQ(picker_left(100, box(0, 0, 200, 600)), 8.0f);
}

// The application's side of the panel: the frame, then the picker while it is
// open, carrying out what they report.
struct Window {
    Screen screen { true, wendle_ui::theme::Theme::light() };
    PanelRegistry registry;
    // Matched to the panels by position: Properties, Links without one, and Outline. The list is
    // shorter than the registry, and the panels past its end simply have no shortcut.
    std::vector<std::optional<std::string>> shortcuts { "Ctrl+Alt+P", std::nullopt, "Ctrl+Shift+O" };
    std::vector<std::string> pinned { "links" };
    std::string shown = "outline";
    bool open = false;
    std::vector<Picked> outcomes;

    gui::FullOutput const& run(std::vector<gui::input::Event> events = {})
    {
        return screen.run(
            [&](Ui& ui) {
                // Dereferenced below without a check, so shown must always name a registered
                // panel.
                PanelEntry const* entry = registry.get(shown);
                // The frame comes first because the picker hangs from the switcher's rectangle,
                // and because a click on the switcher decides whether the picker is drawn in this
                // same frame.
                Framed framed = frame(ui, PANEL, *entry, open, screen.kit);
                if (framed.switch_clicked)
                    open = !open;
                if (!open)
                    return;
                Picked picked
                    = picker(ui.ctx(), framed.switcher, registry.entries(), shortcuts, pinned, shown, screen.kit);
                if (picked.kind == Picked::Kind::Nothing)
                    return;
                outcomes.push_back(picked);
                // Choosing a panel also closes the picker. Pinning leaves it open, so several pins
                // can be changed in a row.
                if (picked.kind == Picked::Kind::Show) {
                    shown = picked.id;
                    open = false;
                } else if (picked.kind == Picked::Kind::Pin) {
                    // Holds the state asked for, not the one before the click: true adds the id to
                    // the list and false takes it out.
                    if (picked.pinned)
                        pinned.push_back(picked.id);
                    else
                        std::erase(pinned, picked.id);
                } else {
                    open = false;
                }
            },
            std::move(events));
    }
};

// The top of the first text that begins with these words, or nullopt if there is none, so it
// serves both to ask whether a text is shown and to compare heights.
std::optional<float> text_top(gui::FullOutput const& out, std::string const& text)
{
    auto found = kit_test::text_starting(out, text);
    return found ? std::optional(kit_test::text_rect(*found).min.y) : std::nullopt;
}

TEST(PanelPicker, ListsBuiltInPanelsThenThoseFromPlugins)
{
    Window w;
    w.open = true;
    w.run();
    auto const& plain = w.run();
    EXPECT_TRUE(text_top(plain, "PANELS"));
    EXPECT_FALSE(text_top(plain, "FROM PLUGINS")) << "no plugin panels, no second caption";
    EXPECT_TRUE(text_top(plain, "Ctrl+Shift+O")) << "the outline's shortcut";
    EXPECT_TRUE(text_top(plain, "Ctrl+Alt+P"));

    // These two are registered while the picker is open, and the next frames must show them under
    // their own caption.
    w.registry.register_panel("pl.info", "Note info", "pl", Icon::Info, std::make_shared<Body>());
    w.registry.register_panel("pl.tasks", "Tasks", "pl", Icon::Check, std::make_shared<Body>());
    w.run();
    auto const& both = w.run();
    auto panels = text_top(both, "PANELS");
    auto notifications = text_top(both, "Notifications");
    auto plugins = text_top(both, "FROM PLUGINS");
    auto info = text_top(both, "Note info");
    auto tasks = text_top(both, "Tasks");
    ASSERT_TRUE(panels && notifications && plugins && info && tasks);
    EXPECT_LT(*panels, *notifications);
    EXPECT_LT(*notifications, *plugins);
    EXPECT_LT(*plugins, *info);
    EXPECT_LT(*info, *tasks);
    // No other text begins with a 7, so the one found once the badge is set has to be the count.
    EXPECT_FALSE(text_top(both, "7"));
    // A count on a panel shows on its row, pinned or not.
    (void)w.registry.set_badge("pl.tasks", 7);
    w.run();
    auto const& counted = w.run();
    auto const seven = kit_test::text_starting(counted, "7");
    auto const row = kit_test::text_starting(counted, "Tasks");
    ASSERT_TRUE(seven && row) << "the count on the Tasks row";
    EXPECT_NEAR(kit_test::text_rect(*seven).center().y, kit_test::text_rect(*row).center().y, 2.0f);
    auto captions = kit_test::texts_of(both);
    // One caption stands for all plugin panels together, however many there are.
    EXPECT_EQ(std::ranges::count_if(captions, [](auto const& t) { return t.galley->job.text == "FROM PLUGINS"; }), 1);

    // 6 below the switcher, from its left edge, with a 6-point margin: the
    // shown panel's row fills the content's 268 points.
    std::vector<Rect> fills;
    gui::LayerId const picker_layer { gui::Order::Foreground, gui::id::make("panel-picker") };
    for (auto const& span : both.layers) {
        // Each layer owns a range of the shared shape list. Checking the layer in the loop
        // condition skips the ranges of other layers, so fills in the header aren't counted.
        for (std::uint32_t i = span.begin; span.layer == picker_layer && i < span.end; ++i) {
            auto const* r = std::get_if<gui::shape::RectShape>(&both.shapes[i].shape.value);
            if (r && r->rect.height() == wendle_ui::widgets::ROW_HEIGHT)
                fills.push_back(r->rect);
        }
    }
    // At rest the row of the panel on screen is the only one with a fill.
    ASSERT_EQ(fills.size(), 1u);
    // The picker lines up with the switcher at 268. On this 600-wide screen it could start as far
    // right as 600 - 280 - 8 = 312, so nothing shifts it.
    EXPECT_EQ(fills[0].min.x, 268.0f + 6.0f);
    EXPECT_EQ(fills[0].width(), 268.0f);
    // The switcher ends at 37. The gap and the margin of 6 each put the content's top at 49, and
    // the caption must begin within 20 below that.
    EXPECT_GE(*panels, 7.0f + 30.0f + 6.0f + 6.0f);
    EXPECT_LT(*panels, 7.0f + 30.0f + 6.0f + 6.0f + 20.0f);
}

TEST(PanelPicker, RowsShowPinAndClose)
{
    Window w;
    w.open = true;
    auto const& first = w.run();
    auto row_centre = [&](std::string const& title) {
        auto found = kit_test::text_starting(first, title);
        EXPECT_TRUE(found) << title;
        return found ? kit_test::text_rect(*found).center() : Pos2 {};
    };
    // All three places are looked up before the next frame runs, and the steps then click at them.
    Pos2 history = row_centre("History");
    Pos2 links = row_centre("Links");
    Pos2 properties = row_centre("Properties");
    // The pin button sits 16 in from the row's right end.
    auto pin_at = [&](Pos2 row) { return Pos2 { 268.0f + 6.0f + 268.0f - 16.0f, row.y }; };

    struct Step {
        std::vector<gui::input::Event> events;
        std::optional<Picked> outcome;
    };
    // The order matters, as the steps share one window. Links starts pinned, so its click asks to
    // unpin, while Properties isn't and asks to pin. Moving away reports nothing. Choosing History
    // comes last because it closes the picker.
    std::vector<Step> const steps {
        { click_at(pin_at(links)), Picked::pin("links", false) },
        { click_at(pin_at(properties)), Picked::pin("properties", true) },
        { { moved({ 10, 390 }) }, std::nullopt },
        { click_at(history), Picked::show("history") },
    };
    for (Step const& step : steps) {
        w.outcomes.clear();
        w.run(step.events);
        // An extra frame without events, so an outcome reported twice would make the count wrong.
        w.run();
        if (step.outcome) {
            ASSERT_EQ(w.outcomes.size(), 1u);
            EXPECT_EQ(w.outcomes[0], *step.outcome);
        } else {
            EXPECT_TRUE(w.outcomes.empty());
        }
    }
    EXPECT_EQ(w.pinned, std::vector<std::string> { "properties" });
    EXPECT_EQ(w.shown, "history");
    EXPECT_FALSE(w.open);

    // Escape and a click outside both the picker and the panel give the same outcome. The picker
    // is opened by hand each time and drawn once before it is asked to close.
    for (auto const& closing : { std::vector { key(gui::Key::Escape) }, click_at({ 20, 300 }) }) {
        w.open = true;
        w.outcomes.clear();
        w.run();
        w.run(closing);
        ASSERT_EQ(w.outcomes.size(), 1u);
        EXPECT_EQ(w.outcomes[0], Picked::close());
        EXPECT_FALSE(w.open);
    }
}

TEST(PanelPicker, WorksFromTheKeyboardAlone)
{
    Window w;
    w.run();
    w.run({ key(gui::Key::Tab) });
    // Enter opens the picker in this very frame, so the list is already there for the next key.
    w.run({ key(gui::Key::Enter) });
    EXPECT_TRUE(w.open);
    // The list takes the keys at the panel on screen: past its pin, History.
    w.run({ key(gui::Key::Tab) });
    // The first Tab went from the Outline row to its pin button, and this one reaches the next
    // row.
    w.run({ key(gui::Key::Tab) });
    w.run({ key(gui::Key::Enter) });
    ASSERT_EQ(w.outcomes.size(), 1u);
    EXPECT_EQ(w.outcomes[0], Picked::show("history"));
    EXPECT_FALSE(w.open);

    // The keys are back on the switcher: open again and pin the panel on screen.
    w.outcomes.clear();
    w.run();
    EXPECT_TRUE(gui::has_focus(w.screen.ctx(), gui::id::make("side-panel-switch")));
    w.run({ key(gui::Key::Enter) });
    // The list now starts at History, the panel on screen, so a single Tab lands on its pin.
    // History isn't pinned yet, so Enter asks for true.
    w.run({ key(gui::Key::Tab) });
    w.run({ key(gui::Key::Enter) });
    ASSERT_EQ(w.outcomes.size(), 1u);
    EXPECT_EQ(w.outcomes[0], Picked::pin("history", true));
}

TEST(PanelResize, DragsTheLeftEdgeWithinItsLimits)
{
    struct Case {
        float dx;
        float scale;
        float width;
    };
    // Every case starts from a width of 340. Dragging left widens the panel, and the result is
    // held between 240 and 560. At a scale of 2, a move of 20 on screen is 10 in the layer: 340 +
    // 10 = 350.
    Case const cases[] = {
        { -20, 1, 360 },
        { 30, 1, 310 },
        { -1000, 1, 560 },
        { 1000, 1, 240 },
        { -20, 2, 350 },
    };
    for (Case const& c : cases) {
        Screen s;
        float width = 340;
        int ended = 0;
        // The rectangle stays the same through the drag, so any change in width comes from the
        // pointer alone.
        Rect panel = box(100, 0, 100, 200);
        auto body = [&](Ui& ui) {
            // Set before the handle is drawn, so that pointer positions are converted with this
            // case's scale.
            gui::set_layer_transform(ui.ctx(), ui.layer_id(), gui::transform::TSTransform { c.scale, {} });
            if (resize_handle(ui, panel, width, s.theme))
                ++ended;
        };
        // One point inside the panel's left edge in the layer, scaled up to where the pointer must
        // be on screen.
        Pos2 grip { 101 * c.scale, 100 * c.scale };
        Pos2 to = grip + gui::Vec2 { c.dx, 0 };
        s.run(body, { moved(grip) });
        s.run(body, { pressed(grip) });
        s.run(body, { moved(to) });
        // Checked before the release, because the width has to follow the pointer during the drag
        // and not just at its end.
        EXPECT_EQ(width, c.width) << c.dx << " at " << c.scale;
        s.run(body, { released(to) });
        s.run(body);
        // Idle frames after the release must neither move the width again nor report the end of
        // the drag a second time.
        s.run(body);
        EXPECT_EQ(width, c.width) << c.dx << " at " << c.scale;
        EXPECT_EQ(ended, 1) << c.dx << " at " << c.scale;
    }
}

} // namespace side_panel_tests
