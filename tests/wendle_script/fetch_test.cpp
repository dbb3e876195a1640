// Plugins' web requests against servers of the test's own on 127.0.0.1:
// redirects judged hop by hop, the Authorization kept to the first host and
// port, hostile answers and addresses refused before anything is sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

#include "fetch_fixture.hpp"
#include "support/eventually.hpp"
#include "wendle_plugin/oauth.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/net.hpp"

namespace fetch_tests {

using namespace wendle_script::net;
using fetch_fixture::servers;
using fetch_fixture::Servers;
using nlohmann::json;

// Base of the tests that fetch from the shared servers. SetUp points the application's log at this
// object, so a test can read in events what its requests reported. The servers outlive each test,
// so a test may compare two counts taken from them but can't rely on an absolute one.
class Fetch : public ::testing::Test {
protected:
    // A failed assertion here stops the test's body from running, so the tests themselves never
    // check that the servers are up. TearDown runs all the same.
    void SetUp() override
    {
        ASSERT_TRUE(servers().up()) << "the test servers didn't start";
        // The log function holds this fixture's address, so it has to be taken away again in
        // TearDown before the object goes.
        set_log([this](Level level, std::string message, std::string plugin) {
            std::lock_guard hold(lock);
            events.push_back({ level, std::move(message), std::move(plugin) });
        });
    }
    void TearDown() override { set_log({}); }

    std::string plain_rule() const { return "127.0.0.1:" + std::to_string(servers().plain); }
    std::string local_rule() const { return "localhost:" + std::to_string(servers().plain); }
    std::string other_rule() const { return "127.0.0.1:" + std::to_string(servers().other); }

    // Covers every host and port the ordinary tests visit, so a refusal there can't come from the
    // grant. Tests about refusals build a narrower gate of their own.
    wendle_plugin::grants::Gate gate() const { return Servers::gate_for({ plain_rule(), local_rule(), other_rule() }); }

    /// The echo's view of what reached it.
    static json echoed(tl::expected<Response, std::string> const& got)
    {
        // A failed fetch comes back as an object with the single key "failed", so a caller has to
        // look for that key before it reads "headers" or "method".
        if (!got)
            return json { { "failed", got.error() } };
        // The last argument turns exceptions off: text that isn't JSON gives a discarded value
        // instead of throwing out of the test.
        return json::parse(got->text, nullptr, false);
    }
    // Turns a result into one string for a single comparison. The text in otherwise stands for an
    // answer, so it has to differ from the error the test expects, or an unexpected success would
    // pass.
    static std::string failure(tl::expected<Response, std::string> const& got, std::string otherwise)
    {
        return got ? otherwise : got.error();
    }
    // Gives the first header of that exact spelling, and nullopt when there is none, which lets a
    // test tell an absent header from an empty one. The echo has to hold "headers" as a list of
    // name and value pairs.
    static std::optional<std::string> header_of(json const& seen, std::string_view name)
    {
        for (auto const& pair : seen["headers"])
            if (pair[0] == name)
                return pair[1].get<std::string>();
        return std::nullopt;
    }
    static std::string redirect(int status, std::string_view location)
    {
        // The location is percent-encoded so that its own ? and & stay inside loc. That is what
        // lets redirects nest: a location may itself be a /to address with a status and a loc of
        // its own.
        return "/to?status=" + std::to_string(status) + "&loc=" + wendle_plugin::oauth::encode(location);
    }

    struct Event {
        Level level;
        std::string message;
        std::string plugin;
    };
    // Held by the log function while it appends and by the tests while they read events.
    std::mutex lock;
    std::vector<Event> events;
};

// Each case sends the same request through one redirect to /echo and reads from the echo what
// arrived after it.
TEST_F(Fetch, RedirectsChangeTheMethodOnlyWhereHttpSaysSo)
{
    struct Case {
        std::string method;
        int status;
        std::string want_method;
        bool keeps_body;
    };
    // 303 turns each method tried here into GET, while 301 and 302 do so only for POST: a PUT
    // keeps its method and body through them. 307 and 308 change nothing. HEAD after 303 has to
    // become GET too, or the echo's answer would have no body to parse.
    Case const cases[] = {
        { "POST", 301, "GET", false },
        { "POST", 302, "GET", false },
        { "POST", 303, "GET", false },
        { "PUT", 303, "GET", false },
        { "HEAD", 303, "GET", false },
        { "PUT", 301, "PUT", true },
        { "PUT", 302, "PUT", true },
        { "POST", 307, "POST", true },
        { "PUT", 308, "PUT", true },
    };
    for (Case const& c : cases) {
        Request request { c.method, servers().at(redirect(c.status, "/echo")),
            { { "content-type", "text/plain" }, { "x-kept", "1" } }, std::string("the body"), {} };
        auto const got = fetch(gate(), request, std::nullopt);
        std::string const what = c.method + " " + std::to_string(c.status);
        ASSERT_TRUE(got) << what << ": " << got.error();
        json const seen = json::parse(got->text);
        EXPECT_EQ(seen["method"], c.want_method) << what;
        EXPECT_EQ(seen["body"], c.keeps_body ? "the body" : "") << what;
        // The content type describes the body, so it has to go when the body goes. A header that
        // says nothing of the body, x-kept, is sent on in either case.
        EXPECT_EQ(header_of(seen, "content-type").has_value(), c.keeps_body) << what;
        EXPECT_EQ(header_of(seen, "x-kept"), "1") << what;
        // The answer's url is the address that gave it in the end, not the one first asked for.
        EXPECT_EQ(got->url, servers().at("/echo")) << what;
    }
}

// Both sides of the limit: /chain/5 still reaches its "end", and one step more fails the whole
// fetch instead of handing back the last redirect as an answer.
TEST_F(Fetch, FiveRedirectsAreFollowedAndTheSixthIsRefused)
{
    auto const five = fetch(gate(), { "GET", servers().at("/chain/5"), {}, {}, {} }, std::nullopt);
    ASSERT_TRUE(five) << five.error();
    EXPECT_EQ(five->text, "end");
    auto const six = fetch(gate(), { "GET", servers().at("/chain/6"), {}, {}, {} }, std::nullopt);
    EXPECT_EQ(failure(six, ""), "127.0.0.1: it was sent somewhere else more than 5 times");
}

// A redirect that can't be followed isn't an error: the caller gets the 301 or 302 itself as the
// answer, and no location header with it.
TEST_F(Fetch, AnUnusableLocationMakesTheRedirectTheAnswer)
{
    for (std::string const path : { "/to?status=302", "/to?status=302&raw=1", "/to?status=301&raw=1" }) {
        auto const got = fetch(gate(), { "GET", servers().at(path), {}, {}, {} }, std::nullopt);
        ASSERT_TRUE(got) << path << ": " << got.error();
        // The status wanted is read out of the path, so a path added here with some other status
        // needs this line changed as well.
        EXPECT_EQ(got->status, path.find("301") == std::string::npos ? 302 : 301) << path;
        EXPECT_FALSE(got->headers.contains("location")) << path;
    }
}

TEST_F(Fetch, TheAuthorizationGoesOnlyToTheFirstHostAndPort)
{
    std::string const secret = "Bearer kettle";
    struct Case {
        std::string address;
        bool carried;
    };
    Case const cases[] = {
        { servers().at("/echo"), true },
        { servers().at(redirect(302, "/echo")), true },
        { servers().at(redirect(302, servers().at("/echo", "localhost"))), false },
        { servers().at(redirect(307, servers().at_other("/echo"))), false },
        // Away and back again: the first host and port carry it again.
        { servers().at(redirect(302, servers().at(redirect(302, servers().at("/echo")), "localhost"))), true },
    };
    for (Case const& c : cases) {
        json const seen = echoed(fetch(gate(), { "GET", c.address, {}, {}, {} }, secret));
        // The streamed part is evaluated only when the assertion fails, so seen["failed"] is read
        // only when that key is there.
        ASSERT_FALSE(seen.contains("failed")) << c.address << ": " << seen["failed"];
        EXPECT_EQ(header_of(seen, "authorization"), c.carried ? std::optional(secret) : std::nullopt) << c.address;
    }
}

TEST_F(Fetch, ARedirectToASiteTheGrantDoesntNameIsRefusedInTheGatesWords)
{
    // Only the plain server is granted, so the first hop passes and the second, same host but
    // another port, is refused. The port is part of what a rule names.
    auto const narrow = Servers::gate_for({ plain_rule() });
    auto const got
        = fetch(narrow, { "POST", servers().at(redirect(307, servers().at_other("/echo"))), {}, {}, {} }, std::nullopt);
    std::string const refusal
        = "Tester: 127.0.0.1:" + std::to_string(servers().other) + " isn't one of the sites it names";
    EXPECT_EQ(failure(got, ""), refusal);
    std::lock_guard hold(lock);
    // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().level, Level::Warn);
    // The log names the method of the refused hop. It is still POST because 307 keeps the method.
    EXPECT_EQ(events.back().message, "POST refused: " + refusal);
    EXPECT_EQ(events.back().plugin, "dev.tester");
}

TEST_F(Fetch, HostileRequestsAreRefusedBeforeAnythingIsSent)
{
    // Builds a Reach whose resolver gives the same address for every name. The address is copied
    // into the lambda, which outlives this call, and it has to be one Ip::parse can read, since
    // the result is dereferenced unchecked.
    auto resolving_to = [](std::string ip) {
        Reach reach;
        reach.resolve = [ip](std::string const&) {
            return wendle_shared::Result<std::vector<Ip>>(std::vector<Ip> { *Ip::parse(ip) });
        };
        return reach;
    };
    std::string const evil = "https://evil.example:" + std::to_string(servers().secure) + "/echo";
    // The host appears twice because the message is put together from two parts: the host as a
    // prefix, then a sentence that names it again.
    std::string const inside = "evil.example: evil.example leads to this computer or the local network, and it "
                               "doesn't name that";
    Reach unknown;
    unknown.resolve = [](std::string const&) {
        return wendle_shared::Result<std::vector<Ip>>(
            wendle_shared::fail(wendle_shared::ErrorKind::NotFound, "there's no such site"));
    };
    // evil.example is granted with its port, so the cases that use it get past the check of the
    // name and can only be refused for the address it leads to.
    auto const hostile
        = Servers::gate_for({ plain_rule(), "evil.example:" + std::to_string(servers().secure), "nowhere.example" });
    struct Case {
        std::string name;
        Request request;
        Reach reach;
        std::string want;
    };
    std::vector<Case> const cases = {
        { "private", { "GET", evil, {}, {}, {} }, resolving_to("10.1.2.3"), inside },
        { "loopback", { "GET", evil, {}, {}, {} }, resolving_to("127.0.0.1"), inside },
        { "v6 loopback", { "GET", evil, {}, {}, {} }, resolving_to("::1"), inside },
        { "mapped loopback", { "GET", evil, {}, {}, {} }, resolving_to("::ffff:127.0.0.1"), inside },
        { "metadata", { "GET", evil, {}, {}, {} }, resolving_to("169.254.169.254"), inside },
        { "unique local", { "GET", evil, {}, {}, {} }, resolving_to("fc00::1"), inside },
        { "to loopback", { "GET", servers().at(redirect(302, "http://127.0.0.1/")), {}, {}, {} }, {},
            "Tester: 127.0.0.1:80 isn't one of the sites it names" },
        { "to redis", { "GET", servers().at(redirect(302, "http://localhost:6379/")), {}, {}, {} }, {},
            "Tester: localhost:6379 isn't one of the sites it names" },
        { "to private", { "GET", servers().at(redirect(302, "https://10.0.0.1/")), {}, {}, {} }, {},
            "Tester: 10.0.0.1:443 isn't one of the sites it names" },
        { "to a file", { "GET", servers().at(redirect(302, "file:///etc/passwd")), {}, {}, {} }, {},
            "Tester: \u201cfile:///etc/passwd\u201d can't be fetched: it isn't an https:// address" },
        { "to gopher", { "GET", servers().at(redirect(302, "gopher://x/")), {}, {}, {} }, {},
            "Tester: \u201cgopher://x/\u201d can't be fetched: it isn't an https:// address" },
        { "header value", { "GET", servers().at("/echo"), { { "x-a", "a\r\nHost: evil" } }, {}, {} }, {},
            "127.0.0.1: the header \u201cx-a\u201d holds a line break" },
        { "header name", { "GET", servers().at("/echo"), { { "a b", "1" } }, {}, {} }, {},
            "127.0.0.1: \u201ca b\u201d can't name a header" },
        { "no such site", { "GET", "https://nowhere.example/", {}, {}, {} }, unknown,
            "nowhere.example: there's no such site" },
    };
    for (Case const& c : cases) {
        // The count is itself fetched from the plain server. Asking for it mustn't raise
        // "requests", or the difference of 0 wanted below could never come out.
        long const before = servers().count("requests");
        auto const got = fetch(hostile, c.request, std::nullopt, c.reach);
        EXPECT_EQ(failure(got, "(answered)"), c.want) << c.name;
        // Only the refused redirects' first hop reached a server.
        long const sent = c.name.starts_with("to ") ? 1 : 0;
        // This is what shows that the refusal came first: the right error alone could also follow
        // a request that had already gone out.
        EXPECT_EQ(servers().count("requests") - before, sent) << c.name;
    }
}

TEST_F(Fetch, TheAddressCheckedIsTheAddressDialled)
{
    // The name answers the server first and a private address afterwards:
    // the connection keeps to what was judged, and the name is asked once.
    std::atomic<int> asked { 0 };
    Reach reach = servers().reach();
    reach.resolve = [&](std::string const&) {
        return wendle_shared::Result<std::vector<Ip>>(
            std::vector<Ip> { asked++ == 0 ? Ip::v4(127, 0, 0, 1) : Ip::v4(10, 0, 0, 1) });
    };
    auto const hub = Servers::gate_for({ "hub.example:" + std::to_string(servers().secure) });
    auto const got = fetch(hub, { "GET", servers().secured("/echo", "hub.example"), {}, {}, {} }, std::nullopt, reach);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->status, 200);
    // A second lookup would get 10.0.0.1. A count of one shows that the connection used the
    // address already judged and didn't ask for the name again.
    EXPECT_EQ(asked.load(), 1);

    // A grant that names this computer reaches it as resolved.
    auto const local = fetch(gate(), { "GET", servers().at("/echo", "localhost"), {}, {}, {} }, std::nullopt);
    EXPECT_TRUE(local) << local.error();
}

// The cap is inclusive: an answer of exactly ANSWER_CAP bytes is read whole, and one byte more
// fails the fetch instead of giving a cut text.
TEST_F(Fetch, AnswersPastTheCapOrTheTimeLimitFail)
{
    std::string const big = std::to_string(ANSWER_CAP + 1);
    std::string const full = std::to_string(ANSWER_CAP);
    Reach quick;
    // One second for a hop against a stall of s=3, which keeps the case short. The error repeats
    // the limit as a bare number, hence "1 seconds".
    quick.hop_seconds = 1;
    struct Case {
        std::string path;
        Reach reach;
        std::string want;
    };
    Case const cases[] = {
        { "/big?n=" + big, {}, "127.0.0.1: its answer is more than 10 MB" },
        { "/big?length=0&n=" + big, {}, "127.0.0.1: its answer is more than 10 MB" },
        { "/big?n=" + full, {}, "" },
        { "/big?length=0&n=" + full, {}, "" },
        { "/stall?s=3", quick, "127.0.0.1: it took longer than 1 seconds" },
    };
    for (Case const& c : cases) {
        auto const got = fetch(gate(), { "GET", servers().at(c.path), {}, {}, {} }, std::nullopt, c.reach);
        // An empty want stands for success, so one comparison covers both the cases that fail and
        // those that answer.
        EXPECT_EQ(got ? std::string() : got.error(), c.want) << c.path;
        if (got) {
            EXPECT_EQ(got->text.size(), ANSWER_CAP) << c.path;
        }
    }
}

TEST_F(Fetch, AClosedPortCantBeReached)
{
    // Binding to port 0 lets the system pick a free port, and getsockname tells which. The socket
    // never listens and is closed before the fetch, so nothing is there to answer.
    int const probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
    // The port is stored in network byte order and has to be turned round before it is written
    // into the rule and the address.
    int const port = ntohs(address.sin_port);
    ::close(probe);
    // The port is granted, so the failure comes from connecting and not from the gate.
    auto const closed = Servers::gate_for({ "127.0.0.1:" + std::to_string(port) });
    auto const got
        = fetch(closed, { "GET", "http://127.0.0.1:" + std::to_string(port) + "/", {}, {}, {} }, std::nullopt);
    EXPECT_EQ(failure(got, ""), "127.0.0.1: it couldn't be reached");
}

// An error status is still an answer: the fetch succeeds with 500 and its text, and fails only
// when no usable answer arrives.
TEST_F(Fetch, AnswersKeepTheirStatusHeadersAndText)
{
    auto const failed = fetch(gate(), { "GET", servers().at("/status/500"), {}, {}, {} }, std::nullopt);
    ASSERT_TRUE(failed) << failed.error();
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(failed->text, "status body");

    auto const cookies = fetch(gate(), { "GET", servers().at("/cookies"), {}, {}, {} }, std::nullopt);
    ASSERT_TRUE(cookies) << cookies.error();
    // Headers are looked up by lower-case name and hold one string each, so the cookies are
    // expected as a single value, "a, b".
    EXPECT_EQ(cookies->headers.at("set-cookie"), "a, b");
    EXPECT_FALSE(cookies->headers.contains("x-odd"));
    EXPECT_EQ(cookies->headers.at("x-kept"), "yes");

    // Each as python3's bytes.decode("utf-8", "replace") gives it.
    std::pair<std::string, std::string> const bytes[] = {
        { "e282", "\uFFFDA" },
        { "f08080", "\uFFFD\uFFFD\uFFFDA" },
        { "eda080", "\uFFFD\uFFFD\uFFFDA" },
        { "ff", "\uFFFDA" },
        { "e28241", "\uFFFDAA" },
        { "f4908080", "\uFFFD\uFFFD\uFFFD\uFFFDA" },
        { "c0af", "\uFFFD\uFFFDA" },
        { "f0908080", "\U00010000A" },
        { "cafe", "\uFFFD\uFFFDA" },
        { "80", "\uFFFDA" },
    };
    for (auto const& [hex, want] : bytes) {
        // Every sequence is sent with 41, the letter A, after it. The A has to survive in the
        // text, which shows that decoding picks up again right after the bad bytes: e282 goes out
        // as e28241 and comes back as one replacement mark and an A.
        auto const got = fetch(gate(), { "GET", servers().at("/bytes?hex=" + hex + "41"), {}, {}, {} }, std::nullopt);
        ASSERT_TRUE(got) << hex;
        EXPECT_EQ(got->text, want) << hex;
    }
}

// Every plugin and the application's own page titles share the pool's
// threads, each keeping its connections: an answer whose status carries no
// body, sent with one all the same, leaves the next request on that thread
// unspoilt.
TEST_F(Fetch, ABodyAfterAnAnswerThatHasNoneSpoilsNoLaterRequest)
{
    for (int const status : { 204, 304 }) {
        auto const bare
            = fetch(gate(), { "GET", servers().at("/status/" + std::to_string(status)), {}, {}, {} }, std::nullopt);
        ASSERT_TRUE(bare) << status << ": " << bare.error();
        EXPECT_EQ(bare->status, status);
        EXPECT_EQ(bare->text, "");
        // Bytes left over on a kept connection would be read as the start of the next answer, so
        // the requests that follow have to show both the right status and the right text. Two are
        // made, so that the one after next is covered as well.
        for (int i = 0; i < 2; ++i) {
            auto const next = fetch(gate(), { "GET", servers().at("/status/500"), {}, {}, {} }, std::nullopt);
            ASSERT_TRUE(next) << status << ": " << next.error();
            EXPECT_EQ(next->status, 500) << status;
            EXPECT_EQ(next->text, "status body") << status;
        }
    }
}

// A redirect hop is logged at Debug and the final answer at Info, one event each. Both hops had a
// query, /to with its loc and /echo with secret=1, and neither may appear in the message.
TEST_F(Fetch, EachHopIsLoggedWithoutItsQuery)
{
    auto const got = fetch(gate(), { "GET", servers().at(redirect(302, "/echo?secret=1")), {}, {}, {} }, std::nullopt);
    ASSERT_TRUE(got) << got.error();
    std::lock_guard hold(lock);
    // Asserted before the indexing below, which would otherwise read past the end.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].level, Level::Debug);
    EXPECT_EQ(events[0].message, "GET 127.0.0.1/to: 302, redirected");
    EXPECT_EQ(events[1].level, Level::Info);
    // The time taken differs from run to run, so only the text on either side of it is compared.
    EXPECT_TRUE(events[1].message.starts_with("GET 127.0.0.1/echo: 200 in ")) << events[1].message;
    EXPECT_TRUE(events[1].message.ends_with(" ms")) << events[1].message;
}

TEST_F(Fetch, TheSiteTableRecordsEachCoveredHop)
{
    using wendle_plugin::net::Sites;
    // The table is the process's: each run of this test is a plugin of its own.
    static int runs = 0;
    // When the tests are repeated in one process the ids run dev.sites0, dev.sites1 and so on.
    // With a fixed id, times would go on from the run before and no longer be 1.
    std::string const id = "dev.sites" + std::to_string(runs++);
    auto const plugin = Servers::gate_for({ plain_rule(), other_rule() }, id);
    // A redirect hop, then its final hop elsewhere.
    ASSERT_TRUE(
        fetch(plugin, { "GET", servers().at(redirect(302, servers().at_other("/echo"))), {}, {}, {} }, std::nullopt));
    auto const first = Sites::global().get(id, plain_rule());
    auto const second = Sites::global().get(id, other_rule());
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->failed);
    EXPECT_FALSE(second->failed);
    // Each hop counts for its own site: the redirect adds one to the first rule and nothing more,
    // though the fetch went on elsewhere.
    EXPECT_EQ(first->times, 1u);

    // A hop that fails is recorded failed; an uncovered target not at all.
    ASSERT_FALSE(
        fetch(plugin, { "GET", servers().at("/big?n=" + std::to_string(ANSWER_CAP + 1)), {}, {}, {} }, std::nullopt));
    // The same site was recorded as answered a moment ago, so this also shows that a later failure
    // replaces the earlier outcome.
    EXPECT_TRUE(Sites::global().get(id, plain_rule())->failed);
    ASSERT_FALSE(
        fetch(plugin, { "GET", servers().at(redirect(302, "http://localhost:6379/")), {}, {}, {} }, std::nullopt));
    // The first hop was covered and sent, but the place it pointed to was refused by the gate.
    // Nothing may be kept under a site the plugin was never granted.
    EXPECT_FALSE(Sites::global().get(id, "localhost:6379"));
}

TEST(FetchParts, JoinedAndForm)
{
    // Both addresses are dereferenced without a check, so they have to be ones that Target::parse
    // accepts.
    auto const target = *wendle_plugin::net::Target::parse("https://h.x:8443/a/b?x=1");
    auto const bare = *wendle_plugin::net::Target::parse("https://h.x");
    // A relative location replaces what follows the last slash of the path and drops the old
    // query: "c" against /a/b?x=1 gives /a/c, and an empty one gives /a/. One that starts with //
    // takes only the scheme from the base. A location that holds a whole address, be it only in
    // its query, is expected back just as written.
    std::tuple<wendle_plugin::net::Target, std::string, std::string> const cases[] = {
        { target, "c", "https://h.x:8443/a/c" },
        { target, "", "https://h.x:8443/a/" },
        { target, "/p?q", "https://h.x:8443/p?q" },
        { target, "/r?next=http://10.0.0.1/", "/r?next=http://10.0.0.1/" },
        { target, "//h.y/p", "https://h.y/p" },
        { bare, "c", "https://h.x/c" },
        { bare, "http://o.x/", "http://o.x/" },
    };
    for (auto const& [from, location, want] : cases)
        EXPECT_EQ(joined(from, location), want) << location;

    std::pair<std::string, std::string> const pairs[] = { { "a b", "\u00e9" }, { "x", "" } };
    EXPECT_EQ(form(pairs), "a%20b=%C3%A9&x=");
    EXPECT_EQ(form({}), "");
}

TEST(FetchParts, FailureWording)
{
    using Kind = Failure::Kind;
    // The number of seconds shows only in the wording for TimedOut, and the failure's own text
    // only in that for Other. The remaining kinds have fixed sentences.
    std::pair<Failure, std::string> const cases[] = {
        { { Kind::TimedOut, {}, 30 }, "it took longer than 30 seconds" },
        { { Kind::NoSuchSite, {}, 30 }, "there's no such site" },
        { { Kind::Unreachable, {}, 30 }, "it couldn't be reached" },
        { { Kind::TooLarge, {}, 30 }, "its answer is more than 10 MB" },
        { { Kind::Other, "SSL certificate problem", 30 }, "SSL certificate problem" },
    };
    for (auto const& [failure, want] : cases)
        EXPECT_EQ(failed(failure), want);
}

TEST(ScriptRequests, AreReadOrRefusedInTheScriptsWords)
{
    using wendle_plugin::store::Value;
    using Table = Value::Table;
    Value const url("https://a.x/");
    struct Case {
        std::string name;
        Value value;
        std::string want;
    };
    // The refusals also fix the order of the checks. The table with only "timeout" has no url
    // either, yet the unknown field is what gets reported. An empty method is refused like an
    // unknown one and doesn't fall back to GET.
    std::vector<Case> const cases = {
        { "a number", Value(std::int64_t(5)), "a request is an address, or an object with its url" },
        { "a list", Value(Value::List {}), "a request is an address, or an object with its url" },
        { "unknown key first", Value(Table { { "timeout", Value(std::int64_t(1)) } }),
            "a request has no field \u201ctimeout\u201d" },
        { "no url", Value(Table { { "method", "GET" } }), "a request needs its url" },
        { "url a number", Value(Table { { "url", Value(std::int64_t(1)) } }), "a request's url is text" },
        { "headers a list", Value(Table { { "url", url }, { "headers", Value(Value::List {}) } }),
            "a request's headers are an object of text" },
        { "header a number",
            Value(Table { { "url", url }, { "headers", Value(Table { { "X", Value(std::int64_t(5)) } }) } }),
            "header \u201cX\u201d is text" },
        { "body a number", Value(Table { { "url", url }, { "body", Value(std::int64_t(5)) } }),
            "a request's body is text" },
        { "body and json", Value(Table { { "url", url }, { "body", "b" }, { "json", Value(true) } }),
            "a request has one of body, json and form" },
        { "json and form", Value(Table { { "url", url }, { "form", Value(Table {}) }, { "json", Value(true) } }),
            "a request has one of body, json and form" },
        { "form a text", Value(Table { { "url", url }, { "form", "a=b" } }), "a request's form is an object" },
        { "form value a list",
            Value(Table { { "url", url }, { "form", Value(Table { { "k", Value(Value::List {}) } }) } }),
            "form field \u201ck\u201d is text or a number" },
        { "trace", Value(Table { { "url", url }, { "method", "TRACE" } }), "there's no method \u201cTRACE\u201d" },
        { "empty method", Value(Table { { "url", url }, { "method", "" } }), "there's no method \u201c\u201d" },
        { "method a flag", Value(Table { { "url", url }, { "method", Value(true) } }), "a request's method is text" },
        { "account a number", Value(Table { { "url", url }, { "account", Value(std::int64_t(1)) } }),
            "a request's account is text" },
        { "too big", Value(Table { { "url", url }, { "body", Value(std::string(ANSWER_CAP + 1, 'x')) } }),
            "a request's body is at most 10 MB" },
    };
    for (Case const& c : cases) {
        auto const got = Request::from_value(c.value);
        // "(read)" is none of the refusals, so a request accepted by mistake fails the comparison
        // and shows up under its case's name.
        EXPECT_EQ(got ? std::string("(read)") : got.error(), c.want) << c.name;
    }
    // Every name wendle sets itself, in any case, named as written.
    for (std::string const name : { "te", "Host", "UPGRADE", "Trailer", "connection", "Keep-Alive", "content-length",
             "Proxy-Connection", "transfer-encoding", "Proxy-Authorization" }) {
        // The names are compared without regard to case, but the message repeats the script's own
        // spelling, as "UPGRADE" here.
        auto const got
            = Request::from_value(Value(Table { { "url", url }, { "headers", Value(Table { { name, "v" } }) } }));
        EXPECT_EQ(got ? std::string("(read)") : got.error(), "header \u201c" + name + "\u201d is wendle's to set");
    }
}

TEST(ScriptRequests, WhatIsReadIsWhatGoesOut)
{
    using wendle_plugin::store::Value;
    using Table = Value::Table;
    Value const url("https://a.x/");
    struct Case {
        std::string name;
        Value value;
        Request want;
    };
    // Without a method, a body, json or form makes the request a POST, even when it is empty: the
    // body is then an empty string and not absent. Header names are put in lower case, and the
    // content type for json or form is added after the script's own headers, unless the script
    // gave one. Form fields and json keys go out in sorted order. Floats are written without an
    // exponent, so 1e21 becomes a 1 with 21 zeros and 2.0 becomes 2.
    std::vector<Case> const cases = {
        { "an address", url, { "GET", "https://a.x/", {}, {}, {} } },
        { "lower-case method", Value(Table { { "url", url }, { "method", "patch" } }),
            { "PATCH", "https://a.x/", {}, {}, {} } },
        { "a body makes a post", Value(Table { { "url", url }, { "body", "" } }),
            { "POST", "https://a.x/", {}, std::string(), {} } },
        { "json",
            Value(Table { { "url", url },
                { "json",
                    Value(Table { { "b", Value(std::int64_t(1)) }, { "a", Value(Value::List { Value(true) }) } }) },
                { "headers", Value(Table { { "X-B", "2" }, { "A", "1" } }) } }),
            { "POST", "https://a.x/", { { "a", "1" }, { "x-b", "2" }, { "content-type", "application/json" } },
                std::string(R"({"a":[true],"b":1})"), {} } },
        { "its own type",
            Value(Table { { "url", url }, { "json", Value(true) },
                { "headers", Value(Table { { "Content-Type", "text/x" } }) } }),
            { "POST", "https://a.x/", { { "content-type", "text/x" } }, std::string("true"), {} } },
        { "form",
            Value(Table { { "url", url }, { "method", "PUT" },
                { "form",
                    Value(Table { { "a b", "c&d" }, { "n", Value(1.5) }, { "ok", Value(true) },
                        { "i", Value(std::int64_t(-3)) } }) } }),
            { "PUT", "https://a.x/", { { "content-type", "application/x-www-form-urlencoded" } },
                std::string("a%20b=c%26d&i=-3&n=1.5&ok=true"), {} } },
        { "floats",
            Value(Table { { "url", url },
                { "form",
                    Value(Table { { "a", Value(1e21) }, { "b", Value(2.0) }, { "c", Value(1e-7) },
                        { "d", Value(std::nan("")) }, { "e", Value(-HUGE_VAL) } }) } }),
            { "POST", "https://a.x/", { { "content-type", "application/x-www-form-urlencoded" } },
                std::string("a=1000000000000000000000&b=2&c=0.0000001&d=NaN&e=-inf"), {} } },
        { "an empty form", Value(Table { { "url", url }, { "form", Value(Table {}) } }),
            { "POST", "https://a.x/", { { "content-type", "application/x-www-form-urlencoded" } }, std::string(),
                {} } },
        { "an account", Value(Table { { "url", url }, { "account", "hub" } }),
            { "GET", "https://a.x/", {}, {}, std::string("hub") } },
        { "the largest body", Value(Table { { "url", url }, { "body", Value(std::string(ANSWER_CAP, 'x')) } }),
            { "POST", "https://a.x/", {}, std::string(ANSWER_CAP, 'x'), {} } },
    };
    // Compared field by field, so that a failure tells which part of the request differs.
    for (Case const& c : cases) {
        auto const got = Request::from_value(c.value);
        ASSERT_TRUE(got) << c.name << ": " << got.error();
        EXPECT_EQ(got->method, c.want.method) << c.name;
        EXPECT_EQ(got->headers, c.want.headers) << c.name;
        EXPECT_EQ(got->body, c.want.body) << c.name;
        EXPECT_EQ(got->account, c.want.account) << c.name;
        EXPECT_EQ(got->url, c.want.url) << c.name;
    }
}

TEST(ScriptRequests, TheAnswerTable)
{
    using wendle_plugin::store::Value;
    // The fields stand in the order url, text, headers, status.
    Response const answer { "https://a.x/p", "text", { { "set-cookie", "a, b" } }, 404 };
    Value const want(Value::Table {
        { "headers", Value(Value::Table { { "set-cookie", "a, b" } }) },
        { "ok", Value(false) },
        { "status", Value(std::int64_t(404)) },
        { "text", "text" },
        { "url", "https://a.x/p" },
    });
    EXPECT_EQ(answer.to_value(), want);
    Response ok = answer;
    ok.status = 204;
    // ok is worked out from the status when the table is made: 404 gives false above, and the same
    // answer with 204 gives true.
    EXPECT_EQ(std::get<bool>(std::get<Value::Table>(ok.to_value().value).at("ok").value), true);
}

// Holds each job inside the pool until the test lets it go, so how many run at once and which
// comes next can be seen without relying on timing. The counters and lists are read and changed
// only under the mutex.
TEST(FetchPool, FourRunAtOnceInTheOrderQueued)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> started;
    // Sized for all the jobs beforehand and never resized, as each job waits on its own entry.
    std::vector<bool> released(20, false);
    int running = 0;
    // The highest value running ever had, so a moment with five jobs would still be seen at the
    // end.
    int most = 0;
    for (int i = 0; i < 20; ++i)
        spawn([&, i] {
            std::unique_lock hold(mutex);
            started.push_back(i);
            most = std::max(most, ++running);
            changed.notify_all();
            // Waiting gives up the mutex, which lets the other jobs get in and count themselves
            // while this one is held.
            changed.wait(hold, [&] { return bool(released[std::size_t(i)]); });
            --running;
            changed.notify_all();
        });
    // Every spawn returned while the workers were held: it never waits.
    std::unique_lock hold(mutex);
    ASSERT_TRUE(changed.wait_for(hold, wendle_test::HUNG, [&] { return started.size() == 4; }));
    std::vector<int> first = started;
    // Four workers take the first four jobs, but which of them gets the mutex first is open, so
    // the order is set aside here and only the set is compared.
    std::ranges::sort(first);
    EXPECT_EQ(first, (std::vector<int> { 0, 1, 2, 3 }));
    // One worker free at a time: the job it takes next is the next queued.
    for (std::size_t next = 4; next < 20; ++next) {
        // At the top of each round the last four entries of started are the jobs still held.
        // Letting the oldest of them go frees one worker: with next at 4 it is started[0], and job
        // 4 has to follow; with next at 19 it is started[15].
        released[std::size_t(started[next - 4])] = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(hold, wendle_test::HUNG, [&] { return started.size() == next + 1; }));
        EXPECT_EQ(started.back(), int(next));
    }
    // The last four jobs are still held at this point, since the loop let go of only sixteen.
    std::fill(released.begin(), released.end(), true);
    changed.notify_all();
    // Waits for the jobs to leave before the mutex, the condition variable and the lists they
    // refer to are destroyed with this function.
    ASSERT_TRUE(changed.wait_for(hold, wendle_test::HUNG, [&] { return running == 0; }));
    EXPECT_EQ(most, 4);
}

} // namespace fetch_tests
