/*
 * Compares, byte for byte, the plain text that emit_plain makes from a Diagnostics list and the
 * Sources its spans point into. Entries come from parsing bad scripts or are added by hand with
 * chosen byte spans, and a SourceId ties each one to its text. The locate tests check the step
 * from byte offset to line and column on its own.
 */
#include "rune/diagnostics.hpp"
#include "rune/syntax/parser.hpp"

#include <gtest/gtest.h>

#include <string>

namespace diagnostics_tests {

using namespace rune;

TEST(RuneEmitPlain, TwoErrorsAndAWarning)
{
    Sources sources;
    std::string const main_path = "/home/ada/.config/wendle/plugins/hello/main.rn";
    // Each of the two characters in `世界` takes three bytes but one column. The name fills bytes 20
    // to 25 and columns 9 and 10, which puts the bad escape at byte 30 but column 15.
    SourceId const main = sources.insert({ main_path, "fn main() {\n    let 世界 = \"\\q\";\n}\n", {} });
    SourceId const util = sources.insert({ "util.rn", "fn f() { a < b < c }", {} });
    Diagnostics diagnostics;
    // A failed parse returns false and leaves its error in the shared list, so the output order
    // follows these calls.
    EXPECT_FALSE(syntax::parse(sources.get(main)->text, main, diagnostics));
    EXPECT_FALSE(syntax::parse(sources.get(util)->text, util, diagnostics));
    // The span's end is exclusive: six bytes, drawn as two carets.
    diagnostics.warning(main, { 20, 26 }, "unused variable `世界`");

    std::string out;
    emit_plain(diagnostics, sources, out);
    EXPECT_EQ(out,
        "error: unknown escape `\\q`\n"
        "  --> /home/ada/.config/wendle/plugins/hello/main.rn:2:15\n"
        " 2 |     let 世界 = \"\\q\";\n"
        "   |               ^^\n"
        "\n"
        "error: add parentheses: `<` cannot be chained\n"
        "  --> util.rn:1:16\n"
        " 1 | fn f() { a < b < c }\n"
        "   |                ^\n"
        "\n"
        "warning: unused variable `世界`\n"
        "  --> /home/ada/.config/wendle/plugins/hello/main.rn:2:9\n"
        " 2 |     let 世界 = \"\\q\";\n"
        "   |         ^^\n");
    // The warning is printed but not counted.
    EXPECT_EQ(diagnostics.error_count(), 2u);
}

std::string emitted(std::string const& text, Span span, std::string const& message = "m")
{
    Sources sources;
    SourceId const id = sources.insert({ "s.rn", text, {} });
    Diagnostics diagnostics;
    diagnostics.error(id, span, message);
    std::string out;
    emit_plain(diagnostics, sources, out);
    return out;
}

TEST(RuneEmitPlain, EdgesOfTheSourceLine)
{
    struct Row {
        char const* name;
        std::string text;
        Span span;
        char const* expected;
    };
    // Line breaks never reach the caret line: bytes 0 to 4 of `ab\r\ncd` give two carets, not
    // four. A tab before the span is copied below so both lines indent alike, and offset 9 in a
    // two-byte text falls back to its end, column 3.
    Row const rows[] = {
        { "a span past its line is cut at the line's end", "ab\ncd", { 1, 5 },
            "error: m\n  --> s.rn:1:2\n 1 | ab\n   |  ^\n" },
        { "an empty span at the end gets one caret", "ab", { 2, 2 }, "error: m\n  --> s.rn:1:3\n 1 | ab\n   |   ^\n" },
        { "a span after a newline is on the next line", "ab\n", { 3, 3 }, "error: m\n  --> s.rn:2:1\n 2 | \n   | ^\n" },
        { "tabs keep the caret aligned", "\tx y", { 3, 4 }, "error: m\n  --> s.rn:1:4\n 1 | \tx y\n   | \t  ^\n" },
        { "a carriage return is not shown", "ab\r\ncd", { 0, 4 }, "error: m\n  --> s.rn:1:1\n 1 | ab\n   | ^^\n" },
        { "control characters show as replacements", "a\x1b[31mb", { 6, 7 },
            "error: m\n  --> s.rn:1:7\n 1 | a\xEF\xBF\xBD[31mb\n   |       ^\n" },
        { "a span beyond the text is clamped", "ab", { 9, 12 }, "error: m\n  --> s.rn:1:3\n 1 | ab\n   |   ^\n" },
        { "a wide line number widens the gutter", std::string(9, '\n') + "x", { 9, 10 },
            "error: m\n  --> s.rn:10:1\n 10 | x\n    | ^\n" },
    };
    for (Row const& row : rows)
        EXPECT_EQ(emitted(row.text, row.span), row.expected) << row.name;
}

TEST(RuneEmitPlain, MessagesAndNamesCarryNoEscapeSequences)
{
    Sources sources;
    SourceId const id = sources.insert({ "a\x1b.rn", "x", {} });
    Diagnostics diagnostics;
    // error() returns the stored entry, so a note can be added in place. The file name, message
    // and note each carry a control character, and each comes out as U+FFFD, the bytes EF BF BD.
    diagnostics.error(id, { 0, 1 }, "bad \x1b[2J").notes.push_back("note \x07");
    std::string out;
    emit_plain(diagnostics, sources, out);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_EQ(
        out, "error: bad \xEF\xBF\xBD[2J\n  --> a\xEF\xBF\xBD.rn:1:1\n 1 | x\n   | ^\n   = note: note \xEF\xBF\xBD\n");
}

TEST(RuneEmitPlain, AnUnknownSourceGivesTheMessageOnly)
{
    Sources sources;
    Diagnostics diagnostics;
    // No source was inserted, so id 7 finds nothing and the position and source lines are left
    // out.
    diagnostics.warning(SourceId { 7 }, { 0, 1 }, "lost");
    std::string out;
    emit_plain(diagnostics, sources, out);
    EXPECT_EQ(out, "warning: lost\n");
    EXPECT_FALSE(diagnostics.has_errors());
}

// Lines and columns start at 1, and columns count characters: offset 6 in `世界x` follows two
// three-byte characters, so it is column 3. Offset 99 is cut to the text's end.
TEST(RuneLocate, LinesAndColumnsFromByteOffsets)
{
    EXPECT_EQ(locate("", 0), (Location { 1, 1 }));
    EXPECT_EQ(locate("a\nb", 2), (Location { 2, 1 }));
    EXPECT_EQ(locate("世界x", 6), (Location { 1, 3 }));
    // A stray continuation byte counts as one column.
    EXPECT_EQ(locate("\x80x", 1), (Location { 1, 2 }));
    EXPECT_EQ(locate("ab", 99), (Location { 1, 3 }));
}

} // namespace diagnostics_tests
