/*
 * Connects the application to the window through SDL and keeps a small state of its own: files
 * waiting to be opened, and whether the window is minimised or being dropped on. Window reads go
 * through the functions in Desktop, while events and opened files change the stored state and may
 * ask for a frame. One mutex guards all of it, and the repaint callback is copied under the lock
 * but called after it is released.
 */
#include "wendle_app/glue.hpp"

#include <string>

#include "wendle_app/log.hpp"

namespace wendle_app::glue {

// The functions built here keep the raw window and context pointers, so tear_down has to run
// before either is destroyed.
void Glue::set_up(gui::platform::sdl::CreationContext& creation, std::function<void()> repaint)
{
    SDL_Window* window = creation.window;
    gui::Context* ctx = &creation.ctx;
    Desktop desktop;
    desktop.global_pointer = []() -> std::optional<gui::math::Pos2> {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return gui::math::Pos2 { static_cast<float>(x), static_cast<float>(y) };
    };
    desktop.window_origin = [window]() -> std::optional<gui::math::Pos2> {
        if (!window)
            return std::nullopt;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        return gui::math::Pos2 { static_cast<float>(x), static_cast<float>(y) };
    };
    // Pixels per screen unit divided by pixels per point. A window 800 units wide with 1600 pixels
    // at 2.5 pixels per point gives 2 / 2.5 = 0.8. A width or scale of zero counts as 1, so
    // nothing is divided by zero.
    desktop.points_per_unit = [window, ctx] {
        int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;
        SDL_GetWindowSize(window, &window_w, &window_h);
        SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
        float pixels_per_unit = window_w > 0 ? static_cast<float>(drawable_w) / static_cast<float>(window_w) : 1.0f;
        float ppp = ctx->pixels_per_point() > 0.0f ? ctx->pixels_per_point() : 1.0f;
        return pixels_per_unit / ppp;
    };
    desktop.window_minimized = [window]() -> std::optional<bool> {
        if (!window)
            return std::nullopt;
        return (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
    };
    // The loop may be asleep waiting for input: an event of our own wakes it,
    // from whichever thread asked.
    static Uint32 const wake_event = SDL_RegisterEvents(1);
    set_up(std::move(desktop), [repaint = std::move(repaint)] {
        if (repaint)
            repaint();
        // SDL gives this value when it has no event numbers left; the repaint is still asked for,
        // only without the wake-up.
        if (wake_event != static_cast<Uint32>(-1)) {
            SDL_Event event {};
            event.type = wake_event;
            SDL_PushEvent(&event);
        }
    });
    creation.on_event = [this](SDL_Event const& event) { on_event(event); };
}

void Glue::set_up(Desktop desktop, std::function<void()> repaint)
{
    std::lock_guard guard(m_lock);
    m_desktop = std::move(desktop);
    m_repaint = std::move(repaint);
}

void Glue::tear_down()
{
    std::lock_guard guard(m_lock);
    m_desktop = {};
    m_repaint = {};
    m_opened.clear();
    m_minimized = false;
    m_dropping = false;
}

// The callback must run outside the lock: the mutex is not recursive, so a repaint that called
// back into this object would hang.
void Glue::on_event(SDL_Event const& event)
{
    std::function<void()> repaint;
    {
        std::lock_guard guard(m_lock);
        switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                // Remembered because SDL also reports a restore when a maximised window goes back
                // to its normal size, which needs no extra frame.
                m_minimized = true;
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED && m_minimized) {
                m_minimized = false;
                // The frame that follows must draw without waiting for input,
                // or the window comes back showing what it had before.
                repaint = m_repaint;
            }
            break;
        case SDL_DROPBEGIN:
            m_dropping = true;
            break;
        case SDL_DROPCOMPLETE:
            m_dropping = false;
            break;
        default:
            break;
        }
    }
    if (repaint) {
        log::info("The window came back from the Dock");
        repaint();
    }
}

std::vector<std::filesystem::path> Glue::take_opened()
{
    std::lock_guard guard(m_lock);
    return std::exchange(m_opened, {});
}

// Adds to what is already waiting, in order. Before set_up there is no callback, and the paths
// stay queued until take_opened fetches them.
void Glue::open(std::vector<std::filesystem::path> paths)
{
    std::function<void()> repaint;
    {
        std::lock_guard guard(m_lock);
        for (auto& p : paths)
            m_opened.push_back(std::move(p));
        repaint = m_repaint;
    }
    if (repaint)
        repaint();
}

// The window functions run with the lock held, so they must not call back into this object. With
// the origin at (100, 50), the pointer at (300, 250) and 0.5 points per unit, the result is (100,
// 100).
std::optional<gui::math::Pos2> Glue::pointer() const
{
    std::lock_guard guard(m_lock);
    if (!m_desktop.window_origin || !m_desktop.global_pointer)
        return std::nullopt;
    auto origin = m_desktop.window_origin();
    auto global = m_desktop.global_pointer();
    if (!origin || !global)
        return std::nullopt;
    float k = m_desktop.points_per_unit ? m_desktop.points_per_unit() : 1.0f;
    return gui::math::Pos2 { (global->x - origin->x) * k, (global->y - origin->y) * k };
}

std::optional<bool> Glue::minimized() const
{
    std::lock_guard guard(m_lock);
    if (!m_desktop.window_minimized)
        return std::nullopt;
    return m_desktop.window_minimized();
}

bool Glue::dropping() const
{
    std::lock_guard guard(m_lock);
    return m_dropping;
}

Glue& the()
{
    static Glue glue;
    return glue;
}

} // namespace wendle_app::glue
