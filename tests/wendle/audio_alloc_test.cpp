// The audio device's callback runs on a thread that must never wait on the
// heap: filling buffers from a mix of notes, samples and a fed stream makes
// no allocation. This program's operator new is the counting allocator's,
// which sees every request.
#include <gtest/gtest.h>

#include <vector>

#include "wendle_app/sound/mixer.hpp"
#include "wendle_app/sound/slot.hpp"
#include "wendle_app/sound/voice.hpp"
#include "wendle_perf/heap.hpp"

namespace audio_alloc_tests {

using namespace wendle_app::sound;

TEST(AudioHeap, TheCallbackAllocatesNothing)
{
    Mixer mixer = make_mixer(2, 48000);
    auto master = std::make_shared<Cell>(0.5f);
    auto heard = std::make_shared<HeardList>();
    auto voice = [&](std::unique_ptr<Source> source) {
        return std::make_unique<Voice>(
            EndReport { "acme", nullptr, 1, heard }, std::move(source), master, std::make_shared<Flag>(false), 1.0f);
    };
    mixer.input->add(voice(std::make_unique<Note>(wendle_script::sound::Note { .hz = 440.0f, .ms = 2000 })));
    mixer.input->add(voice(std::make_unique<Note>(wendle_script::sound::Note { .hz = 220.0f, .ms = 2000, .wave = 4 })));
    mixer.input->add(voice(std::make_unique<SamplesSource>(std::vector<float>(96000, 0.1f), 22050, 1)));
    auto feed = std::make_shared<Feed>(44100, 2);
    feed->queue.assign(88200, 0.2f);
    // A shortage told already: the event it would append is the one
    // allocation the audio thread may make.
    feed->asked = true;
    mixer.input->add(voice(std::make_unique<Fed>(feed, "acme", 2, heard, nullptr)));
    Slot slot;
    slot.output = std::move(mixer.output);
    std::vector<float> buffer(2 * 512);
    fill(slot, buffer);
    std::uint64_t const before = wendle_perf::ALLOCATED.count;
    for (int i = 0; i < 100; ++i)
        fill(slot, buffer);
    EXPECT_EQ(wendle_perf::ALLOCATED.count - before, 0u);
    EXPECT_EQ(slot.output->playing(), 4u);
}

} // namespace audio_alloc_tests
