// A plugin package's road through the application, as a user takes it: a
// folder packed and signed by its author, offered, installed, listed with
// its signer, approved and run; an unsigned update refused; removed keeping
// its data.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "fake_keychain.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "support/plain_user.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_plugin/package/pack.hpp"
#include <fmt/format.h>
#include <fmt/ranges.h>

namespace plugin_install_tests {

using wendle_test::Files;
using wendle_test::Screen;
using wendle_test::write_file;
namespace fs = std::filesystem;
namespace package = wendle_plugin::package;

// Takes real packages through the application's install, approve and remove calls and checks the
// disk, the grants, the running scripts and the words the user sees. The fixture writes a plugin
// folder, packs it with or without a fixed author key and offers the file; answering the pending
// question with choice 0 goes on with it. Removal may finish on a worker, so tests that delete
// data draw frames until the list of plugins being removed is empty. A keychain that can be held
// shut shows that this wait never blocks the window's thread.
std::string manifest_text(std::string_view version)
{
    return "id = \"acme.hello\"\nname = \"Hello\"\nversion = \"" + std::string(version)
        + "\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n";
}

/// The fake keychain, whose deletions wait until the test lets them go; one
/// asked on the window's thread fails the test rather than hangs it.
class HeldKeychain final : public wendle_app::keychain::Keychain {
public:
    // The transparent comparison lets a string_view be looked up without making a string. Tests
    // touch this map without the lock, so they do it before a removal starts or after it has
    // ended.
    std::map<std::string, std::string, std::less<>> entries;

    wendle_shared::Result<std::optional<std::string>> get(std::string_view name) override
    {
        std::lock_guard lock(m_lock);
        auto const it = entries.find(name);
        if (it == entries.end())
            return std::nullopt;
        return it->second;
    }
    wendle_shared::Result<void> set(std::string_view name, std::string_view secret) override
    {
        std::lock_guard lock(m_lock);
        entries.insert_or_assign(std::string(name), std::string(secret));
        return wendle_shared::ok();
    }
    wendle_shared::Result<void> remove(std::string_view name) override
    {
        // A unique_lock is needed because the condition variable has to let go of the lock while
        // it waits; otherwise release() and waiting() could never get in.
        std::unique_lock lock(m_lock);
        // Blocking here would stop the very thread that is to call release(), so this branch
        // records a failure and goes on to erase the entry.
        if (std::this_thread::get_id() == m_window) {
            ADD_FAILURE() << "the keychain was asked on the window's thread";
        } else {
            ++m_waiting;
            // The predicate covers both a keychain that was never held, which passes at once, and
            // a wake-up without a release, which waits again. The counter around it is what
            // waiting() reports.
            m_opened.wait(lock, [&] { return m_open; });
            --m_waiting;
        }
        entries.erase(std::string(name));
        return wendle_shared::ok();
    }
    void hold()
    {
        std::lock_guard lock(m_lock);
        m_open = false;
    }
    void release()
    {
        {
            std::lock_guard lock(m_lock);
            m_open = true;
        }
        // Notified after the inner scope has given up the lock, so a woken worker doesn't run
        // straight into it.
        m_opened.notify_all();
    }
    bool waiting()
    {
        std::lock_guard lock(m_lock);
        return m_waiting > 0;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    // Taken when the object is built, so it has to be built on the thread that draws the frames.
    std::thread::id const m_window = std::this_thread::get_id();
    bool m_open = true;
    int m_waiting = 0;
};

struct Road : Screen {
    // The home belongs to the base class and is ready before this member is set. The folder lies
    // apart from the config folder, so packing never touches what is installed.
    fs::path source = home.path() / "work" / "acme.hello";
    package::Key author = *package::Key::from_hex(std::string(64, '4'));
    std::vector<std::string> lines;

    Road()
        : Screen(Files { { "Note.md", "# Note\n" } })
    {
        // The sink drops the plugin's name and level and captures this, so the fixture must
        // outlive the application's logging and not be moved.
        app->plugins_mut().log_sink
            = [this](std::string_view, std::int64_t, std::string_view text) { lines.emplace_back(text); };
        frame();
    }

    /// Frames until every removed plugin's data went (or stayed, told).
    void removed()
    {
        // Drawing a frame between checks lets the application take in what the worker finished.
        // Tests that delete data call this before looking at the keychain or the disk.
        ASSERT_TRUE(wendle_test::eventually([&] { return app->plugins().removing.empty(); }, [&] { frame(); }));
    }

    /// Packs the author's folder at that version into a file and offers it.
    void offer(std::string_view version, bool signed_by_author)
    {
        // The same folder is rewritten for each offer, so two versions differ in their manifest
        // and nothing else.
        write_file(source / "plugin.toml", manifest_text(version));
        write_file(
            source / "main.rn", "use wendle::log;\npub fn load() {\n    log::info(\"hello from its thread\");\n}\n");
        // A null key packs the plugin unsigned. A failed pack ends this helper alone, and the
        // calling test goes on to its own checks.
        auto packed = package::pack(source, signed_by_author ? &author : nullptr);
        ASSERT_TRUE(packed) << packed.error().front();
        fs::path const file = home.path() / packed->name;
        write_file(file, std::string(packed->bytes.begin(), packed->bytes.end()));
        app->offer_package(file);
    }

    /// What the plugin's log was given, as the Plugins page would show it.
    bool logged(std::string_view line) const { return std::ranges::find(lines, line) != lines.end(); }

    // Looks for the whole line, prefix included, such as "notice ..." or "plugin_log ...".
    bool heard_line(std::string_view line) const { return std::ranges::find(heard, line) != heard.end(); }
};

TEST(PluginInstall, APackedSignedPluginInstallsAndItsUnsignedUpdateIsRefused)
{
    Road w;
    w.offer("1.0.0", true);
    ASSERT_TRUE(w.app->pending());
    // This points into the pending question itself, so it is not used once the question is
    // answered; the later offer fetches it again.
    auto const* asked = std::get_if<wendle_app::app::pending::Install>(&*w.app->pending());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, "Install Hello 1.0.0?");
    EXPECT_EQ(asked->body,
        "Signed by a key new to wendle: nothing vouches for who holds it. Its updates will have to be signed by the "
        "same key, or one it hands over to.\nIt runs a script: you'll see what it asks to do before it does anything.");
    EXPECT_EQ(asked->note, "Its key: " + package::fingerprint(w.author.public_hex()));

    // Installing and approving are two questions. This answer installs the files and pins the
    // signer, and the script still waits for the second one.
    w.app->resolve_pending(0, w.headless.ctx(), w.clock);
    EXPECT_EQ(w.toast(), "Hello 1.0.0 is installed");
    fs::path const config = w.home.config();
    auto const& installed = w.app->plugins().installed;
    ASSERT_EQ(installed.size(), 1u);
    ASSERT_TRUE(installed[0].manifest) << installed[0].manifest.error().front();
    EXPECT_EQ(installed[0].signer, w.author.public_hex()) << "listed with its signer";
    // The trust holds the author's key alone, with nothing in its second part.
    EXPECT_EQ(w.app->plugins().grants.trust("acme.hello"),
        (wendle_plugin::signers::Trust { { w.author.public_hex() }, std::nullopt }))
        << "its signer pinned";

    // Its script asks before it runs; approved, it runs on its own thread
    // and what its load logs reaches the plugin's log.
    ASSERT_TRUE(w.app->pending() && std::holds_alternative<wendle_app::app::pending::Approve>(*w.app->pending()));
    w.app->resolve_pending(0, w.headless.ctx(), w.clock);
    ASSERT_TRUE(w.app->plugins().scripts->running.contains("acme.hello"));
    ASSERT_TRUE(wendle_test::eventually([&] { return w.logged("hello from its thread"); }, [&] { w.frame(); }))
        << fmt::format("{}", fmt::join(w.lines, "\n"));

    // Emptied before each offer, so an earlier notice can't satisfy the check that follows.
    w.heard.clear();
    w.offer("1.1.0", false);
    EXPECT_FALSE(w.app->pending() && std::holds_alternative<wendle_app::app::pending::Install>(*w.app->pending()));
    EXPECT_TRUE(w.heard_line("notice That package can't be installed: Hello: the version you have is signed and this "
                             "one isn't: an update has to be signed by a key it trusts."));

    // This update is offered but never accepted, so 1.0.0 stays installed. That is why the next
    // refusal compares 0.9.0 with 1.0.0 and not with 1.1.0.
    w.offer("1.1.0", true);
    asked = std::get_if<wendle_app::app::pending::Install>(&*w.app->pending());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, "Update Hello from 1.0.0 to 1.1.0?");
    EXPECT_TRUE(asked->body.starts_with("Signed by the same key as the version you have.\n"));

    w.heard.clear();
    w.offer("0.9.0", true);
    EXPECT_TRUE(w.heard_line("notice That package can't be installed: Hello: it's version 0.9.0, older than the 1.0.0 "
                             "you have. Remove it first to go back."));

    w.heard.clear();
    // A stored file is needed for the kept data to be seen; true in the removal below asks for it
    // to be kept.
    write_file(config / "plugin-data" / "acme.hello" / "store.toml", "version = \"1.0.0\"\n");
    w.app->remove_plugin("acme.hello", true);
    EXPECT_EQ(w.toast(), "Removed acme.hello");
    EXPECT_FALSE(fs::exists(config / "plugins" / "acme.hello"));
    EXPECT_TRUE(fs::exists(config / "plugin-data" / "acme.hello" / "store.toml")) << "its data kept";
    EXPECT_TRUE(w.app->plugins().installed.empty());
    // The pinned signer goes even when the data stays, so a later install starts without a trusted
    // key.
    EXPECT_EQ(w.app->plugins().grants.trust("acme.hello"), std::nullopt);
}

TEST(PluginInstall, WhatCantBeInstalledIsSaidAndNothingIsAsked)
{
    Road w;
    fs::path const junk = w.home.path() / "junk.wendle-plugin";
    write_file(junk, "not a zip");
    w.app->offer_package(junk);
    EXPECT_FALSE(w.app->pending());
    // The reader's own reason follows the colon, so the start of the line is compared and the rest
    // left open.
    EXPECT_TRUE(std::ranges::any_of(w.heard, [](std::string const& line) {
        return line.starts_with("notice That package can't be installed: it isn't a package wendle can read: ");
    }));

    w.app->offer_package(w.home.path() / "none.wendle-plugin");
    // Unlike a file that can be read but isn't a package, a missing one is told by a toast with
    // the system's reason.
    EXPECT_EQ(
        w.toast(), "Couldn't read " + (w.home.path() / "none.wendle-plugin").string() + ": No such file or directory");

    w.app->remove_plugin("acme.none", false);
    EXPECT_EQ(w.toast(), "Couldn't remove acme.none: acme.none isn't installed");
}

TEST(PluginInstall, ApprovingSaysItIsOnAndRemovingForgetsItsLogAndSites)
{
    Road w;
    w.offer("1.0.0", true);
    w.app->resolve_pending(0, w.headless.ctx(), w.clock);
    // Approved by id here, not by answering the question the install leaves up.
    w.app->approve_plugin("acme.hello");
    EXPECT_EQ(w.toast(), "Hello is on");
    EXPECT_TRUE(w.app->plugins().grants.gate(*w.app->plugins().find("acme.hello")->manifest)) << "approval saved";

    // The journal and the sites are shared by the whole process, so everything is counted under
    // this plugin's id and lines from other tests don't matter.
    auto& journal = wendle_core::journal::Journal::global();
    auto& sites = wendle_plugin::net::Sites::global();
    auto mine = [&](wendle_core::journal::Entry const& entry) { return entry.plugin == "acme.hello"; };
    journal.push(
        { .source = "wendle::plugins", .message = "a line before it goes", .fields = {}, .plugin = "acme.hello" });
    sites.record("acme.hello", "example.com", 1, false);
    // Shows that there was something to forget; without it the zero after the removal would prove
    // nothing.
    ASSERT_GT(journal.count(mine), 0u);
    w.app->remove_plugin("acme.hello", false);
    w.removed();
    EXPECT_EQ(w.toast(), "Removed acme.hello");
    EXPECT_EQ(journal.count(mine), 0u);
    EXPECT_EQ(sites.get("acme.hello", "example.com"), std::nullopt);
}

// The plugin goes first, its secrets after, its data last: a removal that
// fails loses no sign-in of a plugin that stays, and secrets the keychain
// won't let go of keep the store that lists them.
TEST(PluginInstall, ARemovalThatFailsLosesNothingAndLeavesThePluginRunning)
{
    Road w;
    w.offer("1.0.0", true);
    w.app->resolve_pending(0, w.headless.ctx(), w.clock);
    w.app->approve_plugin("acme.hello");
    ASSERT_TRUE(w.app->plugins().scripts->running.contains("acme.hello"));
    auto chain = std::make_shared<wendle_test::FakeKeychain>();
    // The keychain's name is the plugin's id, a slash and the secret's name. The store written
    // below lists "token", which is how the removal finds "acme.hello/token".
    chain->entries["acme.hello/token"] = "secret";
    w.app->set_keychain(chain);
    fs::path const config = w.home.config();
    fs::path const store = config / "plugin-data" / "acme.hello" / "store.toml";
    write_file(store, "version = \"1.0.0\"\nsecrets = [\"token\"]\n");

    // Its folder can't be taken away: nothing of it goes, and it runs on.
    wendle_test::open_to_everyone(w.home.path());
    // Read and enter but no write for everyone: taking an entry out of a folder needs write
    // permission on the folder that holds it.
    fs::perms const read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
        | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(config / "plugins", read_only);
    // Root passes over permission bits, so the removal is run as a plain user; the result says
    // whether that could be done.
    bool const ran = wendle_test::as_plain_user([&] { w.app->remove_plugin("acme.hello", false); });
    // Put back before any check can end the test, so the later removals and the clean-up of the
    // home can write here again.
    fs::permissions(config / "plugins", fs::perms::all);
    ASSERT_TRUE(ran);
    EXPECT_EQ(w.toast(), "Couldn't remove acme.hello: couldn't remove it: Permission denied");
    EXPECT_EQ(chain->entries.at("acme.hello/token"), "secret") << "its sign-in stays with it";
    EXPECT_TRUE(fs::exists(store));
    EXPECT_TRUE(w.app->plugins().find("acme.hello"));
    EXPECT_TRUE(w.app->plugins().scripts->running.contains("acme.hello")) << "it runs as it did";

    // The keychain won't let go: the plugin goes, the store listing what is
    // left stays, and the user is told.
    chain->stuck = true;
    // The folder can be written again, so this time the plugin itself goes and the failure comes
    // one step later, at its secrets.
    w.app->remove_plugin("acme.hello", false);
    w.removed();
    EXPECT_EQ(w.toast(),
        "Removed acme.hello, but its secrets couldn't be deleted, so its data is kept: the keychain is locked");
    EXPECT_FALSE(fs::exists(config / "plugins" / "acme.hello"));
    EXPECT_FALSE(w.app->plugins().scripts->running.contains("acme.hello"));
    EXPECT_TRUE(fs::exists(store)) << "what lists its secrets stays";

    // Installed and removed again with a keychain that lets go, all of it goes.
    chain->stuck = false;
    // The store kept from the failed removal still lists the secret, so this round must find and
    // delete it without the test writing either again.
    w.offer("1.0.0", true);
    w.app->resolve_pending(0, w.headless.ctx(), w.clock);
    w.app->remove_plugin("acme.hello", false);
    w.removed();
    EXPECT_EQ(w.toast(), "Removed acme.hello");
    EXPECT_TRUE(chain->entries.empty());
    // The plugin's whole data folder must be gone, not just its store.
    EXPECT_FALSE(fs::exists(store.parent_path()));
    EXPECT_FALSE(fs::exists(config / "plugins" / "acme.hello"));
}

// A keychain that keeps the removal waiting (a locked keyring) holds a
// worker, never the window: frames are drawn meanwhile, and
// once it lets go the secrets and the data are gone and the user is told.
TEST(PluginInstall, RemovingWithItsDataWaitsOnAWorkerForTheKeychain)
{
    Road w;
    w.offer("1.0.0", true);
    w.app->resolve_pending(0, w.headless.ctx(), w.clock);
    auto chain = std::make_shared<HeldKeychain>();
    chain->entries["acme.hello/token"] = "secret";
    w.app->set_keychain(chain);
    fs::path const store = w.home.config() / "plugin-data" / "acme.hello" / "store.toml";
    write_file(store, "version = \"1.0.0\"\nsecrets = [\"token\"]\n");
    // Shut before the removal starts, or the worker could pass through before the test looks.
    chain->hold();
    w.app->remove_plugin("acme.hello", false);
    // The plugin is already gone at this point, and the toast says its data is still on the way.
    // The plain "Removed" comes once the worker is done.
    EXPECT_EQ(w.toast(), "Removed acme.hello; removing its data\u2026");
    // No frame is drawn while waiting here, so the worker has to reach the keychain without help
    // from the window.
    ASSERT_TRUE(wendle_test::eventually([&] { return chain->waiting(); }));
    // If the window waited for the keychain, these frames would never return and the release below
    // would not be reached.
    for (int i = 0; i < 5; ++i)
        w.frame();
    EXPECT_TRUE(chain->waiting()) << "frames are drawn while the keychain waits";
    EXPECT_TRUE(fs::exists(store)) << "nothing gone yet";
    chain->release();
    w.removed();
    EXPECT_EQ(w.toast(), "Removed acme.hello");
    EXPECT_TRUE(chain->entries.empty());
    EXPECT_FALSE(fs::exists(store.parent_path()));
}

TEST(PluginInstall, AFileFarPastWhatAPackageHoldsIsntRead)
{
    Road w;
    fs::path const huge = w.home.path() / "huge.wendle-plugin";
    // Creates the file empty; resizing it then gives it its length without writing 64 MB. That is
    // well over the 25 MB limit, and the toast must name the size and not a bad package.
    std::ofstream(huge).close();
    fs::resize_file(huge, 64ull * 1024 * 1024);
    w.app->offer_package(huge);
    EXPECT_FALSE(w.app->pending());
    EXPECT_EQ(w.toast(), "Couldn't read " + huge.string() + ": it's over 25 MB, more than a plugin package holds");
}

TEST(PluginInstall, ALinkedPluginLosesOnlyItsLink)
{
    Road w;
    fs::path const dev = w.home.path() / "dev" / "acme.hello";
    // The real folder lies outside the plugins folder, as an author's working copy would, and is
    // reached there through a link.
    write_file(dev / "plugin.toml", manifest_text("0.1.0"));
    write_file(dev / "main.rn", "pub fn load() {\n}\n");
    fs::create_directories(w.home.config() / "plugins");
    fs::create_directory_symlink(dev, w.home.config() / "plugins" / "acme.hello");
    // The link was made behind the application's back, so the plugins are read again before it can
    // be found.
    w.app->load_plugins();
    ASSERT_TRUE(w.app->plugins().find("acme.hello"));
    w.app->remove_plugin("acme.hello", false);
    w.removed();
    EXPECT_EQ(w.toast(), "Removed acme.hello");
    // symlink_status looks at the link itself. A plain exists would follow it and couldn't tell a
    // removed link from one whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(w.home.config() / "plugins" / "acme.hello")));
    EXPECT_TRUE(fs::exists(dev / "plugin.toml")) << "the folder it linked to stays";
}

TEST(PluginInstall, WhatChangedWhileTheQuestionWasUpIsCheckedAgain)
{
    Road w;
    w.offer("1.0.0", true);
    w.app->resolve_pending(0, w.headless.ctx(), w.clock);
    w.offer("1.1.0", true);
    // The update has passed its checks under the author's key and waits for an answer; what
    // changes from here on is the trust, not the package.
    ASSERT_TRUE(w.app->pending());
    // Another key is pinned meanwhile (an update installed from elsewhere).
    w.app->plugins_mut().grants.pin_signers("acme.hello", { { std::string(64, 'f') }, std::nullopt });
    w.heard.clear();
    // Accepting must check the signer against the key pinned now, so a package that was fine when
    // offered is turned down.
    w.app->resolve_pending(0, w.headless.ctx(), w.clock);
    ASSERT_TRUE(w.toast());
    EXPECT_TRUE(w.toast()->starts_with("Couldn't install Hello: ")) << *w.toast();
    EXPECT_TRUE(w.heard_line("plugin_log acme.hello Installing version 1.1.0")) << "said before it is checked";
    // The refused update must leave the earlier version in place.
    EXPECT_EQ(w.app->plugins().find("acme.hello")->manifest->version.text(), "1.0.0");
}

} // namespace plugin_install_tests
