#pragma once

#include "wendle_fs/path.hpp"
#include "wendle_shared/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wendle_fs {

namespace wvault {
    class VaultFs;
}

using path::VPath;
using wendle_shared::Result;

/// A moment as file systems report it.
using Time = std::chrono::system_clock::time_point;

/// Where seek offsets count from.
enum class SeekFrom {
    Start,
    End,
    Current,
};

/// A file opened for reading, owned by whoever opened it. Byte buffers are
/// `char` so that file contents and texts share one type.
class FsFile {
public:
    virtual ~FsFile() = default;

    /// Reads up to buffer.size() bytes at the current position; 0 at the end.
    virtual Result<size_t> read(std::span<char> buffer) = 0;
    /// Moves the position and returns it, counted from the start.
    virtual Result<uint64_t> seek(int64_t offset, SeekFrom from) = 0;

    /// Fills the buffers in order, as far as one pass of reads gets.
    Result<size_t> read_vectored(std::span<std::span<char> const> buffers);
    /// Everything from the current position to the end, appended to `out`.
    Result<size_t> read_to_end(std::string& out);
    /// Exactly buffer.size() bytes; fails with unexpected-eof ("failed to fill
    /// whole buffer") when the file ends first.
    Result<void> read_exact(std::span<char> buffer);
    Result<void> rewind();
    /// The file's length; the position is left where it was.
    Result<uint64_t> stream_len();
    Result<uint64_t> stream_position();
};

/// One entry of a listed folder.
struct DirEntry {
    /// The entry's own name; bad UTF-8 replaced by U+FFFD.
    std::string name;
    /// A folder (a link to a folder is not).
    bool is_dir = false;
    /// The entry itself is a symbolic link.
    bool is_link = false;

    friend bool operator==(DirEntry const&, DirEntry const&) = default;
};

/// Facts about a file or folder.
struct Metadata {
    /// None when the file system gives none or an out-of-range time.
    std::optional<Time> modified;
    /// The birth time; none when the file system gives none.
    std::optional<Time> created;
    uint64_t size = 0;
    /// The contents are not on this computer (a placeholder of cloud storage).
    bool dataless = false;
    bool is_dir = false;

    friend bool operator==(Metadata const&, Metadata const&) = default;
};

/// What to watch for changes made by other programs.
struct Watched {
    std::filesystem::path folder;
    /// The one file in the folder that matters; none when every change does.
    std::optional<std::string> file;
    bool recursive = false;

    friend bool operator==(Watched const&, Watched const&) = default;
};

/// A vault's files and folders as plain lists, each in byte-wise order of
/// path: how an in-memory store is filled and how its snapshot is taken.
struct Contents {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> folders;

    friend bool operator==(Contents const&, Contents const&) = default;
};

namespace sync_state {
    struct Connecting {
        friend bool operator==(Connecting const&, Connecting const&) = default;
    };
    struct UpToDate {
        friend bool operator==(UpToDate const&, UpToDate const&) = default;
    };
    /// That many changes are being sent.
    struct Sending {
        uint64_t count = 0;
        friend bool operator==(Sending const&, Sending const&) = default;
    };
    /// The service can't be used for now; retried. The text is the reason.
    struct Offline {
        std::string reason;
        friend bool operator==(Offline const&, Offline const&) = default;
    };
    /// The service signed this computer out; stops synchronising.
    struct SignedOut {
        std::string reason;
        friend bool operator==(SignedOut const&, SignedOut const&) = default;
    };
    /// The vault is no longer shared with the user; stops synchronising.
    struct Unshared {
        std::string reason;
        friend bool operator==(Unshared const&, Unshared const&) = default;
    };
    /// The vault was deleted on the server; stops synchronising.
    struct Deleted {
        friend bool operator==(Deleted const&, Deleted const&) = default;
    };
} // namespace sync_state

/// The synchronisation state of a synced vault; the alternatives are numbered
/// 0 to 6 in this order.
using SyncState = std::variant<sync_state::Connecting, sync_state::UpToDate, sync_state::Sending, sync_state::Offline,
    sync_state::SignedOut, sync_state::Unshared, sync_state::Deleted>;

/// One stored version of a synced page.
struct PageVersion {
    std::string author;
    /// The author's colour as colour text.
    std::string color;
    /// The version's number on the service.
    uint64_t n = 0;
    /// When the version ended, in whole seconds since the Unix epoch.
    uint64_t at = 0;

    friend bool operator==(PageVersion const&, PageVersion const&) = default;
};

/// Someone editing the same page live.
struct LivePeer {
    std::string id;
    std::string name;
    /// Caret colour as colour text.
    std::string color;
    std::optional<std::string> device;
    /// When the peer was last heard from.
    std::chrono::steady_clock::time_point seen;
    /// Caret ends as character offsets into the note's current text.
    size_t anchor = 0;
    size_t head = 0;
    /// The peer is the user on another device.
    bool you = false;
};

/// An edit of a live note: the characters from..to of the current text
/// become `text`. In a list, each is in the text the one before it left.
struct LiveEdit {
    size_t from = 0;
    size_t to = 0;
    std::string text;
};

/// What one live exchange hands back.
struct LiveSync {
    std::vector<LiveEdit> edits;
    std::vector<LivePeer> peers;
};

/// The synced remote vault's own operations. None waits on the network except
/// flush.
class Synced {
public:
    virtual ~Synced() = default;

    virtual SyncState state() = 0;
    /// Notices gathered since the last call; the list is emptied.
    virtual std::vector<std::string> take_notices() = 0;
    /// Items whose path changed under the app since the last call (moved or
    /// renamed elsewhere, or given another name by the service), as (from,
    /// to), oldest first; the list is emptied. A tab of one follows it. Items
    /// that trade places stop on the way at a hidden name starting with
    /// `MAKING_WAY`, which is no place to tell of.
    virtual std::vector<std::pair<VPath, VPath>> take_moves() { return {}; }
    static constexpr std::string_view MAKING_WAY = ".making-way-";
    /// The id the item at `path` is known by, which stays through moves and
    /// renames made anywhere; none when nothing is recorded there.
    virtual std::optional<std::string> id_at(VPath const&) { return std::nullopt; }
    /// Where the item of `id` is now; none once it is gone or unknown.
    virtual std::optional<VPath> place_of(std::string_view) { return std::nullopt; }
    virtual bool read_only() = 0;
    /// The service's host, for display.
    virtual std::string server() = 0;
    /// Pages with changes the service has not got yet.
    virtual size_t kept() = 0;
    /// Changes made here that the service hasn't got yet.
    virtual size_t waiting() { return 0; }
    /// Wakes the sender and waits up to `limit`; true when nothing is left.
    virtual bool flush(std::chrono::milliseconds limit) = 0;
    /// Counts remote changes taken into the mirror.
    virtual uint64_t taken_in() = 0;
    /// A file known to the service whose contents have not arrived; its
    /// picture size when known, zeros otherwise.
    virtual std::optional<std::pair<float, float>> coming(std::string_view link) = 0;
    /// Stored versions of a page; none while they are still being fetched.
    virtual std::optional<std::vector<PageVersion>> versions(VPath const& path) = 0;
    virtual std::optional<std::string> version_text(VPath const& path, uint64_t n) = 0;
    virtual void live_open(VPath const& path) = 0;
    virtual void live_close(VPath const& path) = 0;
    /// `text` is the note's whole text, given only when it changed since the
    /// last call. None when there is nothing for this note.
    virtual std::optional<LiveSync> live_sync(VPath const& path, std::optional<std::string_view> text) = 0;
    /// As live_sync with a changed `text`, given with what the editor did to
    /// reach it since the last call (`edits`, oldest first): they reach the
    /// note as the edits they were, never as a comparison of two texts, so
    /// another writer's edit at the same place keeps all of both.
    virtual std::optional<LiveSync> live_edit(VPath const& path, std::string_view text, std::span<LiveEdit const> edits)
    {
        (void)edits;
        return live_sync(path, text);
    }
    virtual void live_caret(VPath const& path, size_t anchor, size_t head) = 0;
};

/// The one way to reach the files of the open vault, wherever it lives.
/// Implementations are called from several threads at once and guard their
/// own state. File contents are bytes held in std::string.
class Fs {
public:
    virtual ~Fs() = default;

    /// The path vault paths are relative to (for an encrypted vault, its file).
    virtual std::filesystem::path const& root() const = 0;
    /// The files lie in an ordinary folder other programs see.
    virtual bool shared() const = 0;
    /// What to watch for outside changes; none when nothing on disk is.
    virtual std::optional<Watched> watched() const = 0;
    virtual Result<std::unique_ptr<FsFile>> open(VPath const& path) const = 0;
    virtual Result<std::string> read(VPath const& path) const = 0;
    /// Stores the whole file, making missing folders; replaces a file there.
    virtual Result<void> write(VPath const& path, std::string_view bytes) = 0;
    /// Like write, but fails with already-exists when anything is there.
    virtual Result<void> create_new(VPath const& path, std::string_view bytes) = 0;
    /// Adds bytes at the end, making the file and missing folders.
    virtual Result<void> append(VPath const& path, std::string_view bytes) = 0;
    /// The folder's direct entries (none: the root), in the backend's order.
    virtual Result<std::vector<DirEntry>> read_dir(std::optional<VPath> const& folder) const = 0;
    /// As read_dir, and into `facts` the metadata of each listed entry, in
    /// the same order, where listing the folder looked it up anyway: none
    /// for a link, whose metadata is its target's. Left empty by backends
    /// that learn nothing while listing.
    virtual Result<std::vector<DirEntry>> read_dir_with_facts(
        std::optional<VPath> const& folder, std::vector<std::optional<Metadata>>& facts) const
    {
        facts.clear();
        return read_dir(folder);
    }
    virtual Result<Metadata> metadata(VPath const& path) const = 0;
    /// The metadata of each path, in order, each as `metadata` gives it.
    /// For asking about many files at once: backends override it where that
    /// costs less than asking one by one.
    virtual std::vector<Result<Metadata>> metadata_many(std::span<VPath const> paths) const;
    /// Something is already at the path.
    virtual bool taken(VPath const& path) const { return metadata(path).has_value(); }
    virtual Result<void> create_dir(VPath const& path) = 0;
    virtual Result<void> create_dir_all(VPath const& path) = 0;
    /// Moves a file or folder, replacing a file at the target.
    virtual Result<void> rename(VPath const& from, VPath const& to) = 0;
    /// Deletes a file, or a folder with everything in it.
    virtual Result<void> remove(VPath const& path) = 0;
    /// Where the item lies on disk, when it lies on disk at all.
    virtual std::optional<std::filesystem::path> real_path(VPath const& path) const = 0;
    /// The encrypted vault's own operations.
    virtual wvault::VaultFs* as_vault() { return nullptr; }
    /// Makes what was written durable or sends it on.
    virtual Result<void> commit() { return wendle_shared::ok(); }
    /// The synced vault's own operations.
    virtual Synced* as_synced() { return nullptr; }
};

/// True when the path holds a vault: a folder, or a regular file whose
/// extension is exactly "wvault" or "wremote". Links are followed; anything
/// unreadable is false.
bool vault_at(std::filesystem::path const& path);

/// The place of `abs` in the vault of `fs`, for a path that someone else
/// wrote (a board shared with the user names its cards' files): below the
/// vault's root part by part with no ".." (VPath::from_abs), and, where the
/// vault's files lie in a folder, with every symbolic link on the way
/// leading to a place inside that folder. A link that leads nowhere or that
/// can't be followed counts as leaving it. None for anything else; nothing
/// is created or changed.
std::optional<VPath> vault_place(Fs const& fs, std::filesystem::path const& abs);

} // namespace wendle_fs
