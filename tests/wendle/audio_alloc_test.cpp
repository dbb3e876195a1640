// The audio device's callback runs on a thread that must never wait on the
// heap: filling buffers from a mix of notes, samples and a fed stream makes
// no allocation. This program's operator new is the counting allocator's,
// which sees every request. Nor may it queue behind the UI thread more than
// once a buffer: this program, built without AddressSanitizer, also counts
// the mutex locks each thread takes.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cstdint>
#include <vector>

#include "wendle_app/sound/mixer.hpp"
#include "wendle_app/sound/slot.hpp"
#include "wendle_app/sound/voice.hpp"
#include "wendle_perf/heap.hpp"

namespace audio_alloc_tests {
thread_local std::uint64_t locks_taken = 0;
} // namespace audio_alloc_tests

// std::mutex locks through this name, which the program's own definition
// takes over; the C library's is found behind it.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    using Lock = int (*)(pthread_mutex_t*);
    static Lock const next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    ++audio_alloc_tests::locks_taken;
    return next(mutex);
}

namespace audio_alloc_tests {

using namespace wendle_app::sound;

// A stereo 48 kHz mixer and the voices a plugin's sounds play in.
struct Mixing {
    Mixer mixer = make_mixer(2, 48000);
    std::shared_ptr<Cell> master = std::make_shared<Cell>(0.5f);
    std::shared_ptr<HeardList> heard = std::make_shared<HeardList>();

    std::unique_ptr<Voice> voice(std::unique_ptr<Source> source) const
    {
        return std::make_unique<Voice>(
            EndReport { "acme", nullptr, 1, heard }, std::move(source), master, std::make_shared<Flag>(false), 1.0f);
    }
};

TEST(AudioHeap, TheCallbackAllocatesNothing)
{
    Mixing mixing;
    Mixer& mixer = mixing.mixer;
    auto const& heard = mixing.heard;
    auto voice = [&](std::unique_ptr<Source> source) { return mixing.voice(std::move(source)); };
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

TEST(AudioLocks, TheCallbackLocksOnceABuffer)
{
    Mixing mixing;
    Mixer& mixer = mixing.mixer;
    auto voice = [&](std::unique_ptr<Source> source) { return mixing.voice(std::move(source)); };
    mixer.input->add(voice(std::make_unique<Note>(wendle_script::sound::Note { .hz = 440.0f, .ms = 4000 })));
    mixer.input->add(voice(std::make_unique<SamplesSource>(std::vector<float>(192000, 0.1f), 22050, 1)));
    Slot slot;
    slot.output = std::move(mixer.output);
    std::vector<float> buffer(2 * 512);
    fill(slot, buffer);

    std::uint64_t const before = locks_taken;
    for (int i = 0; i < 100; ++i)
        fill(slot, buffer);
    EXPECT_EQ(locks_taken - before, 100u) << "the slot's lock, once a buffer, and nothing else";

    // A source added meanwhile joins through the pending list: one more
    // lock, once, at the frame it joins.
    mixer.input->add(voice(std::make_unique<Note>(wendle_script::sound::Note { .hz = 220.0f, .ms = 4000 })));
    std::uint64_t const joined = locks_taken;
    for (int i = 0; i < 100; ++i)
        fill(slot, buffer);
    EXPECT_EQ(locks_taken - joined, 101u);
    EXPECT_EQ(slot.output->playing(), 3u);
}

} // namespace audio_alloc_tests
