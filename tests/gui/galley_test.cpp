#include "gui/galley.hpp"

#include <gtest/gtest.h>
#include <unicode/ubrk.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "gui/headless.hpp"
#include "gui/text_layout.hpp"
#include "wendle_shared/utf8.hpp"

namespace galley_tests {

using gui::Color32;
using gui::FontFamily;
using gui::FontId;
using gui::LayoutJob;

constexpr float INF = std::numeric_limits<float>::infinity();

class Text : public testing::Test {
protected:
    static void SetUpTestSuite() { s_fonts = new gui::Fonts(gui::FontDefinitions::system_default(), 1.0f); }
    static void TearDownTestSuite()
    {
        delete s_fonts;
        s_fonts = nullptr;
    }
    static gui::Fonts& fonts() { return *s_fonts; }
    static std::shared_ptr<const gui::Galley> lay(std::string text, float width = INF, float size = 14.0f)
    {
        return fonts().layout(
            LayoutJob::simple(std::move(text), FontId { size, FontFamily::proportional() }, Color32::BLACK, width));
    }
    static std::string row_text(gui::Galley const& g, std::size_t r)
    {
        auto const& row = g.rows[r];
        std::size_t b = g.byte_from_char_index(row.char_begin);
        std::size_t e = g.byte_from_char_index(row.char_end);
        return g.job.text.substr(b, e - b);
    }
    static inline gui::Fonts* s_fonts = nullptr;
};

char const* const MIXED[] = {
    "Plain Latin text",
    "日本語のテキストと中文",
    "مرحبا بالعالم",
    "Hello مرحبا world",
    "e\u0301 n\u0303 a\u0323\u0308 combining",
    "emoji 😀 👍🏽 👨‍👩‍👧 🇯🇵 ❤️ end",
    "two\nrows\n",
    "",
};

TEST_F(Text, SystemFontsCoverEveryScriptWeDraw)
{
    auto faces = fonts().family_faces(FontFamily::proportional());
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces.back(), "emoji"); // the colour emoji font ends the fallback list
    for (char32_t c : { U'A', U'é', U'日', U'한', U'م', U'😀', U'\u2026' })
        EXPECT_TRUE(fonts().has_glyph(FontFamily::proportional(), c)) << static_cast<std::uint32_t>(c);
}

TEST_F(Text, EveryCursorIndexRoundTripsThroughItsPosition)
{
    for (char const* text : MIXED) {
        for (float width : { INF, 60.0f }) {
            SCOPED_TRACE(std::string(text) + " at width " + std::to_string(width));
            auto g = lay(text, width);
            EXPECT_EQ(g->char_count(), wendle_shared::utf8::count_chars(text));
            std::size_t shared = 0;
            for (std::size_t i = 0; i <= g->char_count(); ++i) {
                gui::Rect caret = g->pos_from_cursor(i);
                EXPECT_GT(caret.height(), 0.0f);
                std::size_t back = g->cursor_from_pos(caret.center());
                // Where left-to-right and right-to-left runs meet, the end of one
                // and the start of the other are drawn at one place; otherwise
                // every index comes back as itself.
                if (back != i) {
                    ++shared;
                    EXPECT_EQ(g->pos_from_cursor(back), caret) << "index " << i;
                }
            }
            bool bidi = std::string(text).find("\xD9") != std::string::npos;
            EXPECT_LE(shared, bidi ? 2u : 0u);
        }
    }
}

TEST_F(Text, ClustersShapeAsOne)
{
    // A family emoji (three people joined by ZWJ), a flag and a skin tone are
    // one glyph each; a combining accent sits on its letter.
    struct Case {
        char const* text;
        std::size_t glyphs;
    };
    Case cases[] = { { "👨‍👩‍👧", 1 }, { "🇯🇵", 1 }, { "👍🏽", 1 }, { "x\u0303", 2 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        auto g = lay(c.text);
        ASSERT_EQ(g->rows.size(), 1u);
        std::size_t colored = 0;
        for (auto const& glyph : g->rows[0].glyphs)
            colored += glyph.colored;
        auto const& glyphs = g->rows[0].glyphs;
        ASSERT_EQ(glyphs.size(), c.glyphs);
        if (c.text[0] == '\xF0') {
            EXPECT_EQ(colored, 1u);
        }
        if (c.text[0] == 'x') {
            // The accent is placed over its letter, not after it.
            float accent_mid = glyphs[1].rect(g->pixels_per_point).center().x;
            EXPECT_GT(accent_mid, glyphs[0].min.x);
            EXPECT_LT(accent_mid, glyphs[0].rect(g->pixels_per_point).max.x);
        }
    }
}

TEST_F(Text, WrappingBreaksAtWordsOrAnywhere)
{
    auto words = lay("alpha beta gamma delta", 80);
    ASSERT_GT(words->rows.size(), 1u);
    for (std::size_t r = 0; r < words->rows.size(); ++r) {
        std::string t = row_text(*words, r);
        EXPECT_TRUE(t.empty() || t.back() == ' ' || r + 1 == words->rows.size()) << t;
        EXPECT_LE(words->rows[r].rect.width(), 80.5f);
    }
    // A word longer than the width is cut where it must be.
    auto long_word = lay("abcdefghijklmnopqrstuvwxyz", 50);
    EXPECT_GT(long_word->rows.size(), 2u);
    for (auto const& row : long_word->rows)
        EXPECT_LE(row.rect.width(), 50.5f);

    LayoutJob anywhere
        = LayoutJob::simple("alpha beta gamma", FontId { 14, FontFamily::proportional() }, Color32::BLACK, 60);
    anywhere.wrap.break_anywhere = true;
    auto g = fonts().layout(anywhere);
    ASSERT_GT(g->rows.size(), 1u);
    // Rows are filled as far as they go, cutting inside words.
    EXPECT_NE(row_text(*g, 0).back(), ' ');
    // Graphemes are never split: the flag stays whole.
    auto flags = fonts().layout([] {
        LayoutJob j = LayoutJob::simple("🇯🇵🇯🇵🇯🇵🇯🇵", FontId { 14, FontFamily::proportional() }, Color32::BLACK, 30);
        j.wrap.break_anywhere = true;
        return j;
    }());
    for (auto const& row : flags->rows)
        EXPECT_EQ((row.char_end - row.char_begin) % 2, 0u);
}

TEST_F(Text, AParagraphBelowOneThatFitsStillWrapsAtWords)
{
    auto const g = lay("short\nalpha beta gamma delta", 80);
    ASSERT_GT(g->rows.size(), 2u);
    EXPECT_EQ(row_text(*g, 0), "short");
    for (std::size_t r = 1; r + 1 < g->rows.size(); ++r)
        EXPECT_EQ(row_text(*g, r).back(), ' ') << r;
}

TEST_F(Text, EachSectionDrawsItsCharsInItsOwnFamily)
{
    // The same chars in sections of two families between them: each takes
    // its own family's face, so each section is as wide as it is alone.
    gui::TextFormat body;
    body.font_id = FontId { 14, FontFamily::proportional() };
    gui::TextFormat code = body;
    code.font_id = FontId { 14, FontFamily::monospace() };
    auto width_of = [&](std::vector<std::pair<char const*, gui::TextFormat>> const& sections) {
        LayoutJob job;
        for (auto const& [text, format] : sections)
            job.append(text, 0, format);
        return fonts().layout(std::move(job))->rows.at(0).rect.width();
    };
    float const body_alone = width_of({ { "iiil", body } });
    float const code_alone = width_of({ { "iiil", code } });
    ASSERT_GT(code_alone, body_alone + 4.0f);
    EXPECT_NEAR(width_of({ { "iiil", body }, { "iiil", code }, { "iiil", body } }), 2 * body_alone + code_alone, 1.5f);
    EXPECT_NEAR(width_of({ { "iiil", code }, { "iiil", body } }), body_alone + code_alone, 1.5f);
}

TEST_F(Text, ElisionEndsTheLastRowInAnEllipsis)
{
    struct Case {
        char const* text;
        float width;
        std::uint32_t max_rows;
        bool break_on_newline;
        std::size_t rows;
        bool elided;
    };
    Case cases[] = {
        { "one two three four five six seven eight nine ten", 80, 2, true, 2, true },
        { "short", 80, 1, true, 1, false },
        { "a label that is far too long", 70, 1, true, 1, true },
        { "first line\nsecond line", INF, 1, true, 1, true },
        { "first line\nsecond line", INF, 1, false, 1, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        LayoutJob job = LayoutJob::simple(c.text, FontId { 14, FontFamily::proportional() }, Color32::BLACK, c.width);
        job.wrap.max_rows = c.max_rows;
        job.break_on_newline = c.break_on_newline;
        auto g = fonts().layout(job);
        EXPECT_EQ(g->rows.size(), c.rows);
        EXPECT_EQ(g->elided, c.elided);
        for (auto const& row : g->rows)
            EXPECT_LE(row.rect.width(), c.width + 0.5f);
        if (c.elided) {
            // The ellipsis glyph comes after the last visible char.
            auto const& last = g->rows.back();
            ASSERT_FALSE(last.glyphs.empty());
            EXPECT_GE(last.glyphs.back().min.x, last.caret_x.back() - 0.5f);
            EXPECT_LT(last.char_end, g->char_count());
        }
    }
}

TEST_F(Text, ASingleRowIsAsWideAsItsAdvances)
{
    for (char const* text : { "Plain Latin text", "日本語のテキスト", "mixed 😀 ok" }) {
        for (float size : { 11.0f, 14.0f, 40.0f }) {
            auto g = lay(text, INF, size);
            ASSERT_EQ(g->rows.size(), 1u);
            EXPECT_NEAR(g->rows[0].rect.width(), g->rows[0].advance_width, 0.01f) << text;
            EXPECT_NEAR(g->pos_from_cursor(g->char_count()).min.x, g->rows[0].advance_width, 0.01f);
        }
    }
}

TEST_F(Text, ByteOffsetsAndCharIndicesConvertBothWays)
{
    const std::string text = "aé日😀\nb";
    auto g = lay(text);
    struct Case {
        std::size_t byte;
        std::size_t index;
    };
    // Bytes inside a multi-byte char map to that char.
    Case cases[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 2 }, { 5, 2 }, { 6, 3 }, { 9, 3 }, { 10, 4 }, { 11, 5 },
        { 12, 6 }, { 99, 6 } };
    for (Case const& c : cases)
        EXPECT_EQ(g->char_index_from_byte(c.byte), c.index) << c.byte;
    std::size_t expected_bytes[] = { 0, 1, 3, 6, 10, 11, 12 };
    for (std::size_t i = 0; i <= 6; ++i)
        EXPECT_EQ(g->byte_from_char_index(i), expected_bytes[i]);
    EXPECT_EQ(g->byte_from_char_index(50), text.size());
}

TEST_F(Text, CursorMovesBetweenRows)
{
    auto g = lay("first\nsecond row\nthird");
    ASSERT_EQ(g->rows.size(), 3u);
    EXPECT_EQ(g->row_of(5), 0u); // the line break belongs to its row
    EXPECT_EQ(g->row_of(6), 1u);
    EXPECT_EQ(g->cursor_up(2), 0u);
    EXPECT_EQ(g->row_of(g->cursor_down(2)), 1u);
    EXPECT_EQ(g->cursor_down(g->cursor_down(0)), 17u);
    EXPECT_EQ(g->cursor_down(20), g->char_count());
    auto trailing = lay("line\n");
    EXPECT_EQ(trailing->rows.size(), 2u);
    EXPECT_EQ(trailing->row_of(5), 1u);
}

TEST_F(Text, NaturalAlignmentFollowsEachParagraphsFirstStrongChar)
{
    using gui::galley::Align;
    enum Side { L, R, C };
    struct Case {
        char const* text;
        Align align;
        std::vector<Side> rows;
    };
    Case const cases[] = {
        { "שלום עולם", Align::Natural, { R } },
        { "שלום עולם", Align::Left, { L } }, // an explicit left stays left
        { "Hello שלום", Align::Natural, { L } },
        { "שלום Hello", Align::Natural, { R } },
        { "(123) שלום", Align::Natural, { R } }, // digits and brackets are not strong
        { "Hello\nمرحبا بالعالم\n", Align::Natural, { L, R, L } },
        { "Hello", Align::Right, { R } },
        { "Hello", Align::Center, { C } },
        { "שלום", Align::Center, { C } },
    };
    for (float width : { 300.0f, INF }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " at width " + std::to_string(width));
            LayoutJob job = LayoutJob::simple(c.text, FontId { 14, FontFamily::proportional() }, Color32::BLACK, width);
            job.halign = c.align;
            if (!std::isfinite(width))
                job.append("\na much wider last row than the others", 0, job.sections[0].format);
            auto g = fonts().layout(job);
            ASSERT_GE(g->rows.size(), c.rows.size());
            float const target = std::isfinite(width) ? width : g->rect.max.x;
            for (std::size_t r = 0; r < c.rows.size(); ++r) {
                auto const& row = g->rows[r];
                float const left = row.rect.min.x;
                float const right = target - row.rect.max.x;
                switch (c.rows[r]) {
                case L:
                    EXPECT_NEAR(left, 0.0f, 0.01f) << "row " << r;
                    break;
                case R:
                    EXPECT_NEAR(right, 0.0f, 1.0f) << "row " << r;
                    EXPECT_GT(left, 0.0f) << "row " << r;
                    break;
                case C:
                    EXPECT_NEAR(left, right, 1.0f) << "row " << r;
                    break;
                }
                // Carets move with their row.
                for (float x : row.caret_x) {
                    EXPECT_GE(x, row.rect.min.x - 0.5f);
                    EXPECT_LE(x, row.rect.max.x + 20.0f);
                }
            }
        }
    }
}

TEST_F(Text, TabsAdvanceToTheNextStop)
{
    // The width of a space at a size, from the layout itself.
    auto space = [](float size) { return lay(" ", INF, size)->rows[0].advance_width; };
    auto prefix = [](char const* text) { return lay(text)->rows[0].advance_width; };
    struct Case {
        char const* text;
        std::optional<float> tab_width;
        float size;
        std::size_t index; ///< a caret after a tab
        float x;
    };
    float const wide = prefix("abcdefghijk");
    ASSERT_GT(wide, 40.0f);
    ASSERT_LT(wide, 80.0f);
    Case const cases[] = {
        { "a\tb", 40.0f, 14, 2, 40.0f },
        { "\t\tb", 40.0f, 14, 2, 80.0f },
        { "abcdefghijk\tb", 40.0f, 14, 12, 80.0f }, // past one stop: the next
        { "ab\ncd\te", 40.0f, 14, 6, 40.0f }, // stops count from each row's start
        { "\tb", std::nullopt, 14, 1, 4.0f * space(14) }, // four spaces of the tab's font
        { "\tb", std::nullopt, 28, 1, 4.0f * space(28) },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        LayoutJob job = LayoutJob::simple(c.text, FontId { c.size, FontFamily::proportional() }, Color32::BLACK, INF);
        job.tab_width = c.tab_width;
        auto g = fonts().layout(job);
        gui::Rect caret = g->pos_from_cursor(c.index);
        EXPECT_NEAR(caret.min.x, c.x, 0.05f);
        // Hit testing agrees: just right of the stop is the char after the tab,
        // and the tab's own caret stays where its row's text left off.
        EXPECT_EQ(g->cursor_from_pos({ c.x + 1.0f, caret.center().y }), c.index);
        EXPECT_LT(g->pos_from_cursor(c.index - 1).min.x, c.x);
        // The char after the tab is drawn at the stop.
        auto const& row = g->rows[g->row_of(c.index)];
        float first_after = INF;
        for (auto const& glyph : row.glyphs)
            if (glyph.min.x >= c.x - 2.0f)
                first_after = std::min(first_after, glyph.min.x);
        EXPECT_GE(first_after, c.x - 0.5f);
        EXPECT_LE(first_after, c.x + 0.15f * c.size); // its left side bearing
    }
    // A tab wraps like a space: a row never starts with the room it needed.
    LayoutJob narrow
        = LayoutJob::simple("one\ttwo\tthree", FontId { 14, FontFamily::proportional() }, Color32::BLACK, 70);
    narrow.tab_width = 40.0f;
    auto g = fonts().layout(narrow);
    ASSERT_GT(g->rows.size(), 1u);
    for (auto const& row : g->rows)
        EXPECT_LE(row.rect.width(), 70.5f);
}

TEST_F(Text, LinesStopAtTheLastVisibleCharOfAWrappedRow)
{
    gui::TextFormat f;
    f.font_id = FontId { 14, FontFamily::proportional() };
    f.color = Color32::BLACK;
    f.underline = gui::Stroke { 1, Color32::BLUE };
    f.strikethrough = gui::Stroke { 1, Color32::RED };
    for (char const* text : { "struck words   wrap here and again", "שלום עולם   שלום עולם שלום" }) {
        SCOPED_TRACE(text);
        LayoutJob job;
        job.append(text, 0, f);
        job.wrap.max_width = 90;
        auto g = fonts().layout(job);
        ASSERT_GT(g->rows.size(), 1u);
        for (std::size_t r = 0; r < g->rows.size(); ++r) {
            // The lines run under every glyph of the row but not under the
            // spaces left hanging where it wraps (on the left of a right-to-left row).
            auto const& row = g->rows[r];
            std::string const shown = row_text(*g, r);
            std::size_t const visible
                = wendle_shared::utf8::count_chars(shown.substr(0, shown.find_last_not_of(' ') + 1));
            float hang_min = INF, hang_max = -INF;
            if (r + 1 < g->rows.size()) {
                for (std::size_t i = visible; i < row.char_end - row.char_begin; ++i) {
                    hang_min = std::min({ hang_min, row.caret_x[i], row.caret_x[i + 1] });
                    hang_max = std::max({ hang_max, row.caret_x[i], row.caret_x[i + 1] });
                }
                ASSERT_LT(hang_min, hang_max) << "row " << r << " should end in spaces";
            }
            for (Color32 color : { Color32::BLUE, Color32::RED }) {
                gui::Rect lines = gui::Rect::nothing();
                for (auto const& d : row.decorations)
                    if (d.color == color)
                        lines = lines.union_with(d.rect);
                for (auto const& glyph : row.glyphs) {
                    EXPECT_GE(glyph.rect(g->pixels_per_point).center().x, lines.min.x) << "row " << r;
                    EXPECT_LE(glyph.rect(g->pixels_per_point).center().x, lines.max.x) << "row " << r;
                }
                float const overlap = std::min(lines.max.x, hang_max) - std::max(lines.min.x, hang_min);
                EXPECT_LT(overlap, 0.01f) << "row " << r;
            }
        }
    }
}

TEST_F(Text, TheSpaceAtAWrapHangsAtTheRowsVisualEndInEitherDirection)
{
    using gui::galley::Align;
    // Each paragraph is long enough to wrap at every width below; the mixed
    // ones wrap after words of the other direction too, whose spaces the
    // paragraph's levels put inside that word's run.
    struct Case {
        char const* words;
        bool rtl;
        bool mixed;
    };
    Case const cases[] = {
        { "hello world book ", false, false },
        { "שלום עולם ספר ", true, false },
        { "مرحبا بالعالم هذا نص ", true, false },
        { "שלום hello world עולם ", true, true },
        { "hello שלום עולם world ", false, true },
    };
    for (Case const& c : cases) {
        std::string text;
        for (int i = 0; i < 8; ++i)
            text += c.words;
        text += c.rtl ? "סוף" : "end";
        int other_direction_ends = 0;
        for (Align align : { Align::Natural, Align::Left, Align::Right }) {
            for (float width : { 150.0f, 190.0f, 230.0f, 270.0f }) {
                SCOPED_TRACE(std::string(c.words) + " at " + std::to_string(width) + " aligned "
                    + std::to_string(static_cast<int>(align)));
                LayoutJob job
                    = LayoutJob::simple(text, FontId { 24, FontFamily::proportional() }, Color32::BLACK, width);
                job.halign = align;
                auto g = fonts().layout(job);
                ASSERT_GT(g->rows.size(), 2u);
                for (std::size_t r = 0; r < g->rows.size(); ++r) {
                    auto const& row = g->rows[r];
                    gui::Rect ink = gui::Rect::nothing();
                    for (auto const& glyph : row.glyphs)
                        ink = ink.union_with(glyph.rect(g->pixels_per_point));
                    // The row's box is its ink, up to side bearings, and sits
                    // where it is aligned to.
                    EXPECT_NEAR(ink.min.x, row.rect.min.x, 2.5f) << "row " << r;
                    EXPECT_NEAR(ink.max.x, row.rect.max.x, 2.5f) << "row " << r;
                    bool const to_right = align == Align::Right || (align == Align::Natural && c.rtl);
                    EXPECT_NEAR(to_right ? width - row.rect.max.x : row.rect.min.x, 0.0f, 0.5f) << "row " << r;
                    if (r + 1 == g->rows.size())
                        continue;
                    // The spaces that end it lie past that ink at the row's
                    // visual end: right of a left-to-right row, left of a
                    // right-to-left one.
                    std::string const shown = row_text(*g, r);
                    std::size_t const visible
                        = wendle_shared::utf8::count_chars(shown.substr(0, shown.find_last_not_of(' ') + 1));
                    std::size_t const count = row.char_end - row.char_begin;
                    ASSERT_LT(visible, count) << "row " << r << " should end in a space";
                    char32_t const last
                        = wendle_shared::utf8::decode_before(shown, shown.find_last_not_of(' ') + 1).code_point;
                    other_direction_ends += (last >= 0x0590 && last <= 0x06FF) != c.rtl;
                    for (std::size_t i = visible; i <= count; ++i) {
                        if (c.rtl) {
                            EXPECT_LE(row.caret_x[i], ink.min.x + 0.5f) << "row " << r << " char " << i;
                        } else {
                            EXPECT_GE(row.caret_x[i], ink.max.x - 0.5f) << "row " << r << " char " << i;
                        }
                    }
                }
            }
        }
        if (c.mixed) {
            EXPECT_GT(other_direction_ends, 0) << c.words << ": no row wraps after a word of the other direction";
        }
    }
}

TEST_F(Text, AFirstRowMinimumAndGlyphHighBackgroundsKeepTheSharedBaseline)
{
    gui::TextFormat body;
    body.font_id = FontId { 16, FontFamily::proportional() };
    body.color = Color32::BLACK;
    gui::TextFormat marked = body;
    marked.background = Color32::RED;
    gui::TextFormat small = body;
    small.font_id = FontId { 12, FontFamily::monospace() };

    // A minimum taller than the text: the first row takes it and centres its
    // baseline in it; a wrapped row after it keeps its own height.
    LayoutJob job;
    job.append("word ", 0, body);
    job.append("mark", 0, marked);
    job.append(" small words that wrap onto a second row", 0, small);
    job.wrap.max_width = 120;
    job.first_row_min_height = 40;
    auto g = fonts().layout(job);
    ASSERT_GT(g->rows.size(), 1u);
    auto const& first = g->rows[0];
    EXPECT_FLOAT_EQ(first.rect.height(), 40.0f);
    EXPECT_LT(g->rows[1].rect.height(), 40.0f);
    EXPECT_NEAR(first.baseline - first.rect.min.y, 20.0f + 0.5f * (16.0f * 0.75f - 16.0f * 0.25f), 4.0f);
    for (auto const& glyph : first.glyphs)
        EXPECT_LT(glyph.min.y, first.baseline) << "every glyph of the row stands on one baseline";

    // Without an expansion the background fills the row; with one it is as high
    // as the font and grown by the expansion.
    auto background = [](gui::Galley const& galley) {
        for (auto const& d : galley.rows[0].decorations)
            if (d.behind_text)
                return d.rect;
        return gui::Rect::nothing();
    };
    EXPECT_FLOAT_EQ(background(*g).height(), 40.0f);
    marked.background_expansion = 1.5f;
    LayoutJob boxed;
    boxed.append("word ", 0, body);
    boxed.append("mark", 0, marked);
    boxed.first_row_min_height = 40;
    auto h = fonts().layout(boxed);
    gui::Rect box = background(*h);
    EXPECT_GT(box.height(), 16.0f);
    EXPECT_LT(box.height(), 26.0f);
    EXPECT_LT(box.min.y, h->rows[0].baseline - 10.0f);
    EXPECT_GT(box.max.y, h->rows[0].baseline + 2.0f);
    EXPECT_NE(boxed.hash(), [&] {
        LayoutJob other = boxed;
        other.first_row_min_height = 41;
        return other.hash();
    }());
}

TEST_F(Text, ARowSetByOneRunsLineHeightKeepsThatRunsBaseline)
{
    // A smaller monospace run has a deeper descent than the body at these
    // sizes; it must not lift the body text's baseline.
    for (float size : { 16.0f, 24.0f }) {
        gui::TextFormat body;
        body.font_id = FontId { size, FontFamily::proportional() };
        body.line_height = size * 1.65f;
        gui::TextFormat code = body;
        code.font_id = FontId { size * 0.88f, FontFamily::monospace() };
        code.line_height = size * 1.2f;
        LayoutJob alone;
        alone.append("Text text", 0, body);
        LayoutJob mixed;
        mixed.append("Text ", 0, body);
        mixed.append("code", 0, code);
        auto a = fonts().layout(alone);
        auto m = fonts().layout(mixed);
        EXPECT_EQ(m->rows[0].baseline, a->rows[0].baseline) << size;
        EXPECT_EQ(m->rows[0].rect.height(), a->rows[0].rect.height()) << size;
    }
}

TEST_F(Text, ALongWrappedRunGivesEachRowItsOwnGlyphs)
{
    // One run of one font and direction wraps into many rows; each row draws
    // the glyphs of its own chars, right to left as well as left to right
    // (without spaces, which may come from another font and so split the run).
    for (std::string const word : { "word ", "שלום" }) {
        SCOPED_TRACE(word);
        std::string text;
        for (int i = 0; i < 300; ++i)
            text += word;
        auto const whole = lay(text);
        auto const wrapped = lay(text, 120);
        ASSERT_EQ(whole->rows.size(), 1u);
        ASSERT_GT(wrapped->rows.size(), 30u);
        std::size_t glyphs = 0;
        for (auto const& row : wrapped->rows) {
            EXPECT_FALSE(row.glyphs.empty());
            for (auto const& glyph : row.glyphs) {
                EXPECT_GE(glyph.min.x, row.rect.min.x - 2.0f);
                EXPECT_LE(glyph.rect(wrapped->pixels_per_point).max.x, row.rect.max.x + 2.0f);
            }
            glyphs += row.glyphs.size();
        }
        EXPECT_EQ(glyphs, whole->rows[0].glyphs.size());
    }
}

TEST(RowBreaking, BreaksAtTheLastOpportunityThatFits)
{
    using gui::fonts::text_layout::BreakInput;
    using gui::fonts::text_layout::Plan;
    struct Case {
        std::u32string text;
        float max_width;
        std::vector<Plan> rows;
    };
    // Every char 10 wide, tabs stop every 40; a row may start after a space or a tab.
    Case const cases[] = {
        { U"aaaa bbbb", 50, { { 0, 5, false }, { 5, 9, false } } },
        { U"aaaa bbbb", 90, { { 0, 9, false } } },
        { U"a\tbbbb", 60, { { 0, 2, false }, { 2, 6, false } } }, // the tab takes the row to 40
        { U"a\tbb", 60, { { 0, 4, false } } },
        { U"abcdefgh", 30, { { 0, 3, false }, { 3, 6, false }, { 6, 8, false } } }, // no opportunity: cut
        { U"ab   cd", 20, { { 0, 5, false }, { 5, 7, false } } }, // spaces hang past the edge
        { U"ab\ncd", 100, { { 0, 2, true }, { 3, 5, false } } },
        { U"", 100, { { 0, 0, false } } },
    };
    for (Case const& c : cases) {
        std::size_t const n = c.text.size();
        std::vector<float> advance(n, 10.0f), leading(n, 0.0f), tabs(n, 0.0f);
        std::vector<char> graphemes(n + 1, 1), breaks(n + 1, 0);
        breaks[0] = breaks[n] = 1;
        for (std::size_t i = 0; i < n; ++i) {
            if (c.text[i] == U'\t')
                tabs[i] = 40.0f;
            if (i > 0 && (c.text[i - 1] == U' ' || c.text[i - 1] == U'\t') && c.text[i] != U' ')
                breaks[i] = 1;
        }
        auto rows = gui::fonts::text_layout::break_rows(
            BreakInput { c.text, advance, leading, tabs, graphemes, breaks, c.max_width });
        ASSERT_EQ(rows.size(), c.rows.size()) << "case " << (&c - cases);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r].begin, c.rows[r].begin) << "case " << (&c - cases) << " row " << r;
            EXPECT_EQ(rows[r].end, c.rows[r].end) << "case " << (&c - cases) << " row " << r;
            EXPECT_EQ(rows[r].newline, c.rows[r].newline) << "case " << (&c - cases) << " row " << r;
        }
    }
}

// The break iterators are kept and given one text after another, and text
// below the first combining mark skips ICU for its graphemes: both must give
// what a fresh iterator over the same text gives, a long text before a short
// one included.
TEST(RowBreaking, KeptIteratorsAndThePlainGraphemeWalkAgreeWithAFreshIterator)
{
    using gui::fonts::text_layout::Utf16;
    auto const fresh = [](Utf16 const& text, bool line) {
        std::vector<char> out(text.unit_of_char.size(), 0);
        UErrorCode err = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(
            line ? UBRK_LINE : UBRK_CHARACTER, "", text.units.data(), static_cast<int32_t>(text.units.size()), &err);
        EXPECT_TRUE(U_SUCCESS(err));
        for (int32_t p = ubrk_first(it); p != UBRK_DONE; p = ubrk_next(it))
            out[text.char_of_unit[static_cast<std::size_t>(p)]] = 1;
        ubrk_close(it);
        out.front() = out.back() = 1;
        return out;
    };
    std::u32string const texts[] = {
        U"A long line of words, some-hyphenated, with (brackets) and 12.5% figures: it wraps somewhere.",
        U"a\r\nb\n\rc\r\r\n",
        U"\u00e9t\u00e9 na\u00efve \u00ff\u00fe\u02ff",
        U"e\u0301 a\u0308\u0323 x",
        U"\U0001F469\u200D\U0001F4BB \U0001F1EB\U0001F1F7 \U0001F44D\U0001F3FD",
        U"\u65E5\u672C\u8A9E\u306E\u6587\u3002\ud55c\uad6d\uc5b4",
        U"\u0645\u0631\u062D\u0628\u0627 world",
        U"x",
        U"",
    };
    for (bool const line : { true, false }) {
        for (int pass = 0; pass < 2; ++pass) {
            for (std::u32string const& chars : texts) {
                Utf16 const text(chars);
                std::vector<char> found;
                gui::fonts::text_layout::find_breaks(text, chars, line, found);
                EXPECT_EQ(found, fresh(text, line))
                    << (line ? "line" : "grapheme") << " breaks of case " << (&chars - texts) << " on pass " << pass;
            }
        }
    }
}

TEST(TextCache, GalleysAreSharedAndDroppedWhenTheScaleChanges)
{
    gui::Context ctx;
    auto job = LayoutJob::simple("cached", FontId { 14, FontFamily::proportional() }, Color32::BLACK, INF);
    std::shared_ptr<const gui::Galley> first, second, scaled;
    ctx.run(gui::RawInput {}, [&](gui::Context& c) {
        first = c.layout_job(job);
        second = c.layout_job(job);
        auto other = job;
        other.sections[0].format.color = Color32::RED;
        EXPECT_NE(c.layout_job(other), first);
    });
    EXPECT_EQ(first, second);
    ctx.run(gui::RawInput {}, [&](gui::Context& c) { EXPECT_EQ(c.layout_job(job), first); });
    gui::RawInput hi;
    hi.viewport.native_pixels_per_point = 2.0f;
    ctx.run(std::move(hi), [&](gui::Context& c) { scaled = c.layout_job(job); });
    EXPECT_NE(scaled, first);
    EXPECT_EQ(scaled->pixels_per_point, 2.0f);
    // Unused for a frame and held by no one, a galley leaves the cache.
    first.reset();
    second.reset();
    scaled.reset();
    ctx.run(gui::RawInput {}, [](gui::Context&) {});
    ctx.run(gui::RawInput {}, [](gui::Context&) {});
    EXPECT_EQ(ctx.fonts().cached_galleys(), 0u);
}

TEST(TextCache, AGalleyStillHeldOutlivesFramesThatDontAskForIt)
{
    // A view keeps the lines it laid out and draws them again without
    // asking; when it next lays them out (its text moved) it gets them back
    // rather than laying them out anew.
    gui::Context ctx;
    auto const job
        = LayoutJob::simple("kept by a view", FontId { 14, FontFamily::proportional() }, Color32::BLACK, INF);
    auto const other = LayoutJob::simple("dropped", FontId { 14, FontFamily::proportional() }, Color32::BLACK, INF);
    std::shared_ptr<const gui::Galley> kept;
    ctx.run(gui::RawInput {}, [&](gui::Context& c) {
        kept = c.layout_job(job);
        (void)c.layout_job(other);
    });
    for (int i = 0; i < 3; ++i)
        ctx.run(gui::RawInput {}, [](gui::Context&) {});
    EXPECT_EQ(ctx.fonts().cached_galleys(), 1u);
    ctx.run(gui::RawInput {}, [&](gui::Context& c) { EXPECT_EQ(c.layout_job(job), kept); });
    kept.reset();
    ctx.run(gui::RawInput {}, [](gui::Context&) {});
    ctx.run(gui::RawInput {}, [](gui::Context&) {});
    EXPECT_EQ(ctx.fonts().cached_galleys(), 0u);
}

} // namespace galley_tests

namespace galley_tests {

TEST(Fonts, FontconfigAnswersWithWhatItFound)
{
    auto bold = gui::fonts::find_face("DejaVu Sans", 700, false);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->family, "DejaVu Sans");
    EXPECT_GE(bold->weight, 600);
    EXPECT_FALSE(bold->italic);
    // DejaVu Sans has no 900 face: the face given is the one to honour.
    auto black = gui::fonts::find_face("DejaVu Sans", 900, false);
    ASSERT_TRUE(black);
    EXPECT_LT(black->weight, 900);
    EXPECT_FALSE(gui::fonts::find_face("No Such Family Anywhere 123"));
}

TEST(Fonts, SyntheticBoldAndItalicChangeTheGlyphs)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    auto glyph_box = [&](float weight, bool italic) {
        gui::LayoutJob job;
        gui::TextFormat f;
        f.font_id = FontId { 20, FontFamily::proportional() };
        f.weight = weight;
        f.italic = italic;
        job.append("l", 0, f);
        auto g = fonts.layout(job);
        return g->rows.at(0).glyphs.at(0).rect(g->pixels_per_point);
    };
    auto regular = glyph_box(400, false);
    auto bold = glyph_box(700, false);
    auto italic = glyph_box(400, true);
    EXPECT_GT(bold.width(), regular.width());
    EXPECT_GT(italic.width(), regular.width() + 1.0f); // the shear widens an upright stem
}

// A paragraph typed a letter at a time in a script without ASCII spaces (or
// one long link) is one run no word starts in: each of its versions kept
// would hold the square of its length. Only its first, short versions are
// kept, and shaped anew it still gives the glyphs of the whole line.
TEST(Fonts, ALongRunIsShapedWithoutBeingKept)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    gui::fonts::Face& face = fonts.face(FontFamily::proportional(), 0);
    gui::Fonts::Style const style { 14.0f, 400.0f, std::nullopt, false };
    std::u32string const word = U"\u041f\u0440\u0438\u0432\u0435\u0442 ";
    std::u32string line = U"Note: ";
    std::vector<gui::fonts::ShapedGlyph> words, whole;
    fonts.shape(face, style, line, 0, line.size(), false, words);
    std::size_t const kept = fonts.cached_words();
    EXPECT_GT(kept, 0U) << "short words are kept";
    for (int typed = 0; typed < 400; ++typed) {
        line.push_back(word[static_cast<std::size_t>(typed) % word.size()]);
        words.clear();
        fonts.shape(face, style, line, 0, line.size(), false, words);
    }
    EXPECT_LT(fonts.cached_words(), kept + 100) << "no more than the run's first versions are kept";
    whole.clear();
    fonts.shape_whole(face, style, line, 0, line.size(), false, whole);
    ASSERT_EQ(words.size(), whole.size());
    for (std::size_t g = 0; g < whole.size(); ++g) {
        EXPECT_EQ(words[g].glyph_id, whole[g].glyph_id) << g;
        EXPECT_EQ(words[g].x_advance, whole[g].x_advance) << g;
    }
}

// Words are shaped one at a time and kept; each face of the default
// families must give, through the cache and again from it, exactly what
// shaping the whole line at once gives: kerning pairs, ligatures, marks,
// runs of spaces, words of other scripts and words met twice included.
TEST(Fonts, WordByWordShapingGivesTheGlyphsOfTheWholeLine)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    std::u32string const lines[] = {
        U"AVATAR To Ta Wa Yo fi fl ffi ffl office: \"quoted\" (brackets) [x] {y} 12.50% -- a--b",
        U"  leading spaces,   runs   of   spaces and a trailing one ",
        U"caf\u00e9 na\u00efve e\u0301t\u0301e\u0301 a\u0308\u0323 \u00c5ngstr\u00f6m",
        U"\u041f\u0440\u0438\u0432\u0435\u0442 world \u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 mixed",
        U"1234 5678 +-*/ = 42 #tag @name https://example.com/path?q=1&r=2",
        U"office AVATAR caf\u00e9 To Ta office AVATAR caf\u00e9 To Ta",
        U"x \U0001F44D y \u2014 z \u2026",
        U"A - B, (C) [D] {E} @F 1 x 2 3 \u00d7 4 A -> B <- C => D :: E - f",
        U"HELLO - WORLD - again - AND (ALL) CAPS: YES",
    };
    std::size_t faces_apart = 0;
    for (FontFamily const& family : { FontFamily::proportional(), FontFamily::monospace() }) {
        std::size_t const count = fonts.family_faces(family).size();
        for (int which = 0; which < static_cast<int>(std::min<std::size_t>(count, 3)); ++which) {
            gui::fonts::Face& face = fonts.face(family, which);
            for (float const weight : { 400.0f, 700.0f }) {
                for (float const size : { 13.0f, 20.0f }) {
                    gui::Fonts::Style const style { size, weight, std::nullopt, false };
                    for (int pass = 0; pass < 2; ++pass) {
                        for (std::u32string const& line : lines) {
                            std::size_t const before = fonts.cached_words();
                            std::vector<gui::fonts::ShapedGlyph> words, whole;
                            fonts.shape(face, style, line, 0, line.size(), false, words);
                            fonts.shape_whole(face, style, line, 0, line.size(), false, whole);
                            faces_apart += fonts.cached_words() > before ? 1 : 0;
                            ASSERT_EQ(words.size(), whole.size()) << "line " << (&line - lines);
                            for (std::size_t g = 0; g < whole.size(); ++g) {
                                EXPECT_EQ(words[g].glyph_id, whole[g].glyph_id) << "line " << (&line - lines);
                                EXPECT_EQ(words[g].cluster, whole[g].cluster) << "line " << (&line - lines);
                                EXPECT_EQ(words[g].x_advance, whole[g].x_advance) << "line " << (&line - lines);
                                EXPECT_EQ(words[g].x_offset, whole[g].x_offset) << "line " << (&line - lines);
                                EXPECT_EQ(words[g].y_offset, whole[g].y_offset) << "line " << (&line - lines);
                            }
                        }
                    }
                }
            }
        }
    }
    // Some words were shaped alone, or this compared nothing.
    EXPECT_GT(faces_apart, 0U);
}

// A kerned face marks nearly every word's last glyph, where its last letter
// meets its space; that says nothing of the next word. A long paragraph line
// is still shaped a word at a time, so its words serve any other line.
TEST(Fonts, AParagraphsWordsAreKeptOneByOne)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    gui::fonts::Face& face = fonts.face(FontFamily::proportional(), 0);
    gui::Fonts::Style const style { 14.0f, 400.0f, std::nullopt, false };
    auto shaped_as_whole = [&](std::u32string const& line) {
        std::vector<gui::fonts::ShapedGlyph> words, whole;
        fonts.shape(face, style, line, 0, line.size(), false, words);
        fonts.shape_whole(face, style, line, 0, line.size(), false, whole);
        if (words.size() != whole.size())
            return false;
        for (std::size_t g = 0; g < whole.size(); ++g) {
            if (words[g].glyph_id != whole[g].glyph_id || words[g].cluster != whole[g].cluster
                || words[g].x_advance != whole[g].x_advance || words[g].x_offset != whole[g].x_offset)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(shaped_as_whole(U"Plain text of a paragraph with a few words that wraps onto a second row once it "
                                U"runs long enough to pass the width."));
    std::size_t const kept = fonts.cached_words();
    // The same words in another order: each was met, so none is shaped anew.
    EXPECT_TRUE(shaped_as_whole(U"wraps onto a second row once it runs long enough to pass the width. Plain text of "
                                U"a paragraph with a few words that "));
    EXPECT_LE(fonts.cached_words(), kept + 3) << "only where two words meet anew";
}

// A status text whose number changes with every edit ("Col 4001") brings a
// word that is never asked for again each time. Thousands of them must not
// stay kept, while a word asked for again stays through them.
TEST(Fonts, WordsMetOnceAreNotKeptForLong)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    gui::fonts::Face& face = fonts.face(FontFamily::proportional(), 0);
    gui::Fonts::Style const style { 14.0f, 400.0f, std::nullopt, false };
    auto shape = [&](std::u32string const& line) {
        std::vector<gui::fonts::ShapedGlyph> glyphs;
        fonts.shape(face, style, line, 0, line.size(), false, glyphs);
        return glyphs;
    };
    std::u32string const kept_line = U"Plain words of a note ";
    std::vector<gui::fonts::ShapedGlyph> const first = shape(kept_line);
    shape(kept_line);
    std::size_t const kept = fonts.cached_words();
    for (int column = 1; column <= 5000; ++column) {
        std::u32string line = U"Ln 1, Col ";
        for (char const digit : std::to_string(column))
            line.push_back(static_cast<char32_t>(digit));
        shape(line);
    }
    EXPECT_LT(fonts.cached_words(), kept + 1000) << "the columns shaped once are let go";
    std::size_t const before = fonts.cached_words();
    std::vector<gui::fonts::ShapedGlyph> const again = shape(kept_line);
    EXPECT_EQ(fonts.cached_words(), before) << "the words met twice are still kept";
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t g = 0; g < first.size(); ++g) {
        EXPECT_EQ(again[g].glyph_id, first[g].glyph_id) << g;
        EXPECT_EQ(again[g].x_advance, first[g].x_advance) << g;
    }
}

TEST(Fonts, AFullAtlasIsEmptiedAndEveryGalleyLaidOutAgain)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    gui::TextureManager textures;
    auto first
        = fonts.layout(LayoutJob::simple("keep", FontId { 14, FontFamily::proportional() }, Color32::BLACK, INF));
    fonts.end_frame(textures);
    std::uint64_t generation = fonts.generation();
    // Large CJK glyphs fill the atlas quickly.
    std::string many;
    for (char32_t c = 0x4E00; c < 0x4E00 + 200; ++c)
        wendle_shared::utf8::append(many, c);
    auto big = fonts.layout(LayoutJob::simple(many, FontId { 90, FontFamily::proportional() }, Color32::BLACK, INF));
    std::size_t drawn = 0;
    for (auto const& row : big->rows)
        drawn += row.glyphs.size();
    EXPECT_LT(drawn, 200u); // the atlas grew to its largest and ran out part of the way
    gui::TexturesDelta delta;
    textures.take_delta_into(delta);
    fonts.end_frame(textures);
    EXPECT_GT(fonts.generation(), generation);
    EXPECT_EQ(fonts.cached_galleys(), 0u);
    textures.take_delta_into(delta);
    ASSERT_FALSE(delta.set.empty());
    EXPECT_EQ(delta.set.back().first, gui::texture::DEFAULT_TEXTURE);
    EXPECT_TRUE(delta.set.back().second.is_whole());
    auto again
        = fonts.layout(LayoutJob::simple("keep", FontId { 14, FontFamily::proportional() }, Color32::BLACK, INF));
    EXPECT_NE(again, first);
    EXPECT_EQ(again->rows[0].glyphs.size(), 4u);
}

TEST(Fonts, AGlyphsAtlasBoxIsItsQuadAtTheGalleysScaleInWholeTexels)
{
    // Centred rows far from the origin move every quad after it was made.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Wide words, 日本語 and 😀 again ";
    for (float ppp : { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 3.0f }) {
        gui::Fonts fonts(gui::FontDefinitions::system_default(), ppp);
        for (float size : { 9.0f, 14.0f, 40.0f }) {
            LayoutJob job = LayoutJob::simple(text, FontId { size, FontFamily::proportional() }, Color32::BLACK, 900);
            job.halign = gui::galley::Align::Center;
            auto const galley = fonts.layout(job);
            EXPECT_EQ(galley->pixels_per_point, ppp);
            std::size_t glyphs = 0;
            for (auto const& row : galley->rows) {
                for (auto const& glyph : row.glyphs) {
                    gui::Rect const uv = glyph.uv();
                    gui::Rect const quad = glyph.rect(galley->pixels_per_point);
                    SCOPED_TRACE(
                        std::to_string(size) + " px at " + std::to_string(ppp) + ", glyph " + std::to_string(glyphs));
                    EXPECT_GT(uv.width(), 0.0f);
                    EXPECT_GT(uv.height(), 0.0f);
                    EXPECT_NEAR(uv.width(), quad.width() * ppp, 1e-3f);
                    EXPECT_NEAR(uv.height(), quad.height() * ppp, 1e-3f);
                    EXPECT_EQ(uv.max.x, std::round(uv.max.x));
                    EXPECT_EQ(uv.max.y, std::round(uv.max.y));
                    EXPECT_LE(uv.max.x, static_cast<float>(gui::fonts::ATLAS_WIDTH));
                    EXPECT_LE(uv.max.y, static_cast<float>(gui::fonts::ATLAS_MAX_HEIGHT));
                    ++glyphs;
                }
            }
            EXPECT_GT(glyphs, 100u);
        }
    }
}

} // namespace galley_tests

namespace galley_tests {

TEST(TextPainting, HeadlessFramesDrawTextInItsColourAndFallback)
{
    for (float ppp : { 1.0f, 2.0f }) {
        gui::headless::Headless h({ 120, 40 }, ppp);
        h.run(gui::RawInput {}, [](gui::Context& c) {
            gui::Painter p = c.layer_painter(gui::LayerId::background());
            p.text({ 4, 4 }, "Hi", FontId { 20, FontFamily::proportional() }, Color32::RED);
            auto placeholder = c.layout_job(LayoutJob::simple(
                "Hi", FontId { 20, FontFamily::proportional() }, gui::galley::PLACEHOLDER_COLOR, INF));
            p.galley({ 60, 4 }, placeholder, Color32::BLUE);
        });
        auto image = h.render();
        std::size_t red = 0, blue = 0, other = 0;
        for (Color32 const& c : image.pixels) {
            if (c.a < 200)
                continue;
            if (c.r > 200 && c.g < 40 && c.b < 40)
                ++red;
            else if (c.b > 200 && c.r < 40 && c.g < 40)
                ++blue;
            else
                ++other;
        }
        EXPECT_GT(red, 20u * ppp * ppp) << ppp;
        EXPECT_GT(blue, 20u * ppp * ppp) << ppp;
        EXPECT_EQ(other, 0u) << ppp; // no dark or grey fringes on opaque text pixels
    }
}

} // namespace galley_tests

namespace galley_tests {

TEST(TextRobustness, AnyBytesAtAnyWidthGiveAConsistentGalley)
{
    // Damaged UTF-8, stray marks, joiners and line breaks at awkward widths must
    // lay out without reading out of bounds, and keep the geometry consistent.
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    const std::string pieces[]
        = { "a", " ", "\n", "é", "\xCC\x81", "\xE2\x80\x8D", "日", "م", "😀", "\xF0\x9F", "\xFF", "🇯", "\t", "ab cd" };
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 120; ++round) {
        std::string text;
        for (std::uint32_t k = next() % 12; k > 0; --k)
            text += pieces[next() % std::size(pieces)];
        LayoutJob job = LayoutJob::simple(
            text, FontId { 12, FontFamily::proportional() }, Color32::BLACK, static_cast<float>(next() % 60));
        job.wrap.break_anywhere = next() % 2;
        job.wrap.max_rows = next() % 4 == 0 ? 1 + next() % 3 : std::numeric_limits<std::uint32_t>::max();
        job.break_on_newline = next() % 3 != 0;
        auto g = fonts.layout_uncached(job);
        ASSERT_FALSE(g->rows.empty());
        std::size_t previous_end = 0;
        for (auto const& row : g->rows) {
            EXPECT_GE(row.char_begin, previous_end);
            EXPECT_LE(row.char_end, g->char_count());
            EXPECT_EQ(row.caret_x.size(), row.char_end - row.char_begin + 1u);
            previous_end = row.char_end;
        }
        for (std::size_t i = 0; i <= g->char_count() + 1; ++i) {
            gui::Rect caret = g->pos_from_cursor(i);
            EXPECT_LE(g->cursor_from_pos(caret.center()), g->char_count());
            EXPECT_LE(g->byte_from_char_index(i), text.size());
        }
        for (std::size_t b = 0; b <= text.size(); ++b)
            EXPECT_LE(g->char_index_from_byte(b), g->char_count());
    }
}

} // namespace galley_tests

namespace galley_tests {

namespace {

    /// A galley's rows as they are drawn and hit: everything but where its
    /// glyphs sit in the atlas, which depends on what was drawn before.
    void expect_same_rows(gui::Galley const& a, gui::Galley const& b, std::string const& where)
    {
        EXPECT_EQ(a.rect, b.rect) << where;
        EXPECT_EQ(a.elided, b.elided) << where;
        ASSERT_EQ(a.rows.size(), b.rows.size()) << where;
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
            gui::galley::Row const& x = a.rows[r];
            gui::galley::Row const& y = b.rows[r];
            std::string const row = where + ", row " + std::to_string(r);
            EXPECT_EQ(x.char_begin, y.char_begin) << row;
            EXPECT_EQ(x.char_end, y.char_end) << row;
            EXPECT_EQ(x.ends_with_newline, y.ends_with_newline) << row;
            EXPECT_EQ(x.rect, y.rect) << row;
            EXPECT_EQ(x.baseline, y.baseline) << row;
            EXPECT_EQ(x.advance_width, y.advance_width) << row;
            EXPECT_EQ(x.caret_x, y.caret_x) << row;
            ASSERT_EQ(x.glyphs.size(), y.glyphs.size()) << row;
            for (std::size_t g = 0; g < x.glyphs.size(); ++g) {
                EXPECT_EQ(x.glyphs[g].min, y.glyphs[g].min) << row << ", glyph " << g;
                EXPECT_EQ(x.glyphs[g].color, y.glyphs[g].color) << row << ", glyph " << g;
                EXPECT_EQ(x.glyphs[g].width, y.glyphs[g].width) << row << ", glyph " << g;
                EXPECT_EQ(x.glyphs[g].height, y.glyphs[g].height) << row << ", glyph " << g;
                EXPECT_EQ(x.glyphs[g].colored, y.glyphs[g].colored) << row << ", glyph " << g;
            }
            ASSERT_EQ(x.decorations.size(), y.decorations.size()) << row;
            for (std::size_t d = 0; d < x.decorations.size(); ++d) {
                EXPECT_EQ(x.decorations[d].rect, y.decorations[d].rect) << row << ", decoration " << d;
                EXPECT_EQ(x.decorations[d].color, y.decorations[d].color) << row << ", decoration " << d;
            }
        }
    }

    /// Jobs of every kind a layout keeps something of for the next: scripts,
    /// families and sizes in one text, tabs, wrapping, elision, and a text
    /// long enough that its room is given back after it.
    std::vector<LayoutJob> varied_jobs()
    {
        std::vector<LayoutJob> jobs;
        for (char const* text : MIXED)
            jobs.push_back(LayoutJob::simple(text, FontId { 14, FontFamily::proportional() }, Color32::BLACK, 120));
        // Paragraphs of either direction, each aligned by its own.
        // Paragraphs of either direction, each aligned by its own: many
        // starting right to left, then fewer the other way round, at the
        // same places.
        for (auto const& [count, rtl_first] : { std::pair(40, true), std::pair(10, false) }) {
            std::string text;
            for (int p = 0; p < count; ++p)
                text += (p % 2 == 0) == rtl_first ? "ا\n" : "b\n";
            jobs.push_back(LayoutJob::simple(text, FontId { 14, FontFamily::proportional() }, Color32::BLACK, 300));
        }
        gui::TextFormat body;
        body.font_id = FontId { 16, FontFamily::proportional() };
        body.color = Color32::BLACK;
        gui::TextFormat code = body;
        code.font_id = FontId { 14, FontFamily::monospace() };
        code.background = Color32::from_gray(230);
        code.background_expansion = 2.0f;
        gui::TextFormat heading = body;
        heading.font_id.size = 26;
        heading.weight = 700;
        heading.underline = gui::Stroke { 1, Color32::BLUE };
        gui::TextFormat small = body;
        small.font_id.size = 11;
        small.italic = true;
        small.line_height = 24.0f;
        LayoutJob mixed;
        mixed.append("A heading ", 0, heading);
        mixed.append("with `code`\tand a tab ", 4, code);
        mixed.append("then body text, long enough to wrap at the width given, ", 0, body);
        mixed.append("small print", 0, small);
        mixed.append(" and مرحبا again\nsecond paragraph\tend", 0, body);
        mixed.wrap.max_width = 260;
        jobs.push_back(mixed);
        LayoutJob elided = mixed;
        elided.wrap.max_rows = 1;
        elided.wrap.overflow_character = U'\u2026';
        jobs.push_back(elided);
        std::string long_line;
        while (long_line.size() < 40'000)
            long_line += "words of a very long paragraph ";
        jobs.push_back(LayoutJob::simple(long_line, FontId { 13, FontFamily::proportional() }, Color32::BLACK, 500));
        for (float const size : { 9.0f, 14.0f, 30.0f })
            jobs.push_back(LayoutJob::simple(
                "Ascii after the long one: Wo Ta 1234", FontId { size, FontFamily::monospace() }, Color32::RED, INF));
        return jobs;
    }

} // namespace

// A layout keeps room, faces found for chars and font extents for the next
// one: laid out after all the others, each text must give what it gives laid
// out first, by a font set of its own on a thread of its own.
TEST(TextLayout, EachLayoutAfterOthersIsTheOneAFreshFontSetGives)
{
    std::vector<LayoutJob> const jobs = varied_jobs();
    std::vector<std::shared_ptr<gui::Galley>> fresh(jobs.size());
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        std::thread([&] {
            gui::Fonts own(gui::FontDefinitions::system_default(), 1.0f);
            fresh[j] = own.layout_uncached(jobs[j]);
        }).join();
    }
    gui::Fonts kept(gui::FontDefinitions::system_default(), 1.0f);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t j = 0; j < jobs.size(); ++j)
            expect_same_rows(*kept.layout_uncached(jobs[j]), *fresh[j],
                "pass " + std::to_string(pass) + ", job " + std::to_string(j));
        // The other way round too, so every job follows a different one.
        for (std::size_t j = jobs.size(); j-- > 0;)
            expect_same_rows(*kept.layout_uncached(jobs[j]), *fresh[j],
                "pass " + std::to_string(pass) + " backwards, job " + std::to_string(j));
    }
}

} // namespace galley_tests
