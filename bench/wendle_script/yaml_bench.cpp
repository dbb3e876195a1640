// Reading YAML that scripts hand over.
// - A mixed document of 1 MiB (mappings, sequences, texts, numbers, quoted
//   and block scalars), within the value cap: at least 10 MB/s. It is plain
//   block YAML, which the plain reader takes; the same read by the full
//   reader alone, in the same run, shows what that saves.
// - The alias bomb (ten levels, each ten aliases of the level below) fails
//   at the value cap in no more time than the full reader takes over 100 KB
//   of the mixed document.
// - Unclosed brackets at 1x, 4x and 16x: the failure's cost grows with the
//   text alone.
#include "../goal.hpp"
#include "wendle_script/formats/yaml.hpp"

#include <benchmark/benchmark.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <sstream>
#include <string>

namespace {

namespace formats = wendle_script::formats;

std::string mixed(std::size_t bytes)
{
    std::string out;
    for (int i = 0; out.size() < bytes; ++i) {
        std::string record = "item" + std::to_string(i) + ":\n";
        record += "  title: Record number " + std::to_string(i) + "\n";
        record += "  quoted: \"a \\\"quoted\\\" text, with: colons\"\n";
        record += "  count: " + std::to_string(i * 37 % 1000) + "\n";
        record += "  ratio: " + std::to_string(i % 97) + ".25\n";
        record += "  done: " + std::string(i % 2 ? "true" : "false") + "\n";
        record += "  tags: [alpha, beta, \"gamma delta\"]\n";
        record += "  steps:\n    - first\n    - second: 2\n      third: [1, 2, 3]\n";
        // Long enough texts that a mebibyte stays under the value cap.
        record += "  body: |\n    A block of text that runs on for a while, as the body of a note does,\n"
                  "    over two lines and then a third that says a little more about it.\n"
                  "    Then one more line, so the record is mostly text.\n";
        if (out.size() + record.size() > bytes)
            break;
        out += record;
    }
    return out;
}

std::string alias_bomb()
{
    std::string out = "l0: &l0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int level = 1; level < 10; ++level) {
        out += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i)
            out += (i ? ", *l" : "*l") + std::to_string(level - 1);
        out += "]\n";
    }
    return out;
}

/// Reads `text` each round, timed by `fastest`.
void read(
    benchmark::State& state, bench_goal::Fastest& fastest, std::string const& text, bool succeeds, bool full = false)
{
    for (auto _ : state) {
        bool expected = true;
        fastest.time([&] {
            auto json = full ? formats::full_yaml(text) : formats::yaml_parse(text);
            expected = json.has_value() == succeeds;
            benchmark::DoNotOptimize(json);
        });
        if (!expected)
            state.SkipWithError("the read ended otherwise than expected");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

/// The full reader's fastest read of 100 KB, for the alias bomb's goal.
double full_100kb = 0.0;

void BM_YamlMixed1MiB(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    read(state, fastest, mixed(1 << 20), true);
    bench_goal::at_least(state, "the read at", static_cast<double>(1 << 20) / 1e6 / fastest.seconds(), 10.0, " MB/s");
}
BENCHMARK(BM_YamlMixed1MiB)->Unit(benchmark::kMillisecond);

void BM_YamlFullReader1MiB(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    read(state, fastest, mixed(1 << 20), true, true);
}
BENCHMARK(BM_YamlFullReader1MiB)->Unit(benchmark::kMillisecond);

// yaml-cpp's own share: the same text's events handed to a handler that
// keeps nothing.
class Ignore final : public YAML::EventHandler {
public:
    void OnDocumentStart(YAML::Mark const&) override { }
    void OnDocumentEnd() override { }
    void OnNull(YAML::Mark const&, YAML::anchor_t) override { }
    void OnAlias(YAML::Mark const&, YAML::anchor_t) override { }
    void OnScalar(YAML::Mark const&, std::string const&, YAML::anchor_t, std::string const&) override { }
    void OnSequenceStart(YAML::Mark const&, std::string const&, YAML::anchor_t, YAML::EmitterStyle::value) override { }
    void OnSequenceEnd() override { }
    void OnMapStart(YAML::Mark const&, std::string const&, YAML::anchor_t, YAML::EmitterStyle::value) override { }
    void OnMapEnd() override { }
};

void BM_YamlCppEventsAlone1MiB(benchmark::State& state)
{
    std::string const text = mixed(1 << 20);
    for (auto _ : state) {
        std::istringstream stream { text };
        YAML::Parser parser(stream);
        Ignore ignore;
        parser.HandleNextDocument(ignore);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_YamlCppEventsAlone1MiB)->Unit(benchmark::kMillisecond);

void BM_YamlMixed100KB(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    read(state, fastest, mixed(100 * 1000), true);
}
BENCHMARK(BM_YamlMixed100KB)->Unit(benchmark::kMillisecond);

void BM_YamlFullReader100KB(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    read(state, fastest, mixed(100 * 1000), true, true);
    full_100kb = fastest.seconds();
}
BENCHMARK(BM_YamlFullReader100KB)->Unit(benchmark::kMillisecond);

void BM_YamlAliasBomb(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    read(state, fastest, alias_bomb(), false);
    if (full_100kb > 0.0) {
        state.counters["x_full_100kb"] = fastest.seconds() / full_100kb;
        bench_goal::at_most(
            state, "the alias bomb against the full reader on 100 KB:", fastest.seconds() / full_100kb, 1.0, "x");
    }
}
BENCHMARK(BM_YamlAliasBomb)->Unit(benchmark::kMillisecond);

void BM_YamlUnclosedBrackets(benchmark::State& state)
{
    bench_goal::Fastest fastest;
    read(state, fastest, std::string(static_cast<std::size_t>(state.range(0)) * 16 * 1024, '['), false);
}
BENCHMARK(BM_YamlUnclosedBrackets)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
