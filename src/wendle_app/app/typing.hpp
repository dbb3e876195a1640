#pragma once

// Input carried from one frame to the next: events held back for the next
// frame, who gets the keyboard, and what the window's focus and assistive
// technology did last frame.

#include <cstdint>
#include <optional>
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
    /// Assistive technology was seen reading in this run.
    bool screen_reader_seen = false;
    /// Whether the accessibility tree was wanted in the last frame.
    bool accessibility_was = false;

    enum class FocusMove : std::uint8_t { Kept, Gained, Lost };
    /// Takes whether the window has the focus this frame; losing it asks
    /// for everything to be saved once the editors took the frame's keys.
    FocusMove focus_now(bool focused);
    /// What the accessibility tree is to become this frame, given whether
    /// a screen reader is `reading` the window and the `screen_reader`
    /// setting: built (true) while both hold, not (false) once either goes,
    /// or left as it is (none) when neither changed, so nothing is built for
    /// nobody and a tree built on purpose (a test's) is left alone.
    std::optional<bool> accessibility(bool reading, bool setting);
};

} // namespace wendle_app::app
