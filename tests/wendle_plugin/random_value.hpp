/*
 * Draws a nested store value from a 64-bit generator started with the caller's seed. value picks a
 * kind and, for lists and tables, goes one level deeper through itself or table, while table fills
 * its entries from key and value. The depth passed along counts up and ends the nesting at 6. All
 * draws move the same generator on, so the order of calls decides what comes out.
 */
#pragma once
// Random plugin values for round-trip tests: every member, nested a few
// levels, with keys that need quoting (dots, blanks, non-ASCII, the empty
// key). No NaN, which would never equal its read-back.

#include "wendle_plugin/store.hpp"

#include <cmath>
#include <cstring>
#include <random>

namespace wendle_plugin::testing {

class RandomValues {
public:
    explicit RandomValues(std::uint64_t seed)
        : m_random(seed)
    {
    }

    store::Value value(int depth)
    {
        // From depth 6 only the four flat kinds are drawn. Without this cap the recursion would
        // have no fixed bound.
        int const kinds = depth >= 6 ? 4 : 6;
        switch (pick(kinds)) {
        case 0:
            return store::Value(pick(2) == 1);
        case 1:
            return store::Value(integer());
        case 2:
            return store::Value(real());
        case 3:
            return store::Value(text());
        case 4: {
            store::Value::List list;
            int const count = pick(4);
            // Lists of tables alone are written as [[sections]]; make them often.
            bool const tables = pick(2) == 0;
            for (int i = 0; i < count; ++i)
                list.push_back(tables ? table(depth + 1) : value(depth + 1));
            return store::Value(std::move(list));
        }
        default:
            return table(depth + 1);
        }
    }

    store::Value table(int depth)
    {
        store::Value::Table table;
        int const count = depth >= 6 ? 0 : pick(4);
        // value has already added one before calling table, so the depth is passed on unchanged:
        // value(5) calls table(6), which stays empty. A repeated key replaces the earlier entry,
        // so the table may end up with fewer than count entries.
        for (int i = 0; i < count; ++i)
            table.insert_or_assign(key(), value(depth));
        return store::Value(std::move(table));
    }

    std::string key()
    {
        static constexpr std::string_view KEYS[] = { "a", "b", "B", "x_1", "a.b", "with space", "", "\u00e9t\u00e9",
            "$__toml_private_datetime", "k-9", "quote\"d", "back\\slash", "tab\tkey", "\u65e5\u672c" };
        return std::string(KEYS[static_cast<std::size_t>(pick(std::size(KEYS)))]);
    }

private:
    // Gives 0 to count - 1, so count must not be 0: pick(4) gives 0 to 3.
    int pick(std::size_t count) { return static_cast<int>(m_random() % count); }

    std::int64_t integer()
    {
        switch (pick(4)) {
        case 0:
            return INT64_MIN;
        case 1:
            return INT64_MAX;
        default:
            // The shift of 0 to 63 bits spreads sizes from full width down to 0 or -1; shifting by
            // 64 would be undefined.
            return static_cast<std::int64_t>(m_random()) >> pick(64);
        }
    }

    double real()
    {
        switch (pick(8)) {
        case 0:
            return INFINITY;
        case 1:
            return -INFINITY;
        case 2:
            return -0.0;
        case 3:
            return static_cast<double>(static_cast<std::int64_t>(m_random() % 2000) - 1000);
        default: {
            // Any bit pattern may come up, subnormals and huge values included; a NaN one is
            // swapped for 0.5.
            std::uint64_t bits = m_random();
            double value = 0.0;
            std::memcpy(&value, &bits, sizeof value);
            return std::isnan(value) ? 0.5 : value;
        }
        }
    }

    std::string text()
    {
        // Joining up to four pieces also makes runs that aren't listed, such as a backslash right
        // before a quote.
        static constexpr std::string_view PIECES[] = { "", "plain", " ", "\"", "\\", "\n", "\r\n", "\t", "\x01", "\x7f",
            "'''", "\"\"\"", "\u00e9", "\U0001F600", "# not a comment", "[x]", "a = 1" };
        std::string out;
        int const count = pick(5);
        for (int i = 0; i < count; ++i)
            out += PIECES[static_cast<std::size_t>(pick(std::size(PIECES)))];
        return out;
    }

    std::mt19937_64 m_random;
};

} // namespace wendle_plugin::testing
