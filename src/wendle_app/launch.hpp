#pragma once

// What the command line hands to start-up: how this process was asked to run.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_app {

/// A screen shown on sample content instead of the user's own vault.
struct Preview {
    enum class Kind : std::uint8_t {
        Empty,
        EmptyVault,
        Settings,
        Palette,
        Notices,
        Dashboard,
        Properties,
        Markdown,
        Math,
        Table,
        Template,
        Canvas,
        Drawing,
        Welcome,
        ReleaseNotes,
        Connect,
        Toggles,
        Tabs,
        History,
        Panels,
        PluginReview,
        PluginPage,
        View,
        Panel,
        Plugin,
        Timings,
        Update,
    };

    Kind kind = Kind::Empty;
    /// Settings: the page; Panels: which panel; PluginReview, PluginPage: the
    /// plugin id; View, Panel: the key; Plugin: the plugin id.
    std::optional<std::string> text;
    /// Plugin: the name of one of the plugin's own previews.
    std::string name;
    /// Welcome: the slide, 0 being the hello.
    std::uint32_t slide = 0;
    /// Connect: at picking one of the server's vaults. Update: Settings' updates.
    bool flag = false;
    /// History: a version shown in full over the note, and the newest one at that.
    bool compare = false;
    bool now = false;

    /// The screen an older-form name ("settings:plugins", "history-now")
    /// names; none for any other text. Compared byte for byte.
    static std::optional<Preview> parse(std::string_view name);

    /// The screen as its command line names it, arguments included
    /// ("settings plugins", "welcome 3", "history --now", "ID/NAME"). Names
    /// of preview folders are hashed from it: keep it as it is.
    std::string words() const;

    friend bool operator==(Preview const&, Preview const&) = default;
};

/// The start options.
struct Launch {
    /// Plugin folders a preview loads; empty for every other launch.
    std::vector<std::filesystem::path> plugins;
    /// The vault named on the command line.
    std::optional<std::filesystem::path> vault;
    /// Where a preview's frames are recorded.
    std::optional<std::filesystem::path> record;
    /// The name of an extra instance with its own configuration folder.
    std::optional<std::string> multi;
    std::optional<Preview> preview;
    /// The process id of the instance an update replaces.
    std::optional<std::uint32_t> after_update;
    /// A preview's plugins may reach beyond the window.
    bool trust = false;
    /// Show what's for developers.
    bool dev = false;

    friend bool operator==(Launch const&, Launch const&) = default;
};

} // namespace wendle_app
