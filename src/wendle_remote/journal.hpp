#pragma once

// A page's journal: what changed in the page since its file was last
// written, appended entry by entry as it happens. An app killed at any
// moment finds every change it had made or taken in, and every text it had
// written into the mirror file, when it opens the vault again; a save that
// writes the page's file ends the journal.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_remote::remote {

struct Journaled {
    enum class Kind : char {
        /// Update bytes of changes taken in from the server.
        Updates = 'u',
        /// Update bytes of edits made here, not yet sent when they were kept.
        Edits = 'e',
        /// The mirror file is written with these bytes next: their hash, then
        /// the page's version at the time.
        Written = 'w',
    };
    Kind kind = Kind::Updates;
    std::string bytes;
};

/// One entry as it is appended: its kind, its length (u32, little-endian),
/// its bytes.
std::string journal_entry(Journaled::Kind kind, std::string_view bytes);

/// Appends `entry` to the journal at `path` (made when missing), straight to
/// the file: no rename, no flush, so a kill after it returns keeps it.
/// False when it couldn't be written.
bool append_journal(std::filesystem::path const& path, std::string_view entry);

/// The entries of the journal at `path`, oldest first; none when there is
/// no file. An entry cut short at the end (a kill during its write) and
/// anything after a malformed one are left out.
std::vector<Journaled> read_journal(std::filesystem::path const& path);

} // namespace wendle_remote::remote
