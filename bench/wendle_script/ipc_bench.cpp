// A socket connection's thread carrying 64 MiB that a program sends it over
// a socket pair into the script's inbox, the window lifted: one buffer, one
// byte list per read (300 MB a second or more, `bytes_per_second`). The
// program hangs up once it has sent them all, so the thread ends as soon as
// it has read the last byte: a stop flag would be seen only at the next poll
// slice, up to 200 ms later, and that wait would be measured as carrying.
#include "../goal.hpp"
#include "wendle_script/ipc/socket.hpp"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace wendle_script;

constexpr std::size_t TOTAL = 64 * 1'048'576;

void CarryFromAProgram(benchmark::State& state)
{
    std::vector<std::uint8_t> const chunk(1'048'576, 'x');
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            int fds[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
                std::abort();
            auto [outgoing_sender, outgoing] = wendle_shared::channel::make<ipc::ByteList>();
            auto [inbox, to_script] = wendle_shared::channel::make<ToScript>();
            std::atomic<bool> stop { false };
            std::atomic<std::size_t> unsent { 0 };
            ipc::Carrying const carrying { {}, std::numeric_limits<std::uint64_t>::max(),
                std::chrono::milliseconds(200), nullptr };
            std::thread program([&] {
                for (std::size_t sent = 0; sent < TOTAL;) {
                    ssize_t const n = ::send(fds[1], chunk.data(), chunk.size(), MSG_NOSIGNAL);
                    if (n <= 0)
                        std::abort();
                    sent += static_cast<std::size_t>(n);
                }
                ::shutdown(fds[1], SHUT_WR);
            });
            handles::SocketClosed reason = handles::SocketClosed::Stopped;
            std::thread carried([&] { reason = ipc::carry(fds[0], outgoing, 1, inbox, stop, unsent, carrying); });
            std::size_t got = 0;
            while (got < TOTAL) {
                std::optional<ToScript> message = to_script.receive();
                if (!message)
                    std::abort();
                got += std::get<ipc::happened::Bytes>(std::get<to_script::Socket>(*message).happening).bytes.size();
            }
            program.join();
            carried.join();
            if (reason != handles::SocketClosed::Gone)
                std::abort();
            ::close(fds[0]);
            ::close(fds[1]);
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TOTAL));
    bench_goal::at_least(state, "carrying at", static_cast<double>(TOTAL) / 1e6 / fastest.seconds(), 300.0, " MB/s");
}
BENCHMARK(CarryFromAProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
