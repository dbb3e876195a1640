// A plugin's own folder and what it packs and plays: 1,000 writes of 1 KB
// files once the usage is known against the same writes made safe by hand,
// each written beside and renamed over the old one (`x_replace` at most
// 1.5; `x_plain`, against a bare open, write and close that could leave a
// file half written, is shown too: the rename alone costs about as much
// again on ext4); a usage walk of 10,000 entries against a bare nftw count
// (`x_nftw` under 4); zipping 100 MiB in 1,000 entries (300 MB/s or more,
// and at most 1.5× a CRC-32 and one copy, `x_crc_copy`); and 60 s of
// stereo samples at 192 kHz read from a script list and written as WAV
// against a bare conversion loop (`x_bare` at most 3); and 1,000 such
// writes into a folder of 5,000 entries against an empty one (`x_empty` at
// most 1.5). A goal missed is the run's error.
#include "../goal.hpp"
#include "rune/memory.hpp"
#include "wendle_script/files.hpp"
#include "wendle_script/sound.hpp"
#include "wendle_script/zip/zip.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wendle_script;

double seconds_of(auto&& body)
{
    auto const start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Scratch {
    fs::path dir;
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "wendle-files-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    ~Scratch() { fs::remove_all(dir); }
};

void WritesAgainstPlain(benchmark::State& state)
{
    Scratch scratch;
    files::Sandbox box;
    box.root = scratch.dir / "files";
    std::vector<std::uint8_t> const kilobyte(1024, 'x');
    fs::create_directories(scratch.dir / "plain");
    fs::create_directories(scratch.dir / "replace");
    double replace = 1e30;
    double ours = 1e30;
    double plain = 1e30;
    for (auto _ : state) {
        (void)box.usage();
        ours = std::min(ours, seconds_of([&] {
            for (int i = 0; i < 1000; ++i) {
                if (!box.write("f" + std::to_string(i), kilobyte, false))
                    std::abort();
            }
        }));
        replace = std::min(replace, seconds_of([&] {
            for (int i = 0; i < 1000; ++i) {
                std::string const path = (scratch.dir / "replace" / ("f" + std::to_string(i))).string();
                std::string const beside = (scratch.dir / "replace" / ".writing").string();
                int const fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
                if (fd < 0 || ::write(fd, kilobyte.data(), kilobyte.size()) != 1024)
                    std::abort();
                ::close(fd);
                if (::rename(beside.c_str(), path.c_str()) != 0)
                    std::abort();
            }
        }));
        plain = std::min(plain, seconds_of([&] {
            for (int i = 0; i < 1000; ++i) {
                std::string const path = (scratch.dir / "plain" / ("f" + std::to_string(i))).string();
                int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
                if (fd < 0 || ::write(fd, kilobyte.data(), kilobyte.size()) != 1024)
                    std::abort();
                ::close(fd);
            }
        }));
    }
    state.counters["ours_s"] = ours;
    state.counters["plain_s"] = plain;
    state.counters["x_plain"] = ours / plain;
    state.counters["x_replace"] = ours / replace;
    bench_goal::at_most(state, "x_replace", ours / replace, 1.5);
}
BENCHMARK(WritesAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(5);

/// 1,000 writes of 1 KB files, timed; the files go again afterwards, untimed,
/// and the usage is walked again so the next round starts as this one did.
double thousand_writes(files::Sandbox& box, std::vector<std::uint8_t> const& kilobyte)
{
    (void)box.usage();
    double const took = seconds_of([&] {
        for (int i = 0; i < 1000; ++i) {
            if (!box.write("w" + std::to_string(i), kilobyte, false))
                std::abort();
        }
    });
    for (int i = 0; i < 1000; ++i)
        (void)box.remove("w" + std::to_string(i));
    return took;
}

void WritesIntoAFullFolderAgainstAnEmptyOne(benchmark::State& state)
{
    // What a write costs mustn't grow with what the folder holds already:
    // 5,000 entries beside it against none (`x_empty` at most 1.5).
    Scratch scratch;
    files::Sandbox empty;
    empty.root = scratch.dir / "empty";
    fs::create_directories(empty.root);
    files::Sandbox full;
    full.root = scratch.dir / "full";
    fs::create_directories(full.root);
    for (int i = 0; i < 5000; ++i)
        std::ofstream(full.root / ("kept" + std::to_string(i))) << "x";
    std::vector<std::uint8_t> const kilobyte(1024, 'x');
    double in_empty = 1e30;
    double in_full = 1e30;
    for (auto _ : state) {
        in_empty = std::min(in_empty, thousand_writes(empty, kilobyte));
        in_full = std::min(in_full, thousand_writes(full, kilobyte));
    }
    state.counters["empty_s"] = in_empty;
    state.counters["full_s"] = in_full;
    state.counters["x_empty"] = in_full / in_empty;
    bench_goal::at_most(state, "x_empty", in_full / in_empty, 1.5);
}
BENCHMARK(WritesIntoAFullFolderAgainstAnEmptyOne)->Unit(benchmark::kMillisecond)->Iterations(5);

std::size_t nftw_entries = 0;
int count_entry(char const*, struct stat const*, int, FTW*)
{
    ++nftw_entries;
    return 0;
}

void UsageWalkAgainstNftw(benchmark::State& state)
{
    Scratch scratch;
    fs::path const root = scratch.dir / "files";
    for (int folder = 0; folder < 100; ++folder) {
        fs::create_directories(root / std::to_string(folder));
        for (int file = 0; file < 99; ++file)
            std::ofstream(root / std::to_string(folder) / std::to_string(file)) << "x";
    }
    double ours = 1e30;
    double bare = 1e30;
    for (auto _ : state) {
        files::Sandbox box;
        box.root = root;
        ours = std::min(ours, seconds_of([&] {
            if (box.usage()->entries != 10'000)
                std::abort();
        }));
        bare = std::min(bare, seconds_of([&] {
            nftw_entries = 0;
            ::nftw(root.c_str(), &count_entry, 64, FTW_PHYS);
        }));
    }
    state.counters["ours_s"] = ours;
    state.counters["nftw_s"] = bare;
    state.counters["x_nftw"] = ours / bare;
    bench_goal::at_most(state, "x_nftw", ours / bare, 4.0);
}
BENCHMARK(UsageWalkAgainstNftw)->Unit(benchmark::kMillisecond)->Iterations(5);

void Zip100MiB(benchmark::State& state)
{
    std::vector<zip::Entry> entries;
    for (int i = 0; i < 1000; ++i) {
        std::vector<std::uint8_t> data(104'857'600 / 1000);
        for (std::size_t b = 0; b < data.size(); ++b)
            data[b] = static_cast<std::uint8_t>(b * 7 + i);
        entries.push_back({ "entry" + std::to_string(i), std::move(data) });
    }
    double ours = 1e30;
    double crc_copy = 1e30;
    for (auto _ : state) {
        ours = std::min(ours, seconds_of([&] {
            auto archive = zip::zip(entries);
            benchmark::DoNotOptimize(archive);
        }));
        crc_copy = std::min(crc_copy, seconds_of([&] {
            std::vector<std::uint8_t> copy;
            copy.reserve(104'857'600);
            std::uint32_t crc = 0;
            for (zip::Entry const& entry : entries) {
                crc ^= zip::crc32(entry.data);
                copy.insert(copy.end(), entry.data.begin(), entry.data.end());
            }
            benchmark::DoNotOptimize(crc);
            benchmark::DoNotOptimize(copy);
        }));
    }
    state.counters["MB_per_s"] = 104'857'600.0 / 1e6 / ours;
    state.counters["x_crc_copy"] = ours / crc_copy;
    bench_goal::at_least(state, "zipping at", 104'857'600.0 / 1e6 / ours, 300.0, " MB/s");
    bench_goal::at_most(state, "x_crc_copy", ours / crc_copy, 1.5);
}
BENCHMARK(Zip100MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void SamplesToWav(benchmark::State& state)
{
    constexpr std::size_t COUNT = 23'040'000;
    rune::memory::Scope const allowance(std::size_t { 1 } << 34);
    std::vector<rune::Value> values(COUNT, rune::Value::real(0.25));
    rune::Value const list = *rune::Value::vec(values);
    values.clear();
    std::vector<double> plain(COUNT, 0.25);
    double ours = 1e30;
    double bare = 1e30;
    for (auto _ : state) {
        ours = std::min(ours, seconds_of([&] {
            auto bytes = sound::wav_of(list, COUNT, 192'000, 2);
            if (!bytes)
                std::abort();
            benchmark::DoNotOptimize(bytes);
        }));
        bare = std::min(bare, seconds_of([&] {
            std::vector<std::int16_t> out(COUNT);
            for (std::size_t i = 0; i < COUNT; ++i)
                out[i] = static_cast<std::int16_t>(std::clamp(plain[i], -1.0, 1.0) * 32767.0);
            benchmark::DoNotOptimize(out);
        }));
    }
    state.counters["ours_s"] = ours;
    state.counters["bare_s"] = bare;
    state.counters["x_bare"] = ours / bare;
    bench_goal::at_most(state, "x_bare", ours / bare, 3.0);
}
BENCHMARK(SamplesToWav)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
