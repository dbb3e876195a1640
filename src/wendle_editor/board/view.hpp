#pragma once

// A board as a tab shows it: the board being edited, the tool in hand, the
// cards picked, where the camera looks, and the texts of notes that cards
// show. Drawing and editing come with the board's own painter; this holds
// what the application already asks of a board tab.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/id.hpp"
#include "gui/math.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace wendle_core::board {
struct BoardDoc;
} // namespace wendle_core::board

namespace wendle_editor::board {

/// The tools of a board, by the number the tab keeps.
enum class Tool : std::uint8_t { Select = 0, Pan = 1, Text = 2, Group = 3, Arrow = 4 };

class BoardView {
public:
    /// A view of `doc`, which the tab shares to save it; `id` keys the
    /// view's widget.
    BoardView(std::shared_ptr<wendle_core::board::BoardDoc> doc, gui::Id id);

    wendle_core::board::BoardDoc& doc() { return *m_doc; }
    wendle_core::board::BoardDoc const& doc() const { return *m_doc; }
    gui::Id id() const { return m_id; }

    Tool tool() const { return m_tool; }
    /// Takes the tool by its number; a number no tool has changes nothing.
    void set_tool(std::uint8_t number);

    /// The ids of the picked cards, empty when none.
    std::vector<std::string> const& picked() const { return m_picked; }
    void pick(std::vector<std::string> ids) { m_picked = std::move(ids); }

    /// The board point at the middle of the view.
    gui::Pos2 camera() const { return m_camera; }

    /// Centres the camera on the card and picks it alone; false when no card
    /// has the id.
    bool show_node(std::string_view id);
    /// Gives the view the keyboard.
    void focus(gui::context::Context& ctx) const;

    /// The texts of notes that cards show, read once each.
    std::optional<std::string> note_text(std::filesystem::path const& path) const;
    void keep_note_text(std::filesystem::path path, std::string text);
    /// Makes the view read the note again the next time a card shows it.
    void forget_note_text(std::filesystem::path const& path) { m_note_texts.erase(path); }

private:
    std::shared_ptr<wendle_core::board::BoardDoc> m_doc;
    gui::Id m_id;
    Tool m_tool = Tool::Select;
    std::vector<std::string> m_picked;
    gui::Pos2 m_camera { 0.0f, 0.0f };
    std::map<std::filesystem::path, std::string> m_note_texts;
};

} // namespace wendle_editor::board
