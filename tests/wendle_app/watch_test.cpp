#include "wendle_app/watch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/log.hpp"
#include "wendle_fs/atomic.hpp"

namespace watch_tests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wendle_app::watch::Judge;
using wendle_app::watch::ours;
using wendle_app::watch::Report;
using wendle_app::watch::Watch;

TEST(Watch, OwnFilesAreTheMetadataFolderAndWriteTemporaries)
{
    struct Case {
        char const* path;
        bool own;
    };
    for (auto [path, own] :
        std::initializer_list<Case> {
            { "/v/.wendle/x", true }, { "/v/.wendle", true },
            { "/v/sub/.wendle/x", false }, // only the vault's own folder
            { "/v/.note.md.wendle-tmp", true }, { "/elsewhere/.note.md.wendle-tmp", true }, { "/v/.wendle-tmp", true },
            { "/v/note.md", false }, { "/v/.a.wendle-tm", false }, { "/v/note.md.wendle-tmp", false }, // not from a dot
            { "/vault/.wendle/x", false }, // another folder that starts alike
        })
        EXPECT_EQ(ours(path, "/v"), own) << path;
    // Either root counts when the vault is reached through a link.
    EXPECT_TRUE(ours("/real/vault/.wendle/index", "/real/vault"));
    EXPECT_TRUE(ours("/v/.wendle/x", "/v/"));
}

TEST(Watch, JudgesReports)
{
    Judge folder { "/link/v", fs::path("/real/v"), std::nullopt };
    Judge file { "/e", std::nullopt, "vault.wendle" };
    struct Case {
        Judge const* judge;
        Report report;
        bool counts;
    };
    for (auto const& [judge, report, counts] : std::initializer_list<Case> {
             { &folder, { false, false, { "/link/v/.note.md.wendle-tmp", "/link/v/note.md" } }, true },
             { &folder, { false, false, { "/link/v/.wendle/a", "/link/v/.b.md.wendle-tmp" } }, false },
             { &folder, { false, false, { "/real/v/.wendle/a" } }, false },
             { &folder, { false, false, { "/real/v/a.md" } }, true },
             { &folder, { false, true, { "/link/v/a.md" } }, false },
             { &folder, { false, false, {} }, false },
             { &folder, { true, false, {} }, true },
             { &file, { false, false, { "/e/other.txt" } }, false },
             { &file, { false, false, { "/e/.vault.wendle.wendle-tmp", "/e/vault.wendle" } }, true },
         })
        EXPECT_EQ(judge->counts(report), counts) << (report.paths.empty() ? "" : report.paths.back().string());

    wendle_test::TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    Judge through = Judge::of({ dir / "link", std::nullopt, true });
    ASSERT_TRUE(through.canonical);
    EXPECT_EQ(*through.canonical, fs::canonical(dir / "real"));
    EXPECT_FALSE(through.counts({ false, false, { *through.canonical / ".wendle" / "x" } }));
    EXPECT_FALSE(Judge::of({ dir / "real", std::nullopt, true }).canonical);
}

// Counts the wake-ups a watch asks of the window.
struct Window {
    std::shared_ptr<gui::RepaintSignal> repaint = std::make_shared<gui::RepaintSignal>();
    std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
    Window()
    {
        repaint->set_waker([w = wakes] { ++*w; });
    }
};

bool changes_within(Watch& watch, std::chrono::milliseconds limit)
{
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (watch.take())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// A change the test made is waited for until it comes: a loaded machine can
// hold the watch's thread back for seconds.
bool changes_come(Watch& watch)
{
    return wendle_test::eventually([&] { return static_cast<bool>(watch.take()); });
}

bool set_up(Watch const& watch)
{
    return wendle_test::eventually([&] { return watch.set_up(); });
}

void append(fs::path const& path, std::string_view text)
{
    std::ofstream(path, std::ios::app) << text;
}

TEST(Watch, SeesOutsideWritesAndNotItsOwn)
{
    wendle_test::TempDir vault;
    vault.write("note.md", "a");
    vault.write(".wendle/index", "x");
    vault.write("deep/er/old.md", "x");
    Window window;
    auto watch = Watch::on({ vault.path(), std::nullopt, true }, window.repaint);
    ASSERT_TRUE(watch);
    ASSERT_TRUE(set_up(*watch));

    // Only the metadata folder and a temporary left behind: nothing counts.
    append(vault / ".wendle/index", "y");
    vault.write(".wendle/history/1", "h");
    append(vault / ".stray.md.wendle-tmp", "t");
    EXPECT_FALSE(changes_within(*watch, 300ms));

    ASSERT_TRUE(wendle_fs::atomic::write(vault / "note.md", "b"));
    EXPECT_TRUE(changes_come(*watch)) << "an atomic write of a note";
    std::this_thread::sleep_for(100ms);
    (void)watch->take(); // the rest of that write's events

    append(vault / "deep/er/old.md", "y");
    EXPECT_TRUE(changes_come(*watch)) << "a folder found when the watch began";

    fs::create_directories(vault / "fresh");
    EXPECT_TRUE(changes_come(*watch)) << "a new folder";
    // The flag is set after the new folder's own watch.
    vault.write("fresh/new.md", "n");
    EXPECT_TRUE(changes_come(*watch)) << "a file in a new folder";
}

// The folders below the top are found on the reader's thread, so a folder
// can be made while that walk goes on: it is seen either way, and so is a
// note written into it. A link to a folder is not followed.
TEST(Watch, FoldersMadeWhileTheWalkGoesOnAreWatched)
{
    wendle_test::TempDir vault;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 25; ++j)
            fs::create_directories(vault / ("f" + std::to_string(i)) / ("g" + std::to_string(j)));
    wendle_test::TempDir outside;
    fs::create_directory_symlink(outside.path(), vault / "link");
    Window window;
    auto watch = Watch::on({ vault.path(), std::nullopt, true }, window.repaint);
    ASSERT_TRUE(watch);
    fs::create_directories(vault / "f39" / "g24" / "late" / "later");
    fs::create_directories(vault / "f0" / "early");
    ASSERT_TRUE(set_up(*watch));
    EXPECT_FALSE(watch->blind());
    (void)changes_within(*watch, 200ms); // the folders' own events
    (void)watch->take();

    for (fs::path const& folder : { vault / "f39" / "g24" / "late" / "later", vault / "f0" / "early" }) {
        vault.write(fs::relative(folder / "n.md", vault.path()).string(), "x");
        EXPECT_TRUE(changes_come(*watch)) << folder;
        std::this_thread::sleep_for(50ms);
        (void)watch->take();
    }
    vault.write("f20/g10/n.md", "x");
    EXPECT_TRUE(changes_come(*watch)) << "a folder the walk found";
    std::this_thread::sleep_for(50ms);
    (void)watch->take();
    std::ofstream(outside / "beyond.md") << "x";
    EXPECT_FALSE(changes_within(*watch, 300ms)) << "behind a link";
}

TEST(Watch, ManyWritesBeforeAFrameWakeTheWindowOnce)
{
    wendle_test::TempDir vault;
    Window window;
    auto watch = Watch::on({ vault.path(), std::nullopt, true }, window.repaint);
    ASSERT_TRUE(watch);
    for (int i = 0; i < 10; ++i)
        vault.write("n" + std::to_string(i) + ".md", "x");
    for (auto until = std::chrono::steady_clock::now() + 5s;
         *window.wakes == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(*window.wakes, 1);
    EXPECT_TRUE(watch->take());
    EXPECT_FALSE(watch->take());
}

TEST(Watch, AnEncryptedVaultCountsOnlyItsFile)
{
    wendle_test::TempDir dir;
    dir.write("vault.wendle", "v1");
    Window window;
    auto watch = Watch::on({ dir.path(), "vault.wendle", false }, window.repaint);
    ASSERT_TRUE(watch);
    dir.write("beside.txt", "x");
    EXPECT_FALSE(changes_within(*watch, 300ms));
    ASSERT_TRUE(wendle_fs::atomic::write(dir / "vault.wendle", "v2")); // replaced by a rename
    EXPECT_TRUE(changes_come(*watch));
}

TEST(Watch, AMissingFolderCannotBeWatchedAndDroppingStopsTheReader)
{
    wendle_test::TempDir dir;
    Window window;
    EXPECT_FALSE(Watch::on({ dir / "missing", std::nullopt, true }, window.repaint));

    std::vector<wendle_app::log::Line> lines;
    wendle_app::log::Capture capture([&lines](wendle_app::log::Line const& line) { lines.push_back(line); });
    auto watch = Watch::on({ dir.path(), std::nullopt, true }, window.repaint);
    ASSERT_TRUE(watch);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Watching the vault");
    EXPECT_EQ(lines[0].fields[1].value, "true");
    watch.reset(); // joins the reader; a hang here fails by timeout
    dir.write("after.md", "x");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(*window.wakes, 0);
}

} // namespace watch_tests
