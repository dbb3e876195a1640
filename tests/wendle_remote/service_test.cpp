// The loopback stand-in of the remote vault service, met through the real
// client: sign-in and sessions, nodes and the change feed, pages and their
// versions, every refusal, faults a test injects, and state kept across a
// restart.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/eventually.hpp"
#include "support/remote_server/service.hpp"
#include "support/temp_dir.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/page.hpp"

namespace service_tests {

using namespace std::chrono_literals;
namespace client = wendle_remote::client;
namespace proto = wendle_remote::proto;
using wendle_test::RemoteReply;
using wendle_test::RemoteService;

// Runs the service inside the test process and reaches it in two ways: through the real client, to
// see what a caller gets, and through `service.call`, to see the bare status and code without the
// client's own renewals. Many tests start from Team, whose clock stands still until `advance`, so
// expiry and version times come out exact. Tests of held requests send them from a second thread
// and wait until the server has them before going on. The store here keeps the session text in
// memory only, so a new client starts signed out.
struct NoKeep : client::Keep {
    // Guards `kept`, so that load and store may be called from different threads.
    std::mutex lock;
    std::optional<std::string> kept;
    std::optional<std::string> load() override
    {
        std::lock_guard held(lock);
        return kept;
    }
    void store(std::optional<std::string> text) override
    {
        std::lock_guard held(lock);
        kept = std::move(text);
    }
};

proto::Device const DEVICE { "d1", "laptop" };

// Each client gets a store of its own, so two clients of one service never share a session.
std::unique_ptr<client::Client> client_of(RemoteService const& service)
{
    return std::make_unique<client::Client>(service.address(), std::make_shared<NoKeep>());
}

wendle_test::ServiceOptions still_clock()
{
    wendle_test::ServiceOptions options;
    // Only `advance` moves it.
    options.now = [] { return uint64_t { 1'700'000'000'000 }; };
    return options;
}

// A signed-in editor of one vault.
struct Team {
    // Members are made in this order and destroyed in reverse: the vault and the client both need
    // the service to exist first, and the client is gone before the service is.
    RemoteService service { still_clock() };
    // With "editor" given here, people added later, such as bob, can write without an invite or a
    // share.
    std::string vault = service.add_vault("Team", "", "editor");
    std::unique_ptr<client::Client> ann = client_of(service);

    Team()
    {
        service.add_person("ann", "pw");
        // An EXPECT, because the ASSERT macros return from the function and can't be used in a
        // constructor.
        EXPECT_TRUE(ann->sign_in("ann", "pw", DEVICE));
    }

    proto::Written write(std::string const& id, proto::NodeWrite const& node)
    {
        auto written = ann->write_node(vault, id, node);
        EXPECT_TRUE(written) << written.error().message();
        // After a failure the caller gets an empty Written, so the test reports the message above
        // and goes on instead of reading a value that isn't there.
        return written.value_or(proto::Written {});
    }
};

proto::NodeWrite folder(std::string name, std::optional<std::string> parent = {})
{
    // The values are positional: parent, name, kind, hash, size, base, and two more left empty. A
    // folder has no bytes, hence no hash and size 0.
    return { std::move(parent), std::move(name), proto::Kind::Folder, {}, 0, {}, {}, {} };
}

proto::NodeWrite page_node(std::string name, std::optional<std::string> parent = {})
{
    return { std::move(parent), std::move(name), proto::Kind::Page, {}, 0, {}, {}, {} };
}

// Hash and size both come from `bytes`, so the node matches an upload stored under
// `proto::hash(bytes)`. `base` is the hash the writer believes is current; a wrong one is refused
// as a conflict.
proto::NodeWrite file_node(std::string name, std::string const& bytes, std::optional<std::string> base = {})
{
    return { {}, std::move(name), proto::Kind::File, proto::hash(bytes), bytes.size(), std::move(base), {}, {} };
}

std::string edits_of(std::string_view text)
{
    wendle_remote::page::Page page;
    page.set_text(text);
    // Asking for what came since the empty version gives the whole history, which a page without
    // edits can take in.
    return page.since("");
}

TEST(Service, SetUpSignInAndSessions)
{
    RemoteService service;
    service.set_name("Ours");
    service.set_fields(R"({"user":{"label":"Handle","min":2}})");
    auto c = client_of(service);
    auto info = c->info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Ours");
    ASSERT_TRUE(info->fields.user);
    EXPECT_EQ(info->fields.user->min, 2u);

    // A wrong setup code must be refused without leaving the client signed in.
    auto wrong = c->set_up("nope", "ann", "pw", DEVICE);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().status, 403);
    EXPECT_FALSE(c->signed_in());
    ASSERT_TRUE(c->set_up(service.setup_code(), "ann", "pw", DEVICE));
    auto me = c->me();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->name, "ann");
    // Only the first person sets the server up.
    auto again = client_of(service)->set_up(service.setup_code(), "bob", "pw", DEVICE);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().status, 403);

    auto bad = client_of(service)->sign_in("ann", "wrong", DEVICE);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "That name and password don't match.");

    // A refresh token is spent by its renewal, and its access token with it.
    wendle_test::Tokens first = service.sign_in_as(me->id);
    auto renew = [&](std::string const& refresh) {
        return service.call(std::nullopt, "POST", "/session/refresh", R"({"refresh":")" + refresh + R"("})");
    };
    RemoteReply renewed = renew(first.refresh);
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    auto session = proto::read<proto::Session>(renewed.body);
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->refresh);
    EXPECT_NE(*session->refresh, first.refresh);
    // The renewal has to come first: the same refresh token worked a moment ago and is refused now
    // that it's spent, and the access token issued with it is refused as well.
    EXPECT_EQ(renew(first.refresh).status, 401);
    EXPECT_EQ(service.call(first.access, "GET", "/me").status, 401);
    EXPECT_EQ(service.call(session->access, "GET", "/me").status, 200);
    // Signing out ends both halves of the session: the access token and the refresh token that
    // would have renewed it.
    EXPECT_EQ(service.call(session->access, "DELETE", "/session").status, 200);
    EXPECT_EQ(service.call(session->access, "GET", "/me").status, 401);
    EXPECT_EQ(renew(*session->refresh).status, 401);
}

TEST(Service, ExpiredTokensAreRenewedByTheClient)
{
    Team t;
    t.service.set_token_lifetime(60s);
    // Signs in again so that the client's tokens are issued under the 60 second lifetime just set.
    ASSERT_TRUE(t.ann->sign_in("ann", "pw", DEVICE));
    // A second pair of tokens, used without the client, shows the bare 401 and its "expired" code,
    // which the client would answer with a renewal.
    wendle_test::Tokens direct = t.service.sign_in_as(t.ann->me()->id);
    // One second past the lifetime, on the service's clock; nothing really waits.
    t.service.advance(61s);
    RemoteReply expired = t.service.call(direct.access, "GET", "/me");
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(nlohmann::json::parse(expired.body)["code"], "expired");
    // Counted before the call, so the check below proves exactly one renewal and no repeated
    // tries.
    size_t const renewals = t.service.server().count("POST", "/wendle/v1/session/refresh");
    auto me = t.ann->me();
    ASSERT_TRUE(me) << me.error().message();
    EXPECT_EQ(t.service.server().count("POST", "/wendle/v1/session/refresh"), renewals + 1);
}

TEST(Service, InvitesJoinAtTheirRole)
{
    RemoteService service;
    std::string const vault = service.add_vault("Shared", "Our notes");
    std::string const code = service.invite(vault, "commenter");
    auto c = client_of(service);
    // Redeeming takes no password here and also signs the client in, since `vaults` works right
    // after it.
    auto joined = c->redeem(code, "cat", std::nullopt, DEVICE);
    ASSERT_TRUE(joined) << joined.error().message();
    EXPECT_EQ(joined->id, vault);
    EXPECT_EQ(joined->role, proto::Role::Commenter);
    auto list = c->vaults();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].about, "Our notes");
    // An invite is spent by its first use; a second person gets 410, not a second place in the
    // vault.
    auto twice = client_of(service)->redeem(code, "dan", std::nullopt, DEVICE);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().status, 410);
}

TEST(Service, NodesTakeTheNextSeqAndTheFeedListsThem)
{
    Team t;
    proto::Written notes = t.write("n1", folder("Notes"));
    proto::Written plan = t.write("p1", page_node("plan.md", "n1"));
    // Numbers start at 1 and go up by one with each write, counted over the vault and not per
    // node.
    EXPECT_EQ(notes.seq, 1u);
    EXPECT_EQ(plan.seq, 2u);
    EXPECT_EQ(plan.node.parent, "n1");
    // A name taken in the folder is kept with a number.
    proto::Written other = t.write("p2", page_node("plan.md", "n1"));
    // The number goes before the extension, so the second "plan.md" becomes "plan 2.md". A caller
    // must take the name from the answer, not from what it asked for.
    EXPECT_EQ(other.node.name, "plan 2.md");
    EXPECT_EQ(t.write("f9", folder("Notes")).node.name, "Notes 2");

    // A deletion says which state of the node was seen; this page never had an edit, so that's the
    // empty version.
    ASSERT_TRUE(t.ann->delete_node(t.vault, "p2", proto::Deleting { { { "p2", proto::seen::Page { "" } } } }));
    auto whole = t.ann->changes(t.vault, 0, 0s);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->whole);
    EXPECT_EQ(whole->role, proto::Role::Editor);
    // n1, p1, p2 and f9: a deleted node stays in the feed with its mark, so that copies elsewhere
    // learn of the deletion.
    ASSERT_EQ(whole->nodes.size(), 4u);
    auto gone = std::ranges::find(whole->nodes, "p2", &proto::Node::id);
    ASSERT_NE(gone, whole->nodes.end());
    EXPECT_TRUE(gone->deleted);
    // The deletion took a number of its own, the newest in the vault.
    EXPECT_EQ(whole->seq, gone->seq);

    // plan.seq is 2. f9 was written at 4 and p2 was deleted after that, so both are listed; n1 at
    // 1 and p1 at 2 are not.
    auto since = t.ann->changes(t.vault, plan.seq, 0s);
    ASSERT_TRUE(since);
    EXPECT_FALSE(since->whole);
    std::vector<std::string> ids;
    for (proto::Node const& n : since->nodes)
        ids.push_back(n.id);
    // Sorted first, so the check doesn't depend on the order of the feed.
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<std::string> { "f9", "p2" }));
}

TEST(Service, APollOfAVaultNeverWrittenIsHeldToo)
{
    Team t;
    // Asking from 0 normally brings the whole list at once; with nothing written yet there is
    // nothing to list, so the poll has to wait.
    auto poll = std::async(std::launch::async, [&] { return t.ann->changes(t.vault, 0, 50s); });
    // The write must come after the poll has reached the server. Otherwise the poll could simply
    // find the node there and prove nothing about being held.
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return t.service.server().count("GET", "/wendle/v1/vaults/" + t.vault + "/changes?since=0&wait=50"); }));
    t.write("n1", folder("Notes"));
    // Waiting with a limit comes before `get`, which would block for as long as the poll stays
    // unanswered.
    ASSERT_EQ(poll.wait_for(wendle_test::HUNG), std::future_status::ready);
    auto changes = poll.get();
    ASSERT_TRUE(changes) << changes.error().message();
    EXPECT_TRUE(changes->whole);
    ASSERT_EQ(changes->nodes.size(), 1u) << "answered when the write landed, not at once";
}

TEST(Service, AHeldPollAnswersWhenAnotherConnectionWrites)
{
    Team t;
    // The first write gives 1, which is why the target looked for below says since=1.
    uint64_t const seq = t.write("n1", folder("Notes")).seq;
    auto poll = std::async(std::launch::async, [&] { return t.ann->changes(t.vault, seq, 50s); });
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return t.service.server().count("GET", "/wendle/v1/vaults/" + t.vault + "/changes?since=1&wait=50"); }));
    // While the poll is held, the service still answers others.
    auto bob = client_of(t.service);
    t.service.add_person("bob", "pw");
    ASSERT_TRUE(bob->sign_in("bob", "pw", DEVICE));
    // The write comes from another person on another connection, and is what ends the held poll.
    ASSERT_TRUE(bob->write_node(t.vault, "p1", page_node("from bob.md")));
    ASSERT_EQ(poll.wait_for(wendle_test::HUNG), std::future_status::ready);
    auto changes = poll.get();
    ASSERT_TRUE(changes) << changes.error().message();
    ASSERT_EQ(changes->nodes.size(), 1u);
    EXPECT_EQ(changes->nodes[0].name, "from bob.md");
}

TEST(Service, PagesKeepEditsAndVersions)
{
    Team t;
    // Posts by one author closer together than this gap join one version; a longer pause or
    // another author starts a new one.
    t.service.set_quiet_gap(1000ms);
    t.write("p1", page_node("a.md"));
    wendle_remote::page::Page mine;
    mine.set_text("Hello");
    auto post = [&](client::Client& who) {
        // Sends the whole history each time, including edits the service already has. Those aren't
        // applied twice, so the order of the posts alone decides the text.
        auto written = who.page_edits(t.vault, "p1", mine.since(""));
        EXPECT_TRUE(written) << written.error().message();
    };
    post(*t.ann);
    t.service.advance(500ms);
    mine.set_text("Hello there");
    post(*t.ann);
    t.service.advance(2000ms);
    mine.set_text("Hello there, all");
    post(*t.ann);
    t.service.add_person("bob", "pw");
    auto bob = client_of(t.service);
    ASSERT_TRUE(bob->sign_in("bob", "pw", DEVICE));
    mine.set_text("Hi");
    post(*bob);

    auto whole = t.ann->page(t.vault, "p1", std::nullopt);
    ASSERT_TRUE(whole);
    auto theirs = wendle_remote::page::Page::from_bytes(*whole);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->text(), "Hi");
    // Asked from the version it already has, the service still answers with bytes that import, and
    // importing them changes nothing.
    auto nothing_new = t.ann->page(t.vault, "p1", theirs->version());
    ASSERT_TRUE(nothing_new);
    ASSERT_TRUE(theirs->import(*nothing_new));
    EXPECT_EQ(theirs->text(), "Hi");

    auto versions = t.ann->versions(t.vault, "p1");
    ASSERT_TRUE(versions);
    // The posts at 0 and 500 ms make version 1, the one at 2500 ms comes 2000 ms later and makes
    // version 2, and bob's, at the same moment, makes version 3 because the author differs.
    ASSERT_EQ(versions->size(), 3u);
    EXPECT_EQ((*versions)[0].author.name, "ann");
    EXPECT_EQ((*versions)[0].ended - (*versions)[0].started, 500u);
    EXPECT_EQ((*versions)[2].author.name, "bob");
    // Version numbers start at 1 while the list starts at 0, so number 1 is the entry at index 0.
    // A version's text is the one at its end: "Hello" was overtaken within the gap.
    EXPECT_EQ(t.ann->version_text(t.vault, "p1", 1), "Hello there");
    EXPECT_EQ(t.ann->version_text(t.vault, "p1", 2), "Hello there, all");
    EXPECT_EQ(t.ann->version_text(t.vault, "p1", 3), "Hi");
}

TEST(Service, Refusals)
{
    Team t;
    std::string const bytes = "picture bytes";
    std::string const other = "other bytes";
    // Uploads come before the nodes, because a file node whose hash was never put is refused.
    ASSERT_TRUE(t.ann->put_file(t.vault, proto::hash(bytes), bytes));
    ASSERT_TRUE(t.ann->put_file(t.vault, proto::hash(other), other));
    t.write("pic", file_node("p.png", bytes));
    t.write("pg", page_node("a.md"));
    t.write("gone", page_node("b.md"));
    ASSERT_TRUE(t.ann->page_edits(t.vault, "pg", edits_of("text")));
    // Leaves a deleted page behind for the row that posts to one.
    ASSERT_TRUE(t.ann->delete_node(t.vault, "gone", proto::Deleting { { { "gone", proto::seen::Page { "" } } } }));
    t.service.refuse_extension(".excalidraw");
    t.service.set_file_cap(100);
    std::string const reader = t.service.add_person("rita", "pw");
    t.service.share(t.vault, reader, "reader");
    std::string const stranger = t.service.add_person("sam", "pw");
    t.service.unshare(t.vault, stranger);
    t.service.share(t.vault, t.ann->me()->id, "editor");
    std::string const dead = t.service.add_vault("Old", "", "editor");
    t.service.delete_vault(dead);

    // Edits that build on edits the service never saw.
    wendle_remote::page::Page later;
    later.set_text("a");
    std::string const first = later.version();
    later.set_text("ab");
    // Holds only the second edit. The service never gets the first, so it can't apply this one and
    // answers "behind".
    std::string const behind = later.since(first);

    std::string const v = "/vaults/" + t.vault;
    struct Row {
        char const* what;
        // An id rather than a name, as `sign_in_as` takes it.
        std::string person;
        std::string method;
        std::string target;
        std::string body;
        uint16_t status;
        char const* code;
    };
    std::string const ann = t.ann->me()->id;
    // Some rows sit right at a limit: 101 bytes against a cap of 100, and "d.Excalidraw" against
    // ".excalidraw", which shows that case is ignored. The deletion of pg says it saw the empty
    // version, but the page has had "text" since, so it counts as changed. All rows run in turn on
    // one service, so each relies on the refusals before it having changed nothing.
    std::vector<Row> const rows {
        { "file base not current", ann, "PUT", v + "/nodes/pic", proto::write(file_node("p.png", other, "0123")), 409,
            "conflict" },
        { "hash never put", ann, "PUT", v + "/nodes/x", proto::write(file_node("x.png", "never")), 409, "bytes" },
        { "bytes unlike their hash", ann, "PUT", v + "/files/" + proto::hash("a"), "b", 422, "hash" },
        { "file over the cap", ann, "PUT", v + "/files/" + proto::hash(std::string(101, 'x')), std::string(101, 'x'),
            413, "size" },
        { "refused kind", ann, "PUT", v + "/nodes/d", proto::write(file_node("d.Excalidraw", bytes)), 415, "kind" },
        { "edits left pending", ann, "POST", v + "/pages/pg", behind, 409, "behind" },
        { "edits that don't read", ann, "POST", v + "/pages/pg", "garbage", 400, "edits" },
        { "post to a deleted page", ann, "POST", v + "/pages/gone", edits_of("x"), 410, "deleted" },
        { "deletion seen before a change", ann, "DELETE", v + "/nodes/pg",
            proto::write(proto::Deleting { { { "pg", proto::seen::Page { "" } } } }), 409, "changed" },
        { "deletion of a changed file", ann, "DELETE", v + "/nodes/pic",
            proto::write(proto::Deleting { { { "pic", proto::seen::File { proto::hash(other) } } } }), 409, "changed" },
        { "unknown node", ann, "DELETE", v + "/nodes/nobody",
            proto::write(proto::Deleting { { { "nobody", proto::seen::Folder {} } } }), 404, "node" },
        { "unknown page", ann, "GET", v + "/pages/nobody?since=", "", 404, "node" },
        { "write below editor", reader, "PUT", v + "/nodes/r", proto::write(folder("R")), 422, "role" },
        { "unshared", stranger, "GET", v + "/changes?since=0&wait=0", "", 403, "unshared" },
        { "deleted vault", ann, "GET", "/vaults/" + dead + "/changes?since=0&wait=0", "", 410, "deleted" },
        { "deleted vault write", ann, "PUT", "/vaults/" + dead + "/nodes/a", proto::write(folder("A")), 410,
            "deleted" },
        { "page since that isn't hex", ann, "GET", v + "/pages/pg?since=zz", "", 400, "query" },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        std::string const token = t.service.sign_in_as(row.person).access;
        RemoteReply const reply = t.service.call(token, row.method, row.target, row.body);
        EXPECT_EQ(reply.status, row.status) << reply.body;
        // A refusal always has to carry a readable problem: the code for programs and a message
        // that isn't empty for people.
        auto problem = proto::read<proto::Problem>(reply.body);
        ASSERT_TRUE(problem) << reply.body;
        EXPECT_EQ(problem->code, row.code);
        EXPECT_FALSE(problem->error.empty());
    }
    // Nothing refused was stored.
    auto page = t.ann->page(t.vault, "pg", std::nullopt);
    ASSERT_TRUE(page);
    EXPECT_EQ(wendle_remote::page::Page::from_bytes(*page)->text(), "text");
}

TEST(Service, DeletingAFolderTakesWhatItHolds)
{
    Team t;
    t.write("f", folder("f"));
    t.write("a", page_node("a.md", "f"));
    // Gives the page a version other than the empty one, so the deletion below has to name the
    // real one.
    ASSERT_TRUE(t.ann->page_edits(t.vault, "a", edits_of("one")));
    auto page = wendle_remote::page::Page::from_bytes(*t.ann->page(t.vault, "a", std::nullopt));
    ASSERT_TRUE(page);
    // A child left out is a change the deleting side didn't see.
    auto partial = t.ann->delete_node(t.vault, "f", proto::Deleting { { { "f", proto::seen::Folder {} } } });
    ASSERT_FALSE(partial);
    EXPECT_EQ(partial.error().code, "changed");
    // The folder and its child are both named with the state seen, so the deletion goes through as
    // one request.
    ASSERT_TRUE(t.ann->delete_node(t.vault, "f",
        proto::Deleting { { { "f", proto::seen::Folder {} }, { "a", proto::seen::Page { page->version() } } } }));
    auto whole = t.ann->changes(t.vault, 0, 0s);
    ASSERT_TRUE(whole);
    // The refused try left nothing deleted by halves, and the accepted one marks the child along
    // with its folder.
    for (proto::Node const& n : whole->nodes)
        EXPECT_TRUE(n.deleted) << n.id;
}

TEST(Service, InjectedFaults)
{
    Team t;
    // Two requests get this answer and the third is served as usual, so the loop runs exactly
    // twice.
    t.service.fault({ "GET", "/vaults", 2, 503, R"({"error":"Resting.","code":"busy"})" });
    for (int i = 0; i < 2; ++i) {
        auto refused = t.ann->vaults();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), "Resting.");
    }
    EXPECT_TRUE(t.ann->vaults());

    wendle_test::Fault cut { "GET", "/me" };
    // An answer broken off partway must count as Unreachable, the same as no connection, and not
    // as an answer that couldn't be understood.
    cut.cut_after = 5;
    t.service.fault(cut);
    auto broken = t.ann->me();
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, client::Error::Kind::Unreachable) << broken.error().message();

    wendle_test::Fault slow { "GET", "/me" };
    // A delay alone changes nothing in the answer; the call just takes longer.
    slow.delay = 10ms;
    t.service.fault(slow);
    EXPECT_TRUE(t.ann->me());

    // The same through "/_test/...", for tests outside the process.
    std::string const ann = t.ann->me()->id;
    auto testing = [&](std::string const& what, nlohmann::json const& body) {
        // curl folds the dot segments: this goes to "/_test/{what}".
        auto answer = t.ann->raw("POST", "/../../_test/" + what, client::Body::json(body.dump()), std::nullopt);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200) << answer->body;
    };
    // The person is given by name here and by id in the unshare below; both are accepted.
    testing("role", { { "vault", t.vault }, { "person", "ann" }, { "role", "reader" } });
    EXPECT_EQ(t.ann->changes(t.vault, 0, 0s)->role, proto::Role::Reader);
    // Twice: curl sends again once when a kept connection closes unanswered.
    testing("fault", { { "method", "GET" }, { "path", "/me" }, { "hang_up", true }, { "count", 2 } });
    EXPECT_EQ(t.ann->me().error().kind, client::Error::Kind::Unreachable);
    testing("unshare", { { "vault", t.vault }, { "person", ann } });
    EXPECT_EQ(t.ann->changes(t.vault, 0, 0s).error().status, 403);
    testing("delete_vault", { { "vault", t.vault } });
    // The person is already unshared at this point and still gets 410 rather than 403: a deleted
    // vault is reported before a missing share.
    EXPECT_EQ(t.ann->changes(t.vault, 0, 0s).error().status, 410);
}

// A held request stays unanswered however long the client waits, and the
// release answers it as the service stands then, not as it stood when it came.
TEST(Service, AHeldRequestWaitsForTheRelease)
{
    Team t;
    auto testing = [&](std::string const& what, nlohmann::json const& body) {
        auto answer = t.ann->raw("POST", "/../../_test/" + what, client::Body::json(body.dump()), std::nullopt);
        EXPECT_TRUE(answer && answer->status == 200);
        // Told not to throw, the parser gives a discarded value for a body that isn't JSON, so the
        // comparisons below fail instead of ending the test with an exception.
        return answer ? nlohmann::json::parse(answer->body, nullptr, false) : nlohmann::json {};
    };
    // The path is given without a query, yet it matches the request that carries since and wait.
    testing("fault", { { "method", "GET" }, { "path", "/vaults/" + t.vault + "/changes" }, { "hold", true } });
    // A wait of 0 seconds means the poll itself would never be held, so only the fault can keep it
    // unanswered.
    auto first = std::async(std::launch::async, [&] { return t.ann->changes(t.vault, 0, 0s); });
    // Without this wait, the write could land before the request arrives, and the last checks
    // would pass without any holding.
    ASSERT_TRUE(wendle_test::eventually([&] { return t.service.held() == 1; }));
    EXPECT_EQ(testing("held", nlohmann::json::object())["held"], 1);
    // Others are answered meanwhile, and a write lands before the release.
    t.write("n1", folder("Notes"));
    // The client has finished another request in the meantime, so one held request doesn't block
    // the others it sends.
    EXPECT_EQ(first.wait_for(0s), std::future_status::timeout) << "answered before the release";
    EXPECT_EQ(testing("release", nlohmann::json::object())["released"], 1);
    ASSERT_EQ(first.wait_for(wendle_test::HUNG), std::future_status::ready);
    auto changes = first.get();
    ASSERT_TRUE(changes) << changes.error().message();
    ASSERT_EQ(changes->nodes.size(), 1u) << "the answer is made at the release";
    EXPECT_EQ(changes->nodes[0].name, "Notes");
    // The fault was for one request: the next is answered at once.
    EXPECT_TRUE(t.ann->changes(t.vault, 0, 0s));
    EXPECT_EQ(t.service.held(), 0u);
    // Releasing when nothing is held is allowed and reports 0.
    EXPECT_EQ(t.service.release(), 0u);
}

TEST(Service, BindsLoopbackOnly)
{
    // A wildcard address, an outside address and a host name: each must be refused in the
    // constructor, before anything listens.
    for (char const* address : { "0.0.0.0", "192.0.2.1", "example.org" }) {
        SCOPED_TRACE(address);
        wendle_test::ServiceOptions options;
        options.listen.address = address;
        try {
            RemoteService refused(options);
            // Reached only if the constructor didn't throw. An exception of another type isn't
            // caught here and fails the test too.
            ADD_FAILURE() << "listening on " << refused.address();
        } catch (std::invalid_argument const& e) {
            EXPECT_STREQ(e.what(), "test server binds loopback only");
        }
    }
    wendle_test::ServiceOptions other;
    // Any loopback address will do, not just the usual one, and a client can reach the service
    // there.
    other.listen.address = "127.0.0.2";
    RemoteService service(other);
    EXPECT_TRUE(client_of(service)->info());
}

TEST(Service, StateOutlivesARestart)
{
    wendle_test::TempDir dir;
    wendle_test::ServiceOptions options;
    options.state = dir.path();
    std::string code;
    std::string vault;
    {
        // This service lives only inside the block. It is destroyed before the second one opens
        // the same folder, so the two never use the state at the same time.
        RemoteService service(options);
        code = service.setup_code();
        vault = service.add_vault("Kept", "", "editor");
        auto c = client_of(service);
        ASSERT_TRUE(c->set_up(code, "ann", "pw", DEVICE));
        ASSERT_TRUE(c->write_node(vault, "p", page_node("a.md")));
        ASSERT_TRUE(c->page_edits(vault, "p", edits_of("kept text")));
        ASSERT_TRUE(c->put_file(vault, proto::hash("bytes"), "bytes"));
    }
    RemoteService service(options);
    EXPECT_EQ(service.setup_code(), code);
    auto c = client_of(service);
    // The new client has no stored session, so signing in with the password shows that the person
    // was kept.
    ASSERT_TRUE(c->sign_in("ann", "pw", DEVICE));
    auto whole = c->changes(vault, 0, 0s);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->nodes.size(), 1u);
    // The node took number 1 and its edits number 2; storing the file's bytes took none. The count
    // goes on from there after a restart.
    EXPECT_EQ(whole->seq, 2u);
    EXPECT_EQ(c->version_text(vault, "p", 1), "kept text");
    EXPECT_EQ(c->file(vault, proto::hash("bytes")), "bytes");
}

} // namespace service_tests
