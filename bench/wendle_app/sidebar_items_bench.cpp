// The sidebar's favourites and manual order over a folder of many notes: a
// favourite folder's items built again with the folder open, as each time a
// favourite folder opens or closes; and a note dropped among the notes of that
// folder, its new place saved and the vault walked again, all within the
// frame that took the drop; and a note's context menu built as a right-click
// on it builds it, from the vault's templates, order, favourites and keymap.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <fmt/format.h>

#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/favourites.hpp"
#include "wendle_core/later.hpp"
#include "wendle_core/store.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_fs/disk.hpp"

namespace {

namespace fs = std::filesystem;

// A home whose vault has the folder "List" of `notes` notes, every tenth with
// a front-matter title and an icon, and "List" as its one favourite; the
// application opened over it.
struct Listed {
    fs::path dir = fs::temp_directory_path() / ("wendle-items-bench-" + std::to_string(std::random_device {}()));
    fs::path notes = dir / "Notes";
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app;

    explicit Listed(int count)
    {
        fs::create_directories(notes / "List");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        for (int i = 0; i < count; ++i) {
            std::ofstream out(notes / "List" / fmt::format("n{:05}.md", i), std::ios::binary);
            if (i % 10 == 0)
                out << fmt::format("---\ntitle: Note {}\nicon: calendar\n---\n", i);
            out << "Some text of note " << i << ".\n";
        }
        wendle_core::store::Store store;
        wendle_core::favourites::Favourites list;
        (void)list.set(notes, notes / "List", wendle_core::favourites::Favourite::On);
        store.blobs().put(wendle_core::favourites::BLOB, list.to_bytes());
        store.save_in(std::make_shared<wendle_fs::disk::DiskFs>(notes));
        (void)wendle_core::later::wait();
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
        // A new user sees the tour first; the benchmarks measure the window without it.
        app->settings_mut().welcome_seen = true;
        gui::input::RawInput raw;
        raw.time = 1.0;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    ~Listed()
    {
        if (app)
            app->on_exit();
        app.reset();
        (void)wendle_core::later::wait();
        std::error_code error;
        fs::remove_all(dir, error);
    }
    std::vector<wendle_core::vault::Node> const* list() const
    {
        return wendle_core::vault::folder_of(app->tree(), notes, notes / "List");
    }
};

void BM_FavouriteFolderOpen(benchmark::State& state)
{
    Listed l(static_cast<int>(state.range(0)));
    l.app->sidebar_state().open_items.insert("favourites/0:List");
    l.app->refresh_favourites();
    auto const& items = l.app->starred().section.items;
    if (items.size() != 1 || !items[0].children
        || items[0].children->size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the open favourite folder doesn't list its notes");
        return;
    }
    for (auto _ : state) {
        l.app->refresh_favourites();
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FavouriteFolderOpen)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

// Each drop takes the folder's first note below its last, so every one
// changes the order.
void BM_DropBelowTheLast(benchmark::State& state)
{
    Listed l(static_cast<int>(state.range(0)));
    std::uint64_t const walks = l.app->vault().rescans;
    for (auto _ : state) {
        auto const* children = l.list();
        if (!children || children->size() < 2) {
            state.SkipWithError("no folder to drop in");
            return;
        }
        fs::path const first = children->front().path;
        fs::path const last = children->back().path;
        l.app->reorder(first, last, true);
    }
    if (static_cast<benchmark::IterationCount>(l.app->vault().rescans - walks) != state.iterations())
        state.SkipWithError("a drop left the order as it was");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DropBelowTheLast)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_NoteItemMenu(benchmark::State& state)
{
    Listed l(static_cast<int>(state.range(0)));
    fs::path const note = l.notes / "List" / fmt::format("n{:05}.md", state.range(0) / 2);
    if (l.app->item_menu(note, false).empty()) {
        state.SkipWithError("the note has no menu");
        return;
    }
    for (auto _ : state) {
        std::vector<wendle_app::app::MenuEntry> entries = l.app->item_menu(note, false);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_NoteItemMenu)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
