// Rescans and corpus refreshes with a fake clock and workers the test runs
// by hand; the end-of-walk notice; the trash clean-up at opening.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdio>
#include <fstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"

namespace rescans_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
using wendle_test::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An object over a small vault whose clock and workers the test drives.
struct Driven {
    gui::headless::Headless headless { { 800, 600 } };
    std::vector<std::string> heard;
    std::unique_ptr<WendleApp> app;
    wendle_perf::Instant now = wendle_perf::Instant(1000s);
    uint64_t unix_now = 1'700'000'000;
    std::vector<std::function<void()>> jobs;
    bool refuse = false;
    std::vector<fs::path> trashed;
    std::optional<std::string> trash_fails;

    Driven()
    {
        unsetenv("HOME");
        app = WendleApp::new_in(headless.ctx(), {}, false, false);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        app::Clocks clocks;
        clocks.now = [this] { return now; };
        clocks.unix_now = [this] { return unix_now; };
        clocks.spawn = [this](std::function<void()> job) {
            if (refuse)
                return false;
            jobs.push_back(std::move(job));
            return true;
        };
        clocks.to_trash = [this](fs::path const& path) -> wendle_shared::Result<void> {
            if (trash_fails)
                return wendle_shared::fail(wendle_shared::ErrorKind::Other, *trash_fails);
            trashed.push_back(path);
            return wendle_shared::ok();
        };
        app->set_clocks(std::move(clocks));
    }
    ~Driven() { jobs.clear(); }

    void run_jobs()
    {
        auto waiting = std::move(jobs);
        jobs.clear();
        for (auto& job : waiting)
            job();
    }
    /// One frame of the window, focused or not.
    void frame(bool focused)
    {
        gui::input::RawInput raw;
        raw.focused = focused;
        headless.run(raw, [&](gui::Context& ctx) { app->update(ctx); });
    }
    size_t count(std::string_view line) const { return static_cast<size_t>(std::ranges::count(heard, line)); }
};

TEST(Rescans, OneBackgroundRescanAtATimeAndTwoSecondsApart)
{
    TempDir vault;
    (void)vault.write("a.md", "a\n");
    Driven d;
    d.app->switch_vault(vault.path());
    d.run_jobs(); // the history tidy
    d.heard.clear();

    d.now += 1s;
    d.app->rescan_in_background(); // the opening's walk was a second ago
    EXPECT_FALSE(d.app->rescanning());
    d.now += 1s;
    d.app->rescan_in_background();
    d.now += 1s;
    d.app->rescan_in_background(); // one runs already
    EXPECT_EQ(d.count("background rescan"), 1u);
    ASSERT_EQ(d.jobs.size(), 1u);

    (void)vault.write("b.md", "b #new\n");
    d.app->take_rescan();
    EXPECT_TRUE(d.app->rescanning()) << "nothing came yet";
    d.run_jobs();
    d.app->take_rescan();
    EXPECT_FALSE(d.app->rescanning());
    EXPECT_EQ(d.count("background rescan taken in"), 1u);
    EXPECT_EQ(d.app->tree().size(), 2u);
    EXPECT_EQ(d.app->index().notes().size(), 2u);
    EXPECT_EQ(d.app->vault().tags.size(), 1u);

    // Taking it in counts as a rescan: the next is two seconds after that.
    d.now += 1s;
    d.app->rescan_in_background();
    EXPECT_FALSE(d.app->rescanning());
    d.now += 1s;
    d.app->rescan_in_background();
    EXPECT_TRUE(d.app->rescanning());
}

TEST(Rescans, TheWindowComingBackRescansAtMostOnceInTwoSeconds)
{
    TempDir vault;
    (void)vault.write("a.md", "a\n");
    Driven d;
    d.app->switch_vault(vault.path());
    d.run_jobs();
    d.heard.clear();
    auto frame = [&](bool focused) { d.frame(focused); };
    auto away_and_back = [&] {
        frame(false);
        frame(true);
    };
    d.now += 5s;
    away_and_back();
    EXPECT_EQ(d.count("background rescan"), 1u);
    d.run_jobs();
    frame(true); // the frame takes the result in
    EXPECT_EQ(d.count("background rescan taken in"), 1u);
    d.now += 1500ms;
    away_and_back();
    EXPECT_EQ(d.count("background rescan"), 1u) << "the second return came within two seconds";
    d.now += 500ms;
    away_and_back();
    EXPECT_EQ(d.count("background rescan"), 2u);
}

// Another program's change heard while a walk that missed it is taken in,
// or within two seconds of that, is walked once the two seconds are over.
TEST(Rescans, AChangeHeardJustAfterARescanIsWalkedLater)
{
    TempDir vault;
    (void)vault.write("a.md", "a\n");
    Driven d;
    d.app->switch_vault(vault.path());
    d.run_jobs();
    auto frame = [&] { d.frame(true); };
    frame();
    ASSERT_TRUE(d.app->noticing().watching);
    d.heard.clear();

    d.now += 5s;
    d.app->rescan_in_background();
    ASSERT_TRUE(d.app->rescanning());
    d.run_jobs(); // walks a.md alone
    (void)vault.write("c.md", "c\n");
    ASSERT_TRUE(wendle_test::eventually([&] { return d.app->noticing().rescan_owed; }, frame));
    EXPECT_EQ(d.count("background rescan taken in"), 1u);
    EXPECT_EQ(d.count("background rescan"), 1u) << "two seconds hadn't passed";
    EXPECT_EQ(d.app->index().notes().size(), 1u);

    d.now += 2s;
    frame();
    EXPECT_EQ(d.count("background rescan"), 2u);
    d.run_jobs();
    frame();
    EXPECT_EQ(d.count("background rescan taken in"), 2u);
    EXPECT_EQ(d.app->index().notes().size(), 2u) << "the change was walked";
    EXPECT_FALSE(d.app->noticing().rescan_owed);
}

// A change owed a walk keeps the window awake only as long as it must: a
// walk under way wakes it when it ends, and one held off by the last walk is
// due when the gap after that one is over.
TEST(Rescans, AWindowOwingAWalkSleepsUntilTheWalkEndsOrItsGapIsOver)
{
    TempDir vault;
    (void)vault.write("a.md", "a\n");
    Driven d;
    d.app->switch_vault(vault.path());
    d.run_jobs();
    // Frames a second apart, so the empty window's greeting is still by
    // the time the test looks.
    double t = 0.0;
    auto frame = [&] {
        gui::input::RawInput raw;
        raw.time = t += 1.0;
        d.headless.run(raw, [&](gui::Context& ctx) { d.app->update(ctx); });
    };
    for (int i = 0; i < 8; ++i)
        frame();
    ASSERT_TRUE(d.app->noticing().watching);

    d.now += 5s;
    d.app->rescan_in_background();
    ASSERT_TRUE(d.app->rescanning());
    // The note comes in whole, one event for the watcher: a file made in
    // place is several, and on a busy machine the last of them can come a
    // frame late and wake the window as any change does.
    TempDir outside;
    fs::rename(outside.write("b.md", "b\n"), vault.path() / "b.md");
    ASSERT_TRUE(wendle_test::eventually([&] { return d.app->noticing().rescan_owed; }, frame));
    frame();
    EXPECT_EQ(d.headless.output().repaint_delay, gui::output::NO_REPAINT)
        << "a window waiting on a walk under way drew again before it ended";

    d.run_jobs();
    d.now += 500ms;
    frame();
    ASSERT_EQ(d.count("background rescan taken in"), 1u);
    ASSERT_TRUE(d.app->noticing().rescan_owed);
    EXPECT_NEAR(d.headless.output().repaint_delay, 2.0, 0.01) << "the next walk is due two seconds after the last";
    d.now += 2s;
    frame();
    EXPECT_EQ(d.count("background rescan"), 2u);
}

TEST(Rescans, ASynchronousRescanMeanwhileDiscardsTheBackgroundResult)
{
    TempDir vault;
    (void)vault.write("a.md", "a\n");
    Driven d;
    d.app->switch_vault(vault.path());
    d.run_jobs();
    d.now += 5s;
    d.app->rescan_in_background();
    ASSERT_TRUE(d.app->rescanning());
    (void)vault.write("b.md", "b\n");
    d.app->rescan_from(std::nullopt, std::nullopt);
    fs::remove(vault.path() / "b.md");
    d.run_jobs(); // walks without b.md
    d.app->take_rescan();
    EXPECT_EQ(d.count("background rescan discarded"), 1u);
    EXPECT_EQ(d.app->tree().size(), 2u) << "the newer synchronous walk stands";

    // A worker that never started leaves nothing to wait for.
    d.refuse = true;
    d.now += 5s;
    d.app->rescan_in_background();
    EXPECT_FALSE(d.app->rescanning());
    d.refuse = false;
    d.app->rescan_in_background();
    EXPECT_TRUE(d.app->rescanning());
}

TEST(Rescans, TheCorpusRefreshesOncePerPaletteOpening)
{
    Home home;
    TempDir vault;
    (void)vault.write("a.md", "apples on disk\n");
    (void)vault.write("b.md", "bananas\n");
    Driven d;
    d.app->switch_vault(vault.path());
    d.run_jobs();
    d.heard.clear();

    EXPECT_FALSE(d.app->refresh_corpus(std::nullopt)) << "closed and not asked for: nothing";
    EXPECT_FALSE(d.app->refresh_corpus("plain words")) << "not a text search";
    EXPECT_TRUE(d.jobs.empty());
    EXPECT_FALSE(d.app->refresh_corpus("/x"));
    EXPECT_EQ(d.jobs.size(), 1u);
    d.run_jobs();
    EXPECT_TRUE(d.app->refresh_corpus("/xy")) << "the answer kept by the palette is out of date";
    EXPECT_FALSE(d.app->refresh_corpus("/xyz"));
    EXPECT_TRUE(d.jobs.empty()) << "typing more doesn't refresh again";
    EXPECT_EQ(d.app->corpus().docs().size(), 2u);

    // Closed and opened again: one more refresh.
    (void)d.app->refresh_corpus(std::nullopt);
    (void)d.app->refresh_corpus("/x");
    EXPECT_EQ(d.jobs.size(), 1u);
    d.run_jobs();
    (void)d.app->refresh_corpus("/x");

    // The kept sieves are read by the first refresh of the run only.
    TempDir second;
    (void)second.write("c.md", "cherries\n");
    d.app->switch_vault(second.path());
    d.run_jobs();
    (void)d.app->refresh_corpus(std::nullopt);
    (void)d.app->refresh_corpus("/c");
    d.run_jobs();
    (void)d.app->refresh_corpus("/c");
    EXPECT_EQ(d.count("corpus refresh with kept sieves"), 1u);
    EXPECT_EQ(d.count("corpus refresh"), 2u);
    EXPECT_EQ(d.app->corpus().docs().size(), 1u);

    // A worker that never started: no receiver, tried again later.
    d.refuse = true;
    (void)d.app->refresh_corpus(std::nullopt);
    (void)d.app->refresh_corpus("/d");
    EXPECT_FALSE(d.app->refreshing());
    d.refuse = false;
    (void)d.app->refresh_corpus("/d");
    EXPECT_TRUE(d.app->refreshing());
}

TEST(Rescans, RefusedNamesAreToldOncePerChange)
{
    Driven d;
    auto notices = [&] {
        std::vector<std::string> out;
        for (auto const& line : d.heard)
            if (line.starts_with("notice "))
                out.push_back(line);
        d.heard.clear();
        return out;
    };
    std::string const tail = ": a name with a colon or a backslash in it can't be used in a vault. Rename them to see "
                             "them here.";
    std::vector<fs::path> const two { "/v/a:b.md", "/v/sub/c\\d.md" };
    std::vector<fs::path> const four { "/v/1:.md", "/v/2:.md", "/v/3:.md", "/v/4:.md" };
    struct Case {
        std::string name;
        std::vector<fs::path> refused;
        std::vector<std::string> said;
    };
    Case const cases[] = {
        { "two names", two, { "notice Some files aren't shown: a:b.md, c\\d.md" + tail } },
        { "the same list again", two, {} },
        { "none", {}, {} },
        { "four names", four, { "notice Some files aren't shown: 1:.md, 2:.md, 3:.md, and 1 more" + tail } },
        { "four again", four, {} },
        { "a root without a last part", { "/" }, { "notice Some files aren't shown: /" + tail } },
        // A walk leaves a folder too deep aside too: its name is fine.
        { "a folder too deep", { "/v/d/d/deepest" },
            { "notice Some files aren't shown: deepest: folders more than 256 deep in the vault aren't read. Move "
              "them up to see them here." } },
        { "both", { "/v/a:b.md", "/v/d/d/deepest" },
            { "notice Some files aren't shown: a:b.md" + tail
                + " deepest: folders more than 256 deep in the vault aren't read. Move them up to see them here." } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        d.app->vault_walked(c.refused);
        EXPECT_EQ(notices(), c.said);
    }
    EXPECT_EQ(app::refused_text({ "/v/bad\xff:.md" }).substr(0, 10), "bad\xef\xbf\xbd:.md");
}

// Puts a file into the vault trash as if deleted at `secs`.
void deleted(wendle_fs::Fs& fs, std::string const& name, uint64_t secs)
{
    auto path = *wendle_fs::VPath::parse(name);
    ASSERT_TRUE(fs.write(path, "gone " + name));
    ASSERT_TRUE(wendle_core::trash::put(fs, path, secs));
}

std::vector<std::string> trash_names(wendle_fs::Fs const& fs)
{
    std::vector<std::string> out;
    for (auto const& entry : wendle_core::trash::list(fs))
        out.push_back(entry.path.text());
    std::ranges::sort(out);
    return out;
}

TEST(TrashCleanUp, OldItemsLeaveAfterThirtyDays)
{
    TempDir vault;
    Driven d;
    d.app->switch_vault(vault.path());
    d.run_jobs();
    auto& fs = *d.app->storage();
    uint64_t const now = d.unix_now;
    deleted(fs, "exact.md", now - 2'592'000);
    deleted(fs, "older.md", now - 2'592'001);
    deleted(fs, "future.md", now + 3600);
    deleted(fs, "recent.md", now - 10);
    // Versions of two of them: the history goes with the item, and only then.
    auto const history = wendle_core::history::History::new_in(d.app->storage(), d.app->device_id());
    for (std::string_view note : { "older.md", "exact.md" })
        ASSERT_TRUE(history.record(note, "a version", now - 3'000'000, wendle_core::history::Force::Yes));
    d.heard.clear();

    d.trash_fails = "boom";
    d.app->clean_trash(now);
    EXPECT_EQ(trash_names(fs), (std::vector<std::string> { "exact.md", "future.md", "older.md", "recent.md" }));
    EXPECT_EQ(d.heard,
        std::vector<std::string> {
            "warn Couldn't let go of older.md from Recently deleted: Error during a `trash` operation: boom" });
    EXPECT_TRUE(history.exists("older.md"));

    d.trash_fails.reset();
    d.heard.clear();
    d.app->clean_trash(now);
    EXPECT_EQ(trash_names(fs), (std::vector<std::string> { "exact.md", "future.md", "recent.md" }));
    ASSERT_EQ(d.trashed.size(), 1u);
    EXPECT_EQ(d.trashed[0].filename(), "older.md");
    EXPECT_TRUE(d.trashed[0].is_absolute());
    EXPECT_EQ(d.heard, std::vector<std::string> { "let go older.md" });
    EXPECT_FALSE(history.exists("older.md"));
    EXPECT_TRUE(history.exists("exact.md"));
}

TEST(TrashCleanUp, AnEncryptedVaultOnlyForgets)
{
    TempDir dir;
    auto created = wendle_fs::wvault::VaultFs::create(
        dir.path() / "S.wvault", "pw", { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 });
    ASSERT_TRUE(created);
    Driven d;
    d.app->open_vault(dir.path() / "S.wvault", *created);
    d.run_jobs();
    deleted(**created, "old.md", d.unix_now - 3'000'000);
    d.app->clean_trash(d.unix_now);
    EXPECT_TRUE(trash_names(**created).empty());
    EXPECT_TRUE(d.trashed.empty()) << "nothing of it lies on disk";
}

TEST(TrashCleanUp, TheSystemTrashGetsTheCopyAndItsRecord)
{
    Home home;
    TempDir data;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    TempDir vault;
    Driven d;
    app::Clocks real;
    real.unix_now = [] { return uint64_t { 1'700'000'000 }; };
    real.spawn = [](std::function<void()>) { return true; };
    d.app->set_clocks(real);
    d.app->switch_vault(vault.path());
    deleted(*d.app->storage(), "Old note.md", 1'700'000'000 - 3'000'000);
    d.app->clean_trash(1'700'000'000);
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(trash_names(*d.app->storage()).empty());
    fs::path const files = data.path() / "Trash" / "files";
    ASSERT_TRUE(fs::is_regular_file(files / "Old note.md"));
    std::ifstream in(files / "Old note.md");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "gone Old note.md");

    // The file manager's reading of the record.
    fs::path const info = data.path() / "Trash" / "info" / "Old note.md.trashinfo";
    std::string const command = "python3 -c 'import configparser, sys, urllib.parse\n"
                                "c = configparser.ConfigParser(interpolation=None)\n"
                                "c.optionxform = str\n"
                                "c.read(sys.argv[1])\n"
                                "s = c[\"Trash Info\"]\n"
                                "print(urllib.parse.unquote(s[\"Path\"]))\n"
                                "print(len(s[\"DeletionDate\"]))' '"
        + info.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    auto entry_dir = out.substr(0, out.find('\n'));
    EXPECT_TRUE(entry_dir.starts_with((vault.path() / ".wendle").string())) << out;
    EXPECT_TRUE(entry_dir.ends_with("/Old note.md")) << out;
    EXPECT_TRUE(out.ends_with("\n19\n")) << out;
}

} // namespace rescans_tests
