#pragma once

// One note as the search corpus holds it, and what a search hands back.

#include "wendle_core/search/sieve.hpp"
#include "wendle_fs/atomic.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::search {

/// The name searches match words against: the file name's stem ("Plan.md"
/// gives "plan", ".plan" stays whole), bad UTF-8 replaced, ASCII letters
/// lowered and nothing else. Empty when the path ends in no plain name.
std::string note_name(std::filesystem::path const& path);

/// One note of the corpus.
struct Doc {
    /// The file's stamp when its text was read; none when it could not be
    /// stamped or the text was handed in without one.
    std::optional<wendle_fs::atomic::Stamp> stamp;
    /// The whole text, front matter included, without a byte-order mark at
    /// its head: places in it are places in the note's editor, and snippets
    /// show no stray mark.
    std::string text;
    /// note_name of the note's path.
    std::string name;
    Sieve sieve;

    /// The Doc of a note at `path`; `sieve`, when given, is taken as it is,
    /// otherwise one is built from the text and name.
    static Doc sieved(std::filesystem::path const& path, std::string text,
        std::optional<wendle_fs::atomic::Stamp> stamp, std::optional<Sieve> sieve = std::nullopt);

    friend bool operator==(Doc const&, Doc const&) = default;
};

/// A byte range, end exclusive.
struct ByteRange {
    size_t start = 0;
    size_t end = 0;

    friend bool operator==(ByteRange const&, ByteRange const&) = default;
};

/// A piece of one line of a note shown under a hit.
struct Snippet {
    /// The piece, with "…" before or after it where the line was cut.
    std::string text;
    /// Where the query's words stand in `text`, ascending, not overlapping.
    std::vector<ByteRange> ranges;
    /// The byte offset in the note of the first match on the line.
    size_t at = 0;

    friend bool operator==(Snippet const&, Snippet const&) = default;
};

/// One result of a search.
struct Hit {
    std::filesystem::path path;
    /// None, one or two, in text order.
    std::vector<Snippet> snippets;
    /// The occurrences of the query's words in the text, and what its
    /// patterns and tags found there, each count capped at 50.
    size_t matches = 0;

    friend bool operator==(Hit const&, Hit const&) = default;
};

} // namespace wendle_core::search
