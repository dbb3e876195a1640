/*
 * Runs the update client's fetching, key handling, channel listing and update checks against a
 * local HTTPS server and real sockets. Tests on the fixture publish documents on the server,
 * usually signed with the fixture's key, then call get or a Source pointed at that server and
 * compare the result or the start of the error text. The server's request log shows which
 * addresses were asked for and in what order, so a test can also prove that a refusal came before
 * any traffic. Source construction and the ordering of channels are tested without a server.
 */
#include "wendle_update/source.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "feed_fixture.hpp"
#include "wendle_update/fetch.hpp"

namespace source_tests {

using namespace wendle_update;
using wendle_update_test::FeedServer;
using wendle_update_test::KeyPair;

// GoogleTest builds a new fixture for each test, so the request log starts empty and no document
// or key carries over from another test.
class Feed : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a server that didn't start is
    // reported once with its own problem text.
    void SetUp() override { ASSERT_FALSE(server.address().empty()) << server.problem(); }

    // Filled in directly rather than through Source::made, so the address is used as it stands and
    // signer's key is the only one trusted. The own channel is "beta", which the expectations of
    // the check tests depend on.
    Source source() const { return Source { server.address(), { signer.key }, "beta" }; }

    // Doubled braces are fmt's escape for a literal brace, so the closing run of six leaves three:
    // the asset, the assets and the document. Passing another platform gives a well-formed
    // manifest with no download for this build.
    static std::string release(std::string_view version, std::string_view channel, std::string_view platform = PLATFORM)
    {
        return fmt::format(R"({{"version":"{}","channel":"{}","assets":{{"{}":{{"url":"https://h/w.zip",)"
                           R"("sha256":"ab","size":1}}}}}})",
            version, channel, platform);
    }

    FeedServer server;
    KeyPair signer = KeyPair::make();
};

TEST_F(Feed, GetReadsBodiesUnderTheirCaps)
{
    // The cap is exclusive: a body of cap - 1 bytes is returned whole, while one of exactly cap
    // bytes is an error and not a truncated body.
    for (std::size_t const cap : { CHANNELS_CAP, MANIFEST_CAP, SIGNATURE_CAP }) {
        server.put("under", std::string(cap - 1, 'x'));
        server.put("at", std::string(cap, 'x'));
        auto const under = get(server.address() + "/under", cap);
        ASSERT_TRUE(under) << cap << ": " << under.error().message();
        EXPECT_EQ(under->size(), cap - 1);
        auto const at = get(server.address() + "/at", cap);
        ASSERT_FALSE(at) << cap;
        EXPECT_EQ(at.error().message(),
            fmt::format("couldn't read {}/at: it reached the limit of {} bytes", server.address(), cap));
    }
    server.put("empty", "");
    // With a cap of 1 only an empty body fits. The "?" fallback keeps a failed fetch from looking
    // like an empty success.
    EXPECT_EQ(get(server.address() + "/empty", 1).value_or("?"), "");
    // The length is given because the literal begins with a NUL; without it the string would be
    // empty and the test would compare nothing.
    std::string const bytes("\0\xff\r\n", 4);
    server.put("bytes", bytes);
    EXPECT_EQ(get(server.address() + "/bytes", 8).value_or("?"), bytes) << "the body as it came";
}

TEST_F(Feed, GetRefusesWhatIsNotPlainHttpsSuccess)
{
    server.put("doc", "body");
    std::string const plain = "http://127.0.0.1:" + server.address().substr(server.address().rfind(':') + 1) + "/doc";
    struct Case {
        std::string address;
        bool ok;
    };
    // The number in a hop address is how many redirects come before the document: ten are
    // followed, eleven are refused.
    Case const cases[] = {
        { server.address() + "/status/404", false },
        { server.address() + "/status/500", false },
        { server.address() + "/status/403", false },
        { plain, false },
        { server.address() + "/plain/doc", false },
        { server.address() + "/hop/10/doc", true },
        { server.address() + "/hop/11/doc", false },
        { server.address() + "/missing", false },
    };
    for (Case const& c : cases) {
        auto const body = get(c.address, 100);
        EXPECT_EQ(body.has_value(), c.ok) << c.address;
        if (body) {
            EXPECT_EQ(*body, "body");
        } else {
            // The error names the address the caller passed in, even when a redirect was what
            // failed, and a reason must follow that prefix.
            std::string const start = "couldn't reach " + c.address + ": ";
            EXPECT_TRUE(body.error().message().starts_with(start)) << body.error().message();
            EXPECT_GT(body.error().message().size(), start.size());
        }
    }
    // Only the ten redirects' end was fetched: neither plain address, nor
    // the eleventh redirect's target.
    auto const asked = server.requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/doc"), 1);
}

TEST(Fetching, AServerThatNeverAnswersFailsAtTheConnectionLimit)
{
    // Listening, so the connection opens, but nothing ever answers the
    // handshake.
    int const listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Zeroed, so the port is 0 and bind lets the kernel choose a free one; getsockname then reads
    // the chosen port back for the URL.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes TCP connections from the backlog, so the client gets connected although
    // accept is never called.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::string const url = fmt::format("https://127.0.0.1:{}/channels.json", ntohs(address.sin_port));
    Limits limits;
    // The TLS handshake counts against the connect limit, so a short one ends the wait here.
    limits.connect = std::chrono::milliseconds(200);
    // The listener stays open until this returns; closing it earlier would turn the timeout into a
    // refused or dropped connection.
    auto const body = get(url, 100, limits);
    ::close(listener);
    ASSERT_FALSE(body);
    EXPECT_TRUE(body.error().message().starts_with("couldn't reach " + url + ": ")) << body.error().message();
}

TEST(Sources, ComeOnlyWithAValidKey)
{
    // The build's own settings name no release key.
    EXPECT_EQ(Source::built_in(), std::nullopt);
    EXPECT_EQ(Source::made("https://h", "", "beta"), std::nullopt);
    EXPECT_EQ(
        Source::made("https://h", "abc, 0200000000000000000000000000000000000000000000000000000000000000", "beta"),
        std::nullopt);
    KeyPair const key = KeyPair::make();
    // Spaces around the address and its trailing slashes are trimmed, and an unusable word beside
    // a good key is dropped without spoiling it. The trimming is what leaves single slashes in the
    // addresses built below.
    auto const made = Source::made(" https://h/x// ", "nonsense " + key.hex(), "beta");
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, (Source { "https://h/x", { key.key }, "beta" }));
    EXPECT_EQ(made->channels_address(), "https://h/x/channels.json");
    EXPECT_EQ(made->manifest_address("stable"), "https://h/x/stable/latest.json");
}

TEST(Channels, AreOfferedValidOnceInOrderAtMostSixteen)
{
    using channels::Published;
    // Compares names alone; the versions attached to offers are checked separately at the end.
    auto const names = [](std::vector<Offered> const& list) {
        std::vector<std::string> out;
        for (Offered const& o : list)
            out.push_back(o.name);
        return out;
    };
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back("c" + std::to_string(i));
    // The ordered names come first, then the others as published: c19, c18, then c0 to c13 make 2
    // + 14 = 16, and c14 to c17 fall off.
    std::vector<std::string> first_sixteen { "c19", "c18" };
    for (int i = 0; i < 14; ++i)
        first_sixteen.push_back("c" + std::to_string(i));
    struct Case {
        Published published;
        std::vector<std::string> offered;
    };
    // The order list moves names forward but can't add any: channels a, b, c, d with order c, x,
    // a, c give c, a, b, d, since x isn't published and the second c is a repeat. Names with
    // capitals, underscores or spaces, empty names and names over 32 characters are dropped.
    Case const cases[] = {
        { { { "beta", "stable", "beta", "Stable", "x_y", "bleeding" }, { "stable", "beta" }, {} },
            { "stable", "beta", "bleeding" } },
        { { { "beta", "stable", "nightly" }, {}, {} }, { "beta", "stable", "nightly" } },
        { { { "a", "b", "c", "d" }, { "c", "x", "a", "c" }, {} }, { "c", "a", "b", "d" } },
        { { twenty, { "c19", "c18" }, {} }, first_sixteen },
        { { { "", "Beta", "x y", std::string(33, 'a') }, {}, {} }, {} },
        { { { std::string(32, 'a'), "0-9" }, {}, {} }, { std::string(32, 'a'), "0-9" } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(names(offered(c.published)), c.offered) << ::testing::PrintToString(c.published.channels);

    // A version doesn't bring back an invalid name, and a channel without one is still offered,
    // with no version.
    Published const with_versions { { "beta", "x_y", "stable" }, {}, { { "beta", "2.0.0-beta.1" }, { "x_y", "9" } } };
    EXPECT_EQ(
        offered(with_versions), (std::vector<Offered> { { "beta", "2.0.0-beta.1" }, { "stable", std::nullopt } }));
}

TEST_F(Feed, ChannelsAreReadFromTheSignedList)
{
    // A repeated key inside versions is tolerated and the last value wins, and the unknown field x
    // is ignored. A repeated channels field is refused further down.
    server.put_signed("channels.json",
        R"({"channels":["stable","beta","Beta"],"order":["beta"],"versions":{"beta":"0.3.0-beta.1","beta":"0.3.0-beta.2"},"x":1})",
        signer);
    auto const list = source().channels();
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(*list, (std::vector<Offered> { { "beta", "0.3.0-beta.2" }, { "stable", std::nullopt } }));
    // The document is fetched first and its signature second, once each.
    EXPECT_EQ(server.requests(), (std::vector<std::string> { "/channels.json", "/channels.json.sig" }));

    // Both order and versions may be left out.
    server.put_signed("channels.json", R"({"channels":["stable"]})", signer);
    EXPECT_EQ(source().channels().value_or(std::vector<Offered> {}), (std::vector<Offered> { { "stable", {} } }));

    struct Refused {
        std::string document;
        std::string signature; // empty: a good one
        std::string error; // its start
    };
    Refused const refused[] = {
        { R"({"channels":["stable"]})", KeyPair::make().sign(R"({"channels":["stable"]})"),
            "its signature isn't by a key this build trusts" },
        { R"({"channels":["stable"]})", "zz", "that isn't hex" },
        { R"({"order":["stable"]})", "", "its channels aren't a list: missing field `channels`" },
        { R"({"channels":"stable"})", "", "its channels aren't a list: invalid type: a string, expected a list" },
        { R"({"channels":["stable"],"channels":[]})", "", "its channels aren't a list: duplicate field `channels`" },
        { R"({"channels":[1]})", "", "its channels aren't a list: invalid type: integer `1`" },
        { R"({"channels":[],"versions":{"a":1}})", "", "its channels aren't a list: invalid type: integer `1`" },
        { "{", "", "its channels aren't a list: parse error" },
    };
    for (Refused const& r : refused) {
        server.put("channels.json", r.document);
        // Signed here rather than by put_signed so a case can supply its own signature. The others
        // get a good one, so what they fail on is the content.
        server.put("channels.json.sig", r.signature.empty() ? signer.sign(r.document) : r.signature);
        auto const out = source().channels();
        ASSERT_FALSE(out) << r.document;
        EXPECT_TRUE(out.error().message().starts_with(r.error)) << out.error().message();
    }
    server.put("channels.json", std::string(CHANNELS_CAP, ' '));
    EXPECT_TRUE(source().channels().error().message().starts_with("couldn't read ")) << "the cap holds";
    // put writes the file and returns its path, so removing that leaves the signature missing
    // whatever the loop left behind. The list itself is then readable, and the failure comes from
    // the second request.
    std::filesystem::remove(server.put("channels.json.sig", ""));
    server.put("channels.json", "{}");
    EXPECT_EQ(source().channels().error().message().substr(0, 15), "couldn't reach ");
}

TEST_F(Feed, CheckAsksNothingOfAnInvalidChannel)
{
    // The name becomes part of the request path, so it is judged before anything is sent; the
    // empty request log below proves it.
    for (std::string const& name :
        std::vector<std::string> { "Beta", "", std::string(33, 'a'), "be ta", "beta/../x" }) {
        auto const out = source().check(name, "1.0.0");
        ASSERT_FALSE(out) << name;
        EXPECT_EQ(out.error().message(), "\u201c" + name + "\u201d isn't a channel");
    }
    EXPECT_TRUE(server.requests().empty());
    // Thirty-two characters is the longest valid name, so this one does reach the server. Nothing
    // is published there, and the check stops without asking for the signature.
    std::string const longest(32, 'a');
    EXPECT_FALSE(source().check(longest, "1.0.0"));
    EXPECT_EQ(server.requests(), (std::vector<std::string> { "/" + longest + "/latest.json" }));
}

TEST_F(Feed, CheckOffersWhatTheChannelRulesAllow)
{
    struct Case {
        std::string asked;
        std::string running;
        std::string document;
        bool offered;
    };
    // Pre-release numbers compare as numbers, so beta.11 is newer than beta.2 although it sorts
    // earlier as text. Build metadata counts too: 1.0.0+2 is offered over 1.0.0. A running version
    // that can't be parsed, such as "nightly", is offered nothing on either channel.
    Case const cases[] = {
        // The build's own channel moves only forward.
        { "beta", "1.0.0", release("1.0.0", "beta"), false },
        { "beta", "1.0.0", release("0.9.0", "beta"), false },
        { "beta", "1.0.0", release("1.0.1", "beta"), true },
        { "beta", "1.0.0-beta.2", release("1.0.0-beta.11", "beta"), true },
        { "beta", "1.0.0", release("1.0.0+2", "beta"), true },
        // Another channel offers whatever differs, older included.
        { "stable", "1.0.0", release("0.9.0", "stable"), true },
        { "stable", "1.0.0", release("1.0.0", "stable"), false },
        { "stable", "1.0.0-beta.1", release("1.0.0", "stable"), true },
        { "beta", "nightly", release("9.0.0", "beta"), false },
        { "stable", "nightly", release("9.0.0", "stable"), false },
        // No download for this platform: nothing to offer.
        { "beta", "1.0.0", release("2.0.0", "beta", "macos"), false },
    };
    for (Case const& c : cases) {
        server.put_signed(c.asked + "/latest.json", c.document, signer);
        auto const out = source().check(c.asked, c.running);
        // Having nothing to offer is a success holding an empty optional; an error is kept for a
        // feed that can't be read or trusted.
        ASSERT_TRUE(out) << c.document << ": " << out.error().message();
        EXPECT_EQ(out->has_value(), c.offered) << c.asked << " running " << c.running << ": " << c.document;
        if (*out) {
            EXPECT_EQ((*out)->asset()->url, "https://h/w.zip");
        }
    }
}

TEST_F(Feed, CheckPassesEveryRefusalOn)
{
    // Correctly signed but published under the wrong channel's path, so the signature alone isn't
    // enough: the channel named inside must match the one asked for.
    server.put_signed("beta/latest.json", release("2.0.0", "stable"), signer);
    auto const other = source().check("beta", "1.0.0");
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message(), "the beta channel's list is the stable channel's");

    // Signs exactly the text that is served, so the key is the only thing wrong.
    server.put("beta/latest.json.sig", KeyPair::make().sign(release("2.0.0", "beta")));
    server.put("beta/latest.json", release("2.0.0", "beta"));
    EXPECT_EQ(source().check("beta", "1.0.0").error().message(), "its signature isn't by a key this build trusts");

    server.put_signed("beta/latest.json", R"({"version":"two","channel":"beta","assets":{}})", signer);
    EXPECT_TRUE(
        source().check("beta", "1.0.0").error().message().starts_with("its version \u201ctwo\u201d isn't one: "));

    // Only the manifest goes; its signature stays, so the failure is from the first request.
    std::filesystem::remove(server.put("beta/latest.json", ""));
    EXPECT_EQ(source().check("beta", "1.0.0").error().message().substr(0, 15), "couldn't reach ");
    server.put("beta/latest.json", std::string(MANIFEST_CAP, ' '));
    EXPECT_EQ(source().check("beta", "1.0.0").error().message().substr(0, 14), "couldn't read ");
}

} // namespace source_tests
