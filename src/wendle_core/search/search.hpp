#pragma once

// Running a query over the corpus: sieve the candidates, check the filters
// and score the words on up to eight threads, rank, and cut snippets of the
// hits handed back. Corpus::search_with is the entry point; the pieces are
// here for the callers and tests that need one of them.

#include "wendle_core/search/corpus.hpp"
#include "wendle_core/search/doc.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::search {

/// Occurrences of one word counted per note, at most.
inline constexpr size_t MOST_COUNTED = 50;
/// Up to this many candidates are scored by one thread; above it every
/// thread takes at least this many.
inline constexpr size_t CHUNK_FLOOR = 256;
/// Most threads one search uses.
inline constexpr unsigned MOST_SEARCHERS = 8;
/// Snippets a hit gets, at most.
inline constexpr size_t MOST_SNIPPETS = 2;
/// The longest piece of a line a snippet shows, in bytes, and how far before
/// the first match a cut piece starts.
inline constexpr size_t SNIPPET_BYTES = 140;
inline constexpr size_t SNIPPET_LEAD = 46;

/// A note's standing for a query.
struct Scored {
    uint64_t score = 0;
    size_t matches = 0;

    friend bool operator==(Scored const&, Scored const&) = default;
};

/// What being linked to adds to a note's score: 24 for each whole step of
/// the square root of the number of linking notes, counted up to 64. The
/// name is looked up in full Unicode lower case.
uint64_t links_bonus(std::string_view name, Pointed const& pointed);

/// Scores a note against the words, counting up to `most_counted` occurrences
/// of each (the score itself counts eight at most); none when a word is in
/// neither its text nor its name.
std::optional<Scored> score_of(
    Doc const& doc, std::span<std::string const> words, Pointed const& pointed, size_t most_counted = MOST_COUNTED);

/// Up to two pieces of different lines of the note around the words' first
/// matches, in text order.
std::vector<Snippet> snippets(Doc const& doc, std::span<std::string const> words);

/// The sizes of the consecutive chunks `count` candidates are scored in: one
/// chunk up to CHUNK_FLOOR, else up to min(processors, 8) chunks of at least
/// CHUNK_FLOOR each.
std::vector<size_t> search_chunks(size_t count, std::optional<unsigned> processors);

/// Orders paths component by component, each component by its bytes (so
/// "a/z.md" before "a.md").
bool path_less(std::filesystem::path const& first, std::filesystem::path const& second);

} // namespace wendle_core::search
