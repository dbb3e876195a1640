// The remote client against a loopback server that records what it was sent:
// addresses, the kept sign-in, token renewal, transport failures and every
// request of the service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <future>
#include <thread>

#include "support/eventually.hpp"
#include "support/fake_clock.hpp"
#include "support/remote_server/remote_server.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/roots.hpp"

namespace client_tests {

using namespace wendle_remote;
using client::Client;
using client::Error;
using testing::HasSubstr;
using wendle_test::RemoteReply;
using wendle_test::RemoteRequest;
using wendle_test::RemoteServer;

TEST(Addresses, TidiedHostsAndInviteCodes)
{
    struct Case {
        std::string_view typed;
        std::string_view tidy;
        std::optional<std::string> code;
    };
    Case const cases[] = {
        { "  example.org/ ", "https://example.org", std::nullopt },
        { "http://h:8080/x//", "http://h:8080/x", std::nullopt },
        { "https://h/invite/AbC?x=1", "https://h", "AbC" },
        { "notes.example.com/invite/xyz#mail", "https://notes.example.com", "xyz" },
        { "AbC", "https://AbC", std::nullopt },
        { "https://h/invite/", "https://h", std::nullopt },
        { " https://h/invite/ AbC /rest", "https://h", "AbC" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(client::tidy_address(c.typed), c.tidy);
        EXPECT_EQ(client::invite_code(c.typed), c.code);
    }
    // User and port stay in the host. It ends at the first "/" or "?", whichever comes first, even
    // when no scheme was typed.
    EXPECT_EQ(client::host("https://u@h:8080/p?q"), "u@h:8080");
    EXPECT_EQ(client::host("plain.host?q#f"), "plain.host");
}

TEST(Addresses, OnlyPlainIdsGoIntoPaths)
{
    // Dots are harmless inside a longer id, so ".hidden" and "a..b" pass, while "." and ".." alone
    // are refused below because a path would resolve them as steps.
    for (std::string_view id : { "abc", "A-b_c.d~e", "0123456789abcdef", ".hidden", "a..b" })
        EXPECT_TRUE(client::path_safe(id)) << id;
    // "%" is refused as well: "a%2fb" holds no slash itself but turns into "a/b" once it is
    // decoded. The empty id would leave a path with a step missing.
    for (std::string_view id : { "", ".", "..", "a/b", "a?b", "a#b", "a%2fb", "a b", "caf\xc3\xa9", "a\\b" })
        EXPECT_FALSE(client::path_safe(id)) << id;
}

// Keeps the sign-in in memory and records the writes. `lock` guards `kept` and `stored`; tests
// write `kept` directly only while no other thread uses the client.
struct MemoryKeep final : client::Keep {
    std::mutex lock;
    std::optional<std::string> kept;
    // Holds the stores in order, including those of nullopt, so a test can tell "never written"
    // from "written again with the same text".
    std::vector<std::optional<std::string>> stored;
    // Runs inside every load and store (not inside itself); set before the
    // client is shared between threads.
    std::function<void()> during;
    std::atomic<bool> probing { false };

    // Called before `lock` is taken, so the hook may itself use this Keep without locking a
    // non-recursive mutex twice.
    void probe()
    {
        // The exchange lets one caller in at a time. A load or store that arrives while the hook
        // runs, from inside it or from another thread, skips the hook and carries on.
        if (!during || probing.exchange(true))
            return;
        during();
        probing = false;
    }
    std::optional<std::string> load() override
    {
        probe();
        std::lock_guard held(lock);
        return kept;
    }
    void store(std::optional<std::string> text) override
    {
        probe();
        std::lock_guard held(lock);
        // Copied first and moved second; the other way round `kept` would be given a moved-from
        // text.
        kept = text;
        stored.push_back(std::move(text));
    }
    // Reads without `probe`, so looking at the kept text in a test neither runs the hook nor adds
    // to its count.
    std::optional<std::string> now()
    {
        std::lock_guard held(lock);
        return kept;
    }
};

constexpr std::string_view ME = R"({"id":"u1","name":"Ann","color":"#123456"})";

// A server that renews "r" into "fresh" and answers "/me" to that token.
RemoteReply renewing(RemoteRequest const& request)
{
    // Tested before the token, so a renewal succeeds whatever authorization it carries.
    if (request.target == "/wendle/v1/session/refresh")
        return { 200, R"({"access":"fresh","expires_in":3600,"refresh":"r2"})" };
    if (request.header("authorization") == "Bearer fresh")
        return { 200, std::string(ME) };
    // The code "expired" is what makes the client try a renewal; a 401 with another code ends the
    // session at once.
    return { 401, R"({"error":"Your session has expired.","code":"expired"})" };
}

// Holds what a client under test depends on. The option callbacks capture `this`, so a Fixture has
// to stay where it is and outlive its clients; tests declare it before them for that reason.
struct Fixture {
    wendle_test::FakeClock clock;
    std::shared_ptr<MemoryKeep> keep = std::make_shared<MemoryKeep>();
    RemoteServer server;
    std::mutex timeouts_lock;
    std::vector<std::chrono::milliseconds> timeouts;

    explicit Fixture(RemoteServer::Script script = renewing)
        : server(std::move(script))
    {
    }
    client::Options options()
    {
        client::Options o;
        // Rebuilds the fake time as a time point of the client's own clock type, so
        // `clock.advance` is all it takes to make a token fall due.
        o.now = [this] { return client::Clock::time_point(clock.now().time_since_epoch()); };
        // Requests can run on several threads at once, so the list is filled under its own lock.
        o.on_timeout = [this](std::chrono::milliseconds t) {
            std::lock_guard held(timeouts_lock);
            timeouts.push_back(t);
        };
        // One mebibyte, 1048576 bytes. The "/big" answer in the failure test is exactly one byte
        // longer.
        o.body_cap = size_t { 1 } << 20;
        return o;
    }
    // Puts the text into the Keep before the client exists, as if left from an earlier run. It
    // bypasses `store`, so `stored` stays empty until the client writes something.
    std::unique_ptr<Client> make(std::optional<std::string> kept = std::nullopt)
    {
        keep->kept = std::move(kept);
        return std::make_unique<Client>(server.address(), keep, options());
    }
};

TEST(Tokens, AdoptKeepsOneKeyAndRenewsAtFourFifths)
{
    Fixture f;
    auto c = f.make();
    EXPECT_FALSE(c->signed_in());
    // With a refresh token, that token alone is kept and the access token is not. Without one, as
    // in the next adopt, the access token is kept, since nothing else could bring the session
    // back.
    c->adopt({ "a", 3600, "r" });
    EXPECT_EQ(f.keep->now(), R"({"refresh":"r"})");
    c->adopt({ "a", std::nullopt, std::nullopt });
    EXPECT_EQ(f.keep->now(), R"({"access":"a"})");

    c->adopt({ "a", 3600, "r" });
    // Four fifths of 3600 seconds is 2880. At 2879 the old token is still handed out and nothing
    // is sent; one second later the same call renews first and returns the new token.
    f.clock.advance(std::chrono::seconds(2879));
    EXPECT_EQ(c->access(), "a");
    EXPECT_EQ(f.server.requests().size(), 0u);
    f.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(c->access(), "fresh");
    ASSERT_EQ(f.server.requests().size(), 1u);
    // The renewal spends "r", and the answer's "r2" has to take its place in the Keep, or the next
    // start would present a used token.
    EXPECT_EQ(f.server.requests()[0].body, R"({"refresh":"r"})");
    EXPECT_EQ(f.keep->now(), R"({"refresh":"r2"})");

    // An access-only session survives a restart and is used as it is.
    f.keep->kept = R"({"access":"kept"})";
    Client later(f.server.address(), f.keep, f.options());
    EXPECT_TRUE(later.signed_in());
    // With neither a lifetime nor a refresh token there is nothing to measure or renew, so even a
    // year later the token is returned and the request count stays at one.
    f.clock.advance(std::chrono::hours(24 * 365));
    EXPECT_EQ(later.access(), "kept");
    EXPECT_EQ(f.server.requests().size(), 1u);
}

TEST(Tokens, UnreadableKeptTextAsksToSignInAgainWithoutSending)
{
    // In turn: no JSON at all, the same key twice, a value of the wrong type, and JSON that isn't
    // an object.
    for (std::string_view kept : { "not json", R"({"refresh":"a","refresh":"b"})", R"({"refresh":1})", "[]" }) {
        SCOPED_TRACE(kept);
        Fixture f;
        auto c = f.make(std::string(kept));
        // Unreadable text still counts as signed in. The first call that needs a token then
        // reports the signed-out error, before anything goes over the network.
        EXPECT_TRUE(c->signed_in());
        auto me = c->me();
        ASSERT_FALSE(me);
        EXPECT_EQ(me.error(), Error::signed_out("Sign in to this server again."));
        EXPECT_EQ(f.server.requests().size(), 0u);
    }
}

TEST(Raw, SendsWhatItIsGiven)
{
    // `raw` reports a transport failure as an error but hands any status back as an answer, so
    // this 404 arrives with its body.
    Fixture f([](RemoteRequest const&) { return RemoteReply { 404, "no", "text/plain" }; });
    auto c = f.make();
    struct Case {
        std::string_view method;
        client::Body body;
        std::optional<std::string_view> token;
        std::string_view sent_method;
        std::optional<std::string> type;
        std::string_view sent_body;
    };
    // A GET drops its body and the content type with it, and a PATCH goes out as POST. A body of
    // none sends no content type, while a DELETE may carry JSON. The raw bytes are given with
    // their length because they begin with a NUL, which would end a plain C string at once.
    Case const cases[] = {
        { "GET", client::Body::json("{}"), "t", "GET", std::nullopt, "" },
        { "PATCH", client::Body::json(R"({"a":1})"), std::nullopt, "POST", "application/json", R"({"a":1})" },
        { "POST", client::Body::none(), std::nullopt, "POST", std::nullopt, "" },
        { "PUT", client::Body::raw(std::string("\0\1\2", 3)), "t", "PUT", "application/octet-stream",
            std::string_view("\0\1\2", 3) },
        { "DELETE", client::Body::json(R"({"seen":{}})"), "t", "DELETE", "application/json", R"({"seen":{}})" },
        { "DELETE", client::Body::none(), "t", "DELETE", std::nullopt, "" },
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(std::string(k.method) + " " + k.body.bytes);
        auto answer = c->raw(k.method, "/x/y?z=1", k.body, k.token);
        ASSERT_TRUE(answer) << answer.error().message();
        EXPECT_EQ(answer->status, 404);
        EXPECT_EQ(answer->body, "no");
        // One client and one server serve all the cases, so the request of this case is the latest
        // one recorded.
        RemoteRequest const sent = f.server.requests().back();
        EXPECT_EQ(sent.method, k.sent_method);
        EXPECT_EQ(sent.target, "/wendle/v1/x/y?z=1");
        EXPECT_EQ(sent.header("authorization"),
            k.token ? std::optional<std::string>("Bearer " + std::string(*k.token)) : std::nullopt);
        EXPECT_EQ(sent.header("content-type"), k.type);
        EXPECT_EQ(sent.body, k.sent_body);
        EXPECT_EQ(sent.header("user-agent"), "wendle/0.1.0");
    }
}

TEST(Authed, RenewsOnceAfterExpiredAndForgetsWhatIsRefused)
{
    // Expired: one renewal, the request repeated once with the new token.
    {
        Fixture f;
        auto c = f.make(R"({"refresh":"r"})");
        // No lifetime is given, so the clock can't show that "old" is stale. It is sent, refused
        // as expired, renewed with "r", and the request is repeated with "fresh": two GETs and one
        // POST.
        c->adopt({ "old", std::nullopt, "r" });
        auto me = c->me();
        ASSERT_TRUE(me) << me.error().message();
        EXPECT_EQ(me->name, "Ann");
        EXPECT_EQ(f.server.count("POST", "/wendle/v1/session/refresh"), 1u);
        EXPECT_EQ(f.server.count("GET", "/wendle/v1/me"), 2u);
        EXPECT_EQ(f.keep->now(), R"({"refresh":"r2"})");
    }
    struct Case {
        std::string_view name;
        RemoteServer::Script script;
        std::string_view text;
        // Whether the session must be gone afterwards, from the client and from the Keep alike.
        bool forgotten;
        size_t refreshes;
    };
    // Builds a script from two fixed replies, one for the renewal and one for any other request.
    // The replies are captured by copy because the script outlives this call.
    auto with_me = [](RemoteReply me, RemoteReply renewal) {
        return [=](RemoteRequest const& r) { return r.target.ends_with("/refresh") ? renewal : me; };
    };
    RemoteReply hang_up;
    hang_up.hang_up = true;
    RemoteReply const expired { 401, R"({"error":"Expired again.","code":"expired"})" };
    // A refusal forgets the session: a 401 or 403 to the renewal, a 401 with no "expired" code, or
    // a 401 even to the renewed token. A 500, a dropped connection or an answer that isn't a
    // session says nothing about the refresh token, so these keep it and a passing outage signs
    // nobody out.
    Case const cases[] = {
        { "second 401", with_me(expired, { 200, R"({"access":"new","refresh":"r3"})" }), "Expired again.", true, 1 },
        { "another code", with_me({ 401, R"({"error":"Go away.","code":"revoked"})" }, {}), "Go away.", true, 0 },
        { "no problem JSON", with_me({ 401, "<html>" }, {}), "The server answered 401.", true, 0 },
        { "renewal 403", with_me(expired, { 403, "" }), "This computer has been signed out.", true, 1 },
        { "renewal 401", with_me(expired, { 401, "" }), "This computer has been signed out.", true, 1 },
        { "renewal 500", with_me(expired, { 500, R"({"error":"Down."})" }), "Down.", false, 1 },
        { "renewal unanswered", with_me(expired, hang_up), "Couldn't reach the server", false, 1 },
        { "renewal not a session", with_me(expired, { 200, R"({"refresh":"x"})" }),
            "That doesn't look like a wendle server (missing field `access`", false, 1 },
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f(k.script);
        auto c = f.make();
        c->adopt({ "old", std::nullopt, "r" });
        auto me = c->me();
        ASSERT_FALSE(me);
        EXPECT_THAT(me.error().message(), HasSubstr(std::string(k.text)));
        // The error kind has to agree with the outcome: SignedOut exactly when the session was
        // forgotten.
        EXPECT_EQ(me.error().kind == Error::Kind::SignedOut, k.forgotten);
        // libcurl tries a reused connection that closed unanswered once more.
        if (k.refreshes == 0)
            EXPECT_EQ(f.server.count("POST", "/wendle/v1/session/refresh"), 0u);
        else
            EXPECT_GE(f.server.count("POST", "/wendle/v1/session/refresh"), k.refreshes);
        if (k.forgotten) {
            EXPECT_EQ(f.keep->now(), std::nullopt);
            EXPECT_FALSE(c->signed_in());
        } else {
            EXPECT_EQ(f.keep->now(), R"({"refresh":"r"})");
            // The one store is that of `adopt`; a failed renewal must not write to the Keep at
            // all.
            EXPECT_EQ(f.keep->stored.size(), 1u);
            EXPECT_EQ(c->access(), "old");
        }
    }
}

TEST(Authed, ThreadsDueAtOnceShareOneRenewal)
{
    Fixture f;
    auto c = f.make();
    c->adopt({ "old", 10, "r" });
    // A lifetime of 10 seconds falls due at 8, so at 9 all the threads find the token due when
    // they start.
    f.clock.advance(std::chrono::seconds(9));
    // Another thread must get the tokens while the Keep is busy: the
    // client holds no lock of theirs around a Keep call.
    size_t keep_calls = 0;
    // Set after `adopt`, so its store isn't counted.
    f.keep->during = [&] {
        ++keep_calls;
        // Has to be asked from a different thread: a call on this one could not show that others
        // are kept waiting.
        auto other = std::async(std::launch::async, [&] { return c->signed_in(); });
        ASSERT_EQ(other.wait_for(wendle_test::HUNG), std::future_status::ready);
        EXPECT_TRUE(other.get());
    };
    constexpr size_t THREADS = 8;
    // Releases the threads together, so that their calls overlap and compete for the renewal.
    std::barrier start(THREADS);
    // Sized before the threads start. Each writes its own element and the vector never grows, so
    // no lock is needed.
    std::vector<std::optional<std::string>> names(THREADS);
    {
        // The jthreads join when this scope closes, so the checks below see finished work.
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < THREADS; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                auto me = c->me();
                names[i] = me ? me->name : me.error().message();
            });
        }
    }
    EXPECT_EQ(f.server.count("POST", "/wendle/v1/session/refresh"), 1u);
    // One GET for each thread means none went out with "old" and had to be repeated: the others
    // waited for the shared renewal.
    EXPECT_EQ(f.server.count("GET", "/wendle/v1/me"), THREADS);
    // The renewal's load and store.
    EXPECT_EQ(keep_calls, 2u);
    // The hook refers to `keep_calls`, a local destroyed before the client and the fixture, so it
    // is removed while that still exists.
    f.keep->during = nullptr;
    for (auto const& name : names)
        EXPECT_EQ(name, "Ann");
    for (RemoteRequest const& r : f.server.requests()) {
        if (r.target == "/wendle/v1/me") {
            EXPECT_EQ(r.header("authorization"), "Bearer fresh");
        }
    }
}

TEST(Failures, EachBecomesItsError)
{
    std::string closed;
    {
        // The server is started only to obtain an address and is destroyed at the end of the
        // scope, which leaves nobody listening there. It gets no script because no request reaches
        // it.
        RemoteServer gone(nullptr);
        closed = gone.address();
    }
    auto keep = std::make_shared<MemoryKeep>();
    Client nobody(closed, keep);
    auto info = nobody.info();
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().kind, Error::Kind::Unreachable);
    EXPECT_THAT(info.error().message(), testing::StartsWith("Couldn't reach the server: "));

    Fixture f([](RemoteRequest const& r) {
        // The status is 500, yet the result below is an error and not an answer: going over the
        // body cap counts as a failed transfer.
        if (r.target.ends_with("/big"))
            return RemoteReply { 500, std::string((1 << 20) + 1, 'x') };
        return RemoteReply { 200, "{\"name\":\"S\",\n\"auth\":[1]}" };
    });
    auto c = f.make();
    auto odd = c->info();
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error().kind, Error::Kind::Unrecognised);
    EXPECT_THAT(odd.error().message(),
        testing::MatchesRegex("That doesn't look like a wendle server \\(.*line 2 column [0-9]+\\)\\."));

    auto big = c->raw("GET", "/big", client::Body::none(), std::nullopt);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().kind, Error::Kind::Unreachable);

    // Drops the limits noted for the two requests above, so that the list compares exactly.
    f.timeouts.clear();
    c->adopt({ "t", std::nullopt, std::nullopt });
    (void)c->changes("v1", 0, std::chrono::milliseconds(25500));
    (void)c->raw("GET", "/info", client::Body::none(), std::nullopt);
    // A waiting request is allowed its wait plus 20 seconds: 25500 + 20000 = 45500 ms. Otherwise
    // the client could give up while the server is still rightly holding the answer. The plain
    // request gets 120 seconds.
    EXPECT_EQ(f.timeouts,
        (std::vector<std::chrono::milliseconds> { std::chrono::milliseconds(45500), std::chrono::seconds(120) }));
}

TEST(Requests, EachOperationAsSent)
{
    proto::Device const device { "d", "Desk" };
    constexpr std::string_view WRITTEN = R"({"seq":4,"node":{"id":"n1","name":"a.md","kind":"page"}})";
    // `call` runs one operation and turns its result into text, which lets operations with
    // different return types share a table. `body` is what the server must have received, `answer`
    // what it replies.
    struct Case {
        std::string_view name;
        std::function<std::string(Client&)> call;
        std::string_view method;
        std::string_view target;
        std::optional<std::string> type;
        bool bearer;
        std::string_view body;
        std::string_view answer;
    };
    // A failed result becomes "error: ..." text, so it shows up as a readable mismatch instead of
    // being dereferenced.
    auto shown = [](auto const& result, auto&& value) -> std::string {
        if (!result)
            return "error: " + result.error().message();
        // A void result has no value to pass on and `*result` could not be used as an argument, so
        // the callback gets a dummy int that it ignores.
        if constexpr (std::is_void_v<typename std::decay_t<decltype(result)>::value_type>) {
            int none = 0;
            return value(none);
        } else
            return value(*result);
    };
    // Only the name is set; the "folder" kind and size 0 in the expected body come from the
    // defaults.
    proto::NodeWrite folder;
    folder.name = "Notes";
    proto::Deleting deleting;
    deleting.seen.emplace("n1", proto::seen::Folder {});
    // Some details are easy to lose. The sign-in operations send no token although the client
    // holds one. A wait of 25500 ms goes out as 25 whole seconds. The bytes 00 0a ff become
    // "since=000aff", and with no state the parameter is sent empty. An absent password is left
    // out of the redeem body, but an empty setup code is still sent.
    Case const cases[] = {
        { "info", [&](Client& c) { return shown(c.info(), [](auto& i) { return i.name; }); }, "GET", "/info",
            std::nullopt, false, "", R"({"name":"Team","auth":["password"]})" },
        { "sign_in",
            [&](Client& c) { return shown(c.sign_in("ann", "pw", device), [](auto&) { return std::string("ok"); }); },
            "POST", "/session", "application/json", false,
            R"({"user":"ann","password":"pw","device":{"id":"d","name":"Desk"}})", R"({"access":"a1"})" },
        { "set_up",
            [&](Client& c) {
                return shown(c.set_up("", "Ann", "pw", device), [](auto&) { return std::string("ok"); });
            },
            "POST", "/setup", "application/json", false,
            R"({"code":"","device":{"id":"d","name":"Desk"},"name":"Ann","password":"pw"})", R"({"access":"a1"})" },
        { "redeem",
            [&](Client& c) { return shown(c.redeem("C", "Ann", std::nullopt, device), [](auto& v) { return v.id; }); },
            "POST", "/invite/redeem", "application/json", false,
            R"({"code":"C","name":"Ann","device":{"id":"d","name":"Desk"}})",
            R"({"session":{"access":"a1"},"vault":{"id":"v9","name":"V","role":"reader"}})" },
        { "me", [&](Client& c) { return shown(c.me(), [](auto& m) { return m.color; }); }, "GET", "/me", std::nullopt,
            true, "", ME },
        { "vaults", [&](Client& c) { return shown(c.vaults(), [](auto& v) { return v.at(1).id; }); }, "GET", "/vaults",
            std::nullopt, true, "", R"([{"id":"a","name":"A","role":"reader"},{"id":"b","name":"B","role":"admin"}])" },
        { "changes",
            [&](Client& c) {
                return shown(c.changes("v1", 0, std::chrono::milliseconds(25500)),
                    [](auto& ch) { return std::to_string(ch.seq); });
            },
            "GET", "/vaults/v1/changes?since=0&wait=25", std::nullopt, true, "",
            R"({"seq":12,"nodes":[],"whole":true,"role":"editor"})" },
        { "write_node",
            [&](Client& c) {
                return shown(c.write_node("v1", "n1", folder), [](auto& w) { return std::to_string(w.seq); });
            },
            "PUT", "/vaults/v1/nodes/n1", "application/json", true, R"({"name":"Notes","kind":"folder","size":0})",
            WRITTEN },
        { "delete_node",
            [&](Client& c) {
                return shown(c.delete_node("v1", "n1", deleting), [](auto&) { return std::string("ok"); });
            },
            "DELETE", "/vaults/v1/nodes/n1", "application/json", true, R"({"seen":{"n1":"folder"}})", "" },
        { "file", [&](Client& c) { return shown(c.file("v1", "ab12"), [](auto& b) { return b; }); }, "GET",
            "/vaults/v1/files/ab12", std::nullopt, true, "", "BYTES" },
        { "put_file",
            [&](Client& c) { return shown(c.put_file("v1", "ab12", "raw"), [](auto&) { return std::string("ok"); }); },
            "PUT", "/vaults/v1/files/ab12", "application/octet-stream", true, "raw", "" },
        { "page", [&](Client& c) { return shown(c.page("v1", "p1", std::nullopt), [](auto& b) { return b; }); }, "GET",
            "/vaults/v1/pages/p1?since=", std::nullopt, true, "", "UPD" },
        { "page since",
            [&](Client& c) {
                return shown(c.page("v1", "p1", std::string_view("\x00\x0a\xff", 3)), [](auto& b) { return b; });
            },
            "GET", "/vaults/v1/pages/p1?since=000aff", std::nullopt, true, "", "UPD" },
        { "page_edits",
            [&](Client& c) {
                return shown(c.page_edits("v1", "p1", std::string("\x01\x02", 2)), [](auto& w) { return w.node.id; });
            },
            "POST", "/vaults/v1/pages/p1", "application/octet-stream", true, std::string_view("\x01\x02", 2), WRITTEN },
        { "versions",
            [&](Client& c) { return shown(c.versions("v1", "p1"), [](auto& v) { return v.at(0).author.name; }); },
            "GET", "/vaults/v1/pages/p1/versions", std::nullopt, true, "",
            R"([{"n":2,"started":1,"ended":2000,"author":{"id":"u","name":"Bo","color":"red"}}])" },
        { "version_text", [&](Client& c) { return shown(c.version_text("v1", "p1", 2), [](auto& t) { return t; }); },
            "GET", "/vaults/v1/pages/p1/versions/2", std::nullopt, true, "", "caf\xc3\xa9" },
        { "sign_out",
            [&](Client& c) {
                c.sign_out();
                return std::string(c.signed_in() ? "in" : "out");
            },
            "DELETE", "/session", std::nullopt, true, "", "" },
    };
    // What `call` returns for each case, matched by position: a case added or moved above needs
    // the same change here. The assertion below catches a differing length, not a differing order.
    std::string_view const read[] = { "Team", "ok", "ok", "v9", "#123456", "b", "12", "4", "ok", "BYTES", "ok", "UPD",
        "UPD", "n1", "Bo", "caf\xc3\xa9", "out" };
    static_assert(std::size(read) == std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        Case const& k = cases[i];
        SCOPED_TRACE(k.name);
        std::string const answer(k.answer);
        // A new server and client for each case, so a token adopted by one sign-in can't leak into
        // the next and the request count starts at zero.
        Fixture f([answer](RemoteRequest const&) { return RemoteReply { 200, answer }; });
        auto c = f.make();
        // Without a lifetime or refresh token no renewal can slip in, which is why exactly one
        // request is expected.
        c->adopt({ "tok", std::nullopt, std::nullopt });
        EXPECT_EQ(k.call(*c), read[i]);
        ASSERT_EQ(f.server.requests().size(), 1u);
        RemoteRequest const sent = f.server.requests()[0];
        EXPECT_EQ(sent.method, k.method);
        EXPECT_EQ(sent.target, "/wendle/v1" + std::string(k.target));
        EXPECT_EQ(sent.header("content-type"), k.type);
        EXPECT_EQ(sent.header("authorization"), k.bearer ? std::optional<std::string>("Bearer tok") : std::nullopt);
        EXPECT_EQ(sent.body, k.body);
    }
}

TEST(Requests, SignInsAdoptOnlyWhatReads)
{
    proto::Device const device { "d", "Desk" };
    // The redeem answer holds a readable session, but its vault lacks the role. The answer is
    // refused as a whole, so that session must not be adopted either. The other two answers give a
    // number as the access token.
    Fixture f([](RemoteRequest const& r) {
        if (r.target.ends_with("/redeem"))
            return RemoteReply { 200, R"({"session":{"access":"a"},"vault":{"id":"v","name":"V"}})" };
        return RemoteReply { 200, R"({"access":7})" };
    });
    auto c = f.make();
    EXPECT_EQ(c->sign_in("a", "b", device).error().kind, Error::Kind::Unrecognised);
    EXPECT_EQ(c->set_up("a", "b", "c", device).error().kind, Error::Kind::Unrecognised);
    EXPECT_EQ(c->redeem("a", "b", "c", device).error().kind, Error::Kind::Unrecognised);
    EXPECT_FALSE(c->signed_in());
    // Not even a store of nullopt is allowed: a failed sign-in leaves the Keep untouched.
    EXPECT_TRUE(f.keep->stored.empty());

    // Signing out of a server that isn't there still ends the session here.
    std::string closed;
    {
        RemoteServer gone(nullptr);
        closed = gone.address();
    }
    auto keep = std::make_shared<MemoryKeep>();
    Client away(closed, keep);
    away.adopt({ "a", std::nullopt, "r" });
    // The DELETE can't be delivered and no error is returned. The tokens and the kept text are
    // cleared regardless.
    away.sign_out();
    EXPECT_FALSE(away.signed_in());
    EXPECT_EQ(keep->now(), std::nullopt);
}

TEST(Requests, RefusesWhatCantGoIntoAPath)
{
    // These two bytes are never valid UTF-8, which matters only for the version text at the end.
    Fixture f([](RemoteRequest const&) { return RemoteReply { 200, "\xff\xfe" }; });
    auto c = f.make();
    c->adopt({ "tok", std::nullopt, std::nullopt });
    // The ids are checked before a request is built, in the vault position as well as in the last
    // one, so the refusal comes from the client itself.
    EXPECT_EQ(c->file("v1", "../x").error().kind, Error::Kind::Unrecognised);
    EXPECT_EQ(c->page("v1/../v2", "p", std::nullopt).error().kind, Error::Kind::Unrecognised);
    EXPECT_EQ(c->versions("v1", "p?all").error().kind, Error::Kind::Unrecognised);
    EXPECT_EQ(c->put_file("v1", "a#b", "x").error().kind, Error::Kind::Unrecognised);
    EXPECT_EQ(c->changes("..", 0, {}).error().kind, Error::Kind::Unrecognised);
    // Has to come before the next call, which does reach the server.
    EXPECT_TRUE(f.server.requests().empty());
    // Both ids are fine here. The error comes from the answer, because a version text must be
    // UTF-8, unlike a file or page, whose bytes are returned as they are.
    auto text = c->version_text("v1", "p1", 1);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, Error::Kind::Unrecognised);
}

TEST(Requests, SocketAddresses)
{
    auto keep = std::make_shared<MemoryKeep>();
    // The scheme follows that of the address, https to wss and http to ws, and port and base path
    // are kept. Nothing is sent, so the hosts needn't exist.
    EXPECT_EQ(
        Client("https://h:8443/x", keep).socket_url("/vaults/v1/live"), "wss://h:8443/x/wendle/v1/vaults/v1/live");
    EXPECT_EQ(Client("http://h", keep).socket_url("/vaults/v1/live"), "ws://h/wendle/v1/vaults/v1/live");
}

TEST(Tls, OnlyTheGivenRootsAreTrusted)
{
    wendle_test::Certificate const certificate = wendle_test::self_signed();
    RemoteServer server(
        [](RemoteRequest const&) {
            return RemoteReply { 200, R"({"name":"Safe","auth":[]})" };
        },
        certificate);
    ASSERT_TRUE(server.address().starts_with("https://"));
    auto keep = std::make_shared<MemoryKeep>();
    // Default options know nothing of this self-signed certificate, so the handshake fails before
    // any HTTP answer and the error is Unreachable.
    auto refused = Client(server.address(), keep).info();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Error::Kind::Unreachable);

    client::Options trusting;
    // A self-signed certificate is its own root, so giving it here is enough for the same server
    // to be accepted.
    trusting.roots = certificate.certificate;
    auto info = Client(server.address(), keep, trusting).info();
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->name, "Safe");
    // A lower bound only, as the number of public roots changes over time; it would catch a list
    // that came out empty or cut short.
    EXPECT_GT(client::public_root_count(), 100u);
}

} // namespace client_tests
