// Cards a line carries: embeds of notes, sections, code files and board
// cards; picture cards; math pictures; folded front matter; and columns
// blocks with their hit test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/picture_stage.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/embed/embeds.hpp"
#include "wendle_editor/layout/check.hpp"
#include "wendle_editor/layout/fixture.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/color.hpp"

namespace layout_cards_tests {

using namespace wendle_editor::layout;
using namespace wendle_editor::layout::testing;
namespace md = wendle_core::markdown;
namespace props = wendle_core::markdown::properties;
namespace shown = wendle_ui::images::shown;
namespace fs = std::filesystem;
using wendle_editor::embed::Doc;

// The column width the tests hand to the layouter, apart from the columns test, which sets its
// own. Expected widths are worked out from it: a card's inner width is W less its indent less 32,
// so 600 - 40 - 32 = 528 for an indent of 40.
constexpr float W = 600.0f;
md::syntax::SyntaxRegistry const SYNTAXES;

// Each line ends in a newline, the last one too, so a document made from n lines has n + 1: the
// ten-line case below expects 11, the last one empty.
std::string lines_of(int n, std::string_view word = "line")
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += std::string(word) + " " + std::to_string(i) + "\n";
    return out;
}

// Adds up the heights the lines were laid out with, so the tests can compare a card's height with
// its content without knowing any font's row height. It gives 0 for a card without lines.
float sum_of(EmbedBlock const& card)
{
    float total = 0.0f;
    for (EmbedLine const& l : card.lines)
        total += l.layout.height();
    return total;
}

// A card's height is two fixed parts, 36 and 16, around its lines. The first half checks that sum
// for cards that fit, the second where a long note stops.
TEST(Cards, ACardShowsItsDocumentUpToTheHeightLimit)
{
    struct Case {
        char const* name;
        std::string text;
        std::size_t start;
        // Nullopt stands for the document's own line count, which is known only once the text has
        // been parsed into a Doc. The range is half open, so { 2, 2 } shows nothing.
        std::optional<std::size_t> end;
        std::size_t lines;
    };
    Case const cases[] = {
        { "ten short lines", lines_of(10), 0, std::nullopt, 11 },
        { "an empty range", lines_of(3), 2, 2, 0 },
    };
    // The indent comes off the card's width: with 20 the card is 580 wide in a column of 600.
    for (float indent : { 0.0f, 20.0f }) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            Frame frame;
            Layouter const lay = frame.layouter(1.0f, W);
            auto doc = std::make_shared<Doc const>(Doc::note(c.text, SYNTAXES));
            EmbedBlock const card = lay.card("Plan", "Plan", "file", 8.0f, indent,
                CardContent { doc, c.start, c.end.value_or(doc->lines.size()), "/v" });
            EXPECT_EQ(card.width, W - indent);
            // An empty range is still a found document. The second case has no lines, yet it is
            // not missing and comes out 36 + 0 + 16 = 52 high.
            EXPECT_FALSE(card.missing);
            EXPECT_FALSE(card.faded);
            EXPECT_EQ(card.lines.size(), c.lines);
            EXPECT_FLOAT_EQ(card.height, 36.0f + sum_of(card) + 16.0f);
            EXPECT_EQ(card.offset_y, 8.0f);
            EXPECT_FALSE(card.image);
            // A line's y counts from the first line, not from the card's top: it is the sum of the
            // heights before it, without the 36 that stands above them.
            float y = 0.0f;
            for (EmbedLine const& l : card.lines) {
                EXPECT_FLOAT_EQ(l.y, y);
                y += l.layout.height();
            }
        }
    }

    // A long note stops at the first line that takes the total past 380.
    Frame frame;
    Layouter const lay = frame.layouter(1.0f, W);
    auto const doc = std::make_shared<Doc const>(Doc::note(lines_of(10'000), SYNTAXES));
    EmbedBlock const card = lay.card("Long", "Long", "file", 0.0f, 0.0f, CardContent { doc, 0, doc->lines.size(), {} });
    EXPECT_TRUE(card.faded);
    // 36 + 380 + 16. The card's height stops at the limit although its last line reaches past it,
    // so here the sum used for short notes no longer holds.
    EXPECT_EQ(card.height, 432.0f);
    ASSERT_FALSE(card.lines.empty());
    // Shows that layout ends early: of some ten thousand lines fewer than 40 are laid out, so a
    // huge note costs no more than a short one that fills the card.
    EXPECT_LT(card.lines.size(), 40u);
    // This and the next check fix the stopping point together: with the last line the total is
    // over 380, without it the total is not. The line that crosses the limit is kept.
    EXPECT_GT(sum_of(card), 380.0f);
    EXPECT_LE(sum_of(card) - card.lines.back().layout.height(), 380.0f);
}

TEST(Cards, TheTitleIsOneRowCutWithAnEllipsis)
{
    for (float scale : { 1.0f, 2.0f }) {
        Frame frame;
        Layouter const lay = frame.layouter(scale, W);
        std::string const longest(400, 'x');
        // Nullopt as content makes a missing card: no lines and a fixed height, but still a title.
        EmbedBlock const card = lay.card(longest, "t", "file", 0.0f, 40.0f, std::nullopt);
        EXPECT_TRUE(card.missing);
        // The same at both scales, as is the 80 the title gives up below. The title's font size
        // does follow the scale, 13 and then 26.
        EXPECT_EQ(card.height, 82.0f);
        EXPECT_TRUE(card.lines.empty());
        ASSERT_TRUE(card.title);
        EXPECT_EQ(card.title->rows.size(), 1u);
        EXPECT_TRUE(card.title->elided);
        // The title may take 600 - 40 - 80 = 480 at most, and the half point allows for rounding
        // in the measured text. With 400 letters the name has to be cut to keep to one row.
        EXPECT_LE(card.title->size().x, W - 40.0f - 80.0f + 0.5f);
        ASSERT_FALSE(card.title->job.sections.empty());
        EXPECT_EQ(card.title->job.sections[0].format.font_id.size, 13.0f * scale);
        EXPECT_EQ(card.title->job.sections[0].format.color, frame.theme.text_muted);
    }
}

// Lays out a whole note inside a card and checks that it neither expands embeds, nor takes the
// outer top inset, nor fills the outer table cache.
TEST(Cards, TheNestedLayoutSharesNothingWithTheNote)
{
    Frame frame;
    wendle_editor::embed::Embeds embeds;
    Layouter lay = frame.layouter(1.0f, W);
    lay.embeds = &embeds;
    // The outer layouter starts with an empty cache, so any entry found in it afterwards could
    // only have come from the card's table.
    lay.tables = std::make_shared<TableCache>();
    auto const doc = std::make_shared<Doc const>(Doc::note(
        "First line\n![[Other]]\n| a | b |\n|---|---|\n| 1 | 2 |\n\n" + std::string(300, 'w') + "\n", SYNTAXES));
    EmbedBlock const card = lay.card("N", "N", "file", 0.0f, 10.0f, CardContent { doc, 0, doc->lines.size(), "/v" });
    // The checks below index the card's lines: 0 is plain text, 1 the embed, 2 to 4 the table, 5
    // blank and 6 the long word. Hence at least seven, or the test has to stop here.
    ASSERT_GE(card.lines.size(), 7u);
    // The frame's layouter has a top inset of 44 for a document's first line. Inside a card that
    // inset has to be 0, or a gap would open under the header.
    EXPECT_EQ(card.lines[0].layout.top, 0.0f) << "the card's header stands above its first line";
    EXPECT_FALSE(card.lines[1].layout.embed) << "an embed inside an embed is not expanded";
    EXPECT_TRUE(lay.tables->measured.empty()) << "the card measured its table in a cache of its own";
    float const inner = W - 10.0f - 32.0f;
    EXPECT_FLOAT_EQ(card.lines[6].layout.text->job.wrap.max_width, inner);
    EXPECT_LE(card.lines[6].layout.text->size().x, inner + 0.5f);
}

/// A small vault on disk: notes, a code file, an archive and a board.
struct Vault {
    // The folder's name holds the object's address, so two vaults alive in one process do not
    // share a folder. The files have to be written before the scan at the end, because the
    // resolver works from the tree that scan returns.
    Vault()
        : root(fs::temp_directory_path() / ("wendle_cards_" + std::to_string(reinterpret_cast<std::uintptr_t>(this))))
    {
        // Makes the root as well as img. This comes first because put only opens files and does
        // not create the folders they lie in.
        fs::create_directories(root / "img");
        // The front matter puts "Intro" first among the shown lines of the whole note. "Goals" has
        // a deeper heading inside it and one of its own level after it.
        put("Note.md", "---\na: 1\n---\n\nIntro\n## Goals\nship\n### sub\nmore\n## Later\nrest\n");
        put("main.py", "print(1)\nprint(2)\n");
        put("backup.zip", "PK");
        // Text and not a decodable picture. The board card that names it is checked for its title,
        // icon and missing flag, not for pixels.
        put("img/pic.png", "png");
        // The ids are what the test's "#^id" targets name. Two nodes are special: "o" has a type
        // the board cases expect to fall back to the plain canvas icon, and "loop" is a file card
        // that points at itself.
        put("B.canvas",
            R"({"nodes":[)"
            R"({"id":"t","type":"text","text":"# Hello\nworld","x":0,"y":0,"width":1,"height":1},)"
            R"({"id":"f","type":"file","file":"Note.md","subpath":"#Goals","x":0,"y":0,"width":1,"height":1},)"
            R"({"id":"p","type":"file","file":"img/pic.png","x":0,"y":0,"width":1,"height":1},)"
            R"({"id":"l","type":"link","url":"https://example.org","x":0,"y":0,"width":1,"height":1},)"
            R"({"id":"g","type":"group","label":"Box","x":0,"y":0,"width":1,"height":1},)"
            R"({"id":"o","type":"sticker","x":0,"y":0,"width":1,"height":1},)"
            R"({"id":"loop","type":"file","file":"B.canvas","subpath":"#^loop","x":0,"y":0,"width":1,"height":1})"
            R"(]})");
        // The scan on the next line reads through this object, so it has to exist first, and it
        // stays alive as a member because the layouters are given a pointer to it.
        disk = std::make_unique<wendle_fs::disk::DiskFs>(root);
        resolver = wendle_core::vault::Resolver(root, wendle_core::vault::scan_in(*disk).tree);
    }
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving a destructor would end the whole test run.
    ~Vault()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next step reads it. The parent folder has to exist.
    void put(std::string const& name, std::string const& text) { std::ofstream(root / name) << text; }

    fs::path root;
    // Null until the constructor's body has filled the folder. The resolver below likewise starts
    // out default-made and is assigned last.
    std::unique_ptr<wendle_fs::disk::DiskFs> disk;
    wendle_core::vault::Resolver resolver;
};

TEST(Cards, EmbedsResolveToNotesSectionsCodeFilesAndBoardCards)
{
    Vault const vault;
    struct Case {
        char const* line;
        std::string title;
        std::string icon;
        bool missing;
        // Text the card's first line should contain. Left empty, the lines are not checked at all,
        // as for missing cards and for pictures.
        std::string first = {};
        // False leaves the layouter without its embeds service. Even a target that exists then
        // gives a missing card, which the second "Note" and the second "B.canvas#^t" case check.
        bool with_embeds = true;
    };
    // "Note#goals" finds the heading "Goals" whatever the case of its letters, while the title
    // keeps them as typed. "^f" takes its title from the note and section its node names, not from
    // the board. "^loop" has to end as a missing card instead of following itself for ever, and
    // its title keeps the caret that the other board titles drop. A board named without a card is
    // missing too.
    Case const cases[] = {
        { "Plan#Goals", "Plan  \u203A  Goals", "file", true },
        { "Note", "Note", "file", false, "Intro" },
        { "Note#goals", "Note  \u203A  goals", "file", false, "Goals" },
        { "Note#Nope", "Note  \u203A  Nope", "file", true },
        { "main.py", "main.py", "file-code", false, "print(1)" },
        { "main.py#x", "main.py  \u203A  x", "file-code", true },
        { "backup.zip", "backup.zip", "file", true },
        { "Note", "Note", "file", true, {}, false },
        { "B.canvas#^none", "B.canvas  \u203A  none", "canvas", true },
        { "B.canvas#^t", "B.canvas  \u203A  t", "text", false, "Hello" },
        { "B.canvas#^f", "Note.md  \u203A  Goals", "file", false, "Goals" },
        { "B.canvas#^p", "B.canvas  \u203A  pic.png", "image", false },
        { "B.canvas#^l", "B.canvas  \u203A  l", "link", false, "https://example.org" },
        { "B.canvas#^g", "B.canvas  \u203A  g", "folder", false, "Box" },
        { "B.canvas#^o", "B.canvas  \u203A  o", "canvas", false },
        { "B.canvas#^loop", "B.canvas  \u203A  ^loop", "file", true },
        { "B.canvas#^t", "B.canvas  \u203A  t", "canvas", true, {}, false },
        { "B.canvas", "B.canvas", "file", true },
    };
    // The vault is shared and only read. Frame and embeds are new for each case, so a document
    // loaded by one case cannot help the next.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        Frame frame;
        wendle_editor::embed::Embeds embeds;
        Layouter lay = frame.layouter(1.0f, W);
        lay.resolver = &vault.resolver;
        lay.folder = vault.root;
        lay.fs = vault.disk.get();
        if (c.with_embeds)
            lay.embeds = &embeds;
        std::string_view const line = c.line;
        // Splits at the first '#', as in "B.canvas#^t" to "B.canvas" and "^t". Without one, npos
        // makes the first substr take the whole text and the section stays nullopt, which is not
        // the same as an empty section.
        std::size_t const hash = line.find('#');
        md::EmbedRef const ref { std::string(line.substr(0, hash)),
            hash == std::string_view::npos ? std::nullopt : std::optional<std::string>(line.substr(hash + 1)) };
        EmbedBlock const card = lay.embed(ref, 8.0f, 0.0f);
        EXPECT_EQ(card.title->job.text, c.title);
        EXPECT_EQ(card.icon, c.icon);
        EXPECT_EQ(card.missing, c.missing);
        // Holds in both directions: a missing card is 82 high, and a card that was found must have
        // some other height.
        EXPECT_EQ(card.height == 82.0f, c.missing);
        if (!c.first.empty()) {
            ASSERT_FALSE(card.lines.empty());
            // Looks for the text within the line instead of comparing the whole, so the check does
            // not depend on how a heading's marks are shown.
            EXPECT_NE(card.lines[0].layout.text->job.text.find(c.first), std::string::npos)
                << card.lines[0].layout.text->job.text;
        }
    }
}

TEST(Cards, PictureCards)
{
    // 600 - 40 - 32 = 528, the widest a picture may be in a card with the indent of 40 used below.
    float const inner = W - 40.0f - 32.0f;
    // What the stage is told before layout: Ready has pixels uploaded, Coming has a size but no
    // texture yet, Loading is held back with no size of its own, and Missing was never put there.
    enum class State { Ready, Coming, Loading, Missing };
    struct Case {
        char const* name;
        std::string path;
        State state;
        gui::Vec2 pixels;
        gui::Vec2 size;
        // The text shown in place of the picture. Nullopt means none, which is also expected while
        // the size is still unknown.
        std::optional<std::string> label = {};
        bool texture = false;
        std::string icon = "image";
        // A size handed to the image store ahead of loading, so that a picture still being read
        // can already take its final room.
        std::optional<gui::Vec2> known = {};
    };
    // Pictures shrink to fit 528 by 520 and never grow: 2000 x 1000 becomes 528 x 264, 400 x 2000
    // becomes 104 x 520, and 100 x 50 stays. A size of 0 x 0 must give 0 x 0 and not the result of
    // dividing by zero. Without a usable size, which includes a height of 0, a waiting picture
    // takes 528 x 160, and a failed one 528 x 44.
    Case const cases[] = {
        { "wide", "a.png", State::Ready, { 2000, 1000 }, { inner, inner / 2.0f }, {}, true },
        { "tall", "a.png", State::Ready, { 400, 2000 }, { 104, 520 }, {}, true },
        { "small keeps its size", "a.png", State::Ready, { 100, 50 }, { 100, 50 }, {}, true },
        { "no area, no quotient", "a.png", State::Ready, { 0, 0 }, { 0, 0 }, {}, true },
        { "coming with a size", "a.png", State::Coming, { 2000, 1000 }, { inner, inner / 2.0f },
            "A picture, on its way\u2026" },
        { "loading, size known", "a.png", State::Loading, {}, { 100, 50 }, "A picture, on its way\u2026", false,
            "image", gui::Vec2 { 100, 50 } },
        { "loading without a size", "a.png", State::Loading, {}, { inner, 160 } },
        { "coming with no height", "a.png", State::Coming, { 100, 0 }, { inner, 160 } },
        { "failed", "a.png", State::Missing, {}, { inner, 44 }, "Image not found" },
        { "a board", "b.canvas", State::Ready, { 100, 50 }, { 100, 50 }, {}, true, "canvas" },
        { "a drawing", "d.excalidraw", State::Ready, { 100, 50 }, { 100, 50 }, {}, true, "pen" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame;
        wendle_test::PictureStage stage(frame.images);
        switch (c.state) {
        case State::Ready:
            stage.picture(c.path, c.pixels);
            // Loading has to finish before the layout below asks for the picture, otherwise the
            // card would show a waiting state. Only this state waits.
            ASSERT_TRUE(std::holds_alternative<shown::Ready>(stage.settle(c.path)));
            break;
        case State::Coming:
            stage.coming(c.path, c.pixels);
            break;
        case State::Loading:
            stage.held(c.path);
            break;
        case State::Missing:
            break;
        }
        // Has to come before the card is laid out. The key is the full path under the stage's
        // root, the same folder that picture_base names.
        if (c.known)
            frame.images.know_sizes({ { (stage.root() / c.path).string(), *c.known } });
        Layouter lay = frame.layouter(1.0f, W);
        lay.picture_base = stage.root();
        EmbedBlock const card = lay.picture_card(c.path, 8.0f, 40.0f);
        ASSERT_TRUE(card.image);
        EXPECT_NEAR(card.image->size.x, c.size.x, 1e-3f);
        EXPECT_NEAR(card.image->size.y, c.size.y, 1e-3f);
        EXPECT_EQ(card.image->label, c.label);
        EXPECT_EQ(card.image->texture.has_value(), c.texture);
        // Half of the 32 taken off the width, so there is 16 on either side of a picture that
        // fills the card.
        EXPECT_EQ(card.image->shift_x, 16.0f);
        EXPECT_EQ(card.image->offset_y, 0.0f);
        EXPECT_FALSE(card.image->formula);
        // A picture has 32 under the 36 where text lines have 16: the 100 x 50 picture gives 36 +
        // 50 + 32 = 118.
        EXPECT_FLOAT_EQ(card.height, 36.0f + card.image->size.y + 32.0f);
        EXPECT_EQ(card.icon, c.icon);
        EXPECT_EQ(card.title->job.text, c.path);
        EXPECT_EQ(card.target, c.path);
        EXPECT_FALSE(card.missing) << "the painter draws the picture, not \"Not found\"";
    }
}

TEST(Cards, MathPicturesAreCentredAndNeverWiderThanTheColumn)
{
    struct Case {
        char const* name;
        float scale;
        // Width, height and depth in multiples of the font size; the test multiplies them by s to
        // get points.
        wendle_ui::math::Metrics extent;
    };
    Case const cases[] = {
        { "narrow", 1.0f, { 10.0f, 1.0f, 0.5f } },
        { "narrow at 2x", 2.0f, { 10.0f, 1.0f, 0.5f } },
        { "wide", 1.0f, { 100.0f, 2.0f, 1.0f } },
        { "wide at 2x", 2.0f, { 40.0f, 1.0f, 0.0f } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame;
        Layouter const lay = frame.layouter(c.scale, W);
        // At scale 1 this is 18.4 and r is 1.15, added on each side. The narrow formula is then
        // 184 + 2.3 = 186.3 wide and 18.4 x 1.5 + 2.3 = 29.9 high.
        float const s = 16.0f * 1.15f * c.scale;
        float const r = s / 16.0f;
        gui::Vec2 const full { s * c.extent.width + 2.0f * r, s * (c.extent.height + c.extent.depth) + 2.0f * r };
        ImageBlock const picture = lay.math_picture(std::make_shared<std::string const>("x"), c.extent, 5.0f);
        EXPECT_FALSE(picture.texture) << "no renderer: the full size is kept for when it arrives";
        EXPECT_TRUE(picture.formula);
        EXPECT_EQ(picture.offset_y, 5.0f);
        if (full.x > W) {
            EXPECT_EQ(picture.size.x, W);
            // Both sides shrink by one factor, which keeps the formula's shape: 1842.3 x 57.5
            // becomes 600 x about 18.7. It then fills the column, so no shift is left.
            EXPECT_NEAR(picture.size.y, full.y * W / full.x, 1e-3f);
            EXPECT_EQ(picture.shift_x, 0.0f);
        } else {
            // An exact comparison of floats: rewriting the arithmetic that makes full, even to an
            // equal formula, may change the last bit and fail here.
            EXPECT_EQ(picture.size, full);
            EXPECT_FLOAT_EQ(picture.shift_x, (W - full.x) / 2.0f);
        }
    }
}

props::Property prop(std::string key, props::Value value)
{
    props::Property p;
    p.key = std::move(key);
    p.value = std::move(value);
    return p;
}

TEST(Cards, FoldedFrontMatterIsOneSummaryRow)
{
    for (float scale : { 1.0f, 2.0f }) {
        SCOPED_TRACE(scale);
        Frame frame;
        wendle_ui::theme::Theme const& theme = frame.theme;
        Layouter const lay = frame.layouter(scale, W);
        // One expected section of the summary row, in order: a key, a value or a single tag.
        struct Piece {
            std::string text;
            gui::Color32 color;
            // The gap before the piece: 0 at the start of the row, 18 before each further key, 6
            // between a key and its value, 5 between tags, each times the scale.
            float leading;
            bool chip = false;
        };
        struct Case {
            char const* name;
            std::vector<props::Property> properties;
            std::vector<Piece> pieces;
        };
        float const s = scale;
        // Keys match without regard to case, so "Color" also paints its value. A value that is no
        // colour, like "soon", falls back to the muted text colour. Tags gain a '#' and a chip
        // each, while other lists are joined with commas. An empty text or list shows a dash, and
        // a value of kind Other an ellipsis.
        Case const cases[] = {
            { "none", {}, { { "Empty properties", theme.text_faint, 0.0f } } },
            { "a colour", { prop("Color", props::Text("red")) },
                { { "Color", theme.text_faint, 0.0f }, { "red", *wendle_ui::theme::named_color("red"), 6.0f * s } } },
            { "a colour in hex, and one unknown",
                { prop("color", props::Text("#00ff00")), prop("color", props::Text("soon")) },
                { { "color", theme.text_faint, 0.0f },
                    { "#00ff00", *wendle_ui::theme::parse_color("#00ff00"), 6.0f * s },
                    { "color", theme.text_faint, 18.0f * s }, { "soon", theme.text_muted, 6.0f * s } } },
            { "tags", { prop("tags", props::List { "a", "b" }) },
                { { "tags", theme.text_faint, 0.0f }, { "#a", theme.tag, 6.0f * s, true },
                    { "#b", theme.tag, 5.0f * s, true } } },
            { "empty values and others",
                { prop("t", props::Text()), prop("l", props::List {}), prop("o", props::Other {}),
                    prop("x", props::List { "p", "q" }) },
                { { "t", theme.text_faint, 0.0f }, { "\u2014", theme.text_faint, 6.0f * s },
                    { "l", theme.text_faint, 18.0f * s }, { "\u2014", theme.text_faint, 6.0f * s },
                    { "o", theme.text_faint, 18.0f * s }, { "\u2026", theme.text_faint, 6.0f * s },
                    { "x", theme.text_faint, 18.0f * s }, { "p, q", theme.text_muted, 6.0f * s } } },
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            // 12 is the length of the source line in chars, which sets the size of the source map
            // checked below.
            LineLayout const line = lay.folded(c.properties, 12);
            auto const& job = line.text->job;
            ASSERT_EQ(job.sections.size(), c.pieces.size());
            for (std::size_t i = 0; i < c.pieces.size(); ++i) {
                auto const& section = job.sections[i];
                // Sections are byte ranges, so the cut also works for the dash and the ellipsis,
                // which take three bytes each.
                EXPECT_EQ(job.text.substr(section.byte_begin, section.byte_end - section.byte_begin), c.pieces[i].text);
                EXPECT_EQ(section.format.color, c.pieces[i].color) << i;
                EXPECT_FLOAT_EQ(section.leading_space, c.pieces[i].leading) << i;
                EXPECT_EQ(section.format.font_id.size, 13.0f * scale);
                EXPECT_EQ(section.format.background, c.pieces[i].chip ? theme.tag_bg : gui::Color32::TRANSPARENT);
            }
            ASSERT_TRUE(line.col_map);
            // The row stands for a whole block, so no char of it matches a source char and both
            // maps send each position to 0. They still cover one position past the end: 12 + 1
            // entries here, and the shown chars plus one on the next line, counted in chars and
            // not in bytes.
            EXPECT_EQ(line.col_map->to_shown, std::vector<std::uint32_t>(13, 0));
            EXPECT_EQ(line.col_map->to_source, std::vector<std::uint32_t>(chars_of(job.text) + 1, 0));
            EXPECT_EQ(line.top, 44.0f);
            EXPECT_GE(line.shift_y, 0.0f);
        }
        // More than fits: one row, cut.
        std::vector<props::Property> many;
        // Forty keys with values are far wider than 600, so the row has to be cut and must not
        // wrap.
        for (int i = 0; i < 40; ++i)
            many.push_back(prop("key" + std::to_string(i), props::Text("a longer value")));
        LineLayout const cut = lay.folded(many, 3);
        EXPECT_EQ(cut.text->rows.size(), 1u);
        EXPECT_TRUE(cut.text->elided);
    }
}

TEST(Cards, ColumnsStandSideBySideWhileEachHasRoom)
{
    std::string const text = "::: columns\n::: column\n\nleft one\nleft two\n\n:::\n::: column\nright\n:::\n:::\n";
    Note const note(text);
    auto const blocks = md::columns::columns(note.lines);
    ASSERT_EQ(blocks.size(), 1u);
    struct Case {
        float scale;
        float width;
        bool stacked;
    };
    // Two halves of (W - 48 × scale): side by side down to 140 × scale each.
    Case const cases[]
        = { { 1.0f, 328.0f, false }, { 1.0f, 327.0f, true }, { 2.0f, 656.0f, false }, { 2.0f, 655.0f, true } };
    // At scale 1, 328 - 48 leaves 280, or 140 for each column, which is just enough. At 327 each
    // would have 139.5, so they stack. At scale 2 the limits double: 656 - 96 = 560, or 280 each.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.width);
        Frame frame;
        Layouter lay = frame.layouter(c.scale, c.width);
        // Set apart from the fixture's 44, to show that the block takes its top from the
        // layouter's inset.
        lay.top_inset = 30.0f;
        LineLayout const line = lay.columns(note.rope, note.lines, blocks[0]);
        EXPECT_EQ(line.top, 30.0f) << "the block is the document's first line";
        ASSERT_TRUE(line.columns);
        ColumnsBlock const& block = *line.columns;
        EXPECT_EQ(block.stacked, c.stacked);
        EXPECT_EQ(block.offset_y, 8.0f);
        EXPECT_EQ(block.width, c.width);
        ASSERT_EQ(block.columns.size(), 2u);
        Column const& left = block.columns[0];
        Column const& right = block.columns[1];
        ASSERT_EQ(left.lines.size(), 2u) << "blank lines at a column's ends are left out";
        EXPECT_EQ(left.lines[0].line, 3u);
        EXPECT_EQ(left.lines[1].line, 4u);
        float const g = 48.0f * c.scale;
        if (c.stacked) {
            EXPECT_EQ(left.rect.width(), c.width);
            // Rects are relative to the block, so the second column starts at x 0, one gap below
            // the first. Side by side the same gap lies between them across.
            EXPECT_EQ(right.rect.min, (gui::Pos2 { 0.0f, left.rect.height() + g }));
            EXPECT_FLOAT_EQ(block.height, left.rect.height() + g + right.rect.height());
        } else {
            EXPECT_FLOAT_EQ(left.rect.width(), (c.width - g) / 2.0f);
            EXPECT_FLOAT_EQ(right.rect.min.x, left.rect.width() + g);
            EXPECT_FLOAT_EQ(block.height, std::max(left.rect.height(), right.rect.height()));
        }
    }
}

TEST(Cards, TheLineUnderAPointInAColumnsBlock)
{
    Note const note("intro\n::: columns\n::: column\na\nb\n:::\n::: column\nc\n:::\n::: column\n:::\n:::\n");
    auto const blocks = md::columns::columns(note.lines);
    ASSERT_EQ(blocks.size(), 1u);
    Frame frame;
    Layouter const lay = frame.layouter(1.0f, W);
    LineLayout const line = lay.columns(note.rope, note.lines, blocks[0]);
    // The block follows "intro", so it is not the note's first line and gets no top inset.
    EXPECT_EQ(line.top, 0.0f);
    ColumnsBlock const& block = *line.columns;
    // The points below assume columns next to each other. Two gaps of 48 leave 504 of the 600, or
    // 168 for each of three columns, above the limit of 140.
    ASSERT_FALSE(block.stacked);
    gui::Rect const a = block.columns[0].rect;
    gui::Rect const c = block.columns[1].rect;
    // The height of the line "a". One point further down is inside "b", the next line of the same
    // column.
    float const row = block.columns[0].lines[0].layout.height();
    struct Case {
        char const* name;
        gui::Pos2 point;
        std::size_t line;
    };
    Case const cases[] = {
        { "left of every column", { -50.0f, 1.0f }, 3 },
        { "second row of the first", { a.center().x, row + 1.0f }, 4 },
        { "below the first's last line", { a.center().x, 500.0f }, 4 },
        { "in the second", { c.center().x, 1.0f }, 7 },
        { "right of everything: the last column with lines", { 5000.0f, 1.0f }, 7 },
        { "halfway between: the earlier", { (a.max.x + c.min.x) / 2.0f, 1.0f }, 3 },
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.name);
        auto const hit = block.line_at(k.point);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->first->line, k.line);
        Column const& in = k.line < 7 ? block.columns[0] : block.columns[1];
        // The second half of the hit is where that line's text starts within the block: the
        // column's corner, plus the line's own indent across, and its y and top gap down.
        EXPECT_EQ(hit->second.x, in.rect.min.x + hit->first->layout.indent);
        EXPECT_EQ(hit->second.y, in.rect.min.y + hit->first->y + hit->first->layout.top);
    }
    // With no columns there is no line to offer, so the result is empty instead of a line from
    // nowhere.
    EXPECT_FALSE(ColumnsBlock {}.line_at({ 0.0f, 0.0f }));
}

} // namespace layout_cards_tests
