#pragma once

// The one dialog that changes every note of the vault at once: a tag renamed
// everywhere it is written, or a text or pattern replaced. What it keeps
// between frames, and the pure steps of its preview.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "wendle_core/markdown/style.hpp"
#include "wendle_core/vault/retarget.hpp"

namespace wendle_app::app {

namespace rewrite_kind {
    struct RenamingTag {
        /// Without its "#".
        std::string tag;
        bool operator==(RenamingTag const&) const = default;
    };
    struct Replacing {
        bool match_case = false;
        /// The find text is a regular expression.
        bool pattern = false;
        /// What takes the place of each match; edited by the dialog.
        std::string with;
        bool operator==(Replacing const&) const = default;
    };
} // namespace rewrite_kind
using RewriteKind = std::variant<rewrite_kind::RenamingTag, rewrite_kind::Replacing>;

/// One note of the preview.
struct RewriteNote {
    std::string title;
    /// The note's folder inside the vault, "/" between parts; empty at the top.
    std::string place;
    /// At most `EXCERPTS` changed lines as they will read, each with the byte
    /// ranges of the new text in it.
    std::vector<std::pair<std::string, std::vector<wendle_core::markdown::ByteRange>>> excerpts;
    std::size_t count = 0;
    bool operator==(RewriteNote const&) const = default;
};

struct Rewrite {
    /// A tag rename's notes and their texts as read when the dialog opened,
    /// in the index's order; empty for a replace.
    std::vector<std::pair<std::filesystem::path, std::string>> notes;
    std::vector<RewriteNote> preview;
    /// The inputs' key the preview and problem were computed for.
    std::optional<std::string> previewed;
    /// Why nothing can be done with the inputs as they are.
    std::optional<std::string> problem;
    RewriteKind kind;
    /// The new name, or what to find; edited by the dialog.
    std::string text;
};

namespace rewrite {

    /// Excerpts kept per note, cards shown in the list.
    inline constexpr std::size_t EXCERPTS = 3;
    inline constexpr std::size_t CARDS = 40;
    /// The longest a preview may take looking through the notes before it
    /// stops and asks for a simpler pattern.
    inline constexpr std::chrono::milliseconds BUDGET { 2000 };

    /// What the preview depends on, as one text: a tag rename's typed name;
    /// a replace's find text, NUL, replacement, NUL, then "true"/"false" for
    /// match case and for pattern, written together.
    std::string key(Rewrite const& rewrite);
    /// The typed name without white space around it and its leading "#".
    std::string typed_name(std::string_view text);
    /// The changed lines of a note as they will read, with the new text
    /// marked, from its text and its ascending edits; at most `EXCERPTS`.
    std::vector<std::pair<std::string, std::vector<wendle_core::markdown::ByteRange>>> excerpts(
        std::string_view text, std::vector<wendle_core::vault::Edit> const& edits);
    /// A path's file name without the part from its last "."; a name whose
    /// only "." leads it, and "..", stay whole.
    std::string file_stem(std::filesystem::path const& path);
    /// The edits of a tag rename as the vault's edit lists have them.
    std::vector<wendle_core::vault::Edit> tag_edits(std::string_view text, std::string_view tag, std::string_view name);

    struct Totals {
        std::size_t places = 0;
        std::size_t notes = 0;
        bool ready = false;
    };
    Totals totals(Rewrite const& rewrite);

    /// The line under the fields. `corpus_ready` matters only for a replace;
    /// `merges`: a tag rename's name is another tag already.
    std::string summary(Rewrite const& rewrite, bool corpus_ready, bool merges);
    /// The line under the cards for the notes they leave out; none when
    /// every note has its card.
    std::optional<std::string> more(std::size_t notes);
    /// The first button's words.
    std::string confirm_label(Rewrite const& rewrite);

} // namespace rewrite

} // namespace wendle_app::app
