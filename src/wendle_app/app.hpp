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
#include "wendle_app/dialogs.hpp"
#include "wendle_app/keychain.hpp"
#include "wendle_app/launch.hpp"
#include "wendle_app/rescan_channel.hpp"
#include "wendle_app/saved_index.hpp"
#include "wendle_app/vault_state.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_update/install.hpp"

namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace wendle_editor {
class Editor;
} // namespace wendle_editor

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

    /// Switches to the vault at `path` once everything open is saved; a
    /// failed save leaves the unsaved-changes dialog pending instead.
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
    /// Opens a file in a tab in front, or brings its open tab forward: in a
    /// tab of its own with `own_tab` (always for the first tab), else in
    /// place of the tab in front. Notes open read-only for now, so nothing
    /// typed can be lost.
    void open_looking(
        std::filesystem::path const& path, bool own_tab = true, std::optional<std::size_t> place = std::nullopt);
    void open_view(std::string_view key);
    void show_panel(std::string_view id);
    void open_settings();
    void open_page(std::string_view id);
    void run_template(std::filesystem::path const& path);
    /// Turns developer mode on or off (only a change does anything).
    void set_developer(bool on);

    // --- The frame: the sidebar beside the editor area.

    /// Carries out one of the sidebar's requests, after the sidebar's pass.
    void sidebar_action(wendle_ui::sidebar::Action const& action);
    wendle_ui::sidebar::Sidebar& sidebar_state() { return m_sidebar; }
    /// The text shown in the editor area: the note in front, or why it isn't.
    std::optional<std::string> front_text() const;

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
    wendle_ui::images::Images& images_mut() { return m_images; }

    // --- The open vault (vaults.cpp, saved_index_app.cpp, rescans.cpp).

    /// Tells what kind of vault the path holds and opens it, or asks for
    /// what opening it needs.
    void switch_vault(std::filesystem::path const& path);
    /// Makes `storage` the open vault, saving and sealing the one left.
    void open_vault(std::filesystem::path const& path, std::shared_ptr<wendle_fs::Fs> storage);
    /// Asks for a folder, then switches to it.
    void change_vault();
    /// The steps after every walk, given the names it couldn't show.
    void vault_walked(std::vector<std::filesystem::path> const& refused);
    /// Warns the asking plugin that a zone it named is not there.
    void zone_missing(std::string_view plugin, std::string_view key);
    /// Writes the saved index when the index or the picture count changed.
    void save_index();
    /// Queues bytes for a file of the saved index; no place drops them.
    void write_derived(Place const& place, std::string bytes);
    /// Walks the vault again on this thread, or takes a walk done already.
    void rescan_from(
        std::optional<wendle_core::vault::Walk> walk, std::optional<wendle_core::vault::Resolver> resolver);
    /// Starts a rescan on a worker unless one runs or one ran under 2 s ago.
    void rescan_in_background();
    /// Takes a finished background rescan in; the frame calls it.
    void take_rescan();
    /// Starts corpus refreshes and takes their batches in, once a frame.
    /// `palette`: the palette's text while it is open. True when a batch was
    /// taken in while it was open, so its kept answer is out of date.
    bool refresh_corpus(std::optional<std::string_view> palette);
    /// Deletes trash entries past their time; `now` in seconds since 1970.
    void clean_trash(uint64_t now);

    // Seams for parts built elsewhere: heard, and doing the least.
    /// Saves every changed tab; the names that could not be saved.
    std::vector<std::string> save_all();
    void save_session();
    void restore_workspace(wendle_ui::config::Workspace const& workspace);
    void refresh_favourites();
    void hidden_paths_again();
    void refresh_waypoints();
    /// Seals an open encrypted vault.
    void commit_vault();

    /// The name an encrypted vault's key is kept under: its id in hex.
    static std::string vault_key(std::array<uint8_t, 16> const& id);

    std::shared_ptr<wendle_fs::Fs> const& storage() const { return m_fs; }
    VaultState const& vault() const { return m_vault; }
    std::vector<wendle_core::vault::Node> const& tree() const { return m_vault.tree; }
    wendle_core::vault::NoteIndex const& index() const { return m_vault.index; }
    wendle_core::vault::Resolver const& resolver() const { return m_vault.resolver; }
    std::optional<Pending> const& pending() const { return m_pending; }
    void clear_pending() { m_pending.reset(); }
    /// Whether a background rescan runs.
    bool rescanning() const { return m_rescan.has_value(); }
    /// Whether a corpus refresh runs.
    bool refreshing() const { return m_refresh.has_value(); }
    /// The folder picker's answer while it is open.
    std::optional<FolderAsk> const& asking() const { return m_asking; }
    /// Answers the open folder picker (none: cancelled).
    void answer_folder(std::optional<std::filesystem::path> picked);

    /// For tests and benchmarks: the clocks and thread starts of the vault
    /// code, the keychain, the configuration folder and the texts of edited
    /// note tabs.
    void set_clocks(Clocks clocks) { m_clocks = std::move(clocks); }
    void set_theme(wendle_ui::theme::Theme theme) { m_theme = std::move(theme); }
    void set_keychain(std::shared_ptr<keychain::Keychain> keychain) { m_keychain = std::move(keychain); }
    void set_config_dir(std::optional<std::filesystem::path> dir) { m_config_dir = std::move(dir); }
    void set_keeps_files(bool keeps) { m_harness.keeps_files = keeps; }
    void set_edited_notes(std::function<std::vector<std::pair<std::filesystem::path, std::string>>()> edited)
    {
        m_edited_notes = std::move(edited);
    }
    void set_saver(std::function<std::vector<std::string>()> saver) { m_saver = std::move(saver); }
    wendle_core::search::Corpus const& corpus() const { return m_search.corpus; }
    std::vector<PluginZone>& plugin_zones() { return m_zones; }

private:
    void trace(std::string_view what) const;
    /// Says "notice {title}: {text}" to the trace and posts the notice.
    void post_notice(wendle_ui::notices::Kind kind, std::string title, std::string text);
    void draw(gui::Context& ctx);
    void draw_sidebar(gui::ui::Ui& ui, gui::Rect const& rect);
    void draw_editor_area(gui::ui::Ui& ui, gui::Rect const& rect);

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

    VaultState m_vault;
    std::optional<Pending> m_pending;
    Clocks m_clocks;
    std::shared_ptr<keychain::Keychain> m_keychain;
    std::shared_ptr<gui::RepaintSignal> m_repaint;
    std::optional<Receiver<RescanResult>> m_rescan;
    uint64_t m_rescan_started = 0;
    std::optional<Receiver<wendle_core::search::Changes>> m_refresh;
    std::optional<FolderAsk> m_asking;
    std::function<std::vector<std::pair<std::filesystem::path, std::string>>()> m_edited_notes;
    std::function<std::vector<std::string>()> m_saver;
    std::vector<PluginZone> m_zones;
    std::shared_ptr<Running> m_running = std::make_shared<Running>();
    /// The window had the focus last frame.
    bool m_was_focused = true;

    /// The vault's share of a frame: answers, rescans, corpus batches.
    void vault_frame(gui::Context& ctx);
    void open_remote(std::filesystem::path const& path);
    void open_encrypted(std::filesystem::path const& path);
    uint64_t unix_now() const;
    bool spawn(std::function<void()> job) const;

    /// The editor of the tab in front and the file it shows.
    std::unique_ptr<wendle_editor::Editor> m_editor;
    std::optional<std::filesystem::path> m_editor_path;
    /// Why the tab in front shows no note, worded for the user.
    std::optional<std::string> m_editor_problem;
    std::uint64_t m_next_editor_id = 1;
    /// The platform's command key was held during the frame's input.
    bool m_command_held = false;
};

} // namespace wendle_app::app
