#pragma once

// What a start opens: the plugin folders a preview loads, the frame
// recorder, the vault and the files shown first; where preview vaults go;
// and the id that names this installation.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_app/launch.hpp"
#include "wendle_app/record.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_shared/result.hpp"
#include "wendle_ui/config.hpp"

namespace wendle_app::app {

/// What a start settled before any vault is open.
struct StartChoice {
    std::optional<std::filesystem::path> vault;
    /// The vault was named on the command line or made for a preview, rather
    /// than remembered or the default one.
    bool vault_from_launch = false;
    /// The sample files a preview shows, in the order written.
    std::vector<std::filesystem::path> samples;
    /// A file named on the command line, opened once the window is up.
    std::optional<std::filesystem::path> file;
    /// A preview's plugin folders, read.
    std::vector<wendle_plugin::installed::Installed> preview_plugins;
    std::optional<std::filesystem::path> preview_data;
    bool trust = false;
    std::optional<record::Recorder> recorder;
};

/// Whether the screen runs on a fresh sample vault.
bool needs_sample_vault(Preview::Kind kind);

/// Writes the screen's sample into `folder`; the files it shows.
std::vector<std::filesystem::path> write_sample(Preview::Kind kind, std::filesystem::path const& folder);

/// Settles the start from the launch and the session. Fails only when the
/// record folder can't be made, with the system's reason; nothing of a vault
/// is touched before that.
wendle_shared::Result<StartChoice> choose_start(Launch const& launch, wendle_ui::config::Session const& session);

/// Why the vault or file at `path` can't be opened: the system's reason when
/// nothing is there or it can't be read, and a word of its own for what is
/// neither a folder nor a file; none when it can be.
std::optional<std::string> unopenable(std::filesystem::path const& path);

/// The vault the launch names, with why it can't be opened, when the start
/// would look at it and it can't be; none otherwise.
std::optional<std::pair<std::filesystem::path, std::string>> refused_vault(Launch const& launch);

/// A fresh folder name for a preview vault in the system's temporary folder:
/// "wendle-preview-{pid}-{hash:x}", the hash of the screen's words, a 0xff
/// byte and a per-process count, so that no two calls give the same.
std::filesystem::path preview_vault(std::optional<Preview> const& preview);

/// Where a preview's plugins keep their data: "wendle-preview-{pid}-data".
std::filesystem::path preview_data_folder();

/// Whether a device file's text (trimmed) is an id: 16 hexadecimal digits.
std::optional<std::string> read_device_id(std::string_view text);

/// A new id: 16 lower-case hexadecimal digits hashed from the moment, the
/// process id and the configuration folder.
std::string make_device_id(
    std::chrono::system_clock::time_point now, std::uint32_t pid, std::optional<std::filesystem::path> const& config);

/// The configuration folder's device id, or a new one, written atomically
/// there only when `keep`; a write that fails still gives the id.
std::string device_id(std::optional<std::filesystem::path> const& config, bool keep);

} // namespace wendle_app::app
