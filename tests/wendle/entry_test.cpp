#include "wendle/entry.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/eventually.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/instance.hpp"
#include "wendle_perf/heap.hpp"

namespace {

void counted_collect() { }

TEST(Entry, StoresTheCollectFirstAndExitsWithTheCommandLinesStatus)
{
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

struct Exit {
    int code;
    std::string out;
    std::string err;
};

// Runs the built program with HOME in `home` and nothing else of this
// environment that could lead it to a real configuration folder.
Exit run_wendle(wendle_test::TempDir const& home, std::string const& args)
{
    std::string program = (wendle_test::binary_root() / "wendle").string();
    auto out = home / "out.txt";
    auto err = home / "err.txt";
    std::string command = "env -i HOME='" + home.path().string() + "' PATH=/usr/bin:/bin '" + program + "' " + args
        + " >'" + out.string() + "' 2>'" + err.string() + "'";
    int status = std::system(command.c_str());
    auto slurp = [](std::filesystem::path const& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::string o = slurp(out), e = slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, o, e };
}

TEST(Process, RefusesBadLinesBeforeTouchingTheConfigurationFolder)
{
    struct Case {
        std::string args;
        int code;
        std::string err; ///< exact, or a prefix when it ends in "…"
    };
    std::string const refusal = "wendle: --multi takes a name of letters, digits, - and _, up to 32 of them\n";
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
        wendle_test::TempDir home;
        Exit e = run_wendle(home, c.args);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.out, "");
        std::string_view const ellipsis = "…";
        if (c.err.ends_with(ellipsis)) {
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
    auto claimed = claim(config, {});
    ASSERT_TRUE(std::holds_alternative<Primary>(claimed));
    auto launches = Primary::serve(std::move(std::get<Primary>(claimed)), nullptr);
    std::filesystem::create_directories(home / "Vault");

    Exit e = run_wendle(home, "'" + (home / "Vault").string() + "'");
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.err, "");
    std::optional<Launched> got;
    (void)wendle_test::eventually([&] { return (got = launches.try_receive()).has_value(); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->args, std::vector<std::string> { (home / "Vault").string() });
    EXPECT_EQ(got->vault(), std::filesystem::canonical(home / "Vault"));
    EXPECT_FALSE(std::filesystem::exists(config / "logs"));
}

} // namespace
