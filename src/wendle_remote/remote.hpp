#pragma once

// The record of a remote vault kept on this computer: a small JSON file
// (extension "wremote") naming the server, the vault and who signed in.
// Opening the file opens the vault; its mirror and sync folders lie beside it.

#include <filesystem>
#include <string>
#include <string_view>

#include "wendle_shared/result.hpp"

namespace wendle_remote::remote {

/// Why a vault gets no place on this computer.
inline constexpr std::string_view BAD_ID = "that remote vault's id can't be right";

struct Remote {
    std::string server;
    /// The vault's id on the server.
    std::string vault;
    std::string name;
    std::string user;

    friend bool operator==(Remote const&, Remote const&) = default;

    /// The record in the file at `path`, its keys in any order and others
    /// skipped; an I/O error, or kind InvalidData naming what is wrong (not
    /// JSON, a missing `server`, `vault` or `name`, a value that isn't text,
    /// a key given twice).
    static wendle_shared::Result<Remote> read(std::filesystem::path const& path);
    /// Makes the path's folders and replaces the file whole with the record
    /// as indented JSON, keys in their fixed order, no final line break.
    wendle_shared::Result<void> write(std::filesystem::path const& path) const;

    /// Where the record of vault `id` named `name` on `server` lives under
    /// `base`: base / host / id / name.wremote, the host and name made safe
    /// for a file name ("Vault" for an empty name). The id comes from the
    /// server and is the folder's name: one that isn't 1 to 64 ASCII
    /// letters, digits, "-" or "_" is refused with BAD_ID.
    static wendle_shared::Result<std::filesystem::path> place(
        std::filesystem::path const& base, std::string_view server, std::string_view id, std::string_view name);
};

/// The server's host as a folder name: every character but an ASCII letter,
/// a digit, ".", "-" or "_" made "_"; "_" for an empty host, "." or "..".
std::string host_folder(std::string_view server);
/// The vault's name as a file name: every character but a letter or number
/// of any script or one of " -_().,'&" made "_", white space around it
/// trimmed, "Vault" when nothing is left.
std::string name_file(std::string_view name);

} // namespace wendle_remote::remote
