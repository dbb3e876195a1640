#pragma once
// The find bar's state and the work it does on the note: keeping the match
// list in step with the query, the options and the text (recomputing only
// when one of them changed), stepping through matches, and the status text.
// Drawing it is the editor's (find_draw.cpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wendle_editor/find.hpp"

namespace wendle_core::document {
class Document;
} // namespace wendle_core::document

namespace wendle_editor::find {

/// Which field the next drawn frame puts the keyboard in.
enum class Focus : std::uint8_t {
    None,
    FindField,
    ReplaceField,
};

/// What the bar asks for in one frame.
enum class FindAction : std::uint8_t {
    Next,
    Previous,
    Close,
    ReplaceOne,
    ReplaceAll,
};

/// The last pattern built and what it was built from. No pattern with no
/// error is a plain, case-sensitive search.
struct CompiledEntry {
    std::string query;
    bool match_case = false;
    bool regular_expression = false;
    Pattern pattern;
    std::optional<std::string> error;
};

/// What the last match computation ran on.
struct SearchKey {
    std::string query;
    std::uint64_t edits = 0;
    bool match_case = false;
    bool regular_expression = false;
    bool operator==(SearchKey const&) const = default;
};

/// What an editor keeps of its find bars between them: the options the
/// next bar starts with (both off in a new editor), and whether a find
/// command ran from a key this frame, so the open bar leaves that key be.
struct Kept {
    bool match_case = false;
    bool regular_expression = false;
    bool command_ran = false;
};

/// One open find bar.
struct Find {
    std::optional<std::size_t> current;
    /// Replacements made by the last replace all.
    std::optional<std::size_t> replaced;
    std::optional<CompiledEntry> compiled;
    std::string query;
    std::string replacement;
    /// Char ranges, ascending, disjoint, never empty, at most MATCH_LIMIT.
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    /// The note's text as last searched; kept for its capacity.
    std::string search_text;
    std::optional<std::string> error;
    std::optional<SearchKey> searched;
    /// Where the next jump starts looking (a char position).
    std::size_t from = 0;
    bool match_case = false;
    bool regular_expression = false;
    bool replace_shown = false;
    /// The next computation selects the first match at or after `from`.
    bool jump = false;
    Focus focus = Focus::FindField;
    /// How many patterns were built; tests watch the cache with it.
    std::uint64_t compilations = 0;

    /// Whether the matches were computed on the text as it is now.
    bool current_for(std::uint64_t edits) const { return searched && searched->edits == edits; }
    /// The query or an option changed: the next computation jumps, and the
    /// count of the last replace all no longer applies.
    void changed_search()
    {
        jump = true;
        replaced.reset();
    }
};

/// Brings `find`'s matches up to date with its query, options and
/// `document`'s text; does nothing when none of them changed. On a jump
/// (or with a current match to keep) the document's selection becomes the
/// current match. Gives true when it moved the selection, so the caller
/// can bring it into view.
bool refresh(Find& find, wendle_core::document::Document& document);

/// Steps to the next or previous match and selects it; true when one was
/// selected.
bool step(Find& find, wendle_core::document::Document& document, bool forward);

/// The status text and whether it reports an error.
struct Status {
    std::string text;
    bool danger = false;
};
Status status(Find const& find);

/// The bar's rows and their parts, in points.
inline constexpr float ROW = 30.0f;
inline constexpr float ROW_GAP = 4.0f;
inline constexpr float FIELD = 196.0f;
/// The replace toggle's column, left of the find field.
inline constexpr float TOGGLE_COLUMN = 26.0f;

struct BarSize {
    float width = 0.0f;
    float height = 0.0f;
};

/// The bar's content size for a status column `status_width` wide: the
/// find row's width, or the wider of both rows while the replace row shows.
/// `replacing` is false in a read-only editor, which has no replace toggle.
BarSize bar_size(float status_width, bool replacing, bool replace_shown);

/// The text whose width the status column keeps while there are matches,
/// so stepping through them never changes the bar's width.
std::string widest_status(Find const& find);

} // namespace wendle_editor::find
