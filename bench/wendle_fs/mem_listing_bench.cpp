// Listing every folder of an in-memory vault: the cost should grow in step
// with the vault (20,000 files in 1,000 folders about twice 10,000 in 500),
// not with its square.
#include "wendle_fs/mem/mem_fs.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

/// `files` notes spread over `folders` folders: one in twenty is a top-level
/// folder, the rest lie one level below those.
std::unique_ptr<wendle_fs::mem::MemFs> vault(int files, int folders)
{
    int tops = std::max(1, folders / 20);
    std::vector<std::string> folder_names;
    for (int i = 0; i < tops; ++i)
        folder_names.push_back("top-" + std::to_string(i));
    for (int i = tops; i < folders; ++i)
        folder_names.push_back("top-" + std::to_string(i % tops) + "/folder-" + std::to_string(i));
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i)
        paths.push_back(folder_names[i % folders] + "/note-" + std::to_string(i) + ".md");
    // A store is filled from a snapshot read in byte-wise order of path, as an
    // encrypted vault's body is: the texts are made in that order too.
    std::sort(paths.begin(), paths.end());
    std::sort(folder_names.begin(), folder_names.end());
    wendle_fs::Contents contents;
    for (auto const& path : paths)
        contents.files.emplace_back(std::string(path), "text");
    contents.folders = folder_names;
    return wendle_fs::mem::MemFs::holding("/vault.wvault", std::move(contents));
}

void mem_list_every_folder(benchmark::State& state)
{
    int files = static_cast<int>(state.range(0));
    int folders = static_cast<int>(state.range(1));
    auto fs = vault(files, folders);
    std::vector<wendle_fs::VPath> paths;
    auto contents = fs->entries();
    for (auto const& folder : contents->folders)
        paths.push_back(*wendle_fs::VPath::parse(folder));
    for (auto _ : state) {
        size_t seen = fs->read_dir(std::nullopt)->size();
        for (auto const& path : paths)
            seen += fs->read_dir(path)->size();
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * (files + folders));
}
BENCHMARK(mem_list_every_folder)
    ->Args({ 5'000, 250 })
    ->Args({ 10'000, 500 })
    ->Args({ 20'000, 1'000 })
    ->Args({ 40'000, 2'000 })
    ->Unit(benchmark::kMillisecond);

} // namespace
