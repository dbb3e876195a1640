// New boards and drawings: written empty, opened in a tab of their own,
// numbered like notes, and never written over a file already there.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <set>
#include <sstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/boards.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/excalidraw/drawing.hpp"

namespace boards_tests {

using namespace wendle_app;
using app::WendleApp;
namespace fs = std::filesystem;

// Makes boards and drawings in a headless application over a vault in a test home, then checks the
// files, the open tabs and the toast. `new_board` and `new_drawing` choose a free name themselves,
// while `make_board` and `make_drawing` are handed a path and so can run into something already
// there. `free_name` is also tried alone, with a set of paths in place of the disk. `home` is
// declared first and `app` after `headless`, so the application is destroyed before the context it
// runs in and the folder it uses. The vault's folders must exist before `switch_vault`.
struct Making {
    wendle_test::Home home;
    gui::headless::Headless headless { { 900, 600 } };
    std::unique_ptr<WendleApp> app;
    fs::path vault;

    Making()
    {
        vault = home.path() / "Notes";
        fs::create_directories(vault / "Plans");
        std::ofstream(vault / "Plans" / "Start.md") << "# Start\n";
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, false);
        // The tour that opens by itself for a new user would cover the window.
        app->settings_mut().welcome_seen = true;
        app->switch_vault(vault);
    }
    // A file that can't be opened reads as an empty string, so a missing board shows up as a
    // mismatch in the comparison.
    std::string read(fs::path const& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // An empty string means no toast, which lets a test compare without looking into an empty
    // optional.
    std::string toast() const { return app->toast() ? app->toast()->first : std::string(); }
};

TEST(Boards, NewOnesAreWrittenEmptyAndOpened)
{
    Making m;
    m.app->new_board();
    // "Untitled.canvas" is taken by now, so this one becomes "Untitled 1.canvas". Names are
    // counted for each folder, so the next call starts over at "Untitled.canvas" in Plans.
    m.app->new_board();
    m.app->new_board(m.vault / "Plans");
    m.app->new_drawing();
    m.app->new_drawing(m.vault / "Plans");

    for (fs::path const name : { "Untitled.canvas", "Untitled 1.canvas", "Plans/Untitled.canvas" }) {
        SCOPED_TRACE(name.string());
        EXPECT_EQ(m.read(m.vault / name), "{\n\t\"nodes\":[],\n\t\"edges\":[]\n}");
    }
    for (fs::path const name : { "Drawing.excalidraw", "Plans/Drawing.excalidraw" }) {
        SCOPED_TRACE(name.string());
        auto drawing = wendle_core::excalidraw::Drawing::parse(m.read(m.vault / name));
        ASSERT_TRUE(drawing);
        EXPECT_TRUE(drawing->elements.empty());
    }
    auto const& tabs = m.app->tabs();
    ASSERT_EQ(tabs.boards.size(), 3u);
    EXPECT_EQ(tabs.boards[1].path, m.vault / "Untitled 1.canvas");
    ASSERT_EQ(tabs.drawings.size(), 2u);
    EXPECT_EQ(tabs.drawings[0].path, m.vault / "Drawing.excalidraw");
    EXPECT_EQ(tabs.drawings[1].path, m.vault / "Plans" / "Drawing.excalidraw");
    EXPECT_EQ(m.toast(), "");
}

TEST(Boards, FreeNamesRunFromUntitledToUntitled999)
{
    std::set<fs::path> taken { "/v/Untitled.canvas", "/v/Untitled 1.canvas" };
    auto is_taken = [&](fs::path const& p) { return taken.contains(p); };
    EXPECT_EQ(app::free_name("/v", "Untitled", ".canvas", is_taken), fs::path("/v/Untitled 2.canvas"));
    // Fills 3 to 998; with the plain name, 1 and 2 taken as well, 999 is the last one free.
    for (int n = 3; n <= 998; ++n)
        taken.insert(fmt::format("/v/Untitled {}.canvas", n));
    taken.insert("/v/Untitled 2.canvas");
    EXPECT_EQ(app::free_name("/v", "Untitled", ".canvas", is_taken), fs::path("/v/Untitled 999.canvas"));
    taken.insert("/v/Untitled 999.canvas");
    // The plain name and the numbers 1 to 999 make a thousand names. After them the search gives
    // up rather than going on to 1000.
    EXPECT_EQ(app::free_name("/v", "Untitled", ".canvas", is_taken), std::nullopt);

    // All thousand taken in the vault: no board, and nothing to read about it.
    Making m;
    std::ofstream(m.vault / "Untitled.canvas") << "{}";
    for (int n = 1; n <= 999; ++n)
        std::ofstream(m.vault / fmt::format("Untitled {}.canvas", n)) << "{}";
    m.app->new_board();
    // Running out of names ends quietly: no tab is opened and no toast is shown.
    EXPECT_TRUE(m.app->tabs().boards.empty());
    EXPECT_EQ(m.toast(), "");
}

TEST(Boards, AFailureIsToldAndNothingIsWrittenOver)
{
    Making m;
    std::ofstream(m.vault / "Kept.canvas") << "{\"nodes\":[{\"id\":\"a\"}]}";
    std::ofstream(m.vault / "file") << "x";
    struct Case {
        std::string_view name;
        bool board;
        fs::path path;
        std::string toast;
    };
    // The first text is the whole message. The second stops at the colon, because the reason after
    // it depends on the system, so the check below compares beginnings.
    Case const cases[] = {
        { "a board already there", true, m.vault / "Kept.canvas",
            "Couldn't make a canvas: \u201cKept.canvas\u201d is there already" },
        { "a drawing below a file", false, m.vault / "file" / "x.excalidraw", "Couldn't make a drawing: " },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.board)
            m.app->make_board(c.path);
        else
            m.app->make_drawing(c.path);
        EXPECT_TRUE(m.toast().starts_with(c.toast)) << m.toast();
    }
    // The board that was in the way must keep its exact text, even though its node lacks the
    // fields a full card has.
    EXPECT_EQ(m.read(m.vault / "Kept.canvas"), "{\"nodes\":[{\"id\":\"a\"}]}");
    EXPECT_TRUE(m.app->tabs().boards.empty());
    EXPECT_TRUE(m.app->tabs().drawings.empty());
}

} // namespace boards_tests
