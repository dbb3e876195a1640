// Reading a package at the limits: 2,000 files, 20 MiB unpacked. Every
// install and update reads the whole package before asking the user, so the
// largest one must still read in well under a second.
#include "wendle_plugin/package.hpp"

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

constexpr std::string_view MANIFEST = "id = \"acme.big\"\nname = \"Big\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\n"
                                      "license = \"MIT\"\nmain = \"main.rn\"\n";

/// Text-like bytes that deflate about as well as scripts and notes do.
std::string filler(std::mt19937& random, std::size_t size)
{
    static constexpr std::string_view WORDS[] = { "let ", "fn ", "value", " = ", "notes", "(", ")", ";\n", "plugin",
        "board", " {\n", "}\n", "0x3f", "\"text\"", "    " };
    std::string out;
    while (out.size() < size)
        out += WORDS[random() % std::size(WORDS)];
    out.resize(size);
    return out;
}

/// The package's unpacked size and its bytes, signed.
std::pair<std::uint64_t, Bytes> const& big_package()
{
    static std::pair<std::uint64_t, Bytes> const made = [] {
        std::mt19937 random(184);
        std::vector<std::pair<std::string, std::string>> files { { "main.rn", "pub fn load() {}\n" },
            { "plugin.toml", std::string(MANIFEST) } };
        std::size_t const each = (MAX_BYTES - 400 * 1024) / 1998;
        for (int i = 0; i < 1998; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "lib/part-%04d.rn", i);
            files.emplace_back(name, filler(random, each));
        }
        std::ranges::sort(files);
        std::string listing = "wendle-package 1\nid acme.big\nversion 1.0.0\n";
        std::uint64_t unpacked = 0;
        for (auto const& [path, bytes] : files) {
            listing += sha256_hex(bytes) + " " + std::to_string(bytes.size()) + " " + path + "\n";
            unpacked += bytes.size();
        }
        Key const key = *Key::from_hex(std::string(64, '5'));
        std::string const signature = "format = \"wendle-signature 2\"\n\n[[signature]]\nrole = \"author\"\nkey = \""
            + key.public_hex() + "\"\nsig = \""
            + key.sign_hex(
                signed_text("author", { reinterpret_cast<std::uint8_t const*>(listing.data()), listing.size() }))
            + "\"\n";
        unpacked += listing.size() + signature.size();
        files.insert(files.begin(), { { "PACKAGE", listing }, { "SIGNATURE", signature } });

        std::filesystem::path const path = std::filesystem::temp_directory_path() / "wendle-package-bench.zip";
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        for (auto const& [name, bytes] : files) {
            zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
            zip_int64_t const index = zip_file_add(archive, name.c_str(), source, 0);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
        }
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
    auto const& [unpacked, bytes] = big_package();
    for (auto _ : state) {
        auto read = read_trusting(bytes, {});
        if (!read)
            state.SkipWithError(read.error().front().c_str());
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unpacked));
    state.counters["files"] = 2000;
}
BENCHMARK(read_largest_package)->Unit(benchmark::kMillisecond);

} // namespace
