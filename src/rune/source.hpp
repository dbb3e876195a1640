#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rune {

/// A byte range [start, end) in one source's text.
struct Span {
    uint32_t start = 0;
    uint32_t end = 0;

    constexpr uint32_t size() const { return end - start; }
    constexpr bool operator==(Span const&) const = default;
    /// The smallest span holding both.
    constexpr Span to(Span other) const
    {
        return { start < other.start ? start : other.start, end > other.end ? end : other.end };
    }
};

/// Names one source of a `Sources` set; given by `Sources::insert`.
struct SourceId {
    uint32_t index = 0;
    constexpr bool operator==(SourceId const&) const = default;
};

/// One script file. `name` is what diagnostics show, exactly as given.
struct Source {
    std::string name;
    std::string text;
    std::optional<std::filesystem::path> path;
};

/// A 1-based line and column; the column counts Unicode scalar values, and a
/// byte that is not valid UTF-8 counts as one.
struct Location {
    uint32_t line = 1;
    uint32_t column = 1;
    constexpr bool operator==(Location const&) const = default;
};

/// The line and column of `offset` in `text` (clamped to the text's end).
Location locate(std::string_view text, uint32_t offset);

/// An ordered set of sources; ids stay valid for the set's life.
class Sources {
public:
    SourceId insert(Source source);
    /// Null for an id this set did not give.
    Source const* get(SourceId id) const;
    std::size_t size() const { return m_sources.size(); }

private:
    // A deque: parsed trees refer to the texts, which must not move as
    // loaded modules are added.
    std::deque<Source> m_sources;
};

} // namespace rune
