// The frame's attachment step, driven headless: files dropped on the window,
// pasted file lists and picture tags, clipboard pictures answered by a
// stand-in worker the test controls, "Insert a picture", drops on sidebar
// folders, and copies held open while the window goes on.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "screen.hpp"
#include "support/eventually.hpp"
#include "wendle_app/attach.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/images/encode.hpp"

namespace attachments_tests {

namespace fs = std::filesystem;
using gui::input::Event;
using wendle_app::app::PastingImage;
using wendle_test::Files;
using wendle_test::Screen;

// `saved` writes a file of this name under the vault's attachments folder, and the expected links
// and toasts are built from the same constant, so the two can't drift apart.
constexpr char const* PASTED = "Pasted image 20240307091502.png";

/// Stands in for the clipboard worker: each paste waits until the test
/// gives its answer.
struct Worker {
    // Guards `answer` and `calls`, which the test's thread and the thread running the routine both
    // touch.
    std::mutex mutex;
    std::condition_variable given;
    // Empty means no answer has been given yet. That differs from an answer that holds no picture:
    // `give(std::optional<fs::path>())` fills this field and wakes the routine.
    std::optional<PastingImage::Answer> answer;
    // Counted as the routine is entered, before it waits, so `started() > 0` says that a paste has
    // reached the worker, not that it has been answered.
    int calls = 0;

    /// The routine holds the worker, which so outlives the threads.
    static wendle_app::app::PastePicture routine(std::shared_ptr<Worker> held)
    {
        return [held = std::move(held)](wendle_fs::Fs&, fs::path const&, wendle_app::attach::WebP) {
            std::unique_lock lock(held->mutex);
            ++held->calls;
            // Waiting lets go of the mutex, so `give` and `started` can take it meanwhile. The
            // predicate also covers an answer given before the wait began and a wake-up without
            // one.
            held->given.wait(lock, [&] { return held->answer.has_value(); });
            PastingImage::Answer out = *held->answer;
            // One answer serves one call. Left in place, it would let the next paste return at
            // once with the previous result.
            held->answer.reset();
            return out;
        };
    }
    void give(PastingImage::Answer a)
    {
        std::lock_guard lock(mutex);
        answer = std::move(a);
        given.notify_all();
    }
    int started()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// A screen whose clipboard the test controls. `drop` and `paste` send one frame of input and then
// draw frames until `importing` is empty. A picture paste isn't part of that wait: it stays in
// `pasting_image` until the test calls `answer`, so a test can look at the window in between.
struct Window : Screen {
    std::shared_ptr<Worker> worker = std::make_shared<Worker>();
    bool file_manager_copy = true;

    explicit Window(Files const& files)
        : Screen(files)
    {
        auto& attaching = app->attaching();
        attaching.paste_picture = Worker::routine(worker);
        // The flag is read each time the hook is asked, so a test may change `file_manager_copy`
        // after the window is built. The hook holds `this`, so the window has to stay where it was
        // made.
        attaching.clipboard_offers
            = [this](std::string_view form) { return file_manager_copy && form == "text/uri-list"; };
    }
    // Runs before the members and the base are destroyed, while `worker` and `app` can still be
    // used. `app` is tested first because a test may have reset it already, as the one that closes
    // the window during a copy does.
    ~Window()
    {
        // A worker still waiting is let go before the application ends.
        if (app && app->attaching().pasting_image)
            worker->give(std::optional<fs::path>());
    }

    // Draws one frame and waits for nothing, which makes it the call to use when a copy is meant
    // to stay unfinished; `drop` would go on waiting for it.
    void frame_with(std::vector<Event> events, std::vector<fs::path> const& dropped = {})
    {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        for (fs::path const& path : dropped)
            raw.dropped_files.push_back({ path, {} });
        // Each frame comes a tenth of a second after the one before, whatever the real time, so
        // ten of them move the clock on by one second.
        clock += 0.1;
        raw.time = clock;
        // The hook gets the input by reference before the frame consumes it, as it can change what
        // the frame will see. After the next line `raw` has been moved from.
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    void drop(std::vector<fs::path> const& files)
    {
        frame_with({}, files);
        copied();
    }
    void paste(std::string text)
    {
        frame_with({ gui::input::PasteEvent { std::move(text), std::nullopt } });
        copied();
    }
    /// Frames until the files on their way in are in and linked.
    void copied()
    {
        // A failed ASSERT returns from this helper only, so the test itself goes on with its next
        // line. The same holds for the ASSERTs in `open_note` and `answer`.
        ASSERT_TRUE(wendle_test::eventually([&] { return app->attaching().importing.empty(); }, [&] { frame(); }));
    }

    /// Opens the note and lets its editor take the keyboard.
    void open_note(std::string const& name)
    {
        open(name);
        for (int i = 0; i < 3; ++i)
            frame();
        // The pastes that follow are meant for this note's editor, so a missing focus is reported
        // here, with the note's name, and not later as a puzzling difference in the text.
        ASSERT_TRUE(tab(name)->editor->has_focus(headless.ctx())) << name;
    }
    // The text held in the editor, unsaved edits included, not what the file on disk says. The
    // note must be open in a tab.
    std::string text(std::string const& name) { return tab(name)->editor->document.text().to_string(); }

    /// Answers the paste in flight and runs frames until it is taken in.
    void answer(PastingImage::Answer a)
    {
        ASSERT_TRUE(app->attaching().pasting_image);
        // Makes sure the first paste has reached the worker. `calls` is never set back, so for a
        // later paste this holds at once; its answer still isn't lost, because the routine looks
        // for one before it sleeps.
        ASSERT_TRUE(wendle_test::eventually([&] { return worker->started() > 0; }));
        worker->give(std::move(a));
        ASSERT_TRUE(wendle_test::eventually([&] { return !app->attaching().pasting_image; }, [&] { frame(); }));
    }
    fs::path saved() const
    {
        fs::path const path = notes / "attachments" / PASTED;
        wendle_test::write_file(path, "picture");
        return path;
    }
    // The file lies on a Desktop folder in the test's home, beside the vault, so a file found in
    // the vault later must have been copied there.
    fs::path outside(std::string const& name, std::string_view bytes) const
    {
        fs::path const path = home.path() / "Desktop" / name;
        wendle_test::write_file(path, bytes);
        return path;
    }
};

// Makes a real PNG of the given size, for the tests that depend on a picture's proportions.
std::string picture(std::uint32_t width, std::uint32_t height)
{
    // Four bytes a pixel, all set to 90: 100 by 200 gives 80000 bytes. The width is widened to
    // `size_t` first, so the product isn't worked out in 32 bits.
    wendle_ui::images::Rgba flat { width, height, std::vector<std::uint8_t>(std::size_t { width } * height * 4, 90) };
    auto png = wendle_ui::images::png_of(flat).value();
    return std::string(png.begin(), png.end());
}

TEST(PastedPictures, LinkedWhereThePasteBeganOrAnnounced)
{
    Window w(Files { { "A.md", "a\n" }, { "B.md", "b\n" } });
    w.app->settings_mut().webp_images = false;
    w.open_note("A.md");
    w.paste("<img src=\"https://example.org/cat.png\">");
    EXPECT_TRUE(w.app->attaching().pasting_image) << "a picture tag starts a picture paste";
    EXPECT_EQ(w.text("A.md"), "a\n") << "the tag isn't typed";
    w.answer(std::optional(w.saved()));
    EXPECT_NE(w.text("A.md").find(fmt::format("![[attachments/{}]]", PASTED)), std::string::npos) << w.text("A.md");

    // The paste begins in A.md and is still unanswered when B.md comes to the front. The saved
    // file is kept, but its link must not land in B.md, so a toast names the file.
    w.paste("<img src=x>");
    w.open_note("B.md");
    w.answer(std::optional(w.saved()));
    EXPECT_EQ(w.text("B.md"), "b\n") << "not put into another note";
    EXPECT_EQ(w.toast(), fmt::format("The pasted picture was saved as \u201c{}\u201d", PASTED));
}

TEST(PastedPictures, WithoutAPictureTheTagIsPastedOnceAndFailuresAreTold)
{
    Window w(Files { { "A.md", "" } });
    w.open_note("A.md");
    w.paste("<img src=x>");
    // This is a successful answer that says there was no picture, not a failure, so the tag held
    // back earlier has to come back as plain text.
    w.answer(std::optional<fs::path>());
    // Further frames would show a second copy of the tag if it were handed back more than once.
    for (int i = 0; i < 3; ++i)
        w.frame();
    EXPECT_EQ(w.text("A.md"), "<img src=x>") << "handed back to the editor, exactly once";

    w.paste("<img src=y>");
    // After a failure the tag isn't handed back: the text still holds only `<img src=x>` from the
    // first paste, and the reason goes into the toast.
    w.answer(wendle_shared::fail(wendle_shared::ErrorKind::InvalidData, "the clipboard image is malformed"));
    EXPECT_EQ(w.toast(), "Couldn't paste the image: the clipboard image is malformed");
    EXPECT_EQ(w.text("A.md"), "<img src=x>");
}

TEST(PastedPictures, CtrlVOnAClipboardWithoutTextAsksForAPictureOneAtATime)
{
    Window w(Files { { "A.md", "" } });
    w.app->settings_mut().webp_images = false;
    w.open_note("A.md");
    // An empty paste is how a clipboard without text arrives here.
    w.paste("");
    ASSERT_TRUE(w.app->attaching().pasting_image);
    // The fallback is the text to hand back when there turns out to be no picture. With nothing
    // pasted as text, there is none.
    EXPECT_FALSE(w.app->attaching().pasting_image->fallback);
    // A second picture paste is refused while one is on its way, and its
    // event still goes.
    w.paste("<img src=z>");
    EXPECT_EQ(w.text("A.md"), "");
    w.answer(std::optional(w.saved()));
    // The count shows that the refused paste never reached the worker.
    EXPECT_EQ(w.worker->started(), 1);
    EXPECT_EQ(w.text("A.md"), fmt::format("![[attachments/{}]]", PASTED));
}

TEST(PastedPictures, TheReleaseOfVAloneStartsOne)
{
    auto v = [](bool pressed) { return gui::input::KeyEvent { gui::Key::V, pressed, false, {} }; };
    struct Case {
        char const* name;
        std::vector<Event> events;
        bool delivering;
        bool starts;
    };
    // A release of V asks for a picture only when neither its press nor a paste comes in the same
    // frame. In the last case the window is still delivering its own paste, so the request is put
    // off, not dropped.
    Case const cases[] = {
        { "a release alone", { v(false) }, false, true },
        { "a release after its press", { v(true), v(false) }, false, false },
        { "a release after a paste", { gui::input::PasteEvent { "typed", std::nullopt }, v(false) }, false, false },
        { "a release while the window still pastes", { v(false) }, true, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(Files { { "A.md", "" } });
        w.open_note("A.md");
        w.app->attaching().delivering_paste = [&] { return c.delivering; };
        w.frame_with(c.events);
        EXPECT_EQ(w.app->attaching().pasting_image.has_value(), c.starts);
        // Only the last case leaves a paste due: the others either start one at once or ask for
        // none.
        EXPECT_EQ(w.app->attaching().picture_paste_due, c.delivering);
        if (c.delivering) {
            // A frame without any input is enough to start the paste that was put off. The test
            // gives it no answer; the window's destructor lets that worker go.
            w.app->attaching().delivering_paste = [] { return false; };
            w.frame();
            EXPECT_TRUE(w.app->attaching().pasting_image) << "once the window's paste is done";
        }
    }
}

TEST(PastedFiles, AListOfExistingFilesIsAttachedElseItIsText)
{
    Window w(Files { { "A.md", "" } });
    w.app->settings_mut().webp_images = false;
    fs::path const a = w.outside("a b.png", "A");
    fs::path const b = w.outside("c.pdf", "C");
    w.open_note("A.md");
    // Written as a file manager would: the space as `%20`, lines ending in CR LF, and one more
    // line end after the last entry. The name comes out as `a b.png`, and the trailing line end
    // adds no third file. A picture gets an embedding link with `!`, the PDF a plain one.
    std::string const list = "file://" + a.parent_path().string() + "/a%20b.png\r\nfile://" + b.string() + "\r\n";
    w.paste(list);
    EXPECT_EQ(w.text("A.md"), "![[attachments/a b.png]]\n[[attachments/c.pdf]]");
    EXPECT_EQ(wendle_test::read_file(w.notes / "attachments/c.pdf"), "C");

    // The first file exists and the second doesn't. The list is taken whole or not at all, so the
    // paste stays text, character for character.
    std::string const one_missing = "file://" + a.string() + "\nfile://" + b.string() + ".gone";
    Window x(Files { { "A.md", "" } });
    x.open_note("A.md");
    x.paste(one_missing);
    EXPECT_EQ(x.text("A.md"), one_missing);

    // Text that merely names a file, not a file manager's copy, stays text:
    // a pasted address can't bring a private file into the vault.
    Window y(Files { { "A.md", "" } });
    y.file_manager_copy = false;
    y.open_note("A.md");
    // The file is really there, in the first window's home, so it is only the missing
    // `text/uri-list` form that keeps the paste as text.
    std::string const key = "file://" + w.outside("id_rsa", "secret").string();
    y.paste(key);
    EXPECT_EQ(y.text("A.md"), key);
    EXPECT_FALSE(fs::exists(y.notes / "attachments"));
}

TEST(DroppedFiles, NotesOpenPackagesAreOfferedAndOtherFilesNeedANote)
{
    Window w(Files { { "A.md", "" } });
    fs::path const picture_file = w.outside("pic.png", "P");
    fs::path const note = w.outside("Dropped.md", "# Dropped\n");
    fs::path const package = w.outside("tool.wendle-plugin", "not a package");
    // No note is open yet, so there is nothing to hold a link, and the picture isn't copied
    // either.
    w.drop({ picture_file });
    EXPECT_EQ(w.toast(), "Open a note to attach files to it");
    EXPECT_FALSE(fs::exists(w.notes / "attachments"));

    w.heard.clear();
    w.drop({ package });
    EXPECT_EQ(w.take("offer_package"), (std::vector<std::string> { "offer_package " + package.string() }));
    EXPECT_FALSE(fs::exists(w.notes / "attachments/tool.wendle-plugin"));

    w.drop({ note });
    EXPECT_EQ(wendle_test::read_file(w.notes / "Dropped.md"), "# Dropped\n") << "a note goes to the vault's top";
    ASSERT_TRUE(w.tab("Dropped.md")) << "and opens";

    w.open_note("A.md");
    w.app->settings_mut().webp_images = false;
    // Dropped.md is in the vault already from the earlier drop, so this copy takes the name
    // Dropped 2.md and the first one isn't overwritten. The picture is linked in A.md, the note in
    // front when the files fell.
    w.drop({ picture_file, note });
    EXPECT_EQ(w.text("A.md"), "![[attachments/pic.png]]") << "the note is opened, not linked";
    EXPECT_EQ(wendle_test::read_file(w.notes / "Dropped 2.md"), "# Dropped\n");
}

TEST(DroppedFiles, OnANoteFromAnotherFolderNothingIsWrittenAndTheUserIsToldWhy)
{
    Window w(Files { { "A.md", "" } });
    fs::path const big = w.outside("big.bin", "bytes");
    fs::path const gamma = w.home.path() / "Other" / "Gamma.md";
    wendle_test::write_file(gamma, "# Gamma\n");
    w.app->open_file(gamma);
    for (int i = 0; i < 3; ++i)
        w.frame();
    // Attachments go to the note in front, so the test first makes sure that this is the one from
    // outside the vault.
    ASSERT_TRUE(w.app->front_tab_mut() && w.app->front_tab_mut()->path == gamma);
    w.drop({ big });
    EXPECT_EQ(w.toast(),
        "\u201cGamma\u201d isn't in this vault, so nothing can be attached to it: attachments are kept in the "
        "vault's own folder, where its links couldn't find them");
    EXPECT_FALSE(fs::exists(w.notes / "attachments")) << "nothing is copied into the vault";
    EXPECT_EQ(w.app->front_tab_mut()->editor->document.text().to_string(), "# Gamma\n") << "nor linked";
    EXPECT_EQ(wendle_test::read_file(gamma), "# Gamma\n");
}

TEST(DroppedFiles, CardsOnTheShownBoardSizedByKind)
{
    Window w(Files { { "Plan.canvas", R"({"nodes":[]})" } });
    fs::path const tall = w.outside("tall.png", picture(100, 200));
    fs::path const wide = w.outside("wide.png", picture(400, 10));
    fs::path const odd = w.outside("odd.png", "not a picture");
    fs::path const note = w.outside("Idea.md", "idea\n");
    fs::path const pdf = w.outside("paper.pdf", "%PDF");
    w.app->settings_mut().webp_images = false;
    w.open("Plan.canvas");
    for (int i = 0; i < 3; ++i)
        w.frame();
    wendle_app::app::BoardTab& board = w.app->tabs_mut().boards.at(0);
    ASSERT_TRUE(board.view);
    // Moved away from the origin, so that cards placed around the camera can be told from cards
    // placed around zero.
    board.view->camera.centre = { 1000.0f, 500.0f };
    w.drop({ tall, wide, odd, note, pdf });
    auto const& nodes = board.doc->board.nodes;
    ASSERT_EQ(nodes.size(), 5u);
    struct Card {
        char const* file;
        float width;
        float height;
    };
    // A picture card is 360 wide and as high as its proportions ask: 100 by 200 gives 720. For 400
    // by 10 that would be 9, which is raised to 60. A file that can't be read as a picture gets
    // 360 by 270.
    Card const cards[] = {
        { "attachments/tall.png", 360, 720 },
        { "attachments/wide.png", 360, 60 },
        { "attachments/odd.png", 360, 270 },
        { "Idea.md", 400, 400 },
        { "attachments/paper.pdf", 320, 100 },
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(cards[i].file);
        auto const* file = std::get_if<wendle_core::board::kind::File>(&nodes[i].kind);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->file, cards[i].file);
        EXPECT_EQ(nodes[i].width, cards[i].width);
        EXPECT_EQ(nodes[i].height, cards[i].height);
        // Centred on the camera's middle, each next one 30 right and down.
        float const step = 30.0f * static_cast<float>(i);
        // `x` and `y` are the card's top left corner, so half its size is added to reach the
        // centre. The third card, 360 by 270, is centred on 1060, 560 and so lies at 880, 425.
        EXPECT_NEAR(nodes[i].x + nodes[i].width / 2, 1000.0f + step, 0.5f);
        EXPECT_NEAR(nodes[i].y + nodes[i].height / 2, 500.0f + step, 0.5f);
    }
    EXPECT_TRUE(w.app->tabs().notes.empty()) << "a note dropped on a board is a card, not a tab";
}

TEST(DroppedFiles, IntoTheCardBeingWritten)
{
    Window w(Files { { "Plan.canvas",
        R"({"nodes":[{"id":"t","type":"text","text":"Hello","x":0,"y":0,"width":260,"height":140}]})" } });
    w.app->settings_mut().webp_images = false;
    fs::path const pic = w.outside("pic.png", "P");
    w.open("Plan.canvas");
    w.frame();
    wendle_app::app::BoardTab& board = w.app->tabs_mut().boards.at(0);
    ASSERT_TRUE(board.view);
    board.view->start_writing("t");
    // The paste has to reach the card's own text, so it is sent only once the writing has the
    // keyboard.
    ASSERT_TRUE(
        wendle_test::eventually([&] { return board.view->writing_has_focus(w.headless.ctx()); }, [&] { w.frame(); }));
    w.paste("file://" + pic.string());
    for (int i = 0; i < 3; ++i)
        w.frame();
    auto const* text = std::get_if<wendle_core::board::kind::Text>(&board.doc->board.nodes.at(0).kind);
    ASSERT_TRUE(text);
    EXPECT_NE(text->text.find("![[attachments/pic.png]]"), std::string::npos) << text->text;
    // Still one card: the file was linked inside the text and made no card of its own.
    EXPECT_EQ(board.doc->board.nodes.size(), 1u);
}

TEST(DroppedFiles, OnASidebarFolderTheyGoThere)
{
    Window w(Files { { "A.md", "" }, { "pics/old.png", "o" } });
    fs::path const a = w.outside("a.png", "A");
    fs::path const b = w.outside("b.txt", "B");
    w.open_note("A.md");
    // Set by hand here, in place of a pointer held over the folder.
    w.app->sidebar_state().drop_folder = w.notes;
    w.drop({ a, b });
    EXPECT_EQ(w.toast(), "Added 2 files to the vault");
    EXPECT_EQ(wendle_test::read_file(w.notes / "b.txt"), "B");
    EXPECT_EQ(w.text("A.md"), "") << "nothing is linked";
    EXPECT_FALSE(w.app->sidebar_state().drop_folder) << "taken by the drop";

    // Set anew, because each drop uses the folder up. With a single file the toast names the file
    // and the folder, where two were only counted.
    w.app->sidebar_state().drop_folder = w.notes / "pics";
    w.drop({ a });
    EXPECT_EQ(w.toast(), "Added \u201ca.png\u201d to \u201cpics\u201d");

    w.app->sidebar_state().drop_folder = w.notes / "pics";
    w.drop({ fs::path("/x/a.png") });
    ASSERT_TRUE(w.toast());
    // Only the beginning is compared, as the words after it give the reason for the failure.
    EXPECT_TRUE(w.toast()->starts_with("Couldn't add /x/a.png: ")) << *w.toast();
}

TEST(UnusedAttachments, ALinkJustTypedInAnOpenNoteKeepsItsFile)
{
    Window w(Files { { "A.md", "" }, { "lonely.png", "l" }, { "spare.png", "s" } });
    w.open_note("A.md");
    // The link exists in the editor alone; A.md on disk is still empty. A search that read only
    // files would list lonely.png too.
    ASSERT_TRUE(w.app->front_tab_mut()->editor->document.replace_range(0, 0, "![[lonely.png]]\n"));
    w.app->find_unused_attachments();
    ASSERT_TRUE(w.app->pending());
    auto const* asked = std::get_if<wendle_app::app::pending::UnlinkedAttachments>(&*w.app->pending());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->paths, (std::vector<fs::path> { w.notes / "spare.png" })) << "not yet saved, still linked";
}

TEST(DroppedFiles, PickedPicturesWaitWhileAnOverlayBlocks)
{
    Window w(Files { { "A.md", "" }, { "lonely.png", "l" } });
    w.app->settings_mut().webp_images = false;
    fs::path const pic = w.outside("pic.png", "P");
    w.open_note("A.md");
    // Used for its question, which covers the window until it is cleared. The unlinked lonely.png
    // gives it something to ask about.
    w.app->find_unused_attachments();
    ASSERT_TRUE(w.app->pending());
    w.app->attaching().to_attach.push_back(pic);
    w.frame();
    // Sent with `frame_with`, which adds nothing to the queue itself. The picked picture must
    // still be queued afterwards, while the dropped one is gone.
    w.frame_with({}, { w.outside("lost.png", "L") });
    EXPECT_EQ(w.app->attaching().to_attach.size(), 1u) << "waits";
    EXPECT_FALSE(fs::exists(w.notes / "attachments")) << "a drop while blocked is lost";
    w.app->clear_pending();
    // `copied` alone could return at once, since `importing` is empty until the queued picture is
    // taken up. These frames let its copy begin first.
    w.frame();
    w.frame();
    w.copied();
    EXPECT_TRUE(w.app->attaching().to_attach.empty());
    EXPECT_EQ(w.text("A.md"), "![[attachments/pic.png]]");
}

/// A file outside the vault that holds whoever reads it until the test lets
/// go: a named pipe the test writes into and closes. Its writing end is open
/// from the start, so the reader's open never waits, only its reads.
struct HeldFile {
    fs::path path;
    // Set back to -1 once let go, which makes a second `let_go` do nothing.
    int writer = -1;

    explicit HeldFile(fs::path at)
        : path(std::move(at))
    {
        fs::create_directories(path.parent_path());
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // On Linux, opening a pipe for both reading and writing doesn't wait for a reader, as
        // opening it for writing alone would. The close-on-exec flag keeps child processes from
        // holding the writing end open, which would put off the end of the file.
        writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(writer, 0);
    }
    // Tests declare the held file after the window, so it is destroyed first. A reader still
    // waiting then gets its end of file before the application waits for its workers, even when a
    // test stops early.
    ~HeldFile() { let_go(); }
    /// Gives the reader `bytes` and the end of the file.
    void let_go(std::string_view bytes = {})
    {
        if (writer < 0)
            return;
        // The few bytes fit into the pipe's buffer, so this doesn't wait for a reader. Closing
        // afterwards gives the reader the end of the file behind them.
        EXPECT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(writer);
        writer = -1;
    }
};

TEST(DroppedFiles, TheWindowGoesOnWhileACopyIsHeldAndTheLinkComesAfter)
{
    Window w(Files { { "A.md", "" } });
    HeldFile held(w.home.path() / "Desktop" / "film.bin");
    w.open_note("A.md");
    // `drop` would not do here: it waits until nothing is being imported, and this copy can't
    // finish before the test lets it.
    w.frame_with({}, { held.path });
    ASSERT_EQ(w.app->attaching().importing.size(), 1u) << "the copy is on its way";
    std::uint64_t const passes = w.headless.ctx().cumulative_pass_nr();
    for (int i = 0; i < 8; ++i)
        w.frame();
    EXPECT_EQ(w.headless.ctx().cumulative_pass_nr(), passes + 8) << "frames are drawn meanwhile";
    w.frame({ gui::input::TextEvent { "k" } });
    EXPECT_EQ(w.text("A.md"), "k") << "and keys handled";
    ASSERT_TRUE(w.toast());
    EXPECT_TRUE(w.toast()->starts_with("Copying \u201cfilm.bin\u201d\u2026")) << *w.toast();
    EXPECT_FALSE(fs::exists(w.notes / "attachments" / "film.bin")) << "nothing under its name until it is whole";

    // From here the copy can finish. Its link goes on a line of its own, after the `k` typed in
    // the meantime.
    held.let_go("frames of a film");
    w.copied();
    EXPECT_EQ(w.text("A.md"), "k\n[[attachments/film.bin]]");
    EXPECT_EQ(wendle_test::read_file(w.notes / "attachments" / "film.bin"), "frames of a film");
    EXPECT_EQ(w.toast(), std::nullopt) << "the progress goes when the copy is done";
}

TEST(DroppedFiles, ACopyCutShortByClosingTheWindowLeavesNothing)
{
    Window w(Files { { "A.md", "" } });
    HeldFile held(w.home.path() / "Desktop" / "film.bin");
    w.open_note("A.md");
    w.frame_with({}, { held.path });
    ASSERT_EQ(w.app->attaching().importing.size(), 1u);
    w.app->on_exit();
    // Comes after `on_exit`, so the bytes reach a copy that is already being given up, and before
    // the reset, which would otherwise wait for a worker stuck on the pipe.
    held.let_go("the first frames");
    // The application waits for its workers as it goes.
    w.app.reset();
    EXPECT_FALSE(fs::exists(w.notes / "attachments" / "film.bin"));
    // The name a copy carries while it is being written, so a half-written file must not stay
    // behind under it either.
    EXPECT_FALSE(fs::exists(w.notes / "attachments" / ".film.bin.wendle-tmp"));
    EXPECT_EQ(wendle_test::read_file(w.notes / "A.md"), "") << "and nothing is linked";
}

} // namespace attachments_tests
