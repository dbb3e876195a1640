/*
 * Plays one media file at a time, as a state machine moved by `ask` and `poll`. `start` makes a
 * Deck and a detached thread whose `open` leaves a decoder or an error in it; `poll` wraps the
 * decoder in a Spool and gives that to Out. The Spool obeys seeks left in the deck and reports
 * position, end or loss there. Destroyed before the end, it hands the decoder back, which is how
 * pause and resume work. `m_track` has no lock, so `ask` and `poll` belong on one thread; the deck
 * is shared through atomics and mutexes.
 */
#include "wendle_app/sound/player/player.hpp"

#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "wendle_fs/path.hpp"

namespace wendle_app::sound::player {

namespace media = wendle_editor::media;
using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    std::chrono::nanoseconds of_ms(std::uint64_t ms)
    {
        // The cap is 9223372036854 ms, the most whole milliseconds that fit in 64-bit nanoseconds;
        // anything larger would overflow in the conversion on return.
        std::uint64_t constexpr most = std::numeric_limits<std::int64_t>::max() / 1'000'000;
        return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(ms, most)));
    }

    // A plain file on disk, read as the vault's files are.
    class DiskFile final : public wendle_fs::FsFile {
    public:
        explicit DiskFile(std::ifstream stream)
            : m_stream(std::move(stream))
        {
        }

        Result<size_t> read(std::span<char> buffer) override
        {
            m_stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            std::streamsize const got = m_stream.gcount();
            // Running into the end sets the stream's fail bit as well, so only `bad` counts as an
            // error. The flags are cleared below, or later reads would fail; at the end the count
            // is simply 0.
            if (m_stream.bad())
                return wendle_shared::fail(ErrorKind::Other, "the file couldn't be read");
            m_stream.clear();
            return static_cast<size_t>(got);
        }

        Result<uint64_t> seek(int64_t offset, wendle_fs::SeekFrom from) override
        {
            std::ios::seekdir const dir = from == wendle_fs::SeekFrom::Start ? std::ios::beg
                : from == wendle_fs::SeekFrom::End                           ? std::ios::end
                                                                             : std::ios::cur;
            m_stream.clear();
            m_stream.seekg(offset, dir);
            if (!m_stream)
                return wendle_shared::fail(ErrorKind::InvalidInput, "invalid seek");
            return static_cast<uint64_t>(m_stream.tellg());
        }

    private:
        std::ifstream m_stream;
    };

    Result<std::pair<std::unique_ptr<wendle_fs::FsFile>, std::uint64_t>> open_file(
        wendle_fs::Fs const& fs, std::string const& path)
    {
        // The C string given to `stat` would end at the NUL and name a different, shorter path.
        if (path.find('\0') != std::string::npos)
            return wendle_shared::fail(ErrorKind::InvalidInput, "file name contained an unexpected NUL byte");
        if (std::optional<wendle_fs::path::VPath> const inside = wendle_fs::path::VPath::from_abs(fs.root(), path)) {
            std::unique_ptr<wendle_fs::FsFile> file = WENDLE_TRY(fs.open(*inside));
            wendle_fs::Metadata const facts = WENDLE_TRY(fs.metadata(*inside));
            return std::pair { std::move(file), facts.size };
        }
        struct stat facts { };
        // Supplies the size, and reports a missing path with its own error before a stream is
        // tried.
        if (::stat(path.c_str(), &facts) != 0)
            return wendle_shared::fail(wendle_shared::Error::last_os_error());
        std::ifstream stream(path, std::ios::binary);
        // A stream carries no error code, so errno is used, or EIO when that is 0.
        if (!stream)
            return wendle_shared::fail(wendle_shared::Error::from_errno(errno ? errno : EIO));
        return std::pair { std::unique_ptr<wendle_fs::FsFile>(std::make_unique<DiskFile>(std::move(stream))),
            static_cast<std::uint64_t>(facts.st_size) };
    }

} // namespace

Deck::Deck(std::string path, std::shared_ptr<gui::RepaintSignal> repaint)
    : path(std::move(path))
    , repaint(std::move(repaint))
{
}

void Deck::ask_repaint() const
{
    if (repaint)
        repaint->request();
}

Reader::Reader(std::unique_ptr<wendle_fs::FsFile> file, std::uint64_t size)
    : m_file(std::move(file))
    , m_size(size)
{
}

Result<std::size_t> Reader::read(std::span<char> buffer)
{
    std::size_t const got = WENDLE_TRY(m_file->read(buffer));
    m_at += got;
    return got;
}

Result<void> Reader::seek(std::uint64_t at)
{
    m_at = WENDLE_TRY(m_file->seek(static_cast<std::int64_t>(at), wendle_fs::SeekFrom::Start));
    return {};
}

std::optional<std::string> hint_of(std::filesystem::path const& path)
{
    std::filesystem::path const name = path.filename();
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    std::string const text = name.string();
    std::size_t const dot = text.rfind('.');
    // A leading dot is part of the name: `.mp3` gives none, `Song.FLAC` gives `flac`, and `name.`
    // gives an empty hint.
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    std::string hint = text.substr(dot + 1);
    for (char& c : hint)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return hint;
}

// Runs on the opener's thread and speaks to the player only through the deck. Each way out stores
// its result first and asks for a repaint last, so the `poll` that follows finds it.
void open(wendle_fs::Fs const& fs, Deck& deck)
{
    auto fail = [&](std::string message) {
        std::lock_guard const lock(deck.error_mutex);
        deck.error = std::move(message);
    };
    auto opened = open_file(fs, deck.path);
    if (!opened) {
        fail(opened.error().kind() == ErrorKind::NotFound ? std::string("Not found")
                                                          : fmt::format("Can't read it: {}", opened.error().message()));
        deck.ask_repaint();
        return;
    }
    auto reader = std::make_unique<Reader>(std::move(opened->first), opened->second);
    Result<std::unique_ptr<Decoder>> decoder = Decoder::open(std::move(reader), hint_of(deck.path));
    if (!decoder) {
        fail(fmt::format("Can't play it: {}", decoder.error().message()));
        deck.ask_repaint();
        return;
    }
    // NONE marks an unknown length, so a known one is capped just below it.
    if (std::optional<std::chrono::milliseconds> const total = (*decoder)->total())
        deck.length_ms.store(std::min<std::uint64_t>(static_cast<std::uint64_t>(total->count()), NONE - 1));
    {
        std::lock_guard const lock(deck.decoder_mutex);
        deck.decoder = std::move(*decoder);
    }
    deck.ask_repaint();
}

// Counting starts from the deck's position, because a decoder handed back by an earlier spool goes
// on from where that one stopped.
Spool::Spool(std::shared_ptr<Deck> deck, std::unique_ptr<Source> decoder, std::shared_ptr<std::atomic<bool>> stop)
    : m_deck(std::move(deck))
    , m_stop(std::move(stop))
    , m_source(std::move(decoder))
    , m_base_ms(m_deck->position_ms.load())
    , m_rate(std::max<std::uint32_t>(m_source->rate(), 1))
    , m_channels(std::max<std::uint16_t>(m_source->channels(), 1))
{
    m_per_second = std::uint64_t { m_rate } * m_channels;
}

void Spool::store_position()
{
    // `m_count` is in samples, not frames: 48000 of them in 48000 Hz stereo are 48000 * 1000 /
    // 96000 = 500 ms past the base.
    m_deck->position_ms.store(m_count * 1000 / std::max<std::uint64_t>(m_per_second, 1) + m_base_ms);
}

std::optional<float> Spool::next()
{
    if (!m_source)
        return std::nullopt;
    // Seeks happen only at a frame's start, or the channels would change places. The exchange
    // takes a request once and leaves a later one for the next frame.
    if (m_channel == 0) {
        std::uint64_t const seek = m_deck->seek_ms.exchange(NONE);
        if (seek != NONE) {
            if (m_source->seek(std::chrono::milliseconds(static_cast<std::int64_t>(std::min<std::uint64_t>(
                    seek, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))))) {
                // The shape is read again, since it may differ at the new place, and counting
                // restarts from the target.
                m_channels = std::max<std::uint16_t>(m_source->channels(), 1);
                m_rate = std::max<std::uint32_t>(m_source->rate(), 1);
                m_base_ms = seek;
                m_count = 0;
                m_per_second = std::uint64_t { m_rate } * m_channels;
            } else {
                // `poll` answers this by starting the file over. `ask` has already written the
                // target as the position, so the store below puts the real place back.
                m_deck->reopen.store(true);
                m_deck->ask_repaint();
            }
            store_position();
        }
    }
    std::optional<float> const sample = m_source->next();
    if (sample) {
        ++m_count;
        m_channel = m_channel + 1 >= m_channels ? 0 : static_cast<std::uint16_t>(m_channel + 1);
        // Every 1024 samples is about 11 ms of 48000 Hz stereo. Skipped while a seek waits, so the
        // old place doesn't replace the target on show.
        if (m_count % 1024 == 0 && m_deck->seek_ms.load() == NONE)
            store_position();
        return sample;
    }
    // Dropped first, so the destructor finds no source and neither reports a loss nor hands back a
    // spent decoder.
    m_source.reset();
    m_deck->finished.store(true);
    m_deck->ask_repaint();
    return std::nullopt;
}

// A source still held means the sound ended early: paused, stopped, refused or dropped by the
// output. The decoder goes back to the deck, where `poll` can take it for the next spool.
Spool::~Spool()
{
    if (!m_source)
        return;
    if (m_deck->seek_ms.load() == NONE)
        store_position();
    // With the flag down nobody asked for this end, so `poll` will report it as a failure.
    if (!m_stop->load())
        m_deck->lost.store(true);
    {
        std::lock_guard const lock(m_deck->decoder_mutex);
        m_deck->decoder = std::move(m_source);
    }
    m_deck->ask_repaint();
}

Player::Player(std::shared_ptr<gui::RepaintSignal> repaint)
    : m_repaint(std::move(repaint))
{
}

Player::~Player()
{
    stop();
}

void Player::stop()
{
    if (!m_track)
        return;
    if (m_track->stop)
        m_track->stop->store(true);
    // The deck outlives the track while a fading spool or the opener still shares it.
    m_track.reset();
}

// The arguments are copies because `ask` and `poll` pass the track's own note and file system,
// which `stop` destroys on the first line.
void Player::start(
    std::string path, std::string note, std::shared_ptr<wendle_fs::Fs> fs, std::optional<std::uint64_t> at_ms)
{
    stop();
    auto deck = std::make_shared<Deck>(path, m_repaint);
    if (at_ms) {
        // The position shows the target at once, while the seek waits in the deck for the first
        // pull of the first spool.
        deck->position_ms.store(*at_ms);
        deck->seek_ms.store(*at_ms);
    }
    try {
        // The opener owns what it touches: after the vault closes it
        // finishes on a deck no one reads.
        std::thread([fs, deck] {
            pthread_setname_np(pthread_self(), "wendle player");
            open(*fs, *deck);
        }).detach();
    } catch (std::system_error const& error) {
        // Left where the opener leaves its errors, so `poll` turns it into Failed.
        std::lock_guard const lock(deck->error_mutex);
        deck->error = fmt::format("Can't open it: {}", error.code().message());
    }
    media::PlayerState playback;
    playback.path = path;
    playback.state = media::PlayState::Opening;
    playback.position = of_ms(at_ms.value_or(0));
    m_track = Track { std::move(note), std::move(playback), std::move(deck), std::move(fs), nullptr };
}

bool Player::same_file(std::string const& path) const
{
    return m_track && media::same_file(path, m_track->playback.path);
}

// Needs a track. The track stays, so a Play for the same file finds it Failed and starts it anew.
void Player::fail(std::string message)
{
    m_track->playback.state = media::PlayState::Failed;
    m_track->playback.message = std::move(message);
}

void Player::ask(
    media::MediaAsk const& asked, std::string const& note, std::shared_ptr<wendle_fs::Fs> const& fs, Out& out)
{
    using media::PlayState;
    if (auto const* play = std::get_if<media::Play>(&asked)) {
        if (!same_file(play->path)) {
            start(play->path, note, fs);
        } else if (m_track->playback.state == PlayState::Paused) {
            // Opening, not Playing: the paused spool may still be fading with the decoder in hand,
            // and `poll` waits until it's back in the deck.
            m_track->playback.state = PlayState::Opening;
        } else if (m_track->playback.state == PlayState::Finished || m_track->playback.state == PlayState::Failed) {
            start(play->path, note, fs);
        }
    } else if (std::holds_alternative<media::Pause>(asked)) {
        if (m_track
            && (m_track->playback.state == PlayState::Opening || m_track->playback.state == PlayState::Playing)) {
            // There's no flag before the first spool; the opener then leaves its decoder in the
            // deck until the next Play.
            if (m_track->stop)
                m_track->stop->store(true);
            m_track->playback.state = PlayState::Paused;
        }
    } else if (auto const* seek = std::get_if<media::Seek>(&asked)) {
        // Seconds become whole milliseconds, with negatives as 0: 1.2345 s gives 1234. A value too
        // large for 64 bits is capped before the cast, at a number that can't be taken for NONE.
        double const ms = std::floor(std::max(seek->position.count(), 0.0) * 1000.0);
        std::uint64_t const whole = ms >= 18446744073709551615.0 ? NONE - 1 : static_cast<std::uint64_t>(ms);
        if (same_file(seek->path)) {
            PlayState const state = m_track->playback.state;
            if (state == PlayState::Finished) {
                // The finished spool destroyed its decoder, so a new one is opened with the seek
                // already waiting.
                start(seek->path, m_track->note, m_track->fs, whole);
            } else if (state != PlayState::Failed) {
                // Posted before the position, because a spool that sees a waiting request holds
                // back its own position, which could otherwise replace the target.
                m_track->deck->seek_ms.store(whole);
                m_track->deck->position_ms.store(whole);
                m_track->playback.position = of_ms(whole);
            }
        }
    } else if (auto const* restart = std::get_if<media::Restart>(&asked)) {
        start(restart->path, note, fs);
    }
    poll(out);
}

void Player::poll(Out& out)
{
    using media::PlayState;
    if (!m_track)
        return;
    Deck& deck = *m_track->deck;
    m_track->playback.position = of_ms(deck.position_ms.load());
    std::uint64_t const length = deck.length_ms.load();
    m_track->playback.length = length == NONE ? std::nullopt : std::optional(of_ms(length));
    switch (m_track->playback.state) {
    case PlayState::Opening: {
        std::optional<std::string> error;
        {
            std::lock_guard const lock(deck.error_mutex);
            error = std::move(deck.error);
            // A moved-from optional still holds a value; without the reset the same error would be
            // found again.
            deck.error.reset();
        }
        if (error) {
            fail(std::move(*error));
            return;
        }
        // A track paused near its end may have run out during the fade; no decoder comes back
        // then, and waiting for one would never end.
        if (deck.finished.load()) {
            deck.position_ms.store(0);
            m_track->playback.position = {};
            m_track->playback.state = PlayState::Finished;
            return;
        }
        std::unique_ptr<Source> decoder;
        {
            std::lock_guard const lock(deck.decoder_mutex);
            decoder = std::move(deck.decoder);
        }
        // The opener is still at work or a fading spool holds the decoder; both ask for a repaint
        // when they're done.
        if (!decoder)
            return;
        auto stop = std::make_shared<std::atomic<bool>>(false);
        // Cleared before the spool goes out, since it may be lost at once and clearing afterwards
        // would hide that.
        deck.lost.store(false);
        // No deck lock is held here: a refused spool is disposed of at once
        // and its disposal takes the decoder's lock.
        Result<void> const played = out.play(std::make_unique<Spool>(m_track->deck, std::move(decoder), stop), stop);
        if (!played) {
            fail(played.error().message());
            return;
        }
        m_track->stop = std::move(stop);
        m_track->playback.state = PlayState::Playing;
        return;
    }
    case PlayState::Playing:
        if (deck.finished.load()) {
            m_track->stop.reset();
            deck.position_ms.store(0);
            m_track->playback.position = {};
            m_track->playback.state = PlayState::Finished;
            return;
        }
        // No place is passed, so after a failed seek the file plays from its beginning.
        if (deck.reopen.exchange(false)) {
            start(m_track->playback.path.string(), m_track->note, m_track->fs);
            return;
        }
        if (deck.lost.load()) {
            m_track->stop.reset();
            fail(out.trouble().value_or("The sound stopped"));
        }
        return;
    // Paused, Finished and Failed wait here for the next `ask`.
    default:
        return;
    }
}

} // namespace wendle_app::sound::player
