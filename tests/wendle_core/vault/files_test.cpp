/*
 * Checks the vault's file helpers: reading notes, writing the vault's own files, finding free note
 * names, judging moves, gathering file facts and listing folders. Most tests build a small vault
 * in memory with mem_vault, and turn to a DiskFs over a temporary folder where symbolic links or
 * paths beyond the vault matter. Helpers that take a VPath are given paths relative to the vault's
 * root, while those that take a filesystem path get whole ones, which may lie outside it. Each
 * test sets up its own files, so none depends on another having run.
 */
#include "wendle_core/vault/files.hpp"
#include "wendle_fs/disk.hpp"

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace files_tests {

namespace fs = std::filesystem;
using namespace wendle_core::vault;
using wendle_fs::VPath;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;
using wendle_test::IsOk;
using wendle_test::vault::mem_vault;
using wendle_test::vault::ROOT;
using wendle_test::vault::ScriptedFs;

// Meant for literals known to parse: the result is dereferenced without a check.
VPath vpath(std::string_view text)
{
    return *VPath::parse(text);
}

TEST(VaultFiles, ReadingNotesRequiresUtf8)
{
    // The bytes c3 a9 are a whole UTF-8 character, while a lone e9 starts a three-byte sequence
    // that the text ends before finishing, so the second file must be refused and not repaired.
    wendle_test::TempDir dir;
    dir.write("vault/good.md", "caf\xc3\xa9");
    dir.write("vault/bad.md", "caf\xe9");
    wendle_fs::disk::DiskFs disk(dir / "vault");
    auto memory = mem_vault({ { "good.md", "caf\xc3\xa9" }, { "bad.md", "caf\xe9" } });

    // The casts give both pointers one type, which a braced list in a range-for needs. Running the
    // same checks on both holds disk and memory to the same error kinds and message.
    for (wendle_fs::Fs const* vault :
        { static_cast<wendle_fs::Fs const*>(&disk), static_cast<wendle_fs::Fs const*>(memory.get()) }) {
        EXPECT_THAT(read_note_in(*vault, vpath("good.md")), HoldsValue(std::string("caf\xc3\xa9")));
        EXPECT_THAT(read_note_in(*vault, vpath("bad.md")), FailedWith(ErrorKind::InvalidData, "not UTF-8 text"));
        EXPECT_THAT(read_note_in(*vault, vpath("missing.md")), FailedWithKind(ErrorKind::NotFound));
    }
    EXPECT_THAT(read_note(dir / "vault/good.md"), HoldsValue(std::string("caf\xc3\xa9")));
    EXPECT_THAT(read_note(dir / "vault/bad.md"), FailedWith(ErrorKind::InvalidData, "not UTF-8 text"));
    EXPECT_THAT(read_note(dir / "vault/missing.md"), FailedWithKind(ErrorKind::NotFound));

    // Unlike the note readers, bytes_at hands back the bytes as they are, so the file refused
    // above is readable here.
    EXPECT_EQ(bytes_at(disk, dir / "vault/bad.md"), "caf\xe9");
    EXPECT_EQ(bytes_at(*memory, ROOT / "bad.md"), "caf\xe9");
    dir.write("outside.png", "png");
    // The path lies outside the memory vault's root, so its bytes can only come from the real
    // disk.
    EXPECT_EQ(bytes_at(*memory, dir / "outside.png"), "png");
    // A missing file is an empty optional here, not an error as with read_note.
    EXPECT_EQ(bytes_at(*memory, ROOT / "missing.png"), std::nullopt);
}

TEST(VaultFiles, OwnWritesStayInsideADiskVault)
{
    wendle_test::TempDir dir;
    auto root = dir / "vault";
    dir.write("outside/kept.txt", "original");
    fs::create_directories(root);
    // The link sits inside the vault but leads out of it, so a path that looks local would land in
    // the outside folder if links were followed.
    fs::create_directory_symlink(dir / "outside", root / "linked");
    wendle_fs::disk::DiskFs disk(root);

    // Neither .wendle nor sub exists yet, so the write has to make the parent folders. The second
    // write below replaces the content and doesn't add to it.
    EXPECT_THAT(write_own_bytes_in(disk, vpath(".wendle/sub/order.wdo"), "one"), IsOk());
    EXPECT_EQ(dir.read("vault/.wendle/sub/order.wdo"), "one");
    EXPECT_THAT(write_own_bytes_in(disk, vpath(".wendle/sub/order.wdo"), "two"), IsOk());
    EXPECT_EQ(dir.read("vault/.wendle/sub/order.wdo"), "two");

    // Tried with a file that exists, a new one and an append, since each could reach through the
    // link in its own way.
    EXPECT_THAT(write_own_bytes_in(disk, vpath("linked/kept.txt"), "changed"), FailedWithKind(ErrorKind::Other));
    EXPECT_THAT(write_own_bytes_in(disk, vpath("linked/new.txt"), "changed"), FailedWithKind(ErrorKind::Other));
    EXPECT_THAT(append_own_in(disk, vpath("linked/kept.txt"), "changed"), FailedWithKind(ErrorKind::Other));
    // An error alone wouldn't prove that nothing was touched, so the outside folder is looked at
    // too.
    EXPECT_EQ(dir.read("outside/kept.txt"), "original");
    EXPECT_FALSE(fs::exists(dir / "outside/new.txt"));

    // The first append creates both the folder and the file; the second must keep what the first
    // wrote.
    EXPECT_THAT(append_own_in(disk, vpath(".wendle/log/journal"), "a\n"), IsOk());
    EXPECT_THAT(append_own_in(disk, vpath(".wendle/log/journal"), "b\n"), IsOk());
    EXPECT_EQ(dir.read("vault/.wendle/log/journal"), "a\nb\n");

    auto memory = mem_vault({});
    EXPECT_THAT(write_own_bytes_in(*memory, vpath(".wendle/hidden"), "x"), IsOk());
    EXPECT_THAT(append_own_in(*memory, vpath(".wendle/hidden"), "y"), IsOk());
    EXPECT_THAT(memory->read(vpath(".wendle/hidden")), HoldsValue(std::string("xy")));
}

TEST(VaultFiles, UniqueNotePath)
{
    struct Case {
        char const* name;
        std::vector<std::string> taken;
        char const* title;
        char const* expected; // nullptr: refused
    };
    // The bare title is preferred, then numbers from 2 upwards, stopping at the first free one.
    // With Plan.md and Plan 3.md taken, 2 is free and is chosen, though a higher number exists.
    // Titles that couldn't be a single file name are refused, not altered.
    Case const cases[] = {
        { "free", {}, "Plan", "Plan.md" },
        { "numbers from two", { "Plan.md" }, "Plan", "Plan 2.md" },
        { "first free number", { "Plan.md", "Plan 2.md" }, "Plan", "Plan 3.md" },
        { "gap is reused", { "Plan.md", "Plan 3.md" }, "Plan", "Plan 2.md" },
        { "other folder does not count", { "Other/Plan.md" }, "Plan", "Plan.md" },
        { "slash", {}, "a/b", nullptr },
        { "parent", {}, "..", nullptr },
        { "colon", {}, "a:b", nullptr },
        { "backslash", {}, "a\\b", nullptr },
        { "empty", {}, "", nullptr },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> files;
        for (auto const& path : c.taken)
            files.emplace_back(path, "");
        auto vault = mem_vault(files);
        auto found = unique_note_path_in(*vault, ROOT, c.title);
        if (c.expected)
            EXPECT_THAT(found, HoldsValue(ROOT / c.expected));
        else
            EXPECT_THAT(found, FailedWithKind(ErrorKind::InvalidInput));
    }

    // With every name reported as taken, the search has to give up with an error and not count on
    // forever.
    ScriptedFs full(mem_vault({}));
    full.always_taken = true;
    EXPECT_THAT(unique_note_path_in(full, ROOT / "Notes", "Plan"),
        FailedWith(ErrorKind::AlreadyExists, "no free name for Plan in /vault/Notes"));

    // A dangling link on disk takes the name as a file would.
    wendle_test::TempDir dir;
    fs::create_directories(dir / "vault");
    fs::create_symlink(dir / "nowhere", dir / "vault/Plan.md");
    wendle_fs::disk::DiskFs disk(dir / "vault");
    EXPECT_THAT(unique_note_path_in(disk, dir / "vault", "Plan"), HoldsValue(dir / "vault/Plan 2.md"));
    // The same question for a folder outside the disk vault's root: there too the dangling link
    // must count as taken.
    fs::create_symlink(dir / "nowhere", dir / "Plan.md");
    EXPECT_THAT(unique_note_path_in(disk, dir.path(), "Plan"), HoldsValue(dir / "Plan 2.md"));
}

TEST(VaultFiles, CanMoveInto)
{
    struct Case {
        char const* item;
        char const* folder;
        bool allowed;
    };
    // A move is refused into the item itself, into anything below it, and into the folder it is
    // already in, with or without a trailing slash. Names are compared whole: /vault/ab begins
    // with the same letters as /vault/a but isn't inside it, so that move is allowed.
    Case const cases[] = {
        { "/vault/a", "/vault/a/b", false },
        { "/vault/a", "/vault/a", false },
        { "/vault/a", "/vault", false },
        { "/vault/a", "/vault/", false },
        { "/vault/a", "/vault/c", true },
        { "/vault/a", "/vault/ab", true },
        { "/vault/a/x.md", "/vault", true },
        { "/vault/a/x.md", "/vault/a", false },
        { "x.md", "/vault", true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(can_move_into(c.item, c.folder), c.allowed) << c.item << " into " << c.folder;
}

TEST(VaultFiles, FileInfo)
{
    auto vault = mem_vault({
        { "words.md", "hello, world \xe2\x80\x94 42 !!" },
        { "dated.md", "---\ndate: 2020-01-01\ncreated: 2021-02-03\nmodified: 2022\n---\nbody text\n" },
        { "only-date.md", "---\ndate: 2020-01-01\nlast_modified: 2023\n---\n" },
        { "bad.md", "\xff" },
        { "photo.png", "12345" },
    });

    auto words = file_info_in(*vault, vpath("words.md"));
    ASSERT_TRUE(words);
    // Words are runs between white space, so the dash and the "!!" count: hello, / world / dash /
    // 42 / !! makes 5. The size is in bytes, the dash taking three: 13 + 3 + 6 = 22.
    EXPECT_EQ(words->words, 5U);
    EXPECT_EQ(words->size, 22U);
    EXPECT_TRUE(words->modified);
    EXPECT_EQ(words->created_text, std::nullopt);

    auto dated = file_info_in(*vault, vpath("dated.md"));
    ASSERT_TRUE(dated);
    // Both date and created are present, and created wins; only-date.md below shows date used when
    // it stands alone, and last_modified accepted like modified.
    EXPECT_EQ(dated->created_text, "2021-02-03");
    EXPECT_EQ(dated->updated_text, "2022");
    EXPECT_EQ(dated->words, 10U) << "the front matter counts, as the editor counts it";

    auto only_date = file_info_in(*vault, vpath("only-date.md"));
    ASSERT_TRUE(only_date);
    EXPECT_EQ(only_date->created_text, "2020-01-01");
    EXPECT_EQ(only_date->updated_text, "2023");
    EXPECT_EQ(only_date->words, 6U);

    // Text that isn't UTF-8 loses only its word count; the size is still reported.
    auto bad = file_info_in(*vault, vpath("bad.md"));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->size, 1U);
    EXPECT_EQ(bad->words, std::nullopt);

    auto photo = file_info_in(*vault, vpath("photo.png"));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size, 5U);
    // The photo's bytes would pass as text, "12345", yet no words are counted.
    EXPECT_EQ(photo->words, std::nullopt);

    EXPECT_EQ(file_info_in(*vault, vpath("missing.md")), std::nullopt);

    struct Count {
        char const* text;
        size_t words;
    };
    // The literal with the no-break space is split before "d" because a hex escape takes every hex
    // digit that follows, and would swallow the letter.
    Count const counts[] = {
        { "", 0 }, { "  \t\n", 0 }, { "one", 1 }, { "-- ... !!", 3 }, { "# Title", 2 },
        { "a-b c\xc2\xa0"
          "d",
            3 }, // no-break space separates
        { "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe4\xb8\x96\xe7\x95\x8c", 2 },
        { "x\xe2\x80\x83y", 2 }, // em space
    };
    for (auto const& c : counts)
        EXPECT_EQ(count_words(c.text), c.words) << c.text;
}

TEST(VaultFiles, FilesUnder)
{
    auto vault = mem_vault({ { "a/x.md", "" }, { "a/.hidden", "" }, { "a/sub/y.png", "" }, { "b.md", "" } });
    auto found = files_under_in(*vault, vpath("a"));
    ASSERT_THAT(found, IsOk());
    std::vector<std::string> texts;
    for (auto const& path : *found)
        texts.push_back(path.text());
    // Sorted so that the check doesn't rest on the order of the listing. The hidden file and the
    // one in the subfolder must both be there.
    std::ranges::sort(texts);
    EXPECT_EQ(texts, (std::vector<std::string> { "a/.hidden", "a/sub/y.png", "a/x.md" }));

    // A folder that doesn't exist lists as empty and isn't an error, whereas a file given as the
    // folder fails, as the last check shows.
    EXPECT_THAT(files_under_in(*vault, vpath("missing")), HoldsValue(std::vector<VPath> {}));

    wendle_test::TempDir dir;
    dir.write("vault/f/x.md", "");
    dir.write("elsewhere/y.md", "");
    // One link to a folder and one to a file: neither the link nor what lies behind it may appear
    // in the list.
    fs::create_directory_symlink(dir / "elsewhere", dir / "vault/f/link");
    fs::create_symlink(dir / "elsewhere/y.md", dir / "vault/f/y.md");
    wendle_fs::disk::DiskFs disk(dir / "vault");
    EXPECT_THAT(files_under_in(disk, vpath("f")), HoldsValue(std::vector<VPath> { vpath("f/x.md") }));
    EXPECT_THAT(files_under_in(disk, vpath("f/x.md")), FailedWithKind(ErrorKind::NotADirectory));
}

TEST(VaultFiles, FileAndFolderTests)
{
    wendle_test::TempDir dir;
    dir.write("vault/a/x.md", "");
    dir.write("outside/y.md", "");
    wendle_fs::disk::DiskFs disk(dir / "vault");
    auto memory = mem_vault({ { "a/x.md", "" } });
    struct Case {
        fs::path path;
        bool file;
        bool folder;
    };
    // Covers the vault's root itself and paths outside it, which must be answered as well as those
    // within. Both questions are asked of every path, so a missing one has to be neither file nor
    // folder.
    Case const disk_cases[] = {
        { dir / "vault/a/x.md", true, false },
        { dir / "vault/a", false, true },
        { dir / "vault/missing", false, false },
        { dir / "vault", false, true },
        { dir / "outside/y.md", true, false },
        { dir / "outside", false, true },
        { dir / "outside/missing", false, false },
    };
    for (auto const& c : disk_cases) {
        EXPECT_EQ(is_file_at(disk, c.path), c.file) << c.path;
        EXPECT_EQ(is_dir_at(disk, c.path), c.folder) << c.path;
    }
    EXPECT_TRUE(is_file_at(*memory, ROOT / "a/x.md"));
    EXPECT_TRUE(is_dir_at(*memory, ROOT / "a"));
    EXPECT_FALSE(is_file_at(*memory, ROOT / "a/missing.md"));
}

} // namespace files_tests
