/*
 * Exercises colour markup at three levels: deciding which lines may take colour, colouring part of
 * a single line, and running whole commands on a document. The helpers are called directly on
 * strings and ropes with plain offsets, while the command tests build a document from marked text,
 * run one edit and compare text and selections in the same notation. Where a new colour or a line
 * break cuts through a span, the span is closed before the cut and reopened after it, so that each
 * line stays balanced by itself.
 */
#include "wendle_core/document/color_markup.hpp"

#include "wendle_core/document/document.hpp"
#include "wendle_core/document/line_offsets.hpp"
#include "wendle_core/markdown/line.hpp"

#include "marked_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace color_markup_tests {

using namespace wendle_core::document;
using namespace wendle_test;
using wendle_core::markdown::LineInfo;
using wendle_core::markdown::LineKind;
using wendle_core::markdown::RoleTag;

TEST(ColorMarkup, LineScopes)
{
    // Only the kind and the role tag are set; the other fields keep their defaults.
    auto info = [](LineKind kind, RoleTag role) {
        LineInfo line;
        line.kind = kind;
        line.role.tag = role;
        return line;
    };
    struct Case {
        char const* name;
        // Empty stands for a line the parse has not reached, which is passed on as a null pointer;
        // the content alone then decides.
        std::optional<LineInfo> info;
        char const* content;
        ColorScope expected;
    };
    // Kind and role do not settle it alone. The two table rows carry the same info, and the dashes
    // in the content turn the second into Skip. For colons it is the other way round: ::: is
    // skipped with the role ColumnsOpen but coloured as text in a Body line.
    std::vector<Case> const cases = {
        { "paragraph", info(LineKind::Plain, RoleTag::Body), "text", ColorScope::Text },
        { "rule", info(LineKind::Rule, RoleTag::Body), "***", ColorScope::Skip },
        { "fence", info(LineKind::Fence, RoleTag::FenceOpen), "```", ColorScope::Skip },
        { "code", info(LineKind::Code, RoleTag::FenceBody), "x", ColorScope::Skip },
        { "front matter", info(LineKind::FrontMatter, RoleTag::FrontMatter), "k: v", ColorScope::Skip },
        { "underline", info(LineKind::Underline, RoleTag::SetextUnderline), "---", ColorScope::Skip },
        { "table row", info(LineKind::Table, RoleTag::Body), "| a | b |", ColorScope::TableRow },
        { "table separator", info(LineKind::Table, RoleTag::Body), "| --- | :-: |", ColorScope::Skip },
        { "display math", info(LineKind::Plain, RoleTag::MathBlock), "x^2", ColorScope::Skip },
        { "column fence", info(LineKind::Plain, RoleTag::ColumnsOpen), "  ::: columns", ColorScope::Skip },
        { "inside a column", info(LineKind::Plain, RoleTag::ColumnAuto), "text", ColorScope::Text },
        { "colons in a paragraph", info(LineKind::Plain, RoleTag::Body), "::: x", ColorScope::Text },
        { "past the parse, text", std::nullopt, "  text", ColorScope::Text },
        { "past the parse, row", std::nullopt, "  | a |", ColorScope::TableRow },
        { "past the parse, separator", std::nullopt, "|---|", ColorScope::Skip },
    };
    for (auto const& c : cases)
        EXPECT_EQ(colored_as(c.info ? &*c.info : nullptr, c.content), c.expected) << c.name;
}

std::string show_piece(ColoredPiece piece)
{
    // The end mark goes in first, because inserting the start mark first would shift the end
    // offset.
    piece.text.insert(piece.end, RANGE_END);
    piece.text.insert(piece.start, RANGE_START);
    return shorten_tags(piece.text);
}

TEST(ColorMarkup, ColorPartClosesAndReopens)
{
    struct Case {
        char const* text; // the range between « and »
        std::optional<std::string_view> color;
        char const* expected;
    };
    // In the first row red is closed before de and opened again for f, so only de turns blue. When
    // the range holds the whole content, as in the third row, the old pair disappears instead of
    // being left empty. In the fourth, both open spans are closed before c and neither is
    // reopened, as nothing of them follows the range.
    Case const cases[] = {
        { "ab {red}c\u00abde\u00bbf{/} gh", "blue", "ab {red}c{/}{blue}\u00abde\u00bb{/}{red}f{/} gh" },
        { "ab {red}c\u00abde\u00bbf{/} gh", std::nullopt, "ab {red}c{/}\u00abde\u00bb{red}f{/} gh" },
        { "ab {red}\u00abcdef\u00bb{/} gh", std::nullopt, "ab \u00abcdef\u00bb gh" },
        { "{red}a {blue}b\u00abc{/} d\u00bb{/}", "teal", "{red}a {blue}b{/}{/}{teal}\u00abc d\u00bb{/}" },
        { "\u00ab- [x] \u00e9\u00bb", "red", "- [x] {red}\u00ab\u00e9\u00bb{/}" },
        { "ab\u00ab  \u00bbcd", "red", "ab\u00ab  \u00bbcd" },
    };
    for (auto const& c : cases) {
        MarkedText const read = read_marked(c.text);
        // Selections count chars and color_part takes bytes, which differ as soon as the text
        // holds an é.
        size_t const from = bytes_of_chars(read.text, read.selections[0].start());
        size_t const to = bytes_of_chars(read.text, read.selections[0].end());
        EXPECT_EQ(show_piece(color_part(read.text, from, to, c.color)), c.expected) << c.text;
    }

    // A range that cuts a tag takes the tag whole.
    std::string const text = expand_tags("- {red}x{/}");
    // The opening tag is 25 bytes long and fills 2..27, x is 27..28 and the closing tag 28..35. So
    // 5 falls inside the first tag and 30 inside the second, and both are replaced.
    EXPECT_EQ(show_piece(color_part(text, 5, 30, "blue")), "- {blue}\u00abx\u00bb{/}");
}

struct ColorCase {
    char const* name;
    char const* before;
    // No value takes the colour away. An empty string is not the same thing: it is refused as a
    // colour.
    std::optional<std::string_view> color;
    char const* after; // nullptr: nothing changes and nothing is committed
};

TEST(ColorMarkup, SetTextColor)
{
    // A caret or selection lying inside one span acts on the whole span, so taking the colour from
    // cd in abcdef clears all six letters; color_part by itself would keep red on the rest. A
    // selection that leaves the span splits it instead. List markers, heading marks and table bars
    // stay outside the tags, and a selection across cells comes back covering the whole row.
    std::vector<ColorCase> const cases = {
        { "caret writes an empty span", "ab\u2038cd", "red", "ab{red}\u2038{/}cd" },
        { "caret without colour", "ab\u2038cd", std::nullopt, nullptr },
        { "caret uncolours its span", "x{red}he\u2038llo{/}", std::nullopt, "xhe\u2038llo" },
        { "caret recolours its span", "{red}he\u2038llo{/}", "blue", "{blue}he\u2038llo{/}" },
        { "recolouring keeps the selected chars", "{red}hello \u00abworld\u00bb{/}", "blue",
            "{blue}hello \u00abworld\u00bb{/}" },
        { "part of a span loses the whole span", "{red}ab\u00abcd\u00bbef{/}", std::nullopt, "ab\u00abcd\u00bbef" },
        { "overlapping a span end", "{red}hel\u00ablo{/} wo\u00bbrld", "blue",
            "{red}hel{/}{blue}\u00ablo wo\u00bb{/}rld" },
        { "multi-byte text around the tags", "\u00fc{red}\u00e9\u00e9\u00ab\u00e9{/}\u00fc\u00bb\u00fc", "blue",
            "\u00fc{red}\u00e9\u00e9{/}{blue}\u00ab\u00e9\u00fc\u00bb{/}\u00fc" },
        { "multi-byte span recoloured", "\u00e9{red}\u00fc\u00ab\u00f6\u00bb{/}", "blue",
            "\u00e9{blue}\u00fc\u00ab\u00f6\u00bb{/}" },
        { "task box stays outside", "\u00ab- [ ] task\u00bb", "red", "- [ ] {red}\u00abtask\u00bb{/}" },
        { "heading, rule and text", "\u00ab# Title\n***\ntext\u00bb", "red",
            "\u00ab# {red}Title{/}\n***\n{red}text{/}\u00bb" },
        { "code lines left alone", "\u00aba\n```\nb\n```\u00bb", "red", "\u00ab{red}a{/}\n```\nb\n```\u00bb" },
        { "a selection ending at a line start", "\u00abab\n\u00bbcd", "red", "{red}\u00abab\u00bb{/}\ncd" },
        { "cells one by one", "| h1 | h2 |\n| --- | --- |\n| a\u00abb | c\u00bbd |", "red",
            "| h1 | h2 |\n| --- | --- |\n\u00ab| a{red}b{/} | {red}c{/}d |\u00bb" },
        { "inside one cell", "| h1 | h2 |\n| --- | --- |\n| a\u00abb\u00bb | cd |", "red",
            "| h1 | h2 |\n| --- | --- |\n| a{red}\u00abb\u00bb{/} | cd |" },
        { "separator row untouched", "| h1 | h2 |\n| -\u00ab-- | --\u00bb- |", "red", nullptr },
        { "only spaces get no span", "a\u00ab  \u00bbb", "red", nullptr },
        { "several carets, one step", "a\u2038\nb\u2038", "red", "a{red}\u2038{/}\nb{red}\u2038{/}" },
        { "a quote breaks out of the tag", "a\u2038", "red\" onmouseover=\"x", nullptr },
        { "an angle bracket", "a\u2038", "re<d", nullptr },
        { "a control char", "\u00aba\u00bb", "red\nblue", nullptr },
        { "a colour the reader does not take", "\u00aba\u00bb", "rgb(1, 2, 3)", nullptr },
        { "an empty colour", "{red}a\u2038{/}", "", nullptr },
    };
    for (auto const& c : cases) {
        Document doc = marked_document(c.before);
        doc.set_text_color(c.color);
        if (c.after == nullptr) {
            EXPECT_EQ(show(doc), show(marked_document(c.before))) << c.name;
            // A command without effect must not leave an undo step that does nothing.
            EXPECT_TRUE(doc.undo_entries().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(show(doc), c.after) << c.name;
        // One step even when several carets or lines were coloured.
        ASSERT_EQ(doc.undo_entries().size(), 1u) << c.name;
        EXPECT_EQ(doc.undo_entries()[0].kind, EditKind::Other) << c.name;
        EXPECT_TRUE(doc.undo()) << c.name;
        // show writes the selections too, so the undo has to restore them along with the text.
        EXPECT_EQ(show(doc), show(marked_document(c.before))) << c.name;
    }
}

TEST(ColorMarkup, TextColorOfThePrimarySelection)
{
    struct Case {
        char const* text;
        std::optional<std::string> expected;
    };
    // The innermost span around the position wins: before the inner closing tag the answer is
    // blue, after it red. Only the text colour counts, so a background gives none, and a name is
    // returned in lower case whatever its spelling in the tag.
    Case const cases[] = {
        { "{red}a {blue}b\u2038{/} c{/}", "blue" },
        { "{red}a {blue}b{/} c\u2038{/}", "red" },
        { "{red}a {blue}\u00abb{/} c{/}\nx\u00bb", std::nullopt },
        { "plain\u2038", std::nullopt },
        { "<span style=\"background: red\">a\u2038</span>", std::nullopt },
        { "<font color=\"Teal\">\u00e9\u2038</font>", "teal" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(marked_document(c.text).text_color(), c.expected) << c.text;
}

struct EditCase {
    char const* name;
    char const* before;
    char const* after;
};

TEST(ColorMarkup, DeletingAndBreakingKeepSpansBalanced)
{
    // A tag inside the deleted range is put back only if its partner and some of its content
    // remain. In the first row ab is still red, so {/} is written before the caret; in the second
    // nothing red is left and the opening tag goes as well. Between two red remains no tags are
    // needed, while red and blue remains need both, with the caret between them.
    std::vector<EditCase> const deletions = {
        { "cut end re-closes", "{red}ab\u00abcd{/} e\u00bbf", "{red}ab{/}\u2038f" },
        { "whole content takes the tags", "{red}\u00ababcd{/} e\u00bbf", "\u2038f" },
        { "cut start re-opens", "a\u00abb {red}c\u00bbd{/}", "a\u2038{red}d{/}" },
        { "same tags merge", "{red}a\u00abb{/} {red}c\u00bbd{/}", "{red}a\u2038d{/}" },
        { "different tags close and reopen", "{red}a\u00abb{/} {blue}c\u00bbd{/}", "{red}a{/}\u2038{blue}d{/}" },
        { "multi-byte", "\u00e9{red}\u00fc\u00fc\u00ab\u00fc{/} \u00e9\u00bbf", "\u00e9{red}\u00fc\u00fc{/}\u2038f" },
        { "plain text untouched", "a\u00abbc\u00bbd", "a\u2038d" },
    };
    for (auto const& c : deletions) {
        Document doc = marked_document(c.before);
        // With a range selected the range itself is deleted, so the unit plays no part here.
        doc.delete_backward(MotionUnit::Grapheme);
        EXPECT_EQ(show(doc), c.after) << c.name;
    }

    // The list or quote marker is repeated on the new line and the span reopens behind it. At
    // either edge of the content no empty pair is left: breaking right after the opening tag moves
    // the whole span down.
    std::vector<EditCase> const breaks = {
        { "break inside a span", "- {red}ab\u2038cd{/}", "- {red}ab{/}\n- {red}\u2038cd{/}" },
        { "break after the opening tag", "- {red}\u2038abcd{/}", "- \n- {red}\u2038abcd{/}" },
        { "break before the closing tag", "- {red}abcd\u2038{/}", "- {red}abcd{/}\n- \u2038" },
        { "break in a quote", "> {red}ab\u2038cd{/}", "> {red}ab{/}\n> {red}\u2038cd{/}" },
    };
    for (auto const& c : breaks) {
        Document doc = marked_document(c.before);
        doc.newline(Smart::Yes);
        EXPECT_EQ(show(doc), c.after) << c.name;
    }

    // The edit itself, as callers outside the document see it.
    rope::Rope const text(expand_tags("{red}abcd{/} ef"));
    size_t const tag = color_open_tag("red").size();
    // The range starts between b and c and takes in cd, the seven chars of the closing tag and the
    // two chars after it, hence tag + 13 as its end.
    KeptEdit const kept = keeping_colors(text, tag + 2, tag + 2 + 2 + 7 + 2, "");
    EXPECT_EQ(kept.from, tag + 2);
    EXPECT_EQ(kept.to, tag + 13);
    EXPECT_EQ(kept.text, "</span>");
    // The caret is counted from the start of the new text, so 7 puts it behind the closing tag
    // that was added.
    EXPECT_EQ(kept.caret, std::optional<size_t>(7));
    EXPECT_EQ(keeping_colors(text, 1, 1, "x").caret, std::nullopt);

    // Inside a code block tags are text.
    rope::Rope const code(expand_tags("```\n{red}abcd{/}\n```"));
    // The fence line and its break take four chars, so this range again runs from between b and c
    // to the end of the closing tag. Outside a block that cut would need a closing tag put back.
    EXPECT_EQ(keeping_colors(code, 4 + tag + 2, 4 + tag + 11, "").caret, std::nullopt);
}

TEST(ColorMarkup, BackspaceAfterAnOpeningTagTakesItsBracket)
{
    // The editor moves carets over hidden tags; the document itself treats
    // the tag as text.
    Document doc = marked_document("{red}\u2038ab{/}");
    // Only the > before the caret is removed. That is not a whole tag, so the closing tag stays
    // too.
    doc.delete_backward(MotionUnit::Grapheme);
    EXPECT_EQ(doc.text().to_string(), "<span style=\"color: red\"ab</span>");
}

} // namespace color_markup_tests
