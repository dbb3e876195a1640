#pragma once

// What the frame lays out and keeps between frames in place, so a steady
// frame rebuilds it without allocating: the window's areas, the groups laid
// into the middle, the strips' entries, and the paths last handed to the
// sidebar and the editors (app/frame.cpp, app/strips.cpp, app/pane.cpp).

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "gui/math.hpp"
#include "wendle_app/groups/groups.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/tabs.hpp"

namespace wendle_app::app {

/// The window's areas for a content rectangle.
struct Areas {
    gui::Rect title_bar;
    gui::Rect sidebar;
    gui::Rect side_panel;
    gui::Rect strip_row;
    gui::Rect middle;
    gui::Rect status_bar;
};

/// One laid-out group.
struct Placed {
    gui::Rect body;
    gui::Rect strip;
    gui::Rect tools;
    std::uint64_t group = 0;
    bool focused = false;
    bool list_open = false;
};

struct FrameLayout {
    Areas areas;
    std::vector<Placed> placed;
    std::vector<wendle_ui::tabs::TabInfo> tab_infos;
    std::vector<std::uint64_t> strip_ids;
    gui::Pos2 tab_list_at;
    groups::Laid laid;
    std::vector<groups::Placement> bodies;
    std::optional<wendle_perf::FrameStart> frame_start;
    /// This frame's repaint causes as the record keeps them; storage kept.
    std::vector<wendle_perf::Cause> causes;
    /// The vault and shown file as the sidebar was last given them: copied
    /// only when they change, so a steady frame copies no path.
    std::optional<std::filesystem::path> sidebar_vault;
    std::optional<std::filesystem::path> sidebar_shown;
    /// The recent vaults as paths, filled only while the switcher is open.
    std::vector<std::filesystem::path> sidebar_recent;
    /// The vault's folder as the editors are given it, kept the same way.
    std::optional<std::filesystem::path> editor_base;
    /// Much was let go of at once (a note closed): the end of the frame
    /// after asks the allocator to hand its free pages back to the system.
    bool give_back = false;
    bool give_back_now = false;
    /// Input times of the last window repairs; the first may come at once.
    struct WindowRepairs {
        double minimized = -std::numeric_limits<double>::infinity();
        double occluded = -std::numeric_limits<double>::infinity();
    } window_repairs;
};

} // namespace wendle_app::app
