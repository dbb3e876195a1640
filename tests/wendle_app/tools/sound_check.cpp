// Sound in a note, in wendle's real window as a user meets it, with clicks
// the window system synthesizes (xdotool): a click on an audio embed's play
// button plays it, its position moves, pause holds it, and after the end the
// strip shows the start again with the sound device closed.
//   wendle_app_checks sound OUT-PREFIX --theme dark|light
// The tone (1 kHz, 20 s, so that a loaded machine's slow frames can't let it
// end before the pause lands) is made by python3 as the check starts. Under
// SDL_AUDIODRIVER=disk the device's output goes to OUT-PREFIX_audio.raw and
// must hold the tone. Leaves OUT-PREFIX_playing.png, OUT-PREFIX_later.png,
// OUT-PREFIX_paused.png and OUT-PREFIX_ended.png to look at. Takes a display
// of its own (Xvfb). Exits 77 (a skip for CTest) without a display,
// xdotool or python3, 1 when a check fails.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/sound/system.hpp"
#include "wendle_editor/media.hpp"
#include "window_checks.hpp"

namespace sound_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
namespace media = wendle_editor::media;
constexpr char const* OWN_DISPLAY = "WENDLE_SOUND_CHECK_OWN_DISPLAY";

enum class Stage { Opening, Strip, Playing, Later, Pause, Held, Resume, Ended, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    media::PlayerState const* player() const { return m_app->player_state(); }
    media::PlayState state() const { return player() ? player()->state : media::PlayState::Other; }
    std::chrono::nanoseconds position() const { return player() ? player()->position : std::chrono::nanoseconds {}; }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_app->open_looking(m_notes / "Sound.md", true);
            next(Stage::Strip);
            return;
        case Stage::Strip:
            if (waiting_for(labelled(ctx, "Play").has_value()))
                return;
            check(wendle_app::sound::system::sdl_streams_open() == 0, "nothing is open before anything plays");
            check(click_labelled(ctx, "Play"), "the strip shows its play button");
            next(Stage::Playing);
            return;
        case Stage::Playing:
            if (waiting_for(state() == media::PlayState::Playing && position() > std::chrono::milliseconds(100)))
                return;
            check(state() == media::PlayState::Playing, "a click on play plays the embed");
            check(player() && player()->length == std::chrono::seconds(20), "its length is twenty seconds");
            m_at = position();
            screenshot(ctx, "playing");
            next(Stage::Later);
            return;
        case Stage::Later:
            // Half a second on, and then until the output has taken more: a
            // loaded machine may hold its thread back for longer.
            if (!waited(0.5) || waiting_for(position() > m_at))
                return;
            check(position() > m_at, "the position moves while it plays");
            screenshot(ctx, "later");
            next(Stage::Pause);
            return;
        case Stage::Pause:
            check(click_labelled(ctx, "Pause"), "a playing strip shows its pause button");
            next(Stage::Held);
            return;
        case Stage::Held:
            if (state() != media::PlayState::Paused) {
                if (waiting_for(false))
                    return;
                check(false, "pause pauses");
                next(Stage::Done);
                return;
            }
            if (m_held == std::chrono::nanoseconds::min()) {
                // The output's last word on where it stopped can come a frame
                // or two after the pause, later on a loaded machine: the
                // position held is the one that stays.
                std::chrono::nanoseconds const now = position();
                bool const same = now == m_last;
                m_last = now;
                if (!steady(same) && !waited(PATIENT))
                    return;
                m_held = now;
                began();
                return;
            }
            if (!waited(0.5))
                return;
            check(position() == m_held, "pause holds the position");
            screenshot(ctx, "paused");
            check(click_labelled(ctx, "Play"), "a paused strip shows its play button");
            next(Stage::Resume);
            return;
        case Stage::Resume:
            if (waiting_for(state() == media::PlayState::Finished))
                return;
            check(state() == media::PlayState::Finished, "the sound plays to its end");
            check(position() == std::chrono::nanoseconds {}, "and the strip shows the start again");
            next(Stage::Ended);
            return;
        case Stage::Ended:
            if (waiting_for(wendle_app::sound::system::sdl_streams_open() == 0))
                return;
            check(wendle_app::sound::system::sdl_streams_open() == 0, "the sound device is closed afterwards");
            screenshot(ctx, "ended");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::chrono::nanoseconds m_at {};
    std::chrono::nanoseconds m_held = std::chrono::nanoseconds::min();
    std::chrono::nanoseconds m_last = std::chrono::nanoseconds::min();
};

// Rising crossings through zero of the first channel, per second, over the
// part of the output that isn't silent.
double tone_of(std::vector<float> const& samples, std::size_t channels, double rate)
{
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0.0f)
        ++first;
    std::size_t last = samples.size();
    while (last > first && samples[last - 1] == 0.0f)
        --last;
    first -= first % channels;
    std::size_t crossings = 0;
    for (std::size_t i = first + channels; i + channels <= last; i += channels)
        if (samples[i - channels] < 0.0f && samples[i] >= 0.0f)
            ++crossings;
    double const seconds = static_cast<double>((last - first) / channels) / rate;
    return seconds > 0.0 ? static_cast<double>(crossings) / seconds : 0.0;
}

int run_check(Arguments const& args)
{
    std::string const out = args.get("OUT-PREFIX");
    char const* driver = std::getenv("SDL_AUDIODRIVER");
    bool const to_disk = driver && std::string_view(driver) == "disk";
    std::string const raw = out + "_audio.raw";
    if (to_disk) {
        std::remove(raw.c_str());
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    }
    Home const home(std::nullopt, "welcome_seen\ttrue\nmode\t" + args.get("--theme") + "\n");
    fs::create_directories(home.notes);
    std::ofstream(home.notes / "Sound.md", std::ios::binary) << "A tone\n\n![[tone.wav]]\n";
    std::string const tone = (home.notes / "tone.wav").string();
    std::string const program = "import math, wave\n"
                                "w = wave.open(\""
        + tone
        + "\", \"wb\")\n"
          "w.setnchannels(1); w.setsampwidth(2); w.setframerate(48000)\n"
          "w.writeframes(b\"\".join(int(12000*math.sin(2*math.pi*1000*i/48000))"
          ".to_bytes(2, \"little\", signed=True) for i in range(960000)))\n"
          "w.close()\n";
    if (std::system(("/usr/bin/python3 -c '" + program + "'").c_str()) != 0) {
        std::puts("SKIP: python3 is missing (scripts/setup brings it)");
        return SKIP;
    }
    int const status = run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = out, .accessible = true }), TOP_LEFT);
    if (to_disk) {
        // The disk driver writes what the device was given: 32-bit floats in
        // the device's own shape, which it tells as SDL's dummy devices do.
        std::string const bytes = read_file(raw);
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        double const hz = tone_of(samples, 2, 48000.0);
        check(std::abs(hz - 1000.0) < 20.0, "the device played a 1 kHz tone (" + std::to_string(hz) + " Hz)");
        return outcome();
    }
    return status;
}

} // namespace sound_checks

int wendle_check::sound_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks sound OUT-PREFIX --theme dark|light", .own_display = sound_checks::OWN_DISPLAY },
        sound_checks::run_check);
}
