/*
 * Checks how a note's text becomes facts and how the index keeps those facts under paths. Texts go
 * through from_text_with and come out as a NoteMeta; the index tests put or update such facts and
 * read them back through tag, title, stamp and waypoint queries. The tests share constant paths
 * and small builders but no index, so ids and counters start afresh. Where update is expected to
 * find a stamp, a temporary folder supplies a real file: the stamp comes from that file, while the
 * facts come from the text passed in.
 */
#include "wendle_core/vault/index.hpp"

#include "support/temp_dir.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gtest/gtest.h>

namespace index_tests {

namespace fs = std::filesystem;
using namespace wendle_core::vault;
using Tags = std::vector<std::string>;
using Listed = std::vector<std::pair<std::string, size_t>>;
using Paths = std::vector<fs::path>;

fs::path const A = "/vault/a.md";
fs::path const B = "/vault/b.md";
fs::path const C = "/vault/sub/c.md";

// Sets the tags alone and leaves the rest at its default, so such a note has no stamp and
// differences in a test come from its tags.
NoteMeta tagged(Tags tags)
{
    NoteMeta meta;
    meta.tags = std::move(tags);
    return meta;
}

// Holds no state: a test that needs an index makes its own.
class VaultIndex : public testing::Test {
protected:
};

/// A note whose front-matter block, closing line break included, is exactly
/// `length` bytes long.
std::string note_with_front_matter(size_t length)
{
    // The head is 43 bytes and the tail 5, so a length of 100 gets 52 bytes of padding. A length
    // below 48 would wrap the unsigned subtraction and ask for a huge string.
    std::string const head = "---\ncolor: red\nicon: star\ntitle: Plan\npad: ";
    std::string const tail = "\n---\n";
    return head + std::string(length - head.size() - tail.size(), 'x') + tail + "body\n";
}

TEST_F(VaultIndex, ReadsNoteFacts)
{
    // The limit is inclusive: a block of exactly FRONT_MATTER_LIMIT bytes is kept whole, with its
    // closing line break.
    auto kept = NoteMeta::from_text_with(note_with_front_matter(FRONT_MATTER_LIMIT), std::nullopt);
    ASSERT_TRUE(kept.front_matter);
    EXPECT_EQ(kept.front_matter->size(), FRONT_MATTER_LIMIT);
    EXPECT_TRUE(kept.front_matter->ends_with("\n---\n"));

    // One byte more and the raw block is no longer stored, but its properties are still parsed, so
    // color, icon and title must come through.
    auto dropped = NoteMeta::from_text_with(note_with_front_matter(FRONT_MATTER_LIMIT + 1), std::nullopt);
    EXPECT_EQ(dropped.front_matter, std::nullopt);
    EXPECT_EQ(dropped.color, "red");
    EXPECT_EQ(dropped.icon, "star");
    EXPECT_EQ(dropped.title, "Plan");

    // A block without its closing line counts as no front matter, just like a text that has none.
    EXPECT_EQ(NoteMeta::from_text_with("---\ntitle: x\nno end\n", std::nullopt).front_matter, std::nullopt);
    EXPECT_EQ(NoteMeta::from_text_with("just text\n", std::nullopt).front_matter, std::nullopt);

    // Links come out sorted and without duplicates: b, a, b becomes a, b. Tags keep the letter
    // case they were written in.
    auto linked = NoteMeta::from_text_with("[[b]] then [[a]] and [[b]] #one #Two\n%% Waypoint %%\n", std::nullopt);
    EXPECT_EQ(linked.links, (Tags { "a", "b" }));
    EXPECT_EQ(linked.tags, (Tags { "one", "Two" }));
    EXPECT_TRUE(linked.waypoint);
    EXPECT_FALSE(linked.edited);
    EXPECT_EQ(linked.stamp, std::nullopt);

    // Tags handed in replace those of the text, so "one" does not appear. They are stored as
    // given, neither stripped of '#' nor merged.
    auto given = NoteMeta::from_text_with("#one", Tags { "#x", "x" });
    EXPECT_EQ(given.tags, (Tags { "#x", "x" }));
    EXPECT_FALSE(given.waypoint);
}

// Some editors start a file with a byte-order mark: the facts are those of
// the text after it, front matter at its head included.
TEST_F(VaultIndex, ReadsTheFactsPastAByteOrderMark)
{
    std::string const texts[] = {
        "---\ntitle: Plan\ncolor: red\ntags: [one]\nnext: \"[[b]]\"\n---\n# Heading\n[[a]] #two\n",
        "---\r\ntitle: Plan\r\n---\r\nbody\r\n",
        "# Heading\n%% Waypoint %%\n",
        "",
    };
    for (std::string const& text : texts) {
        SCOPED_TRACE(text);
        NoteMeta const plain = NoteMeta::from_text_with(text, std::nullopt);
        // Compares the whole NoteMeta, so a mark that leaked into any one fact would show.
        EXPECT_EQ(NoteMeta::from_text_with("\xEF\xBB\xBF" + text, std::nullopt), plain);
    }
    // Equality would also hold if both parses had missed the front matter, so one text is checked
    // against fixed values too. Link b comes from the property "next" and a from the body.
    NoteMeta const marked = NoteMeta::from_text_with("\xEF\xBB\xBF" + texts[0], std::nullopt);
    EXPECT_EQ(marked.title, "Plan");
    ASSERT_TRUE(marked.front_matter);
    EXPECT_TRUE(marked.front_matter->starts_with("---\n"));
    EXPECT_EQ(marked.links, (Tags { "a", "b" }));
    EXPECT_EQ(marked.tags, (Tags { "one", "two" }));
}

TEST_F(VaultIndex, TagTableKeysSpellingsAndCounts)
{
    NoteIndex index;
    index.put(A, tagged({ "#Work", "Gamma" }));
    // "work" and "##WORK" share one key, so this note counts once for it. Together with A the key
    // has 2 notes, shown in the spelling that came first, "#Work".
    index.put(B, tagged({ "work", "beta", "##WORK" }));
    index.put(C,
        tagged({ "Alpha", "###",
            "\xc4\xb0"
            "z" }));
    // The list is ordered by key, not by spelling: "#Work" stands last because its key is "work".
    // A tag of nothing but '#' signs keeps them as its key and sorts first.
    EXPECT_EQ(index.all(),
        (Listed { { "###", 1 }, { "Alpha", 1 }, { "beta", 1 }, { "Gamma", 1 },
            { "\xc4\xb0"
              "z",
                1 },
            { "#Work", 2 } }));
    EXPECT_EQ(index.notes_with("i\xcc\x87z"), (Paths { C }));
    EXPECT_EQ(index.notes_with("iz"), Paths {});

    // Moving the tags of a known note: the id stays and the counts follow.
    auto id = index.name(B).first;
    // B gives up its share of "work", which falls from 2 to 1, keeps beta, and brings in delta as
    // a new key.
    index.put(B, tagged({ "beta", "delta" }));
    EXPECT_EQ(index.name(B).first, id);
    EXPECT_EQ(index.all(),
        (Listed { { "###", 1 }, { "Alpha", 1 }, { "beta", 1 }, { "delta", 1 }, { "Gamma", 1 },
            { "\xc4\xb0"
              "z",
                1 },
            { "#Work", 1 } }));

    // The last note with a key takes the key and its spelling with it.
    index.put(A, tagged({ "Gamma" }));
    // A must lose the key before B takes it up again. Were B first, the key would still have a
    // note and would go on showing "#Work".
    index.put(B, tagged({ "Work" }));
    EXPECT_EQ(index.all().back(), (std::pair<std::string, size_t> { "Work", 1 }));
}

TEST_F(VaultIndex, NestedTagsAndHasTag)
{
    NoteIndex index;
    index.put("/vault/z.md", tagged({ "project/2024" }));
    index.put("/vault/a/b.md", tagged({ "Project", "project/x" }));
    index.put("/vault/a.md", tagged({ "projects", "pro" }));
    index.put("/vault/h.md", tagged({ "#a" }));
    index.put("/vault/n.md", tagged({ "A/B" }));

    // Component order puts a/b.md before a.md.
    EXPECT_EQ(index.notes_with("#Project"), (Paths { "/vault/a/b.md", "/vault/z.md" }));
    EXPECT_EQ(index.notes_with("project/2024"), (Paths { "/vault/z.md" }));
    // A match ends at a whole tag or at a slash, so "proj" does not find "project".
    EXPECT_EQ(index.notes_with("proj"), Paths {});

    struct Case {
        char const* note;
        char const* query;
        bool expected;
    };
    // has_tag strips '#' from the query but not from the note's tag, unlike the tag table, where
    // "#Work" and "work" share a key. A trailing slash in the query is not trimmed, so "a/" finds
    // nothing, and an unknown note has no tags.
    Case const cases[] = {
        { "/vault/n.md", "a", true },
        { "/vault/n.md", "#A/b", true },
        { "/vault/n.md", "a/b/c", false },
        { "/vault/n.md", "a/", false },
        { "/vault/a.md", "project", false },
        { "/vault/z.md", "PROJECT", true },
        { "/vault/h.md", "a", false }, // the note's own '#' stays
        { "/vault/missing.md", "a", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(index.has_tag(c.note, c.query), c.expected) << c.note << " " << c.query;
}

TEST_F(VaultIndex, CountersAndFlagsPerOperation)
{
    wendle_test::TempDir dir;
    auto const file = dir.write("a.md", "text");
    struct Step {
        char const* name;
        std::function<void(NoteIndex&)> run;
        uint64_t changes;
        bool dirty;
    };
    // The change counter and the dirty flag move independently: put counts without marking the
    // index dirty, update does both, and set_tags does neither even when it reports a change.
    Step const steps[] = {
        { "put", [](NoteIndex& x) { x.put(A, tagged({ "t" })); }, 1, false },
        { "update", [&](NoteIndex& x) { x.update(file, "#u"); }, 1, true },
        { "update with tags", [&](NoteIndex& x) { x.update_with_tags(file, "#u", { "v" }); }, 1, true },
        { "meta_mut of a new path", [](NoteIndex& x) { (void)x.meta_mut(B); }, 0, false },
        { "set_tags changed",
            [](NoteIndex& x) {
                EXPECT_TRUE(x.set_tags(A, { "t", "u" }));
            },
            0, false },
        { "set_tags same", [](NoteIndex& x) { EXPECT_FALSE(x.set_tags(A, { "t" })); }, 0, false },
        { "set_front_matter changed", [](NoteIndex& x) { x.set_front_matter(A, "red", "star", "T"); }, 1, false },
        { "set_front_matter same", [](NoteIndex& x) { x.set_front_matter(A, "red", "star", "Title"); }, 0, false },
        { "name", [](NoteIndex& x) { (void)x.name(C); }, 0, false },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name);
        NoteIndex index;
        // The base holds the very values that the "same" steps pass, while the changed front
        // matter differs from it in the title alone.
        NoteMeta base = tagged({ "t" });
        base.color = "red";
        base.icon = "star";
        base.title = "Title";
        index.put(A, base);
        // Putting the base note counts as a change itself, so a step is measured by the
        // difference.
        auto const before = index.changes();
        step.run(index);
        EXPECT_EQ(index.changes() - before, step.changes);
        EXPECT_EQ(index.dirty(), step.dirty);
    }
}

TEST_F(VaultIndex, InMemoryChanges)
{
    wendle_test::TempDir dir;
    auto const file = dir.write("n.md", "#a");
    NoteIndex index;
    // The file holds "#a" but the text passed in has "#b" as well. Finding both tags shows that
    // update believes the text and uses the file for the stamp.
    index.update(file, "#a #b");
    auto const* stored = index.meta(file);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->stamp);
    EXPECT_EQ(stored->tags, (Tags { "a", "b" }));

    // The same tags in another order are a change for the note, though the tag table's counts stay
    // as they were.
    EXPECT_TRUE(index.set_tags(file, { "b", "a" }));
    EXPECT_TRUE(index.meta(file)->edited);
    EXPECT_EQ(index.all(), (Listed { { "a", 1 }, { "b", 1 } }));
    EXPECT_TRUE(index.set_tags(file, { "c" }));
    EXPECT_EQ(index.all(), (Listed { { "c", 1 } }));

    // Facts read from text again replace the edited ones and clear the mark.
    index.update(file, "#a");
    EXPECT_FALSE(index.meta(file)->edited);

    index.set_front_matter(file, std::nullopt, "star", std::nullopt);
    EXPECT_EQ(index.meta(file)->icon, "star");
    EXPECT_TRUE(index.meta(file)->edited);
    EXPECT_EQ(index.title_of(file), std::nullopt);
    index.set_front_matter(file, "red", "star", "Plan");
    EXPECT_EQ(index.title_of(file), "Plan");

    // meta_mut makes an empty note without a stamp that no tag query sees.
    auto& fresh = index.meta_mut("/vault/new.md");
    EXPECT_EQ(fresh, NoteMeta {});
    // The two notes are the updated file and the new one; the tag table still holds just "a".
    EXPECT_EQ(index.notes().size(), 2U);
    EXPECT_EQ(index.all().size(), 1U);
    EXPECT_TRUE(index.notes_with("a").size() == 1);

    // A file that cannot be stamped is stored without a stamp.
    index.update(dir / "gone.md", "text");
    EXPECT_EQ(index.meta(dir / "gone.md")->stamp, std::nullopt);
    EXPECT_EQ(index.title_of("/vault/elsewhere.md"), std::nullopt);
}

TEST_F(VaultIndex, InterningAndSnapshots)
{
    NoteIndex index;
    // Ids are handed out from 0 in the order paths are first asked for. A doubled slash makes no
    // new path, since paths compare by component, so next_id stays at 2.
    EXPECT_EQ(index.name(A).first, 0U);
    EXPECT_EQ(index.name(B).first, 1U);
    EXPECT_EQ(index.name("/vault//a.md").first, 0U);
    EXPECT_EQ(index.next_id(), 2U);
    EXPECT_EQ(index.name(A).second, index.name(A).second); // one shared path object

    NoteMeta stamped;
    stamped.stamp = wendle_fs::atomic::Stamp { 5, 6 };
    stamped.waypoint = true;
    index.put(A, stamped);
    index.put(B, NoteMeta {});
    // A note without a stamp still has an entry in the snapshot, with no value. A rescan can thus
    // tell it from a note that was not there.
    auto snapshot = index.stamps();
    EXPECT_EQ(snapshot.size(), 2U);
    EXPECT_EQ(snapshot.at(A), (wendle_fs::atomic::Stamp { 5, 6 }));
    EXPECT_EQ(snapshot.at(B), std::nullopt);
    EXPECT_EQ(index.waypoints(), (Paths { A }));
    // The note and its interning entry hold one path object.
    EXPECT_EQ(index.ids().find(A)->first.get(), index.notes().at(0).path.get());
}

} // namespace index_tests
