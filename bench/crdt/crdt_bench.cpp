/*
 * Times the crdt library at decoding a change block, building a table, importing another peer's
 * edits, typing, and exporting a snapshot. Inputs come from generators with fixed seeds and are
 * made outside the timed sections. The remote edits are built once per size and count and shared
 * by the import and snapshot benchmarks.
 */
#include "crdt/change_block.hpp"
#include "crdt/document.hpp"
#include "crdt/table.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

// One peer's typing session: mostly single characters, now and then a word
// pasted or a few characters deleted, a change per edit.
crdt::ChangeBlock typing_block(size_t ops)
{
    std::mt19937 random(5);
    crdt::ChangeBlock block;
    block.peer = 0x5eed;
    block.containers = { crdt::root_text() };
    // Counter and lamport advance by the length of every operation, deletions included, while
    // length follows the text as it stands. Deleting 3 characters at counter 20 and length 12
    // leads to counter 23 and length 9.
    int32_t counter = 0;
    int32_t lamport = 0;
    int32_t length = 0;
    char const* const words[] = { "a", "\xC3\xA9", "word ", "\xF0\x9F\x98\x80", "page " };
    // Lengths of the words above in code points, not bytes: the second word takes two bytes and
    // the fourth takes four, yet both count as 1. The two arrays must stay in step.
    uint32_t const chars[] = { 1, 1, 5, 1, 5 };
    for (size_t index = 0; index < ops; ++index) {
        crdt::Change change;
        change.counter = counter;
        change.lamport = lamport;
        change.depends_on_previous = counter > 0;
        crdt::Op op;
        // With more than 10 characters present and at most 3 deleted, the modulus for the position
        // stays above zero and the range stays inside the text. It also means counter is above
        // zero for the draw of the deleted id.
        if (length > 10 && random() % 8 == 0) {
            op.kind = crdt::ValueKind::Delete;
            op.length = 1 + random() % 3;
            op.position = static_cast<int32_t>(random() % (length - op.length));
            op.delete_start = { block.peer, static_cast<int32_t>(random() % counter) };
            op.delete_length = static_cast<int32_t>(op.length);
            length -= static_cast<int32_t>(op.length);
        } else {
            size_t const which = random() % 5;
            op.length = chars[which];
            op.text = words[which];
            // About one insertion in four goes to a random place, the end included; the others
            // append, as typing does.
            op.position = static_cast<int32_t>(random() % 4 == 0 ? random() % (length + 1) : length);
            length += static_cast<int32_t>(op.length);
        }
        change.counters = op.length;
        block.ops.push_back(op);
        counter += static_cast<int32_t>(op.length);
        lamport += static_cast<int32_t>(op.length);
        block.changes.push_back(std::move(change));
    }
    return block;
}

// glibc hands blocks past its mapping threshold (32 MB at most) and the
// free top of its heap back to the system, so a loop building and dropping
// a large value would fault every page of it in afresh each time while a
// smaller one reuses its memory. Keeping freed memory lets every size
// measure the code alone.
bool const KEEP_FREED_MEMORY = [] {
    // mallopt acts on the whole process, so the setting also covers other benchmarks in the same
    // program. The constant exists to run these calls during initialisation.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

void decode_block(benchmark::State& state)
{
    // Encoding happens once here, so the loop times decoding plus the destruction of the decoded
    // block.
    std::string const bytes = crdt::encode_block(typing_block(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        auto block = crdt::decode_block(bytes);
        benchmark::DoNotOptimize(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["block_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(decode_block)->Arg(100000)->Arg(800000)->Unit(benchmark::kMillisecond);

void build_table(benchmark::State& state)
{
    std::mt19937 random(9);
    std::vector<crdt::table::Entry> entries;
    for (int index = 0; index < 10000; ++index) {
        // The number always has seven digits, so the keys are unique, equally long and already in
        // ascending order.
        std::string key = "0000000" + std::to_string(1000000 + index);
        std::string value;
        // The bound is drawn again before each word, which gives a value at least 5 and at most 24
        // words, with the long ones rare.
        for (int word = 0; word < 5 + static_cast<int>(random() % 20); ++word)
            value += std::to_string(random() % 1000) + " ";
        entries.push_back({ std::move(key), std::move(value) });
    }
    for (auto _ : state) {
        auto table = crdt::table::build(entries, crdt::table::Compression::Lz4);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(build_table)->Unit(benchmark::kMillisecond);

std::string page_text(size_t bytes)
{
    std::string const line = "A line of a long note, with \u00e9 and \u20ac and a few words more.\n";
    std::string text;
    while (text.size() < bytes)
        text += line;
    return text;
}

// A page of `bytes` made by one peer, and `edits` updates of another peer,
// each a single insertion or deletion at a random place, in order.
struct RemoteEdits {
    std::string base;
    std::vector<std::string> updates;
};

// Returns a reference into a static map, which stays valid when other sizes are added later
// because map nodes do not move. The first call for a pair pays for building it, so callers ask
// before their timed loop.
RemoteEdits const& remote_edits(size_t bytes, size_t edits)
{
    static std::map<std::pair<size_t, size_t>, RemoteEdits> made;
    auto [found, added] = made.try_emplace({ bytes, edits });
    if (!added)
        return found->second;
    crdt::Document author(1);
    (void)author.insert(0, page_text(bytes));
    found->second.base = author.export_updates({});
    crdt::Document editor(2);
    (void)editor.import(found->second.base);
    std::mt19937 random(11);
    for (size_t index = 0; index < edits; ++index) {
        // Taking the version just before the edit makes the export below hold that one edit alone.
        // Later updates build on earlier ones, so they are to be imported in order.
        crdt::VersionVector const before = editor.version();
        uint64_t const length = editor.length();
        // Starting at least 9 characters before the end leaves room for the longest deletion, 4.
        // This relies on a page longer than 8 characters.
        if (random() % 3 == 0)
            (void)editor.remove(random() % (length - 8), 1 + random() % 4);
        else
            (void)editor.insert(random() % length, random() % 2 ? "x" : "\u00e9t\u00e9 ");
        found->second.updates.push_back(editor.export_updates(before));
    }
    return found->second;
}

void apply_remote_edits(benchmark::State& state)
{
    auto const& edits = remote_edits(static_cast<size_t>(state.range(0)) << 20, static_cast<size_t>(state.range(1)));
    for (auto _ : state) {
        // Imports change the document, so each iteration needs a fresh one. Loading the page and,
        // further down, destroying it are kept off the clock; the pointer lets the destruction
        // happen while timing is paused.
        state.PauseTiming();
        auto page = std::make_unique<crdt::Document>(3);
        (void)page->import(edits.base);
        state.ResumeTiming();
        for (std::string const& update : edits.updates)
            benchmark::DoNotOptimize(page->import(update));
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    // The inverted rate gives microseconds per edit: 10,000 edits are stored as 0.01, and an
    // iteration of 0.05 s yields 0.05 / 0.01 = 5.
    state.counters["us_per_edit"] = benchmark::Counter(static_cast<double>(edits.updates.size()) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Against the first case, the second doubles the edits and the third doubles the page, which shows
// which of the two the cost per edit depends on.
BENCHMARK(apply_remote_edits)
    ->Args({ 1, 10000 })
    ->Args({ 1, 20000 })
    ->Args({ 2, 10000 })
    ->Unit(benchmark::kMillisecond);

void type_characters(benchmark::State& state)
{
    auto const count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        crdt::Document page(1);
        // Each insertion adds one character, so index is always the end of the text. The commit
        // after it is part of the measured cost, as are creating and destroying the document.
        for (size_t index = 0; index < count; ++index) {
            (void)page.insert(index, index % 7 == 0 ? " " : "e");
            page.commit();
        }
        benchmark::DoNotOptimize(page.length());
    }
    state.counters["us_per_char"] = benchmark::Counter(
        static_cast<double>(count) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(type_characters)->Arg(100000)->Unit(benchmark::kMillisecond);

void encode_snapshot(benchmark::State& state)
{
    auto const& edits = remote_edits(1 << 20, static_cast<size_t>(state.range(0)));
    // The page is loaded and edited once; the loop then exports the same unchanged document again
    // and again.
    crdt::Document page(3);
    (void)page.import(edits.base);
    for (std::string const& update : edits.updates)
        (void)page.import(update);
    for (auto _ : state) {
        auto snapshot = page.export_snapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(encode_snapshot)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
