/*
 * Draws the theme studio's page: the mock-up on top, a switch between two tabs, and under it the
 * open tab. The Colors tab is a head row for naming, saving and reverting, then a long list of
 * rows, first from the constant tables here and then from the theme's plugin colours. Rows read
 * their colour from the theme and append actions for edits, while the page itself keeps just the
 * typed name and the open tab. Rows outside the view only claim their height, so scrolling stays
 * steady at little cost.
 */
#include "wendle_ui/studio.hpp"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "gui/painter.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/file.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/field.hpp"

namespace wendle_ui::studio {

namespace {

    using gui::Color32;
    using gui::Rect;
    using icons::Icon;
    namespace sa = settings_page::action;

    // Used both for the room color_row takes and for the height out_of_sight is asked with. If the
    // two differed, the list's length would change as rows scroll in and out of view.
    constexpr float ROW_HEIGHT = 44.0f;
    constexpr float CAPTION_HEIGHT = 28.0f;

    // The key is looked up in the theme and also goes into the ids of the row's widgets, so two
    // rows with one key would share their ids.
    struct Slot {
        std::string_view key;
        std::string_view description;
    };

    struct Group {
        std::string_view caption;
        std::span<Slot const> slots;
    };

    constexpr Slot SURFACES[] = {
        { "bg", "The editor's background" },
        { "chrome", "Panels, and the three bars below until they're set" },
        { "sidebar", "The sidebar" },
        { "tab_bar", "The title bar and tab strips" },
        { "status_bar", "The status bar" },
        { "raised", "Palette, menus, cards and dialogs" },
        { "hover", "What the pointer is over" },
        { "active", "What's pressed or picked" },
        { "border", "Lines between things" },
        { "shadow", "Shadows under floating things, at their darkest" },
        { "scrim", "Dims the app behind dialogs and the palette" },
        { "lightbox_bg", "Behind images in the image viewer" },
        { "lightbox_text", "The image viewer's text and icons" },
        { "lightbox_button", "The image viewer's round buttons" },
    };
    constexpr Slot TEXT[] = {
        { "text", "Body text" },
        { "text_muted", "Secondary text" },
        { "text_faint", "Hints, markup and placeholders" },
        { "heading", "Headings and bold" },
        { "math", "Formulas, among text and in math blocks" },
    };
    constexpr Slot ACCENTS[] = {
        { "accent", "Focus, the caret, the open tab" },
        { "accent_soft", "Washes of the accent behind things" },
        { "selection", "Selected text" },
        { "link", "Links" },
        { "tag", "Tags" },
        { "tag_bg", "Behind tags" },
        { "highlight_bg", "Behind ==highlighted== text" },
        { "code_bg", "Behind code" },
        { "code_text", "Inline code" },
        { "quote_bar", "Quote bars" },
        { "danger", "Deleting and errors" },
        { "success", "Done and saved" },
        { "warning", "Take care" },
        { "added", "Lines a version added, in history" },
        { "removed", "Lines a version took away" },
        { "on_accent", "Text and icons on accent and danger fills" },
    };
    constexpr Slot CODE_BLOCKS[] = {
        { "syntax_keyword", "Keywords like fn, if and return" },
        { "syntax_string", "Strings" },
        { "syntax_comment", "Comments" },
        { "syntax_function", "Functions" },
        { "syntax_type", "Types" },
        { "syntax_number", "Numbers and constants" },
        { "syntax_property", "Fields and properties" },
        { "syntax_punctuation", "Brackets and operators" },
    };
    constexpr Slot CALLOUTS[] = {
        { "callout_note", "> [!note]" },
        { "callout_abstract", "> [!abstract]" },
        { "callout_info", "> [!info]" },
        { "callout_todo", "> [!todo]" },
        { "callout_tip", "> [!tip]" },
        { "callout_success", "> [!success]" },
        { "callout_question", "> [!question]" },
        { "callout_warning", "> [!warning]" },
        { "callout_failure", "> [!failure]" },
        { "callout_danger", "> [!danger]" },
        { "callout_bug", "> [!bug]" },
        { "callout_example", "> [!example]" },
        { "callout_quote", "> [!quote]" },
    };
    constexpr Group GROUPS[] = {
        { "SURFACES", SURFACES },
        { "TEXT", TEXT },
        { "ACCENTS", ACCENTS },
        { "CODE BLOCKS", CODE_BLOCKS },
        { "CALLOUTS", CALLOUTS },
    };

    // A caption row, laid out only when it is in sight.
    void caption(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text)
    {
        // Out of sight, this call claims the caption's height itself, so the rows after it keep
        // their places.
        if (!kit.out_of_sight(ui, CAPTION_HEIGHT))
            kit.caption_inset(ui, text, 0.0f);
    }

    // Draws one slot's swatch, texts and hex field around the row's middle. An edit by picker or
    // by text becomes a SetColor action, and the row goes on showing the colour it read at the
    // start.
    void color_row(gui::ui::Ui& ui, widgets::Kit const& kit, theme::Theme const& theme, std::string_view key,
        std::string_view description, std::vector<settings_page::Action>& actions)
    {
        // A key the theme doesn't have gives no row and takes no room.
        std::optional<Color32> const color = theme.color_at(key);
        if (!color)
            return;
        float const width = ui.available_width();
        Rect const row = ui.allocate_space({ width, ROW_HEIGHT });
        float const x0 = row.min.x;
        float const x1 = row.max.x;
        float const m = row.center().y;
        gui::Painter painter = ui.painter();
        painter.hline(x0, x1, row.max.y - 0.5f, gui::Stroke { 1.0f, theme.border });
        gui::Pos2 const swatch { x0 + 14.0f, m };
        painter.circle_stroke(swatch, 10.5f, gui::Stroke { 1.0f, theme.border });
        widgets::offer_row_name(ui.ctx(), gui::Rect::from_center_size(swatch, { 24.0f, 24.0f }), key, description);
        // The pick is given the slot's own alpha, so choosing another hue leaves a translucent
        // slot as translucent as it was.
        if (std::optional<Color32> const picked
            = kit.color_picker(ui, gui::id::child(gui::id::make("studio-color"), key), *color, swatch))
            actions.emplace_back(sa::SetColor { std::string(key), with_alpha_of(*color, *picked) });

        // The swatch has 36 on the left. The 130 on the right is the hex field's 118 and a gap of
        // 12. A row 600 wide leaves 434 for the texts, from 36 to 470, and the field starts at
        // 482.
        float const text_width = width - 36.0f - 130.0f;
        GalleyRef const title = styled_label(ui, kit.fonts, key, 13.0f, 520.0f, text_width, theme.text, false);
        GalleyRef const under
            = styled_label(ui, kit.fonts, description, 11.5f, 450.0f, text_width, theme.text_faint, false);
        // Centres both lines and the 2 between them as one block: heights of 16 and 14 make 32, so
        // the title starts 16 above the middle.
        float const top = m - (title->size().y + under->size().y + 2.0f) / 2.0f;
        painter.galley({ x0 + 36.0f, top }, title, theme.text);
        painter.galley({ x0 + 36.0f, top + title->size().y + 2.0f }, under, theme.text_faint);

        Rect const hex = Rect::from_min_max({ x1 - 118.0f, m - 15.0f }, { x1, m + 15.0f });
        widgets::offer_row_name(ui.ctx(), hex, fmt::format("{}, as hex", key), description);
        // Unlike a pick, a typed colour is used just as parsed, without the slot's alpha being put
        // back.
        std::optional<std::string> const typed = kit.inside(ui, hex, [&](gui::ui::Ui& area) {
            return kit.value_field(
                area, gui::id::child(gui::id::make("studio-hex"), key), theme::hex_text(*color), "#rrggbb");
        });
        // Text that is no colour is dropped; the field shows the slot again.
        if (typed)
            if (std::optional<Color32> const parsed = theme::parse_color(*typed))
                actions.emplace_back(sa::SetColor { std::string(key), *parsed });
    }

} // namespace

float button_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view caption)
{
    return kit.text_width(ui, caption, 13.0f, 600.0f) + 28.0f;
}

Color32 with_alpha_of(Color32 slot, Color32 picked)
{
    // A slot with alpha 0 stays fully transparent whatever is picked.
    if (slot.a == 0)
        return Color32::TRANSPARENT;
    // The channels are taken out unmultiplied, so that only the slot's alpha is applied to them:
    // an opaque (200, 100, 50) picked for a slot at alpha 128 gives straight (200, 100, 50) at
    // 128.
    std::uint8_t straight[4];
    picked.to_unmultiplied(straight);
    return Color32::from_rgba_unmultiplied(straight[0], straight[1], straight[2], slot.a);
}

void Studio::show(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    draw(ui, context.settings, context.env, context.actions);
}

void Studio::draw(gui::ui::Ui& ui, settings::Settings& settings, settings_page::SettingsEnv const& env,
    std::vector<settings_page::Action>& actions)
{
    widgets::Kit const kit { env.theme, env.fonts };
    preview(ui, kit);
    ui.add_space(14.0f);
    Rect const row = ui.allocate_space({ ui.available_width(), 32.0f });
    // The order has to match StudioTab, because the index is cast to and from it: Colors is 0 and
    // Icons is 1.
    widgets::Choice const choices[]
        = { { .icon = Icon::Appearance, .label = "Colors" }, { .icon = Icon::Image, .label = "Icons" } };
    // An index StudioTab has no value for is ignored. The new tab is set before the branch below,
    // so a click opens it in the same frame.
    if (std::optional<std::size_t> const pick = kit.segmented_with(ui, Rect::from_min_size(row.min, { 228.0f, 32.0f }),
            gui::id::make("studio-tab"), choices, static_cast<std::size_t>(tab));
        pick && *pick < 2)
        tab = static_cast<StudioTab>(*pick);
    ui.add_space(12.0f);
    if (tab == StudioTab::Colors)
        colors(ui, kit, env, actions);
    else
        icons(ui, kit, settings, env, actions);
    ui.add_space(16.0f);
}

// Lays out the head row, the note about saving, the fixed groups and then the plugins' colours.
// The typed name is the only member it changes.
void Studio::colors(gui::ui::Ui& ui, widgets::Kit const& kit, settings_page::SettingsEnv const& env,
    std::vector<settings_page::Action>& actions)
{
    theme::Theme const& theme = kit.theme;
    // The field edits this copy, which reaches the member only on a change. The note and the save
    // below read the copy too, so they go by what was typed in this frame.
    std::string shown = name.value_or(theme.name);
    bool const unsaved = env.unsaved_theme;

    Rect const head = ui.allocate_space({ ui.available_width(), 32.0f });
    float const save_width = button_width(ui, kit, "Save theme");
    float const revert_width = button_width(ui, kit, "Revert");
    Rect const save
        = Rect::from_min_max({ head.max.x - save_width, head.min.y + 1.0f }, { head.max.x, head.max.y - 1.0f });
    // Where the name field ends: 8 short of Save, and further left by Revert's width and another 8
    // when there is something to revert. The buttons are placed first and the field gets the rest.
    float field_right = save.min.x - 8.0f;
    bool saved = false;
    bool reverted = false;
    if (unsaved) {
        Rect const revert
            = Rect::from_min_max({ field_right - revert_width, head.min.y + 1.0f }, { field_right, head.max.y - 1.0f });
        reverted = kit.button_with(ui, revert, gui::id::make("studio-revert"), std::nullopt, "Revert",
                          widgets::ButtonStyle::Plain)
                       .clicked();
        field_right -= revert_width + 8.0f;
    }
    kit.inside(ui, Rect::from_min_max(head.min, { field_right, head.max.y }), [&](gui::ui::Ui& area) {
        widgets::Field field(kit, gui::id::make("studio-name"), shown);
        field.icon = Icon::Rename;
        field.hint = "Theme name";
        field.height = 30.0f;
        if (field.show(area).changed())
            name = shown;
    });
    saved = kit.button_with(
                   ui, save, gui::id::make("studio-save"), std::nullopt, "Save theme", widgets::ButtonStyle::Primary)
                .clicked();
    // A save wins over a revert, so one frame doesn't send both.
    if (saved) {
        actions.emplace_back(sa::SaveTheme { std::string(wendle_shared::utf8::trim(shown)) });
        name.reset();
    } else if (reverted) {
        actions.emplace_back(sa::RevertTheme {});
        name.reset();
    }

    ui.add_space(8.0f);
    std::string const file = fmt::format("themes/{}.toml", theme::slug(shown));
    kit.note_with(ui,
        unsaved ? fmt::format("Unsaved. The whole app shows these colors until you save them to {} or revert.", file)
                : fmt::format("Colors change across the app as you edit them. Saving writes {} and picks it.", file),
        theme.text_faint, std::nullopt);

    // Sight is tested row by row, so a group partly in view lays out just the rows that show.
    for (Group const& group : GROUPS) {
        caption(ui, kit, group.caption);
        for (Slot const& slot : group.slots)
            if (!kit.out_of_sight(ui, ROW_HEIGHT))
                color_row(ui, kit, theme, slot.key, slot.description, actions);
    }
    // The name starts empty, so the flag is needed to give a leading plugin with an empty name its
    // caption. A caption goes wherever the plugin differs from the entry before, so a plugin's
    // colours must stand together in the list to share one.
    std::string_view last_group;
    bool first = true;
    std::vector<theme::PluginColor> const& plugin_colors = theme.plugin_colors;
    for (std::size_t i = 0; i < plugin_colors.size(); ++i) {
        // Below the view every row is out of sight: what is left takes its
        // room in one claim, as each row would have, so hundreds of plugin
        // colours cost a long list no more than a short one.
        if (ui.cursor().y > ui.clip_rect().max.y) {
            // Adds up heights as the rows themselves would take them: three colours of one new
            // plugin give 28 for the caption and 3 * 44 for the colours, 160 in all.
            float rest = 0.0f;
            // Captions count too, since each separate claim would bring its own item spacing. The
            // single claim brings one spacing itself, so one less than the rows is added. The loop
            // starts at a valid index, so this is at least 1 and the subtraction can't wrap.
            std::size_t rows = 0;
            for (std::size_t k = i; k < plugin_colors.size(); ++k) {
                if (first || plugin_colors[k].plugin != last_group) {
                    rest += CAPTION_HEIGHT;
                    ++rows;
                    last_group = plugin_colors[k].plugin;
                    first = false;
                }
                rest += ROW_HEIGHT;
                ++rows;
            }
            (void)kit.out_of_sight(ui, rest + static_cast<float>(rows - 1) * ui.item_spacing().y);
            break;
        }
        theme::PluginColor const& color = plugin_colors[i];
        if (first || color.plugin != last_group) {
            if (!kit.out_of_sight(ui, CAPTION_HEIGHT))
                kit.caption_inset(ui, wendle_shared::unicode::to_upper(color.plugin), 0.0f);
            last_group = color.plugin;
            first = false;
        }
        if (!kit.out_of_sight(ui, ROW_HEIGHT))
            color_row(ui, kit, theme, color.name, color.label, actions);
    }
}

} // namespace wendle_ui::studio
