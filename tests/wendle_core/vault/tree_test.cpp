/*
 * Checks how a vault's folders are walked into a tree of nodes, and the helpers that work on that
 * tree or on single paths. Most tests fill a store (a temporary directory on disk, one in memory,
 * or a wrapper that scripts or fails listings), scan it and compare a compact outline of the
 * result. Names the walk can't use are set aside in a separate list instead of stopping it, and
 * the metadata it keeps runs parallel to the list of notes.
 */
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/disk.hpp"

#include "support/temp_dir.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace tree_tests {

namespace fs = std::filesystem;
using namespace wendle_core::vault;
using wendle_test::vault::mem_vault;
using wendle_test::vault::ROOT;
using wendle_test::vault::ScriptedFs;

/// The tree as "name" for files and "name/[...]" for folders, for compact
/// comparisons.
std::string outline(std::vector<Node> const& nodes)
{
    std::string out;
    for (auto const& node : nodes) {
        if (!out.empty())
            out += ' ';
        out += node.name;
        // Tests whether children is present, not whether it has entries, so an empty folder still
        // shows as "a/[]" and can't be mistaken for a file.
        if (node.children)
            out += "/[" + outline(*node.children) + "]";
    }
    return out;
}

TEST(VaultTree, WalkHidesDotEntriesAndSetsAsideUnusableNames)
{
    wendle_test::TempDir dir;
    auto root = dir / "vault";
    // Names with a colon are unusable. "x:y" is set aside as a whole, without its inner.md, while
    // "a" stays in the tree as an empty folder because its one entry is set aside.
    for (auto file :
        { ".git/config", ".trash/old.md", ".wendle/index.wdx", ".md", "a:b.md", "x:y/inner.md", "Notes/Plan.md",
            "Notes/minutes.2024.md", "photo.PNG", "NOTES.MD", "a.b.canvas", "Sketch.excalidraw", "a b:", "a/z:" })
        dir.write("vault/" + std::string(file), "x");
    fs::create_directories(root / "Empty");
    wendle_fs::disk::DiskFs disk(root);

    auto walk = scan_in(disk);

    EXPECT_EQ(outline(walk.tree), "a/[] Empty/[] Notes/[minutes.2024 Plan] a.b NOTES photo.PNG Sketch");
    // Component by component: a/z: sorts before "a b:" although ' ' < '/'.
    EXPECT_EQ(
        walk.unusable, (std::vector<fs::path> { root / "a" / "z:", root / "a b:", root / "a:b.md", root / "x:y" }));
    // Folders come first, by lower-case name: a, Empty, Notes. Within Notes, "minutes.2024" sorts
    // before "Plan", which puts Plan.md at 1.
    EXPECT_EQ(walk.tree[2].path, root / "Notes");
    EXPECT_EQ((*walk.tree[2].children)[1].path, root / "Notes" / "Plan.md");
}

// Facts are matched to notes by position alone, so both lists must have the same length and order.
// The picture takes no position, and a note without usable metadata keeps an empty one so that
// later notes don't shift.
TEST(VaultTree, WalkKeepsEachNotesListedMetadataInNoteOrder)
{
    wendle_test::TempDir dir;
    auto root = dir / "vault";
    // Sizes tell the notes apart; listing order differs from note order.
    for (auto [file, size] : std::initializer_list<std::pair<char const*, size_t>> {
             { "z.md", 1 }, { "B/y.md", 22 }, { "B/a.md", 333 }, { "a.md", 4444 }, { "pic.png", 5 } })
        dir.write("vault/" + std::string(file), std::string(size, 'x'));
    // The link counts as a note by its name, so it takes a position in the list.
    fs::create_symlink(root / "a.md", root / "link.md");
    wendle_fs::disk::DiskFs disk(root);

    auto walk = scan_in(disk);

    auto const listed = notes(walk.tree);
    ASSERT_EQ(walk.note_facts.size(), listed.size());
    for (size_t at = 0; at < listed.size(); ++at) {
        auto const& path = listed[at]->path;
        if (path.filename() == "link.md") {
            // A link's own status is not the note's.
            EXPECT_FALSE(walk.note_facts[at]);
            continue;
        }
        ASSERT_TRUE(walk.note_facts[at]) << path;
        // The store works with paths relative to the vault, so the node's absolute path is
        // converted before its metadata is asked for again.
        auto own = disk.metadata(*wendle_fs::VPath::from_abs(root, path));
        ASSERT_TRUE(own) << path;
        EXPECT_EQ(*walk.note_facts[at], *own) << path;
    }
    EXPECT_TRUE(scan_in(*mem_vault({ { "a.md", "x" } })).note_facts.empty()) << "a store that lists no metadata";
}

// Trimming would merge " x" with "x" and lead to the wrong file. The space after "c.md " also
// makes its extension something other than ".md", so the name is shown in full.
TEST(VaultTree, NamesWithOuterSpacesKeepThem)
{
    wendle_test::TempDir dir;
    dir.write("vault/ x/a.md", "");
    dir.write("vault/x/b.md", "");
    dir.write("vault/x/c.md ", "");
    wendle_fs::disk::DiskFs disk(dir / "vault");
    auto walk = scan_in(disk);
    EXPECT_EQ(outline(walk.tree), " x/[a] x/[b c.md ]");
    EXPECT_EQ((*walk.tree[0].children)[0].path, dir / "vault/ x/a.md");
    EXPECT_EQ(child_path(wendle_fs::VPath::parse("x"), " y ")->text(), "x/ y ");
    // No folder stands for the vault's root, so the child's path is its bare name.
    EXPECT_EQ(child_path(std::nullopt, " y")->text(), " y");
}

// A child must lie exactly one level below its folder. Names that stay in place, climb out, hold a
// separator or hold a colon give no path, and for good names parent() leads back to the folder,
// both at the root and below it.
TEST(VaultTree, ChildPathsLieOneLevelDown)
{
    auto const x = wendle_fs::VPath::parse("x");
    for (auto folder : { std::optional<wendle_fs::VPath>(), x }) {
        // An empty name or "." once gave the folder itself, which walks
        // then listed again and again.
        for (std::string_view name : { "", ".", "..", "a/b", "/", "a:b", "a\\b" })
            EXPECT_EQ(child_path(folder, name), std::nullopt) << testing::PrintToString(name);
        EXPECT_EQ(child_path(folder, "y")->parent(), folder);
    }
}

TEST(VaultTree, WalksOfADamagedStoreEnd)
{
    // Paths no vault holds, put in through the store's test door: a listing
    // then names a child "" or "." (the folder itself) or "..".
    std::vector<std::pair<std::string, std::string>> const files
        = { { "f//x.md", "" }, { "f/../y.md", "" }, { "/top.md", "" }, { "f/ok.md", "" } };
    // "f/." and "." make a folder list itself under the name ".", which a walk that followed it
    // would enter without end.
    std::vector<std::string> const folders = { "f/.", "g/", "." };
    auto store = wendle_fs::mem::MemFs::holding_unchecked_for_testing(ROOT, { files, folders });

    auto walk = scan_in(*store);
    EXPECT_EQ(outline(walk.tree), "f/[ok] g/[]");
    // ".." starts with a dot, and dot entries are hidden.
    EXPECT_EQ(walk.unusable, (std::vector<fs::path> { ROOT / "", ROOT / "f" / "" }));

    // The other two walks meet the same entries and must also come to an end, with ok.md as the
    // one file found.
    auto by_name = files_by_name_in(*store);
    EXPECT_EQ(by_name.size(), 1U);
    EXPECT_EQ(by_name.at(std::string("ok.md")), ROOT / "f/ok.md");

    auto under = files_under_in(*store, *wendle_fs::VPath::parse("f"));
    ASSERT_TRUE(under);
    EXPECT_EQ(*under, (std::vector<wendle_fs::VPath> { *wendle_fs::VPath::parse("f/ok.md") }));
}

TEST(VaultTree, WalksStopAtTheDepthLimit)
{
    // One note below a chain of folders deeper than the walks go: they end
    // (no stack runs out), leave the too-deep folder aside, and the listing
    // of every file says why it can't answer.
    std::string chain;
    // With the limit at 256 this makes 258 nested folders. The first 256 are walked, the 257th is
    // set aside, and deep.md below the 258th is never reached.
    for (size_t depth = 0; depth < MAX_DEPTH + 2; ++depth)
        chain += "d/";
    auto store = mem_vault({ { chain + "deep.md", "" }, { "d/near.md", "" } });

    auto walk = scan_in(*store);
    std::string kept_chain;
    for (size_t depth = 0; depth < MAX_DEPTH; ++depth)
        kept_chain += "d/";
    EXPECT_EQ(walk.unusable, (std::vector<fs::path> { ROOT / (kept_chain + "d") }));
    auto const listed = notes(walk.tree);
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0]->path, ROOT / "d/near.md");

    // The lookup by name leaves the deep file out without a word, while files_under_in fails as a
    // whole, so its caller can't take a partial list for a complete one.
    auto by_name = files_by_name_in(*store);
    EXPECT_FALSE(by_name.contains(std::string("deep.md")));
    EXPECT_TRUE(by_name.contains(std::string("near.md")));

    auto under = files_under_in(*store, *wendle_fs::VPath::parse("d"));
    ASSERT_FALSE(under);
    EXPECT_EQ(under.error().message(), kept_chain + "d/d lies more than 256 folders deep");
}

TEST(VaultTree, SiblingsFolderFirstThenFullLowerCaseNameThenListingOrder)
{
    struct Case {
        char const* name;
        std::vector<std::string> listed;
        char const* expected;
    };
    // "İ" lower-cases to "i" plus a combining dot (U+0307), which sorts after
    // "_"; a one-character mapping would put it first.
    Case const cases[] = {
        { "folders first", { "b", "B.md", "a.png", "Z/" }, "Z/[] a.png b B" },
        { "equal names keep listing order", { "B.md", "b", "a.png", "Z/" }, "Z/[] a.png B b" },
        { "full mapping", { "İ", "i_" }, "i_ İ" },
        { "folders sorted too", { "b/", "A/", "c" }, "A/[] b/[] c" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> folders;
        std::vector<std::string> order;
        for (auto const& entry : c.listed) {
            // A trailing slash marks a folder in the case table. It is removed because listings
            // give bare names, and order is matched against those.
            if (entry.ends_with('/')) {
                folders.push_back(entry.substr(0, entry.size() - 1));
                order.push_back(folders.back());
            } else {
                files.emplace_back(entry, "");
                order.push_back(entry);
            }
        }
        ScriptedFs scripted(mem_vault(files, folders));
        // The store may list in an order of its own, so the wrapper sorts entries by their
        // position in the case. The positions are distinct, so an unstable sort gives one fixed
        // result.
        scripted.reorder = [&](std::vector<wendle_fs::DirEntry>& entries) {
            std::ranges::sort(entries, [&](auto const& a, auto const& b) {
                return std::ranges::find(order, a.name) < std::ranges::find(order, b.name);
            });
        };
        EXPECT_EQ(outline(scan_in(scripted).tree), c.expected);
    }
}

TEST(VaultTree, ShownNamesAndFileKinds)
{
    struct Case {
        char const* file;
        char const* shown;
        bool note;
        bool board;
        bool drawing;
    };
    // The last extension alone counts, in either case: "x.excalidraw.md" is a note and no drawing.
    // Known extensions are cut from the shown name and others stay. A name needs something before
    // the extension, so ".md" is no note, while "..md" is one with the name ".".
    Case const cases[] = {
        { "Plan.md", "Plan", true, false, false },
        { "minutes.2024.md", "minutes.2024", true, false, false },
        { "NOTES.MD", "NOTES", true, false, false },
        { "list.Markdown", "list", true, false, false },
        { "todo.txt", "todo", true, false, false },
        { "photo.PNG", "photo.PNG", false, false, false },
        { "a.b.canvas", "a.b", false, true, false },
        { "Map.CANVAS", "Map", false, true, false },
        { "x.Excalidraw", "x", false, false, true },
        { "x.excalidraw.md", "x.excalidraw", true, false, false },
        { "x.excalidrawlib", "x.excalidrawlib", false, false, false },
        { ".md", ".md", false, false, false },
        { ".canvas", ".canvas", false, false, false },
        { "canvas", "canvas", false, false, false },
        { "notes.mdx", "notes.mdx", false, false, false },
        { "trailing.", "trailing.", false, false, false },
        { "a..md", "a.", true, false, false },
        { "..md", ".", true, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        auto path = ROOT / "Folder" / c.file;
        EXPECT_EQ(shown_as(path, c.file), c.shown);
        EXPECT_EQ(is_note(path), c.note);
        EXPECT_EQ(is_board(path), c.board);
        EXPECT_EQ(is_drawing(path), c.drawing);
    }
    // A path ending in a slash has an empty file name, so "/vault/a.md/" is no note although its
    // text contains one.
    for (auto path : { "/", "/vault/..", "/vault/.", "/vault/a.md/", "..", ".md", "md" })
        EXPECT_FALSE(is_note(path)) << path;
    EXPECT_TRUE(is_note("Plan.md")) << "a bare name";
}

TEST(VaultTree, NotesNodesAndFolders)
{
    auto vault = mem_vault({ { "z.md", "" }, { "X/Plan.md", "" }, { "X/Sub/Plan.md", "" }, { "X/pic.png", "" },
        { "ab/c.md", "" }, { "a/b.md", "" } });
    auto tree = scan_in(*vault).tree;

    std::vector<fs::path> found;
    for (auto const* node : notes(tree))
        found.push_back(node->path);
    // Notes come depth first, with subfolders ahead of files: X/Sub/Plan.md precedes X/Plan.md.
    // Case is ignored between siblings, so "ab" comes before "X".
    EXPECT_EQ(found,
        (std::vector<fs::path> {
            ROOT / "a/b.md", ROOT / "ab/c.md", ROOT / "X/Sub/Plan.md", ROOT / "X/Plan.md", ROOT / "z.md" }));

    struct Case {
        char const* path;
        char const* name; // nullptr: nothing
    };
    // "a" is a prefix of "ab" as text but not as a path, so the lookup must compare whole
    // components: "/vault/a/c.md" finds nothing although "ab" has a c.md. Going on below a file
    // finds nothing either.
    Case const lookups[] = {
        { "/vault/X/Sub/Plan.md", "Plan" },
        { "/vault/X/Sub", "Sub" },
        { "/vault/ab/c.md", "c" },
        { "/vault/a/c.md", nullptr },
        { "/vault/z.md/more", nullptr },
        { "/elsewhere/z.md", nullptr },
    };
    for (auto const& c : lookups) {
        SCOPED_TRACE(c.path);
        auto const* node = node_at(tree, c.path);
        if (!c.name) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name, c.name);
        EXPECT_EQ(node->path, fs::path(c.path));
    }

    // The root has no node of its own, so asking for it returns the top-level list itself, by
    // address. A missing folder, a file and a path outside the root give null.
    EXPECT_EQ(folder_of(tree, ROOT, ROOT), &tree);
    auto const* sub = folder_of(tree, ROOT, ROOT / "X" / "Sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(outline(*sub), "Plan");
    EXPECT_EQ(folder_of(tree, ROOT, ROOT / "Missing"), nullptr);
    EXPECT_EQ(folder_of(tree, ROOT, ROOT / "z.md"), nullptr);
    EXPECT_EQ(folder_of(tree, ROOT, "/other/X"), nullptr);
}

TEST(VaultTree, FolderThatCannotBeListedIsEmpty)
{
    struct FailingListing : ScriptedFs {
        using ScriptedFs::ScriptedFs;
        wendle_shared::Result<std::vector<wendle_fs::DirEntry>> read_dir(
            std::optional<wendle_fs::VPath> const& folder) const override
        {
            // The root is listed with no folder given, so that is tested before text() is called.
            // Other folders are listed as usual.
            if (folder && folder->text() == "Locked")
                return wendle_shared::fail(wendle_shared::ErrorKind::PermissionDenied, "refused");
            return ScriptedFs::read_dir(folder);
        }
    };
    FailingListing failing(mem_vault({ { "Locked/a.md", "" }, { "b.md", "" } }));
    // A refused listing costs that folder's contents and nothing else: Locked stays in the tree
    // without a.md, and the walk goes on to b.md.
    EXPECT_EQ(outline(scan_in(failing).tree), "Locked/[] b");
}

} // namespace tree_tests
