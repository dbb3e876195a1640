/*
 * Checks the reading of instance names, folders, numbers and lines by running tables of inputs
 * through the config functions and comparing exact results. A name stored by run_as lasts as long
 * as the process, so the tests that store one do it in a forked child and get the verdict back as
 * an exit code; the folder table counts on the parent having no name. Environment variables are
 * shared by the process too, so the tests change them through an Env, whose destructor puts them
 * back before the next table row or test reads them.
 */
#include "wendle_ui/config.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace config_tests {

using wendle_ui::config::config_dir;
using wendle_ui::config::default_vault;
using wendle_ui::config::run_as;

/// Sets (or, with none, removes) environment variables for one test and puts
/// the old values back afterwards.
class Env {
public:
    void set(char const* name, std::optional<std::string> const& value)
    {
        // Only the first change of a name is saved. With HOME at /a, setting /b and then /c still
        // restores /a, where saving each time would also record the test's own /b.
        if (m_saved.end()
            == std::find_if(m_saved.begin(), m_saved.end(), [&](auto const& saved) { return saved.first == name; })) {
            // The old value is copied before setenv runs, because the pointer from getenv may not
            // outlive a change to the environment. Null means the variable was not set, which is
            // kept apart from an empty value.
            char const* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    // Each name is saved once, so the order of restoring doesn't matter. A variable that was
    // missing is removed again, not left empty.
    ~Env()
    {
        for (auto const& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

/// Runs `body` in a forked child, so that the process-wide instance name it
/// may set never reaches the other tests; gives the child's exit code.
int in_child(std::function<int()> const& body)
{
    // The child works on a copy of the parent's memory and environment, so the body sees the
    // variables set before the call, and what it changes is lost when it exits.
    pid_t child = ::fork();
    // _exit skips destructors, exit handlers and the flushing of buffers copied from the parent,
    // so the child never goes on into the rest of the test run. A failed expectation in the child
    // would not reach the parent, hence the exit codes.
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives 255, a value no body here returns, so a crash can't pass for
    // a result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// The accepted names have 1 to 32 characters, made of ASCII letters, digits, hyphens and
// underscores.
TEST(RunAs, AcceptsOnlyShortAsciiNames)
{
    struct Case {
        std::string name;
        bool stored;
    };
    // The lengths 32 and 33 sit on either side of the limit. The last letter of the accented name
    // is two bytes of UTF-8, both outside ASCII.
    std::vector<Case> const cases {
        { "", false },
        { std::string(33, 'a'), false },
        { std::string(32, 'a'), true },
        { "a", true },
        { "Work-2_x", true },
        { "work.2", false },
        { "work 2", false },
        { "work/2", false },
        { "caf\xc3\xa9", false },
        { "..", false },
    };
    for (auto const& c : cases) {
        // Each name gets a child of its own: once one is stored, any later name in the same
        // process would be refused, whatever its form.
        int code = in_child([&] {
            bool stored = run_as(c.name);
            bool has_instance = wendle_ui::config::instance().has_value();
            // Bit 1 is the answer of run_as and bit 2 is whether a name is stored. Only 3 and 0
            // can be right; 1 or 2 would mean the answer and the state disagree.
            return (stored ? 1 : 0) | (has_instance ? 2 : 0);
        });
        EXPECT_EQ(code, c.stored ? 3 : 0) << "name \"" << c.name << "\"";
    }
}

TEST(RunAs, FirstNameStaysForTheProcess)
{
    Env env;
    // With XDG_CONFIG_HOME set on the machine that runs the test, the folder would not come from
    // HOME and the path below would differ.
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("HOME", "/home/someone");
    // Each step returns its own code, so a failure tells which one broke.
    int code = in_child([] {
        if (!run_as("Work-2_x"))
            return 1;
        if (run_as("other"))
            return 2;
        // Even the name already stored is refused a second time; true means stored by this call,
        // not that the name matches.
        if (run_as("Work-2_x"))
            return 3;
        if (config_dir() != std::filesystem::path("/home/someone/.config/wendle-Work-2_x"))
            return 4;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST(RunAs, ConcurrentCallsStoreExactlyOneName)
{
    // The threads start inside the child, so the race begins with no name stored.
    int code = in_child([] {
        std::atomic<int> stored { 0 };
        std::vector<std::thread> threads;
        // The index is captured by value, since the loop goes on changing it while the threads
        // run.
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                if (run_as("n" + std::to_string(i)))
                    ++stored;
            });
        // All threads must have finished before the count and the name are read.
        for (auto& thread : threads)
            thread.join();
        auto name = wendle_ui::config::instance();
        // The names n0 to n7 are two characters long, so a size of 2 checks that one whole name
        // was stored, whichever thread won.
        return stored == 1 && name && name->size() == 2 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

// An absolute XDG_CONFIG_HOME wins, then .config under a HOME that isn't empty, and otherwise
// there is no folder. Each row changes the variables within one process, so a result remembered
// from an earlier row would fail.
TEST(ConfigDir, FollowsTheEnvironmentOnEveryCall)
{
    wendle_test::TempDir home;
    struct Case {
        char const* label;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<std::filesystem::path> expected;
    };
    auto h = home.path().string();
    std::vector<Case> const cases {
        { "absolute XDG_CONFIG_HOME", "/etc/xdg-here", h, "/etc/xdg-here/wendle" },
        { "relative XDG_CONFIG_HOME ignored", "relative/cfg", h, home / ".config/wendle" },
        { "empty XDG_CONFIG_HOME ignored", "", h, home / ".config/wendle" },
        { "HOME only", std::nullopt, h, home / ".config/wendle" },
        { "XDG_CONFIG_HOME without HOME", "/etc/xdg-here", std::nullopt, "/etc/xdg-here/wendle" },
        { "neither", std::nullopt, std::nullopt, std::nullopt },
        { "empty HOME", std::nullopt, "", std::nullopt },
    };
    for (auto const& c : cases) {
        Env env;
        env.set("XDG_CONFIG_HOME", c.xdg);
        env.set("HOME", c.home);
        // Set in every row, so the rows that expect nothing also show that USERPROFILE is not used
        // as a fallback here.
        env.set("USERPROFILE", "/users/someone");
        EXPECT_EQ(config_dir(), c.expected) << c.label;
    }
    EXPECT_FALSE(std::filesystem::exists(home / ".config")) << "asking for the folder made it";
}

// Unlike config_dir, default_vault creates the folder it answers, and it does fall back on
// USERPROFILE.
TEST(DefaultVault, MakesNotesInTheHomeFolder)
{
    wendle_test::TempDir root;
    root.write("home-with-notes/Notes/kept.md", "# mine\n");
    // A plain file stands where a parent folder would be needed, which makes creating
    // a-file/home/Notes fail; the answer is then none.
    root.write("a-file", "not a folder");
    struct Case {
        char const* label;
        std::optional<std::string> home;
        std::optional<std::string> profile;
        std::optional<std::filesystem::path> expected;
    };
    std::vector<Case> const cases {
        { "missing parents made", (root / "deep/er/home").string(), std::nullopt, root / "deep/er/home/Notes" },
        { "existing folder kept", (root / "home-with-notes").string(), std::nullopt, root / "home-with-notes/Notes" },
        { "USERPROFILE without HOME", std::nullopt, (root / "profile").string(), root / "profile/Notes" },
        { "HOME before USERPROFILE", (root / "first").string(), (root / "second").string(), root / "first/Notes" },
        { "neither", std::nullopt, std::nullopt, std::nullopt },
        { "can't be made", (root / "a-file/home").string(), std::nullopt, std::nullopt },
    };
    for (auto const& c : cases) {
        Env env;
        env.set("HOME", c.home);
        env.set("USERPROFILE", c.profile);
        auto vault = default_vault();
        EXPECT_EQ(vault, c.expected) << c.label;
        if (vault) {
            EXPECT_TRUE(std::filesystem::is_directory(*vault)) << c.label;
        }
    }
    EXPECT_EQ(root.read("home-with-notes/Notes/kept.md"), "# mine\n");
    // The USERPROFILE folder must stay unmade when HOME is used, so the choice comes before
    // anything is created.
    EXPECT_FALSE(std::filesystem::exists(root / "second"));
}

TEST(NumberForms, FloatsAreWrittenShortestWithoutExponent)
{
    struct Case {
        float value;
        char const* text;
    };
    // 0.3f is written as 0.3, not with the digits of its exact binary value, while 1e30f is
    // written out in full because no exponent may appear.
    Case const cases[] = {
        { 16.0f, "16" },
        { 740.0f, "740" },
        { 0.25f, "0.25" },
        { 0.3f, "0.3" },
        { 280.5f, "280.5" },
        { 0.85f, "0.85" },
        { 1e30f, "1000000015047466219876688855040" },
        { 1e-7f, "0.0000001" },
        { -3.5f, "-3.5" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(wendle_ui::config::format_float(c.value), c.text);
        // Reading the text back must give the very same float, so the comparison is exact.
        EXPECT_EQ(wendle_ui::config::parse_float(c.text), c.value) << c.text;
    }
}

TEST(NumberForms, ReadingTakesFiniteDecimalsOnly)
{
    struct Case {
        char const* text;
        std::optional<float> value;
    };
    // A number too small for a float becomes 0, but one too large is refused: 1e39 is above the
    // largest float, about 3.4e38. The whole text must be a number, so 0x10 is not read as 0, nor
    // 1,5 as 1, and one leading plus is allowed.
    Case const cases[] = {
        { "18", 18.0f },
        { "+18", 18.0f },
        { "-2.5", -2.5f },
        { "1e3", 1000.0f },
        { ".5", 0.5f },
        { "1e-50", 0.0f },
        { "", std::nullopt },
        { "+", std::nullopt },
        { "+-1", std::nullopt },
        { "++1", std::nullopt },
        { " 18", std::nullopt },
        { "18 ", std::nullopt },
        { "inf", std::nullopt },
        { "-inf", std::nullopt },
        { "infinity", std::nullopt },
        { "nan", std::nullopt },
        { "1e39", std::nullopt },
        { "0x10", std::nullopt },
        { "1,5", std::nullopt },
        { "big", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(wendle_ui::config::parse_float(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberForms, IndexesAreAPlusAndDigitsWithin64Bits)
{
    struct Case {
        char const* text;
        std::optional<uint64_t> value;
    };
    // 18446744073709551615 is the largest 64-bit value. One more is refused and does not wrap
    // round to 0.
    Case const cases[] = {
        { "+3", 3 },
        { "0", 0 },
        { "007", 7 },
        { "18446744073709551615", UINT64_MAX },
        { "18446744073709551616", std::nullopt },
        { "123456789012345678901", std::nullopt },
        { "-1", std::nullopt },
        { "1.5", std::nullopt },
        { "", std::nullopt },
        { "+", std::nullopt },
        { " 1", std::nullopt },
        { "1e3", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(wendle_ui::config::parse_index(c.text), c.value) << '"' << c.text << '"';
}

TEST(Lines, DropLineEndsAndSkipOnlyDamagedLines)
{
    // Each line is copied into a string, so the list doesn't depend on the views handed to the
    // callback.
    auto lines = [](std::string_view text, wendle_ui::config::TrailingCr crs) {
        std::vector<std::string> seen;
        wendle_ui::config::for_each_line(text, crs, [&](std::string_view line) { seen.emplace_back(line); });
        return seen;
    };
    // The third line starts with a byte that UTF-8 never uses and the fourth ends in half a
    // character, so both are dropped. The empty line is kept, and the last one counts without a
    // line end. The two carriage returns after b tell the modes apart: All removes both, One
    // leaves one.
    std::string_view const text = "a\r\nb\r\r\n\xff tail\nc\xc3\n\nlast";
    EXPECT_EQ(lines(text, wendle_ui::config::TrailingCr::All), (std::vector<std::string> { "a", "b", "", "last" }));
    EXPECT_EQ(lines(text, wendle_ui::config::TrailingCr::One), (std::vector<std::string> { "a", "b\r", "", "last" }));
    // Empty text has no lines at all, not one empty line.
    EXPECT_TRUE(lines("", wendle_ui::config::TrailingCr::All).empty());
}

} // namespace config_tests
