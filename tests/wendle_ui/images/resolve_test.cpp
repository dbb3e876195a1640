/*
 * Checks how a Resolver turns the picture references of a note into file paths, and those paths
 * into a file system to read from. The fixture builds a small vault in a temporary folder and puts
 * a call-counting wrapper between the resolver and the disk, so a test can tell a remembered
 * answer from a fresh look. Time is passed in as a number, which lets the tests step over the
 * retry delay without waiting. A last test uses a resolver that was never given a vault.
 */
#include "wendle_ui/images/resolve.hpp"

#include <gtest/gtest.h>

#include "picture_files.hpp"
#include "support/temp_dir.hpp"
#include "wendle_fs/disk.hpp"

namespace resolve_tests {

using namespace wendle_ui::images;
namespace fs = std::filesystem;

// A vault on the disk: pictures beside a note, at the top, deep down, two of
// one name, and a folder named like a picture.
class ResolveVault : public testing::Test {
protected:
    void SetUp() override
    {
        for (std::string_view file : { "notes/My Pic.png", "top.png", "a/b/c/deep.png", "x/twin.png", "y/twin.png",
                 "pic.png", "outside-ish.png" })
            m_dir.write(file, "png");
        fs::create_directories(m_dir / "folder.png");
        m_disk = std::make_shared<wendle_fs::disk::DiskFs>(root());
        // The resolver sees the disk only through this wrapper, whose call count shows whether an
        // answer came from the memo.
        m_counting = std::make_shared<picture_files::Handing>(m_disk);
        m_resolver.set_vault(m_counting);
    }
    fs::path root() const { return m_dir.path(); }
    // Copies the path out of the shared key, so that tests compare paths by value and a miss
    // becomes nullopt.
    std::optional<fs::path> find(std::string_view reference, std::optional<fs::path> base, double now = 0.0)
    {
        Resolver::Key key = m_resolver.resolve(reference, base, root(), now);
        return key ? std::optional(*key) : std::nullopt;
    }

    // Declared first and so destroyed last: the folder outlives the objects that work on it.
    wendle_test::TempDir m_dir;
    std::shared_ptr<wendle_fs::disk::DiskFs> m_disk;
    std::shared_ptr<picture_files::Handing> m_counting;
    Resolver m_resolver;
};

TEST_F(ResolveVault, ReferencesFindTheirFileBesideAtTheTopOrByName)
{
    fs::path const notes = root() / "notes";
    struct Case {
        std::string reference;
        std::optional<fs::path> base;
        std::optional<fs::path> found;
    };
    // Paths compare as written, so the expected value for "../top.png" keeps its "..". "PIC.png"
    // misses although pic.png exists, since case counts, and "c/" names a folder.
    Case const cases[] = {
        { "My%20Pic.png", notes, root() / "notes" / "My Pic.png" },
        { "top.png", notes, root() / "top.png" },
        { "deep.png", notes, root() / "a/b/c/deep.png" },
        { "../top.png", notes, root() / "notes" / ".." / "top.png" },
        { "PIC.png", notes, std::nullopt },
        { "folder.png", notes, std::nullopt },
        { "nowhere.png", notes, std::nullopt },
        { (root() / "top.png").native(), std::nullopt, root() / "top.png" },
        // An absolute path to a missing file is not looked for by its name.
        { "/elsewhere/deep.png", notes, std::nullopt },
        { "c/", notes, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(find(c.reference, c.base), c.found) << c.reference;
    // Of two files of one name the table's first stays the answer.
    std::optional<fs::path> const twin = find("twin.png", notes);
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin, find("twin.png", std::nullopt));
    // Either x or y may win; the test asks only that the file sits one folder below the root and
    // that the answer doesn't change.
    EXPECT_EQ(twin->parent_path().parent_path(), root());
}

TEST_F(ResolveVault, AnswersAreMemoisedAndMissesRetriedAfterFiveSeconds)
{
    ASSERT_TRUE(find("top.png", std::nullopt, 0.0));
    int const after_first = m_counting->calls();
    EXPECT_TRUE(find("top.png", std::nullopt, 100.0));
    // A hit doesn't age: 100 seconds later it is answered without one more call.
    EXPECT_EQ(m_counting->calls(), after_first);

    EXPECT_FALSE(find("later.png", std::nullopt, 10.0));
    m_dir.write("later.png", "png");
    int const after_miss = m_counting->calls();
    // The miss was stored at 10.0, so at 14.9 it still stands, though the file now exists. At
    // 15.0, exactly five seconds on, the resolver looks again.
    EXPECT_FALSE(find("later.png", std::nullopt, 14.9));
    EXPECT_EQ(m_counting->calls(), after_miss);
    EXPECT_EQ(find("later.png", std::nullopt, 15.0), root() / "later.png");

    // A new file is found by name only once the vault is walked again.
    m_dir.write("a/new.png", "png");
    // The file is neither beside the note nor at the top, so only the name table could find it. At
    // 30.0 the earlier miss is old enough to retry, but the table is still the old one.
    EXPECT_FALSE(find("new.png", std::nullopt, 20.0));
    EXPECT_FALSE(find("new.png", std::nullopt, 30.0));
    m_resolver.rescanned();
    // The time is the same as at the last miss, so the rescan itself must let go of remembered
    // misses.
    EXPECT_EQ(find("new.png", std::nullopt, 30.0), root() / "a/new.png");
}

TEST_F(ResolveVault, TheMemoStartsOverPastItsLimit)
{
    // The base folder is part of what the memo is keyed by, so one reference with a different base
    // each time makes a new entry each time.
    for (std::size_t i = 0; i < Resolver::MEMO_LIMIT; ++i)
        (void)m_resolver.resolve("top.png", root() / std::to_string(i), root(), 0.0);
    EXPECT_EQ(m_resolver.memo_size(), Resolver::MEMO_LIMIT);
    (void)m_resolver.resolve("top.png", std::nullopt, root(), 0.0);
    // The entry past the limit empties the memo first and is then stored alone.
    EXPECT_EQ(m_resolver.memo_size(), 1u);
}

TEST_F(ResolveVault, SourcesReadInsideTheVaultOrFromTheFilesFolder)
{
    std::optional<PictureSource> inside = m_resolver.source(root() / "a/b/c/deep.png");
    ASSERT_TRUE(inside);
    // Pointers are compared: a file inside the vault is read through the vault's own file system,
    // not a new one.
    EXPECT_EQ(inside->fs, m_counting);
    EXPECT_EQ(inside->path.text(), "a/b/c/deep.png");

    wendle_test::TempDir other;
    fs::path const file = other.write("pics/far.png", "far");
    std::optional<PictureSource> outside = m_resolver.source(file);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->fs->root(), other.path() / "pics");
    EXPECT_EQ(outside->path.text(), "far.png");
    auto bytes = outside->fs->read(outside->path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "far");
    // Neither this path nor the next ends in the name of a file.
    EXPECT_FALSE(m_resolver.source("/"));
    EXPECT_FALSE(m_resolver.source(other.path() / "pics" / ".."));
}

TEST(ResolveDisk, WithoutAVaultReferencesResolveOnTheDisk)
{
    wendle_test::TempDir dir;
    dir.write("notes/here.png", "png");
    dir.write("deep/down/there.png", "png");
    Resolver resolver;
    EXPECT_EQ(*resolver.resolve("here.png", dir / "notes", std::nullopt, 0.0), dir / "notes" / "here.png");
    // With no vault folder there is nothing to search by name, and the file isn't beside the note.
    EXPECT_EQ(resolver.resolve("there.png", dir / "notes", std::nullopt, 0.0), nullptr);
    // With the vault's folder given, once the miss is old enough to look again.
    Resolver::Key const deep = resolver.resolve("there.png", dir / "notes", dir.path(), 5.0);
    ASSERT_TRUE(deep);
    EXPECT_EQ(*deep, dir / "deep/down/there.png");
    std::optional<PictureSource> source = resolver.source(dir / "notes" / "here.png");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->fs->root(), dir / "notes");
}

} // namespace resolve_tests
