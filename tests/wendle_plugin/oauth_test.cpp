#include "wendle_plugin/oauth.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <set>
#include <string>

#include "support/eventually.hpp"

namespace oauth_tests {

using namespace wendle_plugin::oauth;

// These are 98 bytes. The Content-Length of each answer below is this plus its own sentence and
// the closing tag, so a change here alters all three numbers.
constexpr std::string_view PAGE_START
    = "<!doctype html><meta charset=utf-8><title>wendle</title><p style=\"font:16px system-ui;margin:3em\">";

// 98 + 17 bytes make the 115.
std::string const NOT_HERE = "HTTP/1.1 404 Not Found\r\n"
                             "Content-Type: text/html; charset=utf-8\r\n"
                             "Content-Length: 115\r\n"
                             "Connection: close\r\n"
                             "\r\n"
    + std::string(PAGE_START) + "Nothing here.</p>";
// 98 + 60 bytes make the 158.
std::string const SIGNED_IN = "HTTP/1.1 200 OK\r\n"
                              "Content-Type: text/html; charset=utf-8\r\n"
                              "Content-Length: 158\r\n"
                              "Connection: close\r\n"
                              "\r\n"
    + std::string(PAGE_START) + "Signed in. You can close this tab and go back to wendle.</p>";
// 98 + 82 bytes make the 180. The status is 200 here too; only the page tells the user that the
// sign-in failed.
std::string const NOT_SIGNED_IN = "HTTP/1.1 200 OK\r\n"
                                  "Content-Type: text/html; charset=utf-8\r\n"
                                  "Content-Length: 180\r\n"
                                  "Connection: close\r\n"
                                  "\r\n"
    + std::string(PAGE_START) + "The sign-in didn't go through. You can close this tab and try again in wendle.</p>";

/// A socket connected to the flow's port on 127.0.0.1; -1 when refused.
int connect_to(std::uint16_t port)
{
    int const socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

/// Sends a request as a browser would and reads the whole answer.
std::string ask(std::uint16_t port, std::string const& request)
{
    int const socket = connect_to(port);
    // No real answer reads like this, so a closed port shows up as a plain mismatch in the
    // comparison.
    if (socket < 0)
        return "refused";
    (void)::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char chunk[4096];
    // Reads until the other side closes the connection, without looking at Content-Length, so
    // bytes sent beyond the announced length would show as well.
    while (true) {
        auto const got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(socket);
    return answer;
}

std::string get(std::string const& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// There is no "=" in the alphabet, so padded text fails. Empty text passes, which is why the
// lengths are checked separately.
bool base64url_text(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

TEST(OAuthSignIn, TheChallengeIsTheS256OfTheVerifier)
{
    // S256 hashes the verifier's text as it stands, not the bytes it was encoded from, and the
    // hash is written as base64url without padding.
    EXPECT_EQ(challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    // Without padding, one byte gives two characters, two give three and three give four. The
    // bytes fb ff split into the six-bit values 62, 63 and 60, which are "-", "_" and "8", so that
    // row covers both characters in which base64url differs from plain base64.
    constexpr Case CASES[] = { { "", "" }, { "f", "Zg" }, { "fo", "Zm8" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg" },
        { "\xfb\xff", "-_8" }, { "\xff\xff\xff", "____" } };
    for (Case const& c : CASES)
        EXPECT_EQ(base64url(c.bytes), c.text) << c.text;
}

TEST(OAuthSignIn, AFlowListensOnItsOwnPortWithFreshTokens)
{
    // Both flows are open at once, so they can't be given the same port.
    auto one = Flow::start();
    auto two = Flow::start();
    ASSERT_TRUE(one) << one.error().message();
    ASSERT_TRUE(two) << two.error().message();
    for (Flow const* flow : { &*one, &*two }) {
        // 43 characters carry 32 random bytes and 22 carry 16, at six bits a character without
        // padding.
        EXPECT_EQ(flow->verifier().size(), 43u);
        EXPECT_EQ(flow->state().size(), 22u);
        EXPECT_TRUE(base64url_text(flow->verifier()));
        EXPECT_TRUE(base64url_text(flow->state()));
        EXPECT_EQ(flow->redirect(), "http://127.0.0.1:" + std::to_string(flow->port()) + "/callback");
    }
    EXPECT_NE(one->port(), two->port());
    EXPECT_NE(one->verifier(), two->verifier());
    EXPECT_NE(one->state(), two->state());

    std::uint16_t const port = one->port();
    int const reached = connect_to(port);
    EXPECT_GE(reached, 0);
    ::close(reached);
    {
        // Takes over the listener and is destroyed at the end of this block, which has to close
        // the port: the connection tried next is refused.
        [[maybe_unused]] Flow const dropped = std::move(*one);
    }
    EXPECT_EQ(connect_to(port), -1);
}

TEST(OAuthSignIn, TheAuthorizationAddressCarriesTheFlowInOrder)
{
    auto flow = Flow::start();
    ASSERT_TRUE(flow);
    std::string const redirect = "http%3A%2F%2F127.0.0.1%3A" + std::to_string(flow->port()) + "%2Fcallback";
    std::string const tail = "response_type=code&client_id=my%20app&redirect_uri=" + redirect
        + "&state=" + flow->state() + "&code_challenge=" + challenge(flow->verifier()) + "&code_challenge_method=S256";

    // Without scopes no scope parameter is sent at all. Spaces are written as %20 here, not as
    // "+".
    EXPECT_EQ(flow->authorize_url({ "https://x.y/auth", "my app", {}, {} }), "https://x.y/auth?" + tail);
    // The address already has a query, so the parameters are joined on with "&" instead of a
    // second "?".
    EXPECT_EQ(
        flow->authorize_url({ "https://x.y/auth?tenant=a", "my app", {}, {} }), "https://x.y/auth?tenant=a&" + tail);
    // Scopes are joined with a space, and the extra parameters come last, encoded in both name and
    // value so that "a&b" can't split in two.
    EXPECT_EQ(flow->authorize_url(
                  { "https://x.y/auth", "my app", { "read", "write" }, { { "prompt", "consent" }, { "a&b", "c=d" } } }),
        "https://x.y/auth?" + tail + "&scope=read%20write&prompt=consent&a%26b=c%3Dd");
}

TEST(OAuthSignIn, PercentCodecs)
{
    EXPECT_EQ(encode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(encode("a/b c\xc3\xa9+"), "a%2Fb%20c%C3%A9%2B");
    // Decoding reads "+" as a space and takes lowercase hex digits, though encode writes neither.
    EXPECT_EQ(decode("a+b%2fc"), "a b/c");
    EXPECT_EQ(decode("%C3%A9"), "\xc3\xa9");
    EXPECT_EQ(decode(""), "");
    // "%C3" is a well-formed escape, but the byte it gives isn't complete UTF-8, and the same goes
    // for a bare ff byte. Such text is refused as a whole.
    for (std::string_view broken : { "%4", "%zz", "%C3", "%", "a%2", "%\xc3\xa9", "\xff" })
        EXPECT_EQ(decode(broken), std::nullopt) << broken;
}

TEST(OAuthSignIn, OnlyTheRedirectWithItsStateEndsTheWait)
{
    auto flow = Flow::start();
    ASSERT_TRUE(flow);
    std::uint16_t const port = flow->port();
    std::string const state = flow->state();
    // The lambda owns the flow, so the listener lives exactly as long as the wait. The time limit
    // lets the test fail rather than hang if no request ends it.
    auto waited = std::async(std::launch::async, [f = std::move(*flow)]() mutable {
        return Flow::wait(std::move(f), std::chrono::duration_cast<std::chrono::milliseconds>(wendle_test::HUNG));
    });

    // Each of these gets the 404 page and leaves the wait running; if one had ended it, the later
    // requests would be refused. The POST carries the right state and fails by its method alone,
    // and /callbackx checks that the path is compared whole.
    for (std::string const& request : {
             get("/favicon.ico"),
             "POST /callback?state=" + state + "&code=x HTTP/1.1\r\n\r\n",
             get("/callback"),
             get("/callback?code=x"),
             get("/callback?state=wrong&code=x"),
             // Only the first state counts.
             get("/callback?state=wrong&state=" + state + "&code=x"),
             get("/callbackx?state=" + state + "&code=x"),
             std::string("GET\r\n\r\n"),
         })
        EXPECT_EQ(ask(port, request), NOT_HERE) << request;
    // A peer that leaves without a word is answered into the void.
    ::close(connect_to(port));

    // The state may come percent-encoded; the code comes decoded.
    std::string const sent_state = encode(state.substr(0, 1)) + state.substr(1);
    // The first code wins over "second", and %2B has to become a plus sign, not a space.
    EXPECT_EQ(ask(port, get("/callback?code=a%2Bb&state=" + sent_state + "&code=second")), SIGNED_IN);
    auto const code = waited.get();
    ASSERT_TRUE(code) << code.error().message();
    EXPECT_EQ(*code, "a+b");
    // The listener closed with the result.
    EXPECT_EQ(connect_to(port), -1);
}

TEST(OAuthSignIn, TheServiceCanRefuseOrSendNoCode)
{
    struct Case {
        std::string query;
        std::string_view failure;
    };
    // An error outweighs a code whatever their order, and the first one counts, decoded. A first
    // code that is empty isn't made up for by a later one.
    Case const cases[] = {
        { "error=access_denied&code=abc", "the service said no: access_denied" },
        { "code=abc&error=access%20denied&error=second", "the service said no: access denied" },
        { "code=", "the service sent back no code" },
        { "code", "the service sent back no code" },
        { "", "the service sent back no code" },
        { "code=&code=late", "the service sent back no code" },
    };
    for (Case const& c : cases) {
        // A wait uses up its flow, so each row starts a new one.
        auto flow = Flow::start();
        ASSERT_TRUE(flow);
        std::uint16_t const port = flow->port();
        std::string const query = c.query + (c.query.empty() ? "" : "&") + "state=" + flow->state();
        auto waited = std::async(std::launch::async, [f = std::move(*flow)]() mutable {
            return Flow::wait(std::move(f), std::chrono::duration_cast<std::chrono::milliseconds>(wendle_test::HUNG));
        });
        // The state is right in these requests, so even a refusal ends the wait, and the user gets
        // the page that says so.
        EXPECT_EQ(ask(port, get("/callback?" + query)), NOT_SIGNED_IN) << c.query;
        auto const result = waited.get();
        ASSERT_FALSE(result) << c.query;
        EXPECT_EQ(result.error().message(), c.failure);
    }
}

TEST(OAuthSignIn, AWaitPastItsTimeOutEnds)
{
    auto flow = Flow::start();
    ASSERT_TRUE(flow);
    std::uint16_t const port = flow->port();
    // With no time at all and no request, the wait has to come back by itself and still close its
    // port.
    auto const result = Flow::wait(std::move(*flow), std::chrono::milliseconds(0));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "the sign-in timed out");
    EXPECT_EQ(connect_to(port), -1);
}

TEST(OAuthSignIn, RandomTokensTakeMoreThanOneDraw)
{
    auto const token = random_token(1000);
    ASSERT_TRUE(token);
    // 1000 bytes are 8000 bits, which take 1334 characters of six bits.
    EXPECT_EQ(token->size(), 1334u);
    // Were only the first draw filled, the last 250 bytes would read as one
    // repeated character.
    std::string const tail = token->substr(1000);
    // The first 1000 characters stand for 750 bytes, so this tail covers the last 250. Random ones
    // should use far more than 20 of the 64 characters.
    std::set<char> const seen(tail.begin(), tail.end());
    EXPECT_GT(seen.size(), 20u);
    EXPECT_EQ(random_token(0).value(), "");
}

} // namespace oauth_tests
