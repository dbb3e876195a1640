// Text formats of note runs: size by block, weight, family, colours,
// decorations and line height from a run's style flags.

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::layout {

namespace md = wendle_core::markdown;
using gui::Color32;
using md::Style;
using wendle_ui::theme::Theme;

namespace {

    constexpr std::uint8_t HEADING = 1;

    // Kinds 5 to 7 are set in monospace throughout, at the smaller 14-point size, so the inline
    // code treatment in format leaves them out.
    bool is_block_text(std::uint8_t kind)
    {
        return kind >= 5 && kind <= 7;
    }

    constexpr float BACKGROUND_EXPANSION = 1.5f;
    constexpr float LOOK_BACKGROUND_OPACITY = 0.32f;
    constexpr float WIKI_UNDERLINE_OPACITY = 0.35f;
    constexpr float LIGHT_NAMED_DARKENING = 0.72f;

    wendle_ui::fonts::FontSet const& text_fonts(wendle_ui::fonts::FontSet const& fonts)
    {
        return fonts.note ? *fonts.note : fonts;
    }

    /// Ascent of a family's first face in points.
    float ascent_of(gui::fonts::Fonts& fonts, gui::TextFormat const& f)
    {
        int const face = fonts.face_for(f.font_id.family, U'x', -1);
        if (face < 0)
            return 0.0f;
        // The style takes its size in pixels and the ascent comes back in pixels, hence the factor
        // on the way in and the division on the way out.
        float const ppp = fonts.pixels_per_point();
        gui::fonts::Fonts::Style const style { f.font_id.size * ppp, f.weight, f.optical_size, f.italic };
        return fonts.metrics(fonts.face(f.font_id.family, face), style).first / ppp;
    }

} // namespace

float Layouter::line_factor(std::uint8_t kind)
{
    if (kind == HEADING)
        return 1.35f;
    if (is_block_text(kind))
        return 1.6f;
    return 1.65f;
}

// A level 2 heading at scale 1 is 24 and, with line_factor's 1.35, gets a line of 32.4. Levels
// from 4 on share 17; kinds other than headings ignore the level.
float Layouter::nominal_size(std::uint8_t kind, std::uint8_t level) const
{
    float size = 16.0f;
    if (is_block_text(kind))
        size = 14.0f;
    else if (kind == HEADING)
        size = level == 1 ? 30.0f : level == 2 ? 24.0f : level == 3 ? 20.0f : 17.0f;
    return size * scale;
}

// Builds a run's format in steps whose order matters. Size and family come first, as onto_baseline
// measures with them. Then comes the colour, where each later test overrides the earlier ones, so
// the faint colour of DONE beats the link colour. The underline follows, since it takes the
// settled colour.
gui::TextFormat Layouter::format(std::uint8_t kind, std::uint8_t level, std::uint32_t flags) const
{
    Style const style(flags);
    float const u = nominal_size(kind, level);
    bool const block_text = is_block_text(kind);
    bool const code = style.has(Style::CODE | Style::MATH) && !block_text;
    // At a nominal 16, inline code becomes 14.08 and a footnote 11.52. Code is tested first, so a
    // run with both flags takes the code size.
    float const s = code ? u * 0.88f : style.has(Style::FOOTNOTE) ? u * 0.72f : u;

    float weight = kind == HEADING ? (level == 1 ? 720.0f : level == 2 ? 690.0f : 650.0f) : 400.0f;
    if (style.has(Style::STRONG))
        weight = std::max(weight, 680.0f);

    gui::TextFormat f;
    f.font_id.size = s;
    if (block_text || code) {
        f.font_id.family = gui::FontFamily::monospace();
    } else {
        wendle_ui::fonts::FontSet const& set = text_fonts(fonts);
        auto const pick = set.family(style.has(Style::EMPHASIS), weight);
        f.font_id.family = pick.family;
        f.italic = pick.synthetic_italic;
        // Without a weight axis the set already chose the bold face; the
        // toolkit only thickens a face lighter than the weight it is given,
        // which then stands in for a missing bold face.
        f.weight = weight;
        if (set.has_size_axis)
            f.optical_size = s;
    }

    Theme const& t = theme;
    Color32 color = kind == HEADING || style.has(Style::STRONG) ? t.heading : kind == 7 ? t.text_muted : t.text;
    if (style.has(Style::LINK | Style::URL | Style::WIKI))
        color = t.link;
    if (style.has(Style::TAG)) {
        color = t.tag;
        f.background = style.has(Style::HIGHLIGHT) ? t.highlight_bg : t.tag_bg;
    } else if (style.has(Style::HIGHLIGHT)) {
        f.background = t.highlight_bg;
    }
    if (code) {
        color = t.code_text;
        f.background = t.code_bg;
    }
    if (style.has(Style::INFO))
        color = t.text_muted;
    if (style.has(Style::STRIKE)) {
        color = t.text_muted;
        f.strikethrough = { 1.0f, t.text_muted };
    }
    if (style.has(Style::DONE)) {
        color = t.text_faint;
        f.strikethrough = { 1.0f, t.text_faint };
    }
    if (style.has(Style::MARKER | Style::FOOTNOTE))
        color = t.accent;
    if (style.has(Style::KEY | Style::MARKUP))
        color = t.text_faint;
    f.color = color;

    if (style.has(Style::WIKI))
        f.underline = { 1.0f, t.link.gamma_multiply(WIKI_UNDERLINE_OPACITY) };
    if (style.has(Style::UNDERLINE) && !style.has(Style::MARKUP))
        f.underline = { 1.0f, color };

    // A run with a visible background gets no forced line height here, and format_look keeps the
    // same rule when it adds one. Inline code differs: onto_baseline sets its height below,
    // whatever was chosen at this point, and its background is then cleared.
    if (f.background.is_transparent())
        f.line_height = u * line_factor(kind);
    f.background_expansion = BACKGROUND_EXPANSION;

    if (code) {
        onto_baseline(f, u, u * line_factor(kind));
        // Inline code boxes are painted as rounded boxes by the line painter.
        f.background = Color32::TRANSPARENT;
    }
    return f;
}

// Merges the look's switches into the flags before calling format, so a bold look goes through the
// same choice of weight and font as strong text. The look's own colours are laid over the result
// afterwards.
gui::TextFormat Layouter::format_look(
    std::uint8_t kind, std::uint8_t level, std::uint32_t flags, md::syntax::Look const& look) const
{
    if (look.bold)
        flags |= Style::STRONG;
    if (look.italic)
        flags |= Style::EMPHASIS;
    if (look.underline)
        flags |= Style::UNDERLINE;
    if (look.strike)
        flags |= Style::STRIKE;
    if (look.mono)
        flags |= Style::CODE;
    gui::TextFormat f = format(kind, level, flags);

    if (look.color) {
        std::string_view const text = *look.color;
        std::optional<Color32> color;
        // A value with '#' is parsed as it stands. Others are tried as a theme key, then as a
        // named colour, then as a bare colour value, so a theme's key wins over a colour of the
        // same name. If nothing matches, the colour from format stays.
        if (text.starts_with('#')) {
            color = wendle_ui::theme::parse_color(text);
        } else {
            color = theme.color_at(text);
            if (!color) {
                if (auto named = wendle_ui::theme::named_color(text)) {
                    color = *named;
                    if (!theme.is_dark) {
                        auto dim = [](std::uint8_t c) {
                            return static_cast<std::uint8_t>(std::floor(static_cast<float>(c) * LIGHT_NAMED_DARKENING));
                        };
                        color = Color32::from_rgba_premultiplied(dim(named->r), dim(named->g), dim(named->b), 255);
                    }
                }
            }
            if (!color)
                color = wendle_ui::theme::parse_color(text);
        }
        if (color)
            f.color = *color;
    }

    // Monospace runs take no background from a look. That includes runs made monospace by
    // look.mono, which sets CODE above.
    if (look.background && f.font_id.family.kind != gui::galley::FamilyKind::Monospace) {
        std::string_view const text = *look.background;
        std::optional<Color32> background;
        if (text.starts_with('#'))
            background = wendle_ui::theme::parse_color(text);
        else if (auto key = theme.color_at(text))
            background = *key;
        else if (auto named = wendle_ui::theme::named_color(text))
            background = named->gamma_multiply(LOOK_BACKGROUND_OPACITY);
        else if (auto hex = wendle_ui::theme::parse_color(text))
            background = hex->gamma_multiply(LOOK_BACKGROUND_OPACITY);
        if (background) {
            f.background = *background;
            f.line_height.reset();
        }
    }
    return f;
}

void Layouter::onto_baseline(gui::TextFormat& format, float u, float h) const
{
    gui::fonts::Fonts& metrics = ctx.fonts();
    gui::TextFormat body;
    body.font_id = { u, text_fonts(fonts).regular };
    float const a1 = ascent_of(metrics, body);
    // With a line of 26.4 and ascents of 15 and 13, the height becomes 22.4. Centring moves the
    // baseline by half of any change in height, so the difference in ascent counts twice. The
    // floor of 1 keeps the height positive.
    float const a2 = ascent_of(metrics, format);
    // The toolkit puts a row's runs on one shared baseline, centred in the
    // row's height; this height is what makes that centring land the small
    // font on the body text's baseline.
    format.line_height = std::max(h - 2.0f * (a1 - a2), 1.0f);
}

} // namespace wendle_editor::layout
