/*
 * Runs find over a table of small texts, each paired with the block range it must give, or with
 * none. The rows fix where a block begins and ends and when a marker line counts for nothing, as
 * inside a code fence.
 */
#include "wendle_core/waypoint/markers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace waypoint_markers_tests {

using wendle_core::waypoint::find;
using wendle_core::waypoint::Range;

TEST(WaypointMarkers, FindsTheBlock)
{
    struct Case {
        char const* name;
        std::string text;
        // The range ends one past the block's last char and before its line break. In "begin and
        // end" the block starts at 2 and ends at 2 + 20 + 1 + 7 + 1 + 18 = 49.
        std::optional<Range> expected;
    };
    // The fence and the marker in it take 4 + 21 + 4 = 29 chars, so a range that starts at 29
    // shows the first Begin line was passed over.
    std::string const fenced = "```\n%% Begin Waypoint %%\n```\n%% Begin Waypoint %%\n- x\n%% End Waypoint %%\n";
    Case const cases[] = {
        { "no markers", "plain text\n", std::nullopt },
        { "begin and end", "a\n%% Begin Waypoint %%\n- [[x]]\n%% End Waypoint %%\nb", Range { 2, 49 } },
        { "end at text end without break", "%% Begin Waypoint %%\n%% End Waypoint %%", Range { 0, 39 } },
        { "marker in a fence is skipped", fenced, Range { 29, 72 } },
        { "tilde fence", "~~~\n%% Waypoint %%\n~~~\n", std::nullopt },
        { "backticks inside tildes change nothing", "~~~\n```\n~~~\n%% Waypoint %%\n", Range { 12, 26 } },
        { "unclosed fence hides markers", "```\n%% Waypoint %%\n", std::nullopt },
        { "begin without end", "%% Begin Waypoint %%\n- x\n", std::nullopt },
        { "begin then placeholder without end", "%% Begin Waypoint %%\n%% Waypoint %%\n", std::nullopt },
        { "second begin passed over", "%% Begin Waypoint %%\n%% Begin Waypoint %%\n%% End Waypoint %%",
            Range { 0, 60 } },
        { "placeholder indented and followed by blanks", "x\n   %% Waypoint %%  \t\ny", Range { 2, 22 } },
        { "crlf ends before the carriage return", "a\r\n%% Begin Waypoint %%\r\n%% End Waypoint %%\r\nb",
            Range { 3, 43 } },
        { "end before begin is no block", "%% End Waypoint %%\n", std::nullopt },
        { "marker with other text", "see %% Waypoint %% here\n", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(find(c.text), c.expected) << c.name;
}

} // namespace waypoint_markers_tests
