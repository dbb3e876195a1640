// The table that answers scripts' questions, and the gate in front of it.

#include <gtest/gtest.h>

#include "installed_plugin.hpp"
#include "opened.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_script/question.hpp"

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace answer_tests {

namespace answers = wendle_app::app::answers;
using wendle_plugin::permission::Permission;
using wendle_test::Files;
using wendle_test::Opened;

// A handler whose address fills the handler column of the made-up table below. That test looks
// rows up without running them, so what it returns has no bearing there.
answers::Reply answered(wendle_app::app::WendleApp&, answers::Question const&)
{
    return wendle_script::Answer::value("answered");
}

// The real table is walked first, then the same two functions run on a small table with known
// gaps, so a walk that never reports anything can't pass unnoticed.
TEST(AnswerTable, EveryRowNamesItsPermissionAndHandlerOnce)
{
    std::span<answers::Row const> const rows = answers::rows();
    for (answers::Row const* row : answers::unguarded(rows))
        ADD_FAILURE() << row->module << "::" << row->function << " has no permission or no handler";
    // The addresses are compared, not the names. Two rows with the same module and function would
    // both get one address back from the lookup, so at least one of them would fail here.
    for (answers::Row const& row : rows)
        EXPECT_EQ(answers::find(rows, row.module, row.function), &row) << row.module << "::" << row.function;

    // What the walk catches.
    answers::Row const table[] = {
        { "notes", "read", Permission::NotesRead, &answered },
        { "notes", "write", std::nullopt, &answered },
        { "ui", "toast", Permission::Ui, nullptr },
    };
    // table[1] has a handler but no permission, table[2] a permission but no handler. Either gap
    // is enough to be reported, and the result keeps the table's order.
    EXPECT_EQ(answers::unguarded(table), (std::vector<answers::Row const*> { &table[1], &table[2] }));
    // A row without a handler is still found: the lookup goes by name alone.
    EXPECT_EQ(answers::find(table, "ui", "toast"), &table[2]);
    // "ui" and "read" both occur in the table, but in different rows, so this fails if the two
    // names are matched separately instead of as a pair.
    EXPECT_FALSE(answers::find(table, "ui", "read"));
}

/// One question of every kind, fields left empty.
template<std::size_t... I> std::vector<wendle_script::Question> every_question(std::index_sequence<I...>)
{
    std::vector<wendle_script::Question> out;
    (out.emplace_back(std::variant_alternative_t<I, wendle_script::Question::Kind> {}), ...);
    return out;
}

// The check goes both ways: from each kind of question to its row, then from each row back to a
// kind. A row and a kind whose names have drifted apart therefore fail on both sides.
TEST(AnswerTable, EveryQuestionHasOneRowWithItsPermissionOrIsListedAsNotYetAnswered)
{
    // The kinds the script modules don't answer yet; each module's rows
    // take theirs off this list.
    std::set<std::string> const unanswered {};
    // The count comes from the variant itself, so a kind added there is tested here without
    // touching this list.
    std::vector<wendle_script::Question> const questions
        = every_question(std::make_index_sequence<std::variant_size_v<wendle_script::Question::Kind>> {});
    std::set<std::string> names;
    std::set<std::string> without;
    for (wendle_script::Question const& question : questions) {
        answers::Named const named = answers::named(question);
        std::string const name = std::string(named.module) + "::" + std::string(named.function);
        EXPECT_TRUE(names.insert(name).second) << name << " stands for two kinds of question";
        answers::Row const* row = answers::find(answers::rows(), named.module, named.function);
        // A kind without a row is collected instead of failed on the spot, so that all of them can
        // be held against the list at once. The continue also keeps the null row from being read
        // below.
        if (!row) {
            without.insert(name);
            continue;
        }
        EXPECT_EQ(row->permission, question.permission()) << name;
    }
    // Equality is stricter than a subset: a kind missing its row fails, and so does a kind still
    // listed after its row was added. With the list empty, each kind needs a row.
    EXPECT_EQ(without, unanswered);
    // No row answers a function no question stands for.
    for (answers::Row const& row : answers::rows())
        EXPECT_TRUE(names.contains(std::string(row.module) + "::" + std::string(row.function))) << row.function;
}

// One plugin is taken through its states in order: unknown, installed, approved, switched off, on
// again, partly held back, and approved for too little. Each step lifts or adds one obstacle, so
// the order matters: the expected reason depends on what was set before it.
TEST(AnswerGate, RefusesWhatThePluginWasntGiven)
{
    Opened o(Files {});
    auto manifest = wendle_plugin::manifest::Manifest::parse(
        "id = \"acme.notes\"\nname = \"Acme\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
        "main = \"main.rn\"\npermissions = [\"notes.read\", \"notes.write\"]\n");
    // The assertion ends the test here on a parse error, because *manifest is read further down.
    ASSERT_TRUE(manifest) << manifest.error().front();
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), "it isn't installed");
    // Being installed isn't enough. Until the manifest is approved the plugin may not run, even
    // though it asks for notes.read.
    o.app->plugins_mut().installed.push_back({ "/plugins/acme", *manifest, std::nullopt });
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), "it isn't allowed to run");
    wendle_plugin::grants::Grants& grants = o.app->plugins_mut().grants;
    grants.approve(*manifest);
    grants.set_enabled("acme.notes", false);
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), "it isn't allowed to run") << "switched off";
    grants.set_enabled("acme.notes", true);
    // No value means the permission is given; a value is the reason for the refusal.
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), std::nullopt);
    EXPECT_EQ(o.app->refused("acme.notes", Permission::Notify), "Acme wasn't given permission to: show notices")
        << "never asked for";

    // What a preview holds back is refused, the rest still given.
    grants.hold_back("acme.notes", { Permission::NotesWrite });
    // The message uses the manifest's name, "Acme", where the lookup uses the id, "acme.notes".
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesWrite),
        "Acme can't create, change, rename and delete notes in a preview (wendle preview --trust lets it)");
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), std::nullopt);
    // The held permissions are dropped so that the next refusal can come only from the approval
    // record.
    grants.held.clear();

    // A version asking for more than was approved runs nothing until it is.
    grants.plugins["acme.notes"].permissions.erase("notes.write");
    // The manifest still asks for both permissions while the record now holds notes.read alone.
    // The read is refused although it is itself approved, because the mismatch stops the whole
    // plugin, not just the extra permission.
    EXPECT_EQ(o.app->refused("acme.notes", Permission::NotesRead), "it isn't allowed to run");

    // A function no row answers says so, whoever asks.
    answers::Reply const none = o.app->answer({ "acme.notes", "notes", "shout", {} });
    // The plugin is still barred from running at this point, yet the answer speaks of the missing
    // function. For a request that carries no question, the missing row is reported ahead of the
    // gate's reason.
    EXPECT_EQ(none, wendle_script::Answer::failed("wendle doesn't answer notes::shout yet"));
}

/// The plugin "acme.logos", installed and approved to pick and save files.
void install_picker(wendle_app::app::WendleApp& app)
{
    auto manifest = wendle_plugin::manifest::Manifest::parse(
        "id = \"acme.logos\"\nname = \"Logos\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
        "main = \"main.rn\"\npermissions = [\"files.pick\", \"files.save\"]\n");
    // The assertion needs a function returning void. When it fails it leaves this helper, not the
    // test that called it.
    ASSERT_TRUE(manifest) << manifest.error().front();
    // Both steps are needed before the gate lets the plugin through: the installed entry makes it
    // known, and the approval lets it run with the permissions its manifest asks for.
    app.plugins_mut().installed.push_back({ "/plugins/acme.logos", *manifest, std::nullopt });
    app.plugins_mut().grants.approve(*manifest);
}

// Follows a question whose answer comes late: answer() returns nothing and leaves a dialog in
// asking(), then answer_folder() closes that dialog and hands the result to the callback.
TEST(AnswerFiles, APickPutsUpThePickerAndIsAnsweredWhenTheUserIsDone)
{
    Opened o(Files {});
    install_picker(*o.app);
    std::vector<wendle_script::Answer> answers;
    // Answers are kept in the order they arrive, so the tests can check how many came as well as
    // what they were.
    auto const later = [&](wendle_script::Answer answer) { answers.push_back(std::move(answer)); };
    wendle_script::Question const pick
        = wendle_script::Question::pick_file(std::string("Choose a logo"), { "png", "JPG" }, false);
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "pick", {}, &pick, later }), std::nullopt)
        << "answered once the user is done, not in the frame";
    ASSERT_TRUE(o.app->asking());
    EXPECT_EQ(o.app->asking()->title, "Choose a logo");
    EXPECT_EQ(o.app->asking()->mode, wendle_app::app::FolderAsk::Mode::File);
    // The first extension becomes the main one and the rest go to also_extensions in lower case: {
    // "png", "JPG" } gives "png" and { "jpg" }.
    EXPECT_EQ(o.app->asking()->extension, std::optional<std::string>("png"));
    EXPECT_EQ(o.app->asking()->also_extensions, std::vector<std::string> { "jpg" });
    // One dialog is open at a time. The second request is refused through the return value, and
    // its callback isn't called, which is why the list is still empty below.
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "pick", {}, &pick, later }),
        wendle_script::Answer::failed("another file dialog is open: it asks once that one is closed"));
    EXPECT_TRUE(answers.empty());
    o.app->answer_folder(o.home.path() / "logo.png");
    // A single entry shows that the first request was still the one waiting and that the refused
    // one got nothing. A pick answers with the full path.
    EXPECT_EQ(answers, std::vector { wendle_script::Answer::value((o.home.path() / "logo.png").string()) });
    EXPECT_FALSE(o.app->asking());

    // The last argument asks for a folder instead of a file. Without a title of its own the dialog
    // falls back to "Pick a folder".
    wendle_script::Question const folder = wendle_script::Question::pick_file(std::nullopt, {}, true);
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "pick", {}, &folder, later }), std::nullopt);
    ASSERT_TRUE(o.app->asking());
    EXPECT_EQ(o.app->asking()->mode, wendle_app::app::FolderAsk::Mode::Folder);
    EXPECT_EQ(o.app->asking()->title, "Pick a folder");
    o.app->answer_folder(std::nullopt);
    // Closing the dialog without a choice is not a failure: the script gets an answer that carries
    // no value.
    EXPECT_EQ(answers.back(), wendle_script::Answer::done()) << "cancelled";

    // The callback is empty here, so a choice could never be delivered. The request fails before a
    // dialog is put up, as the check below confirms.
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "pick", {}, &pick, {} }),
        wendle_script::Answer::failed("a file dialog can't be shown here: it is shown for scripts only"))
        << "a question that can't be answered later is refused at once";
    EXPECT_FALSE(o.app->asking());
}

TEST(AnswerFiles, ASaveWritesTheBytesWholeWhereChosenAndSaysTheName)
{
    Opened o(Files {});
    install_picker(*o.app);
    std::vector<wendle_script::Answer> answers;
    auto const later = [&](wendle_script::Answer answer) { answers.push_back(std::move(answer)); };
    // The length is given because the bytes contain a zero: four before it, the zero, and four
    // after make 9. Built from the literal alone, the string would end after the first 4.
    std::string const bytes("\x89PNG\0logo", 9);
    wendle_script::Question const save = wendle_script::Question::save_file(bytes, std::nullopt, "copy.png", { "png" });
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "save", {}, &save, later }), std::nullopt);
    ASSERT_TRUE(o.app->asking());
    EXPECT_EQ(o.app->asking()->title, "Save");
    EXPECT_EQ(o.app->asking()->mode, wendle_app::app::FolderAsk::Mode::Save);
    EXPECT_EQ(o.app->asking()->name, "copy.png");
    std::filesystem::path const chosen = o.home.path() / "copy.png";
    // The older file has 13 bytes and the new content 9, so writing over its start without
    // replacing it would leave 4 old bytes behind and fail the comparison below.
    wendle_test::write_file(chosen, "an older file");
    o.app->answer_folder(chosen);
    // A save answers with the file name alone, where a pick answers with the full path.
    EXPECT_EQ(answers, std::vector { wendle_script::Answer::value("copy.png") });
    EXPECT_EQ(wendle_test::read_file(chosen), bytes) << "replaced whole";
    EXPECT_FALSE(std::filesystem::exists(o.home.path() / ".copy.png.wendle-tmp")) << "nothing left beside it";

    // The same question can be asked again because the first dialog has been closed.
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "save", {}, &save, later }), std::nullopt);
    // The folder "missing" doesn't exist, so the write has to fail. The save doesn't create it
    // either, or the file would be there at the end.
    std::filesystem::path const nowhere = o.home.path() / "missing" / "copy.png";
    o.app->answer_folder(nowhere);
    ASSERT_EQ(answers.size(), 2u);
    auto const* failed = std::get_if<wendle_script::Answer::Failed>(&answers.back().kind);
    ASSERT_TRUE(failed);
    // Only the start of the message is compared, since what follows the colon is the cause of the
    // failure and its wording can differ between systems.
    EXPECT_TRUE(failed->text.starts_with("couldn't save " + nowhere.string() + ": ")) << failed->text;
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    // A plugin that wasn't given the permission is refused before anything
    // shows.
    auto plain = wendle_plugin::manifest::Manifest::parse(
        "id = \"acme.plain\"\nname = \"Plain\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
        "main = \"main.rn\"\n");
    ASSERT_TRUE(plain) << plain.error().front();
    o.app->plugins_mut().installed.push_back({ "/plugins/acme.plain", *plain, std::nullopt });
    // Approving a manifest without permissions lets the plugin run, so the refusal below names the
    // missing permission instead of saying the plugin isn't allowed to run.
    o.app->plugins_mut().grants.approve(*plain);
    EXPECT_EQ(o.app->answer({ "acme.plain", "files", "save", {}, &save, later }),
        wendle_script::Answer::failed("Plain wasn't given permission to: save files on this computer, where you pick"));
    EXPECT_FALSE(o.app->asking());
    // Still the two answers from before: a refusal by the gate is returned directly and doesn't go
    // through the callback.
    EXPECT_EQ(answers.size(), 2u);
}

TEST(AnswerFiles, ASaveOffersEveryKindItsLabelNames)
{
    Opened o(Files {});
    install_picker(*o.app);
    wendle_test::TempDir dir;
    // The upper case .TSV shows that extensions match whatever their case, and c.txt is the file
    // the listing has to leave out.
    for (char const* name : { "a.csv", "b.TSV", "c.txt" })
        wendle_test::write_file(dir / name, "x");
    wendle_script::Question const save
        = wendle_script::Question::save_file("a,b\n", std::nullopt, "out.csv", { "csv", "tsv" });
    EXPECT_EQ(o.app->answer({ "acme.logos", "files", "save", {}, &save, [](wendle_script::Answer) {} }), std::nullopt);
    ASSERT_TRUE(o.app->asking());
    // This is a copy, so moving it to the test folder leaves the app's own dialog as it was.
    wendle_app::app::FolderAsk ask = *o.app->asking();
    ask.go_to(dir.path());
    std::vector<std::string> listed;
    for (std::filesystem::path const& row : ask.rows)
        listed.push_back(row.filename().string());
    EXPECT_EQ(listed, (std::vector<std::string> { "a.csv", "b.TSV" }));
    EXPECT_EQ(ask.filter, "Files");
    EXPECT_EQ(ask.extension, std::optional<std::string>("csv"));
    EXPECT_EQ(ask.also_extensions, std::vector<std::string> { "tsv" });
    o.app->answer_folder(std::nullopt);
}

/// What a handler of the frame's own table was asked, and what it gives.
struct Handled {
    int calls = 0;
    std::optional<std::filesystem::path> vault;
    wendle_script::Answer next = wendle_script::Answer::done();
    // The callback the frame passed to the handler, kept so a test can choose the moment of the
    // answer.
    std::function<void(wendle_script::Answer)> later;
    bool answers_later = false;
};
// Rows hold the address of a plain function, which can't carry a test's own state, so counted()
// shares this one object with the tests. The Frame constructor resets it.
Handled handled;

// Counts first, so a count of zero proves the frame stopped before the handler. It then either
// returns the prepared answer or keeps the callback and returns nothing, the sign that the answer
// is still to come.
answers::Reply counted(wendle_app::app::WendleApp&, answers::Question const& question)
{
    ++handled.calls;
    handled.vault = question.vault;
    if (handled.answers_later) {
        handled.later = question.later;
        return std::nullopt;
    }
    return handled.next;
}

/// A plugin's log lines as the frame writes them.
struct Logged {
    std::string plugin;
    // In these tests 1 goes with a refusal, 3 with typing into the note, and 2 with the other
    // activity lines.
    std::int64_t level = 0;
    std::string text;
    friend bool operator==(Logged const&, Logged const&) = default;
    // Lets a failed comparison print the line in readable form.
    friend std::ostream& operator<<(std::ostream& out, Logged const& line)
    {
        return out << line.plugin << " " << line.level << " " << line.text;
    }
};

/// An opened vault with "Tasks" installed and approved for `permissions`,
/// its log lines kept, and one row for each function the frame is tried on.
struct Frame : Opened {
    std::vector<Logged> lines;
    std::vector<answers::Row> rows;

    // The permissions are passed as quoted names separated by commas, as in "\"notes.write\",
    // \"editor\"".
    explicit Frame(std::string const& permissions)
        : Opened(Files { { "a.md", "# A\n" } })
    {
        // Clears what an earlier test or case left behind. Anything a test sets in handled
        // therefore has to be set after its Frame is made.
        handled = {};
        (void)wendle_test::install_plugin(*this, "acme.tasks", "Tasks", "", permissions);
        // The sink holds a pointer to this Frame, so the Frame must stay where it is while the app
        // may log. The views are copied into strings, which keeps the stored lines independent of
        // the caller's buffers.
        app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t level, std::string_view text) {
            lines.push_back({ std::string(plugin), level, std::string(text) });
        };
        // All the rows share one handler, because these tests are about what happens around it. No
        // row covers the "ui" module, which the refusal test relies on.
        for (auto [module, function, permission] : { std::tuple { "notes", "write", Permission::NotesWrite },
                 { "notes", "create", Permission::NotesWrite }, { "editor", "insert", Permission::Editor },
                 { "editor", "path", Permission::Editor }, { "files", "save", Permission::FilesSave } })
            rows.push_back({ module, function, permission, &counted });
    }

    // Takes the module and function from the question itself, so the two can't disagree, and
    // passes this Frame's rows in place of the app's real table. Without a callback the request
    // can't be answered later.
    answers::Reply ask(wendle_script::Question const& question, std::function<void(wendle_script::Answer)> later = {})
    {
        answers::Named const named = answers::named(question);
        return answers::answer(*app, rows,
            { "acme.tasks", std::string(named.module), std::string(named.function), {}, &question, std::move(later),
                1.0 });
    }
};

// A hand-written list of expectations, one per kind of question, held against the permission and
// the activity line that the question gives. The count at the end makes the list complete.
TEST(AnswerFrame, EveryKindNamesItsPermissionAndItsActivityLine)
{
    namespace q = wendle_script::question;
    using Activity = answers::Activity;
    struct Case {
        wendle_script::Question question;
        Permission permission;
        std::optional<Activity> line;
    };
    std::vector<Case> cases;
    // Leaving out the line states that the kind has none, and that is checked like any other
    // value.
    auto const add = [&](wendle_script::Question question, Permission permission, std::optional<Activity> line = {}) {
        cases.push_back({ std::move(question), permission, std::move(line) });
    };
    // The spaces and the "./" are there on purpose: the activity line repeats the path as the
    // script gave it, which explains the two spaces after "Changed".
    std::string const path = " ./Plans/Q3 ";
    add(q::ReadNote { path }, Permission::NotesRead);
    add(q::ListNotes { "Plans" }, Permission::NotesRead);
    add(q::SearchNotes { "q", 50 }, Permission::NotesRead);
    add(q::TaggedNotes { "x" }, Permission::NotesRead);
    add(q::NotesWithProperty { "k", "v" }, Permission::NotesRead);
    add(q::WriteNote { path, "t" }, Permission::NotesWrite, Activity { "Changed  ./Plans/Q3 ", 2 });
    add(q::CreateNote { "New", "t" }, Permission::NotesWrite, Activity { "Created New", 2 });
    add(q::RenameNote { "Plan", "Plan 2" }, Permission::NotesWrite, Activity { "Renamed Plan to Plan 2", 2 });
    add(q::DeleteNote { "Plan" }, Permission::NotesWrite, Activity { "Moved Plan to the Trash", 2 });
    add(q::OpenNote { "Plan" }, Permission::NotesRead);
    // Opening a note this way needs only the read permission but still leaves a line, unlike the
    // plain OpenNote above.
    add(q::OpenNoteAs { "data/c.json", "json", true, true }, Permission::NotesRead,
        Activity { "Opened data/c.json", 2 });
    add(q::PropertyTypes { "Plan" }, Permission::NotesRead);
    add(q::FolderNote { "Plans" }, Permission::NotesRead);
    add(q::SetHidden { "Plans", true }, Permission::Ui);
    add(q::ListHidden {}, Permission::Ui);
    add(q::IsHidden { "Plans" }, Permission::Ui);
    add(q::PickFile { "Pick", {}, true }, Permission::FilesPick, Activity { "Asked you to pick a folder for it", 2 });
    // The text is three rows of four bytes, line ends included, which gives the 12 in the line.
    add(q::SaveFile { "Save", "out.csv", { "csv" }, "a,b\n1,2\n3,4\n" }, Permission::FilesSave,
        Activity { "Asked where to save out.csv (12 bytes)", 2 });
    add(q::SetSelection { 1, 2 }, Permission::Editor);
    add(q::EditorPath {}, Permission::Editor);
    add(q::EditorText {}, Permission::Editor);
    add(q::EditorSelection {}, Permission::Editor);
    // The three typing kinds share one line, which doesn't repeat the text that was typed.
    add(q::InsertText { "x" }, Permission::Editor, Activity { "Typed into the note in front", 3 });
    add(q::ReplaceRange { 0, 1, "x" }, Permission::Editor, Activity { "Typed into the note in front", 3 });
    add(q::InsertSnippet { "{date}" }, Permission::Editor, Activity { "Typed into the note in front", 3 });
    add(q::ReadClipboard {}, Permission::ClipboardRead);
    add(q::ReadBoard { "b.canvas" }, Permission::NotesRead);
    add(q::CurrentBoard {}, Permission::NotesRead);
    add(q::ZoneEntries { "side" }, Permission::Ui);
    add(q::OpenBoard { "b.canvas" }, Permission::NotesRead);
    add(q::WriteBoard { "b.canvas", "{}" }, Permission::NotesWrite, Activity { "Changed b.canvas", 2 });
    add(q::ChangeBoard { "b.canvas", wendle_script::board_change::Add { "{}" } }, Permission::NotesWrite,
        Activity { "Changed b.canvas", 2 });
    add(q::ReadDrawing { "d.draw" }, Permission::NotesRead);
    add(q::CurrentDrawing {}, Permission::NotesRead);
    add(q::OpenDrawing { "d.draw" }, Permission::NotesRead);
    add(q::SelectInDrawing { "d.draw", { "e1" } }, Permission::NotesRead);
    add(q::WriteDrawing { "d.draw", "{}" }, Permission::NotesWrite, Activity { "Changed d.draw", 2 });
    add(q::ChangeDrawing { "d.draw", wendle_script::drawing_change::Remove { { "e1" } } }, Permission::NotesWrite,
        Activity { "Changed d.draw", 2 });
    add(q::VaultSealed {}, Permission::Ui);

    std::set<std::size_t> kinds;
    for (Case const& c : cases) {
        std::size_t const kind = c.question.kind().index();
        // An index seen twice fails here. Together with the final count, this means each kind is
        // listed exactly once.
        EXPECT_TRUE(kinds.insert(kind).second) << "kind " << kind << " twice";
        EXPECT_EQ(c.question.permission(), c.permission) << "kind " << kind;
        EXPECT_EQ(answers::activity(c.question), c.line) << "kind " << kind;
        // A row that answers it asks the gate for the same permission.
        answers::Named const named = answers::named(c.question);
        // A kind without a row is passed over here, since the table test above reports it.
        if (answers::Row const* row = answers::find(answers::rows(), named.module, named.function)) {
            EXPECT_EQ(row->permission, std::optional(c.permission)) << named.module << "::" << named.function;
        }
    }
    EXPECT_EQ(kinds.size(), std::variant_size_v<wendle_script::Question::Kind>) << "every kind of question";
}

TEST(AnswerFrame, ARefusalAnswersBeforeAnyHandlerOrLine)
{
    Frame f("\"notes.read\"");
    std::string const refusal = "Tasks wasn't given permission to: create, change, rename and delete notes";
    EXPECT_EQ(f.ask(wendle_script::question::WriteNote { "a", "new" }), wendle_script::Answer::failed(refusal));
    EXPECT_EQ(handled.calls, 0);
    // The log gets the same words as the script, with "Refused: " in front.
    EXPECT_EQ(f.lines, (std::vector<Logged> { { "acme.tasks", 1, "Refused: " + refusal } }));

    // The question's own permission is asked even where no row answers yet.
    f.lines.clear();
    // This Frame has no row for the question, yet the answer is the missing permission and not the
    // missing function: a request that carries its question is checked before the lookup.
    EXPECT_EQ(f.ask(wendle_script::question::SetHidden { "a", true }),
        wendle_script::Answer::failed("Tasks wasn't given permission to: add panels, tabs, status bar items, settings "
                                      "pages, right-click menu items, hover card parts and dialogs"));
}

TEST(AnswerFrame, TheActivityLineFollowsAnAnswerThatDidntFail)
{
    struct Case {
        char const* name;
        wendle_script::Question question;
        wendle_script::Answer answer;
        std::vector<Logged> lines;
    };
    // Both a plain "done" and an answer with a value count as success and write the line. A
    // failure writes none, and reading the editor's path has no line to write even when it
    // succeeds.
    Case cases[] = {
        { "a write", wendle_script::question::WriteNote { "Plans/Q3", "t" }, wendle_script::Answer::done(),
            { { "acme.tasks", 2, "Changed Plans/Q3" } } },
        { "a failed write", wendle_script::question::WriteNote { "Plans/Q3", "t" },
            wendle_script::Answer::failed("couldn't write it: disk full"), {} },
        { "a create", wendle_script::question::CreateNote { "New", "" }, wendle_script::Answer::value(true),
            { { "acme.tasks", 2, "Created New" } } },
        { "typing", wendle_script::question::InsertText { "x" }, wendle_script::Answer::done(),
            { { "acme.tasks", 3, "Typed into the note in front" } } },
        { "a read", wendle_script::question::EditorPath {}, wendle_script::Answer::value("a.md"), {} },
    };
    for (Case& c : cases) {
        Frame f("\"notes.write\", \"editor\"");
        // Set after the Frame is made, whose constructor would otherwise put back the default
        // answer. A new Frame for each case also starts with an empty log.
        handled.next = c.answer;
        EXPECT_EQ(f.ask(c.question), c.answer) << c.name;
        EXPECT_EQ(handled.calls, 1) << c.name;
        EXPECT_EQ(handled.vault, f.app->vault_path()) << c.name;
        EXPECT_EQ(f.lines, c.lines) << c.name;
    }
}

// The plugin holds the editor permission, so the gate lets it through and the refusal comes from
// the state of the note in front.
TEST(AnswerFrame, ANoteInFrontOnlyToReadIsntTypedInto)
{
    Frame f("\"editor\"");
    f.app->open_looking(f.notes / "a.md", true, wendle_app::app::OpenOptions { std::nullopt, true });
    // Makes sure the note really is open only to read; otherwise the refusals below would have
    // nothing to rest on.
    ASSERT_TRUE(f.app->front_tab() && f.app->front_tab()->read_only);
    for (wendle_script::Question const& typing : { wendle_script::Question(wendle_script::question::InsertText { "x" }),
             wendle_script::Question(wendle_script::question::ReplaceRange { 0, 1, "x" }),
             wendle_script::Question(wendle_script::question::InsertSnippet { "x" }) }) {
        // Each kind gets a row with a working handler, so a refusal can't be put down to a
        // function that nothing answers.
        f.rows.push_back(
            { answers::named(typing).module, answers::named(typing).function, Permission::Editor, &counted });
        EXPECT_EQ(f.ask(typing), wendle_script::Answer::failed("the note in front is only to read"));
    }
    EXPECT_EQ(handled.calls, 0);
    // Unlike a missing permission, this refusal leaves no line in the log.
    EXPECT_TRUE(f.lines.empty());
    EXPECT_EQ(f.app->note_text_now(f.notes / "a.md").value(), "# A\n");
    handled.next = wendle_script::Answer::value("a.md");
    EXPECT_EQ(f.ask(wendle_script::question::EditorPath {}), wendle_script::Answer::value("a.md")) << "reading is fine";
}

// The frame gives the handler a callback that stands between it and the script: when called, it
// writes the activity line if the answer didn't fail, and passes the answer on either way.
TEST(AnswerFrame, AHandlerAnsweringLaterWritesItsLineThen)
{
    Frame f("\"files.save\"");
    handled.answers_later = true;
    std::vector<wendle_script::Answer> answered;
    auto const later = [&](wendle_script::Answer answer) { answered.push_back(std::move(answer)); };
    wendle_script::Question const save
        = wendle_script::Question::save_file("a,b\n1,2\n3,4\n", std::nullopt, "out.csv", {});
    EXPECT_EQ(f.ask(save, later), std::nullopt);
    EXPECT_TRUE(f.lines.empty()) << "nothing until it is answered";
    // Plays the part of the user finishing the dialog, at a moment when the call to ask() has long
    // returned.
    handled.later(wendle_script::Answer::value("out.csv"));
    EXPECT_EQ(f.lines, (std::vector<Logged> { { "acme.tasks", 2, "Asked where to save out.csv (12 bytes)" } }));
    EXPECT_EQ(f.ask(save, later), std::nullopt);
    handled.later(wendle_script::Answer::failed("couldn't save it"));
    EXPECT_EQ(f.lines.size(), 1u) << "a failure writes none";
    // Both answers reached the script's callback, so a failure drops the line but not the answer.
    EXPECT_EQ(answered.size(), 2u);
}

} // namespace answer_tests
