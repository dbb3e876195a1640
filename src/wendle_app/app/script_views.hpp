#pragma once

// Plugins' views in the window: the tabs, side panels and sidebar sections
// their scripts register, the renderings they send back, and the frame's
// pump between the view hub and the scripts.

#include <string>

#include "gui/context.hpp"
#include "wendle_script/from_script.hpp"

namespace wendle_app::app {

class WendleApp;

namespace script_views {

    /// Most surfaces one plugin may register: a script looping over fresh
    /// names would otherwise flood the palette.
    inline constexpr std::size_t SURFACES_MAX = 64;
    /// A view about a note being typed in is rendered again only this many
    /// seconds after the last keystroke.
    inline constexpr double TYPING_PAUSE = 0.25;

    /// The names a plugin's surface goes by in the window.
    struct SurfaceNames {
        /// The panel's or section's id, "{plugin}/{key}"; the view's kind,
        /// "plugin.{plugin}.{key}".
        std::string id;
        /// The palette command that reaches it; none for a section.
        std::string command;
        std::string category;
    };
    SurfaceNames names(std::string const& plugin, wendle_script::Surface surface, std::string const& key);

    void add_surface(WendleApp& app, std::string const& plugin, wendle_script::from_script::AddSurface said);
    void remove_surface(WendleApp& app, std::string const& plugin, wendle_script::from_script::RemoveSurface said);
    /// Takes every surface of a stopped plugin away, with its renderings.
    void forget(WendleApp& app, std::string const& plugin);
    /// Stores a rendering the script sent.
    void rendered(WendleApp& app, std::string const& plugin, wendle_script::from_script::View said);
    /// Sends the scripts what the hub collected this frame: render requests,
    /// clicks, changes and suggestion requests; runs the views' commands.
    /// A render about a note edited less than `TYPING_PAUSE` ago waits,
    /// still asked, for a later frame.
    void pump(WendleApp& app, gui::Context& ctx);

} // namespace script_views

} // namespace wendle_app::app
