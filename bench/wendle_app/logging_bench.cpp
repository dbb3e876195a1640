// What an info event costs the thread that logs it, with the writer keeping
// up and with the writer stuck on a file that no longer takes bytes.

#include "wendle_app/logging.hpp"

#include <wendle_core/journal.hpp>

#include <benchmark/benchmark.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace wendle_app::logging;
namespace fs = std::filesystem;

fs::path fresh_folder(char const* name)
{
    fs::path const folder = fs::temp_directory_path() / fmt::format("wendle-log-bench-{}-{}", name, ::getpid());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void run(benchmark::State& state, Logger& logger)
{
    int64_t i = 0;
    for (auto _ : state) {
        logger.log({ Level::Info, "wendle_app::bench", "opened a note",
            { text("path", "Daily/2026-12-16.md"), plain("n", ++i) } });
    }
}

void BM_info_event(benchmark::State& state)
{
    fs::path const folder = fresh_folder("plain");
    wendle_core::journal::Journal journal;
    {
        Options options;
        options.folder = folder;
        options.journal = &journal;
        Logger logger(options);
        run(state, logger);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_info_event);

void BM_info_event_writer_stalled(benchmark::State& state)
{
    std::signal(SIGPIPE, SIG_IGN); // the reader goes away before the writer drains
    fs::path const folder = fresh_folder("stalled");
    auto const now = std::chrono::system_clock::now();
    fs::path const fifo = folder / file_name(unix_seconds(now));
    ::mkfifo(fifo.c_str(), 0600);
    // A reader that never reads: the pipe fills and the writer thread blocks in write(2).
    int const reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    wendle_core::journal::Journal journal;
    {
        Options options;
        options.folder = folder;
        options.journal = &journal;
        options.clock = [now] { return now; };
        Logger logger(options);
        run(state, logger);
        // Unblock the writer so it can drain and stop.
        ::close(reader);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_info_event_writer_stalled);

} // namespace
