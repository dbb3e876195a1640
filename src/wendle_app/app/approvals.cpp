#include "wendle_app/app/approvals.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "wendle_ui/plugins_page.hpp"

namespace wendle_app::app {

Approval approval(wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::grants::Request const& request,
    std::string_view origin)
{
    Approval asked;
    std::string const& name = manifest.name;
    if (request.first) {
        asked.title = fmt::format("Allow {} to run?", name);
        asked.body = fmt::format("{}, {}.", name, origin);
        asked.heading = "IT WOULD BE ABLE TO";
    } else {
        asked.title = fmt::format("{} wants more", name);
        asked.body = "It asks for more than you allowed.";
        asked.heading = "IT WOULD ALSO BE ABLE TO";
    }
    for (wendle_plugin::permission::Permission permission : request.permissions)
        asked.items.push_back({ manifest.describe(permission), {}, false });
    // What is new beyond permissions already granted: rules added since.
    bool const asks_net = std::ranges::find(request.permissions, wendle_plugin::permission::Permission::Net)
        != request.permissions.end();
    bool const asks_ipc = std::ranges::find(request.permissions, wendle_plugin::permission::Permission::Ipc)
        != request.permissions.end();
    if (!request.hosts.empty() && !asks_net)
        asked.items.push_back({ "Also connect to these sites", request.hosts, true });
    if (!request.sockets.empty() && !asks_ipc)
        asked.items.push_back({ "Also talk to these programs on this computer", request.sockets, true });
    for (auto const& [heard, permissions] : request.heard) {
        std::string names;
        for (wendle_plugin::permission::Permission permission : permissions)
            names += (names.empty() ? "" : ", ") + std::string(permission.name());
        asked.items.push_back({ fmt::format("Hear what {} shares of: {}", heard.text(), names), {}, false });
    }
    for (std::string_view caution : manifest.cautions())
        asked.items.push_back({ std::string(caution), {}, true });
    if (asked.items.empty())
        asked.items.push_back({ "Nothing beyond itself", {}, false });
    return asked;
}

std::vector<std::vector<wendle_ui::widgets::RowPill>> approval_pills(std::span<ApprovalItem const> items)
{
    std::vector<std::vector<wendle_ui::widgets::RowPill>> rows;
    rows.reserve(items.size());
    for (ApprovalItem const& item : items)
        rows.push_back(wendle_ui::plugins_page::site_pills(item.sites));
    return rows;
}

} // namespace wendle_app::app
