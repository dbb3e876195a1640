/*
 * Draws a bar of tools in a left, a centre and a right zone and returns the value the user picked
 * this frame, if any. The tools are first folded to the bar's width, then all zones are measured,
 * and then each tool is placed and drawn as a plain button, a dropdown, a size table or a grid of
 * tiles, by its kind and choices. Picks land in one shared value that is handed back at the end.
 * Open popovers, the last colour and the folded list are remembered in the context under ids
 * derived from the bar and the tool, so those ids must stay the same between frames.
 */
#include "wendle_ui/toolbar/bar.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "gui/interact.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/choice.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::toolbar {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using Role = gui::accessibility::Role;

    constexpr float HEIGHT = 26.0f;
    constexpr float BUTTON = 26.0f;
    constexpr float DROPDOWN = 78.0f;
    constexpr float GAP = 2.0f;
    constexpr float GROUP_GAP = 8.0f;
    constexpr float INSET = 8.0f;
    /// Between the zones, as the bar's measure counts them.
    constexpr float ZONE_GAP = 10.0f;
    /// Between a tool's bottom and the popover it opens.
    constexpr float DROP = 6.0f;
    constexpr float TABLE_WIDTH = 149.0f;
    /// Below this fade the buttons look but do not listen.
    constexpr float LIVE_FADE = 0.9f;

    // Tools are drawn zone by zone in this order, so their order in the list matters only within a
    // zone.
    constexpr Zone ZONES[] = { Zone::Left, Zone::Center, Zone::Right };

    // Has to agree with `Drawing::tool`, which sends just these tools to `dropdown`; otherwise the
    // width reserved would not match what is drawn.
    bool is_dropdown(ToolItem const& tool)
    {
        return tool.kind == ToolKind::Button && !tool.choices.empty();
    }

    float drawn_width(ToolItem const& tool)
    {
        return is_dropdown(tool) ? DROPDOWN : BUTTON;
    }

    /// The width a zone's tools take, the gaps between them included; none
    /// when the zone has no tools.
    std::optional<float> zone_width(std::span<ToolItem const> tools, Zone zone)
    {
        float sum = 0.0f;
        // The group of the last tool counted in this zone, null before the first. Tools of other
        // zones are skipped and do not break a group.
        std::string const* group = nullptr;
        for (ToolItem const& t : tools) {
            if (t.zone != zone)
                continue;
            if (group && *group != t.group)
                sum += GROUP_GAP;
            sum += measure(t);
            group = &t.group;
        }
        if (!group)
            return std::nullopt;
        // No gap follows the last tool, so one comes off. If `measure` gives 28 for a plain
        // button, three of them in groups a, a, b make 28 + 28 + 8 + 28 - 2 = 90, just what the
        // stepping in `show` covers.
        return std::max(sum - GAP, 0.0f);
    }

    // Centred on the bar, but kept clear of a long left or right zone while
    // there is room between them, so that no tool is drawn over another.
    float center_start(Rect const& rect, float width, std::optional<float> left, std::optional<float> right)
    {
        float const centred = rect.center().x - width / 2.0f;
        // In a bar from 0 to 600 a centre zone 100 wide would start at 250; a left zone 300 wide
        // raises the lowest start to 8 + 300 + 10 = 318, and the zone moves there.
        float const lowest = left ? rect.min.x + INSET + *left + ZONE_GAP : rect.min.x;
        float const highest = (right ? rect.max.x - INSET - *right - ZONE_GAP : rect.max.x) - width;
        // No place clears both neighbours. Leaving here also keeps std::clamp from getting a lower
        // bound above its upper one, which it does not allow.
        if (lowest > highest)
            return centred;
        return std::clamp(centred, lowest, highest);
    }

    // Text starting with # is parsed as a colour, anything else is looked up as a key. Either way
    // may give nothing, and the caller then keeps its own colour.
    std::optional<Color32> resolve(std::string_view text, ColorLookup lookup)
    {
        if (text.starts_with('#'))
            return theme::parse_color(text);
        return lookup(text);
    }

    // The frame's one answer. An absent or empty text is ignored and so cannot wipe out an earlier
    // pick; of two real picks the later one drawn wins.
    struct Picked {
        std::optional<std::string> value;
        void give(std::optional<std::string> text)
        {
            if (text && !text->empty())
                value = std::move(text);
        }
    };

    // A child id of its own for the open flag, apart from the id the tool interacts under.
    gui::Id open_id(gui::Id tool)
    {
        return gui::id::child(tool, "open");
    }

    gui::Id last_id(gui::Id tool)
    {
        return gui::id::child(tool, "last");
    }

    // The colour bar under a colour tool's icon: the selected colour, else
    // the one last picked.
    void paint_swatch(
        gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, ToolItem const& tool, gui::Id id, float fade)
    {
        std::optional<std::string> text;
        // A `selected` past the end of the choices means that none is selected.
        if (tool.selected < tool.choices.size())
            text = tool.choices[tool.selected].label;
        else
            text = gui::memory_of(ui.ctx()).get_copy<std::string>(last_id(id));
        if (!text)
            return;
        std::optional<Color32> color = tile_color(kit.theme, *text);
        if (!color)
            return;
        float const middle = rect.center().y;
        Rect bar({ rect.center().x - 6.5f, middle + 5.0f }, { rect.center().x + 6.5f, middle + 7.5f });
        ui.painter().rect_filled(bar, gui::CornerRadius::same(1), theme::scaled(*color, fade));
    }

    /// The bar's tools as last folded, and what they were folded from: a
    /// steady frame compares and copies nothing.
    struct Folded {
        // No real bar has a negative width, so the first frame always folds.
        float width = -1.0f;
        std::vector<ToolItem> given;
        std::optional<std::vector<ToolItem>> tools;
    };

    // The result points either into the context's memory or at the caller's own `tools`, so it is
    // meant for use within this frame and not for keeping.
    std::span<ToolItem const> gathered(gui::Context& ctx, gui::Id bar, std::span<ToolItem const> tools, float width)
    {
        Folded& f = gui::memory_of(ctx).get_temp_or_insert<Folded>(gui::id::child(bar, "gathered"));
        // Folding is done again only when the width or a tool differs from the last time.
        if (f.width != width || !std::ranges::equal(f.given, tools)) {
            Gathered made = gather_up(tools, width);
            f.width = width;
            f.given.assign(tools.begin(), tools.end());
            // When nothing had to be folded no second copy is kept, and the caller's list is used
            // as it is.
            if (made.folded())
                f.tools.emplace(made.tools().begin(), made.tools().end());
            else
                f.tools.reset();
        }
        return f.tools ? std::span<ToolItem const>(*f.tools) : tools;
    }

    // Carries what each tool of one `show` call needs. It holds references to the ui and the kit,
    // so it must not outlive that call.
    class Drawing {
    public:
        Drawing(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Id bar, float fade, ColorLookup lookup)
            : m_ui(ui)
            , m_kit(kit)
            , m_bar(bar)
            , m_fade(fade)
            , m_lookup(lookup)
        {
        }

        void tool(ToolItem const& tool, Rect const& rect)
        {
            // The table is tested first because its popover does not use the choices: with an
            // empty list it would otherwise be drawn as a plain button. A colour tool without
            // choices does end up as one.
            if (tool.kind == ToolKind::TableSize)
                table(tool, rect);
            else if (tool.choices.empty())
                plain(tool, rect);
            else if (tool.kind == ToolKind::Button)
                dropdown(tool, rect);
            else
                tiles(tool, rect);
        }

        Picked picked;

    private:
        std::optional<std::string_view> label_of(ToolItem const& tool) const
        {
            if (tool.text)
                return *tool.text;
            return std::nullopt;
        }

        void plain(ToolItem const& tool, Rect const& rect)
        {
            // `button` also does the drawing, so it has to stay on the left of the test for a
            // command.
            if (button(m_ui, m_kit, rect, m_bar, tool, label_of(tool), tool.on, m_fade, m_lookup) && tool.command)
                picked.give(*tool.command);
        }

        void dropdown(ToolItem const& tool, Rect const& rect)
        {
            gui::Id const id = tool_id(m_bar, tool.id);
            // Refilled every frame, so it never names a label of an older
            // list, in room kept from the frame before.
            auto& options = gui::memory_of(m_ui.ctx())
                                .get_temp_or_insert<std::vector<widgets::Choice>>(gui::id::child(id, "options"));
            options.clear();
            for (ToolChoice const& c : tool.choices)
                options.push_back(widgets::Choice { .label = c.label });
            auto pick = m_kit.select_with(m_ui, rect, id, options, tool.selected);
            // The index is checked against the list before it is used, and a choice with an empty
            // value picks nothing.
            if (pick && *pick < tool.choices.size())
                picked.give(tool.choices[*pick].value);
        }

        // Opens at the tool's left edge, DROP points below it, as a child of the layer the bar is
        // drawn in.
        widgets::Popover popover_at(Rect const& rect, gui::Id id, float width, std::uint8_t margin) const
        {
            widgets::Popover p { .theme = m_kit.theme, .id = id };
            p.pos = { rect.min.x, rect.max.y + DROP };
            p.parent = m_ui.layer_id();
            p.anchor = rect;
            p.width = width;
            p.margin = margin;
            p.radius = 10;
            return p;
        }

        void table(ToolItem const& tool, Rect const& rect)
        {
            gui::Id const id = tool_id(m_bar, tool.id);
            gui::Memory& memory = gui::memory_of(m_ui.ctx());
            bool open = memory.get_copy<bool>(open_id(id)).value_or(false);
            // The click is handled before the popover is drawn: a click on the button of an open
            // table turns `open` off, and the popover is skipped this frame. The button itself is
            // still painted with the state from before the click.
            if (button(m_ui, m_kit, rect, m_bar, tool, label_of(tool), tool.on || open, m_fade, m_lookup))
                open = !open;
            if (open) {
                widgets::Popover p = popover_at(rect, gui::id::child(id, "grid"), TABLE_WIDTH, 8);
                auto shown
                    = p.show(m_ui.ctx(), [&](gui::ui::Ui& body) { return table_picker(body, m_kit, TABLE_WIDTH); });
                if (shown.inner) {
                    picked.give(std::move(shown.inner));
                    open = false;
                } else if (shown.clicked_outside || shown.escaped) {
                    open = false;
                }
            }
            // Stored last, after the button, a pick, an outside press or Escape has had its say.
            memory.insert_temp<bool>(open_id(id), open);
        }

        void tiles(ToolItem const& tool, Rect const& rect)
        {
            bool const colors = tool.kind == ToolKind::Colors;
            gui::Id const id = tool_id(m_bar, tool.id);
            gui::Context& ctx = m_ui.ctx();
            gui::Memory& memory = gui::memory_of(ctx);
            bool open = memory.get_copy<bool>(open_id(id)).value_or(false);
            std::optional<std::string_view> text;
            // A tool that is not for colours shows its selected label in place of the icon; a
            // colour tool keeps the icon and gets the swatch.
            if (!colors && tool.selected < tool.choices.size())
                text = tool.choices[tool.selected].label;
            if (button(m_ui, m_kit, rect, m_bar, tool, text, tool.on || open, m_fade, m_lookup))
                open = !open;
            if (colors)
                paint_swatch(m_ui, m_kit, rect, tool, id, m_fade);
            if (open) {
                // Six columns for colours make a grid 200 points wide; other tools use one column
                // per choice up to four, so three choices take 98.
                std::size_t const columns = colors ? 6 : std::min<std::size_t>(tool.choices.size(), 4);
                gui::Id const custom = gui::id::child(id, "custom");
                widgets::Popover p
                    = popover_at(rect, gui::id::child(id, "tiles"), grid_width(columns), colors ? 10 : 6);
                std::optional<std::string> result;
                auto shown
                    = p.show(ctx, [&](gui::ui::Ui& body) { tile_picker(body, m_kit, tool, colors, result, custom); });
                if (result) {
                    // Has to come before the move below, which empties `result`.
                    if (colors)
                        remember(tool, id, *result);
                    picked.give(std::move(result));
                    open = false;
                } else if ((shown.clicked_outside || shown.escaped) && !over_custom_popup(custom)) {
                    open = false;
                }
            }
            memory.insert_temp<bool>(open_id(id), open);
        }

        // A press in the custom picker's own popup lands outside the grid's
        // popover, yet belongs to it.
        bool over_custom_popup(gui::Id custom) const
        {
            gui::Context& ctx = m_ui.ctx();
            std::optional<Pos2> pos = ctx.input().pointer.latest_pos;
            if (!pos)
                return false;
            // Never shown; it is built only to learn the layer the custom picker's popup has. The
            // id and the parent therefore have to match those of that popup.
            widgets::Popover popup { .theme = m_kit.theme, .id = gui::id::child(custom, "popup") };
            popup.parent = m_ui.layer_id();
            std::optional<gui::LayerId> top = gui::layer_at(ctx, *pos);
            return top && *top == popup.layer();
        }

        // Keeps the colour in the form `paint_swatch` reads: "text-color:#ff8800" is kept as
        // "#ff8800", while a value from the list is kept as the label of its choice. A value found
        // nowhere, or "none", clears the memory.
        void remember(ToolItem const& tool, gui::Id id, std::string const& result) const
        {
            constexpr std::string_view CUSTOM = "text-color:";
            std::optional<std::string> last;
            if (result.starts_with(CUSTOM)) {
                last = result.substr(CUSTOM.size());
            } else {
                auto it = std::ranges::find(tool.choices, result, &ToolChoice::value);
                if (it != tool.choices.end())
                    last = it->label;
            }
            gui::Memory& memory = gui::memory_of(m_ui.ctx());
            if (!last || *last == "none")
                memory.remove<std::string>(last_id(id));
            else
                memory.insert_temp<std::string>(last_id(id), std::move(*last));
        }

        gui::ui::Ui& m_ui;
        widgets::Kit const& m_kit;
        gui::Id m_bar;
        float m_fade;
        ColorLookup m_lookup;
    };

} // namespace

// The "tool" step keeps tools apart from the bar's other children: a tool named "gathered" does
// not share an id with the folded list.
gui::Id tool_id(gui::Id bar, std::string_view id)
{
    return gui::id::child(gui::id::child(bar, "tool"), id);
}

float grid_width(std::size_t columns)
{
    // Without this, zero columns would give a width of -4.
    if (columns == 0)
        return 0.0f;
    auto const c = static_cast<float>(columns);
    return c * 30.0f + (c - 1.0f) * 4.0f;
}

// Draws the button and returns whether it was clicked; any open state is up to the caller. With
// `text` the label takes the icon's place.
bool button(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, gui::Id bar, ToolItem const& tool,
    std::optional<std::string_view> text, bool active, float fade, ColorLookup lookup)
{
    theme::Theme const& theme = kit.theme;
    // A disabled or faded button still senses hovering, so its tip keeps working while clicks are
    // not taken.
    bool const live = tool.enabled && fade > LIVE_FADE;
    gui::Response r = ui.interact(rect, tool_id(bar, tool.id), live ? gui::Sense::click_only() : gui::Sense::hover());
    widgets::describe(r, Role::Button, active ? std::optional<bool>(true) : std::nullopt, tool.hint);
    if (!tool.hint.empty())
        widgets::Tip::tip(r, kit, tool.hint);

    gui::Painter p = ui.painter();
    bool const hovered = r.hovered && tool.enabled;
    if (active || hovered)
        p.rect_filled(rect, gui::CornerRadius::same(6), theme::scaled(active ? theme.accent_soft : theme.hover, fade));
    Color32 ink = !tool.enabled ? theme.text_faint : active ? theme.accent : hovered ? theme.text : theme.text_muted;
    // The tool's own colour replaces the state's ink, even for a disabled or active button; if it
    // cannot be resolved, the state's ink stays.
    if (tool.color)
        ink = resolve(*tool.color, lookup).value_or(ink);
    // The fade comes last so that it also covers the tool's own colour.
    ink = theme::scaled(ink, fade);
    if (text) {
        GalleyRef label = styled_label(ui, kit.fonts, *text, 11.5f, 600.0f, rect.width(), ink, false);
        p.galley(rect.center() - label->size() / 2.0f, label, ink);
    } else {
        widgets::paint_icon(theme, p, tool.icon, Rect::from_center_size(rect.center(), { 16.0f, 16.0f }), ink);
    }
    return live && r.clicked();
}

std::optional<std::string> show(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, gui::Id bar,
    std::span<ToolItem const> tools, float fade, ColorLookup lookup)
{
    theme::Theme const& theme = kit.theme;
    gui::Painter p = ui.painter();
    p.rect_filled(rect, gui::CornerRadius::same(0), backdrop::fill(ui.ctx(), backdrop::Surface::Bars, theme.chrome));
    p.line_segment({ rect.min.x, rect.max.y - 0.5f }, { rect.max.x, rect.max.y - 0.5f }, { 1.0f, theme.border });
    // The background and the bottom line are painted at full strength whatever the fade. From here
    // on nothing is drawn, and the tools' open flags are neither read nor changed.
    if (fade <= 0.01f)
        return std::nullopt;

    std::span<ToolItem const> const list = gathered(ui.ctx(), bar, tools, rect.width());
    float const top = rect.center().y - HEIGHT / 2.0f;
    Drawing drawing(ui, kit, bar, fade, lookup);
    // All widths are needed before the first tool is placed, since the centre zone has to know how
    // far the right one reaches. They are indexed by the zone's number, and 0 and 2 are read below
    // as left and right, so those numbers must hold.
    std::array<std::optional<float>, 3> widths;
    for (Zone zone : ZONES)
        widths[static_cast<std::size_t>(zone)] = zone_width(list, zone);
    for (Zone zone : ZONES) {
        std::optional<float> const w = widths[static_cast<std::size_t>(zone)];
        if (!w)
            continue;
        // The right zone is placed by its far end: 90 points wide in a bar from 0 to 600, it spans
        // 502 to 592.
        float x = zone == Zone::Left ? rect.min.x + INSET
            : zone == Zone::Center   ? center_start(rect, *w, widths[0], widths[2])
                                     : rect.max.x - INSET - *w;
        std::string const* group = nullptr;
        for (ToolItem const& t : list) {
            if (t.zone != zone)
                continue;
            if (group && *group != t.group)
                x += GROUP_GAP;
            group = &t.group;
            float const width = drawn_width(t);
            drawing.tool(t, Rect::from_min_size({ x, top }, { width, HEIGHT }));
            // The same gaps as in `zone_width`; a change to one without the other would shift the
            // centre and right zones.
            x += width + GAP;
        }
    }
    return std::move(drawing.picked.value);
}

std::optional<std::string> show(gui::ui::Ui& ui, widgets::Kit const& kit, Rect const& rect, gui::Id bar,
    std::span<ToolItem const> tools, float fade)
{
    // A named local, so it lives until the call below has returned.
    auto lookup = [&](std::string_view key) { return kit.theme.color_at(key); };
    return show(ui, kit, rect, bar, tools, fade, lookup);
}

} // namespace wendle_ui::toolbar
