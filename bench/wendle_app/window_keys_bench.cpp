// What a user does in the whole window, from the input to the frame that
// shows it and the frames after it until the window rests again: the
// application with the sidebar, the outline panel, the formatting bar, the
// status bar, spelling over this computer's dictionary, the autosave and
// typing kept in a journal, as a user has them. A script of actions runs
// once over a 10 MB book and once over a small note, the same action in
// each in turn so both see the same machine: a letter at the note's end,
// Enter, Backspace, a pause past the autosave delay and a letter after it,
// Shift+Down, Ctrl+B, Ctrl+S, leaving the tab and coming back to it,
// closing it and opening it again from the sidebar. Each action's figure is
// its worst frame, the fastest of the rounds; beside it the processor time
// of the window's thread over all the action's frames, which a busy
// machine's other work doesn't swell. Goal: every action's worst frame in
// the book at most twice the small note's, or under 16 ms.

#include <benchmark/benchmark.h>

#include "../goal.hpp"
#include "../wendle_core/prose.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/spelling.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/later.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_ui/sidebar/tree.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using gui::input::Key;

/// The front matter both notes start with, where a save's stamp goes.
constexpr std::string_view FRONT = "---\ntitle: The book\ntags: [long]\n---\n";

// A home folder of its own with a vault ~/Notes holding the note and a
// short one to leave it for.
struct Home {
    fs::path dir = fs::temp_directory_path() / ("wendle-window-actions-" + std::to_string(std::random_device {}()));
    explicit Home(std::string const& text)
    {
        fs::create_directories(dir / "Notes");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        std::ofstream(dir / "Notes" / "Note.md", std::ios::binary) << text;
        std::ofstream(dir / "Notes" / "Other.md", std::ios::binary) << "# Other\n\nA short note.\n";
    }
    ~Home()
    {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

double thread_cpu_ms()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

gui::input::Event press(Key key, bool command = false, bool shift = false)
{
    gui::input::Modifiers m;
    m.ctrl = command;
    m.command = command;
    m.shift = shift;
    return gui::input::KeyEvent { key, true, false, m };
}

/// Ctrl+Tab, which goes to the next tab.
gui::input::Event next_tab()
{
    gui::input::Modifiers m;
    m.ctrl = true;
    return gui::input::KeyEvent { Key::Tab, true, false, m };
}

/// An action's frames: the worst one's wall time and the thread's
/// processor time over all of them.
struct Figures {
    double worst_ms = 0.0;
    double cpu_ms = 0.0;
};

struct Window {
    Home home;
    fs::path note = home.dir / "Notes" / "Note.md";
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app;
    double clock = 1.0;
    std::string error;

    explicit Window(std::string const& text)
        : home(text)
    {
        gui::set_accessibility(headless.ctx(), true);
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
        app->settings_mut().welcome_seen = true;
        app->settings_mut().spell_check = true;
        app->set_speller_maker([signal = headless.ctx().repaint_signal()](std::string_view language) {
            return wendle_app::app::system_speller(language, signal);
        });
        app->keep_typing(true);
        app->open_looking(home.dir / "Notes" / "Other.md", true);
        app->open_looking(note, true);
        app->show_panel("outline");
        if (!app->typing_keeper()) {
            error = "typing isn't kept";
            return;
        }
        if (!tab() || tab()->editor->document.text().len_bytes() != text.size()) {
            error = "the note didn't open";
            return;
        }
        settle();
    }

    wendle_app::app::Tab* tab()
    {
        for (auto& open : app->tabs_mut().notes) {
            if (open.path == note && open.editor)
                return &open;
        }
        return nullptr;
    }

    // Frames until the dictionary is read and its verdicts are in: what a
    // window left open a moment has.
    void settle()
    {
        for (int round = 0; round < 2000; ++round) {
            frame({});
            auto const& speller = app->speller();
            if (round > 120 && speller && speller->state() == wendle_editor::spelling::State::Other)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        error = "the speller didn't settle";
    }

    void frame(std::vector<gui::Event> events, double step = 1.0 / 60.0)
    {
        gui::input::RawInput raw;
        clock += step;
        raw.time = clock;
        raw.events = std::move(events);
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    /// Frames, untimed, until the window asks for none within a second:
    /// the rest between two actions.
    void rest()
    {
        (void)wendle_core::later::wait();
        for (int more = 0; more < 60; ++more) {
            double const delay = headless.output().repaint_delay;
            frame({}, std::clamp(delay, 1.0 / 60.0, 1.0));
            if (delay > 1.0)
                break;
        }
    }

    /// The frame of `events`, `step` seconds after the last, then each
    /// frame the window asks for within a second of the one before, as a
    /// window left alone runs them (the formatting bar's coming back, a
    /// save's report), until it asks for none: what the user waits for.
    Figures act(std::vector<gui::Event> events, double step = 0.1)
    {
        Figures figures;
        double const cpu_start = thread_cpu_ms();
        auto timed = [&](std::vector<gui::Event> input, double after) {
            auto const start = Clock::now();
            frame(std::move(input), after);
            figures.worst_ms
                = std::max(figures.worst_ms, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        };
        timed(std::move(events), step);
        for (int more = 0; more < 40; ++more) {
            double const delay = headless.output().repaint_delay;
            if (delay > 1.0)
                break;
            timed({}, std::max(delay, 0.0));
        }
        figures.cpu_ms = thread_cpu_ms() - cpu_start;
        return figures;
    }

    /// The caret at the end of the note's last line of text, or `up` lines
    /// above it.
    void caret_at_end(std::size_t up = 0)
    {
        wendle_core::document::Document& doc = tab()->editor->document;
        rope::Rope const& text = doc.text();
        std::size_t line = text.len_lines() - 1;
        while (line > 0 && text.line_text(line).empty())
            --line;
        line -= std::min(line, up);
        doc.set_selection(wendle_core::document::Selection::caret(text.line_end(line)));
        tab()->editor->reveal_caret = true;
        rest();
    }

    /// A click on the sidebar's row of the note.
    Figures open_from_sidebar()
    {
        auto const& tree = headless.output().accessibility;
        auto const* row = tree ? tree->find({ wendle_ui::sidebar::row_id(note).value }) : nullptr;
        if (!row) {
            error = "the sidebar shows no row of the note";
            return {};
        }
        gui::Pos2 const at = row->bounds.center();
        using gui::input::PointerButton;
        frame({ gui::input::PointerMovedEvent { at } });
        frame({ gui::input::PointerButtonEvent { at, PointerButton::Primary, true, {} } });
        return act({ gui::input::PointerButtonEvent { at, PointerButton::Primary, false, {} } });
    }
};

/// One action of the script: its name and what it does to a window.
struct Action {
    char const* name;
    std::function<Figures(Window&)> run;
};

std::vector<Action> script()
{
    double const pause = 3.5;
    return {
        { "letter", [](Window& w) { return w.act({ gui::input::TextEvent { "x" } }); } },
        { "enter", [](Window& w) { return w.act({ press(Key::Enter) }); } },
        { "backspace", [](Window& w) { return w.act({ press(Key::Backspace) }); } },
        // The autosave falls due in the frame the pause ends with.
        { "pause", [pause](Window& w) { return w.act({}, pause); } },
        { "letter_after_pause", [](Window& w) { return w.act({ gui::input::TextEvent { "y" } }); } },
        { "shift_down",
            [](Window& w) {
                w.caret_at_end(3);
                return w.act({ press(Key::ArrowDown, false, true) });
            } },
        { "ctrl_b", [](Window& w) { return w.act({ press(Key::B, true) }); } },
        { "ctrl_s", [](Window& w) { return w.act({ press(Key::S, true) }); } },
        // Leaving an edited tab saves it.
        { "leave",
            [](Window& w) {
                w.caret_at_end();
                w.frame({ gui::input::TextEvent { "z" } });
                return w.act({ next_tab() });
            } },
        { "come_back", [](Window& w) { return w.act({ next_tab() }); } },
        // Closing an edited tab saves it too.
        { "close",
            [](Window& w) {
                w.caret_at_end();
                w.frame({ gui::input::TextEvent { "w" } });
                return w.act({ press(Key::W, true) });
            } },
        { "open_from_sidebar",
            [](Window& w) {
                w.rest();
                return w.open_from_sidebar();
            } },
    };
}

void BM_ActionsTenMegabytesVsSmall(benchmark::State& state)
{
    std::string const book = std::string(FRONT) + wendle_bench::prose::book(10 * 1024 * 1024);
    // The small note is the book's first few paragraphs: the lines typed
    // into are alike, so the figures differ by what the note holds.
    Window small(book.substr(0, book.find("\n\n", 4096) + 1));
    Window large(book);
    std::vector<Action> const actions = script();
    std::vector<Figures> small_best(actions.size(), Figures { 1e30, 1e30 });
    std::vector<Figures> large_best(actions.size(), Figures { 1e30, 1e30 });
    for (auto _ : state) {
        for (Window* w : { &small, &large }) {
            if (!w->error.empty()) {
                state.SkipWithError(w->error.c_str());
                return;
            }
            w->caret_at_end();
        }
        for (std::size_t i = 0; i < actions.size(); ++i) {
            for (auto [w, best] : { std::pair { &small, &small_best }, std::pair { &large, &large_best } }) {
                if (!w->tab() && i + 1 < actions.size()) {
                    state.SkipWithError((std::string(actions[i].name) + ": the note's tab is gone").c_str());
                    return;
                }
                Figures const figures = actions[i].run(*w);
                (*best)[i].worst_ms = std::min((*best)[i].worst_ms, figures.worst_ms);
                (*best)[i].cpu_ms = std::min((*best)[i].cpu_ms, figures.cpu_ms);
                w->rest();
            }
        }
        for (Window* w : { &small, &large }) {
            if (!w->error.empty()) {
                state.SkipWithError(w->error.c_str());
                return;
            }
        }
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
        std::string const name = actions[i].name;
        state.counters[name + "_small_ms"] = small_best[i].worst_ms;
        state.counters[name + "_10mb_ms"] = large_best[i].worst_ms;
        state.counters[name + "_small_cpu_ms"] = small_best[i].cpu_ms;
        state.counters[name + "_10mb_cpu_ms"] = large_best[i].cpu_ms;
    }
    // Every action missed is named, not only the first.
    std::string missed;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        double const goal = std::max(2.0 * small_best[i].worst_ms, 16.0);
        if (large_best[i].worst_ms <= goal)
            continue;
        missed += std::string(missed.empty() ? "" : "; ") + actions[i].name + ": the worst frame in the 10 MB note "
            + bench_goal::shown(large_best[i].worst_ms) + " ms, the small note's "
            + bench_goal::shown(small_best[i].worst_ms) + " ms (goal at most " + bench_goal::shown(goal)
            + " ms; the thread's own time " + bench_goal::shown(large_best[i].cpu_ms) + " against "
            + bench_goal::shown(small_best[i].cpu_ms) + " ms)";
    }
    if (!missed.empty())
        state.SkipWithError(("goal missed: " + missed).c_str());
}
BENCHMARK(BM_ActionsTenMegabytesVsSmall)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
