// What the application plays: the sound record that plugin scripts and the
// media player play through, made on the first need, and the media player
// of the audio embeds in notes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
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

// The repaint signal is taken from the context of the first call only; later calls return the same
// record whatever context they pass. Code that only stops or feeds sounds checks `m_sounds`
// directly, so that it doesn't create a record for nothing.
wendle_app::sound::Sounds& SoundsSteps::sounds(WendleApp& app, gui::Context& ctx)
{
    if (!app.m_sounds)
        app.m_sounds = std::make_unique<wendle_app::sound::Sounds>(ctx.repaint_signal());
    return *app.m_sounds;
}

namespace {

    /// The bytes of one sound file a plugin plays at most: 16 MiB.
    constexpr std::uintmax_t SOUND_FILE_MAX = 16u * 1024u * 1024u;

    /// A declared sound's file as bytes to play; why not, worded for the
    /// plugin's log. The file is found by its real path, so a link can't
    /// lead out of the plugin's folder.
    wendle_shared::Result<wendle_script::sound::Encoded> declared_sound(
        wendle_plugin::installed::Installed const* installed, std::string const& name)
    {
        using wendle_shared::ErrorKind;
        // Covers both a plugin that wasn't found and one that is there without a manifest, as the
        // sounds are declared in the manifest.
        if (!installed || !installed->manifest)
            return wendle_shared::fail(ErrorKind::NotFound, "it isn't installed");
        auto const& sounds = installed->manifest->sounds;
        auto const found = std::find_if(
            sounds.begin(), sounds.end(), [&](wendle_plugin::manifest::SoundSpec const& s) { return s.name == name; });
        if (found == sounds.end())
            return wendle_shared::fail(ErrorKind::NotFound, fmt::format("there's no sound called “{}”", name));
        // canonical resolves links and ".." and fails when the path doesn't exist. Both sides need
        // it, or a plugin folder that is itself reached through a link would not match its own
        // files.
        std::error_code error;
        std::filesystem::path const folder = std::filesystem::canonical(installed->path, error);
        if (error)
            return wendle_shared::fail(ErrorKind::NotFound, error.message());
        // Joining with an absolute `file` drops the folder altogether; the check below refuses
        // such a path too, unless it leads back inside.
        std::filesystem::path const file = std::filesystem::canonical(folder / found->file, error);
        if (error)
            return wendle_shared::fail(ErrorKind::NotFound, fmt::format("there's no {}", found->file));
        // Compares whole path components, not text. For the folder "/p/a" and the file
        // "/p/ab/x.wav" it stops at "a" against "ab", before the folder's end, so the file is
        // refused although the text begins the same. A path that resolves to the folder itself is
        // refused as well.
        auto const [past, _] = std::ranges::mismatch(folder, file);
        if (past != folder.end() || file == folder)
            return wendle_shared::fail(ErrorKind::PermissionDenied, fmt::format("{} isn't in its folder", found->file));
        // Measured before reading, so an oversized file is never loaded into memory. Exactly 16
        // MiB, 16777216 bytes, still passes.
        std::uintmax_t const size = std::filesystem::file_size(file, error);
        if (error)
            return wendle_shared::fail(ErrorKind::Other, error.message());
        if (size > SOUND_FILE_MAX)
            return wendle_shared::fail(ErrorKind::InvalidInput, fmt::format("{} is over {} MB", found->file, 16));
        auto bytes = wendle_fs::io::read_file(file);
        if (!bytes)
            return wendle_shared::fail(ErrorKind::Other, fmt::format("{}: {}", found->file, bytes.error().message()));
        return wendle_script::sound::Encoded { std::vector<std::uint8_t>(bytes->begin(), bytes->end()) };
    }

    /// What the plugin's log calls a sound it asked to play.
    std::string described(wendle_script::sound::SoundSource const& source)
    {
        namespace sound = wendle_script::sound;
        if (auto const* named = std::get_if<sound::Named>(&source))
            return fmt::format("“{}”", named->name);
        // Rounds up to whole kilobytes: 1 byte shows as 1 KB and 1025 bytes as 2 KB.
        if (auto const* encoded = std::get_if<sound::Encoded>(&source))
            return fmt::format("a sound file ({} KB)", (encoded->bytes.size() + 1023) / 1024);
        if (auto const* samples = std::get_if<sound::Samples>(&source)) {
            // Despite its name this is the number of sample values per second over all channels.
            // At a rate of 48000 with 2 channels it is 96000, so 144000 values read as 1.50 s.
            // Zero channels count as one, and a rate of zero gives 0.00 s instead of a division by
            // zero.
            double const frames = static_cast<double>(samples->rate) * std::max<std::uint16_t>(1, samples->channels);
            return fmt::format("{:.2f} s of its own samples",
                frames > 0 ? static_cast<double>(samples->samples.size()) / frames : 0.0);
        }
        if (auto const* note = std::get_if<sound::Note>(&source)) {
            constexpr std::string_view WAVES[] = { "sine", "square", "saw", "triangle", "noise" };
            // The wave is an index into the table; a number past its end reads as "noise".
            std::string_view const wave = note->wave < std::size(WAVES) ? WAVES[note->wave] : "noise";
            return fmt::format("a {} Hz {} note", std::lround(note->hz), wave);
        }
        return "a stream it feeds";
    }

} // namespace

void SoundsSteps::stop_plugin_sounds(WendleApp& app, std::string const& plugin)
{
    // With no record nothing has been played, so there is nothing to stop and no reason to make
    // one.
    if (app.m_sounds)
        app.m_sounds->stop_all(plugin);
}

void SoundsSteps::script_sound(
    WendleApp& app, gui::Context& ctx, std::string const& plugin, wendle_script::sound::SoundCall call)
{
    namespace sound_call = wendle_script::sound::call;
    auto const warn = [&](std::string const& line) {
        app.m_plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Warn), line);
    };
    auto const told = [&](std::string const& line) {
        app.m_plugins.log(plugin, static_cast<std::int64_t>(logging::Level::Info), line);
    };
    if (auto* play = std::get_if<sound_call::Play>(&call.kind)) {
        // Worded before the source changes: a named sound is replaced by its bytes below and then
        // moved away, and the log should still call it by its name.
        std::string const what = described(play->source);
        // Checked before the file is looked up, so with sounds off no file is read. It is logged
        // as information, since the user's setting is no failure of the plugin.
        if (!app.m_settings.play_sounds) {
            told(fmt::format("Didn't play {}: sounds from plugins are off in Settings", what));
            return;
        }
        if (auto const* named = std::get_if<wendle_script::sound::Named>(&play->source)) {
            auto bytes = declared_sound(script_plugin(app.m_plugins, plugin), named->name);
            if (!bytes) {
                warn(fmt::format("Couldn't play {}: {}", what, bytes.error().message()));
                return;
            }
            // From here a declared sound is played like encoded bytes the script passed itself;
            // the record never sees the name.
            play->source = std::move(*bytes);
        }
        if (auto played
            = SoundsSteps::sounds(app, ctx).play(plugin, play->id, std::move(play->source), play->volume, play->looped);
            !played)
            warn(fmt::format("Couldn't play {}: {}", what, played.error().message()));
        else
            told("Played " + what);
    } else if (auto* push = std::get_if<sound_call::Push>(&call.kind)) {
        // Nothing has played yet, so nothing is a stream to feed.
        auto pushed = app.m_sounds ? app.m_sounds->push(plugin, push->id, push->samples)
                                   : wendle_shared::Result<void>(wendle_shared::fail(wendle_shared::ErrorKind::NotFound,
                                       fmt::format("sound {} isn't a stream that's playing", push->id)));
        if (!pushed)
            warn("Couldn't feed it: " + pushed.error().message());
    } else if (auto const* stop = std::get_if<sound_call::Stop>(&call.kind)) {
        // An unknown stop needs no message: without a record there can't be a sound with this id.
        if (app.m_sounds)
            app.m_sounds->stop(plugin, stop->id);
    } else if (app.m_sounds) {
        // What is neither play, push nor stop ends all of this plugin's sounds, and leaves those
        // of other plugins alone.
        app.m_sounds->stop_all(plugin);
    }
}

/// The media player's playback while it holds a file.
wendle_editor::media::PlayerState const* WendleApp::player_state() const
{
    // Null both before the first audio request, when no player exists yet, and whenever the player
    // itself has no playback to show.
    return m_player ? m_player->playback() : nullptr;
}

void SoundsSteps::media_asked(
    WendleApp& app, gui::Context& ctx, std::uint64_t id, wendle_editor::EditorOutput const& out)
{
    if (!out.media || !app.m_fs)
        return;
    // The request names its tab by id, and the tab may be gone by now; the request is then
    // dropped.
    auto const tab
        = std::find_if(app.m_tabs.notes.begin(), app.m_tabs.notes.end(), [&](Tab const& t) { return t.id == id; });
    if (tab == app.m_tabs.notes.end())
        return;
    if (!app.m_player)
        app.m_player = std::make_unique<wendle_app::sound::player::Player>(ctx.repaint_signal());
    // The note is passed as the tab's path string. sounds_upkeep compares the tabs' paths in the
    // same form, so changing one side means changing the other.
    app.m_player->ask(*out.media, tab->path.string(), app.m_fs, SoundsSteps::sounds(app, ctx));
}

void SoundsSteps::sounds_upkeep(WendleApp& app, gui::Context& ctx)
{
    if (app.m_sounds) {
        // std::clamp hands NaN through, because every comparison with it is false, so NaN is
        // turned into silence first. Other values are limited: 1.7 becomes 1.0 and -0.2 becomes
        // 0.0.
        float const volume
            = std::isnan(app.m_settings.sound_volume) ? 0.0f : std::clamp(app.m_settings.sound_volume, 0.0f, 1.0f);
        app.m_sounds->set_volume(volume);
        // Reaches sounds that were already playing when the setting was switched off; script_sound
        // only turns away new ones.
        if (!app.m_settings.play_sounds)
            app.m_sounds->stop_everything();
        // Passes on what the record has to report, each event only to the plugin that owns the
        // sound: that it ended, or that a stream wants more samples and how many milliseconds it
        // has left.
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
    // Playback lasts only while some tab shows the note the track came from. Closing that tab, or
    // opening another note in it, stops the player.
    bool const shown = std::any_of(app.m_tabs.notes.begin(), app.m_tabs.notes.end(),
        [&](Tab const& tab) { return tab.path.string() == track->note; });
    if (!shown) {
        app.m_player->stop();
        return;
    }
    // Reached only with a track and its note still open.
    app.m_player->poll(SoundsSteps::sounds(app, ctx));
}

} // namespace wendle_app::app
