#pragma once
// Icon packs by name, and the installed plugins' looks (their colours,
// themes and icon packs), read once per change of the "plugins" folder.
//
// Pack names: "builtin"; a plugin's id followed by "/icons" for the pack that
// plugin brings; anything else names a folder of the user's own under
// "{config}/icons".

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_plugin/manifest.hpp"
#include "wendle_ui/icons/pack.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_ui::theme {

using ConfigDir = std::optional<std::filesystem::path>;

/// An installed plugin whose manifest reads without problems.
struct PluginLook {
    /// "{config}/plugins/{name}", as listed (not resolved through a link).
    std::filesystem::path folder;
    wendle_plugin::manifest::Manifest manifest;
};

/// Shared and read-only: a caller's copy stays whole when the cache moves on.
using PluginLooks = std::shared_ptr<std::vector<PluginLook> const>;

/// The installed plugins with good manifests, in path order. Read again only
/// when the configuration folder or the "plugins" folder's stamp changed, or
/// after `plugins_changed`; without a configuration folder, none (uncached).
PluginLooks plugin_looks(ConfigDir const& config);

/// Forgets the cached plugins, so the next `plugin_looks` reads them again
/// (an edited manifest leaves the "plugins" folder's stamp alone).
void plugins_changed();

/// The folder of a pack; none for "builtin", for a plugin pack whose plugin
/// isn't installed or brings no icons, without a configuration folder, and
/// for "", "." and "..", which would name "icons" itself or the folder above.
std::optional<std::filesystem::path> icon_pack_dir(ConfigDir const& config, std::string_view name);

/// "builtin", or a pack whose folder is there (links followed).
bool pack_exists(ConfigDir const& config, std::string_view name);

/// A folder of the user's own, which the application may copy pictures into:
/// not "builtin", no "/", and not "", "." or "..".
bool is_own_pack(std::string_view name);

/// The pack by name: the built-in pack when the name has no folder; an empty
/// pack named after its folder when that folder is missing.
icons::IconPack load_icon_pack(gui::context::Context& ctx, ConfigDir const& config, std::string_view name);

/// The packs to choose from as (name kept in the settings, label): the
/// built-in pack, the user's folders in path order, then the plugins' packs.
std::vector<std::pair<std::string, std::string>> icon_packs(ConfigDir const& config);

} // namespace wendle_ui::theme
