/*
 * Runs a paged card from a plan that its owner rebuilds each frame, while `Wizard` keeps the page,
 * its clock and the pause between frames. `show` takes the keys first, then advances the clock and
 * draws the card, where clicks and keys are only recorded as wishes. Once the card is drawn those
 * wishes are settled in a fixed order, so a single page is drawn throughout a frame. Buttons and
 * layers take their ids from the wizard's title, which therefore has to stay the same from frame
 * to frame.
 */
#include "wendle_ui/wizard.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <variant>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_ui/anim/scaled.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"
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

// The card grows with the window between 1.0 and 1.5, but gives way to `fits`, which leaves 24
// points free on each side, down to a floor of 0.6. A 1280 by 920 window gives 1.2. One of 640 by
// 460 gives a `fill` of 1.0 and a `fits` of about 0.896, which rounds to 0.9.
float zoom(gui::Vec2 size)
{
    float const w = size.x;
    float const h = size.y;
    float const fill = std::clamp(0.6f * std::min(w / Wizard::WIDTH, h / Wizard::HEIGHT), 1.0f, 1.5f);
    float const fits = std::min((w - 48.0f) / Wizard::WIDTH, (h - 48.0f) / Wizard::HEIGHT);
    float const s = std::max(0.6f, std::min(fill, fits));
    if (!std::isfinite(s))
        return 1.0f;
    // In steps of 0.05, so a window resized by a few points keeps its zoom
    // and its texts' layouts.
    return std::round(s * 20.0f) / 20.0f;
}

// Differs from the card's own layer id, since the shapes are moved from that layer to this one.
gui::LayerId drawn_layer(std::string_view title)
{
    return { gui::Order::Foreground, gui::id::child(gui::id::make(title), "drawn") };
}

namespace {

    // Several may be set in one frame; `show` decides which wins.
    struct Keys {
        bool next = false;
        bool back = false;
        bool close = false;
        bool pause = false;
    };

    // Every press this frame counts, repeats and modifiers alike; with a
    // widget focused only Escape does, the rest being the widget's. Escape
    // in a field or list on the page is the page's, putting its list away
    // or leaving the field: closing would lose what was typed.
    Keys keys_of(gui::Context& ctx, bool taken)
    {
        Keys keys;
        if (taken)
            return keys;
        std::optional<gui::Id> const focus = gui::focused_id(ctx);
        bool const focused = focus.has_value();
        // Escape closes from any control (a page dot too) but one typing,
        // which it leaves first.
        bool const typing = focused && gui::state(ctx).focus().keys_locked();
        auto const& events = ctx.input().events();
        for (std::size_t i = 0; i < events.size(); ++i) {
            auto const* key = std::get_if<gui::input::KeyEvent>(&events[i]);
            // Presses that something else has consumed are passed over.
            if (!key || !key->pressed || gui::event_consumed(ctx, i))
                continue;
            // A flag left null also leaves the event unconsumed, so the focused widget can still
            // act on it.
            bool* flag = nullptr;
            switch (key->key) {
            case gui::Key::Escape:
                flag = typing ? nullptr : &keys.close;
                break;
            case gui::Key::ArrowRight:
            case gui::Key::Enter:
                flag = focused ? nullptr : &keys.next;
                break;
            case gui::Key::ArrowLeft:
                flag = focused ? nullptr : &keys.back;
                break;
            case gui::Key::Space:
                flag = focused ? nullptr : &keys.pause;
                break;
            default:
                break;
            }
            if (flag) {
                *flag = true;
                gui::consume_event(ctx, i);
            }
        }
        return keys;
    }

    // In seconds: at 0.09 the page is half opaque.
    constexpr double FADE_IN = 0.18;
    constexpr double MOST_A_FRAME = 0.1;

} // namespace

Result Wizard::show(gui::Context& ctx, widgets::Kit const& kit, Plan const& plan,
    widgets::FnRef<void(gui::ui::Ui&, gui::Rect const&)> body, double now)
{
    // Guards the unsigned subtraction when there are no pages. The clamp after it matters when the
    // plan shrinks: page 5 of a plan now 3 pages long becomes page 2.
    std::size_t const last_page = plan.pages == 0 ? 0 : plan.pages - 1;
    page = std::min(page, last_page);
    Keys const keys = keys_of(ctx, !plan.keys);

    gui::Rect const screen = ctx.screen_rect();
    float const s = zoom(screen.size());
    // The translation keeps the screen's centre in place: with a centre at 500 and a zoom of 1.2,
    // 500 * 1.2 - 100 is 500 again.
    gui::TSTransform const transform { s, gui::Vec2 { screen.center().x, screen.center().y } * (1.0f - s) };
    gui::LayerId const card_layer { gui::Order::Foreground, gui::id::make(plan.title) };
    gui::set_layer_transform(ctx, card_layer, transform);

    bool const seen = images::seen(ctx);
    double const previous = last;
    // Updated even while paused or still, so that resuming doesn't add the time spent waiting. The
    // cap makes a stall of 3 seconds count as 0.1, and likewise the first frame, when `last` is
    // still 0.
    last = now;
    if (seen && !plan.still && !paused)
        elapsed += std::min(MOST_A_FRAME, std::max(0.0, now - previous));

    // Empty on the last page, so `page + 1` stays in range wherever a countdown is present.
    // Pausing doesn't empty it; the dots need it to offer resuming.
    std::optional<double> const countdown
        = plan.advance && plan.ready && !plan.still && page < last_page ? plan.advance : std::nullopt;

    Result result = Open;
    std::optional<std::size_t> go_to;
    bool countdown_clicked = false;
    (void)kit.modal(ctx, plan.title, { WIDTH, HEIGHT }, [&](gui::ui::Ui& ui, gui::Rect const& card) {
        gui::Rect const close_rect
            = gui::Rect::from_center_size({ card.max.x - 24.0f, card.min.y + 24.0f }, { 26.0f, 26.0f });
        gui::Response const close
            = icon_button(ui, kit.theme, close_rect, button_id(plan.title, "close"), icons::Icon::Builtin::Close);
        widgets::Tip::tip(close, kit, "Close (Esc)");
        if (close.clicked())
            result = Closed;

        if (plan.badge) {
            gui::Pos2 const at { card.min.x + 24.0f, card.min.y + 24.0f };
            gui::Painter painter = ui.painter();
            widgets::paint_icon(kit.theme, painter, plan.badge->icon, gui::Rect::from_center_size(at, { 14.0f, 14.0f }),
                kit.theme.text_faint);
            GalleyRef const text = styled_paragraph(
                ui, kit.fonts, plan.badge->text, 12.0f, 500.0f, 0.6f * card.width(), kit.theme.text_faint);
            ui.painter().galley({ at.x + 12.0f, at.y - text->size().y / 2.0f }, text, kit.theme.text_faint);
        }

        // Leaves 552 by 340 of the 640 by 460 card. The 76 points below hold the row of buttons,
        // centred 38 above the card's edge.
        gui::Rect const content = gui::Rect::from_min_max(
            { card.min.x + 44.0f, card.min.y + 44.0f }, { card.max.x - 44.0f, card.max.y - 76.0f });
        {
            // A child of its own, so the fade touches the page and not the buttons around it.
            gui::ui::Ui page_ui = ui.child(content);
            double const fade = plan.still ? 1.0 : std::clamp(elapsed / FADE_IN, 0.0, 1.0);
            page_ui.multiply_opacity(static_cast<float>(fade));
            body(page_ui, content);
        }

        float const y = card.max.y - 38.0f;
        widgets::DotsAutoplay autoplay;
        if (countdown) {
            autoplay.hint = "Space";
            autoplay.progress = static_cast<float>(std::clamp(elapsed / *countdown, 0.0, 1.0));
            autoplay.state = paused ? widgets::AutoplayState::Paused : widgets::AutoplayState::Playing;
        }
        if (auto const dots
            = kit.page_dots(ui, button_id(plan.title, "dots"), plan.pages, page, autoplay, card.center().x, y)) {
            if (dots->kind == widgets::DotsEvent::Kind::Toggle)
                countdown_clicked = true;
            else
                go_to = dots->page;
        }

        float const x = card.max.x - 36.0f;
        float back_at = 0.0f;
        if (page == last_page) {
            float const w = std::max(kit.text_width(ui, plan.finish, 13.0f, 600.0f) + 28.0f, 96.0f);
            gui::Rect const rect = gui::Rect::from_min_max({ x - w, y - 17.0f }, { x, y + 17.0f });
            // The button call stands first because `||` would otherwise skip drawing it on the
            // frame the key is pressed. The test of `ready` is for the key, which disabling the
            // button doesn't stop.
            if ((done(ui, kit, plan.title, plan.finish, rect, plan.ready) || keys.next) && plan.ready)
                result = Finished;
            back_at = rect.min.x - 29.0f;
        } else {
            gui::Pos2 const centre { x - 17.0f, y };
            if ((next(ui, kit, plan.title, centre, plan.ready) || keys.next) && plan.ready)
                go_to = page + 1;
            back_at = centre.x - 42.0f;
        }
        // Keeps `page - 1` from wrapping below zero. Back ignores `ready`, and coming after Next
        // it wins when both are asked for in one frame.
        if (page >= 1) {
            gui::Response const back = kit.round_button(
                ui, { back_at, y }, button_id(plan.title, "back"), icons::Icon::Builtin::ArrowLeft, false);
            widgets::Tip::tip(back, kit, "Back (\u2190)");
            if (back.clicked() || keys.back)
                go_to = page - 1;
        }
        if (page < last_page && plan.skip) {
            gui::Response const skip
                = kit.quiet_button(ui, { card.min.x + 32.0f, y }, button_id(plan.title, "skip"), *plan.skip);
            if (!plan.skip_tip.empty())
                widgets::Tip::tip(skip, kit, plan.skip_tip);
            if (skip.clicked())
                result = Closed;
        }
    });
    // What the card painted is shown zoomed, its texts laid out at that size
    // so they stay sharp; the card's own layer keeps the transform for the
    // pointer, and is left empty.
    anim::scaled::redraw_scaled(ctx, card_layer, drawn_layer(plan.title), transform);

    // Space and a click in the same frame toggle once. Toggling before the expiry test lets a
    // pause on the very frame the countdown ends hold the page.
    if (countdown && (keys.pause || countdown_clicked))
        paused = !paused;
    if (!go_to && result == Open && !paused && countdown && elapsed >= *countdown)
        go_to = page + 1;
    // Comes after the buttons have set `result`, so Escape wins even over Finished.
    if (keys.close)
        result = Closed;
    // Choosing the current page's dot changes nothing, so its clock isn't restarted. A real change
    // restarts the fade and the countdown and lifts a pause.
    if (go_to && *go_to <= last_page && *go_to != page) {
        page = *go_to;
        elapsed = 0.0;
        paused = false;
    }

    // Frames while something moves: the page fading in or the countdown
    // running; a page that animates asks for its own. Otherwise a slow beat,
    // so hovering and the dots stay current.
    if (result == Open && seen && !plan.still && !paused) {
        if (elapsed < FADE_IN || countdown)
            ctx.request_repaint();
        else
            ctx.request_repaint_after(0.25);
    }
    return result;
}

} // namespace wendle_ui::wizard
