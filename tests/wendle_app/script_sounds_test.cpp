// What a plugin's sounds say in its log: each kind of sound by what it is,
// a setting that keeps them quiet, a stream fed before it plays, and the
// named sounds' files, found by their real paths and kept to 16 MiB.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"

namespace script_sounds_tests {

namespace fs = std::filesystem;
namespace sound = wendle_script::sound;
using wendle_test::Files;
using wendle_test::Opened;

/// A WAV file of exactly `size` bytes: 8 kHz, 16-bit, one channel of silence.
std::string wav_of(std::size_t size)
{
    // Appends the lowest byte first, the order WAV files use: 8000 is 0x1F40, so four bytes of it
    // are 40 1F 00 00.
    auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // The header written here takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk, 8 to
    // open the data. `size` must be at least that, or the subtraction wraps round.
    std::uint32_t const data = static_cast<std::uint32_t>(size - 44);
    std::string out = "RIFF";
    // The RIFF length leaves out its own first 8 bytes, so a file of 2,000 bytes says 1,992 here
    // and 1,956 for its data.
    le(out, static_cast<std::uint32_t>(size - 8), 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);
    le(out, 1, 2);
    le(out, 8000, 4);
    // Bytes per second: 8,000 samples of 2 bytes on one channel.
    le(out, 16000, 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out += "data";
    le(out, data, 4);
    // Zero is silence in signed 16-bit samples, and filling up to `size` makes the file's length
    // exact, which the size limit tests rely on.
    out.resize(size, '\0');
    return out;
}

std::vector<std::uint8_t> bytes_of(std::string const& text)
{
    // The braces pick the constructor that takes two iterators, since an iterator can't turn into
    // a byte.
    return { text.begin(), text.end() };
}

// One plugin with four named sounds, and a log narrowed to that plugin, so that `said` can return
// just the lines a single request caused.
struct Sounding : Opened {
    std::vector<std::string> lines;
    wendle_test::FakeScripts scripts;
    fs::path folder;

    Sounding()
        : Opened(Files {})
    {
        app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            if (plugin == "acme.chimes")
                lines.emplace_back(text);
        };
        folder = home.config() / "plugins" / "acme.chimes";
        wendle_test::write_file(folder / "ding.wav", wav_of(2'000));
        // 16 × 1024 × 1024 is 16,777,216, so this file sits right on the limit and the next is one
        // byte over.
        wendle_test::write_file(folder / "big.wav", wav_of(16'777'216));
        wendle_test::write_file(folder / "bigger.wav", wav_of(16'777'217));
        wendle_test::write_file(home.config() / "outside.wav", wav_of(2'000));
        // The link lies in the plugin's folder but its target doesn't. The target is a proper WAV
        // of modest size, so only its place can be the reason to refuse it.
        fs::create_symlink(home.config() / "outside.wav", folder / "a.ogg");
        (void)wendle_test::install_plugin(*this, "acme.chimes", "Chimes", "", "\"sound\"");
        // The sounds go in after the plugin was read once, as a manifest
        // naming them is read again below.
        std::ofstream(folder / "plugin.toml", std::ios::app)
            << "[[sounds]]\nname = \"ding\"\nfile = \"ding.wav\"\n"
               "[[sounds]]\nname = \"out\"\nfile = \"a.ogg\"\n"
               "[[sounds]]\nname = \"big\"\nfile = \"big.wav\"\n"
               "[[sounds]]\nname = \"bigger\"\nfile = \"bigger.wav\"\n";
        // Without reading the plugins again the app would go on with the manifest from before the
        // sounds were added.
        app->plugins_mut().installed = wendle_plugin::installed::installed(home.config());
        scripts.run(app->plugins_mut(), "acme.chimes");
    }
    /// The one line its log gets for the request.
    std::vector<std::string> said(sound::call::Play play) { return said(sound::SoundCall { std::move(play) }); }
    std::vector<std::string> said(sound::SoundCall call)
    {
        // Cleared first, so the lines returned belong to this request alone.
        lines.clear();
        wendle_app::app::script_asked(
            *app, headless.ctx(), "acme.chimes", wendle_script::from_script::Sound { std::move(call) });
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST(ScriptSounds, EachSoundIsLoggedByWhatItIs)
{
    Sounding s;
    // If the added tables didn't parse there would be no manifest, and each named sound below
    // would fail for a reason that is hard to see.
    ASSERT_TRUE(s.app->plugins_mut().find("acme.chimes")->manifest) << "the manifest with its sounds reads";
    struct Case {
        char const* name;
        sound::SoundSource source;
        std::string line;
    };
    // The numbers in the lines are worked out: 2,049 bytes are just over 2 KB and round up to 3;
    // 144,000 samples over 2 channels at 48,000 a second last 1.5 s; 439.6 Hz rounds to 440.
    Case const cases[] = {
        { "named", sound::Named { "ding" }, "Played “ding”" },
        { "bytes, kilobytes taken up", sound::Encoded { bytes_of(wav_of(2'049)) }, "Played a sound file (3 KB)" },
        { "samples", sound::Samples { std::vector<float>(144'000, 0.0f), 48'000, 2 },
            "Played 1.50 s of its own samples" },
        { "a note, rounded", sound::Note { .hz = 439.6f, .to_hz = 440.0f, .ms = 50 }, "Played a 440 Hz sine note" },
        { "a stream", sound::Stream {}, "Played a stream it feeds" },
        { "16 MiB plays", sound::Named { "big" }, "Played “big”" },
        { "one more doesn't", sound::Named { "bigger" }, "Couldn't play “bigger”: bigger.wav is over 16 MB" },
        { "not in the manifest", sound::Named { "x" }, "Couldn't play “x”: there's no sound called “x”" },
        { "a link leading out", sound::Named { "out" }, "Couldn't play “out”: a.ogg isn't in its folder" },
    };
    // Each play gets a number of its own, from 1 up, as feeding and stopping refer to a sound by
    // that number.
    std::uint64_t id = 0;
    for (Case const& c : cases)
        EXPECT_EQ(s.said(sound::call::Play { c.source, ++id }), Lines { c.line }) << c.name;
}

TEST(ScriptSounds, QuietSettingsAndAStreamNotPlayingAreSaid)
{
    Sounding s;
    EXPECT_EQ(s.said(sound::SoundCall { sound::call::Push { { 0.0f }, 4 } }),
        Lines { "Couldn't feed it: sound 4 isn't a stream that's playing" })
        << "before anything played";
    // Stopping a sound that isn't there is passed over in silence, while feeding one is logged.
    EXPECT_EQ(s.said(sound::SoundCall { sound::call::Stop { 4 } }), Lines {});
    EXPECT_EQ(s.app->sound_record(), nullptr) << "neither makes the sound record";

    // Only the length is given, so the 440 Hz and the sine come from the note's defaults.
    EXPECT_EQ(s.said(sound::call::Play { sound::Note { .ms = 50 }, 1 }), Lines { "Played a 440 Hz sine note" });
    EXPECT_EQ(s.said(sound::SoundCall { sound::call::Push { { 0.0f }, 1 } }),
        Lines { "Couldn't feed it: sound 1 isn't a stream that's playing" })
        << "a note is no stream";

    // Changed while the app runs, and the very next play goes by it. The line still tells which
    // sound was kept quiet.
    s.app->settings_mut().play_sounds = false;
    EXPECT_EQ(s.said(sound::call::Play { sound::Note { .ms = 50 }, 2 }),
        Lines { "Didn't play a 440 Hz sine note: sounds from plugins are off in Settings" });
}

} // namespace script_sounds_tests
