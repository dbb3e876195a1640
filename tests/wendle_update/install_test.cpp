#include "wendle_update/install.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace wendle_update::install;

TEST(Install, NothingIsPendingWithoutARecord)
{
    wendle_test::TempDir dir;
    EXPECT_EQ(on_start(dir.path(), "0.1.0"), Outcome(NothingPending {}));
    EXPECT_EQ(on_start(dir / "missing", "0.1.0"), Outcome(NothingPending {}));
    // A record this build can't settle stays for the updater.
    dir.write("update.json", "{\"from\":\"0.0.9\"}");
    EXPECT_EQ(on_start(dir.path(), "0.1.0"), Outcome(NothingPending {}));
    EXPECT_EQ(dir.read("update.json"), "{\"from\":\"0.0.9\"}");
}

TEST(Install, StartsTheOtherBuildWithThisProcessId)
{
    wendle_test::TempDir dir;
    auto out = dir / "args";
    auto script = dir.write("old-build",
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + out.string() + ".tmp\" && mv \"" + out.string() + ".tmp\" \""
            + out.string() + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ASSERT_TRUE(start_after(script, 4294967295u).has_value());
    // Not waited for by start_after: give the child a moment.
    (void)wendle_test::eventually([&] { return std::filesystem::exists(out); });
    EXPECT_EQ(dir.read("args"), "--after-update\n4294967295\n");

    auto missing = start_after(dir / "no-such-build", 7);
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message().find("Couldn't start"), std::string::npos);
}

// A staged build goes in only when it is the one the release named; then
// the installed one is kept beside it and the update written down.
TEST(Install, SwapsInOnlyTheCheckedBuild)
{
    std::string const RIGHT = "9893f46b04f2b89047dac4860978f401114b41f20aedf9abac1a7bb218496321";
    struct Case {
        std::string_view name;
        std::string digest;
        bool staged = true;
        std::optional<std::string> error {};
    };
    Case const cases[] = {
        { "checked", RIGHT, true, std::nullopt },
        { "another build", std::string(64, '0'), true, "the downloaded build isn't the one that was released" },
        { "cut short", RIGHT.substr(0, 63), true, "the downloaded build isn't the one that was released" },
        { "gone from where it was staged", RIGHT, false, "the new build isn't where it was staged" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        wendle_test::TempDir dir;
        auto const target = dir.write("app/wendle", "old build");
        auto const staged = c.staged ? dir.write("staged/wendle", "new build") : dir / "staged/wendle";
        auto const config = dir.write("config/settings", "").parent_path();
        Install const install { staged, target, c.digest };
        auto swapped = install.swap("0.2.0", "0.1.0", config);
        if (c.error) {
            ASSERT_FALSE(swapped);
            EXPECT_EQ(swapped.error().message(), *c.error);
            EXPECT_EQ(dir.read("app/wendle"), "old build") << "nothing unchecked is put where it runs";
            EXPECT_FALSE(std::filesystem::exists(config / RECORD));
            EXPECT_FALSE(std::filesystem::exists(dir / "app/wendle.previous"));
            continue;
        }
        ASSERT_TRUE(swapped) << swapped.error().message();
        EXPECT_EQ(*swapped, target);
        EXPECT_EQ(dir.read("app/wendle"), "new build");
        EXPECT_EQ(dir.read("app/wendle.previous"), "old build");
        EXPECT_FALSE(std::filesystem::exists(staged));
        EXPECT_EQ(dir.read("config/update.json"),
            "{\"from\":\"0.1.0\",\"to\":\"0.2.0\",\"previous\":\"" + (dir / "app/wendle.previous").string() + "\"}\n");
        EXPECT_NE(std::filesystem::status(target).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
    }
}

TEST(Install, APackagedCopyHasTheMarkerBesideIt)
{
    wendle_test::TempDir dir;
    auto const program = dir.write("bin/wendle", "build");
    EXPECT_FALSE(packaged(program));
    dir.write("bin/.no-update", "");
    EXPECT_TRUE(packaged(program));
    EXPECT_FALSE(packaged(dir / "elsewhere/wendle"));
}

} // namespace
