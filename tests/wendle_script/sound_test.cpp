// `wendle::sound`: each function's checks in their order and the one
// message it sends, ids that only a sound started takes, and the WAV bytes
// held to python3's wave module.

#include "wendle_script/sound.hpp"

#include "host_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace wendle_script::host {
namespace sound_tests {

    using namespace fixture;
    using wendle_plugin::permission::Permission;
    namespace sound = wendle_script::sound;

    // Each function hands its arguments straight to the matching sound function and, having no
    // closing semicolon, returns what that gives. The tests therefore see the id of a started
    // sound, or `()` from push, stop and stop_all.
    constexpr char const* SCRIPT = R"(
use wendle::sound;
pub fn play(name) { sound::play(name) }
pub fn play_with(name, options) { sound::play_with(name, options) }
pub fn bytes(b) { sound::play_bytes(b) }
pub fn tone(hz, ms) { sound::tone(hz, ms) }
pub fn synth(options) { sound::synth(options) }
pub fn samples(list, rate, channels) { sound::samples(list, rate, channels) }
pub fn stream(rate, channels) { sound::stream(rate, channels) }
pub fn push(id, list) { sound::push(id, list) }
pub fn stop(id) { sound::stop(id) }
pub fn stop_all() { sound::stop_all() }
pub fn wav(list, rate, channels) { sound::wav(list, rate, channels) }
)";

    // googletest builds a new fixture for each TEST_F, so each test loads its own script and its
    // ids count from 1 again.
    class SoundTest : public HostTest {
    protected:
        Loaded script { SCRIPT, { Permission::Sound } };

        // Calls a script function and turns either result into text, so a returned id and a
        // refusal are compared the same way: "1" for the first sound, "Panicked: ..." for a
        // refused call.
        std::string outcome(std::string_view name, std::vector<rune::Value> args)
        {
            auto got = script.call(name, std::move(args));
            return got ? rune::testkit::show(*got) : got.error().describe();
        }

        /// The one sound call sent since the last look; fails the test when
        /// there were none or more.
        std::optional<sound::SoundCall> only_call()
        {
            // Looking takes the messages away, so a test has to look after each call it makes; two
            // sends without a look between them would count as 2 and fail.
            std::vector<FromScript> out = sent();
            if (out.size() != 1) {
                ADD_FAILURE() << out.size() << " messages";
                return std::nullopt;
            }
            // `std::get` throws if the message is of another kind, which also fails the test.
            return std::get<from_script::Sound>(std::move(out[0])).call;
        }

        rune::Value text(std::string_view t) { return *rune::Value::string(t); }
        // Builds a script value by running `json` as the body of a small script of its own. The
        // text is script syntax, so an object is written `#{ ... }` and a list `[ ... ]`.
        rune::Value object(std::string_view json)
        {
            Loaded maker("pub fn make() { " + std::string(json) + " }\n");
            return *maker.call("make");
        }
        /// A list of `n` halves.
        rune::Value halves(std::size_t n)
        {
            // 0.5 is exact in binary, so it is the same number as a double or a float.
            return *rune::Value::vec(std::vector<rune::Value>(n, rune::Value::real(0.5)));
        }
        rune::Value zeros(std::size_t n) { return *rune::Value::bytes(std::string(n, '\0')); }
    };

    // The rows with two faults fix the order of the checks: only the message of the check that
    // comes first may appear. Ids are looked at last, once every row has been refused.
    TEST_F(SoundTest, EachRefusalInItsOrderTakesNoId)
    {
        using rune::Value;
        struct Row {
            char const* function;
            std::vector<Value> args;
            std::string text;
        };
        // Pairs to keep: volume 5 with looped 1 reports the volume; 19.9 Hz with 0 ms reports the
        // pitch; hz 5 with a text release reports the release, so an option's kind is checked
        // before the pitch's range; rate 7999 with 3 channels reports the rate. Limits are missed
        // by one: 16777217 bytes is 16 * 1024 * 1024 + 1.
        std::vector<Row> const rows = {
            { "play", { text("bell") }, "there's no sound called “bell”: name it in the manifest's [[sounds]]" },
            { "play", { text("Ding") }, "there's no sound called “Ding”: name it in the manifest's [[sounds]]" },
            { "play_with", { text("ding"), object("#{ volume: 2 }") }, "volume is from 0 to 1, and 2 isn't" },
            { "play_with", { text("ding"), object("#{ volume: 1.5 }") }, "volume is from 0 to 1, and 1.5 isn't" },
            { "play_with", { text("ding"), object("#{ volume: \"loud\" }") }, "volume is a number" },
            { "play_with", { text("ding"), object("#{ looped: 1 }") }, "looped is true or false" },
            { "play_with", { text("ding"), object("#{ volume: 5, looped: 1 }") },
                "volume is from 0 to 1, and 5 isn't" },
            { "play_with", { text("ding"), object("[1]") }, "a sound's options are an object, like #{ volume: 0.5 }" },
            { "bytes", { zeros(16'777'217) }, "a sound file is at most 16 MB" },
            { "tone", { Value::real(440.0), Value::integer(0) }, "a note lasts from 1 ms to 60 s" },
            { "tone", { Value::real(440.0), Value::integer(-5) }, "a note lasts from 1 ms to 60 s" },
            { "tone", { Value::real(440.0), Value::integer(60'001) }, "a note lasts from 1 ms to 60 s" },
            { "tone", { Value::real(19.9), Value::integer(0) }, "a note is from 20 to 20000 Hz, and 19.9 isn't" },
            { "synth", { object("#{ wave: \"Sine\" }") },
                "there's no wave “Sine”: sine, square, saw, triangle or noise" },
            { "synth", { object("#{ wave: 3 }") }, "wave is a name, like \"square\"" },
            { "synth", { object("#{ ms: 0.5 }") }, "a note lasts from 1 ms to 60 s" },
            { "synth", { object("#{ hz: 100, to_hz: 30000 }") }, "a note is from 20 to 20000 Hz, and 30000 isn't" },
            { "synth", { object("#{ hz: 5, release: \"x\" }") }, "release is a number" },
            { "samples", { object("[0.1, \"x\"]"), Value::integer(44100), Value::integer(1) },
                "sample 2 isn't a number" },
            { "samples", { object("#{}"), Value::integer(44100), Value::integer(1) },
                "samples are a list of numbers from -1 to 1" },
            { "samples", { object("[]"), Value::integer(7999), Value::integer(3) },
                "a sound's rate is from 8000 to 192000 a second" },
            { "samples", { object("[]"), Value::integer(8000), Value::integer(3) }, "a sound has 1 channel or 2" },
            { "samples", { halves(480'001), Value::integer(8000), Value::integer(1) },
                "that's 480001 samples, and 480000 is the most at once" },
            { "push", { Value::integer(1), halves(3'840'001) },
                "that's 3840001 samples, and 3840000 is the most at once" },
        };
        // All rows run on the one loaded script, so an id used up by any refusal would show in the
        // numbers checked after the loop.
        for (Row const& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(outcome(row.function, row.args), "Panicked: " + row.text);
        }
        // Has to come before the calls below that succeed, since those do send.
        EXPECT_TRUE(sent().empty()) << "a refused call sends nothing";
        // Wrong kinds are the interpreter's: an integer hz isn't a float.
        auto integer_hz = script.call("tone", { Value::integer(440), Value::integer(100) });
        // An assertion that stops the test, because the next line reads the error.
        ASSERT_FALSE(integer_hz);
        EXPECT_EQ(integer_hz.error().kind(), rune::VmErrorKind::TypeMismatch);
        EXPECT_EQ(outcome("play", { text("ding") }), "1") << "the first sound, after every refusal";
        // 60000 ms is the longest note and is accepted, where 60001 was refused above. Id 2
        // follows directly on the 1 of the line before.
        EXPECT_EQ(outcome("tone", { Value::real(440.0), Value::integer(60'000) }), "2");
    }

    // The ids run on through the whole test, so a sound added in the middle shifts every later
    // number. Push, stop and stop_all take none: stream gets 8 and the next sound started gets 9.
    TEST_F(SoundTest, WhatEachFunctionSends)
    {
        using rune::Value;
        using sound::call::Play;
        EXPECT_EQ(outcome("play", { text("ding") }), "1");
        EXPECT_EQ(only_call(), (sound::SoundCall { Play { sound::Named { "ding" }, 1, 1.0f, false } }));
        // An integer volume is taken as 1.0, and `wave`, which is no option of play_with, is
        // passed over without an error.
        EXPECT_EQ(outcome("play_with", { text("ding"), object("#{ volume: 1, looped: true, wave: 2 }") }), "2");
        EXPECT_EQ(only_call(), (sound::SoundCall { Play { sound::Named { "ding" }, 2, 1.0f, true } }));
        // Exactly the most bytes allowed, one fewer than the refused row in the test above.
        EXPECT_EQ(outcome("bytes", { zeros(16'777'216) }), "3");
        std::optional<sound::SoundCall> const bytes = only_call();
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::get<sound::Encoded>(std::get<Play>(bytes->kind).source).bytes.size(), 16'777'216u);
        // A tone has the same start and end pitch and goes out at volume 0.5, while the synth with
        // no options below goes out at 1.0.
        EXPECT_EQ(outcome("tone", { Value::real(440.0), Value::integer(300) }), "4");
        EXPECT_EQ(
            only_call(), (sound::SoundCall { Play { sound::Note { 440.0f, 440.0f, 300, 5, 20, 0 }, 4, 0.5f, false } }));
        EXPECT_EQ(outcome("synth", { object("#{}") }), "5");
        EXPECT_EQ(
            only_call(), (sound::SoundCall { Play { sound::Note { 440.0f, 440.0f, 200, 5, 50, 0 }, 5, 1.0f, false } }));
        // A fractional length is cut, not rounded: 250.9 becomes 250. With no `hz` the start stays
        // 440, `noise` is sent as 4, its place counted from 0 in the list the refusal message
        // gives, and `looped` has no effect on a synth.
        EXPECT_EQ(outcome("synth", { object("#{ wave: \"noise\", ms: 250.9, to_hz: 880, looped: true }") }), "6");
        EXPECT_EQ(
            only_call(), (sound::SoundCall { Play { sound::Note { 440.0f, 880.0f, 250, 5, 50, 4 }, 6, 1.0f, false } }));
        // Samples outside -1 to 1 are clamped, not refused: 2.0 becomes 1.0 and -3 becomes -1.0,
        // while 0.25 passes unchanged.
        EXPECT_EQ(outcome("samples", { object("[2.0, -3, 0.25]"), Value::integer(44100), Value::integer(2) }), "7");
        EXPECT_EQ(only_call(),
            (sound::SoundCall { Play { sound::Samples { { 1.0f, -1.0f, 0.25f }, 44100, 2 }, 7, 1.0f, false } }));
        EXPECT_EQ(outcome("stream", { Value::integer(8000), Value::integer(1) }), "8");
        EXPECT_EQ(only_call(), (sound::SoundCall { Play { sound::Stream { 8000, 1 }, 8, 1.0f, false } }));
        // A negative id is sent as 0, which no sound here has since ids start at 1. The call still
        // sends its message and returns `()`.
        EXPECT_EQ(outcome("push", { Value::integer(-3), object("[0.5]") }), "()");
        EXPECT_EQ(only_call(), (sound::SoundCall { sound::call::Push { { 0.5f }, 0 } }));
        EXPECT_EQ(outcome("stop", { Value::integer(8) }), "()");
        EXPECT_EQ(only_call(), (sound::SoundCall { sound::call::Stop { 8 } }));
        EXPECT_EQ(outcome("stop_all", {}), "()");
        EXPECT_EQ(only_call(), (sound::SoundCall { sound::call::StopAll {} }));
        // An empty list is accepted and still starts a sound with an id of its own.
        EXPECT_EQ(outcome("samples", { object("[]"), Value::integer(44100), Value::integer(1) }), "9");
        EXPECT_TRUE(only_call());
    }

    TEST_F(SoundTest, WavBytesAreReadBackByPython)
    {
        // Four samples in 2 channels are 2 frames, and at 2 bytes a sample they make 8 bytes after
        // the 44 of the header.
        std::vector<std::uint8_t> const bytes
            = sound::wav_bytes(std::vector<float> { 1.0f, -1.0f, 0.5f, 0.0f }, 8000, 2);
        std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 44);
        // WAV numbers are stored lowest byte first. Each byte is widened to 32 unsigned bits
        // before its shift, so the top one can't land in a sign bit.
        auto const u32 = [&](std::size_t at) {
            return std::uint32_t { bytes[at] } | std::uint32_t { bytes[at + 1] } << 8
                | std::uint32_t { bytes[at + 2] } << 16 | std::uint32_t { bytes[at + 3] } << 24;
        };
        // The cast brings the sign back: bytes 01 80 join to 32769, which becomes -32767.
        auto const i16 = [&](std::size_t at) { return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8); };
        ASSERT_EQ(bytes.size(), 44u + 8u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        // The size in the RIFF header leaves out the 8 bytes of the tag and the size itself: 52 -
        // 8 = 44.
        EXPECT_EQ(u32(4), 8u + 36u);
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(u32(16), 16u);
        EXPECT_EQ(u32(24), 8000u);
        // Bytes a second: rate times channels times 2 bytes a sample, here 32000.
        EXPECT_EQ(u32(28), 8000u * 2 * 2);
        EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
        EXPECT_EQ(u32(40), 8u);
        // Samples are scaled by 32767 and cut toward zero, so 0.5 gives 16383.5 and then 16383,
        // and -1.0 gives -32767 rather than -32768.
        EXPECT_EQ((std::vector<std::int16_t> { i16(44), i16(46), i16(48), i16(50) }),
            (std::vector<std::int16_t> { 32767, -32767, 16383, 0 }));

        // The script's own function, and python3's reader of the result.
        auto made = script.call("wav", { halves(300), rune::Value::integer(22050), rune::Value::integer(1) });
        ASSERT_TRUE(made) << made.error().describe();
        auto view = made->bytes_view();
        ASSERT_TRUE(view);
        wendle_test::TempDir dir;
        std::filesystem::path const file = dir / "a.wav";
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before python3 opens it.
        std::ofstream(file, std::ios::binary).write((**view).data(), static_cast<std::streamsize>((**view).size()));
        // The program stands in double quotes for the shell and so uses none itself; the path
        // follows as `sys.argv[1]`. A failed assert makes python3 exit with a code other than 0.
        std::string const command = "python3 -c \"import wave, sys; w = wave.open(sys.argv[1]); "
                                    "assert (w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes()) == "
                                    "(1, 22050, 2, 300), w.getparams()\" '"
            + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    // The file made straight from a script list is the one made from its
    // samples, past the first few thousand samples too, and a list it
    // can't take fails as the samples would.
    TEST_F(SoundTest, AWavFromAListIsTheWavOfItsSamples)
    {
        using rune::Value;
        // Mixes the three number kinds a list may hold: integers 1 and -1, unsigned 0, and reals
        // that swing to about 1.5 either way, so clamping is compared too. Item 0 is -1, item 1 is
        // 0 and item 2 is about 0.03.
        std::vector<Value> items;
        for (int i = 0; i < 10'000; ++i) {
            if (i % 3 == 0)
                items.push_back(Value::integer(i % 2 ? 1 : -1));
            else if (i % 3 == 1)
                items.push_back(Value::unsigned_integer(0));
            else
                items.push_back(Value::real(std::sin(i * 0.01) * 1.5));
        }
        Value const list = *Value::vec(items);
        // The most allowed is the list's own length, so a list exactly at the limit has to pass.
        auto const samples = sound::samples_of(list, items.size());
        ASSERT_TRUE(samples) << samples.error();
        auto const made = sound::wav_of(list, items.size(), 48'000, 2);
        ASSERT_TRUE(made) << made.error();
        EXPECT_EQ(*made, sound::wav_bytes(*samples, 48'000, 2));

        struct Case {
            char const* name;
            Value list;
            std::size_t most;
        };
        // A copy, so that `list` stays good for the case that fails on its length alone.
        std::vector<Value> late = items;
        late[9'000] = text("loud");
        // Each case fails for one reason: a wrong item, 10000 samples where 9999 is the most, or a
        // value that is no list at all.
        Case const cases[] = {
            { "a text far into the list", *Value::vec(late), items.size() },
            { "one sample past the most", list, items.size() - 1 },
            { "no list", text("samples"), items.size() },
        };
        for (Case const& c : cases) {
            auto const from_samples = sound::samples_of(c.list, c.most);
            auto const wav = sound::wav_of(c.list, c.most, 48'000, 2);
            // Both have to have failed before their errors can be read and compared below.
            ASSERT_FALSE(wav) << c.name;
            ASSERT_FALSE(from_samples) << c.name;
            EXPECT_EQ(wav.error(), from_samples.error()) << c.name;
        }
        // The loop only shows that the two errors agree; this holds the text itself. Samples are
        // counted from 1 in messages, so index 9000 is sample 9001.
        EXPECT_EQ(sound::wav_of(*Value::vec(late), items.size(), 48'000, 2).error(), "sample 9001 isn't a number");
    }

} // namespace sound_tests
} // namespace wendle_script::host
