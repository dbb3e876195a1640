// The file a script's path text names as a board, a drawing or a note.

#include <gtest/gtest.h>

#include <array>

#include <fmt/format.h>

#include "wendle_app/app/script_paths.hpp"

namespace script_paths_tests {

namespace fs = std::filesystem;
using wendle_app::app::ScriptFile;

// Puts a table of path texts through script_path once for each ScriptFile kind and compares a
// single string per call, either the returned path or the message of its error. A text without a
// known ending gets the asked kind's own ending added, a fitting ending is kept letter for letter,
// and an ending that belongs elsewhere is refused in the asked kind's wording. A last loop checks
// that each kind fails alike when there is no vault.
TEST(ScriptPaths, OneRuleForBoardsDrawingsAndNotes)
{
    fs::path const vault = "/home/u/Notes";
    constexpr char const* BOARD = "a board (a .canvas file)";
    constexpr char const* DRAWING = "a drawing (an .excalidraw file)";
    constexpr char const* NOTE = "a note";
    // The name is quoted after trimming: a text of three spaces gives an empty name here. Rows
    // that expect this message expect it for all three kinds, so a "..", a colon or a backslash is
    // refused whichever kind is asked for.
    auto bad = [](std::string_view name) { return fmt::format("\u201c{}\u201d isn't a path in the vault", name); };
    auto isnt = [](std::string_view name, std::string_view what) {
        return fmt::format("\u201c{}\u201d isn't {}", name, what);
    };
    // A path, or the failure text, for the board, the drawing and the note.
    struct Case {
        std::string text;
        std::array<std::string, 3> want;
    };
    // The vault path has no slash at its end, so one is added for the joined paths in the table.
    std::string const v = vault.string() + "/";
    std::vector<Case> const cases {
        { "notes/plan", { v + "notes/plan.canvas", v + "notes/plan.excalidraw", v + "notes/plan.md" } },
        { "./notes/plan", { v + "notes/plan.canvas", v + "notes/plan.excalidraw", v + "notes/plan.md" } },
        { "  ././notes/plan ", { v + "notes/plan.canvas", v + "notes/plan.excalidraw", v + "notes/plan.md" } },
        { "/notes/plan", { v + "notes/plan.canvas", v + "notes/plan.excalidraw", v + "notes/plan.md" } },
        { "plan.old", { v + "plan.old.canvas", v + "plan.old.excalidraw", v + "plan.old.md" } },
        { "Plan.CANVAS", { v + "Plan.CANVAS", isnt("Plan.CANVAS", DRAWING), isnt("Plan.CANVAS", NOTE) } },
        { "s.Excalidraw", { isnt("s.Excalidraw", BOARD), v + "s.Excalidraw", isnt("s.Excalidraw", NOTE) } },
        { "Ideas.txt", { isnt("Ideas.txt", BOARD), isnt("Ideas.txt", DRAWING), v + "Ideas.txt" } },
        { "Ideas.markdown", { isnt("Ideas.markdown", BOARD), isnt("Ideas.markdown", DRAWING), v + "Ideas.markdown" } },
        { "Ideas", { v + "Ideas.canvas", v + "Ideas.excalidraw", v + "Ideas.md" } },
        { "report.PDF", { isnt("report.PDF", BOARD), isnt("report.PDF", DRAWING), isnt("report.PDF", NOTE) } },
        { "report.pdf ", { isnt("report.pdf", BOARD), isnt("report.pdf", DRAWING), isnt("report.pdf", NOTE) } },
        { "clip.mov", { isnt("clip.mov", BOARD), isnt("clip.mov", DRAWING), isnt("clip.mov", NOTE) } },
        { "song.mp3", { isnt("song.mp3", BOARD), isnt("song.mp3", DRAWING), isnt("song.mp3", NOTE) } },
        { "logo.svg", { isnt("logo.svg", BOARD), isnt("logo.svg", DRAWING), isnt("logo.svg", NOTE) } },
        { "", { bad(""), bad(""), bad("") } },
        { "   ", { bad(""), bad(""), bad("") } },
        { "..", { bad(".."), bad(".."), bad("..") } },
        { "a/../b", { bad("a/../b"), bad("a/../b"), bad("a/../b") } },
        { "a:b", { bad("a:b"), bad("a:b"), bad("a:b") } },
        { "a\\b", { bad("a\\b"), bad("a\\b"), bad("a\\b") } },
    };
    // Has to keep the order of Case::want, since k indexes both.
    std::array<ScriptFile, 3> const kinds { ScriptFile::Board, ScriptFile::Drawing, ScriptFile::Note };
    for (Case const& c : cases) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            auto const got = wendle_app::app::script_path(vault, c.text, kinds[k]);
            // Folding both outcomes into one string lets a row mix paths and messages, and an
            // unexpected error shows up as its text in the failed comparison.
            std::string const said = got ? got->string() : got.error().message();
            EXPECT_EQ(said, c.want[k]) << "\"" << c.text << "\" as kind " << k;
        }
    }
    for (ScriptFile const kind : kinds) {
        // "plan" has no ending, so it would suit each kind if there were a vault; the missing
        // vault is the one reason left to fail.
        auto const got = wendle_app::app::script_path(std::nullopt, "plan", kind);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), "no vault");
    }
}

} // namespace script_paths_tests
