// Plugins' scripts in wendle's real window, through the real start-up in a
// throwaway home whose configuration folder holds two plugins approved in
// its grants file, so the launch starts both:
// - one whose script doesn't compile: a notice titled "Broken" says
//   "Stopped: its script doesn't compile", its script is gone and it shows
//   off;
// - one whose `load` loops for ever: the budget halts it, its script runs on,
//   and typing into a note (xdotool) still reaches the note;
// - and each one's line is in the journal the plugin pages list.
//   wendle_app_checks plugin_scripts OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_stopped.png to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool,
// 1 when a check fails.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_ui/notices.hpp"
#include "window_checks.hpp"

namespace plugin_scripts_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* SCRIPTS_OWN_DISPLAY = "WENDLE_PLUGIN_SCRIPTS_CHECK_OWN_DISPLAY";
constexpr char const* SCRIPTS_TYPED = "still here";

std::string scripts_manifest(std::string const& id, std::string const& name)
{
    return "id = \"" + id + "\"\nname = \"" + name
        + "\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n";
}

enum class ScriptsStage { Opening, Stopped, Typing, Typed, Done };

class ScriptsDriver final : public Staged<ScriptsStage> {
public:
    using Staged::Staged;

private:
    bool running(std::string const& id) { return m_app->plugins_mut().scripts->running.contains(id); }

    /// Whether the journal the plugin pages read holds `message` from
    /// `plugin`.
    static bool logged_line(std::string const& plugin, std::string const& message)
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == plugin && entry.message == message;
        }) > 0;
    }

    void step(gui::Context& ctx) override
    {
        fs::path const welcome = m_notes / "Welcome.md";
        switch (m_stage) {
        case ScriptsStage::Opening:
            if (!opened())
                return;
            m_app->open_looking(welcome, true);
            m_before = m_app->front_text().value_or("");
            next(ScriptsStage::Stopped);
            return;
        case ScriptsStage::Stopped: {
            std::string const said = "Stopped: its script doesn't compile";
            bool const shown = m_app->notices()
                && std::ranges::any_of(m_app->notices()->kept(), [&](wendle_ui::notices::Kept const& kept) {
                       return kept.notice.title == "Broken" && kept.notice.text.starts_with(said);
                   });
            bool const logged = logged_line("acme.broken", "Stopped: its script doesn't compile")
                && logged_line("acme.spins", "load: it ran too long and was halted (its instruction budget ran out)");
            if (waiting_for(shown && logged))
                return;
            check(shown, "a notice tells that the broken plugin stopped");
            check(!m_app->plugins().grants.is_enabled("acme.broken"), "and it shows off");
            check(logged, "each plugin's log holds why it stopped or failed");
            check(!running("acme.broken"), "and its script is gone");
            check(running("acme.spins"), "the plugin whose load loops still runs");
            screenshot(ctx, "stopped");
            next(ScriptsStage::Typing);
            return;
        }
        case ScriptsStage::Typing:
            m_hands.run({ focus(), "key --clearmodifiers ctrl+End",
                std::string("type --delay 20 '") + SCRIPTS_TYPED + "'", "sleep 0.5" });
            next(ScriptsStage::Typed);
            return;
        case ScriptsStage::Typed: {
            std::string const text = m_app->front_text().value_or("");
            bool const typed = text.find(SCRIPTS_TYPED) != std::string::npos;
            if (waiting_for(typed && !m_hands.busy()))
                return;
            check(typed, "typing still reaches the note beside a runaway plugin");
            next(ScriptsStage::Done);
            return;
        }
        case ScriptsStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::string m_before;
};

int run_scripts_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    (void)home.dir.write(".config/wendle/plugins/acme.broken/plugin.toml", scripts_manifest("acme.broken", "Broken"));
    (void)home.dir.write(".config/wendle/plugins/acme.broken/main.rn", "pub fn load( {\n");
    (void)home.dir.write(".config/wendle/plugins/acme.spins/plugin.toml", scripts_manifest("acme.spins", "Spinner"));
    (void)home.dir.write(".config/wendle/plugins/acme.spins/main.rn", "pub fn load() { loop {} }\n");
    // Both approved already, so the launch itself starts their scripts.
    (void)home.dir.write(".config/wendle/plugins/grants.toml",
        "[plugins.\"acme.broken\"]\nversion = \"1.0.0\"\nenabled = true\n"
        "[plugins.\"acme.spins\"]\nversion = \"1.0.0\"\nenabled = true\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX") };
    int const code = run_checks(driven_by<ScriptsDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_scripts_checks

int wendle_check::plugin_scripts_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_scripts OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_scripts_checks::SCRIPTS_OWN_DISPLAY },
        plugin_scripts_checks::run_scripts_check);
}
