#pragma once
// The General page: the vault, files, start-up, developer and update settings.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/settings_page.hpp"

namespace wendle_ui::settings_page {

class General final : public Page {
public:
    std::string_view id() const override { return "general"; }
    std::string_view title() const override { return "General"; }
    icons::Icon icon() const override { return icons::Icon::General; }
    void show(gui::ui::Ui& ui, PageContext& context) override;
};

/// Which entry of a kind's "Open {}" choice shows: 0 this computer's app,
/// k the kind's k-th plugin view. A kind nobody chose for, or whose chosen
/// view is gone, opens in its first view; a kind with no views in the app.
std::size_t open_with_choice(std::map<std::string, std::string> const& open_with, FileKind const& kind);

struct ChannelEntry {
    std::string name;
    std::optional<std::string> version;
    std::optional<std::string> about;
    bool operator==(ChannelEntry const&) const = default;
};

/// The channel choice: the listed channels, then the one in use when the
/// list lacks it (without a version or about line), and which one is in use.
struct ChannelList {
    std::vector<ChannelEntry> entries;
    std::size_t current = 0;
};
/// The channel in use is `setting`, or the build's own when it is empty.
ChannelList channel_list(std::string_view setting, UpdateView const& update);

} // namespace wendle_ui::settings_page
