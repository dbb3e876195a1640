// The colour and icon pickers of property values: a row showing the value
// that opens a popover under it, named swatches with a custom colour, and a
// searchable grid of icons. Only the open flag and the icon search are
// remembered, in the toolkit's memory under the row's ids.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/row.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::property_types {

namespace {

    constexpr float PICKER_ROW = 28.0f;
    // Distance between swatch centres. The grid of five by two places therefore measures 140 by
    // 56.
    constexpr float SWATCH_PITCH = 28.0f;
    constexpr float ICON_CELL = 30.0f;
    constexpr std::size_t ICONS_A_ROW = 8;
    // Eight cells of 30 fill this width exactly, so it has to change together with ICON_CELL and
    // ICONS_A_ROW.
    constexpr float ICON_POPOVER_WIDTH = 240.0f;

    // The one place that derives the flag's id. picker_row toggles the flag, close clears it and
    // icon_editor reads it again, so all three must agree on the id and on the type bool.
    gui::Id open_flag(gui::Id picker)
    {
        return gui::id::child(picker, "open");
    }

    // Placed 4 units below the row and aligned with its left edge. Both pickers use it, and the
    // icon picker then sets its own width.
    widgets::Popover popover_under(widgets::Kit const& kit, gui::Id picker, gui::Rect const& row)
    {
        widgets::Popover popover { .theme = kit.theme, .id = gui::id::child(picker, "area") };
        popover.pos = { row.min.x, row.max.y + 4.0f };
        // A press on the row toggles the picker itself; it is not outside.
        popover.anchor = row;
        return popover;
    }

    // Takes effect in the next frame, because picker_row has already read the flag for this one.
    void close(gui::Context& ctx, gui::Id picker)
    {
        gui::memory_of(ctx).insert_temp<bool>(open_flag(picker), false);
    }

    // A press in the custom picker's own popup lands outside the swatches'
    // popover, yet belongs to it.
    bool over_custom_popup(gui::Context& ctx, widgets::Kit const& kit, gui::Id custom, gui::LayerId parent)
    {
        std::optional<gui::Pos2> const pos = ctx.input().pointer.latest_pos;
        if (!pos)
            return false;
        // Nothing is shown here. The description is built only to learn which layer the popup has,
        // so its id must match the one the colour picker uses for its popup.
        widgets::Popover popup { .theme = kit.theme, .id = gui::id::child(custom, "popup") };
        popup.parent = parent;
        std::optional<gui::LayerId> const top = gui::layer_at(ctx, *pos);
        return top && *top == popup.layer();
    }

    // Draws the named colours and the custom picker, and returns the text to store if one was
    // chosen in this frame: a swatch's name, or a hex string for a custom colour.
    std::optional<std::string> swatches(
        gui::ui::Ui& body, widgets::Kit const& kit, gui::Id picker, std::string_view text)
    {
        theme::Theme const& theme = kit.theme;
        gui::Rect const area = body.allocate_space({ SWATCH_PITCH * 5.0f, SWATCH_PITCH * 2.0f });
        gui::Painter painter = body.painter();
        std::optional<std::string> picked;
        bool named = false;
        for (std::size_t i = 0; i < SWATCHES.size(); ++i) {
            std::string_view const name = SWATCHES[i];
            // Five to a row: index 7 is column 2 of row 1, its centre 70 right of and 42 below the
            // area's corner. Index 9 would land exactly on the custom picker's place, so only nine
            // names fit.
            gui::Pos2 const centre { area.min.x + SWATCH_PITCH / 2.0f + SWATCH_PITCH * static_cast<float>(i % 5),
                area.min.y + SWATCH_PITCH / 2.0f + SWATCH_PITCH * static_cast<float>(i / 5) };
            gui::Response const swatch
                = widgets::Tip::tip(body.interact(gui::Rect::from_center_size(centre, { 24.0f, 24.0f }),
                                        gui::id::child(picker, name), gui::Sense::click_only()),
                    kit, name);
            // A name the theme has no colour for is still drawn, in the faint text colour, and
            // stays clickable.
            painter.circle_filled(
                centre, swatch.hovered ? 10.0f : 9.0f, theme::named_color(name).value_or(theme.text_faint));
            // Case is ignored, so a stored "Red" rings the swatch "red". The match also decides
            // below what the custom picker starts from.
            if (wendle_shared::ascii::equals_ignoring_case(text, name)) {
                named = true;
                painter.circle_stroke(centre, 12.0f, gui::Stroke { 1.5f, theme.heading });
            }
            if (swatch.clicked())
                picked = std::string(name);
        }
        // The tenth place: any other colour.
        gui::Pos2 const last { area.min.x + SWATCH_PITCH * 4.5f, area.min.y + SWATCH_PITCH * 1.5f };
        // The custom picker gets a starting colour only when no swatch matched, as with a hex
        // value. With a swatch ringed, the custom place starts without one.
        std::optional<gui::Color32> const start = named ? std::nullopt : color_of(text);
        if (std::optional<gui::Color32> const custom
            = kit.color_picker(body, gui::id::child(picker, "custom"), start, last))
            picked = unpremultiplied_hex(*custom);
        return picked;
    }

} // namespace

// Names are tried before colour notation, so a name the theme knows wins. Text that is neither
// gives none, and the row is then shown without a dot.
std::optional<gui::Color32> color_of(std::string_view text)
{
    if (std::optional<gui::Color32> const named = theme::named_color(text))
        return named;
    return theme::parse_color(text);
}

// Color32 stores its channels multiplied by alpha, so they are divided back before writing. The
// alpha itself is dropped: the result has six digits, and a half transparent colour is stored as
// its solid one.
std::string unpremultiplied_hex(gui::Color32 color)
{
    auto straight = [&](std::uint8_t channel) -> unsigned {
        // Alpha 0 would divide by zero, and at 255 the channels are already straight.
        if (color.a == 0 || color.a == 255)
            return channel;
        // Adding a half makes the later cut to an integer round to nearest. With alpha 128, a
        // channel of 64 gives 127.5, then 128, written as "80".
        float const value = static_cast<float>(channel) * 255.0f / static_cast<float>(color.a) + 0.5f;
        // A channel larger than its alpha would pass 255 and index beyond the digits: 200 at alpha
        // 100 gives 510.5 and is held at 255.
        return static_cast<unsigned>(std::clamp(value, 0.0f, 255.0f));
    };
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out = "#";
    for (unsigned const channel : { straight(color.r), straight(color.g), straight(color.b) }) {
        out += DIGITS[channel >> 4];
        out += DIGITS[channel & 15];
    }
    return out;
}

// Draws the row, toggles the flag on a click, and returns the state from before that click. A
// picker therefore appears one frame after the press, and is drawn once more in the frame of the
// press that closes it.
PickerRow picker_row(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id row, std::string_view which,
    std::string_view text, PickerLead lead, bool empty)
{
    gui::Context& ctx = ui.ctx();
    gui::Id const picker = gui::id::child(row, which);
    gui::Rect const rect = ui.allocate_space({ ui.available_width(), PICKER_ROW });
    gui::Id const button = gui::id::child(picker, "row");
    gui::Response const response = ui.interact(rect, button, gui::Sense::click_only());
    if (response.hovered)
        ctx.set_cursor_icon(gui::CursorIcon::PointingHand);

    widgets::Row shown(kit, text.empty() ? std::string_view("None") : text);
    // A swatch takes precedence over an icon; with neither, the row keeps its default lead.
    if (lead.swatch)
        shown.lead = widgets::Lead::dot(*lead.swatch);
    else if (lead.icon)
        shown.lead = widgets::Lead::of(*lead.icon);
    // The caller decides what counts as empty. The colour picker dims only a missing text, the
    // icon picker also a text that names no known icon.
    shown.dim = empty;
    (void)shown.paint(ui, rect, button, response.hovered);

    // Must be read before the toggle below. icon_editor recognises a fresh opening by finding this
    // copy false and the stored flag true.
    bool const open = gui::memory_of(ctx).get_copy<bool>(open_flag(picker)).value_or(false);
    if (response.clicked())
        gui::memory_of(ctx).insert_temp<bool>(open_flag(picker), !open);
    return { picker, rect, open };
}

std::optional<std::string> color_editor(gui::ui::Ui& ui, EditContext& context, std::string_view text)
{
    widgets::Kit const& kit = context.kit;
    std::optional<gui::Color32> const colour = color_of(text);
    PickerRow const row
        = picker_row(ui, kit, context.id, "swatches", text, { .swatch = colour, .icon = std::nullopt }, text.empty());
    if (!row.open)
        return std::nullopt;
    gui::Context& ctx = ui.ctx();
    widgets::Popover const popover = popover_under(kit, row.picker, row.rect);
    // The swatches' result comes back as shown.inner, so a pick is known in the same frame it is
    // made.
    auto const shown = popover.show(ctx, [&](gui::ui::Ui& body) { return swatches(body, kit, row.picker, text); });
    // The test runs only after a press outside, and spares presses on the custom picker's popup,
    // which would otherwise close the swatches beneath it.
    bool const outside
        = shown.clicked_outside && !over_custom_popup(ctx, kit, gui::id::child(row.picker, "custom"), popover.layer());
    // A custom colour closes the popover just as a swatch does, since both arrive as shown.inner.
    if (shown.inner || shown.escaped || outside)
        close(ctx, row.picker);
    return shown.inner;
}

// Expects the search already trimmed and in lower case, as icon_editor passes it, because the
// comparison is an exact substring test. An empty search keeps all icons. Built-ins are returned
// apart from the extras, which are grouped by source.
std::pair<std::vector<icons::Icon>, std::vector<IconGroup>> icon_matches(
    std::string_view search, std::span<icons::Icon const> extra, std::string_view pack)
{
    auto matches
        = [&](icons::Icon icon) { return search.empty() || icon.name().find(search) != std::string_view::npos; };
    std::vector<icons::Icon> builtins;
    for (icons::Icon const icon : icons::Icon::ALL)
        if (matches(icon))
            builtins.push_back(icon);
    std::vector<IconGroup> groups;
    for (icons::Icon const icon : extra) {
        if (!matches(icon))
            continue;
        // An extra icon whose name yields no source is filed under the pack's name.
        std::string source = icons::source_of(icon.name()).value_or(std::string(pack));
        auto group = std::find_if(groups.begin(), groups.end(), [&](IconGroup const& g) { return g.source == source; });
        // Groups stand in the order their first matching icon appears: icons from sources a, b, a
        // give group a with two icons, then b with one. A group is made only for a match, so none
        // is empty.
        if (group == groups.end())
            groups.push_back({ std::move(source), { icon } });
        else
            group->icons.push_back(icon);
    }
    return { std::move(builtins), std::move(groups) };
}

// Picks go into a shared result, so several grids can be drawn in turn. Without a click, picked is
// left as it was.
void icon_grid(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<icons::Icon const> icons,
    std::optional<icons::Icon> current, gui::Id id, std::optional<std::string>& picked)
{
    if (icons.empty())
        return;
    theme::Theme const& theme = kit.theme;
    // Rounds up so that a partly filled last row gets its space: 17 icons need (17 + 7) / 8 = 3
    // rows.
    std::size_t const rows = (icons.size() + ICONS_A_ROW - 1) / ICONS_A_ROW;
    gui::Rect const area = ui.allocate_space({ ICON_POPOVER_WIDTH, ICON_CELL * static_cast<float>(rows) });
    gui::Painter painter = ui.painter();
    for (std::size_t k = 0; k < icons.size(); ++k) {
        icons::Icon const icon = icons[k];
        // Index 10 is column 2 of row 1, with its centre at 75 and 45 within the area.
        gui::Pos2 const centre { area.min.x + ICON_CELL * (static_cast<float>(k % ICONS_A_ROW) + 0.5f),
            area.min.y + ICON_CELL * (static_cast<float>(k / ICONS_A_ROW) + 0.5f) };
        gui::Rect const hit = gui::Rect::from_center_size(centre, { 26.0f, 26.0f });
        // The id is made from the icon's name under the grid's own id, so a name that occurs in
        // two grids does not clash.
        gui::Response const cell = widgets::Tip::tip(
            ui.interact(hit, gui::id::child(id, icon.name()), gui::Sense::click_only()), kit, icon.name());
        // Equal icons are the same built-in or the same registered name.
        bool const is_current = current && *current == icon;
        if (is_current)
            painter.rect_filled(hit, gui::CornerRadius::same(6), theme.active);
        else if (cell.hovered)
            painter.rect_filled(hit, gui::CornerRadius::same(6), theme.hover);
        theme.icon_pack.paint_up_to(painter, icon, gui::Rect::from_center_size(centre, { 16.0f, 16.0f }),
            is_current ? theme.accent : theme.text_muted);
        if (cell.clicked())
            picked = std::string(icon.name());
    }
}

std::optional<std::string> icon_editor(gui::ui::Ui& ui, EditContext& context, std::string_view text)
{
    widgets::Kit const& kit = context.kit;
    theme::Theme const& theme = kit.theme;
    // None when the text names no known icon. The row then still shows the text, dimmed and
    // without an icon, and no cell is marked as current.
    std::optional<icons::Icon> const current = icons::Icon::by_name(text);
    PickerRow const row
        = picker_row(ui, kit, context.id, "icons", text, { .swatch = std::nullopt, .icon = current }, !current);
    gui::Context& ctx = ui.ctx();
    // Derived here rather than inside the popover, because focus is requested a frame before the
    // field is first drawn.
    gui::Id const field_id = gui::id::child(row.picker, "search");
    gui::Id const query_id = gui::id::child(row.picker, "query");
    if (!row.open) {
        // Opened by this frame's click: typing goes to the search at once.
        if (gui::memory_of(ctx).get_copy<bool>(open_flag(row.picker)).value_or(false))
            gui::request_focus(ctx, field_id);
        return std::nullopt;
    }
    // The field edits this local copy, so the text survives to the next frame only by being
    // written back at the end.
    std::string search = gui::memory_of(ctx).get_copy<std::string>(query_id).value_or(std::string {});
    widgets::Popover popover = popover_under(kit, row.picker, row.rect);
    popover.width = ICON_POPOVER_WIDTH;
    auto const shown = popover.show(ctx, [&](gui::ui::Ui& body) {
        std::optional<std::string> picked;
        widgets::Field field(kit, field_id, search);
        field.hint = "Search icons";
        field.height = 30.0f;
        (void)field.show(body);
        body.add_space(6.0f);
        // Only the copy used for matching is trimmed and lowered; the field keeps what was typed.
        // " Star " searches for "star".
        std::string const wanted = wendle_shared::ascii::lower(wendle_shared::utf8::trim(search));
        std::vector<icons::Icon> const extra = theme.icon_pack.extra();
        auto const [builtins, groups] = icon_matches(wanted, extra, theme.icon_pack.name);
        gui::ScrollArea(gui::id::child(row.picker, "scroll")).max_height(270.0f).show(body, [&](gui::ui::Ui& list) {
            if (builtins.empty() && groups.empty()) {
                kit.note_with(list, "No icon by that name.", theme.text_faint, std::nullopt);
                return;
            }
            icon_grid(list, kit, builtins, current, gui::id::child(row.picker, "builtin"), picked);
            for (IconGroup const& group : groups) {
                list.add_space(8.0f);
                kit.caption_inset(list, wendle_shared::ascii::upper(group.source), 0.0f);
                icon_grid(list, kit, group.icons, current, gui::id::child(row.picker, group.source), picked);
            }
        });
        // Offered only when there is something to clear. It stays outside the scroll area, so it
        // can be reached however long the list is.
        if (!text.empty()) {
            body.add_space(4.0f);
            widgets::Row none(kit, "None");
            none.lead = widgets::Lead::of(icons::Icon::Close);
            if (none.show_with_trailing(body).response.clicked())
                picked = std::string {};
        }
        return picked;
    });
    gui::Memory& memory = gui::memory_of(ctx);
    // Dropping the search with the popover lets the next opening after a pick, Escape or an
    // outside press start with an empty field.
    if (shown.inner || shown.escaped || shown.clicked_outside) {
        close(ctx, row.picker);
        memory.remove<std::string>(query_id);
    } else {
        memory.insert_temp<std::string>(query_id, std::move(search));
    }
    return shown.inner;
}

} // namespace wendle_ui::property_types
