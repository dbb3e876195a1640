#pragma once

// Links of a note to vault files, where its body starts, and where it names
// another note without linking it. Pure functions over the note's text: they
// never fail, and every range they give lies on character boundaries.

#include "wendle_core/markdown/style.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown::links {

/// The form a link's target is written in. Converts from its `Form`, so
/// `written == Written::Wiki` reads as it should.
struct Written {
    enum Form : uint8_t {
        /// The name inside "[[" and "]]".
        Wiki = 0,
        /// A markdown destination written bare, percent-encoded.
        Markdown = 1,
        /// A markdown destination written inside "<" and ">".
        Angled = 2,
    };

    constexpr Written(Form form = Wiki)
        : form(form)
    {
    }

    /// `target` written in this form, ready to stand where a link's `range`
    /// was; none when a wiki link can't hold it ("[", "]", "^", "|", "#").
    /// Both markdown forms escape what would end the destination or change
    /// it once percent-decoded; an angled one keeps its spaces.
    std::optional<std::string> spell(std::string_view target) const;

    bool operator==(Written const&) const = default;

    Form form;
};

/// One link of a note to a vault file.
struct NoteLink {
    /// Exactly the note's bytes in `range`: a wiki link's trimmed name, or the
    /// path part of a markdown destination, still percent-encoded.
    std::string target;
    /// Where `target` stands in the whole note.
    ByteRange range;
    /// The element begins with "!": an embed or an image.
    bool embed = false;
    Written written;

    bool operator==(NoteLink const&) const = default;
};

/// The links to vault files in the note's front matter (wiki links only) and
/// body, sorted by where their targets stand. Addresses with a scheme, bare
/// "#part" anchors and destinations the parser rewrote (escapes, entities)
/// give no link, so that replacing a link's range never hits the wrong bytes.
std::vector<NoteLink> note_links(std::string_view text);

/// Lets go of what the thread's link parsers keep for the next note, which
/// is as large as the longest note they read since.
void release_scratch();

/// Where the body starts after a closed front-matter block and a byte-order
/// mark before it; 0 without either.
size_t body_start(std::string_view text);

/// The places in the body where `name` stands unlinked: matched character by
/// character ignoring case, as a whole word, outside links, code, math, HTML
/// and web addresses. Matches never overlap.
std::vector<ByteRange> unlinked(std::string_view text, std::string_view name);

/// The destination with "%XX" escapes decoded. Text only: the result may hold
/// "..", "/" or look absolute, so it must be resolved as a vault path before
/// it reaches any storage. Input that would decode to invalid UTF-8 comes
/// back unchanged.
std::string percent_decode(std::string_view destination);

/// The trimmed name of the wiki link element [start, end): from after its
/// first "[[" up to "#", "|" or "]". None when there is no name.
std::optional<ByteRange> wiki_name(std::string_view text, size_t start, size_t end);

/// The range of the path part of `reported` (the destination as the parser
/// resolved it) in the element [start, end) after `separator` ("](" or
/// "]:"). None for addresses, bare anchors, and a path that does not stand
/// there byte for byte.
std::optional<ByteRange> destination(
    std::string_view text, size_t start, size_t end, std::string_view reported, std::string_view separator);

} // namespace wendle_core::markdown::links
