#pragma once
// A slide's running time, handed by value to everything the welcome slides
// animate, so each frame is a pure function of it.

#include <string_view>

namespace wendle_ui::anim::tween {

struct Playhead {
    /// Seconds since the slide appeared.
    double t = 0.0;

    /// The leading part of `text` typed by now, for a typing effect that
    /// starts at `start` and adds a character every `per_char` seconds (all
    /// of it when `per_char` is 0 or less). Cut between characters only.
    std::string_view typed(std::string_view text, double start, double per_char) const;
};

} // namespace wendle_ui::anim::tween
