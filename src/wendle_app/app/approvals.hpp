#pragma once

// What the plugin-approval question shows: a title and a body, and under a
// heading one item per permission asked, each a text and the hosts or
// sockets it asks to reach, shown as a row of pills.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_app::app {

struct ApprovalItem {
    std::string text;
    /// The hosts or sockets asked for, in the order asked.
    std::vector<std::string> sites;
    /// Worth a second look: drawn in the danger colour.
    bool caution = false;
    friend bool operator==(ApprovalItem const&, ApprovalItem const&) = default;
};

struct Approval {
    std::string title;
    std::string body;
    std::string heading;
    std::vector<ApprovalItem> items;
    std::optional<std::string> note;
    friend bool operator==(Approval const&, Approval const&) = default;
};

/// The approval question for what the plugin asks: a first request asks
/// to let it run, a later one says it wants more. `origin` says where the
/// plugin came from ("linked from a folder you're working on").
Approval approval(wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::grants::Request const& request,
    std::string_view origin);

/// Each item's row of pills, items and sites in their order, one pill a
/// site, made as the plugins page makes a plugin's sites. The pills borrow
/// the items' texts.
std::vector<std::vector<wendle_ui::widgets::RowPill>> approval_pills(std::span<ApprovalItem const> items);

} // namespace wendle_app::app
