#include "wendle_ui/plugins_page.hpp"

#include <algorithm>

#include "wendle_plugin/net.hpp"
#include "wendle_shared/unicode.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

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

std::string capitalized(std::string_view text)
{
    if (text.empty())
        return {};
    // The first character's bytes by its lead byte; a broken one is taken
    // alone, and the case mapping turns it into U+FFFD.
    auto const lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    length = std::min(length, text.size());
    return wendle_shared::unicode::to_upper(text.substr(0, length)) + std::string(text.substr(length));
}

void PluginsPage::show(gui::ui::Ui& ui, settings_page::PageContext& context)
{
    widgets::Kit const& kit = context.kit;
    if (context.env.installed.empty()) {
        kit.note_with(ui, "No plugins are installed.", kit.theme.text_muted, icons::Icon::Plugin);
        return;
    }
    settings_page::not_available(ui, context, "Switching plugins on or off here isn't available yet.");
}

} // namespace wendle_ui::plugins_page
