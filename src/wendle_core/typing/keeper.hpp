#pragma once

// Keeps the typing of a vault's open notes in their journals
// (typing/journal.hpp) on a thread of its own: the UI thread only hands over
// each change list as it is applied, which costs it a copy of the change and
// a lock, never a write; the thread appends it to the note's journal the
// moment it gets it. A note's journal begins with its text at the first
// edit, and begins again from the saved text once a save of the note is on
// the disk (or goes, when nothing was typed after that save). A long note's
// journal goes on through its saves instead, until what followed its base
// outweighs it: it isn't written again whole at each.

#include "rope/rope.hpp"
#include "wendle_core/typing/journal.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace wendle_core::typing::keeper {

/// Where a vault's journals live, and how their frames are sealed (an
/// encrypted vault's).
struct Place {
    std::filesystem::path folder;
    std::optional<journal::Seal> seal;
};

/// What the thread did for a journal: written up to an edit count (the
/// note then had `chars` chars), or failed.
struct Report {
    std::string path;
    std::uint64_t edits = 0;
    std::uint64_t chars = 0;
    std::optional<std::string> error;
};

/// A journal found in the folder.
struct Found {
    std::string id;
    journal::Read read;
};

class Keeper {
public:
    /// `told` hears, on the keeper's thread, each journal written and each
    /// failure; it must not call back into the keeper.
    explicit Keeper(Place place, std::function<void(Report const&)> told = {});
    /// Writes whatever was handed over, then stops the thread.
    ~Keeper();
    Keeper(Keeper const&) = delete;
    Keeper& operator=(Keeper const&) = delete;

    /// A new journal for the note at `path` (its place in the vault); nothing
    /// is written before its first edit. The id names its file.
    std::string open(std::string path);
    /// The text is about to take `changes` (positions in `before`), which
    /// bring its edit count to `edits`. `before` is read only when the
    /// journal has no text yet; the caller may pass it only then.
    void applying(std::string const& id, std::optional<rope::Rope> before, std::vector<document::Change> changes,
        std::uint64_t edits);
    /// The text at `edits` is handed to a save. The number it gives is for
    /// `settle`.
    std::uint64_t saving(std::string const& id, std::uint64_t edits);
    /// Waits (at most `bound`, for a disk that hangs) until the save mark of
    /// `saving`'s `ticket` is on the disk itself; true when it is. A save
    /// writes the note's file only after: were the file to land first, a
    /// power cut could leave it holding a text its journal never named.
    bool settle(std::uint64_t ticket, std::chrono::milliseconds bound);
    /// The note's file holds the text at `edits`: what came before needn't be
    /// kept any more. Safe from any thread.
    void durable(std::string const& id, std::uint64_t edits);
    /// The note now lives at `path`.
    void moved(std::string const& id, std::string path);
    /// The note is closed with nothing of it to keep: its journal goes.
    void close(std::string const& id);
    /// A journal found at start whose typing is dealt with: its file goes.
    void forget(std::string const& id);
    /// Waits until everything handed over so far is written.
    void wait();

    Place const& place() const { return m_place; }

    /// The journals in `place`'s folder, read; files that aren't journals,
    /// or don't open with the seal, are left out and left alone.
    static std::vector<Found> found(Place const& place);
    /// The file of the journal `id`.
    static std::filesystem::path file_of(Place const& place, std::string const& id);

private:
    struct Applying {
        std::string id;
        std::optional<rope::Rope> before;
        std::vector<document::Change> changes;
        std::uint64_t edits = 0;
    };
    struct Saving {
        std::string id;
        std::uint64_t edits = 0;
    };
    struct Durable {
        std::string id;
        std::uint64_t edits = 0;
    };
    struct Moved {
        std::string id;
        std::string path;
    };
    struct Close {
        std::string id;
    };
    using Job = std::variant<Applying, Saving, Durable, Moved, Close>;

    /// One note's journal as the thread keeps it.
    struct Note {
        std::string path;
        /// The text after the last edit handed over, and its edit count.
        std::optional<rope::Rope> text;
        std::uint64_t edits = 0;
        /// The file was begun: its base is written.
        bool begun = false;
        std::uint64_t base_edits = 0;
        /// The bytes of the file's start with its base, and of the frames
        /// and save marks after it: what decides when it begins anew.
        std::size_t base_bytes = 0;
        std::size_t after_base = 0;
        std::size_t marks_after_base = 0;
        /// The edits and save marks since the base, to write again when the
        /// journal begins anew from a saved text.
        std::vector<journal::Edit> kept;
        std::vector<std::pair<journal::Saved, rope::Rope>> saved;
        /// Frames waiting to be appended.
        std::string waiting;
        /// Where the next frame goes in the journal.
        journal::Chain chain;
        int fd = -1;
        double synced_at = 0.0;
        /// A save mark waits for the disk: synced with its flush.
        bool sync_now = false;
        bool failed = false;
    };

    std::uint64_t push(Job job);
    void run();
    void take(Applying&& job);
    void take(Saving&& job);
    void take(Durable&& job);
    void take(Moved&& job);
    void take(Close&& job);
    Note& note(std::string const& id);
    /// Starts the journal's file at `file` with its magic line and base.
    bool begin(Note& note, std::filesystem::path const& file, rope::Rope const& base, std::uint64_t edits);
    void append(Note& note, wendle_shared::Result<std::string> frame);
    void flush(Note& note);
    void shut(Note& note);
    void fail(Note& note, std::string text);

    Place m_place;
    std::function<void(Report const&)> m_told;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::condition_variable m_done;
    /// Jobs handed over, and those written (and synced where asked).
    std::uint64_t m_pushed = 0;
    std::uint64_t m_finished = 0;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    /// The thread's own; never touched by the callers.
    std::map<std::string, Note> m_notes;
    std::thread m_thread;
};

} // namespace wendle_core::typing::keeper
