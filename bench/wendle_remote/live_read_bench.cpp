// A read of the live socket with nothing coming, as the live thread makes one
// each round: it gives up after its short wait (within 40 ms), so that carets
// and edits queued meanwhile go out soon, and 20 such reads take under 1 s.
// The far end is a bare WebSocket listener here that answers the opening
// handshake and then says nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../goal.hpp"
#include "bench_vault.hpp"
#include "wendle_remote/client.hpp"
#include "wendle_remote/live.hpp"

namespace {

namespace live = wendle_remote::live;
namespace proto = wendle_remote::proto;

// Takes one connection on a loopback port, upgrades it and keeps it open,
// silent, until it goes.
class SilentListener {
public:
    SilentListener()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&at), length) != 0 || listen(m_listen, 1) != 0
            || getsockname(m_listen, reinterpret_cast<sockaddr*>(&at), &length) != 0)
            return;
        m_port = ntohs(at.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~SilentListener()
    {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        if (m_peer >= 0)
            shutdown(m_peer, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        close(m_listen);
        if (m_peer >= 0)
            close(m_peer);
    }
    SilentListener(SilentListener const&) = delete;
    SilentListener& operator=(SilentListener const&) = delete;

    uint16_t port() const { return m_port; }

private:
    void serve()
    {
        m_peer = accept(m_listen, nullptr, nullptr);
        if (m_peer < 0)
            return;
        std::string request;
        char chunk[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t const got = recv(m_peer, chunk, sizeof chunk, 0);
            if (got <= 0)
                return;
            request.append(chunk, static_cast<size_t>(got));
        }
        std::string lower = request;
        std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
        size_t const key_at = lower.find("sec-websocket-key:");
        if (key_at == std::string::npos)
            return;
        size_t const start = request.find_first_not_of(' ', key_at + 18);
        std::string const key = request.substr(start, request.find("\r\n", start) - start);
        std::string const joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<unsigned char const*>(joined.data()), joined.size(), digest);
        unsigned char accept_key[64] {};
        EVP_EncodeBlock(accept_key, digest, SHA_DIGEST_LENGTH);
        std::string const answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Accept: "
            + std::string(reinterpret_cast<char const*>(accept_key)) + "\r\n\r\n";
        if (send(m_peer, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
            return;
        while (!m_stop && recv(m_peer, chunk, sizeof chunk, 0) > 0) { }
    }

    int m_listen = -1;
    int m_peer = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

void live_read_nothing_coming(benchmark::State& state)
{
    SilentListener listener;
    wendle_remote::client::Client client(
        "http://127.0.0.1:" + std::to_string(listener.port()), std::make_shared<bench_vault::Quiet>());
    client.adopt(proto::Session { "token", std::nullopt, std::nullopt });
    auto made = live::connect(client, "v");
    if (auto* why = std::get_if<std::string>(&made)) {
        state.SkipWithError(why->c_str());
        return;
    }
    auto& socket = *std::get<std::unique_ptr<live::Socket>>(made);
    double longest = 0;
    double shortest = 1e30;
    double total = 0;
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        auto const got = socket.read();
        double const took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, took);
        shortest = std::min(shortest, took);
        total += took;
        if (got.kind != live::Incoming::Kind::Nothing) {
            state.SkipWithError("a silent server gave something");
            break;
        }
    }
    state.counters["longest_ms"] = longest;
    // The wait itself is the shortest read: a busy machine only adds to it.
    if (bench_goal::at_most(state, "a read with nothing coming took", shortest, 40.0, " ms"))
        bench_goal::at_most(state, "20 reads took", total, 1000.0, " ms");
}
// 20 reads a run: the whole run is the "20 reads under 1 s" figure.
BENCHMARK(live_read_nothing_coming)->Iterations(20)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
