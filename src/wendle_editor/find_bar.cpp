/*
 * Keeps an open find bar in step with the note and carries out its actions. Each refresh compares
 * a key of query, options and edit count with the last one searched; on a difference it rebuilds
 * the pattern if needed, copies the note into one string, searches it by bytes and stores the
 * matches as char ranges. Stepping, the status text and single replacement all read that stored
 * list, so a refresh has to come before them. The Editor methods open and close the bar, and their
 * replacements leave the match list to be recomputed by the next refresh.
 */
#include "wendle_editor/find_bar.hpp"

#include <algorithm>
#include <string>

#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_editor {

namespace fnd = wendle_editor::find;
using wendle_core::document::Document;
using wendle_core::document::Selection;

namespace find {

    namespace {

        // False means the search runs byte for byte on a null pattern, which holds for a
        // case-sensitive literal query and for an empty one.
        bool needs_pattern(Find const& f)
        {
            return !f.query.empty() && (!f.match_case || f.regular_expression);
        }

        // Expects `f.compiled` to be engaged already. The edit count plays no part here, so typing
        // in the note searches again without compiling again.
        void rebuild_pattern(Find& f)
        {
            CompiledEntry const& entry = *f.compiled;
            bool const same = entry.query == f.query && entry.match_case == f.match_case
                && entry.regular_expression == f.regular_expression;
            if (same)
                return;
            CompiledEntry fresh { f.query, f.match_case, f.regular_expression, nullptr, std::nullopt };
            if (needs_pattern(f)) {
                ++f.compilations;
                auto built = pattern(f.query, f.match_case, f.regular_expression);
                if (built)
                    fresh.pattern = std::move(*built);
                else
                    fresh.error = built.error().message();
            }
            // A failed build is stored too, so a bad pattern is not compiled again until the query
            // or an option changes.
            f.compiled = std::move(fresh);
        }

        void gather(Find& f, Document const& document)
        {
            f.search_text.clear();
            rope::Rope const& text = document.text();
            f.search_text.reserve(text.len_bytes());
            text.for_each_chunk(0, text.len_chars(), [&](std::string_view piece) { f.search_text.append(piece); });
        }

        /// Byte ranges of the ascending matches to char ranges, counting
        /// chars once from the start of the text.
        void to_chars(std::string_view text, std::vector<ByteRange> const& bytes,
            std::vector<std::pair<std::size_t, std::size_t>>& out)
        {
            // One pass serves all matches because they ascend and don't overlap: `byte` and
            // `chars` carry on from the previous match. In "é ab" the match "ab" is bytes [3, 5);
            // é takes two bytes but counts once, giving chars [2, 4).
            out.clear();
            out.reserve(bytes.size());
            unsigned char const* const data = reinterpret_cast<unsigned char const*>(text.data());
            std::size_t byte = 0;
            std::size_t chars = 0;
            for (ByteRange const& r : bytes) {
                // Plain locals and a loop without early exits: it vectorizes.
                for (std::size_t const to = r.start; byte < to; ++byte)
                    chars += (data[byte] & 0xC0) != 0x80;
                std::size_t const start = chars;
                for (std::size_t const to = r.end; byte < to; ++byte)
                    chars += (data[byte] & 0xC0) != 0x80;
                out.emplace_back(start, chars);
            }
        }

        // Needs `f.current` to be set and within `f.matches`; neither is checked here.
        void select_match(Find const& f, Document& document)
        {
            auto const& [start, end] = f.matches[*f.current];
            document.set_selection(Selection::range(start, end));
        }

    } // namespace

    bool refresh(Find& f, Document& document)
    {
        SearchKey key { f.query, document.edits(), f.match_case, f.regular_expression };
        if (f.searched == key)
            return false;
        auto timed = wendle_perf::span("editor: find");
        if (!f.compiled) {
            f.compiled = CompiledEntry { {}, false, false, nullptr, std::nullopt };
            // An entry no query can equal, so the first refresh builds.
            f.compiled->query.push_back('\0');
        }
        rebuild_pattern(f);
        gather(f, document);
        if (f.compiled->error) {
            f.matches.clear();
            f.error = f.compiled->error;
        } else {
            f.error.reset();
            to_chars(f.search_text, found_in(f.search_text, f.query, f.compiled->pattern, MATCH_LIMIT), f.matches);
        }
        // Recorded after a failed pattern as well, so an unchanged bad query returns early on the
        // next call.
        f.searched = std::move(key);
        // Returning here leaves `jump` and `from` as they were, so a pending jump waits for a
        // search that finds something.
        if (f.matches.empty()) {
            f.current.reset();
            return false;
        }
        if (f.jump) {
            f.jump = false;
            // Binary search works because matches ascend by start. With matches at [2, 4) and [7,
            // 9), `from` 4 picks index 1, while `from` 8 runs off the end and wraps to index 0.
            auto const at = std::lower_bound(f.matches.begin(), f.matches.end(), f.from,
                [](std::pair<std::size_t, std::size_t> const& m, std::size_t from) { return m.first < from; });
            f.current = at == f.matches.end() ? 0 : static_cast<std::size_t>(at - f.matches.begin());
            select_match(f, document);
            return true;
        }
        // Without a jump the index is kept but clamped to the new list: index 4 with three matches
        // left becomes 2. The document's selection is not touched.
        f.current = f.current ? std::min(*f.current, f.matches.size() - 1) : 0;
        return false;
    }

    bool step(Find& f, Document& document, bool forward)
    {
        if (f.matches.empty())
            return false;
        std::size_t const count = f.matches.size();
        // Adding `count` before subtracting keeps the unsigned index from underflowing: from 0 of
        // 3, a step back gives (0 + 3 - 1) % 3 = 2.
        if (!f.current)
            f.current = 0;
        else
            f.current = forward ? (*f.current + 1) % count : (*f.current + count - 1) % count;
        select_match(f, document);
        return true;
    }

    // The order of the checks decides what shows: the replaced count appears only once no matches
    // are left, and an empty query hides everything else.
    Status status(Find const& f)
    {
        if (f.query.empty())
            return {};
        if (f.error)
            return { "Not a pattern", true };
        if (!f.matches.empty() && f.current)
            return { std::to_string(*f.current + 1) + " of " + std::to_string(f.matches.size()), false };
        if (!f.matches.empty())
            return { std::to_string(f.matches.size()) + " found", false };
        if (f.replaced)
            return { std::to_string(*f.replaced) + " replaced", false };
        return { "No matches", false };
    }

    BarSize bar_size(float status_width, bool replacing, bool replace_shown)
    {
        // With the toggle column and a status 40 wide, the find row is 26 + 196 + 6 + 60 + 40 + 6
        // + 84 = 418 and the replace row 284; two rows are 2 * 30 + 4 = 64 high.
        float const t = replacing ? TOGGLE_COLUMN : 0.0f;
        float const find_row = t + FIELD + 6.0f + 60.0f + status_width + 6.0f + 84.0f;
        float const replace_row = t + FIELD + 6.0f + 56.0f;
        bool const two_rows = replacing && replace_shown;
        return { two_rows ? std::max(find_row, replace_row) : find_row, two_rows ? 2.0f * ROW + ROW_GAP : ROW };
    }

    std::string widest_status(Find const& f)
    {
        // The current number never exceeds the total, so it never has more digits: with 12 matches
        // this gives "12 of 12".
        std::string const n = std::to_string(f.matches.size());
        return n + " of " + n;
    }

} // namespace find

// True only when a new bar opens with the selection as its query. A bar already open keeps its
// query unless a selection without line breaks replaces it.
bool Editor::open_find()
{
    std::vector<Selection> const& all = document.selections();
    Selection const primary = all[std::min(document.primary(), all.size() - 1)];
    std::optional<std::string> taken;
    if (!primary.is_caret()) {
        std::string text = document.selected_text();
        if (text.find('\n') == std::string::npos && text.find('\r') == std::string::npos)
            taken = std::move(text);
    }
    if (!find) {
        find.emplace();
        find->query = taken.value_or(std::string());
        find->from = primary.start();
        find->match_case = find_kept.match_case;
        find->regular_expression = find_kept.regular_expression;
        find->jump = taken.has_value();
        find->focus = fnd::Focus::FindField;
        return taken.has_value();
    }
    find->focus = fnd::Focus::FindField;
    if (taken) {
        find->query = std::move(*taken);
        find->from = primary.start();
        find->jump = true;
    }
    return false;
}

// Resetting drops the matches and the cached pattern along with the bar, so the options must be
// copied out first.
void Editor::close_find(bool keep_options)
{
    if (!find)
        return;
    if (keep_options) {
        find_kept.match_case = find->match_case;
        find_kept.regular_expression = find->regular_expression;
    }
    find.reset();
}

void Editor::replace_all()
{
    if (!find)
        return;
    std::string const text = document.text().to_string();
    // Works on the note's text instead of `matches`, whose length is capped at MATCH_LIMIT.
    auto replaced = fnd::replaced_all(text, find->query, find->replacement, find->match_case, find->regular_expression);
    if (!replaced || replaced->second == 0)
        return;
    std::vector<Selection> const& all = document.selections();
    std::size_t const caret = all[std::min(document.primary(), all.size() - 1)].head;
    // The whole text is swapped in one rewrite. The caret keeps its char position, cut to the new
    // length: caret 80 in a text now 50 long lands at 50.
    auto const placed = document.rewrite(
        0, document.len_chars(), replaced->first,
        [caret](rope::Rope const& now) { return Selection::caret(std::min(caret, now.len_chars())); },
        wendle_core::document::EditKind::Other);
    if (!placed)
        return;
    find->replaced = replaced->second;
}

void Editor::replace_one()
{
    // The stored ranges are only valid for the edit count they were computed at, so nothing is
    // replaced once the text has moved on.
    if (!find || !find->current_for(document.edits()) || !find->current || *find->current >= find->matches.size())
        return;
    auto const [start, end] = find->matches[*find->current];
    rope::Rope const& text = document.text();
    std::size_t const byte_start = text.char_to_byte(start);
    std::size_t const byte_end = text.char_to_byte(end);
    // The search text is the note as it is now: the edit count matched.
    std::optional<std::string> const with = fnd::replacement_at(find->search_text, byte_start, byte_end, find->query,
        find->replacement, find->match_case, find->regular_expression);
    if (!with)
        return;
    if (!document.replace_range(start, end, *with))
        return;
    // Counted on the newline-normalized text, as its length can differ from that of `with`.
    // Starting the next jump after the insertion keeps it from being matched again: replacing "a"
    // at 3 with "aa" continues from 5.
    std::size_t const after = start + rope::chars_in(document.normalize_newlines(*with));
    document.set_selection(Selection::caret(after));
    find->from = after;
    find->jump = true;
    reveal_caret = true;
}

void Editor::find_action(fnd::FindAction action)
{
    if (!find)
        return;
    switch (action) {
    case fnd::FindAction::Next:
    case fnd::FindAction::Previous:
        if (fnd::step(*find, document, action == fnd::FindAction::Next))
            reveal_caret = true;
        return;
    case fnd::FindAction::Close:
        close_find(true);
        return;
    case fnd::FindAction::ReplaceOne:
        replace_one();
        return;
    case fnd::FindAction::ReplaceAll:
        replace_all();
        return;
    }
}

// The caret is revealed only when the refresh moved the selection, so a plain recount does not
// scroll the view.
void Editor::refresh_find()
{
    if (find && fnd::refresh(*find, document))
        reveal_caret = true;
}

} // namespace wendle_editor
