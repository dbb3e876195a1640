// wendle's real window read by a screen reader over the desktop's
// accessibility bus (AT-SPI), on a session bus of its own that
// tools/screen_reader_check.sh starts with the bus launcher:
// - with nobody reading, the General page's Screen reader row says none has
//   asked and the window builds no accessibility tree;
// - a reader that only reads, registering no listener, gets the window's
//   tree at its first question;
// - tools/screen_reader.py, a pyatspi client as a screen reader is, finds
//   the application by name, the palette button, the Screen reader switch
//   under its row's label with its row's words saying a reader listens, the
//   Greeting field with its text; hears the focus move after a Tab the
//   check presses for it, the field's new value after a letter typed into
//   the field it focused itself, and a switch it clicked turning checked;
//   reads every settings page's sliders and steppers (as many as the tree
//   has), the dialogs the check asks for it (moving a note to the Trash, a
//   plugin's approval, the folder dialog, Connect to a server with a
//   problem) and a note's headings and caret as it moves and is typed at;
// - once it has left the bus, the row says none has asked again and the
//   tree is no longer built.
//   wendle_app_checks screen_reader OUT_PREFIX --client SCRIPT --vault FIXTURE
// Leaves OUT_PREFIX_read.png (the page while the reader reads),
// OUT_PREFIX_dialog_KIND.png (each dialog read) and OUT_PREFIX_note.png. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a display,
// 1 when a check fails.

#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <sys/wait.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/remote/connect.hpp"
#include "wendle_editor/editor.hpp"
#include "window_checks.hpp"

namespace screen_reader_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_SCREEN_READER_CHECK_OWN_DISPLAY";
constexpr char const* GREETING = "Ada";

enum class Stage { Opening, Unread, OnlyReading, Reading, Left, Done };

// What the frames painted and built, as the toolkit handed them out.
struct Painted final : gui::context::Plugin {
    char const* debug_name() const override { return "painted"; }
    void output_hook(gui::output::FullOutput& out) override
    {
        none = one = false;
        for (auto const& s : out.shapes) {
            if (auto const* t = std::get_if<gui::shape::TextShape>(&s.shape.value)) {
                std::string const& text = t->galley->job.text;
                none |= text.ends_with("None has asked.");
                one |= text.ends_with("One is listening now.");
            }
        }
        built = out.accessibility.has_value();
        if (built) {
            value_controls = 0;
            for (gui::accessibility::Node const& n : out.accessibility->nodes)
                value_controls
                    += n.role == gui::accessibility::Role::Slider || n.role == gui::accessibility::Role::SpinButton;
        }
    }
    bool none = false;
    bool one = false;
    bool built = false;
    // The sliders and steppers of the last tree built.
    int value_controls = 0;
};

// The client's lines as they come, read on a thread of its own.
class Client {
public:
    Client(std::string command, std::shared_ptr<gui::RepaintSignal> wake)
        : m_wake(std::move(wake))
    {
        m_thread = std::thread([this, command] { read(command); });
    }
    ~Client()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::optional<std::string> line()
    {
        std::lock_guard lock(m_mutex);
        if (m_lines.empty())
            return std::nullopt;
        std::string l = std::move(m_lines.front());
        m_lines.pop_front();
        return l;
    }
    /// Its exit code, once it has ended and every line was taken.
    std::optional<int> ended()
    {
        std::lock_guard lock(m_mutex);
        return m_lines.empty() ? m_code : std::nullopt;
    }

private:
    void read(std::string const& command)
    {
        FILE* out = ::popen(command.c_str(), "r");
        int code = 127;
        if (out) {
            std::array<char, 4096> buffer {};
            while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), out)) {
                std::string l(buffer.data());
                while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
                    l.pop_back();
                std::lock_guard lock(m_mutex);
                m_lines.push_back(std::move(l));
                m_wake->request();
            }
            int const status = ::pclose(out);
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        }
        std::lock_guard lock(m_mutex);
        m_code = code;
        m_wake->request();
    }

    std::shared_ptr<gui::RepaintSignal> m_wake;
    std::mutex m_mutex;
    std::deque<std::string> m_lines;
    std::optional<int> m_code;
    std::thread m_thread;
};

gui::Id switch_of(std::string_view label)
{
    return gui::id::child(gui::id::make("switch-row"), label);
}

// A word for the shell, in single quotes.
std::string shell_word(std::string_view word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, std::string client)
        : Staged(std::move(inner), window, std::move(setup))
        , m_client_command(std::move(client))
        , m_window_id(SDL_GetWindowID(window))
    {
    }

private:
    bool on_general() const
    {
        auto const& page = m_app->settings_screen().page;
        return m_app->modals().settings && page && page->open < page->pages.size()
            && page->pages[page->open]->id() == "general";
    }

    void give_up(gui::Context& ctx, std::string const& what)
    {
        check(false, what);
        m_stage = Stage::Done;
        ctx.send_viewport_cmd(gui::output::command::Close {});
    }

    // What the dialogs the reader asks for hold.
    void ask(std::string_view kind)
    {
        namespace pending = wendle_app::app::pending;
        m_app->modals_mut().settings = false;
        m_asked = std::string(kind);
        if (kind == "trash") {
            m_app->set_pending(pending::Trash { m_notes / "Welcome.md" });
        } else if (kind == "approve") {
            wendle_app::app::Approval approval;
            approval.title = "Let “Tasks” run?";
            approval.line = "It's a plugin you installed. It asks for:";
            approval.heading = "WHAT IT MAY DO";
            approval.items = { { "Read your notes", {}, wendle_ui::icons::Icon::Builtin::File, false },
                { "Reach the web", { "api.example.com" }, wendle_ui::icons::Icon::Builtin::Link, true } };
            m_app->set_pending(pending::Approve { "acme.tasks", approval });
        } else if (kind == "folder") {
            m_app->change_vault();
        } else if (kind == "connect") {
            wendle_app::remote::Connect c;
            c.typed = "nowhere.invalid";
            c.problem = "Couldn't reach the server: nowhere.invalid has no address.";
            m_app->set_pending(pending::Connect { c });
        } else {
            std::printf("reader asks for an unknown dialog: %.*s\n", static_cast<int>(kind.size()), kind.data());
        }
    }

    // What the client says: its checks, and what it asks of the window.
    void hear_client(gui::Context& ctx)
    {
        while (std::optional<std::string> l = m_client->line()) {
            if (l->starts_with("ok: ")) {
                check(true, "reader: " + l->substr(4));
            } else if (l->starts_with("FAILED: ")) {
                check(false, "reader: " + l->substr(8));
            } else if (*l == "press Tab") {
                if (!m_shot) {
                    screenshot(ctx, "read");
                    m_shot = true;
                }
                push_key(m_window_id, SDLK_TAB, SDL_SCANCODE_TAB);
            } else if (*l == "type s") {
                push_key(m_window_id, SDLK_s, SDL_SCANCODE_S, 's');
            } else if (l->starts_with("open page ")) {
                m_app->open_page(l->substr(10));
            } else if (l->starts_with("counted ")) {
                std::string const page = l->substr(8, l->rfind(' ') - 8);
                int const told = std::stoi(l->substr(l->rfind(' ') + 1));
                check(told == m_painted->value_controls,
                    "the reader read all " + std::to_string(m_painted->value_controls)
                        + " sliders and steppers of the tree on the " + page + " page (it read " + std::to_string(told)
                        + ")");
            } else if (l->starts_with("ask ")) {
                ask(l->substr(4));
            } else if (*l == "close dialog") {
                screenshot(ctx, "dialog_" + m_asked);
                push_key(m_window_id, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
            } else if (*l == "open note") {
                m_app->modals_mut().settings = false;
                m_app->open_looking(m_notes / "Welcome.md");
                m_focus_note = true;
            } else if (*l == "press ctrl+End") {
                push_key(m_window_id, SDLK_END, SDL_SCANCODE_END, 0, KMOD_LCTRL);
            } else if (*l == "type x") {
                push_key(m_window_id, SDLK_x, SDL_SCANCODE_X, 'x');
                m_note_shot = true;
            } else {
                std::printf("reader says: %s\n", l->c_str());
            }
        }
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            ctx.add_plugin(m_painted);
            m_app->open_page("general");
            next(Stage::Unread);
            return;
        case Stage::Unread:
            if (!on_general())
                return;
            // The switch's row in sight, as the keyboard brings it.
            if (!std::exchange(m_focused, true))
                gui::request_focus(ctx, switch_of("Screen reader"));
            if (waiting_for(steady(m_painted->none)))
                return;
            check(m_painted->none, "with nobody reading, the Screen reader row says none has asked");
            check(
                !m_painted->built && !gui::accessibility_listening(ctx), "and the window builds no accessibility tree");
            m_client = std::make_unique<Client>(
                "/usr/bin/python3 " + shell_word(m_client_command) + " --only-read wendle 2>&1", ctx.repaint_signal());
            next(Stage::OnlyReading);
            return;
        case Stage::OnlyReading:
            hear_client(ctx);
            if (std::optional<int> const code = m_client->ended()) {
                check(*code == 0,
                    "the reader that only reads read what it looked for (exit code " + std::to_string(*code) + ")");
                m_client.reset();
                std::string pages;
                for (auto const& page : m_app->settings_screen().page->pages)
                    pages += " " + shell_word(std::string(page->id()) + "=" + std::string(page->title()));
                m_client = std::make_unique<Client>(
                    "/usr/bin/python3 " + shell_word(m_client_command) + " wendle " + GREETING + pages + " 2>&1",
                    ctx.repaint_signal());
                next(Stage::Reading);
                return;
            }
            if (!waiting_for(false))
                give_up(ctx, "the reader that only reads never finished");
            return;
        case Stage::Reading:
            hear_client(ctx);
            if (m_focus_note) {
                wendle_app::app::Tab const* front = m_app->front_tab();
                if (front && front->editor) {
                    gui::request_focus(ctx, gui::Id { front->editor->id });
                    m_focus_note = false;
                }
            }
            if (m_note_shot && !m_shot_note) {
                screenshot(ctx, "note");
                m_shot_note = true;
            }
            if (m_painted->one)
                m_heard_one = true;
            if (std::optional<int> const code = m_client->ended()) {
                check(*code == 0, "the reader read everything it looked for (exit code " + std::to_string(*code) + ")");
                check(m_heard_one, "while it read, the row said one is listening");
                // The row in sight again, which the note the reader read last hid.
                m_app->open_page("general");
                next(Stage::Left);
                return;
            }
            if (!waiting_for(false))
                give_up(ctx, "the reader never finished");
            return;
        case Stage::Left:
            if (waiting_for(m_painted->none && !m_painted->built))
                return;
            check(m_painted->none, "once the reader has left the bus, the row says none has asked again");
            check(!m_painted->built && !gui::accessibility_listening(ctx), "and no tree is built for nobody");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::string const m_client_command;
    Uint32 const m_window_id;
    std::shared_ptr<Painted> m_painted = std::make_shared<Painted>();
    std::unique_ptr<Client> m_client;
    bool m_heard_one = false;
    bool m_shot = false;
    bool m_focused = false;
    bool m_focus_note = false;
    bool m_note_shot = false;
    bool m_shot_note = false;
    std::string m_asked;
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), std::string("mode\tdark\nwelcome_seen\ttrue\ngreeting\t") + GREETING + "\n");
    Stepped::Setup const setup {
        .notes = home.notes,
        .out = args.get("OUT_PREFIX"),
    };
    return run_checks(driven_by<Driver>(setup, args.get("--client")), TOP_LEFT);
}

} // namespace screen_reader_checks

int wendle_check::screen_reader_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks screen_reader OUT_PREFIX --client SCRIPT --vault FIXTURE",
            .own_display = screen_reader_checks::OWN_DISPLAY,
            .needs = {} },
        screen_reader_checks::run_check);
}
