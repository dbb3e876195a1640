#pragma once

// What the plugin-approval question lists: each item a text and the hosts
// or sockets it asks to reach, shown as a row of pills.

#include <span>
#include <string>
#include <vector>

#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_app::app {

struct Approval {
    std::string text;
    /// The hosts or sockets asked for, in the order asked.
    std::vector<std::string> sites;
};

/// Each item's row of pills, items and sites in their order, one pill a
/// site, made as the plugins page makes a plugin's sites. The pills borrow
/// the items' texts.
std::vector<std::vector<wendle_ui::widgets::RowPill>> approval_pills(std::span<Approval const> items);

} // namespace wendle_app::app
