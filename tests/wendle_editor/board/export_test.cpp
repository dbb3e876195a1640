/*
 * Checks what a board becomes when exported: JSON of picked cards, an SVG drawing with its
 * pictures inlined, and the drawing of a board file found in a vault. Most tests parse a small
 * board from JSON, draw it against an in-memory vault and read the resulting string back with
 * regular expressions, so they depend on the exact order and form of the written attributes. Tests
 * about links leading out of the vault use a real directory, because they need symbolic links.
 * Some results also go to outside programs, which the tests look for before running them. Whole
 * drawings are compared with golden files kept beside the other fixtures.
 */
#include "wendle_editor/board/export.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace export_tests {

namespace ex = wendle_editor::board::export_;
namespace fs = std::filesystem;
using wendle_core::board::Board;
using wendle_ui::theme::Theme;

// Three cards in a row joined a–b and b–c, so leaving out "b" takes both connections away. "theme"
// is a key of the board itself, there to show that such keys survive.
Board sample()
{
    auto board = Board::parse(R"({"nodes":[
        {"id":"a","type":"text","text":"A","x":0,"y":0,"width":10,"height":10},
        {"id":"b","type":"text","text":"B","x":20,"y":0,"width":10,"height":10},
        {"id":"c","type":"text","text":"C","x":40,"y":0,"width":10,"height":10}],
        "edges":[{"id":"ab","fromNode":"a","toNode":"b"},{"id":"bc","fromNode":"b","toNode":"c"}],
        "theme":"dusk"})");
    EXPECT_TRUE(board);
    return *board;
}

// Cards first, then connections, in one list, so a test case can name what is kept of both.
std::vector<std::string> ids(Board const& board)
{
    std::vector<std::string> out;
    for (auto const& node : board.nodes)
        out.push_back(node.id);
    for (auto const& edge : board.edges)
        out.push_back(edge.id);
    return out;
}

// Reports a parse failure but returns an empty board, so the test goes on and fails in its own
// checks instead of reading an empty result.
Board parsed(std::string_view text)
{
    auto board = Board::parse(text);
    EXPECT_TRUE(board) << text;
    return board ? *board : Board {};
}

// Binary mode keeps picture bytes and line ends unchanged. A file that can't be opened reads as an
// empty string, which then fails in the comparison that uses it.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

fs::path fixtures()
{
    return wendle_test::source_root() / "tests/wendle_editor/board/fixtures";
}

// The paths are relative to /vault, the root the tests also pass to the exporter. The caller owns
// the vault and must keep it alive while drawing from it.
std::unique_ptr<wendle_fs::mem::MemFs> vault_of(std::vector<std::pair<std::string, std::string>> files)
{
    return wendle_fs::mem::MemFs::holding("/vault", wendle_fs::Contents { std::move(files), {} });
}

/// The board drawn with an empty vault at /vault, its folder the vault's.
std::string drawn(Board const& board, ex::Options const& options = {}, Theme const& theme = Theme::light())
{
    auto const vault = vault_of({});
    return ex::svg(board, theme, *vault, fs::path("/vault"), fs::path("/vault"), options);
}

// Uses the exporter's own writer, so expected strings follow the theme's colours. The writer
// itself is checked against fixed text in NumbersAndColoursAreWrittenInTheirFixedForms.
std::string colour(gui::Color32 c)
{
    std::string out;
    ex::colour_text(out, c);
    return out;
}

/// One text element of a document.
struct Text {
    float x = 0;
    float y = 0;
    std::string size;
    std::string weight;
    std::string fill;
    std::string anchor;
    std::string body;
};

// Gives the text elements in document order. An element whose attributes differ in order or form
// is passed over silently, so tests should check how many came back before reading them. The body
// stays as written, with its XML escapes.
std::vector<Text> texts(std::string const& svg)
{
    static std::regex const element(
        R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" font-family="[^"]*" font-size="([0-9.]+)" font-weight="([0-9]+)" fill="(#[0-9a-f]{6})" fill-opacity="[0-9.]+" text-anchor="(start|middle)">([^<]*)</text>\n)re");
    std::vector<Text> out;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        auto const& m = *it;
        out.push_back({ std::stof(m[1]), std::stof(m[2]), m[3], m[4], m[5], m[6], m[7] });
    }
    return out;
}

// Counts matches that don't overlap, since each search starts after the last match. `part` must
// not be empty, or the search would never move on.
std::size_t count(std::string const& text, std::string_view part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

/// The `points` of every element named `name`, as numbers.
std::vector<std::vector<float>> points_of(std::string const& svg, std::string const& name)
{
    // The name becomes part of the pattern, so it has to be a plain tag name.
    std::regex const element("<" + name + R"re( points="([^"]*)")re");
    std::vector<std::vector<float>> out;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        std::string list = (*it)[1];
        // Points are written as "x,y x,y"; with the commas turned into spaces the stream reads one
        // flat list, x at even places and y at odd ones.
        std::ranges::replace(list, ',', ' ');
        std::istringstream in(list);
        std::vector<float> numbers;
        for (float v = 0; in >> v;)
            numbers.push_back(v);
        out.push_back(numbers);
    }
    return out;
}

// Asks the shell whether a program can be found; an exit status of 0 means yes. The name goes into
// the command unquoted, so it must be a single plain word.
bool tool(std::string_view name)
{
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(BoardExport, JsonKeepsTheListedCardsAndTheConnectionsBetweenThem)
{
    Board const board = sample();
    struct Case {
        std::vector<std::string> only;
        std::vector<std::string> kept;
    };
    // An empty list means the whole board. Otherwise the order of the list doesn't matter, a
    // connection stays when both its cards do, and naming a connection's id, as with "bc", doesn't
    // bring it or its other card in.
    Case const cases[] = {
        { {}, { "a", "b", "c", "ab", "bc" } },
        { { "b", "a" }, { "a", "b", "ab" } },
        { { "a", "c" }, { "a", "c" } },
        { { "c", "bc" }, { "c" } },
        { { "nothing" }, {} },
    };
    for (Case const& c : cases) {
        std::string const text = wendle_editor::board::export_::json(board, c.only);
        auto back = Board::parse(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(ids(*back), c.kept) << text;
        // The board's own keys go along, whatever is kept.
        EXPECT_NE(text.find("\"theme\""), std::string::npos) << text;
    }
    // Exporting everything is the same text, byte for byte, as the board writes of itself.
    EXPECT_EQ(wendle_editor::board::export_::json(board, {}), board.to_json());
}

TEST(BoardExport, NumbersAndColoursAreWrittenInTheirFixedForms)
{
    // Holds the writer as a function pointer, so one table covers the different number forms.
    struct Case {
        void (*write)(std::string&, float);
        float value;
        std::string_view text;
    };
    // A value that rounds to zero loses its sign: −0.04 becomes "0.0", not "-0.0". The product
    // 1e30 × 1e30 overflows a float to infinity, which is written as zero because SVG has no such
    // number. Ties go to the even digit without decimals as well: 0.5 gives 0 and 2.5 gives 2.
    Case const cases[] = {
        { ex::one_decimal, 2.0f, "2.0" },
        { ex::one_decimal, -40.0f, "-40.0" },
        { ex::one_decimal, 1.25f, "1.2" }, // an exact tie goes to the even digit
        { ex::one_decimal, 1.35f, "1.4" }, // 1.35f lies just above the tie
        { ex::one_decimal, -0.04f, "0.0" },
        { ex::one_decimal, -0.0f, "0.0" },
        { ex::one_decimal, 1e30f * 1e30f, "0.0" },
        { ex::three_decimals, 128.0f / 255.0f, "0.502" },
        { ex::three_decimals, 1.0f, "1.000" },
        { ex::no_decimals, 180.0f, "180" },
        { ex::no_decimals, 0.5f, "0" },
        { ex::no_decimals, 2.5f, "2" },
        { ex::no_decimals, -0.2f, "0" },
        { ex::shortest, 2.0f, "2" },
        { ex::shortest, 1.5f, "1.5" },
        { ex::shortest, 0.035f, "0.035" },
        { ex::shortest, -0.0f, "0" },
    };
    for (Case const& c : cases) {
        std::string out;
        c.write(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }

    struct Shade {
        gui::Color32 colour;
        std::string_view text;
        std::string_view opacity;
    };
    // SVG wants colour and opacity apart, so the premultiplied channels are divided by alpha
    // again. At alpha 1 the channels 1, 2 and 3 reach or pass 255 and stop there, and the opacity
    // is 1 ÷ 255 = 0.004. At alpha 0 there is nothing to divide by, and the channels are written
    // as they are.
    Shade const shades[] = {
        { gui::Color32::from_rgb(0x12, 0xAB, 0xEF), "#12abef", "1.000" },
        // 64 at alpha 128: 64 × 255 ÷ 128 + 0.5 = 128; 128 at 128 stops at 255.
        { gui::Color32::from_rgba_premultiplied(64, 0, 128, 128), "#8000ff", "0.502" },
        // 3 at alpha 200: 3.825 + 0.5, truncated to 4.
        { gui::Color32::from_rgba_premultiplied(3, 0, 0, 200), "#040000", "0.784" },
        { gui::Color32::from_rgba_premultiplied(1, 2, 3, 1), "#ffffff", "0.004" },
        { gui::Color32::from_rgba_premultiplied(9, 8, 7, 0), "#090807", "0.000" },
    };
    for (Shade const& s : shades) {
        std::string text;
        ex::colour_text(text, s.colour);
        std::string opacity;
        ex::opacity_text(opacity, s.colour);
        EXPECT_EQ(text, s.text);
        EXPECT_EQ(opacity, s.opacity) << s.text;
    }
}

TEST(BoardExport, Base64FollowsTheStandardAlphabetAndPadding)
{
    // The lengths from 0 to 6 cover the three kinds of ending: none, two padding signs and one.
    // The last case is there for the two signs of the alphabet that aren't letters or digits: its
    // bits split into 62, 63, 62, 63, which is "+/+/".
    std::pair<std::string_view, std::string_view> const cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { "\xFB\xFF\xBF", "+/+/" },
    };
    for (auto const& [bytes, text] : cases) {
        // base64 takes unsigned bytes while the table holds chars; the length goes along with the
        // pointer.
        auto const* data = reinterpret_cast<std::uint8_t const*>(bytes.data());
        EXPECT_EQ(ex::base64({ data, bytes.size() }), text) << bytes;
    }
}

TEST(BoardExport, AnEmptyBoardIsTheOpeningAndTheClosingTagOnly)
{
    // No margin is added around nothing: the size and the view box are zero throughout.
    constexpr std::string_view ROOT = R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                                      R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="0" height="0" )"
                                      R"(viewBox="0.0 0.0 0.0 0.0">)"
                                      "\n";
    Theme const theme = Theme::light();
    std::string const page = R"(<rect x="0.0" y="0.0" width="0.0" height="0.0" fill=")" + colour(theme.bg) + "\"/>\n";
    EXPECT_EQ(drawn(Board {}), std::string(ROOT) + "</svg>\n");
    // In the options the first member lists the cards to draw, empty for the whole board, and the
    // second asks for the page to be painted behind them.
    EXPECT_EQ(drawn(Board {}, { {}, true }), std::string(ROOT) + page + "</svg>\n");
    // A list naming no card of the board draws nothing either, connections included.
    EXPECT_EQ(drawn(sample(), { { "nothing" }, false }), std::string(ROOT) + "</svg>\n");
}

TEST(BoardExport, OneCardIsFramedByTheMargin)
{
    Theme const theme = Theme::light();
    Board const board = parsed(R"({"nodes":[{"id":"a","type":"text","text":"","x":0,"y":0,"width":100,"height":50}]})");
    // The margin is 40 on each side: the view starts at −40, and the size is 100 + 80 = 180 by 50
    // + 80 = 130. Comparing the whole document also shows that an empty card writes no text
    // element.
    std::string const expected = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" )")
        + R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="180" height="130" )"
        + R"(viewBox="-40.0 -40.0 180.0 130.0">)" + "\n"
        + R"(<rect x="0.0" y="0.0" width="100.0" height="50.0" rx="10" fill=")" + colour(theme.raised)
        + R"(" fill-opacity="1.000" stroke=")" + colour(theme.border) + R"(" stroke-opacity="1.000" stroke-width="1"/>)"
        + "\n</svg>\n";
    EXPECT_EQ(drawn(board), expected);
}

// A connection between two cards' tops loops up above both: the picture's
// frame holds the whole loop, not the cards alone.
TEST(BoardExport, AConnectionLoopingOutsideTheCardsIsFramedWhole)
{
    Board const board = parsed(R"({"nodes":[
        {"id":"a","type":"text","text":"","x":0,"y":0,"width":100,"height":50},
        {"id":"b","type":"text","text":"","x":300,"y":0,"width":100,"height":50}],"edges":[
        {"id":"ab","fromNode":"a","fromSide":"top","toNode":"b","toSide":"top"}]})");
    std::string const svg = drawn(board);
    std::size_t const box = svg.find("viewBox=\"");
    ASSERT_NE(box, std::string::npos);
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(svg.c_str() + box, "viewBox=\"%f %f %f %f\"", &x, &y, &w, &h), 4);
    std::size_t const line = svg.find("<polyline points=\"");
    ASSERT_NE(line, std::string::npos);
    // 18 is the length of the opening just searched for, up to and including its quote, so the
    // rest starts with the first point.
    std::string_view rest = std::string_view(svg).substr(line + 18);
    rest = rest.substr(0, rest.find('"'));
    // Y grows downwards, so the highest point is the smallest y. It starts at 0, the top of both
    // cards.
    float highest = 0.0f;
    std::size_t count = 0;
    for (std::size_t at = 0; at < rest.size();) {
        float px = 0, py = 0;
        int used = 0;
        // %n stores how many characters were read and isn't counted in the result, so 2 means both
        // numbers were there. The copy into a string gives sscanf the terminating zero that a
        // string_view lacks.
        ASSERT_EQ(std::sscanf(std::string(rest.substr(at)).c_str(), "%f,%f%n", &px, &py, &used), 2);
        highest = std::min(highest, py);
        EXPECT_GE(px, x);
        EXPECT_LE(px, x + w);
        EXPECT_LE(py, y + h);
        at += static_cast<std::size_t>(used);
        while (at < rest.size() && rest[at] == ' ')
            ++at;
        ++count;
    }
    // More than two points shows that the line really is curved; a straight one would make the
    // checks on the loop meaningless.
    ASSERT_GT(count, 2u);
    EXPECT_LT(highest, -40.0f) << "the loop rises past the top card's margin";
    // One less than the margin of 40, which leaves room for the rounding of the written numbers.
    EXPECT_LE(y, highest - 39.0f) << "the frame holds its top with the margin";
}

TEST(BoardExport, TextCardLinesTakeTheirStylesAndStopAtTheCardsEnd)
{
    Theme const theme = Theme::light();
    std::string const heading = colour(theme.heading);
    std::string const body = colour(theme.text);
    // Builds the card directly instead of through JSON, so the text can hold real line breaks
    // without escaping. With the card left at its default position, the y values tested below
    // count from its top.
    auto lines_of = [&](std::string_view text, float width, float height) {
        Board board;
        wendle_core::board::Node card;
        card.id = "t";
        card.kind = wendle_core::board::kind::Text { std::string(text) };
        card.width = width;
        card.height = height;
        board.nodes.push_back(card);
        return texts(drawn(board));
    };

    // Five lines give four texts, because "###" has nothing to show. Seven "#" still make a
    // heading, at the plain 14 size; the dash becomes a bullet and the marks for bold are dropped.
    std::vector<Text> const styled = lines_of("# Word\n####### x\n###\n- **bold** and __more__\nplain", 400, 400);
    ASSERT_EQ(styled.size(), 4U);
    EXPECT_EQ(styled[0].body, "Word");
    EXPECT_EQ(std::tie(styled[0].size, styled[0].weight, styled[0].fill), std::tie("19.0", "700", heading));
    EXPECT_FLOAT_EQ(styled[0].y, 24.0f);
    EXPECT_FLOAT_EQ(styled[0].x, 12.0f);
    EXPECT_EQ(styled[1].body, "x");
    EXPECT_EQ(std::tie(styled[1].size, styled[1].weight, styled[1].fill), std::tie("14.0", "700", heading));
    // Each line moves the next one down by its size × 1.45: 24 + 27.55 = 51.55. The tolerance
    // covers numbers written with one decimal, which can be off by 0.05.
    EXPECT_NEAR(styled[1].y, 24.0f + 19.0f * 1.45f, 0.051f);
    // A line of "#" alone only moves the next line down.
    EXPECT_EQ(styled[2].body, "\xE2\x80\xA2 bold and more");
    EXPECT_EQ(std::tie(styled[2].size, styled[2].weight, styled[2].fill), std::tie("14.0", "400", body));
    EXPECT_NEAR(styled[2].y, 24.0f + 19.0f * 1.45f + 14.0f * 1.45f + 8.4f, 0.051f);
    EXPECT_EQ(styled[3].body, "plain");

    // 100 wide: (100 − 24) ÷ 7.28 = 10.4 characters a line; narrower still 8.
    auto bodies = [](std::vector<Text> const& found) {
        std::vector<std::string> out;
        for (Text const& t : found)
            out.push_back(t.body);
        return out;
    };
    // "aaaa bbbbb" is exactly 10 characters and fits. "cc" can't share a line with the 14 letters
    // after it, and that word is longer than a line yet stays whole on its own.
    EXPECT_EQ(bodies(lines_of("aaaa bbbbb cc dddddddddddddd e", 100, 400)),
        (std::vector<std::string> { "aaaa bbbbb", "cc", "dddddddddddddd", "e" }));
    // (40 − 24) ÷ 7.28 would allow 2 characters, so the lower limit of 8 applies, just the length
    // of "aaa bbbb".
    EXPECT_EQ(bodies(lines_of("aaa bbbb ccc", 40, 400)), (std::vector<std::string> { "aaa bbbb", "ccc" }));
    // Characters, not bytes, are counted.
    EXPECT_EQ(bodies(lines_of("éééé ééééé x", 100, 400)), (std::vector<std::string> { "éééé ééééé", "x" }));

    std::string fifty;
    for (int i = 0; i < 50; ++i)
        fifty += "line\n";
    // The number of lines is capped at 40. The card's height isn't the reason here: 50 lines of
    // 20.3 would end well above 2000.
    EXPECT_EQ(lines_of(fifty, 200, 2000).size(), 40U);
    // A short card ends at its bottom less 6: lines at 24 and 44.3 fit in 60.
    EXPECT_EQ(lines_of(fifty, 200, 60).size(), 2U);
}

TEST(BoardExport, TextIsEscapedAndCharactersXmlForbidsAreLeftOut)
{
    // The escapes are turned into real control characters by the JSON parser. The zero in the
    // middle also checks that the text isn't cut there: the "z" after it has to come out.
    Board const board = parsed(R"({"nodes":[
        {"id":"t","type":"text","text":"a<b>&\"c\" \u0001x\u001by\u0000z","x":0,"y":0,"width":400,"height":100},
        {"id":"u","type":"text","text":"","x":0,"y":200,"width":100,"height":50}],
        "edges":[{"id":"e","fromNode":"t","toNode":"u","label":"1 < 2\f & \"3\""}]})");
    std::string const svg = drawn(board);
    std::vector<Text> const found = texts(svg);
    ASSERT_EQ(found.size(), 2U) << svg;
    // The label comes first because connections are written before the cards, so that the cards
    // cover them.
    EXPECT_EQ(found[0].body, "1 &lt; 2 &amp; &quot;3&quot;");
    EXPECT_EQ(found[1].body, "a&lt;b&gt;&amp;&quot;c&quot; xyz");
    if (!tool("xmllint"))
        WENDLE_MISSING("xmllint (libxml2-utils)", "scripts/setup");
    wendle_test::TempDir const dir;
    fs::path const file = dir.write("escaped.svg", svg);
    // xmllint gives a non-zero status for a document that isn't well formed, as it would be with a
    // control character or a bare "<" left in.
    EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0) << svg;
}

TEST(BoardExport, ConnectionsAreDashedRoutedAndTrimmedForTheirArrows)
{
    // Card "a" ends at x = 100 and "b" starts `gap` further right at the same height, while "c"
    // lies below "a". `edge` is put into the array as it stands, so it may hold several
    // connections separated by commas.
    auto board_with = [](std::string_view edge, float gap) {
        std::string const text = std::string(R"({"nodes":[
            {"id":"a","type":"text","text":"","x":0,"y":0,"width":100,"height":50},)")
            + R"({"id":"b","type":"text","text":"","x":)" + std::to_string(100 + gap)
            + R"(,"y":0,"width":100,"height":50},)"
            + R"({"id":"c","type":"text","text":"","x":0,"y":300,"width":100,"height":50}],"edges":[)"
            + std::string(edge) + "]}";
        return parsed(text);
    };
    struct Dash {
        std::string_view style;
        std::string_view attributes;
    };
    // Each expected piece ends with the closing "/>", so nothing may follow it: for "solid" that
    // proves there is no dash pattern. The short and long dashes are drawn alike.
    Dash const dashes[] = {
        { R"("path":"dotted")", R"(stroke-dasharray="1.2 5.2" stroke-linecap="round"/>)" },
        { R"("path":"short-dashed")", R"(stroke-dasharray="7.0 5.0"/>)" },
        { R"("path":"long-dashed")", R"(stroke-dasharray="7.0 5.0"/>)" },
        { R"("path":"solid")", R"(stroke-linejoin="round"/>)" },
    };
    for (Dash const& d : dashes) {
        std::string const svg = drawn(board_with(
            R"({"id":"e","fromNode":"a","toNode":"b","styleAttributes":{)" + std::string(d.style) + "}}", 100));
        EXPECT_NE(svg.find(d.attributes), std::string::npos) << d.style << "\n" << svg;
        EXPECT_EQ(count(svg, "<polyline"), 1U);
    }

    // "a-star" takes the right-angled route.
    std::string const star = drawn(
        board_with(R"({"id":"e","fromNode":"a","toNode":"c","styleAttributes":{"pathfindingMethod":"a-star"}})", 100));
    std::string const square = drawn(
        board_with(R"({"id":"e","fromNode":"a","toNode":"c","styleAttributes":{"pathfindingMethod":"square"}})", 100));
    EXPECT_EQ(star, square);
    // The default route must differ from the right-angled one, or the equality above would hold
    // even if the setting were ignored.
    EXPECT_NE(star, drawn(board_with(R"({"id":"e","fromNode":"a","toNode":"c"})", 100)));

    // Direct between facing sides: a straight line as long as the gap.
    struct Trim {
        float gap;
        float cut;
    };
    // The line stops short of the arrowheads at both ends. Over a gap of 100 it runs from 108.4 to
    // 191.6. Over a gap of 20, cutting 8.4 twice would leave just 3.2, so the cut is 5 and the
    // line runs from 105 to 115.
    for (Trim const t : { Trim { 100, 8.4f }, Trim { 20, 5.0f } }) {
        std::string const svg = drawn(board_with(R"({"id":"e","fromNode":"a","fromSide":"right","fromEnd":"arrow",)"
                                                 R"("toNode":"b","toSide":"left","toEnd":"arrow",)"
                                                 R"("styleAttributes":{"pathfindingMethod":"direct"}})",
            t.gap));
        auto const lines = points_of(svg, "polyline");
        ASSERT_EQ(lines.size(), 1U) << svg;
        // Four numbers are two points, so the route is a single straight piece.
        ASSERT_EQ(lines[0].size(), 4U) << svg;
        EXPECT_NEAR(lines[0][0], 100.0f + t.cut, 0.051f) << t.gap;
        EXPECT_NEAR(lines[0][2], 100.0f + t.gap - t.cut, 0.051f) << t.gap;
        auto const heads = points_of(svg, "polygon");
        ASSERT_EQ(heads.size(), 2U) << svg;
        // The tips stay at the untrimmed ends: the end's first, then the start's.
        EXPECT_EQ(
            std::vector<float>(heads[0].begin(), heads[0].begin() + 2), (std::vector<float> { 100.0f + t.gap, 25.0f }));
        EXPECT_EQ(std::vector<float>(heads[1].begin(), heads[1].begin() + 2), (std::vector<float> { 100.0f, 25.0f }));
        // 12 back from the tip and 5.04 to either side.
        EXPECT_NEAR(heads[0][2], 100.0f + t.gap - 12.0f, 0.051f);
        EXPECT_NEAR(heads[0][3], 25.0f - 5.04f, 0.051f);
        EXPECT_NEAR(heads[0][5], 25.0f + 5.04f, 0.051f);
    }

    // Picked cards keep only the connections between them; a connection to a
    // card the board doesn't hold is left out.
    Board const three = board_with(R"({"id":"ab","fromNode":"a","toNode":"b"},{"id":"ac","fromNode":"a","toNode":"c"},)"
                                   R"({"id":"ax","fromNode":"a","toNode":"x"})",
        100);
    EXPECT_EQ(count(drawn(three), "<polyline"), 2U);
    EXPECT_EQ(count(drawn(three, { { "a", "b" }, false }), "<polyline"), 1U);
    // Picking "x" can't bring it in: the connection's far end has no card to go to, so no line is
    // drawn.
    EXPECT_EQ(count(drawn(three, { { "a", "x" }, false }), "<polyline"), 0U);
}

TEST(BoardExport, LabelPillsAreSizedByTheirCharacters)
{
    Board const board = parsed(R"({"nodes":[
        {"id":"a","type":"text","text":"","x":0,"y":0,"width":100,"height":50},
        {"id":"b","type":"text","text":"","x":200,"y":0,"width":100,"height":50}],
        "edges":[{"id":"e","fromNode":"a","fromSide":"right","toNode":"b","toSide":"left","label":"héllo",
                  "styleAttributes":{"pathfindingMethod":"direct"}}]})");
    // The "é" is two bytes in UTF-8. Counted in bytes the pill would be 6.76 wider and start
    // further left.
    std::string const svg = drawn(board);
    // Five characters: 5 × 13 × 0.52 + 14 = 47.8, centred on (150, 25).
    EXPECT_NE(svg.find(R"(<rect x="126.1" y="15.5" width="47.8" height="19.0" rx="9.5")"), std::string::npos) << svg;
    std::vector<Text> const found = texts(svg);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(std::tie(found[0].anchor, found[0].size, found[0].weight), std::tie("middle", "13.0", "500"));
    // The baseline lies below the pill's middle by 0.35 of the text size: 25 + 13 × 0.35 = 29.55.
    EXPECT_NEAR(found[0].y, 29.55f, 0.051f);
}

/// A vault with the board's folder "boards" and pictures in several places.
struct PictureVault {
    // Must be declared before `vault`, whose initialiser reads it: members are initialised in the
    // order they are declared.
    std::string png = read_file(fixtures() / "sunset.png");
    // Pictures of the same name get different bytes at the end, so the result shows which file was
    // taken. "scan.tiff" holds real PNG bytes, so refusing it shows that the name's ending
    // decides, not the content.
    std::unique_ptr<wendle_fs::mem::MemFs> vault = vault_of({
        { "boards/here.png", png },
        { "boards/my pic.png", png },
        { "boards/scan.tiff", png },
        { "boards/broken.bmp", "not a picture" },
        { "deep/only-elsewhere.png", png + "deep" },
        { "deep/er/twice.png", png + "deeper" },
        { "twice.png", png + "top" },
        { "pics/tile.bmp", read_file(fixtures() / "tile.bmp") },
    });

    // Each lookup gets its own empty name index, so no case depends on an earlier one.
    std::optional<std::string> data(std::string_view target)
    {
        ex::LazyNames names;
        return ex::picture_data(target, *vault, fs::path("/vault"), fs::path("/vault/boards"), names);
    }

    static std::string payload(std::string_view bytes)
    {
        return ex::base64({ reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size() });
    }
};

TEST(BoardExport, PicturesAreFoundBesideTheBoardInTheVaultAndByName)
{
    PictureVault v;
    struct Case {
        std::string_view target;
        std::optional<std::string> data;
    };
    std::string const png = "data:image/png;base64,";
    // The board lies in /vault/boards, where "here.png" is found first. "%20" is read as a space,
    // and an absolute path is taken as it is. When the path leads nowhere, its last part is
    // searched for in the whole vault, which is how "nowhere/only-elsewhere.png" reaches the file
    // under "deep". "broken.bmp" has a usable ending, but its content can't be converted.
    Case const cases[] = {
        { "here.png", png + PictureVault::payload(v.png) },
        { "my%20pic.png", png + PictureVault::payload(v.png) },
        { "/vault/boards/here.png", png + PictureVault::payload(v.png) },
        { "/vault/boards/missing.png", std::nullopt },
        { "pics/tile.bmp", std::nullopt }, // checked below: converted
        { "nowhere/only-elsewhere.png", png + PictureVault::payload(v.png + "deep") },
        // Two of that name: the one the walk meets first, at the top.
        { "x/twice.png", png + PictureVault::payload(v.png + "top") },
        { "scan.tiff", std::nullopt },
        { "broken.bmp", std::nullopt },
        { "missing.png", std::nullopt },
    };
    for (Case const& c : cases) {
        if (c.target == "pics/tile.bmp")
            continue;
        EXPECT_EQ(v.data(c.target), c.data) << c.target;
    }

    // BMP and AVIF pictures go in as PNG.
    std::optional<std::string> const tile = v.data("pics/tile.bmp");
    ASSERT_TRUE(tile);
    ASSERT_TRUE(tile->starts_with(png)) << *tile;
    EXPECT_TRUE(tile->substr(png.size()).starts_with("iVBORw0KGgo")) << *tile; // "\x89PNG\r\n\x1a\n"

    // The name index is built once and reused across lookups of one export.
    ex::LazyNames names;
    EXPECT_TRUE(ex::picture_data("x/only-elsewhere.png", *v.vault, fs::path("/vault"), std::nullopt, names));
    ASSERT_TRUE(names.names);
    // An index built anew would find the picture again. That the next lookup fails shows it uses
    // the emptied one.
    names.names->clear();
    EXPECT_FALSE(ex::picture_data("x/only-elsewhere.png", *v.vault, fs::path("/vault"), std::nullopt, names));
}

TEST(BoardExport, CardsShowThePictureOfTheirFirstEmbedOrTheirText)
{
    PictureVault v;
    Board const board = parsed(R"({"nodes":[
        {"id":"p","type":"text","text":"intro\n![[here.png]]\nafter","x":0,"y":0,"width":100,"height":80},
        {"id":"m","type":"text","text":"![[missing.png]]\n![[here.png]]","x":200,"y":0,"width":100,"height":80},
        {"id":"f","type":"file","file":"elsewhere/only-elsewhere.png","x":400,"y":0,"width":100,"height":80},
        {"id":"n","type":"file","file":"scan.tiff","x":600,"y":0,"width":100,"height":80}]})");
    std::string const svg = ex::svg(board, Theme::light(), *v.vault, fs::path("/vault"), fs::path("/vault/boards"), {});
    // Cards "p" and "f" draw their picture. "m" has an embed that can be found, but it is the
    // second: when the first one fails, later ones aren't tried.
    EXPECT_EQ(count(svg, "<image "), 2U) << svg;
    // The picture sits 1 inside the card on each side, so 100 x 80 leaves 98 x 78.
    EXPECT_NE(svg.find(R"(<image x="1.0" y="1.0" width="98.0" height="78.0" preserveAspectRatio="xMidYMid meet" )"
                       R"(xlink:href="data:image/png;base64,)"),
        std::string::npos)
        << svg;
    std::vector<std::string> bodies;
    for (Text const& t : texts(svg))
        bodies.push_back(t.body);
    // The card whose first embed is missing shows its lines; the file cards
    // their names above, and the one not drawn its whole name inside.
    EXPECT_EQ(bodies,
        (std::vector<std::string> {
            "![[missing.png]]", "![[here.png]]", "only-elsewhere.png", "scan.tiff", "scan.tiff" }));
}

// A file card names its file as whoever wrote the board chose: a picture
// outside the vault never goes into the exported picture.
TEST(BoardExport, AFileCardsPictureOutsideTheVaultIsLeftOut)
{
    std::string const png = read_file(fixtures() / "sunset.png");
    wendle_test::TempDir const dir;
    dir.write("vault/in.png", png);
    fs::path const secret = dir.write("secret.png", png);
    // The link's own path lies inside the vault, so comparing paths as text wouldn't notice that
    // it leads out.
    fs::create_symlink(secret, dir / "vault" / "leak.png");
    wendle_fs::disk::DiskFs const vault(dir / "vault");
    // Five ways to name a picture: inside the vault, up and out with "..", the same with the dots
    // percent-encoded, by absolute path, and through the link. Doubled braces are how fmt writes a
    // single one; the lone pair takes the absolute path.
    Board const board = parsed(fmt::format(R"({{"nodes":[
        {{"id":"i","type":"file","file":"in.png","x":0,"y":0,"width":100,"height":80}},
        {{"id":"u","type":"file","file":"../secret.png","x":200,"y":0,"width":100,"height":80}},
        {{"id":"e","type":"file","file":"%2e%2e/secret.png","x":400,"y":0,"width":100,"height":80}},
        {{"id":"a","type":"file","file":"{}","x":600,"y":0,"width":100,"height":80}},
        {{"id":"l","type":"file","file":"leak.png","x":800,"y":0,"width":100,"height":80}}]}})",
        secret.string()));
    std::string const svg = ex::svg(board, Theme::light(), vault, dir / "vault", std::nullopt, {});
    EXPECT_EQ(count(svg, "<image "), 1U) << "only the picture inside the vault";
    std::vector<std::string> bodies;
    for (Text const& t : texts(svg))
        bodies.push_back(t.body);
    // Three of the refused cards name secret.png, each above the card and again inside, which
    // makes 6. The fourth shows "leak.png" instead.
    EXPECT_EQ(std::ranges::count(bodies, "secret.png"), 6) << "the others by their names, above and inside";
}

// A note's card shows what the board shows of it: the note's text without
// its front matter (or the section the card names), in the text card's
// lines; a note that isn't there keeps its name.
TEST(BoardExport, ANoteCardShowsTheNotesText)
{
    auto const vault = vault_of({
        { "Plan.md", "---\ntags: [garden]\n---\n# Plan\n\n- buy **seeds**\nwater daily\n" },
        { "Long.md", "# Top\nintro\n## Part\ninside part\n# Other\nnot this\n" },
    });
    // "s" asks for one section of its note, and "g" names a note that isn't there.
    Board const board = parsed(R"({"nodes":[
        {"id":"p","type":"file","file":"Plan.md","x":0,"y":0,"width":240,"height":200},
        {"id":"s","type":"file","file":"Long.md","subpath":"#Part","x":300,"y":0,"width":240,"height":200},
        {"id":"g","type":"file","file":"Gone.md","x":600,"y":0,"width":240,"height":200}]})");
    std::string const svg = ex::svg(board, Theme::light(), *vault, fs::path("/vault"), fs::path("/vault"), {});
    std::vector<std::string> bodies;
    for (Text const& t : texts(svg))
        bodies.push_back(t.body);
    // The name above a card drops ".md", so "Plan" comes twice: once as the name, once as the
    // note's heading. The section "Part" ends at the next heading of a higher level, which leaves
    // "not this" out. A missing note shows its full file name inside the card.
    EXPECT_EQ(bodies,
        (std::vector<std::string> {
            "Plan", "Plan", "• buy seeds", "water daily", "Long", "Part", "inside part", "Gone", "Gone.md" }));
    std::vector<Text> const drawn = texts(svg);
    // Index 0 is the name above the card, so the note's own lines start at 1.
    EXPECT_EQ(drawn[1].weight, "700");
    EXPECT_EQ(drawn[1].fill, colour(Theme::light().heading));
    EXPECT_EQ(drawn[2].weight, "400");
    EXPECT_FLOAT_EQ(drawn[1].x, 12.0f);

    // The note's text comes only from a place inside the vault, by the rule
    // that keeps outside pictures out.
    wendle_test::TempDir const dir;
    dir.write("vault/in.md", "inside words\n");
    fs::path const secret = dir.write("secret.md", "secret words\n");
    fs::create_symlink(secret, dir / "vault" / "leak.md");
    wendle_fs::disk::DiskFs const disk(dir / "vault");
    Board const outside = parsed(R"({"nodes":[
        {"id":"i","type":"file","file":"in.md","x":0,"y":0,"width":240,"height":200},
        {"id":"u","type":"file","file":"../secret.md","x":300,"y":0,"width":240,"height":200},
        {"id":"l","type":"file","file":"leak.md","x":600,"y":0,"width":240,"height":200}]})");
    std::string const leaked = ex::svg(outside, Theme::light(), disk, dir / "vault", std::nullopt, {});
    // Shows that notes from this disk are drawn at all; otherwise the missing secret words would
    // prove nothing.
    EXPECT_NE(leaked.find("inside words"), std::string::npos);
    EXPECT_EQ(leaked.find("secret words"), std::string::npos);
}

TEST(BoardExport, TheInlinedPictureDecodesToTheFilesBytes)
{
    if (!tool("python3"))
        WENDLE_MISSING("python3", "scripts/setup");
    PictureVault v;
    Board const board
        = parsed(R"({"nodes":[{"id":"p","type":"text","text":"![[here.png]]","x":0,"y":0,"width":100,"height":80}]})");
    wendle_test::TempDir const dir;
    // A different decoder checks the result here, so the test doesn't rest on the exporter's own
    // base64 as the expected payloads of the other picture tests do.
    fs::path const svg = dir.write(
        "board.svg", ex::svg(board, Theme::light(), *v.vault, fs::path("/vault"), fs::path("/vault/boards"), {}));
    fs::path const png = dir.write("here.png", v.png);
    // validate=True makes Python reject characters outside the alphabet instead of skipping them.
    // The verdict is the exit status: 0 if the decoded bytes equal the file's.
    std::string const script = "import base64,re,sys\n"
                               "s=open(sys.argv[1]).read()\n"
                               "m=re.search(r'xlink:href=\"data:image/png;base64,([^\"]*)\"',s)\n"
                               "sys.exit(0 if m and base64.b64decode(m.group(1),validate=True)"
                               "==open(sys.argv[2],'rb').read() else 1)\n";
    // Run from a file rather than with -c, since the script contains both kinds of quote.
    fs::path const check = dir.write("check.py", script);
    EXPECT_EQ(
        std::system(("python3 '" + check.string() + "' '" + svg.string() + "' '" + png.string() + "'").c_str()), 0);
}

TEST(BoardExport, EmbeddedDrawsBoardFilesAndNothingElse)
{
    std::string const board = R"({"nodes":[{"id":"a","type":"text","text":"Hi","x":0,"y":0,"width":100,"height":50}]})";
    // Apart from the first, none of these can be drawn: bytes that aren't valid UTF-8, text that
    // isn't JSON, a board without cards and a file without content. Together with a path that
    // doesn't exist they must give no drawing, not an empty one.
    auto const vault = vault_of({
        { "b/plan.canvas", board },
        { "b/latin1.canvas", "{\"nodes\":[{\"id\":\"a\",\"type\":\"text\",\"text\":\"caf\xE9\"}]}" },
        { "b/broken.canvas", "{ not json" },
        { "b/empty.canvas", R"({"nodes":[],"edges":[]})" },
        { "b/blank.canvas", "" },
    });
    auto at
        = [&](std::string_view path, bool dark) { return ex::embedded(*vault, *wendle_fs::VPath::parse(path), dark); };
    for (std::string_view const none :
        { "b/missing.canvas", "b/latin1.canvas", "b/broken.canvas", "b/empty.canvas", "b/blank.canvas" })
        EXPECT_FALSE(at(none, false)) << none;
    std::optional<std::string> const light = at("b/plan.canvas", false);
    std::optional<std::string> const dark = at("b/plan.canvas", true);
    ASSERT_TRUE(light && dark);
    // The page is painted, in the look asked for.
    Theme const theme = Theme::light();
    EXPECT_NE(light->find(R"(fill=")" + colour(theme.bg) + "\"/>\n"), std::string::npos) << *light;
    // The result equals a direct drawing with the file's own folder as the board's folder, the
    // whole board picked and the page painted.
    EXPECT_EQ(
        *dark, ex::svg(parsed(board), Theme::dark(), *vault, fs::path("/vault"), fs::path("/vault/b"), { {}, true }));
}

TEST(BoardExport, BoardsDrawnAtOnceOnManyThreadsComeOutAsOneAtATime)
{
    std::string const png = read_file(fixtures() / "sunset.png");
    std::vector<std::pair<std::string, std::string>> files { { "pictures/p.png", png } };
    for (int i = 0; i < 8; ++i) {
        // Each board finds its picture by name, building its own name index.
        files.emplace_back("boards/" + std::to_string(i) + ".canvas",
            R"({"nodes":[{"id":"a","type":"text","text":"![[p.png]]\n","x":0,"y":0,"width":100,"height":80},)"
            R"({"id":"b","type":"text","text":"Card )"
                + std::to_string(i) + R"(","x":)" + std::to_string(i * 30)
                + R"(,"y":200,"width":100,"height":50}],"edges":[{"id":"e","fromNode":"a","toNode":"b"}]})");
    }
    auto const vault = vault_of(files);
    std::vector<std::string> alone;
    // The boards drawn one after another are the reference. Each must really contain its picture,
    // so that the comparison below covers the search by name too.
    for (int i = 0; i < 8; ++i) {
        std::optional<std::string> svg
            = ex::embedded(*vault, *wendle_fs::VPath::parse("boards/" + std::to_string(i) + ".canvas"), i % 2 == 0);
        ASSERT_TRUE(svg);
        EXPECT_NE(svg->find("<image "), std::string::npos);
        alone.push_back(*svg);
    }
    // Sized in advance so that each thread writes its own element and the vector never grows while
    // they run.
    std::vector<std::string> together(8);
    {
        // The threads live in this inner block because a jthread joins when destroyed: at the
        // closing brace the results are complete and may be compared.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                // `i` is captured by value, since the loop changes it while threads run. A failed
                // drawing becomes an empty string, which can't equal its reference.
                together[static_cast<std::size_t>(i)] = ex::embedded(
                    *vault, *wendle_fs::VPath::parse("boards/" + std::to_string(i) + ".canvas"), i % 2 == 0)
                                                            .value_or("");
            });
    }
    EXPECT_EQ(together, alone);
}

/// The board holding every kind of card and connection, drawn light and dark
/// into golden files; WENDLE_WRITE_GOLDEN writes them anew.
TEST(BoardExport, EveryKindMatchesItsGoldenFilesAndReadsAsXml)
{
    // The same text is both parsed and put into the vault, and the pictures lie in two places: one
    // beside the board, one in another folder that has to be found through the vault.
    std::string const text = read_file(fixtures() / "every_kind.canvas");
    auto const vault = vault_of({
        { "boards/every_kind.canvas", text },
        { "boards/sunset.png", read_file(fixtures() / "sunset.png") },
        { "attachments/tile.bmp", read_file(fixtures() / "tile.bmp") },
    });
    Board const board = parsed(text);
    wendle_test::TempDir const dir;
    for (bool const dark : { false, true }) {
        std::string const name = dark ? "every_kind-dark.svg" : "every_kind.svg";
        std::string const svg = ex::svg(board, dark ? Theme::dark() : Theme::light(), *vault, fs::path("/vault"),
            fs::path("/vault/boards"), { {}, true });
        // The file is closed at the end of this statement, before the next line reads it. In a run
        // that writes, the comparison therefore meets the text just written, and the counts below
        // are what still check the drawing.
        if (std::getenv("WENDLE_WRITE_GOLDEN"))
            std::ofstream(fixtures() / name, std::ios::binary) << svg;
        EXPECT_EQ(svg, read_file(fixtures() / name)) << name;
        // What the golden file shows: both groups, every card, the picture and
        // the converted BMP, four connections (the fifth names no card), two
        // labels and four arrowheads.
        EXPECT_EQ(count(svg, R"(rx="12")"), 2U);
        EXPECT_EQ(count(svg, R"(rx="10")"), 8U);
        EXPECT_EQ(count(svg, "<image "), 2U);
        EXPECT_EQ(count(svg, "<polyline "), 4U);
        EXPECT_EQ(count(svg, R"(rx="9.5")"), 2U);
        EXPECT_EQ(count(svg, "<polygon "), 4U);
        dir.write(name, svg);
    }
    // Picking two cards must bring along the connection "e1" between them; the Python check at the
    // end reads this file.
    std::string const picked = ex::json(board, std::vector<std::string> { "t1", "t2" });
    dir.write("picked.canvas", picked);
    if (!tool("xmllint"))
        WENDLE_MISSING("xmllint (libxml2-utils)", "scripts/setup");
    if (!tool("rsvg-convert"))
        WENDLE_MISSING("rsvg-convert (librsvg2-bin)", "scripts/setup");
    if (!tool("python3"))
        WENDLE_MISSING("python3", "scripts/setup");
    // Both looks must be well formed and also accepted by an SVG renderer, which may refuse a
    // document that is valid XML.
    for (std::string_view const name : { "every_kind.svg", "every_kind-dark.svg" }) {
        fs::path const file = dir / name;
        EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0) << name;
        fs::path const png = dir / (std::string(name) + ".png");
        EXPECT_EQ(std::system(("rsvg-convert '" + file.string() + "' -o '" + png.string() + "'").c_str()), 0) << name;
        // The status alone doesn't show that a picture was written, so the file must have content
        // as well.
        EXPECT_TRUE(fs::file_size(png) > 0) << name;
    }
    // Reads the picked board with a parser other than the project's own and compares ids in order,
    // cards and connections separately.
    fs::path const check = dir.write("check.py",
        "import json,sys\n"
        "b=json.load(open(sys.argv[1]))\n"
        "sys.exit(0 if [n['id'] for n in b['nodes']]==['t1','t2'] and [e['id'] for e in b['edges']]==['e1'] else 1)\n");
    EXPECT_EQ(std::system(("python3 '" + check.string() + "' '" + (dir / "picked.canvas").string() + "'").c_str()), 0);
}

} // namespace export_tests
