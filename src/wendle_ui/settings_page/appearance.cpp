/*
 * Draws the mode, motion, theme and icon-pack controls afresh each frame and writes a pick
 * straight into the settings held by the page context. The helpers that own a group of controls
 * store the pick and return true, and show() answers each true with a Changed action. Nothing is
 * kept between frames here: what is selected is read back from the settings, so a newly picked
 * theme card gets its outline in the next frame. Layout and painting functions outside the
 * anonymous namespace read settings and theme data but change neither.
 */
#include "wendle_ui/settings_page/appearance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/interact.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"

namespace wendle_ui::settings_page {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Pos2;
    using gui::Rect;
    using gui::Stroke;
    using icons::Icon;
    namespace sa = action;

    // The pitch and the row height are the card's width and height plus a gap of 12: 150 + 12 =
    // 162 and 104 + 12 = 116. Change a card dimension and its partner together, and the fixed
    // offsets in paint_theme_card with them.
    constexpr float CARD_WIDTH = 150.0f;
    constexpr float CARD_HEIGHT = 104.0f;
    constexpr float CARD_PITCH = 162.0f;
    constexpr float CARD_ROW = 116.0f;
    constexpr float SEGMENTS_ROW = 34.0f;
    constexpr float THREE_SEGMENTS = 296.0f;
    // Passed as the current index when no pack is current; it is larger than any index a list of
    // options can have.
    constexpr std::size_t NO_SEGMENT = std::numeric_limits<std::size_t>::max();

    // A row as wide as the page, with the segmented control `width` wide along
    // its left; gives the segment picked this frame.
    std::optional<std::size_t> segments(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view id,
        std::span<std::string_view const> options, std::size_t current, float width)
    {
        // The row claims the full width even though the control may be narrower, so what follows
        // starts below it. The control is 32 high, with 1 left free above and below in the row of
        // 34.
        Rect const row = ui.allocate_space({ ui.available_width(), SEGMENTS_ROW });
        Rect const control
            = Rect::from_min_max({ row.min.x, row.min.y + 1.0f }, { row.min.x + width, row.min.y + 33.0f });
        return kit.segmented(ui, control, gui::id::make(id), options, current);
    }

    // A caption over three segments standing for the values 0 to 2 of `value`;
    // true when another was picked.
    template<typename E>
    bool captioned_segments(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view caption, std::string_view id,
        std::span<std::string_view const, 3> options, E& value)
    {
        // The enumerators of E must be numbered in the order of the options, since the value is
        // cast to an index and back with no table between.
        kit.caption_inset(ui, caption, 0.0f);
        std::optional<std::size_t> const picked
            = segments(ui, kit, id, options, static_cast<std::size_t>(value), THREE_SEGMENTS);
        // A pick past the last option is refused before the cast, so `value` can only be given 0,
        // 1 or 2.
        if (!picked || *picked >= options.size())
            return false;
        value = static_cast<E>(*picked);
        return true;
    }

    std::string_view motion_note(settings::Motion motion)
    {
        // Always leaves the switch for the last return, so every path gives a text, even for a
        // value outside the enumerators.
        switch (motion) {
        case settings::Motion::Off:
            return "Plugins' icons and pictures that move stay still.";
        case settings::Motion::Brief:
            return "Plugins' icons and pictures move for a moment when they come into sight, and while you point at "
                   "them, then rest.";
        case settings::Motion::Always:
            break;
        }
        return "Plugins' icons and pictures keep moving while they're in sight.";
    }

    // The cards of one section; true when one was picked.
    bool theme_cards(gui::ui::Ui& ui, PageContext& context, bool dark)
    {
        settings::Settings& settings = context.settings;
        // A reference into the settings, not a copy. That is why the pick is held in `picked`
        // until all cards are drawn: storing it inside the loop would change what the later cards
        // compare themselves with.
        std::string const& chosen = dark ? settings.dark_theme : settings.light_theme;
        // Pointers into the theme list in the context, which must stay as it is until the loop
        // below ends.
        std::vector<theme::ThemeEntry const*> entries;
        for (theme::ThemeEntry const& entry : context.env.themes)
            if (entry.dark == dark)
                entries.push_back(&entry);
        std::size_t const columns = theme_columns(ui.available_width());
        std::optional<std::string> picked;
        // The step is at least 1, as theme_columns never gives 0, so the loop ends. Seven entries
        // in 3 columns start rows at 0, 3 and 6, and the last row stops at min(7, 9) = 7. With no
        // entries no row is allocated.
        for (std::size_t first = 0; first < entries.size(); first += columns) {
            Rect const row = ui.allocate_space({ ui.available_width(), CARD_ROW });
            std::size_t const end = std::min(entries.size(), first + columns);
            for (std::size_t k = first; k < end; ++k) {
                theme::ThemeEntry const& entry = *entries[k];
                float const left = row.min.x + CARD_PITCH * static_cast<float>(k - first);
                Rect const card = Rect::from_min_size({ left, row.min.y }, { CARD_WIDTH, CARD_HEIGHT });
                // Both sections use the same parent id, so entry.id alone keeps one card's clicks
                // and hovering apart from another's.
                gui::Response const r = ui.interact(
                    card, gui::id::child(gui::id::make("theme-card"), entry.id), gui::Sense::click_only());
                bool const selected = entry.id == chosen;
                widgets::describe(r, gui::accessibility::Role::RadioButton, selected, entry.name);
                if (r.hovered && !selected)
                    ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
                gui::Painter painter = ui.painter();
                paint_theme_card(painter, context.kit, ui, entry, card, selected, r.hovered);
                // A click on the card already selected is no change and must not cause a Changed
                // action.
                if (r.clicked() && !selected)
                    picked = entry.id;
            }
        }
        if (!picked)
            return false;
        settings.put_theme(*picked, dark);
        return true;
    }

    // Takes no space while there is no problem to tell.
    void problem(gui::ui::Ui& ui, PageContext& context, std::optional<std::string> const& text)
    {
        if (text)
            context.kit.note_with(ui, *text, context.kit.theme.danger, Icon::Alert);
    }

    bool icon_packs(gui::ui::Ui& ui, PageContext& context)
    {
        settings::Settings& settings = context.settings;
        std::span<std::pair<std::string, std::string> const> const packs = context.env.packs;
        // Without packs there is nothing to choose from, so the caption in show() stands with no
        // control under it.
        if (packs.empty())
            return false;
        auto const [labels, current] = settings.icon_pack_choices({ packs.begin(), packs.end() });
        float const segment = pack_segment_width(ui, context.kit, labels);
        // These views point into `labels`, which has to outlive the call to segments().
        std::vector<std::string_view> options(labels.begin(), labels.end());
        // All segments are as wide as the widest label needs, plus 8 for the whole control, but
        // the control never grows past the page. Three segments of 96 ask for 3 × 96 + 8 = 296.
        float const width = std::min(segment * static_cast<float>(labels.size()) + 8.0f, ui.available_width());
        std::optional<std::size_t> const picked
            = segments(ui, context.kit, "icon-pack", options, current.value_or(NO_SEGMENT), width);
        // The bounds check comes first because the pick indexes the labels, while the lookup is in
        // `packs`. Picking the pack in use reports no change.
        if (!picked || *picked >= packs.size() || packs[*picked].first == settings.icon_pack)
            return false;
        settings.icon_pack = packs[*picked].first;
        return true;
    }

} // namespace

std::size_t theme_columns(float width)
{
    // n cards need 162n - 12, as the last has no gap after it; adding 12 to the width makes up for
    // that. A width of 474 gives 486 / 162 = 3 columns, 473 gives 2, and anything too narrow for
    // one card still gives 1.
    float const fit = std::floor((width + 12.0f) / CARD_PITCH);
    return fit >= 1.0f ? static_cast<std::size_t>(fit) : 1;
}

void paint_theme_card(gui::Painter& painter, widgets::Kit const& kit, gui::ui::Ui const& ui,
    theme::ThemeEntry const& entry, Rect const& card, bool selected, bool hovered)
{
    theme::Theme const& current = kit.theme;
    // The names are bound by position, so they depend on the order of the colors in the swatch.
    auto const [bg, chrome, accent, text] = entry.swatch;
    Pos2 const o = card.min;
    // Rectangles are given relative to the card's top-left corner. Only card.min is read, so a
    // card of another size would still be painted as 150 by 104.
    auto at = [&](float x0, float y0, float x1, float y1) {
        return Rect::from_min_max({ o.x + x0, o.y + y0 }, { o.x + x1, o.y + y1 });
    };
    painter.rect_filled(at(0, 0, 150, 70), CornerRadius { 10, 10, 0, 0 }, bg);
    painter.rect_filled(at(0, 0, 40, 70), CornerRadius { 10, 0, 0, 0 }, chrome);
    Color32 const faint = theme::scaled(text, 0.35f);
    for (float y : { 14.0f, 22.0f, 30.0f })
        painter.rect_filled(at(8, y, 30, y + 3), CornerRadius::same(2), faint);
    painter.rect_filled(at(52, 14, 110, 20), CornerRadius::same(3), text);
    Color32 const body = theme::scaled(text, 0.5f);
    painter.rect_filled(at(52, 28, 132, 32), CornerRadius::same(2), body);
    painter.rect_filled(at(52, 37, 118, 41), CornerRadius::same(2), body);
    painter.circle_filled({ o.x + 56, o.y + 54 }, 4.0f, accent);
    painter.rect_filled(at(64, 52, 108, 56), CornerRadius::same(2), theme::scaled(accent, 0.7f));
    painter.circle_filled({ o.x + 136, o.y + 14 }, 9.0f, chrome);
    // The symbol is drawn from the icon pack in use, not one belonging to the entry, and sits
    // centered on the disc at (136, 14).
    current.icon_pack.paint_up_to(
        painter, entry.dark ? Icon::Moon : Icon::Sun, at(129, 7, 143, 21), entry.dark ? text : accent);
    painter.rect_filled(at(0, 70, 150, 104), CornerRadius { 0, 0, 10, 10 }, current.hover);
    // The limit of 130 leaves 10 at either side of the card's 150. The name is centered on 87, the
    // middle of the band from 70 to 104.
    GalleyRef const name = styled_label(ui, kit.fonts, entry.name, 13.0f, 550.0f, 130.0f, current.text, false);
    if (name->char_count() > 0)
        painter.galley({ o.x + 10.0f, o.y + 87.0f - name->size().y / 2.0f }, name, current.text);
    // Being selected wins over being hovered, so pointing at the chosen card doesn't thin its
    // outline. The stroke comes last to lie over the fills.
    Stroke const border = selected ? Stroke { 2.0f, current.accent }
        : hovered                  ? Stroke { 1.0f, current.text_faint }
                                   : Stroke { 1.0f, current.border };
    painter.rect_stroke(at(0, 0, 150, 104), CornerRadius::same(9), border);
}

float pack_segment_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::span<std::string const> labels)
{
    // Measured at size 13 and weight 600, with 28 added for room: a label 80 wide makes every
    // segment 108, while one of 50 would need 78 and gets 96.
    float widest = 96.0f;
    for (std::string const& label : labels)
        widest = std::max(widest, kit.text_width(ui, label, 13.0f, 600.0f) + 28.0f);
    return widest;
}

void Appearance::show(gui::ui::Ui& ui, PageContext& context)
{
    widgets::Kit const& kit = context.kit;
    settings::Settings& settings = context.settings;
    std::vector<Action>& actions = context.actions;

    std::string_view const modes[] = { "System", "Light", "Dark" };
    // The setting has been written by the time this returns true; the action only reports it.
    if (captioned_segments(ui, kit, "MODE", "mode", modes, settings.mode))
        actions.emplace_back(sa::Changed {});
    std::string_view const motions[] = { "Off", "Briefly", "Always" };
    if (captioned_segments(ui, kit, "MOTION", "motion", motions, settings.motion))
        actions.emplace_back(sa::Changed {});
    // Drawn after the segments so that the note already tells of a motion picked in this frame.
    kit.note_with(ui, motion_note(settings.motion), kit.theme.text_faint, std::nullopt);

    kit.caption_inset(ui, "DARK THEMES", 0.0f);
    if (theme_cards(ui, context, true))
        actions.emplace_back(sa::Changed {});
    kit.caption_inset(ui, "LIGHT THEMES", 0.0f);
    if (theme_cards(ui, context, false))
        actions.emplace_back(sa::Changed {});
    // One message serves both theme sections, hence its place below the two of them.
    problem(ui, context, context.env.theme_problem);

    kit.caption_inset(ui, "ICONS", 0.0f);
    if (icon_packs(ui, context))
        actions.emplace_back(sa::Changed {});
    problem(ui, context, context.env.icon_problem);

    kit.caption_inset(ui, "CUSTOMIZE", 0.0f);
    // The studio is opened by naming it in the context, while the two rows below queue actions.
    // None of the three touches the settings, so no Changed goes with them.
    if (kit.button_row(ui, Icon::Rename, "Theme studio",
            "Change any color or icon, see it across the app as you go, and save it as your own.", "Open studio"))
        context.open = "studio";
    if (kit.button_row(ui, Icon::Appearance, "Custom themes", "TOML files; missing colors come from the base theme.",
            "Open folder"))
        actions.emplace_back(sa::OpenThemesFolder {});
    if (kit.button_row(ui, Icon::File, "Icon packs", "Folders of .svg or .png files named after the icon they replace.",
            "Copy names"))
        actions.emplace_back(sa::CopyIconNames {});
    ui.add_space(12.0f);
}

} // namespace wendle_ui::settings_page
