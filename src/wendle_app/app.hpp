#pragma once

// The application object as the window sees it. For now it is the shell the
// start-up builds inside the window's creator: it keeps the start options,
// clears the window and tells start-up when its exit work is done.

#include <array>
#include <atomic>
#include <optional>

#include "gui/app.hpp"
#include "wendle_app/launch.hpp"
#include "wendle_update/install.hpp"

namespace wendle_app::app {

class WendleApp final : public gui::App {
public:
    explicit WendleApp(Launch launch);

    /// Start-up is through: the outcome of the pending-update check, for the
    /// notices the window shows about it.
    void started(wendle_update::install::Outcome outcome);

    /// Asks for a frame soon; any thread, also between frames.
    void wake() { m_wake.store(true, std::memory_order_release); }

    void update(gui::Context& ctx) override;
    void on_exit() override;
    std::array<float, 4> clear_color() const override;
    void raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw) override;

    Launch const& launch() const { return m_launch; }
    std::optional<wendle_update::install::Outcome> const& update_outcome() const { return m_update; }

private:
    Launch m_launch;
    std::optional<wendle_update::install::Outcome> m_update;
    std::atomic<bool> m_wake { false };
    /// Whether an input method is composing, carried between frames.
    bool m_composing = false;
};

} // namespace wendle_app::app
