// Our parser against md4c and cmark-gfm on the same 1 MB inputs. Ours builds
// the full event list; md4c only calls back (it keeps no positions); cmark-gfm
// builds its tree. Each runs with the extensions it has that notes use.

#include "commonmark/parser.hpp"
#include "inputs.hpp"

#include <benchmark/benchmark.h>
#include <cmark-gfm.h>
#include <cmark-gfm/cmark-gfm-extension_api.h>
#include <md4c.h>

extern "C" void cmark_gfm_core_extensions_ensure_registered(void);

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

} // namespace
