// Text fields and the kit's three ways of committing what was typed.

#include "wendle_ui/widgets/field.hpp"

#include <algorithm>

#include "gui/interact.hpp"
#include "gui/text_edit.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::color::mix;

    gui::Id secret_mark()
    {
        return gui::id::make("wendle-typing-a-secret");
    }

    Rect button_at(float x, float y)
    {
        return Rect::from_center_size({ x, y }, { 20.0f, 20.0f });
    }

    void paint_box(Field const& f, gui::Painter& p, Rect const& box, float focus, bool over)
    {
        theme::Theme const& t = f.theme;
        auto radius = gui::CornerRadius::same(6);
        p.rect_filled(box, radius, mix(t.hover, t.bg, focus));
        Color32 edge = over ? mix(t.border, t.text_faint, 0.6f) : t.border;
        p.rect_stroke(box, radius, { 1.0f, mix(edge, t.accent, focus) }, gui::StrokeKind::Inside);
        if (focus > 0.0f)
            p.rect_stroke(box, radius, { 2.5f, theme::scaled(t.accent, 0.22f * focus) }, gui::StrokeKind::Outside);
    }

    gui::TextFormat editor_format(Field const& f)
    {
        fonts::FontSet::Pick pick = f.fonts.family(false, 420.0f);
        gui::TextFormat format;
        format.font_id = { 13.5f, pick.family };
        format.weight = 420.0f;
        if (f.fonts.has_size_axis)
            format.optical_size = 13.5f;
        format.italic = false;
        format.color = f.theme.heading;
        return format;
    }

    // The clear button: empties the text and leaves the focus in the field.
    void clear_button(Field const& f, gui::ui::Ui& ui, Rect const& rect, gui::Response& editor)
    {
        gui::Response r = ui.interact(rect, gui::id::child(f.id, "clear"), gui::Sense::click_only());
        Tip::tip(r, Kit { f.theme, f.fonts }, "Clear");
        gui::Painter p = ui.painter();
        p.circle_filled(rect.center(), 7.0f, r.hovered ? f.theme.text_muted : f.theme.text_faint);
        paint_icon(f.theme, p, icons::Icon::Close, Rect::from_center_size(rect.center(), { 10.0f, 10.0f }), f.theme.bg);
        if (r.clicked()) {
            f.text.clear();
            editor.mark_changed();
            gui::request_focus(ui.ctx(), f.id);
        }
    }

    void eye_button(Field const& f, gui::ui::Ui& ui, Rect const& rect, bool revealed)
    {
        gui::Response r = ui.interact(rect, gui::id::child(f.id, "eye"), gui::Sense::click_only());
        Tip::tip(r, Kit { f.theme, f.fonts }, revealed ? "Hide" : "Show");
        gui::Painter p = ui.painter();
        paint_icon(f.theme, p, revealed ? icons::Icon::EyeOff : icons::Icon::Eye,
            Rect::from_center_size(rect.center(), { 14.0f, 14.0f }), r.hovered ? f.theme.text : f.theme.text_faint);
        if (r.clicked())
            gui::memory_of(ui.ctx()).insert_temp<bool>(gui::id::child(f.id, "revealed"), !revealed);
    }

    std::string trimmed(std::string_view text)
    {
        return std::string(wendle_shared::utf8::trim(text));
    }

    bool lost_with(gui::Context& ctx, gui::Response const& r, gui::Key key)
    {
        return r.lost_focus && ctx.input().key_pressed(key);
    }

    // The text being typed under `id`, kept between frames.
    std::string& pending(gui::Context& ctx, gui::Id id)
    {
        return gui::memory_of(ctx).get_temp_or_insert<std::string>(id);
    }

    gui::Id editing_mark(gui::Id id)
    {
        return gui::id::child(id, "editing");
    }

} // namespace

gui::Response Field::show(gui::ui::Ui& ui) const
{
    gui::Context& ctx = ui.ctx();
    bool revealed = eye && gui::memory_of(ctx).get_copy<bool>(gui::id::child(id, "revealed")).value_or(false);
    // The box itself takes no focus: Tab goes straight to the editor, and a
    // click beside the text hands the focus on to it.
    auto [box, field] = ui.allocate_exact_size({ ui.available_width(), height }, { true, false, false });
    float y = box.center().y;
    bool focused = gui::has_focus(ctx, id);
    if (focused && secret)
        typing_a_secret(ctx);
    auto pointer = ctx.input().pointer.latest_pos;
    bool over = pointer && box.intersect(ui.clip_rect()).contains(*pointer);
    float focus = gui::animate_bool(ctx, gui::id::child(id, "focus"), focused, FOCUS_FADE, gui::Easing::Linear);

    gui::Painter p = ui.painter();
    paint_box(*this, p, box, focus, over);
    if (icon) {
        paint_icon(theme, p, *icon, Rect::from_center_size({ box.min.x + 16.0f, y }, { 14.0f, 14.0f }),
            mix(theme.text_faint, theme.text_muted, focus));
    }
    float left = box.min.x + (icon ? 30.0f : 10.0f);
    bool has_clear = clear && !text.empty();
    std::optional<Rect> clear_rect = has_clear ? std::optional(button_at(box.max.x - 15.0f, y)) : std::nullopt;
    std::optional<Rect> eye_rect;
    if (eye)
        eye_rect = button_at(clear_rect ? clear_rect->min.x - 18.0f : box.max.x - 16.0f, y);
    float right = eye_rect ? eye_rect->min.x - 2.0f : clear_rect ? clear_rect->min.x - 2.0f : box.max.x - 10.0f;

    // The hint lies under the text, and shows once the field has taken this
    // frame's typing: what was typed into the empty field is never drawn
    // over it until the next frame.
    std::size_t const hint_slot = p.add(gui::Shape {});
    gui::Response r = gui::TextEdit(text, id)
                          .format(editor_format(*this))
                          .password(secret && !revealed)
                          .show(ui, Rect({ left, box.min.y }, { right, box.max.y }))
                          .response;
    if (!hint.empty() && text.empty()) {
        GalleyRef h = styled_label(ui, fonts, hint, 13.5f, 400.0f, right - left, theme.text_faint, false);
        gui::shape::TextShape shown;
        shown.pos = { left, y - h->size().y / 2.0f };
        shown.galley = h;
        shown.fallback_color = theme.text_faint;
        p.set(hint_slot, std::move(shown));
    }
    named_by_row(r);
    if (!hint.empty()) {
        if (gui::accessibility::Node* node = gui::access_node(ctx, id); node && node->label.empty())
            node->label = std::string(hint);
    }
    if (clear_rect)
        clear_button(*this, ui, *clear_rect, r);
    if (eye_rect)
        eye_button(*this, ui, *eye_rect, revealed);
    if (field.hovered)
        ctx.set_cursor_icon(gui::CursorIcon::Text);
    if (field.clicked())
        gui::request_focus(ctx, id);
    return r;
}

void typing_a_secret(gui::Context& ctx)
{
    gui::memory_of(ctx).insert_temp<std::uint64_t>(secret_mark(), ctx.cumulative_pass_nr());
}

bool secret_typed(gui::Context& ctx)
{
    auto pass = gui::memory_of(ctx).get_copy<std::uint64_t>(secret_mark());
    return pass && *pass + 1 >= ctx.cumulative_pass_nr();
}

std::optional<std::string> Kit::entry_field(
    gui::ui::Ui& ui, gui::Id id, std::string_view hint, std::optional<icons::Icon> icon) const
{
    gui::Context& ctx = ui.ctx();
    std::string text = pending(ctx, id);
    Field field(*this, id, text);
    field.icon = icon;
    field.hint = hint;
    gui::Response r = field.show(ui);
    std::optional<std::string> entered;
    if (lost_with(ctx, r, gui::Key::Enter)) {
        if (std::string t = trimmed(text); !t.empty()) {
            entered = std::move(t);
            text.clear();
            // The field stays ready for the next entry.
            gui::request_focus(ctx, id);
        }
    }
    pending(ctx, id) = std::move(text);
    return entered;
}

namespace {

    struct Committed {
        std::optional<std::string> text;
        gui::Response response;
    };

    // A field bound to `value`: gives the trimmed text when the field is left
    // with a change, unless it was left with Escape.
    Committed bound_field(
        Kit const& kit, gui::ui::Ui& ui, gui::Id id, std::string_view value, std::string_view hint, float height)
    {
        gui::Context& ctx = ui.ctx();
        // Out of focus the field shows the value, so editing always starts from it.
        bool focused = gui::has_focus(ctx, id);
        std::string text = focused ? pending(ctx, id) : std::string(value);
        Field field(kit, id, text);
        field.hint = hint;
        field.height = height;
        Committed out { std::nullopt, field.show(ui) };
        bool escape = ctx.input().key_pressed(gui::Key::Escape);
        // A click on another widget took the focus late in the last pass,
        // after this field was drawn: what was typed then still counts.
        if (out.response.lost_focus && !focused)
            text = pending(ctx, id);
        pending(ctx, id) = text;
        if (out.response.lost_focus && !escape) {
            if (std::string t = trimmed(text); t != value)
                out.text = std::move(t);
        }
        return out;
    }

} // namespace

std::optional<std::string> Kit::value_field(
    gui::ui::Ui& ui, gui::Id id, std::string_view value, std::string_view hint) const
{
    return bound_field(*this, ui, id, value, hint, 30.0f).text;
}

std::optional<std::string> Kit::inline_field(
    gui::ui::Ui& ui, gui::Id id, std::string_view value, std::string_view hint, gui::Color32 colour) const
{
    gui::Context& ctx = ui.ctx();
    if (is_editing(ui, id)) {
        // The focus came by request or by Tab, not by a click: the edit
        // starts from the value too, not from what an older edit left.
        if (!gui::memory_of(ctx).get_copy<std::uint64_t>(editing_mark(id))) {
            pending(ctx, id) = std::string(value);
            gui::memory_of(ctx).insert_temp<std::uint64_t>(editing_mark(id), ctx.cumulative_pass_nr());
        }
        Committed c = bound_field(*this, ui, id, value, hint, 28.0f);
        if (c.response.lost_focus)
            gui::memory_of(ctx).remove<std::uint64_t>(editing_mark(id));
        else if (gui::has_focus(ctx, id))
            // When a click elsewhere takes the focus, the field is still drawn
            // in the next pass, where it hears of the loss and commits.
            gui::memory_of(ctx).insert_temp<std::uint64_t>(editing_mark(id), ctx.cumulative_pass_nr());
        return c.text;
    }
    // Its own id under the field's, so the label keeps its place in the
    // keyboard's order and can be found, whatever was drawn before it.
    gui::Rect const rect = ui.allocate_space({ ui.available_width(), 28.0f });
    gui::Response r = ui.interact(rect, gui::id::child(id, "label"), gui::Sense::click_only());
    describe(r, gui::accessibility::Role::Button, std::nullopt, value.empty() ? hint : value);
    gui::Painter p = ui.painter();
    if (r.hovered) {
        p.rect_filled(rect, gui::CornerRadius::same(6), theme.hover);
        ctx.set_cursor_icon(gui::CursorIcon::Text);
    }
    Color32 ink = value.empty() ? theme.text_faint : colour;
    GalleyRef label
        = styled_label(ui, fonts, value.empty() ? hint : value, 13.0f, 450.0f, rect.width() - 12.0f, ink, false);
    p.galley({ rect.min.x + 6.0f, rect.center().y - label->size().y / 2.0f }, label, ink);
    if (r.clicked()) {
        // The field has the focus from its first pass on, so it would not
        // start from the value by itself: what was typed and escaped last time
        // must not come back.
        pending(ctx, id) = std::string(value);
        gui::memory_of(ctx).insert_temp<std::uint64_t>(editing_mark(id), ctx.cumulative_pass_nr());
        gui::request_focus(ctx, id);
    }
    return std::nullopt;
}

bool Kit::is_editing(gui::ui::Ui const& ui, gui::Id id) const
{
    gui::Context& ctx = ui.ctx();
    if (gui::has_focus(ctx, id))
        return true;
    auto mark = gui::memory_of(ctx).get_copy<std::uint64_t>(editing_mark(id));
    return mark && *mark + 2 >= ctx.cumulative_pass_nr();
}

} // namespace wendle_ui::widgets
