#pragma once

#include "crdt/bytes.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

// The column encodings of change blocks and state tables. Readers either
// know how many values a column holds (a column inside a record) or read a
// column's whole byte string and are told the most values it may hold; a
// segment claiming more than that is an error before anything is stored, so
// a run of 2^60 values costs nothing.
namespace crdt::column {

/// Run-length column of unsigned numbers (varints): runs for every stretch of
/// two or more equal values, literal segments for the rest.
void write_unsigned(Writer& out, std::span<uint64_t const> values);
/// Reads exactly `count` values.
wendle_shared::Result<void> read_unsigned(Reader& in, size_t count, std::vector<uint64_t>& out);

/// Run-length column of raw bytes.
void write_bytes(Writer& out, std::span<uint8_t const> values);

/// Delta column: the differences of consecutive values (the first from 0)
/// as signed 128-bit numbers in a run-length column.
void write_delta(Writer& out, std::span<int64_t const> values);
/// Reads to the end, at most `most` values; every value must lie in
/// [`lowest`, `highest`], checked as it is rebuilt, so the sums never leave
/// the 64-bit range.
wendle_shared::Result<void> read_delta_all(
    Reader& in, size_t most, int64_t lowest, int64_t highest, std::vector<int64_t>& out);

/// Boolean column: alternating run lengths starting with false. No values,
/// no bytes.
void write_bools(Writer& out, std::span<uint8_t const> values);
wendle_shared::Result<void> read_bools(Reader& in, size_t count, std::vector<uint8_t>& out);

/// Delta-of-delta column of signed 64-bit values: the first value, the bits
/// used in the stream's last byte, then one prefix code per later value.
/// The arithmetic wraps at 64 bits on both sides, so every value round-trips.
void write_dod(Writer& out, std::span<int64_t const> values);
wendle_shared::Result<void> read_dod(Reader& in, size_t count, std::vector<int64_t>& out);

/// Reads a run-length column one value at a time up to the end of its
/// bytes, refusing any segment that would take it past `most` values. The
/// values are unsigned varints (`uint64_t`), raw bytes (`uint8_t`) or
/// signed 128-bit varints (`Int128`).
template<typename T> class RunReader {
public:
    RunReader(std::string_view bytes, size_t most)
        : m_in(bytes)
        , m_most(most)
    {
    }

    /// No values left.
    bool at_end() const { return m_left == 0 && m_in.at_end(); }

    wendle_shared::Result<T> next()
    {
        while (m_left == 0) {
            if (m_in.at_end())
                return damaged("a column ends too early");
            int64_t const length = WENDLE_TRY(m_in.svarint());
            uint64_t const count = length > 0 ? static_cast<uint64_t>(length) : 0ull - static_cast<uint64_t>(length);
            if (count > m_most - m_taken || (length < 0 && count > m_in.remaining()))
                return damaged("a column claims more values than it can hold");
            m_taken += count;
            m_left = count;
            m_repeat = length > 0;
            if (m_repeat)
                m_value = WENDLE_TRY(get());
        }
        --m_left;
        if (m_repeat)
            return m_value;
        return get();
    }

private:
    wendle_shared::Result<T> get()
    {
        if constexpr (std::is_same_v<T, uint8_t>)
            return m_in.byte();
        else if constexpr (std::is_same_v<T, Int128>)
            return m_in.svarint128();
        else
            return m_in.varint();
    }

    Reader m_in;
    size_t m_most;
    size_t m_taken = 0;
    uint64_t m_left = 0;
    bool m_repeat = false;
    T m_value {};
};

/// Reads a delta column one value at a time; every value must lie in
/// [`lowest`, `highest`], checked as it is rebuilt.
class DeltaReader {
public:
    DeltaReader(std::string_view bytes, size_t most, int64_t lowest, int64_t highest)
        : m_runs(bytes, most)
        , m_lowest(lowest)
        , m_highest(highest)
    {
    }

    bool at_end() const { return m_runs.at_end(); }

    wendle_shared::Result<int64_t> next()
    {
        Int128 const delta = WENDLE_TRY(m_runs.next());
        // The sum stays inside [lowest, highest], so a delta within the
        // range's width can't overflow it.
        Int128 const width = static_cast<Int128>(m_highest) - m_lowest;
        if (delta > width || delta < -width)
            return damaged("a column's value is out of range");
        m_value += delta;
        if (m_value < m_lowest || m_value > m_highest)
            return damaged("a column's value is out of range");
        return static_cast<int64_t>(m_value);
    }

private:
    RunReader<Int128> m_runs;
    int64_t m_lowest;
    int64_t m_highest;
    Int128 m_value = 0;
};

} // namespace crdt::column
