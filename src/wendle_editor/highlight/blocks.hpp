#pragma once
// Code blocks of a note or a whole code file, each with the key its colouring
// is cached under, and the conversions around highlighting. Keys hash the
// language and the content only, so a block that did not change keeps its key
// when the note is edited elsewhere.

#include "rope/rope.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_editor/highlight/lang.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace wendle_editor::highlight {

/// A fenced code block of known language, or a whole code file.
struct CodeBlock {
    /// The key of an earlier, finished colouring of this block, shown until
    /// `key` is done; none for a new block.
    std::optional<uint64_t> shown;
    Lang lang;
    /// The block's lines without their line endings, joined by LF.
    SharedText text;
    /// The rope line of the first code line (after the opening fence), 0 for
    /// a whole file.
    size_t first_line = 0;
    /// Code lines; 0 for an empty fenced block.
    size_t line_count = 0;
    uint64_t key = 0;
};

/// The highlight key of a text in a language. Keys agree within one run only;
/// nothing stores them.
uint64_t key(Lang lang, std::string_view text);

/// The key of the rope's lines [start, end) joined by LF, each without its
/// line ending: the same as `key` of that joined text.
uint64_t block_key(Lang lang, rope::Rope const& rope, size_t start, size_t end);

/// The note's code blocks in line order. `previous` is the list the last run
/// made: unchanged blocks share its texts, and a block whose content changed
/// keeps showing its older colouring until the new one is done. Looking a
/// previous key up counts as using it.
std::vector<CodeBlock> code_blocks(wendle_core::markdown::RecordsView lines, rope::Rope const& rope,
    std::span<CodeBlock const> previous, Highlighter& highlighter);
/// As code_blocks for the blocks whose opening fence lies on lines [from,
/// to) alone (a block may run on past `to`); `previous` holds what the last
/// run made of those lines.
std::vector<CodeBlock> code_blocks_in(wendle_core::markdown::RecordsView lines, rope::Rope const& rope, size_t from,
    size_t to, std::span<CodeBlock const> previous, Highlighter& highlighter);

/// A listing as it is found before the highlighter is asked anything: its
/// opening fence's line and its code lines, and, when its info string names a
/// built-in language, the block's key and text, most of what a long note's
/// listings cost. Made on any thread, from a copy of the rope.
struct Listing {
    size_t fence = 0;
    size_t code = 0;
    std::optional<Lang> built_in;
    uint64_t key = 0;
    SharedText text;
};

/// The listings of `lines`, in line order.
std::vector<Listing> listings(wendle_core::markdown::RecordsView lines, rope::Rope const& rope);
/// As code_blocks, from the listings found in these very lines and text:
/// only a listing of a plugin's language is read again.
std::vector<CodeBlock> code_blocks(std::span<Listing const> found, rope::Rope const& rope,
    std::span<CodeBlock const> previous, Highlighter& highlighter);

/// The one block of a code file, or none when the language name names no
/// language.
std::vector<CodeBlock> whole(
    rope::Rope const& rope, std::string_view language, CodeBlock const* previous, Highlighter& highlighter);

/// A text's spans (byte ranges in the text, in text order) cut into one list
/// per line, relative to the line's start; a span over line breaks gives one
/// piece per line and never covers an LF.
SharedLineSpans by_line(std::string_view text, std::span<Span const> spans);

/// One parse record per rope line of a code file: the body of one fenced code
/// block, so that the file lays out and paints like one.
std::vector<wendle_core::markdown::LineInfo> code_lines(rope::Rope const& rope);

} // namespace wendle_editor::highlight
