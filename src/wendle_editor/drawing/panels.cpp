// The controls over a drawing: the toolbar at the top with the ten tools,
// the stamps button and the buttons plugins put on drawings, and the style
// panel at the left that edits the selection, or the style of what is drawn
// next. Both are cards that take the pointer, so a press on them never
// reaches the drawing underneath.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "gui/interact.hpp"
#include "gui/painter.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_editor::drawing {

using wendle_core::excalidraw::Kind;
using wendle_ui::icons::Icon;

namespace {

    constexpr float BAR_BUTTON = 32.0f;
    // A step is the 32-wide button and a gap of 2. The bar's height is the button with 5 above and
    // below, the same 5 that `button_at` adds.
    constexpr float BAR_STEP = 34.0f;
    constexpr float BAR_HEIGHT = 42.0f;
    constexpr float BAR_GAP = 9.0f;
    constexpr float PANEL_WIDTH = 212.0f;
    // The heights follow from the rows in `panel`: the first label sits 10 down, a row takes 56,
    // and the last control is a slider 18 below its label and 24 tall. Seven rows end at 10 + 6 *
    // 56 + 18 + 24 = 388, which leaves 12 below; text mode has three rows and ends at 164 of 176.
    // A row added or dropped there needs a new height here.
    constexpr float PANEL_HEIGHT = 400.0f;
    constexpr float PANEL_TEXT_HEIGHT = 176.0f;
    constexpr float ROW_STEP = 56.0f;
    // The panel's width less a margin of 12 at each side.
    constexpr float CONTROL_WIDTH = 188.0f;

    struct ToolButton {
        char const* name;
        char const* keys;
        Icon icon;
        Tool tool;
    };
    // The order here sets each button's place and id. The count is also written out as 10 in
    // `toolbar_rect` and as 10 and 11 in `toolbar`, so one entry more or less has to change those
    // too. `keys` is only text for the tip.
    constexpr ToolButton TOOL_BUTTONS[] = {
        { "Hand", "H", Icon::Pan, Tool::Hand },
        { "Select", "V or 1", Icon::Pointer, Tool::Select },
        { "Rectangle", "R or 2", Icon::Rectangle, Tool::Rectangle },
        { "Diamond", "D or 3", Icon::Diamond, Tool::Diamond },
        { "Ellipse", "O or 4", Icon::Ellipse, Tool::Ellipse },
        { "Arrow", "A or 5", Icon::Connector, Tool::Arrow },
        { "Line", "L or 6", Icon::Divider, Tool::Line },
        { "Draw", "P or 7", Icon::Pen, Tool::Draw },
        { "Text", "T or 8", Icon::Type, Tool::Text },
        { "Eraser", "E or 0", Icon::Eraser, Tool::Eraser },
    };

    // These are compared as plain strings with an element's colour, so the same colour written
    // another way, such as "#1E1E1E", marks no swatch.
    constexpr std::array<std::string_view, 5> INKS = { "#1e1e1e", "#e03131", "#2f9e44", "#1971c2", "#f08c00" };
    constexpr std::array<std::string_view, 5> FILLS = { "transparent", "#ffc9c9", "#b2f2bb", "#a5d8ff", "#ffec99" };

    // Labels and values pair up by index, and a picked index goes into the values unchecked, so
    // both arrays of a pair must keep the same length and order.
    constexpr std::string_view FILL_LABELS[] = { "Hatch", "Cross", "Solid" };
    constexpr std::string_view FILL_VALUES[] = { "hachure", "cross-hatch", "solid" };
    constexpr std::string_view WIDTH_LABELS[] = { "Thin", "Bold", "Extra" };
    constexpr float WIDTH_VALUES[] = { 1.0f, 2.0f, 4.0f };
    constexpr std::string_view LINE_LABELS[] = { "Solid", "Dashed", "Dotted" };
    constexpr std::string_view LINE_VALUES[] = { "solid", "dashed", "dotted" };
    constexpr std::string_view ROUGH_LABELS[] = { "Architect", "Artist", "Cartoonist" };
    constexpr float ROUGH_VALUES[] = { 0.0f, 1.0f, 2.0f };
    constexpr std::string_view SIZE_LABELS[] = { "S", "M", "L", "XL" };
    constexpr float SIZE_VALUES[] = { 16.0f, 20.0f, 28.0f, 36.0f };

    bool draws(Tool tool)
    {
        // Text counts as drawing, so the style panel also opens for the text tool with nothing
        // selected.
        return tool != Tool::Select && tool != Tool::Hand && tool != Tool::Eraser;
    }

    // Which choice a value shows as: the one it equals, or `fallback`.
    template<typename T, std::size_t N> std::size_t shown_as(T const (&values)[N], T value, std::size_t fallback)
    {
        // Floats are compared exactly, which holds for values set from these same arrays. One from
        // elsewhere, say a width of 3, shows as the fallback but stays 3 in the style until a
        // choice is picked.
        for (std::size_t i = 0; i < N; ++i) {
            if (values[i] == value)
                return i;
        }
        return fallback;
    }

    Style style_of(Element const& element)
    {
        // Filled by position, four strings and then four numbers, so a swap within either half
        // would still compile and mix up the fields.
        return Style { element.stroke_color, element.background_color, element.fill_style, element.stroke_style,
            element.stroke_width, element.roughness, element.opacity, element.font_size };
    }

    // A card over the drawing that takes the pointer, registered for
    // assistive technology under `salt`.
    void card(gui::ui::Ui& ui, wendle_ui::theme::Theme const& theme, Rect const& area, gui::Id id, char const* label)
    {
        // Callers draw the card before the controls on it; the other way round it would be painted
        // over them.
        gui::Painter painter = ui.painter();
        theme.paint_card(painter, area, 10, theme.raised, 1);
        gui::Response const response = gui::interact(ui.ctx(), area, id, gui::Sense::click_and_drag());
        gui::describe(response, gui::accessibility::Role::Group, std::nullopt, label);
    }

} // namespace

Rect toolbar_rect(Rect const& view, std::size_t plugin_buttons, bool stamps)
{
    // Each button takes one step, with 6 of padding at either end, and the gap for the dividing
    // line is added only when something follows the tools. The tools alone give 10 * 34 + 12 =
    // 352; with stamps and two plugin buttons it is 13 * 34 + 12 + 9 = 463.
    std::size_t const n = plugin_buttons + (stamps ? 1 : 0);
    float const gap = n > 0 ? BAR_GAP : 0.0f;
    float const width = static_cast<float>(n + 10) * BAR_STEP + 12.0f + gap;
    return Rect::from_min_size({ view.center().x - width / 2.0f, view.min.y + 12.0f }, { width, BAR_HEIGHT });
}

Rect panel_rect(Rect const& view, bool text_mode)
{
    // The 66 is the bar's offset of 12, its height of 42 and 12 more, so the panel starts below
    // the bar. `text_mode` changes the height alone, which is why `canvas_rect` and `dock` can
    // pass false and use just the right edge.
    return Rect::from_min_size(
        { view.min.x + 12.0f, view.min.y + 66.0f }, { PANEL_WIDTH, text_mode ? PANEL_TEXT_HEIGHT : PANEL_HEIGHT });
}

void DrawingView::toolbar(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts, DrawingExtras const& extras, DrawingOutput& out)
{
    bool const stamps = !extras.stamps.empty();
    // The width is worked out from the same `stamps` flag and button count that place the buttons
    // below; if they differed, buttons would run past the card or leave it partly empty.
    Rect const bar = toolbar_rect(rect, extras.buttons.size(), stamps);
    card(ui, theme, bar, gui::id::child(m_id, "toolbar"), "Drawing tools");
    wendle_ui::widgets::Kit const kit { theme, fonts };
    auto const button_at = [&](float left) {
        return Rect::from_min_size({ bar.min.x + left, bar.min.y + 5.0f }, { BAR_BUTTON, BAR_BUTTON });
    };
    gui::Id const tools = gui::id::child(m_id, "tool");
    for (std::size_t k = 0; k < std::size(TOOL_BUTTONS); ++k) {
        ToolButton const& button = TOOL_BUTTONS[k];
        // The last tool, k = 9, starts at 6 + 9 * 34 = 312 and ends at 344.
        gui::Response const response = kit.icon_toggle(ui, button_at(6.0f + static_cast<float>(k) * BAR_STEP),
            gui::id::child(tools, k), button.icon, tool == button.tool);
        (void)wendle_ui::widgets::Tip::tip_lazy(
            response, kit, [&] { return std::string(button.name) + "\n" + button.keys; });
        if (response.clicked()) {
            tool = button.tool;
            // The tool keys go on working after a click on the bar.
            focus(ui.ctx());
        }
    }
    if (!stamps && extras.buttons.empty())
        return;
    float const after_tools = 6.0f + 10.0f * BAR_STEP;
    // Taking 1 off makes up for half the gap of 2 that ends the last step: the tools end at 344,
    // the next button starts at 355, and the line falls midway at 346 + 4.5 - 1 = 349.5.
    float const line_x = bar.min.x + after_tools + BAR_GAP / 2.0f - 1.0f;
    ui.painter().vline(line_x, bar.center().y - 11.0f, bar.center().y + 11.0f, gui::Stroke { 1.0f, theme.border });
    if (stamps) {
        gui::Response const response = kit.icon_toggle(
            ui, button_at(after_tools + BAR_GAP), gui::id::child(m_id, "stamps"), Icon::Shapes, stamps_open);
        (void)wendle_ui::widgets::Tip::tip(response, kit, "Stamps");
        if (response.clicked()) {
            stamps_open = !stamps_open;
            focus(ui.ctx());
        }
    }
    // Slots count from 0: the tools fill 0 to 9 and the stamps button, when shown, is 10. The
    // first plugin button then starts at 6 + 11 * 34 + 9 = 389, or at 355 without stamps.
    float const first = stamps ? 11.0f : 10.0f;
    gui::Id const plugins = gui::id::child(m_id, "plugin-button");
    for (std::size_t i = 0; i < extras.buttons.size(); ++i) {
        board::TrayButton const& button = extras.buttons[i];
        Rect const place = button_at(6.0f + (static_cast<float>(i) + first) * BAR_STEP + BAR_GAP);
        gui::Response const response
            = wendle_ui::icon_button(ui, theme, place, gui::id::child(plugins, i), button.icon);
        (void)wendle_ui::widgets::Tip::tip(response, kit, button.tip);
        // The click is only reported: the index into `extras.buttons`, and true for a secondary
        // click. Whoever reads it has to look it up in the same list.
        if (response.clicked() || response.secondary_clicked())
            out.plugin_tool = std::pair { i, response.secondary_clicked() };
    }
}

Element const* DrawingView::first_selected() const
{
    // The order of selection decides, not the order in the drawing. Ids that `find` doesn't know
    // are passed over, so null means that nothing selected could be found.
    for (std::string const& id : selected) {
        if (Element const* found = find(id))
            return found;
    }
    return nullptr;
}

bool DrawingView::styling() const
{
    // A selection counts whatever the tool is, and a drawing tool counts with nothing selected.
    return first_selected() || draws(tool);
}

Rect DrawingView::canvas_rect(Rect const& rect) const
{
    if (!docked)
        return rect;
    // The column is 12 + 212 + 12 = 236 wide. In a view narrower than that the clamp leaves a
    // canvas of no width rather than one with its edges swapped.
    float const edge = std::min(panel_rect(rect, false).max.x + 12.0f, rect.max.x);
    return Rect::from_min_max({ edge, rect.min.y }, rect.max);
}

// Acts only when `styling()` changes, so selecting another element while docked doesn't move the
// drawing again. Docking leaves `pan` alone and keeps the offset apart in `shifted`.
void DrawingView::dock(Rect const& rect)
{
    bool const wanted = styling();
    // During a gesture the change waits for a later call, so the canvas edge doesn't move in the
    // middle of a drag.
    if (gesture || wanted == docked)
        return;
    docked = wanted;
    // Undocked, the drawing stays where it was shown.
    if (!wanted) {
        // The offset goes into `pan` and is cleared in the same step, or it would count twice.
        pan.x += shifted;
        shifted = 0.0f;
        return;
    }
    shifted = 0.0f;
    std::optional<wendle_core::excalidraw::Box> const box = drawing.bounds();
    // An empty drawing has nothing to move, and a box that isn't finite would spread through
    // `shifted` into `pan` on undocking.
    if (!box || !std::ranges::all_of(*box, [](float v) { return std::isfinite(v); }))
        return;
    // What the column would cover of the drawing on screen moves out beside
    // it, strokes and all; the rest stays where it was.
    constexpr float CLEAR = 8.0f;
    // The same edge as in `canvas_rect`, taken as a width; the two have to change together.
    float const column = std::max(std::min(panel_rect(rect, false).max.x + 12.0f, rect.max.x) - rect.min.x, 0.0f);
    float const left = rect.min.x + pan.x + (*box)[0] * zoom;
    float const right = rect.min.x + pan.x + (*box)[2] * zoom;
    float const edge = rect.min.x + column + CLEAR;
    // A drawing wholly off to the left, or already clear of the column, isn't moved. With the view
    // at 0 the edge is 236 + 8 = 244: a drawing from 100 to 500 shifts by 144, and one from -300
    // to 50 is measured from the view's left side and shifts by 244.
    if (right > rect.min.x && left < edge)
        shifted = std::min(edge - std::max(left, rect.min.x), column + CLEAR);
}

void DrawingView::paint_dock(
    gui::ui::Ui& ui, Rect const& rect, Rect const& canvas, wendle_ui::theme::Theme const& theme)
{
    // Undocked, `canvas_rect` gives back the whole rect, so equal left edges mean there is no
    // column to paint.
    if (canvas.min.x <= rect.min.x)
        return;
    Rect const column = Rect::from_min_max(rect.min, { canvas.min.x, rect.max.y });
    gui::Painter painter = ui.painter();
    painter.rect_filled(column, gui::CornerRadius {}, theme.chrome);
    painter.vline(canvas.min.x, rect.min.y, rect.max.y, gui::Stroke { 1.0f, theme.border });
}

void DrawingView::panel(gui::ui::Ui& ui, Rect const& rect, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts, DrawingOutput& out)
{
    Element const* first = first_selected();
    // Asks `docked` rather than `styling()`, so the panel and its column come and go together even
    // while `dock` holds a change back.
    if (!docked)
        return;
    Style const shown = first ? style_of(*first) : style;
    // The first selected element alone decides which rows appear, even in a mixed selection;
    // `restyle` then sorts out by kind what each element takes.
    bool const text_mode = first ? first->kind.tag() == Kind::Text : tool == Tool::Text;
    Rect const area = panel_rect(rect, text_mode);
    card(ui, theme, area, gui::id::child(m_id, "panel"), "Drawing style");

    gui::Context& ctx = ui.ctx();
    wendle_ui::widgets::Kit const kit { theme, fonts };
    // The controls write to this copy, and comparing it with `shown` at the end tells whether
    // there is anything to apply.
    Style wanted = shown;
    float label_y = area.min.y + 10.0f;
    float const left = area.min.x + 12.0f;
    // Each call moves `label_y` on by a row, so the order of the calls below is the order on the
    // panel, and a row that isn't called leaves no hole.
    auto const row = [&](std::string_view label) {
        wendle_ui::GalleyRef const galley
            = wendle_ui::styled_label(ui, fonts, label, 11.0f, 600.0f, 190.0f, theme.text_faint, false);
        ui.painter().galley({ left, label_y }, galley, theme.text_faint);
        Rect const control = Rect::from_min_size({ left, label_y + 18.0f }, { CONTROL_WIDTH, 28.0f });
        label_y += ROW_STEP;
        return control;
    };
    auto const palette = [&](std::string_view label, char const* salt, std::array<std::string_view, 5> const& colours,
                             std::string& value) {
        Rect const control = row(label);
        gui::Id const base = gui::id::child(m_id, salt);
        gui::Painter painter = ui.painter();
        for (std::size_t i = 0; i < colours.size(); ++i) {
            Rect const swatch
                = Rect::from_min_size({ control.min.x + 36.0f * static_cast<float>(i), control.min.y }, { 28, 28 });
            // The swatch ids hang on the salt and the index, so two palettes must not share a
            // salt.
            gui::Response const response
                = gui::interact(ctx, swatch, gui::id::child(base, i), gui::Sense::click_only());
            Rect const inner = swatch.shrink(3.0f);
            // Transparent has no colour to show, so it gets the plain background with a slash
            // across it.
            if (colours[i] == "transparent") {
                painter.rect_filled(inner, gui::CornerRadius::same(6.0f), theme.bg);
                Rect const cross = swatch.shrink(6.0f);
                painter.line_segment(cross.left_bottom(), cross.right_top(), gui::Stroke { 1.5f, theme.danger });
            } else {
                painter.rect_filled(inner, gui::CornerRadius::same(6.0f), color_of(colours[i], theme.is_dark));
            }
            bool const marked = colours[i] == value;
            painter.rect_stroke(swatch, gui::CornerRadius::same(9.0f),
                marked ? gui::Stroke { 2.0f, theme.accent } : gui::Stroke { 1.0f, theme.border },
                gui::StrokeKind::Inside);
            gui::describe(response, gui::accessibility::Role::Button, marked, colours[i]);
            if (response.hovered)
                ctx.set_cursor_icon(gui::output::CursorIcon::PointingHand);
            if (response.clicked())
                value = std::string(colours[i]);
        }
    };
    // Gives the picked index, or nothing when no choice was made in this frame, in which case
    // `wanted` keeps its value.
    auto const choice
        = [&](std::string_view label, char const* salt, std::span<std::string_view const> labels, std::size_t current) {
              return kit.segmented(ui, row(label), gui::id::child(m_id, salt), labels, current);
          };

    palette("STROKE", "ink", INKS, wanted.stroke);
    if (!text_mode) {
        palette("BACKGROUND", "fill-color", FILLS, wanted.background);
        // An unlisted fill shows as choice 2, Solid, without being changed to it.
        std::size_t const fill = shown_as(FILL_VALUES, std::string_view(shown.fill), 2);
        if (auto const picked = choice("FILL", "fill", FILL_LABELS, fill))
            wanted.fill = std::string(FILL_VALUES[*picked]);
        if (auto const picked = choice("STROKE WIDTH", "width", WIDTH_LABELS, shown_as(WIDTH_VALUES, shown.width, 1)))
            wanted.width = WIDTH_VALUES[*picked];
        std::size_t const line = shown_as(LINE_VALUES, std::string_view(shown.stroke_style), 0);
        if (auto const picked = choice("STROKE STYLE", "style", LINE_LABELS, line))
            wanted.stroke_style = std::string(LINE_VALUES[*picked]);
        if (auto const picked = choice("SLOPPINESS", "rough", ROUGH_LABELS, shown_as(ROUGH_VALUES, shown.roughness, 1)))
            wanted.roughness = ROUGH_VALUES[*picked];
    } else if (auto const picked
        = choice("FONT SIZE", "size", SIZE_LABELS, shown_as(SIZE_VALUES, shown.font_size, 1))) {
        wanted.font_size = SIZE_VALUES[*picked];
    }
    Rect const slider = row("OPACITY");
    float opacity = shown.opacity / 100.0f;
    // Opacity is kept as a percentage while the slider works from 0.1 to 1. Rounding takes off
    // what the division and multiplication add, so 0.7 is stored as exactly 70.
    if (kit.slider(ui, Rect::from_min_size(slider.min, { CONTROL_WIDTH, 24.0f }), gui::id::child(m_id, "opacity"),
            opacity, 0.1f, 1.0f, 0.1f))
        wanted.opacity = std::round(opacity * 100.0f);

    // Leaving here on most frames matters: going on would take an undo snapshot and report a
    // change each time the panel is drawn.
    if (wanted == shown)
        return;
    // Undo and the tool keys go on working after a click on the panel.
    focus(ctx);
    // With nothing selected only the style for the next element changes. The drawing stays as it
    // is, so there is no undo step and nothing to report.
    if (!first) {
        style = wanted;
        return;
    }
    restyle(wanted);
    changed(out);
}

void DrawingView::restyle(Style const& wanted)
{
    style = wanted;
    // The snapshot has to come before the first element is written to, or undo would bring back
    // the new style.
    remember();
    // Read once, so the elements of one change carry the same time.
    std::uint64_t const now = now_millis();
    for (std::string const& id : selected) {
        Element* element = find(id);
        if (!element)
            continue;
        element->stroke_color = wanted.stroke;
        // Text takes only the stroke colour, font size and opacity; its other style fields stay as
        // they were, and shapes in turn don't take the font size.
        if (element->kind.tag() == Kind::Text) {
            if (element->font_size != wanted.font_size) {
                // The box grows with the letters from its top left corner: from size 20 to 28 the
                // factor is 1.4, and 100 by 25 becomes 140 by 35. The floor of 1 keeps a font size
                // of 0 from dividing by zero.
                float const grow = wanted.font_size / std::max(element->font_size, 1.0f);
                element->font_size = wanted.font_size;
                element->width *= grow;
                element->height *= grow;
            }
        } else {
            element->background_color = wanted.background;
            element->fill_style = wanted.fill;
            element->stroke_width = wanted.width;
            element->stroke_style = wanted.stroke_style;
            element->roughness = wanted.roughness;
        }
        element->opacity = wanted.opacity;
        element->touched(now);
    }
}

} // namespace wendle_editor::drawing
