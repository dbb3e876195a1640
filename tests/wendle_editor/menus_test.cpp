// What the slash and link menus offer for a query, and where they go.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/link_menu.hpp"
#include "wendle_editor/slash_menu.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_editor {
namespace {

    using wendle_core::vault::Node;
    using wendle_ui::commands::CommandRegistry;
    using wendle_ui::commands::CommandSpec;
    using wendle_ui::commands::Slash;
    using wendle_ui::icons::Icon;

    CommandRegistry small_registry()
    {
        CommandRegistry r;
        auto add = [&](char const* id, char const* title, char const* words) {
            CommandSpec spec(id, "Insert", title);
            spec.slash = Slash("", Icon::Text, words);
            r.register_spec(std::move(spec));
        };
        add("table", "Table", "grid hd");
        add("subheading", "Subheading", "h2");
        add("heading", "Heading", "title");
        add("big_heading", "Big heading", "large");
        add("big_quote", "Big quote", "citation");
        add("chart", "Chart", "graph");
        add("math", "Math", "Hint formula");
        // Only commands with an entry are listed.
        r.register_spec(CommandSpec("hidden", "Insert", "Hidden heading"));
        return r;
    }

    std::vector<std::string> ids(std::vector<CommandSpec const*> const& specs)
    {
        std::vector<std::string> out;
        for (CommandSpec const* s : specs)
            out.push_back(s->id);
        return out;
    }

    TEST(SlashMatching, ScoresThenRegistryOrder)
    {
        CommandRegistry const r = small_registry();
        struct Case {
            char const* query;
            std::vector<std::string> expected;
        };
        Case const cases[] = {
            { "", { "table", "subheading", "heading", "big_heading", "big_quote", "chart", "math" } },
            // Title prefix, title word, search word, then a title holding it.
            { "h", { "heading", "big_heading", "table", "subheading", "chart", "math" } },
            { "  HEA ", { "heading", "big_heading", "subheading" } },
            { "big", { "big_heading", "big_quote" } },
            { "form", { "math" } },
            // Search words compare as written: "Hint" never starts with "hint".
            { "hint", {} },
            { "zzz", {} },
        };
        for (Case const& c : cases)
            EXPECT_EQ(ids(slash::matching(c.query, r)), c.expected) << "query \"" << c.query << '"';
    }

    TEST(MenuPlacement, BelowTheCaretOrAboveNearTheBottomAndInsideTheWindow)
    {
        gui::Rect const window { { 0, 0 }, { 1280, 800 } };
        gui::Vec2 const size { 320, 320 };
        struct Case {
            gui::Rect caret;
            gui::Pos2 expected;
        };
        Case const cases[] = {
            { { { 100, 100 }, { 102, 120 } }, { 92, 126 } },
            // Would end within 8 points of the bottom: it goes above.
            { { { 100, 470 }, { 102, 490 } }, { 92, 144 } },
            { { { 100, 460 }, { 102, 466 } }, { 92, 472 } },
            { { { 1200, 100 }, { 1202, 120 } }, { 952, 126 } },
            { { { 2, 100 }, { 4, 120 } }, { 8, 126 } },
        };
        for (Case const& c : cases) {
            gui::Rect const r = slash::placed(c.caret, size, window);
            EXPECT_EQ(r.min, c.expected) << c.caret.min.x << "," << c.caret.min.y;
            EXPECT_EQ(r.size(), size);
        }
    }

    Node note(std::string name, std::string path)
    {
        return Node { std::move(name), std::filesystem::path("/v") / path, std::nullopt };
    }

    Node folder(std::string name, std::vector<Node> children)
    {
        std::filesystem::path const path = std::filesystem::path("/v") / name;
        return Node { std::move(name), path, std::move(children) };
    }

    /// A small vault: two notes named alike in different folders, one with a
    /// front-matter title, one with a colour.
    struct Vault {
        Vault()
        {
            tree = {
                folder("archive", { note("Ideas", "archive/Ideas.md") }),
                folder("work", { note("Ideas", "work/Ideas.md"), note("Weekly review", "work/Weekly review.md") }),
                note("my-plans", "my-plans.md"),
                note("Note", "Note.md"),
                note("Notebook name", "Notebook name.md"),
                note("Project plan", "Project plan.md"),
            };
            wendle_core::vault::NoteMeta titled;
            titled.title = "Review of the week";
            index.put("/v/work/Weekly review.md", titled);
            wendle_core::vault::NoteMeta red;
            red.color = "red";
            index.put("/v/Project plan.md", red);
        }
        std::vector<Node> tree;
        wendle_core::vault::NoteIndex index;
        std::optional<std::filesystem::path> root = std::filesystem::path("/v");
    };

    std::vector<std::string> links(std::vector<link_menu::Candidate> const& cs)
    {
        std::vector<std::string> out;
        for (link_menu::Candidate const& c : cs)
            out.push_back(c.link);
        return out;
    }

    TEST(LinkMatching, ScoresThenTitleBytesThenTreeOrder)
    {
        Vault const v;
        struct Case {
            char const* query;
            std::vector<std::string> expected;
        };
        Case const cases[] = {
            // Everything, by title bytes; the two "Ideas" keep the tree's order.
            { "",
                { "archive/Ideas", "work/Ideas", "Note", "Notebook name", "Project plan", "Weekly review",
                    "my-plans" } },
            { "pro", { "Project plan" } },
            // A word of the name ("-" splits words too), ties by title bytes.
            { "plan", { "Project plan", "my-plans" } },
            // The name starts with it though the title does not.
            { "week", { "Weekly review" } },
            // The title holds it.
            { "of the", { "Weekly review" } },
            { "work/", { "work/Ideas", "Weekly review" } },
            // In order: two n's apart, not in "Note".
            { "nn", { "Notebook name" } },
            { " NOTE ", { "Note", "Notebook name" } },
            { "qqq", {} },
        };
        for (Case const& c : cases)
            EXPECT_EQ(links(link_menu::matching(c.query, v.tree, v.index, v.root)), c.expected)
                << "query \"" << c.query << '"';
    }

    TEST(LinkMatching, CandidatesCarryTitleFolderAndColour)
    {
        Vault const v;
        std::vector<link_menu::Candidate> const all = link_menu::matching("", v.tree, v.index, v.root);
        auto find = [&](std::string_view link) {
            for (link_menu::Candidate const& c : all) {
                if (c.link == link)
                    return c;
            }
            ADD_FAILURE() << link;
            return link_menu::Candidate {};
        };
        link_menu::Candidate const review = find("Weekly review");
        EXPECT_EQ(review.title, "Review of the week");
        EXPECT_EQ(review.folder, "work");
        EXPECT_EQ(review.path, "/v/work/Weekly review.md");
        EXPECT_EQ(find("archive/Ideas").folder, "archive");
        EXPECT_EQ(find("Project plan").folder, "");
        EXPECT_EQ(find("Project plan").color, wendle_ui::theme::named_color("red"));
        EXPECT_EQ(find("Note").color, std::nullopt);
    }

    TEST(LinkMatching, KeepsFiftyOfALargeVault)
    {
        std::vector<Node> tree;
        for (int i = 0; i < 80; ++i) {
            std::string const name = "n" + std::to_string(100 + i);
            tree.push_back(note(name, name + ".md"));
        }
        wendle_core::vault::NoteIndex const index;
        std::vector<link_menu::Candidate> const found = link_menu::matching("n", tree, index, std::nullopt);
        ASSERT_EQ(found.size(), link_menu::MOST);
        EXPECT_EQ(found.front().link, "n100");
        EXPECT_EQ(found.back().link, "n149");
    }

    TEST(LinkMenu, NewNoteOnlyForANameNoCandidateHas)
    {
        std::vector<link_menu::Candidate> const cs {
            { .path = "/v/Project plan.md",
                .title = "Project plan",
                .folder = "",
                .link = "Project plan",
                .color = {} },
            { .path = "/v/work/Ideas.md", .title = "Ideas", .folder = "work", .link = "work/Ideas", .color = {} },
            { .path = "/v/Elan.md", .title = "\xc3\xa9lan", .folder = "", .link = "Elan", .color = {} },
        };
        struct Case {
            char const* query;
            std::optional<std::string> expected;
        };
        Case const cases[] = {
            { "", std::nullopt },
            { "   ", std::nullopt },
            { "project PLAN", std::nullopt },
            { " WORK/ideas ", std::nullopt },
            { "Brand new ", "Brand new" },
            // Only ASCII letters fold: "Élan" is not "élan".
            { "\xc3\x89lan", "\xc3\x89lan" },
        };
        for (Case const& c : cases)
            EXPECT_EQ(link_menu::new_note(c.query, cs), c.expected) << "query \"" << c.query << '"';
        EXPECT_EQ(link_menu::new_note_label("Brand new"), "Link to a new note \u201cBrand new\u201d");
    }

    TEST(LinkMenu, InOrderVaultStemAndLinkTarget)
    {
        struct Ordered {
            char const* text;
            char const* query;
            bool expected;
        };
        Ordered const ordered[] = { { "notebook name", "nn", true }, { "note", "nn", false }, { "abc", "a c", true },
            { "abc", "ca", false }, { "", " ", true }, { "h\xc3\xa9llo", "\xc3\xa9o", true } };
        for (Ordered const& o : ordered)
            EXPECT_EQ(link_menu::in_order(o.text, o.query), o.expected) << o.text << " / " << o.query;

        std::optional<std::filesystem::path> const root = std::filesystem::path("/v");
        EXPECT_EQ(link_menu::vault_stem("/v/a/b.md", root), "a/b");
        EXPECT_EQ(link_menu::vault_stem("/v/a/b.md", std::nullopt), "/v/a/b");
        EXPECT_EQ(link_menu::vault_stem("/other/x.md", root), "/other/x");
        EXPECT_EQ(link_menu::vault_stem("/v/x.d/readme", root), "x.d/readme");
        EXPECT_EQ(link_menu::vault_stem("/v/plain", root), "plain");

        Vault v;
        v.tree.push_back(folder("b", { note("note", "b/note.md") }));
        EXPECT_EQ(link_menu::link_target("/v/work/Weekly review.md", v.tree, root), "Weekly review");
        EXPECT_EQ(link_menu::link_target("/v/work/Ideas.md", v.tree, root), "work/Ideas");
        // Names alike in another letter case count as the same name.
        EXPECT_EQ(link_menu::link_target("/v/b/note.md", v.tree, root), "b/note");
    }

} // namespace
} // namespace wendle_editor
