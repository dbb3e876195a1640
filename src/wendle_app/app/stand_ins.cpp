// The least of the vault's folder list, template notes, new notes and the
// palette's pickers that templates need, until their own code replaces it.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/templates.hpp"
#include "wendle_core/vault/tree.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    void walk_folders(
        std::vector<wendle_core::vault::Node> const& nodes, std::string const& around, std::vector<FolderEntry>& out)
    {
        for (wendle_core::vault::Node const& node : nodes) {
            if (!node.children)
                continue;
            std::string const label = node.path.filename().string();
            out.push_back(FolderEntry { node.path, label, around });
            walk_folders(*node.children, around.empty() ? label : around + " \u203a " + label, out);
        }
    }

} // namespace

std::vector<fs::path> WendleApp::templates() const
{
    std::vector<fs::path> out;
    if (!m_vault_path)
        return out;
    fs::path const under = *m_vault_path / templates_folder_name(m_settings.templates_folder);
    auto walk = [&](auto const& self, std::vector<wendle_core::vault::Node> const& nodes) -> void {
        for (wendle_core::vault::Node const& node : nodes) {
            if (node.children)
                self(self, *node.children);
            else if (wendle_core::vault::is_note(node.path) && within(node.path, under))
                out.push_back(node.path);
        }
    };
    walk(walk, m_vault.tree);
    return out;
}

std::vector<FolderEntry> WendleApp::folder_list() const
{
    std::vector<FolderEntry> out;
    if (!m_vault_path)
        return out;
    out.push_back(FolderEntry { *m_vault_path, "Top of the vault", m_vault_path->filename().string() });
    walk_folders(m_vault.tree, {}, out);
    return out;
}

std::string WendleApp::new_note_text() const
{
    wendle_core::markdown::properties::FrontMatter front;
    for (int moment : { 1, 2 })
        for (auto& [key, value] : fills(moment, ""))
            front.set(key, std::move(value));
    return front.properties.empty() ? std::string() : front.render();
}

void WendleApp::create_from(fs::path const& path, std::string_view text, bool follows_heading)
{
    if (auto written = create_in_vault(path, text); !written) {
        flash("Couldn't create note: " + written.error().message(), m_now);
        return;
    }
    rescan_from(std::nullopt, std::nullopt);
    publish("note.created");
    open_looking(path, true);
    if (Tab* tab = front_tab_mut())
        tab->follows_heading = follows_heading;
}

void WendleApp::open_picker(std::string kind, std::string title, std::string placeholder, wendle_ui::icons::Icon icon,
    std::vector<wendle_ui::palette::Choice> choices)
{
    wendle_ui::palette::Picker picker {
        .kind = std::move(kind),
        .title = std::move(title),
        .placeholder = std::move(placeholder),
        .choices = std::move(choices),
        .icon = icon,
    };
    m_modals.palette = true;
    m_chrome.palette = wendle_ui::palette::Palette::pick(std::move(picker));
}

} // namespace wendle_app::app
