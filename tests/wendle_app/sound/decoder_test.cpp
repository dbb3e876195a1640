// Sound files decoded through our readers: a WAV that python3's `wave`
// writes, and FLAC, Ogg and MP3 files that libsndfile's own encoders make
// from it while the test runs.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/skips.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/sound/decoder.hpp"

namespace decoder_tests {

using namespace wendle_app::sound;

// The script in SetUp writes 44100 frames at 44100 Hz, so this is both the rate and the number of
// samples in the one-second tone. The script spells the number out itself, so the two must change
// together.
constexpr int RATE = 44100;

// A file that can't be opened reads as no bytes, without an error here; it shows up later, in the
// size check or as a decoder that won't open.
std::vector<std::uint8_t> bytes_of(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Pulls from where the source stands until it yields nothing, so a looping decoder must not be
// given here: the loop wouldn't end.
std::vector<float> all_of(Source& source)
{
    std::vector<float> out;
    while (std::optional<float> const s = source.next())
        out.push_back(*s);
    return out;
}

// Counts steps from below zero to zero or above and scales them by the length: 440 steps in 44100
// samples give 440 Hz. Neighbouring values are taken as neighbours in time, which holds for mono
// alone.
double rising_hz(std::vector<float> const& samples)
{
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            ++crossings;
    return static_cast<double>(crossings) * RATE / static_cast<double>(samples.size());
}

class Decoding : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wav = m_dir.path() / "tone.wav";
        // The shell gets this program in single quotes, so the Python text uses double quotes
        // throughout.
        std::string const program = "import math, wave\n"
                                    "w = wave.open(\""
            + m_wav.string()
            + "\", \"wb\")\n"
              "w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)\n"
              "w.writeframes(b\"\".join(int(16000*math.sin(2*math.pi*440*i/44100))"
              ".to_bytes(2, \"little\", signed=True) for i in range(44100)))\n"
              "w.close()\n";
        if (std::system(("/usr/bin/python3 -c '" + program + "'").c_str()) != 0)
            WENDLE_MISSING("python3", "scripts/setup");
        // The reference: the file's own 16-bit samples over full scale.
        std::vector<std::uint8_t> const file = bytes_of(m_wav);
        // The samples are read from byte 44 on, two bytes each. The loop's last read is byte 45 +
        // 2 * 44099 = 88243, which a file of 88244 bytes just covers.
        ASSERT_GE(file.size(), 44u + 2 * RATE);
        for (std::size_t i = 0; i < RATE; ++i) {
            // The low byte comes first and the cast makes the sign: bytes 00 C0 form 49152, which
            // becomes -16384 and then -0.5 in the reference.
            auto const sample = static_cast<std::int16_t>(file[44 + 2 * i] | (file[45 + 2 * i] << 8));
            // Dividing a 16-bit value by a power of two is exact in a float, which lets the tests
            // compare samples with plain equality.
            m_reference.push_back(static_cast<float>(sample) / 32768.0f);
        }
    }

    // The WAV written again in `format` by libsndfile; none when this
    // libsndfile can't write it.
    std::optional<std::filesystem::path> encoded(int format, char const* name)
    {
        std::filesystem::path const out = m_dir.path() / name;
        SF_INFO info { .frames = 0, .samplerate = RATE, .channels = 1, .format = format, .sections = 0, .seekable = 0 };
        if (!sf_format_check(&info))
            return std::nullopt;
        SNDFILE* file = sf_open(out.c_str(), SFM_WRITE, &info);
        if (!file)
            return std::nullopt;
        sf_writef_float(file, m_reference.data(), static_cast<sf_count_t>(m_reference.size()));
        // Closing finishes the file on disk, so it must come before the path is handed out to be
        // read back.
        sf_close(file);
        return out;
    }

    wendle_test::TempDir m_dir;
    std::filesystem::path m_wav;
    std::vector<float> m_reference;
};

TEST_F(Decoding, WavAndFlacGiveTheFilesOwnSamples)
{
    // Both formats keep 16-bit samples without loss, so one exact reference serves for the two.
    for (auto const& path : { std::optional(m_wav), encoded(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "tone.flac") }) {
        ASSERT_TRUE(path) << "this libsndfile writes no FLAC";
        SCOPED_TRACE(path->filename().string());
        auto decoder = Decoder::open(std::make_unique<BytesInput>(bytes_of(*path)));
        ASSERT_TRUE(decoder) << decoder.error().message();
        EXPECT_EQ((*decoder)->channels(), 1);
        EXPECT_EQ((*decoder)->rate(), 44100u);
        EXPECT_EQ((*decoder)->total(), std::chrono::milliseconds(1000));
        EXPECT_EQ(all_of(**decoder), m_reference);
    }
}

TEST_F(Decoding, OggAndMp3KeepThePitchAndTheLength)
{
    struct Case {
        int format;
        char const* name;
    };
    for (Case const c : { Case { SF_FORMAT_OGG | SF_FORMAT_VORBIS, "tone.ogg" },
             Case { SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "tone.mp3" } }) {
        SCOPED_TRACE(c.name);
        std::optional<std::filesystem::path> const path = encoded(c.format, c.name);
        ASSERT_TRUE(path) << "this libsndfile writes no " << c.name;
        auto decoder = Decoder::open(std::make_unique<BytesInput>(bytes_of(*path)));
        ASSERT_TRUE(decoder) << decoder.error().message();
        std::vector<float> const samples = all_of(**decoder);
        // Lossy codecs may pad or trim: up to 1152 samples, about 26 ms, are let through.
        EXPECT_NEAR(static_cast<double>(samples.size()), RATE, 1152.0);
        // Added silence lowers this figure too, since the crossings are divided by the whole
        // length: 440 crossings in 44301 samples are just over 438 Hz.
        EXPECT_NEAR(rising_hz(samples), 440.0, 2.0);
    }
}

TEST_F(Decoding, SeeksAndLoops)
{
    auto decoder = Decoder::open(std::make_unique<BytesInput>(bytes_of(m_wav)));
    ASSERT_TRUE(decoder);
    // 500 ms at 44100 Hz is sample 22050, hence RATE / 2 below.
    ASSERT_TRUE((*decoder)->seek(std::chrono::milliseconds(500)));
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_EQ((*decoder)->next(), m_reference[RATE / 2 + i]) << i;
    EXPECT_FALSE((*decoder)->seek(std::chrono::milliseconds(5000))) << "past the end can't be sought";

    auto looped = Decoder::open(std::make_unique<BytesInput>(bytes_of(m_wav)), std::nullopt, Looping::Again);
    ASSERT_TRUE(looped);
    // Two whole passes and ten samples of a third cross the join twice: sample 44100 must be the
    // reference's first again, with no gap between.
    for (std::size_t i = 0; i < 2 * RATE + 10; ++i)
        ASSERT_EQ((*looped)->next(), m_reference[i % RATE]) << i;
}

// The failure must come from open itself, before a sample is asked for, and carry a text.
TEST(Decoder, BytesThatAreNoSoundFailAtOnce)
{
    std::string const text = "just some words";
    auto decoder = Decoder::open(std::make_unique<BytesInput>(std::vector<std::uint8_t>(text.begin(), text.end())));
    ASSERT_FALSE(decoder);
    EXPECT_FALSE(decoder.error().message().empty());
}

} // namespace decoder_tests
