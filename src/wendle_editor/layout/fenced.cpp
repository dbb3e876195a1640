// Fenced block lines: a block a renderer draws becomes its picture, a math
// block its formula, code keeps its lines in colour and its fences shrink to
// a faint label.

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/layout/line_parts.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::layout::parts {

namespace md = wendle_core::markdown;
namespace dia = wendle_ui::diagrams;
using wendle_ui::theme::Theme;
using wendle_ui::theme::TokenSpan;

namespace {
    constexpr float BLOCK_GAP = 8.0f;
    /// Renderers get widths on a 16-point grid, so a small change of the
    /// note's width asks for the picture already drawn.
    constexpr float RENDER_GRID = 16.0f;
    constexpr float PENDING_HEIGHT = 120.0f;
    constexpr float CARD_HEIGHT = 44.0f;
    constexpr float CARD_WIDTH = 380.0f;
    constexpr float FORMULA_CARD_WIDTH = 520.0f;
    constexpr float LABEL_SIZE = 11.5f;
    constexpr float LABEL_WEIGHT = 600.0f;
    constexpr float OPEN_BOX = 24.0f;
    constexpr float CLOSE_BOX = 10.0f;

    // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "é" is
    // two bytes and counts as one. The caret maps of fence labels are sized by this count, not by
    // bytes.
    std::uint32_t chars_in(std::string_view s)
    {
        std::uint32_t n = 0;
        for (char c : s)
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    }

    bool on_boundary(std::string_view text, std::size_t at)
    {
        return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
    }

    gui::Color32 token_color(Theme const& t, wendle_ui::theme::Token token)
    {
        // Indexed by the token's numeric value, so the order here must follow the values of Token.
        // The modulo keeps a larger value within the table.
        static constexpr gui::Color32 Theme::*SLOTS[] = {
            &Theme::syntax_keyword,
            &Theme::syntax_string,
            &Theme::syntax_comment,
            &Theme::syntax_function,
            &Theme::syntax_type,
            &Theme::syntax_number,
            &Theme::syntax_property,
            &Theme::syntax_punctuation,
        };
        return t.*SLOTS[static_cast<std::size_t>(token) % std::size(SLOTS)];
    }

    /// The language word of an opening fence: "~~~~ Python extra" gives "python".
    std::string fence_language(std::string_view text)
    {
        std::size_t at = text.find_first_not_of(" \t");
        if (at == std::string_view::npos)
            return {};
        text.remove_prefix(at);
        at = text.find_first_not_of("`~");
        if (at == std::string_view::npos)
            return {};
        text.remove_prefix(at);
        // A fence with nothing but blanks after its marks gives npos here; the min turns that into
        // the text's length, so the language comes out empty.
        text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
        return wendle_shared::unicode::to_lower(text.substr(0, text.find_first_of(" \t")));
    }

    /// What a renderer drew for a block, as the picture below its first line.
    ImageBlock renderer_picture(Layouter const& lay, DiagramBlock const& block)
    {
        float const asked = std::max(std::floor(lay.width / lay.scale / RENDER_GRID) * RENDER_GRID, RENDER_GRID);
        // Starting as Failed means that a missing renderer, language or source ends in the failure
        // card below.
        dia::DiagramState state = dia::diagram_state::Failed {};
        if (lay.diagrams && block.lang && block.source)
            state
                = lay.diagrams->get_in(*block.lang, *block.source, lay.scale, asked, dia::DiagramColors::of(lay.theme));
        ImageBlock out;
        out.offset_y = BLOCK_GAP;
        out.formula = true;
        if (auto const* ready = std::get_if<dia::diagram_state::Ready>(&state)) {
            // Shrinks a picture wider than the note and leaves a narrower one alone: 800 wide in a
            // width of 600 gives 0.75, 400 wide stays at 1. A zero width skips the division.
            float const k = ready->size.x > 0.0f ? std::min(lay.width / ready->size.x, 1.0f) : 1.0f;
            out.texture = ready->texture;
            out.size = ready->size * k;
            if (ready->animating)
                out.next_frame = ready->frame_interval;
            out.enlarge = wendle_ui::lightbox::DiagramShown { asked, block.lang, block.source, lay.scale };
        } else if (std::holds_alternative<dia::diagram_state::Pending>(state)) {
            out.size = { lay.width, PENDING_HEIGHT };
        } else if (auto const& message = std::get<dia::diagram_state::Failed>(state).message) {
            out.label = *message;
            out.size = { lay.width, CARD_HEIGHT };
        } else {
            out.label = "Couldn't draw this diagram";
            out.size = { std::min(lay.width, CARD_WIDTH), CARD_HEIGHT };
        }
        return out;
    }
} // namespace

DiagramBlock const* block_at(Layouter const& lay, std::size_t line)
{
    if (!lay.blocks)
        return nullptr;
    std::vector<DiagramBlock> const& blocks = *lay.blocks;
    auto const after = std::upper_bound(
        blocks.begin(), blocks.end(), line, [](std::size_t l, DiagramBlock const& b) { return l < b.first; });
    if (after == blocks.begin())
        return nullptr;
    DiagramBlock const& block = *std::prev(after);
    return line <= block.last ? &block : nullptr;
}

bool is_math_block(DiagramBlock const& block)
{
    if (!block.lang || block.lang->size() != 4)
        return false;
    return wendle_shared::unicode::to_lower(*block.lang) == "math";
}

std::optional<wendle_ui::math::Measure> measure_block(Layouter const& lay, DiagramBlock const& block)
{
    if (!lay.math || !block.source)
        return std::nullopt;
    return lay.math->get(wendle_ui::math::source(lay.macros ? *lay.macros : std::string(), *block.source), true);
}

// Lays out one line of a block that is shown as its picture. The first line carries the picture
// and the others stay hidden. A math block whose measure holds extents gets its picture from them;
// with a missing or failed measure it goes through renderer_picture, as other languages do.
LineLayout rendered_block(Layouter const& lay, DiagramBlock const& block,
    std::optional<wendle_ui::math::Measure> const& measure, std::size_t line, std::uint32_t chars)
{
    LineLayout out = lay.hidden();
    // The caret anywhere on a hidden line sits at its start.
    out.col_map->to_shown.assign(chars + 1, 0);
    if (line != block.first)
        return out;
    if (line == 0)
        out.top = lay.top_inset;
    auto const* extent = measure && is_math_block(block) ? std::get_if<wendle_ui::math::Metrics>(&*measure) : nullptr;
    out.image = extent ? lay.math_picture(block.source, *extent, BLOCK_GAP) : renderer_picture(lay, block);
    return out;
}

ImageBlock formula_preview(Layouter const& lay, DiagramBlock const& block, wendle_ui::math::Measure const& measure,
    float text_height, float wrap)
{
    float const offset = text_height + BLOCK_GAP;
    if (auto const* extent = std::get_if<wendle_ui::math::Metrics>(&measure))
        return lay.math_picture(block.source, *extent, offset);
    auto const& message = std::get<std::shared_ptr<std::string const>>(measure);
    ImageBlock out;
    out.label = "Can't draw this formula: " + (message ? *message : std::string());
    out.size = { std::min(wrap, FORMULA_CARD_WIDTH), CARD_HEIGHT };
    out.offset_y = offset;
    out.formula = true;
    return out;
}

// Replaces a fence line by its language in small faint type. A closing fence, or one without a
// language, gets an empty label, which is still laid out because the text height is read from the
// result.
LineLayout fence_label(Layouter const& lay, std::string_view text, md::LineInfo const& info, std::size_t line)
{
    bool const opening = info.role.tag == md::RoleTag::FenceOpen;
    std::string const label = opening ? fence_language(text) : std::string();
    wendle_ui::fonts::FontSet const& set = lay.fonts.note ? *lay.fonts.note : lay.fonts;
    gui::TextFormat f;
    f.font_id = { LABEL_SIZE * lay.scale, set.family(false, LABEL_WEIGHT).family };
    f.weight = LABEL_WEIGHT;
    f.color = lay.theme.text_faint;
    float const row_height = lay.ctx.fonts().row_height(f.font_id);
    gui::LayoutJob job;
    job.append(label, 0.0f, f);
    job.halign = gui::galley::Align::Left;

    LineLayout out;
    out.text = lay.ctx.layout_job(std::move(job));
    out.kind = static_cast<std::uint8_t>(md::LineKind::Fence);
    out.level = info.level;
    out.role = role_code(info.role);
    out.top = line == 0 ? lay.top_inset : 0.0f;
    float const box = (opening ? OPEN_BOX : CLOSE_BOX) * lay.scale;
    // Centres the label in its box: a 14-point row in an opening box of 24 moves down by 5. The
    // closing box of 10 is lower than such a row, so the shift stops at 0.
    out.shift_y = std::round(std::max(0.0f, (box - row_height) / 2.0f));
    out.row_height = row_height;
    out.text_height = out.text->size().y;
    // The caret anywhere on a concealed fence sits at the label's start.
    out.col_map = ColMap { std::vector<std::uint32_t>(chars_in(text) + 1, 0),
        std::vector<std::uint32_t>(chars_in(label) + 1, 0) };
    return out;
}

// Looks up the colours of one code line. The block is found as in block_at, but its range is a
// first line plus a count, so the end is excluded. The result is empty without a highlighter or
// code blocks, or for a line outside them all; inside a block, `waiting` is filled in even when no
// colours are there yet.
CodeTokens code_tokens(Layouter const& lay, std::size_t line)
{
    if (!lay.highlighter || !lay.code)
        return {};
    std::vector<highlight::CodeBlock> const& blocks = *lay.code;
    auto const after = std::upper_bound(blocks.begin(), blocks.end(), line,
        [](std::size_t l, highlight::CodeBlock const& b) { return l < b.first_line; });
    if (after == blocks.begin())
        return {};
    highlight::CodeBlock const& block = *std::prev(after);
    if (line >= block.first_line + block.line_count)
        return {};
    CodeTokens out;
    out.result = lay.highlighter->get(block.key, block.lang, block.text);
    // An edited block keeps its older colours until the new ones are done.
    if (!out.result && block.shown)
        out.result = lay.highlighter->ready(*block.shown);
    out.waiting = lay.highlighter->waiting(block.key);
    std::size_t const at = line - block.first_line;
    // The colours may belong to an older text with fewer lines, so the index is checked first. The
    // pointer leads into the result kept beside it and is good only as long as that result lives.
    if (out.result && at < out.result->size())
        out.line = &(*out.result)[at];
    return out;
}

// Appends bytes [start, end) of a line to the job, with coloured tokens between plain pieces. For
// "int x" with a keyword on bytes 0 to 3 it adds "int" in the keyword colour and " x" in the plain
// format. Tokens are expected in rising order, since pos only moves forward; one that starts
// before pos is clipped to it.
void append_code(gui::LayoutJob& job, std::string_view line_text, std::size_t start, std::size_t end,
    gui::TextFormat const& format, float leading, std::span<TokenSpan const> tokens, Theme const& theme)
{
    std::size_t pos = start;
    // Appends the text up to `to` and advances pos. An empty piece is skipped without using up the
    // leading space, which belongs to the first piece that has text.
    auto piece = [&](std::size_t to, gui::TextFormat const& f) {
        if (to <= pos)
            return;
        job.append(line_text.substr(pos, to - pos), leading, f);
        leading = 0.0f;
        pos = to;
    };
    for (TokenSpan const& token : tokens) {
        if (token.end <= pos || token.start >= end)
            continue;
        // Colours kept from an older text may not fit this line. An empty token, or one with an
        // edge inside a character or past the line's end, is passed over and its text stays plain.
        if (token.start >= token.end || !on_boundary(line_text, token.start) || !on_boundary(line_text, token.end))
            continue;
        std::size_t const a = std::max(token.start, pos);
        std::size_t const b = std::min(token.end, end);
        piece(a, format);
        gui::TextFormat f = format;
        f.color = token_color(theme, token.token);
        if (token.token == wendle_ui::theme::Token::Comment)
            f.italic = true;
        piece(b, f);
    }
    piece(end, format);
}

} // namespace wendle_editor::layout::parts
