#pragma once
// What a windowed application gives the platform layer: the steps it runs
// around every frame and the answers the window needs.

#include <array>

#include "gui/context.hpp"
#include "gui/input.hpp"

namespace gui::app {

class App {
public:
    virtual ~App() = default;
    /// Before every frame, outside the frame's passes.
    virtual void logic(Context&) { }
    /// The frame itself: runs once per pass.
    virtual void update(Context& ctx) = 0;
    /// When the toolkit saves its state.
    virtual void save() { }
    /// Once, when the window closes.
    virtual void on_exit() { }
    virtual double auto_save_interval_seconds() const { return 30.0; }
    /// The colour the window is cleared to, straight-alpha RGBA 0..1.
    virtual std::array<float, 4> clear_color() const { return { 0.08f, 0.08f, 0.08f, 1.0f }; }
    /// Whether widget state (scroll offsets, open headers) is kept with the saved state.
    virtual bool persist_toolkit_memory() const { return true; }
    /// Changes the frame's raw input before the context reads it.
    virtual void raw_input_hook(Context&, input::RawInput&) { }
};

} // namespace gui::app

namespace gui {
using app::App;
} // namespace gui
