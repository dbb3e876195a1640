#pragma once
// Pieces of the plugins page that other screens show the same way.

#include <span>
#include <string>
#include <vector>

#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_ui::plugins_page {

/// One pill for each host rule, in order, showing the whole rule (the texts
/// are borrowed). A rule whose host is this computer or the local network is
/// a danger pill saying so; a "*." rule says which sites it covers.
std::vector<widgets::RowPill> site_pills(std::span<std::string const> rules);

} // namespace wendle_ui::plugins_page
