#pragma once

// What the settings screen keeps while it is open.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_app/rescan_channel.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/settings_page.hpp"

namespace wendle_app::app {

/// What the settings screen keeps while it is open, and what its pages are
/// given that the application finds once.
struct SettingsScreen {
    std::optional<wendle_ui::settings_page::SettingsPage> page;
    /// Close once the toolkit's pass count has passed this one.
    std::optional<std::uint64_t> close_after;
    /// A copy of the spelling languages once found; never refreshed in a run.
    std::optional<std::vector<std::pair<std::string, std::string>>> spelling_languages;
    std::optional<std::vector<wendle_ui::fonts::ListedFamily>> font_families;
    /// Whether the open encrypted vault's key is in the keychain, asked once
    /// per opening of the screen, on a worker: the keychain may take long to
    /// answer, or never does.
    std::optional<bool> key_kept;
    /// The keychain's answer on its way.
    std::optional<Receiver<bool>> key_asked;
    /// Each running plugin's script times, gathered each frame in developer mode.
    std::vector<std::pair<std::string, wendle_perf::ScriptTime>> script_times;
};

} // namespace wendle_app::app
