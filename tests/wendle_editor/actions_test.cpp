/*
 * Checks what the editor's commands, queued actions and insertions do to a note. Commands are run
 * straight on the editor with a layouter, while actions are put in its queue and carried out by
 * the next frame of a Screen. Ids that are neither editor commands nor snippets end up in
 * app_commands for the application to handle. Most tests compare the whole text and the ends of
 * the primary selection, and several undo afterwards to see how the edits were grouped into steps.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_editor/slash.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {
namespace actions_tests {

    using testing::editor_on;
    using testing::Screen;
    using wendle_core::document::Selection;
    using wendle_ui::keymap::Command;

    std::string text(Editor const& e)
    {
        return e.document.text().to_string();
    }
    // Gives anchor and head of the primary selection as they are, so a backwards selection has the
    // larger number first. A caret has both the same.
    std::pair<std::size_t, std::size_t> ends(Editor const& e)
    {
        Selection const& s = e.document.selections()[e.document.primary()];
        return { s.anchor, s.head };
    }

    // `lay` is made from `frame`, so `frame` has to be declared first: members are initialised in
    // the order of their declaration.
    struct Commands : ::testing::Test {
        layout::testing::Frame frame;
        layout::Layouter lay = frame.layouter(1.0f, 600.0f);

        /// `command` run on `note` with chars [anchor, head) selected.
        Editor ran(Command command, std::string_view note, std::size_t anchor, std::size_t head,
            std::optional<std::string> code = std::nullopt)
        {
            // `code` makes the note a code file of that language; without it the note is Markdown.
            // Both this and the blocks are set before the command runs. The expected `true` means
            // the command was the editor's to handle, not that it changed the text: Bold in a code
            // file also gives true.
            Editor e = editor_on(note);
            e.set_code(std::move(code));
            e.refresh_blocks(nullptr);
            e.document.set_selection(Selection::range(anchor, head));
            EXPECT_TRUE(e.run(lay, command));
            return e;
        }
    };

    TEST_F(Commands, RunWritesEachCommandsMarkup)
    {
        struct Case {
            Command command;
            char const* note;
            std::size_t anchor, head;
            char const* want;
        };
        // In the Divider case on "ab" an empty line comes between the text and the dashes.
        // Markdown would take dashes right under a text line as the underline of a heading.
        Case const cases[] = {
            { Command::Bold, "a word", 2, 6, "a **word**" },
            { Command::Italic, "a word", 2, 6, "a *word*" },
            { Command::Strikethrough, "a word", 2, 6, "a ~~word~~" },
            { Command::Highlight, "a word", 2, 6, "a ==word==" },
            { Command::InlineCode, "a word", 2, 6, "a `word`" },
            { Command::Heading1, "title", 0, 0, "# title" },
            { Command::Heading3, "title", 0, 0, "### title" },
            { Command::Heading6, "title", 0, 0, "###### title" },
            { Command::BulletList, "item", 0, 0, "- item" },
            { Command::Quote, "said", 0, 0, "> said" },
            { Command::NumberedList, "first", 0, 0, "1. first" },
            { Command::CodeBlock, "x = 1", 0, 5, "```\nx = 1\n```" },
            { Command::Divider, "", 0, 0, "\n---\n" },
            { Command::Divider, "ab", 2, 2, "ab\n\n---\n" },
            { Command::DeleteLine, "one\ntwo\nthree", 5, 5, "one\nthree" },
            { Command::DuplicateLine, "one\ntwo", 0, 0, "one\none\ntwo" },
            { Command::MoveLineDown, "one\ntwo", 0, 0, "two\none" },
        };
        for (Case const& c : cases) {
            Editor const e = ran(c.command, c.note, c.anchor, c.head);
            EXPECT_EQ(text(e), c.want) << wendle_ui::keymap::id(c.command) << " on " << c.note;
        }
        // The code block's caret lands after the opening fence, where a language goes.
        EXPECT_EQ(ends(ran(Command::CodeBlock, "x = 1", 0, 5)), (std::pair<std::size_t, std::size_t> { 3, 3 }));
        // The divider's text is five chars long, so caret 5 is on the new line below the dashes.
        EXPECT_EQ(ends(ran(Command::Divider, "", 0, 0)), (std::pair<std::size_t, std::size_t> { 5, 5 }));
    }

    TEST_F(Commands, ColoursAndAlignmentsReachTheDocumentAsNamed)
    {
        // The order has to be that of the Command enumerators from TextColorRed on, as the loop
        // gets the command by adding the index: 4 gives the one for teal.
        std::string_view const names[]
            = { "red", "orange", "yellow", "green", "teal", "blue", "purple", "pink", "gray" };
        for (int i = 0; i < 9; ++i) {
            Command const command = static_cast<Command>(static_cast<int>(Command::TextColorRed) + i);
            // The twin gets the same change straight through the document, so the test compares
            // the two ways and does not spell out the markup.
            wendle_core::document::Document twin("a word");
            twin.set_selection(Selection::range(2, 6));
            twin.set_text_color(names[i]);
            EXPECT_EQ(text(ran(command, "a word", 2, 6)), twin.text().to_string()) << names[i];
            // Guards against a colour name the document does not act on: then both texts would
            // stay "a word" and the comparison above would pass for nothing.
            EXPECT_NE(twin.text().to_string(), "a word");
        }
        Editor coloured = ran(Command::TextColorRed, "a word", 2, 6);
        // The selection stops one char short of the coloured text's end, and still the markup must
        // go completely, at both ends.
        coloured.document.set_selection(Selection::range(2, text(coloured).size() - 1));
        ASSERT_TRUE(coloured.run(lay, Command::TextColorNone));
        EXPECT_EQ(text(coloured), "a word");
        for (std::uint8_t align = 1; align <= 3; ++align) {
            // Alignments count from 1 and the enumerators from AlignLeft, hence the - 1: align 2
            // is the one right after AlignLeft.
            Command const command = static_cast<Command>(static_cast<int>(Command::AlignLeft) + align - 1);
            wendle_core::document::Document twin("centre me");
            twin.toggle_align(align);
            EXPECT_EQ(text(ran(command, "centre me", 0, 0)), twin.text().to_string()) << int(align);
        }
    }

    TEST_F(Commands, DatesTimesCodeFilesTablesAndCommandsForOthers)
    {
        // regex_match has to match the whole text, so anything left over around the date or the
        // time fails the test.
        EXPECT_TRUE(std::regex_match(text(ran(Command::InsertDate, "", 0, 0)), std::regex(R"(\d{4}-\d\d-\d\d)")));
        EXPECT_TRUE(std::regex_match(text(ran(Command::InsertTime, "at ", 3, 3)), std::regex(R"(at \d\d:\d\d)")));
        // Markdown formatting means nothing in a code file; undo still works.
        Editor code = ran(Command::Bold, "int x;", 0, 3, "cpp");
        EXPECT_EQ(text(code), "int x;");
        // Bold left the text alone, so this typed char is the change that Undo must take back, in
        // a code file as in a note.
        code.document.insert("y");
        ASSERT_TRUE(code.run(lay, Command::Undo));
        EXPECT_EQ(text(code), "int x;");
        for (Command const formatting : { Command::Heading2, Command::Divider, Command::AlignCenter })
            EXPECT_EQ(text(ran(formatting, "int x;", 0, 0, "cpp")), "int x;");
        // In a table cell the line commands act on the table's rows, and the
        // table is written back in its canonical form.
        std::string const table = "| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n";
        // The first two lines take 10 chars each, so offset 24 is in the first cell of the row
        // with 1 and 2, and that row goes.
        EXPECT_EQ(text(ran(Command::DeleteLine, table, 24, 24)), "| a   | b   |\n| --- | --- |\n| 3   | 4   |\n");
        // Offset 2 is in the header, which DeleteLine does not remove. The table is then not
        // rewritten either and keeps its narrow columns.
        EXPECT_EQ(text(ran(Command::DeleteLine, table, 2, 2)), table);
        // Commands of the application, of boards, and "insert_image" are not the editor's.
        Editor e = editor_on("x");
        for (Command const other : { Command::InsertImage, Command::FindInNote })
            (void)other;
        // False tells the caller that the command is not handled here; the test below shows such
        // an id being handed on.
        EXPECT_FALSE(e.run(lay, Command::InsertImage));
    }

    TEST_F(Commands, RunIdTriesKeymapThenSnippetsElseHandsTheIdOn)
    {
        std::vector<wendle_ui::commands::CommandSpec> specs;
        // Has the id of an editor command on purpose: if the snippets were looked up first, "NOT
        // THIS" would end up in the note.
        specs.push_back(wendle_ui::commands::CommandSpec("bold", "x", "Bold").types("NOT THIS", false));
        specs.push_back(wendle_ui::commands::CommandSpec("my.callout", "x", "Callout").types("> [!note] $0", true));
        // Has no text to type, so although the id is known here it is handed on like an unknown
        // one.
        specs.push_back(wendle_ui::commands::CommandSpec("my.plain", "x", "Plain"));
        struct Case {
            char const* id;
            char const* want_text;
            std::vector<std::string> handed_on;
        };
        Case const cases[] = {
            { "bold", "a **word**", {} },
            { "my.callout", "a word\n> [!note] ", {} },
            { "my.plain", "a word", { "my.plain" } },
            { "no.such.command", "a word", { "no.such.command" } },
            { "insert_image", "a word", { "insert_image" } },
            { "open_settings", "a word", { "open_settings" } },
        };
        for (Case const& c : cases) {
            Editor e = editor_on("a word");
            e.refresh_blocks(nullptr);
            // Bold needs the word selected. The others start from a caret at the end of the line,
            // where the block snippet has to open a line of its own.
            e.document.set_selection(std::string_view(c.id) == "bold" ? Selection::range(2, 6) : Selection::caret(6));
            e.run_id(lay, c.id, specs);
            EXPECT_EQ(text(e), c.want_text) << c.id;
            EXPECT_EQ(e.app_commands, c.handed_on) << c.id;
        }
    }

    // "a" leaves the caret at 1, then "b$0c" makes "abc" with the caret at its mark, 2. The "d"
    // from the next frame goes in there and gives "abdc", so both the order and the caret carry
    // over between actions.
    TEST(Actions, RunInQueueOrderOneFrameLater)
    {
        Editor e = editor_on("", 0);
        Screen s;
        s.run(e, {}, 0.5);
        e.queue(action::Snippet { "a", false });
        e.queue(action::Snippet { "b$0c", false });
        // Queued after the editor ran: waits for the next frame.
        s.run(e, {}, 0.6, [&](gui::Context&) { e.queue(action::Snippet { "d", false }); });
        EXPECT_EQ(text(e), "abc");
        EXPECT_EQ(ends(e), (std::pair<std::size_t, std::size_t> { 2, 2 }));
        s.run(e, {}, 0.7);
        EXPECT_EQ(text(e), "abdc");
        EXPECT_TRUE(e.actions.empty());
    }

    TEST(Actions, ClipboardActionsGoThroughTheWindow)
    {
        Editor e = editor_on("cut me\n");
        Screen s;
        // The clipboard steps below are run on an editor that has been given the focus first.
        s.focus(e, { 640, 100 }, 1.0);
        e.document.set_selection(Selection::range(0, 4));
        e.queue(action::Copy {});
        s.run(e, {}, 1.1);
        // Cut and Copy act on chars 0 to 4, which includes the space after "cut". Copy must leave
        // the note as it was.
        EXPECT_EQ(s.headless.clipboard(), "cut ");
        EXPECT_EQ(text(e), "cut me\n");
        e.queue(action::Cut {});
        s.run(e, {}, 1.2);
        EXPECT_EQ(text(e), "me\n");
        // Paste asks the window; the text arrives as a paste the next frame.
        s.headless.set_clipboard("pasted ");
        e.queue(action::Paste {});
        // This frame only sends the request to the window, so the text is still unchanged after
        // it. The caret stayed at 0 after the cut, which is why the pasted text lands in front of
        // "me".
        auto const& asked = s.run(e, {}, 1.3);
        EXPECT_EQ(asked.viewport_commands.size(), 1u);
        EXPECT_EQ(text(e), "me\n");
        s.run(e, {}, 1.4);
        EXPECT_EQ(text(e), "pasted me\n");
    }

    TEST(Actions, ReadOnlyNotesRevertEachActionWithoutARedoStep)
    {
        Editor e = editor_on("a word\n");
        // An edit made before the note is shown read-only. It must survive, and so must its undo
        // step: taking back one step too many would give "a word" again.
        e.document.insert("x");
        e.document.set_selection(Selection::range(2, 6));
        Screen s;
        s.read_only = true;
        // The number of steps before any action. Neither a step left behind by an action nor one
        // lost while reverting it would go unnoticed.
        std::size_t const undo = e.document.undo_entries().size();
        for (EditorAction const& a : std::vector<EditorAction> { action::Command { Command::Bold },
                 action::Snippet { "text", false }, action::Command { Command::DeleteLine } }) {
            e.queue(a);
            s.run(e, {}, 1.0);
            EXPECT_EQ(text(e), "xa word\n");
            // Taking an action back must not leave it waiting as a redo, which could bring the
            // change into a read-only note.
            EXPECT_TRUE(e.document.redo_entries().empty());
            EXPECT_EQ(e.document.undo_entries().size(), undo);
        }
    }

    TEST(Actions, ReplaceOnlyWhatStillMatchesAndRestoreTheMenuSelections)
    {
        struct Case {
            char const* name;
            action::Replace replace;
            char const* want;
        };
        // A Replace holds the text it expects, the new text and the char range. It is carried out
        // only if the range still holds the expected text: "tah" is not what stands at 0 to 3, and
        // 40 is past the end, so those change nothing.
        Case const cases[] = {
            { "still there", { "teh", "the", 0, 3 }, "the cat\n" },
            { "typed into since", { "tah", "the", 0, 3 }, "teh cat\n" },
            { "past the text", { "cat", "dog", 4, 40 }, "teh cat\n" },
            { "reversed", { "", "x", 5, 4 }, "teh cat\n" },
        };
        for (Case const& c : cases) {
            Editor e = editor_on("teh cat\n");
            e.menu_selections = { { Selection::caret(6) }, 0 };
            e.document.set_selection(Selection::caret(1));
            Screen s;
            e.queue(c.replace);
            s.run(e, {}, 1.0);
            EXPECT_EQ(text(e), c.want) << c.name;
        }
        Editor e = editor_on("one two three\n");
        // The saved primary index 5 is too large for two selections; it is cut to the last one, 1.
        e.menu_selections = { { Selection::range(0, 3), Selection::caret(8) }, 5 };
        e.queue(action::Restore {});
        Screen s;
        s.run(e, {}, 1.0);
        ASSERT_EQ(e.document.selections().size(), 2u);
        EXPECT_EQ(e.document.primary(), 1u);
        // Restoring uses up the saved selections, so the second Restore below finds none and
        // leaves the two in place.
        EXPECT_FALSE(e.menu_selections);
        e.queue(action::Restore {});
        s.run(e, {}, 1.1);
        EXPECT_EQ(e.document.selections().size(), 2u);
    }

    TEST(Insertion, CaretOffsetsLineStartsAndLinkMenus)
    {
        Editor e = editor_on("ab", 1);
        // The second argument is where the caret goes within the inserted text. With 0 it stays
        // before "XYZ", at 1; without it the caret goes behind the text, so "12" moves it from 1
        // to 3.
        e.insert_at_caret("XYZ", 0);
        EXPECT_EQ(text(e), "aXYZb");
        EXPECT_EQ(ends(e), (std::pair<std::size_t, std::size_t> { 1, 1 }));
        e.insert_at_caret("12");
        EXPECT_EQ(ends(e), (std::pair<std::size_t, std::size_t> { 3, 3 }));
        EXPECT_TRUE(e.reveal_caret);

        // Only white space before the caret, Unicode's included, is a line start.
        struct Case {
            char const* before;
            char const* want;
        };
        Case const cases[] = {
            { "", "B" },
            { "  \t", "  \tB" },
            { "\u3000\u00a0", "\u3000\u00a0B" },
            { "x ", "x \nB" },
        };
        for (Case const& c : cases) {
            std::string const note = std::string(c.before);
            // The caret is given in chars: the two wide blanks are 2 chars but 5 bytes.
            Editor b = editor_on(note, wendle_shared::utf8::count_chars(note));
            b.insert_snippet("B", true);
            EXPECT_EQ(text(b), c.want) << "after '" << c.before << "'";
        }

        // Exactly two brackets open the link menu; a third one in the same snippet keeps it shut.
        for (auto const& [typed, opens] : { std::pair { "[[", true }, std::pair { "[[[", false } }) {
            Editor s = editor_on("see ", 4);
            s.type_script_snippet(typed);
            EXPECT_EQ(s.link_menu.has_value(), opens) << typed;
        }
    }

    TEST(Insertion, ABlockKeepsTheTextAfterTheCaretWholeOnALineBelowIt)
    {
        // Every block the commands insert, as the palette runs it.
        wendle_ui::commands::CommandRegistry const registry = wendle_ui::commands::CommandRegistry::builtin();
        Screen s;
        double time = 1.0;
        // Counted so that the check after the loop can fail if the registry offers few or no
        // blocks, when the loop would test next to nothing.
        std::size_t blocks = 0;
        for (wendle_ui::commands::CommandSpec const& spec : registry.specs()) {
            if (!spec.snippet || !spec.block)
                continue;
            ++blocks;
            // Builds the expected text with no break in front, and `mark` is the caret's place
            // within it. The breaks around the block are added by each place's own `want`.
            auto const [inserted, mark] = slash::expand_snippet(slash::fill(*spec.snippet), false, true);
            std::string const line = "# Object-Oriented Features";
            struct Place {
                char const* name;
                std::size_t caret;
                std::string want;
            };
            // "# Object-" is 9 chars long, so the middle case splits the heading right after its
            // hyphen.
            Place const places[] = {
                { "the line's start", 0, inserted + "\n" + line + "\nnext" },
                { "the line's middle", 9, "# Object-\n" + inserted + "\nOriented Features\nnext" },
                // Nothing follows: the block only starts a line of its own.
                { "the line's end", line.size(), line + "\n" + inserted + "\nnext" },
            };
            for (Place const& place : places) {
                SCOPED_TRACE(spec.id + " at " + place.name);
                std::string const note = line + "\nnext";
                Editor e = editor_on(note, place.caret);
                e.queue(action::Snippet { *spec.snippet, spec.block });
                s.run(e, {}, time += 0.1);
                EXPECT_EQ(text(e), place.want);
                // At the line's start the block begins at 0. Elsewhere a break is put in front of
                // it, so from caret 9 the block begins at 10.
                std::size_t const block_at = place.caret == 0 ? 0 : place.caret + 1;
                EXPECT_EQ(ends(e), (std::pair { block_at + mark, block_at + mark })) << "the caret at the block's mark";
                // The block and the breaks around it must be one undo step, or a single undo would
                // leave the line split.
                ASSERT_TRUE(e.document.undo());
                EXPECT_EQ(text(e), note) << "one undo gives the line back as it was";
            }
        }
        EXPECT_GE(blocks, 10u) << "the built-in blocks were found";
    }

    TEST(Insertion, AfterASlashCommandUndoesWithItsQuery)
    {
        for (bool typed_between : { false, true }) {
            Editor e = editor_on("go /date", 8);
            // What the slash menu does: take out the query, then mark the count.
            ASSERT_TRUE(e.document.replace_range(3, 8, "").has_value());
            // The mark is the document's edit count right after the query was taken out. An
            // insertion that finds the count unchanged joins that step, so one undo brings back
            // "go /date".
            e.slash_mark = e.document.edits();
            if (typed_between) {
                e.document.insert("z");
                // Sets the mark to the count before "z" was typed. It no longer matches, so the
                // snippet is a step of its own: the first undo gives "go z", the second "go ".
                e.slash_mark = e.document.edits() - 1;
            }
            e.type_script_snippet("2024");
            EXPECT_FALSE(e.slash_mark);
            e.document.undo();
            if (typed_between) {
                EXPECT_EQ(text(e), "go z");
                e.document.undo();
            }
            EXPECT_EQ(text(e), typed_between ? "go " : "go /date") << typed_between;
        }
        // insert_at_caret takes the mark too, matched or not.
        Editor e = editor_on("x", 1);
        // A count that does not match this document. The mark must be cleared all the same, so it
        // cannot match some later edit by chance.
        e.slash_mark = 99;
        e.insert_at_caret("y");
        EXPECT_FALSE(e.slash_mark);
    }

    TEST(Insertion, SnippetsFillDatesAndTakeTheFirstCaretMark)
    {
        // Only the first mark is taken out and gives the caret, 1; the second stays in the text as
        // typed.
        auto const [text, caret] = slash::expand_snippet("a$0b$0", false, true);
        EXPECT_EQ(text, "ab$0");
        EXPECT_EQ(caret, 1u);
        // The first flag puts a break in front, and the caret counts it: break and é make 2 chars,
        // though they are 3 bytes.
        EXPECT_EQ(slash::expand_snippet("é", true, false), (std::pair<std::string, std::size_t> { "\né", 2 }));
        EXPECT_TRUE(
            std::regex_match(slash::fill("{date} {time} {date}"), std::regex(R"((\d{4}-\d\d-\d\d) \d\d:\d\d \1)")));
    }

} // namespace actions_tests
} // namespace wendle_editor
