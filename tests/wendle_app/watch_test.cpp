#include "wendle_app/watch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/log.hpp"
#include "wendle_fs/atomic.hpp"

namespace watch_tests {

namespace fs = std::filesystem;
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

// Every event the reader took, in order, with whether it counted. What did
// not count is proved by a mark: the notifier keeps one queue in order, so
// once the reader took a write the test made after the others, it judged
// them all.
class Heard {
public:
    Watch::Observer observer()
    {
        return [this](fs::path const& path, bool counted) {
            std::lock_guard const lock(m_mutex);
            m_events.push_back({ path, counted });
        };
    }

    /// Replaces `name` in `folder` atomically (a rename, so the last event
    /// it makes is the one of its own name) and waits until the reader took
    /// it. The number of counted events before it, since the last mark.
    std::size_t counted_before_mark(fs::path const& folder, std::string const& name = "")
    {
        std::string const file = name.empty() ? "mark-" + std::to_string(m_marks++) + ".md" : name;
        fs::path const path = folder / file;
        if (name.empty()) {
            std::lock_guard const lock(m_mutex);
            m_marked.insert(path);
        }
        EXPECT_TRUE(wendle_fs::atomic::write(path, "m"));
        std::size_t at = 0;
        bool const heard = wendle_test::eventually([&] {
            std::lock_guard const lock(m_mutex);
            for (std::size_t i = m_from; i < m_events.size(); ++i)
                if (m_events[i].path == path && m_events[i].counted) {
                    at = i;
                    return true;
                }
            return false;
        });
        EXPECT_TRUE(heard) << "the reader never took " << path;
        std::lock_guard const lock(m_mutex);
        std::size_t counted = 0;
        // A mark's own write may go on past its rename (its stamp): those
        // events are the marks', never the test's.
        for (std::size_t i = m_from; i < at; ++i)
            counted += m_events[i].counted && !m_marked.contains(m_events[i].path);
        m_from = at + 1;
        return counted;
    }

    /// Whether `path` was taken and didn't count, before the last mark.
    bool taken_uncounted(fs::path const& path)
    {
        std::lock_guard const lock(m_mutex);
        return std::ranges::any_of(m_events, [&](Event const& e) { return e.path == path && !e.counted; });
    }

    /// Everything before a mark judged, and the flag the mark raised taken.
    void settle(Watch& watch, fs::path const& folder)
    {
        (void)counted_before_mark(folder);
        (void)watch.take();
    }

private:
    struct Event {
        fs::path path;
        bool counted;
    };
    std::mutex m_mutex;
    std::vector<Event> m_events;
    std::set<fs::path> m_marked;
    std::size_t m_from = 0;
    int m_marks = 0;
};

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

// The reader threads of watches alive in this process.
int watch_threads()
{
    int count = 0;
    for (auto const& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        count += name == "wendle-watch";
    }
    return count;
}

TEST(Watch, SeesOutsideWritesAndNotItsOwn)
{
    wendle_test::TempDir vault;
    vault.write("note.md", "a");
    vault.write(".wendle/index", "x");
    vault.write("deep/er/old.md", "x");
    Window window;
    Heard heard;
    auto watch = Watch::on({ vault.path(), std::nullopt, true }, window.repaint, heard.observer());
    ASSERT_TRUE(watch);
    ASSERT_TRUE(set_up(*watch));

    // Only the metadata folder and a temporary left behind: nothing counts.
    append(vault / ".wendle/index", "y");
    vault.write(".wendle/history/1", "h");
    append(vault / ".stray.md.wendle-tmp", "t");
    EXPECT_EQ(heard.counted_before_mark(vault.path()), 0u);
    EXPECT_TRUE(heard.taken_uncounted(vault / ".stray.md.wendle-tmp")) << "the temporary was seen, and left out";
    (void)watch->take();

    ASSERT_TRUE(wendle_fs::atomic::write(vault / "note.md", "b"));
    EXPECT_TRUE(changes_come(*watch)) << "an atomic write of a note";
    heard.settle(*watch, vault.path()); // the rest of that write's events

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
    Heard heard;
    auto watch = Watch::on({ vault.path(), std::nullopt, true }, window.repaint, heard.observer());
    ASSERT_TRUE(watch);
    fs::create_directories(vault / "f39" / "g24" / "late" / "later");
    fs::create_directories(vault / "f0" / "early");
    ASSERT_TRUE(set_up(*watch));
    EXPECT_FALSE(watch->blind());
    heard.settle(*watch, vault.path()); // the folders' own events

    for (fs::path const& folder : { vault / "f39" / "g24" / "late" / "later", vault / "f0" / "early" }) {
        vault.write(fs::relative(folder / "n.md", vault.path()).string(), "x");
        EXPECT_TRUE(changes_come(*watch)) << folder;
        heard.settle(*watch, vault.path());
    }
    vault.write("f20/g10/n.md", "x");
    EXPECT_TRUE(changes_come(*watch)) << "a folder the walk found";
    heard.settle(*watch, vault.path());
    std::ofstream(outside / "beyond.md") << "x";
    EXPECT_EQ(heard.counted_before_mark(vault.path()), 0u) << "behind a link";
}

TEST(Watch, ManyWritesBeforeAFrameWakeTheWindowOnce)
{
    wendle_test::TempDir vault;
    Window window;
    Heard heard;
    auto watch = Watch::on({ vault.path(), std::nullopt, true }, window.repaint, heard.observer());
    ASSERT_TRUE(watch);
    for (int i = 0; i < 10; ++i)
        vault.write("n" + std::to_string(i) + ".md", "x");
    EXPECT_GE(heard.counted_before_mark(vault.path()), 10u) << "each write counted";
    EXPECT_EQ(*window.wakes, 1);
    EXPECT_TRUE(watch->take());
    EXPECT_FALSE(watch->take());
}

TEST(Watch, AnEncryptedVaultCountsOnlyItsFile)
{
    wendle_test::TempDir dir;
    dir.write("vault.wendle", "v1");
    Window window;
    Heard heard;
    auto watch = Watch::on({ dir.path(), "vault.wendle", false }, window.repaint, heard.observer());
    ASSERT_TRUE(watch);
    dir.write("beside.txt", "x");
    // The vault's own file, replaced by a rename, is the mark.
    EXPECT_EQ(heard.counted_before_mark(dir.path(), "vault.wendle"), 0u);
    EXPECT_TRUE(heard.taken_uncounted(dir / "beside.txt"));
    EXPECT_TRUE(watch->take());
}

TEST(Watch, AMissingFolderCannotBeWatchedAndDroppingStopsTheReader)
{
    wendle_test::TempDir dir;
    Window window;
    EXPECT_FALSE(Watch::on({ dir / "missing", std::nullopt, true }, window.repaint));

    std::vector<wendle_app::log::Line> lines;
    wendle_app::log::Capture capture([&lines](wendle_app::log::Line const& line) { lines.push_back(line); });
    int const before = watch_threads();
    auto watch = Watch::on({ dir.path(), std::nullopt, true }, window.repaint);
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch_threads(), before + 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Watching the vault");
    EXPECT_EQ(lines[0].fields[1].value, "true");
    watch.reset(); // joins the reader; a hang here fails by timeout
    EXPECT_EQ(watch_threads(), before) << "the reader is gone, so nothing it could see wakes the window";
    dir.write("after.md", "x");
    EXPECT_EQ(*window.wakes, 0);
}

} // namespace watch_tests
