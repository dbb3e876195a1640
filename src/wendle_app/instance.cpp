/*
 * Settles by a file lock which process owns a configuration folder, and carries a later launch's
 * arguments to that owner over a loopback connection. claim either takes the lock, after which
 * Claiming::become opens the listener and writes its port and token to a file, or retries
 * hand_over_once, which reads that file, connects and sends what message builds. On the owner's
 * side Primary::serve accepts one connection after another, and decode reads the lines back in the
 * order message wrote them. Closing the lock's descriptor frees the lock, so descriptors pass by
 * move from Fd to Primary to the serving thread.
 */
#include "wendle_app/instance.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

#include "wendle_app/cli.hpp"
#include "wendle_shared/hex.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_app::instance {

namespace {

    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;

    constexpr std::string_view HEADER = "wendle-launched 1";
    constexpr std::size_t MAX_ARGUMENTS = 256;
    // Counts every byte received on one connection, line ends included, not the length of a single
    // line.
    constexpr std::size_t MAX_MESSAGE = 65'536;
    constexpr std::size_t BUFFER = 8'192;
    constexpr auto CONNECT_WAIT = 500ms;
    constexpr auto READ_WAIT = 2s;
    // With the pause below, a launch that keeps failing to hand over sleeps 20 times 100 ms, 2 s
    // in all, besides the time the attempts themselves take.
    constexpr int ATTEMPTS = 20;
    constexpr auto BETWEEN_ATTEMPTS = 100ms;

    // Closes on every exit path.
    struct Fd {
        int fd = -1;
        explicit Fd(int f = -1)
            : fd(f)
        {
        }
        Fd(Fd&& o) noexcept
            : fd(std::exchange(o.fd, -1))
        {
        }
        Fd& operator=(Fd&&) = delete;
        ~Fd()
        {
            if (fd >= 0)
                ::close(fd);
        }
        // Gives the descriptor up to the caller, who must close it; the destructor then finds -1
        // and does nothing.
        int release() { return std::exchange(fd, -1); }
    };

    // Created when missing, never truncated, and not handed to children: a
    // child holding it would keep the instance taken after wendle ends.
    int open_lock(fs::path const& config_dir)
    {
        return ::open((config_dir / "instance.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    }

    // Arguments must be valid UTF-8 before they are sent, since LineReader::next refuses a line
    // that isn't and the whole hand-over would fail. Valid text is copied as it is; otherwise good
    // sequences are copied one by one and each bad one becomes U+FFFD.
    std::string lossy_utf8(std::string_view bytes)
    {
        if (wendle_shared::utf8::is_valid(bytes))
            return std::string(bytes);
        std::string out;
        for (std::size_t at = 0; at < bytes.size();) {
            auto d = wendle_shared::utf8::decode(bytes, at);
            if (d.code_point == wendle_shared::utf8::REPLACEMENT)
                wendle_shared::utf8::append(out, d.code_point);
            else
                out.append(bytes.substr(at, d.length));
            at += d.length;
        }
        return out;
    }

    void set_timeout(int fd, int option, std::chrono::microseconds wait)
    {
        // Whole seconds and the remainder go into separate fields: 1,500,000 microseconds become 1
        // s and 500,000 microseconds.
        timeval tv {};
        tv.tv_sec = static_cast<time_t>(wait.count() / 1'000'000);
        tv.tv_usec = static_cast<suseconds_t>(wait.count() % 1'000'000);
        (void)::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
    }

    bool send_all(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL: a peer that hung up must not end the process.
            ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            // send may take only part of the bytes, so the loop goes on with what is left.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Accepts one leading plus and digits up to the end of the text. With a max of 65535, "+80"
    // gives 80, while "80x", "++80", "70000" and an empty text give none; a number too large for
    // size_t is caught by the error from from_chars.
    std::optional<std::size_t> decimal(std::string_view text, std::size_t max)
    {
        if (text.starts_with('+'))
            text.remove_prefix(1);
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return std::nullopt;
        std::size_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value > max)
            return std::nullopt;
        return value;
    }

    // Lines of one connection, all of them by a deadline and within a total
    // of bytes; each read waits only as long as is left.
    class LineReader {
    public:
        LineReader(int fd, Clock::time_point deadline)
            : m_fd(fd)
            , m_deadline(deadline)
        {
        }

        // Gives the next line without its line end. An empty line is an empty string; none means
        // that the connection ended, the time or byte limit was reached, or the line isn't UTF-8.
        std::optional<std::string> next()
        {
            for (;;) {
                // Looking in the buffer before reading matters: one recv may bring several lines,
                // and those already here are still given out after the byte limit is reached.
                if (auto end = m_buffer.find('\n', m_scanned); end != std::string::npos) {
                    std::string line = m_buffer.substr(0, end);
                    // The rest stays for the next call. After "ab\ncd" arrives, this call gives
                    // "ab" and leaves "cd", which has not been searched yet, so the scan starts
                    // again at 0.
                    m_buffer.erase(0, end + 1);
                    m_scanned = 0;
                    if (line.ends_with('\r'))
                        line.pop_back();
                    if (!wendle_shared::utf8::is_valid(line))
                        return std::nullopt;
                    return line;
                }
                // What is buffered holds no line feed, so the next search begins at the bytes
                // still to come.
                m_scanned = m_buffer.size();
                if (m_total >= MAX_MESSAGE)
                    return std::nullopt;
                auto left = std::chrono::duration_cast<std::chrono::microseconds>(m_deadline - Clock::now());
                if (left <= 0us)
                    return std::nullopt;
                // A zero SO_RCVTIMEO means waiting without end, so the value must stay above zero.
                // Setting it anew before each read makes the deadline cover the whole message,
                // however many small pieces it comes in.
                set_timeout(m_fd, SO_RCVTIMEO, std::max(left, std::chrono::microseconds(1)));
                char chunk[BUFFER];
                // Capped by what remains of the total, so m_total can reach MAX_MESSAGE but not
                // pass it.
                std::size_t want = std::min(sizeof chunk, MAX_MESSAGE - m_total);
                ssize_t got = ::recv(m_fd, chunk, want, 0);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return std::nullopt; // closed, timed out or failed
                m_total += static_cast<std::size_t>(got);
                m_buffer.append(chunk, static_cast<std::size_t>(got));
            }
        }

    private:
        int m_fd;
        Clock::time_point m_deadline;
        std::string m_buffer;
        std::size_t m_scanned = 0;
        std::size_t m_total = 0;
    };

    // Reads header, token, folder, argument count and then that many arguments; this order must
    // match message. Anything missing or wrong gives none, so a partly read launch is not passed
    // on.
    std::optional<Launched> decode(LineReader& lines, std::string_view token)
    {
        auto header = lines.next();
        if (!header || *header != HEADER)
            return std::nullopt;
        auto given = lines.next();
        if (!given || *given != token)
            return std::nullopt;
        auto cwd = lines.next();
        if (!cwd)
            return std::nullopt;
        auto count_line = lines.next();
        // The count is limited before it is used to reserve memory and to drive the loop below.
        auto count = count_line ? decimal(*count_line, MAX_ARGUMENTS) : std::nullopt;
        if (!count)
            return std::nullopt;
        Launched launched;
        launched.cwd = unescape(*cwd);
        launched.args.reserve(*count);
        for (std::size_t i = 0; i < *count; ++i) {
            auto arg = lines.next();
            if (!arg)
                return std::nullopt;
            launched.args.push_back(unescape(*arg));
        }
        return launched;
    }

    std::string random_token()
    {
        // sodium_init gives 1 when it has already run, so only a negative result is a failure. The
        // empty string then tells Claiming::become to give up.
        if (sodium_init() < 0)
            return {};
        unsigned char bits[16];
        randombytes_buf(bits, sizeof bits);
        return wendle_shared::hex::encode(std::span<std::uint8_t const>(bits, sizeof bits));
    }

    // The connection, or none when the primary doesn't take it in time.
    Fd connect_local(std::uint16_t port)
    {
        // Non-blocking only while connecting, so that poll can limit the wait to CONNECT_WAIT.
        Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.fd < 0)
            return Fd();
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd.fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
            if (errno != EINPROGRESS)
                return Fd();
            pollfd p { fd.fd, POLLOUT, 0 };
            if (::poll(&p, 1, static_cast<int>(CONNECT_WAIT.count())) != 1)
                return Fd();
            // A socket also turns writable when the connection fails; SO_ERROR tells the two
            // apart.
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                return Fd();
        }
        // Back to blocking, because send_all and the answer loop take a would-block error for a
        // failure instead of waiting.
        int flags = ::fcntl(fd.fd, F_GETFL);
        (void)::fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK);
        set_timeout(fd.fd, SO_RCVTIMEO, READ_WAIT);
        return fd;
    }

    // One try at handing over; false for any failure, including a file that is missing or not yet
    // complete, so that claim can try again.
    bool hand_over_once(fs::path const& config_dir, Launched const& launch)
    {
        std::ifstream file(config_dir / "instance", std::ios::binary);
        if (!file)
            return false;
        std::stringstream text;
        text << file.rdbuf();
        auto place = parse_instance_file(text.str());
        if (!place)
            return false;
        Fd fd = connect_local(place->first);
        if (fd.fd < 0)
            return false;
        if (!send_all(fd.fd, message(launch, place->second)))
            return false;
        std::string answer;
        char chunk[BUFFER];
        while (answer.find('\n') == std::string::npos && answer.size() < BUFFER) {
            ssize_t got = ::recv(fd.fd, chunk, std::min(sizeof chunk, BUFFER - answer.size()), 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            answer.append(chunk, static_cast<std::size_t>(got));
        }
        // Only the first line is compared. Without a line feed, find gives npos, adding 1 wraps to
        // 0, and the empty result doesn't match.
        return answer.substr(0, answer.find('\n') + 1) == "ok\n";
    }

    // The deadline is fixed once for the whole message, so a peer that sends slowly holds up the
    // next connection for a limited time.
    void serve_one(int connection, std::string_view token, std::optional<Launched>& out)
    {
        set_timeout(connection, SO_SNDTIMEO, READ_WAIT);
        LineReader lines(connection, Clock::now() + READ_WAIT);
        out = decode(lines, token);
        (void)send_all(connection, out ? "ok\n" : "no\n");
    }

} // namespace

// The pieces of a claim that make a Primary; a friend, so the constructor
// stays private.
struct Claiming {
    static std::optional<Primary> become(fs::path const& config_dir, int lock)
    {
        // Takes the lock's descriptor over at once, so each early return below closes it and frees
        // the lock.
        Fd held(lock);
        Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (listener.fd < 0)
            return std::nullopt;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // Port 0 lets the system pick a free one; getsockname then reads the chosen port back into
        // the address.
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Listening starts before the file is written, so a launch that reads the port can already
        // connect and wait in the queue until serve accepts it.
        if (::bind(listener.fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0
            || ::listen(listener.fd, 16) != 0
            || ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return std::nullopt;
        std::string token = random_token();
        if (token.empty())
            return std::nullopt;
        std::uint16_t port = ntohs(address.sin_port);
        fs::path file = config_dir / "instance";
        std::error_code ignored;
        // The file left by an earlier owner is removed first because O_EXCL refuses an existing
        // one. Creating it anew also makes mode 0600 apply, which open ignores for a file that is
        // already there.
        fs::remove(file, ignored);
        Fd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.fd < 0)
            return std::nullopt;
        std::string line = std::to_string(port) + " " + token + "\n";
        if (::write(out.fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return std::nullopt;
        return Primary(held.release(), listener.release(), port, std::move(token));
    }
};

Launched Launched::now()
{
    Launched launched;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    bool program = true;
    // Arguments in /proc/self/cmdline each end in a NUL, so empty ones are kept: "wendle", "a" and
    // "" give "a" and "". The first is the program and is skipped.
    while (std::getline(cmdline, arg, '\0')) {
        if (!std::exchange(program, false))
            launched.args.push_back(lossy_utf8(arg));
    }
    std::error_code error;
    launched.cwd = fs::current_path(error);
    if (error)
        launched.cwd.clear();
    return launched;
}

// Joins to the cwd of the launch, not of this process, so a launch handed over by another process
// still names the folder its user meant.
std::optional<fs::path> Launched::vault() const
{
    auto named = cli::vault_named(args);
    if (!named)
        return std::nullopt;
    fs::path joined = named->is_relative() ? cwd / *named : *named;
    std::error_code error;
    // Fails for a path that doesn't exist, in which case the joined path is given as it is.
    fs::path canonical = fs::canonical(joined, error);
    return error ? joined : canonical;
}

// Keeps each value on one line of the message. The carriage return is included because
// LineReader::next drops one at the end of a line, and the backslash so that a literal backslash
// followed by n doesn't come back as a line feed.
std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Steps over the escaped character as well, so a doubled backslash followed by n gives one
        // backslash and an n.
        char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

std::string message(Launched const& launch, std::string_view token)
{
    std::string out;
    out.append(HEADER).append("\n");
    out.append(token).append("\n");
    out.append(escape(launch.cwd.native())).append("\n");
    // The count goes ahead of the arguments because decode has no other sign of where they end.
    out.append(std::to_string(launch.args.size())).append("\n");
    for (auto const& arg : launch.args)
        out.append(escape(arg)).append("\n");
    return out;
}

// Turns "40123 abcd\n" into 40123 and "abcd". Empty text, as read between the file's creation and
// its writing, has no space and gives none.
std::optional<std::pair<std::uint16_t, std::string>> parse_instance_file(std::string_view text)
{
    text = wendle_shared::utf8::trim(text);
    auto space = text.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    auto port = decimal(text.substr(0, space), 65'535);
    if (!port)
        return std::nullopt;
    return std::pair { static_cast<std::uint16_t>(*port), std::string(text.substr(space + 1)) };
}

// Takes ownership of both descriptors; they are closed by the destructor of whichever Primary
// holds them last.
Primary::Primary(int lock, int listener, std::uint16_t port, std::string token)
    : m_lock(lock)
    , m_listener(listener)
    , m_port(port)
    , m_token(std::move(token))
{
}

// Leaves -1 behind so that the moved-from object closes nothing.
Primary::Primary(Primary&& other) noexcept
    : m_lock(std::exchange(other.m_lock, -1))
    , m_listener(std::exchange(other.m_listener, -1))
    , m_port(other.m_port)
    , m_token(std::move(other.m_token))
{
}

Primary::~Primary()
{
    // The listener closes before the lock, so whoever takes the lock next finds the old socket no
    // longer accepting.
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_lock >= 0)
        ::close(m_lock);
}

wendle_shared::channel::Receiver<Launched> Primary::serve(Primary primary, std::shared_ptr<gui::RepaintSignal> repaint)
{
    auto [sender, receiver] = wendle_shared::channel::make<Launched>();
    try {
        // The thread's function owns the Primary, so returning from it closes the listener and
        // frees the lock.
        std::thread thread(
            [primary = std::move(primary), sender = std::move(sender), repaint = std::move(repaint)]() mutable {
                for (;;) {
                    Fd connection(::accept4(primary.m_listener, nullptr, nullptr, SOCK_CLOEXEC));
                    if (connection.fd < 0)
                        continue;
                    std::optional<Launched> launched;
                    serve_one(connection.fd, primary.m_token, launched);
                    if (!launched)
                        continue;
                    if (!sender.send(std::move(*launched)))
                        return; // nobody listens: give the instance up
                    if (repaint)
                        repaint->request();
                }
            });
        // The name has 15 characters, the most Linux allows for a thread. It is set before detach,
        // which gives up the handle.
        pthread_setname_np(thread.native_handle(), "wendle-instance");
        thread.detach();
    } catch (std::system_error const&) {
        // No thread: later launches find nobody answering and run on their own.
    }
    return std::move(receiver);
}

Claimed claim(fs::path const& config_dir, Launched const& launch)
{
    std::error_code error;
    fs::create_directories(config_dir, error);
    if (error)
        return Unavailable {};
    Fd lock(open_lock(config_dir));
    if (lock.fd < 0)
        return Unavailable {};
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) {
        // release passes the descriptor on to become, which closes it on failure.
        if (auto primary = Claiming::become(config_dir, lock.release()))
            return std::move(*primary);
        return Unavailable {};
    }
    if (errno != EWOULDBLOCK)
        return Unavailable {};
    // The owner holds the lock before its file is written, so early attempts may find no file, an
    // incomplete one or that of an earlier owner; the retries bridge that time.
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (hand_over_once(config_dir, launch))
            return HandedOver {};
        std::this_thread::sleep_for(BETWEEN_ATTEMPTS);
    }
    return Unavailable {};
}

void wait_until_free(fs::path const& config_dir, std::chrono::milliseconds limit)
{
    Fd lock(open_lock(config_dir));
    if (lock.fd < 0)
        return;
    auto const deadline = Clock::now() + limit;
    for (;;) {
        // Checked before the lock is tried, so a limit of zero returns without trying it.
        if (Clock::now() >= deadline)
            return;
        if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) {
            (void)::flock(lock.fd, LOCK_UN);
            return;
        }
        if (errno != EWOULDBLOCK)
            return;
        std::this_thread::sleep_for(BETWEEN_ATTEMPTS);
    }
}

bool running(fs::path const& config_dir)
{
    std::error_code error;
    if (!fs::exists(config_dir, error))
        return false;
    // In an existing folder that has no lock file yet, this creates one.
    Fd lock(open_lock(config_dir));
    if (lock.fd < 0)
        return false;
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) {
        (void)::flock(lock.fd, LOCK_UN);
        return false;
    }
    // Only a lock held elsewhere counts as running; other errors give false.
    return errno == EWOULDBLOCK;
}

} // namespace wendle_app::instance
