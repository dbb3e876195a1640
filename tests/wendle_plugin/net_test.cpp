#include "wendle_plugin/net.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Net, LocalHosts)
{
    std::pair<char const*, bool> const cases[] = {
        { "localhost", true },
        { "app.localhost", true },
        { "printer.local", true },
        { "10.0.0.1", true },
        { "127.0.0.1", true },
        { "169.254.3.4", true },
        { "172.16.0.1", true },
        { "172.31.255.255", true },
        { "192.168.0.10", true },
        { "172.32.0.1", false },
        { "169.253.0.1", false },
        { "8.8.8.8", false },
        { "example.com", false },
        { "localhost.example.com", false },
        { "LOCALHOST", false },
        { "010.0.0.1", false },
        { "10.0.0", false },
        { "10.0.0.256", false },
        { "10.0.0.1.", false },
        { "", false },
    };
    for (auto const& [host, local] : cases)
        EXPECT_EQ(wendle_plugin::net::is_local(host), local) << host;
}

} // namespace
