// Saving note tabs: the text helpers the save leans on, then saves in both
// modes against real and failing storage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rope/rope.hpp"
#include "wendle_app/app/note_text.hpp"
#include "wendle_app/app/outside.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wendle_app;

TEST(FrontMatterHead, StopsAtTheBlocksEndOrAfterTheFirstLine)
{
    std::string long_block = "---\n";
    for (int i = 0; i < 450; ++i)
        long_block += "k" + std::to_string(i) + ": v\n";
    long_block += "---\nbody\n";
    std::string first_400;
    for (std::size_t at = 0, line = 0; line < 400; ++line) {
        std::size_t const next = long_block.find('\n', at) + 1;
        first_400 += long_block.substr(at, next - at);
        at = next;
    }
    struct Case {
        char const* name;
        std::string text;
        std::string head;
    };
    for (Case const& c : std::vector<Case> {
             { "heading first", "# Title\r\nbody\n", "# Title\r\n" },
             { "closed by ---", "---\ntags: a\n---\nbody\n", "---\ntags: a\n---\n" },
             { "closed by ...", "---  \ntags: a\n...\t\nbody\n", "---  \ntags: a\n...\t\n" },
             { "unclosed", "---\ntags: a\n", "---\ntags: a\n" },
             { "one line without an ending", "just text", "just text" },
             { "empty", "", "" },
             { "a block over 400 lines", long_block, first_400 },
         }) {
        EXPECT_EQ(app::front_matter_head(rope::Rope(c.text)), c.head) << c.name;
    }
}

TEST(WithoutKeys, DropsOnlyTheKeysOwnFrontMatterLines)
{
    std::vector<std::string> const keys { "updated", "made" };
    struct Case {
        char const* name;
        std::string text;
        std::vector<std::string> keys;
        std::string expected;
    };
    for (Case const& c : std::vector<Case> {
             { "any ASCII case, delimiters and other lines kept",
                 "---\nUPDATED: 2024\ntitle: x\nMade : then\n---\nupdated: body line\n", keys,
                 "---\ntitle: x\n---\nupdated: body line\n" },
             { "indented continuation stays", "---\nmade:\n  - a\n  - b\n...\nbody", keys,
                 "---\n  - a\n  - b\n...\nbody" },
             { "crlf endings", "---\r\nupdated: 1\r\ntitle: t\r\n---\r\n", keys, "---\r\ntitle: t\r\n---\r\n" },
             { "no keys", "---\nupdated: 1\n---\n", {}, "---\nupdated: 1\n---\n" },
             { "no front matter", "updated: 1\n", keys, "updated: 1\n" },
             { "too short", "---", keys, "---" },
             { "unclosed drops to the end", "---\nupdated: 1\nrest: 2\n", keys, "---\nrest: 2\n" },
             { "a key only as a prefix stays", "---\nupdated_by: me\n---\n", keys, "---\nupdated_by: me\n---\n" },
         }) {
        EXPECT_EQ(app::without_keys(c.text, c.keys), c.expected) << c.name;
    }
}

TEST(NoteTitle, TheStemLossily)
{
    EXPECT_EQ(app::note_title("/v/Plan.md"), "Plan");
    EXPECT_EQ(app::note_title("/v/archive.tar.gz"), "archive.tar");
    EXPECT_EQ(app::note_title("/v/.hidden"), ".hidden");
    EXPECT_EQ(app::note_title(fs::path("/v/a\xff.md")), "a\xef\xbf\xbd");
    EXPECT_EQ(app::note_title("/v/"), "");
}

} // namespace
