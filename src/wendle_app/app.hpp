#pragma once

// The one application object: built once inside the window's creator, then
// asked for every frame. Its members are the sub-states the parts of the
// application own; start-up fills them in a fixed order (`new_in`).

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/app.hpp"
#include "gui/input.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/attaching.hpp"
#include "wendle_app/app/chrome.hpp"
#include "wendle_app/app/command_table.hpp"
#include "wendle_app/app/deleting.hpp"
#include "wendle_app/app/empty_state.hpp"
#include "wendle_app/app/forward.hpp"
#include "wendle_app/app/frame_layout.hpp"
#include "wendle_app/app/history.hpp"
#include "wendle_app/app/looks.hpp"
#include "wendle_app/app/menus.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/palette.hpp"
#include "wendle_app/app/panels.hpp"
#include "wendle_app/app/picker_lists.hpp"
#include "wendle_app/app/property_panel.hpp"
#include "wendle_app/app/relocate.hpp"
#include "wendle_app/app/sidebar_items.hpp"
#include "wendle_app/app/sidebar_menus.hpp"
#include "wendle_app/app/spelling.hpp"
#include "wendle_app/app/stand_ins.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_app/app/templates.hpp"
#include "wendle_app/app/titles.hpp"
#include "wendle_app/app/typing.hpp"
#include "wendle_app/app/window_looks.hpp"
#include "wendle_app/app_states.hpp"
#include "wendle_app/dialogs.hpp"
#include "wendle_app/instance.hpp"
#include "wendle_app/keychain.hpp"
#include "wendle_app/launch.hpp"
#include "wendle_app/remote/servers.hpp"
#include "wendle_app/rescan_channel.hpp"
#include "wendle_app/saved_index.hpp"
#include "wendle_app/updates.hpp"
#include "wendle_app/vault_state.hpp"
#include "wendle_core/daily.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/lightbox.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"
#include "wendle_ui/tabs.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/titlebar.hpp"
#include "wendle_update/install.hpp"

namespace wendle_app::app {

inline constexpr float PANEL_WIDTH = 340.0f;
inline constexpr float PANEL_MIN_WIDTH = 240.0f;
inline constexpr float PANEL_MAX_WIDTH = 560.0f;

/// Hears each step of building and each call to a missing part, as a line; for tests.
using Trace = std::function<void(std::string_view)>;

class WendleApp final : public gui::App {
public:
    explicit WendleApp(Launch launch);
    ~WendleApp() override;

    static std::unique_ptr<WendleApp> new_in(
        gui::Context& ctx, Launch launch, bool fonts, bool config, Trace trace = {});

    void started(wendle_update::install::Start outcome);

    /// Asks for a frame soon; any thread, also between frames.
    void wake() { m_wake.store(true, std::memory_order_release); }

    void update(gui::Context& ctx) override;
    void logic(gui::Context& ctx) override;
    void on_exit() override;
    void quit(gui::Context& ctx);
    void check_for_updates(gui::Context& ctx);
    void restart_to_update(gui::Context& ctx, double now);
    updates::Updates& updates_mut() { return m_updates; }
    bool quitting() const { return m_quitting; }
    std::array<float, 4> clear_color() const override;
    void raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw) override;

    /// Who hears the seams from now on (nobody when empty).
    void set_trace(Trace trace) { m_trace = std::move(trace); }

    Launch const& launch() const { return m_launch; }
    std::optional<wendle_update::install::Start> const& update_outcome() const { return m_update; }

    // --- Start-up, plugins and what the window shows read-only.
    void set_vault(std::filesystem::path const& path);
    void hear_launches(wendle_shared::channel::Receiver<instance::Launched> launched);
    void restore_tabs();
    void load_plugins();
    void load_plugin_looks();
    std::vector<wendle_plugin::manifest::Manifest> plugins_on();
    void start_plugin(wendle_plugin::manifest::Manifest const& manifest);
    void approve_plugin(std::string const& plugin);
    void install_package(wendle_plugin::package::Package const& package);
    void remove_plugin(std::string const& plugin, bool keep_data);
    void stop_plugin(std::string const& plugin);
    void review_plugin(std::string const& plugin);
    void start_or_review(std::string const& plugin);
    void forget_plugin_ui(wendle_plugin::manifest::Manifest const& manifest);
    void forget_script_ui(std::string const& plugin);
    void close_plugin_files(std::string const& plugin);
    void save_grants();
    void plugin_log(std::string const& plugin, std::string const& line);
    void offer_package(std::filesystem::path const& path);
    void ask_to_run(wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::grants::Request request);
    void publish(wendle_plugin::events::Event event);
    std::optional<wendle_script::Answer> answer(answers::Question question);
    std::optional<std::string> refused(std::string_view plugin, wendle_plugin::permission::Permission permission) const;
    void apply_look(gui::Context& ctx);
    void follow_fonts(gui::Context& ctx);
    void show_release_notes(double now = 0.0);
    void show_read_only(std::filesystem::path const& path, std::string title);
    void show_crash_reports(double now);
    void reveal(std::filesystem::path const& path);
    void show_refused(std::vector<std::filesystem::path> const& refused);

    // --- Looks and fonts (app/looks.cpp).
    wendle_ui::theme::Theme show_theme(gui::Context& ctx, wendle_ui::theme::Theme theme);
    std::pair<wendle_ui::theme::Theme, std::optional<std::string>> swap_colors(
        gui::Context& ctx, std::string_view name);
    void toggle_dark_mode(gui::Context& ctx);
    void reload_icons(gui::Context& ctx);
    void refresh_look_lists();
    wendle_shared::Result<std::filesystem::path> new_icon_pack();
    bool set_icon(wendle_ui::icons::Icon icon, std::filesystem::path const& picture);
    void appearance_action(gui::Context& ctx, Appearance const& action);
    Theming const& theming() const { return m_theming; }
    Theming& theming_mut() { return m_theming; }
    /// The strengths the look was last shown with see-through; none: opaque.
    std::optional<Strengths> const& look_shown() const { return m_window_looks.look_shown; }
    bool backdrop_painted() const { return m_window_looks.backdrop_painted; }
    void set_folder_opener(std::function<void(std::filesystem::path const&)> open);
    /// Takes the window for see-through (or not) in place of how it was opened.
    void set_see_through(std::optional<bool> through) { m_window_looks.see_through = through; }
    /// The window's place as the frame keeps it for the session.
    std::optional<wendle_ui::config::WindowPlace> const& window_place() const { return m_window_looks.place; }

    // --- What preview screens use.
    void set_up_preview(std::optional<Preview> const& preview, std::vector<std::filesystem::path> const& samples);
    void compare_sample(std::filesystem::path const& note, bool newest);
    void open_looking(std::filesystem::path const& path, bool keep = true, OpenOptions const& options = {});
    void open_view(std::string_view key);
    void show_panel(std::string_view id);
    void open_settings();
    void open_page(std::string_view id);
    void set_developer(bool on);
    /// Shows or hides the frame timings card (developer mode only).
    void toggle_frame_timings() { m_harness.frame_timings = !m_harness.frame_timings; }
    void open_welcome(double now);

    // --- The frame: the sidebar beside the editor area.
    void sidebar_action(wendle_ui::sidebar::Action const& action);
    std::vector<MenuEntry> item_menu(std::filesystem::path const& path, bool folder) const;
    std::vector<MenuEntry> heading_menu(std::string const& section) const;
    /// What stands in for plugins' scripts where the sidebar meets them.
    sidebar_menus::PluginSeams& plugin_seams() { return m_plugins.seams; }
    bool set_hidden(std::filesystem::path const& path, bool hide);
    bool set_favourite(std::filesystem::path const& path, bool on);
    std::optional<std::filesystem::path> favourite_at(std::string_view item) const;
    std::optional<std::size_t> favourite_row(std::filesystem::path const& root, std::string_view id) const;
    void open_favourite(std::string_view id);
    void favourites_drop(wendle_ui::sidebar::action::ItemDropped const& drop);
    void open_favourites_picker(double now);
    void toggle_hidden(double now);
    wendle_ui::sidebar::Sidebar& sidebar_state() { return m_sidebar; }
    std::optional<std::string> front_text() const;

    // --- Opening files by kind, new notes (app/opening.cpp) and tabs (app/tabs.cpp).
    void open_at(std::filesystem::path const& path, std::optional<std::size_t> place);
    void open_in(std::filesystem::path const& path, Opener const& opener);
    std::vector<Opener> openers(std::string_view file_name) const;
    std::optional<Opener> opener_for(std::filesystem::path const& path) const;
    std::vector<OpenerRow> openers_by_kind() const;
    std::string new_note_text() const;
    void create_from(std::filesystem::path const& path, std::string_view text, bool follows_heading);
    void create_and_open(std::filesystem::path const& path, bool follows_heading);
    wendle_shared::Result<std::string> note_text_now(std::filesystem::path const& path) const;
    wendle_shared::Result<std::filesystem::path> board_at(std::string_view text) const;
    wendle_shared::Result<std::filesystem::path> drawing_at(std::string_view text) const;
    wendle_shared::Result<std::filesystem::path> note_at(std::string_view text) const;
    wendle_shared::Result<wendle_core::excalidraw::Drawing> drawing_now(std::filesystem::path const& path) const;
    wendle_script::Answer change_board(
        std::string_view plugin, std::filesystem::path const& path, wendle_script::BoardChange const& change);
    wendle_script::Answer edit_board(std::filesystem::path const& path, wendle_core::board::Board board);
    wendle_script::Answer change_drawing(std::filesystem::path const& path, wendle_script::DrawingChange const& change);
    wendle_script::Answer edit_drawing(std::filesystem::path const& path, DrawingEdit const& edit);
    wendle_shared::Result<std::filesystem::path> text_file_at(std::string_view name) const;
    std::vector<std::filesystem::path> templates() const;
    std::optional<wendle_ui::lightbox::Lightbox> const& lightbox() const { return m_lightbox; }

    void activate(std::size_t index);
    void activate_id(std::uint64_t id);
    void close(std::size_t index, double now);
    void close_id(std::uint64_t id, double now);
    void remove_tab(std::size_t index);
    std::optional<std::uint64_t> new_view(std::string_view key, std::string_view state);
    bool kept_to_read(std::filesystem::path const& path, double now);
    void new_note(std::optional<std::filesystem::path> folder, double now);
    std::optional<std::string> save_tab(std::size_t index, bool now, double time);
    void save_a_copy(std::filesystem::path const& path, double now);
    void exported(std::string text, std::filesystem::path const& path);
    // --- Files by absolute path (app/vault_files.cpp).
    static wendle_shared::Result<std::string> read_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path);
    static wendle_shared::Result<void> write_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path, std::string_view bytes);
    static std::optional<wendle_fs::atomic::Stamp> stamp_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path);
    static bool taken_in_vault(std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path);
    static wendle_shared::Result<void> rename_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& from, std::filesystem::path const& to);
    static wendle_shared::Result<void> make_dirs_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path);
    static wendle_shared::Result<void> create_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path, std::string_view bytes);

    wendle_shared::Result<std::string> read_in_vault(std::filesystem::path const& path) const;
    wendle_shared::Result<void> make_dirs_in_vault(std::filesystem::path const& path) const;
    wendle_shared::Result<void> create_in_vault(std::filesystem::path const& path, std::string_view bytes) const;
    /// Lets workers read the clipboard through the frame.
    std::shared_ptr<ClipboardDesk> const& clipboard_desk() const { return m_clipboard_desk; }
    bool on_disk(std::filesystem::path const& path) const;
    void follow_link(std::pair<std::uint8_t, std::string> const& link, double now);
    void open_file(std::filesystem::path const& path);
    void fetch_title(std::uint64_t tab, std::size_t position, std::string address, bool tell);
    void plugin_title(std::string_view plugin, std::uint64_t request, std::optional<std::string> title);
    void set_page_fetch(TitleFetch fetch);
    void set_title_providers(std::vector<TitleProvider> providers);
    Titles const& titles() const { return m_titles; }
    void flash(std::string text, double now);
    /// Says why what was asked can't be done: under the name of the command
    /// being run ("Bold: Open a note first"), else alone.
    void cant(std::string_view why, double now);
    std::optional<std::filesystem::path> shown_path() const;

    Tabs const& tabs() const { return m_tabs; }
    Tabs& tabs_mut() { return m_tabs; }
    std::vector<std::filesystem::path> tab_paths() const;
    Tab const* front_tab() const;
    Tab* front_tab_mut();
    Modals const& modals() const { return m_modals; }
    Modals& modals_mut() { return m_modals; }
    std::optional<std::pair<std::string, double>> const& toast() const { return m_toast; }
    std::optional<std::string_view> shown_toast() const;
    bool focus_editor_asked() const { return m_typing.focus_editor; }
    /// How long the last frame's autosave waits for the soonest tab to come due; none when nothing waits.
    std::optional<double> autosave_wait() const { return m_autosave_wait; }

    // --- The empty window, the new-vault and board-export dialogs.
    std::optional<wendle_ui::keymap::Command> paint_empty_state(gui::ui::Ui& ui, gui::Rect const& area, double t);
    /// The frame time the window began to show the empty state.
    std::optional<double> empty_since() const { return m_empty_since; }
    void new_vault();
    void choose_vault_place(bool encrypted, bool create);
    void open_board_export(std::uint64_t tab);
    void board_action(gui::Context& ctx, std::uint64_t tab, BoardAct const& act, double now);
    std::vector<MenuEntry> board_menu(BoardTab const& tab, wendle_editor::board::BoardMenu const& request);
    std::optional<std::size_t> focused_board() const;
    std::optional<std::size_t> focused_drawing() const;
    BoardCardKind const* plugin_card_kind(wendle_core::board::Node const& card) const;
    /// Draws a board tab as SVG: the tab, the look, the vault's storage and
    /// root, the cards to keep (none: all) and whether to paint the page.
    using BoardSvg = std::function<std::optional<std::string>(BoardTab const&, wendle_ui::theme::Theme const&,
        std::shared_ptr<wendle_fs::Fs> const&, std::optional<std::filesystem::path> const&,
        std::optional<std::vector<std::string>> const&, bool)>;
    /// What draws boards for the SVG and PNG exports; without one they fail.
    void set_board_svg(BoardSvg svg) { m_board_svg = std::move(svg); }

    // --- Boards and drawings made new (app/boards.cpp).
    void make_board(std::filesystem::path const& path);
    void make_drawing(std::filesystem::path const& path);
    void new_board(std::optional<std::filesystem::path> folder = std::nullopt);
    void new_drawing(std::optional<std::filesystem::path> folder = std::nullopt);

    // --- Waypoints and dated notes (app/waypoints.cpp, app/daily.cpp).
    void add_waypoint(std::filesystem::path const& folder);
    void insert_waypoint();
    void refresh_waypoints(std::optional<std::filesystem::path> const& note = std::nullopt);
    void open_daily(wendle_core::daily::Date date);
    void step_daily(bool earlier);
    void open_period(bool weekly);
    void open_dated(std::string_view kind, std::string_view folder, std::string_view pattern,
        std::string_view template_setting, wendle_core::daily::Date date);
    wendle_core::daily::Date today() const;

    // --- Sidebar items and order (app/sidebar_items.cpp).
    std::string shown_name(std::filesystem::path const& path) const;
    wendle_ui::sections::Item item_of(
        std::filesystem::path const& root, std::string key, wendle_core::vault::Node const& entry) const;
    std::vector<wendle_ui::sections::Item> items_of(std::filesystem::path const& root,
        std::span<wendle_core::vault::Node const> children, std::string_view key,
        std::optional<std::filesystem::path> const& folder_note) const;
    bool move_into(std::filesystem::path const& item, std::filesystem::path const& folder);
    void move_many(std::vector<std::filesystem::path> items, std::filesystem::path const& folder);
    void new_folder(std::filesystem::path parent);
    std::optional<std::filesystem::path> folder_of_note(std::filesystem::path const& note) const;
    void find_unused_attachments();
    void pick_a_picture(double now);
    std::vector<FolderEntry> folder_list() const;
    void start_rename(std::filesystem::path const& path);
    void reorder(std::filesystem::path const& dragged, std::filesystem::path const& target, bool below);
    Starred const& starred() const { return m_starred; }

    // --- The palette, the settings screen and spelling words.
    void palette_answer(gui::Context& ctx, wendle_ui::palette::Action const& action);
    /// The commands the palette lists after its mark, with their keys.
    std::vector<wendle_ui::commands::PaletteCommand> palette_commands() const;
    void settings_action(gui::Context& ctx, wendle_ui::settings_page::Action const& action, double now);
    void settings_asked(gui::Context& ctx, std::span<wendle_ui::settings_page::Action const> actions);
    void choose_look(
        gui::Context& ctx, std::string_view kind, std::string_view value, std::optional<std::string> const& previewed);
    SettingsScreen const& settings_screen() const { return m_settings_screen; }
    SettingsScreen& settings_screen_mut() { return m_settings_screen; }
    void learn_word(std::string_view word);
    std::vector<std::string> own_words() const;
    using SpellerMaker = Spelling::Maker;
    /// Who makes the speller for a language; until one is set, there is none.
    void set_speller_maker(SpellerMaker make) { m_spelling.make = std::move(make); }
    std::shared_ptr<wendle_editor::spelling::Speller> const& speller() const { return m_spelling.speller; }
    // --- Sound (app/sounds.cpp)
    wendle_editor::media::PlayerState const* player_state() const;
    /// The sound record, none before the first sound.
    wendle_app::sound::Sounds const* sound_record() const { return m_sounds.get(); }
    /// The spelling languages' list in place of the process's; for tests.
    void set_languages(LanguageList* list) { m_spelling.languages = list; }
    /// Where the start's reports go, whether they are due, and what the settled report waits for; for tests.
    using Reports = wendle_app::app::Reports;
    /// What tests and benchmarks put in place of the system: step hooks, openers, the saver, folders, reports.
    StandIns& stand_ins() { return m_stand_ins; }

    // --- Menus (app/overlays.cpp, app/pane.cpp).
    void open_menu(std::vector<MenuEntry> entries, gui::Pos2 at, double now);
    void menu_action(gui::Context& ctx, MenuAction const& action, double now);
    void editor_reported(gui::Context& ctx, std::uint64_t id, wendle_editor::EditorOutput const& out);
    std::vector<MenuEntry> editor_menu(
        std::optional<std::tuple<std::size_t, std::size_t, std::string>> const& misspelt);
    static std::vector<MenuEntry> table_entries(wendle_editor::table::TableMenu const& cell, bool rows, bool columns);
    std::vector<MenuEntry> tab_menu(std::uint64_t id);
    std::vector<MenuEntry> page_entries(std::filesystem::path const& path) const;
    std::string plain_markdown(std::filesystem::path const& path, std::string_view text) const;
    void export_markdown(std::filesystem::path const& path);
    void export_page(std::filesystem::path const& path, bool print);
    void return_caret();
    /// The note editor may take keys: no overlay but the palette or a menu open.
    bool keys_free() const { return !m_modals.blocks_keys(); }

    // --- What start-up settled, for the frame and for tests.
    wendle_ui::theme::Theme const& theme() const { return m_theme; }
    wendle_ui::fonts::FontSet const& fonts() const { return m_fonts; }
    wendle_ui::settings::Settings const& settings() const { return m_settings; }
    wendle_ui::settings::Settings& settings_mut() { return m_settings; }
    std::optional<std::filesystem::path> const& config_dir() const { return m_config_dir; }
    wendle_ui::sidebar::Sidebar const& sidebar() const { return m_sidebar; }
    float panel_width() const { return m_panel_width; }
    std::vector<std::string> const& recent_vaults() const { return m_recent_vaults; }
    std::string const& device_id() const { return m_device_id; }
    std::optional<std::filesystem::path> const& vault_path() const { return m_vault_path; }
    std::vector<std::filesystem::path> const& files_to_open() const { return m_launches.files_to_open; }
    std::optional<std::string> const& shown_panel() const { return m_shown_panel; }
    std::vector<PluginItem> const& plugin_items() const { return m_plugins.items; }

    Search const& search() const { return m_search; }
    Sealing const& sealing() const { return m_sealing; }
    Noticing const& noticing() const { return m_noticing; }
    Harness const& harness() const { return m_harness; }
    Plugins const& plugins() const { return m_plugins; }
    Plugins& plugins_mut() { return m_plugins; }
    Registries const& registries() const { return m_registries; }
    Registries& registries_mut() { return m_registries; }
    wendle_ui::notices::Notices* notices() { return m_notices.get(); }
    wendle_ui::images::Images const& images() const { return m_images; }
    wendle_ui::images::Images& images_mut() { return m_images; }
    /// The drawers of plugin card kinds boards hand their claimed cards to.
    PluginCards& plugin_cards_mut() { return *m_plugin_cards; }
    wendle_ui::diagrams::Diagrams const& diagrams() const { return m_diagrams; }
    wendle_ui::diagrams::Diagrams& diagrams_mut() { return m_diagrams; }

    // --- The open vault (vaults.cpp, saved_index_app.cpp, rescans.cpp).
    void switch_vault(std::filesystem::path const& path);
    void open_vault(std::filesystem::path const& path, std::shared_ptr<wendle_fs::Fs> storage);
    void change_vault();
    void vault_walked(std::vector<std::filesystem::path> const& refused);
    void zone_missing(std::string_view plugin, std::string_view key);
    void save_index();
    void write_derived(Place const& place, std::string bytes);
    void rescan_from(
        std::optional<wendle_core::vault::Walk> walk, std::optional<wendle_core::vault::Resolver> resolver);
    void rescan_in_background();
    void take_rescan();
    bool refresh_corpus(std::optional<std::string_view> palette);
    void clean_trash(uint64_t now);

    std::vector<std::string> save_all(double now = 0.0);
    void save_session();
    void restore_workspace(wendle_ui::config::Workspace const& workspace);
    void refresh_favourites();
    void hidden_paths_again();
    std::optional<std::string> commit_vault();

    // --- Workspaces, outside changes and relocating.
    bool taken_in_vault(std::filesystem::path const& path) const;
    std::optional<wendle_fs::atomic::Stamp> stamp_in_vault(std::filesystem::path const& path) const;
    void check_disk(bool force, double now);
    void take_written(double now);
    void look_at_vault_file(double now);
    /// The folder watcher saw a change: the vault file is looked at at once.
    void folder_changed() { m_outside.last_vault_look.reset(); }
    void note_saved(std::filesystem::path const& path);
    std::vector<PendingView> const& pending_views() const { return m_tabs.pending_views; }
    /// The channel the background writer reports note writes on.
    std::shared_ptr<Writing::Shared> const& written_channel() const { return m_writing.shared; }

    wendle_shared::Result<Retargeted> relocate(
        std::filesystem::path const& from, std::filesystem::path const& to, double now);
    void rename(std::filesystem::path const& path, std::string_view typed, double now);
    std::optional<std::string> settings_follow(std::filesystem::path const& mapped,
        std::function<std::optional<std::filesystem::path>(std::filesystem::path const&)> const& map) const;
    wendle_shared::Result<void> rename_in_vault(std::filesystem::path const& from, std::filesystem::path const& to);
    wendle_shared::Result<void> write_in_vault(std::filesystem::path const& path, std::string_view bytes);
    /// The window's place as the frame last recorded it, kept in the session.
    void set_window_place(std::optional<wendle_ui::config::WindowPlace> to) { m_window_looks.place = std::move(to); }

    static std::string vault_key(std::array<uint8_t, 16> const& id);

    // --- Encrypted vaults and the pending dialog (app/sealing.cpp, app/pending.cpp).

    void make_vault(std::filesystem::path const& path, std::string passphrase);
    void unlock_vault(std::filesystem::path const& path, std::string passphrase);
    void relock_vault(std::string passphrase);
    void change_passphrase();
    void allow_plugins(bool allowed);
    void ask_for_file(
        std::string title, std::string filter, std::vector<std::string> extensions, FolderAsk::For purpose);
    void create_daily_template();
    void open_config_folder(std::string_view name);
    void ask_to_remove_plugin(std::string const& id);
    void remember_vault_key(bool keep);
    void open_encrypted_vault();
    void finish_opening();
    void finish_relock();
    void resolve_pending(std::size_t answer, gui::Context& ctx, double now);
    void set_pending(Pending pending);
    Pending* pending_mut() { return m_pending ? &*m_pending : nullptr; }

    // --- Deleting (app/deleting.cpp).
    using DeleteOutcome = wendle_app::app::DeleteOutcome;
    DeleteOutcome delete_now(std::filesystem::path const& path, bool for_good, double now);
    void trash(std::filesystem::path const& path, double now);
    void trash_many(std::vector<std::filesystem::path> const& paths, double now);
    void restore_deleted(std::vector<std::string> const& ids, double now);
    void forget_deleted(std::vector<std::string> const& ids, double now);
    void open_recently_deleted(bool forget, double now);

    // --- Merging, extracting and duplicating notes (app/merging.cpp).
    void merge_into(std::filesystem::path const& from, std::filesystem::path const& into, double now);
    void extract_to_note(double now);
    void duplicate(std::filesystem::path const& path, double now);

    // --- Pickers (app/pickers.cpp).
    void open_picker(std::string kind, std::string title, std::string placeholder, wendle_ui::icons::Icon icon,
        std::vector<wendle_ui::palette::Choice> choices);
    using MovePicker = wendle_app::app::MovePicker;
    using MergePicker = wendle_app::app::MergePicker;
    void open_move_picker(std::vector<std::filesystem::path> items, double now);
    void open_merge_picker(double now);
    void show_unused(std::vector<std::filesystem::path> files);
    bool destination_picked(std::string_view kind, std::string_view key, double now);
    std::optional<MovePicker> const& move_picker() const { return m_pickers.move; }
    std::optional<MergePicker> const& merge_picker() const { return m_pickers.merge; }
    void tell(std::string text, double now);

    // --- Remote vault servers (app/servers.cpp).
    void connect();
    void connect_answer(int answer);
    void take_remote();
    void finish_remote_opening();
    void live_notes();
    void finish_remote(remote::Done done);
    using ServerJob = std::function<remote::Done(wendle_remote::client::Client&)>;
    void ask_server(std::string const& address, ServerJob job);
    std::shared_ptr<remote::Keychain> server_keychain();
    void open_server_vault(std::string const& server, wendle_remote::proto::VaultInfo const& vault);
    void sign_out_remote();
    remote::Remotes& remotes() { return m_remotes; }

    std::shared_ptr<wendle_fs::Fs> const& storage() const { return m_fs; }
    VaultState const& vault() const { return m_vault; }
    std::vector<wendle_core::vault::Node> const& tree() const { return m_vault.tree; }
    wendle_core::vault::NoteIndex const& index() const { return m_vault.index; }
    wendle_core::vault::Resolver const& resolver() const { return m_vault.resolver; }
    std::optional<Pending> const& pending() const { return m_pending; }
    void clear_pending() { m_pending.reset(); }
    /// Whether a background rescan, or a corpus refresh, runs.
    bool rescanning() const { return m_rescan.has_value(); }
    bool refreshing() const { return m_refresh.has_value(); }
    /// The folder picker's answer while it is open.
    std::optional<FolderAsk> const& asking() const { return m_asking; }
    void answer_folder(std::optional<std::filesystem::path> picked);

    /// For tests and benchmarks: clocks, thread starts, keychain, configuration folder, note texts.
    void set_clocks(Clocks clocks) { m_clocks = std::move(clocks); }
    void set_theme(wendle_ui::theme::Theme theme) { m_theme = std::move(theme); }
    void set_keychain(std::shared_ptr<keychain::Keychain> keychain) { m_keychain = std::move(keychain); }
    void set_config_dir(std::optional<std::filesystem::path> dir) { m_config_dir = std::move(dir); }
    void set_keeps_files(bool keeps) { m_harness.keeps_files = keeps; }
    /// Keeps the open notes' typing in journals beside the vault, or not (by
    /// default, when the run keeps its files); takes effect for the open
    /// vault at once. For tests and benchmarks.
    void keep_typing(bool keep);
    /// The open vault's keeper of typing; none when it keeps none.
    std::shared_ptr<wendle_core::typing::keeper::Keeper> const& typing_keeper() const { return m_writing.keeper; }
    /// The keeper of typing for notes opened from outside the vault.
    std::shared_ptr<wendle_core::typing::keeper::Keeper> const& outside_typing_keeper() const
    {
        return m_writing.outside_keeper;
    }
    void set_preview(bool preview) { m_harness.preview = preview; }
    wendle_core::search::Corpus const& corpus() const { return m_search.corpus; }
    std::vector<PluginZone>& plugin_zones() { return m_plugins.zones; }

    using Areas = wendle_app::app::Areas;
    static Areas areas(gui::Rect const& content, float sidebar_width, std::optional<float> panel_width, bool any_tab);
    using Placed = wendle_app::app::Placed;
    std::vector<Placed> const& placed() const { return m_frame.placed; }
    void strip_action(groups::GroupId group, wendle_ui::tabs::Action const& action, std::span<std::uint64_t const> ids);
    void split_at(groups::GroupId group, groups::Side side, std::uint64_t tab);
    Areas const& frame_areas() const { return m_frame.areas; }

    // --- Keys, commands and the chrome around the editors.
    bool run_id(gui::Context& ctx, std::string_view id, double now);
    void tool_clicked(gui::Context& ctx, std::uint64_t group, std::string_view id);
    void run_command(gui::Context& ctx, wendle_ui::keymap::Command command, double now);
    void run_palette_command(gui::Context& ctx, std::string_view id, double now);
    void notice_act(gui::Context& ctx, wendle_ui::notices::Act const& act, double now);
    void toggle_panel(std::string_view id);
    void open_palette(std::string query);
    std::vector<MenuEntry> panel_menu(std::string_view id) const;
    void chrome_action(menu_action::Chrome const& picked);
    void title_click(wendle_ui::titlebar::Action const& click);
    wendle_ui::statusbar::TabInfo const* status_facts();
    Chrome const& chrome() const { return m_chrome; }
    wendle_ui::titlebar::Bar const& title_bar() const { return m_title_bar; }
    Chrome& chrome_mut() { return m_chrome; }

    // --- The side panel and its built-in bodies.
    std::vector<std::optional<std::string>> show_panel_menu() const;
    void links_panel(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect, double now);
    std::vector<std::string> names_of(std::filesystem::path const& path) const;
    void outline_panel(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect);
    void go_to_heading(std::size_t index, std::string_view name, double now);
    void links_answer(wendle_ui::links_panel::Action const& answer, std::filesystem::path const& shown, double now);
    LastRead const& last_read() const { return m_last_read; }

    // --- Templates and the property the application sets in notes.
    void run_template(std::filesystem::path const& path, TemplateTarget target,
        std::optional<wendle_core::daily::Date> date, double now);
    void finish_templates(double now);
    void template_value(std::string_view plugin, std::uint64_t call, std::optional<std::string> text);
    void new_from_template(std::filesystem::path const& path, std::optional<std::filesystem::path> folder);
    std::optional<std::filesystem::path> folder_template(std::filesystem::path const& folder) const;
    void open_template_picker(std::string id, std::string title);
    void open_template_for_picker(std::filesystem::path const& path);
    void template_picked(std::string_view kind, std::string_view value);
    void set_template_for(std::filesystem::path const& path, std::optional<std::string> const& folder);
    std::optional<std::string> set_note_property(
        std::filesystem::path const& path, std::optional<wendle_core::markdown::properties::Value> const& value);
    Templates const& template_runs() const { return m_templates; }
    Templates& template_runs_mut() { return m_templates; }

    // --- Vault-wide tag rename and find-and-replace (app/rewrite.cpp).
    void ask_rename_tag(std::string_view tag);
    void ask_replace_in_notes();
    void show_rewrite(gui::Context& ctx, double now);
    std::vector<std::pair<std::filesystem::path, std::string>> replace_candidates(
        std::string_view find, bool pattern) const;
    bool preview_rewrite(Rewrite& rewrite);
    std::string rewrite_summary(Rewrite const& rewrite) const;

    // --- The properties and history panels (app/properties.cpp, app/history.cpp).
    using Fills = std::vector<std::pair<std::string, wendle_core::markdown::properties::Value>>;
    Fills fills(int moment, std::string_view text) const;
    std::vector<std::string> auto_keys() const;
    void properties_panel(gui::ui::Ui& ui, std::size_t tab_index, gui::Rect const& rect, double now);
    void properties_answer(std::size_t tab_index, std::vector<wendle_ui::inspector::Action> actions, double now);
    void put_property_back(std::uint64_t removal, double now);
    using RemovedProperty = wendle_app::app::RemovedProperty;
    std::vector<RemovedProperty> const& removed_properties() const { return m_property_panel.removed; }
    wendle_ui::inspector::Inspector& inspector() { return m_property_panel.inspector; }

    std::optional<HistoryModel> take_history(std::filesystem::path const& path, double now, Look look = Look::Here);
    std::shared_ptr<std::string const> current_text(
        HistoryModel& model, std::filesystem::path const& path, std::span<std::string const> keys);
    void put_history(std::filesystem::path const& path, HistoryModel model);
    void history_panel(gui::ui::Ui& ui, std::size_t tab_index, gui::Rect const& area, double now);
    std::size_t history_models() const { return m_history_models.size(); }
    /// Forgets every kept model, as a fresh window would have none; for benchmarks.
    void drop_history_models() { m_history_models.clear(); }
    /// The paste in flight, the paste keys and the files waiting; for tests.
    Attaching& attaching() { return m_attaching; }

private:
    // The built-in commands' handlers, by area (app/commands_*.cpp).
    friend struct commands::AppCommands;
    friend struct commands::NoteCommands;
    friend struct commands::LayoutCommands;
    friend struct commands::EditingCommands;
    // The areas' steps (app/steps.hpp).
    friend struct Steps;

    void trace(std::string_view what) const;
    void draw(gui::Context& ctx);

    void step(int number);
    void pump_scripts(gui::Context& ctx);
    void serve_views();
    void take_titles(gui::Context& ctx);
    void fetch_page_title(TitleAsk ask);
    void hear_keys(gui::Context& ctx);
    void shortcuts(gui::Context& ctx);
    void attachments(gui::Context& ctx);
    void watch_the_folder();
    void paint_backdrop(gui::Context& ctx, gui::Painter& painter, gui::Rect const& area);
    void paint_page(gui::Painter& painter, gui::Rect const& area, float opacity);
    void show_titlebar(gui::ui::Ui& ui);
    void show_sidebar(gui::ui::Ui& ui);
    void show_tab_strips(gui::ui::Ui& ui);
    void show_tools(gui::ui::Ui& ui);
    void show_editors(gui::ui::Ui& ui);
    friend struct PanelBodies;
    friend struct FileKinds;
    std::vector<wendle_ui::links_panel::Backlink> backlinks_of(std::filesystem::path const& path) const;
    std::vector<wendle_ui::links_panel::Backlink> unlinked_of(
        std::filesystem::path const& path, std::vector<std::string> const& names) const;
    std::vector<wendle_ui::links_panel::Outgoing> outgoing_of(
        std::filesystem::path const& path, std::string_view text) const;
    void show_overlays(gui::Context& ctx);
    void show_plugin_dialog(gui::Context& ctx);
    void show_frame_timings(gui::Context& ctx);
    void show_tab_list(gui::Context& ctx);
    void save_settings();
    std::optional<std::string> save_board(std::size_t index, double now);
    std::optional<std::string> save_drawing(std::size_t index, double now);
    void end_frame(gui::Context& ctx);
    void started_well();
    LanguageList& languages() { return m_spelling.languages ? *m_spelling.languages : spelling_languages(); }
    void picked(gui::Context& ctx, std::string const& kind, std::string const& value);

    void group_layout();
    void show_editor(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect);
    void show_board(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect, bool focused);
    void tray_pressed(std::filesystem::path const& board, std::vector<std::string> const& selected,
        wendle_editor::board::TrayClick const& click, std::optional<gui::Pos2> at, std::string_view zone = "tray");
    void open_from_board(wendle_editor::board::BoardOpen const& target);
    void add_plugin_entries(std::vector<MenuEntry>& entries, std::string const& zone, std::string const& value);
    using Mapping = std::function<std::optional<std::filesystem::path>(std::filesystem::path const&)>;
    Retargeted retarget_links(std::filesystem::path const& from, std::filesystem::path const& to, Mapping const& map);
    void retarget_boards(Mapping const& map);
    std::size_t group_count() const { return m_tabs.groups.list().size(); }

    RewriteNote rewrite_preview(std::filesystem::path const& path, std::string_view text,
        std::vector<wendle_core::vault::Edit> const& edits) const;
    void rename_tag(Rewrite const& rewrite, std::string const& name, double now);
    void replace_in_notes(Rewrite const& rewrite, double now);
    std::pair<std::size_t, std::size_t> rewrite_notes(std::vector<std::filesystem::path> const& paths,
        std::function<std::vector<wendle_core::vault::Edit>(std::string_view)> const& edits_of);

    void section_drop(wendle_ui::sidebar::action::ItemDropped const& drop);
    std::optional<FocusMemory> m_focus_memory;

    void build(gui::Context& ctx, bool fonts, bool config);

    Launch m_launch;
    std::optional<wendle_update::install::Start> m_update;
    std::atomic<bool> m_wake { false };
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
    Launches m_launches;
    Tabs m_tabs;
    std::optional<std::string> m_shown_panel;
    /// Dropped and pasted files and clipboard pictures (app/attachments.cpp).
    Attaching m_attaching;
    ClipboardText (*m_read_clipboard_text)() = nullptr;
    std::shared_ptr<ClipboardDesk> m_clipboard_desk = std::make_shared<ClipboardDesk>();

    wendle_ui::images::Images m_images;
    std::unique_ptr<PluginCards> m_plugin_cards;
    wendle_ui::diagrams::Diagrams m_diagrams;
    /// Formula sizes for every note's layout, laid out by the math helper.
    std::shared_ptr<wendle_ui::math::Measures> m_measures;
    /// Colours code blocks on its own thread; none when it couldn't start.
    std::unique_ptr<wendle_editor::highlight::Highlighter> m_highlighter;
    /// The notes, code files and boards embed cards show, kept parsed.
    std::unique_ptr<wendle_editor::embed::Embeds> m_embeds;
    std::unique_ptr<wendle_ui::notices::Notices> m_notices;
    Registries m_registries;
    Search m_search;
    Sealing m_sealing;
    Noticing m_noticing;
    Harness m_harness;
    updates::Updates m_updates;
    Plugins m_plugins;

    VaultState m_vault;
    std::optional<Pending> m_pending;
    remote::Remotes m_remotes;
    Clocks m_clocks;
    std::shared_ptr<keychain::Keychain> m_keychain;
    std::shared_ptr<gui::RepaintSignal> m_repaint;
    std::optional<Receiver<RescanResult>> m_rescan;
    uint64_t m_rescan_started = 0;
    std::optional<Receiver<wendle_core::search::Changes>> m_refresh;
    std::optional<FolderAsk> m_asking;
    CopyAsk m_copy;
    std::shared_ptr<Running> m_running = std::make_shared<Running>();

    void open_remote(std::filesystem::path const& path);
    bool spawn(std::function<void()> job) const;

    /// Why the tab in front shows no note, worded for the user.
    std::optional<std::string> m_editor_problem;

    Modals m_modals;
    LastRead m_last_read;
    PropertyPanel m_property_panel;
    std::map<std::filesystem::path, HistoryModel> m_history_models;
    wendle_ui::titlebar::Bar m_title_bar;
    Chrome m_chrome;
    Typing m_typing;
    Writing m_writing;
    Titles m_titles;
    std::optional<std::pair<std::string, double>> m_toast;
    StandIns m_stand_ins;
    /// The last frame a question was shown in; plugin dialogs wait it out.
    std::optional<std::uint64_t> m_asked_in;
    /// This frame's time, areas and groups; rebuilt each frame in place.
    double m_now = 0.0;
    FrameLayout m_frame;
    /// The empty window: since when it shows, and its rows' key caps.
    std::optional<double> m_empty_since;
    std::array<empty_state::Keys, empty_state::ROWS.size()> m_empty_keys;
    /// An export waiting for its file to be chosen, and what draws boards.
    std::optional<ExportJob> m_export_job;
    BoardSvg m_board_svg;
    Starred m_starred;
    Templates m_templates;
    bool m_quitting = false;
    bool m_exited = false;
    std::optional<double> m_autosave_wait;
    bool m_first_frame_seen = false;
    double m_slow_frame_told = -std::numeric_limits<double>::infinity();
    Outside m_outside;
    /// The picture shown over the window, while it is.
    std::optional<wendle_ui::lightbox::Lightbox> m_lightbox;

    // The window's upkeep and looks (app/upkeep.cpp, app/backdrop.cpp, app/looks.cpp).
    Theming m_theming;
    WindowLooks m_window_looks;
    /// The session file as start-up found it, while its older tabs wait to come over into the vault.
    std::optional<wendle_ui::config::Session> m_older_session;

    // The pickers' lists that position keys point into.
    PickerLists m_pickers;

    // The settings screen and spelling.
    SettingsScreen m_settings_screen;
    Spelling m_spelling;

    // What plays: script sounds and the media player of audio embeds.
    std::unique_ptr<wendle_app::sound::Sounds> m_sounds;
    std::unique_ptr<wendle_app::sound::player::Player> m_player;
};

} // namespace wendle_app::app
