#pragma once

// One page of a remote vault as a collaboratively edited text: every copy
// of the page (here, on other computers, on the service) is a document of
// its own, and copies converge by exchanging the changes one lacks.

#include "crdt/diff.hpp"

#include "wendle_shared/result.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_remote::page {

/// `removed` characters at `position` give way to `inserted`; a list of
/// them applies one after another, each in the text the one before left.
struct Edit {
    uint64_t position = 0;
    uint64_t removed = 0;
    std::string inserted;

    bool operator==(Edit const&) const = default;
};

/// A page's document and the byte forms the vault code deals in: its text,
/// its version (version-vector bytes), the changes another copy lacks
/// (update bytes), caret anchors (cursor bytes) and the whole page
/// (snapshot bytes). Each operation takes the document's own lock, so one
/// page may be used from several threads; sequences of operations that must
/// agree (a version, then the changes since it) need the caller's lock.
class Page {
public:
    /// An empty page with a new document.
    Page();
    ~Page();
    Page(Page&&) noexcept;
    Page& operator=(Page&&) noexcept;

    /// A new document holding the snapshot or update bytes; empty bytes give
    /// an empty page. Bytes that don't import give the library's
    /// description; changes left waiting for others don't count as failure.
    static wendle_shared::Result<Page> from_bytes(std::string_view bytes);

    /// Applies snapshot or update bytes: true when everything in them is
    /// held now, false when some changes wait for changes they depend on
    /// (they appear by themselves once those arrive). Bytes already held
    /// change nothing. A failure (damaged or truncated bytes, a checksum
    /// mismatch, a change that doesn't fit) gives the library's description
    /// and leaves the page as it was.
    wendle_shared::Result<bool> import(std::string_view bytes);
    /// The same, and what the import did to the text, as edits (added to
    /// `effects`): how a copy of the text (an editor's) follows it without
    /// comparing texts.
    wendle_shared::Result<bool> import(std::string_view bytes, std::vector<Edit>& effects);

    std::string text() const;
    /// The text as it stood at an older version (undecodable bytes count as
    /// the empty version, whose text is empty).
    std::string text_at(std::string_view version) const;
    /// The version of everything the page holds. Never fails.
    std::string version() const;
    /// Update bytes of every change the given version lacks; undecodable
    /// version bytes count as the empty version, so everything is sent.
    std::string since(std::string_view version) const;
    /// Whether the page holds an operation the given version lacks
    /// (undecodable bytes count as the empty version).
    bool has_more_than(std::string_view version) const;

    /// Cursor bytes that follow a caret at the character position through
    /// later edits: tied to the character after the caret, or at or past the
    /// end to the last character, standing after it. Empty bytes when no
    /// cursor can be made.
    std::string anchor(uint64_t position) const;
    /// Where a caret anchored by those bytes stands now; none for empty or
    /// undecodable bytes or a character this page doesn't hold.
    std::optional<uint64_t> place(std::string_view cursor) const;

    /// Makes the text equal to `text` (malformed UTF-8 read as U+FFFD) by a
    /// character diff and commits: false when it was already equal (nothing
    /// changes). A diff that needs more than `diff_budget` work is given up
    /// and the text replaced whole instead, so a rewrite of a long note costs
    /// linear time under the vault's lock.
    bool set_text(std::string_view text, uint64_t diff_budget = crdt::DIFF_BUDGET);

    /// Makes this computer's own edits (each in the text the one before
    /// left, as an editor made them) and commits them. Edits that don't fit
    /// the text are refused whole, with nothing changed.
    wendle_shared::Result<void> edit(std::span<Edit const> edits);

    /// Where writers who didn't see each other's edits changed one
    /// single-value property of the front matter (two offline spells, two
    /// stamps at once), keeps the latest writer's whole value: the others'
    /// characters on that line are removed, as edits of this computer's own,
    /// which every copy makes alike, so the copies agree without a value
    /// merged character by character. What went is added to `effects`, in
    /// the page's positions, each in the text the one before left. True
    /// when anything changed.
    bool keep_whole_values(std::vector<Edit>* effects = nullptr);

    /// Snapshot bytes of the whole page: its history and current text. Fails
    /// only for a page too large for the snapshot's tables.
    wendle_shared::Result<std::string> snapshot() const;

private:
    struct Inner;
    std::unique_ptr<Inner> m_inner;
};

/// What `ours` changed in `base`, as edits that bring the same change into
/// `theirs`, which changed `base` its own way: what ours removed goes where
/// theirs still holds it, what ours inserted goes to the same place, after
/// whatever theirs inserted there. A single-value property of the front
/// matter that both changed ends as ours' line whole, never the two values
/// merged character by character. Each edit is in the text the one before
/// left. None when telling the texts apart needs more than `budget` work.
std::optional<std::vector<Edit>> carried(
    std::string_view base, std::string_view ours, std::string_view theirs, uint64_t budget = crdt::DIFF_BUDGET);

/// `text` with the line of each single-value property of its front matter
/// that `source` has too taken from `source` whole: how a text that may be
/// older than `source` gives none of its values for newer ones.
std::string values_from(std::string_view text, std::string_view source);

} // namespace wendle_remote::page
