// The commands on the window's layout: tabs and splits, the sidebar and the
// side panels, notices, focus mode, full screen, zoom and the looks.

#include "wendle_app/app.hpp"
#include "wendle_app/app/command_table.hpp"
#include "wendle_app/app/looks_steps.hpp"
#include "wendle_app/app/tabs_steps.hpp"
#include "wendle_app/groups/strip.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_ui/notices.hpp"

namespace wendle_app::app::commands {

namespace fs = std::filesystem;
using wendle_ui::keymap::Command;

// Runs the commands that change what the window shows, as static functions that share one
// signature so that one table type can hold them. layout_rows ties commands to functions, and a
// function with several rows reads the Command it is given to pick the direction, side or panel.
// They keep no state of their own: they work on WendleApp's tabs, sidebar, settings and focus
// memory, or on the gui context for zoom and full screen. Where a tab or a split is needed and
// missing, app.cant says so and nothing changes. The sidebar toggle ends with save_session, the
// settings toggles with save_settings.
struct LayoutCommands {
    static std::size_t open_tabs(WendleApp const& app)
    {
        // Counts all four kinds of tab over the whole window, not just the focused group, so a
        // split with one tab on each side counts as 2.
        return app.m_tabs.notes.size() + app.m_tabs.boards.size() + app.m_tabs.drawings.size()
            + app.m_tabs.views.size();
    }

    static void cycle_tab(WendleApp& app, gui::Context&, Command command, double now)
    {
        groups::Group& group = app.m_tabs.groups.focused();
        std::vector<std::uint64_t>& ids = app.m_frame.strip_ids;
        // The test handed over tells strip::shown which ids still have a tab, so that one left
        // behind in the group isn't stepped to.
        groups::strip::shown(
            group, [&](std::uint64_t tab) { return app.m_tabs.holds(tab); }, ids);
        if (ids.size() < 2) {
            app.cant(ids.empty() ? "No tab is open" : "Only one tab is open", now);
            return;
        }
        // No active tab, or one missing from the strip, counts as place 0: next then goes to the
        // second tab and previous to the last.
        auto at = group.active ? std::ranges::find(ids, *group.active) : ids.end();
        std::size_t const count = ids.size();
        std::size_t const from = at == ids.end() ? 0 : static_cast<std::size_t>(at - ids.begin());
        // Both directions wrap round. With 3 tabs, next from place 2 gives (2 + 1) % 3 = 0, and
        // previous from 0 gives (0 + 3 - 1) % 3 = 2. Adding count before taking 1 away keeps the
        // unsigned number from passing below zero.
        std::size_t const to = command == Command::NextTab ? (from + 1) % count : (from + count - 1) % count;
        app.activate_id(ids[to]);
    }

    static void close_tab(WendleApp& app, gui::Context&, Command, double now)
    {
        groups::Group const& group = app.m_tabs.groups.focused();
        if (group.active)
            app.close_id(*group.active, now);
        else
            app.cant("No tab is open", now);
    }

    static void close_others(WendleApp& app, gui::Context& ctx, Command, double now)
    {
        Tab const* tab = app.front_tab();
        // The tab is tested before the count, so with nothing open the user is told to open a note
        // and not that no other tab is open.
        if (!tab)
            app.cant("Open a note first", now);
        else if (open_tabs(app) < 2)
            app.cant("No other tab is open", now);
        else
            app.menu_action(ctx, menu_action::CloseOthers { tab->id }, now);
    }

    static void close_all(WendleApp& app, gui::Context&, Command, double now)
    {
        if (open_tabs(app) == 0) {
            app.cant("No tab is open", now);
            return;
        }
        // Counts down so that closing one note leaves the places of those still to come unchanged.
        // The size is read again at each step in case a close shortens the list by more than one.
        // The index falls either way, so a note that stays open can't hold up the loop.
        for (std::size_t index = app.m_tabs.notes.size(); index-- > 0;) {
            if (index < app.m_tabs.notes.size())
                app.close(index, now);
        }
        // Boards, drawings and views are tabs too.
        std::vector<std::uint64_t> others;
        // The ids are gathered first, since close_id may take entries out of the very lists being
        // walked.
        for (BoardTab const& board : app.m_tabs.boards)
            others.push_back(board.id);
        for (DrawingTab const& drawing : app.m_tabs.drawings)
            others.push_back(drawing.id);
        for (ViewTab const& view : app.m_tabs.views)
            others.push_back(view.id);
        for (std::uint64_t const id : others)
            app.close_id(id, now);
    }

    static void reopen_closed(WendleApp& app, gui::Context&, Command, double now)
    {
        std::vector<fs::path>& closed = app.m_tabs.closed;
        // Works from the back of the list, and a path whose file is gone is dropped for good on
        // the way. With a, b and c in the list and c deleted since, c is thrown away, b opens and
        // a stays for the next call.
        while (!closed.empty()) {
            fs::path const path = std::move(closed.back());
            closed.pop_back();
            // A path in the vault is looked up through the vault's file system, which needn't keep
            // its notes as separate files on disk; any other path is looked up on the disk itself.
            bool const there = app.m_fs && app.m_vault_path && wendle_core::vault::starts_with(path, *app.m_vault_path)
                ? wendle_core::vault::is_file_at(*app.m_fs, path)
                : fs::is_regular_file(path);
            if (there) {
                app.open_looking(path);
                return;
            }
        }
        app.cant("No closed tabs to reopen", now);
    }

    static void split(WendleApp& app, gui::Context&, Command command, double now)
    {
        groups::Group const& group = app.m_tabs.groups.focused();
        if (group.active)
            app.split_at(
                group.id, command == Command::SplitRight ? groups::Side::Right : groups::Side::Below, *group.active);
        else
            app.cant("A split needs a note on each side: open another one first", now);
    }

    static void close_split(WendleApp& app, gui::Context&, Command, double now)
    {
        if (app.m_tabs.groups.list().size() < 2) {
            app.cant("There's no split to close", now);
            return;
        }
        TabsSteps::merge_groups(app);
    }

    static void toggle_sidebar(WendleApp& app, gui::Context&, Command, double)
    {
        app.m_sidebar.shown = !app.m_sidebar.shown;
        app.save_session();
    }

    static void toggle_preview(WendleApp& app, gui::Context&, Command, double now)
    {
        app.m_settings.live_preview = !app.m_settings.live_preview;
        app.save_settings();
        app.flash(app.m_settings.live_preview ? "Live preview" : "Source mode", now);
    }

    static void toggle_panel(WendleApp& app, gui::Context&, Command command, double)
    {
        // ToggleNotices has no case of its own and reaches the default, so a new command sent here
        // without a case would toggle the notices panel.
        switch (command) {
        case Command::ToggleProperties:
            return app.toggle_panel("properties");
        case Command::ToggleLinks:
            return app.toggle_panel("links");
        case Command::ToggleOutline:
            return app.toggle_panel("outline");
        case Command::ToggleHistory:
            return app.toggle_panel("history");
        default:
            return app.toggle_panel("notices");
        }
    }

    static void toggle_quiet(WendleApp& app, gui::Context&, Command, double)
    {
        // While there is a notices object its own quiet flag leads and the setting is copied from
        // it, so the two agree afterwards even if they differed before. Without one the setting
        // alone is flipped.
        if (app.m_notices) {
            app.m_notices->set_quiet(!app.m_notices->quiet());
            app.m_settings.quiet_notices = app.m_notices->quiet();
        } else {
            app.m_settings.quiet_notices = !app.m_settings.quiet_notices;
        }
        app.save_settings();
    }

    static void toggle_front_matter(WendleApp& app, gui::Context&, Command, double)
    {
        app.m_settings.show_front_matter = !app.m_settings.show_front_matter;
        app.save_settings();
    }

    static void focus_mode(WendleApp& app, gui::Context&, Command, double)
    {
        // A filled m_focus_memory is itself the sign that focus mode is on. Entering copies the
        // sidebar's state before hiding it, and std::exchange takes the shown panel and empties it
        // in one step: with the sidebar and the links panel showing, both vanish, and both return
        // on the second call.
        if (!app.m_focus_memory) {
            app.m_focus_memory = FocusMemory { app.m_sidebar.shown, std::exchange(app.m_shown_panel, std::nullopt) };
            app.m_sidebar.shown = false;
        } else {
            // Overwrites whatever was shown or hidden during focus mode. The memory is emptied
            // last, once both values have been taken from it.
            app.m_sidebar.shown = app.m_focus_memory->sidebar;
            app.m_shown_panel = std::move(app.m_focus_memory->panel);
            app.m_focus_memory.reset();
        }
    }

    static void fullscreen(WendleApp&, gui::Context& ctx, Command, double)
    {
        // A viewport that hasn't reported its state counts as not full screen, so the command then
        // asks for full screen.
        ctx.send_viewport_cmd(gui::output::command::Fullscreen { !ctx.input().viewport.fullscreen.value_or(false) });
    }

    static void zoom(WendleApp& app, gui::Context& ctx, Command command, double now)
    {
        // A reset at any other zoom falls through to the last branch. Zooming out stops at 0.2:
        // from 0.25 the step would give 0.15, and 0.2 is set.
        if (command == Command::ZoomReset && ctx.zoom_factor() == 1.0f)
            app.cant("The zoom is 100% already", now);
        else if (command == Command::ZoomIn)
            ctx.set_zoom_factor(ctx.zoom_factor() + 0.1f);
        else if (command == Command::ZoomOut)
            ctx.set_zoom_factor(std::max(0.2f, ctx.zoom_factor() - 0.1f));
        else
            ctx.set_zoom_factor(1.0f);
    }

    static void pick_theme(WendleApp& app, gui::Context& ctx, Command, double)
    {
        LooksSteps::open_theme_picker(app, ctx);
    }

    static void pick_icons(WendleApp& app, gui::Context&, Command, double) { LooksSteps::open_icon_picker(app); }

    static void dark_mode(WendleApp& app, gui::Context& ctx, Command, double) { app.toggle_dark_mode(ctx); }
};

std::span<Row const> layout_rows()
{
    using L = LayoutCommands;
    // Static because the returned span points into this array and has to outlive the call.
    static constexpr Row ROWS[] = {
        { Command::NextTab, &L::cycle_tab },
        { Command::PrevTab, &L::cycle_tab },
        { Command::CloseTab, &L::close_tab },
        { Command::CloseOtherTabs, &L::close_others },
        { Command::CloseAllTabs, &L::close_all },
        { Command::ReopenClosedTab, &L::reopen_closed },
        { Command::SplitRight, &L::split },
        { Command::SplitDown, &L::split },
        { Command::CloseSplit, &L::close_split },
        { Command::ToggleSidebar, &L::toggle_sidebar },
        { Command::TogglePreview, &L::toggle_preview },
        { Command::ToggleProperties, &L::toggle_panel },
        { Command::ToggleLinks, &L::toggle_panel },
        { Command::ToggleOutline, &L::toggle_panel },
        { Command::ToggleHistory, &L::toggle_panel },
        { Command::ToggleNotices, &L::toggle_panel },
        { Command::ToggleQuiet, &L::toggle_quiet },
        { Command::ToggleFrontMatter, &L::toggle_front_matter },
        { Command::FocusMode, &L::focus_mode },
        { Command::Fullscreen, &L::fullscreen },
        { Command::ZoomIn, &L::zoom },
        { Command::ZoomOut, &L::zoom },
        { Command::ZoomReset, &L::zoom },
        { Command::PickTheme, &L::pick_theme },
        { Command::PickIconPack, &L::pick_icons },
        { Command::ToggleDarkMode, &L::dark_mode },
    };
    return ROWS;
}

} // namespace wendle_app::app::commands
