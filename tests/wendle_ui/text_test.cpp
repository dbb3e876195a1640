/*
 * Tests laid-out text and the caches behind it. A galley is looked up by a hash of its text, the
 * screen scale and the caller's style fields, and is built on a miss. A text stays cached while
 * the current pass or the one before asked for it, and new fonts, a new scale or too many entries
 * empty the caches at the next pass. Many tests therefore depend on how many frames they run and
 * in which order. The later ones check code views, cutting and wrapping, and the choice of font
 * face.
 */
#include "wendle_ui/text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace text_tests {

using gui::Color32;
using gui::Context;
using gui::Rect;
using gui::Ui;
using wendle_ui::GalleyRef;
using wendle_ui::fonts::FontSet;

// As a width limit, infinity means that width alone never cuts or wraps a text.
constexpr float NONE = std::numeric_limits<float>::infinity();
Color32 const INK = Color32::from_rgb(200, 200, 210);

// A headless screen whose frames run `body` in a region over the screen.
class Screen {
public:
    gui_test::Frames frames { { 600, 400 } };
    // Runs one frame. The body is a lambda, so a failed ASSERT inside it leaves the lambda and not
    // the test.
    void run(std::function<void(Ui&)> const& body)
    {
        frames.run({}, [&](Context& ctx) {
            Ui ui(ctx, gui::LayerId::background(), gui::id::make("screen"), ctx.screen_rect());
            body(ui);
        });
    }
    Context& ctx() { return frames.ctx(); }
    // A context may have no cache yet, in which case the pointer is null and the count is 0.
    std::size_t entries() { return wendle_ui::galleys(ctx()) ? wendle_ui::galleys(ctx())->entries.size() : 0; }
    std::size_t widths()
    {
        auto const* w = wendle_ui::widgets::text_widths(ctx());
        return w ? w->entries.size() : 0;
    }
};

std::string text_of(GalleyRef const& g)
{
    return g->job.text;
}

TEST(TextCache, SameTextAndStyleBuildOnceAndEachStyleFieldMakesAnEntry)
{
    Screen s;
    FontSet fonts;
    FontSet with_italic;
    with_italic.italic = gui::FontFamily::named("italic");
    int builds = 0;
    // Called on a miss alone, so builds counts the misses.
    auto counted = [&](gui::fonts::Fonts& f) {
        ++builds;
        return f.layout(gui::LayoutJob::single_line("Notes", { 13, gui::FontFamily::proportional() }, INK));
    };
    s.run([&](Ui& ui) {
        Ui other = ui.child(Rect::from_min_size({ 300, 0 }, { 100, 100 }));
        GalleyRef a = wendle_ui::laid_out(ui, "Notes", std::uint8_t { 7 }, counted);
        GalleyRef b = wendle_ui::laid_out(other, "Notes", std::uint8_t { 7 }, counted);
        // Compares the blocks themselves, not their text: the same object must come back, although
        // the second call is made in another region.
        EXPECT_EQ(a, b) << "two places share one block";
    });
    s.run([&](Ui& ui) { wendle_ui::laid_out(ui, "Notes", std::uint8_t { 7 }, counted); });
    EXPECT_EQ(builds, 1) << "and the next frame reuses it";

    struct Style {
        char const* name;
        std::function<GalleyRef(Ui&)> lay;
    };
    // The rows up to the slanted one each change a single field of the first row. The italic face
    // differs from the slanted one just by its font set, and the paragraph by the function that
    // lays it out. A field left out of the key would make two rows share an entry and lower the
    // count below.
    std::vector<Style> const styles = {
        { "label", [&](Ui& ui) { return wendle_ui::styled_label(ui, fonts, "Notes", 13, 400, NONE, INK, false); } },
        { "colour",
            [&](Ui& ui) { return wendle_ui::styled_label(ui, fonts, "Notes", 13, 400, NONE, Color32::RED, false); } },
        { "size", [&](Ui& ui) { return wendle_ui::styled_label(ui, fonts, "Notes", 14, 400, NONE, INK, false); } },
        { "weight", [&](Ui& ui) { return wendle_ui::styled_label(ui, fonts, "Notes", 13, 600, NONE, INK, false); } },
        { "limit", [&](Ui& ui) { return wendle_ui::styled_label(ui, fonts, "Notes", 13, 400, 80, INK, false); } },
        { "slanted italic",
            [&](Ui& ui) { return wendle_ui::styled_label(ui, fonts, "Notes", 13, 400, NONE, INK, true); } },
        { "italic face",
            [&](Ui& ui) { return wendle_ui::styled_label(ui, with_italic, "Notes", 13, 400, NONE, INK, true); } },
        { "paragraph", [&](Ui& ui) { return wendle_ui::paragraph(ui, "Notes", 13, NONE, INK); } },
    };
    std::size_t before = s.entries();
    std::vector<GalleyRef> first;
    s.run([&](Ui& ui) {
        for (Style const& st : styles)
            first.push_back(st.lay(ui));
    });
    // The block from the first two frames is still counted, because the pass just before this one
    // asked for it: 1 + 8 = 9.
    EXPECT_EQ(s.entries(), before + styles.size());
    s.run([&](Ui& ui) {
        for (std::size_t i = 0; i < styles.size(); ++i)
            EXPECT_EQ(styles[i].lay(ui), first[i]) << styles[i].name << " is found again";
    });
    // The first block was last asked for two passes ago, so this pass dropped it and the 8 styles
    // remain.
    EXPECT_EQ(s.entries(), styles.size()) << "the first text, not asked for since, is gone";
}

TEST(TextCache, NewFontsANewScaleOrTooManyTextsEmptyBothCachesAtTheNextPass)
{
    struct Case {
        char const* name;
        std::function<void(Screen&)> change;
    };
    FontSet fonts;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::widgets::Kit kit { theme, fonts };
    std::vector<Case> const cases = {
        { "new fonts", [](Screen& s) { s.ctx().set_fonts(gui::FontDefinitions::system_default()); } },
        { "new scale", [](Screen& s) { s.ctx().set_zoom_factor(2.0f); } },
        { "more than 4096 texts",
            [&](Screen& s) {
                s.run([&](Ui& ui) {
                    // Counting up to and including 4096 makes 4097 different texts, one above the
                    // limit. The pass that overfills the caches keeps them, and the next one
                    // empties them.
                    for (int i = 0; i <= 4096; ++i)
                        wendle_ui::styled_label(ui, fonts, std::to_string(i), 13, 400, NONE, INK, false);
                    for (int i = 0; i <= 4096; ++i)
                        kit.text_width(ui, std::to_string(i), 13, 400);
                });
            } },
    };
    for (Case const& c : cases) {
        Screen s;
        GalleyRef before;
        s.run([&](Ui& ui) {
            before = wendle_ui::styled_label(ui, fonts, "Wide", 13, 400, NONE, INK, false);
            kit.text_width(ui, "Wide", 13, 400);
        });
        // Asking again keeps "Wide" fresh. In the font and scale cases it would survive by age
        // alone, so its loss below is due to the change.
        s.run(
            [&](Ui& ui) { EXPECT_EQ(wendle_ui::styled_label(ui, fonts, "Wide", 13, 400, NONE, INK, false), before); });
        c.change(s);
        s.run([&](Ui& ui) {
            wendle_ui::paragraph(ui, "x", 13, NONE, INK); // the first use of the pass checks
            // Counted before the calls below add to the cache, so the 1 is the paragraph itself
            // and nothing from earlier passes is left.
            EXPECT_EQ(s.entries(), 1u) << c.name;
            kit.text_width(ui, "x", 13, 400);
            EXPECT_LE(s.widths(), 1u) << c.name;
            GalleyRef again = wendle_ui::styled_label(ui, fonts, "Wide", 13, 400, NONE, INK, false);
            // Text and style are as before, so a difference here means a new block.
            EXPECT_NE(again, before) << c.name << ": laid out anew";
            EXPECT_EQ(text_of(again), "Wide");
        });
    }
}

TEST(TextCache, ATextNoPassAskedForSinceTheOneBeforeIsDropped)
{
    Screen s;
    FontSet fonts;
    auto label = [&](Ui& ui, std::string const& text) {
        return wendle_ui::styled_label(ui, fonts, text, 13, 400, NONE, INK, false);
    };
    GalleyRef kept;
    s.run([&](Ui& ui) {
        kept = label(ui, "Words");
        label(ui, "Once");
    });
    s.run([&](Ui& ui) { EXPECT_EQ(label(ui, "Words"), kept); });
    // The second pass did not ask for "Once", but the first did, so it is still there.
    EXPECT_EQ(s.entries(), 2u) << "a pass without a text keeps it for the next";
    s.run([&](Ui& ui) { EXPECT_EQ(label(ui, "Words"), kept); });
    EXPECT_EQ(s.entries(), 1u) << "two passes without it drop it";

    // A text that changes every frame, as a caret's place in a status bar.
    for (int column = 1; column <= 300; ++column)
        s.run([&](Ui& ui) {
            EXPECT_EQ(label(ui, "Words"), kept);
            label(ui, "Col " + std::to_string(column));
        });
    // At most "Words", the current column and the one before it: after the last pass, "Col 300"
    // and "Col 299".
    EXPECT_LE(s.entries(), 3u) << "not a block for every value it had";
}

TEST(TextCache, TextsSharingAKeyStillComeBackRight)
{
    Screen s;
    int builds = 0;
    auto build_for = [&](std::string text) {
        // The text is captured by value, since the returned builder outlives the parameter, while
        // the counter is shared by all the builders.
        return [&builds, text](gui::fonts::Fonts& f) {
            ++builds;
            return f.layout(gui::LayoutJob::single_line(text, { 13, gui::FontFamily::proportional() }, INK));
        };
    };
    // Gives all texts the key 42 while it is in scope, a collision that would hardly turn up by
    // chance.
    wendle_ui::testing::ForceKey same(42);
    s.run([&](Ui& ui) {
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(text_of(wendle_ui::laid_out(ui, "alpha", 0u, build_for("alpha"))), "alpha");
            EXPECT_EQ(text_of(wendle_ui::laid_out(ui, "beta", 0u, build_for("beta"))), "beta");
        }
    });
    // Both texts fight for one slot: alpha is built, beta finds alpha there and replaces it, and
    // the second round does the same again, which makes four builds and one entry.
    EXPECT_EQ(builds, 4) << "a stored text that differs is a miss";
    EXPECT_EQ(s.entries(), 1u);
}

TEST(TextCache, KeysAreSipHashOfTextScaleAndTheCallersFields)
{
    Screen s;
    s.run([&](Ui& ui) {
        wendle_ui::KeyHasher h;
        // begin_key puts in the text and the scale, and add() the caller's fields after them, so
        // their order is part of the key.
        wendle_ui::detail::begin_key(h, ui.ctx(), "Notes");
        h.add(std::tuple { std::string_view("k"), std::uint8_t { 7 }, true, Color32::from_rgb(1, 2, 3) });
        float ppp = ui.ctx().pixels_per_point();
        std::uint8_t ppp_bytes[4];
        std::memcpy(ppp_bytes, &ppp, 4);
        // The expected bytes after "k": the 0xFF that ends a string, 7, true as 1, then the colour
        // as an eight-byte length of 4, low byte first, and its four channels. 0xFF can't occur in
        // UTF-8, so the end mark keeps "ab", "c" apart from "a", "bc".
        std::uint8_t const tail[] = { 0xFF, 7, 1, 4, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 255 };
        wendle_shared::hash::SipHash13 want;
        want.write("Notes").write(std::vector<std::uint8_t> { 0xFF }).write(ppp_bytes).write("k").write(tail);
        EXPECT_EQ(h.digest(), want.finish());
    });
}

TEST(TextCache, CodeViewsKeyTheirNumbersAndTheirHighlighting)
{
    FontSet fonts;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::widgets::Kit kit { theme, fonts };
    // The gutter's text, as cached: the one entry made only of digits and blanks.
    auto number_text = [&](std::string const& code) {
        // A new screen for each call, so the cache holds no gutter from an earlier one. The code
        // passed in has letters, which keeps it from being taken for the gutter.
        Screen fresh;
        fresh.run([&](Ui& ui) { kit.code(ui, code, nullptr, true); });
        std::string digits;
        for (auto const& [key, entry] : wendle_ui::galleys(fresh.ctx())->entries)
            if (!entry.text.empty() && entry.text.find_first_not_of(" 0123456789\n") == std::string::npos)
                digits = entry.text;
        return digits;
    };
    // The newline at the end does not start a third numbered line.
    EXPECT_EQ(number_text("a\nb\n"), "1\n2");
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += i ? "\nx" : "x";
    // Numbers are padded to the width of the largest, so with ten lines the first nine get a blank
    // in front.
    EXPECT_EQ(number_text(ten), " 1\n 2\n 3\n 4\n 5\n 6\n 7\n 8\n 9\n10");

    Screen c;
    auto spans = [](wendle_ui::theme::Token token) {
        // Each call makes a new object, so two calls with the same token give equal spans behind
        // different pointers.
        auto out = std::make_shared<wendle_ui::theme::LineSpans>();
        out->push_back({ { 0, 3, token } });
        return wendle_ui::theme::SharedLineSpans(out);
    };
    wendle_ui::theme::SharedLineSpans first = spans(wendle_ui::theme::Token::Keyword);
    wendle_ui::theme::SharedLineSpans second = spans(wendle_ui::theme::Token::Keyword);
    c.run([&](Ui& ui) { kit.code(ui, "let", nullptr, false); });
    std::size_t plain = c.entries();
    c.run([&](Ui& ui) {
        kit.code(ui, "let", nullptr, false);
        kit.code(ui, "let", first, false);
    });
    EXPECT_EQ(c.entries(), plain + 1) << "highlighted apart from plain";
    c.run([&](Ui& ui) {
        kit.code(ui, "let", nullptr, false);
        kit.code(ui, "let", first, false);
        kit.code(ui, "let", second, false);
    });
    // The key follows the identity of the highlighting result and not its contents, so a caller
    // that wants a hit has to pass the same shared object again.
    EXPECT_EQ(c.entries(), plain + 2) << "a new result adds an entry, even with equal spans";
    c.run([&](Ui& ui) {
        kit.code(ui, "let", nullptr, false);
        kit.code(ui, "let", first, false);
    });
    // The second result was not asked for in this pass but was in the last one, so the count stays
    // the same. Both older entries are found again rather than rebuilt.
    EXPECT_EQ(c.entries(), plain + 2) << "and replaces neither";
}

TEST(Labels, OneRowCutWithAnEllipsisAndParagraphsWrap)
{
    Screen s;
    FontSet fonts;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::widgets::Kit kit { theme, fonts };
    s.run([&](Ui& ui) {
        auto label = [&](std::string_view text, float limit) {
            return wendle_ui::styled_label(ui, fonts, text, 13, 400, limit, INK, false);
        };
        struct Case {
            char const* text;
            float limit;
            std::size_t rows;
            bool cut;
        };
        // A line break ends the single row, so "a\nb" counts as cut even without a limit. A limit
        // of 0 still leaves a row.
        Case const cases[] = {
            { "Short", NONE, 1, false },
            { "Supercalifragilistic", 40, 1, true },
            { "a\nb", NONE, 1, true },
            { "Two words", 0, 1, true },
        };
        for (Case const& c : cases) {
            GalleyRef g = label(c.text, c.limit);
            EXPECT_EQ(g->rows.size(), c.rows) << c.text;
            EXPECT_EQ(g->elided, c.cut) << c.text;
            if (c.cut) {
                // With a limit of 0 the ellipsis itself still takes room, so the bound is never
                // less than the font size of 13.
                EXPECT_LE(g->size().x, std::max(c.limit, 13.0f)) << c.text;
            }
        }
        GalleyRef word = label("Supercalifragilistic", 40);
        ASSERT_FALSE(word->rows.empty());
        EXPECT_GT(word->rows[0].char_end, 0u) << "cut inside the word, not before it";
        // The same block comes back, so the limit is raised to 0 before the key is made.
        EXPECT_EQ(label("Two words", -5), label("Two words", 0)) << "a negative limit is 0";
        EXPECT_FALSE(label("A long label that is not cut at all", NONE)->elided);
        EXPECT_EQ(wendle_ui::paragraph(ui, "a\nb", 13, 200, INK)->rows.size(), 2u);
        EXPECT_GT(wendle_ui::paragraph(ui, "several words that wrap", 13, 60, INK)->rows.size(), 1u);
        EXPECT_EQ(label("", NONE)->char_count(), 0u);
        // The width that text_width gives must be exactly that of the label drawn with the same
        // size and weight, or a layout measured with it would not fit its text. The colour has no
        // part in the width, so a placeholder does.
        for (char const* text : { "Notes", "Wy", "A longer line of text", "" })
            EXPECT_EQ(kit.text_width(ui, text, 13, 500),
                wendle_ui::styled_label(ui, fonts, text, 13, 500, NONE, gui::galley::PLACEHOLDER_COLOR, false)
                    ->rect.width())
                << text;
    });
}

TEST(Labels, FamilyWeightAxesAndSlantFollowTheFontSet)
{
    Screen s;
    // This set has both axes and also a bold face, to show that with a weight axis the bold face
    // is passed over.
    FontSet axes;
    axes.has_weight_axis = true;
    axes.has_size_axis = true;
    axes.bold = gui::FontFamily::named("bold");
    FontSet faces;
    faces.bold = gui::FontFamily::named("bold");
    faces.italic = gui::FontFamily::named("italic");
    FontSet bare;
    struct Case {
        char const* name;
        // A reference, so the font sets above have to live as long as the table.
        FontSet const& fonts;
        float weight;
        bool italic;
        gui::FontFamily family;
        bool slanted;
        std::optional<float> optical_size;
    };
    auto const regular = gui::FontFamily::proportional();
    // Without a weight axis, bold starts at exactly 600. When bold and italic are both wanted, the
    // bold face wins and is slanted, even with an italic face installed. The optical size is the
    // font size, 12, and is set just for the set with a size axis.
    Case const cases[] = {
        { "axis: weight exact, no bold face", axes, 680, false, regular, false, 12.0f },
        { "axis: slanted without italic face", axes, 450, true, regular, true, 12.0f },
        { "600 takes the bold face", faces, 600, false, gui::FontFamily::named("bold"), false, std::nullopt },
        { "599.9 is not bold", faces, 599.9f, false, regular, false, std::nullopt },
        { "italic face", faces, 400, true, gui::FontFamily::named("italic"), false, std::nullopt },
        { "bold italic from the bold face, slanted", faces, 700, true, gui::FontFamily::named("bold"), true,
            std::nullopt },
        { "nothing installed: slanted regular", bare, 400, true, regular, true, std::nullopt },
    };
    s.run([&](Ui& ui) {
        for (Case const& c : cases) {
            GalleyRef g = wendle_ui::styled_label(ui, c.fonts, "Aa", 12, c.weight, NONE, INK, c.italic);
            // Stops here if there is no single section, since the next line reads the first one.
            ASSERT_EQ(g->job.sections.size(), 1u);
            gui::TextFormat const& f = g->job.sections[0].format;
            EXPECT_EQ(f.font_id.family, c.family) << c.name;
            EXPECT_EQ(f.font_id.size, 12.0f) << c.name;
            EXPECT_EQ(f.italic, c.slanted) << c.name;
            EXPECT_EQ(f.optical_size, c.optical_size) << c.name;
            // The weight is passed on as asked for in all rows, whichever face was picked: 599.9
            // stays 599.9 in the regular face.
            EXPECT_EQ(f.weight, c.weight) << c.name;
            EXPECT_EQ(f.color, INK) << c.name;
            // These three settings give the cut seen in the test before: one row, a break allowed
            // inside a word, and an ellipsis where the text ends.
            EXPECT_EQ(g->job.wrap.max_rows, 1u) << c.name;
            EXPECT_TRUE(g->job.wrap.break_anywhere) << c.name;
            EXPECT_EQ(g->job.wrap.overflow_character, U'\u2026') << c.name;
        }
    });
}

} // namespace text_tests
