// Running commands by id, from the keys, the palette, the status bar and the
// notices; the keys heard by plugins and the shortcuts taken before any
// widget sees them; the palette over the window.

#include <chrono>

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/groups/strip.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/widgets/field.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_ui::keymap::Command;
using wendle_ui::keymap::Scope;

namespace {

    std::optional<std::string_view> panel_of(Command command)
    {
        switch (command) {
        case Command::ToggleProperties:
            return "properties";
        case Command::ToggleLinks:
            return "links";
        case Command::ToggleOutline:
            return "outline";
        case Command::ToggleHistory:
            return "history";
        case Command::ToggleNotices:
            return "notices";
        default:
            return std::nullopt;
        }
    }

} // namespace

void WendleApp::take_shortcuts(std::vector<gui::input::Event>& events)
{
    keys::Taken taken = keys::take(m_settings.keymap, m_registries.commands, events);
    // A frame the toolkit runs without drawing keeps what an earlier one took.
    m_chrome.taken.ids.insert(
        m_chrome.taken.ids.end(), std::make_move_iterator(taken.ids.begin()), std::make_move_iterator(taken.ids.end()));
    if (taken.tab)
        m_chrome.taken.tab = taken.tab;
}

void WendleApp::keys_in(gui::Context& ctx, std::vector<gui::input::Event>& events)
{
    hear_keys_in(ctx, events);
    take_shortcuts(events);
}

void WendleApp::hear_keys(gui::Context& ctx)
{
    for (gui::input::Event const& event : ctx.input().events()) {
        auto const* button = std::get_if<gui::input::PointerButtonEvent>(&event);
        if (button && button->pressed) {
            m_chrome.last_press_pass = ctx.cumulative_pass_nr();
            break;
        }
    }
}

void WendleApp::hear_keys_in(gui::Context& ctx, std::vector<gui::input::Event>& events)
{
    if (m_modals.settings || !m_modals.plugin_dialogs.empty() || m_modals.pending || m_modals.new_vault)
        return;
    // Keys typed into a secret's field, this frame or the last, are nobody's business.
    if (wendle_ui::widgets::secret_typed(ctx))
        return;
    if (!m_chrome.listens || (!m_chrome.listens("key.down") && !m_chrome.listens("key.up")))
        return;
    if (!m_chrome.publish_key)
        return;
    auto const [source, take] = keys::key_source(key_focus(ctx));
    // Told before the shortcuts are taken: plugins hear those keys too.
    for (keys::Heard const& heard : keys::heard(events, source, take))
        m_chrome.publish_key(heard);
    if (take)
        keys::drop_taken(events);
}

keys::Focus WendleApp::key_focus(gui::Context& ctx) const
{
    keys::Focus focus;
    focus.palette_open = m_modals.palette;
    groups::Group const& group = m_tabs.groups.focused();
    if (group.active) {
        if (auto at = m_tabs.note_index(*group.active)) {
            Tab const& tab = m_tabs.notes[*at];
            focus.editor = tab.editor && tab.editor->focused;
        } else if (auto board = std::ranges::find(m_tabs.boards, *group.active, &BoardTab::id);
                   board != m_tabs.boards.end() && board->view) {
            focus.board = gui::has_focus(ctx, board->view->id());
        }
    }
    // A drawing keeps the keys in whichever group shows it.
    focus.drawing = std::ranges::any_of(
        m_tabs.drawings, [&](DrawingTab const& d) { return d.view && gui::has_focus(ctx, d.view->id()); });
    focus.sidebar_tree = gui::has_focus(ctx, wendle_ui::sidebar::keys_id());
    focus.last_press_pass = m_chrome.last_press_pass;
    focus.any = gui::focused_id(ctx).has_value();
    return focus;
}

void WendleApp::shortcuts(gui::Context& ctx)
{
    if (ctx.current_pass_index() != 0)
        return;
    keys::Taken taken = std::exchange(m_chrome.taken, {});
    // Their presses are gone from the input all the same: nothing a dialog
    // holds back runs once it closes.
    if (m_modals.pending || m_modals.welcome_tour || m_modals.lightbox || !m_modals.plugin_dialogs.empty()
        || m_modals.rewrite)
        return;
    for (std::string const& id : taken.ids)
        (void)run_id(ctx, id, m_now);
    if (!taken.tab)
        return;
    groups::strip::shown(
        m_tabs.groups.focused(), [&](std::uint64_t id) { return m_tabs.holds(id); }, m_strip_ids);
    if (std::optional<std::uint64_t> const tab = keys::tab_at(m_strip_ids, *taken.tab))
        activate_id(*tab);
}

bool WendleApp::run_id(gui::Context& ctx, std::string_view id, double now)
{
    if (id == "dev.frame-timings") {
        toggle_frame_timings();
        return true;
    }
    if (std::optional<Command> const command = wendle_ui::keymap::from_id(id)) {
        run_command(ctx, *command, now);
        return true;
    }
    wendle_ui::commands::CommandSpec const* spec = m_registries.commands.get(id);
    if (!spec) {
        flash(fmt::format("Unknown command “{}”", id), now);
        return false;
    }
    trace("command.ran " + std::string(id));
    publish("command.ran");
    if (spec->owner)
        trace("plugin command " + std::string(id));
    flash(fmt::format("\"{}\" can't be run here yet", spec->title), now);
    return false;
}

namespace {

    constexpr std::string_view OPEN_A_NOTE = "Open a note first";
    constexpr std::string_view OPEN_A_BOARD = "Open a board first";
    constexpr std::string_view ONE_FILE
        = "This vault keeps its notes inside one file, so they have no path of their own";

    bool same_path(fs::path const& a, fs::path const& b)
    {
        return wendle_core::vault::PathEqual {}(a, b);
    }

    /// Below `folder`, part by part, and not the folder itself.
    bool inside(fs::path const& path, fs::path const& folder)
    {
        return !same_path(path, folder) && wendle_core::vault::starts_with(path, folder);
    }

} // namespace

void WendleApp::toggle_palette(std::string_view prefix, std::string query)
{
    bool const open = m_modals.palette && m_chrome.palette;
    bool const ours = open
        && (prefix.empty() ? !m_chrome.palette->query.starts_with(">") && !m_chrome.palette->query.starts_with("/")
                           : m_chrome.palette->query.starts_with(prefix));
    if (ours) {
        m_modals.palette = false;
        m_chrome.palette.reset();
        m_typing.focus_editor = true;
        return;
    }
    open_palette(std::move(query));
}

std::optional<fs::path> WendleApp::chosen_entry(gui::Context& ctx, bool tree_keys) const
{
    bool const tree_focused = gui::has_focus(ctx, wendle_ui::sidebar::keys_id());
    if (m_sidebar.focused && (!tree_keys || tree_focused) && taken_in_vault(*m_sidebar.focused))
        return *m_sidebar.focused;
    return shown_path();
}

bool WendleApp::shown_to_read(fs::path const& path) const
{
    return std::ranges::any_of(
        m_tabs.notes, [&](Tab const& tab) { return tab.read_only && same_path(tab.path, path); });
}

void WendleApp::run_command(gui::Context& ctx, Command command, double now)
{
    trace("command.ran " + std::string(wendle_ui::keymap::id(command)));
    publish("command.ran");
    if (std::optional<std::string_view> const panel = panel_of(command)) {
        toggle_panel(*panel);
        return;
    }
    if (wendle_ui::keymap::scope(command) == Scope::Editor && command != Command::InsertImage) {
        // Only a note's editor takes them; elsewhere they do nothing, quietly.
        Tab const* tab = front_tab();
        if (tab && tab->editor && shown_file() && same_path(*shown_file(), tab->path))
            menu_action(ctx, menu_action::Editor { editor_action::Command { command } }, now);
        return;
    }
    groups::Group& group = m_tabs.groups.focused();
    Tab const* active = front_tab();
    auto needs_note = [&]() -> Tab const* {
        if (!active)
            flash(std::string(OPEN_A_NOTE), now);
        return active;
    };
    auto board_tab = [&]() -> BoardTab* {
        if (!group.active)
            return nullptr;
        auto at = std::ranges::find(m_tabs.boards, *group.active, &BoardTab::id);
        return at == m_tabs.boards.end() ? nullptr : &*at;
    };
    auto later = [&] { trace("command not carried out yet " + std::string(wendle_ui::keymap::id(command))); };
    switch (command) {
    case Command::QuickOpen:
        if (m_modals.palette && m_chrome.palette && m_chrome.palette->query.starts_with(">"))
            open_palette("");
        else
            toggle_palette("", "");
        return;
    case Command::CommandPalette:
        toggle_palette(">", "> ");
        return;
    case Command::SearchNotes:
        toggle_palette("/", "/ ");
        return;
    case Command::Settings:
        if (m_modals.settings) {
            m_modals.settings = false;
            m_typing.focus_editor = true;
        } else {
            open_settings();
            if (!m_modals.settings)
                m_typing.focus_editor = true;
        }
        return;
    case Command::ShowCrashReports:
        show_crash_reports(now);
        return;
    case Command::WelcomeTour:
        open_welcome(now);
        return;
    case Command::ReleaseNotes:
        show_release_notes(now);
        return;
    case Command::OpenFolder:
        change_vault();
        return;
    case Command::OpenVault:
        open_encrypted_vault();
        return;
    case Command::NewVault:
        new_vault();
        return;
    case Command::ConnectServer:
        connect();
        return;
    case Command::SignOutServer:
        sign_out_remote();
        return;
    case Command::NewFolder:
        if (m_vault_path)
            new_folder(*m_vault_path);
        return;
    case Command::ToggleHidden:
        toggle_hidden(now);
        return;
    case Command::ReloadVault:
        rescan_from(std::nullopt, std::nullopt);
        flash("Reloaded the vault", now);
        return;
    case Command::NewNote:
        new_note(std::nullopt, now);
        return;
    case Command::InsertWaypoint:
        insert_waypoint();
        return;
    case Command::OpenToday:
        open_daily(today());
        return;
    case Command::PrevDaily:
    case Command::NextDaily:
        step_daily(command == Command::PrevDaily);
        return;
    case Command::OpenThisWeek:
    case Command::OpenThisMonth:
        open_period(command == Command::OpenThisWeek);
        return;
    case Command::Save:
        (void)save_all(now);
        return;
    case Command::RenameNote: {
        std::optional<fs::path> path = chosen_entry(ctx, false);
        if (!path)
            return;
        if (shown_to_read(*path)) {
            flash("This is only to read", now);
            return;
        }
        if (m_fs && wendle_core::vault::is_note(*path) && path->has_parent_path()) {
            std::optional<fs::path> const note = wendle_core::vault::folder_note_in(*m_fs, path->parent_path());
            if (note && same_path(*note, *path))
                path = path->parent_path();
        }
        sidebar_action(wendle_ui::sidebar::action::StartRename { *path });
        return;
    }
    case Command::MoveNote: {
        std::optional<fs::path> const path = shown_path();
        if (!path) {
            flash(std::string(OPEN_A_NOTE), now);
            return;
        }
        if (!kept_to_read(*path, now))
            open_move_picker({ *path }, now);
        return;
    }
    case Command::ExtractToNote:
        extract_to_note(now);
        return;
    case Command::MergeInto:
        open_merge_picker(now);
        return;
    case Command::RecentlyDeleted:
    case Command::ForgetDeleted:
        open_recently_deleted(command == Command::ForgetDeleted, now);
        return;
    case Command::EmptyDeleted: {
        std::vector<std::string> ids;
        if (m_fs && m_vault_path) {
            for (wendle_core::trash::Deleted const& entry : wendle_core::trash::list(*m_fs))
                ids.push_back(entry.name);
        }
        if (ids.empty())
            flash("Nothing's been deleted lately", now);
        else
            set_pending(pending::Forget { std::move(ids) });
        return;
    }
    case Command::OpenFavourite:
        open_favourites_picker(now);
        return;
    case Command::CopyPath:
    case Command::RevealNote:
        if (Tab const* tab = needs_note()) {
            if (!on_disk(tab->path))
                flash(std::string(ONE_FILE), now);
            else if (command == Command::CopyPath)
                ctx.copy_text(tab->path.string());
            else
                reveal(tab->path);
        }
        return;
    case Command::CopyMarkdown:
        if (Tab const* tab = needs_note())
            menu_action(ctx, menu_action::CopyMarkdown { tab->id, false }, now);
        return;
    case Command::DuplicateNote:
        if (Tab const* tab = needs_note())
            duplicate(fs::path(tab->path), now);
        return;
    case Command::CopyPlainMarkdown:
        if (Tab const* tab = needs_note())
            menu_action(ctx, menu_action::CopyMarkdown { tab->id, true }, now);
        return;
    case Command::ExportPage:
    case Command::ExportMarkdown:
    case Command::PrintNote:
        if (Tab const* tab = needs_note()) {
            using What = menu_action::Page::What;
            What const what = command == Command::ExportPage ? What::ExportPage
                : command == Command::ExportMarkdown         ? What::ExportMarkdown
                                                             : What::Print;
            menu_action(ctx, menu_action::Page { what, tab->path }, now);
        }
        return;
    case Command::LinkTitles: {
        Tab const* tab = needs_note();
        if (!tab || !tab->editor)
            return;
        std::vector<std::pair<std::size_t, std::string>> found;
        std::size_t const lines = tab->editor->document.text().len_lines();
        for (std::size_t line = 0; line < lines; ++line) {
            for (auto& url : tab->editor->bare_urls_on(line))
                found.push_back(std::move(url));
        }
        if (found.empty()) {
            flash("There are no bare web addresses in this note", now);
            return;
        }
        flash(found.size() == 1 ? std::string("Asking its page for its title…")
                                : fmt::format("Asking {} pages for their titles…", found.size()),
            now);
        std::uint64_t const id = tab->id;
        found.resize(std::min<std::size_t>(found.size(), 50));
        for (auto& [position, address] : found)
            fetch_title(id, position, std::move(address), true);
        return;
    }
    case Command::RandomNote: {
        std::optional<fs::path> const current = active ? std::optional(active->path) : std::nullopt;
        std::vector<fs::path> candidates;
        for (wendle_core::vault::Node const* node : wendle_core::vault::notes(m_vault.tree)) {
            if (!current || !same_path(node->path, *current))
                candidates.push_back(node->path);
        }
        if (candidates.empty()) {
            flash("No other notes to open", now);
            return;
        }
        auto const since = std::chrono::system_clock::now().time_since_epoch();
        auto const nanos = since.count() < 0
            ? 0
            : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1'000'000'000;
        open_looking(candidates[static_cast<std::size_t>(nanos) % candidates.size()]);
        return;
    }
    case Command::ShowInSidebar:
        if (Tab const* tab = needs_note()) {
            m_sidebar.show_path(tab->path, m_vault_path);
            save_session();
        }
        return;
    case Command::Favourite:
        if (Tab const* tab = needs_note()) {
            fs::path const path = tab->path;
            bool const add = !m_vault_path || !m_vault.favourites.contains(*m_vault_path, path);
            if (set_favourite(path, add))
                flash(add ? fmt::format("“{}” is in your favourites", shown_name(path))
                          : fmt::format("“{}” is out of your favourites", shown_name(path)),
                    now);
        }
        return;
    case Command::TrashNote: {
        std::optional<fs::path> const path = chosen_entry(ctx, true);
        if (!path)
            return;
        if (shown_to_read(*path)) {
            flash("This is only to read", now);
            return;
        }
        ask_trash({ *path });
        return;
    }
    case Command::DeleteForever: {
        std::vector<fs::path> paths;
        if (gui::has_focus(ctx, wendle_ui::sidebar::keys_id()) && !m_sidebar.picked.empty()) {
            for (fs::path const& one : m_sidebar.picked) {
                bool const below
                    = std::ranges::any_of(m_sidebar.picked, [&](fs::path const& other) { return inside(one, other); });
                if (!below)
                    paths.push_back(one);
            }
        } else if (std::optional<fs::path> const path = chosen_entry(ctx, true)) {
            paths.push_back(*path);
        }
        std::erase_if(paths, [&](fs::path const& path) {
            if (!shown_to_read(path))
                return false;
            flash("This is only to read", now);
            return true;
        });
        if (!paths.empty())
            ask_delete_now(paths);
        return;
    }
    case Command::InsertTemplate:
        if (!active)
            flash("Open a note to put a template in", now);
        else if (active->read_only)
            flash("This is only to read", now);
        else
            open_template_picker("template-insert", "Insert template");
        return;
    case Command::NewFromTemplate:
        m_templates.next_folder.reset();
        open_template_picker("template-new", "New note from template");
        return;
    case Command::NextTab:
    case Command::PrevTab: {
        groups::strip::shown(
            group, [&](std::uint64_t tab) { return m_tabs.holds(tab); }, m_strip_ids);
        if (m_strip_ids.empty())
            return;
        auto at = group.active ? std::ranges::find(m_strip_ids, *group.active) : m_strip_ids.end();
        std::size_t const count = m_strip_ids.size();
        std::size_t const from = at == m_strip_ids.end() ? 0 : static_cast<std::size_t>(at - m_strip_ids.begin());
        std::size_t const to = command == Command::NextTab ? (from + 1) % count : (from + count - 1) % count;
        activate_id(m_strip_ids[to]);
        return;
    }
    case Command::CloseTab:
        if (group.active)
            close_id(*group.active, now);
        return;
    case Command::CloseOtherTabs:
        if (Tab const* tab = needs_note())
            menu_action(ctx, menu_action::CloseOthers { tab->id }, now);
        return;
    case Command::CloseAllTabs:
        for (std::size_t index = m_tabs.notes.size(); index-- > 0;) {
            if (index < m_tabs.notes.size())
                close(index, now);
        }
        return;
    case Command::ReopenClosedTab:
        while (!m_tabs.closed.empty()) {
            fs::path const path = std::move(m_tabs.closed.back());
            m_tabs.closed.pop_back();
            bool const there = m_fs && m_vault_path && wendle_core::vault::starts_with(path, *m_vault_path)
                ? wendle_core::vault::is_file_at(*m_fs, path)
                : fs::is_regular_file(path);
            if (there) {
                open_looking(path);
                return;
            }
        }
        flash("No closed tabs to reopen", now);
        return;
    case Command::SplitRight:
    case Command::SplitDown:
        if (group.active)
            split_at(
                group.id, command == Command::SplitRight ? groups::Side::Right : groups::Side::Below, *group.active);
        else
            flash("A split needs a note on each side: open another one first", now);
        return;
    case Command::CloseSplit:
        merge_groups();
        return;
    case Command::ToggleSidebar:
        m_sidebar.shown = !m_sidebar.shown;
        save_session();
        return;
    case Command::TogglePreview:
        m_settings.live_preview = !m_settings.live_preview;
        save_settings();
        flash(m_settings.live_preview ? "Live preview" : "Source mode", now);
        return;
    case Command::ToggleQuiet:
        if (m_notices) {
            m_notices->set_quiet(!m_notices->quiet());
            m_settings.quiet_notices = m_notices->quiet();
        } else {
            m_settings.quiet_notices = !m_settings.quiet_notices;
        }
        save_settings();
        return;
    case Command::ToggleFrontMatter:
        m_settings.show_front_matter = !m_settings.show_front_matter;
        save_settings();
        return;
    case Command::FocusMode:
        if (!m_focus_memory) {
            m_focus_memory = FocusMemory { m_sidebar.shown, std::exchange(m_shown_panel, std::nullopt) };
            m_sidebar.shown = false;
        } else {
            m_sidebar.shown = m_focus_memory->sidebar;
            m_shown_panel = std::move(m_focus_memory->panel);
            m_focus_memory.reset();
        }
        return;
    case Command::ToggleDarkMode:
        toggle_dark_mode(ctx);
        return;
    case Command::PickTheme:
        open_theme_picker(ctx);
        return;
    case Command::PickIconPack:
        open_icon_picker();
        return;
    case Command::CheckForUpdates:
        check_for_updates(ctx);
        return;
    case Command::RestartToUpdate:
        restart_to_update(ctx, now);
        return;
    case Command::Fullscreen:
        ctx.send_viewport_cmd(gui::output::command::Fullscreen { !ctx.input().viewport.fullscreen.value_or(false) });
        return;
    case Command::ZoomIn:
        ctx.set_zoom_factor(ctx.zoom_factor() + 0.1f);
        return;
    case Command::ZoomOut:
        ctx.set_zoom_factor(std::max(0.2f, ctx.zoom_factor() - 0.1f));
        return;
    case Command::ZoomReset:
        ctx.set_zoom_factor(1.0f);
        return;
    case Command::BoardSelectTool:
    case Command::BoardHandTool:
    case Command::BoardTextTool:
    case Command::BoardGroupTool:
    case Command::BoardArrowTool: {
        BoardTab* board = board_tab();
        if (!board || !board->view) {
            flash(std::string(OPEN_A_BOARD), now);
            return;
        }
        board->view->set_tool(
            static_cast<std::uint8_t>(static_cast<int>(command) - static_cast<int>(Command::BoardSelectTool)));
        board->view->focus(ctx);
        return;
    }
    case Command::BoardExport:
        if (BoardTab* board = board_tab())
            board_action(ctx, board->id, board_act::Export {}, now);
        else
            flash(std::string(OPEN_A_BOARD), now);
        return;
    case Command::ReplaceInNotes:
        ask_replace_in_notes();
        return;
    default:
        // The operations of these come with other work.
        later();
        return;
    }
}

void WendleApp::run_palette_command(gui::Context& ctx, std::string_view id, double now)
{
    // Copied first: the id may live in something the command replaces.
    std::string const kept(id);
    remember_command(m_chrome.recent_commands, kept);
    m_typing.focus_editor = true;
    (void)run_id(ctx, kept, now);
}

void WendleApp::notice_act(gui::Context& ctx, wendle_ui::notices::Act const& act, double now)
{
    namespace na = wendle_ui::notices::act;
    // What a notice offers to open is handed to this computer's app for its
    // kind, as its "Reveal" beside it hands it to the file manager.
    if (auto const* open = std::get_if<na::Open>(&act))
        sidebar_entry(ctx, menu_action::Item { menu_action::Item::Op::OpenOutside, open->path, {}, {} }, now);
    else if (auto const* shown = std::get_if<na::Reveal>(&act))
        reveal(shown->path);
    else if (auto const* run = std::get_if<na::Run>(&act))
        run_palette_command(ctx, run->command, now);
    else if (auto const* local = std::get_if<na::Local>(&act))
        put_property_back(local->token, now);
    else if (auto const* back = std::get_if<na::Restore>(&act))
        restore_deleted(back->entries, now);
}

void WendleApp::toggle_panel(std::string_view id)
{
    if (m_shown_panel == id) {
        m_shown_panel.reset();
        m_typing.focus_editor = true;
    } else {
        m_shown_panel = std::string(id);
    }
}

void WendleApp::open_palette(std::string query)
{
    m_modals.palette = true;
    m_chrome.palette.emplace();
    m_chrome.palette->query = std::move(query);
}

// The palette itself is app/palette.cpp.

} // namespace wendle_app::app
