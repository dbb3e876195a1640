#pragma once

// Sound files decoded by libsndfile (WAV, FLAC, Ogg, MP3 and the rest it
// knows) over our own readers: bytes in memory, a vault file, a file on
// disk. Decoding happens in chunks of at most 1024 frames into a buffer made
// up front, so pulling samples never allocates.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wendle_app/sound/source.hpp"
#include "wendle_shared/result.hpp"

namespace wendle_app::sound {

/// A readable, seekable file as the decoder reads it.
class Input {
public:
    virtual ~Input() = default;
    virtual std::uint64_t size() const = 0;
    /// Up to `buffer.size()` bytes; 0 at the end.
    virtual wendle_shared::Result<std::size_t> read(std::span<char> buffer) = 0;
    /// Moves to `at` from the start.
    virtual wendle_shared::Result<void> seek(std::uint64_t at) = 0;
    virtual std::uint64_t position() const = 0;
};

/// Bytes held in memory.
class BytesInput final : public Input {
public:
    explicit BytesInput(std::vector<std::uint8_t> bytes);
    std::uint64_t size() const override { return m_bytes.size(); }
    wendle_shared::Result<std::size_t> read(std::span<char> buffer) override;
    wendle_shared::Result<void> seek(std::uint64_t at) override;
    std::uint64_t position() const override { return m_at; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_at = 0;
};

enum class Looping : std::uint8_t { Once, Again };

class Decoder final : public Source {
public:
    static constexpr std::size_t CHUNK = 1024;

    /// Reads the header at once, so that bytes that are no sound fail here
    /// with the decoder's own text. `hint` is the file name's extension,
    /// lower-case; the decoder tells formats by their bytes and uses it for
    /// nothing else.
    static wendle_shared::Result<std::unique_ptr<Decoder>> open(
        std::unique_ptr<Input> input, std::optional<std::string> hint = std::nullopt, Looping looping = Looping::Once);
    ~Decoder() override;
    Decoder(Decoder const&) = delete;
    Decoder& operator=(Decoder const&) = delete;

    std::optional<float> next() override;
    std::uint16_t channels() const override { return m_channels; }
    std::uint32_t rate() const override { return m_rate; }
    std::optional<std::chrono::milliseconds> total() const override;
    bool seek(std::chrono::milliseconds at) override;
    std::size_t take(std::span<float> out) override;

    struct File;

private:
    Decoder() = default;
    bool refill();

    std::unique_ptr<File> m_file;
    std::vector<float> m_buffer;
    std::size_t m_at = 0;
    std::size_t m_count = 0;
    std::uint16_t m_channels = 1;
    std::uint32_t m_rate = 1;
    std::optional<std::uint64_t> m_frames;
    Looping m_looping = Looping::Once;
};

} // namespace wendle_app::sound
