// Refusing a manifest whose signature is wrong costs about one signature
// check (nothing is parsed), and an archive streams from the feed to the
// disk at the network's pace in constant memory (served by
// tls_file_server.cpp, whose pace is above the client's).

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sodium.h>

#include "wendle_shared/hex.hpp"
#include "wendle_update/download.hpp"
#include "wendle_update/feed_fixture.hpp"
#include "wendle_update/manifest.hpp"

namespace {

using wendle_update_test::KeyPair;

// A manifest of 256 KiB less a byte, its notes padding it out.
std::string const& big_manifest()
{
    // Built on the first call and shared by both signature benchmarks. The 2 taken off is for the
    // closing quote and brace, which brings the total to 262,143 bytes.
    static std::string const text = [] {
        std::string head = R"({"version":"1.0.0","channel":"beta","assets":{},"notes":")";
        std::string out = head + std::string(262'143 - head.size() - 2, 'n') + "\"}";
        return out;
    }();
    return text;
}

// The baseline for the next benchmark: libsodium's check alone, on the same document and with the
// same kind of mismatch. Both report bytes per second over the same length, so their figures
// compare directly.
void bare_verify(benchmark::State& state)
{
    KeyPair const signer = KeyPair::make();
    KeyPair const other = KeyPair::make();
    // A real signature by another key is well formed, so the check has to hash the whole document
    // before it can fail.
    auto const signature = *wendle_shared::hex::decode(other.sign(big_manifest()));
    std::string const& document = big_manifest();
    for (auto _ : state) {
        int const result = crypto_sign_ed25519_verify_detached(signature.data(),
            reinterpret_cast<unsigned char const*>(document.data()), document.size(), signer.key.data());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(bare_verify);

void manifest_with_a_wrong_signature(benchmark::State& state)
{
    KeyPair const signer = KeyPair::make();
    KeyPair const other = KeyPair::make();
    std::string const signature = other.sign(big_manifest()) + "\n";
    std::vector<wendle_update::manifest::Key> const keys { signer.key };
    for (auto _ : state) {
        auto out = wendle_update::manifest::Manifest::verified(big_manifest(), signature, keys);
        // A pass that verified would have timed something else, so it is reported as an error.
        if (out)
            state.SkipWithError("a wrong signature verified");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * big_manifest().size()));
}
BENCHMARK(manifest_with_a_wrong_signature);

// Reads the process's highest resident size so far, in KiB, from Linux's status file. The prefix
// is 6 characters long; stol skips the blanks after it and stops before the unit. Without the line
// the result is 0.
long peak_resident_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    return 0;
}

void download_256_mib(benchmark::State& state)
{
    wendle_update_test::FeedServer server(std::vector<std::string> { WENDLE_TLS_FILE_SERVER });
    // An empty address means the server did not start; its problem is reported and the timed loop
    // is never entered.
    if (server.address().empty()) {
        state.SkipWithError(server.problem().c_str());
        return;
    }
    constexpr std::size_t SIZE = 256u << 20;
    std::string piece(1u << 20, '\0');
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    auto const served = server.put("big.zip", "");
    {
        // The inner scope closes the stream, so the whole file is on disk before anything asks for
        // it.
        std::ofstream out(served, std::ios::binary);
        // Writes 256 pieces of 1 MiB; SIZE must stay a multiple of the piece, or the file would be
        // longer than the asset says. One byte in every 4 KiB takes the piece's number, 0 to 255,
        // so no two pieces are alike, and the hash is fed the same bytes as the file.
        for (std::size_t done = 0; done < SIZE; done += piece.size()) {
            for (std::size_t i = 0; i < piece.size(); i += 4096)
                piece[i] = static_cast<char>(done >> 20);
            crypto_hash_sha256_update(&hash, reinterpret_cast<unsigned char const*>(piece.data()), piece.size());
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        }
    }
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&hash, digest);
    piece = std::string();
    wendle_update::manifest::Asset const asset { server.address() + "/big.zip",
        wendle_shared::hex::encode(std::span<std::uint8_t const>(digest)), SIZE, {}, {} };
    wendle_test::TempDir dir;
    // A first small download settles the TLS library's one-time allocations.
    server.put("small.zip", "");
    (void)wendle_update::download({ server.address() + "/small.zip",
                                      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, {}, {} },
        dir / "small.zip");
    // The peak never falls, so it is read after all the preparation, and the difference at the end
    // counts only what the downloads add above it.
    long const before = peak_resident_kib();
    for (auto _ : state) {
        auto const out = wendle_update::download(asset, dir / "big.zip");
        if (!out)
            state.SkipWithError(out.error().message().c_str());
    }
    state.counters["peak_growth_kib"] = static_cast<double>(peak_resident_kib() - before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SIZE));
}
// Wall time is measured because much of the work is waiting for the server process, which this
// thread's CPU time would leave out. Three passes move 768 MiB.
BENCHMARK(download_256_mib)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
