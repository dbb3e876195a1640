/*
 * Keeps the installed plugins' manifests in memory and resolves icon pack names to folders.
 * plugin_looks reads the plugins again when the config folder or the stamp of its "plugins" folder
 * differs from the cached one, or after plugins_changed. Callers get a shared list, which stays
 * valid for them when the cache moves on.
 */
#include "wendle_ui/theme/looks.hpp"

#include <sys/stat.h>

#include <mutex>

#include "wendle_fs/text.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_shared/files.hpp"

namespace wendle_ui::theme {

namespace {

    constexpr std::string_view PLUGIN_PACK = "/icons";

    // The "plugins" folder's modification time, with its link count so that a
    // folder added within the clock's granularity is noticed too.
    struct Stamp {
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        std::uint64_t links = 0;
        bool operator==(Stamp const&) const = default;
    };

    // No stamp means the folder can't be examined, often because it doesn't exist. Two such
    // results are equal, so the empty list is cached too.
    std::optional<Stamp> stamp_of(std::filesystem::path const& folder)
    {
        struct stat info { };
        if (::stat(folder.c_str(), &info) != 0)
            return std::nullopt;
        return Stamp { info.st_mtim.tv_sec, info.st_mtim.tv_nsec, static_cast<std::uint64_t>(info.st_nlink) };
    }

    struct Entry {
        std::filesystem::path config;
        std::optional<Stamp> stamp;
        PluginLooks plugins;
    };

    struct Cache {
        std::mutex mutex;
        // One config folder at a time: asking for another replaces the entry.
        std::optional<Entry> entry;
    };

    Cache& cache()
    {
        static Cache instance;
        return instance;
    }

    PluginLooks read_plugins(std::filesystem::path const& config)
    {
        auto looks = std::make_shared<std::vector<PluginLook>>();
        for (wendle_plugin::installed::Installed& plugin : wendle_plugin::installed::installed(config)) {
            // Plugins without a manifest are left out, so users of the list needn't check for one.
            if (plugin.manifest)
                looks->push_back({ std::move(plugin.path), std::move(*plugin.manifest) });
        }
        return looks;
    }

    bool names_no_folder(std::string_view name)
    {
        return name.empty() || name == "." || name == "..";
    }

} // namespace

PluginLooks plugin_looks(ConfigDir const& config)
{
    if (!config)
        return std::make_shared<std::vector<PluginLook> const>();
    // Taken before the plugins are read: a change during the reading leaves an old stamp in the
    // cache, and the next call reads again.
    std::optional<Stamp> stamp = stamp_of(*config / "plugins");
    Cache& shared = cache();
    // Held while reading, so callers at once wait for one reading.
    std::lock_guard lock(shared.mutex);
    if (shared.entry && shared.entry->config == *config && shared.entry->stamp == stamp)
        return shared.entry->plugins;
    shared.entry = Entry { *config, stamp, read_plugins(*config) };
    return shared.entry->plugins;
}

// Needed for edits within a plugin's folder, which don't touch the modification time of "plugins"
// itself.
void plugins_changed()
{
    Cache& shared = cache();
    std::lock_guard lock(shared.mutex);
    shared.entry.reset();
}

std::optional<std::filesystem::path> icon_pack_dir(ConfigDir const& config, std::string_view name)
{
    // An empty name would lead to the icons folder itself, and ".." to the config folder.
    if (name == "builtin" || names_no_folder(name))
        return std::nullopt;
    if (name.ends_with(PLUGIN_PACK)) {
        // "cal/icons" stands for the icons of plugin "cal".
        std::string_view id = name.substr(0, name.size() - PLUGIN_PACK.size());
        PluginLooks looks = plugin_looks(config);
        for (PluginLook const& look : *looks) {
            if (look.manifest.id.text() != id)
                continue;
            if (auto const& icons = look.manifest.contributes.icons)
                return look.folder / *icons;
            return std::nullopt;
        }
        return std::nullopt;
    }
    if (!config)
        return std::nullopt;
    return *config / "icons" / name;
}

bool pack_exists(ConfigDir const& config, std::string_view name)
{
    if (name == "builtin")
        return true;
    std::optional<std::filesystem::path> folder = icon_pack_dir(config, name);
    return folder && wendle_shared::files::is_folder(*folder);
}

bool is_own_pack(std::string_view name)
{
    // True for names that icon_pack_dir looks up in the user's icons folder.
    return name != "builtin" && name.find('/') == std::string_view::npos && !names_no_folder(name);
}

icons::IconPack load_icon_pack(gui::context::Context& ctx, ConfigDir const& config, std::string_view name)
{
    std::optional<std::filesystem::path> folder = icon_pack_dir(config, name);
    // Only a name without a folder falls back here; whether the folder exists isn't checked, which
    // pack_exists does.
    if (!folder)
        return icons::IconPack::builtin();
    return icons::IconPack::load(ctx, *folder);
}

std::vector<std::pair<std::string, std::string>> icon_packs(ConfigDir const& config)
{
    std::vector<std::pair<std::string, std::string>> packs { { "builtin", "Built-in" } };
    if (!config)
        return packs;
    for (std::filesystem::path const& folder :
        wendle_shared::files::sorted(*config / "icons", wendle_shared::files::is_folder)) {
        std::string name = wendle_fs::text::lossy(folder.filename());
        packs.emplace_back(name, name);
    }
    PluginLooks looks = plugin_looks(config);
    for (PluginLook const& look : *looks) {
        // The id has the suffix icon_pack_dir expects, while the plugin's name is what is shown.
        if (look.manifest.contributes.icons)
            packs.emplace_back(look.manifest.id.text() + std::string(PLUGIN_PACK), look.manifest.name);
    }
    return packs;
}

} // namespace wendle_ui::theme
