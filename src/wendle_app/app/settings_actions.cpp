// What the settings screen asks of the application beyond its own pages:
// the encrypted vault's plugin flag, the files it picks (fonts, the picture
// behind the window), the daily template, folders of the configuration
// folder, and the plugins: switching, allowing, linking, reloading and
// removing them.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/looks_steps.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/settings_actions_steps.hpp"
#include "wendle_app/app/vaults_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/daily.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_plugin/package.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    // Handed to create_from as it stands, never through fmt::format, which would turn each doubled
    // brace into a single one and break the placeholders.
    constexpr std::string_view DAILY_TEMPLATE
        = "# {{date:dddd, MMMM D, YYYY}}\n\nYesterday: [[{{yesterday}}]] \u00b7 Tomorrow: [[{{tomorrow}}]]\n\n## "
          "Tasks\n\n- [ ] \n\n## Notes\n\n";

} // namespace

/// Lets plugins have the open encrypted vault, or not.
void WendleApp::allow_plugins(bool allowed)
{
    // Null both when no vault is open and when the open one isn't encrypted; either way there is
    // no flag to set.
    wendle_fs::wvault::VaultFs* const sealed = m_fs ? m_fs->as_vault() : nullptr;
    if (!sealed)
        return;
    auto changed = sealed->set_plugins_may(allowed);
    // What running plugins may reach is worked out again either way.
    m_plugins.regate = true;
    if (changed)
        return;
    // By here the flag couldn't be set. The one message goes to the log, to the trace and into a
    // notice for the user.
    std::string const error = changed.error().message();
    WENDLE_ERROR(
        "wendle::vault", "Couldn't say whether plugins may have this vault", { logging::text("error", error) });
    trace("error Couldn't say whether plugins may have this vault: " + error);
    VaultsSteps::post_notice(*this, wendle_ui::notices::Kind::Error, "The vault wasn't changed", error);
}

/// The in-window picker over files of the extensions; the answer comes
/// a frame later, to `file_chosen`.
void WendleApp::ask_for_file(
    std::string title, std::string filter, std::vector<std::string> extensions, FolderAsk::For purpose)
{
    // The list must hold at least one extension: front() and begin() + 1 are undefined on an empty
    // one. With ttf, otf, ttc, otc the picker opens for ttf, and the other three go into
    // also_extensions.
    std::string const first = extensions.front();
    FolderAsk ask = FolderAsk::open(std::move(title), std::nullopt, FolderAsk::Mode::File, first);
    ask.also_extensions.assign(extensions.begin() + 1, extensions.end());
    ask.filter = std::move(filter);
    ask.purpose = purpose;
    ask.go_to(ask.folder);
    // Takes the place of any picker already up, where put_up_picker would refuse.
    m_asking = std::move(ask);
    // The title is read back from m_asking because ask has been moved from.
    trace("ask " + m_asking->title);
}

// Puts the picker up only when no other is waiting for an answer. On false the one already up is
// untouched and the new ask, taken by value, is dropped, so the caller has to look at the result.
bool SettingsActionsSteps::put_up_picker(WendleApp& app, FolderAsk ask)
{
    if (app.m_asking)
        return false;
    app.m_asking = std::move(ask);
    app.trace("ask " + app.m_asking->title);
    return true;
}

// Stores the picked path as text in the setting its purpose names. A purpose other than the two
// fonts and the backdrop returns early, so the settings aren't saved for a pick that changed none
// of them.
void SettingsActionsSteps::file_chosen(WendleApp& app, FolderAsk::For purpose, fs::path const& picked)
{
    std::string const text = wendle_fs::text::lossy(picked);
    if (purpose == FolderAsk::For::CodeFont)
        app.m_settings.code_font = text;
    else if (purpose == FolderAsk::For::TextFont)
        app.m_settings.text_font = text;
    else if (purpose == FolderAsk::For::Backdrop)
        app.m_settings.backdrop = text;
    else
        return;
    app.save_settings();
}

/// Opens the daily notes' template, made from the starter text when
/// nothing is there yet.
void WendleApp::create_daily_template()
{
    if (!m_vault_path || !m_fs)
        return;
    fs::path const path = wendle_core::daily::template_path(m_fs->root(), m_settings.daily_template);
    // Anything already at that path is opened instead, so the starter text never replaces a
    // template the user has written.
    if (taken_in_vault(m_fs, path)) {
        open_looking(path, true);
        return;
    }
    create_from(path, DAILY_TEMPLATE, false);
}

/// Opens a folder of the configuration folder, made first.
void WendleApp::open_config_folder(std::string_view name)
{
    if (!m_config_dir)
        return;
    fs::path const folder = *m_config_dir / name;
    // A folder that already exists is no error to create_directories. If it can't be made,
    // open_folder is still called with the path.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    LooksSteps::open_folder(*this, folder);
}

/// Asks whether to remove the plugin, saying what stays.
void WendleApp::ask_to_remove_plugin(std::string const& id)
{
    if (!wendle_plugin::manifest::PluginId::parse(id))
        return;
    // The id stands in for the name when no installed plugin has a manifest with this id.
    std::string name = id;
    for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed)
        if (plugin.manifest && plugin.manifest->id.text() == id)
            name = plugin.manifest->name;
    std::string body = "Its folder goes. Its settings, what it kept and its secrets stay for next time, unless you "
                       "remove those too.";
    // Matched by folder name, not by manifest id as above, so a linked plugin whose manifest is
    // missing still gets the right text. For a link "clock" pointing to /work/clock, the question
    // says the folder stays at /work/clock.
    for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed) {
        // The error_code overloads keep a filesystem failure from throwing; a link that can't be
        // read leaves the general text in place.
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
    // Nothing is removed here: the id and the wording are only set as the pending question.
    set_pending(pending::Remove { id, fmt::format("Remove {}?", name), std::move(body) });
}

namespace {

    // Finds a plugin by its manifest's id, or gives null. An entry without a manifest never
    // matches, so callers may dereference the manifest of what they get. The pointer is into the
    // vector and lasts only until that changes.
    wendle_plugin::installed::Installed const* installed_with_id(
        std::vector<wendle_plugin::installed::Installed> const& installed, std::string_view id)
    {
        for (wendle_plugin::installed::Installed const& plugin : installed)
            if (plugin.manifest && plugin.manifest->id.text() == id)
                return &plugin;
        return nullptr;
    }

} // namespace

/// Asks the user to approve the request of the plugin.
void WendleApp::ask_to_run(wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::grants::Request request)
{
    std::string_view origin = "not signed, so nothing says who made it";
    std::vector<wendle_plugin::manifest::Manifest> installed;
    for (wendle_plugin::installed::Installed const& plugin : m_plugins.installed) {
        // Gathered before the folder check, whose continue would otherwise leave the other plugins
        // out of the list approval gets.
        if (plugin.manifest)
            installed.push_back(*plugin.manifest);
        if (plugin.folder() != manifest.id.text())
            continue;
        // Being linked is looked at first, so a linked plugin that also has a signer is still
        // described as linked.
        if (plugin.linked || wendle_plugin::package::linked_from(plugin.path))
            origin = "linked from a folder you're working on";
        else if (plugin.signer)
            origin = "signed, and only its own keys can sign its updates";
    }
    set_pending(pending::Approve { manifest.id.text(), approval(manifest, request, origin, installed) });
}

void SettingsActionsSteps::set_plugin_enabled(WendleApp& app, std::string const& id, bool enabled)
{
    wendle_plugin::installed::Installed const* plugin = installed_with_id(app.m_plugins.installed, id);
    if (!plugin)
        return;
    // A copy, since forget_plugin_ui needs it after several calls, and the pointer is good only
    // while m_plugins.installed stays as it is.
    wendle_plugin::manifest::Manifest const manifest = *plugin->manifest;
    // The choice is written down before anything starts, so what runs is
    // always what the grants file says.
    app.m_plugins.grants.set_enabled(id, enabled);
    app.m_plugins.stopped_itself.erase(id);
    app.save_grants();
    app.m_plugins.regate = true;
    app.load_plugin_looks();
    if (enabled) {
        // Asks first when the plugin wants more than it was allowed.
        app.start_or_review(id);
    } else {
        app.stop_plugin(id);
        app.forget_plugin_ui(manifest);
        app.close_plugin_files(id);
    }
    // Needed only while the screen is up: show_settings drops the page when it is closed and
    // builds the plugin pages anew at the next opening.
    if (app.m_modals.settings)
        PluginsSteps::refresh_plugin_pages(app);
}

void SettingsActionsSteps::allow_plugin_here(WendleApp& app, std::string const& id, bool allowed)
{
    wendle_fs::wvault::VaultFs const* sealed = app.m_fs ? app.m_fs->as_vault() : nullptr;
    // The id goes into vaults.toml as a line of its own: only a real one.
    if (!sealed || !wendle_plugin::manifest::PluginId::parse(id))
        return;
    // Without a configuration folder, or when the harness keeps no files, the choice is held in
    // memory only.
    bool const writes = app.m_config_dir && app.m_harness.keeps_files;
    fs::path const path = writes ? wendle_plugin::installed::vaults_path(*app.m_config_dir) : fs::path();
    // The file is written whole: what it says of other vaults, perhaps
    // changed since it was read, stays.
    if (writes)
        app.m_plugins.vaults = wendle_plugin::vaults::VaultPlugins::load(path);
    // Set in memory before the write, and not taken back if that fails: the choice then holds for
    // this run though the file lacks it.
    app.m_plugins.vaults.set(app.vault_key(sealed->uuid()), id, allowed);
    app.m_plugins.regate = true;
    if (!writes)
        return;
    std::error_code made;
    fs::create_directories(path.parent_path(), made);
    std::string error;
    // Either failure, making the folder or writing the file, ends up in the one string; empty
    // means both went well.
    if (made)
        error = wendle_shared::Error::from_errno(made.value()).message();
    else if (wendle_shared::Result<void> written = wendle_fs::atomic::write(path, app.m_plugins.vaults.to_text());
             !written)
        error = written.error().message();
    if (error.empty())
        return;
    WENDLE_ERROR(
        "wendle::plugins", "Couldn't write down which plugins this vault allows", { logging::text("error", error) });
    app.trace("error Couldn't write down which plugins this vault allows: " + error);
}

void SettingsActionsSteps::plugin_setting_changed(
    WendleApp& app, gui::Context& ctx, std::string const& id, std::string const& key)
{
    // A plugin that is switched off is told nothing.
    if (!wendle_plugin::manifest::PluginId::parse(id) || !app.m_plugins.grants.is_enabled(id))
        return;
    app.plugin_log(id, fmt::format("Told it its setting {} changed", key));
    PluginsSteps::tell_plugin(app, id, { wendle_plugin::events::Lifecycle::SettingChanged { key } });
    ctx.request_repaint();
}

// Stops the plugin before the installed list is loaded again, and starts it last, by id, from the
// fresh list.
void SettingsActionsSteps::reload_plugin(WendleApp& app, std::string const& id)
{
    app.stop_plugin(id);
    app.load_plugins();
    app.load_plugin_looks();
    if (app.m_modals.settings)
        PluginsSteps::refresh_plugin_pages(app);
    // Cleared before the start, so that nothing the new run puts up is thrown away with the old.
    app.forget_script_ui(id);
    app.start_or_review(id);
    app.plugin_log(id, "Reloaded");
}

void SettingsActionsSteps::link_plugin_folder(WendleApp& app)
{
    if (app.m_harness.preview) {
        app.flash("A preview leaves your plugins as they are", app.m_now);
        return;
    }
    if (!app.m_config_dir)
        return;
    FolderAsk ask = FolderAsk::open("Load a plugin folder", std::nullopt);
    // The purpose tells this answer apart from a picked font, picture or package.
    ask.purpose = FolderAsk::For::PluginFolder;
    app.m_asking = std::move(ask);
    app.trace("ask " + app.m_asking->title);
}

void SettingsActionsSteps::plugin_folder_chosen(WendleApp& app, fs::path const& folder)
{
    if (!app.m_config_dir)
        return;
    auto linked = wendle_plugin::package::link(folder, *app.m_config_dir);
    if (!linked) {
        app.flash("Couldn't load that folder: " + linked.error().message(), app.m_now);
        return;
    }
    // The id comes from the manifest that link returns, not from the name of the chosen folder.
    std::string const id = linked->id.text();
    app.plugin_log(id, "Linked from " + folder.string());
    // The list has to be loaded again before start_or_review, which is given only the id of a
    // plugin that was linked a moment ago.
    app.load_plugins();
    app.load_plugin_looks();
    if (app.m_modals.settings)
        PluginsSteps::refresh_plugin_pages(app);
    app.flash(fmt::format("{} is linked: it reloads each time you save one of its files", linked->name), app.m_now);
    app.start_or_review(id);
}

} // namespace wendle_app::app
