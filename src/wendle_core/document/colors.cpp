/*
 * Finds out which lines lie in fenced code and removes colour tags that an edit has left empty or
 * without a partner. One line scanner, FenceScan, carries the open fence from line to line;
 * in_code_block runs it from the top of the text, while FenceMemo stores its state after each line
 * and resumes from there. drop_empty_colors uses that memo to skip code, then cleans the lines
 * touched by an edit and returns the deletions as a Transaction. The memo is right only as long as
 * forget_from is called for the first line an edit touches.
 */
#include "wendle_core/document/colors.hpp"

#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace wendle_core::document {

namespace {

    // For "  ```cpp" the mark is a backtick, run is 3 and after is 5, the byte offset just past
    // the run.
    struct Fence {
        char mark = 0;
        size_t run = 0;
        size_t after = 0;
    };

    /// A run of at least three equal backticks or tildes after any spaces and
    /// tabs. This is deliberately looser than the parser's fence rule: any
    /// indent counts, so a colour edit never reaches into something that might
    /// be code.
    std::optional<Fence> fence_of(std::string_view line)
    {
        size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size() || (line[i] != '`' && line[i] != '~'))
            return std::nullopt;
        char const mark = line[i];
        size_t end = i;
        while (end < line.size() && line[end] == mark)
            ++end;
        if (end - i < 3)
            return std::nullopt;
        return Fence { mark, end - i, end };
    }

    size_t chars_in(std::string_view text)
    {
        return wendle_shared::utf8::count_chars(text);
    }

    /// The fence state line by line: the fence open after the line read last,
    /// and whether that line closed one.
    struct FenceScan {
        std::optional<Fence> open;
        bool closed_here = false;

        void read_line(std::string_view line)
        {
            closed_here = false;
            auto const fence = fence_of(line);
            if (!fence)
                return;
            if (!open) {
                open = fence;
                return;
            }
            // A fence closes only with the same mark, a run at least as long and nothing but white
            // space behind it. So "```" does not close "````", and "```cpp" inside an open block
            // is content.
            if (fence->mark == open->mark && fence->run >= open->run
                && wendle_shared::utf8::trim(line.substr(fence->after)).empty()) {
                open.reset();
                closed_here = true;
            }
        }
    };

    /// Calls `visit` with the text of each line from `first` to `last`, in one
    /// pass over the rope's own pieces: looking each line up on its own would
    /// cost a tree walk per line.
    template<typename Visit> void for_each_line(rope::Rope const& text, size_t first, size_t last, Visit&& visit)
    {
        // Both variables live across chunks, since a line or a "\r\n" pair may be split between
        // two pieces of the rope. The view handed to visit is valid only during that call.
        // FenceMemo stores one state per visit, so the breaks recognised here must be the ones by
        // which the rope counts lines.
        std::string current;
        bool after_return = false;
        text.for_each_chunk(text.line_start(first), text.line_end(last), [&](std::string_view chunk) {
            for (char byte : chunk) {
                bool const pair_end = after_return && byte == '\n';
                after_return = byte == '\r';
                if (pair_end)
                    continue;
                if (byte == '\n' || byte == '\r') {
                    visit(std::string_view(current));
                    current.clear();
                    continue;
                }
                current += byte;
            }
        });
        // The last line has no break inside the range, so it is reported here, even when it is
        // empty.
        visit(std::string_view(current));
    }

} // namespace

bool may_color(std::string_view text)
{
    static constexpr std::string_view NEEDLES[] = { "<span", "<font", "</span", "</font" };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<')
            continue;
        for (std::string_view needle : NEEDLES) {
            // The length check keeps the comparison below from reading past the end of the text.
            if (text.size() - i < needle.size())
                continue;
            bool match = true;
            for (size_t k = 1; k < needle.size() && match; ++k)
                match = lower(text[i + k]) == needle[k];
            if (match)
                return true;
        }
    }
    return false;
}

bool in_code_block(rope::Rope const& text, size_t line)
{
    size_t const last = std::min(line, text.len_lines() - 1);
    FenceScan scan;
    for_each_line(text, 0, last, [&](std::string_view content) { scan.read_line(content); });
    // The closing fence line still belongs to the block, although no fence is open after it. For a
    // line past the end of the text, only a fence left open counts.
    return (scan.closed_here && last == line) || scan.open.has_value();
}

bool FenceMemo::in_code_block(rope::Rope const& text, size_t line)
{
    size_t const last = std::min(line, text.len_lines() - 1);
    if (m_states.size() <= last) {
        FenceScan scan;
        // The stored mark and run are all that read_line needs from an open fence, so the offset
        // can be 0. closed_here is not restored because read_line resets it for each line.
        if (!m_states.empty() && m_states.back().mark != 0)
            scan.open = Fence { m_states.back().mark, m_states.back().run, 0 };
        // Reading starts at the first line without a state, which keeps entry i of m_states the
        // state after line i.
        for_each_line(text, m_states.size(), last, [&](std::string_view content) {
            scan.read_line(content);
            State state;
            if (scan.open) {
                state.mark = scan.open->mark;
                state.run
                    = static_cast<uint32_t>(std::min<size_t>(scan.open->run, std::numeric_limits<uint32_t>::max()));
            }
            state.closed_here = scan.closed_here;
            m_states.push_back(state);
        });
    }
    State const& state = m_states[last];
    return (state.closed_here && last == line) || state.mark != 0;
}

void FenceMemo::forget_from(size_t line)
{
    // Each state follows from its own line and those above, so the earlier ones remain true after
    // an edit further down.
    if (line < m_states.size())
        m_states.resize(line);
}

bool Document::in_code_block(size_t line) const
{
    return m_fences.in_code_block(m_text, line);
}

std::string leave_code(std::string_view fence_line)
{
    auto const fence = fence_of(fence_line);
    if (!fence)
        return {};
    // The info string is left out: "  ```cpp" gives "  ```", a line that read_line accepts as the
    // closing fence.
    return std::string(fence_line.substr(0, fence->after));
}

std::optional<Transaction> Document::drop_empty_colors(std::vector<Change> const& inverse, bool unpaired)
{
    size_t const length = m_text.len_chars();
    std::vector<size_t> lines;
    for (Change const& change : inverse) {
        // The inverse changes are read as positions in the text as it stands after the edit. They
        // are clamped to its length before the lines are looked up.
        size_t const first = m_text.line_of(std::min(change.from, length));
        size_t const last = m_text.line_of(std::min(change.to, length));
        for (size_t line = first; line <= last; ++line)
            lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());

    std::vector<Change> changes;
    for (size_t line : lines) {
        std::string const text = m_text.line_text(line);
        if (!may_color(text) || in_code_block(line))
            continue;
        // One flag per byte of the line, so that offsets into the original text stay valid while
        // rounds remove more and more. origin maps a byte of the shortened text back to its place
        // in the line.
        std::vector<bool> removed(text.size(), false);
        // Each round reads the kept bytes afresh, so a pair that only became
        // empty when its inner pair went is found in the next round.
        for (;;) {
            std::string kept;
            std::vector<size_t> origin;
            for (size_t i = 0; i < text.size(); ++i) {
                if (removed[i])
                    continue;
                kept += text[i];
                origin.push_back(i);
            }
            auto mark = [&](markdown::ByteRange range) {
                for (size_t i = range.start; i < range.end && i < origin.size(); ++i)
                    removed[origin[i]] = true;
            };
            auto const pairs = markdown::color_tags(kept);
            // Only one empty pair goes per round. With one empty span nested in another, the inner
            // pair goes first, and the outer one then reads as empty in the next round. Unpaired
            // tags are looked for once no empty pair is left.
            auto const empty = std::find_if(pairs.begin(), pairs.end(),
                [](markdown::ColorPair const& pair) { return pair.open.end == pair.close.start; });
            if (empty != pairs.end()) {
                mark({ empty->open.start, empty->close.end });
                continue;
            }
            if (!unpaired)
                break;
            auto const lonely = markdown::unpaired_color_tags(kept);
            if (lonely.empty())
                break;
            for (auto const& range : lonely)
                mark(range);
        }
        size_t const start = m_text.line_start(line);
        for (size_t i = 0; i < text.size();) {
            if (!removed[i]) {
                ++i;
                continue;
            }
            // Neighbouring removed bytes become one deletion, so a whole empty pair is a single
            // change. Lines and bytes are visited in rising order, which leaves the changes sorted
            // and without overlap, all in positions of the text before any of them is applied.
            size_t end = i;
            while (end < text.size() && removed[end])
                ++end;
            std::string_view const view = text;
            changes.push_back(
                Change { {}, start + chars_in(view.substr(0, i)), start + chars_in(view.substr(0, end)) });
            i = end;
        }
    }
    if (changes.empty())
        return std::nullopt;
    Transaction txn;
    apply_unchecked(changes, txn.inverse);
    // The selections are mapped through the changes before the list is moved into the transaction,
    // as it can't be relied on afterwards.
    for (Selection& selection : m_selections)
        selection = map_selection(selection, changes);
    txn.changes = std::move(changes);
    return txn;
}

} // namespace wendle_core::document
