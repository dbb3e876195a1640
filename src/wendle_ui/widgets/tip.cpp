/*
 * Gives a widget's tooltip two outlets: its text goes into the widget's accessibility node, and a
 * hover card is measured and filled with the same text. `tip` does both, while the header's
 * templates share `tip_wanted`, `tip_held` and `show` with it. The card's owner id derives from
 * the widget's id, which is how a later frame finds a card that is still live.
 */
#include "wendle_ui/widgets/tip.hpp"

#include <cmath>

#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/hover_card.hpp"

namespace wendle_ui::widgets {

namespace {

    using Role = gui::accessibility::Role;

    constexpr float WRAP = 300.0f;
    constexpr float FIRST_SIZE = 12.5f;
    constexpr float REST_SIZE = 11.5f;
    // Widgets closer than this to the window's bottom get their tips above.
    constexpr float BOTTOM_BAND = 120.0f;

    void name_widget(gui::Response const& response, std::string_view text)
    {
        gui::accessibility::Node* node = gui::access_node(*response.ctx, response.id);
        if (!node)
            return;
        // The role is settled before the text is placed, because it picks the field: a label
        // carries its text in `value`, other roles in `label`. A button already labelled "Save"
        // and tipped "Save the file" keeps its label and takes the tip as description.
        if (node->role == Role::Unknown)
            node->role = response.sense.click ? Role::Button : Role::Label;
        std::string& main = node->role == Role::Label ? node->value : node->label;
        if (main.empty())
            main = std::string(text);
        else if (main != text)
            node->description = std::string(text);
    }

    void paint_line(gui::ui::Ui& ui, GalleyRef const& line, gui::Color32 color)
    {
        // Space is taken for an empty line too, so a text that begins with a newline keeps its
        // rows apart.
        gui::Rect at = ui.allocate_space(line->size());
        if (line->char_count() > 0)
            ui.painter().galley(at.min, line, color);
    }

} // namespace

gui::LayerId context_menu_layer()
{
    static gui::LayerId const layer { gui::Order::Foreground, gui::id::make("context-menu") };
    return layer;
}

gui::Id tip_id(gui::Id widget)
{
    return gui::id::child(widget, "tip");
}

bool Tip::tip_wanted(gui::Response const& response)
{
    return response.hovered && !gui::layer_visible(*response.ctx, context_menu_layer());
}

bool Tip::tip_held(gui::Response const& response)
{
    return card_live(*response.ctx, tip_id(response.id));
}

gui::Response Tip::tip(gui::Response const& response, Kit const& kit, std::string_view text)
{
    if (!response.ctx)
        return response;
    name_widget(response, text);
    bool wanted = tip_wanted(response);
    // A live card is still shown with `wanted` false, so that it can fade out.
    if (wanted || tip_held(response))
        show(response, kit, wanted, text);
    return response;
}

void Tip::show(gui::Response const& response, Kit const& kit, bool wanted, std::string_view text)
{
    if (text.empty())
        return;
    gui::Context& ctx = *response.ctx;
    // Only the first newline splits: "a\nb\nc" gives "a" and "b\nc".
    std::size_t cut = text.find('\n');
    std::string_view first = text.substr(0, cut);
    std::string_view rest = cut == std::string_view::npos ? std::string_view {} : text.substr(cut + 1);

    gui::ui::Ui measure(ctx, response.layer, response.id, response.rect);
    float w1 = paragraph(measure, first, FIRST_SIZE, WRAP, kit.theme.text)->size().x;
    float w2 = rest.empty() ? 0.0f : paragraph(measure, rest, REST_SIZE, WRAP, kit.theme.text_faint)->size().x;
    // Rounding up here and wrapping at `w + 1` below keep a line from breaking at its own measured
    // width: 120.3 becomes 121, wrapped at 122 in a card 139 wide.
    float w = std::ceil(std::max(w1, w2));

    HoverCard card {
        .glow = std::nullopt,
        .kit = kit,
        .id = tip_id(response.id),
        .target = response.rect,
        .width = w + 18.0f,
        .margin = 8.0f,
        .interactive = false,
        .enabled = true,
        .side = response.rect.max.y > ctx.screen_rect().max.y - BOTTOM_BAND ? CardSide::Above : CardSide::Below,
    };
    card.show_in(ctx, wanted, [&](gui::ui::Ui& ui) {
        paint_line(ui, paragraph(ui, first, FIRST_SIZE, w + 1.0f, kit.theme.text), kit.theme.text);
        if (!rest.empty())
            paint_line(ui, paragraph(ui, rest, REST_SIZE, w + 1.0f, kit.theme.text_faint), kit.theme.text_faint);
    });
}

} // namespace wendle_ui::widgets
