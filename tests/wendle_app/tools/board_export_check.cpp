// A board exported as pictures from wendle's real window, with keys and
// clicks synthesized by xdotool: on Plan.canvas the palette's "Export the
// board" opens the export dialog, a click on "SVG" and on "Export" opens the
// picker offering "Plan.svg", Enter writes it, and xmllint reads it and
// rsvg-convert draws it; the same with "PNG" writes a PNG that pngcheck
// accepts. Then a note embedding ![[Plan.canvas]] shows the board as a
// picture.
//   wendle_app_checks board_export OUT-PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT-PREFIX_board.png (the board in its tab), _dialog.png,
// _svg.png (rsvg-convert's drawing of the exported SVG), _png.png (the
// exported PNG itself) and _embed.png (the note) to look at. Takes a display
// of its own (Xvfb). Exits 77 (a skip for CTest) without a display,
// xdotool, xmllint, rsvg-convert or pngcheck, 1 when a check fails.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "support/missing.hpp"
#include "wendle_app/app.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/images.hpp"
#include "window_checks.hpp"

namespace board_export_checks {

using namespace wendle_check;
namespace fs = std::filesystem;

constexpr char const* OWN_DISPLAY = "WENDLE_BOARD_EXPORT_CHECK_OWN_DISPLAY";
constexpr char const* COMMAND = "Export the board";
constexpr char const* NOTE = "Plan note.md";

enum class Stage {
    Opening,
    Fitted,
    Typed,
    Dialog,
    Chosen,
    Picking,
    Written,
    Embedding,
    Embedded,
    Done,
};

bool runs(std::string const& command)
{
    return std::system(command.c_str()) == 0;
}

std::string shell_word(fs::path const& path)
{
    return "'" + path.string() + "'";
}

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, setup)
        , m_prefix(setup.out)
    {
    }

private:
    fs::path plan() const { return m_notes / "Plan.canvas"; }
    /// The picker starts in the home folder.
    fs::path written() const { return m_notes.parent_path() / (std::string("Plan.") + m_format); }
    std::string out(std::string_view name) const { return m_prefix + "_" + std::string(name) + ".png"; }

    wendle_editor::board::BoardView* view() const
    {
        for (wendle_app::app::BoardTab& tab : m_app->tabs_mut().boards)
            if (tab.path == plan() && tab.view && m_app->shown_path() == plan())
                return tab.view.get();
        return nullptr;
    }

    void palette()
    {
        m_hands.run({ focus(), "key ctrl+shift+p", "await palette", std::string("type --delay 50 '") + COMMAND + "'" });
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_app->open_looking(plan(), true);
            next(Stage::Fitted);
            return;
        case Stage::Fitted: {
            wendle_editor::board::BoardView* shown = view();
            bool const fitted = shown && shown->fitted && drawn_at(ctx, shown->id()).has_value();
            if (waiting_for(steady(fitted)))
                return;
            check(fitted, "Plan.canvas opens in a board tab");
            if (!fitted)
                return next(Stage::Done);
            screenshot(ctx, "board");
            palette();
            next(Stage::Typed);
            return;
        }
        case Stage::Typed: {
            std::optional<std::size_t> const row = palette_row(*m_app, COMMAND);
            if (waiting_for(row.has_value() && !m_hands.busy()))
                return;
            check(row.has_value(), "the palette offers \"Export the board\" on a board");
            std::vector<std::string> hands;
            for (std::size_t i = 0; i < row.value_or(0); ++i)
                hands.push_back("key Down");
            hands.push_back("key Return");
            m_hands.run(std::move(hands));
            next(Stage::Dialog);
            return;
        }
        case Stage::Dialog: {
            bool const open = m_app->modals().board_export.has_value() && labelled(ctx, m_label).has_value();
            if (waiting_for(steady(open) && !m_hands.busy()))
                return;
            check(open, "the command opens the export dialog");
            if (!open)
                return next(Stage::Done);
            (void)click_labelled(ctx, m_label);
            next(Stage::Chosen);
            return;
        }
        case Stage::Chosen: {
            auto const& state = m_app->modals().board_export;
            bool const chosen = state && state->format == (m_format == "svg" ? 1 : 2);
            if (waiting_for(steady(chosen) && !m_hands.busy()))
                return;
            check(chosen, std::string("a click on ") + m_label + " picks it");
            if (m_format == "svg")
                screenshot(ctx, "dialog");
            if (!click_labelled(ctx, "Export"))
                check(false, "the dialog shows its Export button");
            next(Stage::Picking);
            return;
        }
        case Stage::Picking: {
            bool const asking = m_app->asking() && m_app->asking()->name == written().filename().string();
            if (waiting_for(steady(asking) && !m_hands.busy()))
                return;
            check(asking, "the picker offers " + written().filename().string());
            m_hands.run({ focus(), "key Return" });
            next(Stage::Written);
            return;
        }
        case Stage::Written: {
            bool const done = fs::exists(written()) && !m_app->asking();
            if (waiting_for(done && !m_hands.busy()))
                return;
            check(done, "Enter in the picker writes " + written().filename().string());
            if (m_format == "svg") {
                check(runs("xmllint --noout " + shell_word(written())), "xmllint reads the exported SVG");
                check(runs("rsvg-convert " + shell_word(written()) + " -o " + shell_word(fs::path(out("svg")))),
                    "rsvg-convert draws the exported SVG");
                // Again as a PNG.
                m_format = "png";
                m_label = "PNG";
                palette();
                next(Stage::Typed);
                return;
            }
            check(runs("pngcheck -q " + shell_word(written())), "pngcheck accepts the exported PNG");
            std::error_code copied;
            fs::copy_file(written(), out("png"), fs::copy_options::overwrite_existing, copied);
            check(!copied, "the exported PNG is kept to look at");
            next(Stage::Embedding);
            return;
        }
        case Stage::Embedding:
            m_app->open_looking(m_notes / NOTE, true);
            next(Stage::Embedded);
            return;
        case Stage::Embedded: {
            // The board drawn into a picture by the decode workers, then laid
            // out in the note.
            wendle_ui::images::Shown const shown = m_app->images_mut().get_with("Plan.canvas", m_notes, m_notes);
            auto const* ready = std::get_if<wendle_ui::images::shown::Ready>(&shown);
            bool const drawn = ready && m_app->shown_path() == m_notes / NOTE;
            if (waiting_for(steady(drawn) && m_frames > 0))
                return;
            check(drawn, "the note shows Plan.canvas as a picture");
            // The cards span 1240 by 1160 units, and the connection from the
            // hose's right side round to Pick's loops 44 past them; the
            // margin makes it 1364 by 1240.
            float const ratio = ready && ready->size.y > 0.0f ? ready->size.x / ready->size.y : 0.0f;
            check(std::abs(ratio - 1364.0f / 1240.0f) < 0.01f, "the picture has the board's proportions");
            screenshot(ctx, "embed");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::string m_format = "svg";
    std::string m_label = "SVG";
    std::string const m_prefix;
};

int run_check(Arguments const& args)
{
    for (char const* tool : { "xmllint", "rsvg-convert", "pngcheck" }) {
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
            return wendle_test::missing_exit(tool, "scripts/setup");
    }
    Home const home(fs::path(args.get("--vault")), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    (void)home.dir.write(std::string("Notes/") + NOTE, "# Plan\n\nThe garden as it stands:\n\n![[Plan.canvas]]\n");
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true }),
        TOP_LEFT);
}

} // namespace board_export_checks

int wendle_check::board_export_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks board_export OUT-PREFIX --theme dark|light --vault FIXTURE",
            .own_display = board_export_checks::OWN_DISPLAY },
        board_export_checks::run_check);
}
