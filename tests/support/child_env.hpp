#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace wendle_test {

/// What the test runner sets for this run alone: its shard and its report.
inline constexpr std::array<char const*, 4> TEST_RUNNER_SETTINGS { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX",
    "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT" };

/// Call in a forked child before it starts a copy of this test binary. The
/// copy would otherwise read the runner's settings from the environment:
/// under a sharded run it keeps only its share of the tests named on its
/// command line (often none, so it passes having run nothing), and it writes
/// its report over the runner's.
inline void forget_test_runner_settings()
{
    for (char const* name : TEST_RUNNER_SETTINGS)
        ::unsetenv(name);
}

/// The environment for a copy of this test binary started with posix_spawn,
/// which can't unset anything in the child: this process's without the
/// runner's settings (as above), and `extra` ("NAME=value" each).
class CopyEnvironment {
public:
    explicit CopyEnvironment(std::vector<std::string> extra)
    {
        for (char** e = environ; *e; ++e) {
            std::string_view const entry(*e);
            bool const runner = std::ranges::any_of(TEST_RUNNER_SETTINGS, [entry](std::string_view name) {
                return entry.starts_with(name) && entry.substr(name.size()).starts_with('=');
            });
            if (!runner)
                m_entries.emplace_back(entry);
        }
        for (std::string& more : extra)
            m_entries.push_back(std::move(more));
        for (std::string& entry : m_entries)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    CopyEnvironment(CopyEnvironment const&) = delete;
    CopyEnvironment& operator=(CopyEnvironment const&) = delete;

    /// For posix_spawn's `envp`, while this lives.
    char** envp() { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

} // namespace wendle_test
