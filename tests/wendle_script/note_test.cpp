// The note value scripts get: its type as scripts see it, and what each of
// its functions finds in a note's text.

#include "support/script.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/note.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendle_script::note {
namespace note_tests {

    using Json = wendle_core::json::Value;

    TEST(ScriptNoteType, IsAStructureOfTwoFieldsWithElevenDocumentedFunctions)
    {
        // The module's name becomes the prefix of everything installed in it, which is where
        // `::wendle::Note` comes from.
        rune::Module root({ "wendle" });
        ASSERT_TRUE(install(root));
        rune::ModuleMeta const meta = root.meta();
        // Fatal, since the lines below index the first type.
        ASSERT_EQ(meta.types.size(), 1u);
        EXPECT_EQ(meta.types[0].full_name, "::wendle::Note");
        // The fields are listed in the type's description, yet a script that reads `n.path` gets a
        // missing field error, as a later test checks.
        EXPECT_EQ(meta.types[0].fields, (std::vector<std::string> { "path", "text" }));
        EXPECT_TRUE(meta.types[0].getters.empty());
        EXPECT_TRUE(meta.types[0].constructors.empty());

        struct Row {
            char const* name;
            rune::ArgNames args;
            rune::DocLines docs;
        };
        // The rows are in the order of installation, because they are compared by index. Each doc
        // line keeps the blank it starts with, and a comment of two lines is two entries, as for
        // `links`. A reworded doc comment has to be changed here too.
        Row const rows[] = {
            { "path", { "self" }, { " Its path in the vault, like `Projects/Launch plan.md`." } },
            { "text", { "self" }, { " All its text, front matter and all." } },
            { "body", { "self" }, { " Its text after its front matter." } },
            { "properties", { "self" }, { " Its front matter read as YAML: an object, empty when it has none." } },
            { "property", { "self", "key" }, { " One of its properties, or `None`." } },
            { "title", { "self" }, { " Its title: its `title` property, or its first heading, or its file's name." } },
            { "tags", { "self" }, { " Its tags, from its front matter and its text, as wendle finds them." } },
            { "headings", { "self" }, { " Its headings: `#{ level, text, line }`, lines counted from 1." } },
            { "links", { "self" },
                { " Its links: `#{ to, kind, line }`, `kind` being `note` (a wiki link,",
                    " or a link to a note) or `url`." } },
            { "tasks", { "self" }, { " Its tasks: `#{ text, done, line }`, for every `- [ ]` and `- [x]` line." } },
            { "words", { "self" }, { " How many words its body has." } },
        };
        // Checked before the loop so that a missing function ends the test instead of letting the
        // loop index past the end of `meta.functions`.
        ASSERT_EQ(meta.functions.size(), std::size(rows));
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            EXPECT_EQ(meta.functions[i].full_name, std::string("::wendle::Note::") + rows[i].name);
            EXPECT_EQ(meta.functions[i].args, rows[i].args) << rows[i].name;
            EXPECT_EQ(meta.functions[i].docs, rows[i].docs) << rows[i].name;
        }

        // A second install into the same module must be reported as an error, not quietly replace
        // the type.
        auto again = install(root);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message, "conflicting type `::wendle::Note`");
    }

    // The application's root module, and `test::note(path, text)` making a
    // note as the host does.
    rune::Context const& context()
    {
        // Built on the first call and then shared by every script run, so the modules are
        // installed once. The checks inside are `EXPECT_TRUE` because gtest's `ASSERT_` macros
        // need a function that returns void, and this lambda returns the context.
        static rune::Context const made = [] {
            rune::Context c = rune::Context::with_std();
            auto root = host::root_module({});
            EXPECT_TRUE(root) << root.error().message;
            EXPECT_TRUE(c.install(*root));
            rune::Module test({ "test" });
            EXPECT_TRUE(test.function("note", rune::Arg::Text, rune::Arg::Text,
                [](rune::NativeCall&, std::string_view path, std::string_view text) { return make(path, text); }));
            EXPECT_TRUE(c.install(test));
            return c;
        }();
        return made;
    }

    // Runs `source` as a crate of one file and gives its outcome as text: the value `main`
    // returned, or a failure as its kind, a colon and the message.
    std::string run(std::string const& source)
    {
        return rune::testkit::outcome_of(rune::testkit::run_crate({ { "main.rn", source } }, context()));
    }

    TEST(ScriptNoteType, ScriptsReadANoteOnlyThroughItsFunctions)
    {
        // In a raw C++ string `\n` stays a backslash and an n, so it is the script's own string
        // literal that turns it into a line feed.
        std::string const note
            = R"(let n = test::note("Projects/Plan.md", "---\ntitle: Launch\nTags: [x]\n---\n# Go #\n- [ ] buy [[milk]]\n");)";
        struct Row {
            char const* call;
            char const* expected;
        };
        // Property keys are matched by exact case, so `tags` finds nothing where `Tags` is set,
        // while `n.tags()` does read `Tags`. The 8 words are #, Go, #, -, [, ], buy and [[milk]].
        // The receiver counts as an argument: `n.words(1)` passes 2, and the key of `property` is
        // argument #1.
        Row const rows[] = {
            { "n.path()", R"("Projects/Plan.md")" },
            { "n.body()", R"("# Go #\n- [ ] buy [[milk]]\n")" },
            { "n.title()", R"("Launch")" },
            { "n.property(\"Tags\")", R"(Some(["x"]))" },
            { "n.property(\"tags\")", "None" },
            { "n.properties()[\"title\"]", R"("Launch")" },
            { "n.tags()", R"(["x"])" },
            { "n.headings()[0][\"text\"]", R"("Go")" },
            { "n.links()[0][\"to\"]", R"("milk")" },
            { "n.tasks()[0][\"done\"]", "false" },
            { "n.words()", "8u64" },
            { "wendle::Note::title(n)", R"("Launch")" },
            { "n.words(1)", "argument count: 2 arguments given where 1 were expected" },
            { "n.property(1)", "type mismatch: expected `String`, found `i64` (argument #1)" },
            { "wendle::Note::title(\"Plan.md\")",
                "type mismatch: expected `::wendle::Note`, found `String` (argument #0)" },
        };
        // The call stands last in `main` without a semicolon, so its value is what `main` returns.
        for (Row const& row : rows)
            EXPECT_EQ(run("fn main() { " + note + " " + row.call + " }"), row.expected) << row.call;

        // No field is read and no note is made by a script.
        EXPECT_EQ(run("fn main() { " + note + " n.path }"), "missing: missing field `path` on `::wendle::Note`");
        EXPECT_EQ(run(R"(fn main() { wendle::Note { path: "a.md", text: "" } })"),
            "compile: `wendle::Note` is not a struct or variant with named fields");
        EXPECT_EQ(run(R"(fn main() { wendle::Note("a.md", "") })"), "unsupported: `Type` cannot be called");
    }

    TEST(ScriptNoteText, HeadingTextDropsHashesAndBlanksAtBothEnds)
    {
        struct Row {
            char const* line;
            char const* text;
        };
        // Hashes go from both ends even with no blank before them, so `# C#` gives `C`, but those
        // inside stay: `# a # b` gives `a # b`. Blanks are dropped on either side of the hashes
        // and include U+00A0, U+3000 and U+2003.
        Row const rows[] = {
            { "## Hello ##", "Hello" },
            { "### ", "" },
            { "#", "" },
            { "# C#", "C" },
            { "  #\tTabbed\u00a0 #  ", "Tabbed" },
            { "# a # b", "a # b" },
            { "#\u3000wide\u2003", "wide" },
            // Not white space here, whatever other libraries say.
            { "# x\u200b", "x\u200b" },
            { "# x\u180e", "x\u180e" },
        };
        for (Row const& row : rows)
            EXPECT_EQ(heading_text(row.line), row.text) << row.line;
    }

    TEST(ScriptNoteText, TitleFromPropertyHeadingOrFileName)
    {
        struct Row {
            char const* path;
            char const* text;
            char const* title;
        };
        // The `title` property wins only under that exact key and as text that isn't blank; a
        // list, broken YAML or front matter that isn't an object falls through to the heading.
        // Only its ends are trimmed, so the double blank in `Launch  plan` stays. The first
        // heading counts whatever its level, and when it is empty the file's name is used, not a
        // later heading. One `.md` is taken off the name, in lower case only.
        Row const rows[] = {
            { "a/Plan.md", "---\ntitle: \"  Launch  plan \"\n---\n# Heading\n", "Launch  plan" },
            { "a/Plan.md", "---\nTitle: Launch\n---\n# Heading\n", "Heading" },
            { "a/Plan.md", "---\ntitle: \"  \"\n---\n# Heading\n", "Heading" },
            { "a/Plan.md", "---\ntitle: [a]\n---\n# Heading\n", "Heading" },
            { "a/Plan.md", "---\ntitle: [unclosed\n---\n# Heading\n", "Heading" },
            { "a/Plan.md", "---\n- a list\n---\n# Heading\n", "Heading" },
            { "a/Plan.md", "text\n## Second ##\n# Later\n", "Second" },
            { "a/Plan.md", "#\n# Later\n", "Plan" },
            { "a/Plan.md", "", "Plan" },
            { "a/Plan.MD", "", "Plan.MD" },
            { "Plan.md.md", "", "Plan.md" },
            { "a/b/", "", "" },
            { ".md", "", "" },
            { "a/Plan.md", "Setext\n===\n", "Setext" },
            { "a/Plan.md", "\r\r# Lone\r", "Plan" },
        };
        for (Row const& row : rows)
            EXPECT_EQ(title(row.path, row.text), row.title) << row.path << " " << row.text;
    }

    TEST(ScriptNoteText, HeadingsAndLinksKeepTheParsersLines)
    {
        EXPECT_EQ(headings("---\na: 1\n---\n# One\ntext\n### Three ###\n##\n"), Json::parse(R"([
            {"level": 1, "text": "One", "line": 4},
            {"level": 3, "text": "Three", "line": 6},
            {"level": 2, "text": "", "line": 7}])"));
        // CRLF gives what LF gives.
        EXPECT_EQ(headings("# One\r\ntext\r\n## Two\r\n"), headings("# One\ntext\n## Two\n"));
        EXPECT_EQ(links("[[a]]\r\n[b](B.md)\r\n"), links("[[a]]\n[b](B.md)\n"));

        // A link to a note loses its `.md`, and a bare mail address gains `mailto:`. The picture
        // and the embed on the second line give no entry.
        EXPECT_EQ(links("See [[note]] and [x](Plan.md) and <me@example.com> and [w](https://e.org/p).\n"
                        "![pic](p.png) ![[Embed]] [y](mailto:a@b.c)\n"),
            Json::parse(R"([
            {"to": "note", "kind": "note", "line": 1},
            {"to": "Plan", "kind": "note", "line": 1},
            {"to": "mailto:me@example.com", "kind": "url", "line": 1},
            {"to": "https://e.org/p", "kind": "url", "line": 1},
            {"to": "mailto:a@b.c", "kind": "url", "line": 2}])"));
        // A link whose text runs over a line break is listed once for each line it touches, with
        // the same target both times.
        Json const two_lines = links("a [link\nacross](Far.md) b\n");
        ASSERT_EQ(two_lines.size(), 2u) << two_lines.dump();
        EXPECT_EQ(two_lines[0], Json::parse(R"({"to": "Far", "kind": "note", "line": 1})"));
        EXPECT_EQ(two_lines[1], Json::parse(R"({"to": "Far", "kind": "note", "line": 2})"));

        // Lone carriage returns end the parser's lines but not the raw ones:
        // nothing is read past the raw lines.
        Json const lone = headings("# A\r# B\r# C");
        // The parser sees three lines here and the raw split only one, so the third heading has a
        // line number with no raw line behind it and its text comes out empty. The title test's
        // `\r\r# Lone\r` row falls back to `Plan` for the same reason.
        ASSERT_EQ(lone.size(), 3u) << lone.dump();
        EXPECT_EQ(lone[2]["line"], 3);
        EXPECT_EQ(lone[2]["text"], "");
        EXPECT_EQ(headings(""), Json::array());
        EXPECT_EQ(links(""), Json::array());
    }

    TEST(ScriptNoteText, TasksAreMarkerSpaceAndBoxOnARawLine)
    {
        struct Row {
            char const* line;
            // Null means the line is no task. The JSON leaves out `line`, which the loop adds.
            char const* task;
        };
        // The marker is `-`, `+` or `*`, followed by exactly one plain space; a tab or a second
        // space rules the line out. The box must have white space after it even when no text
        // follows, so `- [ ] ` is a task with empty text and `- [ ]` is none. The indent may be
        // any white space, U+3000 included.
        Row const rows[] = {
            { "- [ ] buy milk", R"({"text": "buy milk", "done": false})" },
            { "+ [X] done", R"({"text": "done", "done": true})" },
            { "   * [x]  spaced \u00a0", R"({"text": "spaced", "done": true})" },
            { "\u3000- [ ] wide indent", R"({"text": "wide indent", "done": false})" },
            { "- [ ] ", R"({"text": "", "done": false})" },
            { "- [ ]", nullptr },
            { "-  [ ] x", nullptr },
            { "-\t[ ] x", nullptr },
            { "- [-] x", nullptr },
            { "- [ ]x", nullptr },
            { "1. [ ] x", nullptr },
            { "> - [ ] x", nullptr },
            { "-", nullptr },
            { "", nullptr },
        };
        for (Row const& row : rows) {
            Json const found = tasks(row.line);
            if (!row.task) {
                EXPECT_EQ(found, Json::array()) << row.line;
                // Skips the parse below, which would otherwise be given a null pointer.
                continue;
            }
            Json expected = Json::parse(row.task);
            expected["line"] = 1;
            EXPECT_EQ(found, Json::array({ expected })) << row.line;
        }
        // Raw lines count: the front matter's and a code block's too.
        Json const all = tasks("---\n- [ ] in front\n---\n```\n- [x] in code\n```\r\n- [ ] after\r\n");
        ASSERT_EQ(all.size(), 3u) << all.dump();
        EXPECT_EQ(all[0]["line"], 2);
        EXPECT_EQ(all[1]["line"], 5);
        EXPECT_EQ(all[2], Json::parse(R"({"text": "after", "done": false, "line": 7})"));
    }

    TEST(ScriptNoteText, WordsAreRunsBetweenTheListedWhiteSpace)
    {
        struct Row {
            char const* body;
            std::uint64_t words;
        };
        Row const rows[] = {
            { "", 0 },
            { "a, b", 2 },
            { "a # b", 3 },
            { "a\u00a0b", 2 },
            { "a\u200bb", 1 },
            { "a\u180eb", 1 },
            { "a\u0085b\u2028c\u3000d\u205fe\u202ff\u1680g\u200ah", 8 },
            { "\t\n\v\f\r ", 0 },
            { "  **bold** [[link]]\r\nnext\n", 3 },
            { "caf\u00e9 \u65e5\u672c", 2 },
            { "\xff\xfe broken", 2 },
        };
        for (Row const& row : rows)
            EXPECT_EQ(words(row.body), row.words) << row.body;
    }

    TEST(ScriptNoteText, RawLinesSplitAtLineFeedsAlone)
    {
        using Lines = std::vector<std::string_view>;
        // Empty text has no lines at all, whereas a single line feed makes one empty line: a line
        // feed ends a line and doesn't open another after it.
        EXPECT_EQ(raw_lines(""), Lines {});
        EXPECT_EQ(raw_lines("a\r\nb\n"), (Lines { "a", "b" }));
        EXPECT_EQ(raw_lines("a\n\nb"), (Lines { "a", "", "b" }));
        // A carriage return is dropped only right before a line feed, so both stay here, even the
        // one at the end.
        EXPECT_EQ(raw_lines("a\rb\r"), (Lines { "a\rb\r" }));
        EXPECT_EQ(raw_lines("\n"), (Lines { "" }));
    }

} // namespace note_tests
} // namespace wendle_script::note
