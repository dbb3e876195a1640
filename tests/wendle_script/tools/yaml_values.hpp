#pragma once

// Random plain values for checking the YAML and TOML written for scripts: every kind
// a script can hand over, all numbers finite, texts built from the pieces
// that quoting and escaping have to get right.

#include "wendle_plugin/store.hpp"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

namespace wendle_script::formats::testing {

using wendle_plugin::store::Value;

class RandomValues {
public:
    explicit RandomValues(std::uint32_t seed)
        : m_random(seed)
    {
    }

    Value make(std::size_t depth)
    {
        switch (pick(0, depth >= 5 ? 3 : 5)) {
        case 0:
            return Value(pick(0, 1) == 1);
        case 1:
            return Value(static_cast<std::int64_t>(m_random()) * (pick(0, 1) ? 1 : -1));
        case 2: {
            double const x = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(m_random), pick(-40, 70));
            return Value(pick(0, 3) == 0 ? std::round(x) : x);
        }
        case 3:
            return Value(text());
        case 4: {
            Value::List items;
            for (int i = pick(0, 3); i > 0; --i)
                items.push_back(make(depth + 1));
            return Value(std::move(items));
        }
        default: {
            Value::Table table;
            for (int i = pick(0, 3); i > 0; --i)
                table.insert_or_assign(text(), make(depth + 1));
            return Value(std::move(table));
        }
        }
    }

    /// A table at the top, as TOML holds a document.
    Value table()
    {
        Value::Table table;
        for (int i = pick(0, 4); i > 0; --i)
            table.insert_or_assign(text(), make(1));
        return Value(std::move(table));
    }

private:
    std::string text()
    {
        static constexpr char const* PIECES[] = { "a", "Z", " ", "-", ":", "#", "'", "\"", "\\", "\n", "\t", "\r",
            "\x01", "\x08", "\x0b", "\x0c", "\x1b", "\x7f", "0x", "0o", "1", ".", "e", "+", "~", "null", "Null", "true",
            "yes", "Off", "nan", "inf", "\u00e9", "\u0085", "\u00a0", "\u2028", "\ufeff", "\U0001F600", "[", "{", "!",
            "&", "*", "%", "@", "`", "|", ">", "?", "," };
        std::string out;
        for (int i = pick(0, 4); i > 0; --i)
            out += PIECES[pick(0, std::size(PIECES) - 1)];
        return out;
    }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    std::mt19937 m_random;
};

} // namespace wendle_script::formats::testing
