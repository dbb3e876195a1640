#include "wendle_ui/hello.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "gui/ui.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::hello {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;

    // The mark as the icon files draw it, in their 1024-unit square: a violet
    // square from 100 to 924 with corners of 185, and the letter as one
    // stroke of 88 with round joins and ends.
    constexpr Color32 PAPER = Color32::from_rgb(0xa7, 0x8b, 0xfa);
    constexpr Color32 INK = Color32::from_rgb(0x19, 0x19, 0x1d);
    constexpr float SQUARE_FROM = 100.0f;
    constexpr float SQUARE_SIDE = 824.0f;
    constexpr float CORNER = 185.0f;
    constexpr float STROKE = 88.0f;
    constexpr std::array<Pos2, 5> LETTER { { { 306, 396 }, { 409, 611 }, { 512, 428 }, { 615, 611 }, { 718, 396 } } };

    // The mark's side and the greeting's size, as parts of the height.
    constexpr float MARK = 0.56f;
    constexpr float GAP = 0.07f;
    constexpr float TEXT = 0.2f;

    bool is_space(std::uint32_t c)
    {
        return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0xa0 || c == 0x1680
            || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
    }

    // Per channel, (1 − f) × from + f × to.
    Color32 mixed(Color32 from, Color32 to, float f)
    {
        auto mix = [f](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(std::lround(std::clamp((1.0f - f) * a + f * b, 0.0f, 255.0f)));
        };
        return Color32::from_rgba_premultiplied(
            mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a));
    }

    // The mark fades in from `behind` by its colours, not by its opacity:
    // the letter's segments and discs overlap, and translucent overlaps
    // would show as dark knots at the joins.
    void mark(gui::Painter& p, Rect const& square, Color32 behind, float fade)
    {
        float const k = square.width() / SQUARE_SIDE;
        auto at = [&](Pos2 q) {
            return Pos2 { square.min.x + (q.x - SQUARE_FROM) * k, square.min.y + (q.y - SQUARE_FROM) * k };
        };
        Color32 const paper = mixed(behind, PAPER, fade);
        Color32 const ink = mixed(behind, INK, fade);
        p.rect_filled(square, gui::CornerRadius::same(CORNER * k), paper);
        float const width = STROKE * k;
        // Butt-ended segments with a disc on every point make the round
        // joins and ends the drawn letter has.
        for (std::size_t i = 0; i + 1 < LETTER.size(); ++i)
            p.line_segment(at(LETTER[i]), at(LETTER[i + 1]), { width, ink });
        for (Pos2 const& point : LETTER)
            p.circle_filled(at(point), width / 2.0f, ink);
    }

} // namespace

std::string_view shown_greeting(std::string_view greeting)
{
    // Trimmed by characters, so a no-break space or an ideographic one
    // counts as white space too.
    std::size_t start = 0;
    while (start < greeting.size()) {
        auto const one = wendle_shared::utf8::decode(greeting, start);
        if (!is_space(one.code_point))
            break;
        start += one.length;
    }
    std::size_t end = start;
    for (std::size_t at = start; at < greeting.size();) {
        auto const one = wendle_shared::utf8::decode(greeting, at);
        at += one.length;
        if (!is_space(one.code_point))
            end = at;
    }
    std::string_view const kept = greeting.substr(start, end - start);
    return kept.empty() ? std::string_view("wendle") : kept;
}

void paint(gui::ui::Ui const& ui, gui::Painter& painter, fonts::FontSet const& fonts, theme::Theme const& theme,
    Rect const& rect, std::string_view greeting, double t)
{
    float const w = rect.width();
    float const h = rect.height();
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    double const raw = std::clamp(t / SETTLED, 0.0, 1.0);
    // Ease out, so the mark arrives quickly and settles gently.
    float const fade = static_cast<float>(1.0 - (1.0 - raw) * (1.0 - raw) * (1.0 - raw));
    if (!(fade > 0.0f))
        return;

    float size = TEXT * h;
    std::string_view const text = shown_greeting(greeting);
    GalleyRef label = styled_label(ui, fonts, text, size, 720.0f, 100000.0f, theme.heading, false);
    if (label->size().x > w) {
        size *= w / label->size().x;
        label = styled_label(ui, fonts, text, size, 720.0f, 100000.0f, theme.heading, false);
    }
    float const side = MARK * h;
    float const group = side + GAP * h + label->size().y;
    float const top = rect.center().y - group / 2.0f;
    // Rises a few points while it fades in.
    float const rise = (1.0f - fade) * 0.04f * h;
    Rect const square = Rect::from_min_size({ rect.center().x - side / 2.0f, top + rise }, { side, side });
    mark(painter, square, theme.bg, fade);
    gui::Painter words = painter;
    words.multiply_opacity(fade);
    words.galley({ rect.center().x - label->size().x / 2.0f, square.max.y + GAP * h }, label, theme.heading);
}

} // namespace wendle_ui::hello
