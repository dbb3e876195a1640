#pragma once

// The lists the destination pickers offered, by position: a pick's key is
// an index into them (app/pickers.cpp).

#include <filesystem>
#include <optional>
#include <vector>

namespace wendle_app::app {

/// What the move picker moves, and the folders it offered, by position.
struct MovePicker {
    std::vector<std::filesystem::path> paths;
    std::vector<std::filesystem::path> folders;
};

/// The note the merge picker merges, and the notes it offered.
struct MergePicker {
    std::filesystem::path path;
    std::vector<std::filesystem::path> candidates;
};

struct PickerLists {
    std::optional<MovePicker> move;
    std::optional<MergePicker> merge;
    std::vector<std::filesystem::path> unused_attachments;
};

} // namespace wendle_app::app
