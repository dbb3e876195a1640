// Writes plain values as YAML for yaml_oracle.py, a pair of lines each: the
// YAML text's bytes in hex, and as JSON what a reader that types nothing
// (python3-yaml's BaseLoader) should find in it, every scalar the text it was
// written as. With "typed" after the count, the JSON is what a reader that
// types plain scalars by YAML 1.1's rules (its SafeLoader) should find: each
// value of the kind it was written as, and first a table of texts that such a
// reader would take for a number, a date or a word of its own if plain.

#include "wendle_plugin/store.hpp"
#include "wendle_script/formats/yaml.hpp"
#include "wendle_script/tools/yaml_values.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

namespace {

using wendle_plugin::store::Value;
using wendle_script::formats::Json;

Json as_written(Value const& value, bool typed)
{
    return std::visit(
        [typed](auto const& held) -> Json {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                return typed ? Json(held) : Json(held ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return typed ? Json(held) : Json(fmt::format("{}", held));
            } else if constexpr (std::is_same_v<T, double>) {
                return typed ? Json(held) : Json(wendle_script::formats::yaml_real(held));
            } else if constexpr (std::is_same_v<T, std::string>) {
                return Json(held);
            } else if constexpr (std::is_same_v<T, Value::List>) {
                Json out = Json::array();
                for (Value const& item : held)
                    out.push_back(as_written(item, typed));
                return out;
            } else {
                Json out = Json::object();
                for (auto const& [key, item] : held)
                    out[key] = as_written(item, typed);
                return out;
            }
        },
        value.value);
}

} // namespace

// Texts a YAML 1.1 reader types when they stand plain.
constexpr char const* TYPED_IF_PLAIN[] = { "1_000", "0_1", "0b101", "+0b1", "1.5_0", "2024-01-01",
    "2024-01-01 10:00:00", "1:20", "190:20:30", "+1", "+.5", "0o17", "017", "0x_1f", "1e3", "+12.5e-3", ".5", "-.inf",
    ".NaN", "<<", "=", "~", "Yes", "oFF", "1,000", "3 apples" };

int main(int argc, char** argv)
{
    int const count = argc > 1 ? std::stoi(argv[1]) : 10000;
    bool const typed = argc > 2 && std::string_view(argv[2]) == "typed";
    wendle_script::formats::testing::RandomValues random(188);
    for (int i = 0; i < count; ++i) {
        auto const fixed = static_cast<std::size_t>(i);
        Value const value = typed && fixed < std::size(TYPED_IF_PLAIN)
            ? Value(Value::Table { { TYPED_IF_PLAIN[fixed], Value(std::string(TYPED_IF_PLAIN[fixed])) } })
            : random.make(0);
        auto yaml = wendle_script::formats::yaml_text(value);
        if (!yaml) {
            std::cerr << "value " << i << ": " << yaml.error() << '\n';
            return 1;
        }
        std::string hex;
        for (unsigned char const c : *yaml)
            hex += fmt::format("{:02x}", c);
        std::cout << hex << '\n' << as_written(value, typed).dump() << '\n';
    }
}
