#pragma once
// Installed plugins for the theme and icon-pack tests: a configuration folder
// with plugin folders under "plugins", each with its plugin.toml.

#include <string>
#include <string_view>

#include "support/temp_dir.hpp"

namespace wendle_ui_test {

/// Writes "plugins/{id}/plugin.toml" with the id and name, and `rest` after them.
inline void add_plugin(
    wendle_test::TempDir const& config, std::string_view id, std::string_view name, std::string_view rest = "")
{
    std::string text = "id = \"" + std::string(id) + "\"\nname = \"" + std::string(name)
        + "\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n" + std::string(rest);
    config.write("plugins/" + std::string(id) + "/plugin.toml", text);
}

} // namespace wendle_ui_test
