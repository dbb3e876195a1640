// The web-page export of a 1 MB note against the whole-note parse of the
// same note: the export should cost at most three parses. Also the plain
// markdown export of that note.

#include "../goal.hpp"
#include "wendle_core/export/html.hpp"
#include "wendle_core/export/shown.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/plain.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

namespace {

namespace md = wendle_core::markdown;
namespace ex = wendle_core::export_;

/// Answers every question at once, as an application with everything cached.
class QuickParts final : public ex::Parts {
public:
    std::optional<std::string> math(std::string_view, ex::MathLayout) override { return "<svg></svg>"; }
    std::optional<std::string> picture(std::string_view, std::string_view) override { return "<svg></svg>"; }
    std::optional<std::string> image(std::string_view) override { return "data:image/png;base64,iVBORw0KGgo="; }
    std::optional<std::string> media(std::string_view) override { return "data:audio/mpeg;base64,SUQz"; }
};

std::string const& note_1mb()
{
    static std::string const note = [] {
        std::string block = "## Section\n\n"
                            "Some *text* with a [[Wiki link|alias]], a #tag and ==highlighted== words, plus $x^2$.\n"
                            "A second line of the paragraph with `code` and a [link](https://example.org).\n\n"
                            "> [!tip] A callout\n> with a body line.\n\n"
                            "- [ ] task one\n- [x] task two\n\n"
                            "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                            "![[picture.png|300]]\n\n"
                            "```mermaid\ngraph TD\n```\n\n"
                            "::: columns\n::: column 40%\nLeft %%hidden%% side\n:::\n::: column\nRight\n:::\n:::\n\n";
        std::string text = "---\ntitle: Bench\ntags: [a, b]\n---\n";
        while (text.size() < (1u << 20))
            text += block;
        return text;
    }();
    return note;
}

/// The whole parse's fastest round, for the export's goal.
double parse_seconds = 0.0;

void parse_1mb(benchmark::State& state)
{
    md::syntax::SyntaxRegistry registry;
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { benchmark::DoNotOptimize(md::parse::parse_with(note_1mb(), registry)); });
    parse_seconds = fastest.seconds();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note_1mb().size()));
}
BENCHMARK(parse_1mb)->Unit(benchmark::kMillisecond);

void html_export_1mb(benchmark::State& state)
{
    QuickParts parts;
    bench_goal::Fastest fastest;
    for (auto _ : state)
        fastest.time([&] { benchmark::DoNotOptimize(ex::html("Bench", note_1mb(), parts, ex::Print::No)); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note_1mb().size()));
    if (parse_seconds > 0.0) {
        state.counters["x_parse"] = fastest.seconds() / parse_seconds;
        bench_goal::at_most(state, "the export against a parse:", fastest.seconds() / parse_seconds, 3.0, "x");
    }
}
BENCHMARK(html_export_1mb)->Unit(benchmark::kMillisecond);

// The export's stages one by one, to see where its time goes.
void html_stages_1mb(benchmark::State& state)
{
    QuickParts parts;
    int const stage = static_cast<int>(state.range(0));
    std::string source = ex::rebuilt_source(note_1mb());
    commonmark::Parser parser(commonmark::Options::all());
    for (auto _ : state) {
        if (stage == 0) {
            benchmark::DoNotOptimize(ex::rebuilt_source(note_1mb()));
            continue;
        }
        if (stage == 4) {
            commonmark::Parser fresh(commonmark::Options::all());
            benchmark::DoNotOptimize(fresh.parse(source));
            continue;
        }
        commonmark::Parsed parsed = parser.parse(source);
        if (stage == 1)
            continue;
        commonmark::MergedEvents merged = commonmark::merge_text(parsed.events);
        ex::Shown rewritten = ex::shown(merged.events, parts);
        if (stage == 2)
            continue;
        std::string body;
        commonmark::render_html(rewritten.events, body);
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(html_stages_1mb)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

void plain_export_1mb(benchmark::State& state)
{
    md::plain::Resolver resolve
        = [](std::string_view target) -> std::optional<std::string> { return std::string(target) + ".md"; };
    for (auto _ : state)
        benchmark::DoNotOptimize(md::plain::markdown(note_1mb(), md::plain::KeepFrontMatter::No, resolve));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note_1mb().size()));
}
BENCHMARK(plain_export_1mb)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application's allocator keeps freed pages for reuse; glibc's gives
    // large blocks back at once, and faulting megabytes in again on every
    // iteration would measure the virtual machine rather than the export.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
