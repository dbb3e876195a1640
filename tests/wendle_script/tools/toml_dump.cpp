// Writes random tables as TOML for toml_oracle.py, a pair of lines each: the
// TOML text's bytes in hex, and the JSON the table should read back as.

#include "wendle_plugin/store.hpp"
#include "wendle_script/formats/toml.hpp"
#include "wendle_script/tools/yaml_values.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    int const count = argc > 1 ? std::stoi(argv[1]) : 10000;
    wendle_script::formats::testing::RandomValues random(206);
    for (int i = 0; i < count; ++i) {
        wendle_plugin::store::Value const table = random.table();
        auto toml = wendle_script::formats::toml_text(table);
        auto json = wendle_script::values::to_json_at(table, 0);
        if (!toml || !json) {
            std::cerr << "table " << i << ": " << (toml ? json.error() : toml.error()) << '\n';
            return 1;
        }
        std::string hex;
        for (unsigned char const c : *toml)
            hex += fmt::format("{:02x}", c);
        std::cout << hex << '\n' << json->dump() << '\n';
    }
}
