// The tab-group model: laying the tree out, splitting, moving and closing
// tabs, dragging dividers, and the layout line of the workspace file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/temp_dir.hpp"
#include "wendle_app/groups/groups.hpp"

namespace groups_tests {

using namespace wendle_app::groups;
using gui::Pos2;
using gui::Rect;

// Builds groups from a layout text and per-group tabs, the way a workspace is
// read back; the first tab of each group is active.
Groups made(std::string_view layout, std::vector<std::vector<TabId>> tabs, std::size_t focus = 0)
{
    // Left without a value, each entry makes restore fall back to that group's first tab. The
    // lists pair up by index: tabs[0] belongs to the leaf written g0, tabs[1] to g1.
    std::vector<std::optional<TabId>> active(tabs.size());
    return Groups::restore(layout, tabs, active, focus);
}

// Lists come in layout order, not id order: a new group 1 placed left of group 0 has its tabs
// first. The ids come from the same object, so the result of find is used unchecked.
std::vector<std::vector<TabId>> tabs_of(Groups const& groups)
{
    std::vector<std::vector<TabId>> out;
    for (auto id : groups.ids())
        out.push_back(groups.find(id)->tabs);
    return out;
}

// Takes two corners, not a size: rect(51, 0, 101, 40) is 50 wide.
Rect rect(float x0, float y0, float x1, float y1)
{
    return Rect { { x0, y0 }, { x1, y1 } };
}

TEST(GroupsLay, SharesAreRoundedAndGapsKeptOnePointWide)
{
    Groups two = made("r(1.0000 g0,1.0000 g1)", { { 1 }, { 2 } });
    // One gap of one point leaves 100 of the 101 points for two equal weights, so the panes are 50
    // wide and the divider sits between them at 50 to 51.
    Laid laid = two.rects(rect(0, 0, 101, 40));
    ASSERT_EQ(laid.groups.size(), 2u);
    EXPECT_EQ(laid.groups[0], (Placement { 0, rect(0, 0, 50, 40) }));
    EXPECT_EQ(laid.groups[1], (Placement { 1, rect(51, 0, 101, 40) }));
    ASSERT_EQ(laid.dividers.size(), 1u);
    // In order: the path to the split, the boundary's index in it, the divider's own rectangle,
    // the rectangle of the whole split, and whether the split stacks its children.
    EXPECT_EQ(laid.dividers[0], (Divider { {}, 0, rect(50, 0, 51, 40), rect(0, 0, 101, 40), false }));

    // A group beside a stack: leaves depth first, the stack's own divider
    // before the one that follows the stack, paths leading to their split.
    Groups three = made("r(0.5000 c(0.5000 g0,0.5000 g1),0.5000 g2)", { { 1 }, { 2 }, { 3 } });
    // The row shares 201 - 1 = 200 points as 100 and 100; the stack then shares its height, 101 -
    // 1 = 100, as 50 and 50.
    laid = three.rects(rect(0, 0, 201, 101));
    ASSERT_EQ(laid.groups.size(), 3u);
    EXPECT_EQ(laid.groups[0], (Placement { 0, rect(0, 0, 100, 50) }));
    EXPECT_EQ(laid.groups[1], (Placement { 1, rect(0, 51, 100, 101) }));
    EXPECT_EQ(laid.groups[2], (Placement { 2, rect(101, 0, 201, 101) }));
    ASSERT_EQ(laid.dividers.size(), 2u);
    // Path { 0 } leads to the root's first child, the stack; the empty path below is the root row
    // itself.
    EXPECT_EQ(laid.dividers[0].path, std::vector<std::size_t> { 0 });
    EXPECT_TRUE(laid.dividers[0].down);
    EXPECT_EQ(laid.dividers[0].rect, rect(0, 50, 100, 51));
    EXPECT_EQ(laid.dividers[1].path, std::vector<std::size_t> {});
    EXPECT_EQ(laid.dividers[1].rect, rect(100, 0, 101, 101));

    // Laying out again into the same storage gives the same answer.
    three.rects(rect(0, 0, 201, 101), laid);
    // The old contents must be replaced, not added to; appending would give 6 groups and 4
    // dividers here.
    EXPECT_EQ(laid.groups.size(), 3u);
    EXPECT_EQ(laid.dividers.size(), 2u);
    EXPECT_EQ(laid.dividers[1].rect, rect(100, 0, 101, 101));
}

TEST(GroupsSplit, Cases)
{
    struct Case {
        char const* name;
        char const* layout;
        std::vector<std::vector<TabId>> tabs;
        GroupId beside;
        Side side;
        TabId tab;
        bool splits;
        char const* after; // the layout line afterwards
        // In layout order, like the numbering in the layout line, so the first list belongs to the
        // leaf written g0.
        std::vector<std::vector<TabId>> tabs_after;
    };
    // A split along the direction of the enclosing row halves the target's weight in place, 0.5
    // into 0.25 and 0.25. A split across it nests a new stack of two halves and leaves the outer
    // weight alone. When the moved tab was its group's only one, that group goes too, and a row
    // left with one child folds into that child.
    Case const cases[] = {
        { "right of a lone group", "g0", { { 1, 2 } }, 0, Side::Right, 2, true, "r(0.5000 g0,0.5000 g1)",
            { { 1 }, { 2 } } },
        { "left puts the new group first", "g0", { { 1, 2 } }, 0, Side::Left, 2, true, "r(0.5000 g0,0.5000 g1)",
            { { 2 }, { 1 } } },
        { "below stacks", "g0", { { 1, 2 } }, 0, Side::Below, 1, true, "c(0.5000 g0,0.5000 g1)", { { 2 }, { 1 } } },
        { "beside the second of a row halves it", "r(0.5000 g0,0.5000 g1)", { { 1 }, { 2, 3 } }, 1, Side::Right, 3,
            true, "r(0.5000 g0,0.2500 g1,0.2500 g2)", { { 1 }, { 2 }, { 3 } } },
        { "below the second of a row nests a stack", "r(0.5000 g0,0.5000 g1)", { { 1 }, { 2, 3 } }, 1, Side::Below, 3,
            true, "r(0.5000 g0,0.5000 c(0.5000 g1,0.5000 g2))", { { 1 }, { 2 }, { 3 } } },
        { "an only tab beside another group moves and empties its own", "r(0.5000 g0,0.5000 g1)", { { 1 }, { 2 } }, 0,
            Side::Above, 2, true, "c(0.5000 g0,0.5000 g1)", { { 2 }, { 1 } } },
        { "an only tab beside its own group is refused", "g0", { { 1 } }, 0, Side::Right, 1, false, "g0", { { 1 } } },
        { "a tab no group holds is refused", "g0", { { 1, 2 } }, 0, Side::Right, 9, false, "g0", { { 1, 2 } } },
        { "an unknown group is refused", "g0", { { 1, 2 } }, 7, Side::Right, 2, false, "g0", { { 1, 2 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Groups groups = made(c.layout, c.tabs);
        // Read before the split, because a successful split must hand out exactly this id and then
        // advance by one.
        GroupId const next = groups.next();
        auto made_id = groups.split(c.beside, c.side, c.tab);
        EXPECT_EQ(made_id.has_value(), c.splits);
        // Checked for refused splits too: their expected line and tabs equal the starting ones, so
        // a refusal must leave the tree untouched.
        EXPECT_EQ(groups.encode(), c.after);
        EXPECT_EQ(tabs_of(groups), c.tabs_after);
        // The checks below need the id of a new group, which a refused split does not have.
        if (!made_id)
            continue;
        EXPECT_EQ(*made_id, next);
        EXPECT_EQ(groups.next(), next + 1);
        EXPECT_EQ(groups.focus(), *made_id);
        EXPECT_EQ(groups.focused().active, c.tab);
        EXPECT_EQ(groups.of_tab(c.tab), made_id);
    }
}

TEST(GroupsDetach, ClosingTabsKeepsActiveAndFocusSensible)
{
    // The middle of three emptied: its right neighbour takes its share and
    // the focus.
    Groups groups = made("r(0.5000 g0,0.2500 g1,0.2500 g2)", { { 1 }, { 2 }, { 3 } }, 1);
    // Tab 2 is all that group 1 holds, so the group goes and its 0.25 joins its right neighbour's
    // 0.25.
    groups.detach(2);
    EXPECT_EQ(groups.encode(), "r(0.5000 g0,0.5000 g1)");
    // The survivor is still group 2, although the line above writes it as g1: encode numbers
    // leaves by position, while ids stay fixed.
    EXPECT_EQ(groups.focus(), 2u);
    EXPECT_FALSE(groups.find(1));

    // The last group of a stack nested in a row: the stack folds into a leaf
    // that keeps the stack's share of the row.
    groups = made("r(0.5000 g0,0.5000 c(0.5000 g1,0.5000 g2))", { { 1 }, { 2 }, { 3 } }, 2);
    // Group 2 has no neighbour after it in the stack, so the one before it, group 1, takes over
    // the share and the focus.
    groups.detach(3);
    EXPECT_EQ(groups.encode(), "r(0.5000 g0,0.5000 g1)");
    EXPECT_EQ(groups.focus(), 1u);

    // Inside a group the follower becomes active, else the new last tab; the
    // only group stays even when emptied.
    groups = made("g0", { { 1, 2, 3 } });
    // Starts from the middle tab so that the first close has a follower, 3, and the second, with 3
    // now last, has to fall back to 1.
    groups.focused().active = 2;
    groups.detach(2);
    EXPECT_EQ(groups.focused().active, 3u);
    groups.detach(3);
    EXPECT_EQ(groups.focused().active, 1u);
    groups.detach(1);
    EXPECT_EQ(groups.list().size(), 1u);
    EXPECT_EQ(groups.focused().active, std::nullopt);
    groups.detach(1); // no longer held: nothing happens
    EXPECT_EQ(groups.encode(), "g0");
}

TEST(GroupsMoveTab, Cases)
{
    struct Case {
        char const* name;
        TabId tab;
        GroupId to;
        // Without a value, a tab entering another group goes to the end, and one already in the
        // group stays where it is.
        std::optional<std::size_t> position;
        std::vector<std::vector<TabId>> after;
    };
    // A position counts the tabs with the moved one already taken out: removing 1 from 1, 2, 3
    // leaves 2, 3, and place 2 is then the end, giving 2, 3, 1. A position of 99 is cut down to
    // that same end.
    Case const cases[] = {
        { "within its group to a place", 1, 0, 2, { { 2, 3, 1 }, { 4 } } },
        { "within its group past the end is clamped", 1, 0, 99, { { 2, 3, 1 }, { 4 } } },
        { "within its group without a place keeps the order", 1, 0, std::nullopt, { { 1, 2, 3 }, { 4 } } },
        { "into another group at a place", 2, 1, 0, { { 1, 3 }, { 2, 4 } } },
        { "into another group at the end", 2, 1, std::nullopt, { { 1, 3 }, { 4, 2 } } },
        { "an emptied group leaves the tree", 4, 0, 1, { { 1, 4, 2, 3 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus starts on group 1, so the moves into group 0 show that the focus follows the tab.
        Groups groups = made("r(0.5000 g0,0.5000 g1)", { { 1, 2, 3 }, { 4 } }, 1);
        groups.move_tab(c.tab, c.to, c.position);
        EXPECT_EQ(tabs_of(groups), c.after);
        // The target takes the focus and the tab becomes active even when the order did not
        // change.
        EXPECT_EQ(groups.focus(), c.to);
        EXPECT_EQ(groups.focused().active, c.tab);
    }

    Groups groups = made("r(0.5000 g0,0.5000 g1)", { { 1, 2 }, { 4 } });
    groups.move_tab(9, 1, 0);
    // The target has to be known before the tab is taken out of its group, or tab 1 would be lost
    // here.
    groups.move_tab(1, 7, 0);
    EXPECT_EQ(tabs_of(groups), (std::vector<std::vector<TabId>> { { 1, 2 }, { 4 } })) << "unknown ids change nothing";
}

TEST(GroupsResize, MovesTheBoundaryWithinBounds)
{
    struct Case {
        char const* name;
        float pointer_x;
        char const* after;
    };
    // The weights add up to 2 over 200 points, so a pointer at 30 means 30 / 200 * 2 = 0.3, and
    // the pair's other group gets the remaining 0.7. The least share is 0.08 of the total, here
    // 0.16, which bounds the left weight to 0.16 through 0.84. The third group's weight stays as
    // it was.
    Case const cases[] = {
        { "to the pointer", 30.0f, "r(0.3000 g0,0.7000 g1,1.0000 g2)" },
        { "stops at the least share on the left", -50.0f, "r(0.1600 g0,0.8400 g1,1.0000 g2)" },
        { "stops at the least share on the right", 400.0f, "r(0.8400 g0,0.1600 g1,1.0000 g2)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Weights 0.5, 0.5, 1: the dragged pair holds the left half.
        Groups groups = made("r(0.5000 g0,0.5000 g1,1.0000 g2)", { { 1 }, { 2 }, { 3 } });
        // The divider carries the rectangle of its split, which resize needs to turn a pointer
        // position into a weight.
        Laid laid = groups.rects(rect(0, 0, 200, 100));
        groups.resize(laid.dividers[0], Pos2 { c.pointer_x, 50.0f });
        EXPECT_EQ(groups.encode(), c.after);
    }

    // A stacked divider follows the pointer's height.
    Groups stack = made("c(1.0000 g0,1.0000 g1)", { { 1 }, { 2 } });
    // The split starts at 100, not 0, so its origin has to be subtracted: (150 - 100) / 200 * 2 =
    // 0.5.
    stack.resize(stack.rects(rect(0, 100, 50, 300)).dividers[0], Pos2 { 0.0f, 150.0f });
    EXPECT_EQ(stack.encode(), "c(0.5000 g0,1.5000 g1)");

    // A pair already narrower than two least shares, and a divider from a tree
    // that has changed since, move nothing.
    Groups tight = made("r(0.1000 g0,0.0500 g1,1.0000 g2)", { { 1 }, { 2 }, { 3 } });
    // The total is 1.15, so the least share is 0.092 and two of them need 0.184, more than the
    // pair's 0.15. The lower bound would lie above the upper one, 0.15 - 0.092 = 0.058.
    tight.resize(tight.rects(rect(0, 0, 100, 100)).dividers[0], Pos2 { 5.0f, 0.0f });
    EXPECT_EQ(tight.encode(), "r(0.1000 g0,0.0500 g1,1.0000 g2)");
    // Path { 3 } names a fourth child of the root, which has three.
    Divider stale { { 3 }, 0, rect(0, 0, 1, 1), rect(0, 0, 100, 100), false };
    tight.resize(stale, Pos2 { 50.0f, 0.0f });
    // Index 2 is the boundary after the third child, where no fourth child follows.
    stale = Divider { {}, 2, rect(0, 0, 1, 1), rect(0, 0, 100, 100), false };
    tight.resize(stale, Pos2 { 50.0f, 0.0f });
    // A split rectangle of zero width gives nothing to divide the pointer's offset by.
    stale = Divider { {}, 0, rect(0, 0, 1, 1), rect(0, 0, 0, 100), false };
    tight.resize(stale, Pos2 { 50.0f, 0.0f });
    EXPECT_EQ(tight.encode(), "r(0.1000 g0,0.0500 g1,1.0000 g2)");
}

TEST(GroupsText, ParseCases)
{
    struct Case {
        char const* text;
        bool parses;
        // What parse leaves unread in the caller's view. After a failure the loop compares the
        // view with the whole text instead.
        char const* rest;
        char const* written; // the layout written back, leaves numbered by id
    };
    // Weights that are zero, negative, not a number or infinite still parse, but are read as 0.01,
    // while 1e2 is an ordinary 100. A leaf number that overflows is refused, 18446744073709551616
    // being 2^64, one past the largest unsigned 64-bit value. The space between weight and child
    // is required.
    Case const cases[] = {
        { "g0", true, "", "g0" },
        { "g12 tail", true, " tail", "g12" },
        { "c(0 g0,2 g1)", true, "", "c(0.0100 g0,2.0000 g1)" },
        { "r(-3 g0,nan g1,inf g2,1e2 g3)", true, "", "r(0.0100 g0,0.0100 g1,0.0100 g2,100.0000 g3)" },
        { "r(0.5 g0,0.5 c(1 g1,1 g2))x", true, "x", "r(0.5000 g0,0.5000 c(1.0000 g1,1.0000 g2))" },
        { "g", false, "g", "" },
        { "g99999999999999999999999", false, "", "" },
        { "g18446744073709551616", false, "", "" },
        { "x(", false, "", "" },
        { "r(0.5 g0", false, "", "" },
        { "r(0.5 g0;0.5 g1)", false, "", "" },
        { "r()", false, "", "" },
        { "r(abc g0)", false, "", "" },
        { "r(0.5g0)", false, "", "" },
        { "x(0.5 g0)", false, "", "" },
        { "", false, "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // parse advances the view it is given, so each case needs a fresh one.
        std::string_view text = c.text;
        auto layout = parse(text);
        ASSERT_EQ(layout.has_value(), c.parses);
        if (!layout) {
            EXPECT_EQ(text, c.text) << "a failed parse consumes nothing";
            continue;
        }
        EXPECT_EQ(text, c.rest);
        std::vector<GroupId> order;
        ids::walk(*layout, order);
        // Sorted so that back() is the largest id. It is there to read because a layout that
        // parses has at least one leaf; "r()" is refused.
        std::sort(order.begin(), order.end());
        // Turns the list into 0, 1, ... up to the largest id. write prints a leaf's position in
        // this list, so each id then prints as itself: for "g12" the list grows to 13 entries and
        // position 12 holds 12.
        order.resize(order.back() + 1);
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        EXPECT_EQ(encode::write(*layout, order), c.written);
    }

    // Damage nested deeper than any user splits is refused, not recursed into:
    // 64 splits deep still reads, 65 does not.
    auto nested = [](int splits) {
        // Gives "r(1 c(1 g0))" for 2: splits with a single child, which parse accepts, so the
        // depth grows while the text stays short.
        std::string text;
        for (int i = 0; i < splits; ++i)
            text += i % 2 ? "c(1 " : "r(1 ";
        text += "g0";
        for (int i = 0; i < splits; ++i)
            text += ")";
        return text;
    };
    std::string deep = nested(64);
    std::string_view text = deep;
    EXPECT_TRUE(parse(text));
    deep = nested(65);
    // The view has to be taken again after each change to the string, since assigning may move its
    // characters and the earlier parse has advanced the view.
    text = deep;
    EXPECT_FALSE(parse(text));
    deep.clear();
    // Never closed, so the text is invalid anyway; what matters is that parse returns instead of
    // exhausting the stack on 100000 levels.
    for (int i = 0; i < 100000; ++i)
        deep += "r(1 ";
    text = deep;
    EXPECT_FALSE(parse(text));
}

// A random tree with leaves 0, 1, ... in depth-first order, so that its
// text names each leaf by its own id. `shape` gets the text with "{}" in
// place of each weight and `weights` the exact weights, in order.
Layout random_tree(std::mt19937& rng, int depth, GroupId& leaves, std::string& shape, std::vector<float>& weights)
{
    std::uniform_int_distribution<int> pick(0, 3);
    // The outer call passes depth 3 and so always makes a split. Below it, one node in four ends
    // early as a leaf, and depth 0 always does.
    if (depth == 0 || (depth < 3 && pick(rng) == 0)) {
        shape += fmt::format("g{}", leaves);
        return Layout::leaf(leaves++);
    }
    bool const down = pick(rng) % 2 == 1;
    shape += down ? "c(" : "r(";
    std::uniform_int_distribution<int> count(2, 4);
    // The lower bound stays above 0.01, the value parse gives to weights too small to keep, so
    // reading back does not alter a weight.
    std::uniform_real_distribution<float> any(0.0101f, 99.0f);
    int const n = count(rng);
    Layout split = Layout::split(down, {});
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            shape += ",";
        // Some weights sit exactly halfway between two four-decimal texts.
        float const weight
            = pick(rng) == 0 ? static_cast<float>(std::uniform_int_distribution<int>(1, 3199)(rng)) / 32.0f : any(rng);
        // Stored before the recursion below, as is its "{}" in the shape, so weights and
        // placeholders keep the same order however deep the child goes. Of the thirty-seconds,
        // 1/32 = 0.03125 lies halfway between 0.0312 and 0.0313, and Python picks the even 0.0312.
        weights.push_back(weight);
        shape += "{} ";
        split.children.push_back({ random_tree(rng, depth - 1, leaves, shape, weights), weight });
    }
    shape += ")";
    return split;
}

TEST(GroupsText, EncodeWritesWeightsAsPythonDoesAndParseReadsThemBack)
{
    // A fixed seed repeats the same trees from run to run, so a failing tree number can be looked
    // up again.
    std::mt19937 rng(97);
    std::vector<Layout> trees;
    std::vector<std::string> shapes;
    std::vector<std::vector<float>> weights;
    for (int i = 0; i < 10000; ++i) {
        // Numbering restarts for each tree, because the text must name its leaves from g0.
        GroupId leaves = 0;
        std::string shape;
        std::vector<float> tree_weights;
        trees.push_back(random_tree(rng, 3, leaves, shape, tree_weights));
        shapes.push_back(std::move(shape));
        weights.push_back(std::move(tree_weights));
    }

    // Python formats each exact weight (written in hex) as f"{w:.4f}".
    wendle_test::TempDir dir;
    std::string input;
    // One line per tree: the shape, then each weight after a tab. Hexadecimal carries a float
    // without rounding, so Python formats the very same value.
    for (std::size_t i = 0; i < trees.size(); ++i) {
        input += shapes[i];
        for (float w : weights[i])
            input += fmt::format("\t{:a}", static_cast<double>(w));
        input += "\n";
    }
    auto const in = dir.write("trees.txt", input);
    auto const out = dir / "expected.txt";
    // Reads the file named first and writes the one named second, filling the shape's placeholders
    // with the weights from left to right.
    std::string const script = "import sys\n"
                               "out = open(sys.argv[2], 'w')\n"
                               "for line in open(sys.argv[1]):\n"
                               "    shape, *ws = line.rstrip('\\n').split('\\t')\n"
                               "    out.write(shape.format(*[f'{float.fromhex(w):.4f}' for w in ws]) + '\\n')\n";
    auto const program = dir.write("format.py", script);
    std::string const command = "python3 '" + program.string() + "' '" + in.string() + "' '" + out.string() + "'";
    // Stops the test when python3 is missing or fails, before an absent or partial answer is read.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream expected_file(out);
    std::vector<std::string> expected;
    for (std::string line; std::getline(expected_file, line);)
        expected.push_back(line);
    // The loop below indexes expected by tree number, so a short answer must end the test here.
    ASSERT_EQ(expected.size(), trees.size());

    for (std::size_t i = 0; i < trees.size(); ++i) {
        std::vector<GroupId> order;
        ids::walk(trees[i], order);
        std::string const written = encode::write(trees[i], order);
        ASSERT_EQ(written, expected[i]) << "tree " << i;
        std::string_view text = written;
        auto back = parse(text);
        ASSERT_TRUE(back) << written;
        EXPECT_TRUE(text.empty());
        // Compares texts, not trees: four decimals drop the rest of a weight, so 0.03125 comes
        // back as 0.0312, but a second writing must change nothing more.
        ASSERT_EQ(encode::write(*back, order), written);
    }
}

TEST(GroupsText, EncodeNumbersLeavesInLayoutOrder)
{
    // Group ids 5 and 3 laid out in that order are written as g0 and g1.
    Layout layout = Layout::split(false, { { Layout::leaf(5), 0.5f }, { Layout::leaf(3), 0.5f } });
    std::vector<GroupId> order;
    ids::walk(layout, order);
    EXPECT_EQ(order, (std::vector<GroupId> { 5, 3 }));
    EXPECT_EQ(encode::write(layout, order), "r(0.5000 g0,0.5000 g1)");
    // Id 5 is not in the list and reads 0, and id 3 is at position 0, so both leaves print g0.
    EXPECT_EQ(encode::write(layout, std::vector<GroupId> { 3 }), "r(0.5000 g0,0.5000 g0)") << "unknown ids read 0";

    // Splits made in the running app come back whole through the workspace.
    Groups groups;
    // Each insert goes to the focused group, so group 0 holds all four tabs before the splits
    // share them out.
    for (TabId tab = 1; tab <= 4; ++tab)
        groups.insert(tab);
    ASSERT_TRUE(groups.split(0, Side::Right, 2));
    ASSERT_TRUE(groups.split(0, Side::Below, 3));
    ASSERT_TRUE(groups.split(1, Side::Below, 4));
    // The ids in layout order are now 0, 2, 1, 3, but the line numbers them g0 to g3. tabs_of uses
    // the same order, and that match is what lets restore give each leaf its own tabs.
    std::string line = groups.encode();
    auto saved = tabs_of(groups);
    std::vector<std::optional<TabId>> active(saved.size());
    Groups back = Groups::restore(line, saved, active, 1);
    EXPECT_EQ(back.encode(), line);
    EXPECT_EQ(tabs_of(back), saved);
}

TEST(GroupsRestore, Cases)
{
    struct Case {
        char const* name;
        std::optional<std::string_view> layout;
        std::vector<std::vector<TabId>> saved;
        std::vector<std::optional<TabId>> active;
        // An index into saved, which is also the id the group gets when the layout fits.
        std::optional<std::size_t> focused;
        char const* encoded;
        std::vector<std::vector<TabId>> tabs;
        GroupId focus;
        std::optional<TabId> focused_active;
        // A lower bound only, so restore may skip ids.
        GroupId next;
    };
    // In the first case g1 comes first in the layout, so saved[1], tab 2, is listed first, while
    // the focus on group 0 still finds tab 1. When the layout is unusable, all tabs are gathered
    // into one group, which keeps the focused group's active tab if it had one. Dropping an empty
    // group gives its share to the right neighbour, 0.3 + 0.5 = 0.8, but the focus goes to the
    // first group, unlike in detach.
    Case const cases[] = {
        { "a fitting layout", " r(0.3 g1,0.7 g0)\n", { { 1 }, { 2 } }, { 1, 2 }, 0, "r(0.3000 g0,0.7000 g1)",
            { { 2 }, { 1 } }, 0, 1, 2 },
        { "a missing active tab falls to the first", "g0", { { 1, 2 } }, { 9 }, 0, "g0", { { 1, 2 } }, 0, 1, 1 },
        { "no layout: one group of every tab", std::nullopt, { { 1 }, { 2, 3 } }, { 1, 3 }, 1, "g0", { { 1, 2, 3 } }, 0,
            3, 2 },
        { "a group named twice is ignored", "r(0.5 g0,0.5 g0)", { { 1 }, { 2 } }, { {}, {} }, 0, "g0", { { 1, 2 } }, 0,
            1, 2 },
        { "trailing text is ignored", "r(0.5 g0,0.5 g1) g2", { { 1 }, { 2 } }, { {}, {} }, 0, "g0", { { 1, 2 } }, 0, 1,
            2 },
        { "a layout short of a group is ignored", "g0", { { 1 }, { 2 } }, { {}, {} }, 0, "g0", { { 1, 2 } }, 0, 1, 2 },
        { "empty groups leave the tree", "r(0.2 g0,0.3 g1,0.5 g2)", { { 1 }, {}, { 3 } }, { {}, {}, {} }, 1,
            "r(0.2000 g0,0.8000 g1)", { { 1 }, { 3 } }, 0, 1, 3 },
        { "every group empty gives a fresh one", "r(0.5 g0,0.5 g1)", { {}, {} }, { {}, {} }, 0, "g0", { {} }, 0,
            std::nullopt, 1 },
        { "nothing saved gives one empty group", std::nullopt, {}, {}, std::nullopt, "g0", { {} }, 0, std::nullopt, 0 },
        { "a focus no group has falls to the first", "r(0.5 g0,0.5 g1)", { { 1 }, { 2 } }, { {}, {} }, 7,
            "r(0.5000 g0,0.5000 g1)", { { 1 }, { 2 } }, 0, 1, 2 },
        { "a focus on a dropped empty group falls to the first", "r(0.5 g0,0.5 g1)", { { 1 }, {} }, { {}, {} }, 1, "g0",
            { { 1 } }, 0, 1, 2 },
        { "a tab saved twice keeps its first place", "r(0.5 g0,0.5 g1)", { { 1, 2 }, { 2, 3 } }, { 2, 2 }, 1,
            "r(0.5000 g0,0.5000 g1)", { { 1, 2 }, { 3 } }, 1, 3, 2 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Groups groups = Groups::restore(c.layout, c.saved, c.active, c.focused);
        EXPECT_EQ(groups.encode(), c.encoded);
        EXPECT_EQ(tabs_of(groups), c.tabs);
        EXPECT_EQ(groups.focus(), c.focus);
        EXPECT_EQ(groups.focused().active, c.focused_active);
        EXPECT_GE(groups.next(), c.next);
        // An id at or above next would be handed out a second time by a later split.
        for (auto const& group : groups.list())
            EXPECT_LT(group.id, groups.next());
    }
}

TEST(GroupsMergeAll, KeepsTheFocusedGroupAndItsActiveTab)
{
    Groups groups = made("r(0.3 c(0.5 g0,0.5 g1),0.7 g2)", { { 1, 2 }, { 3 }, { 4, 5 } }, 2);
    // Differs from the default, tab 4, so that the merge is seen to keep the choice.
    groups.find(2)->active = 5;
    groups.merge_all();
    ASSERT_EQ(groups.list().size(), 1u);
    EXPECT_EQ(groups.focus(), 2u);
    EXPECT_EQ(groups.focused().id, 2u);
    EXPECT_EQ(groups.focused().active, 5u);
    // The tabs are joined in layout order, so the focused group's own 4 and 5 come last although
    // that group is the one that stays.
    EXPECT_EQ(groups.focused().tabs, (std::vector<TabId> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(groups.layout(), Layout::leaf(2));
    EXPECT_EQ(groups.encode(), "g0");
    EXPECT_FALSE(groups.split(2, Side::Right, 9)) << "a tab no group holds";
    // Groups 0 and 1 are gone but their ids are not reused, and the refused split just before used
    // none up.
    EXPECT_EQ(groups.split(2, Side::Right, 1), 3u) << "ids go on from where they were";
}

TEST(GroupsLay, PanesNarrowerThanTheirGapsStayInsideTheSplit)
{
    // Four panes in three points: each keeps min <= max inside the split.
    Groups groups = made("r(1 g0,1 g1,1 g2,1 g3)", { { 1 }, { 2 }, { 3 }, { 4 } });
    // Three gaps of one point take up the whole width, leaving 3 - 3 = 0 for the panes. The split
    // starts at 10 so that a pane placed from 0 would be noticed.
    Laid laid = groups.rects(rect(10, 0, 13, 10));
    ASSERT_EQ(laid.groups.size(), 4u);
    for (auto const& placed : laid.groups) {
        EXPECT_LE(placed.rect.min.x, placed.rect.max.x);
        EXPECT_GE(placed.rect.min.x, 10.0f);
        EXPECT_LE(placed.rect.max.x, 13.0f);
    }
    for (auto const& divider : laid.dividers) {
        EXPECT_GE(divider.rect.min.x, 10.0f);
        EXPECT_LE(divider.rect.min.x, 13.0f);
    }
}

TEST(Groups, InsertAndActivateFollowTheFocusedGroup)
{
    // A new object already has one empty, focused group with id 0.
    Groups groups;
    groups.insert(1);
    groups.insert(2);
    // Makes 1 active, so that 3 lands between 1 and 2 and not at the end.
    groups.activate(1);
    groups.insert(3); // right after the active tab
    groups.insert(3); // already open: stays where it is
    EXPECT_EQ(groups.focused().tabs, (std::vector<TabId> { 1, 3, 2 }));
    EXPECT_EQ(groups.focused().active, 3u);

    auto right = groups.split(0, Side::Right, 2);
    ASSERT_TRUE(right);
    // The split moved the focus to the new group, so 4 goes in after 2 there.
    groups.insert(4);
    EXPECT_EQ(groups.find(*right)->tabs, (std::vector<TabId> { 2, 4 }));
    // Finds the tab in whichever group holds it and moves the focus there, here back from the
    // right group to group 0.
    EXPECT_TRUE(groups.activate(1));
    EXPECT_EQ(groups.focus(), 0u);
    EXPECT_FALSE(groups.activate(99));
    groups.set_focus(99);
    EXPECT_EQ(groups.focus(), 0u) << "an unknown group is not focused";
}

} // namespace groups_tests
