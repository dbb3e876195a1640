// Plugins' requests over loopback keep-alive against a bare client handle
// doing the same GETs, and a 10 MiB answer read through the guarded fetch.
// The server is a small one of the benchmark's own, so its speed isn't what
// is measured.

#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_script/net.hpp"

namespace {

// Body size of the `/big` answer, shared by the server that sends it and the benchmark that checks
// it came whole.
constexpr std::size_t BIG = 10 * 1024 * 1024;

// Answers one connection until the client closes it, on a thread of its own. Both answers are made
// once, before the first read, so further requests on a kept connection only send ready bytes.
void serve(int client)
{
    // The length must equal the body's, here 2 for "ok": the connection stays open after an
    // answer, so the length is what tells the client where it ends.
    std::string const small = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
    std::string const big = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(BIG)
        + "\r\n\r\n" + std::string(BIG, 'x');
    std::string pending;
    char buffer[4096];
    while (true) {
        ssize_t const got = ::read(client, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, std::size_t(got));
        // A read may bring part of a request or several at once. Each blank line ends one request,
        // as a GET here has no body; what follows it stays in `pending` for the next turn.
        for (std::size_t end = pending.find("\r\n\r\n"); end != std::string::npos; end = pending.find("\r\n\r\n")) {
            std::string const& answer = pending.starts_with("GET /big") ? big : small;
            pending.erase(0, end + 4);
            // A write may take only part of the answer, as is likely with 10 MiB, so it goes on
            // from `sent` until all is out.
            for (std::size_t sent = 0; sent < answer.size();) {
                ssize_t const n = ::write(client, answer.data() + sent, answer.size() - sent);
                if (n <= 0)
                    return;
                sent += std::size_t(n);
            }
        }
    }
    ::close(client);
}

// Listens on loopback and returns the port. The port is left at zero for the system to choose a
// free one, which `getsockname` then writes back into `address`. Listening starts before the
// return, so a client that connects before the thread reaches `accept` waits in the queue.
int start_server()
{
    int const listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener, 16);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    // Detached, as the server runs until the process ends. The listener is captured by value
    // because this function returns while the thread still uses it.
    std::thread([listener] {
        while (true) {
            int const client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::thread(serve, client).detach();
        }
    }).detach();
    return ntohs(address.sin_port);
}

int port()
{
    // The first call starts the server and later ones get the same port, so all the benchmarks
    // share one server whichever of them runs first.
    static int const made = start_server();
    return made;
}

std::string address(std::string_view path)
{
    return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

// Made once and kept until exit, so its making isn't paid per request. The one host it allows
// carries the port and has to match what `address` builds.
wendle_plugin::grants::Gate const& gate()
{
    static wendle_plugin::grants::Gate const made = [] {
        std::vector<std::string> const hosts { "127.0.0.1:" + std::to_string(port()) };
        return wendle_plugin::grants::Gate("dev.bench", "Bench", *wendle_plugin::net::NetPolicy::parse(hosts), {},
            { wendle_plugin::permission::Permission::Net }, {});
    }();
    return made;
}

// The bare client's write callback. It keeps the length and fills in 'x' for the content, which
// nothing here reads. It must return the full byte count: libcurl takes any other number as a
// failed write and ends the transfer.
std::size_t kept(char*, std::size_t size, std::size_t count, void* user)
{
    static_cast<std::string*>(user)->append(size * count, 'x');
    return size * count;
}

void BM_BareClientGets(benchmark::State& state)
{
    // One handle serves all the requests, since libcurl keeps the connection with the handle and
    // reuses it. A handle per request would time connecting as well.
    CURL* const curl = curl_easy_init();
    std::string const url = address("/small");
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, kept);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // The callback appends, so without this the body would grow by 2 bytes with each
            // request.
            body.clear();
            if (curl_easy_perform(curl) != CURLE_OK)
                state.SkipWithError("the bare GET failed");
        }
    }
    curl_easy_cleanup(curl);
    // A round is 1,000 requests here and in `BM_FetchGets`, so the two rates compare directly as
    // requests a second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BareClientGets)->Unit(benchmark::kMillisecond);

void BM_FetchGets(benchmark::State& state)
{
    wendle_script::net::Request const request { "GET", address("/small"), {}, {}, {} };
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            auto got = wendle_script::net::fetch(gate(), request, std::nullopt);
            if (!got)
                state.SkipWithError(got.error().c_str());
            benchmark::DoNotOptimize(got);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FetchGets)->Unit(benchmark::kMillisecond);

void BM_FetchTenMegabytes(benchmark::State& state)
{
    wendle_script::net::Request const request { "GET", address("/big"), {}, {}, {} };
    for (auto _ : state) {
        auto got = wendle_script::net::fetch(gate(), request, std::nullopt);
        // A failed fetch and one with a body of another length both count as errors, so a cut
        // answer can't pass for a fast one.
        if (!got || got->text.size() != BIG)
            state.SkipWithError("the big answer didn't come whole");
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(BIG));
}
BENCHMARK(BM_FetchTenMegabytes)->Unit(benchmark::kMillisecond);

} // namespace
