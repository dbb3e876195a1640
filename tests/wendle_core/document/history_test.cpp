/*
 * Drives Document's undo and redo history through edits and checks text, selections, byte counts
 * and the kept JSON form after each stage. Most tests build a Fixture, which pairs a document with
 * a clock moved by hand, make edits, then undo and redo and compare with what was recorded on the
 * way. The long tests lean on a simpler model run beside the real thing: a byte count summed
 * afresh, a twin document without a stamped block, or a plain vector of entries. Objects are local
 * to each test, so only the small helper functions are shared and tests can run in any order.
 */
#include "wendle_core/document/document.hpp"

#include "support/document_fixture.hpp"
#include "support/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace document_history_tests {

using namespace wendle_core::document;
using namespace wendle_test;
using namespace std::chrono_literals;
using nlohmann::json;
using wendle_shared::ErrorKind;

using Fixture = wendle_test::DocumentFixture;

json parse(char const* text)
{
    // The null callback and the false turn exceptions off, so malformed text gives a discarded
    // value. A slip in one of the JSON literals thus shows in what take_history makes of it, not
    // as an exception here.
    return json::parse(text, nullptr, false);
}

// Three letters typed 200 ms apart share one step, so one undo takes them all out and one redo
// puts them back. The step keeps the selections from both ends of the burst: the caret at 1 before
// "a" and at 4 after "c".
TEST(History, BurstOfTypingIsOneStep)
{
    Fixture f("xy");
    f.doc.set_selection(Selection::caret(1));
    for (char const* letter : { "a", "b", "c" }) {
        f.type(letter);
        f.clock.advance(200ms);
    }
    EXPECT_EQ(f.doc.text().to_string(), "xabcy");
    ASSERT_EQ(f.doc.undo_entries().size(), 1u);
    uint64_t const edits = f.doc.edits();
    ASSERT_TRUE(f.doc.undo());
    EXPECT_EQ(f.doc.text().to_string(), "xy");
    EXPECT_EQ(ends(f.doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 1, 1 } }));
    // The edit counter rises on undo too, although the text is "xy" again, so equal text does not
    // mean an equal counter.
    EXPECT_GT(f.doc.edits(), edits);
    // undo_bytes counts the undo list alone: the three bytes of "abc" leave the count while the
    // step waits for redo, and come back with it.
    EXPECT_EQ(f.doc.undo_bytes(), 0u);
    ASSERT_TRUE(f.doc.redo());
    EXPECT_EQ(f.doc.text().to_string(), "xabcy");
    EXPECT_EQ(ends(f.doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 4, 4 } }));
    EXPECT_EQ(f.doc.undo_bytes(), 3u);

    ASSERT_TRUE(f.doc.undo());
    // A new edit after an undo throws away what could have been redone, and redo reports the empty
    // list by returning false.
    f.type("z");
    EXPECT_TRUE(f.doc.redo_entries().empty());
    EXPECT_FALSE(f.doc.redo());
    EXPECT_FALSE(Document("").undo());
}

TEST(History, OneTypedLetterAsJson)
{
    Fixture f("abc");
    f.doc.set_selection(Selection::caret(3));
    f.type("a");
    // Pins the stored form, in which a change is [from, to, text]. Typing "a" at 3 is [3,3,"a"],
    // and its inverse speaks of the text after the edit: replace 3 to 4 with nothing. The keys
    // come out alphabetically because nlohmann::json keeps objects sorted by default.
    EXPECT_EQ(f.doc.history().dump(),
        "{\"redo\":[],\"undo\":[{\"after\":[[4,4]],\"before\":[[3,3]],\"kind\":\"insert\","
        "\"txns\":[{\"changes\":[[3,3,\"a\"]],\"inverse\":[[3,4,\"\"]]}]}]}");
    EXPECT_EQ(Document("").history().dump(), "{\"redo\":[],\"undo\":[]}");
}

// A refusal has to name the spot, counting steps and transactions from 1, and must leave the
// history the document already had untouched.
TEST(History, TakeHistoryRefusesMalformedValues)
{
    char const* const good_entry = R"({"after":[[1,1]],"before":[[0,0]],"kind":"insert",
        "txns":[{"changes":[[0,0,"a"]],"inverse":[[0,1,""]]}]})";
    // Puts one change into a history that is otherwise well formed, so the change alone can be the
    // reason for a refusal. The argument is pasted in as raw JSON, which lets a case use numbers
    // that a Change could not hold.
    auto with_change = [](std::string const& change) {
        return R"({"redo":[],"undo":[{"after":[[1,1]],"before":[[0,0]],"kind":"insert","txns":[{"changes":[)" + change
            + R"(],"inverse":[[0,1,""]]}]}]})";
    };
    struct Case {
        char const* name;
        json value;
        char const* wrong;
    };
    char const* const not_an_object = "it isn't an object holding undo and redo lists";
    char const* const bad_position = "undo step 1, transaction 1's changes holds a position that isn't a whole number "
                                     "from 0 up";
    char const* const bad_change = "undo step 1, transaction 1's changes holds a change that isn't [from, to, text]";
    // nlohmann::json reads 1.5, 1e2 and 18446744073709551616 as floating-point numbers, the last
    // because it is one past the largest unsigned 64-bit integer. A position has to be stored as
    // an integer, so even 1e2, which equals 100, is refused.
    std::vector<Case> const cases = {
        { "array", parse("[]"), not_an_object },
        { "null", parse("null"), not_an_object },
        { "empty object", parse("{}"), not_an_object },
        { "missing redo", parse((std::string(R"({"undo":[)") + good_entry + "]}").c_str()), "it has no redo list" },
        { "undo not an array", parse(R"({"undo":{},"redo":[]})"), "it has no undo list" },
        { "fraction", parse(with_change("[0,1.5,\"a\"]").c_str()), bad_position },
        { "negative", parse(with_change("[-1,0,\"a\"]").c_str()), bad_position },
        { "exponent", parse(with_change("[1e2,100,\"a\"]").c_str()), bad_position },
        { "beyond 64 bits", parse(with_change("[18446744073709551616,0,\"a\"]").c_str()), bad_position },
        { "two-element change", parse(with_change("[0,0]").c_str()), bad_change },
        { "text not a string", parse(with_change("[0,0,5]").c_str()), bad_change },
        { "empty before", parse(R"({"redo":[],"undo":[{"after":[[1,1]],"before":[],"kind":"other","txns":[]}]})"),
            "undo step 1's selections before isn't a list of selections" },
        { "selection of one number",
            parse(R"({"redo":[],"undo":[{"after":[[1]],"before":[[0,0]],"kind":"other","txns":[]}]})"),
            "undo step 1's selections after holds a selection that isn't [anchor, head]" },
        { "kind not a string", parse(R"({"redo":[],"undo":[{"after":[[1,1]],"before":[[0,0]],"kind":2,"txns":[]}]})"),
            "undo step 1 has no kind" },
        { "bad redo entry", parse((std::string(R"({"undo":[)") + good_entry + R"(],"redo":[5]})").c_str()),
            "redo step 1 isn't an object" },
        { "transaction without inverse",
            parse(R"({"redo":[],"undo":[{"after":[[1,1]],"before":[[0,0]],"kind":"insert","txns":[{"changes":[]}]}]})"),
            "undo step 1, transaction 1 lacks its changes or their inverse" },
    };
    for (auto const& c : cases) {
        Fixture f("");
        // Gives the document a step of its own. Without it the checks below could not tell a clean
        // refusal from one that emptied the lists before finding the mistake.
        f.type("hello");
        json const before = f.doc.history();
        size_t const bytes = f.doc.undo_bytes();
        EXPECT_THAT(f.doc.take_history(c.value),
            FailedWith(ErrorKind::InvalidData, std::string("the kept history isn't right: ") + c.wrong))
            << c.name;
        EXPECT_EQ(f.doc.history(), before) << c.name;
        EXPECT_EQ(f.doc.undo_bytes(), bytes) << c.name;
    }
}

// Surplus parts are passed over: a fourth element in a change, a third in a selection, an unknown
// key in a step. A kind is matched by exact spelling, so "Insert" with a capital becomes Other
// instead of causing a refusal.
TEST(History, TakeHistoryReadsWhatItMayAndStampsEntriesOld)
{
    Fixture f("abc");
    json const value = parse(R"({"redo":[],"undo":[
        {"after":[[4,4]],"before":[[3,3]],"kind":"Insert","txns":[{"changes":[[3,3,"a",7]],"inverse":[[3,4,"",null]]}],"extra":1},
        {"after":[[4,4,9]],"before":[[3,3]],"kind":"insert","txns":[]}]})");
    ASSERT_TRUE(f.doc.take_history(value));
    ASSERT_EQ(f.doc.undo_entries().size(), 2u);
    EXPECT_EQ(f.doc.undo_entries()[0].kind, EditKind::Other);
    // Change has its text first while the JSON form has it last: [3,3,"a",7] becomes { "a", 3, 3
    // }.
    EXPECT_EQ(f.doc.undo_entries()[0].txns[0].changes[0], (Change { "a", 3, 3 }));
    EXPECT_EQ(f.doc.undo_entries()[1].kind, EditKind::Insert);
    // The JSON form holds no time, so restored steps are stamped 1800 ms before the clock's
    // reading. By the time "x" is typed below the newest one is 1900 ms old, and the letter opens
    // a third step.
    EXPECT_EQ(f.doc.undo_entries()[1].at, f.clock.now().time_since_epoch() - 1800ms);
    EXPECT_EQ(f.doc.undo_bytes(), 1u);

    // Typing at once does not join the restored step, though its caret lines up.
    f.doc.set_selection(Selection::caret(4));
    f.clock.advance(100ms);
    f.type("x");
    EXPECT_EQ(f.doc.undo_entries().size(), 3u);

    Fixture fresh("");
    // What an empty document writes must be accepted back: two empty lists are a valid history,
    // unlike the empty object refused above.
    ASSERT_TRUE(fresh.doc.take_history(Document("").history()));
    EXPECT_TRUE(fresh.doc.undo_entries().empty());
}

TEST(History, RestoredStampNeverFallsBeforeTheClocksStart)
{
    wendle_test::FakeClock clock;
    clock.set(wendle_test::FakeClock::time_point(500ms));
    // The lambda holds the clock by reference, so the clock has to be declared before the document
    // and outlive it.
    Document doc("", [&] { return clock.now().time_since_epoch(); });
    ASSERT_TRUE(
        doc.take_history(parse(R"({"redo":[],"undo":[{"after":[[0,0]],"before":[[0,0]],"kind":"other","txns":[]}]})")));
    // Going back 1800 ms from a reading of 500 ms would give -1300 ms. The stamp expected here is
    // the reading itself.
    EXPECT_EQ(doc.undo_entries()[0].at, 500ms);
}

TEST(History, TakeHistoryTrimsToTheNewestThousand)
{
    json undo = json::array();
    // Step i inserts one "a" at i, so its caret before the edit tells which step it is after some
    // have been dropped. The doubled braces matter: nlohmann::json makes an object of a list of
    // pairs that each start with a string and an array of other lists, so { { i, i } } is a list
    // holding one selection.
    for (uint64_t i = 0; i < 1005; ++i)
        undo.push_back({ { "after", { { i + 1, i + 1 } } }, { "before", { { i, i } } }, { "kind", "insert" },
            { "txns", { { { "changes", { { i, i, "a" } } }, { "inverse", { { i, i + 1, "" } } } } } } });
    Document doc(std::string(1005, 'a'));
    ASSERT_TRUE(doc.take_history({ { "redo", json::array() }, { "undo", undo } }));
    EXPECT_EQ(doc.undo_entries().size(), 1000u);
    // Of 1005 steps the five oldest go, numbers 0 to 4, which leaves the one with its caret at 5
    // in front. Each remaining step holds one byte of text, hence the 1000 below.
    EXPECT_EQ(doc.undo_entries().front().before[0].anchor, 5u);
    EXPECT_EQ(doc.undo_bytes(), 1000u);
}

TEST(History, StoredChangesThatDoNotFitTheTextDropTheHistory)
{
    // A kept history from a longer text: undoing must not touch this one.
    Document doc("short");
    // In both steps the first transaction fits the five characters of "short" and the second does
    // not: the undo step's inverses are 0 to 1, which fits, and 30 to 31, which is past the end. A
    // step has to be refused whole, not applied up to the misfit.
    ASSERT_TRUE(doc.take_history(parse(R"({"redo":[{"after":[[0,0]],"before":[[0,0]],"kind":"other",
        "txns":[{"changes":[[2,3,""]],"inverse":[[2,2,"x"]]},{"changes":[[40,41,""]],"inverse":[[40,40,"y"]]}]}],
        "undo":[{"after":[[0,0]],"before":[[0,0]],"kind":"other",
        "txns":[{"changes":[[0,0,"x"]],"inverse":[[0,1,""]]},{"changes":[[30,30,"x"]],"inverse":[[30,31,""]]}]}]})")));
    uint64_t const edits = doc.edits();
    EXPECT_FALSE(doc.undo());
    EXPECT_EQ(doc.text().to_string(), "short");
    EXPECT_EQ(doc.edits(), edits);
    // One step that doesn't fit empties both lists, not just the one it came from, and the byte
    // count follows.
    EXPECT_TRUE(doc.undo_entries().empty());
    EXPECT_TRUE(doc.redo_entries().empty());
    EXPECT_EQ(doc.undo_bytes(), 0u);

    // The redo side needs its own history, since the failed undo cleared the first. Applying these
    // transactions in order without checking ahead would delete the "o" at 2 to 3 before meeting
    // 40 to 41, and the text would no longer be "short".
    ASSERT_TRUE(doc.take_history(parse(R"({"undo":[],"redo":[{"after":[[0,0]],"before":[[0,0]],"kind":"other",
        "txns":[{"changes":[[2,3,""]],"inverse":[[2,2,"x"]]},{"changes":[[40,41,""]],"inverse":[[40,40,"y"]]}]}]})")));
    EXPECT_FALSE(doc.redo());
    EXPECT_EQ(doc.text().to_string(), "short");
    EXPECT_TRUE(doc.redo_entries().empty());
}

// Carries a range across changes made to the text around it. For 6 to 9 with 4 to 7 replaced by
// "z", the start lies inside the replaced part and goes to 4, while the end moves by one char in
// and three out, to 7. An insertion exactly at either edge stays outside the range, and an empty
// range at that point doesn't move.
TEST(History, MapBackNeverGrowsOverInsertedText)
{
    struct Case {
        char const* name;
        size_t start;
        size_t end;
        std::vector<Change> changes;
        std::pair<size_t, size_t> expected;
    };
    std::vector<Case> const cases = {
        { "insertion at the start stays outside", 5, 8, { { "xy", 5, 5 } }, { 7, 10 } },
        { "insertion at the end stays outside", 5, 8, { { "xy", 8, 8 } }, { 5, 8 } },
        { "empty range stays before insertion", 5, 5, { { "xy", 5, 5 } }, { 5, 5 } },
        { "inside a replacement goes to its start", 6, 9, { { "z", 4, 7 } }, { 4, 7 } },
        { "before all changes", 1, 2, { { "z", 4, 7 } }, { 1, 2 } },
        { "after a deletion", 10, 12, { { "", 2, 5 } }, { 7, 9 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(map_back(c.start, c.end, c.changes), c.expected) << c.name;

    Document const doc("");
    // Each carried change keeps its text and moves its range by the same rule: two characters put
    // in at 5 turn 5 to 8 into 7 to 10, and the empty range at 10 into 12.
    auto const carried = doc.carry_history({ { "a", 5, 8 }, { "b", 10, 10 } }, { { "xy", 5, 5 } });
    EXPECT_EQ(carried, (std::vector<Change> { { "a", 7, 10 }, { "b", 12, 12 } }));
}

size_t recount(Document const& doc)
{
    // Adds up the text of the undo steps from scratch, as a check on the running total that
    // undo_bytes reports.
    size_t bytes = 0;
    for (auto const& entry : doc.undo_entries())
        bytes += text_bytes(entry.txns);
    return bytes;
}

TEST(History, RandomCommandsUndoAndRedoToTheEnds)
{
    // The fixed seed makes a failing run repeatable, and the step number in the failure message
    // tells where to stop.
    std::mt19937 random(8);
    std::vector<std::string> const pieces = { "a", "bc", " ", "\n", "\r\n", "\u00e9", "\U0001F600",
        "<span style=\"color:red\">", "</span>", "<font color=\"blue\">", "</font>", "xyz" };
    Fixture f("start <span style=\"color:red\">red</span> text\nsecond line");
    std::string first_text;
    std::vector<std::pair<size_t, size_t>> first_selections;
    std::string last_text;
    std::vector<std::pair<size_t, size_t>> last_selections;
    // Takes a remainder, so below must not be zero. Callers that pick a position pass length + 1,
    // which leaves 0 to choose in an empty text and allows the very end in any other.
    auto pick = [&](size_t below) { return static_cast<size_t>(random() % below); };
    size_t cleanups = 0;

    for (int step = 0; step < 1200; ++step) {
        size_t const length = f.doc.len_chars();
        f.clock.advance(std::chrono::milliseconds(pick(1500)));
        switch (pick(6)) {
        case 0: { // caret moves
            size_t const carets = 1 + pick(3);
            std::vector<Selection> selections;
            // The ranges may come out backwards, out of order or overlapping, which set_selections
            // has to cope with.
            for (size_t i = 0; i < carets; ++i)
                selections.push_back(Selection::range(pick(length + 1), pick(length + 1)));
            f.doc.set_selections(selections);
            break;
        }
        case 1:
            if (pick(3) == 0)
                f.doc.undo();
            else
                f.doc.redo();
            break;
        default: {
            // While the undo list is empty, the current state is the one that undoing everything
            // must lead back to. It is noted before each such edit, because undoing to the bottom
            // and typing again starts a new history from there.
            if (f.doc.undo_entries().empty()) {
                first_text = f.doc.text().to_string();
                first_selections = ends(f.doc.selections());
            }
            // The kind is drawn apart from what the edit does, so a deletion may be labelled as an
            // insertion. Undo has to work whatever the label says.
            auto const kind = static_cast<EditKind>(pick(3));
            uint64_t const edits = f.doc.edits();
            auto result
                = f.doc.edit_each(kind, [&](Document const& doc, Selection const& s) -> std::optional<SelectionEdit> {
                      if (pick(4) == 0)
                          return std::nullopt;
                      size_t from = s.start();
                      size_t to = s.end();
                      // Half of the bare carets are widened by 0 to 3 characters, cut off at the
                      // end of the text, so that edits at carets also replace and delete.
                      if (from == to && pick(2) == 0)
                          to = std::min(doc.len_chars(), to + pick(4));
                      // A third of the edits carry no text. With a caret that was not widened,
                      // this gives an edit that changes nothing, a case the history must take as
                      // well.
                      std::string text = pick(3) == 0 ? std::string() : pieces[pick(pieces.size())];
                      return SelectionEdit { from, to, text, std::nullopt };
                  });
            ASSERT_THAT(result, IsOk());
            // A counter that rises by two marks an edit followed by a clean-up of its own. The
            // total is checked after the loop, since a run without any would leave steps of that
            // sort untested.
            cleanups += f.doc.edits() == edits + 2 ? 1 : 0;
            if (!f.doc.undo_entries().empty()) {
                last_text = f.doc.text().to_string();
                last_selections = ends(f.doc.selections());
            }
            break;
        }
        }
        ASSERT_EQ(f.doc.undo_bytes(), recount(f.doc)) << "step " << step;
    }
    // Bring the history to its newest state, as the last commit left it.
    while (f.doc.redo())
        ASSERT_EQ(f.doc.undo_bytes(), recount(f.doc));
    ASSERT_FALSE(first_text.empty());
    ASSERT_GT(f.doc.undo_entries().size(), 100u);
    EXPECT_GT(cleanups, 0u) << "the colour clean-up should run in some steps";

    // The kept JSON form carries the same history into a reopened note.
    Fixture reopened(f.doc.text().to_string());
    // Dumping and parsing again sends the history through real JSON text, so the line breaks,
    // quotes and characters of several bytes in the pieces must survive escaping.
    ASSERT_TRUE(reopened.doc.take_history(json::parse(f.doc.history().dump())));

    // Both documents walk from the newest state to the oldest and back. undo and redo also return
    // false for a step that doesn't fit, so the end of a loop proves little by itself; the text
    // and selections compared after it show that the walk got all the way.
    for (Document* doc : { &f.doc, &reopened.doc }) {
        EXPECT_EQ(doc->text().to_string(), last_text);
        while (doc->undo())
            ASSERT_EQ(doc->undo_bytes(), recount(*doc));
        EXPECT_EQ(doc->text().to_string(), first_text);
        EXPECT_EQ(ends(doc->selections()), first_selections);
        while (doc->redo())
            ASSERT_EQ(doc->undo_bytes(), recount(*doc));
        EXPECT_EQ(doc->text().to_string(), last_text);
        EXPECT_EQ(ends(doc->selections()), last_selections);
    }
}

} // namespace document_history_tests

namespace document_history_tests {

// No time passes between "a" and "b", so it is close_undo_step alone that keeps them in separate
// steps. The undo therefore takes out just the "b".
TEST(History, AClosedStepTakesNoMoreTypingAndADroppedRedoIsGone)
{
    Fixture f("xy");
    f.doc.set_selection(Selection::caret(1));
    f.type("a");
    f.doc.close_undo_step();
    f.type("b");
    ASSERT_EQ(f.doc.undo_entries().size(), 2u);
    ASSERT_TRUE(f.doc.undo());
    EXPECT_EQ(f.doc.text().to_string(), "xay");
    f.doc.drop_redo_step();
    EXPECT_TRUE(f.doc.redo_entries().empty());
    EXPECT_FALSE(f.doc.redo());
    // Both are harmless on empty lists.
    Document empty("");
    empty.close_undo_step();
    empty.drop_redo_step();
    EXPECT_TRUE(empty.undo_entries().empty());
}

TEST(Selections, HeadsMoveToTheirTargetsClampedAndMerged)
{
    struct Case {
        char const* name;
        bool extend;
        std::vector<std::pair<size_t, std::optional<float>>> targets;
        std::vector<std::pair<size_t, size_t>> ends;
        std::optional<float> first_x;
    };
    Case const cases[] = {
        { "carets follow their heads", false, { { 2, 5.0f }, { 6, 5.0f } }, { { 2, 2 }, { 6, 6 } }, 5.0f },
        { "extending keeps the anchors", true, { { 0, std::nullopt }, { 9, std::nullopt } }, { { 1, 0 }, { 4, 9 } },
            std::nullopt },
        { "past the end is clamped", false, { { 1, std::nullopt }, { 99, std::nullopt } }, { { 1, 1 }, { 9, 9 } },
            std::nullopt },
        { "carets that meet merge, remembering no x", false, { { 3, 1.0f }, { 3, 1.0f } }, { { 3, 3 } }, std::nullopt },
        { "a missing target leaves its selection", false, { { 0, std::nullopt } }, { { 0, 0 }, { 4, 4 } },
            std::nullopt },
    };
    for (Case const& c : cases) {
        Document doc("abcd\nefgh");
        doc.set_selections({ Selection { 7.0f, 1, 1 }, Selection { 7.0f, 4, 4 } });
        // Targets pair with selections by index, and each brings the x to remember, replacing the
        // 7.0 set above. Extending moves the head alone: anchors 1 and 4 with heads 0 and 9 give 1
        // to 0 and 4 to 9. Without it the anchor follows, 99 is cut to the text's length of 9, and
        // a selection that has no target stays put.
        doc.move_heads(c.extend, c.targets);
        EXPECT_EQ(ends(doc.selections()), c.ends) << c.name;
        EXPECT_EQ(doc.selections()[0].sticky_x, c.first_x) << c.name;
    }
}

} // namespace document_history_tests

namespace document_history_tests {

/// The note's text after its first "---" block, the block's own length.
std::pair<std::string, size_t> after_block(Document const& doc)
{
    std::string const text = doc.text().to_string();
    // The opening "---" has no line break before it, so the first match is the closing one, which
    // the text must contain. For "updated: 0" the match is at 14 and the body starts at 19. find
    // counts bytes while document positions count characters, hence the conversion in the returned
    // length.
    size_t const end = text.find("\n---\n") + 5;
    return { text.substr(end), rope::chars_in(std::string_view(text).substr(0, end)) };
}

/// Rewrites the digits of "updated: N" beside the history, as a save does.
void stamp(Document& doc, uint64_t value)
{
    // Byte offsets serve as character positions here because everything up to the digits is ASCII;
    // with the block at the start, the digits begin at 13.
    std::string const text = doc.text().to_string();
    size_t const from = text.find("updated: ") + 9;
    size_t const to = text.find('\n', from);
    // ASSERT_THAT leaves the function with a plain return, so this helper has to return void. A
    // failure ends stamp but not the test that called it.
    ASSERT_THAT(doc.apply_aside({ Change { std::to_string(value), from, to } }), IsOk());
}

TEST(History, ChangesAsideLeaveUndoAndRedoWithTheUsersEdits)
{
    // The same commands on a note with a stamped block and on its body
    // alone: stamping beside the history never changes what undo and redo
    // do to the body.
    std::mt19937 random(23);
    auto pick = [&](size_t below) { return static_cast<size_t>(random() % below); };
    std::vector<std::string> const pieces = { "a", "bc", " ", "\n", "\u00e9", "xyz", "\U0001F600" };
    std::string const body = "first line\nsecond line\n";
    Fixture stamped("---\nupdated: 0\n---\n" + body);
    Fixture plain(body);
    stamped.doc.set_selection(Selection::caret(after_block(stamped.doc).second));
    size_t asides = 0;
    for (int step = 0; step < 1500; ++step) {
        std::chrono::milliseconds const later(pick(1500));
        stamped.clock.advance(later);
        plain.clock.advance(later);
        // Measured anew at every step, since the block grows with its number: 19 characters for
        // one digit, 22 for step 1234. A length kept from before would put the stamped note's
        // selection in the wrong place.
        size_t const block = after_block(stamped.doc).second;
        switch (pick(7)) {
        case 0: {
            size_t const length = plain.doc.len_chars();
            // Both ends are drawn once and used for both notes. Drawing separately for each would
            // give them different commands, and the comparison would mean nothing.
            size_t const anchor = pick(length + 1);
            size_t const head = pick(length + 1);
            plain.doc.set_selection(Selection::range(anchor, head));
            stamped.doc.set_selection(Selection::range(anchor + block, head + block));
            break;
        }
        case 1:
            EXPECT_EQ(stamped.doc.undo(), plain.doc.undo()) << "step " << step;
            break;
        case 2:
            EXPECT_EQ(stamped.doc.redo(), plain.doc.redo()) << "step " << step;
            break;
        case 3:
            stamp(stamped.doc, step);
            ++asides;
            break;
        case 4:
            // Backspace at the body's start would reach into the block.
            if (plain.doc.selections()[0].head > 0 || !plain.doc.selections()[0].is_caret()) {
                // Runs for a caret past 0 or for any range. A range dragged back to 0 has its head
                // there too, but deleting it removes only its own text and stays clear of the
                // block.
                plain.doc.delete_backward(MotionUnit::Grapheme);
                stamped.doc.delete_backward(MotionUnit::Grapheme);
            }
            break;
        default: {
            std::string const& piece = pieces[pick(pieces.size())];
            plain.doc.insert(piece);
            stamped.doc.insert(piece);
            break;
        }
        }
        auto const [kept, now_block] = after_block(stamped.doc);
        ASSERT_EQ(kept, plain.doc.text().to_string()) << "step " << step;
        // Equal list lengths show that a stamp adds no step, doesn't clear what can be redone and
        // doesn't split typing that would have joined into one step.
        ASSERT_EQ(stamped.doc.undo_entries().size(), plain.doc.undo_entries().size()) << "step " << step;
        ASSERT_EQ(stamped.doc.redo_entries().size(), plain.doc.redo_entries().size()) << "step " << step;
        Selection const s = stamped.doc.selections()[0];
        Selection const p = plain.doc.selections()[0];
        // The positions are unsigned, so a selection that slipped into the block would wrap to a
        // huge number and fail the comparison.
        ASSERT_EQ(std::pair(s.anchor - now_block, s.head - now_block), std::pair(p.anchor, p.head)) << "step " << step;
    }
    EXPECT_GT(asides, 150u);
    while (plain.doc.undo())
        ASSERT_TRUE(stamped.doc.undo());
    EXPECT_FALSE(stamped.doc.undo());
    EXPECT_EQ(after_block(stamped.doc).first, body);
}

TEST(History, ChangesAsideAtTheEdgesOfSteps)
{
    struct Case {
        char const* name;
        std::string text;
        std::function<void(Fixture&)> before; // the user's edits and undos
        std::vector<Change> aside;
        std::string after_undo; // one undo after the aside
        std::string after_redo; // then one redo
    };
    Case const cases[] = {
        { "a block put before typed text", "# Title\nbody",
            [](Fixture& f) {
                // The typed text takes 12 to 14, and the aside then puts 19 characters in front.
                // Undo must now remove 31 to 33; with the positions left as they were it would cut
                // into the title.
                f.doc.set_selection(Selection::caret(12));
                f.doc.insert("!!");
            },
            { Change { "---\nupdated: 1\n---\n", 0, 0 } }, "---\nupdated: 1\n---\n# Title\nbody",
            "---\nupdated: 1\n---\n# Title\nbody!!" },
        { "typing at the very start keeps its step", "body",
            [](Fixture& f) {
                // The aside and the typed text share position 0. The step has to move behind the
                // block, so that undo removes 19 to 22 and redo puts "YYY" back after the block,
                // not before it.
                f.doc.set_selection(Selection::caret(0));
                f.doc.insert("YYY");
            },
            { Change { "---\nupdated: 1\n---\n", 0, 0 } }, "---\nupdated: 1\n---\nbody",
            "---\nupdated: 1\n---\nYYYbody" },
        { "an undone step comes back after the aside", "---\nupdated: 1\n---\nbody",
            [](Fixture& f) {
                f.doc.set_selection(Selection::caret(23));
                f.doc.insert(" more");
                // The two seconds keep " more" and " again" in separate steps. After the undo one
                // waits on each list when the aside comes, and the single undo and redo that
                // follow concern " more" only.
                f.clock.advance(2s);
                f.doc.insert(" again");
                ASSERT_TRUE(f.doc.undo());
            },
            { Change { "2", 13, 14 } }, "---\nupdated: 2\n---\nbody", "---\nupdated: 2\n---\nbody more" },
        { "an aside inside the typed text takes the step away", "body",
            [](Fixture& f) {
                // The aside replaces the "b" at 5 to 6, within the typed 4 to 7. The step can't be
                // carried over such a change, so it is dropped and the later undo and redo leave
                // "bodyaXc" alone.
                f.doc.set_selection(Selection::caret(4));
                f.doc.insert("abc");
            },
            { Change { "X", 5, 6 } }, "bodyaXc", "bodyaXc" },
    };
    for (Case const& c : cases) {
        Fixture f(c.text);
        c.before(f);
        ASSERT_THAT(f.doc.apply_aside(c.aside), IsOk()) << c.name;
        // The result is not checked because in the last case there is no step left to undo; the
        // text tells whether it did the right thing.
        f.doc.undo();
        EXPECT_EQ(f.doc.text().to_string(), c.after_undo) << c.name;
        f.doc.redo();
        EXPECT_EQ(f.doc.text().to_string(), c.after_redo) << c.name;
    }
    Fixture refused("abc");
    refused.type(3, "d");
    // A change that ends before it starts is refused, and a refused aside must leave both the text
    // and the user's step as they were.
    EXPECT_THAT(refused.doc.apply_aside({ Change { "x", 3, 2 } }), FailedWithKind(ErrorKind::InvalidInput));
    EXPECT_EQ(refused.doc.text().to_string(), "abcd");
    EXPECT_EQ(refused.doc.undo_entries().size(), 1u);
}

} // namespace document_history_tests

namespace document_history_tests {

/// A step with every part set, so a list that loses or mixes up any part
/// of it fails to give it back.
HistoryEntry full_step(size_t seed)
{
    HistoryEntry entry;
    entry.kind = static_cast<EditKind>(seed % 3);
    // Seed 0 gives -5 ns, so a negative time has to survive storage too.
    entry.at = std::chrono::nanoseconds(static_cast<int64_t>(seed * 1'000'003) - 5);
    // From seed 1 on the anchor lies past the head, as in 300 to 7, so direction must be kept.
    // Together with the caret near SIZE_MAX below, this covers both small positions and the
    // largest ones.
    Selection sticky = Selection::range(seed * 300, 7);
    sticky.sticky_x = 12.75f + static_cast<float>(seed);
    entry.before = { sticky, Selection::caret(SIZE_MAX - seed) };
    entry.after = { Selection::caret(seed) };
    // The text runs from 4 to 203 bytes, as the emoji takes four on top of 0 to 199 letters. This
    // transaction has no inverse and the next no changes, which shows up any mixing of the two
    // lists.
    entry.txns.push_back(
        Transaction { { Change { std::string(seed % 200, 'x') + "\U0001F600", seed, seed + 130 } }, {} });
    entry.txns.push_back(Transaction { {}, { Change { "", 1, 2 }, Change { "\u00e9\n", 20'000, 20'000 } } });
    return entry;
}

TEST(History, StepsGiveBackWhatWasKeptThroughDropsAndReplacements)
{
    Steps steps;
    std::vector<HistoryEntry> kept;
    for (size_t seed = 0; seed < 700; ++seed) {
        steps.push_back(full_step(seed));
        kept.push_back(full_step(seed));
        // Dropping the oldest one at a time, as a full undo list does,
        // moves the buffer up now and then.
        if (seed % 3 == 0) {
            // Seed 0 is pushed and dropped at once, so the list also passes through empty and is
            // filled again. In all 234 steps go and 466 stay.
            steps.drop_front(1);
            kept.erase(kept.begin());
        }
    }
    HistoryEntry replaced = full_step(9999);
    // Without its transactions the replacement is much smaller than the step it takes over from,
    // so nothing of the longer one may linger.
    replaced.txns.clear();
    steps.back_mut() = replaced;
    kept.back() = replaced;
    // The step before the newest, read back out of the buffer, is the
    // newest once that is taken.
    EXPECT_EQ(steps.take_back(), kept.back());
    kept.pop_back();
    EXPECT_EQ(steps.back(), kept.back());
    // A change made through back_mut has to last once another step is pushed on top, which the
    // check of the second newest step confirms below.
    steps.back_mut().kind = EditKind::Delete;
    kept.back().kind = EditKind::Delete;
    steps.push_back(full_step(3));
    kept.push_back(full_step(3));

    ASSERT_EQ(steps.size(), kept.size());
    EXPECT_EQ(steps.entries(), kept);
    EXPECT_EQ(steps.front(), kept.front());
    EXPECT_EQ(steps[steps.size() - 2].kind, EditKind::Delete);
    for (size_t index = 0; index < kept.size(); ++index)
        ASSERT_EQ(steps.text_bytes_of(index), text_bytes(kept[index].txns)) << index;

    Steps copy = steps;
    steps.drop_front(steps.size());
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(copy.entries(), kept) << "a copy keeps its own steps";
    steps.assign(kept);
    EXPECT_EQ(steps.entries(), kept);
}

// Covers one edit of each shape, from a single letter to 19,800 characters taken out. In the case
// of many bytes, two, four and three bytes make an undo_bytes of 9, while the inserted text is
// only three characters long.
TEST(History, EachEditUndoesToTheTextItCameFromAndRedoesToItsOwn)
{
    std::string const long_text(20'000, 'a');
    Selection sticky = Selection::caret(3);
    sticky.sticky_x = 41.5f;
    struct Case {
        char const* name;
        std::string text;
        std::vector<Selection> selections;
        std::vector<Change> changes;
        EditKind kind;
    };
    std::vector<Case> const cases = {
        { "one char typed", "abc", { Selection::caret(1) }, { { "x", 1, 1 } }, EditKind::Insert },
        { "a char deleted", "abc", { Selection::caret(2) }, { { "", 1, 2 } }, EditKind::Delete },
        { "a word replaced", "one two", { Selection::range(4, 7) }, { { "three", 4, 7 } }, EditKind::Other },
        { "text of many bytes", "ab", { Selection::caret(2) }, { { "\u00e9\U0001F600\u4e2d", 2, 2 } },
            EditKind::Insert },
        { "far into a long text", long_text, { Selection::caret(19'000) }, { { "b", 19'000, 19'000 } },
            EditKind::Insert },
        { "a long text taken out", long_text, { Selection::range(100, 19'900) }, { { "", 100, 19'900 } },
            EditKind::Delete },
        { "at several carets", "a b c", { Selection::caret(1), Selection::caret(3), Selection::caret(5) },
            { { "1", 1, 1 }, { "2", 3, 3 }, { "3", 5, 5 } }, EditKind::Insert },
        { "a caret remembering its x", "abcdef", { sticky }, { { "", 3, 5 } }, EditKind::Delete },
        { "a colour left empty", "<span style=\"color:red\">x</span>", { Selection::caret(25) }, { { "", 24, 25 } },
            EditKind::Delete },
    };
    for (Case const& c : cases) {
        Fixture f(c.text);
        f.doc.set_selections(c.selections);
        // Read back from the document, since what it holds after set_selections is what undo must
        // restore.
        std::vector<Selection> const before = f.doc.selections();
        ASSERT_THAT(f.doc.commit_mapped(c.changes, c.kind), IsOk()) << c.name;
        f.doc.close_undo_step();
        std::string const after_text = f.doc.text().to_string();
        std::vector<Selection> const after = f.doc.selections();
        ASSERT_NE(after_text, c.text) << c.name;
        ASSERT_EQ(f.doc.undo_entries().size(), 1u) << c.name;
        EXPECT_EQ(f.doc.undo_bytes(), text_bytes(f.doc.undo_entries()[0].txns)) << c.name;

        ASSERT_TRUE(f.doc.undo()) << c.name;
        EXPECT_EQ(f.doc.text().to_string(), c.text) << c.name;
        EXPECT_EQ(f.doc.selections(), before) << c.name;
        EXPECT_EQ(f.doc.undo_bytes(), 0u) << c.name;
        ASSERT_TRUE(f.doc.redo()) << c.name;
        EXPECT_EQ(f.doc.text().to_string(), after_text) << c.name;
        EXPECT_EQ(f.doc.selections(), after) << c.name;
        // The second undo shows that redo put the whole step back, inverse included, and did not
        // merely repeat the change.
        ASSERT_TRUE(f.doc.undo()) << c.name;
        EXPECT_EQ(f.doc.text().to_string(), c.text) << c.name << ": a second undo";
    }
}

TEST(History, AThousandEditsEachTheirOwnStepUndoOneAtATime)
{
    // As a plugin's inserts arrive: one char each, every one closed, past
    // the list's thousand. The oldest fall away and the rest undo in order.
    Fixture f("");
    std::vector<std::string> texts { "" };
    for (size_t n = 0; n < 1'200; ++n) {
        f.type(std::string(1, static_cast<char>('a' + n % 26)));
        f.doc.close_undo_step();
        // texts[n] is the text after n letters, with the empty text at 0, which lets the loop
        // below look up each undo by its distance from the end.
        texts.push_back(f.doc.text().to_string());
    }
    ASSERT_EQ(f.doc.undo_entries().size(), UNDO_LIMIT_ENTRIES);
    EXPECT_EQ(f.doc.undo_bytes(), UNDO_LIMIT_ENTRIES);
    // The last of the thousand undos arrives at texts[200]: the first 200 letters belong to steps
    // that were dropped, so they stay in the text and the next undo returns false.
    for (size_t back = 1; back <= UNDO_LIMIT_ENTRIES; ++back) {
        ASSERT_TRUE(f.doc.undo());
        ASSERT_EQ(f.doc.text().to_string(), texts[texts.size() - 1 - back]) << back;
    }
    EXPECT_FALSE(f.doc.undo());
    while (f.doc.redo()) { }
    EXPECT_EQ(f.doc.text().to_string(), texts.back());
}

} // namespace document_history_tests
