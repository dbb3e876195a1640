#include "wendle_editor/board/view.hpp"

#include <algorithm>

#include "gui/interact.hpp"
#include "wendle_core/board/board_doc.hpp"

namespace wendle_editor::board {

BoardView::BoardView(std::shared_ptr<wendle_core::board::BoardDoc> doc, gui::Id id)
    : m_doc(doc ? std::move(doc) : std::make_shared<wendle_core::board::BoardDoc>())
    , m_id(id)
{
}

void BoardView::set_tool(std::uint8_t number)
{
    if (number <= static_cast<std::uint8_t>(Tool::Arrow))
        m_tool = static_cast<Tool>(number);
}

bool BoardView::show_node(std::string_view id)
{
    auto const& nodes = m_doc->board.nodes;
    auto it = std::ranges::find_if(nodes, [&](auto const& node) { return node.id == id; });
    if (it == nodes.end())
        return false;
    m_camera = gui::Pos2 { it->x + it->width / 2.0f, it->y + it->height / 2.0f };
    m_picked = { it->id };
    return true;
}

void BoardView::focus(gui::context::Context& ctx) const
{
    gui::request_focus(ctx, m_id);
}

std::optional<std::string> BoardView::note_text(std::filesystem::path const& path) const
{
    auto it = m_note_texts.find(path);
    if (it == m_note_texts.end())
        return std::nullopt;
    return it->second;
}

void BoardView::keep_note_text(std::filesystem::path path, std::string text)
{
    m_note_texts.insert_or_assign(std::move(path), std::move(text));
}

} // namespace wendle_editor::board
