/*
 * Encodes and decodes columns of numbers as runs and literals, deltas, alternating boolean runs or
 * bit-packed deltas of deltas. The run-length writers share one template that differs only in how
 * a single value is put. The readers append to the caller's vector and check a claimed count
 * before storing, so on an error the vector may already hold values decoded earlier. Where a count
 * is passed, it isn't in the column's bytes: the caller must know it, and reading stops once it is
 * reached.
 */
#include "crdt/columns.hpp"

#include <limits>

namespace crdt::column {

using wendle_shared::Result;

namespace {

    // Writes runs of equal values and literal segments of single ones.
    template<typename T, typename Put> void write_runs(Writer& out, std::span<T const> values, Put put)
    {
        // Start of the single values not yet written. It moves only when a run is written, so lone
        // values pile up behind `at` until a run or the end flushes them. For 7, 7, 7, 1, 2 the
        // output is 3, 7, then -2, 1, 2.
        size_t literal_start = 0;
        size_t at = 0;
        auto flush_literals = [&](size_t end) {
            // Without this, a run at the start or right after another run would be preceded by a
            // zero-length segment.
            if (end == literal_start)
                return;
            out.svarint(-static_cast<int64_t>(end - literal_start));
            for (size_t index = literal_start; index < end; ++index)
                put(values[index]);
        };
        while (at < values.size()) {
            size_t end = at + 1;
            while (end < values.size() && values[end] == values[at])
                ++end;
            if (end - at >= 2) {
                flush_literals(at);
                out.svarint(static_cast<int64_t>(end - at));
                put(values[at]);
                literal_start = end;
            }
            at = end;
        }
        flush_literals(values.size());
    }

    // Reads one segment, adding at most `room` values.
    template<typename T, typename Get> Result<void> read_segment(Reader& in, size_t room, std::vector<T>& out, Get get)
    {
        int64_t const length = WENDLE_TRY(in.svarint());
        if (length > 0) {
            // The check must come before the insert, as a run of any length takes only a few
            // bytes.
            if (static_cast<uint64_t>(length) > room)
                return damaged("a column claims more values than it can hold");
            T const value = WENDLE_TRY(get(in));
            out.insert(out.end(), static_cast<size_t>(length), value);
            return {};
        }
        // Zero is no segment at all; some writers may leave one.
        uint64_t const count = 0ull - static_cast<uint64_t>(length);
        // Literals take at least one byte each, so a count above the bytes left can't be honest.
        // Negating in unsigned arithmetic also keeps the lowest `int64_t` defined.
        if (count > room || count > in.remaining())
            return damaged("a column claims more values than it can hold");
        for (uint64_t index = 0; index < count; ++index)
            out.push_back(WENDLE_TRY(get(in)));
        return {};
    }

    template<typename T, typename Get> Result<void> read_runs(Reader& in, size_t count, std::vector<T>& out, Get get)
    {
        // `out` may already hold values, so the goal counts from its present size. Each segment
        // gets only the room still left, so the loop ends exactly on the goal.
        size_t const goal = out.size() + count;
        while (out.size() < goal)
            WENDLE_TRY(read_segment(in, goal - out.size(), out, get));
        return {};
    }

    Result<uint64_t> get_unsigned(Reader& in)
    {
        return in.varint();
    }

    // Appends bits most significant first.
    class BitWriter {
    public:
        void put(uint64_t value, int bits)
        {
            for (int bit = bits - 1; bit >= 0; --bit) {
                if (m_used == 8) {
                    m_bytes.push_back(0);
                    m_used = 0;
                }
                // `m_used` is the next free bit counted from the top: 0 sets 0x80, 7 sets 0x01.
                if ((value >> bit) & 1)
                    m_bytes.back() = static_cast<char>(static_cast<uint8_t>(m_bytes.back()) | (0x80 >> m_used));
                ++m_used;
            }
        }
        std::string const& bytes() const { return m_bytes; }
        // Bits of the last byte in use: 1 to 8, or 0 for no bits at all.
        uint8_t used() const { return m_bytes.empty() ? 0 : static_cast<uint8_t>(m_used); }

    private:
        std::string m_bytes;
        // Starting at 8 makes the absent last byte count as full, so the first bit appends one.
        int m_used = 8;
    };

    class BitReader {
    public:
        explicit BitReader(std::string_view bytes)
            : m_bytes(bytes)
        {
        }
        Result<uint64_t> get(int bits)
        {
            // `m_at` never passes the total number of bits, so the subtraction can't wrap.
            if (static_cast<size_t>(bits) > m_bytes.size() * 8 - m_at)
                return damaged("a column's bits run past the end");
            uint64_t value = 0;
            for (int bit = 0; bit < bits; ++bit, ++m_at) {
                auto const byte = static_cast<uint8_t>(m_bytes[m_at / 8]);
                value = value << 1 | ((byte >> (7 - m_at % 8)) & 1);
            }
            return value;
        }
        size_t bits_read() const { return m_at; }

    private:
        std::string_view m_bytes;
        size_t m_at = 0;
    };

    // A range of differences and its code. The payload is the difference plus `bias`, which maps
    // `lowest` to 0 and `highest` to all ones: with 7 bits, -63 becomes 0 and 64 becomes 127.
    struct Code {
        int prefix_bits;
        uint64_t prefix;
        int payload_bits;
        int64_t bias;
        int64_t lowest;
        int64_t highest;
    };

    // The prefix codes below the 64-bit escape, shortest first.
    constexpr Code CODES[] = {
        { 2, 0b10, 7, 63, -63, 64 },
        { 3, 0b110, 9, 255, -255, 256 },
        { 4, 0b1110, 12, 2047, -2047, 2048 },
        { 5, 0b11110, 21, 1048575, -1048575, 1048576 },
    };

    // Zero takes a single 0 bit; other values take the first range that fits. 5 is written as 10
    // and then 68 in 7 bits, while 65 needs 110 and then 320 in 9 bits.
    void put_dod(BitWriter& bits, int64_t dod)
    {
        if (dod == 0) {
            bits.put(0, 1);
            return;
        }
        for (Code const& code : CODES) {
            if (dod >= code.lowest && dod <= code.highest) {
                bits.put(code.prefix, code.prefix_bits);
                bits.put(static_cast<uint64_t>(dod + code.bias), code.payload_bits);
                return;
            }
        }
        bits.put(0b11111, 5);
        bits.put(static_cast<uint64_t>(dod), 64);
    }

    // Counts leading ones, up to five. One to four ones end in a zero and pick `CODES[ones - 1]`,
    // so the table's order must match its prefixes; five ones have no closing zero and announce a
    // raw 64-bit value. The result is unsigned so that the caller's sums can wrap.
    Result<uint64_t> get_dod(BitReader& bits)
    {
        int ones = 0;
        while (ones < 5) {
            if (WENDLE_TRY(bits.get(1)) == 0)
                break;
            ++ones;
        }
        if (ones == 0)
            return 0;
        if (ones == 5)
            return bits.get(64);
        Code const& code = CODES[ones - 1];
        uint64_t const payload = WENDLE_TRY(bits.get(code.payload_bits));
        return static_cast<uint64_t>(static_cast<int64_t>(payload) - code.bias);
    }

} // namespace

void write_unsigned(Writer& out, std::span<uint64_t const> values)
{
    write_runs(out, values, [&](uint64_t value) { out.varint(value); });
}

Result<void> read_unsigned(Reader& in, size_t count, std::vector<uint64_t>& out)
{
    return read_runs(in, count, out, get_unsigned);
}

void write_bytes(Writer& out, std::span<uint8_t const> values)
{
    write_runs(out, values, [&](uint8_t value) { out.byte(value); });
}

void write_delta(Writer& out, std::span<int64_t const> values)
{
    // The difference of two 64-bit values can need 65 bits, hence the wider type. Evenly spaced
    // values become runs: 10, 12, 14 gives 10, 2, 2.
    std::vector<Int128> deltas;
    deltas.reserve(values.size());
    Int128 previous = 0;
    for (int64_t value : values) {
        deltas.push_back(static_cast<Int128>(value) - previous);
        previous = value;
    }
    write_runs(out, std::span<Int128 const>(deltas), [&](Int128 delta) { out.svarint128(delta); });
}

Result<void> read_delta_all(Reader& in, size_t most, int64_t lowest, int64_t highest, std::vector<int64_t>& out)
{
    DeltaReader values(in.rest(), most, lowest, highest);
    while (!values.at_end())
        out.push_back(WENDLE_TRY(values.next()));
    // `values` reads through its own reader, so `in` has to be moved past the column separately.
    in.skip(in.remaining());
    return {};
}

void write_bools(Writer& out, std::span<uint8_t const> values)
{
    bool current = false;
    uint64_t run = 0;
    for (uint8_t value : values) {
        // The first run counts false values, so a column that starts with true opens with a run of
        // 0: true, true, false is written as 0, 2, 1.
        if ((value != 0) != current) {
            out.varint(run);
            current = !current;
            run = 0;
        }
        ++run;
    }
    if (!values.empty())
        out.varint(run);
}

Result<void> read_bools(Reader& in, size_t count, std::vector<uint8_t>& out)
{
    size_t const goal = out.size() + count;
    bool current = false;
    while (out.size() < goal) {
        uint64_t const run = WENDLE_TRY(in.varint());
        // A run of 0 passes and only flips `current`, which a column starting with true relies on.
        if (run > goal - out.size())
            return damaged("a column claims more values than it can hold");
        out.insert(out.end(), static_cast<size_t>(run), current ? 1 : 0);
        current = !current;
    }
    return {};
}

void write_dod(Writer& out, std::span<int64_t const> values)
{
    if (values.empty()) {
        out.byte(0);
        out.byte(0);
        return;
    }
    out.byte(1);
    out.svarint(values[0]);
    // The bits are gathered apart because the count for their last byte goes in front of them. For
    // 100, 110, 120, 125 the differences of differences are 10, 0, -5, taking 9 + 1 + 9 = 19 bits:
    // three bytes, 3 bits used in the last.
    BitWriter bits;
    // Unsigned, because overflow in the signed subtractions would be undefined.
    uint64_t previous = static_cast<uint64_t>(values[0]);
    uint64_t previous_delta = 0;
    for (size_t index = 1; index < values.size(); ++index) {
        uint64_t const value = static_cast<uint64_t>(values[index]);
        uint64_t const delta = value - previous;
        put_dod(bits, static_cast<int64_t>(delta - previous_delta));
        previous = value;
        previous_delta = delta;
    }
    out.byte(bits.used());
    out.raw(bits.bytes());
}

Result<void> read_dod(Reader& in, size_t count, std::vector<int64_t>& out)
{
    bool const present = WENDLE_TRY(in.option());
    // The presence flag must agree with `count`; past this block `count` is at least 1, so `count
    // - 1` below can't wrap.
    if (present != (count > 0))
        return damaged(present ? "a column holds a value too many" : "a column is missing its values");
    if (!present) {
        if (WENDLE_TRY(in.byte()) != 0)
            return damaged("an empty column has bits");
        return {};
    }
    uint64_t value = static_cast<uint64_t>(WENDLE_TRY(in.svarint()));
    uint8_t const used = WENDLE_TRY(in.byte());
    if (used > 8)
        return damaged("a column's last byte has more than 8 bits");
    // Every code takes at least one bit.
    if (count - 1 > in.remaining() * 8)
        return damaged("a column claims more values than it can hold");
    out.reserve(out.size() + count);
    out.push_back(static_cast<int64_t>(value));
    BitReader bits(in.rest());
    uint64_t delta = 0;
    for (size_t index = 1; index < count; ++index) {
        delta += WENDLE_TRY(get_dod(bits));
        value += delta;
        out.push_back(static_cast<int64_t>(value));
    }
    size_t const bits_read = bits.bits_read();
    // Bytes the codes touched, rounded up: 19 bits make 3. What follows them in `in` is left for
    // the next read.
    size_t const bytes = (bits_read + 7) / 8;
    // A full last byte counts as 8, not 0, matching `BitWriter::used`: 16 bits give 8, 19 give 3,
    // and a single value with no codes gives 0.
    auto const expected_used = static_cast<uint8_t>(bits_read == 0 ? 0 : (bits_read % 8 == 0 ? 8 : bits_read % 8));
    if (used != expected_used)
        return damaged("a column's bit count doesn't match its values");
    in.skip(bytes);
    return {};
}

} // namespace crdt::column
