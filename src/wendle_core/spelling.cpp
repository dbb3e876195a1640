/*
 * Picks the words to spell check by narrowing in steps: the text is cut at white space into
 * chunks, chunks that look machine-made are dropped whole, and the others are cut into runs that
 * is_word accepts or refuses. NextWord drives the two simpler cutters. Each next function keeps
 * nothing between calls except what its caller hands back, and all offsets are bytes that advance
 * by whole decoded chars.
 */
#include "wendle_core/spelling.hpp"

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <unicode/uchar.h>

namespace wendle_core::spelling {

namespace {

    namespace utf8 = wendle_shared::utf8;

    struct Char {
        char32_t c;
        size_t length;
    };

    // Prose is mostly ASCII: answer those bytes without the general decoder
    // and property lookups.
    Char char_at(std::string_view text, size_t at)
    {
        auto const byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80)
            return { byte, 1 };
        auto const d = utf8::decode(text, at);
        return { d.code_point, d.length };
    }

    bool ascii_letter(char32_t c)
    {
        // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61), while
        // '@' (0x40) becomes 0x60 and stays just outside the range.
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    }
    bool ascii_digit(char32_t c)
    {
        return c >= '0' && c <= '9';
    }

    bool white(char32_t c)
    {
        if (c < 0x80)
            return c == ' ' || (c >= 0x09 && c <= 0x0D);
        return utf8::is_white_space(c);
    }

    bool alphanumeric(char32_t c)
    {
        if (c < 0x80)
            return ascii_letter(c) || ascii_digit(c);
        return wendle_shared::unicode::is_alphanumeric(c);
    }

    bool alphabetic(char32_t c)
    {
        if (c < 0x80)
            return ascii_letter(c);
        return u_isUAlphabetic(static_cast<UChar32>(c));
    }

    bool numeric(char32_t c)
    {
        if (c < 0x80)
            return ascii_digit(c);
        auto const type = u_charType(static_cast<UChar32>(c));
        return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    }

    bool uppercase(char32_t c)
    {
        if (c < 0x80)
            return c >= 'A' && c <= 'Z';
        return u_isUUppercase(static_cast<UChar32>(c));
    }

    // Lets a run go on through accents stored as separate code points, such as "e" followed by
    // U+0301, which would otherwise split a word.
    bool combining(char32_t c)
    {
        return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
            || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
    }

    // One of these anywhere condemns the whole chunk. The dot is missing because it also ends
    // sentences; machine_made judges it by its neighbours.
    bool marks_machine(char32_t c)
    {
        switch (c) {
        case '/':
        case '\\':
        case '@':
        case '_':
        case '<':
        case '>':
        case '=':
        case '`':
        case '{':
        case '}':
        case '|':
        case '^':
        case '~':
            return true;
        default:
            return false;
        }
    }

} // namespace

bool NextChunk::next(std::string_view text, size_t& at, Span& span)
{
    while (at < text.size()) {
        Char const ch = char_at(text, at);
        if (!white(ch.c))
            break;
        at += ch.length;
    }
    if (at >= text.size())
        return false;
    size_t const start = at;
    while (at < text.size()) {
        Char const ch = char_at(text, at);
        if (white(ch.c))
            break;
        at += ch.length;
    }
    span = { start, at };
    return true;
}

bool machine_made(std::string_view chunk)
{
    // Only a single dot between two letters or digits counts: "notes.txt" and "3.14" match, "end."
    // and "wait...what" do not.
    bool after_alphanumeric = false;
    bool dot_after_alphanumeric = false;
    for (size_t at = 0; at < chunk.size();) {
        Char const ch = char_at(chunk, at);
        at += ch.length;
        if (marks_machine(ch.c))
            return true;
        bool const here = alphanumeric(ch.c);
        if (dot_after_alphanumeric && here)
            return true;
        // Must be set before after_alphanumeric is overwritten, since it asks about the char
        // before the dot.
        dot_after_alphanumeric = ch.c == '.' && after_alphanumeric;
        after_alphanumeric = here;
    }
    return false;
}

bool NextRun::next(std::string_view text, size_t& at, Span& span)
{
    while (at < text.size()) {
        Char const ch = char_at(text, at);
        if (alphanumeric(ch.c))
            break;
        at += ch.length;
    }
    if (at >= text.size())
        return false;
    size_t const start = at;
    while (at < text.size()) {
        Char const ch = char_at(text, at);
        // Joiners and combining marks only continue a run; the loop above lets none of them start
        // one.
        bool joins = alphanumeric(ch.c) || ch.c == 0x200D || combining(ch.c);
        if (!joins && (ch.c == '\'' || ch.c == 0x2019)) {
            // An apostrophe needs a letter or digit after it, so "don't" stays whole while the
            // closing quote in "dogs'" is left out.
            size_t const after = at + ch.length;
            joins = after < text.size() && alphanumeric(char_at(text, after).c);
        }
        if (!joins)
            break;
        at += ch.length;
    }
    span = { start, at };
    return true;
}

bool is_word(std::string_view run)
{
    size_t letters = 0;
    for (size_t at = 0; at < run.size();) {
        Char const ch = char_at(run, at);
        at += ch.length;
        // Tested before the alphabetic check, whose continue would skip plain digits and let
        // "abc1" through.
        if (numeric(ch.c))
            return false;
        if (!alphabetic(ch.c))
            continue;
        ++letters;
        // The count already includes this letter, so a leading capital passes: "Paris" is kept,
        // "NASA" and "iPhone" fail at their second letter.
        if (letters >= 2 && uppercase(ch.c))
            return false;
    }
    return letters >= 2;
}

bool NextWord::next(std::string_view text, State& state, Span& span)
{
    for (;;) {
        if (state.at >= state.chunk_end) {
            Span chunk;
            // A separate offset steps over refused chunks; the state changes only once a chunk is
            // accepted or the text ends.
            size_t chunk_at = state.at;
            do {
                if (!NextChunk::next(text, chunk_at, chunk)) {
                    // Both offsets at the end make any further call return false again.
                    state.at = state.chunk_end = text.size();
                    return false;
                }
            } while (machine_made(text.substr(chunk.first, chunk.second - chunk.first)));
            state.at = chunk.first;
            state.chunk_end = chunk.second;
        }
        // Cutting on from the end of the last run gives the runs a cut of
        // the whole chunk would: a run ends before a char that can't start one.
        std::string_view const rest = text.substr(state.at, state.chunk_end - state.at);
        // Run offsets count from the start of rest, so state.at is added to turn them into offsets
        // in the text.
        size_t run_at = 0;
        Span run;
        while (NextRun::next(rest, run_at, run)) {
            if (is_word(rest.substr(run.first, run.second - run.first))) {
                span = { state.at + run.first, state.at + run.second };
                // Stopping inside the chunk lets the next call go on with its remaining runs
                // without testing the chunk again.
                state.at = span.second;
                return true;
            }
        }
        state.at = state.chunk_end;
    }
}

} // namespace wendle_core::spelling
