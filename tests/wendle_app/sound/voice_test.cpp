// Script sounds: synthesized notes, the voice every sound plays through,
// fed streams, and the record's own errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "fake_device.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/sound/sounds.hpp"
#include "wendle_app/sound/voice.hpp"

namespace voice_tests {

using namespace wendle_app::sound;
using wendle_app_test::sound::FakeDevice;
using wendle_test::eventually;
namespace script = wendle_script::sound;

// Pulls samples one at a time until the source gives none. The cap keeps a source that never ends
// from filling memory; the loop stops there without asking again, so a result of exactly that size
// doesn't prove that the source ended.
std::vector<float> all_of(Source& source, std::size_t most = 100'000'000)
{
    std::vector<float> out;
    while (out.size() < most) {
        std::optional<float> const s = source.next();
        if (!s)
            break;
        out.push_back(*s);
    }
    return out;
}

// Runs the program through the shell inside single quotes, so the program itself may not hold one;
// the callers use double quotes for Python's strings. Errors go to /dev/null and the exit status
// isn't looked at, so a missing interpreter shows only as an empty result, which the callers check
// before they parse it.
std::string python(std::string const& program)
{
    std::string out;
    FILE* pipe = popen(("/usr/bin/python3 -c '" + program + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

TEST(Notes, LengthsEnvelopesAndGlides)
{
    Note half_second(script::Note { .ms = 500 });
    EXPECT_EQ(all_of(half_second).size(), 24000u);
    Note none(script::Note { .ms = 0 });
    EXPECT_FALSE(none.next()) << "a note of 0 ms ends at once";
    // At 48 samples a ms this many ms can't be counted in 32 bits. Only the length is asked for,
    // since draining the note would take billions of pulls.
    Note longest(script::Note { .ms = 0xFFFFFFFFu });
    EXPECT_EQ(longest.length(), 0xFFFFFFFFu) << "a length past 32 bits stops at the largest, not wrapping";

    // A square wave that never leaves its first half plays the envelope.
    Note swell(script::Note { .hz = 0.0f, .to_hz = 0.0f, .ms = 100, .attack = 1000, .release = 1000, .wave = 1 });
    std::vector<float> const env = all_of(swell);
    ASSERT_EQ(env.size(), 4800u);
    EXPECT_EQ(env.front(), 0.0f);
    // The step from sample 2399 to 2400, where the rise turns, is in neither loop; the peak has
    // its own check below, with room for rounding.
    for (std::size_t i = 1; i < 2400; ++i)
        ASSERT_GT(env[i], env[i - 1]) << "rises over the first half, at " << i;
    for (std::size_t i = 2401; i < env.size(); ++i)
        ASSERT_LT(env[i], env[i - 1]) << "falls over the second half, at " << i;
    EXPECT_NEAR(env[2400], 1.0f, 1e-3f);

    // A saw's step between two samples is twice the frequency over the rate.
    Note glide(script::Note { .hz = 220.0f, .to_hz = 440.0f, .ms = 1000, .wave = 2 });
    std::vector<float> const saw = all_of(glide);
    // A saw falls back once a cycle, and a difference taken over that fall is negative. At 440 Hz
    // a cycle is about 109 samples, so two neighbouring differences can't both hold a fall, and
    // one of them is the plain slope.
    float const step = saw[saw.size() - 1] - saw[saw.size() - 2];
    float const before = saw[saw.size() - 2] - saw[saw.size() - 3];
    float const last_step = step > 0.0f ? step : before;
    // Turns the slope back into a pitch: 440 Hz climbs 2 × 440 / 48000 = 0.01833 a sample, and
    // 0.01833 / 2 × 48000 gives 440.
    EXPECT_NEAR(last_step / 2.0f * 48000.0f, 440.0f, 1.0f);
}

TEST(Notes, NoiseStartsFromTheSameSeedAsPythonsXorshift)
{
    // One xorshift step. Python's integers don't wrap, so both left shifts are masked to 32 bits,
    // while a right shift can't grow. The last line spreads the result over -1 to 1.
    std::string const reference = python("x=0x9E3779B9\n"
                                         "x^=(x<<13)&0xFFFFFFFF\nx^=x>>17\nx^=(x<<5)&0xFFFFFFFF\n"
                                         "print(repr(2*(x/2**32)-1))");
    ASSERT_FALSE(reference.empty()) << "python3 is missing";
    for (int i = 0; i < 2; ++i) {
        Note noise(script::Note { .ms = 10, .wave = 4 });
        EXPECT_NEAR(*noise.next(), std::stod(reference), 1e-6) << "note " << i;
    }
}

TEST(Notes, ASineMeasuresItsPitchInPython)
{
    Note sine(script::Note { .hz = 440.0f, .to_hz = 440.0f, .ms = 1000, .wave = 0 });
    std::vector<float> const samples = all_of(sine);
    wendle_test::TempDir const dir;
    std::string const raw = (dir.path() / "sine.f32").string();
    // The stream is a temporary that closes at the end of the statement, so the samples have left
    // its buffer before Python opens the file.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<char const*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
    // Counts where the wave goes from below zero to zero or above, once a cycle, which over one
    // second is the pitch. The first sample has none before it, so a wave beginning at zero counts
    // 439, and the tolerance of one allows that. The path stands in a double-quoted Python string,
    // so it may hold no quotes or backslashes.
    std::string const counted = python("import array\na=array.array(\"f\")\n"
                                       "a.frombytes(open(\""
        + raw
        + "\",\"rb\").read())\n"
          "print(sum(1 for i in range(1,len(a)) if a[i-1]<0<=a[i]))");
    ASSERT_FALSE(counted.empty()) << "python3 is missing";
    EXPECT_NEAR(std::stod(counted), 440.0, 1.0);
}

// Builds a voice for sound 9 of "acme", the pair the tests look for in Ended. The list may be
// null, as in the volume test, where nobody listens for the end.
Voice voice_over(std::unique_ptr<Source> source, std::shared_ptr<HeardList> heard, std::shared_ptr<Flag> stop,
    float volume = 1.0f, float master = 1.0f)
{
    return Voice(EndReport { "acme", nullptr, 9, std::move(heard) }, std::move(source), std::make_shared<Cell>(master),
        std::move(stop), volume);
}

TEST(Voices, AStopFadesOverSixMillisecondsAndTheEndIsHeardOnce)
{
    auto heard = std::make_shared<HeardList>();
    auto stop = std::make_shared<Flag>(false);
    Voice voice = voice_over(
        std::make_unique<Note>(script::Note { .hz = 0.0f, .to_hz = 0.0f, .ms = 1000, .wave = 1 }), heard, stop);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(voice.next(), 1.0f);
    stop->store(true);
    std::vector<float> const fade = all_of(voice);
    // 6 ms at 48 samples a ms is 288, far fewer than the 47 900 the note had left. The gain runs
    // from 288/288 down to 1/288, so the last sample is small but not zero.
    ASSERT_EQ(fade.size(), 288u);
    EXPECT_EQ(fade.front(), 1.0f);
    EXPECT_NEAR(fade.back(), 1.0f / 288.0f, 1e-6f);
    EXPECT_FALSE(voice.next()) << "stopping again does nothing";
    ASSERT_EQ(heard->events.size(), 1u);
    EXPECT_EQ(heard->events[0], Heard(Ended { "acme", 9 }));
}

TEST(Voices, FramesEndWholeAndVolumesMultiply)
{
    auto heard = std::make_shared<HeardList>();
    Voice cut = voice_over(std::make_unique<SamplesSource>(std::vector<float> { 0.5f, 0.5f, 0.5f }, 48000, 2), heard,
        std::make_shared<Flag>(false));
    EXPECT_EQ(all_of(cut), (std::vector<float> { 0.5f, 0.5f, 0.5f, 0.0f })) << "the last frame finished with silence";
    EXPECT_EQ(heard->events.size(), 1u);

    Voice quiet = voice_over(std::make_unique<SamplesSource>(std::vector<float> { 1.0f, -1.0f }, 48000, 1), nullptr,
        std::make_shared<Flag>(false), 0.5f, 0.5f);
    EXPECT_EQ(all_of(quiet), (std::vector<float> { 0.25f, -0.25f }));

    {
        Voice dropped = voice_over(std::make_unique<Note>(script::Note { .ms = 100 }), heard, std::make_shared<Flag>());
        (void)dropped.next();
    }
    // One event is from the cut voice, which is still alive but has reported already; the other
    // came when the inner scope destroyed the dropped one. The quiet voice had no list.
    EXPECT_EQ(heard->events.size(), 2u) << "a voice dropped before its end reports it";
}

TEST(Streams, NeverFedPlaysTenSecondsOfSilenceAskingOnce)
{
    auto heard = std::make_shared<HeardList>();
    auto feed = std::make_shared<Feed>(8000, 2);
    Fed fed(feed, "acme", 4, heard, nullptr);
    // This drain returns only because a starved stream gives up in the end. The ten seconds are
    // counted in frames, so two channels make 160 000 samples.
    std::vector<float> const silence = all_of(fed);
    EXPECT_EQ(silence.size(), 10u * 8000 * 2);
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float s) { return s == 0.0f; }));
    ASSERT_EQ(heard->events.size(), 1u);
    EXPECT_EQ(heard->events[0], Heard(Wants { "acme", 4, 0 }));
}

TEST(Streams, FedSamplesPlayInOrderAndAShortageIsToldOnceUntilAnswered)
{
    auto heard = std::make_shared<HeardList>();
    auto feed = std::make_shared<Feed>(8000, 1);
    feed->queue.assign(3000, 0.5f);
    Fed fed(feed, "acme", 4, heard, nullptr);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(fed.next(), 0.5f) << i;
    // 3000 samples at 8 kHz: 375 ms, then 247 ms left after the second take.
    ASSERT_EQ(heard->events.size(), 1u);
    // The last value is the time still queued: 247 ms × 8 is 1976 of the 3000 samples. The request
    // comes well before the queue runs dry, and the later takes, with ever less queued, add no
    // second one.
    EXPECT_EQ(heard->events[0], Heard(Wants { "acme", 4, 247 }));
    EXPECT_EQ(fed.next(), 0.0f) << "starving plays silence";
    EXPECT_EQ(heard->events.size(), 1u) << "no second Wants until a push answers";
}

script::Note long_note()
{
    return script::Note { .ms = 60'000 };
}

TEST(Sounds, PushStopAndTheNinthSoundOfAPlugin)
{
    auto device = std::make_shared<FakeDevice>();
    // With the device not pulling, the queue and the list stand still while the test looks at
    // them: pushed samples aren't played away, and stopped sounds stay listed with their flag set.
    device->pulls = false;
    Sounds sounds(std::make_shared<gui::RepaintSignal>(), device);
    ASSERT_TRUE(sounds.play("acme", 1, script::Stream { .rate = 8000, .channels = 1 }, 1.0f, false));
    ASSERT_TRUE(sounds.play("acme", 2, long_note(), 1.0f, false));

    auto pushed = sounds.push("acme", 1, std::vector<float>(11 * 8000, 0.1f));
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().message(), "stream 1 has 10 s waiting already");
    // Nothing of the refused 11 s may have been kept, or these 10 s wouldn't fit.
    EXPECT_TRUE(sounds.push("acme", 1, std::vector<float>(10 * 8000, 0.1f))) << "exactly 10 s fits an empty queue";
    Feed& feed = *sounds.playing()[0].feed;
    feed.queue.clear();
    feed.asked = true;
    ASSERT_TRUE(sounds.push("acme", 1, std::vector<float>(800, 0.1f)));
    EXPECT_TRUE(feed.asked.load()) << "100 ms queued still wants more";
    ASSERT_TRUE(sounds.push("acme", 1, std::vector<float>(1600, 0.1f)));
    EXPECT_FALSE(feed.asked.load()) << "300 ms queued answers the shortage";

    // A note, an id never played and a stream's id under another plugin's name are refused alike:
    // an id counts only together with its plugin.
    for (auto [plugin, id] : { std::pair<char const*, std::uint64_t> { "acme", 2 }, { "acme", 77 }, { "other", 1 } }) {
        auto wrong = sounds.push(plugin, id, { 0.1f });
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.error().message(), "sound " + std::to_string(id) + " isn't a stream that's playing");
    }

    ASSERT_TRUE(sounds.play("other", 1, long_note(), 1.0f, false));
    for (std::uint64_t id = 3; id <= 8; ++id)
        ASSERT_TRUE(sounds.play("acme", id, long_note(), 1.0f, false));
    for (Playing const& p : sounds.playing())
        EXPECT_FALSE(p.stop->load()) << "eight of one plugin play together";
    ASSERT_TRUE(sounds.play("acme", 9, long_note(), 1.0f, false));
    EXPECT_TRUE(sounds.playing()[0].stop->load()) << "the ninth stops the oldest";
    for (std::size_t i = 1; i < sounds.playing().size(); ++i)
        EXPECT_FALSE(sounds.playing()[i].stop->load()) << sounds.playing()[i].plugin << sounds.playing()[i].id;

    sounds.stop("acme", 4);
    sounds.stop_all("other");
    // Id 1 stands for two sounds here: the stream of "acme" that the ninth sound pushed out, and
    // the note of "other" that stop_all ended.
    for (Playing const& p : sounds.playing())
        EXPECT_EQ(p.stop->load(), p.id == 1 || p.id == 4) << p.plugin << p.id;

    sounds.stop_all("acme");
    // Stopping only sets the flags. Samples have to be pulled again before the fades can run out
    // and the device can close.
    device->pulls = true;
    EXPECT_TRUE(eventually([&] { return !device->open_now(); }));
}

TEST(Sounds, StoppedSoundsLeaveAtTheNextHeard)
{
    auto device = std::make_shared<FakeDevice>();
    auto repaint = std::make_shared<gui::RepaintSignal>();
    Sounds sounds(repaint, device);
    ASSERT_TRUE(sounds.play("acme", 1, long_note(), 1.0f, false));
    // This one ends by itself while the other is stopped, so the two ends may come in either order
    // and from different calls; hence the gathering and the search below.
    ASSERT_TRUE(sounds.play("acme", 2, script::Note { .ms = 0 }, 1.0f, false));
    sounds.stop("acme", 1);
    std::vector<Heard> heard;
    ASSERT_TRUE(eventually([&] {
        for (Heard& h : sounds.heard())
            heard.push_back(std::move(h));
        return heard.size() == 2;
    }));
    EXPECT_NE(std::find(heard.begin(), heard.end(), Heard(Ended { "acme", 1 })), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), Heard(Ended { "acme", 2 })), heard.end());
    EXPECT_TRUE(sounds.playing().empty());
    EXPECT_TRUE(repaint->pending()) << "an end asks for a frame";
    sounds.stop("acme", 1);
}

TEST(Sounds, SoundsThatCantBeMade)
{
    auto device = std::make_shared<FakeDevice>();
    Sounds sounds(std::make_shared<gui::RepaintSignal>(), device);
    auto named = sounds.play("acme", 1, script::Named { "boom" }, 1.0f, false);
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().message(), "“boom” wasn't read");
    auto garbage = sounds.play(
        "acme", 1, script::Encoded { { 'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd' } }, 1.0f, false);
    ASSERT_FALSE(garbage);
    EXPECT_TRUE(garbage.error().message().starts_with("couldn't read it as a sound: ")) << garbage.error().message();
    EXPECT_GT(garbage.error().message().size(), std::string("couldn't read it as a sound: ").size());
    EXPECT_TRUE(sounds.playing().empty());
    EXPECT_FALSE(sounds.has_engine()) << "a sound that can't be made asks for no engine";
}

} // namespace voice_tests
