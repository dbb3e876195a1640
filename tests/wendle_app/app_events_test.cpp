// The application's own events as a plugin listening to all of them hears
// them: what each action of the user or the application hands the bus, with
// its fields; the pacing of "note.changed"; and what a plugin started while
// the window runs, and one still running when it closes, is told.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "installed_plugin.hpp"
#include "screen.hpp"
#include "wendle_app/app/autosave_steps.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_app/instance.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/trash.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"

namespace app_events_tests {

namespace fs = std::filesystem;
namespace ev = wendle_plugin::events;
using wendle_core::document::Selection;
using wendle_test::Files;
using wendle_test::Opened;

// An Excalidraw document with an empty element list, enough to open as a drawing tab.
constexpr char const* SKETCH = R"({"type":"excalidraw","version":2,"elements":[]})";

// The vault the tests share: two notes and a drawing. The text of Ideas.md matters to the byte,
// because the extraction step below selects a word in it by offset.
struct Heard : wendle_test::Screen {
    Heard()
        : Screen(Files { { "Ideas.md", "# Ideas\nfirst\nsecond\n" }, { "Projects/Plan.md", "# Plan\n" },
            { "art/Sketch.excalidraw", SKETCH } })
    {
    }

    /// Every event a plugin may subscribe to but the paced "note.changed".
    ev::Listener& everything()
    {
        // The note events are named one by one because "note.*" would take in "note.changed" as
        // well, and the typing in the steps would then add events to lists that are compared
        // whole.
        return hear({ "app.*", "vault.*", "note.opened", "note.closed", "note.saved", "note.created", "note.renamed",
            "note.deleted", "drawing.*", "theme.*", "command.*", "hidden.*" });
    }

    // Counts the events equal to a NoteChanged for exactly this path. It empties the listener
    // doing so: events for other paths are dropped too, and a second call sees only what came
    // after the first.
    std::size_t changed_for(ev::Listener& listener, fs::path const& path)
    {
        std::vector<ev::Event> const got = Opened::taken(listener);
        return static_cast<std::size_t>(std::ranges::count(got, ev::Event(ev::NoteChanged { path })));
    }
};

// Runs one app through a list of steps that build on each other: the renamed note is the one
// deleted and then put back, and the extraction counts on the "x" the saving step typed. A step
// moved or taken out changes what the later ones find.
TEST(AppEvents, EachProducerHandsItsEventWithItsFields)
{
    Heard h;
    fs::path const& v = h.notes;
    ev::Listener& heard = h.everything();
    // Filled while the theme step acts and read when its expected events are built.
    std::string theme;
    bool dark = false;
    fs::path const other = h.home.path() / "Second vault";
    fs::create_directories(other);
    // The test keeps the sending end and the app gets the receiving one, so a launch sent here
    // reaches the app as one from a second start would.
    auto [launching, launched] = wendle_shared::channel::make<wendle_app::instance::Launched>();
    h.app->hear_launches(std::move(launched));

    struct Step {
        char const* what;
        // An ASSERT inside one of these leaves only the lambda, not the test: the loop still
        // compares the events and goes on to the next step.
        std::function<void()> act;
        // A function rather than a ready list, as it is called after `act` and may use what came
        // of it, such as the name of the chosen theme.
        std::function<std::vector<ev::Event>()> expected;
    };
    Step const steps[] = {
        { "opening a note", [&] { h.open("Ideas.md"); },
            [&] { return std::vector<ev::Event> { ev::NoteOpened { v / "Ideas.md" } }; } },
        { "saving it",
            [&] {
                ASSERT_TRUE(h.tab("Ideas.md")->editor->document.replace_range(0, 0, "x"));
                (void)h.app->save_all(h.clock);
                // The save is waited for and a frame run before the events are taken, so that
                // NoteSaved lands in this step's list and not in the next one's.
                ASSERT_TRUE(wendle_core::later::wait());
                h.frame();
            },
            [&] { return std::vector<ev::Event> { ev::NoteSaved { v / "Ideas.md" } }; } },
        { "extracting a selection",
            [&] {
                // With the "x" in front, "x# Ideas" and its line feed take bytes 0 to 8, so 9 to
                // 14 is the word "first", which also names the new note first.md.
                h.tab("Ideas.md")->editor->document.set_selection(Selection::range(9, 14));
                h.app->extract_to_note(h.clock);
                (void)h.app->save_all(h.clock);
                ASSERT_TRUE(wendle_core::later::wait());
                h.frame();
            },
            [&] {
                // The extracted note is told as created but not as opened. Ideas.md is saved again
                // because taking the word out changed it.
                return std::vector<ev::Event> { ev::NoteCreated { v / "first.md" }, ev::NoteSaved { v / "Ideas.md" } };
            } },
        { "closing its tab",
            [&] {
                // `close` takes a position among the note tabs, so the tab is looked up by its
                // path first.
                auto const& notes = h.app->tabs().notes;
                auto const at = std::ranges::find(notes, v / "Ideas.md", &wendle_app::app::Tab::path);
                ASSERT_NE(at, notes.end());
                h.app->close(static_cast<std::size_t>(at - notes.begin()), h.clock);
            },
            [&] { return std::vector<ev::Event> { ev::NoteClosed { v / "Ideas.md" } }; } },
        { "making a note from a text", [&] { h.app->create_from(v / "Made.md", "made\n", false); },
            [&] {
                // Created comes before opened, so a listener knows the note by the time its tab is
                // told of.
                return std::vector<ev::Event> { ev::NoteCreated { v / "Made.md" }, ev::NoteOpened { v / "Made.md" } };
            } },
        { "renaming a note", [&] { h.app->rename(v / "Projects/Plan.md", "Goal", h.clock); },
            [&] {
                // A rename is one event with the old and the new path, not a deletion followed by
                // a creation.
                return std::vector<ev::Event> { ev::NoteRenamed { v / "Projects/Plan.md", v / "Projects/Goal.md" } };
            } },
        { "deleting it",
            [&] {
                h.app->trash(v / "Projects/Goal.md", h.clock);
                ASSERT_TRUE(wendle_core::later::wait());
            },
            [&] { return std::vector<ev::Event> { ev::NoteDeleted { v / "Projects/Goal.md" } }; } },
        { "putting it back",
            [&] {
                auto const deleted = wendle_core::trash::list(*h.app->storage());
                // Only Goal.md has been deleted so far. The check also keeps `deleted[0]` below
                // from reading an empty list.
                ASSERT_EQ(deleted.size(), 1u);
                h.app->restore_deleted({ deleted[0].name }, h.clock);
            },
            [&] { return std::vector<ev::Event> { ev::NoteCreated { v / "Projects/Goal.md" } }; } },
        { "opening a drawing", [&] { h.open("art/Sketch.excalidraw"); },
            [&] { return std::vector<ev::Event> { ev::DrawingOpened { v / "art/Sketch.excalidraw" } }; } },
        { "saving the drawing",
            [&] {
                ASSERT_EQ(h.app->tabs().drawings.size(), 1u);
                ASSERT_TRUE(h.app->tabs_mut().drawings[0].view);
                // Raising the revision stands in for an edit, so the autosave step finds something
                // to write without any drawing being done.
                ++h.app->tabs_mut().drawings[0].view->revision;
                EXPECT_EQ(wendle_app::app::AutosaveSteps::write_drawing(*h.app, 0), std::nullopt);
            },
            [&] { return std::vector<ev::Event> { ev::DrawingSaved { v / "art/Sketch.excalidraw" } }; } },
        { "hiding a folder", [&] { EXPECT_TRUE(h.app->set_hidden(v / "Projects", true)); },
            [&] {
                return std::vector<ev::Event> { ev::HiddenChanged { v / "Projects", true } };
            } },
        { "showing it again", [&] { EXPECT_TRUE(h.app->set_hidden(v / "Projects", false)); },
            [&] {
                return std::vector<ev::Event> { ev::HiddenChanged { v / "Projects", false } };
            } },
        { "choosing a theme",
            [&] {
                h.app->choose_look(h.headless.ctx(), "theme", "dark", std::nullopt);
                // The event is compared with what the app itself now reports, so the test doesn't
                // fix the theme's name or its darkness.
                theme = h.app->theming().theme_name;
                dark = h.app->theme().is_dark;
            },
            [&] {
                return std::vector<ev::Event> { ev::ThemeChanged { theme, dark } };
            } },
        { "running a command by its id",
            [&] { EXPECT_TRUE(h.app->run_id(h.headless.ctx(), "toggle_sidebar", h.clock)); },
            [&] { return std::vector<ev::Event> { ev::CommandRan { "toggle_sidebar" } }; } },
        { "a second start handing over",
            [&] {
                ASSERT_TRUE(launching.send({ { "--new", "x y" }, "/somewhere" }));
                h.frame();
            },
            [&] {
                // "x y" must arrive as one argument with its space, next to the folder the second
                // start was made in.
                return std::vector<ev::Event> { ev::SecondInstance { { "--new", "x y" }, "/somewhere" } };
            } },
        { "opening another vault", [&] { h.app->set_vault(other); },
            [&] { return std::vector<ev::Event> { ev::VaultOpened { other } }; } },
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Taking empties the listener, so each step starts from nothing; an event that came late
        // would show up under the following step.
        std::vector<ev::Event> got = Opened::taken(heard);
        // Commands the steps ran by themselves tell of themselves too; only
        // the step that runs one by its id is about them.
        if (std::string_view(step.what) != "running a command by its id")
            std::erase_if(got, [](ev::Event const& event) { return event.as<ev::CommandRan>() != nullptr; });
        // The whole list is compared: an extra event, a missing one or a different order fails the
        // step.
        EXPECT_EQ(got, step.expected());
    }
}

// Sends the same key press and release twice, first with no listener and then with one, to show
// that key events depend on someone hearing them.
TEST(AppEvents, KeysAreToldOnlyWhileSomeoneListens)
{
    Heard h;
    h.open("Ideas.md");
    h.frame();
    (void)h.take("publish");
    gui::input::Modifiers ctrl;
    ctrl.ctrl = true;
    // The two flags are pressed and repeat: this is a first press of Ctrl+A, and the next frame
    // lets it go.
    h.frame({ gui::input::KeyEvent { gui::Key::A, true, false, ctrl } });
    h.frame({ gui::input::KeyEvent { gui::Key::A, false, false, ctrl } });
    EXPECT_EQ(h.take("publish key"), std::vector<std::string> {}) << "no listener: not even built";

    ev::Listener& keys = h.hear({ "key.*" });
    // This time the press is marked as a repeat, which the event has to pass on.
    h.frame({ gui::input::KeyEvent { gui::Key::A, true, true, ctrl } });
    h.frame({ gui::input::KeyEvent { gui::Key::A, false, false, ctrl } });
    std::vector<ev::Event> const got = Opened::taken(keys);
    ASSERT_EQ(got.size(), 2u);
    // `as` gives null for an event of another kind, so both pointers are checked before they are
    // used.
    auto const* down = got[0].as<ev::KeyDown>();
    auto const* up = got[1].as<ev::KeyUp>();
    ASSERT_TRUE(down && up);
    ASSERT_TRUE(down->which && up->which) << "the stand-in may know which key";
    EXPECT_TRUE(down->which->ctrl);
    EXPECT_FALSE(down->which->shift || down->which->alt);
    EXPECT_FALSE(down->which->key.empty());
    EXPECT_EQ(up->which->key, down->which->key);
    EXPECT_TRUE(down->repeat);
    // The open note's editor is where the keys went, so press and release both name it as their
    // source.
    EXPECT_EQ(down->source.kind, ev::SourceKind::Editor);
    EXPECT_EQ(up->source, down->source);
}

TEST(AppEvents, TypingIsToldAtMostFourTimesASecondAndClosingForgetsThePace)
{
    Heard h;
    fs::path const ideas = h.notes / "Ideas.md";
    h.open("Ideas.md");
    h.frame();
    ev::Listener& changed = h.hear({ "note.changed" });
    // Three seconds of typing at sixty frames a second.
    for (int frame = 0; frame < 180; ++frame)
        h.frame({ gui::input::TextEvent { "a" } }, 1.0 / 60.0);
    std::size_t const told = h.changed_for(changed, ideas);
    // 180 frames of a sixtieth are 3 seconds, and a quarter of a second is 15 frames, which makes
    // about 12 events. One more or less is allowed for the rounding of the frame times.
    EXPECT_LE(told, 13u);
    EXPECT_GE(told, 11u) << "once at the start, then once a quarter of a second";

    auto const& notes = h.app->tabs().notes;
    h.app->close(static_cast<std::size_t>(std::ranges::find(notes, ideas, &wendle_app::app::Tab::path) - notes.begin()),
        h.clock);
    // `announced` is kept by path. An entry left after closing could hold back the first change
    // once the note is open again.
    EXPECT_FALSE(h.app->plugins().announced.contains(ideas));
    h.open("Ideas.md");
    h.frame();
    (void)Opened::taken(changed);
    // What opening may have told was taken just before, so the one event counted comes from this
    // "b".
    h.frame({ gui::input::TextEvent { "b" } }, 1.0 / 60.0);
    EXPECT_EQ(h.changed_for(changed, ideas), 1u) << "told at once after reopening";

    // A rename and a delete leave no pace behind under the old path.
    h.app->rename(ideas, "Thoughts", h.clock);
    EXPECT_FALSE(h.app->plugins().announced.contains(ideas));
    fs::path const thoughts = h.notes / "Thoughts.md";
    // Only a sixtieth of a second after the "b", well within the quarter: a pace carried over to
    // the new path would hold this change back.
    h.frame({ gui::input::TextEvent { "c" } }, 1.0 / 60.0);
    EXPECT_EQ(h.changed_for(changed, thoughts), 1u);
    // Without an entry here, finding the map empty after the deletion would prove nothing.
    ASSERT_TRUE(h.app->plugins().announced.contains(thoughts));
    h.app->trash(thoughts, h.clock);
    ASSERT_TRUE(wendle_core::later::wait());
    EXPECT_TRUE(h.app->plugins().announced.empty());
}

/// Scripts on no thread, each start's messages kept for the test.
struct Starts {
    // One queue for each start, in order: index 0 is the first plugin started.
    std::vector<wendle_shared::channel::Receiver<wendle_script::ToScript>> queues;
    // Nothing is sent through these; keeping them means the app's receiving ends don't lose their
    // only sender.
    std::vector<wendle_shared::channel::Sender<wendle_script::FromScript>> says;

    // Has to run before a plugin starts. The starter keeps a pointer to this object, which must
    // therefore stay where it is while the app can still start plugins.
    void attach(wendle_app::app::WendleApp& app)
    {
        app.plugins_mut().scripts->starter = [this](wendle_script::Setup setup, std::function<void()>) {
            auto [to_sender, to_receiver] = wendle_shared::channel::make<wendle_script::ToScript>();
            auto [from_sender, from_receiver] = wendle_shared::channel::make<wendle_script::FromScript>();
            auto [answer_sender, answer_receiver] = wendle_shared::channel::make<wendle_script::Answered>();
            queues.push_back(std::move(to_receiver));
            says.push_back(std::move(from_sender));
            return wendle_script::Script(setup.manifest.id, std::move(to_sender), std::move(from_receiver),
                std::move(answer_sender), std::nullopt, std::make_shared<wendle_script::SharedTime>());
        };
    }

    /// The names of the events start `n`'s script was sent, and "stop" for its stop.
    std::vector<std::string> told(std::size_t n)
    {
        std::vector<std::string> out;
        // Reads until the queue is empty, so each call gives only what is new, and skips messages
        // that are neither events nor a stop. A start that never happened makes `at` throw, which
        // fails the test.
        while (auto message = queues.at(n).try_receive()) {
            if (auto const* event = std::get_if<wendle_script::to_script::Event>(&*message))
                out.emplace_back(event->event.name());
            else if (std::holds_alternative<wendle_script::to_script::Stop>(*message))
                out.emplace_back("stop");
        }
        return out;
    }
};

TEST(AppEvents, APluginStartedLaterHearsItsOwnStartNotTheAppsAndItsUnloadingAtExit)
{
    Heard h;
    Starts starts;
    starts.attach(*h.app);
    h.frame();
    auto const manifest = wendle_test::install_plugin(h, "acme.late", "Late", "", "\"ui\"");
    h.app->start_plugin(manifest);
    h.frame();
    // The app was up before the plugin started, so no "app.ready" comes first: the list holds the
    // plugin's own events alone.
    EXPECT_EQ(starts.told(0), (std::vector<std::string> { "plugin.loaded", "plugin.ready", "plugin.held_back" }));

    h.app->on_exit();
    // The test owns the receiving end, so the messages can still be read after the exit.
    // "plugin.unloading" must come before "stop", or the script would end without hearing of it.
    EXPECT_EQ(starts.told(0), (std::vector<std::string> { "plugin.unloading", "stop" }))
        << "told before its handle goes";
}

} // namespace app_events_tests
