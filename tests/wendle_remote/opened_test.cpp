// Opening a remote vault's place: the id check and the folders, the threads
// that run once it returns and end after it closes, naps, the sync state and
// its callback, and saving: what each run writes, and that only the latest
// opening of a place writes at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <thread>

#include "support/eventually.hpp"
#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_remote/opened.hpp"

namespace opened_tests {

using namespace wendle_remote::remote;
namespace fs = std::filesystem;
namespace client = wendle_remote::client;
namespace s = wendle_fs::sync_state;

// Keeps nothing: load answers empty and store drops its argument, so a client built on it starts
// with no stored value and leaves none behind.
struct NoKeep : client::Keep {
    std::optional<std::string> load() override { return std::nullopt; }
    void store(std::optional<std::string>) override { }
};

// One vault's record file in a temporary folder of its own, with the client its openings share.
// The folder is the first member because the record's path is built from it, and so it is also the
// last to be destroyed. A test declares its vault after its Place, so the vault closes while the
// folder still exists.
struct Place {
    wendle_test::TempDir dir;
    // The tests find the rest beside this file: "vault" holds the mirrored files and "sync" the
    // sync data, both in h/v1.
    fs::path record = dir.path() / "h" / "v1" / "Team.wremote";
    std::shared_ptr<client::Client> client
        = std::make_shared<client::Client>("http://127.0.0.1:9", std::make_shared<NoKeep>());

    explicit Place(std::string vault = "v1")
    {
        // The extra parentheses keep the macro from taking the commas between the braces for its
        // own argument separators.
        EXPECT_TRUE((Remote { "http://127.0.0.1:9", std::move(vault), "Team", "" }.write(record)));
    }
    fs::path sync() const { return record.parent_path() / "sync"; }
    // Gives null after a failed opening, with the failure already reported, so callers assert the
    // pointer before using it.
    std::unique_ptr<RemoteFs> open() const
    {
        // The pull thread only naps: what it would ask of the server (no one
        // listens here) would change the sync state under the test.
        Tuning idle;
        idle.pull = false;
        auto opened = RemoteFs::open(record, client, std::move(idle));
        // The message is only evaluated when the expectation fails, so error() isn't asked of a
        // successful result.
        EXPECT_TRUE(opened) << opened.error().message();
        return opened ? std::move(*opened) : nullptr;
    }
    // Reads the whole state file as it is on disk now. A file that isn't there reads as an empty
    // string, which matches none of the texts looked for.
    std::string state_json() const
    {
        std::ifstream in(sync() / "state.json");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

TEST(Opening, TheIdIsCheckedAndThePlaceMade)
{
    // 65 letters is one more than the 64 that open below, so the pair pins the limit from both
    // sides. The others are an empty id and ids with a dot, a slash and a space.
    for (std::string const& bad :
        { std::string(65, 'a'), std::string(), std::string("a.b"), std::string("a/b"), std::string("a b") }) {
        SCOPED_TRACE(bad);
        // The bad id is only written inside the record; the folder is h/v1 whatever the id. The
        // refusal therefore comes from the record's contents and not from the path.
        Place place(bad);
        auto opened = RemoteFs::open(place.record, place.client);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind(), wendle_shared::ErrorKind::InvalidData);
        EXPECT_EQ(opened.error().message(), BAD_ID);
        // The refusal has to come before any folder is made, or a bad record would leave an empty
        // mirror behind.
        EXPECT_FALSE(fs::exists(place.record.parent_path() / "vault"));
    }
    Place place(std::string(64, 'x'));
    auto vault = place.open();
    ASSERT_TRUE(vault);
    EXPECT_EQ(vault->root(), place.record);
    for (char const* folder : { "vault", "sync/pages", "sync/outgoing" })
        EXPECT_TRUE(fs::is_directory(place.record.parent_path() / folder)) << folder;
    // The first state file is there as soon as open returns: sequence 0, no role yet and no
    // records. The exact text is compared, so a change of field order shows here as well.
    EXPECT_EQ(place.state_json(), R"({"seq":0,"role":null,"nodes":{}})");
    // The vault's threads share this state, so it is read under its lock. With pulling off,
    // nothing moves it on from Connecting.
    std::lock_guard held(vault->inner()->state_lock);
    EXPECT_EQ(vault->inner()->state.sync_state, wendle_fs::SyncState { s::Connecting {} });
}

TEST(Opening, ThreadsEndAfterTheVaultCloses)
{
    Place place;
    // A weak pointer watches the shared part without adding to its use count, which is what the
    // test measures.
    std::weak_ptr<Inner> gone;
    {
        auto vault = place.open();
        ASSERT_TRUE(vault);
        // The temporary shared pointer from inner() is gone after this statement, leaving the
        // vault's share and one for each thread.
        gone = vault->inner();
        // Two threads share it besides the vault.
        EXPECT_TRUE(wendle_test::eventually([&] { return gone.use_count() == 3; }));
    }
    // It expires when the last of the three shares goes. The vault's goes at the brace above, but
    // the threads may still be on their way out, hence the wait.
    EXPECT_TRUE(wendle_test::eventually([&] { return gone.expired(); }));

    // Opened and closed again and again, each time with both threads up.
    for (int i = 0; i < 200; ++i) {
        // The vault closes at the end of each round, so the next round may open the same place
        // while the previous threads are still ending.
        auto vault = place.open();
        ASSERT_TRUE(vault);
    }
}

TEST(Opening, NapsLastUnlessTheVaultCloses)
{
    Place place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    // This share keeps the state usable after the vault is reset below.
    std::shared_ptr<Inner> inner = vault->inner();
    auto const start = std::chrono::steady_clock::now();
    std::thread waker([&] {
        // Five wakes about 20 ms apart, the last at around 100 ms, all fall within the 300 ms nap.
        // A nap that took any wake for its end would be over after some 20 ms and fail the check
        // below.
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard held(inner->state_lock);
            inner->wake.notify_all();
        }
    });
    inner->nap(std::chrono::milliseconds(300));
    waker.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    // The nap asked for is twice as long as the wait below allows, so being ready in time can only
    // come from the close. The reset may also win the race and close the vault before the nap
    // begins; a nap on a closed vault then has to return at once too.
    auto napping = std::async(std::launch::async, [&] { inner->nap(wendle_test::HUNG * 2); });
    vault.reset();
    EXPECT_EQ(napping.wait_for(wendle_test::HUNG), std::future_status::ready);
    EXPECT_TRUE(inner->closed);
}

// Setting a state equal to the present one doesn't call back, and a refusal from the server halts
// the vault only for some statuses.
TEST(Opening, SyncStatesAndTheirCallback)
{
    Place place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    int calls = 0;
    vault->on_change([&] { ++calls; });
    {
        std::lock_guard held(inner.state_lock);
        // Of the five settings three are changes: to Offline "a", to Offline "b" and to Sending 2.
        // The repeats of "a" and of Sending 2 are equal in kind and content and don't count, which
        // gives the 3 expected below.
        inner.set_state(inner.state, s::Offline { "a" });
        inner.set_state(inner.state, s::Offline { "a" });
        inner.set_state(inner.state, s::Offline { "b" });
        inner.set_state(inner.state, s::Sending { 2 });
        inner.set_state(inner.state, s::Sending { 2 });
    }
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(inner.halted());
    // A 500 lets syncing go on, while the 410 below stops it for good as far as halted() tells.
    // The two answers together bring the count of calls from 3 to 5.
    EXPECT_FALSE(inner.stopped_by(client::Error::server(500, "Broken.", std::nullopt)));
    EXPECT_FALSE(inner.halted());
    EXPECT_TRUE(inner.stopped_by(client::Error::server(410, "Gone.", std::nullopt)));
    EXPECT_TRUE(inner.halted());
    EXPECT_EQ(calls, 5);
    // The callback holds a reference to calls, which is declared after the vault and so destroyed
    // before it. Without clearing it, a state change during the close could call into a dead
    // variable.
    vault->on_change(nullptr);
}

TEST(Saving, EachRunWritesWhatChanged)
{
    Place place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    // A page's file is named by its record's id, not by the name the user sees.
    fs::path const page_file = place.sync() / "pages" / "p1.vexa";
    {
        // The record and its page are put in by hand, without record_write, so the test has to
        // mark the state dirty itself.
        std::lock_guard held(inner.state_lock);
        Local page;
        page.name = "a.md";
        page.kind = wendle_remote::proto::Kind::Page;
        inner.state.nodes["p1"] = page;
        inner.state.pages["p1"].set_text("hello");
        inner.state.dirty = true;
    }
    // The file writes run with the state free. The vault's own threads take
    // the lock for a moment now and then, so one refused try proves nothing:
    // only a writer that holds it itself keeps every try refused.
    bool free_while_writing = false;
    // persist calls this hook during its file writes. If it were not called at all, the flag would
    // stay false and the check below would fail.
    inner.on_writing = [&] {
        free_while_writing = wendle_test::eventually([&] {
            if (!inner.state_lock.try_lock())
                return false;
            inner.state_lock.unlock();
            return true;
        });
    };
    // The argument tells whether this is the closing run; false is an ordinary one.
    inner.persist(false);
    EXPECT_TRUE(free_while_writing);
    // The hook refers to a local that dies before the vault does, so it must not be left in place
    // for later runs.
    inner.on_writing = nullptr;
    ASSERT_TRUE(fs::exists(page_file));
    EXPECT_NE(place.state_json().find(R"("p1":{"name":"a.md","kind":"page")"), std::string::npos);
    EXPECT_EQ(inner.page("p1").text(), "hello");

    // Nothing changed: state.json again, the page file not.
    fs::remove(page_file);
    // Both files are deleted so that a file being there afterwards can only mean that a run wrote
    // it.
    fs::remove(place.sync() / "state.json");
    inner.persist(false);
    EXPECT_FALSE(fs::exists(page_file));
    EXPECT_TRUE(fs::exists(place.sync() / "state.json"));

    // A page file that couldn't be written is written next run.
    {
        // Only the page's text changes here; the dirty mark isn't set by hand this time.
        std::lock_guard held(inner.state_lock);
        inner.state.pages["p1"].set_text("hello again");
    }
    // A folder under the page file's name makes the write fail without touching permissions.
    fs::create_directory(page_file);
    inner.persist(false);
    EXPECT_TRUE(fs::is_directory(page_file));
    fs::remove(page_file);
    // The text hasn't changed since the failed run. This run has something to write only if the
    // failure wasn't counted as a save.
    inner.persist(false);
    EXPECT_EQ(inner.page("p1").text(), "hello again");
}

// Each opening of a place takes a generation one higher than the last, and an opening that has
// been overtaken must not write its outdated state over the newer one's.
TEST(Saving, OnlyTheLatestOpeningWrites)
{
    Place place;
    auto first = place.open();
    auto second = place.open();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->inner()->generation, first->inner()->generation + 1);
    // With the file gone, its return tells which opening wrote: the first must leave it missing,
    // the second must bring it back.
    fs::remove(place.sync() / "state.json");
    first->inner()->persist(false);
    EXPECT_FALSE(fs::exists(place.sync() / "state.json"));
    second->inner()->persist(false);
    EXPECT_TRUE(fs::exists(place.sync() / "state.json"));

    // Closing the older one ends its threads all the same.
    std::weak_ptr<Inner> older = first->inner();
    // Deleted again before the older vault closes, because closing must not let an overtaken
    // opening write either.
    fs::remove(place.sync() / "state.json");
    first.reset();
    EXPECT_TRUE(wendle_test::eventually([&] { return older.expired(); }));
    EXPECT_FALSE(fs::exists(place.sync() / "state.json"));

    // After closing, a run that isn't the closing one writes nothing.
    std::shared_ptr<Inner> inner = second->inner();
    second.reset();
    // Deleted after the close and not before, so that a file written while closing isn't mistaken
    // for the late run's.
    fs::remove(place.sync() / "state.json");
    inner->persist(false);
    EXPECT_FALSE(fs::exists(place.sync() / "state.json"));
}

namespace recording {

    using wendle_remote::proto::Kind;

    // Makes a bare record for building trees by hand. The parent is given by id, not by path, and
    // none means the top level.
    Local record(std::string name, std::optional<std::string> parent = {}, Kind kind = Kind::Folder)
    {
        Local r;
        r.name = std::move(name);
        r.parent = std::move(parent);
        r.kind = kind;
        return r;
    }

    // Writing to a path finds its record through by_path or makes one, along with records for the
    // folders above it, and marks it as edited.
    TEST(Recording, WritesFindOrMakeTheirRecords)
    {
        Place place;
        auto vault = place.open();
        ASSERT_TRUE(vault);
        Inner& inner = *vault->inner();
        // Held to the end of the test: the recording calls get the state as an argument and run
        // under the caller's lock.
        std::lock_guard held(inner.state_lock);
        State& st = inner.state;

        // One write makes two records, the folder "Notes" and the page in it, linked by the
        // folder's id.
        inner.record_write(st, "Notes/plan.md", "# Plan");
        ASSERT_EQ(st.nodes.size(), 2u);
        std::string const folder_id = st.by_path.at("Notes");
        std::string const page_id = st.by_path.at("Notes/plan.md");
        // An id made here is 24 lowercase hexadecimal digits.
        EXPECT_EQ(page_id.size(), 24u);
        EXPECT_EQ(page_id.find_first_not_of("0123456789abcdef"), std::string::npos);
        Local const& page = st.nodes.at(page_id);
        EXPECT_EQ(page.kind, Kind::Page);
        EXPECT_EQ(page.parent, folder_id);
        EXPECT_TRUE(page.edited);
        EXPECT_FALSE(page.on_server);
        EXPECT_EQ(st.pages.at(page_id).text(), "# Plan");
        EXPECT_TRUE(st.dirty);

        // The same text again: still marked, saved again, nothing new.
        st.dirty = false;
        // The text is equal, so the page itself has no change to make, yet the write still has to
        // mark the state for saving.
        inner.record_write(st, "Notes/plan.md", "# Plan");
        EXPECT_TRUE(st.dirty);
        EXPECT_TRUE(st.nodes.at(page_id).edited);
        EXPECT_EQ(st.nodes.size(), 2u);

        // A picture's new bytes wait in outgoing under their hash.
        inner.record_write(st, "Notes/p.PNG", "picture one");
        std::string const pic = st.by_path.at("Notes/p.PNG");
        // Both marks are set by hand to the opposite of what a write should leave, so the next
        // write has to turn them itself.
        st.nodes.at(pic).edited = false;
        st.nodes.at(pic).stuck = true;
        // The upper-case ending still counts as a picture, and the same record is used again with
        // a new hash.
        inner.record_write(st, "Notes/p.PNG", "picture two");
        std::string const hash = wendle_remote::proto::hash("picture two");
        EXPECT_EQ(st.nodes.at(pic).hash, hash);
        EXPECT_TRUE(st.nodes.at(pic).edited);
        EXPECT_FALSE(st.nodes.at(pic).stuck);
        EXPECT_TRUE(fs::is_regular_file(place.sync() / "outgoing" / hash));
        // Bytes that aren't a picture have no size; a picture's header
        // gives its own.
        EXPECT_EQ(st.nodes.at(pic).size, std::nullopt);
        // The length is given because the text holds zero bytes and would otherwise end at the
        // first of them. Its last two four-byte numbers, 0x25 and 0x15, are the 37 and 21 expected
        // below.
        std::string const png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x25\0\0\0\x15", 24);
        inner.record_write(st, "Notes/p.PNG", png);
        EXPECT_EQ(st.nodes.at(pic).size, (std::pair<uint32_t, uint32_t> { 37, 21 }));

        // A note where a file's record is: the file's record goes.
        inner.record_write(st, "Notes/p.md", "x");
        // The index is bent by hand so that a note's path leads to the picture's record, a
        // mismatch of kinds the next write has to settle.
        st.by_path["Notes/p.md"] = pic;
        inner.record_write(st, "Notes/p.md", "a note now");
        EXPECT_TRUE(st.nodes.at(pic).gone);
        // The note gets a record of its own; the picture's id isn't used again for it.
        EXPECT_NE(st.by_path.at("Notes/p.md"), pic);

        // Names of no kept kind record nothing.
        size_t const before = st.nodes.size();
        // This call reports nothing back, so the unchanged number of records is the sign that the
        // name was passed over.
        inner.record_write(st, "report.pdf", "pdf");
        EXPECT_EQ(st.nodes.size(), before);
    }

    // A local removal keeps the records and marks them gone, with the version last seen, while
    // unmirror erases them together with their files.
    TEST(Recording, RemovalsMarkWhatWasSeenAndUnmirrorForgets)
    {
        Place place;
        auto vault = place.open();
        ASSERT_TRUE(vault);
        Inner& inner = *vault->inner();
        std::lock_guard held(inner.state_lock);
        State& st = inner.state;
        inner.record_write(st, "F/a.md", "text");
        inner.record_write(st, "F/G/p.png", "bytes");
        inner.record_write(st, "other.md", "stays");
        // Named like the folder, beside it or sorted among what is in it.
        inner.record_write(st, "F2/x.md", "stays");
        // In byte order "F-a.md" and "F.md" sort between "F" and "F/a.md", since '-' and '.' come
        // before '/'. A walk from "F" that stopped at the first path outside the folder would miss
        // its contents, and one matching on the bare "F" would take these too.
        inner.record_write(st, "F.md", "stays");
        inner.record_write(st, "F-a.md", "stays");
        std::string const f = st.by_path.at("F");
        std::string const a = st.by_path.at("F/a.md");
        std::string const p = st.by_path.at("F/G/p.png");
        // Set by hand to differ from the picture's own hash, so the check below can tell which of
        // the two is kept as seen.
        st.nodes.at(p).base = "b1";
        // Taken before the removal, to compare with what the removal notes down.
        std::string const version = st.pages.at(a).version();

        inner.record_remove_id(st, f);
        // The fourth id is that of the folder "G", reached through the picture's parent because
        // its path has left the index by now.
        for (std::string const& id : { f, a, p, st.nodes.at(p).parent.value() })
            EXPECT_TRUE(st.nodes.at(id).gone) << id;
        EXPECT_EQ(st.nodes.at(a).seen, version);
        EXPECT_EQ(st.nodes.at(p).seen_hash, "b1");
        // Nine paths were indexed. "F", "F/a.md", "F/G" and "F/G/p.png" go, which leaves the five
        // named below.
        EXPECT_EQ(st.by_path.size(), 5u);
        for (char const* stays : { "other.md", "F2", "F2/x.md", "F.md", "F-a.md" })
            EXPECT_TRUE(st.by_path.contains(stays)) << stays;
        EXPECT_TRUE(Inner::index_agrees(st));

        // The server's own deletion: mirror, records and page files go.
        inner.record_write(st, "H/b.md", "text");
        std::string const h = st.by_path.at("H");
        std::string const b = st.by_path.at("H/b.md");
        // record_write only keeps the records, so the file in the mirror has to be written
        // separately for unmirror to have something to delete.
        ASSERT_TRUE(inner.mirror.write(*wendle_fs::path::VPath::parse("H/b.md"), "text"));
        st.saved_versions.clear();
        std::ofstream(place.sync() / "pages" / (b + ".vexa")) << "page";
        // Cleared so that the last check can show that unmirror doesn't set it.
        st.dirty = false;
        inner.unmirror(st, h);
        EXPECT_FALSE(fs::exists(place.record.parent_path() / "vault" / "H"));
        // Erased outright, where record_remove_id above left its records in place with a gone
        // mark.
        EXPECT_FALSE(st.nodes.contains(h));
        EXPECT_FALSE(st.nodes.contains(b));
        EXPECT_FALSE(fs::exists(place.sync() / "pages" / (b + ".vexa")));
        EXPECT_FALSE(st.dirty);
    }

    // Walks along the parent ids have to end even where the records form a loop, and a moved
    // folder cuts its contents off from what lies above it.
    TEST(Recording, Walks)
    {
        State st;
        st.nodes["top"] = record("Top");
        st.nodes["mid"] = record("Mid", "top");
        st.nodes["leaf"] = record("leaf.md", "mid", Kind::Page);
        st.nodes["moved"] = record("Moved", "top");
        st.nodes["moved"].moved = true;
        st.nodes["under"] = record("u.md", "moved", Kind::Page);
        // These two are each other's parent, so a walk from either never reaches the top level.
        st.nodes["l1"] = record("L1", "l2");
        st.nodes["l2"] = record("L2", "l1");
        Inner::reindex(st);
        EXPECT_EQ(Inner::depth(st, "top"), 0u);
        // Two steps up, from leaf to mid to top. An id without a record counts as 0, and the loop
        // below is given up at MAX_DEPTH.
        EXPECT_EQ(Inner::depth(st, "leaf"), 2u);
        EXPECT_EQ(Inner::depth(st, "nobody"), 0u);
        EXPECT_EQ(Inner::depth(st, "l1"), MAX_DEPTH);
        EXPECT_TRUE(Inner::is_under(st, "leaf", "top"));
        // is_under leaves out the folder itself, whereas goes_with below counts a record as going
        // with itself.
        EXPECT_FALSE(Inner::is_under(st, "top", "top"));
        EXPECT_FALSE(Inner::is_under(st, "l1", "top"));
        EXPECT_TRUE(Inner::goes_with(st, "leaf", "top"));
        EXPECT_TRUE(Inner::goes_with(st, "leaf", "leaf"));
        // The way up from "under" passes the moved folder before it reaches "top", and that ends
        // the going along. Seen from the moved folder itself, in the next check but one step on,
        // it does go with it.
        EXPECT_FALSE(Inner::goes_with(st, "under", "top"));
        EXPECT_TRUE(Inner::goes_with(st, "under", "moved"));
        EXPECT_FALSE(Inner::goes_with(st, "l1", "top"));

        wendle_remote::proto::Node theirs;
        theirs.name = "leaf.md";
        theirs.parent = "mid";
        // The server's node would land on Top/Mid/leaf.md, where a record the server doesn't have
        // yet already sits. Both the path and that record's id come back.
        EXPECT_EQ(Inner::occupant(st, theirs), (std::pair<std::string, std::string> { "Top/Mid/leaf.md", "leaf" }));
        // Once the server has the local record too, it no longer counts as being in the way.
        st.nodes["leaf"].on_server = true;
        EXPECT_FALSE(Inner::occupant(st, theirs));
        // A parent within the loop leads to no path, so there is no place to be occupied.
        theirs.parent = "l1";
        EXPECT_FALSE(Inner::occupant(st, theirs));
    }

} // namespace recording

namespace mirror {

    using wendle_fs::path::VPath;
    using wendle_remote::proto::Role;

    VPath at(std::string_view text)
    {
        return *VPath::parse(text);
    }

    TEST(Mirror, WritesByRoleAndKind)
    {
        Place place;
        auto vault = place.open();
        ASSERT_TRUE(vault);
        Inner& inner = *vault->inner();
        fs::path const mirror = place.record.parent_path() / "vault";
        // The role is set directly, since with pulling off no server supplies one.
        auto set_role = [&](std::optional<Role> role) {
            std::lock_guard held(inner.state_lock);
            inner.state.role = role;
        };
        auto records = [&] {
            std::lock_guard held(inner.state_lock);
            return inner.state.nodes.size();
        };
        for (Role role : { Role::Reader, Role::Commenter }) {
            set_role(role);
            // The application's own folder stays writable for roles that may not change notes.
            EXPECT_TRUE(vault->write(at(".wendle/workspace.json"), "{}"));
            auto refused = vault->write(at("Notes/a.md"), "x");
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().kind(), wendle_shared::ErrorKind::PermissionDenied);
            EXPECT_EQ(refused.error().message(), READ_ONLY);
            EXPECT_FALSE(fs::exists(mirror / "Notes"));
            EXPECT_TRUE(vault->read_only());
        }
        // The two writes under .wendle went through and still left no record.
        EXPECT_EQ(records(), 0u);
        // An unknown role is treated like Editor and Admin here: the write gets past the role
        // check and is refused for its kind, with a different error than above.
        for (std::optional<Role> role :
            { std::optional<Role>(), std::optional(Role::Editor), std::optional(Role::Admin) }) {
            set_role(role);
            auto refused = vault->write(at("report.pdf"), "pdf");
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().kind(), wendle_shared::ErrorKind::Unsupported);
            EXPECT_EQ(refused.error().message(), NOT_KEPT);
        }
        EXPECT_FALSE(fs::exists(mirror / "report.pdf"));
        // The role is still Admin from the loop's last round. The endings are matched whatever
        // their case.
        for (char const* kept : { "Photo.JPG", "plan.Canvas", "sketch.excalidraw" })
            EXPECT_TRUE(vault->write(at(kept), "bytes")) << kept;
        EXPECT_EQ(records(), 3u);
        EXPECT_EQ(vault->kept(), 0u) << "pictures, boards and drawings aren't notes";

        // Appending records the whole file; a new file refuses what's there.
        ASSERT_TRUE(vault->append(at("log.md"), "one "));
        ASSERT_TRUE(vault->append(at("log.md"), "two"));
        EXPECT_FALSE(vault->create_new(at("log.md"), "x"));
        {
            std::lock_guard held(inner.state_lock);
            EXPECT_EQ(inner.state.pages.at(inner.state.by_path.at("log.md")).text(), "one two");
        }
        // A synced write never goes through a link out of the mirror.
        wendle_test::TempDir outside;
        fs::create_directory_symlink(outside.path(), mirror / "out");
        EXPECT_FALSE(vault->write(at("out/n.md"), "x"));
        EXPECT_FALSE(fs::exists(outside.path() / "n.md"));
        // A link to nothing is no file.
        fs::create_symlink(mirror / "missing", mirror / "dangling.md");
        EXPECT_FALSE(vault->taken(at("dangling.md")));

        EXPECT_EQ(vault->as_synced(), static_cast<wendle_fs::Synced*>(vault.get()));
        {
            std::lock_guard held(inner.state_lock);
            inner.state.dirty = false;
        }
        // No file was written since the mark was cleared, so it is the commit alone that sets it.
        ASSERT_TRUE(vault->commit());
        std::lock_guard held(inner.state_lock);
        EXPECT_TRUE(inner.state.dirty);
    }

    // The application's own files (the workspace, journals) are written
    // where the mirror lies, not refused for lying outside the record file
    // the vault is named by; a link out of the mirror still stops them.
    TEST(Mirror, TheAppsOwnFilesGoIntoTheMirror)
    {
        Place place;
        auto vault = place.open();
        ASSERT_TRUE(vault);
        fs::path const mirror = place.record.parent_path() / "vault";
        // The folders ".wendle" and ".wendle/log" aren't there yet and have to be made on the way.
        EXPECT_TRUE(wendle_core::vault::write_own_bytes_in(*vault, at(".wendle/workspace"), "tabs\n"));
        EXPECT_TRUE(wendle_core::vault::append_own_in(*vault, at(".wendle/log/journal"), "a\n"));
        EXPECT_TRUE(wendle_core::vault::append_own_in(*vault, at(".wendle/log/journal"), "b\n"));
        // A file that can't be read shows up as "<missing>" in the failure message.
        EXPECT_EQ(wendle_fs::io::read_file(mirror / ".wendle" / "workspace").value_or("<missing>"), "tabs\n");
        EXPECT_EQ(wendle_fs::io::read_file(mirror / ".wendle" / "log" / "journal").value_or("<missing>"), "a\nb\n");
        {
            std::lock_guard held(vault->inner()->state_lock);
            EXPECT_TRUE(vault->inner()->state.nodes.empty()) << "nothing of it is recorded";
        }
        wendle_test::TempDir outside;
        fs::create_directory_symlink(outside.path(), mirror / ".out");
        EXPECT_FALSE(wendle_core::vault::write_own_bytes_in(*vault, at(".out/workspace"), "x"));
        EXPECT_FALSE(fs::exists(outside.path() / "workspace"));
    }

    // A rename keeps the record's id as long as the kind fits the new name and the path stays
    // among the synced ones; otherwise the old record is marked gone and a new one is made.
    TEST(Mirror, RenamesKeepOrRemakeRecords)
    {
        Place place;
        auto vault = place.open();
        ASSERT_TRUE(vault);
        Inner& inner = *vault->inner();
        // Gives an empty string for a path without a record, which the checks below use as "not
        // there".
        auto id_of = [&](std::string const& path) -> std::string {
            std::lock_guard held(inner.state_lock);
            auto it = inner.state.by_path.find(path);
            return it == inner.state.by_path.end() ? "" : it->second;
        };
        // Returns a copy, so its fields can be looked at after the lock is released.
        auto record = [&](std::string const& id) {
            std::lock_guard held(inner.state_lock);
            return inner.state.nodes.at(id);
        };

        ASSERT_TRUE(vault->write(at("A/n.md"), "note"));
        std::string const a = id_of("A");
        std::string const n = id_of("A/n.md");
        // The folder "B" doesn't exist yet and gets a record of its own. Only the renamed folder
        // is marked as moved: the note's name and parent id are unchanged, and its new path
        // follows from the folder's.
        ASSERT_TRUE(vault->rename(at("A"), at("B/C")));
        EXPECT_EQ(id_of("B/C"), a);
        EXPECT_EQ(id_of("B/C/n.md"), n);
        EXPECT_EQ(record(a).parent, id_of("B"));
        EXPECT_EQ(record(a).name, "C");
        EXPECT_TRUE(record(a).moved);
        EXPECT_FALSE(record(n).moved);

        ASSERT_TRUE(vault->write(at("pic.png"), "# text"));
        std::string const pic = id_of("pic.png");
        // A picture's record can't become a page, so the id is given up although the bytes stay
        // the same.
        ASSERT_TRUE(vault->rename(at("pic.png"), at("pic.md")));
        EXPECT_TRUE(record(pic).gone);
        EXPECT_EQ(record(id_of("pic.md")).kind, wendle_remote::proto::Kind::Page);

        ASSERT_TRUE(vault->write(at("a.md"), "a"));
        ASSERT_TRUE(vault->write(at("b.md"), "b"));
        std::string const first = id_of("a.md");
        std::string const second = id_of("b.md");
        // Renaming onto an existing note drops the record of the overwritten one, and the path
        // then leads to the id that was moved there.
        ASSERT_TRUE(vault->rename(at("a.md"), at("b.md")));
        EXPECT_TRUE(record(second).gone);
        EXPECT_EQ(id_of("b.md"), first);

        // Leaving for .wendle counts as a removal, since nothing there is recorded. Coming back
        // makes a new record and doesn't revive the one marked gone.
        ASSERT_TRUE(vault->rename(at("b.md"), at(".wendle/trash/b.md")));
        EXPECT_TRUE(record(first).gone);
        ASSERT_TRUE(vault->rename(at(".wendle/trash/b.md"), at("b.md")));
        EXPECT_NE(id_of("b.md"), first);
        EXPECT_FALSE(id_of("b.md").empty());

        ASSERT_TRUE(vault->write(at("x.md"), "x"));
        std::string const x = id_of("x.md");
        // Here the ending changes as well, but the record is kept and only marked as moved.
        ASSERT_TRUE(vault->rename(at("x.md"), at("y.txt")));
        EXPECT_EQ(id_of("y.txt"), x);
        EXPECT_TRUE(record(x).moved);

        // Removing "B" reaches the folder and the note that came into it by renaming, because the
        // walk goes by where they are now.
        ASSERT_TRUE(vault->remove(at("B")));
        EXPECT_TRUE(record(a).gone);
        EXPECT_TRUE(record(n).gone);
        EXPECT_TRUE(id_of("B/C/n.md").empty());
    }

} // namespace mirror

// An open remote vault reads its mirror as the disk storage reads the same
// folder: every answer (bytes, sizes, listings, errors) of the one is the
// other's, over a mirror prepared before it opens.
namespace read_side {

    using wendle_fs::path::VPath;

    VPath vp(std::string_view text)
    {
        return VPath::parse(text).value();
    }

    // The same mirror seen twice, through an opened remote vault and through plain disk storage.
    // The files are put in place before the opening, so none of them was written through the
    // vault.
    struct Prepared {
        wendle_test::TempDir dir;
        fs::path record = dir.path() / "h" / "v1" / "Team.wremote";
        fs::path mirror = record.parent_path() / "vault";
        std::unique_ptr<RemoteFs> vault;
        std::unique_ptr<wendle_fs::disk::DiskFs> disk;

        Prepared()
        {
            EXPECT_TRUE((Remote { "http://127.0.0.1:9", "v1", "Team", "" }.write(record)));
            put("top.md", "t");
            put(".wendle/state", "s");
            put("a/x.md", "x");
            // "ab.md" and the folder "ab" start like the folder "a", so a listing of "a" that
            // matched on bare prefixes would show.
            put("ab.md", "ab");
            put("ab/c.md", "c");
            put("pic.png", std::string("\x89PNG\r\n\x1a\n", 8));
            fs::create_directories(mirror / "a" / "sub");
            // Nobody listens at that address: the threads only nap.
            Tuning idle;
            idle.pull = false;
            idle.push = false;
            auto opened = RemoteFs::open(record,
                std::make_shared<wendle_remote::client::Client>("http://127.0.0.1:9", std::make_shared<NoKeep>()),
                std::move(idle));
            EXPECT_TRUE(opened) << opened.error().message();
            if (opened)
                vault = std::move(*opened);
            disk = std::make_unique<wendle_fs::disk::DiskFs>(mirror);
        }
        void put(std::string const& path, std::string const& bytes) const
        {
            fs::create_directories((mirror / path).parent_path());
            // The stream is a temporary that closes at the end of the statement, so the bytes are
            // on disk when put returns.
            std::ofstream(mirror / path, std::ios::binary) << bytes;
        }
    };

    // Folders get a trailing slash, so a wrong is_dir makes the lists differ too. Sorting takes
    // the order of listing out of the comparison.
    std::vector<std::string> names(std::vector<wendle_fs::DirEntry> const& entries)
    {
        std::vector<std::string> out;
        for (auto const& entry : entries)
            out.push_back(entry.name + (entry.is_dir ? "/" : ""));
        std::ranges::sort(out);
        return out;
    }

    TEST(ReadSide, EveryAnswerIsTheDisksOverTheSameMirror)
    {
        Prepared at;
        ASSERT_TRUE(at.vault);
        wendle_fs::Fs& remote = *at.vault;
        wendle_fs::Fs& disk = *at.disk;

        // Besides files and folders there are the awkward ones: a missing file at the top, one in
        // a missing folder, one in an existing folder, and a path that goes on below a file.
        std::vector<VPath> const paths { vp("top.md"), vp(".wendle/state"), vp("a"), vp("a/x.md"), vp("a/sub"),
            vp("ab.md"), vp("ab"), vp("ab/c.md"), vp("pic.png"), vp("missing.md"), vp("gone/1.md"), vp("a/x.md/under"),
            vp("a/missing.md") };
        for (VPath const& path : paths) {
            SCOPED_TRACE(path.text());
            // The same value, or an error of the same kind.
            auto same = [](auto const& r, auto const& d, auto&& seen) {
                // Asserted first, because the branches below read the value or the error according
                // to the disk's answer. Errors are compared by kind only, so their messages may
                // differ.
                ASSERT_EQ(r.has_value(), d.has_value());
                if (d)
                    EXPECT_EQ(seen(*r), seen(*d));
                else
                    EXPECT_EQ(r.error().kind(), d.error().kind());
            };
            auto itself = [](auto const& v) { return v; };
            same(remote.read(path), disk.read(path), itself);
            same(remote.metadata(path), disk.metadata(path), itself);
            EXPECT_EQ(remote.taken(path), disk.taken(path));

            same(remote.read_dir(path), disk.read_dir(path), [](auto const& entries) { return names(entries); });
        }
        EXPECT_EQ(names(remote.read_dir(std::nullopt).value()), names(disk.read_dir(std::nullopt).value()));
        // A fixed list as well, since two equal answers could be wrong in the same way. "ab.md"
        // comes before "ab/" because '.' sorts before '/'.
        EXPECT_EQ(names(remote.read_dir(std::nullopt).value()),
            (std::vector<std::string> { ".wendle/", "a/", "ab.md", "ab/", "pic.png", "top.md" }));

        // The answers come in the order of the paths, one for each, with the missing ones holding
        // an error in their place.
        auto many = remote.metadata_many(paths);
        ASSERT_EQ(many.size(), paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            auto one = disk.metadata(paths[i]);
            ASSERT_EQ(many[i].has_value(), one.has_value()) << paths[i].text();
            if (one) {
                EXPECT_EQ(*many[i], *one) << paths[i].text();
            }
        }
        EXPECT_TRUE(remote.metadata_many({}).empty());
    }

    TEST(ReadSide, AnOpenedFileSeeksAndEndsAsOnDisk)
    {
        Prepared at;
        ASSERT_TRUE(at.vault);
        auto opened = at.vault->open(vp("ab.md"));
        ASSERT_THAT(opened, wendle_test::IsOk());
        auto& reader = **opened;
        EXPECT_THAT(reader.stream_len(), wendle_test::HoldsValue(2u));
        // One byte before the end of "ab" leaves just the "b" to read.
        ASSERT_THAT(reader.seek(-1, wendle_fs::SeekFrom::End), wendle_test::IsOk());
        std::string rest;
        EXPECT_THAT(reader.read_to_end(rest), wendle_test::HoldsValue(1u));
        EXPECT_EQ(rest, "b");
        ASSERT_THAT(reader.rewind(), wendle_test::IsOk());
        // One more than the file's two bytes, so an exact read has to fail instead of giving a
        // short answer.
        char three[3];
        EXPECT_THAT(reader.read_exact(three), wendle_test::FailedWithKind(wendle_shared::ErrorKind::UnexpectedEof));
        EXPECT_THAT(at.vault->open(vp("missing.md")), wendle_test::FailedWithKind(wendle_shared::ErrorKind::NotFound));
    }

} // namespace read_side

} // namespace opened_tests
