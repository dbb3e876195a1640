// A plugin's life in wendle's real window, through the real start-up in a
// throwaway home whose configuration folder holds the fixture plugin
// acme.tasks, approved in the fixture's grants file:
// - the launch starts its script, whose `load` writes one line to its log;
// - its main.rn written again restarts it ("Reloaded: its script changed"),
//   and the new script's line comes after that, the old script's line not
//   again (how soon is held by bench/wendle_app/plugin_restart_bench.cpp);
// - Settings (ctrl+comma) → Logs shows its lines;
// - Settings → Plugins → its row opens its page with its newest lines, and
//   a click on its switch there stops its script; a second starts it again;
// - "Remove…" there, with its data, while a file of its folder can't be
//   removed: the removal fails and says so, and the plugin runs on as it was;
// - `wendle plugin uninstall acme.tasks` from a terminal while the window
//   runs: the window stops it at once and says "Tasks was removed", nothing
//   of it is written again and no lock file is left.
//   wendle_app_checks plugin_lifecycle OUT-PREFIX --theme LOOK --vault FIXTURE
// The plugin is read from "plugins" beside FIXTURE. Leaves OUT-PREFIX_log.png,
// OUT-PREFIX_plugin.png, OUT-PREFIX_remove_failed.png and
// OUT-PREFIX_removed.png to look at. Takes a display of its own (Xvfb). Exits 77 (a skip for
// CTest) without a display or xdotool, 1 when a check fails.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "gui/context.hpp"
#include "overlay_driver.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_ui/notices.hpp"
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

enum class LifecycleStage {
    Opening,
    Started,
    Reloaded,
    Open,
    Logs,
    Plugins,
    Page,
    Off,
    On,
    Removing,
    Refused,
    Uninstalled,
    Done
};

/// Sets or clears the file's immutable flag, which keeps even root from
/// removing it; false where the file system has none.
bool set_immutable(fs::path const& file, bool on)
{
    int const fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

/// The wendle program built beside this check: "../wendle" from it.
fs::path wendle_program()
{
    std::error_code error;
    fs::path const self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path().parent_path() / "wendle";
}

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

    /// The plugin's lines among `wanted`, oldest first.
    static std::vector<std::string> lines_of(std::initializer_list<std::string_view> wanted)
    {
        std::vector<wendle_core::journal::Entry> const newest_first
            = wendle_core::journal::Journal::global().lines([&](wendle_core::journal::Entry const& entry) {
                  return entry.plugin == LIFECYCLE_PLUGIN && std::ranges::find(wanted, entry.message) != wanted.end();
              });
        std::vector<std::string> out;
        for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it)
            out.push_back(it->message);
        return out;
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
            next(LifecycleStage::Reloaded);
            return;
        }
        case LifecycleStage::Reloaded: {
            bool const reloaded = logged_line("Reloaded: its script changed") && logged_line(SECOND_LINE);
            if (waiting_for(reloaded))
                return;
            check(reloaded, "its main.rn written again restarts it, and the new script runs");
            check(lines_of({ FIRST_LINE, "Reloaded: its script changed", SECOND_LINE })
                    == std::vector<std::string> { FIRST_LINE, "Reloaded: its script changed", SECOND_LINE },
                "the old script's line, the restart, then the new script's line, each once and in that order");
            check(running(), "it runs on after the restart");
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
            if (waiting_for(!running() && !m_hands.busy()))
                return;
            check(!running(), "its switch, clicked, stops its script");
            check(!m_app->plugins().grants.is_enabled(LIFECYCLE_PLUGIN), "and it stays off");
            if (!click(ctx, switch_of(), { "sleep 0.3" }))
                return give_up(ctx, "its switch is drawn");
            next(LifecycleStage::On);
            return;
        case LifecycleStage::On: {
            if (waiting_for(running() && !m_hands.busy()))
                return;
            check(running(), "its switch, clicked again, starts it again");
            // One of its files can't be removed: the removal fails half-way.
            m_locked = set_immutable(m_script, true);
            if (!m_locked) {
                std::fprintf(stderr, "no immutable files here: the failing removal isn't tried\n");
                next(LifecycleStage::Uninstalled);
                return uninstall_from_a_terminal();
            }
            gui::Id const remove
                = gui::id::child(gui::id::child(gui::id::make("plugin-button"), LIFECYCLE_PLUGIN), "Remove…");
            if (!click(ctx, remove, { "sleep 0.5" }))
                return give_up(ctx, "its page offers Remove…");
            next(LifecycleStage::Removing);
            return;
        }
        case LifecycleStage::Removing: {
            gui::Id const with_data = gui::id::child(gui::id::make("dialog-button"), std::uint64_t { 1 });
            bool const asked = m_app->pending() && drawn_at(ctx, with_data);
            if (waiting_for(asked && !m_hands.busy()))
                return;
            check(asked, "Remove… asks first");
            if (!click(ctx, with_data, { "sleep 0.5" }))
                return give_up(ctx, "the question offers “Remove it and its data”");
            next(LifecycleStage::Refused);
            return;
        }
        case LifecycleStage::Refused: {
            std::string const said = m_app->toast() ? m_app->toast()->first : std::string();
            bool const refused = !m_app->pending() && said.starts_with("Couldn't remove acme.tasks: ");
            if (waiting_for(steady(refused && running() && !m_hands.busy())))
                return;
            check(refused, "the failed removal says so: " + said);
            check(running(), "and the plugin runs on as it was");
            check(m_app->plugins().find(LIFECYCLE_PLUGIN) != nullptr, "still installed");
            check(fs::exists(m_script), "its files are there");
            screenshot(ctx, "remove_failed");
            set_immutable(m_script, false);
            uninstall_from_a_terminal();
            next(LifecycleStage::Uninstalled);
            return;
        }
        case LifecycleStage::Uninstalled: {
            bool const told = told_removed();
            if (waiting_for(steady(told && !running() && m_uninstalled.valid()
                    && m_uninstalled.wait_for(std::chrono::seconds(0)) == std::future_status::ready)))
                return;
            check(m_uninstalled.valid() && m_uninstalled.get() == 0, "wendle plugin uninstall acme.tasks ran");
            check(!running(), "the window stops it at once");
            check(told, "and says “Tasks was removed”");
            check(m_app->plugins().find(LIFECYCLE_PLUGIN) == nullptr, "it isn't listed any more");
            check(!m_app->registries().commands.get("plugin.acme.tasks.archive"), "its commands went with it");
            check(!fs::exists(m_config / "plugin-data" / LIFECYCLE_PLUGIN), "nothing of it is written again");
            check(!fs::exists(m_config / "plugins" / ".acme.tasks.lock"), "no lock file is left");
            m_hands.run({ focus(), "key Escape", "sleep 0.5" });
            m_shoot_removed = true;
            next(LifecycleStage::Done);
            return;
        }
        case LifecycleStage::Done:
            if (m_shoot_removed) {
                if (waiting_for(!m_hands.busy() && !m_app->modals().settings) || !rested(ctx, 0.5))
                    return;
                screenshot(ctx, "removed");
                m_shoot_removed = false;
                return;
            }
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    bool told_removed() const
    {
        if (!m_app->notices())
            return false;
        auto const& kept = m_app->notices()->kept();
        return std::ranges::any_of(kept, [](auto const& one) { return one.notice.text == "Tasks was removed"; });
    }

    /// The plugin removed as a user would from a terminal, while the window
    /// runs: the command on a thread of its own.
    void uninstall_from_a_terminal()
    {
        std::string const command = "'" + wendle_program().string() + "' plugin uninstall acme.tasks >/dev/null";
        m_uninstalled = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
    }

    fs::path m_script;
    fs::path m_config = m_script.parent_path().parent_path().parent_path();
    bool m_locked = false;
    bool m_shoot_removed = false;
    std::future<int> m_uninstalled;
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
