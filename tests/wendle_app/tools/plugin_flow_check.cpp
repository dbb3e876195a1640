// Plugins passing values to one another and to a program beside wendle, in
// the real window, through the real start-up in a throwaway home holding
// three fixture plugins (tests/wendle_app/fixtures/plugins), approved:
// acme.share shares today's task counts when its status item is clicked,
// acme.hear shows what it heard in its own status item, and acme.echo
// connects to an echo program in the run folder (a python3 echo server this
// check starts), sends "ping" and shows the echo, then that it hung up.
// Run as root (as in a container), the check goes on as an ordinary user of
// a user namespace of its own, so that it and the echo program are one user
// to each other as on a desktop; where no such namespace can be made, the
// echo program's socket is the system's and the status item says so
// instead.
//   wendle_app_checks plugin_flow OUT-PREFIX --theme LOOK --vault FIXTURE
// Leaves OUT-PREFIX_waiting.png and OUT-PREFIX_heard.png to look at. Takes a
// display of its own (Xvfb). Exits 77 (a skip for CTest) without a
// display, xdotool or python3, 1 when a check fails.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "window_checks.hpp"

extern char** environ;

namespace plugin_flow_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* FLOW_OWN_DISPLAY = "WENDLE_PLUGIN_FLOW_CHECK_OWN_DISPLAY";
constexpr char const* FLOW_AS_USER = "WENDLE_PLUGIN_FLOW_CHECK_AS_USER";
/// Who the check is in its own user namespace: root outside.
constexpr unsigned ORDINARY_USER = 1000;
constexpr char const* HEARD = "Today: 3 open, 5 done";

/// The echo program: listens at the path it is given, says "ready" once it
/// does, and sends back whatever it reads.
constexpr char const* ECHO = R"(import os, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
os.chmod(sys.argv[1], 0o600)
s.listen(4)
print("ready", flush=True)
while True:
    c, _ = s.accept()
    while True:
        d = c.recv(65536)
        if not d:
            break
        c.sendall(d)
    c.close()
)";

/// The echo program, running while this lives.
class EchoProgram {
public:
    explicit EchoProgram(fs::path const& socket)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args { "python3", "-c", ECHO, socket.string() };
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        bool const started = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (!started) {
            m_pid = 0;
            close(out[0]);
            return;
        }
        // It says so once it listens: nothing connects before.
        FILE* said = fdopen(out[0], "r");
        char line[64];
        m_ready = said && std::fgets(line, sizeof line, said) && std::string(line).starts_with("ready");
        if (said)
            std::fclose(said);
    }
    ~EchoProgram()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            (void)waitpid(m_pid, nullptr, 0);
        }
    }
    EchoProgram(EchoProgram const&) = delete;
    EchoProgram& operator=(EchoProgram const&) = delete;

    bool ready() const { return m_ready; }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
};

/// Writes `text` whole to the file at `path`, with calls a forked child of a
/// threaded program may make.
bool write_whole(char const* path, char const* text, std::size_t size)
{
    int const fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool const written = ::write(fd, text, size) == static_cast<ssize_t>(size);
    ::close(fd);
    return written;
}

/// Run as root, runs this check again as ORDINARY_USER of a user namespace
/// of its own and gives its exit code; nothing where it isn't root, or where
/// the namespace can't be made (the check then goes on as root).
std::optional<int> again_as_ordinary_user(int argc, char** argv)
{
    if (::geteuid() != 0 || std::getenv(FLOW_AS_USER))
        return std::nullopt;
    // The child says why it couldn't start over this pipe; it closes unsaid
    // once the check runs again.
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0)
        return std::nullopt;
    std::string const map = std::to_string(ORDINARY_USER) + " 0 1\n";
    std::vector<char*> args { const_cast<char*>("/proc/self/exe") };
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    setenv(FLOW_AS_USER, "1", 1);
    pid_t const child = ::fork();
    if (child == 0) {
        ::close(said[0]);
        char const* failed = "unshare";
        if (::unshare(CLONE_NEWUSER) == 0) {
            failed = "its user and group";
            if (write_whole("/proc/self/setgroups", "deny", 4)
                && write_whole("/proc/self/uid_map", map.data(), map.size())
                && write_whole("/proc/self/gid_map", map.data(), map.size())) {
                ::execv(args[0], args.data());
                failed = "execv";
            }
        }
        (void)!::write(said[1], failed, std::strlen(failed));
        ::_exit(127);
    }
    ::close(said[1]);
    char why[64] {};
    ssize_t const got = child > 0 ? ::read(said[0], why, sizeof why - 1) : 1;
    ::close(said[0]);
    int status = 0;
    if (child > 0)
        (void)::waitpid(child, &status, 0);
    if (got != 0) {
        unsetenv(FLOW_AS_USER);
        std::fprintf(stderr,
            "no user namespace could be made here (%s): the check goes on as root, and the echo program's "
            "socket is refused as the system's\n",
            child > 0 ? why : "fork");
        return std::nullopt;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 1;
}

constexpr char const* NOTE = "Welcome.md";

enum class FlowStage { Started, Opening, Click, Heard, Done };

class FlowDriver final : public Staged<FlowStage> {
public:
    FlowDriver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup)
        : Staged(std::move(inner), window, setup)
    {
    }

private:
    std::optional<std::string> status(std::string const& id) const
    {
        for (auto const& item : m_app->registries().status.kept()) {
            if (item.id == id)
                return item.text;
        }
        return std::nullopt;
    }

    /// What the echo plugin's item ends on: the echo and its hang-up, or,
    /// still root where no user namespace could be made, the refusal of the
    /// system's socket.
    static std::string echo_ends()
    {
        if (geteuid() == 0)
            return "Echo: run:echo-0: it belongs to the system, not to you";
        return "Echo: ping, then stopped";
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case FlowStage::Started:
            if (waiting_for(opened()))
                return;
            // The status bar shows with a note.
            m_app->open_looking(m_notes / NOTE, true);
            next(FlowStage::Opening);
            return;
        case FlowStage::Opening: {
            std::optional<gui::Rect> const share = labelled(ctx, "Share tasks");
            bool const ready = opened() && share && status("acme.hear/heard") == "Heard nothing yet"
                && status("acme.echo/echo") == echo_ends();
            if (waiting_for(ready && waited(0.5)))
                return;
            for (auto const& item : m_app->registries().status.kept())
                std::fprintf(stderr, "status %s: %s\n", item.id.c_str(), item.text.c_str());
            check(share.has_value(), "the sharing plugin's status item is drawn");
            check(status("acme.hear/heard") == "Heard nothing yet", "the hearing plugin's item waits");
            check(status("acme.echo/echo") == echo_ends(),
                "the echo plugin's item shows what came back, then that it hung up");
            m_share = share;
            screenshot(ctx, "waiting");
            next(FlowStage::Click);
            return;
        }
        case FlowStage::Click:
            if (!m_share) {
                next(FlowStage::Done);
                return;
            }
            m_hands.run({ focus(), at(m_share->center()), "sleep 0.3", "click 1" });
            next(FlowStage::Heard);
            return;
        case FlowStage::Heard:
            if (waiting_for(!m_hands.busy() && status("acme.hear/heard") == HEARD && waited(0.5)))
                return;
            check(status("acme.share/share") == "Shared", "clicking the item ran the sharing command");
            check(status("acme.hear/heard") == HEARD, "the hearing plugin shows what was shared");
            screenshot(ctx, "heard");
            next(FlowStage::Done);
            return;
        case FlowStage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    std::optional<gui::Rect> m_share;
};

int run_flow_check(Arguments const& args)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "python3 isn't installed: skipped\n");
        return 77;
    }
    std::string const look = args.get("--theme");
    fs::path const vault = args.get("--vault");
    Home const home(vault, "mode\t" + look + "\nwelcome_seen\ttrue\n");
    fs::path const config = home.dir / ".config/wendle";
    if (!install_fixture_plugin(vault, config, "acme.share"))
        return 1;
    // The grants came with the first.
    for (char const* id : { "acme.hear", "acme.echo" })
        fs::copy(vault.parent_path() / "plugins" / id, config / "plugins" / id, fs::copy_options::recursive);
    // The run folder programs keep their sockets in, as a session has.
    fs::path const run = home.dir / "run";
    fs::create_directories(run);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    EchoProgram const echo(run / "echo-0");
    if (!echo.ready()) {
        std::fprintf(stderr, "the echo program didn't start\n");
        return 1;
    }
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true };
    int const code = run_checks(driven_by<FlowDriver>(setup), TOP_LEFT);
    return code != 0 ? code : outcome();
}

} // namespace plugin_flow_checks

int wendle_check::plugin_flow_main(int argc, char** argv)
{
    // On the display of its own, before any window or thread: the display
    // program stays root.
    if (std::getenv(plugin_flow_checks::FLOW_OWN_DISPLAY)) {
        if (std::optional<int> const ended = plugin_flow_checks::again_as_ordinary_user(argc, argv))
            return *ended;
    }
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_flow OUT-PREFIX --theme LOOK --vault FIXTURE",
            .own_display = plugin_flow_checks::FLOW_OWN_DISPLAY,
            .needs = { "xdotool" } },
        plugin_flow_checks::run_flow_check);
}
