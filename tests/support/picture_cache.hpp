#pragma once

// Real picture files for the screens that show pictures, and a way to wait
// for the picture cache's workers without a frame loop.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/eventually.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/images.hpp"

namespace wendle_test {

/// A PNG of `width` by `height` pixels of one straight RGBA colour.
inline std::string png_file(
    std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> colour = { 90, 140, 220, 255 })
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = colour[i % 4];
    auto png = wendle_ui::app_mark::png_rect(rgba, width, height);
    return png ? std::string(png->begin(), png->end()) : std::string();
}

/// Polls the cache until nothing it holds is loading; false when that never
/// happens.
inline bool settle(wendle_ui::images::Images& images)
{
    return eventually([&] { return images.loading() == 0; },
        [&] {
            (void)images.wait_for_result(std::chrono::milliseconds(20));
            images.poll();
        });
}

} // namespace wendle_test
