// Writes random plain values as YAML for yaml_oracle.py, a pair of lines
// each: the YAML text's bytes in hex, and as JSON what a reader that types
// nothing (python3-yaml's BaseLoader) should find in it, every scalar the
// text it was written as.

#include "wendle_plugin/store.hpp"
#include "wendle_script/formats/yaml.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>

namespace {

using wendle_plugin::store::Value;
using wendle_script::formats::Json;

class Random {
public:
    explicit Random(std::uint32_t seed)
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

Json as_written(Value const& value)
{
    return std::visit(
        [](auto const& held) -> Json {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                return Json(held ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return Json(fmt::format("{}", held));
            } else if constexpr (std::is_same_v<T, double>) {
                return Json(wendle_script::formats::yaml_real(held));
            } else if constexpr (std::is_same_v<T, std::string>) {
                return Json(held);
            } else if constexpr (std::is_same_v<T, Value::List>) {
                Json out = Json::array();
                for (Value const& item : held)
                    out.push_back(as_written(item));
                return out;
            } else {
                Json out = Json::object();
                for (auto const& [key, item] : held)
                    out[key] = as_written(item);
                return out;
            }
        },
        value.value);
}

} // namespace

int main(int argc, char** argv)
{
    int const count = argc > 1 ? std::stoi(argv[1]) : 10000;
    Random random(188);
    for (int i = 0; i < count; ++i) {
        Value const value = random.make(0);
        auto yaml = wendle_script::formats::yaml_text(value);
        if (!yaml) {
            std::cerr << "value " << i << ": " << yaml.error() << '\n';
            return 1;
        }
        std::string hex;
        for (unsigned char const c : *yaml)
            hex += fmt::format("{:02x}", c);
        std::cout << hex << '\n' << as_written(value).dump() << '\n';
    }
}
