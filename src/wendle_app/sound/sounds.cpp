/*
 * Turns script sounds and the media player's source into voices for one engine. A script sound
 * becomes a source, then a voice whose stop flag is shared with an entry in the playing list,
 * through which it can later be fed or stopped. Stopping only raises that flag: the entry stays
 * until `heard` takes its ended event, so the list shrinks only when the events are collected. The
 * media player's sounds go to the same mixer but are never listed, so the stop calls and the
 * master volume pass them by.
 */
#include "wendle_app/sound/sounds.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "wendle_app/sound/decoder.hpp"

namespace wendle_app::sound {

using wendle_shared::ErrorKind;
namespace script = wendle_script::sound;

Sounds::Sounds(std::shared_ptr<gui::RepaintSignal> repaint, std::shared_ptr<system::Device> device)
    : m_repaint(std::move(repaint))
    , m_device(device ? std::move(device) : system::sdl_device())
{
}

Sounds::~Sounds() = default;

Result<Engine*> Sounds::engine()
{
    if (m_engine) {
        std::optional<std::string> failure = m_engine->failure();
        if (!failure)
            return m_engine.get();
        // The text was put in a local first, so it outlives the engine.
        m_engine.reset();
        return wendle_shared::fail(ErrorKind::Other, std::move(*failure));
    }
    system::Shape const shape = WENDLE_TRY(system::shape(*m_device));
    // Zeros are raised to 1, the least a source may report: a shape of 0 channels at 0 Hz gives a
    // mixer of 1 channel at 1 Hz.
    m_engine = std::make_unique<Engine>(
        make_mixer(std::max<std::uint16_t>(shape.channels, 1), std::max<std::uint32_t>(shape.rate, 1)), m_device);
    return m_engine.get();
}

// Sets `feed` only for a stream; it stays null for the other kinds, which is how `push` tells them
// apart. `looped` matters to encoded sounds alone.
Result<std::unique_ptr<Source>> Sounds::inner(
    std::string const& plugin, std::uint64_t id, script::SoundSource source, bool looped, std::shared_ptr<Feed>& feed)
{
    // No file is read here, so a sound still given by name can't be played.
    if (auto const* named = std::get_if<script::Named>(&source))
        return wendle_shared::fail(ErrorKind::NotFound, fmt::format("“{}” wasn't read", named->name));
    if (auto* encoded = std::get_if<script::Encoded>(&source)) {
        Result<std::unique_ptr<Decoder>> decoder
            = Decoder::open(std::make_unique<BytesInput>(std::move(encoded->bytes)), std::nullopt,
                looped ? Looping::Again : Looping::Once);
        if (!decoder)
            return wendle_shared::fail(
                ErrorKind::InvalidData, fmt::format("couldn't read it as a sound: {}", decoder.error().message()));
        return std::unique_ptr<Source>(std::move(*decoder));
    }
    if (auto* samples = std::get_if<script::Samples>(&source))
        return std::unique_ptr<Source>(
            std::make_unique<SamplesSource>(std::move(samples->samples), samples->rate, samples->channels));
    if (auto const* note = std::get_if<script::Note>(&source))
        return std::unique_ptr<Source>(std::make_unique<Note>(*note));
    auto const& stream = std::get<script::Stream>(source);
    // One queue with two holders: the source that plays it and, through `feed`, the list entry
    // that `push` fills.
    feed = std::make_shared<Feed>(stream.rate, stream.channels);
    return std::unique_ptr<Source>(std::make_unique<Fed>(feed, plugin, id, m_heard, m_repaint));
}

Result<void> Sounds::play(
    std::string const& plugin, std::uint64_t id, script::SoundSource source, float volume, bool looped)
{
    std::shared_ptr<Feed> feed;
    std::unique_ptr<Source> made = WENDLE_TRY(inner(plugin, id, std::move(source), looped, feed));
    // The source and the engine both come before the list is touched, so a failure of either stops
    // no older sound.
    Engine* engine = WENDLE_TRY(this->engine());
    std::size_t const own = static_cast<std::size_t>(
        std::count_if(m_playing.begin(), m_playing.end(), [&](Playing const& p) { return p.plugin == plugin; }));
    if (own >= MOST_PER_PLUGIN) {
        // Entries are added at the back and erasing keeps their order, so the plugin's first match
        // is its oldest.
        auto const oldest
            = std::find_if(m_playing.begin(), m_playing.end(), [&](Playing const& p) { return p.plugin == plugin; });
        oldest->stop->store(true);
    }
    auto stop = std::make_shared<Flag>(false);
    auto voice = std::make_unique<Voice>(
        EndReport { plugin, m_repaint, id, m_heard }, std::move(made), m_volume, stop, volume);
    m_playing.push_back(Playing { plugin, stop, id, std::move(feed) });
    engine->mixer().add(std::move(voice));
    engine->wake();
    return {};
}

Result<void> Sounds::push(std::string const& plugin, std::uint64_t id, std::vector<float> const& samples)
{
    auto const entry = std::find_if(
        m_playing.begin(), m_playing.end(), [&](Playing const& p) { return p.plugin == plugin && p.id == id; });
    if (entry == m_playing.end() || !entry->feed)
        return wendle_shared::fail(ErrorKind::NotFound, fmt::format("sound {} isn't a stream that's playing", id));
    Feed& feed = *entry->feed;
    // Samples per second over all channels, multiplied in 64 bits: 48000 Hz in stereo gives 96000,
    // so at most 960000 may wait. A push that would pass this is refused whole.
    std::uint64_t const per_second = std::uint64_t { feed.rate } * feed.channels;
    std::lock_guard const lock(feed.mutex);
    if (feed.queue.size() + samples.size() > 10 * per_second)
        return wendle_shared::fail(ErrorKind::InvalidInput, fmt::format("stream {} has {} s waiting already", id, 10));
    feed.queue.insert(feed.queue.end(), samples.begin(), samples.end());
    // At 96000 a second, 24000 waiting samples make 250 ms and clear the flag; 23999 round down to
    // 249 and leave it as it was.
    if (feed.queue.size() * 1000 / per_second >= 250)
        feed.asked.store(false);
    return {};
}

void Sounds::stop(std::string const& plugin, std::uint64_t id)
{
    // An id that isn't listed is no error; nothing happens.
    for (Playing const& p : m_playing)
        if (p.plugin == plugin && p.id == id)
            p.stop->store(true);
}

void Sounds::stop_all(std::string const& plugin)
{
    for (Playing const& p : m_playing)
        if (p.plugin == plugin)
            p.stop->store(true);
}

void Sounds::stop_everything()
{
    for (Playing const& p : m_playing)
        p.stop->store(true);
}

std::vector<Heard> Sounds::heard()
{
    std::vector<Heard> events;
    {
        // The lock covers just the swap, so the audio thread never waits for the list to be worked
        // through.
        std::lock_guard const lock(m_heard->mutex);
        events.swap(m_heard->events);
    }
    for (Heard const& event : events) {
        auto const* ended = std::get_if<Ended>(&event);
        if (!ended)
            continue;
        std::erase_if(m_playing, [&](Playing const& p) { return p.plugin == ended->plugin && p.id == ended->id; });
    }
    return events;
}

void Sounds::set_volume(float volume)
{
    // NaN would pass through the clamp, so it is turned into silence first; 1.5 becomes 1.
    m_volume->store(std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f));
}

Result<void> Sounds::play(std::unique_ptr<Source> source, std::shared_ptr<Flag> stop)
{
    Result<Engine*> engine = this->engine();
    if (!engine) {
        // Destroyed before the error is returned: a spool gives its decoder back to the deck as it
        // goes, so the caller finds it there.
        source.reset();
        return wendle_shared::fail(engine.error());
    }
    // There is no list to report the end to, and the volume cell is one that `set_volume` doesn't
    // touch.
    auto voice = std::make_unique<Voice>(
        EndReport { {}, m_repaint, 0, nullptr }, std::move(source), m_full, std::move(stop), 1.0f);
    (*engine)->mixer().add(std::move(voice));
    (*engine)->wake();
    return {};
}

std::optional<std::string> Sounds::trouble() const
{
    // A failed engine is left in place here; `engine` is what drops it.
    if (!m_engine)
        return std::nullopt;
    return m_engine->failure();
}

} // namespace wendle_app::sound
