// A plugin's dialogs, wizard, picker, clipboard and own file in wendle's
// real window, through the real start-up in a throwaway home holding the
// fixture plugin acme.tasks, approved for "ui", "commands", "notes.read",
// "files.pick" and "clipboard.write". Each is opened by one of the fixture
// script's commands, run from the palette with the keys a user types:
// - its pick puts up the in-window picker; Escape gives it nothing;
// - its plan opens in a tab of its own, "plan · Tasks";
// - a text it copies is read back from the X clipboard with xclip;
// - a confirmation with a danger button, a prompt, a dialog showing the
//   script's view, and a three-page wizard ("From Tasks, a plugin", page dots
//   with the "Space" hint while a page moves on by itself, a next held back
//   on a page that isn't ready);
// - its pick put up again, then the plugin switched off: the picker goes;
// - acme.nag, approved then, whose every dialog's answer opens the next:
//   Settings opens over its dialog with Ctrl+comma; the fourth in a row waits
//   behind wendle's question whether to stop it; let go on, its next dialog's
//   "Stop Nag" stops it and switches it off.
//   wendle_app_checks plugin_dialogs OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_{picker,own_file,confirm,prompt,view,wizard,held_back,
// picker_gone,over_dialog,chain_paused,chain_dialog,chain_stopped}.png to look
// at. Takes a display of its own (Xvfb). Exits 77 (a skip for
// CTest) without a display, xdotool or xclip, 1 when a check fails.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/menus.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/settings_actions_steps.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "window_checks.hpp"

namespace plugin_dialogs_checks {

using namespace wendle_check;
namespace fs = std::filesystem;
namespace from = wendle_script::from_script;

constexpr char const* DIALOGS_OWN_DISPLAY = "WENDLE_PLUGIN_DIALOGS_CHECK_OWN_DISPLAY";
constexpr char const* TASKS = "acme.tasks";

/// What `command` writes to its standard output.
std::string run_output(std::string const& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::size_t const got = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, got);
        (void)pclose(pipe);
    }
    return out;
}

enum class Stage {
    Opening,
    Choosing,
    Picker,
    PickerGone,
    OwnFile,
    Copied,
    Confirm,
    ConfirmGone,
    Prompt,
    PromptGone,
    View,
    ViewGone,
    Wizard,
    HeldBack,
    WizardGone,
    PickerAgain,
    PickerGoneWithIt,
    Nagging,
    OverDialog,
    Chained,
    LetGoOn,
    NagStopped,
    Done
};

constexpr char const* NAG = "acme.nag";
/// Each answer opens the same question again.
constexpr char const* NAG_SCRIPT = R"(use wendle::dialogs;

pub fn ready() {
    nag(true);
}

fn nag(yes) {
    dialogs::confirm(#{ title: "Are you sure?", message: "Really sure?", confirm: "Yes", cancel: "No" }, nag);
}
)";

class DialogsDriver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    void said(gui::Context& ctx, wendle_script::FromScript message)
    {
        wendle_app::app::script_asked(*m_app, ctx, TASKS, std::move(message));
    }
    std::size_t queued() const { return m_app->modals().plugin_dialogs.size(); }
    bool running(char const* plugin) { return m_app->plugins_mut().scripts->running.contains(plugin); }
    wendle_app::app::PluginDialog const* nag_front() const
    {
        auto const& queued = m_app->modals().plugin_dialogs;
        return queued.empty() || queued.front().plugin != NAG ? nullptr : &queued.front();
    }
    bool click(gui::Context& ctx, gui::Id id)
    {
        std::optional<gui::Rect> const rect = drawn_at(ctx, id);
        if (!rect)
            return false;
        m_hands.run({ focus(), at(rect->center()), "sleep 0.1", "click 1", "sleep 0.3" });
        return true;
    }
    wendle_app::app::PluginDialog const* front() const
    {
        auto const& queued = m_app->modals().plugin_dialogs;
        return queued.empty() || queued.front().plugin != TASKS ? nullptr : &queued.front();
    }
    wendle_app::app::PluginWizard const* wizard() const
    {
        wendle_app::app::PluginDialog const* dialog = front();
        return dialog && dialog->wizard ? &*dialog->wizard : nullptr;
    }
    bool has_view(std::string const& kind)
    {
        auto hub = m_app->plugins_mut().views->borrow();
        return hub->shown.contains(wendle_ui::plugin_view::ViewKey(TASKS, kind));
    }
    static bool logged(std::string const& message)
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == TASKS && entry.message == message;
        }) > 0;
    }

    /// How long a stage's state holds before its shot: focus rings and
    /// fades have come to rest by then.
    static constexpr double SETTLE = 0.6;

    wendle_app::app::Tab const* own_tab() const
    {
        for (wendle_app::app::Tab const& tab : m_app->tabs().notes)
            if (tab.owner == std::optional<std::string>(TASKS))
                return &tab;
        return nullptr;
    }

    /// Opens the palette and types the command's title; the stage
    /// `Choosing` picks its row, then the check goes on at `then`.
    void run_command(std::string title, Stage then)
    {
        m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
            "type --delay 40 '>" + title + "'", "await listed >" + title });
        m_command = std::move(title);
        m_then = then;
        next(Stage::Choosing);
    }

    void step(gui::Context& ctx) override
    {
        gui::Id const line = gui::id::make("folder-picker-line");
        switch (m_stage) {
        case Stage::Opening: {
            bool const ready = opened() && m_app->registries().commands.get("plugin.acme.tasks.pick-list") != nullptr;
            if (waiting_for(ready))
                return;
            check(ready, "the script's commands are registered");
            if (!ready)
                return next(Stage::Done);
            return run_command("Pick a task list file", Stage::Picker);
        }
        case Stage::Choosing: {
            std::optional<std::size_t> const row = palette_row(*m_app, m_command);
            if (waiting_for(!m_hands.busy() && steady(row.has_value())))
                return;
            check(row.has_value(), "the palette lists “" + m_command + "”");
            std::vector<std::string> keys { focus() };
            for (std::size_t i = 0; i < row.value_or(0); ++i)
                keys.push_back("key Down");
            keys.push_back("key Return");
            m_hands.run(std::move(keys));
            return next(m_then);
        }
        case Stage::Picker: {
            auto const& asking = m_app->asking();
            bool const up = asking && asking->title == "Choose a task list";
            if (waiting_for(!m_hands.busy() && steady(up && gui::has_focus(ctx, line))))
                return;
            if (up && !rested(ctx, SETTLE))
                return;
            check(up, "the script's pick puts up the in-window picker");
            if (!up)
                return next(Stage::Done);
            check(asking->filter == std::optional<std::string>("Files"), "two kinds make one filter, “Files”");
            screenshot(ctx, "picker");
            m_hands.run({ focus(), "key Escape" });
            return next(Stage::PickerGone);
        }
        case Stage::PickerGone: {
            bool const gone = !m_app->asking() && logged("Picked no list");
            if (waiting_for(!m_hands.busy() && gone))
                return;
            check(gone, "Escape gives the script nothing");
            return run_command("Open the task plan", Stage::OwnFile);
        }
        case Stage::OwnFile: {
            wendle_app::app::Tab const* tab = own_tab();
            if (waiting_for(!m_hands.busy() && tab != nullptr))
                return;
            if (tab && !rested(ctx, SETTLE))
                return;
            check(tab != nullptr, "the script opens its own plan in a tab");
            check(tab && tab->custom_title == std::optional<std::string>("plan · Tasks"),
                "the tab is named after the file and the plugin, “plan · Tasks”");
            check(tab && !tab->passing, "its tab is kept");
            screenshot(ctx, "own_file");
            said(ctx, from::Copy { "héllo" });
            return next(Stage::Copied);
        }
        case Stage::Copied: {
            // Read by another program once the frame put it there; aside, as
            // the window must answer xclip's request meanwhile.
            if (!m_pasted.valid())
                m_pasted = std::async(std::launch::async, [] { return run_output("xclip -o -selection clipboard"); });
            bool const ready = m_pasted.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (waiting_for(ready)) {
                ctx.request_repaint();
                return;
            }
            check(ready && m_pasted.get() == "héllo", "the copied text is on the system's clipboard");
            check(logged("Copied 5 characters"), "the copy leaves “Copied 5 characters” in its log");
            return run_command("Delete a task list", Stage::Confirm);
        }
        case Stage::Confirm: {
            bool const shown = front() && front()->title == "Delete the list “Errands”?";
            if (waiting_for(!m_hands.busy() && steady(shown)) || !rested(ctx, SETTLE))
                return;
            check(shown, "the script's confirmation is put up");
            check(shown && front()->dangerous, "its confirming button is a dangerous one");
            screenshot(ctx, "confirm");
            m_hands.run({ focus(), "key Escape" });
            return next(Stage::ConfirmGone);
        }
        case Stage::ConfirmGone: {
            if (waiting_for(!m_hands.busy() && queued() == 0))
                return;
            check(queued() == 0, "Escape answers it with the harmless button");
            return run_command("Name a new task list", Stage::Prompt);
        }
        case Stage::Prompt: {
            bool const shown = front() && front()->title == "Name the new list";
            if (waiting_for(!m_hands.busy() && steady(shown)) || !rested(ctx, SETTLE))
                return;
            check(shown, "the script's prompt is put up");
            check(gui::focused_id(ctx).has_value(), "the prompt's field has the keys");
            screenshot(ctx, "prompt");
            m_hands.run({ focus(), "key End", "type --delay 40 ' plans'", "key Return" });
            return next(Stage::PromptGone);
        }
        case Stage::PromptGone: {
            bool const answered = queued() == 0 && logged("Named the list Weekend plans");
            if (waiting_for(!m_hands.busy() && answered))
                return;
            check(answered, "the name typed reaches the script");
            return run_command("Show the task lists", Stage::View);
        }
        case Stage::View: {
            bool const shown = front() && front()->title == "Your task lists";
            bool const drawn = shown && front()->view && has_view(*front()->view);
            if (waiting_for(!m_hands.busy() && steady(drawn)) || !rested(ctx, SETTLE))
                return;
            check(shown, "the script's dialog is put up");
            check(drawn, "it shows its script's view from the hub");
            screenshot(ctx, "view");
            m_hands.run({ focus(), "key Escape" });
            return next(Stage::ViewGone);
        }
        case Stage::ViewGone: {
            if (waiting_for(!m_hands.busy() && queued() == 0))
                return;
            check(queued() == 0, "Escape closes the dialog");
            return run_command("Set up the task lists", Stage::Wizard);
        }
        case Stage::Wizard: {
            bool const first = wizard() && wizard()->state.page == 0 && has_view("wizard/setup/0");
            if (waiting_for(!m_hands.busy() && steady(first)) || !rested(ctx, SETTLE))
                return;
            check(first, "the script's wizard opens at its first page");
            check(first && wizard()->pages && wizard()->pages->count() == 3, "the wizard has three pages");
            if (!m_hovered) {
                // Over the page dots, whose tip names the key that pauses
                // a page moving on by itself.
                m_hovered = true;
                m_hands.run({ focus(), at({ 640.0f, 601.0f }), "sleep 1.2" });
                return;
            }
            screenshot(ctx, "wizard");
            m_hands.run({ focus(), "key Right" });
            return next(Stage::HeldBack);
        }
        case Stage::HeldBack: {
            bool const second = wizard() && wizard()->state.page == 1 && has_view("wizard/setup/1");
            if (waiting_for(!m_hands.busy() && steady(second)) || !rested(ctx, SETTLE))
                return;
            check(second, "Right goes to the second page");
            if (!m_held) {
                // A page that isn't ready keeps its next from moving on.
                m_held = true;
                m_hands.run({ focus(), "key Right", "sleep 0.3" });
                return;
            }
            check(second, "Right doesn't leave a page that isn't ready");
            screenshot(ctx, "held_back");
            m_hands.run({ focus(), "key Escape" });
            return next(Stage::WizardGone);
        }
        case Stage::WizardGone:
            if (waiting_for(!m_hands.busy() && queued() == 0 && logged("Setting up put off on page 1")))
                return;
            check(queued() == 0, "Escape closes the wizard");
            check(logged("Setting up put off on page 1"), "closing it tells the script the page it was on");
            return run_command("Pick a task list file", Stage::PickerAgain);
        case Stage::PickerAgain: {
            bool const up = m_app->asking() && m_app->asking()->title == "Choose a task list";
            if (waiting_for(!m_hands.busy() && steady(up)))
                return;
            check(up, "its pick puts the picker up again");
            // As its switch does; the picker holds the keys meanwhile.
            wendle_app::app::SettingsActionsSteps::set_plugin_enabled(*m_app, TASKS, false);
            return next(Stage::PickerGoneWithIt);
        }
        case Stage::PickerGoneWithIt: {
            bool const gone = !m_app->asking() && !running(TASKS);
            if (waiting_for(gone) || !rested(ctx, SETTLE))
                return;
            check(gone, "switched off, the plugin takes its picker with it");
            screenshot(ctx, "picker_gone");
            // A plugin whose every answer opens the next dialog, approved.
            (void)m_home->dir.write(".config/wendle/plugins/acme.nag/plugin.toml",
                "id = \"acme.nag\"\nname = \"Nag\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
                "main = \"main.rn\"\npermissions = [\"ui\"]\n");
            (void)m_home->dir.write(".config/wendle/plugins/acme.nag/main.rn", NAG_SCRIPT);
            m_app->load_plugins();
            m_app->approve_plugin(NAG);
            return next(Stage::Nagging);
        }
        case Stage::Nagging: {
            bool const shown = nag_front() && !nag_front()->asks_to_stop;
            if (waiting_for(steady(shown)) || !rested(ctx, SETTLE))
                return;
            check(shown, "Nag's dialog is up");
            m_hands.run({ focus(), "key ctrl+comma", "sleep 0.6" });
            return next(Stage::OverDialog);
        }
        case Stage::OverDialog: {
            bool const over = m_app->modals().settings;
            if (waiting_for(!m_hands.busy() && steady(over)) || !rested(ctx, SETTLE))
                return;
            check(over, "Ctrl+comma opens Settings over a plugin's dialog");
            screenshot(ctx, "over_dialog");
            m_hands.run({ focus(), "key ctrl+comma", "sleep 0.6" });
            return next(Stage::Chained);
        }
        case Stage::Chained: {
            bool const paused = nag_front() && nag_front()->asks_to_stop;
            // Each dialog answered with Escape as it comes, the next one
            // opened by the answer.
            if (!paused && !m_hands.busy() && !m_app->modals().settings && nag_front()
                && nag_front()->id != m_escaped) {
                m_escaped = nag_front()->id;
                m_hands.run({ focus(), "key Escape", "sleep 0.2" });
            }
            if (waiting_for(!m_hands.busy() && steady(paused)) || !rested(ctx, SETTLE))
                return;
            check(!m_app->modals().settings, "Ctrl+comma again closes Settings");
            check(paused, "the fourth dialog in a row waits behind wendle's question");
            screenshot(ctx, "chain_paused");
            m_hands.run({ focus(), "key Escape" });
            return next(Stage::LetGoOn);
        }
        case Stage::LetGoOn: {
            bool const shown = nag_front() && !nag_front()->asks_to_stop;
            gui::Id const stop = gui::id::child(gui::id::make("plugin-dialog-stop"), NAG);
            if (waiting_for(!m_hands.busy() && steady(shown && drawn_at(ctx, stop))) || !rested(ctx, SETTLE))
                return;
            check(shown && running(NAG), "let go on, its dialog shows and it runs on");
            screenshot(ctx, "chain_dialog");
            if (!click(ctx, stop)) {
                check(false, "its dialog offers “Stop Nag”");
                return next(Stage::Done);
            }
            return next(Stage::NagStopped);
        }
        case Stage::NagStopped: {
            bool const stopped = !running(NAG) && !nag_front();
            if (waiting_for(!m_hands.busy() && steady(stopped)) || !rested(ctx, SETTLE))
                return;
            check(stopped, "its dialog's “Stop Nag” stops it and takes its dialogs away");
            check(!m_app->plugins().grants.is_enabled(NAG), "and switches it off");
            screenshot(ctx, "chain_stopped");
            return next(Stage::Done);
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

public:
    /// Where the check writes the plugin it approves on the way.
    Home const* m_home = nullptr;

private:
    std::uint64_t m_escaped = 0;
    std::string m_command;
    Stage m_then = Stage::Done;
    bool m_held = false;
    bool m_hovered = false;
    std::future<std::string> m_pasted;
};

int run_dialogs_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir.path() / ".config" / "wendle";
    if (!install_fixture_plugin(vault, config, TASKS))
        return 1;
    // Here it asks to pick and copy as well as what the fixture asks for.
    fs::path const manifest = config / "plugins" / TASKS / "plugin.toml";
    std::stringstream text;
    text << std::ifstream(manifest).rdbuf();
    std::string toml = text.str();
    std::string const asks
        = "permissions = [\"ui\", \"commands\", \"notes.read\", \"files.pick\", \"clipboard.write\"]";
    if (std::size_t const at = toml.find("permissions = ["); at != std::string::npos)
        toml.replace(at, toml.find('\n', at) - at, asks);
    else
        toml.insert(toml.find("[["), asks + "\n\n");
    std::ofstream(manifest) << toml;
    std::ofstream(config / "plugins" / "grants.toml")
        << "[plugins.\"acme.tasks\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = [\"ui\", \"commands\", "
           "\"notes.read\", \"files.pick\", \"clipboard.write\", \"markdown\"]\n";
    (void)home.dir.write(".config/wendle/plugin-data/acme.tasks/files/plan.md",
        "# Plan\n\n- [ ] Pack the tent\n- [ ] Book the ferry\n- [x] Buy a map\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(
        [&](std::unique_ptr<gui::App> app, SDL_Window* window) {
            auto driver = std::make_unique<DialogsDriver>(std::move(app), window, setup);
            driver->m_home = &home;
            return driver;
        },
        TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_dialogs_checks

int wendle_check::plugin_dialogs_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_dialogs OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_dialogs_checks::DIALOGS_OWN_DISPLAY,
            .needs = { "xdotool", "xclip" } },
        plugin_dialogs_checks::run_dialogs_check);
}
