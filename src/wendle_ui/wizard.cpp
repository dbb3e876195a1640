#include "wendle_ui/wizard.hpp"

#include <algorithm>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::wizard {

gui::Id button_id(std::string_view wizard, std::string_view button)
{
    return gui::id::child(gui::id::make(wizard), button);
}

bool next(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view wizard, gui::Pos2 centre, bool ready)
{
    return held_back(ui, ready, [&](gui::ui::Ui& scope) {
        gui::Response r
            = kit.round_button(scope, centre, button_id(wizard, "next"), icons::Icon::Builtin::ArrowRight, true);
        widgets::Tip::tip(r, kit, "Next (\u2192)");
        return r.clicked();
    });
}

bool done(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view wizard, std::string_view label,
    gui::Rect const& rect, bool ready)
{
    return held_back(ui, ready,
        [&](gui::ui::Ui& scope) { return kit.soft_button(scope, rect, button_id(wizard, "done"), label).clicked(); });
}

bool Wizard::show(gui::Context& ctx, widgets::Kit const& kit, Pages const& pages, Options const& options, double now)
{
    std::size_t const count = std::max<std::size_t>(1, pages.count());
    page = std::min(page, count - 1);
    bool const last = page + 1 == count;
    if (options.length && !last && now - began >= *options.length)
        go_to(page + 1, now);
    auto take = [&](gui::Key key) { return options.keys && gui::consume_key(ctx, {}, key); };
    bool ended = take(gui::Key::Escape);
    finished = false;
    if (take(gui::Key::ArrowRight) && page + 1 < count)
        go_to(page + 1, now);
    if (take(gui::Key::ArrowLeft) && page > 0)
        go_to(page - 1, now);
    bool const finish_key = take(gui::Key::Enter);
    std::size_t const shown = page;
    bool moved = false;
    (void)kit.modal(ctx, options.id, { WIDTH, HEIGHT }, [&](gui::ui::Ui& ui, gui::Rect const& card) {
        gui::Rect const inner = card.shrink(24.0f);
        gui::Rect const slide = gui::Rect::from_min_max(inner.min, { inner.max.x, inner.max.y - 56.0f });
        pages.draw(ui, kit, slide, shown, now - began, options.shortcut);
        // The dots, the current one long and in the accent colour.
        float const y = inner.max.y - 18.0f;
        float x = inner.min.x + 4.0f;
        for (std::size_t i = 0; i < count; ++i) {
            float const w = i == shown ? 18.0f : 6.0f;
            ui.painter().rect_filled(gui::Rect::from_min_size({ x, y - 3.0f }, { w, 6.0f }),
                gui::shape::CornerRadius::same(3.0f), i == shown ? kit.theme.accent : kit.theme.text_faint);
            x += w + 6.0f;
        }
        if (kit.quiet_button(ui, { x + 10.0f, y }, button_id(options.id, "skip"), options.skip).clicked())
            ended = true;
        if (shown + 1 == count) {
            float const w = std::max(120.0f, kit.text_width(ui, options.finish, 13.0f, 600.0f) + 32.0f);
            gui::Rect const rect = gui::Rect::from_min_max({ inner.max.x - w, y - 16.0f }, { inner.max.x, y + 16.0f });
            if (done(ui, kit, options.id, options.finish, rect, true) || finish_key) {
                finished = !ended;
                ended = true;
            }
        } else if (next(ui, kit, options.id, { inner.max.x - 17.0f, y }, true) || finish_key) {
            moved = true;
        }
        if (options.length) {
            // How far the page has come towards the next.
            float const part = static_cast<float>(std::clamp((now - began) / *options.length, 0.0, 1.0));
            gui::Rect const bar
                = gui::Rect::from_min_size({ card.min.x + 14.0f, card.max.y - 4.0f }, { card.width() - 28.0f, 2.0f });
            ui.painter().rect_filled(bar, gui::shape::CornerRadius::same(1.0f), kit.theme.border);
            ui.painter().rect_filled(gui::Rect::from_min_size(bar.min, { bar.width() * part, bar.height() }),
                gui::shape::CornerRadius::same(1.0f), kit.theme.accent);
        }
        if (!options.hint.empty()) {
            auto hint = paragraph(ui, options.hint, 12.0f, card.width(), kit.theme.text_faint);
            ui.painter().galley(
                { card.center().x - hint->size().x / 2.0f, card.max.y + 14.0f }, hint, kit.theme.text_faint);
        }
    });
    if (moved && !ended)
        go_to(shown + 1, now);
    // A frame when the page's time is up, to move on or fill the bar; once
    // the last page's bar is full nothing changes, and asking for a frame
    // at once then would keep the window drawing for as long as it stays.
    if (double const left = options.length ? *options.length - (now - began) : 0.0; left > 0.0 && !ended)
        ctx.request_repaint_after(left);
    return ended;
}

} // namespace wendle_ui::wizard
