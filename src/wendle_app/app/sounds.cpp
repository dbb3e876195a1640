// What the application plays: the sound record that plugin scripts and the
// media player play through, made on the first need, and the media player
// of the audio embeds in notes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/sounds_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_app/sound/player/player.hpp"
#include "wendle_app/sound/sounds.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/io.hpp"
#include "wendle_plugin/events.hpp"
#include "wendle_plugin/installed.hpp"

namespace wendle_app::app {

wendle_app::sound::Sounds& SoundsSteps::sounds(WendleApp& app, gui::Context& ctx)
{
    if (!app.m_sounds)
        app.m_sounds = std::make_unique<wendle_app::sound::Sounds>(ctx.repaint_signal());
    return *app.m_sounds;
}

namespace {

    /// A declared sound's file as bytes to play; why not, worded for the
    /// plugin's log.
    wendle_shared::Result<wendle_script::sound::Encoded> declared_sound(
        wendle_plugin::installed::Installed const& installed, std::string const& name)
    {
        auto const& sounds = installed.manifest->sounds;
        auto const found = std::find_if(
            sounds.begin(), sounds.end(), [&](wendle_plugin::manifest::SoundSpec const& s) { return s.name == name; });
        if (found == sounds.end())
            return wendle_shared::fail(
                wendle_shared::ErrorKind::NotFound, fmt::format("its manifest has no sound “{}”", name));
        std::string const bytes = WENDLE_TRY(wendle_fs::io::read_file(installed.path / found->file));
        return wendle_script::sound::Encoded { std::vector<std::uint8_t>(bytes.begin(), bytes.end()) };
    }

} // namespace

void SoundsSteps::stop_plugin_sounds(WendleApp& app, std::string const& plugin)
{
    if (app.m_sounds)
        app.m_sounds->stop_all(plugin);
}

void SoundsSteps::script_sound(
    WendleApp& app, gui::Context& ctx, std::string const& plugin, wendle_script::sound::SoundCall call)
{
    namespace sound_call = wendle_script::sound::call;
    auto const said = [&](std::string const& line) {
        logging::plugin(plugin, static_cast<std::int64_t>(logging::Level::Warn), line);
    };
    if (auto* play = std::get_if<sound_call::Play>(&call.kind)) {
        if (!app.m_settings.play_sounds)
            return;
        if (auto const* named = std::get_if<wendle_script::sound::Named>(&play->source)) {
            wendle_plugin::installed::Installed const* installed = script_plugin(app.m_plugins, plugin);
            if (!installed || !installed->manifest)
                return;
            auto bytes = declared_sound(*installed, named->name);
            if (!bytes) {
                said(fmt::format("Sound “{}” can't play: {}", named->name, bytes.error().message()));
                return;
            }
            play->source = std::move(*bytes);
        }
        if (auto played
            = SoundsSteps::sounds(app, ctx).play(plugin, play->id, std::move(play->source), play->volume, play->looped);
            !played)
            said(fmt::format("Sound {} can't play: {}", play->id, played.error().message()));
    } else if (auto* push = std::get_if<sound_call::Push>(&call.kind)) {
        if (auto pushed = SoundsSteps::sounds(app, ctx).push(plugin, push->id, push->samples); !pushed)
            said(fmt::format("Sound {}: {}", push->id, pushed.error().message()));
    } else if (auto const* stop = std::get_if<sound_call::Stop>(&call.kind)) {
        if (app.m_sounds)
            app.m_sounds->stop(plugin, stop->id);
    } else if (app.m_sounds) {
        app.m_sounds->stop_all(plugin);
    }
}

/// The media player's playback while it holds a file.
wendle_editor::media::PlayerState const* WendleApp::player_state() const
{
    return m_player ? m_player->playback() : nullptr;
}

void SoundsSteps::media_asked(
    WendleApp& app, gui::Context& ctx, std::uint64_t id, wendle_editor::EditorOutput const& out)
{
    if (!out.media || !app.m_fs)
        return;
    auto const tab
        = std::find_if(app.m_tabs.notes.begin(), app.m_tabs.notes.end(), [&](Tab const& t) { return t.id == id; });
    if (tab == app.m_tabs.notes.end())
        return;
    if (!app.m_player)
        app.m_player = std::make_unique<wendle_app::sound::player::Player>(ctx.repaint_signal());
    app.m_player->ask(*out.media, tab->path.string(), app.m_fs, SoundsSteps::sounds(app, ctx));
}

void SoundsSteps::sounds_upkeep(WendleApp& app, gui::Context& ctx)
{
    if (app.m_sounds) {
        float const volume
            = std::isnan(app.m_settings.sound_volume) ? 0.0f : std::clamp(app.m_settings.sound_volume, 0.0f, 1.0f);
        app.m_sounds->set_volume(volume);
        if (!app.m_settings.play_sounds)
            app.m_sounds->stop_everything();
        for (wendle_app::sound::Heard const& heard : app.m_sounds->heard()) {
            if (auto const* ended = std::get_if<wendle_app::sound::Ended>(&heard))
                PluginsSteps::tell_one_plugin(app, ended->plugin, wendle_plugin::events::SoundEnded { ended->id });
            else if (auto const* wants = std::get_if<wendle_app::sound::Wants>(&heard))
                PluginsSteps::tell_one_plugin(
                    app, wants->plugin, wendle_plugin::events::SoundWants { wants->id, wants->left_ms });
        }
    }
    wendle_app::sound::player::Track const* track = app.m_player ? app.m_player->track() : nullptr;
    if (!track)
        return;
    bool const shown = std::any_of(app.m_tabs.notes.begin(), app.m_tabs.notes.end(),
        [&](Tab const& tab) { return tab.path.string() == track->note; });
    if (!shown) {
        app.m_player->stop();
        return;
    }
    app.m_player->poll(SoundsSteps::sounds(app, ctx));
}

} // namespace wendle_app::app
