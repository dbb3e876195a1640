// The settings overlay: the pages it is built with and how they are opened
// and replaced, where its list and buttons go, how it fits the window, its
// keys, its grips and the order of the actions a frame gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/scroll.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace settings_page_tests {

namespace sa = wendle_ui::settings_page::action;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::settings::Size;
using wendle_ui::settings_page::Action;
using wendle_ui::settings_page::Place;
using wendle_ui::settings_page::SettingsPage;
using Actions = std::vector<Action>;

// What the test pages were told. All pages of one test write into the same object, so a count is
// the total over the overlay and does not say which page was called.
struct Calls {
    int back = 0;
    int leave = 0;
    // Items in the order they were handed over. An empty string is an entry of its own, which
    // tells "handed an empty item" from "handed none".
    std::vector<std::string> items;
    // Frames' worth of Escape that got as far as a page's body, whether its field or the page
    // itself took the key.
    int escapes = 0;
};

// A page driven by its public fields, which a test sets between frames. It does not own the Calls
// it writes to, so that object must outlive the page.
class TestPage : public wendle_ui::settings_page::Page {
public:
    TestPage(std::string id, Place place, Calls* calls)
        : m_id(std::move(id))
        , m_place(place)
        , m_calls(calls)
    {
    }
    std::string_view id() const override { return m_id; }
    // Falls back to the id, so a page without a set title still has a name to show.
    std::string_view title() const override { return title_text.empty() ? m_id : title_text; }
    wendle_ui::icons::Icon icon() const override { return wendle_ui::icons::Icon::Settings; }
    Place place() const override { return m_place; }
    std::optional<std::string> subpage() const override { return sub; }
    // Clears the sub-page as well as counting, so that the next frame finds the page on its main
    // view.
    void back() override
    {
        ++m_calls->back;
        sub.reset();
    }
    void leave() override { ++m_calls->leave; }
    void open_item(std::string_view item) override { m_calls->items.emplace_back(item); }
    bool wants_keys() const override { return keys; }
    // The order matters here: the field gets its chance at Escape before the page does. The other
    // way round, the page would swallow the key and the field would keep its focus.
    void show(gui::ui::Ui& ui, wendle_ui::settings_page::PageContext& context) override
    {
        if (field) {
            // A text field as the kit's are: it keeps the keys while it
            // has them, and Escape leaves it.
            gui::Id const id = gui::id::make("test-field");
            gui::Response const r = ui.interact(ui.allocate_space({ 100, 30 }), id, gui::Sense::click_only());
            // The lock is renewed in each frame in which the field has focus; once focus is given
            // up, no new lock is made.
            if (r.has_focus)
                gui::lock_keys(ui.ctx(), id);
            if (r.has_focus && gui::consume_key(ui.ctx(), {}, gui::Key::Escape)) {
                gui::surrender_focus(ui.ctx(), id);
                ++m_calls->escapes;
            }
        }
        // An empty modifier set means plain Escape only. The call removes what it matches, so a
        // key the field has just taken is not counted twice.
        if (gui::consume_key(ui.ctx(), {}, gui::Key::Escape))
            ++m_calls->escapes;
        // Far taller than the card, so the body has something to scroll.
        ui.allocate_space({ 100, 2000 });
        // The list is not emptied, so the same actions come again in every frame the page is
        // drawn.
        for (Action const& action : push)
            context.actions.push_back(action);
        // The exchange leaves the field empty, so a request is made in one frame only, even when
        // no page answers to it.
        if (open_next)
            context.open = std::exchange(open_next, std::nullopt);
    }

    std::string title_text;
    std::optional<std::string> sub;
    std::optional<std::string> open_next;
    Actions push;
    bool keys = false;
    bool field = false;

private:
    std::string m_id;
    Place m_place;
    Calls* m_calls;
};

// Keeps the address of `calls`, which must therefore be declared before whatever holds the page.
std::unique_ptr<wendle_ui::settings_page::Page> test_page(std::string id, Calls& calls, Place place = Place::List)
{
    return std::make_unique<TestPage>(std::move(id), place, &calls);
}

// Built-in pages "general" and "editor", `foot` pages at the foot, then
// `plugins` plugin pages.
SettingsPage pages(Calls& calls, std::size_t foot, std::size_t plugins = 1)
{
    SettingsPage screen;
    screen.pages.push_back(test_page("general", calls));
    screen.pages.push_back(test_page("editor", calls));
    for (std::size_t i = 0; i < foot; ++i)
        screen.pages.push_back(test_page("foot-" + std::to_string(i), calls, Place::Foot));
    // Plugin pages start behind the foot pages in the vector, wherever those are drawn. With three
    // foot pages first_plugin is 2 + 3 = 5, and "plugin-0" has index 5.
    screen.first_plugin = screen.pages.size();
    screen.plugin_count = plugins;
    for (std::size_t i = 0; i < plugins; ++i)
        screen.pages.push_back(test_page("plugin-" + std::to_string(i), calls));
    return screen;
}

// The cast is unchecked. It holds only for pages made by test_page, not for those an overlay gets
// from with_pages.
TestPage& page(SettingsPage& screen, std::size_t i)
{
    return static_cast<TestPage&>(*screen.pages[i]);
}

std::vector<std::string> ids(SettingsPage const& screen)
{
    std::vector<std::string> out;
    for (auto const& p : screen.pages)
        out.emplace_back(p->id());
    return out;
}

// The index is the page's place in `pages`, not its position on screen: with foot pages present,
// row 2 is the first of them and the plugin rows come after.
gui::Id nav_row(std::size_t index)
{
    return gui::id::child(gui::id::make("settings-nav-row"), index);
}

// Each of dx and dy is -1, 0 or 1 and names a side: (1, 0) is the right edge, (-1, -1) the top
// left corner. (0, 0) names no edge.
gui::Id grip(int dx, int dy)
{
    return gui::id::child(gui::id::child(gui::id::make("settings-grip"), dx), dy);
}

// True when some painted text begins with `text`; it need not be the whole text.
bool painted(gui::FullOutput const& out, std::string const& text)
{
    return kit_test::text_starting(out, text).has_value();
}

// The card's body alone, in a card the test places.
struct Framed {
    // Members are built in the order they are declared. The screen must come before env, which
    // takes its theme and fonts, and `calls` before `screen`, whose pages keep its address.
    kit_test::Screen s { true };
    Calls calls;
    SettingsPage screen;
    wendle_ui::settings::Settings settings;
    wendle_ui::settings_page::SettingsEnv env { .theme = s.theme, .fonts = s.fonts };
    Actions actions;
    // Set by hand to agree with `card`, so the window's size and fit() play no part in these
    // tests.
    wendle_ui::settings_page::Fit fitted { { 590, 390 }, { 320, 240 }, { 1240, 760 }, false };
    Rect card = box(0, 0, 590, 390);

    explicit Framed(std::size_t foot, std::size_t plugins = 1)
        : screen(pages(calls, foot, plugins))
    {
    }
    static Rect box(float x, float y, float w, float h) { return kit_test::box(x, y, w, h); }
    // The harness does not clear `actions` between frames, so a test must allow for what earlier
    // frames added.
    gui::FullOutput const& run(std::vector<gui::input::Event> events = {})
    {
        return s.run(
            [&](gui::Ui& ui) { wendle_ui::settings_page::frame(ui, screen, settings, env, fitted, card, actions); },
            std::move(events));
    }
    // Draws a frame without input to find the node. A page's pending open_next is used up by that
    // frame too.
    Rect bounds(gui::Id id) { return kit_test::node(run(), id).bounds; }
    // Each event of the click gets its own frame, so that press and release are seen one after the
    // other, against a layout that has already been drawn.
    void click(gui::Id id)
    {
        Pos2 at = bounds(id).center();
        for (auto const& e : gui_test::click_at(at))
            run({ e });
    }
};

// The whole overlay in a window of 1280 by 800, as the application shows it.
struct Shown {
    // Theme and fonts must stay above env, which is built from them.
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
    wendle_ui::fonts::FontSet fonts;
    gui_test::Frames frames { { 1280, 800 } };
    Calls calls;
    SettingsPage screen;
    wendle_ui::settings::Settings settings;
    wendle_ui::settings_page::SettingsEnv env { .theme = theme, .fonts = fonts };
    Actions actions;
    double time = 1.0;

    // The pages arrive already bound to the caller's Calls, so the caller declares that object
    // first and it is destroyed last.
    explicit Shown(SettingsPage overlay)
        : screen(std::move(overlay))
    {
        // The tests find rows, buttons and grips through the accessibility nodes, so these have to
        // be produced from the first frame on.
        gui::set_accessibility(frames.ctx(), true);
    }
    gui::FullOutput const& run(std::vector<gui::input::Event> events = {})
    {
        // Time moves 0.05 s per frame. Clicks sent in neighbouring frames are thus close enough
        // together to count as a double click.
        time += 0.05;
        // `actions` is replaced by each frame's result, so a test must read it before it runs the
        // next one.
        return frames.run(
            std::move(events), [&](gui::Context& ctx) { actions = screen.show(ctx, settings, env); }, time);
    }
    gui::Context& ctx() { return frames.ctx(); }
};

TEST(SettingsOverlay, BuiltWithTheBuiltInPagesThenPluginPagesThenMakersPages)
{
    struct Row {
        std::string_view id;
        std::string_view title;
        wendle_ui::icons::Icon icon;
        Place place;
    };
    using wendle_ui::icons::Icon;
    // The rows are in vector order. "open-source" is the last built-in page although it is drawn
    // at the foot.
    Row const rows[] = {
        { "general", "General", Icon::General, Place::List },
        { "appearance", "Appearance", Icon::Appearance, Place::List },
        { "background", "Background", Icon::Image, Place::List },
        { "editor", "Editor", Icon::Text, Place::List },
        { "properties", "Properties", Icon::General, Place::List },
        { "daily-notes", "Daily notes", Icon::Calendar, Place::List },
        { "keybindings", "Keybindings", Icon::Keyboard, Place::List },
        { "studio", "Theme studio", Icon::Rename, Place::List },
        { "plugins", "Plugins", Icon::Plugin, Place::List },
        { "logs", "Logs", Icon::List, Place::List },
        { "open-source", "Open source", Icon::Info, Place::Foot },
    };
    Calls calls;
    wendle_ui::settings_page::PageRegistry registry;
    // A maker is a function that builds a page; the overlay calls it while it is being put
    // together.
    registry.makers.push_back([&] { return test_page("made", calls); });
    std::vector<std::unique_ptr<wendle_ui::settings_page::Page>> plugins;
    plugins.push_back(test_page("acme.one", calls));
    plugins.push_back(test_page("acme.two", calls));
    SettingsPage const overlay = SettingsPage::with_pages(registry, std::move(plugins));

    // Eleven built-in pages, two from plugins and one from the maker make 14.
    ASSERT_EQ(overlay.pages.size(), std::size(rows) + 3);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        wendle_ui::settings_page::Page const& made = *overlay.pages[i];
        EXPECT_EQ(made.id(), rows[i].id) << i;
        EXPECT_EQ(made.title(), rows[i].title) << i;
        EXPECT_EQ(made.icon(), rows[i].icon) << i;
        EXPECT_EQ(made.place(), rows[i].place) << i;
        EXPECT_EQ(made.subpage(), std::nullopt) << i;
    }
    // The plugin range begins right after the built-in pages, foot page included, and the maker's
    // page follows at 11 + 2 = 13.
    EXPECT_EQ(overlay.first_plugin, 11u);
    EXPECT_EQ(overlay.plugin_count, 2u);
    EXPECT_EQ(overlay.pages[11]->id(), "acme.one");
    EXPECT_EQ(overlay.pages[12]->id(), "acme.two");
    EXPECT_EQ(overlay.pages[13]->id(), "made");
    EXPECT_EQ(overlay.open, 3u) << "it opens on the Editor page";

    // The title is asked for anew on each call, so an overlay that is already built follows the
    // flag. The flag is shared by the whole process and is put back for the tests that run later.
    wendle_perf::DEV.store(true);
    EXPECT_EQ(overlay.pages[9]->title(), "Logs & performance");
    wendle_perf::DEV.store(false);
    EXPECT_EQ(overlay.pages[9]->title(), "Logs");
}

// The target is split at its first slash: "plugin-0/a/b" opens "plugin-0" and hands it "a/b". The
// id must match in full. A target that is not found changes nothing and calls no page.
TEST(SettingsOverlay, OpeningAPageById)
{
    struct Case {
        std::string_view name;
        std::string_view target;
        bool found;
        std::size_t open_after;
        std::vector<std::string> items;
        int back;
        int leave;
    };
    Case const cases[] = {
        { "another page with an item", "plugin-0/performance", true, 2, { "performance" }, 0, 1 },
        { "a slash alone hands an empty item", "plugin-0/", true, 2, { "" }, 0, 1 },
        { "the id alone hands none", "general", true, 0, {}, 0, 1 },
        { "the item keeps its own slashes", "plugin-0/a/b", true, 2, { "a/b" }, 0, 1 },
        { "an id no page has", "nope", false, 1, {}, 0, 0 },
        { "only the whole id counts", "edit", false, 1, {}, 0, 0 },
        { "the open page's own id goes back, no leave", "editor", true, 1, {}, 1, 0 },
        { "and still hands its item", "editor/x", true, 1, { "x" }, 1, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        SettingsPage screen = pages(calls, 0);
        // Starts on "editor". The indexes are general 0, editor 1 and plugin-0 2, so a target of
        // "editor" is the page already open.
        screen.open = 1;
        EXPECT_EQ(screen.open_page(c.target), c.found);
        EXPECT_EQ(screen.open, c.open_after);
        EXPECT_EQ(calls.items, c.items);
        EXPECT_EQ(calls.back, c.back);
        EXPECT_EQ(calls.leave, c.leave);
    }
}

// Only the plugin range is exchanged. The open page is followed by its id rather than its index,
// since the pages behind the range move when the number of plugins changes.
TEST(SettingsOverlay, PluginPagesAreReplacedKeepingTheOpenPage)
{
    struct Case {
        std::string_view name;
        std::string_view open;
        std::vector<std::string> plugins;
        bool has_plugins_page;
        std::string_view open_after;
    };
    // In the last case "made" goes from index 4 to 5, as three plugin pages replace two. An index
    // left at 4 would show "z" instead.
    Case const cases[] = {
        { "the open plugin page survives by id", "b", { "c", "b" }, true, "b" },
        { "gone: the Plugins page", "b", { "c" }, true, "plugins" },
        { "gone, and no Plugins page: the first", "b", {}, false, "general" },
        { "a built-in page stays open", "general", { "x", "y", "z" }, true, "general" },
        { "a maker's page stays open where it moved", "made", { "x", "y", "z" }, true, "made" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        SettingsPage screen;
        screen.pages.push_back(test_page("general", calls));
        if (c.has_plugins_page)
            screen.pages.push_back(test_page("plugins", calls));
        // This is 2 with a Plugins page and 1 without.
        screen.first_plugin = screen.pages.size();
        for (std::string id : { "a", "b" })
            screen.pages.push_back(test_page(id, calls));
        // Must equal the number of pages just added, because first_plugin and plugin_count
        // together say which pages get replaced.
        screen.plugin_count = 2;
        screen.pages.push_back(test_page("made", calls));
        ASSERT_TRUE(screen.open_page(c.open));
        // Opening the page above may already have told "general" to leave. The count is cleared so
        // that the check at the end sees the replacement alone.
        calls.leave = 0;

        std::vector<std::unique_ptr<wendle_ui::settings_page::Page>> fresh;
        for (std::string const& id : c.plugins)
            fresh.push_back(test_page(id, calls));
        screen.set_plugin_pages(std::move(fresh));

        std::vector<std::string> wanted { "general" };
        if (c.has_plugins_page)
            wanted.emplace_back("plugins");
        wanted.insert(wanted.end(), c.plugins.begin(), c.plugins.end());
        wanted.emplace_back("made");
        EXPECT_EQ(ids(screen), wanted);
        EXPECT_EQ(screen.plugin_count, c.plugins.size());
        EXPECT_EQ(screen.pages[screen.open]->id(), c.open_after);
        // Replacing pages is not leaving one: no page is told, even when the open page is among
        // those removed.
        EXPECT_EQ(calls.leave, 0);
    }
}

// The largest card is the window less 40 on each axis, but never under 320 x 240: 1200 x 800
// allows 1160 x 760, while 300 x 200 would give 260 x 160 and is raised. An unset size means 800 x
// 580, held to that largest size.
TEST(SettingsOverlay, TheCardFitsTheWindow)
{
    struct Case {
        std::string_view name;
        Vec2 window;
        std::optional<Vec2> wanted;
        Vec2 size;
        bool zoomed;
    };
    // A wanted size with one unusable axis is dropped whole: NAN by 500 gives 800 x 580, not 800 x
    // 500. Zoomed needs both axes within a point of the largest: 1240 - 1239.5 and 760 - 759 both
    // pass.
    Case const cases[] = {
        { "unset: the default", { 1000, 700 }, std::nullopt, { 800, 580 }, false },
        { "a small window: the largest", { 600, 400 }, std::nullopt, { 560, 360 }, true },
        { "asked too large: held to the window", { 1200, 800 }, Vec2 { 2000, 2000 }, { 1160, 760 }, true },
        { "a tiny window: at least 320 x 240", { 300, 200 }, std::nullopt, { 320, 240 }, true },
        { "asked too small: the least", { 1280, 800 }, Vec2 { 100, 100 }, { 640, 420 }, false },
        { "within a point of the largest counts as zoomed", { 1280, 800 }, Vec2 { 1239.5f, 759 }, { 1239.5f, 759 },
            true },
        { "large on one axis only is not zoomed", { 1280, 800 }, Vec2 { 5000, 500 }, { 1240, 500 }, false },
        { "not a number", { 1280, 800 }, Vec2 { NAN, 500 }, { 800, 580 }, false },
        { "infinite", { 1280, 800 }, Vec2 { 700, INFINITY }, { 800, 580 }, false },
        { "zero", { 1280, 800 }, Vec2 { 0, 500 }, { 800, 580 }, false },
        { "negative", { 1280, 800 }, Vec2 { 700, -600 }, { 800, 580 }, false },
    };
    for (Case const& c : cases) {
        auto fit = wendle_ui::settings_page::fit(c.window, c.wanted);
        EXPECT_EQ(fit.size, c.size) << c.name;
        EXPECT_EQ(fit.zoomed, c.zoomed) << c.name;
        // The usual least of 640 x 420 is more than a 600 x 400 window allows, which is 560 x 360.
        // The least has to shrink along with it, or the range would be upside down.
        EXPECT_LE(fit.least.x, fit.largest.x) << c.name;
        EXPECT_LE(fit.least.y, fit.largest.y) << c.name;
    }
}

TEST(SettingsOverlay, MaximizeThenRestoreGivesTheSizeBack)
{
    Calls calls;
    Shown w(pages(calls, 0));
    // A size that fits the window as it is, so what comes back after restoring can only be the
    // size from before.
    w.settings.settings_size = Size { 700, 500 };
    w.run();
    // Looks the button up afresh for each click, because it moves when the card changes size.
    auto click = [&](gui::Id id) {
        Pos2 at = kit_test::node(w.run(), id).bounds.center();
        for (auto const& e : gui_test::click_at(at))
            w.run({ e });
    };
    click(gui::id::make("settings-zoom"));
    // Zoomed is stored as a size beyond the window, which fit() cuts down to the largest. No
    // separate flag is kept in the settings.
    EXPECT_EQ(w.settings.settings_size, (Size { 100000, 100000 }));
    EXPECT_EQ(kit_test::node(w.run(), gui::id::make("settings-zoom")).label, "Restore");
    click(gui::id::make("settings-zoom"));
    EXPECT_EQ(w.settings.settings_size, (Size { 700, 500 }));

    // After a restart while zoomed nothing was kept: the default, held to the window.
    Shown again(pages(calls, 0));
    // A new overlay with only the stored settings, so it has no earlier size to go back to.
    again.settings.settings_size = Size { 100000, 100000 };
    again.run();
    Pos2 at = kit_test::node(again.run(), gui::id::make("settings-zoom")).bounds.center();
    for (auto const& e : gui_test::click_at(at))
        again.run({ e });
    // The default itself is stored. The window limits it only when it is fitted, as the 700 x 500
    // window below shows: 700 - 40 by 500 - 40.
    EXPECT_EQ(again.settings.settings_size, (Size { 800, 580 }));
    EXPECT_EQ(wendle_ui::settings_page::fit(
                  { 700, 500 }, Vec2 { again.settings.settings_size->width, again.settings.settings_size->height })
                  .size,
        Vec2(660, 460));
}

// The overlay looks for Escape before it draws the page, unless the page says it wants keys.
// Either way only the plain key counts, so with Shift held neither side takes it.
TEST(SettingsOverlay, EscapeClosesUnlessThePageWantsKeys)
{
    struct Case {
        std::string_view name;
        bool wants_keys;
        bool shift;
        Actions actions;
        int page_saw;
    };
    Case const cases[] = {
        { "Escape closes, before the page sees it", false, false, { sa::Close { .escape = true } }, 0 },
        { "a page that wants keys gets it", true, false, {}, 1 },
        { "Shift+Escape is not taken", false, true, {}, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        Shown w(pages(calls, 0));
        w.screen.open = 1;
        page(w.screen, 1).keys = c.wants_keys;
        w.run();
        if (c.shift) {
            gui::Modifiers shift;
            shift.shift = true;
            w.run({ gui::input::KeyEvent { gui::Key::Escape, true, false, shift } });
        } else {
            // Two presses in one frame still give a single Close, and none is left over for the
            // page. When the page wants keys, its one call likewise takes both and counts once.
            w.run({ gui_test::key(gui::Key::Escape), gui_test::key(gui::Key::Escape) });
        }
        EXPECT_EQ(w.actions, c.actions);
        EXPECT_EQ(calls.escapes, c.page_saw);
    }
}

// A text field with the keyboard takes the first Escape (leaving the field,
// as the kit's fields do); the next one closes the overlay.
TEST(SettingsOverlay, AFieldWithTheKeyboardTakesTheFirstEscape)
{
    Calls calls;
    Shown w(pages(calls, 0));
    w.screen.open = 1;
    page(w.screen, 1).field = true;
    w.run();
    // Focus is asked for outside a frame. The frames after it let the field see its focus and lock
    // the keys, which must have happened before Escape arrives, as the overlay looks at the key
    // ahead of the page.
    gui::request_focus(w.ctx(), gui::id::make("test-field"));
    w.run();
    w.run();
    w.run({ gui_test::key(gui::Key::Escape) });
    EXPECT_EQ(w.actions, Actions {}) << "the field's Escape";
    // One and not two: the field took the key, so the page's own check further down found nothing.
    EXPECT_EQ(calls.escapes, 1);
    EXPECT_FALSE(gui::focused_id(w.ctx()).has_value());
    // Drawn without focus, so the field does not renew its lock and the next Escape is the
    // overlay's again.
    w.run();
    w.run({ gui_test::key(gui::Key::Escape) });
    EXPECT_EQ(w.actions, (Actions { sa::Close { .escape = true } }));
}

TEST(SettingsOverlay, ActionsComeInPushOrderWithTheBackdropsCloseLast)
{
    Calls calls;
    Shown w(pages(calls, 0));
    w.screen.open = 1;
    // The page pushes these in every frame, so they show up in both checks below.
    page(w.screen, 1).push = { sa::Copy { "a" }, sa::Changed {}, sa::OpenUrl { "https://example.org" } };
    w.run();
    EXPECT_EQ(w.actions, (Actions { sa::Copy { "a" }, sa::Changed {}, sa::OpenUrl { "https://example.org" } }));
    // A click on the dimmed window beside the card, and an Escape in the same frame.
    w.run({ gui_test::moved({ 40, 40 }), gui_test::pressed({ 40, 40 }) });
    // The card covers x 240 to 1040 and y 110 to 690, so (40, 40) lies on the backdrop. The click
    // is complete only on release, which is why the press has a frame of its own before this one.
    w.run({ gui_test::released({ 40, 40 }), gui_test::key(gui::Key::Escape) });
    // Both closes are reported. Escape's comes first because it is handled before the page draws,
    // and the backdrop's last; the `escape` mark tells them apart.
    EXPECT_EQ(w.actions,
        (Actions { sa::Close { .escape = true }, sa::Copy { "a" }, sa::Changed {},
            sa::OpenUrl { "https://example.org" }, sa::Close {} }));
}

// The card stays centred while it is dragged, so moving one edge moves the opposite one by as
// much.
TEST(SettingsOverlay, DraggingAGripResizesTheCardAboutItsCentre)
{
    Calls calls;
    Shown w(pages(calls, 0));
    w.run();
    Rect const card = kit_test::node(w.run(), grip(1, 0)).bounds;
    // The card spans y 110 to 690. The grip leaves 14 free at either end for the corners, hence
    // 124 to 676, and is 6 wide up to the edge at 1040.
    EXPECT_EQ(card, Rect({ 1034, 124 }, { 1040, 676 })) << "the right edge of an 800 x 580 card";
    Pos2 const start { 1037, 400 };
    w.run({ gui_test::moved(start), gui_test::pressed(start) });
    w.run({ gui_test::moved({ 1045, 400 }) });
    // The width comes from the pointer's distance to the centre, 2 * (1050 - 640) = 820, and not
    // from how far it moved. The 20 points of vertical movement are ignored by a side grip.
    w.run({ gui_test::moved({ 640 + 410, 420 }) });
    EXPECT_EQ(w.settings.settings_size, (Size { 820, 580 })) << "twice the distance, the height as it was";
    EXPECT_TRUE(w.actions.empty()) << "nothing until the drag ends";
    // The new size is drawn in the frame after the move: (1280 - 820) / 2 = 230 is the left edge.
    // The pointer has not been released, so the resize cursor stays.
    gui::FullOutput const& moved = w.run();
    EXPECT_EQ(kit_test::node(moved, grip(-1, 0)).bounds.min.x, 230) << "the left edge moved out as well";
    EXPECT_EQ(moved.platform_output.cursor_icon, gui::CursorIcon::ResizeHorizontal);
    w.run({ gui_test::released({ 1050, 420 }) });
    // The size was written during the drag, but the change is announced once, on release, and not
    // again in the frame after.
    EXPECT_EQ(w.actions, Actions { sa::Changed {} });
    w.run();
    EXPECT_TRUE(w.actions.empty());
    EXPECT_EQ(w.settings.settings_size, (Size { 820, 580 }));
}

TEST(SettingsOverlay, GripsShowTheirCursorAndOnlyTheTopEdgeZoomsOnADoubleClick)
{
    struct Case {
        int dx;
        int dy;
        gui::CursorIcon cursor;
    };
    using C = gui::CursorIcon;
    Case const cases[] = {
        { -1, 0, C::ResizeHorizontal },
        { 1, 0, C::ResizeHorizontal },
        { 0, -1, C::ResizeVertical },
        { 0, 1, C::ResizeVertical },
        { -1, -1, C::ResizeNwSe },
        { 1, -1, C::ResizeNeSw },
        { -1, 1, C::ResizeNeSw },
        { 1, 1, C::ResizeNwSe },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Calls calls;
        Shown w(pages(calls, 0));
        w.run();
        Rect const rect = kit_test::node(w.run(), grip(c.dx, c.dy)).bounds;
        // Corner grips are 14 by 14, edge grips 6 thick.
        float const thick = c.dx != 0 && c.dy != 0 ? 14.0f : 6.0f;
        // The thickness of a top or bottom grip is its height; for the side grips it is the width,
        // and for a corner either would do.
        EXPECT_EQ(c.dx == 0 ? rect.height() : rect.width(), thick);
        Pos2 const at = rect.center();
        // Hovering is enough to get the cursor; no button is down yet.
        EXPECT_EQ(w.run({ gui_test::moved(at) }).platform_output.cursor_icon, c.cursor);
        Actions seen;
        // Two clicks on one spot, with the releases 0.1 s apart, make a double click. The actions
        // are gathered after each release because the next frame replaces them.
        for (int i = 0; i < 2; ++i) {
            w.run({ gui_test::pressed(at) });
            w.run({ gui_test::released(at) });
            seen.insert(seen.end(), w.actions.begin(), w.actions.end());
        }
        bool const top = c.dx == 0 && c.dy == -1;
        EXPECT_EQ(seen, top ? Actions { sa::Changed {} } : Actions {});
        // Off the top edge the size stays unset, so pressing a grip without moving it must not
        // write the current size into the settings.
        EXPECT_EQ(w.settings.settings_size, top ? std::optional(Size { 100000, 100000 }) : std::nullopt);
    }
}

TEST(SettingsFrame, TheListEndsAboveTheFoot)
{
    struct Case {
        std::size_t foot;
        float list_bottom;
    };
    // Three rows and two gaps take 3 * 30 + 2 * 4 = 98, so the first row starts at 376 - 98 = 278.
    // The list ends at 390 - 12 - 111 = 267, which leaves 11 points for the rule between them.
    for (Case c : { Case { 0, 390 - 12 }, Case { 3, 390 - 12 - 111 } }) {
        Framed h(c.foot);
        auto const& out = h.run();
        EXPECT_EQ(kit_test::node(out, gui::id::make("settings-nav")).bounds, Rect({ 10, 46 }, { 186, c.list_bottom }))
            << c.foot;
        // The foot is a rule and rows 30 high, 4 apart, ending 14 above the card's bottom.
        for (std::size_t i = 0; i < c.foot; ++i) {
            // The foot pages come after "general" and "editor", so their rows start at index 2.
            Rect row = kit_test::node(out, nav_row(2 + i)).bounds;
            // One row and its gap make 34. With three foot pages the bottoms are at 308, 342 and
            // 376.
            EXPECT_EQ(row.max.y, 390 - 14 - 34 * static_cast<float>(c.foot - 1 - i)) << i;
            EXPECT_EQ(row.height(), 30) << i;
        }
    }
}

TEST(SettingsFrame, ThePluginsCaptionAndRuleComeOnlyWithPluginPages)
{
    for (std::size_t plugins : { 0u, 1u }) {
        SCOPED_TRACE(plugins);
        Framed h(0, plugins);
        auto const& out = h.run();
        int rules = 0;
        // The rule is recognised by its ends, 6 points inside the list's 10 to 186 on both sides.
        for (auto const& line : kit_test::shapes_of<gui::shape::LineSegmentShape>(out))
            if (line.points[0].x == 16 && line.points[1].x == 180)
                ++rules;
        EXPECT_EQ(rules, plugins == 0 ? 0 : 1);
        EXPECT_EQ(painted(out, "PLUGINS"), plugins > 0);
        // Without plugins there is no page 2, and looking up a node that was not drawn gives the
        // role Unknown.
        EXPECT_EQ(kit_test::node(out, nav_row(2)).role,
            plugins > 0 ? gui::accessibility::Role::Button : gui::accessibility::Role::Unknown);
    }
}

// Picking the open page again goes back from its sub-page instead of leaving it. There are three
// pages here, so index 9 is out of range and must touch neither the open page nor its sub-page.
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
    Framed h(0);
    // Page 0 is open from the start, so the click below lands on the row of the open page.
    page(h.screen, 0).sub = "Fonts";
    h.click(nav_row(0));
    EXPECT_EQ(h.calls.back, 1);
    EXPECT_EQ(h.calls.leave, 0);
    EXPECT_FALSE(page(h.screen, 0).sub);
    h.click(nav_row(2));
    EXPECT_EQ(h.screen.open, 2u) << "the plugin page";
    // One in total: the click on the open page's own row added none, and the move to the plugin
    // page added this one.
    EXPECT_EQ(h.calls.leave, 1);
}

TEST(SettingsFrame, AReadersPressOnAPageRowMovesTheListsStateWithThePage)
{
    Framed h(1);
    // The rows must have been drawn once before a reader can press one of them.
    h.run();
    // One event, as a reader's press is: no other input comes after it.
    gui::FullOutput const& pressed = h.run({ gui::accessibility::ActionRequest {
        gui::accessibility::ActionRequest::Kind::Click, { nav_row(1).value }, std::nullopt } });
    EXPECT_EQ(h.screen.open, 1u);
    // The frame that handles the press must already report the new selection for both rows. A
    // reader would otherwise hear the old page as selected until something else caused a frame.
    EXPECT_EQ(kit_test::node(pressed, nav_row(0)).selected, false) << "the page left, in the frame of the press";
    EXPECT_EQ(kit_test::node(pressed, nav_row(1)).selected, true) << "the page picked";
    // A delay of zero asks for another frame at once.
    EXPECT_EQ(pressed.repaint_delay, 0.0) << "the list is drawn anew in the next frame";
    gui::FullOutput const& next = h.run();
    EXPECT_EQ(kit_test::node(next, nav_row(0)).selected, false);
    EXPECT_EQ(kit_test::node(next, nav_row(1)).selected, true);
    EXPECT_TRUE(gui::has_focus(h.s.ctx(), nav_row(1))) << "the row pressed has the keyboard, as after a click";
}

TEST(SettingsFrame, ButtonsAndTheirNames)
{
    for (bool zoomed : { false, true }) {
        Framed h(0);
        // Set by hand while the card keeps its size, so the label is seen to follow the flag and
        // not the measurements.
        h.fitted.zoomed = zoomed;
        auto const& out = h.run();
        EXPECT_EQ(kit_test::node(out, gui::id::make("settings-zoom")).label, zoomed ? "Restore" : "Maximize");
        EXPECT_EQ(kit_test::node(out, gui::id::make("settings-close")).label, "Close");
        // The buttons are 24 wide with centres 56 and 26 from the card's right edge: zoom spans
        // 522 to 546 and close 552 to 576, 6 apart.
        EXPECT_EQ(kit_test::node(out, gui::id::make("settings-zoom")).bounds,
            Rect::from_center_size({ 590 - 56, 26 }, { 24, 24 }));
        EXPECT_EQ(kit_test::node(out, gui::id::make("settings-close")).bounds,
            Rect::from_center_size({ 590 - 26, 26 }, { 24, 24 }));
    }

    Framed h(0);
    h.click(gui::id::make("settings-close"));
    // A click closes without the `escape` mark that the key sets.
    EXPECT_EQ(h.actions, Actions { sa::Close {} });
}

TEST(SettingsFrame, SubPagesHaveABackArrowNamedAfterThePage)
{
    Framed h(0);
    h.screen.open = 1;
    // No sub-page, so no arrow is drawn and the lookup gives the role Unknown.
    EXPECT_EQ(kit_test::node(h.run(), gui::id::make("settings-back")).role, gui::accessibility::Role::Unknown);
    // Differs from the id "editor" in its capital, so the label below shows that the title is
    // used.
    page(h.screen, 1).title_text = "Editor";
    page(h.screen, 1).sub = "Bold";
    auto const& out = h.run();
    auto const& back = kit_test::node(out, gui::id::make("settings-back"));
    EXPECT_EQ(back.label, "Back to Editor");
    // The arrow reaches 5 points left of the column at 232 and ends at 251. The heading starts at
    // 260 or later, so the two do not overlap.
    EXPECT_EQ(back.bounds, Rect::from_min_size({ 232 - 5, 24 - 1 }, { 24, 24 }));
    std::optional<gui::shape::TextShape> const heading = kit_test::text_starting(out, "Bold");
    ASSERT_TRUE(heading);
    EXPECT_GE(kit_test::text_rect(*heading).min.x, 232 + 28);
    h.click(gui::id::make("settings-back"));
    EXPECT_EQ(h.calls.back, 1);
    EXPECT_EQ(h.screen.open, 1u);
    // The page cleared its sub-page when told to go back, so the arrow is gone while the same page
    // stays open.
    EXPECT_EQ(kit_test::node(h.run(), gui::id::make("settings-back")).role, gui::accessibility::Role::Unknown);
}

TEST(SettingsFrame, EachPageKeepsItsScrollAndMayOpenAnother)
{
    Framed h(0);
    // The scroll area's id contains the page's index, which is what gives each page an offset of
    // its own.
    auto body = [](std::size_t i) { return gui::id::child(gui::id::make("settings-body"), i); };
    h.run();
    EXPECT_EQ(kit_test::node(h.run(), body(0)).bounds, Rect({ 232, 72 }, { 590 - 36 + 18, 390 - 16 }));
    // The body is 302 high and the page 2000, so an offset of 300 is within reach and is not cut
    // down.
    gui::ScrollArea::scroll_to(h.s.ctx(), body(0), { 0, 300 });
    page(h.screen, 0).open_next = "missing";
    h.run();
    EXPECT_EQ(h.screen.open, 0u) << "an id no page has is ignored";
    // The first request was used up by the frame above, so this one replaces nothing. It uses the
    // same "id/item" form as open_page.
    page(h.screen, 0).open_next = "plugin-0/item";
    h.run();
    EXPECT_EQ(h.screen.open, 2u);
    EXPECT_EQ(h.calls.items, std::vector<std::string> { "item" });
    h.run();
    // A page opened for the first time starts at the top and does not take over the 300 of the
    // page before it.
    EXPECT_EQ(gui::ScrollArea::offset_of(h.s.ctx(), body(2)).y, 0);
    h.screen.pick(0);
    h.run();
    // The offset of page 0 outlived the frames in which that page was not drawn.
    EXPECT_EQ(gui::ScrollArea::offset_of(h.s.ctx(), body(0)).y, 300);
}

TEST(SettingsFrame, ThePageBodyIsTimed)
{
    Framed h(0);
    h.run();
    // The page has to be drawn between start() and frame() for its part to be in the record that
    // frame() completes.
    wendle_perf::FrameStart const started = wendle_perf::start();
    h.run();
    (void)wendle_perf::frame(started, 0.0, std::nullopt, {});
    // Asserted because the next line reads through the optional.
    ASSERT_TRUE(wendle_perf::record().last);
    std::vector<wendle_perf::Part> const& parts = wendle_perf::record().last->parts;
    EXPECT_TRUE(std::ranges::any_of(parts, [](auto const& p) { return p.name.text() == "settings page"; }));
}

TEST(SettingsFrame, KeyboardOnlyOpensAPageAndEscapeCloses)
{
    Calls calls;
    Shown w(pages(calls, 0));
    w.run();
    std::set<std::uint64_t> reached;
    // More presses than there are stops to reach, so the result does not depend on where Tab
    // begins or on the order of the stops.
    for (int i = 0; i < 12; ++i) {
        w.run({ gui_test::key(gui::Key::Tab) });
        if (std::optional<gui::Id> focused = gui::focused_id(w.ctx()))
            reached.insert(focused->value);
    }
    for (gui::Id id : { nav_row(0), nav_row(1), nav_row(2), gui::id::make("settings-close") })
        EXPECT_TRUE(reached.contains(id.value)) << "Tab reaches the rows and the close button";
    // Grips are for the pointer only. The loop also passes (0, 0), which names no grip and so
    // cannot be reached either.
    for (int dx : { -1, 0, 1 })
        for (int dy : { -1, 0, 1 })
            EXPECT_FALSE(reached.contains(grip(dx, dy).value)) << "never a grip";
    // Focus may be anywhere after the first round, so this goes on until the plugin row has it,
    // with a limit in case it never does.
    for (int i = 0; i < 20 && gui::focused_id(w.ctx()) != nav_row(2); ++i)
        w.run({ gui_test::key(gui::Key::Tab) });
    ASSERT_EQ(gui::focused_id(w.ctx()), nav_row(2));
    w.run({ gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(w.screen.open, 2u);
    // Opening a page is the overlay's own affair and gives the caller no action.
    EXPECT_TRUE(w.actions.empty());
    w.run({ gui_test::key(gui::Key::Escape) });
    // A focused row does not hold on to Escape as a text field does, so the first press closes.
    EXPECT_EQ(w.actions, Actions { sa::Close { .escape = true } });
}

// The first character is taken as a whole, not as a byte, and may become two letters, as the sharp
// s does. The digraph gets its full upper-case form rather than the title-case one. Digits,
// capitals and the rest of the text stay as they are, and empty text stays empty.
TEST(PluginsPage, CapitalizedUpperCasesTheFirstCharacterAlone)
{
    struct Case {
        std::string_view text;
        std::string_view capitalized;
    };
    Case const cases[] = {
        { "", "" },
        { "tools", "Tools" },
        { "ßtraße", "SStraße" },
        { "éclair", "Éclair" },
        { "ǆungla", "Ǆungla" },
        { "1st", "1st" },
        { "Ready", "Ready" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_ui::plugins_page::capitalized(c.text), c.capitalized) << c.text;
}

} // namespace settings_page_tests
