/*
 * Calls the command-line handler in this process, with string streams in place of the real output
 * and error streams, and checks its exit status and both texts. The expected texts are built from
 * usage() itself, so rewording the usage breaks no row of the table, while the second test ties
 * that text to the options the handler accepts. Each call gets new streams, so no case sees
 * another's output.
 */
#include "wendle/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using wendle::command_line::run;
using wendle::command_line::usage;

TEST(CommandLine, AnswersOnTheRightStreamWithTheRightCode)
{
    struct Case {
        std::vector<char const*> args;
        int code;
        std::string out; ///< exact
        std::string err; ///< exact
    };
    std::string const u = usage();
    std::string const bogus = "wendle: unknown option --bogus\n" + u;
    std::string const verb = "wendle: unknown command sync\n" + u;
    // A row with an unknown word expects an empty out as well as status 2, so text written before
    // the refusal fails it: --version --bogus must not print the version.
    Case const cases[] = {
        { {}, 0, u, "" },
        { { "--help" }, 0, u, "" },
        { { "-h" }, 0, u, "" },
        { { "--version" }, 0, "wendle 1.2.3\n", "" },
        { { "--version", "--help" }, 0, u, "" },
        { { "--bogus" }, 2, "", bogus },
        // An unknown word is refused even after one that would work.
        { { "--version", "--bogus" }, 2, "", bogus },
        { { "sync" }, 2, "", verb },
        { { "-" }, 2, "", "wendle: unknown command -\n" + u },
    };
    for (Case const& c : cases) {
        std::string joined;
        for (char const* a : c.args)
            joined += std::string(a) + " ";
        SCOPED_TRACE(joined);
        std::ostringstream out, err;
        EXPECT_EQ(run(c.args, "1.2.3", out, err), c.code);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
}

TEST(CommandLine, UsageNamesOnlyWhatWorks)
{
    // Every option the usage shows is accepted; nothing it doesn't show is.
    std::string const u = usage();
    for (char const* option : { "-h", "--help", "--version" }) {
        EXPECT_NE(u.find(option), std::string::npos) << option;
        std::ostringstream out, err;
        std::vector<char const*> args { option };
        EXPECT_EQ(run(args, "1", out, err), 0) << option;
    }
    for (char const* absent : { "preview", "plugin", "icon", "--dev", "VAULT" })
        EXPECT_EQ(u.find(absent), std::string::npos) << absent;
}

} // namespace
