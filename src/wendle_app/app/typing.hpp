#pragma once

// Input carried from one frame to the next: events held back for the next
// frame, who gets the keyboard, and what the window's focus and assistive
// technology did last frame.

#include <vector>

#include "gui/input.hpp"

namespace wendle_app::app {

struct Typing {
    std::vector<gui::input::Event> queued_events;
    /// Give the current editor the keyboard in the next frame.
    bool focus_editor = false;
    /// Asked by the sidebar, whose keys this frame's were: becomes
    /// `focus_editor` once the editors were shown.
    bool focus_editor_later = false;
    /// Whether an input method is composing.
    bool composing = false;
    /// The platform's command key was held during the frame's input.
    bool command_held = false;
    /// The window had the focus last frame.
    bool was_focused = true;
    /// The window lost the focus this frame: everything is saved once the
    /// editors have taken the frame's keys.
    bool save_after_blur = false;
    /// Assistive technology was seen listening in this run.
    bool screen_reader_seen = false;
    /// The `screen_reader` setting in the last frame.
    bool accessibility_was = false;
};

} // namespace wendle_app::app
