// Formulas: the renderers' languages, the failure wording, the size cache with
// a counting layout, and the real MathJax helper.

#include "wendle_ui/math.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/skips.hpp"
#include "wendle_ui/helpers/tools.hpp"

namespace ui_math_tests {

namespace math = wendle_ui::math;
using namespace std::chrono_literals;

TEST(MathRenderer, LanguagesOfTheTwoRenderers)
{
    // The flag picks the style: false makes the display renderer, true the inline one. No language
    // in the table below is drawn by both.
    math::MathRenderer const display(false);
    math::MathRenderer const inline_(true);
    EXPECT_EQ(display.id(), "math");
    EXPECT_EQ(inline_.id(), "math-inline");
    struct Case {
        char const* lang;
        bool display;
        bool inline_;
    };
    // The display renderer ignores case and the inline one doesn't, so "MATH" is drawn but
    // "Math-Inline" is drawn by neither. Both compare the whole word: "maths" is not taken for its
    // first four letters.
    Case const cases[] = {
        { "math", true, false },
        { "MATH", true, false },
        { "Math", true, false },
        { "math-inline", false, true },
        { "Math-Inline", false, false },
        { "maths", false, false },
        { "", false, false },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(display.draws(c.lang), c.display) << c.lang;
        EXPECT_EQ(inline_.draws(c.lang), c.inline_) << c.lang;
    }
    EXPECT_FALSE(display.fills_width());
    EXPECT_EQ(display.revision(), 0u);
}

// Leading backslashes of a name are optional, and however many there are become one. A name with a
// digit or a hyphen, or with nothing left after the backslashes, drops only its own pair; the
// pairs around it still stand.
TEST(MathMacros, PairsBecomeOneDefinitionALineAndWhatCantBeDefinedIsLeftOut)
{
    struct Case {
        std::vector<math::Macro> pairs;
        std::string preamble;
    };
    // The highest # digit in the body sets the parameter list, because TeX wants parameters
    // numbered in sequence: "#1+#3" declares three though it uses two. One digit is read after the
    // #, so "#10" is parameter 1 followed by a 0.
    Case const cases[] = {
        { { { "\\R", "\\mathbb{R}" } }, "\\def\\R{\\mathbb{R}}" },
        { { { "abs", "\\left|#1\\right|" } }, "\\def\\abs#1{\\left|#1\\right|}" },
        { { { "f", "#1+#3" } }, "\\def\\f#1#2#3{#1+#3}" },
        { { { "g", "#10" } }, "\\def\\g#1{#10}" },
        { { { "\\\\\\R", "x" } }, "\\def\\R{x}" },
        // U+00A0 and U+3000 around the name and the body go too.
        { { { "\xc2\xa0N\xe3\x80\x80", " \\mathbb{N}\n" } }, "\\def\\N{\\mathbb{N}}" },
        { { { "R2", "x" }, { "a-b", "x" }, { "\\", "x" }, { "", "x" } }, "" },
        // A body whose braces don't pair up would swallow every formula.
        { { { "open", "\\frac{1" }, { "shut", "x}" }, { "crossed", "}{" }, { "ok", "\\{x\\}" } },
            "\\def\\ok{\\{x\\}}" },
        // Both of one name stand, in the order given.
        { { { "A", "1" }, { "B", "2" }, { "A", "3" } }, "\\def\\A{1}\n\\def\\B{2}\n\\def\\A{3}" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(math::macros(c.pairs), c.preamble) << c.pairs.front().first;
    // A backslash takes the next character with it, reading from the left. Here the escaped brace
    // is skipped, {a} pairs up and the last two backslashes are one escaped backslash. In the next
    // check the two backslashes use each other up, so the brace after them counts and stays open.
    EXPECT_TRUE(math::balanced_braces("\\left\\{ {a} \\right\\\\"));
    EXPECT_FALSE(math::balanced_braces("\\\\{"));
}

TEST(MathLayout, FailureTextDropsTheHeadAndUpperCasesTheFirstLetter)
{
    struct Case {
        char const* message;
        char const* text;
    };
    // The head ends at the first colon and space, so later colons survive: "kind: a: b" becomes
    // "A: b". Upper-casing works on characters rather than bytes, since é takes two bytes and ß
    // grows to SS. With no head, or only spaces after it, the fixed sentence stands in, so a
    // failure always has some text.
    Case const cases[] = {
        { "TeX error at 3: Undefined control sequence \\foo", "Undefined control sequence \\foo" },
        { "TeX error at 0:   missing open brace for subscript  ", "Missing open brace for subscript" },
        { "kind: a: b", "A: b" },
        { "x: ßig", "SSig" },
        { "x: éa", "Éa" },
        { "TeX error at 0: ", "This formula can't be drawn" },
        { "TeX error at 0:    ", "This formula can't be drawn" },
        { "no head at all", "This formula can't be drawn" },
        { "", "This formula can't be drawn" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(math::failure_text(c.message), c.text) << c.message;
}

TEST(FormulaSizes, KeyedByTextAndStyleAndEmptiedWhenFull)
{
    // PYTHONHASHSEED=0 python3: hash(b"x^2\xff\x00"), hash(b"\\frac{a}{b}\xff\x01").
    EXPECT_EQ(math::Measures::key("x^2", false), 0x1e8e11888db9251cull);
    // The last byte hashed is the style, 0 inline and 1 display, so one formula has two keys. The
    // 0xff before it can't occur in UTF-8 text, which keeps the formula's end apart from the
    // style.
    EXPECT_EQ(math::Measures::key("\\frac{a}{b}", true), 0xeea4c14673c72497ull);

    int calls = 0;
    // Stands in for the real layout with sizes that give away their input: the width is the
    // formula's length and the height tells the style. "x^2" inline comes out as 3 by 0.5, so an
    // answer kept under the wrong key would show.
    math::Measures measures([&](std::string_view formula, bool display) -> tl::expected<math::Laid, std::string> {
        ++calls;
        if (formula == "\\bad")
            return tl::unexpected(std::string("Undefined control sequence \\bad"));
        return math::Laid { { static_cast<float>(formula.size()), display ? 1.0f : 0.5f, 0.25f }, {} };
    });
    EXPECT_EQ(measures.get("x^2", false), math::Measure(math::Metrics { 3.0f, 0.5f, 0.25f }));
    EXPECT_EQ(measures.get("x^2", true), math::Measure(math::Metrics { 3.0f, 1.0f, 0.25f }));
    EXPECT_EQ(measures.get("x^2", false), math::Measure(math::Metrics { 3.0f, 0.5f, 0.25f }));
    // Three lookups, two layouts: the styles are laid out separately, and the third lookup repeats
    // the first.
    EXPECT_EQ(calls, 2) << "a hit lays nothing out";
    math::Measure const bad = measures.get("\\bad", false);
    // A failure is held behind a shared pointer, hence the two steps to its text. std::get throws
    // if the lookup gave metrics instead, which fails the test.
    EXPECT_EQ(*std::get<std::shared_ptr<std::string const>>(bad), "Undefined control sequence \\bad");
    (void)measures.get("\\bad", false);
    EXPECT_EQ(calls, 3) << "failures are kept too";

    // Three entries are in already: "x^2" in both styles and the failure. Naming each filler after
    // the current size makes it new, from "f3" up to "f4095", so every round adds one entry and
    // the loop ends exactly at capacity.
    while (measures.size() < math::Measures::CAPACITY)
        (void)measures.get("f" + std::to_string(measures.size()), false);
    int const before = calls;
    (void)measures.get("one more", false);
    EXPECT_EQ(measures.size(), 1u) << "the map empties before it grows past 4096";
    (void)measures.get("x^2", false);
    // One layout is for "one more", which emptied the map, and one for "x^2", which was a hit
    // before that and now has to be laid out again.
    EXPECT_EQ(calls, before + 2) << "what was kept is laid out anew";
}

// --- The real helper.

bool helper_installed()
{
    // The shell's exit status is 0 only if node was found and ran. The package is looked for as
    // well, because node alone can't typeset anything.
    return std::system("node --version >/dev/null 2>&1") == 0
        && std::filesystem::exists(wendle_ui::helpers::modules_folder() + "/mathjax-full/package.json");
}

std::optional<double> number_attribute(std::string const& svg, char const* name)
{
    std::smatch m;
    // The leading space keeps "width" from matching inside "stroke-width". The closing quote must
    // follow the digits directly, so a value with a unit such as "3ex" is passed over. The first
    // match in the text wins.
    if (!std::regex_search(svg, m, std::regex(std::string(" ") + name + "=\"([-0-9.]+)\"")))
        return std::nullopt;
    return std::stod(m[1].str());
}

// The steps build on each other. The first render gets the helper running, so its process id can
// be read later; the kill and the time-out come last because they take that process away from
// whatever follows.
TEST(MathHelper, TypesetsFailsRecoversAndStaysInItsFolder)
{
    if (!helper_installed())
        WENDLE_MISSING("node with mathjax-full", "scripts/setup");
    math::MathRenderer const inline_(true);
    wendle_ui::diagrams::RenderArgs args;
    args.colors.math = { 0x12, 0x34, 0x56 };
    wendle_ui::diagrams::Rendered const euler = inline_.render("e^{i\\pi}+1=0", args);
    ASSERT_TRUE(euler) << euler.error();
    std::string const& svg = *euler;
    EXPECT_EQ(svg.find("<text"), std::string::npos) << "glyphs are paths";
    EXPECT_EQ(svg.find("font-family"), std::string::npos);
    EXPECT_NE(svg.find("#123456"), std::string::npos) << "drawn in the math colour";
    // currentColor would leave the choice to a surrounding document, and the picture is rasterised
    // on its own, so the colour has to be written out.
    EXPECT_EQ(svg.find("currentColor"), std::string::npos);
    EXPECT_FALSE(math::IN_MATH);

    // The worker rasterises it to ink of that colour.
    wendle_ui::diagrams::Job job;
    job.source = "e^{i\\pi}+1=0";
    job.renderer = std::make_shared<math::MathRenderer>(true);
    job.colors = args.colors;
    job.scale = 1.0f;
    job.pixels_per_point = 2.0f;
    wendle_ui::diagrams::Rasterizer rasterizer;
    wendle_ui::diagrams::JobResult const drawn = rasterizer.run(job);
    // Null when the job ended in something other than a picture, which is why the pointer is
    // asserted before the frames are read.
    auto const* picture = std::get_if<wendle_ui::diagrams::Picture>(&drawn);
    ASSERT_NE(picture, nullptr);
    std::size_t ink = 0;
    // Only fully opaque pixels of the exact colour count. Smoothed glyph edges are partly
    // transparent and are left out, so the bar below is low: one pixel in fifty.
    for (gui::Color32 const& p : picture->frames[0].pixels)
        ink += p.a == 255 && p.r == 0x12 && p.g == 0x34 && p.b == 0x56;
    EXPECT_GT(ink, picture->frames[0].pixels.size() / 50) << "glyphs drawn in the math colour";

    // Lays out the same formula in the same inline style as the SVG above, so that its metrics can
    // be held against the written attributes.
    tl::expected<math::Laid, std::string> const laid
        = math::layout("e^{i\\pi}+1=0", false, { 0, 0, 0, 1 }, math::Output::MetricsOnly);
    ASSERT_TRUE(laid);
    EXPECT_GT(laid->metrics.width, 3.0f);
    EXPECT_GT(laid->metrics.height, 0.5f);
    EXPECT_GE(laid->metrics.depth, 0.0f);
    // 16 units an em and a padding of 1 on each side.
    EXPECT_NEAR(*number_attribute(svg, "width"), laid->metrics.width * 16 + 2, 0.01);
    // Metrics are in ems, and the attribute spans both sides of the baseline. A height of 1 and a
    // depth of 0.25 would give 1.25 * 16 + 2 = 22.
    EXPECT_NEAR(*number_attribute(svg, "height"), (laid->metrics.height + laid->metrics.depth) * 16 + 2, 0.01);
    // The outline is set inside the glyphs' coordinates, where 1000 make an em of 16 units: 1.5 *
    // 1000 / 16 = 93.75.
    EXPECT_NEAR(*number_attribute(svg, "stroke-width"), 1.5 * 1000 / 16, 0.01) << "1.5 units in the em-thousandths";

    math::MathRenderer const display(false);
    EXPECT_EQ(display.render("\\undefinedthing x", args),
        wendle_ui::diagrams::Rendered(tl::unexpected(std::string("Undefined control sequence \\undefinedthing"))));
    // One command would load an extension and the other would link to a file. Both must be unknown
    // to the helper, failing like any misspelt command.
    for (char const* outside : { "\\require{physics} x", "\\href{file:///etc/passwd}{x}" }) {
        wendle_ui::diagrams::Rendered const r = display.render(outside, args);
        ASSERT_FALSE(r) << outside << " drew " << *r;
        EXPECT_NE(r.error().find("Undefined control sequence"), std::string::npos) << r.error();
    }
    EXPECT_TRUE(display.render(math::source("\\def\\R{\\mathbb{R}}", "x \\in \\R"), args))
        << "macros reach the formula";

    // Node runs with its permission model, reading only the two folders.
    int const pid = math::helper_pid();
    ASSERT_GT(pid, 0);
    // Linux lists a process's arguments here with a zero byte between them. The stream iterators
    // copy those bytes too, and find on a std::string searches past them.
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string const args_text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    EXPECT_NE(args_text.find("--experimental-permission"), std::string::npos);
    // Under the permission model, starting child processes or workers is refused unless these
    // flags are given, so their absence is what is checked.
    EXPECT_EQ(args_text.find("--allow-child-process"), std::string::npos);
    EXPECT_EQ(args_text.find("--allow-worker"), std::string::npos);

    // Killed, or hanging past its time-out: that formula fails, the next typesets.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    tl::expected<math::Laid, std::string> const after_kill
        = math::layout("x", false, { 0, 0, 0, 1 }, math::Output::Svg);
    // Either result is accepted: the call may still meet the killed process and fail, or already
    // be served by a new one. The formula after it has no such leeway.
    if (!after_kill) {
        EXPECT_EQ(after_kill.error(), math::CANNOT);
    }
    EXPECT_TRUE(math::layout("y^2", false, { 0, 0, 0, 1 }, math::Output::Svg));
    // With no time allowed at all, even a one-letter formula counts as hanging, so the time-out
    // path runs without a slow formula.
    math::set_helper_timeout(0ms);
    tl::expected<math::Laid, std::string> const hung = math::layout("z", true, { 0, 0, 0, 1 }, math::Output::Svg);
    ASSERT_FALSE(hung);
    EXPECT_EQ(hung.error(), math::CANNOT);
    // The normal limit has to be back before the helper is used again, or the formulas that follow
    // would time out as well.
    math::set_helper_timeout(2000ms);
    math::start_helper();
    EXPECT_TRUE(math::layout("z", true, { 0, 0, 0, 1 }, math::Output::Svg));
}

TEST(MathHelper, MacrosThatNeverEndFailAtTheirBoundsAndAFormulaCantLiftThem)
{
    if (!helper_installed())
        WENDLE_MISSING("node with mathjax-full", "scripts/setup");
    math::MathRenderer const display(false);
    wendle_ui::diagrams::RenderArgs const args;
    // Each expansion of the growing macro leaves 500 more characters behind, so the text outgrows
    // the buffer before the substitution count runs out. That separates the two bounds.
    std::string const long_tail(500, 'y');
    struct Case {
        char const* name;
        std::string macros;
        std::string formula;
        std::string failure;
    };
    // The doubling chain has no recursion, yet it needs 1 + 2 + 4 and so on up to 1024, or 2047
    // substitutions, to finish. Its failure shows that the count covers the formula as a whole and
    // not the depth of one macro.
    Case const cases[] = {
        { "calls itself", "\\def\\RR{\\RR}", "x \\in \\RR",
            "MathJax maximum macro substitution count exceeded; is here a recursive macro call?" },
        { "doubles at each step",
            "\\def\\a{\\b\\b}\n\\def\\b{\\c\\c}\n\\def\\c{\\d\\d}\n\\def\\d{\\e\\e}\n\\def\\e{\\f\\f}\n\\def\\f{\\g\\g}"
            "\n"
            "\\def\\g{\\h\\h}\n\\def\\h{\\i\\i}\n\\def\\i{\\j\\j}\n\\def\\j{\\k\\k}\n\\def\\k{x}",
            "\\a", "MathJax maximum macro substitution count exceeded; is here a recursive macro call?" },
        { "grows at each step", "\\def\\RR{\\RR " + long_tail + "}", "\\RR",
            "MathJax internal buffer size exceeded; is there a recursive macro call?" },
        { "lifts the bound", "", "\\setOptions[tex]{maxMacros=100000000} x",
            "Undefined control sequence \\setOptions" },
    };
    for (Case const& c : cases) {
        wendle_ui::diagrams::Rendered const r = display.render(math::source(c.macros, c.formula), args);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.failure) << c.name;
    }
    // Uses the name that ran away above, now with a harmless body: the earlier definitions must be
    // gone and the helper still answering.
    EXPECT_TRUE(display.render(math::source("\\def\\RR{\\mathbb{R}}", "x \\in \\RR"), args)) << "the helper goes on";
}

// One helper draws the formulas of every note: what one formula defines or
// labels is unknown to the next, so a note's macros never reach another's
// formulas and one label in two notes is no error.
TEST(MathHelper, WhatAFormulaDefinesOrLabelsIsItsOwn)
{
    if (!helper_installed())
        WENDLE_MISSING("node with mathjax-full", "scripts/setup");
    math::MathRenderer const display(false);
    wendle_ui::diagrams::RenderArgs const args;
    struct Case {
        char const* first;
        char const* next;
        char const* failure; // of the next; none: it is drawn
    };
    // Each first formula defines something and uses it at once; the next one only uses it. The
    // label row is turned round: there a leftover would be the error, as a duplicate label, so the
    // next formula must be drawn.
    Case const cases[] = {
        { "\\def\\RR{\\mathbb{R}} x \\in \\RR", "x \\in \\RR", "Undefined control sequence \\RR" },
        { "\\newcommand{\\sq}[1]{#1^2} \\sq{x}", "\\sq{x}", "Undefined control sequence \\sq" },
        { "\\let\\foo\\alpha \\foo", "\\foo", "Undefined control sequence \\foo" },
        { "\\newenvironment{pair}{(}{)} \\begin{pair}x\\end{pair}", "\\begin{pair}x\\end{pair}",
            "Unknown environment 'pair'" },
        { "\\DeclareMathOperator{\\sgn}{sgn} \\sgn x", "\\sgn x", "Undefined control sequence \\sgn" },
        { "\\DeclarePairedDelimiter\\abs{\\lvert}{\\rvert} \\abs{x}", "\\abs{x}", "Undefined control sequence \\abs" },
        { "x \\label{eq}", "y \\label{eq}", nullptr },
    };
    for (Case const& c : cases) {
        // The first formula has to succeed. Otherwise the next could fail just because the
        // definition never worked, which would say nothing about what is carried over.
        ASSERT_TRUE(display.render(c.first, args)) << c.first;
        wendle_ui::diagrams::Rendered const next = display.render(c.next, args);
        if (!c.failure) {
            // The error is read only when the check fails, that is, when there is one; gtest skips
            // the streamed message otherwise.
            EXPECT_TRUE(next) << c.next << ": " << next.error();
            continue;
        }
        ASSERT_FALSE(next) << c.next << " after " << c.first;
        EXPECT_EQ(next.error(), c.failure) << c.next;
    }
}

TEST(MathHelper, ACorpusOfFormulasSizesFromTheViewBox)
{
    if (!helper_installed())
        WENDLE_MISSING("node with mathjax-full", "scripts/setup");
    char const* const corpus[] = {
        "\\frac{a}{b}",
        "\\frac{1}{1+\\frac{1}{x}}",
        "\\dfrac{n!}{k!(n-k)!}",
        "\\tfrac12",
        "\\sqrt{2}",
        "\\sqrt[3]{x+1}",
        "\\sqrt{\\sqrt{x}}",
        "x^2",
        "x_i^2",
        "e^{-x^2/2}",
        "a_{n+1}",
        "{}^{14}C",
        "\\sum_{k=1}^{n} k",
        "\\prod_{p} \\frac{1}{1-p^{-s}}",
        "\\int_0^\\infty e^{-x}\\,dx",
        "\\oint_C f",
        "\\lim_{x\\to 0} \\frac{\\sin x}{x}",
        "\\bigcup_{i} A_i",
        "\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
        "\\begin{bmatrix} 1 & 0 \\\\ 0 & 1 \\end{bmatrix}",
        "\\begin{vmatrix} a & b \\\\ c & d \\end{vmatrix}",
        "f(x) = \\begin{cases} 0 & x < 0 \\\\ 1 & x \\ge 0 \\end{cases}",
        "\\begin{aligned} a &= b + c \\\\ d &= e \\end{aligned}",
        "\\hat{x}",
        "\\vec{v}",
        "\\bar{z}",
        "\\tilde{n}",
        "\\dot{q} + \\ddot{q}",
        "\\overline{AB}",
        "\\underbrace{1+\\dots+1}_{n}",
        "\\mathbb{R}^n",
        "\\mathcal{L}",
        "\\mathfrak{g}",
        "\\mathrm{d}x",
        "\\mathbf{F} = m\\mathbf{a}",
        "\\boldsymbol{\\alpha}",
        "\\left( \\frac{a}{b} \\right)^2",
        "\\binom{n}{k}",
        "\\nabla \\cdot \\vec{E} = \\frac{\\rho}{\\varepsilon_0}",
        "e^{i\\pi}+1=0",
    };
    ASSERT_EQ(std::size(corpus), 40u);
    for (char const* formula : corpus) {
        // Both styles are measured, since TeX sets fractions, limits and big operators differently
        // in them.
        for (bool display : { false, true }) {
            tl::expected<math::Laid, std::string> const laid
                = math::layout(formula, display, { 0, 0, 0, 1 }, math::Output::Svg);
            ASSERT_TRUE(laid) << formula << ": " << laid.error();
            std::smatch m;
            ASSERT_TRUE(
                std::regex_search(laid->svg, m, std::regex("viewBox=\"([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\"")))
                << formula;
            // The written view box is MathJax's own grown by the padding,
            // 1/16 em (62.5 thousandths) a side.
            double const top = std::stod(m[2].str()) + 62.5;
            // The padding sits on both sides, so two lots of 62.5 come off each extent, while the
            // top edge above moves by one.
            double const width = std::stod(m[3].str()) - 125.0;
            double const tall = std::stod(m[4].str()) - 125.0;
            EXPECT_NEAR(laid->metrics.width, width / 1000.0, 1e-3) << formula;
            EXPECT_NEAR(laid->metrics.height, -top / 1000.0, 1e-3) << formula;
            // SVG's y runs downwards with the baseline at 0, so the top is negative. A written box
            // with top -812.5 and height 1125 gives top -750 and tall 1000: 0.75 em above the
            // baseline and 0.25 em below.
            EXPECT_NEAR(laid->metrics.depth, (tall + top) / 1000.0, 1e-3) << formula;
            EXPECT_GT(laid->metrics.width, 0.0f) << formula;
        }
    }
}

} // namespace ui_math_tests
