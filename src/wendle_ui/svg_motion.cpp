#include "wendle_ui/svg_motion.hpp"

#include <mutex>

namespace wendle_ui::svg_motion {

namespace {

    struct Maker {
        std::mutex mutex;
        FrameMaker stand_in;
    };

    Maker& maker()
    {
        static Maker m;
        return m;
    }

} // namespace

std::optional<Frames> frames(std::string_view svg, std::size_t max_frames, double fps)
{
    FrameMaker stand_in;
    {
        std::lock_guard lock(maker().mutex);
        stand_in = maker().stand_in;
    }
    if (stand_in)
        return stand_in(svg, max_frames, fps);
    return std::nullopt;
}

void set_frame_maker_for_testing(FrameMaker stand_in)
{
    std::lock_guard lock(maker().mutex);
    maker().stand_in = std::move(stand_in);
}

} // namespace wendle_ui::svg_motion
