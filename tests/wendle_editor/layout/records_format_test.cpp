// Line layout records and the text formats of note runs.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "gui/fonts.hpp"
#include "wendle_editor/layout/check.hpp"
#include "wendle_editor/layout/fixture.hpp"
#include "wendle_ui/theme/color.hpp"

namespace records_format_tests {

using namespace wendle_editor::layout;
using namespace wendle_editor::layout::testing;
namespace md = wendle_core::markdown;
using gui::Color32;
using md::Style;

// Tables of input and expected result drive these tests of the layout records and run formats. The
// record tests mostly fill plain structs by hand or call free functions, while the format tests
// build a Frame, which holds the theme, the font set and the context, and take a Layouter from it.
// That Layouter turns kind, level, flags or a Look into a TextFormat, which is compared with
// fields of the same Frame's theme. The last test goes on to lay out whole lines and compares
// baselines, because a run's line height matters only once a row is built.
TEST(LineRecords, HiddenLinesTakeNoRoomAndBlocksAddTheirHeightAndAGap)
{
    Frame frame;
    LineLayout const none = frame.layouter().hidden();
    EXPECT_EQ(none.height(), 0.0f);
    // The map of a hidden line is not empty: both of its lists hold a single 0, so a lookup such
    // as shown_of(5) still has an entry to land on.
    EXPECT_EQ(none.col_map, (ColMap { { 0 }, { 0 } }));
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(none.role, 2);
    ASSERT_TRUE(none.text);
    EXPECT_EQ(none.text->char_count(), 0u);
    EXPECT_EQ(none.shown_of(5), 0u) << "every source position maps to the start";

    LineLayout line;
    line.top = 14.0f;
    line.text_height = 26.0f;
    line.image = ImageBlock {};
    line.image->size = { 300.0f, 120.0f };
    line.media = MediaBlock {};
    // The parts add up to 14 + 26 + 136 + 80 = 256. The media block was default constructed, so
    // its 64 is the default height; each block also brings 16 of gap, whatever its own height.
    EXPECT_FLOAT_EQ(line.height(), 14.0f + 26.0f + (120.0f + 16.0f) + (64.0f + 16.0f));

    PdfBlock page;
    // The second argument decides whether the block is 36 taller than the page, so 400 gives 400
    // without it and 436 with it. The second call replaces the first result rather than adding to
    // it.
    page.set_page_height(400.0f, false);
    EXPECT_EQ(page.height, 400.0f);
    page.set_page_height(400.0f, true);
    EXPECT_EQ(page.height, 436.0f);
    LineLayout with_page;
    with_page.pdf = page;
    // The gap comes on top of the extra 36, giving 436 + 16 = 452.
    EXPECT_FLOAT_EQ(with_page.height(), 436.0f + 16.0f);
}

// Checks bounds_of, where each column takes its width plus 24 and the edges are the running sums
// from 0. There is one edge more than there are columns, and the returned count is that of the
// edges.
TEST(LineRecords, ColumnEdgesAreOneSharedListOfRunningSums)
{
    struct Case {
        std::vector<float> widths;
        std::vector<float> edges;
    };
    // For widths 10 and 20 the edges are 0, then 0 + 10 + 24 = 34, then 34 + 20 + 24 = 78. A
    // column of width 0 still takes 24, and no columns at all still give the first edge.
    Case const cases[] = {
        { {}, { 0.0f } },
        { { 10.0f, 20.0f }, { 0.0f, 34.0f, 78.0f } },
        { { 0.0f }, { 0.0f, 24.0f } },
    };
    for (Case const& c : cases) {
        auto [edges, count] = bounds_of(c.widths);
        // The list comes back through a pointer that is set even for no columns, so it has to be
        // checked before it is dereferenced below.
        ASSERT_TRUE(edges);
        EXPECT_EQ(*edges, c.edges);
        EXPECT_EQ(count, c.edges.size());
    }
}

TEST(LineRecords, LinkAtIsHalfOpenAndGivesABareAddressItsOwnText)
{
    // The offsets in the table are bytes into this string. The first link covers bytes 0 to 16,
    // brackets and address included, and the bare address starts at byte 22 and is 15 bytes long.
    std::string const text = "[x](http://e.com) and http://bare.com end";
    Note const note(text);
    md::LineInfo const& info = note.lines.at(0);
    struct Case {
        std::size_t offset;
        std::optional<md::Target> link;
    };
    std::size_t const bare = text.find("http://bare");
    // Half open means the last byte of a link still answers and the next one does not: 16 against
    // 17 for the first link, bare + 14 against bare + 15 for the second. An offset beyond the text
    // gives no link rather than an error.
    Case const cases[] = {
        { 0, md::Target::url("http://e.com") },
        { 16, md::Target::url("http://e.com") },
        { 17, std::nullopt }, // the link span's end
        { bare, md::Target::url("http://bare.com") },
        { bare + 14, md::Target::url("http://bare.com") },
        { bare + 15, std::nullopt },
        { text.size() + 3, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(link_at(text, info, c.offset), c.link) << "offset " << c.offset;
}

// Cutting keeps every byte: pieces inside hidden ranges stay in the list with their style, so
// whoever uses the spans can drop or keep whole pieces.
TEST(LineRecords, SpansAreCutAtTheEdgesOfHiddenRangesInsideThem)
{
    std::vector<md::Span> const spans { { 0, 10, Style(Style::STRONG) }, { 10, 14, Style() } };
    // The ranges touch at 4 and the second one runs over the span edge at 10. The shared edge must
    // give one cut and no empty span, and each style must stay on its own side of 10.
    std::vector<md::ByteRange> const hidden { { 2, 4 }, { 4, 12 } };
    std::vector<md::Span> const want { { 0, 2, Style(Style::STRONG) }, { 2, 4, Style(Style::STRONG) },
        { 4, 10, Style(Style::STRONG) }, { 10, 12, Style() }, { 12, 14, Style() } };
    EXPECT_EQ(cut_spans(spans, hidden), want);
    // With nothing hidden the spans come back unchanged.
    EXPECT_EQ(cut_spans(spans, {}), spans);
}

// --- Formats.

struct Want {
    // Size before scaling; the test multiplies it by the layouter's scale.
    float size;
    // Compared only for runs that are not mono, so the weight given in a mono row has no effect on
    // the result.
    float weight = 400.0f;
    bool mono = false;
    // A pointer to member lets the table name a theme colour before any theme is chosen; it is
    // read from the frame's theme when the row is checked.
    Color32 wendle_ui::theme::Theme::*color;
    // Null stands for a transparent background.
    Color32 wendle_ui::theme::Theme::*background = nullptr;
    /// Times the nominal size; 0 for none, -1 for a code run's own.
    float line_height = 1.65f;
};

// Runs format() over combinations of kind, level and flags at a scale of 1.25. A scale other than
// 1 shows whether sizes and line heights both follow it.
TEST(Format, SizeWeightFamilyColoursAndLineHeightFollowKindLevelAndFlags)
{
    Frame frame;
    float const scale = 1.25f;
    Layouter const lay = frame.layouter(scale);
    using T = wendle_ui::theme::Theme;
    struct Case {
        std::uint8_t kind;
        std::uint8_t level;
        std::uint32_t flags;
        // The size of ordinary text on such a line, before scaling. Line heights are multiples of
        // this and not of the run's own size: a footnote mark is 16 * 0.72 * 1.25 = 14.4 points
        // but keeps a line height of 16 * 1.25 * 1.65 = 33.
        float nominal;
        Want want;
    };
    // Several rows settle which flag wins. Bold is 680 in body text and at level 3, but 690 and
    // 720 at levels 2 and 1. Code and math shrink to 0.88 in kinds 0 and 1, yet keep the full 14
    // in kinds 5 to 7. DONE turns struck text from muted to faint, and a highlighted tag keeps the
    // tag's text colour but takes the highlight's background.
    Case const cases[] = {
        { 0, 0, 0, 16, { 16, 400, false, &T::text } },
        { 1, 4, 0, 17, { 17, 650, false, &T::heading, nullptr, 1.35f } },
        { 1, 3, Style::STRONG, 20, { 20, 680, false, &T::heading, nullptr, 1.35f } },
        { 1, 1, Style::STRONG, 30, { 30, 720, false, &T::heading, nullptr, 1.35f } },
        { 1, 2, Style::STRONG, 24, { 24, 690, false, &T::heading, nullptr, 1.35f } },
        { 1, 2, Style::CODE, 24, { 24 * 0.88f, 690, true, &T::code_text, nullptr, -1 } },
        { 0, 0, Style::MATH, 16, { 16 * 0.88f, 400, true, &T::code_text, nullptr, -1 } },
        { 5, 0, Style::CODE, 14, { 14, 400, true, &T::text, nullptr, 1.6f } },
        { 6, 0, Style::CODE | Style::HIGHLIGHT, 14, { 14, 400, true, &T::text, &T::highlight_bg, 0 } },
        { 7, 0, Style::MATH, 14, { 14, 400, true, &T::text_muted, nullptr, 1.6f } },
        { 0, 0, Style::STRIKE | Style::DONE, 16, { 16, 400, false, &T::text_faint } },
        { 0, 0, Style::STRIKE, 16, { 16, 400, false, &T::text_muted } },
        { 0, 0, Style::TAG, 16, { 16, 400, false, &T::tag, &T::tag_bg, 0 } },
        { 0, 0, Style::TAG | Style::HIGHLIGHT, 16, { 16, 400, false, &T::tag, &T::highlight_bg, 0 } },
        { 0, 0, Style::HIGHLIGHT, 16, { 16, 400, false, &T::text, &T::highlight_bg, 0 } },
        { 0, 0, Style::FOOTNOTE, 16, { 16 * 0.72f, 400, false, &T::accent } },
        { 3, 0, Style::MARKER, 16, { 16, 400, false, &T::accent } },
        { 0, 0, Style::URL | Style::MARKUP, 16, { 16, 400, false, &T::text_faint } },
        { 0, 0, Style::WIKI, 16, { 16, 400, false, &T::link } },
        { 0, 0, Style::INFO | Style::STRONG, 16, { 16, 680, false, &T::text_muted } },
    };
    for (Case const& c : cases) {
        std::string const what = "kind " + std::to_string(c.kind) + " level " + std::to_string(c.level) + " flags 0x"
            + std::to_string(c.flags);
        gui::TextFormat const f = lay.format(c.kind, c.level, c.flags);
        float const u = c.nominal * scale;
        EXPECT_FLOAT_EQ(f.font_id.size, c.want.size * scale) << what;
        EXPECT_EQ(f.font_id.family.kind == gui::galley::FamilyKind::Monospace, c.want.mono) << what;
        if (!c.want.mono) {
            EXPECT_EQ(f.weight, c.want.weight) << what;
        }
        EXPECT_EQ(f.color, frame.theme.*c.want.color) << what;
        EXPECT_EQ(f.background, c.want.background ? frame.theme.*c.want.background : Color32::TRANSPARENT) << what;
        // The expansion is the same 1.5 for all rows: it does not grow with the scale, and it is
        // set even where the background is transparent.
        EXPECT_EQ(f.background_expansion, 1.5f) << what;
        if (c.want.line_height > 0) {
            // The fallback of -1 makes a missing line height fail the comparison instead of
            // reading an empty optional.
            EXPECT_FLOAT_EQ(f.line_height.value_or(-1), u * c.want.line_height) << what;
        } else if (c.want.line_height == 0) {
            EXPECT_FALSE(f.line_height) << what;
        } else {
            // Shrunk code only has to carry some line height here, since its value depends on font
            // metrics; SmallerFontsSitOnTheBodyBaseline works that value out.
            EXPECT_TRUE(f.line_height) << what;
        }
    }
}

// Line colours follow the run's text colour, as the muted and faint rows show, except that a wiki
// link has a quiet underline of its own until UNDERLINE asks for the full one.
TEST(Format, StrikeAndUnderlineLines)
{
    Frame frame;
    Layouter const lay = frame.layouter();
    auto const& t = frame.theme;
    struct Case {
        std::uint32_t flags;
        gui::Stroke underline;
        gui::Stroke strike;
    };
    // The link colour at 35 percent. The colour is premultiplied, so alpha is scaled along with
    // red, green and blue; a channel of 200 becomes 70.
    Color32 const quiet_link
        = Color32::from_rgba_premultiplied(static_cast<std::uint8_t>(std::lround(t.link.r * 0.35f)),
            static_cast<std::uint8_t>(std::lround(t.link.g * 0.35f)),
            static_cast<std::uint8_t>(std::lround(t.link.b * 0.35f)),
            static_cast<std::uint8_t>(std::lround(t.link.a * 0.35f)));
    // MARKUP cancels a requested underline: a link falls back to its quiet line, and a plain run
    // has none left.
    Case const cases[] = {
        { Style::WIKI, { 1, quiet_link }, {} },
        { Style::WIKI | Style::UNDERLINE, { 1, t.link }, {} },
        { Style::WIKI | Style::UNDERLINE | Style::MARKUP, { 1, quiet_link }, {} },
        { Style::UNDERLINE | Style::STRIKE, { 1, t.text_muted }, { 1, t.text_muted } },
        { Style::STRIKE | Style::DONE, {}, { 1, t.text_faint } },
        { Style::UNDERLINE | Style::MARKUP, {}, {} },
    };
    for (Case const& c : cases) {
        gui::TextFormat const f = lay.format(0, 0, c.flags);
        EXPECT_EQ(f.underline, c.underline) << std::hex << c.flags;
        EXPECT_EQ(f.strikethrough, c.strike) << std::hex << c.flags;
    }
}

TEST(Format, FamiliesComeFromTheFontSetAndItsNoteOverride)
{
    Frame frame;
    // Without a weight axis, bold has to come from a separate face, which is why the named
    // families are set just below.
    frame.fonts.has_weight_axis = false;
    frame.fonts.has_size_axis = true;
    frame.fonts.bold = gui::FontFamily::named("bold");
    frame.fonts.italic = gui::FontFamily::named("italic");
    Layouter const lay = frame.layouter();
    gui::TextFormat f = lay.format(0, 0, Style::STRONG);
    EXPECT_EQ(f.font_id.family, gui::FontFamily::named("bold"));
    // The bold face is taken upright; slanting is only for when no face can give the italic.
    EXPECT_FALSE(f.italic);
    EXPECT_EQ(f.optical_size, 16.0f);
    f = lay.format(0, 0, Style::EMPHASIS | Style::FOOTNOTE);
    EXPECT_EQ(f.font_id.family, gui::FontFamily::named("italic"));
    EXPECT_EQ(f.optical_size, 16.0f * 0.72f) << "the optical size follows the run's own size";
    f = lay.format(0, 0, Style::EMPHASIS | Style::STRONG);
    EXPECT_EQ(f.font_id.family, gui::FontFamily::named("bold"));
    EXPECT_TRUE(f.italic) << "no bold italic face: the bold one is slanted";
    EXPECT_FALSE(lay.format(0, 0, Style::CODE).optical_size) << "the code face takes no axes";

    auto note = std::make_shared<wendle_ui::fonts::FontSet>();
    note->regular = gui::FontFamily::named("note");
    // The layouter was made before this assignment and is still expected to use the override, so
    // it must read the frame's font set when format() is called and not keep an earlier copy.
    frame.fonts.note = note;
    f = lay.format(0, 0, Style::EMPHASIS);
    EXPECT_EQ(f.font_id.family, gui::FontFamily::named("note"));
    // The override names no italic face, so its regular one is slanted. The optical size goes as
    // well, although the outer set has a size axis: the override's own settings count.
    EXPECT_TRUE(f.italic);
    EXPECT_FALSE(f.optical_size);
}

TEST(Format, LooksColourAndBackgroundRuns)
{
    using wendle_ui::theme::parse_color;
    // Both themes are needed because named colours are darkened on light ones only.
    for (bool dark : { true, false }) {
        Frame frame(dark);
        Layouter const lay = frame.layouter();
        auto const& t = frame.theme;
        Color32 const red = *wendle_ui::theme::named_color("red");
        // On a light theme a named text colour keeps 72 percent of each channel, rounded down,
        // with full alpha: 255 becomes 183.
        Color32 const shaded = dark
            ? red
            : Color32::from_rgba_premultiplied(static_cast<std::uint8_t>(red.r * 72 / 100),
                static_cast<std::uint8_t>(red.g * 72 / 100), static_cast<std::uint8_t>(red.b * 72 / 100), 255);
        struct Case {
            char const* color;
            Color32 want;
        };
        // A text colour may be a hex value, with or without the #, a theme field or a named colour
        // in either case. Hex and theme colours are used unshaded, and an unknown name falls back
        // to the plain text colour.
        Case const colors[] = {
            { "#336699", *parse_color("#336699") },
            { "accent", t.accent },
            { "red", shaded },
            { "Red", shaded },
            { "abc", *parse_color("abc") },
            { "nothing at all", t.text },
        };
        for (Case const& c : colors) {
            md::syntax::Look look;
            look.color = c.color;
            EXPECT_EQ(lay.format_look(0, 0, 0, look).color, c.want) << c.color << (dark ? " dark" : " light");
        }

        struct Back {
            char const* background;
            Color32 want;
        };
        // Hex with a # and theme fields are used at full strength. Named colours and hex without
        // the # are thinned to 0.32 instead, so the # makes a difference here that it does not
        // make for text.
        Back const backs[] = {
            { "#336699", *parse_color("#336699") },
            { "tag_bg", t.tag_bg },
            { "green", wendle_ui::theme::named_color("green")->gamma_multiply(0.32f) },
            { "336699", parse_color("336699")->gamma_multiply(0.32f) },
        };
        for (Back const& c : backs) {
            md::syntax::Look look;
            look.background = c.background;
            gui::TextFormat const f = lay.format_look(0, 0, 0, look);
            EXPECT_EQ(f.background, c.want) << c.background;
            EXPECT_FALSE(f.line_height) << "a run with a background takes the row's height";
            look.mono = true;
            EXPECT_EQ(lay.format_look(0, 0, 0, look).background, Color32::TRANSPARENT) << "never on code";
        }
    }
    Frame frame;
    md::syntax::Look look;
    // All four switches together give what the style flags give: weight 680, a slant, and muted
    // lines, because striking mutes the run's colour and the underline follows it.
    look.bold = look.italic = look.underline = look.strike = true;
    gui::TextFormat const f = frame.layouter().format_look(0, 0, 0, look);
    EXPECT_EQ(f.weight, 680.0f);
    EXPECT_TRUE(f.italic);
    EXPECT_EQ(f.strikethrough.color, frame.theme.text_muted);
    EXPECT_EQ(f.underline.color, frame.theme.text_muted);
}

TEST(Format, SmallerFontsSitOnTheBodyBaseline)
{
    Frame frame;
    gui::fonts::Fonts& fonts = frame.ctx.fonts();
    // The ascent of the face that would draw an x in this format. Size, weight, optical size and
    // slant all go into the lookup, so both runs are measured as they would be drawn.
    auto ascent = [&](gui::TextFormat const& f) {
        int const face = fonts.face_for(f.font_id.family, U'x', -1);
        return fonts.metrics(fonts.face(f.font_id.family, face), { f.font_id.size, f.weight, f.optical_size, f.italic })
            .first;
    };
    Layouter const lay = frame.layouter();
    gui::TextFormat f = lay.format(0, 0, Style::CODE);
    gui::TextFormat body;
    body.font_id = { 16.0f, gui::FontFamily::proportional() };
    // Full line height is 16 * 1.65 = 26.4, less twice the difference in ascent. If the spare
    // height is split evenly above and below a run, taking off 2d shifts its baseline by d. With
    // code 1 point less in ascent that gives 24.4.
    float const expect = std::max(16.0f * 1.65f - 2.0f * (ascent(body) - ascent(f)), 1.0f);
    EXPECT_NEAR(*f.line_height, expect, 1e-4f);
    // The last argument is small enough to drive the result to the floor of 1, the same floor as
    // the max() above.
    lay.onto_baseline(f, 16.0f, 0.5f);
    EXPECT_EQ(*f.line_height, 1.0f) << "never below one point";

    for (float scale : { 1.0f, 1.5f }) {
        Layouter const at = frame.layouter(scale);
        Note const note("Text `code` text\nText text text\n");
        LineLayout const mixed = at.line_hiding(note.rope, note.lines, 0, true, {});
        LineLayout const plain = at.line_hiding(note.rope, note.lines, 1, true, {});
        ASSERT_EQ(mixed.text->rows.size(), 1u);
        // Baselines are compared in pixels, so the tolerance of 0.5 is half a pixel at whatever
        // density the context has.
        float const ppp = frame.ctx.pixels_per_point();
        EXPECT_NEAR(mixed.text->rows[0].baseline * ppp, plain.text->rows[0].baseline * ppp, 0.5f)
            << "code at " << 16 * scale << " points";
        EXPECT_NEAR(mixed.text->size().y, plain.text->size().y, 0.5f);
    }
}

} // namespace records_format_tests
