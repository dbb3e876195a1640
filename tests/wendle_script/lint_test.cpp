// The script lint: which arms it warns about, what its scanner never takes
// for code, and which files it reads.

#include "wendle_script/lint/lint.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wendle_script::lint {
namespace lint_tests {

    namespace fs = std::filesystem;

    // Builds the whole expected text, and the tests compare it in full, so a changed word in the
    // lint's message has to be changed here too. There is no newline at the end: the tests that
    // join several warnings add it themselves.
    std::string warning(std::string_view file, int line, std::string_view name)
    {
        return std::string(file) + ":" + std::to_string(line) + ": this arm's block ends in `" + std::string(name)
            + "`, a variable of its own: in a match on text or a number, Rune 0.14 gives nothing for it. Build the "
              "value in a function, or end the block in a call.";
    }

    /// `arm` alone in a match, as the first line of a file.
    std::vector<std::string> scan_arm(std::string const& arm)
    {
        // The arm gets a line of its own, and the `_` arm after it ends in a plain number, which
        // gives no warning. The count that comes back is therefore the tested arm's alone.
        return scan("main.rn", "fn f(x) { match x {\n    " + arm + "\n    _ => 0,\n} }\n");
    }

    TEST(Lint, WarnsOnLiteralArmsEndingInTheirOwnVariable)
    {
        std::vector<std::string> const expected { warning("main.rn", 7, "v") };
        EXPECT_EQ(
            scan("main.rn", "\n\n\n\n\nfn f(x) { match x {\n  \"a\" => { let v = 1; v }\n  _ => 0 } }\n"), expected);
        struct Row {
            char const* arm;
            bool warns;
        };
        // A row warns only when three things meet: the pattern is a literal (a guard, a minus
        // sign, a suffix or a fraction changes nothing), the block ends in a bare name, and a
        // plain `let` directly in that block made the name. The rows that stay quiet each break
        // one of these: a binding, path or lone `-` as pattern, `let mut`, a call or constant at
        // the end, a `let` in an inner block, or `vv` where only the whole name `v` would count.
        Row const rows[] = {
            { "\"a\" => { let v = 1; v }", true },
            { "\"a\" if x.len() > 0 => { let v = 1; v }", true },
            { "-3 => { let v = 1; v }", true },
            { "1_000u8 => { let v = 1; v }", true },
            { "true => { let v = 1; v }", true },
            { "3.5 => { let v: i64 = 1; v }", true },
            { "name => { let v = 1; v }", false },
            { "Some(1) => { let v = 1; v }", false },
            { "Shape::Dot => { let v = 1; v }", false },
            { "_ => { let v = 1; v }", false },
            { "- => { let v = 1; v }", false },
            { "\"a\" => { let mut v = 1; v }", false },
            { "\"a\" => { let v = 1; f(v) }", false },
            { "\"a\" => { let v = 1; 5 }", false },
            { "\"a\" => { let v = 1; None }", false },
            { "\"a\" => { let v = 1; self }", false },
            { "\"a\" => { let v = 1; true }", false },
            { "\"a\" => { { let v = 1; }; v }", false },
            { "\"a\" => { v }", false },
            { "\"a\" => v", false },
            { "\"a\" => { let vv = 1; v }", false },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.arm);
            EXPECT_EQ(scan_arm(row.arm).size(), row.warns ? 1u : 0u);
        }
    }

    TEST(Lint, NeverTakesAnArmFromStringsCommentsOrCharacters)
    {
        // As real code this arm does warn, so an empty result below comes from where the arm
        // stands and not from its shape.
        std::string const arm = "\"a\" => { let v = 1; v }";
        struct Row {
            char const* name;
            std::string text;
        };
        // The arm brings quotes of its own. In the escaped row, `"\""` is one string, then comes a
        // bare `a`, and ` => { let v = 1; v }` is a string again. A scanner that ignored the
        // backslash would end the string one quote early, read `"a"` as a literal and warn.
        Row const rows[] = {
            { "string", "let s = \"" + arm + "\";" },
            { "escaped quote in a string", "let s = \"\\\"" + arm + "\";" },
            { "template", "let s = `" + arm + "`;" },
            { "line comment", "// " + arm },
            { "block comment", "/* x\n" + arm + "\n */" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(scan("main.rn", row.text + "\n").empty());
        }
        // A quote in a character literal opens no string: the arm after it
        // is still found, and one inside a string after it is not.
        EXPECT_EQ(scan("main.rn", "let q = '\"'; match x { " + arm + " }\n").size(), 1u);
        // The backslash keeps the middle quote from ending the character literal, so the string
        // after it opens where it should.
        EXPECT_EQ(scan("main.rn", "let q = '\\''; let s = \"" + arm + "\";\n").size(), 0u);
        // The line after multi-line strings and comments, and past a
        // character of several bytes and a character literal with one.
        std::string const text = "let s = \"one\ntwo\nthree\";\n/* a\nb */ let c = '\xc3\xa9'; // \xe2\x86\x92\n"
                                 "match x { \"q\" => { let v = 'x'; v } }\n";
        // Five newlines precede the match: two inside the string, one after it, one inside the
        // block comment and one ending the line comment. Blanked text still has to count them all
        // to arrive at 6.
        EXPECT_EQ(scan("lib/a.rn", text), std::vector<std::string> { warning("lib/a.rn", 6, "v") });
    }

    TEST(Lint, BlankingKeepsEveryBytePosition)
    {
        std::string const text = "a // \xe2\x86\x92 x\n\"\xc3\xa9\" '\\'' `t\n` /* \xf0\x9f\x98\x80 */ b";
        std::string const blank = blanked(text);
        ASSERT_EQ(blank.size(), text.size());
        // Quotes and backticks stay while their contents become spaces; comments go with their
        // markers. Spaces are counted in bytes: the first nine are a space, two slashes, a space,
        // three bytes of arrow, a space and `x`. The newline inside the template survives, which
        // keeps line numbers right.
        EXPECT_EQ(blank, "a" + std::string(9, ' ') + "\n\"  \" '  ' ` \n` " + std::string(10, ' ') + " b");
    }

    TEST(Lint, WalksThePluginsFilesSortedAndBounded)
    {
        std::string const bad = "fn f(x) { match x { 1 => { let v = 1; v } _ => 0 } }\n";
        wendle_test::TempDir dir;
        // Of these files four are read. Left out are a hidden directory, a name that is only the
        // extension, other or upper case extensions, a file five directories down (four is still
        // read), and one whose first byte can't occur in UTF-8.
        dir.write("z.rn", bad);
        dir.write("b/a.rn", bad);
        dir.write(".hidden/a.rn", bad);
        dir.write(".dot.rn", bad);
        dir.write(".rn", bad);
        dir.write("notes.md", bad);
        dir.write("UPPER.RN", bad);
        dir.write("1/2/3/4/deep.rn", bad);
        dir.write("1/2/3/4/5/deeper.rn", bad);
        dir.write("bytes.rn", "\xff" + bad);
        // Following either link would report the same code again under a second name.
        fs::create_symlink(dir / "z.rn", dir / "link.rn");
        fs::create_symlink(dir / "b", dir / "linked");
        std::string const got = add("", dir.path());
        // Paths sort as text, `.` before `1` before `b` before `z`, although `z.rn` was written
        // first.
        EXPECT_EQ(got,
            warning(".dot.rn", 1, "v") + "\n" + warning("1/2/3/4/deep.rn", 1, "v") + "\n" + warning("b/a.rn", 1, "v")
                + "\n" + warning("z.rn", 1, "v"));
        EXPECT_EQ(add("warning: the compiler's", dir.path()), "warning: the compiler's\n" + got);

        wendle_test::TempDir many;
        // The number of files must stay above `MAX_FILES`: if that limit grew past 210, the
        // comparison below would fail for want of files.
        for (int i = 0; i < 210; ++i)
            many.write("f" + std::to_string(i) + ".rn", "");
        std::vector<File> files;
        collect(many.path(), many.path(), files, 0);
        EXPECT_EQ(files.size(), MAX_FILES);
    }

} // namespace lint_tests
} // namespace wendle_script::lint
