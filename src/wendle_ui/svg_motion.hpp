#pragma once
// Animated SVG turned into still frames. No frame maker is built in yet:
// animated drawings register as stills until one is, and tests stand one in.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_ui::svg_motion {

/// One period of an animation as still SVG texts, in playing order.
struct Frames {
    std::vector<std::string> frames;
    /// Seconds.
    double period = 1.0;
    /// Whether at least one animation of the drawing repeats forever.
    bool loops = false;
};

/// The frames of `svg`, at most `max_frames` at `fps` frames per second; none
/// for a drawing that doesn't move or can't be read.
std::optional<Frames> frames(std::string_view svg, std::size_t max_frames, double fps);

using FrameMaker = std::function<std::optional<Frames>(std::string_view, std::size_t, double)>;

/// Replaces the frame maker until called again with an empty function.
void set_frame_maker_for_testing(FrameMaker maker);

} // namespace wendle_ui::svg_motion
