// Sidebar sections of plugins: accept rules, item trees and the registry.

#include "wendle_ui/sections.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sections_tests {

using namespace wendle_ui::sections;
using Kind = Accept::Kind;

// Words match whole and by case, so "Notes", "note" and " notes" give no rule. A leading dot makes
// an extension rule, and ".PDF" equals the rule for "pdf". A bare dot, a second dot, a trailing
// space or a byte outside ASCII is refused.
TEST(SectionAccept, ParsesTheFiveWordsAndExtensions)
{
    struct Case {
        char const* text;
        std::optional<Accept> rule;
    };
    Case const cases[] = {
        { "items", Accept::of(Kind::Items) },
        { "notes", Accept::of(Kind::Notes) },
        { "folders", Accept::of(Kind::Folders) },
        { "files", Accept::of(Kind::Files) },
        { "images", Accept::of(Kind::Images) },
        { "Notes", std::nullopt },
        { "note", std::nullopt },
        { " notes", std::nullopt },
        { ".PDF", Accept::ext("pdf") },
        { ".7z", Accept::ext("7z") },
        { ".md", Accept::ext("md") },
        { "", std::nullopt },
        { ".", std::nullopt },
        { ".pdf!", std::nullopt },
        { ".a.b", std::nullopt },
        { ".pdf ", std::nullopt },
        { ".\xc3\xa9", std::nullopt },
        { "pdf", std::nullopt },
    };
    // The text is quoted in the failure message so that an empty string or a stray space can be
    // seen.
    for (Case const& c : cases)
        EXPECT_EQ(Accept::parse(c.text), c.rule) << '"' << c.text << '"';
}

// The folder flag decides first, then the extension, compared without case: "Report.PDF" is taken
// by the rule for "pdf". ".pdf" and "pdf" have no extension to match, and Files leaves out notes
// as well as folders.
TEST(SectionAccept, TakesWhatEachRuleNames)
{
    Dragged const folder = Dragged::path("/v/Papers", true);
    Dragged const note = Dragged::path("/v/Papers/Plan.md", false);
    Dragged const report = Dragged::path("/v/Papers/Report.PDF", false);
    Dragged const picture = Dragged::path("/v/cat.JPG", false);
    Dragged const hidden_pdf = Dragged::path("/v/.pdf", false);
    Dragged const bare_pdf = Dragged::path("/v/pdf", false);
    Dragged const own_item = Dragged::item("pl/pins", "a");
    Dragged const other_item = Dragged::item("other/pins", "a");
    // A folder named like a file is still a folder.
    Dragged const dotted_folder = Dragged::path("/v/Old.pdf", true);

    struct Case {
        Accept rule;
        // This is a reference, so the dragged values above must outlive the table.
        Dragged const& dragged;
        bool taken;
    };
    Accept const pdf = Accept::ext("pdf");
    Case const cases[] = {
        { Accept::of(Kind::Folders), folder, true },
        { Accept::of(Kind::Folders), note, false },
        { Accept::of(Kind::Notes), folder, false },
        { Accept::of(Kind::Files), folder, false },
        { Accept::of(Kind::Items), folder, false },
        { pdf, dotted_folder, false },
        { Accept::of(Kind::Notes), note, true },
        { Accept::of(Kind::Notes), report, false },
        { Accept::of(Kind::Files), note, false },
        { Accept::of(Kind::Files), report, true },
        { Accept::of(Kind::Images), picture, true },
        { Accept::of(Kind::Images), note, false },
        { pdf, report, true },
        { pdf, hidden_pdf, false },
        { pdf, bare_pdf, false },
        { pdf, note, false },
        { Accept::of(Kind::Items), note, false },
        { Accept::of(Kind::Items), own_item, true },
        { Accept::of(Kind::Items), other_item, false },
        { Accept::of(Kind::Notes), own_item, false },
        { Accept::of(Kind::Folders), own_item, false },
    };
    // The second argument is the id of the section asked. The Items rule compares it with the
    // item's own section, so "pl/pins" takes its own item and refuses the one from "other/pins".
    for (Case const& c : cases)
        EXPECT_EQ(c.rule.takes(c.dragged, "pl/pins"), c.taken)
            << static_cast<int>(c.rule.kind) << ' ' << c.rule.extension;
}

// One matching rule is enough. The section passes its own id along, which is why the item from
// "other" is refused although an Items rule is present.
TEST(SectionTakes, AsksItsRulesWithItsOwnId)
{
    Section section { "pl/pins", "Pins", {}, { Accept::ext("pdf"), Accept::of(Kind::Items) } };
    EXPECT_TRUE(section.takes(Dragged::item("pl/pins", "x")));
    EXPECT_FALSE(section.takes(Dragged::item("other", "x")));
    EXPECT_TRUE(section.takes(Dragged::path("/v/a.pdf", false)));
    EXPECT_FALSE(section.takes(Dragged::path("/v/a.md", false)));
    // With no rules left nothing is taken, not even the section's own item, which was taken a
    // moment ago.
    section.accept.clear();
    EXPECT_FALSE(section.takes(Dragged::item("pl/pins", "x")));
}

TEST(SectionItem, BuildersAndRetainAcceptReachEveryDescendant)
{
    // Three levels, each with a rule that must go: top has Files only, "a" and "sub" have Items
    // plus one other, and "b", two levels down, has only an extension.
    Item tree = Item::folder("top", "Top",
        {
            Item::leaf("a", "A", wendle_ui::icons::Icon::File, Open::of_note("/v/a.md"))
                .with_accept({ Accept::of(Kind::Notes), Accept::of(Kind::Items) }),
            Item::folder("sub", "Sub",
                { Item::leaf("b", "B", wendle_ui::icons::Icon::File, Open::of_command("x"))
                        .with_accept({ Accept::ext("pdf") })
                        .with_menu({ "Remove" }) })
                .with_accept({ Accept::of(Kind::Folders), Accept::of(Kind::Items) }),
        })
                    .with_accept({ Accept::of(Kind::Files) });
    EXPECT_EQ(tree.icon, wendle_ui::icons::Icon::Folder);
    EXPECT_EQ(tree.open, Open::nothing());
    // The copy must own its children. If it shared them with the tree, the edit below would show
    // in both and the two would still compare equal.
    Item const before = tree;
    EXPECT_EQ(before, tree);

    tree.retain_accept([](Accept const& rule) { return rule.kind == Kind::Items; });
    EXPECT_NE(before, tree);
    using Rules = std::vector<Accept>;
    // The list is optional, and an absent list does not equal an empty one. This therefore checks
    // that top still has a list, now with nothing in it.
    EXPECT_EQ(tree.accept, Rules {});
    EXPECT_EQ((*tree.children)[0].accept, Rules { Accept::of(Kind::Items) });
    EXPECT_EQ((*tree.children)[1].accept, Rules { Accept::of(Kind::Items) });
    Item const& b = (*(*tree.children)[1].children)[0];
    EXPECT_EQ(b.accept, Rules {});
    // Only the accept rules are filtered; the menu of the same item stays as it was built.
    EXPECT_EQ(b.menu, std::vector<std::string> { "Remove" });
    // An item without rules keeps having none, not an empty list.
    Item plain = Item::leaf("c", "C", wendle_ui::icons::Icon::File, Open::nothing());
    plain.retain_accept([](Accept const&) { return false; });
    EXPECT_FALSE(plain.accept.has_value());
}

// One call per level would need 100,000 nested stack frames. Filtering, copying, comparing and
// destroying the tree each have to get by without that.
TEST(SectionItem, DeepTreesAreWalkedWithoutRecursion)
{
    constexpr int DEPTH = 100'000;
    Item tree = Item::leaf("leaf", "Leaf", wendle_ui::icons::Icon::File, Open::nothing())
                    .with_accept({ Accept::of(Kind::Notes) });
    for (int i = 0; i < DEPTH; ++i) {
        std::vector<Item> one;
        // Moved in, because a braced list would copy the whole subtree at every level and make the
        // build quadratic.
        one.push_back(std::move(tree));
        tree = Item::folder("f", "F", std::move(one)).with_accept({ Accept::of(Kind::Notes), Accept::of(Kind::Items) });
    }
    tree.retain_accept([](Accept const& rule) { return rule.kind == Kind::Items; });
    Item copy = tree;
    EXPECT_EQ(copy, tree);
    Item const* bottom = &copy;
    int depth = 0;
    // Each folder started with two rules and must have kept one. The walk stops at the leaf,
    // having counted one step per folder.
    while (bottom->children && !bottom->children->empty()) {
        EXPECT_EQ(bottom->accept->size(), 1u);
        bottom = &bottom->children->front();
        ++depth;
    }
    EXPECT_EQ(depth, DEPTH);
    EXPECT_EQ(bottom->id, "leaf");
    // The leaf had only a Notes rule, so its list is emptied but still there.
    EXPECT_TRUE(bottom->accept->empty());
    // Both trees, and the registry's copy, are taken apart on the way out.
    SectionRegistry registry;
    // Items can be set only on a registered section, so the rest would mean nothing if this
    // failed.
    ASSERT_TRUE(registry.register_section("pl/deep", "Deep"));
    std::vector<Item> items;
    items.push_back(std::move(copy));
    EXPECT_TRUE(registry.set_items("pl/deep", std::move(items)));
    // Replacing the items with none destroys the deep tree inside the registry, while `tree`
    // itself goes at the end of the scope.
    EXPECT_TRUE(registry.set_items("pl/deep", {}));
}

TEST(SectionRegistry, RegistersRetitlesAndRefuses)
{
    SectionRegistry registry;
    // These three ids are refused, and a refusal must leave no half-made section behind.
    for (char const* own : { "notes", "tags", "favourites" })
        EXPECT_FALSE(registry.register_section(own, "Mine")) << own;
    EXPECT_TRUE(registry.sections().empty());

    EXPECT_TRUE(registry.register_section("pl/a", "A"));
    EXPECT_TRUE(registry.register_section("pl/b", "B"));
    std::vector<Item> items { Item::leaf("x", "X", wendle_ui::icons::Icon::File, Open::nothing()) };
    EXPECT_TRUE(registry.set_items("pl/a", items));
    EXPECT_TRUE(registry.set_accept("pl/a", { Accept::of(Kind::Notes) }));

    // Registering a known id again succeeds but changes the title alone: the section keeps its
    // position, items and accept rules, and no second entry appears.
    EXPECT_TRUE(registry.register_section("pl/a", "A again"));
    ASSERT_EQ(registry.sections().size(), 2u);
    Section const& a = registry.sections()[0];
    EXPECT_EQ(a.id, "pl/a");
    EXPECT_EQ(a.title, "A again");
    EXPECT_EQ(a.items, items);
    EXPECT_EQ(a.accept, std::vector<Accept> { Accept::of(Kind::Notes) });
    EXPECT_EQ(registry.get("pl/b")->title, "B");
    EXPECT_EQ(registry.get("pl/b")->items.size(), 0u);

    // Setting items or rules does not create a section; an unknown id gives false, and a lookup of
    // it gives null.
    EXPECT_FALSE(registry.set_items("pl/none", items));
    EXPECT_FALSE(registry.set_accept("pl/none", { Accept::of(Kind::Files) }));
    EXPECT_EQ(registry.get("pl/none"), nullptr);

    // Removing an unknown id does nothing. Removing "pl/a" then closes the gap, so "pl/b" moves
    // from index 1 to 0.
    registry.unregister("pl/none");
    EXPECT_EQ(registry.sections().size(), 2u);
    registry.unregister("pl/a");
    ASSERT_EQ(registry.sections().size(), 1u);
    EXPECT_EQ(registry.sections()[0].id, "pl/b");
}

} // namespace sections_tests
