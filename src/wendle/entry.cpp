#include "wendle/entry.hpp"

#include "wendle_app/cli.hpp"
#include "wendle_app/run.hpp"
#include "wendle_perf/heap.hpp"

namespace wendle {

int main(std::span<char const* const> args, void (*collect)(), std::string_view version)
{
    // First, so that anything the counters see from here on can give memory back.
    wendle_perf::COLLECT.store(collect, std::memory_order_relaxed);
    auto start = wendle_app::cli::start(args);
    if (int const* status = std::get_if<int>(&start))
        return *status;
    return wendle_app::run(std::move(std::get<wendle_app::Launch>(start)), version);
}

} // namespace wendle
