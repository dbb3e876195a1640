// What the settings screen asks of the application beyond its own pages:
// the encrypted vault's plugin flag, the files it picks (fonts, the picture
// behind the window), the daily template, folders of the configuration
// folder, and the plugins: switching, allowing, linking, reloading and
// removing them.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/daily.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_plugin/package.hpp"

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

bool WendleApp::put_up_picker(FolderAsk ask)
{
    if (m_asking)
        return false;
    m_asking = std::move(ask);
    trace("ask " + m_asking->title);
    return true;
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

namespace {

    wendle_plugin::installed::Installed const* installed_with_id(
        std::vector<wendle_plugin::installed::Installed> const& installed, std::string_view id)
    {
        for (wendle_plugin::installed::Installed const& plugin : installed)
            if (plugin.manifest && plugin.manifest->id.text() == id)
                return &plugin;
        return nullptr;
    }

} // namespace

void WendleApp::ask_to_run(wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::grants::Request request)
{
    std::string_view origin = "not signed, so nothing says who made it";
    for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed) {
        if (plugin.folder() != manifest.id.text())
            continue;
        if (wendle_plugin::package::linked_from(plugin.path))
            origin = "linked from a folder you're working on";
        break;
    }
    set_pending(pending::Approve { manifest.id.text(), approval(manifest, request, origin) });
}

void WendleApp::set_plugin_enabled(std::string const& id, bool enabled)
{
    wendle_plugin::installed::Installed const* plugin = installed_with_id(m_plugins.installed, id);
    if (!plugin)
        return;
    wendle_plugin::manifest::Manifest const manifest = *plugin->manifest;
    // Switching on a script asks again for all it wants, whatever was
    // granted before; the answer switches it on.
    if (enabled) {
        if (std::optional<wendle_plugin::grants::Request> asked = wendle_plugin::grants::Grants::everything(manifest)) {
            ask_to_run(manifest, std::move(*asked));
            return;
        }
    }
    m_plugins.grants.set_enabled(id, enabled);
    save_grants();
    load_plugin_looks();
    if (enabled) {
        start_plugin(manifest);
    } else {
        stop_plugin(id);
        forget_plugin_ui(manifest);
        close_plugin_files(id);
    }
    if (m_modals.settings)
        refresh_plugin_pages();
}

void WendleApp::allow_plugin_here(std::string const& id, bool allowed)
{
    wendle_fs::wvault::VaultFs const* sealed = m_fs ? m_fs->as_vault() : nullptr;
    // The id goes into vaults.toml as a line of its own: only a real one.
    if (!sealed || !wendle_plugin::manifest::PluginId::parse(id))
        return;
    bool const writes = m_config_dir && m_harness.keeps_files;
    fs::path const path = writes ? wendle_plugin::installed::vaults_path(*m_config_dir) : fs::path();
    // The file is written whole: what it says of other vaults, perhaps
    // changed since it was read, stays.
    if (writes)
        m_plugins.vaults = wendle_plugin::vaults::VaultPlugins::load(path);
    m_plugins.vaults.set(vault_key(sealed->uuid()), id, allowed);
    m_plugins.regate = true;
    if (!writes)
        return;
    std::error_code made;
    fs::create_directories(path.parent_path(), made);
    std::string error;
    if (made)
        error = wendle_shared::Error::from_errno(made.value()).message();
    else if (wendle_shared::Result<void> written = wendle_fs::atomic::write(path, m_plugins.vaults.to_text()); !written)
        error = written.error().message();
    if (error.empty())
        return;
    WENDLE_ERROR(
        "wendle::plugins", "Couldn't write down which plugins this vault allows", { logging::text("error", error) });
    trace("error Couldn't write down which plugins this vault allows: " + error);
}

void WendleApp::plugin_setting_changed(gui::Context& ctx, std::string const& id, std::string const& key)
{
    if (!wendle_plugin::manifest::PluginId::parse(id) || !m_plugins.grants.is_enabled(id))
        return;
    plugin_log(id, fmt::format("Told it its setting {} changed", key));
    tell_plugin(id, { wendle_plugin::events::Lifecycle::SettingChanged { key } });
    ctx.request_repaint();
}

void WendleApp::reload_plugin(std::string const& id)
{
    stop_plugin(id);
    load_plugins();
    load_plugin_looks();
    if (m_modals.settings)
        refresh_plugin_pages();
    forget_script_ui(id);
    start_or_review(id);
    plugin_log(id, "Reloaded");
}

void WendleApp::link_plugin_folder()
{
    if (m_harness.preview) {
        flash("A preview leaves your plugins as they are", m_now);
        return;
    }
    if (!m_config_dir)
        return;
    FolderAsk ask = FolderAsk::open("Load a plugin folder", std::nullopt);
    ask.purpose = FolderAsk::For::PluginFolder;
    m_asking = std::move(ask);
    trace("ask " + m_asking->title);
}

void WendleApp::plugin_folder_chosen(fs::path const& folder)
{
    if (!m_config_dir)
        return;
    auto linked = wendle_plugin::package::link(folder, *m_config_dir);
    if (!linked) {
        flash("Couldn't load that folder: " + linked.error().message(), m_now);
        return;
    }
    std::string const id = linked->id.text();
    plugin_log(id, "Linked from " + folder.string());
    load_plugins();
    load_plugin_looks();
    if (m_modals.settings)
        refresh_plugin_pages();
    flash(fmt::format("{} is linked: it reloads each time you save one of its files", linked->name), m_now);
    start_or_review(id);
}

} // namespace wendle_app::app
