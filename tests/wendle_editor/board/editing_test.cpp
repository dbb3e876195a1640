// What menus, keys and drops do to an open board, without frames: new cards
// and where they land, drawing out, pasting and copying, duplicating,
// deleting, colours, ends, styles, order and the camera; each with the
// selection and the undo steps it leaves.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "board_support.hpp"
#include "support/temp_dir.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"

namespace board_editing_tests {

using namespace wendle_editor::board;
using wendle_core::board::Edge;
using wendle_core::board::Node;
using wendle_editor::board::testing::doc_of;
namespace kind = wendle_core::board::kind;

struct Placed {
    float x, y, width, height;
    bool operator==(Placed const&) const = default;
};

Placed placed(Node const& node)
{
    return { node.x, node.y, node.width, node.height };
}

// Sits in the same namespace as Placed so that gtest finds it by argument-dependent lookup;
// without it a failure would print raw bytes.
std::ostream& operator<<(std::ostream& out, Placed const& p)
{
    return out << "(" << p.x << ", " << p.y << ") " << p.width << " x " << p.height;
}

// A view opened on a board given as JSON, empty by default. The accessors hand out references into
// the view's live board, so a reference taken before an edit must not be used after it: adding,
// removing or undoing may move or replace the cards.
struct Ops {
    explicit Ops(char const* json = R"({"nodes":[],"edges":[]})")
        : view(doc_of(json), gui::id::make("ops"))
    {
    }
    std::vector<Node> const& nodes() { return view.doc().board.nodes; }
    std::vector<Edge> const& edges() { return view.doc().board.edges; }
    Node const& node(std::string_view id)
    {
        auto it = std::ranges::find(nodes(), id, &Node::id);
        EXPECT_NE(it, nodes().end()) << id;
        return *it;
    }
    // Counts the entries of the undo list, so a test tells an edit that leaves a step from one
    // that leaves none.
    std::size_t steps() { return view.doc().undo.size(); }
    // The ids in the board's own order, which is what shows whether a card was appended, put in
    // front or moved.
    std::vector<std::string> ids()
    {
        std::vector<std::string> out;
        for (Node const& n : nodes())
            out.push_back(n.id);
        return out;
    }
    BoardView view;
};

// Shared board: "b" has a colour, "bc" has one style attribute, "gone" points to a card that isn't
// there, and "extra" is a key outside nodes and edges. The cards together span (0, 0) to (300,
// 350).
constexpr char const* PAIR = R"({"nodes":[
 {"id":"a","type":"text","text":"A","x":0,"y":0,"width":100,"height":50},
 {"id":"b","type":"text","text":"B","x":200,"y":0,"width":100,"height":50,"color":"2"},
 {"id":"c","type":"text","text":"C","x":0,"y":300,"width":100,"height":50}
],"edges":[
 {"id":"ab","fromNode":"a","toNode":"b"},
 {"id":"bc","fromNode":"b","toNode":"c","styleAttributes":{"path":"dotted"}},
 {"id":"gone","fromNode":"c","toNode":"nowhere"}
],"extra":1})";

TEST(BoardAdding, NewCardsLandRoundedAndAppended)
{
    Ops ops(PAIR);
    std::string const text = ops.view.add_text("hi", { 0.5f, 0.0f });
    // The point is the card's middle and the rounding comes after centring: 0.5 − 130 = −129.5
    // across, 0 − 70 = −70 down.
    EXPECT_EQ(placed(ops.node(text)), (Placed { -130, -70, 260, 140 })) << "−129.5 rounds away from zero";
    EXPECT_EQ(ops.view.writing, text);
    EXPECT_EQ(ops.view.selected, std::vector<std::string> { text });

    std::string const link = ops.view.add_link("https://x.org", { 10, 10 });
    // A link card is 360 x 100, so (10, 10) gives 10 − 180 = −170 and 10 − 50 = −40.
    EXPECT_EQ(placed(ops.node(link)), (Placed { -170, -40, 360, 100 }));
    EXPECT_EQ(std::get<kind::Link>(ops.node(link).kind).url, "https://x.org");
    EXPECT_EQ(ops.view.selected, std::vector<std::string> { link });

    std::string const file = ops.view.add_file("Garden/Seeds.md", { 0, 0 }, { 101.5f, 33.3f });
    // Half of 101.5 is 50.75 and half of 33.3 is 16.65, so the corner rounds to (−51, −17).
    EXPECT_EQ(placed(ops.node(file)), (Placed { -51, -17, 101.5f, 33.3f })) << "the size is kept as given";
    EXPECT_EQ(std::get<kind::File>(ops.node(file).kind), (kind::File { "Garden/Seeds.md", std::nullopt }));

    EXPECT_EQ(ops.ids(), (std::vector<std::string> { "a", "b", "c", text, link, file }));
    EXPECT_EQ(ops.steps(), 3u);
    for (std::string const& id : { text, link, file })
        EXPECT_FALSE(ops.node(id).color);
}

TEST(BoardAdding, GroupsFrameTheSelectedCardsOrStandAboutThePoint)
{
    struct Case {
        char const* name;
        std::vector<std::string> selected;
        Placed group;
    };
    // With something to frame, the group leaves 30 on each side: "odd" at (10.4, 20.6) gives −19.6
    // and −9.4, rounded to −20 and −9, and 100 x 50 grows to 160 x 110. Otherwise it is 600 x 400
    // about the point (1000, 1000). "e" touches "odd", yet the frame stays around "g" alone, so a
    // connection's ends don't stretch it.
    Case const cases[] = {
        { "nothing selected", {}, { 700, 800, 600, 400 } },
        { "one card off the grid", { "odd" }, { -20, -9, 160, 110 } },
        { "a selected group counts, a connection doesn't", { "g", "e" }, { 470, 470, 160, 160 } },
        { "an id of nothing", { "nobody" }, { 700, 800, 600, 400 } },
    };
    for (Case const& c : cases) {
        Ops ops(R"({"nodes":[
 {"id":"odd","type":"text","text":"","x":10.4,"y":20.6,"width":100,"height":50},
 {"id":"g","type":"group","x":500,"y":500,"width":100,"height":100}
],"edges":[{"id":"e","fromNode":"odd","toNode":"g"}]})");
        ops.view.selected = c.selected;
        std::string const id = ops.view.add_group({ 1000, 1000 });
        // A group goes to the front of the list, unlike new cards, which are appended.
        EXPECT_EQ(placed(ops.nodes().front()), c.group) << c.name;
        EXPECT_EQ(ops.nodes().front().id, id) << c.name;
        EXPECT_EQ(ops.view.selected, std::vector<std::string> { id }) << c.name;
        // Fatal, because the next line reads through the optional. A new group is left with its
        // label open for editing.
        ASSERT_TRUE(ops.view.label) << c.name;
        EXPECT_EQ(ops.view.label->target, (LabelTarget { LabelTarget::Kind::Group, id })) << c.name;
        EXPECT_EQ(ops.steps(), 1u) << c.name;
    }
}

TEST(BoardAdding, DrawingOutMakesOneStep)
{
    struct Case {
        char const* name;
        BoardTool tool;
        gui::Pos2 to;
        Placed card;
        bool group;
    };
    // The press is at (0, 0) and the release at `to`. A text card takes the dragged size from 60 x
    // 40 on, both inclusive; at 59 wide it falls back to 260 x 140 centred on the press. Dragging
    // up and left still gives a positive size: −80.4 and −50.6 round to a corner at (−80, −51) and
    // a size of 80 x 51.
    Case const cases[] = {
        { "text, too narrow: the new card's own size", BoardTool::Text, { 59, 100 }, { -130, -70, 260, 140 }, false },
        { "text, just large enough", BoardTool::Text, { 60, 40 }, { 0, 0, 60, 40 }, false },
        { "text, dragged up and left", BoardTool::Text, { -80.4f, -50.6f }, { -80, -51, 80, 51 }, false },
        { "group, too small: 600 x 400 about the press", BoardTool::Group, { 10, 10 }, { -300, -200, 600, 400 }, true },
        { "group, large enough", BoardTool::Group, { 120, 90 }, { 0, 0, 120, 90 }, true },
    };
    for (Case const& c : cases) {
        Ops ops;
        ops.view.draw_out(c.tool, { 0, 0 }, c.to);
        ASSERT_EQ(ops.nodes().size(), 1u) << c.name;
        Node const& made = ops.nodes().front();
        EXPECT_EQ(placed(made), c.card) << c.name;
        EXPECT_EQ(std::holds_alternative<kind::Group>(made.kind), c.group) << c.name;
        EXPECT_EQ(ops.view.selected, std::vector<std::string> { made.id }) << c.name;
        // A text card opens for writing, a group opens its label instead, never both.
        EXPECT_EQ(ops.view.writing.has_value(), !c.group) << c.name;
        EXPECT_EQ(ops.view.label.has_value(), c.group) << c.name;
        EXPECT_EQ(ops.steps(), 1u) << c.name;
        // `made` refers into the card list, so it isn't touched after this undo has emptied the
        // list.
        ops.view.undo();
        EXPECT_TRUE(ops.nodes().empty()) << c.name << ": one undo takes the card away entirely";
    }
    // The arrow tool draws no card, and it must not leave an empty undo step either.
    Ops other;
    other.view.draw_out(BoardTool::Arrow, { 0, 0 }, { 100, 100 });
    EXPECT_TRUE(other.nodes().empty());
    EXPECT_EQ(other.steps(), 0u);
}

TEST(BoardClipboard, CopiedCardsPasteAboutThePointWithNewIds)
{
    Ops ops(PAIR);
    // Picked out of board order and with a connection among them: the copies still come out in
    // board order, "a" before "b".
    ops.view.selected = { "b", "ab", "a" };
    std::optional<std::string> const copied = ops.view.copy_selection();
    ASSERT_TRUE(copied);
    EXPECT_EQ(ops.steps(), 0u);

    ops.view.paste(*copied, { 1000, 1000.5f });
    EXPECT_EQ(ops.steps(), 1u);
    ASSERT_EQ(ops.nodes().size(), 5u);
    Node const& a2 = ops.nodes()[3];
    Node const& b2 = ops.nodes()[4];
    // The box (0, 0)–(300, 50) centred on the point: 975.5 rounds to 976.
    EXPECT_EQ(placed(a2), (Placed { 850, 976, 100, 50 }));
    // Cards keep their distances: "b" stood 200 to the right of "a", and 850 + 200 = 1050.
    EXPECT_EQ(placed(b2), (Placed { 1050, 976, 100, 50 }));
    EXPECT_EQ(b2.color, "2");
    EXPECT_NE(a2.id, "a");
    EXPECT_NE(b2.id, "b");
    EXPECT_NE(a2.id, b2.id);
    ASSERT_EQ(ops.edges().size(), 4u);
    // The copied connection is appended after the board's three. Its ends must be rewritten to the
    // new ids, or it would join the originals.
    Edge const& joined = ops.edges().back();
    EXPECT_NE(joined.id, "ab");
    EXPECT_EQ(joined.from_node, a2.id);
    EXPECT_EQ(joined.to_node, b2.id);
    EXPECT_EQ(ops.view.selected, (std::vector<std::string> { a2.id, b2.id })) << "the cards alone";
    EXPECT_EQ(ops.view.doc().board.extra, (wendle_core::json::Value { { "extra", 1 } }));
}

TEST(BoardClipboard, CopiedTextIsABoardWithItsConnections)
{
    wendle_test::TempDir dir;
    Ops ops(PAIR);
    // Connections come along when both their cards do, selected or not.
    ops.view.selected = { "a", "b" };
    std::optional<std::string> const copied = ops.view.copy_selection();
    ASSERT_TRUE(copied);
    auto const board = wendle_core::board::Board::parse(*copied);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->nodes.size(), 2u);
    ASSERT_EQ(board->edges.size(), 1u);
    EXPECT_EQ(board->edges.front().id, "ab");

    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // python3 opens the file.
    std::ofstream(dir.path() / "copied.canvas", std::ios::binary) << *copied;
    // The shell gets the script in single quotes, so the Python code uses double quotes alone. The
    // file's path follows as a separate quoted argument.
    std::string const command = "python3 -c 'import json,sys\nd=json.load(open(sys.argv[1]))\n"
                                "print(sorted(d), len(d[\"nodes\"]), len(d[\"edges\"]))' '"
        + (dir.path() / "copied.canvas").string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    // Reads until the pipe is empty before pclose waits for the process and gives its exit status.
    while (std::size_t const got = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, got);
    ASSERT_EQ(pclose(pipe), 0) << "python3 couldn't read the copied text";
    // The sorted keys are just these two, so the board's own "extra" key isn't copied.
    EXPECT_EQ(out, "['edges', 'nodes'] 2 1\n");

    ops.view.selected = { "ab", "bc" };
    EXPECT_FALSE(ops.view.copy_selection()) << "connections alone copy nothing";
}

TEST(BoardClipboard, PastedTextBecomesALinkOrATextCard)
{
    struct Case {
        std::string pasted;
        bool link;
        std::string kept;
    };
    Case const cases[] = {
        { "{}", false, "{}" },
        { "{not json", false, "{not json" },
        { R"({"nodes":[]})", false, R"({"nodes":[]})" },
        { "https://a b", false, "https://a b" },
        { "http://x", true, "http://x" },
        { "  http://x\n", true, "http://x" },
        { "HTTP://x", false, "HTTP://x" },
        { "https://a\u00a0b", false, "https://a\u00a0b" },
        { "ftp://x", false, "ftp://x" },
    };
    for (Case const& c : cases) {
        Ops ops;
        ops.view.paste(c.pasted, { 0, 0 });
        ASSERT_EQ(ops.nodes().size(), 1u) << c.pasted;
        Node const& made = ops.nodes().front();
        if (c.link) {
            EXPECT_EQ(std::get<kind::Link>(made.kind).url, c.kept);
            EXPECT_EQ(placed(made), (Placed { -180, -50, 360, 100 })) << c.pasted;
        } else {
            ASSERT_TRUE(std::holds_alternative<kind::Text>(made.kind)) << c.pasted;
            EXPECT_EQ(std::get<kind::Text>(made.kind).text, c.kept);
            EXPECT_EQ(placed(made), (Placed { -130, -70, 260, 140 })) << c.pasted;
        }
        EXPECT_EQ(ops.view.selected, std::vector<std::string> { made.id }) << c.pasted;
        EXPECT_FALSE(ops.view.writing) << c.pasted << ": pasted, not being written";
        EXPECT_EQ(ops.steps(), 1u) << c.pasted;
    }
    Ops blank;
    // The ideographic space U+3000 counts as blank too, so nothing is left to paste and no step is
    // made.
    blank.view.paste(" \n\u3000", { 0, 0 });
    EXPECT_TRUE(blank.nodes().empty());
    EXPECT_EQ(blank.steps(), 0u);
}

TEST(BoardClipboard, PastedConnectionsNeedBothCardsAndTheLaterOfTwoIds)
{
    Ops ops;
    // Both cards share the id "x". They still become two cards, and a connection naming "x"
    // resolves to the later one, so both ends of "in" land on the second card.
    ops.view.paste(R"({"nodes":[
 {"id":"x","type":"text","text":"first","x":0,"y":0,"width":10,"height":10},
 {"id":"x","type":"text","text":"second","x":20,"y":0,"width":10,"height":10}
],"edges":[
 {"id":"in","fromNode":"x","toNode":"x"},
 {"id":"out","fromNode":"x","toNode":"elsewhere"}
],"theirs":true})",
        { 0, 0 });
    ASSERT_EQ(ops.nodes().size(), 2u);
    ASSERT_EQ(ops.edges().size(), 1u) << "a connection to a card not pasted would point nowhere";
    EXPECT_EQ(ops.edges().front().from_node, ops.nodes()[1].id);
    EXPECT_EQ(ops.edges().front().to_node, ops.nodes()[1].id);
    EXPECT_TRUE(ops.view.doc().board.extra.empty()) << "the pasted text's own keys stay out";
}

TEST(BoardClipboard, DuplicateCopiesThirtyAwayAndSelectsTheCopy)
{
    Ops ops(R"({"nodes":[{"id":"a","type":"text","text":"A","x":0,"y":0,"width":260,"height":140}],"edges":[]})");
    ops.view.duplicate_selected();
    EXPECT_EQ(ops.steps(), 0u) << "nothing selected";
    ops.view.selected = { "a" };
    ops.view.duplicate_selected();
    ASSERT_EQ(ops.nodes().size(), 2u);
    // The copy is shifted by 30 on both axes, so it doesn't cover its original.
    EXPECT_EQ(placed(ops.nodes()[1]), (Placed { 30, 30, 260, 140 }));
    EXPECT_EQ(std::get<kind::Text>(ops.nodes()[1].kind).text, "A");
    EXPECT_EQ(ops.view.selected, std::vector<std::string> { ops.nodes()[1].id });
    EXPECT_EQ(ops.steps(), 1u);
}

TEST(BoardRemoving, DeleteTakesConnectionsLeftWithoutACard)
{
    Ops ops(PAIR);
    ops.view.delete_selected();
    EXPECT_EQ(ops.steps(), 0u) << "an empty selection makes no step";

    // Writing in the card about to be deleted must end with it, or the view would be left writing
    // in a card that is gone.
    ops.view.writing = "a";
    ops.view.selected = { "a" };
    ops.view.delete_selected();
    EXPECT_EQ(ops.ids(), (std::vector<std::string> { "b", "c" }));
    ASSERT_EQ(ops.edges().size(), 1u) << "ab lost its card, gone already pointed nowhere";
    EXPECT_EQ(ops.edges().front().id, "bc");
    EXPECT_TRUE(ops.view.selected.empty());
    EXPECT_FALSE(ops.view.writing);
    EXPECT_EQ(ops.steps(), 1u);

    ops.view.writing = "c";
    // Here only a connection is deleted: the cards at its ends stay, and so does the writing in
    // "c".
    ops.view.selected = { "bc" };
    ops.view.delete_selected();
    EXPECT_TRUE(ops.edges().empty());
    EXPECT_EQ(ops.ids(), (std::vector<std::string> { "b", "c" }));
    EXPECT_EQ(ops.view.writing, "c") << "its card stays";
}

TEST(BoardRestyling, ColoursEndsStylesAndOrderEachMakeAStep)
{
    Ops ops(PAIR);
    ops.view.color_selected(std::string("4"));
    EXPECT_EQ(ops.steps(), 1u) << "a step even with nothing selected";
    // With nothing changed, the board equals the newest undo entry, which holds the whole board as
    // it was before the edit.
    EXPECT_EQ(ops.view.doc().board, ops.view.doc().undo.back());

    ops.view.selected = { "b", "ab" };
    // No colour and an empty colour are different values: nullopt removes the colour, while "" is
    // stored as given.
    ops.view.color_selected(std::nullopt);
    EXPECT_FALSE(ops.node("b").color);
    EXPECT_FALSE(ops.edges()[0].color);
    ops.view.color_selected(std::string(""));
    EXPECT_EQ(ops.node("b").color, "");

    // The two flags are the start's arrow, then the end's. The written JSON is checked as well,
    // since it must spell out both of these ends.
    ops.view.set_ends("ab", true, false);
    EXPECT_TRUE(ops.edges()[0].from_arrow);
    EXPECT_FALSE(ops.edges()[0].to_arrow);
    std::string const written = ops.edges()[0].to_json();
    EXPECT_NE(written.find(R"("fromEnd":"arrow")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("toEnd":"none")"), std::string::npos) << written;

    // "path" was the sole style attribute of "bc", so the whole object disappears from the JSON
    // instead of staying behind empty.
    ops.view.set_edge_style("bc", "path", std::nullopt);
    EXPECT_EQ(ops.edges()[1].to_json().find("styleAttributes"), std::string::npos) << "emptied, it goes";
    ops.view.set_edge_style("bc", "pathfindingMethod", std::string("square"));
    EXPECT_EQ(ops.edges()[1].style("pathfindingMethod"), "square");
    std::size_t const before = ops.steps();
    ops.view.set_ends("nobody", true, true);
    ops.view.set_edge_style("nobody", "path", std::string("dotted"));
    EXPECT_EQ(ops.steps(), before + 2) << "steps made before looking";

    Ops order(R"({"nodes":[
 {"id":"1","type":"text","text":""},{"id":"2","type":"text","text":""},{"id":"3","type":"text","text":""},
 {"id":"4","type":"text","text":""},{"id":"5","type":"text","text":""}],"edges":[]})");
    // Selected in the reverse of board order, to show that the moved cards keep their order among
    // themselves. Raising moves them to the end of the list, 1 3 5 2 4, and lowering to its start,
    // 2 4 1 3 5.
    order.view.selected = { "4", "2" };
    order.view.raise_selected();
    EXPECT_EQ(order.ids(), (std::vector<std::string> { "1", "3", "5", "2", "4" }));
    order.view.lower_selected();
    EXPECT_EQ(order.ids(), (std::vector<std::string> { "2", "4", "1", "3", "5" }));
    EXPECT_EQ(order.steps(), 2u);
}

TEST(BoardCamera, FitAndShowNode)
{
    // Without cards there is nothing to fit, so the camera goes back to the origin at zoom 1,
    // whatever it showed before.
    Ops empty;
    empty.view.camera = Camera { { 50, 50 }, 3.0f };
    empty.view.fit();
    EXPECT_EQ(empty.view.camera.centre, (gui::Pos2 { 0, 0 }));
    EXPECT_EQ(empty.view.camera.zoom, 1.0f);

    Ops ops(PAIR);
    ops.view.fit();
    // The middle of the cards' box from (0, 0) to (300, 350).
    EXPECT_EQ(ops.view.camera.centre, (gui::Pos2 { 150, 175 }));
    EXPECT_EQ(ops.view.camera.zoom, 1.0f) << "small boards never above 1";
    EXPECT_FALSE(ops.view.fitted);

    ops.view.selected = { "a" };
    // An unknown id reports false and changes neither the selection nor `fitted`.
    EXPECT_FALSE(ops.view.show_node("nobody"));
    EXPECT_EQ(ops.view.selected, std::vector<std::string> { "a" });
    EXPECT_FALSE(ops.view.fitted);
    EXPECT_TRUE(ops.view.show_node("c"));
    // Card "c" lies at (0, 300) and is 100 x 50, so its middle is (50, 325).
    EXPECT_EQ(ops.view.camera.centre, (gui::Pos2 { 50, 325 }));
    EXPECT_EQ(ops.view.selected, std::vector<std::string> { "c" });
    EXPECT_TRUE(ops.view.fitted);
    // Moving the camera and selecting aren't edits of the board, so there is nothing to undo.
    EXPECT_EQ(ops.steps(), 0u);
}

} // namespace board_editing_tests
