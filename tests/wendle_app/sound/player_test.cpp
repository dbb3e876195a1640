// The media player over a WAV written by python3, through an output that
// accepts, refuses or loses what it is given and that the test pulls as the
// audio thread would.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "fake_device.hpp"
#include "support/eventually.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/sound/player/player.hpp"
#include "wendle_app/sound/sounds.hpp"
#include "wendle_app/sound/voice.hpp"
#include "wendle_fs/disk.hpp"

namespace player_tests {

using namespace wendle_app::sound;
using namespace wendle_app::sound::player;
namespace media = wendle_editor::media;
using media::PlayState;
using namespace std::chrono_literals;

// Eight samples make a millisecond, which turns the positions below into sample numbers: 506 ms is
// sample 4048.
constexpr std::size_t RATE = 8000;

// Holds at most one voice and has no thread: time moves on when a test calls pull(), so the tests
// know to the sample where playback stands.
class FakeOut final : public Out {
public:
    enum class Mode { Accept, Refuse };
    Mode mode = Mode::Accept;
    std::optional<std::string> told;

    wendle_shared::Result<void> play(std::unique_ptr<Source> source, std::shared_ptr<std::atomic<bool>> stop) override
    {
        if (mode == Mode::Refuse) {
            // The refused source is destroyed before the error is returned, which is when a spool
            // gives its decoder back to the deck.
            source.reset();
            return wendle_shared::fail(wendle_shared::ErrorKind::Other, "the speakers are gone");
        }
        // The factors of 1.0 leave the samples as they are, which the exact comparisons in the
        // tests rely on.
        voice = std::make_unique<Voice>(
            EndReport {}, std::move(source), std::make_shared<Cell>(1.0f), std::move(stop), 1.0f);
        return {};
    }
    std::optional<std::string> trouble() const override { return told; }

    // Pulls up to `count` samples; the voice goes once it ends, as the
    // mixer drops it.
    std::vector<float> pull(std::size_t count)
    {
        // Returns fewer than `count` when the voice ends on the way, and nothing when there is no
        // voice.
        std::vector<float> out;
        while (voice && out.size() < count) {
            std::optional<float> const s = voice->next();
            if (!s) {
                voice.reset();
                break;
            }
            out.push_back(*s);
        }
        return out;
    }

    // Open to the tests, which drop it by hand to play an output that loses its sound.
    std::unique_ptr<Voice> voice;
};

class Playing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The vault is the root of the file system given to the player, while m_dir itself lies
        // outside it.
        std::filesystem::create_directories(m_dir.path() / "vault");
        m_file = (m_dir.path() / "vault" / "tone.wav").string();
        // Two seconds that count up, each sample telling where it is.
        std::string const program = "import wave\n"
                                    "w = wave.open(\""
            + m_file
            + "\", \"wb\")\n"
              "w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)\n"
              "w.writeframes(b\"\".join((i * 2 - 16000).to_bytes(2, \"little\", signed=True)"
              " for i in range(16000)))\n"
              "w.close()\n";
        if (std::system(("/usr/bin/python3 -c '" + program + "'").c_str()) != 0)
            WENDLE_MISSING("python3", "scripts/setup");
        m_fs = std::make_shared<wendle_fs::disk::DiskFs>(m_dir.path() / "vault");
    }

    // The value the script writes at this index: -16000 / 32768 for sample 0, zero for sample
    // 8000. The cast to int comes first because an unsigned index would wrap around below sample
    // 8000.
    static float at(std::size_t sample) { return static_cast<float>(static_cast<int>(sample) * 2 - 16000) / 32768.0f; }

    PlayState state() const { return m_player.playback() ? m_player.playback()->state : PlayState::Other; }
    // Needs a track, as the playback isn't checked for null.
    std::chrono::milliseconds position() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_player.playback()->position);
    }

    void ask(media::MediaAsk const& asked, std::string const& note = "Note.md")
    {
        m_player.ask(asked, note, m_fs, m_out);
    }

    // Polls until the state leaves opening.
    PlayState settled()
    {
        // An opened file is taken over in poll(), so waiting without polling would not do. When
        // the time runs out this returns Opening, and the caller's own check fails too.
        EXPECT_TRUE(wendle_test::eventually([&] {
            m_player.poll(m_out);
            return state() != PlayState::Opening;
        }));
        return state();
    }

    wendle_test::TempDir m_dir;
    std::string m_file;
    std::shared_ptr<wendle_fs::Fs> m_fs;
    FakeOut m_out;
    // Declared last, so it is destroyed first, while the output and the file system it was given
    // still exist.
    Player m_player { std::make_shared<gui::RepaintSignal>() };
};

TEST_F(Playing, PauseResumesWhereTheFadeEnded)
{
    ask(media::Play { m_file });
    // The opener may already be done by the time the ask polls.
    EXPECT_TRUE(state() == PlayState::Opening || state() == PlayState::Playing);
    ASSERT_EQ(settled(), PlayState::Playing);
    EXPECT_EQ(m_player.playback()->length, std::chrono::nanoseconds(2s));
    std::vector<float> const first = m_out.pull(4000);
    ASSERT_EQ(first.size(), 4000u);
    EXPECT_EQ(first[0], at(0));
    EXPECT_EQ(first[3999], at(3999));

    // The state changes with the request, though the voice still has its fade to play.
    ask(media::Pause {});
    EXPECT_EQ(state(), PlayState::Paused);
    std::vector<float> const fade = m_out.pull(1000);
    EXPECT_EQ(fade.size(), 48u) << "6 ms at 8 kHz";
    EXPECT_FALSE(m_out.voice);
    // The voice has ended by now, and this poll lets the player take note of where: 4000 + 48 =
    // 4048 samples, or 506 ms. Resuming must go on at sample 4048, so the faded stretch isn't
    // heard twice.
    m_player.poll(m_out);
    EXPECT_EQ(state(), PlayState::Paused);
    EXPECT_EQ(position(), 506ms) << "the position shown while paused is where the fade ended";

    ask(media::Play { m_file });
    ASSERT_EQ(settled(), PlayState::Playing);
    std::vector<float> const resumed = m_out.pull(10);
    ASSERT_EQ(resumed.size(), 10u);
    EXPECT_EQ(resumed[0], at(4048));
}

TEST_F(Playing, SeeksWhilePausedAndAfterTheEnd)
{
    ask(media::Play { m_file });
    ASSERT_EQ(settled(), PlayState::Playing);
    (void)m_out.pull(800);
    ask(media::Pause {});
    (void)m_out.pull(1000);
    ask(media::Seek { m_file, media::Seconds(1.5) });
    EXPECT_EQ(position(), 1500ms) << "a seek while paused shows at once";
    ask(media::Play { m_file });
    ASSERT_EQ(settled(), PlayState::Playing);
    std::vector<float> const sought = m_out.pull(100);
    ASSERT_EQ(sought.size(), 100u);
    // Neighbouring samples differ by 2 / 32768, about 0.00006, so the tolerance forgives being one
    // sample off but not two.
    for (std::size_t i = 0; i < sought.size(); ++i)
        EXPECT_NEAR(sought[i], at(12000 + i), 1e-4) << i;

    (void)m_out.pull(100'000);
    // The pull before asked for far more than the 3900 samples left, so the voice ended by itself;
    // the player learns of it here.
    m_player.poll(m_out);
    EXPECT_EQ(state(), PlayState::Finished);
    EXPECT_EQ(position(), 0ms) << "the end shows the start again";

    ask(media::Seek { m_file, media::Seconds(0.25) });
    EXPECT_TRUE(state() == PlayState::Opening || state() == PlayState::Playing)
        << "a seek after the end opens the file again";
    ASSERT_EQ(settled(), PlayState::Playing);
    EXPECT_EQ(m_out.pull(1).at(0), at(2000));
}

// Play, pause and seek asked as fast as the UI thread can while the device's
// own thread pulls the spool and the opener opens: run under
// ThreadSanitizer, every hand-over between the three is checked.
TEST_F(Playing, AStormOfRequestsBesideTheAudioThreadEndsPlayingWhereAsked)
{
    auto device = std::make_shared<wendle_app_test::sound::FakeDevice>();
    Sounds sounds(std::make_shared<gui::RepaintSignal>(), device);
    // A fixed seed repeats the same requests in each run; how the threads interleave still varies.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        switch (random() % 4) {
        case 0:
            m_player.ask(media::Play { m_file }, "Note.md", m_fs, sounds);
            break;
        case 1:
            m_player.ask(media::Pause {}, "Note.md", m_fs, sounds);
            break;
        case 2:
            // The remainder gives 0 to 1.899 seconds, inside the two-second file, so no seek here
            // is past the end.
            m_player.ask(media::Seek { m_file, media::Seconds((random() % 1900) / 1000.0) }, "Note.md", m_fs, sounds);
            break;
        default:
            m_player.poll(sounds);
        }
    }
    // Whatever state the storm left, these two must win. Reaching 600 ms from 500 shows that sound
    // is really being pulled and not just that the state says so.
    m_player.ask(media::Seek { m_file, media::Seconds(0.5) }, "Note.md", m_fs, sounds);
    m_player.ask(media::Play { m_file }, "Note.md", m_fs, sounds);
    EXPECT_TRUE(wendle_test::eventually([&] {
        m_player.poll(sounds);
        return state() == PlayState::Playing && position() >= 600ms;
    }));
    EXPECT_TRUE(device->open_now());
    // `sounds` is a local and goes before the fixture's player, so the player is stopped while its
    // output still exists.
    m_player.stop();
}

TEST_F(Playing, ASeekTheDecoderRefusesStartsOver)
{
    ask(media::Play { m_file });
    ASSERT_EQ(settled(), PlayState::Playing);
    (void)m_out.pull(100);
    // A minute is past the end of the two-second file. The refusal happens as the voice is pulled,
    // and the next poll answers it by opening the file again.
    ask(media::Seek { m_file, media::Seconds(60.0) });
    (void)m_out.pull(1);
    m_player.poll(m_out);
    EXPECT_EQ(state(), PlayState::Opening);
    // With the old voice gone, what is pulled next can only come from the reopened file, and that
    // must start at sample 0.
    m_out.voice.reset();
    ASSERT_EQ(settled(), PlayState::Playing);
    EXPECT_EQ(m_out.pull(1).at(0), at(0));
}

TEST_F(Playing, TheSameFileFromAnotherNoteActsOnTheTrack)
{
    ask(media::Play { m_file }, "First.md");
    ASSERT_EQ(settled(), PlayState::Playing);
    ask(media::Pause {}, "Second.md");
    EXPECT_EQ(state(), PlayState::Paused);
    // The doubled slash spells the same file differently, and it must still count as the same
    // track, which keeps the note that first played it.
    ask(media::Play { (m_dir.path() / "vault").string() + "//tone.wav" }, "Second.md");
    EXPECT_EQ(state(), PlayState::Opening) << "the paused track resumes";
    EXPECT_EQ(m_player.track()->note, "First.md");
    ask(media::Play { (m_dir.path() / "vault" / "other.wav").string() }, "Second.md");
    EXPECT_EQ(m_player.track()->note, "Second.md") << "another file replaces the track";
    EXPECT_EQ(settled(), PlayState::Failed);
    m_player.stop();
    EXPECT_EQ(m_player.playback(), nullptr);
}

TEST_F(Playing, FilesThatCantPlay)
{
    std::ofstream(m_dir.path() / "vault" / "words.wav") << "no sound here";
    struct Case {
        // Just the beginning is compared, since the rest of the text may come from the decoder or
        // the system.
        std::string path;
        std::string starts;
    };
    // The last path has a NUL in its middle, built as a one-character string because a plain
    // literal would be cut off there. It must end in a read error and not open the file named by
    // the part before it.
    for (Case const& c : {
             Case { (m_dir.path() / "vault" / "gone.wav").string(), "Not found" },
             Case { (m_dir.path() / "outside.wav").string(), "Not found" },
             Case { (m_dir.path() / "vault" / "words.wav").string(), "Can't play it: " },
             Case { m_file + std::string(1, '\0') + "x", "Can't read it: " },
         }) {
        SCOPED_TRACE(c.path);
        ask(media::Play { c.path });
        ASSERT_EQ(settled(), PlayState::Failed);
        EXPECT_TRUE(m_player.playback()->message.starts_with(c.starts)) << m_player.playback()->message;
        ask(media::Pause {});
        EXPECT_EQ(state(), PlayState::Failed) << "pause does nothing on a failed track";
    }
}

TEST_F(Playing, OutputsThatRefuseOrLose)
{
    m_out.mode = FakeOut::Mode::Refuse;
    ask(media::Play { m_file });
    ASSERT_EQ(settled(), PlayState::Failed);
    EXPECT_EQ(m_player.playback()->message, "the speakers are gone");
    {
        // The decoder passes between threads, so even the test looks at it under its mutex.
        std::lock_guard const lock(m_player.track()->deck->decoder_mutex);
        EXPECT_TRUE(m_player.track()->deck->decoder) << "the refused spool gave the decoder back";
    }

    m_out.mode = FakeOut::Mode::Accept;
    // The same loss twice: when the output tells no trouble the player uses a text of its own,
    // otherwise the output's.
    for (std::optional<std::string> const& told :
        { std::optional<std::string>(), std::optional<std::string>("gone") }) {
        m_out.told = told;
        ask(media::Restart { m_file });
        ASSERT_EQ(settled(), PlayState::Playing);
        // The voice vanishes without having yielded its end, which is what tells a lost sound from
        // one that finished.
        m_out.voice.reset();
        m_player.poll(m_out);
        EXPECT_EQ(state(), PlayState::Failed);
        EXPECT_EQ(m_player.playback()->message, told.value_or("The sound stopped"));
    }
}

// A source that can't tell its length.
class Endless final : public Source {
public:
    std::optional<float> next() override { return 0.0f; }
    std::uint16_t channels() const override { return 2; }
    std::uint32_t rate() const override { return 1000; }
};

TEST(Spool, APositionAdvancesWithoutALength)
{
    auto deck = std::make_shared<Deck>("x.raw", nullptr);
    Spool spool(deck, std::make_unique<Endless>(), std::make_shared<std::atomic<bool>>(false));
    // 4096 samples in two channels are 2048 frames, and at 1000 frames a second that is 2048 ms.
    // Counting samples instead of frames would give twice as much.
    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE(spool.next());
    EXPECT_EQ(deck->position_ms.load(), 2048u);
    EXPECT_EQ(deck->length_ms.load(), NONE);
}

TEST(Spool, FormatHintsComeFromTheLastDot)
{
    struct Case {
        char const* path;
        std::optional<std::string> hint;
    };
    // The hint is the lower-cased part after the last dot of the file name: "a.b.Ogg" gives "ogg".
    // A name that merely begins with its dot, such as ".mp3", has no extension, and neither has an
    // empty name or "..".
    for (Case const& c :
        { Case { "/v/tone.WAV", "wav" }, Case { "/v/a.b.Ogg", "ogg" }, Case { "/v/.mp3", std::nullopt },
            Case { "/v/noext", std::nullopt }, Case { "/v/", std::nullopt }, Case { "/v/..", std::nullopt } })
        EXPECT_EQ(hint_of(c.path), c.hint) << c.path;
}

} // namespace player_tests
