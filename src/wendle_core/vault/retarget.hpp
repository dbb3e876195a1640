#pragma once

// Rewriting a note's links after a file or folder moved, each in the shape
// the user wrote it: a bare name stays a bare name, a link without ".md"
// stays without it, and only the trailing parts that named the old place are
// replaced.

#include "wendle_core/markdown/links.hpp"
#include "wendle_core/markdown/style.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_shared/result.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::vault {

/// Replace the bytes of `range` with `text`.
struct Edit {
    markdown::ByteRange range;
    std::string text;

    friend bool operator==(Edit const&, Edit const&) = default;
};

/// Where a file a link resolved to lives now; none when it did not move.
using Renamed = std::function<std::optional<std::filesystem::path>(std::filesystem::path const&)>;

/// The edits that make the links of `text` (the note at `note`) that resolved
/// through `before` (the resolver of the vault before the move) to a moved
/// file name its new place. In text order, never overlapping; links that do
/// not resolve, did not move or cannot be rewritten are left alone.
std::vector<Edit> retarget_links(
    std::string_view text, std::filesystem::path const& note, Resolver const& before, Renamed const& renamed);

/// The target text `target` (as written, in form `written`) that named `from`
/// rewritten to name `to`: the link's trailing parts that matched the old
/// path are replaced by as many of the new path's, and a name written without
/// its extension stays without. None when the link does not name `from`, the
/// new path is too short, or the form cannot hold the new text.
std::optional<std::string> retarget(std::string_view target, std::filesystem::path const& from,
    std::filesystem::path const& to, markdown::links::Written written);

/// `text` with the edits applied. The edits must be in ascending order, not
/// overlapping, inside the text and on character boundaries, with UTF-8
/// replacements; any other list is refused with an error and nothing is
/// changed, so a bad list can never corrupt a note.
wendle_shared::Result<std::string> apply_edits(std::string_view text, std::vector<Edit> const& edits);

} // namespace wendle_core::vault
