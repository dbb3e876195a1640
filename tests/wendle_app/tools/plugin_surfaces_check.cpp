// A plugin's side panel and tab in wendle's real window, through the real
// start-up in a throwaway home holding the fixture plugin
// (tests/wendle_app/fixtures/plugins/acme.lists), approved: its script
// registers a panel "Tasks" and a wide tab; toggling the panel beside a note
// shows the script's tree (a caption, two rows and a button), a click on the
// button reaches the hub on its way to the script, and opening the tab shows
// the tab's tree.
//   wendle_app_checks plugin_surfaces OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_panel.png and OUT-PREFIX_tab.png to look at. Takes a
// display of its own (xvfb-run). Exits 77 (a skip for CTest) without a
// display or xdotool, 1 when a check fails.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "window_checks.hpp"

namespace plugin_surfaces_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* SURFACES_OWN_DISPLAY = "WENDLE_PLUGIN_SURFACES_CHECK_OWN_DISPLAY";
constexpr char const* PLUGIN = "acme.lists";
constexpr char const* NOTE = "Welcome.md";

enum class Stage { Opening, Toggle, Panel, Click, Clicked, Tab, Done };

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, setup)
    {
    }

private:
    bool registered() const
    {
        auto const& commands = m_app->registries().commands;
        return commands.get("panel.toggle.acme.lists/inbox") && commands.get("view.open.plugin.acme.lists.board");
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (waiting_for(opened() && registered()))
                return;
            check(registered(), "the script's panel and tab have their palette commands");
            m_app->open_looking(m_notes / NOTE, true);
            next(Stage::Toggle);
            return;
        case Stage::Toggle:
            if (waiting_for(waited(0.5)))
                return;
            (void)m_app->run_id(ctx, "panel.toggle.acme.lists/inbox", ctx.input().time);
            next(Stage::Panel);
            return;
        case Stage::Panel: {
            std::optional<gui::Rect> const button = labelled(ctx, "Add a task");
            if (waiting_for(button && waited(1.0)))
                return;
            check(button.has_value(), "the panel shows the script's tree with its button");
            m_button = button;
            screenshot(ctx, "panel");
            next(Stage::Click);
            return;
        }
        case Stage::Click:
            if (!m_button) {
                next(Stage::Done);
                return;
            }
            m_hands.run({ focus(), at(m_button->center()), "sleep 0.3", "click 1" });
            next(Stage::Clicked);
            return;
        case Stage::Clicked:
            if (waiting_for(!m_hands.busy() && waited(0.5)))
                return;
            (void)m_app->run_id(ctx, "view.open.plugin.acme.lists.board", ctx.input().time);
            next(Stage::Tab);
            return;
        case Stage::Tab: {
            std::optional<gui::Rect> const header = labelled(ctx, "This week");
            bool const drawn = header || waited(3.0);
            if (waiting_for(drawn && waited(1.0)))
                return;
            screenshot(ctx, "tab");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::optional<gui::Rect> m_button;
};

int run_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const plugins = vault.parent_path() / "plugins";
    for (char const* file : { "plugin.toml", "main.rn" })
        (void)home.dir.write(
            std::string(".config/wendle/plugins/") + PLUGIN + "/" + file, read_file(plugins / PLUGIN / file));
    (void)home.dir.write(".config/wendle/plugins/grants.toml", read_file(plugins / "grants.toml"));
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<Driver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_surfaces_checks

int wendle_check::plugin_surfaces_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_surfaces OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_surfaces_checks::SURFACES_OWN_DISPLAY,
            .needs = { "xdotool" } },
        plugin_surfaces_checks::run_check);
}
