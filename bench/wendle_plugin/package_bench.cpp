// Reading and packing a package at the limits: 2,000 files, 20 MiB
// unpacked. Every install and update reads the whole package before asking
// the user, and an author packs on every release, so the largest one must
// still take well under a second both ways.
#include "../goal.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_plugin/package/pack.hpp"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace wendle_plugin::package;

// The id and version are written out again in the listing of `big_package`, and the id names the
// folder of `big_folder`; change them together.
constexpr std::string_view MANIFEST = "id = \"acme.big\"\nname = \"Big\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\n"
                                      "license = \"MIT\"\nmain = \"main.rn\"\n";

/// Text like a plugin's scripts: lines of words from a vocabulary of a few
/// thousand names, with punctuation and indentation. (A vocabulary of a dozen
/// tokens would make deflate's match search far slower than real files do.)
std::string filler(std::mt19937& random, std::size_t size)
{
    // The vocabulary has its own generator, so it is the same whichever caller comes first, and
    // building it takes nothing from the caller's sequence.
    static std::vector<std::string> const words = [] {
        std::mt19937 made(32);
        std::vector<std::string> out;
        for (int i = 0; i < 4000; ++i) {
            std::string word;
            // The length is drawn once for each word: 2 plus 0 to 8, so 2 to 10 letters.
            for (std::size_t n = 2 + made() % 9; word.size() < n;)
                word += static_cast<char>('a' + made() % 26);
            out.push_back(std::move(word));
        }
        return out;
    }();
    static constexpr std::string_view MARKS[] = { " = ", "(", ")", ", ", ".", ";\n", " {\n", "}\n", " + ", "\"", "::" };
    std::string out;
    while (out.size() < size) {
        if (random() % 12 == 0)
            out += std::string(4 * (random() % 4), ' ');
        out += words[random() % words.size()];
        out += MARKS[random() % std::size(MARKS)];
        if (random() % 5 == 0)
            out += std::to_string(random() % 1000);
    }
    // The last token may run past the end. Cutting it gives exactly `size` bytes, which the
    // callers' sums up to the package limit rely on.
    out.resize(size);
    return out;
}

/// The package's unpacked size and its bytes, signed.
std::pair<std::uint64_t, Bytes> const& big_package()
{
    // Built on the first call and kept, since Google Benchmark may enter the benchmark function
    // several times.
    static std::pair<std::uint64_t, Bytes> const made = [] {
        std::mt19937 random(184);
        std::vector<std::pair<std::string, std::string>> files { { "main.rn", "pub fn load() {}\n" },
            { "plugin.toml", std::string(MANIFEST) } };
        // With main.rn and plugin.toml, 1998 parts make 2,000 files. The 400 KiB held back leave
        // room for the listing and signature, which count as unpacked bytes too: a part's line
        // takes 64 + 1 + 5 + 1 + 16 + 1 = 88 bytes, so all the parts need about 172 KiB.
        std::size_t const each = (MAX_BYTES - 400 * 1024) / 1998;
        for (int i = 0; i < 1998; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "lib/part-%04d.rn", i);
            files.emplace_back(name, filler(random, each));
        }
        // Sorting comes before the listing is written, so its lines and the archive's entries
        // follow the same order of path.
        std::ranges::sort(files);
        std::string listing = "wendle-package 1\nid acme.big\nversion 1.0.0\n";
        std::uint64_t unpacked = 0;
        for (auto const& [path, bytes] : files) {
            listing += sha256_hex(bytes) + " " + std::to_string(bytes.size()) + " " + path + "\n";
            unpacked += bytes.size();
        }
        Key const key = *Key::from_hex(std::string(64, '5'));
        // Only the listing is signed; the files are covered through the hashes in it. So the
        // listing must be finished here, and a later change to a file's bytes would no longer
        // match.
        std::string const signature = "format = \"wendle-signature 2\"\n\n[[signature]]\nrole = \"author\"\nkey = \""
            + key.public_hex() + "\"\nsig = \""
            + key.sign_hex(
                signed_text("author", { reinterpret_cast<std::uint8_t const*>(listing.data()), listing.size() }))
            + "\"\n";
        unpacked += listing.size() + signature.size();
        // PACKAGE and SIGNATURE go in after the listing is made, so neither is listed, and they
        // become the first two entries of the archive.
        files.insert(files.begin(), { { "PACKAGE", listing }, { "SIGNATURE", signature } });

        std::filesystem::path const path = std::filesystem::temp_directory_path() / "wendle-package-bench.zip";
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        for (auto const& [name, bytes] : files) {
            // With a last argument of 0, libzip neither copies nor frees the bytes. It reads them
            // in `zip_close`, so `files` must stay alive and unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
            zip_int64_t const index = zip_file_add(archive, name.c_str(), source, 0);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
        }
        // Compression and writing happen here, so the file can be read back only after this call.
        zip_close(archive);
        std::ifstream in(path, std::ios::binary);
        Bytes bytes { std::istreambuf_iterator<char>(in), {} };
        std::filesystem::remove(path);
        return std::pair { unpacked, std::move(bytes) };
    }();
    return made;
}

void read_largest_package(benchmark::State& state)
{
    // The first call builds the package, which must stay outside the timed loop.
    auto const& [unpacked, bytes] = big_package();
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            auto read = read_trusting(bytes, {});
            if (!read)
                state.SkipWithError(read.error().front().c_str());
            benchmark::DoNotOptimize(read);
        });
    }
    bench_goal::at_most(state, "reading the largest package took", fastest.seconds(), 1.0, " s");
    // The rate counts unpacked bytes, not the smaller size of the archive.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unpacked));
    state.counters["files"] = 2000;
}
BENCHMARK(read_largest_package)->Unit(benchmark::kMillisecond);

/// A plugin folder of 2,000 files, 20 MiB in all, made once per run.
std::filesystem::path const& big_folder()
{
    static std::filesystem::path const folder = [] {
        std::filesystem::path const root = std::filesystem::temp_directory_path() / "wendle-pack-bench" / "acme.big";
        // The folder is left behind after a run, so what an earlier one wrote is cleared first; a
        // stray file would change the count and the size.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "lib");
        std::mt19937 random(185);
        auto write = [](std::filesystem::path const& path, std::string const& bytes) {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before its size is read or it is packed.
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
        write(root / "plugin.toml", std::string(MANIFEST));
        write(root / "main.rn", "pub fn load() {}\n");
        // Only the manifest and main.rn need room beside the parts here, as no listing or
        // signature is written to the folder, so 4 KiB is held back instead of 400.
        std::size_t const each = (MAX_BYTES - 4096) / 1998;
        for (int i = 0; i < 1998; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "part-%04d.rn", i);
            write(root / "lib" / name, filler(random, each));
        }
        return root;
    }();
    return folder;
}

void pack_largest_folder(benchmark::State& state)
{
    std::filesystem::path const& folder = big_folder();
    // The size is summed from the disk, with the `lib` folder itself counting as 0, so the rate
    // rests on what was really written.
    std::uint64_t bytes = 0;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    Key const key = *Key::from_hex(std::string(64, '5'));
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        fastest.time([&] {
            auto packed = pack(folder, &key);
            if (!packed)
                state.SkipWithError(packed.error().front().c_str());
            benchmark::DoNotOptimize(packed);
        });
    }
    bench_goal::at_most(state, "packing the largest folder took", fastest.seconds(), 1.0, " s");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["files"] = 2000;
}
// Entries are deflated on several threads: count the time that passes.
BENCHMARK(pack_largest_folder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
