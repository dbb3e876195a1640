// A note whose file starts with a UTF-8 byte-order mark, as some editors
// write them: the mark stays the file's first bytes whatever is typed, saved,
// read again or copied, and is never part of the text the user edits.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_editor/editor.hpp"

namespace byte_order_mark_tests {

namespace fs = std::filesystem;
using gui::input::Key;
using wendle_test::Files;
using wendle_test::read_file;
using wendle_test::Screen;
using wendle_test::write_file;

constexpr std::string_view MARK = "\xEF\xBB\xBF";

std::string marked(std::string_view text)
{
    return std::string(MARK) + std::string(text);
}

gui::input::Event press(Key key, bool command = false, bool shift = false)
{
    gui::input::Modifiers m;
    m.ctrl = command;
    m.command = command;
    m.shift = shift;
    return gui::input::KeyEvent { key, true, false, m };
}

gui::input::Event typed(std::string text)
{
    return gui::input::TextEvent { std::move(text) };
}

/// Saves the tab now, or by the background writer as the autosave does.
void save(Screen& w, std::string const& name, bool now)
{
    std::size_t const at = *w.app->tabs().index_of_path(w.notes / name);
    ASSERT_EQ(w.app->save_tab(at, now, w.clock), std::nullopt);
    ASSERT_TRUE(wendle_core::later::wait());
}

// Each case opens "N.md" as `before`, lets `outside` write the file meanwhile
// when it is set, presses `keys` in the editor and saves.
TEST(ByteOrderMark, StaysTheFilesFirstBytesThroughEditsAndSaves)
{
    struct Case {
        char const* what;
        std::string before;
        std::vector<gui::input::Event> keys;
        std::string after;
        bool now = true;
        std::optional<std::string> outside = std::nullopt;
    };
    Case const cases[] = {
        { "typed at the very start", marked("# A\n"), { press(Key::Home, true), typed("x") }, marked("x# A\n") },
        { "typed at the start by the autosave", marked("# A\n"), { press(Key::Home, true), typed("x") },
            marked("x# A\n"), false },
        { "Delete at the start", marked("# A\n"), { press(Key::Home, true), press(Key::Delete) }, marked(" A\n") },
        { "Backspace after the first character", marked("# A\n"),
            { press(Key::Home, true), press(Key::ArrowRight), press(Key::Backspace) }, marked(" A\n") },
        { "Backspace at the start", marked("# A\n"), { press(Key::Home, true), press(Key::Backspace), typed("y") },
            marked("y# A\n") },
        { "the first line selected and replaced", marked("# A\nb\n"),
            { press(Key::Home, true), press(Key::End, false, true), typed("z") }, marked("z\nb\n") },
        { "everything selected and deleted", marked("# A\nb\n"), { press(Key::A, true), press(Key::Backspace) },
            marked("") },
        { "everything selected and typed over", marked("# A\n"), { press(Key::A, true), typed("new") }, marked("new") },
        { "a file without a mark gains none", "# A\n", { press(Key::Home, true), typed("x") }, "x# A\n" },
        { "read again after an outside write", "old\n", { press(Key::Home, true), typed("x") }, marked("xnew\n"), true,
            marked("new\n") },
        { "read again after the mark was taken away outside", marked("old\n"), { press(Key::Home, true), typed("x") },
            "xnew\n", true, "new\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Screen w(Files { { "N.md", c.before } });
        w.open("N.md");
        w.frame();
        if (c.outside) {
            // Another program writes the file a little later.
            write_file(w.notes / "N.md", *c.outside);
            fs::last_write_time(w.notes / "N.md", fs::last_write_time(w.notes / "N.md") + std::chrono::seconds(2));
            w.app->check_disk(true, w.clock);
        }
        for (auto const& key : c.keys)
            w.frame({ key });
        save(w, "N.md", c.now);
        EXPECT_EQ(read_file(w.notes / "N.md"), c.after);
    }
}

// Undo steps kept across a restart belong to the text without the mark, so
// they still fit it when the note opens again.
TEST(ByteOrderMark, UndoStepsOutliveARestart)
{
    Screen w(Files { { "N.md", marked("# A\n") } });
    w.open("N.md");
    w.frame();
    w.frame({ press(Key::Home, true) });
    w.frame({ typed("x") });
    save(w, "N.md", true);
    w.start();
    w.open("N.md");
    wendle_core::document::Document& doc = w.tab("N.md")->editor->document;
    EXPECT_EQ(doc.text().to_string(), "x# A\n");
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.file_text(), marked("# A\n"));
}

// Whatever reads a marked note reads past the mark, so the front matter after
// it is front matter; a copy of the file keeps the mark, a plain export and
// a change made to the closed file put it nowhere else.
TEST(ByteOrderMark, FrontMatterAfterItAndCopiesOfTheNote)
{
    Screen w(Files {
        { "F.md", marked("---\ntitle: Front\n---\nbody\n") }, { "C.md", marked("---\ntitle: Closed\n---\nbody\n") } });
    (void)wendle_core::later::wait();
    w.frame();
    fs::path const note = w.notes / "F.md";
    for (char const* name : { "F.md", "C.md" }) {
        wendle_core::vault::NoteMeta const* meta = w.app->index().meta(w.notes / name);
        ASSERT_TRUE(meta) << name;
        EXPECT_EQ(meta->title, std::string(name) == "F.md" ? "Front" : "Closed");
    }

    w.open("F.md");
    gui::FullOutput const& shown = w.frame();
    EXPECT_TRUE(wendle_test::painted(shown, "body"));
    EXPECT_FALSE(wendle_test::painted(shown, MARK)) << "the mark is never shown";
    EXPECT_EQ(w.tab("F.md")->title, "Front");
    // The caret waits below the block, where the writing starts.
    w.frame({ typed("new ") });
    std::string const now = "---\ntitle: Front\n---\nnew body\n";
    EXPECT_EQ(w.tab("F.md")->editor->document.text().to_string(), now);

    fs::path const away = w.home.path() / "Away";
    fs::create_directories(away);
    w.app->save_a_copy(note, w.clock);
    ASSERT_TRUE(w.app->asking());
    w.app->answer_folder(away / "Copy.md");
    EXPECT_EQ(read_file(away / "Copy.md"), marked(now)) << "a copy is the file as it stands";
    w.app->export_markdown(note);
    ASSERT_TRUE(w.app->asking());
    w.app->answer_folder(away / "Plain.md");
    EXPECT_EQ(read_file(away / "Plain.md"), "new body\n");

    save(w, "F.md", true);
    EXPECT_EQ(read_file(note), marked(now));
    EXPECT_EQ(w.app->index().meta(note)->title, "Front");

    EXPECT_EQ(
        w.app->set_note_property(w.notes / "C.md", wendle_core::markdown::properties::Value(std::string("Inbox"))),
        std::nullopt);
    EXPECT_EQ(read_file(w.notes / "C.md"), marked("---\ntitle: Closed\ntemplate-for: Inbox\n---\nbody\n"));
}

} // namespace byte_order_mark_tests
