#include "wendle_plugin/secrets.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using wendle_plugin::secrets::MemoryKeychain;

TEST(MemoryKeychain, KeepsReplacesAndForgetsEntries)
{
    MemoryKeychain chain;
    EXPECT_EQ(chain.get("dev.timer/token").value(), std::nullopt);
    ASSERT_TRUE(chain.set("dev.timer/token", "one"));
    ASSERT_TRUE(chain.set("dev.timer/token", "two"));
    ASSERT_TRUE(chain.set("server/example.org", "{}"));
    EXPECT_EQ(chain.get("dev.timer/token").value(), "two");
    ASSERT_TRUE(chain.remove("dev.timer/token"));
    EXPECT_EQ(chain.get("dev.timer/token").value(), std::nullopt);
    EXPECT_EQ(chain.get("server/example.org").value(), "{}");
    // Dropping what isn't there is what was asked for.
    EXPECT_TRUE(chain.remove("dev.timer/token"));
}

TEST(MemoryKeychain, ThreadsShareOneStore)
{
    MemoryKeychain chain;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&chain, t] {
            for (int i = 0; i < 200; ++i) {
                auto const account = "p" + std::to_string(t) + "/" + std::to_string(i);
                (void)chain.set(account, account);
                (void)chain.get(account);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(chain.get("p" + std::to_string(t) + "/199").value(), "p" + std::to_string(t) + "/199");
}

} // namespace
