/*
 * Checks the link lists that waypoints put into notes. A small vault is built in memory, scanned
 * and indexed; contents() then writes the list for a note's folder, and update() finds the marked
 * block in a text and returns the range to replace together with its new text.
 */
#include "wendle_core/waypoint/list.hpp"

#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/resolve.hpp"

#include "wendle_core/vault/fixture.hpp"

#include <gtest/gtest.h>

namespace list_tests {

namespace fs = std::filesystem;
using namespace wendle_core;
using wendle_test::vault::ROOT;
using Files = std::vector<std::pair<std::string, std::string>>;

struct Vault {
    std::vector<vault::Node> tree;
    vault::Resolver resolver;
    vault::NoteIndex index;

    explicit Vault(Files const& files, std::vector<std::string> folders = {})
    {
        auto fs = wendle_test::vault::mem_vault(files, std::move(folders));
        tree = vault::scan_in(*fs).tree;
        // Comes after the scan because it is built from the finished tree.
        resolver = vault::Resolver(ROOT, tree);
        for (auto const& [path, text] : files) {
            // Pictures and boards stay out of the index. The notes' facts come from the texts
            // given to the constructor, so the store is not needed after the scan.
            if (vault::is_note(ROOT / path))
                index.put(ROOT / path, vault::NoteMeta::from_text_with(text, std::nullopt));
        }
    }

    std::string body(std::string const& note) const
    {
        return waypoint::contents(tree, ROOT, ROOT / note, resolver, index);
    }
};

TEST(Waypoints, ListTheFolderOfTheNote)
{
    Vault const v({ { "Projects/Projects.md", "%% Waypoint %%\n" }, { "Projects/Done/Old.md", "" },
                      { "Projects/Ideas/Ideas.md", "" }, { "Projects/Ideas/Spark.md", "" },
                      { "Projects/Plan.md", "---\ntitle: Road plan\n---\n" }, { "Projects/image.png", "" },
                      { "Elsewhere.md", "" } },
        { "Projects/Empty" });
    std::string const body = v.body("Projects/Projects.md");
    // The note itself is left out. Ideas.md belongs to the folder of the same name, so it turns
    // the folder's line into a link and is not repeated below it. Plan.md shows its title, and the
    // picture is skipped.
    EXPECT_EQ(body, "- **Done**\n\t- [[Old]]\n- **Empty**\n- **[[Ideas]]**\n\t- [[Spark]]\n- [[Plan|Road plan]]\n");

    std::string const text = "# Projects\n  %% Waypoint %%  \nafter\n";
    auto const once = waypoint::update(text, body);
    ASSERT_TRUE(once);
    // "# Projects" and its newline take 11 bytes. The marker line has 2 + 14 + 2 = 18 bytes with
    // its outer spaces, so the range ends at 29, before the newline.
    EXPECT_EQ(once->first, (waypoint::Range { 11, 29 })) << "from the line's first byte";
    EXPECT_EQ(once->second, "%% Begin Waypoint %%\n" + body + "%% End Waypoint %%");
    std::string updated = text;
    updated.replace(once->first.first, once->first.second - once->first.first, once->second);
    // No result means nothing to write, so running the update again doesn't touch the note.
    EXPECT_FALSE(waypoint::update(updated, body)) << "the same body changes nothing";
    EXPECT_TRUE(waypoint::update(updated, "- [[Other]]\n"));
    EXPECT_FALSE(waypoint::update("no block", body));

    EXPECT_EQ(waypoint::contents(v.tree, ROOT, "/other/place/Note.md", v.resolver, v.index), "")
        << "a note outside the tree";
    EXPECT_EQ(v.body("Projects/Empty/New.md"), "") << "an empty folder lists nothing";
}

TEST(Waypoints, LinkTargetsAndShownTexts)
{
    struct Case {
        char const* name;
        Files files;
        char const* want;
    };
    // The bare name Plan leads to Projects/Plan.md, so the one in Sub needs its full path, with
    // the name as shown text. A title is shown when it differs from the name and holds no "[[" or
    // "]]", which would end or nest the link.
    std::vector<Case> const cases = {
        { "a name found elsewhere first gets the path",
            { { "Projects/Projects.md", "" }, { "Projects/Plan.md", "" }, { "Projects/Sub/Plan.md", "" } },
            "- **Sub**\n\t- [[Projects/Sub/Plan|Plan]]\n- [[Plan]]\n" },
        { "a unique name stays short", { { "Projects/Projects.md", "" }, { "Projects/Sub/Plan.md", "" } },
            "- **Sub**\n\t- [[Plan]]\n" },
        { "a title equal to the name",
            { { "Projects/Projects.md", "" }, { "Projects/Plan.md", "---\ntitle: Plan\n---\n" } }, "- [[Plan]]\n" },
        { "a title that would break the link shows the name",
            { { "Projects/Projects.md", "" }, { "Projects/A.md", "---\ntitle: \"x]] y\"\n---\n" },
                { "Projects/B.md", "---\ntitle: \"[[z\"\n---\n" } },
            "- [[A]]\n- [[B]]\n" },
        { "boards and drawings are not listed",
            { { "Projects/Projects.md", "" }, { "Projects/b.canvas", "{}" }, { "Projects/n.md", "" } }, "- [[n]]\n" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(Vault(c.files).body("Projects/Projects.md"), c.want) << c.name;
}

} // namespace list_tests
