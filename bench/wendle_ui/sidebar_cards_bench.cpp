// What the sidebar's smaller views cost on the UI thread: a folder's hover
// card reads its facts by walking up to 2,000 entries on disk (target: 20 ms
// at most), and the vault switcher counts the notes of the whole tree while
// it is open (target: 1 ms at most over 30,000 notes).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../goal.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_ui/sidebar/card_facts.hpp"
#include "wendle_ui/sidebar/switcher.hpp"

namespace {

namespace fs = std::filesystem;
using wendle_core::vault::Node;

/// A folder under the system's temporary folder, gone at the end.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "wendle-cards-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            m_path = made;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    Scratch(Scratch const&) = delete;
    Scratch& operator=(Scratch const&) = delete;
    fs::path const& path() const { return m_path; }

private:
    fs::path m_path;
};

// A folder of 2,400 entries on disk, past the walk's cap: 20 sub-folders of
// 100 notes each and 400 pictures and notes beside them, the notes tagged.
void BM_FolderCardFacts(benchmark::State& state)
{
    Scratch dir;
    fs::path const top = dir.path() / "Projects";
    wendle_core::vault::NoteIndex index;
    auto write = [&](fs::path const& at, std::string const& text) {
        fs::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << text;
        if (wendle_core::vault::is_note(at)) {
            wendle_core::vault::NoteMeta meta;
            meta.tags = { "project", "tag" + std::to_string(at.native().size() % 9) };
            index.put(at, std::move(meta));
        }
    };
    for (int f = 0; f < 20; ++f) {
        for (int n = 0; n < 100; ++n)
            write(top / ("Part " + std::to_string(f)) / ("Note " + std::to_string(n) + ".md"), "Some words here.");
    }
    for (int n = 0; n < 200; ++n) {
        write(top / ("Loose " + std::to_string(n) + ".md"), "More words.");
        write(top / ("Picture " + std::to_string(n) + ".png"), "not decoded");
    }
    write(top / "Projects.md", "# Projects\n\nWhat is on, and what is next.\n");
    wendle_fs::disk::DiskFs files(dir.path());
    std::vector<Node> const tree = wendle_core::vault::scan_in(files).tree;
    Node const& folder = tree.front();
    std::size_t seen = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            wendle_ui::sidebar::CardData data = wendle_ui::sidebar::read_card(files, folder, &index, 0.0);
            seen = data.summary->notes + data.summary->folders + data.summary->files;
            benchmark::DoNotOptimize(data);
        });
    }
    state.counters["entries"] = static_cast<double>(seen);
    bench_goal::at_most(state, "a folder's card took", fastest.ms(), 20.0, " ms");
}
BENCHMARK(BM_FolderCardFacts)->Unit(benchmark::kMillisecond);

// 30,000 notes in 1,500 folders of 20, with a picture in each folder.
void BM_SwitcherNoteCount(benchmark::State& state)
{
    std::vector<Node> roots;
    for (int f = 0; f < 1500; ++f) {
        fs::path const folder = fs::path("/vault") / ("Folder " + std::to_string(f));
        std::vector<Node> children;
        for (int n = 0; n < 20; ++n) {
            std::string const name = "Note " + std::to_string(n);
            children.push_back({ name, folder / (name + ".md"), std::nullopt });
        }
        children.push_back({ "cover.png", folder / "cover.png", std::nullopt });
        roots.push_back({ folder.filename().string(), folder, std::move(children) });
    }
    std::size_t count = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            count = wendle_ui::sidebar::note_count(roots);
            benchmark::DoNotOptimize(count);
        });
    }
    state.counters["notes"] = static_cast<double>(count);
    bench_goal::at_most(state, "counting 30,000 notes took", fastest.ms(), 1.0, " ms");
}
BENCHMARK(BM_SwitcherNoteCount)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
