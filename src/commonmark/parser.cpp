#include "commonmark/parser.hpp"

#include "commonmark/internal.hpp"
#include "wendle_shared/unicode.hpp"

#include <algorithm>
#include <array>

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

    char peek(const State& s, uint32_t i)
    {
        return i < s.line_end ? s.text[i] : '\n';
    }

    bool is_eol_char(char c)
    {
        return c == '\n' || c == '\r';
    }

    char lower(char c)
    {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }

    bool starts_with_ci(std::string_view text, size_t at, std::string_view prefix)
    {
        if (text.size() - at < prefix.size() || at > text.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (lower(text[at + i]) != prefix[i])
                return false;
        return true;
    }

    bool contains_ci(std::string_view text, std::string_view needle)
    {
        if (needle.size() > text.size())
            return false;
        for (size_t i = 0; i + needle.size() <= text.size(); ++i)
            if (starts_with_ci(text, i, needle))
                return true;
        return false;
    }

    void find_first_nonspace(State& s)
    {
        // Called several times per line, mostly without the offset moving.
        if (s.nonspace_offset == s.offset && s.nonspace_column == s.column && s.nonspace_partial == s.partial_tab)
            return;
        s.nonspace_offset = s.offset;
        s.nonspace_column = s.column;
        s.nonspace_partial = s.partial_tab;
        uint32_t chars_to_tab = TAB_STOP - (s.column % TAB_STOP);
        s.first_nonspace = s.offset;
        s.first_nonspace_column = s.column;
        if (s.partial_tab) {
            // The rest of a partly used tab still counts as indentation.
            s.first_nonspace_column = s.column + chars_to_tab;
            s.first_nonspace = s.offset + 1;
            chars_to_tab = TAB_STOP;
        }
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
        s.indent = s.first_nonspace_column - s.column;
        s.blank = is_eol_char(peek(s, s.first_nonspace));
    }

    void advance_offset(State& s, uint32_t count, bool columns)
    {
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
        block.start_line = s.line_number;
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
        Segment segment {};
        segment.tab = s.offset;
        segment.start = s.offset;
        if (s.partial_tab) {
            segment.start = s.offset + 1;
            segment.pad = static_cast<uint8_t>(TAB_STOP - (s.column % TAB_STOP));
        }
        segment.start = std::min(segment.start, s.line_end);
        segment.end = s.line_end;
        segment.line_end = s.line_next;
        s.segments.push_back(segment);
        s.blocks[b].seg_end = static_cast<uint32_t>(s.segments.size());
    }

    void extend(State& s, uint32_t b, uint32_t end)
    {
        while (b != NONE && s.blocks[b].end < end) {
            s.blocks[b].end = end;
            b = s.blocks[b].parent;
        }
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
        const Segment& seg = s.segments[i];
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
        const Segment& first = s.segments[block.seg_begin];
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
        const Segment& rest = s.segments[block.seg_begin];
        uint32_t start = rest.start;
        while (start < rest.end && is_space_or_tab(s.text[start]))
            ++start;
        block.start = start;
        return true;
    }

    uint32_t finalize(State& s, uint32_t b)
    {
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
                    const Segment& seg = s.segments[block.seg_end - 1];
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

    // ---- Block starts -----------------------------------------------------------

    uint32_t scan_atx(const State& s, uint32_t p)
    {
        uint32_t level = 0;
        while (peek(s, p + level) == '#' && level < 7)
            ++level;
        if (level == 0 || level > 6)
            return 0;
        char after = peek(s, p + level);
        if (after != ' ' && after != '\t' && !is_eol_char(after))
            return 0;
        return level;
    }

    uint32_t scan_open_fence(const State& s, uint32_t p, char& fence)
    {
        char c = peek(s, p);
        if (c != '`' && c != '~')
            return 0;
        uint32_t n = 0;
        while (peek(s, p + n) == c)
            ++n;
        if (n < 3)
            return 0;
        if (c == '`') {
            for (uint32_t i = p + n; i < s.line_end; ++i)
                if (s.text[i] == '`')
                    return 0;
        }
        fence = c;
        return n;
    }

    uint32_t scan_close_fence(const State& s, uint32_t p, char fence)
    {
        uint32_t n = 0;
        while (peek(s, p + n) == fence)
            ++n;
        if (n < 3)
            return 0;
        for (uint32_t i = p + n; i < s.line_end; ++i)
            if (!is_space_or_tab(s.text[i]))
                return 0;
        return n;
    }

    uint32_t scan_setext(const State& s, uint32_t p)
    {
        char c = peek(s, p);
        if (c != '=' && c != '-')
            return 0;
        uint32_t i = p;
        while (peek(s, i) == c)
            ++i;
        while (is_space_or_tab(peek(s, i)))
            ++i;
        if (!is_eol_char(peek(s, i)))
            return 0;
        return c == '=' ? 1 : 2;
    }

    /// A failed scan remembers where it failed: a later scan on the same line
    /// that starts before that point meets the same byte, so nested list
    /// markers ("- - - … x") stay linear.
    bool scan_thematic_break(State& s, uint32_t p)
    {
        if (p < s.thematic_break_fail)
            return false;
        char c = peek(s, p);
        if (c != '*' && c != '-' && c != '_')
            return false;
        uint32_t count = 0;
        for (uint32_t i = p; i < s.line_end; ++i) {
            char d = s.text[i];
            if (d == c) {
                ++count;
            } else if (!is_space_or_tab(d)) {
                s.thematic_break_fail = i;
                return false;
            }
        }
        return count >= 3;
    }

    constexpr std::array<std::string_view, 62> BLOCK_TAGS = { "address", "article", "aside", "base", "basefont",
        "blockquote", "body", "caption", "center", "col", "colgroup", "dd", "details", "dialog", "dir", "div", "dl",
        "dt", "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5",
        "h6", "head", "header", "hr", "html", "iframe", "legend", "li", "link", "main", "menu", "menuitem", "nav",
        "noframes", "ol", "optgroup", "option", "p", "param", "search", "section", "summary", "table", "tbody", "td",
        "tfoot", "th", "thead", "title", "tr", "track", "ul" };

    uint32_t scan_html_start(const State& s, uint32_t p, bool in_paragraph)
    {
        std::string_view line = s.text.substr(0, s.line_end);
        if (starts_with_ci(line, p, "<!--"))
            return 2;
        if (starts_with_ci(line, p, "<?"))
            return 3;
        if (starts_with_ci(line, p, "<![cdata["))
            return 5;
        if (peek(s, p + 1) == '!') {
            char c = peek(s, p + 2);
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                return 4;
        }
        for (std::string_view tag : { "script", "pre", "style", "textarea" }) {
            if (starts_with_ci(line, p + 1, tag)) {
                char after = peek(s, p + 1 + static_cast<uint32_t>(tag.size()));
                if (after == ' ' || after == '\t' || after == '>' || is_eol_char(after))
                    return 1;
            }
        }
        uint32_t name = p + 1;
        if (peek(s, name) == '/')
            ++name;
        uint32_t name_end = name;
        while (name_end < s.line_end
            && ((s.text[name_end] >= 'a' && s.text[name_end] <= 'z')
                || (s.text[name_end] >= 'A' && s.text[name_end] <= 'Z')
                || (s.text[name_end] >= '0' && s.text[name_end] <= '9')))
            ++name_end;
        if (name_end > name) {
            std::string lowered;
            for (uint32_t i = name; i < name_end; ++i)
                lowered.push_back(lower(s.text[i]));
            if (std::find(BLOCK_TAGS.begin(), BLOCK_TAGS.end(), lowered) != BLOCK_TAGS.end()) {
                char after = peek(s, name_end);
                if (after == ' ' || after == '\t' || after == '>' || is_eol_char(after)
                    || (after == '/' && peek(s, name_end + 1) == '>'))
                    return 6;
            }
        }
        if (in_paragraph)
            return 0;
        size_t length = scan_html_tag(line, p, HtmlTags::OpenOrClose);
        if (length == 0)
            return 0;
        // Tags of kind 1 never start a kind 7 block.
        for (std::string_view tag : { "script", "pre", "style", "textarea" })
            if (starts_with_ci(line, p + 1, tag))
                return 0;
        for (uint32_t i = p + static_cast<uint32_t>(length); i < s.line_end; ++i)
            if (!is_space_or_tab(s.text[i]))
                return 0;
        return 7;
    }

    bool html_block_ends(const State& s, uint32_t type, uint32_t from)
    {
        std::string_view rest = s.text.substr(from, s.line_end - std::min(from, s.line_end));
        switch (type) {
        case 1:
            return contains_ci(rest, "</script>") || contains_ci(rest, "</pre>") || contains_ci(rest, "</style>")
                || contains_ci(rest, "</textarea>");
        case 2:
            return rest.find("-->") != std::string_view::npos;
        case 3:
            return rest.find("?>") != std::string_view::npos;
        case 4:
            return rest.find('>') != std::string_view::npos;
        case 5:
            return rest.find("]]>") != std::string_view::npos;
        default:
            return false;
        }
    }

    struct ListData {
        bool ordered = false;
        char c = 0;
        uint32_t number = 0;
    };

    uint32_t parse_list_marker(const State& s, uint32_t p, bool interrupts_paragraph, ListData& data)
    {
        char c = peek(s, p);
        uint32_t matched = 0;
        if (c == '*' || c == '+' || c == '-') {
            char after = peek(s, p + 1);
            if (!is_space_or_tab(after) && !is_eol_char(after))
                return 0;
            data.ordered = false;
            data.c = c;
            matched = 1;
        } else if (c >= '0' && c <= '9') {
            uint32_t number = 0;
            uint32_t digits = 0;
            while (digits < 10 && peek(s, p + digits) >= '0' && peek(s, p + digits) <= '9') {
                number = number * 10 + static_cast<uint32_t>(peek(s, p + digits) - '0');
                ++digits;
            }
            if (digits > 9)
                return 0;
            char delim = peek(s, p + digits);
            if (delim != '.' && delim != ')')
                return 0;
            char after = peek(s, p + digits + 1);
            if (!is_space_or_tab(after) && !is_eol_char(after))
                return 0;
            if (interrupts_paragraph && number != 1)
                return 0;
            data.ordered = true;
            data.c = delim;
            data.number = number;
            matched = digits + 1;
        } else {
            return 0;
        }
        if (interrupts_paragraph) {
            uint32_t i = p + matched;
            while (is_space_or_tab(peek(s, i)))
                ++i;
            if (is_eol_char(peek(s, i)))
                return 0;
        }
        return matched;
    }

    /// "[^label]:" at p, for footnote definitions. Returns the length up to and
    /// including the colon.
    uint32_t scan_footnote_definition(const State& s, uint32_t p)
    {
        if (peek(s, p) != '[' || peek(s, p + 1) != '^')
            return 0;
        uint32_t i = p + 2;
        while (i < s.line_end && s.text[i] != ']' && s.text[i] != ' ' && s.text[i] != '\t' && s.text[i] != '[')
            ++i;
        if (i == p + 2 || peek(s, i) != ']' || peek(s, i + 1) != ':')
            return 0;
        return i + 2 - p;
    }

    // ---- Tables ------------------------------------------------------------------

    /// Splits a row's source [start, end) at unescaped pipes, dropping an outer
    /// leading and trailing pipe; cells come back trimmed.
    void split_row(std::string_view text, uint32_t start, uint32_t end, std::vector<Cell>& cells, bool& had_pipe)
    {
        cells.clear();
        had_pipe = false;
        while (start < end && is_space_or_tab(text[start]))
            ++start;
        while (end > start && is_space_or_tab(text[end - 1]))
            --end;
        if (start < end && text[start] == '|') {
            ++start;
            had_pipe = true;
        }
        if (end > start && text[end - 1] == '|' && !(end - 1 > start && text[end - 2] == '\\')) {
            --end;
            had_pipe = true;
        }
        uint32_t cell = start;
        for (uint32_t i = start; i <= end; ++i) {
            if (i == end || (text[i] == '|' && !(i > start && text[i - 1] == '\\'))) {
                if (i < end)
                    had_pipe = true;
                uint32_t a = cell;
                uint32_t b = i;
                while (a < b && is_space_or_tab(text[a]))
                    ++a;
                while (b > a && is_space_or_tab(text[b - 1]))
                    --b;
                cells.push_back({ a, b });
                cell = i + 1;
            }
        }
    }

    bool parse_delimiter_row(const State& s, std::vector<Cell>& cells, std::vector<Alignment>& aligns)
    {
        // Most paragraph lines fail on their first byte.
        bool dash = false;
        for (uint32_t i = s.first_nonspace; i < s.line_end; ++i) {
            char c = s.text[i];
            if (c == '-')
                dash = true;
            else if (c != '|' && c != ':' && c != ' ' && c != '\t')
                return false;
        }
        if (!dash)
            return false;
        bool had_pipe = false;
        split_row(s.text, s.first_nonspace, s.line_end, cells, had_pipe);
        aligns.clear();
        for (const Cell& cell : cells) {
            uint32_t a = cell.start;
            uint32_t b = cell.end;
            if (a == b)
                return false;
            bool left = s.text[a] == ':';
            bool right = b - a > 1 && s.text[b - 1] == ':';
            if (left)
                ++a;
            if (right)
                --b;
            if (a == b)
                return false;
            for (uint32_t i = a; i < b; ++i)
                if (s.text[i] != '-')
                    return false;
            aligns.push_back(left && right ? Alignment::Center
                    : left                 ? Alignment::Left
                    : right                ? Alignment::Right
                                           : Alignment::None);
        }
        if (!had_pipe && cells.size() < 2) {
            // A lone run of dashes with no pipe is a setext underline or a rule.
            return false;
        }
        return true;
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
            s.blocks[table].start_line = s.line_number - 1;
        } else {
            table = para;
            s.blocks[table].type = BlockType::Table;
        }
        Block& t = s.blocks[table];
        uint32_t hs = header.start;
        while (hs < header.end && is_space_or_tab(s.text[hs]))
            ++hs;
        t.start = hs;
        t.columns = static_cast<uint32_t>(s.cells.size());
        t.aligns_begin = static_cast<uint32_t>(s.alignments.size());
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
                if (s.indent >= block.marker_offset + block.padding) {
                    advance_offset(s, block.marker_offset + block.padding, true);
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
                    if (closing >= block.fence_length) {
                        // The closing fence belongs to the block and ends the line.
                        extend(s, container, s.line_next);
                        while (s.tip != container)
                            s.tip = finalize(s, s.tip);
                        s.tip = finalize(s, container);
                        return;
                    }
                    uint32_t skip = block.fence_offset;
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
            // No block starts with a letter: most text lines stop here.
            if (!indented && (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || static_cast<unsigned char>(c) >= 0x80))
                break;
            BlockType type = s.blocks[container].type;
            uint32_t n = 0;
            char fence = 0;
            ListData list;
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
                code.fence_length = n;
                code.fence_offset = s.indent;
                uint32_t a = p + n;
                while (a < s.line_end && is_space_or_tab(s.text[a]))
                    ++a;
                uint32_t b = s.line_end;
                while (b > a && is_space_or_tab(s.text[b - 1]))
                    --b;
                code.info_start = a;
                code.info_end = b;
                code.seg_begin = code.seg_end = static_cast<uint32_t>(s.segments.size());
                consumed = true;
                break;
            } else if (!indented && c == '<' && (n = scan_html_start(s, p, type == BlockType::Paragraph)) != 0) {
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
                s.blocks[container].label_start = p + 2;
                s.blocks[container].label_end = p + n - 2;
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
                const Block& current = s.blocks[container];
                if (current.type != BlockType::List || current.ordered != list.ordered || current.list_char != list.c) {
                    container = add_child(s, container, BlockType::List, p);
                    Block& l = s.blocks[container];
                    l.ordered = list.ordered;
                    l.list_char = list.c;
                    l.number = list.number;
                }
                container = add_child(s, container, BlockType::Item, p);
                Block& item = s.blocks[container];
                item.marker_offset = s.indent;
                item.padding = padding;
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
            const Block& block = s.blocks[container];
            bool last_line_blank = s.blank && block.type != BlockType::BlockQuote && block.type != BlockType::Heading
                && block.type != BlockType::Rule && !(block.type == BlockType::CodeBlock && block.fenced)
                && !(block.type == BlockType::Item && block.first_child == NONE && block.start_line == s.line_number);
            s.blocks[container].last_line_blank = last_line_blank;
            for (uint32_t b = s.blocks[container].parent; b != NONE; b = s.blocks[b].parent)
                s.blocks[b].last_line_blank = false;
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

namespace {

    /// The first line feed or carriage return at or after `pos`, or the end.
    uint32_t line_break_at(std::string_view text, uint32_t pos, bool has_return)
    {
        const char* start = text.data() + pos;
        size_t left = text.size() - pos;
        const void* feed = std::memchr(start, '\n', left);
        size_t limit = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - start) : left;
        if (!has_return)
            return pos + static_cast<uint32_t>(limit);
        const void* ret = std::memchr(start, '\r', limit);
        if (ret != nullptr)
            limit = static_cast<size_t>(static_cast<const char*>(ret) - start);
        return pos + static_cast<uint32_t>(limit);
    }

} // namespace

void State::parse_blocks()
{
    blocks.clear();
    segments.clear();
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
    // Carriage returns are rare; without any, one search per line will do.
    bool has_return = std::memchr(text.data(), '\r', text.size()) != nullptr;
    while (pos < n) {
        uint32_t end = line_break_at(text, pos, has_return);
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

const Options& Parser::options() const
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

Parsed Parser::parse(std::string_view text)
{
    State& s = *m_state;
    s.text = text;
    s.events.clear();
    s.arena.reset();
    std::fill(std::begin(s.special), std::end(s.special), false);
    for (char c : std::string_view("\n\\`&<*_[]!"))
        s.special[static_cast<unsigned char>(c)] = true;
    if (s.options.strikethrough)
        s.special[static_cast<unsigned char>('~')] = true;
    if (s.options.math)
        s.special[static_cast<unsigned char>('$')] = true;
    s.parse_blocks();
    s.emit_blocks();
    return { s.events, s.definitions };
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
