// Four misbehaving plugins in wendle's real window, through the real
// start-up in a throwaway home whose configuration folder holds the fixture
// plugins of fixtures/hostile beside FIXTURE's folder, approved in their
// grants file:
// - acme.loop (its load and timers never end), acme.crash (its timer
//   panics), acme.flood (logs in a tight loop) start with the launch;
//   acme.nosy starts once the window is up, after which the vault keeps
//   plugins away from its notes, so each of its reads is refused;
// - each is stopped, with a notice of its own titled with its name,
//   "Stopped: …" and a button to its page (those stopped in one frame too),
//   Loop's halted run is told once in a notice, each shows off on its page,
//   and a key typed into the note meanwhile reaches it;
// - Settings → Logs shows their lines, Settings → Plugins lists them and
//   Flood's own page shows its lines.
//   wendle_app_checks hostile_plugins OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_stop_<name>.png for each stop seen, OUT-PREFIX_log.png,
// OUT-PREFIX_plugins.png and OUT-PREFIX_plugin_Flood.png (Flood's own page,
// with its log lines) to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool, 1
// when a check fails.

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "overlay_driver.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/plugins_page.hpp"
#include "window_checks.hpp"

namespace hostile_plugins_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* HOSTILE_OWN_DISPLAY = "WENDLE_HOSTILE_PLUGINS_CHECK_OWN_DISPLAY";
constexpr char const* NOSY = "acme.nosy";
/// The plugins and their names, as their manifests give them.
std::map<std::string, std::string> const HOSTILE { { "acme.loop", "Loop" }, { "acme.crash", "Crash" },
    { "acme.flood", "Flood" }, { "acme.nosy", "Nosy" } };

enum class HostileStage { Opening, Clicking, Typing, Stopping, Logs, Plugins, PluginRow, PluginPage, Done };

class HostileDriver final : public OverlayDriver<HostileStage> {
public:
    HostileDriver(std::unique_ptr<gui::App> inner, SDL_Window* window, Stepped::Setup setup, fs::path settings)
        : OverlayDriver(std::move(inner), window, std::move(setup), std::move(settings))
    {
    }

private:
    bool running(std::string const& id) { return m_app->plugins_mut().scripts->running.contains(id); }

    static bool logged(std::string const& plugin, std::string const& start)
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == plugin && entry.message.starts_with(start);
        }) > 0;
    }

    std::string note_text() const
    {
        auto const text = m_app->note_text_now(m_notes / "Welcome.md");
        return text ? *text : std::string();
    }

    bool editor_focused() const
    {
        wendle_app::app::Tab const* tab = m_app->front_tab();
        return tab && tab->editor && tab->editor->focused;
    }

    /// The notices of the plugin named `name` whose text starts with
    /// `start`, and whether each offers its page.
    std::vector<bool> notices_of(std::string const& name, std::string_view start) const
    {
        std::vector<bool> out;
        if (!m_app->notices())
            return out;
        for (wendle_ui::notices::Kept const& kept : m_app->notices()->kept()) {
            if (kept.notice.title != name || !kept.notice.text.starts_with(start))
                continue;
            bool const page = std::ranges::any_of(kept.notice.actions, [](auto const& action) {
                return std::holds_alternative<wendle_ui::notices::act::Page>(action.second);
            });
            for (std::uint32_t i = 0; i < kept.count; ++i)
                out.push_back(page);
        }
        return out;
    }

    /// Takes the stops since the last step: a screenshot of the notices
    /// they brought.
    void look_for_stops(gui::Context& ctx)
    {
        for (auto const& [id, name] : HOSTILE) {
            if (m_stopped.contains(id) || (id == NOSY && !m_nosy_started) || running(id))
                continue;
            m_stopped.insert(id);
            m_shot += "_" + name;
        }
        // Once their toasts have come in.
        if (!m_shot.empty() && rested(ctx, 0.4)) {
            screenshot(ctx, "stop" + m_shot);
            m_shot.clear();
        }
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case HostileStage::Opening:
            if (!opened())
                return;
            // Started by hand, then kept from the notes: its script was
            // made with `notes::read`, which the vault now refuses.
            m_app->plugins_mut().grants.set_enabled(NOSY, true);
            if (auto const* nosy = m_app->plugins().find(NOSY))
                m_app->start_plugin(*nosy->manifest);
            m_app->plugins_mut().reach = [] { return wendle_app::app::VaultReach { std::nullopt, false, false }; };
            m_nosy_started = true;
            m_app->open_looking(m_notes / "Welcome.md", true);
            m_before = note_text();
            next(HostileStage::Clicking);
            return;
        case HostileStage::Clicking:
            look_for_stops(ctx);
            if (waiting_for(steady(true)))
                return;
            m_hands.run({ focus(), at({ 700.0f, 300.0f }), "click 1" });
            next(HostileStage::Typing);
            return;
        case HostileStage::Typing:
            look_for_stops(ctx);
            if (waiting_for(steady(editor_focused() && !m_hands.busy())))
                return;
            m_hands.run({ focus(), "type k" });
            next(HostileStage::Stopping);
            return;
        case HostileStage::Stopping: {
            look_for_stops(ctx);
            bool const typed = note_text() != m_before;
            if (waiting_for(m_stopped.size() == HOSTILE.size() && typed && !m_hands.busy() && m_shot.empty()))
                return;
            check(typed, "a key typed while they misbehave reaches the note");
            for (auto const& [id, name] : HOSTILE) {
                check(m_stopped.contains(id), id + " is stopped");
                check(logged(id, "Stopped: "), id + " says why in its log");
                std::vector<bool> const told = notices_of(name, "Stopped: ");
                check(told.size() == 1, id + " is told in a notice of its own, once");
                check(!told.empty() && told.front(), id + "'s notice has a button to its page");
                check(!m_app->plugins().grants.is_enabled(id), id + " shows off on its page");
            }
            check(notices_of("Loop", "load: it ran too long and was halted").size() == 1,
                "Loop's halted run is told once");
            check(logged(NOSY, "Refused: Nosy can't read your notes"), "the vault's refusal is in Nosy's log");
            // The refusal reaches the script as its call's failure, which its
            // timer didn't handle.
            bool const failed
                = wendle_core::journal::Journal::global().count([](wendle_core::journal::Entry const& entry) {
                      return entry.plugin == NOSY && entry.message.starts_with("a timer: ")
                          && entry.message.find("Nosy can't read your notes") != std::string::npos;
                  })
                > 0;
            check(failed, "and is its script's failure");
            if (!failed)
                wendle_core::journal::Journal::global().count([](wendle_core::journal::Entry const& entry) {
                    if (entry.plugin == NOSY)
                        std::fprintf(stderr, "  Nosy's log: %s\n", entry.message.c_str());
                    return false;
                });
            check(logged("acme.flood", "flooding"), "Flood's own lines are in its log");
            m_app->open_page("logs");
            next(HostileStage::Logs);
            return;
        }
        case HostileStage::Logs:
            if (waiting_for(open_id() == "logs" && drawn_at(ctx, gui::id::make("logs-detail"))))
                return;
            check(open_id() == "logs", "Settings opens on Logs");
            screenshot(ctx, "log");
            m_app->open_page("plugins");
            next(HostileStage::Plugins);
            return;
        case HostileStage::Plugins:
            if (waiting_for(open_id() == "plugins" && steady(true)))
                return;
            check(open_id() == "plugins", "Settings opens on Plugins");
            screenshot(ctx, "plugins");
            next(HostileStage::PluginRow);
            return;
        case HostileStage::PluginRow: {
            // The list runs below the page's fold: turned to the row first.
            gui::Id const row = gui::id::child(gui::id::make("plugin-row"), PAGE);
            if (waiting_for(open_id() == "plugins" && !m_hands.busy()))
                return;
            if (reach(ctx, row, { "sleep 0.3" }))
                next(HostileStage::PluginPage);
            return;
        }
        case HostileStage::PluginPage: {
            auto const* page = overlay()
                ? dynamic_cast<wendle_ui::plugins_page::PluginsPage const*>(overlay()->pages[overlay()->open].get())
                : nullptr;
            bool const shown = page && page->open == PAGE;
            if (waiting_for(steady(shown && !m_hands.busy())))
                return;
            check(shown, std::string(PAGE) + "'s row opens its page, with its log lines");
            screenshot(ctx, "plugin_" + HOSTILE.at(PAGE));
            next(HostileStage::Done);
            return;
        }
        case HostileStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    /// The plugin whose own page is looked at, with its log lines.
    static constexpr char const* PAGE = "acme.flood";
    std::set<std::string> m_stopped;
    /// The names in the screenshot of stops waiting for their toasts.
    std::string m_shot;
    bool m_nosy_started = false;
    std::string m_before;
};

int run_hostile_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    fs::path const hostile = vault.parent_path() / "hostile";
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir.path() / ".config" / "wendle";
    std::error_code copied;
    fs::create_directories(config / "plugins", copied);
    if (!copied)
        fs::copy(hostile, config / "plugins", fs::copy_options::recursive, copied);
    if (copied) {
        std::fprintf(
            stderr, "couldn't copy the fixture plugins from %s: %s\n", hostile.c_str(), copied.message().c_str());
        return 1;
    }
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<HostileDriver>(setup, config / "settings"), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace hostile_plugins_checks

int wendle_check::hostile_plugins_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks hostile_plugins OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = hostile_plugins_checks::HOSTILE_OWN_DISPLAY },
        hostile_plugins_checks::run_hostile_check);
}
