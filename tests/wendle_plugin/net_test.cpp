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

TEST(Net, TargetsReadFromAddresses)
{
    using wendle_plugin::net::Target;
    struct Case {
        char const* address;
        std::string want;
    };
    Case const cases[] = {
        { "https://Example.COM/a?b=c#frag", "https://example.com/a?b=c 443" },
        { "HTTP://example.com", "http://example.com/ 80" },
        { "http://example.com:8080?x", "http://example.com:8080/?x 8080" },
        { "https://example.com:443/", "https://example.com/ 443" },
        { "https://example.com:0/", "its port isn't a number from 1 to 65535" },
        { "https://example.com:70000/", "its port isn't a number from 1 to 65535" },
        { "https://user@example.com/", "its host is written in a way that could be read more than one way" },
        { "https://[::1]/", "its host is written in a way that could be read more than one way" },
        { "https://ex%61mple.com/", "its host is written in a way that could be read more than one way" },
        { "https://exa_mple.com/", "its host isn't a plain name" },
        { "https://10.0.0/", "its host isn't a plain name" },
        { "https://example.com/a\\b", "it has a backslash" },
        { "https://example.com/a b", "it has spaces or characters beyond plain ASCII (encode them)" },
        { "https://ex\xc3\xa9.com/", "it has spaces or characters beyond plain ASCII (encode them)" },
        { "ftp://example.com/", "it isn't an https:// address" },
        { "example.com", "it isn't an https:// address" },
    };
    for (Case const& c : cases) {
        auto const got = Target::parse(c.address);
        std::string const shown = got ? got->address() + " " + std::to_string(got->port) : got.error();
        std::string const want
            = got ? c.want : "\u201c" + std::string(c.address) + "\u201d can't be fetched: " + c.want;
        EXPECT_EQ(shown, want) << c.address;
    }
}

} // namespace
