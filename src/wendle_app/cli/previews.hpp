#pragma once

// A plugin's own previews on the command line: "wendle preview ID/NAME" with
// the options after the name, the --plugin values of any preview resolved
// into plugin folders, and the plugins' part of the screen listing. Read on
// the main thread before any window exists; nothing here logs.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_app/launch.hpp"
#include "wendle_plugin/manifest.hpp"

namespace wendle_app::cli {

/// The options of "preview" given before a plugin's own preview's name.
struct PreviewOptions {
    std::optional<std::string> record;
    std::vector<std::string> plugins;
    bool trust = false;
};

/// The launch "wendle preview {word} {after…}" asks for when `word` names no
/// screen: ID/NAME, a preview of the plugin ID, its folder found and added.
/// The options after the name are merged with `before`'s. The message for
/// "wendle preview: " otherwise.
tl::expected<Launch, std::string> plugin_preview(
    std::string const& word, std::vector<std::string> const& after, PreviewOptions const& before);

/// Each --plugin value as a plugin folder, in order; the first failure.
tl::expected<std::vector<std::filesystem::path>, std::string> previewing(std::vector<std::string> const& values);

/// The manifest of the plugin ID among `folders` (or installed, then added
/// to them) that has the preview NAME; why not otherwise.
tl::expected<wendle_plugin::manifest::Manifest, std::string> with_preview(
    std::vector<std::filesystem::path>& folders, std::string const& id, std::string const& name);

/// The listing's second part: every installed plugin's previews and those of
/// the --plugin values, each once. A value that fails is said on `err`.
void write_plugin_rows(std::vector<std::string> const& values, std::ostream& out, std::ostream& err);

} // namespace wendle_app::cli
