#include "wendle_ui/menu.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "gui/interact.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "wendle_ui/widgets/icon.hpp"

namespace wendle_ui::menu {

namespace {

    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    constexpr float MIN_WIDTH = 200.0f;
    constexpr float MAX_WIDTH = 420.0f;
    constexpr float MARGIN = 5.0f;
    constexpr float EDGE = 8.0f;
    constexpr float LABEL_POINTS = 13.5f;
    constexpr float CAPTION_POINTS = 12.5f;
    constexpr float TRAILING_POINTS = 12.0f;
    constexpr float CHOICES_CAPTION_POINTS = 13.0f;

    gui::Id menu_id()
    {
        static gui::Id const id = gui::id::make("context-menu");
        return id;
    }

    gui::Id sub_state_id(double moment)
    {
        static gui::Id const id = gui::id::make("context-menu-sub");
        return gui::id::child(id, std::bit_cast<std::uint64_t>(moment));
    }

    float inset_of(bool icons)
    {
        return icons ? 34.0f : 12.0f;
    }

    widgets::Lead lead_of(std::optional<Mark> const& icon, bool icons)
    {
        if (icon)
            return *icon;
        return icons ? widgets::Lead::blank() : widgets::Lead::none();
    }

    // Pointing at any other row of the top-level menu closes its submenu.
    void close_on_point(gui::Response const& r, std::optional<OpenSub>* sub)
    {
        if (sub && r.hovered)
            sub->reset();
    }

    widgets::Popover popover(widgets::Kit const& kit, gui::Id id, Pos2 at, Size const& size)
    {
        return widgets::Popover { .theme = kit.theme,
            .id = id,
            .pos = at,
            .pivot = gui::Align2::left_top(),
            .parent = std::nullopt,
            .anchor = std::nullopt,
            .width = size.width - 2.0f * MARGIN,
            .max_height = std::nullopt,
            .gap = 0.0f,
            .margin = static_cast<std::uint8_t>(MARGIN),
            .radius = 10 };
    }

} // namespace

namespace detail {

    void Sizer::item(std::string_view label, std::optional<std::string> const& trailing, bool icon, float weight)
    {
        m_height += 30.0f;
        m_label = std::max(m_label, m_measure(label, LABEL_POINTS, weight));
        if (trailing)
            m_trailing = std::max(m_trailing, m_measure(*trailing, TRAILING_POINTS, 450.0f));
        m_icons = m_icons || icon;
    }

    void Sizer::submenu(std::string_view label, bool icon)
    {
        m_height += 30.0f;
        m_label = std::max(m_label, m_measure(label, LABEL_POINTS, 450.0f));
        m_icons = m_icons || icon;
        m_submenu = true;
    }

    void Sizer::choices(std::string_view caption, std::size_t narrow, std::size_t wide)
    {
        m_height += 34.0f;
        m_caption = std::max(m_caption, std::ceil(m_measure(caption, CHOICES_CAPTION_POINTS, 450.0f)) + 2.0f);
        std::size_t const count = narrow + wide;
        if (count > 0) {
            float strip = 26.0f * static_cast<float>(narrow) + 44.0f * static_cast<float>(wide)
                + 4.0f * static_cast<float>(count - 1);
            m_strip = std::max(m_strip, strip);
        }
    }

    void Sizer::caption(std::string_view text)
    {
        m_height += 26.0f;
        m_label = std::max(m_label, m_measure(text, CAPTION_POINTS, 500.0f));
    }

    void Sizer::rule()
    {
        m_height += 9.0f;
    }

    Size Sizer::finish() const
    {
        float const icon_column = m_icons ? 44.0f : 22.0f;
        float const trailing = m_submenu ? std::max(m_trailing, 12.0f) : m_trailing;
        float const plain = trailing + m_label + icon_column + 28.0f + 12.0f;
        float const choices = m_strip > 0.0f ? m_strip + icon_column + m_caption + 12.0f + 10.0f : 0.0f;
        float const cap = std::max(MAX_WIDTH, choices);
        Size out;
        out.height = m_height;
        out.icons = m_icons;
        out.caption_width = m_caption;
        out.width = std::clamp(std::max(plain, choices), MIN_WIDTH, cap);
        return out;
    }

    float label_weight(bool strong, bool checked)
    {
        return strong ? 620.0f : checked ? 560.0f : 450.0f;
    }

    bool item_row(
        gui::ui::Ui& ui, widgets::Kit const& kit, ItemLook const& look, bool icons, std::optional<OpenSub>* sub)
    {
        widgets::Row row(kit, look.label);
        row.lead = lead_of(look.icon, icons);
        row.hover_look = widgets::HoverLook::Menu;
        row.danger = look.danger;
        row.strong = look.strong;
        row.selected = look.checked;
        if (look.checked && !look.danger)
            row.label_color = kit.theme.accent;
        if (look.trailing)
            row.detail = widgets::RowDetail { *look.trailing, std::nullopt };
        if (look.icon_color && !look.danger)
            row.icon_color = kit.theme.resolve(*look.icon_color);
        gui::Response r = row.show_with_trailing(ui).response;
        close_on_point(r, sub);
        if (look.card && look.card->shows()) {
            widgets::CardContent const& content = *look.card;
            widgets::HoverCard const card { .glow = std::nullopt,
                .kit = kit,
                .id = gui::id::child(r.id, "card"),
                .target = r.rect,
                .width = 324.0f,
                .margin = 12.0f,
                .interactive = false,
                .enabled = true,
                .side = content.side };
            card.show_in(ui.ctx(), r.hovered, [&](gui::ui::Ui& inner) {
                inner.set_width(300.0f);
                content.draw(inner, kit);
            });
        }
        return r.clicked();
    }

    void submenu_row(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view label, std::optional<Mark> const& icon,
        bool icons, std::size_t index, std::optional<OpenSub>& sub)
    {
        bool const open = sub && sub->index == index;
        widgets::Row row(kit, label);
        row.lead = lead_of(icon, icons);
        row.hover_look = widgets::HoverLook::Menu;
        row.selected = open;
        gui::Response r = row.show_with_trailing(ui).response;
        gui::Painter p = ui.painter();
        Rect chevron = Rect::from_center_size({ r.rect.max.x - 14.0f, r.rect.center().y }, { 12.0f, 12.0f });
        widgets::paint_icon(kit.theme, p, icons::Icon::Builtin::ChevronRight, chevron, kit.theme.text_faint);
        if (r.hovered || r.clicked())
            sub = OpenSub { index, r.rect };
    }

    std::optional<std::size_t> choices_row(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view caption,
        std::span<widgets::MarkedChoice const> marks, bool icons, float caption_width, std::optional<OpenSub>* sub)
    {
        widgets::ChoiceRow row = kit.choices(ui, caption, inset_of(icons), caption_width, marks);
        close_on_point(row.response, sub);
        return row.picked;
    }

    void caption_row(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text, bool marked, bool icons)
    {
        kit.menu_caption(ui, text, inset_of(icons), marked);
    }

    void rule_row(gui::ui::Ui& ui, widgets::Kit const& kit)
    {
        kit.rule(ui, 6.0f);
    }

    gui::ui::Ui measuring_region(gui::Context& ctx)
    {
        static gui::Id const id = gui::id::child(menu_id(), "measure");
        return gui::ui::Ui(ctx, { gui::Order::Foreground, menu_id() }, id, ctx.screen_rect());
    }

    float measure(gui::Context& ctx, widgets::Kit const& kit, std::string_view text, float points, float weight)
    {
        return kit.text_width(measuring_region(ctx), text, points, weight);
    }

    Frame::Frame(gui::Context& ctx, widgets::Kit const& kit, Opened const& opened)
        : m_ctx(ctx)
        , m_kit(kit)
        , m_opened(opened)
        , m_usable(ctx.screen_rect().shrink(EDGE))
        , m_sub(open_sub(ctx, opened.moment))
    {
    }

    void Frame::menu(Size const& size, widgets::FnRef<void(gui::ui::Ui&, std::optional<OpenSub>&)> rows)
    {
        widgets::Popover pop
            = popover(m_kit, menu_id(), place(m_usable, m_opened.anchor, { size.width, size.height }), size);
        auto shown = pop.show(m_ctx, [&](gui::ui::Ui& ui) { rows(ui, m_sub); });
        m_outside_menu = shown.clicked_outside;
        m_escaped = shown.escaped;
    }

    std::optional<std::size_t> Frame::open_index() const
    {
        return m_sub ? std::optional(m_sub->index) : std::nullopt;
    }

    void Frame::submenu(Size const& size, widgets::FnRef<void(gui::ui::Ui&)> rows)
    {
        widgets::Popover pop = popover(m_kit, gui::id::child(menu_id(), static_cast<std::uint64_t>(m_sub->index)),
            place_submenu(m_usable, m_sub->row, { size.width, size.height }), size);
        auto shown = pop.show(m_ctx, [&](gui::ui::Ui& ui) { rows(ui); });
        m_ctx.move_to_top(pop.layer());
        m_outside_sub = shown.clicked_outside;
        m_escaped = m_escaped || shown.escaped;
    }

    bool Frame::finish()
    {
        gui::Memory& memory = gui::memory_of(m_ctx);
        memory.insert_temp<std::optional<OpenSub>>(sub_state_id(m_opened.moment), m_sub);
        // The press that opened the menu arrives in the frame of the opening
        // moment: only a later one closes it.
        bool const later = m_ctx.input().time > m_opened.moment;
        return m_escaped || (m_outside_menu && m_outside_sub && later);
    }

} // namespace detail

Pos2 place(Rect const& usable, Pos2 anchor, Vec2 size)
{
    Pos2 at = anchor + Vec2 { 2.0f, 2.0f };
    if (at.x + size.x > usable.max.x)
        at.x = anchor.x - 2.0f - size.x;
    if (at.y + size.y > usable.max.y)
        at.y = std::max(usable.max.y - size.y, usable.min.y);
    return at;
}

Pos2 place_submenu(Rect const& usable, Rect const& row, Vec2 size)
{
    Pos2 at { row.max.x - 2.0f, row.min.y - 5.0f };
    if (at.x + size.x > usable.max.x)
        at.x = row.min.x + 2.0f - size.x;
    if (at.y + size.y > usable.max.y)
        at.y = std::max(usable.max.y - size.y, usable.min.y);
    return at;
}

std::optional<OpenSub> open_sub(gui::Context& ctx, double moment)
{
    return gui::memory_of(ctx).get_copy<std::optional<OpenSub>>(sub_state_id(moment)).value_or(std::nullopt);
}

} // namespace wendle_ui::menu
