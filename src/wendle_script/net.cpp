/*
 * Judges whether an address lies outside, hands log events to one replaceable sink and runs jobs
 * on a small pool of worker threads. Addresses are kept as raw bytes in network order, and an IPv6
 * form that carries an IPv4 address is cut down to that address before it meets the table of
 * closed ranges. The log and the pool are made on first use and shared by the whole process, each
 * behind its own mutex. Both take what they need under the lock and call it after the release, so
 * a sink or a job may itself log or spawn.
 */
#include "wendle_script/net.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "wendle_script/net/agent.hpp"

namespace wendle_script::net {

namespace {

    bool in_v4(Ip const& ip, std::uint32_t net, int bits)
    {
        std::uint32_t const value = (std::uint32_t(ip.bytes[0]) << 24) | (std::uint32_t(ip.bytes[1]) << 16)
            | (std::uint32_t(ip.bytes[2]) << 8) | std::uint32_t(ip.bytes[3]);
        std::uint32_t const mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
        return (value & mask) == (net & mask);
    }

    constexpr std::uint32_t v4net(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
    {
        return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | std::uint32_t(d);
    }

    bool public_v4(Ip const& ip)
    {
        struct Range {
            std::uint32_t net;
            int bits;
        };
        static constexpr Range CLOSED[] = {
            { v4net(0, 0, 0, 0), 8 },
            { v4net(10, 0, 0, 0), 8 },
            { v4net(100, 64, 0, 0), 10 },
            { v4net(127, 0, 0, 0), 8 },
            { v4net(169, 254, 0, 0), 16 },
            { v4net(172, 16, 0, 0), 12 },
            { v4net(192, 0, 2, 0), 24 },
            { v4net(192, 168, 0, 0), 16 },
            { v4net(198, 18, 0, 0), 15 },
            { v4net(198, 51, 100, 0), 24 },
            { v4net(203, 0, 113, 0), 24 },
            { v4net(224, 0, 0, 0), 4 },
            { v4net(240, 0, 0, 0), 4 },
        };
        return std::ranges::none_of(CLOSED, [&](Range const& r) { return in_v4(ip, r.net, r.bits); });
    }

    Ip v4_at(Ip const& ip, std::size_t from)
    {
        return Ip::v4(ip.bytes[from], ip.bytes[from + 1], ip.bytes[from + 2], ip.bytes[from + 3]);
    }

    // Never destroyed: pool threads may still log while the process ends.
    struct Log {
        std::mutex lock;
        std::shared_ptr<LogSink const> sink;
    };
    Log& log()
    {
        static Log* const made = new Log;
        return *made;
    }

    struct Pool {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::function<void()>> jobs;

        void work()
        {
            while (true) {
                std::function<void()> job;
                {
                    std::unique_lock lock(mutex);
                    // The condition is tested before sleeping and after each wake-up, so a job
                    // queued while all workers were busy isn't missed and a spurious wake-up takes
                    // nothing from an empty queue.
                    ready.wait(lock, [&] { return !jobs.empty(); });
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                job();
            }
        }
    };

    Pool& pool()
    {
        // Lives as long as the process: its threads are never stopped.
        static Pool* const made = [] {
            auto* p = new Pool;
            for (int i = 0; i < 4; ++i) {
                try {
                    std::thread worker([p] { p->work(); });
                    // Linux allows 15 characters in a thread name and this one has 14. The name is
                    // set before the detach, after which the handle no longer refers to the
                    // thread.
                    std::string const name = fmt::format("plugin fetch {}", i);
                    pthread_setname_np(worker.native_handle(), name.c_str());
                    worker.detach();
                } catch (std::system_error const&) {
                    // A pool with fewer threads still runs every job.
                }
            }
            return p;
        }();
        return *made;
    }

} // namespace

Ip Ip::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    // The twelve bytes after the address stay zero, which equality relies on: it compares all 16.
    Ip ip;
    ip.bytes[0] = a;
    ip.bytes[1] = b;
    ip.bytes[2] = c;
    ip.bytes[3] = d;
    return ip;
}

std::optional<Ip> Ip::parse(std::string_view text)
{
    // inet_pton wants a terminated string, which a view doesn't promise.
    std::string const owned(text);
    Ip ip;
    if (inet_pton(AF_INET, owned.c_str(), ip.bytes.data()) == 1)
        return ip;
    ip.v6 = true;
    if (inet_pton(AF_INET6, owned.c_str(), ip.bytes.data()) == 1)
        return ip;
    return std::nullopt;
}

std::string Ip::text(bool bracketed) const
{
    char out[INET6_ADDRSTRLEN] = {};
    inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), out, sizeof out);
    return v6 && bracketed ? fmt::format("[{}]", out) : std::string(out);
}

bool Ip::loopback() const
{
    if (!v6)
        return bytes[0] == 127;
    static constexpr std::array<std::uint8_t, 16> ONE = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    return bytes == ONE;
}

bool is_public(Ip const& ip)
{
    if (!ip.v6)
        return public_v4(ip);
    auto const& b = ip.bytes;
    bool const zero80 = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; });
    if (zero80 && ((b[10] == 0 && b[11] == 0) || (b[10] == 0xff && b[11] == 0xff)))
        return public_v4(v4_at(ip, 12));
    // A 6to4 address carries its IPv4 address right after the two prefix bytes, not at the end.
    if (b[0] == 0x20 && b[1] == 0x02)
        return public_v4(v4_at(ip, 2));
    bool const nat64 = b[0] == 0 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b;
    if (nat64)
        return std::all_of(b.begin() + 4, b.begin() + 12, [](std::uint8_t x) { return x == 0; })
            && public_v4(v4_at(ip, 12));
    if (b[0] == 0xff)
        return false;
    if ((b[0] & 0xfe) == 0xfc)
        return false;
    // The mask keeps the top two bits of the second byte, so 0x80 to 0xbf (link-local) and 0xc0 to
    // 0xff (the old site-local range) are both closed.
    if (b[0] == 0xfe && ((b[1] & 0xc0) == 0x80 || (b[1] & 0xc0) == 0xc0))
        return false;
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0 && b[3] == 0)
        return false;
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8)
        return false;
    return true;
}

void set_log(LogSink sink)
{
    std::lock_guard lock(log().lock);
    log().sink = sink ? std::make_shared<LogSink const>(std::move(sink)) : nullptr;
}

void say(Level level, std::string message, std::string plugin)
{
    std::shared_ptr<LogSink const> sink;
    {
        std::lock_guard lock(log().lock);
        // The copied pointer keeps the sink alive through the call even if set_log replaces it
        // meanwhile. Several threads may be inside the sink at once.
        sink = log().sink;
    }
    if (sink)
        (*sink)(level, std::move(message), std::move(plugin));
}

void spawn(std::function<void()> job)
{
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        p.jobs.push_back(std::move(job));
    }
    p.ready.notify_one();
}

} // namespace wendle_script::net
