#include "wendle_editor/word_count.hpp"

#include <optional>
#include <string_view>

#include "rope/rope.hpp"
#include "wendle_core/markdown/partial.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_editor {

namespace {

    /// Walks text handed over in pieces that never split a character,
    /// counting the non-space characters that follow a space or the start.
    struct WordWalk {
        std::size_t words = 0;
        bool in_word = false;

        void feed(std::string_view piece)
        {
            auto const* p = reinterpret_cast<unsigned char const*>(piece.data());
            auto const* const end = p + piece.size();
            while (p < end) {
                unsigned char const b = *p;
                // ASCII is nearly all of most notes: one compare a byte.
                if (b < 0x80) {
                    bool const space = b == 0x20 || (b >= 0x09 && b <= 0x0D);
                    words += !space && !in_word;
                    in_word = !space;
                    ++p;
                    continue;
                }
                char32_t c = 0;
                int more = 0;
                if (b >= 0xF0) {
                    c = b & 0x07;
                    more = 3;
                } else if (b >= 0xE0) {
                    c = b & 0x0F;
                    more = 2;
                } else {
                    c = b & 0x1F;
                    more = 1;
                }
                ++p;
                for (; more > 0 && p < end; --more, ++p)
                    c = (c << 6) | (*p & 0x3F);
                bool const space = is_white_space(c);
                words += !space && !in_word;
                in_word = !space;
            }
        }
    };

} // namespace

std::size_t words_in(rope::Rope const& text, std::size_t first_line, std::size_t end_line)
{
    std::size_t const lines = text.len_lines();
    if (first_line >= lines || first_line >= end_line)
        return 0;
    std::size_t const from = text.line_start(first_line);
    std::size_t const to = end_line >= lines ? text.len_chars() : text.line_start(end_line);
    WordWalk walk;
    if (from < to)
        text.for_each_chunk(from, to, [&](std::string_view piece) { walk.feed(piece); });
    return walk.words;
}

std::optional<std::size_t> Editor::word_count()
{
    std::uint64_t const edits = document.edits();
    if (words_edit == edits)
        return words;
    // The worker counts a long note's words with its parse.
    if (!words_text && m_behind)
        return std::nullopt;
    auto timed = wendle_perf::span("editor: word count");
    rope::Rope const& text = document.text();
    if (!words_text) {
        words = words_in(text, 0, text.len_lines() + 1);
    } else {
        namespace partial = wendle_core::markdown::partial;
        partial::RopeText const before(*words_text);
        partial::RopeText const after(text);
        if (std::optional<partial::EditedLines> const edited = partial::edited_lines(before, after)) {
            // The lines outside the edit are the same in both texts, and a
            // line break always ends a word, so only the edited lines differ.
            words = words - words_in(*words_text, edited->first, edited->old_end)
                + words_in(text, edited->first, edited->new_end);
        }
    }
    words_edit = edits;
    words_text = text;
    return words;
}

} // namespace wendle_editor
