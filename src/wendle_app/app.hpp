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
#include "wendle_app/app/empty_state.hpp"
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

namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_script::sound {
struct SoundCall;
} // namespace wendle_script::sound
namespace gui::ui {
class Ui;
} // namespace gui::ui
namespace gui::painter {
class Painter;
} // namespace gui::painter
namespace gui {
using painter::Painter;
} // namespace gui
namespace wendle_editor {
class Editor;
struct EditorOutput;
} // namespace wendle_editor
namespace wendle_editor::board {
struct TrayClick;
namespace open {
    struct Path;
    struct Link;
} // namespace open
using BoardOpen = std::variant<std::monostate, open::Path, open::Link>;
namespace menu {
    struct Board;
    struct Card;
    struct Connection;
} // namespace menu
using BoardMenu = std::variant<std::monostate, menu::Board, menu::Card, menu::Connection>;
} // namespace wendle_editor::board
namespace wendle_core::board {
struct Node;
struct Board;
} // namespace wendle_core::board
namespace wendle_core::excalidraw {
struct Drawing;
} // namespace wendle_core::excalidraw
namespace wendle_script {
namespace board_change {
    struct Add;
    struct Update;
    struct Remove;
    struct Connect;
} // namespace board_change
using BoardChange = std::variant<board_change::Add, board_change::Update, board_change::Remove, board_change::Connect>;
} // namespace wendle_script
namespace wendle_app::sound {
class Sounds;
} // namespace wendle_app::sound
namespace wendle_app::sound::player {
class Player;
} // namespace wendle_app::sound::player
namespace wendle_editor::media {
struct PlayerState;
} // namespace wendle_editor::media
namespace wendle_editor::spelling {
class Speller;
} // namespace wendle_editor::spelling
namespace wendle_editor::highlight {
class Highlighter;
} // namespace wendle_editor::highlight
namespace wendle_editor::embed {
class Embeds;
} // namespace wendle_editor::embed
namespace wendle_ui::math {
class Measures;
} // namespace wendle_ui::math
namespace wendle_core::history {
class History;
} // namespace wendle_core::history
namespace wendle_core::document {
class Document;
} // namespace wendle_core::document

namespace wendle_app::app {

class PluginCards;
struct BoardCardKind;

inline constexpr float PANEL_WIDTH = 340.0f;
inline constexpr float PANEL_MIN_WIDTH = 240.0f;
inline constexpr float PANEL_MAX_WIDTH = 560.0f;

/// Hears each step of building the object and each call into a part that
/// isn't there yet, as one line of text; for tests and the benchmark.
using Trace = std::function<void(std::string_view)>;

/// The `indent_width` setting as the editor takes it: rounded half away
/// from zero, kept between 1 and 8.
std::uint8_t indent_width(float setting);
/// How wide a view asking for `wanted` points is drawn in a body `body` wide.
float view_width(float wanted, float body);
/// The `decode_threads` setting as the picture cache takes it: cut to a
/// whole number and kept between 1 and 8.
std::size_t decode_threads(float setting);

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
    void started(wendle_update::install::Start outcome);

    /// Asks for a frame soon; any thread, also between frames.
    void wake() { m_wake.store(true, std::memory_order_release); }

    void update(gui::Context& ctx) override;
    /// Before each frame: mends a window SDL still takes for minimized.
    void logic(gui::Context& ctx) override;
    /// The shutdown in six timed stages, the last waiting for the background
    /// writer; runs once whoever calls it.
    void on_exit() override;
    /// Seals an encrypted vault and closes the window; the exit step follows.
    void quit(gui::Context& ctx);
    /// Looks for a newer build now (never in a preview).
    void check_for_updates(gui::Context& ctx);
    /// Saves everything and restarts into the staged build, or says why not.
    void restart_to_update(gui::Context& ctx, double now);
    updates::Updates& updates_mut() { return m_updates; }
    bool quitting() const { return m_quitting; }
    std::array<float, 4> clear_color() const override;
    void raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw) override;

    /// Who hears the seams from now on (nobody when empty).
    void set_trace(Trace trace) { m_trace = std::move(trace); }

    Launch const& launch() const { return m_launch; }
    std::optional<wendle_update::install::Start> const& update_outcome() const { return m_update; }

    // --- Start-up's seams: parts built elsewhere, which do nothing here yet
    // but say they were asked.

    /// Switches to the vault at `path` once everything open is saved; a
    /// failed save leaves the unsaved-changes dialog pending instead.
    void set_vault(std::filesystem::path const& path);
    /// Later launches handed over to this one arrive here; the frame takes
    /// them as they come.
    void hear_launches(wendle_shared::channel::Receiver<instance::Launched> launched)
    {
        m_launched.emplace(std::move(launched));
    }
    /// Opens the tabs an older session file kept.
    void restore_tabs();
    // The plugins (app/plugins.cpp): what they keep is `Plugins`.
    void load_plugins();
    void load_plugin_looks();
    /// The manifests of the plugins that may run, in installed order.
    std::vector<wendle_plugin::manifest::Manifest> running_plugins();
    void start_plugin(wendle_plugin::manifest::Manifest const& manifest);
    /// Records the approval of the plugin's permissions and (re)starts it.
    void approve_plugin(std::string const& plugin);
    /// Installs an offered package the user took (over an older version),
    /// then loads it and starts or reviews it.
    void install_package(wendle_plugin::package::Package const& package);
    /// The installed plugin's name, else the id itself.
    std::string plugin_display_name(std::string const& plugin) const;
    /// Uninstalls the plugin, keeping the data it kept or removing it too.
    void remove_plugin(std::string const& plugin, bool keep_data);
    /// Stops the plugin's script, its sockets, subscriptions and renderers.
    void stop_plugin(std::string const& plugin);
    /// Asks the user to approve what the plugin asks for.
    void review_plugin(std::string const& plugin);
    /// Starts the plugin when all it asks for is granted, else reviews it.
    void start_or_review(std::string const& plugin);
    /// Removes what the plugin put up in the window, or only what its
    /// script registered.
    void forget_plugin_ui(wendle_plugin::manifest::Manifest const& manifest);
    void forget_script_ui(std::string const& plugin);
    /// Closes the tabs that show the plugin's own files.
    void close_plugin_files(std::string const& plugin);
    void save_grants();
    /// One line in the plugin's log.
    void plugin_log(std::string const& plugin, std::string const& line);
    /// Queues a lifecycle event for that plugin alone, whatever it hears.
    void tell_plugin(std::string const& plugin, wendle_plugin::events::Lifecycle event);
    /// Queues an application event for that plugin alone when it hears it.
    void tell_one_plugin(std::string const& plugin, wendle_plugin::events::Event event);
    /// Builds the plugins' settings pages again for the open settings screen.
    void refresh_plugin_pages();
    /// Reads a plugin package the user picked and asks whether to install it.
    void offer_package(std::filesystem::path const& path);
    /// Asks the user to approve the request of the plugin.
    void ask_to_run(wendle_plugin::manifest::Manifest const& manifest, wendle_plugin::grants::Request request);
    /// Hands the event to every plugin that hears it; with none, it goes.
    void publish(wendle_plugin::events::Event event);
    /// Whether some plugin hears the event `name`: producers whose event
    /// costs something to make ask first.
    bool plugins_hear(std::string_view name) const;
    /// Answers a script's question through its row of the answer table,
    /// once the gate let it through (app/answer.cpp); none when the row's
    /// handler answers later through the question's `later`.
    std::optional<wendle_script::Answer> answer(answers::Question const& question);
    /// Why the plugin may not do what the permission covers; none when it
    /// may. A refusal of the grant is written to the plugin's log.
    std::optional<std::string> refused(std::string_view plugin, wendle_plugin::permission::Permission permission) const;
    /// Applies the look the settings call for, mending settings that name a
    /// theme or pack that is gone; ends in `show_theme`.
    void apply_look(gui::Context& ctx);
    /// The palette as a picker over the themes, or over the icon packs.
    void open_theme_picker(gui::Context& ctx);
    void open_icon_picker();
    /// Reinstalls the interface fonts when the font settings changed.
    void follow_fonts(gui::Context& ctx);
    /// Writes this version's release notes into a private temporary folder
    /// and shows them read-only; a failure is flashed at `now`.
    void show_release_notes(double now = 0.0);
    /// Shows the file in a read-only tab titled `title`, read anew.
    void show_read_only(std::filesystem::path const& path, std::string title);
    /// Shows the newest crash report in the file manager, or says there is none.
    void show_crash_reports(double now);
    /// Opens the folder holding the file in the system's file manager.
    void reveal(std::filesystem::path const& path);
    /// Tells about the files the last walk left out for their names; the
    /// same list twice in a row is told once.
    void show_refused(std::vector<std::filesystem::path> const& refused);

    // --- Looks and fonts (app/looks.cpp).

    /// Makes `theme` the window's look, see-through while something shows
    /// through the window; gives back the look it replaces.
    wendle_ui::theme::Theme show_theme(gui::Context& ctx, wendle_ui::theme::Theme theme);
    /// Shows the theme of that name with the icon pack in use; the look it
    /// replaced and what loading had to say about the file.
    std::pair<wendle_ui::theme::Theme, std::optional<std::string>> swap_colors(
        gui::Context& ctx, std::string_view name);
    /// The command that switches light and dark: the `mode` setting turns.
    void toggle_dark_mode(gui::Context& ctx);
    /// Loads the pack the `icon_pack` setting names into the current look.
    void reload_icons(gui::Context& ctx);
    /// Reads the themes and icon packs the settings screen offers again.
    void refresh_look_lists();
    /// Starts an icon pack of the user's own, switched to; its folder.
    wendle_shared::Result<std::filesystem::path> new_icon_pack();
    /// Copies a picture into the user's own pack as `icon`; whether it did.
    bool set_icon(wendle_ui::icons::Icon icon, std::filesystem::path const& picture);
    /// Carries out an appearance action of the settings screen; nothing
    /// without a configuration folder.
    void appearance_action(gui::Context& ctx, Appearance const& action);
    Theming const& theming() const { return m_theming; }
    Theming& theming_mut() { return m_theming; }
    /// The strengths the look was last shown with see-through; none: opaque.
    std::optional<Strengths> const& look_shown() const { return m_window_looks.look_shown; }
    bool backdrop_painted() const { return m_window_looks.backdrop_painted; }
    /// Opens folders in place of the system's file manager; for tests.
    void set_folder_opener(std::function<void(std::filesystem::path const&)> open)
    {
        m_window_looks.open_folder = std::move(open);
    }
    /// Takes the window for see-through (or not) in place of how it was opened.
    void set_see_through(std::optional<bool> through) { m_window_looks.see_through = through; }
    /// The window's place as the frame keeps it for the session.
    std::optional<wendle_ui::config::WindowPlace> const& window_place() const { return m_window_place; }

    // --- What preview screens use.

    /// Prepares the preview screen over the sample files written for it;
    /// nothing without a screen.
    void set_up_preview(std::optional<Preview> const& preview, std::vector<std::filesystem::path> const& samples);
    /// Opens a file in a tab of the focused group by its kind, or brings its
    /// open tab forward: kept with `keep`, else the passing tab, which takes
    /// the place of the group's passing tab (app/opening.cpp).
    void open_looking(std::filesystem::path const& path, bool keep = true, OpenOptions const& options = {});
    void open_view(std::string_view key);
    void show_panel(std::string_view id);
    void open_settings();
    void open_page(std::string_view id);
    /// Turns developer mode on or off (only a change does anything).
    void set_developer(bool on);
    /// Shows or hides the frame timings card (developer mode only).
    void toggle_frame_timings() { m_harness.frame_timings = !m_harness.frame_timings; }
    /// Hears the number of each overlay step that draws an open overlay, as
    /// it starts; for tests.
    void set_overlay_hook(std::function<void(int)> hook) { m_stand_ins.overlay_hook = std::move(hook); }
    /// Opens the welcome tour at its first slide.
    void open_welcome(double now);

    // --- The frame: the sidebar beside the editor area.

    /// Carries out one of the sidebar's requests, after the sidebar's pass.
    void sidebar_action(wendle_ui::sidebar::Action const& action);
    // The sidebar's menus and what they reach (app/actions.cpp).
    /// The context menu of a vault entry.
    std::vector<MenuEntry> item_menu(std::filesystem::path const& path, bool folder) const;
    /// A section heading's menu; empty when it has nothing to offer.
    std::vector<MenuEntry> heading_menu(std::string const& section) const;
    /// Carries out an entry of the sidebar's menus that the sidebar itself never asks for.
    void sidebar_entry(gui::Context& ctx, menu_action::Item const& item, double now);
    /// What stands in for plugins' scripts where the sidebar meets them.
    sidebar_menus::PluginSeams& plugin_seams() { return m_plugins.seams; }
    /// Hides or shows an entry in the sidebar; true when the list changed.
    /// Saved, told to the sidebar and announced as "hidden.changed".
    bool set_hidden(std::filesystem::path const& path, bool hide);
    /// Makes the path a favourite or none; true when the list changed.
    bool set_favourite(std::filesystem::path const& path, bool on);
    /// The vault path a favourites row id (or a child's) names, whatever
    /// the list holds now.
    std::optional<std::filesystem::path> favourite_at(std::string_view item) const;
    // Favourites and hidden items (app/favourites.cpp).
    /// The list index a row id names while the list still holds it there.
    std::optional<std::size_t> favourite_row(std::filesystem::path const& root, std::string_view id) const;
    /// Opens what a favourites row id names.
    void open_favourite(std::string_view id);
    /// A drop onto the favourites section or one of its rows.
    void favourites_drop(wendle_ui::sidebar::action::ItemDropped const& drop);
    /// The palette over the favourites, to go to one.
    void open_favourites_picker(double now);
    /// Shows hidden items, faded, or puts them out of sight again.
    void toggle_hidden(double now);
    /// The path inside the open vault as plugins are told it ("/"-joined).
    std::optional<std::string> vault_relative_text(std::filesystem::path const& path) const;
    wendle_ui::sidebar::Sidebar& sidebar_state() { return m_sidebar; }
    /// The text shown in the editor area: the note in front, or why it isn't.
    std::optional<std::string> front_text() const;

    // --- Tabs (app/tabs.cpp). Calls may close or reorder tabs: callers keep
    // ids and look tabs up again after each call.

    // --- Opening files by kind, new notes (app/opening.cpp).

    /// Opens a note as the passing tab with the caret at a byte place
    /// (clamped onto a character) and gives its editor the keyboard; other
    /// files open by their kind.
    void open_at(std::filesystem::path const& path, std::optional<std::size_t> place);
    /// Opens the file with the opener the user chose: a "code" view opens a
    /// kept text tab, any other view says it isn't available yet.
    void open_in(std::filesystem::path const& path, Opener const& opener);
    /// The openers the switched-on plugins offer for a file name, in order.
    std::vector<Opener> openers(std::string_view file_name) const;
    /// The opener chosen for the file (the `open_with` setting, else the
    /// first offered); none for notes, boards, drawings and pictures.
    std::optional<Opener> opener_for(std::filesystem::path const& path) const;
    /// The rows of the choice of opener per kind, in the order first seen.
    std::vector<OpenerRow> openers_by_kind() const;
    /// What a new note starts with: the front matter of the properties that
    /// fill themselves, or nothing.
    std::string new_note_text() const;
    /// Writes a new note (making its folders), announces and opens it, and
    /// sets its tab's `follows_heading`; a failed write is told.
    void create_from(std::filesystem::path const& path, std::string_view text, bool follows_heading);
    void create_and_open(std::filesystem::path const& path, bool follows_heading);
    /// The note's bytes with the unsaved edits of its tab (its byte-order mark
    /// included), else as stored.
    wendle_shared::Result<std::string> note_text_now(std::filesystem::path const& path) const;
    /// The board, drawing or note a script's path text names, from the
    /// vault's top (app/script_paths.cpp); the failure is the script's answer.
    wendle_shared::Result<std::filesystem::path> board_at(std::string_view text) const;
    wendle_shared::Result<std::filesystem::path> drawing_at(std::string_view text) const;
    wendle_shared::Result<std::filesystem::path> note_at(std::string_view text) const;
    /// The drawing at `path` as its tab shows it, else as its file holds it.
    wendle_shared::Result<wendle_core::excalidraw::Drawing> drawing_now(std::filesystem::path const& path) const;
    /// A script's change to the board at `path`, or the whole board it
    /// writes there (app/boards.cpp): through its open tab as one undo step,
    /// else read, changed and written back.
    wendle_script::Answer change_board(
        std::string_view plugin, std::filesystem::path const& path, wendle_script::BoardChange const& change);
    wendle_script::Answer edit_board(std::filesystem::path const& path, wendle_core::board::Board board);
    /// The text file a script wants shown in a tab, or why it can't be.
    wendle_shared::Result<std::filesystem::path> text_file_at(std::string_view name) const;
    /// The template notes: those below the templates folder, in tree order.
    std::vector<std::filesystem::path> templates() const;
    std::optional<wendle_ui::lightbox::Lightbox> const& lightbox() const { return m_lightbox; }

    /// Makes the note tab at `index` the active one, saving the one it leaves;
    /// an index past the end does nothing.
    void activate(std::size_t index);
    /// Makes a tab of any kind active in its group and the group focused,
    /// saving the note tab it leaves; an unknown id does nothing.
    void activate_id(std::uint64_t id);
    /// Saves the note tab and closes it. A save that fails keeps the tab and
    /// asks what to do with it (`pending::CloseUnsaved`).
    void close(std::size_t index, double now);
    /// Saves and closes a tab of any kind; a board or drawing that can't be
    /// saved stays open.
    void close_id(std::uint64_t id, double now);
    /// Takes the note tab out without saving it; callers that must keep its
    /// edits save first. `index` must be valid.
    void remove_tab(std::size_t index);
    /// A new view tab of the registered view `key`, in no group yet; none
    /// for an unknown key or when the view makes nothing of `state`.
    std::optional<std::uint64_t> new_view(std::string_view key, std::string_view state);
    /// True, with "This is only to read", when a read-only tab shows the path.
    bool kept_to_read(std::filesystem::path const& path, double now);
    /// Merges every tab group into one.
    void merge_groups();
    /// Makes a new note "Untitled" in `folder` (none: the vault's top) and
    /// opens it; a folder's template for new notes makes it instead.
    void new_note(std::optional<std::filesystem::path> folder, double now);
    /// Saves the note tab when it has unsaved edits: written before the call
    /// returns with `now` (or for a note named after its heading), else by
    /// the background writer, whose report `take_written` takes. An immediate
    /// write that fails gives its text, shown as a toast too, and leaves the
    /// tab unsaved. `index` must be valid.
    std::optional<std::string> save_tab(std::size_t index, bool now, double time);
    /// Offers to save a copy of the file elsewhere; what fails is told.
    void save_a_copy(std::filesystem::path const& path, double now);
    /// Tells about a file written outside the vault, offering to open or
    /// reveal it.
    void exported(std::string text, std::filesystem::path const& path);
    // --- Every file the application touches by absolute path goes through
    // these seven (app/vault_files.cpp): a path inside the vault `fs` (none
    // for no vault) goes to its storage, any other to the disk. Reads and
    // writes wait for the background writer first, so they never see a
    // file older than a write already asked for; on the writer's own
    // thread they don't wait.

    /// The file's text; bytes that aren't UTF-8 fail as invalid data.
    static wendle_shared::Result<std::string> read_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path);
    /// Replaces the file atomically; inside the vault missing folders are
    /// made, outside they aren't.
    static wendle_shared::Result<void> write_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path, std::string_view bytes);
    /// The file's stamp; none when it can't be had.
    static std::optional<wendle_fs::atomic::Stamp> stamp_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path);
    /// Whether anything is there; a dangling link outside counts.
    static bool taken_in_vault(std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path);
    /// Through the storage when both paths are inside, on the disk otherwise.
    static wendle_shared::Result<void> rename_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& from, std::filesystem::path const& to);
    /// Makes the folder and its missing parents; an existing folder is fine.
    static wendle_shared::Result<void> make_dirs_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path);
    /// Makes the file's folder, then writes it; nothing is written when the
    /// folder can't be made.
    static wendle_shared::Result<void> create_in_vault(
        std::shared_ptr<wendle_fs::Fs> const& fs, std::filesystem::path const& path, std::string_view bytes);

    /// The seven over the open vault.
    wendle_shared::Result<std::string> read_in_vault(std::filesystem::path const& path) const;
    wendle_shared::Result<void> make_dirs_in_vault(std::filesystem::path const& path) const;
    wendle_shared::Result<void> create_in_vault(std::filesystem::path const& path, std::string_view bytes) const;
    /// The open vault's storage for the seven: none without a vault folder.
    std::shared_ptr<wendle_fs::Fs> vault_files() const;
    /// Lets workers read the clipboard through the frame.
    std::shared_ptr<ClipboardDesk> const& clipboard_desk() const { return m_clipboard_desk; }
    /// Plays, feeds or stops a plugin script's sound (app/sounds.cpp); what
    /// can't play is written to the plugin's log.
    void script_sound(gui::Context& ctx, std::string const& plugin, wendle_script::sound::SoundCall call);
    /// Reads the clipboard through the desk on a thread of its own and hands
    /// `then` what it read there; false when no thread could start
    /// (app/answer_clipboard.cpp).
    bool read_clipboard_aside(std::function<void(ClipboardText)> then) const;
    /// A real file on this computer, which other programs can open.
    bool on_disk(std::filesystem::path const& path) const;
    /// Follows a link the user clicked: kind 0 an address (a markdown
    /// link's destination, a link card's), kind 1 a vault link as written
    /// between a wiki link's brackets ("#" and a heading or "#^" and a card
    /// alone: a place in the note in front) (app/follow.cpp).
    void follow_link(std::pair<std::uint8_t, std::string> const& link, double now);
    /// Opens a file the way its kind is opened: a tab, or the system.
    void open_file(std::filesystem::path const& path);
    /// Asks for the title of the page behind the bare web address that began
    /// at character `position` of the note tab `tab`, to turn the address
    /// into a link named after it; `tell`: the user asked, so failures are
    /// told. A plugin that names pages and may reach the address is asked
    /// first and given `PROVIDER_WAIT` seconds; otherwise the page is
    /// fetched on the network threads.
    void fetch_title(std::uint64_t tab, std::size_t position, std::string address, bool tell);
    /// A plugin's answer to the title request `request`: none hands it to
    /// the built-in fetch; an answer from another plugin, or for a request
    /// no longer waiting, is ignored.
    void plugin_title(std::string_view plugin, std::uint64_t request, std::optional<std::string> title);
    /// Who fetches page titles from now on in place of the network (none:
    /// the network again); for tests.
    void set_page_fetch(TitleFetch fetch);
    /// The plugins that offered to name pages, in their order.
    void set_title_providers(std::vector<TitleProvider> providers);
    Titles const& titles() const { return m_titles; }
    /// A short message shown for a moment.
    void flash(std::string text, double now);
    /// The file shown in the focused group.
    std::optional<std::filesystem::path> shown_path() const;

    Tabs const& tabs() const { return m_tabs; }
    Tabs& tabs_mut() { return m_tabs; }
    /// The paths of the open note tabs in strip order.
    std::vector<std::filesystem::path> tab_paths() const;
    /// The note tab in front, if any.
    Tab const* front_tab() const;
    Tab* front_tab_mut();
    Modals const& modals() const { return m_modals; }
    Modals& modals_mut() { return m_modals; }
    std::optional<std::pair<std::string, double>> const& toast() const { return m_toast; }
    /// The toast while it is shown: under four seconds of frame time old.
    std::optional<std::string_view> shown_toast() const;
    bool focus_editor_asked() const { return m_typing.focus_editor; }
    /// How long the last frame's autosave waits for the soonest tab to come
    /// due; none when nothing waits.
    std::optional<double> autosave_wait() const { return m_autosave_wait; }

    // --- The empty window, the new-vault and board-export dialogs
    // (app/empty_state.cpp, app/new_vault.cpp, app/board_export.cpp).

    /// Draws the empty window into `area`, `t` seconds after it became
    /// empty: the mark and the greeting, then the rows; gives the command of
    /// the row clicked this frame. Asks for repaints while it still moves.
    std::optional<wendle_ui::keymap::Command> paint_empty_state(gui::ui::Ui& ui, gui::Rect const& area, double t);
    /// The frame time the window began to show the empty state.
    std::optional<double> empty_since() const { return m_empty_since; }
    /// Opens the new-vault dialog with no place and the folder kind.
    void new_vault();
    /// Asks where the new vault goes: the folder to make, or the encrypted
    /// file. With `create`, the vault is made once a place is chosen; a
    /// cancel leaves the dialog as it was.
    void choose_vault_place(bool encrypted, bool create);
    /// Opens the export dialog of the board tab `tab`; an unknown tab does nothing.
    void open_board_export(std::uint64_t tab);
    /// Carries out a board menu's entry or command on the board tab `tab`,
    /// which it makes the active one first; nothing when it has gone.
    void board_action(gui::Context& ctx, std::uint64_t tab, BoardAct const& act, double now);
    /// The context menu a board view asked for on `tab` (app/board_menus.cpp).
    std::vector<MenuEntry> board_menu(BoardTab const& tab, wendle_editor::board::BoardMenu const& request);
    /// The board (drawing) tab the focused group shows, by index; none.
    std::optional<std::size_t> focused_board() const;
    std::optional<std::size_t> focused_drawing() const;
    /// The registered kind the card's "wendle" table names; none.
    BoardCardKind const* plugin_card_kind(wendle_core::board::Node const& card) const;
    /// Draws a board tab as SVG: the tab, the look, the vault's storage and
    /// root, the cards to keep (none: all) and whether to paint the page.
    using BoardSvg = std::function<std::optional<std::string>(BoardTab const&, wendle_ui::theme::Theme const&,
        std::shared_ptr<wendle_fs::Fs> const&, std::optional<std::filesystem::path> const&,
        std::optional<std::vector<std::string>> const&, bool)>;
    /// What draws boards for the SVG and PNG exports; without one they fail.
    void set_board_svg(BoardSvg svg) { m_board_svg = std::move(svg); }

    // --- Boards and drawings made new (app/boards.cpp).

    /// Writes an empty board at `path`, never over a file, and opens it;
    /// a failure is flashed as "Couldn't make a canvas: {}".
    void make_board(std::filesystem::path const& path);
    /// Writes an empty drawing at `path` the same way; "Couldn't make a
    /// drawing: {}".
    void make_drawing(std::filesystem::path const& path);
    /// Makes "Untitled.canvas" (numbered like notes when taken) in `folder`,
    /// none: the vault's top, and opens it.
    void new_board(std::optional<std::filesystem::path> folder = std::nullopt);
    /// Makes "Untitled.excalidraw" the same way.
    void new_drawing(std::optional<std::filesystem::path> folder = std::nullopt);

    // --- Waypoints and dated notes (app/waypoints.cpp, app/daily.cpp).

    /// Gives the folder's folder note a waypoint: made with a placeholder
    /// the next walk fills when there is none, else opened and given the
    /// list at its end; the folder opens in the sidebar.
    void add_waypoint(std::filesystem::path const& folder);
    /// Puts a waypoint of the active note's folder at its caret.
    void insert_waypoint();
    /// Brings the waypoints of `note`, none: of every note holding one, in
    /// line with the vault's tree; unchanged lists write nothing.
    void refresh_waypoints(std::optional<std::filesystem::path> const& note = std::nullopt);
    /// Opens the daily note of `date`, making it when it isn't there.
    void open_daily(wendle_core::daily::Date date);
    /// Opens the nearest daily note before (`earlier`) or after the one in
    /// front, or today when no daily note is in front.
    void step_daily(bool earlier);
    /// Opens this week's note (`weekly`) or this month's.
    void open_period(bool weekly);
    /// Opens the note of `date` under the folder and pattern, or makes it:
    /// from the template the setting names, else with the new-note text.
    /// `kind` ("daily", "weekly", "monthly") words the messages.
    void open_dated(std::string_view kind, std::string_view folder, std::string_view pattern,
        std::string_view template_setting, wendle_core::daily::Date date);
    /// Today's local date on the vault code's clock.
    wendle_core::daily::Date today() const;

    // --- Sidebar items and order (app/sidebar_items.cpp).

    /// The name a vault path is shown under: a folder's folder-note title or
    /// its name, a note's front-matter title or its stem, any other file's
    /// name; bytes that aren't UTF-8 replaced, "" without a last part.
    std::string shown_name(std::filesystem::path const& path) const;
    /// The favourites section's item for a tree entry, keyed `key`; a folder
    /// lists its children only while open in the sidebar.
    wendle_ui::sections::Item item_of(
        std::filesystem::path const& root, std::string key, wendle_core::vault::Node const& entry) const;
    /// The items of a folder's children, each keyed "{key}/{name}", without
    /// its folder note and, unless hidden items are shown, the hidden ones.
    std::vector<wendle_ui::sections::Item> items_of(std::filesystem::path const& root,
        std::span<wendle_core::vault::Node const> children, std::string_view key,
        std::optional<std::filesystem::path> const& folder_note) const;
    /// Moves the item into the folder, saying how it went; true when it moved.
    bool move_into(std::filesystem::path const& item, std::filesystem::path const& folder);
    // Folders (app/folders.cpp).
    /// Moves each item that may go into the folder, each telling how it
    /// went; when all went, one summary. The sidebar's picked items empty.
    void move_many(std::vector<std::filesystem::path> items, std::filesystem::path const& folder);
    /// Makes "New folder" (or "New folder 2", …) in `parent`, shows it and
    /// starts renaming it.
    void new_folder(std::filesystem::path parent);
    /// The folder the note is the folder note of; none at the vault's top.
    std::optional<std::filesystem::path> folder_of_note(std::filesystem::path const& note) const;
    /// Asks what to do with the files nothing links to, or says there are none.
    void find_unused_attachments();
    /// Offers the picture files to pick one, whose link goes at the caret of
    /// the note in front (`picture_picked`); says so without a note.
    void pick_a_picture(double now);
    void picture_picked(std::filesystem::path const& picked);
    /// The paste in flight, the paste keys and the files waiting; for tests.
    Attaching& attaching() { return m_attaching; }
    /// Every folder of the vault for a picker, the vault's top first.
    std::vector<FolderEntry> folder_list() const;
    /// Starts the sidebar's inline rename of the path from its name (a
    /// file's without its extension), revealing it.
    void start_rename(std::filesystem::path const& path);
    /// Places the dragged entry just above (or `below`) the target in the
    /// manual order of the target's folder, moving it there first when it
    /// lies elsewhere. A changed order is saved and the vault walked again.
    void reorder(std::filesystem::path const& dragged, std::filesystem::path const& target, bool below);
    Starred const& starred() const { return m_starred; }

    // --- The palette, the settings screen, spelling words and the start's
    // report (app/palette.cpp, app/settings.cpp, app/spelling.cpp,
    // app/started.cpp).

    /// Carries out the palette's answer. Every answer but a preview closes
    /// the palette first; a dismissal gives the editor the keys back.
    void palette_answer(gui::Context& ctx, wendle_ui::palette::Action const& action);
    /// Carries out one request of the settings screen; may ask for the
    /// screen to close once this pass is over.
    void settings_action(gui::Context& ctx, wendle_ui::settings_page::Action const& action, double now);
    /// Carries out what the settings screen asked in this frame, in order,
    /// then closes it when that was asked for a pass that is over.
    void settings_asked(gui::Context& ctx, std::span<wendle_ui::settings_page::Action const> actions);
    /// Applies and saves the look picked in the "theme" or "icons" picker;
    /// `previewed` is the icon pack the last preview put in.
    void choose_look(
        gui::Context& ctx, std::string_view kind, std::string_view value, std::optional<std::string> const& previewed);
    SettingsScreen const& settings_screen() const { return m_settings_screen; }
    SettingsScreen& settings_screen_mut() { return m_settings_screen; }
    /// Makes the speller take the word from now on and keeps it in the
    /// words file; nothing without a speller or in a preview.
    void learn_word(std::string_view word);
    /// The words file's words; none without a configuration folder or file.
    std::vector<std::string> own_words() const;
    using SpellerMaker = std::function<std::shared_ptr<wendle_editor::spelling::Speller>(std::string_view language)>;
    /// Who makes the speller for a language; until one is set, there is none.
    void set_speller_maker(SpellerMaker make) { m_make_speller = std::move(make); }
    std::shared_ptr<wendle_editor::spelling::Speller> const& speller() const { return m_speller; }
    // --- Sound (app/sounds.cpp)
    /// The media player's playback while it holds a file.
    wendle_editor::media::PlayerState const* player_state() const;
    /// The sound record, none before the first sound.
    wendle_app::sound::Sounds const* sound_record() const { return m_sounds.get(); }
    /// The spelling languages' list in place of the process's; for tests.
    void set_languages(LanguageList* list) { m_languages = list; }
    /// Where the start's reports go, whether they are due, and what the
    /// settled report waits for; for tests.
    using Reports = wendle_app::app::Reports;
    void set_reports(Reports reports) { m_stand_ins.reports = std::move(reports); }

    // --- Menus (app/overlays.cpp, app/pane.cpp).

    /// Replaces the open context menu.
    void open_menu(std::vector<MenuEntry> entries, gui::Pos2 at, double now);
    void menu_action(gui::Context& ctx, MenuAction const& action, double now);
    /// Carries out what the note editor of tab `id` reported this frame, in
    /// the pane's order; the command ids it couldn't run itself are run in
    /// this frame.
    void editor_reported(gui::Context& ctx, std::uint64_t id, wendle_editor::EditorOutput const& out);
    /// The note editor's context menu for the active tab.
    std::vector<MenuEntry> editor_menu(
        std::optional<std::tuple<std::size_t, std::size_t, std::string>> const& misspelt);
    /// The entries that edit a table from one of its cells.
    static std::vector<MenuEntry> table_entries(wendle_editor::table::TableMenu const& cell, bool rows, bool columns);
    /// The context menu of the tab `id`.
    std::vector<MenuEntry> tab_menu(std::uint64_t id);
    // The export entries every note menu shares, and what they do (app/export.cpp).
    std::vector<MenuEntry> page_entries(std::filesystem::path const& path) const;
    /// The note's text as plain markdown, its links relative to its folder.
    std::string plain_markdown(std::filesystem::path const& path, std::string_view text) const;
    /// Offers to save the note as plain markdown where the user picks.
    void export_markdown(std::filesystem::path const& path);
    /// Offers to save the note as a web page, or opens a page that prints itself.
    void export_page(std::filesystem::path const& path, bool print);
    /// Opens the file with this computer's program for its kind.
    void open_outside(std::filesystem::path const& path);
    void return_caret();
    /// The note editor may take keys: no overlay but the palette or a menu open.
    bool keys_free() const { return !m_modals.blocks_keys(); }

    /// Hears the name of each part of the object as the destructor releases
    /// it, in order; for tests.
    void set_release_probe(std::function<void(std::string_view)> probe)
    {
        m_stand_ins.release_probe = std::move(probe);
    }
    /// Hears the number of each step of the frame as it starts; for tests.
    void set_step_hook(std::function<void(int)> hook) { m_stand_ins.step_hook = std::move(hook); }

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
    std::vector<std::filesystem::path> const& files_to_open() const { return m_files_to_open; }
    /// The files opened in tabs, oldest first; the last is in front.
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
    /// Saves every note, board and drawing tab at once, then seals an
    /// encrypted vault; the failure texts of those that couldn't be saved.
    std::vector<std::string> save_all(double now = 0.0);
    void save_session();
    void restore_workspace(wendle_ui::config::Workspace const& workspace);
    void refresh_favourites();
    void hidden_paths_again();
    /// Seals an open encrypted vault; the problem, also told in a notice,
    /// when it couldn't be written.
    std::optional<std::string> commit_vault();

    // --- Workspaces, outside changes and relocating (app/workspace.cpp,
    // app/outside.cpp, app/relocate.cpp).

    /// Inside the vault: whether its storage has something at the path;
    /// outside: whether the disk has (a link counts as itself).
    bool taken_in_vault(std::filesystem::path const& path) const;
    /// The file's stamp through the vault's storage inside it, from the disk
    /// otherwise; none when it can't be taken.
    std::optional<wendle_fs::atomic::Stamp> stamp_in_vault(std::filesystem::path const& path) const;
    /// Reads open tabs' files again that something else wrote: every half
    /// second at most unless `force`, for shared storage only.
    void check_disk(bool force, double now);
    /// Takes the background writer's reports in without blocking.
    void take_written(double now);
    /// Every 2 s at most, tells once per opened vault when its encrypted
    /// file was written by something else.
    void look_at_vault_file(double now);
    /// The folder watcher saw a change: the vault file is looked at at once.
    void folder_changed() { m_outside.last_vault_look.reset(); }
    /// A note was written: what shows it is told.
    void note_saved(std::filesystem::path const& path);
    std::vector<PendingView> const& pending_views() const { return m_tabs.pending_views; }
    /// The channel the background writer reports note writes on.
    std::shared_ptr<Writing::Shared> const& written_channel() const { return m_writing.shared; }

    /// Moves `from` to `to` and carries everything that names it by path
    /// along: history, index, links, tabs, settings, order, favourites,
    /// hidden items, boards and the sidebar; then walks the vault and saves
    /// the session. A failed move changes nothing and gives its error.
    wendle_shared::Result<Retargeted> relocate(
        std::filesystem::path const& from, std::filesystem::path const& to, double now);
    /// Gives the file or folder the typed name in its folder (a file keeps
    /// its extension) and moves it with `relocate`; a folder's folder note
    /// takes the name too. Every outcome is told at `now`.
    void rename(std::filesystem::path const& path, std::string_view typed, double now);
    /// A setting naming `mapped` after the move `map` describes: the new
    /// vault-relative text, or none when it doesn't move or would leave the
    /// vault.
    std::optional<std::string> settings_follow(std::filesystem::path const& mapped,
        std::function<std::optional<std::filesystem::path>(std::filesystem::path const&)> const& map) const;
    /// Renames through the vault's storage inside it, on disk outside it.
    wendle_shared::Result<void> rename_in_vault(std::filesystem::path const& from, std::filesystem::path const& to);
    /// Writes after the background writer's queue, through the vault's
    /// storage inside it, on disk outside it.
    wendle_shared::Result<void> write_in_vault(std::filesystem::path const& path, std::string_view bytes);
    /// The window's place as the frame last recorded it, kept in the session.
    void set_window_place(std::optional<wendle_ui::config::WindowPlace> place) { m_window_place = std::move(place); }

    /// The name an encrypted vault's key is kept under: its id in hex.
    static std::string vault_key(std::array<uint8_t, 16> const& id);

    // --- Encrypted vaults (app/sealing.cpp) and the pending dialog
    // (app/pending.cpp).

    /// Makes a new encrypted vault at `path` on a worker; the working dialog
    /// shows meanwhile.
    void make_vault(std::filesystem::path const& path, std::string passphrase);
    /// Unlocks the vault file at `path` on a worker; the working dialog
    /// shows meanwhile.
    void unlock_vault(std::filesystem::path const& path, std::string passphrase);
    /// Changes the open vault's passphrase on a worker; a notice shows meanwhile.
    void relock_vault(std::string passphrase);
    /// Asks for the open encrypted vault's new passphrase; nothing for any
    /// other kind of vault.
    void change_passphrase();
    /// Lets plugins have the open encrypted vault, or not.
    void allow_plugins(bool allowed);
    /// The in-window picker over files of the extensions; the answer comes
    /// a frame later, to `file_chosen`.
    void ask_for_file(
        std::string title, std::string filter, std::vector<std::string> extensions, FolderAsk::For purpose);
    void file_chosen(FolderAsk::For purpose, std::filesystem::path const& picked);
    /// Puts up `ask` as the in-window picker; false when one is up already.
    bool put_up_picker(FolderAsk ask);
    /// Opens the daily notes' template, made from the starter text when
    /// nothing is there yet.
    void create_daily_template();
    /// Opens a folder of the configuration folder, made first.
    void open_config_folder(std::string_view name);
    /// Asks whether to remove the plugin, saying what stays.
    void ask_to_remove_plugin(std::string const& id);
    /// Switches an installed plugin on or off; one with a script is only
    /// switched on once the user approves all it asks for.
    void set_plugin_enabled(std::string const& id, bool enabled);
    /// Lets the plugin near the open encrypted vault's notes, or no longer,
    /// and writes the choices down in vaults.toml.
    void allow_plugin_here(std::string const& id, bool allowed);
    void plugin_setting_changed(gui::Context& ctx, std::string const& id, std::string const& key);
    void reload_plugin(std::string const& id);
    /// Asks for a plugin's development folder, which `plugin_folder_chosen`
    /// links in.
    void link_plugin_folder();
    void plugin_folder_chosen(std::filesystem::path const& folder);
    /// Keeps the open encrypted vault's key on this computer, or forgets it.
    void remember_vault_key(bool keep);
    /// Asks for an encrypted vault file, then switches to it.
    void open_encrypted_vault();
    /// Asks for the passphrase of a new encrypted vault at `path`.
    void new_encrypted_vault(std::filesystem::path const& path);
    /// Takes a making or unlocking result, when one came.
    void finish_opening();
    /// Takes a passphrase change's answer, when one came.
    void finish_relock();
    /// Acts on the waiting question's answer, the index of its button: the
    /// question is taken out first, so what the answer starts may ask anew.
    /// Nothing without a question.
    void resolve_pending(std::size_t answer, gui::Context& ctx, double now);
    /// The one way a question is set; an unanswered one is dropped.
    void set_pending(Pending pending);
    Pending* pending_mut() { return m_pending ? &*m_pending : nullptr; }

    // --- Deleting (app/deleting.cpp).

    /// How a delete went: failed (the user was told why), gone with nothing
    /// to put back (for good, or to the system's Trash), or kept in Recently
    /// deleted under `id`.
    struct DeleteOutcome {
        enum class Kind : std::uint8_t { Failed, Gone, Kept } kind = Kind::Failed;
        std::string id;
        bool operator==(DeleteOutcome const&) const = default;
    };
    /// Deletes one item, into Recently deleted or `for_good`; outside the
    /// vault it goes to the system's Trash either way. Edited tabs of what
    /// goes to Recently deleted are saved first; a save that fails stops it.
    DeleteOutcome delete_now(std::filesystem::path const& path, bool for_good, double now);
    /// Moves the item to Recently deleted with a notice that can undo it.
    void trash(std::filesystem::path const& path, double now);
    /// The same for several items, with one notice.
    void trash_many(std::vector<std::filesystem::path> const& paths, double now);
    /// Puts back the Recently deleted entries with these ids.
    void restore_deleted(std::vector<std::string> const& ids, double now);
    /// Deletes the Recently deleted entries with these ids for good.
    void forget_deleted(std::vector<std::string> const& ids, double now);
    /// Opens the palette over the Recently deleted entries, newest first: to
    /// put one back, or with `forget` to delete one for good.
    void open_recently_deleted(bool forget, double now);

    // --- Merging, extracting and duplicating notes (app/merging.cpp).

    /// Appends the body of the note `from` to the note `into` (into its tab
    /// when open, as one undo step), points links at `from` to `into`, and
    /// moves `from` to Recently deleted with a notice that brings it back.
    void merge_into(std::filesystem::path const& from, std::filesystem::path const& into, double now);
    /// Moves the active note's selections into a new note beside it, named
    /// from their first line, leaving a link to it in their place.
    void extract_to_note(double now);
    /// Copies the note to a free "{name} copy" note beside it and opens it.
    void duplicate(std::filesystem::path const& path, double now);

    // --- Pickers (app/pickers.cpp).

    /// Opens the palette as a picker over `choices`, replacing an open
    /// palette; the pick comes back with `kind`.
    void open_picker(std::string kind, std::string title, std::string placeholder, wendle_ui::icons::Icon icon,
        std::vector<wendle_ui::palette::Choice> choices);
    using MovePicker = wendle_app::app::MovePicker;
    using MergePicker = wendle_app::app::MergePicker;
    /// Offers the folders at least one of the items may move into.
    void open_move_picker(std::vector<std::filesystem::path> items, double now);
    /// Offers the vault's other notes to merge the shown note into.
    void open_merge_picker(double now);
    /// Offers the attachments nothing uses, to open one.
    void show_unused(std::vector<std::filesystem::path> files);
    /// Carries out a pick of the kinds "move", "merge", "unused", "deleted",
    /// "deleted-forget" and "favourite"; false for any other kind. A move or
    /// merge pick takes its picker's list whatever the key.
    bool destination_picked(std::string_view kind, std::string_view key, double now);
    std::optional<MovePicker> const& move_picker() const { return m_pickers.move; }
    std::optional<MergePicker> const& merge_picker() const { return m_pickers.merge; }
    /// Flashes `text`, telling the trace as "toast {text}".
    void tell(std::string text, double now);

    // --- Remote vault servers (app/servers.cpp).

    /// Opens the "Connect to a server" dialog at its first step.
    void connect();
    /// Acts on the connect dialog's answer code.
    void connect_answer(int answer);
    /// Applies the result of the server request in flight, when it came.
    void take_remote();
    /// The open notes of a synced vault edited live with the others who have
    /// them open; once a frame.
    void live_notes();
    /// Follows the synced vault's state: its notices, the changes it took
    /// in, being signed out or losing the vault, and read-only access.
    void follow_remote_vault(gui::Context& ctx);
    /// Applies one request's result to the connect dialog.
    void finish_remote(remote::Done done);
    using ServerJob = std::function<remote::Done(wendle_remote::client::Client&)>;
    /// Runs `job` with the client of `address` on a worker; its result is
    /// the one the dialog waits for.
    void ask_server(std::string const& address, ServerJob job);
    /// The keychain of server sign-ins: a preview's own, else the system's.
    std::shared_ptr<remote::Keychain> server_keychain();
    /// Keeps the listed vault as a record file and switches to it.
    void open_server_vault(std::string const& server, wendle_remote::proto::VaultInfo const& vault);
    /// Signs out of the open remote vault's server.
    void sign_out_remote();
    remote::Remotes& remotes() { return m_remotes; }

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
    void set_preview(bool preview) { m_harness.preview = preview; }
    /// Where temporary files go in place of the system's temporary folder.
    void set_temp_dir(std::optional<std::filesystem::path> dir) { m_stand_ins.temp_dir = std::move(dir); }
    /// Release notes in place of the built-in ones.
    void set_release_notes(std::optional<std::string> notes) { m_stand_ins.release_notes = std::move(notes); }
    /// Opens addresses in place of the system; true when it could.
    void set_url_opener(std::function<bool(std::string const&)> open) { m_stand_ins.open_url = std::move(open); }
    void set_saver(std::function<std::vector<std::string>()> saver) { m_stand_ins.saver = std::move(saver); }
    wendle_core::search::Corpus const& corpus() const { return m_search.corpus; }
    std::vector<PluginZone>& plugin_zones() { return m_plugins.zones; }

    using Areas = wendle_app::app::Areas;
    /// The window's areas for a content rectangle.
    static Areas areas(gui::Rect const& content, float sidebar_width, std::optional<float> panel_width, bool any_tab);
    using Placed = wendle_app::app::Placed;
    std::vector<Placed> const& placed() const { return m_frame.placed; }
    /// Carries out one request of a strip that showed the tabs `ids`.
    void strip_action(groups::GroupId group, wendle_ui::tabs::Action const& action, std::span<std::uint64_t const> ids);
    /// Splits `group` at `side` with the tab, or says why it can't.
    void split_at(groups::GroupId group, groups::Side side, std::uint64_t tab);
    Areas const& frame_areas() const { return m_frame.areas; }

    // --- Keys, commands and the chrome around the editors (app/commands.cpp,
    // app/titlebar.cpp, app/statusbar.cpp).

    /// A frame's keys before the toolkit sees them: told to the plugins
    /// that listen, then the application shortcuts and Ctrl+digit taken out
    /// for the frame to run.
    void keys_in(gui::Context& ctx, std::vector<gui::input::Event>& events);
    void take_shortcuts(std::vector<gui::input::Event>& events);
    /// Runs a command by id: the application's own, an editor command for
    /// the note in front, or a toast saying why not. True when it ran.
    bool run_id(gui::Context& ctx, std::string_view id, double now);
    /// Carries out what a click on the bar of `group` asked for, on that group's note.
    void tool_clicked(gui::Context& ctx, std::uint64_t group, std::string_view id);
    /// Runs one of the application's own commands.
    void run_command(gui::Context& ctx, wendle_ui::keymap::Command command, double now);
    /// Runs a command as if chosen in the palette: it becomes recent.
    void run_palette_command(gui::Context& ctx, std::string_view id, double now);
    void notice_act(gui::Context& ctx, wendle_ui::notices::Act const& act, double now);
    /// Shows the side panel, or hides it when it is the one shown.
    void toggle_panel(std::string_view id);
    /// Opens a fresh palette over `query`, replacing an open one.
    void open_palette(std::string query);
    /// The title bar's secondary menu of a pinned panel.
    std::vector<MenuEntry> panel_menu(std::string_view id) const;
    void chrome_action(menu_action::Chrome const& picked);
    /// Carries out one of the title bar's requests.
    void title_click(wendle_ui::titlebar::Action const& click);
    /// The status bar's facts of the tab in front; none for neither a note nor a board.
    wendle_ui::statusbar::TabInfo const* status_facts();
    keys::Focus key_focus(gui::Context& ctx) const;
    Chrome const& chrome() const { return m_chrome; }
    wendle_ui::titlebar::Bar const& title_bar() const { return m_title_bar; }
    Chrome& chrome_mut() { return m_chrome; }

    // --- The side panel and its built-in bodies (app/side_panel.cpp,
    // app/links.cpp, app/outline.cpp).

    /// The panel menu's text beside each registered panel, in order.
    std::vector<std::optional<std::string>> show_panel_menu() const;
    /// The links panel of the note tab at `index` over `rect`.
    void links_panel(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect, double now);
    /// The names the note at `path` is looked for under, longest first.
    std::vector<std::string> names_of(std::filesystem::path const& path) const;
    /// The outline panel of the note tab at `index` over `rect`.
    void outline_panel(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect);
    /// Puts the caret on the heading a link's "#" part names in the note tab
    /// at `index`, or says there is none.
    void go_to_heading(std::size_t index, std::string_view name, double now);
    /// Carries out one answer of the links panel shown for `shown`.
    void links_answer(wendle_ui::links_panel::Action const& answer, std::filesystem::path const& shown, double now);
    LastRead const& last_read() const { return m_last_read; }

    // --- Templates (app/templates.cpp) and the property the application
    // sets in notes (app/properties.cpp).

    /// Starts filling the template at `path` into `target`, its dates on
    /// `date` (none: today); it finishes once its questions are answered and
    /// its clipboard and plugin calls are in, or four seconds from `now`.
    void run_template(std::filesystem::path const& path, TemplateTarget target,
        std::optional<wendle_core::daily::Date> date, double now);
    /// Fills and puts in place every run that is ready; once a frame.
    void finish_templates(double now);
    /// A plugin's answer to a template call; one that no run awaits from
    /// that plugin is dropped.
    void template_value(std::string_view plugin, std::uint64_t call, std::optional<std::string> text);
    /// The questions of run `run` were answered (none: cancelled, and the
    /// run goes).
    void fill_answered(std::uint64_t run, std::optional<std::vector<std::string>> answers);
    /// Makes "Untitled" from the template in `folder`, else in the folder
    /// its "template-for:" names, else beside the active note.
    void new_from_template(std::filesystem::path const& path, std::optional<std::filesystem::path> folder);
    /// The first template that starts new notes in `folder`; none at the top.
    std::optional<std::filesystem::path> folder_template(std::filesystem::path const& folder) const;
    /// Offers the templates in a picker of kind `id`.
    void open_template_picker(std::string id, std::string title);
    /// Offers the folders the template may start new notes in.
    void open_template_for_picker(std::filesystem::path const& path);
    /// What the template pickers' picks do: "template-insert",
    /// "template-new" and "template-for".
    void template_picked(std::string_view kind, std::string_view value);
    /// Gives the template to the folder (vault-relative), taking it from any
    /// other template first; none takes its folder away.
    void set_template_for(std::filesystem::path const& path, std::optional<std::string> const& folder);
    /// Sets or removes the note's "template-for" property: in its tab when
    /// open, else in the file, the index and search. The failure's text.
    std::optional<std::string> set_note_property(
        std::filesystem::path const& path, std::optional<wendle_core::markdown::properties::Value> const& value);
    Templates const& template_runs() const { return m_templates; }
    Templates& template_runs_mut() { return m_templates; }

    // --- Vault-wide tag rename and find-and-replace (app/rewrite.cpp).

    /// Opens the dialog that renames the tag (no "#") in every note.
    void ask_rename_tag(std::string_view tag);
    /// Opens the dialog that replaces a text or pattern in every note.
    void ask_replace_in_notes();
    /// Draws the open rewrite's dialog and acts on its answer.
    void show_rewrite(gui::Context& ctx, double now);
    /// The notes that may hold `find`, with their current texts, by path:
    /// the corpus's (every note's for a pattern) and the open tabs'.
    std::vector<std::pair<std::filesystem::path, std::string>> replace_candidates(
        std::string_view find, bool pattern) const;
    /// Brings the rewrite's preview and problem up to date with its inputs;
    /// true when it was computed anew.
    bool preview_rewrite(Rewrite& rewrite);
    /// The line under the dialog's fields for the rewrite as last previewed.
    std::string rewrite_summary(Rewrite const& rewrite) const;

    // --- The properties and history panels (app/properties.cpp, app/history.cpp).

    using Fills = std::vector<std::pair<std::string, wendle_core::markdown::properties::Value>>;
    /// The values of the properties whose type fills at `moment` (1 when a
    /// note is made, 2 when it is saved), written in the `timestamp_format`
    /// setting; `text` is the note's text (empty for a note being made).
    /// The user's specs come first, then the plugins', a name declared in
    /// both visited twice.
    Fills fills(int moment, std::string_view text) const;
    /// The names of the properties the application fills by itself, left out
    /// when versions are compared.
    std::vector<std::string> auto_keys() const;
    /// The properties panel of the note tab at `tab_index` over `rect`.
    void properties_panel(gui::ui::Ui& ui, std::size_t tab_index, gui::Rect const& rect, double now);
    /// Carries out the inspector's answers for the note tab at `tab_index`.
    void properties_answer(std::size_t tab_index, std::vector<wendle_ui::inspector::Action> actions, double now);
    /// A removal notice's "Put it back".
    void put_property_back(std::uint64_t removal, double now);
    using RemovedProperty = wendle_app::app::RemovedProperty;
    std::vector<RemovedProperty> const& removed_properties() const { return m_property_panel.removed; }
    wendle_ui::inspector::Inspector& inspector() { return m_property_panel.inspector; }

    /// Takes the note's history model out of the cache, confirmed, rebuilt
    /// or made; none without a vault or for a path outside it. `look` says
    /// where a kept local model past its second is confirmed.
    std::optional<HistoryModel> take_history(std::filesystem::path const& path, double now, Look look = Look::Here);
    /// The note's current text without the lines of `keys`, with its key kept
    /// in the model.
    std::shared_ptr<std::string const> current_text(
        HistoryModel& model, std::filesystem::path const& path, std::span<std::string const> keys);
    /// Keeps the model for the next frame.
    void put_history(std::filesystem::path const& path, HistoryModel model);
    /// The history panel of the note tab at `tab_index` over `area`.
    void history_panel(gui::ui::Ui& ui, std::size_t tab_index, gui::Rect const& area, double now);
    std::size_t history_models() const { return m_history_models.size(); }
    /// Forgets every kept model, as a fresh window would have none; for benchmarks.
    void drop_history_models() { m_history_models.clear(); }

private:
    // The frame's attachment step, by parts (app/attachments.cpp).
    friend struct AttachStep;
    // The built-in commands' handlers, by area (app/commands_*.cpp).
    friend struct commands::AppCommands;
    friend struct commands::NoteCommands;
    friend struct commands::LayoutCommands;
    friend struct commands::EditingCommands;

    void trace(std::string_view what) const;
    /// Says "notice {title}: {text}" to the trace and posts the notice.
    void post_notice(wendle_ui::notices::Kind kind, std::string title, std::string text);
    /// Posts a notice shown for five seconds whose button puts the entries back.
    void post_undo(std::string text, std::string label, std::vector<std::string> ids);
    /// Stores the favourites in the vault's store and builds the section again.
    void store_favourites();
    void draw(gui::Context& ctx);

    // The frame's forty steps, in order (app/frame.cpp); those of later work
    // do nothing yet.
    void step(int number);
    void window_glue(gui::Context& ctx);
    void held_input(gui::Context& ctx);
    void later_launches(gui::Context& ctx);
    void files_asked(gui::Context& ctx);
    void developer_upkeep();
    void screen_reader(gui::Context& ctx);
    void spelling_upkeep(gui::Context& ctx);
    void sounds_upkeep(gui::Context& ctx);
    /// The sound record, made on the first need.
    wendle_app::sound::Sounds& sounds(gui::Context& ctx);
    /// An audio strip's request from the editor of tab `id`.
    void media_asked(gui::Context& ctx, std::uint64_t id, wendle_editor::EditorOutput const& out);
    void updates_upkeep();
    void permissions_changed();
    void pump_scripts(gui::Context& ctx);
    /// Colours the code blocks plugin views want from the highlighter.
    void serve_views();
    void worker_results(gui::Context& ctx);
    /// Hands the plugin requests past their deadline to the built-in fetch
    /// and takes the answers in.
    void take_titles(gui::Context& ctx);
    /// Starts the built-in fetch of the request's page.
    void fetch_page_title(TitleAsk ask);
    void math_upkeep();
    void poll_caches();
    void settings_keys(gui::Context& ctx);
    void hear_keys(gui::Context& ctx);
    void shortcuts(gui::Context& ctx);
    void attachments(gui::Context& ctx);
    void close_request(gui::Context& ctx);
    void keep_on_screen(gui::Context& ctx);
    void track_place(gui::Context& ctx);
    void focus_changes(gui::Context& ctx);
    void watch_the_folder();
    void keep_look_current(gui::Context& ctx);
    void backdrop(gui::Context& ctx);
    // The backdrop's parts (app/backdrop.cpp) and the looks' (app/looks.cpp).
    void keep_translucency(gui::Context& ctx);
    void paint_backdrop(gui::Context& ctx, gui::Painter& painter, gui::Rect const& area);
    void paint_page(gui::Painter& painter, gui::Rect const& area, float opacity);
    bool see_through_window() const;
    std::string const& wanted_theme(gui::Context const& ctx) const;
    bool save_theme(gui::Context& ctx, std::string const& name);
    void open_folder(std::filesystem::path const& folder);
    /// The typesetter draws with these fonts from now on.
    void use_fonts(wendle_ui::fonts::TextFonts const& fonts);
    /// The icon chooser answered (none: cancelled).
    void icon_picked(gui::Context& ctx, std::optional<std::filesystem::path> const& picked);
    void show_titlebar(gui::ui::Ui& ui);
    void show_sidebar(gui::ui::Ui& ui);
    void show_tab_strips(gui::ui::Ui& ui);
    void show_tools(gui::ui::Ui& ui);
    void show_editors(gui::ui::Ui& ui);
    void show_side_panel(gui::ui::Ui& ui);
    void show_notices_body(gui::ui::Ui& ui, gui::Rect const& body);
    /// Draws the shown panel's body below its header for the note in front.
    void show_panel_body(gui::ui::Ui& ui, gui::Rect const& body, std::string const& id,
        std::shared_ptr<wendle_ui::side_panel::Panel> const& panel);
    /// The built-in side panels get the bodies that draw them (app/side_panel.cpp).
    void give_panel_bodies();
    friend struct PanelBodies;
    friend struct FileKinds;
    void show_panel_picker(gui::Context& ctx);
    std::vector<wendle_ui::links_panel::Backlink> backlinks_of(std::filesystem::path const& path) const;
    std::vector<wendle_ui::links_panel::Backlink> unlinked_of(
        std::filesystem::path const& path, std::vector<std::string> const& names) const;
    std::vector<wendle_ui::links_panel::Outgoing> outgoing_of(
        std::filesystem::path const& path, std::string_view text) const;
    void link_mention(wendle_ui::links_panel::action::Link const& ask, std::filesystem::path const& shown, double now);
    /// Makes the start of `line` the only selection of the note tab at
    /// `index`, brought into view as a jump, and gives the editor the keys.
    void place_caret_on_line(std::size_t index, std::size_t line);
    void show_status(gui::ui::Ui& ui);
    void show_palette(gui::Context& ctx);
    void show_settings(gui::Context& ctx);
    void show_overlays(gui::Context& ctx);
    void show_history_compare(gui::Context& ctx);
    /// Puts the note's text back to `text`, a version kept at `time`: the
    /// text it has now is kept as a version first, and the change is one
    /// undo step. A closed note is opened.
    void restore_version(std::filesystem::path const& path, std::string const& text, std::uint64_t time, double now);
    void show_welcome(gui::Context& ctx);
    void show_new_vault(gui::Context& ctx);
    void show_board_export(gui::Context& ctx);
    /// The picture the lightbox shows, over the whole window; Escape or a
    /// click closes it.
    void show_lightbox(gui::Context& ctx);
    /// The chooser answered for the new vault.
    void vault_place_chosen(bool create, std::optional<std::filesystem::path> picked);
    /// Makes the new-vault dialog's vault at its place and closes the dialog.
    void create_vault();
    /// The chooser answered for a board export: writes the file.
    void export_chosen(std::optional<std::filesystem::path> picked);
    /// Builds the favourites' items again when a favourite folder opened or closed.
    void favourites_upkeep();
    /// Draws the pending dialog and acts on its answer.
    void show_pending(gui::Context& ctx);
    /// The plugin dialog or wizard at the front of the queue; once answered
    /// it leaves, and a script still running hears the answer.
    void show_plugin_dialog(gui::Context& ctx);
    /// Shows the working dialog and starts `work` on a worker, whose
    /// outcome `finish_opening` takes.
    void start_opening(std::filesystem::path const& path, std::function<Opening::second_type()> work);
    /// The same without the working dialog; false when no worker started.
    bool run_opening(std::filesystem::path const& path, std::function<Opening::second_type()> work);
    /// Posts a notice and gives its id (none without a notice centre).
    std::optional<std::uint64_t> post_notice_id(wendle_ui::notices::Kind kind, std::string title, std::string text);
    /// The notice centre's toasts, above the status bar (app/timings.cpp).
    void show_notices(gui::Context& ctx);
    /// The developer's card of frame timings in the top-right corner.
    void show_frame_timings(gui::Context& ctx);
    void show_tab_list(gui::Context& ctx);
    void hear_keys_in(gui::Context& ctx, std::vector<gui::input::Event>& events);
    void title_plugin_items();
    void notices_badge(std::optional<wendle_ui::statusbar::NoticeBadge>& badge);
    void save_settings();
    void autosave(gui::Context& ctx);
    /// Takes in a note tab's new edit count: colour, title, the index's
    /// front matter and tags, and whether to announce the change.
    void note_edited(Tab& tab, std::vector<std::filesystem::path>& announce);
    /// Saves a board or drawing tab, telling a failure; the failure text
    /// when it can't be.
    std::optional<std::string> save_board(std::size_t index, double now);
    std::optional<std::string> save_drawing(std::size_t index, double now);
    /// The same without telling.
    std::optional<std::string> write_board(std::size_t index);
    std::optional<std::string> write_drawing(std::size_t index);
    /// Before `path` is written over: when another program changed it since
    /// `stamp`, its text is copied to a free name beside it, and told.
    void keep_outside_change(std::filesystem::path const& path, std::optional<wendle_fs::atomic::Stamp> const& stamp);
    // The steps of saving a note tab (app/saving.cpp).
    /// Writes the properties that fill on save into the note's front matter
    /// as one undo step; nothing for an unclosed block.
    /// True when it changed the document. `text` is the file's bytes.
    bool fill_on_save(Tab& tab, std::string const& text);
    /// Queues the note's kept undo steps behind other writes; `text` is the
    /// document's text they belong to, without the file's byte-order mark.
    void keep_undo(wendle_fs::VPath const& inside, std::shared_ptr<std::string const> text,
        wendle_core::document::Document const& doc);
    /// When another program wrote the file since the tab last did, keeps
    /// that text (as a version, else in a file beside the note) before it is
    /// written over; the notice telling so.
    std::optional<std::string> keep_outside_text(Tab const& tab, std::string_view text,
        wendle_core::history::History const* history, std::string const& relative);
    /// Puts the saved text into the index and search; true when the note's
    /// front-matter title changed.
    bool index_saved(
        std::filesystem::path const& path, std::string_view text, std::optional<std::vector<std::string>> tags);
    /// Names a new note's file after its first heading.
    void rename_after_heading(
        std::size_t index, std::string_view text, bool now, wendle_core::history::History const* history);
    void end_frame(gui::Context& ctx);
    /// Fills a finished run into its target.
    void fill_template(TemplateRun run);
    /// A template's questions left unanswered for another question: its run
    /// goes, as a cancel would take it, rather than wait for ever.
    void drop_unanswered_fill();
    /// The first frame's end: what waited for a drawn window, and how the
    /// start went; `ms` is the frame's time.
    void first_frame(gui::Context& ctx, double ms);
    /// Confirms that an update started well.
    void started_well();
    LanguageList& languages() { return m_languages ? *m_languages : spelling_languages(); }
    /// The picks of each picker kind; the look pickers' go to `choose_look`.
    void picked(gui::Context& ctx, std::string const& kind, std::string const& value);
    void preview_look(gui::Context& ctx, std::string const& kind, std::string const& value);
    /// Puts back the look previews replaced once the palette closed or
    /// lost its picker.
    void restore_look(gui::Context& ctx);
    /// The settings screen's context.
    wendle_ui::settings_page::SettingsEnv settings_env(gui::Context& ctx);
    /// The settings pages of the plugins that have settings, in their order.
    std::vector<std::unique_ptr<wendle_ui::settings_page::Page>> plugin_settings_pages();

    /// Writes a copy's bytes where the user picked; what fails is told.
    void write_copy(std::filesystem::path const& to, std::string const& bytes);
    /// Asks where `bytes` go, offering `name`; once written the notice says `told`.
    void save_as(std::string title, std::string name, std::string bytes, std::string told);
    /// A note inside the vault folder was made active: it goes to the front
    /// of the recent files and the folders above it open in the sidebar.
    void remember_shown(std::filesystem::path const& path);
    /// Lays the groups into the middle area.
    void group_layout();
    /// Draws the note tab at `index` in `rect` and carries out what it reports.
    void show_editor(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect);
    /// Draws the board tab at `index` in `rect` (app/board_tab.cpp); `focused`
    /// when its group is the focused one.
    void show_board(gui::ui::Ui& ui, std::size_t index, gui::Rect const& rect, bool focused);
    /// A tray button of `zone` ("tray" on boards, "drawing-tray" on
    /// drawings) pressed on the board or drawing at `board`: its plugin
    /// hears of it, or the button's menu opens at `at`.
    void tray_pressed(std::filesystem::path const& board, std::vector<std::string> const& selected,
        wendle_editor::board::TrayClick const& click, std::optional<gui::Pos2> at, std::string_view zone = "tray");
    /// Adds `text` as a line at the end of the note, open or not.
    void append_line(std::filesystem::path const& note, std::string_view text);
    /// Opens what a board card points at; tells when it is gone.
    void open_from_board(wendle_editor::board::BoardOpen const& target);
    /// What a script's board change did: the id of what it added, or the failure.
    using BoardOutcome = tl::expected<std::optional<std::string>, std::string>;
    /// Runs `change` on the board at `path` as `change_board` says; `create`
    /// starts a board that can't be read from nothing.
    wendle_script::Answer board_changed(std::filesystem::path const& path, bool create,
        std::function<BoardOutcome(wendle_core::board::Board&)> const& change);
    /// Appends the entries plugins registered for `zone`, each carrying `value`.
    void add_plugin_entries(std::vector<MenuEntry>& entries, std::string const& zone, std::string const& value);
    /// Takes finished background writes of notes in.
    void take_writes();
    /// Reads the board's file again as one undo step; false when it didn't
    /// read, didn't parse or holds the board already.
    bool read_board(BoardTab& tab);
    /// The saved form of an open tab, or none when it isn't kept.
    std::optional<wendle_ui::config::SavedTab> saved_tab(std::uint64_t id) const;
    /// Whether the plugin that opens this kind of file opens it read-only.
    bool read_only_opener(std::filesystem::path const& path) const;
    using Mapping = std::function<std::optional<std::filesystem::path>(std::filesystem::path const&)>;
    /// Rewrites links that named a moved path: open notes through their
    /// editors, the others on storage.
    Retargeted retarget_links(std::filesystem::path const& from, std::filesystem::path const& to, Mapping const& map);
    /// File cards pointing into a move: open boards changed as one undo
    /// step, closed ones rewritten only when a card moved.
    void retarget_boards(Mapping const& map);
    /// The settings that name folders or templates follow a move; true when
    /// one changed.
    bool settings_follow_all(Mapping const& map);
    /// Opens a saved file tab again; the id of the tab showing it.
    std::optional<std::uint64_t> restored_file(std::filesystem::path const& path);
    /// A destination folder in messages: "the top of the vault" or its
    /// shown name in quotes.
    std::string folder_label(std::filesystem::path const& folder) const;
    /// Opens a board or drawing tab, or brings its tab forward.
    void open_canvas(std::filesystem::path const& path, bool board);
    /// The shortcut bound to a command as the menus show it; empty when unbound.
    std::string shortcut_of(wendle_ui::keymap::Command command) const;
    std::size_t group_count() const { return m_tabs.groups.list().size(); }

    // The parts of `show_rewrite` (app/rewrite.cpp).
    RewriteNote rewrite_preview(std::filesystem::path const& path, std::string_view text,
        std::vector<wendle_core::vault::Edit> const& edits) const;
    void rename_tag(Rewrite const& rewrite, std::string const& name, double now);
    void replace_in_notes(Rewrite const& rewrite, double now);
    /// Changes each note by its edits: open ones through their editors,
    /// closed ones on storage after keeping a version; (changed, failed).
    std::pair<std::size_t, std::size_t> rewrite_notes(std::vector<std::filesystem::path> const& paths,
        std::function<std::vector<wendle_core::vault::Edit>(std::string_view)> const& edits_of);

    void section_item(
        wendle_ui::sections::Open const& target, std::string const& section, std::string const& item, double now);
    void section_drop(wendle_ui::sidebar::action::ItemDropped const& drop);
    // Seams for operations other work brings (app/actions.cpp).
    void run_command_id(std::string_view id, double now);
    void ask_trash(std::vector<std::filesystem::path> const& paths);
    void ask_delete_now(std::vector<std::filesystem::path> const& paths);
    // What commands choose and toggle (app/commands.cpp).
    /// Closes the palette when its query starts with `prefix` (none: a note
    /// search), else opens it afresh over `query`.
    void toggle_palette(std::string_view prefix, std::string query);
    /// The sidebar's focused entry when it exists (and, with `tree_keys`,
    /// the tree has the keyboard), else the shown note.
    std::optional<std::filesystem::path> chosen_entry(gui::Context& ctx, bool tree_keys) const;
    /// What focus mode hid, to put back when it ends.
    struct FocusMemory {
        bool sidebar = true;
        std::optional<std::string> panel;
    };
    std::optional<FocusMemory> m_focus_memory;

    // The steps of following a link (app/follow.cpp).
    /// Web and mail addresses open at once; another scheme asks first.
    void follow_address(std::string const& text);
    /// A link that resolved to `file`: by the file's kind.
    void follow_to_file(std::filesystem::path const& file, std::string_view link,
        std::optional<std::string> const& heading, double now);
    /// A link to nothing: a note, board or drawing made at the vault's top
    /// under the cleaned target; a missing picture or other media is told.
    void make_missing(std::string_view target, double now);
    /// The waypoint list of the folder holding `note`.
    std::string waypoint_body(std::filesystem::path const& note) const;
    /// Writes `text` as a new file at `path` and opens it; flashes
    /// "{failure}: {why}" and gives false when it can't.
    bool make_empty(std::filesystem::path const& path, std::string_view text, std::string_view failure);
    void trace_step(int number, std::string_view what) const;
    // Shutdown's plugin stages (app/plugins.cpp).
    void tell_plugins_unloading();
    void stop_plugins();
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
    std::vector<std::filesystem::path> m_files_to_open;
    std::optional<wendle_shared::channel::Receiver<instance::Launched>> m_launched;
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
    /// The bytes `save_a_copy` read, until the picker answers.
    std::optional<std::string> m_copy_bytes;
    /// What the notice says once they are written; empty: "Copy saved".
    std::string m_copy_told;
    std::shared_ptr<Running> m_running = std::make_shared<Running>();

    void open_remote(std::filesystem::path const& path);
    void open_encrypted(std::filesystem::path const& path);
    uint64_t unix_now() const;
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
    std::optional<wendle_ui::config::WindowPlace> m_window_place;

    // The window's upkeep and looks (app/upkeep.cpp, app/backdrop.cpp,
    // app/looks.cpp).
    Theming m_theming;
    WindowLooks m_window_looks;
    /// The session file as start-up found it, while its older tabs wait to
    /// come over into the vault.
    std::optional<wendle_ui::config::Session> m_older_session;

    // The pickers' lists that position keys point into.
    PickerLists m_pickers;

    // The settings screen and spelling.
    SettingsScreen m_settings_screen;
    std::shared_ptr<wendle_editor::spelling::Speller> m_speller;
    /// The `spell_language` the speller was made for.
    std::optional<std::string> m_speller_language;
    SpellerMaker m_make_speller;
    LanguageList* m_languages = nullptr;

    // What plays: script sounds and the media player of audio embeds.
    std::unique_ptr<wendle_app::sound::Sounds> m_sounds;
    std::unique_ptr<wendle_app::sound::player::Player> m_player;
};

} // namespace wendle_app::app
