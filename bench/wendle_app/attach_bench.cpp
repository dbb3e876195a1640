// Bringing files into the vault: comparing a dropped file with one already
// there streams both at the speed of memory, and a drop into a folder of many
// files of its kind but other sizes reads none of them.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "counting_fs.hpp"
#include "wendle_app/attach.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/path.hpp"

namespace {

namespace fs = std::filesystem;
namespace attach = wendle_app::attach;

/// A folder under the system's temporary folder, removed at the end.
struct Scratch {
    fs::path path;
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "wendle-attach-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~Scratch()
    {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

void write(fs::path const& path, std::string const& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BM_SameBytesOfTwoEqualFiles(benchmark::State& state)
{
    auto const size = static_cast<std::size_t>(state.range(0)) << 20;
    Scratch scratch;
    std::string bytes(size, '\0');
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint64_t const word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    fs::path const root = scratch.path / "vault";
    write(root / "attachments/big.bin", bytes);
    write(scratch.path / "outside/big.bin", bytes);
    bytes = {};
    wendle_fs::disk::DiskFs disk(root);
    // Warm: both files are in the page cache before the clock runs.
    if (!attach::same_bytes(disk, root / "attachments/big.bin", scratch.path / "outside/big.bin"))
        state.SkipWithError("the files differ");
    for (auto _ : state) {
        bool const same = attach::same_bytes(disk, root / "attachments/big.bin", scratch.path / "outside/big.bin");
        benchmark::DoNotOptimize(same);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_SameBytesOfTwoEqualFiles)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DropIntoAFolderOfOtherSizes(benchmark::State& state)
{
    auto const count = static_cast<int>(state.range(0));
    fs::path const root = "/mem/vault";
    wendle_fs::Contents contents;
    for (int i = 0; i < count; ++i)
        contents.files.emplace_back(
            "attachments/picture " + std::to_string(i) + ".png", std::string(static_cast<std::size_t>(i + 1), 'p'));
    auto inner = wendle_fs::mem::MemFs::holding(root, std::move(contents));
    wendle_test::Counting counting(std::move(inner));
    Scratch scratch;
    fs::path const source = scratch.path / "picture.png";
    write(source, std::string(static_cast<std::size_t>(count) + 5000, 'd'));
    fs::path const folder = root / "attachments";
    for (auto _ : state) {
        auto imported = attach::import(counting, source, root, folder, attach::Link::Copy, attach::WebP::Keep);
        if (!imported) {
            state.SkipWithError(imported.error().message().c_str());
            break;
        }
        state.PauseTiming();
        if (!counting.remove(*wendle_fs::VPath::from_abs(root, *imported)))
            state.SkipWithError("the imported file couldn't be removed");
        state.ResumeTiming();
    }
    // Only the new file's name was looked for; no file's bytes were read.
    state.counters["vault_reads"] = counting.all_reads();
    if (counting.all_reads() != 0)
        state.SkipWithError("a file of another size was read");
}
BENCHMARK(BM_DropIntoAFolderOfOtherSizes)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
