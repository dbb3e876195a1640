// What the mirror last agreed with the server: each page's record knows the
// hash of what the app last wrote into its mirror file, and its journal keeps
// what changed since the page's file was saved. At opening a file only
// behind follows the page and is never taken for an edit; a file changed
// outside the app is merged into the page; a kill loses neither edits nor
// the knowledge of what the mirror was written with.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include <fmt/format.h>

#include "scripted_vault.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_remote/journal.hpp"

namespace mirror_tests {

using namespace wendle_remote::remote;
namespace fs = std::filesystem;
namespace proto = wendle_remote::proto;
using wendle_fs::path::VPath;
using wendle_remote::page::Page;

std::string read(fs::path const& path)
{
    return wendle_fs::io::read_file(path).value_or("<missing>");
}

void put(fs::path const& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

Local page_record(std::string name)
{
    Local record;
    record.name = std::move(name);
    record.kind = proto::Kind::Page;
    record.on_server = true;
    return record;
}

std::string big(size_t bytes)
{
    std::string out;
    while (out.size() < bytes)
        out += "A long line pasted on the other computer, again and again. ";
    return out + "\n";
}

// One note as the last run left it: the text the app last wrote into the
// mirror (`written`, none for a state saved before such hashes were kept),
// what the page went on to hold (`page`, as the page's file), and what the
// file holds at opening (`file`).
struct LeftBehind {
    char const* what;
    std::optional<std::string> written;
    std::string page;
    std::string file;
    // After opening.
    bool edited;
    std::string page_after;
    std::string file_after;
};

TEST(MirrorAgreement, OpeningTellsAFileOnlyBehindFromOneChangedOutside)
{
    std::string const pasted = big(1 << 20);
    LeftBehind const cases[] = {
        { "the file holds the page's text", "plan\n", "plan\n", "plan\n", false, "plan\n", "plan\n" },
        { "behind: the server's line came in after the app wrote the file", "one\n", "one\ntwo\n", "one\n", false,
            "one\ntwo\n", "one\ntwo\n" },
        { "behind a megabyte pasted elsewhere", "# Trip\n\nEighty-six bytes or so, as the note began.\n",
            "# Trip\n\n" + pasted, "# Trip\n\nEighty-six bytes or so, as the note began.\n", false,
            "# Trip\n\n" + pasted, "# Trip\n\n" + pasted },
        { "changed outside, the page as the app left it", "plan\n", "plan\n", "plan\nmore\n", true, "plan\nmore\n",
            "plan\nmore\n" },
        { "changed outside while the page went on", "a\nb\nc\n", "a\nb\nc\nserver\n", "a\nB\nc\n", true,
            "a\nB\nc\nserver\n", "a\nB\nc\nserver\n" },
        { "a state from before the app kept what it wrote: the file counts", std::nullopt, "plan\n", "plan, offline\n",
            true, "plan, offline\n", "plan, offline\n" },
        { "a stamp written outside while the page took another writer's",
            "---\nupdated: 2027-01-01T17:30:05Z\n---\nplan\n",
            "---\nupdated: 2027-01-01T17:29:45Z\n---\nplan\nserver\n",
            "---\nupdated: 2027-01-01T17:31:12Z\n---\nplan\n", true,
            "---\nupdated: 2027-01-01T17:31:12Z\n---\nplan\nserver\n",
            "---\nupdated: 2027-01-01T17:31:12Z\n---\nplan\nserver\n" },
    };
    for (LeftBehind const& c : cases) {
        SCOPED_TRACE(c.what);
        wendle_test::ScriptedVault place;
        Page page;
        page.set_text(c.written.value_or(""));
        Saved saved;
        saved.seq = 3;
        Local record = page_record("plan.md");
        if (c.written) {
            record.written = proto::hash(*c.written);
            record.written_at = page.version();
        }
        saved.nodes["p1"] = record;
        page.set_text(c.page);
        put(place.sync / "state.json", saved.write());
        put(place.sync / "pages" / "p1.vexa", page.snapshot().value());
        put(place.mirror / "plan.md", c.file);

        auto vault = place.open();
        ASSERT_TRUE(vault);
        Inner& inner = *vault->inner();
        std::lock_guard held(inner.state_lock);
        Local const& now = inner.state.nodes.at("p1");
        EXPECT_EQ(now.edited, c.edited);
        EXPECT_TRUE(inner.loaded(inner.state, "p1").text() == c.page_after);
        EXPECT_TRUE(read(place.mirror / "plan.md") == c.file_after);
        EXPECT_EQ(now.written, proto::hash(c.file_after)) << "what the file holds now is the app's";
    }
}

// A run killed: a newer opening of the place takes over while the old one
// is still there, so the old one saves nothing more, as a killed app would.
struct Killed {
    wendle_test::ScriptedVault place;
    std::unique_ptr<RemoteFs> first;

    std::unique_ptr<RemoteFs> after_the_kill()
    {
        auto again = place.open();
        EXPECT_TRUE(again);
        return again;
    }
};

TEST(MirrorAgreement, AKillLosesNeitherEditsNorWhatTheFileWasWrittenWith)
{
    Killed run;
    run.first = run.place.open();
    ASSERT_TRUE(run.first);
    Inner& first = *run.first->inner();
    {
        std::lock_guard held(first.state_lock);
        first.state.nodes["p1"] = page_record("plan.md");
        Inner::reindex(first.state);
    }
    // The server's page came in and was saved with the state.
    run.place.serve_page("p1", "from the server\n");
    first.fetch_page("p1");
    first.persist(false);
    ASSERT_EQ(read(run.place.mirror / "plan.md"), "from the server\n");

    // Then, unsaved: a write through the vault (the page takes the text),
    // and a newer server text fetched into the mirror.
    ASSERT_TRUE(run.first->write(*VPath::parse("plan.md"), "from the server\nand typed here\n"));
    run.place.serve_page("p1", "from the server, changed\n");
    first.fetch_page("p1");
    std::string const last = read(run.place.mirror / "plan.md");
    ASSERT_NE(last.find("typed here"), std::string::npos);
    ASSERT_NE(last.find("changed"), std::string::npos);

    // Killed now: state.json still says the mirror holds the server's first
    // text, and nothing says the page was edited.
    {
        auto const saved = Saved::read(read(run.place.sync / "state.json"));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->nodes.at("p1").written, proto::hash("from the server\n"));
        EXPECT_FALSE(saved->nodes.at("p1").edited);
    }
    auto again = run.after_the_kill();
    ASSERT_TRUE(again);
    Inner& second = *again->inner();
    std::lock_guard held(second.state_lock);
    Local const& record = second.state.nodes.at("p1");
    EXPECT_TRUE(record.edited) << "the typing is sent after the restart";
    EXPECT_EQ(record.written, proto::hash(last));
    EXPECT_EQ(second.loaded(second.state, "p1").text(), last) << "the page holds the typing and the server's text";
    EXPECT_EQ(read(run.place.mirror / "plan.md"), last) << "the file the app wrote isn't an edit of its own";
    std::string const edits = second.loaded(second.state, "p1").since(run.place.page_version("p1"));
    EXPECT_EQ(run.place.page_text_with("p1", edits), last) << "sent on, the server holds the typing once";
}

TEST(MirrorAgreement, AKillDuringTheMirrorsWriteIsNoEdit)
{
    // The journal notes the text before the file gets it: either text in the
    // file is the app's.
    for (bool written : { false, true }) {
        SCOPED_TRACE(written ? "the file written before the kill" : "killed before the file was written");
        wendle_test::ScriptedVault place;
        Page page;
        page.set_text("old\n");
        Saved saved;
        Local record = page_record("plan.md");
        record.written = proto::hash("old\n");
        record.written_at = page.version();
        saved.nodes["p1"] = record;
        put(place.sync / "state.json", saved.write());
        put(place.sync / "pages" / "p1.vexa", page.snapshot().value());
        std::string const before = page.version();
        page.set_text("old\nnew from the server\n");
        ASSERT_TRUE(append_journal(place.sync / "pages" / "p1.ops",
            journal_entry(Journaled::Kind::Updates, page.since(before))
                + journal_entry(Journaled::Kind::Written, proto::hash("old\nnew from the server\n") + page.version())));
        put(place.mirror / "plan.md", written ? "old\nnew from the server\n" : "old\n");
        // A last entry cut short by the kill is left out.
        ASSERT_TRUE(append_journal(place.sync / "pages" / "p1.ops", std::string("e\x40\0\0\0cut", 8)));

        auto vault = place.open();
        ASSERT_TRUE(vault);
        Inner& inner = *vault->inner();
        std::lock_guard held(inner.state_lock);
        EXPECT_FALSE(inner.state.nodes.at("p1").edited);
        EXPECT_EQ(read(place.mirror / "plan.md"), "old\nnew from the server\n");
    }
}

TEST(MirrorAgreement, AFileChangedOutsideWhileOpenIsMergedNotOverwritten)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    {
        std::lock_guard held(inner.state_lock);
        inner.state.nodes["p1"] = page_record("plan.md");
        Inner::reindex(inner.state);
    }
    place.serve_page("p1", "one\ntwo\n");
    inner.fetch_page("p1");
    ASSERT_EQ(read(place.mirror / "plan.md"), "one\ntwo\n");
    // Another program edits the file; the server's text moves on meanwhile.
    put(place.mirror / "plan.md", "one\ntwo\nthree, typed elsewhere\n");
    place.serve_page("p1", "zero\none\ntwo\n");
    inner.fetch_page("p1");
    EXPECT_EQ(read(place.mirror / "plan.md"), "zero\none\ntwo\nthree, typed elsewhere\n");
    std::lock_guard held(inner.state_lock);
    EXPECT_TRUE(inner.state.nodes.at("p1").edited);
    // Journals end with the save that holds them.
    EXPECT_TRUE(fs::exists(inner.journal_path("p1")));
}

// A note whose bytes aren't UTF-8 text (a legacy file copied into the
// mirror, a save of such bytes): a page holds text alone, so taking it in
// would replace the bytes on both sides. It stays byte for byte, the
// server's page as it was, nothing is sent, and the user is told once.
TEST(MirrorAgreement, ANoteThatIsNotUtf8IsKeptByteExactAndNeverSent)
{
    std::string const legacy = "caf\xe9 cr\xe8me\n";
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner* inner = vault->inner().get();
    {
        std::lock_guard held(inner->state_lock);
        inner->state.nodes["p1"] = page_record("plan.md");
        Inner::reindex(inner->state);
    }
    place.serve_page("p1", "one\n");
    inner->fetch_page("p1");
    ASSERT_EQ(read(place.mirror / "plan.md"), "one\n");

    auto unsent = [&](Inner& in, std::string const& text) {
        std::lock_guard held(in.state_lock);
        EXPECT_FALSE(in.state.nodes.at("p1").edited);
        EXPECT_EQ(in.loaded(in.state, "p1").text(), text);
        EXPECT_FALSE(in.state.by_path.contains("legacy.md")) << "no record: nothing to send";
    };
    // Another program writes such bytes; the server's page moves on.
    put(place.mirror / "plan.md", legacy);
    place.serve_page("p1", "one\ntwo\n");
    inner->fetch_page("p1");
    EXPECT_EQ(read(place.mirror / "plan.md"), legacy);
    // Saved through the vault, over it and as a new note.
    ASSERT_TRUE(vault->write(*VPath::parse("plan.md"), legacy));
    ASSERT_TRUE(vault->write(*VPath::parse("legacy.md"), legacy));
    EXPECT_EQ(read(place.mirror / "plan.md"), legacy);
    EXPECT_EQ(read(place.mirror / "legacy.md"), legacy);
    unsent(*inner, "one\ntwo\n");
    EXPECT_EQ(vault->take_notices(),
        (std::vector<std::string> { "“plan.md” isn't UTF-8 text: it's kept on this computer as it is, and not sent.",
            "“legacy.md” isn't UTF-8 text: it's kept on this computer as it is, and not sent." }));

    // Opened again, the files are looked at afresh: still nothing taken.
    inner->persist(false);
    vault.reset();
    auto again = place.open();
    ASSERT_TRUE(again);
    unsent(*again->inner(), "one\ntwo\n");
    EXPECT_EQ(read(place.mirror / "plan.md"), legacy);
    EXPECT_EQ(read(place.mirror / "legacy.md"), legacy);
}

TEST(MirrorAgreement, ASaveEndsTheJournal)
{
    wendle_test::ScriptedVault place;
    auto vault = place.open();
    ASSERT_TRUE(vault);
    Inner& inner = *vault->inner();
    ASSERT_TRUE(vault->write(*VPath::parse("plan.md"), "typed\n"));
    std::string id;
    {
        std::lock_guard held(inner.state_lock);
        id = inner.state.by_path.at("plan.md");
    }
    EXPECT_TRUE(fs::exists(inner.journal_path(id)));
    inner.persist(false);
    EXPECT_FALSE(fs::exists(inner.journal_path(id)));
    auto const saved = Saved::read(read(place.sync / "state.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->nodes.at(id).written, proto::hash("typed\n"));
    EXPECT_TRUE(saved->nodes.at(id).edited);
}

TEST(MergingEdits, WhatOursChangedIsCarriedOntoTheirs)
{
    struct Case {
        char const* what;
        std::string_view base;
        std::string_view ours;
        std::string_view theirs;
        std::string_view merged;
    };
    Case const cases[] = {
        { "nothing of ours", "abc", "abc", "abXc", "abXc" },
        { "an insertion where theirs changed nothing", "one two", "one and two", "one two three", "one and two three" },
        { "a removal of what theirs still holds", "keep drop keep", "keep keep", "KEEP drop keep", "KEEP keep" },
        { "both removed the same", "a b c", "a c", "a c", "a c" },
        { "ours inserts after theirs at one place", "status: ", "status: ready", "status: blocked",
            "status: blockedready" },
        { "a replacement of what theirs removed", "[green]", "[GREEN]", "[]", "[GREEN]" },
        { "theirs inserted inside what ours removed", "abcdef", "af", "abcXdef", "aXf" },
        { "characters outside the basic plane", "\xF0\x9F\x98\x80 a", "\xF0\x9F\x98\x80 b a", "x \xF0\x9F\x98\x80 a",
            "x \xF0\x9F\x98\x80 b a" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto edits = wendle_remote::page::carried(c.base, c.ours, c.theirs);
        ASSERT_TRUE(edits);
        Page page;
        page.set_text(c.theirs);
        ASSERT_TRUE(page.edit(*edits));
        EXPECT_EQ(page.text(), c.merged);
    }
}

// Against a model of the lines: random notes whose front matter both sides
// change value by value (each value replaced whole, as a stamp or a field
// is written) while both add to the body. Every value ends whole, ours
// where ours changed it and theirs elsewhere, and both bodies' additions
// stay.
TEST(MergingEdits, AValueBothChangedIsOursWholeAndTheBodiesMerge)
{
    std::mt19937 random(252);
    // Values alike in most characters, as two stamps minutes apart are.
    auto value = [&] {
        std::uniform_int_distribution<int> digit(0, 9);
        return fmt::format("2027-01-01T1{}:{}{}:{}{}Z", digit(random), digit(random) % 6, digit(random),
            digit(random) % 6, digit(random));
    };
    std::vector<std::string> const keys { "title", "updated", "status" };
    std::bernoulli_distribution half(0.5);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::map<std::string, std::string> base_values;
        std::map<std::string, std::string> ours_values;
        std::map<std::string, std::string> theirs_values;
        for (std::string const& key : keys) {
            base_values[key] = value();
            ours_values[key] = half(random) ? value() : base_values[key];
            theirs_values[key] = half(random) ? value() : base_values[key];
        }
        bool const ours_writes = half(random);
        bool const theirs_writes = half(random);
        auto note = [&](std::map<std::string, std::string> const& values, bool ours_body, bool theirs_body) {
            std::string out = "---\n";
            for (std::string const& key : keys)
                out += key + ": " + values.at(key) + "\n";
            out += "---\nfirst line";
            out += ours_body ? " and ours" : "";
            out += "\nsecond line\nlast line";
            out += theirs_body ? " and theirs" : "";
            return out + "\n";
        };
        std::map<std::string, std::string> expected;
        for (std::string const& key : keys)
            expected[key] = ours_values[key] != base_values[key] ? ours_values[key] : theirs_values[key];
        std::string const theirs = note(theirs_values, false, theirs_writes);
        auto edits = wendle_remote::page::carried(
            note(base_values, false, false), note(ours_values, ours_writes, false), theirs);
        ASSERT_TRUE(edits);
        Page page;
        page.set_text(theirs);
        ASSERT_TRUE(page.edit(*edits));
        EXPECT_EQ(page.text(), note(expected, ours_writes, theirs_writes));
    }
}

} // namespace mirror_tests
