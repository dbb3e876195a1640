// The page store of an open remote vault: pages loaded from their files and
// let go 64 at a time, a page brought up to the server's and written to the
// mirror, and the version lists and texts the history panel asks for,
// answered from caches that background fetches fill.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "scripted_vault.hpp"
#include "support/eventually.hpp"
#include "wendle_fs/io.hpp"

namespace pages_tests {

using namespace wendle_remote::remote;
namespace fs = std::filesystem;
namespace proto = wendle_remote::proto;
using wendle_fs::path::VPath;
using wendle_test::RemoteReply;
using wendle_test::RemoteRequest;

Local record_of(std::string name, proto::Kind kind, bool on_server = true)
{
    Local record;
    record.name = std::move(name);
    record.kind = kind;
    record.on_server = on_server;
    return record;
}

Local page_record(std::string name, bool on_server = true)
{
    return record_of(std::move(name), proto::Kind::Page, on_server);
}

size_t page_files(fs::path const& sync)
{
    size_t n = 0;
    for (auto const& entry : fs::directory_iterator(sync / "pages"))
        n += entry.path().extension() == ".vexa";
    return n;
}

TEST(PageStore, LoadsLetGoAndFirstFetch)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    {
        std::lock_guard held(inner.state_lock);
        inner.state.nodes["p1"] = page_record("plan.md");
        Inner::reindex(inner.state);
        EXPECT_EQ(wendle_shared::hex::encode(inner.loaded(inner.state, "p1").version()), "00");
    }
    place.serve_page("p1", "from the server");
    inner.fetch_page("p1");
    EXPECT_EQ(place.server().count("GET", "/wendle/v1/vaults/v1/pages/p1?since=00"), 1u);
    EXPECT_EQ(wendle_fs::io::read_file(place.mirror / "plan.md").value_or(""), "from the server");
    {
        std::lock_guard held(inner.state_lock);
        EXPECT_FALSE(inner.state.nodes.at("p1").edited) << "the mirror is written around the recording";
        EXPECT_TRUE(inner.state.dirty);
    }

    for (bool const closing : { true, false }) {
        SCOPED_TRACE(closing ? "closed" : "open");
        std::lock_guard held(inner.state_lock);
        inner.state.pages.clear();
        for (auto const& entry : fs::directory_iterator(place.sync / "pages"))
            fs::remove(entry.path());
        inner.closed = closing;
        for (int i = 0; i < 256; ++i)
            inner.loaded(inner.state, fmt::format("q{:03}", i)).set_text("text");
        EXPECT_EQ(page_files(place.sync), 0u);
        inner.loaded(inner.state, "last");
        EXPECT_EQ(inner.state.pages.size(), 193u);
        EXPECT_EQ(page_files(place.sync), closing ? 0u : 64u);
        // Map order: the first 64 ids are the ones let go.
        EXPECT_FALSE(inner.state.pages.contains("q063"));
        EXPECT_TRUE(inner.state.pages.contains("q064"));
    }
    inner.closed = false;
    // A page let go comes back from its file with its text; one unchanged
    // since then isn't written again when let go once more.
    std::lock_guard held(inner.state_lock);
    EXPECT_EQ(inner.loaded(inner.state, "q000").text(), "text");
    auto const stamp = fs::last_write_time(inner.page_path("q000"));
    fs::last_write_time(inner.page_path("q000"), stamp - std::chrono::hours(1));
    inner.state.saved_versions["q000"] = inner.loaded(inner.state, "q000").version();
    for (int i = 0; i < 300; ++i)
        inner.loaded(inner.state, fmt::format("r{:03}", i));
    EXPECT_FALSE(inner.state.pages.contains("q000"));
    EXPECT_EQ(fs::last_write_time(inner.page_path("q000")), stamp - std::chrono::hours(1));
}

TEST(PageStore, FetchingAPage)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    place.serve_page("p1", "same");
    auto reset = [&](bool live) {
        std::lock_guard held(inner.state_lock);
        inner.state.nodes.clear();
        inner.state.pages.clear();
        inner.state.live.clear();
        inner.drop_page_files(inner.state, "p1");
        inner.state.nodes["p1"] = page_record("plan.md");
        Inner::reindex(inner.state);
        if (live)
            inner.state.live["p1"];
        inner.state.dirty = false;
    };

    // Joined live: the bytes wait on the session, the mirror is left alone.
    reset(true);
    inner.fetch_page("p1");
    {
        std::lock_guard held(inner.state_lock);
        ASSERT_EQ(inner.state.live.at("p1").received.size(), 1u);
        EXPECT_FALSE(inner.state.live.at("p1").received[0].empty());
        EXPECT_EQ(inner.loaded(inner.state, "p1").text(), "");
    }
    EXPECT_FALSE(fs::exists(place.mirror / "plan.md"));

    // The mirror already holds the text: nothing written, but saved later.
    reset(false);
    fs::create_directories(place.mirror);
    {
        std::ofstream(place.mirror / "plan.md") << "same";
    }
    auto const stamp = fs::last_write_time(place.mirror / "plan.md") - std::chrono::hours(1);
    fs::last_write_time(place.mirror / "plan.md", stamp);
    inner.fetch_page("p1");
    EXPECT_EQ(fs::last_write_time(place.mirror / "plan.md"), stamp);
    {
        std::lock_guard held(inner.state_lock);
        EXPECT_TRUE(inner.state.dirty);
        EXPECT_EQ(inner.loaded(inner.state, "p1").text(), "same");
    }

    // Removed while the request was out: the answer is dropped.
    reset(false);
    place.hook([&](RemoteRequest const&) -> std::optional<RemoteReply> {
        std::lock_guard held(inner.state_lock);
        inner.state.nodes.erase("p1");
        inner.state.pages.erase("p1");
        return std::nullopt;
    });
    inner.fetch_page("p1");
    {
        std::lock_guard held(inner.state_lock);
        EXPECT_FALSE(inner.state.pages.contains("p1"));
        EXPECT_FALSE(inner.state.dirty);
    }

    // A failed request changes nothing.
    reset(false);
    fs::remove(place.mirror / "plan.md");
    place.hook([](RemoteRequest const&) -> std::optional<RemoteReply> {
        return RemoteReply { 500, R"({"error":"Broken."})" };
    });
    inner.fetch_page("p1");
    std::lock_guard held(inner.state_lock);
    EXPECT_EQ(inner.loaded(inner.state, "p1").text(), "");
    EXPECT_FALSE(inner.state.dirty);
    EXPECT_FALSE(fs::exists(place.mirror / "plan.md"));
}

// The history panel's questions, with the clock in the test's hands.
struct History {
    wendle_test::ScriptedVault place;
    std::shared_ptr<std::chrono::steady_clock::time_point> clock
        = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::seconds(100));
    std::unique_ptr<RemoteFs> vault;
    std::atomic<int> lists { 0 };
    std::atomic<int> texts { 0 };
    std::atomic<bool> failing { false };
    std::atomic<int> called_free { 0 };
    /// Calls of the change callback, whether or not it found the lock free.
    std::atomic<int> changes { 0 };

    History()
    {
        Tuning tuning = wendle_test::ScriptedVault::idle();
        tuning.now = [c = clock] { return *c; };
        vault = place.open(std::move(tuning));
        place.hook([this](RemoteRequest const& request) -> std::optional<RemoteReply> {
            if (failing)
                return RemoteReply { 500, R"({"error":"Broken."})" };
            std::string_view const target = request.target;
            if (target.ends_with("/versions")) {
                ++lists;
                return RemoteReply {
                    200,
                    R"([{"n":1,"started":1000,"ended":1700000001999,"author":{"id":"u1","name":"Ann","color":"#e06c75"}},)"
                    R"({"n":2,"started":1000,"ended":1700000100000,"author":{"id":"u2","name":"Bob","color":"#61afef"}}])"
                };
            }
            if (target.find("/versions/") != std::string_view::npos) {
                ++texts;
                return RemoteReply { 200, "text of " + std::string(target.substr(target.rfind('/') + 1)),
                    "text/plain" };
            }
            return std::nullopt;
        });
        Inner& inner = *vault->inner();
        vault->on_change([this, &inner] {
            // Runs without the vault's lock.
            ++changes;
            if (inner.state_lock.try_lock()) {
                inner.state_lock.unlock();
                ++called_free;
            }
        });
        std::lock_guard held(inner.state_lock);
        State& st = inner.state;
        st.nodes["f"] = record_of("Notes", proto::Kind::Folder);
        st.nodes["p"] = page_record("plan.md");
        st.nodes["p"].parent = "f";
        st.nodes["n"] = page_record("new.md", false);
        st.nodes["pic"] = record_of("a.png", proto::Kind::File);
        Inner::reindex(st);
    }
    ~History() { vault->on_change(nullptr); }
    bool fetching() const
    {
        std::lock_guard held(vault->inner()->state_lock);
        return !vault->inner()->state.fetching.empty();
    }
};

TEST(PageHistory, VersionLists)
{
    History h;
    for (char const* path : { "Notes", "a.png", "new.md", "elsewhere.md" })
        EXPECT_EQ(h.vault->versions(*VPath::parse(path)), std::nullopt) << path;
    EXPECT_FALSE(h.fetching());
    EXPECT_EQ(h.lists, 0);

    VPath const plan = *VPath::parse("Notes/plan.md");
    EXPECT_EQ(h.vault->versions(plan), std::nullopt);
    *h.clock += std::chrono::seconds(1);
    (void)h.vault->versions(plan);
    // Waited for without the lock, which the callback must find free.
    ASSERT_TRUE(wendle_test::eventually([&] { return h.changes >= 1; }));
    EXPECT_GE(h.called_free, 1);
    ASSERT_TRUE(wendle_test::eventually([&] { return !h.fetching(); }));
    EXPECT_EQ(h.lists, 1);
    auto listed = h.vault->versions(plan);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].author, "Ann");
    EXPECT_EQ((*listed)[0].color, "#e06c75");
    EXPECT_EQ((*listed)[0].n, 1u);
    EXPECT_EQ((*listed)[0].at, 1700000001u);
    EXPECT_EQ((*listed)[1].at, 1700000100u);
    EXPECT_EQ(h.lists, 1) << "a fresh list answers from the cache";

    // Stale: the old list still answers while a new fetch runs.
    *h.clock += std::chrono::seconds(6);
    h.failing = true;
    EXPECT_EQ(h.vault->versions(plan), listed);
    ASSERT_TRUE(wendle_test::eventually([&] { return !h.fetching(); }));
    EXPECT_EQ(h.vault->versions(plan), listed) << "a failed fetch keeps the old list";
    // That look, still stale, fetched again while the server failed: it
    // ends before the server mends, or it could read either.
    ASSERT_TRUE(wendle_test::eventually([&] { return !h.fetching(); }));
    h.failing = false;
    EXPECT_EQ(h.vault->versions(plan), listed);
    ASSERT_TRUE(wendle_test::eventually([&] { return !h.fetching(); }));
    EXPECT_EQ(h.lists, 2);
}

TEST(PageHistory, VersionTexts)
{
    History h;
    VPath const plan = *VPath::parse("Notes/plan.md");
    h.failing = true;
    EXPECT_EQ(h.vault->version_text(plan, 1), std::nullopt);
    ASSERT_TRUE(wendle_test::eventually([&] { return !h.fetching(); }));
    EXPECT_EQ(h.vault->version_text(plan, 1), std::nullopt) << "a failed fetch leaves nothing";
    // That look asked again while the server still failed: its fetch ends
    // before the server mends, or it could read either.
    ASSERT_TRUE(wendle_test::eventually([&] { return !h.fetching(); }));
    h.failing = false;
    EXPECT_EQ(h.vault->version_text(plan, 1), std::nullopt) << "asked again, it fetches";
    ASSERT_TRUE(wendle_test::eventually([&] { return !h.fetching(); }));
    EXPECT_EQ(h.vault->version_text(plan, 1), "text of 1");
    int const asked = h.texts;
    EXPECT_EQ(h.vault->version_text(plan, 1), "text of 1");
    EXPECT_EQ(h.texts, asked);

    Inner& inner = *h.vault->inner();
    {
        std::lock_guard held(inner.state_lock);
        inner.state.version_texts.clear();
        for (uint64_t n = 1; n <= 500; ++n)
            inner.state.version_texts[{ "p", n + 1000 }] = "kept";
    }
    // The 501st is kept with the others.
    (void)h.vault->version_text(plan, 7);
    ASSERT_TRUE(wendle_test::eventually([&] { return !h.fetching(); }));
    {
        std::lock_guard held(inner.state_lock);
        EXPECT_EQ(inner.state.version_texts.size(), 501u);
    }
    // The 502nd empties the cache first.
    (void)h.vault->version_text(plan, 8);
    ASSERT_TRUE(wendle_test::eventually([&] { return !h.fetching(); }));
    std::lock_guard held(inner.state_lock);
    ASSERT_EQ(inner.state.version_texts.size(), 1u);
    EXPECT_EQ(inner.state.version_texts.begin()->second, "text of 8");
}

} // namespace pages_tests
