// The plugins as the application keeps them: what reading the
// configuration folder gives, the gate for the open vault and the questions
// built on it, and the rate of a plugin's log.

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_plugin/installed.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace plugin_state_tests {

namespace fs = std::filesystem;
using wendle_app::app::Plugins;
using wendle_app::app::VaultReach;
using wendle_plugin::permission::Permission;
using wendle_plugin::permission::Set;
namespace ev = wendle_plugin::events;

// Makes the parent folders first, since opening a stream doesn't create them, and replaces what
// the file held. Binary mode keeps "\n" as one byte on every platform, and the temporary stream is
// closed by the end of the statement, so the file is complete for the next reader.
void write(fs::path const& path, std::string const& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Reads without translating line ends, so two results can be compared byte for byte. A file that
// can't be opened gives an empty string.
std::string bytes_of(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

/// A plugin folder named `id` under `config`, with a script, asking for
/// `permissions` (quoted names, comma-separated).
void plugin_in(fs::path const& config, std::string const& id, std::string const& permissions = "",
    std::string const& name = "Acme")
{
    fs::path const folder = config / "plugins" / id;
    // The permissions are pasted between the brackets as they are, and the closing bracket is the
    // last thing written. A caller may thus end the list itself and add tables, as long as its
    // text leaves one last array open.
    write(folder / "plugin.toml",
        "id = \"" + id + "\"\nname = \"" + name
            + "\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\npermissions = ["
            + permissions + "]\n");
    write(folder / "main.rn", "pub fn load() {}\n");
}

// Keeps the order of the manifests, so comparing the result checks the order too. Each id is
// copied out as text.
std::vector<std::string> ids_of(std::vector<wendle_plugin::manifest::Manifest> const& manifests)
{
    std::vector<std::string> out;
    for (auto const& manifest : manifests)
        out.push_back(manifest.id.text());
    return out;
}

TEST(PluginState, ReadingSaysWhichFoldersWentCameOrChangedAndRereadsTheFiles)
{
    wendle_test::TempDir dir;
    fs::path const config = dir.path();
    plugin_in(config, "acme.kept");
    plugin_in(config, "acme.gone");
    plugin_in(config, "acme.touched");
    Plugins plugins;
    std::vector<std::string> first = plugins.load(config, false);
    // The order of a first read isn't what is tested here, so the ids are sorted before they are
    // compared.
    std::ranges::sort(first);
    EXPECT_EQ(first, (std::vector<std::string> { "acme.gone", "acme.kept", "acme.touched" }))
        << "everything is new to the first read";
    EXPECT_TRUE(plugins.grants.plugins.empty()) << "no grants file, no grants";
    EXPECT_TRUE(plugins.load(config, false).empty()) << "nothing changed";

    fs::remove_all(config / "plugins" / "acme.gone");
    plugin_in(config, "acme.added");
    fs::path const touched = config / "plugins" / "acme.touched";
    // The time is moved three seconds ahead by hand, so the change shows without waiting and even
    // where the file system keeps coarse times.
    fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(3));
    // Each file is read again every time.
    wendle_plugin::grants::Grants approved;
    // The grants are built apart from the ones under test and go through their text form, so the
    // later comparison covers writing and reading them as well.
    approved.approve(*plugins.find("acme.kept")->manifest);
    write(wendle_plugin::installed::grants_path(config), approved.to_text().value());
    // A section is named for a vault, and the ids below it are the plugins that vault lets in.
    write(wendle_plugin::installed::vaults_path(config), "[vault-a]\nacme.kept\n");
    // acme.kept isn't reported although it was just granted and listed: only a change to a
    // plugin's folder counts, while the grants and vaults files are read again without being named
    // here.
    std::vector<std::string> const changed = plugins.load(config, false);
    // Removed ones first, then added ones; a touched folder is both.
    EXPECT_EQ(changed, (std::vector<std::string> { "acme.gone", "acme.touched", "acme.added", "acme.touched" }));
    EXPECT_EQ(plugins.grants, approved);
    EXPECT_TRUE(plugins.vaults.allows("vault-a", "acme.kept"));
    EXPECT_FALSE(plugins.find("acme.gone"));

    // The grants read before are still in memory at this point, so the next load has to clear them
    // and not just skip the file that is gone.
    fs::remove(wendle_plugin::installed::grants_path(config));
    (void)plugins.load(config, false);
    EXPECT_TRUE(plugins.grants.plugins.empty()) << "a missing file is read as none, not kept from before";
}

TEST(PluginState, APreviewsPluginsTakeTheInstalledOnesPlacesApprovedInMemoryAndHeldBack)
{
    // This ends the permissions array, opens two tables and leaves the sockets array open, for the
    // bracket that plugin_in writes last to close.
    std::string const ASKS
        = "\"clipboard.read\", \"links.open\", \"ui\"]\n[net]\nhosts = [\"a.acme.dev\"]\n[ipc]\nsockets = "
          "[\"run:db\"";
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    plugin_in(config, "acme.shown", ASKS, "Installed");
    // The first line carries the id of the previewed plugin, but the text as a whole doesn't
    // parse. The entry therefore has no id to match and must not be taken for the one the preview
    // replaces.
    write(config / "plugins" / "acme.broken" / "plugin.toml", "id = \"acme.shown\"\nname = [\n");
    // The file exists before any load, so the comparison at the end of the loop can tell a file
    // left alone from one written anew.
    write(wendle_plugin::installed::grants_path(config), "# nothing approved\n");
    std::string const grants_before = bytes_of(wendle_plugin::installed::grants_path(config));
    plugin_in(dir / "preview", "acme.shown", ASKS, "Shown");

    for (bool const trust : { false, true }) {
        SCOPED_TRACE(trust ? "trusted" : "not trusted");
        Plugins plugins;
        // The preview has to be in place before load, which is what puts its plugins where the
        // installed ones of the same id would be.
        plugins.preview = wendle_plugin::installed::installed(dir / "preview");
        ASSERT_EQ(plugins.preview.size(), 1u);
        ASSERT_TRUE(plugins.preview[0].manifest) << plugins.preview[0].manifest.error().front();
        (void)plugins.load(config, trust);
        std::size_t with_id = 0;
        std::size_t unread = 0;
        for (auto const& entry : plugins.installed) {
            // The manifest is tested before its id is read, since the broken entry has none. The
            // result adds 0 or 1 to the count.
            with_id += entry.manifest && entry.manifest->id.text() == "acme.shown";
            unread += !entry.manifest;
        }
        EXPECT_EQ(with_id, 1u);
        EXPECT_EQ(unread, 1u) << "an entry whose manifest failed stays";
        EXPECT_EQ(plugins.display_name("acme.shown"), "Shown");
        auto const gate = plugins.gate_of(*plugins.find("acme.shown")->manifest);
        ASSERT_TRUE(gate) << "approved";
        // Trust gives back the network, the clipboard and links, but never the sockets: Ipc is
        // held back in both turns.
        Set const held = trust
            ? Set { Permission::Ipc }
            : Set { Permission::Ipc, Permission::Net, Permission::ClipboardRead, Permission::LinksOpen };
        EXPECT_EQ(gate->withheld(), held);
        EXPECT_TRUE(gate->allows(Permission::Ui));
        // The approval lives in memory only, so showing a preview leaves nothing granted on disk.
        EXPECT_EQ(bytes_of(wendle_plugin::installed::grants_path(config)), grants_before);
    }
}

TEST(PluginState, PluginsOnAreThoseSwitchedOnOrNeverSwitchedInInstalledOrder)
{
    wendle_test::TempDir dir;
    fs::path const config = dir.path();
    for (std::string const id : { "acme.a", "acme.b", "acme.c", "acme.d" })
        plugin_in(config, id);
    // A folder whose manifest doesn't parse is left out of the plugins that are on, and looking up
    // its folder name finds nothing.
    write(config / "plugins" / "acme.e" / "plugin.toml", "not a manifest");
    Plugins plugins;
    (void)plugins.load(config, false);
    EXPECT_EQ(ids_of(plugins.plugins_on()), (std::vector<std::string> { "acme.a", "acme.b", "acme.c", "acme.d" }))
        << "no grants at all count as no record for each";
    plugins.grants.approve(*plugins.find("acme.b")->manifest);
    plugins.grants.approve(*plugins.find("acme.c")->manifest);
    // Now all three states are present: acme.b is approved and on, acme.c is approved and switched
    // off, and acme.a and acme.d have no record. Only the one switched off drops out.
    plugins.grants.set_enabled("acme.c", false);
    EXPECT_EQ(ids_of(plugins.plugins_on()), (std::vector<std::string> { "acme.a", "acme.b", "acme.d" }));

    // A lookup takes the first entry whose manifest read and whose id is
    // byte for byte the one asked.
    EXPECT_TRUE(plugins.find("acme.a"));
    EXPECT_FALSE(plugins.find("acme.A"));
    EXPECT_FALSE(plugins.find("acme.e"));
    EXPECT_FALSE(plugins.find("acme.a "));
}

TEST(PluginState, TheVaultKeepsPluginsFromItsNotesUnlessItLetsThemIn)
{
    wendle_test::TempDir dir;
    fs::path const config = dir.path();
    plugin_in(config, "acme.reader", "\"notes.read\", \"editor\", \"ui\"", "Reader");
    plugin_in(config, "acme.plain", "\"ui\"", "Plain");
    Plugins plugins;
    (void)plugins.load(config, false);
    for (std::string const id : { "acme.reader", "acme.plain" })
        plugins.grants.approve(*plugins.find(id)->manifest);
    // The entry is for one vault and one plugin, so the cases with "vault-other" gain nothing from
    // it.
    plugins.vaults.set("vault-listed", "acme.reader", true);

    struct Case {
        char const* storage;
        // Holds the vault's id, if it has one, and two flags. The notes are kept from the plugin
        // when both flags are false and the id isn't listed for it; a vault without an id can't be
        // listed, so "in memory" is kept.
        VaultReach reach;
        bool kept;
    };
    Case const cases[] = {
        { "folder on disk", { std::nullopt, true, false }, false },
        { "synced remote", { std::nullopt, true, false }, false },
        { "encrypted, keeps plugins out", { "vault-other", false, false }, true },
        { "in memory", { std::nullopt, false, false }, true },
        { "encrypted, listed in vaults.toml", { "vault-listed", false, false }, false },
        { "encrypted, lets plugins in", { "vault-other", false, true }, false },
    };
    Set const guarded { Permission::NotesRead, Permission::NotesWrite, Permission::FilesRead, Permission::FilesWrite,
        Permission::Editor, Permission::Keys, Permission::ClipboardRead };
    EXPECT_EQ(wendle_app::app::vault_guarded(), guarded);
    wendle_plugin::manifest::Manifest const reader = *plugins.find("acme.reader")->manifest;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.storage);
        // Only the reach changes between cases and nothing is loaded again, so the gate has to be
        // worked out from the vault as it is at each question.
        plugins.reach = [&] { return c.reach; };
        auto const gate = plugins.gate_of(reader);
        ASSERT_TRUE(gate);
        // Only what was both granted and guarded is withheld. The reader was granted notes.read,
        // editor and ui, so a vault that keeps plugins out withholds the first two and leaves ui.
        EXPECT_EQ(gate->withheld(), c.kept ? (guarded & gate->granted()) : Set {});
        EXPECT_EQ(plugins.plugin_may("acme.reader", Permission::NotesRead), !c.kept);
        EXPECT_TRUE(plugins.plugin_may("acme.reader", Permission::Ui));
        EXPECT_EQ(plugins.refused_the_vault("acme.reader"), c.kept);
        EXPECT_FALSE(plugins.refused_the_vault("acme.plain")) << "it was granted nothing the vault keeps";
        std::optional<std::string> const refusal = plugins.refused("acme.reader", Permission::Editor);
        if (c.kept)
            EXPECT_EQ(refusal,
                "Reader can't read and change the note you're editing, and where the caret is: this vault "
                "keeps plugins away from its notes");
        else
            EXPECT_EQ(refusal, std::nullopt);
    }
    // An unknown plugin may do nothing, yet it doesn't count as refused by the vault, because
    // there is no grant for the vault to hold back.
    EXPECT_FALSE(plugins.plugin_may("acme.nobody", Permission::Ui));
    EXPECT_FALSE(plugins.refused_the_vault("acme.nobody"));
}

TEST(PluginState, RefusalsSayWhyAndOnlyTheGatesAreLogged)
{
    wendle_test::TempDir dir;
    plugin_in(dir.path(), "acme.asks", "\"ui\"", "Asker");
    plugin_in(dir.path(), "acme.off", "\"ui\"", "Off");
    Plugins plugins;
    (void)plugins.load(dir.path(), false);
    plugins.grants.approve(*plugins.find("acme.asks")->manifest);
    plugins.grants.approve(*plugins.find("acme.off")->manifest);
    plugins.grants.set_enabled("acme.off", false);

    struct Case {
        char const* plugin;
        Permission permission;
        // No value means the permission is given. Only the refusal that comes from the gate starts
        // with the plugin's name; the two before it stop earlier, at a plugin that isn't installed
        // or isn't on.
        std::optional<std::string> refusal;
        bool logged;
    };
    Case const cases[] = {
        { "acme.none", Permission::Ui, "it isn't installed", false },
        { "acme.off", Permission::Ui, "it isn't allowed to run", false },
        { "acme.asks", Permission::NotesRead, "Asker wasn't given permission to: read your notes and their properties",
            true },
        { "acme.asks", Permission::Ui, std::nullopt, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.plugin);
        // Budgets outlast a question, so they are emptied for each case. Otherwise an entry left
        // by an earlier case would look like a line logged by this one.
        plugins.log_budgets.clear();
        EXPECT_EQ(plugins.refused(c.plugin, c.permission), c.refusal);
        // A logged line took a token from the plugin's budget.
        EXPECT_EQ(plugins.log_budgets.contains(c.plugin), c.logged);
    }
}

TEST(PluginState, WhatIsHeldBackIsToldAlwaysAndTheVaultsShareLogged)
{
    wendle_test::TempDir dir;
    // As with the preview's text, the permissions array is closed here and the hosts array is left
    // open for plugin_in to close. The names are out of order on purpose for the check further
    // down.
    plugin_in(
        dir.path(), "acme.reader", "\"editor\", \"ui\", \"notes.read\"]\n[net]\nhosts = [\"a.acme.dev\"", "Reader");
    Plugins plugins;
    (void)plugins.load(dir.path(), false);
    wendle_plugin::manifest::Manifest const reader = *plugins.find("acme.reader")->manifest;
    plugins.grants.approve(reader);
    // This hold-back belongs to the grants and not to the vault, so it applies before any reach is
    // set.
    plugins.grants.hold_back("acme.reader", { Permission::Net });

    // Gives the newest event and empties the queue, so each check sees only what was sent since
    // the one before. It uses EXPECT because a fatal assertion can't stand in a function that
    // returns a value; a missing listener or an empty queue gives no event, and the comparison
    // then fails.
    auto const told = [&] {
        ev::Listener* listener = plugins.bus.listener(reader.id);
        EXPECT_TRUE(listener);
        if (!listener || listener->queue.empty())
            return std::optional<ev::Event> {};
        std::optional<ev::Event> last = listener->queue.back();
        listener->queue.clear();
        return last;
    };
    auto const held_back = [](std::vector<std::string> names) {
        return ev::Event { ev::Lifecycle { ev::Lifecycle::HeldBack { std::move(names) } } };
    };
    plugins.say_what_is_held_back(reader);
    EXPECT_EQ(told(), held_back({ "net" }));
    EXPECT_FALSE(plugins.log_budgets.contains("acme.reader")) << "a hold-back of the vault's alone is logged";

    // A vault that keeps plugins out adds notes.read and editor to the net already held back. The
    // plugin's ui isn't guarded, so it isn't named.
    plugins.reach = [] { return VaultReach { std::nullopt, false, false }; };
    plugins.say_what_is_held_back(reader);
    // In the permissions' own order, whatever order the manifest gave.
    EXPECT_EQ(told(), held_back({ "notes.read", "editor", "net" }));
    EXPECT_TRUE(plugins.log_budgets.contains("acme.reader"));

    plugins.grants.held.clear();
    // With no reach set, no vault holds anything back, and with the held grants cleared as well
    // the list comes out empty.
    plugins.reach = {};
    plugins.say_what_is_held_back(reader);
    EXPECT_EQ(told(), held_back({})) << "told with nothing held back too";
}

TEST(PluginLog, FortyLinesAtOnceThenTenASecondAndTheLostOnesCounted)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    Clock::time_point const start {};
    // The budget starts full, with nothing dropped and its last refill at the start, so a plugin
    // may write a whole burst at once.
    wendle_app::app::LogBudget budget { wendle_app::app::LOG_BURST, 0, start };
    int written = 0;
    for (int i = 0; i < 100; ++i)
        written += wendle_app::app::take_log_token(budget, start).write;
    EXPECT_EQ(written, 40);
    EXPECT_EQ(budget.dropped, 60u);

    // One second gives ten tokens and this line takes the first. The line that passes carries the
    // number lost before it and sets the count back to 0, so a loss is told once.
    wendle_app::app::LogPass const next = wendle_app::app::take_log_token(budget, start + milliseconds(1000));
    EXPECT_TRUE(next.write);
    EXPECT_EQ(next.left_out, 60u);
    EXPECT_EQ(budget.dropped, 0u);
    // Nine tokens remain of the ten that second gave.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(wendle_app::app::take_log_token(budget, start + milliseconds(1000)).write);
    EXPECT_FALSE(wendle_app::app::take_log_token(budget, start + milliseconds(1000)).write);

    // A quarter of a second idle gives two and a half: exactly two pass.
    Clock::time_point const later = start + milliseconds(1250);
    // The one left out is the line refused just above. Of the 2.5 tokens this call takes one and
    // the next another, and the remaining half isn't enough for a third.
    EXPECT_EQ(wendle_app::app::take_log_token(budget, later).left_out, 1u);
    EXPECT_TRUE(wendle_app::app::take_log_token(budget, later).write);
    EXPECT_FALSE(wendle_app::app::take_log_token(budget, later).write);

    // An hour idle fills it to forty, no more.
    Clock::time_point const hour = later + std::chrono::hours(1);
    written = 0;
    for (int i = 0; i < 100; ++i)
        written += wendle_app::app::take_log_token(budget, hour).write;
    // At ten a second an hour would give 36000 tokens; the cap is what keeps the burst at 40.
    EXPECT_EQ(written, 40);
    EXPECT_LE(budget.tokens, wendle_app::app::LOG_BURST);

    // A clock that went back refills nothing.
    EXPECT_FALSE(wendle_app::app::take_log_token(budget, start).write);
}

TEST(PluginLog, ThePluginsLogKeepsABudgetForEachPluginOnItsOwnClock)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point now {};
    Plugins plugins;
    // The clock reads the local variable by reference, so the test moves time on by changing it
    // and the log needs no waiting.
    plugins.log_clock = [&] { return now; };
    for (int i = 0; i < 100; ++i)
        plugins.log("acme.loud", 2, "line");
    plugins.log("acme.quiet", 2, "line");
    EXPECT_EQ(plugins.log_budgets.at("acme.loud").dropped, 60u);
    // Its one line came out of a full budget, 40 less 1: the hundred lines of the loud plugin cost
    // it nothing.
    EXPECT_DOUBLE_EQ(plugins.log_budgets.at("acme.quiet").tokens, 39.0);
    now += std::chrono::seconds(1);
    plugins.log("acme.loud", 2, "line");
    EXPECT_EQ(plugins.log_budgets.at("acme.loud").dropped, 0u);
    // The budget was empty, one second gave ten tokens, and the line just written took one.
    EXPECT_DOUBLE_EQ(plugins.log_budgets.at("acme.loud").tokens, 9.0);
}

TEST(PluginReload, AChangeCountsOnceItWasLeftAloneForASecondOrLiesFarAhead)
{
    // Times here are plain counts with a billion to the second, so half a second is S / 2 without
    // rounding.
    constexpr std::int64_t S = 1'000'000'000;
    struct Case {
        std::optional<std::int64_t> newest;
        std::int64_t now;
        bool settled;
    };
    // With a change at 10 S: half a second later is too soon, and exactly one second later is
    // enough. A change that lies 2 seconds ahead of the clock still waits, but one 6 seconds ahead
    // counts at once, so a wrong file time can't hold a reload back until the clock catches up. No
    // change time at all leaves nothing to wait for.
    Case const cases[] = {
        { std::nullopt, 10 * S, true },
        { 10 * S, 10 * S + S / 2, false },
        { 10 * S, 11 * S, true },
        { 10 * S, 10 * S - 2 * S, false },
        { 10 * S, 10 * S - 6 * S, true },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_app::app::settled(c.newest, c.now), c.settled) << c.now - c.newest.value_or(0);
}

} // namespace plugin_state_tests
