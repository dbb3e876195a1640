// A commit of an encrypted vault holding 1,000 notes of 4 KiB, against the
// floor it can't go below: one libsodium seal of the same bytes plus one
// atomic write of the sealed file. The commit should cost at most twice that.
#include "../goal.hpp"
#include "wendle_fs/atomic.hpp"
#include "wendle_fs/wvault/body.hpp"
#include "wendle_fs/wvault/crypto.hpp"
#include "wendle_fs/wvault/head.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace wendle_fs;
using namespace wendle_fs::wvault;

// Together these give 1,000 × 4,096 = 4,096,000 bytes of text a round. Both benchmarks report
// their byte rate from this product, so note names and framing aren't counted.
constexpr int NOTES = 1000;
constexpr size_t NOTE_SIZE = 4096;

// The process id in the folder's name keeps two runs at once apart. A file left under the same
// name is removed, so each benchmark starts without one; the folder itself stays.
std::filesystem::path scratch(char const* name)
{
    auto folder = std::filesystem::temp_directory_path() / ("wendle-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto path = folder / name;
    std::filesystem::remove(path);
    return path;
}

// The fixed seed makes every call return the same bytes, so the vault and the bare seal work on
// equal text.
Contents notes()
{
    std::mt19937 random(1);
    Contents contents;
    for (int i = 0; i < NOTES; ++i) {
        std::string text(NOTE_SIZE, '\0');
        for (auto& c : text)
            c = static_cast<char>('a' + random() % 26);
        char name[32];
        // Padding to four digits, notes/0000.md to notes/0999.md, makes the order of numbers the
        // byte-wise order of names too.
        std::snprintf(name, sizeof name, "notes/%04d.md", i);
        contents.files.emplace_back(name, std::move(text));
    }
    return contents;
}

/// The commit's fastest round, for the goal checked against the floor.
double commit_seconds = 0.0;

void BM_VaultCommit(benchmark::State& state)
{
    auto path = scratch("bench.wvault");
    auto vault = VaultFs::create(path, "bench", { .memory = 64, .passes = 1, .lanes = 1, .kind = 1 });
    if (!vault) {
        state.SkipWithError(vault.error().message().c_str());
        return;
    }
    // The loop's hidden reference to `files` keeps the whole temporary Contents alive until the
    // last note is written.
    for (auto const& [name, text] : notes().files)
        (void)(*vault)->write(*VPath::parse(name), text);
    int round = 0;
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        state.PauseTiming();
        // The letter moves on each round, so two rounds in a row never write the same text: round
        // 0 writes a's, round 1 b's, and round 26 a's again.
        std::string edit(NOTE_SIZE, static_cast<char>('a' + round++ % 26));
        (void)(*vault)->write(*VPath::parse("notes/0000.md"), edit);
        state.ResumeTiming();
        // A `break` can't leave the loop from inside the lambda, so this flag carries the failure
        // out.
        bool ok = true;
        fastest.time([&] {
            auto committed = (*vault)->commit();
            if (!committed) {
                ok = false;
                state.SkipWithError(committed.error().message().c_str());
            }
        });
        if (!ok)
            break;
    }
    // Google Benchmark may call this function several times while it settles the number of
    // iterations; the value of the last call stays.
    commit_seconds = fastest.seconds();
    state.SetBytesProcessed(int64_t(state.iterations()) * NOTES * NOTE_SIZE);
    std::filesystem::remove(path);
}
BENCHMARK(BM_VaultCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

// This has to be registered after BM_VaultCommit, whose time it reads. When a filter leaves the
// commit out, `commit_seconds` is still zero and no comparison is made.
void BM_BareSealAndAtomicWrite(benchmark::State& state)
{
    // A library that is already started returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) {
        state.SkipWithError("libsodium didn't start");
        return;
    }
    auto path = scratch("bare.bin");
    std::string plain = body(notes());
    std::array<uint8_t, crypto_aead_xchacha20poly1305_ietf_KEYBYTES> key {};
    std::array<uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce {};
    randombytes_buf(key.data(), key.size());
    std::string head(HEAD_SIZE, '\0');
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            std::string file = head;
            // The tag follows the sealed text, so the file is head, text and tag in one buffer.
            // The head stays readable but is passed as additional data, which the tag covers.
            file.resize(HEAD_SIZE + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
            unsigned long long written = 0;
            crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<uint8_t*>(file.data()) + HEAD_SIZE, &written,
                reinterpret_cast<uint8_t const*>(plain.data()), plain.size(),
                reinterpret_cast<uint8_t const*>(head.data()), head.size(), nullptr, nonce.data(), key.data());
            auto done = atomic::write(path, file);
            if (!done)
                state.SkipWithError(done.error().message().c_str());
        });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * NOTES * NOTE_SIZE);
    std::filesystem::remove(path);
    // The commit of the same run against this floor.
    if (commit_seconds > 0.0) {
        // A fastest commit of 9 ms over a fastest floor round of 6 ms would give 1.5, within the
        // limit of 2.
        state.counters["x_commit"] = commit_seconds / fastest.seconds();
        bench_goal::at_most(state, "the commit against the floor:", commit_seconds / fastest.seconds(), 2.0, "x");
    }
}
BENCHMARK(BM_BareSealAndAtomicWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
