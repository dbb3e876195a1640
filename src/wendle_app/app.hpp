#pragma once

// The one application object: built once inside the window's creator, then
// asked for every frame. Its members are the sub-states the parts of the
// application own; start-up fills them in a fixed order (`new_in`).

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/app.hpp"
#include "wendle_app/app_states.hpp"
#include "wendle_app/launch.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/sidebar.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_update/install.hpp"

namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_app::app {

inline constexpr float PANEL_WIDTH = 340.0f;
inline constexpr float PANEL_MIN_WIDTH = 240.0f;
inline constexpr float PANEL_MAX_WIDTH = 560.0f;

/// Hears each step of building the object and each call into a part that
/// isn't there yet, as one line of text; for tests and the benchmark.
using Trace = std::function<void(std::string_view)>;

/// The clipboard's text, if it holds text.
std::optional<std::string> read_clipboard_text();

class WendleApp final : public gui::App {
public:
    /// A bare object with the launch and every member at its default; what
    /// `new_in` starts from.
    explicit WendleApp(Launch launch);
    ~WendleApp() override;

    /// Builds the application object in the window's creator: looks, fonts,
    /// settings and session, registries, the device id, then the start vault
    /// opened, plugins read and started, a preview screen set up. `fonts`
    /// lets it load the system's font files; `config` lets it use the
    /// configuration folder. Never fails, but for a record folder that can't
    /// be made: that ends the process with status 1.
    static std::unique_ptr<WendleApp> new_in(
        gui::Context& ctx, Launch launch, bool fonts, bool config, Trace trace = {});

    /// Start-up is through: the outcome of the pending-update check, for the
    /// notices the window shows about it.
    void started(wendle_update::install::Outcome outcome);

    /// Asks for a frame soon; any thread, also between frames.
    void wake() { m_wake.store(true, std::memory_order_release); }

    void update(gui::Context& ctx) override;
    void on_exit() override;
    std::array<float, 4> clear_color() const override;
    void raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw) override;

    /// Who hears the seams from now on (nobody when empty).
    void set_trace(Trace trace) { m_trace = std::move(trace); }

    Launch const& launch() const { return m_launch; }
    std::optional<wendle_update::install::Outcome> const& update_outcome() const { return m_update; }

    // --- Start-up's seams: parts built elsewhere, which do nothing here yet
    // but say they were asked.

    /// Opens the vault at `path`; with a workspace restores its tabs.
    void set_vault(std::filesystem::path const& path);
    /// Opens the tabs an older session file kept.
    void restore_tabs();
    void load_plugins();
    void load_plugin_looks();
    /// The manifests of the plugins that may run, in installed order.
    std::vector<wendle_plugin::manifest::Manifest> running_plugins();
    void start_plugin(wendle_plugin::manifest::Manifest const& manifest);
    void publish(std::string_view event);
    void apply_look(gui::Context& ctx);
    void follow_fonts(gui::Context& ctx);
    void show_release_notes();

    // --- What preview screens use.

    /// Prepares the preview screen over the sample files written for it;
    /// nothing without a screen.
    void set_up_preview(std::optional<Preview> const& preview, std::vector<std::filesystem::path> const& samples);
    /// Opens a file in a tab in front.
    void open_looking(std::filesystem::path const& path);
    void open_view(std::string_view key);
    void show_panel(std::string_view id);
    void open_settings();
    void open_page(std::string_view id);
    void run_template(std::filesystem::path const& path);
    /// Turns developer mode on or off (only a change does anything).
    void set_developer(bool on);

    // --- What start-up settled, for the frame and for tests.

    wendle_ui::theme::Theme const& theme() const { return m_theme; }
    wendle_ui::fonts::FontSet const& fonts() const { return m_fonts; }
    wendle_ui::settings::Settings const& settings() const { return m_settings; }
    std::optional<std::filesystem::path> const& config_dir() const { return m_config_dir; }
    wendle_ui::sidebar::Sidebar const& sidebar() const { return m_sidebar; }
    float panel_width() const { return m_panel_width; }
    std::vector<std::string> const& recent_vaults() const { return m_recent_vaults; }
    std::string const& device_id() const { return m_device_id; }
    std::optional<std::filesystem::path> const& vault_path() const { return m_vault_path; }
    std::vector<std::filesystem::path> const& files_to_open() const { return m_files_to_open; }
    /// The files opened in tabs, oldest first; the last is in front.
    std::vector<std::filesystem::path> const& tabs() const { return m_tabs; }
    std::optional<std::string> const& shown_panel() const { return m_shown_panel; }
    std::vector<PluginItem> const& plugin_items() const { return m_plugin_items; }

    Search const& search() const { return m_search; }
    Sealing const& sealing() const { return m_sealing; }
    Noticing const& noticing() const { return m_noticing; }
    Harness const& harness() const { return m_harness; }
    Plugins const& plugins() const { return m_plugins; }
    Registries const& registries() const { return m_registries; }
    wendle_ui::notices::Notices* notices() { return m_notices.get(); }
    wendle_ui::images::Images const& images() const { return m_images; }

private:
    void trace(std::string_view what) const;
    void trace_step(int number, std::string_view what) const;
    void build(gui::Context& ctx, bool fonts, bool config);

    Launch m_launch;
    std::optional<wendle_update::install::Outcome> m_update;
    std::atomic<bool> m_wake { false };
    /// Whether an input method is composing, carried between frames.
    bool m_composing = false;
    Trace m_trace;

    wendle_ui::theme::Theme m_theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet m_fonts;
    wendle_ui::settings::Settings m_settings;
    std::optional<std::filesystem::path> m_config_dir;
    wendle_ui::sidebar::Sidebar m_sidebar;
    float m_panel_width = PANEL_WIDTH;
    std::vector<std::string> m_recent_vaults;
    std::shared_ptr<wendle_fs::Fs> m_fs;
    std::string m_device_id;
    std::optional<std::filesystem::path> m_vault_path;
    std::vector<std::filesystem::path> m_files_to_open;
    std::vector<std::filesystem::path> m_tabs;
    std::optional<std::string> m_shown_panel;
    std::vector<PluginItem> m_plugin_items;
    /// Pastes a picture from the clipboard into the note in front.
    void (*m_paste_image)(WendleApp&) = nullptr;
    std::optional<std::string> (*m_read_clipboard_text)() = nullptr;

    wendle_ui::images::Images m_images;
    wendle_ui::diagrams::Diagrams m_diagrams;
    std::unique_ptr<wendle_ui::notices::Notices> m_notices;
    Registries m_registries;
    Search m_search;
    Sealing m_sealing;
    Noticing m_noticing;
    Harness m_harness;
    Plugins m_plugins;
};

} // namespace wendle_app::app
