// Taking in what the server holds: the mirror reconciled at opening, the
// pull loop's requests and naps, batches applied in order with their
// notices, this computer's copy kept beside the server's, a close in the
// middle of a batch, two computers following one vault, and a note whose
// bytes aren't UTF-8 text kept as they are through the service.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "scripted_vault.hpp"
#include "support/eventually.hpp"
#include "support/remote_server/service.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_remote/live.hpp"

namespace pull_tests {

using namespace wendle_remote::remote;
namespace fs = std::filesystem;
namespace proto = wendle_remote::proto;
namespace client = wendle_remote::client;
namespace s = wendle_fs::sync_state;
using wendle_fs::path::VPath;
using wendle_test::RemoteReply;
using wendle_test::RemoteRequest;

// Stands for an item the server already has and that wasn't changed here. Tests set `edited`,
// `hash` or `base` on top of it for other cases.
Local kept(std::string name, proto::Kind kind, std::optional<std::string> parent = {})
{
    Local record;
    record.name = std::move(name);
    record.kind = kind;
    record.parent = std::move(parent);
    record.on_server = true;
    return record;
}

proto::Node node(std::string id, std::string name, proto::Kind kind, std::optional<std::string> parent = {})
{
    proto::Node out;
    out.id = std::move(id);
    out.name = std::move(name);
    out.kind = kind;
    out.parent = std::move(parent);
    return out;
}

// The hash comes from the bytes, so a download is accepted only if `serve_file` was given the same
// ones. A test that wants a mismatch names one content here and serves another.
proto::Node file_node(std::string id, std::string name, std::string_view bytes, std::optional<std::string> parent = {})
{
    proto::Node out = node(std::move(id), std::move(name), proto::Kind::File, std::move(parent));
    out.hash = proto::hash(bytes);
    return out;
}

// With `whole` false the nodes are changes to what is known. With `whole` true they are everything
// the server has, so an item missing from them is taken as gone.
proto::Changes batch(
    uint64_t seq, std::vector<proto::Node> nodes, bool whole = false, proto::Role role = proto::Role::Editor)
{
    return { seq, std::move(nodes), whole, role };
}

std::string read(fs::path const& path)
{
    return wendle_fs::io::read_file(path).value_or("<missing>");
}

// Replaces the file whole. The stream is a temporary and closes at the end of its statement, so
// the bytes are there for whoever reads next.
void put(fs::path const& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Makes the bytes of a page file as an earlier run would have left them, for a vault that is
// opened afterwards.
std::string snapshot_of(std::string_view text)
{
    wendle_remote::page::Page page;
    page.set_text(text);
    return page.snapshot().value_or("");
}

// Takes `state_lock` itself, so callers let go of it first; this is why the tests keep their own
// locked parts in small blocks. An empty answer means that no item has this path.
std::optional<std::string> id_at(Inner& inner, std::string const& path)
{
    std::lock_guard held(inner.state_lock);
    auto it = inner.state.by_path.find(path);
    if (it == inner.state.by_path.end())
        return std::nullopt;
    return it->second;
}

// Returns a copy, which shows the item as it was at this moment: ask again after a `take`. An
// unknown id throws from `at` and so fails the test.
Local record(Inner& inner, std::string const& id)
{
    std::lock_guard held(inner.state_lock);
    return inner.state.nodes.at(id);
}

// Looks at the notices and leaves them waiting, where `take_notices` hands them over and empties
// the list.
std::vector<std::string> notices(Inner& inner)
{
    std::lock_guard held(inner.state_lock);
    return inner.state.notices;
}

TEST(Reconcile, RecordsWhatChangedWhileClosed)
{
    wendle_test::ScriptedVault place;
    std::string const old_picture = "old picture bytes";
    Saved saved;
    saved.seq = 4;
    saved.nodes["f1"] = kept("Notes", proto::Kind::Folder);
    saved.nodes["p1"] = kept("edited.md", proto::Kind::Page, "f1");
    saved.nodes["p2"] = kept("same.md", proto::Kind::Page, "f1");
    saved.nodes["p3"] = kept("gone.md", proto::Kind::Page);
    saved.nodes["p4"] = kept("lost.md", proto::Kind::Page);
    saved.nodes["x1"] = kept("pic.png", proto::Kind::File);
    // Equal `hash` and `base` say that the picture last seen here is the one the server has. The
    // mirror gets other bytes below, and that difference is what opening has to find.
    saved.nodes["x1"].hash = proto::hash(old_picture);
    saved.nodes["x1"].base = saved.nodes["x1"].hash;
    // The saved state and the page files must be in place before `open`, since it compares them
    // with the mirror while opening.
    put(place.sync / "state.json", saved.write());
    put(place.sync / "pages" / "p1.vexa", snapshot_of("written before"));
    put(place.sync / "pages" / "p2.vexa", snapshot_of("left alone"));
    put(place.sync / "pages" / "p3.vexa", snapshot_of("deleted offline"));
    // p4's page file is lost, as after a kill between the mirror write and it.
    place.serve_page("p4", "the server's text");

    // Only p1's text differs from its page file and p2's is the same. p3 gets no mirror file at
    // all, which stands for a note deleted while the vault was closed.
    put(place.mirror / "Notes" / "edited.md", "written offline");
    put(place.mirror / "Notes" / "same.md", "left alone");
    put(place.mirror / "lost.md", "the server's text, and more");
    put(place.mirror / "pic.png", "new picture bytes");
    put(place.mirror / "Ideas" / "idea.md", "a new idea");
    put(place.mirror / ".wendle" / "workspace.json", "{}");
    put(place.mirror / ".hidden" / "a.md", "hidden");
    put(place.mirror / "Notes" / ".secret.md", "secret");
    put(place.mirror / "report.pdf", "%PDF");
    // The link points to a note that is kept, so the check below shows that the link itself is
    // passed over, not that its content was unfit.
    fs::create_symlink(place.mirror / "Notes" / "same.md", place.mirror / "link.md");

    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    // A page counts as edited when the mirror's text differs from its page file, so p1 does and p2
    // doesn't.
    EXPECT_TRUE(record(inner, "p1").edited);
    EXPECT_FALSE(record(inner, "p2").edited);
    EXPECT_FALSE(record(inner, "p3").edited) << "a note deleted offline keeps its record";
    EXPECT_FALSE(record(inner, "p3").gone);
    Local const picture = record(inner, "x1");
    EXPECT_TRUE(picture.edited);
    EXPECT_EQ(picture.hash, proto::hash("new picture bytes"));
    // The changed bytes are also copied to `outgoing` under their hash, so what waits to be sent
    // no longer depends on the mirror file.
    EXPECT_TRUE(fs::exists(place.sync / "outgoing" / *picture.hash));

    // Nothing was saved about the folder or the note in it. Opening makes a record for both and
    // ties the note to the folder by the new folder's id.
    auto ideas = id_at(inner, "Ideas");
    auto idea = id_at(inner, "Ideas/idea.md");
    ASSERT_TRUE(ideas && idea);
    EXPECT_EQ(record(inner, *ideas).kind, proto::Kind::Folder);
    EXPECT_EQ(record(inner, *idea).kind, proto::Kind::Page);
    EXPECT_EQ(record(inner, *idea).parent, ideas);
    EXPECT_FALSE(record(inner, *idea).on_server);
    for (char const* skipped :
        { ".wendle", ".wendle/workspace.json", ".hidden/a.md", "Notes/.secret.md", "report.pdf", "link.md" })
        EXPECT_EQ(id_at(inner, skipped), std::nullopt) << skipped;
    {
        // Six records were saved and two made for `Ideas` and `idea.md`, which gives 8. A larger
        // number would mean that one of the skipped files got a record after all.
        std::lock_guard held(inner.state_lock);
        EXPECT_EQ(inner.state.nodes.size(), 8u);
    }

    // The page whose file was lost waits for the server's before its text
    // counts; then only what differs is this computer's edit.
    EXPECT_FALSE(record(inner, "p4").edited);
    // Until now there was nothing to compare the mirror with. The fetch brings the server's text,
    // and only then can `, and more` be told as what was added here.
    inner.fetch_page("p4");
    EXPECT_TRUE(record(inner, "p4").edited);
    EXPECT_EQ(read(place.mirror / "lost.md"), "the server's text, and more");
    std::string edits;
    {
        // `since` gives what the server's version lacks. Had the mirror's text been taken in as a
        // page of its own before the fetch, these edits would carry the shared part too, and the
        // server would hold it twice.
        std::lock_guard held(inner.state_lock);
        EXPECT_FALSE(inner.state.aside.contains("p4"));
        edits = inner.loaded(inner.state, "p4").since(place.page_version("p4"));
    }
    // Sent on, the service holds the text once.
    EXPECT_EQ(place.page_text_with("p4", edits), "the server's text, and more");
}

// What a writer does to a note: edits made on its text, one change each.
using Step = std::function<std::vector<wendle_remote::page::Edit>(std::string const&)>;

/// The app's stamp and property panel: a property's line replaced whole,
/// from its key to its end.
Step value_of(std::string key, std::string value)
{
    // Finds the key at the start of a line, so the key must be in the text and below its first
    // line. In the base note below, `status: draft` starts at 34 and is 13 long, so setting it to
    // `ready` gives the edit 34, 13, `status: ready`. The newline is left alone.
    return [key = std::move(key), value = std::move(value)](std::string const& text) {
        size_t const at = text.find("\n" + key + ":") + 1;
        size_t const end = text.find('\n', at);
        return std::vector<wendle_remote::page::Edit> { { at, end - at, key + ": " + value } };
    };
}

Step typed_at(std::string_view after, std::string words)
{
    // The step runs later than this call, so `after` is copied out of its view. The edit removes
    // nothing and inserts behind the first match: in the base note `Body` starts at 52, so words
    // typed after it go in at 56.
    return [after = std::string(after), words = std::move(words)](std::string const& text) {
        return std::vector<wendle_remote::page::Edit> { { text.find(after) + after.size(), 0, words } };
    };
}

// Both writers start from the same note and don't see each other's steps. Each step gets the text
// its own writer's previous step left, so its positions fit.
struct Interleaving {
    std::string name;
    /// This computer's, made offline (kept in its page file and mirror).
    std::vector<Step> ours;
    /// Another writer's, on the server meanwhile.
    std::vector<Step> theirs;
    /// Every text the note may end as: one writer's whole value per
    /// property, never the two merged character by character.
    std::vector<std::string> either;
};

std::vector<Interleaving> interleavings()
{
    // Only the seconds of the stamp, the status and the body vary between the allowed endings, so
    // any other damage to the note makes it match none of them.
    auto note = [](std::string_view updated, std::string_view status, std::string_view body) {
        return fmt::format("---\nupdated: 2026-12-31T21:35:{}Z\nstatus: {}\n---\n{}", updated, status, body);
    };
    // Two endings are allowed where both writers set the same property, since either may win. What
    // only one of them touched has to survive in both endings: in the last case the stamp is 49
    // whichever word the status gets. Where nothing is contested, as with one property each, there
    // is a single ending.
    return {
        { "both stamp once", { value_of("updated", "2026-12-31T21:35:48Z") },
            { value_of("updated", "2026-12-31T21:35:49Z") },
            { note("48", "draft", "Body\n"), note("49", "draft", "Body\n") } },
        { "saved twice here, once there",
            { value_of("updated", "2026-12-31T21:35:45Z"), value_of("updated", "2026-12-31T21:35:48Z") },
            { value_of("updated", "2026-12-31T21:35:49Z") },
            { note("48", "draft", "Body\n"), note("49", "draft", "Body\n") } },
        { "typing on both sides, then the stamps",
            { typed_at("Body\n", "Here.\n"), value_of("updated", "2026-12-31T21:35:48Z") },
            { typed_at("Body", " there"), value_of("updated", "2026-12-31T21:35:49Z") },
            { note("48", "draft", "Body there\nHere.\n"), note("49", "draft", "Body there\nHere.\n") } },
        { "another property here", { value_of("status", "ready"), value_of("updated", "2026-12-31T21:35:48Z") },
            { value_of("updated", "2026-12-31T21:35:49Z") },
            { note("48", "ready", "Body\n"), note("49", "ready", "Body\n") } },
        { "one property each", { value_of("status", "ready") }, { value_of("updated", "2026-12-31T21:35:49Z") },
            { note("49", "ready", "Body\n") } },
        { "one value set to two words", { value_of("status", "ready") },
            { value_of("status", "blocked"), value_of("updated", "2026-12-31T21:35:49Z") },
            { note("49", "ready", "Body\n"), note("49", "blocked", "Body\n") } },
    };
}

// A note both writers changed while this computer was offline; it opens
// again and takes the server's page: each single-value property ends as one
// writer's whole value, here and, once the removals made here are sent, on
// the server, never two values glued into one line.
TEST(Reconcile, AValueWrittenHereAndThereEndsAsOneWritersWhole)
{
    std::string const base = "---\nupdated: 2026-12-31T21:35:40Z\nstatus: draft\n---\nBody\n";
    for (Interleaving const& c : interleavings()) {
        SCOPED_TRACE(c.name);
        wendle_test::ScriptedVault place;
        wendle_remote::page::Page ours;
        ours.set_text(base);
        // The server gets this page's own snapshot, not just its text, so both sides share one
        // history up to here. Two pages made separately from the same text would have nothing in
        // common to merge on.
        place.serve_page_bytes("p1", ours.snapshot().value());
        for (Step const& step : c.ours)
            ASSERT_TRUE(ours.edit(step(ours.text())));
        // The server's text is read anew for each step, because the step before may have shifted
        // the positions.
        for (Step const& step : c.theirs) {
            std::string const now = place.page_text("p1");
            place.edit_page("p1", step(now));
        }
        Saved saved;
        saved.seq = 4;
        saved.nodes["p1"] = kept("plan.md", proto::Kind::Page);
        // The flag says that the page file holds edits not yet sent. The mirror is given the same
        // text as that file, so opening finds nothing further to take in and the merge in
        // `fetch_page` is what gets tested.
        saved.nodes["p1"].edited = true;
        put(place.sync / "state.json", saved.write());
        put(place.sync / "pages" / "p1.vexa", ours.snapshot().value());
        put(place.mirror / "plan.md", ours.text());

        auto vault = place.open();
        ASSERT_TRUE(vault);
        Inner& inner = *vault->inner();
        inner.fetch_page("p1");
        std::string here;
        std::string edits;
        {
            // The text and the edits are taken under one hold of the lock, so they belong to the
            // same state of the page.
            std::lock_guard held(inner.state_lock);
            here = inner.loaded(inner.state, "p1").text();
            edits = inner.loaded(inner.state, "p1").since(place.page_version("p1"));
        }
        // Which writer wins isn't fixed, only that the result is one of the whole texts. The
        // mirror must then show the same text as the page, and so must the server once it has the
        // edits.
        EXPECT_TRUE(std::ranges::find(c.either, here) != c.either.end()) << here;
        EXPECT_EQ(read(place.mirror / "plan.md"), here);
        EXPECT_EQ(place.page_text_with("p1", edits), here) << "the server ends with the same text";
    }
}

// The pull thread against a scripted feed, its naps recorded instead of
// slept; past `limit` naps it waits until the test lets it go.
struct Feed {
    wendle_test::ScriptedVault place;
    // Guards `naps`, `replies`, `limit` and `released`, which the vault's threads and the test
    // both use.
    std::mutex lock;
    std::condition_variable moved;
    std::vector<std::chrono::seconds> naps;
    // Given out from the front, one for each request for changes. Once they run out, such a
    // request gets a 500, so the loop backs off and ends in a nap instead of spinning.
    std::vector<RemoteReply> replies;
    // The nap that brings the count up to `limit` is the one that is held. With 8, the first seven
    // return at once and the eighth waits.
    size_t limit = 100;
    bool released = false;
    std::unique_ptr<RemoteFs> vault;

    void start(Saved saved = {}, Tuning tuning = {})
    {
        put(place.sync / "state.json", saved.write());
        // Set before the vault opens, because the pull thread may ask as soon as it runs.
        place.hook([this](RemoteRequest const& request) -> std::optional<RemoteReply> {
            // Only requests for changes are scripted. An empty answer here leaves pages and files
            // to what the test has served.
            if (request.target.find("/changes?") == std::string::npos)
                return std::nullopt;
            std::lock_guard held(lock);
            if (replies.empty())
                return RemoteReply { 500, R"({"error":"No more."})" };
            RemoteReply reply = replies.front();
            replies.erase(replies.begin());
            return reply;
        });
        // A nap's time passes only as the test lets it; what ends it early
        // does so at once.
        tuning.pull_nap = [this](std::chrono::steady_clock::duration length, std::function<bool()> const& over) {
            std::unique_lock held(lock);
            // Noted before the wait, so `napped` sees a nap when it begins, not when it is over.
            naps.push_back(std::chrono::duration_cast<std::chrono::seconds>(length));
            moved.notify_all();
            // The condition is looked at again only when `moved` is notified. A test that changes
            // `limit`, or something `over` depends on, has to notify afterwards or the thread
            // sleeps on.
            moved.wait(held, [&] { return released || naps.size() < limit || over(); });
        };
        vault = place.open(std::move(tuning));
        ASSERT_TRUE(vault);
    }
    // Waiting for as many naps as `limit` leaves the pull thread held in the last one, so the
    // requests made so far can be counted without a race.
    bool napped(size_t n)
    {
        return wendle_test::eventually([&] {
            std::lock_guard held(lock);
            return naps.size() >= n;
        });
    }
    std::vector<std::string> asked()
    {
        // Keeps just the query of each request for changes: `/changes?` is 9 characters long, so
        // what remains reads like `since=2&wait=0`.
        std::vector<std::string> out;
        for (RemoteRequest const& request : place.server().requests())
            if (auto at = request.target.find("/changes?"); at != std::string::npos)
                out.push_back(request.target.substr(at + 9));
        return out;
    }
    // The vault's threads are detached and outlive it: the feed stays until
    // they have ended, or a last nap or request would reach freed members.
    ~Feed()
    {
        // A weak pointer watches the vault's inner part without keeping it alive. It is empty from
        // the start if the vault never opened, and then the wait below ends at once.
        std::weak_ptr<Inner> const threads = vault ? vault->inner() : nullptr;
        // The vault is closed first and the naps released after it, so a thread woken from its nap
        // already finds the vault closed. With `released` set, any later nap returns at once.
        vault.reset();
        {
            std::lock_guard held(lock);
            released = true;
        }
        moved.notify_all();
        EXPECT_TRUE(wendle_test::eventually([&] { return threads.expired(); })) << "the vault's threads end";
    }
};

// A failure without a code, which the loop answers by trying again. The refusals further down
// carry a code and stop it.
RemoteReply broken()
{
    return { 500, R"({"error":"Broken."})" };
}

TEST(PullLoop, FirstAskWithoutWaitingThenLongPollsAndBacksOff)
{
    Feed feed;
    // Seven failures, then one answer. After it the queue is empty, so the next request fails
    // again and brings on the eighth nap, where the thread is held.
    feed.replies = { broken(), broken(), broken(), broken(), broken(), broken(), broken(),
        { 200, R"({"seq":3,"nodes":[],"whole":false,"role":"editor"})" } };
    feed.limit = 8;
    Saved saved;
    saved.seq = 2;
    feed.start(saved);
    ASSERT_TRUE(feed.napped(8));
    using std::chrono::seconds;
    // The nap doubles from 2 to 32 seconds and then stops at 60 instead of reaching 64. The last
    // one is back at 2, because the answer in between ended the back-off.
    std::vector<seconds> const expected { seconds(2), seconds(4), seconds(8), seconds(16), seconds(32), seconds(60),
        seconds(60), seconds(2) };
    {
        std::lock_guard held(feed.lock);
        EXPECT_EQ(feed.naps, expected);
    }
    std::vector<std::string> const asked = feed.asked();
    ASSERT_EQ(asked.size(), 9u);
    // Until the first answer each request asks the server not to wait, and a failure leaves
    // `since` where it was.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(asked[i], "since=2&wait=0") << i;
    // The answer's `seq` of 3 is the new starting point, and only from here on is the server asked
    // to hold the request open.
    EXPECT_EQ(asked[8], "since=3&wait=25");
    EXPECT_TRUE(feed.vault->inner()->caught_up);
}

// Takes whatever is sent and has nothing to read.
class QuietSocket final : public wendle_remote::live::Socket {
public:
    std::optional<std::string> send_text(std::string_view) override { return std::nullopt; }
    std::optional<std::string> send_binary(std::string_view) override { return std::nullopt; }
    std::optional<std::string> ping() override { return std::nullopt; }
    wendle_remote::live::Incoming read() override { return {}; }
};

// Cut off, the pull thread backs off; the live socket opening again (the
// server answers) ends the nap at once, so the vault's changes and its
// state come then, while a server that keeps failing is still asked no
// sooner than the back-off says.
TEST(PullLoop, TheLiveSocketOpeningEndsTheBackOffNotTheBackOffItself)
{
    Feed feed;
    // The first answer gets the loop past its opening request. The two failures give the naps of 2
    // and 4 seconds, and the last answer is there to show that the back-off starts over.
    feed.replies = { { 200, R"({"seq":1,"nodes":[],"whole":false,"role":"editor"})" }, broken(), broken(),
        { 200, R"({"seq":2,"nodes":[],"whole":false,"role":"editor"})" } };
    feed.limit = 1;
    Tuning tuning;
    // The vault's own pushing and live rounds are turned off, so the test makes the round by
    // calling `live_round` and decides when the socket opens.
    tuning.push = false;
    tuning.live = false;
    tuning.live_connect = []() -> std::variant<std::unique_ptr<wendle_remote::live::Socket>, std::string> {
        return std::make_unique<QuietSocket>();
    };
    feed.start({}, std::move(tuning));
    ASSERT_TRUE(feed.napped(1));
    Inner& inner = *feed.vault->inner();
    EXPECT_TRUE(std::holds_alternative<s::Offline>(feed.vault->state()));
    {
        std::lock_guard held(inner.state_lock);
        // Stands for a note open in an editor, and has to be there before the round below, which
        // is expected to open the socket.
        inner.state.opened["plan.md"] = 1;
    }
    LiveLoop loop;
    ASSERT_TRUE(inner.live_round(loop));
    ASSERT_TRUE(loop.socket) << "the live socket opens";
    // The scripted nap notices the opened socket only when it is woken. `limit` is still 1, so the
    // count of naps can't be what lets it go.
    feed.moved.notify_all();
    // No nap's time has passed: the one cut short is the only reason the
    // thread asked again.
    ASSERT_TRUE(feed.napped(2));
    using std::chrono::seconds;
    {
        std::lock_guard held(feed.lock);
        // The nap was cut short but its length still counted: the next one is 4 seconds, not 2
        // again.
        EXPECT_EQ(feed.naps, (std::vector<seconds> { seconds(2), seconds(4) })) << "the back-off goes on doubling";
    }
    EXPECT_EQ(feed.asked().size(), 3u);
    // The socket stays open but opens no more: this nap lasts its time.
    {
        std::lock_guard held(feed.lock);
        // Two naps are now fewer than the limit, so the held one ends as if its time had passed,
        // and the third is held in its place.
        feed.limit = 3;
    }
    feed.moved.notify_all();
    ASSERT_TRUE(feed.napped(3));
    // The fourth request got the last scripted answer. The fifth found the queue empty and failed,
    // which led to the nap being looked at here.
    EXPECT_EQ(feed.asked().size(), 5u);
    {
        std::lock_guard held(feed.lock);
        EXPECT_EQ(feed.naps.back(), seconds(2)) << "an answer ends the back-off";
    }
}

TEST(PullLoop, RefusalsStopSyncing)
{
    // `variant` is the position of the expected alternative in `SyncState`, so reordering those
    // alternatives changes the numbers in these rows.
    struct Row {
        uint16_t status;
        char const* code;
        size_t variant;
    };
    for (Row const row : { Row { 403, "unshared", 5 }, Row { 404, "vault", 6 }, Row { 410, "deleted", 6 },
             Row { 401, "signed-out", 4 } }) {
        SCOPED_TRACE(row.status);
        Feed feed;
        // The doubled braces are how `fmt` writes a single one. The result is an ordinary JSON
        // object with the row's code in it.
        feed.replies = { { row.status, fmt::format(R"({{"error":"No.","code":"{}"}})", row.code) } };
        feed.limit = 3;
        feed.start();
        ASSERT_TRUE(feed.napped(3));
        {
            std::lock_guard held(feed.lock);
            // A halted loop naps 60 seconds from the first time on, without the doubling. The
            // count below shows that it also doesn't ask after waking.
            EXPECT_EQ(feed.naps, std::vector<std::chrono::seconds>(3, std::chrono::seconds(60)));
        }
        EXPECT_EQ(feed.asked().size(), 1u) << "nothing is asked while halted";
        EXPECT_EQ(feed.vault->state().index(), row.variant);
    }
}

TEST(PullLoop, TheFirstPassFetchesWhatTheMirrorLacks)
{
    Feed feed;
    std::string const picture = "picture bytes";
    Saved saved;
    // The records differ in what is already here. p1 and x1 have no mirror file and must be
    // fetched, while p2 has both its mirror file and its page file.
    saved.nodes["p1"] = kept("a.md", proto::Kind::Page);
    saved.nodes["x1"] = kept("b.png", proto::Kind::File);
    saved.nodes["x1"].hash = saved.nodes["x1"].base = proto::hash(picture);
    saved.nodes["x2"] = kept("c.png", proto::Kind::File);
    // The file is missing from the mirror but marked as changed here, so the server's bytes must
    // not be put in its place.
    saved.nodes["x2"].edited = true;
    saved.nodes["x2"].base = proto::hash("other");
    saved.nodes["p2"] = kept("d.md", proto::Kind::Page);
    put(feed.place.mirror / "d.md", "here already");
    put(feed.place.sync / "pages" / "p2.vexa", snapshot_of("here already"));
    feed.place.serve_page("p1", "fetched text");
    // What shouldn't be fetched is served all the same. Otherwise its absence could come from a
    // server without it rather than from a vault that didn't ask.
    feed.place.serve_page("p2", "here already");
    feed.place.serve_file(proto::hash(picture), picture);
    feed.place.serve_file(proto::hash("other"), "other");
    feed.replies = { { 200, R"({"seq":1,"nodes":[],"whole":false,"role":"editor"})" } };
    feed.limit = 1;
    feed.start(saved);
    // The second request for changes finds no reply and fails, so the first nap comes after the
    // first pass is complete.
    ASSERT_TRUE(feed.napped(1));
    EXPECT_TRUE(feed.vault->inner()->caught_up);
    EXPECT_EQ(read(feed.place.mirror / "a.md"), "fetched text");
    EXPECT_EQ(read(feed.place.mirror / "b.png"), picture);
    EXPECT_FALSE(fs::exists(feed.place.mirror / "c.png"));
    EXPECT_EQ(feed.place.asked("pages/p2"), 0u);
    EXPECT_EQ(feed.vault->taken_in(), 1u) << "the empty batch counts nothing, the refill once";
}

TEST(Take, OrderSeqAndWholeListings)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    int calls = 0;
    vault->on_change([&] { ++calls; });
    std::string const bytes = "deep picture";
    // Contents are served before the batch, since `take` downloads them before it returns.
    place.serve_file(proto::hash(bytes), bytes);
    place.serve_page("top", "top text");
    // A file before its folder, that folder before its own; and a cycle.
    ASSERT_TRUE(inner.take(batch(5,
        { file_node("x", "x.png", bytes, "g"), node("g", "G", proto::Kind::Folder, "f"),
            node("f", "F", proto::Kind::Folder), node("c1", "C1", proto::Kind::Folder, "c2"),
            node("c2", "C2", proto::Kind::Folder, "c1"), node("top", "top.md", proto::Kind::Page, "f") })));
    EXPECT_EQ(read(place.mirror / "F" / "G" / "x.png"), bytes);
    EXPECT_EQ(read(place.mirror / "F" / "top.md"), "top text");
    // Neither folder of the cycle can be placed before the other. The batch still comes to its
    // end, and the record keeps the parent the server gave.
    EXPECT_EQ(record(inner, "c1").parent, "c2");
    EXPECT_EQ(record(inner, "x").hash, proto::hash(bytes));
    // Six nodes came in one batch and count once: the number follows batches that changed
    // something, not items.
    EXPECT_EQ(vault->taken_in(), 1u);
    EXPECT_EQ(vault->state(), wendle_fs::SyncState { s::UpToDate {} });
    EXPECT_GE(calls, 1);

    // A node whose folder isn't known yet is recorded with no path; the
    // folder brings it a path when it comes.
    ASSERT_TRUE(inner.take(batch(6, { file_node("o", "o.png", bytes, "late") })));
    // The item is known to the server and kept in the records although it has no path here, so the
    // folder's arrival is enough to place it without the server sending it again.
    EXPECT_TRUE(record(inner, "o").on_server);
    EXPECT_EQ(id_at(inner, "Late/o.png"), std::nullopt);
    ASSERT_TRUE(inner.take(batch(7, { node("late", "Late", proto::Kind::Folder) })));
    EXPECT_EQ(id_at(inner, "Late/o.png"), "o");
    EXPECT_TRUE(fs::is_directory(place.mirror / "Late"));
    EXPECT_EQ(vault->taken_in(), 3u);

    // An empty batch moves `seq` only.
    calls = 0;
    // The number goes from 7 to 9: it only has to move on, and may skip values.
    ASSERT_TRUE(inner.take(batch(9, {})));
    {
        std::lock_guard held(inner.state_lock);
        EXPECT_EQ(inner.state.seq, 9u);
    }
    EXPECT_EQ(vault->taken_in(), 3u);
    EXPECT_EQ(calls, 0);

    // An empty whole listing: what is on the server and unchanged here goes,
    // mirror and all; what was changed here stays.
    ASSERT_TRUE(vault->write(*VPath::parse("mine.md"), "mine"));
    ASSERT_TRUE(inner.take(batch(10, {}, true)));
    EXPECT_FALSE(fs::exists(place.mirror / "F"));
    EXPECT_EQ(read(place.mirror / "mine.md"), "mine");
    EXPECT_EQ(id_at(inner, "F/G/x.png"), std::nullopt);
    EXPECT_TRUE(id_at(inner, "mine.md"));
    EXPECT_EQ(vault->taken_in(), 4u);
    // The callback refers to `calls`, which is destroyed before the vault because it was declared
    // after it. Taking the callback away keeps a late call from reaching it.
    vault->on_change(nullptr);
}

TEST(Take, RoleNoticesAndNamesThisComputerCantHold)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    struct Row {
        proto::Role role;
        std::vector<std::string> said;
    };
    // The rows run against one vault, so each depends on the role left by the one before. A notice
    // follows a change of role, not of what it allows: Reader to Commenter says again that the
    // vault can only be read, Editor to Admin that it can be written, and the repeated Commenter
    // says nothing.
    uint64_t seq = 1;
    for (Row const& row :
        { Row { proto::Role::Reader, {} }, Row { proto::Role::Commenter, { "You can only read this vault now." } },
            Row { proto::Role::Commenter, {} }, Row { proto::Role::Editor, { "You can write in this vault now." } },
            Row { proto::Role::Admin, { "You can write in this vault now." } } }) {
        ASSERT_TRUE(inner.take(batch(seq++, {}, false, row.role)));
        EXPECT_EQ(vault->take_notices(), row.said) << proto::name_of(row.role);
    }

    std::string const git = "“.git” on the server has a name this computer can't hold, so it isn't here.";
    std::string const colon = "“a:b” on the server has a name this computer can't hold, so it isn't here.";
    // Each call builds the same two nodes under a new `seq`, as a server would that keeps listing
    // them.
    auto odd = [&] {
        return batch(seq++, { node("g", ".git", proto::Kind::Folder), node("c", "a:b", proto::Kind::Page) }, false,
            proto::Role::Admin);
    };
    ASSERT_TRUE(inner.take(odd()));
    ASSERT_TRUE(inner.take(odd()));
    // Equality with exactly two entries shows that the second batch added nothing while the first
    // one's notices still waited.
    EXPECT_EQ(notices(inner), (std::vector<std::string> { git, colon })) << "not repeated while it waits";
    EXPECT_EQ(vault->take_notices().size(), 2u);
    ASSERT_TRUE(inner.take(odd()));
    EXPECT_EQ(notices(inner), (std::vector<std::string> { git, colon })) << "said again once taken";
    EXPECT_FALSE(fs::exists(place.mirror / ".git"));
    EXPECT_FALSE(fs::exists(place.mirror / "a:b"));
    std::lock_guard held(inner.state_lock);
    // Such nodes aren't recorded at all, not even without a path, so nothing later can try to
    // place them.
    EXPECT_FALSE(inner.state.nodes.contains("g"));
    EXPECT_FALSE(inner.state.nodes.contains("c"));
}

TEST(Take, ChangedHereAndThere)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    std::string const first = "first";
    place.serve_file(proto::hash(first), first);
    // Both files are taken in unchanged first. The writes that follow are then changes to
    // something the server has, not new files.
    ASSERT_TRUE(inner.take(batch(1, { file_node("x", "x.png", first), file_node("y", "y.png", first) })));
    ASSERT_TRUE(vault->write(*VPath::parse("x.png"), "changed here"));
    ASSERT_TRUE(vault->write(*VPath::parse("y.png"), "changed here too"));

    // Deleted there while changed here: kept, to be sent as new.
    proto::Node deleted = file_node("x", "x.png", first);
    deleted.deleted = true;
    // Changed there while changed here: not downloaded.
    std::string const theirs = "theirs";
    place.serve_file(proto::hash(theirs), theirs);
    ASSERT_TRUE(inner.take(batch(2, { deleted, file_node("y", "y.png", theirs) })));
    EXPECT_EQ(read(place.mirror / "x.png"), "changed here");
    auto const kept = id_at(inner, "x.png");
    ASSERT_TRUE(kept);
    // The content goes on under a new id with no `base`, so it will be sent as something the
    // server has never had. The old id stays with the deletion.
    EXPECT_NE(*kept, "x") << "a new node, never the deleted one again";
    EXPECT_FALSE(record(inner, *kept).on_server);
    EXPECT_TRUE(record(inner, *kept).edited);
    EXPECT_EQ(record(inner, *kept).base, std::nullopt);
    EXPECT_EQ(vault->take_notices(),
        (std::vector<std::string> { "“x.png” was deleted on the server while you were changing it. It's been kept." }));
    EXPECT_EQ(read(place.mirror / "y.png"), "changed here too");
    // The server's newer hash is only noted beside the record. The mirror keeps this computer's
    // bytes, and the other content isn't even asked for.
    EXPECT_EQ(record(inner, "y").theirs, proto::hash(theirs));
    EXPECT_EQ(place.asked("files/" + proto::hash(theirs)), 0u);

    // Bytes that aren't what the hash says leave the mirror as it was.
    proto::Node lying = file_node("z", "z.png", "promised");
    // The node promises the hash of one content while the server hands out another. The download
    // is checked against the hash before it reaches the mirror.
    place.serve_file(proto::hash("promised"), "something else");
    ASSERT_TRUE(inner.take(batch(3, { lying })));
    EXPECT_FALSE(fs::exists(place.mirror / "z.png"));
    // The server's version is recorded even though its bytes were turned down, so the item is
    // known here and only its file is missing.
    EXPECT_EQ(record(inner, "z").base, proto::hash("promised"));
}

TEST(Take, MovesFromTheServer)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    place.serve_file(proto::hash("a"), "a");
    place.serve_file(proto::hash("b"), "b");
    place.serve_page("n", "inside");
    ASSERT_TRUE(inner.take(batch(1,
        { node("d", "Docs", proto::Kind::Folder), node("n", "note.md", proto::Kind::Page, "d"),
            file_node("a", "a.png", "a"), file_node("b", "b.png", "b") })));
    // One item now has changed bytes and another a new place, neither of them sent. The batch
    // below moves both on the server as well, which sets the two cases against each other.
    ASSERT_TRUE(vault->write(*VPath::parse("a.png"), "changed here"));
    ASSERT_TRUE(vault->rename(*VPath::parse("b.png"), *VPath::parse("Docs/b.png")));
    (void)vault->take_moves();
    {
        // The note is open in an editor.
        std::lock_guard held(inner.state_lock);
        inner.state.opened["Docs/note.md"] = 1;
    }
    // Taking the moves empties the list, so each call shows only what came since the last one.
    auto moves = [&] {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto const& [from, to] : vault->take_moves())
            out.emplace_back(from.text(), to.text());
        return out;
    };
    using Moves = std::vector<std::pair<std::string, std::string>>;

    // A folder moved there carries what it holds; a file changed here moves
    // with its change; a move made here wins over one made there.
    proto::Node docs = node("d", "Papers", proto::Kind::Folder);
    // This file goes into the folder renamed in the same batch, so its path has to be worked out
    // with the folder's new name: `Papers/moved.png`, not `Docs/moved.png`.
    proto::Node a = file_node("a", "moved.png", "a", "d");
    proto::Node b = file_node("b", "elsewhere.png", "b");
    ASSERT_TRUE(inner.take(batch(2, { docs, a, b })));
    // The app hears of each move to move its tabs along, and a note open
    // live is open under its new path at once.
    EXPECT_EQ(moves(), (Moves { { "Docs", "Papers" }, { "a.png", "Papers/moved.png" } }));
    // The open note moved only because its folder did. The count of open editors has to follow to
    // the new path, and the old path must no longer answer.
    EXPECT_TRUE(vault->live_sync(*VPath::parse("Papers/note.md"), std::nullopt));
    EXPECT_FALSE(vault->live_sync(*VPath::parse("Docs/note.md"), std::nullopt));
    vault->live_close(*VPath::parse("Papers/note.md"));
    EXPECT_EQ(read(place.mirror / "Papers" / "note.md"), "inside");
    EXPECT_EQ(id_at(inner, "Papers/note.md"), "n");
    EXPECT_FALSE(fs::exists(place.mirror / "Docs"));
    EXPECT_EQ(read(place.mirror / "Papers" / "moved.png"), "changed here");
    EXPECT_TRUE(record(inner, "a").edited);
    // b was put into the folder here, so it goes along with the folder's new name and the server's
    // `elsewhere.png` isn't used.
    EXPECT_EQ(read(place.mirror / "Papers" / "b.png"), "b");
    EXPECT_EQ(id_at(inner, "Papers/b.png"), "b");
    EXPECT_FALSE(fs::exists(place.mirror / "elsewhere.png"));

    // Moved onto something made here and not yet sent: that moves aside.
    ASSERT_TRUE(vault->write(*VPath::parse("Papers/mine.md"), "mine"));
    // The server's note is renamed to a name that a local note already holds. The names can't be
    // shared, and the one that isn't on the server yet gives way.
    ASSERT_TRUE(inner.take(batch(3, { node("n", "mine.md", proto::Kind::Page, "d") })));
    EXPECT_EQ(read(place.mirror / "Papers" / "mine.md"), "inside");
    EXPECT_EQ(read(place.mirror / "Papers" / "mine (this computer).md"), "mine");
    EXPECT_EQ(id_at(inner, "Papers/mine.md"), "n");
    // The local note's move comes first. In the other order a tab on the local note and one on the
    // server's would both be at `Papers/mine.md`, and the next move would carry both aside.
    EXPECT_EQ(moves(),
        (Moves { { "Papers/mine.md", "Papers/mine (this computer).md" }, { "Papers/note.md", "Papers/mine.md" } }));
    EXPECT_EQ(vault->take_notices(),
        (std::vector<std::string> { "“Papers/mine.md” was made here and on the server both. Yours is beside it as "
                                    "“mine (this computer).md”." }));

    // A folder deleted there: what it holds that wasn't sent from here
    // stays in it, made anew; the rest leaves with it.
    docs.deleted = true;
    // Only the folder itself is listed as deleted; what becomes of the items in it has to follow
    // from that.
    ASSERT_TRUE(inner.take(batch(4, { docs })));
    EXPECT_EQ(read(place.mirror / "Papers" / "moved.png"), "changed here");
    EXPECT_EQ(read(place.mirror / "Papers" / "mine (this computer).md"), "mine");
    EXPECT_FALSE(fs::exists(place.mirror / "Papers" / "mine.md"));
    // b had been moved here but its bytes weren't changed, so there is nothing in it to save and
    // it leaves with the folder.
    EXPECT_FALSE(fs::exists(place.mirror / "Papers" / "b.png"));
    auto const papers = id_at(inner, "Papers");
    ASSERT_TRUE(papers);
    // The items that stay need a folder to be in, so it is made again under a new id, and their
    // records point to that one.
    EXPECT_NE(*papers, "d");
    EXPECT_FALSE(record(inner, *papers).on_server);
    auto const moved = id_at(inner, "Papers/moved.png");
    ASSERT_TRUE(moved);
    EXPECT_NE(*moved, "a");
    EXPECT_EQ(record(inner, *moved).parent, papers);
    std::lock_guard held(inner.state_lock);
    // The three paths are the new `Papers`, the picture changed here and the note that had been
    // set aside.
    EXPECT_EQ(inner.state.by_path.size(), 3u);
    EXPECT_FALSE(inner.state.nodes.contains("d"));
    EXPECT_FALSE(inner.state.nodes.contains("n"));
    EXPECT_FALSE(inner.state.nodes.contains("b"));
}

// Items trading names in one batch, and a chain of renames: each ends under
// its new name with its own bytes, none set aside as if made here, and the
// moves the app hears of, taken in turn, take each where it went.
TEST(Take, ItemsTradingPlacesInOneBatch)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    for (char const* bytes : { "one", "two", "three" })
        place.serve_file(proto::hash(bytes), bytes);
    ASSERT_TRUE(inner.take(batch(1,
        { node("d", "Docs", proto::Kind::Folder), file_node("a", "a.png", "one"), file_node("b", "b.png", "two"),
            file_node("c", "c.png", "three", "d") })));
    (void)vault->take_moves();
    (void)vault->take_notices();
    // Where each of `items` is after the moves the app hears of now.
    auto followed = [&](std::map<std::string, std::string> items) {
        // Each move is applied to the result of the ones before. Reporting a trade as a to b and
        // then b to a would bring the first item back to where it began, so the list has to be one
        // that works when followed in order.
        for (auto const& [from, to] : vault->take_moves())
            for (auto& [item, at] : items)
                if (at == from.text())
                    at = to.text();
        return items;
    };

    // A step starts from where the one before left the vault. `files` is the complete mirror after
    // it, path to bytes, so a leftover file fails the comparison just as a missing one does.
    struct Step {
        std::string_view name;
        std::vector<proto::Node> nodes;
        std::map<std::string, std::string> files;
    };
    // In the first and last steps the names form a ring, so no item can simply be moved to its
    // place while the others stand still. In the second there is a free end: c leaves `Docs/c.png`
    // for `Docs/d.png`, and a can follow.
    Step const steps[] = {
        { "two trade names", { file_node("a", "b.png", "one"), file_node("b", "a.png", "two") },
            { { "a.png", "two" }, { "b.png", "one" }, { "Docs/c.png", "three" } } },
        { "a chain into a folder", { file_node("a", "c.png", "one", "d"), file_node("c", "d.png", "three", "d") },
            { { "a.png", "two" }, { "Docs/c.png", "one" }, { "Docs/d.png", "three" } } },
        { "three round",
            { file_node("a", "a.png", "one"), file_node("b", "d.png", "two", "d"),
                file_node("c", "c.png", "three", "d") },
            { { "a.png", "one" }, { "Docs/c.png", "three" }, { "Docs/d.png", "two" } } },
    };
    uint64_t seq = 1;
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        std::map<std::string, std::string> before;
        {
            std::lock_guard held(inner.state_lock);
            // The places before the batch are kept by id, so that the reported moves can be
            // followed from them afterwards.
            for (char const* id : { "a", "b", "c" })
                before[id] = *path_of(inner.state.nodes, id);
        }
        ASSERT_TRUE(inner.take(batch(++seq, step.nodes)));
        std::map<std::string, std::string> files;
        for (auto const& entry : fs::recursive_directory_iterator(place.mirror))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
                files[fs::relative(entry.path(), place.mirror).generic_string()] = read(entry.path());
        EXPECT_EQ(files, step.files);
        std::map<std::string, std::string> now;
        for (auto const& [path, bytes] : step.files) {
            // The id is looked up from the path where the bytes were just found. This ties the
            // index, the records and the files on disk together.
            auto const id = id_at(inner, path);
            ASSERT_TRUE(id) << path;
            now[*id] = path;
            // The record's own name has to be the last part of the path, so no name used on the
            // way may remain. For a path without a slash `rfind` gives `npos`, and adding 1 makes
            // it 0, the whole path.
            EXPECT_EQ(record(inner, *id).name, path.substr(path.rfind('/') + 1));
        }
        // Following the moves from the old places must lead each id to its new one.
        EXPECT_EQ(followed(before), now);
        EXPECT_TRUE(vault->take_notices().empty());
    }
}

TEST(Take, MadeHereAndOnTheServerBoth)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    ASSERT_TRUE(vault->write(*VPath::parse("Notes/same.png"), "same bytes"));
    ASSERT_TRUE(vault->write(*VPath::parse("Notes/same.md"), "same text"));
    ASSERT_TRUE(vault->write(*VPath::parse("Notes/plan.md"), "my plan"));
    ASSERT_TRUE(vault->create_dir(*VPath::parse("README")));
    {
        // A file of no kept kind can't be written through the vault; its
        // record made by hand stands for one the server refused later.
        put(place.mirror / "archive.tar.gz", "mine");
        // `nodes` and `by_path` are both filled in by hand, since no call is made here that would
        // rebuild the index from the records.
        std::lock_guard held(inner.state_lock);
        Local mine;
        mine.name = "archive.tar.gz";
        mine.kind = proto::Kind::File;
        mine.hash = proto::hash("mine");
        mine.edited = true;
        inner.state.nodes["local-archive"] = mine;
        inner.state.by_path["archive.tar.gz"] = "local-archive";
    }
    // The ids given here are kept now, because after the batch these paths answer with the
    // server's ids and the old ones couldn't be found.
    auto const notes = *id_at(inner, "Notes");
    auto const local_picture = *id_at(inner, "Notes/same.png");
    place.serve_page("sp", "same text");
    place.serve_page("pp", "their plan");
    place.serve_page("pp2", "another plan");
    std::string const archive = "theirs";
    place.serve_file(proto::hash(archive), archive);
    place.serve_file(proto::hash("readme"), "readme");
    // The count is taken before the batch, so the later comparison shows that matching by hash was
    // enough and no file was downloaded.
    size_t const files_before = place.asked("files/");

    // Same content: the local item becomes the server's, nothing fetched.
    ASSERT_TRUE(inner.take(batch(1,
        { node("sn", "Notes", proto::Kind::Folder), file_node("sx", "same.png", "same bytes", "sn"),
            node("sp", "same.md", proto::Kind::Page, "sn") })));
    EXPECT_TRUE(vault->take_notices().empty());
    EXPECT_EQ(id_at(inner, "Notes"), "sn");
    EXPECT_EQ(id_at(inner, "Notes/same.png"), "sx");
    EXPECT_EQ(id_at(inner, "Notes/same.md"), "sp");
    EXPECT_EQ(id_at(inner, "Notes/plan.md").has_value(), true);
    // The folder changed its id from the local one to `sn`. A note in it that the server doesn't
    // know yet has to follow, or its parent would be an id that no longer exists.
    EXPECT_EQ(record(inner, *id_at(inner, "Notes/plan.md")).parent, "sn");
    EXPECT_EQ(place.asked("files/"), files_before);
    {
        std::lock_guard held(inner.state_lock);
        EXPECT_FALSE(inner.state.nodes.contains(notes));
        EXPECT_FALSE(inner.state.nodes.contains(local_picture));
        EXPECT_TRUE(inner.state.nodes.at("sx").on_server);
    }

    // Other content: this computer's copy moves aside.
    ASSERT_TRUE(inner.take(batch(2,
        { node("pp", "plan.md", proto::Kind::Page, "sn"), file_node("ar", "archive.tar.gz", archive),
            file_node("rd", "README", "readme") })));
    // The addition goes before the last dot, which keeps the extension: `plan (this computer).md`,
    // and for two dots `archive.tar (this computer).gz`. A name without an extension gets it at
    // the end.
    EXPECT_EQ(read(place.mirror / "Notes" / "plan (this computer).md"), "my plan");
    EXPECT_EQ(read(place.mirror / "Notes" / "plan.md"), "their plan");
    EXPECT_EQ(read(place.mirror / "archive.tar (this computer).gz"), "mine");
    EXPECT_EQ(read(place.mirror / "archive.tar.gz"), archive);
    // Here the two sides don't even agree on the kind: a local folder gives its name up to a file
    // from the server.
    EXPECT_TRUE(fs::is_directory(place.mirror / "README (this computer)"));
    EXPECT_EQ(read(place.mirror / "README"), "readme");
    EXPECT_EQ(vault->take_notices(),
        (std::vector<std::string> { // Shallow ones first.
            "“archive.tar.gz” was made here and on the server both. Yours is beside it as “archive.tar (this "
            "computer).gz”.",
            "“README” was made here and on the server both. Yours is beside it as “README (this computer)”.",
            "“Notes/plan.md” was made here and on the server both. Yours is beside it as “plan (this "
            "computer).md”." }));
    EXPECT_TRUE(id_at(inner, "Notes/plan (this computer).md"));

    // Once that name is taken too, the next number.
    {
        // A local plan.md again where the server's was.
        std::lock_guard held(inner.state_lock);
        // Takes the server's note out of the way, so that a write to `Notes/plan.md` could only
        // concern the local one again.
        inner.unmirror(inner.state, "pp");
    }
    // A write to where an item stood before it moved aside goes with it
    // until the app has heard of the move (and its saves on the way have
    // landed, by the next call): then the name is free again.
    ASSERT_TRUE(vault->write(*VPath::parse("Notes/plan.md"), "my plan, saved before the app heard"));
    // The write named the old path, but its text is in the file that was set aside. Treating it as
    // a new `plan.md` would have split one note into two.
    EXPECT_EQ(read(place.mirror / "Notes" / "plan (this computer).md"), "my plan, saved before the app heard");
    (void)vault->take_moves();
    (void)vault->take_moves();
    ASSERT_TRUE(vault->write(*VPath::parse("Notes/plan.md"), "my plan again"));
    ASSERT_TRUE(inner.take(batch(3, { node("pp2", "plan.md", proto::Kind::Page, "sn") })));
    // The plain addition is still in use by the first copy, so the second gets a number inside the
    // brackets and neither is written over.
    EXPECT_EQ(read(place.mirror / "Notes" / "plan (this computer 2).md"), "my plan again");
    EXPECT_EQ(read(place.mirror / "Notes" / "plan.md"), "another plan");
}

TEST(Take, ClosingPartWay)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    for (char const* bytes : { "one", "two", "three" })
        place.serve_file(proto::hash(bytes), bytes);
    // The vault is marked closed while the second download is on its way. The empty answer lets
    // the download succeed, so what stops the batch is the closing and not a failed request.
    place.hook([&](RemoteRequest const& request) -> std::optional<RemoteReply> {
        if (request.target.ends_with(proto::hash("two")))
            inner.closed = true;
        return std::nullopt;
    });
    {
        std::lock_guard held(inner.state_lock);
        inner.state.seq = 7;
    }
    EXPECT_FALSE(inner.take(batch(
        8, { file_node("a", "a.png", "one"), file_node("b", "b.png", "two"), file_node("c", "c.png", "three") })));
    // What was finished before the closing stays. The second file's bytes did arrive, but nothing
    // is written to the mirror once the vault is closed.
    EXPECT_EQ(read(place.mirror / "a.png"), "one");
    EXPECT_FALSE(fs::exists(place.mirror / "b.png"));
    std::lock_guard held(inner.state_lock);
    // The number stays at 7, so the next request asks for this batch again and the items not
    // reached aren't lost. b is already recorded without its file, and c was never begun.
    EXPECT_EQ(inner.state.seq, 7u);
    EXPECT_TRUE(inner.state.nodes.contains("a"));
    EXPECT_TRUE(inner.state.nodes.contains("b"));
    EXPECT_FALSE(inner.state.nodes.contains("c"));
}

TEST(Take, TwoComputersFollowOneVault)
{
    wendle_test::RemoteService service;
    std::string const vault_id = service.add_vault("Team", "", "editor");
    service.add_person("ann", "pw");
    // The writer is a client of its own without a vault on disk, so each change reaches both
    // computers only through the service.
    auto writer = std::make_shared<client::Client>(service.address(), std::make_shared<wendle_test::QuietKeep>());
    ASSERT_TRUE(writer->sign_in("ann", "pw", { "d0", "writer" }));

    // Something there before either opens: it comes with the first listing.
    auto folder = writer->write_node(vault_id, "fold1", { {}, "Ideas", proto::Kind::Folder, {}, 0, {}, {}, {} });
    ASSERT_TRUE(folder);

    wendle_test::TempDir dir;
    std::vector<std::unique_ptr<RemoteFs>> computers;
    for (char const* name : { "one", "two" }) {
        // Each computer gets a directory of its own for the same vault, so the two mirrors and
        // saved states stay apart.
        fs::path const record = dir.path() / name / vault_id / "Team.wremote";
        ASSERT_TRUE((Remote { service.address(), vault_id, "Team", "" }.write(record)));
        auto c = std::make_shared<client::Client>(service.address(), std::make_shared<wendle_test::QuietKeep>());
        ASSERT_TRUE(c->sign_in("ann", "pw", { name, name }));
        auto opened = RemoteFs::open(record, c);
        ASSERT_TRUE(opened);
        computers.push_back(std::move(*opened));
    }
    // The first listing has to be in before the counts below are taken, or it would be counted as
    // one of the later changes.
    for (auto const& computer : computers)
        ASSERT_TRUE(wendle_test::eventually([&] { return computer->inner()->caught_up.load(); }));
    std::vector<uint64_t> counted;
    for (auto const& computer : computers)
        counted.push_back(computer->taken_in());

    // The path needn't exist: it is only asked for to get at its parent, the mirror's top
    // directory.
    auto mirror_of = [&](size_t i) { return computers[i]->real_path(*VPath::parse("x"))->parent_path(); };
    auto both = [&](auto&& holds) {
        for (size_t i = 0; i < computers.size(); ++i)
            if (!wendle_test::eventually([&] { return holds(mirror_of(i)); }))
                return false;
        return true;
    };
    // The first check waits for the count to move and the second demands that it moved by exactly
    // one. The new value is then the starting point for the next change, so this has to be called
    // once after each of them.
    auto counts_one_more = [&] {
        for (size_t i = 0; i < computers.size(); ++i) {
            EXPECT_TRUE(wendle_test::eventually([&] { return computers[i]->taken_in() > counted[i]; }));
            EXPECT_EQ(computers[i]->taken_in(), counted[i] + 1) << "one batch, one count";
            counted[i] = computers[i]->taken_in();
        }
    };
    ASSERT_TRUE(both([](fs::path const& m) { return fs::is_directory(m / "Ideas"); }));

    std::string const picture = "picture bytes";
    // The bytes are sent before the node that names their hash, so they can be downloaded as soon
    // as a computer hears of the node.
    ASSERT_TRUE(writer->put_file(vault_id, proto::hash(picture), picture));
    ASSERT_TRUE(writer->write_node(
        vault_id, "pic1", { "fold1", "pic.png", proto::Kind::File, proto::hash(picture), picture.size(), {}, 2, 3 }));
    ASSERT_TRUE(both([&](fs::path const& m) { return read(m / "Ideas" / "pic.png") == picture; }));
    counts_one_more();
    EXPECT_EQ(record(*computers[1]->inner(), "pic1").size, (std::pair<uint32_t, uint32_t> { 2, 3 }));

    // A page is made in two steps: the node brings an empty note to the mirrors, and the text
    // follows as edits. Each step counts as one batch.
    ASSERT_TRUE(writer->write_node(vault_id, "note1", { "fold1", "plan.md", proto::Kind::Page, {}, 0, {}, {}, {} }));
    ASSERT_TRUE(both([](fs::path const& m) { return fs::exists(m / "Ideas" / "plan.md"); }));
    counts_one_more();
    wendle_remote::page::Page text;
    text.set_text("the plan");
    // Nothing is known to the service yet, so `since` is given an empty version and returns the
    // whole history.
    ASSERT_TRUE(writer->page_edits(vault_id, "note1", text.since("")));
    ASSERT_TRUE(both([](fs::path const& m) { return read(m / "Ideas" / "plan.md") == "the plan"; }));
    counts_one_more();

    // The empty parent puts the note at the top, so this is a move and a rename in one. The text
    // isn't sent again and has to come along from what the computers hold.
    ASSERT_TRUE(writer->write_node(vault_id, "note1", { {}, "renamed.md", proto::Kind::Page, {}, 0, {}, {}, {} }));
    ASSERT_TRUE(both([](fs::path const& m) {
        return read(m / "renamed.md") == "the plan" && !fs::exists(m / "Ideas" / "plan.md");
    }));
    counts_one_more();

    proto::Deleting deleting;
    // The deletion names the hash the writer last saw of this file, the same one that was put
    // there above.
    deleting.seen["pic1"] = proto::seen::File { proto::hash(picture) };
    ASSERT_TRUE(writer->delete_node(vault_id, "pic1", deleting));
    ASSERT_TRUE(both([](fs::path const& m) { return !fs::exists(m / "Ideas" / "pic.png"); }));
    counts_one_more();
}

// A note whose mirror file another program filled with bytes that aren't
// UTF-8 text (a legacy encoding), while the service's page of it moves on:
// through openings, the page's fetch and a flush, the file keeps its bytes
// exactly, the service's page keeps its own text, and a new note of such
// bytes is never sent.
TEST(Take, BytesThatAreNotUtf8StayAsTheyAreThroughTheService)
{
    // The literal is split before the last `e`, which is a hex digit and would otherwise become
    // part of the escape `\xe9`.
    std::string const legacy = "caf\xe9 cr\xe8me \xff\xfe\x80 br\xfbl\xe9"
                               "e\n";
    wendle_test::RemoteService service;
    std::string const vault_id = service.add_vault("Team", "", "editor");
    service.add_person("ann", "pw");
    auto writer = std::make_shared<client::Client>(service.address(), std::make_shared<wendle_test::QuietKeep>());
    ASSERT_TRUE(writer->sign_in("ann", "pw", { "d0", "writer" }));
    ASSERT_TRUE(writer->write_node(vault_id, "note1", { {}, "plan.md", proto::Kind::Page, {}, 0, {}, {}, {} }));
    wendle_remote::page::Page theirs;
    theirs.set_text("one\n");
    ASSERT_TRUE(writer->page_edits(vault_id, "note1", theirs.since("")));

    wendle_test::TempDir dir;
    fs::path const record = dir.path() / "laptop" / vault_id / "Team.wremote";
    ASSERT_TRUE((Remote { service.address(), vault_id, "Team", "" }.write(record)));
    // Each opening uses the same record and device, so it finds the state and page files the
    // previous one left behind.
    auto open = [&] {
        auto c = std::make_shared<client::Client>(service.address(), std::make_shared<wendle_test::QuietKeep>());
        EXPECT_TRUE(c->sign_in("ann", "pw", { "laptop", "laptop" }));
        auto opened = RemoteFs::open(record, c);
        EXPECT_TRUE(opened);
        return opened ? std::move(*opened) : nullptr;
    };
    fs::path const mirror = record.parent_path() / "vault";
    auto page_here = [](RemoteFs& computer) {
        Inner& inner = *computer.inner();
        std::lock_guard held(inner.state_lock);
        return inner.loaded(inner.state, "note1").text();
    };
    auto server_text = [&] {
        auto bytes = writer->page(vault_id, "note1", std::nullopt);
        wendle_remote::page::Page page;
        return bytes && page.import(*bytes) ? page.text() : std::string("<not read>");
    };
    auto names_on_server = [&] {
        std::vector<std::string> names;
        // Asking from 0 without waiting gives everything there is. Deleted nodes may still be
        // listed and are left out.
        auto listing = writer->changes(vault_id, 0, std::chrono::seconds(0));
        EXPECT_TRUE(listing);
        if (listing)
            for (proto::Node const& node : listing->nodes)
                if (!node.deleted)
                    names.push_back(node.name);
        return names;
    };
    {
        // The laptop is closed at the end of this block, before the other program writes. Waiting
        // for the text first makes sure that the note is already known here when its bytes are
        // replaced.
        auto laptop = open();
        ASSERT_TRUE(laptop);
        ASSERT_TRUE(wendle_test::eventually([&] { return read(mirror / "plan.md") == "one\n"; }));
    }

    // wendle closed: another program writes the bytes, over the note and
    // as a new one; the other writer's page moves on meanwhile.
    for (char const* name : { "plan.md", "legacy.md" })
        std::ofstream(mirror / name, std::ios::binary) << legacy;
    // The version from before the change is kept so that only the added line is sent, as from a
    // writer who continues the same page.
    std::string const before = theirs.version();
    ASSERT_TRUE(theirs.set_text("one\ntwo\n"));
    ASSERT_TRUE(writer->page_edits(vault_id, "note1", theirs.since(before)));

    // The first opening finds the foreign bytes newly written. The second starts from what the
    // first saved, where a wrong record of them would show.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "opened after the other program wrote" : "opened again");
        auto laptop = open();
        ASSERT_TRUE(laptop);
        // The page takes in the server's new line although the mirror file can't show it: from
        // here on the two differ on purpose.
        EXPECT_TRUE(wendle_test::eventually([&] { return page_here(*laptop) == "one\ntwo\n"; }));
        // The flush is expected to finish even though the bytes of both files can't be sent, so
        // they must not hold it up until the time runs out.
        EXPECT_TRUE(laptop->flush(std::chrono::seconds(60)));
        EXPECT_EQ(read(mirror / "plan.md"), legacy);
        EXPECT_EQ(read(mirror / "legacy.md"), legacy);
        EXPECT_EQ(server_text(), "one\ntwo\n");
        // Only the note known from before is listed. The new file stays on this computer, without
        // an empty or altered version of it on the server.
        EXPECT_EQ(names_on_server(), std::vector<std::string> { "plan.md" });
    }
}

} // namespace pull_tests
