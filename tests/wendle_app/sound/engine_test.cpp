// The output engine over a recording device with real threads: the device is
// open only while something plays, failures reach the next request once,
// and a source added as the mix runs dry is never stranded.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <numbers>

#include "fake_device.hpp"
#include "support/eventually.hpp"
#include "wendle_app/log.hpp"
#include "wendle_app/sound/engine.hpp"
#include "wendle_app/sound/slot.hpp"
#include "wendle_app/sound/sounds.hpp"
#include "wendle_app/sound/system.hpp"

namespace engine_tests {

using namespace wendle_app::sound;
using wendle_app_test::sound::FakeDevice;
using wendle_test::eventually;
namespace script = wendle_script::sound;

// Both frequencies are equal, so the sounds in these tests differ in length alone.
script::Note note_of(std::uint32_t ms)
{
    return script::Note { .hz = 440.0f, .to_hz = 440.0f, .ms = ms };
}

// Heard is a variant of several events; the ones that aren't Ended are passed over.
std::size_t ended_in(std::vector<Heard> const& events)
{
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [](Heard const& e) { return std::holds_alternative<Ended>(e); }));
}

// Waits until `count` sounds were heard ending, gathering what was heard.
bool hear_ends(Sounds& sounds, std::size_t count)
{
    // Kept outside the lambda because the ends may come in over several polls: one end in the
    // first and one in a later poll make 2. Other events taken along the way are dropped, so a
    // test can't look for them afterwards.
    std::size_t seen = 0;
    return eventually([&] {
        seen += ended_in(sounds.heard());
        return seen >= count;
    });
}

TEST(Engine, TheDeviceIsOpenOnlyWhileSomethingPlays)
{
    auto device = std::make_shared<FakeDevice>();
    Sounds sounds(std::make_shared<gui::RepaintSignal>(), device);
    EXPECT_FALSE(sounds.has_engine()) << "an idle record has no engine";
    EXPECT_EQ(device->opened(), 0);

    // The longer note has to be sounding still when the 50 ms one is added, or the second would
    // open a stream of its own and the count of 1 below would fail.
    ASSERT_TRUE(sounds.play("acme", 1, note_of(300), 1.0f, false));
    ASSERT_TRUE(eventually([&] { return device->opened() == 1; }));
    ASSERT_TRUE(sounds.play("acme", 2, note_of(50), 1.0f, false));
    ASSERT_TRUE(hear_ends(sounds, 2));
    EXPECT_EQ(device->opened(), 1) << "a sound added while another plays opens nothing";
    ASSERT_TRUE(eventually([&] { return !device->open_now(); })) << "the device closes once the mix is dry";
    EXPECT_TRUE(sounds.playing().empty());

    // opened() counts over the device's whole life, so a reopened device shows as 2, and closed()
    // must catch up with it.
    ASSERT_TRUE(sounds.play("acme", 3, note_of(20), 1.0f, false));
    ASSERT_TRUE(eventually([&] { return device->opened() == 2; })) << "the next sound opens it again";
    ASSERT_TRUE(hear_ends(sounds, 1));
    EXPECT_TRUE(eventually([&] { return device->closed() == 2; }));
}

TEST(Engine, AnIdleRecordNeverStartsTheSystemsAudio)
{
    // SDL_WasInit speaks for the whole process, so an earlier test that left audio running would
    // spoil the result; this checks the starting point first.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // No device is passed here, unlike in the other tests, so what is checked is that building a
    // Sounds leaves SDL's audio alone.
    Sounds const sounds(std::make_shared<gui::RepaintSignal>());
    EXPECT_FALSE(sounds.has_engine());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// SDL's audio runs only while a stream is open: kept set up after the first
// sound, its backend goes on working with nothing to play.
TEST(Engine, TheSystemsAudioStopsWithTheLastStream)
{
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    std::shared_ptr<system::Device> const device = system::sdl_device();
    ASSERT_TRUE(device->present()) << "the dummy driver has a device";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "asking holds nothing";
    system::Result<system::Shape> const shape = device->configuration();
    ASSERT_TRUE(shape);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // The stream needs a callback to fill its buffers, but the test looks at SDL's state and not
    // at the sound.
    auto silence = [](std::span<float> buffer) { std::ranges::fill(buffer, 0.0f); };
    auto stream = device->open(*shape, silence, [](std::string const&) {});
    ASSERT_TRUE(stream) << stream.error().message();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "an open stream holds it";
    // The arrow reaches the unique_ptr inside the result, so this destroys the stream itself; the
    // result then holds an empty pointer.
    stream->reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "and lets it go as it closes";
    EXPECT_EQ(system::sdl_streams_open(), 0);
}

// An absent device and a failed configuration are refused by play() itself. A failed open or start
// happens on the output thread, after play() has succeeded, so its text is kept for the request
// that follows and is gone for the one after that.
TEST(Engine, FailuresReachTheNextRequestOnce)
{
    std::vector<std::string> warned;
    std::mutex warned_mutex;
    // The handler may run on the output thread while the test reads the list, hence the mutex. The
    // list, the mutex and the capture are declared before `sounds` and so outlive it.
    wendle_app::log::Capture const capture([&](wendle_app::log::Line const& line) {
        std::lock_guard const lock(warned_mutex);
        warned.push_back(line.message);
    });
    auto device = std::make_shared<FakeDevice>();
    Sounds sounds(std::make_shared<gui::RepaintSignal>(), device);

    device->has_device = false;
    auto refused = sounds.play("acme", 1, note_of(10), 1.0f, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "there's no sound device on this computer");
    EXPECT_FALSE(sounds.has_engine());
    EXPECT_TRUE(sounds.playing().empty()) << "a refused sound makes no entry";
    device->has_device = true;

    device->configuration_error = "the card is asleep";
    refused = sounds.play("acme", 1, note_of(10), 1.0f, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "couldn't ask the sound device how it plays: the card is asleep");
    device->configuration_error.reset();

    struct Case {
        // Points to a member, so one loop body can set either fault: with &FakeDevice::open_error,
        // the assignment below writes device->open_error.
        std::optional<std::string> FakeDevice::*fault;
        std::string text;
    };
    for (Case const& c : { Case { &FakeDevice::open_error, "couldn't open the sound device: busy" },
             Case { &FakeDevice::start_error, "the sound device won't play: busy" } }) {
        SCOPED_TRACE(c.text);
        (*device).*c.fault = "busy";
        ASSERT_TRUE(sounds.play("acme", 7, note_of(10), 1.0f, false)) << "the device fails on the output thread";
        // Reading the trouble must not use it up, for the next play() still has to be refused with
        // the same text.
        ASSERT_TRUE(eventually([&] { return sounds.trouble() == c.text; })) << sounds.trouble().value_or("none");
        {
            // The warning is looked up without waiting, so it must have been logged by the time
            // trouble() shows the text. The block gives the lock back before the next play(),
            // during which a line may be logged.
            std::lock_guard const lock(warned_mutex);
            EXPECT_NE(std::find(warned.begin(), warned.end(), "plugin sound: " + c.text), warned.end());
        }
        (*device).*c.fault = std::nullopt;
        // The fault has been taken away by now, so this refusal can only come from the remembered
        // failure.
        refused = sounds.play("acme", 8, note_of(10), 1.0f, false);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), c.text);
        EXPECT_FALSE(sounds.has_engine()) << "the failed engine is thrown away";
        ASSERT_TRUE(hear_ends(sounds, 1)) << "the lost sound reports its end, at the latest with the engine";
        // FakeDevice doesn't count a refused open, but does count a stream that opened and then
        // failed to start. The two cases therefore begin from different counts, and one more than
        // before is what both must reach.
        int const before = device->opened();
        ASSERT_TRUE(sounds.play("acme", 9, note_of(10), 1.0f, false)) << "the request after builds a new engine";
        ASSERT_TRUE(eventually([&] { return device->opened() == before + 1; }));
        ASSERT_TRUE(hear_ends(sounds, 1));
        // The next fault must meet a closed device, not this running one.
        ASSERT_TRUE(eventually([&] { return !device->open_now(); }));
    }
}

// A source of a few samples that counts how many of its kind played out.
class Counted final : public Source {
public:
    explicit Counted(std::atomic<int>& ended)
        : m_ended(ended)
    {
    }
    // After its 64 samples it yields nothing however often it is asked, and m_told keeps a second
    // such call from counting the source twice.
    std::optional<float> next() override
    {
        if (m_left == 0) {
            if (!m_told)
                ++m_ended;
            m_told = true;
            return std::nullopt;
        }
        --m_left;
        return 0.1f;
    }
    std::uint16_t channels() const override { return 2; }
    std::uint32_t rate() const override { return 48000; }

private:
    // Belongs to the test and is raised on whichever thread pulls the mix while the test's own
    // thread reads it, so it is atomic.
    std::atomic<int>& m_ended;
    // 32 stereo frames, less than one of the fake device's 256-frame buffers, so a source runs dry
    // within the buffer that starts it.
    int m_left = 64;
    bool m_told = false;
};

// A chain of rounds: as the mix runs dry the hook adds the next source. If one were stranded,
// nothing would run dry again, the chain would stop and the wait for ROUNDS + 1 ends would time
// out.
TEST(Engine, ASourceAddedAsTheMixRunsDryIsNeverStranded)
{
    auto device = std::make_shared<FakeDevice>();
    Sounds sounds(std::make_shared<gui::RepaintSignal>(), device);
    auto made = sounds.engine();
    ASSERT_TRUE(made);
    Engine& engine = **made;
    std::atomic<int> ended { 0 };
    std::atomic<int> rounds { 0 };
    constexpr int ROUNDS = 1000;
    // The tick and the hook are set before the first source is added, while nothing plays yet.
    engine.shared().tick = std::chrono::milliseconds(1);
    // Half the rounds add while the thread is about to test the mix, half
    // right after it parked the output side with the stream still open.
    engine.shared().hook = [&](Moment moment) {
        // Even rounds act at Moment::Dry and odd ones at another moment: in round 0 a Dry call
        // goes on, in round 1 it returns and waits for the other kind. From round 1000 on nothing
        // more is added, so the mix can stay dry.
        int const round = rounds.load();
        if (round >= ROUNDS || (moment == Moment::Dry) != (round % 2 == 0))
            return;
        // Counted before the source is added and the engine woken, so a later call already sees
        // the next round.
        rounds = round + 1;
        engine.mixer().add(std::make_unique<Counted>(ended));
        engine.wake();
    };
    // Starts the chain, and is the extra one in ROUNDS + 1.
    engine.mixer().add(std::make_unique<Counted>(ended));
    engine.wake();
    ASSERT_TRUE(eventually([&] { return ended.load() == ROUNDS + 1; }))
        << ended.load() << " of " << ROUNDS + 1 << " played out after " << rounds.load() << " rounds";
    EXPECT_TRUE(eventually([&] { return !device->open_now(); }));
}

// The two sources add up sample by sample: 0.75 + 0.75 = 1.5 is cut to 1, -3 to -1, and NAN
// becomes 0 while 0.5 passes unchanged. The last two samples, past the end of both, are silence.
TEST(Mixing, TheCallbackClampsAndSilencesWhatIsNoSample)
{
    Mixer mixer = make_mixer(1, 48000);
    mixer.input->add(std::make_unique<SamplesSource>(std::vector<float> { 0.75f, -3.0f, NAN, 0.5f }, 48000, 1));
    mixer.input->add(std::make_unique<SamplesSource>(std::vector<float> { 0.75f }, 48000, 1));
    Slot slot;
    slot.output = std::move(mixer.output);
    // 9.0 is no value the callback may write, so a sample it skipped would show.
    std::vector<float> buffer(6, 9.0f);
    fill(slot, buffer);
    EXPECT_EQ(buffer, (std::vector<float> { 1.0f, -1.0f, 0.0f, 0.5f, 0.0f, 0.0f }));
    EXPECT_TRUE(slot.dry.load()) << "the mix ran dry within the buffer";

    Slot empty;
    std::vector<float> silent(4, 9.0f);
    fill(empty, silent);
    EXPECT_EQ(silent, std::vector<float>(4, 0.0f)) << "while the thread tests the mix the callback writes silence";
}

// Crossings upwards through zero, per second of `rate`.
double rising_hz(std::vector<float> const& samples, std::size_t channel, std::size_t channels, std::uint32_t rate)
{
    std::size_t crossings = 0;
    // Samples lie interleaved: in stereo, frame 3 of channel 1 is at index 3 * 2 + 1 = 7. Dividing
    // by frames rather than samples keeps the result independent of the number of channels.
    std::size_t const frames = samples.size() / channels;
    for (std::size_t i = 1; i < frames; ++i)
        if (samples[(i - 1) * channels + channel] < 0.0f && samples[i * channels + channel] >= 0.0f)
            ++crossings;
    return static_cast<double>(crossings) * rate / static_cast<double>(frames);
}

TEST(Mixing, AMonoSourceAtAnotherRateKeepsItsPitchInEveryChannel)
{
    constexpr std::uint32_t RATE = 22050;
    std::vector<float> sine(RATE);
    // The half-sample shift starts the sine above zero, at about 0.14, instead of on it.
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin(2.0 * std::numbers::pi * 1000.0 * (static_cast<double>(i) + 0.5) / RATE);
    Mixer mixer = make_mixer(2, 48000);
    mixer.input->add(std::make_unique<SamplesSource>(sine, RATE, 1));
    std::vector<float> mixed;
    while (std::optional<float> const s = mixer.output->next())
        mixed.push_back(*s);
    // 22050 mono samples become about 48000 frames of two values each; the 8 values of slack are
    // four frames.
    ASSERT_NEAR(static_cast<double>(mixed.size()), 2 * 48000.0, 8.0) << "one second at 48 kHz, stereo";
    // Played without conversion, the tone would come out near 2177 Hz (1000 * 48000 / 22050), far
    // outside the 5 Hz allowed.
    for (std::size_t channel = 0; channel < 2; ++channel)
        EXPECT_NEAR(rising_hz(mixed, channel, 2, 48000), 1000.0, 5.0) << "channel " << channel;
}

TEST(Mixing, SourcesJoinAtAFrameAndTheMixIsDryWithoutAny)
{
    Mixer mixer = make_mixer(2, 48000);
    // Running dry isn't final: the same output yields samples again once a source is added.
    EXPECT_FALSE(mixer.output->next()) << "nothing playing yields nothing";
    mixer.input->add(std::make_unique<SamplesSource>(std::vector<float> { 0.25f, 0.5f }, 48000, 2));
    EXPECT_EQ(mixer.output->next(), 0.25f);
    mixer.input->add(std::make_unique<SamplesSource>(std::vector<float> { 0.125f, 0.125f }, 48000, 2));
    // Here the first source is halfway through its frame. Joining at once would give 0.5 + 0.125 =
    // 0.625 and swap the new source's channels from then on.
    EXPECT_EQ(mixer.output->next(), 0.5f) << "a source added mid-frame waits for the next frame";
    EXPECT_EQ(mixer.output->next(), 0.125f);
    EXPECT_EQ(mixer.output->next(), 0.125f);
    EXPECT_FALSE(mixer.output->next());
}

} // namespace engine_tests
