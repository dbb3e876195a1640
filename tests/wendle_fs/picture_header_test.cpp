// A picture's size from its header: each format's fixtures (made by the
// usual encoders, 37 x 21 pixels) agree with what `file` says where it says
// a size, read from a file and from memory alike; damaged and hostile
// headers give no size and end.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "support/source_root.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/picture_header.hpp"

namespace picture_header_tests {

namespace fs = std::filesystem;
using wendle_fs::picture_header::Dimensions;
using wendle_fs::picture_header::dimensions;

fs::path fixtures()
{
    return wendle_test::source_path("tests/wendle_fs/fixtures/pictures");
}

std::string read(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// What `file` says the size is, when it says one.
std::optional<Dimensions> file_says(fs::path const& path)
{
    std::string const command = "file -b '" + path.string() + "' 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return std::nullopt;
    std::string said;
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, out))
        said.append(chunk, n);
    pclose(out);
    // A JPEG's pixel density reads like a size too.
    said = std::regex_replace(said, std::regex(R"(density \d+x\d+)"), "");
    std::smatch found;
    static std::regex const sides(R"((\d+) ?x ?(\d+))");
    if (!std::regex_search(said, found, sides))
        return std::nullopt;
    return Dimensions { static_cast<uint32_t>(std::stoul(found[1])), static_cast<uint32_t>(std::stoul(found[2])) };
}

TEST(PictureHeader, EveryFormatsFixtureGivesItsSize)
{
    // Every fixture here, and what makes each one a case of its own.
    std::map<std::string, std::string> const cases {
        { "indexed.png", "PNG" },
        { "plain.gif", "GIF 89a" },
        { "windows.bmp", "BMP, a 40-byte or longer information header" },
        { "os2.bmp", "BMP, the 12-byte core header" },
        { "baseline.jpg", "JPEG, a JFIF segment before the frame" },
        { "lossy.webp", "WebP VP8" },
        { "lossless.webp", "WebP VP8L" },
        { "extended.webp", "WebP VP8X, with alpha" },
        { "still.avif", "AVIF" },
    };
    std::set<std::string> present;
    for (auto const& entry : fs::directory_iterator(fixtures()))
        present.insert(entry.path().filename().string());
    std::set<std::string> listed;
    for (auto const& [name, what] : cases)
        listed.insert(name);
    EXPECT_EQ(present, listed) << "each fixture has its row, each row its fixture";

    wendle_fs::disk::DiskFs disk(fixtures());
    size_t told = 0;
    for (auto const& [name, what] : cases) {
        SCOPED_TRACE(name + ": " + what);
        std::string const bytes = read(fixtures() / name);
        EXPECT_EQ(dimensions(bytes), (Dimensions { 37, 21 }));
        auto file = disk.open(*wendle_fs::path::VPath::parse(name));
        ASSERT_TRUE(file);
        EXPECT_EQ(dimensions(**file), (Dimensions { 37, 21 }));
        if (auto said = file_says(fixtures() / name)) {
            ++told;
            EXPECT_EQ(dimensions(bytes), said);
        }
    }
    // `file` tells the size of PNG, GIF, both BMPs, JPEG and lossy WebP.
    if (file_says(fixtures() / "indexed.png")) {
        EXPECT_GE(told, 6u);
    }
}

std::string be32(uint32_t v)
{
    return { static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v) };
}

std::string box(std::string_view type, std::string_view body)
{
    return be32(static_cast<uint32_t>(8 + body.size())) + std::string(type) + std::string(body);
}

std::string const FTYP = box("ftyp", "avif" + be32(0) + "mif1");
std::string ispe(uint32_t w, uint32_t h)
{
    return box("ispe", be32(0) + be32(w) + be32(h));
}
std::string avif_of(std::string const& ipco_body)
{
    return FTYP + box("meta", be32(0) + box("hdlr", std::string(24, '\0')) + box("iprp", box("ipco", ipco_body)));
}

TEST(PictureHeader, DamagedAndHostileHeadersGiveNoSize)
{
    std::string const png = read(fixtures() / "indexed.png");
    std::string const jpeg = read(fixtures() / "baseline.jpg");
    std::string const gif = read(fixtures() / "plain.gif");
    std::string many_boxes = FTYP;
    for (int i = 0; i < 5000; ++i)
        many_boxes += box("free", "");
    many_boxes += box("meta", be32(0) + box("iprp", box("ipco", ispe(5, 6))));

    std::vector<std::pair<std::string, std::string>> const refused {
        { "nothing", "" },
        { "a PNG cut in its header", png.substr(0, 20) },
        { "a GIF of zero width", gif.substr(0, 6) + std::string("\0\0\x15\0", 4) },
        { "a JPEG cut short", jpeg.substr(0, 40) },
        { "a JPEG segment running past the end", "\xff\xd8\xff\xe1\xff\xff" + std::string(100, 'x') },
        { "a JPEG of fill bytes only", "\xff\xd8" + std::string(100000, '\xff') },
        { "a JPEG whose scan starts before any frame",
            std::string("\xff\xd8\xff\xda\x00\x08", 6) + std::string(6, '\0') },
        { "an ISO file of another brand", box("ftyp", "heic" + be32(0) + "mif1") + box("meta", be32(0)) },
        { "an AVIF box larger than its parent",
            FTYP + box("meta", be32(0) + be32(4000) + "iprp" + box("ipco", ispe(5, 6))) },
        { "an AVIF box of a 64-bit size past everything",
            FTYP + be32(1) + "skip" + std::string("\xff\xff\xff\xff\xff\xff\xff\xf0", 8) + "x" },
        { "an AVIF box shorter than its header", FTYP + be32(3) + "meta" },
        { "an AVIF property list without ispe", avif_of(box("pixi", be32(0) + "\x01\x08")) },
        { "an AVIF of zero height", avif_of(ispe(5, 0)) },
        { "an AVIF ispe cut short", avif_of(box("ispe", be32(0) + be32(5))) },
        { "more AVIF boxes than are looked at", many_boxes },
        { "a WebP of an unknown chunk", "RIFF" + be32(0) + "WEBPVP9 " + std::string(20, '\0') },
    };
    for (auto const& [what, bytes] : refused) {
        SCOPED_TRACE(what);
        EXPECT_EQ(dimensions(bytes), std::nullopt);
    }

    // The same boxes in reach give the size: what is refused above is
    // refused for the fault named, not for the shape around it.
    EXPECT_EQ(dimensions(avif_of(box("pixi", be32(0) + "\x01\x08") + ispe(5, 6))), (Dimensions { 5, 6 }));
    std::string few_boxes = FTYP;
    for (int i = 0; i < 100; ++i)
        few_boxes += box("free", "");
    few_boxes += box("meta", be32(0) + box("iprp", box("ipco", ispe(5, 6))));
    EXPECT_EQ(dimensions(few_boxes), (Dimensions { 5, 6 }));
    // A last box that runs to the end (size 0).
    EXPECT_EQ(
        dimensions(FTYP + be32(0) + "meta" + be32(0) + box("iprp", box("ipco", ispe(7, 8)))), (Dimensions { 7, 8 }));
}

} // namespace picture_header_tests
