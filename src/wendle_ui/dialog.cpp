#include "wendle_ui/dialog.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "gui/area.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/modal.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_ui::dialog {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;
    using Role = gui::accessibility::Role;

    constexpr float INSET = 22.0f;
    constexpr float BUTTON_GAP = 8.0f;
    constexpr float BUTTONS = 32.0f;
    // Senses clicks without taking the keyboard focus.
    constexpr gui::Sense CLICKS { true, false, false };

    gui::Id card_id()
    {
        static gui::Id const id = gui::id::make("dialog");
        return id;
    }

    gui::Id titled(std::string_view name, std::string_view title)
    {
        return gui::id::child(gui::id::make(name), title);
    }

    widgets::ButtonStyle style_of(ButtonKind kind)
    {
        switch (kind) {
        case ButtonKind::Primary:
            return widgets::ButtonStyle::Primary;
        case ButtonKind::Danger:
            return widgets::ButtonStyle::Danger;
        case ButtonKind::Plain:
            return widgets::ButtonStyle::Plain;
        }
        return widgets::ButtonStyle::Plain;
    }

    std::vector<widgets::GroupLine> lines_of(Dialog const& d, theme::Theme const& t)
    {
        std::vector<widgets::GroupLine> lines;
        lines.reserve(d.rows.size());
        for (Row const& row : d.rows) {
            widgets::GroupLine line { row.icon, row.danger ? t.danger : t.text_muted, row.label, row.pills,
                std::nullopt, false };
            if (!row.detail.empty())
                line.value = row.detail;
            lines.push_back(std::move(line));
        }
        return lines;
    }

    // Whether this is the first frame of a showing: the dialog did not show in
    // the frame before.
    bool first_frame(gui::Context& ctx, std::string_view title)
    {
        gui::Memory& memory = gui::memory_of(ctx);
        gui::Id id = gui::id::child(titled("dialog-open", title), "frame");
        std::uint64_t const now = ctx.frame_nr();
        std::optional<std::uint64_t> last = memory.get_copy<std::uint64_t>(id);
        memory.insert_temp<std::uint64_t>(id, now);
        return !last || (*last != now && *last + 1 != now);
    }

    float opening(gui::Context& ctx, std::string_view title, bool fresh)
    {
        gui::Id id = titled("dialog-open", title);
        if (fresh) {
            // Start from closed, whatever an earlier showing left.
            gui::state(ctx).animations().forget(id);
            gui::animate_bool(ctx, id, false, OPENING_SECONDS, gui::Easing::Linear);
        }
        return gui::animate_bool(ctx, id, true, OPENING_SECONDS, gui::Easing::Linear);
    }

    void guard_focus(gui::Context& ctx)
    {
        std::optional<gui::Id> focused = gui::focused_id(ctx);
        if (!focused)
            return;
        std::optional<gui::LayerId> layer = gui::state(ctx).previous_layer(*focused);
        if (layer && *layer != gui::LayerId { gui::Order::Foreground, card_id() })
            gui::surrender_focus(ctx, *focused);
    }

    gui::Id button_id(std::size_t index)
    {
        return gui::id::child(gui::id::make("dialog-button"), static_cast<std::uint64_t>(index));
    }

    // Where the keyboard was before the dialog opened, given back when it
    // closes. Dialogs shown one right after another (an answer that asks
    // the next question, a form's next step) count as one showing.
    struct Return {
        std::optional<gui::Id> focus;
        std::uint64_t opened = 0;
        std::optional<std::uint64_t> shown;
    };

    gui::Id return_id()
    {
        static gui::Id const id = gui::id::make("dialog-return");
        return id;
    }

    bool on_card(gui::Context& ctx, gui::Id id)
    {
        return gui::state(ctx).previous_layer(id) == gui::LayerId { gui::Order::Foreground, card_id() };
    }

    // Notes where the keyboard was, before the dialog takes it away; gives
    // whether the dialog opened in this frame.
    bool note_return(gui::Context& ctx)
    {
        Return& r = gui::memory_of(ctx).get_temp_or_insert<Return>(return_id());
        std::uint64_t const now = ctx.frame_nr();
        bool const opening = !r.shown || (*r.shown != now && *r.shown + 1 != now);
        r.shown = now;
        if (opening) {
            r.opened = now;
            std::optional<gui::Id> const focused = gui::focused_id(ctx);
            r.focus = focused && !on_card(ctx, *focused) ? focused : std::nullopt;
        }
        return r.opened == now;
    }

    void give_back(gui::Context& ctx)
    {
        Return const* r = gui::memory_of(ctx).get<Return>(return_id());
        if (r && r->focus)
            gui::request_focus(ctx, *r->focus);
    }

    // A dialog opens with no button holding the keyboard: a key meant for
    // the note behind (Space above all) never chooses one, and a button is
    // chosen only by a click or by a key on a button the user Tabbed to.
    // A dialog with a field of its own opens with the keyboard in its first
    // field, once the field is laid out, after the keys of the frame it
    // opened in (typed before it showed) went by; a field that asked for
    // the keyboard itself keeps it. A form's next step (a new title) starts
    // in its first field too; the keyboard taken away from a field later
    // (a click beside it) isn't taken back.
    void focus_first_field(gui::Context& ctx)
    {
        gui::LayerId const layer { gui::Order::Foreground, card_id() };
        if (gui::focused_id(ctx))
            return;
        if (std::optional<gui::Id> const field = gui::state(ctx).first_field_on(layer))
            gui::request_focus(ctx, *field);
    }

    // The card's parts measured before it is drawn.
    struct Measured {
        GalleyRef title;
        GalleyRef text;
        std::vector<widgets::GroupLine> lines;
        float rows_top = 0.0f;
        float rows = 0.0f;
        float fixed = 0.0f;
        Layout layout;
    };

    class Card {
    public:
        Card(gui::Context& ctx, widgets::Kit const& kit, Dialog const& dialog, Color32 accent)
            : m_ctx(ctx)
            , m_kit(kit)
            , m_d(dialog)
            , m_accent(accent)
        {
        }

        Measured measure(gui::ui::Ui const& ui) const
        {
            theme::Theme const& t = m_kit.theme;
            Rect content = m_ctx.screen_rect();
            // Wide enough for its buttons in one row, as far as the window allows.
            float needed = 2.0f * INSET;
            for (std::size_t i = 0; i < m_d.buttons.size(); ++i)
                needed += button_width(ui, m_d.buttons[i].first) + (i == 0 ? 0.0f : BUTTON_GAP);
            float const w = std::max(card_width(m_d, content.width()), std::min(needed, content.width() - 48.0f));
            Measured m;
            m.title = styled_paragraph(ui, m_kit.fonts, m_d.title, 15.5f, 650.0f, w - 94.0f, t.heading);
            m.text = paragraph(ui, m_d.text, 13.0f, w - 94.0f, t.text_muted);
            float const header = std::max(36.0f, m.title->size().y + 5.0f + m.text->size().y);
            if (!m_d.rows.empty())
                m.rows_top = m_d.list_caption ? 34.0f : 14.0f;
            float fixed = m.rows_top;
            if (m_d.callout)
                fixed
                    += paragraph(ui, *m_d.callout, 13.0f, std::max(60.0f, w - 88.0f), t.text)->size().y + 20.0f + 12.0f;
            if (m_d.footnote)
                fixed += paragraph(ui, *m_d.footnote, 12.0f, w - 44.0f, t.text_faint)->size().y + 12.0f;
            if (m_d.body)
                fixed += gui::memory_of(m_ctx).get_copy<float>(titled("dialog-body", m_d.title)).value_or(0.0f);
            m.lines = lines_of(m_d, t);
            m.rows = m.lines.empty() ? 0.0f : m_kit.group_height(ui, m.lines, w - 44.0f);
            m.fixed = fixed;
            m.layout = arrange(w, header, fixed, m.rows, content.height());
            return m;
        }

        void header(gui::ui::Ui& ui, Rect const& inner, Measured const& m) const
        {
            Rect tile = Rect::from_min_size(inner.min, { 36.0f, 36.0f });
            m_kit.icon_tile(ui, tile, m_d.icon, m_accent);
            gui::Painter p = ui.painter();
            Pos2 title_at { tile.max.x + 14.0f, tile.min.y + 1.0f };
            p.galley(title_at, m.title, m_kit.theme.heading);
            Pos2 const text_at { title_at.x, title_at.y + m.title->size().y + 5.0f };
            p.galley(text_at, m.text, m_kit.theme.text_muted);
            // What the card asks, for a reader to read out as it is shown.
            told(Rect::from_min_size(title_at, m.title->size()), "title", Role::Heading, m_d.title);
            if (!m_d.text.empty())
                told(Rect::from_min_size(text_at, m.text->size()), "text", Role::Label, m_d.text);
        }

        void body(gui::ui::Ui& ui, Measured const& m) const
        {
            // The parts are measured without gaps between them: only the
            // spaces they add themselves count.
            ui.set_item_spacing({ 0.0f, 0.0f });
            if (!m.lines.empty())
                rows(ui, m);
            if (m_d.body)
                callers_body(ui);
            if (m_d.callout) {
                ui.add_space(12.0f);
                float const top = ui.cursor().y;
                m_kit.callout(ui, *m_d.callout, m_kit.theme.danger);
                told({ { ui.max_rect().min.x, top }, { ui.max_rect().max.x, ui.cursor().y } }, "callout", Role::Label,
                    *m_d.callout);
            }
            if (m_d.footnote) {
                ui.add_space(12.0f);
                GalleyRef note = paragraph(ui, *m_d.footnote, 12.0f, ui.available_width(), m_kit.theme.text_faint);
                auto [rect, r] = ui.allocate_exact_size(note->size(), gui::Sense::hover());
                ui.painter().galley(rect.min, note, m_kit.theme.text_faint);
                gui::describe_as(m_ctx, r.id, Role::Label, "", std::nullopt);
                if (gui::accessibility::Node* node = gui::access_node(m_ctx, r.id))
                    node->value = *m_d.footnote;
            }
        }

        // Buttons from the right edge leftwards, the first rightmost.
        std::optional<std::size_t> buttons(gui::ui::Ui& ui, Rect const& inner) const
        {
            std::optional<std::size_t> clicked;
            float right = inner.max.x;
            for (std::size_t i = 0; i < m_d.buttons.size(); ++i) {
                auto const& [label, kind] = m_d.buttons[i];
                float const w = button_width(ui, label);
                Rect rect { { right - w, inner.max.y - BUTTONS }, { right, inner.max.y } };
                gui::Id id = button_id(i);
                gui::ui::Ui room = ui.child(rect);
                if (i == 0 && !m_d.first_enabled)
                    room.set_enabled(false);
                gui::Response const r = m_kit.button_with(room, rect, id, std::nullopt, label, style_of(kind));
                // A dialog that Enter never answers isn't answered by Enter
                // on its focused button either: Space or a click it takes.
                if (r.clicked()
                    && !(r.fake_click && !m_d.enter && pressed(gui::Key::Enter) && !pressed(gui::Key::Space)))
                    clicked = i;
                right -= w + BUTTON_GAP;
            }
            return clicked;
        }

        // Whether `key` was pressed in this frame, whoever took it.
        bool pressed(gui::Key key) const
        {
            for (gui::input::Event const& e : m_ctx.input().events()) {
                auto const* k = std::get_if<gui::input::KeyEvent>(&e);
                if (k && k->pressed && k->key == key)
                    return true;
            }
            return false;
        }

        float button_width(gui::ui::Ui const& ui, std::string const& label) const
        {
            return std::max(84.0f, m_kit.text_width(ui, label, 13.0f, 600.0f) + 28.0f);
        }

    private:
        void told(Rect const& rect, std::string_view part, Role role, std::string const& words) const
        {
            gui::Id const id = gui::id::child(card_id(), part);
            gui::describe_as(m_ctx, id, role, role == Role::Label ? "" : words, std::nullopt);
            if (gui::accessibility::Node* node = gui::access_node(m_ctx, id)) {
                node->value = words;
                node->bounds = rect;
            }
        }

        void rows(gui::ui::Ui& ui, Measured const& m) const
        {
            if (m_d.list_caption) {
                ui.add_space(6.0f);
                m_kit.caption_inset(ui, *m_d.list_caption, 4.0f);
            } else {
                ui.add_space(14.0f);
            }
            auto draw = [&](gui::ui::Ui& in) {
                m_kit.group(in, [&](gui::ui::Ui& lines) {
                    for (widgets::GroupLine const& line : m.lines)
                        m_kit.group_line(lines, line);
                });
            };
            // Each row read out as it reads on the card: its words, its detail, its pills.
            Rect const at { ui.cursor(), { ui.max_rect().max.x, ui.cursor().y + m.layout.rows } };
            for (std::size_t i = 0; i < m_d.rows.size(); ++i) {
                Row const& row = m_d.rows[i];
                std::string words = row.label;
                if (!row.detail.empty())
                    words += ": " + row.detail;
                for (widgets::RowPill const& pill : row.pills)
                    words += (&pill == &row.pills.front() ? ": " : ", ") + std::string(pill.text);
                told(at, "row-" + std::to_string(i), Role::Label, words);
            }
            float const allotted = m.layout.rows;
            if (allotted + 0.5f >= m.rows) {
                draw(ui);
                return;
            }
            auto [rect, r] = ui.allocate_exact_size({ ui.available_width(), allotted }, gui::Sense::hover());
            m_kit.scroll_column(ui, rect, rect, titled("dialog-list", m_d.title), draw, 0.0f);
        }

        void callers_body(gui::ui::Ui& ui) const
        {
            // The space above counts with the body, so the card keeps room for both.
            float const top = ui.cursor().y;
            ui.add_space(14.0f);
            m_d.body(ui);
            float const used = std::max(0.0f, ui.min_rect().max.y - top);
            gui::Memory& memory = gui::memory_of(m_ctx);
            gui::Id id = titled("dialog-body", m_d.title);
            float const remembered = memory.get_copy<float>(id).value_or(0.0f);
            if (std::abs(used - remembered) > 0.5f) {
                memory.insert_temp<float>(id, used);
                m_ctx.request_repaint();
            }
        }

        gui::Context& m_ctx;
        widgets::Kit const& m_kit;
        Dialog const& m_d;
        Color32 m_accent;
    };

} // namespace

float card_width(Dialog const& dialog, float content_width)
{
    bool const details
        = std::any_of(dialog.rows.begin(), dialog.rows.end(), [](Row const& r) { return !r.detail.empty(); });
    float const base = dialog.rows.empty() ? 400.0f : details ? 520.0f : 460.0f;
    return std::max(280.0f, std::min(base, content_width - 48.0f));
}

Layout arrange(float width, float header, float fixed, float rows, float content_height)
{
    Layout out;
    out.width = width;
    out.header = header;
    float const room = std::max(60.0f, content_height - 48.0f - (header + INSET) - 76.0f);
    if (fixed + rows <= room) {
        out.body = fixed + rows;
        out.rows = rows;
    } else {
        out.body = room;
        out.scroll_all = room - fixed < 120.0f;
        out.rows = out.scroll_all ? rows : room - fixed;
    }
    out.height = INSET + header + out.body + INSET + BUTTONS + INSET;
    return out;
}

std::optional<std::size_t> show(
    gui::Context& ctx, theme::Theme const& theme, fonts::FontSet const& fonts, Dialog const& dialog)
{
    if (dialog.buttons.empty())
        return std::nullopt;
    widgets::Kit const kit { theme, fonts };
    Color32 const accent = dialog.buttons.front().second == ButtonKind::Danger ? theme.danger : theme.accent;
    std::size_t const last = dialog.buttons.size() - 1;
    bool const opened_now = note_return(ctx);
    // Typed before the card could be seen: meant for what it now covers.
    if (opened_now)
        ctx.drop_typing();
    guard_focus(ctx);

    bool const fresh = first_frame(ctx, dialog.title);
    // A dialog asked after another may find the keyboard still on the
    // other's card, or on a button whose id its own buttons share: it
    // starts from nothing.
    if (std::optional<gui::Id> const focused = gui::focused_id(ctx); fresh && focused) {
        bool const on_card
            = gui::state(ctx).previous_layer(*focused) == gui::LayerId { gui::Order::Foreground, card_id() };
        bool on_button = false;
        for (std::size_t i = 0; i < dialog.buttons.size(); ++i)
            on_button |= *focused == button_id(i);
        if (on_card || on_button)
            gui::surrender_focus(ctx, *focused);
    }
    float const t = opening(ctx, dialog.title, fresh);
    float const alpha = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);

    std::optional<std::size_t> answer;
    bool const enter = gui::consume_key(ctx, {}, gui::Key::Enter);
    bool const escape = gui::consume_key(ctx, {}, gui::Key::Escape);
    bool const held = dialog.buttons.front().second == ButtonKind::Danger && t < 1.0f;
    if (enter && dialog.enter && dialog.first_enabled && !held)
        answer = 0;
    else if (escape)
        answer = last;

    if (widgets::backdrop_in(ctx, "dialog-backdrop", theme, gui::Order::Foreground, alpha) && !answer)
        answer = last;
    ctx.move_to_top({ gui::Order::Foreground, gui::id::make("dialog-backdrop") });

    gui::LayerId const layer { gui::Order::Foreground, card_id() };
    Rect const screen = ctx.screen_rect();
    Card card(ctx, kit, dialog, accent);
    Measured const m = card.measure(gui::ui::Ui(ctx, layer, gui::id::child(card_id(), "measure"), screen));
    Layout const& l = m.layout;
    Vec2 const size { l.width, l.height };
    gui::Area(card_id())
        .order(gui::Order::Foreground)
        .fixed_pos(screen.center() - size / 2.0f + Vec2 { 0.0f, (1.0f - alpha) * 12.0f })
        .size(size)
        .constrain(false)
        .show(ctx, [&](gui::Painter& painter, Rect rect) {
            Rect const frame = Rect::from_min_size(rect.min, size);
            gui::ui::Ui ui(ctx, layer, gui::id::child(card_id(), "content"), frame.expand(32.0f));
            // The card's empty parts take clicks, so they reach nothing beneath.
            gui::describe_as(ctx, gui::id::child(card_id(), "card"), Role::Group, "", std::nullopt);
            ui.interact(frame, gui::id::child(card_id(), "card"), CLICKS);
            theme.paint_card(painter, frame, 14, theme.bg, 2);
            Rect const inner = frame.shrink(INSET);
            card.header(ui, inner, m);
            Rect const body = Rect::from_min_size({ inner.min.x, inner.min.y + l.header }, { inner.width(), l.body });
            if (l.scroll_all) {
                Rect const wide { { body.min.x - 6.0f, body.min.y }, { body.max.x + 6.0f, body.max.y } };
                kit.scroll_column(
                    ui, wide, wide, titled("dialog-all", dialog.title), [&](gui::ui::Ui& in) { card.body(in, m); },
                    0.0f);
            } else {
                kit.inside(ui, body, [&](gui::ui::Ui& in) { card.body(in, m); });
            }
            if (std::optional<std::size_t> clicked = card.buttons(ui, inner))
                answer = clicked;
        });
    // The card is the dialog a reader hears of, by its title, its text the
    // description it reads on.
    if (gui::accessibility::Node* node = gui::access_node(ctx, card_id())) {
        node->role = Role::Dialog;
        node->label = dialog.title;
        node->description = dialog.text;
        // A problem shown in the card is what the reader most needs to hear.
        if (dialog.callout)
            node->description += (node->description.empty() ? "" : " ") + *dialog.callout;
    }
    gui::set_layer_opacity(ctx, layer, alpha);
    ctx.move_to_top(layer);
    if (answer) {
        // Answered, it lets go of the keyboard: where it was before comes
        // back, and the next frame keeps it there unless a dialog shows.
        give_back(ctx);
    } else {
        gui::trap_focus(ctx, layer);
        if (opened_now || fresh)
            focus_first_field(ctx);
    }
    if (t < 1.0f)
        ctx.request_repaint();
    return answer;
}

} // namespace wendle_ui::dialog
