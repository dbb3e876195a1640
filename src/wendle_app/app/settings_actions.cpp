// What the settings screen asks of the application beyond its own pages:
// the encrypted vault's plugin flag, the files it picks (fonts, the picture
// behind the window), the daily template, folders of the configuration
// folder, removing a plugin, and the looks group's actions.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/daily.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view DAILY_TEMPLATE
        = "# {{date:dddd, MMMM D, YYYY}}\n\nYesterday: [[{{yesterday}}]] \u00b7 Tomorrow: [[{{tomorrow}}]]\n\n## "
          "Tasks\n\n- [ ] \n\n## Notes\n\n";

} // namespace

void WendleApp::allow_plugins(bool allowed)
{
    wendle_fs::wvault::VaultFs* const sealed = m_fs ? m_fs->as_vault() : nullptr;
    if (!sealed)
        return;
    auto changed = sealed->set_plugins_may(allowed);
    // What running plugins may reach is worked out again either way.
    m_plugins.regate = true;
    if (changed)
        return;
    std::string const error = changed.error().message();
    WENDLE_ERROR(
        "wendle::vault", "Couldn't say whether plugins may have this vault", { logging::text("error", error) });
    trace("error Couldn't say whether plugins may have this vault: " + error);
    post_notice(wendle_ui::notices::Kind::Error, "The vault wasn't changed", error);
}

void WendleApp::ask_for_file(
    std::string title, std::string filter, std::vector<std::string> extensions, FolderAsk::For purpose)
{
    std::string const first = extensions.front();
    FolderAsk ask = FolderAsk::open(std::move(title), std::nullopt, FolderAsk::Mode::File, first);
    ask.also_extensions.assign(extensions.begin() + 1, extensions.end());
    ask.filter = std::move(filter);
    ask.purpose = purpose;
    ask.go_to(ask.folder);
    m_asking = std::move(ask);
    trace("ask " + m_asking->title);
}

void WendleApp::file_chosen(FolderAsk::For purpose, fs::path const& picked)
{
    std::string const text = wendle_fs::text::lossy(picked);
    if (purpose == FolderAsk::For::CodeFont)
        m_settings.code_font = text;
    else if (purpose == FolderAsk::For::TextFont)
        m_settings.text_font = text;
    else if (purpose == FolderAsk::For::Backdrop)
        m_settings.backdrop = text;
    else
        return;
    save_settings();
}

void WendleApp::create_daily_template()
{
    if (!m_vault_path || !m_fs)
        return;
    fs::path const path = wendle_core::daily::template_path(m_fs->root(), m_settings.daily_template);
    if (taken_in_vault(m_fs, path)) {
        open_looking(path, true);
        return;
    }
    create_from(path, DAILY_TEMPLATE, false);
}

void WendleApp::open_config_folder(std::string_view name)
{
    if (!m_config_dir)
        return;
    fs::path const folder = *m_config_dir / name;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    open_folder(folder);
}

void WendleApp::ask_to_remove_plugin(std::string const& id)
{
    if (!wendle_plugin::manifest::PluginId::parse(id))
        return;
    std::string name = id;
    for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed)
        if (plugin.manifest && plugin.manifest->id.text() == id)
            name = plugin.manifest->name;
    std::string body = "Its folder goes. Its settings, what it kept and its secrets stay for next time, unless you "
                       "remove those too.";
    for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed) {
        std::error_code error;
        if (plugin.folder() != id || !fs::is_symlink(plugin.path, error))
            continue;
        fs::path const linked = fs::read_symlink(plugin.path, error);
        if (error)
            continue;
        body = fmt::format("It's unlinked; its folder stays at {}. Its settings, what it kept and its secrets stay "
                           "for next time, unless you remove those too.",
            linked.string());
    }
    set_pending(pending::Remove { id, fmt::format("Remove {}?", name), std::move(body) });
}

} // namespace wendle_app::app
