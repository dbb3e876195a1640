/*
 * Parses the inline content of one leaf block and appends the resulting events to the parser
 * state. InlineParser makes one forward pass over the joined buffer and builds a doubly linked
 * list of nodes, kept in a vector and addressed by index. Emphasis runs and brackets first go in
 * as text nodes and are noted on two stacks; a closing bracket or the end of the buffer then
 * resolves them by rewriting nodes or inserting markers. Last, emit walks the list and turns
 * buffer offsets into source ranges. parse_inlines clears the shared lists before each leaf.
 */
#include "commonmark/bytes.hpp"
#include "commonmark/internal.hpp"

#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <unicode/uchar.h>

// The inline pass and the walk that turns the block tree into events.
//
// Inline content is parsed from a buffer that joins a leaf's lines with line
// feeds (leading white space dropped); `pieces` map every buffer byte back
// to the source, so each event gets its exact source range.

namespace commonmark {

using namespace detail;
using State = Parser::State;

namespace {

    // ASCII is decided by hand, and other characters count as space when their general category is
    // space separator, as U+00A0 does.
    bool is_unicode_space(char32_t c)
    {
        if (c < 0x80)
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
    }

    // Symbols count as punctuation along with the punctuation categories, so a currency sign next
    // to an emphasis run affects it just as a comma does.
    bool is_unicode_punct(char32_t c)
    {
        if (c < 0x80)
            return is_ascii_punct(static_cast<unsigned char>(c));
        switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONNECTOR_PUNCTUATION:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
            return true;
        default:
            return false;
        }
    }

} // namespace

// ---- Inline parsing -----------------------------------------------------------

namespace {

    // Works directly on the vectors of the parser state, so their memory is reused from leaf to
    // leaf. The view b points into the state's buffer, which must not change while this object is
    // in use. Nodes, delimiters and details refer to each other by index, because a reference into
    // a vector is lost when it grows.
    struct InlineParser {
        State& s;
        std::string_view b;
        uint32_t n;
        uint32_t pos;
        bool const* special;
        /// The piece the last lookup found: output walks the buffer forwards,
        /// so the next lookup is nearly always there or just after.
        mutable uint32_t piece_hint = 0;

        explicit InlineParser(State& state, uint32_t start)
            : s(state)
            , b(state.buffer)
            , n(static_cast<uint32_t>(b.size()))
            , pos(start)
        {
            special = s.special;
        }

        // Adds the node at the tail of the list. The links in the node passed in are overwritten,
        // so a caller may append the same marker twice, first as a start and then as an end.
        uint32_t append(Inline const& node)
        {
            uint32_t index = static_cast<uint32_t>(s.nodes.size());
            s.nodes.push_back(node);
            Inline& added = s.nodes.back();
            added.prev = s.last_node;
            added.next = NONE;
            if (s.last_node == NONE) {
                s.first_node = index;
            } else {
                s.nodes[s.last_node].next = index;
            }
            s.last_node = index;
            return index;
        }

        // Takes the node out of the list but leaves it in the vector, so other indices stay valid.
        // Its own links are cleared: a caller that wants to go on from it must read them first.
        void unlink(uint32_t index)
        {
            Inline& node = s.nodes[index];
            if (node.prev == NONE) {
                s.first_node = node.next;
            } else {
                s.nodes[node.prev].next = node.next;
            }
            if (node.next == NONE) {
                s.last_node = node.prev;
            } else {
                s.nodes[node.next].prev = node.prev;
            }
            node.prev = node.next = NONE;
        }

        // The vector position says nothing about order: the new node is stored last but linked
        // behind at. All access goes through indices, since push_back may have moved the nodes.
        uint32_t insert_after(uint32_t at, Inline const& node)
        {
            uint32_t index = static_cast<uint32_t>(s.nodes.size());
            s.nodes.push_back(node);
            uint32_t next = s.nodes[at].next;
            s.nodes[index].prev = at;
            s.nodes[index].next = next;
            s.nodes[at].next = index;
            if (next == NONE) {
                s.last_node = index;
            } else {
                s.nodes[next].prev = index;
            }
            return index;
        }

        // Goes through insert_after unless the target is the head of the list, the one case where
        // first_node has to change.
        uint32_t insert_before(uint32_t at, Inline const& node)
        {
            uint32_t prev = s.nodes[at].prev;
            if (prev != NONE)
                return insert_after(prev, node);
            uint32_t index = static_cast<uint32_t>(s.nodes.size());
            s.nodes.push_back(node);
            s.nodes[index].prev = NONE;
            s.nodes[index].next = at;
            s.nodes[at].prev = index;
            s.first_node = index;
            return index;
        }

        uint32_t text(uint32_t start, uint32_t end)
        {
            // Text is most of what a paragraph holds: build it in place.
            uint32_t index = static_cast<uint32_t>(s.nodes.size());
            Inline& node = s.nodes.emplace_back();
            node.kind = EventKind::Text;
            node.bs = start;
            node.be = end;
            // Marks the node's content as exactly the buffer bytes from bs to be. emit then takes
            // the text from the source through the pieces, and no details record is needed.
            node.buffer_text = true;
            node.prev = s.last_node;
            if (s.last_node == NONE) {
                s.first_node = index;
            } else {
                s.nodes[s.last_node].next = index;
            }
            s.last_node = index;
            return index;
        }

        /// A new details record for a leaf or link node; returns its index.
        uint32_t details()
        {
            s.extras.emplace_back();
            return static_cast<uint32_t>(s.extras.size()) - 1;
        }

        /// A break: a leaf with no text, so no details record.
        uint32_t line_break(EventKind kind, uint32_t start, uint32_t end)
        {
            Inline node;
            node.kind = kind;
            node.bs = start;
            node.be = end;
            return append(node);
        }

        uint32_t leaf(EventKind kind, uint32_t start, uint32_t end, std::string_view content)
        {
            Inline node;
            node.kind = kind;
            node.extra = details();
            // details has just added the record, so back() is the one that node.extra names.
            s.extras.back().text = content;
            node.bs = start;
            node.be = end;
            return append(node);
        }

        /// Buffer [a, e) as a stable view: the source itself when the bytes are
        /// contiguous there, else a copy in the arena.
        std::string_view stable(uint32_t a, uint32_t e)
        {
            if (a == e)
                return {};
            // A range within one piece is contiguous in the source. One that crosses a line is
            // not, because the buffer has a line feed there where the source may have more, such
            // as indentation that was dropped.
            Piece const& p = piece_of(a);
            if (a >= p.buf && e <= p.buf + p.len)
                return s.text.substr(p.src + (a - p.buf), e - a);
            return s.arena.copy(b.substr(a, e - a));
        }

        /// The last piece that starts at or before buffer offset x (the first
        /// when none does).
        Piece const& piece_of(uint32_t x) const
        {
            std::vector<Piece> const& pieces = s.pieces;
            auto const count = static_cast<uint32_t>(pieces.size());
            // Tries the remembered piece and the one after it. Anything else, including a step
            // backwards, falls to the binary search, so the hint affects speed and not the answer.
            // There must be at least one piece, which parse_inlines checks before it builds the
            // parser.
            for (uint32_t i = piece_hint; i < count && i < piece_hint + 2; ++i) {
                if (pieces[i].buf > x)
                    break;
                if (i + 1 == count || pieces[i + 1].buf > x) {
                    piece_hint = i;
                    return pieces[i];
                }
            }
            auto it = std::upper_bound(
                pieces.begin(), pieces.end(), x, [](uint32_t value, Piece const& piece) { return value < piece.buf; });
            // upper_bound gives the first piece that starts after x, so the wanted one is just
            // before it.
            piece_hint = it == pieces.begin() ? 0 : static_cast<uint32_t>(it - pieces.begin()) - 1;
            return pieces[piece_hint];
        }

        // -- Delimiters --

        void remove_delimiter(uint32_t d)
        {
            // Unlinks the entry without erasing it, and leaves its own prev and next as they were.
            // Its text node is not touched: characters that found no partner stay in the output as
            // text.
            Delimiter& delim = s.delimiters[d];
            if (delim.prev != NONE)
                s.delimiters[delim.prev].next = delim.next;
            if (delim.next != NONE) {
                s.delimiters[delim.next].prev = delim.prev;
            } else {
                s.last_delimiter = delim.prev;
            }
        }

        void push_delimiter(uint32_t node, char c, uint32_t length, bool can_open, bool can_close)
        {
            // The length goes in twice: one copy shrinks as matches use up characters, the other
            // keeps the run as written for the multiple-of-3 rule. The position is that of the
            // run's first character, so positions rise along the list.
            Delimiter d { node, pos, length, length, s.last_delimiter, NONE, c, can_open, can_close };
            uint32_t index = static_cast<uint32_t>(s.delimiters.size());
            s.delimiters.push_back(d);
            if (s.last_delimiter != NONE)
                s.delimiters[s.last_delimiter].next = index;
            s.last_delimiter = index;
        }

        // Reads a whole run of one character and decides from its neighbours whether it can open
        // or close emphasis. The run becomes a text node in any case, and process_emphasis later
        // takes characters off it.
        void handle_delimiters(char c)
        {
            uint32_t start = pos;
            uint32_t end = pos;
            while (end < n && b[end] == c)
                ++end;
            uint32_t length = end - start;
            // Both ends of the buffer count as a line feed and so as white space: a run at the
            // very start cannot close, and one at the very end cannot open.
            char32_t before = start == 0 ? U'\n' : wendle_shared::utf8::decode_before(b, start).code_point;
            char32_t after = end >= n ? U'\n' : wendle_shared::utf8::decode(b, end).code_point;
            // U+0000 is read as the U+FFFD it is written as.
            before = before == 0 ? U'\uFFFD' : before;
            after = after == 0 ? U'\uFFFD' : after;
            bool space_before = is_unicode_space(before);
            bool space_after = is_unicode_space(after);
            bool punct_before = is_unicode_punct(before);
            bool punct_after = is_unicode_punct(after);
            // A run leans on the text to its right unless white space follows, or punctuation
            // follows with a letter before. In "a*b*" the first star has letters on both sides and
            // is both left and right, while the last one is only right.
            bool left = !space_after && (!punct_after || space_before || punct_before);
            bool right = !space_before && (!punct_before || space_after || punct_after);
            bool can_open = left;
            bool can_close = right;
            if (c == '_') {
                // Underscores inside a word stay as text. In "a_b" the run is both left and right
                // and has no punctuation beside it, so it can neither open nor close.
                can_open = left && (!right || punct_before);
                can_close = right && (!left || punct_after);
            }
            uint32_t node = text(start, end);
            s.nodes[node].delimiter = true;
            // Three or more tildes are no strikethrough run, so they stay as text and are not put
            // on the stack.
            if (c == '~' && length > 2) {
                pos = end;
                return;
            }
            if (can_open || can_close)
                push_delimiter(node, c, length, can_open, can_close);
            pos = end;
        }

        // Gives the row for openers_bottom; whatever is neither a star nor an underscore here is a
        // tilde, as run passes no other character.
        static int char_index(char c) { return c == '*' ? 0 : c == '_' ? 1 : 2; }

        // Pairs two runs and puts start and end markers on their inner sides. For "***a**" two
        // characters are used: the opener shrinks to the text "*", the closer is used up, and both
        // markers get the buffer range 1 to 6. Returns the closer to try next, which is the same
        // one while it has characters left.
        uint32_t insert_emphasis(uint32_t opener, uint32_t closer)
        {
            Delimiter& op = s.delimiters[opener];
            Delimiter& cl = s.delimiters[closer];
            uint32_t use;
            if (cl.c == '~') {
                // process_emphasis pairs tilde runs of equal length only, so this uses up both of
                // them.
                use = cl.length;
            } else {
                use = (cl.length >= 2 && op.length >= 2) ? 2 : 1;
            }
            op.length -= use;
            cl.length -= use;
            Inline& on = s.nodes[op.node];
            // Characters come off the end of the opener and the start of the closer, the sides
            // that face the content, so that what is left over stays outside the new markers.
            on.be -= use;
            uint32_t start = on.be;
            Inline& cn = s.nodes[cl.node];
            uint32_t end = cn.bs + use;
            cn.bs += use;
            // Runs between the two can no longer match anything outside this pair, so they leave
            // the stack. Their remaining characters stay as text.
            for (uint32_t d = cl.prev; d != NONE && d != opener;) {
                uint32_t prev = s.delimiters[d].prev;
                remove_delimiter(d);
                d = prev;
            }
            Tag tag = cl.c == '~' ? Tag::Strikethrough : use == 2 ? Tag::Strong : Tag::Emphasis;
            Inline marker;
            marker.kind = EventKind::Start;
            marker.tag = tag;
            marker.bs = start;
            marker.be = end;
            // Node indices are fetched before the inserts, because these can move the nodes and
            // make the references on and cn invalid.
            uint32_t opener_node = s.delimiters[opener].node;
            uint32_t closer_node = s.delimiters[closer].node;
            insert_after(opener_node, marker);
            marker.kind = EventKind::End;
            insert_before(closer_node, marker);
            if (s.delimiters[opener].length == 0) {
                unlink(opener_node);
                remove_delimiter(opener);
            }
            if (s.delimiters[closer].length == 0) {
                // Read while the entry is still linked; this is where the caller's walk goes on.
                uint32_t next = s.delimiters[closer].next;
                unlink(closer_node);
                remove_delimiter(closer);
                return next;
            }
            return closer;
        }

        // Resolves the runs at or after buffer offset bottom and then drops them from the stack. A
        // link calls it with the offset of its opening bracket, so emphasis inside the link is
        // settled on its own; run calls it with 0 for what is left at the end.
        void process_emphasis(uint32_t bottom)
        {
            // For each kind of closer, the position below which no opener can be found. The kinds
            // differ by character, by whether the closer can also open, and by its length modulo
            // 3, since the match test depends on these. Without it, many closers that fail would
            // each walk the whole stack again.
            uint32_t openers_bottom[3][2][3];
            for (auto& a : openers_bottom)
                for (auto& b2 : a)
                    for (auto& c : b2)
                        c = bottom;
            uint32_t closer = NONE;
            // Walks back from the newest run to the earliest one inside the range, because closers
            // have to be handled from left to right.
            for (uint32_t d = s.last_delimiter; d != NONE && s.delimiters[d].position >= bottom;
                 d = s.delimiters[d].prev)
                closer = d;
            while (closer != NONE) {
                Delimiter const& cl = s.delimiters[closer];
                if (!cl.can_close) {
                    closer = cl.next;
                    continue;
                }
                // The multiple-of-3 rule reads the runs as written, not what
                // earlier matches left of them.
                uint32_t& floor = openers_bottom[char_index(cl.c)][cl.can_open ? 1 : 0][cl.original % 3];
                uint32_t opener = cl.prev;
                bool found = false;
                while (opener != NONE && s.delimiters[opener].position >= floor) {
                    count_steps(s, 1);
                    Delimiter const& op = s.delimiters[opener];
                    if (op.can_open && op.c == cl.c) {
                        if (cl.c == '~') {
                            found = op.length == cl.length;
                        } else {
                            // When either run can both open and close, lengths that add up to a
                            // multiple of 3 do not match unless both are multiples; testing the
                            // closer alone is enough for that. In "*foo**bar*" the middle run has
                            // 2 + 1 = 3 against the first star and is refused. The last star also
                            // skips it and pairs with the first, so the middle run stays as text.
                            found = !(cl.can_open || op.can_close) || cl.original % 3 == 0
                                || (op.original + cl.original) % 3 != 0;
                        }
                        if (found)
                            break;
                    }
                    opener = op.prev;
                }
                uint32_t old = closer;
                if (found) {
                    closer = insert_emphasis(opener, closer);
                } else {
                    // Taken before the entry may be removed below.
                    closer = cl.next;
                    // A position rather than an index, so the bound still works once the entry has
                    // left the stack. The run at this position may itself be an opener for later
                    // closers, which is why the search above includes it.
                    floor = s.delimiters[old].position;
                    if (!s.delimiters[old].can_open)
                        remove_delimiter(old);
                }
            }
            // Runs without a partner must go as well. Otherwise a run after a link could pair with
            // one inside it, and the markers would cross.
            while (s.last_delimiter != NONE && s.delimiters[s.last_delimiter].position >= bottom)
                remove_delimiter(s.last_delimiter);
        }

        // -- Constructs --

        void handle_newline()
        {
            // Trailing blanks before a line end are taken off the text and given to the break's
            // range. For "a  " and a line feed at offset 3, the text shrinks to 0 to 1 and the
            // hard break covers 1 to 4.
            uint32_t ws_start = pos;
            if (s.last_node != NONE) {
                Inline& last = s.nodes[s.last_node];
                if (last.buffer_text && !last.delimiter && last.be == pos) {
                    while (last.be > last.bs && (b[last.be - 1] == ' ' || b[last.be - 1] == '\t'))
                        --last.be;
                    ws_start = last.be;
                    // A text that was nothing but blanks is removed, so that no empty node
                    // remains.
                    if (last.be == last.bs)
                        unlink(s.last_node);
                }
            }
            // Looks at the buffer, as the text node has already been trimmed. Two spaces right
            // before the line feed make a hard break; a tab there does not.
            bool hard = pos >= 2 && b[pos - 1] == ' ' && b[pos - 2] == ' ';
            line_break(hard ? EventKind::HardBreak : EventKind::SoftBreak, ws_start, pos + 1);
            ++pos;
            pos = skip_spaces(b, pos);
        }

        void handle_backslash()
        {
            if (pos + 1 < n && b[pos + 1] == '\n') {
                line_break(EventKind::HardBreak, pos, pos + 2);
                pos = skip_spaces(b, pos + 2);
                return;
            }
            if (pos + 1 < n && is_ascii_punct(static_cast<unsigned char>(b[pos + 1]))) {
                // The text node starts after the backslash, which therefore shows up in no event's
                // text. Stepping over both characters also keeps the escaped one from being read
                // as markup.
                text(pos + 1, pos + 2);
                pos += 2;
                return;
            }
            text(pos, pos + 1);
            ++pos;
        }

        // The decoded characters are not in the source, so the node carries its own text, copied
        // to the arena because the scratch string is used again. The range still covers the whole
        // reference as written. If nothing decodes, the ampersand alone becomes text and the scan
        // goes on right after it.
        void handle_entity()
        {
            std::string& out = s.scratch;
            out.clear();
            size_t used = decode_entity(b, pos, out);
            if (used == 0) {
                text(pos, pos + 1);
                ++pos;
                return;
            }
            leaf(EventKind::Text, pos, pos + static_cast<uint32_t>(used), s.arena.copy(out));
            pos += static_cast<uint32_t>(used);
        }

        void handle_backticks()
        {
            uint32_t start = pos;
            uint32_t open_end = pos;
            while (open_end < n && b[open_end] == '`')
                ++open_end;
            uint32_t length = open_end - start;
            uint32_t closer = find_backticks(open_end, length);
            if (closer == NONE) {
                // The whole run becomes text at once; going on inside it would let a shorter part
                // of the same run act as an opener.
                text(start, open_end);
                pos = open_end;
                return;
            }
            uint32_t a = open_end;
            uint32_t e = closer;
            std::string_view content = b.substr(a, e - a);
            bool has_newline = content.find('\n') != std::string_view::npos;
            // One blank is taken off each end when both ends have one and something other than
            // blanks lies between. This lets code begin or end with a backtick: "`` `a` ``" has
            // the content " `a` " and yields "`a`". A span of blanks alone is kept whole.
            bool strip = content.size() >= 2 && (content.front() == ' ' || content.front() == '\n')
                && (content.back() == ' ' || content.back() == '\n')
                && content.find_first_not_of(" \n") != std::string_view::npos;
            if (strip) {
                ++a;
                --e;
            }
            std::string_view value;
            if (!has_newline) {
                value = stable(a, e);
            } else {
                // Line feeds turn into spaces, so the bytes differ from the source and need memory
                // of their own. A line feed was found, so the content is not empty, and stripping
                // leaves at least one character.
                char* out = s.arena.alloc(e - a);
                for (uint32_t i = a; i < e; ++i)
                    out[i - a] = b[i] == '\n' ? ' ' : b[i];
                value = std::string_view(out, e - a);
            }
            leaf(EventKind::Code, start, closer + length, value);
            pos = closer + length;
        }

        /// The start of the first run of exactly `length` backticks at or
        /// after `from`, or NONE. The first search that fails has looked at
        /// every run to the end of the buffer; it keeps them, grouped by
        /// length, so each later search only moves a cursor forward (openers
        /// come in position order) and no byte is searched twice.
        uint32_t find_backticks(uint32_t from, uint32_t length)
        {
            if (s.backticks_indexed)
                return find_indexed_backticks(from, length);
            // Drops what an earlier successful search gathered. Only a list that runs on to the
            // end of the buffer can be indexed, and that is known when a search fails.
            s.backtick_found.clear();
            uint32_t i = from;
            while (i < n) {
                void const* hit = std::memchr(b.data() + i, '`', n - i);
                uint32_t run_start
                    = hit == nullptr ? n : static_cast<uint32_t>(static_cast<char const*>(hit) - b.data());
                count_steps(s, run_start - i);
                if (run_start >= n)
                    break;
                // A run is taken as a whole, so one of three backticks cannot close an opener of
                // two.
                uint32_t run = count_run(b.data(), run_start, n, '`');
                count_steps(s, run);
                if (run == length)
                    return run_start;
                s.backtick_found.push_back({ run_start, run });
                i = run_start + run;
            }
            index_backticks();
            return NONE;
        }

        // Turns the list of runs into positions grouped by length. Runs at 4, 9 and 15 with
        // lengths 1, 2 and 1 give the group array 0, 0, 2, 3 and the positions 4, 15, 9: length 1
        // owns slots 0 and 1, and length 2 owns slot 2.
        void index_backticks()
        {
            uint32_t longest = 0;
            for (BacktickRun const& run : s.backtick_found)
                longest = std::max(longest, run.length);
            // A counting sort by length keeps each group in position order.
            s.backtick_group.assign(longest + 2, 0);
            for (BacktickRun const& run : s.backtick_found)
                ++s.backtick_group[run.length + 1];
            for (uint32_t k = 1; k < longest + 2; ++k)
                s.backtick_group[k] += s.backtick_group[k - 1];
            s.backtick_cursor.assign(s.backtick_group.begin(), s.backtick_group.end() - 1);
            s.backtick_positions.resize(s.backtick_found.size());
            for (BacktickRun const& run : s.backtick_found)
                s.backtick_positions[s.backtick_cursor[run.length]++] = run.start;
            // Filling the positions moved each cursor to the end of its group, so they are set
            // back to the group starts for the searches.
            s.backtick_cursor.assign(s.backtick_group.begin(), s.backtick_group.end() - 1);
            count_steps(s, 2 * s.backtick_found.size() + longest);
            s.backticks_indexed = true;
        }

        uint32_t find_indexed_backticks(uint32_t from, uint32_t length)
        {
            // Longer than any run that was seen, so there is no group to look in.
            if (length + 1 >= s.backtick_group.size())
                return NONE;
            uint32_t i = s.backtick_cursor[length];
            uint32_t const end = s.backtick_group[length + 1];
            while (i < end && s.backtick_positions[i] < from) {
                count_steps(s, 1);
                ++i;
            }
            // Keeps the place for the next search of this length. Skipped runs lie before the
            // opener and can be forgotten, because later openers lie further on.
            s.backtick_cursor[length] = i;
            return i < end ? s.backtick_positions[i] : NONE;
        }

        // Handles math between single or double dollars and takes the content as it stands,
        // without reading markup in it. If a double dollar finds no partner, just its first
        // character becomes text, and the second is then tried as a single one.
        void handle_dollar()
        {
            uint32_t start = pos;
            bool const display = pos + 1 < n && b[pos + 1] == '$';
            uint32_t const width = display ? 2 : 1;
            // Where a search for the closing run already failed, it fails again.
            uint32_t& no_close_from = display ? s.no_double_dollar_from : s.no_dollar_from;
            // The limit is the lowest offset from which a search has failed. Everything after it
            // would fail too, so a line of many lone dollars is not searched to the end again for
            // each one.
            if (pos + width < no_close_from) {
                size_t close = b.find(display ? "$$" : "$", pos + width);
                count_steps(s, std::min<size_t>(close, n) - pos);
                if (close != std::string_view::npos) {
                    uint32_t c = static_cast<uint32_t>(close);
                    leaf(display ? EventKind::DisplayMath : EventKind::InlineMath, start, c + width,
                        stable(pos + width, c));
                    pos = c + width;
                    return;
                }
                no_close_from = pos + width;
            }
            text(pos, pos + 1);
            ++pos;
        }

        // Returns the length with both angle brackets, or 0 when there is no match. A scheme has 2
        // to 32 characters and starts with a letter: "<ab:c>" gives 6, while "<a:c>" fails because
        // its scheme is too short.
        uint32_t scan_uri_autolink(uint32_t at) const
        {
            uint32_t i = at + 1;
            uint32_t scheme = 0;
            while (i < n
                && (is_alpha(b[i]) || (scheme > 0 && (is_digit(b[i]) || b[i] == '+' || b[i] == '.' || b[i] == '-')))) {
                ++i;
                ++scheme;
            }
            if (scheme < 2 || scheme > 32 || i >= n || b[i] != ':')
                return 0;
            ++i;
            while (i < n) {
                unsigned char c = static_cast<unsigned char>(b[i]);
                if (c == '>')
                    return i + 1 - at;
                // White space and control characters end the attempt, except U+0000, which is let
                // through as the ordinary character it is later written as.
                if (c == '<' || (c <= ' ' && c != 0))
                    return 0;
                ++i;
            }
            return 0;
        }

        // Returns the length with both angle brackets, or 0. After the at sign come labels joined
        // by dots, each of 1 to 63 letters, digits or hyphens with no hyphen at either end.
        uint32_t scan_email_autolink(uint32_t at) const
        {
            uint32_t i = at + 1;
            auto local = [](char c) {
                return is_alpha(c) || is_digit(c)
                    || std::string_view(".!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
            };
            uint32_t start = i;
            while (i < n && local(b[i]))
                ++i;
            if (i == start || i >= n || b[i] != '@')
                return 0;
            ++i;
            for (;;) {
                uint32_t label = i;
                // Stops after 63 characters, so in a longer label the next character is neither a
                // dot nor the closing bracket and the address is refused.
                while (i < n && (is_alpha(b[i]) || is_digit(b[i]) || b[i] == '-') && i - label < 63)
                    ++i;
                // The empty case is tested first, which keeps the two reads after it inside the
                // buffer and the label.
                if (i == label || b[label] == '-' || b[i - 1] == '-')
                    return 0;
                if (i < n && b[i] == '.') {
                    ++i;
                    continue;
                }
                if (i < n && b[i] == '>')
                    return i + 1 - at;
                return 0;
            }
        }

        // Tries a URI autolink, then an e-mail one, then raw HTML, and falls back to a text
        // character. The autolinks come first because their shapes are strict and they need no
        // HTML scan.
        void handle_less_than()
        {
            uint32_t start = pos;
            uint32_t length = scan_uri_autolink(start);
            LinkType type = LinkType::Autolink;
            if (length == 0) {
                length = scan_email_autolink(start);
                type = LinkType::Email;
            }
            if (length > 0) {
                std::string_view address = stable(start + 1, start + length - 1);
                Inline marker;
                marker.kind = EventKind::Start;
                marker.tag = Tag::Link;
                // The start and end markers share this one details record, since the same marker
                // is appended twice with a different kind.
                marker.extra = details();
                s.extras.back().link_type = type;
                s.extras.back().destination = address;
                marker.bs = start;
                marker.be = start + length;
                append(marker);
                text(start + 1, start + length - 1);
                marker.kind = EventKind::End;
                append(marker);
                pos = start + length;
                return;
            }
            uint32_t* memo = nullptr;
            std::string_view rest = b.substr(start);
            // The order counts: a comment and a CDATA section also start with "<!", so the plain
            // declaration is tested last. Each form has its own limit, because each looks for a
            // different end. An ordinary tag has none and is scanned every time.
            if (rest.starts_with("<!--")) {
                memo = &s.no_comment_end_from;
            } else if (rest.starts_with("<?")) {
                memo = &s.no_pi_end_from;
            } else if (rest.starts_with("<![CDATA[")) {
                memo = &s.no_cdata_end_from;
            } else if (rest.starts_with("<!")) {
                memo = &s.no_decl_end_from;
            }
            size_t html = 0;
            if (memo == nullptr || start < *memo) {
                html = scan_html_tag(b, start, HtmlTags::Any);
                // A comment, declaration and the like that fails has searched to the end.
                count_steps(s, html > 0 ? html : memo != nullptr ? n - start : 1);
                // No end was found from here on, so later openers of the same form are not
                // scanned.
                if (html == 0 && memo != nullptr)
                    *memo = start;
            }
            if (html > 0) {
                uint32_t end = start + static_cast<uint32_t>(html);
                leaf(EventKind::InlineHtml, start, end, stable(start, end));
                pos = end;
                return;
            }
            text(start, start + 1);
            ++pos;
        }

        // Must run while pos is still at the start of the bracket, since that offset is stored.
        // The opener below is marked as having a bracket after it, because its text can then no
        // longer serve as a label.
        void push_bracket(uint32_t node, bool image)
        {
            if (!s.brackets.empty())
                s.brackets.back().bracket_after = true;
            s.brackets.push_back({ node, pos, s.last_delimiter, image, false });
        }

        /// Link openers below a link become text: every one on the stack now,
        /// at once, whatever else lies between them.
        void deactivate_link_openers() { s.active_links_from = static_cast<uint32_t>(s.brackets.size()); }

        void pop_bracket()
        {
            s.brackets.pop_back();
            // Lowered along with the stack, so that an opener pushed later at the same depth is
            // active. Without this, one finished link could turn off brackets that come after it.
            s.active_links_from = std::min(s.active_links_from, static_cast<uint32_t>(s.brackets.size()));
        }

        /// "[[target|text]]" or "![[target]]" at pos.
        bool try_wiki(bool image)
        {
            // Works on the raw characters and leaves pos and the nodes alone when it fails, so the
            // caller can treat the bracket as an ordinary one. A line feed or another opening
            // bracket inside ends the attempt.
            uint32_t start = pos;
            uint32_t inner = pos + (image ? 3 : 2);
            if (inner >= s.no_wiki_end_from)
                return false;
            uint32_t j = inner;
            while (j + 1 < n) {
                char c = b[j];
                if (c == '\n' || c == '[')
                    return false;
                if (c == ']') {
                    if (b[j + 1] != ']')
                        return false;
                    break;
                }
                ++j;
            }
            count_steps(s, j - inner + 1);
            if (j + 1 >= n) {
                // The scan reached the end of the buffer without finding the closing pair, so a
                // later start need not try.
                s.no_wiki_end_from = inner;
                return false;
            }
            if (j == inner)
                return false;
            uint32_t bar = inner;
            while (bar < j && b[bar] != '|')
                ++bar;
            // With a bar, the part after it is shown; otherwise the target is. For "[[a|b]]" the
            // bar is at 3, the target is "a" and the shown text is 4 to 5. With nothing after the
            // bar, as in "[[a|]]", the target "a" is shown instead.
            uint32_t shown_start = bar < j ? bar + 1 : inner;
            if (shown_start == j)
                shown_start = inner;
            uint32_t shown_end = shown_start == inner ? bar : j;
            Inline marker;
            marker.kind = EventKind::Start;
            marker.tag = image ? Tag::Image : Tag::Link;
            marker.extra = details();
            s.extras.back().link_type = LinkType::Wiki;
            s.extras.back().destination = stable(inner, bar);
            marker.bs = start;
            marker.be = j + 2;
            append(marker);
            if (shown_end > shown_start)
                text(shown_start, shown_end);
            marker.kind = EventKind::End;
            append(marker);
            if (!image)
                deactivate_link_openers();
            pos = j + 2;
            return true;
        }

        // Decides what a closing bracket ends, trying an inline target in parentheses, then a
        // footnote reference, then the reference forms. If all fail, the bracket becomes text and
        // its opener, already a text node, stays so. On a match the opener's node is rewritten as
        // the start marker and an end marker is appended.
        void handle_close_bracket()
        {
            uint32_t close = pos;
            if (s.brackets.empty()) {
                text(pos, pos + 1);
                ++pos;
                return;
            }
            // A copy, because the entry is popped before the last use of its fields.
            Bracket opener = s.brackets.back();
            // Links do not nest. In "[a [b](u) c](v)" the inner link leaves one opener on the
            // stack and sets the limit to 1, so the outer closing bracket finds 1 <= 1 and becomes
            // text. Images are exempt and may contain links.
            if (!opener.image && s.brackets.size() <= s.active_links_from) {
                pop_bracket();
                text(pos, pos + 1);
                ++pos;
                return;
            }
            uint32_t after = close + 1;
            LinkType type = LinkType::Inline;
            std::string_view destination;
            std::string_view title;
            uint32_t end = 0;
            bool matched = false;

            if (after < n && b[after] == '(') {
                uint32_t i = skip_ws(b, after + 1);
                uint32_t dest_end = 0;
                if (scan_destination(b, i, dest_end, false)) {
                    uint32_t dest_start = i;
                    uint32_t title_start = skip_ws(b, dest_end);
                    uint32_t title_end = title_start;
                    // A title needs white space between it and the destination. When there is
                    // none, title_end goes back to title_start, so a failed scan consumes nothing
                    // and the closing parenthesis is expected right there.
                    if (title_start != dest_end && scan_title(b, title_start, title_end)) {
                    } else {
                        title_end = title_start;
                    }
                    uint32_t all = skip_ws(b, title_end);
                    if (all < n && b[all] == ')') {
                        std::string_view raw = b.substr(dest_start, dest_end - dest_start);
                        if (!raw.empty() && raw.front() == '<')
                            raw = raw.substr(1, raw.size() - 2);
                        // unescape may return its input, which lies in the buffer of this leaf.
                        // The copy gives the event text that does not depend on that buffer.
                        destination = s.arena.copy(unescape(raw, s.arena, s.unescape_buffer));
                        if (title_end > title_start)
                            title = s.arena.copy(unescape(
                                b.substr(title_start + 1, title_end - title_start - 2), s.arena, s.unescape_buffer));
                        end = all + 1;
                        matched = true;
                    }
                }
            }

            // The label needs at least one character: in "[^a]" the closing bracket is at 3, past
            // the limit of 2, while "[^]" fails with 2. Whether the footnote is defined is not
            // checked here.
            if (!matched && s.options.footnotes && !opener.image && b[opener.position + 1] == '^'
                && !opener.bracket_after && close > opener.position + 2) {
                std::string_view label = b.substr(opener.position + 2, close - opener.position - 2);
                if (label.find_first_of(" \t\n") == std::string_view::npos) {
                    // Everything after the "[" is the label: drop its nodes.
                    while (s.last_node != opener.node)
                        unlink(s.last_node);
                    // These runs belong to nodes just removed from the list. Left on the stack,
                    // they could be matched later and markers would be inserted next to nodes that
                    // are no longer linked.
                    while (s.last_delimiter != NONE && s.delimiters[s.last_delimiter].position > opener.position)
                        remove_delimiter(s.last_delimiter);
                    std::string_view label = stable(opener.position + 2, close);
                    uint32_t extra = details();
                    s.extras.back().text = label;
                    // Taken after unlinking, and the opener's own node is reused, so the reference
                    // stands where the bracket stood.
                    Inline& node = s.nodes[opener.node];
                    node.kind = EventKind::FootnoteReference;
                    node.extra = extra;
                    node.bs = opener.position;
                    node.be = close + 1;
                    node.buffer_text = false;
                    node.delimiter = false;
                    pop_bracket();
                    pos = close + 1;
                    return;
                }
            }

            if (!matched) {
                std::string_view label;
                uint32_t label_end = 0;
                bool found = scan_label(b, after, label_end);
                std::string_view raw;
                if (found) {
                    // label_end lies just past the closing bracket. For "[a][b]" after is 3 and
                    // label_end is 6, so one character from offset 4 is taken. A label of nothing
                    // but white space is treated as empty.
                    raw = b.substr(after + 1, label_end - after - 2);
                    size_t first = raw.find_first_not_of(" \t\n\r");
                    raw = first == std::string_view::npos ? std::string_view {} : raw;
                }
                if (found && !raw.empty()) {
                    label = raw;
                    type = LinkType::Reference;
                    end = label_end;
                } else if (!opener.bracket_after) {
                    uint32_t text_start = opener.position + (opener.image ? 2 : 1);
                    label = b.substr(text_start, close - text_start);
                    type = found ? LinkType::Collapsed : LinkType::Shortcut;
                    end = found ? label_end : close + 1;
                    found = true;
                } else {
                    found = false;
                }
                if (found && !label.empty() && label.size() <= MAX_LABEL * 4
                    && (!s.definition_map.empty() || s.broken || s.early_from != NONE)) {
                    std::string_view key = s.lookup_key(label);
                    if (!key.empty()) {
                        // Known definitions win. An unmatched key is noted when early_from is set,
                        // and the callback is asked last; a target from it gets one of the unknown
                        // link types, so a consumer can tell the two apart.
                        if (!s.definition_map.empty()) {
                            auto it = s.definition_map.find(key);
                            if (it != s.definition_map.end()) {
                                destination = it->second.destination;
                                title = it->second.title;
                                matched = true;
                            }
                        }
                        if (!matched && s.early_from != NONE)
                            s.note_unmatched(key);
                        if (!matched && s.broken) {
                            std::string label_copy(label);
                            std::optional<LinkTarget> target = s.broken(label_copy);
                            if (target) {
                                // The target is a local value that ends with this block, so its
                                // strings are copied to the arena.
                                destination = s.arena.copy(target->destination);
                                title = s.arena.copy(target->title);
                                type = type == LinkType::Reference ? LinkType::ReferenceUnknown
                                    : type == LinkType::Collapsed  ? LinkType::CollapsedUnknown
                                                                   : LinkType::ShortcutUnknown;
                                matched = true;
                            }
                        }
                    }
                }
            }

            if (!matched) {
                pop_bracket();
                text(close, close + 1);
                pos = close + 1;
                return;
            }

            // Has to run before the end marker is appended and before a reference to the opener's
            // node is taken: it settles emphasis inside the link and may insert nodes, which can
            // move them all.
            process_emphasis(opener.position);
            uint32_t extra = details();
            s.extras.back().link_type = type;
            s.extras.back().destination = destination;
            s.extras.back().title = title;
            Inline& start = s.nodes[opener.node];
            start.kind = EventKind::Start;
            start.tag = opener.image ? Tag::Image : Tag::Link;
            start.extra = extra;
            start.bs = opener.position;
            start.be = end;
            start.buffer_text = false;
            start.delimiter = false;
            // A copy with the same range and details as the start, so both events describe the
            // whole link. Appending from a copy also avoids using start after the vector has
            // grown.
            Inline marker = start;
            marker.kind = EventKind::End;
            append(marker);
            // The opener goes first, so that the limit set next covers just the link openers
            // around this link.
            pop_bracket();
            if (!opener.image)
                deactivate_link_openers();
            pos = end;
        }

        // Dispatches on the character at pos. Each branch moves pos forward by at least one, which
        // is what ends the loop. Characters whose extension is switched off are treated as plain
        // text.
        void run()
        {
            while (pos < n) {
                char c = b[pos];
                switch (c) {
                case '\n':
                    handle_newline();
                    break;
                case '\\':
                    handle_backslash();
                    break;
                case '&':
                    handle_entity();
                    break;
                case '`':
                    handle_backticks();
                    break;
                case '<':
                    handle_less_than();
                    break;
                case '*':
                case '_':
                    handle_delimiters(c);
                    break;
                case '~':
                    if (s.options.strikethrough) {
                        handle_delimiters(c);
                    } else {
                        plain();
                    }
                    break;
                case '$':
                    if (s.options.math) {
                        handle_dollar();
                    } else {
                        plain();
                    }
                    break;
                case '[':
                    if (s.options.wiki_links && pos + 1 < n && b[pos + 1] == '[' && try_wiki(false))
                        break;
                    // The bracket goes in as text first, so nothing has to be undone if no closing
                    // bracket ever matches it.
                    push_bracket(text(pos, pos + 1), false);
                    ++pos;
                    break;
                case '!':
                    if (pos + 1 < n && b[pos + 1] == '[') {
                        if (s.options.wiki_links && pos + 2 < n && b[pos + 2] == '[' && try_wiki(true))
                            break;
                        push_bracket(text(pos, pos + 2), true);
                        pos += 2;
                    } else {
                        text(pos, pos + 1);
                        ++pos;
                    }
                    break;
                case ']':
                    handle_close_bracket();
                    break;
                default:
                    plain();
                    break;
                }
            }
            process_emphasis(0);
        }

        void plain()
        {
            // The search starts one character further on, so a special character that reached this
            // point is consumed as text rather than found again.
            uint32_t end = find_marked(b.data(), pos + 1, n, special);
            text(pos, end);
            pos = end;
        }

        // -- Output --

        uint32_t map_start(uint32_t x) const
        {
            // Clamped to the piece: an offset before it gives its source start, and one on the
            // joining line feed gives the end of its text. With a piece at buffer offset 4, source
            // offset 9 and length 3, offset 5 maps to 10.
            Piece const& p = piece_of(x);
            return p.src + std::min(x - std::min(x, p.buf), p.len);
        }

        uint32_t map_end(uint32_t x) const
        {
            if (x == 0)
                return s.pieces.front().src;
            // Maps an exclusive end through the last byte it covers. Looking up x itself would
            // give the next line when a range ends right at a line's start. With a piece at 4,
            // source 9 and length 3, the end 7 maps to 12.
            uint32_t y = x - 1;
            Piece const& p = piece_of(y);
            if (y < p.buf)
                return p.src;
            if (y - p.buf < p.len)
                return p.src + (y - p.buf) + 1;
            // The last byte is the joining line feed, so the range takes in the source line up to
            // its recorded end.
            return p.line_end;
        }

        // Makes one event for each piece the range touches, because the text of an event is a
        // direct view of the source. Neighbouring text events are therefore normal in the output,
        // and merge_text exists for callers that want them joined.
        void emit_text(uint32_t a, uint32_t e)
        {
            while (a < e) {
                Piece const& p = piece_of(a);
                if (a >= p.buf + p.len) {
                    // A line feed between pieces never sits inside a text node; skip it.
                    ++a;
                    continue;
                }
                uint32_t stop = std::min(e, p.buf + p.len);
                uint32_t src = p.src + (a - p.buf);
                Event& event = s.events.emplace_back();
                event.kind = EventKind::Text;
                event.range = { src, src + (stop - a) };
                event.text = s.text.substr(src, stop - a);
                a = stop;
            }
        }

        // Runs once the list is final, and appends to events already there. Nodes with a details
        // record start from a copy of it, so a link's end carries the same destination as its
        // start.
        void emit()
        {
            for (uint32_t i = s.first_node; i != NONE; i = s.nodes[i].next) {
                Inline const& node = s.nodes[i];
                if (node.buffer_text) {
                    emit_text(node.bs, node.be);
                    continue;
                }
                // Built in its final place: the event is large, a copy costs.
                Event& event
                    = node.extra != NONE ? s.events.emplace_back(s.extras[node.extra]) : s.events.emplace_back();
                event.kind = node.kind;
                event.tag = node.tag;
                if (event.kind == EventKind::SoftBreak || event.kind == EventKind::HardBreak) {
                    // A break ends with its line feed, so the piece that holds it supplies the end
                    // of the source line. A backslash break and one made by spaces are both
                    // handled this way.
                    uint32_t newline = node.be - 1;
                    Piece const& p = piece_of(newline);
                    event.range = { map_start(node.bs), p.line_end };
                } else {
                    event.range = { map_start(node.bs), map_end(node.be) };
                }
            }
        }
    };

} // namespace

// Parses the leaf whose text is in buffer and pieces, starting at buffer offset skip_to. Events
// and the arena are not cleared, so results of earlier leaves stay in place.
void State::parse_inlines(uint32_t skip_to)
{
    nodes.clear();
    extras.clear();
    delimiters.clear();
    brackets.clear();
    active_links_from = 0;
    last_delimiter = NONE;
    first_node = NONE;
    last_node = NONE;
    // Enough to retire the old backtick index: the next search then gathers its runs afresh.
    backticks_indexed = false;
    // The largest value means that no search has failed yet. These limits are offsets into one
    // buffer, so keeping them for the next leaf would suppress valid constructs there.
    no_dollar_from = UINT32_MAX;
    no_double_dollar_from = UINT32_MAX;
    no_comment_end_from = UINT32_MAX;
    no_pi_end_from = UINT32_MAX;
    no_cdata_end_from = UINT32_MAX;
    no_decl_end_from = UINT32_MAX;
    no_wiki_end_from = UINT32_MAX;
    // Without pieces there is nothing to map offsets to, and piece_of needs at least one. The
    // lists are already cleared by then, so no nodes of the previous leaf remain.
    if (pieces.empty())
        return;
    InlineParser parser(*this, skip_to);
    parser.run();
    parser.emit();
}

} // namespace commonmark
