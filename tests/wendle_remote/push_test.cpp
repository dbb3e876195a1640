// Sending what changed here against the stand-in service: the order of a
// pass, the push thread's gating, back-off and states, refusals as marks and
// notices, pages, files and deletions, races with a write landing while the
// service holds a request; and the vault's status operations.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "scripted_vault.hpp"
#include "support/eventually.hpp"
#include "support/remote_server/service.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_remote/notices.hpp"

namespace push_tests {

using namespace wendle_remote::remote;
namespace fs = std::filesystem;
namespace proto = wendle_remote::proto;
namespace client = wendle_remote::client;
namespace s = wendle_fs::sync_state;
using wendle_fs::path::VPath;
using wendle_test::Fault;

// A file that can't be read gives "<missing>" instead of failing, so a comparison shows what was
// found, and a poll on a file that isn't written yet simply tries again.
std::string file_text(fs::path const& path)
{
    return wendle_fs::io::read_file(path).value_or("<missing>");
}

// The body of a refusal as the service would word it. The doubled braces are fmt's escape for
// single ones, so problem("Broken.", "x") gives {"error":"Broken.","code":"x"}. Neither argument
// is escaped for JSON, so keep quotes and backslashes out of them.
std::string problem(std::string_view message, std::string_view code)
{
    return fmt::format(R"({{"error":"{}","code":"{}"}})", message, code);
}

// One computer on the stand-in service, signed in as ann; the threads nap
// and the test runs passes itself unless it asks for the push thread.
struct Pushing {
    // The order of these members matters. The vault id comes from the service, and the paths are
    // built from the temporary directory and the vault id. Members are destroyed in reverse, so
    // `fs` goes first, while the service and the directory it uses are still there.
    wendle_test::RemoteService service;
    std::string vault = service.add_vault("Team", "", "editor");
    wendle_test::TempDir dir;
    fs::path record = dir.path() / "h" / vault / "Team.wremote";
    fs::path mirror = record.parent_path() / "vault";
    fs::path sync = record.parent_path() / "sync";
    // A second client signed in as the same person under another device id. Tests use it to change
    // the vault behind this computer's back and to read what the service holds.
    std::shared_ptr<client::Client> other;
    std::unique_ptr<RemoteFs> fs;

    // Without a tuning this is the manual set-up: no push or pull thread, and the vault counts as
    // caught up. With a tuning of its own, a test has to open that gate itself, as Looping::go
    // does. The checks are EXPECT because gtest's ASSERT macros can't be used in a constructor.
    explicit Pushing(std::optional<Tuning> tuning = std::nullopt)
    {
        service.add_person("ann", "pw");
        other = std::make_shared<client::Client>(service.address(), std::make_shared<wendle_test::QuietKeep>());
        EXPECT_TRUE(other->sign_in("ann", "pw", { "d0", "other computer" }));
        // The record has to be on disk before the vault is opened, since RemoteFs::open is given
        // its path.
        EXPECT_TRUE((Remote { service.address(), vault, "Team", "" }.write(record)));
        auto c = std::make_shared<client::Client>(service.address(), std::make_shared<wendle_test::QuietKeep>());
        EXPECT_TRUE(c->sign_in("ann", "pw", { "d1", "this computer" }));
        auto opened = RemoteFs::open(record, c, tuning ? std::move(*tuning) : manual());
        EXPECT_TRUE(opened);
        if (opened)
            fs = std::move(*opened);
        // This tests the argument's optional, which still counts as set after its value was moved
        // out above. A caller's own tuning therefore leaves `caught_up` alone.
        if (!tuning)
            inner().caught_up = true;
    }
    static Tuning manual()
    {
        Tuning tuning;
        tuning.pull = false;
        tuning.push = false;
        return tuning;
    }
    Inner& inner() { return *fs->inner(); }
    client::Result<void> pass() { return inner().push_once(); }
    // The ASSERT ends this helper and not the test that called it, so a failed write is reported
    // while the test runs on. The path is dereferenced straight from the parse and has to be a
    // valid one.
    void write(std::string const& path, std::string_view bytes) { ASSERT_TRUE(fs->write(*VPath::parse(path), bytes)); }
    // The id this computer has for a path now, or an empty string when nothing is recorded there.
    // Ids change when a node is made anew after a deletion, so tests ask again instead of keeping
    // an old one.
    std::string id_at(std::string const& path)
    {
        std::lock_guard held(inner().state_lock);
        auto it = inner().state.by_path.find(path);
        return it == inner().state.by_path.end() ? std::string() : it->second;
    }
    Local rec(std::string const& id)
    {
        std::lock_guard held(inner().state_lock);
        auto it = inner().state.nodes.find(id);
        if (it != inner().state.nodes.end())
            return it->second;
        Local none;
        none.name = "<none>";
        return none;
    }
    bool has(std::string const& id)
    {
        std::lock_guard held(inner().state_lock);
        return inner().state.nodes.contains(id);
    }
    /// "METHOD tail" of every request under the vault, in order.
    std::vector<std::string> asked()
    {
        std::vector<std::string> out;
        // Cutting this prefix turns a request for one node into "PUT nodes/<id>", the form the
        // expected lists are written in. Requests outside the vault, such as signing in, don't
        // match it and are left out.
        std::string const prefix = "/wendle/v1/vaults/" + vault + "/";
        for (auto const& request : service.server().requests())
            if (request.target.starts_with(prefix))
                out.push_back(request.method + " " + request.target.substr(prefix.size()));
        return out;
    }
    // Reads are dropped, so a count of sends stays the same however often the vault or a test's
    // own checks fetch something.
    std::vector<std::string> sends()
    {
        std::vector<std::string> out;
        for (std::string const& a : asked())
            if (!a.starts_with("GET "))
                out.push_back(a);
        return out;
    }
    std::string path_on_server(std::string const& id)
    {
        // Lists from 0 without waiting, so the answer covers the vault as it stands now. What
        // comes back is the node's own name without its folders: a note at "notes/p.png" gives
        // "p.png".
        auto listing = other->changes(vault, 0, std::chrono::seconds(0));
        if (!listing)
            return "<no listing>";
        for (proto::Node const& node : listing->nodes)
            if (node.id == id)
                return node.deleted ? "<deleted>" : node.name;
        return "<absent>";
    }
    // Failures come back as text in angle brackets. In a plain check they show the reason, and
    // inside `eventually` they count as not there yet.
    std::string text_on_server(std::string const& id)
    {
        auto bytes = other->page(vault, id, std::nullopt);
        if (!bytes)
            return "<" + bytes.error().message() + ">";
        wendle_remote::page::Page page;
        return page.import(*bytes) ? page.text() : "<doesn't import>";
    }
    // Paths for faults. They leave out the "/wendle/v1" that asked() strips, and they end in a
    // slash: used alone they take in whichever node, page or file is asked for, and with an id
    // added just that one.
    std::string nodes_path() const { return "/vaults/" + vault + "/nodes/"; }
    std::string pages_path() const { return "/vaults/" + vault + "/pages/"; }
    std::string files_path() const { return "/vaults/" + vault + "/files/"; }
};

// What another computer does to the vault, through the service: deleting a
// node with all it holds, as seen there now; and this computer taking in
// the change feed, as its pull would.
void delete_elsewhere(Pushing& one, std::string const& top)
{
    // A deletion has to say what the deleter saw of each node it takes away, so the listing is
    // fetched first and the body built from it. A node added by someone else in between would be
    // missing from that body.
    auto listing = one.other->changes(one.vault, 0, std::chrono::seconds(0));
    ASSERT_TRUE(listing);
    std::map<std::string, proto::Node> live;
    for (proto::Node const& node : listing->nodes)
        if (!node.deleted)
            live[node.id] = node;
    // Climbs from a node through its parents until it meets `top`. With top "Trip", a note in
    // "Trip/Maps" goes note, Maps, Trip and is under it; a note at the root has no parent and
    // isn't. The 64 steps bound the climb should the parents ever form a ring.
    auto under = [&](std::string id) {
        for (int steps = 0; steps < 64; ++steps) {
            if (id == top)
                return true;
            auto it = live.find(id);
            if (it == live.end() || !it->second.parent)
                return false;
            id = *it->second.parent;
        }
        return false;
    };
    proto::Deleting body;
    for (auto const& [id, node] : live) {
        if (!under(id))
            continue;
        // What counts as seen depends on the kind: a folder needs just its presence, a page the
        // version of its text, a file the hash of its bytes.
        if (node.kind == proto::Kind::Folder) {
            body.seen[id] = proto::seen::Folder {};
        } else if (node.kind == proto::Kind::Page) {
            // The listing isn't used for a page's version. The page is fetched and imported, and
            // the version read from the result.
            auto bytes = one.other->page(one.vault, id, std::nullopt);
            wendle_remote::page::Page page;
            ASSERT_TRUE(bytes && page.import(*bytes));
            body.seen[id] = proto::seen::Page { page.version() };
        } else {
            body.seen[id] = proto::seen::File { node.hash };
        }
    }
    // One request for the top node covers everything below it, since `body.seen` names all of
    // those nodes.
    ASSERT_TRUE(one.other->delete_node(one.vault, top, body));
}

void take_from_server(Pushing& one)
{
    // Stands in for the pull thread, which manual tuning leaves off. The lock is held just long
    // enough to read how far this computer has got; the request and take() run without it.
    uint64_t since = 0;
    {
        std::lock_guard held(one.inner().state_lock);
        since = one.inner().state.seq;
    }
    auto batch = one.inner().client->changes(one.vault, since, std::chrono::seconds(0));
    ASSERT_TRUE(batch);
    ASSERT_TRUE(one.inner().take(*batch));
}

// Top-level nodes go in id order, each note's text straight after its node, and what lies in a
// folder goes after the folder. The ids aren't known beforehand, so the expected list is built
// from the ones the writes gave out.
TEST(Push, ParentsFirstInIdOrderThenEdits)
{
    Pushing one;
    one.write("a/n.md", "hello");
    one.write("b.md", "bee");
    one.write("c.md", "sea");
    std::string const a = one.id_at("a"), n = one.id_at("a/n.md"), b = one.id_at("b.md"), c = one.id_at("c.md");
    ASSERT_TRUE(one.pass());

    // Sorted by id and not by name or time of writing. Were the ids b < c < a, the list would run:
    // node b, page b, node c, page c, node a, then node n and page n.
    std::vector<std::string> top { a, b, c };
    std::ranges::sort(top);
    std::vector<std::string> expected;
    for (std::string const& id : top) {
        expected.push_back("PUT nodes/" + id);
        // `a` is a folder and has no text, so no post follows its PUT.
        if (id != a)
            expected.push_back("POST pages/" + id);
    }
    // The note inside comes last even if its id sorts before the others, because its parent must
    // be on the server first.
    expected.push_back("PUT nodes/" + n);
    expected.push_back("POST pages/" + n);
    EXPECT_EQ(one.sends(), expected);
    EXPECT_EQ(one.text_on_server(n), "hello");
    EXPECT_EQ(one.path_on_server(a), "a");
    Local const note = one.rec(n);
    EXPECT_TRUE(note.on_server);
    EXPECT_FALSE(note.edited);
    EXPECT_FALSE(note.pushed.empty());

    // Counted with asked() and not sends(), so that even a GET in the second pass would be
    // noticed.
    size_t const before = one.asked().size();
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(one.asked().size(), before) << "nothing waits, nothing is asked";
}

// The push thread with its naps recorded; past `limit` naps it waits until
// the test lets it go.
struct Looping {
    // What the nap records outlives the fixture: dropping the vault doesn't
    // join its threads, so the push thread may nap once more after it.
    struct Shared {
        std::mutex lock;
        std::condition_variable moved;
        std::vector<std::chrono::milliseconds> naps;
        std::vector<wendle_fs::SyncState> states;
        // High enough that naps return at once until a test lowers it. A nap that brings the count
        // up to the limit blocks, which holds the push thread still while the test looks around.
        size_t limit = 1000;
        bool released = false;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Shorthands for the tests. The nap itself goes through its own copy of the shared pointer,
    // since these references end with the fixture.
    std::mutex& lock = shared->lock;
    std::condition_variable& moved = shared->moved;
    std::vector<std::chrono::milliseconds>& naps = shared->naps;
    std::vector<wendle_fs::SyncState>& states = shared->states;
    size_t& limit = shared->limit;
    bool& released = shared->released;
    std::unique_ptr<Pushing> one;

    Looping()
    {
        Tuning tuning = Pushing::manual();
        tuning.push = true;
        // `this` is captured for `one` alone; everything else goes through `shared`, which the
        // closure keeps alive. No real time passes in a nap, so a back-off of minutes is tested at
        // once.
        tuning.push_nap
            = [this, shared = shared](std::chrono::steady_clock::duration length, std::function<bool()> const&) {
                  std::unique_lock held(shared->lock);
                  // Once released, the fixture (and `one`) may be going.
                  if (shared->released)
                      return;
                  // The length and the vault's state are recorded under one hold of the lock, so
                  // naps[i] and states[i] belong to the same nap.
                  shared->naps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(length));
                  shared->states.push_back(one->fs->state());
                  shared->moved.notify_all();
                  shared->moved.wait(held, [&] { return shared->released || shared->naps.size() < shared->limit; });
              };
        // The push thread can start inside this call, before `one` is assigned. That does no harm
        // to the nap's use of `one`, because the thread neither sends nor naps until go() opens
        // the gate.
        one = std::make_unique<Pushing>(std::move(tuning));
    }
    // `n` counts from the start of the fixture and not from the last call, so a test adds up the
    // naps it has had so far: after seven, it waits for napped(8).
    bool napped(size_t n)
    {
        return wendle_test::eventually([&] {
            std::lock_guard held(lock);
            return naps.size() >= n;
        });
    }
    void go()
    {
        // The gate is opened before the wake, so the woken thread finds it open. The other way
        // round it could look, find it shut and go back to waiting.
        one->inner().caught_up = true;
        std::lock_guard held(one->inner().state_lock);
        one->inner().wake.notify_all();
    }
    ~Looping()
    {
        {
            // A nap that is using `one` holds this lock, so `released` can't be set in the middle
            // of that use. Later naps see the flag and return before touching the fixture. The
            // inner block lets go of the lock before the notify, so the waiting nap can take it
            // again.
            std::lock_guard held(lock);
            released = true;
        }
        moved.notify_all();
        one.reset();
    }
};

// The thread must hold back until the server's changes have been taken in, then send what waits,
// and must also run a pass when there is nothing but its own state to save.
TEST(PushLoop, WaitsForTheFirstPassInThenSendsAndSaves)
{
    Looping loop;
    Pushing& one = *loop.one;
    one.write("n.md", "text");
    {
        // Woken on purpose while the gate is still shut, so that the check below is about the gate
        // and not about a thread that was merely asleep.
        std::lock_guard held(one.inner().state_lock);
        one.inner().wake.notify_all();
    }
    EXPECT_TRUE(one.sends().empty()) << "nothing goes before the server's changes are in";
    EXPECT_EQ(one.fs->state(), wendle_fs::SyncState(s::Connecting {}));
    loop.go();
    std::string const n = one.id_at("n.md");
    ASSERT_TRUE(wendle_test::eventually([&] { return one.text_on_server(n) == "text"; }));
    ASSERT_TRUE(wendle_test::eventually([&] { return one.fs->state() == wendle_fs::SyncState(s::UpToDate {}); }));

    // Only the state changed: a pass runs and saves it.
    {
        // The number is there to be found in the file. `dirty` is what asks for the save; no note
        // is waiting, so the pass has nothing to send.
        std::lock_guard held(one.inner().state_lock);
        one.inner().state.seq = 4242;
        one.inner().state.dirty = true;
        one.inner().wake.notify_all();
    }
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return file_text(one.sync / "state.json").find("\"seq\":4242") != std::string::npos; }));
    // Declared after `loop`, so it is released before the fixture's destructor, which takes the
    // same lock.
    std::lock_guard held(loop.lock);
    EXPECT_TRUE(loop.naps.empty()) << "nothing failed and nothing waited after a pass";
}

// One vault goes through four stages in turn: failures of the service, a page deleted elsewhere, a
// fresh failure after a success, and a refusal that halts sending. The indexes into the naps run
// on through all of them.
TEST(PushLoop, BacksOffRestartsAndHalts)
{
    using std::chrono::milliseconds;
    Looping loop;
    Pushing& one = *loop.one;
    // Seven failures give seven naps, and the eighth attempt goes through.
    one.service.fault(
        { .method = "PUT", .path = one.nodes_path(), .count = 7, .status = 500, .body = problem("Broken.", "x") });
    one.write("n.md", "one");
    loop.go();
    std::string const n = one.id_at("n.md");
    ASSERT_TRUE(wendle_test::eventually([&] { return one.text_on_server(n) == "one"; }));
    ASSERT_TRUE(wendle_test::eventually([&] { return one.fs->state() == wendle_fs::SyncState(s::UpToDate {}); }));
    {
        std::lock_guard held(loop.lock);
        // Each wait doubles the one before, from 2 seconds up to 32; the next would be 64 and is
        // held to the ceiling of 60, where it stays.
        EXPECT_EQ(loop.naps,
            (std::vector<milliseconds> { milliseconds(2000), milliseconds(4000), milliseconds(8000),
                milliseconds(16000), milliseconds(32000), milliseconds(60000), milliseconds(60000) }));
        // The state is the one recorded during the last nap. By now the vault itself is up to date
        // again.
        EXPECT_EQ(loop.states.back(), wendle_fs::SyncState(s::Offline { "Broken." }));
    }

    // The page went on the server: made anew, waiting meanwhile.
    delete_elsewhere(one, n);
    one.write("n.md", "two");
    ASSERT_TRUE(loop.napped(8));
    // The id is looked up inside the poll because it changes on the way: the old node is gone, and
    // the text arrives under the new id.
    ASSERT_TRUE(wendle_test::eventually([&] { return one.text_on_server(one.id_at("n.md")) == "two"; }));
    EXPECT_NE(one.id_at("n.md"), n);
    ASSERT_TRUE(wendle_test::eventually([&] { return one.fs->state() == wendle_fs::SyncState(s::UpToDate {}); }));
    {
        std::lock_guard held(loop.lock);
        // The eighth nap, index 7, isn't a back-off: nothing failed, but the remade note still
        // waits, so the thread naps for half a second with one thing left to send.
        EXPECT_EQ(loop.naps[7], milliseconds(500));
        EXPECT_EQ(loop.states[7], wendle_fs::SyncState(s::Sending { 1 }));
    }
    EXPECT_EQ(one.fs->take_notices(),
        std::vector<std::string> { "“n.md” was deleted on the server while you were changing it. It's been kept." });

    // A success reset the back-off.
    one.service.fault({ .method = "PUT", .path = one.nodes_path(), .status = 500, .body = problem("Broken.", "x") });
    one.write("m.md", "m");
    ASSERT_TRUE(loop.napped(9));
    {
        std::lock_guard held(loop.lock);
        // Had the back-off not been reset, this nap would be 60 seconds, where the first seven
        // left off.
        EXPECT_EQ(loop.naps[8], milliseconds(2000));
    }
    std::string const m = one.id_at("m.md");
    ASSERT_TRUE(wendle_test::eventually([&] { return one.text_on_server(m) == "m"; }));

    {
        std::lock_guard held(loop.lock);
        // Lets two more naps return and blocks the third. The thread is then parked inside a nap,
        // so the counts read below can't move.
        loop.limit = loop.naps.size() + 3;
    }
    one.service.fault(
        { .method = "PUT", .path = one.nodes_path(), .status = 403, .body = problem("Not yours.", "unshared") });
    one.write("k.md", "k");
    ASSERT_TRUE(wendle_test::eventually([&] {
        std::lock_guard held(loop.lock);
        return loop.naps.size() >= loop.limit;
    }));
    // Compared by its position in the variant, so this checks which state it is and not what the
    // state carries.
    EXPECT_EQ(one.fs->state().index(), 5u);
    size_t const asked = one.sends().size();
    {
        std::lock_guard held(loop.lock);
        // Just the last two of the three naps are looked at; the first one after the refusal is
        // left unchecked.
        for (size_t i = loop.naps.size() - 2; i < loop.naps.size(); ++i)
            EXPECT_EQ(loop.naps[i], milliseconds(60000));
    }
    EXPECT_EQ(one.sends().size(), asked) << "nothing is sent while halted";
}

// Two kinds of failure. A refusal concerns one record: it is marked stuck, the user is told, and
// the pass goes on. A broken service or a lost connection concerns them all: the pass ends with an
// error and the records stay as they were, to be tried again.
TEST(Push, RefusalsMarkTheRecordAndThePassGoesOn)
{
    for (uint16_t const status : { 400, 409, 413, 415, 422 }) {
        SCOPED_TRACE(status);
        Pushing one;
        one.write("a.md", "a");
        one.write("b.md", "b");
        std::string const a = one.id_at("a.md"), b = one.id_at("b.md");
        // The fault names the id of `a`, so `b` goes through in the same pass.
        one.service.fault(
            { .method = "PUT", .path = one.nodes_path() + a, .status = status, .body = problem("No way.", "rule") });
        ASSERT_TRUE(one.pass());
        EXPECT_TRUE(one.rec(a).stuck);
        EXPECT_EQ(one.text_on_server(b), "b") << "the pass went on";
        EXPECT_EQ(one.fs->take_notices(), std::vector<std::string> { "“a.md” wasn't sent: No way." });
        size_t const before = one.sends().size();
        ASSERT_TRUE(one.pass());
        EXPECT_EQ(one.sends().size(), before) << "a stuck record isn't offered again";
        EXPECT_TRUE(one.fs->flush(std::chrono::milliseconds(0))) << "stuck records don't wait";
        // Writing the note again clears the mark, since new content may be accepted where the old
        // wasn't. Without that, a refused note would stay unsent for good.
        one.write("a.md", "a again");
        EXPECT_FALSE(one.rec(a).stuck);
        ASSERT_TRUE(one.pass());
        EXPECT_EQ(one.text_on_server(a), "a again");
    }
    for (bool const hang_up : { false, true }) {
        SCOPED_TRACE(hang_up);
        Pushing one;
        one.write("a.md", "a");
        std::string const a = one.id_at("a.md");
        Fault fault { .method = "PUT", .path = one.nodes_path() };
        if (hang_up) {
            // The client tries a dropped connection once more.
            fault.count = 5;
            fault.hang_up = true;
        } else {
            fault.status = 500;
            fault.body = problem("Broken.", "x");
        }
        one.service.fault(fault);
        // The whole record is copied and compared afterwards, so a change to whichever of its
        // marks would show, not just one to `edited` or `stuck`.
        Local const before = one.rec(a);
        auto pass = one.pass();
        ASSERT_FALSE(pass);
        EXPECT_EQ(pass.error().kind, hang_up ? client::Error::Kind::Unreachable : client::Error::Kind::Server);
        EXPECT_EQ(one.rec(a), before) << "every mark kept";
        // The user gets no notice here, because the next pass tries again by itself.
        EXPECT_TRUE(one.fs->take_notices().empty());
    }
}

// One note is taken through the ways its text can go out: left to a live connection, sent again in
// full, remade after a deletion, and written to while a request is under way. Each stage builds on
// the note the last one left.
TEST(Push, Pages)
{
    Pushing one;
    one.write("n.md", "first");
    std::string n = one.id_at("n.md");
    ASSERT_TRUE(one.pass());

    // Joined live: the live connection carries the edits.
    one.write("n.md", "first, live");
    {
        std::lock_guard held(one.inner().state_lock);
        // Sets by hand what a live connection would. The pass then clears `edited` without a post,
        // because the edits already travel that way.
        one.inner().state.live[n].joined = true;
    }
    size_t before = one.sends().size();
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(one.sends().size(), before);
    EXPECT_FALSE(one.rec(n).edited);
    {
        std::lock_guard held(one.inner().state_lock);
        // With the live entry gone, the later edits go by posts again.
        one.inner().state.live.erase(n);
    }

    // The service lacks what these edits build on: all of them go again.
    one.write("n.md", "first, then behind");
    // A 409 on a page with the code "behind" isn't a refusal that marks the note stuck, as a 409
    // on a node is. It makes the same pass post once more.
    one.service.fault(
        { .method = "POST", .path = one.pages_path() + n, .status = 409, .body = problem("Behind.", "behind") });
    before = one.sends().size();
    ASSERT_TRUE(one.pass());
    // Two sends: the post that was turned down and the one with everything in it.
    EXPECT_EQ(one.sends().size(), before + 2);
    EXPECT_EQ(one.text_on_server(n), "first, then behind");
    EXPECT_FALSE(one.rec(n).edited);

    // Gone on the server: kept here as a new node, made next pass; the
    // vault itself is there, so syncing goes on.
    one.write("n.md", "kept");
    {
        auto bytes = one.other->page(one.vault, n, std::nullopt);
        wendle_remote::page::Page theirs;
        ASSERT_TRUE(bytes && theirs.import(*bytes));
        proto::Deleting body;
        // The deletion names the version the server holds, not this computer's unsent edit, so the
        // service accepts it.
        body.seen[n] = proto::seen::Page { theirs.version() };
        ASSERT_TRUE(one.other->delete_node(one.vault, n, body));
    }
    ASSERT_TRUE(one.pass());
    std::string const gone = n;
    n = one.id_at("n.md");
    EXPECT_NE(n, gone);
    // The remade record starts from nothing: it isn't on the server, and no version counts as
    // pushed, so the next pass makes the node and sends the full text.
    EXPECT_FALSE(one.rec(n).on_server);
    EXPECT_TRUE(one.rec(n).pushed.empty());
    EXPECT_TRUE(one.rec(n).edited);
    EXPECT_EQ(one.fs->take_notices(),
        std::vector<std::string> { "“n.md” was deleted on the server while you were changing it. It's been kept." });
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(one.text_on_server(n), "kept");
    EXPECT_FALSE(std::holds_alternative<s::Deleted>(one.fs->state()));

    // Written again while the post is held: still waiting, the rest next pass.
    one.service.fault({ .method = "POST", .path = one.pages_path() + n, .during = [&] {
                           EXPECT_TRUE(one.fs->write(*VPath::parse("n.md"), "kept, and during"));
                       } });
    one.write("n.md", "kept, and");
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(one.text_on_server(n), "kept, and");
    // The pass may clear `edited` just for what it sent. Clearing it outright would leave "kept,
    // and during" on this computer alone.
    EXPECT_TRUE(one.rec(n).edited);
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(one.text_on_server(n), "kept, and during");
    EXPECT_FALSE(one.rec(n).edited);

    // Edited after the pass saved and before its post: what the page store
    // holds goes out, its file with the journal kept since (a kill then
    // finds the edit in the page, never again in the mirror).
    one.write("m.md", "m");
    ASSERT_TRUE(one.pass());
    std::string const m = one.id_at("m.md");
    // Within a pass these notes go in id order, and which id is smaller isn't known beforehand.
    // Writing to the second while the first one's post is held puts the write exactly between the
    // pass's save and the second's own post.
    std::string const first = std::min(n, m), second = std::max(n, m);
    std::string const second_path = second == n ? "n.md" : "m.md";
    one.write("n.md", "n saved");
    one.write("m.md", "m saved");
    one.service.fault({ .method = "POST", .path = one.pages_path() + first, .during = [&] {
                           EXPECT_TRUE(one.fs->write(*VPath::parse(second_path), "unsaved"));
                       } });
    ASSERT_TRUE(one.pass());
    // Read back from the page's file and not from memory, since the file is what a restart would
    // find.
    auto const filed = one.inner().load_page(second);
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->text(), "unsaved");
    EXPECT_EQ(one.text_on_server(second), "unsaved");
    EXPECT_FALSE(one.rec(second).edited);
}

// How a picture's bytes travel: a write leaves a copy under sync/outgoing, named by its hash, and
// the pass uploads from there. Each stage below breaks that path in another place.
TEST(Push, FilesRacesStagingAndKinds)
{
    Pushing one;
    // Written again while its upload is held: the newer hash waits.
    one.service.fault({ .method = "PUT", .path = one.files_path(), .during = [&] {
                           EXPECT_TRUE(one.fs->write(*VPath::parse("p.png"), "newer"));
                       } });
    one.write("p.png", "older");
    std::string const p = one.id_at("p.png");
    ASSERT_TRUE(one.pass());
    EXPECT_TRUE(one.rec(p).edited);
    // The record already names the newer bytes, while the upload that just finished carried the
    // older ones. So `edited` has to stay set.
    EXPECT_EQ(one.rec(p).hash, proto::hash("newer"));
    EXPECT_TRUE(fs::exists(one.sync / "outgoing" / proto::hash("older")));
    ASSERT_TRUE(one.pass());
    EXPECT_FALSE(one.rec(p).edited);
    // Once sent, the hash becomes the record's `base`, the content on the server that the next
    // change builds on.
    EXPECT_EQ(one.rec(p).base, proto::hash("newer"));
    EXPECT_FALSE(fs::exists(one.sync / "outgoing" / proto::hash("newer")));
    {
        std::lock_guard held(one.inner().state_lock);
        // Called by hand here, with the state lock held, to clear out copies that no record wants
        // any longer.
        one.inner().drop_outgoing(one.inner().state);
    }
    EXPECT_FALSE(fs::exists(one.sync / "outgoing" / proto::hash("older"))) << "a superseded copy goes after a pass";

    // Its outgoing copy lost: the service asks for the bytes, the mirror's go.
    one.write("q.png", "queue");
    std::string const q = one.id_at("q.png");
    fs::remove(one.sync / "outgoing" / proto::hash("queue"));
    ASSERT_TRUE(one.pass());
    // The first pass puts the lost copy back from the mirror and leaves the file waiting; the
    // upload happens in the second.
    EXPECT_TRUE(one.rec(q).edited);
    EXPECT_TRUE(fs::exists(one.sync / "outgoing" / proto::hash("queue")));
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(one.other->file(one.vault, proto::hash("queue")).value_or(""), "queue");
    EXPECT_FALSE(one.rec(q).edited);

    // A kind the service won't keep stays here, outside the records.
    one.service.refuse_extension(".gif");
    one.write("r.gif", "gif bytes");
    std::string const r = one.id_at("r.gif");
    ASSERT_TRUE(one.pass());
    // The record is dropped, and so isn't offered in later passes, but the file in the mirror is
    // left alone.
    EXPECT_FALSE(one.has(r));
    EXPECT_EQ(file_text(one.mirror / "r.gif"), "gif bytes");
    EXPECT_EQ(one.fs->take_notices(),
        std::vector<std::string> {
            "“r.gif” stays on this computer: remote vaults keep notes, pictures, boards and drawings for now." });

    // Too large: a new file stops at once, with one notice, instead of going
    // round for ever.
    one.service.set_file_cap(8);
    // Eighteen bytes against a cap of eight.
    one.write("big.png", "far too many bytes");
    std::string const big = one.id_at("big.png");
    ASSERT_TRUE(one.pass());
    EXPECT_TRUE(one.rec(big).stuck);
    // Taking the notices also empties the list, so this is one notice for the file and not one
    // left from the stage before.
    ASSERT_EQ(one.fs->take_notices().size(), 1u);
    size_t const before = one.sends().size();
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(one.sends().size(), before);
}

// Two clashes. When both sides changed the same file, theirs keeps the name and ours goes beside
// it as a new node; when both sides made a node by the same name, the server picks another name
// and this computer follows.
TEST(Push, ConflictKeepsBothAndTheServerMayRename)
{
    Pushing one;
    one.write("notes/p.png", "v1");
    // Takes the first name a conflict copy would get, so the copy has to go on to "p (this
    // computer 2).png" and mustn't overwrite this one.
    one.write("notes/p (this computer).png", "an older copy");
    std::string const p = one.id_at("notes/p.png");
    ASSERT_TRUE(one.pass());
    // Someone else changes it; this computer's pull has told it so.
    ASSERT_TRUE(one.other->put_file(one.vault, proto::hash("v2"), "v2"));
    Local const sent = one.rec(p);
    // The new content is "v2", two bytes long, put in place of "v1". The bytes were uploaded
    // first, because the service asks for those it doesn't have.
    ASSERT_TRUE(one.other->write_node(
        one.vault, p, { sent.parent, "p.png", proto::Kind::File, proto::hash("v2"), 2, proto::hash("v1"), {}, {} }));
    {
        std::lock_guard held(one.inner().state_lock);
        // Just the hash is noted, as `theirs`. The bytes of v2 aren't here yet, so the pass has to
        // fetch them before it can put them under the shared name.
        one.inner().state.nodes.at(p).theirs = proto::hash("v2");
    }
    one.write("notes/p.png", "mine");
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(file_text(one.mirror / "notes" / "p.png"), "v2");
    EXPECT_EQ(file_text(one.mirror / "notes" / "p (this computer 2).png"), "mine");
    EXPECT_EQ(file_text(one.mirror / "notes" / "p (this computer).png"), "an older copy");
    EXPECT_EQ(one.fs->take_notices(),
        std::vector<std::string> { "“notes/p.png” was changed by someone else too. Theirs keeps the name, and yours is "
                                   "beside it as “p (this computer 2).png”." });
    std::string const copy = one.id_at("notes/p (this computer 2).png");
    ASSERT_FALSE(copy.empty());
    // Our version is a record of its own now, still to be sent, while the original has nothing
    // left to send: its content is theirs.
    EXPECT_FALSE(one.rec(copy).on_server);
    EXPECT_FALSE(one.rec(p).edited);
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(one.path_on_server(copy), "p (this computer 2).png");

    // A name taken on the server: the service's name is adopted here, and
    // the app hears of it as a move, so a tab on the note follows it.
    ASSERT_TRUE(one.other->write_node(one.vault, "theirs1", { {}, "x.md", proto::Kind::Page, {}, 0, {}, {}, {} }));
    one.write("x.md", "ours");
    std::string const x = one.id_at("x.md");
    (void)one.fs->take_moves();
    ASSERT_TRUE(one.pass());
    auto const moves = one.fs->take_moves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first.text(), "x.md");
    EXPECT_EQ(moves[0].second.text(), "x 2.md");
    EXPECT_EQ(one.rec(x).name, "x 2.md");
    EXPECT_EQ(file_text(one.mirror / "x 2.md"), "ours");
    EXPECT_FALSE(fs::exists(one.mirror / "x.md"));
    EXPECT_EQ(one.fs->take_notices(),
        std::vector<std::string> { "“x.md” is now “x 2.md”: the server had something by that name already." });
    // The text still goes out in the pass that renamed the note, since its id didn't change.
    EXPECT_EQ(one.text_on_server(x), "ours");
}

// A deletion elsewhere takes away what was untouched here and spares what was changed. The spared
// notes and the folder that holds them can't keep their old ids, which are deleted on the server,
// so they get new ones.
TEST(DeletedElsewhere, AFolderKeepsWhatWasChangedHereAsNewNodes)
{
    for (bool whole : { false, true }) {
        SCOPED_TRACE(whole ? "learnt from a whole listing" : "learnt from the change feed");
        Pushing one;
        one.write("Trip/plan.md", "plan");
        one.write("Trip/packing.md", "socks");
        one.write("Trip/Maps/route.md", "north");
        ASSERT_TRUE(one.pass());
        // Brings this computer up to date after its own sends, so the change feed read later
        // starts from here.
        take_from_server(one);
        std::string const trip = one.id_at("Trip"), plan = one.id_at("Trip/plan.md");
        // Offline here: one note edited, one made.
        one.write("Trip/plan.md", "plan, with the hotel");
        one.write("Trip/new.md", "made offline");
        delete_elsewhere(one, trip);
        if (whole) {
            auto listing = one.inner().client->changes(one.vault, 0, std::chrono::seconds(0));
            ASSERT_TRUE(listing);
            ASSERT_TRUE(listing->whole);
            // With the deleted nodes taken out, the listing says nothing of the deletion. This
            // computer has to conclude it from the nodes being absent.
            std::erase_if(listing->nodes, [](proto::Node const& node) { return node.deleted; });
            ASSERT_TRUE(one.inner().take(*listing));
        } else {
            take_from_server(one);
        }

        EXPECT_EQ(file_text(one.mirror / "Trip" / "plan.md"), "plan, with the hotel");
        EXPECT_EQ(file_text(one.mirror / "Trip" / "new.md"), "made offline");
        // Neither packing.md nor Maps was changed here, so both go with the folder.
        EXPECT_FALSE(fs::exists(one.mirror / "Trip" / "packing.md"));
        EXPECT_FALSE(fs::exists(one.mirror / "Trip" / "Maps"));
        // The folder is made anew as well, or the two kept notes would have a parent the server no
        // longer knows.
        EXPECT_NE(one.id_at("Trip"), trip);
        EXPECT_NE(one.id_at("Trip/plan.md"), plan);
        auto told = one.fs->take_notices();
        // The order in which the two notices come isn't part of what is promised here, so it is
        // evened out.
        std::ranges::sort(told);
        EXPECT_EQ(told,
            (std::vector<std::string> {
                "“new.md” was deleted on the server while you were changing it. It's been kept.",
                "“plan.md” was deleted on the server while you were changing it. It's been kept." }));

        // Sent as new nodes: the folder again, and both notes with their text.
        ASSERT_TRUE(one.pass());
        ASSERT_TRUE(one.pass());
        EXPECT_EQ(one.text_on_server(one.id_at("Trip/plan.md")), "plan, with the hotel");
        EXPECT_EQ(one.text_on_server(one.id_at("Trip/new.md")), "made offline");
        EXPECT_EQ(one.path_on_server(one.id_at("Trip")), "Trip");
        EXPECT_TRUE(one.fs->flush(std::chrono::milliseconds(0))) << "nothing waits";
        EXPECT_FALSE(std::holds_alternative<s::Deleted>(one.fs->state()));
    }
}

// A missing node or parent is a matter for one record and must neither end the pass nor be taken
// for the vault being gone, even though the answer is a 404 or 410.
TEST(DeletedElsewhere, ARecordWhoseNodeIsGoneNeverStopsThePass)
{
    struct Case {
        uint16_t status;
        char const* code;
    };
    for (Case const c : { Case { 410, "deleted" }, Case { 404, "node" }, Case { 404, "parent" } }) {
        SCOPED_TRACE(fmt::format("{} {}", c.status, c.code));
        Pushing one;
        one.write("a.md", "a");
        ASSERT_TRUE(one.pass());
        std::string const a = one.id_at("a.md");
        // The rename gives the node something to PUT. An edit alone would go to the page and not
        // meet the fault.
        ASSERT_TRUE(one.fs->rename(*VPath::parse("a.md"), *VPath::parse("a moved.md")));
        one.write("a moved.md", "a, edited");
        one.write("b.md", "b");
        one.service.fault({ .method = "PUT",
            .path = one.nodes_path() + a,
            .status = c.status,
            .body = problem("Not here.", c.code) });
        ASSERT_TRUE(one.pass()) << "the pass goes on";
        EXPECT_EQ(one.text_on_server(one.id_at("b.md")), "b");
        EXPECT_FALSE(std::holds_alternative<s::Deleted>(one.fs->state()));
        EXPECT_EQ(one.fs->take_notices().size(), 1u);
        // When the parent is missing, the node itself isn't, so no new id is expected; that case
        // is checked up to its single notice.
        if (std::string_view(c.code) != "parent") {
            // Made anew, under a new id.
            EXPECT_NE(one.id_at("a moved.md"), a);
            ASSERT_TRUE(one.pass());
            EXPECT_EQ(one.text_on_server(one.id_at("a moved.md")), "a, edited");
        }
    }
    // Only the vault's own answer makes it deleted.
    Pushing one;
    one.write("a.md", "a");
    one.service.delete_vault(one.vault);
    auto pass = one.pass();
    ASSERT_FALSE(pass);
    // push_once hands the error back. The state becomes Deleted when stopped_by is given it, which
    // is why the state is looked at afterwards.
    EXPECT_TRUE(one.inner().stopped_by(pass.error()));
    EXPECT_TRUE(std::holds_alternative<s::Deleted>(one.fs->state()));
}

// A note deleted here while another computer, offline, typed in it: that
// one keeps its edits and makes the note again under a new id once it hears
// of the deletion. This computer takes the new note and tells its user
// once that the deletion was undone; a new note elsewhere is told nothing.
TEST(DeletedHere, ANoteMadeAgainWithSomeonesKeptEditsIsToldOnce)
{
    struct Case {
        char const* name;
        /// What is deleted here, of "Trip/plan.md" and "other.md".
        char const* deleted;
        /// Where the other computer makes its kept copy again.
        std::optional<char const*> folder;
        char const* made;
        std::vector<std::string> told;
    };
    // The notice names the note and not its folder, even when the folder was what had been
    // deleted.
    std::string const back = "“plan.md” was changed on another computer after it was deleted here, so it's been kept.";
    std::vector<Case> const cases {
        { "the note", "Trip/plan.md", "Trip", "plan.md", { back } },
        { "its folder", "Trip", std::nullopt, "plan.md", { back } },
        { "another name made", "Trip/plan.md", "Trip", "plans.md", {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Pushing one;
        one.write("Trip/plan.md", "plan");
        one.write("other.md", "other");
        ASSERT_TRUE(one.pass());
        // Takes in this computer's own sends first, so the later feeds bring what happened after
        // them.
        take_from_server(one);
        ASSERT_TRUE(one.fs->remove(*VPath::parse(c.deleted)));
        ASSERT_TRUE(one.pass());
        ASSERT_FALSE(one.has(one.id_at("Trip/plan.md")));

        std::optional<std::string> parent;
        if (c.folder) {
            // The folder may no longer be recorded here. The other computer then makes it again
            // under an id of its own, so `parent` names a folder that exists in either case.
            parent = one.id_at(*c.folder);
            if (parent->empty()) {
                ASSERT_TRUE(one.other->write_node(
                    one.vault, "fold9", { {}, *c.folder, proto::Kind::Folder, {}, 0, {}, {}, {} }));
                parent = "fold9";
            }
        } else {
            // Here the whole folder was deleted, so the other computer has to make a new one
            // before the note can go in it.
            ASSERT_TRUE(
                one.other->write_node(one.vault, "fold9", { {}, "Trip", proto::Kind::Folder, {}, 0, {}, {}, {} }));
            parent = "fold9";
        }
        ASSERT_TRUE(
            one.other->write_node(one.vault, "kept9", { parent, c.made, proto::Kind::Page, {}, 0, {}, {}, {} }));
        wendle_remote::page::Page text;
        text.set_text("plan, with the hotel");
        // A page's node and its text are sent apart: the node was made empty just above, and this
        // gives it the other computer's words.
        ASSERT_TRUE(one.other->page_edits(one.vault, "kept9", text.since("")));
        take_from_server(one);
        EXPECT_EQ(file_text(one.mirror / "Trip" / c.made), "plan, with the hotel");
        // The match goes by name: "plan.md" coming back counts as the deletion undone, while
        // "plans.md" is simply a new note.
        EXPECT_EQ(one.fs->take_notices(), c.told);

        // Once: deleted and made again by someone else later, it's news no more.
        delete_elsewhere(one, "kept9");
        take_from_server(one);
        // Same folder and same name as before, under another id. The first return has used up the
        // memory of the deletion, so this one is taken in silently.
        ASSERT_TRUE(
            one.other->write_node(one.vault, "kept10", { parent, c.made, proto::Kind::Page, {}, 0, {}, {}, {} }));
        take_from_server(one);
        EXPECT_TRUE(one.fs->take_notices().empty());
    }
}

// A deletion is sent with what this computer last saw of each node in it, so the service can tell
// whether someone else changed something since. The cases differ in the service's answer and in
// whether the page was in memory.
TEST(Push, Deletions)
{
    // A page that isn't loaded when its folder goes says the version its
    // file holds.
    struct Case {
        std::optional<uint16_t> answer;
        bool let_go;
    };
    for (Case const c : { Case { {}, false }, Case { 404, false }, Case { {}, true } }) {
        auto const answer = c.answer;
        SCOPED_TRACE(fmt::format("{} {}", answer.value_or(200), c.let_go));
        Pushing one;
        one.write("f/a.md", "a");
        one.write("g.png", "g");
        std::string const f = one.id_at("f"), a = one.id_at("f/a.md"), g = one.id_at("g.png");
        ASSERT_TRUE(one.pass());
        // Writes the page's file, which the case that drops the page from memory then relies on.
        one.inner().persist(false);
        ASSERT_TRUE(fs::exists(one.inner().page_path(a)));
        std::string filed;
        if (c.let_go) {
            std::lock_guard held(one.inner().state_lock);
            // Drops the page from memory while its record and file stay, so the deletion has to
            // get the version from the file.
            one.inner().state.pages.erase(a);
            auto kept = one.inner().load_page(a);
            ASSERT_TRUE(kept);
            filed = kept->version();
            ASSERT_FALSE(filed.empty());
        }
        ASSERT_TRUE(one.fs->remove(*VPath::parse("f")));
        ASSERT_TRUE(one.fs->remove(*VPath::parse("g.png")));
        if (answer)
            one.service.fault({ .method = "DELETE",
                .path = one.nodes_path() + f,
                .status = *answer,
                .body = problem("No.", "node") });
        // Read before the pass, which removes the record. A page that was loaded has its version
        // in the record's `seen`; for the one let go, the version read from its file is expected.
        std::string const seen_a = c.let_go ? filed : one.rec(a).seen;
        EXPECT_FALSE(seen_a.empty());
        // Marks where the pass begins among the service's requests, so that earlier ones aren't
        // searched.
        size_t const before = one.service.server().requests().size();
        ASSERT_TRUE(one.pass());
        std::vector<std::string> bodies;
        auto const requests = one.service.server().requests();
        for (size_t i = before; i < requests.size(); ++i)
            if (requests[i].method == "DELETE")
                bodies.push_back(requests[i].target.substr(requests[i].target.rfind('/') + 1) + " " + requests[i].body);
        std::ranges::sort(bodies);
        // The folder's single request covers the note inside it, with an entry for both. The note
        // gets no DELETE of its own, and the picture at the root gets a separate one.
        proto::Deleting folder;
        folder.seen[f] = proto::seen::Folder {};
        folder.seen[a] = proto::seen::Page { seen_a };
        proto::Deleting file;
        file.seen[g] = proto::seen::File { proto::hash("g") };
        std::vector<std::string> expected { f + " " + proto::write(folder), g + " " + proto::write(file) };
        std::ranges::sort(expected);
        EXPECT_EQ(bodies, expected);
        // Also holds when the service answered 404: a node that is already gone is as good as
        // deleted, and the records go all the same.
        EXPECT_FALSE(one.has(f));
        EXPECT_FALSE(one.has(a));
        EXPECT_FALSE(one.has(g));
        EXPECT_FALSE(fs::exists(one.inner().page_path(a)));
    }

    // Changed elsewhere after it was deleted here: kept, and the vault read
    // again from the start.
    Pushing one;
    one.write("f/a.md", "a");
    std::string const f = one.id_at("f");
    ASSERT_TRUE(one.pass());
    // This computer hasn't heard of b.md, so its deletion of the folder can't name it among what
    // it has seen. That gap is how the service knows something changed.
    ASSERT_TRUE(one.other->write_node(one.vault, "late1", { f, "b.md", proto::Kind::Page, {}, 0, {}, {}, {} }));
    ASSERT_TRUE(one.fs->remove(*VPath::parse("f")));
    ASSERT_TRUE(one.pass());
    EXPECT_EQ(one.fs->take_notices(),
        std::vector<std::string> {
            "“f” was changed on another computer after it was deleted here, so it's been kept." });
    // Both notes are in the folder again: the one from the other computer and the one deleted
    // here.
    EXPECT_TRUE(fs::exists(one.mirror / "f" / "b.md"));
    EXPECT_TRUE(fs::exists(one.mirror / "f" / "a.md"));
    EXPECT_FALSE(one.id_at("f/b.md").empty());
    // Taken after the last id_at, which locks the same state itself.
    std::lock_guard held(one.inner().state_lock);
    EXPECT_GT(one.inner().state.seq, 0u) << "taken in again from 0";
}

TEST(SyncedStatus, StateNoticesRolesAndServer)
{
    wendle_test::ScriptedVault place;
    (void)Remote { "https://h.example:8443/base", "v1", "Team", "" }.write(place.record);
    auto vault = place.open(Pushing::manual());
    ASSERT_TRUE(vault);
    EXPECT_EQ(vault->state(), wendle_fs::SyncState(s::Connecting {}));
    // The host and port alone, without the scheme or the path.
    EXPECT_EQ(vault->server(), "h.example:8443");

    // A role not known yet counts as one that may write. The rule is checked against a real write,
    // so read_only() can't drift away from what write() does.
    for (auto const role :
        { std::optional<proto::Role> {}, std::optional(proto::Role::Reader), std::optional(proto::Role::Commenter),
            std::optional(proto::Role::Editor), std::optional(proto::Role::Admin) }) {
        {
            std::lock_guard held(vault->inner()->state_lock);
            vault->inner()->state.role = role;
        }
        bool const refused = !vault->write(*VPath::parse("r.md"), "r");
        EXPECT_EQ(vault->read_only(), refused);
        EXPECT_EQ(refused, role == proto::Role::Reader || role == proto::Role::Commenter);
    }

    // Three threads queue while the window takes: each notice once.
    constexpr int EACH = 300;
    std::vector<std::thread> queuing;
    for (int t = 0; t < 3; ++t)
        queuing.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i) {
                // Locked anew for each notice, so that the takes can fall between the pushes of
                // one thread as well as between threads.
                std::lock_guard held(vault->inner()->state_lock);
                vault->inner()->state.notices.push_back(fmt::format("{}/{}", t, i));
            }
        });
    std::vector<std::string> taken;
    // Runs until all 900 have come; a lost notice would keep it here, and one handed out twice
    // shows in the checks below.
    while (taken.size() < 3 * EACH) {
        auto some = vault->take_notices();
        taken.insert(taken.end(), some.begin(), some.end());
        if (taken.size() == 3 * EACH)
            break;
        std::this_thread::yield();
    }
    for (auto& t : queuing)
        t.join();
    EXPECT_TRUE(vault->take_notices().empty());
    std::vector<int> next(3, 0);
    for (std::string const& text : taken) {
        // The first character is the thread's number, which works while there are fewer than ten.
        // The threads may mix, but each one's own count must rise by one: "1/0", "0/0", "1/1" is
        // fine, "1/1" before "1/0" isn't.
        int const t = text[0] - '0';
        EXPECT_EQ(text, fmt::format("{}/{}", t, next[t]++)) << "in order, once";
    }
}

// Two questions the app can put to a vault: how many notes it keeps here, and whether a linked
// picture is on the server but not here yet, and how large it will be.
TEST(SyncedStatus, KeptAndComing)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open(Pushing::manual());
    ASSERT_TRUE(vault);
    ASSERT_TRUE(vault->write(*VPath::parse("a.md"), "a"));
    ASSERT_TRUE(vault->write(*VPath::parse("b.md"), "b"));
    ASSERT_TRUE(vault->write(*VPath::parse("pic.png"), "p"));
    ASSERT_TRUE(vault->create_dir(*VPath::parse("folder")));
    ASSERT_TRUE(vault->remove(*VPath::parse("b.md")));
    // Only a.md counts. The picture and the folder add nothing, and the removed note is taken off
    // again.
    EXPECT_EQ(vault->kept(), 1u);

    {
        Inner& inner = *vault->inner();
        std::lock_guard held(inner.state_lock);
        // Puts a record in as if the server had told of it, with no bytes in the mirror. That is
        // what makes a picture one that is still coming.
        auto add = [&](std::string id, std::string name, std::optional<std::string> parent,
                       std::optional<std::pair<uint32_t, uint32_t>> size, proto::Kind kind = proto::Kind::File) {
            Local record;
            record.name = std::move(name);
            record.parent = std::move(parent);
            record.kind = kind;
            record.on_server = true;
            record.size = size;
            inner.state.nodes[std::move(id)] = std::move(record);
        };
        add("att", "attachments", {}, {}, proto::Kind::Folder);
        add("ph", "photo.png", "att", std::pair<uint32_t, uint32_t> { 640, 480 });
        add("oe", "phöto.png", {}, std::pair<uint32_t, uint32_t> { 1, 1 });
        add("ns", "nosize.png", {}, std::nullopt);
        add("nt", "note.md", {}, std::nullopt, proto::Kind::Page);
        // The records went in directly, so the lookups built from them have to be made again
        // before they can be found.
        Inner::reindex(inner.state);
        // As the pull marks what it takes in (to be saved).
        inner.state.dirty = true;
    }
    using Size = std::optional<std::pair<float, float>>;
    struct Row {
        char const* link;
        Size expected;
    };
    // A bare name is found in whatever folder it lies, and letter case is ignored for ASCII
    // letters but not for "ö". A size of 0 by 0 means coming with its size unknown, unlike no
    // value at all: pic.png is here already, note.md is no picture, and other.png isn't known.
    for (Row const& row : {
             Row { "./attachments/photo.png", std::pair { 640.0F, 480.0F } },
             Row { "/./attachments/photo.png", std::nullopt },
             Row { ".//attachments/photo.png", std::pair { 640.0F, 480.0F } },
             Row { "PHOTO.png", std::pair { 640.0F, 480.0F } },
             Row { "PHÖTO.png", std::nullopt },
             Row { "phöto.png", std::pair { 1.0F, 1.0F } },
             Row { "nosize.png", std::pair { 0.0F, 0.0F } },
             Row { "pic.png", std::nullopt },
             Row { "note.md", std::nullopt },
             Row { "other.png", std::nullopt },
         }) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(vault->coming(row.link), row.expected);
    }

    // Asked every frame, and following every change.
    size_t const kept = vault->kept();
    ASSERT_TRUE(vault->write(*VPath::parse("c.md"), "c"));
    EXPECT_EQ(vault->kept(), kept + 1);
    {
        Inner& inner = *vault->inner();
        std::lock_guard held(inner.state_lock);
        // Removed through the vault's own function, which has to keep the lookups in step: no
        // reindex follows, yet the link must stop being found.
        inner.record_remove_id(inner.state, "ph");
    }
    EXPECT_EQ(vault->coming("PHOTO.png"), std::nullopt);
}

// The clock and the wait are both replaced, so the test decides how time passes: the clock moves
// by the length of each wait and otherwise stands still.
TEST(SyncedStatus, FlushWaitsOnlyForWhatWaits)
{
    using std::chrono::milliseconds;
    wendle_test::ScriptedVault place;
    std::mutex clock_lock;
    auto at = std::chrono::steady_clock::time_point {} + std::chrono::hours(1);
    std::vector<milliseconds> steps;
    std::function<void()> on_step;
    Tuning tuning = Pushing::manual();
    tuning.now = [&] {
        std::lock_guard held(clock_lock);
        return at;
    };
    // Called from within flush with its lock handed over, so `on_step` changes the state without
    // locking it again.
    tuning.flush_wait = [&](std::unique_lock<std::mutex>&, milliseconds step) {
        std::lock_guard held(clock_lock);
        steps.push_back(step);
        at += step;
        if (on_step)
            on_step();
    };
    auto vault = place.open(std::move(tuning));
    ASSERT_TRUE(vault);

    EXPECT_TRUE(vault->flush(milliseconds(5000)));
    EXPECT_TRUE(steps.empty()) << "nothing waits: at once";

    ASSERT_TRUE(vault->write(*VPath::parse("n.md"), "n"));
    {
        std::lock_guard held(vault->inner()->state_lock);
        // Being offline doesn't cut the wait short: the note is still unsent, so flush keeps
        // trying for as long as it was given.
        vault->inner()->state.sync_state = s::Offline { "No answer." };
    }
    auto const start = at;
    EXPECT_FALSE(vault->flush(milliseconds(1000)));
    EXPECT_EQ(at - start, milliseconds(1000)) << "not before the duration has passed";
    // A second in steps of 200 milliseconds makes five.
    EXPECT_EQ(steps, std::vector<milliseconds>(5, milliseconds(200)));
    EXPECT_FALSE(vault->flush(milliseconds(0)));

    // A huge duration: the deadline is clamped, not wrapped into the past.
    steps.clear();
    // After the third step the one record there is becomes stuck. Nothing is left to wait for
    // then, so flush must end with true long before its deadline.
    on_step = [&] {
        if (steps.size() == 3)
            vault->inner()->state.nodes.begin()->second.stuck = true;
    };
    EXPECT_TRUE(vault->flush(milliseconds::max()));
    EXPECT_EQ(steps.size(), 3u);
    EXPECT_TRUE(vault->flush(milliseconds(1000))) << "only stuck records: true";
}

// The texts are written out a second time on purpose, so a change to the wording has to be made in
// both places. The braces are filled in order: NOT_SENT with "a.md" and "No way." reads “a.md”
// wasn't sent: No way.
TEST(Notices, EveryTextWordForWord)
{
    std::vector<std::pair<std::string_view, std::string_view>> const all {
        { notice::READER_NOW, "You can only read this vault now." },
        { notice::WRITER_NOW, "You can write in this vault now." },
        { notice::CANT_HOLD, "“{}” on the server has a name this computer can't hold, so it isn't here." },
        { notice::MADE_BOTH, "“{}” was made here and on the server both. Yours is beside it as “{}”." },
        { notice::DELETED_THERE, "“{}” was deleted on the server while you were changing it. It's been kept." },
        { notice::NOT_SENT, "“{}” wasn't sent: {}" },
        { notice::CHANGED_TOO,
            "“{}” was changed by someone else too. Theirs keeps the name, and yours is beside it as “{}”." },
        { notice::CHANGED_AFTER_DELETE,
            "“{}” was changed on another computer after it was deleted here, so it's been kept." },
        { notice::STAYS_HERE,
            "“{}” stays on this computer: remote vaults keep notes, pictures, boards and drawings for now." },
        { notice::RENAMED, "“{}” is now “{}”: the server had something by that name already." },
    };
    for (auto const& [constant, text] : all)
        EXPECT_EQ(constant, text);
}

} // namespace push_tests
