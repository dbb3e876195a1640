// Signing in to remote vault servers: the connect dialog over a loopback server,
// kept sign-ins, vault records, signing out, and how the dialog looks.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <map>
#include <thread>

#include "fake_keychain.hpp"
#include "gui/headless.hpp"
#include "gui/png.hpp"
#include "home.hpp"
#include "support/eventually.hpp"
#include "support/remote_server/remote_server.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/remote/servers.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_remote/remote.hpp"

#include <nlohmann/json.hpp>

namespace connect_tests {

using namespace wendle_app;
using app::WendleApp;
using remote::Connect;
using wendle_test::Home;
using wendle_test::TempDir;
namespace fs = std::filesystem;
namespace proto = wendle_remote::proto;
namespace client = wendle_remote::client;
using Step = Connect::Step;

// An entry as a server lists it, with the editor's role and neither a page count nor a
// description.
proto::VaultInfo vault(std::string id, std::string name)
{
    return { std::move(id), std::move(name), proto::Role::Editor, std::nullopt, std::nullopt };
}

// Writes the list as the server would send it, with only id, name and role. Nothing is escaped, so
// ids and names here must hold no quotes or backslashes.
std::string listed_json(std::vector<proto::VaultInfo> const& vaults)
{
    std::string out = "[";
    for (proto::VaultInfo const& v : vaults) {
        // Past one character, the opening bracket, an entry has been written and needs a comma
        // after it. An empty list comes out as "[]".
        if (out.size() > 1)
            out += ",";
        out += fmt::format(R"({{"id":"{}","name":"{}","role":"{}"}})", v.id, v.name, proto::name_of(v.role));
    }
    return out + "]";
}

// A loopback server answering from what the test set; it records what it
// was asked, in words.
struct FakeService {
    // Held by answer() for a whole request and by heard() and clear(), so the record can be read
    // while the server may still be answering.
    std::mutex lock;
    // The order of the ways matters: the dialog begins on the first one offered, here the
    // password.
    proto::Info info_answer = proto::Info { "Team", { "password", "token" }, {} };
    std::vector<proto::VaultInfo> listed;
    // While set, listing the vaults is refused with 401. Signing in with a name and password turns
    // it off again.
    bool refuse_session = false;
    // Requests for /info and unknown paths leave no entry, so what stands here are the steps that
    // use or change a sign-in.
    std::vector<std::string> asked;
    // Declared after the fields answer() reads, so they exist before the first request can come
    // and outlive the server. It holds `this`, so the service has to stay where it was made.
    wendle_test::RemoteServer server { [this](wendle_test::RemoteRequest const& r) { return answer(r); } };
    std::string address = server.address();
    std::string host = wendle_remote::client::host(address);
    std::string folder = "127.0.0.1_" + std::to_string(server.port());
    // The key its sign-in is kept under in the keychain.
    std::string account = "server/" + address;

    // Picks the reply by method and path, and notes the request in words the tests can compare. A
    // path it doesn't know gets a 404.
    wendle_test::RemoteReply answer(wendle_test::RemoteRequest const& r)
    {
        std::lock_guard held(lock);
        // Parsing without exceptions turns a missing or broken body into a value that isn't an
        // object, which text() below then reads as "-".
        nlohmann::json const body = nlohmann::json::parse(r.body, nullptr, false);
        // A key that is missing or isn't a string reads as "-", which lets a test see that
        // something was left out, as with an invite redeemed without a password.
        auto text = [&](char const* key) {
            return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>()
                                                                                   : std::string("-");
        };
        // Cuts the common prefix, so "GET /wendle/v1/info" is matched as "GET /info".
        std::string const what = r.method + " " + r.target.substr(std::string_view("/wendle/v1").size());
        constexpr std::string_view SESSION = R"({"access":"a","refresh":"r"})";
        if (what == "GET /info") {
            std::string fields;
            // Writes only what is set, so the client meets an absent key and not a null. Of a
            // field's parts, only label, kind and min are sent.
            auto field = [](std::optional<proto::Field> const& f) {
                nlohmann::json out = nlohmann::json::object();
                if (f && f->label)
                    out["label"] = *f->label;
                if (f && f->kind)
                    out["kind"] = *f->kind;
                if (f && f->min)
                    out["min"] = *f->min;
                return out;
            };
            nlohmann::json info = {
                { "name", info_answer.name }, { "auth", info_answer.auth },
                { "fields",
                    { { "user", field(info_answer.fields.user) }, { "password", field(info_answer.fields.password) } } }
            };
            return { 200, info.dump() };
        }
        if (what == "GET /vaults") {
            // Noted before the refusal, so a refused listing counts as asked too.
            asked.push_back("vaults");
            if (refuse_session)
                return { 401, R"({"error":"Your session has ended."})" };
            return { 200, listed_json(listed) };
        }
        if (what == "POST /session") {
            // The last word is "device" only if the request names the device it comes from. The
            // contains() check must come first, because the body is const and reading a missing
            // key from it is undefined.
            asked.push_back(fmt::format("sign_in {} {} {}", text("user"), text("password"),
                body.contains("device") && body["device"]["name"] != "" ? "device" : "?"));
            // The new session is good, so the listing that follows a sign-in must not be refused.
            refuse_session = false;
            return { 200, std::string(SESSION) };
        }
        if (what == "GET /me") {
            // A pasted token is tried by asking who it belongs to, so the token itself is what
            // gets noted, without "Bearer " in front.
            asked.push_back(
                "token " + r.header("authorization").value_or("").substr(std::string_view("Bearer ").size()));
            return { 200, R"({"id":"u","name":"ann","color":"red"})" };
        }
        if (what == "POST /setup") {
            // The password isn't noted here, so a test of setting up sees the code and the name.
            asked.push_back(fmt::format("set_up {} {}", text("code"), text("name")));
            return { 200, std::string(SESSION) };
        }
        if (what == "POST /invite/redeem") {
            asked.push_back(fmt::format("redeem {} {} {}", text("code"), text("name"), text("password")));
            // The reply carries both a session and the vault joined, so an invite needs no
            // separate choice of vault.
            return { 200,
                fmt::format(R"({{"session":{},"vault":{{"id":"j1","name":"Joined","role":"editor"}}}})", SESSION) };
        }
        if (what == "DELETE /session") {
            asked.push_back("sign_out");
            return { 204, "" };
        }
        return { 404, R"({"error":"nothing here"})" };
    }
    // Returns a copy made under the lock, so the caller can compare it at leisure.
    std::vector<std::string> heard()
    {
        std::lock_guard held(lock);
        return asked;
    }
    void clear()
    {
        std::lock_guard held(lock);
        asked.clear();
    }
};

// The server is gone once this returns, so nothing listens at the address it had. The null handler
// is never needed, as no request is made to it.
std::string closed_address()
{
    wendle_test::RemoteServer gone(nullptr);
    return gone.address();
}

// An app with a folder vault open, where work meant for other threads is queued in `jobs` instead.
// The test decides when each request goes out, and so can look at the dialog in between.
struct Connecting {
    Home home;
    TempDir dir;
    gui::headless::Headless headless { { 1000, 700 } };
    std::unique_ptr<WendleApp> app;
    // What the app traces as it runs, including its notices and flashes, in order.
    std::vector<std::string> heard;
    std::vector<std::function<void()>> jobs;
    std::shared_ptr<wendle_test::FakeKeychain> chain = std::make_shared<wendle_test::FakeKeychain>();
    std::unique_ptr<FakeService> server = std::make_unique<FakeService>();
    fs::path config = dir.path() / "config";

    Connecting()
    {
        fs::create_directories(dir.path() / "Notes");
        app = WendleApp::new_in(headless.ctx(), {}, false, false);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
        // The keychain and the config folder are set before a vault is opened, so nothing reaches
        // for the user's own.
        app->set_keychain(chain);
        app->set_config_dir(config);
        app::Clocks clocks;
        // Returns true, as for a job that was taken on, though it only runs once step() gets to
        // it.
        clocks.spawn = [this](std::function<void()> job) {
            jobs.push_back(std::move(job));
            return true;
        };
        app->set_clocks(std::move(clocks));
        app->switch_vault(dir.path() / "Notes");
        // Opening Notes traces and queues things of its own; they are dropped so that a test sees
        // only what it caused.
        heard.clear();
        jobs.clear();
    }
    // Switching to a record was asked for; the synced vault itself can't
    // open yet.
    bool switched_to(fs::path const& place) const
    {
        // Both are needed: the trace shows the switch was asked for, and the file shows the record
        // was written.
        return std::ranges::find(heard, "set_vault " + place.string()) != heard.end() && fs::is_regular_file(place);
    }

    // Null when no dialog is up or a different one is. The pointer leads into the pending dialog
    // itself, so the tests ask for it afresh after each step that may replace or close it.
    Connect* state()
    {
        app::Pending* pending = app->pending_mut();
        auto* connect = pending ? std::get_if<app::pending::Connect>(pending) : nullptr;
        return connect ? &connect->state : nullptr;
    }
    // Runs the waiting requests and takes what they sent, as frames do.
    void work()
    {
        // Taking in one answer can queue the next request, as finding a server leads to listing
        // its vaults, so this goes on until nothing waits.
        while (!jobs.empty())
            step();
    }
    // Runs the requests waiting now, not those they lead to.
    void step()
    {
        // The queue is moved out before it is run, so a job that queues another doesn't grow the
        // list being walked. A moved-from vector has no promised contents, hence the clear().
        auto now = std::move(jobs);
        jobs.clear();
        for (auto& job : now)
            job();
        // Results only reach the dialog when the app takes them in, which the jobs don't do
        // themselves.
        app->finish_remote_opening();
        app->take_remote();
    }
    // Presses a button by its number and sees its requests through: 0 goes forward, 1 is Cancel or
    // Back. Tests that need to see the dialog busy call resolve_pending directly.
    void answer(int code)
    {
        app->resolve_pending(static_cast<std::size_t>(code), headless.ctx(), 0.0);
        work();
    }
};

// "SERVER" in a typed address stands for the loopback server's own.
std::string typed_for(std::string_view typed, FakeService const& service)
{
    // Only the first "SERVER" is replaced, and 6 is its length. "SERVER/invite/abc" becomes the
    // loopback address followed by "/invite/abc".
    std::string out(typed);
    if (size_t const at = out.find("SERVER"); at != std::string::npos)
        out.replace(at, 6, service.address);
    return out;
}

// Finding the server comes first, then the kept session is tried. Without one the dialog asks who
// you are; with one the number of vaults decides: a single vault opens at once, while none or
// several are shown to pick from.
TEST(Connect, StepsFollowTheServersAnswers)
{
    // With `opened` set the dialog is expected to be gone, so `step` isn't looked at. With
    // `server_down` the typed text is replaced by a dead address.
    struct Case {
        std::string_view name;
        std::string typed;
        std::optional<std::string> kept_session;
        std::vector<proto::VaultInfo> listed;
        bool refuse_session = false;
        bool server_down = false;
        Step step;
        std::optional<std::string> problem;
        bool opened = false;
    };
    std::string const kept = R"({"access":"a"})";
    Case const cases[] = {
        { "no session: who", "SERVER", std::nullopt, {}, false, false, Step::Who, std::nullopt },
        { "session, several vaults: pick", "SERVER/", kept, { vault("1", "A"), vault("2", "B") }, false, false,
            Step::Pick, std::nullopt },
        { "session, no vaults: pick", "SERVER", kept, {}, false, false, Step::Pick, std::nullopt },
        { "session, one vault: opened", "SERVER", kept, { vault("1", "A") }, false, false, Step::Where, std::nullopt,
            true },
        { "refused kept session: who with its message", "SERVER", kept, { vault("1", "A") }, true, false, Step::Who,
            "Your session has ended." },
        { "unreachable: where with the problem", "", std::nullopt, {}, false, true, Step::Where,
            "Couldn't reach the server: " },
        { "nothing typed", "  ", std::nullopt, {}, false, false, Step::Where,
            "Type the server's address, or paste an invite link." },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Connecting t;
        // The session is put in the keychain before the dialog asks, as if kept from an earlier
        // run.
        if (c.kept_session)
            t.chain->entries[t.server->account] = *c.kept_session;
        t.server->listed = c.listed;
        t.server->refuse_session = c.refuse_session;
        t.app->connect();
        ASSERT_TRUE(t.state());
        EXPECT_EQ(t.state()->step, Step::Where);
        t.state()->typed = c.server_down ? closed_address() : typed_for(c.typed, *t.server);
        // The jobs are left waiting here, since answer() would run them and the busy state would
        // be over before it could be checked.
        t.app->resolve_pending(0, t.headless.ctx(), 0.0);
        // Only the row with blanks for an address starts with a space. It is refused on the spot,
        // so nothing is sent and the dialog isn't busy.
        EXPECT_EQ(t.state()->busy, !c.typed.starts_with(' ')) << "busy while the server is asked";
        t.work();
        if (c.opened) {
            EXPECT_FALSE(t.state()) << "the dialog closed";
            // The record's path is built from the server's folder, the vault's id and its name: id
            // 1 named A gives "1/A.wremote".
            EXPECT_TRUE(t.switched_to(t.config / "remote" / t.server->folder / "1/A.wremote"));
            continue;
        }
        ASSERT_TRUE(t.state());
        EXPECT_FALSE(t.state()->busy);
        EXPECT_EQ(t.state()->step, c.step);
        // Only the start of the message is fixed; the rest is the reason the connection failed.
        // The server stays empty, because none was found.
        if (c.server_down) {
            ASSERT_TRUE(t.state()->problem);
            EXPECT_TRUE(t.state()->problem->starts_with(*c.problem)) << *t.state()->problem;
            EXPECT_EQ(t.state()->server, "");
        } else {
            EXPECT_EQ(t.state()->problem, c.problem);
        }
        // The address is kept in its tidy form: the row typed as "SERVER/" ends up without the
        // slash.
        if (c.step != Step::Where) {
            EXPECT_EQ(t.state()->server, t.server->address);
        }
        if (c.step == Step::Who && !c.problem) {
            EXPECT_EQ(t.state()->way, remote::Way::Password) << "the first way offered";
        }
    }
}

// An address without a scheme is taken as https, which a plain http server can't answer. The
// message then has to give the address in the form that would work.
TEST(Connect, AnAddressTypedWithoutItsSchemeIsToldWhatToType)
{
    Connecting t;
    t.app->connect();
    ASSERT_TRUE(t.state());
    std::string const& address = t.server->address;
    ASSERT_TRUE(address.starts_with("http://")) << "the loopback server speaks plain http";
    std::string const bare = address.substr(7);
    t.state()->typed = bare;
    t.app->resolve_pending(0, t.headless.ctx(), 0.0);
    t.work();
    ASSERT_TRUE(t.state());
    EXPECT_EQ(t.state()->step, Step::Where);
    ASSERT_TRUE(t.state()->problem);
    // The start and the end are compared apart, because the reason between them comes from the
    // failed connection.
    EXPECT_TRUE(t.state()->problem->starts_with("Couldn't reach the server: ")) << *t.state()->problem;
    EXPECT_TRUE(t.state()->problem->ends_with(". A server without TLS is reached with http:// in front: " + address))
        << *t.state()->problem;
}

// What is filled in is checked before anything is sent, by the rules the server gave for its
// fields. A case has either a problem, and then no request at all, or the first request expected.
TEST(Connect, WhoStepChecksThenSignsInOrJoins)
{
    // The kind turns on the address check, and the label is the word its message starts with.
    proto::Field const email { "Email", "you@example.com", "email", std::nullopt, std::nullopt, std::nullopt };
    // Sets only a least length of 8. With no label, the message calls the field "Password".
    proto::Field const longish { std::nullopt, std::nullopt, std::nullopt, 8, std::nullopt, std::nullopt };
    struct Case {
        std::string_view name;
        std::string typed;
        remote::Way way;
        std::string user;
        std::string password;
        std::string token;
        std::optional<std::string> problem;
        std::optional<std::string> asked;
    };
    // The least length counts when a password is being made, so setting up refuses "short" with
    // its five letters, while signing in sends "pw" as it is. Spaces around a name or token are
    // cut before sending, as " tok " shows.
    Case const cases[] = {
        { "password, both needed", "SERVER", remote::Way::Password, "ann@example.com", "", "",
            "Your name and password, both.", std::nullopt },
        { "password, name rule", "SERVER", remote::Way::Password, "ann", "pw", "",
            "Email doesn't look like an email address.", std::nullopt },
        { "password, password rule not checked", "SERVER", remote::Way::Password, " ann@example.com ", "pw", "",
            std::nullopt, "sign_in ann@example.com pw device" },
        { "token needed", "SERVER", remote::Way::Token, "", "", " ", "Paste the token you were given.", std::nullopt },
        { "token", "SERVER", remote::Way::Token, "", "", " tok ", std::nullopt, "token tok" },
        { "setup, all three", "SERVER", remote::Way::SetupCode, "ann@example.com", "", "code",
            "The setup code, a name and a password, all three.", std::nullopt },
        { "setup, password rule", "SERVER", remote::Way::SetupCode, "ann@example.com", "short", "code",
            "Password needs at least 8 characters.", std::nullopt },
        { "setup", "SERVER", remote::Way::SetupCode, "ann@example.com", "long enough", "code", std::nullopt,
            "set_up code ann@example.com" },
        { "invite needs a name", "SERVER/invite/abc", remote::Way::Password, " ", "", "", "Pick a name to go by.",
            std::nullopt },
        { "invite, no password", "SERVER/invite/abc", remote::Way::Password, "ann@example.com", "", "", std::nullopt,
            "redeem abc ann@example.com -" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Connecting t;
        t.server->info_answer.fields = { email, longish };
        // Two vaults keep a successful sign-in on the pick step; with one the dialog would open it
        // and close.
        t.server->listed = { vault("1", "A"), vault("2", "B") };
        t.app->connect();
        t.state()->typed = typed_for(c.typed, *t.server);
        // The first answer finds the server. The keychain is empty, so it leads to the who step.
        t.answer(0);
        ASSERT_EQ(t.state()->step, Step::Who);
        // The invite is taken from the link that was typed, not from anything the server says.
        EXPECT_EQ(t.state()->invite.has_value(), c.typed.find("/invite/") != std::string::npos);
        t.state()->way = c.way;
        t.state()->name = c.user;
        t.state()->password = c.password;
        t.state()->token = c.token;
        // Forgets what was asked while finding the server, so the first entry below belongs to the
        // sign-in.
        t.server->clear();
        t.answer(0);
        if (c.problem) {
            ASSERT_TRUE(t.state());
            EXPECT_EQ(t.state()->problem, c.problem);
            EXPECT_TRUE(t.server->heard().empty()) << "nothing sent";
            continue;
        }
        ASSERT_FALSE(t.server->heard().empty());
        // Only the first request is compared, as listing the vaults follows it.
        EXPECT_EQ(t.server->heard().front(), c.asked);
        if (c.typed.find("/invite/") != std::string::npos) {
            EXPECT_FALSE(t.state()) << "joined: the vault opens";
            // The id and name come from the reply to the invite, j1 and Joined, not from the two
            // listed vaults.
            EXPECT_TRUE(t.switched_to(t.config / "remote" / t.server->folder / "j1/Joined.wremote"));
            continue;
        }
        ASSERT_TRUE(t.state());
        EXPECT_EQ(t.state()->step, Step::Pick);
        // Once the sign-in has worked, what was typed has no more use and must not stay in the
        // dialog's state.
        EXPECT_TRUE(t.state()->password.empty() && t.state()->token.empty()) << "secrets emptied after a listing";
        EXPECT_TRUE(t.chain->entries.contains(t.server->account)) << "the sign-in is kept";
    }
}

TEST(Connect, CancelBackAndStrayResults)
{
    Connecting t;
    t.app->connect();
    t.state()->typed = t.server->address;
    t.app->resolve_pending(0, t.headless.ctx(), 0.0);
    // The request is queued but not yet run, so the cancel below comes while it is still on its
    // way.
    ASSERT_EQ(t.jobs.size(), 1u);
    t.app->resolve_pending(1, t.headless.ctx(), 0.0);
    EXPECT_FALSE(t.state()) << "Cancel on where closes";
    t.work();
    EXPECT_FALSE(t.state()) << "the dropped request's answer goes nowhere";

    t.app->connect();
    t.state()->typed = t.server->address;
    t.answer(0);
    ASSERT_EQ(t.state()->step, Step::Who);
    // On the who step the same button means Back: the dialog stays and returns to the address,
    // where on the first step it closed.
    t.answer(1);
    EXPECT_EQ(t.state()->step, Step::Where) << "Back";

    // An answer that comes while another dialog waits is dropped.
    t.app->resolve_pending(0, t.headless.ctx(), 0.0);
    // Takes the connect dialog's place while its request waits, so the answer comes back to a
    // dialog it wasn't meant for.
    t.app->set_pending(app::pending::Opening { "/x.wvault" });
    t.heard.clear();
    t.work();
    EXPECT_EQ(*t.app->pending(), app::Pending(app::pending::Opening { "/x.wvault" }));
    // The drop is traced, which tells it apart from an answer that never came.
    EXPECT_TRUE(std::ranges::find(t.heard, "remote result dropped") != t.heard.end());

    // Pick: Open opens the chosen row.
    FakeService other;
    // The first server was found above without a kept sign-in. A second one, with its entry made
    // before it is asked, goes straight to the pick step.
    t.chain->entries[other.account] = R"({"access":"a"})";
    other.listed = { vault("1", "A"), vault("2", "B") };
    t.app->connect();
    t.state()->typed = other.address + "/";
    t.answer(0);
    ASSERT_EQ(t.state()->step, Step::Pick);
    // Rows count from 0, so 1 is the second vault, with id 2 and name B.
    t.state()->chosen = 1;
    t.answer(0);
    EXPECT_FALSE(t.state());
    EXPECT_TRUE(t.switched_to(t.config / "remote" / other.folder / "2/B.wremote"));
}

// A record names its server and vault but holds no session. Without a kept one, opening it turns
// into the connect dialog, already looking for that server.
TEST(Connect, OpeningARecordWithoutASessionFindsItsServer)
{
    Connecting t;
    fs::path const record = t.dir.path() / "Team.wremote";
    ASSERT_TRUE((wendle_remote::remote::Remote { t.server->address, "v1", "Team", "" }.write(record)));
    // Something else is already pending, and the connect dialog must take its place.
    t.app->set_pending(app::pending::Opening { "/elsewhere" });
    t.app->switch_vault(record);
    // One round only: it gets as far as raising the dialog and queuing the question to the server,
    // so the busy state can be seen.
    t.step();
    ASSERT_TRUE(t.state());
    EXPECT_TRUE(t.state()->busy);
    EXPECT_EQ(t.state()->typed, t.server->address);
    // The address is filled in for the user, but the server counts as found only after it answers.
    EXPECT_EQ(t.state()->server, "");
    t.work();
    ASSERT_TRUE(t.state());
    EXPECT_EQ(t.state()->step, Step::Who);
    EXPECT_EQ(t.state()->server, t.server->address);
    ASSERT_TRUE(t.state()->info);
    EXPECT_EQ(t.state()->info->name, "Team");
    EXPECT_EQ(t.app->vault_path(), t.dir.path() / "Notes") << "the open vault stays";

    // Signed in, the record opens as the vault, its place made beside it.
    t.chain->entries[t.server->account] = R"({"access":"a"})";
    // The dialog from the first try is put away, so the second begins afresh with a session in the
    // keychain.
    t.app->clear_pending();
    t.heard.clear();
    t.app->switch_vault(record);
    t.work();
    EXPECT_EQ(t.app->vault_path(), record);
    // The synced vault keeps its files in a folder called "vault" next to its record.
    EXPECT_TRUE(fs::is_directory(t.dir.path() / "vault"));
    ASSERT_TRUE(t.app->storage());
    EXPECT_TRUE(t.app->storage()->as_synced());

    // A record whose vault id can't be right keeps the vault that is open.
    fs::path const bad = t.dir.path() / "bad" / "Bad.wremote";
    // An id with a space in it is turned down before the vault is opened, even with a good session
    // for the server.
    ASSERT_TRUE((wendle_remote::remote::Remote { t.server->address, "a b", "Bad", "" }.write(bad)));
    t.heard.clear();
    t.app->switch_vault(bad);
    t.work();
    EXPECT_TRUE(
        std::ranges::find(t.heard, "notice That remote vault couldn't be opened: that remote vault's id can't be right")
        != t.heard.end());
    EXPECT_EQ(t.app->vault_path(), record);
}

// The keychain may be a desktop keyring that is locked or slow to answer:
// while it keeps its answer the window draws and takes keys; the kept
// sign-in then opens the vault, the note typed into meanwhile saved first.
TEST(Connect, TheKeptSignInIsReadWhileTheWindowGoesOn)
{
    // This test builds its own app, because the shared setup replaces the worker threads with a
    // queue, and a real worker is what has to wait here.
    Home home;
    TempDir dir;
    FakeService server;
    auto chain = std::make_shared<wendle_test::FakeKeychain>();
    // From here a read of the keychain waits until let_go() is called, as with a locked keyring.
    chain->hold_reads();
    chain->entries[server.account] = R"({"access":"a"})";
    fs::create_directories(dir.path() / "Notes");
    {
        std::ofstream(dir.path() / "Notes" / "A.md") << "";
    }
    fs::path const record = dir.path() / "Team" / "Team.wremote";
    ASSERT_TRUE((wendle_remote::remote::Remote { server.address, "v1", "Team", "" }.write(record)));
    gui::headless::Headless headless { { 1000, 700 } };
    std::unique_ptr<WendleApp> app = WendleApp::new_in(headless.ctx(), {}, false, false);
    app->settings_mut().welcome_seen = true;
    app->set_keychain(chain);
    app->set_config_dir(dir.path() / "config");
    app->switch_vault(dir.path() / "Notes");
    double clock = 1.0;
    // One frame of the window, a tenth of a second after the last, with any events given to it.
    auto frame = [&](std::vector<gui::input::Event> events = {}) {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += 0.1;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    };
    app->open_looking(dir.path() / "Notes" / "A.md", true);
    // A few frames let the opened note settle, so its editor is there to take the key typed later.
    for (int i = 0; i < 3; ++i)
        frame();

    app->switch_vault(record);
    // Waits for a read to begin anywhere. The second half ends the wait if it was made on this
    // thread, and the next line then fails with the reason.
    ASSERT_TRUE(wendle_test::eventually([&] { return chain->held() || chain->read_here() > 0; }, frame));
    ASSERT_EQ(chain->read_here(), 0) << "a worker asks the keychain, not the window's thread";
    std::uint64_t const passes = headless.ctx().cumulative_pass_nr();
    for (int i = 0; i < 5; ++i)
        frame();
    // The count rises by exactly the five frames run, all while the read is still held.
    EXPECT_EQ(headless.ctx().cumulative_pass_nr(), passes + 5) << "frames are drawn meanwhile";
    frame({ gui::input::TextEvent { "k" } });
    ASSERT_TRUE(app->front_tab_mut() && app->front_tab_mut()->editor);
    EXPECT_EQ(app->front_tab_mut()->editor->document.text().to_string(), "k") << "and keys handled";
    // The old vault stays open until the sign-in is known, so the note being typed into still has
    // its place.
    EXPECT_EQ(app->vault_path(), dir.path() / "Notes");

    chain->let_go();
    // Once the read returns, the vault is opened over later frames, so frames have to be run while
    // waiting.
    ASSERT_TRUE(wendle_test::eventually([&] { return app->vault_path() == record; }, frame));
    ASSERT_TRUE(app->storage() && app->storage()->as_synced()) << "signed in by the kept session";
    EXPECT_EQ(chain->read_here(), 0) << "never read on the window's thread";
    std::ifstream typed(dir.path() / "Notes" / "A.md");
    std::string const saved(std::istreambuf_iterator<char>(typed), {});
    // The file began empty, but it is saved with something ahead of the typed line, so only its
    // ending is compared.
    EXPECT_TRUE(saved.ends_with("\nk")) << "saved before the vault changed: " << saved;
    app->on_exit();
}

// The connect dialog asks a server it has no client for yet: the kept
// sign-in is read on the worker that asks, while the dialog shows it busy,
// and the window's thread never waits on the keychain.
TEST(Connect, AServerFoundReadsItsSignInOnTheWorker)
{
    Connecting t;
    t.chain->entries[t.server->account] = R"({"access":"a"})";
    t.server->listed = { vault("1", "A"), vault("2", "B") };
    // Held before the dialog asks anything, so a read on this thread can't slip by unnoticed.
    t.chain->hold_reads();
    t.app->connect();
    ASSERT_TRUE(t.state());
    t.state()->typed = t.server->address;
    t.app->resolve_pending(0, t.headless.ctx(), 0.0);
    EXPECT_EQ(t.chain->read_here(), 0) << "asking a new server reads no keychain on the window's thread";

    // The jobs are taken out of the queue, so the other thread doesn't share `jobs` with this one.
    std::vector<std::function<void()>> asked = std::move(t.jobs);
    t.jobs.clear();
    ASSERT_FALSE(asked.empty());
    // These jobs need a thread of their own: the keychain read inside them waits for let_go(),
    // which this thread only calls further down.
    std::thread worker([&] {
        for (auto& job : asked)
            job();
    });
    // Goes on only when the worker really is stuck in the read, or the busy check below would show
    // nothing.
    ASSERT_TRUE(wendle_test::eventually([&] { return t.chain->held(); }));
    // Nothing has been answered yet, so taking results in must leave the dialog as it is.
    t.app->take_remote();
    ASSERT_TRUE(t.state());
    EXPECT_TRUE(t.state()->busy) << "still waiting on the worker";
    t.chain->let_go();
    worker.join();

    // Held once more, so that handling the answer on this thread would be caught if it went back
    // to the keychain.
    t.chain->hold_reads();
    t.app->take_remote();
    EXPECT_EQ(t.chain->read_here(), 0) << "the answer's sign-in was read on the worker";
    // Released before the remaining requests run, since work() runs them on this thread and a held
    // read would stop it.
    t.chain->let_go();
    t.work();
    ASSERT_TRUE(t.state());
    EXPECT_EQ(t.state()->step, Step::Pick) << "the kept sign-in listed the vaults";
    EXPECT_EQ(t.state()->vaults.size(), 2U);
}

TEST(RemoteRecords, KeptOnceOpenedAndSignedOutOf)
{
    Connecting t;
    std::string const address = t.server->address;
    t.chain->entries[t.server->account] = R"({"access":"a"})";
    // The vault has no name, so its file is called Vault.wremote, while the record itself keeps
    // the name empty. Its role and its two pages don't go into the record.
    proto::VaultInfo const listed { "v7", "", proto::Role::Reader, 2, std::nullopt };
    t.app->open_server_vault(address, listed);
    fs::path const place = t.config / "remote" / t.server->folder / "v7/Vault.wremote";
    ASSERT_TRUE(fs::is_regular_file(place));
    auto record = wendle_remote::remote::Remote::read(place);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (wendle_remote::remote::Remote { address, "v7", "", "" }));

    // Opening it again leaves the record as it is.
    {
        // The user's name marks the record: if opening the vault wrote it anew, "ann" would be
        // gone.
        std::ofstream(place) << fmt::format(R"({{"server":"{}","vault":"v7","name":"","user":"ann"}})", address);
    }
    t.app->open_server_vault(address, listed);
    EXPECT_EQ(wendle_remote::remote::Remote::read(place)->user, "ann");

    // An id that would leave its folder is refused; nothing is written.
    t.heard.clear();
    // With ".." for an id, the path would climb out of the server's folder and end at
    // remote/Up.wremote, which is the file looked for below.
    t.app->open_server_vault(address, { "..", "Up", proto::Role::Reader, std::nullopt, std::nullopt });
    EXPECT_TRUE(std::ranges::find(t.heard,
                    "notice That vault couldn't be kept on this computer: that remote vault's id can't be right")
        != t.heard.end());
    EXPECT_FALSE(fs::exists(t.config / "remote/Up.wremote"));

    // Signing out works only on a readable record and keeps the vault open.
    t.app->switch_vault(t.dir.path() / "Notes");
    t.heard.clear();
    // The jobs queued by opening vaults are dropped without being run, so the server has heard
    // nothing by the time of signing out.
    t.jobs.clear();
    t.app->sign_out_remote();
    EXPECT_TRUE(t.heard.empty() && t.jobs.empty()) << "a folder vault: nothing";
    // As the synced vault will open: its mirror beside the record.
    fs::create_directories(place.parent_path() / "vault");
    // A plain folder stands in for the synced vault, so that only the path tells the app which
    // server the vault belongs to.
    t.app->open_vault(place, std::make_shared<wendle_fs::disk::DiskFs>(place.parent_path() / "vault"));
    t.heard.clear();
    t.jobs.clear();
    t.app->sign_out_remote();
    // The user is told at once, before the queued jobs have run.
    EXPECT_TRUE(std::ranges::find(t.heard, "flash Signed out of " + t.server->host) != t.heard.end());
    EXPECT_EQ(t.app->vault_path(), place) << "the vault stays open";
    for (auto& job : t.jobs)
        job();
    // After the jobs the kept session is gone as well, so the next opening has to ask for a
    // sign-in.
    EXPECT_FALSE(t.chain->entries.contains(t.server->account));
    // The whole list is compared, so a sign-out sent twice, or any other recorded request, would
    // fail here.
    EXPECT_EQ(t.server->heard(), (std::vector<std::string> { "sign_out" }));

    // Without a config folder there's nowhere to keep it.
    t.app->set_config_dir(std::nullopt);
    t.heard.clear();
    // The vault and address are the same ones that worked above; the missing config folder alone
    // makes the difference.
    t.app->open_server_vault(address, listed);
    EXPECT_TRUE(
        std::ranges::find(t.heard, "flash There's no config folder to keep a remote vault in") != t.heard.end());
}

TEST(RemoteServers, ClientsAccountsAndDevice)
{
    auto chain = std::make_shared<wendle_test::FakeKeychain>();
    remote::Servers servers;
    auto one = servers.client("notes.example.com", chain, std::nullopt);
    // Spaces, the scheme and the last slash are evened out before looking up, so both spellings
    // share one client and with it one session.
    auto same = servers.client(" https://notes.example.com/ ", chain, std::nullopt);
    EXPECT_EQ(one, same);
    EXPECT_EQ(servers.size(), 1u);
    EXPECT_EQ(remote::account_for("https://h", std::nullopt), "server/https://h");
    // A second argument goes in front of the server's part, so the same server can have separate
    // sign-ins under different names.
    EXPECT_EQ(remote::account_for("https://h", "work"), "multi/work/server/https://h");

    chain->refuse = true;
    remote::KeychainKeep keep("server/https://h", chain);
    // Keeping the session is a convenience, so a keychain that refuses must not make signing in
    // fail.
    keep.store(std::string("{}"));
    EXPECT_TRUE(chain->entries.empty()) << "a refusing keychain keeps nothing and stops nothing";

    TempDir dir;
    // The name in the file has spaces and a line end around it, which must be cut away to leave
    // "box-7".
    fs::path const hostname = dir.write("hostname", "  box-7 \n");
    struct Case {
        std::map<std::string, std::string> env;
        fs::path file;
        std::string id;
        proto::Device device;
    };
    // The name is taken from HOSTNAME, then COMPUTERNAME, then the file, and last a fixed text.
    // Blanks count as unset, and so does "\xff", which isn't valid UTF-8. An empty id takes the
    // name's value.
    Case const cases[] = {
        { { { "HOSTNAME", "desk" }, { "COMPUTERNAME", "pc" } }, hostname, "abc", { "abc", "desk" } },
        { { { "HOSTNAME", "  " }, { "COMPUTERNAME", "pc" } }, hostname, "abc", { "abc", "pc" } },
        { { { "HOSTNAME", "\xff" } }, hostname, "", { "box-7", "box-7" } },
        { {}, dir.path() / "missing", "", { "wendle on linux", "wendle on linux" } },
    };
    for (Case const& c : cases) {
        remote::DeviceSources sources;
        // Answers from the case's own map, so the names set on the machine running the test don't
        // matter.
        sources.env = [&](char const* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        sources.hostname = c.file;
        EXPECT_EQ(remote::device(c.id, sources), c.device);
    }
}

TEST(RemoteServers, PreviewSignInsStayInMemory)
{
    Home home;
    gui::headless::Headless headless { { 1000, 700 } };
    Launch launch;
    Preview preview;
    preview.kind = Preview::Kind::Connect;
    // With the flag the preview goes to the list of vaults; the checks below look for that step.
    preview.flag = true;
    launch.preview = preview;
    auto app = WendleApp::new_in(headless.ctx(), launch, false, false);
    auto chain = std::make_shared<wendle_test::FakeKeychain>();
    app->set_keychain(chain);
    auto kept = app->server_keychain();
    // The keychain just set is passed over for one in memory, so a preview leaves no sign-ins
    // behind.
    EXPECT_TRUE(std::dynamic_pointer_cast<wendle_plugin::secrets::MemoryKeychain>(kept));
    // The same one comes back each time, or a sign-in kept through one call would be missing at
    // the next.
    EXPECT_EQ(app->server_keychain(), kept);
    ASSERT_TRUE(app->pending());
    auto const& state = std::get<app::pending::Connect>(*app->pending()).state;
    EXPECT_EQ(state.step, Step::Pick);
    std::vector<std::string> names;
    for (auto const& v : state.vaults)
        names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string> { "Engineering", "Handbook", "People" }));
    EXPECT_EQ(remote::vault_detail(state.vaults[0]), "Editor  \u00b7  1,284 pages  \u00b7  Specs and runbooks");
    // One page is said in the singular, and a vault without a description ends there, with no
    // separator left hanging.
    EXPECT_EQ(remote::vault_detail({ "x", "X", proto::Role::Reader, 1, std::nullopt }), "Only to read  \u00b7  1 page");
    EXPECT_FLOAT_EQ(remote::busy_fill(0.0), 0.0f);
    // The bar is empty at 0 seconds and full at pi / 1.6, about 1.96 seconds.
    EXPECT_NEAR(remote::busy_fill(3.14159265 / 1.6), 1.0f, 1e-5);
}

} // namespace connect_tests

namespace connect_tests {

// Every screen of the passphrase and connect dialogs, drawn in both looks at
// 1x and 2x; with WENDLE_SHOTS set they are kept there as PNGs to look at.
TEST(DialogLooks, DrawnWithoutAnswering)
{
    // sample(false) gives the step that asks who you are, and sample(true) the list of vaults.
    Connect who = remote::sample(false);
    Connect where;
    where.typed = "notes.example.com/invite/";
    where.problem = "Couldn't reach the server: Could not resolve host: notes.example.com";
    // The same typed address with its request on the way; the problem is cleared, as the two
    // aren't shown together here.
    Connect busy = where;
    busy.problem.reset();
    busy.busy = true;
    struct Screen {
        std::string_view name;
        app::Pending pending;
    };
    Screen const screens[] = {
        { "unlock_refused", app::pending::Unlock { "/vaults/Secrets.wvault", "", true, true } },
        { "connect_where", app::pending::Connect { where } },
        { "connect_where_busy", app::pending::Connect { busy } },
        { "connect_who", app::pending::Connect { who } },
        { "connect_pick", app::pending::Connect { remote::sample(true) } },
        { "new_vault",
            app::pending::NewVault { "/vaults/Team.wvault", "a", "b", false, "Those two aren't the same." } },
        { "change_passphrase", app::pending::ChangePassphrase { std::nullopt, "lantern", "lamp" } },
        { "change_passphrase_same", app::pending::ChangePassphrase { std::nullopt, "lantern", "lantern" } },
        { "working", app::pending::Opening { "/vaults/Secrets.wvault" } },
    };
    // Each look and scale gets an app of its own, and the screens then follow one another in it.
    for (bool dark : { true, false }) {
        for (float scale : { 1.0f, 2.0f }) {
            Home home;
            gui::headless::Headless headless({ 1000, 700 }, scale);
            auto app = WendleApp::new_in(headless.ctx(), {}, false, false);
            // Only the light look has to be set, as the app starts in the dark one.
            if (!dark)
                app->set_theme(wendle_ui::theme::Theme::light());
            double clock = 1.0;
            for (Screen const& screen : screens) {
                SCOPED_TRACE(fmt::format("{} dark {} scale {}", screen.name, dark, scale));
                app->set_pending(screen.pending);
                // Four frames at 0.3 seconds apart give a dialog over a second to finish appearing
                // before it is checked or drawn.
                for (int i = 0; i < 4; ++i) {
                    gui::input::RawInput raw;
                    raw.time = clock += 0.3;
                    headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
                }
                ASSERT_TRUE(app->pending()) << "shown, not answered";
                // Comparing the whole dialog also catches drawing that changes a typed field or a
                // choice.
                EXPECT_EQ(*app->pending(), screen.pending);
                if (screen.name == "connect_who") {
                    // It opens on the password; where a setup code goes is said there.
                    bool told = false;
                    // Goes through the text drawn in the last frame, so the hint counts only if it
                    // really is on the screen.
                    for (auto const& shape : headless.output().shapes) {
                        auto const* text = std::get_if<gui::shape::TextShape>(&shape.shape.value);
                        told = told
                            || (text
                                && text->galley->job.text.find("setup code goes under Setup code")
                                    != std::string::npos);
                    }
                    EXPECT_TRUE(told);
                }
                // The image is rendered only when a folder is given. A name reads like
                // "connect_who_dark_2x.png", so the looks and scales don't overwrite each other.
                if (char const* shots = std::getenv("WENDLE_SHOTS")) {
                    auto image = headless.render(app->theme().bg);
                    (void)gui::png::write(fs::path(shots)
                            / fmt::format(
                                "{}_{}_{}x.png", screen.name, dark ? "dark" : "light", static_cast<int>(scale)),
                        image);
                }
            }
        }
    }
}

} // namespace connect_tests

namespace connect_tests {

// The dialog alone, drawn headless frame after frame with keys pressed.
struct ConnectScreen {
    gui::headless::Headless headless { { 1000, 700 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    double clock = 1.0;

    // Draws the dialog for one frame and returns the button it answered with, if any. There is no
    // app behind it, so an answer changes nothing by itself.
    std::optional<int> frame(Connect& c, std::vector<gui::input::Event> events = {})
    {
        gui::input::RawInput raw;
        raw.time = clock += 0.3;
        raw.events = std::move(events);
        std::optional<int> answer;
        headless.run(std::move(raw), [&](gui::Context& ctx) {
            // Only a real answer is stored, so if the frame's body runs more than once, a later
            // empty pass doesn't wipe it.
            if (std::optional<int> a = remote::show(ctx, c, theme, fonts))
                answer = a;
        });
        return answer;
    }
    gui::Context& ctx() { return headless.ctx(); }
};

// A key going down, with no release sent after it.
gui::input::Event press(gui::Key key, bool shift = false)
{
    gui::Modifiers m;
    m.shift = shift;
    return gui::input::KeyEvent { key, true, false, m };
}

// Builds the id the dialog gives a row, from its list's name and the row's place. The two must
// agree, or the focus checks would look for rows that don't exist.
gui::Id vault_row(std::size_t i)
{
    return gui::id::child(gui::id::make("connect-vault"), static_cast<std::uint64_t>(i));
}

// The server's vaults are a list a keyboard walks: Tab reaches every row,
// the arrows move the choice with the keyboard, Enter on a row opens it.
TEST(ConnectKeys, TheVaultListIsWalkedByTabAndArrowsAndEnterOnARowOpensIt)
{
    ConnectScreen s;
    Connect c = remote::sample(true);
    ASSERT_EQ(c.vaults.size(), 3u);
    // Lets the dialog settle before keys are sent, so where the focus starts doesn't upset the
    // walk.
    for (int i = 0; i < 3; ++i)
        s.frame(c);
    std::vector<gui::Id> reached;
    // Tab also stops at other controls, so more presses are made than there are rows. Each place
    // reached is noted, and their order isn't checked.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(s.frame(c, { press(gui::Key::Tab) }), std::nullopt);
        if (std::optional<gui::Id> f = gui::focused_id(s.ctx()))
            reached.push_back(*f);
    }
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(std::ranges::find(reached, vault_row(i)), reached.end()) << "Tab reaches vault " << i;

    gui::request_focus(s.ctx(), vault_row(0));
    s.frame(c);
    // The choice goes 1, 2, 2, 1: a third press down stays on the last row and doesn't wrap round
    // to the first.
    for (auto [key, chosen] : { std::pair { gui::Key::ArrowDown, 1u }, std::pair { gui::Key::ArrowDown, 2u },
             std::pair { gui::Key::ArrowDown, 2u }, std::pair { gui::Key::ArrowUp, 1u } }) {
        EXPECT_EQ(s.frame(c, { press(key) }), std::nullopt);
        // A further frame without keys lets the focus catch up with the choice before both are
        // compared.
        s.frame(c);
        EXPECT_EQ(c.chosen, chosen);
        EXPECT_EQ(gui::focused_id(s.ctx()), vault_row(chosen));
    }
    // 0 is the answer the Open button gives, so whoever handles it needs no separate case for the
    // keyboard.
    EXPECT_EQ(s.frame(c, { press(gui::Key::Enter) }), 0) << "Enter on Handbook's row opens, as Open would";
    EXPECT_EQ(c.chosen, 1u);
}

// A problem said of one way of signing in is gone once the user picks
// another: it says nothing of the new form.
TEST(ConnectKeys, ChangingTheWayOfSigningInDropsTheLastWaysProblem)
{
    ConnectScreen s;
    Connect c = remote::sample(false);
    c.problem = "Your name and password, both.";
    for (int i = 0; i < 3; ++i)
        s.frame(c);
    // The id of the choice between ways includes the server's host, so it has to be built from the
    // same sample that is drawn.
    gui::Id const way = gui::id::child(gui::id::make("connect-who" + client::host(c.server)), "way");
    // Child 0 is the first way, the password, so one press to the right is enough to move to
    // another.
    gui::request_focus(s.ctx(), gui::id::child(way, std::size_t(0)));
    s.frame(c);
    s.frame(c, { press(gui::Key::ArrowRight) });
    EXPECT_NE(c.way, remote::Way::Password);
    // The typed fields are untouched and nothing was sent; changing the way is enough to clear the
    // message.
    EXPECT_EQ(c.problem, std::nullopt);
}

} // namespace connect_tests
