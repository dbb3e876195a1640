#pragma once

// Single-file access to a vault: reading notes and bytes, writing the files
// the application keeps for itself, file facts for the sidebar cards, and the
// small path questions of creating and moving items. Every read of a note
// first waits for the background writer, so it sees every queued write.

#include "wendle_fs/fs.hpp"
#include "wendle_shared/result.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::vault {

/// What a sidebar card shows about one file.
struct FileInfo {
    /// Whole seconds since the Unix epoch; none when missing or before it.
    std::optional<uint64_t> modified;
    std::optional<uint64_t> created;
    uint64_t size = 0;
    /// Notes only: the note's words, counted as its editor counts them.
    std::optional<size_t> words;
    /// Notes only: the first of the creation-date front-matter fields.
    std::optional<std::string> created_text;
    /// Notes only: the first of the update-date front-matter fields.
    std::optional<std::string> updated_text;

    friend bool operator==(FileInfo const&, FileInfo const&) = default;
};

inline constexpr std::array<std::string_view, 5> CREATED_KEYS { "created", "created_at", "date_created", "created_on",
    "date" };
inline constexpr std::array<std::string_view, 5> UPDATED_KEYS { "updated", "updated_at", "modified", "last_modified",
    "date_modified" };

/// True when a file (not a folder) is at `path`. Inside the vault the file
/// system is asked; outside it the operating system, following links.
bool is_file_at(wendle_fs::Fs const& fs, std::filesystem::path const& path);
/// True when a folder is at `path`, asked as is_file_at asks.
bool is_dir_at(wendle_fs::Fs const& fs, std::filesystem::path const& path);

/// A note's text from the local disk. Fails with invalid-data "not UTF-8
/// text" for bytes that are not UTF-8, or with the read's own error.
wendle_shared::Result<std::string> read_note(std::filesystem::path const& path);
/// A note's text through the vault's file system; fails as read_note does.
wendle_shared::Result<std::string> read_note_in(wendle_fs::Fs const& fs, wendle_fs::VPath const& path);

/// A file's bytes (pictures, boards, drawings), through the file system when
/// the path lies in the vault; none on any error. Does not wait for the
/// background writer.
std::optional<std::string> bytes_at(wendle_fs::Fs const& fs, std::filesystem::path const& path);

/// The facts of one file; none when its metadata cannot be read. A note that
/// cannot be read still gives its times and size.
std::optional<FileInfo> file_info_in(wendle_fs::Fs const& fs, wendle_fs::VPath const& path);

/// The value of the first of `keys` the note's front matter holds.
std::optional<std::string> first_field(std::string_view text, std::array<std::string_view, 5> const& keys);

/// Number of words as the note's editor counts them, so a note's card and
/// its status bar tell one number: runs of anything but white space, its
/// front matter and markup counted like any text.
size_t count_words(std::string_view text);

/// Writes a file the application keeps for itself, never half-written: on a
/// disk vault through an atomic replace after refusing a path that leaves the
/// vault or passes through a symbolic link. Gives the first error.
wendle_shared::Result<void> write_own_bytes_in(wendle_fs::Fs& fs, wendle_fs::VPath const& path, std::string_view bytes);

/// Queues write_own_bytes_in of `bytes` on the background writer, keyed by
/// the file's place under the root, so a newer save replaces one still
/// waiting. The job owns the bytes, the path and its share of `fs`; its
/// failure is dropped, and the next save writes the whole file again.
void write_own_later_in(std::shared_ptr<wendle_fs::Fs> fs, wendle_fs::VPath path, std::string bytes);

/// Appends to a file the application keeps for itself, creating it; on a
/// disk vault after the same checks as write_own_bytes_in. Does not wait for
/// the background writer.
wendle_shared::Result<void> append_own_in(wendle_fs::Fs& fs, wendle_fs::VPath const& path, std::string_view bytes);

/// A free path for a new note titled `title` in `folder`: "{title}.md", else
/// "{title} 2.md", "{title} 3.md" and so on. Fails with invalid-input when the
/// title cannot be one file name, and with already-exists when every number
/// up to a generous bound is taken.
wendle_shared::Result<std::filesystem::path> unique_note_path_in(
    wendle_fs::Fs const& fs, std::filesystem::path const& folder, std::string_view title);

/// True when `item` may be moved into `folder`: not into itself or below
/// itself, and not into the folder that already holds it.
bool can_move_into(std::filesystem::path const& item, std::filesystem::path const& folder);

/// Every file below a folder, in visiting order. Symbolic links are skipped,
/// dot entries are not; a missing folder is empty; any other listing error
/// ends the call with that error, and so does a folder more than MAX_DEPTH
/// folders below `folder` ("{path} lies more than 256 folders deep").
wendle_shared::Result<std::vector<wendle_fs::VPath>> files_under_in(
    wendle_fs::Fs const& fs, wendle_fs::VPath const& folder);

} // namespace wendle_core::vault
