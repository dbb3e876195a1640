// What plugins' scripts put into the window's bars and places, through the
// application's message table: status items and formatting bar buttons in
// the registries the built-in ones use, menu items and buttons in the one
// list that fills the menus, the title bar and the headings, plugins' own
// zones with what others put in them, and everything taken down when the
// script stops. Scripts run on threads of their own, as in the window.

#include <gtest/gtest.h>

#include "child.hpp"
#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/script_items.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_plugin/installed.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace script_items_tests {

namespace fs = std::filesystem;
namespace from = wendle_script::from_script;
namespace ma = wendle_app::app::menu_action;
using wendle_plugin::store::Value;

struct Window : wendle_test::Opened {
    double clock = 0.0;

    Window()
        : Opened(wendle_test::Files { { "a.md", "# A\n" } })
    {
    }

    /// Installs and approves a plugin whose main script is `script`.
    wendle_plugin::manifest::Manifest install(
        std::string const& id, std::string const& script, std::string const& permissions = "\"ui\"")
    {
        return wendle_test::install_plugin(*this, id, id + " plugin", script, permissions);
    }

    void frame()
    {
        gui::input::RawInput raw;
        raw.time = (clock += 0.1);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    void pick(ma::PluginItem const& item)
    {
        gui::input::RawInput raw;
        raw.time = (clock += 0.1);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->menu_action(ctx, item, clock); });
    }

    /// The text of the status item `key` of `plugin`, once it shows it.
    std::optional<std::string> status(std::string const& plugin, std::string const& key)
    {
        for (auto const& item : app->registries().status.kept()) {
            if (item.plugin == plugin && item.id == plugin + "/" + key)
                return item.text;
        }
        return std::nullopt;
    }

    bool shows(std::string const& plugin, std::string const& key, std::string const& text)
    {
        return wendle_test::eventually([&] { return status(plugin, key) == text; }, [&] { frame(); });
    }

    std::vector<std::string> items() const
    {
        std::vector<std::string> out;
        for (auto const& item : app->plugins().script_items)
            out.push_back(item.plugin + " " + item.place + " " + item.key);
        return out;
    }
};

constexpr char const* OWNER = R"(use wendle::zones;
use wendle::status;
use wendle::Zone;
pub fn load() {
    zones::open("toolbar", "Tasks");
    zones::add(Zone::NoteMenu, "check", "Check the toolbar", check);
    zones::add(Zone::NoteMenu, "close", "Close the toolbar", close);
}
fn check(picked) {
    status::add("path").set(picked.path);
    let zone = zones::open("toolbar", "Tasks");
    let entries = zone.entries();
    let first = entries[0];
    let seen = first.plugin + " " + first.key + " " + first.title + " " + first.icon + " " + first.icon_color;
    if entries.len() != 1 { seen = "more than one"; }
    status::add("seen").set(seen);
    zone.run("b.x", "sync");
    zone.run("b.x", "nothing");
}
fn close(picked) { zones::open("toolbar", "Tasks").close(); }
)";

constexpr char const* FILLER = R"(use wendle::zones;
use wendle::status;
use wendle::Zone;
pub fn load() {
    zones::add("acme.tasks/toolbar", "sync", #{ title: "Sync", icon: "star", icon_color: "accent" }, sync);
    zones::add(Zone::TitlebarLeft, "go", #{ title: "Go", icon: "search" }, go);
    status::add("sync").set("Ready");
}
fn sync() { status::add("sync").set("Synced"); }
fn go() { status::add("go").set("went"); }
)";

TEST(ScriptItems, TwoPluginsMeetInAZoneAndPicksReachTheirScripts)
{
    Window w;
    auto const owner = w.install("acme.tasks", OWNER);
    auto const filler = w.install("b.x", FILLER);
    w.app->start_plugin(owner);
    ASSERT_TRUE(wendle_test::eventually([&] { return w.app->plugins().zones.size() == 1; }, [&] { w.frame(); }));
    w.app->start_plugin(filler);
    ASSERT_TRUE(w.shows("b.x", "sync", "Ready"));
    ASSERT_TRUE(wendle_test::eventually([&] { return w.items().size() == 4; }, [&] { w.frame(); }));
    EXPECT_EQ(w.items(),
        (std::vector<std::string> { "acme.tasks note check", "acme.tasks note close",
            "b.x zone/acme.tasks/toolbar sync", "b.x titlebar/left go" }));
    // The title bar's button is the title bar's item, with its icon.
    ASSERT_EQ(w.app->plugins().items.size(), 1u);
    EXPECT_EQ(
        w.app->plugins().items[0], (wendle_app::app::PluginItem { "b.x", "titlebar/left", "go", "Go", "search" }));

    // A note menu's pick carries the note; the owner reads its zone and
    // presses the entry, which the plugin that put it there hears.
    w.pick({ "acme.tasks", "note", "check", { { "path", "a.md" } } });
    ASSERT_TRUE(w.shows("acme.tasks", "path", "a.md"));
    ASSERT_TRUE(
        wendle_test::eventually([&] { return w.status("acme.tasks", "seen").has_value(); }, [&] { w.frame(); }));
    EXPECT_EQ(w.status("acme.tasks", "seen"), "b.x sync Sync star accent");
    EXPECT_TRUE(w.shows("b.x", "sync", "Synced"));
    // A title-bar button's run takes nothing.
    w.pick({ "b.x", "titlebar/left", "go", {} });
    EXPECT_TRUE(w.shows("b.x", "go", "went"));

    // Closing the zone takes what others put in it.
    w.pick({ "acme.tasks", "note", "close", { { "path", "a.md" } } });
    ASSERT_TRUE(wendle_test::eventually([&] { return w.app->plugins().zones.empty(); }, [&] { w.frame(); }));
    EXPECT_EQ(w.items(),
        (std::vector<std::string> { "acme.tasks note check", "acme.tasks note close", "b.x titlebar/left go" }));

    // Stopping a plugin takes down all it put up.
    w.app->stop_plugin("b.x");
    EXPECT_EQ(w.items(), (std::vector<std::string> { "acme.tasks note check", "acme.tasks note close" }));
    EXPECT_TRUE(w.app->plugins().items.empty());
    EXPECT_EQ(w.status("b.x", "sync"), std::nullopt);
    EXPECT_EQ(w.status("b.x", "go"), std::nullopt);
    EXPECT_EQ(w.status("acme.tasks", "path"), "a.md");
}

TEST(ScriptItems, TheMenusShowAPlacesItemsAndThePickCarriesTheEntrysValue)
{
    Window w;
    w.install("acme.tasks", "");
    w.install("b.x", "");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "b.x");
    wendle_script::MenuInfo const tidy { "Tidy", "search", {}, {}, {} };
    scripts.say("acme.tasks", from::AddMenuItem { "note", "tidy", tidy });
    scripts.say("b.x", from::AddMenuItem { "tag", "count", { "Count", {}, {}, {}, {} } });
    scripts.say("b.x", from::AddMenuItem { "header/notes", "sort", { "Sort", "list", {}, {}, {} } });
    // The same place and key again replaces the item where it stands.
    scripts.say("acme.tasks", from::AddMenuItem { "note", "tidy", { "Tidy up", {}, {}, {}, {} } });
    w.frame();
    auto const& seams = w.app->plugins().seams;
    ASSERT_TRUE(seams.entries);
    auto const note = seams.entries("note", std::nullopt, "a.md");
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0].entry.label, "Tidy up");
    EXPECT_EQ(std::get<ma::PluginItem>(*note[0].entry.action),
        (ma::PluginItem { "acme.tasks", "note", "tidy", { { "path", "a.md" } } }));
    auto const tag = seams.entries("tag", std::nullopt, "inbox");
    ASSERT_EQ(tag.size(), 1u);
    EXPECT_EQ(std::get<ma::PluginItem>(*tag[0].entry.action).value,
        (std::map<std::string, std::string, std::less<>> { { "tag", "inbox" } }));
    EXPECT_TRUE(seams.entries("note", std::string("b.x"), "a.md").empty()) << "only the plugin asked for";
    // A heading's button is one of the sidebar's header buttons.
    ASSERT_EQ(w.app->plugins().menus.size(), 1u);
    EXPECT_EQ(w.app->plugins().menus[0].place, "header/notes");
    EXPECT_EQ(w.app->plugins().menus[0].id, "sort");

    w.pick({ "acme.tasks", "note", "tidy", { { "path", "a.md" } } });
    ASSERT_FALSE(scripts.sent().empty());
    EXPECT_EQ(scripts.sent().back(),
        wendle_test::Sent("acme.tasks",
            wendle_script::to_script::Menu { "note", "tidy", Value(Value::Table { { "path", "a.md" } }) }));

    scripts.say("acme.tasks", from::RemoveMenuItem { "note", "tidy" });
    w.frame();
    EXPECT_TRUE(seams.entries("note", std::nullopt, "a.md").empty());
}

TEST(ScriptItems, APluginWithoutUiPutsNothingUp)
{
    Window w;
    w.install("acme.quiet", "", "\"notify\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.quiet");
    scripts.say("acme.quiet", from::SetStatus { "s", Value(Value::Table { { "text", "Hi" } }) });
    scripts.say("acme.quiet", from::SetTool { "t", Value(Value::Table { { "icon", "bold" } }) });
    scripts.say("acme.quiet", from::AddMenuItem { "note", "n", { "N", {}, {}, {}, {} } });
    scripts.say("acme.quiet", from::OpenZone { "z", "Z" });
    w.frame();
    EXPECT_TRUE(w.app->registries().status.kept().empty());
    EXPECT_TRUE(w.app->registries().tools.stored().empty());
    EXPECT_TRUE(w.app->plugins().script_items.empty());
    EXPECT_TRUE(w.app->plugins().zones.empty());
}

TEST(ScriptItems, StatusItemsAndToolsAreReadFromTheirDescriptions)
{
    Window w;
    auto const manifest = w.install("acme.bars", "");
    using wendle_app::app::script_status_item;
    using wendle_app::app::script_tool_item;
    auto const item = script_status_item(manifest, "acme.bars/s", Value("Ready"));
    EXPECT_EQ(item.text, "Ready");
    EXPECT_EQ(item.hint, "acme.bars plugin");
    EXPECT_EQ(item.plugin, "acme.bars");
    EXPECT_EQ(item.order, 0);
    EXPECT_EQ(item.side, wendle_ui::statusbar::Side::Right);
    EXPECT_FALSE(item.icon);
    struct Order {
        Value given;
        std::int32_t order;
    };
    Order const orders[] = { { Value(3.9), 3 }, { Value(-1e12), INT32_MIN }, { Value(1e12), INT32_MAX },
        { Value(std::nan("")), 0 }, { Value("12"), 0 } };
    for (Order const& row : orders)
        EXPECT_EQ(script_status_item(manifest, "k", Value(Value::Table { { "order", row.given } })).order, row.order);
    EXPECT_EQ(script_status_item(manifest, "k", Value(Value::Table { { "side", "left" } })).side,
        wendle_ui::statusbar::Side::Left);
    EXPECT_EQ(script_status_item(manifest, "k", Value(Value::Table { { "side", "Left" } })).side,
        wendle_ui::statusbar::Side::Right);

    auto const tool = script_tool_item(manifest, "acme.bars/t", Value(Value::Table {}));
    EXPECT_EQ(tool.order, 900);
    EXPECT_EQ(tool.icon, wendle_ui::icons::Icon::Plugin);
    EXPECT_EQ(tool.group, "acme.bars");
    EXPECT_TRUE(tool.enabled);
    auto const odd = script_tool_item(manifest, "acme.bars/t",
        Value(Value::Table {
            { "on", std::int64_t { 1 } }, { "enabled", "no" }, { "zone", "" }, { "order", std::int64_t { 50 } } }));
    EXPECT_FALSE(odd.on);
    EXPECT_TRUE(odd.enabled);
    EXPECT_EQ(odd.zone, wendle_ui::toolbar::Zone::Left);
    EXPECT_EQ(odd.order, 50);
}

/// Whether the journal holds `message` in `plugin`'s log, and how often.
std::size_t logged(std::string const& plugin, std::string const& message)
{
    return wendle_core::journal::Journal::global().count(
        [&](wendle_core::journal::Entry const& entry) { return entry.plugin == plugin && entry.message == message; });
}

TEST(ScriptItems, AKindNothingHandlesYetIsSaidOnceARun)
{
    wendle_test::TempDir dir;
    auto const result = wendle_test::in_child(dir / "err", [] {
        wendle_app::logging::Guard const guard = wendle_app::logging::install(std::nullopt);
        Window w;
        w.install("acme.early", "", "\"ui\", \"plugins.share\"");
        wendle_test::FakeScripts scripts;
        scripts.run(w.app->plugins_mut(), "acme.early");
        scripts.say("acme.early", from::RemoveBoardCard { "v" });
        scripts.say("acme.early", from::RemoveBoardCard { "w" });
        scripts.say("acme.early", from::Share { "status", wendle_plugin::store::Value(true) });
        w.frame();
        std::fprintf(stderr, "removed %zu shared %zu\n",
            logged("acme.early", "Its script's RemoveBoardCard isn't handled yet: wendle passed it over"),
            logged("acme.early", "Its script's Share isn't handled yet: wendle passed it over"));
    });
    EXPECT_TRUE(result.exited_with(0)) << result.err;
    EXPECT_NE(result.err.find("removed 1 shared 1"), std::string::npos) << result.err;
}

TEST(ScriptItems, ZonesRetitleInPlaceCloseForEveryoneRunOnlyWhatIsThereAndTellOnlyTheirOwner)
{
    Window w;
    w.install("acme.tasks", "");
    w.install("b.x", "");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "b.x");
    auto& plugins = w.app->plugins_mut();
    auto const owner = *wendle_plugin::manifest::PluginId::parse("acme.tasks");
    auto const other = *wendle_plugin::manifest::PluginId::parse("b.x");
    ASSERT_TRUE(plugins.bus.subscribe(owner, "zone.changed", {}));
    ASSERT_TRUE(plugins.bus.subscribe(other, "zone.changed", {}));
    // What each plugin was told since the last look: sent to its script, or
    // still queued for it.
    std::map<std::string, std::size_t> looked;
    auto const heard = [&](wendle_plugin::manifest::PluginId const& plugin) {
        std::vector<std::string> out;
        auto const take = [&](wendle_plugin::events::Event const& event) {
            if (auto const* changed = std::get_if<wendle_plugin::events::ZoneChanged>(&event.value))
                out.push_back(changed->zone);
        };
        std::vector<wendle_test::Sent> const& sent = scripts.sent();
        for (std::size_t i = looked[plugin.text()]; i < sent.size(); ++i)
            if (auto const* event = std::get_if<wendle_script::to_script::Event>(&sent[i].message);
                event && sent[i].plugin == plugin.text())
                take(event->event);
        looked[plugin.text()] = sent.size();
        if (auto* listener = plugins.bus.listener(plugin)) {
            for (auto const& event : listener->queue)
                take(event);
            listener->queue.clear();
        }
        return out;
    };

    scripts.say("acme.tasks", from::OpenZone { "toolbar", "Tasks" });
    scripts.say("acme.tasks", from::OpenZone { "side", "Side" });
    scripts.say("acme.tasks", from::OpenZone { "toolbar", "Work" });
    w.frame();
    ASSERT_EQ(plugins.zones.size(), 2u);
    EXPECT_EQ(plugins.zones[0].name, "toolbar");
    EXPECT_EQ(plugins.zones[0].title, "Work");

    // Each entry added is told to the zone's owner alone.
    scripts.say("b.x", from::AddMenuItem { "zone/acme.tasks/toolbar", "sync", { "Sync", {}, {}, {}, {} } });
    scripts.say("acme.tasks", from::AddMenuItem { "zone/acme.tasks/toolbar", "own", { "Own", {}, {}, {}, {} } });
    w.frame();
    EXPECT_EQ(heard(owner), (std::vector<std::string> { "acme.tasks/toolbar", "acme.tasks/toolbar" }));
    EXPECT_TRUE(heard(other).empty());
    for (std::string const place : { "zone/not an id/x", "zone/x", "note", "zone/" }) {
        wendle_app::app::script_ui::zone_changed(plugins, place);
        EXPECT_TRUE(heard(owner).empty()) << place;
        EXPECT_TRUE(heard(other).empty()) << place;
    }

    // Only an entry there, of a running script, runs; with an empty table.
    auto const menus = [&] {
        return static_cast<std::size_t>(std::ranges::count_if(scripts.sent(), [](wendle_test::Sent const& sent) {
            return std::holds_alternative<wendle_script::to_script::Menu>(sent.message);
        }));
    };
    scripts.say("acme.tasks", from::RunEntry { "toolbar", "b.x", "sync" });
    scripts.say("acme.tasks", from::RunEntry { "toolbar", "b.x", "nothing" });
    scripts.say("acme.tasks", from::RunEntry { "side", "b.x", "sync" });
    w.frame();
    ASSERT_EQ(menus(), 1u);
    EXPECT_EQ(scripts.sent().back(),
        wendle_test::Sent(
            "b.x", wendle_script::to_script::Menu { "zone/acme.tasks/toolbar", "sync", Value(Value::Table {}) }));

    // Closing takes every plugin's entries in it.
    scripts.say("acme.tasks", from::CloseZone { "toolbar" });
    w.frame();
    ASSERT_EQ(plugins.zones.size(), 1u);
    EXPECT_EQ(plugins.zones[0].name, "side");
    EXPECT_TRUE(std::ranges::none_of(
        plugins.script_items, [](auto const& item) { return item.place == "zone/acme.tasks/toolbar"; }));
    scripts.say("acme.tasks", from::RunEntry { "toolbar", "b.x", "sync" });
    w.frame();
    EXPECT_EQ(menus(), 1u);
}

TEST(ScriptItems, APluginOpensAtMostSixtyFourZonesAndIsToldOnce)
{
    Window w;
    w.install("acme.tasks", "");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    std::vector<std::string> lines;
    w.app->plugins_mut().log_sink
        = [&](std::string_view, std::int64_t, std::string_view text) { lines.emplace_back(text); };
    for (std::size_t i = 0; i < wendle_app::app::script_ui::ZONES_MAX + 3; ++i)
        scripts.say("acme.tasks", from::OpenZone { "z" + std::to_string(i), "Z" });
    // One already open is retitled at the cap.
    scripts.say("acme.tasks", from::OpenZone { "z0", "First" });
    w.frame();
    auto const& zones = w.app->plugins().zones;
    ASSERT_EQ(zones.size(), wendle_app::app::script_ui::ZONES_MAX);
    EXPECT_EQ(zones.front().title, "First");
    EXPECT_EQ(zones.back().name, "z63");
    EXPECT_EQ(lines,
        (std::vector<std::string> { "Zone z64: a plugin opens at most 64 places of its own; no more are opened" }));
}

} // namespace script_items_tests
