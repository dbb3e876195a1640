// Fonts beyond the fixed fallback list (faces fontconfig finds for scripts the
// list lacks, the faces of a text's language for CJK), and how dark glyphs
// come out next to the platform's own text rendering.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "gui/fonts.hpp"
#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/png.hpp"
#include "support/sfnt.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_shared/utf8.hpp"

namespace fonts_tests {

using gui::Color32;
using gui::FontFamily;
using gui::FontId;
using gui::LayoutJob;

// Turns the code points a test case is written in into the UTF-8 bytes a LayoutJob takes. Each
// char adds its own encoding to the end of out, so a Thai letter adds three bytes and empty text
// gives an empty string.
std::string utf8(std::u32string const& text)
{
    std::string out;
    for (char32_t c : text)
        wendle_shared::utf8::append(out, c);
    return out;
}

// The font named in a case only decides whether that case runs. The checks below accept whichever
// face the lookup settles on, as long as it has real glyphs, so a machine with another font for
// the script passes too.
TEST(FontFallback, ScriptsOutsideTheListFindTheirFace)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    struct Case {
        char const* font; ///< the face that should draw it, when installed
        std::u32string text;
    };
    Case const cases[] = {
        { "Noto Sans Thai", U"ภาษาไทย สวัสดี" },
        { "Noto Sans Georgian", U"ქართული ენა" },
        { "Noto Sans Ethiopic", U"ኢትዮጵያ አማርኛ" },
        { "Noto Sans Khmer", U"ភាសាខ្មែរ" },
    };
    gui::Fonts::Style const style { 16.0f, 400.0f, std::nullopt, false };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.font);
        if (!gui::fonts::find_face(c.font)) {
            std::printf("%s is not installed: skipped\n", c.font);
            continue;
        }
        // Every char gets a face with a real glyph for it, never the .notdef box.
        for (char32_t ch : c.text) {
            int which = fonts.face_for(FontFamily::proportional(), ch, -1);
            // A negative index means that no face was found. The test has to stop there, because
            // the index goes straight into fonts.face() below.
            ASSERT_GE(which, 0);
            std::vector<gui::fonts::ShapedGlyph> glyphs;
            // Each char is shaped alone, as the range 0 to 1 of a one-char string, and into a
            // fresh vector. A missing glyph can then be laid to the char named in the failure
            // message, and nothing is left over from the char before.
            std::u32string one(1, ch);
            fonts.shape(fonts.face(FontFamily::proportional(), which), style, one, 0, 1, false, glyphs);
            for (auto const& g : glyphs)
                EXPECT_NE(g.glyph_id, 0u) << "U+" << std::hex << static_cast<std::uint32_t>(ch);
        }
        // The monospace family finds them too, and the layout draws them.
        auto g = fonts.layout(
            LayoutJob::simple(utf8(c.text), FontId { 14, FontFamily::monospace() }, Color32::BLACK, 1000.0f));
        // The wrap width of 1000 keeps each sample on one row, and rows[0] is read next, so this
        // must be an ASSERT. The glyph count gets only a lower bound because shaping may join
        // several chars into one glyph or place marks as glyphs of their own, so it need not equal
        // the number of chars.
        ASSERT_EQ(g->rows.size(), 1u);
        EXPECT_GE(g->rows[0].glyphs.size(), 3u);
    }
}

TEST(FontFallback, APrivateUseCharIsABoxAndIsAskedForOnce)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    // As UTF-8 these are U+E000 alone, the same char between two letters, and U+F0000 and U+F8FF
    // with a space between them. A hex escape runs on as long as hex digits follow: the z ends it
    // here, while a letter from a to f would be swallowed into the number.
    for (char const* text : { "\xEE\x80\x80", "a\xEE\x80\x80z", "\xF3\xB0\x80\x80 \xEF\xA3\xBF" }) {
        SCOPED_TRACE(text);
        auto g = fonts.layout_uncached(
            LayoutJob::simple(text, FontId { 14, FontFamily::proportional() }, Color32::BLACK, 1000.0f));
        ASSERT_EQ(g->rows.size(), 1u);
        ASSERT_FALSE(g->rows[0].glyphs.empty());
        for (auto const& glyph : g->rows[0].glyphs)
            EXPECT_GT(glyph.rect(g->pixels_per_point).area(), 4.0f); // a visible box
    }
    // Asking again loads nothing more: the answer, "no face" included, is kept.
    std::size_t const faces = fonts.family_faces(FontFamily::proportional()).size();
    // This asks for 64 chars, U+E000 to U+E03F, of which only the first was laid out above. A face
    // loaded for one of them would lengthen the family's list and break the equality.
    for (char32_t c = 0xE000; c < 0xE040; ++c)
        fonts.face_for(FontFamily::proportional(), c, -1);
    EXPECT_EQ(fonts.family_faces(FontFamily::proportional()).size(), faces);
}

TEST(FontFallback, CjkTakesTheFaceOfItsLanguage)
{
    if (!gui::fonts::find_face("Noto Sans CJK JP") || !gui::fonts::find_face("Noto Sans CJK SC"))
        WENDLE_MISSING("the Japanese and Chinese CJK faces", "package fonts-noto-cjk (scripts/setup)");
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    // Gives the name of the face chosen for a char in a language. The list of faces is read after
    // face_for because that call may add a face to it. Should face_for find none, the negative
    // index becomes a huge size_t and at() throws instead of reading out of bounds.
    auto face_name = [&](char32_t c, char const* language) {
        int which = fonts.face_for(FontFamily::proportional(), c, -1, language);
        std::string name = fonts.family_faces(FontFamily::proportional()).at(static_cast<std::size_t>(which));
        // The defaults' own CJK fallback is the Chinese face, and a font found
        // again under its family name is the face loaded already.
        return name == "noto-cjk" ? std::string("Noto Sans CJK SC") : name;
    };
    struct Case {
        char const* language;
        char const* face;
    };
    // Both a bare language and one with a region have to match, and Chinese is told apart by its
    // script: Hans takes the SC face and Hant the TC face.
    Case const cases[] = {
        { "ja", "Noto Sans CJK JP" },
        { "ja-JP", "Noto Sans CJK JP" },
        { "zh-Hans", "Noto Sans CJK SC" },
        { "zh-Hant", "Noto Sans CJK TC" },
        { "ko", "Noto Sans CJK KR" },
    };
    for (Case const& c : cases) {
        for (char32_t ch : { U'直', U'の', U'骨' }) {
            // The hiragana char is asked for in Japanese only, and a first letter of j covers both
            // "ja" and "ja-JP". The two other chars are Han characters shared by all these
            // languages, so only the language can decide their face.
            if (ch == U'の' && c.language[0] != 'j')
                continue;
            EXPECT_EQ(face_name(ch, c.language), c.face) << c.language;
        }
    }
    // A Latin letter in Japanese text stays with the family's own face.
    EXPECT_EQ(face_name(U'A', "ja"), face_name(U'A', ""));

    // Through the layout: the same text in Japanese draws other glyphs.
    auto glyph_uvs = [&](char const* language) {
        LayoutJob job;
        gui::TextFormat f;
        f.font_id = FontId { 30, FontFamily::proportional() };
        f.language = language;
        job.append("直", 0, f);
        auto g = fonts.layout(job);
        return g->rows.at(0).glyphs.at(0).uv();
    };
    EXPECT_NE(glyph_uvs("ja"), glyph_uvs("zh-Hans"));
}

// Black text on white, drawn headless as on screen.
gui::ColorImage draw_black_on_white(gui::Vec2 size, float ppp, gui::LayoutJob const& job)
{
    gui::headless::Headless h(size, ppp);
    h.run(gui::RawInput {}, [&](gui::Context& c) {
        gui::Painter p = c.layer_painter(gui::LayerId::background());
        p.galley({ 4, 4 }, c.layout_job(job), Color32::BLACK);
    });
    return h.render(Color32::WHITE);
}

// How much ink an image of dark text on white holds: the sum over pixels of
// how far each is from white (1 for a black pixel).
double ink(gui::ColorImage const& image)
{
    double sum = 0.0;
    for (Color32 const& c : image.pixels)
        sum += (765.0 - c.r - c.g - c.b) / 765.0;
    return sum;
}

TEST(SmallText, HoldsAsMuchInkAsThePlatformsRendering)
{
    if (std::system("command -v pango-view >/dev/null 2>&1") != 0)
        WENDLE_MISSING("pango-view", "package pango1.0-tools (scripts/setup)");
    if (!gui::fonts::find_face("Inter"))
        WENDLE_MISSING("the default face, Inter,", "package fonts-inter (scripts/setup)");
    std::string const text = "The quick brown fox jumps over the lazy dog 0123456789";
    wendle_test::TempDir dir;
    for (float ppp : { 1.0f, 2.0f }) {
        for (float size : { 9.0f, 11.0f, 13.0f }) {
            // Gives 9, 11 and 13 at a density of 1 and 18, 22 and 26 at 2. The products are whole,
            // so the cast loses nothing, and they all differ, so no case overwrites another's PNG.
            int const px = static_cast<int>(size * ppp);
            SCOPED_TRACE(std::to_string(px) + " px");
            std::string const out = (dir / ("pango_" + std::to_string(px) + ".png")).string();
            // The text and the path stand in single quotes for the shell, so neither may hold a
            // single quote. The px suffix sets the font size in device pixels, which is what makes
            // it comparable with size times ppp on our side.
            std::string const command = "pango-view -q --antialias=gray --dpi=96 --margin=4 --font='Inter "
                + std::to_string(px) + "px' --text='" + text + "' -o '" + out + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            auto platform = gui::png::read(out);
            ASSERT_TRUE(platform) << platform.error().message();
            // The canvas has to hold the whole line at the largest size, since ink cut off at the
            // edge would lower our sum and look like thin text.
            auto ours = draw_black_on_white({ 420, 40 }, ppp,
                LayoutJob::simple(text, FontId { size, FontFamily::proportional() }, Color32::BLACK, 1000.0f));
            double const reference = ink(*platform);
            // A blank or nearly blank reference would make the ratio below meaningless, or divide
            // by zero.
            ASSERT_GT(reference, 100.0);
            // The tolerance is 5 percent either way: a reference of 400 accepts from 380 to 420.
            EXPECT_NEAR(ink(ours) / reference, 1.0, 0.05);
        }
    }
}

TEST(SmallText, SyntheticBoldIsAsHeavyAsTheRealBold)
{
    gui::Fonts probe(gui::FontDefinitions::system_default(), 1.0f);
    if (probe.family_faces(FontFamily::named("bold")).empty())
        WENDLE_MISSING("the default font's bold face", "package fonts-inter (scripts/setup)");
    // The stem of an "l": the ink of a pixel row through its middle, in points.
    auto stem = [](FontFamily const& family, float weight, bool italic, float ppp) {
        LayoutJob job;
        gui::TextFormat f;
        f.font_id = FontId { 40, family };
        f.weight = weight;
        f.italic = italic;
        f.color = Color32::BLACK;
        job.append("l", 0, f);
        auto image = draw_black_on_white({ 60, 60 }, ppp, job);
        std::vector<double> rows;
        for (std::size_t y = 0; y < image.height(); ++y) {
            double row = 0.0;
            for (std::size_t x = 0; x < image.width(); ++x)
                row += (255.0 - image.at(x, y).r) / 255.0;
            // Drops the blank rows above and below the letter, and faint ones at its ends, so that
            // they don't pull the median down.
            if (row > 0.5)
                rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        // The median row ignores odd rows at the ends of the stem. Dividing by ppp turns pixels
        // into points: a cut of 10 pixels at a density of 2 is 5 points. If nothing was drawn the
        // result is 0, which then fails the check that bold is wider than regular.
        return rows.empty() ? 0.0 : rows[rows.size() / 2] / ppp;
    };
    // Emboldening changes the outlines only: the text keeps its advances, so
    // carets and hit testing stay where they were.
    auto carets = [&](float weight) {
        LayoutJob job;
        gui::TextFormat f;
        f.font_id = FontId { 40, FontFamily::proportional() };
        f.weight = weight;
        job.append("Synthetic bold", 0, f);
        return probe.layout(job)->rows.at(0).caret_x;
    };
    EXPECT_EQ(carets(700), carets(400));
    for (float ppp : { 1.0f, 2.0f }) {
        SCOPED_TRACE(ppp);
        double const regular = stem(FontFamily::proportional(), 400, false, ppp);
        // The real bold is asked for at 400, the same weight as the regular, so that its own
        // outlines are measured and not an emboldened version of them.
        double const bold = stem(FontFamily::named("bold"), 400, false, ppp);
        // Gives the limits below their force. With bold above 1.3 times regular, the lower limit
        // of 0.9 times bold is above 1.17 times regular, so a synthetic bold that changed nothing
        // would fail it.
        ASSERT_GT(bold, regular * 1.3);
        // The regular face made bold (and slanted) by the rasteriser.
        for (bool italic : { false, true }) {
            double const synthetic = stem(FontFamily::proportional(), 700, italic, ppp);
            EXPECT_GT(synthetic, bold * 0.9) << (italic ? "bold italic" : "bold");
            EXPECT_LT(synthetic, bold * 1.15) << (italic ? "bold italic" : "bold");
        }
    }
}

// --- Font files and the faces made of them.

TEST(FontFiles, MappingRefusesWhatIsNoFontFileAndSharesWhatIsMapped)
{
    wendle_test::TempDir dir;
    // These bytes are no font, and open has to map them all the same: it judges the kind and size
    // of the file, not its contents.
    std::filesystem::path const font = dir.write("a.ttf", "font bytes");
    auto first = gui::fonts::MappedFile::open(font);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>((*first)->data()), (*first)->size()), "font bytes");
    // The same file by another name, while the first is held: one mapping.
    std::filesystem::create_symlink(font, dir / "link.ttf");
    auto again = gui::fonts::MappedFile::open(dir / "link.ttf");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    // Written anew, it is another file.
    dir.write("a.ttf", "other font bytes");
    auto changed = gui::fonts::MappedFile::open(font);
    ASSERT_TRUE(changed);
    EXPECT_NE(*changed, *first);
    EXPECT_EQ((*changed)->size(), 16u);
    EXPECT_EQ((*first)->size(), 10u) << "the old mapping keeps its bytes";

    // Opening a FIFO must not wait for a writer; it and the others are refused.
    dir.write("empty.ttf", "");
    std::filesystem::create_directories(dir / "folder.ttf");
    // The mode lets the owner read the pipe, so it is refused for what it is and not for its
    // permissions. The folder needs the same check of its kind, since on Linux a directory can be
    // opened for reading without an error.
    ASSERT_EQ(mkfifo((dir / "pipe.ttf").c_str(), 0600), 0);
    struct Case {
        char const* name;
        char const* message;
    };
    Case const cases[] = {
        { "pipe.ttf", "is not a file" },
        { "folder.ttf", "is not a file" },
        { "empty.ttf", "is empty" },
        { "missing.ttf", "Couldn't open the font" },
    };
    for (Case const& c : cases) {
        auto refused = gui::fonts::MappedFile::open(dir / c.name);
        ASSERT_FALSE(refused) << c.name;
        // Only a part of the message is compared, which leaves the text around it free to change.
        EXPECT_NE(refused.error().message().find(c.message), std::string::npos) << refused.error().message();
    }
}

TEST(FontFiles, OwnedBytesDrawAndOneFontUnderTwoNamesIsOneFace)
{
    char const* const path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto mapped = gui::fonts::MappedFile::open(path);
    if (!mapped)
        WENDLE_MISSING("DejaVu Sans", "package fonts-dejavu-core (scripts/setup)");
    // The same bytes as the mapped file but in a buffer of their own, so the font set meets equal
    // contents that are not the same mapping.
    std::vector<std::uint8_t> copy((*mapped)->data(), (*mapped)->data() + (*mapped)->size());
    gui::FontDefinitions definitions;
    definitions.font_data["alias"] = { *mapped, 0, path };
    // Opened again while the first mapping is held, so this entry and "alias" share one mapping.
    // The result is used unchecked because the same path was opened just above.
    definitions.font_data["mapped"] = { *gui::fonts::MappedFile::open(path), 0, path };
    definitions.font_data["owned"] = { gui::fonts::FontBytes::owned(std::move(copy)), 0, path };
    definitions.families[FontFamily::proportional()] = { "mapped", "alias", "owned" };
    // The copy is alone in this family, so the layout below asks for the owned bytes and not for
    // the mapped face with the same glyphs.
    definitions.families[FontFamily::named("owned")] = { "owned" };
    gui::Fonts fonts(std::move(definitions), 1.0f);
    // "mapped" and "alias" fold into one face, which goes by "alias" although the family lists
    // "mapped" first. "owned" stays a face of its own: sharing goes by the bytes object, not by
    // comparing contents.
    EXPECT_EQ(fonts.family_faces(FontFamily::proportional()), (std::vector<std::string> { "alias", "owned" }));
    auto galley
        = fonts.layout(LayoutJob::simple("Owned", FontId { 14, FontFamily::named("owned") }, Color32::BLACK, 1000.0f));
    ASSERT_EQ(galley->rows.size(), 1u);
    EXPECT_EQ(galley->rows[0].glyphs.size(), 5u);
    EXPECT_GT(galley->rect.width(), 20.0f);
}

TEST(FontFiles, AxesOfStaticAndVariableFonts)
{
    auto dejavu = gui::fonts::MappedFile::open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!dejavu)
        WENDLE_MISSING("DejaVu Sans", "package fonts-dejavu-core (scripts/setup)");
    // A view into the mapping, so dejavu must outlive the building of the cases, which make their
    // variable fonts from it.
    std::span<const std::uint8_t> const bytes((*dejavu)->data(), (*dejavu)->size());
    auto owned = [](std::vector<std::uint8_t> b) {
        return gui::fonts::FontData { gui::fonts::FontBytes::owned(std::move(b)), 0, "test" };
    };
    struct Case {
        char const* name;
        gui::fonts::FontData font;
        gui::fonts::FaceAxes axes;
    };
    // In the expected pair the first flag stands for a weight axis and the second for an optical
    // size axis. A width axis sets neither, and the order of the axes in the font makes no
    // difference. Four stray bytes and a font without bytes must give two false flags rather than
    // an error.
    Case const cases[] = {
        { "static", { *dejavu, 0, "" }, { false, false } },
        { "weight", owned(wendle_test::sfnt::with_axes(bytes, { { "wght", 100, 400, 900 } })), { true, false } },
        { "width and size",
            owned(wendle_test::sfnt::with_axes(bytes, { { "wdth", 75, 100, 100 }, { "opsz", 8, 14, 32 } })),
            { false, true } },
        { "both", owned(wendle_test::sfnt::with_axes(bytes, { { "opsz", 8, 14, 32 }, { "wght", 100, 400, 900 } })),
            { true, true } },
        { "not a font", owned({ 1, 2, 3, 4 }), { false, false } },
        { "no bytes", {}, { false, false } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(gui::fonts::axes(c.font), c.axes) << c.name;
}

// fontconfig on a configuration of the test's own: Noto Sans without Inter,
// with DejaVu Sans as the system's sans-serif.
class DefaultsWithoutInter : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string const noto = "/usr/share/fonts/truetype/noto/";
        std::string const dejavu = "/usr/share/fonts/truetype/dejavu/";
        std::filesystem::create_directories(m_dir / "fonts");
        for (std::string const& file :
            { noto + "NotoSans-Regular.ttf", noto + "NotoSans-Bold.ttf", noto + "NotoSans-Italic.ttf",
                dejavu + "DejaVuSans.ttf", dejavu + "DejaVuSans-Bold.ttf", dejavu + "DejaVuSans-Oblique.ttf" }) {
            std::error_code error;
            // The overload with an error code doesn't throw, so an absent font file is reported as
            // a missing package.
            std::filesystem::copy_file(file, m_dir / "fonts" / std::filesystem::path(file).filename(), error);
            if (error)
                WENDLE_MISSING(file, "packages fonts-noto-core and fonts-dejavu-core (scripts/setup)");
        }
        // The only font folder is the one filled above, so an installed Inter cannot be found. The
        // cache lies in the temporary folder too and leaves the user's own alone.
        m_dir.write("fonts.conf",
            "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + (m_dir / "fonts").string() + "</dir>\n  <cachedir>"
                + (m_dir / "cache").string()
                + "</cachedir>\n  <alias><family>sans-serif</family><prefer><family>DejaVu "
                  "Sans</family></prefer></alias>\n</fontconfig>\n");
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not survive a change to the variable.
        if (char const* was = std::getenv("FONTCONFIG_FILE"))
            m_was = was;
        setenv("FONTCONFIG_FILE", (m_dir / "fonts.conf").c_str(), 1);
        // fontconfig keeps its configuration for the whole process, so the new variable has no
        // effect until it is loaded again.
        FcInitReinitialize();
    }

    // The variable has to change before fontconfig reloads, since the reload reads it. m_dir is
    // destroyed only after TearDown, so the folder is still there while fontconfig lets go of it.
    void TearDown() override
    {
        if (m_was)
            setenv("FONTCONFIG_FILE", m_was->c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
        FcInitReinitialize();
    }

    wendle_test::TempDir m_dir;
    std::optional<std::string> m_was;
};

TEST_F(DefaultsWithoutInter, BoldAndItalicComeFromTheSansFamilyAndEachFileIsOneFace)
{
    auto const defaults = gui::FontDefinitions::system_default();
    // Gives the bare file name behind a default, or an empty string when there is no such entry,
    // which is how the missing bold italic shows below. DejaVu's bold and oblique files are there
    // as well, so a style taken from the system's sans-serif would appear under a DejaVu name.
    auto file_of = [&](char const* name) {
        auto it = defaults.font_data.find(name);
        return it == defaults.font_data.end() ? std::string()
                                              : std::filesystem::path(it->second.path).filename().string();
    };
    EXPECT_EQ(file_of("sans"), "NotoSans-Regular.ttf");
    EXPECT_EQ(file_of("bold"), "NotoSans-Bold.ttf");
    EXPECT_EQ(file_of("italic"), "NotoSans-Italic.ttf");
    EXPECT_EQ(file_of("bold-italic"), "") << "Noto Sans has no bold italic here";

    // "sans" and the "noto-sans" fallback are one mapping and one face.
    EXPECT_EQ(defaults.font_data.at("sans").bytes, defaults.font_data.at("noto-sans").bytes);
    gui::Fonts fonts(defaults, 1.0f);
    auto const faces = fonts.family_faces(FontFamily::proportional());
    // Adding both counts leaves open which of the two names the shared face keeps. Two faces would
    // give 2, and losing the font would give 0.
    EXPECT_EQ(std::count(faces.begin(), faces.end(), "noto-sans") + std::count(faces.begin(), faces.end(), "sans"), 1);
}

} // namespace fonts_tests
