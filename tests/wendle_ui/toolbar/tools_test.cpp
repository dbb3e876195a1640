// The formatting bar's model: the tool registry, the width a bar wants, the
// folding of tools into "More", and the built-in tools made from the caret's
// formatting.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "wendle_ui/toolbar/built_in.hpp"
#include "wendle_ui/toolbar/tools.hpp"

namespace tools_tests {

using wendle_ui::icons::Icon;
using namespace wendle_ui::toolbar;

// Builds a tool whose hint and command follow from its id, so tests can predict what a folded
// entry holds: "t2" gives "Hint of t2" and "cmd.t2". Fields not set here keep ToolItem's defaults;
// tests add choices, change the kind or drop the command afterwards.
ToolItem tool(std::string id, Zone zone, std::int32_t order, std::string group = "g")
{
    ToolItem t;
    t.id = std::move(id);
    // Reads t.id because the parameter id has already been moved from.
    t.hint = "Hint of " + t.id;
    t.group = std::move(group);
    t.command = "cmd." + t.id;
    t.zone = zone;
    t.order = order;
    return t;
}

// Copies the ids out, so the result doesn't depend on the tools living on. Tests pass the
// temporary list from reg.items() straight in, and that list is gone at the end of the statement.
std::vector<std::string> ids(std::span<ToolItem const> tools)
{
    std::vector<std::string> out;
    for (ToolItem const& t : tools)
        out.push_back(t.id);
    return out;
}

// A stored tool is identified by owner and id together, so a's "x" and b's "x" are two entries,
// and setting a's "x" again overwrites the first without moving it. Plugins can thus refresh a
// tool without making the bar jump.
TEST(ToolRegistry, KeepsPlacesAndOwnersAndSortsStably)
{
    ToolRegistry reg;
    reg.set("a", tool("x", Zone::Left, 500));
    reg.set("b", tool("x", Zone::Left, 500));
    reg.set("a", tool("y", Zone::Left, 500));
    // Replaced in place: still before b's x among equal orders.
    ToolItem changed = tool("x", Zone::Left, 500);
    changed.hint = "Changed";
    reg.set("a", changed);
    ASSERT_EQ(reg.stored().size(), 3u);
    EXPECT_EQ(reg.stored()[0].second.hint, "Changed");

    // A maker is asked on each items() call and judges by the context it is given; nullopt means
    // it adds nothing this time.
    reg.register_maker("b", [](ToolContext const& c) -> std::optional<ToolItem> {
        if (!c.has_selection)
            return std::nullopt;
        return tool("made", Zone::Left, 500);
    });
    // The orders are chosen to cross the zones: "right" has 1 and "center" has 900, yet the centre
    // tool must come first, so zone outranks order.
    std::vector<ToolItem> given { tool("given", Zone::Left, 500), tool("right", Zone::Right, 1),
        tool("center", Zone::Center, 900) };
    std::string_view const path = "Notes/a.md";
    // All five left tools share order 500, so only the stable sort places them: the given list
    // first, then stored tools in the order they were first set, then what makers return.
    EXPECT_EQ(ids(reg.items(given, { path, true })),
        (std::vector<std::string> { "given", "x", "x", "y", "made", "center", "right" }));
    EXPECT_EQ(ids(reg.items(given, { std::nullopt, false })),
        (std::vector<std::string> { "given", "x", "x", "y", "center", "right" }));

    // Clearing needs both owner and id to match: b's "x" stays and moves up to the front.
    reg.clear("a", "x");
    EXPECT_EQ(ids(reg.items({}, {})), (std::vector<std::string> { "x", "y" }));
    EXPECT_EQ(reg.stored()[0].first, "b");
    // Clearing an id the owner doesn't have changes nothing.
    reg.clear("a", "nothing");
    EXPECT_EQ(reg.stored().size(), 2u);

    // Unregistering takes away b's stored tool and its maker as well: with a selection, "made"
    // would otherwise still appear beside "y".
    reg.unregister("b");
    EXPECT_EQ(ids(reg.items({}, { path, true })), (std::vector<std::string> { "y" }));
}

// The sums behind the table: 16 for the bar, then for each zone in use its tools at 28 or 80, plus
// 8 at each change of group, less 2 for the gap after the last tool, plus 10. One button gives 16
// + 28 - 2 + 10 = 52; three buttons with one group change give 16 + (84 + 8 - 2) + 10 = 116.
TEST(ToolbarWidths, WantedCountsButtonsGroupsAndZones)
{
    ToolItem dropdown = tool("d", Zone::Left, 1);
    dropdown.choices = { { "One", "one", 1.0f } };
    ToolItem tiles = tool("t", Zone::Left, 2);
    // Choices alone make a tool count as a drop-down of 80; with the Tiles kind the same choices
    // leave it at a button's 28.
    tiles.kind = ToolKind::Tiles;
    tiles.choices = { { "P", "", 1.0f } };
    struct Case {
        char const* name;
        std::vector<ToolItem> tools;
        float wanted;
    };
    std::vector<Case> const cases = {
        { "empty", {}, 16 },
        { "one left button", { tool("a", Zone::Left, 1) }, 52 },
        { "a drop-down counts 80", { dropdown }, 16 + 78 + 10 },
        { "a tile picker counts 28", { tiles }, 52 },
        { "group change adds 8",
            { tool("a", Zone::Left, 1, "a"), tool("b", Zone::Left, 2, "a"), tool("c", Zone::Left, 3, "b") },
            16 + 90 + 10 },
        { "a return to an earlier group adds 8 again",
            { tool("a", Zone::Left, 1, "a"), tool("b", Zone::Left, 2, "b"), tool("c", Zone::Left, 3, "a") },
            16 + 98 + 10 },
        { "each zone adds its own 10",
            { tool("a", Zone::Left, 1), tool("b", Zone::Center, 1), tool("c", Zone::Right, 1) }, 16 + 3 * 36 },
    };
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(wanted(c.tools), c.wanted) << c.name;
}

// Only left-zone tools fold: "right" has a command and stands last in the list, but stays on the
// bar. Among the left ones folding runs from the end backwards, passing over t7 and t6, which
// can't fold, and taking t5, t4, t3 and t2.
TEST(ToolbarFolding, FoldsTheLastCommandToolsIntoMore)
{
    std::vector<ToolItem> tools;
    for (int i = 0; i < 8; ++i)
        tools.push_back(tool("t" + std::to_string(i), Zone::Left, 100 + i));
    tools[7].choices = { { "A", "a", 1.0f } }; // a drop-down never folds
    tools[6].command.reset(); // nor a tool without a command
    tools[5].enabled = false; // a disabled one does, and keeps its command
    tools.push_back(tool("right", Zone::Right, 900));

    // All fit: the very same list, not a copy.
    Gathered fits = gather_up(tools, 1000);
    // When nothing folds, tools() points into the caller's own vector, so that vector must outlive
    // the Gathered and stay unchanged while it is in use.
    EXPECT_FALSE(fits.folded());
    EXPECT_EQ(fits.tools().data(), tools.data());

    // All want 336; each fold saves 28 and "More" needs 88: folding stops at
    // four, when 336 − 4 × 28 + 88 = 312 fits.
    float const width = 320;
    // Three folds are not enough: 336 - 3 × 28 + 88 = 340 is still over 320. The 88 is a
    // drop-down's 80 plus 8 for the change to the group "more".
    Gathered g = gather_up(tools, width);
    ASSERT_TRUE(g.folded());
    auto shown = g.tools();
    // "more" is appended at the end of the list, even behind the right zone's tool, although its
    // own zone is Left.
    EXPECT_EQ(ids(shown), (std::vector<std::string> { "t0", "t1", "t6", "t7", "right", "more" }));
    ToolItem const& more = shown.back();
    // The entries stand in bar order, t2 to t5, although they were folded from the last one back.
    // Each takes the tool's hint as its label and the tool's command as its value. The leading
    // "More" entry is the selected one.
    std::vector<ToolChoice> const folded { { "More", "", 1.0f }, { "Hint of t2", "cmd.t2", 1.0f },
        { "Hint of t3", "cmd.t3", 1.0f }, { "Hint of t4", "cmd.t4", 1.0f }, { "Hint of t5", "cmd.t5", 1.0f } };
    EXPECT_EQ(more.choices, folded);
    EXPECT_EQ(more.hint, "More");
    EXPECT_EQ(more.group, "more");
    EXPECT_EQ(more.selected, 0u);
    // One past the last left tool that stayed: t7 has order 107.
    EXPECT_EQ(more.order, 108);
    EXPECT_EQ(more.zone, Zone::Left);
    EXPECT_EQ(more.kind, ToolKind::Button);
    EXPECT_TRUE(more.enabled);
    // "More" has no command of its own; the commands sit in its choices.
    EXPECT_FALSE(more.command || more.text || more.color || more.plugin);
    EXPECT_LE(wanted(shown), width);
}

TEST(ToolbarFolding, EdgesOfFolding)
{
    // Every left tool folded: "More" takes order 1, after the centre tool.
    std::vector<ToolItem> all;
    for (int i = 0; i < 6; ++i)
        all.push_back(tool("l" + std::to_string(i), Zone::Left, 300 + i));
    all.push_back(tool("c", Zone::Center, 5));
    all.back().choices = { { "A", "a", 1.0f } };
    // The six buttons want 6 × 28 + 8 = 176, the centre drop-down 88 and the bar 16, 280 in all.
    // With five folded, 228 is still too wide; folding the sixth gives 16 + 88 + 88 = 192, which
    // fits in 200.
    Gathered folded = gather_up(all, 200);
    ASSERT_TRUE(folded.folded());
    EXPECT_EQ(ids(folded.tools()), (std::vector<std::string> { "c", "more" }));
    EXPECT_EQ(folded.tools().back().order, 1);
    // The leading "More" entry plus the six folded tools.
    EXPECT_EQ(folded.tools().back().choices.size(), 7u);
}

// What can't fold and still has no room is left out, never drawn over its
// neighbour (a narrow pane at a large zoom): the left zone's last tool
// first, then the centre's and the right's, "More" last of all.
TEST(ToolbarFolding, ToolsThatCannotFoldAreLeftOutWhenThereIsNoRoom)
{
    // Four tools that can fold, then two left ones that can't: "pick" because it has choices,
    // "table" because it has no command.
    std::vector<ToolItem> tools;
    for (int i = 0; i < 4; ++i)
        tools.push_back(tool("f" + std::to_string(i), Zone::Left, 100 + i));
    tools.push_back(tool("pick", Zone::Left, 200));
    tools.back().choices = { { "A", "a", 1.0f } };
    tools.push_back(tool("table", Zone::Left, 300));
    tools.back().command.reset();
    tools.push_back(tool("md", Zone::Right, 1));
    // Nothing here folds, so no "More" appears: "c" and "r" lie outside the left zone and "l" has
    // no command.
    std::vector<ToolItem> stuck { tool("c", Zone::Center, 1), tool("r", Zone::Right, 1), tool("l", Zone::Left, 1) };
    stuck.back().command.reset();
    struct Case {
        // A reference, so the rows share the two vectors above instead of copying them; both must
        // outlive the table.
        std::vector<ToolItem> const& tools;
        float width;
        std::vector<std::string> shown;
    };
    // Unfolded, the first list wants 280. With all four "f" tools folded it wants exactly 256, so
    // an exact fit counts as fitting. Leaving out "table" then gives 228, "pick" 140, "md" 104 and
    // "more" 16. The second list starts at 124 and goes down by 36 a tool: 88 without "l", 52
    // without "c", 16 without "r".
    Case const cases[] = {
        { tools, 256, { "pick", "table", "md", "more" } },
        { tools, 230, { "pick", "md", "more" } },
        { tools, 150, { "md", "more" } },
        { tools, 110, { "more" } },
        { tools, 20, {} },
        { stuck, 124, { "c", "r", "l" } },
        { stuck, 90, { "c", "r" } },
        { stuck, 52, { "r" } },
        { stuck, 20, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.width);
        Gathered g = gather_up(c.tools, c.width);
        EXPECT_EQ(ids(g.tools()), c.shown);
        // An empty bar still wants 16, so no smaller width could be met.
        EXPECT_LE(wanted(g.tools()), std::max(c.width, 16.0f));
    }
}

// The caret: on a level-2 heading in teal, bold and struck through, centred,
// with something to undo.
Formatting sample()
{
    Formatting f;
    f.heading = 2;
    f.color = "Teal";
    f.bold = true;
    f.strikethrough = true;
    f.numbers = true;
    f.can_undo = true;
    f.align = 2;
    return f;
}

// Pins the built-in tools by position as well as by content: a new or moved tool means changing
// the rows here and the indices used further down.
TEST(BuiltInTools, TheTwentyTwoTools)
{
    struct Row {
        std::int32_t order;
        char const* id;
        Icon icon;
        char const* hint;
        char const* group;
        // Empty for the three tools that open a picker instead: text-color, heading and table. By
        // the folding rule they therefore stay out of "More".
        std::optional<std::string> command;
        ToolKind kind;
        bool on;
        // Redo is the one disabled row, as sample() sets can_undo and nothing for redo.
        bool enabled;
    };
    using K = ToolKind;
    auto none = std::nullopt;
    // clang-format off
    std::vector<Row> const rows = {
        { 100, "undo", Icon::Undo, "Undo", "history", "undo", K::Button, false, true },
        { 110, "redo", Icon::Redo, "Redo", "history", "redo", K::Button, false, false },
        { 200, "bold", Icon::Bold, "Bold", "marks", "bold", K::Button, true, true },
        { 210, "italic", Icon::Italic, "Italic", "marks", "italic", K::Button, false, true },
        { 220, "strikethrough", Icon::Strikethrough, "Strikethrough", "marks", "strikethrough", K::Button, true, true },
        { 230, "highlight", Icon::Highlight, "Highlight", "marks", "highlight", K::Button, false, true },
        { 235, "text-color", Icon::TextColor, "Text color", "marks", none, K::Colors, true, true },
        { 240, "code", Icon::Code, "Inline code", "marks", "inline_code", K::Button, false, true },
        { 250, "link", Icon::Link, "Insert link", "marks", "link", K::Button, false, true },
        { 260, "picture", Icon::Image, "Insert a picture", "marks", "insert_image", K::Button, false, true },
        { 300, "heading", Icon::Heading, "Heading", "headings", none, K::Tiles, true, true },
        { 400, "bullets", Icon::BulletList, "Bulleted list", "lists", "bullet_list", K::Button, false, true },
        { 410, "numbers", Icon::NumberedList, "Numbered list", "lists", "numbered_list", K::Button, true, true },
        { 420, "task", Icon::Task, "Toggle task", "lists", "toggle_task", K::Button, false, true },
        { 500, "quote", Icon::Quote, "Quote", "blocks", "quote", K::Button, false, true },
        { 510, "code-block", Icon::CodeBlock, "Code block", "blocks", "code_block", K::Button, false, true },
        { 520, "divider", Icon::Divider, "Divider", "blocks", "divider", K::Button, false, true },
        { 530, "table", Icon::Table, "Insert a table", "blocks", none, K::TableSize, false, true },
        { 600, "align-left", Icon::AlignLeft, "Align left", "align", "align_left", K::Button, false, true },
        { 610, "align-center", Icon::AlignCenter, "Align center", "align", "align_center", K::Button, true, true },
        { 620, "align-right", Icon::AlignRight, "Align right", "align", "align_right", K::Button, false, true },
        { 900, "source", Icon::Code, "Show the markdown as it's written", "view", "toggle_preview", K::Button, false, true },
    };
    // clang-format on
    std::vector<ToolItem> tools = built_in(sample(), 6);
    // Stops the test on a wrong count, since the loop below indexes tools by row number.
    ASSERT_EQ(tools.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row const& r = rows[i];
        ToolItem const& t = tools[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(t.order, r.order);
        EXPECT_EQ(t.id, r.id);
        EXPECT_EQ(t.icon, r.icon);
        EXPECT_EQ(t.hint, r.hint);
        EXPECT_EQ(t.group, r.group);
        EXPECT_EQ(t.command, r.command);
        EXPECT_EQ(t.kind, r.kind);
        EXPECT_EQ(t.on, r.on);
        EXPECT_EQ(t.enabled, r.enabled);
        EXPECT_EQ(t.zone, t.id == "source" ? Zone::Right : Zone::Left);
        EXPECT_EQ(t.text.has_value(), t.id == "source");
        EXPECT_FALSE(t.color || t.plugin);
    }
    EXPECT_EQ(tools.back().text, "MD");

    // Default formatting apart from source, which switches the last tool on and changes its hint.
    Formatting plain;
    plain.source = true;
    std::vector<ToolItem> other = built_in(plain, 6);
    EXPECT_EQ(other.back().hint, "Show the note as it reads");
    EXPECT_TRUE(other.back().on);
    EXPECT_FALSE(other[0].enabled); // nothing to undo
    EXPECT_FALSE(other[6].on); // no colour at the caret
    EXPECT_FALSE(other[10].on); // not a heading
}

// Choice 0 is "P" and level n sits at index n, so the selected index equals the caret's level
// while that level is offered, and falls back to 0 otherwise.
TEST(BuiltInTools, HeadingChoices)
{
    struct Case {
        char const* name;
        std::optional<std::uint8_t> heading;
        std::size_t levels;
        std::vector<std::string> labels;
        // Expected value of the "P" choice, which names the command of the caret's own level. It
        // holds even when that level isn't offered: level 4 with three levels gives "heading_4"
        // while "P" is selected.
        std::string paragraph_value;
        std::size_t selected;
    };
    std::vector<std::string> const six { "P", "H1", "H2", "H3", "H4", "H5", "H6" };
    std::vector<Case> const cases = {
        { "a level-2 heading", 2, 6, six, "heading_2", 2 },
        { "a plain line", std::nullopt, 6, six, "", 0 },
        { "8 levels give 6", 6, 8, six, "heading_6", 6 },
        { "a heading deeper than offered selects P", 4, 3, { "P", "H1", "H2", "H3" }, "heading_4", 0 },
        { "a level no command knows", 9, 6, six, "", 0 },
    };
    for (Case const& c : cases) {
        auto [choices, selected] = heading_choices(c.heading, c.levels);
        std::vector<std::string> labels;
        for (auto const& ch : choices)
            labels.push_back(ch.label);
        EXPECT_EQ(labels, c.labels) << c.name;
        EXPECT_EQ(choices[0].value, c.paragraph_value) << c.name;
        EXPECT_EQ(selected, c.selected) << c.name;
    }
    auto [choices, selected] = heading_choices(2, 6);
    // H1 starts at 1.21 and each level loses 0.09, so H6 is 1.21 - 5 × 0.09 = 0.76. "P" has the
    // same scale as H5.
    float const scales[] = { 0.85f, 1.21f, 1.12f, 1.03f, 0.94f, 0.85f, 0.76f };
    for (std::size_t i = 0; i < choices.size(); ++i) {
        EXPECT_FLOAT_EQ(choices[i].scale, scales[i]) << i;
        // Index 0 is skipped because the value of "P" depends on the caret, as the cases above
        // show.
        if (i > 0) {
            EXPECT_EQ(choices[i].value, "heading_" + std::to_string(i));
        }
    }
}

// Ten fixed choices run from "none" at 0 to "gray" at 9, and names match in any case. A colour
// outside them is added as an eleventh choice at index 10 and selected.
TEST(BuiltInTools, ColorChoices)
{
    struct Case {
        char const* name;
        std::optional<std::string> color;
        std::size_t count;
        // NO_CHOICE when the caret has no colour: the "none" entry at index 0 is then not marked
        // as selected.
        std::size_t selected;
    };
    std::vector<Case> const cases = {
        { "a name in another case", "Teal", 10, 5 },
        { "red", "RED", 10, 1 },
        { "hex carries an eleventh", "#aabbcc", 11, 10 },
        { "an empty colour too", "", 11, 10 },
        { "no colour selects nothing", std::nullopt, 10, NO_CHOICE },
    };
    for (Case const& c : cases) {
        auto [choices, selected] = color_choices(c.color);
        EXPECT_EQ(choices.size(), c.count) << c.name;
        EXPECT_EQ(selected, c.selected) << c.name;
        // The guard also keeps *c.color from being read in the row without a colour, whose count
        // is 10.
        if (c.count == 11) {
            EXPECT_EQ(choices[10], (ToolChoice { *c.color, "", 1.0f })) << c.name;
        }
    }
    auto [choices, selected] = color_choices(std::nullopt);
    EXPECT_EQ(choices[0], (ToolChoice { "none", "text_color_none", 1.0f }));
    EXPECT_EQ(choices[9], (ToolChoice { "gray", "text_color_gray", 1.0f }));
}

} // namespace tools_tests
