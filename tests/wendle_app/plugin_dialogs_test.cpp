// Plugins' own dialogs and wizards: shown one at a time, oldest first, each
// saying which plugin it comes from; the answer reaches a script that still
// runs, and the dialog leaves the queue either way.

#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "fake_scripts.hpp"
#include "gui/interact.hpp"
#include "installed_plugin.hpp"
#include "screen.hpp"
#include "wendle_app/app/plugin_dialogs.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/plugin_view.hpp"

namespace plugin_dialogs_tests {

using namespace wendle_app;
using wendle_script::ToScript;
using wendle_script::to_script::DialogAnswer;
using wendle_script::to_script::WizardAnswer;
using wendle_test::Files;
using wendle_test::painted;
using wendle_test::Screen;
namespace input = gui::input;

using wendle_test::Sent;

// Two scripts run here, but only the calendar's plugin is installed. A dialog of other.tool has no
// manifest to take a name from, which is how the fallback to the id is reached.
struct Window : Screen {
    wendle_test::FakeScripts scripts;

    explicit Window(bool dark = true)
        : Screen(Files {})
    {
        if (!dark)
            app->set_theme(wendle_ui::theme::Theme::light());
        auto manifest = wendle_plugin::manifest::Manifest::parse(
            "id = \"author.calendar-sync\"\nname = \"Calendar sync\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense "
            "= \"MIT\"\nmain = \"main.rn\"\n");
        // The manifest goes straight into the installed list, so the name "Calendar sync" can be
        // found without a plugin on disk.
        app->plugins_mut().installed.push_back({ notes / "calendar-sync", *manifest, std::nullopt });
        for (char const* plugin : { "author.calendar-sync", "other.tool" })
            scripts.run(app->plugins_mut(), plugin);
    }
    std::vector<Sent> const& sent() { return scripts.sent(); }
    // Frames enough for a card to finish opening.
    gui::FullOutput const& settle()
    {
        // Four frames of 0.3 seconds in all. Only the output of the last is returned, since on the
        // earlier ones the card may still be opening.
        for (int i = 0; i < 3; ++i)
            frame({}, 0.3);
        return frame({}, 0.3);
    }
    // The front of the queue is the dialog on screen; the others wait behind it.
    std::deque<app::PluginDialog> const& queue() const { return app->modals().plugin_dialogs; }
};

// A press without its release and with no modifier held.
input::Event key(input::Key k)
{
    return input::KeyEvent { k, true, false, {} };
}

// A dialog with everything on it. The id comes back in the answer, the order of the buttons
// decides what Enter and Escape mean, and the one field, holding "Work", gives the answer its
// text.
app::PluginDialog sync_dialog()
{
    return { .plugin = "author.calendar-sync",
        .id = 7,
        .title = "Bring in this week's events?",
        .body = "They go under today's heading, one line each.",
        .buttons = { "Bring them in", "Not now" },
        .lines = { "Team meeting, Monday 10:00", "Dentist, Thursday 15:30" },
        .fields = { { "Which calendar", "Work" } },
        .icon = "calendar" };
}

// No field here, so its answer carries no text at all, not an empty one.
app::PluginDialog tidy_dialog(bool dangerous = false)
{
    return { .plugin = "other.tool",
        .id = 3,
        .title = "Clear the tool's cache?",
        .buttons = { "Clear it", "Keep it" },
        .dangerous = dangerous };
}

TEST(PluginDialogs, OneAtATimeOldestFirstEachFromItsPlugin)
{
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Window w(dark);
        // The queue is filled directly, past the checks that a script's own request goes through.
        // The order in the list is the order of showing.
        w.app->modals_mut().plugin_dialogs = { sync_dialog(), tidy_dialog() };
        gui::FullOutput const& first = w.settle();
        EXPECT_TRUE(painted(first, "Bring in this week's events?"));
        EXPECT_TRUE(painted(first, "From Calendar sync, a plugin")) << "the installed plugin's name";
        EXPECT_TRUE(painted(first, "Dentist, Thursday 15:30"));
        EXPECT_FALSE(painted(first, "Clear the tool's cache?")) << "the second waits its turn";
        w.shot("plugin_dialog");

        // The field took the keyboard when it first showed, all of it selected.
        w.frame({ key(input::Key::End) });
        // End comes first to drop the selection and put the caret behind "Work", so the text is
        // added to it. Typed over the selection, it would replace the word.
        w.frame({ input::TextEvent { " and home" } });
        w.frame({ key(input::Key::Enter) });
        // The answer holds the button's index, the field's text and the dialog's id. Enter in the
        // field took button 0. The whole list is compared, so a second message would fail here
        // too.
        EXPECT_EQ(w.sent(), (std::vector<Sent> { { "author.calendar-sync", DialogAnswer { 0, "Work and home", 7 } } }));
        ASSERT_EQ(w.queue().size(), 1u);
        // An answered dialog asks for the keyboard to go back to the editor, even with another
        // dialog still in the queue.
        EXPECT_TRUE(w.app->focus_editor_asked());

        gui::FullOutput const& second = w.settle();
        EXPECT_TRUE(painted(second, "Clear the tool's cache?"));
        EXPECT_TRUE(painted(second, "From other.tool, a plugin")) << "not installed: its id";
        EXPECT_FALSE(painted(second, "Bring in this week's events?"));
    }
}

TEST(PluginDialogs, KeysAnswersAndStoppedScripts)
{
    struct Case {
        std::string_view name;
        bool dangerous;
        input::Key key;
        bool running;
        bool leaves;
        std::vector<Sent> sent;
    };
    // `leaves` and `sent` are separate because they can differ: a dangerous dialog stays and sends
    // nothing, while one of a stopped script goes and sends no answer. Of the buttons "Clear it"
    // and "Keep it", Enter takes index 0 and Escape index 1, the last.
    Case const cases[] = {
        { "Enter takes the first", false, input::Key::Enter, true, true,
            { { "other.tool", DialogAnswer { 0, std::nullopt, 3 } } } },
        { "a dangerous one ignores Enter", true, input::Key::Enter, true, false, {} },
        { "Escape takes the last", true, input::Key::Escape, true, true,
            { { "other.tool", DialogAnswer { 1, std::nullopt, 3 } } } },
        // Stopping the plugin told it it was unloading, then dropped its
        // script, whose last message was the stop.
        { "a stopped script hears nothing", false, input::Key::Enter, false, true,
            { { "other.tool",
                  wendle_script::to_script::Event {
                      wendle_plugin::events::Lifecycle { wendle_plugin::events::Lifecycle::Unloading {} } } },
                { "other.tool", wendle_script::to_script::Stop {} } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        // The stop comes before the queue is filled, because stopping a plugin takes its waiting
        // dialogs away. This case needs one that is left over.
        if (!c.running)
            w.app->stop_plugin("other.tool");
        w.app->modals_mut().plugin_dialogs = { tidy_dialog(c.dangerous) };
        w.settle();
        w.frame({ key(c.key) });
        w.frame();
        EXPECT_EQ(w.queue().empty(), c.leaves);
        // For the stopped script the two messages of the stop are all there is; an answer would be
        // a third.
        EXPECT_EQ(w.sent(), c.sent);
    }
}

TEST(PluginDialogs, AWizardTellsWhetherItWasFinished)
{
    struct Case {
        std::string_view name;
        input::Key key;
        bool finished;
    };
    for (Case const& c : { Case { "done", input::Key::Enter, true }, Case { "skipped", input::Key::Escape, false } }) {
        SCOPED_TRACE(c.name);
        Window w;
        app::PluginDialog wizard { .plugin = "author.calendar-sync", .id = 9, .title = "Set up" };
        // With its wizard set, the dialog is answered by a WizardAnswer: the dialog's id, the page
        // it ended on, counted from 0, and whether it was finished. Enter and Escape both end it
        // on page 0, so only the last part tells them apart.
        wizard.wizard = app::PluginWizard { .values = { "Work" } };
        w.app->modals_mut().plugin_dialogs = { std::move(wizard) };
        EXPECT_TRUE(painted(w.settle(), "From Calendar sync, a plugin"));
        w.frame({ key(c.key) });
        EXPECT_TRUE(w.queue().empty());
        EXPECT_EQ(w.sent(), (std::vector<Sent> { { "author.calendar-sync", WizardAnswer { 9, 0, c.finished } } }));
    }
}

/// Plugins whose scripts open their dialogs as messages, one of them
/// without `ui`.
struct Scripted : Screen {
    wendle_test::FakeScripts scripts;

    Scripted()
        : Screen(Files {})
    {
        (void)wendle_test::install_plugin(*this, "acme.tasks", "Tasks", "", "\"ui\", \"commands\"");
        (void)wendle_test::install_plugin(*this, "acme.quiet", "Quiet", "", "");
        // Both scripts run, so a request of acme.quiet can fail only for the permissions it was
        // installed without.
        for (char const* plugin : { "acme.tasks", "acme.quiet" })
            scripts.run(app->plugins_mut(), plugin);
    }
    // Hands the message to the app directly instead of leaving it for the next frame. That is why
    // a test can read the queue right after it.
    void said(std::string const& plugin, wendle_script::FromScript message)
    {
        wendle_app::app::script_asked(*app, headless.ctx(), plugin, std::move(message));
    }
    // Without a title of its own a dialog is called after its id, such as "Dialog 7", so a test
    // can tell from the painted text which one is showing.
    void open(std::string const& plugin, std::uint64_t id, wendle_script::DialogSpec spec = {})
    {
        if (spec.title.empty())
            spec.title = fmt::format("Dialog {}", id);
        said(plugin, wendle_script::from_script::ShowDialog { std::move(spec), id });
    }
    std::vector<std::string> queued() const
    {
        std::vector<std::string> out;
        for (app::PluginDialog const& dialog : app->modals().plugin_dialogs)
            out.push_back(fmt::format("{} {}", dialog.plugin, dialog.id));
        return out;
    }
    // `kind` is a position in the message variant, best taken from a sample, as in
    // `ToScript(DialogAnswer {}).index()`. It keeps the order of sending and leaves out other
    // messages, such as requests for a view.
    std::vector<Sent> sent_of(std::size_t kind)
    {
        std::vector<Sent> out;
        for (Sent const& one : scripts.sent())
            if (one.message.index() == kind)
                out.push_back(one);
        return out;
    }
};

TEST(PluginDialogs, AScriptQueuesThreeAtMostAndClosesThemByTheirIds)
{
    Scripted w;
    for (std::uint64_t id = 1; id <= 4; ++id)
        w.open("acme.tasks", id);
    w.open("acme.quiet", 1);
    EXPECT_EQ(w.queued(), (std::vector<std::string> { "acme.tasks 1", "acme.tasks 2", "acme.tasks 3" }))
        << "the fourth and the one without ui are dropped";

    // This makes room for one, yet dialog 4 doesn't turn up afterwards: it was dropped when it was
    // asked for, not held back.
    w.said("acme.tasks", wendle_script::from_script::CloseDialog { 2 });
    // Id 3 exists, but it belongs to acme.tasks. Ids are only looked up among the dialogs of the
    // plugin that is speaking.
    w.said("acme.quiet", wendle_script::from_script::CloseDialog { 3 });
    EXPECT_EQ(w.queued(), (std::vector<std::string> { "acme.tasks 1", "acme.tasks 3" }))
        << "only its own dialog of that id goes";
    // The limit counts the dialogs waiting now, not those opened so far, so a third fits again.
    w.open("acme.tasks", 5);
    EXPECT_EQ(w.queued(), (std::vector<std::string> { "acme.tasks 1", "acme.tasks 3", "acme.tasks 5" }))
        << "one closed makes room";

    // Stopped, its dialogs go unanswered, even the one on screen.
    w.settled();
    w.app->stop_plugin("acme.tasks");
    // Escape would answer a dialog still on screen, so this key shows that none was left to hear
    // it.
    w.frame({ key(input::Key::Escape) });
    EXPECT_TRUE(w.queued().empty());
    EXPECT_TRUE(w.sent_of(wendle_script::ToScript(DialogAnswer {}).index()).empty());
}

// Sets `ctrl` and `command` together, as a shortcut may be matched by either.
input::Event command_key(input::Key k)
{
    input::Modifiers held;
    held.ctrl = true;
    held.command = true;
    return input::KeyEvent { k, true, false, held };
}

// No chain of dialogs holds the window: each of a plugin's dialogs offers to
// stop it, and one opened after another, each as the last closed, pauses it
// while the user is asked whether to stop it.
TEST(PluginDialogs, AChainOfDialogsIsPausedAndEachDialogStopsItsPlugin)
{
    Scripted w;
    // The button's id is made from the plugin's id and not the dialog's, so one id finds it on
    // each dialog of that plugin.
    gui::Id const stop = gui::id::child(gui::id::make("plugin-dialog-stop"), "acme.tasks");
    std::uint64_t id = 0;
    // Each dialog is closed before the next is opened, so the limit of three waiting ones plays no
    // part. `id` is captured by reference and runs on across calls: 1 to 3, then 4 to 6, then 7
    // and 8 below. A failed ASSERT leaves only this lambda, not the test.
    auto const chained = [&](int dialogs) {
        for (int i = 0; i < dialogs; ++i) {
            w.open("acme.tasks", ++id);
            ASSERT_FALSE(w.app->modals().plugin_dialogs.front().asks_to_stop) << "dialog " << id;
            w.settled();
            EXPECT_TRUE(w.control(stop)) << "dialog " << id << " offers to stop its plugin";
            EXPECT_TRUE(painted(w.frame(), "Stop Tasks"));
            w.frame({ key(input::Key::Escape) });
            w.frame();
        }
    };
    chained(3);
    // Asked for by the user, as a command of its run from the palette, the
    // next dialogs are the user's doing.
    w.said("acme.tasks", wendle_script::from_script::AddCommand { "lists", {} });
    // A command's full id is "plugin.", the plugin's id and the command's name. Running it counts
    // as the user's asking, so the three dialogs before it no longer weigh on the three after.
    ASSERT_TRUE(w.app->run_id(w.headless.ctx(), "plugin.acme.tasks.lists", w.clock));
    chained(3);
    // Three answers for each chain, one for each Escape.
    EXPECT_EQ(w.sent_of(wendle_script::ToScript(DialogAnswer {}).index()).size(), 6u);

    // The fourth in ten seconds without the user's asking waits behind
    // wendle's question.
    w.open("acme.tasks", ++id);
    ASSERT_FALSE(w.app->modals().plugin_dialogs.empty());
    // The mark sits on the plugin's dialog itself. It keeps its place in the queue and is not
    // drawn until the question has been settled.
    EXPECT_TRUE(w.app->modals().plugin_dialogs.front().asks_to_stop);
    gui::FullOutput const& asked = w.settled();
    EXPECT_TRUE(painted(asked, "Tasks keeps opening dialogs"));
    EXPECT_FALSE(painted(asked, "Dialog 7"));

    // Let go on, its dialog shows and its chain starts over.
    w.frame({ key(input::Key::Escape) });
    // The Escape above answered the question, not the dialog behind it, so dialog 7 is still there
    // to be shown.
    EXPECT_TRUE(painted(w.settled(), "Dialog 7"));
    EXPECT_TRUE(w.app->plugins().scripts->running.contains("acme.tasks"));

    // Its dialog's Stop switches it off and takes its dialogs away unanswered.
    w.open("acme.tasks", ++id);
    // Dialog 7 is on screen and 8 waits behind it. Stop has to take both away, not just the one
    // whose button was clicked.
    ASSERT_TRUE(w.click(stop));
    w.frame();
    EXPECT_FALSE(w.app->plugins().scripts->running.contains("acme.tasks"));
    EXPECT_FALSE(w.app->plugins().grants.is_enabled("acme.tasks")) << "it doesn't come back with the next launch";
    EXPECT_TRUE(w.app->modals().plugin_dialogs.empty());
    // Still the six from the two chains: neither the Escape on the question nor the Stop sent an
    // answer for 7 or 8.
    EXPECT_EQ(w.sent_of(wendle_script::ToScript(DialogAnswer {}).index()).size(), 6u);
}

// A plugin's dialog never keeps the user from Settings or the palette: they
// open over it, and it waits for them to close.
TEST(PluginDialogs, SettingsAndThePaletteOpenOverAPluginsDialog)
{
    Scripted w;
    w.open("acme.tasks", 1);
    EXPECT_TRUE(painted(w.settled(), "Dialog 1"));
    w.frame({ command_key(input::Key::Comma) });
    EXPECT_TRUE(w.app->modals().settings);
    EXPECT_FALSE(painted(w.settled(), "Dialog 1")) << "it waits behind them";
    // The same shortcut closes Settings again, and the dialog comes back with nothing lost.
    w.frame({ command_key(input::Key::Comma) });
    EXPECT_FALSE(w.app->modals().settings);
    EXPECT_TRUE(painted(w.settled(), "Dialog 1"));
    w.frame({ command_key(input::Key::P) });
    EXPECT_TRUE(w.app->modals().palette);
    EXPECT_FALSE(painted(w.settled(), "Dialog 1"));
    // Hidden is not closed: the dialog holds its place in the queue while the palette is open.
    EXPECT_EQ(w.queued(), std::vector<std::string> { "acme.tasks 1" });
}

TEST(PluginDialogs, APromptTakesTheKeyboardOnceAndItsViewComesFromTheHub)
{
    Scripted w;
    wendle_script::DialogSpec spec;
    spec.title = "Name the list";
    spec.buttons = { "Make it", "Cancel" };
    // The first part is the value the field starts with. The prompt becomes the dialog's first
    // field, which is where the checks below read the typed text.
    spec.prompt = wendle_script::DialogSpec::Prompt { "Errands", "A list's name" };
    spec.view = "dialog/lists";
    w.open("acme.tasks", 8, spec);
    w.settled();
    // Several frames have been drawn by now, and the view hasn't come yet. A request on each frame
    // would make this list longer.
    EXPECT_EQ(w.sent_of(wendle_script::ToScript(wendle_script::to_script::Render {}).index()),
        (std::vector<Sent> { { "acme.tasks", wendle_script::to_script::Render { std::nullopt, "dialog/lists", {} } } }))
        << "its script is asked for the view once";
    // Puts the view into the hub in the script's stead, under the plugin and view name that were
    // asked for. The next frame draws it inside the dialog.
    w.app->plugins_mut().views->borrow()->put(wendle_ui::plugin_view::ViewKey("acme.tasks", "dialog/lists"),
        std::nullopt, wendle_plugin::view::Node::note("Three lists so far"));
    gui::FullOutput const& shown = w.frame();
    EXPECT_TRUE(painted(shown, "Three lists so far"));
    EXPECT_TRUE(painted(shown, "From Tasks, a plugin"));

    // The field had the keyboard from its first frame, with the value in it;
    // clicking away, it isn't taken back on later frames.
    w.frame({ key(input::Key::End) });
    w.frame({ input::TextEvent { " and chores" } });
    EXPECT_EQ(w.app->modals().plugin_dialogs.front().fields.front().value, "Errands and chores");
    ASSERT_TRUE(gui::focused_id(w.headless.ctx()));
    // Stands in for a click elsewhere. The line before makes sure something has the focus, since
    // the id is read without a further check.
    gui::surrender_focus(w.headless.ctx(), *gui::focused_id(w.headless.ctx()));
    w.frame();
    // If the dialog asked for the focus on every frame, this letter would land in the field.
    w.frame({ input::TextEvent { "x" } });
    EXPECT_EQ(w.app->modals().plugin_dialogs.front().fields.front().value, "Errands and chores");
    // Enter still takes the first button with the field out of focus, and the answer carries the
    // text as it was left.
    w.frame({ key(input::Key::Enter) });
    EXPECT_EQ(w.sent_of(wendle_script::ToScript(DialogAnswer {}).index()),
        (std::vector<Sent> { { "acme.tasks", DialogAnswer { 0, "Errands and chores", 8 } } }));
}

TEST(PluginDialogs, ANoteOpenedUnderAPromptLeavesItTheKeyboardUntilItCloses)
{
    Scripted w;
    wendle_test::write_file(w.notes / "Note.md", "# Note\n");
    wendle_script::DialogSpec spec;
    spec.title = "Name the list";
    spec.buttons = { "Make it", "Cancel" };
    spec.prompt = wendle_script::DialogSpec::Prompt { "Errands", "A list's name" };
    w.open("acme.tasks", 8, spec);
    w.settled();
    // What a command opening a note as it asks does: the note would take the
    // keyboard, but the prompt in front keeps it.
    w.app->open_looking(w.notes / "Note.md", true);
    // Two frames give the opened note its chance to take the keyboard before anything is typed.
    w.frame();
    w.frame();
    w.frame({ key(input::Key::End) });
    w.frame({ input::TextEvent { " and chores" } });
    EXPECT_EQ(w.app->modals().plugin_dialogs.front().fields.front().value, "Errands and chores");
    ASSERT_TRUE(w.app->front_tab());
    // The field having the text isn't enough: the note must not have received it as well.
    EXPECT_EQ(w.app->front_tab()->editor->document.text().to_string(), "# Note\n");

    w.frame({ key(input::Key::Enter) });
    EXPECT_TRUE(w.app->modals().plugin_dialogs.empty());
    // The prompt went on the frame of the Enter. This one lets the note take the keyboard, so that
    // the next letter isn't lost between the two.
    w.frame();
    w.frame({ input::TextEvent { "Q" } });
    EXPECT_EQ(w.app->front_tab()->editor->document.text().to_string(), "Q# Note\n")
        << "once the prompt is answered, the note has the keyboard";
}

/// A script's wizard of `pages` pages, its views under "wizard/setup".
wendle_script::DialogSpec setup_wizard(std::uint32_t pages)
{
    wendle_script::DialogSpec spec;
    spec.title = "Set up";
    spec.wizard = wendle_script::WizardSpec { "Finish", "Skip for now" };
    // Only the start of the names: each page has a view of its own, "wizard/setup/0" for the
    // first, "wizard/setup/1" for the next.
    spec.view = "wizard/setup";
    spec.pages = pages;
    return spec;
}

/// A page view of the wizard above, as its script would send it.
void page_view(Scripted& w, std::size_t page, bool ready, std::optional<float> every,
    wendle_plugin::view::Node inner = wendle_plugin::view::Node::caption("A step"))
{
    namespace node = wendle_plugin::view::node;
    // Writes to the hub directly, as if the script had answered. `page` counts from 0, `ready`
    // says whether the user may move on from it, and `every` is the time in seconds after which it
    // moves on by itself, or nothing if it waits for the user.
    w.app->plugins_mut().views->borrow()->put(
        wendle_ui::plugin_view::ViewKey("acme.tasks", fmt::format("wizard/setup/{}", page)), std::nullopt,
        wendle_plugin::view::Node { node::Page {
            .icon = {}, .title = "Step", .message = {}, .ready = ready, .every = every, .view = std::move(inner) } });
}

std::size_t answer_kind()
{
    return wendle_script::ToScript(WizardAnswer {}).index();
}

TEST(PluginDialogs, AScriptsWizardMovesByKeysAndTellsWhereItEnded)
{
    struct Case {
        char const* name;
        std::vector<input::Key> keys;
        std::vector<Sent> sent;
    };
    // Pages count from 0, so two steps right from the first end on index 2, the third page. Of the
    // five Enters four move on, from 0 to 4, and the fifth finishes, so the answer names page 4
    // and true. Closing with Escape names the page that was showing, and false.
    Case const cases[] = {
        { "closed on page 3 of 5", { input::Key::ArrowRight, input::Key::ArrowRight, input::Key::Escape },
            { { "acme.tasks", WizardAnswer { 4, 2, false } } } },
        { "back and on", { input::Key::ArrowRight, input::Key::ArrowLeft, input::Key::Escape },
            { { "acme.tasks", WizardAnswer { 4, 0, false } } } },
        { "finished on the last",
            { input::Key::Enter, input::Key::Enter, input::Key::Enter, input::Key::Enter, input::Key::Enter },
            { { "acme.tasks", WizardAnswer { 4, 4, true } } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted w;
        // No view is put into the hub for these pages. A page whose view hasn't come doesn't hold
        // the wizard back; only one that says it isn't ready does.
        w.open("acme.tasks", 4, setup_wizard(5));
        EXPECT_TRUE(painted(w.settled(), "From Tasks, a plugin"));
        for (input::Key const k : c.keys) {
            w.frame({ key(k) });
            w.frame();
        }
        EXPECT_EQ(w.sent_of(answer_kind()), c.sent);
        EXPECT_TRUE(w.queued().empty());
    }
}

TEST(PluginDialogs, APageNotReadyHoldsItAndAFieldOnThePageTakesEscapeFirst)
{
    Scripted w;
    w.open("acme.tasks", 4, setup_wizard(2));
    w.settled();
    page_view(w, 0, false, std::nullopt,
        wendle_plugin::view::Node { wendle_plugin::view::node::Input { .hint = "Your name", .target = "name" } });
    // The wizard has to see that the page isn't ready before a key comes, or the first key would
    // move it on.
    w.frame();
    for (input::Key const k : { input::Key::ArrowRight, input::Key::Enter })
        w.frame({ key(k) });
    EXPECT_EQ(w.app->modals().plugin_dialogs.front().wizard->state.page, 0u) << "held back";

    // Escape in the page's field leaves the field; the next one closes.
    std::optional<gui::Id> const field = [&]() -> std::optional<gui::Id> {
        // The field's id is made while the view is drawn, so the test finds it through the
        // accessibility tree: the first text input there, whose node id is also its id in the gui.
        // With no tree or no such node the result is empty, and the ASSERT below stops the test.
        gui::FullOutput const& shown = w.frame();
        if (!shown.accessibility)
            return std::nullopt;
        for (gui::accessibility::Node const& node : shown.accessibility->nodes)
            if (node.role == gui::accessibility::Role::TextInput)
                return gui::Id { node.id.value };
        return std::nullopt;
    }();
    ASSERT_TRUE(field) << "the page's field is drawn";
    gui::request_focus(w.headless.ctx(), *field);
    // The focus was asked for between frames; this frame lets the field take it before Escape
    // arrives.
    w.frame();
    w.frame({ key(input::Key::Escape) });
    EXPECT_EQ(w.queued().size(), 1u) << "the field had it";
    EXPECT_FALSE(gui::focused_id(w.headless.ctx()));
    // The page is still not ready, yet the wizard closes: being unready holds back moving on, not
    // leaving.
    w.frame({ key(input::Key::Escape) });
    EXPECT_EQ(w.sent_of(answer_kind()), (std::vector<Sent> { { "acme.tasks", WizardAnswer { 4, 0, false } } }));
}

TEST(PluginDialogs, AWizardMovesOnByItselfAtATenthOfASecondAFrameAtMost)
{
    Scripted w;
    w.open("acme.tasks", 4, setup_wizard(2));
    page_view(w, 0, true, 1.0f);
    page_view(w, 1, true, 1.0f);
    auto page = [&] { return w.app->modals().plugin_dialogs.front().wizard->state.page; };
    // Frames of half a second count a tenth each.
    for (int i = 0; i < 9; ++i)
        w.frame({}, 0.5);
    // Nine frames at a tenth each make 0.9 of the second the page asks for. Counted in full, two
    // frames of 0.5 would already have turned it.
    EXPECT_EQ(page(), 0u);
    // Ten tenths make the second; the eleventh frame leaves room for rounding in the sum.
    for (int i = 0; i < 2; ++i)
        w.frame({}, 0.5);
    EXPECT_EQ(page(), 1u);
    // Three counted seconds, three times what the last page asks for. Moving on from it would mean
    // finishing, which is left to the user.
    for (int i = 0; i < 30; ++i)
        w.frame({}, 0.5);
    EXPECT_EQ(page(), 1u) << "never finishes by itself";
    EXPECT_TRUE(w.sent_of(answer_kind()).empty());

    // Motion goes off before the step back, so no time is counted for page 0 from the moment it
    // shows again. Keys still turn pages.
    w.app->settings_mut().motion = wendle_ui::settings::Motion::Off;
    w.frame({ key(input::Key::ArrowLeft) });
    ASSERT_EQ(page(), 0u) << "Left goes back";
    for (int i = 0; i < 30; ++i)
        w.frame({}, 0.5);
    EXPECT_EQ(page(), 0u) << "motion off";
}

TEST(PluginDialogs, ALongTitleIsDrawnCutAndKeptWhole)
{
    using wendle_app::app::plugin_dialogs::shown_title;
    using wendle_app::app::plugin_dialogs::TITLE_SHOWN;
    struct Case {
        std::string title;
        std::string shown;
    };
    // Exactly as long as is shown in full, the last length that goes uncut.
    std::string const two_hundred(TITLE_SHOWN, 'a');
    // "é" is two bytes, "😀" four: the cut falls between characters.
    std::string accents;
    for (std::size_t i = 0; i < TITLE_SHOWN; ++i)
        accents += "\u00e9";
    // The limit counts characters, not bytes: `accents` is twice as many bytes as `two_hundred`
    // and is kept whole. One character over the limit is enough for a cut, and the ellipsis comes
    // on top of the limit, so a cut title is one character longer than it.
    Case const cases[] = {
        { "Archive the done tasks?", "Archive the done tasks?" },
        { two_hundred, two_hundred },
        { two_hundred + "b", two_hundred + "\u2026" },
        { accents + "\U0001F600", accents + "\u2026" },
        { std::string(100'000, 'x'), std::string(TITLE_SHOWN, 'x') + "\u2026" },
    };
    // Names a failing case by its size, since one of the titles runs to 100,000 characters.
    for (Case const& c : cases)
        EXPECT_EQ(shown_title(c.title), c.shown) << c.title.size() << " bytes";

    // The dialog draws the cut; its record, which the answer goes by, keeps
    // the script's title whole.
    Scripted w;
    wendle_script::DialogSpec spec;
    spec.title = std::string(100'000, 'x');
    spec.buttons = { "OK" };
    w.said("acme.tasks", wendle_script::from_script::ShowDialog { spec, 9 });
    // Draws the dialog once, so the check below also shows that drawing the cut leaves the stored
    // title alone.
    w.frame({});
    ASSERT_EQ(w.app->modals().plugin_dialogs.size(), 1u);
    EXPECT_EQ(w.app->modals().plugin_dialogs.front().title.size(), 100'000u);
}

} // namespace plugin_dialogs_tests
