// A plugin's side panel, tab and command in wendle's real window, tried as a
// new user would, through the real start-up in a throwaway home holding the
// fixture plugin (tests/wendle_app/fixtures/plugins/acme.lists), approved:
// Ctrl+P and ">task" list the panel's toggle "Tasks", the script's own "Add
// a task" and the tab's "Task board"; picking "Tasks" shows the panel beside
// the note (a caption, rows and a button); a click on its button (xdotool)
// reaches the script, which counts and refreshes, so the panel shows a new
// row; "Task board" from the palette opens the wide tab of the script's view.
//   wendle_app_checks plugin_surfaces OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_palette.png, _panel.png, _clicked.png and _tab.png to
// look at. Takes a display of its own (Xvfb). Exits 77 (a skip for
// CTest) without a display or xdotool, 1 when a check fails.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "window_checks.hpp"

namespace plugin_surfaces_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* SURFACES_OWN_DISPLAY = "WENDLE_PLUGIN_SURFACES_CHECK_OWN_DISPLAY";
constexpr char const* PLUGIN = "acme.lists";
constexpr char const* NOTE = "Welcome.md";
constexpr char const* BOARD = "plugin.acme.lists.board";

enum class Stage { Opening, Palette, Listed, Panel, Clicked, BoardPalette, BoardListed, Tab, Done };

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
        return commands.get("panel.toggle.acme.lists/inbox") && commands.get("view.open.plugin.acme.lists.board")
            && commands.get("plugin.acme.lists.add");
    }

    /// The palette's keys that pick its row titled `title`: down to it, then
    /// Return.
    std::vector<std::string> pick(std::size_t row) const
    {
        std::vector<std::string> keys { focus() };
        for (std::size_t i = 0; i < row; ++i)
            keys.push_back("key Down");
        keys.push_back("key Return");
        return keys;
    }

    bool palette_open() const { return m_app->chrome().palette.has_value(); }

    /// Whether the board's tab is open and its view's tree has come.
    bool board_shown() const
    {
        bool const open = std::ranges::any_of(m_app->tabs().views, [](auto const& tab) { return tab.key == BOARD; });
        if (!open)
            return false;
        auto hub = m_app->plugins().views->borrow();
        auto const found = hub->shown.find(wendle_ui::plugin_view::ViewKey(PLUGIN, "board"));
        return found != hub->shown.end() && !found->second.stale;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (waiting_for(opened() && registered()))
                return;
            check(registered(), "the script's panel, tab and command have their palette commands");
            m_app->open_looking(m_notes / NOTE, true);
            m_hands.run({ focus(), "key ctrl+p", "await palette", "type --delay 60 '>task'", "await listed >task" });
            next(Stage::Palette);
            return;
        case Stage::Palette: {
            bool const listed = palette_row(*m_app, "Tasks") && palette_row(*m_app, "Add a task")
                && palette_row(*m_app, "Task board");
            if (waiting_for(!m_hands.busy() && steady(listed)))
                return;
            check(listed, "typing \"task\" lists the panel's toggle, the script's command and the tab's command");
            screenshot(ctx, "palette");
            next(Stage::Listed);
            return;
        }
        case Stage::Listed:
            if (std::optional<std::size_t> const row = palette_row(*m_app, "Tasks"))
                m_hands.run(pick(*row));
            next(Stage::Panel);
            return;
        case Stage::Panel: {
            bool const drawn = !m_hands.busy() && !palette_open() && labelled(ctx, "Add a task")
                && labelled(ctx, "Water the plants");
            if (waiting_for(steady(drawn)))
                return;
            check(drawn, "picking \"Tasks\" shows the panel with the script's rows and its button");
            screenshot(ctx, "panel");
            check(click_labelled(ctx, "Add a task"), "the panel's button is there to click");
            next(Stage::Clicked);
            return;
        }
        case Stage::Clicked: {
            bool const counted = !m_hands.busy() && labelled(ctx, "New task 1");
            if (waiting_for(steady(counted)))
                return;
            check(counted, "the click reached the script, which counted and refreshed the panel");
            screenshot(ctx, "clicked");
            m_hands.run({ focus(), "key ctrl+p", "await palette", "type --delay 60 '>task board'",
                "await listed >task board" });
            next(Stage::BoardPalette);
            return;
        }
        case Stage::BoardPalette:
            if (waiting_for(!m_hands.busy() && steady(palette_row(*m_app, "Task board").has_value())))
                return;
            next(Stage::BoardListed);
            return;
        case Stage::BoardListed:
            if (std::optional<std::size_t> const row = palette_row(*m_app, "Task board"))
                m_hands.run(pick(*row));
            next(Stage::Tab);
            return;
        case Stage::Tab:
            if (waiting_for(!m_hands.busy() && steady(board_shown())))
                return;
            check(board_shown(), "\"Task board\" opens the wide tab with the script's view");
            screenshot(ctx, "tab");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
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
