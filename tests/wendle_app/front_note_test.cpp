// The note in front as a plugin's editor questions find it: a board in
// front is no note, the script's change is an undo step apart from what the
// user typed just before, and a snippet that ends in "[[" leaves the link
// menu open for the user to go on.

#include <gtest/gtest.h>

#include <string>

#include "installed_plugin.hpp"
#include "screen.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_script/question.hpp"

namespace front_note_tests {

using wendle_plugin::store::Value;
using wendle_script::Answer;
namespace q = wendle_script::question;

// Starts each test with a plugin installed under the id that ask() sends, and with Tea.md open in
// front. The note mixes emoji and an "e" followed by a separate combining accent, so an offset
// counted in bytes gives a different result from one counted in characters.
struct Front : wendle_test::Screen {
    Front()
        : Screen(wendle_test::Files { { "Tea.md", "Tea 🍵 for two 🫖 e\xcc\x81!!" }, { "Plan.canvas", "{}" } })
    {
        (void)wendle_test::install_plugin(*this, "acme.pen", "Pen", "", "\"editor\"");
        open("Tea.md");
        frame();
    }

    // Puts a question to the app directly, as the plugin would, with no script run. The module and
    // function names come from the question itself, so a test only builds the question.
    Answer ask(wendle_script::Question const& question)
    {
        auto const named = wendle_app::app::answers::named(question);
        auto reply = app->answer(
            { "acme.pen", std::string(named.module), std::string(named.function), {}, &question, {}, clock });
        EXPECT_TRUE(reply.has_value());
        // An empty reply has already failed the test above; returning a failed answer lets the
        // test go on without reading an empty optional.
        return reply ? std::move(*reply) : Answer::failed("answered later");
    }
    // Finds the note by name, not by what is in front, so it still reaches Tea.md when the board
    // covers it. The tab must be open.
    wendle_editor::Editor& editor() { return *tab("Tea.md")->editor; }
    std::string text() { return editor().document.text().to_string(); }
};

TEST(FrontNote, ABoardInFrontIsNoNote)
{
    Front f;
    f.open("Plan.canvas");
    f.frame();
    ASSERT_FALSE(f.app->front_tab() && f.app->front_tab()->editor) << "the board is in front";
    // Reading with no note in front is not an error: the answer is done, with no value.
    for (wendle_script::Question const& reading : { wendle_script::Question(q::EditorPath {}),
             wendle_script::Question(q::EditorText {}), wendle_script::Question(q::EditorSelection {}) })
        EXPECT_EQ(f.ask(reading), Answer::done());
    // Changing questions fail with a message instead, even where the range would fit the note
    // behind.
    for (wendle_script::Question const& changing :
        { wendle_script::Question(q::SetSelection { 0, 0 }), wendle_script::Question(q::InsertText { "x" }),
            wendle_script::Question(q::ReplaceRange { 0, 1, "x" }), wendle_script::Question(q::InsertSnippet { "x" }) })
        EXPECT_EQ(f.ask(changing), Answer::failed("there's no note in front"));
    EXPECT_EQ(f.text(), "Tea 🍵 for two 🫖 e\xcc\x81!!") << "the note behind is untouched";
}

TEST(FrontNote, AScriptsChangeIsUndoneApartFromTheTypingBeforeIt)
{
    Front f;
    std::string const before = f.text();
    // The note has 20 characters, with each emoji as one and the accent counted apart from its
    // "e", so 20 is the very end and the typing lands there.
    ASSERT_EQ(f.ask(q::SetSelection { 20, 20 }), Answer::done());
    f.frame({ gui::input::TextEvent { "a" } });
    f.frame({ gui::input::TextEvent { "b" } });
    std::string const typed = f.text();
    ASSERT_EQ(typed, before + "ab");

    // The end is far past the text and is cut to its length. Characters 0 to 4, "Tea 🍵", stay.
    EXPECT_EQ(f.ask(q::ReplaceRange { 5, 1000000, "!" }), Answer::done());
    EXPECT_EQ(f.text(), "Tea 🍵!") << "characters 5 to the end, the emoji counted as one";
    ASSERT_TRUE(f.editor().document.undo());
    EXPECT_EQ(f.text(), typed) << "the user's typing stays";
    // The two letters came in separate frames but form one undo step, so a single undo removes
    // both.
    ASSERT_TRUE(f.editor().document.undo());
    EXPECT_EQ(f.text(), before);
}

TEST(FrontNote, ASnippetEndingInTwoBracketsLeavesTheLinkMenuOpen)
{
    Front f;
    ASSERT_EQ(f.ask(q::SetSelection { 3, 3 }), Answer::done());
    EXPECT_EQ(f.ask(q::InsertSnippet { " see [[" }), Answer::done());
    EXPECT_EQ(f.text(), "Tea see [[ 🍵 for two 🫖 e\xcc\x81!!");
    EXPECT_TRUE(f.editor().link_menu) << "the link menu waits for the name";
    // The caret was at 3 and the snippet has 7 characters, so it now stands at 10, right after the
    // brackets, with nothing selected.
    EXPECT_EQ(f.ask(q::EditorSelection {}),
        Answer::value(Value(Value::Table { { "start", Value(std::int64_t { 10 }) },
            { "end", Value(std::int64_t { 10 }) }, { "text", Value(std::string()) } })));

    Front plain;
    EXPECT_EQ(plain.ask(q::InsertSnippet { "[x]" }), Answer::done());
    EXPECT_FALSE(plain.editor().link_menu);
}

} // namespace front_note_tests
