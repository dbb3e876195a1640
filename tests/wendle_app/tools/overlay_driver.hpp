// What the checks of the settings' pages share: the overlay and its open
// page, the settings file, a click on a drawn control, keys sent only once
// the click has taken, and giving up.

#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "window_checks.hpp"

namespace wendle_check {

/// The overlay's list row of the page at `index`.
inline gui::Id nav_row(std::size_t index)
{
    return gui::id::child(gui::id::make("settings-nav-row"), index);
}

// What the drivers of the settings' pages share: the overlay and its open
// page, the settings file, a click on a drawn control, and giving up.
template<typename S> class OverlayDriver : public Staged<S> {
public:
    OverlayDriver(
        std::unique_ptr<gui::App> inner, SDL_Window* window, Stepped::Setup setup, std::filesystem::path settings)
        : Staged<S>(std::move(inner), window, std::move(setup))
        , m_settings_file(std::move(settings))
    {
    }

protected:
    wendle_ui::settings_page::SettingsPage const* overlay() const
    {
        auto const& page = this->m_app->settings_screen().page;
        return this->m_app->modals().settings && page ? &*page : nullptr;
    }

    std::string open_id() const
    {
        wendle_ui::settings_page::SettingsPage const* shown = overlay();
        return shown && shown->open < shown->pages.size() ? std::string(shown->pages[shown->open]->id()) : "";
    }

    std::string file() const { return read_file(m_settings_file); }

    bool click(gui::Context& ctx, gui::Id id, std::vector<std::string> then = {})
    {
        std::optional<gui::Rect> const rect = drawn_at(ctx, id);
        if (!rect)
            return false;
        std::vector<std::string> hands { this->focus(), this->at(rect->center()), "sleep 0.1", "click 1", "sleep 0.3" };
        hands.insert(hands.end(), then.begin(), then.end());
        this->m_hands.run(std::move(hands));
        return true;
    }

    // Clicks `id` and sends `then` only once `ready` holds (the field has the
    // focus, the row records): on a loaded machine the click's frame can come
    // after keys sent a fixed time later, and they would reach nothing.
    bool click_then(gui::Context& ctx, gui::Id id, std::string what, std::function<bool(gui::Context&)> ready,
        std::vector<std::string> then)
    {
        if (!click(ctx, id))
            return false;
        m_pending = Pending { std::move(what), std::move(ready), std::move(then) };
        return true;
    }

    bool type_into(gui::Context& ctx, gui::Id id, std::vector<std::string> then)
    {
        return click_then(
            ctx, id, "a click on the field gives it the keys",
            [id](gui::Context& shown) { return gui::has_focus(shown, id); }, std::move(then));
    }

    // True while keys wait for what their click was to start; a step returns
    // then.
    bool sending(gui::Context& ctx)
    {
        if (!m_pending)
            return false;
        bool const ready = m_pending->ready(ctx);
        if (this->waiting_for(ready))
            return true;
        check(ready, m_pending->what);
        this->m_hands.run(std::move(m_pending->then));
        m_pending.reset();
        return true;
    }

    void give_up(gui::Context& ctx, std::string const& what)
    {
        check(false, what);
        ctx.send_viewport_cmd(gui::output::command::Close {});
        this->next(S::Done);
    }

    /// Once the settings are open and the hands rest, clicks the row of the
    /// page at `index` in their list and gives true; false while they open,
    /// or once the check gave up on it, saying `what` didn't happen.
    bool open_listed(gui::Context& ctx, std::size_t index, std::string const& what)
    {
        if (this->waiting_for(overlay() != nullptr && !this->m_hands.busy()))
            return false;
        if (overlay() && click(ctx, nav_row(index), { "sleep 0.3" }))
            return true;
        give_up(ctx, what);
        return false;
    }

    /// Once Settings → Plugins lists the plugin in `folder`, clicks its row to
    /// open its page and gives true; false while the list is on its way, or
    /// once the check gave up on it.
    bool open_plugin_page(gui::Context& ctx, std::string const& folder)
    {
        gui::Id const row = gui::id::child(gui::id::make("plugin-row"), folder);
        if (this->waiting_for(open_id() == "plugins" && drawn_at(ctx, row) && !this->m_hands.busy()))
            return false;
        if (click(ctx, row, { "sleep 0.3" }))
            return true;
        give_up(ctx, "Settings → Plugins lists " + folder);
        return false;
    }

    // Clicks `id` once it lies within the page's body, turning the wheel
    // over the body towards it first; false while it is on its way.
    bool reach(gui::Context& ctx, gui::Id id, std::vector<std::string> then = {})
    {
        std::optional<gui::Rect> const place = drawn_at(ctx, id);
        if (place && place->min.y >= BODY_TOP && place->max.y <= BODY_BOTTOM) {
            m_turns = 0;
            return click(ctx, id, std::move(then));
        }
        // A long page (the studio's colours) takes many turns end to end.
        if (++m_turns > 80) {
            give_up(ctx, "the control comes into the page's view");
            return false;
        }
        // No place yet: everything below the fold is drawn out of sight.
        bool const down = !place || place->max.y > BODY_BOTTOM;
        this->m_hands.run({ this->at(BODY_MIDDLE), down ? "click 5" : "click 4", "sleep 0.3" });
        return false;
    }

    // The page's body in the card of 800 by 580 centred in the 1280 by 800
    // window: where a control must lie to be clicked, and where the wheel turns.
    static constexpr float BODY_TOP = 190.0f;
    static constexpr float BODY_BOTTOM = 665.0f;
    static constexpr gui::Pos2 BODY_MIDDLE { 740.0f, 430.0f };
    /// Turns of the wheel towards a control not in view yet.
    int m_turns = 0;

    std::filesystem::path m_settings_file;

private:
    struct Pending {
        std::string what;
        std::function<bool(gui::Context&)> ready;
        std::vector<std::string> then;
    };
    std::optional<Pending> m_pending;
};

} // namespace wendle_check
