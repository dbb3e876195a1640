// The messages between a script thread and the application: every
// question's permission and time limit, the questions as script functions
// put them, and what crosses the channel.

#include "wendle_script/answer.hpp"
#include "wendle_script/from_script.hpp"
#include "wendle_script/question.hpp"

#include "wendle_shared/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace wendle_script {
namespace messages_tests {

    using wendle_plugin::store::Value;

    // A kind added or removed stops the build here, a reminder to bring the table of permissions
    // and time limits below up to date.
    static_assert(std::variant_size_v<Question::Kind> == 39);
    // No table in these tests goes through all of these messages, so this number is the only thing
    // here that notices a new one.
    static_assert(std::variant_size_v<FromScript> == 50);
    // A question can be moved but not copied, so it has one owner at a time. The move must not
    // throw either, which the next check doesn't ask of `FromScript`.
    static_assert(!std::is_copy_constructible_v<Question> && std::is_nothrow_move_constructible_v<Question>);
    static_assert(!std::is_copy_constructible_v<FromScript> && std::is_move_constructible_v<FromScript>);

    TEST(Questions, EachKindNamesItsPermissionAndTimeLimit)
    {
        struct Row {
            char const* name;
            Question question;
            std::string_view permission;
            int seconds;
        };
        // The questions are built with empty fields, so permission and limit are seen to follow
        // from the kind alone. `PickFile` and `SaveFile` get 1800 seconds, half an hour, and all
        // others 5. Opening or selecting something counts as reading: `OpenNote`, `OpenBoard` and
        // `SelectInDrawing` need `notes.read`, not `ui` or `editor`.
        Row const rows[] = {
            { "ReadNote", question::ReadNote {}, "notes.read", 5 },
            { "ListNotes", question::ListNotes {}, "notes.read", 5 },
            { "SearchNotes", question::SearchNotes {}, "notes.read", 5 },
            { "TaggedNotes", question::TaggedNotes {}, "notes.read", 5 },
            { "NotesWithProperty", question::NotesWithProperty {}, "notes.read", 5 },
            { "WriteNote", question::WriteNote {}, "notes.write", 5 },
            { "CreateNote", question::CreateNote {}, "notes.write", 5 },
            { "RenameNote", question::RenameNote {}, "notes.write", 5 },
            { "DeleteNote", question::DeleteNote {}, "notes.write", 5 },
            { "OpenNote", question::OpenNote {}, "notes.read", 5 },
            { "OpenNoteAs", question::OpenNoteAs {}, "notes.read", 5 },
            { "PropertyTypes", question::PropertyTypes {}, "notes.read", 5 },
            { "FolderNote", question::FolderNote {}, "notes.read", 5 },
            { "SetHidden", question::SetHidden {}, "ui", 5 },
            { "ListHidden", question::ListHidden {}, "ui", 5 },
            { "IsHidden", question::IsHidden {}, "ui", 5 },
            { "PickFile", question::PickFile {}, "files.pick", 1800 },
            { "SaveFile", question::SaveFile {}, "files.save", 1800 },
            { "SetSelection", question::SetSelection {}, "editor", 5 },
            { "EditorPath", question::EditorPath {}, "editor", 5 },
            { "EditorText", question::EditorText {}, "editor", 5 },
            { "EditorSelection", question::EditorSelection {}, "editor", 5 },
            { "InsertText", question::InsertText {}, "editor", 5 },
            { "ReplaceRange", question::ReplaceRange {}, "editor", 5 },
            { "InsertSnippet", question::InsertSnippet {}, "editor", 5 },
            { "ReadClipboard", question::ReadClipboard {}, "clipboard.read", 5 },
            { "ReadBoard", question::ReadBoard {}, "notes.read", 5 },
            { "CurrentBoard", question::CurrentBoard {}, "notes.read", 5 },
            { "ZoneEntries", question::ZoneEntries {}, "ui", 5 },
            { "OpenBoard", question::OpenBoard {}, "notes.read", 5 },
            { "WriteBoard", question::WriteBoard {}, "notes.write", 5 },
            { "ChangeBoard", question::ChangeBoard {}, "notes.write", 5 },
            { "ReadDrawing", question::ReadDrawing {}, "notes.read", 5 },
            { "CurrentDrawing", question::CurrentDrawing {}, "notes.read", 5 },
            { "OpenDrawing", question::OpenDrawing {}, "notes.read", 5 },
            { "SelectInDrawing", question::SelectInDrawing {}, "notes.read", 5 },
            { "WriteDrawing", question::WriteDrawing {}, "notes.write", 5 },
            { "ChangeDrawing", question::ChangeDrawing {}, "notes.write", 5 },
            { "VaultSealed", question::VaultSealed {}, "ui", 5 },
        };
        // Without this check a kind added at the end could lack a row while every index in the
        // loop still matched. Equal sizes and matching indexes together prove one row for each
        // kind.
        ASSERT_EQ(std::size(rows), std::variant_size_v<Question::Kind>);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            Row const& row = rows[i];
            SCOPED_TRACE(row.name);
            // In declared order, so every kind has its row.
            EXPECT_EQ(row.question.kind().index(), i);
            EXPECT_EQ(row.question.permission().name(), row.permission);
            EXPECT_EQ(row.question.time_limit(), std::chrono::seconds(row.seconds));
        }
    }

    TEST(Questions, ScriptFunctionsPutTheirArgumentsSo)
    {
        // A negative position becomes 0; the other end is left as it is.
        EXPECT_EQ(Question::set_selection(-3, 5), Question(question::SetSelection { 0, 5 }));
        // A selection may run backwards, so 9 and 2 keep their order. The same pair given to
        // `replace` is sorted to 2 and 9, since that names a range of text.
        EXPECT_EQ(Question::set_selection(9, 2), Question(question::SetSelection { 9, 2 }));
        EXPECT_EQ(Question::replace(9, 2, "t"), Question(question::ReplaceRange { 2, 9, "t" }));
        EXPECT_EQ(Question::replace(-4, 3, "t"), Question(question::ReplaceRange { 0, 3, "t" }));
        // Every leading `#` goes, not just the first.
        EXPECT_EQ(Question::tagged("##idea"), Question(question::TaggedNotes { "idea" }));
        // The script gives only the text; the limit of 50 is added by the function.
        EXPECT_EQ(Question::search("q"), Question(question::SearchNotes { "q", 50 }));
        struct Row {
            Value value;
            std::string text;
        };
        // Properties are looked up by text, so booleans and integers are written out. A text value
        // passes through untouched, its trailing space included.
        Row const values[] = { { Value(true), "true" }, { Value(false), "false" },
            { Value(std::int64_t { -12 }), "-12" }, { Value("as is "), "as is " } };
        for (Row const& row : values)
            EXPECT_EQ(Question::with_property("n", row.value), Question(question::NotesWithProperty { "n", row.text }));
        // No value at all is `nullopt`, which stays distinct from a search for an empty text.
        EXPECT_EQ(Question::having("n"), Question(question::NotesWithProperty { "n", std::nullopt }));
        // With no title given, the last argument decides the default: true gives "Pick a folder",
        // false "Pick a file". A title from the script replaces either.
        EXPECT_EQ(
            Question::pick_file(std::nullopt, {}, true), Question(question::PickFile { "Pick a folder", {}, true }));
        EXPECT_EQ(Question::pick_file(std::nullopt, { "md" }, false),
            Question(question::PickFile { "Pick a file", { "md" }, false }));
        EXPECT_EQ(Question::pick_file("Choose", {}, false), Question(question::PickFile { "Choose", {}, false }));
        // The contents come first in the call but last in the question, and a missing title
        // becomes "Save".
        EXPECT_EQ(Question::save_file("bytes", std::nullopt, "a.txt", {}),
            Question(question::SaveFile { "Save", "a.txt", {}, "bytes" }));
    }

    TEST(FromScriptChannel, MessagesArriveInOrderFromAnotherThread)
    {
        auto [sender, receiver] = wendle_shared::channel::make<FromScript>();
        constexpr int COUNT = 10'000;
        // The thread works on the test's own sender through a reference, so it must be joined
        // before that sender goes out of scope.
        std::thread script([&sender = sender] {
            for (int i = 0; i < COUNT; ++i)
                sender.send(from_script::Log { std::to_string(i), 1 });
            // A message of another kind goes last, to show that order holds across kinds and not
            // just among logs.
            sender.send(from_script::Ask { Question::search("last"), COUNT });
        });
        for (int i = 0; i < COUNT; ++i) {
            // This waits for the next message, so the test needs no timing of its own: reading can
            // start before the thread has sent anything.
            std::optional<FromScript> got = receiver.receive();
            ASSERT_TRUE(got);
            auto const* log = std::get_if<from_script::Log>(&*got);
            ASSERT_TRUE(log);
            ASSERT_EQ(log->text, std::to_string(i));
        }
        std::optional<FromScript> last = receiver.receive();
        // The join comes before the checks below because a failed ASSERT returns from the test at
        // once, and destroying a thread that is still joinable ends the program.
        script.join();
        ASSERT_TRUE(last);
        auto const* ask = std::get_if<from_script::Ask>(&*last);
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->id, std::uint64_t { COUNT });
        EXPECT_TRUE(ask->question.get<question::SearchNotes>());
    }

    TEST(FromScriptChannel, WhatAMessageCarriesIsItsOwn)
    {
        auto [sender, receiver] = wendle_shared::channel::make<FromScript>();
        {
            // The sources live on the heap and die with this block, before anything is received. A
            // message that merely pointed at them would then refer to freed memory.
            auto nested = std::make_unique<Value>(Value::Table { { "rows", Value::List { Value("a"), Value(true) } } });
            auto title = std::make_unique<std::string>("Welcome");
            DialogSpec spec;
            spec.title = *title;
            spec.buttons = { "Next", "Cancel" };
            spec.view = "wizard/" + *title;
            spec.wizard = WizardSpec { "Finish", "Skip" };
            spec.pages = 3;
            // The table is passed as an lvalue, so the message needs a copy of it, while the
            // dialog's spec below is moved in.
            ASSERT_TRUE(sender.send(from_script::View { 7, "panel", std::nullopt, *nested }));
            ASSERT_TRUE(sender.send(from_script::ShowDialog { std::move(spec), 4 }));
        }
        // Both sends were asserted, so both messages are already waiting and neither optional is
        // empty when dereferenced. They come out in the order they were sent.
        FromScript view = *receiver.try_receive();
        FromScript dialog = *receiver.try_receive();
        auto const& v = std::get<from_script::View>(view);
        EXPECT_EQ(v.stamp, 7u);
        // The expected table is built afresh, as the one that was sent no longer exists.
        EXPECT_EQ(v.content, Value(Value::Table { { "rows", Value::List { Value("a"), Value(true) } } }));
        auto const& d = std::get<from_script::ShowDialog>(dialog);
        EXPECT_EQ(d.id, 4u);
        EXPECT_EQ(d.spec.title, "Welcome");
        EXPECT_EQ(d.spec.view, "wizard/Welcome");
        EXPECT_EQ(d.spec.wizard, (WizardSpec { "Finish", "Skip" }));
    }

    TEST(FromScriptChannel, ASendAfterTheReceiverIsGoneIsDroppedQuietly)
    {
        auto [sender, receiver] = wendle_shared::channel::make<FromScript>();
        {
            // A structured binding can't be destroyed early by itself. Moving the receiver into a
            // local of this block ends it at the closing brace.
            auto gone = std::move(receiver);
        }
        // The sender learns of the loss only from the returned false, so a caller that cares has
        // to look at it.
        EXPECT_FALSE(sender.send(from_script::Failed { "lost" }));
    }

    TEST(FromScriptChannel, ReceiveForEndsWhenNothingComes)
    {
        auto [sender, receiver] = wendle_shared::channel::make<FromScript>();
        // The sender is still alive, so a message could yet come: the call waits out its
        // millisecond and gives nothing.
        EXPECT_FALSE(receiver.receive_for(std::chrono::milliseconds(1)));
        ASSERT_TRUE(sender.send(from_script::Refresh { "panel" }));
        // The hour is only an upper limit. A message that is already waiting is returned at once.
        EXPECT_TRUE(receiver.receive_for(std::chrono::hours(1)));
        // With every sender gone nothing more can come: no wait at all.
        {
            auto gone = std::move(sender);
        }
        // The long limit is the check itself: if the receiver waited in spite of the missing
        // sender, the test would hang for an hour.
        EXPECT_FALSE(receiver.receive_for(std::chrono::hours(1)));
    }

    TEST(Answers, CarryDoneAValueOrTheFailureAsWritten)
    {
        EXPECT_TRUE(Answer::done().get<Answer::Done>());
        EXPECT_EQ(Answer::value(Value("x")).get<Answer::Value>()->value, Value("x"));
        // Spaces at both ends, capitals and the full stop must all survive, so any trimming or
        // tidying of a failure's text shows up here.
        Answer const failed = Answer::failed("  Not Found. ");
        ASSERT_TRUE(failed.get<Answer::Failed>());
        EXPECT_EQ(failed.get<Answer::Failed>()->text, "  Not Found. ");
        // Being done without a value is an answer of its own and must not compare equal to an
        // empty table.
        EXPECT_NE(Answer::done(), Answer::value(Value::Table {}));
    }

} // namespace messages_tests
} // namespace wendle_script
