// A page's title put in place of its bare address: found again near where
// it was asked for and replaced, then taken back, in notes of 10 KB and of
// 1 MB. Only a window around the remembered place is searched and copied,
// so the large note should cost no more than half again the small one.

#include <benchmark/benchmark.h>

#include <string>

#include "../goal.hpp"
#include "wendle_app/app/titles.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/link_title.hpp"

namespace {

constexpr std::string_view ADDRESS = "https://example.com/some/page";

/// The fastest round in the small note, for the large note's goal.
double small_seconds = 0.0;

void BM_TitleReplaced(benchmark::State& state)
{
    std::size_t const size = static_cast<std::size_t>(state.range(0));
    std::string const line = "A line of a long note, with words and a number 12345 in it.\n";
    std::string text;
    while (text.size() < size / 2)
        text += line;
    std::size_t const position = text.size();
    text += "See ";
    text += ADDRESS;
    text += " for more.\n";
    while (text.size() < size)
        text += line;
    wendle_core::document::Document doc(text);
    std::string const link = wendle_core::link_title::titled_link("Some page", ADDRESS);
    bench_goal::Fastest fastest;
    for (auto _ : state) {
        bool replaced = false;
        fastest.time([&] {
            std::optional<std::size_t> const start = wendle_app::app::address_near(doc.text(), ADDRESS, position);
            replaced = start && doc.replace_range(*start, *start + ADDRESS.size(), link) && doc.undo();
        });
        if (!replaced) {
            state.SkipWithError("the address wasn't replaced");
            return;
        }
    }
    state.SetLabel(std::to_string(size / 1024) + " KB");
    if (size < 1024 * 1024) {
        small_seconds = fastest.seconds();
    } else if (small_seconds > 0.0) {
        state.counters["x_small"] = fastest.seconds() / small_seconds;
        bench_goal::at_most(state, "the 1 MB note against the 10 KB one:", fastest.seconds() / small_seconds, 1.5, "x");
    }
}
BENCHMARK(BM_TitleReplaced)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace
