// The small markdown renderer: a kept parse drawn line by line into the
// region: headings, paragraphs with inline styles, lists and tasks, quotes,
// rules, code wells and columns side by side or stacked.

#include "wendle_ui/widgets/markdown.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "wendle_core/markdown/parse.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

namespace md = wendle_core::markdown;

namespace parsed_markdown {

    namespace {
        // Turns markdown text into rows of the region, keeping recent parses so that a text drawn
        // every frame is not parsed each time. A lookup by hash and length returns a shared parse,
        // which is split into line views that run parallel to the parser's line records. A walker
        // goes through both by index, gathers code lines into wells, skips markup and comments,
        // and draws the other lines one row each. A column block sends the walker into each
        // column's range again, one level deeper. The kept parses and this counter belong to the
        // thread, so no locking is done.
        thread_local std::uint64_t t_parses = 0;

        // Equal texts give equal keys whatever storage they come from, so callers need not keep
        // the same string alive between frames.
        std::uint64_t key_of(std::string_view text)
        {
            KeyHasher h;
            h.text(text);
            return h.digest();
        }

        /// The byte length of the first `limit` characters.
        std::size_t prefix_bytes(std::string_view text, std::size_t limit)
        {
            // Counts characters but returns bytes, so the cut falls between characters. With a
            // limit of 2, a two-byte letter followed by "ab" gives 3. A text shorter than the
            // limit gives its whole size.
            std::size_t at = 0;
            for (std::size_t n = 0; n < limit && at < text.size(); ++n)
                at += wendle_shared::utf8::decode(text, at).length;
            return at;
        }
    } // namespace

    // Ordered by last use: the oldest entry is at the front and the newest at the back. Both the
    // lookup and the eviction in get() rely on this order.
    Kept& kept()
    {
        thread_local Kept t_kept;
        return t_kept;
    }

    // Grows only when get() finds no kept entry, so an unchanged count across two calls shows that
    // the second one was served from the queue.
    std::uint64_t parse_count()
    {
        return t_parses;
    }

    // The shared pointer keeps a parse alive for its holder even after later calls have pushed it
    // out of the queue.
    std::shared_ptr<const ParsedMarkdown> get(std::string_view text)
    {
        std::uint64_t key = key_of(text);
        Kept& queue = kept();
        // Two texts can share a key; the length tells most of them apart.
        auto found = std::find_if(queue.begin(), queue.end(),
            [&](auto const& entry) { return entry.first == key && entry.second->len == text.size(); });
        if (found != queue.end()) {
            // Taken out before the erase, which invalidates the iterator, then put at the back as
            // the most recently used.
            auto entry = std::move(*found);
            queue.erase(found);
            queue.push_back(std::move(entry));
            return queue.back().second;
        }
        auto parsed = std::make_shared<ParsedMarkdown>();
        // The parse owns its copy of the text, since the caller's view may be gone by the next
        // frame. Anything past MAX_CHARS is dropped here.
        parsed->text = std::string(text.substr(0, prefix_bytes(text, MAX_CHARS)));
        md::syntax::SyntaxRegistry const none;
        parsed->lines = md::parse::parse_with(parsed->text, none);
        parsed->columns = md::columns::columns(parsed->lines);
        // The full length of the caller's text, not of the shortened copy. The lookup compares it
        // with text.size(), so storing the shortened length would make a long text miss on every
        // call.
        parsed->len = text.size();
        ++t_parses;
        queue.emplace_back(key, parsed);
        if (queue.size() > KEPT_LIMIT)
            queue.pop_front();
        return parsed;
    }

} // namespace parsed_markdown

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;
    using md::RoleTag;
    using md::Style;

    /// Columns inside columns inside columns: read-mes come from plugins, so
    /// the nesting is bounded.
    constexpr int MAX_DEPTH = 4;

    // Covers fenced and indented code alike. The walker asks this before testing for blank lines,
    // so empty lines inside code stay in the well.
    bool is_code(md::LineInfo const& info)
    {
        return info.role.tag == RoleTag::FenceBody || info.role.tag == RoleTag::Indented;
    }

    /// Lines whose text is markup of a construct this renderer doesn't draw.
    bool is_hidden(md::LineInfo const& info)
    {
        switch (info.role.tag) {
        case RoleTag::FenceOpen:
        case RoleTag::FenceClose:
        case RoleTag::SetextUnderline:
        case RoleTag::FrontMatter:
        case RoleTag::FrontMatterItem:
        case RoleTag::ColumnAuto:
        case RoleTag::ColumnWidth:
        case RoleTag::ColumnsOpen:
        case RoleTag::ColumnClose:
        case RoleTag::ColumnsClose:
        case RoleTag::AlignOpen:
        case RoleTag::AlignClose:
            return true;
        default:
            break;
        }
        return info.kind == md::LineKind::Table || info.kind == md::LineKind::FrontMatter
            || info.kind == md::LineKind::Underline || info.kind == md::LineKind::Fence;
    }

    /// 0 for a line that is no heading.
    int heading_level(md::LineInfo const& info)
    {
        if (info.kind == md::LineKind::Heading)
            return info.level;
        // A payload of 0 is raised to 1, as 0 would read as no heading at all.
        if (info.role.tag == RoleTag::SetextText)
            return std::max<int>(info.role.payload, 1);
        return 0;
    }

    // Level 0 is body text at 14; levels from 4 up share 15, so even the smallest heading stays
    // larger than the body.
    float size_of(int level)
    {
        switch (level) {
        case 0:
            return 14.0f;
        case 1:
            return 22.0f;
        case 2:
            return 19.0f;
        case 3:
            return 16.5f;
        default:
            return 15.0f;
        }
    }

    enum class Task : std::uint8_t { None, Open, Done };

    bool is_box(std::string_view text)
    {
        return text == "[ ]" || text == "[x]" || text == "[X]";
    }

    // Reads the raw line and not its spans. In "- [x] milk" the bullet is at 0, the box at 2 to 4
    // and a space at 5, which gives Done. A bare "- [ ]" has only 5 bytes and is no task; a
    // numbered item is none either.
    Task task_of(std::string_view line)
    {
        std::string_view t = wendle_shared::utf8::trim_start(line);
        if (t.size() < 6 || (t[0] != '-' && t[0] != '*' && t[0] != '+') || t[1] != ' ' || t[5] != ' ')
            return Task::None;
        std::string_view box = t.substr(2, 3);
        if (!is_box(box))
            return Task::None;
        return box == "[ ]" ? Task::Open : Task::Done;
    }

    bool blank(std::string_view text)
    {
        return wendle_shared::utf8::trim(text).empty();
    }

    /// A line of its own "%%" opens or closes a comment, whose lines are
    /// the writer's notes and never shown.
    bool is_comment_fence(md::LineInfo const& info, std::string_view text)
    {
        return wendle_shared::utf8::trim(text) == "%%" && !info.spans.empty()
            && std::all_of(
                info.spans.begin(), info.spans.end(), [](md::Span const& s) { return s.style.has(Style::MARKUP); });
    }

    // Holds references only, so the kit and the three vectors must outlive it. Infos and lines
    // share one index, and column blocks refer to lines by that same index.
    class Walk {
    public:
        Walk(Kit const& kit, std::vector<md::LineInfo> const& infos, std::vector<std::string_view> const& lines,
            std::vector<md::columns::Columns> const& columns)
            : m_kit(kit)
            , m_infos(infos)
            , m_lines(lines)
            , m_columns(columns)
        {
        }

        // Draws the lines from first up to, but not including, end. Comment state and gathered
        // code are local, so each column starts outside a comment and closes its own code well.
        void run(gui::ui::Ui& ui, std::size_t first, std::size_t end, int depth) const
        {
            std::vector<std::string_view> code;
            std::size_t skip = first;
            bool in_comment = false;
            end = std::min(end, m_infos.size());
            for (std::size_t i = first; i < end; ++i) {
                if (i < skip)
                    continue;
                md::LineInfo const& info = m_infos[i];
                std::string_view text = line(i);
                if (is_code(info)) {
                    code.push_back(text);
                    continue;
                }
                // The first line that is not code ends the well. A closing fence does so before it
                // is hidden, which keeps two neighbouring fences in separate wells and the code
                // above whatever follows it.
                if (!code.empty()) {
                    m_kit.code_well(ui, code);
                    code.clear();
                }
                // Blocks are drawn at depths 0 to 3. At depth 4 a block is not split: its markers
                // are hidden and its lines follow one another at the full width.
                if (auto const* block = block_at(i, first, end); block && depth < MAX_DEPTH) {
                    draw_columns(ui, *block, depth);
                    // The block's end line is part of the block, so drawing resumes one past it;
                    // its inner lines have already been drawn by the nested runs.
                    skip = block->end + 1;
                    continue;
                }
                if (is_comment_fence(info, text)) {
                    in_comment = !in_comment;
                    continue;
                }
                if (in_comment || is_hidden(info))
                    continue;
                if (info.kind == md::LineKind::Rule) {
                    m_kit.divider(ui);
                    continue;
                }
                if (blank(text)) {
                    ui.add_space(6.0f);
                    continue;
                }
                draw_line(ui, info, text);
            }
            // Code that reaches the end of the range has no later line to flush it.
            if (!code.empty())
                m_kit.code_well(ui, code);
        }

    private:
        // An index past the last line gives an empty view. The carriage return left by splitting
        // on line feeds is removed here, so tests for blank lines and the drawn text don't see it.
        std::string_view line(std::size_t i) const
        {
            std::string_view text = i < m_lines.size() ? m_lines[i] : std::string_view {};
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            return text;
        }

        /// The column block starting at line `i`, drawn only when it lies in
        /// the range being drawn: a damaged block whose column holds its own
        /// first line would otherwise draw itself for ever.
        md::columns::Columns const* block_at(std::size_t i, std::size_t first, std::size_t end) const
        {
            for (auto const& block : m_columns) {
                if (block.start != i || i < first || i >= end || block.end < block.start)
                    continue;
                bool sound = std::all_of(block.columns.begin(), block.columns.end(),
                    [&](auto const& c) { return c.start > block.start && c.end <= block.end; });
                if (sound)
                    return &block;
            }
            return nullptr;
        }

        /// The column's lines without blank lines at either end.
        std::pair<std::size_t, std::size_t> trimmed(md::columns::Column const& column) const
        {
            std::size_t from = column.start, to = std::max(column.end, column.start);
            while (from < to && blank(line(from)) && !is_code(m_infos[from]))
                ++from;
            while (to > from && blank(line(to - 1)) && !is_code(m_infos[to - 1]))
                --to;
            return { from, to };
        }

        void draw_columns(gui::ui::Ui& ui, md::columns::Columns const& block, int depth) const
        {
            std::vector<float> shares = block.shares();
            float width = ui.available_width();
            float n = static_cast<float>(shares.size());
            // Gaps of 24 come off before the shares are applied. A width of 624 with two halves
            // leaves 600, so 300 each.
            float usable = width - 24.0f * (n - 1.0f);
            // One column under 140 stacks them all. A width of 300 with two halves leaves 276, so
            // 138 each, and the columns go below one another with dividers between.
            bool stacked = std::any_of(shares.begin(), shares.end(), [&](float s) { return s * usable < 140.0f; });
            if (stacked) {
                for (std::size_t c = 0; c < block.columns.size(); ++c) {
                    if (c > 0)
                        m_kit.divider(ui);
                    auto [from, to] = trimmed(block.columns[c]);
                    run(ui, from, to, depth + 1);
                }
                return;
            }
            Pos2 cursor = ui.cursor();
            float left = cursor.x;
            float bottom = cursor.y;
            std::vector<float> rights;
            // Shares and columns are separate lists; the smaller count keeps both indexes in
            // range.
            std::size_t count = std::min(shares.size(), block.columns.size());
            for (std::size_t c = 0; c < count; ++c) {
                if (c > 0)
                    left = rights.back() + 24.0f;
                float w = shares[c] * usable;
                // The height is only a generous bound, since it isn't known before the column is
                // drawn. The real one is read from min_rect afterwards.
                gui::ui::Ui child = ui.child(Rect({ left, cursor.y }, { left + w, cursor.y + 100000.0f }));
                auto [from, to] = trimmed(block.columns[c]);
                run(child, from, to, depth + 1);
                bottom = std::max(bottom, child.min_rect().max.y);
                rights.push_back(left + w);
            }
            // The separators wait until all columns are drawn, because they reach down to the
            // tallest one.
            gui::Painter painter = ui.painter();
            for (std::size_t c = 0; c + 1 < rights.size(); ++c) {
                float x = std::round(rights[c] + 12.0f) + 0.5f;
                painter.vline(x, cursor.y, bottom, gui::Stroke { 1.0f, m_kit.theme.border });
            }
            // Takes the height of the tallest column in the parent, so the next line starts below
            // the whole block.
            ui.allocate_space({ width, bottom - cursor.y });
        }

        // Builds styled spans from the parser's byte ranges, lays them out beside the space for
        // indent, marker and quote bar, then allocates the row and paints it.
        void draw_line(gui::ui::Ui& ui, md::LineInfo const& info, std::string_view text) const
        {
            theme::Theme const& t = m_kit.theme;
            int level = heading_level(info);
            float size = size_of(level);
            bool quote = info.kind == md::LineKind::Quote;
            Task task = task_of(text);
            bool done = task == Task::Done;

            std::vector<Span> spans;
            float indent = 0.0f;
            std::optional<std::string_view> marker;
            // The white space before a nested item's marker may come as a
            // span of its own: it is the indent, not text.
            std::size_t marker_at = std::string_view::npos;
            for (md::Span const& s : info.spans) {
                if (s.style.has(Style::MARKER)) {
                    marker_at = s.start;
                    break;
                }
            }
            for (md::Span const& s : info.spans) {
                // Ranges that are reversed, past the line's end or inside a character are skipped;
                // substr would throw on a start past the end, and a split character is no valid
                // text.
                if (s.start > s.end || s.end > text.size() || !wendle_shared::utf8::is_char_boundary(text, s.start)
                    || !wendle_shared::utf8::is_char_boundary(text, s.end))
                    continue;
                std::string_view piece = text.substr(s.start, s.end - s.start);
                if (marker_at != std::string_view::npos && s.end <= marker_at && blank(piece))
                    continue;
                if (s.style.has(Style::MARKER)) {
                    std::size_t lead = text.find_first_not_of(" \t");
                    // Each leading space or tab counts 8, so "  - item" is indented by 16.
                    indent = 8.0f * static_cast<float>(lead == std::string_view::npos ? text.size() : lead);
                    std::string_view trimmed = wendle_shared::utf8::trim(piece);
                    // A numbered marker keeps its own text, such as "12."; the others all become a
                    // bullet.
                    if (!trimmed.empty() && trimmed[0] >= '0' && trimmed[0] <= '9')
                        marker = trimmed.substr(0, trimmed.find_first_of(" \t"));
                    else
                        marker = "\u2022";
                    continue;
                }
                if (s.style.has(Style::MARKUP))
                    continue;
                // The box is painted as a shape further down, so its text must not appear as well.
                if (task != Task::None && is_box(wendle_shared::utf8::trim(piece)))
                    continue;
                Span span;
                span.text = piece;
                span.weight = level > 0 || s.style.has(Style::STRONG) ? 650.0f : 420.0f;
                span.color = s.style.has(Style::CODE) ? t.code_text
                    : level > 0                       ? t.heading
                    : quote                           ? t.text_muted
                                                      : t.text;
                // From here later choices override earlier ones: a link or tag colour replaces
                // that of a heading or quote, and a finished task makes everything faint.
                if (s.style.has(Style::LINK | Style::URL | Style::WIKI))
                    span.color = t.link;
                if (s.style.has(Style::TAG))
                    span.color = t.tag;
                if (done)
                    span.color = t.text_faint;
                if (s.style.has(Style::CODE))
                    span.background = t.code_bg;
                if (s.style.has(Style::HIGHLIGHT))
                    span.background = t.highlight_bg;
                span.strike = s.style.has(Style::STRIKE) || done;
                span.italic = s.style.has(Style::EMPHASIS);
                span.code = s.style.has(Style::CODE);
                spans.push_back(span);
            }
            // A line of markup only (an HTML block, a comment) shows nothing,
            // not even an empty row.
            if (spans.empty() && !marker && task == Task::None)
                return;

            // A marker and a task share one space of 20, because the box is drawn in place of the
            // bullet. A quoted task indented by 16 gets 16 + 20 + 14 = 50.
            float pad = indent + (marker || task != Task::None ? 20.0f : 0.0f) + (quote ? 14.0f : 0.0f);
            float width = ui.available_width();
            GalleyRef block = m_kit.spans(ui, spans, size, std::max(width - pad, 40.0f));
            float top_pad = level > 0 ? 8.0f : 1.0f;
            auto [row, response]
                = ui.allocate_exact_size({ width, block->size().y + top_pad + 3.0f }, gui::Sense::hover());
            gui::Painter painter = ui.painter();
            float x = row.min.x + indent;
            float y = row.min.y + top_pad;
            if (quote) {
                painter.rect_filled(
                    Rect({ x, row.min.y }, { x + 3.0f, row.max.y }), gui::CornerRadius::same(1.0f), t.quote_bar);
                x += 14.0f;
            }
            // Tested before the marker, since a task line can have both and only the box should
            // show.
            if (task != Task::None) {
                Color32 color = done ? t.accent : t.text_faint;
                Rect box = Rect::from_center_size({ x + 7.0f, y + 0.62f * size }, { 12.0f, 12.0f });
                painter.rect_stroke(box, gui::CornerRadius::same(3.0f), gui::Stroke { 1.2f, color });
                if (done)
                    paint_icon(t, painter, icons::Icon::Check, box.shrink(1.0f), t.accent);
            } else if (marker) {
                GalleyRef label = styled_label(ui, m_kit.fonts, *marker, size, 420.0f, 40.0f, t.text_muted, false);
                painter.galley({ x, y }, label, t.text_muted);
            }
            painter.galley({ row.min.x + pad, y }, block, t.text);
        }

        Kit const& m_kit;
        std::vector<md::LineInfo> const& m_infos;
        std::vector<std::string_view> const& m_lines;
        std::vector<md::columns::Columns> const& m_columns;
    };

} // namespace

// The line views point into the text owned by the parse, so the shared pointer has to stay in
// scope until drawing is done.
void Kit::markdown(gui::ui::Ui& ui, std::string_view text) const
{
    std::shared_ptr<const ParsedMarkdown> parsed = parsed_markdown::get(text);
    std::vector<std::string_view> lines;
    std::string_view rest = parsed->text;
    while (true) {
        std::size_t nl = rest.find('\n');
        // Without a line feed nl is npos and substr takes all the rest. A text ending in a line
        // feed gives a last empty line, and an empty text gives one empty line.
        lines.push_back(rest.substr(0, nl));
        if (nl == std::string_view::npos)
            break;
        rest.remove_prefix(nl + 1);
    }
    markdown_lines(
        ui, parsed->lines, lines, parsed->columns, 0, std::min(parsed->lines.size(), parsed_markdown::MAX_LINES));
}

// Draws a range of lines the caller has already parsed and split, without touching the kept
// parses. An end past the last record is clamped by the walker.
void Kit::markdown_lines(gui::ui::Ui& ui, std::vector<md::LineInfo> const& infos,
    std::vector<std::string_view> const& lines, std::vector<md::columns::Columns> const& columns, std::size_t first,
    std::size_t end) const
{
    Walk(*this, infos, lines, columns).run(ui, first, end, 0);
}

} // namespace wendle_ui::widgets
