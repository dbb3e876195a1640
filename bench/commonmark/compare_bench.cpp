// Our parser against md4c and cmark-gfm on the same 1 MB inputs. Ours builds
// the full event list; md4c only calls back (it keeps no positions); cmark-gfm
// builds its tree. Each runs with the extensions it has that notes use.
//
// Then the whole path to HTML: parse and render in process against md4c's
// own HTML renderer, the md_to_html tool against md4c's renderer as whole
// processes (processor time and peak memory), and the peak memory of parse
// and HTML in process on 10 MB.

#include "../goal.hpp"
#include "commonmark/html.hpp"
#include "commonmark/parser.hpp"
#include "inputs.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmark-gfm.h>
#include <cmark-gfm/cmark-gfm-extension_api.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <md4c-html.h>
#include <md4c.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" void cmark_gfm_core_extensions_ensure_registered(void);
extern char** environ;

namespace {

std::string const& input(int which)
{
    static const std::string notes = commonmark_bench::note_like();
    static const std::string spec = commonmark_bench::spec_repeated(WENDLE_SOURCE_DIR);
    return which == 0 ? notes : spec;
}

bool have_input(benchmark::State& state)
{
    if (!input(static_cast<int>(state.range(0))).empty())
        return true;
    state.SkipWithError("spec text missing: run scripts/setup");
    return false;
}

void ours(benchmark::State& state)
{
    if (!have_input(state))
        return;
    std::string const& text = input(static_cast<int>(state.range(0)));
    commonmark::Parser parser(commonmark::Options::all());
    parser.parse(text);
    size_t events = 0;
    for (auto _ : state) {
        auto parsed = parser.parse(text);
        events = parsed.events.size();
        benchmark::DoNotOptimize(parsed.events.data());
    }
    state.counters["events"] = static_cast<double>(events);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

int count_block(MD_BLOCKTYPE, void*, void* user)
{
    ++*static_cast<size_t*>(user);
    return 0;
}
int count_span(MD_SPANTYPE, void*, void* user)
{
    ++*static_cast<size_t*>(user);
    return 0;
}
int count_text(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void* user)
{
    ++*static_cast<size_t*>(user);
    return 0;
}

void md4c(benchmark::State& state)
{
    if (!have_input(state))
        return;
    std::string const& text = input(static_cast<int>(state.range(0)));
    MD_PARSER parser {};
    parser.abi_version = 0;
    parser.flags
        = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_WIKILINKS | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = count_block;
    parser.leave_block = count_block;
    parser.enter_span = count_span;
    parser.leave_span = count_span;
    parser.text = count_text;
    size_t events = 0;
    for (auto _ : state) {
        events = 0;
        md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &events);
        benchmark::DoNotOptimize(events);
    }
    state.counters["events"] = static_cast<double>(events);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void cmark_gfm(benchmark::State& state)
{
    if (!have_input(state))
        return;
    std::string const& text = input(static_cast<int>(state.range(0)));
    cmark_gfm_core_extensions_ensure_registered();
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_FOOTNOTES);
        for (char const* name : { "table", "strikethrough", "tasklist" })
            if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(parser, extension);
        cmark_parser_feed(parser, text.data(), text.size());
        cmark_node* document = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Argument 0: note-like markdown; 1: the CommonMark conformance examples repeated.
BENCHMARK(ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(md4c)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(cmark_gfm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- Parse and HTML ---------------------------------------------------------

constexpr unsigned MD4C_FLAGS
    = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_WIKILINKS | MD_FLAG_LATEXMATHSPANS;

void md4c_append(MD_CHAR const* text, MD_SIZE size, void* user)
{
    static_cast<std::string*>(user)->append(text, size);
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Both ways to HTML in turns within each iteration, so that the machine's
/// noise falls on both alike; the counters give the best time of each and
/// their ratio. The iteration time is ours.
void html_in_process(benchmark::State& state)
{
    if (!have_input(state))
        return;
    std::string const& text = input(static_cast<int>(state.range(0)));
    commonmark::Parser parser(commonmark::Options::all());
    std::string ours_html;
    std::string md4c_html;
    auto ours_to_html = [&] {
        ours_html.clear();
        commonmark::HtmlRenderer renderer;
        parser.parse_into(text, [&](std::span<const commonmark::Event> batch) { renderer.render(batch, ours_html); });
    };
    // Warm: the buffers of both have grown before the first timed run.
    ours_to_html();
    md_html(text.data(), static_cast<MD_SIZE>(text.size()), md4c_append, &md4c_html, MD4C_FLAGS, 0);
    double best_ours = 1e9;
    double best_md4c = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ours_to_html();
        double ours = seconds_since(start);
        start = std::chrono::steady_clock::now();
        md4c_html.clear();
        md_html(text.data(), static_cast<MD_SIZE>(text.size()), md4c_append, &md4c_html, MD4C_FLAGS, 0);
        double theirs = seconds_since(start);
        state.SetIterationTime(ours);
        best_ours = std::min(best_ours, ours);
        best_md4c = std::min(best_md4c, theirs);
    }
    state.counters["ours_ms"] = best_ours * 1e3;
    state.counters["md4c_ms"] = best_md4c * 1e3;
    state.counters["ours/md4c"] = best_ours / best_md4c;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(html_in_process)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Whole processes ----------------------------------------------------------

/// The input written to a file once, for a child's standard input.
std::string input_file(int which, size_t size)
{
    std::string path = (std::filesystem::temp_directory_path()
        / ("wendle-md-bench-" + std::to_string(getpid()) + "-" + std::to_string(which) + "-" + std::to_string(size)
            + ".md"))
                           .string();
    if (!std::filesystem::exists(path)) {
        std::string text
            = which == 0 ? commonmark_bench::note_like(size) : commonmark_bench::spec_repeated(WENDLE_SOURCE_DIR, size);
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return path;
}

struct ChildRun {
    double seconds = 0;
    double cpu_seconds = 0;
    long peak_kib = 0;
    bool ok = false;
};

/// Runs a tool with the file on standard input and its output thrown away,
/// through run_measured, which reports the tool's own time and peak memory.
ChildRun run_child(std::vector<std::string> const& tool, std::string const& path)
{
    ChildRun result;
    std::vector<std::string> argv = { RUN_MEASURED, path };
    argv.insert(argv.end(), tool.begin(), tool.end());
    int channel[2];
    if (pipe(channel) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (spawned != 0) {
        close(channel[0]);
        return result;
    }
    char report[128] = {};
    ssize_t got = read(channel[0], report, sizeof report - 1);
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.ok = got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0
        && std::sscanf(report, "%lf %ld %lf", &result.seconds, &result.peak_kib, &result.cpu_seconds) == 3;
    return result;
}

/// The best of several runs of one tool: least processor time and least
/// peak, each over all the runs.
struct Best {
    double cpu = 1e9;
    long peak_kib = 0;

    void add(ChildRun const& run)
    {
        cpu = std::min(cpu, run.cpu_seconds);
        peak_kib = peak_kib == 0 ? run.peak_kib : std::min(peak_kib, run.peak_kib);
    }
};

/// md_to_html against md4c on the same file, in turns, through the two
/// drivers of md4c: one that builds the page and writes it at once, and one
/// that writes each piece as md4c hands it out. md4c's figure for each
/// measure is the better of the two drivers, so ours is held to the
/// strongest fair use of md4c. Processor time, not wall time: children on a
/// loaded machine wait for a core, which is no cost of their own. Argument 0
/// is the notes, 1 the spec text; the second argument the size in MB.
void html_process(benchmark::State& state)
{
    int which = static_cast<int>(state.range(0));
    size_t megabytes = static_cast<size_t>(state.range(1));
    if (which == 1 && !have_input(state))
        return;
    std::string path = input_file(which, megabytes << 20);
    Best ours;
    Best whole;
    Best streamed;
    for (auto _ : state) {
        ChildRun mine = run_child({ MD_TO_HTML, "--all" }, path);
        ChildRun built = run_child({ MD4C_TO_HTML }, path);
        ChildRun written = run_child({ MD4C_TO_HTML, "--stream" }, path);
        if (!mine.ok || !built.ok || !written.ok) {
            state.SkipWithError("a tool failed");
            break;
        }
        state.SetIterationTime(mine.cpu_seconds);
        ours.add(mine);
        whole.add(built);
        streamed.add(written);
    }
    double bytes = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    double md4c_cpu = std::min(whole.cpu, streamed.cpu);
    long md4c_peak = std::min(whole.peak_kib, streamed.peak_kib);
    double cpu_ratio = ours.cpu / md4c_cpu;
    double peak_ratio = static_cast<double>(ours.peak_kib) / static_cast<double>(md4c_peak);
    state.counters["ours_cpu_ms"] = ours.cpu * 1e3;
    state.counters["md4c_cpu_ms"] = md4c_cpu * 1e3;
    state.counters["md4c_whole_cpu_ms"] = whole.cpu * 1e3;
    state.counters["md4c_stream_cpu_ms"] = streamed.cpu * 1e3;
    state.counters["ours/md4c"] = cpu_ratio;
    state.counters["ours_peak_mb"] = static_cast<double>(ours.peak_kib) / 1024;
    state.counters["md4c_peak_mb"] = static_cast<double>(md4c_peak) / 1024;
    state.counters["peak_ours/md4c"] = peak_ratio;
    state.counters["ours_peak_per_byte"] = static_cast<double>(ours.peak_kib) * 1024 / bytes;
    // The goals: no more processor time than md4c, and on 10 MB at most a
    // fifth more memory at the peak.
    if (bench_goal::at_most(state, "processor time against md4c's", cpu_ratio, 1.0, "x") && megabytes >= 10)
        bench_goal::at_most(state, "peak memory against md4c's", peak_ratio, 1.2, "x");
}
BENCHMARK(html_process)
    ->Args({ 0, 1 })
    ->Args({ 1, 1 })
    ->Args({ 0, 10 })
    ->Args({ 1, 10 })
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// Peak memory of parse and HTML in process on 10 MB of notes, input
/// included, measured with getrusage in a child of its own: a forked child's
/// peak starts at what it shares with this process, so the growth past that
/// is what the work needed. In bytes per input byte.
void peak_memory_10mb(benchmark::State& state)
{
    double per_byte = 0;
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(channel[0]);
            rusage before {};
            getrusage(RUSAGE_SELF, &before);
            std::string text = commonmark_bench::note_like(10 << 20);
            std::string html;
            commonmark::Parser parser(commonmark::Options::all());
            commonmark::HtmlRenderer renderer;
            parser.parse_into(text, [&](std::span<const commonmark::Event> batch) { renderer.render(batch, html); });
            benchmark::DoNotOptimize(html.data());
            rusage after {};
            getrusage(RUSAGE_SELF, &after);
            double value
                = static_cast<double>(after.ru_maxrss - before.ru_maxrss) * 1024 / static_cast<double>(text.size());
            ssize_t wrote = write(channel[1], &value, sizeof value);
            _exit(wrote == sizeof value ? 0 : 1);
        }
        close(channel[1]);
        ssize_t got = read(channel[0], &per_byte, sizeof per_byte);
        close(channel[0]);
        waitpid(pid, nullptr, 0);
        if (got != sizeof per_byte) {
            state.SkipWithError("the child did not report");
            break;
        }
    }
    state.counters["peak_per_byte"] = per_byte;
}
BENCHMARK(peak_memory_10mb)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
