#include "wendle_update/install.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dir.read("args"), "--after-update\n4294967295\n");

    auto missing = start_after(dir / "no-such-build", 7);
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message().find("Couldn't start"), std::string::npos);
}

} // namespace
