// Page titles fetched from a web server of the test's own on 127.0.0.1, let
// through by the test-only loopback allowance; the run's own rules refuse
// this computer and the local network whichever way they are named.

#include "wendle_script/net.hpp"

#include <gtest/gtest.h>

#include "fetch_fixture.hpp"
#include "support/source_root.hpp"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace net_tests {

using namespace wendle_script::net;

// The Python server of title_server.py, alive for the whole suite.
class Server {
public:
    // The script's first output line is taken as the port. `std::atoi` gives 0 for text that isn't
    // a number, and `SetUp` turns that 0 into a failure.
    Server()
        : m_process("title_server.py")
        , m_port(std::atoi(m_process.first_line.c_str()))
    {
    }
    int port() const { return m_port; }
    // `host` changes only the name in the address, never the port, so a test can ask for the same
    // server under `localhost` or a made-up name.
    std::string at(std::string_view path, std::string_view host = "127.0.0.1") const
    {
        return "http://" + std::string(host) + ":" + std::to_string(m_port) + std::string(path);
    }

private:
    // Declared before `m_port` because members are initialised in declaration order and the port
    // is read from this process's first line. Swapping the two would read from an object not yet
    // constructed.
    fetch_fixture::Process m_process;
    int m_port = 0;
};

// One server is started before the suite's first test and shared by its tests through the static
// pointer, so a test mustn't leave it changed for the next.
class PageTitles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new Server; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // Runs before each test of the suite. A fatal failure here skips the test's body, so no case
    // goes on to build an address with port 0.
    void SetUp() override { ASSERT_GT(server->port(), 0) << "the test server didn't start"; }
    static Server* server;
};
Server* PageTitles::server = nullptr;

// Flattens the nested result into one string a table can hold: the outer layer says whether the
// fetch worked, the inner optional whether the page had a title. Hence the double dereference,
// reached only after both layers are checked.
std::string shown(PageTitle const& got)
{
    if (!got)
        return "failed: " + got.error().message();
    return got->has_value() ? "title: " + **got : "no title";
}

TEST_F(PageTitles, WhatTheServerAnswersIsWhatComesBack)
{
    Reach loopback;
    loopback.loopback = true;
    struct Case {
        std::string_view path;
        std::string want;
    };
    Case const cases[] = {
        { "/title", "title: Kettle, accepting text/html,application/xhtml+xml" },
        { "/untitled", "no title" },
        { "/missing", "failed: 127.0.0.1 answered 404" },
        { "/plain", "no title" },
        { "/untyped", "title: Untyped" },
        { "/big-early", "title: Early" },
        { "/big-late", "no title" },
        { "/latin1", "title: Caf\uFFFD" },
        { "/hop", "title: Kettle, accepting text/html,application/xhtml+xml" },
        { "/hops/4", "title: Kettle, accepting text/html,application/xhtml+xml" },
        { "/hops/5", "failed: it was sent somewhere else too many times" },
        { "/inside", "failed: 10.0.0.1 is this computer or the local network" },
        { "/moved-nowhere", "failed: 127.0.0.1 answered 302" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(shown(page_title(server->at(c.path), loopback)), c.want) << c.path;
}

TEST_F(PageTitles, TheConnectionGoesToTheAddressThatWasJudged)
{
    // A name no resolver knows reaches the server only through the pin.
    Reach reach;
    reach.loopback = true;
    // Answers every name with the loopback address, so a title can come back only if the fetch
    // connects to what this function returned.
    reach.resolve = [](std::string const&) { return std::vector<Ip> { Ip::v4(127, 0, 0, 1) }; };
    EXPECT_EQ(shown(page_title(server->at("/title", "kettle.example"), reach)),
        "title: Kettle, accepting text/html,application/xhtml+xml");
}

TEST_F(PageTitles, ARunRefusesThisComputerAndTheLocalNetwork)
{
    // Makes a `Reach` that resolves every name to one address. The text is copied into the closure
    // because `resolve` is called after this lambda has returned. The parse result is dereferenced
    // unchecked, so pass only well-formed addresses.
    auto resolving_to = [](std::string_view ip) {
        Reach reach;
        reach.resolve = [ip = std::string(ip)](std::string const&) { return std::vector<Ip> { *Ip::parse(ip) }; };
        return reach;
    };
    struct Case {
        std::string address;
        Reach reach;
        std::string want;
    };
    // An empty `Reach` stands for a run's own rules. The `kettle.example` rows show that a
    // harmless name is refused for what it resolves to, including an IPv4 address mapped into
    // IPv6, and the error still gives the name. The bracketed and all-digit hosts fail earlier,
    // for how they are written, so their errors quote the whole address.
    Case const cases[] = {
        { server->at("/title"), {}, "failed: 127.0.0.1 is this computer or the local network" },
        { server->at("/title", "localhost"), {}, "failed: localhost is this computer or the local network" },
        { "https://localhost/x", {}, "failed: localhost is this computer or the local network" },
        { "http://10.0.0.1/", {}, "failed: 10.0.0.1 is this computer or the local network" },
        { "http://[::1]/", {},
            "failed: \u201chttp://[::1]/\u201d can't be fetched: its host is written in a way that could be read "
            "more than one way" },
        { "http://2130706433/", {},
            "failed: \u201chttp://2130706433/\u201d can't be fetched: its host isn't a plain name" },
        { server->at("/title", "kettle.example"), resolving_to("127.0.0.1"),
            "failed: kettle.example is this computer or the local network" },
        { "https://kettle.example/", resolving_to("::ffff:10.0.0.1"),
            "failed: kettle.example is this computer or the local network" },
        { "https://kettle.example/", resolving_to("fd00::1"),
            "failed: kettle.example is this computer or the local network" },
        { "ftp://kettle.example/", {},
            "failed: \u201cftp://kettle.example/\u201d can't be fetched: it isn't an https:// address" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(shown(page_title(c.address, c.reach)), c.want) << c.address;

    // Loopback allowed for a test's server still keeps the network out.
    Reach loopback = resolving_to("192.168.1.1");
    loopback.loopback = true;
    EXPECT_EQ(shown(page_title("https://kettle.example/", loopback)),
        "failed: kettle.example is this computer or the local network");
}

TEST(PageTitleAnswers, ANotModifiedPageIsNoTitle)
{
    // The fixture hands out a reference to its own servers, so nothing is stopped here; `up()` is
    // checked before any address is built.
    auto& servers = fetch_fixture::servers();
    ASSERT_TRUE(servers.up());
    Reach loopback;
    loopback.loopback = true;
    // A 304 has to come back as a failure, not as a page without a title, which would read "no
    // title".
    EXPECT_EQ(shown(page_title(servers.at("/304"), loopback)), "failed: 127.0.0.1 answered 304");
    EXPECT_EQ(shown(page_title(servers.at("/page"), loopback)), "title: Kettle notes");
}

TEST(PictureBytes, OnlyFromTheListedHostsOverHttps)
{
    auto& servers = fetch_fixture::servers();
    ASSERT_TRUE(servers.up());
    Reach const reach = servers.reach();
    // Hosts are matched whole: `pics.examplf` differs from a listed name in its last letter alone
    // and is refused.
    std::string_view const hosts[] = { "pics.example", "i.ytimg.com" };
    auto const got = [&](std::string const& address) {
        auto bytes = picture_bytes(address, hosts, reach);
        return bytes ? "bytes: " + std::to_string(bytes->size()) : "failed: " + bytes.error().message();
    };
    std::string const port = ":" + std::to_string(servers.secure);
    // A body of 5000000 bytes is cut to 4194304 (4 * 1024 * 1024) and still counts as a success.
    // Unlike page titles, a picture's redirect isn't followed, so the 302 is itself the error.
    // Plain http to a listed host gets the same message as an unlisted host.
    std::pair<std::string, std::string> const cases[] = {
        { servers.secured("/picture?n=16", "pics.example"), "bytes: 16" },
        { servers.secured("/picture?n=5000000", "pics.example"), "bytes: 4194304" },
        { servers.secured("/to?status=302&loc=/picture", "pics.example"), "failed: pics.example answered 302" },
        { servers.secured("/status/404", "i.ytimg.com"), "failed: i.ytimg.com answered 404" },
        { "http://pics.example" + port + "/picture", "failed: pictures aren't fetched from pics.example" },
        { servers.secured("/picture", "pics.examplf"), "failed: pictures aren't fetched from pics.examplf" },
        { servers.secured("/picture", "other.example"), "failed: pictures aren't fetched from other.example" },
        { servers.secured("/picture", "localhost"), "failed: pictures aren't fetched from localhost" },
        { "https://127.0.0.1" + port + "/picture", "failed: pictures aren't fetched from 127.0.0.1" },
        { "picture", "failed: \u201cpicture\u201d can't be fetched: it isn't an https:// address" },
    };
    for (auto const& [address, want] : cases)
        EXPECT_EQ(got(address), want) << address;

    // Listed, yet resolving inside: refused, never dialled.
    Reach inside = reach;
    inside.loopback = false;
    EXPECT_EQ(picture_bytes(servers.secured("/picture", "pics.example"), hosts, inside).error().message(),
        "pictures aren't fetched from pics.example");
}

TEST(PublicAddresses, ClosedRangesAndTheIpv4InsideIpv6)
{
    std::pair<char const*, bool> const cases[] = {
        { "93.184.216.34", true },
        { "192.0.0.8", true },
        { "0.1.2.3", false },
        { "10.1.1.1", false },
        { "100.64.0.1", false },
        { "127.0.0.1", false },
        { "169.254.0.1", false },
        { "172.31.0.1", false },
        { "192.0.2.1", false },
        { "198.19.0.1", false },
        { "203.0.113.9", false },
        { "224.0.0.1", false },
        { "255.255.255.255", false },
        { "2606:4700::1", true },
        { "::", false },
        { "::1", false },
        { "::ffff:127.0.0.1", false },
        { "::ffff:8.8.8.8", true },
        { "2002:0a00:0001::", false },
        { "2002:0808:0808::", true },
        { "64:ff9b::10.0.0.1", false },
        { "64:ff9b::8.8.8.8", true },
        { "64:ff9b:1::8.8.8.8", false },
        { "ff02::1", false },
        { "fc00::1", false },
        { "fe80::1", false },
        { "fec0::1", false },
        { "2001::1", false },
        { "2001:db8::1", false },
    };
    for (auto const& [text, open] : cases) {
        std::optional<Ip> const ip = Ip::parse(text);
        // Fatal, because the next line dereferences the result; it also demands that every
        // spelling in the table parses.
        ASSERT_TRUE(ip) << text;
        EXPECT_EQ(is_public(*ip), open) << text;
    }
}

TEST(FetchPool, RunsEveryJobOffTheCallersThread)
{
    std::mutex mutex;
    std::condition_variable done;
    int ran = 0;
    // Atomic because jobs write it before they take the mutex.
    std::atomic<bool> on_caller { false };
    std::thread::id const caller = std::this_thread::get_id();
    for (int i = 0; i < 12; ++i)
        spawn([&] {
            if (std::this_thread::get_id() == caller)
                on_caller = true;
            // The thread check comes before the count, so once `ran` is 12 all twelve checks are
            // done. Notifying with the lock held keeps the waiter from returning and destroying
            // `done` while `notify_all` is still using it.
            std::lock_guard lock(mutex);
            ++ran;
            done.notify_all();
        });
    // Locked only after the loop: a job run inside `spawn` on this thread could then still take
    // the mutex, and the test would fail on `on_caller` rather than hang.
    std::unique_lock lock(mutex);
    // The predicate covers jobs that finished before the wait began as well as spurious wake-ups.
    // The time limit turns a lost job into a failure.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(20), [&] { return ran == 12; }));
    EXPECT_FALSE(on_caller);
}

} // namespace net_tests
