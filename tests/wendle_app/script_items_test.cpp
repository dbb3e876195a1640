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
#include "wendle_app/app.hpp"
#include "wendle_app/app/script_items.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_plugin/installed.hpp"

#include <fmt/format.h>

#include <algorithm>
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

// A window over one note, driven by hand. frame() and pick() share one clock, and what scripts
// have asked for is taken up as frames run, so tests send or pick first, then run frames, then
// look.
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
        // The permissions are spliced as they stand into the manifest's list, so they are written
        // with their own quotes, and several are parted by commas.
        return wendle_test::install_plugin(*this, id, id + " plugin", script, permissions);
    }

    void frame()
    {
        // Time moves on by a tenth of a second for each frame, so no two frames of a window, picks
        // included, are given the same time.
        gui::input::RawInput raw;
        raw.time = (clock += 0.1);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    void pick(ma::PluginItem const& item)
    {
        // The pick happens inside a frame, where there is a context to act with, but this frame
        // doesn't call update(). What a script does in answer shows only after further calls of
        // frame().
        gui::input::RawInput raw;
        raw.time = (clock += 0.1);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->menu_action(ctx, item, clock); });
    }

    /// The text of the status item `key` of `plugin`, once it shows it.
    std::optional<std::string> status(std::string const& plugin, std::string const& key)
    {
        // A kept item's id is the plugin's id, a slash and the script's key, as in "b.x/sync". An
        // item that isn't there gives nullopt, which differs from one whose text is empty.
        for (auto const& item : app->registries().status.kept()) {
            if (item.plugin == plugin && item.id == plugin + "/" + key)
                return item.text;
        }
        return std::nullopt;
    }

    bool shows(std::string const& plugin, std::string const& key, std::string const& text)
    {
        // Looks again after each frame, since a script answers from its own thread and the number
        // of frames that takes isn't fixed. A missing item equals no text, so it counts as not yet
        // shown.
        return wendle_test::eventually([&] { return status(plugin, key) == text; }, [&] { frame(); });
    }

    std::vector<std::string> items() const
    {
        // One string for each item, plugin, place and key, in the order of the list itself, so a
        // comparison checks the order as well as what is there.
        std::vector<std::string> out;
        for (auto const& item : app->plugins().script_items)
            out.push_back(item.plugin + " " + item.place + " " + item.key);
        return out;
    }
};

// The script that owns the zone. Its check entry writes down the picked note's path, then what it
// reads of the zone's one entry, then runs that entry and a key nobody put there. Opening the zone
// again under the same name is how each function gets hold of it.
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

// The script that fills another's zone. Its status text goes from "Ready" to "Synced" only when
// its zone entry is run, and "went" appears only when its title bar button is, so each text tells
// which function was reached.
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
    // The zone has to be open before the second script starts, because an entry for a zone that
    // isn't open is answered with a warning in the log.
    ASSERT_TRUE(wendle_test::eventually([&] { return w.app->plugins().zones.size() == 1; }, [&] { w.frame(); }));
    w.app->start_plugin(filler);
    ASSERT_TRUE(w.shows("b.x", "sync", "Ready"));
    // Four are awaited: two note entries of the owner, and one zone entry and one title bar button
    // of the other plugin.
    ASSERT_TRUE(wendle_test::eventually([&] { return w.items().size() == 4; }, [&] { w.frame(); }));
    EXPECT_EQ(w.items(),
        (std::vector<std::string> { "acme.tasks note check", "acme.tasks note close",
            "b.x zone/acme.tasks/toolbar sync", "b.x titlebar/left go" }));
    // The title bar's button is the title bar's item, with its icon.
    ASSERT_EQ(w.app->plugins().items.size(), 1u);
    EXPECT_EQ(
        w.app->plugins().items[0], (wendle_app::app::PluginItem { "b.x", "titlebar/left", "go", "Go", "search", 2 }));

    // A note menu's pick carries the note; the owner reads its zone and
    // presses the entry, which the plugin that put it there hears.
    w.pick({ "acme.tasks", "note", "check", { { "path", "a.md" } } });
    // The script sets the path before it asks for the zone's entries, so this text can show frames
    // earlier than the next one.
    ASSERT_TRUE(w.shows("acme.tasks", "path", "a.md"));
    // Waits for a text of any kind and compares it afterwards, so a wrong one is printed by the
    // check below instead of ending in a timeout.
    ASSERT_TRUE(
        wendle_test::eventually([&] { return w.status("acme.tasks", "seen").has_value(); }, [&] { w.frame(); }));
    // Put together by the owner's script from plugin, key, title, icon and icon colour, each
    // parted by a space. Two entries in the zone would have given "more than one".
    EXPECT_EQ(w.status("acme.tasks", "seen"), "b.x sync Sync star accent");
    // The pick went to acme.tasks alone. That b.x's function ran shows the way from the owner's
    // zone.run through the application to the other script.
    EXPECT_TRUE(w.shows("b.x", "sync", "Synced"));
    // A title-bar button's run takes nothing.
    w.pick({ "b.x", "titlebar/left", "go", {} });
    EXPECT_TRUE(w.shows("b.x", "go", "went"));

    // Closing the zone takes what others put in it.
    w.pick({ "acme.tasks", "note", "close", { { "path", "a.md" } } });
    ASSERT_TRUE(wendle_test::eventually([&] { return w.app->plugins().zones.empty(); }, [&] { w.frame(); }));
    // The entry of b.x in the closed zone is gone, while its title bar button, which stood
    // elsewhere, is untouched.
    EXPECT_EQ(w.items(),
        (std::vector<std::string> { "acme.tasks note check", "acme.tasks note close", "b.x titlebar/left go" }));

    // Stopping a plugin takes down all it put up.
    w.app->stop_plugin("b.x");
    // Checked with no frame after the stop: the items are taken down within stop_plugin itself.
    EXPECT_EQ(w.items(), (std::vector<std::string> { "acme.tasks note check", "acme.tasks note close" }));
    EXPECT_TRUE(w.app->plugins().items.empty());
    EXPECT_EQ(w.status("b.x", "sync"), std::nullopt);
    EXPECT_EQ(w.status("b.x", "go"), std::nullopt);
    // The stop is held to one plugin; what the owner put up is still there with its last text.
    EXPECT_EQ(w.status("acme.tasks", "path"), "a.md");
}

TEST(ScriptItems, TheMenusShowAPlacesItemsAndThePickCarriesTheEntrysValue)
{
    Window w;
    // The script is empty because nothing of it is run: the fake scripts below say what it would
    // have said and record what the application sends to it.
    w.install("acme.tasks", "");
    w.install("b.x", "");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "b.x");
    // The fields run title, icon, icon colour, the card's side and the card; those left empty are
    // simply not given.
    wendle_script::MenuInfo const tidy { "Tidy", "search", {}, {}, {} };
    scripts.say("acme.tasks", from::AddMenuItem { "note", "tidy", tidy });
    scripts.say("b.x", from::AddMenuItem { "tag", "count", { "Count", {}, {}, {}, {} } });
    scripts.say("b.x", from::AddMenuItem { "header/notes", "sort", { "Sort", "list", {}, {}, {} } });
    // The same place and key again replaces the item where it stands.
    scripts.say("acme.tasks", from::AddMenuItem { "note", "tidy", { "Tidy up", {}, {}, {}, {} } });
    // The messages wait until a frame takes them, in the order they were said, which is why the
    // second tidy replaces the first.
    w.frame();
    auto const& seams = w.app->plugins().seams;
    ASSERT_TRUE(seams.entries);
    // The arguments are the place, a plugin to keep to or none for no such limit, and what the
    // menu was opened on.
    auto const note = seams.entries("note", std::nullopt, "a.md");
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0].entry.label, "Tidy up");
    // The action names the plugin, the place and the key, which is how a pick finds its script,
    // and carries the path of the note the menu is about.
    EXPECT_EQ(std::get<ma::PluginItem>(*note[0].entry.action),
        (ma::PluginItem { "acme.tasks", "note", "tidy", { { "path", "a.md" } } }));
    auto const tag = seams.entries("tag", std::nullopt, "inbox");
    ASSERT_EQ(tag.size(), 1u);
    // What the menu is about comes under a name that depends on the place: "path" for a note,
    // "tag" for a tag.
    EXPECT_EQ(std::get<ma::PluginItem>(*tag[0].entry.action).value,
        (std::map<std::string, std::string, std::less<>> { { "tag", "inbox" } }));
    EXPECT_TRUE(seams.entries("note", std::string("b.x"), "a.md").empty()) << "only the plugin asked for";
    // A heading's button is one of the sidebar's header buttons.
    ASSERT_EQ(w.app->plugins().menus.size(), 1u);
    EXPECT_EQ(w.app->plugins().menus[0].place, "header/notes");
    EXPECT_EQ(w.app->plugins().menus[0].id, "sort");

    w.pick({ "acme.tasks", "note", "tidy", { { "path", "a.md" } } });
    // Asked before back() is called, which needs at least one message to be there.
    ASSERT_FALSE(scripts.sent().empty());
    // The picked action's strings reach the script as a table value under the same names.
    EXPECT_EQ(scripts.sent().back(),
        wendle_test::Sent("acme.tasks",
            wendle_script::to_script::Menu { "note", "tidy", Value(Value::Table { { "path", "a.md" } }) }));

    // An item is found again by its plugin, place and key; the title, which has changed since,
    // plays no part.
    scripts.say("acme.tasks", from::RemoveMenuItem { "note", "tidy" });
    w.frame();
    EXPECT_TRUE(seams.entries("note", std::nullopt, "a.md").empty());
}

TEST(ScriptItems, APluginWithoutUiPutsNothingUp)
{
    Window w;
    // This plugin asks for "notify" only, in place of the "ui" that install() gives when nothing
    // is said.
    w.install("acme.quiet", "", "\"notify\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.quiet");
    // One message of each kind that puts something up: a status item, a formatting bar button, a
    // menu item and a zone.
    scripts.say("acme.quiet", from::SetStatus { "s", Value(Value::Table { { "text", "Hi" } }) });
    scripts.say("acme.quiet", from::SetTool { "t", Value(Value::Table { { "icon", "bold" } }) });
    scripts.say("acme.quiet", from::AddMenuItem { "note", "n", { "N", {}, {}, {}, {} } });
    scripts.say("acme.quiet", from::OpenZone { "z", "Z" });
    // Without a frame the messages would still be waiting, and the empty lists below would prove
    // nothing.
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
    // Called directly, with no script or frame. It gives back the item and, apart from it, a
    // warning when something in the description had to be changed. A bare string is a description
    // with nothing but the text.
    auto const [item, said] = script_status_item(manifest, "acme.bars/s", Value("Ready"));
    EXPECT_EQ(item.text, "Ready");
    // With no hint given, the plugin's name serves, which install() makes from the id: "acme.bars
    // plugin".
    EXPECT_EQ(item.hint, "acme.bars plugin");
    EXPECT_EQ(item.plugin, "acme.bars");
    EXPECT_EQ(item.order, 0);
    EXPECT_EQ(item.side, wendle_ui::statusbar::Side::Right);
    EXPECT_FALSE(item.icon);
    EXPECT_FALSE(said);
    // A value a script may give for the order, and the whole number that comes of it.
    struct Order {
        Value given;
        std::int32_t order;
    };
    // A fraction is cut towards zero, so 3.9 gives 3 and -3.9 gives -3. What lies beyond 32 bits
    // stops at the nearest end, as 5'000'000'000 does at INT32_MAX. Not-a-number and text give 0,
    // even text that reads as a number.
    Order const orders[]
        = { { Value(3.9), 3 }, { Value(-3.9), -3 }, { Value(-1e12), INT32_MIN }, { Value(1e12), INT32_MAX },
              { Value(std::nan("")), 0 }, { Value("12"), 0 }, { Value(std::int64_t { 5'000'000'000 }), INT32_MAX } };
    for (Order const& row : orders)
        EXPECT_EQ(
            script_status_item(manifest, "k", Value(Value::Table { { "order", row.given } })).item.order, row.order);
    EXPECT_EQ(script_status_item(manifest, "k", Value(Value::Table { { "side", "left" } })).item.side,
        wendle_ui::statusbar::Side::Left);
    // The names of sides are compared with their case, so "Left" isn't "left": the item takes the
    // default side, and the warning quotes what was asked for.
    auto const odd_side = script_status_item(manifest, "acme.bars/clock", Value(Value::Table { { "side", "Left" } }));
    EXPECT_EQ(odd_side.item.side, wendle_ui::statusbar::Side::Right);
    EXPECT_EQ(odd_side.warning,
        "\u201cacme.bars/clock\u201d asked for a side \u201cLeft\u201d, which isn't one of right, left; it goes to "
        "right");
    // Its own colour is named under its id; a theme's stays as it is.
    wendle_plugin::manifest::Manifest coloured = manifest;
    // Added to a copy, so the manifest used for the other checks keeps no colours of its own.
    coloured.colors.push_back({ "brand", "Brand", "#336699", "#336699", std::nullopt });
    // The manifest doesn't list "accent", so the name passes through without the plugin's id in
    // front.
    EXPECT_EQ(script_status_item(coloured, "k", Value(Value::Table { { "color", "accent" } })).item.color, "accent");
    // The hint is a number here, to show that a value of the wrong kind falls back to the plugin's
    // name without spoiling the rest of the item.
    auto const looked = script_status_item(coloured, "k",
        Value(Value::Table { { "text", "3 open" }, { "color", "brand" }, { "hint", std::int64_t { 4 } },
            { "card", Value(Value::Table { { "kind", "note" }, { "text", "Due today" } }) } }))
                            .item;
    EXPECT_EQ(looked.text, "3 open");
    EXPECT_EQ(looked.color, "acme.bars/brand") << "a colour is the plugin's own";
    EXPECT_EQ(looked.hint, "acme.bars plugin") << "a hint that isn't text counts as absent";
    ASSERT_TRUE(looked.card);

    // An empty description shows each default: last among low orders at 900, the plugin icon,
    // grouped under the plugin's id, enabled, on the left, and no warning.
    auto const [tool, quiet] = script_tool_item(manifest, "acme.bars/t", Value(Value::Table {}));
    EXPECT_EQ(tool.order, 900);
    EXPECT_EQ(tool.icon, wendle_ui::icons::Icon::Plugin);
    EXPECT_EQ(tool.group, "acme.bars");
    EXPECT_TRUE(tool.enabled);
    EXPECT_EQ(tool.zone, wendle_ui::toolbar::Zone::Left);
    EXPECT_FALSE(quiet);
    // Each value but the order is of the wrong kind or unknown. The number 1 doesn't switch the
    // tool on and the text "no" doesn't disable it, as both need a boolean.
    auto const [odd, warning] = script_tool_item(manifest, "acme.bars/t",
        Value(Value::Table { { "on", std::int64_t { 1 } }, { "enabled", "no" }, { "zone", "" },
            { "order", std::int64_t { 50 } }, { "icon", "no-such-icon" } }));
    EXPECT_FALSE(odd.on);
    EXPECT_TRUE(odd.enabled);
    EXPECT_EQ(odd.zone, wendle_ui::toolbar::Zone::Left);
    EXPECT_EQ(odd.order, 50);
    EXPECT_EQ(odd.icon, wendle_ui::icons::Icon::Plugin);
    // The whole text is compared, so it also shows that the wrong kinds and the unknown icon bring
    // no warning. An empty zone name counts as one that was given, unlike a missing one.
    EXPECT_EQ(warning,
        "\u201cacme.bars/t\u201d asked for a zone \u201c\u201d, which isn't one of left, center, right; it goes to "
        "left");
    EXPECT_EQ(script_tool_item(manifest, "t", Value(Value::Table { { "zone", "right" } })).item.zone,
        wendle_ui::toolbar::Zone::Right);
}

/// The lines written to plugins' logs, as "plugin: text".
struct Logs {
    std::vector<std::string> lines;

    explicit Logs(wendle_app::app::Plugins& plugins)
    {
        // The sink keeps the address of this object, so a copy of it would collect no lines. It
        // takes the place of whatever sink the plugins had.
        plugins.log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            lines.push_back(std::string(plugin) + ": " + std::string(text));
        };
    }
};

TEST(ScriptItems, StatusAndToolWarningsGoThroughThePluginsLogAndBarsSortByZoneThenOrder)
{
    Window w;
    w.install("acme.tasks", "");
    // Set before anything is said, so that no warning is missed.
    Logs logs(w.app->plugins_mut());
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.say(
        "acme.tasks", from::SetStatus { "clock", Value(Value::Table { { "text", "9:00" }, { "side", "Left" } }) });
    // The lowest order of the three, yet it comes last, because the zone is compared before the
    // order.
    scripts.say("acme.tasks",
        from::SetTool { "c", Value(Value::Table { { "zone", "right" }, { "order", std::int64_t { 1 } } }) });
    scripts.say("acme.tasks",
        from::SetTool { "b", Value(Value::Table { { "zone", "left" }, { "order", std::int64_t { 5 } } }) });
    // Falls to the left for want of a known zone and takes the default order of 900, which puts it
    // after b with its 5.
    scripts.say("acme.tasks", from::SetTool { "a", Value(Value::Table { { "zone", "middle" } }) });
    w.frame();
    // The lines follow the order of the messages, and the two tools with a known zone add none.
    EXPECT_EQ(logs.lines,
        (std::vector<std::string> { "acme.tasks: \u201cacme.tasks/clock\u201d asked for a side \u201cLeft\u201d, "
                                    "which isn't one of right, left; it goes to right",
            "acme.tasks: \u201cacme.tasks/a\u201d asked for a zone \u201cmiddle\u201d, which isn't one of left, "
            "center, right; it goes to left" }));
    std::vector<std::string> order;
    // The registry also holds the built-in tools, so those of other origin are passed over before
    // the order is compared.
    for (auto const& tool : w.app->registries().tools.items({}, {}))
        if (tool.plugin == "acme.tasks")
            order.push_back(tool.id);
    // Left comes first, with b at 5 and a at 900, then right, with c at 1.
    EXPECT_EQ(order, (std::vector<std::string> { "acme.tasks/b", "acme.tasks/a", "acme.tasks/c" }));
}

TEST(ScriptItems, APluginKeepsAtMostItsCapOfItemsAndIsToldOnce)
{
    Window w;
    w.install("acme.flood", "");
    Logs logs(w.app->plugins_mut());
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.flood");
    using wendle_app::app::script_ui::ENTRIES_MAX;
    using wendle_app::app::script_ui::ITEMS_MAX;
    // The bound is included, so one menu entry more than the cap is sent. The status items and
    // tools likewise stop at one over their own cap.
    for (std::size_t i = 0; i <= ENTRIES_MAX; ++i) {
        std::string const key = fmt::format("k{}", i);
        if (i <= ITEMS_MAX) {
            scripts.say("acme.flood", from::SetStatus { key, Value(key) });
            scripts.say("acme.flood", from::SetTool { key, Value(Value::Table {}) });
        }
        scripts.say("acme.flood", from::AddMenuItem { "note", key, { key, {}, {}, {}, {} } });
    }
    // Many frames instead of one, so the counts below don't depend on all the messages being taken
    // in a single frame.
    for (int i = 0; i < 40; ++i)
        w.frame();
    auto const status = w.app->registries().status.kept();
    // Counted for this plugin only, as the status bar's registry is shared with the built-in
    // items.
    EXPECT_EQ(static_cast<std::size_t>(
                  std::ranges::count_if(status, [](auto const& item) { return item.plugin == "acme.flood"; })),
        ITEMS_MAX);
    EXPECT_EQ(w.app->registries().tools.stored().size(), ITEMS_MAX);
    EXPECT_EQ(w.app->plugins().script_items.size(), ENTRIES_MAX);
    // Keys count from k0, so the last one kept is one below the cap and the refused one carries
    // the cap's own number. Status items and buttons are named with the plugin's id in front, menu
    // entries by their key alone.
    EXPECT_EQ(logs.lines,
        (std::vector<std::string> {
            fmt::format("acme.flood: acme.flood/k{}: a plugin keeps at most {} status items; no more are put up",
                ITEMS_MAX, ITEMS_MAX),
            fmt::format(
                "acme.flood: acme.flood/k{}: a plugin keeps at most {} formatting bar buttons; no more are put up",
                ITEMS_MAX, ITEMS_MAX),
            fmt::format("acme.flood: k{}: a plugin keeps at most {} menu entries; no more are put up", ENTRIES_MAX,
                ENTRIES_MAX) }));
    // One it already keeps still changes.
    scripts.say("acme.flood", from::SetStatus { "k0", Value("changed") });
    w.frame();
    // The cap is held against new keys only: k0 was among the first kept, so its text changes
    // although the plugin is full.
    EXPECT_EQ(w.status("acme.flood", "k0"), "changed");
}

TEST(ScriptItems, EntriesReplaceInPlaceTellTheZonesOwnerAndWarnOfAZoneNotOpen)
{
    Window w;
    w.install("acme.tasks", "");
    w.install("b.x", "");
    Logs logs(w.app->plugins_mut());
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "b.x");
    // Only the title and the card's side matter in this test; the side comes fourth among the
    // fields and is left out unless given.
    auto entry = [](std::string title, std::optional<std::string> side = std::nullopt) {
        return wendle_script::MenuInfo { std::move(title), {}, {}, std::move(side), {} };
    };
    // Nothing opened yet.
    scripts.say("b.x", from::AddMenuItem { "zone/acme.tasks/toolbar", "sync", entry("Sync") });
    w.frame();
    // Two zones are opened, neither of them the one asked for, so that the second warning has
    // names to list.
    scripts.say("acme.tasks", from::OpenZone { "sidebar", "Side" });
    scripts.say("acme.tasks", from::OpenZone { "top", "Top" });
    scripts.say("b.x", from::AddMenuItem { "zone/acme.tasks/toolbar", "push", entry("Push") });
    w.frame();
    // The wording depends on what the owner has open at that moment: with nothing open it says so,
    // and with other zones open it names them in the order they were opened.
    EXPECT_EQ(logs.lines,
        (std::vector<std::string> {
            "b.x: acme.tasks opens no places for other plugins, so nothing will show in acme.tasks/toolbar",
            "b.x: acme.tasks has no place called toolbar; it opens sidebar, top" }));
    EXPECT_EQ(w.items(),
        (std::vector<std::string> { "b.x zone/acme.tasks/toolbar sync", "b.x zone/acme.tasks/toolbar push" }))
        << "kept, to show once the zone opens";
    scripts.say("acme.tasks", from::OpenZone { "toolbar", "Tools" });
    w.frame();
    // Read once the zone is open: both entries made before it existed are now found in it, without
    // being sent again.
    Value const shown = wendle_app::app::script_ui::zone_entries(w.app->plugins(), "acme.tasks", "toolbar");
    ASSERT_TRUE(std::holds_alternative<Value::List>(shown.value));
    EXPECT_EQ(std::get<Value::List>(shown.value).size(), 2u);

    // Card sides, and the same key again: replaced where it stands.
    struct Side {
        std::optional<std::string> text;
        wendle_ui::widgets::CardSide side;
    };
    using wendle_ui::widgets::CardSide;
    // Only the exact lower-case names are known. "Right" therefore gives Below, as a missing side
    // does, and "Below" comes out right only because that is the default.
    Side const sides[] = { { "right", CardSide::Right }, { "left", CardSide::Left }, { "above", CardSide::Above },
        { "below", CardSide::Below }, { "Below", CardSide::Below }, { "Right", CardSide::Below },
        { std::nullopt, CardSide::Below } };
    // Straight through the rows, as the frame lowers the flag it reads.
    namespace ui = wendle_app::app::script_ui;
    for (Side const& row : sides) {
        SCOPED_TRACE(row.text.value_or("none"));
        // Lowered by hand before each row, so the check at the end of the loop shows that this
        // very call raised it.
        w.app->plugins_mut().menus_changed = false;
        ui::add_item(w.app->plugins_mut(), "b.x",
            from::AddMenuItem { "zone/acme.tasks/toolbar", "sync", entry("Sync now", row.text) });
        // Sync was added before push, so it stands at index 0 and must stay there through all the
        // replacements.
        auto const& first = w.app->plugins().script_items.at(0);
        EXPECT_EQ(first.key, "sync");
        EXPECT_EQ(first.info->title, "Sync now");
        EXPECT_EQ(first.card_side, static_cast<std::uint8_t>(row.side));
        EXPECT_TRUE(w.app->plugins().menus_changed);
    }
    // Removing one that isn't there still raises the flag.
    w.app->plugins_mut().menus_changed = false;
    ui::remove_item(w.app->plugins_mut(), "b.x", from::RemoveMenuItem { "zone/acme.tasks/toolbar", "nothing" });
    EXPECT_TRUE(w.app->plugins().menus_changed);
    // Seven replacements and one removal of a missing key leave the two entries there were.
    EXPECT_EQ(w.items().size(), 2u);
}

TEST(ScriptItems, ContextMenusGroupEachPluginsEntriesAndLeaveOutARefusedPlugin)
{
    Window w;
    w.install("acme.tasks", "");
    // Reading notes is asked for here as well, which is what the vault put in place later in this
    // test turns against.
    w.install("b.x", "", "\"ui\", \"notes.read\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "b.x");
    scripts.say("acme.tasks", from::AddMenuItem { "note", "one", { "First", {}, {}, {}, {} } });
    scripts.say("b.x", from::AddMenuItem { "note", "solo", { "Solo", {}, {}, {}, {} } });
    // Said after b.x's entry on purpose: the menu has to gather this with acme.tasks's first one,
    // although the list has another plugin's between them.
    scripts.say("acme.tasks", from::AddMenuItem { "note", "two", { "Second", {}, {}, {}, {} } });
    w.frame();
    // Opens the note's context menu afresh each time and hands back a copy of its entries, so the
    // result of the first opening can still be read after the second. No open menu gives an empty
    // list.
    auto menu_of = [&] {
        w.app->sidebar_action(wendle_ui::sidebar::action::EntryMenu { w.notes / "a.md", { 5, 5 }, false });
        auto const& open = w.app->modals().menu;
        return open ? open->entries : std::vector<wendle_app::app::MenuEntry> {};
    };
    std::vector<wendle_app::app::MenuEntry> const entries = menu_of();
    // The submenu bears the plugin's name, so it is searched for by that label and not by the
    // titles of the entries within.
    auto const first = std::ranges::find(entries, std::string("acme.tasks plugin"), &wendle_app::app::MenuEntry::label);
    ASSERT_NE(first, entries.end());
    using wendle_ui::menu::Kind;
    // A rule parts the plugins' entries from the menu's own.
    EXPECT_EQ(std::prev(first)->kind, Kind::Rule);
    EXPECT_EQ(first->kind, Kind::Submenu);
    ASSERT_TRUE(first->icon);
    EXPECT_EQ(first->icon->icon, wendle_ui::icons::Icon::Plugin);
    // Two entries make a submenu, in the order they were added. A plugin with a single entry, like
    // b.x below, has it stand directly in the menu.
    ASSERT_EQ(first->entries.size(), 2u);
    EXPECT_EQ(first->entries[0].label, "First");
    EXPECT_EQ(first->entries[1].label, "Second");
    ASSERT_NE(std::next(first), entries.end());
    EXPECT_EQ(std::next(first)->label, "Solo");
    EXPECT_EQ(std::get<ma::PluginItem>(*std::next(first)->action),
        (ma::PluginItem { "b.x", "note", "solo", { { "path", "a.md" } } }));

    // A vault that keeps notes from plugins: b.x offers nothing, though its
    // entry stays.
    w.app->plugins_mut().reach = [] { return wendle_app::app::VaultReach { "vault-other", false, false }; };
    std::vector<wendle_app::app::MenuEntry> const kept = menu_of();
    EXPECT_EQ(std::ranges::count(kept, std::string("Solo"), &wendle_app::app::MenuEntry::label), 0);
    // The refusal is applied when the menu is built, not to the list, so all three items are still
    // kept and could show again in another vault.
    EXPECT_EQ(w.items().size(), 3u);
}

TEST(ScriptItems, TheTabAndEditorMenusOfferTheirPlacesEntriesAboutTheNote)
{
    Window w;
    w.install("acme.tasks", "");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.say("acme.tasks", from::AddMenuItem { "tab", "pin", { "Pin the tab", {}, {}, {}, {} } });
    scripts.say("acme.tasks", from::AddMenuItem { "editor", "quote", { "Quote it", {}, {}, {}, {} } });
    w.frame();
    // The note is opened because both menus are about an open one: the tab's is asked for by the
    // tab's id, and the editor's takes its path from what is open.
    w.app->open_looking(w.notes / "a.md", true);
    ASSERT_FALSE(w.app->tabs().notes.empty());
    std::uint64_t const tab = w.app->tabs().notes.front().id;
    struct Case {
        char const* place;
        std::vector<wendle_app::app::MenuEntry> menu;
        char const* key;
        char const* label;
    };
    // The menus are built as this array is filled, so the frame that takes the scripts' items has
    // to come before it.
    Case const cases[] = {
        { "tab", w.app->tab_menu(tab), "pin", "Pin the tab" },
        { "editor", w.app->editor_menu(std::nullopt), "quote", "Quote it" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.place);
        auto const found = std::ranges::find(c.menu, std::string(c.label), &wendle_app::app::MenuEntry::label);
        ASSERT_NE(found, c.menu.end());
        EXPECT_EQ(std::prev(found)->kind, wendle_ui::menu::Kind::Rule) << "after the menu's own entries";
        // The path is relative to the folder of notes, although the note was opened by its full
        // path.
        EXPECT_EQ(std::get<ma::PluginItem>(*found->action),
            (ma::PluginItem { "acme.tasks", c.place, c.key, { { "path", "a.md" } } }));
        // Only the entries of its own place.
        EXPECT_EQ(std::ranges::count_if(c.menu,
                      [](auto const& e) {
                          return e.kind == wendle_ui::menu::Kind::Item && e.action
                              && std::holds_alternative<ma::PluginItem>(*e.action);
                      }),
            1);
    }
}

TEST(ScriptItems, AnEntrysCardIsReadAsAViewShownOnItsSideAndGoesWithItsPlugin)
{
    Window w;
    w.install("acme.tasks", "");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    // A list of two parts in the two forms a script may write them: a table with its kind, and a
    // bare string.
    Value const card(Value::List {
        Value(Value::Table { { "kind", Value("caption") }, { "text", Value("Sync") } }), Value("A minute ago") });
    using wendle_ui::widgets::CardSide;
    scripts.say("acme.tasks", from::AddMenuItem { "note", "sync", { "Sync", "star", "accent", "left", card } });
    // The same card and icon, but with another place, side and colour, so each difference seen
    // later comes from the entry and not from the card.
    scripts.say("acme.tasks", from::AddMenuItem { "titlebar/left", "go", { "Go", "star", "#ff0000", "right", card } });
    w.frame();

    std::uint64_t count = 0;
    // The expected view comes from the reader itself, so the comparison holds to what it makes of
    // the card without spelling that out here.
    wendle_plugin::view::Node const read = wendle_plugin::view::read(card, 0, count);
    auto const& kept = w.app->plugins().script_items;
    ASSERT_EQ(kept.size(), 2u);
    ASSERT_TRUE(kept[0].card);
    EXPECT_EQ(*kept[0].card, read) << "the card is kept as the view the window draws";

    // The note menu's entry: its icon's colour and its card on its side.
    w.app->sidebar_action(wendle_ui::sidebar::action::EntryMenu { w.notes / "a.md", { 5, 5 }, false });
    ASSERT_TRUE(w.app->modals().menu);
    auto const& entries = w.app->modals().menu->entries;
    auto const sync = std::ranges::find(entries, std::string("Sync"), &wendle_app::app::MenuEntry::label);
    ASSERT_NE(sync, entries.end());
    // A menu entry still carries the colour as the text the script gave; for the title bar's
    // button below it has been turned into a colour.
    EXPECT_EQ(sync->icon_color, "accent");
    ASSERT_TRUE(sync->card);
    EXPECT_EQ(sync->card->side, CardSide::Left);
    EXPECT_TRUE(sync->card->shows());
    // A copy, as the menu it came from may close or be rebuilt while the card is still in
    // someone's hands.
    wendle_ui::widgets::CardContent const held = *sync->card;

    // The title bar's button: the same card, and the colour as the look has it.
    auto const& left = w.app->title_bar().left;
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(left[0].card);
    EXPECT_EQ(left[0].card->side, CardSide::Right);
    // The text "#ff0000" read as red 255, green 0 and blue 0.
    EXPECT_EQ(left[0].color, gui::Color32::from_rgb(255, 0, 0));
    wendle_ui::widgets::CardContent const button = *left[0].card;

    // A stopped plugin's cards show nowhere, whoever still holds them.
    w.app->stop_plugin("acme.tasks");
    // Both copies were taken while the plugin ran. That they now say no shows that shows() asks
    // about the plugin each time and doesn't rely on something noted when the card was made.
    EXPECT_FALSE(held.shows());
    EXPECT_FALSE(button.shows());
    // The title bar is checked after another frame, whereas the cards above had to stop showing at
    // once.
    w.frame();
    EXPECT_TRUE(w.app->title_bar().left.empty());
}

/// Whether the journal holds `message` in `plugin`'s log, and how often.
std::size_t logged(std::string const& plugin, std::string const& message)
{
    return wendle_core::journal::Journal::global().count(
        [&](wendle_core::journal::Entry const& entry) { return entry.plugin == plugin && entry.message == message; });
}

TEST(ScriptItems, APluginOfferingLinkTitlesIsListedOnceUntilItStops)
{
    wendle_test::TempDir dir;
    // A child is used because installing the logging lasts for the life of the process. Its
    // results can't be handed back as values, so it prints them to stderr, which is gathered in
    // the file named here.
    auto const result = wendle_test::in_child(dir / "err", [] {
        wendle_app::logging::Guard const guard = wendle_app::logging::install(std::nullopt);
        Window w;
        // Naming hosts in [net] is what asks for "net": the table after the
        // permissions' list.
        w.install("acme.early", "", "\"ui\"]\n[net]\nhosts = [\"example.org\"");
        // Without any hosts this plugin hasn't asked for the net, so its offer below must not be
        // listed.
        w.install("acme.offline", "", "\"ui\"");
        wendle_test::FakeScripts scripts;
        scripts.run(w.app->plugins_mut(), "acme.early");
        scripts.run(w.app->plugins_mut(), "acme.offline");
        // Said twice by the same plugin, which must still leave a single provider.
        scripts.say("acme.early", from::ProvideTitles {});
        scripts.say("acme.early", from::ProvideTitles {});
        scripts.say("acme.offline", from::ProvideTitles {});
        w.frame();
        // Copied out before the stop, which takes the provider off the list.
        std::vector<std::string> listed;
        for (wendle_app::app::TitleProvider const& provider : w.app->titles().providers)
            listed.push_back(provider.plugin);
        w.app->stop_plugin("acme.early");
        // All that is checked goes into one line. An empty list prints an empty name, so that its
        // first element isn't read.
        std::fprintf(stderr, "listed %zu %s, after the stop %zu, passed over %zu\n", listed.size(),
            listed.empty() ? "" : listed[0].c_str(), w.app->titles().providers.size(),
            logged("acme.early", "Its script's ProvideTitles isn't handled yet: wendle passed it over"));
    });
    EXPECT_TRUE(result.exited_with(0)) << result.err;
    // Searched for within the output, as the child's logging may write there too. It reads: one
    // provider, none left after the stop, and no message passed over as unhandled.
    EXPECT_NE(result.err.find("listed 1 acme.early, after the stop 0, passed over 0"), std::string::npos) << result.err;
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
    // Both plugins subscribe, so when the second hears nothing it is because it wasn't addressed
    // and not because it wasn't listening.
    ASSERT_TRUE(plugins.bus.subscribe(owner, "zone.changed", {}));
    ASSERT_TRUE(plugins.bus.subscribe(other, "zone.changed", {}));
    // What each plugin was told since the last look: sent to its script, or
    // still queued for it.
    std::map<std::string, std::size_t> looked;
    // Gives the zones a plugin was told about since the last call for it. It reads the sent
    // messages from where it stopped and then the events still queued, so an event is found
    // whichever of the two it has got to.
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
        // There may be no listener for the plugin, in which case only the sent messages count.
        if (auto* listener = plugins.bus.listener(plugin)) {
            for (auto const& event : listener->queue)
                take(event);
            // Emptied after reading, so the next call doesn't count the same events again.
            listener->queue.clear();
        }
        return out;
    };

    scripts.say("acme.tasks", from::OpenZone { "toolbar", "Tasks" });
    scripts.say("acme.tasks", from::OpenZone { "side", "Side" });
    scripts.say("acme.tasks", from::OpenZone { "toolbar", "Work" });
    w.frame();
    // Three messages but two zones: the second opening of toolbar gave it the title "Work" and
    // left it in front of side.
    ASSERT_EQ(plugins.zones.size(), 2u);
    EXPECT_EQ(plugins.zones[0].name, "toolbar");
    EXPECT_EQ(plugins.zones[0].title, "Work");

    // Each entry added is told to the zone's owner alone.
    scripts.say("b.x", from::AddMenuItem { "zone/acme.tasks/toolbar", "sync", { "Sync", {}, {}, {}, {} } });
    scripts.say("acme.tasks", from::AddMenuItem { "zone/acme.tasks/toolbar", "own", { "Own", {}, {}, {}, {} } });
    w.frame();
    // Two entries were added and two events heard, the owner's own entry included. Opening the
    // zones brought none, and the zone is named without the "zone/" of the place.
    EXPECT_EQ(heard(owner), (std::vector<std::string> { "acme.tasks/toolbar", "acme.tasks/toolbar" }));
    EXPECT_TRUE(heard(other).empty());
    // None of these leads to an owner: the first has text that is no plugin id, the second no name
    // after the id, the third is no zone at all, and the last has nothing after the prefix.
    for (std::string const place : { "zone/not an id/x", "zone/x", "note", "zone/" }) {
        wendle_app::app::script_ui::zone_changed(plugins, place);
        EXPECT_TRUE(heard(owner).empty()) << place;
        EXPECT_TRUE(heard(other).empty()) << place;
    }

    // Only an entry there, of a running script, runs; with an empty table.
    auto const menus = [&] {
        // The sent messages hold events as well, so only those that run a menu entry are counted.
        return static_cast<std::size_t>(std::ranges::count_if(scripts.sent(), [](wendle_test::Sent const& sent) {
            return std::holds_alternative<wendle_script::to_script::Menu>(sent.message);
        }));
    };
    // Of these three only the first has an entry to run: nobody added "nothing", and sync stands
    // in toolbar, not in side.
    scripts.say("acme.tasks", from::RunEntry { "toolbar", "b.x", "sync" });
    scripts.say("acme.tasks", from::RunEntry { "toolbar", "b.x", "nothing" });
    scripts.say("acme.tasks", from::RunEntry { "side", "b.x", "sync" });
    w.frame();
    ASSERT_EQ(menus(), 1u);
    // The message goes to the plugin that added the entry, not to the zone's owner that asked for
    // it, and gives the full place so that the script can tell its entries apart.
    EXPECT_EQ(scripts.sent().back(),
        wendle_test::Sent(
            "b.x", wendle_script::to_script::Menu { "zone/acme.tasks/toolbar", "sync", Value(Value::Table {}) }));

    // Closing takes every plugin's entries in it.
    scripts.say("acme.tasks", from::CloseZone { "toolbar" });
    w.frame();
    ASSERT_EQ(plugins.zones.size(), 1u);
    EXPECT_EQ(plugins.zones[0].name, "side");
    // Both the entry of b.x and the owner's own were in the zone; neither may be left.
    EXPECT_TRUE(std::ranges::none_of(
        plugins.script_items, [](auto const& item) { return item.place == "zone/acme.tasks/toolbar"; }));
    scripts.say("acme.tasks", from::RunEntry { "toolbar", "b.x", "sync" });
    w.frame();
    // The count stays at 1, as the entry went with its zone and there is nothing left to run.
    EXPECT_EQ(menus(), 1u);
}

TEST(ScriptItems, AZonesOwnerIsToldTheEntriesInTheirOrderSaveThoseOfPluginsTheVaultKeepsOut)
{
    Window w;
    w.install("acme.tasks", "");
    w.install("b.sync", "");
    // The only one of the four that asks to read notes, which decides its fate in the last part of
    // this test.
    w.install("c.reader", "", "\"notes.read\", \"ui\"");
    w.install("d.push", "");
    wendle_test::FakeScripts scripts;
    for (char const* id : { "acme.tasks", "b.sync", "c.reader", "d.push" })
        scripts.run(w.app->plugins_mut(), id);
    scripts.say("acme.tasks", from::OpenZone { "toolbar", "Tools" });
    scripts.say("acme.tasks", from::OpenZone { "side", "Side" });
    auto entry = [](char const* title, std::optional<std::string> icon, std::optional<std::string> color) {
        return wendle_script::MenuInfo { title, std::move(icon), std::move(color), {}, {} };
    };
    scripts.say("b.sync", from::AddMenuItem { "zone/acme.tasks/toolbar", "sync", entry("Sync", "star", "red") });
    scripts.say("c.reader", from::AddMenuItem { "zone/acme.tasks/toolbar", "read", entry("Read", {}, {}) });
    scripts.say("d.push", from::AddMenuItem { "zone/acme.tasks/toolbar", "push", entry("Push", "no-such-icon", {}) });
    // Put in a zone of another owner, to show that entries are told by the owner's id as well as
    // the zone's name: both zones are called toolbar.
    scripts.say("d.push", from::AddMenuItem { "zone/b.sync/toolbar", "elsewhere", entry("Elsewhere", {}, {}) });
    w.frame();

    auto asked = [&](char const* zone) {
        // The request takes the question by its address, so it is kept in a variable that lives
        // until the answer is there.
        wendle_script::Question const question(wendle_script::question::ZoneEntries { zone });
        return w.app->answer({ "acme.tasks", "zones", "entries", {}, &question });
    };
    // The colour is told as the script wrote it. Where none was given, as in the two tables below,
    // the field is left out instead of being told empty.
    auto const sync = Value(Value::Table {
        { "plugin", "b.sync" }, { "key", "sync" }, { "title", "Sync" }, { "icon", "star" }, { "icon_color", "red" } });
    // No icon was asked for, and the owner is told "plugin", the one it gets in that case.
    auto const read = Value(
        Value::Table { { "plugin", "c.reader" }, { "key", "read" }, { "title", "Read" }, { "icon", "plugin" } });
    // An icon it can't be drawn with is named as the one it is drawn with.
    auto const push
        = Value(Value::Table { { "plugin", "d.push" }, { "key", "push" }, { "title", "Push" }, { "icon", "plugin" } });
    // The entries come in the order they were added, and the one put in b.sync's zone isn't among
    // them.
    EXPECT_EQ(asked("toolbar"), wendle_script::Answer::value(Value(Value::List { sync, read, push })));
    // The answer is an empty list and not a refusal, so a script can go through it without a
    // special case.
    EXPECT_EQ(asked("side"), wendle_script::Answer::value(Value(Value::List {}))) << "a zone nobody added to";

    // A vault held in memory keeps the reader from its notes, and so its
    // entry from the zone.
    w.app->plugins_mut().reach = [] { return wendle_app::app::VaultReach { std::nullopt, false, false }; };
    // Makes sure the vault really shuts the reader out, so that its missing entry below has this
    // cause and no other.
    ASSERT_TRUE(w.app->plugins().refused_the_vault("c.reader"));
    EXPECT_EQ(asked("toolbar"), wendle_script::Answer::value(Value(Value::List { sync, push })));
}

TEST(ScriptItems, APluginOpensAtMostSixtyFourZonesAndIsToldOnce)
{
    Window w;
    w.install("acme.tasks", "");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    std::vector<std::string> lines;
    // Only the text is gathered here, as there is a single plugin whose lines could come in.
    w.app->plugins_mut().log_sink
        = [&](std::string_view, std::int64_t, std::string_view text) { lines.emplace_back(text); };
    // Three more than the cap: with 64 allowed, z0 to z63 are opened, and z64, z65 and z66 are
    // refused.
    for (std::size_t i = 0; i < wendle_app::app::script_ui::ZONES_MAX + 3; ++i)
        scripts.say("acme.tasks", from::OpenZone { "z" + std::to_string(i), "Z" });
    // One already open is retitled at the cap.
    scripts.say("acme.tasks", from::OpenZone { "z0", "First" });
    w.frame();
    auto const& zones = w.app->plugins().zones;
    ASSERT_EQ(zones.size(), wendle_app::app::script_ui::ZONES_MAX);
    // Its name is already taken by an open zone, so no new place is needed and the cap doesn't
    // stand in the way.
    EXPECT_EQ(zones.front().title, "First");
    EXPECT_EQ(zones.back().name, "z63");
    // Three zones were refused, but only the first of them, z64, is written to the log.
    EXPECT_EQ(lines,
        (std::vector<std::string> { "Zone z64: a plugin opens at most 64 places of its own; no more are opened" }));
}

} // namespace script_items_tests
