#pragma once

// The application's own commands as one table keyed by `Command`: a row per
// built-in command with the stateless function that carries it out, the
// rows kept by area beside their handlers (app/commands_*.cpp). A command
// whose work comes with later work has no handler; running it says so.

#include <optional>
#include <span>
#include <string_view>

#include "wendle_ui/keymap.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace gui {
using context::Context;
} // namespace gui

namespace wendle_app::app {

class WendleApp;

namespace commands {

    /// Carries out a command on the application at the frame's clock.
    using Handler = void (*)(WendleApp& app, gui::Context& ctx, wendle_ui::keymap::Command command, double now);

    struct Row {
        wendle_ui::keymap::Command command;
        Handler handler = nullptr;
    };

    /// The command's handler; none for a command whose work isn't there yet.
    Handler handler(wendle_ui::keymap::Command command);

    /// The commands whose work comes with later work, listed: they have no
    /// handler yet.
    std::span<wendle_ui::keymap::Command const> later();

    /// Why a command of the note editor changed nothing, for the few whose
    /// work is only an edit or a caret moved; none for the rest.
    std::optional<std::string_view> why_unchanged(wendle_ui::keymap::Command command);

    // The rows of each area (app/commands_*.cpp), which may call into the
    // application's inside.
    std::span<Row const> app_rows();
    std::span<Row const> note_rows();
    std::span<Row const> layout_rows();
    std::span<Row const> editing_rows();

    struct AppCommands;
    struct NoteCommands;
    struct LayoutCommands;
    struct EditingCommands;

} // namespace commands

} // namespace wendle_app::app
