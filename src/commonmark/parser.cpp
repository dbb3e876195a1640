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

    constexpr uint32_t TAB_STOP = 4;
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
        for (;;) {
            char c = peek(s, s.first_nonspace);
            if (c == ' ') {
                ++s.first_nonspace;
                ++s.first_nonspace_column;
                if (--chars_to_tab == 0)
                    chars_to_tab = TAB_STOP;
            } else if (c == '\t') {
                ++s.first_nonspace;
                s.first_nonspace_column += chars_to_tab;
                chars_to_tab = TAB_STOP;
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
            s.indent = 0;
            s.blank = is_eol_char(c);
            return;
        }
        find_first_nonspace_slow(s);
    }

    void advance_offset(State& s, uint32_t count, bool columns)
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

    /// Moves the offset to the first non-space character, using up any partly
    /// consumed tab as well.
    void advance_to_first_nonspace(State& s)
    {
        s.partial_tab = false;
        s.column = s.first_nonspace_column;
        s.offset = s.first_nonspace;
    }

    bool can_contain(BlockType parent, BlockType child)
    {
        switch (parent) {
        case BlockType::Document:
        case BlockType::BlockQuote:
        case BlockType::Item:
        case BlockType::FootnoteDefinition:
            return child != BlockType::Item;
        case BlockType::List:
            return child == BlockType::Item;
        default:
            return false;
        }
    }

    bool accepts_lines(BlockType type)
    {
        return type == BlockType::Paragraph || type == BlockType::Heading || type == BlockType::CodeBlock
            || type == BlockType::HtmlBlock || type == BlockType::Table;
    }

    uint32_t finalize(State& s, uint32_t b);

    uint32_t add_child(State& s, uint32_t parent, BlockType type, uint32_t start)
    {
        while (!can_contain(s.blocks[parent].type, type))
            parent = finalize(s, parent);
        uint32_t index = static_cast<uint32_t>(s.blocks.size());
        Block& block = s.blocks.emplace_back();
        block.type = type;
        block.parent = parent;
        block.start = start;
        block.end = start;
        block.seg_begin = block.seg_end = static_cast<uint32_t>(s.segments.size());
        if (type == BlockType::Item)
            block.item.start_line = s.line_number;
        Block& p = s.blocks[parent];
        if (p.last_child == NONE) {
            p.first_child = index;
        } else {
            s.blocks[p.last_child].next = index;
        }
        p.last_child = index;
        return index;
    }

    void add_line(State& s, uint32_t b)
    {
        // Built in place: a temporary costs a store-forwarding stall per line.
        Segment& segment = s.segments.emplace_back();
        segment.tab = s.offset;
        segment.end = s.line_end;
        segment.line_end = s.line_next;
        if (s.partial_tab) {
            segment.start = std::min(s.offset + 1, s.line_end);
            segment.pad = static_cast<uint8_t>(TAB_STOP - (s.column % TAB_STOP));
        } else {
            segment.start = std::min(s.offset, s.line_end);
            segment.pad = 0;
        }
        s.blocks[b].seg_end = static_cast<uint32_t>(s.segments.size());
    }

    /// Only the block itself: its containers take the largest end of their
    /// children once the pass is over (`close_containers`), so a line under
    /// deep nesting costs nothing per level it does not continue.
    void extend(State& s, uint32_t b, uint32_t end)
    {
        if (b != NONE && s.blocks[b].end < end)
            s.blocks[b].end = end;
    }

    bool ends_with_blank_line(State& s, uint32_t b)
    {
        // Memoised and iterative: deeply nested lists would otherwise make the
        // tightness check quadratic.
        uint32_t path[64];
        uint32_t depth = 0;
        uint32_t cur = b;
        int8_t result = 0;
        std::vector<uint32_t> overflow;
        for (;;) {
            Block& block = s.blocks[cur];
            if (block.ends_blank >= 0) {
                result = block.ends_blank;
                break;
            }
            if ((block.type == BlockType::List || block.type == BlockType::Item) && block.last_child != NONE) {
                if (depth < 64) {
                    path[depth++] = cur;
                } else {
                    overflow.push_back(cur);
                }
                cur = block.last_child;
                continue;
            }
            result = block.last_line_blank ? 1 : 0;
            block.ends_blank = result;
            break;
        }
        for (uint32_t node : overflow)
            s.blocks[node].ends_blank = result;
        for (uint32_t i = 0; i < depth; ++i)
            s.blocks[path[i]].ends_blank = result;
        return result == 1;
    }

} // namespace

void detail::build_buffer(State& s, uint32_t seg_begin, uint32_t seg_end)
{
    s.buffer.clear();
    s.pieces.clear();
    for (uint32_t i = seg_begin; i < seg_end; ++i) {
        Segment const& seg = s.segments[i];
        uint32_t start = seg.start;
        while (start < seg.end && is_space_or_tab(s.text[start]))
            ++start;
        uint32_t end = seg.end;
        if (i + 1 == seg_end) {
            while (end > start && is_space_or_tab(s.text[end - 1]))
                --end;
        }
        if (i > seg_begin)
            s.buffer.push_back('\n');
        s.pieces.push_back({ static_cast<uint32_t>(s.buffer.size()), start, end - start, seg.line_end });
        s.buffer.append(s.text.data() + start, end - start);
    }
}

namespace {

    /// Reads link reference definitions off the start of a paragraph. False when
    /// nothing is left of it.
    bool resolve_definitions(State& s, uint32_t b)
    {
        Block& block = s.blocks[b];
        if (block.seg_begin == block.seg_end)
            return false;
        Segment const& first = s.segments[block.seg_begin];
        uint32_t at = first.start;
        while (at < first.end && is_space_or_tab(s.text[at]))
            ++at;
        if (at >= first.end || s.text[at] != '[')
            return true;
        build_buffer(s, block.seg_begin, block.seg_end);
        uint32_t pos = 0;
        uint32_t lines = 0;
        uint32_t size = static_cast<uint32_t>(s.buffer.size());
        while (pos < size && s.buffer[pos] == '[') {
            uint32_t def_start = pos;
            if (!s.parse_definition(s.buffer, pos))
                break;
            uint32_t first_line = lines;
            for (uint32_t i = def_start; i < pos; ++i)
                if (s.buffer[i] == '\n')
                    ++lines;
            bool at_end = pos >= size;
            uint32_t last_line = at_end ? static_cast<uint32_t>(s.pieces.size()) - 1 : lines - 1;
            if (at_end)
                lines = static_cast<uint32_t>(s.pieces.size());
            ReferenceDefinition& def = s.definitions.back();
            def.range.start = s.pieces[first_line].src + (def_start - s.pieces[first_line].buf);
            def.range.end = s.segments[block.seg_begin + last_line].end;
            if (at_end)
                break;
        }
        block.seg_begin += lines;
        if (block.seg_begin >= block.seg_end) {
            block.seg_begin = block.seg_end;
            return false;
        }
        Segment const& rest = s.segments[block.seg_begin];
        uint32_t start = rest.start;
        while (start < rest.end && is_space_or_tab(s.text[start]))
            ++start;
        block.start = start;
        return true;
    }

    uint32_t finalize(State& s, uint32_t b)
    {
        count_steps(s, 1);
        Block& block = s.blocks[b];
        if (!block.open)
            return block.parent;
        block.open = false;
        switch (block.type) {
        case BlockType::Paragraph:
            if (!resolve_definitions(s, b))
                s.blocks[b].type = BlockType::Removed;
            break;
        case BlockType::CodeBlock:
            if (!block.fenced) {
                while (block.seg_end > block.seg_begin) {
                    Segment const& seg = s.segments[block.seg_end - 1];
                    bool blank = true;
                    for (uint32_t i = seg.start; i < seg.end; ++i)
                        if (!is_space_or_tab(s.text[i])) {
                            blank = false;
                            break;
                        }
                    if (!blank)
                        break;
                    --block.seg_end;
                }
                if (block.seg_end > block.seg_begin)
                    block.end = s.segments[block.seg_end - 1].line_end;
            }
            break;
        case BlockType::List: {
            bool tight = true;
            for (uint32_t item = block.first_child; item != NONE && tight; item = s.blocks[item].next) {
                if (s.blocks[item].last_line_blank && s.blocks[item].next != NONE) {
                    tight = false;
                    break;
                }
                for (uint32_t sub = s.blocks[item].first_child; sub != NONE; sub = s.blocks[sub].next) {
                    if ((s.blocks[item].next != NONE || s.blocks[sub].next != NONE) && ends_with_blank_line(s, sub)) {
                        tight = false;
                        break;
                    }
                }
            }
            s.blocks[b].tight = tight;
            break;
        }
        default:
            break;
        }
        return s.blocks[b].parent;
    }

    /// Turns the paragraph's last line into a table header when the current line
    /// is a delimiter row with as many cells. Returns the table, or NONE.
    uint32_t try_table(State& s, uint32_t para)
    {
        if (s.blocks[para].seg_end == s.blocks[para].seg_begin)
            return NONE;
        if (!parse_delimiter_row(s, s.cells, s.alignment_buffer))
            return NONE;
        const Segment header = s.segments[s.blocks[para].seg_end - 1];
        bool had_pipe = false;
        split_row(s.text, header.start, header.end, s.header_cells, had_pipe);
        if (s.header_cells.size() != s.cells.size())
            return NONE;
        uint32_t table;
        Block& paragraph = s.blocks[para];
        if (paragraph.seg_end - paragraph.seg_begin > 1) {
            paragraph.seg_end -= 1;
            paragraph.end = s.segments[paragraph.seg_end - 1].line_end;
            uint32_t parent = finalize(s, para);
            table = add_child(s, parent, BlockType::Table, 0);
            s.blocks[table].seg_begin = static_cast<uint32_t>(s.segments.size());
            s.segments.push_back(header);
            s.blocks[table].seg_end = s.blocks[table].seg_begin + 1;
        } else {
            table = para;
            s.blocks[table].type = BlockType::Table;
        }
        Block& t = s.blocks[table];
        uint32_t hs = header.start;
        while (hs < header.end && is_space_or_tab(s.text[hs]))
            ++hs;
        t.start = hs;
        t.table.columns = static_cast<uint32_t>(s.cells.size());
        t.table.aligns_begin = static_cast<uint32_t>(s.alignments.size());
        s.alignments.insert(s.alignments.end(), s.alignment_buffer.begin(), s.alignment_buffer.end());
        s.tip = table;
        return table;
    }

} // namespace

// ---- Line processing ----------------------------------------------------------

namespace {

    void process_line(State& s)
    {
        s.offset = s.line_start;
        s.thematic_break_fail = 0;
        s.nonspace_offset = NONE;
        s.column = 0;
        s.partial_tab = false;
        s.blank = false;
        uint32_t container = 0;
        bool all_matched = true;
        uint32_t extend_from = NONE;

        // 1. Which open blocks does the line continue?
        for (;;) {
            uint32_t last = s.blocks[container].last_child;
            if (last == NONE || !s.blocks[last].open)
                break;
            count_steps(s, 1);
            container = last;
            find_first_nonspace(s);
            Block& block = s.blocks[container];
            bool matched = true;
            switch (block.type) {
            case BlockType::BlockQuote:
                if (s.indent <= 3 && peek(s, s.first_nonspace) == '>') {
                    advance_offset(s, s.indent + 1, true);
                    if (is_space_or_tab(peek(s, s.offset)))
                        advance_offset(s, 1, true);
                    extend_from = container;
                } else {
                    matched = false;
                }
                break;
            case BlockType::Item:
                if (s.indent >= block.item.marker_offset + block.item.padding) {
                    advance_offset(s, block.item.marker_offset + block.item.padding, true);
                } else if (s.blank && block.first_child != NONE) {
                    advance_to_first_nonspace(s);
                } else {
                    matched = false;
                }
                break;
            case BlockType::FootnoteDefinition:
                if (s.indent >= 4) {
                    advance_offset(s, 4, true);
                } else if (s.blank) {
                    advance_to_first_nonspace(s);
                } else {
                    matched = false;
                }
                break;
            case BlockType::CodeBlock:
                if (!block.fenced) {
                    if (s.indent >= CODE_INDENT) {
                        advance_offset(s, CODE_INDENT, true);
                    } else if (s.blank) {
                        advance_to_first_nonspace(s);
                    } else {
                        matched = false;
                    }
                } else {
                    uint32_t closing = 0;
                    if (s.indent <= 3 && peek(s, s.first_nonspace) == block.fence_char)
                        closing = scan_close_fence(s, s.first_nonspace, block.fence_char);
                    if (closing >= block.code.fence_length) {
                        // The closing fence belongs to the block and ends the line.
                        extend(s, container, s.line_next);
                        while (s.tip != container)
                            s.tip = finalize(s, s.tip);
                        s.tip = finalize(s, container);
                        return;
                    }
                    uint32_t skip = block.code.fence_offset;
                    while (skip > 0 && is_space_or_tab(peek(s, s.offset))) {
                        advance_offset(s, 1, true);
                        --skip;
                    }
                }
                break;
            case BlockType::HtmlBlock:
                if (s.blank && block.html_type >= 6)
                    matched = false;
                break;
            case BlockType::Paragraph:
                matched = !s.blank;
                break;
            case BlockType::Table:
                matched = !s.blank && !block.table_closed;
                break;
            case BlockType::List:
                break;
            default:
                matched = false;
                break;
            }
            if (!matched) {
                container = s.blocks[container].parent;
                all_matched = false;
                break;
            }
        }
        uint32_t last_matched = container;

        // 2. Does it open new blocks?
        bool maybe_lazy = s.blocks[s.tip].type == BlockType::Paragraph;
        bool consumed = false;
        while (s.blocks[container].type != BlockType::CodeBlock && s.blocks[container].type != BlockType::HtmlBlock) {
            find_first_nonspace(s);
            bool indented = s.indent >= CODE_INDENT;
            uint32_t p = s.first_nonspace;
            char c = peek(s, p);
            // No block starts with a letter or on a blank line: most lines stop here.
            if (s.blank
                || (!indented && (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || static_cast<unsigned char>(c) >= 0x80)))
                break;
            BlockType type = s.blocks[container].type;
            uint32_t n = 0;
            char fence = 0;
            ListMarker list;
            if (!indented && c == '>') {
                advance_offset(s, p + 1 - s.offset, false);
                if (is_space_or_tab(peek(s, s.offset)))
                    advance_offset(s, 1, true);
                container = add_child(s, container, BlockType::BlockQuote, p);
                extend_from = container;
            } else if (!indented && c == '#' && (n = scan_atx(s, p)) != 0) {
                container = add_child(s, container, BlockType::Heading, p);
                Block& heading = s.blocks[container];
                heading.level = static_cast<uint8_t>(n);
                uint32_t a = p + n;
                while (a < s.line_end && is_space_or_tab(s.text[a]))
                    ++a;
                uint32_t b = s.line_end;
                while (b > a && is_space_or_tab(s.text[b - 1]))
                    --b;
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
                consumed = true;
                break;
            } else if (!indented && (n = scan_open_fence(s, p, fence)) != 0) {
                container = add_child(s, container, BlockType::CodeBlock, p);
                Block& code = s.blocks[container];
                code.fenced = true;
                code.fence_char = fence;
                code.code.fence_length = n;
                code.code.fence_offset = s.indent;
                uint32_t a = p + n;
                while (a < s.line_end && is_space_or_tab(s.text[a]))
                    ++a;
                uint32_t b = s.line_end;
                while (b > a && is_space_or_tab(s.text[b - 1]))
                    --b;
                code.code.info_start = a;
                code.code.info_end = b;
                code.seg_begin = code.seg_end = static_cast<uint32_t>(s.segments.size());
                consumed = true;
                break;
            } else if (!indented && c == '<'
                && (n = scan_html_start(s, p, type == BlockType::Paragraph || maybe_lazy)) != 0) {
                container = add_child(s, container, BlockType::HtmlBlock, s.offset);
                s.blocks[container].html_type = static_cast<uint8_t>(n);
                break;
            } else if (!indented && type == BlockType::Paragraph && (n = scan_setext(s, p)) != 0) {
                if (resolve_definitions(s, container)) {
                    Block& heading = s.blocks[container];
                    heading.type = BlockType::Heading;
                    heading.setext = true;
                    heading.level = static_cast<uint8_t>(n);
                    consumed = true;
                }
                break;
            } else if (s.options.tables && !indented && type == BlockType::Paragraph
                && (n = try_table(s, container)) != NONE) {
                container = n;
                last_matched = n;
                consumed = true;
                break;
            } else if (!indented && !(type == BlockType::Paragraph && !all_matched) && scan_thematic_break(s, p)) {
                container = add_child(s, container, BlockType::Rule, p);
                consumed = true;
                break;
            } else if (s.options.footnotes && !indented && c == '[' && (n = scan_footnote_definition(s, p)) != 0) {
                container = add_child(s, container, BlockType::FootnoteDefinition, p);
                s.blocks[container].footnote.label_start = p + 2;
                s.blocks[container].footnote.label_end = p + n - 2;
                advance_offset(s, p + n - s.offset, false);
                while (is_space_or_tab(peek(s, s.offset)))
                    advance_offset(s, 1, true);
                extend_from = container;
            } else if (!indented && (n = parse_list_marker(s, p, type == BlockType::Paragraph, list)) != 0) {
                advance_offset(s, p + n - s.offset, false);
                bool saved_partial = s.partial_tab;
                uint32_t saved_offset = s.offset;
                uint32_t saved_column = s.column;
                while (s.column - saved_column <= 5 && is_space_or_tab(peek(s, s.offset)))
                    advance_offset(s, 1, true);
                uint32_t spaces = s.column - saved_column;
                uint32_t padding;
                if (spaces >= 5 || spaces < 1 || is_eol_char(peek(s, s.offset))) {
                    padding = n + 1;
                    s.partial_tab = saved_partial;
                    s.offset = saved_offset;
                    s.column = saved_column;
                    if (spaces > 0)
                        advance_offset(s, 1, true);
                } else {
                    padding = n + spaces;
                }
                Block const& current = s.blocks[container];
                if (current.type != BlockType::List || current.ordered != list.ordered || current.list_char != list.c) {
                    container = add_child(s, container, BlockType::List, p);
                    Block& l = s.blocks[container];
                    l.ordered = list.ordered;
                    l.list_char = list.c;
                    l.list.number = list.number;
                }
                container = add_child(s, container, BlockType::Item, p);
                Block& item = s.blocks[container];
                item.item.marker_offset = s.indent;
                item.item.padding = padding;
                extend_from = container;
            } else if (indented && !maybe_lazy && !s.blank) {
                advance_offset(s, CODE_INDENT, true);
                uint32_t start = s.offset;
                container = add_child(s, container, BlockType::CodeBlock, start);
            } else {
                break;
            }
            if (accepts_lines(s.blocks[container].type))
                break;
            maybe_lazy = false;
        }

        // 3. Add the line's text.
        find_first_nonspace(s);
        // Blank-line bookkeeping for list tightness.
        if (s.blank && s.blocks[container].last_child != NONE)
            s.blocks[s.blocks[container].last_child].last_line_blank = true;
        {
            Block const& block = s.blocks[container];
            bool last_line_blank = s.blank && block.type != BlockType::BlockQuote && block.type != BlockType::Heading
                && block.type != BlockType::Rule && !(block.type == BlockType::CodeBlock && block.fenced)
                && !(block.type == BlockType::Item && block.first_child == NONE
                    && block.item.start_line == s.line_number);
            s.blocks[container].last_line_blank = last_line_blank;
            for (uint32_t b = s.blocks[container].parent; b != NONE; b = s.blocks[b].parent) {
                count_steps(s, 1);
                s.blocks[b].last_line_blank = false;
            }
        }
        if (s.tip != last_matched && container == last_matched && !s.blank
            && s.blocks[s.tip].type == BlockType::Paragraph) {
            add_line(s, s.tip);
            extend(s, s.tip, s.line_next);
            return;
        }
        while (s.tip != last_matched && s.tip != NONE)
            s.tip = finalize(s, s.tip);
        BlockType type = s.blocks[container].type;
        if (consumed) {
            extend_from = container;
        } else if (type == BlockType::CodeBlock) {
            add_line(s, container);
            if (s.blocks[container].fenced || !s.blank)
                extend_from = container;
        } else if (type == BlockType::HtmlBlock) {
            add_line(s, container);
            extend_from = container;
            uint32_t html_type = s.blocks[container].html_type;
            if (html_type >= 1 && html_type <= 5 && html_block_ends(s, html_type, s.first_nonspace)) {
                extend(s, container, s.line_next);
                extend_from = NONE;
                container = finalize(s, container);
            }
        } else if (s.blank) {
            // nothing
        } else if (type == BlockType::Table) {
            advance_to_first_nonspace(s);
            add_line(s, container);
            extend_from = container;
            bool had_pipe = false;
            split_row(s.text, s.first_nonspace, s.line_end, s.cells, had_pipe);
            if (!had_pipe)
                s.blocks[container].table_closed = true;
        } else if (accepts_lines(type)) {
            advance_to_first_nonspace(s);
            add_line(s, container);
            extend_from = container;
        } else {
            container = add_child(s, container, BlockType::Paragraph, s.first_nonspace);
            advance_to_first_nonspace(s);
            add_line(s, container);
            extend_from = container;
        }
        s.tip = container;
        if (extend_from != NONE)
            extend(s, extend_from, s.line_next);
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
    Block document;
    document.type = BlockType::Document;
    document.end = static_cast<uint32_t>(text.size());
    blocks.push_back(document);
    tip = 0;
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

void State::begin(std::string_view input)
{
    text = input;
    steps = 0;
    padding_left = std::max<uint32_t>(static_cast<uint32_t>(text.size()), 1u << 16);
    events.clear();
    arena.reset();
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
    s.parse_blocks();
    s.sink = &sink;
    // A sink that throws must not leave itself behind for the next parse.
    struct Unset {
        State& s;
        ~Unset() { s.sink = nullptr; }
    } unset { s };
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
