// Links rewritten after a rename or move, and edits applied to note texts.
#include "wendle_core/vault/retarget.hpp"

#include "support/result_matchers.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gtest/gtest.h>

#include <map>

namespace retarget_tests {

namespace fs = std::filesystem;
using namespace wendle_core::vault;
using wendle_core::markdown::links::Written;
using wendle_test::vault::ROOT;

TEST(VaultRetarget, RewritesLinksTheWayTheyWereWritten)
{
    auto vault = wendle_test::vault::mem_vault({
        { "Notes/Plan.md", "" },
        { "Notes/My Plan.md", "" },
        { "Notes/n.md", "" },
        { "Notes/Sub/s.md", "" },
        { "root.md", "" },
        { "Other.md", "" },
    });
    // Built from the tree as it was before the move, since the links in the text still point at
    // the old paths.
    Resolver const before(ROOT, scan_in(*vault).tree);
    struct Case {
        char const* name;
        char const* note;
        std::string text;
        char const* from;
        char const* to;
        std::string expected;
    };
    // A rewritten link keeps as many path parts as it had, taken from the end of the new path:
    // Notes/Plan has two, so Archive/Old/Plan.md becomes Old/Plan. The extension is written only
    // if it was there before. A wiki link is left alone when the new name holds a #, which would
    // start a heading, while a markdown link can carry it as %23. In the moved folder case the
    // last three parts, Notes/Sub/s, are the same before and after, so nothing changes.
    Case const cases[] = {
        { "a name without and with its extension", "Notes/n.md", "[[Plan]] [[Plan.md]] [[Plan#Goals|the plan]]",
            "Notes/Plan.md", "Notes/Roadmap.md", "[[Roadmap]] [[Roadmap.md]] [[Roadmap#Goals|the plan]]" },
        { "a matched folder is replaced too", "root.md", "[[Notes/Plan]]", "Notes/Plan.md", "Archive/Old/Plan.md",
            "[[Old/Plan]]" },
        { "a climbing part stays and the name is the same", "Notes/Sub/s.md", "[[../Plan]]", "Notes/Plan.md",
            "Archive/Plan.md", "[[../Plan]]" },
        { "other letter case matches, the new spelling is written", "root.md", "[[notes/PLAN]]", "Notes/Plan.md",
            "Notes/Roadmap.md", "[[Notes/Roadmap]]" },
        { "a backslash path comes back with slashes", "root.md", "[[Notes\\Plan]]", "Notes/Plan.md", "Notes/Roadmap.md",
            "[[Notes/Roadmap]]" },
        { "markdown destinations are decoded and escaped again", "Notes/n.md", "[p](My%20Plan.md) [q](<My Plan.md>)",
            "Notes/My Plan.md", "Notes/Your Plan.md", "[p](Your%20Plan.md) [q](<Your Plan.md>)" },
        { "a wiki link cannot hold the new name", "Notes/n.md", "[[Plan]] [p](Plan.md)", "Notes/Plan.md",
            "Notes/Plan#1.md", "[[Plan]] [p](Plan%231.md)" },
        { "links elsewhere stay", "Notes/n.md", "[[Other]] [[missing]] [[Plan]]", "Notes/Plan.md", "Notes/Roadmap.md",
            "[[Other]] [[missing]] [[Roadmap]]" },
        { "a moved folder carries its notes", "root.md", "[[Notes/Sub/s]] [[s]]", "Notes", "Kept/Notes",
            "[[Notes/Sub/s]] [[s]]" },
    };
    for (auto const& c : cases) {
        fs::path const from = ROOT / c.from;
        fs::path const to = ROOT / c.to;
        // Maps an old path to its new one and returns nullopt for files that did not move. It
        // serves single files and whole folders: with Notes moved to Kept/Notes, Notes/Sub/s.md
        // leaves the rest Sub/s.md and lands in Kept/Notes/Sub/s.md.
        auto const renamed = [&](fs::path const& path) -> std::optional<fs::path> {
            if (!starts_with(path, from))
                return std::nullopt;
            auto const rest = path.lexically_relative(from);
            // The relative path is a single dot when the moved item itself is asked for. Joining
            // that on would give Roadmap.md/. instead of the plain new path.
            return rest == "." ? to : to / rest;
        };
        auto const edits = retarget_links(c.text, ROOT / c.note, before, renamed);
        // A link that would come out the same must produce no edit at all, so an empty list means
        // that the note need not change.
        EXPECT_EQ(edits.empty(), c.text == c.expected) << c.name;
        EXPECT_THAT(apply_edits(c.text, edits), wendle_test::HoldsValue(c.expected)) << c.name;
    }
}

TEST(VaultRetarget, OneLinkTarget)
{
    struct Case {
        char const* target;
        char const* from;
        char const* to;
        Written written;
        std::optional<std::string> expected;
    };
    Case const cases[] = {
        { "Plan", "/v/Notes/Plan.md", "/v/Notes/Roadmap.md", Written::Wiki, "Roadmap" },
        { "Notes/Plan", "/v/Notes/Plan.md", "/v/Archive/Old/Plan.md", Written::Wiki, "Old/Plan" },
        { "v/Notes/Plan.md", "/v/Notes/Plan.md", "/w/X/Plan.md", Written::Wiki, "w/X/Plan.md" },
        { "Other", "/v/Notes/Plan.md", "/v/Notes/Roadmap.md", Written::Wiki, std::nullopt },
        { "a/b/Plan", "/v/a/b/Plan.md", "Plan.md", Written::Wiki, std::nullopt },
        { ".plan", "/v/.plan", "/v/.todo", Written::Wiki, ".todo" },
        { "\xc3\x84rger", "/v/\xc3\xa4rger.md", "/v/Freude.md", Written::Wiki, "Freude" },
        { "Plan", "/v/Plan.md", "/v/a|b.md", Written::Wiki, std::nullopt },
        { "Plan", "/v/Plan.md", "/v/a b.md", Written::Markdown, "a%20b" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(retarget(c.target, c.from, c.to, c.written), c.expected) << c.target << " to " << c.to;
}

TEST(VaultRetarget, ApplyEditsRefusesListsThatWouldCorruptTheNote)
{
    using Edits = std::vector<Edit>;
    // Edit ranges count bytes and exclude their end. The two-byte letter fills 2 and 3, the space
    // is 4, c is 5, d is 6, and the length is 7.
    std::string const text = "ab\xc3\xa4 cd"; // a, b, a two-byte letter, space, c, d
    std::string const past = "A change reaches past the end of the note.";
    std::string const order = "The changes to the note overlap or are out of order.";
    std::string const cut = "A change would cut a character of the note in two.";
    // Holds the resulting text of an accepted list, or the error message when refused is set.
    struct Case {
        char const* name;
        Edits edits;
        std::string expected;
        bool refused = false;
    };
    // Ranges refer to the text before any edit, so touching ones need no shifting: replacing 0 to
    // 1 and 1 to 2 and removing 5 to 7 gives AB, the umlaut and a space. An insert at 7 is the
    // last valid position. The backwards range 3 to 1 also starts inside the two-byte letter, yet
    // it must be reported as an order error and not as a cut character.
    Case const cases[] = {
        { "no edits", {}, text },
        { "one at the very end", { { { 7, 7 }, "!" } }, text + "!" },
        { "several, touching", { { { 0, 1 }, "A" }, { { 1, 2 }, "B" }, { { 5, 7 }, "" } }, "AB\xc3\xa4 " },
        { "two inserts at one place keep their order", { { { 2, 2 }, "x" }, { { 2, 2 }, "y" } }, "abxy\xc3\xa4 cd" },
        { "out of order", { { { 5, 6 }, "C" }, { { 0, 1 }, "A" } }, order, true },
        { "overlapping", { { { 0, 2 }, "" }, { { 1, 4 }, "" } }, order, true },
        { "past the end", { { { 6, 8 }, "" } }, past, true },
        { "starting past the end", { { { 9, 9 }, "" } }, past, true },
        { "backwards", { { { 3, 1 }, "" } }, order, true },
        { "inside a character", { { { 3, 4 }, "x" } }, cut, true },
        { "not text", { { { 0, 1 }, "\xff" } }, "A change to the note is not valid text.", true },
    };
    for (auto const& c : cases) {
        auto const applied = apply_edits(text, c.edits);
        if (!c.refused) {
            EXPECT_THAT(applied, wendle_test::HoldsValue(c.expected)) << c.name;
            continue;
        }
        // Stops the test if the edits were accepted or failed in another way, so that the message
        // is read only from a real error.
        ASSERT_THAT(applied, wendle_test::FailedWithKind(wendle_shared::ErrorKind::InvalidInput)) << c.name;
        EXPECT_EQ(applied.error().message(), c.expected) << c.name;
    }
}

} // namespace retarget_tests
