// The Plugins page drawn headless: the list with its buttons, sounds and
// rows, each row's control, and one plugin's page with what it may do, its
// sites, sockets, looks, origin, script time and recent log lines; and the
// small formatters both use.

#include "wendle_ui/plugins_page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_page_screen.hpp"
#include "support/pinned_zone.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/ipc.hpp"
#include "wendle_plugin/package/format.hpp"
#include "wendle_plugin/vaults.hpp"

namespace plugins_page_tests {

using wendle_ui::widgets::Tone;
namespace pp = wendle_ui::plugins_page;
namespace sa = page_test::sp::action;
using wendle_core::journal::Entry;
using wendle_core::journal::Journal;
using wendle_plugin::installed::Installed;
using wendle_plugin::manifest::Manifest;
using P = wendle_plugin::permission::Permission;
using Strings = std::vector<std::string>;

// A pill's text is the rule exactly as written; tone and tip are worked out from the host in it.
// An empty list of rules gives an empty list of pills.
TEST(SitePills, OnePillForEachRuleInOrder)
{
    struct Case {
        std::string rule;
        Tone tone;
        std::optional<std::string> tip;
    };
    // The wildcard tip drops the port and one leading "*.", so "*.example.org:443" speaks of
    // example.org and "*.*.example.net" of "*.example.net". A local host takes precedence over the
    // wildcard: "*.printer.local" gets the danger tone and the local tip. A unix socket path
    // counts as neither.
    std::vector<Case> const cases {
        { "api.example.com", Tone::Plain, std::nullopt },
        { "*.example.org:443", Tone::Plain,
            "Any site under example.org, like www.example.org, but not example.org itself" },
        { "*.*.example.net", Tone::Plain,
            "Any site under *.example.net, like www.*.example.net, but not *.example.net itself" },
        { "localhost:8080", Tone::Danger, "On this computer or your local network" },
        { "localhost", Tone::Danger, "On this computer or your local network" },
        { "*.printer.local", Tone::Danger, "On this computer or your local network" },
        { "192.168.1.20", Tone::Danger, "On this computer or your local network" },
        { "unix:/run/app.sock", Tone::Plain, std::nullopt },
    };
    std::vector<std::string> rules;
    for (Case const& c : cases)
        rules.push_back(c.rule);
    auto const pills = wendle_ui::plugins_page::site_pills(rules);
    ASSERT_EQ(pills.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].rule);
        EXPECT_EQ(pills[i].text, cases[i].rule);
        EXPECT_EQ(pills[i].tone, cases[i].tone);
        EXPECT_EQ(pills[i].tip, cases[i].tip);
    }
    EXPECT_TRUE(wendle_ui::plugins_page::site_pills({}).empty());
}

// --- The formatters.

Manifest manifest(std::string const& extra, std::string const& id = "acme.tasks", std::string const& name = "Tasks",
    bool script = true)
{
    // The extra text follows the top-level keys, so bare keys such as permissions must come before
    // any table inside it. Without a script, a [spelling] table stands in for main, and it goes
    // last because keys written after it would belong to that table.
    auto parsed = Manifest::parse("id = \"" + id + "\"\nname = \"" + name
        + "\"\nversion = \"1.2.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n" + (script ? "main = \"main.rn\"\n" : "")
        + extra + (script ? "" : "\n[spelling]\nwords = [\"acme\"]\n"));
    // A parse failure here means the test's own text is wrong. There is no manifest to return, so
    // the first problem is reported and the run aborts.
    if (!parsed) {
        ADD_FAILURE() << parsed.error().front();
        std::abort();
    }
    return *parsed;
}

// The order of the parts is fixed: themes, icon pack, icons, syntax, colors, languages. A single
// item is worded with an article and several with a number.
TEST(PluginLooks, WhatItAddsInOrder)
{
    Manifest looks = manifest("", "acme.looks", "Looks", false);
    // This manifest has spelling words and nothing else, and words don't count as a look.
    EXPECT_TRUE(pp::looks(looks).empty());
    looks.contributes.themes = { "dusk.toml" };
    looks.contributes.icons = "icons";
    // The entries are left at their defaults, since colors are counted and not named.
    looks.colors.resize(3);
    EXPECT_EQ(pp::looks(looks), (Strings { "a theme", "an icon pack", "3 colors" }));
    looks.contributes.themes.push_back("dawn.toml");
    looks.icons.resize(1);
    looks.syntax.resize(2);
    looks.syntax[0].open = "==";
    looks.syntax[0].close = "==";
    looks.syntax[1].open = "{{";
    looks.syntax[1].close = "}}";
    looks.colors.resize(1);
    // A language goes by its first name, so "rn" isn't listed. The middle entry has no names and
    // is left out: three languages give "languages (Rune, Tune)".
    looks.languages.resize(3);
    looks.languages[0].names = { "Rune", "rn" };
    looks.languages[2].names = { "Tune" };
    EXPECT_EQ(pp::looks(looks),
        (Strings {
            "2 themes", "an icon pack", "an icon", "syntax (==…==, {{…}})", "a color", "languages (Rune, Tune)" }));
    // Index 2 is the icons' place, after the themes and the icon pack.
    looks.icons.resize(4);
    EXPECT_EQ(pp::looks(looks)[2], "4 icons");
}

TEST(PluginFacts, SiteValuesBytesAndRiskyPermissions)
{
    // A fixed now keeps the relative times the same on every run.
    std::uint64_t const now = 1'700'000'000;
    struct Site {
        std::optional<wendle_plugin::net::Seen> seen;
        std::string text;
    };
    // A Seen is given as how often the site was reached, when it was last reached and whether that
    // last try failed. The wording differs by count: one failure reads "once, failed …", several
    // read "…, the last failed …". A day and a minute ago is already "yesterday".
    std::vector<Site> const sites {
        { std::nullopt, "not reached yet" },
        { wendle_plugin::net::Seen { 1, now - 300, false }, "once, 5 minutes ago" },
        { wendle_plugin::net::Seen { 1, now - 300, true }, "once, failed 5 minutes ago" },
        { wendle_plugin::net::Seen { 3, now - 86'400 - 60, true }, "3 times, the last failed yesterday" },
        { wendle_plugin::net::Seen { 12, now, false }, "12 times, just now" },
    };
    for (Site const& s : sites)
        EXPECT_EQ(pp::site_value(s.seen, now), s.text);

    struct Bytes {
        std::uint64_t count;
        std::string text;
    };
    // Units step by 1000, with one decimal from kB upward. 999'949 bytes is 999.949 kB, which
    // rounds down to 999.9 and so stays just short of showing 1000.0 kB.
    for (Bytes const& b : std::vector<Bytes> {
             { 0, "0 B" }, { 999, "999 B" }, { 1000, "1.0 kB" }, { 999'949, "999.9 kB" }, { 2'500'000, "2.5 MB" } })
        EXPECT_EQ(pp::byte_count(b.count), b.text);

    // The names are collected in the order of P::ALL, so the expected list depends on that order
    // as well as on which permissions are risky.
    Strings risky;
    for (P permission : P::ALL)
        if (pp::risky(permission))
            risky.emplace_back(permission.name());
    EXPECT_EQ(risky,
        (Strings { "notes.write", "files.write", "keys.which", "clipboard.read", "links.open", "accounts", "net", "ipc",
            "files.save", "keys.take" }));
}

// --- The page.

// 2024-03-05 14:02:07 UTC.
constexpr std::uint64_t NOW = 1709647327;

// The default constructor lets PluginsScreen hold the pinned zone as a plain member.
struct FixedZone : wendle_test::PinnedZone {
    FixedZone()
        : PinnedZone("UTC")
    {
    }
};

Installed loaded(Manifest manifest)
{
    // The elements of a braced list are evaluated from left to right, so the id is read for the
    // path before the manifest is moved from. Swapping that order would read a moved-from id.
    return { std::filesystem::path("/plugins") / manifest.id.text(), std::move(manifest), std::nullopt };
}

// The problems take the place of the manifest. With no id to go by, the folder name is what rows,
// buttons and actions use for such a plugin.
Installed broken(std::string const& folder, Strings problems)
{
    return { std::filesystem::path("/plugins") / folder, tl::unexpected(std::move(problems)), std::nullopt };
}

// Everything a test needs to draw the page and play the app around it. The environment points at
// members and the body lambda captures this, so an instance has to stay where it was built; each
// test makes its own local one.
struct PluginsScreen {
    // First member, so the zone is pinned before the journal and the page are built and stays
    // pinned until after they are destroyed.
    FixedZone zone;
    Journal journal;
    // The page reads the journal on every draw, so lines pushed later in a test show up. Its clock
    // is the constant NOW, which the relative times in the tests are counted from.
    pp::PluginsPage page { journal, [] { return NOW; } };
    page_test::PageScreen screen;
    std::vector<Installed> plugins;
    wendle_plugin::grants::Grants grants;
    wendle_plugin::vaults::VaultPlugins vaults;

    PluginsScreen()
    {
        screen.env.grants = &grants;
        screen.env.vault_plugins = &vaults;
        screen.body = [this](gui::Ui& ui, page_test::sp::PageContext& context) {
            // Cleared before each draw, so went holds what the latest frame asked to open and
            // nothing left from an earlier click.
            context.open = std::nullopt;
            page.show(ui, context);
            went = context.open;
        };
    }
    // Where the last frame asked to go, such as "plugin:acme.tasks", or nullopt if it asked for
    // nothing.
    std::optional<std::string> went;

    void add(Installed plugin)
    {
        plugins.push_back(std::move(plugin));
        // The environment views the vector instead of copying it. Adding an element can move the
        // storage and changes the length, so the view is set again; changing an element in place
        // needs no such step.
        screen.env.installed = plugins;
    }
    // Approving also switches the plugin on. The environment points at grants, so the next frame
    // sees it.
    void approve(Manifest const& manifest) { grants.approve(manifest); }
    gui::Rect bounds(gui::Id id) { return screen.bounds(id); }
    // Two levels, the kind of widget and then the plugin or row it belongs to. The page has to
    // build its ids the same way for a test to find them.
    gui::Id id(std::string_view name, std::string_view child) { return gui::id::child(gui::id::make(name), child); }
    void click(gui::Id id)
    {
        gui::Rect const r = bounds(id);
        // A widget that wasn't drawn has empty bounds. The assertion returns from click alone, so
        // the calling test goes on and its own checks fail too.
        ASSERT_GT(r.width(), 0.0f) << "nothing to click";
        screen.run(gui_test::click_at(r.center()));
    }
    gui::FullOutput const& frame() { return screen.run(); }
    // Matches the start of a text, so a long sentence can be checked by its first words. It needs
    // no call to frame before it.
    bool shown(std::string const& prefix) { return screen.shown(prefix); }
};

gui::Id button(std::string const& folder, std::string const& label)
{
    // Three levels here, with the folder between the kind and the label, since one plugin's page
    // has several buttons.
    return gui::id::child(gui::id::child(gui::id::make("plugin-button"), folder), label);
}

// Starts with the empty list and then adds a plugin with a description, one without and one that
// can't load, to check what each row falls back to.
TEST(PluginsPage, TheListsHeadRowsAndButtons)
{
    PluginsScreen s;
    EXPECT_EQ(s.page.id(), "plugins");
    EXPECT_EQ(s.page.title(), "Plugins");
    EXPECT_EQ(s.page.icon(), wendle_ui::icons::Icon::Plugin);
    EXPECT_TRUE(s.shown("Each plugin lives in a folder of its own"));
    EXPECT_TRUE(s.shown("INSTALLED (0)"));
    EXPECT_TRUE(s.shown("None yet."));

    struct Button {
        std::string row;
        page_test::sp::Action action;
    };
    // These buttons do nothing themselves: the click's frame hands exactly one action to the app.
    for (Button const& b : std::vector<Button> { { "Plugins folder", sa::OpenPluginsFolder {} },
             { "Install a plugin", sa::InstallPluginFile {} }, { "Load a plugin folder", sa::LinkPluginFolder {} } }) {
        SCOPED_TRACE(b.row);
        s.click(s.id("button-row", b.row));
        EXPECT_EQ(s.screen.actions, page_test::Actions { b.action });
    }

    s.add(loaded(manifest("description = \"Tasks in every note\"\n")));
    s.add(loaded(manifest("", "acme.mail", "Mail")));
    // The list gives a general line for a broken plugin; the problem itself is kept for the
    // plugin's own page.
    s.add(broken("acme.broken", { "there's no plugin.toml in its folder" }));
    s.frame();
    EXPECT_TRUE(s.shown("INSTALLED (3)"));
    EXPECT_TRUE(s.shown("Tasks in every note"));
    EXPECT_TRUE(s.shown("by Acme")) << "an empty description names the author";
    EXPECT_TRUE(s.shown("It can't load. Open it to see what's wrong."));
    EXPECT_FALSE(s.shown("None yet."));
}

// Covers the percentage text, the drag along the slider and the switch that hides the volume row.
// The drag starts from 0.125, the last volume set by the loop.
TEST(PluginsPage, SoundsAndTheirVolume)
{
    PluginsScreen s;
    struct Case {
        float volume;
        std::string text;
    };
    // 0.125 is 12.5 percent and shows as 13%. It also lies off the slider's 0.05 grid, and the
    // empty actions show that drawing such a value doesn't count as a change.
    for (Case const& c : std::vector<Case> { { 0.35f, "35%" }, { 1.0f, "100%" }, { 0.0f, "0%" }, { 0.125f, "13%" } }) {
        s.screen.settings.sound_volume = c.volume;
        EXPECT_TRUE(s.shown(c.text)) << c.volume;
        EXPECT_TRUE(s.screen.actions.empty());
    }

    // Dragging along the slider: one Changed for each frame it moved, on the 0.05 grid.
    gui::Rect const track = s.bounds(gui::id::make("plugin-volume"));
    ASSERT_GT(track.width(), 100.0f);
    // Turns a share of the range into a point on the track, leaving 8 points free at each end. On
    // a track 200 wide, 0.5 gives 8 + 184 * 0.5 = 100, the middle.
    auto at = [&](float f) { return gui::Pos2 { track.min.x + 8.0f + (track.width() - 16.0f) * f, track.center().y }; };
    s.screen.run({ gui_test::moved(at(0.5f)) });
    s.screen.run({ gui_test::pressed(at(0.5f)) });
    // Pressing at 0.5 may already move the value, so that frame's actions are counted too.
    std::size_t changes = s.screen.actions.size();
    s.screen.run({ gui_test::moved(at(0.7f)) });
    changes += s.screen.actions.size();
    EXPECT_EQ(s.screen.actions, page_test::Actions { sa::Changed {} });
    // 0.71 rounds to 0.70 on the grid, the value already set, so this move reports nothing. The
    // next one, 0.22, rounds to 0.20.
    s.screen.run({ gui_test::moved(at(0.71f)) });
    EXPECT_TRUE(s.screen.actions.empty()) << "still 0.7 on the grid";
    s.screen.run({ gui_test::moved(at(0.22f)) });
    changes += s.screen.actions.size();
    s.screen.run({ gui_test::released(at(0.22f)) });
    EXPECT_FLOAT_EQ(s.screen.settings.sound_volume, 0.2f);
    // The moves to 0.7 and to 0.2 each report a change; whether the press adds a third is left
    // open.
    EXPECT_GE(changes, 2u);

    // Off: the volume row goes in the same frame, and the settings are saved.
    gui::FullOutput const& out
        = s.screen.run(gui_test::click_at(s.bounds(s.id("switch-row", "Sounds from plugins")).center()));
    EXPECT_FALSE(s.screen.settings.play_sounds);
    EXPECT_EQ(s.screen.actions, page_test::Actions { sa::Changed {} });
    EXPECT_FALSE(kit_test::text_starting(out, "Volume"));
    // 20% is what the volume row would say after the drag, so its absence shows that the whole row
    // went and not just its label.
    EXPECT_FALSE(kit_test::text_starting(out, "20%"));
}

// Four plugins, one for each control: never approved gives Review, no script gives "Runs nothing",
// approved but asking for more gives "Review update", and approved as it stands gives the switch.
TEST(PluginsPage, EachRowsControl)
{
    PluginsScreen s;
    Manifest const tasks = manifest("permissions = [\"notes.read\"]\n");
    Manifest const looks = manifest("", "acme.looks", "Looks", false);
    Manifest mail = manifest("permissions = [\"notify\"]\n", "acme.mail", "Mail");
    Manifest const approved = manifest("", "acme.done", "Done");
    s.add(loaded(tasks));
    s.add(loaded(looks));
    s.add(loaded(mail));
    s.add(loaded(approved));
    s.approve(approved);
    s.approve(mail);
    // Added after the approval and to the listed copy, so the plugin now asks for more than was
    // granted. That makes its button an update and not a first review.
    s.plugins[2].manifest->permissions.insert(P::Sound);
    s.frame();

    EXPECT_TRUE(s.shown("Runs nothing"));
    gui::Rect const review = s.bounds(s.id("plugin-review", "acme.tasks"));
    gui::Rect const update = s.bounds(s.id("plugin-review", "acme.mail"));
    EXPECT_EQ(kit_test::node(s.frame(), s.id("plugin-review", "acme.tasks")).label, "Review");
    EXPECT_EQ(kit_test::node(s.frame(), s.id("plugin-review", "acme.mail")).label, "Review update");
    // Both buttons end at the same right edge. "Review" is held at the least width of 96, and the
    // longer label grows from there to the left.
    EXPECT_FLOAT_EQ(review.width(), 96.0f) << "a short label still gets the least width";
    EXPECT_GT(update.width(), 96.0f);
    EXPECT_FLOAT_EQ(review.height(), 30.0f);
    EXPECT_FLOAT_EQ(review.max.x, update.max.x);
    // Empty bounds mean that no such widget was drawn.
    EXPECT_EQ(s.bounds(s.id("plugin-on", "acme.tasks")).width(), 0.0f) << "no switch while it waits";

    // The button lies on a row that opens the plugin when clicked. The click must be taken by the
    // button alone, or page.open would be set as well.
    s.click(s.id("plugin-review", "acme.mail"));
    EXPECT_EQ(s.screen.actions, page_test::Actions { sa::ReviewPlugin { "acme.mail" } });
    EXPECT_FALSE(s.page.open) << "the button isn't the row";

    // Approved and switched on: a switch named by the row's title.
    gui::Id const knob = s.id("plugin-on", "acme.done");
    gui::accessibility::Node const& named = kit_test::node(s.frame(), knob);
    EXPECT_EQ(named.label, "Done");
    EXPECT_EQ(named.selected, std::optional<bool>(true));
    EXPECT_FLOAT_EQ(s.bounds(knob).width(), 44.0f);
    s.click(knob);
    EXPECT_EQ(s.screen.actions, page_test::Actions { (sa::SetPluginEnabled { "acme.done", false }) });
    // The page asks for the change and doesn't make it. The test applies it to the grants as the
    // app would, and the next click then asks for the opposite.
    s.grants.set_enabled("acme.done", false);
    s.click(knob);
    EXPECT_EQ(s.screen.actions, page_test::Actions { (sa::SetPluginEnabled { "acme.done", true }) });
    EXPECT_FALSE(s.page.open);

    // From the keyboard alone: Tab reaches the switch, Space flips it.
    s.grants.set_enabled("acme.done", true);
    gui::Context& ctx = s.screen.frames.ctx();
    // The clicks above may have left the focus on the switch. Without giving it up, the loop could
    // end before a single Tab and prove nothing about the keyboard.
    gui::surrender_focus(ctx, knob);
    // Bounded at 40 presses so that a switch Tab can't reach fails at the assertion below instead
    // of looping forever.
    for (int i = 0; i < 40 && gui::focused_id(ctx) != knob; ++i)
        s.screen.run({ gui_test::key(gui::Key::Tab) });
    ASSERT_EQ(gui::focused_id(ctx), knob);
    s.screen.run({ gui_test::key(gui::Key::Space) });
    EXPECT_EQ(s.screen.actions, page_test::Actions { (sa::SetPluginEnabled { "acme.done", false }) });
    EXPECT_FALSE(s.page.open) << "Space on the switch doesn't open the row";
}

// The five conditions are an encrypted vault, a plugin with a script, a permission the vault
// guards, no allowance for this vault, and a vault that doesn't let all plugins in. The first two
// cases meet them all, and each later one breaks a single condition.
TEST(PluginsPage, HeldOffThisVaultsNotesOnlyWhenAllFiveHold)
{
    struct Case {
        char const* name;
        bool private_vault;
        bool script;
        std::string permissions;
        bool allowed;
        bool lets_all_in;
        bool held;
    };
    std::vector<Case> const cases {
        { "all five", true, true, "[\"notes.read\"]", false, false, true },
        { "editor is a vault permission too", true, true, "[\"editor\", \"notify\"]", false, false, true },
        { "a shared vault", false, true, "[\"notes.read\"]", false, false, false },
        { "runs nothing", true, false, "[]", false, false, false },
        { "asks nothing the vault keeps", true, true, "[\"notify\"]", false, false, false },
        { "allowed in this vault", true, true, "[\"files.write\"]", true, false, false },
        { "the vault lets every plugin in", true, true, "[\"notes.write\"]", false, true, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case, so an allowance given in one can't leak into the next. The
        // plugin is never approved here, so being held off doesn't depend on approval.
        PluginsScreen s;
        s.screen.env.encrypted_vault = c.private_vault;
        s.screen.env.plugins_may = c.lets_all_in;
        s.screen.env.vault_id = "v1";
        // Stored under the same vault id as the environment's, since an allowance counts for one
        // vault.
        if (c.allowed)
            s.vaults.set("v1", "acme.tasks", true);
        s.add(loaded(manifest(
            "description = \"Tasks\"\npermissions = " + c.permissions + "\n", "acme.tasks", "Tasks", c.script)));
        // The notice goes in front of the description on the same line, so the description stays
        // readable.
        EXPECT_EQ(s.shown("Held off this vault's notes · Tasks"), c.held);
        EXPECT_TRUE(s.shown(c.held ? "Held off" : "Tasks"));
    }
}

// The open plugin is kept by its id or folder and looked up again when the page draws. One that
// isn't found, whether removed or never there, brings the list back.
TEST(PluginsPage, OpeningAPluginAndComingBack)
{
    PluginsScreen s;
    s.add(loaded(manifest("", "acme.tasks", "Tasks")));
    s.add(broken("acme.broken",
        { "there's no permission \u201czap\u201d", "readme: \u201cREADME.txt\u201d is a markdown file (.md)" }));
    EXPECT_EQ(s.page.subpage(), std::nullopt);

    s.click(s.id("plugin-row", "acme.broken"));
    EXPECT_EQ(s.page.open, "acme.broken");
    EXPECT_EQ(s.page.subpage(), "acme.broken") << "a plugin that can't load goes by its folder";
    EXPECT_TRUE(s.shown("It can't load, so it isn't running. What's wrong with it:"));
    EXPECT_TRUE(s.shown("Can't load"));
    EXPECT_TRUE(s.shown("there's no permission \u201czap\u201d"));
    EXPECT_TRUE(s.shown("readme: \u201cREADME.txt\u201d"));
    // Removing has to work for a plugin that can't load, so that button stays while Settings and
    // Read me are absent.
    EXPECT_GT(s.bounds(button("acme.broken", "Remove…")).width(), 0.0f);
    EXPECT_EQ(s.bounds(button("acme.broken", "Settings")).width(), 0.0f);
    EXPECT_EQ(s.bounds(button("acme.broken", "Read me")).width(), 0.0f) << "it has none";
    EXPECT_FALSE(s.shown("WHERE IT'S FROM")) << "nothing more";
    s.click(button("acme.broken", "Remove…"));
    EXPECT_EQ(s.screen.actions, page_test::Actions { sa::RemovePlugin { "acme.broken" } });

    s.page.back();
    EXPECT_EQ(s.page.open, std::nullopt);
    s.click(s.id("plugin-row", "acme.tasks"));
    EXPECT_EQ(s.page.subpage(), "Tasks") << "a loaded one by its name";
    gui::FullOutput const& out = s.frame();
    // The page asks to be drawn again within two seconds, because site counts, sockets and log
    // lines change without any input that would cause a frame.
    EXPECT_LE(out.repaint_delay, 2.0) << "its counts and lines move while nothing else does";

    // Removed meanwhile: the list in the same frame.
    s.plugins.erase(s.plugins.begin());
    s.screen.env.installed = s.plugins;
    EXPECT_TRUE(s.shown("INSTALLED (1)"));
    EXPECT_EQ(s.page.open, std::nullopt);
    EXPECT_EQ(s.page.subpage(), std::nullopt);

    // Opening an id that isn't installed ends the same way, with the list and nothing open.
    s.page.open_item("acme.nobody");
    EXPECT_TRUE(s.shown("INSTALLED (1)"));
    EXPECT_EQ(s.page.open, std::nullopt);
}

// Both layouts are checked one point either side of where they change: 760 for the labels on the
// buttons and 620 for the two columns.
TEST(PluginPage, ButtonsNarrowAndWideAndColumns)
{
    PluginsScreen s;
    // One setting is enough for a Settings button, and the readme path below gives the Read me
    // button.
    Manifest tasks = manifest("[[settings]]\nkey = \"size\"\ntype = \"number\"\nlabel = \"Size\"\n");
    Installed plugin = loaded(tasks);
    plugin.readme = "/plugins/acme.tasks/README.md";
    plugin.linked = "/home/me/dev/tasks";
    s.add(std::move(plugin));
    s.approve(tasks);
    s.page.open_item("acme.tasks");

    struct Label {
        std::string label;
        std::string tip;
    };
    // Listed from right to left, in the order the buttons stand beside the switch; the loop below
    // relies on that.
    std::vector<Label> const labels { { "Settings", "Tasks's own settings" },
        { "Reload", "Reload: read its files again and start it afresh" }, { "Remove…", "Remove Tasks…" },
        { "Read me", "What Tasks says of itself" } };
    for (float width : { 759.0f, 760.0f }) {
        SCOPED_TRACE(width);
        s.screen.width = width;
        gui::FullOutput const& out = s.frame();
        bool const narrow = width < 760.0f;
        // The first button ends 16 points left of the switch and each further one 8 points left of
        // its neighbour. With a switch starting at 700 and narrow buttons 28 wide, the first spans
        // 656 to 684 and the next ends at 648.
        float right = s.bounds(s.id("plugin-on", "acme.tasks")).min.x - 16.0f;
        for (Label const& l : labels) {
            gui::Rect const r = kit_test::node(out, button("acme.tasks", l.label)).bounds;
            ASSERT_GT(r.width(), 0.0f) << l.label;
            EXPECT_FLOAT_EQ(r.height(), 28.0f);
            EXPECT_FLOAT_EQ(r.max.x, right) << l.label << " stands left of the one before";
            if (narrow)
                EXPECT_FLOAT_EQ(r.width(), 28.0f);
            else
                EXPECT_GT(r.width(), 60.0f);
            right = r.min.x - 8.0f;
        }
        // When narrow the text isn't drawn, yet the button is still found, since its id is built
        // from the label at either width.
        EXPECT_EQ(s.shown("Read me"), !narrow) << "labels only when wide";
    }
    // Narrow: the tooltips name what each does.
    s.screen.width = 700.0f;
    for (Label const& l : labels) {
        SCOPED_TRACE(l.label);
        gui::Rect const r = s.bounds(button("acme.tasks", l.label));
        s.screen.run({ gui_test::moved(r.center()) });
        // A tooltip waits until the pointer has rested a while, so frames are run with the pointer
        // still until it shows, 40 at most.
        for (int i = 0; i < 40 && !s.shown(l.tip); ++i)
            s.screen.run({ gui_test::moved(r.center()) });
        EXPECT_TRUE(s.shown(l.tip));
    }

    struct Click {
        std::string label;
        std::optional<page_test::sp::Action> action;
        std::optional<std::string> went;
    };
    // Settings is a move to another page and goes through context.open with no action. The other
    // three are work for the app and come out as actions with nowhere to go.
    for (Click const& c : std::vector<Click> { { "Settings", std::nullopt, "plugin:acme.tasks" },
             { "Reload", sa::ReloadPlugin { "acme.tasks" }, std::nullopt },
             { "Remove…", sa::RemovePlugin { "acme.tasks" }, std::nullopt },
             { "Read me", sa::ShowPluginReadme { "acme.tasks" }, std::nullopt } }) {
        SCOPED_TRACE(c.label);
        s.click(button("acme.tasks", c.label));
        EXPECT_EQ(s.screen.actions, c.action ? page_test::Actions { *c.action } : page_test::Actions {});
        EXPECT_EQ(s.went, c.went);
    }

    // The columns: side by side from 620, stacked below.
    for (float width : { 619.0f, 620.0f }) {
        s.screen.width = width;
        gui::FullOutput const& out = s.frame();
        auto const may = kit_test::text_starting(out, "WHAT IT MAY DO");
        auto const from = kit_test::text_starting(out, "WHERE IT'S FROM");
        ASSERT_TRUE(may && from);
        // Stacked, the second heading starts below the bottom of the first; side by side, their
        // tops are level.
        if (width < 620.0f)
            EXPECT_GT(kit_test::text_rect(*from).min.y, kit_test::text_rect(*may).max.y) << width;
        else
            EXPECT_FLOAT_EQ(kit_test::text_rect(*from).min.y, kit_test::text_rect(*may).min.y) << width;
    }
}

TEST(PluginPage, SettingsOfAPluginThatIsOffSayWhatTheyWaitFor)
{
    // Only a plugin that is on has a settings page; its button stays, and
    // pressing it while the plugin is off (or was never approved) says why
    // nothing opens, until it is switched on.
    PluginsScreen s;
    Manifest const tasks = manifest("[[settings]]\nkey = \"size\"\ntype = \"number\"\nlabel = \"Size\"\n");
    s.add(loaded(tasks));
    s.page.open_item("acme.tasks");
    std::string const note = pp::settings_when_on("Tasks");
    EXPECT_EQ(note, "Its settings open once Tasks is switched on.");
    EXPECT_FALSE(s.shown(note)) << "nothing said before it is pressed";
    // The first pass has a plugin that was never approved. The second approves it, which also
    // switches it on, and so has to switch it off again to reach the other waiting state.
    for (bool approved : { false, true }) {
        SCOPED_TRACE(approved);
        if (approved) {
            s.approve(tasks);
            s.grants.set_enabled("acme.tasks", false);
        }
        s.click(button("acme.tasks", "Settings"));
        EXPECT_EQ(s.went, std::nullopt);
        s.frame();
        EXPECT_TRUE(s.shown(note));
    }
    s.grants.set_enabled("acme.tasks", true);
    s.frame();
    // The note goes once the plugin is on, with no further press needed to dismiss it.
    EXPECT_FALSE(s.shown(note)) << "switched on, nothing is missing";
    s.click(button("acme.tasks", "Settings"));
    EXPECT_EQ(s.went, "plugin:acme.tasks");
}

// Sites and sockets come from registries shared by the whole process, so this plugin has an id
// that no other test here uses, and its entries are taken out again at the end of each part.
TEST(PluginPage, WhatItMayDoItsSitesAndSockets)
{
    PluginsScreen s;
    Manifest const tasks = manifest("permissions = [\"notes.read\", \"notes.write\", \"notify\"]\n[net]\nhosts = "
                                    "[\"api.acme.test\", \"*.acme.test\", "
                                    "\"localhost:8080\"]\n",
        "acme.sites", "Tasks");
    s.add(loaded(tasks));
    s.page.open_item("acme.sites");
    // The same permissions come under a different heading before and after approval: what it asks
    // to do, then what it may do.
    EXPECT_TRUE(s.shown("WHAT IT ASKS TO DO")) << "never approved";
    EXPECT_TRUE(s.shown("Review"));
    s.approve(tasks);
    EXPECT_TRUE(s.shown("WHAT IT MAY DO"));
    for (P p : { P::NotesRead, P::NotesWrite, P::Notify })
        EXPECT_TRUE(s.shown(tasks.describe(p))) << p;
    // With hosts listed, the network permission is told by this line pointing to the sites, and
    // its general description is left out so that it isn't said twice.
    EXPECT_TRUE(s.shown("Connect only to the sites below"));
    EXPECT_FALSE(s.shown(tasks.describe(P::Net)));

    auto& sites = wendle_plugin::net::Sites::global();
    sites.record("acme.sites", "api.acme.test", NOW - 300, false);
    // 90'000 seconds is 25 hours, so these fall on the day before NOW. Three records under one
    // rule add up, and the last one failed, which gives "3 times, the last failed yesterday".
    sites.record("acme.sites", "*.acme.test", NOW - 90'000, false);
    sites.record("acme.sites", "*.acme.test", NOW - 90'000, false);
    sites.record("acme.sites", "*.acme.test", NOW - 90'000, true);
    gui::FullOutput const& out = s.frame();
    EXPECT_TRUE(kit_test::text_starting(out, "SITES THIS SESSION"));
    EXPECT_TRUE(kit_test::text_starting(out, "once, 5 minutes ago"));
    EXPECT_TRUE(kit_test::text_starting(out, "3 times, the last failed yesterday"));
    EXPECT_TRUE(kit_test::text_starting(out, "not reached yet")) << "localhost";
    EXPECT_FALSE(kit_test::text_starting(out, "SOCKETS OPEN NOW"));
    // Forgotten here because the registry outlives the test.
    sites.forget("acme.sites");

    auto& opens = wendle_plugin::ipc::Opens::global();
    auto const a = opens.opened("acme.sites", "run:agent", "/run/user/1/agent", NOW - 120);
    auto const b = opens.opened("acme.sites", "run:db", "/run/user/1/db", NOW - 30);
    ASSERT_TRUE(a && b);
    // The first number is bytes sent and the second bytes received: 999 shows as "999 B sent" and
    // 2'500'000 as "2.5 MB back". The second socket has moved nothing and shows zeros.
    opens.moved(a->id, 999, 2'500'000);
    EXPECT_TRUE(s.shown("SOCKETS OPEN NOW"));
    EXPECT_TRUE(s.shown("/run/user/1/agent, 999 B sent, 2.5 MB back, open 2 minutes ago"));
    EXPECT_TRUE(s.shown("/run/user/1/db, 0 B sent, 0 B back, open just now"));
    // Hanging up raises the stop flag of that one socket. The test then reports both sockets gone
    // itself, as their owner would, and the section disappears with the last of them.
    s.click(gui::id::child(gui::id::make("hang-up"), b->id));
    EXPECT_TRUE(s.screen.actions.empty()) << "hanging up is the page's own";
    EXPECT_TRUE(b->stop->load());
    EXPECT_FALSE(a->stop->load()) << "only that socket";
    opens.gone(a->id);
    opens.gone(b->id);
    EXPECT_FALSE(s.shown("SOCKETS OPEN NOW"));
}

// A plugin with no script and no permissions loses the sections on permissions, sites and script
// time, but keeps what it adds and where it's from.
TEST(PluginPage, NoScriptNoPermissionsStillItsLooks)
{
    PluginsScreen s;
    Manifest looks = manifest("", "acme.looks", "Looks", false);
    looks.contributes.themes = { "dusk.toml" };
    looks.contributes.icons = "icons";
    looks.colors.resize(3);
    s.add(loaded(looks));
    // Timings are switched on so that the missing section is due to the plugin having no script
    // and not to the setting.
    s.screen.env.frame_timings = true;
    s.page.open_item("acme.looks");
    gui::FullOutput const& out = s.frame();
    EXPECT_TRUE(kit_test::text_starting(out, "Runs nothing"));
    EXPECT_FALSE(kit_test::text_starting(out, "WHAT IT MAY DO"));
    EXPECT_FALSE(kit_test::text_starting(out, "WHAT IT ASKS TO DO"));
    EXPECT_FALSE(kit_test::text_starting(out, "SITES THIS SESSION"));
    EXPECT_FALSE(kit_test::text_starting(out, "ITS SCRIPT'S TIME"));
    EXPECT_TRUE(kit_test::text_starting(out, "WHAT IT ADDS"));
    // The same parts that looks gives as "a theme" and "an icon pack", here starting with a
    // capital as lines of their own.
    for (char const* text : { "A theme", "An icon pack", "3 colors" })
        EXPECT_TRUE(kit_test::text_starting(out, text)) << text;
    // No signer was set on this plugin, so the page says so openly instead of leaving the row out.
    EXPECT_TRUE(kit_test::text_starting(out, "Unsigned"));
    EXPECT_TRUE(kit_test::text_starting(out, "Not signed, so nothing says who made it"));
    EXPECT_TRUE(kit_test::text_starting(out, "Version 1.2.0"));
    EXPECT_TRUE(kit_test::text_starting(out, "License"));
}

// The switch appears when the vault is encrypted and the plugin asks for something the vault
// guards. In the other two cases there is nothing to allow.
TEST(PluginPage, AllowedInThisVault)
{
    struct Case {
        char const* name;
        bool private_vault;
        std::string permissions;
        bool shown;
    };
    for (Case const& c : std::vector<Case> { { "private, asks notes", true, "[\"notes.read\"]", true },
             { "shared", false, "[\"notes.read\"]", false },
             { "private, asks no vault permission", true, "[\"notify\"]", false } }) {
        SCOPED_TRACE(c.name);
        PluginsScreen s;
        s.screen.env.encrypted_vault = c.private_vault;
        // Letting every plugin in is on for all cases. It lifts the notice in the list, but this
        // row speaks of the plugin's own allowance and still says the notes are kept from it.
        s.screen.env.plugins_may = true;
        s.screen.env.vault_id = "v1";
        s.add(loaded(manifest("permissions = " + c.permissions + "\n")));
        s.page.open_item("acme.tasks");
        EXPECT_EQ(s.shown("Allowed in this vault"), c.shown);
        if (!c.shown)
            continue;
        EXPECT_TRUE(s.shown("It runs here, and this vault keeps its notes from it.")) << "letting all in plays no part";
        s.click(s.id("switch-row", "Allowed in this vault"));
        EXPECT_EQ(s.screen.actions, page_test::Actions { (sa::AllowPluginHere { "acme.tasks", true }) });
        // The click gave only an action, so the allowance is stored by hand, and the sentence
        // under the switch changes with it.
        s.vaults.set("v1", "acme.tasks", true);
        EXPECT_TRUE(s.shown("It may read and write the notes in the vault that is open."));
    }
}

// A journal entry as a plugin would leave it. The source is the same for all of them, so the
// plugin field is what tells one plugin's lines from another's.
Entry line(std::string message, std::uint8_t level, std::string plugin, double time)
{
    Entry e;
    e.source = "plugin";
    e.message = std::move(message);
    e.plugin = std::move(plugin);
    e.level = level;
    e.time = time;
    return e;
}

// Follows one approved plugin down its page: the signing key, the script's time, then the recent
// lines with their unfolding and the way to the full log.
TEST(PluginPage, WhereItsFromItsTimeAndRecentActivity)
{
    PluginsScreen s;
    Manifest const tasks = manifest("");
    Installed plugin = loaded(tasks);
    plugin.signer = std::string(64, 'a');
    s.add(std::move(plugin));
    s.approve(tasks);
    s.page.open_item("acme.tasks");
    EXPECT_TRUE(s.shown("Nothing yet"));
    EXPECT_TRUE(s.shown("Signed"));
    EXPECT_TRUE(s.shown("Its updates have to be signed by this key, or one it hands over to"));
    EXPECT_TRUE(s.shown(wendle_plugin::package::fingerprint(std::string(64, 'a'))));
    // With two keys pinned the sentence changes from "this key" to a count, since either one may
    // sign an update.
    s.grants.pin_signers("acme.tasks", { { std::string(64, 'a'), std::string(64, 'b') }, std::nullopt });
    EXPECT_TRUE(s.shown("Its updates can be signed by any of its 2 keys"));

    EXPECT_FALSE(s.shown("ITS SCRIPT'S TIME")) << "only while frame timings show";
    s.screen.env.frame_timings = true;
    // Being approved isn't enough for times to show: with no entry for this plugin in
    // script_times, the page says the script isn't running.
    EXPECT_TRUE(s.shown("Its script isn't running"));
    std::vector<std::pair<std::string, wendle_perf::ScriptTime>> times(1);
    times[0].first = "acme.tasks";
    times[0].second.compile_ms = 2.25;
    times[0].second.part("sync", 3.0);
    s.screen.env.script_times = times;
    EXPECT_TRUE(s.shown("Compiling it"));
    // 2.25 lies exactly between the two one-decimal results, so either way of rounding it is
    // accepted.
    EXPECT_TRUE(s.shown("2.2 ms") || s.shown("2.3 ms"));
    EXPECT_TRUE(s.shown("sync"));

    for (int i = 1; i <= 8; ++i)
        s.journal.push(line(fmt::format("line {}", i), 2, "acme.tasks", static_cast<double>(NOW) + i));
    s.journal.push(line("a debug line", 3, "acme.tasks", NOW + 9.0));
    s.journal.push(line("someone else", 0, "acme.other", NOW + 10.0));
    gui::FullOutput const& out = s.frame();
    std::vector<float> tops;
    for (int i = 8; i >= 4; --i) {
        auto const text = kit_test::text_starting(out, fmt::format("line {}", i));
        ASSERT_TRUE(text) << i;
        tops.push_back(kit_test::text_rect(*text).min.y);
    }
    // Y grows downward and the loop ran from the newest line to the oldest, so rising tops mean
    // the newest stands highest.
    EXPECT_TRUE(std::ranges::is_sorted(tops)) << "newest on top";
    EXPECT_FALSE(kit_test::text_starting(out, "line 3"));
    EXPECT_FALSE(kit_test::text_starting(out, "a debug line"));
    EXPECT_FALSE(kit_test::text_starting(out, "someone else"));
    EXPECT_FALSE(kit_test::text_starting(out, "Nothing yet"));

    auto const eighth = kit_test::text_starting(out, "line 8");
    s.screen.run(gui_test::click_at(kit_test::text_rect(*eighth).center()));
    EXPECT_TRUE(s.page.expanded);
    std::optional<std::uint64_t> const first = s.page.expanded;
    // Found again in a new frame after each click, because unfolding a line moves the ones below
    // it and an old position could hit the wrong line.
    auto const seventh = kit_test::text_starting(s.frame(), "line 7");
    s.screen.run(gui_test::click_at(kit_test::text_rect(*seventh).center()));
    // One line at most is unfolded: expanded holds a single entry, so opening the seventh folds
    // the eighth.
    EXPECT_NE(s.page.expanded, first) << "another line unfolds instead";
    auto const again = kit_test::text_starting(s.frame(), "line 7");
    s.screen.run(gui_test::click_at(kit_test::text_rect(*again).center()));
    EXPECT_FALSE(s.page.expanded) << "clicked again, it folds";

    auto const all = kit_test::text_starting(s.frame(), "Show all in Logs");
    ASSERT_TRUE(all);
    s.screen.run(gui_test::click_at(kit_test::text_rect(*all).center()));
    // The plugin's id goes along in the target, so the log page can open on this plugin's lines.
    EXPECT_EQ(s.went, "logs/acme.tasks");
    s.page.leave();
    EXPECT_FALSE(s.page.expanded);
}

} // namespace plugins_page_tests
