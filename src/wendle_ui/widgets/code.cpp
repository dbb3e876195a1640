// Code blocks: monospace text on the code background, coloured by a
// highlight result, with an optional gutter of line numbers; blocks wider
// than the region scroll sideways. And the wrapped code well of markdown.

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <unordered_map>

#include "gui/interact.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/theme/token.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    // Turns text and highlight spans into coloured layout jobs, keeps the laid-out blocks in the
    // kit's cache, and paints them on a rounded background. For a code block, the highlighting
    // first gets a serial number, which goes into the cache key with the theme's colours; the
    // gutter is laid out separately and narrows the room left for the code. A block that still
    // does not fit gets a sideways offset, kept in the context's memory between frames. The code
    // well takes a shorter path: it wraps its text and needs no scroll state.
    constexpr float CODE_SIZE = 12.5f;

    // Code, line breaks and gutter numbers all share this font and size, so the separately
    // laid-out numbers line up with the rows of code.
    gui::TextFormat mono(Color32 color, bool slanted = false)
    {
        gui::TextFormat format;
        format.font_id = gui::FontId { CODE_SIZE, gui::FontFamily::monospace() };
        format.color = color;
        format.italic = slanted;
        return format;
    }

    // Each colour returned here must also be part of the cache key in Kit::code, or a theme change
    // would go on showing blocks in the old colours. A value outside the listed tokens gets the
    // plain code colour.
    Color32 token_color(theme::Theme const& t, theme::Token token)
    {
        switch (token) {
        case theme::Token::Keyword:
            return t.syntax_keyword;
        case theme::Token::String:
            return t.syntax_string;
        case theme::Token::Comment:
            return t.syntax_comment;
        case theme::Token::Function:
            return t.syntax_function;
        case theme::Token::Type:
            return t.syntax_type;
        case theme::Token::Number:
            return t.syntax_number;
        case theme::Token::Property:
            return t.syntax_property;
        case theme::Token::Punctuation:
            return t.syntax_punctuation;
        }
        return t.code_text;
    }

    // The range tests come first, so the boundary tests see offsets within the line. Empty slices
    // pass. With a two-byte character at 3..5, a slice ending at 4 is refused.
    bool valid_slice(std::string_view line, std::size_t from, std::size_t to)
    {
        return from <= to && to <= line.size() && wendle_shared::utf8::is_char_boundary(line, from)
            && wendle_shared::utf8::is_char_boundary(line, to);
    }

    // Walks the text line by line, with `index` kept in step with the highlight's list of lines,
    // and appends alternating plain and coloured runs. Span offsets are bytes within their own
    // line, not within the whole text.
    gui::LayoutJob code_job(theme::Theme const& t, std::string_view text, theme::LineSpans const* highlight)
    {
        gui::LayoutJob job;
        job.halign = gui::galley::Align::Left;
        std::size_t index = 0;
        std::size_t at = 0;
        while (true) {
            std::size_t nl = text.find('\n', at);
            std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
            // Carriage returns at a line's end are dropped before the spans are checked, so a span
            // that reaches into them ends the line's colouring.
            while (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // The break goes in front of each line but the first, so a text ending in a line break
            // gets an empty last row and no extra break after it.
            if (index > 0)
                job.append("\n", 0.0f, mono(t.code_text));
            std::size_t p = 0;
            if (highlight && index < highlight->size()) {
                // A span that overlaps the last one, runs past its line or cuts
                // a character means the result is not for this text (or is
                // damaged): the rest of the line stays uncoloured.
                for (theme::TokenSpan const& span : (*highlight)[index]) {
                    if (span.start < p || !valid_slice(line, p, span.start) || !valid_slice(line, span.start, span.end))
                        break;
                    // For "int x" with a keyword at 0..3 this appends an empty run, then "int";
                    // `p` becomes 3 and the tail " x" is appended after the loop.
                    job.append(line.substr(p, span.start - p), 0.0f, mono(t.code_text));
                    job.append(line.substr(span.start, span.end - span.start), 0.0f,
                        mono(token_color(t, span.token), span.token == theme::Token::Comment));
                    p = span.end;
                }
            }
            job.append(line.substr(p), 0.0f, mono(t.code_text));
            if (nl == std::string_view::npos)
                break;
            at = nl + 1;
            ++index;
        }
        return job;
    }

    /// The numbers of the lines a line reader would give, right-aligned to
    /// the widest: the empty piece after a final line break is no line, and
    /// an empty text has none.
    std::string line_numbers(std::string_view text)
    {
        // "a\nb\n" has two breaks and ends in one, giving 2; "a\nb" has one break and an
        // unfinished line, also giving 2.
        std::size_t count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        if (!text.empty() && text.back() != '\n')
            ++count;
        std::size_t digits = std::to_string(count).size();
        std::string out;
        for (std::size_t n = 1; n <= count; ++n) {
            std::string number = std::to_string(n);
            if (n > 1)
                out += '\n';
            // Spaces can do the aligning because the gutter is monospace: of 12 lines, the first
            // is written as " 1".
            out.append(digits - number.size(), ' ');
            out += number;
        }
        return out;
    }

    /// Per context: the highlightings seen, by address, each with a number of
    /// its own.
    struct Serials {
        // The weak pointer lets a highlighting be freed while its entry stays behind to show that
        // the address once belonged to another.
        std::unordered_map<theme::LineSpans const*, std::pair<std::weak_ptr<theme::LineSpans const>, std::uint64_t>>
            seen;
        // Starts at 1 because serial_of gives 0 for no highlighting.
        std::uint64_t next = 1;
    };

    /// A number for `highlight` that no other highlighting seen in `ctx` had.
    /// The laid-out block is cached under it, never under the address alone:
    /// a freed highlighting's address can be handed to the next one, whose
    /// colours would then be taken for the old ones. A dead entry at the
    /// address tells the two apart.
    std::uint64_t serial_of(gui::Context& ctx, theme::SharedLineSpans const& highlight)
    {
        if (!highlight)
            return 0;
        static gui::Id const id = gui::id::make("kit-code-highlights");
        Serials& serials = gui::memory_of(ctx).get_temp_or_insert<Serials>(id);
        auto& [weak, serial] = serials.seen[highlight.get()];
        // A new entry holds an empty weak pointer, which locks to null and so differs from
        // `highlight`; unseen and reused addresses both take a fresh number here.
        if (weak.lock() != highlight) {
            weak = highlight;
            serial = serials.next++;
        }
        std::uint64_t const found = serial;
        // Drops dead entries alone, so the map can stay above the limit while many highlightings
        // are alive. `next` never goes back, so a dropped address that returns gets a new number.
        if (serials.seen.size() > TEXT_CACHE_LIMIT)
            std::erase_if(serials.seen, [](auto const& entry) { return entry.second.first.expired(); });
        return found;
    }

    std::uint32_t bits_of(float value)
    {
        return std::bit_cast<std::uint32_t>(value);
    }

} // namespace

// Lays out first, since the row's height comes from the block, then allocates and paints. A block
// that fits returns early; the rest handles input before painting, so a wheel or drag step shows
// in the same frame.
void Kit::code(gui::ui::Ui& ui, std::string_view text, theme::SharedLineSpans const& highlight, bool numbered) const
{
    theme::Theme const& t = theme;
    std::uint64_t serial = serial_of(ui.ctx(), highlight);
    auto code_key = std::tuple { std::string_view("code"), serial, t.code_text, t.syntax_keyword, t.syntax_string,
        t.syntax_comment, t.syntax_function, t.syntax_type, t.syntax_number, t.syntax_property, t.syntax_punctuation };
    GalleyRef block = laid_out(
        ui, text, code_key, [&](gui::fonts::Fonts& f) { return f.layout(code_job(t, text, highlight.get())); });

    GalleyRef numbers;
    float gutter = 10.0f;
    if (numbered) {
        std::string digits = line_numbers(text);
        numbers = laid_out(
            ui, digits, std::tuple { std::string_view("code-numbers"), t.text_faint }, [&](gui::fonts::Fonts& f) {
                gui::LayoutJob job;
                job.halign = gui::galley::Align::Left;
                job.append(digits, 0.0f, mono(t.text_faint));
                return f.layout(std::move(job));
            });
        // Left inset of 10, the numbers, and 14 between them and the code: numbers 22 wide put the
        // code at 46.
        gutter = numbers->size().x + 14.0f + 10.0f;
    }

    float width = ui.available_width();
    auto [row, row_response] = ui.allocate_exact_size({ width, block->size().y + 16.0f }, gui::Sense::hover());
    gui::Painter painter = ui.painter();
    painter.rect_filled(row, gui::CornerRadius::same(6.0f), t.code_bg);
    if (numbers)
        painter.galley(row.min + Vec2(10.0f, 8.0f), numbers, t.text_faint);

    Pos2 origin = row.min + Vec2(gutter, 8.0f);
    // In a row 400 wide with a gutter of 46, 344 are visible; a block 500 wide then overflows by
    // 156.
    float visible = (row.max.x - 10.0f) - origin.x;
    float overflow = block->size().x - visible;
    // Past this test the overflow is positive, which the clamp and the division by it below rely
    // on. A NaN would also take the plain path.
    if (!(overflow > 0.0f)) {
        painter.galley(origin, block, t.code_text);
        ui.add_space(4.0f);
        return;
    }

    gui::Id id = gui::id::child(gui::id::child(ui.id(), "code-view"), std::uint64_t { bits_of(row.min.y) });
    gui::Response scroll = ui.interact(Rect(origin, { row.max.x - 10.0f, row.max.y }), id, gui::Sense::drag_only());
    gui::Memory& memory = gui::memory_of(ui.ctx());
    float const stored = memory.get_copy<float>(id).value_or(0.0f);
    float offset = stored;
    if (scroll.hovered) {
        Vec2 wheel = ui.ctx().input().smooth_scroll_delta;
        // A sideways wheel step wins; a vertical one counts only with shift held, so plain
        // vertical scrolling does not move the code.
        if (wheel.x != 0.0f)
            offset -= wheel.x;
        else if (ui.ctx().input().modifiers.shift)
            offset -= wheel.y;
    }
    if (scroll.dragged()) {
        // Brings the drag into the layer's own units: at a scale of 2, a drag of 10 moves the code
        // by 5. A scale of zero skips the division.
        float scale = gui::state(ui.ctx()).layer_info(ui.layer_id()).transform.scale;
        offset -= scale > 0.0f ? scroll.drag_delta.x / scale : scroll.drag_delta.x;
    }
    // Also pulls back an offset stored when the overflow was larger, such as before the region was
    // widened.
    offset = std::clamp(offset, 0.0f, overflow);
    if (offset != stored)
        memory.insert_temp<float>(id, offset);

    // Starts at the code's left edge, so text scrolled left disappears before it reaches the
    // gutter. The intersection keeps the block inside the clip already in force.
    Rect view = Rect({ origin.x, row.min.y }, { row.max.x - 10.0f, row.max.y }).intersect(ui.clip_rect());
    painter.with_clip_rect(view).galley({ origin.x - offset, origin.y }, block, t.code_text);
    if (scroll.hovered || scroll.dragged()) {
        // With 344 visible of 500 the thumb is about 236.7 long; at the full offset of 156 it
        // starts 107.3 in and ends exactly at the right edge.
        float thumb = visible * visible / (visible + overflow);
        float left = origin.x + (offset / overflow) * (visible - thumb);
        painter.rect_filled(Rect({ left, row.max.y - 5.0f }, { left + thumb, row.max.y - 3.0f }),
            gui::CornerRadius::same(1.0f), t.text_faint);
    }
    ui.add_space(4.0f);
}

void Kit::code_well(gui::ui::Ui& ui, std::vector<std::string_view> const& lines) const
{
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += lines[i];
    }
    float width = ui.available_width();
    Span span { joined, theme.code_text, 420.0f, Color32::TRANSPARENT, false, false, true };
    // Leaves 10 on either side, but never wraps narrower than 40: a region of 300 wraps at 280,
    // one of 50 at 40.
    GalleyRef block = spans(ui, { span }, CODE_SIZE, std::max(width - 20.0f, 40.0f));
    auto [row, response] = ui.allocate_exact_size({ width, block->size().y + 16.0f }, gui::Sense::hover());
    gui::Painter painter = ui.painter();
    painter.rect_filled(row, gui::CornerRadius::same(6.0f), theme.code_bg);
    painter.galley(row.min + Vec2(10.0f, 8.0f), block, theme.code_text);
    ui.add_space(4.0f);
}

} // namespace wendle_ui::widgets
