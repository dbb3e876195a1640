// Commands as the keys, the palette and the menus run them: each is told to
// plugins first, and each reaches its operation or says why it can't.

#include <gtest/gtest.h>

#include "gui/interact.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app/command_table.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/sidebar/tree.hpp"

namespace commands_tests {

namespace fs = std::filesystem;
using wendle_app::app::Pending;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_ui::keymap::Command;
namespace pending = wendle_app::app::pending;

// The vault most tests here open. Garden/Garden.md carries its folder's name, which makes it a
// folder note, and Plan.canvas gives the cases where something is open but isn't a note.
Files const VAULT = {
    { "Garden/Garden.md", "the garden\n" },
    { "Garden/Seeds.md", "seeds\n" },
    { "Welcome.md", "# Welcome\n" },
    { "Plan.canvas", R"({"nodes":[]})" },
};

// Runs one command inside a headless frame with no input, as if at 1.0 seconds. With tree_keys the
// sidebar's tree is given the keyboard first, which decides whether some commands act on the
// selection or on the open note.
void run(Opened& o, Command command, bool tree_keys = false)
{
    // The focus is asked for in a frame of its own, so it is in place before the command's frame
    // begins.
    if (tree_keys) {
        o.headless.run(gui::input::RawInput {},
            [&](gui::Context& ctx) { gui::request_focus(ctx, wendle_ui::sidebar::keys_id()); });
    }
    o.headless.run(gui::input::RawInput {}, [&](gui::Context& ctx) { o.app->run_command(ctx, command, 1.0); });
}

// Goes by the command's id and through the palette's own entry point, which is the one the recent
// commands test reads its list after.
void run_palette(Opened& o, std::string const& id)
{
    o.headless.run(gui::input::RawInput {}, [&](gui::Context& ctx) { o.app->run_palette_command(ctx, id, 1.0); });
}

// No toast reads as an empty string, so a missing one fails a comparison instead of dereferencing
// an empty optional.
std::string toast(Opened& o)
{
    return o.app->toast() ? o.app->toast()->first : "";
}

TEST(Commands, EveryCommandIsToldToPluginsFirst)
{
    Opened o(VAULT);
    // Takes whatever web address a command asks for and reports success, so looping over the
    // commands needs no browser.
    o.app->stand_ins().open_url = [](std::string const&) { return true; };
    // One app serves the whole loop, so a dialog or panel left by one command is still there for
    // the next. Being told to plugins must not depend on that, nor on the command being able to
    // act.
    for (Command const command : wendle_ui::keymap::ALL_COMMANDS) {
        // These two wait on the system's file chooser.
        if (command == Command::OpenFolder || command == Command::OpenVault)
            continue;
        std::string const id(wendle_ui::keymap::id(command));
        o.heard.clear();
        run(o, command);
        // This has to be an assertion, since front() on an empty list is undefined.
        ASSERT_FALSE(o.heard.empty()) << id;
        // Only the first entry is compared; what follows it is whatever the command went on to
        // cause.
        EXPECT_EQ(o.heard.front(), "command.ran " + id);
    }
}

TEST(Commands, WhatCantActSaysWhy)
{
    // A null `open` means the command runs with nothing open, and `said` is the whole toast,
    // compared exactly.
    struct Row {
        Command command;
        char const* open;
        std::string said;
    };
    // Some rows end in success, and there the toast confirms it: ReloadVault with nothing open,
    // and Favourite on Welcome.md. LinkTitles is here twice because it has two refusals, one for
    // no note and one for a note without addresses.
    Row const rows[] = {
        { Command::DuplicateNote, nullptr, "Open a note first" },
        { Command::CopyPath, nullptr, "Open a note first" },
        { Command::CopyMarkdown, nullptr, "Open a note first" },
        { Command::RevealNote, nullptr, "Open a note first" },
        { Command::LinkTitles, nullptr, "Open a note first" },
        { Command::ShowInSidebar, nullptr, "Open a note first" },
        { Command::Favourite, nullptr, "Open a note first" },
        { Command::CloseOtherTabs, nullptr, "Open a note first" },
        { Command::MoveNote, nullptr, "Open a note first" },
        { Command::BoardArrowTool, "Welcome.md", "Open a board first" },
        { Command::BoardExport, "Welcome.md", "Open a board first" },
        { Command::InsertTemplate, nullptr, "Open a note to put a template in" },
        { Command::LinkTitles, "Welcome.md", "There are no bare web addresses in this note" },
        { Command::ReopenClosedTab, nullptr, "No closed tabs to reopen" },
        { Command::EmptyDeleted, nullptr, "Nothing's been deleted lately" },
        { Command::ReloadVault, nullptr, "Reloaded the vault" },
        { Command::Favourite, "Welcome.md", "“Welcome” is in your favourites" },
        // Bold on no note, or on a board, says why it can't.
        { Command::Bold, nullptr, "Open a note first" },
        { Command::Bold, "Plan.canvas", "Open a note first" },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(wendle_ui::keymap::id(row.command)));
        // Each row gets a new app, so a toast left by an earlier row can't pass for this one's.
        Opened o(VAULT);
        if (row.open)
            o.open(row.open);
        run(o, row.command);
        EXPECT_EQ(toast(o), row.said);
    }
}

// There is one palette, and the start of its query tells its form: nothing for notes, "> " for
// commands, "/ " for searching. Asking for the form already shown closes it, and asking for
// another changes it in place.
TEST(Commands, ThePalettesThreeFormsToggle)
{
    Opened o(VAULT);
    // Nothing returned means closed, which has to stay apart from an open palette with an empty
    // query.
    auto query = [&]() -> std::optional<std::string> {
        if (!o.app->modals().palette || !o.app->chrome().palette)
            return std::nullopt;
        return o.app->chrome().palette->query;
    };
    // The steps build on each other. The fourth, QuickOpen, finds "> " showing and so switches to
    // an empty query, where the second found its own form showing and closed it.
    std::pair<Command, std::optional<std::string>> const steps[] = {
        { Command::QuickOpen, "" },
        { Command::QuickOpen, std::nullopt },
        { Command::CommandPalette, "> " },
        { Command::QuickOpen, "" },
        { Command::SearchNotes, "/ " },
        { Command::CommandPalette, "> " },
        { Command::CommandPalette, std::nullopt },
        { Command::SearchNotes, "/ " },
        { Command::SearchNotes, std::nullopt },
    };
    for (auto const& [command, after] : steps) {
        run(o, command);
        EXPECT_EQ(query(), after) << wendle_ui::keymap::id(command);
    }
    EXPECT_TRUE(o.app->focus_editor_asked()) << "closing gives the note the keys back";
}

// The steps share one app, and each depends on the selection and the open note that the earlier
// ones left.
TEST(Commands, RenameTrashAndDeleteChooseTheirEntries)
{
    Opened o(VAULT);
    fs::path const seeds = o.notes / "Garden/Seeds.md";
    o.open("Welcome.md");

    // A selection deleted meanwhile gives way to the shown note.
    o.app->sidebar_state().focused = o.notes / "Gone.md";
    // Gone.md isn't among the vault's files, which looks the same to the command as a file deleted
    // a moment ago.
    run(o, Command::RenameNote);
    ASSERT_TRUE(o.app->sidebar().rename);
    EXPECT_EQ(o.app->sidebar().rename->path, o.notes / "Welcome.md");

    // A shown folder note renames its folder.
    o.app->sidebar_state().focused.reset();
    // Garden.md inside Garden is the folder's own note, so the rename below has to name the
    // folder.
    o.open("Garden/Garden.md");
    run(o, Command::RenameNote);
    EXPECT_EQ(o.app->sidebar().rename->path, o.notes / "Garden");

    // Trash takes the selection only while the tree has the keys; rename always.
    o.app->sidebar_state().focused = seeds;
    run(o, Command::TrashNote);
    ASSERT_TRUE(o.app->pending());
    // Unlike rename, trashing a shown folder note asks about the note's own file and leaves the
    // folder out of it.
    EXPECT_EQ(*o.app->pending(), Pending(pending::Trash { o.notes / "Garden/Garden.md" }));
    run(o, Command::RenameNote);
    EXPECT_EQ(o.app->sidebar().rename->path, seeds);
    // The tree's focus is the only difference from the earlier TrashNote, and it alone changes the
    // answer from Garden.md to Seeds.md.
    run(o, Command::TrashNote, true);
    EXPECT_EQ(*o.app->pending(), Pending(pending::Trash { seeds }));
}

TEST(Commands, DeleteForeverLeavesOutWhatLiesInsideAnotherSelectedEntry)
{
    Opened o(VAULT);
    // Seeds.md goes with Garden in any case, so of the three picked entries two are left to ask
    // about.
    o.app->sidebar_state().picked = { o.notes / "Garden", o.notes / "Garden/Seeds.md", o.notes / "Welcome.md" };
    run(o, Command::DeleteForever, true);
    ASSERT_TRUE(o.app->pending());
    EXPECT_EQ(*o.app->pending(), Pending(pending::DeleteNow { { o.notes / "Garden", o.notes / "Welcome.md" } }));
}

// Emptying only raises a question, which carries the ids of the entries it would remove.
TEST(Commands, EmptyingRecentlyDeletedAsksAboutEveryEntry)
{
    Opened o(VAULT);
    o.app->trash_many({ o.notes / "Welcome.md", o.notes / "Garden/Seeds.md" }, 1.0);
    // The ids are read from the trash's own listing, since the test has no other way to know what
    // name an entry was given there.
    std::vector<std::string> ids;
    for (wendle_core::trash::Deleted const& entry : wendle_core::trash::list(*o.app->storage()))
        ids.push_back(entry.name);
    ASSERT_EQ(ids.size(), 2u);
    run(o, Command::EmptyDeleted);
    ASSERT_TRUE(o.app->pending());
    EXPECT_EQ(*o.app->pending(), Pending(pending::Forget { ids }));
    EXPECT_EQ(wendle_core::trash::list(*o.app->storage()).size(), 2u) << "asked first";
}

TEST(Commands, RandomNotesReopenedTabsAndFocusMode)
{
    // A vault whose single note is already open leaves the random choice nothing to pick.
    Opened o(Files { { "Only.md", "x\n" } });
    o.open("Only.md");
    run(o, Command::RandomNote);
    EXPECT_EQ(toast(o), "No other notes to open");

    // Closed tabs are taken from the end of the list. The three Gone notes don't exist, so one run
    // drops them, then opens Welcome.md and leaves the list empty.
    Opened t(VAULT);
    t.app->tabs_mut().closed
        = { t.notes / "Welcome.md", t.notes / "Gone1.md", t.notes / "Gone2.md", t.notes / "Gone3.md" };
    run(t, Command::ReopenClosedTab);
    EXPECT_EQ(t.app->shown_path(), t.notes / "Welcome.md");
    EXPECT_TRUE(t.app->tabs().closed.empty());

    // Focus mode puts back exactly what it hid, closing a panel opened meanwhile.
    t.app->toggle_panel("outline");
    // The sidebar and the outline panel are both showing here, so focus mode has two things to
    // hide and to remember.
    run(t, Command::FocusMode);
    EXPECT_FALSE(t.app->sidebar().shown);
    EXPECT_EQ(t.app->shown_panel(), std::nullopt);
    // Opened while focus mode is on, so links isn't among what was hidden and must give way to
    // outline afterwards.
    t.app->toggle_panel("links");
    run(t, Command::FocusMode);
    EXPECT_TRUE(t.app->sidebar().shown);
    EXPECT_EQ(t.app->shown_panel(), "outline");
}

// The toast counts all 60 addresses, though only 50 requests go out while none of them has been
// answered.
TEST(Commands, LinkTitlesAsksFiftyOfSixty)
{
    std::string text;
    // Each address ends in its own number, 0 to 59, so leaving out repeats couldn't lower the
    // count.
    for (int i = 0; i < 60; ++i)
        text += "https://example.com/" + std::to_string(i) + "\n";
    Opened o(Files { { "Links.md", text } });
    std::size_t asked = 0;
    // Counts the requests and sends no title back, so `asked` holds what goes out before any
    // answer could make room for more.
    o.app->set_page_fetch([&](wendle_app::app::TitleAsk, wendle_app::app::TitleSender) { ++asked; });
    o.open("Links.md");
    o.headless.run(gui::input::RawInput {}, [&](gui::Context& ctx) { o.app->update(ctx); });
    run(o, Command::LinkTitles);
    EXPECT_EQ(toast(o), "Asking 60 pages for their titles…");
    EXPECT_EQ(asked, 50u);
}

TEST(Commands, SettingsSaveAtOnceAndRecentCommandsKeepEight)
{
    Opened o(VAULT);
    run(o, Command::TogglePreview);
    // The expected words follow the setting as it stands after the toggle, so the test holds
    // whichever mode is the default.
    EXPECT_EQ(toast(o), o.app->settings().live_preview ? "Live preview" : "Source mode");
    bool const preview = o.app->settings().live_preview;
    // Nothing asks for a save between the toggle and this start, so the value can only come
    // through if the toggle saved it. It was copied beforehand to have something to compare with.
    o.start();
    EXPECT_EQ(o.app->settings().live_preview, preview);

    // Ten runs of nine different commands. The second toggle_sidebar adds no entry, and with room
    // for eight the oldest, vault.reload, falls off. The list is kept newest first.
    char const* const ids[] = { "vault.reload", "toggle_sidebar", "toggle_sidebar", "view.zoom_in", "view.zoom_out",
        "view.zoom_reset", "toggle_links", "toggle_outline", "toggle_history", "view.toggle_front_matter" };
    for (char const* id : ids)
        run_palette(o, id);
    EXPECT_EQ(o.app->chrome().recent_commands,
        (std::vector<std::string> { "view.toggle_front_matter", "toggle_history", "toggle_outline", "toggle_links",
            "view.zoom_reset", "view.zoom_out", "view.zoom_in", "toggle_sidebar" }));
    // view.zoom_out stands sixth in the list; running it again moves it to the front and leaves no
    // second copy behind.
    run_palette(o, "view.zoom_out");
    EXPECT_EQ(o.app->chrome().recent_commands.front(), "view.zoom_out");
    EXPECT_EQ(std::ranges::count(o.app->chrome().recent_commands, std::string("view.zoom_out")), 1);
}

TEST(Commands, PathsOfAVaultKeptInOneFileArentCopiedOrShown)
{
    Opened o(VAULT);
    fs::path const sealed = o.home.path() / "Sealed.wvault";
    // The vault lives in memory under the sealed file's path, so a note's path such as
    // Sealed.wvault/Inside.md names nothing on the disk.
    std::shared_ptr<wendle_fs::Fs> memory = wendle_fs::mem::MemFs::holding(sealed, {});
    ASSERT_TRUE(memory->write(*wendle_fs::VPath::parse("Inside.md"), "inside\n"));
    o.app->open_vault(sealed, memory);
    o.app->open_looking(sealed / "Inside.md");
    ASSERT_EQ(o.app->shown_path(), sealed / "Inside.md");
    std::string const one_file = "This vault keeps its notes inside one file, so they have no path of their own";
    ASSERT_EQ(one_file.size(), 77u);
    for (Command const command : { Command::CopyPath, Command::RevealNote }) {
        SCOPED_TRACE(std::string(wendle_ui::keymap::id(command)));
        // Both commands give the same message, so the toast is blanked first; otherwise the second
        // could pass on what the first said.
        o.app->flash("", 0.0);
        run(o, command);
        EXPECT_EQ(toast(o), one_file);
        // The refusal must leave the clipboard alone as well as explain itself.
        EXPECT_FALSE(o.headless.output().platform_output.copied_text);
    }
}

// The table holds every command: a command either has its handler or is
// listed as coming with later work, and a listed one says so when run.
TEST(Commands, EveryCommandHasItsHandlerOrIsListedForLater)
{
    namespace commands = wendle_app::app::commands;
    std::span<Command const> const later = commands::later();
    // The check runs both ways: a new command with neither a handler nor a listing fails, and so
    // does one that gained a handler but stayed on the list.
    for (Command const command : wendle_ui::keymap::ALL_COMMANDS) {
        SCOPED_TRACE(std::string(wendle_ui::keymap::id(command)));
        bool const listed = std::ranges::find(later, command) != later.end();
        if (listed)
            EXPECT_EQ(commands::handler(command), nullptr) << "listed for later, but it has a handler now";
        else
            EXPECT_NE(commands::handler(command), nullptr) << "no handler, and not listed for later";
    }
    Opened o(VAULT);
    // With an empty list this loop checks nothing. The label in each message keeps one command's
    // toast from passing for another's.
    for (Command const command : later) {
        run(o, command);
        EXPECT_EQ(toast(o), "\u201c" + std::string(wendle_ui::keymap::label(command)) + "\u201d isn't available yet");
    }
}

TEST(Commands, InsertAPicturePutsThePickedFilesLinkAtTheCaret)
{
    // cat.png holds only the letters "png", so of_kind below can't be judging a picture by its
    // contents.
    Opened o(Files { { "Note.md", "text\n" }, { "pics/cat.png", "png" } });
    run(o, Command::InsertImage);
    EXPECT_EQ(toast(o), "Open a note to put a picture in it");
    EXPECT_FALSE(o.app->asking());

    o.open("Note.md");
    run(o, Command::InsertImage);
    ASSERT_TRUE(o.app->asking());
    EXPECT_EQ(o.app->asking()->title, "Insert a picture");
    EXPECT_EQ(o.app->asking()->folder, o.notes);
    EXPECT_TRUE(o.app->asking()->of_kind(o.notes / "pics/cat.png"));
    EXPECT_FALSE(o.app->asking()->of_kind(o.notes / "Note.md"));
    // The picked file comes in on a worker, and is linked once it is in.
    auto taken_in = [&] {
        // A frame is what lets the app take in the worker's finished import, so one is run for
        // each round of waiting.
        auto frame = [&] { o.headless.run(gui::input::RawInput {}, [&](gui::Context& ctx) { o.app->update(ctx); }); };
        frame();
        ASSERT_TRUE(wendle_test::eventually([&] { return o.app->attaching().importing.empty(); }, frame));
    };
    // The picture is already in the vault, so the link names it where it lies and no copy goes to
    // the attachments.
    o.app->answer_folder(o.notes / "pics/cat.png");
    taken_in();
    EXPECT_NE(o.app->front_text()->find("![[pics/cat.png]]"), std::string::npos) << *o.app->front_text();

    // A picture from elsewhere is brought into the attachments first.
    fs::path const outside = o.home.path() / "dog.png";
    wendle_test::write_file(outside, "png");
    run(o, Command::InsertImage);
    o.app->answer_folder(outside);
    taken_in();
    EXPECT_NE(o.app->front_text()->find("![[attachments/dog.png]]"), std::string::npos) << *o.app->front_text();
    // The link alone would not show that the file came along, so its contents are compared too.
    EXPECT_EQ(wendle_test::read_file(o.notes / "attachments/dog.png"), "png");
}

TEST(Commands, FindUnusedAttachmentsAsksAboutThem)
{
    Opened o(Files { { "N.md", "![[linked.png]]\n" }, { "linked.png", "1" }, { "lonely.png", "12" } });
    run(o, Command::UnusedAttachments);
    ASSERT_TRUE(o.app->pending());
    // Reads the question as the unlinked attachments kind; a different question gives null and
    // stops the test before the list is read.
    auto const* asked = std::get_if<pending::UnlinkedAttachments>(&*o.app->pending());
    ASSERT_TRUE(asked);
    // linked.png is spared by the link in N.md, and the note itself isn't counted as an
    // attachment.
    EXPECT_EQ(asked->paths, (std::vector<fs::path> { o.notes / "lonely.png" }));
}

} // namespace commands_tests
