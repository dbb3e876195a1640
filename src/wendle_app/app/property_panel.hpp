#pragma once

// The properties panel's inspector, and the properties removed through it,
// kept to be put back from their notices (app/properties.cpp).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wendle_core/markdown/properties.hpp"
#include "wendle_ui/inspector.hpp"

namespace wendle_app::app {

/// A property removed through the panel, kept to be put back.
struct RemovedProperty {
    std::uint64_t id = 0;
    std::uint64_t tab = 0;
    wendle_core::markdown::properties::Property property;
    std::size_t position = 0;
};

struct PropertyPanel {
    /// The newest removals kept; an older one can no longer be put back.
    static constexpr std::size_t MOST_REMOVED = 16;
    wendle_ui::inspector::Inspector inspector;
    std::vector<RemovedProperty> removed;
    std::uint64_t next_removed_id = 0;
};

} // namespace wendle_app::app
