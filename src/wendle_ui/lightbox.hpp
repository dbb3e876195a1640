#pragma once

// What the full-window viewer shows of a rendered block.

#include <memory>
#include <optional>
#include <string>

namespace wendle_ui::lightbox {

/// One rendered block as the note editor rendered it (language, source,
/// layout width and scale), so that the viewer hits the same cached picture.
struct DiagramShown {
    /// The layout width the block was rendered for, in points.
    std::optional<float> width;
    std::shared_ptr<std::string const> lang;
    std::shared_ptr<std::string const> source;
    float scale = 1.0f;

    bool operator==(DiagramShown const&) const = default;
};

} // namespace wendle_ui::lightbox
