// A remote vault's saved sync state: its exact written form, what reads and
// what makes the empty state, damaged files kept aside, the walks that make
// paths from records, folder records made on the way, and the sync state a
// failed request stands for.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "support/temp_dir.hpp"
#include "wendle_remote/saved.hpp"

namespace saved_tests {

using namespace wendle_remote::remote;
namespace proto = wendle_remote::proto;
namespace client = wendle_remote::client;
namespace s = wendle_fs::sync_state;

// Checks the saved state from both ends: as text, through write, read and load, and as a map from
// id to record, where `parent` names another key and the path helpers follow it upward. The last
// tests cover fresh ids and the rules that turn record flags and request failures into a sync
// state. No test shares state with another; each builds its own maps or temporary folder. The
// helper here sets no kind, so the tests count on a fresh Local being a folder that isn't on the
// server.
Local folder(std::string name, std::optional<std::string> parent = {})
{
    Local r;
    r.name = std::move(name);
    r.parent = std::move(parent);
    return r;
}

TEST(Saved, WrittenCompactInItsKeyOrder)
{
    Saved saved;
    saved.seq = 7;
    Local top = folder("Notes");
    top.on_server = true;
    saved.nodes["f"] = top;
    // Compared as whole text, so a reordered key or an added space fails. An absent role is
    // written as null, while an absent parent or hash is left out; `stuck` appears only when true,
    // though the other flags are written even when false.
    EXPECT_EQ(saved.write(),
        R"({"seq":7,"role":null,"nodes":{"f":{"name":"Notes","kind":"folder","on_server":true,"moved":false,)"
        R"("edited":false,"gone":false}}})");

    Local picture;
    picture.parent = "f";
    picture.name = "p.png";
    picture.kind = proto::Kind::File;
    picture.hash = "h1";
    picture.base = "h0";
    picture.theirs = "h2";
    picture.stuck = true;
    picture.size = std::pair { 640u, 480u };
    picture.seen_hash = "h0";
    Local page;
    page.name = "a.md";
    page.kind = proto::Kind::Page;
    // The length is given because a string made from the bare literal would end at its leading
    // zero byte. Bytes are written as unsigned numbers, so this one becomes [0,1,255].
    page.pushed = std::string("\x00\x01\xff", 3);
    page.seen = "\x02";
    page.written = "w1";
    page.written_at = "\x03";
    Saved both;
    both.role = proto::Role::Commenter;
    both.nodes["p"] = picture;
    both.nodes["q"] = page;
    EXPECT_EQ(both.write(),
        R"({"seq":0,"role":"commenter","nodes":{"p":{"parent":"f","name":"p.png","kind":"file","hash":"h1",)"
        R"("base":"h0","theirs":"h2","on_server":false,"moved":false,"edited":false,"gone":false,"stuck":true,)"
        R"("size":[640,480],"seen_hash":"h0"},"q":{"name":"a.md","kind":"page","on_server":false,"moved":false,)"
        R"("edited":false,"gone":false,"pushed":[0,1,255],"seen":[2],"written":"w1","written_at":[3]}}})");
    EXPECT_EQ(Saved::read(both.write()), both);
}

TEST(Saved, WhatReadsAndWhatDoesnt)
{
    // Keys may come in any order, unknown ones are passed over at both levels, and a missing role
    // or flag takes its default.
    auto read = Saved::read(R"({"nodes":{"n":{"kind":"page","extra":[1],"name":"a.md"}},"other":{},"seq":3})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->seq, 3u);
    EXPECT_FALSE(read->role);
    Local expected;
    expected.name = "a.md";
    expected.kind = proto::Kind::Page;
    EXPECT_EQ(read->nodes.at("n"), expected);
    EXPECT_EQ(Saved::read(R"({"seq":1,"role":"editor","nodes":{}})")->role, proto::Role::Editor);

    // Each text breaks one rule: a required key is missing, a kind or role isn't a known word in
    // its exact case, a byte is past 255, a flag is a number, seq is negative, size isn't a pair,
    // or the text ends early. One bad node refuses the whole state.
    for (char const* bad : {
             R"({"nodes":{}})",
             R"({"seq":1})",
             R"({"seq":1,"nodes":{"n":{"name":"a"}}})",
             R"({"seq":1,"nodes":{"n":{"kind":"page"}}})",
             R"({"seq":1,"nodes":{"n":{"name":"a","kind":"Page"}}})",
             R"({"seq":1,"nodes":{"n":{"name":"a","kind":"page","pushed":[256]}}})",
             R"({"seq":1,"nodes":{"n":{"name":"a","kind":"page","gone":1}}})",
             R"({"seq":-1,"nodes":{}})",
             R"({"seq":1,"role":"owner","nodes":{}})",
             R"({"seq":1,"nodes":{"n":{"name":"a","kind":"file","size":[1]}}})",
             R"({"seq":1,"nodes":{})",
             "",
         }) {
        EXPECT_FALSE(Saved::read(bad)) << bad;
    }
}

TEST(Saved, ADamagedFileIsKeptAsideAndGivesTheEmptyState)
{
    wendle_test::TempDir dir;
    // With no file yet, loading gives the empty state too.
    EXPECT_EQ(Saved::load(dir.path()), Saved {});
    // This is well-formed JSON, but its node has no kind, so damage means anything that doesn't
    // read as a saved state.
    std::string const damaged = R"({"seq":4,"nodes":{"n":{"name":"a"}}})";
    // The unnamed stream closes at the end of the statement, so the text is on disk before load
    // looks for it.
    std::ofstream(dir.path() / "state.json") << damaged;
    EXPECT_EQ(Saved::load(dir.path()), Saved {});
    std::ifstream aside(dir.path() / "state.json.damaged");
    std::string kept((std::istreambuf_iterator<char>(aside)), {});
    EXPECT_EQ(kept, damaged);

    Saved good;
    good.seq = 9;
    good.nodes["f"] = folder("F");
    std::ofstream(dir.path() / "state.json", std::ios::trunc) << good.write();
    EXPECT_EQ(Saved::load(dir.path()), good);
}

TEST(Paths, MadeThroughParentsWithinTheirBound)
{
    std::map<std::string, Local> nodes;
    nodes["a"] = folder("A");
    nodes["b"] = folder("B", "a");
    nodes["n"] = folder("n.md", "b");
    nodes["orphan"] = folder("x", "missing");
    // These two are each other's parent, so a walk without a bound would never end.
    nodes["l1"] = folder("L1", "l2");
    nodes["l2"] = folder("L2", "l1");
    EXPECT_EQ(path_of(nodes, "n"), "A/B/n.md");
    EXPECT_FALSE(path_of(nodes, "orphan"));
    EXPECT_FALSE(path_of(nodes, "l1"));
    // Records without a path are left out: of the six, only three are listed.
    EXPECT_EQ(
        index_of(nodes), (std::map<std::string, std::string> { { "A", "a" }, { "A/B", "b" }, { "A/B/n.md", "n" } }));

    std::map<std::string, Local> chain;
    chain["0"] = folder("d");
    // Record i has i + 1 names in its path, so MAX_DEPTH - 1 is the deepest record that still has
    // one, and the next is one name too deep.
    for (size_t i = 1; i <= MAX_DEPTH; ++i)
        chain[std::to_string(i)] = folder("d", std::to_string(i - 1));
    EXPECT_TRUE(path_of(chain, std::to_string(MAX_DEPTH - 1)));
    EXPECT_FALSE(path_of(chain, std::to_string(MAX_DEPTH)));
}

TEST(Paths, FolderRecordsAreMadeOnTheWay)
{
    std::map<std::string, Local> nodes;
    std::map<std::string, std::string> by_path;
    // The empty path is the top of the vault, which has no record and so no id.
    EXPECT_FALSE(ensure_dirs(nodes, by_path, ""));
    auto b = ensure_dirs(nodes, by_path, "a/b");
    ASSERT_TRUE(b);
    ASSERT_EQ(nodes.size(), 2u);
    std::string const a = by_path.at("a");
    EXPECT_EQ(nodes.at(*b).parent, a);
    EXPECT_EQ(nodes.at(*b).name, "b");
    EXPECT_TRUE(waiting(nodes.at(*b)));
    // The second call finds the path in `by_path` and returns the same id without adding a record.
    EXPECT_EQ(ensure_dirs(nodes, by_path, "a/b"), b);
    EXPECT_EQ(nodes.size(), 2u);
    // `by_path` is kept in step with `nodes`: indexing the records afresh gives the same map.
    EXPECT_EQ(index_of(nodes), by_path);

    // A path held by a file gets a folder record of its own.
    Local file;
    file.name = "a";
    file.kind = proto::Kind::File;
    std::map<std::string, Local> held { { "f", file } };
    std::map<std::string, std::string> held_paths { { "a", "f" } };
    auto made = ensure_dirs(held, held_paths, "a");
    ASSERT_TRUE(made);
    EXPECT_NE(*made, "f");
    EXPECT_EQ(held_paths.at("a"), *made);
}

TEST(Ids, FreshLowerCaseHex)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string const id = new_id();
        EXPECT_EQ(id.size(), 24u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        seen.insert(id);
    }
    // A repeated id would leave the set smaller than 100.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(States, WaitingHaltedAndWhatAFailureStandsFor)
{
    Local sent;
    sent.on_server = true;
    EXPECT_FALSE(waiting(sent));
    EXPECT_TRUE(waiting(Local {}));
    // Each flag is set on a fresh copy, which shows that one alone is enough to wait, and that
    // `stuck` overrides it.
    for (bool Local::*flag : { &Local::gone, &Local::moved, &Local::edited }) {
        Local marked = sent;
        marked.*flag = true;
        EXPECT_TRUE(waiting(marked));
        marked.stuck = true;
        EXPECT_FALSE(waiting(marked));
    }

    struct Row {
        client::Error error;
        wendle_fs::SyncState state;
    };
    // A 404 and a 410 both stand for a deleted vault and drop the message; a 500 or an unreadable
    // answer counts as offline and keeps it.
    std::vector<Row> const rows {
        { client::Error::unreachable("timed out"), s::Offline { "timed out" } },
        { client::Error::signed_out("Sign in again."), s::SignedOut { "Sign in again." } },
        { client::Error::server(403, "Not yours.", "unshared"), s::Unshared { "Not yours." } },
        { client::Error::server(404, "Gone.", std::nullopt), s::Deleted {} },
        { client::Error::server(410, "Gone.", std::nullopt), s::Deleted {} },
        { client::Error::server(500, "Broken.", std::nullopt), s::Offline { "Broken." } },
        { client::Error::unrecognised("line 1 column 2"), s::Offline { "line 1 column 2" } },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.error.message());
        EXPECT_EQ(state_for(row.error), row.state);
    }
    std::vector<wendle_fs::SyncState> const stopping { s::SignedOut { "x" }, s::Unshared { "x" }, s::Deleted {} };
    // Offline is among these: a lost connection doesn't halt the vault, unlike a lost sign-in,
    // share or vault.
    std::vector<wendle_fs::SyncState> const going { s::Connecting {}, s::UpToDate {}, s::Sending { 2 },
        s::Offline { "x" } };
    for (auto const& state : stopping)
        EXPECT_TRUE(halted(state)) << state.index();
    for (auto const& state : going)
        EXPECT_FALSE(halted(state)) << state.index();
}

} // namespace saved_tests
