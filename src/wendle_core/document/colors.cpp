#include "wendle_core/document/colors.hpp"

#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace wendle_core::document {

namespace {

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

} // namespace

bool may_color(std::string_view text)
{
    static constexpr std::string_view NEEDLES[] = { "<span", "<font", "</span", "</font" };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<')
            continue;
        for (std::string_view needle : NEEDLES) {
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
    std::optional<Fence> open;
    bool closed_on_line = false;
    size_t index = 0;
    std::string current;
    auto end_line = [&] {
        if (auto const fence = fence_of(current)) {
            if (!open) {
                open = fence;
            } else if (fence->mark == open->mark && fence->run >= open->run
                && wendle_shared::utf8::trim(std::string_view(current).substr(fence->after)).empty()) {
                open.reset();
                closed_on_line = index == line;
            }
        }
        current.clear();
        ++index;
    };
    // One pass over the text up to the line, read in the rope's own pieces:
    // looking each line up on its own would cost a tree walk per line.
    bool after_return = false;
    text.for_each_chunk(0, text.line_end(last), [&](std::string_view chunk) {
        for (char byte : chunk) {
            bool const pair_end = after_return && byte == '\n';
            after_return = byte == '\r';
            if (pair_end)
                continue;
            if (byte == '\n' || byte == '\r') {
                end_line();
                continue;
            }
            current += byte;
        }
    });
    end_line();
    return closed_on_line || open.has_value();
}

std::string leave_code(std::string_view fence_line)
{
    auto const fence = fence_of(fence_line);
    if (!fence)
        return {};
    return std::string(fence_line.substr(0, fence->after));
}

std::optional<Transaction> Document::drop_empty_colors(std::vector<Change> const& inverse, bool unpaired)
{
    size_t const length = m_text.len_chars();
    std::vector<size_t> lines;
    for (Change const& change : inverse) {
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
        if (!may_color(text) || in_code_block(m_text, line))
            continue;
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
    for (Selection& selection : m_selections)
        selection = map_selection(selection, changes);
    txn.changes = std::move(changes);
    return txn;
}

} // namespace wendle_core::document
