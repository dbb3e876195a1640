#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rope {

/// What a stretch of text holds: its UTF-8 bytes, its chars (scalar values)
/// and its line breaks ("\n", "\r\n" counted once, or a lone "\r").
struct Metrics {
    size_t bytes = 0;
    size_t chars = 0;
    size_t breaks = 0;
};

/// How many chars a text takes once inserted into a rope (malformed
/// sequences become one U+FFFD each).
size_t chars_in(std::string_view text);

/// A mutable text for editing: a B-tree of UTF-8 leaves, each node knowing
/// the bytes, chars and line breaks below it, so that positioning by char or
/// by line costs the tree's height plus one leaf scan.
///
/// Positions are char indices. A "\r" closing one leaf is never followed by
/// a "\n" opening the next, so every leaf can count its own line breaks.
/// The text is expected to be valid UTF-8; malformed bytes count as one char
/// each and read back as U+FFFD.
///
/// A copy costs one reference count: the copies share their nodes, and an
/// edit of one clones only the shared nodes on the edited path, so the others
/// keep the text they had. Copies may be read on several threads at once;
/// one rope object is still written by one thread at a time.
class Rope {
public:
    Rope();
    explicit Rope(std::string_view text);
    ~Rope();
    Rope(Rope&&) noexcept;
    Rope& operator=(Rope&&) noexcept;
    Rope(Rope const&);
    Rope& operator=(Rope const&);

    /// Whether both are the same text without any edit since one was copied
    /// from the other (a cheap identity check, not a comparison of texts).
    bool shares_root_with(Rope const& other) const;

    /// The bytes this text and `other` share at their start. Subtrees the
    /// two still share since one was copied from the other are skipped
    /// unread, so after a small edit of a copy this costs about the tree's
    /// height times the leaves around the edit.
    size_t common_prefix(Rope const& other) const;
    /// The bytes the two share at their end, at most `limit`, read as
    /// `common_prefix` reads them.
    size_t common_suffix(Rope const& other, size_t limit) const;

    size_t len_chars() const;
    size_t len_bytes() const;
    /// Line breaks plus one: a text ending in a break has an empty last line.
    size_t len_lines() const;

    /// The char at `at` (< len_chars()).
    char32_t char_at(size_t at) const;

    /// Inserts UTF-8 text before the char at `at` (<= len_chars()).
    void insert(size_t at, std::string_view text);
    /// Removes the chars from..to (from <= to <= len_chars()).
    void remove(size_t from, size_t to);

    /// The chars from..to as a string (from <= to <= len_chars()).
    std::string slice(size_t from, size_t to) const;
    std::string to_string() const;

    /// Calls `visit` with the pieces of the chars from..to in order.
    void for_each_chunk(size_t from, size_t to, std::function<void(std::string_view)> const& visit) const;

    /// The line holding the char position; positions past the end count as
    /// the end.
    size_t line_of(size_t at) const;
    /// The first char of `line`; line == len_lines() gives len_chars().
    size_t line_start(size_t line) const;
    /// Where the line's text ends, before its line break (line < len_lines()).
    size_t line_end(size_t line) const;
    /// The line's text without its line break (line < len_lines()).
    std::string line_text(size_t line) const;

    size_t char_to_byte(size_t at) const;
    size_t byte_to_char(size_t byte) const;

    /// Checks the tree's own bookkeeping; for tests.
    bool check_invariants() const;

    struct Node;

private:
    friend class LineCursor;

    void insert_unfixed(size_t at, std::string_view text);
    void remove_unfixed(size_t from, size_t to);
    void fix_seam(size_t at);

    std::shared_ptr<Node> m_root;
};

/// Reads a rope's lines by number, each in about the time its own bytes take
/// when it lies near the line read before, in either direction, so a pass
/// over many lines in order costs what their bytes cost; a line far from the
/// last one costs what `Rope::line_text` costs.
///
/// The rope must outlive the cursor and stay unchanged while it is read. A
/// view returned stays valid until the next read or until the rope changes.
class LineCursor {
public:
    explicit LineCursor(Rope const& text);

    /// The line's text without its line break, as `Rope::line_text` gives
    /// it (a line past the last reads as the last).
    std::string_view text(size_t line);
    /// The line with its line break ("\n", "\r\n" or a lone "\r"); the last
    /// line has none.
    std::string_view with_break(size_t line);

private:
    struct Read {
        std::string_view text;
        size_t break_length = 0;
    };
    Read read(size_t line);
    /// Makes the leaf where `line` starts the current one and gives the
    /// line's first byte in it.
    size_t start_of(size_t line);
    void enter(size_t line);

    Rope const* m_rope;
    Rope::Node const* m_leaf = nullptr;
    size_t m_breaks_before = 0;
    size_t m_bytes_before = 0;
    bool m_leaf_has_cr = false;
    /// A line known to start in the current leaf, and its byte there; the
    /// line count before the leaf at byte 0 stands for the leaf's start.
    size_t m_line = 0;
    size_t m_byte = 0;
    std::string m_buffer;
};

} // namespace rope
