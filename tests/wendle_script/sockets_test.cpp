// A script's local sockets: the connection thread's loop over a socket
// pair, opening a named socket with its rules and checks, and what the
// script's handler sees.

#include "runner_fixture.hpp"
#include "support/eventually.hpp"
#include "support/plain_user.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"

#include "wendle_script/ipc/socket.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sockets_tests {

using namespace wendle_script;
using handles::SocketClosed;
using ipc::ByteList;
using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;

/// A connected socket pair: the carried end and the program's end.
struct Pair {
    // Minus one stands for no descriptor; the destructor closes only what is zero or above.
    int carried = -1;
    int peer = -1;
    Pair()
    {
        int fds[2];
        // An expectation rather than an assertion, because the asserting macros return from the
        // function and can't be used in a constructor.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        carried = fds[0];
        peer = fds[1];
    }
    ~Pair()
    {
        // The pair closes both ends itself. The carrying loop only borrows the carried end, so a
        // Pair has to outlive the thread that runs the loop.
        close_peer();
        if (carried >= 0)
            ::close(carried);
    }
    void close_peer()
    {
        // The exchange marks the end as closed in the same step, so a test may close the peer
        // early and the destructor won't close that number again, which by then could belong to
        // another descriptor.
        if (peer >= 0)
            ::close(std::exchange(peer, -1));
    }
    /// Everything the peer can read now, without waiting.
    ByteList waiting_at_peer() const
    {
        ByteList out;
        std::uint8_t buffer[65'536];
        for (;;) {
            // With MSG_DONTWAIT an empty socket gives -1 instead of waiting, and a closed one
            // gives 0. Both end the loop with what was gathered so far.
            ssize_t const n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                return out;
            out.insert(out.end(), buffer, buffer + n);
        }
    }
};

/// A clock standing still at `at`, counting its readings; `after` moves it
/// once that many readings were taken.
struct StillClock {
    // Shared between this object and the functions made from it, so a test can watch how often the
    // carrying thread has looked at the clock.
    std::shared_ptr<std::atomic<std::int64_t>> readings = std::make_shared<std::atomic<std::int64_t>>(0);
    Clock::time_point at = Clock::time_point {} + std::chrono::hours(100);
    Clock::duration later {};
    // Zero means that the clock never moves.
    std::int64_t after = 0;
    std::function<Clock::time_point()> now() const
    {
        // The members are copied into the function. It stays valid without this object, but later
        // and after must be set before now() is called; later changes don't reach it.
        return [readings = readings, at = at, later = later, after = after] {
            // fetch_add gives the old count, so adding one numbers this reading. With after at 1,
            // the first reading gives the starting moment and the second and later ones give the
            // moved time.
            std::int64_t const n = readings->fetch_add(1) + 1;
            return after > 0 && n > after ? at + later : at;
        };
    }
};

/// One carried connection: its channel, inbox and stop flag.
struct Carried {
    Pair pair;
    // From the script to the socket: a Connection puts lists in, and the carrying loop takes them
    // out and writes them.
    std::pair<wendle_shared::channel::Sender<ByteList>, wendle_shared::channel::Receiver<ByteList>> outgoing
        = wendle_shared::channel::make<ByteList>();
    // The other way: what the loop reads from the socket goes to the script as messages.
    std::pair<wendle_shared::channel::Sender<ToScript>, wendle_shared::channel::Receiver<ToScript>> inbox
        = wendle_shared::channel::make<ToScript>();
    std::atomic<bool> stop { false };
    // Bytes accepted for sending but not yet written. The Connection and the loop share the
    // counter, and sending is refused by it once too much is waiting.
    std::shared_ptr<std::atomic<std::size_t>> unsent = std::make_shared<std::atomic<std::size_t>>(0);
    // The clock is left empty, and tests that need control over time set their own. The window is
    // 8 MiB of traffic, and the last member, a list of open sockets, isn't used here.
    ipc::Carrying carrying { {}, 8'388'608, std::chrono::milliseconds(1), nullptr };

    /// The connection as the script holds it, sending into the channel.
    ipc::Connection connection()
    {
        // The sender is cloned and the original stays in this struct, so the channel remains open
        // when the Connection goes. The loop in these tests therefore never ends because its
        // channel closed.
        return ipc::Connection { 7, "run:x",
            std::make_shared<wendle_shared::channel::Sender<ByteList>>(outgoing.first.clone()), unsent };
    }

    SocketClosed carry() { return ipc::carry(pair.carried, outgoing.second, 7, inbox.first, stop, *unsent, carrying); }
    std::future<SocketClosed> carry_later()
    {
        // The future of std::async waits in its destructor. Tests declare it after the Carried, so
        // it goes first and the thread is finished before the socket and the channels it uses are
        // destroyed.
        return std::async(std::launch::async, [this] { return carry(); });
    }

    /// The bytes of every data message the thread sent, joined, and how
    /// many messages there were; none other than data may be there.
    std::pair<ByteList, std::vector<std::size_t>> received()
    {
        ByteList joined;
        std::vector<std::size_t> sizes;
        while (auto message = inbox.second.try_receive()) {
            // std::get throws on a message of another kind, and so does the one for the bytes
            // below, which turns an unexpected message into a failed test.
            auto const& socket = std::get<to_script::Socket>(*message);
            EXPECT_EQ(socket.socket, 7u);
            auto const& bytes = std::get<ipc::happened::Bytes>(socket.happening).bytes;
            joined.insert(joined.end(), bytes.begin(), bytes.end());
            sizes.push_back(bytes.size());
        }
        return { joined, sizes };
    }
};

ByteList pattern(std::size_t size, std::uint8_t seed = 0)
{
    // The values repeat only every 251 bytes, a prime length that doesn't line up with buffers
    // sized in powers of two, so a lost or swapped piece shows. With seed 3 the bytes begin 3, 34,
    // 65, and the ninth is 251 % 251 = 0.
    ByteList out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>((i * 31 + seed) % 251);
    return out;
}

/// Reads everything the peer end gets until it closes, on a thread.
std::future<ByteList> drain(int fd)
{
    // This receive waits, so the future is ready only after the peer's side is shut down or
    // closed. A test has to make that happen before it asks for the bytes.
    return std::async(std::launch::async, [fd] {
        ByteList out;
        std::uint8_t buffer[65'536];
        for (;;) {
            ssize_t const n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return out;
            out.insert(out.end(), buffer, buffer + n);
        }
    });
}

TEST(Carry, EachWayAConnectionEndsAndWhatCrossedBeforeIt)
{
    {
        SCOPED_TRACE("the peer closes");
        Carried c;
        c.pair.close_peer();
        // The end comes back as the return value. The inbox stays empty, so the loop itself
        // doesn't send a message about the close.
        EXPECT_EQ(c.carry(), SocketClosed::Gone);
        EXPECT_EQ(c.inbox.second.waiting(), 0u);
    }
    {
        SCOPED_TRACE("stopped before it began: nothing read or written");
        Carried c;
        c.stop = true;
        // send returns the words of a refusal, or nothing when the list was taken; false here
        // means accepted.
        ASSERT_FALSE(c.connection().send({ 'h', 'i' }));
        ASSERT_EQ(::send(c.pair.peer, "yo", 2, 0), 2);
        EXPECT_EQ(c.carry(), SocketClosed::Stopped);
        EXPECT_TRUE(c.pair.waiting_at_peer().empty());
        EXPECT_EQ(c.inbox.second.waiting(), 0u);
        // The list is still in the channel: the stop flag is looked at before anything is taken
        // from it.
        EXPECT_EQ(c.outgoing.second.waiting(), 1u);
    }
    // The limit includes its boundary: 599 quiet seconds are still fine, 600 end the connection.
    for (auto [quiet, idle] : { std::pair { std::chrono::seconds(599), false }, { std::chrono::seconds(600), true } }) {
        SCOPED_TRACE(quiet.count());
        Carried c;
        StillClock clock;
        clock.later = quiet;
        // The first reading marks the start, and every later one lies the whole quiet time after
        // it, so ten minutes pass without waiting.
        clock.after = 1;
        c.carrying.clock = clock.now();
        // Ended by the stop flag after a few quiet turns when the wait is
        // under the idle limit.
        auto done = c.carry_later();
        // More than five readings without an end show that the loop went round several times and
        // stayed alive at 599 seconds. At 600 the future becomes ready instead.
        ASSERT_TRUE(wendle_test::eventually([&] {
            return *clock.readings > 5 || done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        // Changes nothing in the idle case, where the loop has already returned.
        c.stop = true;
        EXPECT_EQ(done.get(), idle ? SocketClosed::Idle : SocketClosed::Stopped);
    }
    {
        SCOPED_TRACE("writing to a peer that went away raises no signal");
        Carried c;
        c.pair.close_peer();
        // Writing to a socket whose peer has closed raises SIGPIPE unless it is suppressed, and by
        // default that signal would kill the whole test program.
        ASSERT_FALSE(c.connection().send(ByteList(100'000, 'x')));
        EXPECT_EQ(c.carry(), SocketClosed::Gone);
    }
}

TEST(Carry, EightMebibytesAWindowPassBothWaysTogetherAndOneMoreEnds)
{
    struct Row {
        char const* name;
        std::size_t sent;
        std::size_t from_peer;
        SocketClosed ended;
    };
    constexpr std::size_t MIB = 1'048'576;
    std::vector<Row> const rows = {
        { "exactly the window, sent", 8 * MIB, 0, SocketClosed::Gone },
        { "one byte more, sent", 8 * MIB + 1, 0, SocketClosed::TooMuch },
        { "half each way, exactly", 4 * MIB, 4 * MIB, SocketClosed::Gone },
        { "one byte more, read", 4 * MIB, 4 * MIB + 1, SocketClosed::TooMuch },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Carried c;
        // Time never moves on, so all traffic of a row falls into a single window, and how fast
        // the test runs has no influence on the sums.
        StillClock const clock;
        c.carrying.clock = clock.now();
        ipc::Connection const connection = c.connection();
        // Started before anything is sent, since the kernel's buffers hold far less than 8 MiB and
        // the writes would otherwise stall.
        std::future<ByteList> peer_got = drain(c.pair.peer);
        std::future<void> peer_sent = std::async(std::launch::async, [&] {
            ByteList const bytes = pattern(row.from_peer, 3);
            std::size_t at = 0;
            while (at < bytes.size()) {
                // The kernel may take only part of the bytes, so the loop goes on from where it
                // stopped. When the test shuts the socket down, the call fails without a signal
                // and the task ends.
                ssize_t const n = ::send(c.pair.peer, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                at += static_cast<std::size_t>(n);
            }
        });
        std::future<SocketClosed> done = c.carry_later();
        std::size_t queued = 0;
        while (queued < row.sent) {
            // A single message may be at most 1 MiB, so the amount is cut up. For 8 MiB and one
            // byte that makes eight full lists and a last one of a single byte.
            std::size_t const size = std::min(MIB, row.sent - queued);
            // Taken once the thread wrote enough of what waits; the last
            // list is the one that crosses the window.
            ASSERT_TRUE(wendle_test::eventually([&] { return !connection.send(pattern(size)); })) << queued;
            queued += size;
        }
        std::size_t read = 0;
        if (row.ended == SocketClosed::Gone) {
            // Everything crossed: then the peer hangs up.
            peer_sent.get();
            // Both directions must be through before the hang-up: nothing left unsent, and every
            // byte of the peer handed to the script. Hanging up earlier could lose bytes and make
            // the sums below wrong.
            ASSERT_TRUE(wendle_test::eventually([&] {
                read += c.received().first.size();
                return c.unsent->load() == 0 && read == row.from_peer;
            }));
            ::shutdown(c.pair.peer, SHUT_RDWR);
        }
        EXPECT_EQ(done.get(), row.ended);
        read += c.received().first.size();
        ::shutdown(c.pair.peer, SHUT_RDWR);
        // Needs the shutdown just above, which makes the waiting receive return. It is a shutdown
        // and not a close because the draining thread still uses that descriptor.
        ByteList const got = peer_got.get();
        if (peer_sent.valid())
            peer_sent.wait();
        // Both directions count towards the same window, so their sum stays within it however the
        // row ended.
        EXPECT_LE(read + got.size(), 8 * MIB);
        if (row.ended == SocketClosed::Gone) {
            EXPECT_EQ(read, row.from_peer);
        }
        // The list that crosses the window isn't written, nor are the bytes
        // of the read that crosses it passed on.
        std::size_t const crossing = row.sent > 8 * MIB ? row.sent % MIB : 0;
        if (row.from_peer + row.sent <= 8 * MIB || crossing > 0) {
            EXPECT_EQ(got.size(), row.sent - crossing);
        } else {
            // In the last row the two directions run at the same time, and which one reaches the
            // limit first depends on timing. How much the peer got is then only bounded from
            // above.
            EXPECT_LE(got.size(), row.sent);
        }
    }
}

TEST(Carry, ABurstArrivesInReadSizedPiecesInOrderAndAPartWrittenListEndsFirst)
{
    Carried c;
    ByteList const burst = pattern(100'000);
    // Sent before the loop starts, so the whole burst is waiting in the socket when the first read
    // happens.
    ASSERT_EQ(::send(c.pair.peer, burst.data(), burst.size(), 0), static_cast<ssize_t>(burst.size()));
    // A small send buffer: the kernel takes each list in parts.
    int const small = 4096;
    ASSERT_EQ(::setsockopt(c.pair.carried, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    ipc::Connection const connection = c.connection();
    ByteList const first(300'000, 'a');
    ByteList const second(300'000, 'b');
    // Both lists are queued before the thread starts. It therefore always has the second at hand
    // while the first is partly written, which is the moment when bytes could get mixed.
    ASSERT_EQ(connection.send(first), std::nullopt);
    ASSERT_EQ(connection.send(second), std::nullopt);
    std::future<SocketClosed> done = c.carry_later();
    ByteList got;
    std::uint8_t buffer[1000];
    // Counts up to exactly 600'000 bytes instead of reading until the close, because the
    // connection stays open until the test closes the peer.
    while (got.size() < first.size() + second.size()) {
        ssize_t const n = ::recv(c.pair.peer, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        got.insert(got.end(), buffer, buffer + n);
    }
    c.pair.close_peer();
    EXPECT_EQ(done.get(), SocketClosed::Gone);
    ByteList expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_TRUE(got == expected) << "every a before any b";
    // The partial writes together took off exactly what the two sends had added.
    EXPECT_EQ(c.unsent->load(), 0u);

    auto const [joined, sizes] = c.received();
    EXPECT_TRUE(joined == burst);
    // The burst is longer than one read, so it can't come as a single message. Joined in order the
    // pieces give the same bytes again.
    EXPECT_GE(sizes.size(), 2u);
    for (std::size_t const size : sizes)
        EXPECT_LE(size, ipc::READ_SIZE);
}

TEST(Carry, APeerThatStopsReadingHoldsAtMostEightMebibytesAndStillHearsAHangUp)
{
    Carried c;
    StillClock const clock;
    c.carrying.clock = clock.now();
    // The traffic window is out of the way, so the limit on unsent bytes is the only one that can
    // refuse here.
    c.carrying.window = UINT64_MAX;
    std::future<SocketClosed> done = c.carry_later();
    ipc::Connection const connection = c.connection();
    std::size_t refused = 0;
    std::size_t offered = 0;
    // Nobody reads at the peer. The kernel's buffers take a little and up to 8 MiB wait in the
    // channel, so the larger part of the 64 MiB offered is refused.
    for (int i = 0; i < 64; ++i) {
        std::optional<std::string> const said = connection.send(ByteList(1'048'576, 'z'));
        offered += 1'048'576;
        if (said) {
            EXPECT_EQ(*said, "it has 8 MB waiting to be sent already");
            ++refused;
        }
    }
    EXPECT_EQ(offered, 64u * 1'048'576);
    EXPECT_GT(refused, 0u);
    // The counter stays within the limit even while the loop is taking lists out at the same time.
    EXPECT_LE(c.unsent->load(), ipc::UNSENT_LIMIT);
    // The loop still turns although its peer takes nothing: a write that waited for the peer would
    // stop the readings, and the stop flag would never be seen.
    ASSERT_TRUE(wendle_test::eventually([&] { return *clock.readings > 3; }));
    // Taken before the flag is set, so the difference below covers everything the loop did from
    // then on.
    std::int64_t const before = *clock.readings;
    c.stop = true;
    EXPECT_EQ(done.get(), SocketClosed::Stopped);
    // One slice at most: the turn that saw the flag reads the clock a few
    // times, and no more turns come.
    EXPECT_LE(*clock.readings - before, 4);
}

TEST(Carry, AMessageIsAtMostOneMebibyte)
{
    Carried c;
    ipc::Connection const connection = c.connection();
    // One byte too many. The refusal comes before the list is counted or queued, as the next line
    // and the last one show.
    EXPECT_EQ(connection.send(ByteList(1'048'577, 'x')), "a message is at most 1 MB");
    EXPECT_EQ(c.unsent->load(), 0u);
    EXPECT_EQ(connection.send(ByteList(1'048'576, 'x')), std::nullopt);
    EXPECT_EQ(c.outgoing.second.waiting(), 1u);
}

// --- opening ------------------------------------------------------------

/// The log lines of the connection threads, as the application is told.
struct Logged {
    // The lines live in statics because line() is handed to the application by address and has no
    // object to belong to. A static inside a function is set up on first use, even when several
    // threads come at once.
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    // Callers hold lock() while they use the reference, since connection threads may be adding
    // lines at the same moment.
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static void line(int level, std::string_view plugin, std::string_view text)
    {
        std::lock_guard const held(lock());
        lines().push_back(fmt::format("{} {} {}", level, plugin, text));
    }
    static std::vector<std::string> taken()
    {
        std::lock_guard const held(lock());
        // Reading also empties the list, so a test sees only what was logged since the last call.
        return std::exchange(lines(), {});
    }
};

/// A listening socket at `path`, accepting on a thread of its own.
class Listener {
public:
    explicit Listener(std::filesystem::path const& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::string const bytes = path.native();
        EXPECT_LT(bytes.size(), sizeof address.sun_path);
        // At most one byte less than the field is copied. The address was zeroed above, so the
        // path always ends in a zero.
        std::memcpy(address.sun_path, bytes.data(), std::min(bytes.size(), sizeof address.sun_path - 1));
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr const*>(&address), sizeof address), 0) << path;
        // Connections that nobody accepts wait in this queue. The test with ten sockets never
        // calls accept and needs the room.
        EXPECT_EQ(::listen(m_fd, 16), 0);
    }
    ~Listener()
    {
        for (int fd : m_accepted)
            ::close(fd);
        ::close(m_fd);
    }
    /// The next connection's descriptor, accepted now.
    int accept()
    {
        int const fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        // The listener keeps the descriptor and closes it at its own end, so callers use it but
        // don't close it.
        m_accepted.push_back(fd);
        return fd;
    }

private:
    int m_fd = -1;
    std::vector<int> m_accepted;
};

std::size_t open_descriptors()
{
    std::size_t n = 0;
    // Walking the folder opens a descriptor of its own, which is counted too. Since that happens
    // on every call, two counts can be compared, though a single one is slightly high.
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

class Opening : public ::testing::Test {
protected:
    void SetUp() override
    {
        ipc::log_to(&Logged::line);
        (void)Logged::taken();
        // The tests may run their body as another user, who has to be able to enter these folders
        // and create sockets in them.
        wendle_test::open_to_everyone(m_dir.path());
        std::filesystem::create_directories(m_dir / "run");
        std::filesystem::create_directories(m_dir / "own");
        wendle_test::open_to_everyone(m_dir / "run");
        wendle_test::open_to_everyone(m_dir / "own");
    }
    void TearDown() override
    {
        // The threads count in this fixture's list: they leave it before it goes.
        m_opens.hang_up_all("a.b");
        // The threads were only asked to end, and each holds a pointer to m_opens. Waiting for the
        // list to empty comes before the logging is taken away, because a closing thread still
        // writes a line.
        EXPECT_TRUE(wendle_test::eventually([&] { return m_opens.of("a.b").empty(); }));
        ipc::log_to(nullptr);
    }

    // By default the gate lets through run sockets whose name starts with "echo-" and one socket
    // of the plugin's own, "x". Other names are refused by the rules.
    wendle_plugin::grants::Gate gate(std::vector<std::string> const& rules = { "run:echo-*", "own:x" }) const
    {
        auto policy = wendle_plugin::ipc::IpcPolicy::parse(rules);
        EXPECT_TRUE(policy);
        return wendle_plugin::grants::Gate("a.b", "A B", {}, *policy,
            wendle_plugin::permission::Set { wendle_plugin::permission::Permission::Ipc }, {});
    }

    rune::Result<ipc::Connection, std::string> open(std::string_view name, std::optional<std::filesystem::path> run)
    {
        // Unlike in the Carry tests a list of open sockets is given, so each connection is entered
        // there and can be counted and hung up through it.
        return ipc::open(gate(), name, m_dir / "own", run, m_inbox.first,
            ipc::Carrying { {}, 8'388'608, std::chrono::milliseconds(1), &m_opens });
    }

    wendle_test::TempDir m_dir;
    wendle_plugin::ipc::Opens m_opens;
    std::pair<wendle_shared::channel::Sender<ToScript>, wendle_shared::channel::Receiver<ToScript>> m_inbox
        = wendle_shared::channel::make<ToScript>();
};

TEST_F(Opening, ANamedSocketOpensWhereItsPlaceSaysAndTellsItsLife)
{
    // Runs as a plain user, because a socket that belongs to the system is refused, and a listener
    // made by root would be one.
    EXPECT_TRUE(wendle_test::as_plain_user([&] {
        Listener listener(m_dir / "run" / "echo-0");
        // The name is matched and looked up in lower case, so "Echo-0" finds the file echo-0. The
        // connection still keeps the name as the script wrote it.
        auto opened = open("run:Echo-0", m_dir / "run");
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(opened->name, "run:Echo-0");
        int const server = listener.accept();
        ASSERT_GE(server, 0);
        ASSERT_EQ(::send(server, "abc", 3, 0), 3);
        std::vector<ipc::Happening> seen;
        // Happenings come from another thread and may arrive singly, so they are collected over
        // several tries until both are there.
        ASSERT_TRUE(wendle_test::eventually([&] {
            while (auto message = m_inbox.second.try_receive())
                seen.push_back(std::get<to_script::Socket>(*message).happening);
            return seen.size() >= 2;
        }));
        EXPECT_EQ(seen[0], ipc::Happening(ipc::happened::Opened {}));
        EXPECT_EQ(seen[1], ipc::Happening(ipc::happened::Bytes { { 'a', 'b', 'c' } }));
        std::vector<wendle_plugin::ipc::Open> const listed = m_opens.of("a.b");
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].path, (m_dir / "run" / "echo-0").string());
        EXPECT_EQ(listed[0].received, 3u);
        // Hanging up goes by the connection's id and returns before the thread has ended; the
        // closing message that follows is the sign that it has.
        m_opens.hang_up(opened->id);
        ASSERT_TRUE(wendle_test::eventually([&] {
            while (auto message = m_inbox.second.try_receive())
                seen.push_back(std::get<to_script::Socket>(*message).happening);
            return seen.size() >= 3;
        }));
        EXPECT_EQ(seen[2], ipc::Happening(ipc::happened::Closed { SocketClosed::Stopped }));
        // Checked right after the closing message, so the connection has left the list by the time
        // the script can hear of its end.
        EXPECT_TRUE(m_opens.of("a.b").empty());
        std::string const path = (m_dir / "run" / "echo-0").string();
        EXPECT_EQ(Logged::taken(),
            (std::vector<std::string> {
                "1 a.b Opened " + path + " as run:Echo-0", "1 a.b Closed run:Echo-0: stopped" }));

        // Its own sockets lie in its data folder.
        Listener own(m_dir / "own" / "x");
        // No run folder is given: sockets of the plugin's own are looked for in its data folder
        // and don't need one.
        auto mine = open("own:x", std::nullopt);
        ASSERT_TRUE(mine) << mine.error();
        EXPECT_EQ(m_opens.of("a.b").at(0).path, (m_dir / "own" / "x").string());
        m_opens.hang_up_all("a.b");
    }));
}

TEST_F(Opening, WithoutARunFolderItFallsBackToTmpdirAndElseSaysSo)
{
    char const* const kept = std::getenv("TMPDIR");
    // Copied into a string, since the pointer from getenv may no longer be good once the
    // environment is changed below.
    std::optional<std::string> const before = kept ? std::optional<std::string>(kept) : std::nullopt;
    ::unsetenv("TMPDIR");
    auto none = ipc::path_of(gate(), "run:echo-1", m_dir / "own", std::nullopt);
    ::setenv("TMPDIR", (m_dir / "run").c_str(), 1);
    auto fallback = ipc::path_of(gate(), "run:echo-1", m_dir / "own", std::nullopt);
    // The environment belongs to the whole process. It is put back before the first assertion,
    // because a failing one leaves the test at once.
    if (before)
        ::setenv("TMPDIR", before->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "this computer doesn't say where run sockets live");
    ASSERT_TRUE(fallback);
    // The pair holds the name without its place, then the full path.
    EXPECT_EQ(fallback->first, "echo-1");
    EXPECT_EQ(fallback->second, m_dir / "run" / "echo-1");

    // A socket that isn't there: the system's words, and no happening.
    auto missing = open("run:echo-2", m_dir / "run");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (m_dir / "run" / "echo-2").string() + ": No such file or directory");
    // The connection failed before a thread was started, so the script is told by the return value
    // alone.
    EXPECT_EQ(m_inbox.second.waiting(), 0u);
}

TEST_F(Opening, TheEleventhOfAPluginsSocketsIsRefusedAndStartsNoThread)
{
    EXPECT_TRUE(wendle_test::as_plain_user([&] {
        Listener listener(m_dir / "run" / "echo-many");
        // Keeps the ten connections in use while the eleventh is tried.
        std::vector<ipc::Connection> open_ones;
        for (int i = 0; i < 10; ++i) {
            auto opened = open("run:echo-many", m_dir / "run");
            ASSERT_TRUE(opened) << i << ": " << opened.error();
            open_ones.push_back(std::move(*opened));
        }
        // Each thread reports that it opened. Waiting for all ten settles the number of
        // descriptors and messages, so the snapshot that follows can't change by itself.
        ASSERT_TRUE(wendle_test::eventually([&] { return m_inbox.second.waiting() == 10; }));
        std::size_t const descriptors = open_descriptors();
        auto eleventh = open("run:echo-many", m_dir / "run");
        ASSERT_FALSE(eleventh);
        EXPECT_EQ(eleventh.error(), "it has 10 sockets open already");
        EXPECT_EQ(open_descriptors(), descriptors) << "its descriptor was closed";
        // The ten messages are deliberately left unread, so an eleventh thread would show as an
        // eleventh message.
        EXPECT_EQ(m_inbox.second.waiting(), 10u) << "no thread said it opened";
        m_opens.hang_up_all("a.b");
        ASSERT_TRUE(wendle_test::eventually([&] { return m_opens.of("a.b").empty(); }));
    }));
}

TEST_F(Opening, HostileSocketsAreEachRefusedWithTheirWordsAndLeaveNoDescriptor)
{
    EXPECT_TRUE(wendle_test::as_plain_user([&] {
        Listener real(m_dir / "run" / "echo-real");
        // The link leads to a socket that really listens, so following it would succeed. The
        // refusal shows that the link itself is looked at.
        std::filesystem::create_symlink(m_dir / "run" / "echo-real", m_dir / "run" / "echo-link");
        (void)m_dir.write("run/echo-file", "not a socket");
        std::string const folder = (m_dir / "run").string();
        // Fills the path up to exactly 104 bytes. With a folder of 30 characters that is 30, the
        // slash, the 5 of "echo-" and 68 times the letter l. Linux would have room for it in its
        // 108 bytes, yet it is refused.
        std::string const long_name = "echo-" + std::string(104 - folder.size() - 1 - 5, 'l');
        ASSERT_EQ((folder + "/" + long_name).size(), 104u);
        struct Row {
            std::string name;
            std::string says;
        };
        // The first five names fail on their form or on the rules. The last three pass those and
        // fail on what is at the path, or on its length.
        std::vector<Row> const rows = {
            { "run:../x", "\u201crun:../x\u201d is a path, and a socket is named, not found" },
            { "own:a/b", "\u201cown:a/b\u201d is a path, and a socket is named, not found" },
            { "run:a\\b", "\u201crun:a\\b\u201d is a path, and a socket is named, not found" },
            { "tcp:x", "\u201ctcp:x\u201d isn't somewhere wendle opens sockets" },
            { "run:other", "\u201crun:other\u201d isn't one of the sockets it names" },
            { "run:echo-file", "run:echo-file: there's no socket there" },
            { "run:echo-link", "run:echo-link: there's no socket there" },
            { "run:" + long_name, folder + "/" + long_name + ": File name too long" },
        };
        std::size_t const descriptors = open_descriptors();
        for (Row const& row : rows) {
            auto opened = open(row.name, m_dir / "run");
            ASSERT_FALSE(opened) << row.name;
            EXPECT_THAT(opened.error(), HasSubstr(row.says)) << row.name;
        }
        EXPECT_EQ(open_descriptors(), descriptors);
        EXPECT_EQ(m_inbox.second.waiting(), 0u);
        EXPECT_TRUE(m_opens.of("a.b").empty());
        std::vector<std::string> const logged = Logged::taken();
        // One line for the plain file and one for the link. The names that the rules refuse leave
        // no line, and neither does the path that is too long.
        ASSERT_EQ(logged.size(), 2u) << "refusals of what the rules let through are logged with the path";
        EXPECT_EQ(logged[0], "2 a.b Refused " + folder + "/echo-file: there's no socket there");

        // A zero byte can't reach the system: it would name another socket.
        auto zero = ipc::connect(std::filesystem::path(folder + "/echo-real" + std::string(1, '\0') + "x"));
        ASSERT_FALSE(zero);
        EXPECT_THAT(zero.error(), HasSubstr("Invalid argument"));
    }));
}

TEST_F(Opening, ASocketOfAnotherUserIsRefused)
{
    // Only root can take on another user's identity and come back, which both halves of this test
    // need.
    if (::geteuid() != 0)
        WENDLE_CANNOT(NotRoot);
    // Listening as the plain user, connecting as root: the peer is someone
    // else, whatever the socket file's owner says.
    std::optional<Listener> listener;
    EXPECT_TRUE(wendle_test::as_plain_user([&] { listener.emplace(m_dir / "run" / "echo-theirs"); }));
    auto opened = open("run:echo-theirs", m_dir / "run");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "run:echo-theirs: it belongs to someone else on this computer");
    // And the system's own sockets are refused to a plain user.
    Listener root_one(m_dir / "run" / "echo-root");
    // Everyone may connect as far as the file's permissions go, so the refusal has to come from
    // the check of who is at the other end.
    std::filesystem::permissions(m_dir / "run" / "echo-root", std::filesystem::perms::all);
    EXPECT_TRUE(wendle_test::as_plain_user([&] {
        auto refused = open("run:echo-root", m_dir / "run");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "run:echo-root: it belongs to the system, not to you");
    }));
}

// --- what the script sees -----------------------------------------------

constexpr char const* SCRIPT = R"(
use wendle::ipc;
use wendle::ipc::Event;
use wendle::ipc::Closed;
use wendle::log;
fn kind(h) { match h.kind { Event::Open => "Open", Event::Data => "Data", Event::Closed => "Closed", _ => "?" } }
fn why(h) {
    match h.why {
        Closed::Gone => "Gone", Closed::TooMuch => "TooMuch", Closed::Idle => "Idle", Closed::Stopped => "Stopped",
        Closed::Refused => "Refused", _ => "?"
    }
}
pub fn seen(h) { log::info(`${kind(h)} ${why(h)} ${h.says} ${h.bytes.len()}`); }
pub fn fails(h) { Err(`failed on ${h.says}`) }
pub fn assign(h) { h.says = "x"; }
pub fn bytes_twice(h) { let a = h.bytes; let b = h.bytes; a.push(9); log::info(`${a.len()} ${b.len()} ${h.bytes.len()}`); }
pub fn same_socket(h) { log::info(`${h.socket.name()} ${h.socket.open()}`); }
pub fn send_hi(h) { h.socket.send("hi"); }
pub fn connect(name) { match ipc::connect(name, seen) { Ok(s) => `ok ${s.name()}`, Err(e) => `err ${e}` } }
)";

class Happenings : public wendle_script::testing::RunnerTest {
protected:
    void SetUp() override { load(SCRIPT, "", { wendle_plugin::permission::Permission::Ipc }); }

    // Sets the named script function as the handler of socket 4, then delivers one happening to
    // it. The result is empty when the handler ran well and holds the error text otherwise.
    std::optional<std::string> deliver(std::string_view handler, ipc::Happening happened)
    {
        host::with([&](host::Host& h) {
            // There is no entry at first, nor after a close, which removes it. Otherwise the
            // function is exchanged in place, so socket 4 never has two handlers.
            if (h.socket_handlers.empty())
                h.socket_handlers.emplace_back(4, fn(handler));
            else
                h.socket_handlers[0].second = fn(handler);
        });
        return m_runner->socket({ std::move(happened), 4 });
    }

    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        // Takes everything the script has sent so far. Messages of other kinds are dropped, so
        // only its log lines are compared.
        while (auto got = m_from_script->try_receive()) {
            if (auto const* log = std::get_if<from_script::Log>(&*got))
                out.push_back(log->text);
        }
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Happenings, EachKindAndReasonReadsAsItsWordAndItsVariants)
{
    EXPECT_EQ(deliver("seen", ipc::happened::Opened {}), std::nullopt);
    EXPECT_EQ(deliver("seen", ipc::happened::Bytes { { 'a', 'b', 'c' } }), std::nullopt);
    // The reason reads Gone for happenings that aren't a close as well; it means something only
    // when the kind is Closed.
    EXPECT_EQ(lines(), (Lines { "Open Gone open 0", "Data Gone data 3" }));
    struct Row {
        SocketClosed reason;
        std::string line;
    };
    std::vector<Row> const rows = {
        { SocketClosed::Gone, "Closed Gone gone 0" },
        { SocketClosed::TooMuch, "Closed TooMuch too-much 0" },
        { SocketClosed::Idle, "Closed Idle idle 0" },
        { SocketClosed::Stopped, "Closed Stopped stopped 0" },
        { SocketClosed::Refused, "Closed Refused refused 0" },
    };
    for (Row const& row : rows) {
        // Every round goes through deliver, which enters the handler again after the close before
        // it had removed it.
        EXPECT_EQ(deliver("seen", ipc::happened::Closed { row.reason }), std::nullopt);
        EXPECT_EQ(lines(), Lines { row.line });
        // Forgotten after its close: nothing more reaches it.
        EXPECT_FALSE(host::socket_handler(4));
        // Given straight to the runner, without deliver, so no new handler is entered. A happening
        // for an unknown socket is no error and runs nothing.
        EXPECT_EQ(m_runner->socket({ ipc::happened::Opened {}, 4 }), std::nullopt);
        EXPECT_EQ(lines(), Lines {});
    }
}

TEST_F(Happenings, AHappeningIsReadOnlyItsBytesFreshAndAFailureNamesConnect)
{
    // If the assignment went through there would be no error, and the empty text would fail the
    // match.
    EXPECT_THAT(deliver("assign", ipc::happened::Opened {}).value_or(""), HasSubstr("ipc::connect: "));
    EXPECT_EQ(deliver("bytes_twice", ipc::happened::Bytes { { 1, 2 } }), std::nullopt);
    // The script pushes a byte onto its first list, which then has 3. The second list and a third
    // reading still have 2, so each reading gives a list of its own.
    EXPECT_EQ(lines(), Lines { "3 2 2" });
    EXPECT_EQ(deliver("fails", ipc::happened::Opened {}), "ipc::connect: failed on open");
    EXPECT_TRUE(host::socket_handler(4)) << "a failure on open leaves the connection";
    EXPECT_EQ(deliver("fails", ipc::happened::Closed { SocketClosed::Gone }), "ipc::connect: failed on gone");
    EXPECT_FALSE(host::socket_handler(4)) << "forgotten all the same";

    // The socket a happening names is the connection's, by id.
    host::with([](host::Host& h) { h.connections.push_back({ 4, "run:echo-0", {}, {} }); });
    EXPECT_EQ(deliver("same_socket", ipc::happened::Opened {}), std::nullopt);
    EXPECT_EQ(lines(), Lines { "run:echo-0 true" });
}

TEST_F(Happenings, ASocketKeptPastItsCloseRefusesToSendAndQueuesNothing)
{
    auto [sender, outgoing] = wendle_shared::channel::make<ByteList>();
    auto const unsent = std::make_shared<std::atomic<std::size_t>>(0);
    host::with([&](host::Host& h) {
        // The test keeps the receiving end and a share of the counter, which lets it see exactly
        // what a send by the script leaves behind.
        h.connections.push_back(
            { 4, "run:echo-0", std::make_shared<wendle_shared::channel::Sender<ByteList>>(std::move(sender)), unsent });
    });
    // What a script holds on to from its open: the same socket, by id.
    auto const kept = handles::happening(4, ipc::happened::Opened {});
    ASSERT_TRUE(kept) << kept.error();
    // Called directly with the kept happening instead of through deliver, as a script would use a
    // socket it had stored earlier.
    auto const before = m_runner->call(fn("send_hi"), { *kept }, CALL_BUDGET);
    ASSERT_TRUE(before) << before.error();
    EXPECT_EQ(outgoing.try_receive(), (ByteList { 'h', 'i' }));
    // The two bytes of "hi" were counted on sending. No thread is carrying this connection, so
    // nothing ever takes them off again.
    EXPECT_EQ(unsent->load(), 2u);

    // Delivering the close removes connection 4 from the host. The kept socket holds only the id,
    // so its next send finds nothing.
    EXPECT_EQ(deliver("seen", ipc::happened::Closed { SocketClosed::Gone }), std::nullopt);
    auto const after = m_runner->call(fn("send_hi"), { *kept }, CALL_BUDGET);
    ASSERT_FALSE(after);
    EXPECT_THAT(after.error(), HasSubstr("that connection is closed"));
    EXPECT_EQ(outgoing.try_receive(), std::nullopt) << "nothing queued for a thread that's gone";
    // Still the 2 from the first send: the refused one neither queued its bytes nor counted them.
    EXPECT_EQ(unsent->load(), 2u);
}

} // namespace sockets_tests
