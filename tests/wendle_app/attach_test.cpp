// Files brought into the vault: which folder, which name, when an identical
// file is reused, pictures turned into WebP, links in place of copies, and
// the texts pasted files and pictures arrive as. Each import case runs on a
// folder vault and on the in-memory vault behind encrypted ones.

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/result_matchers.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/attach.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_ui/images/encode.hpp"
#include "wendle_ui/sidebar/picture_files.hpp"
#include "wrapped_fs.hpp"

namespace attach_tests {

namespace fs = std::filesystem;
namespace attach = wendle_app::attach;
using attach::Link;
using attach::WebP;
using wendle_test::FailedWith;
using wendle_test::TempDir;

/// A vault of one backend beside an outside folder the sources come from.
struct Place {
    // Declared first because root and outside are built from it and members are initialised in
    // declaration order. It is also destroyed last, after the backend that works inside it.
    TempDir dir;
    fs::path root;
    fs::path outside = dir / "outside";
    std::unique_ptr<wendle_fs::Fs> fs;

    /// The in-memory vault's root is an empty folder on the disk, so that a
    /// path climbing out of it through ".." leads somewhere.
    explicit Place(bool disk)
        : root(dir / "vault")
    {
        fs::create_directories(outside);
        fs::create_directories(root);
        if (disk)
            fs = std::make_unique<wendle_fs::disk::DiskFs>(root);
        else
            fs = wendle_fs::mem::MemFs::holding(root, {});
    }

    // Writes a file into the outside folder, on the real disk for both backends, and returns its
    // path. Tests that use one name again, as the byte comparison does with "other.bin", count on
    // the new bytes replacing the old.
    fs::path source(std::string_view name, std::string_view bytes) const
    {
        return dir.write("outside/" + std::string(name), bytes);
    }
    // Reads through the vault's own Fs, since the files of the in-memory vault aren't on the disk.
    // Failures come back as marker texts instead of stopping the test, so an EXPECT_EQ on the
    // content fails and prints what went wrong.
    std::string bytes(fs::path const& path) const
    {
        auto const at = wendle_fs::VPath::from_abs(root, path);
        if (!at)
            return "<not in the vault>";
        auto read = fs->read(*at);
        return read ? *read : "<unreadable>";
    }
    /// The names in a vault folder, sorted.
    std::vector<std::string> names(fs::path const& folder) const
    {
        std::vector<std::string> out;
        // Unlike in bytes(), the result of from_abs is handed on without a check. A listing that
        // fails gives an empty list, so callers can't tell a missing folder from an empty one; the
        // test that nothing was copied is content with either.
        auto const at = wendle_fs::VPath::from_abs(root, folder);
        auto listed = fs->read_dir(at);
        if (listed) {
            for (auto const& entry : *listed)
                out.push_back(entry.name);
        }
        // Sorted so that tests can compare with a fixed list whatever order the backend lists its
        // entries in.
        std::ranges::sort(out);
        return out;
    }
};

std::string as_text(std::vector<std::uint8_t> const& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

wendle_ui::images::Rgba flat(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> colour)
{
    wendle_ui::images::Rgba out { width, height, {} };
    for (std::uint32_t i = 0; i < width * height; ++i)
        out.bytes.insert(out.bytes.end(), colour.begin(), colour.end());
    return out;
}

// Random bytes in all four channels, transparency included. The generator's output for a seed is
// fixed by the C++ standard, so two calls with the same arguments give the same picture, which the
// WebP test needs when it measures one and imports the other.
wendle_ui::images::Rgba noise(std::uint32_t side, unsigned seed)
{
    std::mt19937 random(seed);
    wendle_ui::images::Rgba out { side, side, std::vector<std::uint8_t>(std::size_t { side } * side * 4) };
    for (std::uint8_t& byte : out.bytes)
        byte = static_cast<std::uint8_t>(random());
    return out;
}

/// One pixel, shown twice: an animation of two frames.
std::string two_frame_gif()
{
    // The lengths 19 and 23 are given because the data holds zero bytes: built from the pointer
    // alone, the string would end at the first of them. A change to either literal has to change
    // its count too.
    std::string const head("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
    std::string const frame(
        "\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 23);
    return head + frame + frame + ";";
}

// Returns what the command prints to standard output. The exit status is dropped and a pipe that
// can't be opened gives an empty text, so callers have to judge by the output alone.
std::string run(std::string const& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer {};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

// Asks the shell whether it can find the program, by exit status only. The name goes into the
// command line as it is, so it should be a plain word.
bool have(char const* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(AttachmentsDir, FollowsTheSettingWithoutLeavingTheVault)
{
    fs::path const root = "/v";
    struct Case {
        char const* setting;
        std::optional<fs::path> target;
        fs::path expected;
    };
    // A setting that starts with "." counts from the target note's folder, and without a note in
    // the vault it falls back to "attachments". "/vault-not" begins with the letters of "/v" but
    // is another folder, so whole path parts must be compared. Parts that climb are dropped:
    // "./../../up" beside /v/a/note.md gives /v/a/up, not /up. A leading slash still means the
    // vault's top, backslashes separate like slashes, and spaces around the setting go.
    Case const cases[] = {
        { "", std::nullopt, "/v/attachments" },
        { "   ", fs::path("/v/a/note.md"), "/v/attachments" },
        { "./assets", fs::path("/v/a/b/note.md"), "/v/a/b/assets" },
        { "./assets", std::nullopt, "/v/attachments" },
        { "./assets", fs::path("/elsewhere/note.md"), "/v/attachments" },
        { "./assets", fs::path("/vault-not/note.md"), "/v/attachments" },
        { ".", fs::path("/v/a/note.md"), "/v/a" },
        { "./../../up", fs::path("/v/a/note.md"), "/v/a/up" },
        { "../outside", std::nullopt, "/v/outside" },
        { " pics\\2024 ", std::nullopt, "/v/pics/2024" },
        { "/abs//x/./y/", std::nullopt, "/v/abs/x/y" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(attach::attachments_dir(root, c.setting, c.target), c.expected) << '"' << c.setting << '"';
}

TEST(AttachNames, StemAndExtension)
{
    struct Case {
        char const* path;
        char const* stem;
        char const* extension;
    };
    Case const cases[] = {
        { "/a/photo.png", "photo", "png" },
        { "/a/archive.tar.gz", "archive.tar", "gz" },
        { "/a/.hidden", ".hidden", "" },
        { "/a/.hidden.png", ".hidden", "png" },
        { "/a/notes", "notes", "" },
        { "/a/", "Dropped file", "" },
    };
    for (Case const& c : cases) {
        attach::NameParts const parts = attach::name_parts(c.path);
        EXPECT_EQ(parts.stem, c.stem) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

// The parameter is true for the folder vault and false for the in-memory one. Each test gets a
// vault of its own. The attachments folder is only a path here and isn't created; p has to stay
// declared before it, since its initialiser reads p.root.
class Import : public testing::TestWithParam<bool> {
protected:
    Place p { GetParam() };
    fs::path folder = p.root / "attachments";
};

TEST_P(Import, AFileInTheVaultIsItsOwnAnswerUnlessItsPathClimbs)
{
    // This file is never written to the vault, and import still answers with its path: the answer
    // rests on the path, not on finding the file.
    fs::path const inside = p.root / "pics/cat.png";
    auto got = attach::import(*p.fs, inside, p.root, folder, Link::Copy, WebP::Keep);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, inside);
    EXPECT_TRUE(p.names(folder).empty()) << "nothing is copied";

    // Through "..", a path that starts with the vault's leads out of it.
    p.source("dog.png", "woof");
    // Taken part by part this path begins with the vault's root, so a check of the beginning alone
    // would take it for a file already inside and copy nothing.
    fs::path const climbing = p.root / ".." / "outside" / "dog.png";
    got = attach::import(*p.fs, climbing, p.root, folder, Link::Copy, WebP::Keep);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, folder / "dog.png");
    EXPECT_EQ(p.bytes(*got), "woof");
}

TEST_P(Import, TheSameFileTwiceIsKeptOnceAndAnotherOfItsNameIsNumbered)
{
    // Both texts, "first picture" here and "other picture" below, have 13 bytes. Equal name,
    // extension and size make the stored file a candidate for reuse, and only comparing the bytes
    // tells them apart.
    fs::path const first = p.source("photo.png", "first picture");
    auto a = attach::import(*p.fs, first, p.root, folder, Link::Copy, WebP::Keep);
    auto b = attach::import(*p.fs, first, p.root, folder, Link::Copy, WebP::Keep);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, folder / "photo.png");
    EXPECT_EQ(*b, *a);

    // Same size, other bytes: a new file, not the one already there.
    fs::path const other = p.dir / "elsewhere/photo.png";
    fs::create_directories(other.parent_path());
    p.dir.write("elsewhere/photo.png", "other picture");
    auto c = attach::import(*p.fs, other, p.root, folder, Link::Copy, WebP::Keep);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, folder / "photo 2.png");
    EXPECT_EQ(p.bytes(*c), "other picture");
    EXPECT_EQ(p.names(folder), (std::vector<std::string> { "photo 2.png", "photo.png" }));
}

// The second import gets a number although its bytes are the same, because the search for an
// identical file leaves out the vault's top folder. In a subfolder the first copy would have been
// reused.
TEST_P(Import, TheVaultsTopFolderFindsNoTwin)
{
    fs::path const note = p.source("name.md", "# Name\n");
    auto a = attach::import(*p.fs, note, p.root, p.root, Link::Copy, WebP::Keep);
    auto b = attach::import(*p.fs, note, p.root, p.root, Link::Copy, WebP::Keep);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, p.root / "name.md");
    EXPECT_EQ(*b, p.root / "name 2.md");
    EXPECT_EQ(p.bytes(*b), "# Name\n");
}

TEST_P(Import, PicturesBecomeWebPOnlyWhenThatIsSmaller)
{
    // Noise: lossless WebP can't beat the PNG's own bytes.
    std::string const png = as_text(wendle_ui::images::png_of(noise(8, 7)).value());
    ASSERT_GE(wendle_ui::images::webp_lossless(noise(8, 7)).value().size(), png.size()) << "the fixture's premise";
    auto kept = attach::import(*p.fs, p.source("noise.png", png), p.root, folder, Link::Copy, WebP::Convert);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, folder / "noise.png");
    EXPECT_EQ(p.bytes(*kept), png);

    std::string const gif = two_frame_gif();
    // Makes sure the picture counts as animated, since the case rests on that: the GIF has to come
    // through with its name and bytes unchanged even though conversion was asked for.
    ASSERT_EQ(wendle_ui::images::gif_animated(gif), true);
    auto animated = attach::import(*p.fs, p.source("blink.gif", gif), p.root, folder, Link::Copy, WebP::Convert);
    ASSERT_TRUE(animated);
    EXPECT_EQ(*animated, folder / "blink.gif");
    EXPECT_EQ(p.bytes(*animated), gif);

    // One colour: lossless WebP holds it in far fewer bytes.
    std::string const jpeg = picture_files::jpeg(64, 64);
    fs::path const source = p.source("red.jpg", jpeg);
    auto shrunk = attach::import(*p.fs, source, p.root, folder, Link::Copy, WebP::Convert);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(*shrunk, folder / "red.webp");
    std::string const webp = p.bytes(*shrunk);
    EXPECT_LT(webp.size(), jpeg.size());
    auto const pixels = wendle_ui::images::rgba_of(webp);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 64u);
    // The tool reads files from the disk, so the WebP is written out first; in the in-memory vault
    // it has no file there. Without the tool the test fails in CI, and elsewhere just leaves out
    // this check.
    if (have("webpinfo")) {
        fs::path const copy = p.dir.write("copy.webp", webp);
        EXPECT_NE(run("webpinfo " + copy.string()).find("Format: Lossless"), std::string::npos);
    } else if (wendle_test::in_ci())
        ADD_FAILURE() << "webpinfo is missing: its package in scripts/packages.txt brings it";

    // The folder holds the WebP and not the JPEG, so comparing the source's own bytes with what is
    // there would find nothing. Reuse works only if the converted bytes are what gets compared,
    // which also needs the encoder to give the same bytes twice.
    auto again = attach::import(*p.fs, source, p.root, folder, Link::Copy, WebP::Convert);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *shrunk) << "the second drop finds the first one's WebP";
    EXPECT_EQ(p.names(folder), (std::vector<std::string> { "blink.gif", "noise.png", "red.webp" }));
}

TEST_P(Import, ALinkWhereTheVaultLivesInFolders)
{
    fs::path const source = p.source("big.pdf", "%PDF-1.7 lots");
    auto got = attach::import(*p.fs, source, p.root, folder, Link::Symlink, WebP::Keep);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, folder / "big.pdf");
    EXPECT_EQ(p.bytes(*got), "%PDF-1.7 lots");
    std::error_code error;
    // The in-memory vault gets a copy even though a link was asked for, so only the folder vault
    // may show one. The error_code overload keeps is_symlink from throwing when no such file is on
    // the disk.
    bool const disk = GetParam();
    EXPECT_EQ(fs::is_symlink(*got, error), disk);
    if (disk) {
        EXPECT_EQ(fs::read_symlink(*got, error), source);
    }
}

TEST_P(Import, AFailedWriteKeepsTheFolderItMadeAndSaysWhy)
{
    // A folder can't be read as a file.
    fs::path const source = p.outside / "folder.png";
    // A folder with a picture's name passes as a source until it is read. By then the target
    // folder has been made, and it stays after the failure.
    fs::create_directories(source);
    auto got = attach::import(*p.fs, source, p.root, p.root / "deep/er", Link::Copy, WebP::Keep);
    ASSERT_FALSE(got);
    EXPECT_FALSE(got.error().message().empty());
    EXPECT_EQ(p.names(p.root / "deep"), (std::vector<std::string> { "er" }));

    auto const missing = attach::import(*p.fs, p.outside / "gone.png", p.root, folder, Link::Copy, WebP::Convert);
    EXPECT_FALSE(missing);

    // The two errors name different paths: create_parent complains about the parent, "/x/y" for
    // "/x/y/z.png", while write_new complains about the very path it was given.
    EXPECT_THAT(attach::create_parent(*p.fs, fs::path("/x/y/z.png")),
        FailedWith(wendle_shared::ErrorKind::InvalidInput, "/x/y isn't a place in this vault"));
    EXPECT_THAT(attach::write_new(*p.fs, fs::path("/x/y"), "bytes"),
        FailedWith(wendle_shared::ErrorKind::InvalidInput, "/x/y isn't a place in this vault"));
    ASSERT_TRUE(attach::write_new(*p.fs, folder / "one.txt", "1"));
    EXPECT_FALSE(attach::write_new(*p.fs, folder / "one.txt", "2")) << "a file there is never replaced";
    EXPECT_EQ(p.bytes(folder / "one.txt"), "1");
}

// A copy goes into a temporary file beside its target and takes the
// target's name only once whole: a full disk, a stop or a name taken
// meanwhile leaves nothing of it behind.
TEST_P(Import, ACopyTakesItsNameOnlyWhenWhole)
{
    // Three mebibytes and 17 bytes make four pieces, the last one short, so both the full and the
    // partial piece are exercised.
    std::string bytes(3 * (1 << 20) + 17, '\0');
    // The pattern repeats every 251 bytes, which doesn't divide a mebibyte, so the pieces begin
    // differently: the first with 0, the second with 39. Pieces swapped or written twice would
    // therefore show in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    fs::path const source = p.source("film.bin", bytes);
    attach::Copying copying;
    std::vector<std::vector<std::string>> seen;
    // Lists the folder at each report of progress. Even at the fourth, when all bytes are written,
    // the temporary name is expected, so the renaming has to come after the last report.
    copying.advanced = [&] { seen.push_back(p.names(folder)); };
    auto got = attach::import(*p.fs, source, p.root, folder, Link::Copy, WebP::Keep, &copying);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, folder / "film.bin");
    EXPECT_TRUE(p.bytes(*got) == bytes) << "every byte, in order";
    EXPECT_EQ(copying.done.load(), bytes.size());
    ASSERT_EQ(seen.size(), 4u) << "in pieces of a mebibyte";
    for (auto const& names : seen)
        EXPECT_EQ(names, (std::vector<std::string> { ".film.bin.wendle-tmp" })) << "not under its name meanwhile";
    EXPECT_EQ(p.names(folder), (std::vector<std::string> { "film.bin" }));

    // One byte longer than film.bin, so it can't be taken for the same file and each import below
    // really starts a copy.
    fs::path const other = p.source("other.bin", bytes + "x");
    // The deleter does nothing because p.fs keeps ownership; an ordinary shared_ptr would delete
    // the backend a second time. The wrapper must not be used after p is gone.
    std::shared_ptr<wendle_fs::Fs> const borrowed(p.fs.get(), [](wendle_fs::Fs*) {});
    wendle_test::WrappedFs full(borrowed);
    int pieces = 0;
    // Lets two writes through and fails from the third on, so the error arrives when the temporary
    // file already has content that must be cleared away.
    full.fail_writes([&](wendle_fs::VPath const&) -> std::optional<wendle_shared::Error> {
        if (++pieces < 3)
            return std::nullopt;
        return wendle_shared::Error(wendle_shared::ErrorKind::StorageFull, "No space left on device");
    });
    EXPECT_THAT(attach::import(full, other, p.root, folder, Link::Copy, WebP::Keep),
        FailedWith(wendle_shared::ErrorKind::StorageFull, "No space left on device"));
    EXPECT_EQ(p.names(folder), (std::vector<std::string> { "film.bin" })) << "the disk filled up";

    attach::Copying stopping;
    // The flag is set from inside the first progress report, so import has to look at it after the
    // copy has begun, not just at the start.
    stopping.advanced = [&] { stopping.stop = true; };
    EXPECT_THAT(attach::import(*p.fs, other, p.root, folder, Link::Copy, WebP::Keep, &stopping),
        FailedWith(wendle_shared::ErrorKind::Interrupted, std::string(attach::STOPPED)));
    EXPECT_EQ(p.names(folder), (std::vector<std::string> { "film.bin" })) << "stopped, as when the window closes";

    attach::Copying raced;
    // Plays another writer who takes the name during the copy. Progress is reported for each
    // piece, so the check with taken() keeps the callback from trying to write the file again.
    // Import had settled on "other.bin" before that, and it fails at the end instead of replacing
    // the file or counting on to another number.
    raced.advanced = [&] {
        if (!p.fs->taken(*wendle_fs::VPath::parse("attachments/other.bin"))) {
            ASSERT_TRUE(attach::write_new(*p.fs, folder / "other.bin", "theirs"));
        }
    };
    auto const taken = attach::import(*p.fs, other, p.root, folder, Link::Copy, WebP::Keep, &raced);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind(), wendle_shared::ErrorKind::AlreadyExists);
    EXPECT_EQ(p.bytes(folder / "other.bin"), "theirs") << "what took the name stays";
    EXPECT_EQ(p.names(folder), (std::vector<std::string> { "film.bin", "other.bin" }));
}

TEST_P(Import, UniqueNamesCountUpAndSizedFindsOnlyExactSizes)
{
    fs::path const pics = p.root / "pics";
    EXPECT_EQ(attach::unique(*p.fs, pics, "photo", "png"), pics / "photo.png");
    // The folder pics doesn't exist yet, so write_new has to make it. Before that, unique simply
    // found the first name free.
    ASSERT_TRUE(attach::write_new(*p.fs, pics / "photo.png", "12345"));
    EXPECT_EQ(attach::unique(*p.fs, pics, "photo", "png"), pics / "photo 2.png");
    ASSERT_TRUE(attach::write_new(*p.fs, pics / "photo 2.png", "1234"));
    EXPECT_EQ(attach::unique(*p.fs, pics, "photo", "png"), pics / "photo 3.png");
    ASSERT_TRUE(attach::write_new(*p.fs, pics / "notes", "12345"));
    EXPECT_EQ(attach::unique(*p.fs, pics, "notes", ""), pics / "notes 2");

    // Of the files now in pics, only two fit "png" and 5 bytes. LOUD.PNG counts because case is
    // ignored in the extension; "photo 2.png" has 4 bytes, photo.jpg another extension, notes none
    // at all, and folder.png is a folder.
    ASSERT_TRUE(attach::write_new(*p.fs, pics / "LOUD.PNG", "abcde"));
    ASSERT_TRUE(attach::write_new(*p.fs, pics / "photo.jpg", "12345"));
    ASSERT_TRUE(p.fs->create_dir_all(*wendle_fs::VPath::from_abs(p.root, pics / "folder.png")));
    std::vector<fs::path> found = attach::sized(*p.fs, pics, "png", 5);
    std::ranges::sort(found);
    EXPECT_EQ(found, (std::vector<fs::path> { pics / "LOUD.PNG", pics / "photo.png" }));
    EXPECT_TRUE(attach::sized(*p.fs, pics, "", 5).empty()) << "a name without a dot never matches";
    // Two files have the right extension and size, and the content picks between them. "abcdf"
    // below has that size as well, but matches neither.
    EXPECT_EQ(attach::same_in(*p.fs, pics, "png", "abcde"), pics / "LOUD.PNG");
    EXPECT_EQ(attach::same_in(*p.fs, pics, "png", "abcdf"), std::nullopt);

    ASSERT_TRUE(attach::write_new(*p.fs, p.root / "top.png", "12345"));
    EXPECT_TRUE(attach::sized(*p.fs, p.root, "png", 5).empty()) << "the vault's top is never searched";
}

TEST_P(Import, SameBytesComparesToTheLastByte)
{
    // At 200 KiB with only the last byte changed, a comparison that stopped after a first block
    // would call the two files equal.
    std::string const big(200 * 1024, 'x');
    std::string changed = big;
    changed.back() = 'y';
    ASSERT_TRUE(attach::write_new(*p.fs, p.root / "big.bin", big));
    ASSERT_TRUE(attach::write_new(*p.fs, p.root / "empty.bin", ""));
    struct Case {
        char const* name;
        fs::path vault_file;
        std::string outside;
        bool same;
    };
    // The text one byte shorter is a true beginning of the vault's file, since every byte is an x,
    // so only the length gives it away. A vault file that doesn't exist counts as different, not
    // as an error.
    Case const cases[] = {
        { "equal", p.root / "big.bin", big, true },
        { "the last byte differs", p.root / "big.bin", changed, false },
        { "one more byte outside", p.root / "big.bin", big + "x", false },
        { "one byte less outside", p.root / "big.bin", big.substr(1), false },
        { "both empty", p.root / "empty.bin", "", true },
        { "only the vault's empty", p.root / "empty.bin", "x", false },
        { "no such vault file", p.root / "gone.bin", big, false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(attach::same_bytes(*p.fs, c.vault_file, p.source("other.bin", c.outside)), c.same) << c.name;
    EXPECT_FALSE(attach::same_bytes(*p.fs, p.root / "big.bin", p.outside / "missing.bin"));
}

TEST_P(Import, APastedPictureIsNamedByTheTimeAndKeptOnce)
{
    wendle_ui::images::Rgba const picture = noise(5, 3);
    attach::ClipboardPicture const clip { picture.width, picture.height, picture.bytes };
    // This is 2024-03-07 09:15:02 in UTC, which is where the digits in the expected file name come
    // from.
    std::int64_t const at = 1709802902;
    // Both formats are saved into one folder. The second round still makes its own file, because
    // the PNG from the first is no match for a WebP of the same pixels.
    for (WebP webp : { WebP::Keep, WebP::Convert }) {
        char const* extension = webp == WebP::Keep ? "png" : "webp";
        auto saved = attach::save_picture(*p.fs, folder, webp, clip, at);
        ASSERT_TRUE(saved && *saved);
        EXPECT_EQ(**saved, folder / fmt::format("Pasted image 20240307091502.{}", extension));
        auto const pixels = wendle_ui::images::rgba_of(p.bytes(**saved));
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels->bytes, picture.bytes) << "the clipboard's own pixels";

        // A minute later the name would end in 091602. Getting the earlier name back shows that
        // the folder is searched for the same picture before a new name is used.
        auto again = attach::save_picture(*p.fs, folder, webp, clip, at + 60);
        ASSERT_TRUE(again && *again);
        EXPECT_EQ(**again, **saved) << "pasting the same picture keeps one file";
    }
    EXPECT_EQ(p.names(folder).size(), 2u);

    // A picture of 5 by 5 pixels needs 5 * 5 * 4 = 100 bytes and this one has 99. Trusting the
    // width and height would read past the end of the buffer.
    attach::ClipboardPicture short_of = clip;
    short_of.rgba.pop_back();
    EXPECT_THAT(attach::save_picture(*p.fs, folder, WebP::Keep, short_of, at),
        FailedWith(wendle_shared::ErrorKind::InvalidData, "the clipboard image is malformed"));
    // The byte count for these sides is close to 2^66, more than 64 bits can hold, so the size
    // check must not rely on a product that has wrapped around.
    attach::ClipboardPicture const huge { 0xffffffffu, 0xffffffffu, {} };
    EXPECT_THAT(attach::save_picture(*p.fs, folder, WebP::Keep, huge, at),
        FailedWith(wendle_shared::ErrorKind::InvalidData, "the clipboard image is malformed"));
}

INSTANTIATE_TEST_SUITE_P(Backends, Import, testing::Values(true, false),
    [](testing::TestParamInfo<bool> const& info) { return info.param ? "Disk" : "Memory"; });

TEST(UtcStamp, CivilTimeOfSecondsWithFloorDivision)
{
    struct Case {
        std::int64_t seconds;
        char const* stamp;
    };
    // For -1, floor division gives day -1 with 86399 seconds left, hence 23:59:59 on the last day
    // of 1969; rounding towards zero would leave day 0 and a negative time. The last two rows
    // cover the century rule: 2000 has a 29 February, while 2100 has none, so its 28 February is
    // the month's last day.
    Case const cases[] = {
        { 0, "19700101000000" },
        { 1709802902, "20240307091502" },
        { -1, "19691231235959" },
        { -86400, "19691231000000" },
        { 951782400, "20000229000000" },
        { 4107542399, "21000228235959" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(attach::utc_stamp(c.seconds), c.stamp) << c.seconds;
}

TEST(UtcStamp, AgreesWithTheSystemsDateOverCenturies)
{
    if (!have("date"))
        WENDLE_MISSING("date", "coreutils");
    std::mt19937_64 random(132);
    // Ten thousand million seconds are about 317 years, so the samples reach from around 1653 to
    // 2286 and the years keep four digits.
    std::uniform_int_distribution<std::int64_t> spread(-10'000'000'000, 10'000'000'000);
    std::vector<std::int64_t> seconds;
    // All the numbers go into one shell loop, so a single pipe brings back one line for each of
    // them, in the order of seconds.
    std::string script = "for n in";
    for (int i = 0; i < 1000; ++i) {
        seconds.push_back(spread(random));
        script += " " + std::to_string(seconds.back());
    }
    script += "; do date -u -d @$n +%Y%m%d%H%M%S; done";
    std::istringstream lines(run(script));
    std::string line;
    // Declared outside the loop because the count is needed afterwards: if date fails or stops
    // early, the loop merely ends sooner, and only the final comparison notices.
    std::size_t i = 0;
    for (; std::getline(lines, line) && i < seconds.size(); ++i)
        EXPECT_EQ(attach::utc_stamp(seconds[i]), line) << seconds[i];
    EXPECT_EQ(i, seconds.size()) << "date answered every one";
}

TEST(PastedFiles, ListsOfExistingFilesOnly)
{
    TempDir dir;
    fs::path const spaced = dir.write("a b.png", "1");
    fs::path const pdf = dir.write("paper.pdf", "2");
    fs::path const odd = dir.write("x%zz.png", "3");
    std::string const base = dir.path().string();
    using attach::Addresses;
    struct Case {
        char const* name;
        std::string text;
        Addresses addresses;
        std::optional<std::vector<fs::path>> files;
    };
    Case const cases[] = {
        { "an address", "file://" + base + "/a%20b.png", Addresses::Accepted, std::vector { spaced } },
        { "an address, not from a file manager", "file://" + base + "/a%20b.png", Addresses::Refused, std::nullopt },
        { "CRLF and blank lines", "\r\n  file://" + base + "/a%20b.png  \r\n\r\nfile://" + base + "/paper.pdf\r\n",
            Addresses::Accepted, std::vector { spaced, pdf } },
        { "a stray percent stays", "file://" + base + "/x%zz.png", Addresses::Accepted, std::vector { odd } },
        { "one of two missing", "file://" + base + "/a%20b.png\nfile://" + base + "/gone.png", Addresses::Accepted,
            std::nullopt },
        { "a picture's plain path", spaced.string(), Addresses::Refused, std::vector { spaced } },
        { "a document's plain path", pdf.string(), Addresses::Accepted, std::nullopt },
        { "a relative picture path", "a b.png", Addresses::Accepted, std::nullopt },
        { "a folder", "file://" + base, Addresses::Accepted, std::nullopt },
        { "words", "see the picture", Addresses::Accepted, std::nullopt },
        { "nothing", " \n\r\n", Addresses::Accepted, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(attach::pasted_files(c.text, c.addresses), c.files) << c.name;
}

TEST(PastedMarkup, OnlyPictureTags)
{
    struct Case {
        char const* text;
        bool picture;
    };
    // Words before or after a tag, or between tags, make it ordinary markup, while a meta tag in
    // front of the picture does no harm. Tag names match in any case, and an empty text holds no
    // picture.
    Case const cases[] = {
        { "<img src=a>\n<IMG src=b>", true },
        { "  <img src=\"x.png\" alt=\"a > b\">  ", false },
        { "<meta charset=utf-8><img src=a>", true },
        { "<b>bold</b>", false },
        { "x <img>", false },
        { "<img src=a> caption", false },
        { "", false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(attach::is_image_markup(c.text), c.picture) << c.text;
}

TEST(Embed, PicturesSoundAndVideoShowInline)
{
    fs::path const root = "/v";
    struct Case {
        fs::path path;
        char const* link;
    };
    // The exclamation mark that shows a file inline depends on the extension, with case ignored,
    // so clip.MP4 gets it and a PDF doesn't. Paths are written from the vault's root with forward
    // slashes, and a path outside the vault stays whole.
    Case const cases[] = {
        { "/v/attachments/photo.png", "![[attachments/photo.png]]" },
        { "/v/attachments/paper.pdf", "[[attachments/paper.pdf]]" },
        { "/v/attachments/song.mp3", "![[attachments/song.mp3]]" },
        { "/v/clip.MP4", "![[clip.MP4]]" },
        { "/v/odd\\name.png", "![[odd/name.png]]" },
        { "/elsewhere/x.txt", "[[/elsewhere/x.txt]]" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(attach::embed(c.path, root), c.link) << c.path;
}

TEST(ClipboardPicture, WithoutADisplayTheClipboardIsUnsupported)
{
    char const* display = std::getenv("DISPLAY");
    // The value is copied because the pointer from getenv may no longer be valid once the variable
    // is removed.
    std::optional<std::string> const kept = display ? std::optional<std::string>(display) : std::nullopt;
    unsetenv("DISPLAY");
    auto const got = attach::clipboard_picture();
    // Put back before the check, so later tests in this process find the display as it was whether
    // or not the expectation holds. If it wasn't set before, it stays unset.
    if (kept)
        setenv("DISPLAY", kept->c_str(), 1);
    EXPECT_THAT(got,
        FailedWith(wendle_shared::ErrorKind::Unsupported,
            "The selected clipboard is not supported with the current system configuration."));
}

} // namespace attach_tests
