/*
 * Feeds keyboard, text, paste, input method and pointer events to an Editor and checks the text,
 * selections, menus and requests that result. Many tests are tables, where a row gets a new editor
 * from editor_on, places its carets, sends its events and compares the end state. The Input
 * fixture owns the frame, command registry and keymap that the editor reads through EditorEnv, and
 * its send helper parses the note before each event. The clipboard test runs whole frames on a
 * Screen instead, because the copied text shows up in the frame's platform output. Positions are
 * offsets from zero that count characters, not bytes, so 日本 moves a caret by two.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_editor/motion.hpp"

namespace wendle_editor {
namespace input_tests {

    using gui::Key;
    using testing::editor_on;
    using testing::Screen;
    using wendle_core::document::Selection;

    // Tests that need Ctrl+Shift take this value and set shift on their copy, so both flags below
    // stay set in those chords as well.
    gui::Modifiers ctrl()
    {
        // What the toolkit reports for Ctrl on Linux: Ctrl is the command key.
        gui::Modifiers m;
        m.ctrl = true;
        m.command = true;
        return m;
    }
    gui::Modifiers shift()
    {
        gui::Modifiers m;
        m.shift = true;
        return m;
    }
    gui::Modifiers alt()
    {
        gui::Modifiers m;
        m.alt = true;
        return m;
    }

    // The two flags after the key are pressed and repeat. This helper makes a first press; tests
    // that need a release or an auto-repeat build the KeyEvent by hand.
    gui::Event press(Key k, gui::Modifiers m = {})
    {
        return gui::input::KeyEvent { k, true, false, m };
    }
    gui::Event typed(std::string text)
    {
        return gui::input::TextEvent { std::move(text) };
    }
    gui::Event pasted(std::string text)
    {
        return gui::input::PasteEvent { std::move(text) };
    }
    // The text stays empty for Enabled and Disabled. An empty text with Preedit has a meaning of
    // its own: it ends the composition.
    gui::Event ime(gui::input::ImeKind kind, std::string text = {})
    {
        return gui::input::ImeEvent { kind, std::move(text) };
    }

    /// Events handed to an editor as its frame does: the note parsed before each.
    struct Input : ::testing::Test {
        // The layouter below is made from this frame, and members are initialized in the order
        // they are declared, so the frame has to stay first. GoogleTest builds a new fixture
        // object for each test, so commands or bindings changed in one test do not reach the next.
        layout::testing::Frame frame;
        layout::Layouter lay = frame.layouter(1.0f, 600.0f);
        wendle_ui::commands::CommandRegistry registry = wendle_ui::commands::CommandRegistry::builtin();
        wendle_ui::keymap::Keymap keymap;

        // Keymap and registry are passed as pointers to the fixture's members, so a binding or
        // command that a test changes is in force at its next event. The result must not outlive
        // the fixture.
        EditorEnv env()
        {
            return EditorEnv { .theme = frame.theme,
                .fonts = frame.fonts,
                .images = frame.images,
                .keymap = &keymap,
                .commands = &registry };
        }

        // All events of one call carry the same time. The refresh sits inside the loop because an
        // event may change the text, and the next one should meet blocks parsed from the new text.
        // Tests about an outdated parse call handle_event themselves.
        void send(Editor& e, std::vector<gui::Event> const& events, double now = 1.0)
        {
            for (gui::Event const& event : events) {
                e.refresh_blocks(nullptr);
                e.handle_event(lay, frame.ctx, event, now, env());
            }
        }

        static std::string text(Editor const& e) { return e.document.text().to_string(); }
        // The primary selection is looked up by its index, since with several carets it need not
        // be the first. The head is the end that moves; the anchor stays behind when a selection
        // is extended.
        static std::size_t head(Editor const& e) { return e.document.selections()[e.document.primary()].head; }
    };

    TEST_F(Input, RevealsTheCaretExactlyWhenTheTextOrThePrimarySelectionChanged)
    {
        // A row starts from a caret at 0 whose remembered x is either absent or the given value,
        // so that setting or clearing that x can be the one thing that changes.
        struct Case {
            char const* name;
            std::optional<float> sticky;
            gui::Event event;
            bool reveal;
        };
        // The remembered x counts as part of the selection. Up on the first line leaves the head
        // at 0 but stores an x, so the caret is revealed. Escape reveals it when there was an x of
        // 12 to clear, yet not when the caret had none and nothing changed.
        Case const cases[] = {
            { "typed text", std::nullopt, typed("x"), true },
            { "caret moved", std::nullopt, press(Key::ArrowRight), true },
            { "only the remembered x set", std::nullopt, press(Key::ArrowUp), true },
            { "the remembered x cleared", 12.0f, press(Key::Escape), true },
            { "Escape on a bare caret", std::nullopt, press(Key::Escape), false },
            { "a key release", std::nullopt, gui::input::KeyEvent { Key::ArrowRight, false, false, {} }, false },
            { "a pointer move", std::nullopt, gui::input::PointerMovedEvent { { 5, 5 } }, false },
            { "copy", std::nullopt, gui::input::CopyEvent {}, false },
            { "ignored line feed", std::nullopt, typed("\n"), false },
        };
        for (Case const& c : cases) {
            // Caret on the first line: Up keeps the head at 0 but sets x.
            Editor e = editor_on("abc\ndef", 0);
            e.document.set_selection(Selection { c.sticky, 0, 0 });
            send(e, { c.event }, 7.5);
            EXPECT_EQ(e.reveal_caret, c.reveal) << c.name;
            // The time of the last input is stamped for every row, including the release, the
            // pointer move and the dropped line feed that leave the caret unrevealed.
            EXPECT_EQ(e.last_input, 7.5) << c.name;
        }
    }

    TEST_F(Input, FrontMatterFencesSurviveEditsThatWouldBreakThem)
    {
        // Offsets for the rows below: the opening fence is 0 to 2 with its line feed at 3, the
        // property starts at 4 and ends at 8, the closing fence starts at 9 and ends at 12, and
        // the body runs from 13 to 17.
        constexpr char const* NOTE = "---\na: 1\n---\ntext";
        struct Case {
            char const* name;
            Selection selection;
            std::vector<gui::Event> events;
            char const* after;
            std::size_t caret;
        };
        // An edit that would break a fence is either refused or carried to the next line.
        // Backspace at 13 would give "---text", so text and caret stay put. A letter typed at 12
        // is inserted at 13 instead and leaves the caret at 14; the two pasted letters at 0 go in
        // at 4 and leave it at 6. With a real selection, as in 9 to 12, the edit goes through even
        // though the closing fence is lost.
        Case const cases[] = {
            { "Backspace after the closing fence is taken back", Selection::caret(13), { press(Key::Backspace) }, NOTE,
                13 },
            { "a letter on the closing fence goes to the next line", Selection::caret(12), { typed("x") },
                "---\na: 1\n---\nxtext", 14 },
            { "a letter on the opening fence goes to the first property", Selection::caret(3), { typed("x") },
                "---\nxa: 1\n---\ntext", 5 },
            { "a paste on the opening fence too", Selection::caret(0), { pasted("yz") }, "---\nyza: 1\n---\ntext", 6 },
            { "Delete joining the last property to the fence is refused", Selection::caret(8), { press(Key::Delete) },
                NOTE, 8 },
            { "typing in a property stands", Selection::caret(5), { typed("b") }, "---\nab: 1\n---\ntext", 6 },
            { "typing at a property's start stands", Selection::caret(4), { typed("b") }, "---\nba: 1\n---\ntext", 5 },
            { "a selection disarms the guard", Selection::range(9, 12), { typed("x") }, "---\na: 1\nx\ntext", 10 },
            { "a body edit away from the fences", Selection::caret(17), { typed("!") }, "---\na: 1\n---\ntext!", 18 },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(NOTE);
            e.document.set_selection(c.selection);
            // Counted after the selection is set and before the events, so that a difference can
            // come from the events alone.
            std::size_t const undo_before = e.document.undo_entries().size();
            send(e, c.events);
            EXPECT_EQ(text(e), c.after) << c.name;
            EXPECT_EQ(head(e), c.caret) << c.name;
            // A refused edit must not remain as something to redo, or Redo would bring the broken
            // fence back.
            EXPECT_TRUE(e.document.redo_entries().empty()) << c.name;
            // The string_view makes this a comparison of contents rather than of pointers. Rows
            // that end with the unchanged note are the refused edits, and those must add no undo
            // step either.
            if (std::string_view(c.after) == NOTE) {
                EXPECT_EQ(e.document.undo_entries().size(), undo_before) << c.name;
            }
        }
    }

    TEST_F(Input, FrontMatterGuardLeavesUndoAndLastStepsAlone)
    {
        // The closing fence was just typed: undoing it from the first line
        // must undo exactly that, not be refused and undo more.
        Editor e = editor_on("---\na: 1\n--\ntext", 16);
        // This z is a separate, older undo step. It shows whether the later Ctrl+Z goes back too
        // far: if the guard refused the undo and stepped again, the z would vanish too.
        send(e, { typed("z") });
        e.document.set_selection(Selection::caret(11));
        // Offset 11 is the end of the two-dash line, so this dash completes the closing fence and
        // turns the lines above into front matter.
        send(e, { typed("-") });
        ASSERT_EQ(text(e), "---\na: 1\n---\ntextz");
        e.document.set_selection(Selection::caret(0));
        send(e, { press(Key::Z, ctrl()) });
        EXPECT_EQ(text(e), "---\na: 1\n--\ntextz");
        // One entry to redo means that exactly one step was undone.
        EXPECT_EQ(e.document.redo_entries().size(), 1u);

        // A refused letter is one undo step of its own: typing before it does
        // not merge into the carried text.
        Editor typing = editor_on("---\na: 1\n---\ntext", 17);
        send(typing, { typed("a"), typed("b") });
        typing.document.set_selection(Selection::caret(12));
        // The x typed at the end of the closing fence is carried to the start of the body, giving
        // "xtextab" there. One Ctrl+Z must remove just the x; had it merged with the earlier
        // typing, "ab" would go as well.
        send(typing, { typed("x"), press(Key::Z, ctrl()) });
        EXPECT_EQ(text(typing), "---\na: 1\n---\ntextab");
    }

    TEST_F(Input, PasteOfAWebAddress)
    {
        struct Case {
            char const* name;
            char const* note;
            std::vector<Selection> selections;
            char const* clip;
            char const* after;
            // The expected title request: the offset where the address starts after the paste, and
            // the address without surrounding blanks. It is empty when the paste should ask for no
            // title.
            std::optional<std::pair<std::size_t, std::string>> request;
            bool stale = false;
        };
        std::vector<Case> const cases = {
            { "eight bytes are no address", "ab", { Selection::caret(1) }, "http://a", "ahttp://ab", std::nullopt },
            { "nine bytes are", "ab", { Selection::caret(1) }, "http://ab", "ahttp://abb",
                std::pair<std::size_t, std::string> { 1, "http://ab" } },
            { "https with one character", "ab", { Selection::caret(2) }, "https://a", "abhttps://a",
                std::pair<std::size_t, std::string> { 2, "https://a" } },
            { "pasted trimmed", "ab", { Selection::caret(2) }, " \thttps://x.org/p \n", "abhttps://x.org/p",
                std::pair<std::size_t, std::string> { 2, "https://x.org/p" } },
            { "a no-break space inside is no address", "", { Selection::caret(0) }, "https://a\u00a0b",
                "https://a\u00a0b", std::nullopt },
            { "after an opening parenthesis", "see (", { Selection::caret(5) }, "https://x.org", "see (https://x.org",
                std::nullopt },
            { "after an angle bracket", "<", { Selection::caret(1) }, "https://x.org", "<https://x.org", std::nullopt },
            { "after a square bracket", "[", { Selection::caret(1) }, "https://x.org", "[https://x.org", std::nullopt },
            { "inside a link", "[abc](d.md)", { Selection::caret(2) }, "https://x.org", "[ahttps://x.orgbc](d.md)",
                std::nullopt },
            { "inside inline code", "a `code` b", { Selection::caret(4) }, "https://x.org", "a `chttps://x.orgode` b",
                std::nullopt },
            { "in a code block", "```\nx\n```", { Selection::caret(5) }, "https://x.org", "```\nxhttps://x.org\n```",
                std::nullopt },
            { "in front matter", "---\na: 1\n---\n", { Selection::caret(5) }, "https://x.org",
                "---\nahttps://x.org: 1\n---\n", std::nullopt },
            { "in a table row", "| a | b |\n| - | - |\n| c | d |", { Selection::caret(2) }, "https://x.org",
                "| https://x.orga | b   |\n| -------------- | --- |\n| c              | d   |", std::nullopt },
            { "with a stale parse", "ab", { Selection::caret(2) }, "https://x.org", "abhttps://x.org",
                std::pair<std::size_t, std::string> { 2, "https://x.org" }, true },
            { "with two carets", "ab\ncd", { Selection::caret(1), Selection::caret(4) }, "https://x.org",
                "ahttps://x.orgb\nchttps://x.orgd", std::nullopt },
            { "over one word becomes a link", "see docs here", { Selection::range(4, 8) }, "https://x.org",
                "see [docs](https://x.org) here", std::nullopt },
            { "over a blank selection", "a   b", { Selection::range(1, 4) }, "https://x.org", "ahttps://x.orgb",
                std::nullopt },
            { "over two lines", "ab\ncd", { Selection::range(1, 4) }, "https://x.org", "ahttps://x.orgd",
                std::nullopt },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.note);
            e.document.set_selections(c.selections);
            e.refresh_blocks(nullptr);
            // Setting the number one past the current edit count makes the parse look out of date.
            // This comes after the refresh, and the paste goes directly to handle_event, because
            // send would refresh the blocks once more.
            if (c.stale)
                e.parsed_edit = e.document.edits() + 1;
            e.handle_event(lay, frame.ctx, pasted(c.clip), 1.0, env());
            EXPECT_EQ(text(e), c.after) << c.name;
            EXPECT_EQ(e.title_request, c.request) << c.name;
        }

        // A key typed in the same frame as the paste leaves the editor's
        // reading of the lines behind the text: the text as it is decides.
        struct Typed {
            char const* note;
            std::size_t caret;
            char const* key;
            char const* after;
            std::optional<std::pair<std::size_t, std::string>> request;
        };
        // In the first row the colon ends at 14 and the typed space moves the caret to 15, which
        // is where the request must point. In the second the caret stands between c and d inside
        // the code span, so after the o the paste is still in code and asks for nothing.
        Typed const typed_first[] = {
            { "To read later:", 14, " ", "To read later: https://x.org",
                std::pair<std::size_t, std::string> { 15, "https://x.org" } },
            { "a `cd` b", 4, "o", "a `cohttps://x.orgd` b", std::nullopt },
        };
        for (Typed const& c : typed_first) {
            Editor e = editor_on(c.note);
            e.document.set_selection(Selection::caret(c.caret));
            // One refresh serves both events on purpose. The paste is then handled with blocks
            // that were parsed before the key was typed.
            e.refresh_blocks(nullptr);
            e.handle_event(lay, frame.ctx, typed(c.key), 1.0, env());
            e.handle_event(lay, frame.ctx, pasted("https://x.org"), 1.0, env());
            EXPECT_EQ(text(e), c.after) << c.note;
            EXPECT_EQ(e.title_request, c.request) << c.note;
        }
    }

    TEST_F(Input, TypedTextAndTheMenusItOpens)
    {
        struct Case {
            char const* name;
            char const* note;
            std::size_t caret;
            std::vector<gui::Event> events;
            char const* after;
            bool slash;
            bool links;
        };
        // A menu opens from what was just typed, not from what the note contains. A slash opens
        // one when it arrives as a text of its own after a space, but not as the end of "a/". The
        // link menu needs exactly two brackets typed one by one: a third, or a pair committed by
        // an input method, opens nothing. During a composition both text and keys are dropped, so
        // the Backspace in the last row does not delete the a.
        Case const cases[] = {
            { "a lone line feed", "a", 1, { typed("\n") }, "a", false, false },
            { "a lone return", "a", 1, { typed("\r") }, "a", false, false },
            { "empty text", "a", 1, { typed("") }, "a", false, false },
            { "a slash opens the slash menu", "a ", 2, { typed("/") }, "a /", true, false },
            { "a slash inside a longer text does not", "a", 1, { typed("a/") }, "aa/", false, false },
            { "two brackets open the link menu", "", 0, { typed("["), typed("[") }, "[[", false, true },
            { "one bracket does not", "", 0, { typed("[") }, "[", false, false },
            { "three brackets do not", "[[", 2, { typed("[") }, "[[[", false, false },
            { "two committed brackets open nothing", "", 0, { ime(gui::input::ImeKind::Commit, "[[") }, "[[", false,
                false },
            { "typing while composing is dropped", "a", 1,
                { ime(gui::input::ImeKind::Preedit, "に"), typed("x"), press(Key::Backspace) }, "a", false, false },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.note, c.caret);
            send(e, c.events);
            EXPECT_EQ(text(e), c.after) << c.name;
            EXPECT_EQ(e.slash_menu.has_value(), c.slash) << c.name;
            EXPECT_EQ(e.link_menu.has_value(), c.links) << c.name;
        }
    }

    TEST_F(Input, CompositionShowsThenCommitsOnce)
    {
        Editor e = editor_on("ab", 1);
        using K = gui::input::ImeKind;
        // Each preedit replaces the one before it, so the last one is what remains. It is kept
        // apart from the document until the commit.
        send(e, { ime(K::Enabled), ime(K::Preedit, "に"), ime(K::Preedit, "にほ"), ime(K::Preedit, "日本") });
        EXPECT_EQ(e.preedit, "日本");
        // The input method is still using these keys, so neither the text nor the caret at 1 may
        // change.
        send(e, { press(Key::Backspace), press(Key::ArrowLeft), typed("z") });
        EXPECT_EQ(text(e), "ab");
        EXPECT_EQ(head(e), 1u);
        // The commit inserts two characters at 1, which puts the caret at 3. The Disabled that
        // follows must not insert them a second time.
        send(e, { ime(K::Commit, "日本"), ime(K::Disabled) });
        EXPECT_EQ(text(e), "a日本b");
        EXPECT_EQ(head(e), 3u);
        EXPECT_FALSE(e.preedit);

        // An empty preedit ends the composition; so does the input method
        // going away, which would otherwise leave every key swallowed.
        send(e, { ime(K::Preedit, "x"), ime(K::Preedit, "") });
        EXPECT_FALSE(e.preedit);
        // The abandoned x never reaches the text. The exclamation mark does, at offset 3, which
        // shows that typing works again once the input method is gone.
        send(e, { ime(K::Preedit, "x"), ime(K::Disabled), typed("!") });
        EXPECT_EQ(text(e), "a日本!b");
    }

    TEST_F(Input, KeysGoToMenusThenCommandsThenTheKeyTable)
    {
        // An open slash menu takes Escape before anything else does.
        Editor menu = editor_on("a b", 1);
        // Two carets reveal who handled the key. Without a menu Escape would drop all but the
        // primary caret, so finding both still there proves that it went no further than the menu.
        menu.document.set_selections({ Selection::caret(1), Selection::caret(3) });
        menu.slash_menu = slash::MenuState {};
        send(menu, { press(Key::Escape) });
        EXPECT_FALSE(menu.slash_menu);
        EXPECT_EQ(menu.document.selections().size(), 2u);

        // Commands match key, Ctrl, Alt and Shift; the first in registry order wins.
        struct Case {
            char const* name;
            // Pairs of command id and shortcut, applied to an empty user keymap. An empty shortcut
            // leaves the command without a key, which is how bold gives up Ctrl+B to italic.
            std::vector<std::pair<char const*, char const*>> bindings;
            gui::Event key;
            char const* after;
        };
        // The caret sits inside "word" with nothing selected, so the formatting commands take in
        // the whole word. In the last row undo and bold share Ctrl+Z: undo has nothing to take
        // back and the text stays as it is, whereas bold would have added asterisks.
        Case const cases[] = {
            { "Ctrl+B is bold by default", {}, press(Key::B, ctrl()), "**word** two" },
            { "Ctrl+Shift+B is nothing", {},
                press(Key::B,
                    [] {
                        gui::Modifiers m = ctrl();
                        m.shift = true;
                        return m;
                    }()),
                "word two" },
            { "Alt+B is nothing", {}, press(Key::B, alt()), "word two" },
            { "a user binding replaces the default", { { "italic", "Ctrl+B" }, { "bold", "" } }, press(Key::B, ctrl()),
                "*word* two" },
            { "a binding on a free key", { { "highlight", "F5" } }, press(Key::F5), "==word== two" },
            { "undo comes before bold in the registry", { { "bold", "Ctrl+Z" } }, press(Key::Z, ctrl()), "word two" },
        };
        for (Case const& c : cases) {
            // The fixture's keymap lives through the whole loop, so without this reset the
            // bindings of one row would still apply in the next.
            keymap = {};
            for (auto const& [id, shortcut] : c.bindings)
                ASSERT_TRUE(keymap.apply_line(id, shortcut)) << c.name;
            Editor e = editor_on("word two", 2);
            send(e, { c.key });
            EXPECT_EQ(text(e), c.after) << c.name;
        }
        keymap = {};

        // An id the editor does not run goes to the application unchanged.
        registry.register_spec(wendle_ui::commands::CommandSpec("plug.thing", "Plug", "Thing")
                                   .in_scope(wendle_ui::keymap::Scope::Editor)
                                   .with_shortcut(wendle_ui::keymap::parse("F6")));
        Editor e = editor_on("x");
        send(e, { press(Key::F6) });
        // The editor queues the id for the application to run. The keymap was cleared above, so F6
        // comes from the command's own default shortcut.
        EXPECT_EQ(e.app_commands, std::vector<std::string> { "plug.thing" });
    }

    TEST_F(Input, KeyTable)
    {
        struct Case {
            char const* name;
            char const* note;
            std::vector<Selection> selections;
            std::vector<gui::Event> keys;
            char const* after;
            std::vector<Selection> selected;
        };
        // Word steps stop at the near edge of the gap: forward from 0 in "one two" ends at 3, the
        // end of the word, and backward from 7 ends at 4, the start of one. Extending keeps the
        // anchor, so Ctrl+Shift+Home from 3 gives anchor 3 and head 0. Escape works in two stages:
        // several carets become the primary one, and a lone selection then collapses to its head.
        // Two auto-repeats of Backspace remove two characters.
        std::vector<Case> const cases = {
            { "Enter continues a list", "- a", { Selection::caret(3) }, { press(Key::Enter) }, "- a\n- ",
                { Selection::caret(6) } },
            { "Shift+Enter does not", "- a", { Selection::caret(3) }, { press(Key::Enter, shift()) }, "- a\n",
                { Selection::caret(4) } },
            { "Escape keeps the primary of three carets", "abcdef",
                { Selection::caret(1), Selection::caret(3), Selection::caret(5) }, { press(Key::Escape) }, "abcdef",
                { Selection::caret(5) } },
            { "Escape again collapses it", "abcdef", { Selection::range(1, 4) }, { press(Key::Escape) }, "abcdef",
                { Selection::caret(4) } },
            { "Ctrl+Right steps a word", "one two", { Selection::caret(0) }, { press(Key::ArrowRight, ctrl()) },
                "one two", { Selection::caret(3) } },
            { "Alt+Left steps a word back", "one two", { Selection::caret(7) }, { press(Key::ArrowLeft, alt()) },
                "one two", { Selection::caret(4) } },
            { "Shift+Right extends by a character", "one", { Selection::caret(0) }, { press(Key::ArrowRight, shift()) },
                "one", { Selection::range(0, 1) } },
            { "Ctrl+Backspace deletes a word", "one two", { Selection::caret(7) }, { press(Key::Backspace, ctrl()) },
                "one ", { Selection::caret(4) } },
            { "Ctrl+Delete deletes a word forward", "one two", { Selection::caret(0) }, { press(Key::Delete, ctrl()) },
                " two", { Selection::caret(0) } },
            { "Delete a character", "one", { Selection::caret(0) }, { press(Key::Delete) }, "ne",
                { Selection::caret(0) } },
            { "Ctrl+End goes to the text's end", "a\nb\nc", { Selection::caret(0) }, { press(Key::End, ctrl()) },
                "a\nb\nc", { Selection::caret(5) } },
            { "Ctrl+Shift+Home selects to the start", "a\nb\nc", { Selection::caret(3) },
                { press(Key::Home,
                    [] {
                        gui::Modifiers m = ctrl();
                        m.shift = true;
                        return m;
                    }()) },
                "a\nb\nc", { Selection::range(3, 0) } },
            { "End goes to the line's end", "abc\ndef", { Selection::caret(1) }, { press(Key::End) }, "abc\ndef",
                { Selection::caret(3) } },
            { "Tab indents a line", "a", { Selection::caret(0) }, { press(Key::Tab) }, "\ta", { Selection::caret(1) } },
            { "Shift+Tab outdents", "\ta", { Selection::caret(1) }, { press(Key::Tab, shift()) }, "a",
                { Selection::caret(0) } },
            { "a repeat is a press", "abc", { Selection::caret(3) },
                { gui::input::KeyEvent { Key::Backspace, true, true, {} },
                    gui::input::KeyEvent { Key::Backspace, true, true, {} } },
                "a", { Selection::caret(1) } },
            { "Space and Insert do nothing", "a", { Selection::caret(0) }, { press(Key::Space), press(Key::Insert) },
                "a", { Selection::caret(0) } },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.note);
            // The last selection given is the primary one.
            e.document.set_selection(c.selections.front());
            for (std::size_t i = 1; i < c.selections.size(); ++i)
                e.document.add_selection(c.selections[i]);
            send(e, c.keys);
            EXPECT_EQ(text(e), c.after) << c.name;
            // The selections are rebuilt from anchor and head, which leaves out any remembered x
            // that a key has set. The direction is kept, so 3 to 0 is not the same as 0 to 3.
            std::vector<Selection> ends;
            for (Selection const& s : e.document.selections())
                ends.push_back(Selection::range(s.anchor, s.head));
            EXPECT_EQ(ends, c.selected) << c.name;
        }

        // Enter in a code file keeps to the indentation.
        Editor code = editor_on("- a", 3);
        // The same "- a" continued the list in the table above. Once the editor holds code, the
        // dash is no list marker and the new line starts empty.
        code.set_code("python");
        send(code, { press(Key::Enter) });
        EXPECT_EQ(text(code), "- a\n");
    }

    TEST_F(Input, PageKeysMoveTheRowsInViewLessTwo)
    {
        struct Case {
            float height;
            float font;
            std::size_t rows;
        };
        // A page is never less than one row, even with a negative height or a font size of zero,
        // so the page keys still move in a tiny or not yet measured view. A height of 600 at size
        // 16 gives 20, which means 22 rows in view.
        Case const cases[]
            = { { 600, 16, 20 }, { 84, 16, 1 }, { 26, 16, 1 }, { -5, 16, 1 }, { 600, 0, 1 }, { 1000, 20, 28 } };
        for (Case const& c : cases)
            EXPECT_EQ(motion::page_rows(c.height, c.font), c.rows) << c.height << " at " << c.font;

        // Sixty lines are well over one page of 20, so the end of the text does not cut the step
        // short. Each line takes five characters with its line feed.
        std::string note;
        for (int i = 0; i < 60; ++i)
            note += "line\n";
        Editor e = editor_on(note, 0);
        // Height and font size match the first row of the table, so the key must move by the same
        // 20 rows that page_rows gave.
        e.view_height = 600.0f;
        e.font_size = 16.0f;
        send(e, { press(Key::PageDown) });
        EXPECT_EQ(e.document.text().line_of(head(e)), 20u);
        send(e, { press(Key::PageUp, shift()) });
        EXPECT_EQ(e.document.selections().front().anchor, 100u);
        EXPECT_EQ(head(e), 0u);
    }

    TEST(InputFrame, CopyAndCutGoThroughTheClipboard)
    {
        struct Case {
            char const* name;
            std::vector<Selection> selections;
            gui::Event event;
            char const* clip;
            char const* after;
        };
        // In this note "two" starts at 4 and "three" at 8. A bare caret stands for its whole line
        // with the line feed, and "three" is copied with one although the text ends without it.
        // With two carets at 1 and 9, copy takes the line of the primary caret, the one at 9.
        Case const cases[] = {
            { "copy at a caret takes its line", { Selection::caret(5) }, gui::input::CopyEvent {}, "two\n",
                "one\ntwo\nthree" },
            { "only the primary caret's line", { Selection::caret(1), Selection::caret(9) }, gui::input::CopyEvent {},
                "three\n", "one\ntwo\nthree" },
            { "copy of a selection", { Selection::range(1, 6) }, gui::input::CopyEvent {}, "ne\ntw",
                "one\ntwo\nthree" },
            { "cut widens carets to whole lines", { Selection::caret(5) }, gui::input::CutEvent {}, "two\n",
                "one\nthree" },
            { "cut of a selection", { Selection::range(0, 2) }, gui::input::CutEvent {}, "on", "e\ntwo\nthree" },
        };
        for (Case const& c : cases) {
            Screen s;
            Editor e = editor_on("one\ntwo\nthree");
            // The editor gets the focus in a frame of its own before the selections are set, so
            // the clipboard event arrives in a later frame with the carets as the row gives them.
            s.focus(e, { 640, 100 }, 1.0);
            // The last selection given is the primary one.
            e.document.set_selection(c.selections.front());
            for (std::size_t i = 1; i < c.selections.size(); ++i)
                e.document.add_selection(c.selections[i]);
            // The event goes through a full frame here, and the copied text is read from that
            // frame's output.
            gui::FullOutput const& out = s.run(e, { c.event }, 1.1);
            EXPECT_EQ(out.platform_output.copied_text, std::optional<std::string>(c.clip)) << c.name;
            EXPECT_EQ(e.document.text().to_string(), c.after) << c.name;
        }
    }

} // namespace input_tests
} // namespace wendle_editor
