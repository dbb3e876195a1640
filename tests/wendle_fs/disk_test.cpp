/*
 * Covers what is particular to storage in a real folder: links, the order and decoding of listed
 * names, paths with a NUL byte, and the rules for what counts as a vault or as a place inside one.
 * The tests lay out files and links with TempDir and std::filesystem, act through DiskFs or the
 * free functions, and then look at the folder again from outside. Behaviour shared with the memory
 * backend is checked by the contract tests, and a MemFs appears here only as a vault without a
 * folder on disk.
 */
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <dirent.h>

namespace disk_tests {

using namespace wendle_fs;
using wendle_fs::disk::DiskFs;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;
using wendle_test::IsOk;
namespace fs = std::filesystem;

// For valid vault paths only, since the result is unwrapped unchecked.
VPath vp(std::string_view text)
{
    return VPath::parse(text).value();
}

// Reads the names straight from the system and leaves them unsorted, to give the listing test an
// order to compare with. The two dot entries are dropped, as a vault listing doesn't have them.
std::vector<std::string> system_order(fs::path const& folder)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    while (dirent* entry = ::readdir(listing)) {
        // The name is copied because the next readdir may overwrite the entry.
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

TEST(DiskFs, LinksAreTakenButNotFollowedByRemoveOrListing)
{
    wendle_test::TempDir dir;
    dir.write("folder/inside.md", "i");
    fs::create_symlink("nowhere.md", dir / "dangling.md");
    fs::create_directory_symlink(dir / "folder", dir / "to-folder");
    DiskFs disk(dir.path());

    // taken looks at the link itself, while metadata follows it. A dangling link is therefore
    // taken and not found at the same time.
    EXPECT_TRUE(disk.taken(vp("dangling.md")));
    EXPECT_THAT(disk.metadata(vp("dangling.md")), FailedWithKind(ErrorKind::NotFound));
    EXPECT_THAT(disk.create_new(vp("dangling.md"), "x"), FailedWithKind(ErrorKind::AlreadyExists));
    // create_new must not make the file at the far end of the link either.
    EXPECT_FALSE(fs::exists(dir / "nowhere.md"));
    EXPECT_TRUE(disk.metadata(vp("to-folder"))->is_dir);
    // Asked many at a time, links are followed the same way, the link to
    // the folder also on the way to a file inside it.
    fs::create_symlink("folder/inside.md", dir / "to-file.md");
    std::vector const linked { vp("dangling.md"), vp("to-folder/inside.md"), vp("to-file.md"), vp("to-folder") };
    auto many = disk.metadata_many(linked);
    ASSERT_EQ(many.size(), linked.size());
    EXPECT_THAT(many[0], FailedWithKind(ErrorKind::NotFound));
    // A file reached through a linked folder must give the same metadata as its direct path, and
    // so must a link straight to the file.
    EXPECT_THAT(many[1], HoldsValue(disk.metadata(vp("folder/inside.md")).value()));
    EXPECT_THAT(many[2], HoldsValue(disk.metadata(vp("folder/inside.md")).value()));
    EXPECT_TRUE(many[3]->is_dir);
    ASSERT_THAT(disk.remove(vp("to-file.md")), IsOk());

    auto entries = disk.read_dir(std::nullopt);
    ASSERT_THAT(entries, IsOk());
    auto find = [&](std::string_view name) {
        return *std::find_if(entries->begin(), entries->end(), [&](auto const& e) { return e.name == name; });
    };
    // The listing describes the link and not its target, so to-folder isn't marked as a folder,
    // though metadata on the same path said it was one.
    EXPECT_EQ(find("to-folder"), (DirEntry { "to-folder", false, true }));
    EXPECT_EQ(find("folder"), (DirEntry { "folder", true, false }));

    // Removing a folder takes its contents, so following the link here would delete
    // folder/inside.md. Only the link may go.
    ASSERT_THAT(disk.remove(vp("to-folder")), IsOk());
    EXPECT_FALSE(fs::is_symlink(dir / "to-folder"));
    EXPECT_EQ(dir.read("folder/inside.md"), "i");
    EXPECT_THAT(disk.remove(vp("to-folder")), FailedWithKind(ErrorKind::NotFound));
}

TEST(DiskFs, ListingKeepsTheSystemsOrderAndDotNamesAndSkipsVanishedEntries)
{
    wendle_test::TempDir dir;
    for (auto name : { "b.md", ".wendle/x", "A.md", "c/d.md", ".hidden", "bad\xFF.md", "gone.md" })
        dir.write(name, "x");
    DiskFs disk(dir.path());
    // The file is deleted when its own name comes up in the listing, which imitates another
    // program removing it midway. The entry must be left out and the listing must not fail.
    disk.set_listing_hook_for_testing([&](std::string_view name) {
        if (name == "gone.md")
            fs::remove(dir / "gone.md");
    });
    // The expected names are gathered while gone.md still exists, so it has to be filtered out by
    // hand.
    std::vector<std::string> expected;
    for (auto const& name : system_order(dir.path())) {
        // The byte FF can't occur in UTF-8, so the listed name carries the replacement character
        // U+FFFD in its place.
        if (name != "gone.md")
            expected.push_back(name == "bad\xFF.md" ? "bad\uFFFD.md" : name);
    }
    auto entries = disk.read_dir(std::nullopt);
    ASSERT_THAT(entries, IsOk());
    std::vector<std::string> names;
    for (auto const& entry : *entries)
        names.push_back(entry.name);
    EXPECT_EQ(names, expected);
    // Seven names were written and one vanished. The two nested paths count once each, as the
    // folders .wendle and c.
    EXPECT_EQ(names.size(), 6u);
}

TEST(DiskFs, WritesFollowALinkAndMakeTheirFolders)
{
    wendle_test::TempDir dir;
    dir.write("real.md", "old");
    fs::create_symlink("real.md", dir / "link.md");
    DiskFs disk(dir.path());
    // A write through the link changes real.md and leaves the link standing, so a note linked into
    // the vault stays linked.
    ASSERT_THAT(disk.write(vp("link.md"), "new"), IsOk());
    EXPECT_TRUE(fs::is_symlink(dir / "link.md"));
    EXPECT_EQ(dir.read("real.md"), "new");
    ASSERT_THAT(disk.write(vp("x/y/z.md"), "z"), IsOk());
    EXPECT_EQ(dir.read("x/y/z.md"), "z");
    EXPECT_EQ(disk.real_path(vp("x/y/z.md")), dir / "x/y/z.md");
    EXPECT_EQ(disk.watched(), (Watched { dir.path(), std::nullopt, true }));
    EXPECT_TRUE(disk.shared());
    // Unlike write, create_dir makes just the last folder, so the missing p is an error.
    EXPECT_THAT(disk.create_dir(vp("p/q")), FailedWithKind(ErrorKind::NotFound));
}

TEST(DiskFs, MetadataOfAFile)
{
    wendle_test::TempDir dir;
    dir.write("a.md", "12345");
    DiskFs disk(dir.path());
    auto metadata = disk.metadata(vp("a.md"));
    ASSERT_THAT(metadata, IsOk());
    EXPECT_EQ(metadata->size, 5u);
    EXPECT_FALSE(metadata->dataless);
    auto stamp = atomic::stamp(dir / "a.md");
    ASSERT_TRUE(stamp && metadata->modified);
    // The raw counts are compared, so both must be nanoseconds since 1970. The cast only brings
    // the signed count to the stamp's unsigned type.
    EXPECT_EQ(static_cast<uint64_t>(metadata->modified->time_since_epoch().count()), stamp->modified);
}

TEST(DiskFs, PathsWithANulByteFailBeforeReachingTheSystem)
{
    wendle_test::TempDir dir;
    dir.write("a.md", "kept");
    dir.write("f/a.md", "kept");
    DiskFs disk(dir.path());
    // The length is given because a plain literal would end at the NUL. The system would read this
    // path as a.md, a file that exists, so a missed check would touch the wrong file.
    auto const nul = std::string("a.md\0x", 6);
    auto const bad = VPath::parse(nul).value();
    // Cut at its NUL this names the folder f, which holds a file, so a remove that let it through
    // would show up in the checks at the end.
    auto const bad_folder = VPath::parse(std::string("f\0", 2)).value();
    auto const good = vp("fine.md");
    auto refused = FailedWith(ErrorKind::InvalidInput, "file name contained an unexpected NUL byte");

    EXPECT_THAT(atomic::replace(dir / nul, "lost"), refused);
    EXPECT_THAT(atomic::write(dir / nul, "lost"), refused);
    EXPECT_THAT(atomic::prepare_inside(dir.path(), dir / nul), refused);
    EXPECT_THAT(disk.write(bad, "lost"), refused);
    EXPECT_THAT(disk.create_new(bad, "lost"), refused);
    EXPECT_THAT(disk.append(bad, "lost"), refused);
    EXPECT_THAT(disk.read(bad), refused);
    EXPECT_THAT(disk.open(bad), refused);
    EXPECT_THAT(disk.metadata(bad), refused);
    // The bad path sits between two good ones to show that it fails alone and its neighbours still
    // get their answers.
    auto many = disk.metadata_many(std::vector { vp("a.md"), bad, vp("f/a.md") });
    ASSERT_EQ(many.size(), 3u);
    EXPECT_THAT(many[0], IsOk());
    EXPECT_THAT(many[1], refused);
    EXPECT_THAT(many[2], IsOk());
    EXPECT_THAT(disk.read_dir(bad_folder), refused);
    EXPECT_THAT(disk.create_dir(bad), refused);
    EXPECT_THAT(disk.create_dir_all(bad), refused);
    // Rename is tried with the bad path on either side, since both names reach the system.
    EXPECT_THAT(disk.rename(bad, good), refused);
    EXPECT_THAT(disk.rename(vp("a.md"), bad), refused);
    EXPECT_THAT(disk.remove(bad), refused);
    EXPECT_THAT(disk.remove(bad_folder), refused);
    // These two calls have no error to return, so they answer as if nothing were there.
    EXPECT_FALSE(disk.taken(bad));
    EXPECT_FALSE(atomic::stamp(dir / nul).has_value());

    // Refusals alone don't prove that nothing happened, so the files that the cut paths would have
    // reached are read again.
    EXPECT_EQ(dir.read("a.md"), "kept");
    EXPECT_EQ(dir.read("f/a.md"), "kept");
    EXPECT_FALSE(fs::exists(dir / "fine.md"));
}

TEST(VaultAt, FoldersAndVaultFilesByExactExtension)
{
    wendle_test::TempDir dir;
    fs::create_directory(dir / "folder");
    for (auto name : { "a.wvault", "b.wremote", "c.WVAULT", ".wvault", "d.wvault.bak" })
        dir.write(name, "x");
    // A folder counts whatever it is called, so one with a vault file's extension is accepted too.
    fs::create_directory(dir / "e.wvault");
    fs::create_symlink(dir / "a.wvault", dir / "link.wvault");
    struct Case {
        std::string_view name;
        bool expected;
    };
    // The extension must match in case and come last, and a name made up of nothing but .wvault
    // has none. The last row shows that a fitting name isn't enough: something must exist there.
    Case const cases[] = {
        { "folder", true },
        { "a.wvault", true },
        { "b.wremote", true },
        { "e.wvault", true },
        { "link.wvault", true },
        { "c.WVAULT", false },
        { ".wvault", false },
        { "d.wvault.bak", false },
        { "missing", false },
        { "missing.wvault", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(vault_at(dir / c.name), c.expected) << c.name;
}

TEST(VaultPlace, LinksMustLeadToAPlaceInsideTheVault)
{
    wendle_test::TempDir dir;
    fs::path const root = dir / "vault";
    dir.write("vault/a/note.md", "n");
    dir.write("outside/secret.md", "s");
    fs::create_directory_symlink(root / "a", root / "same");
    // The target is next to the vault and not in it, so whatever is reached through this link has
    // no place in the vault.
    fs::create_directory_symlink(dir / "outside", root / "out");
    // Out of the vault and back in again: the file it reaches is inside.
    fs::create_directory_symlink(root / "a", dir / "outside" / "back");
    fs::create_symlink(root / "nowhere.md", root / "dangling.md");
    // The link points to itself, so following it never reaches an end and has to count as a
    // failure.
    fs::create_symlink(root / "loop.md", root / "loop.md");
    // This one leads back to the root, which is still inside, so paths through it are allowed.
    fs::create_directory_symlink(root, root / "top");
    // A link whose name isn't UTF-8: its place names it replaced, a name
    // nothing stands at, so the place can't stand for the path.
    fs::create_directory_symlink(dir / "outside", root / "\xffout");
    DiskFs const disk(root);
    struct Case {
        std::string_view path;
        std::optional<std::string_view> place;
    };
    // The place keeps the path as it was asked for: same/note.md isn't turned into a/note.md,
    // though a doubled slash is reduced to one. Files needn't exist, as a/missing/deeper.md shows.
    // A path that leaves the vault on the way is refused even if it ends up inside again.
    Case const cases[] = {
        { "a/note.md", "a/note.md" },
        { "a/missing/deeper.md", "a/missing/deeper.md" },
        { "same/note.md", "same/note.md" },
        { "top/a/note.md", "top/a/note.md" },
        { "out/secret.md", std::nullopt },
        { "out/back/note.md", std::nullopt },
        { "dangling.md", std::nullopt },
        { "loop.md", std::nullopt },
        { "a/../a/note.md", std::nullopt },
        { "\xffout/secret.md", std::nullopt },
        { "a//note.md", "a/note.md" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<VPath> const place = vault_place(disk, root / c.path);
        // Both sides become optional text, so a missing place compares equal to an expected
        // nullopt and a failure prints readable paths.
        EXPECT_EQ(place ? std::optional(place->text()) : std::nullopt, c.place);
    }
    EXPECT_FALSE(vault_place(disk, dir / "outside" / "secret.md"));
    EXPECT_FALSE(vault_place(disk, root)) << "the root is no place in it";

    // A vault with no folder of its own holds no links to follow.
    wendle_fs::mem::MemFs const memory("/v", Contents { { { "a/x.md", "x" } }, {} });
    EXPECT_EQ(vault_place(memory, "/v/a/x.md"), vp("a/x.md"));
    // As text this starts with the root, but the double dot leads out of it, so the check can't be
    // a mere comparison of prefixes.
    EXPECT_FALSE(vault_place(memory, "/v/../x.md"));
}

} // namespace disk_tests
