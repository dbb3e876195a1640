// Writes random plain values two ways, a pair of lines each: the JSON that
// scripts' values become, and the value itself in a tagged form read by
// json_oracle.py, which holds the first to python3's own JSON reader.
//   t f          true, false
//   i<decimal>   an integer
//   d<hex>       a finite float, as printf's %a
//   n            a float that isn't finite (its JSON is null)
//   s<hex>       a text, its UTF-8 bytes in hex
//   l<count>     a list, its items after it
//   o<count>     an object, each key (as s) followed by its value

#include "wendle_script/host/formats.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <string>

namespace {

using wendle_plugin::store::Value;

class Random {
public:
    explicit Random(std::uint32_t seed)
        : m_random(seed)
    {
    }

    Value make(std::size_t depth)
    {
        // Now and then a spine straight down to the depth limit.
        if (depth == 0 && pick(0, 20) == 0) {
            Value inner = text();
            for (std::size_t d = wendle_script::values::DEPTH_LIMIT; d > 0; --d)
                inner = pick(0, 1) == 0 ? Value(Value::List { std::move(inner) })
                                        : Value(Value::Table { { "k", std::move(inner) } });
            return inner;
        }
        int const most = depth >= 4 ? 4 : 6;
        switch (pick(0, most)) {
        case 0:
            return Value(pick(0, 1) == 1);
        case 1:
            return integer();
        case 2:
            return floating();
        case 3:
        case 4:
            return text();
        case 5: {
            Value::List items;
            for (int i = pick(0, 4); i > 0; --i)
                items.push_back(make(depth + 1));
            return Value(std::move(items));
        }
        default: {
            Value::Table table;
            for (int i = pick(0, 4); i > 0; --i)
                table.insert_or_assign(std::get<std::string>(text().value), make(depth + 1));
            return Value(std::move(table));
        }
        }
    }

private:
    Value integer()
    {
        switch (pick(0, 3)) {
        case 0:
            return Value(std::int64_t { pick(-1000, 1000) });
        case 1:
            return Value(
                pick(0, 1) == 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max());
        default:
            return Value(static_cast<std::int64_t>(m_random()));
        }
    }

    Value floating()
    {
        switch (pick(0, 5)) {
        case 0:
            return Value(std::numeric_limits<double>::quiet_NaN());
        case 1:
            return Value(
                pick(0, 1) == 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
        case 2:
            return Value(static_cast<double>(pick(-100, 100)));
        case 3:
            return Value(pick(0, 1) == 0 ? -0.0 : std::numeric_limits<double>::denorm_min());
        default: {
            double const mantissa = std::uniform_real_distribution<double>(-1.0, 1.0)(m_random);
            return Value(std::ldexp(mantissa, pick(-1070, 1020)));
        }
        }
    }

    Value text()
    {
        static constexpr char const* PIECES[] = { "a", "B", " ", "\"", "\\", "/", "\n", "\t", "\x01", "\x1f", "\x7f",
            "\u00e9", "\u2028", "\u65e5", "\U0001F600", "key", "" };
        std::string out;
        for (int i = pick(0, 5); i > 0; --i)
            out += PIECES[pick(0, std::size(PIECES) - 1)];
        return Value(std::move(out));
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    std::mt19937 m_random;
};

void tagged(Value const& value, std::string& out)
{
    auto hex = [&out](std::string const& bytes) {
        out += 's';
        for (unsigned char const c : bytes)
            out += fmt::format("{:02x}", c);
        out += ' ';
    };
    std::visit(
        [&](auto const& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                out += held ? "t " : "f ";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out += fmt::format("i{} ", held);
            } else if constexpr (std::is_same_v<T, double>) {
                out += std::isfinite(held) ? fmt::format("d{:a} ", held) : std::string("n ");
            } else if constexpr (std::is_same_v<T, std::string>) {
                hex(held);
            } else if constexpr (std::is_same_v<T, Value::List>) {
                out += fmt::format("l{} ", held.size());
                for (Value const& item : held)
                    tagged(item, out);
            } else if constexpr (std::is_same_v<T, Value::Table>) {
                out += fmt::format("o{} ", held.size());
                for (auto const& [key, item] : held) {
                    hex(key);
                    tagged(item, out);
                }
            }
        },
        value.value);
}

} // namespace

int main(int argc, char** argv)
{
    int const count = argc > 1 ? std::stoi(argv[1]) : 1000;
    Random random(187);
    for (int i = 0; i < count; ++i) {
        Value const value = random.make(0);
        auto json = wendle_script::values::to_json_at(value, 0);
        if (!json) {
            std::cerr << "value " << i << ": " << json.error() << '\n';
            return 1;
        }
        std::string line;
        tagged(value, line);
        // Written as `json::text` writes it for scripts; the tree is only
        // the conversion's check of depth.
        std::cout << wendle_script::host::compact_json(value) << '\n' << line << '\n';
    }
}
