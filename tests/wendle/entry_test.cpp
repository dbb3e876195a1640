/*
 * Checks the program from two sides: its main function called in this process, to see what it
 * stores and returns, and the program itself started in a temporary home folder, to see its
 * status, both streams and what it leaves on disk. Arguments for a started program are given as
 * one string, so a path in it carries its own single quotes. Expected texts that end in an
 * ellipsis are compared as prefixes, the others in full. The hand-over test also plays the other
 * side, serving the configuration folder while the program runs.
 */
#include "wendle/entry.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "process.hpp"
#include "support/eventually.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/instance.hpp"
#include "wendle_perf/heap.hpp"

namespace entry_tests {

// Does nothing: only its address matters, to be compared with what COLLECT holds.
void counted_collect() { }

TEST(Entry, StoresTheCollectFirstAndExitsWithTheCommandLinesStatus)
{
    // COLLECT is one global for the whole process, so it is cleared before each call; otherwise
    // the value stored by the first call would let the second check pass without a store.
    wendle_perf::COLLECT.store(nullptr);
    std::vector<char const*> version { "--version" };
    EXPECT_EQ(wendle::main(version, counted_collect, "1.2.3"), 0);
    EXPECT_EQ(wendle_perf::COLLECT.load(), &counted_collect);

    // Refused before anything else ran, yet the collect is already in place.
    wendle_perf::COLLECT.store(nullptr);
    std::vector<char const*> bogus { "--bogus" };
    EXPECT_EQ(wendle::main(bogus, counted_collect, "1.2.3"), 2);
    EXPECT_EQ(wendle_perf::COLLECT.load(), &counted_collect);
}

using wendle_test::Exit;
using wendle_test::run_wendle;

TEST(Process, RefusesBadLinesBeforeTouchingTheConfigurationFolder)
{
    struct Case {
        std::string args;
        int code;
        std::string err; ///< exact, or a prefix when it ends in "…"
    };
    std::string const refusal = "wendle: --multi takes a name of letters, digits, - and _, up to 32 of them\n";
    // Several rows sit just past a limit: 33 letters is one over the 32 allowed, and 4294967296 is
    // 2^32, one more than 32 unsigned bits hold. A bad --multi name is refused with status 0, the
    // other bad lines with 2.
    Case const cases[] = {
        { "--multi=" + std::string(33, 'a'), 0, refusal },
        { "--multi=a.b", 0, refusal },
        { "--multi=", 0, refusal },
        { "--after-update 4294967296", 2, "wendle: …" },
        { "--after-update -1", 2, "wendle: …" },
        { "--bogus", 2, "wendle: unknown option --bogus\nUsage: wendle…" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.args);
        // A new home for each row, so a folder made by one would not be blamed on the next.
        wendle_test::TempDir home;
        Exit e = run_wendle(home, c.args);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.out, "");
        std::string_view const ellipsis = "…";
        if (c.err.ends_with(ellipsis)) {
            // substr stops at the end of a shorter output, so too little text fails the comparison
            // instead of throwing. For “wendle: …” the marker's three UTF-8 bytes are dropped and
            // 8 characters are compared.
            std::string prefix = c.err.substr(0, c.err.size() - ellipsis.size());
            EXPECT_EQ(e.err.substr(0, prefix.size()), prefix);
        } else {
            EXPECT_EQ(e.err, c.err);
        }
        EXPECT_FALSE(std::filesystem::exists(home / ".config"));
    }
}

// With a wendle already running for the configuration folder, a later launch
// hands its command line over and ends: no window (there is no display here),
// no log files.
TEST(Process, ALaterLaunchHandsItsVaultToTheRunningOne)
{
    using namespace wendle_app::instance;
    wendle_test::TempDir home;
    auto config = home / ".config/wendle";
    // The test itself plays the running wendle: it claims the folder in this process and serves
    // it, and must keep launches alive until the started program has handed over.
    auto claimed = claim(config, {});
    ASSERT_TRUE(std::holds_alternative<Primary>(claimed));
    auto launches = Primary::serve(std::move(std::get<Primary>(claimed)), nullptr);
    // The folder has to exist, as canonical() below fails on a missing path.
    std::filesystem::create_directories(home / "Vault");

    Exit e = run_wendle(home, "'" + (home / "Vault").string() + "'");
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.err, "");
    // The lambda assigns as it polls, so the launch received stays in got; whether it came in time
    // is left to the assertion below.
    std::optional<Launched> got;
    (void)wendle_test::eventually([&] { return (got = launches.try_receive()).has_value(); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->args, std::vector<std::string> { (home / "Vault").string() });
    EXPECT_EQ(got->vault(), std::filesystem::canonical(home / "Vault"));
    EXPECT_FALSE(std::filesystem::exists(config / "logs"));
}

// What a person sees of the command line, both streams: the helps, the
// version, the listing, and the refusals, none of which opens a window.
TEST(Process, AnswersTheCommandLineOnTheRightStream)
{
    struct Case {
        std::string args;
        int code;
        std::string out; ///< exact, or a prefix when it ends in "…"
        std::string err; ///< the same
    };
    std::string const long_about = "Plain markdown notes.\n\nOne wendle runs at a time: starting it again brings the "
                                   "running one forward, opening VAULT there when one is given.";
    ASSERT_EQ(long_about.size(), 138u);
    // The two helps differ: -h opens with the one-line summary, --help with long_about. An unknown
    // screen is reported under “wendle:” when given by option and under “wendle preview:” when
    // given as a command.
    Case const cases[] = {
        { "--version", 0, "wendle " WENDLE_TEST_VERSION "\n", "" },
        { "--help", 0, long_about + "\n…", "" },
        { "-h", 0, "Plain markdown notes\nUsage: wendle…", "" },
        { "--preview nosuch", 2, "", "wendle: there's no screen “nosuch”; wendle preview --list lists them\n" },
        { "preview", 0,
            "Screens for wendle preview SCREEN (each has --help; any takes --record DIR and --plugin "
            "DIR):\n\n  empty           Nothing open: the greeting\n…",
            "" },
        { "help preview", 0, "Show one screen for a look, leaving your session alone\nUsage: wendle preview…", "" },
        { "preview settings -h", 0, "Settings, on PAGE when one's named\nUsage: wendle preview settings…", "" },
        { "preview help", 2, "", "wendle preview: there's no screen “help”; wendle preview --list lists them\n" },
        { "preview view board", 2, "", "wendle preview: that screen is a plugin's: name it with --plugin DIR\n" },
        { "preview settings --record out", 2, "", "wendle: …" },
        { "plugin", 2, "", "Make, check, pack and install plugins\n…" },
    };
    std::string_view const ellipsis = "…";
    // Uses EXPECT, so a wrong first stream still lets the second be compared.
    auto expect_text = [&](std::string const& got, std::string const& want, char const* stream) {
        if (want.ends_with(ellipsis)) {
            std::string const prefix = want.substr(0, want.size() - ellipsis.size());
            EXPECT_EQ(got.substr(0, prefix.size()), prefix) << stream;
        } else {
            EXPECT_EQ(got, want) << stream;
        }
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.args);
        wendle_test::TempDir home;
        Exit e = run_wendle(home, c.args);
        EXPECT_EQ(e.code, c.code);
        expect_text(e.out, c.out, "stdout");
        expect_text(e.err, c.err, "stderr");
        EXPECT_FALSE(std::filesystem::exists(home / ".config"));
    }
    wendle_test::TempDir home;
    std::string const help = run_wendle(home, "--help").out;
    for (char const* shown : { "VAULT", "--dev", "--multi", "preview", "plugin", "icon", "help" })
        EXPECT_NE(help.find(shown), std::string::npos) << shown;
    // The dashes are part of the search, so the preview command shown in the same help does not
    // count as the hidden --preview option.
    for (char const* hidden : { "--preview", "--record", "--after-update" })
        EXPECT_EQ(help.find(hidden), std::string::npos) << hidden;
    std::string const plugin = run_wendle(home, "plugin").err;
    // The packer's page is named where it is, a file the author can open.
    std::string const lead = "The signing key is kept in wendle's config folder (signing.key, readable only by you), "
                             "or given in WENDLE_SIGNING_KEY. See ";
    std::size_t const at = plugin.find(lead);
    ASSERT_NE(at, std::string::npos) << plugin;
    std::size_t const from = at + lead.size();
    // The path runs from the end of lead to the first “.md.”, which is the file's extension
    // followed by the sentence's full stop; adding 3 keeps “.md” and leaves the stop out.
    std::string const named = plugin.substr(from, plugin.find(".md.", from) + 3 - from);
    EXPECT_TRUE(named.ends_with("/share/doc/wendle/plugins/packer.md")) << named;
    EXPECT_TRUE(std::filesystem::is_regular_file(named)) << named;
}

// The size in a PNG file's header, as python3 reads it.
std::map<std::string, std::string> png_sizes(std::vector<std::string> const& paths)
{
    // The script stands in double quotes for the shell, so its Python strings use single ones. A
    // PNG opens with an 8-byte signature, then the IHDR chunk's length and type, so width and
    // height are the big-endian numbers at bytes 16 to 23.
    std::string script = "import struct,sys\nfor p in sys.argv[1:]:\n    d=open(p,'rb').read(24)\n"
                         "    assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n', p\n"
                         "    print(p, '%dx%d' % struct.unpack('>II', d[16:24]))\n";
    std::string command = "python3 -c \"" + script + "\"";
    for (std::string const& p : paths)
        command += " '" + p + "'";
    std::map<std::string, std::string> sizes;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return sizes;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Split at the last space, since a path can hold spaces and a size like 16x16 can't.
        auto const space = text.rfind(' ');
        if (space != std::string::npos)
            sizes[text.substr(0, space)] = text.substr(space + 1);
    }
    pclose(pipe);
    return sizes;
}

TEST(Process, IconWritesTheMarksAndSaysWhere)
{
    // The SVG renderer's font set-up leaves what LeakSanitizer counts.
    std::string const no_leak_check = "ASAN_OPTIONS=detect_leaks=0";
    wendle_test::TempDir home;
    auto const dir = home / "marks";
    Exit e = run_wendle(home, "--dev icon '" + dir.string() + "'", std::nullopt, no_leak_check);
    ASSERT_EQ(e.code, 0) << e.err;
    EXPECT_EQ(e.err, "");
    std::vector<std::string> paths;
    std::istringstream lines(e.out);
    for (std::string line; std::getline(lines, line);)
        paths.push_back(line);
    ASSERT_EQ(paths.size(), 16u) << e.out;
    EXPECT_EQ(paths.front(), (dir / "wendle.icns").string());
    EXPECT_EQ(paths.back(), (dir / "dmg-background.png").string());
    std::vector<std::string> pngs;
    for (std::string const& p : paths) {
        EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
        EXPECT_GT(std::filesystem::file_size(p), 0u) << p;
        if (p.ends_with(".png"))
            pngs.push_back(p);
    }
    std::map<std::string, std::string> const sizes = png_sizes(pngs);
    // The script stops at the first file that is not a PNG, and a failed popen gives an empty map,
    // so a shorter map is how either shows.
    ASSERT_EQ(sizes.size(), pngs.size());
    for (int side : { 16, 24, 32, 48, 64, 128, 256, 512 }) {
        std::string const each = std::to_string(side) + "x" + std::to_string(side);
        auto const at = sizes.find((dir / "hicolor" / each / "apps" / "wendle.png").string());
        ASSERT_NE(at, sizes.end()) << each;
        EXPECT_EQ(at->second, each);
    }
    EXPECT_EQ(sizes.at((dir / "wendle.png").string()), "1024x1024");
    EXPECT_EQ(sizes.at((dir / "wendle-macos.png").string()), "1024x1024");
    EXPECT_EQ(sizes.at((dir / "wendle.icon" / "Assets" / "w-light.png").string()), "1024x1024");
    EXPECT_EQ(sizes.at((dir / "dmg-background.png").string()), "660x420");

    // Without a folder: assets/icon, under the working folder.
    wendle_test::TempDir work;
    Exit plain = run_wendle(home, "icon", work.path(), no_leak_check);
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(work / "assets/icon/wendle.png"));
    // The printed path stays relative to the working folder: an absolute one would differ within
    // these 22 characters.
    EXPECT_EQ(plain.out.substr(0, 22), "assets/icon/wendle.icn");

    // Under a regular file nothing can be written: the reason, status 1.
    std::ofstream(home / "file") << "x";
    Exit refused = run_wendle(home, "icon '" + (home / "file" / "marks").string() + "'", std::nullopt, no_leak_check);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.substr(0, 13), "wendle icon: ");
    EXPECT_NE(refused.err.find("Not a directory"), std::string::npos) << refused.err;
}

} // namespace entry_tests
