/*
 * Offers plugin scripts a sound module that checks what they ask for and passes it to the
 * application as messages; nothing is played here. The functions that start a sound turn their
 * arguments into a source and end in `play`, which draws a fresh id from the host, sends the call
 * and returns the id to the script. Pushing to a stream and stopping a sound send that id back, so
 * a script must start a stream before it can push to it. Checks come before the send, so a refused
 * call uses up no id and sends no message. The WAV builders send nothing: they only return bytes.
 */
#include "wendle_script/sound.hpp"

#include "wendle_script/from_script.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

// Passes a failure text up, else gives the value; this file's own.
#define WENDLE_SOUND_TRY(expression)                                                                                   \
    __extension__({                                                                                                    \
        auto&& sound_try_ = (expression);                                                                              \
        if (!sound_try_)                                                                                               \
            return rune::fail(std::move(sound_try_).error());                                                          \
        std::move(*sound_try_);                                                                                        \
    })

namespace wendle_script::sound {

namespace {

    using Table = wendle_plugin::store::Value::Table;
    // Either a value or the failure as plain text. The checks pass the text up unchanged, so it
    // should read as a sentence to the script's author.
    template<typename T> using Checked = rune::Result<T, std::string>;

    // Both ends of each range below are allowed. Rates are samples a second per channel, and
    // `LONGEST_NOTE` is in milliseconds.
    constexpr std::uint32_t LOWEST_RATE = 8'000;
    constexpr std::uint32_t HIGHEST_RATE = 192'000;
    constexpr float LOWEST_HZ = 20.0f;
    constexpr float HIGHEST_HZ = 20'000.0f;
    constexpr std::uint32_t LONGEST_NOTE = 60'000;

    /// The shortest decimal text that reads back as the same number, never
    /// with an exponent: 2, 1.5, 19.9.
    template<typename F> std::string shortest(F number)
    {
        // NaN and the infinities are answered here because the library's spelling of them may
        // differ between implementations.
        if (std::isnan(number))
            return "NaN";
        if (std::isinf(number))
            return number < 0 ? "-inf" : "inf";
        // Room for any finite double without an exponent: the largest has 309 digits, and the
        // smallest need some 330 characters with their leading zeros, so the conversion can't run
        // out of space.
        char buffer[400];
        auto const written = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
        return std::string(buffer, written.ptr);
    }

    // The count is raised before it is read, so two sounds of one host don't share an id, and the
    // value the count started from isn't handed out.
    std::uint64_t next_id()
    {
        return host::with([](host::Host& host) { return ++host.last_sound; });
    }

    void send_call(SoundCall call)
    {
        host::send(from_script::Sound { std::move(call) });
    }

    /// The options object as a table; none given is an empty one.
    Checked<Table> fields(rune::Value const* options)
    {
        // A null pointer means the script called the form without options. That differs from
        // passing a value that is no object, which fails below.
        if (!options)
            return Table {};
        auto plain = values::from_rune_at(*options, 0);
        if (!plain)
            return rune::fail(std::move(plain).error());
        auto* table = std::get_if<Table>(&plain->value);
        if (!table)
            return rune::fail(std::string("a sound's options are an object, like #{ volume: 0.5 }"));
        return std::move(*table);
    }

    /// The number under `key`, `fallback` when absent.
    Checked<double> number_of(Table const& table, std::string const& key, double fallback)
    {
        // Only an absent key gives the fallback. A key that is there with the wrong kind of value
        // is an error, so a mistyped option isn't silently replaced by its default.
        auto const found = table.find(key);
        if (found == table.end())
            return fallback;
        // Whole numbers count too, so `volume: 1` works as well as `volume: 1.0`.
        if (auto const* whole = std::get_if<std::int64_t>(&found->second.value))
            return static_cast<double>(*whole);
        // NaN and infinity fall through to the same failure as a text would. Callers rely on a
        // finite result: `millis` could not convert NaN.
        if (auto const* real = std::get_if<double>(&found->second.value); real && std::isfinite(*real))
            return *real;
        return rune::fail(fmt::format("{} is a number", key));
    }

    // The volume under "volume", 1 when absent. Values outside 0 to 1 are refused, not clamped:
    // 1.5 gives the failure "volume is from 0 to 1, and 1.5 isn't".
    Checked<float> volume_of(Table const& table)
    {
        double const volume = WENDLE_SOUND_TRY(number_of(table, "volume", 1.0));
        if (volume < 0 || volume > 1)
            return rune::fail(fmt::format("volume is from 0 to 1, and {} isn't", shortest(volume)));
        return static_cast<float>(volume);
    }

    // The range is checked after narrowing to single precision, so the number tested is the number
    // sent: 19.9999999 becomes 20 and passes. The failure prints the narrowed number too, and
    // `shortest` keeps 19.9 from showing as 19.899999.
    Checked<float> frequency(double hz)
    {
        // The test below is written as "not inside" because NaN fails every comparison; asking
        // whether it is below or above the range would let it through.
        auto const single = static_cast<float>(hz);
        if (!(single >= LOWEST_HZ && single <= HIGHEST_HZ))
            return rune::fail(
                fmt::format("a note is from {} to {} Hz, and {} isn't", LOWEST_HZ, HIGHEST_HZ, shortest(single)));
        return single;
    }

    // Takes the length after `millis` has cut it, so 0.9 ms arrives as 0 and is refused, as is any
    // negative length, while 60000.7 arrives as 60000 and passes.
    Checked<void> length_fits(std::uint32_t ms)
    {
        if (ms < 1 || ms > LONGEST_NOTE)
            return rune::fail(fmt::format("a note lasts from 1 ms to {} s", LONGEST_NOTE / 1000));
        return {};
    }

    /// Milliseconds clamped to 0 to the largest unsigned 32-bit number and
    /// cut toward zero.
    std::uint32_t millis(double ms)
    {
        // The clamp must come before the cast, since casting a double outside the target's range
        // is undefined. -5 gives 0, 12.9 gives 12 and 1e12 gives 4294967295. NaN would pass
        // through the clamp, so `ms` must not be NaN.
        return static_cast<std::uint32_t>(std::clamp(ms, 0.0, double { std::numeric_limits<std::uint32_t>::max() }));
    }

    // A rate and channel count that `shape` has checked and narrowed.
    struct Shape {
        std::uint32_t rate = 0;
        std::uint16_t channels = 0;
    };

    // Both numbers are compared at their full 64 bits and narrowed only afterwards. Narrowed
    // first, 65537 channels would turn into 1 and pass.
    Checked<Shape> shape(std::int64_t rate, std::int64_t channels)
    {
        if (rate < LOWEST_RATE || rate > HIGHEST_RATE)
            return rune::fail(fmt::format("a sound's rate is from {} to {} a second", LOWEST_RATE, HIGHEST_RATE));
        if (channels != 1 && channels != 2)
            return rune::fail(std::string("a sound has 1 channel or 2"));
        return Shape { static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels) };
    }

    // Script integers are signed and ids aren't. A negative one becomes 0 instead of wrapping
    // round, where -1 would be 18446744073709551615.
    std::uint64_t id_of(std::int64_t id)
    {
        return id < 0 ? 0 : static_cast<std::uint64_t>(id);
    }

    // The one place where a sound gets its id and is sent off. The id goes back to the script as
    // soon as the call is sent, so holding one doesn't tell that anything was heard.
    std::int64_t play(SoundSource source, float volume, bool looped)
    {
        std::uint64_t const id = next_id();
        send_call({ call::Play { std::move(source), id, volume, looped } });
        return static_cast<std::int64_t>(id);
    }

    // Plays a sound the plugin declared, with `options` null when the script gave none. The name
    // is looked up first, so an unknown name is reported even when the options are wrong as well.
    Checked<std::int64_t> play_named(std::string_view name, rune::Value const* options)
    {
        bool const declared = host::with([&](host::Host& host) {
            return std::ranges::find(host.declared.sounds, name) != host.declared.sounds.end();
        });
        if (!declared)
            return rune::fail(fmt::format("there's no sound called “{}”: name it in the manifest's [[sounds]]", name));
        Table const table = WENDLE_SOUND_TRY(fields(options));
        float const volume = WENDLE_SOUND_TRY(volume_of(table));
        bool looped = false;
        if (auto const found = table.find("looped"); found != table.end()) {
            // Only a real boolean will do: `looped: 1` is refused, not taken as true.
            auto const* flag = std::get_if<bool>(&found->second.value);
            if (!flag)
                return rune::fail(std::string("looped is true or false"));
            looped = *flag;
        }
        // Only the name is sent, not the sound's bytes.
        return play(Named { std::string(name) }, volume, looped);
    }

    // Builds a note from the options, each with a default: an empty object gives a 440 Hz sine of
    // 200 ms at full volume. When several ranges are broken, the first failure in the order `hz`,
    // `to_hz`, `ms`, `volume` is the one reported.
    Checked<std::int64_t> synth(rune::Value const& options)
    {
        Table const table = WENDLE_SOUND_TRY(fields(&options));
        std::uint8_t wave = 0;
        if (auto const found = table.find("wave"); found != table.end()) {
            auto const* name = std::get_if<std::string>(&found->second.value);
            if (!name)
                return rune::fail(std::string("wave is a name, like \"square\""));
            // The position in this list is the number sent in `Note::wave`, so "saw" is 2 and an
            // absent wave is 0, the sine. Reordering the names would change what every number
            // means to the receiver.
            constexpr std::string_view WAVES[] = { "sine", "square", "saw", "triangle", "noise" };
            auto const known = std::ranges::find(WAVES, *name);
            if (known == std::end(WAVES))
                return rune::fail(fmt::format("there's no wave “{}”: sine, square, saw, triangle or noise", *name));
            wave = static_cast<std::uint8_t>(known - std::begin(WAVES));
        }
        // Every number is read before any range is looked at.
        double const hz = WENDLE_SOUND_TRY(number_of(table, "hz", 440));
        // Falls back to the `hz` just read, not to 440, so `hz: 880` alone starts and ends at 880.
        double const to_hz = WENDLE_SOUND_TRY(number_of(table, "to_hz", hz));
        double const ms = WENDLE_SOUND_TRY(number_of(table, "ms", 200));
        double const attack = WENDLE_SOUND_TRY(number_of(table, "attack", 5));
        double const release = WENDLE_SOUND_TRY(number_of(table, "release", 50));
        Note note;
        // Lengths are clamped, not refused, at this step: an attack of -3 becomes 0. Only `ms` has
        // its range checked afterwards.
        note.ms = millis(ms);
        note.attack = millis(attack);
        note.release = millis(release);
        note.hz = WENDLE_SOUND_TRY(frequency(hz));
        note.to_hz = WENDLE_SOUND_TRY(frequency(to_hz));
        // Spelled out because `WENDLE_SOUND_TRY` moves a value out of the result, and a
        // `Checked<void>` holds none.
        if (auto fits = length_fits(note.ms); !fits)
            return rune::fail(std::move(fits).error());
        note.wave = wave;
        float const volume = WENDLE_SOUND_TRY(volume_of(table));
        return play(note, volume, false);
    }

    /// A function whose arguments the typed adapter has no kind for (a
    /// float, bytes): the count and the interpreter's type errors by hand.
    template<typename Body> rune::NativeFunction by_hand(std::size_t count, Body body)
    {
        return [count, body](rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out) {
            // The bodies index `args` without looking at its size, so the count has to be settled
            // before they run.
            if (argc != count)
                return rune::Status(rune::fail(rune::err::argument_count(argc, count)));
            auto window = cx.window(first, argc);
            if (!window)
                return rune::Status(rune::fail(std::move(window).error()));
            return body(cx, *window, out);
        };
    }

    // Ends a hand-written function: the id goes into the script's output slot, and a failure text
    // becomes a panic carrying that text.
    rune::Status put_id(rune::NativeCall& cx, rune::Output out, Checked<std::int64_t> id)
    {
        if (!id)
            return rune::fail(rune::err::panic(id.error()));
        return out.put(cx, rune::Value::integer(*id));
    }

    rune::Status play_bytes(rune::NativeCall& cx, std::span<rune::Value> args, rune::Output out)
    {
        auto bytes = args[0].bytes_view();
        if (!bytes)
            return rune::fail(rune::err::bad_argument(0, std::move(bytes).error()));
        std::string_view const data = **bytes;
        // Tested before the copy below, so an oversized file costs no second buffer. A file of
        // exactly `FILE_LIMIT` bytes passes.
        if (data.size() > FILE_LIMIT)
            return put_id(cx, out, rune::fail(fmt::format("a sound file is at most {} MB", FILE_LIMIT >> 20)));
        // `data` is only a view of the script's bytes. The message gets a copy of its own, because
        // it outlives this call.
        Encoded encoded { std::vector<std::uint8_t>(data.begin(), data.end()) };
        return put_id(cx, out, play(std::move(encoded), 1.0f, false));
    }

    // Plays a plain note of a given pitch and length at half volume, with a fixed fade at either
    // end. The arguments' types are checked first and give the interpreter's own errors; the
    // ranges come after and give texts.
    rune::Status tone(rune::NativeCall& cx, std::span<rune::Value> args, rune::Output out)
    {
        std::optional<double> const hz = args[0].as_f64();
        if (!hz)
            return rune::fail(rune::adapter::mismatch(0, "f64", args[0]));
        // The length may be a signed or an unsigned integer. An unsigned one beyond the signed
        // maximum gets the "too large" error instead of turning negative in the cast.
        std::int64_t ms = 0;
        if (auto const i = args[1].as_i64())
            ms = *i;
        else if (auto const u = args[1].as_u64(); u && *u <= std::uint64_t { std::numeric_limits<std::int64_t>::max() })
            ms = static_cast<std::int64_t>(*u);
        else if (u)
            return rune::fail(rune::adapter::too_large(1, *u));
        else
            return rune::fail(rune::adapter::mismatch(1, "i64", args[1]));
        // The inner function lets the range checks leave early with a text, which `put_id` then
        // turns into the script's error in one place.
        auto made = [&]() -> Checked<std::int64_t> {
            Note note;
            note.ms = millis(static_cast<double>(ms));
            note.hz = WENDLE_SOUND_TRY(frequency(*hz));
            if (auto fits = length_fits(note.ms); !fits)
                return rune::fail(std::move(fits).error());
            // The same pitch at both ends keeps the tone from sliding.
            note.to_hz = note.hz;
            note.attack = 5;
            note.release = 20;
            return play(note, 0.5f, false);
        }();
        return put_id(cx, out, std::move(made));
    }

} // namespace

namespace {

    /// The script list's items, or the failure when it's no list or longer
    /// than `most`.
    rune::Result<std::span<rune::Value const>, std::string> sample_values(rune::Value const& list, std::size_t most)
    {
        // The span returned borrows the list's own items, so the list must stay alive and
        // unchanged while it is read. The length is checked before any item is looked at, which
        // also bounds what the callers reserve.
        auto items = list.vec_items();
        if (!items)
            return rune::fail(std::string("samples are a list of numbers from -1 to 1"));
        std::span<rune::Value const> const values = **items;
        if (values.size() > most)
            return rune::fail(fmt::format("that's {} samples, and {} is the most at once", values.size(), most));
        return values;
    }

    /// One item as a sample, clamped to −1 to 1 in single precision; none
    /// when it's no finite number.
    std::optional<float> sample_of(rune::Value const& value)
    {
        std::optional<double> number = value.as_f64();
        if (!number) {
            // Integers are samples too, so a script may write 0, 1 or -1 without a decimal point.
            if (auto const whole = value.as_i64())
                number = static_cast<double>(*whole);
            else if (auto const u = value.as_u64();
                     u && *u <= std::uint64_t { std::numeric_limits<std::int64_t>::max() })
                number = static_cast<double>(*u);
        }
        // Has to precede the clamp, which would turn infinity into a valid 1 and let NaN through.
        // A finite number out of range is only clamped: 1.7 becomes 1.
        if (!number || !std::isfinite(*number))
            return std::nullopt;
        return static_cast<float>(std::clamp(*number, -1.0, 1.0));
    }

    /// The 44 bytes before `data` bytes of 16-bit samples, into `out`
    /// reserved for them all.
    std::vector<std::uint8_t> wav_header(std::uint32_t data, std::uint32_t rate, std::uint16_t channels)
    {
        std::vector<std::uint8_t> out;
        // Header and samples fit in this one reservation, so appending the samples later doesn't
        // move the buffer.
        out.reserve(44 + std::size_t { data });
        // The array has five places because a four-letter literal ends in a zero, which isn't
        // copied.
        auto const text = [&](char const(&four)[5]) { out.insert(out.end(), four, four + 4); };
        // WAV numbers are little-endian whatever the machine's order, so they are written byte by
        // byte, the low one first. Bits above the sixteenth are dropped.
        auto const u16 = [&](std::uint32_t value) {
            out.push_back(static_cast<std::uint8_t>(value));
            out.push_back(static_cast<std::uint8_t>(value >> 8));
        };
        auto const u32 = [&](std::uint32_t value) {
            u16(value & 0xFFFF);
            u16(value >> 16);
        };
        text("RIFF");
        // The bytes that follow this field: the 44 of the header less the 8 up to here, plus the
        // samples. Two mono samples are 4 bytes of data and give 40.
        u32(data + 36);
        text("WAVE");
        text("fmt ");
        u32(16);
        // Format 1 is uncompressed integer PCM, which matches the 16 bits a sample declared below.
        u16(1);
        u16(channels);
        u32(rate);
        // Bytes a second, at two bytes a sample: 44100 in stereo gives 176400. The highest rate
        // `shape` allows gives 768000, well within 32 bits.
        u32(rate * channels * 2);
        u16(channels * 2u);
        u16(16);
        text("data");
        u32(data);
        return out;
    }

    /// A sample's two bytes, little-endian, at `at`.
    void put_sample(std::uint8_t* at, float sample)
    {
        // Scaling by 32767 on both sides keeps silence at 0 and the two ends symmetric: 1 gives
        // 32767, -1 gives -32767, and 0.5 gives 16383 because the cast cuts the fraction. NaN
        // would survive both clamps, so `sample` must not be NaN.
        float const scaled = std::clamp(std::clamp(sample, -1.0f, 1.0f) * 32767.0f, -32768.0f, 32767.0f);
        // Going through the signed type keeps a negative sample's two's-complement bits: -32767
        // becomes 0x8001, stored as 01 80.
        auto const bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled));
        at[0] = static_cast<std::uint8_t>(bits);
        at[1] = static_cast<std::uint8_t>(bits >> 8);
    }

    /// Samples go through a small buffer into the reserved file, so its
    /// bytes are written once and never zeroed first.
    constexpr std::size_t CHUNK = 4096;

} // namespace

// Copies a script's list into floats, all or nothing: one bad item fails the whole list. `most`
// counts single samples over all channels, not seconds or stereo pairs. An empty list gives an
// empty vector.
rune::Result<std::vector<float>, std::string> samples_of(rune::Value const& list, std::size_t most)
{
    std::span<rune::Value const> const values = WENDLE_SOUND_TRY(sample_values(list, most));
    std::vector<float> out;
    out.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::optional<float> const sample = sample_of(values[i]);
        // Positions in the message count from 1, so the list's first item is "sample 1".
        if (!sample)
            return rune::fail(fmt::format("sample {} isn't a number", i + 1));
        out.push_back(*sample);
    }
    return out;
}

// Makes a 16-bit WAV file from samples already held as floats, interleaved when there are two
// channels. They must not be NaN, and their size in bytes, two for each, must fit the header's
// 32-bit field along with the 36 added there.
std::vector<std::uint8_t> wav_bytes(std::span<float const> samples, std::uint32_t rate, std::uint16_t channels)
{
    std::vector<std::uint8_t> out = wav_header(static_cast<std::uint32_t>(samples.size() * 2), rate, channels);
    std::array<std::uint8_t, 2 * CHUNK> chunk;
    while (!samples.empty()) {
        // 5000 samples go in two rounds, of 4096 and 904. Only the first `2 * n` bytes of `chunk`
        // are appended, as the rest is stale or was never set.
        std::size_t const n = std::min(samples.size(), CHUNK);
        for (std::size_t i = 0; i < n; ++i)
            put_sample(chunk.data() + 2 * i, samples[i]);
        out.insert(out.end(), chunk.data(), chunk.data() + 2 * n);
        samples = samples.subspan(n);
    }
    return out;
}

// Gives the same file as `samples_of` followed by `wav_bytes`, but reads the script's list
// directly, so no vector of floats is held beside the result.
rune::Result<std::vector<std::uint8_t>, std::string> wav_of(
    rune::Value const& list, std::size_t most, std::uint32_t rate, std::uint16_t channels)
{
    std::span<rune::Value const> values = WENDLE_SOUND_TRY(sample_values(list, most));
    std::vector<std::uint8_t> out = wav_header(static_cast<std::uint32_t>(values.size() * 2), rate, channels);
    std::array<std::uint8_t, 2 * CHUNK> chunk;
    for (std::size_t done = 0; done < values.size();) {
        std::size_t const n = std::min(values.size() - done, CHUNK);
        for (std::size_t i = 0; i < n; ++i) {
            // Items are checked as they are written, so a bad one may turn up after part of the
            // file is built; the failure then drops that part. The position counts across chunks:
            // the third item of the second chunk is 4096 + 2 + 1 = 4099.
            std::optional<float> const sample = sample_of(values[done + i]);
            if (!sample)
                return rune::fail(fmt::format("sample {} isn't a number", done + i + 1));
            put_sample(chunk.data() + 2 * i, *sample);
        }
        out.insert(out.end(), chunk.data(), chunk.data() + 2 * n);
        done += n;
    }
    return out;
}

// Builds the module the interpreter loads as `wendle::sound`. Each entry checks its arguments and
// hands over to the functions above.
rune::Result<rune::Module, rune::ContextError> module()
{
    using rune::Arg;
    using Id = Checked<std::int64_t>;
    using Nothing = Checked<void>;
    rune::Module sound({ "wendle", "sound" });
    WENDLE_REGISTER(sound.function(
        "play", Arg::Text, [](rune::NativeCall&, std::string_view name) -> Id { return play_named(name, nullptr); }));
    WENDLE_REGISTER(sound.function(
        "play_with", Arg::Text, Arg::Any, [](rune::NativeCall&, std::string_view name, rune::Value options) -> Id {
            return play_named(name, &options);
        }));
    // Registered by hand, like `tone` below, because the typed adapter has no kind for bytes or
    // floats.
    WENDLE_REGISTER(sound.function("play_bytes", by_hand(1, &play_bytes)));
    WENDLE_REGISTER(sound.function("tone", by_hand(2, &tone)));
    WENDLE_REGISTER(
        sound.function("synth", Arg::Any, [](rune::NativeCall&, rune::Value options) -> Id { return synth(options); }));
    WENDLE_REGISTER(sound.function("samples", Arg::Any, Arg::Integer, Arg::Integer,
        [](rune::NativeCall&, rune::Value list, std::int64_t rate, std::int64_t channels) -> Id {
            // Must come first, since the checked rate and channels set how many samples may
            // follow: one minute, so 44100 in stereo allows 44100 * 60 * 2 = 5292000.
            Shape const made = WENDLE_SOUND_TRY(shape(rate, channels));
            std::vector<float> samples
                = WENDLE_SOUND_TRY(samples_of(list, std::size_t { made.rate } * 60 * made.channels));
            return play(Samples { std::move(samples), made.rate, made.channels }, 1.0f, false);
        }));
    WENDLE_REGISTER(sound.function(
        "stream", Arg::Integer, Arg::Integer, [](rune::NativeCall&, std::int64_t rate, std::int64_t channels) -> Id {
            // Starts a stream with no samples in it yet. The id returned is what the script gives
            // to `push`.
            Shape const made = WENDLE_SOUND_TRY(shape(rate, channels));
            return play(Stream { made.rate, made.channels }, 1.0f, false);
        }));
    WENDLE_REGISTER(sound.function(
        "push", Arg::Integer, Arg::Any, [](rune::NativeCall&, std::int64_t id, rune::Value list) -> Nothing {
            std::vector<float> samples = WENDLE_SOUND_TRY(samples_of(list, PUSH_LIMIT));
            // The id isn't checked against the streams started, so the script gets no error for
            // one that names none.
            send_call({ call::Push { std::move(samples), id_of(id) } });
            return {};
        }));
    WENDLE_REGISTER(sound.function("stop", Arg::Integer, [](rune::NativeCall&, std::int64_t id) -> Nothing {
        send_call({ call::Stop { id_of(id) } });
        return {};
    }));
    WENDLE_REGISTER(sound.function("stop_all", [](rune::NativeCall&) -> Nothing {
        send_call({ call::StopAll {} });
        return {};
    }));
    WENDLE_REGISTER(sound.function("wav", Arg::Any, Arg::Integer, Arg::Integer,
        [](rune::NativeCall&, rune::Value list, std::int64_t rate,
            std::int64_t channels) -> Checked<std::vector<std::uint8_t>> {
            // The same one-minute limit as for `samples`, but the result is a file's bytes for the
            // script to use, and no sound is started.
            Shape const made = WENDLE_SOUND_TRY(shape(rate, channels));
            return wav_of(list, std::size_t { made.rate } * 60 * made.channels, made.rate, made.channels);
        }));
    return sound;
}

} // namespace wendle_script::sound

#undef WENDLE_SOUND_TRY
