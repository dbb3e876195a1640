// The board's keyboard while it holds the focus and nothing on it is being
// typed into: the clipboard, the tool shortcuts of the keymap, and fixed keys
// for nudging, deleting, editing, zooming, selecting and undoing.

#include <algorithm>

#include "gui/interact.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"

namespace wendle_editor::board {

namespace {

    using gui::input::Key;

    // The board-scope commands that pick a tool, by the tool's number.
    constexpr std::string_view TOOL_COMMANDS[] = {
        "board.tool.select",
        "board.tool.hand",
        "board.tool.text",
        "board.tool.group",
        "board.tool.arrow",
    };

    std::optional<BoardTool> tool_of_command(std::string_view id)
    {
        for (std::size_t i = 0; i < std::size(TOOL_COMMANDS); ++i) {
            if (TOOL_COMMANDS[i] == id)
                return static_cast<BoardTool>(i);
        }
        return std::nullopt;
    }

} // namespace

void BoardView::keyboard(gui::ui::Ui& ui, gui::response::Response const& response, BoardContext const& context)
{
    gui::Context& ctx = ui.ctx();
    // The toolkit turns Enter on the focused board into a click; it is the
    // board's Enter all the same.
    m_keyboard_click = false;
    if (response.clicked() && response.fake_click) {
        std::span<gui::Event const> const all = ctx.input().events();
        for (std::size_t i = 0; i < all.size() && !m_keyboard_click; ++i) {
            auto const* key = std::get_if<gui::input::KeyEvent>(&all[i]);
            m_keyboard_click = key && key->pressed && key->key == Key::Enter && key->modifiers.is_none()
                && gui::event_consumed(ctx, i);
        }
    }
    if (writing || label || !context.keys_allowed || !ctx.input().focused || !has_focus(ctx))
        return;
    // Its keys are read together, a frame's nudges and shortcuts each acting.
    gui::leaves_by_keys(ctx, m_id, true);
    std::span<gui::Event const> const events = ctx.input().events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        gui::Event const& event = events[i];
        auto const* key = std::get_if<gui::input::KeyEvent>(&event);
        bool const clicked_enter = key && key->key == Key::Enter && m_keyboard_click;
        if (gui::event_consumed(ctx, i) && !clicked_enter)
            continue;
        if (std::holds_alternative<gui::input::CopyEvent>(event)) {
            if (std::optional<std::string> text = copy_selection())
                ctx.copy_text(std::move(*text));
        } else if (std::holds_alternative<gui::input::CutEvent>(event)) {
            if (std::optional<std::string> text = copy_selection()) {
                ctx.copy_text(std::move(*text));
                delete_selected();
            }
        } else if (auto const* pasted = std::get_if<gui::input::PasteEvent>(&event)) {
            paste(pasted->text, pointer.value_or(camera.centre));
        } else if (key && key->pressed) {
            if (clicked_enter)
                m_keyboard_click = false;
            key_press(*key, context);
        }
        // A key may have opened writing or a label: what follows is theirs.
        if (writing || label)
            return;
    }
}

void BoardView::key_press(gui::input::KeyEvent const& key, BoardContext const& context)
{
    if (context.keymap && context.commands) {
        for (wendle_ui::commands::CommandSpec const& spec : context.commands->specs()) {
            if (spec.scope != wendle_ui::keymap::Scope::Board)
                continue;
            std::optional<wendle_ui::keymap::Shortcut> const shortcut = context.keymap->get(*context.commands, spec.id);
            if (!shortcut || !wendle_ui::keymap::matches(*shortcut, key))
                continue;
            if (std::optional<BoardTool> const picked = tool_of_command(spec.id)) {
                tool = *picked;
                return;
            }
            break;
        }
    }
    gui::Modifiers const& m = key.modifiers;
    // Linux sets both for a Ctrl press; either one is the command key here.
    bool const command = m.command || m.ctrl || m.mac_cmd;
    float const step = m.shift ? 10.0f : 1.0f;
    switch (key.key) {
    case Key::ArrowLeft:
        nudge(-step, 0.0f);
        break;
    case Key::ArrowRight:
        nudge(step, 0.0f);
        break;
    case Key::ArrowUp:
        nudge(0.0f, -step);
        break;
    case Key::ArrowDown:
        nudge(0.0f, step);
        break;
    case Key::Escape:
        if (tool != BoardTool::Select)
            tool = BoardTool::Select;
        else
            selected.clear();
        break;
    case Key::Backspace:
    case Key::Delete:
        delete_selected();
        break;
    case Key::Enter:
        if (selected.size() == 1) {
            std::string const id = selected.front();
            edit(id);
        }
        break;
    case Key::Num0:
        if (command)
            camera.zoom = 1.0f;
        break;
    case Key::Num1:
        if (m.shift)
            fit();
        break;
    case Key::A:
        if (command)
            select_all();
        break;
    case Key::D:
        if (command)
            duplicate_selected();
        break;
    case Key::Y:
        if (command)
            redo();
        break;
    case Key::Z:
        if (command && m.shift)
            redo();
        else if (command)
            undo();
        break;
    default:
        break;
    }
}

} // namespace wendle_editor::board
