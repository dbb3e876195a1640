// An open remote vault reads its mirror as the disk storage reads the same
// folder: every answer (bytes, sizes, listings, errors) of the one is the
// other's, over a mirror prepared before it opens.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "scripted_vault.hpp"
#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_remote/opened.hpp"

namespace read_side_tests {

using namespace wendle_remote::remote;
namespace fs = std::filesystem;
using wendle_fs::path::VPath;
using wendle_shared::ErrorKind;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;
using wendle_test::IsOk;

// Unwraps the parse result without a check, so pass it only text that is known to parse as a vault
// path.
VPath vp(std::string_view text)
{
    return VPath::parse(text).value();
}

// Member order matters. `record` is built from `dir` and `mirror` from `record`, and destruction
// runs in reverse, so `disk` and `vault` are gone before the temporary folder is.
struct Prepared {
    wendle_test::TempDir dir;
    fs::path record = dir.path() / "h" / "v1" / "Team.wremote";
    fs::path mirror = record.parent_path() / "vault";
    std::unique_ptr<RemoteFs> vault;
    std::unique_ptr<wendle_fs::disk::DiskFs> disk;

    // gtest's ASSERT macros return from the function and can't be used in a constructor, so a
    // failed open leaves `vault` null. Tests must check `at.vault` before they dereference it.
    Prepared()
    {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // argument.
        EXPECT_TRUE((Remote { "http://127.0.0.1:9", "v1", "Team", "" }.write(record)));
        put("top.md", "t");
        put(".wendle/state", "s");
        put("a/x.md", "x");
        put("ab.md", "ab");
        put("ab/c.md", "c");
        // The first byte, 0x89, isn't valid UTF-8 on its own, so this file shows that reads hand
        // back raw bytes.
        put("pic.png", std::string("\x89PNG\r\n\x1a\n", 8));
        // `put` makes folders only as parents of a file, so the empty folder needs its own call.
        fs::create_directories(mirror / "a" / "sub");
        // Nobody listens at that address: the threads only nap.
        Tuning idle;
        idle.pull = false;
        idle.push = false;
        auto opened = RemoteFs::open(record,
            std::make_shared<wendle_remote::client::Client>(
                "http://127.0.0.1:9", std::make_shared<wendle_test::QuietKeep>()),
            std::move(idle));
        EXPECT_TRUE(opened) << opened.error().message();
        if (opened)
            vault = std::move(*opened);
        disk = std::make_unique<wendle_fs::disk::DiskFs>(mirror);
    }
    void put(std::string const& path, std::string const& bytes) const
    {
        // An ofstream doesn't create missing folders, so the parents come first.
        fs::create_directories((mirror / path).parent_path());
        std::ofstream(mirror / path, std::ios::binary) << bytes;
    }
};

// Sorted because listing order isn't part of the comparison. The slash keeps a folder apart from a
// file, as in "ab/" and "ab.md". A failed listing becomes an empty vector, so compare success
// separately where failure is possible.
std::vector<std::string> names(wendle_shared::Result<std::vector<wendle_fs::DirEntry>> const& entries)
{
    std::vector<std::string> out;
    for (auto const& entry : entries.value_or(std::vector<wendle_fs::DirEntry> {}))
        out.push_back(entry.name + (entry.is_dir ? "/" : ""));
    std::ranges::sort(out);
    return out;
}

TEST(ReadSide, EveryAnswerIsTheDisksOverTheSameMirror)
{
    Prepared at;
    ASSERT_TRUE(at.vault);
    wendle_fs::Fs& remote = *at.vault;
    wendle_fs::Fs& disk = *at.disk;

    // Covers files, folders, an empty folder, names missing from a present and from an absent
    // parent, and a path beneath a plain file.
    std::vector<VPath> const paths { vp("top.md"), vp(".wendle/state"), vp("a"), vp("a/x.md"), vp("a/sub"), vp("ab.md"),
        vp("ab"), vp("ab/c.md"), vp("pic.png"), vp("missing.md"), vp("gone/1.md"), vp("a/x.md/under"),
        vp("a/missing.md") };
    for (VPath const& path : paths) {
        SCOPED_TRACE(path.text());
        auto r = remote.read(path);
        auto d = disk.read(path);
        // Must stop the test on a mismatch: the branches below read the value or the error of both
        // results on the strength of `d` alone.
        ASSERT_EQ(r.has_value(), d.has_value());
        if (d)
            EXPECT_EQ(*r, *d);
        else
            EXPECT_EQ(r.error().kind(), d.error().kind());

        auto rm = remote.metadata(path);
        auto dm = disk.metadata(path);
        ASSERT_EQ(rm.has_value(), dm.has_value());
        if (dm)
            EXPECT_EQ(*rm, *dm);
        else
            EXPECT_EQ(rm.error().kind(), dm.error().kind());

        EXPECT_EQ(remote.taken(path), disk.taken(path));

        auto rl = remote.read_dir(path);
        auto dl = disk.read_dir(path);
        ASSERT_EQ(rl.has_value(), dl.has_value());
        if (dl)
            EXPECT_EQ(names(rl), names(dl));
        else
            EXPECT_EQ(rl.error().kind(), dl.error().kind());
    }
    EXPECT_EQ(names(remote.read_dir(std::nullopt)), names(disk.read_dir(std::nullopt)));
    // Pins the root listing itself, since `names` would make two failed listings look equal above.
    EXPECT_EQ(names(remote.read_dir(std::nullopt)),
        (std::vector<std::string> { ".wendle/", "a/", "ab.md", "ab/", "pic.png", "top.md" }));

    // Answers come back by position: `many[i]` belongs to `paths[i]`, and a path without metadata
    // still holds its slot.
    auto many = remote.metadata_many(paths);
    ASSERT_EQ(many.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        auto one = disk.metadata(paths[i]);
        ASSERT_EQ(many[i].has_value(), one.has_value()) << paths[i].text();
        if (one) {
            EXPECT_EQ(*many[i], *one) << paths[i].text();
        }
    }
    EXPECT_TRUE(remote.metadata_many({}).empty());
}

// ab.md holds the two bytes "ab". One back from the end is offset 1, which leaves just "b" to
// read. After the rewind two bytes remain, so asking for exactly three ends in UnexpectedEof.
TEST(ReadSide, AnOpenedFileSeeksAndEndsAsOnDisk)
{
    Prepared at;
    ASSERT_TRUE(at.vault);
    auto opened = at.vault->open(vp("ab.md"));
    ASSERT_THAT(opened, IsOk());
    // Refers into `opened`, which has to stay alive while the reader is used.
    auto& reader = **opened;
    EXPECT_THAT(reader.stream_len(), HoldsValue(2u));
    ASSERT_THAT(reader.seek(-1, wendle_fs::SeekFrom::End), IsOk());
    std::string rest;
    EXPECT_THAT(reader.read_to_end(rest), HoldsValue(1u));
    EXPECT_EQ(rest, "b");
    ASSERT_THAT(reader.rewind(), IsOk());
    char three[3];
    EXPECT_THAT(reader.read_exact(three), FailedWithKind(ErrorKind::UnexpectedEof));
    EXPECT_THAT(at.vault->open(vp("missing.md")), FailedWithKind(ErrorKind::NotFound));
}

} // namespace read_side_tests
