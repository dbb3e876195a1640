/*
 * Takes an update through its whole life on real folders: finding the program folder, unpacking an
 * archive beside it, renaming the new build into place, and settling the matter at later starts.
 * `stage` gives the folder that `swap` moves in; `swap` first writes `update.json`, which
 * `on_start` reads and counts up until `started_well` confirms the build or the old folder is put
 * back. That state lives on disk, so the order of calls within a test matters. The later tests run
 * the same steps in child processes through a probe program and compare folders with `diff -r`.
 */
#include "wendle_update/install.hpp"

#include "wendle_update/download.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "feed_fixture.hpp"
#include "support/eventually.hpp"
#include "support/plain_user.hpp"
#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"

namespace install_tests {

namespace fs = std::filesystem;
using namespace wendle_update::install;
namespace install = wendle_update::install;
using wendle_update_test::run;
using wendle_update_test::shell_quoted;

// Writes `bytes` as the whole file, making its parent folders first. The stream is closed before
// the mode is set, and the mode is set outright, so the umask has no say; the default is 0600.
void put(fs::path const& path, std::string_view bytes, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    fs::permissions(path, mode);
}

// A file that can't be opened reads as an empty string rather than failing.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program folder as installed under a prefix: bin/wendle, the marker, a
// library with its version link.
void make_build(fs::path const& folder, std::string_view program)
{
    // Mode 0750, unlike what `put` gives by default, so a test can see whether unpacking keeps it.
    put(folder / "bin" / "wendle", program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    put(folder / ".wendle-bundle", "");
    put(folder / "lib" / "libwendle.so.1", "library");
    // The target is relative, so the link still resolves after the folder is renamed.
    fs::create_symlink("libwendle.so.1", folder / "lib" / "libwendle.so");
}

std::string const& error_of(wendle_shared::Result<fs::path> const& result)
{
    // Static because a reference to it leaves the function. It also makes an unexpected success
    // show up as a mismatch in a comparison.
    static std::string const none = "(no error)";
    return result ? none : result.error().message();
}

TEST(Places, ExecutableAndRemove)
{
    wendle_test::TempDir dir;
    make_build(dir / "prefix", "#!/bin/sh\n");
    put(dir / "build" / "wendle", "x");
    fs::create_directories(dir / "empty");
    // A folder is answered with its `bin/wendle` or with the `wendle` right in it. With neither,
    // or when given the program file, the path comes back unchanged.
    EXPECT_EQ(executable(dir / "prefix"), dir / "prefix" / "bin" / "wendle");
    EXPECT_EQ(executable(dir / "build"), dir / "build" / "wendle");
    EXPECT_EQ(executable(dir / "empty"), dir / "empty");
    EXPECT_EQ(executable(dir / "build" / "wendle"), dir / "build" / "wendle");

    put(dir / "kept", "mine");
    fs::create_symlink(dir / "kept", dir / "link");
    fs::create_directory_symlink(dir / "prefix", dir / "folder-link");
    install::remove(dir / "link");
    install::remove(dir / "folder-link");
    EXPECT_EQ(read_file(dir / "kept"), "mine") << "a link goes, never what it points to";
    EXPECT_TRUE(fs::exists(dir / "prefix" / "bin" / "wendle"));
    // Asks about the link itself; `exists` on the path would look at its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
    install::remove(dir / "prefix");
    install::remove(dir / "kept");
    install::remove(dir / "nothing-here");
    EXPECT_FALSE(fs::exists(dir / "prefix"));
    EXPECT_FALSE(fs::exists(dir / "kept"));
    // A hidden sibling of the app folder, named after that folder rather than the program.
    EXPECT_EQ(Pending::failed(dir / "Notes"), dir / ".Notes.failed");
}

TEST(Here, FindsTheProgramFolderOrSaysWhyNot)
{
    wendle_test::TempDir dir;
    make_build(dir / "prefix", "p");
    // A build folder: the program and the marker side by side, with no `bin`.
    put(dir / "build-release" / "wendle", "p", fs::perms::owner_all);
    put(dir / "build-release" / ".wendle-bundle", "");
    put(dir / "loose" / "bin" / "wendle", "p", fs::perms::owner_all);
    make_build(dir / "packaged-file", "p");
    // The `.no-update` entry beside the program is what tells a packaged install; a file or a
    // folder of that name will do.
    put(dir / "packaged-file" / "bin" / ".no-update", "");
    make_build(dir / "packaged-folder", "p");
    fs::create_directories(dir / "packaged-folder" / "bin" / ".no-update");
    fs::create_symlink(dir / "prefix" / "bin" / "wendle", dir / "on-path");

    struct Case {
        fs::path program;
        std::string error; // its start; empty: found `app`
        fs::path app;
    };
    std::string const package
        = "your package manager installed wendle, so it updates it: apt, dnf or whichever put it here";
    // `on-path` is a link, and the answer is the folder of the program it points to.
    Case const cases[] = {
        { dir / "prefix" / "bin" / "wendle", "", dir / "prefix" },
        { dir / "on-path", "", dir / "prefix" },
        { dir / "build-release" / "wendle", "", dir / "build-release" },
        { dir / "packaged-file" / "bin" / "wendle", package, {} },
        { dir / "packaged-folder" / "bin" / "wendle", package, {} },
        { dir / "missing" / "wendle", "couldn't tell where wendle is: ", {} },
        { dir / "loose" / "bin" / "wendle", "it isn't running from its program folder (wendle/bin/wendle)", {} },
        { "/usr/bin/env", "it isn't running from its program folder (wendle/bin/wendle)", {} },
    };
    for (Case const& c : cases) {
        auto const found = Install::here(c.program);
        if (c.error.empty()) {
            ASSERT_TRUE(found) << c.program << ": " << found.error().message();
            EXPECT_EQ(found->app, c.app);
        } else {
            ASSERT_FALSE(found) << c.program;
            EXPECT_TRUE(found.error().message().starts_with(c.error)) << found.error().message();
            // Caps what may follow the expected start, such as the system's reason after "couldn't
            // tell where wendle is: ", at 60 bytes.
            EXPECT_LE(found.error().message().size(), c.error.size() + 60);
        }
    }
    // Replacing wendle takes write access to the folder around it, which for `prefix` is `dir`; a
    // trial file must not stay there.
    for (auto const& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".wendle-write-")) << "the probe goes";

    // A prefix with the marker that holds other programs' files too (an
    // install into /usr/local): swapping it would take them along.
    struct Shared {
        char const* name;
        fs::path other;
    };
    Shared const shared[] = {
        { "beside the program", "bin/other-tool" },
        { "at the top", "include/other.h" },
        { "in share", "share/man/man1/other.1" },
        { "among the documents", "share/doc/other/README" },
        { "a library", "lib/libother.so" },
    };
    for (Shared const& c : shared) {
        fs::path const prefix = dir / "shared" / c.name;
        make_build(prefix, "p");
        put(prefix / "share" / "wendle" / "renderers" / "math.js", "x");
        put(prefix / "share" / "doc" / "wendle" / "README.md", "x");
        // The build's own files under `share/wendle` and `share/doc/wendle` don't count as
        // foreign, so the prefix passes until the one file below is added.
        EXPECT_TRUE(install::owned_whole(prefix)) << c.name;
        put(prefix / c.other, "theirs");
        EXPECT_FALSE(install::owned_whole(prefix)) << c.name;
        auto const found = Install::here(prefix / "bin" / "wendle");
        ASSERT_FALSE(found) << c.name;
        EXPECT_EQ(found.error().message(),
            prefix.string()
                + " holds other programs too, so wendle won't replace it: update it the way it was installed");
    }

    // A folder this user can't write to.
    wendle_test::open_to_everyone(dir.path());
    fs::create_directories(dir / "locked");
    make_build(dir / "locked" / "wendle", "p");
    // The plain user has to be able to reach and read the program, or `here` would fail for
    // another reason than the missing write permission. Links are passed over because
    // `fs::permissions` would change their targets.
    for (auto const& entry : fs::recursive_directory_iterator(dir / "locked"))
        if (!entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // 0755: others may list and enter the folder but not create or rename anything in it, which is
    // what a swap needs.
    fs::permissions(dir / "locked",
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    // Root isn't held back by permission bits, so the check has to run as a plain user.
    ASSERT_TRUE(wendle_test::as_plain_user([&] {
        auto const locked = Install::here(dir / "locked" / "wendle" / "bin" / "wendle");
        ASSERT_FALSE(locked);
        EXPECT_EQ(
            locked.error().message(), "wendle can't write to " + (dir / "locked").string() + ", where it's installed");
    }));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "locked"), fs::directory_iterator()), 1);
}

class Staging : public ::testing::Test {
protected:
    void SetUp() override
    {
        make_build(dir / "apps" / "wendle", "old");
        install = Install { dir / "apps" / "wendle" };
    }

    // Made with Info-ZIP's zip from a tree under `tree`, links kept as links.
    fs::path zipped(fs::path const& tree, std::string const& name)
    {
        fs::path const archive = dir / name;
        // Zipping from inside `tree` makes the entry names start at `wendle/`; `-y` stores a link
        // as a link instead of a copy of its target.
        auto const [said, ok] = run(
            "cd " + shell_quoted(tree.string()) + " && zip -q -r -y " + shell_quoted(archive.string()) + " . 2>&1");
        EXPECT_TRUE(ok) << said;
        return archive;
    }

    // Made with python3's zipfile from (name, content, unix mode) entries.
    fs::path python_zip(std::string const& name, std::string const& entries)
    {
        fs::path const archive = dir / name;
        // `entries` is pasted in as a Python list literal. System 3 marks an entry as made on
        // Unix, where the upper 16 bits of `external_attr` hold the file's mode: 0o100755 is a
        // regular file with mode 0755, and 0o120777 a link whose content is its target.
        std::string const script = "import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                   "for name, data, mode in "
            + entries
            + ":\n"
              "    info = zipfile.ZipInfo(name)\n"
              "    info.create_system = 3\n"
              "    info.external_attr = mode << 16\n"
              "    z.writestr(info, data)\n"
              "z.close()\n";
        put(dir / "make.py", script);
        // `-W ignore` silences zipfile's warning about a name added twice, which one test does on
        // purpose.
        auto const [said, ok] = run(std::string(wendle_update_test::PYTHON) + " -W ignore "
            + shell_quoted((dir / "make.py").string()) + " " + shell_quoted(archive.string()) + " 2>&1");
        EXPECT_TRUE(ok) << said;
        return archive;
    }

    static std::string build_entries(std::string const& extra = "")
    {
        // `extra` goes in before the closing bracket, right after the last entry, so it has to
        // start with a comma.
        return "[('wendle/bin/wendle', b'new', 0o100755), ('wendle/.wendle-bundle', b'', 0o100644)" + extra + "]";
    }

    wendle_test::TempDir dir;
    Install install;
};

TEST_F(Staging, UnpacksABuildMadeByZip)
{
    fs::path const tree = dir / "release";
    make_build(tree / "wendle", "new program");
    put(tree / "__MACOSX" / "._wendle", "resource fork");
    auto const staged = install.stage(zipped(tree, "wendle.zip"));
    ASSERT_TRUE(staged) << staged.error().message();
    // Unpacked under the app's parent folder, not a system temporary one, so the rename into place
    // normally stays on one file system.
    EXPECT_EQ(*staged, dir / "apps" / ".wendle-update" / "new" / "wendle");
    EXPECT_EQ(read_file(*staged / "bin" / "wendle"), "new program");
    // The 0750 from `make_build` survives both zip and unpacking.
    EXPECT_EQ(fs::status(*staged / "bin" / "wendle").permissions() & fs::perms::mask,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_TRUE(fs::is_symlink(*staged / "lib" / "libwendle.so"));
    EXPECT_EQ(fs::read_symlink(*staged / "lib" / "libwendle.so"), "libwendle.so.1");
    EXPECT_FALSE(fs::exists(dir / "apps" / ".wendle-update" / "new" / "__MACOSX"));
    EXPECT_EQ(read_file(dir / "apps" / "wendle" / "bin" / "wendle"), "old") << "the running folder is untouched";

    // Staging again starts from an empty unpack folder.
    put(*staged / "left-over", "x");
    ASSERT_TRUE(install.stage(dir / "wendle.zip"));
    EXPECT_FALSE(fs::exists(*staged / "left-over"));
}

TEST_F(Staging, RefusesArchivesThatAreNotAWholeBuildOrReachOutside)
{
    fs::path const unpack = dir / "apps" / ".wendle-update" / "new";
    // The later of two entries with one name wins, with its content and its mode: "second" and
    // 0600, not "first" and 0644.
    auto const later = install.stage(python_zip("twice.zip",
        build_entries(", ('wendle/notes.txt', b'first', 0o100644), ('wendle/notes.txt', b'second', 0o100600)")));
    ASSERT_TRUE(later) << later.error().message();
    EXPECT_EQ(read_file(*later / "notes.txt"), "second");
    EXPECT_EQ(fs::status(*later / "notes.txt").permissions() & fs::perms::mask,
        fs::perms::owner_read | fs::perms::owner_write);
    // Unpacked all the same, but the set-uid bit of 0o104755 is dropped.
    auto const setuid = install.stage(python_zip("setuid.zip", build_entries(", ('wendle/x', b'x', 0o104755)")));
    ASSERT_TRUE(setuid);
    EXPECT_EQ(fs::status(*setuid / "x").permissions() & fs::perms::set_uid, fs::perms::none);

    struct Case {
        std::string name;
        std::string entries;
        std::string error;
    };
    // The unpack folder is the boundary. `wendle/lib/../../../x` goes up three levels from two
    // deep and so ends one above it, and the link in `climb.zip` does the same from `wendle/lib`.
    // For both link archives the message names the link, not the file that would go through it.
    // The last three rows lack the program, the marker or both at their places under a top folder
    // called `wendle`.
    Case const cases[] = {
        { "up.zip", build_entries(", ('../x', b'x', 0o100644)"),
            "the download has \u201c../x\u201d, which would land outside it" },
        { "root.zip", build_entries(", ('/etc/x', b'x', 0o100644)"),
            "the download has \u201c/etc/x\u201d, which would land outside it" },
        { "deep.zip", build_entries(", ('wendle/lib/../../../x', b'x', 0o100644)"),
            "the download has \u201cwendle/lib/../../../x\u201d, which would land outside it" },
        { "link.zip",
            build_entries(", ('wendle/lib/x', b'/home/u', 0o120777), ('wendle/lib/x/.bashrc', b'x', 0o100644)"),
            "the download has \u201cwendle/lib/x\u201d, which would land outside it" },
        { "climb.zip",
            build_entries(", ('wendle/lib/x', b'../../..', 0o120777), ('wendle/lib/x/.bashrc', b'x', 0o100644)"),
            "the download has \u201cwendle/lib/x\u201d, which would land outside it" },
        { "no-program.zip", "[('wendle/.wendle-bundle', b'', 0o100644), ('wendle/wendle', b'p', 0o100755)]",
            "the download holds no wendle/bin/wendle" },
        { "no-marker.zip", "[('wendle/bin/wendle', b'p', 0o100755)]", "the download holds no wendle/bin/wendle" },
        { "other-top.zip", "[('build/bin/wendle', b'p', 0o100755), ('build/.wendle-bundle', b'', 0o100644)]",
            "the download holds no wendle/bin/wendle" },
    };
    for (Case const& c : cases) {
        auto const out = install.stage(python_zip(c.name, c.entries));
        EXPECT_EQ(error_of(out), c.error) << c.name;
    }
    // Where a stray `x` would have ended up: three, two and one levels above the unpack folder.
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "apps" / "x"));
    EXPECT_FALSE(fs::exists(dir / "apps" / ".wendle-update" / "x"));

    // A link to a place of its own, then a file through it, is refused too.
    auto const through = install.stage(python_zip(
        "through.zip", build_entries(", ('wendle/lib/y', b'.', 0o120777), ('wendle/lib/y/z', b'x', 0o100644)")));
    // `y` points to its own folder, so the link stays inside and is no reason to refuse. It's the
    // file written through it that fails, while unpacking, which gives another message.
    EXPECT_TRUE(error_of(through).starts_with("the download doesn't unpack: ")) << error_of(through);
    EXPECT_FALSE(fs::exists(unpack / "wendle" / "lib" / "z"));

    fs::path const truncated = dir / "truncated.zip";
    std::string const whole = read_file(python_zip("whole.zip", build_entries()));
    // Cutting 30 bytes takes away the zip's whole end record, 22 bytes, and the end of its list of
    // entries, so the reader can't find what is inside.
    put(truncated, whole.substr(0, whole.size() - 30));
    EXPECT_TRUE(error_of(install.stage(truncated)).starts_with("the download doesn't unpack: "));
    EXPECT_TRUE(error_of(install.stage(dir / "none.zip")).starts_with("the download doesn't unpack: "));
}

TEST_F(Staging, CountsTheUnpackedBytesAgainstTheLimit)
{
    // 3 + 97 bytes of files: exactly at a limit of 100, one over a limit of 99.
    auto const archive
        = python_zip("sized.zip", build_entries(", ('wendle/data', b'" + std::string(97, 'd') + "', 0o100644)"));
    // Names, modes and zip overhead aren't counted, and the empty marker adds nothing.
    EXPECT_TRUE(install.stage(archive, 100));
    EXPECT_EQ(error_of(install.stage(archive, 99)), "the download unpacks to more than a build could be");
    EXPECT_EQ(MOST_UNPACKED, 1'073'741'824u);
}

TEST_F(Staging, SaysWhereItCouldntMakeItsFolder)
{
    // A plain file with the folder's name makes creating anything below it fail.
    put(dir / "apps" / ".wendle-update", "a file where the folder goes");
    auto const out = install.stage(python_zip("good.zip", build_entries()));
    std::string const start = "couldn't make " + (dir / "apps" / ".wendle-update" / "new").string() + ": ";
    EXPECT_TRUE(error_of(out).starts_with(start)) << error_of(out);
}

TEST(Record, IsWrittenInItsExactFormAndReadStrictly)
{
    wendle_test::TempDir dir;
    // In field order: from, to, target, previous, starts. `config` doesn't exist yet, so `save`
    // has to make it.
    Pending const record { "0.1.0", "0.2.0-beta.1", "/opt/wendle", "/opt/.wendle.previous", 3 };
    ASSERT_TRUE(record.save(dir / "config"));
    // Byte for byte, with two-space indents, this order of keys and no newline at the end. The old
    // build has to read the record after a rollback, and the new one after a swap, so a change of
    // form isn't local to one version.
    EXPECT_EQ(read_file(dir / "config" / "update.json"),
        "{\n  \"from\": \"0.1.0\",\n  \"to\": \"0.2.0-beta.1\",\n  \"target\": \"/opt/wendle\",\n"
        "  \"previous\": \"/opt/.wendle.previous\",\n  \"starts\": 3\n}");
    EXPECT_EQ(Pending::load(dir / "config"), record);

    // An unknown key is ignored, which lets a build read a record that a later one has added to.
    std::string const extra = R"({"from":"a","to":"b","target":"/t","previous":"/p","starts":0,"more":[1]})";
    put(dir / "extra" / "update.json", extra);
    EXPECT_EQ(Pending::load(dir / "extra"), (Pending { "a", "b", "/t", "/p", 0 }));

    // In turn: `starts` missing, a string, negative, 4294967296 (one more than 32 unsigned bits
    // hold), a key given twice, the closing brace missing, and an empty file. Each gives no record
    // at all rather than a half-filled one.
    for (std::string const& unreadable :
        std::vector<std::string> { R"({"from":"a","to":"b","target":"/t","previous":"/p"})",
            R"({"from":"a","to":"b","target":"/t","previous":"/p","starts":"1"})",
            R"({"from":"a","to":"b","target":"/t","previous":"/p","starts":-1})",
            R"({"from":"a","to":"b","target":"/t","previous":"/p","starts":4294967296})",
            R"({"from":"a","from":"c","to":"b","target":"/t","previous":"/p","starts":1})",
            R"({"from":"a","to":"b","target":"/t","previous":"/p","starts":1)", "" }) {
        put(dir / "bad" / "update.json", unreadable);
        EXPECT_EQ(Pending::load(dir / "bad"), std::nullopt) << unreadable;
        EXPECT_EQ(read_file(dir / "bad" / "update.json"), unreadable) << "left as it is";
    }
    EXPECT_EQ(Pending::load(dir / "nowhere"), std::nullopt);

    put(dir / "a-file", "");
    EXPECT_FALSE(record.save(dir / "a-file"));
    fs::create_directories(dir / "taken" / "update.json");
    auto const blocked = record.save(dir / "taken");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().message().starts_with("couldn't write down the update: "));
}

class Swapping : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The app folder is called `Notes` while the staged one is `wendle`, so a side folder
        // named after the wrong one would show.
        make_build(dir / "apps" / "Notes", "old");
        make_build(dir / "staged" / "wendle", "new");
        install = Install { dir / "apps" / "Notes" };
    }
    // The hook isn't part of the fixture and would carry over into the next test if it stayed set.
    void TearDown() override { install::testing::between_renames(nullptr); }

    wendle_test::TempDir dir;
    Install install;
};

TEST_F(Swapping, PutsTheNewBuildInPlaceAfterRecordingIt)
{
    auto const program = install.swap(dir / "staged" / "wendle", "0.1.0", "0.2.0", dir / "config");
    ASSERT_TRUE(program) << program.error().message();
    EXPECT_EQ(*program, dir / "apps" / "Notes" / "bin" / "wendle");
    EXPECT_EQ(read_file(*program), "new");
    EXPECT_EQ(read_file(dir / "apps" / ".Notes.previous" / "bin" / "wendle"), "old");
    // `starts` is 0 because the swap itself isn't a start; `on_start` counts the first one.
    EXPECT_EQ(Pending::load(dir / "config"),
        (Pending { "0.1.0", "0.2.0", dir / "apps" / "Notes", dir / "apps" / ".Notes.previous", 0 }));
}

TEST_F(Swapping, MovesNothingOrPutsEverythingBack)
{
    put(dir / "config-file", "");
    // The record can't be written below a plain file, and since it comes before the renames, both
    // folders stay put.
    EXPECT_FALSE(install.swap(dir / "staged" / "wendle", "0.1.0", "0.2.0", dir / "config-file"));
    EXPECT_EQ(read_file(dir / "apps" / "Notes" / "bin" / "wendle"), "old");
    EXPECT_TRUE(fs::exists(dir / "staged" / "wendle"));

    // Returning false makes the swap fail after the old folder was moved aside and before the new
    // one is in. The old one has to be moved back and the record taken away, or the next start
    // would find an update that never happened.
    install::testing::between_renames([] { return false; });
    auto const failed = install.swap(dir / "staged" / "wendle", "0.1.0", "0.2.0", dir / "config");
    EXPECT_TRUE(error_of(failed).starts_with("couldn't put the new build in place: ")) << error_of(failed);
    EXPECT_EQ(read_file(dir / "apps" / "Notes" / "bin" / "wendle"), "old");
    EXPECT_FALSE(fs::exists(dir / "apps" / ".Notes.previous"));
    EXPECT_FALSE(fs::exists(dir / "config" / "update.json"));

    install::testing::between_renames(nullptr);
    auto const missing = install.swap(dir / "staged" / "gone", "0.1.0", "0.2.0", dir / "config");
    EXPECT_TRUE(error_of(missing).starts_with("couldn't put the new build in place: "));
    EXPECT_EQ(read_file(dir / "apps" / "Notes" / "bin" / "wendle"), "old");
    EXPECT_FALSE(fs::exists(dir / "config" / "update.json"));
}

// The starts an update's record goes through, each step on the folders the
// one before left.
TEST(StartUp, CountsConfirmsAndRollsBack)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    fs::path const app = dir / "apps" / "wendle";
    fs::path const previous = dir / "apps" / ".wendle.previous";
    make_build(app, "old");
    make_build(dir / "staged" / "wendle", "new");
    Install const install { app };

    // No record, no side effects: even the config folder isn't made.
    EXPECT_EQ(on_start(config, "0.1.0"), Start(Plain {}));
    EXPECT_FALSE(fs::exists(config));

    ASSERT_TRUE(install.swap(dir / "staged" / "wendle", "0.1.0", "0.2.0", config));
    // The first start of 0.2.0 raises `starts` from 0 to 1 and names the version it came from.
    EXPECT_EQ(on_start(config, "0.2.0"), Start(Updated { "0.1.0" }));
    EXPECT_EQ(Pending::load(config)->starts, 1u);
    // The new build never drew a frame; its next start puts the old one back.
    put(dir / "apps" / ".wendle.failed" / "stale", "x");
    // A count of 1 without a confirmation means the last start got no further. The old folder
    // returns to its place, and a `.wendle.failed` left by some earlier rollback mustn't block
    // that.
    EXPECT_EQ(on_start(config, "0.2.0"), Start(Rollback { app / "bin" / "wendle", "0.2.0" }));
    EXPECT_EQ(read_file(app / "bin" / "wendle"), "old");
    EXPECT_FALSE(fs::exists(previous));
    EXPECT_FALSE(fs::exists(dir / "apps" / ".wendle.failed"));
    // The record outlives the rollback so that the old build can tell what was undone.
    EXPECT_EQ(Pending::load(config)->starts, 2u);
    // The old build, started in its place, says so and forgets the update.
    EXPECT_EQ(on_start(config, "0.1.0"), Start(PutBack { "0.2.0" }));
    EXPECT_FALSE(fs::exists(config / "update.json"));
    EXPECT_EQ(on_start(config, "0.1.0"), Start(Plain {}));

    // Confirmed: the old folder, the staging folder and the record go.
    make_build(dir / "staged" / "wendle", "new");
    put(dir / "apps" / ".wendle-update" / "wendle-0.2.0.zip", "zip");
    ASSERT_TRUE(install.swap(dir / "staged" / "wendle", "0.1.0", "0.2.0", config));
    EXPECT_EQ(on_start(config, "0.2.0"), Start(Updated { "0.1.0" }));
    // 0.1.0 is the version the record comes from, not the one it installs, so its call changes
    // nothing.
    started_well(config, "0.1.0");
    EXPECT_TRUE(fs::exists(config / "update.json")) << "only the installed build confirms";
    started_well(config, "0.2.0");
    EXPECT_FALSE(fs::exists(config / "update.json"));
    EXPECT_FALSE(fs::exists(previous));
    EXPECT_FALSE(fs::exists(dir / "apps" / ".wendle-update"));
    EXPECT_EQ(read_file(app / "bin" / "wendle"), "new");
}

TEST(StartUp, GoesOnWhenTheOldFolderIsGoneAndMendsAHalfSwap)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    fs::path const app = dir / "apps" / "wendle";
    fs::path const previous = dir / "apps" / ".wendle.previous";
    make_build(app, "new");

    // A count of 1 would mean a rollback at the next start of 0.2.0, as in the test above. With no
    // previous folder to go back to, the build goes on instead, and the count runs 1, 2, 3.
    ASSERT_TRUE((Pending { "0.1.0", "0.2.0", app, previous, 1 }.save(config)));
    EXPECT_EQ(on_start(config, "0.2.0"), Start(Updated { "0.1.0" }));
    EXPECT_EQ(on_start(config, "0.2.0"), Start(Updated { "0.1.0" }));
    EXPECT_EQ(Pending::load(config)->starts, 3u);
    EXPECT_EQ(read_file(app / "bin" / "wendle"), "new");

    // Another version while nothing was counted: forgotten without a word.
    ASSERT_TRUE((Pending { "0.1.0", "0.3.0", app, previous, 0 }.save(config)));
    // The record speaks of 0.3.0, the running build is 0.2.0 and `starts` is 0: the update never
    // ran, so its record is dropped.
    EXPECT_EQ(on_start(config, "0.2.0"), Start(Plain {}));
    EXPECT_FALSE(fs::exists(config / "update.json"));

    // Stopped between the renames: the folder is aside, nothing in its place.
    fs::rename(app, previous);
    ASSERT_TRUE((Pending { "0.1.0", "0.2.0", app, previous, 0 }.save(config)));
    // The start moves the folder back, drops the record and answers as if there had been no
    // update. The program reads "new" because this test made `app` with that text.
    EXPECT_EQ(on_start(config, "0.1.0"), Start(Plain {}));
    EXPECT_EQ(read_file(app / "bin" / "wendle"), "new");
    EXPECT_FALSE(fs::exists(previous));
    EXPECT_FALSE(fs::exists(config / "update.json"));
}

TEST(StartAfter, StartsTheProgramWithOnlyItsArgumentsAndStandardStreams)
{
    wendle_test::TempDir dir;
    fs::path const report = dir / "report";
    // The script writes to a `.part` file and renames it at the end, so once `report` exists it's
    // complete.
    std::string const part = shell_quoted(report.string() + ".part");
    put(dir / "program",
        "#!/bin/sh\nexec > " + part + " 2>&1\nprintf '%s\\n' \"$@\"\nreadlink /proc/self/fd/0\nls /proc/self/fd\nmv "
            + part + " " + shell_quoted(report.string()) + "\n",
        fs::perms::owner_all);
    // A descriptor this process holds open without close-on-exec.
    int const held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GT(held, 2);
    // The largest 32-bit unsigned number has to come through as written, not as -1.
    auto const started = start_after(dir / "program", 4294967295u);
    ::close(held);
    ASSERT_TRUE(started) << started.error().message();
    ASSERT_TRUE(wendle_test::eventually([&] { return fs::exists(report); }));
    // 3 is ls's own, reading the folder; an inherited one would come before.
    EXPECT_EQ(read_file(report), "--after-update\n4294967295\n/dev/null\n0\n1\n2\n3\n");

    auto const missing = start_after(dir / "no-such-program", 7);
    ASSERT_FALSE(missing);
    // A program that can't be started is reported to the caller, with the system's plain text for
    // ENOENT.
    EXPECT_EQ(missing.error().message(), std::generic_category().message(ENOENT));
}

} // namespace install_tests

namespace install_tests {

// Builds A and B of one program folder, each a script that starts the probe
// (tools/start_probe.cpp) with its own version, as the application would.
void make_probe_build(fs::path const& folder, std::string_view version, fs::path const& config, fs::path const& report)
{
    fs::path const probe = wendle_test::binary_root() / "tests" / "wendle_update_start_probe";
    // `exec` puts the probe in the shell's place, and "$@" hands on what the build is started
    // with, such as `--after-update`. The version goes in unquoted, so it has to be a plain word.
    put(folder / "bin" / "wendle",
        "#!/bin/sh\nexec " + shell_quoted(probe.string()) + " " + shell_quoted(config.string()) + " "
            + std::string(version) + " " + shell_quoted(report.string()) + " \"$@\"\n",
        fs::perms::owner_all);
    put(folder / ".wendle-bundle", "");
    put(folder / "lib" / "libwendle.so.1", std::string(version));
    fs::create_symlink("libwendle.so.1", folder / "lib" / "libwendle.so");
}

TEST(EndToEnd, ANewBuildThatNeverDrawsIsPutBackAndTheOldOneTakesOver)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    fs::path const report = dir / "report";
    fs::path const app = dir / "apps" / "wendle";
    make_probe_build(app, "0.1.0", config, report);
    // A copy that no step touches, with the same config and report paths in its script, so `diff
    // -r` against it shows whether `app` came back unchanged.
    make_probe_build(dir / "original", "0.1.0", config, report);
    make_probe_build(dir / "staged" / "wendle", "0.2.0", config, report);

    // A installs B and restarts into it; B's first run ends before its first
    // frame, its second puts A back and starts it.
    auto const program = Install { app }.swap(dir / "staged" / "wendle", "0.1.0", "0.2.0", config);
    ASSERT_TRUE(program) << program.error().message();
    auto const [first, first_ok] = run(shell_quoted(program->string()));
    EXPECT_FALSE(first_ok) << "B ends without confirming";
    auto const [second, second_ok] = run(shell_quoted(program->string()));
    EXPECT_TRUE(second_ok);
    // A is started by B's second run and writes in its own time, so its line, the third, has to be
    // waited for.
    ASSERT_TRUE(wendle_test::eventually([&] {
        std::string const text = read_file(report);
        return std::count(text.begin(), text.end(), '\n') >= 3;
    }));
    std::string const told = read_file(report);
    EXPECT_TRUE(told.starts_with("0.2.0 updated from 0.1.0\n0.2.0 rollback to " + (app / "bin" / "wendle").string()
        + "\n0.1.0 put back 0.2.0 after --after-update "))
        << told;
    EXPECT_FALSE(fs::exists(config / "update.json"));
    // `diff -r` exits with 0 when the trees are alike, so the flag from `run` is the verdict and
    // the output its explanation.
    auto const [differences, same]
        = run("diff -r " + shell_quoted((dir / "original").string()) + " " + shell_quoted(app.string()) + " 2>&1");
    EXPECT_TRUE(same) << differences;
    EXPECT_FALSE(fs::exists(dir / "apps" / ".wendle.previous"));
    EXPECT_FALSE(fs::exists(dir / "apps" / ".wendle.failed"));
}

TEST(EndToEnd, AStopBetweenTheRenamesIsMendedAtTheNextStart)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    fs::path const report = dir / "report";
    fs::path const app = dir / "apps" / "wendle";
    make_probe_build(app, "0.1.0", config, report);
    make_probe_build(dir / "original", "0.1.0", config, report);
    make_probe_build(dir / "staged" / "wendle", "0.2.0", config, report);
    fs::path const probe = wendle_test::binary_root() / "tests" / "wendle_update_start_probe";

    // The probe swaps as the application would but is ended between the two renames, in a process
    // of its own so that the test survives.
    auto const [said, ended] = run(shell_quoted(probe.string()) + " --swap-and-die " + shell_quoted(app.string()) + " "
        + shell_quoted((dir / "staged" / "wendle").string()) + " " + shell_quoted(config.string()) + " 2>&1");
    EXPECT_FALSE(ended) << "killed: " << said;
    ASSERT_FALSE(fs::exists(app)) << "stopped after the first rename";
    // The record is written before the first rename, so the next start has something to mend by.
    ASSERT_TRUE(fs::exists(config / "update.json"));

    // The old build, started from where the user left it, puts itself back.
    auto const [told, ok] = run(shell_quoted((dir / "apps" / ".wendle.previous" / "bin" / "wendle").string()));
    EXPECT_FALSE(ok) << "the probe never confirms";
    EXPECT_EQ(read_file(report), "0.1.0 plain\n");
    auto const [differences, same]
        = run("diff -r " + shell_quoted((dir / "original").string()) + " " + shell_quoted(app.string()) + " 2>&1");
    EXPECT_TRUE(same) << differences;
    EXPECT_FALSE(fs::exists(config / "update.json"));
    EXPECT_FALSE(fs::exists(dir / "apps" / ".wendle.previous"));
}

} // namespace install_tests

namespace install_tests {

fs::path start_probe()
{
    return wendle_test::binary_root() / "tests" / "wendle_update_start_probe";
}

// One start of a build in a child process: what it was told, as its report's
// newest line.
std::string started(
    fs::path const& config, std::string const& version, fs::path const& report, std::string const& extra = "")
{
    (void)run(shell_quoted(start_probe().string()) + " " + shell_quoted(config.string()) + " " + version + " "
        + shell_quoted(report.string()) + extra);
    // The report grows by a line at a start, so the newest is what follows the last newline once
    // the final one is dropped: "a\nb\n" becomes "a\nb" and gives "b". A single line comes back
    // whole, and a missing report as an empty string.
    std::string text = read_file(report);
    if (text.ends_with('\n'))
        text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

unsigned starts_of(fs::path const& config)
{
    auto const record = Pending::load(config);
    // 99 stands for "no record", a count the tests don't expect anywhere.
    return record ? record->starts : 99u;
}

// The states a pending update goes through, each start a child process on the
// folders the one before left.
TEST(StartUpInChildren, EachStartSettlesTheRecordAsTheTableSays)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    fs::path const report = dir / "report";
    fs::path const app = dir / "apps" / "wendle";
    fs::path const previous = dir / "apps" / ".wendle.previous";
    fs::path const restored = dir / "restored";
    // The old build only notes how it was started, so the record it finds
    // can be looked at before it settles it.
    auto const make_old = [&] {
        // Doesn't run the probe, so `update.json` stays as the rollback left it. The `.part` file
        // and the rename mean that `restored` is complete once it exists.
        put(app / "bin" / "wendle",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + shell_quoted(restored.string() + ".part") + "\nmv "
                + shell_quoted(restored.string() + ".part") + " " + shell_quoted(restored.string()) + "\n",
            fs::perms::owner_all);
        // No `lib` here, unlike in `make_build`, which is how the test later tells the old folder
        // from the new one.
        put(app / ".wendle-bundle", "");
    };
    make_old();
    Install const install { app };

    EXPECT_EQ(started(config, "0.1.0", report), "0.1.0 plain");
    EXPECT_FALSE(fs::exists(config)) << "nothing touched without a record";

    make_build(dir / "staged" / "wendle", "new");
    ASSERT_TRUE(install.swap(dir / "staged" / "wendle", "0.1.0", "0.2.0", config));
    EXPECT_EQ(started(config, "0.2.0", report), "0.2.0 updated from 0.1.0");
    EXPECT_EQ(starts_of(config), 1u);

    put(dir / "apps" / ".wendle.failed" / "stale", "x");
    EXPECT_EQ(started(config, "0.2.0", report), "0.2.0 rollback to " + (app / "bin" / "wendle").string());
    // The probe has ended by now, but the build it started may still be writing.
    ASSERT_TRUE(wendle_test::eventually([&] { return fs::exists(restored); }));
    EXPECT_TRUE(read_file(restored).starts_with("--after-update\n")) << read_file(restored);
    EXPECT_EQ(read_file(dir / "apps" / "wendle" / ".wendle-bundle"), "");
    EXPECT_FALSE(fs::exists(app / "lib")) << "the old folder is back, not the new one";
    EXPECT_FALSE(fs::exists(previous));
    EXPECT_FALSE(fs::exists(dir / "apps" / ".wendle.failed"));
    // Still there and at 2, because the old build's script settled nothing.
    EXPECT_EQ(starts_of(config), 2u);
    // The running version is the record's `from` and the count isn't 0, so the update was tried
    // and undone. The extra arguments turn up in the report as given.
    EXPECT_EQ(started(config, "0.1.0", report, " --after-update 77"), "0.1.0 put back 0.2.0 after --after-update 77");
    EXPECT_FALSE(fs::exists(config / "update.json"));

    // Confirmed by the installed build only.
    make_build(dir / "staged" / "wendle", "new");
    put(dir / "apps" / ".wendle-update" / "wendle-0.2.0.zip", "zip");
    ASSERT_TRUE(install.swap(dir / "staged" / "wendle", "0.1.0", "0.2.0", config));
    EXPECT_EQ(started(config, "0.2.0", report), "0.2.0 updated from 0.1.0");
    (void)run(shell_quoted(start_probe().string()) + " --confirm " + shell_quoted(config.string()) + " 0.1.0");
    EXPECT_TRUE(fs::exists(config / "update.json"));
    (void)run(shell_quoted(start_probe().string()) + " --confirm " + shell_quoted(config.string()) + " 0.2.0");
    EXPECT_FALSE(fs::exists(config / "update.json"));
    EXPECT_FALSE(fs::exists(previous));
    EXPECT_FALSE(fs::exists(dir / "apps" / ".wendle-update"));
    EXPECT_EQ(read_file(app / "bin" / "wendle"), "new");

    // The old folder deleted by hand: every start counts and goes on.
    ASSERT_TRUE((Pending { "0.1.0", "0.2.0", app, previous, 1 }.save(config)));
    EXPECT_EQ(started(config, "0.2.0", report), "0.2.0 updated from 0.1.0");
    EXPECT_EQ(started(config, "0.2.0", report), "0.2.0 updated from 0.1.0");
    EXPECT_EQ(starts_of(config), 3u);

    // A record for another version, never started: forgotten.
    ASSERT_TRUE((Pending { "0.1.0", "0.3.0", app, previous, 0 }.save(config)));
    EXPECT_EQ(started(config, "0.2.0", report), "0.2.0 plain");
    EXPECT_FALSE(fs::exists(config / "update.json"));
}

// Every way an update is refused or undone leaves the program folder as it
// was, compared with diff -r.
TEST_F(Staging, ARefusedOrUndoneUpdateLosesNothing)
{
    wendle_update_test::FeedServer server;
    ASSERT_FALSE(server.address().empty()) << server.problem();
    fs::path const good = python_zip("good.zip", build_entries());
    std::string const good_bytes = read_file(good);

    struct Case {
        std::string name;
        // What the user would be told; empty when nothing is said.
        std::string said;
        std::function<std::string(fs::path const& row, fs::path const& config, fs::path const& report)> act;
    };
    // An empty string means the stage went through, which the loop below would then report as a
    // mismatch.
    auto const staged_from = [](fs::path const& row, fs::path const& archive) {
        auto const out = Install { row / "apps" / "wendle" }.stage(archive);
        return out ? std::string() : out.error().message();
    };
    // The first three are turned away before `swap`, the fourth inside it before a rename, and the
    // last two after one or both renames, so that the folder has to be put back.
    Case const cases[] = {
        { "tampered", "it isn't what its list says it is (its SHA-256 differs)",
            [&](fs::path const& row, fs::path const&, fs::path const&) {
                // The listed size is the real one, so the transfer runs to its end and the digest
                // alone refuses it.
                server.put("tampered.zip", good_bytes);
                auto const out = wendle_update::download(
                    { server.address() + "/tampered.zip", std::string(64, '0'), good_bytes.size(), {}, {} },
                    row / "download.zip");
                EXPECT_FALSE(fs::exists(row / "download.zip"));
                return out ? std::string() : out.error().message();
            } },
        { "escaping", "the download has \u201c../x\u201d, which would land outside it",
            [&](fs::path const& row, fs::path const&, fs::path const&) {
                return staged_from(row, python_zip("escaping.zip", build_entries(", ('../x', b'x', 0o100644)")));
            } },
        { "no program", "the download holds no wendle/bin/wendle",
            [&](fs::path const& row, fs::path const&, fs::path const&) {
                return staged_from(row, python_zip("empty.zip", "[('wendle/.wendle-bundle', b'', 0o100644)]"));
            } },
        { "record unwritable", "couldn't write down the update: ",
            [&](fs::path const& row, fs::path const&, fs::path const&) {
                make_probe_build(row / "staged" / "wendle", "0.2.0", row / "config", row / "report");
                // The record's place is taken by a folder.
                fs::create_directories(row / "locked" / "update.json");
                auto const out = Install { row / "apps" / "wendle" }.swap(
                    row / "staged" / "wendle", "0.1.0", "0.2.0", row / "locked");
                return out ? std::string() : out.error().message();
            } },
        { "crash between the renames", "",
            [&](fs::path const& row, fs::path const& config, fs::path const& report) {
                make_probe_build(row / "staged" / "wendle", "0.2.0", config, report);
                (void)run(shell_quoted(start_probe().string()) + " --swap-and-die "
                    + shell_quoted((row / "apps" / "wendle").string()) + " "
                    + shell_quoted((row / "staged" / "wendle").string()) + " " + shell_quoted(config.string()));
                EXPECT_FALSE(fs::exists(row / "apps" / "wendle")) << "stopped after the first rename";
                (void)run(shell_quoted((row / "apps" / ".wendle.previous" / "bin" / "wendle").string()));
                EXPECT_EQ(read_file(report), "0.1.0 plain\n");
                return std::string();
            } },
        { "never draws", "",
            [&](fs::path const& row, fs::path const& config, fs::path const& report) {
                make_probe_build(row / "staged" / "wendle", "0.2.0", config, report);
                auto const program
                    = Install { row / "apps" / "wendle" }.swap(row / "staged" / "wendle", "0.1.0", "0.2.0", config);
                EXPECT_TRUE(program);
                (void)run(shell_quoted(program->string()));
                (void)run(shell_quoted(program->string()));
                // The old build is started by the second run and works in its own time. Until its
                // line is in the report, `update.json` might still be there when the loop looks.
                EXPECT_TRUE(
                    wendle_test::eventually([&] { return read_file(report).find("put back") != std::string::npos; }));
                return std::string();
            } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const row = dir / "rows" / c.name;
        fs::path const config = row / "config";
        fs::path const report = row / "report";
        // Two equal trees: the row works on `apps/wendle`, and `original` is what it's compared
        // with at the end.
        make_probe_build(row / "apps" / "wendle", "0.1.0", config, report);
        make_probe_build(row / "original", "0.1.0", config, report);
        std::string const said = c.act(row, config, report);
        // Both halves are needed: any text starts with an empty string, so a row that expects
        // silence would otherwise accept an error.
        EXPECT_TRUE(said.starts_with(c.said) && (c.said.empty() == said.empty())) << said;
        auto const [differences, same] = run("diff -r " + shell_quoted((row / "original").string()) + " "
            + shell_quoted((row / "apps" / "wendle").string()) + " 2>&1");
        EXPECT_TRUE(same) << differences;
        // Nothing pending may be left either, or the next start would act on an update that is
        // over.
        EXPECT_FALSE(fs::exists(config / "update.json"));
        EXPECT_FALSE(fs::exists(row / "apps" / ".wendle.previous"));
        EXPECT_FALSE(fs::exists(row / "apps" / ".wendle.failed"));
    }
}

} // namespace install_tests
