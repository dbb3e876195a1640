// Making boards and drawings: written empty through the vault's storage,
// never over a file already there, then opened in a tab of their own.

#include "wendle_app/app/boards.hpp"

#include <fmt/format.h>

#include "wendle_app/app.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/excalidraw/drawing.hpp"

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

bool WendleApp::make_empty(fs::path const& path, std::string_view text, std::string_view failure)
{
    auto fail = [&](std::string_view why) {
        flash(fmt::format("{}: {}", failure, why), m_now);
        return false;
    };
    if (!m_vault_path || !m_fs)
        return fail("no vault is open");
    if (taken_in_vault(path))
        return fail(fmt::format("\u201c{}\u201d is there already", path.filename().string()));
    if (auto made = create_in_vault(path, text); !made)
        return fail(made.error().message());
    rescan_from(std::nullopt, std::nullopt);
    open_looking(path, true);
    return true;
}

void WendleApp::make_board(fs::path const& path)
{
    trace("make_board " + path.filename().string());
    (void)make_empty(path, empty_board_text(), "Couldn't make a canvas");
}

void WendleApp::make_drawing(fs::path const& path)
{
    trace("make_drawing " + path.filename().string());
    (void)make_empty(path, empty_drawing_text(), "Couldn't make a drawing");
}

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

} // namespace wendle_app::app
