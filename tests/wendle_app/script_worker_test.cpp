// The application's template calls and dialog answers served by a plugin's
// real worker: the installed plugin's script compiled, its Host and Runner
// on the test's thread with callbacks put straight into the Host, and what
// the script says handed back to the application's next frame.

#include <gtest/gtest.h>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "rune/vm.hpp"
#include "screen.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_script/compile.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/worker.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace script_worker_tests {

namespace fs = std::filesystem;
using wendle_test::Files;
using wendle_test::Screen;

// Runs a plugin's script against the application on one thread, so that each exchange happens in a
// fixed order. The application's messages gather in FakeScripts, Worker feeds them to a real
// Runner, and what the script says goes back through FakeScripts for a later frame to take. Window
// joins the two sides, and its served() is the round trip the tests rely on. The Host is reached
// through free functions, not through a member, so each Worker installs it and clears it again.
// Results are read from the note's text, the dialogs left open and the logged lines.
constexpr char const* ID = "acme.greeter";

// The first three cover what a function can give back: text, a list mixing strings with a number,
// and an Err. The last two only log, so a test can read from the log which argument the callback
// got; `named` takes an optional, which is None when a prompt is closed.
constexpr char const* SCRIPT = R"(use wendle::log;
pub fn greet(call) { `Hello, ${call.args[0]}` }
pub fn facts(call) { [call.note.title, call.note.folder, 2] }
pub fn broken(call) { Err("no calendar here") }
pub fn chosen(yes) { log::info(`chose ${yes}`); }
pub fn named(name) { match name { Some(n) => log::info(`named ${n}`), None => log::info("named nobody") } }
)";

/// The worker's side of one installed plugin, on the test's thread.
class Worker {
public:
    // Each early return records a failure and leaves m_vm and m_runner empty, which is why fn()
    // and serve() check for them. The steps depend on each other: the script is compiled from the
    // Setup, and the Runner is built from the Setup, the interpreter and the channels.
    Worker(wendle_app::app::Plugins& plugins, wendle_test::FakeScripts& scripts,
        wendle_plugin::manifest::Manifest const& manifest)
        : m_scripts(scripts)
    {
        wendle_plugin::installed::Installed const* const installed = plugins.find(ID);
        std::optional<wendle_plugin::grants::Gate> gate = plugins.gate_of(manifest);
        if (!installed || !gate) {
            // ADD_FAILURE and a return, because GoogleTest's fatal ASSERT macros can't be used in
            // a constructor.
            ADD_FAILURE() << "the plugin is installed and may run";
            return;
        }
        // The gate is moved out of the optional here, so from now on it is read through
        // m_setup->gate.
        m_setup = std::make_unique<wendle_script::Setup>(wendle_script::Setup { .manifest = manifest,
            .root = installed->path,
            .gate = std::move(*gate),
            .store = installed->path.parent_path() / "store.toml",
            .vault = std::nullopt,
            .sockets = std::nullopt,
            .keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>() });
        // The script is compiled with the granted permissions less the withheld ones, not with
        // everything its manifest lists.
        auto compiled
            = wendle_script::compile(m_setup->root, manifest, m_setup->gate.granted() - m_setup->gate.withheld());
        if (!compiled) {
            ADD_FAILURE() << compiled.error().front().text;
            return;
        }
        // One channel carries what the script says, the other two lead towards it. The ends that
        // serve() doesn't use are kept as members as well, so no channel loses its far end while
        // the Host is installed.
        auto [outbox, said] = wendle_shared::channel::make<wendle_script::FromScript>();
        auto [answer_sender, answers] = wendle_shared::channel::make<wendle_script::Answered>();
        auto [inbox, own] = wendle_shared::channel::make<wendle_script::ToScript>();
        m_outbox.emplace(std::move(outbox));
        m_said.emplace(std::move(said));
        m_answers.emplace(std::move(answer_sender));
        m_own.emplace(std::move(own));
        // The Host gets a clone of the outbox and the Runner below gets the original, so what
        // either says arrives in m_said. Both also share m_time.
        wendle_script::host::install(wendle_script::host::Host(
            wendle_script::host::Ends { m_outbox->clone(), [] {}, std::move(answers), std::move(inbox), m_time },
            *m_setup));
        m_vm = std::make_unique<rune::Vm>(compiled->context, compiled->unit);
        // A clock that stands still, 1000 hours after the steady clock's zero, so the time the
        // Runner reads doesn't depend on how long a test takes.
        auto const at = std::chrono::steady_clock::time_point {} + std::chrono::hours(1000);
        m_runner = std::make_unique<wendle_script::worker::Runner>(
            *m_setup, *m_vm, *m_outbox, [] {}, m_time, [at] { return at; });
    }
    // The destructor clears the installed Host, so a copy going away would take it from the Worker
    // still in use.
    Worker(Worker const&) = delete;
    Worker& operator=(Worker const&) = delete;
    // Destroying the members wouldn't be enough: the Host isn't one of them, and it has to be
    // cleared after the Runner is gone and before the interpreter is.
    ~Worker()
    {
        // The Host holds the interpreter's values: it goes first.
        m_runner.reset();
        wendle_script::host::clear();
        m_vm.reset();
    }

    // Finds a script function as a value that can be stored as a callback. An unknown name is
    // recorded as a failure and gives unit, so the test goes on.
    rune::Value fn(std::string_view name) const
    {
        if (!m_vm)
            return rune::Value::unit();
        auto found = m_vm->lookup_function(name);
        EXPECT_TRUE(found) << name;
        return found ? *found : rune::Value::unit();
    }

    /// Serves what the application sent the plugin since the last call as
    /// the worker's loop does, then hands what the script said back.
    void serve()
    {
        if (!m_runner)
            return;
        // m_served lasts from call to call, so no message is handled twice: with 2 looked at
        // before and 5 there now, indexes 2 to 4 are taken. Messages for other plugins are skipped
        // but still counted.
        std::vector<wendle_test::Sent> const& sent = m_scripts.sent();
        for (; m_served < sent.size(); ++m_served) {
            // The list belongs to FakeScripts and is const here, so the Runner is given a copy of
            // the message.
            if (sent[m_served].plugin == ID)
                (void)m_runner->handle(wendle_test::Sent::copy(sent[m_served].message));
        }
        // Emptied only after all waiting messages were handled, so one call passes on everything
        // they made the script say.
        while (auto said = m_said->try_receive())
            m_scripts.say(ID, std::move(*said));
    }

private:
    wendle_test::FakeScripts& m_scripts;
    // Index of the first sent message that serve() hasn't looked at yet.
    std::size_t m_served = 0;
    std::shared_ptr<wendle_script::SharedTime> m_time = std::make_shared<wendle_script::SharedTime>();
    std::unique_ptr<wendle_script::Setup> m_setup;
    std::optional<wendle_shared::channel::Sender<wendle_script::FromScript>> m_outbox;
    std::optional<wendle_shared::channel::Receiver<wendle_script::FromScript>> m_said;
    std::optional<wendle_shared::channel::Sender<wendle_script::Answered>> m_answers;
    std::optional<wendle_shared::channel::Receiver<wendle_script::ToScript>> m_own;
    std::unique_ptr<rune::Vm> m_vm;
    std::unique_ptr<wendle_script::worker::Runner> m_runner;
};

/// The application over a vault, the greeter installed and approved with
/// its script served by a real worker, and the lines of its log.
struct Window : Screen {
    // Declared before worker, which keeps a reference to it.
    wendle_test::FakeScripts scripts;
    std::vector<std::string> logged;
    std::unique_ptr<Worker> worker;

    explicit Window(Files const& files)
        : Screen(files)
    {
        wendle_plugin::manifest::Manifest const manifest
            = wendle_test::install_plugin(*this, ID, "Greeter", SCRIPT, "");
        wendle_app::app::Plugins& plugins = app->plugins_mut();
        plugins.log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            if (plugin == ID)
                logged.emplace_back(text);
        };
        scripts.run(plugins, ID);
        // Comes last because the Worker's constructor looks up the installed plugin and its gate,
        // and records a failure if either is absent.
        worker = std::make_unique<Worker>(plugins, scripts, manifest);
    }
    ~Window() { worker.reset(); }

    /// The worker serves what the frame before sent, and the next frame
    /// takes what the script said.
    gui::FullOutput const& served(std::vector<gui::input::Event> events = {})
    {
        // The events go into the first frame only; the output returned is that of the second
        // frame, after the script was heard.
        frame(std::move(events));
        worker->serve();
        return frame();
    }
};

// Each template is one call followed by a plain `!`, so the text shows both what the call gave and
// that the rest of the template was kept. For "facts" on Work/Note.md the list is title "Note",
// folder "Work" and 2, which is joined to "Note, Work, 2!".
TEST(ScriptWorker, ATemplateNoteCallingAPluginFunctionIsFilledWithWhatItsScriptGave)
{
    struct Case {
        char const* function;
        char const* filled;
        std::vector<std::string> logged;
    };
    Case const cases[] = {
        { "greet", "Hello, Ann!", {} },
        { "facts", "Note, Work, 2!", {} },
        // The call is answered without text before its failure is told.
        { "broken", "!", { R"(templates::add("broken"): no calendar here)" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.function);
        Window w(Files { { "Work/Note.md", "" },
            { "Templates/Ask.md", std::string("<% tp.greeter.") + c.function + "(\"Ann\") %>!" } });
        // Two registrations are needed, since no script makes them here: the Host learns which
        // function answers the name, and the application learns that tp.greeter belongs to this
        // plugin and has that function.
        wendle_script::host::put(&wendle_script::host::Host::templaters, c.function, w.worker->fn(c.function));
        w.app->plugins_mut().template_spaces["greeter"] = { ID, { c.function } };
        std::uint64_t const tab = w.open("Work/Note.md");
        w.app->run_template(
            w.notes / "Templates/Ask.md", wendle_app::app::template_target::Tab { tab }, std::nullopt, w.clock);
        ASSERT_EQ(w.app->template_runs().runs.size(), 1u) << "it waits for the plugin";
        w.served();
        EXPECT_TRUE(w.app->template_runs().runs.empty());
        auto const* opened = w.app->tabs().notes.empty() ? nullptr : &w.app->tabs().notes.front();
        ASSERT_TRUE(opened && opened->editor);
        EXPECT_EQ(opened->editor->document.text().to_string(), c.filled);
        EXPECT_EQ(w.logged, c.logged);
    }
}

// A key going down with no release after it, which is enough for the keys these dialogs take.
gui::input::Event key(gui::input::Key k)
{
    return gui::input::KeyEvent { k, true, false, {} };
}

// The number 4 joins the two sides: the callback waits in the Host under it and the application's
// dialog carries it, so the answer finds its callback. The dialog is put straight into the modals
// instead of being opened by a script.
TEST(ScriptWorker, ADialogAnsweredInTheWindowReachesTheScriptsCallbackOnce)
{
    using Waiting = wendle_script::handles::Waiting;
    struct Case {
        char const* name;
        bool prompt;
        std::vector<gui::input::Event> keys;
        char const* logged;
    };
    // In "a name given" the field starts as "Work"; End puts the cursor behind it and the typed "
    // and home" makes "Work and home".
    Case const cases[] = {
        { "confirmed", false, { key(gui::input::Key::Enter) }, "chose true" },
        { "declined", false, { key(gui::input::Key::Escape) }, "chose false" },
        { "a name given", true,
            { key(gui::input::Key::End), gui::input::TextEvent { " and home" }, key(gui::input::Key::Enter) },
            "named Work and home" },
        { "the prompt closed", true, { key(gui::input::Key::Escape) }, "named nobody" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(Files { { "Note.md", "" } });
        rune::Value const callback = w.worker->fn(c.prompt ? "named" : "chosen");
        wendle_script::host::with([&](wendle_script::host::Host& h) {
            h.waiting.emplace_back(
                4, c.prompt ? Waiting { Waiting::Prompt { callback } } : Waiting { Waiting::Confirm { callback } });
        });
        wendle_app::app::PluginDialog dialog { .plugin = ID, .id = 4, .title = "Bring them in?" };
        dialog.buttons = { "Bring them in", "Not now" };
        if (c.prompt)
            dialog.fields = { { "Which calendar", "Work" } };
        w.app->modals_mut().plugin_dialogs = { std::move(dialog) };
        w.settled();
        // Each event gets its own frame, so End has moved the cursor before the text arrives.
        for (gui::input::Event const& event : c.keys)
            w.frame({ event });
        w.served();
        EXPECT_TRUE(w.app->modals().plugin_dialogs.empty());
        // The whole list is compared, so a callback that ran twice would fail here.
        EXPECT_EQ(w.logged, std::vector<std::string> { c.logged });

        // A second answer to the same dialog finds nothing waiting.
        w.app->plugins_mut().to_script(ID, wendle_script::to_script::DialogAnswer { 0, std::nullopt, 4 });
        w.served();
        EXPECT_EQ(w.logged.size(), 1u);
    }
}

} // namespace script_worker_tests
