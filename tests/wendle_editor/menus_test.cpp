// What the slash and link menus offer for a query, and where they go.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <regex>

#include "gui/interact.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_editor/link_menu.hpp"
#include "wendle_editor/slash_menu.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_editor {
namespace menus_tests {

    using wendle_core::vault::Node;
    using wendle_ui::commands::CommandRegistry;
    using wendle_ui::commands::CommandSpec;
    using wendle_ui::commands::Slash;
    using wendle_ui::icons::Icon;

    // The order of the add calls is part of the fixture: where two entries score alike,
    // slash::matching lists the one registered first. The words give different kinds of match for
    // the same letter, so "h" begins the title of "heading", the second title word of
    // "big_heading" and a search word of "table" ("hd").
    CommandRegistry small_registry()
    {
        CommandRegistry r;
        // Captures r by reference, so it must not outlive this function. Setting spec.slash is
        // what gives a command a menu entry; the third argument holds its search words, separated
        // by spaces.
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

    // Keeps the order it is given, so comparing the result checks ranking as well as membership.
    // The pointers are not owned here and must still be valid during the call; the registry they
    // came from has to stay alive.
    std::vector<std::string> ids(std::vector<CommandSpec const*> const& specs)
    {
        std::vector<std::string> out;
        for (CommandSpec const* s : specs)
            out.push_back(s->id);
        return out;
    }

    // Expected lists are in rank order, with registration order inside a rank. For "h" the ranks
    // are heading; big_heading; table and subheading, through "hd" and "h2"; then chart and math,
    // whose titles merely contain an h. Math does not rise to the search-word rank because its
    // word "Hint" has a capital.
    TEST(SlashMatching, ScoresThenRegistryOrder)
    {
        CommandRegistry const r = small_registry();
        struct Case {
            char const* query;
            std::vector<std::string> expected;
        };
        // The empty query lists every command with an entry, in registration order. "  HEA " shows
        // that outer spaces are dropped and capitals in the query are folded before the titles are
        // compared.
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

    // The menu goes 8 points left of the caret and 6 below it, and keeps 8 points from the
    // window's edges. If it does not fit below, its bottom edge goes 6 points above the caret's
    // top instead.
    TEST(MenuPlacement, BelowTheCaretOrAboveNearTheBottomAndInsideTheWindow)
    {
        gui::Rect const window { { 0, 0 }, { 1280, 800 } };
        gui::Vec2 const size { 320, 320 };
        struct Case {
            gui::Rect caret;
            gui::Pos2 expected;
        };
        // Case by case: 120 + 6 = 126 fits. 490 + 6 + 320 = 816 passes the limit of 792, so the
        // top is 470 - 6 - 320 = 144. 466 + 6 + 320 is exactly 792 and still fits. On the right,
        // 1192 + 320 would pass 1272, so x becomes 1280 - 8 - 320 = 952. On the left, 2 - 8 is
        // negative and x is held at 8.
        Case const cases[] = {
            { { { 100, 100 }, { 102, 120 } }, { 92, 126 } },
            // Would end within 8 points of the bottom: it goes above.
            { { { 100, 470 }, { 102, 490 } }, { 92, 144 } },
            { { { 100, 460 }, { 102, 466 } }, { 92, 472 } },
            { { { 1200, 100 }, { 1202, 120 } }, { 952, 126 } },
            { { { 2, 100 }, { 4, 120 } }, { 8, 126 } },
        };
        for (Case const& c : cases) {
            // Position and size are checked apart, because a menu near an edge has to be moved
            // without being shrunk.
            gui::Rect const r = slash::placed(c.caret, size, window);
            EXPECT_EQ(r.min, c.expected) << c.caret.min.x << "," << c.caret.min.y;
            EXPECT_EQ(r.size(), size);
        }
    }

    // The path has to be relative: appending an absolute one with the filesystem's / operator
    // would replace "/v" instead of extending it. Empty children mark the node as a note, whereas
    // a folder holds a list, even if that list is empty.
    Node note(std::string name, std::string path)
    {
        return Node { std::move(name), std::filesystem::path("/v") / path, std::nullopt };
    }

    // The path is built before name is moved into the node; in the other order it would be made
    // from a moved-from string. It is joined straight to "/v", so this helper makes top-level
    // folders and the children must carry their own folder in their paths.
    Node folder(std::string name, std::vector<Node> children)
    {
        std::filesystem::path const path = std::filesystem::path("/v") / name;
        return Node { std::move(name), path, std::move(children) };
    }

    /// A small vault: two notes named alike in different folders, one with a
    /// front-matter title, one with a colour.
    struct Vault {
        // "archive" stands before "work" on purpose, since the tree's order decides between the
        // two notes titled "Ideas". The index is keyed by the full path under "/v", so its keys
        // must match what note() builds, or the title and colour would not reach the candidates.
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

    // Links tell the two "Ideas" notes apart where titles cannot, so the expected lists below are
    // written as links.
    std::vector<std::string> links(std::vector<link_menu::Candidate> const& cs)
    {
        std::vector<std::string> out;
        for (link_menu::Candidate const& c : cs)
            out.push_back(c.link);
        return out;
    }

    // Several cases turn on "Weekly review" having the title "Review of the week": it sorts under
    // R, yet is still found by its file name. Its link stays the file name, because the title
    // plays no part in what is written into the text.
    TEST(LinkMatching, ScoresThenTitleBytesThenTreeOrder)
    {
        Vault const v;
        struct Case {
            char const* query;
            std::vector<std::string> expected;
        };
        // Sorting by bytes puts capitals before small letters, which is why "my-plans" comes last
        // for the empty query and after "Project plan" for "plan". "work/" also finds "Weekly
        // review", whose link has no folder in it, so the query is held against the note's path in
        // the vault as well.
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
        // Returns a copy, as the deduced return type drops the reference. A missing link is
        // recorded as a failure and gives an empty candidate, so the remaining checks still run; a
        // fatal assertion could not be used in a lambda that returns a value.
        auto find = [&](std::string_view link) {
            for (link_menu::Candidate const& c : all) {
                if (c.link == link)
                    return c;
            }
            ADD_FAILURE() << link;
            return link_menu::Candidate {};
        };
        // The title comes from the index, while the link and path come from the tree. A note at
        // the vault's root has an empty folder, and one with no entry in the index has no colour,
        // not a default one.
        link_menu::Candidate const review = find("Weekly review");
        EXPECT_EQ(review.title, "Review of the week");
        EXPECT_EQ(review.folder, "work");
        EXPECT_EQ(review.path, "/v/work/Weekly review.md");
        EXPECT_EQ(find("archive/Ideas").folder, "archive");
        EXPECT_EQ(find("Project plan").folder, "");
        EXPECT_EQ(find("Project plan").color, wendle_ui::theme::named_color("red"));
        EXPECT_EQ(find("Note").color, std::nullopt);
    }

    // Numbering from 100 gives names of equal length, so byte order and number order agree. All 80
    // match "n" equally well, and the cut after sorting leaves n100 to n149.
    TEST(LinkMatching, KeepsFiftyOfALargeVault)
    {
        std::vector<Node> tree;
        for (int i = 0; i < 80; ++i) {
            std::string const name = "n" + std::to_string(100 + i);
            tree.push_back(note(name, name + ".md"));
        }
        wendle_core::vault::NoteIndex const index;
        std::vector<link_menu::Candidate> const found = link_menu::matching("n", tree, index, std::nullopt);
        // Fatal on purpose: front() and back() below are undefined on an empty vector.
        ASSERT_EQ(found.size(), link_menu::MOST);
        EXPECT_EQ(found.front().link, "n100");
        EXPECT_EQ(found.back().link, "n149");
    }

    // new_note gives the trimmed query when a note could be made from it, and nothing when the
    // query is blank or names a candidate already there. A query can name a candidate by its title
    // or by its link: " WORK/ideas " equals the link "work/Ideas" although the title is just
    // "Ideas".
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
        // The accented pair differs in its second byte, 0x89 for the capital and 0xa9 for the
        // small letter. Folding leaves both bytes alone, so the names differ and a new note is
        // offered with the query's own spelling.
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

    // These helpers support the matching and the links it writes: in_order is the loosest kind of
    // match, vault_stem gives a note's path in the vault without its ".md", and link_target picks
    // the shortest link that still names one note.
    TEST(LinkMenu, InOrderVaultStemAndLinkTarget)
    {
        struct Ordered {
            char const* text;
            char const* query;
            bool expected;
        };
        // The query's characters must appear in the text in the same order, with gaps allowed.
        // Spaces in the query are skipped, so "a c" is found in "abc" and a lone space in an empty
        // text. One n in the text cannot serve for both in "nn".
        Ordered const ordered[] = { { "notebook name", "nn", true }, { "note", "nn", false }, { "abc", "a c", true },
            { "abc", "ca", false }, { "", " ", true }, { "h\xc3\xa9llo", "\xc3\xa9o", true } };
        for (Ordered const& o : ordered)
            EXPECT_EQ(link_menu::in_order(o.text, o.query), o.expected) << o.text << " / " << o.query;

        // The root is removed when the path lies under it; with no root, or a path elsewhere, the
        // full path remains. The dot in the folder "x.d" is not taken for the start of an
        // extension.
        std::optional<std::filesystem::path> const root = std::filesystem::path("/v");
        EXPECT_EQ(link_menu::vault_stem("/v/a/b.md", root), "a/b");
        EXPECT_EQ(link_menu::vault_stem("/v/a/b.md", std::nullopt), "/v/a/b");
        EXPECT_EQ(link_menu::vault_stem("/other/x.md", root), "/other/x");
        EXPECT_EQ(link_menu::vault_stem("/v/x.d/readme", root), "x.d/readme");
        EXPECT_EQ(link_menu::vault_stem("/v/plain", root), "plain");

        // Not const like the other vaults, because a second note called "note" is added to clash
        // with "Note". A name used once is link enough; a name used twice needs its folder, as in
        // "work/Ideas".
        Vault v;
        v.tree.push_back(folder("b", { note("note", "b/note.md") }));
        EXPECT_EQ(link_menu::link_target("/v/work/Weekly review.md", v.tree, root), "Weekly review");
        EXPECT_EQ(link_menu::link_target("/v/work/Ideas.md", v.tree, root), "work/Ideas");
        // Names alike in another letter case count as the same name.
        EXPECT_EQ(link_menu::link_target("/v/b/note.md", v.tree, root), "b/note");
    }

    // The menus in the editor: opening, the query, keys and what a choice writes.

    using gui::Key;
    using testing::editor_on;
    using wendle_core::document::Selection;

    // Wraps a key as an event for send and frame. key_of builds the bare KeyEvent that slash_key
    // and link_key take when a test needs their return value.
    gui::Event press(Key k, gui::Modifiers m = {})
    {
        return gui::input::KeyEvent { k, true, false, m };
    }
    gui::Event typed(std::string text)
    {
        return gui::input::TextEvent { std::move(text) };
    }
    gui::input::KeyEvent key_of(Key k)
    {
        return gui::input::KeyEvent { k, true, false, {} };
    }

    /// Commands that type snippets, one that runs, and a vault to link to.
    CommandRegistry snippet_registry()
    {
        CommandRegistry r;
        // A command with a snippet is written into the note by the editor, with $0 marking where
        // the caret goes; one without is passed on to the application. The last argument says
        // whether the snippet is a block that needs a line to itself.
        auto add = [&](char const* id, char const* title, std::optional<std::string> snippet, bool block) {
            CommandSpec spec(id, "Insert", title);
            if (snippet)
                spec = std::move(spec).types(*snippet, block);
            spec.slash = Slash("", Icon::Text, "");
            r.register_spec(std::move(spec));
        };
        // The order sets the menu's rows for an empty query: the click test relies on "Twice"
        // being second. No search words are given, so these entries are found by their titles
        // alone.
        add("insert.note", "Note callout", "> [!note] $0", true);
        add("insert.twice", "Twice", "a$0b$0", false);
        add("insert.stamp", "Stamp", "{date} {time}", false);
        add("insert.link", "Link to note", "[[$0]]", false);
        add("app.thing", "Thing", std::nullopt, false);
        return r;
    }

    /// Events handed to an editor as its frame does: the note parsed before each.
    struct Menus : ::testing::Test {
        // Must stay ahead of lay: members are initialised in the order they are declared, and the
        // layouter is made from this frame.
        layout::testing::Frame frame;
        layout::Layouter lay = frame.layouter(1.0f, 600.0f);
        CommandRegistry registry = snippet_registry();
        Vault vault;
        bool with_vault = true;

        // Built anew for each use, so a change to with_vault takes effect at the next call. It
        // holds references and pointers to the fixture's members and must not outlive it. Without
        // a vault the three note pointers are left unset.
        EditorEnv env()
        {
            EditorEnv env { .theme = frame.theme, .fonts = frame.fonts, .images = frame.images, .commands = &registry };
            if (with_vault) {
                env.tree = &vault.tree;
                env.index = &vault.index;
                env.vault_root = &*vault.root;
            }
            return env;
        }

        // The blocks have to be up to date before each event, because whether a menu may open
        // depends on the caret being outside a fence or front matter. With stale blocks, an event
        // would be judged by the text as it was before the previous one.
        void send(Editor& e, std::vector<gui::Event> const& events)
        {
            for (gui::Event const& event : events) {
                e.refresh_blocks(nullptr);
                e.handle_event(lay, frame.ctx, event, 1.0, env());
            }
        }

        static std::string text(Editor const& e) { return e.document.text().to_string(); }
        // The head of the primary selection, which is the caret when nothing is selected.
        static std::size_t head(Editor const& e) { return e.document.selections()[e.document.primary()].head; }
    };

    // The note is the text before the slash is typed, and the slash lands at the caret. A
    // successful opening therefore records start equal to the old caret, the position of the slash
    // itself.
    TEST_F(Menus, SlashOpensOnlyAfterWhiteSpaceAndOutsideVerbatimLines)
    {
        struct Case {
            char const* name;
            char const* note;
            std::size_t caret;
            bool opens;
            bool code_file = false;
            bool two_carets = false;
        };
        // Carets count characters, not bytes: 2 is the end of "a" plus an ideographic space,
        // although that text takes four bytes in UTF-8. In the fence and front matter cases 4 is
        // the empty line inside the block, where a line's start would otherwise be enough to open
        // the menu.
        Case const cases[] = {
            { "the note's start", "", 0, true },
            { "after a space", "a ", 2, true },
            { "a line's start", "a\n", 2, true },
            { "after a tab", "a\t", 2, true },
            { "after a no-break space", "a\u00a0", 2, true },
            { "after a next-line mark", "a\u0085", 2, true },
            { "after an ideographic space", "a\u3000", 2, true },
            { "after a letter", "a", 1, false },
            { "after a digit", "1", 1, false },
            { "inside a fence", "```\n\n```", 4, false },
            { "inside front matter", "---\n\n---\nbody", 4, false },
            { "in a code file", "", 0, false, true },
            { "with two carets", "a b", 1, false, false, true },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.note, c.caret);
            if (c.code_file)
                e.set_code("python");
            if (c.two_carets)
                e.document.set_selections({ Selection::caret(1), Selection::caret(3) });
            send(e, { typed("/") });
            EXPECT_EQ(e.slash_menu.has_value(), c.opens) << c.name;
            if (c.opens) {
                EXPECT_EQ(e.slash_menu->start, c.caret) << c.name;
            }
        }
    }

    // The query is the text between the slash and the caret, worked out afresh from the document.
    // The menu state is set by hand here, so the rules for keeping a menu are tried apart from
    // those for opening one.
    TEST_F(Menus, SlashQueryStandsUntilTheCaretOrTheTextBreaksIt)
    {
        std::string const longest(32, 'a');
        struct Case {
            char const* name;
            std::string note;
            std::size_t caret;
            std::optional<std::string> query;
        };
        // With the slash at 2, the query starts at 3: a caret at 6 gives "cal", and one at 3 an
        // empty query that still stands. The longest case is 3 + 32 = 35; one more character ends
        // it.
        Case const cases[] = {
            { "letters", "x /cal", 6, "cal" },
            { "nothing yet", "x /cal", 3, "" },
            { "the caret on the slash", "x /cal", 2, std::nullopt },
            { "the caret before it", "x /cal", 1, std::nullopt },
            { "a leading space", "x / cal", 7, std::nullopt },
            { "a second slash", "x /a/b", 6, std::nullopt },
            { "a line break", "x /a\nb", 6, std::nullopt },
            { "32 characters", "x /" + longest, 35, longest },
            { "33 characters", "x /" + longest + "a", 36, std::nullopt },
            { "the slash gone", "x acal", 6, std::nullopt },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.note, c.caret);
            e.slash_menu = slash::MenuState { .start = 2 };
            EXPECT_EQ(e.slash_query(), c.query) << c.name;
        }
        // The same text and caret end would give "cal", but a selection that is not empty has no
        // query.
        Editor selected = editor_on("x /cal", 6);
        selected.slash_menu = slash::MenuState { .start = 2 };
        selected.document.set_selection(Selection::range(4, 6));
        EXPECT_EQ(selected.slash_query(), std::nullopt);
    }

    // Calls slash_key directly, since its result tells whether the menu used the key or left it to
    // the editor. Escape is used even when nothing matches, while Enter and Tab are let go then,
    // and the menu closes in both cases.
    TEST_F(Menus, SlashKeysMoveStopAtTheEndsAndLetGoWithoutRows)
    {
        struct Case {
            char const* name;
            char const* query;
            std::vector<Key> keys;
            bool consumed;
            std::optional<std::size_t> selected;
        };
        // Taken from the registry so that adding an entry does not break the test. With five
        // entries the last row is 4, so twelve presses down run well past it and must stop there,
        // not wrap.
        std::size_t const last = slash::matching("", registry).size() - 1;
        Case const cases[] = {
            { "down", "", { Key::ArrowDown }, true, 1 },
            { "up at the top", "", { Key::ArrowUp }, true, 0 },
            { "down past the end", "", std::vector<Key>(12, Key::ArrowDown), true, last },
            { "escape", "", { Key::Escape }, true, std::nullopt },
            { "enter without rows", "zzz", { Key::Enter }, false, std::nullopt },
            { "tab without rows", "zzz", { Key::Tab }, false, std::nullopt },
            { "escape without rows", "zzz", { Key::Escape }, true, std::nullopt },
        };
        for (Case const& c : cases) {
            Editor e = editor_on("", 0);
            send(e, { typed("/"), typed(c.query) });
            ASSERT_TRUE(e.slash_menu) << c.name;
            // Holds the answer to the last key, the one the case is about.
            bool consumed = false;
            for (Key k : c.keys)
                consumed = e.slash_key(lay, key_of(k), registry);
            EXPECT_EQ(consumed, c.consumed) << c.name;
            ASSERT_EQ(e.slash_menu.has_value(), c.selected.has_value()) << c.name;
            if (c.selected) {
                EXPECT_EQ(e.slash_menu->selected, *c.selected) << c.name;
                EXPECT_TRUE(e.slash_menu->scroll_to_selected) << c.name;
            }
        }
        // A key the menu lets go keeps its ordinary meaning.
        Editor e = editor_on("", 0);
        // Goes through handle_event this time, so the Enter that slash_key refuses has to reach
        // ordinary typing and add the line break.
        send(e, { typed("/"), typed("zzz"), press(Key::Enter) });
        EXPECT_EQ(text(e), "/zzz\n");
        EXPECT_FALSE(e.slash_menu);
    }

    TEST_F(Menus, ApplyingAnEntryReplacesTheSlashAndQuery)
    {
        struct Case {
            char const* note;
            char const* query;
            Key key;
            char const* after;
            std::size_t caret;
        };
        // "note" also matches "Link to note" as a title word, but "Note callout" begins with it
        // and so is the first row. The callout is 10 characters long: after two spaces the caret
        // is at 12, and after "text " and a line break at 6 + 10 = 16. A line holding just spaces
        // is not broken.
        Case const cases[] = {
            { "", "note", Key::Enter, "> [!note] ", 10 },
            { "  ", "note", Key::Tab, "  > [!note] ", 12 },
            // A block snippet in the middle of a line starts a line of its own.
            { "text ", "note", Key::Enter, "text \n> [!note] ", 16 },
            // Only the first caret mark goes.
            { "", "twice", Key::Enter, "ab$0", 1 },
            { "x ", "link", Key::Enter, "x [[]]", 4 },
        };
        for (Case const& c : cases) {
            // Size in bytes equals the caret position here because these notes are plain ASCII.
            Editor e = editor_on(c.note, std::string_view(c.note).size());
            send(e, { typed("/"), typed(c.query), press(c.key) });
            EXPECT_EQ(text(e), c.after) << c.query;
            EXPECT_EQ(head(e), c.caret) << c.query;
            EXPECT_FALSE(e.slash_menu) << c.query;
        }

        // Typed at a line's start, a block leaves the line's text whole below it.
        Editor heading = editor_on("# Pattern Syntax", 0);
        send(heading, { typed("/"), typed("note"), press(Key::Enter) });
        EXPECT_EQ(text(heading), "> [!note] \n# Pattern Syntax");
        EXPECT_EQ(head(heading), 10u);

        // A snippet leaving the caret after "[[" opens link completion.
        Editor link = editor_on("x ", 2);
        send(link, { typed("/"), typed("link"), press(Key::Enter) });
        ASSERT_TRUE(link.link_menu);
        EXPECT_EQ(link.link_menu->start, 4u);

        Editor stamp = editor_on("", 0);
        send(stamp, { typed("/"), typed("stamp"), press(Key::Enter) });
        // The value depends on the clock, so its shape is checked. regex_match has to cover the
        // whole text, which also proves that the slash and query are gone.
        EXPECT_TRUE(std::regex_match(text(stamp), std::regex(R"(\d{4}-\d\d-\d\d [0-2]\d:[0-5]\d)"))) << text(stamp);

        // A command: the query goes first, its count marked for the command's
        // own insertion, and the command leaves for the application.
        Editor command = editor_on("x ", 2);
        send(command, { typed("/"), typed("thing"), press(Key::Enter) });
        EXPECT_EQ(text(command), "x ");
        EXPECT_EQ(command.slash_mark, command.document.edits());
        EXPECT_EQ(command.app_commands, std::vector<std::string> { "app.thing" });

        // Applying with the menu closed does nothing.
        Editor closed = editor_on("/a", 2);
        closed.apply_slash(lay, *registry.get("insert.twice"), registry.specs());
        EXPECT_EQ(text(closed), "/a");
    }

    // Here start is the place after both brackets, where the query begins, so it is the old caret
    // plus 2. The slash menu differs, as its start is the slash itself.
    TEST_F(Menus, LinksOpenAfterTwoBracketsOutsideVerbatimLines)
    {
        struct Case {
            char const* name;
            char const* note;
            std::size_t caret;
            bool opens;
            bool code_file = false;
        };
        Case const cases[] = {
            { "the note's start", "", 0, true },
            { "in a line", "see ", 4, true },
            { "after a third bracket", "[", 1, false },
            { "inside a fence", "```\n\n```", 4, false },
            { "inside front matter", "---\n\n---\nbody", 4, false },
            { "in a code file", "", 0, false, true },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.note, c.caret);
            if (c.code_file)
                e.set_code("python");
            send(e, { typed("[[") });
            EXPECT_EQ(e.link_menu.has_value(), c.opens) << c.name;
            if (c.opens) {
                EXPECT_EQ(e.link_menu->start, c.caret + 2) << c.name;
            }
        }
        // The brackets are in place, but open_links refuses while text is selected.
        Editor selected = editor_on("[[ab", 0);
        selected.document.set_selection(Selection::range(2, 4));
        selected.open_links();
        EXPECT_FALSE(selected.link_menu);
    }

    // link_items gives nothing once the text no longer reads as an unfinished link, and a list
    // while it does. An empty query is allowed, so a caret right at start still stands; a caret
    // before start does not.
    TEST_F(Menus, LinkItemsEndWithABreakingCharacterOrAGoneBracket)
    {
        struct Case {
            std::string note;
            std::size_t caret;
            bool stands;
        };
        // The query runs from position 2 to the caret, which makes the longest one end at 2 + 100
        // = 102. In "[xpro" the character just before start is no longer a bracket, so the menu
        // has lost its opening.
        Case const cases[] = {
            { "[[pro", 5, true },
            { "[[", 2, true },
            { "[[a]", 4, false },
            { "[[a|", 4, false },
            { "[[a#", 4, false },
            { "[[a[", 4, false },
            { "[[a\nb", 5, false },
            { "[[" + std::string(100, 'a'), 102, true },
            { "[[" + std::string(101, 'a'), 103, false },
            { "[xpro", 5, false },
            { "[[pro", 1, false },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.note, c.caret);
            e.link_menu = slash::MenuState { .start = 2 };
            EXPECT_EQ(e.link_items(env()).has_value(), c.stands) << c.note;
        }
    }

    TEST_F(Menus, LinkKeysWriteTheChosenLink)
    {
        struct Case {
            char const* name;
            char const* note;
            std::size_t caret;
            std::vector<Key> keys;
            char const* after;
            std::size_t end;
        };
        // The caret ends after the closing brackets: 2 + 12 + 2 = 16 for "Project plan". Brackets
        // already standing after the caret are reused, so the result has one pair. No note matches
        // "Brand new", which leaves the new-note row alone in the list, and the presses down stay
        // on it.
        Case const cases[] = {
            { "a candidate", "[[pro", 5, { Key::Enter }, "[[Project plan]]", 16 },
            { "closing brackets absorbed", "[[pro]]", 5, { Key::Tab }, "[[Project plan]]", 16 },
            { "the second of two alike", "[[Ideas", 7, { Key::ArrowDown, Key::Enter }, "[[work/Ideas]]", 14 },
            { "a new note, last row", "[[Brand new", 11, { Key::ArrowDown, Key::ArrowDown, Key::Enter },
                "[[Brand new]]", 13 },
            { "escape", "[[pro", 5, { Key::Escape }, "[[pro", 5 },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.note, c.caret);
            e.link_menu = slash::MenuState { .start = 2 };
            std::vector<gui::Event> events;
            for (Key k : c.keys)
                events.push_back(press(k));
            send(e, events);
            EXPECT_EQ(text(e), c.after) << c.name;
            EXPECT_EQ(head(e), c.end) << c.name;
            EXPECT_FALSE(e.link_menu) << c.name;
        }

        // Without notes or a query there is no row: Enter is the text's again.
        with_vault = false;
        Editor empty = editor_on("[[", 2);
        empty.link_menu = slash::MenuState { .start = 2 };
        EXPECT_FALSE(empty.link_key(key_of(Key::Enter), env()));
        EXPECT_FALSE(empty.link_menu);
        // One typed letter is enough for a new-note row even without a vault, so there is a row to
        // act on and the arrow key is used.
        Editor moved = editor_on("[[a", 3);
        moved.link_menu = slash::MenuState { .start = 2 };
        EXPECT_TRUE(moved.link_key(key_of(Key::ArrowUp), env()));
        EXPECT_TRUE(moved.link_menu->scroll_to_selected);
    }

    // The menus drawn in the editor's frame, and tried from the keyboard.

    struct OnScreen : ::testing::Test {
        testing::Screen screen;
        CommandRegistry registry = snippet_registry();
        Vault vault;
        double clock = 1.0;

        void SetUp() override
        {
            // The screen keeps pointers to this fixture's members. Tests may still add notes
            // afterwards, because the pointer is to the vector itself and not to its elements.
            screen.commands = &registry;
            screen.tree = &vault.tree;
            screen.index = &vault.index;
            screen.vault_root = &*vault.root;
        }

        // The caret is set again after focusing, so that typing continues the note from its end
        // whatever focusing did to the selection. The size in bytes serves as a position for ASCII
        // notes only.
        Editor focused(std::string_view note)
        {
            Editor e = editor_on(note, note.size());
            screen.focus(e, { 1000, 700 }, clock);
            e.document.set_selection(Selection::caret(note.size()));
            return e;
        }

        void frame(Editor& e, std::vector<gui::Event> events = {})
        {
            // The clock moves on before the frame runs, so no two frames made here share a time.
            clock += 0.05;
            screen.run(e, std::move(events), clock);
        }

        // Reads the rectangle kept in the interface's memory under the menu's id, which is derived
        // from the editor's own id. Nothing is returned if none was stored there.
        std::optional<gui::Rect> drawn(Editor const& e, std::string_view menu)
        {
            return gui::memory_of(screen.headless.ctx()).get_copy<gui::Rect>(menu_id(e.id, menu));
        }

        void click(Editor& e, gui::Pos2 at)
        {
            // The pointer is moved before it is pressed, and the release comes in a frame of its
            // own, so the menu sees the button held for one frame as in a real click.
            frame(e, { testing::moved(at), testing::press(at) });
            frame(e, { testing::press(at, false) });
        }
    };

    // Heights are rows plus 12 points of padding: 44 a row for commands, at most 7, and 30 a row
    // for notes, at most 8. Five commands give 5 * 44 + 12 = 232. With no match the slash menu
    // keeps the height of one row, 56.
    TEST_F(OnScreen, MenusTakeTheirSizeBesideTheCaret)
    {
        struct Case {
            char const* name;
            std::vector<gui::Event> typing;
            char const* menu;
            gui::Vec2 size;
        };
        std::size_t const commands = slash::matching("", registry).size();
        Case const cases[] = {
            { "every command", { typed("/") }, "slash-menu",
                { 320, static_cast<float>(std::min<std::size_t>(commands, 7)) * 44 + 12 } },
            { "no command", { typed("/"), typed("zzz") }, "slash-menu", { 320, 56 } },
            // "pro": one note and the new-note row.
            { "a note", { typed("[["), typed("pro") }, "link-menu", { 360, 2 * 30 + 12 } },
            // Thirteen notes: eight rows show, the rest scroll.
            { "every note", { typed("[[") }, "link-menu", { 360, 8 * 30 + 12 } },
        };
        // Six more notes on top of the vault's seven, enough to pass the eight-row limit. Their
        // names do not match "pro", so that case keeps its two rows.
        for (int i = 0; i < 6; ++i)
            vault.tree.push_back(note("Extra " + std::to_string(i), "Extra " + std::to_string(i) + ".md"));
        for (Case const& c : cases) {
            Editor e = focused("Plans ");
            // The typing opens the menu in one frame, and an empty frame follows, so the rectangle
            // is read after a frame that began with the menu open.
            frame(e, c.typing);
            frame(e);
            std::optional<gui::Rect> const rect = drawn(e, c.menu);
            ASSERT_TRUE(rect) << c.name;
            EXPECT_EQ(rect->size(), c.size) << c.name;
            // Below the caret's line, starting a little left of the caret.
            EXPECT_GT(rect->min.y, e.visible.front().y) << c.name;
            EXPECT_LT(rect->min.x, 700.0f) << c.name;
        }
    }

    TEST_F(OnScreen, ClickingARowPicksItAndAPressOutsideCloses)
    {
        Editor e = focused("");
        frame(e, { typed("/") });
        frame(e);
        std::optional<gui::Rect> const rect = drawn(e, "slash-menu");
        ASSERT_TRUE(rect);
        // The second row, "Twice": the press lands in the menu, and the
        // editor keeps the keyboard.
        click(e, rect->min + gui::Vec2 { 60, 6 + 44 + 22 });
        EXPECT_EQ(e.document.text().to_string(), "ab$0");
        EXPECT_FALSE(e.slash_menu);
        EXPECT_TRUE(e.focused);
        // The typed letter shows two things at once: the editor still has the keyboard, and the
        // caret stands at the first mark, between "a" and "b".
        frame(e, { typed("x") });
        EXPECT_EQ(e.document.text().to_string(), "axb$0");

        Editor outside = focused("");
        frame(outside, { typed("/") });
        frame(outside);
        ASSERT_TRUE(outside.slash_menu);
        // Far from the menu, which hangs near the caret. Closing this way leaves the typed slash
        // in the note.
        click(outside, { 1200, 780 });
        EXPECT_FALSE(outside.slash_menu);
        EXPECT_EQ(outside.document.text().to_string(), "/");
    }

    TEST_F(OnScreen, TriedFromTheKeyboard)
    {
        // The built-in commands: a callout chosen from "cal", and undone.
        screen.commands = nullptr;
        // With no registry set, the editor falls back on its own commands. The second match for
        // "cal" is chosen, and the check asks just for the start of a callout, so it does not
        // depend on which kind that is.
        Editor e = focused("");
        frame(e, { typed("/") });
        frame(e, { typed("cal") });
        frame(e, { press(Key::ArrowDown) });
        ASSERT_TRUE(e.slash_menu);
        EXPECT_EQ(e.slash_menu->selected, 1u);
        frame(e, { press(Key::Enter) });
        std::string const written = e.document.text().to_string();
        EXPECT_TRUE(written.starts_with("> [!")) << written;
        EXPECT_FALSE(e.slash_menu);
        gui::Modifiers command;
        command.ctrl = true;
        command.command = true;
        // One undo brings back the slash and the query together, so applying an entry must be a
        // single undo step, separate from the typing before it.
        frame(e, { press(Key::Z, command) });
        EXPECT_EQ(e.document.text().to_string(), "/cal");

        // A link to a note that is not there yet, from the last row.
        Editor link = focused("");
        frame(link, { typed("[[") });
        frame(link, { typed("Brand new") });
        ASSERT_TRUE(link.link_menu);
        // More presses than there are rows, all in one frame: the selection has to stop on the
        // new-note row and not wrap round.
        std::vector<gui::Event> downs(5, press(Key::ArrowDown));
        frame(link, downs);
        frame(link, { press(Key::Enter) });
        EXPECT_EQ(link.document.text().to_string(), "[[Brand new]]");
        EXPECT_FALSE(link.link_menu);
    }

} // namespace menus_tests
} // namespace wendle_editor
