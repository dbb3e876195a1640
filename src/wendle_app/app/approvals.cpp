#include "wendle_app/app/approvals.hpp"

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
    for (std::string const& permission : request.permissions)
        asked.items.push_back({ permission, {}, false });
    if (!request.hosts.empty())
        asked.items.push_back({ "Also connect to these sites", request.hosts, true });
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
