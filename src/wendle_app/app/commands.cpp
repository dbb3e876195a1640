// Running commands by id, from the keys, the palette, the status bar and the
// notices, the built-in ones through the command table (app/command_table.hpp);
// the keys heard by plugins and the shortcuts taken before any widget sees
// them; the palette over the window.

#include <fmt/format.h>

#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/actions_steps.hpp"
#include "wendle_app/app/command_table.hpp"
#include "wendle_app/app/commands_steps.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/groups/strip.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wendle_ui/widgets/field.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using wendle_ui::keymap::Command;

void CommandsSteps::take_shortcuts(WendleApp& app, std::vector<gui::input::Event>& events)
{
    keys::Taken taken = keys::take(app.m_settings.keymap, app.m_registries.commands, events);
    // A frame the toolkit runs without drawing keeps what an earlier one took.
    app.m_chrome.taken.ids.insert(app.m_chrome.taken.ids.end(), std::make_move_iterator(taken.ids.begin()),
        std::make_move_iterator(taken.ids.end()));
    if (taken.tab)
        app.m_chrome.taken.tab = taken.tab;
}

void CommandsSteps::keys_in(WendleApp& app, gui::Context& ctx, std::vector<gui::input::Event>& events)
{
    CommandsSteps::hear_keys_in(app, ctx, events);
    CommandsSteps::take_shortcuts(app, events);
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

void CommandsSteps::hear_keys_in(WendleApp& app, gui::Context& ctx, std::vector<gui::input::Event>& events)
{
    if (app.m_modals.settings || !app.m_modals.plugin_dialogs.empty() || app.m_modals.pending || app.m_modals.new_vault)
        return;
    // Keys typed into a secret's field, this frame or the last, are nobody's business.
    if (wendle_ui::widgets::secret_typed(ctx))
        return;
    auto const listens = [&app](std::string_view name) {
        return app.m_chrome.listens ? app.m_chrome.listens(name) : PluginsSteps::plugins_hear(app, name);
    };
    // A plugin that took the keys without listening to them still has
    // them kept from the note.
    bool const heard = listens("key.down") || listens("key.up");
    if (!heard && !app.m_plugins.key_taker)
        return;
    auto const [source, take] = keys::key_source(CommandsSteps::key_focus(app, ctx));
    // Told before the shortcuts are taken: plugins hear those keys too.
    if (heard) {
        for (keys::Heard const& key : keys::heard(events, source, take)) {
            if (app.m_chrome.publish_key)
                app.m_chrome.publish_key(key);
            else if (key.pressed)
                app.publish(wendle_plugin::events::KeyDown { key.which, key.source, key.repeat });
            else
                app.publish(wendle_plugin::events::KeyUp { key.which, key.source });
        }
    }
    if (take)
        keys::drop_taken(events);
}

keys::Focus CommandsSteps::key_focus(WendleApp const& app, gui::Context& ctx)
{
    keys::Focus focus;
    focus.palette_open = app.m_modals.palette;
    groups::Group const& group = app.m_tabs.groups.focused();
    if (group.active) {
        if (auto at = app.m_tabs.note_index(*group.active)) {
            Tab const& tab = app.m_tabs.notes[*at];
            focus.editor = tab.editor && tab.editor->focused;
        } else if (auto board = std::ranges::find(app.m_tabs.boards, *group.active, &BoardTab::id);
                   board != app.m_tabs.boards.end() && board->view) {
            focus.board = gui::has_focus(ctx, board->view->id());
        }
    }
    // A drawing keeps the keys in whichever group shows it.
    focus.drawing = std::ranges::any_of(
        app.m_tabs.drawings, [&](DrawingTab const& d) { return d.view && d.view->has_focus(ctx); });
    focus.sidebar_tree = gui::has_focus(ctx, wendle_ui::sidebar::keys_id());
    std::optional<std::string> const& taker = app.m_plugins.key_taker;
    focus.taker_running = taker && app.m_plugins.scripts->running.contains(*taker);
    focus.last_press_pass = app.m_chrome.last_press_pass;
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
    if (m_modals.pending || m_modals.welcome_tour || m_modals.lightbox || m_modals.rewrite)
        return;
    // A plugin's dialogs hold back every shortcut but Settings and the
    // palette, so no plugin can keep the user from its switch.
    if (!m_modals.plugin_dialogs.empty()) {
        for (std::string const& id : taken.ids) {
            if (id == "settings" || id == "quick_open" || id == "command_palette")
                (void)run_id(ctx, id, m_now);
        }
        return;
    }
    for (std::string const& id : taken.ids)
        (void)run_id(ctx, id, m_now);
    if (!taken.tab)
        return;
    groups::strip::shown(
        m_tabs.groups.focused(), [&](std::uint64_t id) { return m_tabs.holds(id); }, m_frame.strip_ids);
    if (std::optional<std::uint64_t> const tab = keys::tab_at(m_frame.strip_ids, *taken.tab))
        activate_id(*tab);
}

/// Runs a command by id, first match wins: the application's own, a kind
/// of view to open, a side panel to show or hide, a new board or drawing,
/// the frame timings (developer mode), a registered command (a snippet for
/// the note in front, or its plugin's script), else a toast saying it is
/// unknown. True when something ran.
bool WendleApp::run_id(gui::Context& ctx, std::string_view id, double now)
{
    // What it can't do is said under its name (`cant`); a command that runs
    // another keeps its own.
    struct Running {
        std::optional<std::string>& running;
        bool outer = false;
        Running(std::optional<std::string>& slot, std::string_view name)
            : running(slot)
            , outer(!slot && !name.empty())
        {
            if (outer)
                running = std::string(name);
        }
        ~Running()
        {
            if (outer)
                running.reset();
        }
        Running(Running const&) = delete;
        Running& operator=(Running const&) = delete;
    };
    std::optional<Command> const command = wendle_ui::keymap::from_id(id);
    wendle_ui::commands::CommandSpec const* named = command ? nullptr : m_registries.commands.get(id);
    Running const running(m_chrome.running,
        command     ? std::string_view(wendle_ui::keymap::label(*command))
            : named ? std::string_view(named->title)
                    : std::string_view());
    if (command) {
        // It says `command.ran` itself, whoever runs it.
        run_command(ctx, *command, now);
        return true;
    }
    // Copied first: the id may live in something the command replaces.
    std::string const kept(id);
    trace("command.ran " + kept);
    publish(wendle_plugin::events::CommandRan { kept });
    constexpr std::string_view VIEW = "view.open.";
    constexpr std::string_view PANEL = "panel.toggle.";
    std::string_view const asked = kept;
    if (asked.size() > VIEW.size() && asked.starts_with(VIEW)) {
        open_view(asked.substr(VIEW.size()));
        return true;
    }
    if (asked.size() > PANEL.size() && asked.starts_with(PANEL)) {
        toggle_panel(asked.substr(PANEL.size()));
        return true;
    }
    if (asked == "drawing.new") {
        new_drawing();
        return true;
    }
    if (asked == "board.new") {
        new_board();
        return true;
    }
    if (asked == "dev.frame-timings" && m_harness.developer) {
        toggle_frame_timings();
        return true;
    }
    wendle_ui::commands::CommandSpec const* spec = m_registries.commands.get(asked);
    if (!spec) {
        flash(fmt::format("Unknown command “{}”", kept), now);
        return false;
    }
    if (spec->snippet) {
        Tab* tab = front_tab_mut();
        if (!tab || !tab->editor) {
            cant("Open a note first", now);
            return false;
        }
        m_typing.focus_editor = true;
        tab->editor->queue(wendle_editor::action::Snippet { *spec->snippet, spec->block });
        return true;
    }
    if (!spec->owner)
        return false;
    // A stopped owner's command does nothing: its script isn't there to hear.
    auto const script = m_plugins.scripts->running.find(*spec->owner);
    if (script == m_plugins.scripts->running.end())
        return false;
    // The script named it without "plugin." and its own id.
    std::string const own = fmt::format("plugin.{}.", *spec->owner);
    m_plugins.asked_by_user(*spec->owner);
    script->second.command(asked.starts_with(own) ? asked.substr(own.size()) : asked);
    return true;
}

namespace {

    using wendle_core::vault::same_path;

} // namespace

void CommandsSteps::toggle_palette(WendleApp& app, std::string_view prefix, std::string query)
{
    bool const open = app.m_modals.palette && app.m_chrome.palette;
    bool const ours = open
        && (prefix.empty()
                ? !app.m_chrome.palette->query.starts_with(">") && !app.m_chrome.palette->query.starts_with("/")
                : app.m_chrome.palette->query.starts_with(prefix));
    if (ours) {
        app.m_modals.palette = false;
        app.m_chrome.palette.reset();
        app.m_typing.focus_editor = true;
        return;
    }
    app.open_palette(std::move(query));
}

std::optional<fs::path> CommandsSteps::chosen_entry(WendleApp const& app, gui::Context& ctx, bool tree_keys)
{
    bool const tree_focused = gui::has_focus(ctx, wendle_ui::sidebar::keys_id());
    if (app.m_sidebar.focused && (!tree_keys || tree_focused) && app.taken_in_vault(*app.m_sidebar.focused))
        return *app.m_sidebar.focused;
    return app.shown_path();
}

/// Runs one of the application's own commands.
void WendleApp::run_command(gui::Context& ctx, Command command, double now)
{
    trace("command.ran " + std::string(wendle_ui::keymap::id(command)));
    publish(wendle_plugin::events::CommandRan { std::string(wendle_ui::keymap::id(command)) });
    if (commands::Handler const run = commands::handler(command))
        run(*this, ctx, command, now);
    else
        flash(fmt::format("“{}” isn't available yet", wendle_ui::keymap::label(command)), now);
}

/// Runs a command as if chosen in the palette: it becomes recent.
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
        ActionsSteps::sidebar_entry(
            *this, ctx, menu_action::Item { menu_action::Item::Op::OpenOutside, open->path, {}, {} }, now);
    else if (auto const* shown = std::get_if<na::Reveal>(&act))
        reveal(shown->path);
    else if (auto const* run = std::get_if<na::Run>(&act))
        run_palette_command(ctx, run->command, now);
    else if (auto const* local = std::get_if<na::Local>(&act))
        put_property_back(local->token, now);
    else if (auto const* back = std::get_if<na::Restore>(&act))
        restore_deleted(back->entries, now);
    else if (auto const* page = std::get_if<na::Page>(&act))
        open_page(page->page);
}

/// Shows the side panel, or hides it when it is the one shown.
void WendleApp::toggle_panel(std::string_view id)
{
    if (m_shown_panel == id) {
        m_shown_panel.reset();
        m_typing.focus_editor = true;
    } else {
        m_shown_panel = std::string(id);
    }
}

/// Opens a fresh palette over `query`, replacing an open one.
void WendleApp::open_palette(std::string query)
{
    m_modals.palette = true;
    m_chrome.palette.emplace();
    m_chrome.palette->query = std::move(query);
}

// The palette itself is app/palette.cpp.

} // namespace wendle_app::app
