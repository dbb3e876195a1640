#pragma once
// The spelling marks of a note: per line, a hash of its text and the char
// ranges of its misspelt words. The spell checker itself lives in a component
// above the editor, so the editor sees it only through the `Speller`
// interface declared here; lines are checked again only when their text or
// the speller's revision changed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wendle_core/markdown/line.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_editor::spelling {

/// What the speller says of one word.
enum class Verdict : std::uint8_t {
    Correct,
    Misspelt,
    /// Not decided yet: the word waits in the speller's queue.
    Pending,
};

/// How far the speller is with its work.
enum class State : std::uint8_t {
    /// The dictionaries are still loading.
    Loading,
    /// Ready, with words still waiting to be checked.
    Queued,
    Other,
};

/// The spell checker as the editor's frame borrows it. It is shared with
/// other editors and its own workers, so every call may see a newer state.
class Speller {
public:
    virtual ~Speller() = default;
    virtual Verdict check(std::string_view word) = 0;
    /// Changes whenever earlier verdicts may no longer hold (a dictionary
    /// loaded, a word learnt or forgotten).
    virtual std::uint64_t revision() const = 0;
    virtual State state() const = 0;
};

/// The marks of one line: char ranges relative to the line's start.
struct LineMarks {
    std::uint64_t hash = 0;
    /// The speller's revision the line was checked at.
    std::uint64_t revision = 0;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    /// Some word waited for a verdict: the line is checked again next time.
    bool pending = false;
};

class Marks {
public:
    /// Re-checks each line of `check` whose text changed since it was last
    /// checked, or since the speller's revision moved. Lines of
    /// code blocks and front matter, and inline code, are never marked.
    void update(Speller& speller, rope::Rope const& text, std::span<wendle_core::markdown::LineInfo const> lines,
        std::span<std::size_t const> check);
    void clear();
    /// The marks of `line`, or null when it was never checked.
    LineMarks const* find(std::size_t line) const;
    bool empty() const { return m_lines.empty(); }
    /// How many lines were checked by `update` so far; tests read it.
    std::uint64_t lines_checked() const { return m_checked; }

private:
    std::unordered_map<std::size_t, LineMarks> m_lines;
    std::uint64_t m_checked = 0;
};

/// The misspelt words of one line's text, as char ranges.
std::vector<std::pair<std::size_t, std::size_t>> misspelt_in(
    Speller& speller, std::string_view line, wendle_core::markdown::LineInfo const* info, bool* pending);

} // namespace wendle_editor::spelling
