// Mermaid diagrams: the renderer's language and theme, what is kept of a
// helper's SVG, and the diagram helper with its browser (started on the
// first diagram, stopped when idle, killed and started again when it hangs).

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "support/eventually.hpp"
#include "support/skips.hpp"
#include "support/svg_tools.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/helpers/tools.hpp"
#include "wendle_ui/svg_motion.hpp"

namespace diagrams_mermaid_tests {

namespace dia = wendle_ui::diagrams;

// Gives each of the ten colours its own value, so that a colour used in the wrong place can be
// told from the right one. The dark and light sets share no value either.
dia::DiagramColors theme(bool dark)
{
    dia::DiagramColors c;
    c.dark = dark;
    std::uint8_t const base = dark ? 0x10 : 0x80;
    // The order decides the values. The raised colour has index 1, so it is #111242 in the dark
    // theme and #818242 in the light one.
    dia::Rgb* fields[] = { &c.bg, &c.raised, &c.heading, &c.text_faint, &c.text_muted, &c.text, &c.math, &c.code_bg,
        &c.tint, &c.accent };
    // The largest value is 0x80 + 18 = 0x92, so nothing overflows a byte.
    for (std::uint8_t i = 0; i < 10; ++i)
        *fields[i] = { static_cast<std::uint8_t>(base + i), static_cast<std::uint8_t>(base + 2 * i), 0x42 };
    return c;
}

// The language name is matched whole and in any mix of upper and lower case, so neither a longer
// name nor a shortened one is taken.
TEST(Mermaid, DrawsItsOneLanguageWithAFixedSize)
{
    dia::Mermaid const mermaid;
    for (char const* lang : { "mermaid", "Mermaid", "MerMaid", "MERMAID" })
        EXPECT_TRUE(mermaid.draws(lang)) << lang;
    for (char const* lang : { "mermaid2", "mmd", "", "mermai" })
        EXPECT_FALSE(mermaid.draws(lang)) << lang;
    EXPECT_EQ(mermaid.id(), "mermaid");
    EXPECT_FALSE(mermaid.fills_width());
    EXPECT_EQ(mermaid.revision(), 0u);
    // Each part becomes two lower-case hex digits: 18, 52 and 86 are 12, 34 and 56, and a zero is
    // written as 00.
    EXPECT_EQ(dia::hex({ 18, 52, 86 }), "#123456");
    EXPECT_EQ(dia::hex({ 255, 171, 0 }), "#ffab00");
}

// Compares pointers to members and not colour values, so the test checks which field a setting is
// tied to in any theme.
TEST(Mermaid, ThemeTakesEachBlockColourItsNumberOfTimes)
{
    struct Field {
        char const* name;
        dia::Rgb dia::DiagramColors::*color;
    };
    Field const fields[] = { { "bg", &dia::DiagramColors::bg }, { "raised", &dia::DiagramColors::raised },
        { "heading", &dia::DiagramColors::heading }, { "text_faint", &dia::DiagramColors::text_faint },
        { "text_muted", &dia::DiagramColors::text_muted }, { "text", &dia::DiagramColors::text },
        { "math", &dia::DiagramColors::math }, { "code_bg", &dia::DiagramColors::code_bg },
        { "tint", &dia::DiagramColors::tint }, { "accent", &dia::DiagramColors::accent } };
    // A field gets an entry only when a setting uses it, so one that is never used is missing from
    // the map instead of being counted as 0.
    std::map<std::string, int> counts;
    std::set<std::string> names;
    for (dia::ThemeSetting const& setting : dia::mermaid_settings()) {
        // insert reports false for a name already in the set, which catches a setting listed
        // twice.
        EXPECT_TRUE(names.insert(setting.name).second) << "set twice: " << setting.name;
        for (Field const& field : fields)
            if (field.color == setting.color)
                ++counts[field.name];
    }
    EXPECT_EQ(dia::mermaid_settings().size(), 28u);
    // These counts add up to 28, the size of the list, so every setting is tied to one of the
    // fields above.
    std::map<std::string, int> const expected { { "text_faint", 7 }, { "raised", 4 }, { "code_bg", 4 }, { "text", 4 },
        { "bg", 3 }, { "heading", 3 }, { "text_muted", 1 }, { "tint", 1 }, { "accent", 1 } };
    EXPECT_EQ(counts, expected) << "math is never used";
}

TEST(SafeSvg, KeepsTheDrawingAndDropsWhatRunsOrReachesOut)
{
    struct Case {
        char const* name;
        std::string in;
        std::string out;
    };
    // Most rows carry an xml:space attribute already, so the one that is otherwise added doesn't
    // blur what they test. In the percent row the width becomes 212.5, the third number of the
    // view box. ONCLICK is removed in spite of its capitals and the spaces round its equals sign.
    // Links to a place in the drawing and embedded data stay, while other addresses lose their
    // attribute but keep the element.
    Case const cases[] = {
        { "spaces kept", "<svg width=\"10\"><text>a  b</text></svg>",
            "<svg xml:space=\"preserve\" width=\"10\"><text>a  b</text></svg>" },
        { "already kept", "<svg xml:space=\"default\"/>", "<svg xml:space=\"default\"/>" },
        { "percent width from the view box", "<svg xml:space='p' width=\"100%\" viewBox=\"0 0 212.5 80\"/>",
            "<svg xml:space='p' width=\"212.5\" viewBox=\"0 0 212.5 80\"/>" },
        { "percent width, no view box", "<svg xml:space='p' width=\"100%\"/>", "<svg xml:space='p' width=\"100%\"/>" },
        { "script", "<svg xml:space='p'><g><script>alert(1)</script><rect/></g></svg>",
            "<svg xml:space='p'><g><rect/></g></svg>" },
        { "foreign object and what it holds",
            "<svg xml:space='p'><foreignObject><div xmlns='x'><script/>hi</div></foreignObject><circle/></svg>",
            "<svg xml:space='p'><circle/></svg>" },
        { "event attributes", "<svg xml:space='p' onload=\"x()\"><rect  ONCLICK = 'y()' fill='red'/></svg>",
            "<svg xml:space='p'><rect fill='red'/></svg>" },
        { "links out", "<svg xml:space='p'><image href='http://x/y.png'/><a xlink:href=\"javascript:z\">t</a></svg>",
            "<svg xml:space='p'><image/><a>t</a></svg>" },
        { "links inside and data",
            "<svg xml:space='p'><use href='#m'/><image xlink:href='data:image/png;base64,AA'/></svg>",
            "<svg xml:space='p'><use href='#m'/><image xlink:href='data:image/png;base64,AA'/></svg>" },
        { "a style sheet by address",
            "<?xml version=\"1.0\"?><?xml-stylesheet href=\"http://x/a.css\"?><svg xml:space='p'/>",
            "<?xml version=\"1.0\"?><svg xml:space='p'/>" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(dia::safe_svg(c.in), c.out) << c.name;
    // Input that isn't well-formed gives no result at all, not a partly cleaned one.
    EXPECT_EQ(dia::safe_svg("<svg><g></svg>"), std::nullopt) << "not well-formed";
    // A document type that declares an entity is refused as a whole, even though the drawing
    // itself is tiny.
    EXPECT_EQ(dia::safe_svg("<!DOCTYPE svg [<!ENTITY a 'b'>]><svg>&a;</svg>"), std::nullopt);
}

// --- The real helper and its browser.

bool helper_installed()
{
    std::string const modules = wendle_ui::helpers::modules_folder();
    // The shell returns 0 only when node can be run. The two files stand for the packages the
    // helper needs; they are looked up, not loaded.
    return std::system("node --version >/dev/null 2>&1") == 0
        && std::filesystem::exists(modules + "/mermaid/dist/mermaid.min.js")
        && std::filesystem::exists(modules + "/puppeteer-core/package.json");
}

bool browser_installed()
{
    // The fixed path is tried first, then the search path through the shell.
    return std::filesystem::exists("/usr/lib/chromium/chromium")
        || std::system("command -v chromium >/dev/null 2>&1") == 0;
}

/// Gone, or a zombie nobody reaped yet: either way no longer running.
bool ended(int pid)
{
    // Signal 0 delivers nothing and only tests whether the process can be signalled. Zero and
    // negative numbers are caught first, because kill would take them as whole groups of
    // processes.
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return true;
    // A zombie still answers kill, so its state has to be read from the process table.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program's name stands in brackets and may itself hold spaces or brackets, so the last
    // closing one is searched for. In "42 (a) b) Z 1" the state is the letter two places after it.
    std::size_t const close = line.rfind(')');
    // A process that vanished after the kill check leaves an empty line with no bracket, which
    // also counts as ended.
    return close == std::string::npos || (close + 2 < line.size() && line[close + 2] == 'Z');
}

/// Nothing that runs or reaches out survived the pass.
::testing::AssertionResult inert(std::string const& svg)
{
    // The drawing is parsed afresh and checked element by element, so the test doesn't depend on
    // how safe_svg searched the text.
    std::optional<wendle_ui::svg_motion::Document> const doc = wendle_ui::svg_motion::parse(svg);
    if (!doc)
        return ::testing::AssertionFailure() << "not well-formed";
    for (auto const& element : doc->elements) {
        std::string_view const name = element.local_name();
        if (name == "script" || name == "foreignObject")
            return ::testing::AssertionFailure() << "a " << name << " survived";
        for (auto const& attribute : element.attributes) {
            // Drops a prefix, so xlink:href is checked as href. Without a colon find gives npos,
            // and npos + 1 is 0, which keeps the whole name.
            std::string_view const local = std::string_view(attribute.name).substr(attribute.name.find(':') + 1);
            if (local.starts_with("on"))
                return ::testing::AssertionFailure() << "event attribute " << attribute.name;
            // Stricter than safe_svg, which lets embedded data through: in these drawings only
            // links to a place within the same drawing pass.
            if (local == "href" && !attribute.value.starts_with('#'))
                return ::testing::AssertionFailure() << "a link to " << attribute.value;
        }
    }
    return ::testing::AssertionSuccess();
}

// Belongs at the top of each test that draws, before any use of the helper. It names the first
// thing it finds missing, in the order helper, browser, SVG tools, along with the script that
// installs it.
#define WENDLE_NEEDS_MERMAID()                                                                                         \
    if (!helper_installed())                                                                                           \
        WENDLE_MISSING("node with mermaid and puppeteer-core", "scripts/setup");                                       \
    if (!browser_installed())                                                                                          \
        WENDLE_MISSING("chromium", "scripts/setup (scripts/packages.txt)");                                            \
    if (!wendle_test::svg_tools_installed())                                                                           \
    WENDLE_MISSING("rsvg-convert and xmllint (librsvg2-bin, libxml2-utils)", "scripts/setup")

// Seconds on the injected clock. It lives outside the test because a failed ASSERT returns early
// and leaves the clock function installed, still reading this value.
double fake_now = 1000.0;

// The order of steps matters: the process ids must be 0 before anything is drawn, a blank block
// must leave them so, and only then does the first real diagram start the helper and its browser.
TEST(MermaidHelper, StartsOnTheFirstDiagramAndDrawsEveryKindInTheTheme)
{
    WENDLE_NEEDS_MERMAID();
    // A helper an earlier test of this process started is idle by now, on a
    // clock far ahead: this test starts its own.
    dia::mermaid_helper::set_clock([] { return 1e12; });
    dia::mermaid_helper::stop_when_idle();
    // The injected clock is removed before the first drawing, so the new helper's idle time isn't
    // measured from the far-off time above.
    dia::mermaid_helper::set_clock({});
    EXPECT_EQ(dia::mermaid_helper::pid(), 0) << "no helper before the first diagram";
    EXPECT_EQ(dia::mermaid_helper::browser_pid(), 0);
    dia::Mermaid const mermaid;
    dia::RenderArgs args;
    args.colors = theme(true);
    // Blank blocks never start it.
    EXPECT_EQ(mermaid.render("  \n", args), dia::Rendered(tl::unexpected(std::string(dia::NOT_A_DIAGRAM))));
    EXPECT_EQ(dia::mermaid_helper::pid(), 0);

    struct Case {
        char const* kind;
        char const* source;
    };
    // One small source for each kind of diagram. They all go through the same helper, one after
    // another.
    Case const kinds[] = {
        { "flowchart with a subgraph",
            "flowchart TD\n  A[Start] --> B{Choice}\n  subgraph Inner\n    B --> C[One]\n  end\n" },
        { "sequence with a loop and notes",
            "sequenceDiagram\n  Alice->>Bob: Hello\n  loop Every minute\n    Bob-->>Alice: Hi\n  end\n"
            "  Note right of Bob: thinks\n" },
        { "class", "classDiagram\n  Animal <|-- Duck\n  Animal : +int age\n  class Duck{\n    +swim()\n  }\n" },
        { "state", "stateDiagram-v2\n  [*] --> Still\n  Still --> Moving\n  Moving --> [*]\n" },
        { "gantt", "gantt\n  title Plan\n  dateFormat YYYY-MM-DD\n  section A\n  Task one :a1, 2024-01-01, 3d\n" },
        { "pie", "pie title Pets\n  \"Dogs\" : 386\n  \"Cats\" : 85\n" },
        { "entity relationship", "erDiagram\n  CUSTOMER ||--o{ ORDER : places\n" },
    };
    std::string const text = dia::hex(args.colors.text);
    for (Case const& c : kinds) {
        dia::Rendered const drawn = mermaid.render(c.source, args);
        // An ASSERT, because the lines below read the drawing, which doesn't exist after a
        // failure.
        ASSERT_TRUE(drawn) << c.kind << ": " << drawn.error();
        EXPECT_TRUE(wendle_test::sound_svg(*drawn)) << c.kind;
        EXPECT_TRUE(inert(*drawn)) << c.kind;
        // This and the next check look for two results of the clean-up in the finished drawing:
        // spaces are preserved and the width is no percentage.
        EXPECT_NE(drawn->find("xml:space=\"preserve\""), std::string::npos) << c.kind;
        EXPECT_EQ(drawn->find("width=\"100%\""), std::string::npos) << c.kind;
    }
    EXPECT_GT(dia::mermaid_helper::pid(), 0);
    EXPECT_FALSE(ended(dia::mermaid_helper::browser_pid())) << "the browser runs";

    // The same source is drawn in both themes, so a difference can only come from the colours.
    // This dark drawing is also what the later ones are compared with.
    dia::Rendered const dark = mermaid.render("flowchart LR\n  A --> B\n", args);
    args.colors = theme(false);
    dia::Rendered const light = mermaid.render("flowchart LR\n  A --> B\n", args);
    ASSERT_TRUE(dark && light);
    EXPECT_NE(*dark, *light);
    // The page's library is set up again only when the colours change:
    // back in the dark theme, the same block draws as it did.
    args.colors = theme(true);
    // The texts are compared whole, so drawing one source twice in the same colours must give the
    // same ids and numbers too, not just the same look.
    EXPECT_EQ(mermaid.render("flowchart LR\n  A --> B\n", args), dark);
    // A block's own settings are its own: the next block is drawn without them.
    dia::Rendered const own
        = mermaid.render("%%{init: {\"theme\": \"forest\", \"themeVariables\": {\"primaryColor\": \"#ff0000\"}}}%%\n"
                         "flowchart LR\n  A --> B\n",
            args);
    ASSERT_TRUE(own) << own.error();
    EXPECT_NE(*own, *dark);
    EXPECT_EQ(mermaid.render("flowchart LR\n  A --> B\n", args), dark);
    args.colors = theme(false);
    // Index 1 in the light set gives #818242. A theme that never reached the page would leave this
    // colour out of the drawing.
    EXPECT_NE(light->find(dia::hex(args.colors.raised)), std::string::npos) << "nodes in the theme's raised colour";
    EXPECT_NE(dark->find(dia::hex(theme(true).raised)), std::string::npos);
    // Everything but the colours is equal in the two calls, so the keys differ through the theme
    // alone.
    EXPECT_NE(dia::key("mermaid", 0, "a", theme(true), 1, 1, std::nullopt, false),
        dia::key("mermaid", 0, "a", theme(false), 1, 1, std::nullopt, false))
        << "switching light and dark draws again";
}

TEST(MermaidHelper, AnswersOneTextForWhatItCantDraw)
{
    WENDLE_NEEDS_MERMAID();
    dia::Mermaid const mermaid;
    dia::RenderArgs args;
    args.colors = theme(true);
    std::string const drawable = "flowchart TD\n  A --> B\n";
    // Drawn before any failure, as the reference for every drawing that follows a bad source.
    dia::Rendered const before = mermaid.render(drawable, args);
    ASSERT_TRUE(before) << before.error();
    // These cover an empty block, plain prose, an unknown kind, an arrow without a target and a
    // bracket left open.
    for (char const* source :
        { "", "hello world", "notADiagram\n  a --> b", "flowchart TD\n  A -->", "graph TD\n  A[" }) {
        // Every failure gives the same fixed text, whatever the reason was.
        EXPECT_EQ(mermaid.render(source, args), dia::Rendered(tl::unexpected(std::string(dia::NOT_A_DIAGRAM))))
            << source;
        // A source that failed leaves nothing behind in the page.
        EXPECT_EQ(mermaid.render(drawable, args), before) << "after " << source;
    }
    // The first line has 13 characters and each further one 10, so the loop stops at 1048583
    // bytes, 7 over the limit of 1048576. The source is otherwise correct, so it is the size that
    // gets it refused.
    std::string huge = "flowchart TD\n";
    while (huge.size() <= (1u << 20))
        huge += "  A --> B\n";
    EXPECT_EQ(mermaid.render(huge, args), dia::Rendered(tl::unexpected(std::string(dia::NOT_A_DIAGRAM))))
        << "over 1 MiB is never sent";
}

TEST(MermaidHelper, AHungPageOrAKilledBrowserIsReplacedAndIdleOnesStop)
{
    WENDLE_NEEDS_MERMAID();
    dia::Mermaid const mermaid;
    dia::RenderArgs args;
    args.colors = theme(false);
    std::string const diagram = "flowchart LR\n  A --> B\n";
    // Starts the helper, so that there are process ids to note before the stall.
    ASSERT_TRUE(mermaid.render(diagram, args));

    // A page that never finishes: killed by pid at the time-out, with its browser.
    int const helper = dia::mermaid_helper::pid();
    // Noted now, because after the stall these calls no longer answer for the processes that hung.
    int const stalled = dia::mermaid_helper::browser_pid();
    ASSERT_GT(stalled, 0);
    // Keeps the wait short; it has to be set before the stall, which lasts until the time-out.
    dia::mermaid_helper::set_timeout(std::chrono::milliseconds(1500));
    EXPECT_FALSE(dia::mermaid_helper::stall_for_testing());
    // Raised again before the next diagram, which has to start a new helper and browser and could
    // overrun the short limit.
    dia::mermaid_helper::set_timeout(std::chrono::milliseconds(10000));
    // The helper must be gone by the time the call returns. Its browser may take a moment longer,
    // so that one is polled.
    EXPECT_TRUE(ended(helper));
    EXPECT_TRUE(wendle_test::eventually([&] { return ended(stalled); })) << "the hung browser is killed";
    ASSERT_TRUE(mermaid.render(diagram, args)) << "the next diagram draws";

    // A browser killed from outside: the block says so or draws, never
    // hangs, and the one after draws in a new browser.
    int const killed = dia::mermaid_helper::browser_pid();
    ASSERT_GT(killed, 0);
    ::kill(killed, SIGKILL);
    // Whether this one draws depends on when the loss of the browser is noticed, so both outcomes
    // pass, but an error must be the usual text.
    dia::Rendered const right_after = mermaid.render("flowchart LR\n  C --> D\n", args);
    EXPECT_TRUE(right_after || right_after.error() == dia::NOT_A_DIAGRAM);
    // By now the replacement must be in place, so this one has to draw.
    ASSERT_TRUE(mermaid.render("flowchart LR\n  E --> F\n", args));
    EXPECT_NE(dia::mermaid_helper::browser_pid(), killed);

    // Idle for a minute on the injected clock: both stop.
    dia::mermaid_helper::set_clock([] { return fake_now; });
    // This drawing is made on the injected clock, so the idle time counts from 1000.
    ASSERT_TRUE(mermaid.render(diagram + "  B --> C\n", args));
    // Read while the browser still runs; once the helper has stopped, its id could no longer be
    // asked for.
    int const browser = dia::mermaid_helper::browser_pid();
    fake_now += 59.0;
    dia::mermaid_helper::stop_when_idle();
    EXPECT_GT(dia::mermaid_helper::pid(), 0) << "still within the minute";
    // The clock goes from 1059, where both are kept, to 1060. Exactly 60 seconds is therefore
    // already idle.
    fake_now += 1.0;
    dia::mermaid_helper::stop_when_idle();
    EXPECT_EQ(dia::mermaid_helper::pid(), 0);
    EXPECT_TRUE(wendle_test::eventually([&] { return ended(browser); })) << "the browser stopped";
    ASSERT_TRUE(mermaid.render(diagram, args)) << "started again by the next diagram";
    // The clock is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    dia::mermaid_helper::set_clock({});
}

} // namespace diagrams_mermaid_tests
