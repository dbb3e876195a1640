// The notes', hidden items' and vault's rows on a real vault: what a
// plugin's questions find, and what its changes do to the vault and the
// window.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_script/question.hpp"
#include "wrapped_fs.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace answer_notes_tests {

namespace q = wendle_script::question;
using wendle_plugin::store::Value;
using wendle_script::Answer;
using wendle_test::Files;
using wendle_test::Opened;

// The files come in near misses: Projects2 shares its first letters with Projects, Other.md has
// "n: 3" as plain text where Plan.md has it as a property, and a board, a JSON file and an image
// stand beside the notes.
struct Vault : Opened {
    Vault()
        : Opened(Files { { "Ideas.md", "# Ideas\n" }, { "Projects/Plan.md", "---\ntags: [Project]\nn: 3.0\n---\n" },
            { "Projects/sub/x.md", "#project/alpha\n" }, { "Projects/Projects.md", "" }, { "Other.md", "n: 3\n" },
            { "Board.canvas", "{}" }, { "Projects2/y.md", "the quarterly budget\n" }, { "data/c.json", "{\"a\": 1}\n" },
            { "x.png", "\x89PNG\r\n\x1a\n" } })
    {
        installed();
    }

    /// No vault at the start: where the default vault's folder would be
    /// lies a file.
    struct NoVault { };
    // The empty tag type only picks this constructor over the default one.
    explicit Vault(NoVault)
        : Opened(Files {}, [](Opened& o) { wendle_test::write_file(o.notes, ""); })
    {
        installed();
    }

    // Shared by both constructors. The sink is set after the install, so the lines begin with what
    // the test's own questions cause.
    void installed()
    {
        (void)wendle_test::install_plugin(*this, "acme.notes", "Acme", "", "\"notes.read\", \"notes.write\", \"ui\"");
        app->plugins_mut().log_sink
            = [this](std::string_view, std::int64_t, std::string_view text) { lines.emplace_back(text); };
    }

    std::vector<std::string> lines;

    // Asks as acme.notes; questions of the hidden items and the vault pass their module last,
    // though the request itself takes the module first. No answer at once fails the test, and
    // done() stands in so that it can go on.
    Answer ask(wendle_script::Question const& question, char const* function, char const* module = "notes")
    {
        auto reply = app->answer({ "acme.notes", module, function, {}, &question, {}, 1.0 });
        EXPECT_TRUE(reply) << function;
        return reply ? *reply : Answer::done();
    }

    // Reads the bytes past the app, so unsaved text in a tab never shows. A missing file reads as
    // empty too, which is why tests of absence ask whether the file exists.
    std::string on_disk(std::string const& name) const
    {
        std::ifstream in(notes / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // A list answer of these paths. Lists compare in order, so the names must stand in the order
    // the answer gives them.
    static Value paths(std::vector<char const*> const& names)
    {
        Value::List out;
        for (char const* name : names)
            out.emplace_back(name);
        return Value(std::move(out));
    }
};

// Three outcomes are kept apart: text for a note, done() for a note that isn't there, and a
// failure for a path that can't name a note.
TEST(AnswerNotes, ReadGivesTheNoteAsItIsNow)
{
    Vault v;
    EXPECT_EQ(v.ask(q::ReadNote { "Ideas" }, "read"), Answer::value(Value("# Ideas\n")));
    // Blanks and a leading "./" are dropped and ".md" is added, so this is Ideas.md again.
    EXPECT_EQ(v.ask(q::ReadNote { "  ./Ideas " }, "read"), Answer::value(Value("# Ideas\n")));
    EXPECT_EQ(v.ask(q::ReadNote { "Board.canvas" }, "read"), Answer::failed("\u201cBoard.canvas\u201d isn't a note"));
    EXPECT_EQ(v.ask(q::ReadNote { "../out" }, "read"), Answer::failed("\u201c../out\u201d isn't a path in the vault"));
    EXPECT_EQ(v.ask(q::ReadNote { "Nowhere" }, "read"), Answer::done());

    // An open tab's unsaved text wins over the file.
    v.app->open_file(v.notes / "Ideas.md");
    ASSERT_TRUE(v.app->front_tab_mut());
    // Edits the document without saving it, so the file still starts with "# Ideas" when the next
    // read is asked.
    ASSERT_TRUE(v.app->front_tab_mut()->editor->document.replace_range(0, 0, "New "));
    EXPECT_EQ(v.ask(q::ReadNote { "Ideas" }, "read"), Answer::value(Value("New # Ideas\n")));
}

TEST(AnswerNotes, TagsAndPropertiesFindNotesByVaultPath)
{
    Vault v;
    // The leading "#" and the case don't matter, and a tag covers those nested below it: x.md has
    // only "#project/alpha" and is found.
    Answer const project = v.ask(q::TaggedNotes { "#Project" }, "tagged");
    EXPECT_EQ(project, v.ask(q::TaggedNotes { "project" }, "tagged"));
    EXPECT_EQ(project, Answer::value(Value(Value::List { Value("Projects/Plan.md"), Value("Projects/sub/x.md") })));
    // Nothing is left once the signs are taken off, and that matches no note instead of every
    // tagged one.
    EXPECT_EQ(v.ask(q::TaggedNotes { "##" }, "tagged"), Answer::value(Value(Value::List {})));
    // The text "3" finds the property written 3.0, so the match is by number. Other.md stays out,
    // as its "n: 3" isn't between front matter fences.
    EXPECT_EQ(v.ask(q::NotesWithProperty { "n", "3" }, "with_property"),
        Answer::value(Value(Value::List { Value("Projects/Plan.md") })));
    // Without a value, having the property is enough; its name is matched in any case.
    EXPECT_EQ(v.ask(q::NotesWithProperty { "N", std::nullopt }, "with_property"),
        Answer::value(Value(Value::List { Value("Projects/Plan.md") })));
}

// A folder's note is the one inside it with the folder's own name: Projects/Projects.md for
// Projects. A folder without one gives done(), not a failure.
TEST(AnswerNotes, AFolderNoteIsFoundInsideItsFolder)
{
    Vault v;
    EXPECT_EQ(v.ask(q::FolderNote { " /Projects/ " }, "folder_note"), Answer::value(Value("Projects/Projects.md")));
    EXPECT_EQ(v.ask(q::FolderNote { "Projects/sub" }, "folder_note"), Answer::done());
    EXPECT_EQ(v.ask(q::FolderNote { "/" }, "folder_note"), Answer::done()) << "the vault's root has none";
    EXPECT_EQ(
        v.ask(q::FolderNote { "../up" }, "folder_note"), Answer::failed("\u201c../up\u201d isn't a path in the vault"));
}

TEST(AnswerNotes, ListTakesWholeFoldersAndSearchGivesHitTables)
{
    Vault v;
    EXPECT_EQ(v.ask(q::ListNotes { "Projects" }, "list"),
        Answer::value(Vault::paths({ "Projects/sub/x.md", "Projects/Plan.md", "Projects/Projects.md" })))
        << "the tree's order, folders first; Projects2 is no part of Projects";
    // Slashes at either end don't change which folder is meant.
    EXPECT_EQ(v.ask(q::ListNotes { "/Projects/sub/" }, "list"), Answer::value(Vault::paths({ "Projects/sub/x.md" })));
    Answer const all = v.ask(q::ListNotes { "" }, "list");
    ASSERT_TRUE(all.get<Answer::Value>());
    // The six are Ideas, Plan, x, Projects, Other and y; the board, the JSON file and the image
    // aren't counted.
    EXPECT_EQ(std::get<Value::List>(all.get<Answer::Value>()->value.value).size(), 6u) << "every note, no board";
    EXPECT_EQ(v.ask(q::ListNotes { "../up" }, "list"), Answer::failed("\u201c../up\u201d isn't a folder in the vault"));

    // The note has no heading and its title is the file's name without the ending; the snippet
    // comes without the line break.
    Value::Table hit;
    hit.emplace("path", Value("Projects2/y.md"));
    hit.emplace("title", Value("y"));
    hit.emplace("snippet", Value("the quarterly budget"));
    EXPECT_EQ(v.ask(q::SearchNotes { "budget", 50 }, "search"), Answer::value(Value(Value::List { Value(hit) })));
    // No hits is an empty list, not done().
    EXPECT_EQ(v.ask(q::SearchNotes { "nowhere-at-all", 50 }, "search"), Answer::value(Value(Value::List {})));

    // Each property's type by its name; 3.0 counts as a number. A note with no properties gives an
    // empty table.
    Value::Table types;
    types.emplace("tags", Value("tags"));
    types.emplace("n", Value("number"));
    EXPECT_EQ(v.ask(q::PropertyTypes { "Projects/Plan" }, "property_types"), Answer::value(Value(types)));
    EXPECT_EQ(v.ask(q::PropertyTypes { "Ideas" }, "property_types"), Answer::value(Value(Value::Table {})));
}

// Ideas is open and Other isn't, so the same question takes both ways. Both are logged, while only
// the write to a file is announced.
TEST(AnswerNotes, WriteChangesAnOpenTabAsOneStepElseTheFile)
{
    Vault v;
    v.app->open_file(v.notes / "Ideas.md");
    // Listening starts before either write, so the single event counted further down also shows
    // that the write into the tab announced nothing.
    auto& heard = v.hear({ "note.saved" });
    EXPECT_EQ(v.ask(q::WriteNote { "Ideas", "t\n" }, "write"), Answer::done());
    EXPECT_EQ(v.on_disk("Ideas.md"), "# Ideas\n") << "the tab saves it in its own time";
    EXPECT_EQ(v.ask(q::ReadNote { "Ideas" }, "read"), Answer::value(Value("t\n")));
    ASSERT_TRUE(v.tab("Ideas.md"));
    // A single undo must bring back the whole old text; had the write been several edits, part of
    // the new text would remain.
    ASSERT_TRUE(v.tab("Ideas.md")->editor->document.undo());
    EXPECT_EQ(v.tab("Ideas.md")->editor->document.text().to_string(), "# Ideas\n") << "one undo step";

    EXPECT_EQ(v.ask(q::WriteNote { "Other", "n: 4\n" }, "write"), Answer::done());
    EXPECT_EQ(v.on_disk("Other.md"), "n: 4\n");
    EXPECT_EQ(wendle_test::Opened::taken(heard).size(), 1u) << "note.saved for the file written";
    // Writing never makes a note: a mistyped path is refused and no file appears.
    EXPECT_EQ(v.ask(q::WriteNote { "New", "t" }, "write"),
        Answer::failed("there's no note \u201cNew\u201d; notes::create makes one"));
    EXPECT_FALSE(std::filesystem::exists(v.notes / "New.md"));
    EXPECT_EQ(v.lines, (std::vector<std::string> { "Changed Ideas", "Changed Other" }));
}

TEST(AnswerNotes, CreateMakesOnlyWhatIsNotThereWithoutOpeningIt)
{
    Vault v;
    // Counted first, so the check after the create shows that no tab was opened for the new note.
    std::size_t const tabs = v.app->tabs().notes.size();
    EXPECT_EQ(v.ask(q::CreateNote { "New", "fresh\n" }, "create"), Answer::done());
    EXPECT_EQ(v.on_disk("New.md"), "fresh\n");
    EXPECT_EQ(v.app->tabs().notes.size(), tabs);
    EXPECT_EQ(
        v.ask(q::CreateNote { "New", "other\n" }, "create"), Answer::failed("there's a note \u201cNew\u201d already"));
    EXPECT_EQ(v.on_disk("New.md"), "fresh\n");
    // Neither a nor a/b exists yet; both folders are made on the way to the note.
    EXPECT_EQ(v.ask(q::CreateNote { "a/b/c", "deep\n" }, "create"), Answer::done());
    EXPECT_EQ(v.on_disk("a/b/c.md"), "deep\n");
    EXPECT_EQ(v.ask(q::ListNotes { "a" }, "list"), Answer::value(Vault::paths({ "a/b/c.md" }))) << "walked again";
    EXPECT_EQ(
        v.ask(q::CreateNote { "Board.canvas", "" }, "create"), Answer::failed("\u201cBoard.canvas\u201d isn't a note"));
    EXPECT_EQ(v.lines, (std::vector<std::string> { "Created New", "Created a/b/c" }));
}

TEST(AnswerNotes, CreateLeavesAloneANoteThatAppearedSinceItLooked)
{
    // Another program writes the note between the row's look and its own
    // write: the storage's write is where the seam lets it in.
    bool appeared = false;
    Vault v;
    // The vault is opened a second time on the same folder, now through a wrapper, so that the
    // create's write passes the hook set below.
    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(v.notes));
    v.app->open_vault(v.notes, storage);
    std::filesystem::path const raced = v.notes / "Raced.md";
    // Runs before the write reaches the disk. It puts the other note there directly, past the
    // wrapper, so it doesn't call itself; giving back no error lets the create's own write go on
    // and meet the file.
    storage->fail_writes([&appeared, raced](wendle_fs::VPath const& path) -> std::optional<wendle_shared::Error> {
        if (path.text() == "Raced.md" && !std::filesystem::exists(raced)) {
            wendle_test::write_file(raced, "theirs\n");
            appeared = true;
        }
        return std::nullopt;
    });
    // The look found nothing, so this refusal must come from the write itself, which may not
    // replace a file that is there.
    EXPECT_EQ(v.ask(q::CreateNote { "Raced", "mine\n" }, "create"),
        Answer::failed("there's a note \u201cRaced\u201d already"));
    // Takes the hook off, so no later write runs into it.
    storage->fail_writes({});
    EXPECT_TRUE(appeared) << "the note appeared after the look";
    EXPECT_EQ(v.on_disk("Raced.md"), "theirs\n");
    EXPECT_TRUE(v.lines.empty());
}

TEST(AnswerNotes, RenameMovesAsTheUsersRenameAndAnswersItsRefusal)
{
    // One vault serves all the cases and each starts from the name the last one left: Plan, Plan
    // 2, then Plan 3. Their order can't be changed.
    Vault v;
    struct Case {
        char const* from;
        char const* to;
        // The file that must exist afterwards. For a refused rename that is the old one, still in
        // its place.
        char const* there;
        // Null where the rename is refused, since nothing may be logged then.
        char const* line;
        Answer answer;
    };
    // The new name is a bare name and the note stays in its folder, with or without ".md". The
    // last case collides with Projects/Projects.md, not with the folder.
    Case const cases[] = {
        { "Projects/Plan", "Plan 2", "Projects/Plan 2.md", "Renamed Projects/Plan to Plan 2", Answer::done() },
        { "Projects/Plan 2", "Plan 3.md", "Projects/Plan 3.md", "Renamed Projects/Plan 2 to Plan 3.md",
            Answer::done() },
        { "Projects/Plan 3", "x#y", "Projects/Plan 3.md", nullptr,
            Answer::failed("names can't contain \u201c#\u201d: links to the note would break") },
        { "Projects/Plan 3", "Projects", "Projects/Plan 3.md", nullptr,
            Answer::failed("\u201cProjects.md\u201d already exists") },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.to);
        // Emptied for each case, so a line from an earlier rename can't pass for this one's.
        v.lines.clear();
        EXPECT_EQ(v.ask(q::RenameNote { c.from, c.to }, "rename"), c.answer);
        EXPECT_TRUE(std::filesystem::exists(v.notes / c.there));
        EXPECT_EQ(v.lines, c.line ? std::vector<std::string> { c.line } : std::vector<std::string> {});
    }
    EXPECT_EQ(v.ask(q::RenameNote { "nope", "x" }, "rename"), Answer::failed("there's no note \u201cnope\u201d"));
}

// Notices from the start are taken off first, so the one compared below belongs to the delete.
// Deleting again finds no note, as it has left its place in the vault.
TEST(AnswerNotes, DeleteMovesToRecentlyDeletedWithUndo)
{
    Vault v;
    (void)v.take("notice");
    EXPECT_EQ(v.ask(q::DeleteNote { "Ideas" }, "delete"), Answer::done());
    EXPECT_FALSE(std::filesystem::exists(v.notes / "Ideas.md"));
    EXPECT_EQ(
        v.take("notice"), (std::vector<std::string> { "notice : Moved \u201cIdeas.md\u201d to Recently deleted" }));
    EXPECT_EQ(v.ask(q::DeleteNote { "Ideas" }, "delete"), Answer::failed("there's no note \u201cIdeas\u201d"));
}

TEST(AnswerNotes, OpenAndOpenAsShowTextFilesInTabs)
{
    Vault v;
    EXPECT_EQ(v.ask(q::OpenNote { "Ideas" }, "open"), Answer::done());
    ASSERT_TRUE(v.app->front_tab());
    EXPECT_EQ(v.app->front_tab()->path, v.notes / "Ideas.md");
    EXPECT_FALSE(v.app->front_tab()->passing);
    EXPECT_EQ(v.ask(q::OpenNote { "nope" }, "open"), Answer::failed("there's no note \u201cnope\u201d"));

    // The JSON file isn't a note, so its ending must be given; the tab has to show both the
    // language asked for and that it can't be edited.
    EXPECT_EQ(v.ask(q::OpenNoteAs { "data/c.json", "json", true, true }, "open_as"), Answer::done());
    ASSERT_TRUE(v.app->front_tab());
    EXPECT_EQ(v.app->front_tab()->path, v.notes / "data/c.json");
    EXPECT_TRUE(v.app->front_tab()->read_only);
    ASSERT_TRUE(v.app->front_tab()->editor);
    EXPECT_EQ(v.app->front_tab()->editor->code_lang, std::optional<std::string>("json"));

    struct Case {
        q::OpenNoteAs asked;
        char const* failure;
    };
    // Four different refusals: a board has its own way to open, the image isn't text, a note is
    // recognised even when named without its ending, and a missing file is called a file, not a
    // note.
    Case const cases[] = {
        { { "Board.canvas", std::nullopt, false, false },
            "\u201cBoard.canvas\u201d opens with boards::open or drawings::open" },
        { { "x.png", std::nullopt, false, false }, "\u201cx.png\u201d isn't text to show in a tab" },
        { { "Ideas", "markdown", false, true }, "\u201cIdeas\u201d is a note, and opens as one, not as code" },
        { { "data/none.json", std::nullopt, false, false }, "there's no file \u201cdata/none.json\u201d" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(v.ask(c.asked, "open_as"), Answer::failed(c.failure)) << c.asked.path;
}

// What is hidden is a list of paths, and an item counts as hidden when it or a folder above it is
// on the list.
TEST(AnswerHidden, HideCoversWhatIsBelowAndAnnouncesOnlyAChange)
{
    Vault v;
    auto& heard = v.hear({ "hidden.changed" });
    EXPECT_EQ(v.ask(q::SetHidden { " /Projects/ ", true }, "hide", "hidden"), Answer::done());
    EXPECT_EQ(wendle_test::Opened::taken(heard).size(), 1u);
    // The same folder spelled without blanks and slashes: it is already on the list, so the answer
    // is done() with no event.
    EXPECT_EQ(v.ask(q::SetHidden { "Projects", true }, "hide", "hidden"), Answer::done());
    EXPECT_TRUE(wendle_test::Opened::taken(heard).empty()) << "nothing changed the second time";
    EXPECT_EQ(v.ask(q::ListHidden {}, "list", "hidden"), Answer::value(Vault::paths({ "Projects" })));
    EXPECT_EQ(v.ask(q::IsHidden { "Projects/Plan.md" }, "is_hidden", "hidden"), Answer::value(Value(true)));
    // Names are compared by whole folders: "Projects2" begins with "Projects" but isn't inside it.
    EXPECT_EQ(v.ask(q::IsHidden { "Projects2/y.md" }, "is_hidden", "hidden"), Answer::value(Value(false)));
    // The empty path can be asked about and is never hidden, though hiding it is refused below.
    EXPECT_EQ(v.ask(q::IsHidden { "" }, "is_hidden", "hidden"), Answer::value(Value(false)));
    // Shown only what the list itself holds: the folder still hides it.
    EXPECT_EQ(v.ask(q::SetHidden { "Projects/Plan.md", false }, "hide", "hidden"), Answer::done());
    EXPECT_EQ(v.ask(q::IsHidden { "Projects/Plan.md" }, "is_hidden", "hidden"), Answer::value(Value(true)));
    EXPECT_TRUE(v.app->vault().hidden_paths.contains(v.notes / "Projects")) << "the sidebar leaves it out";
    // Hiding needs something that is there: a missing name, the vault's root and a path outside it
    // all get the same failure, with the path quoted as asked.
    for (char const* nothing : { "nope", "", "../up" })
        EXPECT_EQ(v.ask(q::SetHidden { nothing, true }, "hide", "hidden"),
            Answer::failed(fmt::format("there's nothing at \u201c{}\u201d in the vault", nothing)));
}

TEST(AnswerHidden, WithNoVaultOpenTheQuestionsFailAndTheListsAreEmpty)
{
    Vault v(Vault::NoVault {});
    // The cases below mean nothing if a vault did open, so the test stops here then.
    ASSERT_FALSE(v.app->vault_path());
    struct Case {
        wendle_script::Question asked;
        char const* module;
        char const* function;
    };
    Case const cases[] = {
        { q::SetHidden { "Projects", true }, "hidden", "hide" },
        { q::SetHidden { "Projects", false }, "hidden", "hide" },
        { q::IsHidden { "Projects" }, "hidden", "is_hidden" },
        { q::VaultSealed {}, "vault", "is_sealed" },
        { q::ReadNote { "Ideas" }, "notes", "read" },
        { q::WriteNote { "Ideas", "t" }, "notes", "write" },
        { q::CreateNote { "Ideas", "t" }, "notes", "create" },
        { q::RenameNote { "Ideas", "Other" }, "notes", "rename" },
        { q::DeleteNote { "Ideas" }, "notes", "delete" },
        { q::OpenNote { "Ideas" }, "notes", "open" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(v.ask(c.asked, c.function, c.module), Answer::failed("there's no vault open")) << c.function;
    // Two kinds of nothing: the hidden list answers with an empty list, the notes' list with
    // done().
    EXPECT_EQ(v.ask(q::ListHidden {}, "list", "hidden"), Answer::value(Value(Value::List {})));
    EXPECT_EQ(v.ask(q::ListNotes { "" }, "list"), Answer::done()) << "the script's empty list";
    EXPECT_TRUE(v.lines.empty());
}

// The same app opens three vaults in turn, and each answer must follow the one open now, not the
// one it started with.
TEST(AnswerVault, AVaultInMemoryOrOneFileIsSealedAFolderIsNot)
{
    Vault v;
    EXPECT_EQ(v.ask(q::VaultSealed {}, "is_sealed", "vault"), Answer::value(Value(false)));
    std::filesystem::path const sealed = v.home.path() / "Sealed.wvault";
    // This vault lives in memory; the path only gives it a name.
    v.app->open_vault(sealed, wendle_fs::mem::MemFs::holding(sealed, {}));
    EXPECT_EQ(v.ask(q::VaultSealed {}, "is_sealed", "vault"), Answer::value(Value(true))) << "in memory";
    std::filesystem::path const encrypted = v.home.path() / "Locked.wvault";
    auto created
        = wendle_fs::wvault::VaultFs::create(encrypted, "pw", { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 });
    ASSERT_TRUE(created);
    v.app->open_vault(encrypted, *created);
    EXPECT_EQ(v.ask(q::VaultSealed {}, "is_sealed", "vault"), Answer::value(Value(true))) << "encrypted";
}

// Asks the app directly, as the fixture's helper speaks for acme.notes, which may read. Ideas
// exists, so only the missing permission can refuse.
TEST(AnswerNotes, AGrantWithoutThePermissionRefusesAndLogsIt)
{
    Vault v;
    (void)wendle_test::install_plugin(v, "acme.looks", "Looks", "", "\"ui\"");
    std::vector<std::string> logged;
    // Replaces the fixture's sink, so its own lines stay empty here.
    v.app->plugins_mut().log_sink
        = [&](std::string_view, std::int64_t, std::string_view text) { logged.emplace_back(text); };
    q::ReadNote const read { "Ideas" };
    // A named variable, because the request holds the question's address until the call is over.
    wendle_script::Question const question(q::ReadNote { read });
    auto const reply = v.app->answer({ "acme.looks", "notes", "read", {}, &question });
    // Names the plugin by its title, not its id. The script gets this sentence as it is, and the
    // log gets it after "Refused: ".
    std::string const refusal = "Looks wasn't given permission to: read your notes and their properties";
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, Answer::failed(refusal));
    EXPECT_EQ(logged, (std::vector<std::string> { "Refused: " + refusal }));
}

} // namespace answer_notes_tests
