// The channel between threads: cloned senders keep it open until the last
// one goes.

#include "wendle_shared/channel.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace wendle_shared::channel {
namespace channel_tests {

    TEST(Channel, ClonedSendersKeepTheQueueOpenUntilTheLastGoes)
    {
        auto [sender, receiver] = make<int>();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([clone = sender.clone(), t]() mutable {
                for (int i = 0; i < 100; ++i)
                    clone.send(t * 1000 + i);
            });
        }
        {
            auto first = std::move(sender);
            first.send(-1);
        }
        std::vector<int> last(4, -1);
        int got = 0;
        while (std::optional<int> item = receiver.receive()) {
            ++got;
            if (*item < 0)
                continue;
            // Each sender's items in its own order.
            EXPECT_GT(*item % 1000, last[*item / 1000]);
            last[*item / 1000] = *item % 1000;
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(got, 401);
        EXPECT_TRUE(receiver.closed());
    }

} // namespace channel_tests
} // namespace wendle_shared::channel
