// Account tokens: their text in the keychain, the token request and its
// answers, and the Authorization value with its one refresh, against a
// token endpoint of the test's own. No secret may reach the log or a
// failure text: the whole run is also read by CTest for them.

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <mutex>
#include <thread>

#include "fetch_fixture.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_script/net/tokens.hpp"

namespace tokens_tests {

using namespace wendle_script::net;
using fetch_fixture::servers;
using fetch_fixture::Servers;

// SetUp's log capture, TearDown and failure() look for this text and the one below, and expiring()
// puts both into the kept tokens. A leak on the way from keychain to header therefore shows up as
// a plain substring.
constexpr std::string_view TOKEN = "SECRET-TOKEN-1";
constexpr std::string_view REFRESH = "SECRET-REFRESH-1";
// The fixed time the clock gives, so an expiry can be checked exactly: a lifetime of 3600 must
// become NOW + 3600.
constexpr std::uint64_t NOW = 1'700'000'000;

// Each test gets a fresh in-memory keychain, a clock that stands still and an empty list of log
// messages. The list is filled by a callback holding `this`, so it has to be detached before the
// fixture goes away.
class Accounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(servers().up()) << "the test servers didn't start";
        // Everything the network says, at every level, goes to the output
        // CTest reads for the secrets.
        set_log([this](Level level, std::string message, std::string plugin) {
            // Messages can come from several threads at once, as in the test with eight requests.
            // The lock covers both the list and the output line.
            std::lock_guard hold(lock);
            std::cout << "log " << int(level) << " " << plugin << ": " << message << "\n";
            said.push_back(std::move(message));
        });
    }
    void TearDown() override
    {
        // The callback goes first, since it captures this fixture and the loop below reads the
        // list without the lock.
        set_log({});
        for (std::string const& text : said) {
            EXPECT_EQ(text.find(TOKEN), std::string::npos) << "a log event holds the token";
            EXPECT_EQ(text.find(REFRESH), std::string::npos) << "a log event holds the refresh token";
        }
    }

    /// A failure text, which must hold no secret either.
    template<typename T> std::string failure(tl::expected<T, std::string> const& got)
    {
        // Success gives a fixed text and never the tokens, so callers may print or compare the
        // result either way.
        if (got)
            return "(no failure)";
        std::cout << "failure: " << got.error() << "\n";
        EXPECT_EQ(got.error().find(TOKEN), std::string::npos);
        EXPECT_EQ(got.error().find(REFRESH), std::string::npos);
        return got.error();
    }

    // The mode ends the token URL's path and so picks how the test endpoint answers. It may carry
    // a query too, as in "lifetime?v=3600".
    wendle_plugin::manifest::AccountSpec account(std::string_view mode) const
    {
        wendle_plugin::manifest::AccountSpec spec;
        spec.id = "hub";
        spec.name = "Hub";
        spec.token_url = servers().at("/token/" + std::string(mode));
        spec.client_id = "the-client";
        return spec;
    }
    wendle_plugin::grants::Gate gate() const
    {
        return Servers::gate_for({ "127.0.0.1:" + std::to_string(servers().plain) }, "dev.hub");
    }
    // A new object each time over the same keychain, so what one call stores the next one finds.
    wendle_plugin::secrets::Secrets secrets() const
    {
        return wendle_plugin::secrets::Secrets(*wendle_plugin::manifest::PluginId::parse("dev.hub"), keychain);
    }
    // Stored under "account." and the id that account() sets, which is where authorization()
    // looks. The assertion only leaves this helper: the calling test goes on after a failure.
    void keep(Tokens const& tokens) const { ASSERT_TRUE(secrets().replace("account.hub", tokens.to_text())); }
    // No time means the tokens never expire. Passing std::nullopt as the second argument gives
    // tokens that can't be refreshed.
    static Tokens expiring(std::optional<std::uint64_t> at, std::optional<std::string> refresh = std::string(REFRESH))
    {
        return Tokens { at, std::string(TOKEN), "bearer", "repo", std::move(refresh) };
    }

    std::shared_ptr<wendle_plugin::secrets::MemoryKeychain> keychain
        = std::make_shared<wendle_plugin::secrets::MemoryKeychain>();
    Clock clock = [] { return NOW; };
    std::mutex lock;
    // Guarded by `lock` for as long as the callback is set.
    std::vector<std::string> said;
};

TEST(TokenText, IsCompactWithFiveKeysAndReadsBack)
{
    Tokens const bare { std::nullopt, "a", "", "", std::nullopt };
    // Absent values are written as null, not left out, so all five keys are there, in alphabetical
    // order.
    EXPECT_EQ(
        bare.to_text(), R"({"access_token":"a","expires_at":null,"refresh_token":null,"scope":"","token_type":""})");
    // The quote in the token checks that the text is escaped on the way out and restored on the
    // way in.
    Tokens const full { 12, "a\"b", "mac", "repo", "r" };
    EXPECT_EQ(Tokens::parse(full.to_text()), full);

    // Only a textual access_token is required. Other fields of the wrong kind fall back to empty:
    // -5, 7 and 1 give the same tokens as `bare`, and 1.5 is dropped, not cut to 1. Unknown keys
    // are ignored.
    std::pair<std::string, std::optional<Tokens>> const cases[] = {
        { "not json", std::nullopt },
        { "[]", std::nullopt },
        { R"({"token_type":"bearer"})", std::nullopt },
        { R"({"access_token":5})", std::nullopt },
        { R"({"access_token":"a","expires_at":-5,"refresh_token":7,"scope":1})", bare },
        { R"({"access_token":"a","expires_at":1.5})", bare },
        { R"({"access_token":"a","expires_at":9,"extra":true})", Tokens { 9, "a", "", "", std::nullopt } },
    };
    for (auto const& [text, want] : cases)
        EXPECT_EQ(Tokens::parse(text), want) << text;
}

TEST(TokenText, TheHeaderSaysBearerUnlessTheServiceNamedAnother)
{
    // "bearer" is matched whole and in any case, then written as "Bearer". Other types keep their
    // spelling, so "bearers" isn't taken for it.
    std::pair<std::string, std::string> const cases[] = {
        { "", "Bearer t" },
        { "bearer", "Bearer t" },
        { "BEARER", "Bearer t" },
        { "MAC", "MAC t" },
        { "bearers", "bearers t" },
    };
    // The outer parentheses are needed: the preprocessor would split the macro's arguments at the
    // commas inside the braces.
    for (auto const& [type, want] : cases)
        EXPECT_EQ((Tokens { std::nullopt, "t", type, "", std::nullopt }.header()), want) << type;
}

TEST(TokenText, AnswersAreReadAsJsonElseAsAForm)
{
    using Map = std::map<std::string, std::string>;
    // JSON values that aren't texts keep their JSON spelling, such as "[1]". In a form the last
    // duplicate wins, so a is "2"; "bare" has no equals sign and %zz is no valid escape, so both
    // pairs are dropped, while an empty key stays.
    std::pair<std::string, Map> const cases[] = {
        { R"({"access_token":"t","token_type":"bearer","expires_in":3600,"ok":true,"x":null,"l":[1]})",
            { { "access_token", "t" }, { "token_type", "bearer" }, { "expires_in", "3600" }, { "ok", "true" },
                { "x", "null" }, { "l", "[1]" } } },
        { "access_token=t&scope=repo", { { "access_token", "t" }, { "scope", "repo" } } },
        { "a=1&a=2&bare&b=%zz&c=x%20y+z&=e", { { "a", "2" }, { "c", "x y z" }, { "", "e" } } },
        { "", {} },
    };
    for (auto const& [body, want] : cases)
        EXPECT_EQ(Tokens::from_answer(body), want) << body;
}

TEST_F(Accounts, TheTokenRequestIsAFormPostWithoutAuthorization)
{
    // The space in the code shows the encoding: it must be sent as %20, not as a plus sign.
    std::pair<std::string, std::string> const pairs[] = { { "grant_type", "authorization_code" }, { "code", "a b" } };
    auto const got = exchange(gate(), account("echo"), pairs, std::nullopt, {}, clock);
    ASSERT_TRUE(got) << failure(got);
    // The echo comes back as the scope.
    auto const seen = nlohmann::json::parse(got->scope);
    EXPECT_EQ(seen["method"], "POST");
    EXPECT_EQ(seen["body"], "grant_type=authorization_code&code=a%20b");
    std::map<std::string, std::string> headers;
    for (auto const& pair : seen["headers"])
        headers[pair[0]] = pair[1];
    EXPECT_EQ(headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(headers["accept"], "application/json");
    EXPECT_FALSE(headers.contains("authorization"));
}

TEST_F(Accounts, OnlyAWholeNumberOfSecondsGivesAnExpiry)
{
    // The values are percent-encoded for the query: %22 is a quote and %2B a plus, so the third
    // case is the text "+7". 18446744073709551616 is 2^64, one more than fits, and gives no
    // expiry; one less fits and saturates when NOW is added.
    std::pair<std::string, std::optional<std::uint64_t>> const cases[] = {
        { "3600", NOW + 3600 },
        { "%223600%22", NOW + 3600 },
        { "%22%2B7%22", NOW + 7 },
        { "3600.5", std::nullopt },
        { "-5", std::nullopt },
        { "18446744073709551616", std::nullopt },
        { "%2218446744073709551616%22", std::nullopt },
        { "%22soon%22", std::nullopt },
        // Within 64 bits but past them once added to now: saturated.
        { "18446744073709551615", std::numeric_limits<std::uint64_t>::max() },
    };
    for (auto const& [value, want] : cases) {
        auto spec = account("lifetime?v=" + value);
        auto const got = exchange(gate(), spec, {}, std::nullopt, {}, clock);
        ASSERT_TRUE(got) << value << ": " << failure(got);
        EXPECT_EQ(got->expires_at, want) << value;
    }
}

TEST_F(Accounts, AnswersBecomeTokensOrTheServicesNo)
{
    // An empty `want` means the exchange must succeed.
    struct Case {
        std::string mode;
        std::string want;
    };
    Case const cases[] = {
        { "json", "" },
        { "form", "" },
        { "empty", "Hub: the service sent back no token" },
        { "error", "Hub: the service said no: invalid_grant (Bad code)" },
        { "refused", "Hub said no (400)" },
    };
    for (Case const& c : cases) {
        auto const got = exchange(gate(), account(c.mode), {}, std::string("kept"), {}, clock);
        EXPECT_EQ(got ? std::string() : failure(got), c.want) << c.mode;
    }
    auto const json = exchange(gate(), account("json"), {}, std::nullopt, {}, clock);
    ASSERT_TRUE(json);
    // Nothing was passed to fall back on, so there is no refresh token. The form answer below
    // gives no lifetime and keeps the "kept" it was handed.
    EXPECT_EQ(*json, (Tokens { NOW + 3600, "t", "bearer", "", std::nullopt }));
    EXPECT_EQ(json->header(), "Bearer t");
    auto const form = exchange(gate(), account("form"), {}, std::string("kept"), {}, clock);
    ASSERT_TRUE(form);
    EXPECT_EQ(*form, (Tokens { std::nullopt, "t", "bearer", "repo", "kept" }));
}

TEST_F(Accounts, TheHeaderComesFromTheKeptTokensRefreshedWhenTheyRunOut)
{
    // Folds header and failure into one text to compare, with each failure searched for secrets on
    // the way.
    auto const value = [&](wendle_plugin::manifest::AccountSpec const& spec) {
        auto const got = authorization(gate(), secrets(), spec, {}, clock);
        return got ? *got : failure(got);
    };
    EXPECT_EQ(value(account("refresh")), "it isn't signed in to Hub");
    ASSERT_TRUE(secrets().replace("account.hub", "not tokens"));
    // Kept text that can't be parsed counts as not being signed in, not as an error of its own.
    EXPECT_EQ(value(account("refresh")), "it isn't signed in to Hub");
    EXPECT_FALSE(signed_in("dev.hub", keychain, "hub"));

    // Never expiring, and a minute and a second ahead: used as kept.
    std::string const kept_header = "Bearer " + std::string(TOKEN);
    // 61 seconds is just outside the one-minute margin. The "down" endpoint fails every refresh,
    // so getting the kept header shows none was needed.
    for (std::optional<std::uint64_t> const at : { std::optional<std::uint64_t> {}, std::optional(NOW + 61) }) {
        keep(expiring(at));
        EXPECT_EQ(value(account("down")), kept_header);
    }
    EXPECT_TRUE(signed_in("dev.hub", keychain, "hub"));

    // Run out without a refresh token: sign in again.
    keep(expiring(NOW + 60, std::nullopt));
    EXPECT_EQ(value(account("refresh")), "its sign-in to Hub has run out: sign in again");

    // A failed refresh keeps the old text.
    keep(expiring(NOW + 60));
    std::string const before = **secrets().get("account.hub");
    EXPECT_EQ(value(account("down")), "Hub: the service said no: temporarily_unavailable");
    EXPECT_EQ(**secrets().get("account.hub"), before);

    // Exactly a minute ahead counts as run out: refreshed, logged, kept.
    EXPECT_EQ(value(account("refresh")), "Bearer SECRET-TOKEN-2");
    // Read back from the keychain, since the returned header alone wouldn't show that the new
    // tokens were stored.
    auto const stored = Tokens::parse(**secrets().get("account.hub"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->access_token, "SECRET-TOKEN-2");
    EXPECT_EQ(stored->expires_at, NOW + 3600);
    // The answer held no refresh token: the old one stays.
    EXPECT_EQ(stored->refresh_token, std::string(REFRESH));
    std::lock_guard hold(lock);
    // The whole message has to match, so nothing may be added to it.
    EXPECT_NE(std::ranges::find(said, "Refreshed its Hub token"), said.end());
}

TEST_F(Accounts, ManyRequestsOnOneExpiryMakeOneRefresh)
{
    keep(expiring(NOW - 1));
    // Compared as a difference, because other tests use the same servers.
    long const before = servers().count("tokens");
    // Sized before the threads start, so each writes its own element with no lock and no
    // reallocation.
    std::vector<std::string> got(8);
    {
        // The block's end joins the threads, so `got` is complete before it is read.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < got.size(); ++i)
            threads.emplace_back([&, i] {
                // Each thread builds its own gate and secrets and shares only the keychain and the
                // clock, so holding back the other seven refreshes can't depend on a shared
                // Secrets object.
                auto const value = authorization(gate(), secrets(), account("refresh"), {}, clock);
                got[i] = value ? *value : value.error();
            });
    }
    for (std::string const& value : got)
        EXPECT_EQ(value, "Bearer SECRET-TOKEN-2");
    EXPECT_EQ(servers().count("tokens") - before, 1);
}

} // namespace tokens_tests
