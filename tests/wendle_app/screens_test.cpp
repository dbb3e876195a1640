// The screens of the empty window, the two dialogs, the palette and the
// settings screen in both looks, at an injected clock; with WENDLE_SHOTS set
// each is kept there as a PNG to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "gui/png.hpp"
#include "screen.hpp"
#include "wendle_app/app/board_export.hpp"
#include "wendle_core/favourites.hpp"
#include "wendle_core/store.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace screens_tests {

namespace fs = std::filesystem;
using wendle_test::Files;
using wendle_test::painted;
using wendle_test::Screen;
using wendle_test::texts;

Files const VAULT = {
    { "Welcome.md", "# Welcome\n" },
    { "Garden/Garden.md", "---\ntitle: The garden\n---\n" },
    { "Garden/Beds.md", "---\nicon: calendar\n---\n" },
    { "Garden/Seeds.md", "seeds\n" },
    { "Garden/Tools/Spade.md", "spade\n" },
    { "Garden/plan.canvas",
        R"({"nodes":[{"id":"a","type":"text","text":"Soil","x":0,"y":0,"width":100,"height":60}]})" },
};

// Welcome and Garden are favourites.
void favourites(wendle_test::Opened& at)
{
    wendle_core::store::Store store;
    wendle_core::favourites::Favourites list;
    for (char const* f : { "Garden", "Welcome.md" })
        (void)list.set(at.notes, at.notes / f, wendle_core::favourites::Favourite::On);
    // The list becomes bytes here, so an entry set after this line would not be saved.
    store.blobs().put(wendle_core::favourites::BLOB, list.to_bytes());
    store.save_in(std::make_shared<wendle_fs::disk::DiskFs>(at.notes));
    (void)wendle_core::later::wait();
}

// One application over VAULT in one look. Tests build a new one for each look, so nothing opened
// or hidden in the dark pass carries over to the light one.
struct Looks : Screen {
    explicit Looks(bool dark)
        : Screen(VAULT, favourites)
    {
        // Only light is set; the dark pass relies on the application starting with a dark theme.
        if (!dark)
            app->set_theme(wendle_ui::theme::Theme::light());
        // Drawn after the theme is chosen, so even the first frame has the right look, and before
        // at(), which reads empty_since() without checking that it holds a value.
        frame();
    }
    // Draws the frame that falls `t` seconds after the window became empty, whatever was drawn
    // before. Calls go with rising `t`; a smaller one would turn the clock back.
    gui::FullOutput const& at(double t, std::vector<gui::input::Event> events = {})
    {
        // frame() adds the step to the clock, so the step is the target less the present clock.
        // With the window empty since 1.1 and the clock at 3.1, t = 5.0 gives a step of 3.0 and
        // the clock lands on 6.1.
        return frame(std::move(events), *app->empty_since() + t - clock);
    }
};

TEST(Screens, TheEmptyWindowInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        // A reference to the frame's output, not a copy, so it is read before the next frame is
        // drawn.
        gui::FullOutput const& early = w.at(2.0);
        EXPECT_TRUE(std::ranges::any_of(early.shapes, [](gui::shape::ClippedShape const& s) {
            return std::holds_alternative<gui::shape::MeshShape>(s.shape.value);
        })) << "the word is being written";
        // The rows come in after the word, so none of their labels may be there yet.
        EXPECT_FALSE(painted(early, "Quick open"));
        w.shot("empty_state_2s");
        // texts() wants the whole text to be "w", a letter painted on its own; painted() would
        // also be content with the w in "New note".
        EXPECT_FALSE(texts(w.at(5.0), "w").empty()) << "then the greeting's letters have landed";

        // control() looks in the last frame's accessibility tree, so a frame with the rows in it
        // has to come first.
        w.at(5.9);
        auto row = w.control(gui::id::child(gui::id::make("empty-state-row"), std::uint64_t { 1 }));
        ASSERT_TRUE(row);
        // The pointer only moves and never presses: the row lights up but is not run. The frames
        // at 6.0 and 6.2 give the highlight time to show before the shot.
        w.at(5.95, { gui::input::PointerMovedEvent { row->center() } });
        gui::FullOutput const& late = w.at(6.0);
        for (char const* text : { "New note", "Open today's note", "Quick open", "Settings" })
            EXPECT_TRUE(painted(late, text)) << text;
        w.at(6.2);
        w.shot("empty_state_6s_hover");
    }
}

TEST(Screens, TheNewVaultDialogInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        w.app->new_vault();
        EXPECT_TRUE(painted(w.settled(), "Where your notes are kept, and how."));
        w.shot("new_vault_folder");
        // The filled-in state is assigned over the open dialog, so the encrypted variant is
        // reached without clicking through the first one.
        w.app->modals_mut().new_vault = wendle_app::app::NewVaultDialog { w.home.path() / "Secret.wvault", true };
        EXPECT_TRUE(painted(w.settled(), "Its passphrase is asked for next."));
        w.shot("new_vault_encrypted");
    }
}

// Two selections by three formats make six dialogs in each look. The shot's name carries the
// format's extension and "_picked", so none overwrites another.
TEST(Screens, TheBoardExportDialogInBothLooks)
{
    namespace be = wendle_app::app::board_export;
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        std::uint64_t const board = w.open("Garden/plan.canvas");
        w.frame();
        for (bool picks : { false, true }) {
            // Assigned, not added to, and done before the dialog is opened, so each round starts
            // from exactly node "a" or from nothing.
            w.app->tabs_mut().board(board)->view->selected
                = picks ? std::vector<std::string> { "a" } : std::vector<std::string> {};
            for (std::uint8_t format : { be::JSON_CANVAS, be::SVG, be::PNG }) {
                w.app->open_board_export(board);
                // Set between opening and the first frame, so the dialog is never drawn with
                // another format in this round.
                w.app->modals_mut().board_export->format = format;
                EXPECT_TRUE(painted(w.settled(), "Written to a file of its own, outside the vault."));
                w.shot(fmt::format("board_export_{}{}", be::FORMATS[format].extension, picks ? "_picked" : ""));
            }
        }
    }
}

TEST(Screens, FavouritesWithAnOpenFolderInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        // Garden has to be open as well as Tools, since Tools and its Spade are drawn inside it.
        w.app->sidebar_state().open_items.insert("favourites/0:Garden");
        w.app->sidebar_state().open_items.insert("favourites/0:Garden/Tools");
        w.frame();
        gui::FullOutput const& out = w.frame();
        // Garden is looked for by the title in its folder note, the others by their names without
        // the extension.
        for (char const* text : { "The garden", "Beds", "Seeds", "Tools", "Spade", "Welcome" })
            EXPECT_TRUE(painted(out, text)) << text;
        w.shot("favourites_open");
    }
}

TEST(Screens, APictureInTheLightboxAndANewFoldersRenameInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        // A picture with a frame and a diagonal, so its place and scale show.
        gui::texture::ColorImage picture(320, 200, gui::Color32::from_rgb(70, 130, 180));
        for (std::size_t x = 0; x < 320; ++x) {
            picture.pixels[x] = picture.pixels[199 * 320 + x] = gui::Color32::WHITE;
            // Multiplied before dividing, as 199 / 319 alone would be 0 in whole numbers. Column 0
            // gets row 0, column 160 row 99 and column 319 row 199, the last. Written after the
            // white rows, so the diagonal wins where they meet.
            picture.pixels[(x * 199 / 319) * 320 + x] = gui::Color32::from_rgb(250, 200, 60);
        }
        ASSERT_TRUE(gui::png::write(w.notes / "Garden/photo.png", picture));
        // The picture was written to disk behind the application's back, so it scans again before
        // the file is opened.
        w.app->rescan_from(std::nullopt, std::nullopt);
        // Decoded and uploaded before the lightbox first asks for it.
        wendle_ui::images::Images& images = w.app->images_mut();
        // Asks for the picture by the name and folders a note in Garden would use. The loop calls
        // it before each wait, so the request is made before anything waits for its result.
        auto const ready = [&] {
            return std::holds_alternative<wendle_ui::images::shown::Ready>(
                images.get_with("photo.png", w.notes / "Garden", w.notes));
        };
        for (int round = 0; round < 64 && !ready(); ++round) {
            // A bound only a hung worker reaches.
            images.wait_for_result(std::chrono::seconds(20));
            images.poll();
        }
        // Asked once more, so running out of rounds fails here and not as a shot of an unfinished
        // picture.
        ASSERT_TRUE(ready());
        w.app->open_file(w.notes / "Garden/photo.png");
        w.frame();
        ASSERT_TRUE(w.app->lightbox());
        EXPECT_TRUE(w.app->modals().lightbox);
        w.shot("lightbox_picture");
        w.frame({ gui::input::KeyEvent { gui::Key::Escape, true, false, {} } });
        EXPECT_FALSE(w.app->lightbox());

        w.app->new_folder(w.notes / "Garden");
        EXPECT_TRUE(painted(w.settled(), "New folder"));
        w.shot("new_folder_rename");
    }
}

TEST(Screens, TheMoveAndMergePickersInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        // The picker gets the test's clock, the same time its frames are drawn at.
        w.app->open_move_picker({ w.notes / "Garden/Seeds.md" }, w.clock);
        gui::FullOutput const& moving = w.settled();
        for (char const* text : { "Top of the vault", "Tools", "Find a folder\u2026" })
            EXPECT_TRUE(painted(moving, text)) << text;
        w.shot("move_picker");

        // open_merge_picker() is told the time but no note, so the note to merge is opened first.
        w.open("Garden/Seeds.md");
        w.app->open_merge_picker(w.clock);
        gui::FullOutput const& merging = w.settled();
        for (char const* text : { "Spade", "Garden/Tools", "Welcome", "Find a note\u2026" })
            EXPECT_TRUE(painted(merging, text)) << text;
        w.shot("merge_picker");
    }
}

TEST(Screens, TheThemePickerWithItsSidesAndSwatchesInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        // Looks changed the theme alone; the mode is made to agree with it, so the picker starts
        // from the look under test.
        w.app->settings_mut().mode = dark ? wendle_ui::settings::Mode::Dark : wendle_ui::settings::Mode::Light;
        w.frame();
        ASSERT_TRUE(w.app->run_id(w.headless.ctx(), "theme.pick", w.clock));
        w.frame();
        // The first frame starts the fade; this one and the next put the shot 0.6 seconds after
        // it, where settled() would give 0.2.
        w.frame({}, 0.5);
        gui::FullOutput const& shown = w.frame();
        for (char const* text : { "Pick a theme", "Midnight", "Dark", "Light" })
            EXPECT_TRUE(painted(shown, text)) << text;
        EXPECT_EQ(w.app->theme().is_dark, dark) << "the current theme is highlighted and shows";
        w.shot("theme_picker");
    }
}

// The wait while an encrypted vault's key is made, its bar moving, and the
// change of passphrase saying at once that the two typed differ.
TEST(Screens, TheOpeningWaitAndTheChangedPassphraseInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        // The key is never made: the wait stays up to be looked at.
        std::vector<std::function<void()>> held;
        wendle_app::app::Clocks clocks;
        clocks.spawn = [&](std::function<void()> job) {
            // Kept and never run, while the answer `true` reports the job as started.
            held.push_back(std::move(job));
            return true;
        };
        // Has to come before unlock_vault(), or the job would go to the usual spawn and the wait
        // could end.
        w.app->set_clocks(std::move(clocks));
        fs::path const path = w.home.path() / "Secrets.wvault";
        // Creating the vault does make a key, so its cost is kept small.
        wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
        ASSERT_TRUE(wendle_fs::wvault::VaultFs::create(path, "pass", tiny));
        w.app->unlock_vault(path, "pass");
        ASSERT_TRUE(w.app->pending() && std::holds_alternative<wendle_app::app::pending::Opening>(*w.app->pending()));
        w.frame();
        w.frame({}, 0.5);
        w.frame();
        w.shot("opening");

        w.app->set_pending(wendle_app::app::pending::ChangePassphrase {});
        w.frame();
        // Typed only after a frame has drawn the dialog; Tab then moves on, so "lamp" goes into
        // the next field and the two differ.
        w.frame({ gui::input::TextEvent { "lantern" } });
        w.frame({ gui::input::KeyEvent { gui::input::Key::Tab, true, false, {} } });
        w.frame({ gui::input::TextEvent { "lamp" } });
        w.frame({}, 0.5);
        gui::FullOutput const& asked = w.frame();
        EXPECT_TRUE(painted(asked, "Not the same yet."));
        // What is typed must not be readable on the screen.
        EXPECT_FALSE(painted(asked, "lantern"));
        w.shot("change_passphrase");
        w.app->clear_pending();
    }
}

TEST(Screens, TheQuestionsBeforeALinkLeavesInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        // VAULT has no such file: the question is drawn from the path and the flag alone, and the
        // test never answers it.
        w.app->set_pending(wendle_app::app::pending::OpenOutside { (w.notes / "tools/setup.sh").string(), true });
        gui::FullOutput const& file = w.settled();
        EXPECT_TRUE(painted(file, "Run this file?"));
        EXPECT_TRUE(painted(file, "Open"));
        w.shot("open_outside_file");
        w.app->set_pending(wendle_app::app::pending::OpenOutside { "notes-app://open?vault=Work", false });
        EXPECT_TRUE(painted(w.settled(), "Open this link in another app?"));
        w.shot("open_outside_link");
    }
}

TEST(Screens, ANotesItemMenuAndTheNotesHeadingMenuWithItsHiddenItemsInBothLooks)
{
    namespace sa = wendle_ui::sidebar::action;
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        w.app->sidebar_action(sa::EntryMenu { w.notes / "Garden/Seeds.md", { 150.0f, 160.0f }, false });
        w.frame();
        gui::FullOutput const& item = w.frame();
        for (char const* text : { "Open in new tab", "New note here", "Move to…", "Copy its markdown",
                 "Reveal in file manager", "Hide from sidebar", "Delete permanently…" })
            EXPECT_TRUE(painted(item, text)) << text;
        w.shot("note_item_menu");
        w.frame({ gui::input::KeyEvent { gui::Key::Escape, true, false, {} } });
        // Looked for in the frame after the one that took Escape.
        EXPECT_FALSE(painted(w.frame(), "Open in new tab"));

        // A note at the top, a folder and a note within a folder. The heading's menu counts three:
        // Tools is one item, whatever it holds.
        for (char const* hidden : { "Welcome.md", "Garden/Tools", "Garden/Beds.md" })
            ASSERT_TRUE(w.app->set_hidden(w.notes / hidden, true)) << hidden;
        w.app->sidebar_action(sa::SectionMenu { "notes", { 150.0f, 120.0f } });
        w.frame();
        // texts() returns copies, so the row's position can still be used once further frames are
        // drawn.
        std::vector<gui::shape::TextShape> const row = texts(w.frame(), "Hidden items (3)");
        ASSERT_EQ(row.size(), 1u);
        // A little in from where the text starts, so the pointer rests on the row; hovering, with
        // no press, opens the list.
        w.frame({ gui::input::PointerMovedEvent { row[0].pos + gui::Vec2 { 6.0f, 6.0f } } });
        w.frame();
        gui::FullOutput const& open = w.frame();
        for (char const* text : { "Show hidden items", "Beds", "Tools", "Welcome", "Show again" })
            EXPECT_TRUE(painted(open, text)) << text;
        w.shot("notes_heading_hidden_items");
    }
}

// A settings page that shows what the application hands the pages.
class ContextPage : public wendle_ui::settings_page::Page {
public:
    std::string_view id() const override { return "context"; }
    std::string_view title() const override { return "Context"; }
    wendle_ui::icons::Icon icon() const override { return wendle_ui::icons::Icon::Settings; }
    void show(gui::ui::Ui& ui, wendle_ui::settings_page::PageContext& context) override
    {
        // An empty status is shown as words, so a missing speller can be told from a row that
        // failed to draw.
        std::string const spelling = context.env.spell_status.empty() ? "No speller" : context.env.spell_status;
        std::string const file = context.env.settings_file ? context.env.settings_file->string() : std::string();
        (void)context.kit.row_with(ui, wendle_ui::icons::Icon::Settings, "Spell check", 44, spelling);
        (void)context.kit.row_with(ui, wendle_ui::icons::Icon::Folder, "Settings file", 44, file);
    }
};

// Stands in for a system speller, so the test needs no dictionary installed: each word is correct
// and the revision never changes.
struct InUse : wendle_editor::spelling::Speller {
    wendle_editor::spelling::Verdict verdict(std::string_view) override
    {
        return wendle_editor::spelling::Verdict::Correct;
    }
    std::uint64_t revision() const override { return 0; }
    wendle_editor::spelling::State state() const override { return wendle_editor::spelling::State::Other; }
    wendle_editor::spelling::Status status() const override
    {
        // The settings test expects these worded for a reader: "en_US" as "English (US)", with
        // "Hunspell" in brackets.
        return { wendle_editor::spelling::Status::Kind::InUse, "en_US", "Hunspell", "" };
    }
};

TEST(Screens, ThePaletteAndTheSettingsScreenInBothLooks)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Looks w(dark);
        w.app->open_palette(">");
        w.frame();
        w.frame({}, 0.5);
        EXPECT_TRUE(painted(w.frame(), "Quick open"));
        // Each w.frame() here draws anew, so the two checks look at frames 0.1 seconds apart.
        EXPECT_FALSE(painted(w.frame(), "Command palette"));
        w.shot("palette_commands");
        w.app->palette_answer(w.headless.ctx(), wendle_ui::palette::action::Close {});

        // Set before the settings open, so the status handed to the page comes from InUse.
        w.app->set_speller_maker([](std::string_view) { return std::make_shared<InUse>(); });
        w.app->open_settings();
        wendle_ui::settings_page::SettingsPage& overlay = *w.app->settings_screen_mut().page;
        overlay.pages.push_back(std::make_unique<ContextPage>());
        // `open` is an index into the pages, so the page is added first and the last index taken:
        // with five pages before, the size is 6 and `open` is 5.
        overlay.open = overlay.pages.size() - 1;
        w.frame();
        w.frame({}, 0.5);
        // Painted by ContextPage's first row, which shows the status the application put in the
        // context.
        EXPECT_TRUE(painted(w.frame(), "by this computer's English (US) dictionary (Hunspell)"));
        w.shot("settings_editor");
    }
}

} // namespace screens_tests
