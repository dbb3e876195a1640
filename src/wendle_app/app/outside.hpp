#pragma once

// Keeping open tabs true to the disk: what the application remembers between
// looks, and the helpers the looks share with relocating and plugins.

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "rope/rope.hpp"
#include "wendle_fs/atomic.hpp"

namespace wendle_app::app {

/// When the disk and the vault file were last looked at.
struct Outside {
    /// Input time of the last check of the open tabs' files; only grows.
    double last_check = -std::numeric_limits<double>::infinity();
    /// Input time of the last look at an encrypted vault file's generation;
    /// none makes the next frame look at once.
    std::optional<double> last_vault_look;
    /// The user was told this vault's file was written elsewhere.
    bool told = false;
    /// The look at open tabs' files stamps through this one, closed after
    /// each look but kept, so that a look finding nothing new allocates
    /// nothing.
    wendle_fs::atomic::Stamper stamper;
};

/// Whether `path` is `root` or lies below it, compared part by part: "a"
/// holds "a/x" but not "ab/x".
bool within(std::filesystem::path const& path, std::filesystem::path const& root);

/// Whether the rope holds exactly `text`, compared chunk by chunk so a long
/// note is never copied to find out.
bool same_text(rope::Rope const& rope, std::string_view text);

/// The newest modification time (nanoseconds since 1970) of the files below
/// `folder`, walked depth first: folders whose names start with "." are not
/// entered, at most 64 folders wait on the stack, and with `scripts_only`
/// only files named "….rn" count. None when no file counts.
std::optional<std::int64_t> watched_newest(std::filesystem::path const& folder, bool scripts_only);

/// The title of a note file: its stem (a name that starts with its only dot
/// keeps it), bad bytes replaced; empty when the path has no file name.
std::string note_title(std::filesystem::path const& path);

} // namespace wendle_app::app
