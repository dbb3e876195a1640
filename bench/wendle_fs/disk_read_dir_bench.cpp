// Listing a 10,000-file folder through DiskFs against the bare system calls
// it is built on (readdir plus an lstat per entry).
#include "wendle_fs/disk.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both benchmarks list the same folder, which the first call to big_folder fills before any timed
// loop starts, so their figures compare directly. Each pass checks that it saw FILES entries, and
// items are counted per entry, which turns the rates into files listed per second.
constexpr int FILES = 10'000;

/// A folder of FILES small files, made once and removed at exit.
std::filesystem::path const& big_folder()
{
    static std::filesystem::path const folder = [] {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/wendle-bench-XXXXXX";
        std::filesystem::path made = ::mkdtemp(pattern);
        for (int i = 0; i < FILES; ++i) {
            auto path = made / ("note-" + std::to_string(i) + ".md");
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ::close(fd);
        }
        std::atexit([] { std::filesystem::remove_all(big_folder()); });
        return made;
    }();
    return folder;
}

void disk_fs_read_dir(benchmark::State& state)
{
    wendle_fs::disk::DiskFs disk(big_folder());
    for (auto _ : state) {
        auto entries = disk.read_dir(std::nullopt);
        benchmark::DoNotOptimize(entries);
        if (!entries || entries->size() != FILES)
            state.SkipWithError("listing failed");
    }
    state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(disk_fs_read_dir)->Unit(benchmark::kMillisecond);

void bare_readdir_lstat(benchmark::State& state)
{
    auto const& folder = big_folder();
    for (auto _ : state) {
        DIR* listing = ::opendir(folder.c_str());
        size_t count = 0;
        while (dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            // readdir also returns the folder itself and its parent; counting them would give
            // 10,002 instead of FILES.
            if (name == "." || name == "..")
                continue;
            struct stat info { };
            // readdir gives bare names, which lstat would look up in the working directory, so the
            // folder is put in front.
            std::string path = folder.native() + "/" + entry->d_name;
            if (::lstat(path.c_str(), &info) == 0)
                ++count;
            // Keeps the compiler from treating the filled-in record as unused.
            benchmark::DoNotOptimize(info);
        }
        ::closedir(listing);
        if (count != FILES)
            state.SkipWithError("listing failed");
    }
    state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(bare_readdir_lstat)->Unit(benchmark::kMillisecond);

} // namespace
