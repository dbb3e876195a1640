// A plugin's life in wendle's real window, through the real start-up in a
// throwaway home whose configuration folder holds the fixture plugin
// acme.tasks, approved in the fixture's grants file:
// - the launch starts its script, whose `load` writes one line to its log;
// - its main.rn written again restarts it ("Reloaded: its script changed"),
//   and the new script's line comes;
// - Settings (ctrl+comma) → Logs shows its lines;
// - Settings → Plugins → its row opens its page with its newest lines, and
//   a click on its switch there stops its script.
//   wendle_app_checks plugin_lifecycle OUT-PREFIX --theme LOOK --vault FIXTURE
// The plugin is read from "plugins" beside FIXTURE. Leaves OUT-PREFIX_log.png
// and OUT-PREFIX_plugin.png to look at. Takes a display of its own (Xvfb). Exits 77 (a skip for
// CTest) without a display or xdotool, 1 when a check fails.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gui/context.hpp"
#include "overlay_driver.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "wendle_ui/settings_page.hpp"
#include "window_checks.hpp"

namespace plugin_lifecycle_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* LIFECYCLE_OWN_DISPLAY = "WENDLE_PLUGIN_LIFECYCLE_CHECK_OWN_DISPLAY";
constexpr char const* LIFECYCLE_PLUGIN = "acme.tasks";
constexpr char const* FIRST_LINE = "Tasks is keeping your lists";
constexpr char const* SECOND_LINE = "Tasks was changed and keeps your lists still";
/// The Logs page's place in the settings' list of pages.
constexpr std::size_t LOGS_ROW = 9;

/// The Plugins page's place in the settings' list of pages.
constexpr std::size_t PLUGINS_ROW = 8;

enum class LifecycleStage { Opening, Started, Reloaded, Open, Logs, Plugins, Page, Off, Done };

class LifecycleDriver final : public OverlayDriver<LifecycleStage> {
public:
    LifecycleDriver(
        std::unique_ptr<gui::App> inner, SDL_Window* window, Stepped::Setup setup, fs::path settings, fs::path script)
        : OverlayDriver(std::move(inner), window, std::move(setup), std::move(settings))
        , m_script(std::move(script))
    {
    }

private:
    bool running() { return m_app->plugins_mut().scripts->running.contains(LIFECYCLE_PLUGIN); }

    static gui::Id switch_of() { return gui::id::child(gui::id::make("plugin-on"), LIFECYCLE_PLUGIN); }

    static bool logged_line(std::string const& message)
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == LIFECYCLE_PLUGIN && entry.message == message;
        }) > 0;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case LifecycleStage::Opening:
            if (!opened())
                return;
            next(LifecycleStage::Started);
            return;
        case LifecycleStage::Started: {
            bool const started = running() && logged_line(FIRST_LINE);
            if (waiting_for(started))
                return;
            check(running(), "the launch starts the approved plugin's script");
            check(logged_line(FIRST_LINE), "its load writes its line to its log");
            std::ofstream(m_script, std::ios::binary)
                << "use wendle::log;\n\npub fn load() {\n    log::info(\"" << SECOND_LINE << "\");\n}\n";
            m_written = std::chrono::steady_clock::now();
            next(LifecycleStage::Reloaded);
            return;
        }
        case LifecycleStage::Reloaded: {
            bool const reloaded = logged_line("Reloaded: its script changed") && logged_line(SECOND_LINE);
            if (waiting_for(reloaded))
                return;
            double const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_written).count();
            check(reloaded, "its main.rn written again restarts it, and the new script runs");
            check(running(), "it runs on after the restart");
            std::printf("restarted %.2f s after main.rn was written\n", took);
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.8" });
            next(LifecycleStage::Open);
            return;
        }
        case LifecycleStage::Open:
            if (open_listed(ctx, LOGS_ROW, "the settings open on the Logs row"))
                next(LifecycleStage::Logs);
            return;
        case LifecycleStage::Logs:
            // Steady frames of the page, whatever its list of lines pushes
            // out of sight below.
            if (waiting_for(steady(open_id() == "logs" && !m_hands.busy())))
                return;
            check(open_id() == "logs", "Settings opens on Logs");
            screenshot(ctx, "log");
            if (!click(ctx, nav_row(PLUGINS_ROW), { "sleep 0.3" }))
                return give_up(ctx, "the settings list the Plugins row");
            next(LifecycleStage::Plugins);
            return;
        case LifecycleStage::Plugins:
            if (open_plugin_page(ctx, LIFECYCLE_PLUGIN))
                next(LifecycleStage::Page);
            return;
        case LifecycleStage::Page: {
            auto const* page = overlay()
                ? dynamic_cast<wendle_ui::plugins_page::PluginsPage const*>(overlay()->pages[overlay()->open].get())
                : nullptr;
            bool const shown = page && page->open == LIFECYCLE_PLUGIN && drawn_at(ctx, switch_of());
            if (waiting_for(shown && !m_hands.busy()))
                return;
            check(shown, "its row opens its page, with its switch");
            // The page lists its newest lines: the restarted script's is among them.
            screenshot(ctx, "plugin");
            if (!click(ctx, switch_of(), { "sleep 0.3" }))
                return give_up(ctx, "its switch is drawn");
            next(LifecycleStage::Off);
            return;
        }
        case LifecycleStage::Off:
            if (waiting_for(!running()))
                return;
            check(!running(), "its switch, clicked, stops its script");
            check(!m_app->plugins().grants.is_enabled(LIFECYCLE_PLUGIN), "and it stays off");
            next(LifecycleStage::Done);
            return;
        case LifecycleStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    fs::path m_script;
    std::chrono::steady_clock::time_point m_written;
};

int run_lifecycle_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir.path() / ".config" / "wendle";
    // The fixture's plugin and the grants that approve it, so the launch
    // itself starts its script.
    if (!install_fixture_plugin(vault, config, LIFECYCLE_PLUGIN))
        return 1;
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(
        driven_by<LifecycleDriver>(setup, config / "settings", config / "plugins" / LIFECYCLE_PLUGIN / "main.rn"),
        TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_lifecycle_checks

int wendle_check::plugin_lifecycle_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_lifecycle OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_lifecycle_checks::LIFECYCLE_OWN_DISPLAY },
        plugin_lifecycle_checks::run_lifecycle_check);
}
