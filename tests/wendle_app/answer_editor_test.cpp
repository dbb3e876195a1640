// A plugin's script reading and changing the note in front through the
// editor's rows of the answer table: offsets are characters, a change is an
// undo step of its own, and offsets a message sends out of order or past the
// end can't reach outside the text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "screen.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_script/question.hpp"

namespace answer_editor_tests {

using wendle_plugin::store::Value;
using wendle_script::Answer;
namespace q = wendle_script::question;

struct Front : wendle_test::Opened {
    // 20 characters, two of them outside the BMP and one a combining mark.
    static constexpr char const* TEXT = "Tea 🍵 for two 🫖 e\xcc\x81!!";

    Front()
        : Opened(wendle_test::Files { { "Tea.md", TEXT } })
    {
        (void)wendle_test::install_plugin(*this, "acme.pen", "Pen", "", "\"editor\"");
        app->open_looking(notes / "Tea.md", true);
    }

    Answer ask(wendle_script::Question const& question)
    {
        auto const named = wendle_app::app::answers::named(question);
        auto reply = app->answer(
            { "acme.pen", std::string(named.module), std::string(named.function), {}, &question, {}, 1.0 });
        EXPECT_TRUE(reply.has_value());
        return reply ? std::move(*reply) : Answer::failed("answered later");
    }
    wendle_editor::Editor& editor() { return *app->front_tab_mut()->editor; }
    std::string text() { return editor().document.text().to_string(); }
};

TEST(AnswerEditor, TheNoteInFrontIsReadAndChangedByCharacters)
{
    Front f;
    ASSERT_TRUE(f.app->front_tab());
    EXPECT_EQ(f.editor().document.len_chars(), 20u);
    EXPECT_EQ(f.ask(q::EditorPath {}), Answer::value(Value(std::string("Tea.md"))));
    EXPECT_EQ(f.ask(q::EditorText {}), Answer::value(Value(std::string(Front::TEXT))));

    EXPECT_EQ(f.ask(q::SetSelection { 7, 7 }), Answer::done());
    EXPECT_EQ(f.ask(q::EditorSelection {}),
        Answer::value(Value(Value::Table { { "start", Value(std::int64_t { 7 }) }, { "end", Value(std::int64_t { 7 }) },
            { "text", Value(std::string()) } })));
    EXPECT_EQ(f.ask(q::SetSelection { 9, 4 }), Answer::done());
    EXPECT_EQ(f.ask(q::EditorSelection {}),
        Answer::value(Value(Value::Table { { "start", Value(std::int64_t { 4 }) }, { "end", Value(std::int64_t { 9 }) },
            { "text", Value(std::string("🍵 for")) } })));

    // One undo step takes back the script's change, and only it.
    std::string const before = f.text();
    EXPECT_EQ(f.ask(q::ReplaceRange { 4, 1000000, "tea" }), Answer::done());
    EXPECT_EQ(f.text(), "Tea tea");
    f.editor().document.undo();
    EXPECT_EQ(f.text(), before);
}

/// A note in front whose plugin's script runs on no thread, driven by keys.
struct Typed : wendle_test::Screen {
    wendle_test::FakeScripts scripts;

    Typed()
        : Screen(wendle_test::Files { { "Tea.md", "" } })
    {
        (void)wendle_test::install_plugin(*this, "acme.pen", "Pen", "", "\"editor\", \"commands\"");
        scripts.run(app->plugins_mut(), "acme.pen");
        app->open_looking(notes / "Tea.md", true);
        settled();
    }
    std::string text() { return app->front_tab()->editor->document.text().to_string(); }
    static gui::input::Event key(gui::input::Key k, bool command = false, bool shift = false)
    {
        gui::input::Modifiers m;
        m.ctrl = command;
        m.command = command;
        m.shift = shift;
        return gui::input::KeyEvent { k, true, false, m };
    }
    void undo() { frame({ key(gui::input::Key::Z, true) }); }
};

// A plugin's edit is an undo step of its own, and Ctrl+Z takes it back:
// the typing right before it and right after it are steps of their own.
TEST(AnswerEditor, APluginsEditIsItsOwnUndoStepThatCtrlZTakesBack)
{
    namespace from = wendle_script::from_script;
    Typed t;
    t.frame({ gui::input::TextEvent { "Tea" } });
    t.scripts.say("acme.pen", from::Ask { q::InsertText { " for two" }, 1 });
    t.frame();
    t.frame({ gui::input::TextEvent { "!" } });
    ASSERT_EQ(t.text(), "Tea for two!");
    t.undo();
    EXPECT_EQ(t.text(), "Tea for two") << "the typing after it alone";
    t.undo();
    EXPECT_EQ(t.text(), "Tea") << "the plugin's insert alone";
    t.undo();
    EXPECT_EQ(t.text(), "");

    // Run from the palette, as a plugin's command does: its insert is taken
    // back by the first Ctrl+Z after the palette closed.
    t.frame({ gui::input::TextEvent { "Notes" } });
    t.frame({ Typed::key(gui::input::Key::P, true) });
    t.settled();
    t.frame({ gui::input::TextEvent { "Words" } });
    t.scripts.say("acme.pen", from::Ask { q::InsertText { " on Tea: 1" }, 2 });
    t.frame({ Typed::key(gui::input::Key::Escape) });
    t.settled();
    ASSERT_EQ(t.text(), "Notes on Tea: 1");
    t.undo();
    EXPECT_EQ(t.text(), "Notes");
}

// Each plugin edit a step of its own stays within the undo list's limits.
TEST(AnswerEditor, ManyPluginEditsKeepTheUndoListWithinItsLimits)
{
    Front f;
    for (int i = 0; i < 10'000; ++i)
        ASSERT_EQ(f.ask(q::InsertText { "x" }), Answer::done());
    auto const& document = f.editor().document;
    EXPECT_LE(document.undo_entries().size(), wendle_core::document::UNDO_LIMIT_ENTRIES);
    EXPECT_LE(document.undo_bytes(), wendle_core::document::UNDO_LIMIT_BYTES);
    std::string const big(64 * 1024, 'y');
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(f.ask(q::InsertText { big }), Answer::done());
    EXPECT_LE(document.undo_bytes(), wendle_core::document::UNDO_LIMIT_BYTES);
    EXPECT_GT(document.undo_entries().size(), 1u) << "each its own step";
}

TEST(AnswerEditor, OffsetsOutOfOrderOrPastTheEndStayInsideTheText)
{
    struct Case {
        std::uint64_t start;
        std::uint64_t end;
        std::string after;
    };
    Case const cases[] = {
        { 19, 4, "Tea ?!" },
        { 1000, 2000, std::string(Front::TEXT) + "?" },
        { UINT64_MAX, 0, "?" },
        { 0, 0, std::string("?") + Front::TEXT },
    };
    for (Case const& c : cases) {
        Front f;
        EXPECT_EQ(f.ask(q::ReplaceRange { c.start, c.end, "?" }), Answer::done()) << c.start << ".." << c.end;
        EXPECT_EQ(f.text(), c.after) << c.start << ".." << c.end;
    }
}

TEST(AnswerEditor, WithoutANoteInFrontReadersSayNothingAndChangersFail)
{
    Front f;
    f.app->close_id(f.app->front_tab()->id, 1.0);
    ASSERT_FALSE(f.app->front_tab());
    for (wendle_script::Question const& reading : { wendle_script::Question(q::EditorPath {}),
             wendle_script::Question(q::EditorText {}), wendle_script::Question(q::EditorSelection {}) })
        EXPECT_EQ(f.ask(reading), Answer::done());
    for (wendle_script::Question const& changing :
        { wendle_script::Question(q::SetSelection { 0, 0 }), wendle_script::Question(q::InsertText { "x" }),
            wendle_script::Question(q::ReplaceRange { 0, 1, "x" }), wendle_script::Question(q::InsertSnippet { "x" }) })
        EXPECT_EQ(f.ask(changing), Answer::failed("there's no note in front"));
}

} // namespace answer_editor_tests
