/*
 * Rewrites the links in a note's text after files have been renamed or moved. retarget_links
 * resolves each link against the resolver it is given as the state before the rename, asks the
 * `renamed` callback for the file's new path, and has retarget spell the link anew. The results
 * are edits, byte ranges paired with new text, and the note itself stays untouched until
 * apply_edits splices them in. Ranges refer to the original text, so the edits must be applied to
 * the same text they were computed from.
 */
#include "wendle_core/vault/retarget.hpp"

#include "wendle_core/vault/names.hpp"
#include "wendle_core/vault/queries.hpp"
#include "wendle_core/vault/syntax.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::vault {

namespace {

    /// The path's components as text, an absolute path's first being "/".
    std::vector<std::string> components_of(std::filesystem::path const& path)
    {
        auto const text = wendle_fs::text::lossy(path);
        std::vector<std::string> parts;
        for (auto part : wendle_fs::text::components(text))
            parts.emplace_back(part);
        return parts;
    }

    /// The link text cut at every '/' and '\'.
    std::vector<std::string> link_parts(std::string_view text)
    {
        std::vector<std::string> parts;
        while (true) {
            auto separator = text.find_first_of("/\\");
            parts.emplace_back(text.substr(0, separator));
            if (separator == std::string_view::npos)
                return parts;
            text.remove_prefix(separator + 1);
        }
    }

    /// The stem a link without extension would show for the last component;
    /// empty when the path ends in no plain name.
    std::string stem_part(std::vector<std::string> const& parts)
    {
        if (parts.empty() || parts.back() == "/" || parts.back() == "." || parts.back() == "..")
            return {};
        return std::string(stem_of(parts.back()));
    }

} // namespace

// Swaps only the tail of the link that spells the old path and keeps any leading parts as written.
// With `from` /v/a/b/note.md and `to` /v/a/c/new.md, the link "b/note" matches the name and one
// folder, so two parts are replaced and "c/new" results. Returns nothing when the link's last part
// is neither the old file name nor its stem, ignoring case.
std::optional<std::string> retarget(std::string_view target, std::filesystem::path const& from,
    std::filesystem::path const& to, markdown::links::Written written)
{
    auto const old_parts = components_of(from);
    auto const new_parts = components_of(to);
    if (old_parts.empty())
        return std::nullopt;
    auto parts = link_parts(syntax::percent_decode(target));

    auto const name = lower(parts.back());
    bool with_extension = name == lower(old_parts.back());
    if (!with_extension && name != lower(stem_of(old_parts.back())))
        return std::nullopt;

    // How many of the link's folders, from its end, spell the old path's.
    size_t matched = 0;
    // The bounds leave out each side's last part, already compared above, so `replaced` never
    // exceeds the number of link parts.
    while (matched + 1 < parts.size() && matched + 1 < old_parts.size()) {
        auto const& mine = parts[parts.size() - 2 - matched];
        auto const& theirs = old_parts[old_parts.size() - 2 - matched];
        if (lower(mine) != lower(theirs))
            break;
        ++matched;
    }
    size_t const replaced = matched + 1;
    // Without this check the copy below would start before the first component of a shorter new
    // path.
    if (new_parts.size() < replaced)
        return std::nullopt;

    std::copy(new_parts.end() - static_cast<ptrdiff_t>(replaced), new_parts.end(),
        parts.end() - static_cast<ptrdiff_t>(replaced));
    // A link written without an extension stays without one.
    if (!with_extension)
        parts.back() = stem_part(new_parts);

    std::string joined;
    for (size_t at = 0; at < parts.size(); ++at) {
        if (at > 0)
            joined += '/';
        joined += parts[at];
    }
    return written.spell(joined);
}

std::vector<Edit> retarget_links(
    std::string_view text, std::filesystem::path const& note, Resolver const& before, Renamed const& renamed)
{
    auto const folder = links_folder(note, before.root());
    std::vector<Edit> edits;
    for (auto const& link : markdown::links::note_links(text)) {
        auto const* old_path = before.resolve_in(folder, link.target);
        if (!old_path)
            continue;
        auto new_path = renamed(*old_path);
        if (!new_path)
            continue;
        auto rewritten = retarget(link.target, *old_path, *new_path, link.written);
        // A bare-name link to a file that only changed folder usually comes out the same and needs
        // no edit.
        if (!rewritten || *rewritten == link.target)
            continue;
        edits.push_back({ link.range, std::move(*rewritten) });
    }
    return edits;
}

// Checks every edit before building anything, so a bad one yields an error and no partial text.
// Edits must be in ascending order; they may touch but not overlap. On "abcdef", replacing 1 to 3
// with "X" and inserting "Y" at 4 gives "aXdYef".
wendle_shared::Result<std::string> apply_edits(std::string_view text, std::vector<Edit> const& edits)
{
    using wendle_shared::ErrorKind;
    // An upper bound for the reservation, since replaced bytes are not subtracted.
    size_t grown = text.size();
    size_t previous_end = 0;
    for (auto const& edit : edits) {
        auto const [start, end] = edit.range;
        if (end > text.size())
            return wendle_shared::fail(ErrorKind::InvalidInput, "A change reaches past the end of the note.");
        if (start > end || start < previous_end)
            return wendle_shared::fail(ErrorKind::InvalidInput, "The changes to the note overlap or are out of order.");
        if (!wendle_shared::utf8::is_char_boundary(text, start) || !wendle_shared::utf8::is_char_boundary(text, end))
            return wendle_shared::fail(ErrorKind::InvalidInput, "A change would cut a character of the note in two.");
        if (!wendle_shared::utf8::is_valid(edit.text))
            return wendle_shared::fail(ErrorKind::InvalidInput, "A change to the note is not valid text.");
        previous_end = end;
        grown += edit.text.size();
    }
    std::string out;
    out.reserve(grown);
    size_t copied = 0;
    for (auto const& edit : edits) {
        // The order check above keeps this subtraction from wrapping below zero.
        out.append(text.substr(copied, edit.range.start - copied));
        out += edit.text;
        copied = edit.range.end;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace wendle_core::vault
