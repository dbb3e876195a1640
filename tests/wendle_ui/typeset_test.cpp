// Typst blocks: the page set-up in front of a block, the fonts every
// compilation shares, the failure texts, and the Typst helper itself.

#include "wendle_ui/typeset.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/sfnt.hpp"
#include "support/skips.hpp"
#include "support/svg_tools.hpp"
#include "wendle_ui/helpers/tools.hpp"

namespace typeset_tests {

namespace ts = wendle_ui::typeset;
namespace dia = wendle_ui::diagrams;
namespace sfnt = wendle_test::sfnt;

// Each role gets its own colour, so a byte-exact comparison shows which one was written where. The
// text colour comes out as #123456 and the heading colour as #abcdef.
dia::DiagramColors colors()
{
    dia::DiagramColors c;
    c.text = { 0x12, 0x34, 0x56 };
    c.heading = { 0xab, 0xcd, 0xef };
    // The set-up expected in these tests has no line for this colour, so writing it out as #010203
    // would break the exact comparisons.
    c.math = { 1, 2, 3 };
    return c;
}

/// A "name" table naming `family` (id 1) and, when given, a typographic
/// family (id 16), in Windows UTF-16 English.
sfnt::Bytes name_table(std::string const& family, std::string const& typographic = {})
{
    std::vector<std::pair<std::uint16_t, std::string>> names { { 1, family } };
    if (!typographic.empty())
        names.emplace_back(16, typographic);
    // Text bytes are gathered apart from the records, because the table puts all its records
    // before the first string.
    sfnt::Bytes strings;
    sfnt::Bytes out;
    sfnt::put16(out, 0);
    sfnt::put16(out, static_cast<std::uint32_t>(names.size()));
    // Offset of the string storage: a 6-byte header, then 12 bytes for each record. One name puts
    // it at 18, two names at 30.
    sfnt::put16(out, static_cast<std::uint32_t>(6 + 12 * names.size()));
    for (auto const& [id, text] : names) {
        sfnt::put16(out, 3);
        sfnt::put16(out, 1);
        sfnt::put16(out, 0x409);
        sfnt::put16(out, id);
        // The length is in bytes, two for each UTF-16 unit, so "Coll" is written as 8.
        sfnt::put16(out, static_cast<std::uint32_t>(text.size() * 2));
        // The offset counts from the start of the string storage and must be taken before this
        // text is appended. For "Coll Bold" with "Coll", the first name is at 0 and the second at
        // 18, after nine units of two bytes.
        sfnt::put16(out, static_cast<std::uint32_t>(strings.size()));
        // Each char becomes one UTF-16 unit, which is right for ASCII names only. The cast to
        // unsigned char keeps a negative char from being widened with its sign.
        for (char ch : text)
            sfnt::put16(strings, static_cast<unsigned char>(ch));
    }
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

std::map<std::string, sfnt::Bytes> face(std::string const& family, std::string const& typographic = {})
{
    // A face here has a "name" table and nothing else, which is enough for the family to be read
    // but not for anything to be drawn with it.
    return { { "name", name_table(family, typographic) } };
}

wendle_ui::fonts::Bytes bytes(sfnt::Bytes data)
{
    return gui::fonts::FontBytes::owned(std::move(data));
}

// Folds each face to "family#index", so that comparing one vector checks the names, the indices
// within each file and the order together.
std::vector<std::string> families(std::vector<ts::Face> const& faces)
{
    std::vector<std::string> out;
    for (ts::Face const& f : faces)
        out.push_back(f.family + "#" + std::to_string(f.index));
    return out;
}

TEST(Typst, DrawsItsOneLanguageAndFillsTheWidth)
{
    ts::Typst const typst;
    for (char const* lang : { "typst", "Typst", "TYPST" })
        EXPECT_TRUE(typst.draws(lang)) << lang;
    // The name has to match whole apart from its case: a longer name, a prefix, an empty one and
    // one with a leading space are all refused.
    for (char const* lang : { "typst2", "typ", "", " typst" })
        EXPECT_FALSE(typst.draws(lang)) << lang;
    EXPECT_EQ(typst.id(), "typst");
    EXPECT_TRUE(typst.fills_width());
    // Compared with the counter itself rather than a number, since replacing the fonts in another
    // test raises it.
    EXPECT_EQ(typst.revision(), ts::FONTS_CHANGED.load());
}

TEST(TypstSetup, IsByteExactForEachWidthAndFamily)
{
    // The lines after the page rule when no fonts are picked. The text rule has to stay first,
    // because the case with named fonts cuts this string at its first line break and puts its own
    // text rule there.
    std::string const rest = "#set text(size: 12pt, fill: rgb(\"#123456\"))\n"
                             "#show heading: set text(fill: rgb(\"#abcdef\"))\n"
                             "#show math.equation: set text(font: \"New Computer Modern Math\")\n";
    auto page = [](char const* width) {
        return std::string("#set page(width: ") + width + "pt, height: auto, margin: (x: 2pt, y: 4pt), fill: none)\n";
    };
    ts::Shared plain;
    // No width and a NaN width both give 540pt. Other widths are multiplied by 0.75: 550 becomes
    // 412.5, with its fraction kept, and 2e7 becomes 15000000, written out in full.
    EXPECT_EQ(ts::setup(plain, std::nullopt, colors()), page("540") + rest);
    EXPECT_EQ(ts::setup(plain, 600.0f, colors()), page("450") + rest);
    EXPECT_EQ(ts::setup(plain, 550.0f, colors()), page("412.5") + rest);
    EXPECT_EQ(ts::setup(plain, 720.0f, colors()), page("540") + rest) << "the export's width";
    EXPECT_EQ(ts::setup(plain, 2e7f, colors()), page("15000000") + rest) << "never an exponent";
    EXPECT_EQ(ts::setup(plain, std::nanf(""), colors()), page("540") + rest);

    ts::Shared named;
    // Quotes and backslashes are dropped from a family name, since either could end or alter the
    // Typst string it is put in. What is left here is Fancy Quoted Sans, and Mono for the code
    // font.
    named.text_family = "Fancy \"Quoted\" \\Sans";
    named.code_family = "Mono\\\"";
    // A text family changes the text rule in place, while a code family adds a line at the end.
    // The set-up therefore grows from four lines to five only for a code font, which matters when
    // error lines are counted.
    EXPECT_EQ(ts::setup(named, std::nullopt, colors()),
        page("540") + "#set text(font: \"Fancy Quoted Sans\", size: 12pt, fill: rgb(\"#123456\"))\n"
            + rest.substr(rest.find('\n') + 1) + "#show raw: set text(font: \"Mono\")\n");
}

TEST(TypstShared, TakesEveryReadableFaceAndTheFirstFamilies)
{
    // The first face has only a plain family, so that name is used. The second has both and goes
    // by the typographic one, "Coll".
    auto const collection = bytes(sfnt::collection_of({ face("Coll Regular"), face("Coll Bold", "Coll") }));
    // A collection header that claims three faces in a file of 20 bytes. Its first offset, 24, is
    // already past the end, the second is far beyond it, and there is no room for a third.
    auto const broken = bytes({ 't', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 24, 0xff, 0xff, 0xff, 0xff });
    auto const garbage = bytes({ 'n', 'o', 'p', 'e', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    auto const single = bytes(sfnt::font_of(face("Single", "Single Typo")));
    auto const code = bytes(sfnt::font_of(face("Codey")));

    EXPECT_EQ(families(ts::faces_of(collection)), (std::vector<std::string> { "Coll Regular#0", "Coll#1" }))
        << "a collection's count is read from byte 8; the typographic family wins";
    EXPECT_TRUE(ts::faces_of(garbage).empty());
    EXPECT_TRUE(ts::faces_of(broken).empty()) << "faces past the file's end are skipped";

    wendle_ui::fonts::TextFonts fonts;
    // The unreadable file is put first on purpose: the later files still supply faces, but neither
    // may supply the text family in its place.
    fonts.text = { garbage, collection, single };
    fonts.code = code;
    std::shared_ptr<ts::Shared const> const shared = ts::Shared::of(fonts);
    EXPECT_EQ(shared->text_family, std::nullopt) << "from the first text file only: unreadable there";
    EXPECT_EQ(shared->code_family, "Codey");
    // Faces follow the order of the text files, with the code file last, and the index starts
    // again at 0 in each file.
    EXPECT_EQ(
        families(shared->fonts), (std::vector<std::string> { "Coll Regular#0", "Coll#1", "Single Typo#0", "Codey#0" }));
    EXPECT_EQ(shared->files, (std::vector<wendle_ui::fonts::Bytes> { collection, single, code }))
        << "the compiler loads only readable files";

    fonts.text = { single, collection };
    // Without a code file there is no code family, and the text font does not stand in for it.
    fonts.code = nullptr;
    std::shared_ptr<ts::Shared const> const other = ts::Shared::of(fonts);
    EXPECT_EQ(other->text_family, "Single Typo");
    EXPECT_EQ(other->code_family, std::nullopt);
    // Two sets built one after the other must differ in generation, whatever fonts they hold, or a
    // compiler made for the first could be taken as fit for the second.
    EXPECT_NE(other->generation, shared->generation);
}

TEST(TypstFailure, CountsLinesFromTheUsersFirst)
{
    ts::Shared plain;
    ts::Shared coded;
    coded.code_family = "Mono";
    std::string const four = ts::setup(plain, std::nullopt, colors());
    std::string const five = ts::setup(coded, std::nullopt, colors());
    struct Case {
        char const* name;
        std::vector<ts::Diagnostic> diagnostics;
        // A reference, so the two set-up strings must outlive the table of cases.
        std::string const& setup;
        std::string expected;
    };
    Case const cases[] = {
        { "no diagnostics", {}, four, "Can't typeset this" },
        { "the user's first line", { { "unclosed delimiter", 4 } }, four,
            "Can't typeset this: unclosed delimiter, on line 1" },
        { "first line after the code font", { { "unclosed delimiter", 5 } }, five,
            "Can't typeset this: unclosed delimiter, on line 1" },
        { "third line, only the first counts", { { "a", 6 }, { "b", 4 } }, four, "Can't typeset this: a, on line 3" },
        { "in the set-up", { { "bad font", 4 } }, five, "Can't typeset this: bad font" },
        { "no span", { { "file not found", std::nullopt } }, four, "Can't typeset this: file not found" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(ts::failure(c.diagnostics, c.setup), c.expected) << c.name;
}

// --- The real helper.

bool helper_installed()
{
    // Node must run and the compiler's package must be in the modules folder. The package is the
    // one for Linux on x64 with glibc, so a machine of another kind counts as not having the
    // helper.
    return std::system("node --version >/dev/null 2>&1") == 0
        && std::filesystem::exists(
            wendle_ui::helpers::modules_folder() + "/@myriaddreamin/typst-ts-node-compiler-linux-x64-gnu/package.json");
}

TEST(TypstHelper, TypesetsWithTheThemeAndFailsInTheUsersWords)
{
    if (!helper_installed())
        WENDLE_MISSING("node with the Typst compiler", "scripts/setup");
    if (!wendle_test::svg_tools_installed())
        WENDLE_MISSING("rsvg-convert and xmllint (librsvg2-bin, libxml2-utils)", "scripts/setup");
    ts::Typst const typst;
    dia::RenderArgs args;
    args.colors = colors();
    args.width = 400.0f;
    // One source with a heading, plain text, raw text and maths, so that the rules of the set-up
    // meet something they apply to.
    dia::Rendered const drawn = typst.render("= Heading\n- a list\n- _emphasis_ and `raw`\n\n$ sum_(i=1)^n i $", args);
    ASSERT_TRUE(drawn) << drawn.error();
    EXPECT_TRUE(wendle_test::sound_svg(*drawn));
    EXPECT_NE(drawn->find("#123456"), std::string::npos) << "text in the theme's colour";
    EXPECT_NE(drawn->find("#abcdef"), std::string::npos) << "headings in theirs";
    EXPECT_NE(drawn->find("width=\"300pt\""), std::string::npos) << "400 points wide is 300 pt";

    struct Case {
        char const* source;
        std::string starts;
        // An empty ending matches any message, so cases that leave it empty check only how the
        // message starts.
        std::string ends;
    };
    Case const cases[] = {
        { "#let x = (", "Can't typeset this: ", ", on line 1" },
        { "fine\n\n#nope", "Can't typeset this: unknown variable: nope", ", on line 3" },
        { "#image(\"x.png\")", "Can't typeset this: file not found", "" },
        { "#import \"a.typ\"", "Can't typeset this: file not found", "" },
        { "#read(\"/etc/passwd\")", "Can't typeset this: file not found", "" },
        // A world with no date, no network and no packages: the compiler's
        // own errors, however the block reaches for them.
        { "ok\n#datetime.today().display()", "Can't typeset this: unable to get the current date", ", on line 2" },
        { "#datetime.today(offset: 3)", "Can't typeset this: unable to get the current date", ", on line 1" },
        { "#let d = datetime\n#d.today()", "Can't typeset this: unable to get the current date", ", on line 2" },
        { "ok\n#import \"@preview/example:0.1.0\": add", "Can't typeset this: failed to download package",
            ", on line 2" },
        { "#import \"@pre\" + \"view/example:0.1.0\"", "Can't typeset this: failed to download package", "" },
        { "#import \"@local/mine:0.1.0\"", "Can't typeset this: package not found", ", on line 1" },
    };
    for (Case const& c : cases) {
        dia::Rendered const failed = typst.render(c.source, args);
        // Must stop the test here, because reading the error of a block that did draw is not
        // allowed.
        ASSERT_FALSE(failed) << c.source;
        EXPECT_TRUE(failed.error().starts_with(c.starts)) << c.source << ": " << failed.error();
        EXPECT_TRUE(failed.error().ends_with(c.ends)) << c.source << ": " << failed.error();
        EXPECT_EQ(failed.error().find("/tmp"), std::string::npos) << "no path of this machine: " << failed.error();
        EXPECT_EQ(failed.error().find("wendle-typst"), std::string::npos) << failed.error();
    }
    // Blank source gets its own message, without the "Can't typeset this" that starts the
    // compiler's failures.
    EXPECT_EQ(typst.render(" \n\t", args), dia::Rendered(tl::unexpected(std::string("Nothing to typeset yet"))));
    dia::Rendered const dated = typst.render("#datetime(year: 2020, month: 1, day: 2).display()", args);
    EXPECT_TRUE(dated) << "a date the block names itself still draws: " << dated.error();
}

TEST(TypstHelper, NewFontsTypesetAgainWhileARunningCompilationKeepsItsOwn)
{
    if (!helper_installed())
        WENDLE_MISSING("node with the Typst compiler", "scripts/setup");
    std::filesystem::path const mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!std::filesystem::exists(mono))
        WENDLE_MISSING("DejaVu Sans Mono (fonts-dejavu-core)", "scripts/setup");
    // Holding the old set keeps its address in use, so the later pointer comparison can't be
    // fooled by a new set allocated in the same place.
    std::shared_ptr<ts::Shared const> const before = ts::shared();
    std::uint64_t const changed = ts::FONTS_CHANGED.load();
    dia::DiagramColors const c = colors();
    dia::RenderArgs args;
    args.colors = c;
    // The later key is made from the same arguments apart from the revision, so a difference
    // between the two can come only from the font change.
    std::uint64_t const old_key = dia::key("typst", ts::Typst().revision(), "`x`", c, 1, 1, 500.0f, true);

    // A compilation on the worker's thread while the fonts are replaced on
    // this one: it finishes with whichever set it took.
    dia::Rendered running;
    // The 160,000 empty rounds give the font change time to land during the compilation. The
    // result is written on this thread and must not be read before the join.
    std::thread worker(
        [&] { running = ts::Typst().render("#for i in range(400) { for j in range(400) { } }\nDone", args); });
    wendle_ui::fonts::TextFonts fonts;
    fonts.code = bytes(sfnt::read_file(mono));
    ts::use_fonts(fonts);
    worker.join();
    EXPECT_TRUE(running) << running.error();
    EXPECT_EQ(ts::FONTS_CHANGED.load(), changed + 1);
    EXPECT_NE(dia::key("typst", ts::Typst().revision(), "`x`", c, 1, 1, 500.0f, true), old_key)
        << "every Typst block gets a new key";
    std::shared_ptr<ts::Shared const> const after = ts::shared();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->code_family, "DejaVu Sans Mono");

    // The helper's compiler is made anew for the new generation, and a
    // block in the picked code font typesets with it.
    dia::Rendered const drawn = ts::Typst().render("`code` in the picked font", args);
    ASSERT_TRUE(drawn) << drawn.error();
    dia::Rendered const failed = ts::Typst().render("#let x = (", args);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().ends_with(", on line 1")) << "with the code-font line too: " << failed.error();
}

TEST(TypstHelper, ACompilationThatNeverEndsIsKilledAndTheHelperStartsAgain)
{
    if (!helper_installed())
        WENDLE_MISSING("node with the Typst compiler", "scripts/setup");
    ts::Typst const typst;
    dia::RenderArgs args;
    // Drawing once first starts the helper, so there is a pid to read and its start-up doesn't
    // count against the short limit set below.
    ASSERT_TRUE(typst.render("warm", args)) << "started and answering";
    int const first = ts::helper_pid();
    ASSERT_GT(first, 0);
    // Shortened so that the endless block, 40 thousand million rounds, is given up after 1.5
    // seconds.
    ts::set_helper_timeout(std::chrono::milliseconds(1500));
    dia::Rendered const hung
        = typst.render("#for i in range(200000) { for j in range(200000) { let k = i * j } }", args);
    // The limit is shared by all renders, so it is raised again before the next block, which has
    // to start a new helper within it.
    ts::set_helper_timeout(std::chrono::milliseconds(10000));
    EXPECT_EQ(hung, dia::Rendered(tl::unexpected(std::string("Can't typeset this"))));
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for still counts as existing, so this also needs the helper to have been
    // reaped.
    EXPECT_NE(::kill(first, 0), 0) << "killed by its pid";
    dia::Rendered const next = typst.render("= Back", args);
    EXPECT_TRUE(next) << "a fresh helper typesets the next block";
    EXPECT_NE(ts::helper_pid(), first);
}

} // namespace typeset_tests
