#pragma once

// The frame recorder: a preview saved frame by frame as numbered PNG files,
// 60 to a second of the application's own clock, which it takes over so that
// every saved frame is exactly 1/60 s after the one before however long
// capturing takes. The window closes once the recording is complete.

#include <array>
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
    void during_frame(gui::Context& ctx, std::ostream& out);

    std::filesystem::path const& dir() const { return m_dir; }
    std::uint32_t frames() const { return m_frames; }
    std::uint32_t limit() const { return m_limit; }
    std::uint32_t warmup() const { return m_warmup; }
    bool pending() const { return m_pending; }
    bool done() const { return m_done; }

private:
    std::optional<std::array<std::size_t, 2>> m_size;
    std::filesystem::path m_dir;
    std::uint32_t m_limit;
    std::uint32_t m_frames = 0;
    std::uint32_t m_warmup;
    bool m_pending = false;
    bool m_done = false;
};

} // namespace wendle_app::record
