/*
 * Exercises the editing commands of Document: typing, deleting, Enter, range replacement, block
 * insertion and rewriting. Most tests feed a note with caret and selection marks to one command,
 * then compare the rendered note and check how the step was recorded in the undo history. Several
 * also read the edit or parse counters, which show that a command did nothing or did no needless
 * work. The last test applies seeded random edits and checks properties that must hold after each
 * step, then undoes everything to get back to the starting note.
 */
#include "wendle_core/document/document.hpp"

#include "wendle_core/document/colors.hpp"
#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_shared/utf8.hpp"

#include "marked_text.hpp"
#include "support/document_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace typing_tests {

using namespace wendle_core::document;
using namespace wendle_test;
using namespace std::chrono_literals;
using wendle_shared::ErrorKind;

// The fixture carries its own clock, so the pauses between letters are simulated and the test does
// not wait.
TEST(Typing, BurstsJoinAndLineBreaksFollowTheNote)
{
    Marked typed("\u2038");
    for (char const* letter : { "a", "b", "c" }) {
        typed.doc.insert(letter);
        typed.clock.advance(300ms);
    }
    EXPECT_EQ(show(typed.doc), "abc\u2038");
    // Three inserts 300 ms apart share one entry, which is why a single undo below empties the
    // note.
    ASSERT_EQ(typed.doc.undo_entries().size(), 1u);
    EXPECT_EQ(typed.doc.undo_entries()[0].kind, EditKind::Insert);
    ASSERT_TRUE(typed.doc.undo());
    EXPECT_EQ(show(typed.doc), "\u2038");

    Marked crlf("a\u2038\r\nb\u2038");
    // The note uses CRLF, so the typed "\n" is stored as "\r\n" at both carets. Both insertions
    // belong to one undo entry.
    crlf.doc.insert("x\ny");
    EXPECT_EQ(show(crlf.doc), "ax\r\ny\u2038\r\nbx\r\ny\u2038");
    ASSERT_EQ(crlf.doc.undo_entries().size(), 1u);
    EXPECT_EQ(crlf.doc.undo_entries()[0].kind, EditKind::Other);

    // Typing over a selection replaces it; an empty text at a caret is no edit.
    Document replaced = marked_document("a\u00abbc\u00bbd");
    replaced.insert("X");
    EXPECT_EQ(show(replaced), "aX\u2038d");
    // The count stays at the one entry left by the replacement above.
    replaced.insert("");
    EXPECT_EQ(replaced.undo_entries().size(), 1u);
}

// The command is a stored callable, so direction and reach are bound in the table and the loop can
// run each row the same way.
struct DeleteCase {
    char const* name;
    char const* before;
    std::function<void(Document&)> command;
    char const* after; // nullptr: nothing changes and nothing is committed
};

TEST(Typing, BackspaceAndDelete)
{
    // The reach is captured by value because the returned command runs long after this call's
    // parameter is gone.
    auto back = [](MotionUnit reach) { return [reach](Document& doc) { doc.delete_backward(reach); }; };
    auto forward = [](MotionUnit reach) { return [reach](Document& doc) { doc.delete_forward(reach); }; };
    auto const grapheme = MotionUnit::Grapheme;
    // A grapheme backspace right behind a complete marker removes the marker and keeps the indent:
    // "  - " becomes two spaces. In code or front matter, or with the caret inside the marker,
    // only one char goes. Deleting forward treats a marker as plain text. Line reach stops at the
    // line's edge and never takes the break, so it does nothing at column 0 or, going forward, at
    // the line's end. A selected range is removed whatever the reach.
    std::vector<DeleteCase> const cases = {
        { "bullet marker whole", "  - \u2038", back(grapheme), "  \u2038" },
        { "quote marks, indent kept", "  > \u2038x", back(grapheme), "  \u2038x" },
        { "task box with its marker", "- [x] \u2038a", back(grapheme), "\u2038a" },
        { "numbered marker", "12. \u2038a", back(grapheme), "\u2038a" },
        { "inside a marker one char", "-\u2038 x", back(grapheme), "\u2038 x" },
        { "after the marker's text one char", "- a\u2038", back(grapheme), "- \u2038" },
        { "fenced code keeps the dash", "```\n- \u2038\n```", back(grapheme), "```\n-\u2038\n```" },
        { "indented code keeps the dash", "para\n\n    - \u2038", back(grapheme), "para\n\n    -\u2038" },
        { "front matter keeps the dash", "---\ntags:\n  - \u2038\n---\n", back(grapheme),
            "---\ntags:\n  -\u2038\n---\n" },
        { "every caret its own marker", "- \u2038\n> \u2038", back(grapheme), "\u2038\n\u2038" },
        { "one grapheme", "ae\u0301\u2038b", back(grapheme), "a\u2038b" },
        { "a CRLF break at once", "a\r\n\u2038b", back(grapheme), "a\u2038b" },
        { "a word", "ab cd\u2038", back(MotionUnit::Word), "ab \u2038" },
        { "to the line start", "x\nab c\u2038d", back(MotionUnit::Line), "x\n\u2038d" },
        { "line reach at column 0", "ab\n\u2038cd", back(MotionUnit::Line), nullptr },
        { "to the text start", "ab\ncd\u2038ef", back(MotionUnit::Whole), "\u2038ef" },
        { "at the text start", "\u2038ab", back(grapheme), nullptr },
        { "a range", "a\u00abbc\u00bbd", back(MotionUnit::Line), "a\u2038d" },
        { "forward one grapheme", "a\u2038e\u0301b", forward(grapheme), "a\u2038b" },
        { "forward a word", "\u2038ab cd", forward(MotionUnit::Word), "\u2038 cd" },
        { "forward to the line end", "a\u2038bc\nd", forward(MotionUnit::Line), "a\u2038\nd" },
        { "forward line reach never joins", "ab\u2038\ncd", forward(MotionUnit::Line), nullptr },
        { "forward to the text end", "a\u2038bc\nd", forward(MotionUnit::Whole), "a\u2038" },
        { "forward a marker is text", "\u2038- a", forward(grapheme), "\u2038 a" },
    };
    for (auto const& c : cases) {
        Document doc = marked_document(c.before);
        c.command(doc);
        if (c.after == nullptr) {
            EXPECT_EQ(show(doc), show(marked_document(c.before))) << c.name;
            EXPECT_TRUE(doc.undo_entries().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(show(doc), c.after) << c.name;
        // One entry even where several carets each removed something.
        ASSERT_EQ(doc.undo_entries().size(), 1u) << c.name;
        EXPECT_EQ(doc.undo_entries()[0].kind, EditKind::Delete) << c.name;
    }
}

// Parsing is needed to tell a real marker from the same characters in code. The counts pin it to
// the one situation where that matters: a bare caret directly behind a marker with grapheme reach.
// Ordinary text, a longer reach and a range must get by without it.
TEST(Typing, BackspaceParsesOnlyRightAfterAMarker)
{
    struct Case {
        char const* text;
        MotionUnit reach;
        uint64_t parses;
    };
    Case const cases[] = {
        { "- a\u2038", MotionUnit::Grapheme, 0 },
        { "- \u2038a", MotionUnit::Grapheme, 1 },
        { "- \u2038a", MotionUnit::Word, 0 },
        { "- \u00aba\u00bb", MotionUnit::Grapheme, 0 },
    };
    for (auto const& c : cases) {
        Document doc = marked_document(c.text);
        doc.delete_backward(c.reach);
        EXPECT_EQ(doc.parse_count(), c.parses) << c.text;
    }
}

struct EnterCase {
    char const* name;
    char const* before;
    Smart smart;
    char const* after;
};

TEST(Typing, Enter)
{
    // A smart Enter repeats the line's marker: "9)" is followed by "10)", and a ticked task by an
    // open one. On an empty item it removes the marker instead of adding a line, keeping only an
    // enclosing quote. On a blank last line of a fenced block it leaves the block: the blank line
    // goes and the caret lands below the closing fence. If the block is still open, a fence with
    // the opener's indent and characters is written first, so "  ~~~ js" is closed by "  ~~~".
    std::vector<EnterCase> const cases = {
        { "bullet continues with its indent", "  - item\u2038", Smart::Yes, "  - item\n  - \u2038" },
        { "number in a quote counts up", "> 3) x\u2038", Smart::Yes, "> 3) x\n> 4) \u2038" },
        { "nine to ten", "9) x\u2038", Smart::Yes, "9) x\n10) \u2038" },
        { "a done task continues open", "- [x] done\u2038", Smart::Yes, "- [x] done\n- [ ] \u2038" },
        { "mid-item split", "- ab\u2038cd", Smart::Yes, "- ab\n- \u2038cd" },
        { "a range is replaced", "- a\u00abb\u00bbc", Smart::Yes, "- a\n- \u2038c" },
        { "empty bullet ends the list", "a\n- \u2038", Smart::Yes, "a\n\u2038" },
        { "empty number ends the list", "1. \u2038", Smart::Yes, "\u2038" },
        { "empty task ends the list", "  - [ ] \u2038", Smart::Yes, "\u2038" },
        { "empty item in a quote keeps the quote", "> - \u2038", Smart::Yes, "> \u2038" },
        { "empty quote ends", "> \u2038", Smart::Yes, "\u2038" },
        { "quote continues", "> a\u2038", Smart::Yes, "> a\n> \u2038" },
        { "column 0 is plain", "\u2038- item", Smart::Yes, "\n\u2038- item" },
        { "inside the marker is plain", "-\u2038 item", Smart::Yes, "-\n\u2038 item" },
        { "headings do not continue", "# Title\u2038", Smart::Yes, "# Title\n\u2038" },
        { "front matter continues", "---\ntags:\n  - a\u2038\n---\n", Smart::Yes,
            "---\ntags:\n  - a\n  - \u2038\n---\n" },
        { "indented code keeps its indent", "para\n\n    code\u2038", Smart::Yes, "para\n\n    code\n    \u2038" },
        { "fenced list is text", "```\n  - a\u2038\n```", Smart::Yes, "```\n  - a\n  \u2038\n```" },
        { "not smart keeps the indent", "  - item\u2038", Smart::No, "  - item\n  \u2038" },
        { "indent only before the caret", " \u2038 a", Smart::No, " \n \u2038 a" },
        { "blank line before the closing fence", "```\ncode\n\u2038\n```\nafter", Smart::Yes,
            "```\ncode\n```\n\u2038\nafter" },
        { "blank last line of an open block", "  ~~~ js\ncode\n\u2038", Smart::Yes, "  ~~~ js\ncode\n  ~~~\n\u2038" },
        { "blank last line with spaces", "```\ncode\n  \u2038", Smart::Yes, "```\ncode\n```\n\u2038" },
        { "blank line inside a block", "```\n\u2038\ncode\n```", Smart::Yes, "```\n\n\u2038\ncode\n```" },
        { "CRLF note", "- a\u2038\r\nb", Smart::Yes, "- a\r\n- \u2038\r\nb" },
        { "several carets", "- a\u2038\n1. b\u2038", Smart::Yes, "- a\n- \u2038\n1. b\n2. \u2038" },
    };
    for (auto const& c : cases) {
        Document doc = marked_document(c.before);
        doc.newline(c.smart);
        EXPECT_EQ(show(doc), c.after) << c.name;
        ASSERT_EQ(doc.undo_entries().size(), 1u) << c.name;
        EXPECT_EQ(doc.undo_entries()[0].kind, EditKind::Other) << c.name;
        // A smart Enter parses exactly once, however many carets there are, and a plain one not at
        // all.
        EXPECT_EQ(doc.parse_count(), c.smart == Smart::Yes ? 1u : 0u) << c.name;
    }
}

TEST(Typing, ReplaceRangeAndInsertBlock)
{
    Document doc = marked_document("ab\u2038cd\r\nef");
    uint64_t const edits = doc.edits();
    // Chars 1 to 3 already read "bc", so the call succeeds but leaves no edit and no undo step.
    EXPECT_THAT(doc.replace_range(1, 3, "bc"), IsOk());
    EXPECT_EQ(doc.edits(), edits);
    EXPECT_TRUE(doc.undo_entries().empty());

    EXPECT_THAT(
        doc.replace_range(3, 1, "x"), FailedWith(ErrorKind::InvalidInput, "the range 3..1 ends before it starts"));
    // The length counts the CRLF as two chars: four letters, the break and two more letters make
    // 8.
    EXPECT_THAT(doc.replace_range(0, 9, "x"),
        FailedWith(ErrorKind::InvalidInput, "the range 0..9 reaches past the end of the text (8 chars)"));
    // Both rejected calls must leave the document untouched.
    EXPECT_EQ(doc.edits(), edits);

    EXPECT_THAT(doc.replace_range(0, 2, "x\ny"), IsOk());
    // The caret stood at the end of the replaced range and ends up behind the new text, whose
    // break was turned into the note's CRLF.
    EXPECT_EQ(show(doc), "x\r\ny\u2038cd\r\nef");
    ASSERT_EQ(doc.undo_entries().size(), 1u);
    EXPECT_EQ(doc.undo_entries()[0].kind, EditKind::Other);

    struct Case {
        char const* before;
        char const* after;
    };
    Case const cases[] = {
        { "ab\u2038cd", "ab\n---\n\u2038cd" },
        { "  \u2038 ", "  ---\u2038 " },
        { "ab\u2038", "ab\n---\u2038" },
        { "\u2038ab", "---\n\u2038ab" },
        { "\u2038", "---\u2038" },
    };
    for (auto const& c : cases) {
        Document block = marked_document(c.before);
        block.insert_block("---");
        EXPECT_EQ(show(block), c.after) << c.before;
    }
}

// Rewriting a range records only what differs, so a whole-note rewrite for a
// few replacements keeps a small undo step that still restores every byte.
TEST(Typing, RewriteRecordsOnlyTheDifferingMiddle)
{
    // The change field holds the inserted text, while from and to give the replaced range in chars
    // of the old text.
    struct Case {
        char const* name;
        char const* before;
        char const* after;
        char const* change;
        size_t from;
        size_t to;
    };
    // The shared head is taken first and the shared tail may not overlap it. Growing "abc" to
    // "abXbc" matches "ab" in front, which leaves only "c" for the tail, so "Xb" is inserted at
    // 2..2. The reverse case deletes 2..4.
    Case const cases[] = {
        { "middle", "banana", "bbnbnb", "bnbnb", 1, 6 },
        { "shared head and tail", "one two three", "one 2 three", "2", 4, 7 },
        { "grown", "abc", "abXbc", "Xb", 2, 2 },
        { "shrunk", "abXbc", "abc", "", 2, 4 },
        // Shared bytes of different chars ("é" C3 A9, "è" C3 A8) never split a char.
        { "multi-byte", "café!", "cafè!", "è", 3, 4 },
        { "same lead byte tail", "xé", "xè", "è", 1, 2 },
        { "line breaks", "a\r\nb", "a\r\nc", "c", 3, 4 },
    };
    for (Case const& c : cases) {
        std::string const before = c.before;
        Document doc(before);
        size_t const chars = doc.len_chars();
        // Written with a bare line break, it lands as the note's own.
        std::string const written = c.name == std::string_view("line breaks") ? "a\nc" : c.after;
        // The callback receives the text as it is after the rewrite, so the caret it returns lies
        // at the new end, not the old one.
        ASSERT_THAT(doc.rewrite(
                        0, chars, written, [](rope::Rope const& text) { return Selection::caret(text.len_chars()); },
                        EditKind::Other),
            IsOk())
            << c.name;
        EXPECT_EQ(doc.text().to_string(), c.after) << c.name;
        ASSERT_EQ(doc.undo_entries().size(), 1u) << c.name;
        std::vector<Change> const changes = doc.undo_entries()[0].txns[0].changes;
        ASSERT_EQ(changes.size(), 1u) << c.name;
        EXPECT_EQ(changes[0].text, c.change) << c.name;
        EXPECT_EQ(changes[0].from, c.from) << c.name;
        EXPECT_EQ(changes[0].to, c.to) << c.name;
        EXPECT_EQ(doc.selections(), std::vector { Selection::caret(doc.len_chars()) }) << c.name;
        ASSERT_TRUE(doc.undo());
        EXPECT_EQ(doc.text().to_string(), before) << c.name;
        ASSERT_TRUE(doc.redo());
        // Redo has to bring back the selection that the callback chose, not only the text.
        EXPECT_EQ(doc.selections(), std::vector { Selection::caret(doc.len_chars()) }) << c.name;
    }

    // Nothing to change: no step, no edit, but the selection is still placed.
    Document same("same");
    uint64_t const edits = same.edits();
    ASSERT_THAT(same.rewrite(
                    0, 4, "same", [](rope::Rope const&) { return Selection::range(1, 3); }, EditKind::Other),
        IsOk());
    EXPECT_EQ(same.edits(), edits);
    EXPECT_TRUE(same.undo_entries().empty());
    EXPECT_EQ(same.selections(), std::vector { Selection::range(1, 3) });

    // A range past the end is refused before anything is written.
    EXPECT_THAT(same.rewrite(
                    3, 9, "x", [](rope::Rope const&) { return Selection::caret(0); }, EditKind::Other),
        FailedWith(ErrorKind::InvalidInput, "the chars 3..9 do not lie inside the text (4 chars)"));
    EXPECT_EQ(same.text().to_string(), "same");
}

// Random edits at several carets over texts with colour spans, lists and
// fences: every colour tag an edit leaves outside code reads back as one of a
// pair, the
// remembered fence states stay true, and undoing everything gives back the
// first text and selections.
class RandomEdits {
public:
    explicit RandomEdits(uint32_t seed)
        : m_random(seed)
    {
    }

    // Needs a bound of at least 1, since 0 - 1 wraps round to the largest size_t. The standard
    // fixes the output of mt19937 but not how this distribution maps it, so one seed may lead to
    // different edits under another standard library.
    size_t pick(size_t below) { return std::uniform_int_distribution<size_t>(0, below - 1)(m_random); }

    /// Positions where the editor could put a caret: never inside a tag.
    std::vector<size_t> safe_positions(Document const& doc)
    {
        std::vector<size_t> safe;
        rope::Rope const& text = doc.text();
        for (size_t line = 0; line < text.len_lines(); ++line) {
            std::string const content = text.line_text(line);
            auto const tags = wendle_core::markdown::html_tags(content);
            size_t const start = text.line_start(line);
            size_t byte = 0;
            // Two counters run side by side: n counts chars, as document positions do, while byte
            // follows the offsets that the tags use. The position behind the last char is visited
            // too, so even an empty line contributes its start.
            for (size_t n = 0;; ++n) {
                // Both comparisons are strict, so a tag's edges are allowed. With a tag at bytes 0
                // to 5, positions 0 and 5 are kept and 1 to 4 are left out.
                bool const inside = std::any_of(
                    tags.begin(), tags.end(), [&](auto const& tag) { return tag.start < byte && byte < tag.end; });
                if (!inside)
                    safe.push_back(start + n);
                if (byte >= content.size())
                    break;
                byte += wendle_shared::utf8::decode(content, byte).length;
            }
        }
        return safe;
    }

    // Scans the whole text again on each call, so the answer fits the document as it is at that
    // moment.
    bool is_safe(Document const& doc, size_t at)
    {
        auto const safe = safe_positions(doc);
        return std::find(safe.begin(), safe.end(), at) != safe.end();
    }

    void place_selections(Document& doc)
    {
        auto const safe = safe_positions(doc);
        std::vector<Selection> selections;
        size_t const count = 1 + pick(3);
        for (size_t i = 0; i < count; ++i) {
            size_t const anchor = safe[pick(safe.size())];
            // One selection in three draws a second position for its head, which may lie before
            // the anchor or coincide with it. The others are carets.
            size_t const head = pick(3) == 0 ? safe[pick(safe.size())] : anchor;
            selections.push_back(Selection::range(anchor, head));
        }
        doc.set_selections(selections);
    }

    /// A deletion whose reach would end inside a tag is one the editor never
    /// makes (it steps over hidden tags), so it is not tried.
    bool deletion_stays_outside_tags(Document const& doc, MotionUnit reach, bool forward)
    {
        for (Selection const& selection : doc.selections()) {
            // A range is deleted as it stands, and both its ends were drawn from safe positions.
            if (!selection.is_caret())
                continue;
            // The move is tried on a copy holding just this one selection, which leaves the real
            // document's selections as they are.
            Document probe(doc.text().to_string());
            probe.set_selection(selection);
            probe.move_horizontal(reach == MotionUnit::Line ? MotionUnit::Grapheme : reach, forward, false);
            // A line reach ends at the edge of the line, which is never inside a tag, so its
            // landing point needs no check.
            if (reach != MotionUnit::Line && !is_safe(doc, probe.selections()[0].head))
                return false;
        }
        return true;
    }

    // Performs one random command and returns a description for the failure message. "skip" means
    // that the drawn deletion was not carried out.
    std::string step(Document& doc)
    {
        static constexpr char const* TYPED[] = { "x", "\u00e9", "\n", "- ", "ab\ncd", "\u00fc\u00fc" };
        static constexpr char const* COLORS[] = { "red", "blue", "" };
        // Relies on the units having the values 0 to 3; one with a higher value would not be
        // drawn. The reach is drawn even when the command ignores it, and any added draw shifts
        // everything that follows for the same seed.
        auto const reach = static_cast<MotionUnit>(pick(4));
        switch (pick(5)) {
        case 0: {
            char const* text = TYPED[pick(std::size(TYPED))];
            doc.insert(text);
            return std::string("insert ") + text;
        }
        case 1:
            if (!deletion_stays_outside_tags(doc, reach, false))
                return "skip";
            doc.delete_backward(reach);
            return "backspace " + std::to_string(static_cast<int>(reach));
        case 2:
            if (!deletion_stays_outside_tags(doc, reach, true))
                return "skip";
            doc.delete_forward(reach);
            return "delete " + std::to_string(static_cast<int>(reach));
        case 3: {
            Smart const smart = pick(2) == 0 ? Smart::Yes : Smart::No;
            doc.newline(smart);
            return smart == Smart::Yes ? "enter" : "plain enter";
        }
        default: {
            char const* color = COLORS[pick(std::size(COLORS))];
            // The empty entry in the list stands for no colour and is passed on as nullopt.
            doc.set_text_color(*color ? std::optional<std::string_view>(color) : std::nullopt);
            return std::string("colour ") + color;
        }
        }
    }

private:
    std::mt19937 m_random;
};

bool markup_in_code(rope::Rope const& text)
{
    for (size_t line = 0; line < text.len_lines(); ++line) {
        // The colour check comes first, so only lines that pass it cost a fence lookup. That
        // lookup uses the free function on the text, not the states the document remembers, which
        // are themselves under test.
        if (may_color(text.line_text(line)) && in_code_block(text, line))
            return true;
    }
    return false;
}

TEST(Typing, RandomEditsKeepColourTagsPaired)
{
    // The braces are shorthand that expand_tags turns into real colour tags. The texts include a
    // fence left open, a shorter fence inside a longer one and mixed line breaks, because edits
    // near those change which lines are code.
    char const* const texts[] = {
        "{red}hello{/} world\n- item {blue}one{/} two\n> quote {red}a{/}\n",
        "# {red}Title{/}\n\n1. {blue}\u00e9t\u00e9{/}\n2. [ ] task {red}x {blue}y{/} z{/}\n```\ncode\n```\nend",
        "- [x] {red}done{/}\n  - nested\n\n| a | {red}b{/} |\n| --- | --- |\n| c | d |\n",
        "plain text\nwith {red}one{/} span {blue}and{/} {red}another{/}\n~~~\nfence",
        "````\n```\n````\n{red}a{/}\n```\nb\n```\r\n{blue}c{/}\r\n",
    };
    size_t checked = 0;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        // Declared ahead of the document, whose time source refers to it, so that it is destroyed
        // later. Each reading moves it on by a second, which keeps the times independent of the
        // machine's speed.
        FakeClock clock;
        std::string const start = expand_tags(texts[seed % std::size(texts)]);
        Document doc(start, [&] {
            clock.advance(1s);
            return clock.now().time_since_epoch();
        });
        RandomEdits random(seed);
        std::optional<std::vector<Selection>> first_selections;
        std::vector<std::string> done;
        for (size_t i = 0; i < 12; ++i) {
            random.place_selections(doc);
            // Copied, because the step below replaces the document's selections.
            std::vector<Selection> const before = doc.selections();
            uint64_t const edits = doc.edits();
            done.push_back(random.step(doc));
            // Remembers the selections in front of the first step that really changed something.
            // Undoing everything must return to these; steps without an edit leave nothing to
            // undo.
            if (!first_selections && doc.edits() != edits)
                first_selections = before;
            rope::Rope const& text = doc.text();
            // The document's remembered fence states agree with a fresh scan,
            // asked last line first and then in order.
            size_t const last = text.len_lines() - 1;
            EXPECT_EQ(doc.in_code_block(last), in_code_block(text, last)) << "seed " << seed;
            // Goes one line past the end on purpose: both lookups must agree there as well.
            for (size_t line = 0; line <= last + 1; ++line)
                EXPECT_EQ(doc.in_code_block(line), in_code_block(text, line)) << "seed " << seed << " line " << line;
            // Markup that an edit moved into code is text there, and edits
            // may cut it; once a fence goes it would read as broken markup.
            if (markup_in_code(text))
                break;
            ++checked;
            for (size_t line = 0; line < text.len_lines(); ++line) {
                std::string const content = text.line_text(line);
                EXPECT_THAT(wendle_core::markdown::unpaired_color_tags(content), testing::IsEmpty())
                    << "seed " << seed << " after " << testing::PrintToString(done) << " line " << line << ": "
                    << shorten_tags(content);
            }
            // The expectations above do not stop the test by themselves, so this ends it at the
            // first bad step instead of letting later steps and seeds bury the cause.
            if (HasFailure())
                return;
        }
        // Runs until undo reports that no step is left. This also happens when the loop above was
        // left early.
        while (doc.undo()) { }
        ASSERT_EQ(doc.text().to_string(), start) << "seed " << seed;
        if (first_selections) {
            ASSERT_EQ(doc.selections(), *first_selections) << "seed " << seed;
        }
    }
    // Most steps must have been checked, or the property says little.
    EXPECT_GT(checked, 900u);
}

} // namespace typing_tests
