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
    /// Assistive technology was seen listening in this run.
    bool screen_reader_seen = false;
    /// The `screen_reader` setting in the last frame.
    bool accessibility_was = false;

    enum class FocusMove : std::uint8_t { Kept, Gained, Lost };
    /// Takes whether the window has the focus this frame; losing it asks
    /// for everything to be saved once the editors took the frame's keys.
    FocusMove focus_now(bool focused);
    /// What the accessibility tree is to become this frame, given whether
    /// assistive technology is `listening` and the `screen_reader` setting:
    /// off (false), on again (true), or left as it is (none). It is only
    /// brought back for assistive technology this run has seen, so turning
    /// the setting on never starts building it for nobody.
    std::optional<bool> accessibility(bool listening, bool setting);
};

} // namespace wendle_app::app
