// What indexing a vault asks of every note: its links, its tags and its front
// matter, over a corpus of 5,000 notes of about 2 KB each, reported as bytes
// per second. The tags of notes without any "#" are timed against the same
// notes with one "#" added, which must parse them.
#include "wendle_core/markdown/links.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_core/markdown/tags.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace wendle_core::markdown;

constexpr size_t NOTES = 5000;
constexpr size_t NOTE_SIZE = 2000;

std::string note(std::mt19937& random, bool hashes)
{
    static char const* const with_hash[] = {
        "## A heading with #topic/sub in it",
        "Some thoughts on #project and #Project, again, with [[Other note#Part|an alias]].",
        "- [ ] a task for #later linking [a file](folder/other%20note.md#part)",
    };
    static char const* const plain[] = {
        "Plain paragraph text that goes on for a while, as prose does, with little markup in it at all.",
        "See [[Meeting notes]] and ![[diagram.png|300]] before the call; also [[Caf\xC3\xA9 list]].",
        "A [markdown link](notes/one.md) beside an [address](https://example.org/page) and <https://x.org>.",
        "> quoted text with \xC3\xA9l\xC3\xA8ves and \xE2\x80\x94 dashes, **bold** and _emphasis_",
        "```\ncode [[not a link]] here\n```",
        "1. numbered item with `inline [[code]]` and ![image](pictures/photo.jpg)",
        "| a | b |\n|---|---|\n| [[cell link]] | text |",
        "[ref]: <reference target.md>",
        "",
    };
    std::string text;
    if (random() % 2 == 0)
        text += "---\ntitle: \"A note\"\naliases: [one, two]\ntags: [alpha, beta/gamma]\nup: \"[[Parent]]\"\n"
                "created: 2024-05-01\n---\n";
    std::uniform_int_distribution<size_t> pick_plain(0, std::size(plain) - 1);
    std::uniform_int_distribution<size_t> pick_hash(0, std::size(with_hash) - 1);
    while (text.size() < NOTE_SIZE) {
        bool tagged = hashes && random() % 4 == 0;
        text += tagged ? with_hash[pick_hash(random)] : plain[pick_plain(random)];
        text += '\n';
    }
    return text;
}

std::vector<std::string> corpus(bool hashes)
{
    std::mt19937 random(5000);
    std::vector<std::string> notes;
    notes.reserve(NOTES);
    for (size_t i = 0; i < NOTES; ++i)
        notes.push_back(note(random, hashes));
    return notes;
}

std::vector<std::string> const& tagged_corpus()
{
    static auto const notes = corpus(true);
    return notes;
}

std::vector<std::string> const& untagged_corpus()
{
    static auto const notes = corpus(false);
    return notes;
}

int64_t total_bytes(std::vector<std::string> const& notes)
{
    int64_t bytes = 0;
    for (auto const& text : notes)
        bytes += static_cast<int64_t>(text.size());
    return bytes;
}

template<typename Work> void over_corpus(benchmark::State& state, std::vector<std::string> const& notes, Work work)
{
    for (auto _ : state) {
        for (auto const& text : notes)
            work(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * total_bytes(notes));
}

void BM_LinksTagsFrontMatter(benchmark::State& state)
{
    over_corpus(state, tagged_corpus(), [](std::string const& text) {
        benchmark::DoNotOptimize(links::note_links(text));
        benchmark::DoNotOptimize(note_tags(text));
        benchmark::DoNotOptimize(properties::FrontMatter::parse(text));
    });
}
BENCHMARK(BM_LinksTagsFrontMatter)->Unit(benchmark::kMillisecond);

void BM_NoteLinks(benchmark::State& state)
{
    over_corpus(
        state, tagged_corpus(), [](std::string const& text) { benchmark::DoNotOptimize(links::note_links(text)); });
}
BENCHMARK(BM_NoteLinks)->Unit(benchmark::kMillisecond);

void BM_NoteTags(benchmark::State& state)
{
    over_corpus(state, tagged_corpus(), [](std::string const& text) { benchmark::DoNotOptimize(note_tags(text)); });
}
BENCHMARK(BM_NoteTags)->Unit(benchmark::kMillisecond);

void BM_FrontMatter(benchmark::State& state)
{
    over_corpus(state, tagged_corpus(),
        [](std::string const& text) { benchmark::DoNotOptimize(properties::FrontMatter::parse(text)); });
}
BENCHMARK(BM_FrontMatter)->Unit(benchmark::kMillisecond);

// Notes without a "#": answered from the front matter alone.
void BM_NoteTagsWithoutHash(benchmark::State& state)
{
    over_corpus(state, untagged_corpus(), [](std::string const& text) { benchmark::DoNotOptimize(note_tags(text)); });
}
BENCHMARK(BM_NoteTagsWithoutHash)->Unit(benchmark::kMillisecond);

// The same notes with one "#" at the end, which makes them parse.
void BM_NoteTagsWithOneHash(benchmark::State& state)
{
    static auto const notes = [] {
        auto out = untagged_corpus();
        for (auto& text : out)
            text += "#";
        return out;
    }();
    over_corpus(state, notes, [](std::string const& text) { benchmark::DoNotOptimize(note_tags(text)); });
}
BENCHMARK(BM_NoteTagsWithOneHash)->Unit(benchmark::kMillisecond);

void BM_Unlinked(benchmark::State& state)
{
    over_corpus(state, tagged_corpus(),
        [](std::string const& text) { benchmark::DoNotOptimize(links::unlinked(text, "Meeting notes")); });
}
BENCHMARK(BM_Unlinked)->Unit(benchmark::kMillisecond);

// One long run of unclosed links, every one naming the note: each match asks
// whether it stands in a web address, over a word as long as the note. The
// argument is the note's size in KB (1x, 4x, 16x).
void BM_UnlinkedInOneLongWord(benchmark::State& state)
{
    std::string text;
    while (text.size() < static_cast<size_t>(state.range(0)) * 1024)
        text += "[a](";
    for (auto _ : state)
        benchmark::DoNotOptimize(links::unlinked(text, "a"));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_UnlinkedInOneLongWord)->Arg(20)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
