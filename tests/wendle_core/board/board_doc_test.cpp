/*
 * Checks the undo history of a board document and the edits made to a board. The history tests
 * call change() for a reference to the board, edit through it, then step with undo_last() and
 * redo_last() while watching both stacks and the version counter. The edit tests work on a plain
 * Board or Edge and compare what is left. Small helpers build cards and connections with chosen
 * ids and reduce a board to its ids, so order and membership compare in one line.
 */
#include "wendle_core/board/board_doc.hpp"

#include <gmock/gmock.h>

namespace board_doc_tests {

namespace board = wendle_core::board;
using board::Board;
using board::BoardDoc;
using board::Edge;
using board::Merge;
using board::Node;
using board::Touched;

// Node::create hands out a fresh id, which is replaced here so that tests can name a card and can
// also put one id on a board twice.
Node card(std::string id, float x = 0, float y = 0, float width = 10, float height = 10)
{
    Node made = Node::create(board::kind::Text {}, x, y, width, height);
    made.id = std::move(id);
    return made;
}

Edge connection(std::string id, std::string from, std::string to)
{
    Edge made = Edge::create(std::move(from), std::nullopt, std::move(to), std::nullopt);
    made.id = std::move(id);
    return made;
}

std::vector<std::string> order(Board const& board)
{
    std::vector<std::string> ids;
    for (Node const& node : board.nodes)
        ids.push_back(node.id);
    return ids;
}

std::vector<std::string> edge_ids(Board const& board)
{
    std::vector<std::string> ids;
    for (Edge const& edge : board.edges)
        ids.push_back(edge.id);
    return ids;
}

using testing::ElementsAre;

TEST(BoardDoc, KeepsTheLastTwoHundredSnapshots)
{
    // Edits go through the reference that change() returns, so the snapshot has to be taken inside
    // the call, before the board is altered.
    BoardDoc doc;
    for (int i = 0; i < 201; ++i)
        doc.change(Merge::No, Touched::all()).nodes.push_back(card(std::to_string(i)));
    EXPECT_EQ(doc.undo.size(), 200u);
    EXPECT_EQ(doc.version, 201u);
    // Runs 200 times, then undo_last() returns false. Each successful undo raises the version too,
    // 201 + 200 = 401, and the failing call adds nothing. The redo loop below does the same and
    // ends at 601.
    while (doc.undo_last()) { }
    // The snapshot from before the first change was dropped.
    EXPECT_THAT(order(doc.board), ElementsAre("0"));
    EXPECT_EQ(doc.redo.size(), 200u);
    EXPECT_EQ(doc.version, 401u);
    while (doc.redo_last()) { }
    EXPECT_EQ(doc.board.nodes.size(), 201u);
    EXPECT_EQ(doc.version, 601u);
    EXPECT_FALSE(doc.redo_last());
    EXPECT_EQ(doc.version, 601u);
}

TEST(BoardDoc, MergedChangesJoinTheStepOnTop)
{
    BoardDoc doc;
    doc.change(Merge::Yes, Touched::all()).nodes.push_back(card("a"));
    ASSERT_EQ(doc.undo.size(), 1u) << "a merge on a new document still snapshots";
    doc.change(Merge::Yes, Touched::all()).nodes[0].x = 5;
    doc.change(Merge::Yes, Touched::all()).nodes[0].x = 9;
    EXPECT_EQ(doc.undo.size(), 1u);
    EXPECT_EQ(doc.version, 3u);

    doc.change(Merge::No, Touched::all()).nodes.push_back(card("b"));
    // Takes back "b" alone, leaving the first gesture on the undo stack. The merged change that
    // follows joins that older step, so the stack stays at one entry while the redo entry is
    // dropped.
    ASSERT_TRUE(doc.undo_last());
    EXPECT_EQ(doc.redo.size(), 1u);
    doc.change(Merge::Yes, Touched::all()).nodes[0].x = 1;
    EXPECT_TRUE(doc.redo.empty()) << "a merged change still drops what was undone";
    EXPECT_EQ(doc.undo.size(), 1u);
    ASSERT_TRUE(doc.undo_last());
    EXPECT_TRUE(doc.board.nodes.empty()) << "the whole gesture undoes as one step";
}

TEST(BoardEdit, RaisesAndLowersKeepingRelativeOrder)
{
    Board board;
    for (char const* id : { "A", "B", "C", "D" })
        board.nodes.push_back(card(id));
    // The order of the picked ids doesn't matter: "C" is listed before "A", yet both results keep
    // A ahead of C as on the board. An id that no card has is passed over.
    std::vector<std::string> const picked = { "C", "A", "nobody" };
    Board raised = board;
    raised.raise(picked);
    EXPECT_THAT(order(raised), ElementsAre("B", "D", "A", "C"));
    Board lowered = board;
    lowered.lower(picked);
    EXPECT_THAT(order(lowered), ElementsAre("A", "C", "B", "D"));
    // Ids are matched by exact case, so "c" finds nothing and gives a null pointer.
    ASSERT_NE(board.node_mut("C"), nullptr);
    EXPECT_EQ(board.node_mut("C")->id, "C");
    EXPECT_EQ(board.node_mut("c"), nullptr);
}

TEST(BoardEdit, RemovingCardsTakesTheirConnections)
{
    Board board;
    // "B" is on the board twice, and removing that id must take both cards.
    for (char const* id : { "A", "B", "C", "B" })
        board.nodes.push_back(card(id));
    board.edges = { connection("ab", "A", "B"), connection("ba", "B", "C"), connection("ac", "A", "C"),
        connection("ghost", "A", "Z"), connection("cc", "C", "C"), connection("ca", "C", "A") };
    std::vector<std::string> const cards = { "B" };
    std::vector<std::string> const lines = { "ca", "missing" };
    // "ab" and "ba" go with B, and "ca" goes because it is named. "ghost" goes as well, although
    // neither of its ends was picked: its end "Z" names no card on the board. "cc", which joins a
    // card to itself, stays with its card.
    board.remove(cards, lines);
    EXPECT_THAT(order(board), ElementsAre("A", "C"));
    EXPECT_THAT(edge_ids(board), ElementsAre("ac", "cc"));

    std::vector<std::string> const all = { "A", "C" };
    board.remove(all, {});
    EXPECT_TRUE(board.nodes.empty());
    EXPECT_TRUE(board.edges.empty());
}

TEST(BoardEdit, FindsTheCardsInsideAGroup)
{
    Board board;
    Node group = card("g", 0, 0, 100, 100);
    group.kind = board::kind::Group {};
    // A card counts when its whole rectangle lies in the group, shared borders included: "same"
    // fits exactly, "over" reaches 95 + 10 = 105 and "left" starts at -1. Being listed ahead of
    // the group doesn't matter. The group passed in is a copy of the one on the board and must
    // still be missing from its own result.
    board.nodes = { card("before", 10, 10), group, card("same", 0, 0, 100, 100), card("inner", 20, 20, 50, 50),
        card("nested", 30, 30, 5, 5), card("over", 95, 95, 10, 10), card("left", -1, 0, 10, 10) };
    board.nodes[3].kind = board::kind::Group {};
    EXPECT_THAT(board.in_group(group), ElementsAre("before", "same", "inner", "nested"));
    EXPECT_THAT(board.in_group(board.nodes[3]), ElementsAre("nested"));
}

TEST(BoardEdit, ReadsAndSetsConnectionStyles)
{
    Edge edge = connection("e", "a", "b");
    edge.extra["other"] = 1;
    nlohmann::json const before = edge.extra;
    edge.set_style("path", std::nullopt);
    EXPECT_EQ(edge.extra, before) << "removing from no attributes changes nothing";

    edge.set_style("path", "dotted");
    edge.set_style("pathfindingMethod", "square");
    EXPECT_EQ(edge.style("path"), "dotted");
    EXPECT_EQ(edge.to_json(),
        R"({"id":"e","fromNode":"a","toNode":"b","other":1,"styleAttributes":{"path":"dotted","pathfindingMethod":"square"}})");
    edge.set_style("path", std::nullopt);
    EXPECT_FALSE(edge.style("path"));
    edge.set_style("pathfindingMethod", std::nullopt);
    EXPECT_EQ(edge.extra, before) << "an emptied \"styleAttributes\" goes";

    // A style is read only when it is a string, so the number 3 reads as absent. When the
    // attributes aren't an object at all, reading gives nothing and setting replaces them with a
    // new object.
    edge.extra["styleAttributes"] = { { "width", 3 }, { "path", "long" } };
    EXPECT_FALSE(edge.style("width"));
    EXPECT_EQ(edge.style("path"), "long");
    edge.extra["styleAttributes"] = "not an object";
    EXPECT_FALSE(edge.style("path"));
    edge.set_style("path", "short");
    EXPECT_EQ(edge.extra["styleAttributes"], nlohmann::json({ { "path", "short" } }));
}

} // namespace board_doc_tests

namespace board_doc_tests {

TEST(BoardDoc, SaysWhatTheChangesSinceAVersionTouched)
{
    BoardDoc doc;
    doc.change(Merge::No, Touched::all()).nodes = { card("a"), card("b"), card("c") };
    std::uint64_t const start = doc.version;
    EXPECT_EQ(doc.touched_since(start), Touched {}) << "nothing since";
    EXPECT_TRUE(doc.touched_since(0).everything);

    // With start at version 1, these three changes make versions 2, 3 and 4. Asking from start + 1
    // therefore covers the last two, and from start + 2 just the connection. Cards come back
    // sorted, although "c" was given first.
    doc.change(Merge::Yes, Touched::of_card("b")).nodes[1].x = 4;
    doc.change(Merge::Yes, Touched::of_cards({ "c", "b" })).nodes[2].x = 4;
    doc.change(Merge::No, Touched::of_connection("bc"));
    Touched const joined = doc.touched_since(start);
    EXPECT_FALSE(joined.everything);
    EXPECT_THAT(joined.cards, ElementsAre("b", "c")) << "each once";
    EXPECT_THAT(joined.connections, ElementsAre("bc"));
    EXPECT_THAT(doc.touched_since(start + 1).cards, ElementsAre("b", "c"));
    EXPECT_TRUE(doc.touched_since(start + 2).cards.empty());

    std::uint64_t const moved = doc.version;
    ASSERT_TRUE(doc.undo_last());
    EXPECT_TRUE(doc.touched_since(moved).everything) << "an undo puts a whole board back";
    std::uint64_t const undone = doc.version;
    ASSERT_TRUE(doc.redo_last());
    EXPECT_TRUE(doc.touched_since(undone).everything);
    EXPECT_TRUE(doc.touched_since(start).everything) << "a whole-board change on the way";

    std::uint64_t const redone = doc.version;
    // Makes one change more than the record holds. From the version before the loop the answer
    // falls back to everything, while exactly TOUCHED_LIMIT versions back it is still precise.
    for (std::size_t i = 0; i <= BoardDoc::TOUCHED_LIMIT; ++i)
        doc.change(Merge::Yes, Touched::of_card("a"));
    EXPECT_TRUE(doc.touched_since(redone).everything) << "older than the record";
    EXPECT_THAT(doc.touched_since(doc.version - BoardDoc::TOUCHED_LIMIT).cards, ElementsAre("a"));
}

} // namespace board_doc_tests
