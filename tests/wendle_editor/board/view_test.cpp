// What a board tab asks of its view: the tool by number, showing a card, the
// picked cards and the note texts cards show.

#include <gtest/gtest.h>

#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"

namespace {

using wendle_editor::board::BoardView;
using wendle_editor::board::Tool;

TEST(BoardView, ToolsCardsAndNoteTexts)
{
    auto doc = std::make_shared<wendle_core::board::BoardDoc>();
    auto board = wendle_core::board::Board::parse(
        R"({"nodes":[{"id":"a","type":"text","text":"A","x":10,"y":20,"width":100,"height":60}],"edges":[]})");
    ASSERT_TRUE(board);
    doc->board = std::move(*board);
    BoardView view(doc, gui::id::make("board"));
    EXPECT_EQ(&view.doc(), doc.get()) << "the tab saves what the view edits";

    struct Case {
        std::uint8_t number;
        Tool tool;
    };
    Case const cases[] = { { 1, Tool::Pan }, { 4, Tool::Arrow }, { 5, Tool::Arrow }, { 0, Tool::Select } };
    for (auto const& c : cases) {
        view.set_tool(c.number);
        EXPECT_EQ(view.tool(), c.tool) << int(c.number);
    }

    view.pick({ "x", "y" });
    EXPECT_FALSE(view.show_node("missing"));
    EXPECT_EQ(view.picked(), (std::vector<std::string> { "x", "y" })) << "a missing card changes nothing";
    EXPECT_TRUE(view.show_node("a"));
    EXPECT_EQ(view.picked(), std::vector<std::string> { "a" });
    EXPECT_EQ(view.camera(), (gui::Pos2 { 60.0f, 50.0f }));

    view.keep_note_text("/v/N.md", "old");
    EXPECT_EQ(view.note_text("/v/N.md"), "old");
    view.forget_note_text("/v/N.md");
    EXPECT_EQ(view.note_text("/v/N.md"), std::nullopt);

    BoardView empty(nullptr, gui::id::make("other"));
    EXPECT_FALSE(empty.show_node("a"));
}

} // namespace
