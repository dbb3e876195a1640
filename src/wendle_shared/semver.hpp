#pragma once
// Semantic versions: the one reader of version texts in the program, strict
// about the grammar (no leading zeros, no "v", nothing around the text), with
// Semantic Versioning 2.0.0 precedence, and requirements such as "^1.2",
// ">=1.0, <2" or a bare "1" that a version meets or doesn't.

#include "wendle_shared/result.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_shared::semver {

/// major.minor.patch, an optional pre-release after "-" and optional build
/// metadata after "+", each a list of dot-separated identifiers.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;
    std::vector<std::string> build;

    /// The version of exactly `text`, or (InvalidInput) what is wrong with
    /// it, in a short lower-case phrase.
    static Result<Version> parse(std::string_view text);

    /// The usual text form; parsing it gives this version back.
    std::string text() const;

    /// Precedence: build metadata plays no part, a pre-release comes before
    /// its release, identifiers of digits compare as numbers and before
    /// others, a shorter list of equal identifiers comes first.
    friend std::strong_ordering precedence(Version const& a, Version const& b);

    /// Precedence, then build metadata, which precedence leaves out, so that
    /// a rebuild of a release (1.0.0+2 after 1.0.0) counts as newer: none
    /// comes before any, identifiers of digits compare by value and, equal
    /// in value, the longer text (more leading zeros) later, digits before
    /// others, the rest in ASCII order, a shorter list of equal identifiers
    /// first. Equal only for equal versions.
    friend std::strong_ordering newness(Version const& a, Version const& b);

    /// Equal in every part, build metadata included.
    friend bool operator==(Version const&, Version const&) = default;
};

/// One operator and a version that may leave out its minor and patch
/// numbers ("1", "1.2"), or a wildcard in their place ("1.*", "*").
struct Comparator {
    enum class Op { Exact, Greater, GreaterEq, Less, LessEq, Tilde, Caret, Wildcard };
    Op op = Op::Caret;
    std::uint64_t major = 0;
    /// -1: not given.
    std::int64_t minor = -1;
    std::int64_t patch = -1;
    std::vector<std::string> pre;

    bool matches(Version const& version) const;
    friend bool operator==(Comparator const&, Comparator const&) = default;
};

/// Comparators joined by commas; a version meets it when it meets every one.
/// A comparator without an operator is a caret: "1.2" is "^1.2".
struct Requirement {
    std::vector<Comparator> comparators;

    /// The requirement of `text`, or (InvalidInput) what is wrong with it.
    static Result<Requirement> parse(std::string_view text);

    /// Whether `version` meets every comparator. A pre-release version meets
    /// only a requirement one of whose comparators names a pre-release of
    /// the same major.minor.patch, so "^1.0" isn't met by "1.1.0-beta".
    bool matches(Version const& version) const;

    friend bool operator==(Requirement const&, Requirement const&) = default;
};

} // namespace wendle_shared::semver
