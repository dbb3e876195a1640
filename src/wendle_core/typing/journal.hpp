#pragma once

// A note's typing kept on disk as it happens, so a crash loses none of it:
// the note's text when the journal began, then every change list the text
// took, each appended the moment it was made, with marks naming the texts
// handed to saves. Once a save of the note is on the disk, the journal begins
// again from the saved text, or goes when nothing came after.
//
// A journal file is a short magic line, then frames: a four-byte length, the
// frame, and (unsealed) an eight-byte check of it. A frame cut short by a
// crash, or one whose check fails, ends the journal there: what came before
// it is kept. An encrypted vault's journal holds each frame sealed, and then
// needs no check of its own.
//
// Every frame names its journal (a number drawn when the base is written) and
// its place in it (the base 0, each next frame one more): a frame doubled,
// lost, moved or brought in from another journal, as a tool that copies and
// merges files can leave them, shows as a break in that chain, and what
// follows a break is never taken for the note's typing. A frame read twice
// over, the same bytes at the same place, is taken once.

#include "rope/rope.hpp"
#include "wendle_core/document/types.hpp"
#include "wendle_shared/result.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::typing::journal {

/// Names one exact text: its length in bytes and a 128-bit hash of them.
struct Mark {
    std::uint64_t length = 0;
    std::array<std::uint8_t, 16> hash {};
    bool operator==(Mark const&) const = default;
};

Mark mark_of(std::string_view text);
Mark mark_of(rope::Rope const& text);

/// What the journal began from.
struct Base {
    /// The note's place in its vault, slash-separated.
    std::string path;
    /// The document's edit count at that text.
    std::uint64_t edits = 0;
    std::string text;
};

/// One change list the text took, in its positions before it (chars), and
/// the edit count it brought.
struct Edit {
    std::uint64_t edits = 0;
    std::vector<document::Change> changes;
};

/// The text at an edit count was handed to a save: a file holding that text
/// holds everything up to there.
struct Saved {
    std::uint64_t edits = 0;
    Mark mark;
};

/// The note was renamed or moved.
struct Moved {
    std::string path;
};

/// Seals and opens frames of an encrypted vault's journal. `open` gives
/// none for a frame that wasn't sealed with this vault's key, or was changed.
struct Seal {
    std::function<wendle_shared::Result<std::string>(std::string_view plain)> close;
    std::function<std::optional<std::string>(std::string_view sealed)> open;
};

/// The first bytes of every journal file.
std::string_view magic();

/// Where the next frame goes in its journal: the journal's number and the
/// frame's place. Each frame made with it takes the next place.
struct Chain {
    std::uint64_t journal = 0;
    std::uint64_t next = 0;
};

/// Frames, each whole with its length and check, to append to a journal
/// file; sealed with `seal` when given. A sealing failure gives its error.
/// A base begins `chain` anew (at place 0, its number kept).
wendle_shared::Result<std::string> frame(Base const& base, Chain& chain, Seal const* seal);
wendle_shared::Result<std::string> frame(Edit const& edit, Chain& chain, Seal const* seal);
wendle_shared::Result<std::string> frame(Saved const& saved, Chain& chain, Seal const* seal);
wendle_shared::Result<std::string> frame(Moved const& moved, Chain& chain, Seal const* seal);

/// A journal file read back.
struct Read {
    Base base;
    Mark base_mark;
    std::vector<Edit> edits;
    std::vector<Saved> saved;
    /// The note's place now: the base's, or the last move's.
    std::string path;
    /// Frames after a cut or damaged one were left unread.
    bool cut = false;
    /// The frames broke their chain (one missing, out of its place, or of
    /// another journal): `edits`, `saved` and `path` hold what came before
    /// the break, and the rest was left unread.
    bool broken_chain = false;
};

/// The journal in `bytes`; none when it doesn't start as a journal, its
/// first frame is no base, or (sealed) that frame doesn't open. A journal
/// written before frames named their place is taken as far as its edit
/// counts rise one by one.
std::optional<Read> read(std::string_view bytes, Seal const* seal);

/// Applies one change list (ascending, positions before it) to `text`;
/// false, with nothing changed, for a list that doesn't fit it.
bool apply(rope::Rope& text, std::vector<document::Change> const& changes);

/// Applies the edits of `edits` after edit count `after` to `text`, in
/// order; an edit that doesn't fit the text stops there (none).
std::optional<std::string> replay(std::string_view text, std::vector<Edit> const& edits, std::uint64_t after);

/// What a note's text on disk makes of its journal.
struct Recovered {
    enum class How : std::uint8_t {
        /// Nothing was typed after what the file holds.
        Nothing,
        /// The typing goes on from the file's text: `text` is the note with it.
        Onto,
        /// The file holds a text the journal never knew (another program
        /// changed it): `text` is the journal's own note, to keep beside it.
        Beside,
        /// The journal's edits don't fit its own text.
        Broken,
    };
    How how = How::Nothing;
    std::string text;
    /// Only part of the journal could be trusted (its chain broke, or a save
    /// mark doesn't name the text its edits lead to): `text` is the note as
    /// that part leaves it, kept beside and never put into the note.
    bool damaged = false;
};

/// The typing of `journal` recovered against the note's text on disk now
/// (`disk`, none when the file is gone): onto the newest text the journal
/// knows the file's as (its base, a text it handed to a save, or one its
/// edits passed through), else beside it. A damaged journal's typing is
/// only ever kept beside.
Recovered recover(Read const& journal, std::optional<std::string_view> disk);

} // namespace wendle_core::typing::journal
