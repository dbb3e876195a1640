/*
 * Replaces a range of chars with new text but commits only the stretch that differs, then lets the
 * caller's `place` choose the selection in the resulting text. The range counts chars while the
 * comparison runs over bytes, so the shared ends are converted with text_chars before the change
 * is built. When old and new text are equal nothing is committed, yet the selection is still set.
 */
#include "wendle_core/document/document.hpp"

#include <algorithm>
#include <string>

namespace wendle_core::document {

namespace {

    bool continuation(char c)
    {
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    }

    std::size_t text_chars(std::string_view text)
    {
        return static_cast<std::size_t>(
            std::count_if(text.begin(), text.end(), [](char c) { return !continuation(c); }));
    }

} // namespace

wendle_shared::Result<void> Document::rewrite(
    size_t from, size_t to, std::string_view text, Placer const& place, EditKind kind)
{
    using wendle_shared::ErrorKind;
    if (from > to || to > m_text.len_chars())
        return wendle_shared::fail(ErrorKind::InvalidInput,
            "the chars " + std::to_string(from) + ".." + std::to_string(to) + " do not lie inside the text ("
                + std::to_string(m_text.len_chars()) + " chars)");
    std::string const written = normalize_newlines(text);
    std::string const old = m_text.slice(from, to);
    std::string_view const a = old;
    std::string_view const b = written;
    // The shared head and tail, cut back to whole characters, stay out of
    // the change, so the undo step holds only what differs.
    std::size_t const most = std::min(a.size(), b.size());
    std::size_t head = 0;
    while (head < most && a[head] == b[head])
        ++head;
    auto const mid_char = [](std::string_view s, std::size_t at) { return at < s.size() && continuation(s[at]); };
    // The texts may part in the middle of a char, so both are tested: "é" (C3 A9) and "è" (C3 A8)
    // share one byte, and head goes back to 0.
    while (head > 0 && (mid_char(a, head) || mid_char(b, head)))
        --head;
    std::size_t tail = 0;
    // Stopping at most - head keeps the tail from overlapping the head: for "aa" to "a", head is 1
    // and tail stays 0, which leaves one char to delete.
    while (tail < most - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    while (tail > 0 && continuation(a[a.size() - tail]))
        --tail;
    bool const changed = a != b;
    if (changed) {
        std::size_t const change_from = from + text_chars(a.substr(0, head));
        std::size_t const change_to = to - text_chars(a.substr(a.size() - tail));
        std::string middle(b.substr(head, b.size() - head - tail));
        WENDLE_TRY(commit_mapped({ Change { std::move(middle), change_from, change_to } }, kind));
    }
    set_selection(place(m_text));
    // Redo puts the caret where this edit left it.
    if (changed && !m_undo.empty())
        m_undo.back_mut().after = m_selections;
    return wendle_shared::ok();
}

} // namespace wendle_core::document
