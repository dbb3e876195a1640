// What the application plays: the sound record that plugin scripts and the
// media player play through, made on the first need, and the media player
// of the audio embeds in notes.

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/sound/player/player.hpp"
#include "wendle_app/sound/sounds.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_plugin/events.hpp"

namespace wendle_app::app {

wendle_app::sound::Sounds& WendleApp::sounds(gui::Context& ctx)
{
    if (!m_sounds)
        m_sounds = std::make_unique<wendle_app::sound::Sounds>(ctx.repaint_signal());
    return *m_sounds;
}

wendle_editor::media::PlayerState const* WendleApp::player_state() const
{
    return m_player ? m_player->playback() : nullptr;
}

void WendleApp::media_asked(gui::Context& ctx, std::uint64_t id, wendle_editor::EditorOutput const& out)
{
    if (!out.media || !m_fs)
        return;
    auto const tab = std::find_if(m_tabs.notes.begin(), m_tabs.notes.end(), [&](Tab const& t) { return t.id == id; });
    if (tab == m_tabs.notes.end())
        return;
    if (!m_player)
        m_player = std::make_unique<wendle_app::sound::player::Player>(ctx.repaint_signal());
    m_player->ask(*out.media, tab->path.string(), m_fs, sounds(ctx));
}

void WendleApp::sounds_upkeep(gui::Context& ctx)
{
    if (m_sounds) {
        float const volume
            = std::isnan(m_settings.sound_volume) ? 0.0f : std::clamp(m_settings.sound_volume, 0.0f, 1.0f);
        m_sounds->set_volume(volume);
        if (!m_settings.play_sounds)
            m_sounds->stop_everything();
        for (wendle_app::sound::Heard const& heard : m_sounds->heard()) {
            if (auto const* ended = std::get_if<wendle_app::sound::Ended>(&heard))
                tell_one_plugin(ended->plugin, wendle_plugin::events::SoundEnded { ended->id });
            else if (auto const* wants = std::get_if<wendle_app::sound::Wants>(&heard))
                tell_one_plugin(wants->plugin, wendle_plugin::events::SoundWants { wants->id, wants->left_ms });
        }
    }
    wendle_app::sound::player::Track const* track = m_player ? m_player->track() : nullptr;
    if (!track)
        return;
    bool const shown = std::any_of(
        m_tabs.notes.begin(), m_tabs.notes.end(), [&](Tab const& tab) { return tab.path.string() == track->note; });
    if (!shown) {
        m_player->stop();
        return;
    }
    m_player->poll(sounds(ctx));
}

} // namespace wendle_app::app
