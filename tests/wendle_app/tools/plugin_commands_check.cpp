// A plugin's own command in wendle's real window, tried as a new user would,
// through the real start-up in a throwaway home holding the fixture plugin
// acme.tasks (tests/wendle_app/fixtures/plugins), approved:
// - Ctrl+P and ">archive" list the script's "Archive" with its shortcut;
// - picking it runs the script's handler, whose confirmation asks the
//   window; Enter answers it, and the script opens a two-page wizard, which
//   Right takes to its second page;
// - a board of the vault holding a card of the script's kind "Tasks" opens,
//   the card drawn by the script beside an ordinary one.
//   wendle_app_checks plugin_commands OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_palette.png, _dialog.png and _wizard.png (when the
// window shows them) and _board.png to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool, 1
// when a check fails.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/menus.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/palette.hpp"
#include "window_checks.hpp"

namespace plugin_commands_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* COMMANDS_OWN_DISPLAY = "WENDLE_PLUGIN_COMMANDS_CHECK_OWN_DISPLAY";
constexpr char const* TASKS = "acme.tasks";
constexpr char const* ARCHIVE = "plugin.acme.tasks.archive";
constexpr char const* BOARD_NAME = "Task board.canvas";
constexpr char const* NOTE = "Welcome.md";
/// Long enough for a dialog's or a page's entrance to end before it is shot.
constexpr double ENTRANCE = 0.8;

/// A board with an ordinary card beside one that claims the script's kind.
constexpr char const* TASK_BOARD = R"({"nodes":[
{"id":"plain","type":"text","text":"Plan the week","x":-380,"y":0,"width":260,"height":120},
{"id":"t1","type":"text","text":"Tasks","x":0,"y":0,"width":300,"height":180,
 "wendle":{"card":"acme.tasks/tasks","data":{"open":3}}}
],"edges":[]})";

enum class Stage { Opening, Palette, Listed, Asked, Shown, Answered, Wizard, Paged, Board, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    /// Whether the plugin's log says the window passed over a kind of its
    /// script's messages.
    static bool passed_over(std::string const& kind)
    {
        std::string const said = "Its script's " + kind + " isn't handled yet: wendle passed it over";
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == TASKS && entry.message == said;
        }) > 0;
    }

    wendle_app::app::PluginDialog const* front_dialog() const
    {
        auto const& queued = m_app->modals().plugin_dialogs;
        return queued.empty() || queued.front().plugin != TASKS ? nullptr : &queued.front();
    }

    wendle_app::app::PluginWizard const* wizard() const
    {
        wendle_app::app::PluginDialog const* front = front_dialog();
        return front && front->wizard ? &*front->wizard : nullptr;
    }

    /// The palette's "Archive" row, with the shortcut it shows.
    std::optional<wendle_ui::palette::item::Command> archive_row() const
    {
        std::optional<std::size_t> const row = palette_row(*m_app, "Archive");
        if (!row)
            return std::nullopt;
        return std::get<wendle_ui::palette::item::Command>(m_app->chrome().palette->listed->rows[*row]);
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            auto const* command = m_app->registries().commands.get(ARCHIVE);
            if (waiting_for(opened() && command))
                return;
            check(command, "the script's \"Archive\" is a command");
            check(command && command->shortcut, "\"Archive\" has the shortcut its script gave");
            m_app->open_looking(m_notes / NOTE, true);
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette", "type --delay 60 '>archive'",
                "await listed >archive" });
            next(Stage::Palette);
            return;
        }
        case Stage::Palette: {
            std::optional<wendle_ui::palette::item::Command> const row = archive_row();
            if (waiting_for(!m_hands.busy() && steady(row.has_value())))
                return;
            check(row.has_value(), "\">archive\" lists the script's \"Archive\"");
            check(row && row->shortcut && !row->shortcut->empty(),
                "its row shows the shortcut (" + (row && row->shortcut ? *row->shortcut : std::string("none")) + ")");
            screenshot(ctx, "palette");
            next(Stage::Listed);
            return;
        }
        case Stage::Listed: {
            std::vector<std::string> keys { focus() };
            for (std::size_t i = 0; i < palette_row(*m_app, "Archive").value_or(0); ++i)
                keys.push_back("key Down");
            keys.push_back("key Return");
            m_hands.run(std::move(keys));
            next(Stage::Asked);
            return;
        }
        case Stage::Asked: {
            bool const shown = front_dialog() && !wizard();
            if (waiting_for(!m_hands.busy() && !m_app->chrome().palette && steady(shown)))
                return;
            check(shown, "picking \"Archive\" runs the script, whose confirmation the window puts up");
            check(!passed_over("ShowDialog"), "the window takes the script's dialog");
            if (!shown)
                return next(Stage::Done);
            check(front_dialog()->title == "Archive the done tasks?", "the dialog shows the script's title");
            next(Stage::Shown);
            return;
        }
        case Stage::Shown:
            if (!waited(ENTRANCE))
                return;
            screenshot(ctx, "dialog");
            m_hands.run({ focus(), "key Return" });
            next(Stage::Answered);
            return;
        case Stage::Answered: {
            bool const asked = wizard() != nullptr;
            if (waiting_for(!m_hands.busy() && steady(asked)))
                return;
            check(asked, "Enter answers the confirmation, and the script opens its wizard");
            if (!asked)
                return next(Stage::Done);
            m_hands.run({ focus(), "key Right" });
            next(Stage::Wizard);
            return;
        }
        case Stage::Wizard: {
            bool const second = wizard() && wizard()->state.page == 1;
            if (waiting_for(!m_hands.busy() && steady(second)))
                return;
            check(second, "Right takes the wizard to its second page");
            next(Stage::Paged);
            return;
        }
        case Stage::Paged:
            if (!waited(ENTRANCE))
                return;
            screenshot(ctx, "wizard");
            m_hands.run({ focus(), "key Escape" });
            open_board();
            return;
        case Stage::Board: {
            wendle_app::app::BoardTab* board = board_tab();
            // The claimed card shows the rows the script drew for it.
            bool const drawn = board != nullptr && labelled(ctx, "Water the plants").has_value();
            if (waiting_for(!m_hands.busy() && steady(drawn && m_frames > 10)))
                return;
            check(board != nullptr, "the board with a card of the script's kind opens");
            check(drawn, "the card of the script's kind shows what its script drew");
            check(!passed_over("AddBoardCard"), "the window takes the script's card kind");
            screenshot(ctx, "board");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    wendle_app::app::BoardTab* board_tab() const
    {
        auto& boards = m_app->tabs_mut().boards;
        return boards.empty() || !boards[0].doc ? nullptr : &boards[0];
    }

    void open_board()
    {
        m_app->open_looking(m_notes / BOARD_NAME, true);
        next(Stage::Board);
    }
};

int run_commands_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    (void)home.dir.write(std::string("Notes/") + BOARD_NAME, TASK_BOARD);
    if (!install_fixture_plugin(vault, home.dir.path() / ".config" / "wendle", TASKS))
        return 1;
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<Driver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_commands_checks

int wendle_check::plugin_commands_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_commands OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_commands_checks::COMMANDS_OWN_DISPLAY },
        plugin_commands_checks::run_commands_check);
}
