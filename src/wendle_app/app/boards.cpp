// Making boards and drawings: written empty through the vault's storage,
// never over a file already there, then opened in a tab of their own. And
// the changes scripts make to boards: through the open tab as one undo
// step, else read, changed and written back at once.

#include "wendle_app/app/boards.hpp"

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_app/app/board_changes.hpp"
#include "wendle_app/app/boards_steps.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/rewrite.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

namespace {

    constexpr unsigned LAST_NUMBER = 999;

} // namespace

std::string empty_board_text()
{
    return "{\n\t\"nodes\":[],\n\t\"edges\":[]\n}";
}

std::string empty_drawing_text()
{
    return wendle_core::excalidraw::Drawing {}.to_json();
}

std::optional<fs::path> free_name(fs::path const& folder, std::string_view stem, std::string_view extension,
    std::function<bool(fs::path const&)> const& taken)
{
    fs::path candidate = folder / fmt::format("{}{}", stem, extension);
    if (!taken(candidate))
        return candidate;
    for (unsigned number = 1; number <= LAST_NUMBER; ++number) {
        candidate = folder / fmt::format("{} {}{}", stem, number, extension);
        if (!taken(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool BoardsSteps::make_empty(WendleApp& app, fs::path const& path, std::string_view text, std::string_view failure)
{
    auto fail = [&](std::string_view why) {
        app.flash(fmt::format("{}: {}", failure, why), app.m_now);
        return false;
    };
    if (!app.m_vault_path || !app.m_fs)
        return fail("no vault is open");
    if (app.taken_in_vault(path))
        return fail(fmt::format("\u201c{}\u201d is there already", path.filename().string()));
    if (auto made = app.create_in_vault(path, text); !made)
        return fail(made.error().message());
    app.rescan_from(std::nullopt, std::nullopt);
    app.open_looking(path, true);
    return true;
}

/// Writes an empty board at `path`, never over a file, and opens it;
/// a failure is flashed as "Couldn't make a canvas: {}".
void WendleApp::make_board(fs::path const& path)
{
    trace("make_board " + path.filename().string());
    (void)BoardsSteps::make_empty(*this, path, empty_board_text(), "Couldn't make a canvas");
}

/// Writes an empty drawing at `path` the same way; "Couldn't make a
/// drawing: {}".
void WendleApp::make_drawing(fs::path const& path)
{
    trace("make_drawing " + path.filename().string());
    (void)BoardsSteps::make_empty(*this, path, empty_drawing_text(), "Couldn't make a drawing");
}

/// Makes "Untitled.canvas" (numbered like notes when taken) in `folder`,
/// none: the vault's top, and opens it.
void WendleApp::new_board(std::optional<fs::path> folder)
{
    // With no vault, or with every name taken, there is nothing to tell.
    if (!m_vault_path)
        return;
    std::optional<fs::path> const path = free_name(folder.value_or(*m_vault_path), "Untitled", ".canvas",
        [&](fs::path const& candidate) { return taken_in_vault(candidate); });
    if (path)
        make_board(*path);
}

/// Makes "Untitled.excalidraw" the same way.
void WendleApp::new_drawing(std::optional<fs::path> folder)
{
    // With no vault, or with every name taken, there is nothing to tell.
    if (!m_vault_path)
        return;
    std::optional<fs::path> const path = free_name(folder.value_or(*m_vault_path), "Drawing", ".excalidraw",
        [&](fs::path const& candidate) { return taken_in_vault(candidate); });
    if (path)
        make_drawing(*path);
}

wendle_script::Answer BoardsSteps::board_changed(WendleApp& app, fs::path const& path, bool create,
    std::function<BoardOutcome(wendle_core::board::Board&)> const& change)
{
    auto answer = [](BoardOutcome const& done) {
        if (!done)
            return wendle_script::Answer::failed(done.error());
        return *done ? wendle_script::Answer::value(**done) : wendle_script::Answer::done();
    };
    for (BoardTab& tab : app.m_tabs.boards) {
        if (!tab.doc || !wendle_core::vault::PathEqual {}(tab.path, path))
            continue;
        // Changed on a copy, so a failure leaves the tab as it was; the
        // tab's own saving writes it.
        wendle_core::board::Board copy = tab.doc->board;
        BoardOutcome const done = change(copy);
        if (done)
            tab.doc->change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()) = std::move(copy);
        return answer(done);
    }
    wendle_core::board::Board board;
    if (wendle_shared::Result<std::string> const text = app.read_in_vault(path); text) {
        auto parsed = wendle_core::board::Board::parse(*text);
        if (!parsed)
            return wendle_script::Answer::failed(parsed.error().message());
        board = std::move(*parsed);
    } else if (!create) {
        return wendle_script::Answer::failed(fmt::format("there's no board \u201c{}\u201d", rewrite::file_stem(path)));
    }
    BoardOutcome const done = change(board);
    if (!done)
        return answer(done);
    bool const existed = app.taken_in_vault(path);
    if (path.has_parent_path())
        (void)app.make_dirs_in_vault(path.parent_path());
    {
        // The write waits for the background writer on the UI thread.
        wendle_perf::Span const span("board change: write");
        if (auto written = app.write_in_vault(path, board.to_json()); !written)
            return wendle_script::Answer::failed(written.error().message());
    }
    app.m_images.forget(path);
    if (!existed)
        app.rescan_from(std::nullopt, std::nullopt);
    return answer(done);
}

/// A script's change to the board at `path`, or the whole board it writes
/// there: through its open tab as one undo step, else read, changed and
/// written back.
wendle_script::Answer WendleApp::change_board(
    std::string_view plugin, fs::path const& path, wendle_script::BoardChange const& change)
{
    auto ready = ready_change(change, plugin, *m_plugin_cards);
    if (!ready)
        return wendle_script::Answer::failed(std::move(ready.error()));
    return BoardsSteps::board_changed(
        *this, path, false, [&](wendle_core::board::Board& board) { return apply_change(board, *ready); });
}

wendle_script::Answer WendleApp::edit_board(fs::path const& path, wendle_core::board::Board board)
{
    return BoardsSteps::board_changed(
        *this, path, true, [&](wendle_core::board::Board& now) -> BoardsSteps::BoardOutcome {
            now = std::move(board);
            return std::nullopt;
        });
}

} // namespace wendle_app::app
