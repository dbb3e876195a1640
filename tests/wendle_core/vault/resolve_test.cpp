/*
 * Pins down how link texts are turned into vault paths, how file names become lookup keys, and how
 * a folder's own note is found. The link cases build an in-memory vault from bare paths, scan it
 * into a tree and give that tree to a Resolver, whose answers are compared as full paths under
 * ROOT. The helpers for cutting, keying and searching link texts are checked directly on strings.
 * The name map is built both from a real temporary directory and from an in-memory vault, and
 * hidden entries must stay out of both. Each test sets up its own data, so their order does not
 * matter.
 */
#include "wendle_core/vault/resolve.hpp"
#include "wendle_fs/disk.hpp"

#include "support/temp_dir.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gtest/gtest.h>

namespace resolve_tests {

namespace fs = std::filesystem;
using namespace wendle_core::vault;
using wendle_test::vault::mem_vault;
using wendle_test::vault::ROOT;

// Gives every file an empty text, so the outcome of a case can depend only on the paths and on the
// order in which the scan puts them in the tree.
Resolver resolver_of(std::vector<std::string> const& paths)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (auto const& path : paths)
        files.emplace_back(path, "");
    return Resolver(ROOT, scan_in(*mem_vault(files)).tree);
}

class VaultResolver : public testing::Test {
protected:
};

TEST_F(VaultResolver, ResolvesLinks)
{
    struct Case {
        char const* name;
        std::vector<std::string> vault;
        char const* folder; // of the note holding the link, below the root
        char const* link;
        char const* expected; // below the root; nullptr: nothing
    };
    // The cases fix an order of search: the note's own folder, then the root, then the name
    // anywhere in the tree. With Plan.md and Archive/Plan.md, a note in Archive gets
    // Archive/Plan.md while a note in Other gets Plan.md. In a search by name, subfolders come
    // before the files beside them, so X/Sub/Plan.md beats X/Plan.md. A canvas file is found by
    // name only without its extension, yet Board.canvas works from the folder that holds it.
    Case const cases[] = {
        { "root before name", { "Plan.md", "Archive/Plan.md" }, "Other", "Plan", "Plan.md" },
        { "note folder first", { "Plan.md", "Archive/Plan.md" }, "Archive", "Plan", "Archive/Plan.md" },
        { "by name, first in tree", { "Archive/Plan.md", "Work/Plan.md" }, "Other", "plan", "Archive/Plan.md" },
        { "by name, folders before files", { "X/Plan.md", "X/Sub/Plan.md" }, "Other", "Plan", "X/Sub/Plan.md" },
        { "backslash", { "Folder/Plan.md", "Plan.md" }, "Other", "Folder\\Plan", "Folder/Plan.md" },
        { "upper-case ending by name", { "Notes/Plan.md" }, "Other", "Plan.MD", "Notes/Plan.md" },
        { "by vault path in any case", { "Notes/Plan.md", "Plan.md" }, "Other", "NOTES/plan", "Notes/Plan.md" },
        { "heading of the same note", { "Plan.md" }, "", "#Goals", nullptr },
        { "empty", { "Plan.md" }, "", "", nullptr },
        { "only an alias", { "Plan.md" }, "", "  |alias", nullptr },
        { "alias and heading dropped", { "Plan.md" }, "Other", "Plan#Goals|the plan", "Plan.md" },
        { "parent from a subfolder", { "Notes/Plan.md", "Plan.md" }, "Notes/Sub", "../Plan", "Notes/Plan.md" },
        { "parent from the root", { "Other/Plan.md" }, "", "../Plan", "Other/Plan.md" },
        { "board by name without extension", { "Boards/Board.canvas" }, "Other", "Board", "Boards/Board.canvas" },
        { "board by name with extension", { "Boards/Board.canvas" }, "Other", "Board.canvas", nullptr },
        { "board beside the note", { "Boards/Board.canvas" }, "Boards", "Board.canvas", "Boards/Board.canvas" },
        { "other file by full name", { "pics/photo.png" }, "Other", "Photo.PNG", "pics/photo.png" },
        { "same name in two cases", { "A/plan.md", "B/Plan.md" }, "Other", "PLAN", "A/plan.md" },
        { "percent escapes", { "My Plan.md" }, "Other", "My%20Plan", "My Plan.md" },
        { "dot parts", { "Notes/Plan.md" }, "Notes", "./x/../Plan.md", "Notes/Plan.md" },
        { "full lower case", { "Notes/\xc4\xb0stanbul.md" }, "", "i\xcc\x87stanbul", "Notes/\xc4\xb0stanbul.md" },
        { "no simple lower case", { "Notes/\xc4\xb0stanbul.md" }, "", "istanbul", nullptr },
        { "missing", { "Plan.md" }, "", "Nothing", nullptr },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto resolver = resolver_of(c.vault);
        // Appending an empty path would leave a trailing separator on ROOT, and std::filesystem
        // compares that as a different path, so the root case uses ROOT itself.
        auto folder = *c.folder ? ROOT / c.folder : ROOT;
        auto const* found = resolver.resolve_in(folder, c.link);
        if (!c.expected) {
            // The streamed text is evaluated only when the check fails, and then found is not
            // null, so the dereference is sound.
            EXPECT_EQ(found, nullptr) << *found;
            continue;
        }
        // Leaves the test on a null result, because the next check dereferences found.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, ROOT / c.expected);
    }
}

TEST_F(VaultResolver, LinkTextHelpers)
{
    EXPECT_EQ(link_target("Plan#Goals|the plan"), "Plan");
    EXPECT_EQ(link_target("  a b |x"), "a b");
    EXPECT_EQ(link_target("#only"), "");

    struct Key {
        char const* path;
        char const* key;
    };
    // An .md ending is dropped in any letter case, but only that last one: minutes.2024.MD keeps
    // .2024. Other extensions stay and are lowered. Lowering covers full Unicode, so one letter
    // may become two code points, and a byte that is not valid UTF-8 turns into the replacement
    // character. A path without a file name gives an empty key.
    Key const keys[] = {
        { "/vault/Notes/Plan.md", "plan" },
        { "/vault/minutes.2024.MD", "minutes.2024" },
        { "/vault/photo.PNG", "photo.png" },
        { "/vault/Board.canvas", "board.canvas" },
        { "/vault/\xc4\xb0.md", "i\xcc\x87" },
        { "/vault/bad\xff.md", "bad\xef\xbf\xbd" },
        { "/", "" },
    };
    for (auto const& k : keys)
        EXPECT_EQ(link_key(k.path), k.key) << k.path;

    // Plain ASCII links are searched in place; the rest decoded and lowered.
    struct Mention {
        char const* link;
        char const* key;
        bool found;
    };
    // The key must already be lower case and may match any part of the decoded link, folders and
    // extension included. An escaped slash counts as a slash, so %2F matches the one in the key.
    // An empty key is found in every link, whereas a link shorter than the key, such as pla for
    // plan, is no match.
    Mention const mentioned[] = {
        { "Notes/My%20PLAN", "my plan", true },
        { "Plan", "plans", false },
        { "Notes/PLAN.md", "plan", true },
        { "PLAN", "plan", true },
        { "pla", "plan", false },
        { "Plan", "", true },
        { "Plan", "pl\xc3\xa4n", false },
        { "Pl\xc3\x84n", "pl\xc3\xa4n", true },
        { "\xc3\x84%2Fx", "\xc3\xa4/x", true },
        { "%41", "a", true },
    };
    for (auto const& m : mentioned)
        EXPECT_EQ(mentions(m.link, m.key), m.found) << m.link << " " << m.key;
}

TEST_F(VaultResolver, BareNameMaps)
{
    wendle_test::TempDir dir;
    // These writes come first because the symlink made below needs the vault folder to exist
    // already.
    for (auto file : { "a/x.png", "a/deep/y.md", ".hidden/z.png", "b/.dot.png", "top.md" })
        dir.write(std::string("vault/") + file, "");
    fs::create_directories(dir / "elsewhere/inner");
    fs::create_directory_symlink(dir / "elsewhere", dir / "vault/link");
    auto on_disk = files_by_name(dir / "vault");
    // Four entries are left: x.png, y.md, top.md and the symlink under its own name. The exact
    // count is what shows that .hidden/z.png and b/.dot.png were skipped.
    EXPECT_EQ(on_disk.size(), 4U);
    EXPECT_EQ(on_disk.at("x.png"), dir / "vault/a/x.png");
    EXPECT_EQ(on_disk.at("y.md"), dir / "vault/a/deep/y.md");
    EXPECT_EQ(on_disk.at("top.md"), dir / "vault/top.md");
    EXPECT_EQ(on_disk.at("link"), dir / "vault/link"); // a link is not walked into
    // A folder that does not exist gives an empty map instead of an exception.
    EXPECT_TRUE(files_by_name(dir / "missing").empty());

    auto vault = mem_vault({ { "a/x.png", "" }, { "b/x.png", "" }, { ".wendle/x.png", "" }, { "c/.d.png", "" } });
    auto in_vault = files_by_name_in(*vault);
    EXPECT_EQ(in_vault.size(), 1U);
    auto first = in_vault.at("x.png");
    // Two files share this name and the map holds one entry for it. Which of them wins is left
    // open, so callers must not rely on either.
    EXPECT_TRUE(first == ROOT / "a/x.png" || first == ROOT / "b/x.png") << first;
}

TEST_F(VaultResolver, FolderNotes)
{
    struct Case {
        char const* note;
        char const* folder;
        bool expected;
    };
    // The extension plays no part here, so projects.txt matches too. Only ASCII letters are
    // compared without case: the sharp s must be the same bytes on both sides, and a capital
    // umlaut does not match its small form. The literals are split after \x9f because a following
    // e or E would be read as another hex digit of the escape.
    Case const cases[] = {
        { "/vault/Projects/PROJECTS.md", "Projects", true },
        { "/vault/Projects/projects.txt", "Projects", true },
        { "/vault/Projects/Projects 2.md", "Projects", false },
        { "/vault/Stra\xc3\x9f"
          "e/STRA\xc3\x9f"
          "E.md",
            "Stra\xc3\x9f"
            "e",
            true },
        { "/vault/\xc3\x84rger/\xc3\xa4rger.md", "\xc3\x84rger", false },
        { "/vault/x/..", "..", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_folder_note_of(c.note, c.folder), c.expected) << c.note;

    // Projects holds three near matches for its own name: an image, a folder called Projects.md,
    // and the real note in capitals. Only the last may be returned, so the lookup needs a markdown
    // file and not just a fitting name.
    auto vault = mem_vault(
        { { "Projects/notes.md", "" }, { "Projects/Projects.png", "" }, { "Projects/Projects.md/inner.md", "" },
            { "Projects/PROJECTS.md", "" }, { "vault.md", "" }, { "Empty/other.md", "" } });
    EXPECT_EQ(folder_note_in(*vault, ROOT / "Projects"), ROOT / "Projects/PROJECTS.md");
    EXPECT_EQ(folder_note_in(*vault, ROOT), ROOT / "vault.md");
    EXPECT_EQ(folder_note_in(*vault, ROOT / "Empty"), std::nullopt);
    EXPECT_EQ(folder_note_in(*vault, ROOT / "Missing"), std::nullopt);
    // A folder outside ROOT yields nothing, even though its last part is the name of a folder in
    // the vault.
    EXPECT_EQ(folder_note_in(*vault, "/elsewhere/Projects"), std::nullopt);
    // The name is passed in here, so notes.md is found although it does not match its folder.
    EXPECT_EQ(folder_note_named_in(*vault, ROOT / "Projects", "notes"), ROOT / "Projects/notes.md");
}

} // namespace resolve_tests
