// What plugins hear of the application: the events its producers hand to
// the plugins' event bus, reached by the keys a user presses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen.hpp"
#include "wendle_core/later.hpp"

namespace plugin_events_tests {

namespace fs = std::filesystem;
namespace events = wendle_plugin::events;
using wendle_test::Files;
using wendle_test::Opened;

// Drives a whole application by key and text events and compares what one plugin subscription
// collected with an exact list. The fixture opens a screen on two notes, and its two helpers turn
// a keystroke into a press frame, a release frame and a settling frame. Each test subscribes
// through hear, acts, then reads the list back with taken, so both the contents and the order of
// the events are checked.
struct Typing : wendle_test::Screen {
    Typing()
        : Screen(Files { { "Draft.md", "# Draft\n" }, { "Other.md", "other\n" } })
    {
    }

    /// Presses and lets go of a key with the platform's shortcut modifier
    /// (and Shift when asked), a frame for each and one after.
    void shortcut(gui::Key key, bool shift = false)
    {
        gui::input::Modifiers held;
        // Both modifiers are held so that one helper serves platforms whose shortcuts use either.
        held.ctrl = true;
        held.command = true;
        held.shift = shift;
        frame({ gui::input::KeyEvent { key, true, false, held } });
        frame({ gui::input::KeyEvent { key, false, false, held } });
        frame();
    }

    void press(gui::Key key)
    {
        frame({ gui::input::KeyEvent { key, true, false, {} } });
        frame({ gui::input::KeyEvent { key, false, false, {} } });
        frame();
    }
};

TEST(PluginsHear, SavingRenamingDeletingAndCommandsReachAPluginThatHears)
{
    Typing t;
    t.open("Draft.md");
    t.frame();
    t.frame();
    auto& heard = t.hear({ "note.saved", "note.renamed", "note.deleted", "command.ran" });

    // The caret goes to the start of the note, so "Beans " lands before "# Draft" and the saved
    // file reads "Beans # Draft".
    t.shortcut(gui::Key::Home);
    t.frame({ gui::input::TextEvent { "Beans " } });
    t.shortcut(gui::Key::S);
    // The deferred work has to finish before the file is read.
    ASSERT_TRUE(wendle_core::later::wait());
    ASSERT_EQ(wendle_test::read_file(t.notes / "Draft.md"), "Beans # Draft\n");

    t.press(gui::Key::F2);
    // Without an open rename field the text would not go to the name, so the test stops here.
    ASSERT_TRUE(t.app->sidebar().rename);
    t.frame({ gui::input::TextEvent { "Plan" } });
    t.press(gui::Key::Enter);
    ASSERT_TRUE(fs::exists(t.notes / "Plan.md"));

    t.shortcut(gui::Key::Backspace, true);
    ASSERT_TRUE(t.app->pending());
    t.press(gui::Key::Enter);
    ASSERT_TRUE(wendle_core::later::wait());
    ASSERT_FALSE(fs::exists(t.notes / "Plan.md"));

    // Each command comes before the event of what it did, and the deletion names the renamed path.
    std::vector<events::Event> const expected {
        events::CommandRan { "save" },
        events::NoteSaved { t.notes / "Draft.md" },
        events::CommandRan { "rename_note" },
        events::NoteRenamed { t.notes / "Draft.md", t.notes / "Plan.md" },
        events::CommandRan { "trash_note" },
        events::NoteDeleted { t.notes / "Plan.md" },
    };
    std::vector<events::Event> const got = Opened::taken(heard);
    std::vector<std::string> names;
    for (events::Event const& event : got)
        names.emplace_back(event.name());
    EXPECT_EQ(got, expected) << fmt::format("{}", fmt::join(names, ", "));
}

TEST(PluginsHear, APluginHearsOnlyWhatItSubscribedTo)
{
    Typing t;
    auto& heard = t.hear({ "note.opened" });
    t.open("Draft.md");
    t.open("Other.md");
    // The save command runs here, yet neither its command nor any save may show up in the list.
    t.shortcut(gui::Key::S);
    EXPECT_EQ(Opened::taken(heard),
        (std::vector<events::Event> {
            events::NoteOpened { t.notes / "Draft.md" }, events::NoteOpened { t.notes / "Other.md" } }));
}

} // namespace plugin_events_tests
