// Reads arbitrary text as an animated SVG: whatever the text, the frames are
// none, or at least two texts over 0.05 to 8 seconds and never more than
// asked for, and each frame is a well-formed document again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/fuzz_check.hpp"
#include "wendle_ui/svg_motion.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    namespace motion = wendle_ui::svg_motion;
    std::optional<motion::Frames> const frames = motion::frames(text, 12, 24.0);
    if (!frames)
        return 0;
    FUZZ_CHECK(frames->texts.size() >= 2 && frames->texts.size() <= 12);
    FUZZ_CHECK(frames->duration >= 0.05 && frames->duration <= 8.0);
    for (std::string const& frame : frames->texts)
        FUZZ_CHECK(motion::parse(frame).has_value());
    return 0;
}
