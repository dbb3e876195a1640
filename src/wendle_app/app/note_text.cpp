/*
 * Cuts a note's front-matter block out of a rope and drops chosen keys' lines from a plain text,
 * both in one pass from the top. The two functions work apart and share only the test for a
 * closing fence. Neither parses values: a line counts by its fence or by what stands before its
 * first colon.
 */
#include "wendle_app/app/note_text.hpp"

#include <algorithm>

#include "rope/rope.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::app {

namespace {

    constexpr std::size_t HEAD_LINES = 400;

    // Takes line endings off too, so a fence ending in CRLF still matches; leading blanks stay, so
    // an indented fence doesn't.
    std::string_view trim_end(std::string_view line)
    {
        while (
            !line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        return line;
    }

    bool closes(std::string_view line)
    {
        std::string_view const bare = trim_end(line);
        return bare == "---" || bare == "...";
    }

} // namespace

std::string front_matter_head(rope::Rope const& text)
{
    std::string head;
    std::size_t const lines = std::min(text.len_lines(), HEAD_LINES);
    for (std::size_t line = 0; line < lines; ++line) {
        std::size_t const at = head.size();
        head += text.slice(text.line_start(line), text.line_start(line + 1));
        // Viewed only after the append, which may move the head's buffer.
        std::string_view const added = std::string_view(head).substr(at);
        if (line == 0 ? trim_end(added) != "---" : closes(added))
            break;
    }
    return head;
}

std::string without_keys(std::string_view text, std::span<std::string const> keys)
{
    // A file's byte-order mark stays where it is, ahead of the block.
    std::string_view const body = wendle_shared::utf8::without_mark(text);
    if (keys.empty() || body.size() <= 2 || !body.starts_with("---"))
        return std::string(text);
    // Starts with the mark's bytes alone, or empty when there is no mark.
    std::string out(text.substr(0, text.size() - body.size()));
    out.reserve(text.size());
    text = body;
    bool inside = true;
    bool first = true;
    // Where the opening fence went, and whether the block kept anything but
    // its fences once the keys' lines were taken out.
    std::size_t const opened = out.size();
    bool left_out = false;
    bool kept = false;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        std::size_t const length = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view const line = text.substr(0, length);
        text.remove_prefix(length);
        if (first) {
            first = false;
        } else if (inside) {
            if (closes(line)) {
                // From here on lines are copied unread, so a body line such as "updated: 1" stays
                // even when that key is given.
                inside = false;
                // A block that held only such keys was put there for them:
                // without them, no block is left either.
                if (left_out && !kept) {
                    out.resize(opened);
                    continue;
                }
            } else if (std::size_t const colon = line.find(':'); colon != std::string_view::npos) {
                std::string_view const key = wendle_shared::utf8::trim(line.substr(0, colon));
                if (std::ranges::any_of(keys,
                        [&](std::string const& k) { return wendle_shared::ascii::equals_ignoring_case(k, key); })) {
                    left_out = true;
                    continue;
                }
                kept = true;
            } else {
                // Blank lines, comments and list items without a colon count as content and keep
                // the block.
                kept = true;
            }
        }
        out += line;
    }
    return out;
}

} // namespace wendle_app::app
