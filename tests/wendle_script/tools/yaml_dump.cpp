// Writes random plain values as YAML for yaml_oracle.py, a pair of lines
// each: the YAML text's bytes in hex, and as JSON what a reader that types
// nothing (python3-yaml's BaseLoader) should find in it, every scalar the
// text it was written as.

#include "wendle_plugin/store.hpp"
#include "wendle_script/formats/yaml.hpp"
#include "wendle_script/tools/yaml_values.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>

namespace {

using wendle_plugin::store::Value;
using wendle_script::formats::Json;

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
    wendle_script::formats::testing::RandomValues random(188);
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
