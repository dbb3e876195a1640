// Taking in a whole listing and reconciling a mirror at opening: both walk
// every node or file once, so twice the vault should cost about twice the
// time (no step that rebuilds the path index per node).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "bench_vault.hpp"
#include "wendle_remote/opened.hpp"
#include "wendle_remote/page.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wendle_remote::remote;
namespace proto = wendle_remote::proto;

// A mirror's place on disk for one vault, deleted with the object. It must outlive the vault
// opened in it, so it is declared before the vault or reset after it.
struct Scratch {
    fs::path dir;
    Scratch()
    {
        // A random suffix gives each instance a directory of its own: a round of
        // `take_whole_listing` must not meet what an earlier round left.
        std::random_device seed;
        dir = fs::temp_directory_path() / fmt::format("wendle-pull-bench-{:x}", seed());
        fs::create_directories(dir);
    }
    ~Scratch()
    {
        // The overload with an error code reports a failed removal instead of throwing, which
        // would end the program from a destructor.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

std::unique_ptr<RemoteFs> open_at(fs::path const& place)
{
    Tuning tuning;
    tuning.pull = false;
    return bench_vault::open_at(place, std::move(tuning));
}

// Creates missing parent folders first, since a stream opens no file in a folder that isn't there.
// The stream is a temporary, so the file is flushed and closed before this returns and a vault
// opened next reads it whole.
void put(fs::path const& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A whole listing of folders of 19 files each. The files' hashes are written
// in capitals, which the download refuses before asking anything: the
// downloads are left out and the rest of taking a node is timed.
void take_whole_listing(benchmark::State& state)
{
    size_t const nodes = static_cast<size_t>(state.range(0));
    proto::Changes listing;
    listing.seq = 1;
    listing.whole = true;
    listing.role = proto::Role::Editor;
    // Each turn adds a folder and up to 19 files, so 20,000 nodes are 1,000 folders with 19,000
    // files. Both loops check the size, so the listing ends at exactly `nodes` even when that cuts
    // a folder short.
    for (size_t folder = 0; listing.nodes.size() < nodes; ++folder) {
        proto::Node f;
        f.id = fmt::format("f{:06}", folder);
        f.name = fmt::format("Folder {}", folder);
        f.kind = proto::Kind::Folder;
        // The folder goes in ahead of its files, so a file's `parent` names a node that came
        // earlier in the listing.
        listing.nodes.push_back(f);
        for (size_t i = 0; i < 19 && listing.nodes.size() < nodes; ++i) {
            proto::Node file;
            file.id = fmt::format("x{:06}-{:02}", folder, i);
            file.parent = f.id;
            file.name = fmt::format("picture {}.png", i);
            file.kind = proto::Kind::File;
            file.hash = std::string(64, 'A');
            listing.nodes.push_back(file);
        }
    }
    for (auto _ : state) {
        // Each round takes the listing into a new, empty vault: in one that had already taken it,
        // the nodes would be known and the round would time something else. Opening and removal
        // stay off the clock.
        state.PauseTiming();
        auto scratch = std::make_unique<Scratch>();
        auto vault = open_at(scratch->dir);
        state.ResumeTiming();
        benchmark::DoNotOptimize(vault->inner()->take(listing));
        state.PauseTiming();
        // The vault goes before its directory, so nothing of it is still open there when the files
        // are deleted.
        vault.reset();
        scratch.reset();
        state.ResumeTiming();
    }
    // Counted as nodes a second: if the cost is linear, the runs of 20,000 and 40,000 show about
    // the same rate.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(take_whole_listing)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A mirror of notes and pictures that all equal what their records hold.
void reconcile_unchanged(benchmark::State& state)
{
    size_t const notes = static_cast<size_t>(state.range(0));
    // One picture to ten notes: 5,000 notes bring 500 pictures, 5,500 files in all.
    size_t const pictures = notes / 10;
    Scratch scratch;
    Saved saved;
    std::mt19937_64 random(7);
    for (size_t i = 0; i < notes; ++i) {
        std::string const id = fmt::format("p{:06}", i);
        // A hundred notes share a folder: note 250 goes to `f002`, and 5,000 notes make 50
        // folders. The folder's record is made when its first note comes.
        std::string const folder = fmt::format("f{:03}", i / 100);
        if (!saved.nodes.contains(folder)) {
            Local f;
            f.name = "Folder " + folder;
            f.on_server = true;
            saved.nodes[folder] = f;
        }
        Local page;
        page.parent = folder;
        page.name = fmt::format("note {}.md", i);
        page.kind = proto::Kind::Page;
        page.on_server = true;
        saved.nodes[id] = page;
        // Length and letter vary with the number, so that neighbouring notes differ: note 27 has a
        // line of 627 times 'b'.
        std::string const text = fmt::format("# Note {}\n\n{}\n", i, std::string(600 + i % 400, 'a' + i % 26));
        wendle_remote::page::Page held;
        held.set_text(text);
        // The same text goes into the page's snapshot under `sync` and into the note's file under
        // `vault`. The two must agree, or the note counts as changed.
        put(scratch.dir / "sync" / "pages" / (id + ".vexa"), held.snapshot().value_or(""));
        put(scratch.dir / "vault" / ("Folder " + folder) / page.name, text);
    }
    for (size_t i = 0; i < pictures; ++i) {
        std::string bytes(20'000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        Local file;
        file.name = fmt::format("picture {}.png", i);
        file.kind = proto::Kind::File;
        file.on_server = true;
        // `hash` and `base` both get the hash of the very bytes written below, so the file on disk
        // differs from neither.
        file.hash = file.base = proto::hash(bytes);
        saved.nodes[fmt::format("x{:06}", i)] = file;
        put(scratch.dir / "vault" / file.name, bytes);
    }
    // The records are written last and the vault is opened after them, as it has to find records,
    // snapshots and files already in place.
    put(scratch.dir / "sync" / "state.json", saved.write());
    auto vault = open_at(scratch.dir);
    Inner& inner = *vault->inner();
    for (auto _ : state) {
        // `reconcile` works on the state handed to it, so the caller holds the lock. It is taken
        // anew each round and let go at the round's end, which leaves it free for the check after
        // the loop.
        std::lock_guard held(inner.state_lock);
        inner.reconcile(inner.state);
    }
    std::lock_guard held(inner.state_lock);
    // Checks that the rounds timed the unchanged case: had any record been marked as waiting, the
    // figure would include the work of recording changes. This guard is declared after the vault,
    // so the lock is let go before the vault is destroyed.
    if (Inner::waiting(inner.state) != 0)
        state.SkipWithError("an unchanged mirror was recorded as changed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(notes + pictures));
}

BENCHMARK(reconcile_unchanged)->Arg(5'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
