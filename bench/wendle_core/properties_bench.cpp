/*
 * Measures reading a note's front matter, and changing one property and rendering the result, over
 * generated notes held in memory. Both benchmarks build the notes before their timed loop, and one
 * iteration goes through all of them, so a reported time is for the whole set and not for one
 * note.
 */
#include "wendle_core/markdown/properties.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace properties = wendle_core::markdown::properties;

namespace {

// 5,000 notes of about 2 KB, each with a front-matter block of the usual kind.
std::vector<std::string> corpus()
{
    std::vector<std::string> notes;
    for (int i = 0; i < 5000; ++i) {
        // The day isn't padded: note 0 gets 2026-12-1 and note 27 gets 2026-12-28.
        std::string note = "---\ntitle: Note " + std::to_string(i) + "\ncreated: 2026-12-" + std::to_string(1 + i % 28)
            + "\ntags: [project, 'area " + std::to_string(i % 7) + "', daily]\naliases:\n  - N" + std::to_string(i)
            + "\n  - \"Note: " + std::to_string(i) + "\"\n# kept comment\nrating: 4\n---\n";
        // The 75-byte line goes in whole, so a note ends at 2,048 to 2,122 bytes.
        while (note.size() < 2048)
            note += "Some body text of the note with a [[link]] and #tag words, and more prose.\n";
        notes.push_back(std::move(note));
    }
    return notes;
}

void parse_front_matter(benchmark::State& state)
{
    std::vector<std::string> const notes = corpus();
    size_t bytes = 0;
    for (std::string const& note : notes)
        bytes += note.size();
    for (auto _ : state) {
        for (std::string const& note : notes)
            benchmark::DoNotOptimize(properties::FrontMatter::parse(note));
    }
    // The rate counts whole notes, bodies included, not just their front matter.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(parse_front_matter)->Unit(benchmark::kMillisecond);

void set_and_render(benchmark::State& state)
{
    std::vector<std::string> const notes = corpus();
    for (auto _ : state) {
        for (std::string const& note : notes) {
            // Setting a property changes the object, so each round parses afresh, and the time
            // includes that parse.
            properties::FrontMatter front_matter = properties::FrontMatter::parse(note);
            if (!front_matter.set("rating", properties::Text("5"))) {
                state.SkipWithError("the rating can't be set");
                return;
            }
            benchmark::DoNotOptimize(front_matter.render());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * notes.size()));
}
BENCHMARK(set_and_render)->Unit(benchmark::kMillisecond);

} // namespace
