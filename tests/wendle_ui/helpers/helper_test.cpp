// The helper protocol against a small stand-in helper written in Python.

#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/helpers/helper.hpp"
#include "wendle_ui/helpers/tools.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/eventually.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"

namespace helper_tests {

using namespace std::chrono_literals;
using wendle_ui::helpers::Helper;
using wendle_ui::helpers::Launch;

// Answers {"id", "echo"} to each request; "hang" never answers, "die" kills
// itself, and every answer comes after a line of noise and an answer to
// another id, which the caller must pass over.
constexpr char const* STAND_IN = R"(
import json, os, sys, time
for line in sys.stdin:
    request = json.loads(line)
    what = request.get("what")
    if what == "hang":
        time.sleep(3600)
    if what == "die":
        os.kill(os.getpid(), 9)
    sys.stdout.write("not json\n")
    sys.stdout.write(json.dumps({"id": -1, "echo": "stale"}) + "\n")
    sys.stdout.write(json.dumps({"id": request["id"], "echo": what, "pid": os.getpid()}) + "\n")
    sys.stdout.flush()
)";

// Starts python3 through the shell with its output thrown away. A shell that can't find a program
// exits with 127, so a missing Python gives false just as a broken one does.
bool have_python()
{
    return std::system("python3 -c '' >/dev/null 2>&1") == 0;
}

Launch stand_in()
{
    // `-c` takes the program from the argument, so no script file is needed, and `-u` keeps Python
    // from holding back its output.
    return Launch { "python3", { "-u", "-c", STAND_IN }, {}, {} };
}

std::optional<std::string> echo(Helper& helper, std::string what)
{
    std::optional<nlohmann::json> answer = helper.ask({ { "what", std::move(what) } });
    if (!answer)
        return std::nullopt;
    return answer->at("echo").get<std::string>();
}

TEST(Helper, AnswersByIdAndRestartsAfterAHangOrADeath)
{
    if (!have_python())
        WENDLE_MISSING("python3", "scripts/setup");
    // A time-out this long keeps a slow start of Python from passing for a hang.
    Helper helper(stand_in(), 300s);
    EXPECT_EQ(echo(helper, "one"), "one");
    EXPECT_EQ(echo(helper, "two"), "two");
    pid_t const first = helper.pid();
    ASSERT_GT(first, 0);

    EXPECT_EQ(echo(helper, "die"), std::nullopt) << "a helper that dies answers nothing";
    // A pid of 0 means that no process is running; the next request is what starts one.
    EXPECT_EQ(helper.pid(), 0);
    EXPECT_EQ(echo(helper, "three"), "three") << "and is started again";
    EXPECT_NE(helper.pid(), first);

    // Shortened only now, with the helper already up from "three", so that the 50 ms are spent on
    // the hang and not on starting Python.
    helper.set_timeout(50ms);
    pid_t const hung = helper.pid();
    EXPECT_EQ(echo(helper, "hang"), std::nullopt) << "past the time-out";
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still exists,
    // so this fails unless the helper was both killed and reaped.
    EXPECT_NE(::kill(hung, 0), 0) << "the hung helper was killed";
    // The next request has to start Python again, which may well take longer than 50 ms.
    helper.set_timeout(300s);
    EXPECT_EQ(echo(helper, "four"), "four");
}

TEST(Helper, AKillMidRequestEndsThatRequest)
{
    if (!have_python())
        WENDLE_MISSING("python3", "scripts/setup");
    Helper helper(stand_in(), 300s);
    // Started by hand, so that there is a pid to kill before the request goes out on the other
    // thread.
    ASSERT_TRUE(helper.start());
    pid_t const pid = helper.pid();
    auto pending = std::async(std::launch::async, [&] { return echo(helper, "hang"); });
    // Whether the kill lands before the request is written or while the
    // helper sleeps on it, that request gets no answer.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Waits for the other thread, so `helper` is not used from two threads at once below. The
    // request must end through the helper's death: its time-out is 300 s.
    EXPECT_EQ(pending.get(), std::nullopt);
    EXPECT_EQ(echo(helper, "after"), "after");
}

// The state letter of process `pid` ('Z' for a zombie), or none once it is
// gone.
std::optional<char> process_state(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    // The kernel removes the file once the process is reaped, so a failed read means that it is
    // gone.
    if (!std::getline(in, stat))
        return std::nullopt;
    // "pid (name) S ...": the name may hold spaces and parentheses.
    std::size_t const close = stat.rfind(')');
    // The state stands two places after the last parenthesis. In "7 (a) b) Z 1" that parenthesis
    // is at 7 and the 'Z' at 9; a search from the front would stop inside the name.
    if (close == std::string::npos || close + 2 >= stat.size())
        return std::nullopt;
    return stat[close + 2];
}

TEST(Helper, OneThatExitsIsReapedByTheNextFrameAndStartedByTheNextRequest)
{
    if (!have_python())
        WENDLE_MISSING("python3", "scripts/setup");
    Helper helper(stand_in(), 300s);
    ASSERT_TRUE(helper.start());
    pid_t const pid = helper.pid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // `kill` returns before the process has died, so a poll straight away could come too early.
    // Seeing 'Z' also shows that nothing has reaped it yet.
    ASSERT_TRUE(wendle_test::eventually([&] { return process_state(pid) == 'Z'; })) << "the kill lands";

    // What the window runs once a frame.
    wendle_ui::diagrams::Diagrams frame;
    // `frame` was never given `helper`, yet its poll must reap the process and bring
    // `helper.pid()` to 0.
    frame.poll();
    EXPECT_EQ(process_state(pid), std::nullopt) << "no zombie is left";
    EXPECT_EQ(helper.pid(), 0);
    EXPECT_EQ(echo(helper, "again"), "again");
    EXPECT_NE(helper.pid(), 0);
    EXPECT_NE(helper.pid(), pid);
}

TEST(Helper, AProgramThatCantStartAnswersNothing)
{
    Helper helper(Launch { "/nonexistent/helper", {}, {}, {} }, 1s);
    EXPECT_FALSE(helper.start());
    EXPECT_EQ(helper.ask({ { "what", "x" } }), std::nullopt);
}

// A stand-in `node` that prints `version` and writes each command line it was
// started with to "calls" beside it.
std::filesystem::path fake_node(wendle_test::TempDir const& dir, std::string const& version)
{
    // `$*` joins the arguments into one line and `>>` appends it, so "calls" holds one line for
    // each start. The script must be made executable before it can stand in for a program.
    std::filesystem::path const node = dir.write(
        "bin/node", "#!/bin/sh\necho \"$*\" >> '" + (dir / "calls").string() + "'\necho '" + version + "'\n");
    ::chmod(node.c_str(), 0755);
    return node;
}

TEST(Helper, NodeWithoutThePermissionModelIsNamed)
{
    struct Case {
        char const* version;
        bool fine;
    };
    // The major version has to be compared as a number: as text, "8" would sort after "20". Output
    // that can't be read as a version doesn't count as too old.
    for (Case const c : { Case { "v18.19.1", false }, Case { "v8.0.0", false }, Case { "v20.0.0", true },
             Case { "v22.12.0", true }, Case { "not a version", true } }) {
        wendle_test::TempDir dir;
        std::optional<std::string> const why
            = wendle_ui::helpers::node_unavailable(fake_node(dir, c.version), "Formulas");
        if (c.fine) {
            EXPECT_EQ(why, std::nullopt) << c.version;
            continue;
        }
        EXPECT_EQ(
            why, std::string("Formulas need Node.js 20 or later, for its permission model; this is ") + c.version);
    }
    // A Node that can't be run gets its own message, as there is no version to quote.
    EXPECT_EQ(wendle_ui::helpers::node_unavailable("/nonexistent/node", "Diagrams"),
        "Diagrams need Node.js 20 or later, and it isn't installed");
}

TEST(Helper, AnOldNodeIsNeverStartedAndSaysWhy)
{
    wendle_test::TempDir dir;
    std::filesystem::path const node = fake_node(dir, "v18.19.1");
    // The helpers find Node on PATH, as the application does.
    std::string const path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (node.parent_path().string() + ":" + path).c_str(), 1);
    Helper helper(wendle_ui::helpers::node_launch("math.js", "Formulas"), 1s);
    // EXPECT and not ASSERT while PATH is changed: an ASSERT would leave the test at once and skip
    // the line that puts PATH back for the tests after it.
    EXPECT_FALSE(helper.start());
    EXPECT_EQ(helper.ask({ { "tex", "x" } }), std::nullopt);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(helper.pid(), 0);
    EXPECT_EQ(helper.unavailable(), "Formulas need Node.js 20 or later, for its permission model; this is v18.19.1");
    // Both `start` and `ask` were refused, yet there is one line, so the second refusal didn't run
    // Node again.
    EXPECT_EQ(dir.read("calls"), "--version\n") << "asked its version once, never started with the helper's flags";
}

TEST(Helper, ARendererWithoutItsModulesIsNamedAsMissing)
{
    // Each helper with what it loads beside it: with one file gone, its
    // blocks say their renderer isn't there, in their own words.
    struct Case {
        char const* script;
        char const* blocks;
        std::vector<char const*> files;
    };
    Case const cases[] = {
        { "mermaid.js", "Diagrams",
            { "renderers/mermaid.js", "renderers/node_modules/mermaid/dist/mermaid.min.js",
                "renderers/node_modules/puppeteer-core/lib/cjs/puppeteer/puppeteer-core.js" } },
        { "math.js", "Formulas", { "renderers/math.js", "renderers/node_modules/mathjax-full/js/mathjax.js" } },
        { "typst.js", "Typst blocks",
            { "renderers/typst.js", "renderers/sealed-world.so",
                "renderers/node_modules/@myriaddreamin/typst-ts-node-compiler/index.js",
                "renderers/node_modules/@myriaddreamin/typst-ts-node-compiler-linux-x64-gnu/"
                "typst-ts-node-compiler.linux-x64-gnu.node" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.script);
        // `gone` runs one past the last index. For math.js with its two files, 0 and 1 each leave
        // one out, and 2 leaves out none, which is the case where nothing is missing.
        for (std::size_t gone = 0; gone <= c.files.size(); ++gone) {
            wendle_test::TempDir data;
            for (std::size_t i = 0; i < c.files.size(); ++i) {
                if (i != gone)
                    (void)data.write(c.files[i], "x");
            }
            // The files hold just "x", so this must go by their being there and not by what is in
            // them.
            std::optional<std::string> const why = wendle_ui::helpers::missing(c.script, c.blocks, data.path());
            if (gone == c.files.size()) {
                EXPECT_EQ(why, std::nullopt) << "all there";
                continue;
            }
            // The message names the folder and not the file, so it is the same whichever one is
            // gone.
            EXPECT_EQ(why,
                std::string(c.blocks) + " need wendle's renderers, and they aren't installed beside it ("
                    + (data.path() / "renderers").string() + ")")
                << c.files[gone] << " gone";
        }
        EXPECT_NE(wendle_ui::helpers::missing(c.script, c.blocks, std::nullopt), std::nullopt) << "no data folder";
    }
}

} // namespace helper_tests
