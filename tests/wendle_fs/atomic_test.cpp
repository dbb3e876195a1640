/*
 * Exercises the file-replacing calls, path preparation, modification stamps and file identity
 * checks against real temporary folders. Each test builds its own TempDir, acts through the atomic
 * functions, then looks at the result with plain system calls, so contents, modes and links are
 * checked independently of the code under test. mode_of and names_in serve those looks, the second
 * mainly to show that no temporary file stays behind. The Stamper tests hold it to the answers of
 * the plain stamp function and pin down what closing it between looks changes.
 */
#include "wendle_fs/atomic.hpp"

#include "support/plain_user.hpp"
#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace atomic_tests {

using namespace wendle_fs;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::FailedWithKind;
using wendle_test::IsOk;
namespace fs = std::filesystem;

// The mask 07777 drops the file type bits and keeps the permission, set-id and sticky bits. stat
// follows links, so a link reports the mode of its target.
unsigned mode_of(fs::path const& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Gives bare names of the direct entries, hidden ones included, so a leftover dot file shows up.
// They are sorted because a directory iterator promises no order, and the tests compare whole
// lists.
std::vector<std::string> names_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

/// Sets the process's file-creation mask for the life of the value.
class Umask {
public:
    // umask can't be read without being set, so the old mask is taken from the call that installs
    // the new one. The mask belongs to the whole process, so no other thread should be making
    // files meanwhile.
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST(AtomicReplace, NewFilesFollowTheUmaskAndExistingOnesKeepTheirMode)
{
    wendle_test::TempDir dir;
    {
        // A new file asked for with 0666 loses the bits in 027, which leaves the 0640 expected
        // below. The inner block restores the old mask before kept.md is made.
        Umask mask(027);
        ASSERT_THAT(atomic::replace(dir / "new.md", "fresh"), IsOk());
    }
    EXPECT_EQ(mode_of(dir / "new.md"), 0640u);
    EXPECT_EQ(dir.read("new.md"), "fresh");

    dir.write("kept.md", "old");
    ::chmod((dir / "kept.md").c_str(), 0604);
    // 0604 isn't what a usual mask gives a new file: 022 would give 0644. Finding it afterwards
    // shows the mode was carried over from the old file.
    ASSERT_THAT(atomic::replace(dir / "kept.md", "new"), IsOk());
    EXPECT_EQ(mode_of(dir / "kept.md"), 0604u);
    EXPECT_EQ(dir.read("kept.md"), "new");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string> { "kept.md", "new.md" }));
}

// The rename alone would put new contents in place of a read-only file
// whenever its folder is writable, keeping the file's read-only mode.
TEST(AtomicReplace, AFileThisUserMayNotWriteIsRefusedAndLeftAsItWas)
{
    wendle_test::TempDir dir;
    // The plain user needs write permission on the folder itself, or the replace of open.md below
    // would fail for the wrong reason.
    wendle_test::open_to_everyone(dir.path());
    dir.write("shut.md", "kept");
    dir.write("open.md", "old");
    dir.write("closed/inside.md", "inside");
    ASSERT_EQ(::chmod((dir / "shut.md").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "open.md").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir / "closed/inside.md").c_str(), 0666), 0);
    // Mode 0555 still lets the folder be listed and searched, so inside.md can be reached and
    // read, but no entry can be added or renamed. The file inside has to be written before this.
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0555), 0);

    bool const passed = wendle_test::as_plain_user([&] {
        EXPECT_FALSE(atomic::may_replace(dir / "shut.md"));
        EXPECT_THAT(atomic::replace(dir / "shut.md", "edited"), FailedWithKind(ErrorKind::PermissionDenied));
        EXPECT_THAT(atomic::write(dir / "shut.md", "edited"), FailedWithKind(ErrorKind::PermissionDenied));
        EXPECT_EQ(dir.read("shut.md"), "kept");
        EXPECT_EQ(mode_of(dir / "shut.md"), 0444u);

        // A writable file in a folder it may not write can't be replaced
        // either: the temporary file has nowhere to go.
        EXPECT_FALSE(atomic::may_replace(dir / "closed/inside.md"));
        EXPECT_THAT(atomic::replace(dir / "closed/inside.md", "edited"), FailedWithKind(ErrorKind::PermissionDenied));
        EXPECT_EQ(dir.read("closed/inside.md"), "inside");

        EXPECT_TRUE(atomic::may_replace(dir / "open.md"));
        // This only asks and makes nothing, which is why new.md is absent from the listing after
        // the block.
        EXPECT_TRUE(atomic::may_replace(dir / "new.md")) << "a file yet to be made";
        EXPECT_THAT(atomic::replace(dir / "open.md", "new"), IsOk());
        EXPECT_EQ(dir.read("open.md"), "new");
    });
    EXPECT_TRUE(passed) << "what the plain user saw is above";
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string> { "closed", "open.md", "shut.md" }));

    // The superuser may write anything, and keeps doing so.
    if (::geteuid() == 0) {
        // Permission bits don't hold the superuser back, so the refusals above can only be seen as
        // a plain user. The replaced file still keeps its 0444 mode.
        EXPECT_TRUE(atomic::may_replace(dir / "shut.md"));
        EXPECT_THAT(atomic::replace(dir / "shut.md", "by root"), IsOk());
        EXPECT_EQ(dir.read("shut.md"), "by root");
        EXPECT_EQ(mode_of(dir / "shut.md"), 0444u);
    }
}

TEST(AtomicReplace, ALeftoverTemporaryFileDoesNotBlock)
{
    wendle_test::TempDir dir;
    // The temporary name is the target's name with a dot before it and .wendle-tmp after it.
    // Because the name is fixed, a file left there must be taken over, not treated as a conflict.
    dir.write(".note.md.wendle-tmp", "half a write from before a crash");
    ASSERT_THAT(atomic::replace(dir / "note.md", "whole"), IsOk());
    EXPECT_EQ(dir.read("note.md"), "whole");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string> { "note.md" });
}

TEST(AtomicReplace, AFailedRenameLeavesTheTargetAndNoTemporaryFile)
{
    wendle_test::TempDir dir;
    // A file can't be renamed over a folder, so making the target a folder fails the replace at
    // its last step, when the temporary file already exists and has to be cleared away.
    dir.write("target/inside.md", "inside");
    EXPECT_THAT(atomic::replace(dir / "target", "bytes"), testing::Not(IsOk()));
    EXPECT_TRUE(fs::is_directory(dir / "target"));
    EXPECT_EQ(dir.read("target/inside.md"), "inside");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string> { "target" });

    // Replace doesn't make missing parent folders. prepare_inside is the call that does.
    EXPECT_THAT(atomic::replace(dir / "missing-folder/x.md", "bytes"), testing::Not(IsOk()));
}

TEST(AtomicReplace, WriteGoesThroughALinkWhileReplaceReplacesIt)
{
    wendle_test::TempDir dir;
    dir.write("real.md", "old");
    // The link text is relative, so it is resolved from the folder holding the link, not from the
    // working directory.
    fs::create_symlink("real.md", dir / "link.md");

    ASSERT_THAT(atomic::write(dir / "link.md", "through"), IsOk());
    EXPECT_TRUE(fs::is_symlink(dir / "link.md"));
    EXPECT_EQ(dir.read("real.md"), "through");

    // A rename acts on the link's own name, so link.md becomes a plain file, while real.md keeps
    // what the write before put there.
    ASSERT_THAT(atomic::replace(dir / "link.md", "plain"), IsOk());
    EXPECT_FALSE(fs::is_symlink(dir / "link.md"));
    EXPECT_EQ(dir.read("link.md"), "plain");
    EXPECT_EQ(dir.read("real.md"), "through");

    // The folder nowhere doesn't exist, so following the link leads to a place where no file can
    // be made.
    fs::create_symlink("nowhere/deeper.md", dir / "dangling.md");
    EXPECT_THAT(atomic::write(dir / "dangling.md", "x"), testing::Not(IsOk()));
    ASSERT_THAT(atomic::write(dir / "plain-new.md", "x"), IsOk());
    EXPECT_EQ(dir.read("plain-new.md"), "x");
}

TEST(AtomicReplace, ReplacesOfOneTargetTakeTurns)
{
    wendle_test::TempDir dir;
    auto target = dir / "busy.md";
    std::vector<std::string> payloads;
    // Four payloads of 65536 bytes, each a single repeated letter from a to d. A file mixed from
    // two writers, or cut short, would equal none of them.
    for (char c = 'a'; c < 'a' + 4; ++c)
        payloads.emplace_back(64 * 1024, c);
    std::vector<std::thread> writers;
    for (auto const& payload : payloads) {
        // The threads hold references into payloads, so that vector must be complete before the
        // first thread starts and must outlive the joins.
        writers.emplace_back([&target, &payload] {
            for (int i = 0; i < 3; ++i)
                EXPECT_THAT(atomic::replace(target, payload), IsOk());
        });
    }
    for (auto& writer : writers)
        writer.join();
    // Any of the four may come last, so the test asks for one whole payload and not for a
    // particular one.
    std::string final = dir.read("busy.md");
    EXPECT_NE(std::find(payloads.begin(), payloads.end(), final), payloads.end());
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string> { "busy.md" });
}

TEST(AtomicPrepareInside, RefusesPathsThatLeaveTheVaultOrPassThroughLinks)
{
    wendle_test::TempDir dir;
    fs::create_directories(dir / "vault/notes");
    fs::create_directories(dir / "elsewhere");
    // One link stands for a folder on the way and the next for the last part of the path. The
    // second points at a file that doesn't exist and must be refused all the same.
    fs::create_directory_symlink(dir / "elsewhere", dir / "vault/linked");
    fs::create_symlink(dir / "elsewhere/f.md", dir / "vault/notes/link.md");
    auto root = dir / "vault";
    std::string const r = root.native();

    struct Case {
        std::string path;
        std::string message;
    };
    // vault2 begins with the same letters as vault, so comparing the paths as plain text would
    // wrongly accept it. For a link on the way, the message names the link itself, not the whole
    // path asked for.
    Case const cases[] = {
        { dir.path().native() + "/vault2/a.md", dir.path().native() + "/vault2/a.md isn't inside " + r },
        { dir.path().native() + "/elsewhere/a.md", dir.path().native() + "/elsewhere/a.md isn't inside " + r },
        { r + "/new/../../escape/a.md", r + "/new/../../escape/a.md isn't a plain path" },
        { r + "/linked/sub/a.md", r + "/linked is a link" },
        { r + "/notes/link.md", r + "/notes/link.md is a link" },
    };
    for (auto const& c : cases)
        EXPECT_THAT(atomic::prepare_inside(root, c.path), FailedWith(ErrorKind::Other, c.message)) << c.path;
    // Refusals must come before any folder is made: neither sub behind the link nor new in the
    // vault may appear.
    EXPECT_EQ(names_in(dir / "elsewhere"), std::vector<std::string> {});
    EXPECT_EQ(names_in(root), (std::vector<std::string> { "linked", "notes" }));

    // The parent folders are made but the file is left to the caller. A single dot in a path is
    // accepted further down, unlike the double dot above.
    ASSERT_THAT(atomic::prepare_inside(root, root / "new/deeper/a.md"), IsOk());
    EXPECT_TRUE(fs::is_directory(root / "new/deeper"));
    EXPECT_FALSE(fs::exists(root / "new/deeper/a.md"));
    EXPECT_THAT(atomic::prepare_inside(root, root / "notes/./plain.md"), IsOk());
}

TEST(AtomicStamp, NanosecondsAndSize)
{
    wendle_test::TempDir dir;
    dir.write("a.md", "12345");
    // The first entry is the access time, which UTIME_OMIT leaves alone, and the second the
    // modification time. 1700000000 seconds and 123456789 nanoseconds join into
    // 1700000000123456789.
    timespec times[2] = { { 0, UTIME_OMIT }, { 1'700'000'000, 123'456'789 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.md").c_str(), times, 0), 0);
    EXPECT_EQ(atomic::stamp(dir / "a.md"), (atomic::Stamp { 1'700'000'000'123'456'789u, 5 }));
    EXPECT_EQ(atomic::stamp(dir / "missing.md"), std::nullopt);

    dir.write("old.md", "x");
    timespec before_1970[2] = { { 0, UTIME_OMIT }, { -86'400, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "old.md").c_str(), before_1970, 0), 0);
    // A file system may not store a time before 1970, so the time is read back first. The last
    // check means something only if the seconds really are negative.
    struct stat info { };
    ASSERT_EQ(::stat((dir / "old.md").c_str(), &info), 0);
    if (info.st_mtim.tv_sec >= 0)
        WENDLE_CANNOT(TimesBefore1970);
    EXPECT_EQ(atomic::stamp(dir / "old.md"), std::nullopt);
}

TEST(AtomicStamper, AnswersAsStampDoesForEveryKindOfPath)
{
    wendle_test::TempDir dir;
    dir.write("a/one.md", "1");
    dir.write("a/two.md", "22");
    dir.write("b/three.md", "333");
    fs::create_symlink(dir / "b/three.md", dir / "a/link.md");
    fs::create_symlink(dir / "b", dir / "via");
    fs::create_directories(dir / "shut");
    dir.write("shut/in.md", "x");
    std::vector<fs::path> const paths = {
        dir / "a/one.md",
        dir / "b/three.md",
        dir / "a/two.md", // back to a folder already open
        dir / "a/link.md", // a link is followed
        dir / "via/three.md", // so is a linked folder
        dir / "a/missing.md",
        dir / "nowhere/x.md",
        dir / "a/one.md/x", // a file as a folder
        dir / "a/..",
        dir / "a/.",
        dir / "a/",
        fs::path("/"),
        fs::path("relative.md"),
        fs::path(std::string("a\0b.md", 6)),
    };
    atomic::Stamper stamper;
    // Alone, then with the paths inside the folder looked up from it (given
    // with a trailing separator too), then with a folder that isn't there.
    for (fs::path const& below : { fs::path(), dir.path(), dir.path() / "", dir.path() / "gone" }) {
        // The second round runs without a close in between, so it meets folders the first round
        // may have left open.
        for (int round = 0; round < 2; ++round) {
            stamper.below(below);
            for (fs::path const& path : paths)
                EXPECT_EQ(stamper.stamp(path), atomic::stamp(path)) << path << " below " << below;
        }
        stamper.close();
    }
    // Comparing with stamp would also pass if both found nothing, so this asks for a real answer,
    // after a close and with no new call to below.
    EXPECT_TRUE(stamper.stamp(dir / "a/one.md"));

    // A folder it may not search gives what the whole path gives: none.
    if (::geteuid() != 0) {
        fs::permissions(dir / "shut", fs::perms::none);
        // A new stamper has no handle from before the permissions were taken away, so it must look
        // the folder up now. The permissions come back afterwards, as deleting the file inside
        // needs them.
        atomic::Stamper fresh;
        EXPECT_EQ(fresh.stamp(dir / "shut/in.md"), std::nullopt);
        fs::permissions(dir / "shut", fs::perms::owner_all);
    }
}

// A folder moved between two looks is found under its new name once the
// stamper was closed, though the entries of the first look are reused.
TEST(AtomicStamper, AfterCloseALookSeesFoldersAsTheyAreNow)
{
    wendle_test::TempDir dir;
    dir.write("a/one.md", "1");
    dir.write("c/four.md", "4444");
    atomic::Stamper stamper;
    ASSERT_TRUE(stamper.stamp(dir / "a/one.md"));
    ASSERT_TRUE(stamper.stamp(dir / "c/four.md"));
    fs::rename(dir / "a", dir / "b");
    // The handle follows the folder and not its name, so the old path still answers until close.
    EXPECT_TRUE(stamper.stamp(dir / "a/one.md")) << "still open: found through the old handle";
    stamper.close();
    for (int look = 0; look < 4; ++look) {
        // Every other look goes through one handle on the parent folder.
        if (look % 2 == 1)
            stamper.below(dir.path());
        EXPECT_EQ(stamper.stamp(dir / "a/one.md"), std::nullopt) << look;
        EXPECT_EQ(stamper.stamp(dir / "b/one.md"), atomic::stamp(dir / "b/one.md")) << look;
        EXPECT_EQ(stamper.stamp(dir / "c/four.md"), atomic::stamp(dir / "c/four.md")) << look;
        // Two empty answers would compare equal above, so the size of the one byte in one.md is
        // checked on its own.
        EXPECT_EQ(stamper.stamp(dir / "b/one.md")->size, 1u) << look;
        stamper.close();
    }
    // So is the parent itself, moved while no look is on.
    stamper.below(dir.path() / "b");
    ASSERT_TRUE(stamper.stamp(dir / "b/one.md"));
    stamper.close();
    fs::rename(dir / "b", dir / "d");
    // The base folder is given by the name it had before the move. A handle kept past close would
    // still find one.md.
    stamper.below(dir.path() / "b");
    EXPECT_EQ(stamper.stamp(dir / "b/one.md"), std::nullopt);
    stamper.close();
}

TEST(AtomicSameFile, DeviceAndInode)
{
    wendle_test::TempDir dir;
    dir.write("a.md", "a");
    dir.write("b.md", "b");
    // A hard link shares the inode and the soft link is followed to it, so both count as the same
    // file. A path that doesn't exist matches nothing.
    fs::create_hard_link(dir / "a.md", dir / "hard.md");
    fs::create_symlink("a.md", dir / "soft.md");
    EXPECT_TRUE(atomic::same_file(dir / "a.md", dir / "hard.md"));
    EXPECT_TRUE(atomic::same_file(dir / "a.md", dir / "soft.md"));
    EXPECT_FALSE(atomic::same_file(dir / "a.md", dir / "b.md"));
    EXPECT_FALSE(atomic::same_file(dir / "a.md", dir / "missing.md"));
}

} // namespace atomic_tests
