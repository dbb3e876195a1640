#pragma once
// The "Write together" slide's stage: a shared note with the reader's own
// caret, and three other writers typing a line each at their own uneven
// pace, their carets flagged with their names until a while after they end.

#include <array>
#include <cstddef>
#include <string_view>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "wendle_ui/welcome/stage.hpp"

namespace wendle_ui::welcome {

/// One of the other writers: who, what they type, from when, how fast.
struct Writer {
    std::string_view name;
    std::string_view line;
    double start = 0.0;
    /// Seconds a character, before the writer's rhythm.
    double per_char = 0.0;
    gui::Color32 colour;
};

/// The three writers, from the top line down.
extern std::array<Writer, 3> const WRITERS;

/// When the first `count` characters of the writer's line show: its start
/// plus one uneven delay a character, the rhythm set by the name's length.
double typed_at(Writer const& writer, std::size_t count);
/// When the whole line shows.
double done_at(Writer const& writer);
/// The colour a name is written in on a flag of `colour`: white on dark.
gui::Color32 flag_text(gui::Color32 colour);

/// The stage `s` at `t` seconds.
StagePainter together;

} // namespace wendle_ui::welcome
