#pragma once

// The media player for the audio files notes embed, one file at a time. The
// player on the UI thread owns the playback state; an opener thread ("wendle
// player") opens the file and builds its decoder into the deck; the spool,
// which the mixer pulls, reads the decoder, applies seeks, counts the
// position and gives the decoder back to the deck when it is taken away, so
// play resumes where it stopped.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "gui/repaint_signal.hpp"
#include "wendle_app/sound/decoder.hpp"
#include "wendle_app/sound/player/out.hpp"
#include "wendle_editor/media.hpp"
#include "wendle_fs/fs.hpp"

namespace wendle_app::sound::player {

/// All bits set: no length known, no seek pending.
inline constexpr std::uint64_t NONE = ~std::uint64_t { 0 };

/// What the player, the opener and the spool share.
struct Deck {
    Deck(std::string path, std::shared_ptr<gui::RepaintSignal> repaint);

    std::string path;
    std::shared_ptr<gui::RepaintSignal> repaint;
    std::mutex decoder_mutex;
    std::unique_ptr<Source> decoder;
    std::mutex error_mutex;
    std::optional<std::string> error;
    std::atomic<std::uint64_t> position_ms { 0 };
    std::atomic<std::uint64_t> length_ms { NONE };
    std::atomic<std::uint64_t> seek_ms { NONE };
    /// The decoder refused a seek.
    std::atomic<bool> reopen { false };
    /// The decoder reached the file's end.
    std::atomic<bool> finished { false };
    /// The spool was taken away without being stopped.
    std::atomic<bool> lost { false };

    void ask_repaint() const;
};

/// The source the output plays.
class Spool final : public Source {
public:
    Spool(std::shared_ptr<Deck> deck, std::unique_ptr<Source> decoder, std::shared_ptr<std::atomic<bool>> stop);
    /// Gives the decoder back to the deck.
    ~Spool() override;
    std::optional<float> next() override;
    std::uint16_t channels() const override { return m_channels; }
    std::uint32_t rate() const override { return m_rate; }

private:
    void store_position();

    std::shared_ptr<Deck> m_deck;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::unique_ptr<Source> m_source;
    std::uint64_t m_base_ms = 0;
    std::uint64_t m_count = 0;
    std::uint64_t m_per_second = 1;
    std::uint32_t m_rate = 1;
    std::uint16_t m_channels = 1;
    std::uint16_t m_channel = 0;
};

/// The opened file: one of the vault's, or a plain file on disk.
class Reader final : public Input {
public:
    Reader(std::unique_ptr<wendle_fs::FsFile> file, std::uint64_t size);
    std::uint64_t size() const override { return m_size; }
    wendle_shared::Result<std::size_t> read(std::span<char> buffer) override;
    wendle_shared::Result<void> seek(std::uint64_t at) override;
    std::uint64_t position() const override { return m_at; }

private:
    std::unique_ptr<wendle_fs::FsFile> m_file;
    std::uint64_t m_size;
    std::uint64_t m_at = 0;
};

/// The format hint of a file name: its extension lower-cased in ASCII;
/// none without one, or for a name whose only dot is its first character.
std::optional<std::string> hint_of(std::filesystem::path const& path);

/// The opener's work: the file opened and its decoder left in the deck, or
/// the message why not.
void open(wendle_fs::Fs const& fs, Deck& deck);

struct Track {
    std::string note;
    wendle_editor::media::PlayerState playback;
    std::shared_ptr<Deck> deck;
    std::shared_ptr<wendle_fs::Fs> fs;
    /// The stop flag of the sound handed to the output, while there is one.
    std::shared_ptr<std::atomic<bool>> stop;
};

class Player {
public:
    explicit Player(std::shared_ptr<gui::RepaintSignal> repaint);
    /// Stops what plays.
    ~Player();
    Player(Player const&) = delete;
    Player& operator=(Player const&) = delete;

    /// Carries out a strip's request for the note at `note`, then polls.
    void ask(wendle_editor::media::MediaAsk const& asked, std::string const& note,
        std::shared_ptr<wendle_fs::Fs> const& fs, Out& out);
    /// Brings the playback up to date and moves its state on.
    void poll(Out& out);
    /// Drops the track, stopping its sound.
    void stop();
    /// Plays `path` afresh for `note`, from `at_ms` or the start.
    void start(std::string path, std::string note, std::shared_ptr<wendle_fs::Fs> fs,
        std::optional<std::uint64_t> at_ms = std::nullopt);

    /// The playback the editor draws, while there is a track.
    wendle_editor::media::PlayerState const* playback() const { return m_track ? &m_track->playback : nullptr; }
    Track const* track() const { return m_track ? &*m_track : nullptr; }

private:
    bool same_file(std::string const& path) const;
    void fail(std::string message);

    std::optional<Track> m_track;
    std::shared_ptr<gui::RepaintSignal> m_repaint;
};

} // namespace wendle_app::sound::player
