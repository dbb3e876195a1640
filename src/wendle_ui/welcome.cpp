/*
 * Paints the welcome tour: a greeting page, then one page for each entry of SLIDES, with an
 * animated scene above a title and hints. show hands a plan to the wizard, whose body callback
 * runs paint_page; that paints the greeting or calls paint_slide, which picks the scene. The
 * scenes are given the elapsed seconds, so still mode needs no drawing code of its own and just
 * passes a fixed resting time. show also asks for further frames while the page is moving.
 */
#include "wendle_ui/welcome.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/id.hpp"
#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/hello.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/file.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/welcome/boards.hpp"
#include "wendle_ui/welcome/drawing.hpp"
#include "wendle_ui/welcome/finding.hpp"
#include "wendle_ui/welcome/mini_wendle.hpp"
#include "wendle_ui/welcome/together.hpp"
#include "wendle_ui/welcome/writing.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::welcome {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using Command = keymap::Command;
using Icon = icons::Icon;

// Page 0 is the greeting, so page n shows entry n - 1. The type of a hint's visual decides how
// paint_slide draws it: a string_view as a keycap, a Command as its current shortcut, an Icon as a
// tile.
std::array<Slide, 6> const SLIDES { {
    { "Formatted as you write",
        { { { std::string_view("/"), "Slash menu" }, { std::string_view("[["), "Link a note" },
            { Command::TogglePreview, "Show the marks" } } },
        Mockup::Writing },
    { "Find anything",
        { { { Command::QuickOpen, "Open a note" }, { Command::SearchNotes, "Search all notes" },
            { Command::FindInNote, "Find and replace" } } },
        Mockup::Finding },
    { "Boards and smart links",
        { { { Icon::Canvas, "Boards" }, { Icon::Link, "Titled links" }, { Icon::Folder, "Drag to move" } } },
        Mockup::Boards },
    { "Draw it out",
        { { { Icon::Pen, "Draw by hand" }, { Icon::Shapes, "Stamps from plugins" },
            { Icon::Image, "Shown in notes" } } },
        Mockup::Drawing },
    { "Write together",
        { { { Icon::Cloud, "Vaults on a server" }, { Icon::Undo, "Undo just yours" },
            { Icon::Clock, "Who wrote what" } } },
        Mockup::Together },
    { "Make it yours",
        { { { Command::Settings, "Settings" }, { Command::CommandPalette, "Every command" },
            { Icon::Plugin, "Plugins" } } },
        Mockup::Looks },
} };

// Seconds until a scene comes to rest, or none for the looks. moving reports the page as finished
// from this time on, so a scene made longer needs its number raised here or it may stop short of
// its end.
std::optional<double> motion_ends(Mockup mockup)
{
    switch (mockup) {
    case Mockup::Writing:
        return 6.2;
    case Mockup::Finding:
        return 6.4;
    case Mockup::Boards:
        return 6.0;
    case Mockup::Drawing:
        return 8.6;
    case Mockup::Together:
        return 5.8;
    case Mockup::Looks:
        break;
    }
    return std::nullopt;
}

double settled_at(Mockup mockup)
{
    // A second past the end of its motion; the looks, which never stop,
    // rest on the first.
    std::optional<double> const ends = motion_ends(mockup);
    // Writing ends at 6.2, so its still picture is the one at 7.2.
    return ends ? *ends + 1.0 : 1.0;
}

Rect stage(Rect const& area)
{
    return Rect::from_min_max(area.min, { area.max.x, area.min.y + STAGE_HEIGHT });
}

// Runs from 0 at a to 1 at b, fast at first and slowing towards the end: halfway it has reached 1
// - 0.5³ = 0.875. Times outside the span are clamped to its ends. a and b must differ, as their
// distance is the divisor.
double ease(double t, double a, double b)
{
    double const p = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return 1.0 - (1.0 - p) * (1.0 - p) * (1.0 - p);
}

// The mirror of ease, from 1 at a down to 0 at b: halfway 0.125 is left. The two add up to 1 for
// the same arguments.
double fall(double t, double a, double b)
{
    double const p = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return (1.0 - p) * (1.0 - p) * (1.0 - p);
}

// Starts and ends with no speed: 0.25 gives 0.0625 × 2.5 = 0.15625, and 0.5 stays 0.5. p is not
// clamped, so callers keep it within 0 to 1.
double smooth(double p)
{
    return p * p * (3.0 - 2.0 * p);
}

// Mixes the premultiplied channels, alpha included, each rounded to the nearest step: 10 towards
// 20 at 0.25 is 12.5, which becomes 13. An f outside 0 to 1 is clamped per channel, and NaN
// becomes 0, because converting a value out of range to a byte is undefined.
Color32 lerp(Color32 a, Color32 b, double f)
{
    auto mix = [f](std::uint8_t x, std::uint8_t y) {
        double const v = std::round(static_cast<double>(x) + (static_cast<double>(y) - static_cast<double>(x)) * f);
        return static_cast<std::uint8_t>(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 255.0));
    };
    return Color32::from_rgba_premultiplied(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a));
}

Color32 scaling(Color32 color, double f)
{
    return theme::scaled(color, static_cast<float>(f));
}

gui::Painter faded(gui::Painter const& painter, double f)
{
    // The opacity is changed on a copy, so the caller's painter goes on at its own. An f that is
    // infinite or NaN leaves the copy unfaded.
    gui::Painter copy = painter;
    if (std::isfinite(f))
        copy.multiply_opacity(static_cast<float>(std::clamp(f, 0.0, 1.0)));
    return copy;
}

bool caret_visible(double t)
{
    // Blinks twice a second, shown for the first 0.3 s of each half second: 0.2 gives 0.4 and
    // shows, 0.4 gives 0.8 and hides, 0.5 starts over at 0.
    double const twice = 2.0 * t;
    return twice - std::floor(twice) < 0.6;
}

gui::Painter stage_clip(gui::Painter const& painter, Rect const& s)
{
    return painter.with_clip_rect(s);
}

namespace {

    constexpr float TITLE_SIZE = 21.0f;
    constexpr float TITLE_WEIGHT = 650.0f;
    constexpr float TITLE_GAP = 24.0f;
    constexpr float VISUALS_BELOW = 34.0f;
    constexpr float LABELS_BELOW = 22.0f;
    constexpr float TILE = 30.0f;

    // Text centred on x with its top at y.
    void centred(gui::Painter& p, GalleyRef const& text, float x, float y, Color32 colour)
    {
        p.galley({ x - text->size().x / 2.0f, y }, text, colour);
    }

    void paint_mockup(gui::ui::Ui& ui, gui::Painter const& painter, theme::Theme const& theme,
        fonts::FontSet const& fonts, Mockup mockup, Rect const& s, double t)
    {
        // There is no default case, so a new Mockup draws an empty stage until it gets a case
        // here; it needs one in motion_ends too, or it counts as moving without end.
        switch (mockup) {
        case Mockup::Writing:
            writing(ui, painter, theme, fonts, s, t);
            return;
        case Mockup::Finding:
            finding(ui, painter, theme, fonts, s, t);
            return;
        case Mockup::Boards:
            boards(ui, painter, theme, fonts, s, t);
            return;
        case Mockup::Drawing:
            drawing(ui, painter, theme, fonts, s, t);
            return;
        case Mockup::Together:
            together(ui, painter, theme, fonts, s, t);
            return;
        case Mockup::Looks:
            make_it_yours(ui, painter, theme, fonts, s, t);
            return;
        }
    }

} // namespace

void paint_slide(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, Rect const& area,
    Slide const& slide, wizard::ShortcutLabel const& shortcut, double t, bool still)
{
    // Still mode replaces the time, so whatever elapsed time the caller passed has no effect.
    if (still)
        t = settled_at(slide.mockup);
    gui::Painter painter = ui.painter();
    Rect const s = stage(area);
    painter.rect(s, gui::CornerRadius::same(12.0f), theme.chrome, { 1.0f, theme.border });
    // The looks are clipped one point further in, which keeps them off the stage's border; they
    // are still laid out on the full stage s.
    Rect const clip = slide.mockup == Mockup::Looks ? s.shrink(1.0f) : s;
    paint_mockup(ui, stage_clip(painter, clip), theme, fonts, slide.mockup, s, t);

    float const middle = area.center().x;
    GalleyRef const title
        = styled_paragraph(ui, fonts, slide.title, TITLE_SIZE, TITLE_WEIGHT, area.width(), theme.heading);
    float const title_top = s.max.y + TITLE_GAP;
    centred(painter, title, middle, title_top, theme.heading);

    if (slide.hints.empty())
        return;
    widgets::Kit const kit { theme, fonts };
    // The hints share the width in equal columns. For an area 600 wide with three hints each gets
    // 200, and the centres below fall at 100, 300 and 500 from its left edge.
    float const w = area.width() / static_cast<float>(slide.hints.size());
    float const y0 = title_top + title->size().y + VISUALS_BELOW;
    for (std::size_t i = 0; i < slide.hints.size(); ++i) {
        SlideHint const& hint = slide.hints[i];
        float const cx = area.min.x + (static_cast<float>(i) + 0.5f) * w;
        // Built from the slide's title and the hint's index, so hints on different slides don't
        // share an id as long as the titles differ.
        gui::Id const id = gui::id::child(gui::id::child(gui::id::make("welcome-row"), slide.title), i);
        auto keys = [&](std::string_view text) {
            // The cap is measured first because its width depends on the text; half of it added to
            // cx gives the right edge that puts the cap in the middle of the column.
            float const width = kit.keycap_width(ui, text);
            kit.keycap(ui, id, text, cx + width / 2.0f, y0, false, false);
        };
        if (auto const* icon = std::get_if<Icon>(&hint.visual)) {
            kit.icon_tile(ui, Rect::from_center_size({ cx, y0 }, { TILE, TILE }), *icon, std::nullopt);
        } else if (auto const* text = std::get_if<std::string_view>(&hint.visual)) {
            keys(*text);
        } else {
            // The other two kinds of visual are ruled out by now, so a Command is left. Without a
            // lookup function, or for a command with no shortcut, the word "palette" stands in for
            // the keycap.
            std::optional<std::string> const bound = shortcut ? shortcut(std::get<Command>(hint.visual)) : std::nullopt;
            if (bound) {
                keys(*bound);
            } else {
                GalleyRef const word = styled_paragraph(ui, fonts, "palette", 12.0f, 450.0f, w, theme.text_faint);
                // centred takes the top of the text, so half the height is taken off to put its
                // middle on y0, level with the keycaps and tiles.
                centred(painter, word, cx, y0 - word->size().y / 2.0f, theme.text_faint);
            }
        }
        // The label gets 12 less than its column, which keeps neighbouring labels apart.
        GalleyRef const label = styled_paragraph(ui, fonts, hint.label, 13.5f, 500.0f, w - 12.0f, theme.text_muted);
        centred(painter, label, cx, y0 + LABELS_BELOW, theme.text_muted);
    }
}

Look look_of(theme::Theme const& theme)
{
    return Look {
        .bg = theme.bg,
        .sidebar = theme.sidebar,
        .tab_bar = theme.tab_bar,
        .raised = theme.raised,
        .hover = theme.hover,
        .active = theme.active,
        .border = theme.border,
        .text = theme.text,
        .text_muted = theme.text_muted,
        .text_faint = theme.text_faint,
        .heading = theme.heading,
        .accent = theme.accent,
        .link = theme.link,
        .highlight_bg = theme.highlight_bg,
        .swatch = { theme.bg, theme.chrome, theme.accent, theme.text },
        .dark = theme.is_dark,
    };
}

namespace looks {

    std::span<Named const> List::all() const
    {
        // Built on the first call and kept for the life of the process, so the returned span stays
        // valid. The order is fixed: dark, light, then the two named palettes.
        static std::vector<Named> const made = [] {
            std::vector<Named> list;
            auto add = [&](theme::Theme const& theme) { list.emplace_back(theme.name, look_of(theme)); };
            add(theme::Theme::dark());
            add(theme::Theme::light());
            for (std::string_view name : { "gruvbox-dark", "rose-pine-dawn" })
                add(theme::load_text(name, theme::palette_text(name).value_or("")).theme);
            return list;
        }();
        return made;
    }

} // namespace looks

// The greeting adds one to the page count: six slides make seven pages. keys is not set here; show
// fills it in afterwards.
wizard::Plan plan(std::size_t page, bool still)
{
    return wizard::Plan {
        .advance = Welcome::dwell(page),
        .badge = std::nullopt,
        .title = "welcome",
        .finish = "Start writing",
        .pages = SLIDES.size() + 1,
        .skip = "Skip tour",
        .skip_tip = "Welcome tour, in the palette, brings it back",
        .ready = true,
        .still = still,
    };
}

void Welcome::draw(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, std::size_t page, double elapsed,
    wizard::ShortcutLabel const& shortcut) const
{
    // A motion setting of 0 paints the page still. The relaxed load is enough, as the number alone
    // is needed and no other data is read on the strength of it.
    paint_page(ui, kit, rect, page, elapsed, shortcut, anim::SETTING.load(std::memory_order_relaxed) == 0);
}

void Welcome::paint_page(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, std::size_t page, double elapsed,
    wizard::ShortcutLabel const& shortcut, bool still) const
{
    if (page == 0) {
        // The mark above the line that says what the notes are.
        float const width = std::min(0.62f * rect.width(), 360.0f);
        // The mark is 0.62 of the width up to 360, and 0.42 as tall as wide: a rect 500 wide gives
        // 310 by 130.2, one 1000 wide gives 360 by 151.2. It sits 24 above the middle to leave
        // room for the line below it.
        Rect const mark
            = Rect::from_center_size({ rect.center().x, rect.center().y - 24.0f }, { width, 0.42f * width });
        gui::Painter painter = ui.painter();
        hello::paint(ui, painter, kit.fonts, kit.theme, mark, greeting, still ? hello::SETTLED : elapsed);
        GalleyRef const line
            = styled_paragraph(ui, kit.fonts, HELLO_LINE, 15.0f, 450.0f, rect.width(), kit.theme.text_muted);
        centred(painter, line, rect.center().x, mark.max.y + 30.0f, kit.theme.text_muted);
        return;
    }
    // Keeps the index below inside the array: page 6 reads SLIDES[5], and later pages paint
    // nothing.
    if (page > SLIDES.size())
        return;
    paint_slide(ui, kit.theme, kit.fonts, rect, SLIDES[page - 1], shortcut, elapsed, still);
}

// Whether the page still needs new frames at this time. It uses the same page numbering as
// paint_page, and a page past the last slide never moves.
bool Welcome::moving(std::size_t page, double elapsed)
{
    if (page == 0)
        return elapsed < hello::SETTLED;
    if (page > SLIDES.size())
        return false;
    std::optional<double> const ends = motion_ends(SLIDES[page - 1].mockup);
    // A scene without an end, as the looks are, is always moving.
    return !ends || elapsed < *ends;
}

wizard::Result Welcome::show(wizard::Wizard& state, gui::Context& ctx, widgets::Kit const& kit, double now, bool still,
    wizard::ShortcutLabel const& shortcut, bool keys) const
{
    // The plan is made for the page as it stands before this frame's input. The test for another
    // frame reads state.page again after state.show, so it goes by the page that is then current.
    wizard::Plan p = plan(state.page, still);
    p.keys = keys;
    // The page is read when the body runs, after keys may have moved it on
    // a frame: the body paints what the state says then.
    wizard::Result const result = state.show(
        ctx, kit, p,
        [&](gui::ui::Ui& ui, Rect const& content) {
            // state is captured by reference, which is what lets this call see a page changed
            // earlier in the same state.show.
            paint_page(ui, kit, content, state.page, state.elapsed, shortcut, still);
        },
        now);
    // The wizard asks for frames only while it fades or counts down; a page
    // that moves asks for its own while it does.
    if (result == wizard::Open && !still && !state.paused && images::seen(ctx) && moving(state.page, state.elapsed))
        ctx.request_repaint();
    return result;
}

} // namespace wendle_ui::welcome
