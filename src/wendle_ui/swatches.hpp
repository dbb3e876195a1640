#pragma once

// The dominant colours of a picture, for the strips of swatches on file
// cards and a picture's main colour: a small k-means in OKLab over a sample
// of its pixels. Pure; runs on the decode workers.

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gui/color.hpp"

namespace wendle_ui::swatches {

/// One sampled pixel: its OKLab colour and its linear-light RGB.
struct Sample {
    std::array<float, 3> lab {};
    std::array<float, 3> lin {};
};

/// Opaque colours with their share of the picture, largest first, and the
/// colour that stands out, if any.
struct Palette {
    std::vector<std::pair<gui::Color32, float>> colors;
    std::optional<gui::Color32> accent;
    bool operator==(Palette const&) const = default;
};

/// The sample of one colour (premultiplied bytes taken as they are; alpha
/// is not looked at).
Sample sample(gui::Color32 colour);

/// The palette of a picture's premultiplied pixels, in row order.
Palette palette(std::span<gui::Color32 const> pixels);

} // namespace wendle_ui::swatches
