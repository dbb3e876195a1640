#pragma once

// What the plugin-approval question shows, as plain data: a title, a line
// saying who made the plugin or which version wants more, and under a
// heading one row per group of permissions asked, each with the hosts or
// sockets it asks to reach, then a warning about where what it reads can go.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_app::app {

struct ApprovalItem {
    std::string text;
    /// The host rules or socket names asked for, in the order asked.
    std::vector<std::string> sites;
    wendle_ui::icons::Icon icon = wendle_ui::icons::Icon::Info;
    /// It touches something sensitive: the dialog marks it.
    bool weighty = false;
    friend bool operator==(ApprovalItem const&, ApprovalItem const&) = default;
};

struct Approval {
    std::string title;
    std::string line;
    std::string heading;
    std::vector<ApprovalItem> items;
    std::optional<std::string> warning;
    friend bool operator==(Approval const&, Approval const&) = default;
};

/// The approval question for what the plugin asks: a first request asks to
/// let it run, a later one says it wants more. `origin` says where the
/// plugin came from ("linked from a folder you're working on"); `installed`
/// only names the plugins it hears. Reads nothing else.
Approval approval(wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::grants::Request const& request,
    std::string_view origin, std::span<wendle_plugin::manifest::Manifest const> installed);

/// "", "a", "a and b", "a, b and c".
std::string join_and(std::span<std::string const> texts);

/// Each item's row of pills, items and sites in their order, one pill a
/// site, made as the plugins page makes a plugin's sites. The pills borrow
/// the items' texts.
std::vector<std::vector<wendle_ui::widgets::RowPill>> approval_pills(std::span<ApprovalItem const> items);

} // namespace wendle_app::app
