#pragma once

// The search query language: plain words (a quoted phrase is one word),
// exclusions with "-", tag filters with "#" or "tag:", path filters with
// "path:", and patterns between two "/". Every term must hold; there is no
// "or". Reading a query never fails: what is not a filter is a word.

#include "wendle_core/search/doc.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
class FilteredRE2;
}

namespace wendle_core::search {

/// The literals a pattern cannot match without, joined by "and" and "or" as
/// the pattern joins them, judged on the notes' sieves: a note whose sieve
/// lacks them holds no match, and the pattern need not run over its text.
class Literals {
public:
    /// The literals of `pattern`, compiled as a query compiles it; one that
    /// requires none, or doesn't compile, admits every note.
    explicit Literals(std::string_view pattern);
    ~Literals();
    Literals(Literals const&) = delete;
    Literals& operator=(Literals const&) = delete;

    /// False when the note whose sieve is at `place` can't hold a match.
    bool admits(Sieves const& sieves, size_t place) const;
    /// False when `text` can't hold a match: its literals looked for in it,
    /// which costs far less than running the pattern.
    bool admits(std::string_view text) const;
    /// The literals the sieve judges, for the tests.
    size_t judged() const { return m_atoms.size(); }

private:
    /// The ways a three-letter piece of a literal may be written in a note
    /// matched case-insensitively, each as its window hashes.
    using Piece = std::vector<std::vector<uint32_t>>;
    /// A literal's pieces; one without any says nothing.
    using Atom = std::vector<Piece>;

    bool holds(Atom const& atom, Sieves const& sieves, size_t place) const;
    /// Whether the pattern may match when `held(i)` says literal i may be
    /// there.
    template<typename Held> bool may_match(Held&& held) const;

    std::unique_ptr<re2::FilteredRE2> m_filter;
    std::vector<Atom> m_atoms;
    /// Each literal as RE2 gives it.
    std::vector<std::string> m_literals;
    /// Whether the pattern may match, by the set of literals held (bit i for
    /// literal i), when there are few enough literals to list every set.
    std::vector<bool> m_table;
    /// The pattern requires nothing the sieve can judge.
    bool m_everything = true;
};

/// One condition a note must meet besides holding the words.
struct Filter {
    enum class Kind {
        /// The note's path below the root, fully lower-cased, holds the text.
        Path,
        /// The note carries the tag or one nested under it.
        Tag,
        /// Neither the note's text nor its name holds the text.
        Not,
        /// The pattern matches somewhere in the note's text.
        Regex,
    };

    Kind kind = Kind::Path;
    /// Path and Tag (without "#"): full Unicode lower case; Not: lower case
    /// in ASCII; Regex: the pattern as typed.
    std::string text;
    /// Regex only: compiled case-insensitive; safe to use from many threads.
    std::shared_ptr<re2::RE2 const> pattern;
    /// Regex only: what the pattern requires of a note's sieve.
    std::shared_ptr<Literals const> literals;

    /// True when the note at `path` (with `root`, when given, cut off its
    /// path for Path filters) passes.
    bool passes(
        std::filesystem::path const& path, std::optional<std::filesystem::path> const& root, Doc const& doc) const;
    /// What the filter finds in the note's text, counted as words are, up
    /// to `most`: a pattern's matches, the places of a tag (or one nested
    /// under it); 0 for a path or an exclusion, which find nothing in it.
    size_t occurrences(Doc const& doc, size_t most) const;

    friend bool operator==(Filter const& a, Filter const& b) { return a.kind == b.kind && a.text == b.text; }

private:
    /// The note's tags that are this one or nested under it, up to `most`.
    size_t tags_in(Doc const& doc, size_t most) const;
};

/// A query read into its parts, each list in query order.
struct Query {
    /// Lower case in ASCII, never blank, not trimmed (a phrase keeps its
    /// spaces).
    std::vector<std::string> words;
    std::vector<Filter> filters;

    bool empty() const { return words.empty() && filters.empty(); }
};

/// Reads a query. Never fails: an unclosed quotation mark takes the rest of
/// the query, and a pattern that does not compile is taken as a word.
Query parse(std::string_view query);

/// The first offset at or after `start` where `needle` (which must be lower
/// case in ASCII) occurs in `haystack`, ASCII letters compared without regard
/// to case and every other byte exactly; none for an empty needle.
std::optional<size_t> find(std::string_view haystack, std::string_view needle, size_t start = 0);

} // namespace wendle_core::search
