/*
 * Gathers the facts a hover card shows about one entry and words some of them for display.
 * `read_card` branches on the entry: a folder goes to `summarise`, which walks the loaded tree,
 * asks storage for metadata on the way and then cuts the tallies down to what a card shows; a file
 * gets its own facts and, for a picture, its dimensions. A read that fails leaves its field empty
 * and the rest of the card stands. The text helpers depend on nothing but their arguments.
 */
#include "wendle_ui/sidebar/card_facts.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/names.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_fs/picture_header.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/sidebar/tree.hpp"

namespace wendle_ui::sidebar {

namespace fs = std::filesystem;
using wendle_core::vault::Node;
using wendle_fs::path::VPath;

namespace {

    std::optional<std::uint64_t> whole_seconds(std::optional<wendle_fs::Time> const& time)
    {
        if (!time)
            return std::nullopt;
        // Floored, not truncated: half a second before the epoch becomes -1 and is refused below,
        // where truncation would let it pass as 0. The cast to unsigned therefore never meets a
        // negative count.
        auto const since = std::chrono::floor<std::chrono::seconds>(time->time_since_epoch()).count();
        if (since < 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(since);
    }

    void walk_in(std::span<Node const> nodes, wendle_fs::Fs const& files, fs::path const& root,
        wendle_core::vault::NoteIndex const* index, FolderSummary& summary, folder_summary::TagCounts& tags,
        std::size_t& visited)
    {
        for (Node const& node : nodes) {
            // `visited` is shared by reference through the whole recursion, so the limit holds for
            // all depths together. Once a deep level reaches it, each enclosing loop stops at its
            // next entry as well.
            if (visited >= WALK_LIMIT)
                return;
            ++visited;
            if (node.is_folder()) {
                ++summary.folders;
                walk_in(*node.children, files, root, index, summary, tags, visited);
                continue;
            }
            // Without metadata the entry still counts as a note or a file below, but it adds no
            // size and can't appear in `recent`.
            std::optional<wendle_fs::Metadata> meta;
            if (std::optional<VPath> at = VPath::from_abs(root, node.path)) {
                if (auto read = files.metadata(*at))
                    meta = std::move(*read);
            }
            if (meta)
                summary.size += meta->size;
            if (!wendle_core::vault::is_note(node.path)) {
                ++summary.files;
                continue;
            }
            ++summary.notes;
            if (meta) {
                if (std::optional<std::uint64_t> changed = whole_seconds(meta->modified))
                    summary.recent.emplace_back(node.path, *changed);
            }
            if (!index)
                continue;
            if (wendle_core::vault::NoteMeta const* facts = index->meta(node.path)) {
                // Lower-casing makes "Work" in one note and "work" in another share a single count
                // of 2.
                for (std::string const& tag : facts->tags)
                    ++tags[wendle_shared::unicode::to_lower(tag)];
            }
        }
    }

    // Compares ASCII letters without case, then falls back to byte order when neither side is
    // less. "alpha" comes before "Zeta", and "A" before "a", so two different strings never tie.
    bool before_ignoring_case(std::string const& a, std::string const& b)
    {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        bool const less = std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) < lower(y); });
        bool const more = std::lexicographical_compare(
            b.begin(), b.end(), a.begin(), a.end(), [&](char x, char y) { return lower(x) < lower(y); });
        return less || (!more && a < b);
    }

    void summarise(
        Node const& folder, wendle_fs::Fs const& files, wendle_core::vault::NoteIndex const* index, CardData& data)
    {
        FolderSummary summary;
        folder_summary::TagCounts counts;
        std::size_t visited = 0;
        folder_summary::walk(*folder.children, files, index, summary, counts, visited);
        // The walk leaves `recent` in tree order. The sort is stable, so notes changed in the same
        // second keep that order, and it must come before the cut, which keeps the front.
        std::ranges::stable_sort(summary.recent, std::ranges::greater {}, [](auto const& r) { return r.second; });
        if (summary.recent.size() > RECENT_KEPT)
            summary.recent.resize(RECENT_KEPT);
        summary.tags.assign(counts.begin(), counts.end());
        // The counts come out of a hash map in no dependable order. Breaking ties by name gives
        // equal counts a fixed order, so the card shows the same tags each time it is read.
        std::ranges::sort(summary.tags, [](auto const& a, auto const& b) {
            if (a.second != b.second)
                return a.second > b.second;
            return before_ignoring_case(a.first, b.first);
        });
        if (summary.tags.size() > TAGS_KEPT)
            summary.tags.resize(TAGS_KEPT);
        // Stored before the folder's note is tried, so a folder without a note, or with one that
        // can't be read, still shows its numbers.
        data.summary = std::move(summary);

        Node const* note = folder_note(folder);
        if (!note)
            return;
        std::optional<VPath> at = VPath::from_abs(files.root(), note->path);
        if (!at)
            return;
        if (auto text = wendle_core::vault::read_note_in(files, *at))
            data.about = about(*text);
    }

    bool is_blank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    }

    std::string_view trimmed(std::string_view line)
    {
        while (!line.empty() && is_blank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && is_blank(line.back()))
            line.remove_suffix(1);
        return line;
    }

    // The text after front matter; empty when the front matter never closes.
    std::string_view body_of(std::string_view text)
    {
        // The block may follow a file's byte-order mark, which is no text.
        text = wendle_shared::utf8::without_mark(text);
        if (!text.starts_with("---\n") && !text.starts_with("---\r\n"))
            return text;
        // The search starts right after the opening dashes, so an empty block closes too: in
        // "---\n---\nHi" the match is at 3, the closing line ends at 7 and the body is "Hi".
        std::size_t const close = text.find("\n---", 3);
        if (close == std::string_view::npos)
            return {};
        // Skips whatever is left of the closing line, including a "\r". When that line is the last
        // one, there is no body.
        std::size_t const line_end = text.find('\n', close + 1);
        return line_end == std::string_view::npos ? std::string_view {} : text.substr(line_end + 1);
    }

    bool starts_code_point(char c)
    {
        // UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }

} // namespace

namespace folder_summary {

    // Fetches the storage root once, so paths at every depth are resolved against the same one.
    void walk(std::span<Node const> nodes, wendle_fs::Fs const& files, wendle_core::vault::NoteIndex const* index,
        FolderSummary& summary, TagCounts& tags, std::size_t& visited)
    {
        walk_in(nodes, files, files.root(), index, summary, tags, visited);
    }

} // namespace folder_summary

CardData read_card(
    wendle_fs::Fs const& files, Node const& entry, wendle_core::vault::NoteIndex const* index, double now)
{
    auto timed = wendle_perf::span("sidebar: card facts");
    CardData data;
    data.path = entry.path;
    data.read_at = now;
    if (entry.is_folder()) {
        summarise(entry, files, index, data);
        return data;
    }
    std::optional<VPath> at = VPath::from_abs(files.root(), entry.path);
    if (!at)
        return data;
    data.facts = wendle_core::vault::file_info_in(files, *at);
    if (wendle_core::markdown::is_image_path(entry.path.native())) {
        if (auto file = files.open(*at))
            data.dimensions = wendle_fs::picture_header::dimensions(**file);
    }
    return data;
}

std::optional<std::string> about(std::string_view text)
{
    std::string_view rest = body_of(text);
    std::string joined;
    bool started = false;
    while (!rest.empty()) {
        std::size_t const end = rest.find('\n');
        std::string_view const line = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end + 1);
        // Blank lines and headings are passed over until the paragraph has started, and end it
        // afterwards: "# Title\n\nOne\r\ntwo\n\nthree" gives "One two".
        bool const skipped = line.empty() || line.starts_with('#');
        if (skipped) {
            if (started)
                break;
            continue;
        }
        if (started)
            joined += ' ';
        joined += line;
        started = true;
    }
    if (joined.empty())
        return std::nullopt;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (!starts_code_point(joined[i]))
            continue;
        // Reached only when one more character begins after the limit, so 180 characters are
        // returned whole and 181 are cut. The cut at `i` falls on a character's first byte and
        // never splits one.
        if (chars == ABOUT_LIMIT) {
            std::string_view kept = trimmed(std::string_view(joined).substr(0, i));
            return std::string(kept) + "\u2026";
        }
        ++chars;
    }
    return joined;
}

std::string size_text(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    // Large enough for any count: the highest 64-bit value prints as "17592186044416.0 MB", 19
    // characters.
    char text[48];
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

std::string reading_time(std::size_t words)
{
    if (words < WORDS_PER_MINUTE)
        return "<1 min";
    // Adding one less than the divisor rounds up: 230 words give 459 / 230 = 1, and 231 give 460 /
    // 230 = 2.
    return std::to_string((words + WORDS_PER_MINUTE - 1) / WORDS_PER_MINUTE) + " min";
}

} // namespace wendle_ui::sidebar
