/*
 * Runs an outside program as a child process and exchanges lines of JSON with it over its standard
 * input and output. A request starts the child if none runs, writes one line and reads lines until
 * the matching id or the deadline; a failed write or read kills the child, and the next request
 * starts another. One mutex for each helper guards its process, descriptors and buffer and is held
 * for the whole request, so functions ending in _locked expect it held. A list of the living
 * helpers, with its own mutex, lets exited children be collected from outside.
 */
#include "wendle_ui/helpers/helper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

extern char** environ;

namespace wendle_ui::helpers {

namespace {

    struct Pipe {
        int read = -1;
        int write = -1;
    };

    std::optional<Pipe> make_pipe()
    {
        int fds[2] = { -1, -1 };
        // Close-on-exec on both ends: no other child the application starts
        // may hold the helper's pipes open.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return std::nullopt;
        return Pipe { fds[0], fds[1] };
    }

    // Marks the descriptor as closed, so a second call does nothing and can't close a number that
    // was since handed out again.
    void close_fd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    bool write_all(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t const n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    struct Child {
        pid_t pid = 0;
        int to_child = -1;
        int from_child = -1;
    };

    /// Starts `launch` with pipes for its standard input and output.
    std::optional<Child> spawn(Launch const& launch)
    {
        std::optional<Pipe> in = make_pipe();
        if (!in)
            return std::nullopt;
        std::optional<Pipe> out = make_pipe();
        if (!out) {
            close_fd(in->read);
            close_fd(in->write);
            return std::nullopt;
        }
        posix_spawn_file_actions_t actions {};
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in->read, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out->write, STDOUT_FILENO);
        // The helper's complaints (warnings of the runtime) have no reader.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // A child inherits the signal mask and any ignored signals, and both last through exec.
        // They are reset here, so ours don't reach the program.
        posix_spawnattr_t attributes {};
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigfillset(&defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::string program = launch.program;
        std::vector<std::string> args = launch.args;
        std::vector<char*> argv;
        argv.push_back(program.data());
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The inherited environment, with the launch's own variables in place
        // of any of the same name.
        std::vector<std::string> env = launch.env;
        std::vector<char*> envp;
        for (char** at = environ; at && *at; ++at) {
            std::string_view const entry = *at;
            std::string_view const name = entry.substr(0, entry.find('='));
            // The '=' check keeps a longer name apart: an own PATHS=x doesn't replace PATH, as its
            // character 4 is S.
            bool const replaced = std::any_of(env.begin(), env.end(), [&](std::string const& own) {
                return own.size() > name.size() && own.compare(0, name.size(), name) == 0 && own[name.size()] == '=';
            });
            if (!replaced)
                envp.push_back(*at);
        }
        for (std::string& own : env)
            envp.push_back(own.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        int const failed = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // The child has its copies. If the parent kept these, the helper's death would bring
        // neither end of file on reading nor EPIPE on writing.
        close_fd(in->read);
        close_fd(out->write);
        if (failed != 0) {
            close_fd(in->write);
            close_fd(out->read);
            return std::nullopt;
        }
        return Child { pid, in->write, out->read };
    }

    /// Reads one line of `fd` within `deadline`, keeping what follows it in
    /// `buffer`; none on time-out, end of file or error.
    std::optional<std::string> read_line(int fd, std::string& buffer, std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            // Looked at before the clock, so a line that is already here is returned even past the
            // deadline. With "a", a line break and "b" buffered, "a" is returned and "b" stays.
            if (std::size_t const end = buffer.find('\n'); end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return line;
            }
            // Worked out anew each round, so interruptions and partial lines don't extend the
            // wait; less than 1 ms left counts as none.
            auto const left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd poll_fd { fd, POLLIN, 0 };
            int const ready = ::poll(&poll_fd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return std::nullopt;
            char chunk[65536];
            ssize_t const n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Every helper of the process, for reap_exited; each is added and removed
    // by its own constructor and destructor.
    struct Living {
        std::mutex mutex;
        std::vector<Helper*> helpers;
    };

    Living& living()
    {
        // Never destroyed: helpers that outlive static destruction remove
        // themselves from it.
        static Living* const all = new Living;
        return *all;
    }

    // `pid` must be a child not yet waited for: until then its number can't be given to another
    // process.
    void end_child(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }

} // namespace

std::optional<std::string> first_line(Launch const& launch, std::chrono::milliseconds timeout)
{
    std::optional<Child> child = spawn(launch);
    if (!child)
        return std::nullopt;
    // Closed at once, so a program that reads its input finds its end instead of waiting.
    close_fd(child->to_child);
    std::string buffer;
    std::optional<std::string> line = read_line(child->from_child, buffer, std::chrono::steady_clock::now() + timeout);
    close_fd(child->from_child);
    end_child(child->pid);
    return line;
}

Helper::Helper(Launch launch, std::chrono::milliseconds timeout)
    : m_launch(std::move(launch))
    , m_timeout(timeout)
{
    std::lock_guard lock(living().mutex);
    living().helpers.push_back(this);
}

// Leaves the list first, so reap_exited can't reach a helper being torn down. The two mutexes are
// taken in turn, not together; the stop then waits for a request under way.
Helper::~Helper()
{
    {
        std::lock_guard lock(living().mutex);
        std::erase(living().helpers, this);
    }
    std::lock_guard lock(m_mutex);
    stop_locked();
}

void Helper::reap()
{
    // ask holds the mutex while it waits for an answer; trying the lock keeps the caller from
    // waiting with it.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || m_pid <= 0)
        return;
    int status = 0;
    pid_t const done = ::waitpid(m_pid, &status, WNOHANG);
    // Only this helper's own pid is waited for: no other child's exit is taken.
    if (done != m_pid)
        return;
    // The pid is already collected and may be reused. Zeroed first, it isn't killed by
    // stop_locked, which then just closes the pipes and clears the buffer.
    m_pid = 0;
    stop_locked();
}

void reap_exited()
{
    // Held through the loop: a helper's destructor needs this mutex before it goes on, so each
    // pointer stays valid.
    std::lock_guard lock(living().mutex);
    for (Helper* helper : living().helpers)
        helper->reap();
}

bool Helper::start()
{
    std::lock_guard lock(m_mutex);
    return start_locked();
}

// `first` runs with the mutex held, so it mustn't call this helper's own methods, which lock it
// too.
bool Helper::try_stop(std::function<void()> const& first)
{
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (m_pid > 0 && first)
        first();
    stop_locked();
    return true;
}

void Helper::set_timeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_mutex);
    m_timeout = timeout;
}

pid_t Helper::pid() const
{
    std::lock_guard lock(m_mutex);
    return m_pid;
}

std::optional<std::string> Helper::unavailable() const
{
    std::lock_guard lock(m_mutex);
    return m_unavailable;
}

// A helper that exited but wasn't reaped still counts as running; the next write or read finds
// out. A reason given by the check is kept for good, while a failed spawn is tried again on the
// next call.
bool Helper::start_locked()
{
    if (m_pid > 0)
        return true;
    if (!m_checked) {
        m_checked = true;
        if (m_launch.check)
            m_unavailable = m_launch.check();
    }
    if (m_unavailable)
        return false;
    std::optional<Child> child = spawn(m_launch);
    if (!child)
        return false;
    m_pid = child->pid;
    m_to_child = child->to_child;
    m_from_child = child->from_child;
    m_buffer.clear();
    m_fresh = true;
    return true;
}

// May be called when nothing runs. The buffer goes too, or half a line of the old process would be
// joined to the first of the next.
void Helper::stop_locked()
{
    close_fd(m_to_child);
    close_fd(m_from_child);
    if (m_pid > 0)
        end_child(m_pid);
    m_pid = 0;
    m_buffer.clear();
}

std::optional<nlohmann::json> Helper::ask(nlohmann::json request, std::chrono::milliseconds extra)
{
    std::lock_guard lock(m_mutex);
    if (!start_locked())
        return std::nullopt;
    std::uint64_t const id = m_next_id++;
    request["id"] = id;
    // Compact output escapes line breaks inside strings, so a request is a single line. Invalid
    // UTF-8 is replaced instead of throwing.
    std::string line = request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    // One deadline for all lines read: a time-out of 2 s makes 12 s for a fresh helper, and
    // skipped lines don't extend it.
    auto const deadline = std::chrono::steady_clock::now() + m_timeout + extra
        + (m_fresh ? STARTUP : std::chrono::milliseconds::zero());
    // A helper that died makes the write fail with EPIPE, not a signal.
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t before;
    // Blocked for this thread alone, to which the kernel sends the SIGPIPE of its own write. Still
    // pending when unblocked, it would by default end the process, so it's taken first.
    pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
    bool const sent = write_all(m_to_child, line);
    if (!sent) {
        // Take a pending SIGPIPE of this write before unblocking it.
        timespec const zero { 0, 0 };
        sigtimedwait(&pipe_only, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!sent) {
        stop_locked();
        return std::nullopt;
    }
    for (;;) {
        std::optional<std::string> const answer = read_line(m_from_child, m_buffer, deadline);
        if (!answer) {
            stop_locked();
            return std::nullopt;
        }
        nlohmann::json parsed = nlohmann::json::parse(*answer, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            continue;
        // An answer to an earlier request that timed out is passed over.
        if (auto const it = parsed.find("id"); it != parsed.end() && *it == id) {
            m_fresh = false;
            return parsed;
        }
    }
}

} // namespace wendle_ui::helpers
