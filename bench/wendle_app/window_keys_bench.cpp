// A typed character in the whole window, from its input to the painted
// frame: the application with the sidebar, the outline panel, the status
// bar, spelling over this computer's dictionary and typing kept in a
// journal, as a user has them, once over a 10 MB book and once over a small
// note, a key into each in turn so both see the same machine. Goals: the
// book's key at most twice the small note's and at most a millisecond;
// whatever the window does per key beyond the editor must work on what
// changed, not on the whole note. Each figure is the median key.

#include <benchmark/benchmark.h>

#include "../wendle_core/prose.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "gui/headless.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/spelling.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/spelling.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A home folder of its own with a vault ~/Notes holding the one note.
struct Home {
    fs::path dir = fs::temp_directory_path() / ("wendle-window-keys-" + std::to_string(std::random_device {}()));
    explicit Home(std::string const& text)
    {
        fs::create_directories(dir / "Notes");
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        std::ofstream(dir / "Notes" / "Note.md", std::ios::binary) << text;
    }
    ~Home()
    {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

struct Window {
    Home home;
    gui::headless::Headless headless { { 1280, 800 } };
    std::unique_ptr<wendle_app::app::WendleApp> app;
    double clock = 1.0;
    std::string error;

    explicit Window(std::string const& text)
        : home(text)
    {
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), wendle_app::Launch {}, false, true);
        app->settings_mut().welcome_seen = true;
        app->settings_mut().spell_check = true;
        app->set_speller_maker([signal = headless.ctx().repaint_signal()](std::string_view language) {
            return wendle_app::app::system_speller(language, signal);
        });
        app->keep_typing(true);
        app->open_looking(home.dir / "Notes" / "Note.md", true);
        app->show_panel("outline");
        if (!app->typing_keeper()) {
            error = "typing isn't kept";
            return;
        }
        wendle_app::app::Tab* tab = app->front_tab_mut();
        if (!tab || !tab->editor || tab->editor->document.text().len_bytes() != text.size()) {
            error = "the note didn't open";
            return;
        }
        // The caret at the end of a paragraph half way down, where a user
        // writing in the middle of a long note types.
        std::size_t const half = text.rfind(".\n\n", text.size() / 2);
        std::size_t const at = half == std::string::npos ? text.size() - 1 : half + 1;
        wendle_core::document::Document& doc = tab->editor->document;
        doc.set_selection(wendle_core::document::Selection::caret(doc.text().byte_to_char(at)));
        tab->editor->reveal_caret = true;
        settle();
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
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // One character typed a tenth of a second after the last, to the frame
    // that shows it and any the window asks for at once; then a frame of
    // rest, untimed, for what workers hand back. Gives the wall time; the
    // thread's own time of the same frames goes to `cpu_us`, which a busy
    // machine's other work doesn't swell.
    double key(std::string text)
    {
        double const cpu_start = thread_cpu_us();
        auto const start = Clock::now();
        frame({ gui::input::TextEvent { std::move(text) } }, 0.1);
        for (int more = 0; more < 3 && headless.output().repaint_delay == 0.0; ++more)
            frame({}, 0.0);
        double const us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        cpu_us.push_back(thread_cpu_us() - cpu_start);
        frame({});
        return us;
    }

    static double thread_cpu_us()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    }

    std::vector<double> cpu_us;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::ranges::nth_element(values, values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2));
    return values[values.size() / 2];
}

void BM_TypedCharacterTenMegabytesVsSmall(benchmark::State& state)
{
    std::string const book = wendle_bench::prose::book(10 * 1024 * 1024);
    // The small note is the book's first few paragraphs: the lines typed
    // into are alike, so the figures differ by what the note holds.
    Window small(book.substr(0, book.find("\n\n", 4096) + 1));
    Window large(book);
    for (Window const* w : { &small, &large }) {
        if (!w->error.empty()) {
            state.SkipWithError(w->error.c_str());
            return;
        }
    }
    std::string const typed = "some words typed in ";
    std::vector<double> small_us;
    std::vector<double> large_us;
    std::size_t next = 0;
    for (auto _ : state) {
        std::string const letter(1, typed[next++ % typed.size()]);
        small_us.push_back(small.key(letter));
        large_us.push_back(large.key(letter));
    }
    if (large.app->tabs().notes.front().editor->document.edits() < small_us.size()) {
        state.SkipWithError("the keys didn't reach the book");
        return;
    }
    double const s = median(small_us);
    double const l = median(large_us);
    state.counters["small_us"] = s;
    state.counters["large_us"] = l;
    state.counters["ratio"] = l / s;
    double const s_cpu = median(small.cpu_us);
    double const l_cpu = median(large.cpu_us);
    state.counters["small_cpu_us"] = s_cpu;
    state.counters["large_cpu_us"] = l_cpu;
    if (l > 2.0 * s || l > 1000.0)
        state.SkipWithError(
            fmt::format("goal missed: a key in the 10 MB note {:.0f} us, {:.2f}x the small note's {:.0f} us "
                        "(goal at most 2x and 1000 us; the thread's own time {:.0f} and {:.0f} us)",
                l, l / s, s, l_cpu, s_cpu)
                .c_str());
}
BENCHMARK(BM_TypedCharacterTenMegabytesVsSmall)->Iterations(400)->Unit(benchmark::kMillisecond);

} // namespace
