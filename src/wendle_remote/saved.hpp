#pragma once

// What a remote vault's sync engine knows between two runs: a record per
// node (folder, page or file) of the vault, the position in the server's
// change feed and the user's role, kept as compact JSON in the place's
// sync/state.json. Also the walks over the records that make a node's path
// and the path index.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "wendle_fs/fs.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/proto.hpp"

namespace wendle_remote::remote {

/// One node record.
struct Local {
    std::optional<std::string> parent;
    std::string name;
    proto::Kind kind = proto::Kind::Folder;
    /// Files: the hash of the mirror's bytes.
    std::optional<std::string> hash;
    /// Files: the hash both sides last agreed on.
    std::optional<std::string> base;
    /// Files: the hash of the server's version as last reported.
    std::optional<std::string> theirs;
    bool on_server = false;
    bool moved = false;
    bool edited = false;
    bool gone = false;
    /// Pages: the version bytes up to which edits were sent.
    std::string pushed;
    /// The server refused the last change; not offered again until it
    /// changes here.
    bool stuck = false;
    /// Pictures: width and height in pixels, neither 0.
    std::optional<std::pair<uint32_t, uint32_t>> size;
    /// Pages deleted here: the version bytes when they were deleted.
    std::string seen;
    /// Files deleted here: the hash the user last saw.
    std::optional<std::string> seen_hash;
    /// Pages: the hash of the mirror file as this computer last wrote it (or
    /// found it holding the page's text). A file still so was not edited by
    /// anyone else: it is only behind when it differs from the page.
    std::optional<std::string> written;
    /// Pages: the page's version when the mirror file got that text.
    std::string written_at;

    friend bool operator==(Local const&, Local const&) = default;
};

/// The content of state.json.
struct Saved {
    uint64_t seq = 0;
    std::optional<proto::Role> role;
    std::map<std::string, Local> nodes;

    friend bool operator==(Saved const&, Saved const&) = default;

    /// Compact JSON, keys `seq`, `role`, `nodes` in this order; a record's
    /// flags always written, `stuck` only when set, `pushed` and `seen` only
    /// when not empty.
    std::string write() const;
    /// The same of records held elsewhere, without copying them.
    static std::string write(uint64_t seq, std::optional<proto::Role> role, std::map<std::string, Local> const& nodes);
    /// None unless `text` is a valid saved state: JSON whose `seq` and
    /// `nodes` are present and every node has a `name` and a `kind`, every
    /// value of its type. Keys in any order; others skipped.
    static std::optional<Saved> read(std::string_view text);
    /// The saved state in `sync`/state.json, or the empty state when there
    /// is none or it doesn't read. A file that doesn't read is kept aside as
    /// state.json.damaged first (and logged), since the next save replaces
    /// it and every mark in it would be lost.
    static Saved load(std::filesystem::path const& sync);
};

/// The longest chain of folders a node's path is made through.
inline constexpr size_t MAX_DEPTH = 513;

/// The vault path of node `id`, made by walking its parents: none when a
/// record on the way is missing or gone, the chain is longer than MAX_DEPTH
/// or loops, or a name isn't a path part.
std::optional<std::string> path_of(std::map<std::string, Local> const& nodes, std::string const& id);
/// Every path `path_of` makes, to its node's id.
std::map<std::string, std::string> index_of(std::map<std::string, Local> const& nodes);

/// A fresh node id: 24 lower-case hexadecimal digits from 12 random bytes of
/// the system. Without randomness the program stops.
std::string new_id();

/// A record counts as waiting to be sent: not stuck, and gone, moved, edited
/// or not on the server.
bool waiting(Local const& record);

/// The folder record of `folder` (a vault path, "" for the root: none),
/// making records for the folders missing on the way and indexing them.
std::optional<std::string> ensure_dirs(
    std::map<std::string, Local>& nodes, std::map<std::string, std::string>& by_path, std::string_view folder);

/// Whether a state stops syncing: signed out, unshared or deleted.
bool halted(wendle_fs::SyncState const& state);
/// The sync state a failed request stands for.
wendle_fs::SyncState state_for(client::Error const& error);

} // namespace wendle_remote::remote
