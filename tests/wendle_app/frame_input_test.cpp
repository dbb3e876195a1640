// A frame's input taken in order: shortcuts run, and a press moves the
// keyboard focus, before the editors take the frame's typing, so keys typed
// just before either, in the same frame, must still reach the note they
// were typed into.

#include <gtest/gtest.h>

#include "screen.hpp"
#include "wendle_editor/editor.hpp"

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
        for (int settle = 0; settle < 3; ++settle)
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

} // namespace frame_input_tests
