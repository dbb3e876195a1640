// The notes' reading rows on a real vault: what a plugin's read, tag and
// property questions find.

#include <gtest/gtest.h>

#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_script/question.hpp"

#include <string>

namespace answer_notes_tests {

namespace q = wendle_script::question;
using wendle_plugin::store::Value;
using wendle_script::Answer;
using wendle_test::Files;
using wendle_test::Opened;

struct Vault : Opened {
    Vault()
        : Opened(Files { { "Ideas.md", "# Ideas\n" }, { "Projects/Plan.md", "---\ntags: [Project]\nn: 3.0\n---\n" },
            { "Projects/sub/x.md", "#project/alpha\n" }, { "Projects/Projects.md", "" }, { "Other.md", "n: 3\n" },
            { "Board.canvas", "{}" } })
    {
        (void)wendle_test::install_plugin(*this, "acme.notes", "Acme", "", "\"notes.read\"");
    }

    Answer ask(wendle_script::Question const& question, char const* function)
    {
        auto reply = app->answer({ "acme.notes", "notes", function, {}, &question });
        EXPECT_TRUE(reply) << function;
        return reply ? *reply : Answer::done();
    }
};

TEST(AnswerNotes, ReadGivesTheNoteAsItIsNow)
{
    Vault v;
    EXPECT_EQ(v.ask(q::ReadNote { "Ideas" }, "read"), Answer::value(Value("# Ideas\n")));
    EXPECT_EQ(v.ask(q::ReadNote { "  ./Ideas " }, "read"), Answer::value(Value("# Ideas\n")));
    EXPECT_EQ(v.ask(q::ReadNote { "Board.canvas" }, "read"), Answer::failed("\u201cBoard.canvas\u201d isn't a note"));
    EXPECT_EQ(v.ask(q::ReadNote { "../out" }, "read"), Answer::failed("\u201c../out\u201d isn't a path in the vault"));
    EXPECT_EQ(v.ask(q::ReadNote { "Nowhere" }, "read"), Answer::done());

    // An open tab's unsaved text wins over the file.
    v.app->open_file(v.notes / "Ideas.md");
    ASSERT_TRUE(v.app->front_tab_mut());
    ASSERT_TRUE(v.app->front_tab_mut()->editor->document.replace_range(0, 0, "New "));
    EXPECT_EQ(v.ask(q::ReadNote { "Ideas" }, "read"), Answer::value(Value("New # Ideas\n")));
}

TEST(AnswerNotes, TagsAndPropertiesFindNotesByVaultPath)
{
    Vault v;
    Answer const project = v.ask(q::TaggedNotes { "#Project" }, "tagged");
    EXPECT_EQ(project, v.ask(q::TaggedNotes { "project" }, "tagged"));
    EXPECT_EQ(project, Answer::value(Value(Value::List { Value("Projects/Plan.md"), Value("Projects/sub/x.md") })));
    EXPECT_EQ(v.ask(q::TaggedNotes { "##" }, "tagged"), Answer::value(Value(Value::List {})));
    EXPECT_EQ(v.ask(q::NotesWithProperty { "n", "3" }, "with_property"),
        Answer::value(Value(Value::List { Value("Projects/Plan.md") })));
    EXPECT_EQ(v.ask(q::NotesWithProperty { "N", std::nullopt }, "with_property"),
        Answer::value(Value(Value::List { Value("Projects/Plan.md") })));
}

TEST(AnswerNotes, AFolderNoteIsFoundInsideItsFolder)
{
    Vault v;
    EXPECT_EQ(v.ask(q::FolderNote { " /Projects/ " }, "folder_note"), Answer::value(Value("Projects/Projects.md")));
    EXPECT_EQ(v.ask(q::FolderNote { "Projects/sub" }, "folder_note"), Answer::done());
    EXPECT_EQ(v.ask(q::FolderNote { "/" }, "folder_note"), Answer::done()) << "the vault's root has none";
    EXPECT_EQ(
        v.ask(q::FolderNote { "../up" }, "folder_note"), Answer::failed("\u201c../up\u201d isn't a path in the vault"));
}

} // namespace answer_notes_tests
