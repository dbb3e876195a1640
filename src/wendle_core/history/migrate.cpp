/*
 * Turns a note's single-file history into stored objects and lines of this computer's list.
 * read_old first parses the records in memory and reports whether it reached the end; migrate then
 * writes the objects, appends the lines that name them, and touches the old file last. That order
 * matters: a failure on the way leaves the file where it was, so a later call can start over, and
 * History::entries drops the lines this may repeat.
 */
#include "wendle_core/history/diff.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_shared/hash.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_core::history {

namespace {

    constexpr std::string_view HEADER = "wendle history 1\n";
    constexpr std::string_view SET_ASIDE = ".unread";
    /// Names tried for setting a file aside before it is left in place.
    constexpr int MOST_ASIDE_NAMES = 100;

    struct OldVersion {
        uint64_t time = 0;
        std::string text;
    };

    struct OldHistory {
        std::vector<OldVersion> versions;
        /// Every byte was read; nothing is lost by removing the file.
        bool complete = false;
    };

    /// The versions of a single-file history, up to the first record that
    /// doesn't parse, rebuild or pass its check.
    OldHistory read_old(std::string_view text)
    {
        // A file without the header comes back with no versions and not complete, so migrate sets
        // it aside instead of removing it.
        OldHistory old;
        if (!text.starts_with(HEADER))
            return old;
        size_t at = HEADER.size();
        while (at < text.size()) {
            size_t const line_end = text.find('\n', at);
            if (line_end == std::string_view::npos)
                return old;
            auto pieces = split_tabs(text.substr(at, line_end - at));
            if (pieces.size() < 4)
                return old;
            auto time = parse_number(pieces[1]);
            auto check = parse_hex_number(pieces[2]);
            auto length = parse_number(pieces[3]);
            size_t const body_at = line_end + 1;
            // The length is checked against the bytes left, so the cast below loses nothing.
            // Bodies are cut by length, not by line: a body "ab\ncd" has length 5 and may hold
            // line feeds.
            if (!time || !check || !length || *length > text.size() - body_at)
                return old;
            size_t const body_end = body_at + static_cast<size_t>(*length);
            // Lengths count bytes, so a damaged one could end inside a character; the cut pieces
            // must be whole UTF-8.
            if (!wendle_shared::utf8::is_char_boundary(text, body_at)
                || !wendle_shared::utf8::is_char_boundary(text, body_end))
                return old;
            std::string_view const body = text.substr(body_at, body_end - body_at);

            std::string version;
            if (pieces[0] == "W") {
                version = body;
            } else if (pieces[0] == "P") {
                // A patch applies to the version just before it, so the first record can't be one.
                if (old.versions.empty())
                    return old;
                auto ops = decode_ops(body);
                auto rebuilt = ops ? history::apply(old.versions.back().text, *ops) : std::nullopt;
                if (!rebuilt)
                    return old;
                version = std::move(*rebuilt);
            } else {
                return old;
            }
            // The check covers the rebuilt version, not the body, so a patch that fits but gives
            // another text is caught too.
            if (wendle_shared::hash::fnv1a_64(version) != *check)
                return old;
            old.versions.push_back({ *time, std::move(version) });

            // One separator byte follows each body; the last may lack it.
            at = body_end + 1;
            // In a 50-byte file a last body ending at 49, with its separator, or at 50, without
            // it, both count as complete.
            if (at >= text.size()) {
                old.complete = true;
                return old;
            }
            if (!wendle_shared::utf8::is_char_boundary(text, at))
                return old;
        }
        // Reached only when nothing follows the header: complete with no versions, so the file is
        // simply removed.
        old.complete = true;
        return old;
    }

} // namespace

std::filesystem::path History::single_file(std::string_view path) const
{
    return below(std::string(path) + ".history");
}

std::optional<wendle_fs::Metadata> History::single_file_metadata(std::string_view path) const
{
    auto vpath = inside(single_file(path));
    if (!vpath)
        return std::nullopt;
    auto meta = m_fs->metadata(*vpath);
    // A folder can bear this name: the single file of the note "a.history/b" lies in the folder
    // "a.history", which is also the name for the note "a".
    if (!meta || meta->is_dir)
        return std::nullopt;
    return *meta;
}

void History::migrate(std::string_view path) const
{
    auto const file = single_file(path);
    auto const text = text_at(file);
    if (!text)
        return;
    auto const old = read_old(*text);

    std::string lines;
    std::optional<std::string> previous_object;
    // Points into old.versions, which doesn't change during the loop.
    std::string const* previous_text = nullptr;
    std::string previous_digest;
    uint64_t previous_depth = 0;
    for (auto const& version : old.versions) {
        Object object = Whole { version.text };
        uint64_t depth = 0;
        // A chain starts over with a whole text before reaching the limit: if MAX_DEPTH were 3,
        // the depths would run 0, 1, 2, 0, 1.
        if (previous_object && previous_depth + 1 < MAX_DEPTH) {
            depth = previous_depth + 1;
            object = Patch { *previous_object, patch(*previous_text, version.text), depth };
        }
        auto stored = write_object(object);
        if (!stored)
            return;
        std::string text_digest = digest(version.text);
        // The parent is the previous version's text digest, given even where a new chain starts
        // with a whole text.
        lines += std::to_string(version.time) + "\t" + *stored + "\t" + text_digest + "\t"
            + (previous_object ? previous_digest : std::string("-")) + "\n";
        previous_object = std::move(*stored);
        previous_text = &version.text;
        previous_digest = std::move(text_digest);
        previous_depth = depth;
    }
    // One append after all objects are stored, so no line names an object still to be written.
    if (!lines.empty() && !append_to(log(path), lines))
        return;

    auto vpath = inside(file);
    if (!vpath)
        return;
    if (old.complete) {
        (void)m_fs->remove(*vpath);
        return;
    }
    // What couldn't be read stays, under a name nothing converts: left in
    // place it would be converted again on every read of the note, adding
    // the same lines each time.
    for (int n = 1; n <= MOST_ASIDE_NAMES; ++n) {
        // Tries "Plan.md.history.unread", then "Plan.md.history.unread.2" and so on; when all are
        // taken the file stays in place.
        std::string name = file.filename().native() + std::string(SET_ASIDE);
        if (n > 1)
            name += "." + std::to_string(n);
        auto aside = inside(file.parent_path() / name);
        if (!aside)
            return;
        // Looked up first so that a file set aside earlier isn't replaced.
        if (!m_fs->taken(*aside)) {
            (void)m_fs->rename(*vpath, *aside);
            return;
        }
    }
}

} // namespace wendle_core::history
