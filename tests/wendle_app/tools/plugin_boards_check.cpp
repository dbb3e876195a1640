// A plugin's script changing a board and a drawing open in wendle's real
// window, through the real start-up in a throwaway home whose configuration
// folder holds one plugin approved to read and write notes. Its `load` opens
// a board, adds two cards and connects them, then opens a drawing and adds a
// rectangle with a label bound to it:
// - each tab shows the change while its file is still as it was (the tab's
//   own saving writes it later), and each change is one undo step there;
// - the board's change is in the plugin's log.
//   wendle_app_checks plugin_boards OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_board.png and OUT-PREFIX_drawing.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display, 1 when a check fails.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "window_checks.hpp"

namespace plugin_boards_checks {

using namespace wendle_check;

constexpr char const* BOARDS_OWN_DISPLAY = "WENDLE_PLUGIN_BOARDS_CHECK_OWN_DISPLAY";
constexpr char const* BOARDS_PLUGIN = "acme.layout";

constexpr char const* BOARD = R"({"nodes":[
{"id":"old","type":"text","text":"Already on the board","x":0,"y":-200,"width":300,"height":100}
],"edges":[]})";
constexpr char const* SKETCH = R"({"type":"excalidraw","version":2,"elements":[],"appState":{}})";

constexpr char const* BOARDS_SCRIPT = R"(use wendle::{boards, drawings};
pub fn load() {
    boards::open("Laid out");
    let first = boards::add("Laid out", #{ text: "Added by a script", x: 0, y: 0, width: 300, height: 120, color: "4" });
    let second = boards::add("Laid out", #{ text: "Then this one", x: 460, y: 0, width: 300, height: 120 });
    boards::connect("Laid out", first, second, #{ label: "next" });
    drawings::open("Sketched");
    drawings::add("Sketched", [
        #{ type: "rectangle", id: "box", x: 0, y: 0, width: 320, height: 140, backgroundColor: "#a5d8ff",
           fillStyle: "solid", strokeColor: "#1971c2", strokeWidth: 2 },
        #{ type: "text", id: "label", text: "A script's label", fontSize: 24, textAlign: "center", containerId: "box" },
    ]);
}
)";

enum class BoardsStage { Opening, Changed, BoardShown, DrawingShown, Done };

class BoardsDriver final : public Staged<BoardsStage> {
public:
    using Staged::Staged;

private:
    wendle_app::app::BoardTab* board_tab() const
    {
        auto& boards = m_app->tabs_mut().boards;
        return boards.empty() || !boards[0].doc ? nullptr : &boards[0];
    }
    wendle_app::app::DrawingTab* drawing_tab() const
    {
        auto& drawings = m_app->tabs_mut().drawings;
        return drawings.empty() || !drawings[0].view ? nullptr : &drawings[0];
    }
    std::string on_disk(char const* name) const { return read_file(m_notes / name); }
    static bool logged(std::string const& message)
    {
        return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
            return entry.plugin == BOARDS_PLUGIN && entry.message == message;
        }) > 0;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case BoardsStage::Opening:
            if (!opened())
                return;
            next(BoardsStage::Changed);
            return;
        case BoardsStage::Changed: {
            wendle_app::app::BoardTab* board = board_tab();
            wendle_app::app::DrawingTab* drawing = drawing_tab();
            bool const boarded = board && board->doc->board.nodes.size() == 3 && board->doc->board.edges.size() == 1;
            bool const drawn = drawing && drawing->view->drawing.elements.size() == 2;
            if (waiting_for(boarded && drawn))
                return;
            check(boarded, "the script's two cards and their arrow are on the open board");
            check(drawn, "the script's rectangle and its label are in the open drawing");
            if (!boarded || !drawn)
                return next(BoardsStage::Done);
            check(on_disk("Laid out.canvas") == BOARD, "the board's file waits for its tab's saving");
            check(on_disk("Sketched.excalidraw") == SKETCH, "the drawing's file waits for its tab's saving");
            check(board->doc->undo.size() == 3, "each change to the board is one undo step");
            check(drawing->view->undo.size() == 1, "the drawing's change is one undo step");
            check(logged("Changed Laid out"), "the plugin's log says it changed the board");
            auto const& elements = drawing->view->drawing.elements;
            auto const label = std::ranges::find(elements, "label", &wendle_core::excalidraw::Element::id);
            check(label != elements.end() && label->x > 0.0f && label->y > 0.0f && label->x + label->width < 320.0f,
                "the label sits inside its rectangle");
            m_app->activate_id(board->id);
            board->view->fit();
            next(BoardsStage::BoardShown);
            return;
        }
        case BoardsStage::BoardShown:
            if (waiting_for(m_frames > 10 && steady(m_app->focused_board().has_value())))
                return;
            screenshot(ctx, "board");
            m_app->activate_id(drawing_tab()->id);
            // Fitted again to what it now holds.
            drawing_tab()->view->fitted = false;
            next(BoardsStage::DrawingShown);
            return;
        case BoardsStage::DrawingShown:
            if (waiting_for(steady(m_app->focused_drawing().has_value() && drawing_tab()->view->fitted)))
                return;
            screenshot(ctx, "drawing");
            next(BoardsStage::Done);
            return;
        case BoardsStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_boards_check(Arguments const& args)
{
    std::string const look = args.get("--theme");
    Home const home(args.get("--vault"), "mode\t" + look + "\nwelcome_seen\ttrue\n");
    (void)home.dir.write("Notes/Laid out.canvas", BOARD);
    (void)home.dir.write("Notes/Sketched.excalidraw", SKETCH);
    std::string const folder = std::string(".config/wendle/plugins/") + BOARDS_PLUGIN;
    (void)home.dir.write(folder + "/plugin.toml",
        std::string("id = \"") + BOARDS_PLUGIN
            + "\"\nname = \"Layout\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n"
              "permissions = [\"notes.read\", \"notes.write\"]\n");
    (void)home.dir.write(folder + "/main.rn", BOARDS_SCRIPT);
    // Approved already, so the launch itself starts the script.
    (void)home.dir.write(".config/wendle/plugins/grants.toml",
        std::string("[plugins.\"") + BOARDS_PLUGIN
            + "\"]\nversion = \"1.0.0\"\nenabled = true\npermissions = [\"notes.read\", \"notes.write\"]\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX") };
    int const code = run_checks(driven_by<BoardsDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_boards_checks

int wendle_check::plugin_boards_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_boards OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_boards_checks::BOARDS_OWN_DISPLAY },
        plugin_boards_checks::run_boards_check);
}
