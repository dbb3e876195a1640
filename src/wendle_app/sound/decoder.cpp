/*
 * Decodes sound from an Input into interleaved float samples through libsndfile, a chunk at a
 * time. Decoder::File lends the Input to the library as a virtual file, and Decoder::open checks
 * what the library reports before building a decoder. next and take draw on one buffer, filled by
 * refill, where m_at and m_count count samples, not frames; seek empties it so that the next read
 * decodes from the new place.
 */
#include "wendle_app/sound/decoder.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace wendle_app::sound {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

BytesInput::BytesInput(std::vector<std::uint8_t> bytes)
    : m_bytes(std::move(bytes))
{
}

// Gives what is left when that is less than asked: at byte 8 of 10, a buffer of 4 gets 2. At the
// end it gives 0, which File::read takes as the end of the data.
Result<std::size_t> BytesInput::read(std::span<char> buffer)
{
    std::size_t const n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_bytes.size() - m_at));
    std::memcpy(buffer.data(), m_bytes.data() + m_at, n);
    m_at += n;
    return n;
}

Result<void> BytesInput::seek(std::uint64_t at)
{
    // Keeps m_at within the size, or the subtraction in read would wrap round. Seeking to 50 in 10
    // bytes succeeds and lands on 10.
    m_at = std::min<std::uint64_t>(at, m_bytes.size());
    return {};
}

// libsndfile's handle and the virtual file it reads through.
struct Decoder::File {
    std::unique_ptr<Input> input;
    SNDFILE* handle = nullptr;
    // Runs before the members are destroyed, so the input is still there while the library closes.
    // The handle is null when opening failed.
    ~File()
    {
        if (handle)
            sf_close(handle);
    }

    static sf_count_t length(void* self) { return static_cast<sf_count_t>(static_cast<File*>(self)->input->size()); }

    // SEEK_SET keeps the base at 0, and a target before the start becomes 0. From the end, an
    // offset of -4 in 100 bytes goes to 96.
    static sf_count_t seek(sf_count_t offset, int whence, void* self)
    {
        Input& input = *static_cast<File*>(self)->input;
        sf_count_t base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<sf_count_t>(input.position());
        else if (whence == SEEK_END)
            base = static_cast<sf_count_t>(input.size());
        sf_count_t const to = std::max<sf_count_t>(base + offset, 0);
        if (!input.seek(static_cast<std::uint64_t>(to)))
            return -1;
        // The position is asked for again because the input may stop short of the target, as
        // BytesInput does.
        return static_cast<sf_count_t>(input.position());
    }

    static sf_count_t read(void* into, sf_count_t count, void* self)
    {
        Input& input = *static_cast<File*>(self)->input;
        auto* bytes = static_cast<char*>(into);
        sf_count_t done = 0;
        // An input may give fewer bytes than asked without being at its end, so it is asked until
        // the count is met, it gives nothing or it fails; what was read before that still counts.
        while (done < count) {
            Result<std::size_t> const got
                = input.read(std::span<char>(bytes + done, static_cast<std::size_t>(count - done)));
            if (!got || *got == 0)
                break;
            done += static_cast<sf_count_t>(*got);
        }
        return done;
    }

    static sf_count_t write(void const*, sf_count_t, void*) { return 0; }

    static sf_count_t tell(void* self) { return static_cast<sf_count_t>(static_cast<File*>(self)->input->position()); }
};

Result<std::unique_ptr<Decoder>> Decoder::open(
    std::unique_ptr<Input> input, std::optional<std::string> /*hint*/, Looping looping)
{
    // On the heap because libsndfile keeps this address for its callbacks; moving the pointer into
    // the decoder later leaves it unchanged.
    auto file = std::make_unique<File>();
    file->input = std::move(input);
    SF_VIRTUAL_IO io {
        .get_filelen = &File::length,
        .seek = &File::seek,
        .read = &File::read,
        .write = &File::write,
        .tell = &File::tell,
    };
    SF_INFO info {};
    file->handle = sf_open_virtual(&io, SFM_READ, &info, file.get());
    // With no handle to ask, sf_strerror(nullptr) tells why the last open failed.
    if (!file->handle)
        return wendle_shared::fail(ErrorKind::InvalidData, sf_strerror(nullptr));
    // Channels must fit the 16 bits they are stored in, and the rate must not be 0 because total
    // divides by it.
    if (info.channels <= 0 || info.channels > std::numeric_limits<std::uint16_t>::max() || info.samplerate <= 0)
        return wendle_shared::fail(ErrorKind::InvalidData, "the file tells no channels or no sample rate");
    std::unique_ptr<Decoder> decoder(new Decoder());
    decoder->m_file = std::move(file);
    decoder->m_channels = static_cast<std::uint16_t>(info.channels);
    decoder->m_rate = static_cast<std::uint32_t>(info.samplerate);
    // A length left unset here makes total give nothing.
    if (info.frames > 0 && info.frames != SF_COUNT_MAX)
        decoder->m_frames = static_cast<std::uint64_t>(info.frames);
    decoder->m_buffer.resize(CHUNK * decoder->m_channels);
    decoder->m_looping = looping;
    return decoder;
}

Decoder::~Decoder() = default;

bool Decoder::refill()
{
    sf_count_t const frames = sf_readf_float(m_file->handle, m_buffer.data(), static_cast<sf_count_t>(CHUNK));
    m_at = 0;
    // The library counts frames: 100 stereo frames make 200 samples. An end or an error leaves the
    // buffer empty.
    m_count = frames > 0 ? static_cast<std::size_t>(frames) * m_channels : 0;
    return m_count > 0;
}

std::optional<float> Decoder::next()
{
    if (m_at < m_count)
        return m_buffer[m_at++];
    if (refill())
        return m_buffer[m_at++];
    // A looped sound that gives nothing even from its start has ended.
    if (m_looping == Looping::Again && sf_seek(m_file->handle, 0, SEEK_SET) == 0 && refill())
        return m_buffer[m_at++];
    return std::nullopt;
}

std::size_t Decoder::take(std::span<float> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        // An empty buffer goes through next, which refills or loops. With 4 samples left and 10
        // wanted, 4 are copied, next gives 1 and the following pass copies 5.
        if (m_at == m_count) {
            std::optional<float> const first = next();
            if (!first)
                break;
            out[done++] = *first;
            continue;
        }
        std::size_t const n = std::min(out.size() - done, m_count - m_at);
        std::copy_n(
            m_buffer.begin() + static_cast<std::ptrdiff_t>(m_at), n, out.begin() + static_cast<std::ptrdiff_t>(done));
        m_at += n;
        done += n;
    }
    return done;
}

std::optional<std::chrono::milliseconds> Decoder::total() const
{
    if (!m_frames)
        return std::nullopt;
    // Rounded down: 66150 frames at 44100 a second are 1500 ms.
    return std::chrono::milliseconds(*m_frames * 1000 / m_rate);
}

bool Decoder::seek(std::chrono::milliseconds at)
{
    if (at.count() < 0)
        return false;
    std::uint64_t const frame = static_cast<std::uint64_t>(at.count()) * m_rate / 1000;
    if (frame > static_cast<std::uint64_t>(std::numeric_limits<sf_count_t>::max()))
        return false;
    if (sf_seek(m_file->handle, static_cast<sf_count_t>(frame), SEEK_SET) < 0)
        return false;
    // The samples still held belong to the old place; a failed seek returns earlier and keeps
    // them.
    m_at = 0;
    m_count = 0;
    return true;
}

} // namespace wendle_app::sound
