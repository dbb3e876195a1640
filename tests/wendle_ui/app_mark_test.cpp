/*
 * Follows the application mark from drawing to files: pixels at several sizes, the same drawing
 * made on a second thread, the SVG text with and without a font family, and the whole set of icon
 * files. The file test walks the containers by hand, taking offsets and lengths from their headers
 * and passing each embedded PNG to one shared header check. Everything is written to temporary
 * folders that go away with the test.
 */
#include "wendle_ui/app_mark.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sodium.h>

#include "fonts_fixture.hpp"
#include "gui/system_fonts.hpp"

namespace app_mark_tests {

namespace fs = std::filesystem;
namespace app_mark = wendle_ui::app_mark;
using Bytes = std::vector<std::uint8_t>;

// Pixels are four bytes each, alpha last, in rows without padding. For (256, 256) at size 512 that
// is (256 * 512 + 256) * 4 + 3 = 525315. `at` throws when the buffer is shorter than `size`
// claims.
std::uint8_t alpha_at(app_mark::Pixels const& pixels, std::uint32_t size, std::uint32_t x, std::uint32_t y)
{
    return pixels.at((static_cast<std::size_t>(y) * size + x) * 4 + 3);
}

// A file that can't be opened reads as no bytes, which then fails the caller's size check or
// throws from `at`.
Bytes read(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Each byte is widened to 32 unsigned bits before its shift, because a byte of 128 or more,
// promoted to int, would not fit after a shift by 24.
std::uint32_t big_endian(Bytes const& bytes, std::size_t at)
{
    return (std::uint32_t { bytes.at(at) } << 24) | (std::uint32_t { bytes.at(at + 1) } << 16)
        | (std::uint32_t { bytes.at(at + 2) } << 8) | bytes.at(at + 3);
}

// Goes from the last byte down, so the most significant comes first into `value`: the bytes 2C 01
// give 1 * 256 + 44 = 300. `count` can be 4 at most before high bytes fall off.
std::uint32_t little_endian(Bytes const& bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

// The PNG header: width and height, then bit depth, colour type and interlacing.
void expect_rgba_png(Bytes const& png, std::uint32_t side, std::string const& what)
{
    // 33 bytes hold the 8-byte signature and the whole header chunk: 4 for length, 4 for type, 13
    // of data and 4 of checksum. The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(png.size(), 33u) << what;
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << what;
    EXPECT_EQ(big_endian(png, 16), side) << what;
    EXPECT_EQ(big_endian(png, 20), side) << what;
    // Eight bits a channel, colour type 6 (RGB with alpha), no interlacing.
    EXPECT_EQ(png[24], 8) << what;
    EXPECT_EQ(png[25], 6) << what;
    EXPECT_EQ(png[28], 0) << what;
}

// mkdtemp writes the final name over the X's, so it needs a string it can change. The destructor
// also runs when a failed ASSERT returns early, so no folder stays behind.
struct TempFolder {
    fs::path path;
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "wendle-mark-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
};

TEST(AppMark, RendersTheMarkAtEverySizeItCan)
{
    std::optional<app_mark::Pixels> window = app_mark::icon(512, false);
    ASSERT_TRUE(window);
    // 512 * 512 pixels of 4 bytes.
    EXPECT_EQ(window->size(), 1'048'576u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(window->at(i), 0) << "the top left corner is transparent";
    EXPECT_EQ(alpha_at(*window, 512, 511, 511), 0);
    EXPECT_EQ(alpha_at(*window, 512, 256, 256), 255);
    EXPECT_EQ(alpha_at(*window, 512, 150, 256), 255);

    // The full style fills the canvas to within a fraction of a pixel at 16.
    std::optional<app_mark::Pixels> small = app_mark::icon(16, true);
    ASSERT_TRUE(small);
    std::size_t opaque = 0;
    for (std::size_t i = 3; i < small->size(); i += 4)
        opaque += (*small)[i] >= 200;
    // Four corners of 8 pixels may fall short, which leaves at least 256 - 32 = 224 nearly opaque
    // ones.
    EXPECT_GE(opaque, 16u * 16u - 32u) << "all but the rounded corners, 8 pixels each at most";
    for (std::uint32_t edge : { 0u, 15u }) {
        EXPECT_GE(alpha_at(*small, 16, edge, 8), 200) << edge;
        EXPECT_GE(alpha_at(*small, 16, 8, edge), 200) << edge;
    }

    EXPECT_FALSE(app_mark::icon(0, false));
    // A side far past what can be drawn gives none rather than failing to allocate.
    EXPECT_FALSE(app_mark::icon(100'000, true));
    // A row here would be 536'870'911 * 4 = 2'147'483'644 bytes, which still fits a signed 32-bit
    // int, so a check of the row length alone would let this side through.
    EXPECT_FALSE(app_mark::icon(536'870'911, false));
}

// Start-up draws the window's mark on a thread of its own while the main
// thread looks fonts up: given the family found here, the drawing there is
// the one `icon` gives, letter and all.
TEST(AppMark, DrawsTheSameBesideAThreadLookingFontsUp)
{
    std::optional<std::string> const family = app_mark::body_family();
    // The family joins fontconfig's fonts now; text this thread drew in an
    // earlier test was laid out from what fontconfig offered then.
    wendle_test::forget_pango_font_map();
    std::optional<app_mark::Pixels> const here = app_mark::icon(128, false);
    ASSERT_TRUE(here);
    EXPECT_EQ(app_mark::icon(128, false, family), here);
    // A machine may have no body family; then `here` is already the drawing without one and there
    // is nothing to tell apart.
    if (family) {
        EXPECT_NE(app_mark::icon(128, false, std::nullopt), here) << "the letter is set in the body font";
    }

    std::optional<app_mark::Pixels> beside;
    std::thread drawing([&] { beside = app_mark::icon(128, false, family); });
    std::size_t faces = 0;
    for (int i = 0; i < 3; ++i)
        faces += gui::fonts::system_faces().size();
    // `beside` belongs to the drawing thread until this join, and must not be read before it.
    drawing.join();
    EXPECT_GT(faces, 0u);
    EXPECT_EQ(beside, here);
}

TEST(AppMark, LetterFormsAndEscapedFamilies)
{
    std::string text = app_mark::mark("A&B\"<C", "#19191d");
    // The family goes into a quoted attribute, so a bare ampersand, quote or angle bracket would
    // break the document.
    EXPECT_NE(text.find("font-family=\"A&amp;B&quot;&lt;C\""), std::string::npos) << text;
    EXPECT_NE(text.find(">w</text>"), std::string::npos);
    EXPECT_TRUE(app_mark::draw(app_mark::document("A&B\"<C", false), 64)) << "the escaped document parses";

    // Without a family the letter is a stroked path, and it still shows:
    // ink-dark pixels where the letter's middle stroke stands.
    std::string path = app_mark::mark(std::nullopt, "#19191d");
    EXPECT_NE(path.find("<path"), std::string::npos);
    EXPECT_NE(path.find("stroke-width=\"88\""), std::string::npos);
    std::optional<app_mark::Pixels> drawn = app_mark::draw(app_mark::document(std::nullopt, true), 128);
    ASSERT_TRUE(drawn);
    std::size_t dark = 0;
    // Steps through whole pixels and counts those with a red value under 60 at full alpha. The bar
    // is a twentieth of the square: 16384 / 20 = 819.
    for (std::size_t i = 0; i < drawn->size(); i += 4)
        dark += (*drawn)[i] < 60 && (*drawn)[i + 3] == 255;
    EXPECT_GT(dark, 128u * 128u / 20) << "the letter covers a good part of the square";
    EXPECT_FALSE(app_mark::draw("<svg", 64)) << "a document that doesn't parse gives none";
}

TEST(AppMark, WritesEveryReleaseFile)
{
    TempFolder temp;
    // Neither `new` nor `icons` exists yet, so the writer has to make both.
    fs::path out = temp.path / "new" / "icons";
    auto written = app_mark::write_all(out);
    ASSERT_TRUE(written) << written.error().message();
    // The order counts: the result is compared as a list, and the PNG loop further down relies on
    // the sized icons being at indexes 2 to 9.
    std::vector<fs::path> expected { out / "wendle.icns", out / "wendle.ico" };
    for (int side : { 16, 24, 32, 48, 64, 128, 256, 512 }) {
        std::string s = std::to_string(side);
        expected.push_back(out / "hicolor" / (s + "x" + s) / "apps" / "wendle.png");
    }
    for (char const* name : { "wendle.png", "wendle-macos.png", "wendle.icon/Assets/w-light.png",
             "wendle.icon/Assets/w-dark.png", "wendle.icon/icon.json", "dmg-background.png" })
        expected.push_back(out / name);
    EXPECT_EQ(*written, expected);

    Bytes icns = read(out / "wendle.icns");
    EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
    EXPECT_EQ(big_endian(icns, 4), icns.size());
    // Entries start after the 8-byte file header. Each has a 4-byte type and a 4-byte length that
    // includes those 8 bytes, so the PNG runs from at + 8 to at + length, and adding the length
    // reaches the next entry.
    std::size_t at = 8;
    for (auto [type, side] : std::vector<std::pair<std::string, std::uint32_t>> { { "ic07", 128 }, { "ic08", 256 },
             { "ic09", 512 }, { "ic10", 1024 }, { "ic11", 32 }, { "ic12", 64 }, { "ic13", 256 }, { "ic14", 512 } }) {
        ASSERT_LT(at + 8, icns.size()) << type;
        EXPECT_EQ(std::string(icns.begin() + at, icns.begin() + at + 4), type);
        std::uint32_t length = big_endian(icns, at + 4);
        expect_rgba_png(Bytes(icns.begin() + at + 8, icns.begin() + at + length), side, type);
        at += length;
    }
    EXPECT_EQ(at, icns.size());

    Bytes ico = read(out / "wendle.ico");
    EXPECT_EQ(little_endian(ico, 0, 2), 0u);
    EXPECT_EQ(little_endian(ico, 2, 2), 1u);
    ASSERT_EQ(little_endian(ico, 4, 2), 7u);
    // Images follow the 6-byte header and seven 16-byte entries, so the first is at 118. Each
    // later offset is the sum of the lengths before it, which proves there are no gaps.
    std::uint32_t next = 6 + 16 * 7;
    std::uint32_t const sides[] = { 16, 24, 32, 48, 64, 128, 256 };
    for (std::size_t i = 0; i < 7; ++i) {
        std::size_t entry = 6 + 16 * i;
        // One byte can't hold 256, so the format writes that side as 0.
        EXPECT_EQ(ico[entry], sides[i] == 256 ? 0 : sides[i]) << i;
        EXPECT_EQ(ico[entry + 1], sides[i] == 256 ? 0 : sides[i]) << i;
        EXPECT_EQ(little_endian(ico, entry + 4, 2), 1u);
        EXPECT_EQ(little_endian(ico, entry + 6, 2), 32u);
        std::uint32_t length = little_endian(ico, entry + 8, 4);
        EXPECT_EQ(little_endian(ico, entry + 12, 4), next) << i;
        expect_rgba_png(Bytes(ico.begin() + next, ico.begin() + next + length), sides[i], "ico");
        next += length;
    }
    EXPECT_EQ(next, ico.size());

    // The side is read from the folder two levels up: for 48x48/apps/wendle.png, `stoul` takes 48
    // and stops at the x.
    for (std::size_t i = 2; i < 10; ++i)
        expect_rgba_png(read(expected[i]), std::stoul(expected[i].parent_path().parent_path().filename().string()),
            expected[i].string());
    expect_rgba_png(read(out / "wendle.png"), 1024, "full");
    expect_rgba_png(read(out / "wendle-macos.png"), 1024, "shadowed");
    expect_rgba_png(read(out / "wendle.icon/Assets/w-light.png"), 1024, "light glyph");
    Bytes background = read(out / "dmg-background.png");
    EXPECT_EQ(big_endian(background, 16), 660u);
    EXPECT_EQ(big_endian(background, 20), 420u);

    Bytes json = read(out / "wendle.icon/icon.json");
    // Size and digest together pin the file byte for byte. A deliberate change to its content,
    // even one space, needs both values renewed.
    EXPECT_EQ(json.size(), 1030u);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, json.data(), json.size());
    std::string hex;
    // Two hex digits a byte, high half first.
    for (unsigned char byte : digest)
        hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
    EXPECT_EQ(hex, "de23e82a7c33ce1a42381e03cb3741e07c557ff9a5e26f46b32f34bbe0746cc9");

    // A folder where a file goes: it stops there, and what came before stays.
    TempFolder blocked;
    // The folder takes the name of the second file in the order, so the first is written and the
    // later ones are not.
    fs::create_directories(blocked.path / "wendle.ico");
    auto refused = app_mark::write_all(blocked.path);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("wendle.ico"), std::string::npos) << refused.error().message();
    EXPECT_TRUE(fs::is_regular_file(blocked.path / "wendle.icns"));
    EXPECT_FALSE(fs::exists(blocked.path / "wendle.png"));
}

} // namespace app_mark_tests
