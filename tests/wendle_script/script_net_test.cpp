// A script's web requests and account sign-ins, from the call on the script
// thread to the callback, against the fetch servers: what a call refuses
// and keeps, what goes out on the wire, the answer table, the pending
// limit, and a sign-in through a stand-in browser. No token may reach a log
// or a failure text: CTest also reads this run's output for them.

#include "fetch_fixture.hpp"
#include "runner_fixture.hpp"
#include "support/eventually.hpp"

#include "wendle_plugin/oauth.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/host/accounts.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/net/jobs.hpp"
#include "wendle_script/net/tokens.hpp"
#include "wendle_script/values.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

namespace script_net_tests {

using namespace wendle_script;
using fetch_fixture::servers;
using nlohmann::json;
using wendle_plugin::permission::Permission;
using Value = wendle_plugin::store::Value;
using Table = Value::Table;

// Planted in the keychain by keep_token() and looked for in every collected log message at
// TearDown(). One refused address also carries it in its query, and the refusal expected there is
// the one for the same address without a query.
constexpr std::string_view TOKEN = "SECRET-TOKEN-1";

// The callback tells what it got through its failure text, which the
// runner hands back: "ok {json}" or "err {text}".
constexpr char const* SCRIPT = R"(
use wendle::json;
pub fn got(r) { match r { Ok(v) => { let t = json::text(v); Err("ok " + t) }, Err(e) => Err("err " + e) } }
)";

/// A keychain that throws on every read, or refuses to let go of entries.
class Awkward final : public wendle_plugin::secrets::Keychain {
public:
    // Makes get() throw instead of returning a failed Result, so the test reaches what a job does
    // with an exception.
    bool throws = false;
    // Makes remove() alone fail. Reading and writing still work, so a token that couldn't be
    // removed can still be found afterwards.
    bool stuck = false;
    wendle_shared::Result<std::optional<std::string>> get(std::string_view account) override
    {
        if (throws)
            throw std::runtime_error("the keychain fell over");
        return m_kept.get(account);
    }
    wendle_shared::Result<void> set(std::string_view account, std::string_view secret) override
    {
        return m_kept.set(account, secret);
    }
    wendle_shared::Result<void> remove(std::string_view account) override
    {
        if (stuck)
            return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "the keychain is locked");
        return m_kept.remove(account);
    }

private:
    wendle_plugin::secrets::MemoryKeychain m_kept;
};

/// The status line of a browser's GET of `path` at 127.0.0.1:`port`, or
/// "refused" when nothing listens there.
std::string browse(std::uint16_t port, std::string const& path)
{
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Any failure to connect reads as "refused". The timeout test relies on this to see that a
    // finished sign-in has closed its listener.
    if (::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "refused";
    }
    // "Connection: close" asks the server to end the connection after its answer, which is what
    // ends the read loop below.
    std::string const request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // Reads until the other side closes (0) or an error comes (-1). A server that held the
    // connection open would keep the test waiting here.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, std::size_t(n));
    ::close(fd);
    // With no line break in the answer, find() gives npos and the whole text comes back. An empty
    // answer gives an empty string.
    return answer.substr(0, answer.find("\r\n"));
}

/// The decoded value of `name` in the query of `address`.
std::string query_value(std::string const& address, std::string const& name)
{
    std::size_t const query = address.find('?');
    if (query == std::string::npos)
        return {};
    // The added "&" makes the first parameter look like all the others, so one pattern finds any
    // of them. It also keeps a name from matching the tail of a longer one: "&state=" isn't found
    // in "&xstate=1".
    std::string const rest = "&" + address.substr(query + 1);
    std::size_t const at = rest.find("&" + name + "=");
    if (at == std::string::npos)
        return {};
    // The 2 is for the "&" before the name and the "=" after it. In "&code=c&state=s" the name
    // "code" is found at 0, its value starts at 6 and the next "&" is at 7, so one character is
    // taken.
    std::size_t const start = at + name.size() + 2;
    // For the last parameter find() gives npos, and substr() cuts the oversized length at the end
    // of the text. A value that can't be decoded comes back empty, the same as a missing one.
    return wendle_plugin::oauth::decode(rest.substr(start, rest.find('&', start) - start)).value_or("");
}

// Reads to the end of the stream without asking for a size first, because files under /proc report
// a size of 0. A file that can't be opened gives an empty string, so count_of() then finds nothing
// in it.
std::string file_text(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

/// The local addresses listening on `port`, as the system's socket table
/// writes them ("0100007F" is 127.0.0.1); IPv6 listeners too.
std::vector<std::string> listening_on(std::uint16_t port)
{
    std::vector<std::string> out;
    // The table writes ports as four upper-case hex digits, so 8080 is looked for as "1F90". The
    // largest port is "FFFF", which fits with its ending zero.
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, "%04X", unsigned(port));
    for (char const* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        std::istringstream lines(file_text(table));
        std::string line;
        // The first line of each table holds the column headings.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            std::size_t const colon = local.rfind(':');
            // State "0A" is a listening socket, so connections already made on the same port are
            // left out. The local field looks like "0100007F:1F90", and the split is at its last
            // colon.
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == wanted)
                out.push_back(local.substr(0, colon));
        }
    }
    return out;
}

std::size_t count_of(std::string const& text, std::string const& piece)
{
    std::size_t n = 0;
    // Moves on by one character after each find, so overlapping pieces count too: "aa" is in "aaa"
    // twice.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// Calls into the host happen on the test's thread: fetch() or a sign-in queues work, and answer()
// later takes the result off the channel and runs the callback. adjust() and start() read
// m_granted, m_authorize, m_token_mode and m_wait, so a test must set these before start(); a
// later change counts only from the next start().
class ScriptNet : public wendle_script::testing::RunnerTest {
public:
    // Public: the table cases reach them through the fixture.
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test's body, so no case runs without its
        // servers.
        ASSERT_TRUE(servers().up()) << "the test servers didn't start";
        // Jobs log from their own threads, so the sink takes m_lock before it prints or stores.
        // Printing is what puts the messages into the output that CTest reads.
        net::set_log([this](net::Level level, std::string message, std::string plugin) {
            std::lock_guard hold(m_lock);
            std::cout << "log " << int(level) << " " << plugin << ": " << message << "\n";
            m_logged.emplace_back(level, std::move(message));
        });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture, so it's taken away before the fixture goes.
        net::set_log({});
        for (auto const& [level, text] : m_logged)
            EXPECT_EQ(text.find(TOKEN), std::string::npos) << "a log event holds the token";
        // The override has to call the base itself, or the runner, the host and the VM wouldn't be
        // taken down in their order.
        wendle_script::testing::RunnerTest::TearDown();
    }

    // load() calls this between making the setup and compiling, so the permissions in this gate
    // are also the ones the script is compiled with.
    void adjust(wendle_script::Setup& setup) override
    {
        std::string const port = std::to_string(servers().secure);
        wendle_plugin::manifest::AccountSpec hub;
        hub.id = "hub";
        hub.name = "Hub";
        hub.authorize_url = m_authorize.empty() ? on("hub.example", "/authorize") : m_authorize;
        // The mode is the end of the path and may carry a query, as "secret?lifetime=1" does.
        hub.token_url = on("hub.example", "/token/" + m_token_mode);
        hub.client_id = "the-client";
        hub.scopes = { "repo" };
        // hub.example isn't listed, yet the account's token may go there, as the tests below
        // expect: the account's own sign-in addresses are on it.
        hub.hosts = { "api.example:" + port };
        setup.manifest.accounts = { hub };
        // other.example is open to the plugin but isn't one of the account's hosts. A request
        // there passes the gate, so only the account's own rule can refuse it its token.
        std::vector<std::string> const sites { "hub.example:" + port, "api.example:" + port, "other.example:" + port };
        auto policy = wendle_plugin::net::NetPolicy::parse(sites);
        setup.gate = wendle_plugin::grants::Gate("a.b", "a.b plugin", std::move(*policy), {}, m_granted, {});
        // The same keychain goes into every setup of one test, so what it holds outlives a second
        // start().
        setup.keychain = m_keychain;
    }

    void start()
    {
        load(SCRIPT);
        // These belong to the installed host, so load() has to come first. They must also be in
        // place before the first fetch or sign-in, which uses them.
        host::with([&](host::Host& host) {
            host.reach = std::make_shared<net::Reach const>(servers().reach());
            host.sign_in_wait = m_wait;
        });
    }

    // The result says only whether the call was taken. How the request itself went reaches the
    // script's `got`, which answer() runs.
    rune::Result<void, std::string> fetch(Value const& request)
    {
        auto value = values::to_rune_at(request, 0);
        EXPECT_TRUE(value);
        return host::net_fetch(*value, fn("got"));
    }

    /// Waits for the next answer and gives what the callback made of it.
    std::string answer()
    {
        // The time limit turns a lost answer into a failed comparison instead of a test that never
        // ends.
        auto message = m_to_script->receive_for(wendle_test::HUNG);
        if (!message)
            return "(no answer)";
        // serve() runs the callback on this thread. `got` returns Err in both of its arms, so
        // there is a failure text to hand back for good answers as well as bad ones.
        return m_runner->serve(std::move(*message)).value_or("(the callback said nothing)");
    }

    /// The echo server's record of what went out, from an "ok" answer.
    static json echoed(std::string const& said)
    {
        // ASSERT can't be used in a function that returns a value, so the failure is recorded and
        // an object is returned. Its empty "headers" lets callers that walk the headers run on
        // without finding any.
        if (!said.starts_with("ok ")) {
            ADD_FAILURE() << said;
            return json { { "headers", json::array() }, { "failed", said } };
        }
        // Parsed twice: the outer JSON is the script's answer table, and its "text" is the body,
        // in which the echo server wrote JSON of its own.
        return json::parse(json::parse(said.substr(3)).at("text").get<std::string>());
    }

    // Counts the requests whose callbacks the host still holds. Serving an answer takes its
    // request out, so the count is back at 0 once every answer is served.
    std::size_t pending()
    {
        return host::with([](host::Host& host) { return host.requests.size(); });
    }

    // Empties the channel and drops messages of other kinds. A second call sees only what came
    // since the first, and sent() would find nothing left to report.
    std::vector<from_script::SignIn> sign_ins()
    {
        std::vector<from_script::SignIn> out;
        while (auto got = m_from_script->try_receive())
            if (auto const* opened = std::get_if<from_script::SignIn>(&*got))
                out.push_back(*opened);
        return out;
    }

    // Puts a token where a finished sign-in would, without going through one. The plugin id must
    // be the one load() gives its folder, or the host would look under another name.
    void keep_token() const
    {
        net::Tokens tokens;
        tokens.access_token = std::string(TOKEN);
        tokens.token_type = "bearer";
        wendle_plugin::secrets::Secrets const secrets(*wendle_plugin::manifest::PluginId::parse("a.b"), m_keychain);
        ASSERT_TRUE(secrets.replace("account.hub", tokens.to_text()));
    }

    bool logged(net::Level level, std::string const& text)
    {
        std::lock_guard hold(m_lock);
        // Level and text must both match in full, so a message with anything added to it isn't
        // found.
        return std::ranges::any_of(m_logged, [&](auto const& entry) { return entry == std::pair(level, text); });
    }

    std::string on(std::string const& host, std::string const& path) const { return servers().secured(path, host); }

    wendle_plugin::permission::Set m_granted { Permission::Net, Permission::Accounts };
    std::shared_ptr<Awkward> m_keychain = std::make_shared<Awkward>();
    std::string m_authorize;
    std::string m_token_mode = "secret";
    std::optional<std::chrono::milliseconds> m_wait;
    /// Run after the start, by cases that need the script busy first.
    std::function<void()> m_after;
    std::mutex m_lock;
    std::vector<std::pair<net::Level, std::string>> m_logged;
};

TEST_F(ScriptNet, ACallThatFailsItsChecksKeepsNoCallbackAndSendsNothing)
{
    start();
    // A copy of the host's own gate, so the expected refusal of an address is worded by the same
    // code as the real one.
    wendle_plugin::grants::Gate const gate = host::with([](host::Host& host) { return host.gate; });
    std::string const echo = on("api.example", "/echo");
    std::string const other = on("other.example", "/echo");
    std::string const port = std::to_string(servers().secure);
    struct Case {
        Value request;
        std::string want;
    };
    // The body is one byte over ANSWER_CAP, the smallest size that must be refused. The
    // evil.example address is sent with the token in its query, but the wanted text is made
    // without it, so the case passes only if the refusal leaves the query out.
    std::vector<Case> const cases = {
        { Value(std::int64_t(5)), "a request is an address, or an object with its url" },
        { Value(Table { { "timeout", Value(std::int64_t(1)) } }), "a request has no field \u201ctimeout\u201d" },
        { Value(Table { { "url", echo }, { "headers", Value(Table { { "HoSt", "x" } }) } }),
            "header \u201cHoSt\u201d is wendle's to set" },
        { Value(Table { { "url", echo }, { "body", Value(std::string(net::ANSWER_CAP + 1, 'x')) } }),
            "a request's body is at most 10 MB" },
        { Value("http://evil.example/?t=" + std::string(TOKEN)), gate.check_url("http://evil.example/").error() },
        { Value(Table { { "url", echo }, { "account", "x" } }), "its manifest has no account \u201cx\u201d" },
        { Value(Table { { "url", other }, { "account", "hub" } }),
            "account \u201chub\u201d's token goes only to hub.example, api.example:" + port
                + ": name other.example in the account's hosts" },
    };
    for (Case const& c : cases) {
        auto const got = fetch(c.request);
        EXPECT_EQ(got ? std::string("(queued)") : got.error(), c.want);
        // Checked after every case, so a kept callback is pinned to the call that left it.
        EXPECT_EQ(pending(), 0u) << c.want;
    }
    EXPECT_FALSE(m_to_script->try_receive()) << "a refused call queued a job";
}

TEST_F(ScriptNet, AnAccountWithoutItsPermissionGetsTheGatesRefusal)
{
    // Set before start(), which builds the gate from it. The script imports only wendle::json, so
    // it still compiles without the accounts permission.
    m_granted = { Permission::Net };
    start();
    auto const got = fetch(Value(Table { { "url", on("api.example", "/echo") }, { "account", "hub" } }));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), host::with([](host::Host& host) { return *host.gate.check(Permission::Accounts); }));
    EXPECT_EQ(pending(), 0u);
}

TEST_F(ScriptNet, WhatGoesOutIsWhatTheScriptAsked)
{
    start();
    std::string const echo = on("api.example", "/echo");
    // Only the script's own names and the type, in the order they went.
    auto const own = [](json const& seen) {
        // The client sends headers of its own as well, which aren't this test's concern. The pairs
        // stay a list rather than a map, so order and repeats both show.
        std::vector<std::pair<std::string, std::string>> out;
        for (auto const& pair : seen.at("headers"))
            if (std::string const name = pair[0]; name == "b" || name == "z" || name == "a" || name == "content-type")
                out.emplace_back(name, pair[1]);
        return out;
    };
    using Headers = std::vector<std::pair<std::string, std::string>>;

    ASSERT_TRUE(fetch(Value(echo)));
    json seen = echoed(answer());
    EXPECT_EQ(seen.at("method"), "GET");
    EXPECT_EQ(seen.at("body"), "");

    // Sorted by the names as written, lower-cased after: "B" < "Z" < "a".
    ASSERT_TRUE(
        fetch(Value(Table { { "url", echo }, { "headers", Value(Table { { "a", "1" }, { "B", "2" }, { "Z", "3" } }) },
            { "json", Value(Table { { "y", Value(2.0) }, { "x", Value(Value::List { Value(true) }) } }) } })));
    seen = echoed(answer());
    // No method was given: a request with a body becomes a POST, where the bare address above went
    // out as a GET.
    EXPECT_EQ(seen.at("method"), "POST");
    EXPECT_EQ(
        own(seen), (Headers { { "b", "2" }, { "z", "3" }, { "a", "1" }, { "content-type", "application/json" } }));
    // The keys come out sorted, and 2.0 keeps its point in JSON. In the form further down the same
    // number is written as "2".
    EXPECT_EQ(seen.at("body"), R"({"x":[true],"y":2.0})");

    ASSERT_TRUE(fetch(Value(Table { { "url", echo }, { "headers", Value(Table { { "Content-Type", "text/x" } }) },
        { "json", Value(std::int64_t(1)) } })));
    seen = echoed(answer());
    // One entry only: the script's own type takes the place of the JSON default and isn't sent
    // beside it, even though its name was written in another case.
    EXPECT_EQ(own(seen), (Headers { { "content-type", "text/x" } }));

    // The form's numbers are written for people, not as JSON writes them.
    ASSERT_TRUE(fetch(Value(Table { { "url", echo }, { "method", "patch" },
        { "form",
            Value(Table { { "a b", "c&d" }, { "n", Value(1.5) }, { "ok", Value(true) }, { "p", Value(1e21) },
                { "q", Value(2.0) }, { "r", Value(1e-7) } }) } })));
    seen = echoed(answer());
    EXPECT_EQ(seen.at("method"), "PATCH");
    EXPECT_EQ(own(seen), (Headers { { "content-type", "application/x-www-form-urlencoded" } }));
    // A space becomes %20 rather than "+", and the "&" inside a value becomes %26 so it can't
    // start a new field. Very large and very small numbers are written out in full, without an
    // exponent.
    EXPECT_EQ(seen.at("body"), "a%20b=c%26d&n=1.5&ok=true&p=1000000000000000000000&q=2&r=0.0000001");
    EXPECT_EQ(pending(), 0u);
}

TEST_F(ScriptNet, TheAnswerIsItsTableAndA404IsNoFailure)
{
    start();
    ASSERT_TRUE(fetch(Value(on("api.example", "/status/404"))));
    std::string const said = answer();
    ASSERT_TRUE(said.starts_with("ok ")) << said;
    json const table = json::parse(said.substr(3));
    std::vector<std::string> keys;
    for (auto const& [key, _] : table.items())
        keys.push_back(key);
    // nlohmann::json walks an object in key order, so the list is alphabetical. Comparing all of
    // it catches an added field as well as a missing one.
    EXPECT_EQ(keys, (std::vector<std::string> { "headers", "ok", "status", "text", "url" }));
    EXPECT_EQ(table.at("status"), 404);
    EXPECT_EQ(table.at("ok"), false);
    EXPECT_EQ(table.at("text"), "status body");
    EXPECT_EQ(table.at("url"), on("api.example", "/status/404"));
    EXPECT_EQ(table.at("headers").at("content-type"), "text/plain");

    // What fails on the way is the callback's failure, not the call's.
    ASSERT_TRUE(fetch(Value(on("api.example", "/big?n=" + std::to_string(net::ANSWER_CAP + 1)))));
    // The body asked for is one byte over the cap. The call itself was taken, since the size can
    // only be known once the answer arrives.
    EXPECT_EQ(answer(), "err api.example: its answer is more than 10 MB");
    EXPECT_EQ(pending(), 0u);
}

TEST_F(ScriptNet, SixteenWaitAtOnceAndTheSeventeenthIsRefusedAtTheCall)
{
    start();
    std::string const url = on("api.example", "/status/200");
    // No answer is served inside this loop, so all sixteen requests keep their places even if the
    // servers have already replied.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(fetch(Value(url))) << i;
    auto const seventeenth = fetch(Value(url));
    ASSERT_FALSE(seventeenth);
    EXPECT_EQ(seventeenth.error(), "it has 16 requests going already");
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(answer().starts_with("ok {")) << i;
    EXPECT_EQ(pending(), 0u);
    EXPECT_TRUE(fetch(Value(url))) << "answered requests leave room";
    EXPECT_TRUE(answer().starts_with("ok {"));
}

TEST_F(ScriptNet, AnAccountsTokenGoesWithTheRequestsThatNameItOnly)
{
    start();
    Value const named(Table { { "url", on("api.example", "/echo") }, { "account", "hub" } });
    ASSERT_TRUE(fetch(named));
    // The call was taken and the missing token came back through the callback: the keychain is
    // read by the job, not by the call.
    EXPECT_EQ(answer(), "err it isn't signed in to Hub");

    keep_token();
    // Tells three outcomes apart, so a wrong token can't pass for none. It names what it saw
    // instead of returning the header, which keeps the value out of a failure's output.
    auto const carried = [](json const& seen) {
        for (auto const& pair : seen.at("headers"))
            if (pair[0] == "authorization")
                return pair[1] == "Bearer " + std::string(TOKEN) ? "the token" : "another value";
        return "nothing";
    };
    ASSERT_TRUE(fetch(named));
    EXPECT_STREQ(carried(echoed(answer())), "the token");
    ASSERT_TRUE(fetch(Value(on("api.example", "/echo"))));
    EXPECT_STREQ(carried(echoed(answer())), "nothing");
    ASSERT_TRUE(fetch(Value(Table { { "url", on("hub.example", "/echo") }, { "account", "hub" } })));
    EXPECT_STREQ(carried(echoed(answer())), "the token");
}

TEST_F(ScriptNet, AJobThatThrowsStillAnswersItsRequest)
{
    start();
    // Kept before the reads start to throw, so the keychain is the only thing that goes wrong.
    keep_token();
    m_keychain->throws = true;
    ASSERT_TRUE(fetch(Value(Table { { "url", on("api.example", "/echo") }, { "account", "hub" } })));
    // The script gets a general text. The exception's own words, "the keychain fell over", stay
    // out of it.
    EXPECT_EQ(answer(), "err something went wrong on wendle's side");
    EXPECT_EQ(pending(), 0u) << "the thrown request still counts against the limit";
}

TEST(ScriptNetReload, AReloadedScriptNeverSeesItsOldRequestsAnswer)
{
    ASSERT_TRUE(servers().up());
    // The request goes out from load(), so the Loaded event is enough to start it, and the failure
    // text tells which script's callback ran.
    auto const script = [](std::string const& path, std::string const& said) {
        return "use wendle::net;\npub fn load() { net::fetch(\"" + servers().at(path) + "\", |r| Err(\"" + said
            + "\")); }\n";
    };
    auto const setup = [](wendle_script::testing::PluginFolder const& folder) {
        wendle_script::Setup made = folder.setup();
        std::vector<std::string> const sites { "127.0.0.1:" + std::to_string(servers().plain) };
        auto policy = wendle_plugin::net::NetPolicy::parse(sites);
        made.gate = wendle_plugin::grants::Gate("a.b", "a.b plugin", std::move(*policy), {}, { Permission::Net }, {});
        return made;
    };
    wendle_plugin::events::Event const loaded { wendle_plugin::events::Lifecycle {
        wendle_plugin::events::Lifecycle::Loaded {} } };
    Seams seams;
    seams.reach = std::make_shared<net::Reach const>(servers().reach());
    // The old answer comes well before the new one would.
    wendle_script::testing::PluginFolder const before("a.b", script("/stall?s=0.2", "the old answer"));
    wendle_script::testing::PluginFolder const after("a.b", script("/stall?s=0.6", "the new answer"));
    {
        // The old script goes at the end of this block while its request is still stalled. Its
        // answer is due about 0.2 s after it was sent and the new one 0.6 s after a later start,
        // so a stray old answer would come before the new one and show in the reports.
        wendle_script::testing::Running old(setup(before), seams);
        old.script.send(to_script::Event { loaded });
        // Served after its load, which sent the request.
        old.script.send(to_script::Stop {});
    }
    wendle_script::testing::Running fresh(setup(after), seams);
    fresh.script.send(to_script::Event { loaded });
    ASSERT_TRUE(fresh.until_failed("the new answer")) << ::testing::PrintToString(fresh.reports());
    // The whole list is compared, because the old answer showing up beside the new one is the
    // failure looked for.
    EXPECT_EQ(fresh.reports(), (std::vector<std::string> { "failed: the new answer" }));
}

// Sign-ins. Named for the leak check that reads the output for the token.
class ScriptAccounts : public ScriptNet { };

TEST_F(ScriptAccounts, ASignInThatCantGoOpensNoBrowserAndKeepsNoCallback)
{
    struct Case {
        std::string name;
        // Runs before start(), because it changes what the setup is built from. `want` runs
        // afterwards, inside the installed host, so it can ask that case's own gate.
        std::function<void(ScriptAccounts&)> before;
        std::string account;
        std::function<std::string(host::Host&)> want;
    };
    std::vector<Case> const cases = {
        { "unknown", {}, "x", [](host::Host&) { return std::string("its manifest has no account \u201cx\u201d"); } },
        { "no permission", [](ScriptAccounts& t) { t.m_granted = { Permission::Net }; }, "hub",
            [](host::Host& host) { return *host.gate.check(Permission::Accounts); } },
        { "authorize elsewhere", [](ScriptAccounts& t) { t.m_authorize = "http://evil.example/"; }, "hub",
            [](host::Host& host) { return host.gate.check_url("http://evil.example/").error(); } },
        { "sixteen waiting",
            [](ScriptAccounts& t) {
                // Fetching needs the installed host, so this can't be done in `before` itself and
                // is put off until after start().
                t.m_after = [&t] {
                    for (int i = 0; i < 16; ++i)
                        ASSERT_TRUE(t.fetch(Value(t.on("api.example", "/status/200"))));
                };
            },
            "hub", [](host::Host&) { return std::string("it has 16 requests going already"); } },
    };
    for (Case const& c : cases) {
        // All cases share one fixture, so what an earlier case changed is put back first.
        m_granted = { Permission::Net, Permission::Accounts };
        m_authorize.clear();
        m_after = nullptr;
        if (c.before)
            c.before(*this);
        start();
        if (m_after)
            m_after();
        // 16 in the last case and 0 in the others. The refused sign-in must leave the number as it
        // found it.
        std::size_t const before = pending();
        auto const got = host::accounts_sign_in(c.account, fn("got"));
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), host::with(c.want)) << c.name;
        EXPECT_EQ(pending(), before) << c.name;
        EXPECT_TRUE(sign_ins().empty()) << c.name;
        EXPECT_FALSE(host::with([](host::Host& host) { return host.signing_in.has_value(); })) << c.name;
        // Serves the requests that were waiting, so none is still under way when the next case
        // starts.
        for (std::size_t i = 0; i < before; ++i)
            (void)answer();
        // Only the base's part, so the log sink stays in place for the next case while the host
        // and VM are taken down.
        wendle_script::testing::RunnerTest::TearDown();
    }
}

TEST_F(ScriptAccounts, AFullSignInKeepsTheTokenAndSigningOutForgetsIt)
{
    start();
    ASSERT_TRUE(host::accounts_sign_in("hub", fn("got")));
    auto const second = host::accounts_sign_in("hub", fn("got"));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "it's signing in already: the browser is waiting");
    std::string const store = file_text(m_folder->store());
    // The account is listed as soon as the sign-in starts, before there is a token, and the
    // refused second call adds no second entry.
    EXPECT_EQ(count_of(store, "account.hub"), 1u) << store;

    std::vector<from_script::SignIn> const opened = sign_ins();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].account, "Hub");
    std::string const& address = opened[0].address;
    EXPECT_TRUE(address.starts_with(on("hub.example", "/authorize?"))) << address;
    std::string const state = query_value(address, "state");
    std::string const redirect = query_value(address, "redirect_uri");
    ASSERT_TRUE(redirect.starts_with("http://127.0.0.1:")) << address;
    auto const port = std::uint16_t(std::stoi(redirect.substr(17)));

    // Its thread carries its name as far as the system keeps it.
    bool named = false;
    // Each folder is one thread of this process. The system ends a comm file with a line break,
    // hence the one added to the name.
    for (auto const& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm = file_text(task.path() / "comm");
        named = named || comm == thread_name("plugin a.b sign-in") + "\n";
    }
    EXPECT_TRUE(named);

    // Only this computer can reach the listener.
    EXPECT_EQ(listening_on(port), std::vector<std::string> { "0100007F" });

    // Wrong or missing states are turned away and the wait goes on.
    EXPECT_EQ(browse(port, "/callback?code=c1&state=wrong"), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(browse(port, "/callback?code=c1"), "HTTP/1.1 404 Not Found");
    // A turned-away redirect must not end the sign-in: nothing has been queued for the callback
    // yet.
    EXPECT_FALSE(m_to_script->try_receive());
    EXPECT_TRUE(browse(port, "/callback?code=the-code&state=" + state).starts_with("HTTP/1.1 200"));
    EXPECT_EQ(answer(), R"(ok {"account":"hub","scope":"repo"})");
    EXPECT_TRUE(logged(net::Level::Info, "Signed in to Hub"));
    EXPECT_FALSE(host::with([](host::Host& host) { return host.signing_in.has_value(); }));

    // The token request, in its order.
    auto const seen = wendle_script::net::fetch(
        fetch_fixture::Servers::gate_for({ "127.0.0.1:" + std::to_string(servers().plain) }),
        { "GET", servers().at("/seen"), {}, {}, {} }, std::nullopt);
    ASSERT_TRUE(seen);
    json const token = json::parse(seen->text).at("token");
    std::string const body = token.at("body");
    std::vector<std::string> names;
    // min() ends the last pair at the end of the body, where find() gives npos. For "a=1&b=2" the
    // pairs are at 0 to 3 and 4 to 7; then `at` is 8, past the size of 7, and the loop ends.
    for (std::size_t at = 0; at < body.size();) {
        std::size_t const end = std::min(body.find('&', at), body.size());
        std::string const pair = body.substr(at, end - at);
        names.push_back(pair.substr(0, pair.find('=')));
        at = end + 1;
    }
    EXPECT_EQ(names, (std::vector<std::string> { "grant_type", "code", "redirect_uri", "client_id", "code_verifier" }));
    // The redirect address must be the same one the browser was sent with, as OAuth asks. The
    // comparison stops at code_verifier, whose value the test can't know.
    EXPECT_TRUE(body.starts_with("grant_type=authorization_code&code=the-code&redirect_uri="
        + wendle_plugin::oauth::encode(redirect) + "&client_id=the-client&code_verifier="))
        << body;

    EXPECT_TRUE(host::accounts_signed_in("hub"));
    // An account the manifest doesn't have is simply not signed in; signing out of it, below, is
    // an error.
    EXPECT_FALSE(host::accounts_signed_in("x"));
    ASSERT_TRUE(fetch(Value(Table { { "url", on("api.example", "/echo") }, { "account", "hub" } })));
    EXPECT_NE(echoed(answer()).dump().find("Bearer "), std::string::npos);

    // Signing out: a keychain that won't let go leaves the store as it was.
    m_keychain->stuck = true;
    // Taken before the failing sign-out and compared in full afterwards: the account has to stay
    // listed as long as its token is still in the keychain.
    std::string const listed = file_text(m_folder->store());
    EXPECT_FALSE(host::accounts_sign_out("hub"));
    EXPECT_EQ(file_text(m_folder->store()), listed);
    EXPECT_TRUE(host::accounts_signed_in("hub"));
    m_keychain->stuck = false;
    ASSERT_TRUE(host::accounts_sign_out("hub"));
    EXPECT_FALSE(host::accounts_signed_in("hub"));
    EXPECT_EQ(count_of(file_text(m_folder->store()), "account.hub"), 0u);
    auto const unknown = host::accounts_sign_out("x");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "its manifest has no account \u201cx\u201d");
}

TEST_F(ScriptAccounts, AThreadThatCantStartOpensNothingAndLeavesNoMark)
{
    start();
    // Takes the place of the function that starts the sign-in's thread. A returned text means the
    // thread didn't start, and setting nullptr further down brings the real one back.
    host::with([](host::Host& host) {
        host.sign_in_thread
            = [](net::SignInJob) { return std::optional<std::string>("Resource temporarily unavailable"); };
    });
    auto const got = host::accounts_sign_in("hub", fn("got"));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "couldn't start signing in: Resource temporarily unavailable");
    EXPECT_EQ(pending(), 0u);
    EXPECT_TRUE(sign_ins().empty());
    EXPECT_FALSE(host::with([](host::Host& host) { return host.signing_in.has_value(); }));
    // The real thread starts the next one.
    host::with([](host::Host& host) { host.sign_in_thread = nullptr; });
    // With a wait this short the next sign-in ends by itself, so no browser is needed. That it may
    // start at all shows the failed one left nothing to make the host say it's signing in already.
    host::with([](host::Host& host) { host.sign_in_wait = std::chrono::milliseconds(1); });
    ASSERT_TRUE(host::accounts_sign_in("hub", fn("got")));
    EXPECT_EQ(sign_ins().size(), 1u);
    EXPECT_EQ(answer(), "err the sign-in timed out");
}

TEST_F(ScriptAccounts, ALifetimeComesBackAsWhenItEnds)
{
    m_token_mode = "secret?lifetime=1";
    start();
    ASSERT_TRUE(host::accounts_sign_in("hub", fn("got")));
    std::string const address = sign_ins().at(0).address;
    std::string const redirect = query_value(address, "redirect_uri");
    auto const port = std::uint16_t(std::stoi(redirect.substr(17)));
    (void)browse(port, "/callback?code=c&state=" + query_value(address, "state"));
    std::string const said = answer();
    ASSERT_TRUE(said.starts_with("ok ")) << said;
    json const table = json::parse(said.substr(3));
    // expires_at is a point in time in the system clock's seconds; a bare length of time would be
    // far too small to pass. It's a lower bound because the clock is read here again, after the
    // answer was made.
    EXPECT_GE(table.at("expires_at").get<std::int64_t>(), std::int64_t(net::system_seconds()) + 3500);
}

TEST_F(ScriptAccounts, NoRedirectInTimeEndsTheSignInAndClosesItsListener)
{
    m_wait = std::chrono::milliseconds(50);
    start();
    // The second round shows that a timed-out sign-in doesn't block the next one.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(host::accounts_sign_in("hub", fn("got"))) << "round " << round;
        std::string const redirect = query_value(sign_ins().at(0).address, "redirect_uri");
        auto const port = std::uint16_t(std::stoi(redirect.substr(17)));
        EXPECT_EQ(answer(), "err the sign-in timed out");
        // Tried only after the answer, by which time the listener has to be closed.
        EXPECT_EQ(browse(port, "/callback"), "refused");
        EXPECT_FALSE(host::with([](host::Host& host) { return host.signing_in.has_value(); }));
    }
    EXPECT_TRUE(logged(net::Level::Warn, "Signing in to Hub didn't finish: the sign-in timed out"));
    // Two sign-ins that timed out leave one entry: a timeout doesn't take the account off the
    // list, and a new try doesn't list it twice.
    EXPECT_EQ(count_of(file_text(m_folder->store()), "account.hub"), 1u);
}

TEST_F(ScriptAccounts, HostileAnswersAndAGoneFolderKeepNoToken)
{
    struct Case {
        std::string name;
        std::string mode;
        bool remove_folder;
        std::string want;
    };
    std::vector<Case> const cases = {
        { "an 11 MB token answer", "huge", false, "err hub.example: its answer is more than 10 MB" },
        { "the plugin removed meanwhile", "secret", true,
            "err the plugin was removed meanwhile, so its sign-in wasn't kept" },
    };
    for (Case const& c : cases) {
        m_token_mode = c.mode;
        start();
        ASSERT_TRUE(host::accounts_sign_in("hub", fn("got")));
        std::string const address = sign_ins().at(0).address;
        auto const port = std::uint16_t(std::stoi(query_value(address, "redirect_uri").substr(17)));
        // Done after the sign-in has listed its account and before the redirect comes, so the
        // missing folder is first met when the token is about to be kept. The next start() makes a
        // folder of its own.
        if (c.remove_folder)
            std::filesystem::remove_all(m_folder->store().parent_path());
        (void)browse(port, "/callback?code=c&state=" + query_value(address, "state"));
        EXPECT_EQ(answer(), c.want) << c.name;
        // The keychain is shared by both rounds, so a token kept by either would show here.
        EXPECT_FALSE(host::accounts_signed_in("hub")) << c.name;
        wendle_script::testing::RunnerTest::TearDown();
    }
    // The message is from the last round. It can still be found because the base's TearDown()
    // leaves m_logged alone.
    EXPECT_TRUE(logged(net::Level::Info, "Dropped its Hub tokens: the plugin's data is gone"));

    // An account may send its token only to sites it names closely.
    auto const wide = wendle_plugin::manifest::Manifest::parse(R"(id = "a.b"
name = "A"
version = "1.0.0"
author = "A"
license = "MIT"
main = "main.rn"
permissions = ["accounts"]
[net]
hosts = ["hub.example"]
[[accounts]]
id = "hub"
name = "Hub"
authorize_url = "https://hub.example/a"
token_url = "https://hub.example/t"
client_id = "x"
hosts = ["*.com"]
)");
    ASSERT_FALSE(wide);
    // Looks only for the refused pattern, so the report may be worded in any way that names it.
    EXPECT_NE(::testing::PrintToString(wide.error()).find("*.com"), std::string::npos)
        << ::testing::PrintToString(wide.error());
}

} // namespace script_net_tests
