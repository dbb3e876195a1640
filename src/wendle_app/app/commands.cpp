// Running commands by id, from the keys, the palette, the status bar and the
// notices; the keys heard by plugins and the shortcuts taken before any
// widget sees them; the palette over the window.

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/groups/strip.hpp"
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
    if (m_modals.settings || m_modals.plugin_dialogs || m_modals.pending || m_modals.new_vault)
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
    if (m_modals.pending || m_modals.welcome || m_modals.lightbox || m_modals.plugin_dialogs || m_modals.rewrite)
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
    wendle_ui::commands::CommandSpec const* spec = m_registries.commands.get(id);
    if (!spec) {
        flash(fmt::format("There's no command \"{}\"", id), now);
        return false;
    }
    if (spec->scope == Scope::Editor) {
        Tab const* tab = front_tab();
        if (!tab || !tab->editor) {
            flash(fmt::format("\"{}\" works in a note: open one first", spec->title), now);
            return false;
        }
        if (std::optional<Command> const command = wendle_ui::keymap::from_id(id)) {
            menu_action(ctx, menu_action::Editor { editor_action::Command { *command } }, now);
            return true;
        }
        trace("editor command " + std::string(id));
        return true;
    }
    if (run_command(ctx, id, now))
        return true;
    if (spec->owner)
        trace("plugin command " + std::string(id));
    flash(fmt::format("\"{}\" can't be run here yet", spec->title), now);
    return false;
}

bool WendleApp::run_command(gui::Context& ctx, std::string_view id, double now)
{
    if (id == "dev.frame-timings") {
        toggle_frame_timings();
        return true;
    }
    if (id == "theme.toggle_mode") {
        toggle_dark_mode(ctx);
        return true;
    }
    std::optional<Command> const command = wendle_ui::keymap::from_id(id);
    if (!command)
        return false;
    if (std::optional<std::string_view> const panel = panel_of(*command)) {
        toggle_panel(*panel);
        return true;
    }
    groups::Group& group = m_tabs.groups.focused();
    switch (*command) {
    case Command::QuickOpen:
        open_palette("");
        return true;
    case Command::CommandPalette:
        open_palette(">");
        return true;
    case Command::NewNote:
        new_note(std::nullopt, now);
        return true;
    case Command::InsertTemplate:
        open_template_picker("template-insert", "Insert template");
        return true;
    case Command::NewFromTemplate:
        m_templates.next_folder.reset();
        open_template_picker("template-new", "New note from template");
        return true;
    case Command::ConnectServer:
        connect();
        return true;
    case Command::NewVault:
        new_vault();
        return true;
    case Command::SignOutServer:
        sign_out_remote();
        return true;
    case Command::Save:
        if (m_tabs.active)
            (void)save_tab(*m_tabs.active, true, now);
        return true;
    case Command::ToggleSidebar:
        m_sidebar.shown = !m_sidebar.shown;
        save_session();
        return true;
    case Command::CloseTab:
        if (group.active)
            close_id(*group.active, now);
        return true;
    case Command::NextTab:
    case Command::PrevTab: {
        groups::strip::shown(
            group, [&](std::uint64_t tab) { return m_tabs.holds(tab); }, m_strip_ids);
        if (m_strip_ids.empty())
            return true;
        auto at = group.active ? std::ranges::find(m_strip_ids, *group.active) : m_strip_ids.end();
        std::size_t const count = m_strip_ids.size();
        std::size_t const from = at == m_strip_ids.end() ? 0 : static_cast<std::size_t>(at - m_strip_ids.begin());
        std::size_t const to = *command == Command::NextTab ? (from + 1) % count : (from + count - 1) % count;
        activate_id(m_strip_ids[to]);
        return true;
    }
    case Command::SplitRight:
    case Command::SplitDown:
        if (group.active)
            split_at(
                group.id, *command == Command::SplitRight ? groups::Side::Right : groups::Side::Below, *group.active);
        else
            flash("A split needs a note on each side: open another one first", now);
        return true;
    case Command::TogglePreview:
        m_settings.live_preview = !m_settings.live_preview;
        return true;
    case Command::Settings:
        open_settings();
        return true;
    case Command::ReleaseNotes:
        show_release_notes(now);
        return true;
    case Command::ShowCrashReports:
        show_crash_reports(now);
        return true;
    default:
        return false;
    }
}

void WendleApp::run_palette_command(gui::Context& ctx, std::string_view id, double now)
{
    // Copied first: the id may live in something the command replaces.
    std::string const kept(id);
    (void)run_id(ctx, kept, now);
    remember_command(m_chrome.recent_commands, kept);
}

void WendleApp::notice_act(gui::Context& ctx, wendle_ui::notices::Act const& act, double now)
{
    namespace na = wendle_ui::notices::act;
    if (auto const* open = std::get_if<na::Open>(&act))
        open_file(open->path);
    else if (auto const* shown = std::get_if<na::Reveal>(&act))
        reveal(shown->path);
    else if (auto const* run = std::get_if<na::Run>(&act))
        run_palette_command(ctx, run->command, now);
    else if (auto const* local = std::get_if<na::Local>(&act))
        put_property_back(local->token, now);
    else
        trace("notice action not carried out yet");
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

void WendleApp::show_palette(gui::Context& ctx)
{
    if (!m_modals.palette) {
        m_chrome.palette.reset();
        return;
    }
    if (!m_chrome.palette)
        m_chrome.palette.emplace();
    wendle_ui::palette::Palette& palette = *m_chrome.palette;
    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    // The commands are listed only while the query asks for them.
    std::vector<wendle_ui::commands::PaletteCommand> commands;
    if (palette.query.starts_with(">")) {
        for (wendle_ui::commands::CommandSpec const& spec : m_registries.commands.specs()) {
            std::optional<wendle_ui::keymap::Shortcut> const keys
                = m_settings.keymap.get(m_registries.commands, spec.id);
            commands.push_back({ spec.id, spec.category, spec.title,
                keys ? std::optional(wendle_ui::keymap::display(*keys)) : std::nullopt });
        }
    }
    fs::path const* root = m_vault_path ? &*m_vault_path : nullptr;
    wendle_ui::palette::Sources const sources {
        .tree = m_vault.tree,
        .index = m_vault.index,
        .commands = commands,
        .recent_commands = m_chrome.recent_commands,
        .recent_files = m_tabs.recent,
        .corpus = m_search.corpus,
        .kit = kit,
        .root = root,
        .generation = m_vault.tree_generation,
        .reading = m_search.refreshing,
    };
    std::optional<wendle_ui::palette::Action> const action = wendle_ui::palette::show(ctx, palette, sources);
    if (!action)
        return;
    namespace pa = wendle_ui::palette::action;
    auto close = [&] {
        m_modals.palette = false;
        m_chrome.palette.reset();
        m_typing.focus_editor = true;
    };
    std::visit(
        [&](auto const& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, pa::Open>) {
                fs::path const path(a.path);
                close();
                open_looking(path, true);
            } else if constexpr (std::is_same_v<A, pa::OpenAt>) {
                fs::path const path(a.path);
                std::size_t const at = a.at;
                close();
                open_at(path, at);
            } else if constexpr (std::is_same_v<A, pa::Run>) {
                std::string const id = a.id;
                close();
                run_palette_command(ctx, id, m_now);
            } else if constexpr (std::is_same_v<A, pa::Close>) {
                close();
            } else {
                trace("palette action not carried out yet");
            }
        },
        *action);
}

} // namespace wendle_app::app
