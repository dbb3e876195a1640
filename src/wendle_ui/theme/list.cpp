/*
 * Builds the list of themes to choose from: the two built-ins, the palettes, the files in the
 * themes folder, then the plugins' looks. Each one past the built-ins is loaded in full to get its
 * name and sample colours, and load messages are dropped, so a broken file is still listed, in
 * dark colours.
 */
#include <algorithm>

#include "wendle_fs/text.hpp"
#include "wendle_shared/files.hpp"
#include "wendle_ui/theme/file.hpp"
#include "wendle_ui/theme/palettes.hpp"

namespace wendle_ui::theme {

namespace {

    ThemeEntry entry_of(std::string id, Theme const& theme)
    {
        return { std::move(id), theme.name, { theme.bg, theme.chrome, theme.accent, theme.text }, theme.is_dark };
    }

    bool is_theme_file(std::filesystem::path const& path)
    {
        std::error_code error;
        return wendle_shared::files::is_toml_file(path) && std::filesystem::is_regular_file(path, error);
    }

} // namespace

std::optional<std::string_view> palette_text(std::string_view name)
{
    auto found
        = std::find_if(PALETTES.begin(), PALETTES.end(), [&](Palette const& palette) { return palette.id == name; });
    if (found == PALETTES.end())
        return std::nullopt;
    return found->text;
}

bool is_builtin(std::string_view name)
{
    return name == "dark" || name == "light" || palette_text(name).has_value();
}

std::vector<ThemeEntry> available(ConfigDir const& config)
{
    std::vector<ThemeEntry> entries { entry_of("dark", Theme::dark()), entry_of("light", Theme::light()) };
    // Loaded without a config folder, so a user's file of the same name doesn't stand in for the
    // palette here.
    for (Palette const& palette : PALETTES)
        entries.push_back(entry_of(std::string(palette.id), load(palette.id, std::nullopt).theme));
    if (!config)
        return entries;
    for (std::filesystem::path const& path : wendle_shared::files::sorted(*config / "themes", is_theme_file)) {
        std::string id = wendle_fs::text::lossy(path.stem());
        ThemeEntry entry = entry_of(id, load(id, config).theme);
        auto same = std::find_if(entries.begin(), entries.end(), [&](ThemeEntry const& e) { return e.id == id; });
        // A file with a palette's id takes over its place in the list. For dark.toml, load still
        // gives the built-in, so that entry stays as it was.
        if (same != entries.end())
            *same = std::move(entry);
        else
            entries.push_back(std::move(entry));
    }
    PluginLooks looks = plugin_looks(config);
    for (PluginLook const& plugin : *looks) {
        for (std::string const& path : plugin.manifest.contributes.themes) {
            std::string id
                = plugin.manifest.id.text() + "/" + wendle_fs::text::lossy(std::filesystem::path(path).stem());
            // The slash in the id keeps it apart from the file and palette ids, which is why no
            // duplicate is looked for.
            entries.push_back(entry_of(id, load(id, config).theme));
        }
    }
    return entries;
}

std::vector<ThemeEntry> for_mode(std::span<ThemeEntry const> entries, bool dark)
{
    std::vector<ThemeEntry> picked;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(picked),
        [&](ThemeEntry const& entry) { return entry.dark == dark; });
    return picked;
}

} // namespace wendle_ui::theme
