/*
 * Gives the window checks their shared machinery: arguments read from a usage line, a failure
 * count, a display and window manager of their own, and wrappers that drive the app frame by
 * frame. check_main reads the arguments and settles the display before it runs a check's body. The
 * body opens the app through an Outside, whose callback puts a wrapper around it. Scenes then
 * pushes SDL events itself, while Stepped leaves xdotool commands to the thread in Hands. Failures
 * add up in one count per process, which outcome turns into the exit status.
 */
#include "window_checks.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <SDL.h>

#include "gui/interact.hpp"
#include "gui/png.hpp"

// Last: Xlib's macros (None, Bool) would break the toolkit's headers.
#include <SDL2/SDL_syswm.h>

namespace wendle_check {

namespace fs = std::filesystem;

namespace window_checks_parts {
    // A plain int without a lock. The thread in Hands therefore prints its troubles and leaves
    // this count alone.
    int g_failures = 0;
}

// A failure is printed and counted but stops nothing, so one run can report several.
void check(bool ok, std::string const& what)
{
    std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++window_checks_parts::g_failures;
}

int failures()
{
    return window_checks_parts::g_failures;
}

void count_failure()
{
    ++window_checks_parts::g_failures;
}

// The count itself isn't returned: an exit status keeps only 8 bits, so 256 failures would read as
// 0.
int outcome()
{
    return window_checks_parts::g_failures == 0 ? 0 : 1;
}

// Walks the usage text and argv side by side. The usage starts with program and subcommand, and
// argv[0] is the subcommand, so matching begins at usage word 2 and argv[1]. With "P window
// OUT.png --case a|b", the arguments "window x.png --case b" give OUT.png = x.png and --case = b.
std::optional<Arguments> Arguments::read(int argc, char** argv, std::string_view usage)
{
    std::vector<std::string> words;
    // For the last word find returns npos, which min cuts to the length; at then becomes length +
    // 1 and ends the loop.
    for (std::size_t at = 0; at <= usage.size();) {
        std::size_t const end = std::min(usage.find(' ', at), usage.size());
        words.emplace_back(usage.substr(at, end - at));
        at = end + 1;
    }
    auto const bare = [](std::string word) {
        std::erase(word, '[');
        std::erase(word, ']');
        return word;
    };
    // A value without a bar is a mere placeholder and takes anything. With bars, the given word
    // must equal one of the choices in full.
    auto const one_of = [](std::string const& choices, std::string const& given) {
        if (choices.find('|') == std::string::npos)
            return true;
        std::stringstream listed(choices);
        for (std::string choice; std::getline(listed, choice, '|');)
            if (choice == given)
                return true;
        return false;
    };
    Arguments arguments;
    int next = 1;
    bool fits = true;
    for (std::size_t i = 2; i < words.size() && fits; ++i) {
        // Once argv is used up, the first optional word ends the matching and whatever follows it
        // in the usage goes unread. Required words must therefore stand before optional ones.
        if (words[i].starts_with('[') && next == argc)
            break;
        std::string const word = bare(words[i]);
        if (!word.starts_with("--")) {
            fits = next < argc;
            if (fits)
                arguments.m_given[word] = argv[next++];
            continue;
        }
        // Takes the value's word out of the usage as well, so the loop doesn't treat it as an
        // argument of its own.
        std::string const value = i + 1 < words.size() ? bare(words[++i]) : std::string();
        // Options are accepted only in the order of the usage. The range test comes first and
        // keeps both reads of argv inside the array.
        fits = next + 1 < argc && argv[next] == word && one_of(value, argv[next + 1]);
        if (fits)
            arguments.m_given[word] = argv[next + 1];
        next += 2;
    }
    // Words left over in argv are refused just like missing ones.
    if (fits && next == argc)
        return arguments;
    std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
    return std::nullopt;
}

// A name that wasn't given yields a shared empty string, so an optional argument left out and a
// misspelled name look the same to the caller.
std::string const& Arguments::get(std::string_view name) const
{
    static std::string const none;
    auto const given = m_given.find(name);
    return given == m_given.end() ? none : given->second;
}

// The shell does the search, so the name must be a plain program name without spaces or quotes.
bool have(char const* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A file that can't be opened reads as empty, the same as a file with nothing in it.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void save_screenshot(gui::input::ScreenshotEvent const& shot, std::string const& name)
{
    check(gui::png::write(name, *shot.image).has_value(), "saved " + name);
}

// Returns true once it has counted the failure and asked the window to close; the caller should
// then leave its update without taking further steps.
bool give_up_if(gui::Context& ctx, bool stuck, std::string const& what)
{
    if (!stuck)
        return false;
    check(false, what);
    ctx.send_viewport_cmd(gui::output::command::Close {});
    return true;
}

std::string x_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL compares this version with its own before it fills in the rest, so it has to be set
    // before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return "";
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}

// Destroying a thread that is still joinable ends the program, so this waits for the commands that
// are left.
Hands::~Hands()
{
    if (m_thread.joinable())
        m_thread.join();
}

// One batch runs at a time: a second call blocks until the first has finished. Stepped avoids that
// wait by taking no step while the hands are busy.
void Hands::run(std::vector<std::string> commands)
{
    if (m_thread.joinable())
        m_thread.join();
    // Set before the thread exists. If the thread set it, a frame drawn right after this call
    // could find the hands idle and take the next step too early.
    m_busy = true;
    m_thread = std::thread([this, commands = std::move(commands)] {
        for (std::string const& command : commands) {
            // What follows the six letters of "sleep " is seconds and may be a fraction: "sleep
            // 0.25" waits 250 ms. stod throws on anything that isn't a number.
            if (command.starts_with("sleep "))
                std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(command.substr(6))));
            else if (command.starts_with("await ")) {
                {
                    // The question and the cleared answer change under one lock, so a yes to an
                    // earlier question can't pass for this one.
                    std::lock_guard const lock(m_mutex);
                    m_awaited = command.substr(6);
                    m_seen = false;
                }
                Clock::time_point const start = Clock::now();
                bool seen = false;
                while (!seen && seconds_since(start) < PATIENT) {
                    // The pause comes before the lock is taken; holding it while asleep would keep
                    // look from answering.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    std::lock_guard const lock(m_mutex);
                    seen = m_seen;
                }
                {
                    std::lock_guard const lock(m_mutex);
                    m_awaited.reset();
                }
                // Running out of patience is only reported. The remaining commands are still
                // carried out.
                if (!seen)
                    std::fprintf(stderr, "the window never showed %s\n", command.substr(6).c_str());
            } else if (std::system(("xdotool " + command + " >/dev/null 2>&1").c_str()) != 0)
                std::fprintf(stderr, "xdotool %s failed\n", command.c_str());
        }
        m_busy = false;
    });
}

// Runs on the window's thread, so the app's state is read where it is also changed, and only the
// answer crosses to the hands. Once true it stays true for that question, so something shown for a
// single frame still counts.
void Hands::look()
{
    std::lock_guard const lock(m_mutex);
    if (m_awaited && !m_seen && m_shows)
        m_seen = m_shows(*m_awaited);
}

// The position is relative to the window, and fractions are cut off: 12.9 becomes 12. No display
// scale is applied here.
std::string move_to(std::string const& window, gui::Pos2 point)
{
    return "mousemove --window " + window + " " + std::to_string(static_cast<int>(point.x)) + " "
        + std::to_string(static_cast<int>(point.y));
}

SDL_Event mouse_motion(Uint32 window, gui::Pos2 at)
{
    SDL_Event e {};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = static_cast<Sint32>(at.x);
    e.motion.y = static_cast<Sint32>(at.y);
    return e;
}

SDL_Event mouse_button(Uint32 window, gui::Pos2 at, bool down)
{
    SDL_Event e {};
    e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(at.x);
    e.button.y = static_cast<Sint32>(at.y);
    return e;
}

// Sends press, text and release in the order real typing has. A text of 0 leaves out the middle
// event, which is what a chord needs. The text is a single byte, so this covers ASCII characters
// only.
void push_key(Uint32 window, SDL_Keycode key, SDL_Scancode code, char text, Uint16 mod)
{
    SDL_Event down {};
    down.key.type = SDL_KEYDOWN;
    down.key.windowID = window;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = key;
    down.key.keysym.scancode = code;
    down.key.keysym.mod = mod;
    // Copied while the press is complete, so the release carries the same key and modifiers.
    SDL_Event up = down;
    up.key.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    SDL_PushEvent(&down);
    if (text != 0) {
        SDL_Event typed {};
        typed.text.type = SDL_TEXTINPUT;
        typed.text.windowID = window;
        typed.text.text[0] = text;
        SDL_PushEvent(&typed);
    }
    SDL_PushEvent(&up);
}

Scenes::Scenes(std::unique_ptr<gui::App> inner, SDL_Window* window, std::filesystem::path notes, std::string prefix,
    int give_up, bool accessible)
    : Wrapped(std::move(inner))
    , m_window(SDL_GetWindowID(window))
    , m_notes(std::move(notes))
    , m_prefix(std::move(prefix))
    , m_give_up(give_up)
    , m_accessible(accessible)
{
}

// Adds three steps: move the pointer, press, release. update leaves frames between steps, so the
// app can react to each one before the next arrives. The id is a function because it is asked for
// afresh on each try.
void Scenes::click(std::vector<Step>& steps, std::function<gui::Id()> id, std::string what)
{
    // The steps run long after this call has returned, so they share ownership of the place they
    // pass on to each other.
    auto place = std::make_shared<gui::Pos2>();
    steps.push_back([this, id, what, place](gui::Context& ctx) {
        std::optional<gui::Rect> const at = drawn_at(ctx, id());
        // A write re-lays the panel out: the control may come back frames later.
        if (waiting_for(at.has_value()))
            return;
        // Reached when the control was found or patience ran out. In the second case the check
        // fails, and the point 1, 1 gives the later steps something to work with.
        check(at.has_value(), what + " is on screen");
        *place = at ? at->center() : gui::Pos2 { 1.0f, 1.0f };
        push_motion(*place);
    });
    steps.push_back([this, id, place](gui::Context& ctx) {
        // A write that lands late moves the rows under the pointer: follow
        // the control before pressing, or the press hits its neighbour.
        std::optional<gui::Rect> const at = drawn_at(ctx, id());
        // Less than one point of movement counts as still. If the control slid from y 100 to 124,
        // the pointer is sent to 124 and the next try compares with that. A control that has gone
        // counts as still, and the press goes to its last place.
        bool const still
            = !at || (std::abs(at->center().x - place->x) < 1.0f && std::abs(at->center().y - place->y) < 1.0f);
        if (!still) {
            *place = at->center();
            push_motion(*place);
        }
        if (waiting_for(still))
            return;
        push_button(*place, true);
    });
    steps.push_back([this, place](gui::Context&) { push_button(*place, false); });
}

// Called from within a step. True means update will run the same step again next frame, so the
// step must return at once. After PATIENT seconds it gives false although the condition isn't met,
// and the step has to cope with that.
bool Scenes::waiting_for(bool done)
{
    m_again = !done && seconds_since(m_step_began) < PATIENT;
    return m_again;
}

void Scenes::update(gui::Context& ctx)
{
    // Switched on before the app draws, since the places of controls are later read from the
    // accessibility nodes.
    if (m_accessible)
        gui::set_accessibility(ctx, true);
    m_inner->update(ctx);
    // A frame may take several passes; counting and stepping in each would push events more than
    // once per frame.
    if (ctx.current_pass_index() != 0)
        return;
    ++m_frames;
    m_scale = ctx.pixels_per_point();
    for (gui::Event const& e : ctx.input().events()) {
        // A picture nobody here asked for is ignored. While one is awaited, m_scene stays on the
        // scene that asked, so the index is in range.
        if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e); shot && m_shooting) {
            save_screenshot(*shot, m_prefix + "_" + m_scenes[m_scene].name + ".png");
            m_shooting = false;
            if (m_scenes[m_scene].after)
                m_scenes[m_scene].after();
            ++m_scene;
            m_step = 0;
            m_wait = m_frames + 3;
        }
    }
    ctx.request_repaint();
    // Frames spent in waiting_for have a time limit of their own and don't count: 500 frames with
    // 120 of them waiting weigh as 380. The test for the app also guards its use just below.
    if (give_up_if(ctx, !m_app || m_frames - m_waiting_frames > m_give_up, "the check got stuck"))
        return;
    // Nothing happens until the notes are open, five frames have passed, no picture is pending and
    // the pause after the last step is over.
    if (m_app->vault_path() != m_notes || m_frames < 5 || m_shooting || m_frames < m_wait)
        return;
    if (m_scene == m_scenes.size()) {
        ctx.send_viewport_cmd(gui::output::command::Close {});
        return;
    }
    Scene& scene = m_scenes[m_scene];
    if (m_step < scene.steps.size()) {
        // A repeated step keeps its first starting time; otherwise its patience would begin anew
        // with each frame and never run out.
        if (!m_repeating)
            m_step_began = Clock::now();
        // Cleared first, so that a step which never calls waiting_for counts as done after one
        // run.
        m_again = false;
        scene.steps[m_step](ctx);
        m_repeating = m_again;
        if (m_again) {
            ++m_waiting_frames;
            return;
        }
        ++m_step;
        // A step finished in frame 100 lets the next one run in frame 104 at the earliest.
        m_wait = m_frames + 4;
        return;
    }
    // A scene without a name takes no picture, so its closing action runs here instead of on the
    // picture's arrival.
    if (scene.name.empty()) {
        if (scene.after)
            scene.after();
        ++m_scene;
        m_step = 0;
        return;
    }
    ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
    // Holds everything back until the picture arrives; only then does the loop above move on to
    // the next scene.
    m_shooting = true;
}

void Scenes::push_motion(gui::Pos2 p)
{
    // SDL copies the event into its queue, so a local variable will do.
    SDL_Event e = mouse_motion(m_window, pixels(p));
    SDL_PushEvent(&e);
}

void Scenes::push_button(gui::Pos2 p, bool down)
{
    SDL_Event e = mouse_button(m_window, pixels(p), down);
    SDL_PushEvent(&e);
}

void Scenes::push_chord(SDL_Keycode key, SDL_Scancode code, Uint16 mod)
{
    push_key(m_window, key, code, 0, mod);
}

void Scenes::push_text(std::string_view text)
{
    for (char const c : text) {
        // The key is the lower-case one while the text keeps the character as given: 'A' sends the
        // key a and the text "A". The cast is needed because tolower is undefined for negative
        // values.
        auto const key = static_cast<SDL_Keycode>(std::tolower(static_cast<unsigned char>(c)));
        push_key(m_window, key, SDL_GetScancodeFromKey(key), c);
    }
}

namespace window_checks_parts {
    // execv doesn't search PATH, so this has to be a path that works from the current folder;
    // set_program puts the real one in.
    std::string program = "wendle_app_checks";
} // namespace window_checks_parts

void set_program(char const* path)
{
    window_checks_parts::program = path;
}

int no_display_exit()
{
    return wendle_test::missing_exit("a display", "xvfb-run, as scripts/test runs the tests,");
}

namespace window_checks_parts {
    // Doesn't own the manager. The one built last is remembered, and its destructor clears the
    // pointer.
    WindowManager* running_manager = nullptr;
} // namespace window_checks_parts

WindowManager* running_window_manager()
{
    return window_checks_parts::running_manager;
}

WindowManager::WindowManager()
{
    start();
    window_checks_parts::running_manager = this;
}

void WindowManager::start()
{
    pid_t const wm = fork();
    if (wm == 0) {
        // Its complaints about menus it has no file for aren't the check's.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(127);
        execlp("openbox", "openbox", static_cast<char*>(nullptr));
        // Reached only if openbox couldn't be started. _exit keeps the child from running the exit
        // handlers and flushing the buffers it copied from the parent.
        _exit(127);
    }
    m_process = wm;
    // A window mapped before the manager manages the screen comes up unframed
    // and can miss its focus, so wait until it says it is there: openbox, as
    // any EWMH manager, names its check window on the root once it has taken
    // the screen. A manager that dies or never says so is waited on no longer
    // than a hung run.
    Clock::time_point const start = Clock::now();
    while (seconds_since(start) < PATIENT) {
        // This call also reaps a manager that has ended, and its number may then go to another
        // process. Setting -1 keeps later code from signalling a stranger.
        if (waitpid(m_process, nullptr, WNOHANG) == m_process) {
            m_process = -1;
            return;
        }
        if (FILE* prop = popen("xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r")) {
            std::string said;
            char chunk[256];
            while (std::fgets(chunk, sizeof chunk, prop))
                said += chunk;
            pclose(prop);
            if (said.find("window id") != std::string::npos)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Looks whether the manager still runs, starts it again if not, and returns a sentence for the
// check's output.
std::string WindowManager::revive()
{
    int status = 0;
    // The first test has to come first: waitpid with -1 would take the status of some other child,
    // such as a server or a check.
    bool const gone = m_process <= 0 || waitpid(m_process, &status, WNOHANG) == m_process;
    if (!gone)
        return "the window manager runs"
            + (m_restarts ? " (started again " + std::to_string(m_restarts) + "x)" : std::string());
    std::string said = m_process <= 0 ? "the window manager never started"
        : WIFSIGNALED(status)         ? "the window manager died of signal " + std::to_string(WTERMSIG(status))
                                      : "the window manager exited with " + std::to_string(WEXITSTATUS(status));
    m_process = -1;
    ++m_restarts;
    start();
    return said + "; started again";
}

WindowManager::~WindowManager()
{
    if (window_checks_parts::running_manager == this)
        window_checks_parts::running_manager = nullptr;
    if (m_process > 0) {
        kill(m_process, SIGTERM);
        // Waits for the end, so that no dead child is left behind and the next manager doesn't
        // find the screen still taken.
        waitpid(m_process, nullptr, 0);
    }
}

bool no_display()
{
    char const* display = std::getenv("DISPLAY");
    return !display || !*display;
}

// An empty result means the caller goes on in this process; a number is the exit status to finish
// with. Otherwise the check is run again as a child on a server of its own, with the marker in its
// environment.
std::optional<int> on_own_display(int argc, char** argv, char const* marker, std::vector<char const*> const& needs)
{
    if (no_display())
        return no_display_exit();
    for (char const* program : needs) {
        if (!have(program))
            return wendle_test::missing_exit(program, "its package in scripts/packages.txt (scripts/setup)");
    }
    // The marker tells the child that it already has its own display, without which it would start
    // servers without end. Where Xvfb isn't installed, the check uses the display it was given.
    if (std::getenv(marker) || !have("Xvfb"))
        return std::nullopt;
    setenv(marker, "1", 1);
    // Xvfb takes a free number itself and says which (-displayfd). xvfb-run -a
    // looks for a free number first and starts its server after, so two checks
    // starting at once could take the same one, and the second's window went
    // to the first's server, which refused it ("Authorization required").
    int ready[2];
    // Both ends close on exec, and the server's child lifts that for the writing end alone, so no
    // other program holds the pipe open.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        std::perror("pipe");
        return 1;
    }
    pid_t const server = fork();
    if (server == 0) {
        // The server is told to stop if this process dies early, when nobody would be left to call
        // stop_server.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        fcntl(ready[1], F_SETFD, 0);
        int const quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        std::string const fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy left open, the read below would never see the end of the pipe, and a server
    // that died without a word would hang the check.
    close(ready[1]);
    std::string number;
    char c = 0;
    // The server writes its number once it can take connections, so this is also the wait for it.
    // The bytes "7" and newline become the display ":7".
    while (read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    auto const stop_server = [server] {
        // The test matters after a failed fork: kill with -1 would signal every process this user
        // may signal.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    };
    if (server < 0 || number.empty()) {
        stop_server();
        std::fprintf(stderr, "Xvfb didn't open a display of the check's own\n");
        return 1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // The server asks no cookie; one for the display given would be refused.
    unsetenv("XAUTHORITY");
    // argv begins with the subcommand here, so the program's path is put in front to rebuild the
    // full command line. execv needs the null at the end.
    std::vector<char*> args { window_checks_parts::program.data() };
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    pid_t const check = fork();
    if (check == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execv(args[0], args.data());
        std::perror("the check on its own display");
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated; giving up would stop the
    // server under a running check.
    while (check > 0 && waitpid(check, &status, 0) < 0 && errno == EINTR) { }
    stop_server();
    if (check < 0)
        return 1;
    // A check killed by a signal is reported the way shells do it: signal 11 gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The arguments are read first, so a wrong command line ends with 2 before any server starts. With
// a display of its own this function runs twice: the first process returns the child's status, and
// the child, finding the marker, goes on to the body.
int check_main(int argc, char** argv, Start const& start, std::function<int(Arguments const& args)> const& body)
{
    std::optional<Arguments> const args = Arguments::read(argc, argv, start.usage);
    if (!args)
        return 2;
    if (!start.own_display) {
        if (no_display())
            return no_display_exit();
    } else if (std::optional<int> const ended = on_own_display(argc, argv, start.own_display, start.needs)) {
        return *ended;
    }
    return body(*args);
}

Home::Home(std::optional<fs::path> const& fixture, std::string const& settings)
    : notes(dir.path() / "Notes")
{
    // This changes the environment of the whole process, so it belongs before the app starts.
    // XDG_CONFIG_HOME has to go because it would take precedence over .config in the new home.
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    if (!settings.empty())
        (void)dir.write(".config/wendle/settings", settings);
    // Without a fixture the path in notes is only a name; the folder isn't created here.
    if (!fixture)
        return;
    std::error_code error;
    fs::copy(*fixture, notes, fs::copy_options::recursive, error);
    check(!error, "copied the fixture vault into ~/Notes");
}

// Takes the plugin from the plugins folder beside the vault. One error code runs through the three
// steps, and each is tried only if those before it succeeded, so the message names the first
// failure.
bool install_fixture_plugin(fs::path const& vault, fs::path const& config, std::string const& id)
{
    fs::path const plugins = vault.parent_path() / "plugins";
    std::error_code copied;
    fs::create_directories(config / "plugins", copied);
    if (!copied)
        fs::copy(plugins / id, config / "plugins" / id, fs::copy_options::recursive, copied);
    // copy_file as called here refuses to overwrite, so a grants.toml already in the config makes
    // this step fail.
    if (!copied)
        fs::copy_file(plugins / "grants.toml", config / "plugins" / "grants.toml", copied);
    if (copied)
        std::fprintf(
            stderr, "couldn't copy the fixture plugin from %s: %s\n", plugins.c_str(), copied.message().c_str());
    return !copied;
}

WrappingOutside::WrappingOutside(Wrap wrap)
    : m_wrap(std::move(wrap))
{
}

wendle_shared::Result<void> WrappingOutside::open_window(
    gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create)
{
    return gui::platform::sdl::run(options,
        [&](gui::platform::sdl::CreationContext& creation) { return m_wrap(create(creation), creation.window); });
}

SizedOutside::SizedOutside(Wrap wrap, std::optional<gui::Pos2> position)
    : WrappingOutside(std::move(wrap))
    , m_position(position)
{
}

wendle_shared::Result<void> SizedOutside::open_window(
    gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create)
{
    // Start-up's options are const, so a copy is changed. Size, place and state are fixed here, so
    // a check meets the same window whatever start-up chose.
    gui::platform::sdl::NativeOptions sized = options;
    sized.inner_size = gui::Vec2 { 1280.0f, 800.0f };
    sized.position = m_position;
    sized.maximized = false;
    sized.fit_screen = false;
    return WrappingOutside::open_window(sized, create);
}

// Any exit status but 0 is taken to mean that no window could be opened here. False tells the
// caller to skip, not to fail.
bool run_window(wendle_app::Outside& outside, wendle_app::Launch launch)
{
    if (wendle_app::run(std::move(launch), "0.0.0-check", outside) == 0)
        return true;
    (void)wendle_test::missing_exit(
        "a window on this display", "a display with OpenGL (xvfb-run, as scripts/test runs the tests)");
    return false;
}

int run_checks(wendle_app::Outside& outside)
{
    return run_window(outside) ? outcome() : SKIP;
}

int run_checks(WrappingOutside::Wrap wrap, std::optional<gui::Pos2> position)
{
    SizedOutside outside(std::move(wrap), position);
    return run_checks(outside);
}

// Runs the body in a forked child and returns its exit status, of which 8 bits survive. Failures
// counted in the child don't reach the parent's count, so the body must return them. Empty means
// the fork failed or a signal ended the child.
std::optional<int> in_own_process(std::function<int()> const& body)
{
    pid_t const child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

// The index counts rows of every kind, not only commands, so it is the row's place in the list as
// a whole.
std::optional<std::size_t> palette_row(wendle_app::app::WendleApp const& app, std::string const& title)
{
    auto const& palette = app.chrome().palette;
    if (!palette || !palette->listed)
        return std::nullopt;
    std::vector<wendle_ui::palette::Item> const& rows = palette->listed->rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto const* command = std::get_if<wendle_ui::palette::item::Command>(&rows[i]);
        if (command && command->title == title)
            return i;
    }
    return std::nullopt;
}

std::optional<gui::Rect> drawn_at(gui::Context& ctx, gui::Id id)
{
    gui::accessibility::Node const* node = gui::access_node(ctx, id);
    // A node without height is treated as not drawn, so callers don't aim at a control that takes
    // up no room.
    if (!node || node->bounds.height() <= 0.0f)
        return std::nullopt;
    return node->bounds;
}

// Searches the accessibility tree level by level from the root. If several nodes fit, the last one
// reached wins.
std::optional<gui::Rect> labelled_where(gui::Context& ctx, std::function<bool(std::string_view)> const& wanted)
{
    std::optional<gui::Rect> found;
    std::vector<gui::accessibility::NodeId> queue { { gui::id::IdStack::root().value } };
    // The queue grows inside the loop, so it is walked by index; an iterator would be invalid
    // after the first insertion that moves the storage.
    for (std::size_t at = 0; at < queue.size(); ++at) {
        gui::accessibility::Node const* node = gui::access_node(ctx, gui::Id { queue[at].value });
        if (!node)
            continue;
        if (wanted(node->label) && node->bounds.height() > 0.0f)
            found = node->bounds;
        queue.insert(queue.end(), node->children.begin(), node->children.end());
    }
    return found;
}

std::optional<gui::Rect> labelled(gui::Context& ctx, std::string_view label)
{
    return labelled_where(ctx, [label](std::string_view seen) { return seen == label; });
}

// The notes path is moved out before the rest of the setup, so m_notes holds it from then on and
// m_setup.notes must not be relied upon.
Stepped::Stepped(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
    : Wrapped(std::move(inner))
    , m_window(x_window(window))
    , m_notes(std::move(setup.notes))
    , m_setup(std::move(setup))
{
    m_hands.answer_with([this](std::string_view what) { return shows(what); });
}

bool Stepped::shows(std::string_view what) const
{
    if (!m_app)
        return false;
    auto const& palette = m_app->chrome().palette;
    if (what == "palette")
        return palette.has_value();
    if (what.starts_with("listed ")) {
        std::string_view const query = what.substr(7);
        // The text typed and the text the list was made for must both match, because the list can
        // lag behind the typing. "listed abc" asks for "abc" with at least one row.
        return palette && palette->query == query && palette->listed && palette->listed->query == query
            && !palette->listed->rows.empty();
    }
    // An unknown question is answered with no, so awaiting it lasts until patience runs out.
    return false;
}

void Stepped::update(gui::Context& ctx)
{
    if (m_setup.accessible)
        gui::set_accessibility(ctx, true);
    m_inner->update(ctx);
    if (ctx.current_pass_index() != 0)
        return;
    ++m_frames;
    // Frames enough for the steps to look in between the hands' presses,
    // which wait a quarter of a second and more: a window drawn flat out in
    // software, under the sanitizers, took one and a half cores of two, and
    // the checks beside it waited on them.
    ctx.request_repaint_after(1.0 / 15.0);
    for (gui::Event const& e : ctx.input().events()) {
        auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e);
        if (!shot || m_shot.empty())
            continue;
        save_screenshot(*shot, m_shot);
        m_shot.clear();
    }
    // Without an X11 window id there is nothing for xdotool to aim at, so that ends the check at
    // once, as does a missing app.
    if (give_up_if(ctx, !m_app || m_window.empty() || seconds_since(m_started) > m_setup.give_up,
            m_setup.stuck + " " + std::to_string(stage())))
        return;
    // Has to come before the test for busy hands: hands that await something are busy, and
    // returning first would leave their question unanswered.
    m_hands.look();
    if (m_hands.busy() || !m_shot.empty())
        return;
    step(ctx);
}

// Uses the app without a test, so it may only be called from a step, which update reaches after
// making sure the app is there.
bool Stepped::opened(int frames) const
{
    return m_app->vault_path() == m_notes && m_frames >= frames;
}

bool Stepped::waited(double seconds) const
{
    return seconds_since(m_since) >= seconds;
}

void Stepped::screenshot(gui::Context& ctx, std::string const& name)
{
    // The name doubles as a flag: while it is set update takes no steps, and the picture's arrival
    // clears it.
    m_shot = m_setup.out + "_" + name + ".png";
    ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
}

} // namespace window_checks_parts
