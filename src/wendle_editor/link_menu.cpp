/*
 * Ranks a vault's notes against a typed query and draws the result as a menu. NoteTexts does the
 * costly work up front: it lower-cases names, titles and paths, sorts the notes by title and keeps
 * a byte mask for each; its candidates, spans and masks share one index. matching walks these,
 * skips notes by mask and sorts the rest into four score lists. new_note then checks the query
 * against the candidates, and show draws them with the new name as last row. The rule for a link's
 * text stands both in the NoteTexts constructor and in link_target, so a change to one has to be
 * made in the other.
 */
#include "wendle_editor/link_menu.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "gui/ui.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/names.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/menu_list.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/row.hpp"

namespace wendle_editor::link_menu {

namespace vault = wendle_core::vault;
namespace utf8 = wendle_shared::utf8;

namespace {

    /// Whether a word of `text` (split at a space, "-" or "_") starts with
    /// the non-empty `q`. Found from the places `q`'s first byte occurs, as
    /// this runs for most notes of a vault on every frame.
    bool word_starts(std::string_view text, std::string_view q)
    {
        constexpr std::string_view SEPARATORS = " -_";
        // A word holds no separator, so such a query can't start one; it may still score as a
        // substring or as letters in order.
        if (q.find_first_of(SEPARATORS) != std::string_view::npos)
            return false;
        // For "not" in "meeting-notes", the "n" at 5 follows a letter and is passed over; the one
        // at 8 follows "-" and matches. Reading q.front() is why `q` must not be empty.
        for (std::size_t at = text.find(q.front()); at != std::string_view::npos; at = text.find(q.front(), at + 1)) {
            bool const word = at == 0 || SEPARATORS.find(text[at - 1]) != std::string_view::npos;
            if (word && text.substr(at).starts_with(q))
                return true;
        }
        return false;
    }

    /// The score below a prefix of name or title, which the caller tried first.
    std::optional<int> later_score(
        std::string_view q, std::string_view name, std::string_view title, std::string_view rel)
    {
        // The tests run from best to worst and the first hit decides. The numbers index the score
        // lists in matching, so a new score needs a larger array there.
        if (word_starts(name, q) || word_starts(title, q))
            return 1;
        if (rel.find(q) != std::string_view::npos || title.find(q) != std::string_view::npos)
            return 2;
        if (in_order(title, q) || in_order(name, q))
            return 3;
        return std::nullopt;
    }

    /// The folder part of a stem: up to its last "/".
    std::string_view folder_of(std::string_view stem)
    {
        // "work/plans/may" gives "work/plans", and "may" gives an empty view. The view points into
        // `stem`, so the constructor copies it.
        std::size_t const slash = stem.rfind('/');
        return slash == std::string_view::npos ? std::string_view {} : stem.substr(0, slash);
    }

    std::optional<gui::Color32> color_of(vault::NoteMeta const* meta)
    {
        return meta && meta->color ? wendle_ui::theme::note_color(*meta->color) : std::nullopt;
    }

    /// A bit for a byte: letters and digits each their own, the rest shared.
    std::uint64_t byte_bit(unsigned char b)
    {
        // Bits 0 to 25 are letters, 26 to 35 digits, 36 to 55 other ASCII and 56 to 63 the rest.
        // Sharing can let a note through but can't reject a right one: "-" (45) and "}" (125) both
        // get bit 41. Upper case falls among the shared bits, so callers pass lower-cased text.
        unsigned bit = 0;
        if (b >= 'a' && b <= 'z')
            bit = b - 'a';
        else if (b >= '0' && b <= '9')
            bit = 26 + (b - '0');
        else if (b < 0x80)
            bit = 36 + b % 20;
        else
            bit = 56 + b % 8;
        return std::uint64_t { 1 } << bit;
    }

    /// The bits of every byte of `text`.
    std::uint64_t bytes_in(std::string_view text)
    {
        std::uint64_t mask = 0;
        for (char c : text)
            mask |= byte_bit(static_cast<unsigned char>(c));
        return mask;
    }

    /// The bits of the query's bytes outside white space, which letters in
    /// order pass over.
    std::uint64_t query_bytes(std::string_view q)
    {
        std::uint64_t mask = 0;
        for (std::size_t at = 0; at < q.size();) {
            utf8::Decoded const d = utf8::decode(q, at);
            // in_order skips white space, so "a b" finds "ab". Asking for the space's bit here
            // would reject that note before it was read. Decoding whole characters also skips
            // white space longer than one byte.
            if (!utf8::is_white_space(d.code_point))
                mask |= bytes_in(q.substr(at, d.length));
            at += d.length;
        }
        return mask;
    }

} // namespace

// Taking the earliest place for each character is enough, as it leaves the most text for the rest.
// "mt n" finds "meeting notes" at 0, 3 and 5. A blank query is found in any text. Case counts, so
// both sides should be lower-cased first.
bool in_order(std::string_view text, std::string_view query)
{
    std::size_t from = 0;
    for (std::size_t at = 0; at < query.size();) {
        utf8::Decoded const d = utf8::decode(query, at);
        std::string_view const piece = query.substr(at, d.length);
        at += d.length;
        if (utf8::is_white_space(d.code_point))
            continue;
        std::size_t const found = text.find(piece, from);
        if (found == std::string_view::npos)
            return false;
        // Moves past the match, so a doubled letter in the query needs two in the text: "oo" is
        // not found in "note".
        from = found + piece.size();
    }
    return true;
}

std::string vault_stem(std::filesystem::path const& path, std::optional<std::filesystem::path> const& root)
{
    // Without a root, or for a path outside it, the whole path is kept.
    std::filesystem::path const rel
        = root && !root->empty() && vault::starts_with(path, *root) ? path.lexically_relative(*root) : path;
    std::string text = wendle_fs::text::lossy(rel.generic_string());
    // Only the file name's dot starts an extension; a dotted folder keeps its name.
    std::size_t const dot = text.rfind('.');
    std::size_t const slash = text.rfind('/');
    // "work.old/plan.v2.md" becomes "work.old/plan.v2", while "work.old/plan" stays whole, as its
    // last dot comes before the slash.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        text.resize(dot);
    return text;
}

std::string link_target(std::filesystem::path const& path, std::vector<vault::Node> const& tree,
    std::optional<std::filesystem::path> const& root)
{
    std::string const file = wendle_fs::text::lossy(path.filename().native());
    std::string const stem(vault::stem_of(file));
    std::string const key = vault::lower(stem);
    std::size_t same = 0;
    for (vault::Node const* note : vault::notes(tree))
        same += vault::lower(note->name) == key ? 1 : 0;
    // The count includes the note itself when the tree holds it, so 1 still means unique. "Plan"
    // and "plan" count as the same name, and both get their path.
    return same <= 1 ? stem : vault_stem(path, root);
}

NoteTexts::NoteTexts(std::vector<vault::Node> const& tree, vault::NoteIndex const& index,
    std::optional<std::filesystem::path> const& root)
{
    std::vector<vault::Node const*> const notes = vault::notes(tree);
    std::vector<std::string> names;
    names.reserve(notes.size());
    std::unordered_map<std::string_view, std::size_t> named;
    named.reserve(notes.size());
    for (vault::Node const* note : notes)
        names.push_back(vault::lower(note->name));
    // The keys are views into `names`, so the map is filled after the last push_back, and `names`
    // must not change while the map is in use.
    for (std::string const& name : names)
        ++named[name];
    struct Read {
        Candidate candidate;
        std::string title;
        std::string rel;
    };
    std::vector<Read> read;
    read.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        vault::Node const& note = *notes[i];
        // May be null, and may lack a title; the name then serves as title, both shown and
        // lower-cased.
        vault::NoteMeta const* meta = index.meta(note.path);
        std::string stem = vault_stem(note.path, root);
        Read r;
        r.candidate.path = wendle_fs::text::lossy(note.path.generic_string());
        r.candidate.title = meta && meta->title ? *meta->title : note.name;
        r.candidate.folder = std::string(folder_of(stem));
        // Uses the lower-cased counts, so two notes whose names differ in case alone both link by
        // path.
        r.candidate.link = named[names[i]] > 1 ? stem : note.name;
        r.candidate.color = color_of(meta);
        r.title = meta && meta->title ? vault::lower(*meta->title) : names[i];
        r.rel = vault::lower(stem);
        read.push_back(std::move(r));
    }
    // Indices are sorted, not the notes, because `names` and `read` are matched by position.
    // Titles compare by their bytes as shown, so "Zebra" comes before "apple".
    std::vector<std::size_t> order(notes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Ties keep the tree's order, so rows never swap places between frames.
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return read[a].candidate.title < read[b].candidate.title; });
    candidates.reserve(order.size());
    spans.reserve(order.size());
    for (std::size_t i : order) {
        // Records offsets, since views into `lowered` would dangle as it grows. Name "plan", title
        // "may plan" and path "work/plan" added at 100 take [100, 104), [104, 112) and [112, 121).
        // matching cuts them in this same order.
        Span span {
            .at = lowered.size(), .name = names[i].size(), .title = read[i].title.size(), .rel = read[i].rel.size()
        };
        lowered += names[i];
        lowered += read[i].title;
        lowered += read[i].rel;
        spans.push_back(span);
        // Covers all three texts together, as a match may come from any one of them.
        masks.push_back(bytes_in(std::string_view(lowered).substr(span.at, span.name + span.title + span.rel)));
        candidates.push_back(std::move(read[i].candidate));
    }
}

std::vector<Candidate> matching(std::string_view query, NoteTexts const& texts)
{
    // Trimmed and lower-cased like the stored texts, since the comparisons below are by exact
    // bytes.
    std::string const q = vault::lower(utf8::trim(query));
    // The notes are in title order already: a list per score, each filled
    // in that order, gives the candidates by score then title.
    std::array<std::vector<std::size_t>, 4> by_score;
    std::string_view const all = texts.lowered;
    // Every way of matching needs each non-blank byte of the query somewhere
    // in the note's texts: most notes fail that on a word of bits.
    std::uint64_t const needed = query_bytes(q);
    // Once 50 notes have the best score, no later note can enter the result, so the walk stops. A
    // full list of a lower score doesn't stop it, as better notes may still follow.
    for (std::size_t i = 0; i < texts.spans.size() && by_score[0].size() < MOST; ++i) {
        // Rejects a note that lacks at least one needed bit. Passing proves nothing yet, as bits
        // may be shared and order is unknown.
        if ((needed & ~texts.masks[i]) != 0)
            continue;
        NoteTexts::Span const& span = texts.spans[i];
        std::string_view const name = all.substr(span.at, span.name);
        std::string_view const title = all.substr(span.at + span.name, span.title);
        std::string_view const rel = all.substr(span.at + span.name + span.title, span.rel);
        std::optional<int> s;
        // An empty query gives each note the best score, so the first 50 by title are offered, and
        // word_starts never sees an empty `q`.
        if (q.empty() || name.starts_with(q) || title.starts_with(q))
            s = 0;
        else
            s = later_score(q, name, title, rel);
        if (s && by_score[static_cast<std::size_t>(*s)].size() < MOST)
            by_score[static_cast<std::size_t>(*s)].push_back(i);
    }
    std::vector<Candidate> out;
    // With 30 notes of score 0 and 40 of score 1, the result is those 30 and the first 20 of the
    // others.
    for (auto const& list : by_score) {
        for (std::size_t i : list) {
            if (out.size() == MOST)
                return out;
            out.push_back(texts.candidates[i]);
        }
    }
    return out;
}

std::vector<Candidate> matching(std::string_view query, std::vector<vault::Node> const& tree,
    vault::NoteIndex const& index, std::optional<std::filesystem::path> const& root)
{
    // Builds the texts of the whole vault for this one call; a caller that matches repeatedly
    // should keep a NoteTexts and use the other overload.
    return matching(query, NoteTexts(tree, index, root));
}

std::optional<std::string> new_note(std::string_view query, std::span<Candidate const> candidates)
{
    std::string_view const name = utf8::trim(query);
    if (name.empty())
        return std::nullopt;
    // Looks at the given candidates alone. "plan" is refused when one is titled "Plan"; otherwise
    // the name keeps the case it was typed in.
    for (Candidate const& c : candidates) {
        if (vault::equal_ascii_caseless(name, c.title) || vault::equal_ascii_caseless(name, c.link))
            return std::nullopt;
    }
    return std::string(name);
}

std::string new_note_label(std::string_view name)
{
    return "Link to a new note \u201c" + std::string(name) + "\u201d";
}

void new_row(gui::ui::Ui& ui, gui::Rect rect, gui::Id id, bool hovered, std::string_view name, bool selected,
    wendle_ui::widgets::Kit const& kit)
{
    std::string const label = new_note_label(name);
    wendle_ui::widgets::Row row(kit, label);
    row.lead = wendle_ui::widgets::Lead::of(wendle_ui::icons::Icon::NewNote);
    row.icon_color = kit.theme.accent;
    row.selected = selected;
    (void)row.paint(ui, rect, id, hovered);
}

slash::MenuOutcome show(gui::ui::Ui& ui, gui::Id area, gui::Rect caret, std::span<Candidate const> candidates,
    std::optional<std::string> const& new_name, slash::MenuState& state, wendle_ui::theme::Theme const& theme,
    wendle_ui::widgets::Kit const& kit)
{
    menu::ListLook const look { .row = ROW, .width = WIDTH, .rows_shown = ROWS_SHOWN, .empty = EMPTY_TEXT };
    // The new-note row comes last, at index candidates.size().
    std::size_t const rows = candidates.size() + (new_name ? 1 : 0);
    return menu::show_list(ui, area, caret, look, rows, state, theme, kit,
        [&](gui::ui::Ui& inner, gui::Response const& r, std::size_t index, bool selected) {
            // Such an index exists just when there is a new name, which is what makes the
            // dereference below valid.
            if (index >= candidates.size()) {
                new_row(inner, r.rect, r.id, r.hovered, *new_name, selected, kit);
                return;
            }
            Candidate const& c = candidates[index];
            wendle_ui::widgets::Row row(kit, c.title);
            row.lead = wendle_ui::widgets::Lead::of(wendle_ui::icons::Icon::File);
            // A note's own colour wins even when selected. Without one the icon is faint, or keeps
            // the row's default while selected.
            if (c.color)
                row.icon_color = c.color;
            else if (!selected)
                row.icon_color = theme.text_faint;
            // A note at the vault's root has no folder and so gets no detail.
            if (!c.folder.empty())
                row.detail = wendle_ui::widgets::RowDetail { c.folder, theme.text_faint };
            row.selected = selected;
            (void)row.paint(inner, r.rect, r.id, r.hovered);
        });
}

} // namespace wendle_editor::link_menu
