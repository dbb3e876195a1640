/*
 * Grows the block tree as vectors linked by index and settles what each block is when it closes.
 * add_child hangs a new block under the nearest one, from the given parent upwards, that may hold
 * it, and finalizes those it climbs past. add_line adds a segment of source to a block. finalize
 * reads definitions, trims code and works out tightness, so it must run after the block's last
 * line. try_table turns a paragraph's last line into a table header. All share the vectors in
 * State, and growing one ends references into it.
 */
#include "commonmark/internal.hpp"

// The tree the block pass builds: adding blocks and lines, and what happens
// when a block closes (link reference definitions read off a paragraph's
// start, the tightness of lists, the blank lines that end indented code, a
// table found under a paragraph's last line).

namespace commonmark::detail {

using State = Parser::State;

namespace {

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

    // A list or item ends blank when its last child does, so the walk follows last_child down to a
    // block that settles it, then stores that answer in every node passed. A stored answer is not
    // computed again here, so ask only once the blocks below have taken their last line.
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

bool accepts_lines(BlockType type)
{
    return type == BlockType::Paragraph || type == BlockType::Heading || type == BlockType::CodeBlock
        || type == BlockType::HtmlBlock || type == BlockType::Table;
}

// Returns the new block's index. The climb ends at the Document at the latest for every type but
// Item, which needs a List at or above the given parent.
uint32_t add_child(State& s, uint32_t parent, BlockType type, uint32_t start)
{
    while (!can_contain(s.blocks[parent].type, type))
        parent = finalize(s, parent);
    // The index is read before the vector grows; emplace_back may move the blocks, so references
    // are taken only afterwards.
    uint32_t index = static_cast<uint32_t>(s.blocks.size());
    Block& block = s.blocks.emplace_back();
    block.type = type;
    block.parent = parent;
    block.start = start;
    block.end = start;
    // The range starts empty at the end of segments. add_line moves only seg_end, so a block's
    // lines stay one contiguous run as long as no other block takes lines in between.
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
    // A tab only partly consumed leaves columns over: they become pad spaces and the text starts
    // after the tab. With a tab stop of 4 and column 6, pad is 4 - 2 = 2.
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
/// children once the whole text is read (see parse_blocks), so a line under
/// deep nesting costs nothing for the levels it does not continue.
void extend(State& s, uint32_t b, uint32_t end)
{
    if (b != NONE && s.blocks[b].end < end)
        s.blocks[b].end = end;
}

// Joins the segments into s.buffer for inline parsing, with a piece per line that maps buffer
// offsets back to the source. Leading blanks go from each line, trailing ones only from the last,
// since two or more spaces before an inner line break make a hard break.
void build_buffer(State& s, uint32_t seg_begin, uint32_t seg_end)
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

// Returns false when definitions take up the whole paragraph or it has no lines; finalize then
// marks it Removed. Otherwise seg_begin and start move past the lines read.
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
    // Only a blank line with something after it loosens the list: after an item that has a next
    // one, or after a child followed by another child or item. A blank line after the very last
    // child does not count.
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

// Takes the current line as the delimiter row and the paragraph's last line as the header. NONE
// means no table and leaves the blocks as they were.
uint32_t try_table(State& s, uint32_t para)
{
    if (s.blocks[para].seg_end == s.blocks[para].seg_begin)
        return NONE;
    if (!parse_delimiter_row(s, s.cells, s.alignment_buffer))
        return NONE;
    // A copy, because the push_back below can move the segments while header is still needed.
    const Segment header = s.segments[s.blocks[para].seg_end - 1];
    bool had_pipe = false;
    split_row(s.text, header.start, header.end, s.header_cells, had_pipe);
    if (s.header_cells.size() != s.cells.size())
        return NONE;
    uint32_t table;
    Block& paragraph = s.blocks[para];
    if (paragraph.seg_end - paragraph.seg_begin > 1) {
        // The header is cut off before finalize, or the definition reader would see it as part of
        // the paragraph.
        paragraph.seg_end -= 1;
        paragraph.end = s.segments[paragraph.seg_end - 1].line_end;
        uint32_t parent = finalize(s, para);
        table = add_child(s, parent, BlockType::Table, 0);
        // The header is appended again so that rows added later follow it directly; the old
        // segment belongs to no block any more.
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

} // namespace commonmark::detail
