// A plugin's dialogs, wizard, picker, clipboard and own file in wendle's
// real window, through the real start-up in a throwaway home holding the
// fixture plugin acme.tasks, approved for "ui", "files.pick" and
// "clipboard.write":
// - its script's pick puts up the in-window picker; Escape gives it
//   nothing, and it then opens plan.md of its own files in a tab of its own,
//   "plan · Tasks";
// - a text it copies is read back from the X clipboard with xclip;
// - a confirmation with a danger button, a prompt showing the plugin's view
//   under its field, and a three-page wizard ("From Tasks, a plugin", page
//   dots with the "Space" hint while a page moves on by itself, a next held
//   back on a page that isn't ready). The script side of dialogs comes with
//   their script module: the check hands the window the messages that
//   module sends, and fills the views the script would draw.
//   wendle_app_checks plugin_dialogs OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_{picker,own_file,confirm,prompt,wizard,held_back}.png to
// look at. Takes a display of its own (xvfb-run). Exits 77 (a skip for CTest)
// without a display, xdotool or xclip, 1 when a check fails.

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
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "window_checks.hpp"

namespace plugin_dialogs_checks {

using namespace wendle_check;
namespace fs = std::filesystem;
namespace from = wendle_script::from_script;
namespace vn = wendle_plugin::view::node;
using wendle_plugin::view::Node;

constexpr char const* DIALOGS_OWN_DISPLAY = "WENDLE_PLUGIN_DIALOGS_CHECK_OWN_DISPLAY";
constexpr char const* TASKS = "acme.tasks";

constexpr char const* TASKS_SCRIPT = R"(use wendle::{log, files};
pub fn load() {
    match files::pick(#{ title: "Choose a task list", filters: ["md", "txt"] }) {
        Some(p) => log::info(`Picked ${p.name}`),
        None => log::info("Picked no list"),
    }
    files::open("plan.md");
}
)";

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

enum class Stage { Opening, Picker, Copied, OwnFile, Confirm, ConfirmGone, Prompt, PromptGone, Wizard, HeldBack, Done };

class DialogsDriver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    void said(gui::Context& ctx, wendle_script::FromScript message)
    {
        wendle_app::app::script_asked(*m_app, ctx, TASKS, std::move(message));
    }
    std::size_t queued() const { return m_app->modals().plugin_dialogs.size(); }
    bool has_view(std::string const& kind)
    {
        auto hub = m_app->plugins_mut().views->borrow();
        return hub->shown.contains(wendle_ui::plugin_view::ViewKey(TASKS, kind));
    }
    /// Puts the view the script would have drawn: a script without dialogs'
    /// renderers answers with its placeholder first.
    void fill(std::string const& kind, Node node)
    {
        m_app->plugins_mut().views->borrow()->put(
            wendle_ui::plugin_view::ViewKey(TASKS, kind), std::nullopt, std::move(node));
    }
    static Node page(std::string title, std::string message, bool ready, std::optional<float> every, Node inner)
    {
        return Node { vn::Page { .icon = "check",
            .title = std::move(title),
            .message = std::move(message),
            .ready = ready,
            .every = every,
            .view = std::move(inner) } };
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

    void step(gui::Context& ctx) override
    {
        gui::Id const line = gui::id::make("folder-picker-line");
        switch (m_stage) {
        case Stage::Opening: {
            auto const& asking = m_app->asking();
            bool const up = opened() && asking && asking->title == "Choose a task list";
            if (waiting_for(steady(up && gui::has_focus(ctx, line))))
                return;
            if (up && !rested(ctx, SETTLE))
                return;
            check(up, "the script's pick puts up the in-window picker");
            if (!up)
                return next(Stage::Done);
            check(asking->filter == std::optional<std::string>("Files"), "two kinds make one filter, “Files”");
            screenshot(ctx, "picker");
            m_hands.run({ focus(), "key Escape" });
            return next(Stage::Picker);
        }
        case Stage::Picker: {
            wendle_app::app::Tab const* tab = own_tab();
            if (waiting_for(tab != nullptr && !m_app->asking()))
                return;
            if (tab && !rested(ctx, SETTLE))
                return;
            check(tab != nullptr, "Escape gives the script nothing, and it opens its own plan in a tab");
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
            return next(Stage::OwnFile);
        }
        case Stage::OwnFile: {
            wendle_script::DialogSpec spec;
            spec.title = "Delete the list “Errands”?";
            spec.message = "Its 12 tasks go with it.";
            spec.buttons = { "Delete", "Keep it" };
            spec.lines = { "Buy stamps", "Return the library books" };
            spec.danger = true;
            spec.icon = "trash";
            said(ctx, from::ShowDialog { std::move(spec), 1 });
            return next(Stage::Confirm);
        }
        case Stage::Confirm: {
            if (waiting_for(queued() == 1) || !rested(ctx, SETTLE))
                return;
            check(queued() == 1, "the confirmation is queued");
            screenshot(ctx, "confirm");
            m_hands.run({ focus(), "key Escape" });
            return next(Stage::ConfirmGone);
        }
        case Stage::ConfirmGone: {
            if (waiting_for(queued() == 0))
                return;
            check(queued() == 0, "Escape answers it with the harmless button");
            wendle_script::DialogSpec spec;
            spec.title = "Name the new list";
            spec.buttons = { "Make it", "Cancel" };
            spec.prompt = wendle_script::DialogSpec::Prompt { "Weekend", "A list's name" };
            spec.view = "dialog/lists";
            spec.icon = "list";
            said(ctx, from::ShowDialog { std::move(spec), 2 });
            return next(Stage::Prompt);
        }
        case Stage::Prompt: {
            if (waiting_for(has_view("dialog/lists")))
                return;
            if (!m_filled) {
                m_filled = true;
                fill("dialog/lists",
                    Node::column({ Node::caption("Lists so far"), Node::note("Errands · 12 tasks"),
                        Node::note("Work · 4 tasks") }));
                ctx.request_repaint();
                return;
            }
            if (!rested(ctx, SETTLE))
                return;
            check(gui::focused_id(ctx).has_value(), "the prompt's field has the keys");
            screenshot(ctx, "prompt");
            m_hands.run({ focus(), "key Escape" });
            return next(Stage::PromptGone);
        }
        case Stage::PromptGone: {
            if (waiting_for(queued() == 0))
                return;
            check(queued() == 0, "the prompt is answered");
            wendle_script::DialogSpec spec;
            spec.title = "Set up Tasks";
            spec.wizard = wendle_script::WizardSpec { "Start", "Skip for now" };
            spec.view = "wizard/setup";
            spec.pages = 3;
            said(ctx, from::ShowDialog { std::move(spec), 3 });
            m_filled = false;
            return next(Stage::Wizard);
        }
        case Stage::Wizard: {
            if (waiting_for(has_view("wizard/setup/0")))
                return;
            if (!m_filled) {
                m_filled = true;
                fill("wizard/setup/0",
                    page("Your lists, in your notes", "Tasks reads the checkboxes of your notes.", true, 20.0f,
                        Node::note("Nothing leaves your vault.")));
                ctx.request_repaint();
                return;
            }
            if (!rested(ctx, SETTLE))
                return;
            screenshot(ctx, "wizard");
            m_hands.run({ focus(), "key Right" });
            m_filled = false;
            return next(Stage::HeldBack);
        }
        case Stage::HeldBack: {
            if (waiting_for(has_view("wizard/setup/1")))
                return;
            if (!m_filled) {
                m_filled = true;
                fill("wizard/setup/1",
                    page("Pick an inbox", "New tasks land in this note.", false, std::nullopt,
                        Node::note("Choose a note to go on.")));
                ctx.request_repaint();
                return;
            }
            if (!rested(ctx, SETTLE))
                return;
            auto const& front = m_app->modals().plugin_dialogs;
            check(!front.empty() && front.front().wizard && front.front().wizard->state.page == 1,
                "Right goes to the second page");
            screenshot(ctx, "held_back");
            m_hands.run({ focus(), "key Escape" });
            return next(Stage::Done);
        }
        case Stage::Done:
            if (waiting_for(queued() == 0))
                return;
            check(queued() == 0, "Escape closes the wizard");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    bool m_filled = false;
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
    // Here it asks to put up dialogs, pick and copy, in place of what the
    // fixture asks for.
    fs::path const manifest = config / "plugins" / TASKS / "plugin.toml";
    std::stringstream text;
    text << std::ifstream(manifest).rdbuf();
    std::string toml = text.str();
    std::string const asks = "permissions = [\"ui\", \"files.pick\", \"clipboard.write\"]";
    if (std::size_t const at = toml.find("permissions = ["); at != std::string::npos)
        toml.replace(at, toml.find('\n', at) - at, asks);
    else
        toml.insert(toml.find("[["), asks + "\n\n");
    std::ofstream(manifest) << toml;
    std::ofstream(config / "plugins" / TASKS / "main.rn") << TASKS_SCRIPT;
    std::ofstream(config / "plugins" / "grants.toml")
        << "[plugins.\"acme.tasks\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = [\"ui\", \"files.pick\", "
           "\"clipboard.write\", \"markdown\"]\n";
    (void)home.dir.write(".config/wendle/plugin-data/acme.tasks/files/plan.md",
        "# Plan\n\n- [ ] Pack the tent\n- [ ] Book the ferry\n- [x] Buy a map\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<DialogsDriver>(setup), TOP_LEFT);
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
