#include "wendle_editor/board/export.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wendle_core/board/board.hpp"

namespace export_tests {

using wendle_core::board::Board;

Board sample()
{
    auto board = Board::parse(R"({"nodes":[
        {"id":"a","type":"text","text":"A","x":0,"y":0,"width":10,"height":10},
        {"id":"b","type":"text","text":"B","x":20,"y":0,"width":10,"height":10},
        {"id":"c","type":"text","text":"C","x":40,"y":0,"width":10,"height":10}],
        "edges":[{"id":"ab","fromNode":"a","toNode":"b"},{"id":"bc","fromNode":"b","toNode":"c"}],
        "theme":"dusk"})");
    EXPECT_TRUE(board);
    return *board;
}

std::vector<std::string> ids(Board const& board)
{
    std::vector<std::string> out;
    for (auto const& node : board.nodes)
        out.push_back(node.id);
    for (auto const& edge : board.edges)
        out.push_back(edge.id);
    return out;
}

TEST(BoardExport, JsonKeepsTheListedCardsAndTheConnectionsBetweenThem)
{
    Board const board = sample();
    struct Case {
        std::vector<std::string> only;
        std::vector<std::string> kept;
    };
    Case const cases[] = {
        { {}, { "a", "b", "c", "ab", "bc" } },
        { { "b", "a" }, { "a", "b", "ab" } },
        { { "a", "c" }, { "a", "c" } },
        { { "c", "bc" }, { "c" } },
        { { "nothing" }, {} },
    };
    for (Case const& c : cases) {
        std::string const text = wendle_editor::board::export_::json(board, c.only);
        auto back = Board::parse(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(ids(*back), c.kept) << text;
        // The board's own keys go along, whatever is kept.
        EXPECT_NE(text.find("\"theme\""), std::string::npos) << text;
    }
    EXPECT_EQ(wendle_editor::board::export_::json(board, {}), board.to_json());
}

} // namespace export_tests
