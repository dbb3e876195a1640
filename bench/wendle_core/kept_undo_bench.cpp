// Loading a kept undo file of 1 MB from a folder vault on disk: the read, the
// JSON parse and the check of the text mark.
#include "wendle_core/kept_undo.hpp"
#include "wendle_fs/disk.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// The application runs on an allocator that keeps freed pages for reuse;
/// glibc's gives large blocks back at once, and faulting them in again on
/// every round would measure the virtual machine rather than the parse.
[[maybe_unused]] bool const KEEP_FREED_PAGES = [] {
    ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

/// Undo steps shaped like a document's: each a list of changes with their
/// ranges and texts, selections and a time.
json steps_of_about(size_t bytes)
{
    json undo = json::array();
    size_t size = 0;
    for (int step = 0; size < bytes; ++step) {
        std::string const text = "typed words in step " + std::to_string(step) + ", with more words after them";
        json change = { { "from", step * 40 }, { "to", step * 40 + 3 }, { "text", text } };
        json entry = { { "changes", json::array({ change }) }, { "inverse", json::array({ change }) },
            { "kind", "insert" }, { "selections_after", json::array({ json::array({ step, step }) }) },
            { "selections_before", json::array({ json::array({ step, step }) }) }, { "time", 1700000000.5 + step } };
        size += entry.dump().size() + 1;
        undo.push_back(std::move(entry));
    }
    return { { "redo", json::array() }, { "undo", std::move(undo) } };
}

void BM_LoadOneMegabyte(benchmark::State& state)
{
    char pattern[] = "/tmp/wendle-kept-undo-bench-XXXXXX";
    fs::path const root = ::mkdtemp(pattern);
    auto disk = std::make_shared<wendle_fs::disk::DiskFs>(root);
    auto const note = *wendle_fs::VPath::parse("Notes/Plan.md");
    std::string const text(20000, 'x');
    std::string const contents = wendle_core::kept_undo::contents(text, steps_of_about(1 << 20));
    auto const file = wendle_core::kept_undo::file_for(note)->to_abs(root);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    for (auto _ : state) {
        auto steps = wendle_core::kept_undo::load(*disk, note, text);
        if (!steps)
            std::abort();
        benchmark::DoNotOptimize(steps);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * contents.size()));
    fs::remove_all(root);
}
BENCHMARK(BM_LoadOneMegabyte)->Unit(benchmark::kMillisecond);

} // namespace
