/*
 * Writes icon packs into temporary folders, loads them and checks the pictures, the looks for file
 * extensions and the problems put into words. The rows of pack_cases share one test that writes,
 * loads and compares each in turn with a folder and context of its own. Loading also adds new icon
 * names to a table the whole process shares, and these outlast the pack. Its textures don't: they
 * are followed through the changes each frame reports, so a frame has to run after the load and
 * another after the pack is gone. The last test paints a committed pack into an image file.
 */
#include "wendle_ui/icons/pack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/headless.hpp"
#include "gui/png.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/print.hpp"

namespace pack_tests {

using gui::Color32;
using wendle_ui::icons::FileLook;
using wendle_ui::icons::Icon;
using wendle_ui::icons::IconPack;

std::string svg(int width, int height)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) + "' height='"
        + std::to_string(height) + "'><rect width='" + std::to_string(width) + "' height='" + std::to_string(height)
        + "' fill='#ff0000'/></svg>";
}

std::string png(std::size_t width, std::size_t height, Color32 fill = Color32::RED)
{
    auto encoded = gui::png::encode(gui::ColorImage(width, height, fill));
    EXPECT_TRUE(encoded);
    return std::string(encoded->begin(), encoded->end());
}

// Also given to files that must be left alone: reading one as a picture would add a problem the
// case doesn't expect.
std::string const NOT_A_PICTURE = "not a picture";

// A file look with the icon by name, so cases can name icons a pack creates.
struct Look {
    std::optional<std::string> icon;
    std::optional<Color32> color;
    bool operator==(Look const&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Look.
void PrintTo(Look const& look, std::ostream* out)
{
    *out << "{ " << look.icon.value_or("-") << ", " << ::testing::PrintToString(look.color) << " }";
}

std::map<std::string, Look> by_name(std::map<std::string, FileLook> const& files)
{
    std::map<std::string, Look> out;
    for (auto const& [extension, look] : files) {
        std::optional<std::string> name;
        if (look.icon)
            name = std::string(look.icon->name());
        out.emplace(extension, Look { name, look.color });
    }
    return out;
}

struct PackCase {
    char const* what;
    std::map<std::string, std::string> files;
    // Compared in order and in full, except "pack.toml: ", which stands for any message with that
    // start.
    std::vector<std::string> problems;
    std::vector<std::string> pictures; // icon names
    std::map<std::string, Look> looks;
    std::string name = {}; // empty: the folder's name
    bool tint = true;
};

// What isn't reported matters as much as what is. "Star.svg", "a b.svg" and a bare ".svg" expect
// neither a picture nor a problem, and the losing star.png holds bytes that would be reported if
// they were read. Expected problems stand in the order of the file names or keys, not of the lines
// in pack.toml: "rs" comes before "txt" although it is written after it.
std::vector<PackCase> pack_cases()
{
    // The same color as "#2f9e6b" in the example pack's text below.
    Color32 const green = Color32::from_rgb(0x2f, 0x9e, 0x6b);
    // A file look of the wrong shape, such as md = 3 or an icon that is a number, drops the key,
    // while a bad name or color keeps it with whatever part was good: rs keeps red without an
    // icon. Keys lose a leading dot and capitals, so ".md" and "MD" are both md; the dot is byte
    // 0x2E and M is 0x4D, so ".md" wins with "pin" although "MD" is written first.
    return {
        { "an SVG wins over a PNG of the same stem", { { "star.svg", svg(8, 8) }, { "star.png", NOT_A_PICTURE } }, {},
            { "star" }, {} },
        { "stems are lower case; extensions any case",
            { { "Star.svg", svg(8, 8) }, { "pin.SVG", svg(8, 8) }, { "lock.Png", png(4, 4) } }, {}, { "lock", "pin" },
            {} },
        { "other files are not pictures",
            { { "notes.jpeg", NOT_A_PICTURE }, { "README", NOT_A_PICTURE }, { ".svg", NOT_A_PICTURE },
                { "a b.svg", svg(4, 4) }, { "x.svgz", NOT_A_PICTURE }, { "pack.toml", "" } },
            {}, {}, {} },
        { "wrong types of name and tint count as absent",
            { { "pack.toml", "tint = \"no\"\nname = 3\n" }, { "moon.svg", svg(4, 4) } }, {}, { "moon" }, {} },
        { "name and tint from pack.toml",
            { { "pack.toml", "tint = false\nname = \"Mine\"\n" }, { "sun.png", png(4, 4) } }, {}, { "sun" }, {}, "Mine",
            false },
        { "pictures under new names", { { "folder-work.png", png(4, 4) }, { "file-book.svg", svg(4, 4) } }, {},
            { "file-book", "folder-work" }, {} },
        { "damaged toml is reported and the pictures still load",
            { { "pack.toml", "name = \n" }, { "sun.svg", svg(4, 4) } }, { "pack.toml: " }, { "sun" }, {} },
        { "unreadable pictures are reported by file name",
            { { "star.svg", "\x1f\x8b\x08\x00\x00\x00" }, { "moon.png", NOT_A_PICTURE }, { "sun.svg", svg(4, 4) } },
            { "\u201cmoon.png\u201d couldn't be read as an image",
                "\u201cstar.svg\u201d couldn't be read as an image" },
            { "sun" }, {} },
        { "files must be a table", { { "pack.toml", "files = \"md\"\n" } }, { "[files] is a table of extensions" }, {},
            {} },
        { "file looks of the example pack",
            { { "pack.toml",
                  "tint = false\n[files]\nmd = \"file-text\"\nepub = \"file-book\"\n"
                  "csv = { icon = \"file-data\", color = \"#2f9e6b\" }\n" },
                { "file-book.svg", svg(4, 4) } },
            {}, { "file-book" },
            { { "csv", { "file-data", green } }, { "epub", { "file-book", {} } }, { "md", { "file-text", {} } } }, {},
            false },
        { "values of the wrong shape", { { "pack.toml", "[files]\nmd = 3\ntxt = { icon = 3 }\nlog = { size = 3 }\n" } },
            { "[files] \u201cmd\u201d: an icon's name, or { icon, color }",
                "[files] \u201ctxt\u201d: an icon's name, or { icon, color }" },
            {}, { { "log", {} } } },
        { "two keys for one kind: the first in byte order stays",
            { { "pack.toml", "[files]\nMD = \"star\"\n\".md\" = \"pin\"\n" } },
            { "[files] \u201c.md\u201d and \u201cMD\u201d say the same kind of file: \u201c.md\u201d is taken" }, {},
            { { "md", { "pin", {} } } } },
        { "bad icon names and colours are reported and left out",
            { { "pack.toml",
                "[files]\nmd = { color = \"red\" }\ntxt = \"File Text\"\nrs = { icon = \"code block\", color = "
                "\"#f00\" }\n"
                "zip = \"\"\n" } },
            { "[files] \u201cmd\u201d: \u201cred\u201d isn't a color",
                "[files] \u201crs\u201d: \u201ccode block\u201d isn't an icon's name",
                "[files] \u201ctxt\u201d: \u201cFile Text\u201d isn't an icon's name",
                "[files] \u201czip\u201d: \u201c\u201d isn't an icon's name" },
            {}, { { "md", {} }, { "rs", { std::nullopt, Color32::RED } }, { "txt", {} }, { "zip", {} } } },
    };
}

TEST(IconPacks, LoadPicturesSettingsAndFileLooksFromTheFolder)
{
    for (PackCase const& c : pack_cases()) {
        SCOPED_TRACE(c.what);
        wendle_test::TempDir dir;
        // The files go in a folder called pack, so a pack without a name of its own gets a known
        // one, not that of the temporary folder.
        for (auto const& [name, bytes] : c.files)
            dir.write("pack/" + name, bytes);
        // Declared before the pack and so destroyed after it, which keeps the context alive while
        // the pack lets go of its textures.
        gui::Context ctx;
        IconPack pack = IconPack::load(ctx, dir / "pack");
        EXPECT_EQ(pack.name, c.name.empty() ? "pack" : c.name);
        ASSERT_EQ(pack.problems.size(), c.problems.size()) << ::testing::PrintToString(pack.problems);
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            if (c.problems[i] == "pack.toml: ")
                EXPECT_TRUE(pack.problems[i].starts_with("pack.toml: ")) << pack.problems[i];
            else
                EXPECT_EQ(pack.problems[i], c.problems[i]);
        }
        std::set<std::string> pictures;
        for (auto const& [picture_icon, picture] : pack.pictures) {
            pictures.insert(std::string(picture_icon.name()));
            EXPECT_EQ(picture.tint, c.tint);
        }
        EXPECT_EQ(pictures, std::set<std::string>(c.pictures.begin(), c.pictures.end()));
        EXPECT_EQ(by_name(pack.files), c.looks);
    }
}

TEST(IconPacks, NewNamesGetFallbacksByKind)
{
    wendle_test::TempDir dir;
    dir.write("folder-test-fallback.png", png(4, 4));
    dir.write("file-test-fallback.svg", svg(4, 4));
    // No file has this stem: naming an icon under [files] is enough to create it.
    dir.write("pack.toml", "[files]\nxyz = \"test.pack-unknown\"\n");
    gui::Context ctx;
    IconPack pack = IconPack::load(ctx, dir.path());
    EXPECT_TRUE(pack.problems.empty());
    std::map<std::string, Icon> fallbacks;
    for (std::string_view name : { "folder-test-fallback", "file-test-fallback", "test.pack-unknown" }) {
        std::optional<Icon> found = Icon::find(name);
        ASSERT_TRUE(found && found->as_named()) << name;
        fallbacks.emplace(name, found->as_named()->fallback());
    }
    // Only the name starting with "folder-" falls back to Folder; the "file-" name and the one
    // with neither start get Attachment.
    EXPECT_EQ(fallbacks.at("folder-test-fallback"), Icon::Folder);
    EXPECT_EQ(fallbacks.at("file-test-fallback"), Icon::Attachment);
    EXPECT_EQ(fallbacks.at("test.pack-unknown"), Icon::Attachment);
    EXPECT_EQ(pack.files.at("xyz").icon, Icon::find("test.pack-unknown"));
}

TEST(IconPacks, MissingFolderGivesAnEmptyPackNamedAfterIt)
{
    wendle_test::TempDir dir;
    gui::Context ctx;
    // A path with a slash at its end has an empty filename(), so taking that as the name would
    // leave the pack nameless.
    for (std::filesystem::path const& folder : { dir / "nowhere", dir / "nowhere/" }) {
        IconPack pack = IconPack::load(ctx, folder);
        EXPECT_EQ(pack.name, "nowhere");
        EXPECT_TRUE(pack.problems.empty());
        EXPECT_TRUE(pack.pictures.empty());
        EXPECT_TRUE(pack.files.empty());
    }
    IconPack builtin = IconPack::builtin();
    EXPECT_EQ(builtin.name, "wendle");
    EXPECT_TRUE(builtin.pictures.empty() && builtin.files.empty() && builtin.problems.empty());
}

TEST(IconPacks, StemsThatAreNotUtf8AreSkippedSilently)
{
    wendle_test::TempDir dir;
    // The byte 0xFF can't occur in UTF-8, so this stem can't become an icon's name.
    dir.write("bad\xff.svg", svg(4, 4));
    dir.write("sun.svg", svg(4, 4));
    gui::Context ctx;
    IconPack pack = IconPack::load(ctx, dir.path());
    EXPECT_TRUE(pack.problems.empty());
    EXPECT_EQ(pack.pictures.size(), 1u);
}

// Runs a frame with nothing in it and gives its texture changes.
gui::TexturesDelta frame_textures(gui::Context& ctx)
{
    // The changes are those since the frame before, so each call uses them up for the next.
    return ctx.run(gui::input::RawInput {}, [](gui::Context&) {}).textures_delta;
}

TEST(IconPacks, OwnTheirTexturesNamedAfterPackAndStem)
{
    wendle_test::TempDir dir;
    dir.write("pack.toml", "name = \"mine\"\n");
    dir.write("star.svg", svg(4, 4));
    dir.write("sun.png", png(16, 8, Color32::from_rgba_unmultiplied(255, 0, 0, 128)));
    gui::Context ctx;
    // Run first so that the changes read after loading hold the pack's pictures alone.
    frame_textures(ctx); // the font atlas
    std::set<std::uint64_t> uploaded;
    {
        IconPack pack = IconPack::load(ctx, dir.path());
        gui::TexturesDelta delta = frame_textures(ctx);
        std::map<std::string, gui::ColorImage> images;
        for (auto const& [id, image] : delta.set) {
            images.emplace(ctx.tex_manager().meta(id)->name, *image.image);
            EXPECT_EQ(image.options.magnification, gui::texture::TextureFilter::Linear);
            EXPECT_EQ(image.options.minification, gui::texture::TextureFilter::Linear);
            EXPECT_EQ(image.options.wrap, gui::texture::TextureWrap::ClampToEdge);
            uploaded.insert(id.number);
        }
        ASSERT_EQ(images.size(), 2u);
        gui::ColorImage const& star = images.at("icon-mine-star");
        gui::ColorImage const& sun = images.at("icon-mine-sun");
        // Pictures are scaled so that the longer side is 64 and the shape is kept: 4 by 4 becomes
        // 64 by 64, and 16 by 8 grows four times to 64 by 32.
        EXPECT_EQ(star.size, (std::array<std::size_t, 2> { 64, 64 }));
        EXPECT_EQ(sun.size, (std::array<std::size_t, 2> { 64, 32 }));
        // Tinted: opaque red became opaque white, half-transparent red white at that alpha.
        EXPECT_EQ(star.at(32, 32), Color32::WHITE);
        EXPECT_EQ(sun.at(32, 16), Color32::from_rgba_premultiplied(128, 128, 128, 128));
        EXPECT_EQ(ctx.tex_manager().meta(pack.pictures.at(Icon::Star).texture.id())->name, "icon-mine-star");
        EXPECT_TRUE(frame_textures(ctx).free.empty());
    }
    // Frees show up in the next frame's changes, so one more frame is needed after the block. The
    // ids must be just those uploaded: one missing is a texture left behind, one too many belongs
    // to someone else, such as the font atlas.
    gui::TexturesDelta after = frame_textures(ctx);
    std::set<std::uint64_t> freed;
    for (gui::TextureId id : after.free)
        freed.insert(id.number);
    EXPECT_EQ(freed, uploaded);
}

// The committed fixture pack, painted on a dark page: a sheet to look at.
TEST(IconPacks, FixturePackSheet)
{
    std::filesystem::path const& root = wendle_test::source_root();
    // Four steps of 80 and a margin of 16: the cells start at 16, 96, 176 and 256, and the last
    // ends at 320 of 336. A fifth picture in the pack needs a wider screen and a longer list
    // below.
    gui::headless::Headless screen({ 4 * 80.0f + 16, 96.0f }, 2.0f);
    // Filled inside the frame, where the context is at hand, but kept out here so that its
    // textures still exist when render is called.
    std::optional<IconPack> pack;
    std::vector<std::string> shown;
    screen.run(gui::input::RawInput {}, [&](gui::Context& ctx) {
        if (!pack)
            pack = IconPack::load(ctx, root / "tests/wendle_ui/fixtures/pack");
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        painter.rect_filled(ctx.screen_rect(), {}, Color32::from_rgb(0x19, 0x19, 0x1d));
        std::vector<std::pair<std::string, gui::TextureId>> pictures;
        for (auto const& [picture_icon, picture] : pack->pictures)
            pictures.emplace_back(std::string(picture_icon.name()), picture.texture.id());
        // Sorted by name, so the sheet and shown don't depend on how the map orders its icons.
        std::sort(pictures.begin(), pictures.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
        float x = 16;
        for (auto const& [name, texture] : pictures) {
            gui::Rect cell = gui::Rect::from_min_size({ x, 16 }, { 64, 64 });
            painter.rect_stroke(
                cell.expand(1), {}, gui::Stroke { 1, Color32::from_gray(90) }, gui::StrokeKind::Outside);
            // Drawn at the texture's own size and centred, so a picture that isn't square keeps
            // its shape inside the cell.
            auto size = ctx.tex_manager().meta(texture)->size;
            gui::Rect picture = gui::Rect::from_center_size(
                cell.center(), { static_cast<float>(size[0]), static_cast<float>(size[1]) });
            painter.image(texture, picture, gui::Rect { { 0, 0 }, { 1, 1 } }, Color32::WHITE);
            shown.push_back(name);
            x += 80;
        }
    });
    ASSERT_TRUE(pack);
    EXPECT_TRUE(pack->problems.empty()) << ::testing::PrintToString(pack->problems);
    EXPECT_EQ(pack->name, "Fixture");
    EXPECT_EQ(shown, (std::vector<std::string> { "file-book", "folder-work", "star", "wide" }));
    EXPECT_EQ(pack->files.at("csv"), (FileLook { Icon::FileData, Color32::from_rgb(0x2f, 0x9e, 0x6b) }));
    gui::ColorImage sheet = screen.render(Color32::BLACK);
    auto written = gui::png::write(wendle_test::binary_root() / "tests/wendle_ui_pack_sheet.png", sheet);
    EXPECT_TRUE(written);
}

} // namespace pack_tests
