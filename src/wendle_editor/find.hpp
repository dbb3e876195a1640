#pragma once
// Searching a note's text and replacing what is found, with no user
// interface: the find bar uses it for one note, the vault-wide replace for
// every note. Matching runs in linear time whatever the pattern, so a
// pattern typed or handed in by a plugin can never hang the frame.
//
// Offsets here are bytes of UTF-8 text; the find bar converts them to the
// document's character positions.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_core/vault/retarget.hpp"
#include "wendle_shared/result.hpp"

namespace re2 {
class RE2;
} // namespace re2

namespace wendle_editor::find {

/// The largest compiled pattern accepted, in bytes.
inline constexpr std::size_t SIZE_LIMIT = 1048576;
/// How many matches the find bar lists.
inline constexpr std::size_t MATCH_LIMIT = 10000;

/// A compiled pattern; shared because the find bar keeps it across frames
/// and `Replacer` copies are cheap.
using Pattern = std::shared_ptr<re2::RE2 const>;

/// A byte range [start, end) of a text.
struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(ByteRange const&) const = default;
};

/// The pattern for `query`: escaped so it matches literally unless
/// `regular_expression`, case-insensitive (simple Unicode folding) unless
/// `match_case`, with "^" and "$" matching at every line. Fails with the
/// reason the query is not a pattern (InvalidInput), or "Compiled regex
/// exceeds size limit of 1048576 bytes." when it compiles too large.
wendle_shared::Result<Pattern> pattern(std::string_view query, bool match_case, bool regular_expression);

/// The shown form of a regular-expression error report: its last line,
/// trimmed, every leading "error: " taken off.
std::string error_text(std::string_view report);

/// Successive non-overlapping, non-empty matches in `text`, leftmost first,
/// at most `limit` of them. Without `compiled` the query is found byte for
/// byte. An empty query finds nothing.
std::vector<ByteRange> found_in(
    std::string_view text, std::string_view query, Pattern const& compiled, std::size_t limit = SIZE_MAX);

/// A prepared find and replace, reusable over many texts.
class Replacer {
public:
    /// Fails with the pattern's error when `find` is not a valid pattern.
    static wendle_shared::Result<Replacer> create(
        std::string_view find, std::string_view replace, bool match_case, bool regular_expression);

    /// Every match of `text` with what replaces it, ascending. In
    /// regular-expression mode group references in the replacement
    /// ("$1", "${1}", "$name", "${name}", "$$") are expanded per match.
    std::vector<wendle_core::vault::Edit> edits(std::string_view text) const;

    std::string const& find() const { return m_find; }
    std::string const& replace() const { return m_replace; }
    /// Present exactly when `find` is not empty and either case is ignored
    /// or the query is a regular expression.
    Pattern const& compiled() const { return m_compiled; }
    bool match_case() const { return m_match_case; }
    bool regular_expression() const { return m_regular_expression; }

private:
    Replacer() = default;

    std::string m_find;
    std::string m_replace;
    Pattern m_compiled;
    bool m_match_case = false;
    bool m_regular_expression = false;
};

/// The bar's controls whose tooltips name a shortcut.
enum class BarTip { ReplaceRow, MatchCase, RegularExpression, ReplaceAll };

/// A control's tooltip from its words and the shortcut's label: the two
/// switches get the modifiers alone ("⌥⌘") and add their own letter; the
/// others get the whole shortcut ("⌥⌘F", "⌘Enter").
std::string tip_text(BarTip tip, std::string_view label);

/// `text` with every match replaced, and how many were; the pattern's error
/// when the query is not one. Nothing is replaced on an error.
wendle_shared::Result<std::pair<std::string, std::size_t>> replaced_all(
    std::string_view text, std::string_view find, std::string_view replace, bool match_case, bool regular_expression);

/// What the match at bytes [start, end) of `text` is replaced by: `replace`
/// as written outside regular-expression mode; else expanded with the
/// groups of the match found from `start` (the text before it counting for
/// anchors), and none when that match is not exactly [start, end) or the
/// query is not a pattern.
std::optional<std::string> replacement_at(std::string_view text, std::size_t start, std::size_t end,
    std::string_view find, std::string_view replace, bool match_case, bool regular_expression);

} // namespace wendle_editor::find
