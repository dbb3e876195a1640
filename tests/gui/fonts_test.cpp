// Fonts beyond the fixed fallback list (faces fontconfig finds for scripts the
// list lacks, the faces of a text's language for CJK), and how dark glyphs
// come out next to the platform's own text rendering.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "gui/fonts.hpp"
#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/png.hpp"
#include "support/temp_dir.hpp"
#include "wendle_shared/utf8.hpp"

namespace {

using gui::Color32;
using gui::FontFamily;
using gui::FontId;
using gui::LayoutJob;

std::string utf8(std::u32string const& text)
{
    std::string out;
    for (char32_t c : text)
        wendle_shared::utf8::append(out, c);
    return out;
}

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
            ASSERT_GE(which, 0);
            std::vector<gui::fonts::ShapedGlyph> glyphs;
            std::u32string one(1, ch);
            fonts.shape(fonts.face(FontFamily::proportional(), which), style, one, 0, 1, false, glyphs);
            for (auto const& g : glyphs)
                EXPECT_NE(g.glyph_id, 0u) << "U+" << std::hex << static_cast<std::uint32_t>(ch);
        }
        // The monospace family finds them too, and the layout draws them.
        auto g = fonts.layout(
            LayoutJob::simple(utf8(c.text), FontId { 14, FontFamily::monospace() }, Color32::BLACK, 1000.0f));
        ASSERT_EQ(g->rows.size(), 1u);
        EXPECT_GE(g->rows[0].glyphs.size(), 3u);
    }
}

TEST(FontFallback, APrivateUseCharIsABoxAndIsAskedForOnce)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    for (char const* text : { "\xEE\x80\x80", "a\xEE\x80\x80z", "\xF3\xB0\x80\x80 \xEF\xA3\xBF" }) {
        SCOPED_TRACE(text);
        auto g = fonts.layout_uncached(
            LayoutJob::simple(text, FontId { 14, FontFamily::proportional() }, Color32::BLACK, 1000.0f));
        ASSERT_EQ(g->rows.size(), 1u);
        ASSERT_FALSE(g->rows[0].glyphs.empty());
        for (auto const& glyph : g->rows[0].glyphs)
            EXPECT_GT(glyph.rect.width() * glyph.rect.height(), 4.0f); // a visible box
    }
    // Asking again loads nothing more: the answer, "no face" included, is kept.
    std::size_t const faces = fonts.family_faces(FontFamily::proportional()).size();
    for (char32_t c = 0xE000; c < 0xE040; ++c)
        fonts.face_for(FontFamily::proportional(), c, -1);
    EXPECT_EQ(fonts.family_faces(FontFamily::proportional()).size(), faces);
}

TEST(FontFallback, CjkTakesTheFaceOfItsLanguage)
{
    if (!gui::fonts::find_face("Noto Sans CJK JP") || !gui::fonts::find_face("Noto Sans CJK SC"))
        GTEST_SKIP() << "the Japanese and Chinese CJK faces are not both installed";
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    auto face_name = [&](char32_t c, char const* language) {
        int which = fonts.face_for(FontFamily::proportional(), c, -1, language);
        return fonts.family_faces(FontFamily::proportional()).at(static_cast<std::size_t>(which));
    };
    struct Case {
        char const* language;
        char const* face;
    };
    Case const cases[] = {
        { "ja", "Noto Sans CJK JP" },
        { "ja-JP", "Noto Sans CJK JP" },
        { "zh-Hans", "Noto Sans CJK SC" },
        { "zh-Hant", "Noto Sans CJK TC" },
        { "ko", "Noto Sans CJK KR" },
    };
    for (Case const& c : cases) {
        for (char32_t ch : { U'直', U'の', U'骨' }) {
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
        return g->rows.at(0).glyphs.at(0).uv;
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
        GTEST_SKIP() << "pango-view is not installed (package pango1.0-tools)";
    if (!gui::fonts::find_face("Inter"))
        GTEST_SKIP() << "the default face, Inter, is not installed";
    std::string const text = "The quick brown fox jumps over the lazy dog 0123456789";
    wendle_test::TempDir dir;
    for (float ppp : { 1.0f, 2.0f }) {
        for (float size : { 9.0f, 11.0f, 13.0f }) {
            int const px = static_cast<int>(size * ppp);
            SCOPED_TRACE(std::to_string(px) + " px");
            std::string const out = (dir / ("pango_" + std::to_string(px) + ".png")).string();
            std::string const command = "pango-view -q --antialias=gray --dpi=96 --margin=4 --font='Inter "
                + std::to_string(px) + "px' --text='" + text + "' -o '" + out + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            auto platform = gui::png::read(out);
            ASSERT_TRUE(platform) << platform.error().message();
            auto ours = draw_black_on_white({ 420, 40 }, ppp,
                LayoutJob::simple(text, FontId { size, FontFamily::proportional() }, Color32::BLACK, 1000.0f));
            double const reference = ink(*platform);
            ASSERT_GT(reference, 100.0);
            EXPECT_NEAR(ink(ours) / reference, 1.0, 0.05);
        }
    }
}

TEST(SmallText, SyntheticBoldIsAsHeavyAsTheRealBold)
{
    gui::Fonts probe(gui::FontDefinitions::system_default(), 1.0f);
    if (probe.family_faces(FontFamily::named("bold")).empty())
        GTEST_SKIP() << "the default font has no bold face to compare with";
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
            if (row > 0.5)
                rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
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
        double const bold = stem(FontFamily::named("bold"), 400, false, ppp);
        ASSERT_GT(bold, regular * 1.3);
        // The regular face made bold (and slanted) by the rasteriser.
        for (bool italic : { false, true }) {
            double const synthetic = stem(FontFamily::proportional(), 700, italic, ppp);
            EXPECT_GT(synthetic, bold * 0.9) << (italic ? "bold italic" : "bold");
            EXPECT_LT(synthetic, bold * 1.15) << (italic ? "bold italic" : "bold");
        }
    }
}

} // namespace
