// A plugin making 10,000 edits to the note in front through the bridge
// (`editor::insert`, one character each, every one an undo step of its
// own), in the whole window drawn frame by frame with typing kept in a
// journal: on one line (0), or a hundred to a line (1). What the heap grows
// by while the plugin edits, past what the undo list holds within its
// limits, is at most 64 bytes an edited character, flat in the line's
// length; once the plugin is stopped and the tab closed the heap is back
// within 5 MB of before. Runs on the application's counting allocator.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_perf/heap.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_script/to_script.hpp"

namespace {

namespace fs = std::filesystem;

constexpr double MEGABYTE = 1024.0 * 1024.0;
constexpr char const* PLUGIN = "acme.edits";
constexpr std::size_t EDITS = 10'000;
/// Edits a command makes, well inside a call's instruction budget.
constexpr std::size_t A_COMMAND = 500;

constexpr char const* SCRIPT = R"(
use wendle::commands;
use wendle::editor;

pub fn load() {
    commands::add("type", #{ title: "Type" }, type_on);
    commands::add("lines", #{ title: "Lines" }, type_lines);
}

fn type_on(command) {
    let word = ["t", "y", "p", "i", "n", "g", " "];
    for i in 0..500 {
        editor::insert(word[i % 7]);
    }
}

fn type_lines(command) {
    let word = ["t", "y", "p", "i", "n", "g", " "];
    for i in 0..500 {
        if i % 100 == 99 {
            editor::insert("\n");
        } else {
            editor::insert(word[i % 7]);
        }
    }
}
)";

struct Window {
    fs::path dir = fs::temp_directory_path() / ("wendle-plugin-edits-" + std::to_string(std::random_device {}()));
    fs::path notes = dir / "Notes";
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app;
    /// The frames' time, one for every window of the process: the frame
    /// record is the process's own, and a window whose clock started again
    /// would give it frames from before the last one, which it keeps past
    /// its minute.
    static inline double clock = 1.0;

    Window()
    {
        fs::create_directories(notes);
        fs::path const folder = dir / ".config" / "wendle" / "plugins" / PLUGIN;
        fs::create_directories(folder);
        std::ofstream(folder / "plugin.toml")
            << "id = \"" << PLUGIN << "\"\nname = \"Edits\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\n"
            << "license = \"MIT\"\nmain = \"main.rn\"\npermissions = [\"editor\", \"commands\"]\n";
        std::ofstream(folder / "main.rn") << SCRIPT;
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
        app->settings_mut().welcome_seen = true;
        app->keep_typing(true);
        // The plugin's log, rate-limited as ever, goes nowhere.
        app->plugins_mut().log_sink = [](std::string_view, std::int64_t, std::string_view) {};
        wendle_app::app::Plugins& plugins = app->plugins_mut();
        plugins.installed = wendle_plugin::installed::installed(dir / ".config" / "wendle");
        if (wendle_plugin::installed::Installed const* installed = plugins.find(PLUGIN);
            installed && installed->manifest)
            plugins.grants.approve(*installed->manifest);
    }
    ~Window()
    {
        app->on_exit();
        app.reset();
        std::error_code error;
        fs::remove_all(dir, error);
    }

    void frame()
    {
        gui::input::RawInput raw;
        clock += 1.0 / 60.0;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    bool start()
    {
        wendle_plugin::installed::Installed const* installed = app->plugins().find(PLUGIN);
        if (!installed || !installed->manifest)
            return false;
        app->start_plugin(*installed->manifest);
        // Its log may be cut short by then: the script counts as started
        // once it runs, and the commands it is sent wait for its load.
        for (int i = 0; i < 600 && !app->plugins().scripts->running.contains(PLUGIN); ++i)
            frame();
        return app->plugins().scripts->running.contains(PLUGIN);
    }

    /// Opens a new empty note in front, its caret in it.
    wendle_editor::Editor* open(std::string const& name)
    {
        std::ofstream(notes / name) << "";
        app->open_looking(notes / name, true);
        for (int i = 0; i < 10; ++i)
            frame();
        wendle_app::app::Tab* tab = app->front_tab_mut();
        return tab && tab->editor ? tab->editor.get() : nullptr;
    }

    void close_front()
    {
        if (wendle_app::app::Tab const* tab = app->front_tab())
            app->close_id(tab->id, clock);
        for (int i = 0; i < 30; ++i)
            frame();
    }

    /// `edits` edits through the bridge into `editor`, a command at a time,
    /// each waited for until the note holds what it typed.
    bool edit(wendle_editor::Editor& editor, std::size_t edits, bool lines_of_a_hundred)
    {
        std::size_t const start = editor.document.len_chars();
        for (std::size_t made = 0; made < edits; made += A_COMMAND) {
            if (!app->plugins_mut().to_script(
                    PLUGIN, wendle_script::to_script::Command { lines_of_a_hundred ? "lines" : "type" }))
                return false;
            auto const until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (editor.document.len_chars() < start + made + A_COMMAND) {
                if (std::chrono::steady_clock::now() > until || !app->plugins().scripts->running.contains(PLUGIN))
                    return false;
                frame();
            }
        }
        return true;
    }
};

void BM_PluginEdits(benchmark::State& state)
{
    bool const lines = state.range(0) == 1;
    Window window;
    for (int i = 0; i < 10; ++i)
        window.frame();
    // A round first, so what a window holds once a plugin has edited any
    // note is in place before the count.
    {
        wendle_editor::Editor* first = window.start() ? window.open("First.md") : nullptr;
        if (!first || !window.edit(*first, A_COMMAND, lines)) {
            state.SkipWithError("the plugin didn't edit the note");
            return;
        }
        window.app->stop_plugin(PLUGIN);
        window.close_front();
    }
    // Past two minutes of frames: the window of recent frame figures (a
    // minute long) is full and its storage has grown to its final size, as
    // in any window left open for a while.
    for (int i = 0; i < 8000; ++i)
        window.frame();
    double growth_per_char = 0.0;
    double left_bytes = 0.0;
    std::size_t entries = 0;
    std::size_t undo_bytes = 0;
    std::chrono::duration<double> editing {};
    for (auto _ : state) {
        std::uint64_t const before = wendle_perf::heap_in_use();
        {
            if (!window.start()) {
                state.SkipWithError("the plugin didn't start");
                return;
            }
            wendle_editor::Editor* editor = window.open("Edited.md");
            if (!editor) {
                state.SkipWithError("the note didn't open");
                return;
            }
            std::uint64_t const open = wendle_perf::heap_in_use();
            auto const start = std::chrono::steady_clock::now();
            if (!window.edit(*editor, EDITS, lines)) {
                state.SkipWithError("the plugin didn't make its edits");
                return;
            }
            editing += std::chrono::steady_clock::now() - start;
            entries = editor->document.undo_entries().size();
            undo_bytes = editor->document.undo_bytes();
            double const grown = static_cast<double>(wendle_perf::heap_in_use()) - static_cast<double>(open);
            growth_per_char = std::max(growth_per_char, (grown - static_cast<double>(undo_bytes)) / EDITS);
            if (editor->document.len_chars() != EDITS) {
                state.SkipWithError("the edits didn't all reach the note");
                return;
            }
            window.app->stop_plugin(PLUGIN);
            window.close_front();
        }
        left_bytes
            = std::max(left_bytes, static_cast<double>(wendle_perf::heap_in_use()) - static_cast<double>(before));
    }
    state.counters["growth_bytes_per_char"] = growth_per_char;
    state.counters["left_MB"] = left_bytes / MEGABYTE;
    state.counters["undo_entries"] = static_cast<double>(entries);
    state.counters["undo_MB"] = static_cast<double>(undo_bytes) / MEGABYTE;
    state.counters["edits_per_s"] = static_cast<double>(EDITS) / editing.count();
    std::string const figures
        = fmt::format("{:.1f} bytes an edited character past the undo list, {:.1f} MB left "
                      "after stopping the plugin and closing the note, {} undo entries of {:.2f} MB",
            growth_per_char, left_bytes / MEGABYTE, entries, static_cast<double>(undo_bytes) / MEGABYTE);
    if (entries > wendle_core::document::UNDO_LIMIT_ENTRIES || undo_bytes > wendle_core::document::UNDO_LIMIT_BYTES)
        state.SkipWithError(("goal missed: the undo list is past its limits: " + figures).c_str());
    else if (growth_per_char > 64.0)
        state.SkipWithError(
            ("goal missed: the plugin's edits grow the heap by more than 64 bytes a character: " + figures).c_str());
    else if (left_bytes > 5.0 * MEGABYTE)
        state.SkipWithError(
            ("goal missed: stopping the plugin and closing the note left more than 5 MB: " + figures).c_str());
}
BENCHMARK(BM_PluginEdits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
