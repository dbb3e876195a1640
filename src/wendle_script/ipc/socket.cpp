#include "wendle_script/ipc/socket.hpp"

#include "wendle_fs/text.hpp"
#include "wendle_script/handles.hpp"
#include "wendle_script/script.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace wendle_script::ipc {

namespace {

    using handles::SocketClosed;
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t PATH_MOST = 103;
    static_assert(PATH_MOST < sizeof(sockaddr_un::sun_path));

    std::atomic<LogLine> g_log { nullptr };

    void log(int level, std::string_view plugin, std::string_view text)
    {
        if (LogLine const line = g_log.load(std::memory_order_acquire))
            line(level, plugin, text);
    }

    std::string system_words(int error)
    {
        return std::error_code(error, std::generic_category()).message();
    }

    /// Closes the descriptor it holds when it goes.
    struct Descriptor {
        int fd = -1;
        explicit Descriptor(int held)
            : fd(held)
        {
        }
        Descriptor(Descriptor&& other) noexcept
            : fd(std::exchange(other.fd, -1))
        {
        }
        Descriptor(Descriptor const&) = delete;
        Descriptor& operator=(Descriptor const&) = delete;
        Descriptor& operator=(Descriptor&&) = delete;
        ~Descriptor()
        {
            if (fd >= 0)
                (void)::close(fd);
        }
        int release() { return std::exchange(fd, -1); }
    };

    /// What one write attempt came to.
    enum class Wrote : std::uint8_t { All, Later, Failed };

    /// Writes what it can of `list` from `*done` without waiting; a signal
    /// in between is tried again. MSG_NOSIGNAL: a peer that went away is an
    /// error here, not a SIGPIPE that ends the application.
    Wrote write_some(int fd, ByteList const& list, std::size_t* done)
    {
        while (*done < list.size()) {
            ssize_t const n = ::send(fd, list.data() + *done, list.size() - *done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return Wrote::Later;
                return Wrote::Failed;
            }
            if (n == 0)
                return Wrote::Failed;
            *done += static_cast<std::size_t>(n);
        }
        return Wrote::All;
    }

} // namespace

void log_to(LogLine line)
{
    g_log.store(line, std::memory_order_release);
}

std::optional<std::string> Connection::send(ByteList bytes) const
{
    if (bytes.size() > MESSAGE_LIMIT)
        return fmt::format("a message is at most {} MB", MESSAGE_LIMIT / 1'048'576);
    if (!outgoing || !unsent)
        return std::string("that connection is closed");
    std::size_t const size = bytes.size();
    std::size_t const before = unsent->fetch_add(size, std::memory_order_acq_rel);
    if (before + size > UNSENT_LIMIT) {
        unsent->fetch_sub(size, std::memory_order_acq_rel);
        return fmt::format("it has {} MB waiting to be sent already", UNSENT_LIMIT / 1'048'576);
    }
    if (!outgoing->send(std::move(bytes))) {
        unsent->fetch_sub(size, std::memory_order_acq_rel);
        return std::string("that connection is closed");
    }
    return std::nullopt;
}

rune::Result<std::pair<std::string, std::filesystem::path>, std::string> path_of(
    wendle_plugin::grants::Gate const& gate, std::string_view name, std::filesystem::path const& own,
    std::optional<std::filesystem::path> const& run)
{
    auto resolved = gate.check_socket(name);
    if (!resolved)
        return rune::fail(std::move(resolved).error());
    auto& [place, file] = *resolved;
    std::filesystem::path folder;
    if (place == wendle_plugin::ipc::Place::Own) {
        folder = own;
    } else if (run) {
        folder = *run;
    } else if (char const* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
        folder = tmp;
    } else {
        return rune::fail(std::string("this computer doesn't say where run sockets live"));
    }
    std::filesystem::path path = folder / file;
    return std::pair { std::move(file), std::move(path) };
}

rune::Result<int, std::string> connect(std::filesystem::path const& path)
{
    std::string const& bytes = path.native();
    std::string const shown = wendle_fs::text::lossy(path);
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd < 0)
        return rune::fail(fmt::format("{}: {}", shown, system_words(errno)));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Room for the path and its closing zero; a zero inside would name
    // another socket than the one shown.
    if (bytes.find('\0') != std::string::npos)
        return rune::fail(fmt::format("{}: {}", shown, system_words(EINVAL)));
    // 103 bytes: the most every system's socket address holds.
    if (bytes.size() > PATH_MOST)
        return rune::fail(fmt::format("{}: {}", shown, system_words(ENAMETOOLONG)));
    std::memcpy(address.sun_path, bytes.data(), bytes.size());
    int connected = 0;
    do {
        connected = ::connect(socket.fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address));
    } while (connected < 0 && errno == EINTR);
    if (connected < 0)
        return rune::fail(fmt::format("{}: {}", shown, system_words(errno)));
    timeval const timeout { 0, 200'000 };
    if (::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) < 0)
        return rune::fail(system_words(errno));
    return socket.release();
}

SocketClosed carry(int fd, wendle_shared::channel::Receiver<ByteList>& outgoing, std::uint64_t id,
    wendle_shared::channel::Sender<ToScript>& inbox, std::atomic<bool> const& stop, std::atomic<std::size_t>& unsent,
    Carrying const& carrying)
{
    auto const now = [&] { return carrying.clock ? carrying.clock() : Clock::now(); };
    std::vector<std::uint8_t> buffer(READ_SIZE, 0);
    Clock::time_point window_start = now();
    Clock::time_point last_moved = window_start;
    std::uint64_t in_window = 0;
    // The list being written and how much of it is out; the rest waits for
    // the socket to take it before the next list.
    std::optional<ByteList> writing;
    std::size_t written = 0;
    if (stop.load(std::memory_order_acquire))
        return SocketClosed::Stopped;
    for (;;) {
        Clock::time_point const turn = now();
        if (turn - window_start >= std::chrono::seconds(1)) {
            window_start = turn;
            in_window = 0;
        }
        if (std::chrono::duration_cast<std::chrono::seconds>(turn - last_moved).count() > 599)
            return SocketClosed::Idle;
        for (;;) {
            if (!writing) {
                std::optional<ByteList> next = outgoing.try_receive();
                if (!next)
                    break;
                in_window += next->size();
                if (in_window > carrying.window)
                    return SocketClosed::TooMuch;
                writing = std::move(next);
                written = 0;
            }
            Wrote const wrote = write_some(fd, *writing, &written);
            if (wrote == Wrote::Failed)
                return SocketClosed::Gone;
            if (wrote == Wrote::Later)
                break;
            std::size_t const size = writing->size();
            writing.reset();
            unsent.fetch_sub(size, std::memory_order_acq_rel);
            if (carrying.opens)
                carrying.opens->moved(id, size, 0);
            last_moved = now();
        }
        pollfd waiting { fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0 };
        int const ready = ::poll(&waiting, 1, static_cast<int>(carrying.slice.count()));
        if (ready < 0 && errno != EINTR)
            return SocketClosed::Gone;
        if (ready > 0 && (waiting.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            ssize_t const n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n == 0)
                return SocketClosed::Gone;
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    return SocketClosed::Gone;
            } else {
                auto const size = static_cast<std::uint64_t>(n);
                if (in_window + size > carrying.window)
                    return SocketClosed::TooMuch;
                in_window += size;
                if (carrying.opens)
                    carrying.opens->moved(id, 0, size);
                (void)inbox.send(
                    to_script::Socket { happened::Bytes { ByteList(buffer.begin(), buffer.begin() + n) }, id });
                last_moved = now();
            }
        }
        if (stop.load(std::memory_order_acquire))
            return SocketClosed::Stopped;
    }
}

rune::Result<Connection, std::string> open(wendle_plugin::grants::Gate const& gate, std::string_view name,
    std::filesystem::path const& own, std::optional<std::filesystem::path> const& run,
    wendle_shared::channel::Sender<ToScript> const& inbox, Carrying carrying)
{
    namespace plugin_ipc = wendle_plugin::ipc;
    auto placed = path_of(gate, name, own, run);
    if (!placed)
        return rune::fail(std::move(placed).error());
    auto& [bare, path] = *placed;
    std::string const shown = wendle_fs::text::lossy(path);
    auto const since
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string const plugin = gate.id();
    auto const refuse = [&](plugin_ipc::Refused const& refused) {
        log(2, plugin, fmt::format("Refused {}: {}", shown, refused.says()));
        return rune::fail(fmt::format("{}: {}", name, refused.says()));
    };
    // Something there that isn't a socket is told as such, not as the
    // refused connection the system would report; what is connected to is
    // judged again below, as the path may change in between.
    if (struct stat own {}; ::lstat(path.c_str(), &own) == 0 && !S_ISSOCK(own.st_mode)) {
        if (std::optional<plugin_ipc::Refused> const refused = plugin_ipc::judge(path.native(), plugin_ipc::Facts {}))
            return refuse(*refused);
    }
    auto connected = connect(path);
    if (!connected)
        return rune::fail(std::move(connected).error());
    Descriptor socket(*connected);
    if (std::optional<plugin_ipc::Refused> const refused
        = plugin_ipc::judge(path.native(), plugin_ipc::facts(path.native(), socket.fd)))
        return refuse(*refused);
    plugin_ipc::Opens& opens = carrying.opens ? *carrying.opens : plugin_ipc::Opens::global();
    auto opened = opens.opened(plugin, name, shown, since < 0 ? 0 : static_cast<std::uint64_t>(since));
    if (!opened)
        return rune::fail(opened.error().message());
    auto [sender, receiver] = wendle_shared::channel::make<ByteList>();
    auto unsent = std::make_shared<std::atomic<std::size_t>>(0);
    log(1, plugin, fmt::format("Opened {} as {}", shown, name));
    std::uint64_t const id = opened->id;
    carrying.opens = &opens;
    auto body = [inbox = inbox.clone(), outgoing = std::move(receiver), socket_name = std::string(name), plugin,
                    stop = opened->stop, id, fd = socket.fd, unsent, carrying = std::move(carrying)]() mutable {
        Descriptor const held(fd);
        (void)inbox.send(to_script::Socket { happened::Opened {}, id });
        SocketClosed const reason = carry(fd, outgoing, id, inbox, *stop, *unsent, carrying);
        carrying.opens->gone(id);
        log(1, plugin, fmt::format("Closed {}: {}", socket_name, handles::closed_text(reason)));
        (void)inbox.send(to_script::Socket { happened::Closed { reason }, id });
    };
    try {
        std::thread thread(std::move(body));
        (void)socket.release();
        (void)pthread_setname_np(thread.native_handle(), thread_name(fmt::format("plugin socket {}", bare)).c_str());
        thread.detach();
    } catch (std::system_error const& error) {
        opens.gone(id);
        return rune::fail(fmt::format("{}: {}", name, error.code().message()));
    }
    return Connection { id, std::string(name),
        std::make_shared<wendle_shared::channel::Sender<ByteList>>(std::move(sender)), std::move(unsent) };
}

} // namespace wendle_script::ipc
