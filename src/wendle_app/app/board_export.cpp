// The "Export the board" dialog: the board of a board tab written to a file
// of its own outside the vault, as JSON Canvas, SVG or PNG.

#include "wendle_app/app/board_export.hpp"

#include <array>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/board_export_steps.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/export.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/svg_raster.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;
using gui::Rect;

namespace board_export {

    // Has to agree with the rows show_board_export draws, each further row being 36 high. PNG with
    // cards picked gives 304, SVG with none picked 232, and JSON Canvas with none picked 196.
    float height(std::uint8_t format, bool any_picked)
    {
        return 268.0f + (format == PNG ? 36.0f : 0.0f) - (format == JSON_CANVAS ? 36.0f : 0.0f)
            - (any_picked ? 0.0f : 36.0f);
    }

    // "plans/Week.canvas" exported as SVG gives "Week.svg", and an empty path exported as JSON
    // Canvas gives "Board.canvas". The remainder keeps a format past the end of the table inside
    // it.
    std::string proposed_name(fs::path const& board, std::uint8_t format)
    {
        std::string const stem = board.filename().empty() ? std::string() : board.stem().native();
        return fmt::format(
            "{}.{}", stem.empty() ? std::string("Board") : stem, FORMATS[format % FORMATS.size()].extension);
    }

    // Draws the board held in the tab's document, so the picture shows what is in memory rather
    // than what was last saved.
    std::optional<std::string> picture(BoardTab const& tab, wendle_ui::theme::Theme const& theme,
        std::shared_ptr<wendle_fs::Fs> const& fs, std::optional<fs::path> const& vault,
        std::optional<std::vector<std::string>> const& picked, bool background)
    {
        if (!tab.doc || !fs)
            return std::nullopt;
        wendle_perf::Span const span("board export svg");
        wendle_editor::board::export_::Options options;
        if (picked)
            options.only = *picked;
        options.background = background;
        fs::path const parent = tab.path.parent_path();
        // A bare file name has an empty parent, which is passed on as no folder rather than as an
        // empty path.
        std::optional<fs::path> const folder = parent.empty() ? std::nullopt : std::optional<fs::path>(parent);
        return wendle_editor::board::export_::svg(tab.doc->board, theme, *fs, vault, folder, options);
    }

} // namespace board_export

namespace {

    bool any_picked(BoardTab const& tab)
    {
        // A tab without a view counts as having nothing picked.
        return tab.view && !tab.view->selected.empty();
    }

} // namespace

/// Opens the export dialog of the board tab `tab`; an unknown tab does nothing.
void WendleApp::open_board_export(std::uint64_t tab)
{
    BoardTab const* board = m_tabs.board(tab);
    if (!board)
        return;
    BoardExport state;
    state.tab = tab;
    // With cards selected the dialog starts out limited to them; the other choices start from
    // BoardExport's defaults.
    state.picked_only = any_picked(*board);
    m_modals.board_export = state;
}

// Draws the dialog for one frame and acts on what was pressed in it. The widgets change a local
// copy of the state, which is stored again after the drawing.
void BoardExportSteps::show_board_export(WendleApp& app, gui::Context& ctx)
{
    using namespace board_export;
    // Stands back while a file chooser is open.
    if (!app.m_modals.board_export || app.m_asking)
        return;
    BoardExport state = *app.m_modals.board_export;
    BoardTab const* tab = app.m_tabs.board(state.tab);
    // The board's tab closed meanwhile: nothing is left to export.
    if (!tab) {
        app.m_modals.board_export.reset();
        return;
    }
    // Read afresh on each call, as the selection may change while the dialog is up. The height and
    // the first row follow it.
    bool const picked = any_picked(*tab);
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    bool closed = false;
    bool write = false;
    // Measured with the format from before this frame's click. A new choice changes the rows at
    // once and the card's height on the next frame.
    gui::Vec2 const size { WIDTH, height(state.format, picked) };
    bool const dismissed = kit.modal(ctx, "board-export", size, [&](gui::ui::Ui& ui, Rect const& card) {
        Rect const inner = Rect::from_min_max(
            { card.min.x + 26.0f, card.min.y + 20.0f }, { card.max.x - 26.0f, card.max.y - 20.0f });
        kit.heading(ui, "Export the board", inner.min, inner.width() - 40.0f,
            "Written to a file of its own, outside the vault.");
        closed = kit.modal_close(ui, inner, gui::id::make("be-close"));

        float top = inner.min.y + 64.0f;
        Rect const kind = kit.modal_row(ui, inner, "Kind", top, inner.width() - 92.0f);
        std::array<std::string_view, FORMATS.size()> labels {};
        for (std::size_t i = 0; i < FORMATS.size(); ++i)
            labels[i] = FORMATS[i].label;
        if (auto chosen = kit.segmented(ui, kind, gui::id::make("be-format"), labels, state.format))
            state.format = static_cast<std::uint8_t>(*chosen);
        // The first row under the choice of kind sits a little further down.
        float gap = 42.0f;
        // For a PNG with cards picked the rows sit 64, 106, 142 and 178 below the inner top: one
        // step of 42, then steps of 36.
        if (picked) {
            top += gap;
            gap = 36.0f;
            Rect const sw = kit.modal_row(ui, inner, "Only the cards picked", top, 44.0f);
            (void)kit.switch_(ui, sw, gui::id::make("be-picked"), state.picked_only);
        }
        // JSON Canvas holds the cards themselves and not a picture, so there is no page to paint
        // behind them.
        if (state.format != JSON_CANVAS) {
            top += gap;
            gap = 36.0f;
            Rect const sw = kit.modal_row(ui, inner, "Paint the page behind it", top, 44.0f);
            (void)kit.switch_(ui, sw, gui::id::make("be-background"), state.background);
        }
        if (state.format == PNG) {
            top += gap;
            Rect const step = kit.modal_row(ui, inner, "Drawn at", top, 150.0f);
            (void)kit.stepper(ui, step, gui::id::make("be-scale"), state.scale, 1.0f, 4.0f, 1.0f, "x");
        }
        write = kit.modal_action(ui, inner, gui::id::make("be-write"), wendle_ui::icons::Icon::Check, "Export");
    });
    // Stored before the exits below, so a switch flipped in this frame is kept for the next; the
    // exits that close the dialog clear it again.
    app.m_modals.board_export = state;
    if (write) {
        app.m_modals.board_export.reset();
        // Nothing draws boards as pictures in this build: say so before a
        // file is chosen, rather than failing after.
        if (state.format != JSON_CANVAS && !app.m_board_svg) {
            app.flash("Exporting a board as a picture isn't available yet", app.m_now);
            return;
        }
        // Holds the tab's id and copies of the choices, since the tab may close or its selection
        // change while the file is being chosen.
        ExportJob job;
        job.tab = state.tab;
        job.format = state.format;
        job.scale = state.scale;
        job.background = state.background;
        // Tests the selection as well as the switch, because the switch may still be on after the
        // selection was cleared. In that case the whole board is exported.
        if (state.picked_only && picked)
            job.picked = tab->view->selected;
        Format const& format = FORMATS[state.format % FORMATS.size()];
        // Without a usable HOME the chooser is given no starting folder.
        std::optional<fs::path> start;
        if (char const* home = std::getenv("HOME"); home && *home)
            start = fs::path(home);
        app.m_asking = FolderAsk::open(fmt::format("Export the board as {}", format.label), start,
            FolderAsk::Mode::Save, std::string(format.extension));
        app.m_asking->purpose = FolderAsk::For::BoardExport;
        app.m_asking->filter = std::string(format.label);
        app.m_asking->name = proposed_name(tab->path, state.format);
        // Waits here until export_chosen takes it; the purpose set above marks the chooser's
        // answer as meant for a board export.
        app.m_export_job = std::move(job);
        return;
    }
    if (dismissed || closed || ctx.input().key_pressed(gui::Key::Escape))
        app.m_modals.board_export.reset();
}

// Finishes what show_board_export began, with the path chosen or none after a cancel.
void BoardExportSteps::export_chosen(WendleApp& app, std::optional<fs::path> picked)
{
    using namespace board_export;
    // Taken out whatever the answer, so a cancelled export can't be picked up by a later one.
    std::optional<ExportJob> const job = std::exchange(app.m_export_job, std::nullopt);
    // A cancel writes nothing, and so does a board whose tab has gone.
    if (!job || !picked)
        return;
    // Looked up again by id. The board is written as it stands now, including edits made since
    // Export was pressed.
    BoardTab const* tab = app.m_tabs.board(job->tab);
    if (!tab || !tab->doc)
        return;
    fs::path const& path = *picked;
    // Named so that the span below has something living to point at; an empty span stands for
    // every card.
    std::vector<std::string> const none;
    std::span<std::string const> const only = job->picked ? std::span<std::string const>(*job->picked) : none;
    std::string bytes;
    if (job->format == JSON_CANVAS) {
        bytes = wendle_editor::board::export_::json(tab->doc->board, only);
    } else {
        // Both picture formats start as SVG, and a PNG is then rastered from it at the chosen
        // scale.
        std::optional<std::string> svg = app.m_board_svg
            ? app.m_board_svg(*tab, app.m_theme, app.m_fs, app.m_vault_path, job->picked, job->background)
            : std::nullopt;
        std::optional<std::vector<std::uint8_t>> png;
        if (svg && job->format == PNG) {
            wendle_perf::Span const span("board export png");
            png = wendle_ui::svg_raster::to_png(*svg, job->scale);
        }
        // A PNG needs both steps to succeed, while an SVG needs just the first.
        if (!svg || (job->format == PNG && !png)) {
            app.flash("Couldn't draw the board as a picture", app.m_now);
            return;
        }
        // The PNG is set only when that format was asked for, so its presence alone tells which
        // bytes to write.
        bytes = png ? std::string(png->begin(), png->end()) : std::move(*svg);
    }
    // Written whole or not at all: a failed overwrite keeps the old file.
    if (auto written = wendle_fs::atomic::write(path, bytes); !written) {
        app.flash(fmt::format("Couldn't write {}: {}", path.string(), written.error().message()), app.m_now);
        return;
    }
    app.exported("Board exported", path);
}

} // namespace wendle_app::app
