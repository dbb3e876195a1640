#pragma once

// Script sounds and the media player of audio embeds (app/sounds.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::SoundsSteps {
    /// Plays, feeds or stops a plugin script's sound (app/sounds.cpp); what
    /// can't play is written to the plugin's log.
    static void script_sound(
        WendleApp& app, gui::Context& ctx, std::string const& plugin, wendle_script::sound::SoundCall call);
    static void sounds_upkeep(WendleApp& app, gui::Context& ctx);
    /// Stops every sound of the plugin, when the sound record was made.
    static void stop_plugin_sounds(WendleApp& app, std::string const& plugin);
    /// The sound record, made on the first need.
    static wendle_app::sound::Sounds& sounds(WendleApp& app, gui::Context& ctx);
    /// An audio strip's request from the editor of tab `id`.
    static void media_asked(
        WendleApp& app, gui::Context& ctx, std::uint64_t id, wendle_editor::EditorOutput const& out);
};
using SoundsSteps = Steps::SoundsSteps;

} // namespace wendle_app::app
