// The notes module's reading functions against a fake application: the
// question each sends, and what the script gets for each kind of answer.

#include "host_fixture.hpp"

#include "wendle_script/host/notes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wendle_script::host {
namespace notes_module_tests {

    using namespace fixture;
    using wendle_plugin::permission::Permission;
    using wendle_plugin::store::Value;

    // Wrappers that the tests call by name. Arguments from the test are text only, so the with_
    // functions write their number, bool, list or None into the script itself. `read` flattens a
    // note into [path, text], or [] for None, so that one string checks both the name and the
    // text.
    constexpr char const* NOTES = R"(
pub fn read(p) { match wendle::notes::read(p) { Some(n) => [n.path(), n.text()], None => [] } }
pub fn list(f) { wendle::notes::list(f) }
pub fn search(q) { wendle::notes::search(q) }
pub fn tagged(t) { wendle::notes::tagged(t) }
pub fn having(k) { wendle::notes::having(k) }
pub fn with_property(k, v) { wendle::notes::with_property(k, v) }
pub fn properties(p) { wendle::notes::properties(p) }
pub fn property_types(p) { wendle::notes::property_types(p) }
pub fn folder_note(f) { wendle::notes::folder_note(f) }
pub fn with_text() { wendle::notes::with_property("k", "Done") }
pub fn with_three() { wendle::notes::with_property("k", 3) }
pub fn with_two() { wendle::notes::with_property("k", 2.0) }
pub fn with_true() { wendle::notes::with_property("k", true) }
pub fn with_half() { wendle::notes::with_property("k", -0.5) }
pub fn with_list() { wendle::notes::with_property("k", [1]) }
pub fn with_none() { wendle::notes::with_property("k", None) }
)";

    using NotesModule = AskingTest;

    // Each row feeds one prepared answer to one function and checks both sides of the exchange:
    // the question that left the script and the value the script got back. The rows share one
    // loaded script, so a panic in one row must leave it fit for the next call.
    TEST_F(NotesModule, EachFunctionAsksItsQuestionAndTurnsTheAnswer)
    {
        namespace q = question;
        // Reading needs no more than this one permission, so it is the only one granted. A
        // function here that began to ask for another would fail its row.
        Loaded script(NOTES, { Permission::NotesRead });
        Value::List const paths { Value("a.md"), Value("b/c.md") };
        struct Row {
            char const* function;
            std::vector<std::string> args;
            // Empty where the script must panic before it asks anything; `asked` is then empty
            // too.
            std::optional<Answer> answer;
            std::optional<Question> asked;
            // The returned value as shown text, or the failure's words after "Panicked: ".
            char const* outcome;
        };
        // The question carries the text just as the script gave it, while the note that comes back
        // has the resolved name: "  ./Plan 1.2 " is asked untouched and returns as "Plan 1.2.md".
        // Answer::done() means there was nothing to give, which becomes [] for a list and None for
        // an option. A value of the wrong kind, such as 5 for a note's text, also counts as no
        // note. Values to find travel as text, so 3 is sent as "3" and 2.0 as "2".
        Row const rows[] = {
            { "read", { "Ideas" }, Answer::value(Value("# Ideas")), q::ReadNote { "Ideas" },
                R"(["Ideas.md", "# Ideas"])" },
            // Named after the file the application reads.
            { "read", { "  ./Plan 1.2 " }, Answer::value(Value("x")), q::ReadNote { "  ./Plan 1.2 " },
                R"(["Plan 1.2.md", "x"])" },
            { "read", { "a/Notes.MD" }, Answer::value(Value("x")), q::ReadNote { "a/Notes.MD" },
                R"(["a/Notes.MD", "x"])" },
            { "read", { "gone" }, Answer::done(), q::ReadNote { "gone" }, "[]" },
            { "read", { "odd" }, Answer::value(Value(std::int64_t { 5 })), q::ReadNote { "odd" }, "[]" },
            { "read", { "Board.canvas" }, Answer::failed("\u201cBoard.canvas\u201d isn't a note"),
                q::ReadNote { "Board.canvas" }, "Panicked: \u201cBoard.canvas\u201d isn't a note" },
            { "list", { "Projects" }, Answer::value(Value(paths)), q::ListNotes { "Projects" },
                R"(["a.md", "b/c.md"])" },
            { "list", { "" }, Answer::done(), q::ListNotes { "" }, "[]" },
            { "search", { "plan" }, Answer::value(Value(Value::List {})), q::SearchNotes { "plan", 50 }, "[]" },
            { "tagged", { "#Project" }, Answer::value(Value(paths)), q::TaggedNotes { "#Project" },
                R"(["a.md", "b/c.md"])" },
            { "having", { "due" }, Answer::value(Value(paths)), q::NotesWithProperty { "due", std::nullopt },
                R"(["a.md", "b/c.md"])" },
            { "with_text", {}, Answer::done(), q::NotesWithProperty { "k", "Done" }, "[]" },
            { "with_three", {}, Answer::done(), q::NotesWithProperty { "k", "3" }, "[]" },
            { "with_two", {}, Answer::done(), q::NotesWithProperty { "k", "2" }, "[]" },
            { "with_true", {}, Answer::done(), q::NotesWithProperty { "k", "true" }, "[]" },
            { "with_half", {}, Answer::done(), q::NotesWithProperty { "k", "-0.5" }, "[]" },
            { "with_list", {}, std::nullopt, std::nullopt,
                "Panicked: a property's value to find is text, a number, or true or false" },
            { "with_none", {}, std::nullopt, std::nullopt,
                "Panicked: a Option can't be kept: only true or false, numbers, text, and lists and objects of those" },
            { "properties", { "Plan.md" }, Answer::value(Value("no front matter")), q::ReadNote { "Plan.md" },
                "Some(#{})" },
            { "properties", { "Plan.md" }, Answer::value(Value("---\ndue: 3\n---\nbody")), q::ReadNote { "Plan.md" },
                R"(Some(#{"due": 3}))" },
            { "properties", { "Plan.md" }, Answer::value(Value("---\n- a\n---\n")), q::ReadNote { "Plan.md" },
                "Panicked: Plan.md: its front matter can't be read: its front matter isn't key: value lines" },
            { "properties", { "gone" }, Answer::done(), q::ReadNote { "gone" }, "None" },
            { "property_types", { "Plan" }, Answer::value(Value(Value::Table { { "due", Value("date") } })),
                q::PropertyTypes { "Plan" }, R"(Some(#{"due": "date"}))" },
            { "folder_note", { "/Projects/" }, Answer::value(Value("Projects/Projects.md")),
                q::FolderNote { "/Projects/" }, R"(Some("Projects/Projects.md"))" },
            { "folder_note", { "none" }, Answer::done(), q::FolderNote { "none" }, "None" },
        };
        for (Row const& row : rows) {
            // Several rows use the same function, so the first argument is added to tell them
            // apart. Rows without arguments must skip args[0], which doesn't exist for them.
            SCOPED_TRACE(std::string(row.function) + (row.args.empty() ? "" : " " + row.args[0]));
            auto const [outcome, asked] = call(script, row.function, row.args, row.answer);
            EXPECT_EQ(outcome, row.outcome);
            // Both sides are optional and an empty one equals only another empty one, so a row
            // without a question also proves that nothing was asked.
            EXPECT_EQ(asked, row.asked);
        }

        // Front matter that isn't YAML fails with the reader's own text.
        auto const [broken, asked]
            = call(script, "properties", { "Plan.md" }, Answer::value(Value("---\na: [\n---\n")));
        // `properties` asks for the whole note and parses the front matter on the script's side.
        // That is why a note without front matter gives an empty object, a missing note gives
        // None, and an unclosed list like this one is a panic that names the file. Only the start
        // is compared, because the rest is the YAML reader's wording.
        EXPECT_TRUE(broken.starts_with("Panicked: Plan.md: its front matter can't be read: ")) << broken;
        // The reader's text must still say where it stopped, so that the script's author can find
        // the spot.
        EXPECT_NE(broken.find(" at byte "), std::string::npos) << broken;
    }

    // Every function takes just the path, so that one loop can call them all with "p". The as_
    // functions each hold one form of the options: a bare value, an unknown key, a wrong type, a
    // bad language name, or a good combination.
    constexpr char const* CHANGES = R"(
pub fn open(p) { wendle::notes::open(p) }
pub fn write(p) { wendle::notes::write(p, "new text") }
pub fn create(p) { wendle::notes::create(p, "") }
pub fn rename(p) { wendle::notes::rename(p, "Plan 2") }
pub fn delete(p) { wendle::notes::delete(p) }
pub fn as_title(p) { wendle::notes::open_as(p, "t") }
pub fn as_number(p) { wendle::notes::open_as(p, 5) }
pub fn as_nothing(p) { wendle::notes::open_as(p, #{}) }
pub fn as_odd_key(p) { wendle::notes::open_as(p, #{ lines: 1 }) }
pub fn as_language_number(p) { wendle::notes::open_as(p, #{ language: 5 }) }
pub fn as_spaced(p) { wendle::notes::open_as(p, #{ language: "c sharp" }) }
pub fn as_empty(p) { wendle::notes::open_as(p, #{ language: "" }) }
pub fn as_long(p) { wendle::notes::open_as(p, #{ language: "abcdefghijklmnopqrstuvwxyzabcdefg" }) }
pub fn as_read_only_one(p) { wendle::notes::open_as(p, #{ read_only: 1 }) }
pub fn as_code_text(p) { wendle::notes::open_as(p, #{ code: "yes" }) }
pub fn as_cpp(p) { wendle::notes::open_as(p, #{ language: " C++ ", read_only: true }) }
pub fn as_sharp(p) { wendle::notes::open_as(p, #{ language: "c#" }) }
pub fn as_objc(p) { wendle::notes::open_as(p, #{ language: "objective-c" }) }
pub fn as_dotted(p) { wendle::notes::open_as(p, #{ language: "x.y_z", code: false }) }
pub fn as_code(p) { wendle::notes::open_as(p, #{ code: true }) }
)";

    // A bad option must panic before any question leaves the script, so the application never
    // opens a tab for a half-understood request. A good one must arrive with its defaults filled
    // in.
    TEST_F(NotesModule, OpeningAndChangesAskOnceTheirOptionsAreRight)
    {
        namespace q = question;
        // Both permissions are granted, so a panic below comes from the options and not from a
        // refusal.
        Loaded script(CHANGES, { Permission::NotesRead, Permission::NotesWrite });
        struct Row {
            char const* function;
            // Empty where the options are refused. It also decides whether an answer is prepared,
            // so the row needs no field for that.
            std::optional<Question> asked;
            char const* outcome;
        };
        // OpenNoteAs holds the path, the language, read_only and code, in that order. A language
        // is trimmed and lowercased, so " C++ " arrives as "c++"; an inner space, an empty name or
        // the 33 letters of as_long are refused. Naming a language turns code on even where the
        // script says code: false, as as_dotted shows. A bare text isn't taken as a title: it is
        // refused as the unknown option "title".
        Row const rows[] = {
            { "open", q::OpenNote { "p" }, "()" },
            { "write", q::WriteNote { "p", "new text" }, "()" },
            { "create", q::CreateNote { "p", "" }, "()" },
            { "rename", q::RenameNote { "p", "Plan 2" }, "()" },
            { "delete", q::DeleteNote { "p" }, "()" },
            { "as_title", std::nullopt, "Panicked: notes::open_as has no option \u201ctitle\u201d" },
            { "as_number", std::nullopt, "Panicked: notes::open_as is given its title, or an object of options" },
            { "as_odd_key", std::nullopt, "Panicked: notes::open_as has no option \u201clines\u201d" },
            { "as_language_number", std::nullopt, "Panicked: its language is text" },
            { "as_spaced", std::nullopt, "Panicked: \u201cc sharp\u201d isn't a language's name" },
            { "as_empty", std::nullopt, "Panicked: \u201c\u201d isn't a language's name" },
            { "as_long", std::nullopt,
                "Panicked: \u201cabcdefghijklmnopqrstuvwxyzabcdefg\u201d isn't a language's name" },
            { "as_read_only_one", std::nullopt, "Panicked: its read_only is true or false" },
            { "as_code_text", std::nullopt, "Panicked: its code is true or false" },
            { "as_nothing", q::OpenNoteAs { "p", std::nullopt, false, false }, "()" },
            { "as_cpp", q::OpenNoteAs { "p", "c++", true, true }, "()" },
            { "as_sharp", q::OpenNoteAs { "p", "c#", false, true }, "()" },
            { "as_objc", q::OpenNoteAs { "p", "objective-c", false, true }, "()" },
            { "as_dotted", q::OpenNoteAs { "p", "x.y_z", false, true }, "()" },
            { "as_code", q::OpenNoteAs { "p", std::nullopt, false, true }, "()" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.function);
            // A refused call gets no answer, since it must finish without waiting for one.
            std::optional<Answer> const answer = row.asked ? std::optional(Answer::done()) : std::nullopt;
            auto const [outcome, asked] = call(script, row.function, { "p" }, answer);
            EXPECT_EQ(outcome, row.outcome);
            EXPECT_EQ(asked, row.asked);
        }
        // A failure comes back as it was worded; a value is dropped.
        EXPECT_EQ(
            call(script, "write", { "New" }, Answer::failed("there's no note \u201cNew\u201d; notes::create makes one"))
                .first,
            "Panicked: there's no note \u201cNew\u201d; notes::create makes one");
        EXPECT_EQ(call(script, "open", { "p" }, Answer::value(Value("x"))).first, "()");
    }

    // `list` and `is_sealed` ignore their p. They take it so that the loop can call every function
    // with the same single argument.
    constexpr char const* HIDDEN = R"(
pub fn hide(p) { wendle::hidden::hide(p) }
pub fn show(p) { wendle::hidden::show(p) }
pub fn list(p) { wendle::hidden::list() }
pub fn is_hidden(p) { wendle::hidden::is_hidden(p) }
pub fn is_sealed(p) { wendle::vault::is_sealed() }
)";

    // Hiding and sealing questions all work with the Ui permission alone. Each row reaches the
    // application, so neither the answer nor the question is optional here.
    TEST_F(NotesModule, HiddenItemsAndTheVaultAskAsTheyAreCalled)
    {
        namespace q = question;
        Loaded script(HIDDEN, { Permission::Ui });
        struct Row {
            char const* function;
            Answer answer;
            Question asked;
            char const* outcome;
        };
        // `hide` and `show` send the same question and differ only in its flag. The failed row
        // names "nope" though "/Projects/" was asked about, which shows that the application's
        // words are passed on and not rebuilt from the path. The two yes-or-no questions come back
        // wrapped, as Some(true) or Some(false).
        Row const rows[] = {
            { "hide", Answer::done(), q::SetHidden { "/Projects/", true }, "()" },
            { "show", Answer::done(), q::SetHidden { "/Projects/", false }, "()" },
            { "hide", Answer::failed("there's nothing at \u201cnope\u201d in the vault"),
                q::SetHidden { "/Projects/", true }, "Panicked: there's nothing at \u201cnope\u201d in the vault" },
            { "list", Answer::value(Value(Value::List { Value("Projects") })), q::ListHidden {}, R"(["Projects"])" },
            { "list", Answer::done(), q::ListHidden {}, "[]" },
            { "is_hidden", Answer::value(Value(true)), q::IsHidden { "/Projects/" }, "Some(true)" },
            { "is_sealed", Answer::value(Value(false)), q::VaultSealed {}, "Some(false)" },
            { "is_sealed", Answer::failed("there's no vault open"), q::VaultSealed {},
                "Panicked: there's no vault open" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.function);
            auto const [outcome, asked] = call(script, row.function, { "/Projects/" }, row.answer);
            EXPECT_EQ(outcome, row.outcome);
            // Checked first and fatally, because the next line dereferences it.
            ASSERT_TRUE(asked);
            EXPECT_EQ(*asked, row.asked);
        }
    }

    // The rule behind the names seen in the `read` rows above, tried directly without a script or
    // a host.
    TEST(NoteName, IsTheFileTheApplicationReads)
    {
        struct Row {
            char const* text;
            // Empty where the text can't name a note.
            std::optional<std::string> name;
        };
        // Spaces around the text and every leading "./" are dropped, then ".md" is added unless
        // the name already ends in a note's extension, in any case. So "Plan 1.2" gains ".md",
        // because ".2" is no such extension, while "a/Notes.MD" and "list.txt" stay as they are. A
        // path that climbs out, and an empty one, give no name.
        Row const rows[] = {
            { "Ideas", "Ideas.md" },
            { "  ./Ideas ", "Ideas.md" },
            { "././a/b", "a/b.md" },
            { "Plan 1.2", "Plan 1.2.md" },
            { "a/Notes.MD", "a/Notes.MD" },
            { "list.txt", "list.txt" },
            { "../out", std::nullopt },
            { "", std::nullopt },
        };
        for (Row const& row : rows)
            EXPECT_EQ(note_name(row.text), row.name) << row.text;
    }

} // namespace notes_module_tests
} // namespace wendle_script::host
