#pragma once

// Bringing a note's line records up to date after an edit without parsing the
// whole note: the lines an edit touched, and a re-parse of the blocks
// around them (or of one table row) spliced into the records. Whenever a
// small re-parse might differ from a whole one the answer is false and the
// caller parses the note whole.

#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/syntax.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rope {
class Rope;
}

namespace wendle_core::markdown::partial {

/// Read access to a note's text by lines and bytes, so that the same code
/// serves a plain string and the editor's rope. Positions are byte offsets.
/// A line runs from its start to the start of the next one, its line break
/// included; there is one line more than there are line breaks.
class Text {
public:
    virtual ~Text() = default;

    /// Length in bytes.
    virtual size_t size() const = 0;
    virtual size_t line_count() const = 0;
    /// The line holding byte `at`; `size()` gives the last line. Every byte
    /// of a line break belongs to the line it ends.
    virtual size_t line_of(size_t at) const = 0;
    /// Where line `line` starts; `line_count()` gives `size()`.
    virtual size_t line_start(size_t line) const = 0;
    /// Calls `visit` with the bytes [from, to) in consecutive pieces.
    virtual void pieces(size_t from, size_t to, std::function<void(std::string_view)> const& visit) const = 0;
    /// The whole text, when it is kept in one piece.
    virtual std::optional<std::string_view> contiguous() const { return std::nullopt; }
    /// The rope behind the text, when it is one.
    virtual rope::Rope const* rope() const { return nullptr; }
    /// Whether a carriage return with no line feed after it ends a line.
    virtual bool lone_carriage_return_ends_lines() const { return false; }

    /// The bytes [from, to).
    std::string slice(size_t from, size_t to) const;
    /// Line `line` with its line break.
    std::string line(size_t line) const;
};

/// A string read as lines split at line feeds only (a carriage return before
/// a line feed stays part of its line), as the editor's text splits them.
/// The string must outlive the adapter.
class StringText final : public Text {
public:
    explicit StringText(std::string_view text);

    size_t size() const override { return m_text.size(); }
    size_t line_count() const override { return m_starts.size(); }
    size_t line_of(size_t at) const override;
    size_t line_start(size_t line) const override;
    void pieces(size_t from, size_t to, std::function<void(std::string_view)> const& visit) const override;
    std::optional<std::string_view> contiguous() const override { return m_text; }

private:
    std::string_view m_text;
    std::vector<size_t> m_starts;
};

/// A rope read through its own line index (line feeds, CRLF pairs and lone
/// carriage returns end lines). The rope must outlive the adapter and stay
/// unchanged while it is read.
class RopeText final : public Text {
public:
    explicit RopeText(rope::Rope const& text);

    size_t size() const override;
    size_t line_count() const override;
    size_t line_of(size_t at) const override;
    size_t line_start(size_t line) const override;
    void pieces(size_t from, size_t to, std::function<void(std::string_view)> const& visit) const override;
    bool lone_carriage_return_ends_lines() const override { return true; }
    rope::Rope const* rope() const override { return &m_rope; }

private:
    rope::Rope const& m_rope;
};

/// Lines [first, old_end) of the old text became lines [first, new_end) of
/// the new one; the lines before `first` and those from `old_end` (old) and
/// `new_end` (new) on are the same in both.
struct EditedLines {
    size_t first = 0;
    size_t old_end = 0;
    size_t new_end = 0;

    bool operator==(EditedLines const&) const = default;
};

/// The lines an edit changed; none when the texts are equal.
std::optional<EditedLines> edited_lines(Text const& old_text, Text const& new_text);

/// Whether later edits of this text may be re-parsed in part: false when a
/// line may start an HTML block or a link reference definition, which can
/// change how lines far from an edit read.
bool reparses_in_part(std::string_view text);

/// What a true `reparse` replaced: the records of old lines [first,
/// old_end), now those of new lines [first, new_end).
struct Replaced {
    size_t first = 0;
    size_t old_end = 0;
    size_t new_end = 0;
    std::vector<LineInfo> old_records;
};

/// Brings `lines`, the records of `old_text`, up to date for `new_text` by
/// re-parsing only the blocks between the blank lines around the edit
/// (paragraphs, headings, lists, quotes, tables), or the one table row it
/// touched. True when `lines` now equals the records of a whole parse of
/// `new_text`; false, with `lines` untouched, when the caller must parse the
/// whole text. `replaced`, when given, receives the records taken out. Only
/// for texts whose last whole parse allowed it (`reparses_in_part`) and with
/// the registry that parse used.
bool reparse(Text const& old_text, LineRecords& lines, Text const& new_text, syntax::SyntaxRegistry const& registry,
    Replaced* replaced = nullptr);
/// The same with the edited lines the caller found already.
bool reparse(Text const& old_text, LineRecords& lines, Text const& new_text, syntax::SyntaxRegistry const& registry,
    EditedLines const& edited, Replaced* replaced = nullptr);

/// True when the line holds nothing but spaces, tabs, carriage returns and
/// line feeds (an empty line too).
bool blank(std::string_view line);

/// True when the line can only be paragraph text or an ATX heading.
/// `after_text`: the line before it is not blank, so up to three spaces of
/// indent continue a paragraph instead of starting code.
bool plain(std::string_view line, bool after_text);

} // namespace wendle_core::markdown::partial
