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
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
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
    std::size_t size = 0;

    explicit Window(std::string const& text)
        : home(text)
        , size(text.size())
    {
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

    /// The seconds after an action whose frames are the action's: the
    /// formatting bar comes back 0.35 s after a key, a save's report as the
    /// writer is done. Past it the window only blinks the caret (every half
    /// second) until the autosave falls due, 3 s after the last edit, which
    /// is an action of its own.
    static constexpr double AFTER = 1.5;

    /// Waits as the window waits between frames for the work done behind
    /// it: the writer's, and a long note's whole parse, which wakes the
    /// window when it is done. True when the window was woken.
    bool wait_behind()
    {
        (void)wendle_core::later::wait();
        auto const signal = headless.ctx().repaint_signal();
        for (wendle_app::app::Tab* open = tab(); open && open->editor->parse_pending() && !signal->pending();)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return signal->pending();
    }

    /// Untimed frames, each when the window asks for it, until it asks for
    /// none within half a second or 0.6 s have passed: the rest between two
    /// actions, short enough that no autosave falls due in it.
    void rest()
    {
        double const from = clock;
        for (int more = 0; more < 60 && clock - from < 0.6; ++more) {
            double const delay = wait_behind() ? 0.0 : headless.output().repaint_delay;
            if (delay >= 0.5)
                break;
            frame({}, std::max(delay, 1.0 / 60.0));
        }
    }

    /// The frame of `events`, `step` seconds after the last, then each
    /// frame the window asks for in the next `AFTER` seconds, each when it
    /// asks for it, as a window left alone runs them, with the work behind
    /// the window (the writer's, a long note's parse) done between them as
    /// it is while the window waits: what the user waits for.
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
        double const from = clock;
        for (int more = 0; more < 100; ++more) {
            double const cpu_paused = thread_cpu_ms();
            bool const woken = wait_behind();
            figures.cpu_ms -= thread_cpu_ms() - cpu_paused;
            double const delay = woken ? 1.0 / 60.0 : std::max(headless.output().repaint_delay, 1.0 / 60.0);
            if (clock + delay - from > AFTER)
                break;
            timed({}, delay);
        }
        figures.cpu_ms += thread_cpu_ms() - cpu_start;
        return figures;
    }

    /// The note's text as saved, read back.
    std::string saved() const
    {
        std::ifstream in(note, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    /// Whether the note's tab is the one shown.
    bool shown()
    {
        auto const& tabs = app->tabs_mut();
        return tabs.active && *tabs.active < tabs.notes.size() && tabs.notes[*tabs.active].path == note;
    }

    /// Sets the error unless `done`: an action that did nothing is timed
    /// for nothing.
    void check(bool done, char const* what)
    {
        if (!done && error.empty())
            error = std::string(what) + " (in the note of " + std::to_string(size) + " bytes)";
    }

    /// The caret at the end of the note's last line of text, or at the
    /// start of the line of text `up` lines above it or the nearest one
    /// above that, where Shift+Down takes that line's words.
    void caret_at_end(std::size_t up = 0)
    {
        wendle_core::document::Document& doc = tab()->editor->document;
        rope::Rope const& text = doc.text();
        auto const blank
            = [&](std::size_t at) { return text.line_text(at).find_first_not_of(" \r\n") == std::string::npos; };
        std::size_t line = text.len_lines() - 1;
        while (line > 0 && blank(line))
            --line;
        line -= std::min(line, up);
        while (up > 0 && line > 0 && blank(line))
            --line;
        doc.set_selection(
            wendle_core::document::Selection::caret(up > 0 ? text.line_start(line) : text.line_end(line)));
        tab()->editor->reveal_caret = true;
        rest();
    }

    /// A click on the sidebar's row of the note.
    Figures open_from_sidebar()
    {
        // The row is found through the accessibility tree, built for this
        // one untimed frame: a window without a screen reader builds none,
        // and with one the editor's node holds the whole note at every frame.
        gui::set_accessibility(headless.ctx(), true);
        frame({});
        auto const& tree = headless.output().accessibility;
        auto const* row = tree ? tree->find({ wendle_ui::sidebar::row_id(note).value }) : nullptr;
        std::optional<gui::Pos2> const found = row ? std::optional(row->bounds.center()) : std::nullopt;
        gui::set_accessibility(headless.ctx(), false);
        if (!found) {
            error = "the sidebar shows no row of the note";
            return {};
        }
        gui::Pos2 const at = *found;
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
    using wendle_core::document::Document;
    auto const doc = [](Window& w) -> Document& { return w.tab()->editor->document; };
    // An action that edits: the note has an edit more after it.
    auto const editing = [doc](char const* what, std::function<gui::input::Event()> event) {
        return [doc, what, event](Window& w) {
            std::uint64_t const before = doc(w).edits();
            Figures const figures = w.act({ event() });
            w.check(doc(w).edits() != before, what);
            return figures;
        };
    };
    return {
        { "letter", editing("the letter typed nothing", [] { return gui::input::TextEvent { "x" }; }) },
        { "enter", editing("Enter made no line", [] { return press(Key::Enter); }) },
        { "backspace", editing("Backspace took nothing", [] { return press(Key::Backspace); }) },
        // The autosave falls due in the frame the pause ends with.
        { "pause",
            [doc](Window& w) {
                Figures const figures = w.act({}, 3.5);
                w.check(doc(w).saved_edits() == doc(w).edits() && w.saved() == doc(w).text().to_string(),
                    "the pause saved nothing");
                w.check(w.saved().substr(0, 200).find("\nupdated: ") != std::string::npos,
                    "the autosave put no stamp in the front matter");
                return figures;
            } },
        { "letter_after_pause", editing("the letter typed nothing", [] { return gui::input::TextEvent { "y" }; }) },
        { "shift_down",
            [doc](Window& w) {
                w.caret_at_end(3);
                Figures const figures = w.act({ press(Key::ArrowDown, false, true) });
                w.check(!doc(w).selections().front().is_caret(), "Shift+Down selected nothing");
                return figures;
            } },
        { "ctrl_b", editing("Ctrl+B made nothing bold", [] { return press(Key::B, true); }) },
        { "ctrl_s",
            [doc](Window& w) {
                Figures const figures = w.act({ press(Key::S, true) });
                w.check(doc(w).saved_edits() == doc(w).edits() && w.saved() == doc(w).text().to_string(),
                    "Ctrl+S saved nothing");
                return figures;
            } },
        // Leaving an edited tab saves it.
        { "leave",
            [doc](Window& w) {
                w.caret_at_end();
                w.frame({ gui::input::TextEvent { "z" } });
                Figures const figures = w.act({ next_tab() });
                w.check(!w.shown() && w.saved() == doc(w).text().to_string(), "leaving didn't save the note");
                return figures;
            } },
        { "come_back",
            [](Window& w) {
                Figures const figures = w.act({ next_tab() });
                w.check(w.shown(), "Ctrl+Tab didn't come back to the note");
                return figures;
            } },
        // Closing an edited tab saves it too.
        { "close",
            [doc](Window& w) {
                w.caret_at_end();
                w.frame({ gui::input::TextEvent { "w" } });
                // The save's stamp may change the front matter; the body is
                // what was typed.
                std::string text = doc(w).text().to_string();
                text.erase(0, text.find("\n---\n", 3) + 5);
                Figures const figures = w.act({ press(Key::W, true) });
                w.check(!w.tab(), "closing left the tab open");
                w.check(w.saved().ends_with(text), "closing didn't save the note");
                return figures;
            } },
        { "open_from_sidebar",
            [](Window& w) {
                w.rest();
                Figures const figures = w.open_from_sidebar();
                w.check(w.tab() && w.shown(), "the click didn't open the note");
                return figures;
            } },
    };
}

void BM_ActionsTenMegabytesVsSmall(benchmark::State& state)
{
    std::string const prose = std::string(FRONT) + wendle_bench::prose::book(10 * 1024 * 1024);
    // The small note is the book's first few paragraphs, and both end on
    // the same paragraphs: the lines typed into are alike, so the figures
    // differ by what the note holds.
    std::string const ending = "\nA paragraph of plain words near the end of the note, where the writing goes on.\n\n"
                               "Another one after it, and then the last line.\n\nThe last line.\n";
    Window small(prose.substr(0, prose.find("\n\n", 4096) + 1) + ending);
    Window large(prose + ending);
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
    // The table, also when a goal is missed (the counters are then not shown).
    std::printf(
        "%-20s %12s %12s %8s %14s %14s\n", "action", "small ms", "10 MB ms", "ratio", "small cpu ms", "10 MB cpu ms");
    for (std::size_t i = 0; i < actions.size(); ++i)
        std::printf("%-20s %12.2f %12.2f %8.1f %14.2f %14.2f\n", actions[i].name, small_best[i].worst_ms,
            large_best[i].worst_ms, large_best[i].worst_ms / small_best[i].worst_ms, small_best[i].cpu_ms,
            large_best[i].cpu_ms);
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
