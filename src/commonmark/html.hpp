#pragma once

// HTML from parser events, for export and for checking the parser against
// the reference renderers.

#include "commonmark/parser.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace commonmark {

/// Writes the HTML of one parse's events, given in order a batch at a time
/// (as `Parser::parse_into` hands them out): what is still open carries over
/// from one batch to the next. `render_html` is the one-batch case. A U+0000
/// byte is written as U+FFFD, as the reference renderers do.
class HtmlRenderer {
public:
    /// Appends the HTML of `events` to `out`.
    void render(std::span<const Event> events, std::string& out);

private:
    struct Open {
        Tag tag;
        bool tight;
    };

    void start(Event const& e, std::string& out);
    void start_block(Event const& e, std::string& out);
    void end(Event const& e, std::string& out);
    void leaf(Event const& e, std::string& out);
    /// Inside an image only the plain text of its description is written.
    void image_description(Event const& e, std::string& out);
    /// Starts a line unless the output is at a line's start. The caller may
    /// write `out` away and clear it between batches: the last byte written
    /// is kept for that.
    void cr(std::string& out) const;
    /// Rewritten event lists may not be balanced; an extra end is ignored.
    void pop();
    int footnote_number(std::string_view label);

    std::vector<Open> m_stack;
    std::vector<std::string_view> m_image_titles;
    std::unordered_map<std::string_view, int> m_footnotes;
    bool m_in_head = false;
    bool m_in_body = false;
    /// The last byte written; a line feed stands for nothing written yet.
    char m_last = '\n';
};

} // namespace commonmark
