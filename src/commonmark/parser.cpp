#include "commonmark/parser.hpp"

#include "commonmark/bytes.hpp"
#include "commonmark/internal.hpp"
#include "wendle_shared/unicode.hpp"

#include <algorithm>

// The block pass: lines are matched against the open containers, new
// containers and leaves are started, and each leaf collects the content
// segments of its lines. Afterwards the tree is walked once, running the
// inline pass over each leaf and writing the events.

namespace commonmark {

using namespace detail;
using State = Parser::State;

namespace {

    constexpr uint32_t CODE_INDENT = 4;

    void find_first_nonspace_slow(State& s)
    {
        s.nonspace_offset = s.offset;
        uint32_t chars_to_tab = TAB_STOP - (s.column % TAB_STOP);
        s.first_nonspace = s.offset;
        s.first_nonspace_column = s.column;
        if (s.partial_tab) {
            // The rest of a partly used tab still counts as indentation.
            s.first_nonspace_column = s.column + chars_to_tab;
            s.first_nonspace = s.offset + 1;
            chars_to_tab = TAB_STOP;
        }
        uint32_t const scan_from = s.first_nonspace;
        s.run_has_tab = s.partial_tab;
        for (;;) {
            if (peek(s, s.first_nonspace) == ' ') {
                // Deep nesting indents by long runs of spaces.
                uint32_t spaces = find_not_space(s.text.data(), s.first_nonspace, s.line_end) - s.first_nonspace;
                s.first_nonspace += spaces;
                s.first_nonspace_column += spaces;
                chars_to_tab = TAB_STOP - (TAB_STOP - chars_to_tab + spaces) % TAB_STOP;
            }
            char c = peek(s, s.first_nonspace);
            if (c == '\t') {
                ++s.first_nonspace;
                s.first_nonspace_column += chars_to_tab;
                chars_to_tab = TAB_STOP;
                s.run_has_tab = true;
            } else {
                break;
            }
        }
        count_steps(s, s.first_nonspace - scan_from + 1);
        s.indent = s.first_nonspace_column - s.column;
        s.blank = is_eol_char(peek(s, s.first_nonspace));
    }

    inline void find_first_nonspace(State& s)
    {
        // Called once per open container, and each container's indentation
        // eats into the same white space: while the offset stays within the
        // run last measured, its end and that end's column (columns count
        // from the line start, tabs included) are still right, so the run
        // is measured once per line however deep the nesting.
        if (s.nonspace_offset != NONE && s.offset >= s.nonspace_offset && s.offset <= s.first_nonspace) {
            s.indent = s.first_nonspace_column - s.column;
            return;
        }
        // Most lines have no indentation to skip.
        char c = peek(s, s.offset);
        if (!s.partial_tab && c != ' ' && c != '\t') {
            s.nonspace_offset = s.offset;
            s.first_nonspace = s.offset;
            s.first_nonspace_column = s.column;
            s.run_has_tab = false;
            s.indent = 0;
            s.blank = is_eol_char(c);
            return;
        }
        find_first_nonspace_slow(s);
    }

    void advance_offset_slow(State& s, uint32_t count, bool columns)
    {
        count_steps(s, std::min(count, s.line_end - std::min(s.offset, s.line_end)) + 1);
        while (count > 0 && s.offset < s.line_end) {
            char c = s.text[s.offset];
            if (c == '\t') {
                uint32_t chars_to_tab = TAB_STOP - (s.column % TAB_STOP);
                if (columns) {
                    s.partial_tab = chars_to_tab > count;
                    uint32_t advance = std::min(count, chars_to_tab);
                    s.column += advance;
                    s.offset += s.partial_tab ? 0 : 1;
                    count -= advance;
                } else {
                    s.partial_tab = false;
                    s.column += chars_to_tab;
                    s.offset += 1;
                    count -= 1;
                }
            } else {
                s.partial_tab = false;
                s.offset += 1;
                s.column += 1;
                count -= 1;
            }
        }
    }

    inline void advance_offset(State& s, uint32_t count, bool columns)
    {
        // Inside the white space last measured, when it holds only spaces, a
        // column is a byte: deep containers each take their indentation from
        // the same run without looking at it again.
        if (!s.partial_tab && !s.run_has_tab && s.nonspace_offset != NONE && s.offset >= s.nonspace_offset
            && s.offset <= s.first_nonspace && count <= s.first_nonspace - s.offset) {
            count_steps(s, 1);
            s.offset += count;
            s.column += count;
            return;
        }
        advance_offset_slow(s, count, columns);
    }

    /// Moves the offset to the first non-space character, using up any partly
    /// consumed tab as well.
    void advance_to_first_nonspace(State& s)
    {
        s.partial_tab = false;
        s.column = s.first_nonspace_column;
        s.offset = s.first_nonspace;
    }

} // namespace

// ---- Line processing ----------------------------------------------------------

namespace {

    /// How far a line has got: the deepest block it continues or has opened,
    /// and the block its line ending belongs to.
    struct Line {
        uint32_t container = 0;
        uint32_t last_matched = 0;
        uint32_t extend_from = NONE;
        bool all_matched = true;
        /// Its text is taken already (a heading, a fence, a rule, a table head).
        bool consumed = false;
    };

    enum class Continues : uint8_t { Yes, No, Closed };

    /// A closing fence ends the block and the line with it.
    Continues continue_fence(State& s, uint32_t b)
    {
        Block const& block = s.blocks[b];
        uint32_t closing = 0;
        if (s.indent <= 3 && peek(s, s.first_nonspace) == block.fence_char)
            closing = scan_close_fence(s, s.first_nonspace, block.fence_char);
        if (closing >= block.code.fence_length) {
            extend(s, b, s.line_next);
            while (s.tip != b)
                s.tip = finalize(s, s.tip);
            s.tip = finalize(s, b);
            return Continues::Closed;
        }
        uint32_t skip = block.code.fence_offset;
        while (skip > 0 && is_space_or_tab(peek(s, s.offset))) {
            advance_offset(s, 1, true);
            --skip;
        }
        return Continues::Yes;
    }

    /// Whether the line continues open block `b`, taking its marker or indentation when it does.
    Continues continue_block(State& s, Line& line, uint32_t b)
    {
        Block const& block = s.blocks[b];
        switch (block.type) {
        case BlockType::BlockQuote:
            if (s.indent > 3 || peek(s, s.first_nonspace) != '>')
                return Continues::No;
            advance_offset(s, s.indent + 1, true);
            if (is_space_or_tab(peek(s, s.offset)))
                advance_offset(s, 1, true);
            line.extend_from = b;
            return Continues::Yes;
        case BlockType::Item:
            if (s.indent >= block.item.marker_offset + block.item.padding) {
                advance_offset(s, block.item.marker_offset + block.item.padding, true);
                return Continues::Yes;
            }
            if (s.blank && block.first_child != NONE) {
                advance_to_first_nonspace(s);
                return Continues::Yes;
            }
            return Continues::No;
        case BlockType::FootnoteDefinition:
        case BlockType::CodeBlock:
            // Footnote definitions and indented code both go on over four
            // columns of indentation or a blank line.
            if (block.type == BlockType::CodeBlock && block.fenced)
                return continue_fence(s, b);
            if (s.indent >= CODE_INDENT) {
                advance_offset(s, CODE_INDENT, true);
                return Continues::Yes;
            }
            if (s.blank) {
                advance_to_first_nonspace(s);
                return Continues::Yes;
            }
            return Continues::No;
        case BlockType::HtmlBlock:
            return s.blank && block.html_type >= 6 ? Continues::No : Continues::Yes;
        case BlockType::Paragraph:
            return s.blank ? Continues::No : Continues::Yes;
        case BlockType::Table:
            return s.blank || block.table_closed ? Continues::No : Continues::Yes;
        case BlockType::List:
            return Continues::Yes;
        default:
            return Continues::No;
        }
    }

    /// Walks the open blocks the line continues. False when a closing fence
    /// has used the line up.
    bool continue_open_blocks(State& s, Line& line)
    {
        for (;;) {
            uint32_t last = s.blocks[line.container].last_child;
            if (last == NONE || !s.blocks[last].open)
                break;
            count_steps(s, 1);
            line.container = last;
            Block const& block = s.blocks[last];
            // A list goes on over any line (its items decide): the white
            // space need not be measured for it.
            if (block.type == BlockType::List)
                continue;
            // An item indented past its content column, inside white space
            // already measured that holds only spaces, just takes its columns.
            if (block.type == BlockType::Item && !s.partial_tab && !s.run_has_tab && s.nonspace_offset != NONE
                && s.offset >= s.nonspace_offset && s.offset <= s.first_nonspace) {
                uint32_t columns = block.item.marker_offset + block.item.padding;
                if (columns <= s.first_nonspace - s.offset) {
                    s.offset += columns;
                    s.column += columns;
                    continue;
                }
            }
            find_first_nonspace(s);
            Continues continues = continue_block(s, line, last);
            if (continues == Continues::Closed)
                return false;
            if (continues == Continues::No) {
                line.container = s.blocks[line.container].parent;
                line.all_matched = false;
                break;
            }
        }
        line.last_matched = line.container;
        return true;
    }

    void open_quote(State& s, Line& line, uint32_t p)
    {
        advance_offset(s, p + 1 - s.offset, false);
        if (is_space_or_tab(peek(s, s.offset)))
            advance_offset(s, 1, true);
        line.container = add_child(s, line.container, BlockType::BlockQuote, p);
        line.extend_from = line.container;
    }

    /// [a, b) of the line after `from`, without the white space around it.
    void trimmed_rest(State const& s, uint32_t from, uint32_t& a, uint32_t& b)
    {
        a = from;
        while (a < s.line_end && is_space_or_tab(s.text[a]))
            ++a;
        b = s.line_end;
        while (b > a && is_space_or_tab(s.text[b - 1]))
            --b;
    }

    void open_atx_heading(State& s, Line& line, uint32_t p, uint32_t level)
    {
        line.container = add_child(s, line.container, BlockType::Heading, p);
        Block& heading = s.blocks[line.container];
        heading.level = static_cast<uint8_t>(level);
        uint32_t a = 0;
        uint32_t b = 0;
        trimmed_rest(s, p + level, a, b);
        // A closing run of "#" goes, when white space stands before it.
        uint32_t hashes = b;
        while (hashes > a && s.text[hashes - 1] == '#')
            --hashes;
        if (hashes < b && (hashes == a || is_space_or_tab(s.text[hashes - 1]))) {
            b = hashes;
            while (b > a && is_space_or_tab(s.text[b - 1]))
                --b;
        }
        s.segments.push_back({ a, b, s.line_next, a, 0 });
        heading.seg_begin = static_cast<uint32_t>(s.segments.size()) - 1;
        heading.seg_end = heading.seg_begin + 1;
        line.consumed = true;
    }

    void open_fence(State& s, Line& line, uint32_t p, uint32_t length, char fence)
    {
        line.container = add_child(s, line.container, BlockType::CodeBlock, p);
        Block& code = s.blocks[line.container];
        code.fenced = true;
        code.fence_char = fence;
        code.code.fence_length = length;
        code.code.fence_offset = s.indent;
        trimmed_rest(s, p + length, code.code.info_start, code.code.info_end);
        code.seg_begin = code.seg_end = static_cast<uint32_t>(s.segments.size());
        line.consumed = true;
    }

    /// The paragraph becomes a heading, unless link reference definitions
    /// were all it held.
    void underline_heading(State& s, Line& line, uint32_t level)
    {
        if (!resolve_definitions(s, line.container))
            return;
        Block& heading = s.blocks[line.container];
        heading.type = BlockType::Heading;
        heading.setext = true;
        heading.level = static_cast<uint8_t>(level);
        line.consumed = true;
    }

    void open_footnote(State& s, Line& line, uint32_t p, uint32_t length)
    {
        line.container = add_child(s, line.container, BlockType::FootnoteDefinition, p);
        s.blocks[line.container].footnote.label_start = p + 2;
        s.blocks[line.container].footnote.label_end = p + length - 2;
        advance_offset(s, p + length - s.offset, false);
        while (is_space_or_tab(peek(s, s.offset)))
            advance_offset(s, 1, true);
        line.extend_from = line.container;
    }

    /// The columns from the marker to the item's content: the spaces after
    /// the marker count up to four; more, or none before the line's end,
    /// and the content starts one column after the marker.
    uint32_t item_padding(State& s, uint32_t marker_length)
    {
        bool saved_partial = s.partial_tab;
        uint32_t saved_offset = s.offset;
        uint32_t saved_column = s.column;
        while (s.column - saved_column <= 5 && is_space_or_tab(peek(s, s.offset)))
            advance_offset(s, 1, true);
        uint32_t spaces = s.column - saved_column;
        if (spaces >= 1 && spaces < 5 && !is_eol_char(peek(s, s.offset)))
            return marker_length + spaces;
        s.partial_tab = saved_partial;
        s.offset = saved_offset;
        s.column = saved_column;
        if (spaces > 0)
            advance_offset(s, 1, true);
        return marker_length + 1;
    }

    void open_list_item(State& s, Line& line, uint32_t p, uint32_t length, ListMarker const& marker)
    {
        advance_offset(s, p + length - s.offset, false);
        uint32_t padding = item_padding(s, length);
        Block const& current = s.blocks[line.container];
        if (current.type != BlockType::List || current.ordered != marker.ordered || current.list_char != marker.c) {
            line.container = add_child(s, line.container, BlockType::List, p);
            Block& list = s.blocks[line.container];
            list.ordered = marker.ordered;
            list.list_char = marker.c;
            list.list.number = marker.number;
        }
        line.container = add_child(s, line.container, BlockType::Item, p);
        Block& item = s.blocks[line.container];
        item.item.marker_offset = s.indent;
        item.item.padding = padding;
        line.extend_from = line.container;
    }

    enum class Opened : uint8_t { Nothing, Container, Leaf };

    /// Opens the block that starts at the line's first non-space byte, if any.
    Opened open_block(State& s, Line& line, bool maybe_lazy)
    {
        find_first_nonspace(s);
        bool indented = s.indent >= CODE_INDENT;
        uint32_t p = s.first_nonspace;
        char c = peek(s, p);
        // No block starts with a letter or on a blank line: most lines stop here.
        if (s.blank
            || (!indented && (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || static_cast<unsigned char>(c) >= 0x80)))
            return Opened::Nothing;
        if (indented) {
            if (maybe_lazy)
                return Opened::Nothing;
            advance_offset(s, CODE_INDENT, true);
            line.container = add_child(s, line.container, BlockType::CodeBlock, s.offset);
            return Opened::Leaf;
        }
        bool in_paragraph = s.blocks[line.container].type == BlockType::Paragraph;
        uint32_t n = 0;
        char fence = 0;
        ListMarker marker;
        if (c == '>') {
            open_quote(s, line, p);
            return Opened::Container;
        }
        if (c == '#' && (n = scan_atx(s, p)) != 0) {
            open_atx_heading(s, line, p, n);
            return Opened::Leaf;
        }
        if ((n = scan_open_fence(s, p, fence)) != 0) {
            open_fence(s, line, p, n, fence);
            return Opened::Leaf;
        }
        // A lone tag line cannot interrupt a paragraph, lazy ones included.
        if (c == '<' && (n = scan_html_start(s, p, in_paragraph || maybe_lazy)) != 0) {
            line.container = add_child(s, line.container, BlockType::HtmlBlock, s.offset);
            s.blocks[line.container].html_type = static_cast<uint8_t>(n);
            return Opened::Leaf;
        }
        if (in_paragraph && (n = scan_setext(s, p)) != 0) {
            underline_heading(s, line, n);
            return Opened::Leaf;
        }
        if (s.options.tables && in_paragraph && (n = try_table(s, line.container)) != NONE) {
            line.container = n;
            line.last_matched = n;
            line.consumed = true;
            return Opened::Leaf;
        }
        if (!(in_paragraph && !line.all_matched) && scan_thematic_break(s, p)) {
            line.container = add_child(s, line.container, BlockType::Rule, p);
            line.consumed = true;
            return Opened::Leaf;
        }
        if (s.options.footnotes && c == '[' && (n = scan_footnote_definition(s, p)) != 0) {
            open_footnote(s, line, p, n);
            return Opened::Container;
        }
        if ((n = parse_list_marker(s, p, in_paragraph, marker)) != 0) {
            open_list_item(s, line, p, n, marker);
            return Opened::Container;
        }
        return Opened::Nothing;
    }

    void open_new_blocks(State& s, Line& line)
    {
        bool maybe_lazy = s.blocks[s.tip].type == BlockType::Paragraph;
        for (;;) {
            BlockType type = s.blocks[line.container].type;
            if (type == BlockType::CodeBlock || type == BlockType::HtmlBlock)
                break;
            if (open_block(s, line, maybe_lazy) != Opened::Container || accepts_lines(s.blocks[line.container].type))
                break;
            maybe_lazy = false;
        }
    }

    /// Blank lines decide whether lists are loose: the block that takes the
    /// line remembers whether it was blank, and its containers that it was not.
    void note_blank_line(State& s, Line const& line)
    {
        uint32_t container = line.container;
        if (s.blank && s.blocks[container].last_child != NONE)
            s.blocks[s.blocks[container].last_child].last_line_blank = true;
        Block& block = s.blocks[container];
        block.last_line_blank = s.blank && block.type != BlockType::BlockQuote && block.type != BlockType::Heading
            && block.type != BlockType::Rule && !(block.type == BlockType::CodeBlock && block.fenced)
            && !(block.type == BlockType::Item && block.first_child == NONE && block.item.start_line == s.line_number);
        // Above the block that last took a line, nothing has been marked
        // blank since: a line under deep nesting walks only the levels that
        // are new.
        for (uint32_t b = block.parent; b != NONE && b != s.unblank_from; b = s.blocks[b].parent) {
            count_steps(s, 1);
            s.blocks[b].last_line_blank = false;
        }
        s.unblank_from = block.last_line_blank ? block.parent : container;
    }

    /// A line that continues the open paragraph lazily, past containers it
    /// does not match.
    bool continues_paragraph_lazily(State& s, Line const& line)
    {
        if (s.tip == line.last_matched || line.container != line.last_matched || s.blank
            || s.blocks[s.tip].type != BlockType::Paragraph)
            return false;
        add_line(s, s.tip);
        extend(s, s.tip, s.line_next);
        return true;
    }

    /// Gives the rest of the line to the block that takes it, opening a
    /// paragraph when none does.
    void add_text(State& s, Line& line)
    {
        uint32_t container = line.container;
        BlockType type = s.blocks[container].type;
        if (line.consumed) {
            line.extend_from = container;
        } else if (type == BlockType::CodeBlock) {
            add_line(s, container);
            if (s.blocks[container].fenced || !s.blank)
                line.extend_from = container;
        } else if (type == BlockType::HtmlBlock) {
            add_line(s, container);
            line.extend_from = container;
            uint32_t html_type = s.blocks[container].html_type;
            if (html_type >= 1 && html_type <= 5 && html_block_ends(s, html_type, s.first_nonspace)) {
                extend(s, container, s.line_next);
                line.extend_from = NONE;
                line.container = finalize(s, container);
            }
        } else if (s.blank) {
            // A blank line adds nothing.
        } else if (type == BlockType::Table) {
            advance_to_first_nonspace(s);
            add_line(s, container);
            line.extend_from = container;
            bool had_pipe = false;
            split_row(s.text, s.first_nonspace, s.line_end, s.cells, had_pipe);
            if (!had_pipe)
                s.blocks[container].table_closed = true;
        } else if (accepts_lines(type)) {
            advance_to_first_nonspace(s);
            add_line(s, container);
            line.extend_from = container;
        } else {
            line.container = add_child(s, container, BlockType::Paragraph, s.first_nonspace);
            advance_to_first_nonspace(s);
            add_line(s, line.container);
            line.extend_from = line.container;
        }
    }

    void process_line(State& s)
    {
        s.offset = s.line_start;
        s.thematic_break_fail = 0;
        s.nonspace_offset = NONE;
        s.column = 0;
        s.partial_tab = false;
        s.blank = false;
        Line line;
        if (!continue_open_blocks(s, line))
            return;
        open_new_blocks(s, line);
        find_first_nonspace(s);
        note_blank_line(s, line);
        if (continues_paragraph_lazily(s, line))
            return;
        while (s.tip != line.last_matched && s.tip != NONE)
            s.tip = finalize(s, s.tip);
        add_text(s, line);
        s.tip = line.container;
        if (line.extend_from != NONE)
            extend(s, line.extend_from, s.line_next);
    }

} // namespace

void State::parse_blocks()
{
    blocks.clear();
    segments.clear();
    // Room for a block and a segment per 16 bytes, more than notes need:
    // growing as they go, the two would copy themselves while a large text
    // is read and leave the old copies to the allocator. Until used, the
    // room is only address space.
    blocks.reserve(text.size() / 16 + 1);
    segments.reserve(text.size() / 16 + 1);
    alignments.clear();
    definitions.clear();
    definition_map.clear();
    // A broken-link callback must be asked once per reference, which a
    // block written early and then made to wait would ask twice.
    streaming = !broken;
    candidates_read = false;
    Block document;
    document.type = BlockType::Document;
    document.end = static_cast<uint32_t>(text.size());
    blocks.push_back(document);
    tip = 0;
    unblank_from = NONE;
    line_number = 0;
    uint32_t n = static_cast<uint32_t>(text.size());
    uint32_t pos = 0;
    while (pos < n) {
        uint32_t end = find_line_break(text.data(), pos, n);
        uint32_t next = end;
        if (next < n)
            next += (text[next] == '\r' && next + 1 < n && text[next + 1] == '\n') ? 2 : 1;
        line_start = pos;
        line_end = end;
        line_next = next;
        process_line(*this);
        if (streaming && blocks[0].first_child != NONE && !blocks[blocks[0].first_child].open)
            emit_closed();
        pos = next;
        ++line_number;
    }
    while (tip != NONE && tip != 0)
        tip = finalize(*this, tip);
    finalize(*this, 0);
    // Children come after their parents in `blocks`, so one backward sweep
    // hands every block's end up to its containers.
    for (size_t i = blocks.size() - 1; i > 0; --i) {
        Block& parent = blocks[blocks[i].parent];
        parent.end = std::max(parent.end, blocks[i].end);
    }
    count_steps(*this, blocks.size());
}

bool State::find_label_candidates(uint32_t from, std::span<uint64_t const> wanted)
{
    label_candidates.clear();
    candidate_count = 0;
    unreadable_label_at = NONE;
    candidates_read = true;
    declarations_read = false;
    char const* data = text.data();
    size_t const n = text.size();
    // A label over lines carries the markers of the containers it is in
    // ("> ", indentation) in the text but not in the definition: room for
    // them, four bytes of the text to a byte of the label.
    constexpr uint32_t MOST_BYTES = 4 * (MAX_LABEL + 1);
    uint32_t at = from;
    for (;;) {
        uint32_t const close = find_pair(data, at, static_cast<uint32_t>(n), ']', ':');
        if (close >= n)
            break;
        at = close + 1;
        auto escaped = [&](uint32_t i) {
            uint32_t slashes = 0;
            while (i > slashes && data[i - slashes - 1] == '\\')
                ++slashes;
            return slashes % 2 == 1;
        };
        if (escaped(close))
            continue;
        // The label's "[" is the nearest unescaped one before it. An
        // unescaped "]" between them would end the label there: no
        // definition ends here then, nor where the label is too long.
        uint32_t const limit = close > MOST_BYTES ? close - MOST_BYTES : 0;
        uint32_t open = close;
        bool none = false;
        bool over_lines = false;
        for (;;) {
            if (open == limit) {
                none = true;
                break;
            }
            char c = data[open - 1];
            over_lines = over_lines || is_eol_char(c);
            if ((c == '[' || c == ']') && !escaped(open - 1)) {
                none = c == ']';
                break;
            }
            --open;
        }
        count_steps(*this, close - open + 1);
        if (none && over_lines && open == limit && limit > 0) {
            // Too long for a label of one line, not for one over lines.
            unreadable_label_at = close;
            if (!wanted.empty())
                return true;
            continue;
        }
        if (none)
            continue;
        // A definition starts a line of its paragraph: before it stand only
        // the markers of its containers, a task's box or a footnote's label
        // among them. What else stands there is text. Past a long run of
        // markers it may be a definition still.
        constexpr uint32_t MOST_MARKERS = 256;
        uint32_t i = open - 1;
        uint32_t const stop = i > MOST_MARKERS ? i - MOST_MARKERS : 0;
        bool after_text = false;
        bool only_space = true;
        while (i > stop && !is_eol_char(data[i - 1]) && !after_text) {
            char c = data[i - 1];
            only_space = only_space && is_space_or_tab(c);
            if (c == ']' && i >= 3 && data[i - 3] == '['
                && (is_space_or_tab(data[i - 2]) || data[i - 2] == 'x' || data[i - 2] == 'X')) {
                i -= 3;
                continue;
            }
            if (c == ':' && i >= 2 && data[i - 2] == ']') {
                uint32_t label = i - 2;
                while (label > stop && data[label - 1] != '[' && !is_eol_char(data[label - 1]))
                    --label;
                if (label > stop && data[label - 1] == '[' && data[label] == '^') {
                    i = label - 1;
                    continue;
                }
                after_text = label > stop;
                break;
            }
            after_text = !is_space_or_tab(c) && c != '>' && c != '-' && c != '+' && c != '*' && c != '.' && c != ')'
                && !is_digit(c);
            --i;
        }
        count_steps(*this, open - i);
        if (after_text)
            continue;
        // Under a line of a paragraph, a line that starts with "[" goes on
        // with the paragraph, and a definition only opens one.
        if (only_space && (i == 0 || is_eol_char(data[i - 1])) && data[open] != '^' && under_paragraph_line(i))
            continue;
        uint64_t key = 0;
        if (!loose_hash_ascii(text.substr(open, close - open), key)) {
            std::string_view folded = lookup_key(text.substr(open, close - open));
            if (folded.empty())
                continue;
            key = loose_hash(folded);
        }
        if (std::find(wanted.begin(), wanted.end(), key) != wanted.end())
            return true;
        note_candidate(key, close);
    }
    return false;
}

bool State::under_paragraph_line(uint32_t line)
{
    // Only lines that can be nothing but a paragraph's text (or a table's
    // row) count: they start with a letter within three spaces, hold words
    // apart, and have none of what ends other blocks or definitions (an
    // HTML block's end, a label's "]:", a title's closing quote); and the
    // line above them is no table row, whose pipeless next row ends the
    // table.
    constexpr uint32_t MOST = 512;
    char const* data = text.data();
    auto line_before = [&](uint32_t start, uint32_t& from, uint32_t& to) {
        if (start == 0)
            return false;
        to = start - 1;
        if (data[to] == '\n' && to > 0 && data[to - 1] == '\r')
            --to;
        uint32_t const floor = to > MOST ? to - MOST : 0;
        from = to;
        while (from > floor && !is_eol_char(data[from - 1]))
            --from;
        return from > floor || floor == 0;
    };
    uint32_t from = 0;
    uint32_t to = 0;
    if (!line_before(line, from, to))
        return false;
    uint32_t a = from;
    while (a < to && a - from < 4 && data[a] == ' ')
        ++a;
    if (a >= to || !is_alpha(data[a]))
        return false;
    uint32_t b = to;
    while (b > a && is_space_or_tab(data[b - 1]))
        --b;
    char const last = data[b - 1];
    if (last == '"' || last == '\'' || last == ')')
        return false;
    bool words = false;
    bool greater = false;
    for (uint32_t k = a; k < b; ++k) {
        char const c = data[k];
        // What ends an HTML block that blank lines do not: "</tag>", "-->",
        // "?>", "]]>"; and a bare ">" ends a declaration.
        if ((c == '<' && k + 1 < b && data[k + 1] == '/') || (c == ']' && k + 1 < b && data[k + 1] == ':'))
            return false;
        if (c == '>') {
            if (k > a && (data[k - 1] == '-' || data[k - 1] == '?' || data[k - 1] == ']'))
                return false;
            greater = true;
        }
        words = words || is_space_or_tab(c);
    }
    if (greater && declaration_open_at(from))
        return false;
    if (!words)
        return false;
    uint32_t above_from = 0;
    uint32_t above_to = 0;
    if (from == 0)
        return true;
    if (!line_before(from, above_from, above_to))
        return false;
    return std::find(data + above_from, data + above_to, '|') == data + above_to;
}

bool State::declaration_open_at(uint32_t at)
{
    if (!declarations_read)
        find_declarations();
    // The declaration that starts last before `at`, or one before it that
    // runs longer: any still open there.
    auto after = std::lower_bound(declarations.begin(), declarations.end(), at,
        [](Declaration const& d, uint32_t value) { return d.start < value; });
    if (after == declarations.begin())
        return false;
    return std::prev(after)->open_to >= at;
}

void State::find_declarations()
{
    // "<!" and a letter may open an HTML block that ends at the first ">"
    // after it, over blank lines. Each keeps the furthest end of those
    // before it, so one search answers whether any is open at a place.
    declarations.clear();
    declarations_read = true;
    char const* data = text.data();
    uint32_t const n = static_cast<uint32_t>(text.size());
    uint32_t furthest = 0;
    for (uint32_t at = 0;;) {
        uint32_t const start = find_pair(data, at, n, '<', '!');
        if (start >= n)
            break;
        at = start + 1;
        if (start + 2 >= n || !is_alpha(data[start + 2]))
            continue;
        void const* end = std::memchr(data + start + 2, '>', n - start - 2);
        uint32_t const close = end == nullptr ? n : static_cast<uint32_t>(static_cast<char const*>(end) - data);
        furthest = std::max(furthest, close);
        declarations.push_back({ start, furthest });
        count_steps(*this, close - start);
    }
}

void State::note_candidate(uint64_t key, uint32_t at)
{
    // Open addressing, at most half full; 0 marks a free slot.
    key += key == 0;
    if (2 * (candidate_count + 1) > label_candidates.size()) {
        std::vector<LabelCandidate> old = std::move(label_candidates);
        label_candidates.assign(std::max<size_t>(64, old.size() * 2), LabelCandidate { 0, 0 });
        candidate_count = 0;
        for (LabelCandidate const& c : old)
            if (c.key != 0)
                note_candidate(c.key, c.at);
    }
    size_t const mask = label_candidates.size() - 1;
    for (size_t slot = key & mask;; slot = (slot + 1) & mask) {
        LabelCandidate& c = label_candidates[slot];
        if (c.key == 0) {
            c = { key, at };
            ++candidate_count;
            return;
        }
        if (c.key == key) {
            c.at = std::max(c.at, at);
            return;
        }
    }
}

uint32_t State::candidate_at(uint64_t key) const
{
    key += key == 0;
    if (label_candidates.empty())
        return NONE;
    size_t const mask = label_candidates.size() - 1;
    for (size_t slot = key & mask;; slot = (slot + 1) & mask) {
        LabelCandidate const& c = label_candidates[slot];
        if (c.key == 0)
            return NONE;
        if (c.key == key)
            return c.at;
    }
}

// ---- Parser object -------------------------------------------------------------

Parser::Parser(Options options)
    : m_state(std::make_unique<State>())
{
    m_state->options = options;
}
Parser::~Parser() = default;
Parser::Parser(Parser&&) noexcept = default;
Parser& Parser::operator=(Parser&&) noexcept = default;

Options const& Parser::options() const
{
    return m_state->options;
}
void Parser::set_options(Options options)
{
    m_state->options = options;
}
void Parser::set_broken_link_callback(BrokenLinkCallback callback)
{
    m_state->broken = std::move(callback);
}

uint64_t Parser::scan_steps() const
{
    return m_state->steps;
}

namespace {
    thread_local uint64_t parsed_on_thread = 0;
}

uint64_t bytes_parsed_on_thread()
{
    return parsed_on_thread;
}

void State::begin(std::string_view input)
{
    parsed_on_thread += input.size();
    text = input;
    steps = 0;
    padding_left = std::max<uint32_t>(static_cast<uint32_t>(text.size()), 1u << 16);
    events.clear();
    arena.reset();
    early_from = NONE;
    retract = false;
    unmatched.clear();
    std::fill(std::begin(special), std::end(special), false);
    for (char c : std::string_view("\n\\`&<*_[]!"))
        special[static_cast<unsigned char>(c)] = true;
    if (options.strikethrough)
        special[static_cast<unsigned char>('~')] = true;
    if (options.math)
        special[static_cast<unsigned char>('$')] = true;
}

Parsed Parser::parse(std::string_view text)
{
    State& s = *m_state;
    s.begin(text);
    s.parse_blocks();
    s.emit_blocks();
    return { s.events, s.definitions };
}

std::span<const ReferenceDefinition> Parser::parse_into(std::string_view text, EventSink const& sink)
{
    State& s = *m_state;
    s.begin(text);
    s.sink = &sink;
    // A sink that throws must not leave itself behind for the next parse.
    struct Unset {
        State& s;
        ~Unset() { s.sink = nullptr; }
    } unset { s };
    s.parse_blocks();
    s.emit_blocks();
    return s.definitions;
}

std::string normalize_label(std::string_view label)
{
    std::string folded = wendle_shared::unicode::fold_case(label);
    std::string out;
    out.reserve(folded.size());
    bool space = false;
    for (char c : folded) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            space = !out.empty();
            continue;
        }
        if (space)
            out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

} // namespace commonmark
