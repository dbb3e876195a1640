#pragma once

// Writing a new empty board or drawing before it opens (app/boards.cpp), and
// scripts' changes to boards and drawings.
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::BoardsSteps {
    /// Writes `text` as a new file at `path` and opens it; flashes
    /// "{failure}: {why}" and gives false when it can't.
    static bool make_empty(
        WendleApp& app, std::filesystem::path const& path, std::string_view text, std::string_view failure);
    /// What a script's board change did: the id of what it added, or the failure.
    using BoardOutcome = tl::expected<std::optional<std::string>, std::string>;
    /// Runs `change` on the board at `path` as `change_board` says; `create`
    /// starts a board that can't be read from nothing.
    static wendle_script::Answer board_changed(WendleApp& app, std::filesystem::path const& path, bool create,
        std::function<BoardOutcome(wendle_core::board::Board&)> const& change);
    /// Runs `edit` on the drawing at `path` as `change_drawing` says
    /// (app/drawing_edits.cpp); `create` starts a drawing that can't be
    /// read from the empty one.
    static wendle_script::Answer drawing_changed(
        WendleApp& app, std::filesystem::path const& path, bool create, DrawingEdit const& edit);
};
using BoardsSteps = Steps::BoardsSteps;

} // namespace wendle_app::app
