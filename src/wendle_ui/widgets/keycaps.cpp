// Keycaps: a shortcut drawn as raised keys, and the flat key hint beside a
// command.

#include "wendle_ui/widgets/keycaps.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Rect;
    using gui::Stroke;

    constexpr float KEY_HEIGHT = 26.0f;
    constexpr float KEY_GAP = 4.0f;
    constexpr float KEYCAP_LABEL_SIZE = 12.5f;
    constexpr float LABEL_WEIGHT = 560.0f;
    constexpr float LABEL_LIMIT = 180.0f;

    // The modifier glyphs, each three bytes of UTF-8.
    constexpr std::array<std::string_view, 4> MODIFIERS = { "\u2303", "\u2325", "\u21e7", "\u2318" };

    // Matched by exact, case-sensitive name. "Plus" needs a name because a "+" in a shortcut text
    // is read as a separator. The array size must follow the entries: a spare slot would hold an
    // empty name.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 22> GLYPHS = { {
        { "Plus", "+" },
        { "Minus", "-" },
        { "Equals", "=" },
        { "Pipe", "|" },
        { "Comma", "," },
        { "Period", "." },
        { "Slash", "/" },
        { "Backslash", "\\" },
        { "Colon", ":" },
        { "Semicolon", ";" },
        { "Quote", "'" },
        { "Backtick", "`" },
        { "OpenBracket", "[" },
        { "CloseBracket", "]" },
        { "OpenCurlyBracket", "{" },
        { "CloseCurlyBracket", "}" },
        { "Questionmark", "?" },
        { "Exclamationmark", "!" },
        { "Escape", "Esc" },
        { "Delete", "Del" },
        { "PageUp", "PgUp" },
        { "PageDown", "PgDn" },
    } };

    // The modifier glyph that text begins with, or an empty view, which ends the loop in
    // shortcut_keys.
    std::string_view leading_modifier(std::string_view text)
    {
        for (std::string_view glyph : MODIFIERS)
            if (text.starts_with(glyph))
                return glyph;
        return {};
    }

    // Leaves 8 points on each side of the label and never goes narrower than a square key: a
    // 7-point label gives 26, a 30-point one 46.
    float key_width(GalleyRef const& label)
    {
        return std::max(label->size().x + 16.0f, KEY_HEIGHT);
    }

    // Labels and widths run in parallel, one entry per key. The total counts the gaps between keys
    // but none at either end.
    struct Caps {
        std::vector<GalleyRef> labels;
        std::vector<float> widths;
        float total = 0.0f;
    };

    // Measuring and painting both come through here, so the width keycap_width reports is built
    // the same way as the row that is drawn.
    Caps lay_out(gui::ui::Ui const& ui, fonts::FontSet const& fonts, std::string_view text, Color32 color)
    {
        Caps caps;
        for (std::string_view key : shortcut_keys(text)) {
            GalleyRef label
                = styled_label(ui, fonts, key_glyph(key), KEYCAP_LABEL_SIZE, LABEL_WEIGHT, LABEL_LIMIT, color, false);
            caps.widths.push_back(key_width(label));
            caps.total += caps.widths.back();
            caps.labels.push_back(std::move(label));
        }
        // The size is unsigned, so an empty row must not reach the subtraction. Three 26-point
        // keys give 78 + 8 = 86.
        if (caps.widths.size() > 1)
            caps.total += KEY_GAP * static_cast<float>(caps.widths.size() - 1);
        return caps;
    }

} // namespace

// The slices point into the caller's text, which must outlive them.
std::vector<std::string_view> shortcut_keys(std::string_view text)
{
    std::vector<std::string_view> keys;
    if (text.find('+') != std::string_view::npos) {
        std::size_t start = 0;
        // For "Ctrl+K" the slices are [0, 4) and [5, 6); start then becomes 7, past the size of 6,
        // and the loop ends. A trailing "+" leaves start equal to the size, which yields an empty
        // piece that is dropped.
        while (start <= text.size()) {
            std::size_t end = std::min(text.find('+', start), text.size());
            if (end > start)
                keys.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return keys;
    }
    while (true) {
        // Modifiers are taken in the order they stand in the text, and a text of modifiers alone
        // leaves no final key.
        std::string_view glyph = leading_modifier(text);
        if (glyph.empty())
            break;
        keys.push_back(text.substr(0, glyph.size()));
        text.remove_prefix(glyph.size());
    }
    if (!text.empty())
        keys.push_back(text);
    return keys;
}

// The result is either static text from the table or the caller's own slice, so it may live no
// longer than key does.
std::string_view key_glyph(std::string_view key)
{
    for (auto const& [name, shown] : GLYPHS)
        if (name == key)
            return shown;
    return key;
}

float Kit::keycap_width(gui::ui::Ui const& ui, std::string_view text) const
{
    return lay_out(ui, fonts, text, theme.heading).total;
}

namespace {

    struct CapLook {
        Color32 ink;
        Color32 face;
        Color32 edge;
        bool outline_only = false;
    };

    // Paints from left to right, starting at left and centred on y. An outlined look uses the
    // theme's border and ignores face and edge.
    void paint_caps(gui::ui::Ui& ui, theme::Theme const& theme, Caps const& caps, float left, float y, CapLook look)
    {
        gui::Painter p = ui.painter();
        for (std::size_t i = 0; i < caps.labels.size(); ++i) {
            Rect key({ left, y - KEY_HEIGHT / 2.0f }, { left + caps.widths[i], y + KEY_HEIGHT / 2.0f });
            if (look.outline_only) {
                p.rect_stroke(key, CornerRadius::same(6.0f), Stroke { 1.0f, theme.border });
            } else {
                p.rect_filled(key, CornerRadius::same(6.0f), look.edge);
                // The face covers all but 1 point of the edge colour at the top and sides and 2.5
                // points at the bottom; that thicker lip makes the key look raised.
                p.rect_filled(Rect({ key.min.x + 1.0f, key.min.y + 1.0f }, { key.max.x - 1.0f, key.max.y - 2.5f }),
                    CornerRadius::same(6.0f), look.face);
            }
            GalleyRef const& label = caps.labels[i];
            // The face runs from y - 12 to y + 10.5, so its middle, where the label is centred,
            // lies 0.75 above y.
            if (label->char_count() > 0)
                p.galley(
                    { key.center().x - label->size().x / 2.0f, y - 0.75f - label->size().y / 2.0f }, label, look.ink);
            left = key.max.x + KEY_GAP;
        }
    }

} // namespace

gui::Response Kit::keycap(
    gui::ui::Ui& ui, gui::Id id, std::string_view text, float x, float y, bool active, bool dim) const
{
    // Active wins over dim. The ink is settled before the hover state is known, because the labels
    // must be laid out to place the hit area; hovering therefore changes the face and edge only.
    Color32 ink = active ? theme.accent : dim ? theme.text_faint : theme.heading;
    Caps caps = lay_out(ui, fonts, text, ink);
    float left = x - caps.total;
    // The hit area reaches 3 points past the row at both ends and is 32 points high, against 26
    // for the keys.
    gui::Response r
        = ui.interact(Rect({ left - 3.0f, y - 16.0f }, { x + 3.0f, y + 16.0f }), id, gui::Sense::click_only());
    describe(r, gui::accessibility::Role::Button, std::nullopt, text);

    Color32 face = theme.hover;
    Color32 edge = theme.border;
    if (active) {
        face = gui::color::mix(theme.bg, theme.accent, 0.14f);
        edge = theme::scaled(theme.accent, 0.7f);
    } else if (r.hovered) {
        face = theme.active;
        edge = gui::color::mix(theme.border, theme.text_faint, 0.7f);
    }
    // Hovering a dim shortcut brings back its filled keys.
    paint_caps(ui, theme, caps, left, y, { ink, face, edge, dim && !r.hovered });
    return r;
}

float Kit::quiet_keycaps(gui::ui::Ui& ui, std::string_view text, float x, float y) const
{
    Caps caps = lay_out(ui, fonts, text, theme.text_faint);
    float left = x - caps.total;
    // With outline_only set, the face and edge given here are not painted.
    paint_caps(ui, theme, caps, left, y, { theme.text_faint, theme.hover, theme.border, true });
    return left;
}

// Unlike the keycaps, the text stays in one piece and its key names are not turned into glyphs.
float Kit::key_hint(gui::ui::Ui& ui, std::string_view text, float x, float y) const
{
    GalleyRef label = styled_label(ui, fonts, text, 11.5f, LABEL_WEIGHT, LABEL_LIMIT, theme.text_muted, false);
    // Leaves 6 points on each side: a 40-point label ending at x = 200 gives a left edge of 148
    // and text from 154 to 194.
    float left = x - label->size().x - 12.0f;
    Rect hint({ left, y - 10.0f }, { x, y + 10.0f });
    gui::Painter p = ui.painter();
    p.rect_filled(hint, CornerRadius::same(6.0f), theme.hover);
    p.rect_stroke(hint, CornerRadius::same(6.0f), Stroke { 1.0f, theme.border });
    if (label->char_count() > 0)
        p.galley({ left + 6.0f, y - label->size().y / 2.0f }, label, theme.text_muted);
    return left;
}

} // namespace wendle_ui::widgets
