/*
 * Drives the in-memory store through its public calls and pins what they give back: error kinds
 * and texts, listing order, moves and removes of whole folders, and the state left when a change
 * is cut off. Each test builds a fresh store with holding, from a root name and a list of files
 * and folders, so no state passes between tests. vp turns literals into paths and listing unwraps
 * a folder's entries, while the matchers check results still wrapped. The last test shares one
 * store among four threads.
 */
#include "wendle_fs/mem/mem_fs.hpp"

#include "support/result_matchers.hpp"

#include <gtest/gtest.h>

#include <new>
#include <thread>

namespace mem_fs_tests {

using namespace wendle_fs;
using wendle_fs::mem::MemFs;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::HoldsValue;
using wendle_test::IsOk;

// value() throws on text that parse refuses, so a bad literal stops the test there instead of
// passing a wrong path on.
VPath vp(std::string_view text)
{
    return VPath::parse(text).value();
}

std::vector<DirEntry> listing(MemFs& fs, std::optional<std::string_view> folder)
{
    auto entries = fs.read_dir(folder ? std::optional(vp(*folder)) : std::nullopt);
    // A failed listing is recorded here and then read as empty, so the caller's own comparison
    // still runs without unwrapping an error.
    EXPECT_THAT(entries, IsOk());
    return entries.value_or(std::vector<DirEntry> {});
}

TEST(MemFs, FailuresCarryTheStoresOwnTexts)
{
    auto fs = MemFs::holding("/vault.wvault", { { { "x/y.md", "y" }, { "f.md", "f" } }, {} });
    auto nothing = [](std::string_view path) {
        return FailedWith(ErrorKind::NotFound, "there's nothing at " + std::string(path));
    };
    auto taken
        = [](std::string_view path) { return FailedWith(ErrorKind::AlreadyExists, std::string(path) + " is taken"); };
    EXPECT_THAT(fs->read(vp("missing.md")), nothing("missing.md"));
    // x exists solely because x/y.md lies below it. Reading or opening a folder gives the same
    // NotFound as a missing path, and so does listing a file.
    EXPECT_THAT(fs->read(vp("x")), nothing("x"));
    EXPECT_THAT(fs->open(vp("x")), nothing("x"));
    EXPECT_THAT(fs->metadata(vp("missing")), nothing("missing"));
    EXPECT_THAT(fs->read_dir(vp("f.md")), nothing("f.md"));
    EXPECT_THAT(fs->rename(vp("gone"), vp("there")), nothing("gone"));
    EXPECT_THAT(fs->remove(vp("gone")), nothing("gone"));
    EXPECT_THAT(fs->create_dir(vp("x")), taken("x"));
    EXPECT_THAT(fs->create_dir(vp("f.md")), taken("f.md"));
    // create_new refuses a path held by a folder, whereas write accepts one, as
    // AFileAndAFolderMayShareAPath shows.
    EXPECT_THAT(fs->create_new(vp("x"), "z"), taken("x"));
    // Unlike create_dir, create_dir_all succeeds on a folder that is already there.
    EXPECT_THAT(fs->create_dir_all(vp("x")), IsOk());
    EXPECT_EQ(fs->root(), "/vault.wvault");
    EXPECT_FALSE(fs->shared());
    EXPECT_FALSE(fs->watched().has_value());
    EXPECT_FALSE(fs->real_path(vp("f.md")).has_value());
}

TEST(MemFs, ListsByteWiseWithImplicitFolders)
{
    auto fs = MemFs::holding("/v", {});
    ASSERT_THAT(fs->write(vp("a/b/c.md"), "c"), IsOk());
    ASSERT_THAT(fs->write(vp("a.md"), ""), IsOk());
    ASSERT_THAT(fs->write(vp("B.md"), ""), IsOk());
    ASSERT_THAT(fs->create_dir(vp("empty")), IsOk());
    ASSERT_THAT(fs->write(vp("a-b/x"), ""), IsOk()); // '-' sorts before '/'
    EXPECT_EQ(listing(*fs, std::nullopt),
        (std::vector<DirEntry> { { "B.md", false, false }, { "a", true, false }, { "a-b", true, false },
            { "a.md", false, false }, { "empty", true, false } }));
    EXPECT_EQ(listing(*fs, "a"), (std::vector<DirEntry> { { "b", true, false } }));
    auto folder = fs->metadata(vp("a/b"));
    ASSERT_THAT(folder, IsOk());
    EXPECT_TRUE(folder->is_dir);
    EXPECT_FALSE(folder->modified || folder->created);
    EXPECT_EQ(folder->size, 0u);
}

TEST(MemFs, AFileAndAFolderMayShareAPath)
{
    auto fs = MemFs::holding("/v", {});
    ASSERT_THAT(fs->write(vp("p/inside.md"), "i"), IsOk());
    ASSERT_THAT(fs->write(vp("p"), "file"), IsOk());
    ASSERT_THAT(fs->write(vp("q"), "file"), IsOk());
    ASSERT_THAT(fs->create_dir_all(vp("q")), IsOk());
    EXPECT_THAT(fs->read(vp("p")), HoldsValue(std::string("file")));
    // metadata answers for the file when both exist, although the listing below shows p as a
    // folder.
    EXPECT_FALSE(fs->metadata(vp("p"))->is_dir);
    // With something below it the entry lists as a folder; an empty explicit
    // folder loses to the file.
    EXPECT_EQ(listing(*fs, std::nullopt), (std::vector<DirEntry> { { "p", true, false }, { "q", false, false } }));
}

TEST(MemFs, RenameOfAFolderKeepsFileTimesAndRemoveKeepsSiblingsWithTheSamePrefix)
{
    // ab.md and ab/c.md start with the letter a but don't lie below the folder a, so matching on
    // bare text would take them along. a/e has no file below it, so it has to be moved in its own
    // right.
    auto fs = MemFs::holding(
        "/v", { { { "a/n.md", "n" }, { "a/deep/m.md", "m" }, { "ab.md", "ab" }, { "ab/c.md", "c" } }, { "a/e" } });
    auto before = fs->metadata(vp("a/n.md"))->modified;
    // z doesn't exist yet; the rename needs no parent made beforehand.
    ASSERT_THAT(fs->rename(vp("a"), vp("z/b")), IsOk());
    EXPECT_EQ(fs->metadata(vp("z/b/n.md"))->modified, before);
    EXPECT_THAT(fs->read(vp("z/b/deep/m.md")), HoldsValue(std::string("m")));
    EXPECT_TRUE(fs->metadata(vp("z/b/e"))->is_dir);
    EXPECT_FALSE(fs->taken(vp("a")));
    EXPECT_THAT(fs->read(vp("ab.md")), HoldsValue(std::string("ab")));

    ASSERT_THAT(fs->rename(vp("ab"), vp("a")), IsOk());
    ASSERT_THAT(fs->write(vp("ab.md"), "ab"), IsOk());
    ASSERT_THAT(fs->write(vp("ab/c.md"), "c"), IsOk());
    ASSERT_THAT(fs->remove(vp("a")), IsOk());
    EXPECT_FALSE(fs->taken(vp("a")));
    EXPECT_THAT(fs->read(vp("ab.md")), HoldsValue(std::string("ab")));
    EXPECT_THAT(fs->read(vp("ab/c.md")), HoldsValue(std::string("c")));
}

TEST(MemFs, FolderMovesRefuseANonEmptyTargetAndSurviveMovingIntoThemselves)
{
    auto fs
        = MemFs::holding("/v", { { { "a/same.md", "new" }, { "b/same.md", "old" }, { "a/a/x", "ax" } }, { "empty" } });
    // The refusal must leave both sides as they were: each same.md still holds its own text
    // afterwards.
    EXPECT_THAT(fs->rename(vp("a"), vp("b")), FailedWith(ErrorKind::DirectoryNotEmpty, "b isn't empty"));
    EXPECT_THAT(fs->read(vp("b/same.md")), HoldsValue(std::string("old")));
    EXPECT_THAT(fs->read(vp("a/same.md")), HoldsValue(std::string("new")));

    // A folder with nothing below it may be the target. From here empty holds same.md and a/x.
    ASSERT_THAT(fs->rename(vp("a"), vp("empty")), IsOk());
    EXPECT_THAT(fs->read(vp("empty/same.md")), HoldsValue(std::string("new")));

    // Every file lands once under the new name; none overwrites another.
    ASSERT_THAT(fs->rename(vp("empty"), vp("empty/in")), IsOk());
    auto contents = fs->entries();
    ASSERT_THAT(contents, IsOk());
    // The old prefix is replaced once per file, so empty/a/x becomes empty/in/a/x, even though the
    // new names lie below the old folder too.
    EXPECT_EQ(contents->files,
        (std::vector<std::pair<std::string, std::string>> {
            { "b/same.md", "old" }, { "empty/in/a/x", "ax" }, { "empty/in/same.md", "new" } }));
}

TEST(MemFs, EntriesGiveBackWhatItHolds)
{
    // b.md is given twice, and the later text, 3, is the one kept.
    Contents contents { { { "b.md", "2" }, { "a/x.md", "1" }, { "b.md", "3" } }, { "e/f" } };
    auto fs = MemFs::holding("/v", contents);
    auto back = fs->entries();
    ASSERT_THAT(back, IsOk());
    EXPECT_EQ(back->files, (std::vector<std::pair<std::string, std::string>> { { "a/x.md", "1" }, { "b.md", "3" } }));
    // a is reported though just its file implies it; e, the parent of e/f, is not.
    EXPECT_EQ(back->folders, (std::vector<std::string> { "a", "e/f" }));
    EXPECT_EQ(fs->metadata(vp("a/x.md"))->modified, fs->metadata(vp("b.md"))->modified);
    // append creates a missing file, and the folder above it comes with it.
    ASSERT_THAT(fs->append(vp("log/day.txt"), "x"), IsOk());
    EXPECT_THAT(fs->read(vp("log/day.txt")), HoldsValue(std::string("x")));
}

TEST(MemFs, AChangeCutOffPartwayWedgesTheStore)
{
    struct Case {
        std::string_view name;
        std::function<Result<void>(MemFs&)> change;
    };
    Case const cases[] = {
        { "rename", [](MemFs& fs) { return fs.rename(vp("a"), vp("b")); } },
        { "remove", [](MemFs& fs) { return fs.remove(vp("a")); } },
        { "write", [](MemFs& fs) { return fs.write(vp("a/new.md"), "x"); } },
        { "append", [](MemFs& fs) { return fs.append(vp("a/1.md"), "x"); } },
    };
    for (auto const& c : cases) {
        auto fs = MemFs::holding("/v", { { { "a/1.md", "1" }, { "a/2.md", "2" } }, {} });
        // The hook throws inside the change, and the exception must come back as an error result
        // rather than escape.
        fs->set_fault_hook_for_testing([](std::string_view) { throw std::bad_alloc(); });
        auto wedged = FailedWith(ErrorKind::Other, "the vault is wedged");
        EXPECT_THAT(c.change(*fs), wedged) << c.name;
        // With the hook cleared, the errors below show that the wedge lasts. Even a/2.md, which
        // the write and append cases don't name, can no longer be read.
        fs->set_fault_hook_for_testing({});
        EXPECT_THAT(fs->read(vp("a/2.md")), wedged) << c.name;
        EXPECT_THAT(fs->entries(), wedged) << c.name;
        EXPECT_THAT(fs->read_dir(std::nullopt), wedged) << c.name;
        // The answer keeps one result per path asked for, even when each of them is an error.
        auto many = fs->metadata_many(std::vector { vp("a/2.md"), vp("a") });
        ASSERT_EQ(many.size(), 2u) << c.name;
        EXPECT_THAT(many[0], wedged) << c.name;
        EXPECT_THAT(many[1], wedged) << c.name;
        EXPECT_THAT(fs->create_dir_all(vp("z")), wedged) << c.name;
        // taken gives a plain bool and can't report the wedge, so it answers false even though a
        // was there before the change.
        EXPECT_FALSE(fs->taken(vp("a"))) << c.name;
    }
}

TEST(MemFs, ReadersAndWritersOnManyThreads)
{
    auto fs = MemFs::holding("/v", {});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&fs, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread keeps to its own folder, so no other thread changes what it reads
                // back. The 200 rounds reuse ten names: n9.md is written at i = 9, 19 and so on up
                // to 199, the text expected at the end.
                auto path = vp("t" + std::to_string(t) + "/n" + std::to_string(i % 10) + ".md");
                EXPECT_THAT(fs->write(path, std::to_string(i)), IsOk());
                EXPECT_THAT(fs->read(path), IsOk());
                EXPECT_THAT(fs->read_dir(std::nullopt), IsOk());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(fs->read_dir(std::nullopt)->size(), 4u);
    EXPECT_THAT(fs->read(vp("t3/n9.md")), HoldsValue(std::string("199")));
}

} // namespace mem_fs_tests
