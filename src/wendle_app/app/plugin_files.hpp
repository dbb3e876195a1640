#pragma once

// A plugin's own files in the window's tabs: opened only from the plugin's
// files folder, marked as the plugin's, and named after it.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "wendle_app/app/steps.hpp"
#include "wendle_script/from_script.hpp"

namespace wendle_app::app {

class WendleApp;

namespace plugin_files {

    /// The plugin's files folder, "{base}/plugin-data/{id}/files", where
    /// the base is the preview's data folder during a preview and the
    /// configuration folder otherwise; none without either.
    std::optional<std::filesystem::path> folder(WendleApp const& app, std::string const& plugin);
    /// Whether `path` is one of the plugin's own notes: inside its files
    /// folder by plain names only, and still inside once every link on the
    /// way is followed.
    bool own_note(std::filesystem::path const& folder, std::filesystem::path const& path);
    /// The plugin's name and where `path` lies in its files folder, with
    /// forward slashes: its last part when it lies elsewhere.
    std::pair<std::string, std::string> parts(
        WendleApp const& app, std::string const& plugin, std::filesystem::path const& path);
    /// Opens one of the plugin's own notes in a kept tab it owns, titled
    /// "{stem} · {plugin name}"; anything else gets one warning in its log.
    void open(WendleApp& app, std::string const& plugin, std::filesystem::path const& path, bool read_only);

} // namespace plugin_files

struct Steps::PluginFilesSteps {
    /// Shows a panel or tab view a preview waits for, once its plugin adds
    /// it: named by its key, or by "{plugin}/{key}". The wait ends with the
    /// first match.
    static void open_previewed(
        WendleApp& app, std::string const& plugin, wendle_script::Surface surface, std::string const& key);
};
using PluginFilesSteps = Steps::PluginFilesSteps;

} // namespace wendle_app::app
