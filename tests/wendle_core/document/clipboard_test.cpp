/*
 * Runs copy and paste on documents written as marked strings, where ‸ is a caret and « » enclose a
 * selection. marked_document turns such a string into a document with its selections, and show
 * writes the result back in the same notation, so one comparison covers text and carets together.
 * The paste tests also look at the undo list, because a paste has to form a step of its own.
 */
#include "wendle_core/document/document.hpp"

#include "marked_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace clipboard_tests {

using namespace wendle_core::document;
using namespace wendle_test;
using namespace std::chrono_literals;

TEST(Clipboard, CopyCarriesTheColourOfTheSpansAPieceCutsInto)
{
    struct Case {
        char const* name;
        char const* marked;
        char const* copied; // colour tags written short
    };
    // A piece that cuts into a span gets the missing tags added, so it is balanced by itself. In
    // the row across lines the selection holds b{/} and {blue}c; {red} is put in front and {/} at
    // the end. In a fenced code block tags are plain text, so only the a is copied.
    Case const cases[] = {
        { "only carets", "a\u2038b\u2038", "" },
        { "plain pieces in order", "\u00aba\u00bb b \u00abc\u00bb", "a\nc" },
        { "inside a span", "{red}xx\u00abab\u00bbyy{/}", "{red}ab{/}" },
        { "the whole span with its tags", "\u00ab{red}xxabyy{/}\u00bb", "{red}xxabyy{/}" },
        { "the span's whole content", "{red}\u00abxxabyy\u00bb{/}", "{red}xxabyy{/}" },
        { "starting inside", "{red}x\u00aba{/}b\u00bb", "{red}a{/}b" },
        { "ending inside", "\u00aba{red}b\u00bbc{/}", "a{red}b{/}" },
        { "nested: opening outermost first, closing innermost first",
            "{red}a<font color=\"blue\">b\u00abc\u00bbd</font>e{/}", "{red}<font color=\"blue\">c</font>{/}" },
        { "across lines, each end its own line's spans", "{red}a\u00abb{/}\n{blue}c\u00bbd{/}",
            "{red}b{/}\n{blue}c{/}" },
        { "in a fenced code block", "```\n{red}x\u00aba\u00bby{/}\n```", "a" },
    };
    for (Case const& c : cases) {
        Document const doc = marked_document(c.marked);
        EXPECT_EQ(shorten_tags(doc.copied_text()), c.copied) << c.name;
    }

    // Pieces are joined with the document's own line break, not with a fixed LF.
    Document crlf = marked_document("\u00aba\u00bb\r\n\u00abb\u00bb");
    EXPECT_EQ(crlf.newline(), "\r\n");
    EXPECT_EQ(crlf.copied_text(), "a\r\nb");
}

TEST(Clipboard, PasteGivesOneLineToEachSelectionWhenTheCountsMatch)
{
    struct Case {
        char const* name;
        char const* before;
        char const* clipboard;
        char const* after;
    };
    // The clipboard is shared out only when it has as many lines as there are selections. With a
    // final break, a, b and c still count as three lines, while two lines for three carets put
    // both at each caret.
    Case const cases[] = {
        { "a line each", "\u2038 \u2038 \u2038", "a\nb\nc", "a\u2038 b\u2038 c\u2038" },
        { "a final line break adds no line", "\u2038 \u2038 \u2038", "a\nb\nc\n", "a\u2038 b\u2038 c\u2038" },
        { "fewer lines: the whole text at each", "\u2038,\u2038,\u2038", "a\nb", "a\nb\u2038,a\nb\u2038,a\nb\u2038" },
        { "one caret takes everything", "x\u2038y", "a\nb\nc\n", "xa\nb\nc\n\u2038y" },
        { "line breaks follow the note", "\u2038", "a\r\nb", "a\nb\u2038" },
        { "a CRLF note splits after normalising", "\u2038\r\n\u2038", "a\r\nb", "a\u2038\r\nb\u2038" },
        { "a lone LF counts as a break in a CRLF note", "\u2038\r\n\u2038", "a\nb", "a\u2038\r\nb\u2038" },
        { "an empty clipboard deletes the selections", "\u00abab\u00bb c \u00abde\u00bb", "", "\u2038 c \u2038" },
        { "selections are replaced line by line", "\u00abab\u00bb \u00abcd\u00bb", "1\n2", "1\u2038 2\u2038" },
        { "into a colour span, kept balanced", "{red}a\u00abbc\u00bb{/}", "x", "{red}ax\u2038{/}" },
    };
    for (Case const& c : cases) {
        Document doc = marked_document(c.before);
        doc.paste(c.clipboard);
        EXPECT_EQ(show(doc), c.after) << c.name;
        if (doc.undo_entries().empty())
            continue;
        // Insertions at several selections are still undone together.
        EXPECT_EQ(doc.undo_entries().size(), 1u) << c.name;
        EXPECT_EQ(doc.undo_entries().back().kind, EditKind::Other) << c.name;
    }
}

TEST(Clipboard, PasteIsAStepOfItsOwn)
{
    // Typing 100 ms apart would join, so it is the kind Other that keeps b apart from the a before
    // it and the c after it.
    Marked typed("\u2038");
    typed.doc.insert("a");
    typed.clock.advance(100ms);
    typed.doc.paste("b");
    typed.clock.advance(100ms);
    typed.doc.insert("c");
    EXPECT_EQ(show(typed.doc), "abc\u2038");
    ASSERT_EQ(typed.doc.undo_entries().size(), 3u);
    EXPECT_EQ(typed.doc.undo_entries()[1].kind, EditKind::Other);
    ASSERT_TRUE(typed.doc.undo());
    ASSERT_TRUE(typed.doc.undo());
    EXPECT_EQ(show(typed.doc), "a\u2038");

    // An empty clipboard at a caret changes nothing and records nothing.
    Document empty = marked_document("a\u2038b");
    empty.paste("");
    EXPECT_EQ(empty.edits(), 0u);
    EXPECT_TRUE(empty.undo_entries().empty());
}

} // namespace clipboard_tests
