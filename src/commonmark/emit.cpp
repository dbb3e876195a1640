/*
 * Turns closed blocks into a flat list of events in document order. emit_from walks the tree
 * without recursion: open_block writes a start event plus a leaf's content, close_block the end
 * event. emit_blocks writes what is left in the tree, while emit_closed writes finished top-level
 * blocks early and drops them, but holds a block's events, and takes them out again, when a later
 * definition could change them. Buffer, pieces and cells in State are scratch shared by the
 * helpers, so each fill must be used before the next.
 */
#include "commonmark/internal.hpp"

// Walks the finished block tree and writes the events, running the inline
// pass over each leaf's content.

namespace commonmark {

using namespace detail;
using State = Parser::State;

namespace {

    bool is_container(BlockType type)
    {
        return type == BlockType::Document || type == BlockType::BlockQuote || type == BlockType::List
            || type == BlockType::Item || type == BlockType::FootnoteDefinition;
    }

    Event start_event(Tag tag, Block const& block)
    {
        Event event;
        event.kind = EventKind::Start;
        event.tag = tag;
        event.range = { block.start, block.end };
        return event;
    }

    /// A line of a code or HTML block as its text: the source itself when it ends
    /// with a line ending and has no padding, else a copy with "\n" added.
    std::string_view line_text(State& s, Segment const& seg)
    {
        if (seg.pad == 0 && seg.line_end > seg.end)
            return s.text.substr(seg.start, seg.line_end - seg.start);
        // Pad, text, then the line's own ending or one byte for the added "\n": pad 2 and "ab" at
        // the end of the text take 2 + 2 + 1 = 5 bytes.
        size_t size = seg.pad + (seg.end - seg.start) + (seg.line_end > seg.end ? seg.line_end - seg.end : 1);
        char* out = s.arena.alloc(size);
        size_t at = 0;
        for (uint8_t i = 0; i < seg.pad; ++i)
            out[at++] = ' ';
        std::memcpy(out + at, s.text.data() + seg.start, seg.end - seg.start);
        at += seg.end - seg.start;
        if (seg.line_end > seg.end) {
            std::memcpy(out + at, s.text.data() + seg.end, seg.line_end - seg.end);
        } else {
            out[at] = '\n';
        }
        return { out, size };
    }

    void emit_lines(State& s, Block const& block, EventKind kind)
    {
        for (uint32_t i = block.seg_begin; i < block.seg_end; ++i) {
            Segment const& seg = s.segments[i];
            std::string_view text = line_text(s, seg);
            Event& event = s.events.emplace_back();
            event.kind = kind;
            // Pad spaces stand for the rest of a tab, so the range then starts at that tab.
            event.range = { seg.pad > 0 ? seg.tab : seg.start, seg.line_end };
            event.text = text;
        }
    }

    /// The cell [start, end) of a row as an inline buffer, with "\|" read as "|".
    void build_cell_buffer(State& s, uint32_t start, uint32_t end, uint32_t line_end)
    {
        s.buffer.clear();
        s.pieces.clear();
        uint32_t piece_start = start;
        for (uint32_t i = start; i < end; ++i) {
            if (s.text[i] == '\\' && i + 1 < end && s.text[i + 1] == '|') {
                // The piece ends before the backslash and the next one starts at the pipe, so the
                // backslash is in neither and source offsets stay right on both sides. a\|b gives
                // the pieces "a" and "|b".
                s.pieces.push_back({ static_cast<uint32_t>(s.buffer.size()), piece_start, i - piece_start, line_end });
                s.buffer.append(s.text.data() + piece_start, i - piece_start);
                piece_start = i + 1;
                ++i;
            }
        }
        s.pieces.push_back({ static_cast<uint32_t>(s.buffer.size()), piece_start, end - piece_start, line_end });
        s.buffer.append(s.text.data() + piece_start, end - piece_start);
    }

    // Fills s.cells with trimmed source ranges. One outer pipe on each side is taken off first, so
    // "| a | b |" gives two cells, not four; a blank row still gives one empty cell.
    void split_cells(State& s, Segment const& seg)
    {
        s.cells.clear();
        uint32_t start = seg.start;
        uint32_t end = seg.end;
        while (start < end && is_space_or_tab(s.text[start]))
            ++start;
        while (end > start && is_space_or_tab(s.text[end - 1]))
            --end;
        if (start < end && s.text[start] == '|')
            ++start;
        if (end > start && s.text[end - 1] == '|' && !(end - 1 > start && s.text[end - 2] == '\\'))
            --end;
        uint32_t cell = start;
        // Running to i == end closes the last cell, which has no pipe after it. A pipe splits
        // unless the byte just before it is a backslash.
        for (uint32_t i = start; i <= end; ++i) {
            if (i == end || (s.text[i] == '|' && !(i > start && s.text[i - 1] == '\\'))) {
                uint32_t a = cell;
                uint32_t b = i;
                while (a < b && is_space_or_tab(s.text[a]))
                    ++a;
                while (b > a && is_space_or_tab(s.text[b - 1]))
                    --b;
                s.cells.push_back({ a, b });
                cell = i + 1;
            }
        }
    }

    void emit_row(State& s, Block const& table, Segment const& seg, bool head)
    {
        split_cells(s, seg);
        uint32_t row_start = seg.start;
        while (row_start < seg.end && is_space_or_tab(s.text[row_start]))
            ++row_start;
        Event row;
        row.kind = EventKind::Start;
        row.tag = Tag::TableRow;
        row.range = { row_start, seg.line_end };
        s.events.push_back(row);
        uint32_t count = static_cast<uint32_t>(s.cells.size());
        uint32_t columns = table.table.columns;
        if (count < columns) {
            // Short rows are padded to the header's width, but only within a
            // budget the size of the text: a wide header over many short
            // rows would otherwise make events without end from few bytes.
            uint32_t padding = columns - count;
            // With 3 columns and 1 cell, 2 are missing: if the budget has 2 or more left they are
            // added and charged; with 1 left the row stays at its single cell and the budget is
            // untouched.
            if (padding <= s.padding_left) {
                s.padding_left -= padding;
                count_steps(s, padding);
            } else {
                columns = count;
            }
        }
        // Cells past the header's width are dropped, as the loop stops at columns. A missing cell
        // gets an empty range at the end of the line, so no inline pass runs for it.
        for (uint32_t column = 0; column < columns; ++column) {
            Cell cell = column < count ? s.cells[column] : Cell { seg.end, seg.end };
            Event event;
            event.kind = EventKind::Start;
            event.tag = Tag::TableCell;
            event.alignment = s.alignments[table.table.aligns_begin + column];
            event.checked = head;
            event.range = { cell.start, cell.end };
            s.events.push_back(event);
            if (cell.end > cell.start) {
                build_cell_buffer(s, cell.start, cell.end, seg.line_end);
                s.parse_inlines(0);
            }
            event.kind = EventKind::End;
            s.events.push_back(event);
        }
        row.kind = EventKind::End;
        s.events.push_back(row);
    }

    // Writes the start event and, for a leaf, its whole content, so that close_block only has the
    // end event to add. Children of containers are left to emit_from. Document and Removed write
    // nothing.
    void open_block(State& s, uint32_t b)
    {
        Block const& block = s.blocks[b];
        switch (block.type) {
        case BlockType::BlockQuote:
            s.events.push_back(start_event(Tag::BlockQuote, block));
            break;
        case BlockType::List: {
            Event event = start_event(Tag::List, block);
            event.ordered = block.ordered;
            event.tight = block.tight;
            event.number = block.list.number;
            s.events.push_back(event);
            break;
        }
        case BlockType::Item:
            s.events.push_back(start_event(Tag::Item, block));
            break;
        case BlockType::FootnoteDefinition: {
            Event event = start_event(Tag::FootnoteDefinition, block);
            event.text
                = s.text.substr(block.footnote.label_start, block.footnote.label_end - block.footnote.label_start);
            s.events.push_back(event);
            break;
        }
        case BlockType::Paragraph: {
            s.events.push_back(start_event(Tag::Paragraph, block));
            build_buffer(s, block.seg_begin, block.seg_end);
            uint32_t skip = 0;
            Block const& parent = s.blocks[block.parent];
            // Only the first child of an item can carry a task marker. The size test comes before
            // the indexing, and a blank or line break must follow the bracket, so "[x] a" has a
            // marker while "[x]" alone and "[x]a" do not.
            if (s.options.task_lists && parent.type == BlockType::Item && parent.first_child == b
                && s.buffer.size() >= 4 && s.buffer[0] == '[' && s.buffer[2] == ']'
                && (s.buffer[1] == ' ' || s.buffer[1] == '\t' || s.buffer[1] == 'x' || s.buffer[1] == 'X')
                && (s.buffer[3] == ' ' || s.buffer[3] == '\t' || s.buffer[3] == '\n')) {
                Event marker;
                marker.kind = EventKind::TaskMarker;
                marker.checked = s.buffer[1] == 'x' || s.buffer[1] == 'X';
                // The three bytes hold no line break, so they sit in the first piece and map
                // straight to the source.
                uint32_t src = s.pieces.front().src;
                marker.range = { src, src + 3 };
                s.events.push_back(marker);
                skip = 3;
                while (skip < s.buffer.size() && (s.buffer[skip] == ' ' || s.buffer[skip] == '\t'))
                    ++skip;
            }
            s.parse_inlines(skip);
            break;
        }
        case BlockType::Heading: {
            Event event = start_event(Tag::Heading, block);
            event.level = block.level;
            event.setext = block.setext;
            s.events.push_back(event);
            build_buffer(s, block.seg_begin, block.seg_end);
            s.parse_inlines(0);
            break;
        }
        case BlockType::CodeBlock: {
            Event event = start_event(Tag::CodeBlock, block);
            event.code_kind = block.fenced ? CodeBlockKind::Fenced : CodeBlockKind::Indented;
            event.fence = block.fence_char;
            if (block.fenced)
                event.text = unescape(s.text.substr(block.code.info_start, block.code.info_end - block.code.info_start),
                    s.arena, s.unescape_buffer);
            s.events.push_back(event);
            emit_lines(s, block, EventKind::Text);
            break;
        }
        case BlockType::HtmlBlock:
            s.events.push_back(start_event(Tag::HtmlBlock, block));
            emit_lines(s, block, EventKind::Html);
            break;
        case BlockType::Rule: {
            Event event;
            event.kind = EventKind::Rule;
            event.range = { block.start, block.end };
            s.events.push_back(event);
            break;
        }
        case BlockType::Table: {
            s.events.push_back(start_event(Tag::Table, block));
            const Segment header = s.segments[block.seg_begin];
            // The head wraps a single row, the first segment; the body rows from seg_begin + 1 on
            // follow with no wrapper.
            Event head;
            head.kind = EventKind::Start;
            head.tag = Tag::TableHead;
            uint32_t head_start = header.start;
            while (head_start < header.end && is_space_or_tab(s.text[head_start]))
                ++head_start;
            head.range = { head_start, header.line_end };
            s.events.push_back(head);
            emit_row(s, block, header, true);
            head.kind = EventKind::End;
            s.events.push_back(head);
            for (uint32_t i = block.seg_begin + 1; i < block.seg_end; ++i) {
                const Segment row = s.segments[i];
                emit_row(s, block, row, false);
            }
            break;
        }
        default:
            break;
        }
    }

    Tag tag_of(BlockType type)
    {
        switch (type) {
        case BlockType::BlockQuote:
            return Tag::BlockQuote;
        case BlockType::List:
            return Tag::List;
        case BlockType::Item:
            return Tag::Item;
        case BlockType::FootnoteDefinition:
            return Tag::FootnoteDefinition;
        case BlockType::Paragraph:
            return Tag::Paragraph;
        case BlockType::Heading:
            return Tag::Heading;
        case BlockType::CodeBlock:
            return Tag::CodeBlock;
        case BlockType::HtmlBlock:
            return Tag::HtmlBlock;
        default:
            return Tag::Table;
        }
    }

    void close_block(State& s, uint32_t b)
    {
        Block const& block = s.blocks[b];
        // A rule is one event without an end, and the other two wrote no start.
        if (block.type == BlockType::Rule || block.type == BlockType::Removed || block.type == BlockType::Document)
            return;
        // The end event repeats the start event: find it cheaply by rebuilding.
        Event event;
        event.kind = EventKind::End;
        event.tag = tag_of(block.type);
        event.range = { block.start, block.end };
        event.level = block.level;
        event.setext = block.setext;
        event.ordered = block.ordered;
        event.tight = block.tight;
        if (block.type == BlockType::List)
            event.number = block.list.number;
        if (block.type == BlockType::CodeBlock) {
            event.code_kind = block.fenced ? CodeBlockKind::Fenced : CodeBlockKind::Indented;
            event.fence = block.fence_char;
        }
        s.events.push_back(event);
    }

} // namespace

// Hands the events to the sink and empties the list; without a sink they stay in events. Positions
// in the list, such as early_mark, lose their meaning here, so it must not run while a block is
// held.
void State::flush_events(bool all)
{
    // Large enough that the sink's call costs nothing per event, small
    // enough that a batch stays in the cache for whoever reads it next.
    constexpr size_t BATCH = 2048;
    if (sink == nullptr || events.empty() || (!all && events.size() < BATCH))
        return;
    (*sink)(events);
    events.clear();
}

// Goes down to the first child, else closes the block and moves to the next sibling or up, closing
// each parent on the way. With one set it stops once the top-level block it is in has been closed;
// otherwise it runs on through the following siblings to the end.
void State::emit_from(uint32_t b, bool one)
{
    // A block written early that may have to wait keeps its events until it
    // is whole; one that makes too many to hold waits at once.
    constexpr size_t MOST_HELD = 1 << 14;
    while (b != NONE) {
        // Nothing is held while early_from is NONE, so full batches may go out. Otherwise the
        // events from early_mark on may still be withdrawn and must not reach the sink.
        if (early_from == NONE) {
            flush_events(false);
        } else if (retract || events.size() - early_mark > MOST_HELD) {
            // The walk stops halfway, with start events left unclosed; emit_closed cuts them off
            // at early_mark.
            retract = true;
            return;
        }
        open_block(*this, b);
        if (is_container(blocks[b].type) && blocks[b].first_child != NONE) {
            b = blocks[b].first_child;
            continue;
        }
        close_block(*this, b);
        while (b != NONE) {
            if (one && blocks[b].parent == 0) {
                b = NONE;
                break;
            }
            if (blocks[b].next != NONE) {
                b = blocks[b].next;
                break;
            }
            b = blocks[b].parent;
            // Index 0 is the document, which has no events of its own, so reaching it ends the
            // walk.
            if (b == 0 || b == NONE) {
                b = NONE;
                break;
            }
            close_block(*this, b);
        }
    }
}

// Blocks that emit_closed has written are gone from the tree by then, so none comes out twice.
void State::emit_blocks()
{
    emit_from(blocks[0].first_child, false);
    flush_events(true);
}

// Keeps a hash instead of the label: two labels with the same hash can make a block wait without
// need.
void State::note_unmatched(std::string_view key)
{
    unmatched.push_back(loose_hash(key));
}

// True when a label this block failed to find could be defined at or after the block's start. An
// unreadable label there counts as a match for any key, since it cannot be ruled out.
bool State::may_be_defined_later()
{
    // Most texts have no reference without a definition: only then are the
    // labels that could still be defined looked for, from here on, and only
    // until one of this block's turns up.
    if (!candidates_read)
        return find_label_candidates(early_from, unmatched);
    if (unreadable_label_at != NONE && unreadable_label_at >= early_from)
        return true;
    for (uint64_t key : unmatched) {
        uint32_t const at = candidate_at(key);
        if (at != NONE && at >= early_from)
            return true;
    }
    return false;
}

namespace {

    uint32_t moved(uint32_t index, uint32_t from, uint32_t by)
    {
        return index == NONE || index < from ? index : index - by;
    }

} // namespace

// Writes closed top-level blocks from the front, up to the first that is open or must wait, then
// shifts the remaining blocks and segments down over the freed space. Earlier indexes into either
// no longer hold after that, which is why tip and unblank_from are remapped at the end.
void State::emit_closed()
{
    uint32_t const first = blocks[0].first_child;
    uint32_t b = first;
    // Written only once a reference with no definition yet could not be
    // changed by one further on; until then each block's events are held.
    bool const may_wait = !candidates_read || candidate_count > 0 || unreadable_label_at != NONE;
    while (b != NONE && !blocks[b].open) {
        uint32_t next = blocks[b].next;
        // Blocks are appended in document order, so those between b and the next top-level block
        // are b's descendants.
        uint32_t end = next == NONE ? static_cast<uint32_t>(blocks.size()) : next;
        // Children have higher indexes than their parents, so going backwards each end is final
        // before it is passed up: an item widens its list, then the list its quote.
        for (uint32_t i = end - 1; i > b; --i) {
            Block& parent = blocks[blocks[i].parent];
            parent.end = std::max(parent.end, blocks[i].end);
        }
        uint32_t const padding = padding_left;
        early_mark = events.size();
        early_from = may_wait ? blocks[b].start : NONE;
        emit_from(b, true);
        // This must come before early_from is reset, as the check compares positions with it.
        if (!retract && !unmatched.empty())
            retract = may_be_defined_later();
        unmatched.clear();
        early_from = NONE;
        if (retract) {
            // This block and all after it wait for the end of the text.
            retract = false;
            events.resize(early_mark);
            // The rows will be written again later, so their padding is given back or it would be
            // charged twice.
            padding_left = padding;
            streaming = false;
            break;
        }
        flush_events(false);
        b = next;
    }
    if (b == first)
        return;
    // Drop the blocks written: what is left is the one still open, if any,
    // made in the lines since it opened, so moving it down costs little.
    uint32_t const by = b == NONE ? static_cast<uint32_t>(blocks.size()) - first : b - first;
    // With first 1, b 5 and 7 blocks, by is 4: blocks 5 and 6 move to 1 and 2 and the size drops
    // to 3. With b NONE all 6 go and only the document stays.
    uint32_t const kept_from = b == NONE ? static_cast<uint32_t>(blocks.size()) : b;
    // A block's range starts at the end of segments when it is made, so what lies before b's
    // belongs to blocks already written, and the subtractions below do not go under zero.
    uint32_t const segment_cut = b == NONE ? static_cast<uint32_t>(segments.size()) : blocks[b].seg_begin;
    for (uint32_t i = kept_from; i < blocks.size(); ++i) {
        Block block = blocks[i];
        block.parent = block.parent == 0 ? 0 : moved(block.parent, kept_from, by);
        block.first_child = moved(block.first_child, kept_from, by);
        block.last_child = moved(block.last_child, kept_from, by);
        block.next = moved(block.next, kept_from, by);
        block.seg_begin -= segment_cut;
        block.seg_end -= segment_cut;
        blocks[i - by] = block;
    }
    blocks.resize(blocks.size() - by);
    // The alignments are not cut, so aligns_begin in a table that is kept still holds.
    segments.erase(segments.begin(), segments.begin() + segment_cut);
    Block& document = blocks[0];
    document.first_child = b == NONE ? NONE : first;
    document.last_child = document.first_child;
    // In the example above tip 6 becomes 2, while tip 3, a dropped block, becomes 0, the document.
    auto remap = [&](uint32_t index, uint32_t gone) {
        if (index == NONE || index < first)
            return index;
        return index < kept_from ? gone : index - by;
    };
    tip = remap(tip, 0);
    // Nothing known above a dropped block: the next line walks up to the top.
    unblank_from = remap(unblank_from, NONE);
}

} // namespace commonmark
