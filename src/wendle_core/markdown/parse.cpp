// The whole-note parse: front matter, the parser's events, column and
// alignment blocks, the inline rules and plug-in syntaxes, then the records.
#include "wendle_core/markdown/parse.hpp"

#include "wendle_core/markdown/columns.hpp"
#include "wendle_core/markdown/front_matter.hpp"
#include "wendle_core/markdown/parse_adapter.hpp"
#include "wendle_core/markdown/rules.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <unordered_map>

namespace wendle_core::markdown::parse {

namespace utf8 = wendle_shared::utf8;

namespace {

    // One parser and event buffer per thread, so that parsing a note again
    // reuses their memory.
    struct Workspace {
        commonmark::Parser parser;
        // Holds the adapted copy of one parse's events. The next parse on the thread overwrites
        // it, so a walk must be done with it by then.
        std::vector<commonmark::Event> events;
        // Empty while a pass is at work, since the pass moves the arrays out and keep_scratch puts
        // them back.
        Pass::Buffers buffers;
    };

    // Built on a thread's first call and then shared by every parse on that thread, so it needs no
    // lock.
    Workspace& workspace()
    {
        thread_local Workspace instance;
        return instance;
    }

    /// The longest text whose scratch is kept for the next parse. The
    /// scratch takes about 25 times the text: kept after a note of a few
    /// megabytes it would hold hundreds for as long as the thread lives,
    /// while making it again costs little beside parsing such a note.
    constexpr size_t KEPT_SCRATCH_TEXT = 1 << 20;

    // Parses `source` and walks its events into the pass. Event positions count from the start of
    // `source`; `base` is where that text starts in the note, so the same code serves the whole
    // body and a single column.
    void parse_and_walk(Pass& pass, std::string_view source, size_t base, std::span<ByteRange const> skips,
        commonmark::BrokenLinkCallback callback = nullptr)
    {
        Workspace& w = workspace();
        // Set anew for each parse, because the thread's parser may last have served a registry
        // with another math setting.
        w.parser.set_options(note_options(pass.registry.draw_math));
        w.parser.set_broken_link_callback(std::move(callback));
        // The events are taken a batch at a time, so the parser never holds
        // them all beside the walk's copy: on a long note that halves what
        // the parse must find room for.
        w.events.clear();
        std::span<commonmark::ReferenceDefinition const> const definitions = w.parser.parse_into(
            source, [&](std::span<commonmark::Event const> batch) { append_adapted(batch, source, w.events); });
        // The walk comes after the whole parse because it needs the definitions, and a definition
        // may stand below the links that use it.
        pass.walk(w.events, definitions, base, skips);
        // The column callback refers to local variables of column_blocks. Left in the thread's
        // parser, it would outlive them.
        w.parser.set_broken_link_callback(nullptr);
    }

    // Only the key's side is folded, and only for ASCII letters, so the words compared with must
    // be lower case: "Tags" and "TAG" match.
    bool is_tags_key(std::string_view key)
    {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        auto equals = [&](std::string_view word) {
            // The size test must come first: std::equal reads as many characters from `word` as
            // the key has.
            return key.size() == word.size()
                && std::equal(key.begin(), key.end(), word.begin(), [&](char a, char b) { return lower(a) == b; });
        };
        return equals("tag") || equals("tags");
    }

    // Styles the front matter and gives the position where the markdown body starts.
    size_t front_matter(Pass& pass)
    {
        auto text_of = [&](size_t line) {
            return pass.text.substr(pass.lines[line].start, pass.lines[line].end - pass.lines[line].start);
        };
        // A result of 0 means no front matter, so the body is the whole text. White space after
        // the opening "---" is allowed, but none before it.
        if (pass.lines.size() < 2 || utf8::trim_end(text_of(0)) != "---")
            return 0;
        size_t closing = 0;
        for (size_t line = 1; line < pass.lines.size() && closing == 0; ++line) {
            std::string_view trimmed = utf8::trim_end(text_of(line));
            if (trimmed == "---" || trimmed == "...")
                closing = line;
        }
        // Nothing has been styled yet, so an unclosed block is simply read as markdown.
        if (closing == 0)
            return 0;
        // True from a tags key with no value of its own until the next key. After "tags:" the
        // lines "- a" and "- b" become items; "title: x" ends the list, and "tags: x" never starts
        // one.
        bool in_tags = false;
        for (size_t line = 0; line <= closing; ++line) {
            LineRole role { RoleTag::FrontMatter, 0 };
            std::string_view content = text_of(line);
            if (line > 0 && line < closing) {
                if (auto key = front_matter_key(content))
                    in_tags = is_tags_key(key->first) && utf8::trim(key->second).empty();
                else if (in_tags && utf8::trim_start(content).starts_with("- "))
                    role.tag = RoleTag::FrontMatterItem;
            }
            auto spans = front_matter_spans(content, role);
            pass.kinds[line] = KindLevel { LineKind::FrontMatter, 0 };
            pass.roles[line] = role;
            pass.paint_spans(line, spans);
        }
        // When the closing fence is the last line there is no next line to point at, so the body
        // is the empty text at the end of the note.
        return closing + 1 < pass.lines.size() ? pass.lines[closing + 1].start : pass.text.size();
    }

    bool is_column_role(RoleTag tag)
    {
        switch (tag) {
        case RoleTag::ColumnAuto:
        case RoleTag::ColumnWidth:
        case RoleTag::ColumnsOpen:
        case RoleTag::ColumnClose:
        case RoleTag::ColumnsClose:
            return true;
        default:
            return false;
        }
    }

    bool is_code(LineKind kind)
    {
        return kind == LineKind::Fence || kind == LineKind::Code;
    }

    // The first line that starts at or after `body`, found by binary search since the lines are in
    // text order. It gives the line count when no line starts that late.
    size_t first_line_from(Pass const& pass, size_t body)
    {
        auto at = std::lower_bound(pass.lines.begin(), pass.lines.end(), body,
            [](ByteRange const& line, size_t position) { return line.start < position; });
        return static_cast<size_t>(at - pass.lines.begin());
    }

    // Owns its strings, because the parse result they come from is gone by the time the columns
    // are parsed.
    struct Definition {
        std::string destination;
        std::string title;
    };

    // Relies on the first walk for which lines are code or HTML, then discards that walk's result
    // if there are columns. The text around the blocks is walked first, then each column, and the
    // fence lines get their roles last.
    void column_blocks(Pass& pass, size_t body)
    {
        size_t v = first_line_from(pass, body);
        std::vector<uint8_t> in_html_block(pass.lines.size(), 0);
        for (ByteRange const& block : pass.html_blocks) {
            for (size_t line = block.start; line < block.end && line < pass.lines.size(); ++line)
                in_html_block[line] = 1;
        }
        // The first callback rules out lines in code or HTML blocks, so a ":::" shown in a code
        // sample opens or closes nothing.
        auto blocks = columns::find(
            v, pass.lines.size(),
            [&](size_t line) { return !is_code(pass.kinds[line].kind) && in_html_block[line] == 0; },
            [&](size_t line) {
                return pass.text.substr(pass.lines[line].start, pass.lines[line].end - pass.lines[line].start);
            });
        // Without columns the first walk's result stands untouched.
        if (blocks.empty())
            return;

        // The body is read again from scratch: the blocks as blank space in the
        // note's own text, then each column by itself.
        std::fill(pass.styles.begin() + static_cast<ptrdiff_t>(body), pass.styles.end(), Style());
        // Since styles are only or-ed in, whatever the first walk left would show through the
        // second. Bytes before `body` keep their front matter styling.
        std::fill(pass.painted.begin() + static_cast<ptrdiff_t>(body), pass.painted.end(), 0);
        std::fill(pass.taken.begin() + static_cast<ptrdiff_t>(body), pass.taken.end(), 0);
        for (size_t line = v; line < pass.lines.size(); ++line) {
            pass.kinds[line] = KindLevel {};
            pass.roles[line] = LineRole {};
            pass.quotes[line] = QuoteInfo {};
            pass.marks[line].clear();
            pass.math_spans[line].clear();
        }
        // Each link is reported again by the new walks; kept here, it would reach the records
        // twice.
        pass.links.clear();
        pass.html_blocks.clear();

        // Bytes are replaced one for one and the length never changes, so an offset in the filler
        // plus `body` is still an offset in the note.
        std::string filler(pass.text.substr(body));
        std::vector<ByteRange> skips;
        for (columns::Columns const& block : blocks) {
            std::vector<bool> fence_line(block.end - block.start + 1, false);
            fence_line.front() = true;
            fence_line.back() = true;
            for (columns::Column const& column : block.columns) {
                fence_line[column.start - 1 - block.start] = true;
                fence_line[column.end - block.start] = true;
            }
            for (size_t line = block.start; line <= block.end; ++line) {
                ByteRange range = pass.lines[line];
                // A line of three or more asterisks is a thematic break in CommonMark, so it ends
                // a paragraph or list above the block. Blank lines alone would let a list carry on
                // past it.
                char fill = fence_line[line - block.start] ? '*' : ' ';
                std::fill(filler.begin() + static_cast<ptrdiff_t>(range.start - body),
                    filler.begin() + static_cast<ptrdiff_t>(range.end - body), fill);
            }
            // The range includes the fence lines, so the walk also ignores the breaks made by the
            // asterisks.
            skips.push_back(ByteRange { pass.lines[block.start].start, pass.lines[block.end].end });
        }

        // The definitions outside the columns, by normalised label. try_emplace keeps the first of
        // several with one label, which is the one CommonMark uses.
        std::unordered_map<std::string, Definition> definitions;
        {
            Workspace& w = workspace();
            w.parser.set_options(note_options(pass.registry.draw_math));
            w.parser.set_broken_link_callback(nullptr);
            commonmark::Parsed parsed = w.parser.parse(filler);
            for (commonmark::ReferenceDefinition const& d : parsed.definitions)
                definitions.try_emplace(
                    label_key(d.label), Definition { std::string(d.destination), std::string(d.title) });
            // The events must be adapted against the filler, the text they were parsed from, and
            // not against the note.
            adapt_events(parsed.events, filler, w.events);
            pass.walk(w.events, parsed.definitions, body, skips);
        }

        // Lets a link in a column reach a definition outside it. Both sides go through label_key,
        // so "[Foo  Bar]" finds "foo bar".
        auto lookup = [&](std::string_view label) -> std::optional<commonmark::LinkTarget> {
            auto found = definitions.find(label_key(label));
            if (found == definitions.end())
                return std::nullopt;
            return commonmark::LinkTarget { found->second.destination, found->second.title };
        };
        for (columns::Columns const& block : blocks) {
            for (columns::Column const& column : block.columns) {
                // An empty column has no last line, so column.end - 1 below would fall before its
                // start.
                if (column.start >= column.end)
                    continue;
                size_t from = pass.lines[column.start].start;
                size_t to = pass.lines[column.end - 1].end;
                // Each column is parsed as a text of its own, so a list or code fence left open in
                // one cannot run into the next.
                parse_and_walk(pass, pass.text.substr(from, to - from), from, {}, lookup);
            }
            pass.column_fence(block.start, LineRole { RoleTag::ColumnsOpen, 0 });
            for (columns::Column const& column : block.columns) {
                LineRole open = column.width ? LineRole { RoleTag::ColumnWidth, *column.width }
                                             : LineRole { RoleTag::ColumnAuto, 0 };
                pass.column_fence(column.start - 1, open);
                pass.column_fence(column.end, LineRole { RoleTag::ColumnClose, 0 });
            }
            pass.column_fence(block.end, LineRole { RoleTag::ColumnsClose, 0 });
        }
    }

    // Must run after column_blocks: the column roles set there keep a column's closing ":::" from
    // being taken as the end of an alignment.
    void alignment_blocks(Pass& pass, size_t body)
    {
        struct Open {
            size_t line;
            TextAlign align;
        };
        std::vector<Open> stack;
        for (size_t line = first_line_from(pass, body); line < pass.lines.size(); ++line) {
            if (is_code(pass.kinds[line].kind) || is_column_role(pass.roles[line].tag))
                continue;
            auto f = columns::fence(
                pass.text.substr(pass.lines[line].start, pass.lines[line].end - pass.lines[line].start));
            if (!f)
                continue;
            if (f->kind == columns::DivFence::Kind::Align) {
                stack.push_back(Open { line, f->align });
                // Provisional: the loop at the end takes the role back if no closing fence turns
                // up.
                pass.roles[line] = LineRole { RoleTag::AlignOpen, static_cast<uint8_t>(f->align) };
            } else if (f->kind == columns::DivFence::Kind::Close && !stack.empty()) {
                Open open = stack.back();
                stack.pop_back();
                pass.roles[line] = LineRole { RoleTag::AlignClose, static_cast<uint8_t>(open.align) };
                for (size_t inner = open.line; inner <= line; ++inner) {
                    if (pass.aligns[inner] == TextAlign::None)
                        pass.aligns[inner] = open.align;
                }
            }
        }
        for (Open const& open : stack)
            pass.roles[open.line] = LineRole {};
    }

    // Runs last because it picks lines by their final kind and role; fence lines, code and front
    // matter are passed over.
    void inline_layers(Pass& pass)
    {
        std::vector<syntax::Found> scratch;
        for (size_t line = 0; line < pass.lines.size(); ++line) {
            LineKind kind = pass.kinds[line].kind;
            RoleTag role = pass.roles[line].tag;
            bool scanned_kind = kind == LineKind::Plain || kind == LineKind::Heading || kind == LineKind::Quote
                || kind == LineKind::Item || kind == LineKind::Table;
            ByteRange range = pass.lines[line];
            size_t length = range.end - range.start;
            if (!scanned_kind || (role != RoleTag::Body && role != RoleTag::SetextText) || length == 0)
                continue;
            std::string_view content = pass.text.substr(range.start, length);
            // These are windows into the pass's own arrays, so what the rules write lands in the
            // note's state at once, with positions counted from the line's start.
            std::span<Style> styles = std::span<Style>(pass.styles).subspan(range.start, length);
            std::span<uint8_t> taken = std::span<uint8_t>(pass.taken).subspan(range.start, length);
            rules::scan_all(rules::RuleLine { content, styles, taken });
            if (!pass.registry.entries.empty())
                pass.registry.scan(content, styles, taken, pass.marks[line], scratch);
        }
    }

} // namespace

namespace {

    /// Every step of a note's parse up to cutting its records.
    void run_pass(Pass& pass)
    {
        size_t body = front_matter(pass);
        std::string_view source = pass.text.substr(body);
        parse_and_walk(pass, source, body, {});
        // Only the body is searched, and a note without ":::" is spared both block passes.
        if (source.find(":::") != std::string_view::npos) {
            column_blocks(pass, body);
            alignment_blocks(pass, body);
        }
        inline_layers(pass);
    }

    /// Keeps a spent pass's arrays for the thread's next parse.
    void keep_scratch(Pass& pass)
    {
        // A text of exactly 1,048,576 bytes still keeps its arrays; one byte more and the parser
        // and event buffer go too.
        if (pass.text.size() <= KEPT_SCRATCH_TEXT)
            workspace().buffers = pass.release_buffers();
        else
            release_scratch();
    }

} // namespace

std::vector<LineInfo> parse_with(std::string_view text, syntax::SyntaxRegistry const& registry)
{
    Pass pass(text, registry, std::move(workspace().buffers));
    run_pass(pass);
    auto records = pass.finish();
    // Only after finish, which still reads the arrays this gives away.
    keep_scratch(pass);
    return records;
}

void release_scratch()
{
    // Assigning a new workspace frees the memory, whereas clearing the vectors would keep their
    // capacity.
    workspace() = Workspace { commonmark::Parser(), {}, {} };
}

void visit_spans(
    std::string_view text, syntax::SyntaxRegistry const& registry, std::function<void(SpannedLine const&)> const& visit)
{
    Pass pass(text, registry, std::move(workspace().buffers));
    run_pass(pass);
    // One list for every line's spans.
    std::vector<Span> spans;
    for (size_t line = 0; line < pass.lines.size(); ++line) {
        pass.line_spans(line, spans);
        // The spans point into the shared list, which the next line overwrites, so `visit` must
        // copy what it wants to keep.
        visit(SpannedLine { line, pass.lines[line], pass.kinds[line].kind, spans });
    }
    keep_scratch(pass);
}

// Moves the marks and formulas out of the pass, so it can be called only once per pass.
std::vector<LineInfo> Pass::finish()
{
    // Room for the lines an edit brings and the gap the editor's records
    // make beside them when they grow (a 32nd of the lines): a save's stamp
    // or the first Enter in a long note then moves the records below it
    // rather than all of them to storage allocated anew (33 MB in a 10 MB
    // note).
    std::vector<LineInfo> records;
    records.reserve(lines.size() + lines.size() / 16 + 64);
    records.resize(lines.size());
    for (RecordedLink const& link : links) {
        size_t a = link.range.start;
        size_t b = link.range.end;
        // The line of the link's last byte: a range of 5 to 12 looks up 11. For an empty range the
        // max gives the line of `a` itself and keeps the subtraction from going below zero.
        size_t last = line_of(std::max(a + 1, b) - 1);
        for (size_t line = line_of(a); line <= last; ++line) {
            size_t line_start = lines[line].start;
            size_t from = std::max(a, line_start);
            // The outer max keeps the piece from ending before it starts when the link begins past
            // the line's end.
            size_t to = std::max(std::min(b, lines[line].end), from);
            records[line].links.push_back(LinkSpan { link.target, from - line_start, to - line_start });
        }
    }
    for (size_t line = 0; line < lines.size(); ++line) {
        LineInfo& record = records[line];
        line_spans(line, record.spans);
        record.marks = std::move(marks[line]);
        record.math = std::move(math_spans[line]);
        record.kind = kinds[line].kind;
        record.level = record.kind == LineKind::Heading ? kinds[line].level : 0;
        if (record.kind == LineKind::Quote) {
            record.inner = kinds[line].inner;
            record.inner_level = record.inner == LineKind::Heading ? kinds[line].inner_level : 0;
        }
        record.role = roles[line];
        record.quote = quotes[line];
        record.align = aligns[line];
    }
    return records;
}

// Cuts the line into spans that follow each other without gaps; an empty line gives none.
// Neighbouring bytes share a span when their final styles are equal.
void Pass::line_spans(size_t line, std::vector<Span>& spans) const
{
    spans.clear();
    ByteRange range = lines[line];
    Style const* line_styles = styles.data() + range.start;
    uint8_t const* line_painted = painted.data() + range.start;
    char const* bytes = text.data() + range.start;
    size_t length = range.end - range.start;
    auto is_blank = [&](size_t i) { return bytes[i] == ' ' || bytes[i] == '\t'; };
    // Bytes up to the first one that is no space or tab are leading.
    size_t first_solid = 0;
    // On a line of blanks only this reaches `length`, so all of them count as leading.
    while (first_solid < length && is_blank(first_solid))
        ++first_solid;
    auto emit = [&](size_t from, size_t to, uint32_t style) {
        if (!spans.empty() && spans.back().style.bits() == style)
            spans.back().end = to;
        else
            spans.push_back(Span { from, to, Style(style) });
    };
    // Most lines hold a handful of spans: one allocation instead of a
    // growth step per span.
    if (length != 0)
        spans.reserve(4);
    uint32_t previous = 0;
    size_t i = 0;
    while (i < length) {
        if (line_painted[i] != 0) {
            // A painted run keeps its styles; most of a line is such runs.
            uint32_t style = line_styles[i].bits();
            size_t j = i + 1;
            while (j < length && line_painted[j] != 0 && line_styles[j].bits() == style)
                ++j;
            emit(i, j, style);
            previous = style;
            i = j;
            continue;
        }
        uint32_t style;
        if (is_blank(i)) {
            bool leading = i <= first_solid;
            // An unpainted blank belongs to the markup before it. In "# Title" with "#" and the
            // space unpainted and alike in style, both form one markup span from 0 to 2.
            // Indentation and blanks after content get no style at all.
            style = (previous & Style::MARKUP) != 0 && !leading ? line_styles[i].bits() | Style::MARKUP : 0;
        } else {
            // No content covered this byte, so it is syntax and is marked as such, on top of any
            // style it already has.
            style = line_styles[i].bits() | Style::MARKUP;
        }
        emit(i, i + 1, style);
        previous = style;
        ++i;
    }
}

} // namespace wendle_core::markdown::parse
