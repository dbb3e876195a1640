#include "crdt/change_block.hpp"
#include "crdt/table.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>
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
    int32_t counter = 0;
    int32_t lamport = 0;
    int32_t length = 0;
    char const* const words[] = { "a", "\xC3\xA9", "word ", "\xF0\x9F\x98\x80", "page " };
    uint32_t const chars[] = { 1, 1, 5, 1, 5 };
    for (size_t index = 0; index < ops; ++index) {
        crdt::Change change;
        change.counter = counter;
        change.lamport = lamport;
        change.depends_on_previous = counter > 0;
        crdt::Op op;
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

// glibc hands blocks past its mapping threshold (32 MB at most) back to the
// system when they are freed, so a loop decoding a large block over and over
// would fault every page of its result in afresh each time while a smaller
// one reuses its memory. Keeping freed memory lets both sizes measure the
// decoder alone.
void keep_freed_memory()
{
    static bool const kept = [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return true;
    }();
    (void)kept;
}

void decode_block(benchmark::State& state)
{
    keep_freed_memory();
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
        std::string key = "0000000" + std::to_string(1000000 + index);
        std::string value;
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

} // namespace
