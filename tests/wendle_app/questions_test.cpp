// The questions asked before text is lost, files move or go, or something is
// handed to another program: their dialogs, the keys and clicks that answer
// them, and what each answer does.

#include <gtest/gtest.h>

#include <functional>

#include "screen.hpp"
#include "wendle_app/app/pending.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "wrapped_fs.hpp"

namespace questions_tests {

namespace fs = std::filesystem;
namespace app = wendle_app::app;
using app::Pending;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::painted;
using wendle_test::Screen;
using wendle_ui::dialog::ButtonKind;

// The labels in the order they are drawn. That order matters beyond looks: an answer is given by
// the button's index, and the tests below rely on 0 being the first.
std::vector<std::string> labels(wendle_ui::dialog::Dialog const& d)
{
    std::vector<std::string> out;
    for (auto const& [label, kind] : d.buttons)
        out.push_back(label);
    return out;
}

// A key going down with no modifiers held. No release follows, as the questions answer to the
// press.
gui::input::Event key(gui::Key k)
{
    return gui::input::KeyEvent { k, true, false, {} };
}

// A note, a file that isn't a note and a folder with a note in it: the three kinds of thing the
// questions word differently.
struct Folder : Opened {
    Folder()
        : Opened(Files { { "Ideas.md", "# Ideas\n" }, { "a.png", "png" }, { "Trips/Rome.md", "# Rome\n" } })
    {
    }
};

TEST(Questions, TheirTitlesTextsAndButtons)
{
    Folder o;
    fs::path const ideas = o.notes / "Ideas.md";
    fs::path const picture = o.notes / "a.png";
    fs::path const trips = o.notes / "Trips";
    // The title and the buttons are compared whole, while "text" need only occur somewhere in the
    // dialog's text, so a case can quote the part that matters to it.
    struct Case {
        char const* name;
        Pending pending;
        std::string title;
        std::string text;
        std::vector<std::string> buttons;
        // Whether Enter may take the first button. It is true unless a case says otherwise, which
        // only the two that hand something to another program do.
        bool enter = true;
    };
    // Without its full stop, because the two cases that use it go on differently: one ends here,
    // the other adds what is in the folders.
    std::string const kept = "They can be put back from Recently deleted for 30 days";
    // The paths are real files where the wording depends on what is on disk; "gone.pdf" isn't
    // there and must still get a question. The folder flag is handed in with the question.
    // 1,610,612 bytes divided by 1,048,576 are about 1.536, written "1.5 MB".
    Case const cases[] = {
        { "a note keeps no extension", app::pending::Trash { ideas }, "Move \u201cIdeas\u201d to Trash?",
            "This note can be put back from Recently deleted for 30 days.", { "Move to Trash", "Cancel" } },
        { "a picture keeps its whole name", app::pending::Trash { picture }, "Move \u201ca.png\u201d to Trash?",
            "This file can be put back from Recently deleted for 30 days.", { "Move to Trash", "Cancel" } },
        { "a folder", app::pending::Trash { trips, true }, "Move \u201cTrips\u201d to Trash?",
            "This folder and everything in it can be put back from Recently deleted for 30 days.",
            { "Move to Trash", "Cancel" } },
        { "a path that can't be read is a file", app::pending::Trash { o.notes / "gone.pdf" },
            "Move \u201cgone.pdf\u201d to Trash?", "This file can be put back", { "Move to Trash", "Cancel" } },
        { "many files", app::pending::TrashMany { { ideas, picture } }, "Move 2 items to Trash?", kept + ".",
            { "Move to Trash", "Cancel" } },
        { "many with a folder", app::pending::TrashMany { { ideas, trips }, true }, "Move 2 items to Trash?",
            kept + ", what's in the folders with them.", { "Move to Trash", "Cancel" } },
        { "one for good: the full name", app::pending::DeleteNow { { ideas } },
            "Delete \u201cIdeas.md\u201d permanently?",
            "Not to Recently deleted: it can't be put back, and its history goes with it.",
            { "Delete permanently", "Cancel" } },
        { "several for good", app::pending::DeleteNow { { ideas, picture, trips } }, "Delete 3 items permanently?",
            "it can't be put back", { "Delete permanently", "Cancel" } },
        { "one entry to forget", app::pending::Forget { { "1-1" } }, "Delete it permanently?",
            "They leave Recently deleted for good", { "Delete permanently", "Cancel" } },
        { "entries to forget", app::pending::Forget { { "1-1", "1-2" } }, "Delete 2 items permanently?",
            "their history goes with them.", { "Delete permanently", "Cancel" } },
        { "one unlinked attachment", app::pending::UnlinkedAttachments { { picture }, 900 },
            "1 attachment isn't linked from anywhere",
            "No note links to them and no board shows them: 900 B in all. Moved to Recently deleted, they can be put "
            "back for 30 days.",
            { "Move to Recently deleted", "Show them", "Cancel" } },
        { "three unlinked attachments", app::pending::UnlinkedAttachments { { picture, ideas, trips }, 1'610'612 },
            "3 attachments aren't linked from anywhere", "1.5 MB in all",
            { "Move to Recently deleted", "Show them", "Cancel" } },
        { "closing unsaved", app::pending::CloseUnsaved { "Couldn't save N: disk full", 4 }, "Couldn't save this note",
            "Couldn't save N: disk full\n\nYour changes are still here. Going ahead without saving loses them.",
            { "Try again", "Close anyway", "Keep open" } },
        { "quitting unsaved: one problem a line", app::pending::QuitUnsaved { { "one", "two" } },
            "Couldn't save before quitting", "one\ntwo\n\nYour changes are still here.",
            { "Try again", "Quit anyway", "Cancel" } },
        { "switching unsaved", app::pending::SwitchUnsaved { "/v", { "one" } },
            "Couldn't save before switching folders", "one\n\nYour changes",
            { "Try again", "Switch anyway", "Cancel" } },
        { "a program", app::pending::OpenOutside { "/home/me/setup.sh", true }, "Run this file?",
            "It's a program, script or installer", { "Open", "Cancel" }, false },
        { "a link", app::pending::OpenOutside { "zoommtg://join?1", false }, "Open this link in another app?",
            "It isn't a web or mail link", { "Open", "Cancel" }, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<wendle_ui::dialog::Dialog> const d = app::confirmation(c.pending);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->title, c.title);
        EXPECT_NE(d->text.find(c.text), std::string::npos) << d->text;
        EXPECT_EQ(labels(*d), c.buttons);
        EXPECT_EQ(d->enter, c.enter);
        // Escape and a click beside the dialog take the last button, so its being the plain one is
        // what keeps them from losing anything.
        EXPECT_EQ(d->buttons.back().second, ButtonKind::Plain) << "the last button is the harmless one";
        // The target is shown in full and unchanged, so the person sees exactly what would be
        // opened. No other question has a footnote.
        if (auto const* outside = std::get_if<app::pending::OpenOutside>(&c.pending))
            EXPECT_EQ(d->footnote, outside->target) << "the path or link as small print";
        else
            EXPECT_FALSE(d->footnote);
    }
    // This question is pending like the others but has no ready-made dialog, so callers of
    // confirmation() must be ready for an empty result.
    EXPECT_FALSE(app::confirmation(app::pending::Opening { "/v.wvault" })) << "drawn with its own parts";
}

TEST(Questions, SizesAreWholeBytesAndKilobytesAndMegabytesToOneDecimal)
{
    // Exact halves go to the even neighbour, as printf's "%.0f" puts them:
    // 2,560 bytes are 2.5 KB, written "2 KB"; 3,584 are 3.5 KB, "4 KB".
    std::pair<std::uint64_t, char const*> const cases[] = {
        { 0, "0 B" },
        { 900, "900 B" },
        { 1023, "1023 B" },
        { 1024, "1 KB" },
        { 1700, "2 KB" },
        { 2560, "2 KB" },
        { 3584, "4 KB" },
        { 1'048'575, "1024 KB" },
        { 1'048'576, "1.0 MB" },
        { 1'610'612, "1.5 MB" },
    };
    // 1,700 bytes are 1.66 KB and round up to 2. The unit is chosen by the bytes and not by the
    // rounded number: 1,048,575 is one byte short of a megabyte, so it stays in kilobytes and
    // reads "1024 KB".
    for (auto const& [bytes, text] : cases)
        EXPECT_EQ(app::size_text(bytes), text) << bytes;
}

// --- Answered on screen, by keys and clicks.

struct Asking : Screen {
    // Two notes, so that questions about several files have something real to name.
    Asking()
        : Screen(Files { { "Ideas.md", "# Ideas\n" }, { "b.md", "# B\n" } })
    {
        // What would be handed to another program is written down instead. The lambda keeps a
        // pointer to this object, which therefore has to stay where it was built.
        app->stand_ins().open_url = [this](std::string const& url) {
            opened.push_back(url);
            return true;
        };
        // One frame before any question, so the window is laid out and keys and clicks in a test
        // land in a running app.
        frame();
    }
    std::vector<std::string> opened;

    // Looks into the trash through the app's storage by the path within the vault. A file missing
    // from disk isn't proof enough: deleting for good removes it too, without leaving an entry.
    bool in_recently_deleted(std::string_view vault_path) const
    {
        auto const entries = wendle_core::trash::list(*app->storage());
        return std::ranges::any_of(entries, [&](auto const& e) { return e.path.text() == vault_path; });
    }
};

TEST(Questions, EscapeAndAClickBesideTakeTheHarmlessButton)
{
    Asking w;
    fs::path const ideas = w.notes / "Ideas.md";
    // One of every kind, with OpenOutside as a program and as a link. The paths are real where an
    // answer could act on them, so that a wrong button would leave a trace.
    std::vector<Pending> const questions = {
        app::pending::CloseUnsaved { "failed", 1 },
        app::pending::QuitUnsaved { { "failed" } },
        app::pending::SwitchUnsaved { w.home.path() / "Elsewhere", { "failed" } },
        app::pending::Trash { ideas },
        app::pending::TrashMany { { ideas, w.notes / "b.md" } },
        app::pending::DeleteNow { { ideas } },
        app::pending::Forget { { "1-1" } },
        app::pending::UnlinkedAttachments { { ideas }, 8 },
        app::pending::OpenOutside { ideas.string(), true },
        app::pending::OpenOutside { "zoommtg://x", false },
        app::pending::Opening { w.home.path() / "v.wvault" },
    };
    std::function<void()> const ways[] = {
        [&] { w.frame({ key(gui::Key::Escape) }); },
        [&] {
            w.click({ 12.0f, 790.0f });
        },
    };
    // Each question is asked anew for each way, as the answer before has cleared it. The checks
    // below cover what a wrong button could do: move the note, quit, switch folders or open
    // something.
    for (std::size_t way = 0; way < std::size(ways); ++way) {
        for (Pending const& question : questions) {
            SCOPED_TRACE(testing::Message() << "way " << way << ", question " << question.index());
            w.app->set_pending(question);
            w.frame();
            // The first frame draws the question and this one lets it finish fading in, so the
            // answer isn't turned away for coming too early.
            w.frame({}, 0.3);
            ways[way]();
            EXPECT_FALSE(w.app->pending());
            EXPECT_TRUE(fs::exists(ideas));
            EXPECT_FALSE(w.app->quitting());
            EXPECT_EQ(w.app->vault_path(), w.notes);
            EXPECT_TRUE(w.opened.empty());
        }
    }
}

TEST(Questions, EnterTakesTheFirstButtonOnlyWhereItMay)
{
    Asking w;
    fs::path const ideas = w.notes / "Ideas.md";

    // A danger-first question is held while it fades in.
    w.app->set_pending(app::pending::Trash { ideas });
    // Two presses at 0.05 and 0.1 seconds. Both are dropped and not saved up: the question is
    // still open afterwards, and it takes a later press to answer it.
    w.frame({ key(gui::Key::Enter) }, 0.05);
    w.frame({ key(gui::Key::Enter) }, 0.05);
    EXPECT_TRUE(w.app->pending()) << "0.1 s in, Enter does nothing";
    EXPECT_TRUE(fs::exists(ideas));
    // With this the question has been up for 0.2 seconds, and the next frame brings the Enter that
    // counts.
    w.frame({}, 0.1);
    w.frame({ key(gui::Key::Enter) });
    EXPECT_FALSE(w.app->pending());
    EXPECT_FALSE(fs::exists(ideas));
    EXPECT_TRUE(w.in_recently_deleted("Ideas.md"));

    // These never take Enter, however long they show.
    for (Pending const& question : { Pending(app::pending::OpenOutside { (w.notes / "b.md").string(), true }),
             Pending(app::pending::OpenOutside { "zoommtg://x", false }),
             Pending(app::pending::Opening { w.home.path() / "v.wvault" }) }) {
        SCOPED_TRACE(question.index());
        w.app->set_pending(question);
        w.frame();
        // A whole second, far longer than the hold above, so it is the kind of question that
        // refuses Enter and not the time.
        w.frame({}, 1.0);
        w.frame({ key(gui::Key::Enter) });
        EXPECT_TRUE(w.app->pending());
        EXPECT_TRUE(w.opened.empty());
        // Enter left the question open, so it is taken away by hand, and a frame is drawn without
        // it before the next one is asked.
        w.app->clear_pending();
        w.frame();
    }

    // A primary first button answers at once once it shows; an Enter typed
    // before it was drawn was meant for what it covers.
    w.app->set_pending(app::pending::QuitUnsaved { { "failed" } });
    // The question is set and the key arrives in the same frame, before the question has been
    // drawn once. The next frame's Enter is taken without any wait, unlike the one for Trash.
    w.frame({ key(gui::Key::Enter) });
    EXPECT_TRUE(w.app->pending()) << "typed in the frame it opened in";
    w.frame({ key(gui::Key::Enter) });
    EXPECT_FALSE(w.app->pending());
    EXPECT_TRUE(w.app->quitting()) << "saved everything this time, so it quits";
}

TEST(Questions, TheDeleteKeyOnASidebarNoteThenEnterMovesItToRecentlyDeleted)
{
    Asking w;
    fs::path const ideas = w.notes / "Ideas.md";
    // The tree has the keyboard, on the note's row.
    w.app->open_looking(ideas, true);
    w.frame();
    // Two things are needed: the row the tree acts on, and the keyboard focus that sends keys to
    // the tree. With only one of them Delete would not reach this note.
    w.app->sidebar_state().focused = ideas;
    gui::request_focus(w.headless.ctx(), wendle_ui::sidebar::keys_id());
    w.frame();
    w.frame({ key(gui::Key::Delete) });
    ASSERT_TRUE(w.app->pending());
    // Equal to a question without the folder flag: the key asks about this one note and hasn't
    // moved anything yet.
    EXPECT_EQ(*w.app->pending(), Pending(app::pending::Trash { ideas }));
    EXPECT_TRUE(painted(w.frame(), "Move \u201cIdeas\u201d to Trash?"));
    w.frame({}, 0.3);
    w.frame({ key(gui::Key::Enter) });
    EXPECT_FALSE(w.app->pending());
    EXPECT_TRUE(w.in_recently_deleted("Ideas.md"));
    EXPECT_FALSE(w.tab("Ideas.md")) << "its tab closed";
}

// --- What the answers do.

struct Failing : Opened {
    // The real disk behind a wrapper that can be told to fail its writes. The initializer uses the
    // base's "notes", which is set before members of this struct are built.
    std::shared_ptr<wendle_test::WrappedFs> storage
        = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(notes));
    Failing()
        : Opened(Files { { "N.md", "# N\n" }, { "a.png", "a" }, { "b.png", "b" }, { "c.png", "c" } })
    {
        // Opens the same folder again through the wrapper, so that the app's saves go through the
        // storage the test controls.
        app->open_vault(notes, storage);
        app->stand_ins().open_url = [this](std::string const& url) {
            opened.push_back(url);
            return true;
        };
    }
    std::vector<std::string> opened;
    // Presses the button at index n straight away, without drawing the dialog, so neither the fade
    // nor the rule about Enter plays a part.
    void answer(std::size_t n, double now = 1.0) { app->resolve_pending(n, headless.ctx(), now); }
};

TEST(Questions, AnswersCarryOutWhatWasAsked)
{
    Failing o;
    fs::path const a = o.notes / "a.png";
    fs::path const b = o.notes / "b.png";
    fs::path const c = o.notes / "c.png";

    // Quitting while the disk stays full asks again, with the new problems.
    o.open("N.md");
    ASSERT_TRUE(o.tab("N.md")->editor->document.replace_range(0, 0, "typed "));
    // Writes fail from here on, and the typed text above is unsaved, so "Try again" has something
    // to save and can't.
    o.storage->fill_up();
    o.app->set_pending(app::pending::QuitUnsaved { { "an older problem" } });
    o.answer(0);
    ASSERT_TRUE(o.app->pending());
    auto const* again = std::get_if<app::pending::QuitUnsaved>(&*o.app->pending());
    ASSERT_TRUE(again);
    // The older problem is gone: the question that comes back holds only what went wrong in this
    // attempt.
    ASSERT_EQ(again->problems.size(), 1u);
    EXPECT_NE(again->problems.front().find("No space left on device"), std::string::npos);
    EXPECT_FALSE(o.app->quitting());
    // Ends the failing, since the steps below have to write and move files.
    o.storage->fail_writes({});

    // Closing a tab that has gone meanwhile does nothing.
    std::size_t const tabs = o.app->tabs().notes.size();
    // No tab has this id. Both "Try again" and "Close anyway" must find that out by themselves and
    // leave the other tabs alone.
    o.app->set_pending(app::pending::CloseUnsaved { "failed", 999 });
    o.answer(0);
    o.app->set_pending(app::pending::CloseUnsaved { "failed", 999 });
    o.answer(1);
    EXPECT_EQ(o.app->tabs().notes.size(), tabs);
    EXPECT_FALSE(o.app->pending());

    // Deleting three for good while one has gone already: the count of
    // those deleted beside the failure's own message; the picked emptied.
    fs::remove(b);
    o.app->sidebar_state().picked = { a, b, c };
    // Forgets the messages so far, so that the two counted below come from this one answer.
    o.heard.clear();
    o.app->set_pending(app::pending::DeleteNow { { a, b, c } });
    o.answer(0);
    std::vector<std::string> const told = o.take("toast");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].starts_with("toast Couldn't delete it: ")) << told[0];
    // Three were asked for and "b.png" was gone, which leaves two. One failure doesn't stop the
    // others, and its message comes before the count.
    EXPECT_EQ(told[1], "toast Deleted 2 items permanently");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(c));
    EXPECT_TRUE(o.app->sidebar().picked.empty());
    EXPECT_TRUE(wendle_core::trash::list(*o.storage).empty()) << "for good: nothing to put back";

    // One that fails says only its own message.
    o.app->set_pending(app::pending::DeleteNow { { b } });
    // Nothing was deleted, so there is no line saying that 0 items were: the failure stands alone.
    o.answer(0);
    std::vector<std::string> const alone = o.take("toast");
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(alone[0].starts_with("toast Couldn't delete it: "));

    // Moving many to Recently deleted empties the picked too.
    wendle_test::write_file(a, "a");
    wendle_test::write_file(b, "b");
    o.app->sidebar_state().picked = { a, b };
    o.app->set_pending(app::pending::TrashMany { { a, b } });
    // Button 1 of two is Cancel. The files and the picked rows stay as they were, so the same
    // question can be asked again at once.
    o.answer(1);
    EXPECT_TRUE(fs::exists(a)) << "Cancel";
    EXPECT_EQ(o.app->sidebar().picked.size(), 2u);
    o.app->set_pending(app::pending::TrashMany { { a, b } });
    o.answer(0);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(wendle_core::trash::list(*o.storage).size(), 2u);
    EXPECT_TRUE(o.app->sidebar().picked.empty());

    // Opening outside launches only on "Open".
    o.app->set_pending(app::pending::OpenOutside { "zoommtg://x", false });
    o.answer(1);
    EXPECT_TRUE(o.opened.empty());
    o.app->set_pending(app::pending::OpenOutside { "zoommtg://x", false });
    o.answer(0);
    o.app->set_pending(app::pending::OpenOutside { (o.notes / "N.md").string(), true });
    o.answer(0);
    // Two entries for three answers, as the cancelled one left none. A link is passed on as it is,
    // while a path is first turned into a file address.
    EXPECT_EQ(o.opened, (std::vector<std::string> { "zoommtg://x", app::file_uri(o.notes / "N.md") }));

    // Forgetting entries lets them go for good.
    std::vector<std::string> ids;
    // The trash names its entries itself, so the names are read from the list. They are gathered
    // before the answer, which empties it.
    for (auto const& entry : wendle_core::trash::list(*o.storage))
        ids.push_back(entry.name);
    o.app->set_pending(app::pending::Forget { ids });
    o.answer(0);
    EXPECT_TRUE(wendle_core::trash::list(*o.storage).empty());
    EXPECT_EQ(o.app->toast()->first, "Deleted 2 items permanently");
}

TEST(Questions, SettingOneDropsTheOneWaiting)
{
    Failing o;
    o.app->set_pending(app::pending::Trash { o.notes / "a.png" });
    o.app->set_pending(app::pending::OpenOutside { "zoommtg://x", false });
    // There is one place for a waiting question and no queue. This answer goes to the link, and
    // afterwards nothing is left pending.
    o.answer(0);
    EXPECT_FALSE(o.app->pending());
    EXPECT_TRUE(fs::exists(o.notes / "a.png")) << "the dropped question was never answered";
    EXPECT_EQ(o.opened.size(), 1u);
}

} // namespace questions_tests
