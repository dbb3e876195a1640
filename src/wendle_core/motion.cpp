/*
 * Turns one caret position into another by looking at the chars of a rope. Two units meet here:
 * positions are chars, while ICU answers in bytes of a UTF-8 slice, so a grapheme step cuts a
 * piece out of one line, asks for a boundary in it and counts the chars before it. Word steps
 * classify chars one at a time and hand over to the grapheme steps at a line break, so that "\r\n"
 * is passed whole. The one state kept is an ICU iterator per thread.
 */
#include "wendle_core/motion.hpp"

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cassert>
#include <limits>
#include <memory>

namespace wendle_core::motion {

namespace {

    // Looking back for a grapheme start reads at most this many chars of the
    // line; only a pathological run of combining marks or flags is longer.
    constexpr size_t BACK_WINDOW = 4096;
    // Chars read at first when stepping forward; the window grows fourfold (32, 128, 512) only
    // while the cluster may go on.
    constexpr size_t FIRST_FORWARD_WINDOW = 32;

    /// A character break iterator kept per thread: creating one loads ICU's rule
    /// tables, far too slow to do per caret step.
    icu::BreakIterator* grapheme_iterator()
    {
        // The iterator holds a text and a position, so threads cannot share one. The root locale
        // keeps the boundaries the same whatever the user's language.
        thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> made(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            assert(U_SUCCESS(status) && made && "ICU character break rules missing");
            return made;
        }();
        return iterator.get();
    }

    /// Runs `use` with the iterator set on the text; UText reads the UTF-8 in
    /// place, so no UTF-16 copy is made.
    template<typename Use> auto with_iterator(std::string_view text, Use use)
    {
        assert(text.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max()));
        UErrorCode status = U_ZERO_ERROR;
        UText utext = UTEXT_INITIALIZER;
        utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
        icu::BreakIterator* iterator = grapheme_iterator();
        // The iterator still points at the caller's bytes after the return, so it must be set
        // again before it is next read. `use` must not call back into this function, which would
        // move the shared iterator to another text.
        iterator->setText(&utext, status);
        auto result = use(*iterator);
        utext_close(&utext);
        return result;
    }

    size_t count_chars(std::string_view text)
    {
        // Bytes of the form 10xxxxxx continue a char and are not counted: "aé" is three bytes and
        // two chars.
        size_t chars = 0;
        for (char byte : text)
            chars += (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0 : 1;
        return chars;
    }

    bool is_line_break(char32_t c)
    {
        return c == U'\n' || c == U'\r';
    }

} // namespace

CharClass class_of(char32_t c)
{
    // Tested before white space, which takes in "\n" and "\r" too.
    if (is_line_break(c))
        return CharClass::LineBreak;
    if (wendle_shared::utf8::is_white_space(c))
        return CharClass::Space;
    if (c == U'_' || wendle_shared::unicode::is_alphanumeric(c))
        return CharClass::Word;
    return CharClass::Other;
}

size_t line_of(rope::Rope const& text, size_t at)
{
    return text.line_of(at);
}

size_t line_start(rope::Rope const& text, size_t line)
{
    return text.line_start(line);
}

size_t line_end(rope::Rope const& text, size_t line)
{
    return text.line_end(line);
}

std::string line_text(rope::Rope const& text, size_t line)
{
    return text.line_text(line);
}

size_t smart_line_start(rope::Rope const& text, size_t at)
{
    size_t const line = text.line_of(at);
    size_t const start = text.line_start(line);
    size_t const end = text.line_end(line);
    // In "  ab" a caret at 4 or 0 goes to 2, and one at 2 goes to 0. On a line of blanks alone the
    // scan stops at the line's end, so the break is not crossed.
    size_t first = start;
    while (first < end) {
        char32_t const c = text.char_at(first);
        if (c != U' ' && c != U'\t')
            break;
        ++first;
    }
    return at == first ? start : first;
}

std::pair<size_t, size_t> word_range(rope::Rope const& text, size_t at)
{
    size_t const length = text.len_chars();
    CharClass wanted;
    if (at < length && class_of(text.char_at(at)) != CharClass::LineBreak) {
        CharClass const here = class_of(text.char_at(at));
        // A word just before the caret wins over the space or punctuation
        // after it.
        if (here == CharClass::Word || (at > 0 && class_of(text.char_at(at - 1)) == CharClass::Word))
            wanted = CharClass::Word;
        else
            wanted = here;
    } else {
        // The caret is on a line break or at the text's end or past it, so only the char before
        // can name a run: in "ab\n" position 2 gives 0 to 2, while position 1 of "\n\n" gives an
        // empty range.
        if (at == 0)
            return { 0, 0 };
        if (at > length)
            return { at, at };
        wanted = class_of(text.char_at(at - 1));
        if (wanted == CharClass::LineBreak)
            return { at, at };
    }
    size_t start = at;
    while (start > 0 && class_of(text.char_at(start - 1)) == wanted)
        --start;
    size_t end = at;
    while (end < length && class_of(text.char_at(end)) == wanted)
        ++end;
    return { start, end };
}

size_t next_word(rope::Rope const& text, size_t at)
{
    size_t const length = text.len_chars();
    size_t i = std::min(at, length);
    bool skipped = false;
    // Blanks go first and then one run, so a step ends after a word: in "ab  cd" the stops from 0
    // are 2 and 6.
    while (i < length && class_of(text.char_at(i)) == CharClass::Space) {
        ++i;
        skipped = true;
    }
    if (i >= length)
        return length;
    CharClass const run = class_of(text.char_at(i));
    // Blanks at a line's end are a stop of their own. Without them the caret was already on the
    // break, and the grapheme step passes it.
    if (run == CharClass::LineBreak)
        return skipped ? i : next_grapheme(text, at);
    while (i < length && class_of(text.char_at(i)) == run)
        ++i;
    return i;
}

size_t prev_word(rope::Rope const& text, size_t at)
{
    size_t i = std::min(at, text.len_chars());
    bool skipped = false;
    while (i > 0 && class_of(text.char_at(i - 1)) == CharClass::Space) {
        --i;
        skipped = true;
    }
    if (i == 0)
        return 0;
    CharClass const run = class_of(text.char_at(i - 1));
    if (run == CharClass::LineBreak)
        return skipped ? i : prev_grapheme(text, at);
    while (i > 0 && class_of(text.char_at(i - 1)) == run)
        --i;
    return i;
}

size_t next_grapheme(rope::Rope const& text, size_t at)
{
    size_t const length = text.len_chars();
    if (at >= length)
        return length;
    size_t const end = text.line_end(text.line_of(at));
    if (at >= end) {
        bool const pair = text.char_at(at) == U'\r' && at + 1 < length && text.char_at(at + 1) == U'\n';
        return at + (pair ? 2 : 1);
    }
    // The first boundary depends only on the chars up to just past it, so a
    // boundary found before the window's end is final; a window ending on the
    // boundary is widened in case the cluster goes on.
    for (size_t window = FIRST_FORWARD_WINDOW;; window *= 4) {
        size_t const stop = std::min(end, at + window);
        std::string const piece = text.slice(at, stop);
        size_t const boundary = with_iterator(piece, [](icu::BreakIterator& iterator) {
            iterator.first();
            int32_t const next = iterator.next();
            return next == icu::BreakIterator::DONE ? size_t { 0 } : static_cast<size_t>(next);
        });
        // Both sizes are bytes, while the result is chars. At least one char is passed, so a
        // missing boundary, given as 0, cannot hold the caret in place.
        if (boundary < piece.size() || stop == end)
            return at + std::max<size_t>(1, count_chars(std::string_view(piece).substr(0, boundary)));
    }
}

size_t prev_grapheme(rope::Rope const& text, size_t at)
{
    if (at == 0)
        return 0;
    at = std::min(at, text.len_chars());
    size_t const start = text.line_start(text.line_of(at));
    if (at == start) {
        // The caret is at a line's start, so the char before it ends the line above. The first
        // test keeps `at - 2` from wrapping when `at` is 1.
        bool const pair = at - 1 != 0 && text.char_at(at - 1) == U'\n' && text.char_at(at - 2) == U'\r';
        return at - (pair ? 2 : 1);
    }
    // ICU takes the start of the piece as a boundary, so in a cluster longer than the window the
    // step ends at the window's start, inside the cluster.
    size_t const from = at - start > BACK_WINDOW ? at - BACK_WINDOW : start;
    std::string const piece = text.slice(from, at);
    size_t const boundary = with_iterator(piece, [&](icu::BreakIterator& iterator) {
        iterator.last();
        int32_t const previous = iterator.previous();
        return previous == icu::BreakIterator::DONE ? size_t { 0 } : static_cast<size_t>(previous);
    });
    size_t const back = from + count_chars(std::string_view(piece).substr(0, boundary));
    return std::min(back, at - 1);
}

std::vector<size_t> grapheme_boundaries(std::string_view text)
{
    return with_iterator(text, [](icu::BreakIterator& iterator) {
        std::vector<size_t> boundaries;
        // An "e" with a combining acute (two bytes) and then "x" gives 0, 3 and 4.
        for (int32_t at = iterator.first(); at != icu::BreakIterator::DONE; at = iterator.next())
            boundaries.push_back(static_cast<size_t>(at));
        return boundaries;
    });
}

} // namespace wendle_core::motion
