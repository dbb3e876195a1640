/*
 * Paints one frame of the stage from the time `t` alone, keeping nothing between frames. For each
 * entry of `WRITERS` it adds up uneven per-character delays to find the prefix shown so far, then
 * sets a coloured caret right after it. `typed_part` and `typed_at` add the same delays in the
 * same order, so the text is complete just when `done_at` says, and the name flag's fade is timed
 * from that moment.
 */
#include "wendle_ui/welcome/together.hpp"

#include <string>

#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/welcome.hpp"
#include "wendle_ui/welcome/setting.hpp"

namespace wendle_ui::welcome {

using gui::Color32;
using gui::Rect;

std::array<Writer, 3> const WRITERS { {
    { "carys", "Pack light: Yr Wyddfa is steep.", 0.5, 0.07, Color32::from_rgb(142, 78, 198) },
    { "huw", "Meet at Pen-y-Pass on Saturday.", 0.8, 0.085, Color32::from_rgb(0, 144, 255) },
    { "dai", "Bring a map and compass.", 1.1, 0.1, Color32::from_rgb(70, 167, 88) },
} };

namespace {

    // Where the character of `text` starting at `at` ends: a typed prefix is
    // cut only between characters.
    std::size_t char_end(std::string_view text, std::size_t at)
    {
        // Needs `at` below the text's size. UTF-8 continuation bytes have the form 10xxxxxx, so a
        // two-byte character starting at 0 ends at 2.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
        return at;
    }

    std::size_t char_count(std::string_view text)
    {
        std::size_t n = 0;
        for (std::size_t at = 0; at < text.size(); at = char_end(text, at))
            ++n;
        return n;
    }

    double beat_delay(Writer const& w, std::size_t j)
    {
        // The step of 7 and the modulus 5 share no factor, so any five characters in a row visit
        // all five beats and average exactly `per_char`. For "carys" the factors run 0.6, 1.0,
        // 1.4, 0.8, 1.2 and repeat.
        std::size_t const beat = (w.name.size() + 7 * j) % 5;
        return w.per_char * (0.6 + 0.2 * static_cast<double>(beat));
    }

    // The part of the line shown at `t`.
    std::string_view typed_part(Writer const& w, double t)
    {
        double at = w.start;
        std::size_t end = 0;
        for (std::size_t j = 0; end < w.line.size(); ++j) {
            at += beat_delay(w, j);
            // Written as a negation so that a NaN time also stops the loop and shows nothing.
            if (!(at <= t))
                break;
            end = char_end(w.line, end);
        }
        return w.line.substr(0, end);
    }

} // namespace

double typed_at(Writer const& writer, std::size_t count)
{
    double at = writer.start;
    for (std::size_t j = 0; j < count; ++j)
        at += beat_delay(writer, j);
    return at;
}

double done_at(Writer const& writer)
{
    return typed_at(writer, char_count(writer.line));
}

Color32 flag_text(Color32 colour)
{
    // The weights add up to 1000, so the sum runs from 0 to 255000 and needs no floating point.
    // The purple (142, 78, 198) gives 110816, which is below the limit and takes white.
    int const lightness = 299 * colour.r + 587 * colour.g + 114 * colour.b;
    return lightness < 150001 ? Color32::WHITE : Color32::from_rgb(20, 20, 24);
}

void together(gui::ui::Ui& ui, gui::Painter const& painter, theme::Theme const& theme, fonts::FontSet const& fonts,
    Rect const& s, double t)
{
    gui::Painter p = painter;
    GalleyRef const title = styled_paragraph(ui, fonts, "Eryri weekend", 21.0f, 700.0f, 600.0f, theme.heading);
    gui::Pos2 const title_at { s.min.x + 30.0f, s.min.y + 26.0f };
    p.galley(title_at, title, theme.heading);
    if (caret_visible(t))
        p.rect_filled(Rect::from_min_size({ title_at.x + title->size().x + 2.0f, title_at.y + 3.0f }, { 2.0f, 22.0f }),
            gui::CornerRadius::same(1.0f), theme.accent);

    for (std::size_t i = 0; i < WRITERS.size(); ++i) {
        Writer const& w = WRITERS[i];
        float const x = s.min.x + 30.0f;
        float const y = s.min.y + 78.0f + 40.0f * static_cast<float>(i);
        std::string_view const text = typed_part(w, t);
        float width = 0.0f;
        if (!text.empty()) {
            GalleyRef const line = styled_paragraph(ui, fonts, text, 15.5f, 420.0f, 600.0f, theme.text);
            p.galley({ x, y }, line, theme.text);
            width = setting::advance(line) + 1.0f;
        }
        // The caret fades in before the first character is due, while `width` is still 0, so it
        // waits at the start of the line.
        double const presence = ease(t, w.start - 0.3, w.start - 0.05);
        if (!(presence > 0.0))
            continue;
        gui::Painter const present = faded(painter, presence);
        gui::Painter caret = present;
        Rect const bar = Rect::from_min_size({ x + width, y + 1.0f }, { 2.0f, 19.0f });
        caret.rect_filled(bar, gui::CornerRadius::same(1.0f), w.colour);

        double const done = done_at(w);
        // The 31 characters of "carys" end at 2.642 seconds, so that flag fades between 4.042 and
        // 4.342.
        double const flag = fall(t, done + 1.4, done + 1.7);
        if (flag > 0.0) {
            // Fading `present` again multiplies the two opacities, so a flag comes in together
            // with its caret.
            gui::Painter flagged = faded(present, flag);
            Color32 const ink = flag_text(w.colour);
            GalleyRef const name = styled_paragraph(ui, fonts, w.name, 11.0f, 600.0f, 160.0f, ink);
            gui::Vec2 const size = name->size() + gui::Vec2 { 8.0f, 2.0f };
            Rect const back = Rect::from_min_size({ bar.min.x, bar.min.y - name->size().y - 3.0f }, size);
            flagged.rect_filled(back, gui::CornerRadius::same(3.0f), w.colour);
            flagged.galley(back.min + gui::Vec2 { 4.0f, 1.0f }, name, ink);
        }
        // A small square head takes the flag's place on the caret, cross-fading with it.
        if (flag < 1.0) {
            gui::Painter head = faded(present, 1.0 - flag);
            head.rect_filled(Rect::from_min_size({ bar.min.x - 1.0f, bar.min.y - 2.0f }, { 4.0f, 4.0f }),
                gui::CornerRadius::same(1.0f), w.colour);
        }
    }
}

} // namespace wendle_ui::welcome
