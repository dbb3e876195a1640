// A plugin's own files folder: which paths it takes, links refused on the
// way and in a race, the room it holds to, and what listing, removing,
// renaming and opening give.

#include "wendle_script/files.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace wendle_script::files {
namespace script_files_tests {

    namespace fs = std::filesystem;

    std::vector<std::uint8_t> bytes_of(std::string_view text)
    {
        return { text.begin(), text.end() };
    }

    /// A files folder inside a temporary one, with a sentinel file beside
    /// it that nothing may touch.
    struct Folder {
        wendle_test::TempDir dir;
        Sandbox box;
        Folder()
        {
            // The root is set and made before a test touches the box. The sentinel goes beside it
            // and not inside, so it counts in no listing and no usage(), while a path that climbed
            // out by .. would land next to it.
            box.root = dir / "files";
            fs::create_directories(box.root);
            dir.write("sentinel", "untouched");
        }
        bool sentinel_untouched() const
        {
            // A sentinel that is gone or can't be opened reads as empty text, so the answer is
            // false for a removed file as well as for a changed one.
            std::ifstream in(dir / "sentinel");
            // The extra parentheses round the first iterator keep this line from being parsed as
            // the declaration of a function.
            std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text == "untouched";
        }
    };

    TEST(FilesFolder, PathsItRefusesWithTheirReasons)
    {
        Folder f;
        struct Row {
            std::string path;
            // Borrowed from the strings declared just below, which have to outlive the rows.
            char const* reason;
        };
        std::string const slash = "paths start inside its folder, without a /";
        std::string const odd = "it has a \\, a : or a control character";
        std::string const part = "a part of it is empty, . or ..";
        std::string const name = "a name in it is too long, ends in a dot or a space, or is one the system keeps";
        // Some rows break two rules and so pin the order of the checks: "/a" also has an empty
        // part but gets the slash reason, and 513 letters are too long for a name but get the
        // reason about the whole path. "con.txt" and "aux.tar.gz" show a kept name matched up to
        // its first dot, in either case. The NUL row passes its length, 3, or the string would end
        // after "a".
        Row const rows[] = {
            { "/a", slash.c_str() },
            { "a\\b", odd.c_str() },
            { "a:b", odd.c_str() },
            { "a\tb", odd.c_str() },
            { "a\u0085b", odd.c_str() },
            { std::string("a\0b", 3), odd.c_str() },
            { "a//b", part.c_str() },
            { "./a", part.c_str() },
            { "a/..", part.c_str() },
            { "../x", part.c_str() },
            { "a/../../x", part.c_str() },
            { std::string(256, 'n'), name.c_str() },
            { "a.", name.c_str() },
            { "a ", name.c_str() },
            { "CON", name.c_str() },
            { "con.txt", name.c_str() },
            { "Lpt9.log", name.c_str() },
            { "aux.tar.gz", name.c_str() },
            { "d/NUL", name.c_str() },
            { std::string(513, 'a'), "it's longer than 512 bytes" },
            { "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q", "it's more than 16 folders deep" },
        };
        for (Row const& row : rows) {
            auto resolved = f.box.resolve(row.path);
            ASSERT_FALSE(resolved) << row.path;
            EXPECT_EQ(resolved.error(), "“" + row.path + "” isn't a path in its files: " + row.reason);
        }
        // Near misses that pass: com10 has two digits, a dot may come first, and %2e stays as
        // written, not decoded to a dot. Three names of 170 with two slashes are exactly 512
        // bytes, and a to p are exactly 16 parts.
        for (std::string const& path : std::vector<std::string> { "com10", "console", ".hidden", "ā.txt", "%2e%2e/x",
                 std::string(170, 'a') + "/" + std::string(170, 'b') + "/" + std::string(170, 'c'),
                 std::string("a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p") }) {
            auto resolved = f.box.resolve(path);
            ASSERT_TRUE(resolved) << path << ": " << resolved.error();
            EXPECT_EQ(resolved->full, f.box.root / path);
        }
        EXPECT_EQ(f.box.resolve("a/b/")->full, f.box.root / "a" / "b");
        // The empty path is the folder itself, with no parts. Resolving it succeeds, so operations
        // that need a name refuse it on their own, as write, rename and remove do below.
        EXPECT_TRUE(f.box.resolve("")->parts.empty());
        // Slashes at the end are all dropped, whereas the empty part in the middle of "a//b" is
        // refused.
        EXPECT_TRUE(f.box.resolve("a///")->parts.size() == 1);
        // The leading slash has to be looked at before the trailing ones are dropped, or "///"
        // would shrink to "" and name the folder itself.
        EXPECT_FALSE(f.box.resolve("///")) << "it begins with a /";
    }

    TEST(FilesFolder, LinksAreNeverFollowedOrListed)
    {
        Folder f;
        fs::create_directory(f.dir / "elsewhere");
        fs::create_directory_symlink(f.dir / "elsewhere", f.box.root / "x");
        // The message quotes the whole path that was asked for, not just the part that is the
        // link.
        std::string const through = "“x/y” goes through a link, and a plugin's files are never links";
        EXPECT_EQ(f.box.read("x/y").error(), through);
        EXPECT_EQ(f.box.write("x/y", bytes_of("no"), false).error(), through);
        EXPECT_EQ(f.box.write("x", bytes_of("no"), true).error(),
            "“x” goes through a link, and a plugin's files are never links")
            << "nor is the link itself written over";
        EXPECT_EQ(f.box.write("x", bytes_of("no"), false).error(),
            "“x” goes through a link, and a plugin's files are never links");
        EXPECT_EQ(f.box.list("x/y").error(), through);
        EXPECT_EQ(f.box.remove("x/y").error(), through);
        EXPECT_EQ(f.box.rename("x/y", "z").error(), through);
        // exists() gives a plain bool, so a path through a link looks like one that isn't there
        // instead of raising the reason.
        EXPECT_FALSE(f.box.exists("x/y"));
        EXPECT_TRUE(f.box.list("")->empty()) << "the link itself isn't listed";
        EXPECT_EQ(f.box.usage()->entries, 1u) << "but it is counted";
        EXPECT_TRUE(fs::is_empty(f.dir / "elsewhere"));

        // The folder itself a link: every operation says so.
        Folder g;
        fs::remove(g.box.root);
        // The link is made while its target doesn't exist yet, which is allowed; the target
        // follows on the next line, so the refusals below aren't owed to a dangling link.
        fs::create_directory_symlink(g.dir / "elsewhere", g.box.root);
        fs::create_directory(g.dir / "elsewhere");
        std::string const folder = "its files folder is a link, so wendle won't use it";
        EXPECT_EQ(g.box.read("a").error(), folder);
        EXPECT_EQ(g.box.write("a", bytes_of("no"), false).error(), folder);
        EXPECT_EQ(g.box.list("").error(), folder);
        EXPECT_EQ(g.box.remove("a").error(), folder);
        EXPECT_EQ(g.box.rename("a", "b").error(), folder);
        // A name ending in .md, so that the kind of file can't be what is refused here.
        EXPECT_EQ(g.box.open_path("a.md").error(), folder);
        EXPECT_EQ(g.box.usage().error(), folder);
        EXPECT_TRUE(fs::is_empty(g.dir / "elsewhere"));
    }

    TEST(FilesFolder, ALinkSwappedInMidWayIsRefusedByTheSystem)
    {
        Folder f;
        fs::create_directory(f.dir / "outside");
        ASSERT_TRUE(f.box.write("d/f", bytes_of("in"), false));
        std::atomic<bool> done = false;
        // Each round moves the real folder aside, puts a link in its place, takes the link away
        // and moves the folder back, so "d" is by turns a folder, missing and a link. Errors are
        // ignored because a write may make "d" again in the gap and cause a step to fail. Nothing
        // between here and join() may leave the test: destroying a thread that is still joinable
        // ends the program.
        std::thread swapper([&] {
            std::error_code ignored;
            while (!done) {
                fs::rename(f.box.root / "d", f.box.root / "real", ignored);
                fs::create_directory_symlink(f.dir / "outside", f.box.root / "d", ignored);
                fs::remove(f.box.root / "d", ignored);
                fs::rename(f.box.root / "real", f.box.root / "d", ignored);
            }
        });
        // The results are dropped because each depends on where the swapper stands at that moment.
        // What must hold in every case is checked afterwards: no write landed outside.
        for (int i = 0; i < 2000; ++i) {
            (void)f.box.write("d/f", bytes_of("again"), false);
            (void)f.box.read("d/f");
        }
        done = true;
        // Joined before the checks, so that nothing is moving while they look and the thread
        // doesn't outlive the folder it refers to.
        swapper.join();
        EXPECT_TRUE(fs::is_empty(f.dir / "outside"));
        EXPECT_TRUE(f.sentinel_untouched());
    }

    TEST(FilesFolder, ReadingWritingAndTheRoomItHolds)
    {
        Folder f;
        auto missing = f.box.read("missing");
        ASSERT_TRUE(missing) << missing.error();
        // Two layers: the outer result says whether reading was allowed, the inner one whether
        // there is a file. A missing file is thus a success that holds nothing, and a file that is
        // there is reached by **.
        EXPECT_FALSE(*missing);
        EXPECT_EQ(f.box.write("", bytes_of("x"), false).error(), "a file needs a name");
        ASSERT_TRUE(f.box.write("a/b/c.txt", bytes_of("abc"), false));
        EXPECT_EQ(f.box.usage(), (Usage { 3, 3 })) << "two folders and the file";
        EXPECT_EQ(f.box.read("a").error(), "“a” is a folder");
        EXPECT_EQ(f.box.write("a", bytes_of("x"), false).error(), "“a” is a folder");
        // The last argument chooses between appending (true: "abc" and "de" give "abcde") and
        // replacing the contents (false, as with "z" below).
        ASSERT_TRUE(f.box.write("a/b/c.txt", bytes_of("de"), true));
        EXPECT_EQ(**f.box.read("a/b/c.txt"), bytes_of("abcde"));
        ASSERT_TRUE(f.box.write("a/b/c.txt", bytes_of("z"), false));
        EXPECT_EQ(**f.box.read("a/b/c.txt"), bytes_of("z"));
        // Bytes come first, then entries. The earlier { 3, 3 } couldn't tell the two apart;
        // replacing five bytes by one changes only the first.
        EXPECT_EQ(f.box.usage(), (Usage { 1, 3 }));

        std::vector<std::uint8_t> const full(FILE_LIMIT, 'x');
        ASSERT_TRUE(f.box.write("f", full, false));
        EXPECT_EQ(f.box.read("f")->value().size(), FILE_LIMIT) << "exactly the limit is read";
        // An append is measured as what is there plus what is added, here the limit and one byte
        // more. A replacing write is measured by its new bytes alone, so the next line passes.
        EXPECT_EQ(f.box.write("f", bytes_of("1"), true).error(), "a file holds at most 20 MB");
        EXPECT_TRUE(f.box.write("f", full, false)) << "rewriting it whole fits";
        // Goes round the sandbox on purpose. The temporary stream closes at the end of the
        // statement, so the byte is on disk before the read.
        std::ofstream(f.box.root / "f", std::ios::app) << "1";
        EXPECT_EQ(f.box.read("f").error(), "“f” is more than 20 MB");

        // Grown by another program since the last walk: no false refusal.
        EXPECT_TRUE(f.box.write("f", bytes_of("small"), false));
        EXPECT_TRUE(f.sentinel_untouched());
    }

    TEST(FilesFolder, TheEntriesLimitCountsFilesFoldersAndWhatRenamesMake)
    {
        Folder f;
        // Made directly, not through write(). Each temporary stream closes at once, leaving 9999
        // empty files, "0" to "9998", and room for exactly one more entry.
        for (int i = 0; i < 9'999; ++i)
            std::ofstream(f.box.root / std::to_string(i));
        std::string const full = "its files would take more than their room (100 MB, 10000 files and folders)";
        ASSERT_TRUE(f.box.write("last", {}, false)) << "exactly the limit";
        EXPECT_EQ(f.box.write("one more", {}, false).error(), full);
        EXPECT_TRUE(f.box.write("last", bytes_of("rewritten"), false));
        // The move itself adds nothing, but "deep" and "er" would be two new folders: 10000 + 2 is
        // over the limit. The next rename needs no folder, so it passes even though the room is
        // full.
        EXPECT_EQ(f.box.rename("0", "deep/er/0").error(), full) << "the folders it would make count";
        ASSERT_TRUE(f.box.rename("0", "1.moved")) << "a rename into a folder that is there";
        EXPECT_EQ(f.box.rename("1.moved", "1.moved/x").error(), "“1.moved” can't go inside itself");
        EXPECT_EQ(f.box.rename("nothing", "x").error(), "there's no “nothing”");
        EXPECT_EQ(f.box.rename("1", "2").error(), "there's a “2” already");
        EXPECT_EQ(f.box.rename("", "2").error(), "its files folder itself can't be moved");
    }

    TEST(FilesFolder, ListingRemovingAndOpening)
    {
        Folder f;
        EXPECT_EQ(f.box.list("none"), std::vector<Listed> {});
        for (char const* path : { "b.txt", "a.txt", "Z/inner.md", "m/x" })
            ASSERT_TRUE(f.box.write(path, bytes_of("12"), false));
        // A name that isn't valid UTF-8. Neither it nor the link made next appears in the listing
        // below.
        std::ofstream(f.box.root / "bad\xff");
        fs::create_symlink(f.box.root / "a.txt", f.box.root / "link");
        // Folders come first, with size 0, then files with their bytes. Within each group names go
        // by byte value, so "Z" is before "m".
        EXPECT_EQ(f.box.list(""),
            (std::vector<Listed> { { "Z", 0, true }, { "m", 0, true }, { "a.txt", 2, false }, { "b.txt", 2, false } }));

        EXPECT_EQ(f.box.remove("").error(), "its files folder itself can't be removed; remove what's in it");
        // Removing what isn't there counts as done, not as a failure.
        EXPECT_TRUE(f.box.remove("nowhere"));
        ASSERT_TRUE(f.box.remove("Z"));
        EXPECT_FALSE(f.box.exists("Z/inner.md"));
        EXPECT_TRUE(fs::exists(f.box.root / "a.txt")) << "the link's target stays";

        ASSERT_TRUE(f.box.write("N.MD", bytes_of("#"), false));
        ASSERT_TRUE(f.box.write("n", bytes_of("#"), false));
        ASSERT_TRUE(f.box.write("n.pdf", bytes_of("#"), false));
        ASSERT_TRUE(f.box.write("m/.md", bytes_of("#"), false));
        EXPECT_EQ(f.box.open_path("N.MD"), f.box.root / "N.MD");
        EXPECT_EQ(f.box.open_path("a.txt"), f.box.root / "a.txt");
        // All three exist, so only their kind can be refused. "m/.md" is a name that starts with a
        // dot and has no extension, while "N.MD" above passes because case doesn't matter.
        for (char const* refused : { "n", "n.pdf", "m/.md" })
            EXPECT_EQ(f.box.open_path(refused).error(),
                std::string("“") + refused
                    + "” isn't a note's kind of file (.md, .markdown or .txt), so a tab can't show it");
        // "m" has no extension either, so being a folder is checked before the kind of file.
        EXPECT_EQ(f.box.open_path("m").error(), "“m” is a folder");
        EXPECT_EQ(f.box.open_path("gone.md").error(), "there's no “gone.md” in its files");
        EXPECT_TRUE(f.sentinel_untouched());
    }

} // namespace script_files_tests
} // namespace wendle_script::files
