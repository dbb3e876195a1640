#include "wendle_ui/plugins_page.hpp"

#include "wendle_plugin/net.hpp"

namespace wendle_ui::plugins_page {

std::vector<widgets::RowPill> site_pills(std::span<std::string const> rules)
{
    std::vector<widgets::RowPill> pills;
    pills.reserve(rules.size());
    for (std::string const& rule : rules) {
        std::string_view const text = rule;
        std::string_view const host = text.substr(0, text.find(':'));
        std::string_view name = host;
        while (name.starts_with("*."))
            name.remove_prefix(2);
        widgets::RowPill pill { std::nullopt, text, widgets::Tone::Plain };
        if (wendle_plugin::net::is_local(name)) {
            pill.tip = "On this computer or your local network";
            pill.tone = widgets::Tone::Danger;
        } else if (host.starts_with("*.")) {
            std::string const under(host.substr(2));
            pill.tip = "Any site under " + under + ", like www." + under + ", but not " + under + " itself";
        }
        pills.push_back(std::move(pill));
    }
    return pills;
}

} // namespace wendle_ui::plugins_page
