#pragma once

// Toasts and texts shown read-only: how long a toast is shown, the release
// notes' document and the private folder they are written into.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_shared/result.hpp"

namespace wendle_app::app {

/// How long a toast is shown, in seconds of frame time.
inline constexpr double TOAST_SECONDS = 4.0;
/// How long the notice about unusable names stays, in seconds.
inline constexpr int REFUSED_SECONDS = 5;

/// This version's text, as the program shows it.
std::string_view version_text();
/// This version's release notes, as built into the program.
std::string_view built_in_release_notes();

/// The release notes' document: a first line naming the product and
/// `version` is dropped, the rest put under a heading of its own.
std::string release_notes_document(std::string_view notes, std::string_view version);

/// A folder of this user's alone under `parent`, made (0700) when missing;
/// one that is a link, belongs to someone else or lets others in is refused.
wendle_shared::Result<std::filesystem::path> private_folder(std::filesystem::path const& parent, std::string_view name);

/// Writes `text` as `file` in `folder` through a fresh ".part" file there,
/// which is removed again when anything fails.
wendle_shared::Result<void> write_through_part(
    std::filesystem::path const& folder, std::string_view file, std::string_view text);

/// The text of the notice about files whose names can't be used in a vault.
std::string refused_text(std::vector<std::filesystem::path> const& refused);

} // namespace wendle_app::app
