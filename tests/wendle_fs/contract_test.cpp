// One set of expectations for every vault storage backend.
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace contract_tests {

using namespace wendle_fs;
using wendle_shared::ErrorKind;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;
using wendle_test::IsOk;

// The text must be a valid vault path, as the parse result is unwrapped without a check.
VPath vp(std::string_view text)
{
    return VPath::parse(text).value();
}

// The name ends up in the test names, and make builds a backend on the given root folder. Another
// backend joins the contract by being added to the list at the end.
struct Backend {
    std::string name;
    std::function<std::unique_ptr<Fs>(std::filesystem::path const&)> make;

    // GoogleTest finds this by name when it prints a parameter. Without it, a failure would show
    // the raw bytes of the struct.
    friend void PrintTo(Backend const& backend, std::ostream* out) { *out << backend.name; }
};

// Each test runs once per backend with a fixture of its own, so it starts from a new folder and an
// empty store, and nothing carries over from one test to the next.
class FsContract : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override { m_fs = GetParam().make(m_dir.path()); }

    // No folder means the root. Folders get a trailing slash so that one comparison checks both
    // names and kinds, and the sort removes the differences in order between backends.
    std::vector<std::string> names(std::optional<VPath> const& folder)
    {
        auto entries = m_fs->read_dir(folder);
        EXPECT_THAT(entries, IsOk());
        std::vector<std::string> out;
        // value_or returns a new vector, which the loop keeps alive. After a failed listing it is
        // empty, so the failure is reported once and the test carries on.
        for (auto const& entry : entries.value_or(std::vector<DirEntry> {}))
            out.push_back(entry.name + (entry.is_dir ? "/" : ""));
        std::sort(out.begin(), out.end());
        return out;
    }

    // Members are destroyed in reverse order, so the backend goes before the folder it may be
    // working in.
    wendle_test::TempDir m_dir;
    std::unique_ptr<Fs> m_fs;
};

TEST_P(FsContract, WriteReadAppendAndMetadata)
{
    // Neither a nor a/b exists yet, so write has to make the parent folders. The append to
    // new/log.txt below has to make its folder and the file too.
    ASSERT_THAT(m_fs->write(vp("a/b/c.md"), "one"), IsOk());
    EXPECT_THAT(m_fs->read(vp("a/b/c.md")), HoldsValue(std::string("one")));
    ASSERT_THAT(m_fs->write(vp("a/b/c.md"), "two!"), IsOk());
    EXPECT_THAT(m_fs->read(vp("a/b/c.md")), HoldsValue(std::string("two!")));
    ASSERT_THAT(m_fs->append(vp("a/b/c.md"), "+"), IsOk());
    ASSERT_THAT(m_fs->append(vp("new/log.txt"), "first"), IsOk());
    EXPECT_THAT(m_fs->read(vp("new/log.txt")), HoldsValue(std::string("first")));

    auto file = m_fs->metadata(vp("a/b/c.md"));
    ASSERT_THAT(file, IsOk());
    // The four bytes of two! and the appended plus sign make 5.
    EXPECT_EQ(file->size, 5u);
    EXPECT_FALSE(file->is_dir);
    EXPECT_TRUE(file->modified.has_value());
    auto folder = m_fs->metadata(vp("a/b"));
    ASSERT_THAT(folder, IsOk());
    EXPECT_TRUE(folder->is_dir);
    EXPECT_THAT(m_fs->metadata(vp("missing")), FailedWithKind(ErrorKind::NotFound));
    EXPECT_TRUE(m_fs->taken(vp("a/b")));
    EXPECT_FALSE(m_fs->taken(vp("missing")));

    auto opened = m_fs->open(vp("a/b/c.md"));
    ASSERT_THAT(opened, IsOk());
    auto& reader = **opened;
    EXPECT_THAT(reader.stream_len(), HoldsValue(5u));
    // Two bytes before the end of 5 is offset 3, so the rest is the last two characters. That
    // leaves the reader at the end, which is why it is rewound next.
    ASSERT_THAT(reader.seek(-2, SeekFrom::End), IsOk());
    std::string rest;
    EXPECT_THAT(reader.read_to_end(rest), HoldsValue(2u));
    EXPECT_EQ(rest, "!+");
    ASSERT_THAT(reader.rewind(), IsOk());
    char head[3];
    ASSERT_THAT(reader.read_exact(head), IsOk());
    EXPECT_EQ(std::string_view(head, 3), "two");
    char more[5];
    // Three of the 5 bytes are used up and 2 remain, so a request for exactly 5 must fail and not
    // come back short.
    EXPECT_THAT(reader.read_exact(more), FailedWithKind(ErrorKind::UnexpectedEof));
}

TEST_P(FsContract, CreateNewRefusesAnythingAtThePathAndChangesNothing)
{
    ASSERT_THAT(m_fs->write(vp("note.md"), "kept"), IsOk());
    ASSERT_THAT(m_fs->create_dir(vp("folder")), IsOk());
    ASSERT_THAT(m_fs->write(vp("folder/inside.md"), "x"), IsOk());

    EXPECT_THAT(m_fs->create_new(vp("note.md"), "lost"), FailedWithKind(ErrorKind::AlreadyExists));
    // A folder in the way gives the same error kind as a file, so callers needn't tell the two
    // apart.
    EXPECT_THAT(m_fs->create_new(vp("folder"), "lost"), FailedWithKind(ErrorKind::AlreadyExists));
    EXPECT_THAT(m_fs->read(vp("note.md")), HoldsValue(std::string("kept")));
    EXPECT_EQ(names(vp("folder")), std::vector<std::string> { "inside.md" });
    EXPECT_TRUE(m_fs->metadata(vp("folder"))->is_dir);

    EXPECT_THAT(m_fs->create_new(vp("deep/fresh.md"), "new"), IsOk());
    EXPECT_THAT(m_fs->read(vp("deep/fresh.md")), HoldsValue(std::string("new")));
    // create_dir refuses a folder that exists, while create_dir_all below accepts it, even when
    // called twice with the same path.
    EXPECT_THAT(m_fs->create_dir(vp("folder")), FailedWithKind(ErrorKind::AlreadyExists));
    EXPECT_THAT(m_fs->create_dir_all(vp("folder/x/y")), IsOk());
    EXPECT_THAT(m_fs->create_dir_all(vp("folder/x/y")), IsOk());
    EXPECT_TRUE(m_fs->metadata(vp("folder/x/y"))->is_dir);
}

TEST_P(FsContract, RenameMovesFilesAndFoldersAndReplacesAFile)
{
    ASSERT_THAT(m_fs->write(vp("from.md"), "new"), IsOk());
    ASSERT_THAT(m_fs->write(vp("to.md"), "old"), IsOk());
    ASSERT_THAT(m_fs->rename(vp("from.md"), vp("to.md")), IsOk());
    EXPECT_THAT(m_fs->read(vp("to.md")), HoldsValue(std::string("new")));
    EXPECT_FALSE(m_fs->taken(vp("from.md")));

    // The folders made and made/for don't exist, so rename has to make the target's parents, as
    // write does.
    ASSERT_THAT(m_fs->rename(vp("to.md"), vp("made/for/it.md")), IsOk());
    EXPECT_THAT(m_fs->read(vp("made/for/it.md")), HoldsValue(std::string("new")));

    ASSERT_THAT(m_fs->write(vp("a/n.md"), "n"), IsOk());
    // An empty folder has no file path to imply it, so a backend that moves only files would lose
    // it here.
    ASSERT_THAT(m_fs->create_dir(vp("a/e")), IsOk());
    ASSERT_THAT(m_fs->rename(vp("a"), vp("b")), IsOk());
    EXPECT_THAT(m_fs->read(vp("b/n.md")), HoldsValue(std::string("n")));
    EXPECT_TRUE(m_fs->metadata(vp("b/e"))->is_dir);
    EXPECT_FALSE(m_fs->taken(vp("a")));

    ASSERT_THAT(m_fs->write(vp("c/other.md"), "o"), IsOk());
    // A file at the target is replaced, but a folder with something in it is not. Both sides must
    // then be unchanged, so no partial merge is allowed.
    EXPECT_THAT(m_fs->rename(vp("b"), vp("c")), FailedWithKind(ErrorKind::DirectoryNotEmpty));
    EXPECT_THAT(m_fs->read(vp("b/n.md")), HoldsValue(std::string("n")));
    EXPECT_EQ(names(vp("c")), std::vector<std::string> { "other.md" });

    EXPECT_THAT(m_fs->rename(vp("missing"), vp("x")), FailedWithKind(ErrorKind::NotFound));
}

TEST_P(FsContract, ListingAndRemoval)
{
    ASSERT_THAT(m_fs->write(vp("top.md"), "t"), IsOk());
    ASSERT_THAT(m_fs->write(vp(".wendle/state"), "s"), IsOk());
    ASSERT_THAT(m_fs->write(vp("a/x.md"), "x"), IsOk());
    // These names start with the same letter as the folder a. Removing a must go by whole path
    // parts, or it would take ab.md and ab/c.md along.
    ASSERT_THAT(m_fs->write(vp("ab.md"), "ab"), IsOk());
    ASSERT_THAT(m_fs->write(vp("ab/c.md"), "c"), IsOk());

    // The dot sorts before the slash, so ab.md comes ahead of ab/. Names that start with a dot are
    // listed like the rest.
    EXPECT_EQ(names(std::nullopt), (std::vector<std::string> { ".wendle/", "a/", "ab.md", "ab/", "top.md" }));
    EXPECT_EQ(names(vp("a")), std::vector<std::string> { "x.md" });
    // The listing of a file must fail, but the error kind is left open to the backend, as it is
    // for reading a folder below.
    EXPECT_THAT(m_fs->read_dir(vp("top.md")), testing::Not(IsOk()));
    EXPECT_THAT(m_fs->read_dir(vp("missing")), FailedWithKind(ErrorKind::NotFound));
    EXPECT_THAT(m_fs->read(vp("a")), testing::Not(IsOk()));

    // Removing a folder takes its contents with it, with no need to empty it first.
    ASSERT_THAT(m_fs->remove(vp("a")), IsOk());
    EXPECT_FALSE(m_fs->taken(vp("a/x.md")));
    EXPECT_THAT(m_fs->read(vp("ab.md")), HoldsValue(std::string("ab")));
    EXPECT_THAT(m_fs->read(vp("ab/c.md")), HoldsValue(std::string("c")));
    ASSERT_THAT(m_fs->remove(vp("top.md")), IsOk());
    EXPECT_FALSE(m_fs->taken(vp("top.md")));
    EXPECT_THAT(m_fs->remove(vp("top.md")), FailedWithKind(ErrorKind::NotFound));
}

TEST_P(FsContract, MetadataManyAnswersAsMetadataDoesForEachPath)
{
    ASSERT_THAT(m_fs->write(vp("top.md"), "1"), IsOk());
    ASSERT_THAT(m_fs->write(vp("a/1.md"), "22"), IsOk());
    ASSERT_THAT(m_fs->write(vp("a/2.md"), "333"), IsOk());
    ASSERT_THAT(m_fs->write(vp("b/1.md"), "4444"), IsOk());
    ASSERT_THAT(m_fs->create_dir_all(vp("a/sub")), IsOk());
    // Paths in stored order and out of it, folders coming back to an earlier
    // one, and paths through a missing folder or through a file.
    std::vector<VPath> const paths { vp("a/1.md"), vp("a/2.md"), vp("a/sub"), vp("b/1.md"), vp("top.md"),
        vp("missing.md"), vp("gone/1.md"), vp("a/1.md/x"), vp("a/missing.md"), vp("a/1.md"), vp("b/1.md"), vp("a/2.md"),
        vp("a") };
    auto many = m_fs->metadata_many(paths);
    // The loop indexes both lists by the same position, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(many.size(), paths.size());
    for (size_t at = 0; at < paths.size(); ++at) {
        auto one = m_fs->metadata(paths[at]);
        // Presence is compared first, because only then can the values or the error kinds be
        // compared on both sides.
        ASSERT_EQ(many[at].has_value(), one.has_value()) << paths[at];
        if (one)
            EXPECT_EQ(*many[at], *one) << paths[at];
        else
            EXPECT_EQ(many[at].error().kind(), one.error().kind()) << paths[at];
    }
    // Fixed numbers for a few positions guard against both calls being wrong in the same way:
    // position 1 is a/2.md with 3 bytes and position 3 is b/1.md with 4.
    EXPECT_EQ(many[1]->size, 3u);
    EXPECT_TRUE(many[2]->is_dir);
    EXPECT_EQ(many[3]->size, 4u);
    EXPECT_THAT(many[5], FailedWithKind(ErrorKind::NotFound));
    EXPECT_TRUE(m_fs->metadata_many({}).empty());
}

TEST_P(FsContract, OnlyTheExpectedOwnOperations)
{
    // Neither backend here offers the vault or synced interfaces, so callers get null and must
    // check for it. A commit must still succeed.
    EXPECT_EQ(m_fs->as_vault(), nullptr);
    EXPECT_EQ(m_fs->as_synced(), nullptr);
    EXPECT_THAT(m_fs->commit(), IsOk());
    EXPECT_EQ(m_fs->root(), m_dir.path());
}

// The last function turns the backend's name into the test's suffix, as in
// Backends/FsContract.ListingAndRemoval/Disk. GoogleTest needs those names to be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Backends, FsContract,
    testing::Values(Backend { "Disk", [](auto const& root) { return std::make_unique<disk::DiskFs>(root); } },
        Backend { "Mem", [](auto const& root) { return mem::MemFs::holding(root, {}); } }),
    [](auto const& info) { return info.param.name; });

} // namespace contract_tests
