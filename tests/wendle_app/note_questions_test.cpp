// More of what a plugin's note questions find and change on a vault of
// folders, notes with front matter and tags, a picture, a board and a hidden
// folder: failures quote the script's own text, the tree is listed depth
// first by whole folders, a search is capped, property types follow the
// panel's specs, and a write the storage refuses changes nothing.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_script/question.hpp"
#include "wrapped_fs.hpp"

namespace note_questions_tests {

namespace q = wendle_script::question;
using wendle_plugin::store::Value;
using wendle_script::Answer;
using wendle_test::Files;

// "Pro" is there because it is a prefix of "Projects", which tells a match by folder from a match
// by string. The picture and the board are files that must not pass for notes.
Files vault()
{
    Files files { { "Inbox.md", "---\ntitle: In\n---\n#todo\n" }, { "Projects/Plan.md", "---\nstatus: done\n---\n" },
        { "Projects/deep/Step.md", "one\n" }, { "Pro/Other.md", "two\n" }, { "Archive/Old.md", "old\n" },
        { "pic.png", "\x89PNG\r\n\x1a\n" }, { "Board.canvas", "{}" } };
    return files;
}

// An open vault with one plugin installed that has the rights to read and write notes and to use
// the interface. Tests put questions to the app in that plugin's name.
struct Notes : wendle_test::Opened {
    explicit Notes(Files const& files = vault())
        : Opened(files)
    {
        (void)wendle_test::install_plugin(*this, "acme.notes", "Acme", "", "\"notes.read\", \"notes.write\", \"ui\"");
        // The sink holds a pointer to this object, so a Notes has to stay where it was built. The
        // lines it gathers let a test check which actions were logged.
        app->plugins_mut().log_sink
            = [this](std::string_view, std::int64_t, std::string_view text) { lines.emplace_back(text); };
    }

    std::vector<std::string> lines;

    // The module and function names are derived from the question itself, so a test can't pair a
    // question with the wrong name. An empty reply means that the answer would come later. That
    // fails the test, and a failed answer is returned so that the caller still has something to
    // compare.
    Answer ask(wendle_script::Question const& question)
    {
        auto const named = wendle_app::app::answers::named(question);
        auto reply = app->answer(
            { "acme.notes", std::string(named.module), std::string(named.function), {}, &question, {}, 1.0 });
        EXPECT_TRUE(reply.has_value());
        return reply ? std::move(*reply) : Answer::failed("answered later");
    }

    // The list keeps the order given, so comparing with it checks the order of the answer as well
    // as its contents.
    static Answer listed(std::vector<std::string> const& names)
    {
        Value::List out;
        for (std::string const& name : names)
            out.emplace_back(name);
        return Answer::value(Value(std::move(out)));
    }
};

TEST(NoteQuestions, FailuresQuoteWhatTheScriptWrote)
{
    Notes n;
    struct Case {
        wendle_script::Question asked;
        Answer expected;
    };
    // A missing note or folder note is answered with done, meaning nothing found, while a file
    // that isn't a note is a failure. The ending .md may be left out, and the message then quotes
    // the path without it. Slashes around a path are dropped before it is quoted, so "/Archive2/"
    // is told as "Archive2". Writing needs a note that exists, creating one that doesn't.
    Case const cases[] = {
        { q::ReadNote { "pic.png" }, Answer::failed("\u201cpic.png\u201d isn't a note") },
        { q::ReadNote { "Projects/None" }, Answer::done() },
        { q::ReadNote { "Projects/deep/Step" }, Answer::value(Value("one\n")) },
        { q::ListNotes { "../x" }, Answer::failed("\u201c../x\u201d isn't a folder in the vault") },
        { q::FolderNote { "/Projects/" }, Answer::done() },
        { q::SetHidden { "/Archive2/", true }, Answer::failed("there's nothing at \u201cArchive2\u201d in the vault") },
        { q::WriteNote { "Projects/x", "t" },
            Answer::failed("there's no note \u201cProjects/x\u201d; notes::create makes one") },
        { q::CreateNote { "Projects/Plan", "t" }, Answer::failed("there's a note \u201cProjects/Plan\u201d already") },
        { q::OpenNoteAs { "Inbox.md", "markdown", false, true },
            Answer::failed("\u201cInbox.md\u201d is a note, and opens as one, not as code") },
        { q::OpenNoteAs { "Board.canvas", std::nullopt, false, false },
            Answer::failed("\u201cBoard.canvas\u201d opens with boards::open or drawings::open") },
    };
    for (Case const& c : cases)
        EXPECT_EQ(n.ask(c.asked), c.expected) << wendle_app::app::answers::named(c.asked).function;
    // Both refused openings above must leave no tab behind.
    EXPECT_EQ(n.app->tabs().notes.size(), 0u) << "nothing opened";
}

TEST(NoteQuestions, ListingIsDepthFirstAndByWholeFolders)
{
    Notes n;
    // This is written straight to disk, behind the app's back, so the rescan below is needed
    // before the tree can list it.
    wendle_test::write_file(n.notes / "Projects/Projects.md", "");
    n.app->rescan_from(std::nullopt, std::nullopt);
    // Within a folder, its subfolders come before its own notes: "Projects/deep/Step.md" precedes
    // "Projects/Plan.md", and "Inbox.md" at the root comes last. The picture and the board are
    // left out.
    EXPECT_EQ(n.ask(q::ListNotes { "" }),
        Notes::listed({ "Archive/Old.md", "Pro/Other.md", "Projects/deep/Step.md", "Projects/Plan.md",
            "Projects/Projects.md", "Inbox.md" }));
    EXPECT_EQ(n.ask(q::ListNotes { "Pro" }), Notes::listed({ "Pro/Other.md" })) << "Projects isn't under Pro";
    EXPECT_EQ(n.ask(q::ListNotes { "Proj" }), Notes::listed({}));
    // An unknown folder inside the vault gives an empty list, unlike "../x", which leads out of
    // the vault and is a failure.
    EXPECT_EQ(n.ask(q::ListNotes { "Nowhere" }), Notes::listed({}));
    // The same question is answered with done in the test above, where the folder has no note of
    // its own name.
    EXPECT_EQ(n.ask(q::FolderNote { "/Projects/" }), Answer::value(Value("Projects/Projects.md")));
}

TEST(NoteQuestions, ASearchGivesAtMostTwoHundredHits)
{
    Files many;
    // There are 250 matching notes and 500 hits are asked for, so neither number can explain a
    // result of 200. The names are padded to three digits to keep them even in length.
    for (int i = 0; i < 250; ++i)
        many.emplace_back(fmt::format("n{:03}.md", i), "the walrus sings\n");
    Notes n(many);
    // The answer is kept in a variable because the pointer and references taken below point into
    // it.
    Answer const found = n.ask(q::SearchNotes { "walrus", 500 });
    Answer::Value const* value = found.get<Answer::Value>();
    ASSERT_TRUE(value);
    auto const& hits = std::get<Value::List>(value->value.value);
    EXPECT_EQ(hits.size(), 200u);
    Value::Table const& hit = std::get<Value::Table>(hits.front().value);
    EXPECT_EQ(hit.size(), 3u);
    for (char const* key : { "path", "title", "snippet" })
        EXPECT_TRUE(hit.contains(key)) << key;
    // A limit below the cap is kept as asked. The pointer leads into a temporary answer, so the
    // size has to be read within this same expression.
    EXPECT_EQ(
        std::get<Value::List>(n.ask(q::SearchNotes { "walrus", 7 }).get<Answer::Value>()->value.value).size(), 7u);
}

TEST(NoteQuestions, PropertyTypesFollowThePanelsSpecsAndTheTabsText)
{
    Notes n;
    // The spec says "Mood" and the note says "mood", whose value "x" is no checkbox by itself, so
    // the type must come from the spec.
    n.app->settings_mut().suggested_properties.emplace_back("Mood", "checkbox");
    wendle_test::write_file(n.notes / "Twice.md", "---\nn: text\nmood: x\nn: 3\n---\n");
    // The keys are spelled as in the note, not as in the spec, and the repeated "n" appears once,
    // as a number for its later value 3.
    Value::Table expected { { "n", Value("number") }, { "mood", Value("checkbox") } };
    EXPECT_EQ(n.ask(q::PropertyTypes { "Twice" }), Answer::value(Value(expected)))
        << "the spec ignores case; a key given twice keeps the later value's type";

    // An open tab's unsaved front matter counts, not the file's.
    n.app->open_looking(n.notes / "Twice.md", true);
    ASSERT_TRUE(n.app->front_tab_mut() && n.app->front_tab_mut()->editor);
    auto& document = n.app->front_tab_mut()->editor->document;
    // The whole text is replaced in the tab without a save. An answer read from the file would
    // still have "n" and "mood" instead of "when".
    ASSERT_TRUE(document.replace_range(0, document.len_chars(), "---\nwhen: 2024-01-02\n---\n"));
    EXPECT_EQ(n.ask(q::PropertyTypes { "Twice" }), Answer::value(Value(Value::Table { { "when", Value("date") } })));
}

TEST(NoteQuestions, AWriteTheStorageRefusesSaysWhyAndChangesNothing)
{
    Notes n;
    // The wrapper stands over a disk storage on the same folder, so reads give the real files
    // while writes can be made to fail. The vault is opened again to put it in use.
    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(n.notes));
    n.app->open_vault(n.notes, storage);
    auto& heard = n.hear({ "note.saved", "note.created" });
    // The path is ignored, so every write this hook is asked about fails with the same error. Its
    // text must come back at the end of both answers.
    storage->fail_writes([](wendle_fs::VPath const&) -> std::optional<wendle_shared::Error> {
        return wendle_shared::Error(wendle_shared::ErrorKind::PermissionDenied, "Permission denied");
    });
    EXPECT_EQ(
        n.ask(q::WriteNote { "Projects/deep/Step", "two\n" }), Answer::failed("couldn't write it: Permission denied"));
    EXPECT_EQ(
        n.ask(q::CreateNote { "Projects/deep/New", "two\n" }), Answer::failed("couldn't make it: Permission denied"));
    // The hook is cleared before the checks, which look for the old text and the absent note on
    // disk.
    storage->fail_writes({});
    EXPECT_EQ(wendle_test::read_file(n.notes / "Projects/deep/Step.md"), "one\n");
    EXPECT_FALSE(std::filesystem::exists(n.notes / "Projects/deep/New.md"));
    EXPECT_TRUE(wendle_test::Opened::taken(heard).empty());
    EXPECT_TRUE(n.lines.empty()) << "no activity line for a failure";
    // Asked through the app as well, so that a refused text kept in memory would show up here.
    EXPECT_EQ(n.ask(q::ReadNote { "Projects/deep/Step" }), Answer::value(Value("one\n")));
}

TEST(NoteQuestions, ARefusedRenameIsAnsweredWithItsReason)
{
    Notes n;
    struct Case {
        char const* to;
        Answer expected;
    };
    // The rows share one vault and the order matters: the last one really renames the note, after
    // which "Projects/deep/Step" no longer leads to it. Renaming to the name it has is done
    // without a change. "Projects/Plan.md" doesn't stand in the way of "Plan", being in another
    // folder.
    Case const cases[] = {
        { "a#b", Answer::failed("names can't contain \u201c#\u201d: links to the note would break") },
        { "Step", Answer::done() },
        { "Plan", Answer::done() },
    };
    for (Case const& c : cases)
        EXPECT_EQ(n.ask(q::RenameNote { "Projects/deep/Step", c.to }), c.expected) << c.to;
    EXPECT_TRUE(std::filesystem::exists(n.notes / "Projects/deep/Plan.md"));
    // One line for three requests: neither the refused name nor the unchanged one is logged.
    EXPECT_EQ(n.lines, (std::vector<std::string> { "Renamed Projects/deep/Step to Plan" }));

    // The copy is made on disk, so a rescan follows to bring the tree up to date before the name
    // is asked for.
    std::filesystem::copy_file(n.notes / "Projects/deep/Plan.md", n.notes / "Projects/deep/Taken.md");
    n.app->rescan_from(std::nullopt, std::nullopt);
    // The script wrote "Taken", but the message names the file in the way, with its ending.
    EXPECT_EQ(
        n.ask(q::RenameNote { "Projects/deep/Plan", "Taken" }), Answer::failed("\u201cTaken.md\u201d already exists"));
}

} // namespace note_questions_tests
