#pragma once
// The spelling marks of a note: per line, a hash of its text and the char
// ranges of its misspelt words. The spell checker itself lives in a component
// above the editor, so the editor sees it only through the `Speller`
// interface declared here. A line is checked again only when its text
// changed or the speller's revision moved, and a line with a word the
// speller has not decided yet is left unmarked until it has.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rope/rope.hpp"
#include "wendle_core/markdown/line.hpp"

namespace wendle_editor::spelling {

/// What the speller says of one word.
enum class Verdict : std::uint8_t {
    Misspelt = 0,
    Correct = 1,
    /// Not known yet: the dictionaries are loading, or the word waits in the
    /// queue for the system's checker.
    Pending = 2,
};

/// How far the speller is with its work.
enum class State : std::uint8_t {
    /// The dictionaries are still loading.
    Loading,
    /// Ready, with words still waiting to be checked.
    Queued,
    Other,
};

/// How the system's dictionary is doing, as the settings tell it.
struct Status {
    enum class Kind : std::uint8_t { Reading, InUse, Failed };
    Kind kind = Kind::Reading;
    /// In use: the language tag and where the dictionary was found.
    std::string language;
    std::string source;
    /// Failed: why, in the speller's words.
    std::string error;
    bool operator==(Status const&) const = default;
};

/// The spell checker as the editor's frame borrows it. It is shared with
/// other editors and its own workers, so every call may see a newer state.
class Speller {
public:
    virtual ~Speller() = default;
    virtual Verdict verdict(std::string_view word) = 0;
    /// Grows whenever earlier verdicts may no longer hold (a word learnt or
    /// ignored, a dictionary added or removed, queued answers settled).
    virtual std::uint64_t revision() const = 0;
    virtual State state() const = 0;
    /// Takes the user's own words, spelled right from then on.
    virtual void own_words(std::vector<std::string> words) { (void)words; }
    /// Spells the word right from now on. True when the system's checker
    /// took it into its own word list, which then keeps it across runs.
    virtual bool learn(std::string_view word)
    {
        (void)word;
        return false;
    }
    /// Leaves the word unmarked for the rest of the run.
    virtual void ignore(std::string_view word) { (void)word; }
    virtual Status status() const { return {}; }
    /// Better spellings of a misspelt word, best first; at most seven.
    virtual std::vector<std::string> suggest(std::string_view word)
    {
        (void)word;
        return {};
    }
    /// Once a frame, before the editors draw: takes in what loaded and
    /// checks the words waiting. True when verdicts may have changed.
    virtual bool settle() { return false; }
    /// Dictionaries that couldn't be read since last asked, as (who brought
    /// them, why).
    virtual std::vector<std::pair<std::string, std::string>> take_errors() { return {}; }
    /// Words and dictionaries (".aff" paths) a plugin brings, under its
    /// name, in place of any source of that name.
    virtual void add_source(
        std::string const& name, std::vector<std::string> const& words, std::vector<std::string> const& dictionaries)
    {
        (void)name;
        (void)words;
        (void)dictionaries;
    }
    virtual void remove_source(std::string_view name) { (void)name; }
    virtual std::vector<std::string> sources() const { return {}; }
};

/// Span styles whose text is no prose: code, web addresses, wiki links,
/// tags, hidden markup and comments, task markers, fence information, key
/// names, coloured text and math.
inline constexpr std::uint32_t NOT_PROSE = 0x1B7C8;

/// The marks of one line: char ranges relative to the line's start, end
/// exclusive, in the order found.
struct LineMarks {
    std::uint64_t hash = 0;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    /// The text the hash was last found to match in, counted by `Marks`.
    std::uint64_t matched_in = 0;
};

class Marks {
public:
    /// Most lines kept; past it the marks start over.
    static constexpr std::size_t MOST_LINES = 4096;

    /// Checks each line of `check` (skipping numbers past `lines`) whose text
    /// changed since its marks were made. Everything is forgotten first when
    /// the speller's revision moved or more than MOST_LINES lines are kept.
    /// A line of a word not known yet keeps no marks.
    void update(Speller& speller, rope::Rope const& text, wendle_core::markdown::RecordsView lines,
        std::span<std::size_t const> check);
    void clear();
    /// The marks of `line`, or null when it has none settled.
    LineMarks const* find(std::size_t line) const;
    bool empty() const { return m_lines.empty(); }
    std::size_t size() const { return m_lines.size(); }

private:
    std::unordered_map<std::size_t, LineMarks> m_lines;
    std::uint64_t m_revision = 0;
    /// The text of the last update, shared with the document's, and a count
    /// of the texts seen: a line whose hash matched in the text still shown
    /// needs no hashing again, so an unchanged frame costs a lookup a line.
    rope::Rope m_seen;
    std::uint64_t m_texts = 0;
    /// The line being checked, kept for its capacity.
    std::string m_text;
};

/// Whether a line's parse makes it prose worth checking: not a rule, fence,
/// code, front-matter or setext underline line, and in an ordinary block, a
/// setext heading's text or a block kind from 18 on.
bool is_prose(wendle_core::markdown::LineInfo const& info);

/// The misspelt words of `line` as char ranges; `pending` is set when some
/// word is not known yet.
std::vector<std::pair<std::size_t, std::size_t>> misspelt_in(
    Speller& speller, std::string_view line, wendle_core::markdown::LineInfo const& info, bool& pending);

} // namespace wendle_editor::spelling
