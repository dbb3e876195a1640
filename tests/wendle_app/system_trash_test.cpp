/*
 * Moves real files into trash folders and reads back both the file and the record written beside
 * it. One test hands move_into an explicit folder and time, so names and dates can be foretold;
 * the other lets move_to_trash choose the folder for a file on a second file system. Each trash
 * keeps the file under files and its record, with .trashinfo added to the name, under info.
 */
#include "wendle_app/system_trash.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "support/pinned_zone.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"

namespace system_trash_tests {

using namespace wendle_app;
using wendle_test::TempDir;
namespace fs = std::filesystem;

std::string slurp(fs::path const& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SystemTrash, MovesTheFileAndWritesItsRecord)
{
    // The record's time is in the zone of the desktop reading it.
    wendle_test::PinnedZone const utc("UTC");
    TempDir trash;
    TempDir place;
    fs::path const first = place.write("My note%.md", "one");
    fs::path const again = place.write("sub/My note%.md", "two");
    // The last argument is the time of deletion in seconds since 1970: 0 comes back as
    // 1970-01-01T00:00:00 because the zone is pinned to UTC.
    ASSERT_TRUE(system_trash::move_into(trash.path(), first, 0));
    ASSERT_TRUE(system_trash::move_into(trash.path(), again, 0));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(slurp(trash.path() / "files" / "My note%.md"), "one");
    // The number goes before the extension, and the record takes the same new name.
    EXPECT_EQ(slurp(trash.path() / "files" / "My note% 2.md"), "two") << "a taken name gets a number";
    std::string const record = slurp(trash.path() / "info" / "My note% 2.md.trashinfo");
    EXPECT_TRUE(record.starts_with("[Trash Info]\nPath=")) << record;
    // Path is percent-encoded: the space becomes %20 and the percent sign %25, while slashes stay.
    EXPECT_NE(record.find("/sub/My%20note%25.md\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\nDeletionDate=1970-01-01T00:00:00\n"), std::string::npos) << record;

    // Nothing there: the record made for it goes again.
    auto missing = system_trash::move_into(trash.path(), place.path() / "gone.md", 0);
    ASSERT_FALSE(missing);
    EXPECT_FALSE(fs::exists(trash.path() / "info" / "gone.md.trashinfo"));
}

TEST(SystemTrash, AnotherFileSystemUsesItsOwnTrash)
{
    struct stat tmp {
    }, shm {};
    // Equal device numbers mean one file system, where there is no second volume to test.
    if (::stat("/tmp", &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 || tmp.st_dev == shm.st_dev
        || ::access("/dev/shm", W_OK) != 0)
        WENDLE_CANNOT(SecondFileSystem);
    TempDir data;
    // Gives the home trash a folder of its own, so a file that wrongly went there would be missing
    // from the volume's trash below.
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    fs::path const volume_trash = fmt::format("/dev/shm/.Trash-{}", ::getuid());
    // Remembered so that the clean-up removes the whole folder only when this test brought it into
    // being.
    bool const had_trash = fs::exists(volume_trash);
    fs::path const file = fmt::format("/dev/shm/wendle-trash-test-{}.md", ::getpid());
    std::ofstream(file) << "elsewhere";
    auto moved = system_trash::move_to_trash(file);
    // Unset before the assertion, since a failed ASSERT leaves the test at once and later tests
    // would inherit the variable.
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_FALSE(fs::exists(file));
    fs::path const landed = volume_trash / "files" / file.filename();
    EXPECT_EQ(slurp(landed), "elsewhere");
    std::string const record = slurp(volume_trash / "info" / (file.filename().string() + ".trashinfo"));
    EXPECT_NE(record.find("\nPath=" + file.filename().string() + "\n"), std::string::npos)
        << "relative to the volume's top: " << record;
    fs::remove(landed);
    fs::remove(volume_trash / "info" / (file.filename().string() + ".trashinfo"));
    if (!had_trash)
        fs::remove_all(volume_trash);
}

} // namespace system_trash_tests
