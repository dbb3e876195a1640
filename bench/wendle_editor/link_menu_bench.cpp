// Link completion over a large vault: the menu matches every note again on
// each frame while it is open, so one match must fit well inside a frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_editor/link_menu.hpp"

namespace {

using wendle_core::vault::Node;

/// 10,000 notes in 100 folders, named from mixed-case words (some not
/// ASCII), every tenth with a front-matter title and every seventh a colour.
struct Vault {
    Vault()
    {
        static char const* const WORDS[] = { "Project", "plan", "Weekly", "review", "Garden", "beds", "Café", "meeting",
            "Notes", "ideas", "Über", "draft", "Reading", "list", "Travel", "journal", "Recipe", "budget", "Résumé",
            "archive", "Design", "sketch", "Book", "summary" };
        std::uint32_t state = 6401;
        auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return state >> 16;
        };
        for (int f = 0; f < 100; ++f) {
            std::string const folder = "Folder " + std::to_string(f);
            Node dir { folder, root / folder, std::vector<Node> {} };
            for (int n = 0; n < 100; ++n) {
                std::string name = std::string(WORDS[next() % std::size(WORDS)]) + " "
                    + WORDS[next() % std::size(WORDS)] + " " + std::to_string(f * 100 + n);
                std::filesystem::path const path = root / folder / (name + ".md");
                int const i = f * 100 + n;
                if (i % 10 == 0 || i % 7 == 0) {
                    wendle_core::vault::NoteMeta meta;
                    if (i % 10 == 0)
                        meta.title = "The " + name;
                    if (i % 7 == 0)
                        meta.color = "blue";
                    index.put(path, std::move(meta));
                }
                dir.children->push_back(Node { std::move(name), path, std::nullopt });
            }
            tree.push_back(std::move(dir));
        }
    }
    std::filesystem::path root = "/vault";
    std::vector<Node> tree;
    wendle_core::vault::NoteIndex index;
};

Vault const& vault()
{
    static Vault const v;
    return v;
}

/// A frame's matching while the vault stays as it was: the names read once.
void BM_LinkMatching(benchmark::State& state, char const* query)
{
    Vault const& v = vault();
    wendle_editor::link_menu::NoteTexts const texts(v.tree, v.index, v.root);
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_editor::link_menu::matching(query, texts));
}

/// Reading the names again, as a frame does after the vault changed.
void BM_LinkNoteTexts(benchmark::State& state)
{
    Vault const& v = vault();
    for (auto _ : state)
        benchmark::DoNotOptimize(wendle_editor::link_menu::NoteTexts(v.tree, v.index, v.root));
}

} // namespace

// A prefix of many names; letters found only in order (the slowest path); and
// the empty query, which lists the vault by title.
BENCHMARK_CAPTURE(BM_LinkMatching, prefix, "pro")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LinkMatching, in_order, "pwe")->Unit(benchmark::kMicrosecond);
// Common letters that pass the quick test on most notes.
BENCHMARK_CAPTURE(BM_LinkMatching, common_letters, "eai")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LinkMatching, empty, "")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinkNoteTexts)->Unit(benchmark::kMillisecond);
