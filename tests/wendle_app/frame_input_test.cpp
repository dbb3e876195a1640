// A frame's input taken in order: shortcuts run, and a press moves the
// keyboard focus, before the editors take the frame's typing, so keys typed
// just before either, in the same frame, must still reach the note they
// were typed into.

#include <gtest/gtest.h>

#include <SDL.h>

#include <deque>

#include "gui/platform/sdl.hpp"
#include "screen.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/sidebar/tree.hpp"

namespace frame_input_tests {

using gui::input::Event;
using wendle_test::Files;
using wendle_test::Screen;

Event text(char const* t)
{
    return gui::input::TextEvent { t };
}

Event key(gui::input::Key key, bool command)
{
    gui::input::Modifiers m;
    m.ctrl = true;
    m.command = command;
    return gui::input::KeyEvent { key, true, false, m };
}

std::string text_of(Screen& s, std::string const& name)
{
    return s.tab(name)->editor->document.text().to_string();
}

/// Two notes open, "B.md" in front with the caret at its start.
struct TwoNotes : Screen {
    TwoNotes()
        : Screen(Files { { "A.md", "# A\n" }, { "B.md", "# B\n" } })
    {
        open("A.md");
        frame();
        open("B.md");
        frame();
    }
};

TEST(FrameInput, KeysTypedBeforeAShortcutReachTheNoteTheyWereTypedInto)
{
    Event const next_tab = key(gui::input::Key::Tab, false);
    Event const close_tab = key(gui::input::Key::W, true);
    struct Case {
        char const* name;
        std::vector<Event> frame;
        char const* a;
        char const* b;
        bool b_open;
    };
    Case const cases[] = {
        { "typed, then to the next tab", { text("x"), next_tab }, "# A\n", "x# B\n", true },
        { "to the next tab, then typed", { next_tab, text("y") }, "y# A\n", "# B\n", true },
        { "back and forth", { text("x"), next_tab, text("y"), next_tab, text("z") }, "y# A\n", "xz# B\n", true },
        { "typed, then the tab closed", { text("x"), close_tab }, "# A\n", "x# B\n", false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TwoNotes s;
        s.frame(c.frame);
        // Each turn between typing and a shortcut waits for a frame of its own.
        for (int settle = 0; settle < 5; ++settle)
            s.frame();
        ASSERT_TRUE(s.tab("A.md"));
        EXPECT_EQ(text_of(s, "A.md"), c.a);
        EXPECT_EQ(s.tab("B.md") != nullptr, c.b_open);
        if (c.b_open) {
            EXPECT_EQ(text_of(s, "B.md"), c.b);
        } else {
            (void)wendle_core::later::wait();
            EXPECT_EQ(wendle_test::read_file(s.notes / "B.md"), c.b) << "closing saved what was typed";
        }
    }
}

TEST(FrameInput, KeysTypedRightAfterTheQuickOpenKeyReachThePalette)
{
    // On a busy machine the palette's key and the name typed after it come
    // in one frame, before the palette's field has the keyboard.
    Event const quick_open = key(gui::input::Key::P, true);
    Event const select_all = key(gui::input::Key::A, true);
    Event const enter = gui::input::KeyEvent { gui::input::Key::Enter, true, false, {} };
    struct Case {
        char const* name;
        std::vector<Event> frame;
        char const* query; // none: the palette answered and closed
        char const* front = "# B\n"; // the note in front once it did
    };
    Case const cases[] = {
        { "a name", { quick_open, text("Pack") }, "Pack" },
        { "everything selected, then a name", { quick_open, select_all, text("Pack") }, "Pack" },
        // Enter picks among the rows of the name typed before it, never
        // among those listed for what the field held a moment before.
        { "a name, then Enter", { quick_open, text("A"), enter }, nullptr, "# A\n" },
        { "the other name, then Enter", { quick_open, text("B"), enter }, nullptr, "# B\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TwoNotes s;
        s.frame(c.frame);
        for (int settle = 0; settle < 3; ++settle)
            s.frame();
        EXPECT_EQ(text_of(s, "B.md"), "# B\n") << "nothing typed reached the note behind the palette";
        EXPECT_EQ(text_of(s, "A.md"), "# A\n");
        if (c.query) {
            ASSERT_TRUE(s.app->modals().palette && s.app->chrome().palette);
            EXPECT_EQ(s.app->chrome().palette->query, c.query);
        } else {
            EXPECT_FALSE(s.app->modals().palette) << "Enter went to the palette";
            EXPECT_EQ(s.app->front_text(), std::optional<std::string>(c.front)) << "Enter opened the name's note";
        }
    }

    // Opened from elsewhere (the title bar's field, a menu), the palette's
    // field has the keyboard once it is drawn: what comes before waits.
    TwoNotes s;
    s.app->open_palette("");
    s.frame({ select_all, text("Pack") });
    s.frame();
    EXPECT_EQ(text_of(s, "B.md"), "# B\n");
    ASSERT_TRUE(s.app->modals().palette && s.app->chrome().palette);
    EXPECT_EQ(s.app->chrome().palette->query, "Pack");
}

TEST(FrameInput, KeysTypedJustBeforeAClickOnAnotherTabStayInTheirNote)
{
    TwoNotes s;
    // The other tab's title in the strip, the topmost "A" drawn.
    std::optional<gui::Pos2> at;
    for (auto const& shown : wendle_test::texts(s.frame(), "A")) {
        if (!at || shown.pos.y < at->y)
            at = gui::Pos2 { shown.pos.x + 3, shown.pos.y + 6 };
    }
    ASSERT_TRUE(at);
    using gui::input::PointerButton;
    s.frame({ gui::input::PointerMovedEvent { *at } });
    s.frame({ text("x"), gui::input::PointerButtonEvent { *at, PointerButton::Primary, true, {} } });
    s.frame({ gui::input::PointerButtonEvent { *at, PointerButton::Primary, false, {} } });
    s.frame();
    EXPECT_EQ(s.app->front_text(), std::optional<std::string>("# A\n")) << "the click brought the other tab forward";
    EXPECT_EQ(text_of(s, "B.md"), "x# B\n") << "the key typed before it is in its note";
}

/// One key as SDL delivers it: the press, the text it typed (none for a
/// key that types nothing, such as a dead key), and the release.
struct Stroke {
    SDL_Keycode sym;
    std::uint16_t mod;
    char const* typed;
};

/// With `text_input` off (the input method turned off by the frame before
/// they were read), SDL gives the keys no text.
std::vector<Event> as_sdl_delivers(std::vector<Stroke> const& strokes, bool text_input = true)
{
    gui::platform::sdl::EventTranslator translator;
    gui::input::RawInput raw;
    for (Stroke const& s : strokes) {
        SDL_Event down {};
        down.type = SDL_KEYDOWN;
        down.key.keysym.sym = s.sym;
        down.key.keysym.mod = s.mod;
        translator.translate(down, raw);
        if (*s.typed && text_input) {
            SDL_Event text {};
            text.type = SDL_TEXTINPUT;
            std::snprintf(text.text.text, sizeof text.text.text, "%s", s.typed);
            translator.translate(text, raw);
        }
        SDL_Event up = down;
        up.type = SDL_KEYUP;
        translator.translate(up, raw);
    }
    return std::move(raw.events);
}

TEST(FrameInput, AKeyAShortcutTookTypesNothingAndRealTextStillTypes)
{
    // X11 gives Ctrl+= its "=" (only letters turn into control characters,
    // which SDL drops), so each of these reaches the frame as a press and
    // its text.
    constexpr std::uint16_t CTRL = KMOD_LCTRL;
    struct Case {
        char const* name;
        std::vector<Stroke> strokes;
        char const* b;
        float zoom;
        char const* front = "B.md";
    };
    Case const cases[] = {
        { "Ctrl+= zooms in", { { SDLK_EQUALS, CTRL, "=" } }, "# B\n", 1.1f },
        { "Ctrl+- and the keypad's minus zoom out", { { SDLK_MINUS, CTRL, "-" }, { SDLK_KP_MINUS, CTRL, "-" } },
            "# B\n", 0.8f },
        { "Ctrl+0 resets the zoom", { { SDLK_EQUALS, CTRL, "=" }, { SDLK_0, CTRL, "0" } }, "# B\n", 1.0f },
        { "Ctrl+1 picks the first tab", { { SDLK_1, CTRL, "1" } }, "# B\n", 1.0f, "A.md" },
        { "Ctrl++ and the keypad's plus are no shortcuts and type nothing either",
            { { SDLK_EQUALS, CTRL | KMOD_LSHIFT, "+" }, { SDLK_KP_PLUS, CTRL, "+" } }, "# B\n", 1.0f },
        { "typing around a shortcut stays", { { SDLK_EQUALS, 0, "=" }, { SDLK_EQUALS, CTRL, "=" }, { SDLK_x, 0, "x" } },
            "=x# B\n", 1.1f },
        // AltGr is Alt to SDL; a dead key's press is one the toolkit doesn't
        // name, and the letter after it types the accented one.
        { "AltGr and a dead key type their text",
            { { SDLK_q, KMOD_RALT, "@" }, { SDLK_UNKNOWN, 0, "" }, { SDLK_e, 0, "é" } }, "@é# B\n", 1.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TwoNotes s;
        s.frame(as_sdl_delivers(c.strokes));
        for (int settle = 0; settle < 3; ++settle)
            s.frame();
        EXPECT_EQ(text_of(s, "A.md"), "# A\n");
        EXPECT_EQ(text_of(s, "B.md"), c.b);
        EXPECT_NEAR(s.headless.ctx().zoom_factor(), c.zoom, 1e-4f);
        EXPECT_EQ(s.app->front_tab()->path.filename(), c.front);
    }
}

TEST(FrameInput, AShortcutsKeyTypesNothingIntoThePaletteOrByAnEditorCommand)
{
    // The palette's field: Ctrl+= zooms, and only "x" is typed.
    TwoNotes s;
    s.frame(as_sdl_delivers({ { SDLK_p, KMOD_LCTRL, "" } }));
    s.frame();
    ASSERT_TRUE(s.app->modals().palette && s.app->chrome().palette);
    s.frame(as_sdl_delivers({ { SDLK_EQUALS, KMOD_LCTRL, "=" }, { SDLK_x, 0, "x" } }));
    s.frame();
    EXPECT_EQ(s.app->chrome().palette->query, "x");
    EXPECT_NEAR(s.headless.ctx().zoom_factor(), 1.1f, 1e-4f);

    // With Alt the key keeps its text (it may be AltGr's): an application
    // command and one of the editor's own on such keys run, and what their
    // keys typed is not typed.
    TwoNotes t;
    std::optional<wendle_ui::keymap::Shortcut> const alt_equals = wendle_ui::keymap::parse("Alt+Equals");
    std::optional<wendle_ui::keymap::Shortcut> const alt_slash = wendle_ui::keymap::parse("Alt+Slash");
    ASSERT_TRUE(alt_equals && alt_slash);
    (void)t.app->settings_mut().keymap.set(t.app->registries().commands, "view.zoom_in", alt_equals);
    (void)t.app->settings_mut().keymap.set(t.app->registries().commands, "duplicate_line", alt_slash);
    t.frame(as_sdl_delivers({ { SDLK_EQUALS, KMOD_LALT, "=" }, { SDLK_SLASH, KMOD_LALT, "/" } }));
    t.frame();
    EXPECT_EQ(text_of(t, "B.md"), "# B\n# B\n");
    EXPECT_NEAR(t.headless.ctx().zoom_factor(), 1.1f, 1e-4f);
}

TEST(FrameInput, MovingTheKeyboardIntoTheNoteLeavesItsTextAsItWas)
{
    using gui::input::Key;
    Event const f6 = gui::input::KeyEvent { Key::F6, true, false, {} };
    gui::input::Modifiers shift;
    shift.shift = true;
    Event const tab = gui::input::KeyEvent { Key::Tab, true, false, {} };
    Event const back_tab = gui::input::KeyEvent { Key::Tab, true, false, shift };
    struct Way {
        char const* name;
        std::vector<Event> first; // each in a frame of its own, from the note
        std::optional<Event> step; // then pressed, a frame each, until the note has the keyboard
        bool click = false;
    };
    Way const ways[] = {
        { "F6 to the tab, Tab through the formatting bar", { f6 }, tab },
        { "F6 to the tab, Shift+Tab round", { f6 }, back_tab },
        { "F6 round the regions", { f6, f6, f6 }, std::nullopt },
        { "F6 to the tab, a click in the note", { f6 }, std::nullopt, true },
    };
    struct Note {
        char const* name;
        char const* text;
        std::size_t caret;
        char const* typed; // "x" typed once the note has the keyboard
    };
    Note const notes[] = {
        { "an empty note", "", 0, "x" },
        { "the caret at a heading", "# Gamma\n", 0, "x# Gamma\n" },
        { "the caret mid-line", "alpha beta\n", 5, "alphax beta\n" },
    };
    for (Way const& way : ways) {
        for (Note const& note : notes) {
            SCOPED_TRACE(std::string(way.name) + ", " + note.name);
            Screen s(Files { { "Note.md", note.text } });
            s.open("Note.md");
            s.frame();
            wendle_editor::Editor& editor = *s.tab("Note.md")->editor;
            editor.place_selection(note.caret, note.caret);
            s.frame();
            gui::Context& ctx = s.headless.ctx();
            auto in_note = [&] { return gui::has_focus(ctx, gui::Id { editor.id }); };
            ASSERT_TRUE(in_note());
            for (Event const& e : way.first)
                s.frame({ e });
            if (way.step || way.click) {
                ASSERT_FALSE(in_note()) << "F6 took the keyboard out of the note";
            }
            for (int tries = 0; way.step && !in_note() && tries < 200; ++tries)
                s.frame({ *way.step });
            if (way.click) {
                std::optional<gui::Rect> const body = s.control(gui::Id { editor.id });
                ASSERT_TRUE(body);
                s.click(body->center());
            }
            s.frame();
            ASSERT_TRUE(in_note()) << "the keyboard reached the note";
            EXPECT_EQ(text_of(s, "Note.md"), note.text) << "moving the keyboard there edited nothing";
            // Long enough for a save of anything typed.
            s.frame({}, 5.0);
            (void)wendle_core::later::wait();
            EXPECT_EQ(wendle_test::read_file(s.notes / "Note.md"), note.text) << "nor did a save write anything";
            if (way.click)
                continue; // the click put the caret where it pressed
            s.frame({ text("x") });
            EXPECT_EQ(text_of(s, "Note.md"), note.typed) << "typing lands at the caret the note had";
        }
    }
}

/// The strokes that type `text` (letters and spaces), as SDL delivers them.
std::vector<Stroke> typing(std::string_view text)
{
    std::vector<Stroke> strokes;
    // A deque keeps each text where it is as more are added.
    static std::deque<std::string> kept;
    for (char c : text) {
        kept.emplace_back(1, c);
        bool const upper = c >= 'A' && c <= 'Z';
        SDL_Keycode const sym = upper ? SDL_Keycode(c - 'A' + 'a') : SDL_Keycode(c);
        strokes.push_back({ sym, std::uint16_t(upper ? KMOD_LSHIFT : 0), kept.back().c_str() });
    }
    return strokes;
}

std::vector<Stroke> joined(std::initializer_list<std::vector<Stroke>> parts)
{
    std::vector<Stroke> all;
    for (auto const& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(FrameInput, KeysTypedAfterQuickOpensEnterAllReachTheOpenedNote)
{
    Stroke const quick_open { SDLK_p, KMOD_LCTRL, "" };
    Stroke const enter { SDLK_RETURN, 0, "" };
    auto const name = typing("Gamma");
    auto const after = typing(" and more");
    struct Case {
        char const* name;
        std::vector<std::vector<Stroke>> frames;
    };
    std::vector<std::vector<Stroke>> one_a_frame { { quick_open } };
    for (Stroke const& s : name)
        one_a_frame.push_back({ s });
    one_a_frame.push_back({ enter });
    for (Stroke const& s : after)
        one_a_frame.push_back({ s });
    Case const cases[] = {
        { "all in one frame", { joined({ { quick_open }, name, { enter }, after }) } },
        { "the name and Enter in one frame, then the rest", { { quick_open }, joined({ name, { enter }, after }) } },
        { "Enter and what follows in one frame", { { quick_open }, name, joined({ { enter }, after }) } },
        { "Enter, then what follows", { { quick_open }, name, { enter }, after } },
        { "a key a frame", one_a_frame },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(Files { { "A.md", "# A\n" }, { "Gamma.md", "# Gamma\n" } });
        s.open("A.md");
        s.frame();
        for (auto const& strokes : c.frames)
            s.frame(as_sdl_delivers(strokes));
        for (int settle = 0; settle < 5; ++settle)
            s.frame();
        EXPECT_FALSE(s.app->modals().palette);
        ASSERT_TRUE(s.tab("Gamma.md")) << "Enter opened the name's note";
        EXPECT_EQ(text_of(s, "Gamma.md"), " and more# Gamma\n")
            << "every key after the Enter, at the caret it opens with";
        EXPECT_EQ(text_of(s, "A.md"), "# A\n");
    }

    // A note with front matter opens with the caret after its closing marker.
    Screen s(Files { { "A.md", "# A\n" }, { "Meta.md", "---\ntags: x\n---\n# Meta\n" } });
    s.open("A.md");
    s.frame();
    s.frame(as_sdl_delivers(joined({ { quick_open }, typing("Meta"), { enter }, typing("xy") })));
    for (int settle = 0; settle < 5; ++settle)
        s.frame();
    ASSERT_TRUE(s.tab("Meta.md"));
    EXPECT_EQ(text_of(s, "Meta.md"), "---\ntags: x\n---\nxy# Meta\n");
}

/// The window as SDL feeds it: the keys typed while a frame runs are read
/// after it, with their text only while that frame left the input method on.
struct Window {
    Screen& screen;
    bool text_input = false;
    void frame(std::vector<Stroke> const& strokes = {})
    {
        text_input = screen.frame(as_sdl_delivers(strokes, text_input)).platform_output.ime.has_value();
    }
};

TEST(FrameInput, KeysTypedWhereTheyAreForTheNoteOrThePaletteKeepTheirText)
{
    Stroke const quick_open { SDLK_p, KMOD_LCTRL, "" };
    Stroke const enter { SDLK_RETURN, 0, "" };
    struct Case {
        char const* name;
        bool from_the_row; // Enter on Gamma's row in the sidebar, not in the palette
        std::vector<std::vector<Stroke>> frames;
    };
    Case const cases[] = {
        { "quick open, then the keys", false, { { quick_open }, typing("Gamma"), { enter }, typing("QUICK ") } },
        { "quick open, a key a frame", false,
            { { quick_open }, typing("Gamma"), { enter }, typing("Q"), typing("U"), typing("ICK ") } },
        { "the name's first key right after the palette's", false,
            { { quick_open }, typing("G"), typing("amma"), { enter }, typing("QUICK ") } },
        { "Enter on the note's row", true, { { enter }, typing("QUICK ") } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(Files { { "Alpha.md", "# Alpha\n" }, { "Gamma.md", "# Gamma\n" } });
        s.open("Alpha.md");
        s.frame();
        Window window { s };
        window.frame();
        ASSERT_TRUE(window.text_input) << "the note's editor has the input method on";
        if (c.from_the_row) {
            gui::Id const row = wendle_ui::sidebar::row_id(s.notes / "Gamma.md");
            ASSERT_TRUE(s.control(row));
            gui::request_focus(s.headless.ctx(), row);
            window.frame();
        }
        for (auto const& strokes : c.frames)
            window.frame(strokes);
        for (int settle = 0; settle < 4; ++settle)
            window.frame();
        EXPECT_FALSE(s.app->modals().palette);
        ASSERT_TRUE(s.tab("Gamma.md")) << "Enter opened the note";
        EXPECT_EQ(text_of(s, "Gamma.md"), "QUICK # Gamma\n") << "every key typed on, with its text, at the caret";
        EXPECT_EQ(text_of(s, "Alpha.md"), "# Alpha\n");
    }

    // With the tree holding the keyboard (a press below its rows), what is
    // typed is the note's, and so is the palette's when typed on at once
    // after its key, read with it before the palette is drawn.
    struct InTheTree {
        char const* name;
        std::vector<std::vector<Stroke>> frames;
        char const* note;
        char const* query; // none: the palette stays shut
    };
    InTheTree const tree_cases[] = {
        { "typed in the tree", { typing("Q"), typing("Z") }, "QZ# Alpha\n", nullptr },
        { "the palette's key and a name", { joined({ { quick_open }, typing("Gamma") }) }, "# Alpha\n", "Gamma" },
        { "the palette's key, then a name", { { quick_open }, typing("Gamma") }, "# Alpha\n", "Gamma" },
    };
    for (InTheTree const& c : tree_cases) {
        SCOPED_TRACE(c.name);
        Screen s(Files { { "Alpha.md", "# Alpha\n" }, { "Gamma.md", "# Gamma\n" } });
        s.open("Alpha.md");
        s.frame();
        Window window { s };
        window.frame();
        std::optional<gui::Rect> const last = s.control(wendle_ui::sidebar::row_id(s.notes / "Gamma.md"));
        ASSERT_TRUE(last);
        gui::Pos2 const below { last->center().x, last->max.y + 120.0f };
        using gui::input::PointerButton;
        s.frame({ gui::input::PointerMovedEvent { below } });
        s.frame({ gui::input::PointerButtonEvent { below, PointerButton::Primary, true, {} } });
        window.text_input = s.frame({ gui::input::PointerButtonEvent { below, PointerButton::Primary, false, {} } })
                                .platform_output.ime.has_value();
        ASSERT_TRUE(gui::has_focus(s.headless.ctx(), wendle_ui::sidebar::keys_id()));
        for (auto const& strokes : c.frames)
            window.frame(strokes);
        window.frame();
        EXPECT_EQ(text_of(s, "Alpha.md"), c.note);
        if (c.query) {
            ASSERT_TRUE(s.app->modals().palette && s.app->chrome().palette);
            EXPECT_EQ(s.app->chrome().palette->query, c.query);
        }
    }
}

TEST(FrameInput, KeysTypedAfterTheSidebarOpensOrTakesTheKeyboardAreNeverDropped)
{
    Event const enter = gui::input::KeyEvent { gui::input::Key::Enter, true, false, {} };
    Event const enter_up = gui::input::KeyEvent { gui::input::Key::Enter, false, false, {} };
    struct Case {
        char const* name;
        char const* note; // the row Enter is pressed on
        std::vector<std::vector<Event>> frames;
        char const* after;
    };
    Case const cases[] = {
        { "Enter and a key in one frame", "Beta.md", { { enter, text("Q"), enter_up } }, "Q# Beta\n" },
        { "Enter, then a key", "Beta.md", { { enter, enter_up }, { text("Q") } }, "Q# Beta\n" },
        { "Enter, a frame, then a key", "Beta.md", { { enter, enter_up }, {}, { text("Q") } }, "Q# Beta\n" },
        { "a note with front matter", "Meta.md", { { enter, text("Q"), enter_up } }, "---\ntags: x\n---\nQ# Meta\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(Files {
            { "Alpha.md", "# Alpha\n" }, { "Beta.md", "# Beta\n" }, { "Meta.md", "---\ntags: x\n---\n# Meta\n" } });
        s.open("Alpha.md");
        s.frame();
        s.frame();
        // The row has the keyboard as after Tab reached it.
        gui::Id const row = wendle_ui::sidebar::row_id(s.notes / c.note);
        ASSERT_TRUE(s.control(row));
        gui::request_focus(s.headless.ctx(), row);
        s.frame();
        ASSERT_TRUE(gui::has_focus(s.headless.ctx(), row));
        for (auto const& events : c.frames)
            s.frame(events);
        for (int settle = 0; settle < 4; ++settle)
            s.frame();
        ASSERT_TRUE(s.tab(c.note)) << "Enter opened the note";
        EXPECT_EQ(s.app->front_tab()->path, s.notes / c.note);
        EXPECT_EQ(text_of(s, c.note), c.after) << "the key reached the note at the caret it opened with";
        EXPECT_EQ(text_of(s, "Alpha.md"), "# Alpha\n");
        wendle_editor::Editor const& editor = *s.tab(c.note)->editor;
        EXPECT_TRUE(gui::has_focus(s.headless.ctx(), gui::Id { editor.id })) << "the note has the keyboard";
    }

    // A click on the sidebar's room below its last row: what is typed next
    // is not dropped.
    for (bool one_frame : { true, false }) {
        SCOPED_TRACE(one_frame ? "the click and a key in one frame" : "a key after the click");
        Screen s(Files { { "Alpha.md", "# Alpha\n" }, { "Beta.md", "# Beta\n" } });
        s.open("Alpha.md");
        s.frame();
        s.frame();
        std::optional<gui::Rect> const last = s.control(wendle_ui::sidebar::row_id(s.notes / "Beta.md"));
        ASSERT_TRUE(last);
        gui::Pos2 const below { last->center().x, last->max.y + 120.0f };
        using gui::input::PointerButton;
        s.frame({ gui::input::PointerMovedEvent { below } });
        s.frame({ gui::input::PointerButtonEvent { below, PointerButton::Primary, true, {} } });
        if (one_frame) {
            s.frame({ gui::input::PointerButtonEvent { below, PointerButton::Primary, false, {} }, text("Q") });
        } else {
            s.frame({ gui::input::PointerButtonEvent { below, PointerButton::Primary, false, {} } });
            s.frame({ text("Q") });
        }
        for (int settle = 0; settle < 4; ++settle)
            s.frame();
        EXPECT_EQ(text_of(s, "Alpha.md"), "Q# Alpha\n") << "the key went on to the note";
    }
}

} // namespace frame_input_tests
