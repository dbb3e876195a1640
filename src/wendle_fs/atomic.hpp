#pragma once

#include "wendle_shared/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wendle_fs::atomic {

/// A file's modification time (nanoseconds since the Unix epoch) and size,
/// kept beside what was read to tell later whether someone wrote the file.
struct Stamp {
    uint64_t modified = 0;
    uint64_t size = 0;

    friend bool operator==(Stamp const&, Stamp const&) = default;
};

/// Replaces `target` whole so that no reader and no crash sees it half
/// written: the bytes go to ".{name}.wendle-tmp" beside it, are flushed, and
/// renamed over it; then the folder is flushed. An existing target's
/// permission bits carry over; a new file gets 0666 less the umask. A target
/// this user may not write is refused with the system's reason, though the
/// rename alone would go through in a folder it may write. On failure the
/// target is untouched and the temporary file is removed. Replaces of one
/// target within this process take turns, as they share the temporary name.
wendle_shared::Result<void> replace(std::filesystem::path const& target, std::string_view bytes);

/// Whether this user may replace the file at `path`: write the file itself
/// (when there is one, following links) and its folder, where the temporary
/// file goes. The system decides, so the superuser may write anything that
/// isn't on a read-only disk.
bool may_replace(std::filesystem::path const& path);

/// While one lives, replaces on its thread leave flushing their folders to
/// its end, where each folder is flushed once: many files written into few
/// folders then cost one flush per file and one per folder, not two per
/// file. Every file's bytes are still flushed before it is renamed into
/// place, so a crash meanwhile leaves each file whole, old or new; only the
/// renames' lasting is put off to the end. They nest: the outermost flushes.
class FolderFlushes {
public:
    FolderFlushes();
    ~FolderFlushes();
    FolderFlushes(FolderFlushes const&) = delete;
    FolderFlushes& operator=(FolderFlushes const&) = delete;

    /// Flushes the folders written into so far.
    void flush();

private:
    friend wendle_shared::Result<void> replace(std::filesystem::path const&, std::string_view);

    FolderFlushes* m_outer = nullptr;
    std::vector<std::string> m_folders;
};

/// Like replace, but a symbolic link at `path` is kept and the file it leads
/// to gets the bytes. Fails when the link can't be resolved.
wendle_shared::Result<void> write(std::filesystem::path const& path, std::string_view bytes);

/// Readies an own write to `path` inside the vault folder `root`: refuses a
/// path outside root ("{path} isn't inside {root}"), one with ".." ("{path}
/// isn't a plain path") and one that passes through or ends at a symbolic
/// link ("{path so far} is a link"), all of kind other, creating nothing;
/// otherwise makes the path's missing folders.
wendle_shared::Result<void> prepare_inside(std::filesystem::path const& root, std::filesystem::path const& path);

/// The stamp of a file, following links; none when it can't be read or its
/// time lies before 1970.
std::optional<Stamp> stamp(std::filesystem::path const& path);

/// Stamps many files, opening each one's folder once and reading the file's
/// status relative to it: a look at the open tabs then resolves each folder
/// once rather than every path whole. Each answer is what `stamp` gives.
/// Folders stay open until `close` (or the object's end), so close it after
/// each look: a folder moved meanwhile would still be found through its old
/// handle.
class Stamper {
public:
    Stamper() = default;
    ~Stamper();
    Stamper(Stamper const&) = delete;
    Stamper& operator=(Stamper const&) = delete;

    std::optional<Stamp> stamp(std::filesystem::path const& path);
    /// Until `close`, paths inside `folder` are looked up from it, opened
    /// once, rather than from each one's own folder: one handle for a whole
    /// vault, and the few names below it walked per file cost less than
    /// opening and closing each folder. Answers stay what `stamp` gives.
    void below(std::filesystem::path const& folder);
    /// Closes every folder opened so far and forgets `below`'s folder. The
    /// room their entries took is kept, so a later look at as many folders,
    /// with names no longer, allocates nothing.
    void close();

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    using Folders = std::unordered_map<std::string, int, Hash, std::equal_to<>>;
    /// Folder text to its open handle, or -1 when it couldn't be opened.
    Folders m_folders;
    /// Entries of closed folders, taken again for the next ones opened.
    std::vector<Folders::node_type> m_spare;
    /// `below`'s folder without a trailing separator (empty for none), and
    /// its handle: -2 until opened, -1 when it couldn't be.
    std::string m_below;
    int m_below_fd = -2;
};

/// True when both paths can be read and name one file (same device and inode).
bool same_file(std::filesystem::path const& first, std::filesystem::path const& second);

} // namespace wendle_fs::atomic
