#pragma once
// The window's cache of what embed lines show: embedded notes and code files
// parsed once and read again only when they changed, boards with the parsed
// texts of their cards, and the byte sizes of media files. Cards are laid out
// every frame, so every lookup here has to be cheap: a file is compared with
// the disk at most once a second.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rope/rope.hpp"
#include "wendle_core/markdown/columns.hpp"
#include "wendle_core/markdown/line.hpp"

namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_core::board {
class Board;
} // namespace wendle_core::board
namespace wendle_core::markdown::syntax {
class SyntaxRegistry;
} // namespace wendle_core::markdown::syntax
namespace wendle_editor::highlight {
class Highlighter;
struct CodeBlock;
} // namespace wendle_editor::highlight

namespace wendle_editor::embed {

/// Guards one map against use from inside its own change. Only one thread
/// ever touches the cache, so a nested use is a programming error: debug
/// builds abort on it.
class Borrow {
public:
    class Held {
    public:
        explicit Held(Borrow const& flag, bool writing);
        ~Held();
        Held(Held const&) = delete;
        Held& operator=(Held const&) = delete;

    private:
        Borrow const& m_flag;
        bool m_writing;
    };
    Held read() const { return Held(*this, false); }
    Held write() const { return Held(*this, true); }

private:
    // Readers count up; a writer holds -1.
    mutable int m_state = 0;
};

/// Lines [start, end) of a document.
struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(Range const&) const = default;
};

/// A file parsed for showing inside another note. Shared read-only between
/// the cache and the cards of a frame; only its own caches change.
class Doc {
public:
    /// A note's text, parsed as the editor parses notes.
    static Doc note(std::string_view text, wendle_core::markdown::syntax::SyntaxRegistry const& syntaxes);
    /// A code file's text, laid out as one code block in `language`.
    static Doc code(std::string_view text, std::string language);

    std::vector<wendle_core::markdown::LineInfo> lines;
    std::vector<wendle_core::markdown::columns::Columns> columns;
    /// Set for a code file.
    std::optional<std::string> language;
    rope::Rope text;

    /// The lines a section shows: without a name the body after the front
    /// matter, else from the heading of that name (ignoring case, spaces and
    /// closing hashes) to the next heading as high or higher. Answers are
    /// kept, the missing ones too.
    std::optional<Range> section(std::optional<std::string_view> name) const;
    /// The code file's one highlighted block, computed again only when the
    /// highlighter's revision moved; an empty list for a note.
    std::shared_ptr<std::vector<highlight::CodeBlock> const> code_blocks(highlight::Highlighter& highlighter) const;

private:
    Doc();
    std::optional<Range> find_section(std::string const& wanted, bool named) const;

    std::shared_ptr<std::vector<highlight::CodeBlock>> m_code;
    Borrow m_code_flag;
    mutable std::map<std::string, std::optional<Range>> m_sections;
    Borrow m_sections_flag;
    mutable bool m_highlighted = false;
    mutable std::uint64_t m_revision = 0;
};

/// A file's modification time as the system reports it, unchecked.
struct RawTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

/// Where the cache takes its times from; tests put their own clocks in.
struct Clocks {
    using Monotonic = std::chrono::steady_clock::time_point;
    std::function<Monotonic()> now = [] { return std::chrono::steady_clock::now(); };
    /// The modification time in the file's metadata on disk; none when unreadable.
    std::function<std::optional<RawTime>(std::filesystem::path const&)> modified = disk_modified;

    static std::optional<RawTime> disk_modified(std::filesystem::path const& path);
};

class Embeds {
public:
    using Clock = std::chrono::steady_clock;

    Embeds();
    explicit Embeds(Clocks clocks);
    ~Embeds();
    Embeds(Embeds const&) = delete;
    Embeds& operator=(Embeds const&) = delete;

    /// The note or code file at absolute path `path`, parsed; none when it
    /// can't be read. Read through `fs` inside its vault, from the disk
    /// outside it.
    std::shared_ptr<Doc const> get(wendle_fs::Fs const* fs, std::filesystem::path const& path,
        wendle_core::markdown::syntax::SyntaxRegistry const& syntaxes);
    /// The board at `path`; none when it can't be read or doesn't parse.
    std::shared_ptr<wendle_core::board::Board const> board(wendle_fs::Fs const* fs, std::filesystem::path const& path);
    /// A board card's text parsed, kept for as long as the board's entry.
    std::shared_ptr<Doc const> card(std::filesystem::path const& board, std::string const& id, std::string_view text,
        wendle_core::markdown::syntax::SyntaxRegistry const& syntaxes);
    /// The size in bytes of the file at absolute path `path`: through `fs`
    /// inside its vault, from the disk outside it; none when it can't be read.
    /// An answer less than a second old is given again unmeasured.
    std::optional<std::uint64_t> size(wendle_fs::Fs const* fs, std::filesystem::path const& path);
    /// The file at `path` was written: its note and board are read again on
    /// their next use.
    void invalidate(std::filesystem::path const& path);
    /// Drops notes and boards unused for a minute and sizes measured a minute
    /// ago or more. Called once a frame.
    void trim();

    /// How many notes and boards are kept, for tests and the timings card.
    std::size_t kept() const;

private:
    struct Stamp {
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(Stamp const&) const = default;
    };
    struct Entry {
        std::optional<Stamp> stamp;
        std::shared_ptr<Doc const> doc;
        Clock::time_point compared;
        Clock::time_point used;
    };
    struct BoardEntry {
        std::optional<Stamp> stamp;
        std::shared_ptr<wendle_core::board::Board const> board;
        Clock::time_point compared;
        Clock::time_point used;
        std::map<std::string, std::shared_ptr<Doc const>> cards;
        Borrow cards_flag;
    };
    struct Measured {
        std::optional<std::uint64_t> size;
        Clock::time_point at;
    };
    /// Whether a cached value stands, and the stamp read to decide it.
    struct Compared {
        bool keep = true;
        std::optional<Stamp> stamp;
    };

    std::optional<Stamp> stamp_of(wendle_fs::Fs const* fs, std::filesystem::path const& path) const;
    template<typename E> Compared compare(E& entry, wendle_fs::Fs const* fs, std::filesystem::path const& path) const;

    Clocks m_clocks;
    std::map<std::filesystem::path, Entry> m_notes;
    Borrow m_notes_flag;
    std::map<std::filesystem::path, BoardEntry> m_boards;
    Borrow m_boards_flag;
    std::map<std::filesystem::path, Measured> m_sizes;
    Borrow m_sizes_flag;
};

} // namespace wendle_editor::embed
