// Questions asked of the note index across notes: the link graph,
// backlinks, mention counts, property queries and unused attachments.
#include "wendle_core/vault/index.hpp"

#include "wendle_core/vault/fixture.hpp"

#include <gtest/gtest.h>

namespace queries_tests {

namespace fs = std::filesystem;
using namespace wendle_core::vault;
using wendle_test::vault::ROOT;
using Paths = std::vector<fs::path>;
using Files = std::vector<std::pair<std::string, std::string>>;

/// A vault of the files, its tree, a resolver over it, and an index of its
/// notes read from their texts.
struct Indexed {
    // Kept after the resolver is built, because unused_files is given the tree itself.
    std::vector<Node> tree;
    Resolver resolver;
    NoteIndex index;

    // Notes are put in the order of the list, so their ids need not follow path order. Tests list
    // files out of order to show that query results are sorted regardless.
    explicit Indexed(Files const& files)
    {
        auto vault = wendle_test::vault::mem_vault(files);
        tree = scan_in(*vault).tree;
        resolver = Resolver(ROOT, tree);
        for (auto const& [path, text] : files) {
            // Files that are not notes stay out of the index but are in the tree and the resolver,
            // so links can still lead to them.
            if (is_note(ROOT / path))
                index.put(ROOT / path, NoteMeta::from_text_with(text, std::nullopt));
        }
    }
};

Paths under_root(std::vector<std::string> const& paths)
{
    // Keeps the order given, which matters where the expected lists are compared element by
    // element.
    Paths out;
    for (auto const& path : paths)
        out.push_back(ROOT / path);
    return out;
}

TEST(VaultQueries, GraphJoinsNotesThatLinkEitherWay)
{
    Indexed const vault({
        { "b.md", "[[a]] and [[a.md]] again" },
        { "a.md", "[[b]] [[B.md]] [[a]] [[pic.png]] [[missing]] [[Board]]" },
        { "sub/c.md", "[[sub/c]] [[../a]]" },
        { "lonely.md", "no links" },
        { "pic.png", "" },
        { "Board.canvas", "{}" },
    });
    auto const graph = vault.index.graph(vault.resolver);
    // A note without links is a node too, while the picture and the board are not. Nodes come in
    // path order although b.md was indexed first.
    EXPECT_EQ(graph.nodes, under_root({ "a.md", "b.md", "lonely.md", "sub/c.md" }));
    using Edges = std::vector<std::pair<uint32_t, uint32_t>>;
    // Edges hold positions in the node list, smaller first: 0 is a.md, 1 is b.md and 3 is
    // sub/c.md. The links between a and b, in both directions and repeated, make one edge. Links
    // to the note itself, to files that are not notes and to missing names make none.
    EXPECT_EQ(graph.edges, (Edges { { 0, 1 }, { 0, 3 } }));

    // The nodes come from the index, not from the files that the resolver knows.
    EXPECT_EQ(NoteIndex {}.graph(vault.resolver), Graph {});
}

TEST(VaultQueries, BacklinksResolveEveryLinkThatMayNameTheNote)
{
    Indexed const vault({
        { "a.md", "[[a]] [[b]]" },
        { "b.md", "[[A|shown]]" },
        { "x/c.md", "[x](../a.md#part)" },
        { "x/a.md", "another a" },
        { "x/d.md", "[[a]]" }, // the a beside it
        { "e.md", "[[ab]] [[data]]" },
    });
    struct Case {
        char const* note;
        Paths backlinks;
    };
    // A link is resolved from the note holding it: "[[a]]" in x/d.md means x/a.md, while
    // "../a.md#part" in x/c.md climbs to the top a.md. Letter case and label do not matter, a
    // note's link to itself is left out, and "ab" or "data" merely contain the letter.
    Case const cases[] = {
        { "a.md", under_root({ "b.md", "x/c.md" }) },
        { "x/a.md", under_root({ "x/d.md" }) },
        { "b.md", under_root({ "a.md" }) },
        { "e.md", {} },
        { "nowhere.md", {} },
    };
    for (auto const& c : cases)
        EXPECT_EQ(vault.index.backlinks(vault.resolver, ROOT / c.note), c.backlinks) << c.note;
}

TEST(VaultQueries, MentionNamesAndCounts)
{
    // A name loses its label, section, folders, outer spaces and one final ".md", has percent
    // codes decoded and is folded to lower case. "folder/Note#part|shown" thus becomes "note". The
    // ending is removed only when written in lower case, so "Target.MD" keeps it. A link to a
    // section of its own note has an empty name.
    std::pair<char const*, char const*> const names[] = {
        { "Target", "target" },
        { " Target |label", "target" },
        { "folder/Note#part|shown", "note" },
        { "dir\\Note", "note" },
        { "Target.MD", "target.md" },
        { "target.md", "target" },
        { "My%20Plan.md", "my plan" },
        { "\xc3\x84rger", "\xc3\xa4rger" },
        { ".md", "" },
        { "#heading", "" },
    };
    for (auto const& [link, name] : names)
        EXPECT_EQ(mention_name(link), name) << link;

    Indexed const vault({
        { "one.md", "[[Target|label]] and [[Target|label]]" },
        { "two.md", "[[Target|label]] [[target]] [[folder/Target#x]]" },
        { "three.md", "[[target.md]] [[Missing]] [self](#part)" },
    });
    // The count is of notes, not links: six links name "target", but they sit in three notes. The
    // link with an empty name is not counted.
    EXPECT_EQ(vault.index.mentions(), (Mentions { { "target", 3 }, { "missing", 1 } }));
}

TEST(VaultQueries, WithPropertyComparesTextsListsAndNumbers)
{
    Indexed const vault({
        { "done.md", "---\nStatus: done\n---\n" },
        { "shout.md", "---\nstatus: DONE\n---\n" },
        { "quoted.md", "---\nSTATUS: 'done'\n---\n" },
        { "number.md", "---\nstatus: 3.0\n---\n" },
        { "list.md", "---\nstatus: [x, 3]\n---\n" },
        { "word.md", "---\nstatus: three\n---\n" },
        { "twice.md", "---\nstatus: open\nstatus: done\n---\n" },
        { "other.md", "---\npriority: 3\n---\n" },
        { "bare.md", "status: done\n" },
        { "empty.md", "---\nstatus:\n---\n" },
    });
    struct Case {
        char const* key;
        std::optional<char const*> value;
        Paths found;
    };
    // Keys match in any letter case. A query loses outer spaces and quotes, then matches as text
    // or as a number, so "3e0" finds 3.0 and the 3 inside a list. Of two lines with the same key
    // the first counts, hence twice.md is found by "open" and not by "done".
    Case const cases[] = {
        { "Status", std::nullopt,
            under_root(
                { "done.md", "empty.md", "list.md", "number.md", "quoted.md", "shout.md", "twice.md", "word.md" }) },
        { "status", "\"Done\"", under_root({ "done.md", "quoted.md", "shout.md" }) },
        { "status", " 'done' ", under_root({ "done.md", "quoted.md", "shout.md" }) },
        { "status", "3", under_root({ "list.md", "number.md" }) },
        { "status", "3e0", under_root({ "list.md", "number.md" }) },
        { "status", "three", under_root({ "word.md" }) },
        { "status", "open", under_root({ "twice.md" }) },
        { "status", "x", under_root({ "list.md" }) },
        { "status", "inf", {} },
        { "priority", "03", under_root({ "other.md" }) },
        { "missing", std::nullopt, {} },
    };
    for (auto const& c : cases) {
        // No value asks whether the key is there at all, which is also how a key with nothing
        // after it is found.
        auto const value = c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
        EXPECT_EQ(vault.index.with_property(c.key, value), c.found) << c.key << " " << c.value.value_or("(none)");
    }
}

TEST(VaultQueries, UnusedFilesAreAttachmentsNothingNames)
{
    Files const files = {
        { "note.md", "text" },
        { "Board.canvas", "{}" },
        { "Sketch.excalidraw", "{}" },
        { "picture.png", "" },
        { "a.png", "" },
        { "img/deep/photo.JPG", "" },
        { "notes.txt", "also a note" },
    };
    std::vector<std::string> const no_extra;
    struct Case {
        char const* name;
        std::string linking;
        std::vector<std::string> extra;
        Paths unused;
    };
    // Results follow the tree, folders before files. Names are searched for inside the link text,
    // so "banana%2Epng", decoded to "banana.png", also keeps a.png in use. Boards and drawings are
    // not reported themselves.
    Case const cases[] = {
        { "nothing links", "text", no_extra, under_root({ "img/deep/photo.JPG", "a.png", "picture.png" }) },
        { "a link in another letter case", "[[Picture.PNG]]", no_extra, under_root({ "img/deep/photo.JPG", "a.png" }) },
        { "a board names it", "text", { "{\"file\":\"IMG/deep/Photo.jpg\"}" }, under_root({ "a.png", "picture.png" }) },
        { "a longer name holds it", "![](banana%2Epng)", no_extra,
            under_root({ "img/deep/photo.JPG", "picture.png" }) },
    };
    for (auto const& c : cases) {
        auto with_link = files;
        // The first file is note.md, the one whose text carries the links of the case.
        with_link.front().second = c.linking;
        Indexed const vault(with_link);
        EXPECT_EQ(vault.index.unused_files(vault.tree, c.extra), c.unused) << c.name;
        // Without notes, only the extra texts keep files in use.
        EXPECT_EQ(
            NoteIndex {}.unused_files(vault.tree, { "picture.png" }), under_root({ "img/deep/photo.JPG", "a.png" }))
            << c.name;
    }
}

} // namespace queries_tests
