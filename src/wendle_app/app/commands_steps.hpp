#pragma once

// The frame's keys on their way to shortcuts and commands, and what commands
// choose and toggle (app/commands.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::CommandsSteps {
    /// A frame's keys before the toolkit sees them: told to the plugins
    /// that listen, then the application shortcuts and Ctrl+digit taken out
    /// for the frame to run.
    static void keys_in(WendleApp& app, gui::Context& ctx, std::vector<gui::input::Event>& events);
    static void take_shortcuts(WendleApp& app, std::vector<gui::input::Event>& events);
    static keys::Focus key_focus(WendleApp const& app, gui::Context& ctx);
    static void hear_keys_in(WendleApp& app, gui::Context& ctx, std::vector<gui::input::Event>& events);
    // What commands choose and toggle (app/commands.cpp).
    /// Closes the palette when its query starts with `prefix` (none: a note
    /// search), else opens it afresh over `query`.
    static void toggle_palette(WendleApp& app, std::string_view prefix, std::string query);
    /// The sidebar's focused entry when it exists (and, with `tree_keys`,
    /// the tree has the keyboard), else the shown note.
    static std::optional<std::filesystem::path> chosen_entry(WendleApp const& app, gui::Context& ctx, bool tree_keys);
};
using CommandsSteps = Steps::CommandsSteps;

} // namespace wendle_app::app
