// One note line laid out: rendered with its markup hidden, or as styled
// source. One pass over the line's spans builds the shown text, its runs and
// the maps between source and shown characters.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "rope/rope.hpp"
#include "wendle_core/markdown/markers.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_editor/layout/line_parts.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::layout {

namespace md = wendle_core::markdown;
using gui::Color32;
using md::Style;

namespace {

    // These five values are compared with a LineKind cast to a byte, so they must change together
    // with that enum. The same holds for the bare ranges 5 to 8 and 5 to 7 used in line_hiding.
    constexpr std::uint8_t HIDING_HEADING = 1;
    constexpr std::uint8_t QUOTE = 2;
    constexpr std::uint8_t RULE = 4;
    constexpr std::uint8_t FENCE = 5;
    constexpr std::uint8_t CODE = 6;
    constexpr float BLOCK_GAP = 8.0f;

    // Leads are at scale 1 and are multiplied by the layouter's scale where used, both when the
    // text is pushed right and when the widget is placed. The two uses must agree or the widget
    // drifts from its text.
    constexpr float BULLET_LEAD = 18.0f;
    constexpr float TASK_LEAD = 26.0f;
    constexpr float CALLOUT_LEAD = 26.0f;
    constexpr float QUOTE_INDENT = 20.0f;
    constexpr float FOOTNOTE_GAP = 6.0f;
    constexpr float FAINT_SIZE = 0.78f;
    constexpr float TASK_SIDE = 15.0f;

    /// Lines of these roles keep their markup, small and faint: column and
    /// alignment fences.
    bool is_faint_role(md::RoleTag tag)
    {
        // Tags are matched by their number, so inserting or reordering a RoleTag silently changes
        // which lines turn faint.
        auto const v = static_cast<std::uint8_t>(tag);
        return v == 0 || v == 1 || v == 11 || (v >= 13 && v <= 16);
    }

    // Counts characters by skipping UTF-8 continuation bytes, so a two-byte "é" counts once. Spans
    // and prefixes are in bytes while the column maps are in characters, and this is the bridge
    // between them.
    std::uint32_t chars_in(std::string_view s)
    {
        std::uint32_t n = 0;
        for (char c : s)
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    }

    // An empty string is blank too, which callers rely on for lines with nothing shown.
    bool is_blank(std::string_view s)
    {
        return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    }

    Color32 callout_color(wendle_ui::theme::Theme const& t, std::uint8_t kind)
    {
        // The order is the callout kind's number, so a new kind needs its slot at the same
        // position.
        static constexpr Color32 wendle_ui::theme::Theme::*SLOTS[] = {
            &wendle_ui::theme::Theme::callout_note,
            &wendle_ui::theme::Theme::callout_abstract,
            &wendle_ui::theme::Theme::callout_info,
            &wendle_ui::theme::Theme::callout_todo,
            &wendle_ui::theme::Theme::callout_tip,
            &wendle_ui::theme::Theme::callout_success,
            &wendle_ui::theme::Theme::callout_question,
            &wendle_ui::theme::Theme::callout_warning,
            &wendle_ui::theme::Theme::callout_failure,
            &wendle_ui::theme::Theme::callout_danger,
            &wendle_ui::theme::Theme::callout_bug,
            &wendle_ui::theme::Theme::callout_example,
            &wendle_ui::theme::Theme::callout_quote,
        };
        // A kind past the table takes the last slot: 20 becomes 12, the quote colour.
        return t.*SLOTS[std::min<std::size_t>(kind, std::size(SLOTS) - 1)];
    }

    /// The working state of one line's layout.
    /// The kind and heading level a line's text takes its look from: a
    /// quote's line holding a heading, a list item or code looks as that
    /// block does outside quotes.
    struct Looks {
        std::uint8_t kind;
        std::uint8_t level;
    };

    // Only a quote's line borrows the look of what it holds. Kinds outside the four cases fall
    // through and keep the quote's own look.
    Looks looks_of(md::LineInfo const& info)
    {
        if (info.kind == md::LineKind::Quote) {
            switch (info.inner) {
            case md::LineKind::Heading:
            case md::LineKind::Item:
            case md::LineKind::Fence:
            case md::LineKind::Code:
                return { static_cast<std::uint8_t>(info.inner), info.inner_level };
            default:
                break;
            }
        }
        return { static_cast<std::uint8_t>(info.kind), info.level };
    }

    /// The list prefix of a quote's line: found after its quote marks,
    /// placed in the whole line.
    std::optional<md::ListPrefix> quoted_list_prefix(std::string_view text)
    {
        // Each round takes up to three spaces, a '>' and one space or tab after it; a fourth space
        // ends the search. For "> > - a" the loop stops at byte 4, so the prefix is looked for in
        // "- a", and an end of 2 there becomes 6 in the whole line. With no marks the whole text
        // is searched.
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t marks = at;
            while (marks < text.size() && marks - at < 3 && text[marks] == ' ')
                ++marks;
            if (marks >= text.size() || text[marks] != '>')
                break;
            at = marks + 1;
            if (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
                ++at;
        }
        std::optional<md::ListPrefix> prefix = md::list_prefix(text.substr(at));
        if (prefix)
            prefix->end += at;
        return prefix;
    }

    // Walks the spans once, appending shown pieces to the job and keeping two counters, m_source
    // and m_shown, in characters. With maps on, m_to_shown has m_source entries and m_to_source
    // has m_shown entries after each step, so code that moves a counter must extend its map
    // equally. The text, line info and tokens are only viewed and must outlive the walk. The take_
    // setters come before run, and the results are read after it.
    class Walk {
    public:
        Walk(Layouter const& lay, std::string_view text, md::LineInfo const& info, Looks looks, bool hide_markup,
            std::span<md::ByteRange const> hidden)
            : m_lay(lay)
            , m_text(text)
            , m_info(info)
            , m_kind(looks.kind)
            , m_level(looks.level)
            , m_hide(hide_markup)
            , m_hidden(hidden)
            , m_maps(hide_markup || !hidden.empty())
        {
            // Maps are built only when something may be hidden. Otherwise each character stands at
            // its own index and the maps stay unfilled. The extra entry reserved is the end
            // position added by take_maps.
            if (m_maps) {
                m_to_shown.reserve(text.size() + 1);
                m_to_source.reserve(text.size() + 1);
            }
            m_job.text.reserve(text.size());
            m_job.sections.reserve(info.spans.size() + 1);
        }

        /// The line's list prefix is hidden and a widget drawn in its place.
        void take_list_prefix(md::ListPrefix prefix) { m_prefix = std::move(prefix); }
        /// The line holds only a reference: its text hides whole.
        void take_reference() { m_reference = true; }
        /// A code line's highlight tokens.
        void take_tokens(std::span<wendle_ui::theme::TokenSpan const> tokens) { m_tokens = tokens; }
        /// The line's nominal size and height, for the room of its formulas.
        void take_nominal(float size, float height)
        {
            m_size = size;
            m_nominal = height;
        }
        /// The line is a callout's title line of this kind.
        void take_callout(std::uint8_t kind)
        {
            // The leading set here goes in front of the first piece shown, leaving room for the
            // callout's icon.
            m_callout = kind;
            m_leading = CALLOUT_LEAD * m_lay.scale;
        }

        void run(std::span<md::Span const> spans)
        {
            // pos is the first byte not yet stepped over, so each byte passes through step exactly
            // once, as the maps need. With ten bytes of text and spans [0,4), [2,6) and [6,12),
            // the second is dropped, [4,6) is shown plain and the third is cut to [6,10).
            std::size_t pos = 0;
            for (md::Span span : spans) {
                span.end = std::min(span.end, m_text.size());
                if (span.start < pos || span.start >= span.end)
                    continue;
                // Text the parse left uncovered still shows, as plain text.
                if (span.start > pos)
                    step({ pos, span.start, Style() });
                step(span);
                pos = span.end;
            }
            if (pos < m_text.size())
                step({ pos, m_text.size(), Style() });
        }

        gui::LayoutJob& job() { return m_job; }
        std::uint32_t shown() const { return m_shown; }
        bool maps() const { return m_maps; }
        std::optional<md::ListPrefix> const& prefix() const { return m_prefix; }
        std::optional<std::uint8_t> callout() const { return m_callout; }
        float leading() const { return m_leading; }
        void clear_leading() { m_leading = 0.0f; }

        // Adds the end position to both maps, so a cursor after the last character has a place
        // too, then moves them out; call it once, after run. With the stars of "**a** b" hidden,
        // the source maps to 0 0 0 1 1 1 2 3 and the shown "a b" maps back to 2 5 6 7.
        ColMap take_maps()
        {
            m_to_shown.push_back(m_shown);
            m_to_source.push_back(m_source);
            return { std::move(m_to_shown), std::move(m_to_source) };
        }
        std::vector<std::pair<Color32, std::size_t>> take_code_fills() { return std::move(m_code_fills); }
        std::vector<Room> const& rooms() const { return m_rooms; }
        std::vector<MathError> const& math_errors() const { return m_errors; }

    private:
        std::string_view part(std::size_t start, std::size_t end) const { return m_text.substr(start, end - start); }

        // Searches from the back, so where several marks hold the same byte the one listed last
        // wins. The end is exclusive.
        md::syntax::Mark const* mark_at(std::size_t start) const
        {
            for (auto it = m_info.marks.rbegin(); it != m_info.marks.rend(); ++it)
                if (it->inner_start <= start && start < it->inner_end)
                    return &*it;
            return nullptr;
        }

        void step(md::Span const& span)
        {
            md::syntax::Mark const* mark = span.style.has(Style::LOOK) ? mark_at(span.start) : nullptr;
            if (m_hide)
                step_hidden(span, mark);
            else
                step_shown(span, mark);
        }

        // The order of the tests matters. Replacements and formulas come before the reference
        // test, so they are still drawn on a line whose other text hides whole. A marker is
        // swallowed only if a list prefix was taken; otherwise it falls through and shows as text.
        void step_hidden(md::Span const& span, md::syntax::Mark const* mark)
        {
            if (mark && mark->replacement) {
                replace(span, *mark);
                return;
            }
            Style const style = span.style;
            if (style.has(Style::MATH)) {
                if (!formula(span))
                    show(span, mark);
                return;
            }
            if (m_reference) {
                hide(chars_in(part(span.start, span.end)));
                return;
            }
            if (style.has(Style::MARKUP)) {
                hide(chars_in(part(span.start, span.end)));
                return;
            }
            if (style.has(Style::MARKER) && m_prefix) {
                hide(chars_in(part(span.start, span.end)));
                // Added to the leading rather than set, so room already waiting, such as a
                // callout's, is kept.
                m_leading += (m_prefix->task ? TASK_LEAD : BULLET_LEAD) * m_lay.scale;
                return;
            }
            if (style.has(Style::WIKI)) {
                // Only what follows the first bar is shown: for "Page|here" five characters hide
                // and "here" shows. Without a bar the whole span shows, and with nothing after the
                // bar nothing does.
                std::size_t const bar = part(span.start, span.end).find('|');
                if (bar != std::string_view::npos) {
                    std::size_t const cut = span.start + bar + 1;
                    hide(chars_in(part(span.start, cut)));
                    if (cut < span.end)
                        show({ cut, span.end, span.style }, mark);
                    return;
                }
            }
            show(span, mark);
        }

        void step_shown(md::Span const& span, md::syntax::Mark const* mark)
        {
            // A span hides only when it lies wholly inside one range; one that crosses a range's
            // edge would show whole. That is why run is given spans already cut at the hidden
            // ranges.
            bool const inside = std::any_of(m_hidden.begin(), m_hidden.end(),
                [&](md::ByteRange const& r) { return r.start <= span.start && span.end <= r.end; });
            if (inside)
                hide(chars_in(part(span.start, span.end)));
            else
                show(span, mark);
        }

        /// A mark whose text is replaced: its first content span puts the
        /// replacement in once, every source char lands where it went.
        void replace(md::Span const& span, md::syntax::Mark const& mark)
        {
            // Taken before hide moves m_source, so the replacement's characters all map back to
            // the start of the replaced span. With three source characters at 5 replaced by two at
            // shown position 4, the source maps to 4 4 4 and the shown text to 5 5. The mark's
            // later content spans are only hidden and land just after the replacement.
            std::uint32_t const first = m_source;
            if (span.start == mark.inner_start) {
                md::syntax::Look const look = mark.look ? *mark.look : md::syntax::Look {};
                gui::TextFormat const f = m_lay.format_look(m_kind, m_level, span.style.bits(), look);
                std::string_view const text = *mark.replacement;
                hide(chars_in(part(span.start, span.end)));
                append(text, f);
                std::uint32_t const n = chars_in(text);
                if (m_maps)
                    m_to_source.insert(m_to_source.end(), n, first);
                m_shown += n;
                // The fill names its section by index, taken as the last one in the job, so this
                // must follow append.
                if (look.mono && look.background)
                    if (auto fill = m_lay.theme.resolve(*look.background))
                        m_code_fills.emplace_back(*fill, m_job.sections.size() - 1);
                return;
            }
            hide(chars_in(part(span.start, span.end)));
        }

        /// One span of an inline formula: the first puts in the formula's
        /// placeholder and the rest map onto it. False when the span shows
        /// as source: there is no formula to measure, or it failed.
        bool formula(md::Span const& span)
        {
            if (!m_lay.math)
                return false;
            auto const it = std::find_if(m_info.math.begin(), m_info.math.end(),
                [&](md::MathSpan const& m) { return m.start <= span.start && span.start < m.end; });
            if (it == m_info.math.end())
                return false;
            // A formula may be split over several spans. The remembered index makes start_formula
            // run once per formula, and its initial value of -1 matches no entry.
            auto const index = static_cast<std::size_t>(it - m_info.math.begin());
            if (index != m_math_index) {
                m_math_index = index;
                start_formula(*it);
            }
            std::uint32_t const n = chars_in(part(span.start, span.end));
            // No placeholder means the measure failed. The span is shown here as source and true
            // is returned, so the caller doesn't show it a second time. start_formula has pushed
            // the error entry that back() refers to.
            if (!m_placeholder) {
                show(span, nullptr);
                // The mark runs on to the end of the formula's source.
                m_errors.back().end = m_shown;
                return true;
            }
            if (m_maps)
                m_to_shown.insert(m_to_shown.end(), n, *m_placeholder);
            m_source += n;
            return true;
        }

        void start_formula(md::MathSpan const& math)
        {
            // Cleared first, so a formula that fails can't map its source onto the placeholder of
            // the one before it.
            m_placeholder.reset();
            std::size_t const inner_end = std::min(math.inner_end, m_text.size());
            std::string_view const inner
                = math.inner_start < inner_end ? part(math.inner_start, inner_end) : std::string_view();
            std::string source = wendle_ui::math::source(m_lay.macros ? *m_lay.macros : std::string(), inner);
            wendle_ui::math::Measure const measure = m_lay.math->get(source, math.display);
            // A measure holds either an error text or metrics. The error starts as an empty range
            // at the current shown position, and formula() widens it as the source is shown.
            if (auto const* failed = std::get_if<std::shared_ptr<std::string const>>(&measure)) {
                m_errors.push_back({ m_shown, m_shown, *failed });
                return;
            }
            auto const& extent = std::get<wendle_ui::math::Metrics>(measure);
            parts::Reserve const room
                = parts::reserve(m_lay, m_lay.format(m_kind, m_level, 0), extent, m_size, m_nominal);
            // A single "0" holds the formula's place in the text, with a format that reserves its
            // room. The space wanted after it is left in m_leading for the next piece. The
            // recorded room lets place_formulas find the spot once the text is laid out.
            m_job.append("0", m_leading, room.format);
            m_leading = room.after;
            m_rooms.push_back({ std::move(source), m_shown, extent, m_size * 1.15f, room.line_height, math.display });
            // The placeholder is one shown character, so it gets one entry back to the source,
            // while formula() maps all the source characters onto its index.
            if (m_maps)
                m_to_source.push_back(m_source);
            m_placeholder = m_shown;
            ++m_shown;
        }

        // Hidden characters map to the current shown position, which is that of the next character
        // to be shown. m_shown doesn't move.
        void hide(std::uint32_t chars)
        {
            if (m_maps)
                m_to_shown.insert(m_to_shown.end(), chars, m_shown);
            m_source += chars;
        }

        void show(md::Span const& span, md::syntax::Mark const* mark)
        {
            std::string_view const text = part(span.start, span.end);
            std::uint32_t const bits = span.style.bits();
            gui::TextFormat f;
            // A callout's title takes its colour and strong weight over any look a mark would give
            // it.
            if (m_callout) {
                f = m_lay.format(m_kind, m_level, bits | Style::STRONG);
                f.color = callout_color(m_lay.theme, *m_callout);
            } else if (mark && mark->look) {
                f = m_lay.format_look(m_kind, m_level, bits, *mark->look);
            } else {
                f = m_lay.format(m_kind, m_level, bits);
            }
            // Highlighted code is appended in token-coloured pieces and takes the pending leading
            // itself, so the leading is cleared here as append does for other text.
            if (m_kind == CODE && !m_tokens.empty()) {
                parts::append_code(m_job, m_text, span.start, span.end, f, m_leading, m_tokens, m_lay.theme);
                m_leading = 0.0f;
            } else {
                append(text, f);
            }
            std::uint32_t const n = chars_in(text);
            if (m_maps) {
                // Shown text advances both sides in step. Three characters shown at position 4
                // from source position 7 add 4 5 6 to one map and 7 8 9 to the other.
                std::size_t const at = m_to_shown.size();
                m_to_shown.resize(at + n);
                std::iota(m_to_shown.begin() + static_cast<std::ptrdiff_t>(at), m_to_shown.end(), m_shown);
                std::size_t const back = m_to_source.size();
                m_to_source.resize(back + n);
                std::iota(m_to_source.begin() + static_cast<std::ptrdiff_t>(back), m_to_source.end(), m_source);
            }
            m_shown += n;
            m_source += n;
            // Set after the append, which clears the leading, so the gap lands behind the footnote
            // and before whatever follows.
            if (m_hide && span.style.has(Style::FOOTNOTE) && !span.style.has(Style::LINK))
                m_leading = FOOTNOTE_GAP * m_lay.scale;
        }

        void append(std::string_view text, gui::TextFormat const& f)
        {
            m_job.append(text, m_leading, f);
            m_leading = 0.0f;
        }

        Layouter const& m_lay;
        std::string_view m_text;
        md::LineInfo const& m_info;
        std::uint8_t m_kind;
        std::uint8_t m_level;
        bool m_hide;
        std::span<md::ByteRange const> m_hidden;
        bool m_maps;
        gui::LayoutJob m_job;
        // The shown position of each source character, and below it the source position of each
        // shown one, both counted in characters.
        std::vector<std::uint32_t> m_to_shown;
        std::vector<std::uint32_t> m_to_source;
        std::vector<std::pair<Color32, std::size_t>> m_code_fills;
        std::uint32_t m_shown = 0;
        std::uint32_t m_source = 0;
        // Space owed before the next piece appended. Whatever is still owed when the walk ends is
        // laid out by line_hiding as an empty section.
        float m_leading = 0.0f;
        std::optional<md::ListPrefix> m_prefix;
        std::optional<std::uint8_t> m_callout;
        bool m_reference = false;
        std::span<wendle_ui::theme::TokenSpan const> m_tokens;
        float m_size = 16.0f;
        float m_nominal = 0.0f;
        std::size_t m_math_index = static_cast<std::size_t>(-1);
        // The shown index of the current formula's placeholder; empty when that formula failed to
        // measure.
        std::optional<std::uint32_t> m_placeholder;
        std::vector<Room> m_rooms;
        std::vector<MathError> m_errors;
    };

    /// "Heading N" on a heading of nothing but hashes, the alignment word on
    /// an alignment fence's closing line; empty for every other line.
    std::string side_label(md::LineInfo const& info, std::string_view text)
    {
        if (info.role.tag == md::RoleTag::AlignClose) {
            switch (info.role.payload) {
            case 1:
                return "left";
            case 2:
                return "center";
            case 3:
                return "right";
            default:
                return {};
            }
        }
        if (info.kind == md::LineKind::Heading) {
            // Blanks at both ends are ignored, so "## " counts as nothing but hashes and gives its
            // level. A line of blanks alone has no first character and gets no label.
            std::size_t const a = text.find_first_not_of(" \t");
            std::size_t const b = text.find_last_not_of(" \t");
            if (a != std::string_view::npos
                && text.substr(a, b - a + 1).find_first_not_of('#') == std::string_view::npos)
                return "Heading " + std::to_string(info.level);
        }
        return {};
    }

} // namespace

LineLayout Layouter::hidden() const
{
    // An empty text is still laid out so that the result carries a galley, and the maps hold one
    // entry each so that column 0 has a place.
    gui::LayoutJob job;
    job.append("", 0.0f, gui::TextFormat {});
    LineLayout out;
    out.text = ctx.layout_job(std::move(job));
    out.col_map = ColMap { { 0 }, { 0 } };
    out.role = static_cast<std::uint16_t>(md::RoleTag::Body);
    return out;
}

// Tables, rendered blocks and fence labels return early with layouts of their own. For the rest a
// Walk builds the text, which is laid out before widgets, formulas and blocks are placed, since
// those need its measured positions.
LineLayout Layouter::line_hiding(rope::Rope const& rope, md::RecordsView lines, std::size_t line, bool concealed,
    std::span<md::ByteRange const> hidden_ranges) const
{
    // A line beyond the parsed records is laid out as an empty line with default info instead of
    // reading past the end.
    static md::LineInfo const PAST_THE_PARSE;
    bool const parsed = line < lines.size();
    md::LineInfo const& info = parsed ? lines[line] : PAST_THE_PARSE;
    if (concealed && info.kind == md::LineKind::Table)
        return table_row(rope, lines, line);
    auto const kind = static_cast<std::uint8_t>(info.kind);
    bool const block_text = kind >= 5 && kind <= 8;

    DiagramBlock const* const block = parsed ? parts::block_at(*this, line) : nullptr;
    bool const math_block = block && parts::is_math_block(*block);
    // Only a concealed block's first line and an edited block's last line
    // show the formula: the lines between don't measure it again.
    bool const shows_formula = math_block && (concealed ? line == block->first : line == block->last && live_preview);
    std::optional<wendle_ui::math::Measure> const measure
        = shows_formula ? parts::measure_block(*this, *block) : std::nullopt;
    std::string const text
        = parsed && line < rope.len_lines() ? wendle_core::motion::line_text(rope, line) : std::string();
    // The measure is empty except on the block's first line here, so rendered_block must cope with
    // lines that have none.
    if (concealed && block && (math_block || (kind >= 5 && kind <= 7)))
        return parts::rendered_block(*this, *block, measure, line, chars_in(text));
    if (concealed && kind == FENCE
        && (info.role.tag == md::RoleTag::FenceOpen || info.role.tag == md::RoleTag::FenceClose))
        return parts::fence_label(*this, text, info, line);

    Looks const looks = looks_of(info);
    float const size = nominal_size(looks.kind, looks.level);
    float const line_height = size * line_factor(looks.kind);
    bool const faint = is_faint_role(info.role.tag);
    // Fenced, code, front-matter and table lines keep their source until
    // their own layouts take them over.
    bool const hide_markup = concealed && !block_text && !faint;
    std::span<md::ByteRange const> const hidden = concealed ? std::span<md::ByteRange const>() : hidden_ranges;

    // The first quote level costs no indent. At depth 3 and scale 1 the indent is 40, leaving 560
    // of a width of 600 to wrap in. The wrap never goes below zero, however narrow a column is.
    std::size_t const depth = std::max<std::size_t>(info.quote.depth, 1);
    float const quote_indent = static_cast<float>(depth - 1) * QUOTE_INDENT * scale;
    float const wrap = std::max(width - quote_indent, 0.0f);

    Walk walk(*this, text, info, looks, hide_markup, hidden);
    walk.take_nominal(size, line_height);
    std::optional<parts::Reference> const reference
        = info.kind == md::LineKind::Plain ? parts::reference_of(*this, text) : std::nullopt;
    if (hide_markup && reference)
        walk.take_reference();
    // The walk keeps only a view of these tokens, so they must stay alive until run has finished.
    parts::CodeTokens const tokens = kind == CODE ? parts::code_tokens(*this, line) : parts::CodeTokens {};
    if (tokens.line)
        walk.take_tokens(*tokens.line);
    // Bullets and tasks give up their marker for a drawn widget, while a marker starting with a
    // digit, as in "3. x", stays as text.
    if (hide_markup && looks.kind == static_cast<std::uint8_t>(md::LineKind::Item)) {
        if (auto prefix = info.kind == md::LineKind::Quote ? quoted_list_prefix(text) : md::list_prefix(text)) {
            std::string_view const marker = prefix->marker;
            if (marker.empty() || marker.front() < '0' || marker.front() > '9')
                walk.take_list_prefix(std::move(*prefix));
        }
    }
    // Takes the kind of the innermost quote: depth 2 reads entry 1. The range check keeps the
    // index within the first four entries, and deeper quotes count as having no callout.
    std::uint8_t const callout_kind
        = info.quote.depth >= 1 && info.quote.depth <= 4 ? info.quote.callouts[info.quote.depth - 1] : md::NO_CALLOUT;
    if (hide_markup && info.quote.title && callout_kind != md::NO_CALLOUT)
        walk.take_callout(callout_kind);

    gui::LayoutJob& job = walk.job();
    job.first_row_min_height = line_height;
    job.wrap.max_width = wrap;
    job.halign = gui::galley::Align::Left;
    walk.run(cut_spans(info.spans, hidden));

    gui::TextFormat const base = format(looks.kind, looks.level, 0);
    // Covers a line that shows nothing and one with space still owed, such as an empty list item
    // or a formula at the end. The empty section gives the line its base format and carries that
    // space.
    if (job.sections.empty() || walk.leading() > 0.0f) {
        job.append("", walk.leading(), base);
        walk.clear_leading();
    }
    if (faint) {
        for (gui::galley::LayoutSection& section : job.sections) {
            section.format.color = theme.text_faint;
            section.format.font_id.size *= FAINT_SIZE;
        }
    }
    // These facts are read now because the job is moved into the layout below and its text can't
    // be relied on afterwards.
    bool const shown_blank = is_blank(job.text);
    bool const ends_in_space = !job.text.empty() && is_blank(std::string_view(job.text).substr(job.text.size() - 1));
    std::uint32_t const shown_count = walk.shown();

    LineLayout out;
    out.kind = kind;
    out.level = info.level;
    out.role = role_code(info.role);
    if (walk.maps())
        out.col_map = walk.take_maps();
    out.code_fills = walk.take_code_fills();
    out.colours_waiting = tokens.waiting;
    out.text = ctx.layout_job(std::move(job));
    out.row_height = ctx.fonts().row_height(base.font_id);
    if (!walk.rooms().empty() || !walk.math_errors().empty())
        parts::place_formulas(*this, out, walk.rooms(), walk.math_errors());

    // The toolkit centres the first row's text in its minimum height, so the
    // text's own box (the base row height tall) starts that much lower.
    float y0 = 0.0f;
    if (!out.text->rows.empty()) {
        gui::Rect const first = out.text->rows.front().rect;
        y0 = first.min.y + std::max(0.0f, (first.height() - out.row_height) / 2.0f);
    }
    // In a first row 24 tall with a base row of 20, the text's box starts 2 lower and its middle
    // is at 12. Widgets are centred on that middle, so on a wrapped line they sit beside the first
    // row.
    float const mid = y0 + out.row_height / 2.0f;
    if (auto const& prefix = walk.prefix()) {
        // The prefix ends at a byte offset, which is turned into a source character, then a shown
        // position, then an x. The widget goes one lead to the left of that: text at 18 puts a
        // bullet's left edge at 0 and its centre at 6. The maximum keeps it from going left of the
        // line's start.
        std::size_t const end_chars = chars_in(std::string_view(text).substr(0, std::min(prefix->end, text.size())));
        float const text_x = out.text->pos_from_cursor(out.shown_of(end_chars)).min.x;
        float const lead = (prefix->task ? TASK_LEAD : BULLET_LEAD) * scale;
        float const x = std::max(text_x, lead) - lead;
        if (prefix->task)
            out.widget = widget::Task { gui::Rect::from_center_size({ x + 8.0f, mid }, gui::Vec2::splat(TASK_SIDE)),
                *prefix->task };
        else
            out.widget = widget::Bullet { { x + 6.0f, mid } };
    } else if (walk.callout()) {
        bool const untitled = shown_blank;
        out.widget = widget::Callout { *walk.callout(), { 13.0f * scale - 4.0f, mid }, untitled,
            info.quote.fold != md::Fold::Fixed, { wrap - 12.0f, mid } };
    } else if (!hide_markup && info.quote.title && callout_kind != md::NO_CALLOUT
        && info.quote.fold != md::Fold::Fixed) {
        out.widget = widget::Fold { { wrap - 12.0f, mid } };
    }

    std::string label = side_label(info, text);
    if (!label.empty()) {
        // The label needs a space only when visible text stands before it: a shown "##" is
        // followed by " Heading 2", while hidden hashes leave "Heading 2" alone.
        bool const spaced = shown_count > 0 && !ends_in_space && !faint;
        if (spaced)
            label.insert(label.begin(), ' ');
        gui::TextFormat f = base;
        f.color = theme.text_faint;
        if (faint)
            f.font_id.size *= FAINT_SIZE;
        gui::LayoutJob side;
        side.append(label, 0.0f, f);
        side.first_row_min_height = line_height;
        out.side_text = ctx.layout_job(std::move(side));
    }

    // A concealed reference line shows only its block.
    out.text_height = hide_markup && reference ? 0.0f : out.text->size().y;
    // Blocks hang below text_height, so it must be set first. With the text concealed it is zero
    // and the block starts at the top; in source view the block goes below the text.
    if (reference)
        parts::hang_reference(*this, *reference, out, wrap, quote_indent);
    else if (info.kind == md::LineKind::Plain)
        out.image = parts::video_block(*this, text, out.text_height + BLOCK_GAP, wrap);
    if (!concealed && math_block && line == block->last && live_preview && measure)
        out.image = parts::formula_preview(*this, *block, *measure, out.text_height, wrap);

    // A line of nothing but markup would vanish: show its source instead.
    bool const decorated = kind == HIDING_HEADING || kind == QUOTE || kind == RULE;
    bool const blocks = out.image || out.pdf || out.embed || out.media;
    // The second call isn't concealed, which makes hide_markup false, so it can't come back here.
    // Lines with a label, widget or block, and headings, quotes and rules, may stay without text.
    if (hide_markup && shown_blank && !is_blank(text) && !out.side_text && !out.widget && !decorated && !blocks)
        return line_hiding(rope, lines, line, false, {});

    // The inset replaces the heading gap on the first line; the two don't add up.
    if (line == 0)
        out.top = top_inset;
    else if (kind == HIDING_HEADING)
        out.top = info.level <= 2 ? 14.0f : 8.0f;
    // The first row's minimum height already centres it in the nominal line
    // height; a shift on top would put the text below the middle.
    out.shift_y = 0.0f;

    float const side_width = out.side_text ? out.side_text->size().x : 0.0f;
    float shift = 0.0f;
    if (info.align == md::TextAlign::Center || info.align == md::TextAlign::Right) {
        // Alignment moves the line as one piece, so it goes by the widest of the text with its
        // label and each block. Content of 200 in a wrap of 600 shifts by 400 to the right edge or
        // 200 to the centre, and content wider than the wrap isn't shifted.
        float content = out.text->size().x + side_width;
        if (out.image)
            content = std::max(content, out.image->size.x);
        if (out.embed)
            content = std::max(content, out.embed->width);
        if (out.pdf)
            content = std::max(content, out.pdf->width);
        if (out.media)
            content = std::max(content, out.media->width);
        shift = std::round(std::max(0.0f, wrap - content));
        if (info.align == md::TextAlign::Center)
            shift /= 2.0f;
    }
    out.indent = quote_indent + shift;
    // The label's width was counted in the content, so moving the text by it still fits. With a
    // wrap of 600, a label of 40 and text of 100 aligned right, the shift is 460, the text starts
    // at 500 and ends at 600.
    if (info.role.tag == md::RoleTag::AlignClose)
        out.indent += side_width;
    return out;
}

} // namespace wendle_editor::layout
