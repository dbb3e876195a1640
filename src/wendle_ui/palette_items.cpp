// The palette's rows: the fuzzy score, the builders of each mode, the row
// cache and what a chosen or highlighted row asks for.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "wendle_core/search/corpus.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_ui::palette {

namespace {

    namespace utf8 = wendle_shared::utf8;
    using wendle_core::vault::Node;
    using wendle_core::vault::NoteIndex;

    // The most rows built for Notes, Tags and Commands, not counting the row that creates a note.
    // It is also the height of the scrolling window in top_for. A picker's list is not cut to it.
    constexpr std::size_t MOST_ROWS = 10;
    /// Taken off the score of a command found by its id alone, so it comes
    /// after every command found by its label.
    constexpr std::int32_t ID_ONLY = 100000;
    constexpr std::size_t TEXT_HITS = 6;

    // Appends to out without clearing it, so the caller may build up one buffer from several
    // texts.
    void decode_into(std::string_view text, std::vector<char32_t>& out)
    {
        for (std::size_t at = 0; at < text.size();) {
            utf8::Decoded d = utf8::decode(text, at);
            out.push_back(d.code_point);
            at += d.length;
        }
    }

    /// Lowers text one character at a time, so that no character's mapping
    /// depends on its neighbours (no final sigma). ASCII stays off the
    /// Unicode tables and every other character is looked up there once per
    /// rebuild: this runs over every note's name per keystroke.
    class LowerEach {
    public:
        // Appends the lowered text to out. Characters already met come from m_known, so one object
        // should serve a whole run over many names, as in fill and command_items.
        void push(std::string_view text, std::vector<char32_t>& out)
        {
            for (std::size_t at = 0; at < text.size();) {
                auto const lead = static_cast<unsigned char>(text[at]);
                // A byte below 0x80 is a whole character in UTF-8, so it can be lowered without
                // decoding.
                if (lead < 0x80) {
                    out.push_back(static_cast<char32_t>(wendle_shared::ascii::lower(text[at])));
                    ++at;
                    continue;
                }
                utf8::Decoded d = utf8::decode(text, at);
                // One lookup both finds the character and makes room for it. The mapping is worked
                // out only when the entry is new.
                auto [found, fresh] = m_known.try_emplace(d.code_point);
                if (fresh) {
                    std::vector<char32_t> lowered;
                    decode_into(wendle_shared::unicode::to_lower(text.substr(at, d.length)), lowered);
                    found->second.assign(lowered.begin(), lowered.end());
                }
                out.insert(out.end(), found->second.begin(), found->second.end());
                at += d.length;
            }
        }

    private:
        // The value is a string because one character may lower to several.
        std::unordered_map<char32_t, std::u32string> m_known;
    };

    // Writes the text anew from its decoded characters. It is used for names and folders that are
    // not valid UTF-8.
    std::string replaced(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t at = 0; at < text.size();) {
            utf8::Decoded d = utf8::decode(text, at);
            utf8::append(out, d.code_point);
            at += d.length;
        }
        return out;
    }

    // The marks "/", "#" and ">" are one byte each, so one byte is dropped. An empty query stays
    // empty instead of going out of range.
    std::string_view after_prefix(std::string_view query)
    {
        return query.empty() ? query : query.substr(1);
    }

    bool contains(std::span<char32_t const> hay, std::span<char32_t const> part)
    {
        if (part.empty())
            return true;
        return std::search(hay.begin(), hay.end(), part.begin(), part.end()) != hay.end();
    }

    // Whole-number division: 3 characters cost nothing, 10 cost 2. With earnings multiplied by
    // four, length decides mostly between otherwise equal matches.
    std::int32_t length_penalty(std::size_t chars)
    {
        return static_cast<std::int32_t>(chars / 4);
    }

    std::optional<gui::Color32> color_of(wendle_core::vault::NoteMeta const* meta)
    {
        if (!meta || !meta->color)
            return std::nullopt;
        return theme::note_color(*meta->color);
    }

    using wendle_core::vault::same_path;

    /// The ten best notes seen so far, best first; a later note must score
    /// higher to pass an earlier one, which keeps ties in tree order without
    /// sorting (or even gathering) every note.
    struct Best {
        struct Entry {
            std::int32_t score = 0;
            Node const* node = nullptr;
        };
        std::array<Entry, MOST_ROWS> entries {};
        std::size_t count = 0;

        void offer(std::int32_t score, Node const* node)
        {
            // Once the list is full, a score no higher than the last one cannot enter. Equal
            // scores are turned away here too, which leaves the earlier note in place.
            if (count == MOST_ROWS && score <= entries[MOST_ROWS - 1].score)
                return;
            // Starts at the first free slot, or at the last one when full, whose entry is then
            // overwritten. With 5 and 3 held, offering 4 shifts the 3 to the third slot, while
            // offering another 3 moves nothing and goes behind it.
            std::size_t at = std::min(count, MOST_ROWS - 1);
            while (at > 0 && entries[at - 1].score < score) {
                entries[at] = entries[at - 1];
                --at;
            }
            entries[at] = { score, node };
            count = std::min(count + 1, MOST_ROWS);
        }
    };

    // Walks the tree depth first in its own order, which is the order that ties keep. A node with
    // children is a folder and is not passed on itself. The function is taken by reference, so
    // callers need a named lambda.
    template<typename F> void each_note(std::span<Node const> nodes, F& f)
    {
        for (Node const& node : nodes) {
            if (node.children)
                each_note(*node.children, f);
            else if (wendle_core::vault::is_note(node.path))
                f(node);
        }
    }

    std::uint32_t offset(std::vector<char32_t> const& text)
    {
        return static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
    }

} // namespace

// The mark counts only as the very first character: " /x" with a leading space searches note
// names.
Mode mode_of(std::string_view query)
{
    if (query.empty())
        return Mode::Notes;
    switch (query.front()) {
    case '/':
        return Mode::Text;
    case '#':
        return Mode::Tags;
    case '>':
        return Mode::Commands;
    default:
        return Mode::Notes;
    }
}

std::string_view label_of(Mode mode)
{
    switch (mode) {
    case Mode::Notes:
        return "Notes";
    case Mode::Text:
        return "Text";
    case Mode::Tags:
        return "Tags";
    case Mode::Commands:
        return "Commands";
    }
    return "Notes";
}

std::string_view prefix_of(Mode mode)
{
    switch (mode) {
    case Mode::Notes:
        return "";
    case Mode::Text:
        return "/";
    case Mode::Tags:
        return "#";
    case Mode::Commands:
        return ">";
    }
    return "";
}

// Dropping the white space lets words match with anything between them: "new note" becomes
// "newnote", which is found in "New note" and in "new-note" alike.
std::vector<char32_t> needle(std::string_view text)
{
    std::vector<char32_t> chars;
    decode_into(wendle_shared::unicode::to_lower(text), chars);
    std::erase_if(chars, [](char32_t c) { return utf8::is_white_space(c); });
    return chars;
}

// Takes the first place for each needle character after the one before it and never goes back for
// a better one. Each earns 1, or 7 right after the previous match, and 4 more at the start of a
// word. In "new board", "nb" earns 5 + 5 = 10 and "ne" earns 5 + 7 = 12.
std::optional<std::int32_t> earnings(std::span<char32_t const> hay, std::span<char32_t const> needle)
{
    std::int32_t sum = 0;
    std::size_t from = 0;
    std::optional<std::size_t> previous;
    for (char32_t c : needle) {
        auto found = std::find(hay.begin() + static_cast<std::ptrdiff_t>(std::min(from, hay.size())), hay.end(), c);
        if (found == hay.end())
            return std::nullopt;
        auto const at = static_cast<std::size_t>(found - hay.begin());
        std::int32_t earned = previous && at == *previous + 1 ? 7 : 1;
        // The first character has nothing before it, so it is handled apart and counts as the
        // start of a word.
        if (at == 0) {
            earned += 4;
        } else {
            char32_t const before = hay[at - 1];
            if (before == U' ' || before == U'-' || before == U'/' || before == U'_')
                earned += 4;
        }
        sum += earned;
        previous = at;
        from = at + 1;
    }
    return sum;
}

// Scores one text by itself, as choice_items needs. "nb" against "New Board" earns 10, and with 9
// characters the score is 4 * 10 - 2 = 38. Scores may be negative, so a missing match is told by
// the empty result and not by the number.
std::optional<std::int32_t> score(std::string_view needle_text, std::string_view candidate)
{
    std::vector<char32_t> hay;
    decode_into(wendle_shared::unicode::to_lower(candidate), hay);
    std::vector<char32_t> const wanted = needle(needle_text);
    std::optional<std::int32_t> sum = earnings(hay, wanted);
    if (!sum)
        return std::nullopt;
    return 4 * *sum - length_penalty(hay.size());
}

// Without a title, "/vault/work/plan.md" under the root "/vault/" gives the name "plan" and the
// detail "work". A path outside the root keeps its whole folder.
Place place_borrowed(std::filesystem::path const& path, std::filesystem::path const* root, NoteIndex const& index)
{
    Place place;
    std::string_view const full = path.native();
    std::size_t const slash = full.rfind('/');
    std::string_view file = slash == std::string_view::npos ? full : full.substr(slash + 1);
    std::string_view folder = slash == std::string_view::npos ? std::string_view {} : full.substr(0, slash);

    wendle_core::vault::NoteMeta const* meta = index.meta(path);
    // An empty title counts as none, so that the row falls back to the file name.
    if (meta && meta->title && !meta->title->empty()) {
        place.name = *meta->title;
    } else {
        // A dot in the first place does not start an extension, so ".draft" keeps its whole name.
        std::size_t const dot = file.rfind('.');
        place.name = dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
    }

    if (root) {
        std::string_view base = root->native();
        // The slashes at the end are cut so that "/vault/" and "/vault" compare alike.
        while (!base.empty() && base.back() == '/')
            base.remove_suffix(1);
        // A note directly in the root shows no folder. In the next test the slash after the base
        // is needed, or "/vault2/a" would pass for a folder inside "/vault".
        if (folder == base)
            folder = {};
        else if (folder.size() > base.size() && folder.starts_with(base) && folder[base.size()] == '/')
            folder = folder.substr(base.size() + 1);
    }
    place.detail = folder;

    if (!utf8::is_valid(place.name)) {
        place.owned_name = replaced(place.name);
        place.name = place.owned_name;
    }
    if (!utf8::is_valid(place.detail)) {
        place.owned_detail = replaced(place.detail);
        place.detail = place.owned_detail;
    }
    return place;
}

namespace {

    // Builds the notes' search texts unless those kept match the tree,
    // its generation, the index's changes and the root.
    void fill(Haystacks& kept, Sources const& sources)
    {
        std::string_view const root = sources.root ? std::string_view(sources.root->native()) : std::string_view {};
        // The entries point at the tree's nodes and their texts come from the index's titles, so a
        // change in either has to rebuild them. The root matters because the folders are written
        // relative to it.
        if (kept.built && kept.tree == sources.tree.data() && kept.tree_size == sources.tree.size()
            && kept.generation == sources.generation && kept.changes == sources.index.changes() && kept.root == root)
            return;
        // Clearing keeps the memory already held, which a rebuild can fill again.
        kept.text.clear();
        kept.entries.clear();
        // Sized up front: grown by doubling, a large vault's texts were
        // copied into fresh pages again and again, three times the work.
        std::size_t notes = 0;
        auto count = [&](Node const&) { ++notes; };
        each_note(sources.tree, count);
        kept.entries.reserve(notes);
        // An estimate of 48 characters for each note. Longer texts still fit, at the price of the
        // buffer growing.
        kept.text.reserve(notes * 48);
        LowerEach lower;
        auto visit = [&](Node const& node) {
            Place const p = place_borrowed(node.path, sources.root, sources.index);
            Haystacks::Entry entry;
            entry.node = &node;
            // Offsets are kept rather than pointers, since the buffer may move as it grows. A
            // title "Plan" in the folder "work" with the node name "plan.md" is stored as
            // "work/plan plan.md", with from 0, name_from 5, name_to 9 and to 17.
            entry.from = offset(kept.text);
            if (!p.detail.empty()) {
                lower.push(p.detail, kept.text);
                kept.text.push_back(U'/');
            }
            entry.name_from = offset(kept.text);
            lower.push(p.name, kept.text);
            entry.name_to = offset(kept.text);
            // The node's name is added so that a titled note can still be found by it. It lies
            // past name_to, outside the range that earns the bonus in items.
            if (p.name != node.name) {
                kept.text.push_back(U' ');
                lower.push(node.name, kept.text);
            }
            entry.to = offset(kept.text);
            kept.entries.push_back(entry);
        };
        each_note(sources.tree, visit);
        // Recorded after the texts are complete; these are the values that the test at the top
        // compares on the next call.
        kept.tree = sources.tree.data();
        kept.tree_size = sources.tree.size();
        kept.generation = sources.generation;
        kept.changes = sources.index.changes();
        kept.root = root;
        kept.built = true;
    }

} // namespace

std::pair<std::string, std::string> place(
    std::filesystem::path const& path, std::filesystem::path const* root, NoteIndex const& index)
{
    Place p = place_borrowed(path, root, index);
    return { std::string(p.name), std::string(p.detail) };
}

item::Note note_item(Node const& node, std::filesystem::path const* root, NoteIndex const& index)
{
    item::Note row;
    row.path = node.path.string();
    std::tie(row.name, row.detail) = place(node.path, root, index);
    // Looked up for the tags and the colour. A note unknown to the index gives null here and
    // simply gets neither.
    wendle_core::vault::NoteMeta const* meta = index.meta(node.path);
    if (meta) {
        for (std::size_t i = 0; i < meta->tags.size() && i < 2; ++i)
            row.tags.push_back(meta->tags[i]);
    }
    row.color = color_of(meta);
    return row;
}

// Prefers the longest known tag that the text starts with, which lets tags contain spaces. With
// "big" and "big plan" known, "big plan x" splits into "big plan" and "x". When none fits, the tag
// is taken to end at the first space.
std::pair<std::string_view, std::string_view> split_tag(
    std::string_view text, std::span<std::pair<std::string, std::size_t> const> tags)
{
    std::optional<std::size_t> best;
    for (auto const& [spelling, count] : tags) {
        std::string_view tag = spelling;
        // The spellings may carry a leading "#", while the text comes here without its mark.
        while (tag.starts_with('#'))
            tag.remove_prefix(1);
        std::size_t const n = tag.size();
        if (n == 0 || n > text.size() || (best && n <= *best))
            continue;
        // The tag's byte length may fall inside a character of the text, so the boundary is
        // checked before cutting there. The space or end after it keeps "big" from matching the
        // start of "bigger".
        if (!utf8::is_char_boundary(text, n) || (n < text.size() && text[n] != ' '))
            continue;
        if (wendle_shared::unicode::to_lower(text.substr(0, n)) == wendle_shared::unicode::to_lower(tag))
            best = n;
    }
    std::size_t const end = best ? *best : std::min(text.find(' '), text.size());
    return { text.substr(0, end), utf8::trim_start(text.substr(end)) };
}

std::vector<Item> items(std::string_view query, Sources const& sources)
{
    // A fresh store is never marked as built, so a call with a search text builds the haystacks
    // and throws them away. Callers that repeat should keep their own.
    Haystacks once;
    return items(query, sources, once);
}

// Ranks notes in one of two ways: by how recently they were opened when there is no search text,
// otherwise by fuzzy score. Best keeps the top ten in both cases, and full rows are built for
// those alone.
std::vector<Item> items(std::string_view query, Sources const& sources, Haystacks& kept)
{
    bool const tags_mode = mode_of(query) == Mode::Tags;
    std::string_view search = query;
    // The filter holds views into these paths, so the vector must outlive it and must not change
    // once the filter is filled.
    std::vector<std::filesystem::path> tagged;
    std::unordered_set<std::string_view> filter;
    bool filtered = false;
    if (tags_mode) {
        auto const all = sources.index.all();
        auto [tag, rest] = split_tag(after_prefix(query), all);
        search = rest;
        // A bare "#" names no tag and lists notes without a filter. The flag is separate from the
        // set because a tag without notes leaves the set empty, and that must give no rows instead
        // of all of them.
        if (!tag.empty()) {
            filtered = true;
            tagged = sources.index.notes_with(tag);
            filter.reserve(tagged.size());
            for (auto const& path : tagged)
                filter.insert(path.native());
        }
    }

    std::string_view const trimmed = utf8::trim(search);
    bool const empty = trimmed.empty();
    std::vector<char32_t> part;
    std::vector<char32_t> wanted;
    if (!empty) {
        // The same search in two forms: part keeps its spaces and is looked for as one unbroken
        // run, while wanted has none and is matched letter by letter.
        decode_into(wendle_shared::unicode::to_lower(search), part);
        wanted = needle(search);
    }

    Best best;
    if (empty) {
        auto visit = [&](Node const& node) {
            if (filtered && !filter.contains(std::string_view(node.path.native())))
                return;
            // The newest file gets 1000, the next 990 and so on, while a note not among them gets
            // 0. With nothing recent all scores are equal, and the first ten notes in tree order
            // are listed.
            std::int32_t recent = 0;
            for (std::size_t k = 0; k < sources.recent_files.size(); ++k) {
                if (same_path(node.path, sources.recent_files[k])) {
                    recent = 1000 - 10 * static_cast<std::int32_t>(k);
                    break;
                }
            }
            best.offer(recent, &node);
        };
        each_note(sources.tree, visit);
    } else {
        fill(kept, sources);
        std::span<char32_t const> const text = kept.text;
        for (Haystacks::Entry const& entry : kept.entries) {
            if (filtered && !filter.contains(std::string_view(entry.node->path.native())))
                continue;
            // Covers the folder, the shown name and, if added, the node's name, so letters may be
            // matched across them.
            std::span<char32_t const> const hay = text.subspan(entry.from, entry.to - entry.from);
            std::optional<std::int32_t> sum = earnings(hay, wanted);
            if (!sum)
                continue;
            std::int32_t s = 4 * *sum - length_penalty(hay.size());
            // The folder goes first in the haystack, so the leftmost match
            // takes letters from it ("common" for "chmod"), and a longer
            // folder costs length: the name found wholly in itself scores
            // as it would at the vault's top, and the better of the two
            // counts. Otherwise "gchmod" in a short folder beats "chmod".
            if (entry.name_from > entry.from) {
                // The same text without its folder. For "chmod" in the folder "common", with no
                // second name stored, the full text earns 27 and scores 4 * 27 - 3 = 105, while
                // the name alone earns 33 and scores 4 * 33 - 1 = 131.
                std::span<char32_t const> const own = text.subspan(entry.name_from, entry.to - entry.name_from);
                // There may be no match here when some letters were found in the folder; the score
                // of the full text then stands.
                if (std::optional<std::int32_t> alone = earnings(own, wanted))
                    s = std::max(s, 4 * *alone - length_penalty(own.size()));
            }
            // The bonus asks for an unbroken run within the shown name, so a match in the folder
            // or in the added node name does not earn it.
            if (contains(text.subspan(entry.name_from, entry.name_to - entry.name_from), part))
                s += 40;
            best.offer(s, entry.node);
        }
    }

    std::vector<Item> rows;
    // One more than the notes, for the row that creates a note.
    rows.reserve(best.count + 1);
    bool named = false;
    for (std::size_t i = 0; i < best.count; ++i) {
        item::Note note = note_item(*best.entries[i].node, sources.root, sources.index);
        // Compared with the notes listed here, ignoring the case of ASCII letters, and used just
        // below to decide whether creating a note is offered.
        named = named || wendle_shared::ascii::equals_ignoring_case(note.name, trimmed);
        rows.emplace_back(std::move(note));
    }
    if (!tags_mode && !empty && !named)
        rows.emplace_back(item::Create { std::string(trimmed) });
    return rows;
}

// Scores the label first and falls back to the id's words. With no search text all commands stay
// in, ordered by recent use and then by label.
std::vector<Item> command_items(std::string_view query, Sources const& sources)
{
    std::string_view const search = utf8::trim(after_prefix(query));
    std::vector<char32_t> const wanted = needle(search);
    struct Scored {
        std::int32_t score = 0;
        std::string label;
        commands::PaletteCommand const* command = nullptr;
    };
    std::vector<Scored> scored;
    scored.reserve(sources.commands.size());
    std::vector<char32_t> hay;
    LowerEach lower;
    std::string words;
    for (commands::PaletteCommand const& command : sources.commands) {
        std::string label = command.category + ": " + command.title;
        std::int32_t s = 0;
        if (!search.empty()) {
            // The buffer is emptied and reused for each command, since LowerEach appends.
            hay.clear();
            lower.push(label, hay);
            std::optional<std::int32_t> sum = earnings(hay, wanted);
            if (sum) {
                s = 4 * *sum - length_penalty(hay.size());
            } else {
                // The id's words find a command its label names otherwise
                // ("board.new" is "Canvas: New canvas"), after every label.
                words = command.id;
                // A dot does not count as a word boundary in earnings, so as a space it lets "new"
                // in "board.new" earn the bonus for starting a word.
                std::ranges::replace(words, '.', ' ');
                std::ranges::replace(words, '_', ' ');
                hay.clear();
                lower.push(words, hay);
                sum = earnings(hay, wanted);
                if (!sum)
                    continue;
                s = 4 * *sum - length_penalty(hay.size()) - ID_ONLY;
            }
        }
        std::int32_t recent = 0;
        for (std::size_t i = 0; i < sources.recent_commands.size(); ++i) {
            if (sources.recent_commands[i] == command.id) {
                recent = 1000 - 10 * static_cast<std::int32_t>(i);
                break;
            }
        }
        // While searching, recent use is only a nudge: the last command run gets 1000 / 50 = 20,
        // as much as 5 points of earnings. Without a search text it is the whole score.
        s += search.empty() ? recent : recent / 50;
        scored.push_back({ s, std::move(label), &command });
    }
    // Equal scores go by label, which gives a fixed order that does not depend on how the commands
    // were passed in.
    std::sort(scored.begin(), scored.end(),
        [](Scored const& a, Scored const& b) { return a.score != b.score ? a.score > b.score : a.label < b.label; });
    std::vector<Item> rows;
    for (std::size_t i = 0; i < scored.size() && i < MOST_ROWS; ++i) {
        commands::PaletteCommand const& c = *scored[i].command;
        rows.emplace_back(item::Command { c.id, c.category, c.title, c.shortcut });
    }
    return rows;
}

// Keeps all matching choices without a limit; show draws a window of them from palette.top.
std::vector<Item> choice_items(std::string_view query, Picker const& picker)
{
    std::string_view const search = utf8::trim(query);
    struct Kept {
        bool label = true;
        std::int32_t score = 0;
        Choice const* choice = nullptr;
    };
    std::vector<Kept> kept;
    kept.reserve(picker.choices.size());
    for (Choice const& choice : picker.choices) {
        if (search.empty()) {
            kept.push_back({ true, 0, &choice });
        } else if (auto s = score(search, choice.label)) {
            kept.push_back({ true, *s, &choice });
        } else if (!choice.detail.empty()) {
            // Tried when the label alone does not match. Label and detail are joined, so one query
            // can take letters from both.
            if (auto d = score(search, choice.label + " " + choice.detail))
                kept.push_back({ false, *d, &choice });
        }
    }
    // Matches by label come before those that needed the detail, whatever their scores. The sort
    // must be stable: with an empty query all scores are 0, and Palette::pick uses a choice's
    // place in the picker as its row number.
    std::stable_sort(kept.begin(), kept.end(),
        [](Kept const& a, Kept const& b) { return a.label != b.label ? a.label : a.score > b.score; });
    std::vector<Item> rows;
    rows.reserve(kept.size());
    for (Kept const& k : kept) {
        Choice const& c = *k.choice;
        rows.emplace_back(item::Choice { c.value, c.label, c.detail, c.swatch, c.current });
    }
    return rows;
}

std::vector<Item> hit_items(std::string_view query, std::optional<TextSearch>& search, Sources const& sources)
{
    std::string_view const text = utf8::trim(after_prefix(query));
    // The trimmed texts are compared, so adding a space after "/foo" does not search again. The
    // rows themselves are built anew on each call, with names and colours as the index has them
    // now.
    if (!search || search->text != text) {
        std::optional<std::filesystem::path> root;
        if (sources.root)
            root = *sources.root;
        search = TextSearch { std::string(text), sources.corpus.search_with(root, text, TEXT_HITS) };
    }
    std::vector<Item> rows;
    rows.reserve(search->hits.size());
    for (wendle_core::search::Hit const& hit : search->hits) {
        item::Hit row;
        row.path = hit.path.string();
        std::tie(row.name, row.detail) = place(hit.path, sources.root, sources.index);
        row.color = color_of(sources.index.meta(hit.path));
        // Only the first snippet is shown. Without one, row.snippet stays empty, and action_of
        // then opens the note without a position.
        if (!hit.snippets.empty()) {
            wendle_core::search::Snippet const& first = hit.snippets.front();
            row.snippet = first.text;
            for (auto const& range : first.ranges)
                row.ranges.emplace_back(range.start, range.end);
            row.at = first.at;
        }
        row.matches = hit.matches;
        rows.emplace_back(std::move(row));
    }
    return rows;
}

// The result refers to scratch or to the cache in palette, so the caller must leave both alone
// while it reads the rows. A picker goes first, because its query is never read for a mode mark.
std::vector<Item> const& rows(Palette& palette, Sources const& sources, std::vector<Item>& scratch)
{
    if (palette.picker) {
        scratch = choice_items(palette.query, *palette.picker);
        return scratch;
    }
    Mode const mode = mode_of(palette.query);
    if (mode == Mode::Text) {
        scratch = hit_items(palette.query, palette.search, sources);
        return scratch;
    }
    Listed* listed = palette.listed ? &*palette.listed : nullptr;
    if (!listed || listed->query != palette.query || listed->generation != sources.generation
        || listed->recent != sources.recent_files.size()) {
        // Built in full before the cache is replaced, and stored with the values that the test
        // above compares.
        std::vector<Item> built = mode == Mode::Commands ? command_items(palette.query, sources)
                                                         : items(palette.query, sources, palette.haystacks);
        palette.listed = Listed { palette.query, sources.generation, sources.recent_files.size(), std::move(built) };
    }
    return palette.listed->rows;
}

// The texts are copied out of the row, so the action stays valid after the list is rebuilt. A
// search hit asks for a position when it has a snippet, and a choice takes its kind from the
// picker, or an empty one without it.
Action action_of(Item const& row, Picker const* picker)
{
    return std::visit(
        [&](auto const& r) -> Action {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, item::Note>)
                return action::Open { r.path };
            else if constexpr (std::is_same_v<T, item::Create>)
                return action::Create { r.text };
            else if constexpr (std::is_same_v<T, item::Command>)
                return action::Run { r.id };
            else if constexpr (std::is_same_v<T, item::Hit>)
                return r.snippet ? Action { action::OpenAt { r.at, r.path } } : Action { action::Open { r.path } };
            else
                return action::Pick { picker ? picker->kind : std::string {}, r.value };
        },
        row);
}

// Moves the window no further than needed. With 30 rows and top at 0, highlighting row 12 gives
// top 3, so rows 3 to 12 show; going back to row 2 gives top 2. The last limit stops the window at
// the end of the list, and gives 0 for fewer than ten rows.
std::size_t top_for(std::size_t top, std::size_t selected, std::size_t count)
{
    top = std::min(top, selected);
    top = std::max(top, selected >= MOST_ROWS - 1 ? selected - (MOST_ROWS - 1) : 0);
    top = std::min(top, count >= MOST_ROWS ? count - MOST_ROWS : 0);
    return top;
}

std::optional<Action> preview(Palette& palette, std::span<Item const> rows)
{
    if (!palette.preview_due || !palette.picker)
        return std::nullopt;
    std::optional<std::string> value;
    if (rows.empty()) {
        // Nothing highlighted: the choice in use shows again, not the last
        // one the query passed on its way to matching nothing.
        std::vector<Choice> const& choices = palette.picker->choices;
        // If no choice is marked as current the first one stands in, and a picker without choices
        // gives no preview at all.
        auto current = std::find_if(choices.begin(), choices.end(), [](Choice const& c) { return c.current; });
        if (current == choices.end())
            current = choices.begin();
        if (current != choices.end())
            value = current->value;
    } else if (palette.selected < rows.size()) {
        if (auto const* choice = std::get_if<item::Choice>(&rows[palette.selected]))
            value = choice->value;
    }
    // A value already sent is not sent again, so a highlight that stays in place does not repeat
    // its preview on each frame.
    if (!value || palette.previewed == value)
        return std::nullopt;
    // Copied here before the next line moves the value into the action.
    palette.previewed = value;
    return action::Preview { palette.picker->kind, std::move(*value) };
}

Palette Palette::pick(Picker picker)
{
    Palette palette;
    auto current
        = std::find_if(picker.choices.begin(), picker.choices.end(), [](Choice const& c) { return c.current; });
    // A place among the choices, which is also the row number because the query starts out empty
    // and choice_items then keeps their order. If none is current the first is highlighted.
    palette.selected = current == picker.choices.end() ? 0 : static_cast<std::size_t>(current - picker.choices.begin());
    // Counted as already previewed, so no preview goes out until another value is highlighted.
    if (!picker.choices.empty())
        palette.previewed = picker.choices[palette.selected].value;
    // Moved last, since the lines above still read the choices from the parameter.
    palette.picker = std::move(picker);
    return palette;
}

} // namespace wendle_ui::palette
