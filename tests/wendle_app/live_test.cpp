// A synced remote vault in the frame, over a fake sync engine: live notes
// (pages opened, followed and closed as tabs change, text sent only when it
// changed here, other people's carets), and the vault's state (notices,
// rescans after changes came in, being signed out or losing the vault,
// read-only access).

#include <gtest/gtest.h>

#include <fstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "support/synced_fs.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/pending.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/statusbar/items.hpp"
#include "wendle_ui/theme/color.hpp"

namespace live_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::SyncedFs;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The application over a synced vault the test plays the sync engine of;
// its workers run when the test says.
struct Live {
    wendle_test::Home home;
    gui::headless::Headless headless { { 900, 600 } };
    std::unique_ptr<WendleApp> app;
    std::vector<std::string> heard;
    wendle_perf::Instant now = wendle_perf::Clock::now() + 10s;
    fs::path root;
    std::shared_ptr<SyncedFs> vault;
    double clock = 1.0;
    std::vector<std::function<void()>> jobs;

    explicit Live(fs::path at = "/remote/Team Notes.wremote")
        : root(std::move(at))
    {
        vault = std::make_shared<SyncedFs>(
            root, wendle_fs::Contents { { { "a.md", "alpha\n" }, { "b.md", "beta\n" }, { "c.md", "gamma\n" } }, {} });
        vault->answer = [](wendle_fs::VPath const&, std::optional<std::string_view>) { return wendle_fs::LiveSync {}; };
        start(false);
    }
    /// A wendle on the vault, as a start of the program makes it; one that
    /// keeps files writes its session and workspace.
    void start(bool keeps_files)
    {
        app.reset();
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, false);
        app->set_keeps_files(keeps_files);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        app::Clocks clocks;
        clocks.now = [this] { return now; };
        clocks.spawn = [this](std::function<void()> job) {
            jobs.push_back(std::move(job));
            return true;
        };
        app->set_clocks(std::move(clocks));
        app->open_vault(root, vault);
        run_jobs();
        heard.clear();
    }
    ~Live() { jobs.clear(); }

    void run_jobs()
    {
        auto waiting = std::move(jobs);
        jobs.clear();
        for (auto& job : waiting)
            job();
    }
    void frame(std::vector<gui::input::Event> events = {})
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += 0.5;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    std::uint64_t open(std::string_view name)
    {
        app->open_looking(root / name);
        return app->front_tab()->id;
    }
    app::Tab& tab(std::uint64_t id) { return *app->tabs_mut().note(id); }
    std::vector<std::string> calls() { return std::exchange(vault->calls, {}); }
    std::vector<std::string> syncs()
    {
        std::vector<std::string> out;
        for (std::string& call : calls()) {
            if (!call.starts_with("caret "))
                out.push_back(std::move(call));
        }
        return out;
    }
    std::size_t told(std::string_view line) const { return static_cast<std::size_t>(std::ranges::count(heard, line)); }
};

TEST(LiveNotes, PagesFollowTheTabsAndTextGoesOnlyWhenItChangedHere)
{
    Live l;
    std::uint64_t const a = l.open("a.md");
    std::uint64_t const b = l.open("b.md");
    l.frame();
    EXPECT_EQ(l.calls(),
        (std::vector<std::string> {
            "open a.md", "sync a.md text", "caret a.md 0 0", "open b.md", "sync b.md text", "caret b.md 0 0" }));

    struct Step {
        std::string_view name;
        std::function<void()> change;
        std::vector<std::string> syncs;
    };
    bool remote_once = false;
    Step const steps[] = {
        { "nothing changed: only the page", [] {}, { "sync a.md", "sync b.md" } },
        { "typed here: the text goes once", [&] { ASSERT_TRUE(l.tab(a).editor->document.replace_range(0, 0, "x")); },
            { "sync a.md text", "sync b.md" } },
        { "then it doesn't again", [] {}, { "sync a.md", "sync b.md" } },
        { "others' edits come in",
            [&] {
                remote_once = true;
                l.vault->answer = [&](wendle_fs::VPath const& page, std::optional<std::string_view>) {
                    wendle_fs::LiveSync sync;
                    if (page.text() == "a.md" && std::exchange(remote_once, false))
                        sync.edits.push_back({ 0, 0, "R" });
                    return sync;
                };
            },
            { "sync a.md", "sync b.md" } },
        { "and are never sent back", [] {}, { "sync a.md", "sync b.md" } },
        { "a note renamed while open: closed and opened in the frame", [&] { l.tab(a).path = l.root / "d.md"; },
            { "close a.md", "open d.md", "sync d.md", "sync b.md" } },
        { "a closed tab's page closes in the next frame", [&] { l.app->close_id(b, l.clock); },
            { "close b.md", "sync d.md" } },
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        l.frame();
        EXPECT_EQ(l.syncs(), step.syncs);
    }
    EXPECT_EQ(l.tab(a).editor->document.text().to_string(), "Rxalpha\n");

    // A vault that no longer syncs forgets its live tabs.
    l.vault->synced = false;
    l.frame();
    EXPECT_TRUE(l.app->remotes().live.empty());
    EXPECT_TRUE(l.calls().empty());
}

TEST(LiveNotes, EditsGoAsTheEditorMadeThemAndOthersKeepTheCaretWithItsText)
{
    Live l;
    std::uint64_t const a = l.open("a.md");
    l.frame();
    l.calls();
    l.vault->edits.clear();

    // A selected word replaced by typing: "remove 5, insert r", then "e".
    wendle_core::document::Document& doc = l.tab(a).editor->document;
    doc.set_selection(wendle_core::document::Selection::range(0, 5));
    doc.insert("r");
    doc.insert("e");
    l.frame();
    ASSERT_EQ(l.vault->edits.size(), 1u);
    std::vector<wendle_fs::LiveEdit> const& made = l.vault->edits[0];
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(std::tie(made[0].from, made[0].to, made[0].text), std::make_tuple(0, 5, std::string("r")));
    EXPECT_EQ(std::tie(made[1].from, made[1].to, made[1].text), std::make_tuple(1, 1, std::string("e")));

    // Others' edits, each in the text the one before left: a line above the
    // caret and one below it. The caret stays after "re".
    bool once = true;
    l.vault->answer = [&](wendle_fs::VPath const&, std::optional<std::string_view>) {
        wendle_fs::LiveSync sync;
        if (std::exchange(once, false))
            sync.edits = { { 0, 0, "top\n" }, { 7, 7, "more\n" } };
        return sync;
    };
    l.frame();
    EXPECT_EQ(doc.text().to_string(), "top\nre\nmore\n");
    ASSERT_EQ(doc.selections().size(), 1u);
    EXPECT_EQ(doc.selections()[0].head, 6u);
    l.calls();
    l.frame();
    EXPECT_EQ(l.syncs(), (std::vector<std::string> { "sync a.md" })) << "their edits are never sent back";
    EXPECT_EQ(l.vault->edits.size(), 1u);
}

TEST(LiveNotes, OthersAreShownByNameCaretAndColour)
{
    Live l;
    std::uint64_t const a = l.open("a.md");
    auto const seen = std::chrono::steady_clock::now() - 3s;
    auto peer = [&](std::string name, std::string color, bool you, std::optional<std::string> device) {
        return wendle_fs::LivePeer { "id", std::move(name), std::move(color), std::move(device), seen, 1, 4, you };
    };
    std::vector<wendle_fs::LivePeer> const peers {
        peer("Ann", "#3366ff", false, std::nullopt),
        peer("Ann", "#3366ff", true, "laptop"),
        peer("Ann", "#3366ff", true, std::nullopt),
        peer("Ann", "#3366ff", true, ""),
        peer("Bo", "", false, std::nullopt),
        peer("Cy", "no colour", false, std::nullopt),
    };
    l.vault->answer = [&](wendle_fs::VPath const&, std::optional<std::string_view>) {
        return wendle_fs::LiveSync { {}, peers };
    };
    l.frame();
    std::vector<wendle_editor::Peer> const& shown = l.tab(a).editor->peers;
    ASSERT_EQ(shown.size(), peers.size());
    gui::Color32 const blue = *wendle_ui::theme::parse_color("#3366ff");
    gui::Color32 const accent = l.app->theme().accent;
    struct Want {
        std::string name;
        gui::Color32 colour;
    };
    Want const wants[] = { { "Ann", blue }, { "You · laptop", blue }, { "You, elsewhere", blue },
        { "You, elsewhere", blue }, { "Bo", accent }, { "Cy", accent } };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].name, wants[i].name);
        EXPECT_EQ(shown[i].colour, wants[i].colour);
        EXPECT_EQ(shown[i].anchor, 1u);
        EXPECT_EQ(shown[i].head, 4u);
        EXPECT_NEAR(shown[i].seen, l.clock - 3.0, 0.5) << "their last activity on the frame's clock";
    }
}

TEST(RemoteVault, StatesThatStopSyncingAreToldOncePerChange)
{
    std::string const server = "notes.example.com";
    struct Case {
        std::string_view name;
        fs::path root;
        wendle_fs::SyncState state;
        std::optional<std::string> told;
        // The user signed out of the server here before.
        bool signed_out_here = false;
    };
    Case const cases[] = {
        { "signed out", "/remote/Team Notes.wremote", wendle_fs::sync_state::SignedOut { "expired" },
            "notice Signed out: notes.example.com signed this computer out. Sign in again to get back to its vaults; "
            "what you change meanwhile is kept here." },
        { "no longer shared", "/remote/Team Notes.wremote", wendle_fs::sync_state::Unshared { "removed" },
            "notice No longer shared with you: You no longer have access to Team Notes on notes.example.com." },
        { "deleted", "/remote/Team Notes.wremote", wendle_fs::sync_state::Deleted {},
            "notice Deleted on the server: Team Notes was deleted on notes.example.com." },
        { "a leading dot keeps the whole name", "/remote/.notes", wendle_fs::sync_state::Deleted {},
            "notice Deleted on the server: .notes was deleted on notes.example.com." },
        { "offline passes by itself", "/remote/Team Notes.wremote", wendle_fs::sync_state::Offline { "no network" },
            std::nullopt },
        { "signed out by the user", "/remote/Team Notes.wremote", wendle_fs::sync_state::SignedOut { "signed-out" },
            "notice Signed out: You signed out of notes.example.com. Sign in again to get back to its vaults; what you "
            "change meanwhile is kept here.",
            true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Live l(c.root);
        l.frame();
        if (c.signed_out_here)
            l.app->remotes().signed_out_of = "notes.example.com";
        l.vault->sync_state = c.state;
        l.frame();
        l.frame();
        auto notices = std::ranges::count_if(l.heard, [](std::string const& h) { return h.starts_with("notice "); });
        EXPECT_EQ(notices, c.told ? 1 : 0);
        if (c.told) {
            EXPECT_EQ(l.told(*c.told), 1u);
        }

        // A vault that is synced again later says so again.
        l.vault->synced = false;
        l.frame();
        l.vault->synced = true;
        l.frame();
        if (c.told) {
            EXPECT_EQ(l.told(*c.told), 2u);
        }
    }

    // Signed in again after signing out here: the next sign-out is the
    // server's doing.
    Live l;
    l.frame();
    l.app->remotes().signed_out_of = "notes.example.com";
    for (wendle_fs::SyncState const& state :
        std::initializer_list<wendle_fs::SyncState> { wendle_fs::sync_state::SignedOut { "signed-out" },
            wendle_fs::sync_state::UpToDate {}, wendle_fs::sync_state::SignedOut { "expired" } }) {
        l.vault->sync_state = state;
        l.frame();
    }
    EXPECT_EQ(l.told("notice Signed out: notes.example.com signed this computer out. Sign in again to get back to its "
                     "vaults; what you change meanwhile is kept here."),
        1u);
}

// Signed in again, the toast that said "Signed out" leaves the screen by
// itself (it stays in the notifications panel); one that still holds stays.
TEST(RemoteVault, AToastOfAStateThatPassedLeavesTheScreen)
{
    Live l;
    l.frame();
    ASSERT_TRUE(l.app->notices());
    auto signed_out = [](auto const& list) {
        return std::ranges::count_if(list, [](auto const& one) { return one.notice.title == "Signed out"; });
    };
    l.vault->sync_state = wendle_fs::sync_state::SignedOut { "expired" };
    l.frame();
    l.frame();
    EXPECT_EQ(signed_out(l.app->notices()->shown()), 1);
    l.vault->sync_state = wendle_fs::sync_state::Offline { "no network" };
    l.frame();
    l.frame();
    EXPECT_EQ(signed_out(l.app->notices()->shown()), 0);
    EXPECT_EQ(signed_out(l.app->notices()->kept()), 1) << "the panel keeps it";
    l.vault->sync_state = wendle_fs::sync_state::Deleted {};
    l.frame();
    l.vault->sync_state = wendle_fs::sync_state::Deleted {};
    l.frame();
    EXPECT_EQ(std::ranges::count_if(l.app->notices()->shown(),
                  [](auto const& one) { return one.notice.title == "Deleted on the server"; }),
        1);
}

TEST(RemoteVault, NoticesRescansAndReadOnlyAccess)
{
    Live l;
    std::ofstream(l.home.path() / "Outside.md") << "mine\n";
    std::uint64_t const a = l.open("a.md");
    std::uint64_t const b = l.open("b.md");
    l.app->open_looking(l.home.path() / "Outside.md");
    std::uint64_t const outside = l.app->front_tab()->id;
    l.frame();

    l.vault->notices = { "Brought in 3 changes" };
    l.frame();
    EXPECT_EQ(l.told("notice : Brought in 3 changes"), 1u);

    // Changes taken in from the server start a rescan, or one is tried
    // again half a second later.
    l.now += 5s;
    l.vault->changes_taken_in = 1;
    l.frame();
    EXPECT_EQ(l.told("background rescan"), 1u);
    EXPECT_EQ(l.app->remotes().rescanned_at, 1u);
    l.vault->changes_taken_in = 2;
    l.frame();
    EXPECT_EQ(l.told("background rescan"), 1u) << "one runs already";
    EXPECT_LE(l.headless.output().repaint_delay, 0.5);
    l.run_jobs();
    l.frame();
    EXPECT_EQ(l.told("background rescan taken in"), 1u);
    l.now += 5s;
    l.frame();
    EXPECT_EQ(l.told("background rescan"), 2u);
    EXPECT_EQ(l.app->remotes().rescanned_at, 2u);

    // Losing write access makes the vault's notes read-only that frame.
    for (bool only_read : { true, false }) {
        SCOPED_TRACE(only_read ? "write access lost" : "write access back");
        l.vault->only_read = only_read;
        l.frame();
        EXPECT_EQ(l.tab(a).read_only, only_read);
        EXPECT_EQ(l.tab(b).read_only, only_read);
        EXPECT_FALSE(l.tab(outside).read_only) << "a file outside the vault";
    }
}

// While the server can't be reached, the status bar of a note in the vault
// says so with the count of changes waiting; once they went they are told
// of again, once. Nothing is said for an offline spell with nothing waiting.
TEST(RemoteVault, OfflineIsShownWithWhatWaitsAndToldAgainOnceSent)
{
    Live l;
    std::ofstream(l.home.path() / "Outside.md") << "mine\n";
    l.open("a.md");
    l.frame();
    auto offline = [&] {
        wendle_ui::statusbar::TabInfo const* facts = l.app->status_facts();
        return facts ? facts->offline : std::optional<std::size_t> { 99 };
    };
    auto back_online = [&] {
        return std::ranges::count_if(
            l.heard, [](std::string const& h) { return h.starts_with("notice : Back online"); });
    };
    EXPECT_EQ(offline(), std::nullopt);

    struct Step {
        std::string_view name;
        wendle_fs::SyncState state;
        std::size_t waiting;
        std::optional<std::size_t> shown;
        long told;
    };
    Step const steps[] = {
        { "offline with nothing waiting", wendle_fs::sync_state::Offline { "no network" }, 0, 0, 0 },
        { "back with nothing sent: nothing told", wendle_fs::sync_state::UpToDate {}, 0, std::nullopt, 0 },
        { "offline, a change made", wendle_fs::sync_state::Offline { "no network" }, 1, 1, 0 },
        { "and two more", wendle_fs::sync_state::Offline { "still none" }, 3, 3, 0 },
        { "connecting", wendle_fs::sync_state::Connecting {}, 3, std::nullopt, 0 },
        { "sending", wendle_fs::sync_state::Sending { 2 }, 2, std::nullopt, 0 },
        { "sent: told once", wendle_fs::sync_state::UpToDate {}, 0, std::nullopt, 1 },
        { "and not again", wendle_fs::sync_state::UpToDate {}, 0, std::nullopt, 1 },
        { "offline again, a change", wendle_fs::sync_state::Offline { "no network" }, 1, 1, 1 },
        { "signed out: they can't go", wendle_fs::sync_state::SignedOut { "expired" }, 1, std::nullopt, 1 },
        { "so nothing is told once signed in", wendle_fs::sync_state::UpToDate {}, 0, std::nullopt, 1 },
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        l.vault->sync_state = step.state;
        l.vault->waiting_changes = step.waiting;
        l.frame();
        EXPECT_EQ(offline(), step.shown);
        EXPECT_EQ(back_online(), step.told);
    }
    EXPECT_EQ(l.told("notice : Back online: the 3 changes made while offline were sent."), 1u);

    // A file from outside the vault isn't the vault's to be offline.
    l.vault->sync_state = wendle_fs::sync_state::Offline { "no network" };
    l.frame();
    l.app->open_looking(l.home.path() / "Outside.md");
    l.frame();
    EXPECT_EQ(offline(), std::nullopt);
}

// A quit while changes wait to be sent keeps the window, saying so, until
// they went or the vault's limit passed (on the frame clock); offline it
// says they stay here and quits after a moment. A second quit doesn't wait.
TEST(RemoteVault, AQuitWithChangesWaitingSaysSoWhileItWaits)
{
    struct Case {
        std::string_view name;
        wendle_fs::SyncState state;
        std::string told;
        // Frames of half a second before the changes go by themselves;
        // none: they never do.
        std::optional<int> sent_after;
        int frames_to_quit;
    };
    Case const cases[] = {
        { "they go", wendle_fs::sync_state::Sending { 2 },
            "notice Sending 2 changes to notes.example.com before quitting…", 2, 3 },
        { "they don't go in time", wendle_fs::sync_state::Sending { 2 },
            "notice Sending 2 changes to notes.example.com before quitting…", std::nullopt, 10 },
        { "offline", wendle_fs::sync_state::Offline { "no network" },
            "notice 2 changes made here can't be sent: the server can't be reached. They're kept on this computer "
            "and sent when the vault is next open.",
            std::nullopt, 3 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Live l;
        l.open("a.md");
        l.vault->sync_state = c.state;
        l.vault->waiting_changes = 2;
        l.frame();
        auto quit = [&] {
            gui::input::RawInput raw;
            raw.time = l.clock;
            l.headless.run(std::move(raw), [&](gui::Context& ctx) { l.app->quit(ctx); });
        };
        quit();
        EXPECT_FALSE(l.app->quitting());
        EXPECT_EQ(l.told(c.told), 1u);
        int frames = 0;
        while (!l.app->quitting() && frames < 20) {
            if (c.sent_after && frames == *c.sent_after)
                l.vault->waiting_changes = 0;
            l.frame();
            ++frames;
        }
        EXPECT_TRUE(l.app->quitting());
        EXPECT_EQ(frames, c.frames_to_quit);
        EXPECT_EQ(l.told(c.told), 1u) << "said once";
    }

    // Nothing waiting: the quit goes at once.
    Live l;
    l.frame();
    gui::input::RawInput raw;
    raw.time = l.clock;
    l.headless.run(std::move(raw), [&](gui::Context& ctx) { l.app->quit(ctx); });
    EXPECT_TRUE(l.app->quitting());
}

// The workspace keeps the id each tab's note is known by: a note moved or
// renamed elsewhere while wendle was closed comes back in its tab where it
// is now. A workspace saved before ids were kept opens its tabs by path,
// and the next save binds them.
TEST(RemoteVault, ARestartReopensEachTabOnItsNoteWhereverItWent)
{
    Live l;
    l.vault->ids = { { "n-a", "a.md" }, { "n-b", "b.md" } };
    wendle_ui::config::Workspace older;
    older.groups = { { 0,
        { wendle_ui::config::SavedTab::file((l.root / "a.md").string()),
            wendle_ui::config::SavedTab::file((l.root / "b.md").string()) } } };
    std::shared_ptr<wendle_fs::Fs> const storage = l.vault;
    wendle_ui::config::save_workspace_in(storage, older);
    auto tabs = [&] {
        std::vector<fs::path> paths;
        for (app::Tab const& tab : l.app->tabs().notes)
            paths.push_back(tab.path);
        return paths;
    };
    auto saved_pages = [&] {
        (void)wendle_core::later::wait();
        auto kept = wendle_ui::config::load_workspace_in(storage);
        return kept ? kept->pages : std::map<std::string, std::string> {};
    };

    l.start(true);
    EXPECT_EQ(tabs(), (std::vector<fs::path> { l.root / "a.md", l.root / "b.md" }));
    EXPECT_EQ(saved_pages(),
        (std::map<std::string, std::string> {
            { (l.root / "a.md").string(), "n-a" }, { (l.root / "b.md").string(), "n-b" } }));

    // While it is closed, a.md goes into a folder under another name and
    // something else takes its old name; b.md is deleted.
    ASSERT_TRUE(l.vault->files().create_dir_all(*wendle_fs::VPath::parse("Archive")));
    ASSERT_TRUE(l.vault->files().rename(*wendle_fs::VPath::parse("a.md"), *wendle_fs::VPath::parse("Archive/Plan.md")));
    ASSERT_TRUE(l.vault->files().write(*wendle_fs::VPath::parse("a.md"), "someone else's\n"));
    ASSERT_TRUE(l.vault->files().remove(*wendle_fs::VPath::parse("b.md")));
    l.vault->ids = { { "n-a", "Archive/Plan.md" }, { "n-new", "a.md" } };
    l.start(true);
    EXPECT_EQ(tabs(), (std::vector<fs::path> { l.root / "Archive" / "Plan.md" }));
    ASSERT_TRUE(l.app->front_tab());
    EXPECT_EQ(l.app->front_tab()->editor->document.text().to_string(), "alpha\n");
    EXPECT_EQ(
        saved_pages(), (std::map<std::string, std::string> { { (l.root / "Archive" / "Plan.md").string(), "n-a" } }));
}

// The question before moving to Trash asks the vault's storage what an item
// is: a remote vault's folder lies under its record file, no folder on disk.
TEST(RemoteVault, TheTrashQuestionTellsAFolderOfTheVault)
{
    Live l;
    ASSERT_TRUE(l.vault->files().write(*wendle_fs::VPath::parse("Trip/plan.md"), "plan\n"));
    namespace action = wendle_ui::sidebar::action;
    struct Case {
        std::string_view name;
        wendle_ui::sidebar::Action asked;
        std::string text;
    };
    Case const cases[] = {
        { "a folder", action::Trash { l.root / "Trip" },
            "This folder and everything in it can be put back from Recently deleted for 30 days." },
        { "a note", action::Trash { l.root / "a.md" }, "This note can be put back from Recently deleted for 30 days." },
        { "a folder among them", action::TrashMany { { l.root / "a.md", l.root / "Trip" } },
            "They can be put back from Recently deleted for 30 days, what's in the folders with them." },
        { "notes alone", action::TrashMany { { l.root / "a.md", l.root / "b.md" } },
            "They can be put back from Recently deleted for 30 days." },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        l.app->clear_pending();
        l.app->sidebar_action(c.asked);
        ASSERT_TRUE(l.app->pending());
        std::optional<wendle_ui::dialog::Dialog> const asked = app::confirmation(*l.app->pending());
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->text, c.text);
    }
}

// A note moved or renamed elsewhere (or its folder) while open here: its tab
// follows it, live state and all, the lists of notes at once, the user is
// told once, and the next save writes the note where it is now, never again
// at its old path.
TEST(RemoteVault, TabsFollowANoteMovedOrRenamedElsewhere)
{
    struct Case {
        std::string_view name;
        std::string note;
        std::string from;
        std::string to;
        std::string now;
        std::string title;
    };
    Case const cases[] = {
        { "moved into a folder", "a.md", "a.md", "Archive/a.md", "Archive/a.md", "a" },
        { "renamed after its heading", "a.md", "a.md", "Trip plan.md", "Trip plan.md", "Trip plan" },
        { "its folder renamed", "Trip/x.md", "Trip", "Journeys", "Journeys/x.md", "x" },
    };
    auto vp = [](std::string const& text) { return *wendle_fs::VPath::parse(text); };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Live l;
        ASSERT_TRUE(l.vault->write(vp("Trip/x.md"), "x\n"));
        std::uint64_t const id = l.open(c.note);
        l.frame();
        l.calls();

        std::size_t const slash = c.to.rfind('/');
        if (slash != std::string::npos) {
            ASSERT_TRUE(l.vault->create_dir_all(vp(c.to.substr(0, slash))));
        }
        ASSERT_TRUE(l.vault->rename(vp(c.from), vp(c.to)));
        l.vault->moves = { { vp(c.from), vp(c.to) } };
        l.frame();
        EXPECT_EQ(l.tab(id).path, l.root / c.now);
        EXPECT_EQ(l.tab(id).name, c.title);
        EXPECT_EQ(l.syncs(), (std::vector<std::string> { "sync " + c.now })) << "its page went along, not again";
        // Quick open lists the note where it is now, in this frame: no walk
        // of the vault in the background (none runs here) is waited for.
        std::vector<fs::path> listed;
        for (wendle_core::vault::Node const* note : wendle_core::vault::notes(l.app->tree()))
            listed.push_back(note->path);
        EXPECT_NE(std::ranges::find(listed, l.root / c.now), listed.end());
        EXPECT_EQ(std::ranges::find(listed, l.root / c.note), listed.end()) << "nor where it was";
        EXPECT_EQ(l.told("notice “" + c.note + "” was moved elsewhere. Its tab follows it to “" + c.now + "”."), 1u);
        l.frame();
        EXPECT_EQ(std::ranges::count_if(l.heard, [](std::string const& h) { return h.starts_with("notice “"); }), 1)
            << "told once";

        wendle_core::document::Document& doc = l.tab(id).editor->document;
        ASSERT_TRUE(doc.replace_range(0, 0, "typed "));
        ASSERT_EQ(l.app->save_tab(0, true, l.clock), std::nullopt);
        EXPECT_FALSE(l.vault->taken(vp(c.note))) << "nothing made again at the old path";
        auto const saved = l.vault->read(vp(c.now));
        ASSERT_TRUE(saved);
        EXPECT_NE(saved->find("typed "), std::string::npos) << *saved;
    }
}

// A note moved or renamed elsewhere while no tab shows it: from the frame
// the move comes, quick open lists it where it is now, so its new name and
// Enter open it there, neither the place it left nor a new note.
TEST(RemoteVault, QuickOpenFindsANoteMovedElsewhereInTheFrameTheMoveCame)
{
    struct Case {
        std::string_view name;
        std::string from;
        std::string to;
        std::string typed;
        std::string text;
    };
    Case const cases[] = {
        { "moved into a folder", "b.md", "Archive/b.md", "b", "beta\n" },
        { "renamed in its folder", "Trip/x.md", "Trip/Packing list.md", "Packing list", "x\n" },
    };
    auto vp = [](std::string const& text) { return *wendle_fs::VPath::parse(text); };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Live l;
        ASSERT_TRUE(l.vault->write(vp("Trip/x.md"), "x\n"));
        l.app->rescan_from(std::nullopt, std::nullopt);
        (void)l.open("a.md");
        l.frame();

        std::size_t const slash = c.to.rfind('/');
        ASSERT_TRUE(l.vault->create_dir_all(vp(c.to.substr(0, slash))));
        ASSERT_TRUE(l.vault->rename(vp(c.from), vp(c.to)));
        l.vault->moves = { { vp(c.from), vp(c.to) } };
        l.frame();
        l.app->open_palette(c.typed);
        l.frame();
        l.frame({ gui::input::KeyEvent { gui::input::Key::Enter, true, false, {} } });
        l.frame();

        EXPECT_FALSE(l.app->modals().palette) << "Enter answered the palette";
        ASSERT_TRUE(l.app->front_tab());
        EXPECT_EQ(l.app->front_tab()->path, l.root / c.to);
        EXPECT_EQ(l.app->front_text(), std::optional<std::string>(c.text));
        EXPECT_FALSE(l.vault->taken(vp(c.typed + ".md"))) << "no new note made for the name";
        EXPECT_FALSE(l.vault->taken(vp(c.from)));
    }
}

// Two notes open here trade names elsewhere: the vault moves each by a
// hidden stop on the way, and each tab ends on its own note, told once of
// the one move it made.
TEST(RemoteVault, TabsOfNotesTradingNamesEachFollowTheirOwn)
{
    auto vp = [](std::string const& text) { return *wendle_fs::VPath::parse(text); };
    Live l;
    std::uint64_t const a = l.open("a.md");
    std::uint64_t const b = l.open("b.md");
    l.frame();
    std::string const stop_a = std::string(wendle_fs::Synced::MAKING_WAY) + "1";
    std::string const stop_b = std::string(wendle_fs::Synced::MAKING_WAY) + "2";
    ASSERT_TRUE(l.vault->rename(vp("a.md"), vp(stop_a)));
    ASSERT_TRUE(l.vault->rename(vp("b.md"), vp(stop_b)));
    ASSERT_TRUE(l.vault->rename(vp(stop_a), vp("b.md")));
    ASSERT_TRUE(l.vault->rename(vp(stop_b), vp("a.md")));
    // The stops may reach the app a frame before the rest.
    l.vault->moves = { { vp("a.md"), vp(stop_a) }, { vp("b.md"), vp(stop_b) } };
    l.frame();
    l.vault->moves = { { vp(stop_a), vp("b.md") }, { vp(stop_b), vp("a.md") } };
    l.frame();
    EXPECT_EQ(l.tab(a).path, l.root / "b.md");
    EXPECT_EQ(l.tab(a).editor->document.text().to_string(), "alpha\n");
    EXPECT_EQ(l.tab(b).path, l.root / "a.md");
    std::vector<std::string> told;
    for (std::string const& heard : l.heard)
        if (heard.starts_with("notice "))
            told.push_back(heard);
    EXPECT_EQ(told,
        (std::vector<std::string> { "notice “a.md” was moved elsewhere. Its tab follows it to “b.md”.",
            "notice “b.md” was moved elsewhere. Its tab follows it to “a.md”." }));
}

TEST(RemoteVault, ServerAnswersMoveTheConnectDialogOn)
{
    namespace done = remote::done;
    namespace proto = wendle_remote::proto;
    using Step = remote::Connect::Step;
    proto::VaultInfo const one { "1", "A", proto::Role::Editor, std::nullopt, std::nullopt };
    proto::VaultInfo const two { "2", "B", proto::Role::Editor, std::nullopt, std::nullopt };
    struct Case {
        std::string_view name;
        remote::Done answer;
        Step step;
        std::size_t offered;
        std::optional<std::string> problem;
    };
    Case const cases[] = {
        { "none listed: an empty pick", done::Listed { std::vector<proto::VaultInfo> {} }, Step::Pick, 0,
            std::nullopt },
        { "several: the first selected", done::Listed { std::vector { one, two } }, Step::Pick, 2, std::nullopt },
        { "an error at look-up with a description: sign in", done::Listed { std::string("Your session has ended.") },
            Step::Who, 0, "Your session has ended." },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Live l;
        remote::Connect state;
        state.info = proto::Info { "Team", { "password" }, {} };
        state.chosen = 5;
        l.app->set_pending(app::pending::Connect { state });
        l.app->finish_remote(c.answer);
        ASSERT_TRUE(l.app->pending());
        auto const* connect = std::get_if<app::pending::Connect>(&*l.app->pending());
        ASSERT_TRUE(connect);
        EXPECT_EQ(connect->state.step, c.step);
        EXPECT_EQ(connect->state.vaults.size(), c.offered);
        EXPECT_EQ(connect->state.problem, c.problem);
        if (c.step == Step::Pick) {
            EXPECT_EQ(connect->state.chosen, 0u);
        }
    }
}

} // namespace live_tests
