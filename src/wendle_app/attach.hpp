#pragma once

// Attachments: files and pictures brought into the vault from outside. Every
// write and every look inside the vault goes through the vault's storage, so
// folder vaults, encrypted single-file vaults and remote vaults are served
// alike; only the source file outside the vault is read with the system's
// own calls. Nothing here keeps state: `paste_image` and `import` run on
// workers, the rest on the frame's thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_shared/result.hpp"

namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_app::attach {

/// The folder attachments go to when nothing else is set.
inline constexpr std::string_view DEFAULT_FOLDER = "attachments";
/// The stem of a dropped item that has no file name.
inline constexpr std::string_view NAMELESS = "Dropped file";
inline constexpr std::string_view MALFORMED = "the clipboard image is malformed";
/// Why a copy told to stop ended.
inline constexpr std::string_view STOPPED = "the copy was stopped";

enum class Link { Copy, Symlink };
enum class WebP { Keep, Convert };
/// Whether "file://" lines count as files: only when the clipboard came
/// from a file manager's copy, never from text that merely names a file.
enum class Addresses { Refused, Accepted };

/// A picture as the clipboard holds it: straight 8-bit RGBA.
struct ClipboardPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

/// A copy into the vault as another thread follows it: the bytes copied so
/// far, and a word to stop it between pieces.
struct Copying {
    std::atomic<std::uint64_t> done { 0 };
    std::atomic<bool> stop { false };
    /// Called on the copying thread after each piece (a frame is asked for).
    std::function<void()> advanced;
};

/// The attachments folder for the `setting` text and the note or board
/// worked on (absolute). The setting can't lead out of the vault: empty,
/// "." and ".." parts are dropped.
std::filesystem::path attachments_dir(
    std::filesystem::path const& root, std::string_view setting, std::optional<std::filesystem::path> const& target);

/// Brings `source` into `folder` of the vault at `root`: a file already in
/// the vault is its own answer; an identical file already in the folder is
/// reused; otherwise a new file of a free name, copied by `copy_new`. Fails
/// with the storage's or the system's text, or STOPPED when `copying` was
/// told to stop; a folder made before a failed write stays.
wendle_shared::Result<std::filesystem::path> import(wendle_fs::Fs& fs, std::filesystem::path const& source,
    std::filesystem::path const& root, std::filesystem::path const& folder, Link link, WebP webp,
    Copying* copying = nullptr);

/// Copies the outside file `source` to the new vault file `target` piece by
/// piece into a temporary file beside it (".{name}.wendle-tmp"), renamed to
/// `target` once whole: no failure, stop or quit leaves half a file under
/// the target's name. Fails when anything is at `target` by then (already
/// exists), with the system's or the storage's error, or STOPPED; the
/// temporary file is removed on every failure.
wendle_shared::Result<void> copy_new(wendle_fs::Fs& fs, std::filesystem::path const& source,
    std::filesystem::path const& target, Copying* copying = nullptr);

/// Saves the clipboard's picture in `folder`; none when it holds no
/// picture. Reads the clipboard on the calling thread (a worker's).
wendle_shared::Result<std::optional<std::filesystem::path>> paste_image(
    wendle_fs::Fs& fs, std::filesystem::path const& folder, WebP webp);
/// The same at the given time (seconds since 1970, UTC) with the picture
/// given; the picture of a pasted image whose bytes don't fill its size is
/// refused as MALFORMED.
wendle_shared::Result<std::optional<std::filesystem::path>> save_picture(wendle_fs::Fs& fs,
    std::filesystem::path const& folder, WebP webp, ClipboardPicture const& picture, std::int64_t now);
/// The clipboard's picture read through the system; none when it holds
/// none.
wendle_shared::Result<std::optional<ClipboardPicture>> clipboard_picture();

/// The existing files the pasted text names, one a line; none when any line
/// names no existing file or the text has no line.
std::optional<std::vector<std::filesystem::path>> pasted_files(std::string_view text, Addresses addresses);
/// Whether the text is nothing but HTML picture tags.
bool is_image_markup(std::string_view text);
/// The link text for a note or card: ![[…]] for pictures, sound and video.
std::string embed(std::filesystem::path const& path, std::filesystem::path const& root);

/// A free path in `folder`: stem.ext, then "stem 2.ext", "stem 3.ext", …
std::filesystem::path unique(
    wendle_fs::Fs const& fs, std::filesystem::path const& folder, std::string_view stem, std::string_view extension);
/// The files in `folder` with that extension (any letter case) and exactly
/// `size` bytes, in listing order; none at the vault's top.
std::vector<std::filesystem::path> sized(
    wendle_fs::Fs const& fs, std::filesystem::path const& folder, std::string_view extension, std::uint64_t size);
/// The first file in `folder` holding exactly `bytes`.
std::optional<std::filesystem::path> same_in(
    wendle_fs::Fs const& fs, std::filesystem::path const& folder, std::string_view extension, std::string_view bytes);
/// Whether the vault file and the outside file hold the same bytes; any
/// failure to open or read counts as different.
bool same_bytes(wendle_fs::Fs const& fs, std::filesystem::path const& vault_file, std::filesystem::path const& outside);
/// Makes the path's missing parent folders in the vault.
wendle_shared::Result<void> create_parent(wendle_fs::Fs& fs, std::filesystem::path const& path);
/// Writes a new vault file; fails when anything is at the path already.
wendle_shared::Result<void> write_new(wendle_fs::Fs& fs, std::filesystem::path const& path, std::string_view bytes);
/// "YYYYMMDDhhmmss" of the UTC time `seconds` after 1970.
std::string utc_stamp(std::int64_t seconds);

/// The stem and extension as attachments name them: the extension is what
/// follows the last dot unless that dot begins the name.
struct NameParts {
    std::string stem;
    std::string extension;
};
NameParts name_parts(std::filesystem::path const& path);

} // namespace wendle_app::attach
