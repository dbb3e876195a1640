/*
 * Drives the code that opens a vault and the path helpers beside it. The opening tests start an
 * application headless, record the trace lines it emits and compare them in exact order, then look
 * at the state left behind. HOME is shared by the whole process and decides whether a vault opens
 * during construction, so each test must settle it before building the application. The remaining
 * tests call the helpers with tables of inputs and need no application.
 */
#include "wendle_app/vaults.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "wendle_app/app.hpp"
#include "wendle_shared/hash.hpp"

namespace vaults_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
using wendle_test::TempDir;
namespace fs = std::filesystem;

// An application object built headless, with no vault open yet and the
// vault code's seams heard.
struct Opened {
    // Members are destroyed in reverse order, so the application goes first, while the context it
    // was built on and the list its trace writes to still exist. Keep `app` last.
    gui::headless::Headless headless { { 800, 600 } };
    std::vector<std::string> heard;
    std::unique_ptr<WendleApp> app;

    explicit Opened(bool config = false)
    {
        // With HOME set, `new_in` opens the Notes folder under it, so HOME has to be gone before
        // the call.
        unsetenv("HOME");
        app = WendleApp::new_in(headless.ctx(), {}, false, config);
        // The trace is attached after construction, so nothing emitted by `new_in` is recorded. It
        // captures `this`, so an Opened must stay where it was built.
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
    }

    std::vector<std::string> heard_starting(std::string_view prefix) const
    {
        std::vector<std::string> out;
        for (auto const& line : heard)
            if (line.starts_with(prefix))
                out.push_back(line);
        return out;
    }
};

TEST(OpenVault, TakesItsStepsInOrderAndFillsTheVault)
{
    Home home;
    TempDir vault;
    (void)vault.write("Welcome.md", "# Welcome\nSee [[Later]] #start\n");
    (void)vault.write("Later.md", "later #start/sub\n");
    (void)vault.write("pics/a.png", "not really");
    Opened o;
    auto const hearer = wendle_plugin::manifest::PluginId::parse("test.hearer").value();
    // The subscription comes before the switch, so that the event finds a queue to land in.
    ASSERT_TRUE(o.app->plugins_mut().bus.subscribe(
        hearer, "vault.opened", { wendle_plugin::permission::Permission::NotesRead }));
    o.app->set_vault(vault.path());

    // The whole sequence is compared, so a step added, dropped or moved fails here. What belongs
    // to the old vault is saved before the corpus is reset, and publishing comes last, once the
    // new vault is filled.
    EXPECT_EQ(o.heard_starting("open: "),
        (std::vector<std::string> { "open: drop the watch", "open: log", "open: save the session",
            "open: save the old index and seal", "open: send what waits", "open: close the tabs",
            "open: reset the corpus", "open: remember", "open: swap the storage", "open: read the saved index",
            "open: read hidden, order, store and favourites", "open: walk", "open: workspace", "open: tidy history",
            "open: clean the trash", "open: forget old undo", "open: publish" }));
    EXPECT_EQ(o.heard.front(), "set_vault " + vault.path().string());
    EXPECT_EQ(o.heard[1], "save_all");
    EXPECT_EQ(o.heard.back(), "publish vault.opened");
    auto const& queued = o.app->plugins_mut().bus.listener(hearer)->queue;
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(queued.front() == wendle_plugin::events::Event(wendle_plugin::events::VaultOpened { vault.path() }));

    WendleApp const& app = *o.app;
    EXPECT_EQ(app.vault_path(), vault.path());
    ASSERT_TRUE(app.storage());
    EXPECT_EQ(app.storage()->root(), vault.path());
    // Three entries at the top: the folder, listed first, and the two notes. The picture inside
    // the folder is not among them, nor among the notes counted next.
    ASSERT_EQ(app.tree().size(), 3u);
    EXPECT_EQ(app.tree()[0].name, "pics");
    EXPECT_EQ(app.index().notes().size(), 2u);
    auto const* later = app.resolver().resolve_in(vault.path(), "Later");
    ASSERT_TRUE(later);
    EXPECT_EQ(*later, vault.path() / "Later.md");
    // A nested tag counts apart from its parent: `start` and `start/sub` make two.
    EXPECT_EQ(app.vault().tags.size(), 2u);
    EXPECT_EQ(app.recent_vaults().front(), vault.path().string());
    EXPECT_FALSE(app.vault().key_name);
    EXPECT_TRUE(app.vault().plugins_follow) << "a switch after start-up re-checks the plugins";

    // The start vault opens before plugins start: nothing to bring in line.
    setenv("HOME", home.path().c_str(), 1);
    gui::headless::Headless headless { { 800, 600 } };
    auto started = WendleApp::new_in(headless.ctx(), {}, false, false);
    EXPECT_EQ(started->vault_path(), home.path() / "Notes");
    EXPECT_FALSE(started->vault().plugins_follow);
}

TEST(OpenVault, APreviewOfTheUsualVaultLeavesItAsItWas)
{
    Home home;
    fs::create_directories(home.path() / "Notes");
    std::vector<std::string> heard;
    Launch launch;
    // A screen over no sample vault of its own: the usual one opens under it.
    launch.preview = Preview {};
    launch.preview->kind = Preview::Kind::Notices;
    gui::headless::Headless headless { { 800, 600 } };
    // The trace goes in through the constructor because the usual vault opens inside it; one set
    // afterwards would hear none of these steps.
    auto app = WendleApp::new_in(headless.ctx(), std::move(launch), false, false, [&](std::string_view what) {
        if (what.starts_with("open: "))
            heard.emplace_back(what);
    });
    EXPECT_EQ(app->vault_path(), home.path() / "Notes");
    // Fourteen steps instead of the seventeen of a plain switch: tidying history, cleaning the
    // trash and forgetting old undo are left out.
    EXPECT_EQ(heard,
        (std::vector<std::string> { "open: drop the watch", "open: log", "open: save the session",
            "open: save the old index and seal", "open: send what waits", "open: close the tabs",
            "open: reset the corpus", "open: remember", "open: swap the storage", "open: read the saved index",
            "open: read hidden, order, store and favourites", "open: walk", "open: workspace", "open: publish" }));
}

TEST(VaultPaths, InsideAndRelative)
{
    struct Case {
        std::string text;
        bool inside;
    };
    // A path with `..` is refused even where it would resolve inside, as `a/../b.md` does. So are
    // an empty path and one with a colon, while a leading `./` is accepted.
    for (Case const& c : std::initializer_list<Case> {
             { "a/b.md", true }, { "./a.md", true }, { "a/../b.md", false }, { "", false }, { "a:b.md", false } }) {
        EXPECT_EQ(app::in_vault(c.text), c.inside) << c.text;
    }
    EXPECT_EQ(app::vault_relative("/v/sub/n.md", "/v"), "sub/n.md");
    EXPECT_EQ(app::vault_relative("/v", "/v"), "/v") << "the root itself is given whole";
    EXPECT_EQ(app::vault_relative("/elsewhere/n.md", "/v"), "/elsewhere/n.md");
    // The byte ff is not valid UTF-8, so it comes back as the three bytes of U+FFFD. The rest of
    // the path is kept.
    EXPECT_EQ(app::vault_relative("/w/bad\xff.md", "/v"), "/w/bad\xef\xbf\xbd.md");
}

TEST(OpenVault, RemembersTheNewPathFirstAndAtMostEight)
{
    Home home;
    std::vector<fs::path> folders;
    for (int i = 0; i < 10; ++i) {
        folders.push_back(home.path() / ("v" + std::to_string(i)));
        fs::create_directories(folders.back());
    }
    // `remembered` takes the test for a vault as an argument; here it is the real one, which looks
    // at the disk, so the folders and files have to exist first.
    auto holds = [](fs::path const& path) { return wendle_fs::vault_at(path); };
    auto text = [&](std::initializer_list<int> ids) {
        std::vector<std::string> out;
        for (int i : ids)
            out.push_back(folders[static_cast<size_t>(i)].string());
        return out;
    };
    fs::path const record = home.path() / "x.wremote";
    fs::path const sealed = home.path() / "y.wvault";
    fs::path const plain = home.path() / "z.txt";
    // All three files hold the same single byte, so only their names can explain why two are kept
    // and the third is dropped.
    for (auto const& file : { record, sealed, plain })
        std::ofstream(file) << "x";
    struct Case {
        std::string name;
        std::vector<std::string> before;
        fs::path opened;
        std::vector<std::string> after;
    };
    // The opened path goes first in its own spelling, and an older entry equal to it is dropped
    // even when written with a trailing slash; other entries keep their spelling. The cut to eight
    // comes from the end: 0 to 8 with 9 opened gives 9, then 0 to 6, so 7 and 8 fall off. Old
    // entries must still be vaults, but the new path is not tested.
    Case const cases[] = {
        { "first already", text({ 0, 1, 2 }), folders[0], text({ 0, 1, 2 }) },
        { "moved to the front", text({ 0, 1, 2 }), folders[2], text({ 2, 0, 1 }) },
        { "equal part by part", { folders[1].string() + "/", folders[0].string() + "//" }, folders[1],
            { folders[1].string(), folders[0].string() + "//" } },
        { "a ninth drops the oldest", text({ 0, 1, 2, 3, 4, 5, 6, 7 }), folders[8], text({ 8, 0, 1, 2, 3, 4, 5, 6 }) },
        { "more than eight remembered", text({ 0, 1, 2, 3, 4, 5, 6, 7, 8 }), folders[9],
            text({ 9, 0, 1, 2, 3, 4, 5, 6 }) },
        { "gone and non-vaults dropped",
            { "/no/such/folder", plain.string(), record.string(), sealed.string(), folders[3].string() }, folders[4],
            { folders[4].string(), record.string(), sealed.string(), folders[3].string() } },
        { "a missing new path still goes first", text({ 1 }), home.path() / "new",
            { (home.path() / "new").string(), folders[1].string() } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::remembered(c.before, c.opened, holds), c.after);
    }
}

} // namespace vaults_tests
