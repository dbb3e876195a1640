/*
 * Keeps a plugin's file requests within its own folder. The folder's path is worked out from the
 * plugin's id, and a requested path must pass both a check of its written parts and one of where
 * its links lead before a tab opens. The tab is then found again by path and marked with its
 * owner. The last function is separate: it ends a preview's wait for one panel or tab view.
 */
#include "wendle_app/app/plugin_files.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_plugin/manifest.hpp"

namespace wendle_app::app::plugin_files {

namespace {

    /// Whether every part of `inner` lies under `outer`, part by part.
    bool under(std::filesystem::path const& outer, std::filesystem::path const& inner)
    {
        // The outer path must run out first: "/a/b" holds "/a/b/c" but not "/a/bc", and a path
        // doesn't hold itself. Only the written parts are compared, so links and ".." aren't
        // resolved here.
        auto const [past, _] = std::ranges::mismatch(outer, inner);
        return past == outer.end() && inner != outer;
    }

} // namespace

std::optional<std::filesystem::path> folder(WendleApp const& app, std::string const& plugin)
{
    // The id becomes a folder name below, so one that doesn't parse gets no path at all.
    if (!wendle_plugin::manifest::PluginId::parse(plugin))
        return std::nullopt;
    std::optional<std::filesystem::path> const& base
        = app.harness().preview_data ? app.harness().preview_data : app.config_dir();
    if (!base)
        return std::nullopt;
    return *base / "plugin-data" / plugin / "files";
}

bool own_note(std::filesystem::path const& folder, std::filesystem::path const& path)
{
    if (!under(folder, path) || !wendle_core::vault::is_note(path))
        return false;
    // Plain names only: a ".." that comes back inside is refused all the
    // same, as its way could pass through a link.
    auto part = path.begin();
    // Steps over the folder's own parts, which `under` has shown `path` to begin with, so `part`
    // can't pass the end. For "/c/files" and "/c/files/a/b.md", the loop below checks "a" and
    // "b.md".
    for (auto const& _ : folder) {
        (void)_;
        ++part;
    }
    for (; part != path.end(); ++part) {
        if (*part == ".." || *part == "." || part->has_root_path() || part->empty())
            return false;
    }
    // A link inside may lead anywhere: where it really leads must be inside
    // too.
    std::error_code error;
    // The folder must exist for this to succeed, while the note itself may be missing. Both sides
    // are resolved, as the folder may itself be reached through a link.
    std::filesystem::path const real_folder = std::filesystem::canonical(folder, error);
    if (error)
        return false;
    std::filesystem::path const real = std::filesystem::weakly_canonical(path, error);
    return !error && under(real_folder, real);
}

std::pair<std::string, std::string> parts(
    WendleApp const& app, std::string const& plugin, std::filesystem::path const& path)
{
    std::string name = app.plugins().display_name(plugin);
    std::optional<std::filesystem::path> const own = folder(app, plugin);
    if (own && under(*own, path)) {
        std::string place = wendle_fs::text::lossy(path.lexically_relative(*own).string());
        std::ranges::replace(place, '\\', '/');
        return { std::move(name), std::move(place) };
    }
    std::filesystem::path const last = path.filename();
    bool const plain = !last.empty() && last != "." && last != "..";
    return { std::move(name), plain ? wendle_fs::text::lossy(last.string()) : std::string() };
}

void open(WendleApp& app, std::string const& plugin, std::filesystem::path const& path, bool read_only)
{
    std::optional<std::filesystem::path> const own = folder(app, plugin);
    if (!own)
        return;
    if (!own_note(*own, path) || !app.plugins().plugin_may(plugin, wendle_plugin::permission::Permission::Ui)) {
        app.plugins().log(plugin, static_cast<std::int64_t>(logging::Level::Warn),
            "It asked to open a file that isn't one of its own");
        return;
    }
    app.open_looking(path, true, OpenOptions { .read_only = read_only });
    // Owner and title can only be set once the tab exists; without a tab for this path nothing is
    // marked.
    std::optional<std::size_t> const at = app.tabs().index_of_path(path);
    if (!at)
        return;
    Tab& tab = app.tabs_mut().notes[*at];
    tab.owner = plugin;
    tab.custom_title
        = fmt::format("{} · {}", wendle_fs::text::lossy(path.stem().string()), app.plugins().display_name(plugin));
}

} // namespace wendle_app::app::plugin_files

namespace wendle_app::app {

void PluginFilesSteps::open_previewed(
    WendleApp& app, std::string const& plugin, wendle_script::Surface surface, std::string const& key)
{
    std::optional<std::pair<bool, std::string>>& pending = app.m_harness.pending_plugin;
    if (!pending || surface == wendle_script::Surface::Section)
        return;
    bool const view = surface == wendle_script::Surface::Tab;
    if (pending->first != view)
        return;
    std::string const owned = fmt::format("{}/{}", plugin, key);
    if (pending->second != key && pending->second != owned)
        return;
    // Cleared before showing, so the wait is over whatever the opening sets off. For plugin "p"
    // and key "k", either "k" or "p/k" matches, and opens view "plugin.p.k" or panel "p/k".
    pending.reset();
    if (view)
        app.open_view(fmt::format("plugin.{}.{}", plugin, key));
    else
        app.show_panel(owned);
}

} // namespace wendle_app::app
