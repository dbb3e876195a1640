#pragma once

// The frame recorder: a preview saved frame by frame as numbered PNG files,
// 60 to a second of the application's own clock, which it takes over so that
// every saved frame is exactly 1/60 s after the one before however long
// capturing takes. The window closes once the recording is complete.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "gui/context.hpp"
#include "gui/input.hpp"

namespace wendle_app::record {

inline constexpr std::uint32_t FRAMES = 367;
inline constexpr std::uint32_t WARMUP = 20;
inline constexpr std::uint32_t RATE = 60;
/// Frames drawn after the warm-up without a counted capture before the
/// recording gives up: a window that keeps a new size, or one that is hidden
/// and so draws nothing to capture, would otherwise repaint for ever. Ten
/// seconds at 60 a second, far beyond the frame or two a capture takes.
inline constexpr std::uint32_t STALL = 600;

/// Set once a recording gave up: the process then exits non-zero.
inline std::atomic<bool> STOPPED { false };

/// "frame_" and the number with at least five digits, ".png".
std::string frame_name(std::uint32_t number);

class Recorder {
public:
    /// The folder must exist; made by whoever decides to record.
    Recorder(std::filesystem::path dir, std::uint32_t limit = FRAMES, std::uint32_t warmup = WARMUP);

    /// Writes the captures that came with the frame's input (those of the
    /// first size only) and sets the input's clock to the frames counted.
    /// Failures to write go to `errors`; the frame counts all the same.
    void before_frame(gui::input::RawInput& raw, std::ostream& errors);
    /// Keeps frames coming, asks for one capture at a time after the warm-up,
    /// and once every frame is counted says so on `out` and closes the window.
    /// After STALL frames without a counted capture it says why on `errors`,
    /// sets STOPPED and closes the window.
    void during_frame(gui::Context& ctx, std::ostream& out, std::ostream& errors);

    std::filesystem::path const& dir() const { return m_dir; }
    std::uint32_t frames() const { return m_frames; }
    std::uint32_t limit() const { return m_limit; }
    std::uint32_t warmup() const { return m_warmup; }
    bool pending() const { return m_pending; }
    bool done() const { return m_done; }
    /// Why the recording gave up; none while it goes on or once it is complete.
    std::optional<std::string> const& stopped() const { return m_stopped; }

private:
    std::optional<std::array<std::size_t, 2>> m_size;
    std::filesystem::path m_dir;
    std::uint32_t m_limit;
    std::uint32_t m_frames = 0;
    std::uint32_t m_warmup;
    bool m_pending = false;
    bool m_done = false;
    /// Frames since the warm-up, or since the last counted capture.
    std::uint32_t m_idle = 0;
    /// A capture of another size than the first came in since the last counted one.
    bool m_resized = false;
    std::optional<std::string> m_stopped;
};

} // namespace wendle_app::record
