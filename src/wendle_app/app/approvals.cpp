#include "wendle_app/app/approvals.hpp"

#include "wendle_ui/plugins_page.hpp"

namespace wendle_app::app {

std::vector<std::vector<wendle_ui::widgets::RowPill>> approval_pills(std::span<ApprovalItem const> items)
{
    std::vector<std::vector<wendle_ui::widgets::RowPill>> rows;
    rows.reserve(items.size());
    for (ApprovalItem const& item : items)
        rows.push_back(wendle_ui::plugins_page::site_pills(item.sites));
    return rows;
}

} // namespace wendle_app::app
