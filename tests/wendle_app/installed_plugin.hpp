#pragma once

// A plugin with a main script written into an opened application's
// configuration folder, read as installed and approved, as the Plugins page
// would leave it.

#include <filesystem>
#include <string>

#include "opened.hpp"
#include "wendle_plugin/installed.hpp"

#include <gtest/gtest.h>

namespace wendle_test {

/// Installs and approves `id` (named `name`, by Acme) whose `main.rn` is
/// `script`, asking for `permissions` (quoted names, comma-separated).
inline wendle_plugin::manifest::Manifest install_plugin(Opened& opened, std::string const& id, std::string const& name,
    std::string const& script, std::string const& permissions)
{
    std::filesystem::path const folder = opened.home.config() / "plugins" / id;
    write_file(folder / "plugin.toml",
        "id = \"" + id + "\"\nname = \"" + name
            + "\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\npermissions = ["
            + permissions + "]\n");
    write_file(folder / "main.rn", script);
    wendle_app::app::Plugins& plugins = opened.app->plugins_mut();
    plugins.installed = wendle_plugin::installed::installed(opened.home.config());
    wendle_plugin::installed::Installed const* installed = plugins.find(id);
    EXPECT_TRUE(installed && installed->manifest) << id;
    plugins.grants.approve(*installed->manifest);
    return *installed->manifest;
}

} // namespace wendle_test
