// The "New vault" and "Export the board" dialogs, drawn by the overlay step
// and answered through the in-window chooser; and the approval question's
// rows of pills.

#include <gtest/gtest.h>

#include <cstdlib>

#include "screen.hpp"
#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app/approvals.hpp"
#include "wendle_app/app/board_export.hpp"
#include "wendle_app/app/new_vault.hpp"
#include "wendle_editor/board/view.hpp"

namespace vault_dialogs_tests {

namespace fs = std::filesystem;
using wendle_app::app::BoardExport;
using wendle_app::app::FolderAsk;
using wendle_app::app::NewVaultDialog;
using wendle_test::Files;
using wendle_test::painted;
using wendle_test::read_file;
using wendle_test::Screen;
using wendle_test::write_file;

// A control that wasn't drawn gives a size of zero by zero, so a comparison with the expected size
// fails plainly instead of reading an empty optional.
gui::Vec2 size_of(Screen const& w, std::string_view id)
{
    auto rect = w.control(id);
    return rect ? rect->size() : gui::Vec2 { 0, 0 };
}

// --- New vault.

struct NewVault : Screen {
    // Clicks and control lookups go by what was drawn, so the dialog gets a frame before any test
    // uses it.
    NewVault()
        : Screen(Files { { "Welcome.md", "# Welcome\n" } })
    {
        app->new_vault();
        frame();
    }
    // The optional is read unchecked, so this may be called only while the dialog is open. Tests
    // that expect it to be closed look at modals().new_vault instead.
    NewVaultDialog const& dialog() const { return *app->modals().new_vault; }
    // Kind 0 is a plain folder and kind 1 an encrypted vault. Each choice's control id is made
    // from the row's id and its index. A failed ASSERT here leaves only this helper, and the
    // calling test goes on.
    void pick_kind(std::size_t kind)
    {
        ASSERT_TRUE(click(gui::id::child(gui::id::make("nv-kind"), static_cast<std::uint64_t>(kind))));
        frame();
    }
};

TEST(NewVaultDialog, ItsSizeFollowsTheKindAndAChangeOfKindForgetsThePlace)
{
    NewVault w;
    // A plain folder needs 232 in height. The encrypted kind adds the line about the passphrase
    // and comes to 258, which is 26 more.
    EXPECT_EQ(size_of(w, "new-vault"), (gui::Vec2 { 470, 232 }));
    EXPECT_TRUE(painted(w.frame(), "Choose\u2026"));
    EXPECT_FALSE(painted(w.frame(), "Its passphrase is asked for next."));

    // The place is put straight into the dialog's state, so no chooser has to be answered here.
    w.app->modals_mut().new_vault->place = w.home.path() / "Trips";
    EXPECT_TRUE(painted(w.frame(), "Trips"));
    w.pick_kind(1);
    EXPECT_TRUE(w.dialog().encrypted);
    // A place chosen for a folder isn't kept for a vault file, so the label goes back to "Choose…"
    // below.
    EXPECT_FALSE(w.dialog().place);
    gui::FullOutput const& encrypted = w.frame();
    EXPECT_TRUE(painted(encrypted, "Its passphrase is asked for next."));
    EXPECT_TRUE(painted(encrypted, "Choose\u2026"));
    EXPECT_EQ(size_of(w, "new-vault"), (gui::Vec2 { 470, 258 }));

    // The byte ff can't occur in UTF-8. The path keeps it as it is, while the painted label shows
    // the replacement character U+FFFD, bytes ef bf bd, in its place.
    w.app->modals_mut().new_vault->place = w.home.path() / "caf\xff.wvault";
    EXPECT_TRUE(painted(w.frame(), "caf\xef\xbf\xbd.wvault"));
    w.pick_kind(0);
    // Equal to a fresh dialog, so neither the kind nor the odd path is left over after switching
    // back.
    EXPECT_EQ(w.dialog(), NewVaultDialog {});
    EXPECT_EQ(size_of(w, "new-vault"), (gui::Vec2 { 470, 232 }));

    ASSERT_TRUE(w.click("nv-close"));
    EXPECT_FALSE(w.app->modals().new_vault);
}

TEST(NewVaultDialog, WhereAndCreateAskForAPlaceAndACancelChangesNothing)
{
    NewVault w;
    // This button only fills in the place. The purpose held by the question is what tells its
    // answer apart from the one that Create asks for further down.
    ASSERT_TRUE(w.click("nv-where"));
    ASSERT_TRUE(w.app->asking());
    EXPECT_EQ(w.app->asking()->purpose, FolderAsk::For::NewVaultPlace);
    EXPECT_EQ(w.app->asking()->title, "The folder the notes live in");
    EXPECT_EQ(w.app->asking()->folder, w.notes) << "it starts in the open vault";
    EXPECT_EQ(w.app->asking()->name, "Notes");
    // The answer is handed in as the chooser would give it, and the dialog is looked at after the
    // next frame.
    w.app->answer_folder(w.home.path() / "Field notes");
    w.frame();
    EXPECT_EQ(w.dialog().place, w.home.path() / "Field notes");
    EXPECT_TRUE(painted(w.frame(), "Field notes"));
    EXPECT_FALSE(fs::exists(w.home.path() / "Field notes")) << "only Create makes it";

    // Create without a place asks first; a cancel leaves the dialog as it was.
    w.pick_kind(1);
    // This has to be a copy. dialog() returns a reference into the live state, and comparing that
    // state with itself would hold whatever the cancel did.
    NewVaultDialog const before = w.dialog();
    // Picking the encrypted kind has just dropped "Field notes", so Create has no place and must
    // ask for one. The question now carries the vault file's extension, filter and proposed name.
    ASSERT_TRUE(w.click("nv-create"));
    ASSERT_TRUE(w.app->asking());
    EXPECT_EQ(w.app->asking()->purpose, FolderAsk::For::NewVaultCreate);
    EXPECT_EQ(w.app->asking()->extension, "wvault");
    EXPECT_EQ(w.app->asking()->title, "Where the vault goes");
    EXPECT_EQ(w.app->asking()->filter, "Encrypted vault");
    EXPECT_EQ(w.app->asking()->name, "Vault.wvault");
    // An empty answer is how the chooser reports a cancel.
    w.app->answer_folder(std::nullopt);
    w.frame();
    // Checked with ASSERT because dialog() on the next line reads the optional without looking.
    ASSERT_TRUE(w.app->modals().new_vault);
    EXPECT_EQ(w.dialog(), before);
    EXPECT_FALSE(w.app->asking());
    EXPECT_TRUE(w.control("new-vault"));
}

TEST(NewVaultDialog, CreateMakesTheFolderOrAsksForTheNewPassphrase)
{
    struct Case {
        char const* name;
        bool encrypted;
        char const* place;
        // A pattern whose {} is filled with the full place, or empty when the case is expected to
        // succeed.
        std::optional<char const*> toast;
    };
    // The two encrypted cases must end at the same file: "Secret" gains the extension, and
    // "Secret.wvault" doesn't get a second one.
    Case const cases[] = {
        { "a folder with its parents", false, "Vaults/deep/Field notes", std::nullopt },
        { "a folder under a file", false, "taken.txt/Field notes", "Couldn't make {}: Not a directory" },
        { "a file named without its extension", true, "Secret", std::nullopt },
        { "a file named with it", true, "Secret.wvault", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case, so a folder or question from one case can't satisfy the
        // next.
        NewVault w;
        // The regular file that stands where the second case needs a folder. The other cases don't
        // touch it.
        write_file(w.home.path() / "taken.txt", "x");
        if (c.encrypted)
            w.pick_kind(1);
        // No place was set, so Create opens the chooser, and the answer leads straight on to
        // making the vault without a second press.
        ASSERT_TRUE(w.click("nv-create"));
        fs::path const place = w.home.path() / c.place;
        w.app->answer_folder(place);
        w.frame();
        EXPECT_FALSE(w.app->modals().new_vault) << "it closes either way";
        if (c.toast) {
            // The pattern is known only at run time, so fmt has to be told with fmt::runtime. The
            // open vault must stay the one from before the failure.
            EXPECT_EQ(w.toast(), fmt::format(fmt::runtime(*c.toast), place.string()));
            EXPECT_EQ(w.app->vault_path(), w.notes);
        } else if (c.encrypted) {
            ASSERT_TRUE(w.app->pending());
            // get_if gives null when some other question is pending, so the ASSERT below checks
            // the kind of question as well as its presence.
            auto const* ask = std::get_if<wendle_app::app::pending::NewVault>(&*w.app->pending());
            ASSERT_TRUE(ask);
            EXPECT_EQ(ask->path, w.home.path() / "Secret.wvault");
            EXPECT_TRUE(ask->passphrase.empty() && ask->again.empty());
        } else {
            // A plain folder is made at once, with its missing parents "Vaults" and "deep", and
            // becomes the open vault.
            EXPECT_TRUE(fs::is_directory(place));
            EXPECT_EQ(w.app->vault_path(), place);
        }
    }
}

TEST(NewVaultDialog, OpenedByTheCommandAndTheSidebar)
{
    NewVault w;
    // The fixture has already opened the dialog. It is cleared so that the one found afterwards
    // can only come from the command, and again before the sidebar's turn.
    w.app->modals_mut().new_vault.reset();
    w.app->run_command(w.headless.ctx(), wendle_ui::keymap::Command::NewVault, w.clock);
    // An empty optional never equals a value, so this checks both that the dialog is open and that
    // it starts with its defaults.
    EXPECT_EQ(w.app->modals().new_vault, NewVaultDialog {});
    w.app->modals_mut().new_vault.reset();
    w.app->sidebar_action(wendle_ui::sidebar::action::NewVault {});
    EXPECT_EQ(w.app->modals().new_vault, NewVaultDialog {});
}

// --- Export the board.

std::string const PLAN = R"({"nodes":[
    {"id":"a","type":"text","text":"Soil","x":0,"y":0,"width":100,"height":60},
    {"id":"b","type":"text","text":"Seeds","x":200,"y":0,"width":100,"height":60},
    {"id":"c","type":"text","text":"Water","x":400,"y":0,"width":100,"height":60}],
    "edges":[{"id":"ab","fromNode":"a","toNode":"b"},{"id":"bc","fromNode":"b","toNode":"c"}]})";

// The picture is 120 by 80, and the PNG test multiplies these numbers by the scale.
std::string const DRAWN = R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">)"
                          R"(<rect width="120" height="80" fill="#336699"/></svg>)";

// Opens a board of three cards, a, b and c, joined in a row, and replaces the application's
// drawing with one that counts its calls, keeps the picks it was given and returns a fixed string.
struct Export : Screen {
    std::uint64_t board = 0;
    fs::path out = home.path() / "Exports";
    int drawn = 0;
    // Empty before the first drawing and also after one that was given no list of picks. The drawn
    // count tells the two apart.
    std::optional<std::vector<std::string>> drawn_with;

    Export()
        : Screen(Files { { "Garden/plan.canvas", PLAN } })
    {
        board = open("Garden/plan.canvas");
        fs::create_directories(out);
        // The callback holds this and reads svg when it is called, not when it is set. A test may
        // therefore change svg after construction, but the fixture must not be copied or moved.
        app->set_board_svg(
            [this](wendle_app::app::BoardTab const&, wendle_ui::theme::Theme const&,
                std::shared_ptr<wendle_fs::Fs> const&, std::optional<fs::path> const&,
                std::optional<std::vector<std::string>> const& picked, bool) -> std::optional<std::string> {
                ++drawn;
                drawn_with = picked;
                return svg;
            });
        frame();
    }
    // Members are initialised before the constructor's body runs, so this is ready although it is
    // written below it. An empty value stands for a drawing that failed.
    std::optional<std::string> svg = DRAWN;

    wendle_app::app::BoardTab* tab() { return app->tabs_mut().board(board); }
    // Picks come before open_dialog in these tests, because a dialog opened while cards are
    // selected starts with only those cards chosen for export.
    void pick(std::vector<std::string> ids) { tab()->view->selected = std::move(ids); }
    // The format is written into the open dialog's state instead of being clicked, so
    // open_board_export must have opened it first: the optional is read unchecked.
    void open_dialog(std::uint8_t format)
    {
        app->open_board_export(board);
        app->modals_mut().board_export->format = format;
        frame();
        frame();
    }
    // "Export", then the chooser answers with `name` in the exports folder.
    fs::path export_as(std::string const& name)
    {
        // These are EXPECTs because the ASSERT macros return nothing and so can't be used in a
        // function that returns a path.
        EXPECT_TRUE(click("be-write"));
        EXPECT_TRUE(app->asking());
        // The name may contain a folder, as in "gone/plan.svg", and nothing here makes that
        // folder.
        fs::path const to = out / name;
        app->answer_folder(to);
        frame();
        return to;
    }
};

TEST(BoardExportDialog, RowsAndHeightFollowTheKindAndThePicks)
{
    namespace be = wendle_app::app::board_export;
    struct Case {
        std::uint8_t format;
        bool picks;
        float height;
    };
    // The base is 196 and each extra row adds 36: one for the picks, one for the page behind a
    // picture and one for the scale of a PNG. A PNG with picks has all three, 196 + 3 * 36 = 304.
    Case const cases[] = {
        { be::JSON_CANVAS, false, 196 },
        { be::JSON_CANVAS, true, 232 },
        { be::SVG, false, 232 },
        { be::SVG, true, 268 },
        { be::PNG, false, 268 },
        { be::PNG, true, 304 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.format) << (c.picks ? " with picks" : ""));
        Export w;
        if (c.picks)
            w.pick({ "a" });
        w.open_dialog(c.format);
        // The computed height and the size really drawn are held to the same number, so the two
        // can't drift apart unnoticed.
        EXPECT_EQ(be::height(c.format, c.picks), c.height);
        EXPECT_EQ(size_of(w, "board-export"), (gui::Vec2 { 470, c.height }));
        gui::FullOutput const& out = w.frame();
        EXPECT_EQ(painted(out, "Only the cards picked"), c.picks);
        EXPECT_EQ(painted(out, "Paint the page behind it"), c.format != be::JSON_CANVAS);
        EXPECT_EQ(painted(out, "Drawn at"), c.format == be::PNG);
        // The choice starts on exactly when cards are selected. The background starts on for every
        // kind, even JSON Canvas, which has no row for it.
        EXPECT_EQ(w.app->modals().board_export->picked_only, c.picks);
        EXPECT_TRUE(w.app->modals().board_export->background);
    }
}

TEST(BoardExportDialog, TheFileNameOffered)
{
    namespace be = wendle_app::app::board_export;
    struct Case {
        char const* board;
        std::uint8_t format;
        char const* name;
    };
    // Only the last extension is replaced, so "a.b.canvas" keeps its inner dot and becomes
    // "a.b.svg". A path without a file name, or an empty one, falls back to "Board".
    Case const cases[] = {
        { "/v/plan.canvas", be::PNG, "plan.png" },
        { "/v/plan.canvas", be::JSON_CANVAS, "plan.canvas" },
        { "/v/a.b.canvas", be::SVG, "a.b.svg" },
        { "/v/", be::PNG, "Board.png" },
        { "", be::SVG, "Board.svg" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(be::proposed_name(c.board, c.format), c.name) << c.board;
}

TEST(BoardExportDialog, TheChooserIsTitledForTheKindAndACancelWritesNothing)
{
    Export w;
    w.open_dialog(wendle_app::app::board_export::PNG);
    ASSERT_TRUE(w.click("be-write"));
    // Unlike the New vault dialog, this one is gone as soon as the chooser opens, so a cancel has
    // no dialog to return to.
    EXPECT_FALSE(w.app->modals().board_export) << "Export closes the dialog";
    ASSERT_TRUE(w.app->asking());
    // A reference into the pending question, so it is read only before answer_folder settles that
    // question.
    FolderAsk const& ask = *w.app->asking();
    EXPECT_EQ(ask.title, "Export the board as PNG");
    EXPECT_EQ(ask.mode, FolderAsk::Mode::Save);
    EXPECT_EQ(ask.name, "plan.png");
    EXPECT_EQ(ask.extension, "png");
    EXPECT_EQ(ask.filter, "PNG");
    w.app->answer_folder(std::nullopt);
    w.frame();
    EXPECT_TRUE(fs::is_empty(w.out));
    // Drawing waits until a file is chosen, so a cancel costs no drawing and leaves no toast.
    EXPECT_EQ(w.drawn, 0);
    EXPECT_FALSE(w.toast());
}

TEST(BoardExportDialog, JsonCanvasHoldsOnlyThePickedCardsWhenAsked)
{
    for (bool only : { true, false }) {
        SCOPED_TRACE(only ? "only the picked" : "every card");
        Export w;
        w.pick({ "a", "b" });
        w.open_dialog(wendle_app::app::board_export::JSON_CANVAS);
        // With a and b selected the dialog starts on "only the picked", so one click turns it off.
        if (!only) {
            ASSERT_TRUE(w.click("be-picked"));
            w.frame();
        }
        fs::path const to = w.export_as("plan.canvas");
        ASSERT_TRUE(fs::exists(to));
        // Another program reads it back.
        fs::path const seen = w.out / "seen.txt";
        // Prints the ids of the nodes and then those of the edges, separated by spaces. The paths
        // are quoted for the shell.
        std::string const script = fmt::format(
            "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
            "print(' '.join([n['id'] for n in d['nodes']] + [e['id'] for e in d['edges']]))\" '{}' > '{}'",
            to.string(), seen.string());
        ASSERT_EQ(std::system(script.c_str()), 0);
        // An edge is kept only when both its ends are. With a and b picked, ab stays and bc goes,
        // because c isn't there.
        EXPECT_EQ(read_file(seen), only ? "a b ab\n" : "a b c ab bc\n");
        // Exactly one notice is expected, and it names the full path written.
        EXPECT_EQ(w.take("notice"), (std::vector<std::string> { "notice Board exported: " + to.string() }));
    }
}

TEST(BoardExportDialog, APngIsTheDrawnBoardTimesTheScale)
{
    Export w;
    w.pick({ "b" });
    w.open_dialog(wendle_app::app::board_export::PNG);
    // Set straight in the state, so the size checked below doesn't depend on how far one press of
    // the stepper goes.
    w.app->modals_mut().board_export->scale = 3.0f;
    w.frame();
    fs::path const to = w.export_as("plan.png");
    std::string const png = read_file(to);
    // A PNG starts with an 8-byte signature, then the header chunk's length and type, 4 bytes
    // each. The width is therefore at byte 16 and the height at byte 20, which needs 24 bytes in
    // all.
    ASSERT_GE(png.size(), 24u);
    // PNG numbers have their highest byte first: 360 is stored as 00 00 01 68. Each char goes
    // through uint8_t first, since a signed char of 80 or more would otherwise spread its sign
    // over the higher bits.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16)
            | (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint8_t(png[at + 3]);
    };
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The drawing is 120 by 80, so at scale 3 the picture is 360 by 240.
    EXPECT_EQ(be32(16), 360u);
    EXPECT_EQ(be32(20), 240u);
    // The selection reaches the drawing callback as a list of ids, because "only the picked" was
    // on from the start.
    EXPECT_EQ(w.drawn_with, (std::vector<std::string> { "b" }));

    // The stepper keeps the scale within 1 and 4.
    w.open_dialog(wendle_app::app::board_export::PNG);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(w.click(gui::id::child(gui::id::make("be-scale"), "more")));
    EXPECT_EQ(w.app->modals().board_export->scale, 4.0f);
}

TEST(BoardExportDialog, FailuresAreSaidAndTheOldFileStays)
{
    namespace be = wendle_app::app::board_export;
    struct Case {
        char const* name;
        std::uint8_t format;
        std::optional<std::string> svg;
        char const* file;
        // The beginning of the expected toast. Where it ends in a colon the system's reason
        // follows, which isn't compared.
        std::string toast;
    };
    // In order: the drawing gives nothing, it gives text that can't be turned into a picture, the
    // target folder is missing, and the temporary file's name is already taken by a folder.
    Case const cases[] = {
        { "nothing draws the board", be::SVG, std::nullopt, "plan.svg", "Couldn't draw the board as a picture" },
        { "a drawing that isn't SVG", be::PNG, "not svg", "plan.png", "Couldn't draw the board as a picture" },
        { "a folder that isn't there", be::SVG, DRAWN, "gone/plan.svg", "Couldn't write {}: " },
        { "the old file can't be replaced", be::JSON_CANVAS, DRAWN, "plan.canvas", "Couldn't write {}: " },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Export w;
        // This works after construction because the callback reads svg only when the export draws.
        w.svg = c.svg;
        fs::path const to = w.out / c.file;
        write_file(w.out / "plan.canvas", "old");
        // The temporary file can't be made beside it.
        fs::create_directories(w.out / ".plan.canvas.wendle-tmp");
        w.open_dialog(c.format);
        w.export_as(c.file);
        ASSERT_TRUE(w.toast());
        // The patterns about drawing have no {}, and fmt ignores an argument that no field uses.
        EXPECT_TRUE(w.toast()->starts_with(fmt::format(fmt::runtime(c.toast), to.string()))) << *w.toast();
        // In the last case this is the export's own target, which must survive the failed
        // replacement. In the others it is a neighbour that must not be touched.
        EXPECT_EQ(read_file(w.out / "plan.canvas"), "old");
        EXPECT_TRUE(w.take("notice").empty());
    }
}

// A build with nothing to draw boards says so when a picture is asked for,
// before any file is chosen; JSON Canvas needs no drawing and still goes.
TEST(BoardExportDialog, APictureWithNothingToDrawItIsSaidToBeMissing)
{
    namespace be = wendle_app::app::board_export;
    for (std::uint8_t const format : { be::SVG, be::PNG }) {
        SCOPED_TRACE(int(format));
        Export w;
        // An empty function stands for a build without drawing.
        w.app->set_board_svg({});
        w.open_dialog(format);
        EXPECT_TRUE(w.click("be-write"));
        EXPECT_FALSE(w.app->asking());
        ASSERT_TRUE(w.toast());
        EXPECT_EQ(*w.toast(), "Exporting a board as a picture isn't available yet");
        // The dialog closes even though the export goes no further than the toast.
        EXPECT_FALSE(w.app->modals().board_export);
    }
    Export w;
    w.app->set_board_svg({});
    w.open_dialog(be::JSON_CANVAS);
    fs::path const to = w.export_as("plan.canvas");
    EXPECT_TRUE(fs::is_regular_file(to));
}

// What the application draws boards with, as set up at start: an SVG of the
// picked cards with their picture inlined that xmllint reads, and a PNG of
// it that pngcheck accepts.
TEST(BoardExportDialog, TheApplicationDrawsTheBoardItself)
{
    namespace be = wendle_app::app::board_export;
    // The shell's "command -v" fails when a tool isn't on the path, so this is settled before a
    // board is opened.
    for (char const* tool : { "xmllint", "pngcheck" })
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
            WENDLE_MISSING(tool, "scripts/setup");
    std::string const dot = read_file(wendle_test::source_root() / "tests/wendle_editor/board/fixtures/sunset.png");
    // Card a has characters that XML must escape, card b shows a picture by its bare name although
    // the file lies in a subfolder, and card c is left unpicked so its absence can be checked.
    std::string const board = R"({"nodes":[
        {"id":"a","type":"text","text":"Soil & <stones>","x":0,"y":0,"width":100,"height":60},
        {"id":"b","type":"text","text":"![[dot.png]]","x":200,"y":0,"width":100,"height":60},
        {"id":"c","type":"text","text":"Water","x":400,"y":0,"width":100,"height":60}],
        "edges":[{"id":"ab","fromNode":"a","toNode":"b"},{"id":"bc","fromNode":"b","toNode":"c"}]})";
    // A plain Screen and not the Export fixture, which would replace the application's own
    // drawing.
    Screen w(Files { { "Garden/plan.canvas", board }, { "Garden/pictures/dot.png", dot } });
    std::uint64_t const tab = w.open("Garden/plan.canvas");
    w.frame();
    w.app->tabs_mut().board(tab)->view->selected = { "a", "b" };
    fs::path const out = w.home.path() / "Exports";
    fs::create_directories(out);
    for (std::uint8_t const format : { be::SVG, be::PNG }) {
        SCOPED_TRACE(int(format));
        // The dialog is opened anew for each format, since Export closes it. The selection stays
        // on the board's view.
        w.app->open_board_export(tab);
        w.app->modals_mut().board_export->format = format;
        w.frame();
        w.frame();
        ASSERT_TRUE(w.click("be-write"));
        // If the export was refused, no chooser opens and the reason is in the toast, so it is
        // printed with the failure.
        ASSERT_TRUE(w.app->asking()) << w.toast().value_or("");
        fs::path const to = out / (format == be::SVG ? "plan.svg" : "plan.png");
        w.app->answer_folder(to);
        w.frame();
        ASSERT_TRUE(fs::is_regular_file(to)) << w.toast().value_or("");
        if (format == be::SVG) {
            std::string const svg = read_file(to);
            // Escaped, whether or not the card's width wraps it.
            EXPECT_NE(svg.find(">Soil &amp;"), std::string::npos) << svg;
            EXPECT_NE(svg.find("&lt;stones&gt;</text>"), std::string::npos) << svg;
            EXPECT_EQ(svg.find("Water"), std::string::npos) << svg;
            EXPECT_NE(svg.find("data:image/png;base64,"), std::string::npos) << svg;
            EXPECT_EQ(svg.find("<polyline "), svg.rfind("<polyline ")) << "one connection between the picked";
            // With --noout xmllint prints no document, and its exit status is nonzero when the
            // file isn't well-formed XML.
            EXPECT_EQ(std::system(("xmllint --noout '" + to.string() + "'").c_str()), 0);
        } else {
            EXPECT_EQ(std::system(("pngcheck -q '" + to.string() + "'").c_str()), 0);
        }
    }
}

TEST(BoardExportDialog, ItVanishesWithItsTab)
{
    Export w;
    w.open_dialog(wendle_app::app::board_export::SVG);
    EXPECT_TRUE(w.control("board-export"));
    w.app->close_id(w.board, w.clock);
    // The first frame after the tab closes drops the dialog's state, and the second is drawn
    // without it. That is why the state is checked after one frame and the control after two.
    w.frame();
    EXPECT_FALSE(w.app->modals().board_export);
    w.frame();
    EXPECT_FALSE(w.control("board-export"));

    // The id still names the tab that was just closed, so it serves as an unknown one.
    w.app->open_board_export(w.board);
    EXPECT_FALSE(w.app->modals().board_export) << "an unknown tab opens nothing";
}

// --- Approvals.

TEST(ApprovalPills, OnePillForEachSiteItemsAndSitesInOrder)
{
    // The last item asks for no sites and must still get a row, so that rows and items match by
    // index.
    std::vector<wendle_app::app::ApprovalItem> const items {
        { "Reach the web", { "api.example.com", "*.example.org", "localhost:3000" }, wendle_ui::icons::Icon::Link,
            false },
        { "Talk to a program", { "unix:/run/a.sock" }, wendle_ui::icons::Icon::Connector, false },
        { "Nothing else", {}, wendle_ui::icons::Icon::Info, false },
    };
    auto const rows = wendle_app::app::approval_pills(items);
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::vector<std::string>> texts;
    // The texts are copied into plain strings so that the whole layout can be compared at once,
    // order included.
    for (auto const& row : rows) {
        texts.emplace_back();
        for (auto const& pill : row)
            texts.back().emplace_back(pill.text);
    }
    EXPECT_EQ(texts,
        (std::vector<std::vector<std::string>> {
            { "api.example.com", "*.example.org", "localhost:3000" }, { "unix:/run/a.sock" }, {} }));
    // Row 0, pill 2 is "localhost:3000", which is shown in the danger tone.
    EXPECT_EQ(rows[0][2].tone, wendle_ui::widgets::Tone::Danger);
}

} // namespace vault_dialogs_tests
