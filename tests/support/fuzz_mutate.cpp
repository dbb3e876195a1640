// Runs a fuzz target over random edits of its corpus, for the targets
// clang's libFuzzer can't build (its compiler trips over parts of the
// standard library this code uses), under the sanitizers of a g++ build:
//   NAME_mutate CORPUS_DIR RUNS [SEED]
// Each run takes one corpus file and makes one to eight edits: bit flips,
// bytes set, removed, inserted or repeated, the end cut off, and, for text,
// a number, word or quoted string swapped for one of the values readers get
// wrong most (huge, negative, empty, nested, lone surrogates). Not guided by
// coverage, so it finds the faults near the corpus. The input a run fails
// on is written to "mutate-failure" in the working folder by the handler of
// the signal that ends the run; the sanitizers end it with an abort, so that
// their reports reach the handler too.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "fuzz_hang.hpp"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size);

// Read by the sanitizers' runtimes at start, before the environment's
// options, which still win.
extern "C" char const* __asan_default_options()
{
    return "halt_on_error=1:abort_on_error=1";
}
extern "C" char const* __ubsan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:print_stacktrace=1";
}

namespace {

using Bytes = std::vector<uint8_t>;

/// The input being run, for the handlers below.
Bytes const* running = nullptr;

/// Writes the running input out; only calls that are safe in a handler.
void keep_running() noexcept
{
    if (!running)
        return;
    int const file = ::open("mutate-failure", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0)
        return;
    size_t done = 0;
    while (done < running->size()) {
        ssize_t const wrote = ::write(file, running->data() + done, running->size() - done);
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    ::close(file);
}

extern "C" void on_fatal_signal(int number)
{
    keep_running();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

constexpr std::string_view TOKENS[] = { "1e308", "-1e308", "1e400", "-1e400", "1e-320", "-0", "0.5", "NaN",
    "99999999999999999999", "123456789012", "-2147483649", "4294967296", "null", "true", "[]", "{}", "[1,2]",
    "{\"a\":1}", "[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]", "\"\"", "\"x\"", "\"\\u0000\"", "\"\\ud800\"", "\"#ff00ff\"" };

bool in_scalar(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+'
        || c == '.';
}

long at_long(size_t at)
{
    return static_cast<long>(at);
}

/// Swaps the number, word or quoted string at `at` for a token; false when
/// nothing of the kind stands there.
bool swap_token(Bytes& bytes, size_t at, std::string_view token)
{
    size_t from = at;
    size_t to = at;
    if (bytes[at] == '"') {
        to = at + 1;
        while (to < bytes.size() && bytes[to] != '"')
            to += bytes[to] == '\\' ? 2 : 1;
        to = std::min(to + 1, bytes.size());
    } else if (in_scalar(bytes[at])) {
        while (from > 0 && in_scalar(bytes[from - 1]))
            --from;
        while (to < bytes.size() && in_scalar(bytes[to]))
            ++to;
    } else {
        return false;
    }
    bytes.erase(bytes.begin() + at_long(from), bytes.begin() + at_long(to));
    bytes.insert(bytes.begin() + at_long(from), token.begin(), token.end());
    return true;
}

void edit(Bytes& bytes, std::mt19937_64& random)
{
    if (bytes.empty()) {
        bytes.push_back(static_cast<uint8_t>(random()));
        return;
    }
    size_t const at = random() % bytes.size();
    switch (random() % 9) {
    case 0:
        bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
    case 1:
        bytes[at] = static_cast<uint8_t>(random());
        break;
    case 2:
        bytes[at] = random() % 2 ? 0xFF : 0x00;
        break;
    case 3:
        bytes.erase(bytes.begin() + at_long(at));
        break;
    case 4:
        bytes.insert(bytes.begin() + at_long(at), static_cast<uint8_t>(random()));
        break;
    case 5:
        bytes.resize(at);
        break;
    case 6: {
        size_t const from = random() % bytes.size();
        size_t const to = std::min(bytes.size(), from + 1 + random() % 16);
        Bytes const chunk(bytes.begin() + at_long(from), bytes.begin() + at_long(to));
        bytes.insert(bytes.begin() + at_long(at), chunk.begin(), chunk.end());
        break;
    }
    default:
        if (!swap_token(bytes, at, TOKENS[random() % std::size(TOKENS)]))
            bytes[at] ^= 1;
        break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR RUNS [SEED]\n", argv[0]);
        return 2;
    }
    std::vector<Bytes> corpus;
    std::error_code error;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(argv[1], error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "no corpus files in %s\n", argv[1]);
        return 2;
    }
    for (int number : { SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        std::signal(number, on_fatal_signal);
    long const runs = std::atol(argv[2]);
    std::mt19937_64 random(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
    for (long run = 0; run < runs; ++run) {
        Bytes bytes = corpus[random() % corpus.size()];
        for (int edits = 1 + static_cast<int>(random() % 8); edits > 0; --edits)
            edit(bytes, random);
        running = &bytes;
        fuzz_hang::arm();
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        fuzz_hang::disarm();
        running = nullptr;
    }
    std::printf("%ld runs\n", runs);
    return 0;
}
