// The version history on a folder vault on disk, with a 1 MB note of 20,000
// lines: recording a one-line change over a version at depth 10, rebuilding a
// version at depth 19 from a cold cache, and comparing two such texts that
// differ in 1 % of their lines. And tidying a vault of 2,000 notes with 10
// versions each, a tenth of its objects named by no list. And the stamp of a
// note whose versions ten computers listed, which the history panel takes
// once a second.
#include "wendle_core/history/diff.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_fs/disk.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wendle_core::history;

constexpr int LINES = 20'000;

/// The application runs on an allocator that keeps freed pages for reuse.
/// glibc's default hands megabyte blocks back to the system at once, and on
/// these virtual machines every fresh page then costs a fault of tens of
/// microseconds, which would swamp what is measured here. Run with
/// WENDLE_BENCH_SYSTEM_MALLOC=1 to see that default.
[[maybe_unused]] bool const KEEP_FREED_PAGES = [] {
    if (!std::getenv("WENDLE_BENCH_SYSTEM_MALLOC")) {
        ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    return true;
}();

/// 20,000 lines of about 50 bytes: 1 MB.
std::vector<std::string> note_lines()
{
    std::vector<std::string> lines;
    std::mt19937 random(42);
    for (int i = 0; i < LINES; ++i) {
        std::string line = "line " + std::to_string(i) + ":";
        while (line.size() < 50)
            line += " " + std::to_string(random() % 100000);
        lines.push_back(line + "\n");
    }
    return lines;
}

std::string joined(std::vector<std::string> const& lines)
{
    std::string text;
    for (auto const& line : lines)
        text += line;
    return text;
}

/// A vault in a temporary folder, removed at exit.
class DiskVault {
public:
    DiskVault()
    {
        // TMPDIR picks the disk: deleting thousands of freshly synced files is
        // bound by the file system's journal, not by the tidying.
        std::string pattern = (fs::temp_directory_path() / "wendle-history-bench-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        m_fs = std::make_shared<wendle_fs::disk::DiskFs>(m_root);
    }
    ~DiskVault() { fs::remove_all(m_root); }
    DiskVault(DiskVault const&) = delete;
    DiskVault& operator=(DiskVault const&) = delete;

    History history() const { return History::new_in(m_fs, "bench"); }
    fs::path const& root() const { return m_root; }

private:
    fs::path m_root;
    std::shared_ptr<wendle_fs::Fs> m_fs;
};

/// Records `count` versions of the note, each a one-line change of the one
/// before; gives the last text.
std::string record_chain(History const& history, std::vector<std::string>& lines, int count, uint64_t& now)
{
    std::string text;
    for (int version = 0; version < count; ++version) {
        lines[static_cast<size_t>(version * 997 % LINES)] = "changed in version " + std::to_string(version) + "\n";
        text = joined(lines);
        now += 1000;
        if (!history.record("note.md", text, now, Force::No).value_or(false))
            std::abort();
    }
    return text;
}

void BM_RecordOverDepth10(benchmark::State& state)
{
    DiskVault vault;
    auto history = vault.history();
    auto lines = note_lines();
    uint64_t now = 1'700'000'000;
    record_chain(history, lines, 11, now);
    auto const list_path = history.log("note.md");
    std::string const list = *history.text_at(list_path);
    if (*history.depth(history.list("note.md").back().object) != 10)
        std::abort();

    uint64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every round records over the same depth-10 version.
        std::ofstream(list_path, std::ios::binary | std::ios::trunc) << list;
        auto changed = lines;
        changed[LINES / 2] = "round " + std::to_string(++round) + "\n";
        std::string const text = joined(changed);
        state.ResumeTiming();
        auto recorded = history.record("note.md", text, now + 1000, Force::No);
        if (!recorded || !*recorded)
            std::abort();
    }
}
BENCHMARK(BM_RecordOverDepth10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextAtDepth19(benchmark::State& state)
{
    DiskVault vault;
    auto history = vault.history();
    auto lines = note_lines();
    uint64_t now = 1'700'000'000;
    std::string const last = record_chain(history, lines, 20, now);
    auto const newest = history.list("note.md").back();
    if (*history.depth(newest.object) != 19)
        std::abort();
    for (auto _ : state) {
        TextCache cache;
        auto text = history.text(newest, cache);
        if (!text || text->size() != last.size())
            std::abort();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TextAtDepth19)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChangesOnePercent(benchmark::State& state)
{
    auto lines = note_lines();
    std::string const before = joined(lines);
    std::mt19937 random(7);
    for (int i = 0; i < LINES / 100; ++i)
        lines[random() % LINES] = "edited " + std::to_string(i) + "\n";
    std::string const after = joined(lines);
    for (auto _ : state) {
        auto list = changes(before, after);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ChangesOnePercent)->Unit(benchmark::kMillisecond);

constexpr int TIDY_NOTES = 2000;
constexpr int TIDY_VERSIONS = 10;

/// Stores an object as a file of its own, as write_object would, without the
/// atomic replace that would make setting up 20,000 of them slow.
std::string put_object(fs::path const& root, Object const& object)
{
    std::string const bytes = encode_object(object);
    std::string const name = digest(bytes);
    fs::path const folder = root / ".wendle/history/objects" / name.substr(0, 2);
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return name;
}

/// Per note: a whole version and eight changes on it, listed, and one more
/// whole object no list names. Gives the unnamed objects.
std::vector<std::pair<std::string, std::string>> tidy_vault(fs::path const& root)
{
    std::vector<std::pair<std::string, std::string>> unnamed;
    for (int note = 0; note < TIDY_NOTES; ++note) {
        std::string text = "# Note " + std::to_string(note) + "\n";
        std::string base = put_object(root, Whole { text });
        std::string list = "1000\t" + base + "\t" + digest(text) + "\t-\n";
        for (int version = 1; version < TIDY_VERSIONS - 1; ++version) {
            std::string const line = "line " + std::to_string(version) + "\n";
            base = put_object(root,
                Patch { base, { Keep { static_cast<uint64_t>(version) }, Insert { line } },
                    static_cast<uint64_t>(version) });
            text += line;
            list += std::to_string(1000 + version) + "\t" + base + "\t" + digest(text) + "\t-\n";
        }
        std::string const orphan = "# Note " + std::to_string(note) + " as it was lost\n";
        unnamed.emplace_back(put_object(root, Whole { orphan }), orphan);
        fs::path const folder = root / ".wendle/history/notes" / ("folder " + std::to_string(note % 50));
        fs::create_directories(folder);
        std::ofstream(folder / ("note " + std::to_string(note) + ".md.bench.log"), std::ios::binary) << list;
    }
    return unnamed;
}

/// One tidying of the whole vault; with an argument of 1 the unnamed objects
/// have been unused for 31 days and are removed (and put back between rounds).
void BM_CollectVault(benchmark::State& state)
{
    DiskVault vault;
    auto history = vault.history();
    auto const unnamed = tidy_vault(vault.root());
    bool const removing = state.range(0) == 1;
    uint64_t const now = 1'700'000'000;
    std::string record = "tidied\t1\n";
    for (auto const& [name, text] : unnamed)
        record += name + "\t" + std::to_string(removing ? now - 31 * 86400 : now) + "\n";
    size_t const expected = removing ? unnamed.size() : 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(vault.root() / ".wendle/history/unused.bench", std::ios::binary | std::ios::trunc) << record;
        if (removing) {
            for (auto const& [name, text] : unnamed)
                put_object(vault.root(), Whole { text });
        }
        // In use the objects were written long before; unflushed here, the
        // record's flush would write them out inside the measured time.
        ::sync();
        state.ResumeTiming();
        auto removed = history.collect(now);
        if (!removed || *removed != expected)
            std::abort();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * TIDY_NOTES * TIDY_VERSIONS);
}
BENCHMARK(BM_CollectVault)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Ten computers' lists of one note, fifty lines each, and a moves list.
void BM_StampTenDevices(benchmark::State& state)
{
    DiskVault vault;
    fs::path const notes = vault.root() / ".wendle/history/notes";
    fs::create_directories(notes);
    for (int device = 0; device < 10; ++device) {
        std::ofstream list(notes / ("Plan.md.computer-" + std::to_string(device) + ".log"), std::ios::binary);
        for (int n = 0; n < 50; ++n)
            list << 1000 + n * 10 + device << "\t" << std::string(64, 'a') << "\t" << std::string(64, 'b') << "\t-\n";
    }
    fs::create_directories(vault.root() / ".wendle/history/moves");
    std::ofstream(vault.root() / ".wendle/history/moves/bench.log") << "900\tOld.md\tOther.md\n";
    auto const history = vault.history();
    uint64_t const expected = history.stamp("Plan.md");
    for (auto _ : state) {
        if (history.stamp("Plan.md") != expected)
            std::abort();
    }
}
BENCHMARK(BM_StampTenDevices)->Unit(benchmark::kMicrosecond);

} // namespace
