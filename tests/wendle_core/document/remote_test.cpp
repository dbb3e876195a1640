/*
 * Applies edits that arrive from elsewhere to documents with local edits, and checks that
 * selections, undo steps and unsaved state come through. A batch is a vector of ranges with their
 * new texts, counted in chars of the text before the batch. Tables pin single outcomes; two random
 * tests then mix both sorts of edits and check rules after each step: the history's byte count
 * agrees with a recount, and a second document fed with the changes holds the same text.
 */
#include "wendle_core/document/document.hpp"

#include "wendle_fs/fs.hpp"

#include "marked_text.hpp"
#include "support/document_fixture.hpp"
#include "support/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace remote_tests {

using namespace wendle_core::document;
using namespace wendle_test;
using namespace std::chrono_literals;
using wendle_fs::LiveEdit;
using wendle_shared::ErrorKind;

// Adds up the undo steps from scratch, to hold against undo_bytes(). The start value is a size_t
// because accumulate adds in the type of its start value; a plain 0 would add in int.
size_t recount(Document const& doc)
{
    return std::accumulate(doc.undo_entries().begin(), doc.undo_entries().end(), size_t { 0 },
        [](size_t sum, HistoryEntry const& entry) { return sum + text_bytes(entry.txns); });
}

/// Undoes every step, each of which must apply, and gives the texts seen.
std::vector<std::string> undo_all(Document& doc)
{
    std::vector<std::string> texts;
    while (!doc.undo_entries().empty()) {
        size_t const left = doc.undo_entries().size();
        EXPECT_TRUE(doc.undo()) << "with " << left << " steps left";
        // An undo that doesn't take exactly one step ends the loop, as a refused one would
        // otherwise repeat forever.
        if (doc.undo_entries().size() != left - 1)
            break;
        texts.push_back(doc.text().to_string());
    }
    return texts;
}

TEST(Remote, SelectionsKeepToTheirText)
{
    struct Case {
        char const* name;
        char const* before;
        std::vector<LiveEdit> edits;
        char const* after;
    };
    // Offsets don't shift while a batch is applied: the edits at 3 and 0 both mean the old "abc",
    // so Y lands after "c" and X before "a". At one place an insertion goes before a replacement,
    // whichever was given first. In the last row the carets at 1 and 2 both end up at 1 once "b"
    // is gone, and become one.
    std::vector<Case> const cases = {
        { "an insertion at a caret goes before it", "ab\u2038c", { { 2, 2, "X" } }, "abX\u2038c" },
        { "a deletion over a caret leaves it at its start", "ab\u2038cd", { { 1, 3, "" } }, "a\u2038d" },
        { "an edit before a selection shifts both ends", "ab\u00abcd\u00bb", { { 0, 1, "XYZ" } },
            "XYZb\u00abcd\u00bb" },
        { "an edit after a selection leaves it", "\u00abab\u00bbcd", { { 3, 4, "" } }, "\u00abab\u00bbc" },
        { "pairs out of order are applied ascending", "abc\u2038", { { 3, 3, "Y" }, { 0, 0, "X" } }, "XabcY\u2038" },
        { "insertions at one place keep their order", "a\u2038b", { { 1, 1, "X" }, { 1, 1, "Y" } }, "aXY\u2038b" },
        { "an insertion and a replacement at one place", "ab\u2038c", { { 1, 2, "R" }, { 1, 1, "I" } }, "aIR\u2038c" },
        { "chars, not bytes", "\u00e9\u20ac\u2038x", { { 1, 2, "\U0001F600" } }, "\u00e9\U0001F600\u2038x" },
        { "merged selections", "a\u2038b\u2038c", { { 1, 2, "" } }, "a\u2038c" },
    };
    for (Case const& c : cases) {
        Marked marked(c.before);
        ASSERT_THAT(marked.doc.apply_remote(c.edits), IsOk()) << c.name;
        EXPECT_EQ(show(marked.doc), c.after) << c.name;
        // A batch counts as one edit however many ranges it has, and leaves no undo step of its
        // own.
        EXPECT_EQ(marked.doc.edits(), 1u) << c.name;
        EXPECT_TRUE(marked.doc.undo_entries().empty()) << c.name;
    }
}

TEST(Remote, NothingToApplyKeepsEverything)
{
    Marked marked("ab\u2038");
    marked.doc.insert("c");
    ASSERT_TRUE(marked.doc.undo());
    marked.doc.set_join_next(true);
    uint64_t const edits = marked.doc.edits();
    // An edit with no text and nothing to remove is passed over whatever its range, so 9..9 past
    // the two chars and the backward 2..0 are no errors here.
    for (std::vector<LiveEdit> const& batch :
        { std::vector<LiveEdit> {}, std::vector<LiveEdit> { { 1, 1, "" }, { 9, 9, "" }, { 2, 0, "" } } }) {
        ASSERT_THAT(marked.doc.apply_remote(batch), IsOk());
        EXPECT_EQ(marked.doc.edits(), edits);
        EXPECT_EQ(marked.doc.redo_entries().size(), 1u);
        EXPECT_TRUE(marked.doc.join_next());
    }
    ASSERT_TRUE(marked.doc.redo());
    EXPECT_EQ(show(marked.doc), "abc\u2038");
}

TEST(Remote, ABatchThatDoesNotFitIsRefusedWhole)
{
    struct Case {
        std::vector<LiveEdit> edits;
        char const* message;
    };
    // Messages number the edits from 1 in the order given, and an overlap names the one further
    // along in the text first. An insertion strictly inside a removed range overlaps it, as 1..1
    // does in 0..2. In the first row the insertion at 0 would fit, but must not go in alone.
    std::vector<Case> const cases = {
        { { { 0, 0, "x" }, { 2, 5, "y" } }, "edit 2 (2..5) reaches past its end (4 chars)" },
        { { { 5, 5, "x" } }, "edit 1 (5..5) reaches past its end (4 chars)" },
        { { { 3, 1, "x" } }, "edit 1 (3..1) ends before it starts" },
        { { { 2, 4, "" }, { 0, 3, "y" } }, "edit 1 (2..4) overlaps edit 2 (0..3)" },
        { { { 0, 2, "" }, { 1, 1, "y" } }, "edit 2 (1..1) overlaps edit 1 (0..2)" },
    };
    for (Case const& c : cases) {
        Marked marked("ab\u2038");
        marked.doc.insert("cd");
        // Two seconds keep "e" out of the step that holds "cd". The undo then leaves "abcd" with
        // one step on each side, so a refusal that touched either list would show.
        marked.clock.advance(2s);
        marked.doc.insert("e");
        ASSERT_TRUE(marked.doc.undo());
        std::string const before = show(marked.doc);
        uint64_t const edits = marked.doc.edits();
        EXPECT_THAT(marked.doc.apply_remote(c.edits),
            FailedWith(ErrorKind::InvalidInput, "the remote edits don't fit this note: " + std::string(c.message)));
        EXPECT_EQ(show(marked.doc), before) << c.message;
        EXPECT_EQ(marked.doc.edits(), edits) << c.message;
        EXPECT_EQ(marked.doc.undo_entries().size(), 1u) << c.message;
        EXPECT_EQ(marked.doc.redo_entries().size(), 1u) << c.message;
    }
}

TEST(Remote, UndoStepsAreCarriedOverTheEdits)
{
    // A paste, then an insertion before it: undo takes the paste only.
    DocumentFixture pasted("");
    pasted.doc.paste("abc");
    ASSERT_THAT(pasted.doc.apply_remote({ { 0, 0, "X" } }), IsOk());
    // The caret stored with the step moves too, from 3 to 4; left at 3 it would point into the
    // pasted text.
    EXPECT_EQ(pasted.doc.undo_entries()[0].after, (std::vector<Selection> { Selection::caret(4) }));
    EXPECT_EQ(undo_all(pasted.doc), (std::vector<std::string> { "X" }));
    ASSERT_TRUE(pasted.doc.redo());
    EXPECT_EQ(pasted.doc.text().to_string(), "Xabc");

    // Typed char by char, no key's own step holds the insertion points,
    // though the typing is kept as one run.
    struct Typed {
        char const* name;
        std::vector<LiveEdit> edits;
        char const* text;
        char const* undone;
        size_t caret;
    };
    // Places count chars of the typed text before the batch. In the second row X and YZ split the
    // run into three pieces, and one undo must take all three and leave "XYZ", with the caret at
    // 3.
    std::vector<Typed> const runs = {
        { "one insertion", { { 1, 1, "X" } }, "aX\u00e9c", "X", 1 },
        { "two in one batch", { { 1, 1, "X" }, { 2, 2, "YZ" } }, "aX\u00e9YZc", "XYZ", 3 },
        { "at the run's ends", { { 0, 0, "X" }, { 3, 3, "Y" } }, "Xa\u00e9cY", "XY", 2 },
    };
    for (Typed const& c : runs) {
        DocumentFixture typed("");
        for (char const* letter : { "a", "\u00e9", "c" }) {
            typed.doc.insert(letter);
            typed.clock.advance(100ms);
        }
        ASSERT_EQ(typed.doc.undo_entries().size(), 1u) << c.name;
        ASSERT_THAT(typed.doc.apply_remote(c.edits), IsOk()) << c.name;
        EXPECT_EQ(typed.doc.text().to_string(), c.text) << c.name;
        ASSERT_EQ(typed.doc.undo_entries().size(), 1u) << c.name;
        EXPECT_EQ(typed.doc.undo_bytes(), recount(typed.doc)) << c.name;
        EXPECT_EQ(undo_all(typed.doc), (std::vector<std::string> { c.undone })) << c.name;
        // The caret from before the typing stays after the texts inserted
        // in the run, which all came after it.
        EXPECT_EQ(typed.doc.selections(), (std::vector<Selection> { Selection::caret(c.caret) })) << c.name;
        ASSERT_TRUE(typed.doc.redo()) << c.name;
        EXPECT_EQ(typed.doc.text().to_string(), c.text) << c.name;
    }
}

TEST(Remote, AStepTheEditsCutIntoGoesWithEveryOlderOne)
{
    struct Case {
        char const* name;
        LiveEdit edit;
        size_t kept; // undo steps left
        std::vector<std::string> undone; // texts after each undo
    };
    // "yy", then "abc" pasted before it, then "de" pasted before that.
    std::vector<Case> const cases = {
        { "inside the newest paste", { 1, 1, "X" }, 0, {} },
        { "inside the older paste", { 3, 3, "X" }, 1, { "aXbcyy" } },
        { "over the older paste's end", { 4, 6, "Z" }, 1, { "abZy" } },
        { "touching the older paste's end", { 5, 6, "Z" }, 2, { "abcZy", "Zy" } },
        { "at the older paste's start", { 2, 2, "X" }, 2, { "Xabcyy", "Xyy" } },
        { "over the whole text", { 0, 7, "new" }, 0, {} },
    };
    for (Case const& c : cases) {
        Marked marked("\u2038yy");
        marked.doc.paste("abc");
        marked.doc.set_selection(Selection::caret(0));
        marked.doc.paste("de");
        ASSERT_EQ(marked.doc.text().to_string(), "deabcyy");
        ASSERT_THAT(marked.doc.apply_remote({ c.edit }), IsOk()) << c.name;
        EXPECT_EQ(marked.doc.undo_entries().size(), c.kept) << c.name;
        // Has to come before undo_all, which empties the list.
        EXPECT_EQ(marked.doc.undo_bytes(), recount(marked.doc)) << c.name;
        EXPECT_EQ(undo_all(marked.doc), c.undone) << c.name;
    }
}

/// A random batch of edits that fits a text of `length` chars: sorted,
/// non-overlapping ranges handed over in shuffled order.
std::vector<LiveEdit> random_batch(std::mt19937& random, size_t length)
{
    std::uniform_int_distribution<size_t> count(1, 3);
    std::vector<size_t> points(count(random) * 2);
    std::uniform_int_distribution<size_t> at(0, length);
    for (size_t& point : points)
        point = at(random);
    // Sorted points taken two by two give ranges that can touch but not overlap.
    std::sort(points.begin(), points.end());
    static char const* const texts[] = { "", "x", "yz", "\n", "\u00e9" };
    std::uniform_int_distribution<size_t> pick(0, std::size(texts) - 1);
    std::vector<LiveEdit> edits;
    for (size_t i = 0; i < points.size(); i += 2) {
        // Half the time the pair shrinks to an insertion at its start. With an empty text that
        // makes an edit that does nothing, which apply_remote has to accept too.
        size_t const to = random() % 2 == 0 ? points[i] : points[i + 1];
        edits.push_back(LiveEdit { points[i], to, texts[pick(random)] });
    }
    std::shuffle(edits.begin(), edits.end(), random);
    // Pairs at one insertion point may come in any order, but a deletion
    // that an insertion at its start came before must stay after it.
    std::stable_sort(edits.begin(), edits.end(), [](LiveEdit const& a, LiveEdit const& b) {
        // An insertion thus comes before a replacement that starts at the same place.
        return std::pair { a.from, a.to } < std::pair { b.from, b.to };
    });
    return edits;
}

void random_local_edit(DocumentFixture& fixture, std::mt19937& random)
{
    Document& doc = fixture.doc;
    std::uniform_int_distribution<size_t> at(0, doc.len_chars());
    size_t const a = at(random);
    size_t const b = random() % 3 == 0 ? at(random) : a;
    doc.set_selection(Selection::range(a, b));
    if (random() % 4 == 0)
        doc.add_selection(Selection::caret(at(random)));
    // The pause of 0 to 1199 ms lies between the 100 ms that joins typing and the two seconds that
    // part it in the tests above.
    fixture.clock.advance(std::chrono::milliseconds(random() % 1200));
    switch (random() % 6) {
    case 0:
    case 1:
        doc.insert(random() % 2 == 0 ? "q" : "rs");
        break;
    case 2:
        doc.delete_backward(MotionUnit::Grapheme);
        break;
    case 3:
        doc.paste("p\nq");
        break;
    case 4:
        doc.toggle_wrap("**");
        break;
    default:
        doc.move_lines(random() % 2 == 0 ? LineDirection::Up : LineDirection::Down);
        break;
    }
}

TEST(Remote, RandomLocalAndRemoteEditsKeepTheHistoryUsable)
{
    // The fixed seed makes a failure repeat, though another standard library may draw differently
    // from the distributions. Adding or removing a draw changes all that follows, and with it the
    // counts checked at the end.
    std::mt19937 random(2611);
    // How often a batch met undo steps that it left or cut into, so the test
    // fails should the random edits stop reaching either way.
    int carried = 0;
    int dropped = 0;
    for (int round = 0; round < 150; ++round) {
        DocumentFixture fixture("ab\ncd\nef");
        for (int step = 0; step < 12; ++step) {
            if (random() % 3 == 0) {
                auto const batch = random_batch(random, fixture.doc.len_chars());
                // A batch adds no step, so the same count afterwards means the steps were carried
                // over it. Batches that met an empty history count for neither side.
                size_t const had = fixture.doc.undo_entries().size();
                ASSERT_THAT(fixture.doc.apply_remote(batch), IsOk()) << "round " << round << ", step " << step;
                (fixture.doc.undo_entries().size() == had ? carried : dropped) += had > 0 ? 1 : 0;
            } else {
                random_local_edit(fixture, random);
            }
            ASSERT_EQ(fixture.doc.undo_bytes(), recount(fixture.doc)) << "round " << round << ", step " << step;
        }
        std::string const last = fixture.doc.text().to_string();
        size_t const steps = fixture.doc.undo_entries().size();
        undo_all(fixture.doc);
        // Failed expectations inside undo_all don't stop the test, so it ends here before redo
        // runs on a broken history.
        ASSERT_FALSE(HasFailure()) << "round " << round;
        // Nothing was undone earlier in the round, so the redo list holds just the steps undone
        // now.
        EXPECT_EQ(fixture.doc.redo_entries().size(), steps);
        while (fixture.doc.redo()) { }
        ASSERT_EQ(fixture.doc.text().to_string(), last) << "round " << round;
    }
    EXPECT_GT(carried, 100);
    EXPECT_GT(dropped, 100);
}

TEST(Remote, OwnChangesAreKeptForTheSharedPageAndTheOthersAreNot)
{
    // What the page elsewhere gets: the changes taken, in order, and the
    // other side's edits as they arrive; it ends holding the editor's text
    // at every step, undo and redo included.
    std::mt19937 random(318);
    for (int round = 0; round < 60; ++round) {
        DocumentFixture fixture("ab\ncd\nef");
        Document& doc = fixture.doc;
        doc.keep_changes();
        Document page("ab\ncd\nef");
        for (int step = 0; step < 15; ++step) {
            switch (random() % 5) {
            case 0: {
                auto const batch = random_batch(random, doc.len_chars());
                ASSERT_THAT(doc.apply_remote(batch), IsOk());
                std::vector<Change> theirs;
                // Edits that do nothing are left out, and the stable sort keeps insertions at one
                // place in their given order, so both documents put them in alike.
                for (LiveEdit const& edit : batch)
                    if (edit.from < edit.to || !edit.text.empty())
                        theirs.push_back({ edit.text, edit.from, edit.to });
                std::ranges::stable_sort(theirs,
                    [](Change const& a, Change const& b) { return std::pair(a.from, a.to) < std::pair(b.from, b.to); });
                ASSERT_THAT(page.apply(theirs), IsOk());
                break;
            }
            // The step undone may have been carried over remote edits, and its changes must reach
            // the page as typed ones do. An undo with nothing to take is fine here.
            case 1:
                (void)doc.undo();
                break;
            default:
                random_local_edit(fixture, random);
                break;
            }
            // Taken after a remote batch as well. The page already has those edits, so if they
            // were among the changes it would get them twice.
            auto taken = doc.take_changes();
            ASSERT_TRUE(taken);
            // The lists are applied one after the other, so each counts its places in the text
            // that the one before it left.
            for (std::vector<Change> const& changes : *taken)
                ASSERT_THAT(page.apply(changes), IsOk());
            ASSERT_EQ(page.text().to_string(), doc.text().to_string()) << "round " << round << ", step " << step;
        }
    }

    // A replaced selection is one removal and one insertion where it was.
    Marked marked("status: \u00abdraft\u00bb");
    marked.doc.keep_changes();
    marked.doc.insert("r");
    auto replaced = marked.doc.take_changes();
    ASSERT_TRUE(replaced);
    // "status: " is 8 chars long, so "draft" fills 8..13.
    EXPECT_EQ(*replaced, (std::vector<std::vector<Change>> { { Change { "r", 8, 13 } } }));

    // Only edits made here are this computer's unsaved work.
    Document own("note");
    EXPECT_FALSE(own.own_unsaved());
    ASSERT_THAT(own.apply_remote({ { 4, 4, " from elsewhere" } }), IsOk());
    EXPECT_TRUE(own.is_unsaved());
    EXPECT_FALSE(own.own_unsaved());
    own.insert("!");
    EXPECT_TRUE(own.own_unsaved());
    // The remote edit below raises the edit count past the saved one, yet own_unsaved() must stay
    // false, so it can't be a plain comparison of the two counts.
    own.set_saved_edits(own.edits());
    ASSERT_THAT(own.apply_remote({ { 0, 0, "# " } }), IsOk());
    EXPECT_FALSE(own.own_unsaved());
    EXPECT_EQ(own.take_changes(), std::nullopt) << "nothing is kept unless asked for";
}

} // namespace remote_tests
