// The application's and the vault's commands: the palette's three forms,
// settings, updates, the tour and release notes, switching and making
// vaults, servers, folders and what was deleted lately.

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/command_table.hpp"
#include "wendle_app/app/commands_steps.hpp"
#include "wendle_app/vaults.hpp"
#include "wendle_core/trash.hpp"

namespace wendle_app::app::commands {

using wendle_ui::keymap::Command;

// Stateless handlers that turn commands into calls on WendleApp, which holds the state they read
// and change. app_rows pairs them with their Command values, the table in command_table.cpp is
// filled from those rows, and WendleApp::run_command calls the handler found there once it has
// traced and published the command. The palette's three forms share one open palette through
// CommandsSteps::toggle_palette, so each can close its own form or replace another.
struct AppCommands {
    // Closes the palette only when its query starts with neither ">" nor "/": "jour" closes it,
    // while "> set" or "/ jour" gives way to a fresh palette with an empty query.
    static void quick_open(WendleApp& app, gui::Context&, Command, double)
    {
        if (app.m_modals.palette && app.m_chrome.palette && app.m_chrome.palette->query.starts_with(">"))
            app.open_palette("");
        else
            CommandsSteps::toggle_palette(app, "", "");
    }

    // The bare ">" tells whether the open palette is already this form; "> " is the text a fresh
    // one starts with. So "> set" closes, and so does ">" with its space deleted, while "jour" is
    // replaced.
    static void command_palette(WendleApp& app, gui::Context&, Command, double)
    {
        CommandsSteps::toggle_palette(app, ">", "> ");
    }

    static void search_notes(WendleApp& app, gui::Context&, Command, double)
    {
        CommandsSteps::toggle_palette(app, "/", "/ ");
    }

    static void replace_in_notes(WendleApp& app, gui::Context&, Command, double) { app.ask_replace_in_notes(); }

    static void settings(WendleApp& app, gui::Context&, Command, double)
    {
        if (app.m_modals.settings) {
            app.m_modals.settings = false;
            app.m_typing.focus_editor = true;
        } else {
            app.open_settings();
            // The flag is read again because open_settings can return with it still down; the keys
            // then go back to the editor, as they do on closing.
            if (!app.m_modals.settings)
                app.m_typing.focus_editor = true;
        }
    }

    static void check_for_updates(WendleApp& app, gui::Context& ctx, Command, double) { app.check_for_updates(ctx); }

    static void restart_to_update(WendleApp& app, gui::Context& ctx, Command, double now)
    {
        app.restart_to_update(ctx, now);
    }

    static void crash_reports(WendleApp& app, gui::Context&, Command, double now) { app.show_crash_reports(now); }

    static void welcome(WendleApp& app, gui::Context&, Command, double now) { app.open_welcome(now); }

    static void release_notes(WendleApp& app, gui::Context&, Command, double now) { app.show_release_notes(now); }

    static void open_folder(WendleApp& app, gui::Context&, Command, double) { app.change_vault(); }

    static void open_vault(WendleApp& app, gui::Context&, Command, double) { app.open_encrypted_vault(); }

    static void new_vault(WendleApp& app, gui::Context&, Command, double) { app.new_vault(); }

    static void connect(WendleApp& app, gui::Context&, Command, double) { app.connect(); }

    static void sign_out(WendleApp& app, gui::Context&, Command, double now)
    {
        // The path is tested first since the second test dereferences it; no vault and a vault
        // that isn't a remote record get the same answer.
        if (!app.m_vault_path || !is_remote_record(*app.m_vault_path)) {
            app.cant("This vault isn't on a server", now);
            return;
        }
        app.sign_out_remote();
    }

    static void new_folder(WendleApp& app, gui::Context&, Command, double)
    {
        // The new folder is asked for at the vault's root, whatever the sidebar has focused; with
        // no vault the command does nothing.
        if (app.m_vault_path)
            app.new_folder(*app.m_vault_path);
    }

    static void toggle_hidden(WendleApp& app, gui::Context&, Command, double now) { app.toggle_hidden(now); }

    static void reload_vault(WendleApp& app, gui::Context&, Command, double now)
    {
        app.rescan_from(std::nullopt, std::nullopt);
        // Here cant carries a plain report rather than a refusal, shown under the running
        // command's name.
        app.cant("Reloaded the vault", now);
    }

    static void recently_deleted(WendleApp& app, gui::Context&, Command command, double now)
    {
        // One handler serves two rows: ForgetDeleted passes true, RecentlyDeleted false.
        app.open_recently_deleted(command == Command::ForgetDeleted, now);
    }

    static void unused_attachments(WendleApp& app, gui::Context&, Command, double) { app.find_unused_attachments(); }

    static void empty_deleted(WendleApp& app, gui::Context&, Command, double now)
    {
        // Nothing is forgotten here: the names listed now are handed to a pending question, so an
        // entry deleted afterwards isn't among them.
        std::vector<std::string> ids;
        if (app.m_fs && app.m_vault_path) {
            for (wendle_core::trash::Deleted const& entry : wendle_core::trash::list(*app.m_fs))
                ids.push_back(entry.name);
        }
        // No file system, no vault and an empty list all end here, so the question is never put
        // with nothing to forget.
        if (ids.empty())
            app.cant("Nothing's been deleted lately", now);
        else
            app.set_pending(pending::Forget { std::move(ids) });
    }
};

std::span<Row const> app_rows()
{
    using A = AppCommands;
    // Static, so the returned span stays valid. Row order doesn't matter, as the table stores each
    // handler at its command's number; a command left without a row keeps a null handler, and
    // run_command then says it isn't available yet.
    static constexpr Row ROWS[] = {
        { Command::QuickOpen, &A::quick_open },
        { Command::CommandPalette, &A::command_palette },
        { Command::SearchNotes, &A::search_notes },
        { Command::ReplaceInNotes, &A::replace_in_notes },
        { Command::Settings, &A::settings },
        { Command::CheckForUpdates, &A::check_for_updates },
        { Command::RestartToUpdate, &A::restart_to_update },
        { Command::ShowCrashReports, &A::crash_reports },
        { Command::WelcomeTour, &A::welcome },
        { Command::ReleaseNotes, &A::release_notes },
        { Command::OpenFolder, &A::open_folder },
        { Command::OpenVault, &A::open_vault },
        { Command::NewVault, &A::new_vault },
        { Command::ConnectServer, &A::connect },
        { Command::SignOutServer, &A::sign_out },
        { Command::NewFolder, &A::new_folder },
        { Command::ToggleHidden, &A::toggle_hidden },
        { Command::ReloadVault, &A::reload_vault },
        { Command::RecentlyDeleted, &A::recently_deleted },
        { Command::UnusedAttachments, &A::unused_attachments },
        { Command::ForgetDeleted, &A::recently_deleted },
        { Command::EmptyDeleted, &A::empty_deleted },
    };
    return ROWS;
}

} // namespace wendle_app::app::commands
