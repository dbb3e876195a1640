// The seven file operations of the application: which paths go to the
// vault's storage and which to the disk, waiting for queued background
// writes, stamps as the system tells them, links, and making folders.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <sys/stat.h>

#include "counting_fs.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/later.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/fs.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

namespace vault_files_tests {

using wendle_app::app::WendleApp;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wendle_fs::VPath;

// A vault folder and a folder beside it, both on the real disk, with storage that counts the calls
// made to it. A test can thus tell which side did the work while the files can still be checked
// directly.
struct Vault {
    // Declared first because root and outside are built from it, and members are initialised in
    // the order they are declared.
    wendle_test::TempDir dir;
    fs::path root = dir / "vault";
    fs::path outside = dir / "elsewhere";
    std::shared_ptr<wendle_test::Counting> counting;
    // The same object as counting, held as the general type that the file operations take.
    std::shared_ptr<wendle_fs::Fs> storage;

    Vault()
    {
        fs::create_directories(root);
        fs::create_directories(outside);
        counting = std::make_shared<wendle_test::Counting>(root);
        storage = counting;
    }
};

TEST(VaultFiles, PathsGoToTheStorageOrTheDisk)
{
    Vault v;
    struct Case {
        char const* name;
        fs::path path;
        bool storage;
    };
    // The path with ".." begins with the root's text but leads out of it, so comparing beginnings
    // wouldn't be enough. A part with a colon isn't a vault path, so that file goes to the disk
    // although it lies in the vault's folder.
    Case const cases[] = {
        { "inside", v.root / "Plan.md", true },
        { "inside a folder", v.root / "a" / "Plan.md", true },
        { "outside", v.outside / "Plan.md", false },
        { "climbing out with ..", v.root / ".." / "elsewhere" / "Climb.md", false },
        { "a part with a colon", v.root / "a:b.md", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // One count spans all six operations below. For a disk path it must not move at all, so
        // none of the six may have reached the storage.
        int const before = v.counting->calls();
        ASSERT_TRUE(WendleApp::create_in_vault(v.storage, c.path, "one"));
        ASSERT_TRUE(WendleApp::write_in_vault(v.storage, c.path, "two"));
        EXPECT_EQ(WendleApp::read_in_vault(v.storage, c.path).value_or(""), "two");
        EXPECT_TRUE(WendleApp::stamp_in_vault(v.storage, c.path));
        EXPECT_TRUE(WendleApp::taken_in_vault(v.storage, c.path));
        // The new name stays in the same folder, so both ends of the move are on the same side:
        // "Plan.md" becomes "moved Plan.md".
        fs::path const moved = c.path.parent_path() / ("moved " + c.path.filename().string());
        ASSERT_TRUE(WendleApp::rename_in_vault(v.storage, c.path, moved));
        EXPECT_EQ((v.counting->calls() > before), c.storage);
        // Whoever did it, the file is on the disk where the path says.
        std::error_code error;
        // With an error_code these calls report a problem through their result instead of
        // throwing.
        EXPECT_TRUE(fs::is_regular_file(moved, error));
        EXPECT_FALSE(fs::exists(c.path, error));
    }

    // The root itself is no vault path: the disk answers.
    int const before = v.counting->calls();
    EXPECT_TRUE(WendleApp::taken_in_vault(v.storage, v.root));
    EXPECT_TRUE(WendleApp::make_dirs_in_vault(v.storage, v.root));
    EXPECT_EQ(v.counting->calls(), before);

    // Between the vault and elsewhere a move is a rename on the disk.
    fs::path const inside = v.root / "In.md";
    ASSERT_TRUE(WendleApp::write_in_vault(v.storage, inside, "x"));
    // Counted after the write, which does use the storage, so only the move is measured.
    int const at_move = v.counting->calls();
    ASSERT_TRUE(WendleApp::rename_in_vault(v.storage, inside, v.outside / "Out.md"));
    EXPECT_EQ(v.counting->calls(), at_move);
    EXPECT_TRUE(fs::exists(v.outside / "Out.md"));
}

TEST(VaultFiles, ReadsRefuseTextThatIsNotUtf8)
{
    Vault v;
    // The same refusal is expected from the storage and from the disk.
    for (fs::path const& path : { v.root / "Bad.md", v.outside / "Bad.md" }) {
        // The bytes ff and fe can't occur in UTF-8. They are written by a plain stream, past the
        // operations under test.
        std::ofstream(path, std::ios::binary) << "ok \xff\xfe";
        auto read = WendleApp::read_in_vault(v.storage, path);
        ASSERT_FALSE(read) << path;
        EXPECT_EQ(read.error().kind(), wendle_shared::ErrorKind::InvalidData);
        EXPECT_EQ(read.error().message(), "not UTF-8 text");
    }
    // A missing file has its own kind of error, so a caller can tell it from a file with
    // unreadable text.
    auto missing = WendleApp::read_in_vault(v.storage, v.root / "Missing.md");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), wendle_shared::ErrorKind::NotFound);
}

TEST(VaultFiles, ReadsAndWritesComeAfterQueuedWrites)
{
    Vault v;
    fs::path const path = v.root / "Queued.md";
    ASSERT_TRUE(WendleApp::write_in_vault(v.storage, path, "old"));

    for (bool writing : { false, true }) {
        SCOPED_TRACE(writing ? "write" : "read");
        // Holds the queued write back until it is released, so the file still says "old" when the
        // read below begins.
        std::promise<void> latch;
        // Shared, so that the queued job can keep its own copy of the future.
        std::shared_future<void> opened = latch.get_future().share();
        wendle_core::later::write(path, [opened, path] {
            opened.wait();
            std::ofstream(path, std::ios::binary) << "queued";
        });
        // The call below blocks this thread until the queued write is done, so another thread has
        // to release it. The 100 ms give that call time to start first.
        std::thread opener([&] {
            std::this_thread::sleep_for(100ms);
            latch.set_value();
        });
        if (writing) {
            ASSERT_TRUE(WendleApp::write_in_vault(v.storage, path, "mine"));
            EXPECT_EQ(v.dir.read("vault/Queued.md"), "mine") << "the queued write landed first";
        } else {
            // A read that didn't wait would find "old" here.
            EXPECT_EQ(WendleApp::read_in_vault(v.storage, path).value_or(""), "queued");
        }
        // The thread uses the latch by reference, so it must end before the latch does. Destroying
        // a thread that hasn't been joined would end the program.
        opener.join();
    }

    // On the writer's own thread nothing waits for itself.
    std::promise<std::string> inner;
    // The job reads the very path it is queued for. Waiting for that path's queue here would be
    // waiting for itself, which never ends.
    wendle_core::later::write(
        path, [&, storage = v.storage] { inner.set_value(WendleApp::read_in_vault(storage, path).value_or("")); });
    auto answer = inner.get_future();
    // The limit turns such a deadlock into a failed check. An answer given before get_future was
    // called isn't lost, as the promise keeps it.
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get(), "mine");
}

std::string stat_of(fs::path const& path)
{
    std::string const command = "stat -L -c '%.9Y %s' '" + path.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char buffer[128] = {};
    std::string out;
    // fgets returns at most 127 characters at a time, so the pieces are joined until the output
    // ends.
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    ::pclose(pipe);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Writes a stamp in the form stat_of gives. The time is in nanoseconds, so 1500000007 is split
// into 1 and 500000007. The rest is padded to nine digits, since 5 nanoseconds must read
// .000000005 and not .5.
std::string shown(wendle_fs::atomic::Stamp const& stamp)
{
    return fmt::format("{}.{:09} {}", stamp.modified / 1000000000u, stamp.modified % 1000000000u, stamp.size);
}

TEST(VaultFiles, StampsAndLinks)
{
    Vault v;
    fs::path const note = v.root / "Stamped.md";
    ASSERT_TRUE(WendleApp::write_in_vault(v.storage, note, "twelve bytes"));
    fs::path const away = v.outside / "Away.md";
    ASSERT_TRUE(WendleApp::write_in_vault(v.storage, away, "x"));
    // One path is answered by the storage and the other by the disk, and both must agree with the
    // system to the nanosecond.
    for (fs::path const& path : { note, away }) {
        auto stamp = WendleApp::stamp_in_vault(v.storage, path);
        ASSERT_TRUE(stamp) << path;
        EXPECT_EQ(shown(*stamp), stat_of(path));
        EXPECT_EQ(WendleApp::stamp_in_vault(v.storage, path), stamp) << "an unchanged file keeps its stamp";
    }
    // The same file asked as a vault file and as a disk file.
    EXPECT_EQ(WendleApp::stamp_in_vault(v.storage, note), WendleApp::stamp_in_vault(nullptr, note));

    EXPECT_FALSE(WendleApp::stamp_in_vault(v.storage, v.root / "Missing.md"));
    EXPECT_FALSE(WendleApp::stamp_in_vault(v.storage, v.outside / "Missing.md"));

    // Stamps follow links; the existence test doesn't.
    fs::create_symlink(v.outside / "Nowhere.md", v.outside / "Dangling.md");
    EXPECT_TRUE(WendleApp::taken_in_vault(v.storage, v.outside / "Dangling.md"));
    EXPECT_FALSE(WendleApp::stamp_in_vault(v.storage, v.outside / "Dangling.md"));
    fs::create_symlink(away, v.outside / "Pointing.md");
    // The stamp is the target's, in time and in size. A link's own size would be the length of the
    // path it holds.
    EXPECT_EQ(
        WendleApp::stamp_in_vault(v.storage, v.outside / "Pointing.md"), WendleApp::stamp_in_vault(v.storage, away));
    EXPECT_FALSE(WendleApp::taken_in_vault(v.storage, v.outside / "Nothing.md"));
}

TEST(VaultFiles, CreatingMakesTheFolderFirst)
{
    Vault v;
    // The folder's mode depends on the process's umask, so it is fixed for this one call and then
    // put back, because it applies to the whole process.
    mode_t const kept = ::umask(022);
    fs::path const deep = v.outside / "new" / "deeper" / "Note.md";
    ASSERT_TRUE(WendleApp::create_in_vault(v.storage, deep, "text"));
    ::umask(kept);
    EXPECT_EQ(v.dir.read("elsewhere/new/deeper/Note.md"), "text");
    struct stat facts { };
    ASSERT_EQ(::stat((v.outside / "new" / "deeper").c_str(), &facts), 0);
    // The mask drops the file type bits. A folder made with 0777 under umask 022 comes out as
    // 0755.
    EXPECT_EQ(facts.st_mode & 07777, 0755u);

    ASSERT_TRUE(WendleApp::create_in_vault(v.storage, v.root / "made" / "Inside.md", "in"));
    EXPECT_EQ(v.dir.read("vault/made/Inside.md"), "in");

    // A file where the folder should be: the folder's error, nothing written.
    for (fs::path const& folder : { v.outside / "blocker", v.root / "blocker" }) {
        std::ofstream(folder) << "kept";
        // The parent is a regular file, so making the folder fails before the note is written,
        // both inside the vault and outside it.
        auto made = WendleApp::create_in_vault(v.storage, folder / "x.md", "lost");
        EXPECT_FALSE(made) << folder;
        EXPECT_FALSE(fs::exists(folder / "x.md"));
        std::ifstream in(folder);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "kept");
    }
    // The blocker from the loop is still there, so no folder can be made under it.
    EXPECT_FALSE(WendleApp::make_dirs_in_vault(v.storage, v.outside / "blocker" / "sub"));
    // A folder that already exists counts as made.
    EXPECT_TRUE(WendleApp::make_dirs_in_vault(v.storage, v.outside / "new"));
}

TEST(VaultFiles, AVaultWithoutAFolderKeepsEverythingInItsStorage)
{
    // An encrypted vault's root is its file: a note at its top has the root
    // as its folder, which must not be made on the disk.
    wendle_test::TempDir dir;
    fs::path const file = dir.write("Secret.wvault", "sealed bytes");
    // Storage kept in memory whose root is the path of the vault's file, so paths below that file
    // are vault paths although the disk has no such folder.
    auto memory = std::shared_ptr<wendle_fs::Fs>(wendle_fs::mem::MemFs::holding(file, {}));
    ASSERT_TRUE(WendleApp::create_in_vault(memory, file / "Top.md", "hidden"));
    // The folders a and b are made inside the storage along with the note.
    ASSERT_TRUE(WendleApp::create_in_vault(memory, file / "a" / "b" / "Deep.md", "deeper"));
    EXPECT_EQ(WendleApp::read_in_vault(memory, file / "Top.md").value_or(""), "hidden");
    EXPECT_EQ(WendleApp::read_in_vault(memory, file / "a" / "b" / "Deep.md").value_or(""), "deeper");
    EXPECT_TRUE(WendleApp::stamp_in_vault(memory, file / "Top.md"));
    // Asking for the root itself succeeds without a folder being made over the file, as the two
    // checks below confirm.
    EXPECT_TRUE(WendleApp::make_dirs_in_vault(memory, file));
    EXPECT_EQ(dir.read("Secret.wvault"), "sealed bytes");
    EXPECT_TRUE(fs::is_regular_file(file));

    // Moving into or out of it through the disk is refused in our words.
    auto moved = WendleApp::rename_in_vault(memory, file / "Top.md", dir / "Out.md");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), "Files can't be moved into or out of a vault kept in one file.");
    // The refused move leaves the note where it was.
    EXPECT_EQ(WendleApp::read_in_vault(memory, file / "Top.md").value_or(""), "hidden");
}

} // namespace vault_files_tests
